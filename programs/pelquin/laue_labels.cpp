// laue_labels.cpp
// The parameters of the general formulations by Laue class: anisotropic peak shifts
// (quadratic D2 and quartic D4 terms), quartic strain terms S_hkl and spherical-harmonic
// size terms. Each class gives a one-row grid of value and refine-box pairs its columns and
// the names of its parameters, in the order of the slots the refinement program reads them
// from; pairs the class leaves spare are blank and locked, the pairs it uses editable.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "programs/pelquin/model_dialogs.hpp"

namespace pelquin {

namespace {

using Names = std::vector<std::string>;

const std::vector<Laue_Labels_Type>& Shift_Table() {
  static const Names tetragonal = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_220", "D4_202"};
  static const Names rhombohedral = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_112", "D4_211"};
  static const Names hexagonal = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_112"};
  static const Names cubic = {"D2_200", "D4_400", "D4_220"};
  static const std::vector<Laue_Labels_Type> t = {
      {101, 1, 42, 6, {"D2_200", "D2_020", "D2_002", "D2_011", "D2_101", "D2_110", "D4_400", "D4_040", "D4_004",
                       "D4_220", "D4_202", "D4_022", "D4_211", "D4_121", "D4_112", "D4_310", "D4_301", "D4_130",
                       "D4_103", "D4_013", "D4_031"}},
      {102, 2, 26, 4, {"D2_200", "D2_020", "D2_002", "D2_101", "D4_400", "D4_040", "D4_004", "D4_220", "D4_202",
                       "D4_022", "D4_121", "D4_301", "D4_103"}},
      {-102, 3, 26, 4, {"D2_200", "D2_020", "D2_002", "D2_110", "D4_400", "D4_040", "D4_004", "D4_220", "D4_202",
                        "D4_022", "D4_112", "D4_310", "D4_130"}},
      {103, 4, 18, 3, {"D2_200", "D2_020", "D2_002", "D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022"}},
      {104, 5, 12, 2, tetragonal},
      {105, 6, 12, 2, tetragonal},
      {106, 7, 12, 2, rhombohedral},
      {107, 8, 12, 2, rhombohedral},
      {108, 9, 10, 2, hexagonal},
      {109, 10, 10, 2, hexagonal},
      {110, 11, 10, 2, hexagonal},
      {111, 12, 10, 2, hexagonal},
      {112, 13, 10, 2, hexagonal},
      {113, 14, 8, 1, cubic},
      {114, 15, 8, 1, cubic}};
  return t;
}

const std::vector<Laue_Labels_Type>& Strain_Table() {
  static const Names tetragonal = {"S_400", "S_004", "S_220", "S_202"};
  static const Names rhombohedral = {"S_400", "S_004", "S_112", "S_211"};
  static const Names hexagonal = {"S_400", "S_004", "S_112"};
  static const Names cubic = {"S_400", "S_220"};
  static const std::vector<Laue_Labels_Type> t = {
      {1, 1, 30, 0, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_211", "S_121", "S_112", "S_310",
                     "S_301", "S_130", "S_103", "S_013", "S_031"}},
      {2, 2, 18, 0, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_121", "S_301", "S_103"}},
      {-2, 3, 18, 0, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_112", "S_310", "S_130"}},
      {3, 4, 12, 0, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"}},
      {4, 5, 8, 0, tetragonal},
      {5, 6, 8, 0, tetragonal},
      {6, 7, 8, 0, rhombohedral},
      {7, 8, 8, 0, rhombohedral},
      {8, 9, 8, 0, hexagonal},
      {9, 10, 8, 0, hexagonal},
      {10, 11, 8, 0, hexagonal},
      {11, 12, 8, 0, hexagonal},
      {12, 13, 8, 0, hexagonal},
      {13, 14, 8, 0, cubic},
      {14, 15, 8, 0, cubic}};
  return t;
}

// The monoclinic set is titled in the order of its slots (Y00, Y20, Y22+, ...), the order in
// which the refinement program reads and the control file lists them.
const std::vector<Laue_Labels_Type>& Harmonic_Table() {
  static const std::vector<Laue_Labels_Type> t = {
      {22, 1, 12, 0, {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"}},
      {15, 2, 18, 0, {"Y00", "Y20", "Y22+", "Y22-", "Y40", "Y42+", "Y42-", "Y44+", "Y44-"}},
      {16, 3, 14, 0, {"Y00", "Y20", "Y40", "Y43-", "Y60", "Y63", "Y66+"}},
      {17, 4, 10, 0, {"K00", "K41", "K61", "K62", "K81"}},
      {18, 6, 12, 0, {"Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+"}},
      {19, 7, 12, 0, {"Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-"}},
      {20, 9, 10, 0, {"Y00", "Y20", "Y40", "Y43+", "Y43-"}},
      {21, 10, 16, 0, {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"}}};
  return t;
}

const Laue_Labels_Type* Find(const std::vector<Laue_Labels_Type>& table, std::int32_t code) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const Laue_Labels_Type& r) { return r.Code == code; });
  return it == table.end() ? nullptr : &*it;
}

/// Sizes the grid to the class (rebuilt only when the count differs, so that its cells
/// stay), titles the used value columns, and blanks and locks the spare pairs.
void Title_Grid(std::int32_t grid, const Laue_Labels_Type& row) {
  if (kit::Grid_Columns(grid) != row.Columns) {
    kit::Set_Grid_Columns(grid, row.Columns);
    for (std::int32_t c = 1; c <= row.Columns; ++c) {
      kit::Set_Column_Kind(grid, c, c % 2 == 1 ? kit::Cell_Kind::Real : kit::Cell_Kind::Check);
      if (c % 2 == 0) kit::Set_Column_Label(grid, c, "");
    }
    if (kit::Grid_Rows(grid) < 1) kit::Set_Grid_Rows(grid, 1);
  }
  const std::int32_t used = 2 * static_cast<std::int32_t>(row.Names.size());
  for (std::int32_t c = 1; c <= row.Columns; ++c) {
    if (c <= used) {
      if (c % 2 == 1) kit::Set_Column_Label(grid, c, row.Names[static_cast<std::size_t>(c / 2)]);
      // A pair locked by a smaller class is editable again.
      kit::Set_Column_State(grid, c, kit::Field_State::Enabled);
    } else {
      if (c % 2 == 1) kit::Set_Column_Label(grid, c, " ");
      kit::Set_Column_State(grid, c, kit::Field_State::Read_Only);
    }
  }
}

std::int32_t Code_Of_Item(const std::vector<Laue_Labels_Type>& table, std::int32_t item) {
  for (const Laue_Labels_Type& r : table)
    if (r.Item == item) return r.Code;
  return 0;
}

}  // namespace

const Laue_Labels_Type* Shift_Labels_Of(std::int32_t code) { return Find(Shift_Table(), code); }
const Laue_Labels_Type* Strain_Labels_Of(std::int32_t code) { return Find(Strain_Table(), code); }
const Laue_Labels_Type* Harmonic_Labels_Of(std::int32_t code) { return Find(Harmonic_Table(), code); }

const std::vector<std::string>& Shift_Class_Items() {
  static const std::vector<std::string> items = {"-1",  "1 2/m 1", "1 1 2/m", "mmm",  "4/m",  "4/mmm", "-3R", "-3mR",
                                                 "-3H", "-3m1",    "-31m",    "6/m", "6/mmm", "m3",    "m3m"};
  return items;
}
const std::vector<std::string>& Strain_Class_Items() {
  static const std::vector<std::string> items = {"-1", "1 2/m 1", "1 1 2/m", "mmm",  "4/m",  "4/mmm", "-3R", "-3mR",
                                                 "-3", "-3m1",    "-31m",    "6/m", "6/mmm", "m3",    "m3m"};
  return items;
}
const std::vector<std::string>& Harmonic_Class_Items() {
  static const std::vector<std::string> items = {"-1",    "2/m", "-3mH", "m3",  "m3m",  "mmm",
                                                 "6/m",   "6/mmm", "-3H", "4/m", "4/mmm"};
  return items;
}

// Items that share a class's parameters with another (4/mmm of 4/m, ...) name the class
// whose code the list gives them.
std::int32_t Shift_Code_Of_Item(std::int32_t item) { return Code_Of_Item(Shift_Table(), item); }
std::int32_t Strain_Code_Of_Item(std::int32_t item) { return Code_Of_Item(Strain_Table(), item); }
std::int32_t Harmonic_Code_Of_Item(std::int32_t item) {
  switch (item) {
    case 5: return 17;   // m3m
    case 8: return 19;   // 6/mmm
    case 11: return 21;  // 4/mmm
    default: return Code_Of_Item(Harmonic_Table(), item);
  }
}

void Set_Shift_Labels(std::int32_t code) {
  if (const Laue_Labels_Type* row = Shift_Labels_Of(code)) Title_Grid(Id_Shift_General, *row);
}

void Set_Strain_Labels(std::int32_t code) {
  const Laue_Labels_Type* row = Strain_Labels_Of(code);
  if (!row) return;
  kit::Put_Option(Id_Strain_Class, row->Item);
  Title_Grid(Id_Strain_Quartic, *row);
}

void Set_Harmonic_Labels(std::int32_t code) {
  const Laue_Labels_Type* row = Harmonic_Labels_Of(code);
  if (!row) return;
  kit::Put_Option(Id_Size_Class, row->Item);
  Title_Grid(Id_Size_Harmonics, *row);
}

}  // namespace pelquin
