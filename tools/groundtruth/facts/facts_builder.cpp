#include "facts_builder.h"

#include <algorithm>

#include "blocks.h"
#include "code_queries.h"
#include "reachability.h"
#include "targets.h"

namespace groundtruth {

namespace {

// The reduced variant lacks VariableNumberArgs and the hard pair. Without
// names, its nine functions against the full variant's twelve tell them apart.
bool is_reduced(const std::vector<Function>& functions) {
  bool named = std::any_of(functions.begin(), functions.end(), [](const Function& f) { return f.sample.has_value(); });
  if (!named) return functions.size() == variant_functions(true).size();
  return std::none_of(functions.begin(), functions.end(),
                      [](const Function& f) { return f.sample && !in_reduced(*f.sample); });
}

// The direct calls and jumps by which `fn` leaves itself, and its calls of
// itself (a call is a call site wherever it goes), and what each reaches.
std::vector<Transfer> transfers_of(const Function& fn, const Facts& facts,
                                   const std::map<uint64_t, std::string>& library) {
  std::vector<Transfer> out;
  for (const auto& in : fn.code) {
    if (!in.target || !(in.is_call || in.is_jump)) continue;
    Transfer t;
    t.at = in.address;
    t.from = fn.id;
    t.target = *in.target;
    t.by_jump = in.is_jump;
    const Function* to = facts.function_containing(t.target);
    if (to == &fn && !in.is_call) continue;  // a branch inside the function itself
    if (to != nullptr) {
      t.to = to->id;
      if (t.target != to->start) {
        t.kind = TransferKind::into_function;
      } else if (t.by_jump) {
        t.kind = TransferKind::tail_jump;
      } else {
        t.kind = to->sample && never_returns(*to->sample) ? TransferKind::noreturn_call : TransferKind::call;
      }
    } else {
      if (auto it = library.find(t.target); it != library.end()) t.library = it->second;
      t.kind = library_function_named(t.library) == LibraryFunction::exit ? TransferKind::exit_call
                                                                          : TransferKind::library_call;
    }
    out.push_back(std::move(t));
  }
  return out;
}

struct Extent {
  Piece piece;
  uint64_t start, end;
};

std::vector<Extent> pieces_of(const std::vector<Function>& functions, const std::optional<NumberTable>& number) {
  std::vector<Extent> out;
  for (const auto& fn : functions) out.push_back({Piece{fn.id}, fn.start, fn.end});
  if (number) out.push_back({Piece{}, number->address, number->end()});
  return out;
}

std::vector<FillRange> fill_of(const std::vector<Gap>& gaps) {
  std::vector<FillRange> out;
  for (const auto& g : gaps) {
    if (g.fill_end > g.start) out.push_back({g.start, g.fill_end, FillKind::nop});
    if (g.end > g.fill_end) out.push_back({g.fill_end, g.end, g.rest_zero ? FillKind::zero : FillKind::other});
  }
  return out;
}

// The file's functions in address order, each with the program's function
// that starts there and the label it goes by.
std::vector<FileFunction> file_functions_of(std::vector<FoundFileFunction> found, const std::vector<Function>& program) {
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<FileFunction> out;
  for (auto& in : found) {
    FileFunction f{in.start, in.end, std::move(in.names), std::nullopt, ""};
    auto it = std::find_if(program.begin(), program.end(), [&](const Function& p) { return p.start == f.start; });
    if (it != program.end()) f.program = it->id;
    f.label = !f.names.empty() ? f.names.front() : f.program ? it->label() : unnamed_function_label(f.start);
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

Facts build_facts(Found found) {
  Facts f;
  f.kept_ = std::move(static_cast<KeptAsFound&>(found));

  // Identities are places in address order.
  std::stable_sort(found.functions.begin(), found.functions.end(),
                   [](const FoundFunction& a, const FoundFunction& b) { return a.start < b.start; });
  for (auto& in : found.functions) {
    Function fn;
    fn.id = FunctionId{f.functions_.size()};
    fn.sample = in.sample;
    fn.start = in.start;
    fn.end = in.end;
    fn.fde = in.fde;
    fn.code = std::move(in.code);
    f.functions_.push_back(std::move(fn));
  }
  f.reduced_ = is_reduced(f.functions_);
  for (const auto& fn : f.functions_)
    f.furthest_end_.push_back(std::max(fn.end, f.furthest_end_.empty() ? 0 : f.furthest_end_.back()));

  for (auto& t : found.jump_tables) {
    const Function* holder = f.function_containing(t.dispatch);
    if (holder == nullptr) continue;  // only the functions' own code is scanned for tables
    t.function = holder->id;
    f.jump_tables_.push_back(std::move(t));
  }

  for (auto& fn : f.functions_) fn.transfers = transfers_of(fn, f, found.library_functions);
  for (auto& fn : f.functions_) {
    std::vector<const JumpTable*> tables;
    for (const auto& t : f.jump_tables_)
      if (t.function == fn.id) tables.push_back(&t);
    fn.blocks = basic_blocks(fn, tables);
  }
  mark_reachability(f.functions_);
  for (auto& fn : f.functions_) fn.stack = stack_states(fn, f.kept_.file.arch);
  for (const auto& fn : f.functions_) {
    for (std::size_t i = 0; i < fn.transfers.size(); ++i) f.transfer_order_.push_back({fn.id, i});
    for (std::size_t i = 0; i < fn.blocks.size(); ++i) f.block_order_.push_back({fn.id, i});
    for (const auto& in : fn.code)
      if (in.is_jump && in.target) f.jump_targets_.push_back(*in.target);
  }
  auto at = [&](const ItemPlace& p) { return f.function(p.function).transfers[p.index].at; };
  std::stable_sort(f.transfer_order_.begin(), f.transfer_order_.end(),
                   [&](const ItemPlace& a, const ItemPlace& b) { return at(a) < at(b); });
  std::sort(f.jump_targets_.begin(), f.jump_targets_.end());

  // Each gap lies between the piece that ends where it starts and the one
  // that starts where it ends.
  const std::vector<Extent> pieces = pieces_of(f.functions_, f.kept_.number);
  for (auto& g : found.gaps) {
    auto ending = std::find_if(pieces.begin(), pieces.end(), [&](const Extent& p) { return p.end == g.start; });
    auto starting = std::find_if(pieces.begin(), pieces.end(), [&](const Extent& p) { return p.start == g.end; });
    if (ending == pieces.end() || starting == pieces.end()) continue;
    g.after = ending->piece;
    g.before = starting->piece;
    f.gaps_.push_back(g);
  }
  std::sort(f.gaps_.begin(), f.gaps_.end(), [](const Gap& a, const Gap& b) { return a.start < b.start; });
  f.fill_ = fill_of(f.gaps_);

  f.file_functions_ = file_functions_of(std::move(found.file_functions), f.functions_);
  f.file_functions_from_ = found.file_functions_from;

  // Code outside the program starts where the file itself says: its own
  // symbols, its PLT, its call-frame entries (never a twin's symbols).
  std::set<uint64_t> entries = found.library_entries;
  for (const auto& e : found.frame_entries) entries.insert(e.start);
  TargetsFound targets = find_misplaced_targets(f.functions_, f.jump_tables_, f.gaps_, f.kept_.number, entries);
  f.targets_in_program_ = targets.targets;
  f.misplaced_targets_ = std::move(targets.misplaced);

  // The entries that touch the program's own bytes: its functions, the fill
  // and zeros between them, and `number`. Other code between them (the
  // start-up code, when main has moved away) does not count.
  std::vector<AddressRange> own;
  for (const auto& p : pieces) own.push_back({p.start, p.end});
  for (const auto& g : f.gaps_) own.push_back({g.start, g.rest_zero ? g.end : g.fill_end});
  for (const auto& e : found.frame_entries) {
    bool touches = std::any_of(own.begin(), own.end(), [&](const AddressRange& p) { return e.start < p.end && p.start < e.end; });
    if (touches) f.frame_entries_.push_back(e);
  }
  return f;
}

}  // namespace groundtruth
