// Tests of the listings of one magnetic data-base entry: the report in the
// standard and a non-standard setting, and the unformatted and labelled
// listings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace fs = std::filesystem;
using namespace orvl;

namespace {

class Magnetic_Report : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Magnetic_Data_Allocated || Magnetic_Data_Error()) {
      setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
      Read_Magnetic_Database();
    }
    ASSERT_FALSE(Magnetic_Data_Error()) << Magnetic_Data_Error_Text();
    Current_Hexagonal = false;
    Use_Mxmymz_Operators = false;
  }

  // Runs `f` with a unit open on a scratch file and returns the lines written.
  template <class F>
  std::vector<std::string> Listing(F&& f) {
    const std::string path = (fs::temp_directory_path() /
      ("orvl_magnetic_report_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
       std::to_string(::getpid()) + ".txt")).string();
    const int u = Find_Free_Unit_Number();
    EXPECT_EQ(Open_Unit(u, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
    f(u);
    Close_Unit(u);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    fs::remove(path);
    return lines;
  }

  static int32_t Find_BNS(const std::string& number) {
    for (int32_t g = 1; g <= Magnetic_Group_Count; ++g)
      if (Trim_Text(BNS_Number_Text[Slot(g)]) == number) return g;
    return 0;
  }

  static std::size_t Count(const std::vector<std::string>& lines, const std::string& start) {
    std::size_t n = 0;
    for (const auto& l : lines)
      if (l.rfind(start, 0) == 0) ++n;
    return n;
  }
};

using Matrix = std::array<std::array<float, 3>, 3>;
const Matrix Unit_Matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

TEST_F(Magnetic_Report, CommonDescriptionOfATypeOneGroup) {
  const auto lines = Listing([](int u) { write_magnetic_data(1, u); });
  ASSERT_GE(lines.size(), 20u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], " Group Ordering Number (BNS):    1");
  EXPECT_EQ(lines[3], "         Magnetic Group type:    1");
  EXPECT_EQ(lines[4], "      Magnetic Group Symbols: " + Pad_Text("BNS:1.1          P1", 34) + Pad_Text(" OG:1.1.1        P1", 34));
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "   " + std::string(25, '-') + " ");
  EXPECT_EQ(lines[7], "   Common BNS-OG Description ");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "   Number of operators:   1");
  EXPECT_EQ(lines[11], "   #  1: " + std::string(16, ' ') + "(1|0,0,0)  ");
  EXPECT_EQ(lines[12], "  Number of lattice translations:   3");
  EXPECT_EQ(lines[13].substr(0, 8), "   #  1:");
  EXPECT_EQ(lines[13].substr(29), "      1.0000  0.0000  0.0000");
  EXPECT_EQ(lines[16], "  ");
  EXPECT_EQ(lines[17], "  Number of Wyckoff positions:   1");
  EXPECT_EQ(lines[18], "  ");
  EXPECT_EQ(lines[19], "   Wyckoff site #  1:    1   1a");
  EXPECT_EQ(lines[20], "   #  1: (x,y,z;u,v,w)");
  EXPECT_EQ(lines.size(), 21u);
}

TEST_F(Magnetic_Report, TypeFourWithTheOGDescription) {
  const auto lines = Listing([](int u) { write_magnetic_data(3, u, std::nullopt, std::nullopt, std::nullopt, "OG"); });
  EXPECT_EQ(Count(lines, "       OG-BNS transformation: "), 1u);
  EXPECT_EQ(Count(lines, "   Belov-Neronova-Smirnova Description "), 1u);
  EXPECT_EQ(Count(lines, "   Opechowski-Guccione Description "), 1u);
  EXPECT_EQ(Count(lines, "   Number of BNS operators:   2"), 1u);
  EXPECT_EQ(Count(lines, "   Number of OG operators:   2"), 1u);
  EXPECT_EQ(Count(lines, "  Number of OG Wyckoff positions:   1"), 1u);
  EXPECT_EQ(Count(lines, "  Number of BNS Wyckoff positions:"), 0u);
  EXPECT_EQ(lines.back(), "  ");
  // Another description: no Wyckoff positions at all.
  const auto none = Listing([](int u) { write_magnetic_data(3, u, std::nullopt, std::nullopt, std::nullopt, "XYZ"); });
  EXPECT_EQ(Count(none, "   Wyckoff site #"), 0u);
  EXPECT_EQ(Count(none, "   Number of OG operators:"), 1u);
}

TEST_F(Magnetic_Report, SettingChanges) {
  const int32_t g = Find_BNS("14.75");  // P2_1/c
  ASSERT_GT(g, 0);
  // The unit matrix and a zero origin: both senses give the stored positions,
  // the constant parts reduced into [0,1).
  const auto direct = Listing([&](int u) { write_magnetic_data(g, u, Unit_Matrix, std::array<float, 3>{0, 0, 0}, true); });
  const auto inverse = Listing([&](int u) { write_magnetic_data(g, u, Unit_Matrix, std::array<float, 3>{0, 0, 0}, false); });
  EXPECT_EQ(direct, inverse);
  EXPECT_EQ(Count(direct, "   Common BNS/OG Description in non-standard setting "), 1u);
  EXPECT_EQ(Count(direct, "   The operators are transformed from the standard setting to: (a,b,c; 0,0,0)"), 1u);
  EXPECT_EQ(Count(direct, "   Number of operators:"), 0u);  // operators are not listed
  EXPECT_EQ(Count(direct, "   #  2: (-x,y+1/2,-z+1/2;"), 1u);

  // c doubled and the origin moved by b/4: (-x,y+1/2,-z+1/2) becomes (-x,y+1/2,-z+1/4),
  // the inversion (-x,-y+1/2,-z).
  const Matrix doubled{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}};
  const auto moved = Listing([&](int u) { write_magnetic_data(g, u, doubled, std::array<float, 3>{0, 0.25f, 0}); });
  EXPECT_EQ(Count(moved, "   The operators are transformed from the standard setting to: (a,b,2c; 0,1/4,0)"), 1u);
  EXPECT_EQ(Count(moved, "   #  2: (-x,y+1/2,-z+1/4;"), 1u);
  EXPECT_EQ(Count(moved, "   #  3: (-x,-y+1/2,-z;"), 1u);

  // P present without an origin: the standard setting.
  const auto standard = Listing([&](int u) { write_magnetic_data(g, u, Unit_Matrix); });
  EXPECT_EQ(Count(standard, "   Number of operators:"), 1u);

  // A singular P writes only the inversion message, to the standard output.
  const Matrix singular{{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}};
  testing::internal::CaptureStdout();
  const auto nothing = Listing([&](int u) { write_magnetic_data(g, u, singular, std::array<float, 3>{0, 0, 0}); });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(nothing.empty());
  EXPECT_EQ(out, " => Inversion Matrix Failed in: write_magnetic_data!\n");
}

TEST_F(Magnetic_Report, ItemsPerLineWithoutAUnit) {
  // P 2/m 1' (BNS 10.43): eight operators, two lines of four and a line of two blanks.
  const int32_t g = Find_BNS("10.43");
  ASSERT_GT(g, 0);
  testing::internal::CaptureStdout();
  write_magnetic_data(g);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind("   Number of operators:", 0) != 0) ++at;
  ASSERT_LT(at + 3, lines.size());
  EXPECT_EQ(lines[at + 1].size(), 4 * 34 + 2);
  EXPECT_EQ(lines[at + 2].size(), 4 * 34 + 2);
  EXPECT_EQ(lines[at + 3], "  ");
}

TEST_F(Magnetic_Report, LabelledAndUnformattedListings) {
  const auto p1 = Listing([](int u) { Write_Magnetic_Entry_Text(1, u); });
  ASSERT_GE(p1.size(), 9u);
  EXPECT_EQ(p1[0], "Group Number:    1 BNS:1.1          P1  OG:1.1.1        P1");
  EXPECT_EQ(p1[1], "Group Type:    1");
  EXPECT_EQ(p1[2], "# Operators:   1");
  EXPECT_EQ(p1[3], "(1|0,0,0)");
  EXPECT_EQ(p1[4], "# Lattice vectors:   3");
  EXPECT_EQ(p1[8], "# Wyckoff sites:   1");
  EXPECT_EQ(p1[9], "Wyckoff site #  1:    1   1a");
  EXPECT_EQ(p1[10], "(x,y,z;u,v,w)");
  EXPECT_EQ(p1.size(), 11u);

  const auto ps1 = Listing([](int u) { Write_Magnetic_Entry_Text(3, u); });
  EXPECT_EQ(Count(ps1, "# Operators (OG) :   2"), 1u);
  EXPECT_EQ(Count(ps1, "# Lattice vectors (OG):   3"), 1u);
  EXPECT_EQ(Count(ps1, "# Wyckoff sites (OG):   1"), 1u);

  // The caller chooses the hexagonal point-operator symbols for a hexagonal entry.
  const int32_t p6 = Find_BNS("168.109");
  ASSERT_GT(p6, 0);
  Current_Hexagonal = true;
  const auto hex = Listing([&](int u) { Write_Magnetic_Entry_Text(p6, u); });
  Current_Hexagonal = false;
  EXPECT_EQ(Count(hex, "(6z|0,0,0)"), 1u);
  EXPECT_EQ(Count(hex, "(x-y,x,z;u-v,u,w)"), 1u);

  std::stringstream bin;
  Write_Magnetic_Entry_Bin(1, bin);
  const std::string b = bin.str();
  // Records: num, type, two labels, count, 1 operator, count, 3 lattice, count,
  // site record, 1 position: each framed by its length before and after.
  std::size_t records = 0, at = 0;
  std::vector<int32_t> sizes;
  while (at + 4 <= b.size()) {
    int32_t n = 0;
    std::memcpy(&n, b.data() + at, 4);
    sizes.push_back(n);
    at += 8 + static_cast<std::size_t>(n);
    ++records;
  }
  EXPECT_EQ(at, b.size());
  EXPECT_EQ(sizes, (std::vector<int32_t>{4, 4, 34, 34, 4, 30, 4, 30, 30, 30, 4, 9, 35}));
}

TEST_F(Magnetic_Report, TypeFourInANonStandardSetting) {
  // P_S1 (BNS 1.3): c doubled, origin moved; the chosen description alone is
  // listed, headed by its non-standard heading and the setting text.
  const Matrix doubled{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}};
  const std::array<float, 3> origin{0, 0.25f, 0.5f};
  const std::vector<std::string> head{" ", "", " Group Ordering Number (BNS):    3", "         Magnetic Group type:    4",
                                      "      Magnetic Group Symbols: " + Pad_Text("BNS:1.3          P_S1", 34) +
                                          Pad_Text(" OG:1.3.3        P_2s1", 34)};
  const auto with = [&](std::vector<std::string> lines) {
    std::vector<std::string> all = head;
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
  };
  const std::string setting = "   The operators are transformed from the standard setting to: (a,b,2c; 0,1/4,1/2)";
  EXPECT_EQ(Listing([&](int u) { write_magnetic_data(3, u, doubled, origin, true, std::string("BNS")); }),
            with({"", "   " + std::string(59, '-') + " ", "   Belov-Neronova-Smirnova Description in non-standard setting ",
                  "   " + std::string(59, '-') + " ", "", setting, "  ", "  Number of BNS Wyckoff positions:   1", "  ",
                  "   Wyckoff site #  1:    2   2a", "   #  1: (x,y,z;u,v,w)", "   #  2: (x,y,z+1/4;-u,-v,-w)", "  "}));
  // OG positions as 35-character items, their constant parts as transformed.
  EXPECT_EQ(Listing([&](int u) { write_magnetic_data(3, u, doubled, origin, true, std::string("OG")); }),
            with({"", "   " + std::string(57, '-') + " ", "   Opechowski-Guccione Description in a non-standard setting ",
                  "   " + std::string(57, '-') + " ", "", setting, "  ", "  Number of OG Wyckoff positions:   1", "  ",
                  "   Wyckoff site #  1:    2   2a", "   #  1: " + Pad_Text("", 22) + "(x,y,z;u,v,w)",
                  "   #  2: " + Pad_Text("", 15) + "(x,y,z+1/2;-u,-v,-w)", "  "}));
  // Any other description: the four opening items and the closing blank line.
  EXPECT_EQ(Listing([&](int u) { write_magnetic_data(3, u, doubled, origin, true, std::string("XYZ")); }),
            with({"  "}));
  // The inverse sense: t' = P^t t doubles the z part of the constant parts,
  // (0,0,1/2) of the BNS position becomes (0,0,1), reduced into [0,1); the
  // OG position (0,0,1) becomes (0,0,2), not reduced.
  const auto bns = Listing([&](int u) { write_magnetic_data(3, u, doubled, std::array<float, 3>{0, 0, 0}, false); });
  EXPECT_EQ(Count(bns, "   #  2: (x,y,z;-u,-v,-w)"), 1u);
  const auto og = Listing(
      [&](int u) { write_magnetic_data(3, u, doubled, std::array<float, 3>{0, 0, 0}, false, std::string("OG")); });
  EXPECT_EQ(Count(og, "   #  2: " + Pad_Text("", 17) + "(x,y,z+2;-u,-v,-w)"), 1u);
}
