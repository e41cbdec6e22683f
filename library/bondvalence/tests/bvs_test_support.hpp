// bvs_test_support.hpp
// Structures of the reference file of the bond-valence tests, read into cells, groups
// and atom lists, and the bond-valence list built from them.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "library/atoms/structure_geometry.hpp"
#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl::bvs_test {

struct Reference_Site {
  std::string Label;
  float Sum = 0.0f;
  int32_t Coordination = 0;
};

/// One structure of pymatgen_reference.txt with pymatgen's values.
struct Reference_Structure {
  std::string Name, Group;
  std::array<float, 6> Cell{};
  float Cutoff = 0.0f;
  std::vector<Atom_Site_Type> Atoms;
  std::vector<std::string> Pairs;          // user lines "cation anion d0 B0"
  std::vector<Reference_Site> Sums;
  float GII = 0.0f;
  double Ewald = 0.0;
  int32_t Cell_Sites = 0;
  std::vector<std::pair<std::string, float>> Charges;  // BVAnalyzer valences, when pinned
};

/// Calls `record(key, words, line)` for every line of the data file `name`: its first word,
/// a stream of the words after it, and the whole line.
template <class Record>
void For_Each_Record(const std::string& name, Record&& record) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    record(key, w, line);
  }
}

inline std::vector<Reference_Structure> Read_References() {
  std::vector<Reference_Structure> out;
  For_Each_Record("pymatgen_reference.txt", [&out](const std::string& key, std::istringstream& w,
                                                   const std::string& line) {
    if (key == "STRUCTURE") {
      out.emplace_back();
      auto& s = out.back();
      w >> s.Name;
      const auto q1 = line.find('"'), q2 = line.find('"', q1 + 1);
      s.Group = line.substr(q1 + 1, q2 - q1 - 1);
      std::istringstream r(line.substr(q2 + 1));
      for (auto& c : s.Cell) r >> c;
      r >> s.Cutoff;
    } else if (key == "ATOM") {
      Atom_Site_Type a;
      float q = 0;
      w >> a.Label >> a.Chem_Symbol >> q >> a.Pos[0] >> a.Pos[1] >> a.Pos[2];
      a.Charge = q;
      a.Occ = 1.0f;
      out.back().Atoms.push_back(a);
    } else if (key == "PAIR") {
      out.back().Pairs.push_back(line.substr(5));
    } else if (key == "BVS") {
      Reference_Site r;
      w >> r.Label >> r.Sum >> r.Coordination;
      out.back().Sums.push_back(r);
    } else if (key == "GII") {
      w >> out.back().GII;
    } else if (key == "CHARGE") {
      std::string label;
      float q = 0;
      w >> label >> q;
      out.back().Charges.emplace_back(label, q);
    } else if (key == "EWALD") {
      w >> out.back().Ewald >> out.back().Cell_Sites;
    }
  });
  return out;
}

/// A structure ready for the bond-valence routines.
struct Structure_Setup {
  Cell_Type Cell;
  Space_Group_Type Group;
  Atom_Site_List_Type Atoms;
};

inline Structure_Setup Setup_Structure(const Reference_Structure& r) {
  Structure_Setup s;
  s.Cell = atoms_test::Make_Cell(r.Cell[0], r.Cell[1], r.Cell[2], r.Cell[3], r.Cell[4], r.Cell[5]);
  s.Group = atoms_test::Make_Group(r.Group);
  s.Atoms = atoms_test::Make_List(r.Atoms);
  for (auto& a : s.Atoms.Atoms) a.Mult = Site_Multiplicity(a.Pos, s.Group);
  return s;
}

/// The bond-valence list of the atoms with its species.
inline BVS_Atom_List_Type BVS_List(const Atom_Site_List_Type& atoms, std::optional<float> tol = std::nullopt) {
  BVS_Atom_List_Type a;
  Allocate_BVS_Atom_List(atoms.Atom_Count, a);
  for (int32_t i = 0; i < atoms.Atom_Count; ++i) a.Atom[static_cast<std::size_t>(i)] = atoms.Atoms[static_cast<std::size_t>(i)];
  Species_List_From_Atoms(a, std::nullopt, tol);
  return a;
}

/// Species number (from 1) of a symbol in the list, trailing blanks ignored; 0 when none.
inline int32_t Species_Number(const BVS_Atom_List_Type& a, const std::string& symbol) {
  for (int32_t s = 1; s <= a.N_Spec; ++s)
    if (Equal_Text(Species_Row(a, s), symbol)) return s;
  return 0;
}

}  // namespace orvl::bvs_test
