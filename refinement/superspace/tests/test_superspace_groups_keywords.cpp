// Tests of the superspace group of a phase built from its keyword lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "library/text/path_names.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

using Lines = std::vector<std::string>;

// Feeds keyword lines to Set_SSG_From_Keywords and checks the group, cell, modulation record or
// error text that results. The tests go through Set, which clears the error state, runs the set-up
// and turns that state into a string, so an empty string means success and is asserted before the
// group's fields are trusted. The error state is shared by free functions rather than held in the
// group, which is why the fixture also clears it around each test. The database path passed is one
// that does not exist, so a group made from generators has to come from the lines alone.
class Superspace_Keywords : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear_Superspace_Groups_Error();
    Init_Rational_Groups();
  }
  void TearDown() override { Clear_Superspace_Groups_Error(); }

  /// The group of the lines; the error text (trimmed) when the set-up fails.
  std::string Set(const Lines& lines, SUPERSPACEGROUP_TYPE& g, orvl::Cell_Type* cell = nullptr,
                  MODULATION_VECTORS_TYPE* modvec = nullptr) {
    // Several tests call Set more than once; without this a failure from an earlier call could be
    // returned for a later one that succeeded.
    Clear_Superspace_Groups_Error();
    Set_SSG_From_Keywords("/nonexistent/Databases", lines, g, cell, modvec);
    // The expected messages begin with a blank, so the trimming must take off trailing blanks
    // only.
    return Superspace_Groups_Error() ? orvl::Trim_Text(Superspace_Groups_Error_Text()) : std::string();
  }
};

// Comment lines, lower-case keywords and foreign lines such as 'Atom Fe1' are mixed in on purpose
// of coverage: they must neither stop the parse nor change the group. Multip is 4 because the
// identity and the inversion are each combined with the zero translation and (1/2,1/2,0,0).
TEST_F(Superspace_Keywords, AGeneratorStringBuildsTheGroupAndKeepsItsVectors) {
  ESSGROUP_TYPE g;
  const Lines lines = {"! a modulated phase", "DIMD 1", "kvec 0.0 0.0 0.3145",
                       "GENERATORS x1+1/2,x2+1/2,x3,x4;-x1,-x2,-x3,-x4", "Atom Fe1"};
  ASSERT_EQ(Set(lines, g), "");
  // Op_Dim is 3 + d + 1: 5 here for one modulation vector, 4 for a plain space group and 6 for two
  // vectors in the tests below.
  EXPECT_EQ(g.Op_Dim, 5);
  EXPECT_EQ(g.Num_Q_Vectors, 1);
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(orvl::Trim_Text(g.Centrosymmetry), "Centrosymmetric");
  EXPECT_EQ(g.Point_Group, "-1");
  EXPECT_EQ(g.Laue_Class, "-1");
  // One centring translation is enough for the lattice letter.
  EXPECT_EQ(g.Lattice_Symbol[0], 'C');
  ASSERT_EQ(g.Q_Vectors.Columns, 1);
  EXPECT_FLOAT_EQ(g.Q_Vectors(2, 0), 0.3145F);
}

// The two-fold comes first, ten identities follow and the inversion is last. Had the twelfth line
// been dropped, only the two-fold would act and Multip would be 2; two-fold and inversion together
// give the 4 operators of 2/m.
TEST_F(Superspace_Keywords, GeneratorLinesAccumulateUpToTen) {
  SUPERSPACEGROUP_TYPE g;
  Lines lines = {"GENR -x1,-x2,x3,x4"};
  for (int i = 0; i < 10; ++i) lines.push_back("GENR x1,x2,x3,x4");
  lines.push_back("GENR -x1,-x2,-x3,-x4");  // the twelfth overwrites the tenth
  ASSERT_EQ(Set(lines, g), "");
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Point_Group, "2/m");
  EXPECT_EQ(g.Lattice_Symbol[0], 'P');
  // There is no DIMD line, so the single vector is counted from the four coordinates of the
  // generators.
  EXPECT_EQ(g.Num_Q_Vectors, 1);
}

// SSG_NUM stands first and would need the database, which cannot be opened here, so success shows
// that the generators were used. Both spellings are tried: the one-line list and the separate GENR
// line.
TEST_F(Superspace_Keywords, GeneratorsWinOverTheDataBaseNumber) {
  for (const Lines& lines : {Lines{"SSG_NUM 5", "GENERATORS x1,x2,x3,x4;-x1,-x2,-x3,-x4"},
                             Lines{"SSG_NUM 5", "GENR -x1,-x2,-x3,-x4"}}) {
    SUPERSPACEGROUP_TYPE g;
    ASSERT_EQ(Set(lines, g), "") << lines[1];
    EXPECT_EQ(g.Multip, 2);
  }
}

TEST_F(Superspace_Keywords, BadGeneratorsNameTheirSource) {
  SUPERSPACEGROUP_TYPE g;
  // The first generator has four coordinates and the second five, so they cannot belong to one
  // group. The message must list both in input order, joined by '; ', to let a user find the wrong
  // line.
  const std::string mess = Set({"GENR x1,x2,x3,x4", "GENR -x1,-x2,x3,x4,x5"}, g);
  EXPECT_EQ(mess.rfind(" Error in generating SSG: ", 0), 0U) << mess;
  EXPECT_NE(mess.find(" from the generators: x1,x2,x3,x4; -x1,-x2,x3,x4,x5;"), std::string::npos) << mess;
}

// The symbol decides the dimension: although DIMD and KVEC announce one vector, the group has none
// and its Q_Vectors stay empty. Multip is 8, the four operators of 2/m times the two C-lattice
// translations.
TEST_F(Superspace_Keywords, ASpaceGroupSymbolGivesAGroupWithoutVectors) {
  SUPERSPACEGROUP_TYPE g;
  ASSERT_EQ(Set({"DIMD 1", "KVEC 0 0 0.5", "spgr C 2/c"}, g), "");
  EXPECT_EQ(g.Op_Dim, 4);
  EXPECT_EQ(g.Num_Q_Vectors, 0);
  EXPECT_EQ(g.Multip, 8);
  EXPECT_EQ(g.Point_Group, "2/m");
  EXPECT_EQ(g.Laue_Class, "2/m");
  EXPECT_EQ(g.Lattice_Symbol[0], 'C');
  EXPECT_TRUE(g.Q_Vectors.Elements.empty());
}

TEST_F(Superspace_Keywords, AMagneticSymbolIsTakenFromTheMagneticDataBase) {
  // The scope object is constructed before the two Set calls and lives to the end of the test, so
  // both magnetic look-ups run inside it.
  const Kestrane_Scope kestrane(ORVL_SOURCE_DIR);
  SUPERSPACEGROUP_TYPE g, centric;
  const std::string mess = Set({"SHUBGR P2'2'2"}, g);
  const std::string mess_centric = Set({"SHUBGR P-1"}, centric);
  ASSERT_EQ(mess, "");
  EXPECT_EQ(g.Op_Dim, 4);
  EXPECT_EQ(g.Multip, 4);
  // Centred tells the two groups apart: 1 for P2'2'2, which has no inversion, and 2 for P-1. The
  // point group is expected without primes.
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.Point_Group, "222");
  EXPECT_EQ(g.Lattice_Symbol[0], 'P');
  ASSERT_EQ(mess_centric, "");
  EXPECT_EQ(centric.Centred, 2);
  EXPECT_EQ(centric.Point_Group, "-1");
}

TEST_F(Superspace_Keywords, UnknownSymbolsAreRefusedWithTheSymbol) {
  const Kestrane_Scope kestrane(ORVL_SOURCE_DIR);
  SUPERSPACEGROUP_TYPE g;
  // The reason for the refusal comes first and the source of the symbol after it, so the start and
  // the later part of the message are checked separately.
  const std::string spgr = Set({"SPGR P 21/x"}, g);
  EXPECT_EQ(spgr.rfind(" Error in generating SSG: ", 0), 0U) << spgr;
  EXPECT_NE(spgr.find(" from the space-group symbol: P 21/x"), std::string::npos) << spgr;
  const std::string shubgr = Set({"SHUBGR Pxx'"}, g);
  EXPECT_NE(shubgr.find("Pxx' is illegal"), std::string::npos) << shubgr;
  EXPECT_NE(shubgr.find(" from the magnetic space-group symbol: Pxx'"), std::string::npos) << shubgr;
}

TEST_F(Superspace_Keywords, TheModulationRecordIsFilledFromItsKeywords) {
  SUPERSPACEGROUP_TYPE g;
  MODULATION_VECTORS_TYPE m;
  Allocate_Modulation_Vectors(4, 4, m);  // reset on entry
  orvl::Cell_Type cell;
  // Two vectors are declared, so each KVEC carries three components, a harmonic count and a
  // sin(theta)/lambda limit, and Q_COEFF is followed by N_QC rows of two integers. The generator
  // needs five coordinates, 3 + 2, to agree with N_KV.
  const Lines lines = {"N_QC 2", "N_KV 2", "CELL 5 6 7 90 100 90", "KVEC 0.1 0 0  2 0.6", "KVEC 0 0.2 0.5 1 0.4",
                       "Q_COEFF", "1 0", " 0 -1", "GENR x1,x2,x3,x4,x5"};
  ASSERT_EQ(Set(lines, g, &cell, &m), "");
  EXPECT_EQ(g.Op_Dim, 6);
  EXPECT_EQ(g.Num_Q_Vectors, 2);
  EXPECT_EQ(m.Num_Vectors, 2);
  EXPECT_EQ(m.Num_Q_Coeff, 2);
  EXPECT_FLOAT_EQ(m.Vectors(0, 0), 0.1F);
  // Vectors is indexed by component and then by vector: (2, 1) is the third component, 0.5, of the
  // second KVEC line. The same values must reach both the record and the group.
  EXPECT_FLOAT_EQ(m.Vectors(2, 1), 0.5F);
  EXPECT_FLOAT_EQ(g.Q_Vectors(1, 1), 0.2F);
  EXPECT_EQ(m.Nharm, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(m.Sintl_Max, (std::vector<float>{0.6F, 0.4F}));
  EXPECT_EQ(m.Q_Coeff.Elements, (std::vector<std::int32_t>{1, 0, 0, -1}));
  EXPECT_FLOAT_EQ(cell.Cell_Len[2], 7.0F);
  EXPECT_FLOAT_EQ(cell.Cell_Ang[1], 100.0F);
}

// The second DIMD sets the vector count back to zero, so the KVEC after it is again vector 1 and
// replaces 0.1. Two KVEC lines under a single 'DIMD 1' are refused instead, as the table of
// refusals below shows.
TEST_F(Superspace_Keywords, ASecondDimensionLineRestartsTheVectors) {
  SUPERSPACEGROUP_TYPE g;
  ASSERT_EQ(Set({"DIMD 1", "KVEC 0 0 0.1", "DIMD 1", "KVEC 0 0 0.2", "GENR x1,x2,x3,x4"}, g), "");
  EXPECT_FLOAT_EQ(g.Q_Vectors(2, 0), 0.2F);
}

TEST_F(Superspace_Keywords, IgnoredLinesAndRefusals) {
  // The two ordering messages are shared by several cases. They arise only with a modulation
  // record, whose tables need both d and n before a vector or coefficient row can be stored.
  const std::string kvec_order = " The k-vector # 1  comes before both instructions 'DIMD  d' (or 'N_KV  d') and 'N_QC  n' !";
  const std::string qcoeff_order =
      " The instruction 'Q_COEFF' comes before both instructions 'DIMD  d' (or 'N_KV  d') and 'N_QC  n' !";
  struct Case {
    Lines lines;
    // Selects whether a record is passed, which changes the grammar: with a record and N_QC, KVEC
    // needs five numbers, so '0 0 0.5' is refused; without a record three are enough.
    bool with_modvec;
    std::string message;
  };
  // A keyword must start in the first column and be a whole word: ' GENR' and 'GENRX' are skipped
  // like comments, leaving nothing to build from. The limit on N_QC is the number of lines given,
  // so 'N_QC 3' among five lines passes that check and fails later, when only two coefficient rows
  // are found and the third is reported missing.
  const std::vector<Case> cases = {
      {{}, false, " Error in some of the keywords for generating the group"},
      {{"# GENR x1,x2,x3,x4", " GENR x1,x2,x3,x4", "!SPGR P 1", "GENRX x1,x2,x3,x4"}, false,
       " Error in some of the keywords for generating the group"},
      {{"SSG_NUM seven"}, false, " Error reading the number of the group SSG"},
      {{"DIMD"}, false, " The d-value (3+d) was not properly read in the instruction 'DIM  d' !"},
      {{"N_KV -1"}, false, " The d-value (3+d) was not properly read in the instruction 'DIM  d' !"},
      {{"N_QC x"}, false, " The number of Q_coeff was not properly read in the instruction 'DIM  d' !"},
      // Counts the tables would be sized by, refused before anything is allocated.
      {{"DIMD 4"}, false, " The d-value (3+d) is 4 in the line 'DIMD 4': at most 3 modulation vectors are allowed !"},
      {{"N_KV 2000000000", "N_QC 1"}, true,
       " The d-value (3+d) is 2000000000 in the line 'N_KV 2000000000': at most 3 modulation vectors are allowed !"},
      {{"DIMD 1", "N_QC 2000000000", "Q_COEFF", "1"}, true,
       " The number of Q_coeff, 2000000000 in the line 'N_QC 2000000000', exceeds the 4 lines of the superspace "
       "keywords !"},
      {{"KVEC 0 0 0.5", "DIMD 1"}, false, " The number of k-vector exceed the d-value provided in DIM instruction"},
      {{"DIMD 1", "KVEC 0 0 0.5", "KVEC 0 0 0.3"}, false,
       " The number of k-vector exceed the d-value provided in DIM instruction"},
      {{"DIMD 1", "KVEC 0 0"}, false,
       " The k-vector # 1  was not properly read in the instruction 'KVEC  kx ky kz' !"},
      {{"DIMD 1", "N_QC 1", "KVEC 0 0 0.5"}, true,
       " The k-vector # 1  was not properly read in the instruction 'KVEC  kx ky kz   nharm  sintl-max' !"},
      // The record is sized only when both counts are known.
      {{"DIMD 1", "KVEC 0 0 0.5 1 0.5", "N_QC 1"}, true, kvec_order},
      {{"Q_COEFF", "1", "DIMD 1", "N_QC 1"}, true, qcoeff_order},
      {{"DIMD 1", "Q_COEFF", "1"}, true, qcoeff_order},
      {{"DIMD 1", "N_QC 3", "Q_COEFF", "1", "-1"}, true,
       " The q_coeff # 3  is missing after the instruction 'Q_COEFF' !"},
      {{"DIMD 1", "N_QC 2", "Q_COEFF", "1", "a"}, true,
       " The q_coeff # 2  was not properly read after the instruction 'Q_COEFF' !"},
  };
  for (const Case& c : cases) {
    // A fresh group and record for each case keep vectors or counts left by one refusal from
    // affecting the next.
    SUPERSPACEGROUP_TYPE g;
    MODULATION_VECTORS_TYPE m;
    EXPECT_EQ(Set(c.lines, g, nullptr, c.with_modvec ? &m : nullptr), c.message)
        << (c.lines.empty() ? std::string("(no lines)") : c.lines[0]);
  }
}

// Q_COEFF before its counts and a CELL with two numbers would be errors if they were read. With
// neither cell nor record passed they are skipped, and the identity generator gives a group of one
// operator.
TEST_F(Superspace_Keywords, WithoutTheModulationRecordItsKeywordsHaveNoEffect) {
  SUPERSPACEGROUP_TYPE g;
  ASSERT_EQ(Set({"Q_COEFF", "N_QC 1", "CELL 1 2", "GENR x1,x2,x3,x4"}, g), "");
  EXPECT_EQ(g.Multip, 1);
}

TEST_F(Superspace_Keywords, ABadCellGivesTheMessageOfTheCell) {
  SUPERSPACEGROUP_TYPE g;
  orvl::Cell_Type cell;
  const std::string mess = Set({"CELL 0 0 0 90 90 90", "GENR x1,x2,x3,x4"}, g, &cell);
  EXPECT_FALSE(mess.empty());
  // Searching for 'ell' matches both 'Cell' and 'cell', so the check does not depend on the
  // capital letter. The valid GENR line does not rescue the set-up.
  EXPECT_NE(mess.find("ell"), std::string::npos) << mess;
}

// With no generators and no symbol, SSG_NUM is what remains to define the group, so the set-up
// goes on to open the data file. The message must carry the full path tried, built from the folder
// passed by Set, and the text of Kestrane_Note.
TEST_F(Superspace_Keywords, TheDataBaseRouteWithoutItsFilesGivesItsMessage) {
  SUPERSPACEGROUP_TYPE g;
  EXPECT_EQ(Set({"SSG_NUM 1", "DIMD 1", "KVEC 0 0 0.3"}, g),
            " Error in generating SSG: Error opening the database file: /nonexistent/Databases/ssg_datafile.txt from the "
            "database (" + orvl::Kestrane_Note() + ")");
}

}  // namespace
}  // namespace ks
