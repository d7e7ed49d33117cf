#include "targets.h"

#include "text.h"

namespace groundtruth {

namespace {

class TargetJudge {
 public:
  TargetJudge(const std::vector<Function>& functions, const std::vector<Gap>& gaps,
              const std::optional<NumberTable>& number)
      : functions_(functions), gaps_(gaps), number_(number) {}

  // Judges one target; `what` says what sends control there.
  void judge(const std::string& what, uint64_t target) {
    std::string where = misplacement(target);
    if (where.empty()) return;
    found_.misplaced.push_back(what + " goes to " + hex(target) + ", " + where);
  }

  TargetsFound take() { return std::move(found_); }

 private:
  // Why no instruction starts at `target`; "" when one does, or when the
  // target lies outside the program's pieces (the C library's code).
  std::string misplacement(uint64_t target) {
    for (const auto& fn : functions_) {
      if (!fn.contains(target)) continue;
      ++found_.targets;
      if (fn.instruction_at(target)) return "";
      for (const auto& in : fn.code)
        if (in.address < target && target < in.next())
          return "inside " + fn.label() + "'s instruction at " + hex(in.address) + " (" + describe(in) + ")";
      return "inside " + fn.label() + ", where none of its decoded instructions lies";
    }
    if (number_ && target >= number_->address && target < number_->end()) {
      ++found_.targets;
      return "into number";
    }
    for (const auto& g : gaps_) {
      if (target < g.start || target >= g.end) continue;
      ++found_.targets;
      return "into the bytes between the program's pieces at " + hex(g.start) + "-" + hex(g.end);
    }
    return "";
  }

  const std::vector<Function>& functions_;
  const std::vector<Gap>& gaps_;
  const std::optional<NumberTable>& number_;
  TargetsFound found_;
};

}  // namespace

TargetsFound find_misplaced_targets(const std::vector<Function>& functions, const std::vector<JumpTable>& tables,
                                    const std::vector<Gap>& gaps, const std::optional<NumberTable>& number) {
  TargetJudge judge(functions, gaps, number);
  for (const auto& fn : functions) {
    for (const auto& in : fn.code)
      if (in.target && (in.is_jump || in.is_call))
        judge.judge(fn.label() + "'s " + describe(in) + " at " + hex(in.address), *in.target);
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
