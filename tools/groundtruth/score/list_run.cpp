/*
 * Takes one list from file to finished score in two steps, then compares the poor scores with
 * other files. A ReadList carries the state between them: read_list fills its text and parsed
 * items, score_read_list uses both and empties the text, and diagnose_poor_fits needs only the
 * parsed items. So a ReadList can be scored once, and must outlive its score until the last step
 * is done.
 */
#include "list_run.h"

#include <algorithm>

#include "category_traits.h"
#include "fault.h"
#include "list_file.h"

namespace groundtruth {

ReadList read_list(ScoreCategory category, const std::string& path, bool hex) {
  ReadList l{category, path, read_list_file(path, std::string("the ") + to_string(category) + " list"), {}, false};
  // A text editor's UTF-8 byte-order mark is no part of the first line.
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  if (l.text.starts_with(kByteOrderMark)) {
    l.text.erase(0, kByteOrderMark.size());
    l.byte_order_mark = true;
  }
  // UTF-16 text, as some editors save, would read as a bad first line.
  if (l.text.starts_with("\xff\xfe") || l.text.starts_with("\xfe\xff"))
    throw FaultError(list_name(path),
                     "is UTF-16 text (it starts with a UTF-16 byte-order mark): save it as ASCII or UTF-8");
  // Parsing comes after the mark is cut off, so the first line starts with its own characters. The
  // text is kept because scoring reads it again.
  l.parsed = parse_list(l.text, list_shape(category), hex, list_name(path));
  return l;
}

CategoryScore score_read_list(const Facts& facts, ReadList& l, bool hex, ScoreScope scope, ScoreReading reading,
                              std::vector<Fault>& warnings) {
  const CategoryTruth truth = truth_of(facts, l.category, scope, reading);
  CategoryScore s = score_list(facts, l.category, truth, l.parsed, scope, reading);
  auto warn = [&](std::string problem) {
    warnings.push_back(Fault::warning(list_name(l.path), FaultPart::file, std::move(problem)));
  };
  if (l.parsed.empty()) warn("the list is empty");
  // The parsed items are already fixed in one base, so the other reading has to start from the
  // text: a bare 401150 is 0x61efe as decimal but 0x401150 as hex.
  if (auto other = more_true_positives_read_otherwise(facts, truth, s, l.parsed, l.text, hex)) {
    std::string counts = std::to_string(*other) + " true positives, not " + std::to_string(s.true_positives);
    if (hex)
      warn("bare numbers were read as hex (--hex); read as decimal they give " + counts +
           ": leave out --hex if they are decimal");
    else
      warn("bare numbers were read as decimal; read as hex they give " + counts + ": pass --hex if they are hex");
  }
  if (l.byte_order_mark) warn("the list starts with a UTF-8 byte-order mark, which was skipped");
  diagnose_offset(facts, truth, l.parsed, s);
  // This takes the text too, so it must run before the text is released below.
  diagnose_other_category(facts, l.text, hex, s);
  // The text is no longer needed; a list of millions of lines is large.
  std::string().swap(l.text);
  return s;
}

void diagnose_poor_fits(std::vector<CategoryScore>& scores, const std::vector<ReadList>& lists,
                        const std::function<std::vector<OtherFile>()>& others) {
  if (std::none_of(scores.begin(), scores.end(), fits_poorly)) return;
  const std::vector<OtherFile> files = others();
  // The index pairs the two vectors unchecked, so `lists` must be at least as long as `scores` and
  // in the same order.
  for (std::size_t i = 0; i < scores.size(); ++i)
    if (fits_poorly(scores[i])) diagnose_other_file(lists[i].parsed, files, scores[i]);
}

}  // namespace groundtruth
