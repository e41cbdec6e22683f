// Tests of the tables of physically irreducible representations on the excerpt under
// tests/data (P1, P-1 and Pnma in the layout of PIR_data.txt): the reader and its refusals,
// the matrices against the transcribed ones and their multiplication table with the
// translation phases, the converter, the compact symbols and the irreps block of a .smb file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "library/text/fixed_text.hpp"
#include "programs/gtessivar/pir_tables.hpp"

namespace gtessivar {
namespace {

namespace fs = std::filesystem;

const std::string Data_Dir = std::string(GTESSIVAR_DATA) + "/Databases/";

struct Scratch {
  Scratch() : dir(fs::temp_directory_path() / ("pir_" + std::to_string(::getpid()) + "_" + std::to_string(n++))) {
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string Folder() const { return dir.string() + "/"; }
  void Write(const std::string& text) const { std::ofstream(dir / "PIR_data.txt") << text; }
  static inline int n = 0;
  fs::path dir;
};

const PIR_Table_Type& Fixture() {
  static const PIR_Table_Type table = [] {
    PIR_Table_Type t;
    std::string message;
    EXPECT_TRUE(Pir_Data_Read(t, Data_Dir, message)) << message;
    return t;
  }();
  return table;
}

std::vector<int32_t> Loaded(const PIR_Table_Type& t) {
  std::vector<int32_t> n;
  for (int32_t i = 1; i <= static_cast<int32_t>(t.Irreps.size()); ++i)
    if (t.Irreps[static_cast<std::size_t>(i - 1)].N_Ops > 0) n.push_back(i);
  return n;
}

TEST(PirTables, ReadsTheExcerpt) {
  const PIR_Table_Type& t = Fixture();
  EXPECT_EQ(Loaded(t), (std::vector<int32_t>{1, 9, 10, 11, 14, 15, 2776, 2777, 2778, 2779, 2780, 2781, 2782, 2783}));
  const PIR_Irrep_Type& gp = t.Irreps[8];
  EXPECT_EQ(gp.Label, "GP1     ");
  EXPECT_EQ(gp.Symbol, "P1        ");
  EXPECT_FALSE(gp.Fixed_K);
  EXPECT_TRUE(t.Irreps[13].Fixed_K);
  EXPECT_EQ(t.Irreps[2775].N_Ops, 8);
  for (int32_t ir : Loaded(t)) {
    const int32_t g = t.Irreps[static_cast<std::size_t>(ir - 1)].Group_Number;
    EXPECT_GE(ir, Pir_First_Irrep(g));
    EXPECT_LE(ir, Pir_Last_Irrep(g));
    EXPECT_EQ(orvl::Trim_Text(t.Irreps[static_cast<std::size_t>(ir - 1)].Symbol), orvl::Trim_Text(Pir_Group_Symbol(g)));
  }
}

// D(g)·D(h) = D(gh) for every pair of operators and lattice translations of every irrep,
// and the matrices of the table's own operators are the transcribed ones: the characters
// of mmm for Pnma at the zone centre, the phases of X in P-1.
TEST(PirTables, MatricesMultiplyLikeTheirOperatorsAndAgreeWithTheTables) {
  const PIR_Table_Type& t = Fixture();
  std::string message;
  for (int32_t ir : Loaded(t)) EXPECT_TRUE(Pir_Test_Multiplication_Table(t, ir, message)) << ir << ": " << message;
  // Pnma GM2+ (B1g): +1 for 1, 2z, -1 and mz.
  const std::vector<double> gm2p = {1, 1, -1, -1, 1, 1, -1, -1};
  for (int32_t op = 1; op <= 8; ++op) {
    Op_Matrix m{};
    Pir_Matrix d;
    ASSERT_TRUE(Pir_Unpack_Operator_Matrix(t, 2777, op, m, message));
    ASSERT_TRUE(Pir_Irmatrix(t, 2777, {0, 0, 0}, m, d, 1, message)) << message;
    EXPECT_EQ(d(0, 0), gm2p[static_cast<std::size_t>(op - 1)]) << op;
    // A lattice translation added to the operator changes nothing at the zone centre.
    m[0][3] += 3 * m[3][3];
    ASSERT_TRUE(Pir_Irmatrix(t, 2777, {0, 0, 0}, m, d, 1, message));
    EXPECT_EQ(d(0, 0), gm2p[static_cast<std::size_t>(op - 1)]);
  }
  // X1- of P-1: the translation (1,0,0) gives exactly -1 and no rounding residue.
  Pir_Matrix d;
  ASSERT_TRUE(Pir_Irmatrix_Translation(t, 15, {0, 0, 0}, {1, 0, 0, 1}, d, 1, message));
  EXPECT_EQ(d(0, 0), -1.0);
  Op_Matrix inv = {{{-1, 0, 0, 1}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
  ASSERT_TRUE(Pir_Irmatrix(t, 15, {0, 0, 0}, inv, d, 1, message));
  EXPECT_EQ(d(0, 0), 1.0);  // -1 of the table times the phase -1
  // GP1 of P1 at k = (0.1, 0.2, 0.3) for t = (1, 1, 1): a rotation by 2π·0.6, and k·t = 1/2
  // gives exactly -1 and zero off the diagonal.
  ASSERT_TRUE(Pir_Irmatrix_Translation(t, 9, {0.1, 0.2, 0.3}, {1, 1, 1, 1}, d, 2, message));
  EXPECT_NEAR(d(0, 0), std::cos(2 * M_PI * 0.6), 1e-12);
  EXPECT_NEAR(d(0, 1), std::sin(2 * M_PI * 0.6), 1e-12);
  EXPECT_NEAR(d(1, 0), -std::sin(2 * M_PI * 0.6), 1e-12);
  ASSERT_TRUE(Pir_Irmatrix_Translation(t, 9, {0.25, 0.25, 0}, {1, 1, 0, 1}, d, 2, message));
  EXPECT_EQ(d(0, 0), -1.0);
  EXPECT_EQ(d(0, 1), 0.0);
  EXPECT_EQ(d(1, 0), 0.0);
}

TEST(PirTables, FailuresReturnTheirMessages) {
  const PIR_Table_Type& t = Fixture();
  Op_Matrix m{};
  Pir_Matrix d;
  const Op_Matrix half_c = {{{2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 0}, {0, 0, 0, 2}}};
  const Op_Matrix four = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const std::vector<std::pair<std::function<bool(std::string&)>, std::string>> cases = {
      {[&](std::string& e) { return Pir_Unpack_Operator_Matrix(t, 0, 1, m, e); },
       "Error in pir_data_unpack_operatormatrix: invalid value of irnumber"},
      {[&](std::string& e) { return Pir_Unpack_Operator_Matrix(t, 10, 3, m, e); },
       "Error in pir_data_unpack_operatormatrix: invalid value of opnumber"},
      {[&](std::string& e) { return Pir_Unpack_Point_Matrix(t, 10295, 1, d, 1, e); },
       "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of irnumber"},
      {[&](std::string& e) { return Pir_Unpack_Point_Matrix(t, 9, 1, d, 1, e); },
       "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr"},
      {[&](std::string& e) { return Pir_Irmatrix_Translation(t, 9, {0, 0, 0}, {1, 0, 0, 0}, d, 2, e); },
       "Error in pir_data_get_irmatrix_translation: invalid value of tvector(4)"},
      // A C-centring vector is no lattice translation of Pnma.
      {[&](std::string& e) { return Pir_Irmatrix(t, 2776, {0, 0, 0}, half_c, d, 1, e); },
       "Error in pir_data_get_irmatrix: translational part of operator is invalid"},
      {[&](std::string& e) { return Pir_Irmatrix(t, 2776, {0, 0, 0}, four, d, 1, e); },
       "Error in pir_data_get_irmatrix: operator not found"},
  };
  for (const auto& [call, text] : cases) {
    std::string message;
    EXPECT_FALSE(call(message)) << text;
    EXPECT_EQ(message, text);
  }
}

// A bad file is refused with a message naming the file and the line; nothing beyond a
// capacity is stored and the program goes on.
TEST(PirTables, BadFilesAreRefusedNamingFileAndLine) {
  const std::string head = "h\nh\nh\n";
  const std::string k0 = "0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n";
  const std::string id = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
  struct Case {
    std::string Text;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {head + "0 1 \"P1\" \"GM1\" 1 1 1 1 1\n" + k0 + id + "1\n", "Irrep number 0 outside 1 to 10294 (line 4"},
      {head + "10295 1 \"P1\" \"GM1\" 1 1 1 1 1\n", "Irrep number 10295 outside 1 to 10294 (line 4"},
      {head + "1 1 \"P1\" \"GM1\" 49 1 1 1 1\n", "Dimension 49 outside 1 to 48 (line 4"},
      {head + "1 1 \"P1\" \"GM1\" 1 1 1 1 49\n", "49 operators: 1 to 48 are possible (line 4"},
      {head + "1 1 \"P1\" \"GM1\" 1 1 1 1 1\n" + k0 + id + "0.8\n", "Error in pir_data_constant: value of x not found: \"0.8\" (line 7"},
      {head + "1 1 \"P1\" \"GM1\" 1 1 1 1 1\n" + k0 + id, "The file ends inside a matrix (line 6"},
      {head + "1 1 \"P1\" \"GM1\" 1 1 1 1 1\n" + k0 + "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 300\n1\n",
       "Bad operator entry \"300\" (integers from -128 to 127) (line 6"},
      {head + "1 1 \"P1\" \"GM1\" 1 1 1 1 1\n" + k0 + id + "1\n1 1 \"P1\" \"GM1\" 1 1 1 1 1\n" + k0 + id + "1\n",
       "Irrep 1 is given twice (line 8"},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.Write(c.Text);
    PIR_Table_Type t;
    std::string message;
    EXPECT_FALSE(Pir_Data_Read(t, s.Folder(), message)) << c.Message;
    EXPECT_EQ(message.substr(0, c.Message.size()), c.Message);
    EXPECT_NE(message.find("PIR_data.txt)"), std::string::npos) << message;
  }
  // The value 0.86603 is coded as √3/2; the end of the records ends reading normally.
  Scratch s;
  s.Write(head + "1 1 'P1' 'GM1' 1 1 1 1 1\n" + k0 + id + "0.86603\n");
  PIR_Table_Type t;
  std::string message;
  ASSERT_TRUE(Pir_Data_Read(t, s.Folder(), message)) << message;
  Pir_Matrix d;
  ASSERT_TRUE(Pir_Unpack_Point_Matrix(t, 1, 1, d, 1, message));
  EXPECT_DOUBLE_EQ(d(0, 0), 0.8660254);
  EXPECT_FALSE(Pir_Data_Read(t, s.Folder() + "none/", message));
  EXPECT_EQ(message, "The tables of irreps " + s.Folder() + "none/PIR_data.txt cannot be opened");
}

// The converter writes what the reader reads back to the same table.
TEST(PirTables, ConverterWritesWhatTheReaderReadsBack) {
  const PIR_Table_Type& t = Fixture();
  Scratch s;
  std::string message;
  ASSERT_TRUE(Pir_Write_Data2(t, (s.dir / "PIR_data.txt").string(), message)) << message;
  PIR_Table_Type back;
  ASSERT_TRUE(Pir_Data_Read(back, s.Folder(), message)) << message;
  ASSERT_EQ(Loaded(back), Loaded(t));
  EXPECT_EQ(back.Op_Store, t.Op_Store);
  EXPECT_EQ(back.Code_Store, t.Code_Store);
  EXPECT_EQ(back.K_Store, t.K_Store);
  for (int32_t ir : Loaded(t)) {
    const PIR_Irrep_Type &a = t.Irreps[static_cast<std::size_t>(ir - 1)], &b = back.Irreps[static_cast<std::size_t>(ir - 1)];
    EXPECT_EQ(a.Label, b.Label);
    EXPECT_EQ(a.Symbol, b.Symbol);
    EXPECT_EQ(a.Translation, b.Translation);
    EXPECT_EQ(a.Dim, b.Dim);
  }
  std::ifstream in(s.dir / "PIR_data.txt");
  std::string line;
  for (int i = 0; i < 4; ++i) std::getline(in, line);
  EXPECT_EQ(line, "    1   1 \"P1\" \"GM1\"" + std::string(13, ' ') + "  1  1  1  1  1");
}

TEST(PirTables, CompactSymbols) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"P 21/c", "P2_1/c"}, {"P21/c", "P2_1/c"}, {"P 42 21 2", "P4_22_12"}, {"P 63/m m c", "P6_3/mmc"},
      {"F d -3 m", "Fd-3m"}, {"P n m a", "Pnma"}, {"P 21 21 21", "P2_12_12_1"}, {"I a -3 d", "Ia-3d"}};
  for (const auto& [text, compact] : cases) {
    std::string symbol;
    ASSERT_TRUE(Pir_Compact_Symbol(text, symbol));
    EXPECT_EQ(symbol, compact + std::string(10 - compact.size(), ' ')) << text;
  }
  std::string symbol;
  EXPECT_FALSE(Pir_Compact_Symbol("P 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", symbol));
  EXPECT_EQ(Pir_First_Irrep(1), 1);
  EXPECT_EQ(Pir_Last_Irrep(2), 26);
  EXPECT_EQ(Pir_First_Irrep(230), 10259);
  EXPECT_EQ(Pir_Last_Irrep(230), 10294);
}

std::vector<std::string> Block(const std::string& symbol, std::array<float, 3> k, bool elg, bool& ok,
                               std::string& message, const PIR_Table_Type* table = nullptr, const std::string& dir = Data_Dir) {
  PIR_Table_Type t = table ? *table : PIR_Table_Type{};
  bool read = table != nullptr;
  std::vector<std::string> lines;
  ok = Pir_Write_Smb_Irreps(t, read, dir, symbol, k, elg, lines, message);
  return lines;
}

TEST(PirTables, IrrepsBlocksOfTheSmbFile) {
  bool ok = false;
  std::string message;
  const std::vector<std::string> pnma = Block("P n m a", {0, 0, 0}, false, ok, message);
  ASSERT_TRUE(ok) << message;
  ASSERT_EQ(pnma.size(), 2u + 8u * 9u);
  EXPECT_EQ(pnma[0], "! Put the number of operators, irreps and dimensions of each irrep   P n m a");
  EXPECT_EQ(pnma[1], "FULL_GROUP_IR    8   8  1  1  1  1  1  1  1  1");
  EXPECT_EQ(pnma[2], "SG_SYMM: x,y,z");
  EXPECT_EQ(pnma[3], "IRREPR#1(GM1+):    1");
  EXPECT_EQ(pnma[11], "SG_SYMM: -x+1/2,-y,z+1/2");
  EXPECT_EQ(pnma[13], "IRREPR#2(GM2+):    1");
  EXPECT_EQ(pnma[14], "IRREPR#3(GM3+):   -1");
  // The number finds the same group; the extended little group of k = 0 is the same block.
  std::vector<std::string> by_number = Block("62", {0, 0, 0}, false, ok, message);
  ASSERT_TRUE(ok);
  by_number[0] = pnma[0];
  EXPECT_EQ(by_number, pnma);
  std::vector<std::string> elg = Block("P n m a", {0, 0, 0}, true, ok, message);
  ASSERT_TRUE(ok);
  EXPECT_EQ(elg[1], "EXTENDED_LITTLE_GROUP    8   8  1  1  1  1  1  1  1  1");
  // The general point of P1: a real 2-dimensional irrep, integral at the identity.
  const std::vector<std::string> gp = Block("P 1", {0.1f, 0.2f, 0.3f}, false, ok, message);
  ASSERT_TRUE(ok) << message;
  EXPECT_EQ(gp[1], "FULL_GROUP_IR    1   1  2");
  EXPECT_EQ(gp[3], "IRREPR#1(GP1):    1  0  0  1");
  // k matched within 0.001 in the sum of the differences, not beyond: GM1 of P1 joins the
  // general point near the zone centre.
  const std::vector<std::string> near = Block("P 1", {0.0009f, 0, 0}, false, ok, message);
  ASSERT_GE(near.size(), 2u);
  EXPECT_EQ(near[1], "FULL_GROUP_IR    1   2  1  2");
  const std::vector<std::string> far = Block("P 1", {0.0011f, 0, 0}, false, ok, message);
  ASSERT_GE(far.size(), 2u);
  EXPECT_EQ(far[1], "FULL_GROUP_IR    1   1  2");
  // Nothing for a number out of range or a symbol that is not the standard one.
  for (const std::string s : {"231", "P 21/n", ""}) {
    EXPECT_TRUE(Block(s, {0, 0, 0}, false, ok, message).empty()) << s;
    EXPECT_FALSE(ok) << s;
  }
  // Extended little group of a star of one vector with k not equivalent to -k: refused.
  EXPECT_TRUE(Block("P 1", {0.1f, 0.2f, 0.3f}, true, ok, message).empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "The extended little group cannot be formed: the star of k has one vector and k is not equivalent to -k");
}

// More irreps of k than the block holds are refused, and so is the whole block.
TEST(PirTables, MoreThanTwentyFourIrrepsOfOneKAreRefused) {
  std::string text = "h\nh\nh\n";
  for (int i = 0; i < 25; ++i)
    text += std::to_string(2776 + i) + " 62 \"Pnma\" \"GM" + std::to_string(i) + "\" 1 1 1 1 1\n0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n1\n";
  Scratch s;
  s.Write(text);
  bool ok = true;
  std::string message;
  EXPECT_TRUE(Block("P n m a", {0, 0, 0}, false, ok, message, nullptr, s.Folder()).empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "25 irreps of the tables belong to this k: at most 24 can be written");
}

}  // namespace
}  // namespace gtessivar

namespace gtessivar {
namespace {

// The complex transformation is unitary; it is the identity when the arms are the star and
// the type code is 1.
TEST(PirTables, ComplexTransformIsUnitary) {
  Scratch s;
  // An 8-dimensional irrep of two arms for a star of one vector, type code 2.
  std::string unit;
  for (int i = 0; i < 64; ++i) unit += i % 9 == 0 ? "1 " : "0 ";
  s.Write("h\nh\nh\n1 1 \"P1\" \"X\" 8 2 1 2 1\n0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0\n"
          "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n" + unit + "\n");
  PIR_Table_Type own;
  std::string message;
  ASSERT_TRUE(Pir_Data_Read(own, s.Folder(), message)) << message;
  const std::vector<std::pair<const PIR_Table_Type*, int32_t>> cases = {{&Fixture(), 1}, {&Fixture(), 9},
                                                                        {&Fixture(), 2777}, {&own, 1}};
  for (const auto& [table, ir] : cases) {
    std::vector<std::complex<double>> u, uh;
    ASSERT_TRUE(Pir_Complex_Transform(*table, ir, u, uh, message));
    const int32_t n = table->Irreps[static_cast<std::size_t>(ir - 1)].Dim;
    bool identity = true;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        std::complex<double> p = 0;
        for (int32_t l = 0; l < n; ++l) p += u[static_cast<std::size_t>(i * n + l)] * uh[static_cast<std::size_t>(l * n + j)];
        EXPECT_NEAR(std::abs(p - (i == j ? 1.0 : 0.0)), 0.0, 1e-12) << ir;
        if (std::abs(u[static_cast<std::size_t>(i * n + j)] - (i == j ? 1.0 : 0.0)) > 1e-12) identity = false;
      }
    EXPECT_EQ(identity, table != &own) << ir;
  }
}

}  // namespace
}  // namespace gtessivar
