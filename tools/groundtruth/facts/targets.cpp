#include "targets.h"

#include <algorithm>

#include "text.h"

namespace groundtruth {

namespace {

class TargetJudge {
 public:
  TargetJudge(const std::vector<Function>& functions, const std::vector<Gap>& gaps,
              const std::optional<NumberTable>& number, const std::set<uint64_t>& code_starts)
      : functions_(functions), gaps_(gaps), number_(number), code_starts_(code_starts) {}

  // Judges one target; `what` says what sends control there, `leaves`
  // whether it is a call or jump that may leave the program's pieces, which
  // must then reach a C library entry or a function's start.
  void judge(const std::string& what, uint64_t target, bool leaves = false) {
    std::optional<std::string> where = in_program(target);
    if (!where && leaves) where = code_starts_.contains(target) ? "" : "outside the program, where no C library entry or function starts";
    if (!where) return;  // a table entry outside the program: the switch's check judges those
    ++found_.targets;
    if (!where->empty()) found_.misplaced.push_back(what + " goes to " + hex(target) + ", " + *where);
  }

  TargetsFound take() { return std::move(found_); }

 private:
  // For a target in the program's pieces, why no instruction starts there
  // ("" when one does); none for a target outside them.
  std::optional<std::string> in_program(uint64_t target) const {
    for (const auto& fn : functions_) {
      if (!fn.contains(target)) continue;
      if (fn.instruction_at(target)) return "";
      for (const auto& in : fn.code)
        if (in.address < target && target < in.next())
          return "inside " + fn.label() + "'s instruction at " + hex(in.address) + " (" + describe(in) + ")";
      return "inside " + fn.label() + ", where none of its decoded instructions lies";
    }
    if (number_ && target >= number_->address && target < number_->end()) return "into number";
    for (const auto& g : gaps_)
      if (target >= g.start && target < g.end)
        return "into the bytes between the program's pieces at " + hex(g.start) + "-" + hex(g.end);
    return std::nullopt;
  }

  const std::vector<Function>& functions_;
  const std::vector<Gap>& gaps_;
  const std::optional<NumberTable>& number_;
  const std::set<uint64_t>& code_starts_;
  TargetsFound found_;
};

}  // namespace

TargetsFound find_misplaced_targets(const std::vector<Function>& functions, const std::vector<JumpTable>& tables,
                                    const std::vector<Gap>& gaps, const std::optional<NumberTable>& number,
                                    const std::set<uint64_t>& code_starts) {
  TargetJudge judge(functions, gaps, number, code_starts);
  for (const auto& fn : functions) {
    for (const auto& in : fn.code)
      if (in.target && (in.is_jump || in.is_call))
        judge.judge(fn.label() + "'s " + describe(in) + " at " + hex(in.address), *in.target, true);
    for (const auto& t : tables) {
      if (t.function != fn.id) continue;
      for (std::size_t i = 0; i < t.targets.size(); ++i)
        judge.judge("entry " + std::to_string(i) + " of the table at " + hex(t.address) + " that " + fn.label() +
                        "'s jump at " + hex(t.dispatch) + " dispatches through",
                    t.targets[i]);
    }
  }
  return judge.take();
}

}  // namespace groundtruth
