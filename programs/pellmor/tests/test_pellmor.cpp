// The look-ups, family listings and transformation listing of pellmor over the whole
// data base, against the numbers, symbols, types, operator counts and OG-BNS
// transformations that spglib and pymatgen give (tools/pellmor/make_pellmor_reference.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pellmor/pellmor.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvl;

struct Reference_Group {
  int32_t position = 0;
  std::string bns_number, og_number;
  int32_t type = 0, spglib_ops = 0, pymatgen_ops = 0;
  std::string bns_symbol, og_symbol, og_bns;
};

std::vector<Reference_Group> Read_Reference() {
  std::ifstream in(fs::path(PM_SOURCE_DIR) / "programs/pellmor/tests/data/magnetic_reference.txt");
  std::vector<Reference_Group> groups;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string item; std::getline(s, item, '\t');) f.push_back(item);
    if (f.size() != 9) continue;
    groups.push_back({std::stoi(f[0]), f[1], f[2], std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), f[6], f[7],
                      f[8]});
  }
  return groups;
}

std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The number after `label` on the first line that holds it, -1 when none does.
int32_t Number_After(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  return at == std::string::npos ? -1 : std::stoi(report.substr(at + label.size()));
}

class Pellmor_Database : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("KESTRANE", PM_SOURCE_DIR, 1);
    Read_Magnetic_Database();
    reference = new std::vector<Reference_Group>(Read_Reference());
  }
  static void TearDownTestSuite() {
    delete reference;
    reference = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(Magnetic_Data_Error()) << Magnetic_Data_Error_Text();
    ASSERT_EQ(reference->size(), 1651u);
  }
  static std::vector<Reference_Group>* reference;
};
std::vector<Reference_Group>* Pellmor_Database::reference = nullptr;

// Every group by each of the five look-ups, and its report, against spglib and pymatgen.
TEST_F(Pellmor_Database, Every_Group_Is_Found_And_Reported_As_Spglib_And_Pymatgen_Give_It) {
  std::map<std::string, int32_t> first_bns, first_og;  // first position of each symbol
  for (const auto& r : *reference) {
    first_bns.emplace(r.bns_symbol, r.position);
    first_og.emplace(r.og_symbol, r.position);
  }
  const fs::path file = fs::temp_directory_path() / ("pm_reports_" + std::to_string(::getpid()) + ".txt");
  for (const auto& r : *reference) {
    const int32_t p = r.position;
    const std::size_t g = Slot(p);
    SCOPED_TRACE("group " + std::to_string(p) + " " + r.bns_number);
    EXPECT_EQ(Trim_Text(BNS_Number_Text[g]), r.bns_number);
    EXPECT_EQ(Trim_Text(OG_Number_Text[g]), r.og_number);
    EXPECT_EQ(Trim_Text(BNS_Symbol[g]), r.bns_symbol);
    EXPECT_EQ(Trim_Text(OG_Symbol[g]), r.og_symbol);
    EXPECT_EQ(Magnetic_Type[g], r.type);
    // Options 1 to 5.
    EXPECT_EQ(pm::Find_By_OG_Serial(OG_Number_Parts[g][2]), p);
    EXPECT_EQ(pm::OG_Label_Text(p), r.og_number);
    EXPECT_EQ(pm::Find_By_OG_Label(r.og_number), p);
    EXPECT_EQ(pm::BNS_Label_Text(p), r.bns_number);
    EXPECT_EQ(pm::Find_By_BNS_Label(r.bns_number), p);
    EXPECT_EQ(pm::Find_By_BNS_Symbol(r.bns_symbol), first_bns.at(r.bns_symbol));
    EXPECT_EQ(pm::Find_By_OG_Symbol(r.og_symbol), first_og.at(r.og_symbol));
    // The report: symbols, type, and the operators with their centring copies.
    const int unit = Find_Free_Unit_Number();
    ASSERT_EQ(Open_Unit(unit, file.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
    write_magnetic_data(p, unit);
    ASSERT_EQ(Close_Unit(unit), Iostat_OK);
    const std::string report = File_Text(file);
    EXPECT_NE(report.find("      Magnetic Group Symbols: BNS:" + Pad_Text(r.bns_number, 12) + " " + r.bns_symbol),
              std::string::npos);
    EXPECT_NE(report.find(" OG:" + Pad_Text(r.og_number, 12) + " " + r.og_symbol), std::string::npos);
    EXPECT_EQ(Number_After(report, "Magnetic Group type: "), r.type);
    const int32_t ops = Number_After(report, r.type == 4 ? "Number of BNS operators: " : "Number of operators: ");
    const int32_t lattice =
        Number_After(report, r.type == 4 ? "Number of BNS lattice translations: " : "Number of lattice translations: ");
    // The lattice list holds the three basis vectors and then the centring vectors.
    EXPECT_EQ(ops * (lattice - 2), r.spglib_ops);
    EXPECT_EQ(ops * (lattice - 2), r.pymatgen_ops);
  }
  fs::remove(file);
}

// Options 6 and 7 for every space-group number, against the same groups grouped by family.
TEST_F(Pellmor_Database, Family_Listings_Hold_The_Groups_Of_Each_Family) {
  std::map<int32_t, std::vector<int32_t>> by_og, by_bns;
  for (const auto& r : *reference) {
    by_og[std::stoi(r.og_number)].push_back(r.position);
    by_bns[std::stoi(r.bns_number)].push_back(r.position);
  }
  for (int32_t sg = 1; sg <= 230; ++sg) {
    EXPECT_EQ(pm::Family_Members(sg, false), by_og[sg]) << sg;
    EXPECT_EQ(pm::Family_Members(sg, true), by_bns[sg]) << sg;
  }
  EXPECT_TRUE(pm::Family_Members(0, true).empty());
  EXPECT_TRUE(pm::Family_Members(231, true).empty());
  // A symbol is the BNS symbol of the type-1 group of its family.
  EXPECT_EQ(pm::Family_Of_Answer("P2_12_12_1"), 19);
  EXPECT_EQ(pm::Family_Of_Answer("19"), 19);
  EXPECT_EQ(pm::Family_Of_Answer("Pnma"), 62);
  EXPECT_EQ(pm::Family_Of_Answer("pnma"), std::nullopt);
  EXPECT_EQ(pm::Family_Of_Answer("Xyz"), std::nullopt);
}

// Option 8 lists exactly the type-4 groups, with pymatgen's OG-BNS transformation: the one
// that takes each group's OG operators to its BNS operators (tools/magnetic_data checks it
// when it writes the data base), also for the 141 groups whose matrix is not symmetric.
TEST_F(Pellmor_Database, Transformations_Of_Type_4_Groups_Are_Those_Of_Pymatgen) {
  int32_t type4 = 0, asymmetric = 0;
  for (const auto& r : *reference) {
    if (r.type != 4) continue;
    ++type4;
    SCOPED_TRACE(r.bns_number);
    // Our text is "(origin; matrix)"; pymatgen's is "matrix;origin".
    const std::string text = pm::OG_BNS_Transformation_Text(r.position, 50);
    ASSERT_GE(text.size(), 4u);
    const std::size_t semi = text.find(';');
    ASSERT_NE(semi, std::string::npos);
    const std::string ours = text.substr(semi + 2, text.size() - semi - 3) + ";" + text.substr(1, semi - 1);
    std::array<std::array<float, 3>, 3> m1{}, m2{};
    std::array<float, 3> o1{}, o2{};
    Get_Transformation_From_Text(ours, m1, o1);
    ASSERT_FALSE(Text_Error()) << ours;
    Get_Transformation_From_Text(r.og_bns, m2, o2);
    ASSERT_FALSE(Text_Error()) << r.og_bns;
    EXPECT_EQ(o1, o2) << ours << " / " << r.og_bns;
    EXPECT_EQ(m1, m2) << ours << " / " << r.og_bns;
    if (m2[0][1] != m2[1][0] || m2[0][2] != m2[2][0] || m2[1][2] != m2[2][1]) ++asymmetric;
  }
  EXPECT_EQ(asymmetric, 141);
  EXPECT_EQ(type4, 517);
  EXPECT_EQ(pm::Transformation_Line(80),
            "   80  BNS:13.73        P_A2/c          OG:12.10.75     C_P2/m'            (1/4,1/4,0; c,-b,a)");
  EXPECT_EQ(pm::Family_Line(7, 80),
            "  #   7 -> Group Number:   80 BNS: 13.73        P_A2/c          OG: 12.10.75     C_P2/m'            "
            "Magnetic Group type:4");
}

// Out-of-range numbers and unknown texts find nothing.
TEST_F(Pellmor_Database, Look_Ups_Of_Unknown_Answers_Find_Nothing) {
  EXPECT_EQ(pm::Find_By_OG_Serial(0), 0);
  EXPECT_EQ(pm::Find_By_OG_Serial(1652), 0);
  // 47.255 is the OG serial 353 + 181 or more away: found outside the window.
  EXPECT_EQ(pm::Find_By_OG_Serial(OG_Number_Parts[Slot(353)][2]), 353);
  EXPECT_EQ(pm::Serial_Window_First(1651), 1471);
  EXPECT_EQ(pm::Serial_Window_Last(1651), 1651);
  EXPECT_EQ(pm::Serial_Window_First(1), 1);
  EXPECT_EQ(pm::Serial_Window_Last(1), 181);
  EXPECT_EQ(pm::Find_By_OG_Label(" 55.4.444"), 0);  // leading blanks count
  EXPECT_NE(pm::Find_By_OG_Label("55.4.444"), 0);
  EXPECT_EQ(pm::Find_By_BNS_Symbol("pn'ma'"), 0);   // case counts
  EXPECT_EQ(pm::Find_By_BNS_Label("45.999"), 0);
}

// ---------------------------------------------------------------------------
// Reports in a new setting against pymatgen's operators in that setting
// ---------------------------------------------------------------------------
/// One operator: rotation, translation in [0,1) and moment matrix, all as numbers.
struct Operator {
  std::array<std::array<int, 3>, 3> r{}, m{};
  std::array<double, 3> t{};
  bool operator<(const Operator& o) const {
    if (r != o.r) return r < o.r;
    if (m != o.m) return m < o.m;
    for (int i = 0; i < 3; ++i)
      if (std::abs(t[i] - o.t[i]) > 1e-4) return t[i] < o.t[i];
    return false;
  }
};

/// Coefficients of `symbols` and the constant of one component such as "-x+y+1/2".
void Parse_Component(const std::string& text, const std::string& symbols, std::array<int, 3>& row, double& constant) {
  row = {0, 0, 0};
  constant = 0.0;
  std::size_t i = 0;
  while (i < text.size()) {
    int sign = 1;
    if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
    std::size_t start = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '/')) ++i;
    const std::string number = text.substr(start, i - start);
    double value = 1.0;
    if (!number.empty()) {
      const std::size_t slash = number.find('/');
      value = slash == std::string::npos ? std::stod(number)
                                         : std::stod(number.substr(0, slash)) / std::stod(number.substr(slash + 1));
    }
    const std::size_t k = i < text.size() ? symbols.find(text[i]) : std::string::npos;
    if (k != std::string::npos) {
      row[k] += sign * static_cast<int>(value);
      ++i;
    } else {
      constant += sign * value;
    }
  }
}

/// The operators of "(x+1/2,-y,z;u,-v,-w)".
Operator Parse_Position(std::string text) {
  text = text.substr(1, text.size() - 2);
  const std::size_t semi = text.find(';');
  Operator op;
  std::stringstream xyz(text.substr(0, semi)), uvw(text.substr(semi + 1));
  std::string c;
  for (int i = 0; i < 3 && std::getline(xyz, c, ','); ++i) {
    Parse_Component(c, "xyz", op.r[i], op.t[i]);
    op.t[i] -= std::floor(op.t[i] + 1e-6);
  }
  double unused = 0.0;
  for (int i = 0; i < 3 && std::getline(uvw, c, ','); ++i) Parse_Component(c, "uvw", op.m[i], unused);
  return op;
}

TEST_F(Pellmor_Database, Reports_In_A_New_Setting_Hold_The_Operators_Of_Pymatgen) {
  std::ifstream in(fs::path(PM_SOURCE_DIR) / "programs/pellmor/tests/data/setting_reference.txt");
  std::map<std::pair<int32_t, std::string>, std::multiset<Operator>> expected;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string item; std::getline(s, item, '\t');) f.push_back(item);
    ASSERT_EQ(f.size(), 5u) << line;
    Operator op;
    std::stringstream r(f[2]), t(f[3]), m(f[4]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r >> op.r[i][j];
    for (int i = 0; i < 3; ++i) t >> op.t[i];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m >> op.m[i][j];
    expected[{std::stoi(f[0]), f[1]}].insert(op);
  }
  ASSERT_EQ(expected.size(), 4u);
  const fs::path file = fs::temp_directory_path() / ("pm_setting_" + std::to_string(::getpid()) + ".txt");
  for (const auto& [key, ops] : expected) {
    SCOPED_TRACE(std::to_string(key.first) + " in " + key.second);
    std::array<std::array<float, 3>, 3> matrix{};
    std::array<float, 3> origin{};
    Get_Transformation_From_Text(key.second, matrix, origin);
    ASSERT_FALSE(Text_Error());
    const int32_t family = OG_Number_Parts[Slot(key.first)][0];
    Current_Hexagonal = family >= 143 && family <= 194;
    const int unit = Find_Free_Unit_Number();
    ASSERT_EQ(Open_Unit(unit, file.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
    write_magnetic_data(key.first, unit, matrix, origin, true, std::string("BNS"));
    ASSERT_EQ(Close_Unit(unit), Iostat_OK);
    Current_Hexagonal = false;
    // The general position is the first Wyckoff site: one operator a line.
    std::stringstream report(File_Text(file));
    std::multiset<Operator> ours;
    bool general = false;
    for (std::string l; std::getline(report, l);) {
      if (l.find("Wyckoff site #  1:") != std::string::npos) {
        general = true;
        continue;
      }
      if (general && l.find("Wyckoff site #") != std::string::npos) break;
      const std::size_t open = l.find('(');
      if (general && open != std::string::npos) ours.insert(Parse_Position(Trim_Text(l.substr(open))));
    }
    EXPECT_EQ(ours.size(), ops.size());
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), ops.begin(), ops.end(),
                           [](const Operator& a, const Operator& b) { return !(a < b) && !(b < a); }));
  }
  fs::remove(file);
}

}  // namespace
