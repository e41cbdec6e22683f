// structure_files_groups.cpp
// The space groups the structure readers build, kept per thread: files of one kind
// name the same few groups over and over, and a group is as costly to build as the
// rest of a file is to read. A kept group is handed out with the module states
// (error states, current lattice) its build left, so that nothing tells a kept group
// from one built anew. The multiplicities of the sites of a group are kept with it in
// the same way, and so are the kinds of its operators that the settling of its sites
// reads: the same positions come back in file after file.
#include <algorithm>
#include <array>
#include <cmath>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "library/formats/structure_files_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl::formats_internal {

namespace {

/// The fields of Space_Group_Type in their order, for the size a copy of all of them has.
struct Space_Group_Fields {
  int32_t number;
  std::string symbols[8];
  bool hexagonal;
  std::string lattice[2];
  int32_t num_lattice;
  std::vector<Real_Vector_3> centring;
  std::string texts[2];
  int32_t centric;
  Real_Vector_3 centre;
  int32_t counts[3];
  std::vector<Sym_Op_Type> ops;
  std::vector<std::string> op_texts;
  Group_Wyckoff wyckoff;
  std::array<Real_Vector_3, 2> asym_unit;
};

/// The current centring vectors as a build leaves them: those up to the last one that is
/// not all zero bits, the others being such zeros (most lattices use a few of them).
class Centring_Vectors {
 public:
  using All = std::array<Real_Vector_3, Max_Centring_Vectors>;

  static Centring_Vectors Of(const All& all) {
    // Lattices have at most four vectors, but for those given by their vectors: the rest
    // are told zeros by one comparison, or else passed eight at a time, their bits or-ed.
    static const All zeros{};
    constexpr std::size_t Few = 4;
    std::size_t n = all.size();
    if (std::memcmp(all.data() + Few, zeros.data() + Few, (all.size() - Few) * sizeof(Real_Vector_3)) == 0) n = Few;
    while (n >= 8) {
      uint32_t bits = 0;
      for (std::size_t v = n - 8; v < n; ++v)
        bits |= std::bit_cast<uint32_t>(all[v][0]) | std::bit_cast<uint32_t>(all[v][1]) | std::bit_cast<uint32_t>(all[v][2]);
      if (bits != 0) break;
      n -= 8;
    }
    while (n > 0 && Zero_Bits(all[n - 1])) --n;
    Centring_Vectors c;
    c.head_.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    return c;
  }
  static Centring_Vectors Of_Value(const Real_Vector_3& value) {
    Centring_Vectors c;
    c.head_.assign(Max_Centring_Vectors, value);
    return c;
  }

  Real_Vector_3 operator[](std::size_t v) const { return v < head_.size() ? head_[v] : Real_Vector_3{}; }
  void Set(std::size_t v, const Real_Vector_3& value) {
    if (v >= head_.size()) head_.resize(v + 1, Real_Vector_3{});
    head_[v] = value;
  }
  /// The whole set, the rest made zeros.
  void Put(All& all) const {
    std::copy(head_.begin(), head_.end(), all.begin());
    std::fill(all.begin() + static_cast<std::ptrdiff_t>(head_.size()), all.end(), Real_Vector_3{});
  }
  /// Equal vector by vector, as the whole arrays compare.
  bool operator==(const Centring_Vectors& o) const {
    for (std::size_t v = 0; v < std::max(head_.size(), o.head_.size()); ++v)
      if ((*this)[v] != o[v]) return false;
    return true;
  }

 private:
  static bool Zero_Bits(const Real_Vector_3& x) {
    return std::bit_cast<uint32_t>(x[0]) == 0 && std::bit_cast<uint32_t>(x[1]) == 0 && std::bit_cast<uint32_t>(x[2]) == 0;
  }
  std::vector<Real_Vector_3> head_;
};

/// The module states a build of a group may read or leave, by part.
enum State_Part { Symmetry_Part, Lattice_Part, Hexagonal_Part, Text_Part, Maths_Part, Tables_Part, Geometry_Part,
                  State_Parts };

/// The error records of the areas a build of a group may read or leave. A kept group is
/// handed out with the states its build left, so they are taken and put back whole, as the
/// build itself would have left them (the only place outside their areas that writes them).
struct Module_States {
  Error_Record_Type symmetry, text, maths, tables, geometry;
  std::string letter;
  int32_t index = 0, num_lattice = 0;
  Centring_Vectors vectors;
  bool hexagonal = false;

  static Module_States Now() {
    Module_States s;
    s.symmetry = Symmetry_Error_Record;
    s.letter = Current_Lattice_Letter;
    s.index = Current_Lattice_Index;
    s.num_lattice = Current_Num_Lattice;
    s.vectors = Centring_Vectors::Of(Current_Centring_Vectors);
    s.hexagonal = Current_Hexagonal;
    s.text = Text_Error_Record;
    s.maths = Maths_Error_Record;
    s.tables = Spacegroup_Tables_Error_Record;
    s.geometry = Geometry_3D_Error_Record;
    return s;
  }

  /// An error record unlike `now`: the other flag and a text no area stores.
  static Error_Record_Type Unlikely_Error(const Error_Record_Type& now) {
    Error_Record_Type r = now;
    r.Flag = !now.Flag;
    r.Text = "~";
    return r;
  }

  /// States no build leaves: a build that reads a part of them, or leaves it alone,
  /// shows it by what it leaves after starting from them.
  static Module_States Unlikely(const Module_States& now) {
    Module_States s;
    s.symmetry = Unlikely_Error(now.symmetry);
    s.letter = "~";
    s.index = -99;
    s.num_lattice = 2;
    s.vectors = Centring_Vectors::Of_Value({0.3125f, 0.3125f, 0.3125f});
    s.vectors.Set(0, {0.0f, 0.0f, 0.0f});
    s.hexagonal = !now.hexagonal;
    s.text = Unlikely_Error(now.text);
    s.maths = Unlikely_Error(now.maths);
    s.tables = Unlikely_Error(now.tables);
    s.geometry = Unlikely_Error(now.geometry);
    return s;
  }

  bool Same(const Module_States& o, State_Part part) const {
    switch (part) {
      case Symmetry_Part: return symmetry == o.symmetry;
      case Lattice_Part: return letter == o.letter && index == o.index && num_lattice == o.num_lattice;
      case Hexagonal_Part: return hexagonal == o.hexagonal;
      case Text_Part: return text == o.text;
      case Maths_Part: return maths == o.maths;
      case Tables_Part: return tables == o.tables;
      case Geometry_Part: return geometry == o.geometry;
      case State_Parts: break;
    }
    return false;
  }

  void Put(State_Part part) const {
    switch (part) {
      case Symmetry_Part: Symmetry_Error_Record = symmetry; return;
      case Lattice_Part:
        Current_Lattice_Letter = letter;
        Current_Lattice_Index = index;
        Current_Num_Lattice = num_lattice;
        return;
      case Hexagonal_Part: Current_Hexagonal = hexagonal; return;
      case Text_Part: Text_Error_Record = text; return;
      case Maths_Part: Maths_Error_Record = maths; return;
      case Tables_Part: Spacegroup_Tables_Error_Record = tables; return;
      case Geometry_Part: Geometry_3D_Error_Record = geometry; return;
      case State_Parts: return;
    }
  }

  /// True when every part and every centring vector is the same.
  bool Same_All(const Module_States& o) const {
    for (int p = 0; p < State_Parts; ++p)
      if (!Same(o, static_cast<State_Part>(p))) return false;
    return vectors == o.vectors;
  }

  void Put_All() const {
    for (int p = 0; p < State_Parts; ++p) Put(static_cast<State_Part>(p));
    vectors.Put(Current_Centring_Vectors);
  }
};

/// A group kept with the states its build began from and left, and, once it is known,
/// which of them the build sets: the parts, and each of the current centring vectors (a
/// build sets those of its lattice only).
struct Kept_Group {
  enum class Use { Once, Kept, Never };  // built once; handed out; not to be kept
  Use use = Use::Once;
  Space_Group_Type group;
  Module_States before, after;
  std::array<bool, State_Parts> sets{};
  std::array<bool, Max_Centring_Vectors> sets_vector{};

  /// Compares the build with one made from other states: a part that ends the same
  /// both times is set by the build, a part that ends as it began is left alone; false
  /// when the build reads a part, or builds another group.
  bool Learn(const Space_Group_Type& again, const Module_States& other_before, const Module_States& other_after) {
    if (!(again == group)) return false;
    for (int p = 0; p < State_Parts; ++p) {
      const auto part = static_cast<State_Part>(p);
      if (after.Same(other_after, part)) sets[static_cast<std::size_t>(p)] = true;
      else if (!after.Same(before, part) || !other_after.Same(other_before, part)) return false;
    }
    for (std::size_t v = 0; v < sets_vector.size(); ++v) {
      if (after.vectors[v] == other_after.vectors[v]) sets_vector[v] = true;
      else if (after.vectors[v] != before.vectors[v] || other_after.vectors[v] != other_before.vectors[v]) return false;
    }
    return true;
  }

  /// The group and the states it sets, handed out.
  void Hand_Out(Space_Group_Type& out) const {
    Copy_Group(group, out);
    for (int p = 0; p < State_Parts; ++p)
      if (sets[static_cast<std::size_t>(p)]) after.Put(static_cast<State_Part>(p));
    for (std::size_t v = 0; v < sets_vector.size(); ++v)
      if (sets_vector[v]) Current_Centring_Vectors[v] = after.vectors[v];
  }
};

/// The arguments of a build, and the settings it reads, as one text.
std::string Build_Key(std::string_view symbol, std::optional<std::span<const std::string>> texts,
                      std::optional<std::string_view> mode) {
  std::string key(symbol);
  key += '\x1f';
  key += mode ? std::string(*mode) : std::string("\x1e");
  key += '\x1f';
  if (texts) {
    key += std::to_string(texts->size());
    for (const std::string& t : *texts) {
      key += '\x1d';
      key += t;
    }
  } else {
    key += '\x1e';
  }
  char settings[sizeof(float) * 2 + sizeof(double)];
  std::memcpy(settings, &Maths_Tolerance_sp, sizeof(float));
  std::memcpy(settings + sizeof(float), &Eps_Math3D, sizeof(float));
  std::memcpy(settings + 2 * sizeof(float), &Maths_Tolerance_dp, sizeof(double));
  key.append(settings, sizeof settings);
  return key;
}

void Build(std::string_view symbol, Space_Group_Type& group, std::optional<std::span<const std::string>> texts,
           std::optional<std::string_view> mode) {
  if (texts)
    Set_SpaceGroup(symbol, group, *texts, static_cast<int32_t>(texts->size()), mode);
  else
    Set_SpaceGroup(symbol, group, std::nullopt, std::nullopt, mode);
}

/// Groups kept on this thread at most: about as many as the groups files name.
constexpr std::size_t Kept_Groups = 256;

std::unordered_map<std::string, Kept_Group>& Groups_Kept() {
  thread_local std::unordered_map<std::string, Kept_Group> kept;
  return kept;
}

}  // namespace

// A group handed out is copied into the caller's record field by field, so that the
// strings and lists the record already holds are reused rather than made anew.
void Copy_Group(const Space_Group_Type& from, Space_Group_Type& to) {
  // A field added to the record must be copied here too.
  static_assert(sizeof(Space_Group_Type) == sizeof(Space_Group_Fields));
  if (&from == &to) return;
  to.Number = from.Number;
  to.HM_Symbol = from.HM_Symbol;
  to.Hall_Symbol = from.Hall_Symbol;
  to.Generalized_Hall_Symbol = from.Generalized_Hall_Symbol;
  to.Crystal_System = from.Crystal_System;
  to.Laue_Class = from.Laue_Class;
  to.Point_Group = from.Point_Group;
  to.Setting_Choice = from.Setting_Choice;
  to.Setting_Type = from.Setting_Type;
  to.Hexagonal_Axes = from.Hexagonal_Axes;
  to.Lattice_Letter = from.Lattice_Letter;
  to.Lattice_Symbol = from.Lattice_Symbol;
  to.Num_Lattice = from.Num_Lattice;
  to.Centring_Vectors = from.Centring_Vectors;
  to.Bravais_Text = from.Bravais_Text;
  to.Centrosymmetry = from.Centrosymmetry;
  to.Centric_Code = from.Centric_Code;
  to.Centre_Coord = from.Centre_Coord;
  to.Num_Ops = from.Num_Ops;
  to.Multiplicity = from.Multiplicity;
  to.Num_Generators = from.Num_Generators;
  to.Sym_Ops = from.Sym_Ops;
  to.Op_Texts = from.Op_Texts;
  // The point texts of an orbit are held only once one is written, and shared with the
  // copies until one of them is written to: copying an orbit costs nearly nothing.
  to.Wyckoff = from.Wyckoff;
  to.Asym_Unit = from.Asym_Unit;
}

void Clear_Group(Space_Group_Type& group) {
  static const Space_Group_Type empty;
  Copy_Group(empty, group);
}

void Set_SpaceGroup_Kept(std::string_view symbol, Space_Group_Type& group,
                         std::optional<std::span<const std::string>> texts, std::optional<std::string_view> mode) {
  std::unordered_map<std::string, Kept_Group>& kept = Groups_Kept();
  const std::string key = Build_Key(symbol, texts, mode);
  const auto it = kept.find(key);
  if (it == kept.end()) {
    // A group asked for once is built as it always is; it is kept in case it comes again.
    const Module_States before = Module_States::Now();
    Build(symbol, group, texts, mode);
    if (kept.size() < Kept_Groups) {
      Kept_Group entry;
      entry.group = group;
      entry.before = before;
      entry.after = Module_States::Now();
      kept.emplace(key, std::move(entry));
    }
    return;
  }
  Kept_Group& entry = it->second;
  switch (entry.use) {
    case Kept_Group::Use::Kept: entry.Hand_Out(group); return;
    case Kept_Group::Use::Never: Build(symbol, group, texts, mode); return;
    case Kept_Group::Use::Once: break;
  }
  const Module_States before = Module_States::Now();
  // Asked for again from the very states the first build began from: a build would do
  // all it did then, so the group and all the states it left are handed out.
  if (before.Same_All(entry.before)) {
    Copy_Group(entry.group, group);
    entry.after.Put_All();
    return;
  }
  // Asked for again from other states: this build starts from states no build leaves,
  // which tells what the build reads and sets.
  // Unlike the states of the first build, so that a part left alone cannot seem set.
  const Module_States unlikely = Module_States::Unlikely(entry.before);
  unlikely.Put_All();
  Space_Group_Type again;
  Build(symbol, again, texts, mode);
  const Module_States after_unlikely = Module_States::Now();
  before.Put_All();
  if (entry.Learn(again, unlikely, after_unlikely)) {
    entry.use = Kept_Group::Use::Kept;
    entry.Hand_Out(group);
    return;
  }
  entry.use = Kept_Group::Use::Never;
  entry.group = Space_Group_Type{};
  Build(symbol, group, texts, mode);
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

struct Kept_Sites {
  Site_Group group;
  Site_Counts counts;
  std::shared_ptr<const Settling_Kinds_Type> kinds;  // made when first asked for
};

Position_Bits Bits_Of(const Atom_Vector& p) {
  Position_Bits b{};
  for (std::size_t k = 0; k < 3; ++k) std::memcpy(&b[k], &p[k], sizeof(float));
  return b;
}

constexpr std::size_t Kept_Site_Groups = 256;
constexpr std::size_t Kept_Sites_Per_Group = 4096;

struct Sites_Store {
  std::vector<Kept_Sites> groups;
  std::size_t last = 0;  // the group asked for last
};

Sites_Store& Sites_Kept() {
  thread_local Sites_Store store;
  return store;
}

}  // namespace

void Forget_Kept_Groups() {
  Groups_Kept().clear();
  Sites_Kept() = Sites_Store();
  Forget_Kept_Operator_Answers();
  Forget_Sound_Operator_Texts();
}

namespace {

/// What is kept of the group on this thread, the group added when it is new; nullptr when the
/// store is full.
Kept_Sites* Sites_Of(const Space_Group_Type& group) {
  Sites_Store& store = Sites_Kept();
  std::vector<Kept_Sites>& kept = store.groups;
  std::size_t& last = store.last;
  if (last < kept.size() && kept[last].group.Is(group)) return &kept[last];
  for (std::size_t k = 0; k < kept.size(); ++k)
    if (kept[k].group.Is(group)) {
      last = k;
      return &kept[k];
    }
  if (kept.size() >= Kept_Site_Groups) return nullptr;
  kept.push_back({Site_Group(group), {}, nullptr});
  last = kept.size() - 1;
  return &kept.back();
}

}  // namespace

std::shared_ptr<const Settling_Kinds_Type> Kept_Settling_Kinds(const Space_Group_Type& group) {
  Kept_Sites* sites = Sites_Of(group);
  if (!sites) return std::make_shared<const Settling_Kinds_Type>(Settling_Kinds_Of(group));
  if (!sites->kinds) sites->kinds = std::make_shared<const Settling_Kinds_Type>(Settling_Kinds_Of(group));
  return sites->kinds;
}

int32_t Multiplicity_Of(const Atom_Vector& position, const Space_Group_Type& group) {
  // A lattice given by its vectors is the module's current one: its multiplicities are
  // not kept.
  const std::string_view letter(group.Lattice_Letter);
  if (letter.substr(0, Len_Trim(letter)) == "Z") return Site_Multiplicity(position, group);
  Kept_Sites* sites = Sites_Of(group);
  if (!sites) return Site_Multiplicity(position, group);
  const Position_Bits key = Bits_Of(position);
  if (const int32_t* count = sites->counts.Find(key)) return *count;
  const int32_t m = Site_Multiplicity(position, group);
  if (sites->counts.Size() < Kept_Sites_Per_Group) sites->counts.Add(key, m);
  return m;
}

}  // namespace orvl::formats_internal
