// A digest of everything a structure reader leaves behind: the error and warning
// state, every field of the cell, of the space group and of each atom, the reals by
// their bits. Two readings with the same digest are the same reading.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "library/formats/structure_files.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl::formats_test {

// Folds the values of a reading into one 64-bit number, so that two readings can be compared
// without a field-by-field test. Add_Cell, Add_Group and Add_Atoms pass their fields to the
// overloads of Add, which end in Add_Bytes and the one running hash_. Reading_Digest puts the
// error and warning state in first, then cell, group and atoms. The order of the calls is part of
// the result, so moving or inserting a field changes the digests.
class Digest {
 public:
  void Add(std::string_view text) {
    Add_Bytes(text.data(), text.size());
    // The closing byte keeps neighbouring texts apart: without it "ab" then "c" would feed the
    // same bytes as "a" then "bc".
    Add_Bytes("\x1f", 1);
  }
  // Taken by its bits, 0.0f differs from -0.0f although the two compare equal.
  void Add(float x) { Add_Bytes(&x, sizeof x); }
  void Add(int32_t i) { Add_Bytes(&i, sizeof i); }
  // A plain char pointer would land here rather than in the string_view overload, so texts must
  // come as std::string or std::string_view.
  void Add(bool b) { Add(static_cast<int32_t>(b)); }
  template <class T, std::size_t N>
  void Add(const std::array<T, N>& a) {
    for (const T& x : a) Add(x);
  }
  template <class T>
  void Add(const Vector_3<T>& v) {
    for (std::size_t k = 0; k < 3; ++k) Add(v[k]);
  }
  uint64_t Value() const { return hash_; }

 private:
  void Add_Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Unsigned bytes keep values above 127 from being sign-extended into the high bits; the
    // product wraps modulo 2^64.
    for (std::size_t k = 0; k < n; ++k) hash_ = (hash_ ^ p[k]) * 1099511628211ULL;
  }
  uint64_t hash_ = 1469598103934665603ULL;
};

inline void Add_Cell(Digest& d, const Cell_Type& c) {
  d.Add(c.Cell_Len); d.Add(c.Cell_Ang); d.Add(c.Len_Aux); d.Add(c.Ang_Aux);
  d.Add(c.Cell_Len_Sig); d.Add(c.Cell_Ang_Sig); d.Add(c.Rec_Len); d.Add(c.Rec_Ang);
  for (const Cell_Matrix* m : {&c.GD, &c.GR, &c.Cr_Orth_cel, &c.Orth_Cr_cel, &c.BL_M, &c.BL_Minv})
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) d.Add((*m)[i][j]);
  d.Add(c.Dir_Vol); d.Add(c.Dir_Vol_Sig); d.Add(c.Rec_Vol); d.Add(c.CarType);
}

inline void Add_Group(Digest& d, const Space_Group_Type& g) {
  d.Add(g.Number);
  for (const std::string* s : {&g.HM_Symbol, &g.Hall_Symbol, &g.Generalized_Hall_Symbol, &g.Crystal_System,
                               &g.Laue_Class, &g.Point_Group, &g.Setting_Choice, &g.Setting_Type})
    d.Add(*s);
  d.Add(g.Hexagonal_Axes); d.Add(g.Lattice_Letter); d.Add(g.Lattice_Symbol); d.Add(g.Num_Lattice);
  // The length goes in ahead of the elements, so a longer list cannot pass for a shorter one
  // followed by other fields.
  d.Add(static_cast<int32_t>(g.Centring_Vectors.size()));
  for (const auto& v : g.Centring_Vectors) d.Add(v);
  d.Add(g.Bravais_Text); d.Add(g.Centrosymmetry); d.Add(g.Centric_Code); d.Add(g.Centre_Coord);
  d.Add(g.Num_Ops); d.Add(g.Multiplicity); d.Add(g.Num_Generators);
  d.Add(static_cast<int32_t>(g.Sym_Ops.size()));
  for (const Sym_Op_Type& op : g.Sym_Ops) {
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) d.Add(op.Rotation[i][j]);
    d.Add(op.Translation);
  }
  d.Add(static_cast<int32_t>(g.Op_Texts.size()));
  for (const std::string& t : g.Op_Texts) d.Add(t);
  d.Add(g.Wyckoff.Read().Num_Orbits);
  // Walks the stored orbits whole, whatever Num_Orbits says.
  for (const Wyck_Pos_Type& w : g.Wyckoff.Read().Orbits) {
    d.Add(w.Multiplicity); d.Add(w.Num_Points); d.Add(w.Representative);
    for (const std::string& p : w.Points) d.Add(p);
  }
  d.Add(g.Asym_Unit[0]); d.Add(g.Asym_Unit[1]);
}

inline void Add_Atoms(Digest& d, const Atom_Site_List_Type& list) {
  d.Add(list.Atom_Count);
  // Count and vector size are separate entries; atoms stored past Atom_Count change the digest
  // too.
  d.Add(static_cast<int32_t>(list.Atoms.size()));
  for (const Atom_Site_Type& a : list.Atoms) {
    d.Add(a.Label); d.Add(a.Chem_Symbol); d.Add(a.Scat_Symbol); d.Add(a.Site_Letter); d.Add(a.Active);
    d.Add(a.Atomic_Z); d.Add(a.Mult); d.Add(a.Pos); d.Add(a.Pos_Sigma); d.Add(a.Pos_Multiplier); d.Add(a.Pos_Code);
    d.Add(a.Occ); d.Add(a.Occ_Sigma); d.Add(a.Occ_Multiplier); d.Add(a.Occ_Code);
    d.Add(a.Biso); d.Add(a.Biso_Sigma); d.Add(a.Biso_Multiplier); d.Add(a.Biso_Code);
    d.Add(a.Aniso_Kind); d.Add(a.Thermal_Kind); d.Add(a.Aniso); d.Add(a.Aniso_Sigma); d.Add(a.Ueq);
    d.Add(a.Aniso_Multiplier); d.Add(a.Aniso_Code); d.Add(a.Charge); d.Add(a.Moment); d.Add(a.Link_Index);
    d.Add(a.Extra_Count); d.Add(a.Extra); d.Add(a.Extra_Multiplier); d.Add(a.Extra_Code); d.Add(a.Info);
  }
}

/// `text` with every `folder` in it removed: messages that name a file then read the
/// same wherever the file lies.
inline std::string Without_Folder(std::string text, std::string_view folder) {
  // An empty folder would be found at 0 forever, with nothing erased.
  if (folder.empty()) return text;
  // Searching again from the start also removes a match formed by an erasure: with "/ab", "/a/abb"
  // becomes "/ab", then empty.
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
  return text;
}

/// The digest of a reading and the state it left; `folder` is left out of the messages.
inline uint64_t Reading_Digest(const Cell_Type& cell, const Space_Group_Type& group, const Atom_Site_List_Type& atoms,
                               std::string_view folder = {}) {
  Digest d;
  // This state is not in the arguments, so call this before anything else sets or clears it.
  d.Add(Formats_Error());
  d.Add(Without_Folder(Trim_Text(Formats_Error_Text()), folder));
  d.Add(Formats_Warning());
  d.Add(Without_Folder(Formats_Warning_Text(), folder));
  d.Add(Text_Error());
  d.Add(Trim_Text(Text_Error_Text()));
  Add_Cell(d, cell);
  Add_Group(d, group);
  Add_Atoms(d, atoms);
  return d.Value();
}

}  // namespace orvl::formats_test
