// structure_files_groups.cpp
// What the structure readers keep per thread of the groups they meet (the groups themselves
// are kept by the symmetry module, Set_SpaceGroup_Kept): the multiplicities of the sites of
// a group, and the kinds of its operators that the settling of its sites reads. The same
// positions come back in file after file.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <vector>
#include <string>
#include <type_traits>

#include "library/formats/structure_files_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl::formats_internal {

void Clear_Group(Space_Group_Type& group) {
  static const Space_Group_Type empty;
  Copy_Space_Group(empty, group);
}

namespace {

/// The operators of a group as the site multiplicity reads them.
struct Site_Group {
  std::vector<Sym_Op_Type> ops;
  int32_t multiplicity = 0;
  int32_t num_lattice = 0;
  std::string letter;

  explicit Site_Group(const Space_Group_Type& g)
      : ops(g.Sym_Ops), multiplicity(g.Multiplicity), num_lattice(g.Num_Lattice), letter(g.Lattice_Letter) {}
  /// The lattice symbols compared letter by letter: they are a letter or two long.
  static bool Same_Letters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (a[k] != b[k]) return false;
    return true;
  }
  /// True when `g` has these operators, bit for bit: asked for every site, so the lists
  /// are compared as bytes (a zero of another sign only makes the kept counts be missed).
  bool Is(const Space_Group_Type& g) const {
    static_assert(std::is_trivially_copyable_v<Sym_Op_Type> &&
                  sizeof(Sym_Op_Type) == sizeof(Int_Matrix_3x3) + sizeof(Real_Vector_3));
    return multiplicity == g.Multiplicity && num_lattice == g.Num_Lattice && ops.size() == g.Sym_Ops.size() &&
           Same_Letters(letter, g.Lattice_Letter) && (ops.empty() || std::memcmp(ops.data(), g.Sym_Ops.data(), ops.size() * sizeof(Sym_Op_Type)) == 0);
  }
};

using Position_Bits = std::array<uint32_t, 3>;

struct Position_Hash {
  std::size_t operator()(const Position_Bits& b) const {
    return (static_cast<std::size_t>(b[0]) * 0x9E3779B97F4A7C15ULL) ^ (static_cast<std::size_t>(b[1]) * 0xC2B2AE3D27D4EB4FULL) ^
           static_cast<std::size_t>(b[2]);
  }
};

/// The counts of the positions met in one group, in an open table keyed by the bits of
/// each position: no node is made for a position, and the table doubles at half full.
class Site_Counts {
 public:
  std::size_t Size() const { return size_; }

  /// The count kept for `key`; nullptr when there is none.
  const int32_t* Find(const Position_Bits& key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.count == Empty) return nullptr;
      if (slot.key[0] == key[0] && slot.key[1] == key[1] && slot.key[2] == key[2]) return &slot.count;
    }
  }

  /// `count` kept for `key`, which has none yet.
  void Add(const Position_Bits& key, int32_t count) {
    if (2 * (size_ + 1) > slots_.size()) Grow();
    std::size_t i = Home(key);
    while (slots_[i].count != Empty) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {key, count};
    ++size_;
  }

 private:
  static constexpr int32_t Empty = std::numeric_limits<int32_t>::min();  // no count is such
  struct Slot {
    Position_Bits key{};
    int32_t count = Empty;
  };
  std::vector<Slot> slots_;  // a power of two of them
  std::size_t size_ = 0;
  int shift_ = 64;

  std::size_t Home(const Position_Bits& key) const {
    return static_cast<std::size_t>((static_cast<uint64_t>(Position_Hash{}(key)) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t capacity = old.empty() ? 16 : 2 * old.size();
    slots_.assign(capacity, Slot{});
    shift_ = 64 - std::countr_zero(capacity);
    size_ = 0;
    for (const Slot& slot : old)
      if (slot.count != Empty) Add(slot.key, slot.count);
  }
};

/// The words of the group's operators, sorted; nullptr when one does not fit in a word.
std::shared_ptr<const std::vector<uint64_t>> Sorted_Words_Of(const Space_Group_Type& group) {
  auto words = std::make_shared<std::vector<uint64_t>>();
  const std::size_t n = std::min<std::size_t>(std::max(group.Multiplicity, 0), group.Sym_Ops.size());
  words->reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    uint64_t word = 0;
    if (!Operator_Word(group.Sym_Ops[k], word)) return nullptr;
    words->push_back(word);
  }
  std::sort(words->begin(), words->end());
  return words;
}

Position_Bits Bits_Of(const Atom_Vector& p) {
  Position_Bits b{};
  for (std::size_t k = 0; k < 3; ++k) std::memcpy(&b[k], &p[k], sizeof(float));
  return b;
}

constexpr std::size_t Kept_Site_Groups = 256;
constexpr std::size_t Kept_Sites_Per_Group = 4096;

}  // namespace

struct Kept_Sites {
  Site_Group group;
  Site_Counts counts;
  std::shared_ptr<const Settling_Kinds_Type> kinds;  // made when first asked for
  std::shared_ptr<const std::vector<uint64_t>> words;  // likewise; empty when they do not fit
  bool words_made = false;
  std::shared_ptr<const std::vector<First_Row_Operators>> by_first_row;  // made when first asked for
};

namespace {

struct Sites_Store {
  // A deque: what a Kept_Group_Sites points at stays where it is as groups are added.
  std::deque<Kept_Sites> groups;
  std::size_t last = 0;  // the group asked for last
};

Sites_Store& Sites_Kept() {
  thread_local Sites_Store store;
  return store;
}

}  // namespace

void Forget_Kept_Groups() {
  Forget_Kept_SpaceGroups();
  Forget_Read_Operators();
  Sites_Kept() = Sites_Store();
}

namespace {

/// What is kept of the group on this thread, the group added when it is new; nullptr when the
/// store is full.
Kept_Sites* Sites_Of(const Space_Group_Type& group) {
  Sites_Store& store = Sites_Kept();
  std::deque<Kept_Sites>& kept = store.groups;
  std::size_t& last = store.last;
  if (last < kept.size() && kept[last].group.Is(group)) return &kept[last];
  for (std::size_t k = 0; k < kept.size(); ++k)
    if (kept[k].group.Is(group)) {
      last = k;
      return &kept[k];
    }
  if (kept.size() >= Kept_Site_Groups) return nullptr;
  kept.push_back({Site_Group(group), {}, nullptr, nullptr, false, nullptr});
  last = kept.size() - 1;
  return &kept.back();
}

}  // namespace

Kept_Group_Sites::Kept_Group_Sites(const Space_Group_Type& group) : group_(group), sites_(Sites_Of(group)) {}

std::shared_ptr<const Settling_Kinds_Type> Kept_Group_Sites::Settling_Kinds() const {
  if (!sites_) return std::make_shared<const Settling_Kinds_Type>(Settling_Kinds_Of(group_));
  if (!sites_->kinds) sites_->kinds = std::make_shared<const Settling_Kinds_Type>(Settling_Kinds_Of(group_));
  return sites_->kinds;
}

std::shared_ptr<const std::vector<First_Row_Operators>> Kept_Group_Sites::By_First_Row() const {
  if (!sites_) return std::make_shared<const std::vector<First_Row_Operators>>(Operators_By_First_Row(group_));
  if (!sites_->by_first_row)
    sites_->by_first_row = std::make_shared<const std::vector<First_Row_Operators>>(Operators_By_First_Row(group_));
  return sites_->by_first_row;
}

int32_t Kept_Group_Sites::Multiplicity(const Atom_Vector& position) const {
  // A lattice given by its vectors is the module's current one: its multiplicities are
  // not kept.
  const std::string_view letter(group_.Lattice_Letter);
  if (!sites_ || letter.substr(0, Len_Trim(letter)) == "Z") return Site_Multiplicity(position, group_);
  const Position_Bits key = Bits_Of(position);
  if (const int32_t* count = sites_->counts.Find(key)) return *count;
  const int32_t m = Site_Multiplicity(position, group_);
  if (sites_->counts.Size() < Kept_Sites_Per_Group) sites_->counts.Add(key, m);
  return m;
}

std::shared_ptr<const Settling_Kinds_Type> Kept_Settling_Kinds(const Space_Group_Type& group) {
  return Kept_Group_Sites(group).Settling_Kinds();
}

std::shared_ptr<const std::vector<uint64_t>> Kept_Operator_Words(const Space_Group_Type& group) {
  Kept_Sites* sites = Sites_Of(group);
  if (!sites) return Sorted_Words_Of(group);
  if (!sites->words_made) {
    sites->words = Sorted_Words_Of(group);
    sites->words_made = true;
  }
  return sites->words;
}

Operator_Key Operator_Key_Of(const Sym_Op_Type& op) {
  Operator_Key k{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k[static_cast<std::size_t>(3 * i + j)] = op.Rotation[i][j];
  for (int i = 0; i < 3; ++i) {
    const float scaled = op.Translation[i] * 24.0f;
    int32_t nearest = 0;
    if (std::fabs(scaled) < 1.0e6f) {
      // Nint's value (halves away from zero) without its call: the conversion takes the
      // whole part exactly, and scaled less its whole part is exact.
      float whole = static_cast<float>(static_cast<int32_t>(scaled));
      if (std::fabs(scaled - whole) >= 0.5f) whole += scaled < 0.0f ? -1.0f : 1.0f;
      nearest = static_cast<int32_t>(whole);
    } else {
      nearest = Nint(scaled);
    }
    // The remainder taken once, made positive by one addition.
    const int32_t rest = nearest % 24;
    k[static_cast<std::size_t>(9 + i)] = rest < 0 ? rest + 24 : rest;
  }
  return k;
}

bool Operator_Word(const Sym_Op_Type& op, uint64_t& word) {
  const Operator_Key k = Operator_Key_Of(op);
  word = 0;
  for (std::size_t e = 0; e < 9; ++e) {
    if (k[e] < -8 || k[e] > 7) return false;
    word = (word << 4) | static_cast<uint64_t>(k[e] + 8);
  }
  for (std::size_t e = 9; e < 12; ++e) word = (word << 5) | static_cast<uint64_t>(k[e]);
  return true;
}

int32_t Multiplicity_Of(const Atom_Vector& position, const Space_Group_Type& group) {
  // A lattice given by its vectors is the module's current one: its multiplicities are
  // not kept, and the kept groups are not looked through.
  const std::string_view letter(group.Lattice_Letter);
  if (letter.substr(0, Len_Trim(letter)) == "Z") return Site_Multiplicity(position, group);
  return Kept_Group_Sites(group).Multiplicity(position);
}

}  // namespace orvl::formats_internal
