// Tests of the parameter titles by Laue class: the classes of the three class lists against
// the Laue groups cctbx derives (fixture laue_classes.txt, tools/laue_classes), the
// parameters of each class as independent invariants of its group, and the grids the
// titles give.
#include <cmath>
#include <random>
#include <set>

#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

struct Laue_Class {
  std::string list, text, group, laue_group, point_group;
  std::int32_t item = 0, quadratic = 0, quartic = 0;
  std::vector<std::array<int, 9>> rotations;
};

std::vector<Laue_Class> Read_Classes() {
  std::ifstream in(std::string(PELQUIN_DATA) + "/laue_classes.txt");
  std::vector<Laue_Class> classes;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "class") {
      Laue_Class c;
      std::int32_t ops = 0;
      s >> c.list >> c.item >> c.text >> c.group >> c.laue_group >> c.point_group >> c.quadratic >> c.quartic >> ops;
      std::replace(c.text.begin(), c.text.end(), '_', ' ');
      classes.push_back(c);
    } else if (word == "op" && !classes.empty()) {
      std::array<int, 9> r{};
      for (int& v : r) s >> v;
      classes.back().rotations.push_back(r);
    }
  }
  return classes;
}

/// The exponents of h, k and l in a name such as "D4_211" or "S_130".
std::array<int, 3> Exponents(const std::string& name) {
  const std::string e = name.substr(name.size() - 3);
  return {e[0] - '0', e[1] - '0', e[2] - '0'};
}

/// Rank of the monomials averaged over the rotations (h' = h R), sampled at random points:
/// the number of independent invariant forms they stand for.
std::int32_t Invariant_Rank(const Laue_Class& c, const std::vector<std::array<int, 3>>& monomials) {
  std::mt19937 random(11);
  std::normal_distribution<double> normal;
  const std::size_t points = 64;
  std::vector<std::array<double, 3>> x(points);
  for (auto& p : x) p = {normal(random), normal(random), normal(random)};
  std::vector<std::vector<double>> rows;
  for (const auto& e : monomials) {
    std::vector<double> v(points, 0.0);
    for (std::size_t i = 0; i < points; ++i)
      for (const auto& r : c.rotations) {
        double q[3];
        for (int j = 0; j < 3; ++j) q[j] = x[i][0] * r[0 + j] + x[i][1] * r[3 + j] + x[i][2] * r[6 + j];
        v[i] += std::pow(q[0], e[0]) * std::pow(q[1], e[1]) * std::pow(q[2], e[2]);
      }
    rows.push_back(v);
  }
  std::int32_t rank = 0;
  for (std::size_t col = 0; col < points && rank < static_cast<std::int32_t>(rows.size()); ++col) {
    std::size_t best = static_cast<std::size_t>(rank);
    for (std::size_t r = best; r < rows.size(); ++r)
      if (std::fabs(rows[r][col]) > std::fabs(rows[best][col])) best = r;
    if (std::fabs(rows[best][col]) < 1e-9) continue;
    std::swap(rows[best], rows[static_cast<std::size_t>(rank)]);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == static_cast<std::size_t>(rank)) continue;
      const double f = rows[r][col] / rows[static_cast<std::size_t>(rank)][col];
      for (std::size_t k = 0; k < points; ++k) rows[r][k] -= f * rows[static_cast<std::size_t>(rank)][k];
    }
    ++rank;
  }
  return rank;
}

/// The point group an item names, in cctbx's spelling.
std::string Point_Group_Of(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  if (text == "12/m1" || text == "112/m") return "2/m";
  if (text == "m3") return "m-3";
  if (text == "m3m") return "m-3m";
  if (text == "-3R" || text == "-3H") return "-3";
  if (text == "-3mR" || text == "-3mH" || text == "-3m1" || text == "-31m") return "-3m";
  return text;
}

// The refinement program's quartic forms leave out some invariants of the lower classes:
// the fifth of 4/m, the fifth of -3 and the fourth of -3m with a hexagonal lattice.
const std::set<std::string> Reduced_Quartic = {"4/m", "-3R", "-3H", "-3", "-3m1", "-31m"};

TEST(Laue_Labels, ClassesAgreeWithCctbx) {
  const std::vector<Laue_Class> classes = Read_Classes();
  ASSERT_EQ(classes.size(), 41u);
  for (const Laue_Class& c : classes) {
    SCOPED_TRACE(c.list + " " + c.text);
    const bool shift = c.list == "shift", strain = c.list == "strain";
    const std::vector<std::string>& items = shift ? Shift_Class_Items() : strain ? Strain_Class_Items() : Harmonic_Class_Items();
    ASSERT_LE(c.item, static_cast<std::int32_t>(items.size()));
    EXPECT_EQ(items[static_cast<std::size_t>(c.item - 1)], c.text);
    EXPECT_EQ(Point_Group_Of(c.text), c.point_group);
    // The settings the items name: the unique axis of 2/m and the mirror of -3m.
    const std::map<std::string, std::string> settings = {
        {"1 2/m 1", "P_1_2/m_1"}, {"1 1 2/m", "P_1_1_2/m"}, {"-3m1", "P_-3_m_1"}, {"-31m", "P_-3_1_m"}};
    if (const auto it = settings.find(c.text); it != settings.end()) {
      EXPECT_EQ(c.laue_group, it->second);
    }
    if (shift || strain) {
      const std::int32_t code = shift ? Shift_Code_Of_Item(c.item) : Strain_Code_Of_Item(c.item);
      const Laue_Labels_Type* row = shift ? Shift_Labels_Of(code) : Strain_Labels_Of(code);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->Item, c.item);
      std::vector<std::array<int, 3>> d2, d4;
      for (const std::string& n : row->Names) (Exponents(n)[0] + Exponents(n)[1] + Exponents(n)[2] == 2 ? d2 : d4).push_back(Exponents(n));
      if (shift) {
        EXPECT_EQ(static_cast<std::int32_t>(d2.size()), row->Quadratic);
        EXPECT_EQ(static_cast<std::int32_t>(d2.size()), c.quadratic);
        EXPECT_EQ(Invariant_Rank(c, d2), c.quadratic);
      } else {
        EXPECT_TRUE(d2.empty());
      }
      EXPECT_EQ(Invariant_Rank(c, d4), static_cast<std::int32_t>(d4.size()));
      if (Reduced_Quartic.count(c.text)) {
        EXPECT_LT(static_cast<std::int32_t>(d4.size()), c.quartic);
      } else {
        EXPECT_EQ(static_cast<std::int32_t>(d4.size()), c.quartic);
      }
      EXPECT_GE(row->Columns, 2 * static_cast<std::int32_t>(row->Names.size()));
    } else {
      const Laue_Labels_Type* row = Harmonic_Labels_Of(Harmonic_Code_Of_Item(c.item));
      ASSERT_NE(row, nullptr);
      // Degree-2 harmonics span the quadratic invariants but r^2; degree-4 harmonics the
      // quartic ones but r^2 times the quadratic ones. The triclinic set stops at degree 2.
      std::int32_t l2 = 0, l4 = 0;
      for (const std::string& n : row->Names) {
        l2 += n[1] == '2';
        l4 += n[1] == '4';
      }
      EXPECT_EQ(l2, c.quadratic - 1);
      if (c.text == "-1") {
        EXPECT_EQ(l4, 0);
      } else if (Harmonic_Code_Of_Item(c.item) != row->Code || row->Item != c.item) {
        // m3m, 6/mmm and 4/mmm take the harmonics of m3, 6/m and 4/m, a set that holds theirs.
        EXPECT_GE(l4, c.quartic - c.quadratic);
      } else {
        EXPECT_EQ(l4, c.quartic - c.quadratic);
      }
    }
  }
}

class Laue_Grids : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Start_Kit({"pelquin"}, {});
    ASSERT_TRUE(kit::Load_Dialog(Dialog_Shifts));
    ASSERT_TRUE(kit::Load_Dialog(Dialog_Microstructure));
  }
};

TEST_F(Laue_Grids, ShiftTitlesAndSparePairs) {
  kit::Select_Dialog(Page_Shift_General);
  Set_Shift_Labels(101);
  EXPECT_EQ(kit::Grid_Columns(Id_Shift_General), 42);
  EXPECT_EQ(kit::Column_Label(Id_Shift_General, 31), "D4_310");
  EXPECT_EQ(kit::Column_Label(Id_Shift_General, 33), "D4_301");
  kit::Put_Cell_Real(Id_Shift_General, 1, 1, 1.25);
  // 113 and 114 give one grid; a grid of that width is not rebuilt, so its cells stay.
  Set_Shift_Labels(113);
  EXPECT_EQ(kit::Grid_Columns(Id_Shift_General), 8);
  const std::vector<std::string> cubic = {"D2_200", "", "D4_400", "", "D4_220", "", " ", ""};
  for (std::int32_t c = 1; c <= 8; ++c) EXPECT_EQ(kit::Column_Label(Id_Shift_General, c), cubic[static_cast<std::size_t>(c - 1)]) << c;
  EXPECT_EQ(kit::Get_Cell_State(Id_Shift_General, 7, 1), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(Id_Shift_General, 8, 1), kit::Field_State::Read_Only);
  kit::Put_Cell_Real(Id_Shift_General, 1, 1, 2.5);
  Set_Shift_Labels(114);
  double v = 0.0;
  EXPECT_TRUE(kit::Get_Cell_Real(Id_Shift_General, 1, 1, v));
  EXPECT_DOUBLE_EQ(v, 2.5);
  // Codes outside the table change nothing.
  for (std::int32_t code : {0, 100, 115, 23}) {
    Set_Shift_Labels(code);
    EXPECT_EQ(kit::Grid_Columns(Id_Shift_General), 8);
    EXPECT_EQ(kit::Column_Label(Id_Shift_General, 1), "D2_200");
  }
}

TEST_F(Laue_Grids, StrainTitlesSelectTheClassAndFreeLockedPairs) {
  kit::Select_Dialog(Page_Quartic);
  Set_Strain_Labels(1);
  EXPECT_EQ(kit::Column_Label(Id_Strain_Quartic, 19), "S_310");
  EXPECT_EQ(kit::Column_Label(Id_Strain_Quartic, 21), "S_301");
  EXPECT_EQ(kit::Get_Option(Id_Strain_Class), 1);
  // Cubic: two parameters in a grid of eight columns, the last four locked.
  Set_Strain_Labels(14);
  EXPECT_EQ(kit::Get_Option(Id_Strain_Class), 15);
  EXPECT_EQ(kit::Grid_Columns(Id_Strain_Quartic), 8);
  for (std::int32_t c = 5; c <= 8; ++c) EXPECT_EQ(kit::Get_Cell_State(Id_Strain_Quartic, c, 1), kit::Field_State::Read_Only);
  // Tetragonal: the same eight columns, all four pairs used and editable again.
  Set_Strain_Labels(4);
  EXPECT_EQ(kit::Get_Option(Id_Strain_Class), 5);
  EXPECT_EQ(kit::Column_Label(Id_Strain_Quartic, 7), "S_202");
  for (std::int32_t c = 1; c <= 8; ++c) EXPECT_EQ(kit::Get_Cell_State(Id_Strain_Quartic, c, 1), kit::Field_State::Enabled) << c;
  Set_Strain_Labels(5);
  EXPECT_EQ(kit::Get_Option(Id_Strain_Class), 6);
  EXPECT_EQ(kit::Column_Label(Id_Strain_Quartic, 7), "S_202");
}

TEST_F(Laue_Grids, HarmonicTitlesFollowTheSlotsTheRefinementReads) {
  kit::Select_Dialog(Page_Harmonics);
  Set_Harmonic_Labels(15);
  EXPECT_EQ(kit::Grid_Columns(Id_Size_Harmonics), 18);
  EXPECT_EQ(kit::Get_Option(Id_Size_Class), 2);
  // Slot 52 is the Y20 coefficient in the refinement program and in the control file.
  EXPECT_EQ(kit::Column_Label(Id_Size_Harmonics, 3), "Y20");
  EXPECT_EQ(kit::Column_Label(Id_Size_Harmonics, 5), "Y22+");
  Set_Harmonic_Labels(17);
  EXPECT_EQ(kit::Get_Option(Id_Size_Class), 4);
  EXPECT_EQ(kit::Column_Label(Id_Size_Harmonics, 9), "K81");
  EXPECT_EQ(Harmonic_Code_Of_Item(5), 17);
  EXPECT_EQ(Harmonic_Code_Of_Item(8), 19);
  EXPECT_EQ(Harmonic_Code_Of_Item(11), 21);
  Set_Harmonic_Labels(23);
  EXPECT_EQ(kit::Get_Option(Id_Size_Class), 4);
}

/// The parameter names of the comment lines the control-file writer puts over the
/// coefficients of a Laue class, in the order of the slots below them.
std::vector<std::string> Written_Names(Pelquin_Type& e, const std::string& first) {
  EXPECT_TRUE(Write_Model(e, "classes.pcr"));
  std::ifstream in("classes.pcr");
  std::vector<std::string> names;
  std::string line;
  bool on = false;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word != "!") {
      if (!on) continue;
      // A values line and a codes line follow each comment line.
      std::getline(in, line);
      continue;
    }
    std::vector<std::string> words;
    while (s >> word) words.push_back(word);
    if (words.empty()) continue;
    if (!on && words.front() != first) continue;
    const char c = words.front()[0];
    if (on && c != 'D' && c != 'S' && c != 'Y' && c != 'K') break;
    on = true;
    for (std::string w : words) {
      const bool ends = std::isdigit(static_cast<unsigned char>(w.back())) || w.back() == '+' || w.back() == '-';
      if (std::string("DSYK").find(w.front()) == std::string::npos || !ends) continue;
      // The header of the tetragonal harmonics spells its last name "Y64-+".
      if (w.size() > 2 && w.substr(w.size() - 2) == "-+") w.pop_back();
      names.push_back(w);
    }
  }
  return names;
}

TEST_F(Laue_Grids, TitlesNameTheSlotsTheControlFileWrites) {
  Copy_Example("pbso4_xray");
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  ks::Phase_Items_Type& it = e_->Run->Model.Phase_Data_Set(1).Items;
  it.Sol = 1;
  it.More = 1;
  for (std::int32_t code : {101, 102, -102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114}) {
    it.ModS = static_cast<ks::Shift_Model>(code);
    EXPECT_EQ(Written_Names(*e_, "D2_200"), Shift_Labels_Of(code)->Names) << code;
  }
  it.Sol = 0;
  it.ModS = ks::Shift_Model::None;
  it.Str = ks::Size_Strain::Laue_Strain;
  for (std::int32_t code : {1, 2, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
    ks::Set_Strain_Model(it, code);
    EXPECT_EQ(Written_Names(*e_, "S_400"), Strain_Labels_Of(code)->Names) << code;
  }
  it.Str = ks::Size_Strain::Models;
  ks::Set_Strain_Model(it, 0);
  for (std::int32_t code : {15, 16, 17, 18, 19, 20, 21, 22}) {
    it.Size_Model = static_cast<ks::Size_Broadening>(code);
    EXPECT_EQ(Written_Names(*e_, code == 17 ? "K00" : "Y00"), Harmonic_Labels_Of(code)->Names) << code;
  }
}

}  // namespace
