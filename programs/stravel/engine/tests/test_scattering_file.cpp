// Tests of the scattering-factor data file: the installed file against the library's
// tables, and the reading of the atom types of a model.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "library/scattering/scattering_tables.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/stravel/engine/tests/engine_fixture.hpp"

namespace stravel {
namespace {

using testing::One_Atom_Layer;

// Compares the installed scattering-factor file record by record with the library's tables, then
// passes small texts made here to READ_SCATT_FILE to check how atom names become types and how bad
// input is refused. The made-up records come from Record, which writes the same fixed columns that
// the first test reads. Results are read back from the engine state, messages from its console
// stream. The last test covers the small path and word helpers.
TEST(ScatteringFile, EveryRecordHoldsTheLibraryTables) {
  // The library tables are filled by these two calls and must be ready before the first record is
  // compared.
  orvl::Set_Xray_Form_Table();
  orvl::Set_Chem_Info();
  std::ifstream file(STRAVEL_DATA_SFC);
  ASSERT_TRUE(file) << STRAVEL_DATA_SFC;
  std::string record;
  // Everything before the hydrogen record is skipped as header. That record is then already in
  // hand, which is why the loop below tests its condition at the end.
  while (std::getline(file, record) && record.rfind("H   ", 0) != 0) {
  }
  size_t entry = 0;
  do {
    ASSERT_LT(entry, orvl::Xray_Coeff_Table.size()) << record;
    const orvl::Xray_Coeff_Type& x = orvl::Xray_Coeff_Table[entry++];
    // The columns add up to 4 for the symbol, 10 * 11 for the numbers and 3 for the atomic number,
    // 117 in all.
    ASSERT_EQ(record.size(), 117u) << record;
    std::string symbol = x.Label.substr(0, 4);
    // Labels are padded to four characters and put in upper case to match the file, so "Fe"
    // becomes "FE  ". The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    symbol.resize(4, ' ');
    for (char& c : symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(record.substr(0, 4), symbol);
    double v[10];
    int32_t Z = 0;
    ASSERT_EQ(orvl::Fortran_Read(record.substr(4), "(10f11.6,i3)", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                 v[8], v[9], Z),
              orvl::Iostat_OK);
    // The file stores the a and b coefficients in alternating pairs with c last, whereas the
    // library keeps them in separate arrays.
    const float expected[9] = {x.a[0], x.b[0], x.a[1], x.b[1], x.a[2], x.b[2], x.a[3], x.b[3], x.c};
    // Half a unit of the sixth printed decimal is allowed, plus a relative part for the
    // single-precision values. A coefficient of 20 may differ by 2.05e-5.
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(v[c], expected[c], 5e-7 + 1e-6 * std::abs(expected[c])) << record;
    EXPECT_EQ(Z, x.Z) << record;
    // The neutron length is that of the element named by the symbol's letters, or of
    // the element of the atomic number for a species named otherwise ("CV").
    std::string letters;
    // Digits and signs are dropped, so a symbol "O1- " yields "O " and is looked up as the neutral
    // element.
    for (char c : symbol.substr(0, 2))
      if (std::isalpha(static_cast<unsigned char>(c))) letters += c;
    letters.resize(2, ' ');
    const orvl::Element_Data_Type* element = nullptr;
    for (const auto& e : orvl::Element_Table)
      if (e.Symbol == letters) element = &e;
    for (const auto& e : orvl::Element_Table)
      if (element == nullptr && e.Atomic_Number == x.Z) element = &e;
    ASSERT_NE(element, nullptr) << record;
    EXPECT_NEAR(v[9], element->Scatt_Length, 1e-5) << record;
  } while (std::getline(file, record));
  // The bound at the top of the loop catches surplus records; this one catches table entries that
  // have no record.
  EXPECT_EQ(entry, orvl::Xray_Coeff_Table.size());
}

/// A data file of its own in the temporary folder, removed at the end.
struct Scratch_File {
  // The process id and the object's address make the name distinct, so test processes running side
  // by side do not overwrite each other's file.
  std::string path;
  explicit Scratch_File(const std::string& text)
      : path(std::string(::testing::TempDir()) + "/sfc_" + std::to_string(::getpid()) + "_" +
             std::to_string(reinterpret_cast<uintptr_t>(this)) + ".sfc") {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the test opens the file.
    std::ofstream(path) << text;
  }
  ~Scratch_File() { std::remove(path.c_str()); }
};

// Fills only the first of the ten number columns, the last one (the neutron length) and the atomic
// number. The symbol must already be padded to four characters.
std::string Record(const std::string& symbol, double first, double neutron, int32_t Z) {
  return orvl::Fortran_Write("(a4,10f11.6,i3)", symbol, first, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, neutron, Z);
}

TEST(ScatteringFile, NamesOfAnyCaseAreOneTypeAndTheFirstRecordCounts) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  // Atoms 1 and 2 differ only in case and must share type 1, which leaves type 2 for "O". The
  // second FE record carries 99 so that reading it by mistake would show.
  One_Atom_Layer(st, 1, 2.5, 2.0, "fe");
  st.n_atoms(1) = 3;
  st.atom_name(2, 1) = "Fe";
  st.atom_name(3, 1) = "O";
  const std::string text = "anything\n" + Record("H   ", 1, 0, 1) + "\n" + Record("FE  ", 26, 0.945, 26) + "\n" +
                           Record("O   ", 8, 0.58, 8) + "\n" + Record("FE  ", 99, 9.9, 99) + "\n";
  std::istringstream file(text);
  st.radiation = ELECTRON;
  ASSERT_TRUE(READ_SCATT_FILE(st, file)) << out.str();
  EXPECT_EQ(st.n_atom_types, 2);
  EXPECT_EQ(st.type_name(1), "FE  ");
  EXPECT_EQ(st.atom_type(2, 1), 1);
  EXPECT_EQ(st.atom_type(3, 1), 2);
  // Only the type name is put in upper case; the atom keeps the spelling of the model.
  EXPECT_EQ(st.atom_name(1, 1), "fe");
  EXPECT_DOUBLE_EQ(st.xray_coeff(1)[0], 26.0);
  EXPECT_EQ(st.electron_Z(1), 26);
  EXPECT_NE(out.str().find(" => Scattering factor data read in."), std::string::npos);
}

TEST(ScatteringFile, NeutronsReadOnlyTheirColumns) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  One_Atom_Layer(st, 1, 2.5, 2.0, "O");
  st.radiation = NEUTRON;
  std::string record = Record("O   ", 8, 0.5803, 8);
  // Offsets 10 to 14 are the end of the first X-ray column, which covers offsets 4 to 14. The
  // neutron length in the tenth column stays readable.
  record.replace(10, 5, "text!");
  std::istringstream file(record + "\n");
  ASSERT_TRUE(READ_SCATT_FILE(st, file)) << out.str();
  EXPECT_DOUBLE_EQ(st.neutron_length(1), 0.5803);
  st.radiation = X_RAY;
  // The first stream has been read, so the same record is offered again through a new one.
  std::istringstream again(record + "\n");
  EXPECT_FALSE(READ_SCATT_FILE(st, again));
  EXPECT_NE(out.str().find(" => ERROR reading scattering factor data."), std::string::npos);
}

TEST(ScatteringFile, MissingTypeListsTheTypesTenToALine) {
  std::string text = "header\n";
  // The format pads the number with a zero, giving "X00 " to "X22 ". The first is then renamed to
  // hydrogen, and the 23 names should be listed in lines of 10, 10 and 3.
  for (int i = 0; i < 23; ++i) text += Record(orvl::Fortran_Write("(a1,i2.2,a1)", "X", i, " "), 1, 0, 1) + "\n";
  text.replace(text.find("X00 "), 4, "H   ");
  Scratch_File sfc(text);
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  One_Atom_Layer(st, 1, 2.5, 2.0, "Zz");
  st.scattering_file_path = sfc.path;
  std::ifstream file(sfc.path);
  EXPECT_FALSE(READ_SCATT_FILE(st, file));
  const std::string s = out.str();
  EXPECT_NE(s.find(" => ERROR: Data for atom 'ZZ  ' NOT FOUND IN FILE '" + sfc.path + "'"), std::string::npos);
  EXPECT_NE(s.find(" Legal atom types are: "), std::string::npos);
  EXPECT_NE(s.find("  'H   ' 'X01 ' 'X02 ' 'X03 ' 'X04 ' 'X05 ' 'X06 ' 'X07 ' 'X08 ' 'X09 ' \n"), std::string::npos);
  EXPECT_NE(s.find("  'X20 ' 'X21 ' 'X22 ' \n"), std::string::npos);
}

TEST(ScatteringFile, TwentyOneTypesAreRefused) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  One_Atom_Layer(st, 1, 2.5, 2.0);
  st.n_atoms(1) = 21;
  // The names A01 to A21 are all different, one more than the 20 types allowed. The refusal must
  // list the types up to A20.
  for (int32_t k = 1; k <= 21; ++k) st.atom_name(k, 1) = orvl::Fortran_Write("(a1,i2.2)", "A", k);
  std::istringstream file("");
  EXPECT_FALSE(READ_SCATT_FILE(st, file));
  EXPECT_NE(out.str().find(" => There are too many types of atoms in layer  1"), std::string::npos);
  EXPECT_NE(out.str().find("        Atom type 20   A20 "), std::string::npos);
  EXPECT_NE(out.str().find(" => Maximum number of types allowed is 20"), std::string::npos);
}

// An empty root gives the bare file name, and a root that already ends in a slash or backslash
// gets no second separator. WORD_LENGTH counts up to the first blank, so "Zn1 0.5" gives 3, and a
// text without blanks gives its full length.
TEST(ScatteringFile, PathOfTheInstallation) {
  EXPECT_EQ(Scattering_File_Path(""), "data.sfc");
  EXPECT_EQ(Scattering_File_Path("/opt/kestrane"), "/opt/kestrane/Databases/data.sfc");
  EXPECT_EQ(Scattering_File_Path("/opt/kestrane/"), "/opt/kestrane/Databases/data.sfc");
  EXPECT_EQ(Scattering_File_Path("C:\\kestrane\\"), "C:\\kestrane\\Databases/data.sfc");
  std::string out;
  NAME_WITH_EXTENSION("model.svl", out, "dat");
  EXPECT_EQ(out, "model.dat");
  EXPECT_EQ(WORD_LENGTH("data.sfc   "), 8);
  EXPECT_EQ(WORD_LENGTH("Zn1 0.5"), 3);
  EXPECT_EQ(WORD_LENGTH("   "), 0);
  EXPECT_EQ(WORD_LENGTH("abc"), 3);
}

}  // namespace
}  // namespace stravel
