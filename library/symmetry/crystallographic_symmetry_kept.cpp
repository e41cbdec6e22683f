// crystallographic_symmetry_kept.cpp
// The groups the readers of files build, kept per thread: files of one kind name the same
// few groups over and over, and a group is as costly to build as the rest of a file is to
// read. A kept group is handed out with the module state its build left (the error state,
// the current lattice, Current_Hexagonal), so that nothing of this module tells a kept
// group from one built anew: no build reads that state (the tests build every tabulated
// setting from a state no build leaves). The build returns its fault, so that its callers
// need not read that state.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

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

/// The module state a build leaves. Of the current centring vectors, those up to the
/// current count: no routine reads the others.
struct Build_State {
  Error_Record_Type error;
  std::string letter;
  int32_t index = 0, count = 0;
  std::vector<Real_Vector_3> vectors;
  bool hexagonal = false;

  static Build_State Now() {
    Build_State s;
    s.error = Symmetry_Error_Record;
    s.letter = Current_Lattice_Letter;
    s.index = Current_Lattice_Index;
    s.count = Current_Num_Lattice;
    const auto n = static_cast<std::ptrdiff_t>(std::clamp(Current_Num_Lattice, 0, Max_Centring_Vectors));
    s.vectors.assign(Current_Centring_Vectors.begin(), Current_Centring_Vectors.begin() + n);
    s.hexagonal = Current_Hexagonal;
    return s;
  }

  void Put() const {
    Symmetry_Error_Record = error;
    Current_Lattice_Letter = letter;
    Current_Lattice_Index = index;
    Current_Num_Lattice = count;
    std::copy(vectors.begin(), vectors.end(), Current_Centring_Vectors.begin());
    Current_Hexagonal = hexagonal;
  }
};

/// A group built without a fault, with the state its build left.
struct Kept_Group {
  Space_Group_Type group;
  Build_State after;

  void Hand_Out(Space_Group_Type& out) const {
    Copy_Space_Group(group, out);
    after.Put();
  }
};

/// Groups kept on this thread at most: about as many as the groups files name.
constexpr std::size_t Kept_Groups = 256;

std::unordered_map<std::string, Kept_Group>& Groups_Kept() {
  thread_local std::unordered_map<std::string, Kept_Group> kept;
  return kept;
}

/// The tolerances a build reads, as bytes of the key.
void Add_Settings(std::string& key) {
  char settings[sizeof(float) * 2 + sizeof(double)];
  std::memcpy(settings, &Maths_Tolerance_sp, sizeof(float));
  std::memcpy(settings + sizeof(float), &Eps_Math3D, sizeof(float));
  std::memcpy(settings + 2 * sizeof(float), &Maths_Tolerance_dp, sizeof(double));
  key.append(settings, sizeof settings);
}

std::string Key_Of(std::string_view symbol, std::optional<std::string_view> mode) {
  std::string key(symbol);
  key += '\x1f';
  key += mode ? std::string(*mode) : std::string("\x1e");
  key += '\x1f';
  Add_Settings(key);
  return key;
}

/// The group that `build` builds into its argument, through the kept groups under `key`;
/// the error state the build leaves. A build reads none of the module state, only the
/// tolerances of the key, and sets all of it that it leaves: a kept group is handed out
/// whatever the state it is asked for from.
template <class Build>
Error_Record_Type Kept_Build(const std::string& key, Space_Group_Type& group, Build build) {
  std::unordered_map<std::string, Kept_Group>& kept = Groups_Kept();
  if (const auto it = kept.find(key); it != kept.end()) {
    it->second.Hand_Out(group);
    return Symmetry_Error_Record;
  }
  build(group);
  if (!Symmetry_Error() && kept.size() < Kept_Groups) kept.emplace(key, Kept_Group{group, Build_State::Now()});
  return Symmetry_Error_Record;
}

}  // namespace

// A group handed out is copied into the caller's record field by field, so that the
// strings and lists the record already holds are reused rather than made anew.
void Copy_Space_Group(const Space_Group_Type& from, Space_Group_Type& to) {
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

Error_Record_Type Set_SpaceGroup_Kept(std::string_view Symbol, Space_Group_Type& Group,
                                      std::optional<std::span<const std::string>> Texts,
                                      std::optional<std::string_view> Mode) {
  std::string key = Key_Of(Symbol, Mode);
  if (Texts) {
    key += std::to_string(Texts->size());
    for (const std::string& t : *Texts) {
      key += '\x1d';
      key += t;
    }
  } else {
    key += '\x1e';
  }
  return Kept_Build(key, Group, [&](Space_Group_Type& g) {
    if (Texts)
      Set_SpaceGroup(Symbol, g, *Texts, static_cast<int32_t>(Texts->size()), Mode);
    else
      Set_SpaceGroup(Symbol, g, std::nullopt, std::nullopt, Mode);
  });
}

Error_Record_Type Set_SpaceGroup_Kept(std::string_view Symbol, Space_Group_Type& Group,
                                      std::span<const Sym_Op_Type> Ops, std::string_view Mode) {
  static_assert(std::is_trivially_copyable_v<Sym_Op_Type>);
  std::string key = Key_Of(Symbol, Mode);
  key += '\x1c';
  key.append(reinterpret_cast<const char*>(Ops.data()), Ops.size() * sizeof(Sym_Op_Type));
  return Kept_Build(key, Group, [&](Space_Group_Type& g) { Set_SpaceGroup(Symbol, g, Ops, Mode); });
}

void Forget_Kept_SpaceGroups() { Groups_Kept().clear(); }

}  // namespace orvl
