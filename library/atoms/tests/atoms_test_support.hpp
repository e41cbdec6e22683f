// atoms_test_support.hpp
// Small builders of cells, groups and atom lists, and the capture of what a
// routine writes on a unit, shared by the tests of the atoms area.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/atoms/atom_records.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"

namespace orvl::atoms_test {

inline Cell_Type Make_Cell(float a, float b, float c, float al = 90, float be = 90, float ga = 90,
                           Cell_Vector len_sig = {0, 0, 0}, Cell_Vector ang_sig = {0, 0, 0}) {
  Cell_Type cell;
  Set_Cell_Metrics({a, b, c}, {al, be, ga}, cell, "A", len_sig, ang_sig);
  return cell;
}

inline Space_Group_Type Make_Group(const std::string& symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  EXPECT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
  return g;
}

/// An atom of occupancy `occ`, its chemical symbol the first letter of its label.
inline Atom_Site_Type Make_Atom(const std::string& label, Atom_Vector pos, float occ = 1.0f) {
  Atom_Site_Type a;
  a.Label = label;
  a.Chem_Symbol = label.substr(0, 1);
  a.Pos = pos;
  a.Occ = occ;
  return a;
}

/// The same with standard deviations of the coordinates.
inline Atom_Site_Type Make_Atom(const std::string& label, Atom_Vector pos, Atom_Vector sigma) {
  Atom_Site_Type a = Make_Atom(label, pos);
  a.Pos_Sigma = sigma;
  return a;
}

inline Atom_Site_List_Type Make_List(const std::vector<Atom_Site_Type>& atoms) {
  Atom_Site_List_Type list;
  list.Atom_Count = static_cast<int32_t>(atoms.size());
  list.Atoms = atoms;
  return list;
}

inline std::string Temp_Path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))).string();
}

inline std::vector<std::string> Read_Lines(const std::string& path) {
  std::vector<std::string> lines;
  EXPECT_TRUE(Read_Text_File(path, lines)) << path;
  return lines;
}

/// The records a routine writes on a unit connected to a scratch file.
inline std::vector<std::string> Capture(const std::function<void(int32_t)>& write) {
  const std::string path = Temp_Path("atoms_capture");
  const int32_t unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  write(unit);
  Close_Unit(unit);
  std::vector<std::string> lines = Read_Lines(path);
  std::filesystem::remove(path);
  return lines;
}

}  // namespace orvl::atoms_test
