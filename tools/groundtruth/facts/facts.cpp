/*
 * Answers questions about an already built model: which instruction, transfer, block or function
 * lies at an address, and what to call it. Most lookups are binary searches, so they rely on the
 * vectors being in address order when the model is built; nothing here sorts or checks them.
 * Exact-start lookups share one helper, while range lookups find a neighbour first and then test
 * whether it holds the address. A miss gives null or an empty optional, and the pointers returned
 * point into the model's own vectors. The rest maps enum values to display names through tables
 * indexed by enum order.
 */
#include "facts.h"

#include <algorithm>
#include <iterator>

#include "text.h"

namespace groundtruth {

std::string unnamed_function_label(uint64_t start) { return "the function at " + hex(start); }

std::string Function::name() const { return sample ? name_of(*sample) : ""; }

std::string Function::label() const { return sample ? name_of(*sample) : unnamed_function_label(start); }

std::string Function::source() const { return sample ? source_of(*sample) : ""; }

namespace {

// The index of the item of `items`, sorted by `key`, whose key is `address`;
// the first of them where several share it.
template <typename T, typename Key>
std::optional<std::size_t> index_keyed(const std::vector<T>& items, uint64_t address, Key key) {
  // Stops at the first key not below the address. With keys 0x10, 0x14, 0x14, address 0x14 gives
  // index 1, while 0x12 also stops there and is turned away by the equality test.
  auto it = std::lower_bound(items.begin(), items.end(), address,
                             [&](const T& item, uint64_t a) { return key(item) < a; });
  if (it == items.end() || key(*it) != address) return std::nullopt;
  return static_cast<std::size_t>(it - items.begin());
}

}  // namespace

// An address inside an instruction, past its first byte, matches no key and gives nullopt.
std::optional<std::size_t> Function::instruction_at(uint64_t address) const {
  return index_keyed(code, address, [](const Instruction& in) { return in.address; });
}

const Transfer* Function::transfer_at(uint64_t at) const {
  auto i = index_keyed(transfers, at, [](const Transfer& t) { return t.at; });
  return i ? &transfers[*i] : nullptr;
}

std::optional<std::size_t> Function::block_at(uint64_t start) const {
  return index_keyed(blocks, start, [](const BasicBlock& b) { return b.start; });
}

const BasicBlock* Function::block_containing(uint64_t address) const {
  // Finds the first block that starts after the address, so the one before it is the only
  // candidate, given blocks that do not overlap. With blocks 0x10-0x18 and 0x20-0x28, address 0x1a
  // steps back to the first and fails its end test.
  auto it = std::upper_bound(blocks.begin(), blocks.end(), address,
                             [](uint64_t a, const BasicBlock& b) { return a < b.start; });
  if (it == blocks.begin()) return nullptr;
  --it;
  return address < it->end ? &*it : nullptr;
}

bool Facts::named() const {
  return kept_.naming_problems.empty() &&
         std::any_of(functions_.begin(), functions_.end(), [](const Function& f) { return f.sample.has_value(); });
}

const Function* Facts::function(SampleFunction f) const {
  // An unnamed function's empty optional equals no value, so it is passed over.
  for (const auto& fn : functions_)
    if (fn.sample == f) return &fn;
  return nullptr;
}

const Function* Facts::function_containing(uint64_t address) const {
  // Functions may overlap (symbols of a hostile file): the first in address
  // order that holds the address is the one, as its furthest end shows.
  auto it = std::upper_bound(furthest_end_.begin(), furthest_end_.end(), address);
  // The entries never decrease, which keeps the search valid when functions overlap. For ranges
  // 0x10-0x50, 0x20-0x30 and 0x60-0x70 they are 0x50, 0x50, 0x70: address 0x40 picks the first
  // function, and 0x55 picks the third, whose start lies beyond it, so the result is null.
  if (it == furthest_end_.end()) return nullptr;
  const Function& fn = functions_[it - furthest_end_.begin()];
  return fn.start <= address ? &fn : nullptr;
}

const BasicBlock* Facts::block_containing(uint64_t address) const {
  const Function* f = function_containing(address);
  // Where functions overlap, only the blocks of the first one holding the address are searched.
  return f == nullptr ? nullptr : f->block_containing(address);
}

const Function* Facts::function_starting_at(uint64_t address) const {
  auto i = index_keyed(functions_, address, [](const Function& fn) { return fn.start; });
  return i ? &functions_[*i] : nullptr;
}

const JumpTable* Facts::switch_table() const {
  const Function* sw = function(SampleFunction::SwitchStatement);
  const JumpTable* found = nullptr;
  for (const auto& t : jump_tables_) {
    if (sw == nullptr || t.function != sw->id) continue;
    if (found != nullptr) return nullptr;
    found = &t;
  }
  return found;
}

const Gap* Facts::gap_between(const Piece& after, const Piece& before) const {
  for (const auto& g : gaps_)
    if (g.after.function == after.function && g.before.function == before.function) return &g;
  return nullptr;
}

bool Facts::is_jump_target(uint64_t address) const {
  return std::binary_search(jump_targets_.begin(), jump_targets_.end(), address);
}

const FileFunction* Facts::file_function_containing(uint64_t address) const {
  auto it = std::upper_bound(file_functions_.begin(), file_functions_.end(), address,
                             [](uint64_t a, const FileFunction& f) { return a < f.start; });
  // Functions may nest (an alias of another size); the nearest start that
  // holds the address wins, looking back no further than a few.
  for (int looked = 0; it != file_functions_.begin() && looked < 8; ++looked) {
    // The search ended one past the candidate, so step back before testing. A symbol of no size
    // holds no address but still uses up one of the eight looks.
    --it;
    if (it->contains(address)) return &*it;
  }
  return nullptr;
}

std::string Facts::label(const Piece& piece) const {
  return piece.function ? function(*piece.function).label() : "number";
}

std::string Facts::target_label(const Transfer& t) const {
  // A program function's label wins over a library name, and the bare address is the last resort.
  if (t.to) return function(*t.to).label();
  return t.library.empty() ? hex(t.target) : t.library;
}

const char* to_string(ExpectedBy by) { return by == ExpectedBy::option ? "--deliverable" : "file name"; }

namespace {

// The kinds' names, in the order of each enum.
constexpr const char* kLocatedBy[] = {"nothing", "symbol table", "twin's symbol table",
                                      "call frames, entry code and the code's calls"};
constexpr const char* kTransferKinds[] = {"call",      "tail-jump",    "noreturn-call",
                                          "exit-call", "library-call", "into-function"};
constexpr const char* kEdgeKinds[] = {"branch-taken", "branch-not-taken", "jump",        "switch-case",
                                      "tail-jump",    "return",           "fall-through"};
constexpr const char* kFillKinds[] = {"nop", "zero", "other"};
constexpr const char* kFileFunctionsFrom[] = {"symbol table", "twin's symbol table", "call-frame entries"};
// These tie each table's length to its enum's last value: fall_through is 6, so seven names are
// needed. They do not check the order of the names, and an enumerator added after the last needs
// its assertion moved to it.
static_assert(std::size(kFileFunctionsFrom) == static_cast<std::size_t>(FileFunctionsFrom::call_frames) + 1);
static_assert(std::size(kLocatedBy) == static_cast<std::size_t>(LocatedBy::structure) + 1);
static_assert(std::size(kTransferKinds) == static_cast<std::size_t>(TransferKind::into_function) + 1);
static_assert(std::size(kEdgeKinds) == static_cast<std::size_t>(EdgeKind::fall_through) + 1);
static_assert(std::size(kFillKinds) == static_cast<std::size_t>(FillKind::other) + 1);

}  // namespace

const char* to_string(LocatedBy by) { return name_in(kLocatedBy, by); }
const char* to_string(TransferKind kind) { return name_in(kTransferKinds, kind); }
const char* to_string(EdgeKind kind) { return name_in(kEdgeKinds, kind); }
const char* to_string(FillKind kind) { return name_in(kFillKinds, kind); }
const char* to_string(FileFunctionsFrom from) { return name_in(kFileFunctionsFrom, from); }

}  // namespace groundtruth
