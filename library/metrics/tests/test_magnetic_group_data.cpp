// Tests of the magnetic space-group data base: allocation, the text data base
// shipped in Databases/, its errors, and the byte-stream copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/text/fixed_text.hpp"

namespace fs = std::filesystem;
using namespace orvl;

namespace {

// Sets KESTRANE for one test and restores the previous value.
class Kestrane_Guard {
 public:
  explicit Kestrane_Guard(const char* value) {
    if (const char* old = std::getenv("KESTRANE")) old_ = old;
    if (value)
      setenv("KESTRANE", value, 1);
    else
      unsetenv("KESTRANE");
  }
  ~Kestrane_Guard() {
    if (old_)
      setenv("KESTRANE", old_->c_str(), 1);
    else
      unsetenv("KESTRANE");
  }

 private:
  std::optional<std::string> old_;
};

// Runs a test inside a fresh temporary working folder.
class Temp_Folder {
 public:
  Temp_Folder() {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("orvl_magdata_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~Temp_Folder() {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& Path() const { return dir_; }

 private:
  static inline int count_ = 0;
  fs::path old_, dir_;
};

std::size_t G(int32_t num) { return Slot(num); }

// Group ordering number of a BNS number text.
int32_t Find_BNS(const std::string& number) {
  for (int32_t g = 1; g <= Magnetic_Group_Count; ++g)
    if (Trim_Text(BNS_Number_Text[G(g)]) == number) return g;
  return 0;
}

// The whole data base is read once for the tests that need it.
class Magnetic_Database : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Kestrane_Guard k(ORVL_SOURCE_DIR);
    Free_Magnetic_Database();
    Read_Magnetic_Database();
    ASSERT_FALSE(Magnetic_Data_Error()) << Magnetic_Data_Error_Text();
  }
  void SetUp() override {
    if (!Magnetic_Data_Allocated) {
      Kestrane_Guard k(ORVL_SOURCE_DIR);
      Read_Magnetic_Database();
    }
    ASSERT_FALSE(Magnetic_Data_Error()) << Magnetic_Data_Error_Text();
  }
};

}  // namespace

TEST(Magnetic_Data_Allocation, AllocatingTwiceKeepsTheTablesAndReleasingTwiceIsHarmless) {
  Free_Magnetic_Database();
  Alloc_Magnetic_Database();
  ASSERT_TRUE(Magnetic_Data_Allocated);
  ASSERT_EQ(BNS_Symbol.size(), static_cast<std::size_t>(Magnetic_Group_Count));
  ASSERT_EQ(PointOp_Matrix.size(), 48u);
  ASSERT_EQ(Hex_PointOp_Matrix.size(), 24u);
  Magnetic_Type[G(7)] = 3;
  BNS_Symbol[G(7)] = "Pm'";
  Alloc_Magnetic_Database();
  EXPECT_EQ(Magnetic_Type[G(7)], 3);
  EXPECT_EQ(BNS_Symbol[G(7)], "Pm'");
  Free_Magnetic_Database();
  EXPECT_FALSE(Magnetic_Data_Allocated);
  EXPECT_TRUE(BNS_Symbol.empty());
  Free_Magnetic_Database();
  EXPECT_FALSE(Magnetic_Data_Allocated);
}

TEST(Magnetic_Data_Reader, MissingOrBlankKestraneIsReported) {
  for (const char* value : {static_cast<const char*>(nullptr), "   "}) {
    Free_Magnetic_Database();
    Kestrane_Guard k(value);
    Read_Magnetic_Database();
    EXPECT_TRUE(Magnetic_Data_Error());
    EXPECT_EQ(Magnetic_Data_Error_Text().size(), 184u);
    EXPECT_EQ(Magnetic_Data_Error_Text().substr(0, 54), " => The KESTRANE environment variable is not defined! ");
    EXPECT_FALSE(Magnetic_Data_Allocated);
  }
}

TEST(Magnetic_Data_Reader, MissingFileNamesThePathAndAllocatesNothing) {
  Free_Magnetic_Database();
  Temp_Folder t;
  for (std::string folder : {t.Path().string(), t.Path().string() + "/", t.Path().string() + "\\"}) {
    Kestrane_Guard k(folder.c_str());
    Read_Magnetic_Database();
    EXPECT_TRUE(Magnetic_Data_Error());
    EXPECT_EQ(Magnetic_Data_Error_Text(),
              "     Error opening the data base: " + (t.Path() / "Databases" / "magnetic_data.txt").string() +
                  " (KESTRANE is " + folder + ") (it does not exist)");
    EXPECT_FALSE(Magnetic_Data_Allocated);
  }
}

namespace {

// Writes a data base into <folder>/Databases/magnetic_data.txt.
void Write_Database(const fs::path& folder, const std::string& text) {
  fs::create_directories(folder / "Databases");
  std::ofstream(folder / "Databases" / "magnetic_data.txt") << text;
}

// The 72 point-operator lines of the shipped data base, with one changed.
std::string Point_Operator_Lines(int wrong_line = 0) {
  std::ifstream in(fs::path(ORVL_SOURCE_DIR) / "Databases" / "magnetic_data.txt");
  std::string line, out;
  for (int i = 1; i <= 72 && std::getline(in, line); ++i) {
    if (i == wrong_line) line = "99" + line.substr(line.find(' '));
    out += line + "\n";
  }
  return out;
}

}  // namespace

TEST(Magnetic_Data_Reader, NumberingErrorsOfThePointOperators) {
  Temp_Folder t;
  Kestrane_Guard k(t.Path().string().c_str());
  Write_Database(t.Path(), Point_Operator_Lines(5));
  Free_Magnetic_Database();
  Read_Magnetic_Database();
  EXPECT_TRUE(Magnetic_Data_Error());
  EXPECT_EQ(Magnetic_Data_Error_Text(), "Error in numbering of nonhexagonal point operators");
  EXPECT_TRUE(Magnetic_Data_Allocated);

  Write_Database(t.Path(), Point_Operator_Lines(48 + 3));
  Read_Magnetic_Database();
  EXPECT_TRUE(Magnetic_Data_Error());
  EXPECT_EQ(Magnetic_Data_Error_Text(), "Error in numbering of hexagonal point operators");
}

TEST(Magnetic_Data_Reader, StepsSpanLinesCountsOfZeroTakeALineAndTheRestOfALineIsIgnored) {
  Temp_Folder t;
  Kestrane_Guard k(t.Path().string().c_str());
  // A first group spread over lines, with list-directed forms (r*v, quotes,
  // commas, words behind the values), then a file that ends.
  std::string group =
      "1 1 '1.1' \"P1\" 1 1 1 '1.1.1' P1   trailing words are ignored\n"
      "1\n"
      "2\n"
      "1 3*0 1 1\n"
      "25 0 0 2\n"
      "1 -1 ignored words\n"
      "0\n"
      "\n"
      "1\n"
      "1, 1, \"a\"\n"
      "0 0 0\n"
      "1 1 0 0 0 1 0 0 0 1\n"
      "1 0 0 0 1 0 0 0 1\n";
  Write_Database(t.Path(), Point_Operator_Lines() + group);
  Free_Magnetic_Database();
  Read_Magnetic_Database();
  ASSERT_TRUE(Magnetic_Data_Error());
  EXPECT_NE(Magnetic_Data_Error_Text().find("Unexpected end of the data base"), std::string::npos)
      << Magnetic_Data_Error_Text();
  EXPECT_NE(Magnetic_Data_Error_Text().find("(group 2)"), std::string::npos) << Magnetic_Data_Error_Text();
  const std::size_t g = G(1);
  EXPECT_EQ(BNS_Number_Text[g], Pad_Text("1.1", 12));
  EXPECT_EQ(OG_Symbol[g], Pad_Text("P1", 14));
  EXPECT_EQ(Operator_Count[g], 2);
  EXPECT_EQ(BNS_Op_Point[g][0], 1);
  EXPECT_EQ(BNS_Op_Translation[g][0], (Int_Vector_3{0, 0, 0}));
  EXPECT_EQ(BNS_Op_Point[g][1], 25);
  EXPECT_EQ(BNS_Op_Translation[g][1], (Int_Vector_3{0, 0, 2}));
  EXPECT_EQ(BNS_Op_Time_Inversion[g][1], -1);
  EXPECT_EQ(BNS_Lattice_Count[g], 0);
  EXPECT_EQ(Wyckoff_Count[g], 1);
  EXPECT_EQ(Wyckoff_Letter[g][0], "a");
  EXPECT_EQ(BNS_Wyckoff_Denominator[g][0][0], 1);
  EXPECT_EQ(BNS_Wyckoff_Matrix[g][0][0], (Int_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
}

TEST(Magnetic_Data_Reader, BadValuesAndCountsBeyondTheLimitsNameTheLine) {
  Temp_Folder t;
  Kestrane_Guard k(t.Path().string().c_str());
  Write_Database(t.Path(), Point_Operator_Lines() + "1 1 '1.1' P1 1 1 1 '1.1.1' P1\n1\n97\n");
  Free_Magnetic_Database();
  Read_Magnetic_Database();
  ASSERT_TRUE(Magnetic_Data_Error());
  EXPECT_NE(Magnetic_Data_Error_Text().find("line 75 (group 1): operator count 97 outside 0 to 96"), std::string::npos)
      << Magnetic_Data_Error_Text();

  Write_Database(t.Path(), Point_Operator_Lines() + "1 1 '1.1' P1 1 1 1 '1.1.1' P1\nfour\n");
  Read_Magnetic_Database();
  ASSERT_TRUE(Magnetic_Data_Error());
  EXPECT_NE(Magnetic_Data_Error_Text().find("Error reading the data base"), std::string::npos);
  EXPECT_NE(Magnetic_Data_Error_Text().find("at line 74 (group 1)"), std::string::npos) << Magnetic_Data_Error_Text();

  // Group types other than 1 to 4 do not exist.
  for (const char* type : {"0", "5", "-4"}) {
    Write_Database(t.Path(), Point_Operator_Lines() + "1 1 '1.1' P1 1 1 1 '1.1.1' P1\n" + type + "\n1\n");
    Read_Magnetic_Database();
    ASSERT_TRUE(Magnetic_Data_Error()) << type;
    EXPECT_NE(Magnetic_Data_Error_Text().find("at line 74 (group 1): magnetic group type " + std::string(type) +
                                              " outside 1 to 4"),
              std::string::npos)
        << Magnetic_Data_Error_Text();
  }
}

TEST(Magnetic_Data_Reader, CountsOfTheOGBlockNeverExceedTheListsOfEitherDescription) {
  Temp_Folder t;
  Kestrane_Guard k(t.Path().string().c_str());
  // A type-4 group whose OG block lists more operators and, at its one site,
  // more positions than its BNS block; then the file ends.
  const std::string group =
      "1 3 '1.3' P_S1 1 3 3 '1.3.3' P_2s1\n"
      "4\n"
      "1 0 0 0 1 0 0 0 2 0 0 0 1\n"
      "1\n"
      "1 0 0 0 1 1\n"
      "0\n"
      "\n"
      "1\n"
      "1 1 \"a\"\n"
      "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n"
      "2\n"
      "1 0 0 0 1 1 1 0 0 1 2 -1\n"
      "0\n"
      "\n"
      "1\n"
      "2 2 \"a\"\n"
      "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n"
      "0 0 1 2 1 0 0 0 1 0 0 0 1 -1 0 0 0 -1 0 0 0 -1\n";
  Write_Database(t.Path(), Point_Operator_Lines() + group);
  Free_Magnetic_Database();
  Read_Magnetic_Database();
  ASSERT_TRUE(Magnetic_Data_Error());
  EXPECT_NE(Magnetic_Data_Error_Text().find("(group 2)"), std::string::npos) << Magnetic_Data_Error_Text();
  const std::size_t g = G(1);
  // The data base keeps the counts read last, those of the OG block.
  ASSERT_EQ(Operator_Count[g], 2);
  ASSERT_EQ(Wyckoff_Count[g], 1);
  ASSERT_EQ(Wyckoff_Position_Count[g][0], 2);
  EXPECT_EQ(OG_Op_Time_Inversion[g][1], -1);
  EXPECT_EQ(OG_Wyckoff_Translation[g][0][1], (Int_Vector_3{0, 0, 1}));
  // Every list, BNS and OG alike, holds as many entries as its count.
  EXPECT_EQ(BNS_Op_Point[g].size(), 2u);
  EXPECT_EQ(OG_Op_Point[g].size(), 2u);
  EXPECT_EQ(BNS_Op_Translation[g].size(), 2u);
  EXPECT_EQ(BNS_Op_Denominator[g].size(), 2u);
  EXPECT_EQ(BNS_Op_Time_Inversion[g].size(), 2u);
  EXPECT_EQ(BNS_Op_Point[g][0], 1);
  for (const auto* positions : {&BNS_Wyckoff_Translation[g], &OG_Wyckoff_Translation[g]}) {
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ(positions->front().size(), 2u);
  }
  EXPECT_EQ(BNS_Wyckoff_Matrix[g][0].size(), 2u);
  EXPECT_EQ(BNS_Wyckoff_Mag_Matrix[g][0].size(), 2u);
  EXPECT_EQ(BNS_Wyckoff_Denominator[g][0].size(), 2u);
  EXPECT_EQ(BNS_Wyckoff_Matrix[g][0][0], (Int_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
}

TEST_F(Magnetic_Database, CountsAndLimitsOfTheWholeTable) {
  std::map<int32_t, int> types;
  for (int32_t g = 1; g <= Magnetic_Group_Count; ++g) {
    const std::size_t i = G(g);
    ++types[Magnetic_Type[i]];
    ASSERT_GE(Operator_Count[i], 1);
    ASSERT_LE(Operator_Count[i], 96);
    ASSERT_LE(BNS_Lattice_Count[i], 6);
    ASSERT_LE(Wyckoff_Count[i], 27);
    for (int32_t s = 0; s < Wyckoff_Count[i]; ++s) ASSERT_LE(Wyckoff_Position_Count[i][s], 96);
    // Ordering number and BNS number go together.
    if (g > 1) {
      const auto& a = BNS_Number_Parts[G(g - 1)];
      const auto& b = BNS_Number_Parts[i];
      ASSERT_TRUE((b[0] == a[0] && b[1] == a[1] + 1) || b[0] == a[0] + 1) << g;
    }
  }
  EXPECT_EQ(types[1], 230);
  EXPECT_EQ(types[2], 230);
  EXPECT_EQ(types[3], 674);
  EXPECT_EQ(types[4], 517);
  EXPECT_EQ(BNS_Number_Parts[G(1651)], (std::array<int32_t, 2>{230, 149}));
}

TEST_F(Magnetic_Database, PointOperatorsAndKnownEntries) {
  EXPECT_EQ(Trim_Text(PointOp_Symbol[0]), "1");
  EXPECT_EQ(Trim_Text(PointOp_Xyz[24]), "-x,-y,-z");
  EXPECT_EQ(Trim_Text(Hex_PointOp_Symbol[1]), "6z");
  EXPECT_EQ(Trim_Text(Hex_PointOp_Xyz[1]), "x-y,x,z");
  EXPECT_EQ(Hex_PointOp_Matrix[1], (Int_Matrix_3x3{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}));
  EXPECT_EQ(PointOp_Matrix[4], (Int_Matrix_3x3{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}));  // 3xyz-1: y,z,x

  // The grey group P1.1' (BNS 1.2): 1 and 1', one position with zero moment.
  std::size_t g = G(2);
  EXPECT_EQ(Trim_Text(BNS_Symbol[g]), "P11'");
  EXPECT_EQ(Magnetic_Type[g], 2);
  EXPECT_EQ(Operator_Count[g], 2);
  EXPECT_EQ(BNS_Op_Time_Inversion[g][1], -1);
  EXPECT_EQ(BNS_Wyckoff_Mag_Matrix[g][0][0], Int_Matrix_3x3{});

  // P_S1 (BNS 1.3, OG 1.3.3 P_2s1): type 4 with the anti-translation (0,0,1/2)'.
  g = G(3);
  EXPECT_EQ(Trim_Text(BNS_Symbol[g]), "P_S1");
  EXPECT_EQ(Trim_Text(OG_Symbol[g]), "P_2s1");
  EXPECT_EQ(Trim_Text(OG_Number_Text[g]), "1.3.3");
  EXPECT_EQ(Magnetic_Type[g], 4);
  EXPECT_EQ(BNS_Op_Translation[g][1], (Int_Vector_3{0, 0, 1}));
  EXPECT_EQ(BNS_Op_Denominator[g][1], 2);
  EXPECT_EQ(BNS_OG_Matrix[g], (Int_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}}));
  EXPECT_EQ(OG_Lattice_Count[g], 3);
  EXPECT_EQ(OG_Lattice_Vector[g][2], (Int_Vector_3{0, 0, 2}));

  // Fm-3m (BNS 225.116): general position 192l, 48 positions listed.
  ASSERT_GT(Find_BNS("225.116"), 0);
  g = G(Find_BNS("225.116"));
  EXPECT_EQ(Trim_Text(BNS_Symbol[g]), "Fm-3m");
  EXPECT_EQ(Operator_Count[g], 48);
  EXPECT_EQ(BNS_Lattice_Count[g], 6);
  EXPECT_EQ(Wyckoff_Position_Count[g][0], 48);
  EXPECT_EQ(Wyckoff_Multiplicity[g][0], 192);
  EXPECT_EQ(Wyckoff_Letter[g][0], "l");
  EXPECT_EQ(Wyckoff_Letter[g][Wyckoff_Count[g] - 1], "a");

  // Pmmm (BNS 47.249) has the 27 sites a to z and alpha.
  ASSERT_GT(Find_BNS("47.249"), 0);
  g = G(Find_BNS("47.249"));
  EXPECT_EQ(Wyckoff_Count[g], 27);
}

TEST_F(Magnetic_Database, GeneralPositionGivesTheOperators) {
  // In every non-grey group the first site lists one position per operator:
  // the position matrix is the operator's point operator and the moment matrix
  // is time inversion times det(R) times R.
  for (int32_t num = 1; num <= Magnetic_Group_Count; ++num) {
    const std::size_t g = G(num);
    if (Magnetic_Type[g] == 2) continue;
    const bool hex = OG_Number_Parts[g][0] >= 143 && OG_Number_Parts[g][0] <= 194;
    ASSERT_EQ(Wyckoff_Position_Count[g][0], Operator_Count[g]) << num;
    for (int32_t k = 0; k < Operator_Count[g]; ++k) {
      const int32_t point = BNS_Op_Point[g][k];
      const Int_Matrix_3x3& r = hex ? Hex_PointOp_Matrix[G(point)] : PointOp_Matrix[G(point)];
      bool found = false;
      for (int32_t p = 0; p < Wyckoff_Position_Count[g][0] && !found; ++p) {
        if (BNS_Wyckoff_Matrix[g][0][p] != r) continue;
        const auto& m = BNS_Wyckoff_Mag_Matrix[g][0][p];
        const int32_t det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                            r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                            r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        bool same = true;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) same = same && m[i][j] == det * BNS_Op_Time_Inversion[g][k] * r[i][j];
        found = same;
      }
      ASSERT_TRUE(found) << "group " << num << " operator " << k + 1;
    }
  }
}

TEST_F(Magnetic_Database, ByteStreamCopyRoundTripsEveryValue) {
  Temp_Folder t;
  // Keep what the text file gave.
  const auto symbols = BNS_Symbol;
  const auto og_positions = OG_Wyckoff_Translation;
  const auto bns_mag = BNS_Wyckoff_Mag_Matrix;
  const auto ops = BNS_Op_Point;
  const auto og_ops = OG_Op_Time_Inversion;
  const auto letters = Wyckoff_Letter;
  const auto hex = Hex_PointOp_Xyz;
  Write_Magnetic_Database_Bin();
  ASSERT_FALSE(Magnetic_Data_Error()) << Magnetic_Data_Error_Text();

  // The size follows the layout value for value.
  std::uintmax_t expected = 72 * 58;
  for (int32_t num = 1; num <= Magnetic_Group_Count; ++num) {
    const std::size_t g = G(num);
    const int parts = Magnetic_Type[g] == 4 ? 2 : 1;
    expected += 72 + 4 + (Magnetic_Type[g] == 4 ? 52 : 0);
    expected += parts * (12 + 24 * Operator_Count[g] + 9 * Wyckoff_Count[g]);
    expected += 16 * (BNS_Lattice_Count[g] + (Magnetic_Type[g] == 4 ? OG_Lattice_Count[g] : 0));
    for (int32_t s = 0; s < Wyckoff_Count[g]; ++s) expected += parts * 88 * Wyckoff_Position_Count[g][s];
  }
  EXPECT_EQ(fs::file_size("magnetic_data.bin"), expected);

  Free_Magnetic_Database();
  Read_Magnetic_Database_Bin();
  EXPECT_TRUE(Magnetic_Data_Error());  // the tables must be allocated first
  Alloc_Magnetic_Database();
  Read_Magnetic_Database_Bin();
  ASSERT_FALSE(Magnetic_Data_Error()) << Magnetic_Data_Error_Text();
  EXPECT_EQ(BNS_Symbol, symbols);
  EXPECT_EQ(OG_Wyckoff_Translation, og_positions);
  EXPECT_EQ(BNS_Wyckoff_Mag_Matrix, bns_mag);
  EXPECT_EQ(BNS_Op_Point, ops);
  EXPECT_EQ(OG_Op_Time_Inversion, og_ops);
  EXPECT_EQ(Wyckoff_Letter, letters);
  EXPECT_EQ(Hex_PointOp_Xyz, hex);

  // A group type outside 1 to 4 (that of group 1, after the point operators and the
  // 72 bytes of its numbers and symbols) is an error.
  {
    std::fstream f("magnetic_data.bin", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(72 * 58 + 72);
    f.write("\x07\x00\x00\x00", 4);
  }
  Read_Magnetic_Database_Bin();
  EXPECT_TRUE(Magnetic_Data_Error());
  EXPECT_NE(Magnetic_Data_Error_Text().find("magnetic group type 7 outside 1 to 4"), std::string::npos)
      << Magnetic_Data_Error_Text();

  // A short file is an error, not a crash.
  fs::resize_file("magnetic_data.bin", expected / 2);
  Read_Magnetic_Database_Bin();
  EXPECT_TRUE(Magnetic_Data_Error());
  EXPECT_NE(Magnetic_Data_Error_Text().find("magnetic_data.bin"), std::string::npos);

  // A copy that cannot be written (a link to the full device) is an error with its reason.
  if (fs::exists("/dev/full")) {
    Alloc_Magnetic_Database();
    fs::remove("magnetic_data.bin");
    fs::create_symlink("/dev/full", "magnetic_data.bin");
    Write_Magnetic_Database_Bin();
    EXPECT_TRUE(Magnetic_Data_Error());
    EXPECT_NE(
        Magnetic_Data_Error_Text().find(" Error writing the data base: magnetic_data.bin (No space left on device)"),
        std::string::npos)
        << Magnetic_Data_Error_Text();
  }
  Free_Magnetic_Database();
}

TEST(Magnetic_Data_Reader, SlashesAndEmptyValuesKeepWhatTheTablesHeld) {
  Temp_Folder t;
  Kestrane_Guard k(t.Path().string().c_str());
  const std::string first =
      "1 1 '1.1' P1 1 1 1 '1.1.1' P1\n1\n2\n1 0 0 0 1 1 25 0 0 2 1 -1\n0\n\n1\n1 1 a\n"
      "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n";
  Write_Database(t.Path(), Point_Operator_Lines() + first);
  Free_Magnetic_Database();
  Read_Magnetic_Database();
  ASSERT_TRUE(Magnetic_Data_Error());  // the file ends after the first group
  // The same group read again: a slash ends a step, and empty values or r*
  // without a value leave their items as they were.
  const std::string again =
      "2 1 /\n1\n2\n1 0 0 0 1 1,, 7, , 2*, -1\n0\n\n1\n1 1 /\n"
      "0 0 0 1 /\n";
  Write_Database(t.Path(), Point_Operator_Lines() + again);
  Read_Magnetic_Database();
  ASSERT_TRUE(Magnetic_Data_Error());
  const std::size_t g = G(1);
  EXPECT_EQ(BNS_Number_Parts[g], (std::array<int32_t, 2>{2, 1}));
  EXPECT_EQ(BNS_Number_Text[g], Pad_Text("1.1", 12));
  EXPECT_EQ(OG_Symbol[g], Pad_Text("P1", 14));
  EXPECT_EQ(BNS_Op_Point[g][1], 25);
  EXPECT_EQ(BNS_Op_Translation[g][1], (Int_Vector_3{7, 0, 2}));
  EXPECT_EQ(BNS_Op_Denominator[g][1], 1);
  EXPECT_EQ(BNS_Op_Time_Inversion[g][1], -1);
  EXPECT_EQ(Wyckoff_Letter[g][0], "a");
  EXPECT_EQ(BNS_Wyckoff_Matrix[g][0][0], (Int_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
}
