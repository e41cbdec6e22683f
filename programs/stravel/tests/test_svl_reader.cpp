// Tests of the .svl reader: a whole model, the refusals of its capacities and of bad
// lines, the refinement codes and their numbering, fractions and section headers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "library/text/text_utilities.hpp"
#include "programs/stravel/stacking_model.hpp"
#include "programs/stravel/tests/svl_fixture.hpp"

namespace stravel {
namespace {

using testing::Fcc_Lines;
using testing::Read;
using testing::Replaced;

// Each read gets a model of its own, so a field set by one read cannot satisfy the check of a
// later one.
std::unique_ptr<Stacking_Model_Type> Model() { return std::make_unique<Stacking_Model_Type>(); }

TEST(SvlReader, ReadsTheFaultedFccModel) {
  auto m = Model();
  std::string out;
  // ASSERT, since the fields below hold nothing worth comparing once the read has failed. The
  // reader reports partly in Err_Svl_Mess and partly on the console, so both are printed.
  ASSERT_TRUE(Read(*m, Fcc_Lines(), &out)) << m->Err_Svl_Mess << out;
  EXPECT_EQ(m->svl_title, "fcc copper with deformation faults");
  EXPECT_EQ(m->radiation_type, X_RAY);
  EXPECT_FLOAT_EQ(m->lambda1, 1.5406f);
  EXPECT_EQ(m->broadening_type, PSEUDO_VOIGT);
  EXPECT_TRUE(m->trim_origin);
  // The cell angle is kept in radians: 120 degrees times pi / 180 gives 2.0943951.
  EXPECT_NEAR(m->cell_gamma, 2.0943951f, 1e-6);
  EXPECT_EQ(m->laue_symmetry, 6);
  EXPECT_FLOAT_EQ(m->symm_tolerance, 0.01f);
  EXPECT_EQ(m->n_layers, 2);
  // Layer 2 repeats layer 1, so two layer types share one set of atoms and both map to 1.
  EXPECT_EQ(m->n_distinct_layers, 1);
  EXPECT_EQ(m->layer_map(1), 1);
  EXPECT_EQ(m->layer_map(2), 1);
  EXPECT_EQ(m->atoms_in_layer(1), 1);
  // Names are padded with blanks to four characters; a comparison with "CU" alone would fail.
  EXPECT_EQ(m->atom_name(1, 1), "CU  ");
  EXPECT_TRUE(m->recursive_stacking);
  EXPECT_TRUE(m->infinite_stacking);
  EXPECT_NEAR(m->trans_vec(1, 1)[0], 2.0f / 3.0f, 1e-7);
  // The layer reached is the first index and the layer left the second: going from 1 to 2 has 0.1,
  // going from 2 to 1 has 0.9.
  EXPECT_FLOAT_EQ(m->trans_alpha(2, 1), 0.1f);
  EXPECT_FLOAT_EQ(m->trans_alpha(1, 2), 0.9f);
  EXPECT_EQ(m->pattern_type, POWDER_PATTERN);
  EXPECT_EQ(m->n_points, 4001);
  EXPECT_FLOAT_EQ(m->Bckg_Level, 0.0f);
  EXPECT_EQ(m->n_refined, 0);
}

// The members are plain pointers, so a string built at run time must outlive the table that points
// into it.
struct Refusal {
  const char* line;     // the line replaced
  const char* with;     // its replacement (newlines for several)
  const char* message;  // a part of Err_Svl_Mess or of the console
};

TEST(SvlReader, RefusesBadLinesAndCapacitiesWithTheirLine) {
  // 201 atoms of two lines each, values and codes, one more than a layer may hold. The string is a
  // named variable because the table keeps its c_str().
  const std::string many_atoms = [] {
    std::string s = "LSYM NONE";
    for (int a = 0; a < 201; ++a) s += "\nATOM CU 1 0 0 0 0.5 1.0\n0 0 0 0 0";
    return s;
  }();
  // A row spoils one line of a model that otherwise reads, so the message can be tied to that
  // line. Some limits are passed by a little: NLAYERS 21 against 20, an occupation of 1.01 against
  // 1. SEQ 14 11 runs backwards, SEQ 95 101 ends past the 100 layers, and POWDER 10 10.01 0.02 has
  // a step wider than its range of 0.01. The values 1e308 and 1e39 are finite as doubles, but lie
  // above the float maximum of about 3.4e38, so the model's fields cannot hold them.
  const Refusal cases[] = {
      {"NLAYERS", "NLAYERS -2", "can not be negative"},
      {"NLAYERS", "NLAYERS 21", "At most 20"},
      {"NLAYERS", "NLAYERS 0", "It can not be zero."},
      {"LSYM", many_atoms.c_str(), "more than 200 atoms"},
      {"LAYER 2", "LAYER 2 = 2", "cannot be equal to layer"},
      {"LAYER 2", "LAYER 2 = 0", "cannot be equal to layer"},
      {"LAYER 2", "LAYER 3 = 2", "cannot be equal to layer"},
      {"WAVELENGTH", "WAVELENGTH 1.5406 1.5444", "ERROR reading ratio"},
      {"WAVELENGTH", "WAVELENGTH 1e308", "wavelengths of WAVELENGTH must be above 0"},
      {"CELL", "CELL 2.5 2.5 -1 120", "the cell edge c = -1 must be above 0"},
      {"CELL", "CELL 1e30 2.5 2.0 120", "the cell edge a = 1e+30 must be above 0"},
      {"WAVELENGTH", "WAVELENGTH 0", "wavelengths of WAVELENGTH must be above 0"},
      {"WAVELENGTH", "WAVELENGTH 1.5406 -1 0.5", "at most 100 angstrom"},
      {"WAVELENGTH", "WAVELENGTH 1.5406 1.5444 nan", "the ratio a number"},
      {"ATOM", "ATOM CU 1 0 0 0 0.5", "Parameter missing in atom 1"},
      {"ATOM", "ATOM CU 1 0 0 0 0.5 1.01", "Occupation must be between 0 and 1"},
      {"ATOM", "ATOM CU 1 0 0 0 0.5 1/0", "Occupation cannot be read"},
      {"ATOM", "ATOM CU 1 1/0 0 0 0.5 1", "Zero denominator"},
      {"LT 0.9", "FW 0 0 0 0 0 0\n0 0 0 0 0 0\nLT 0.9 2/3 1/3 1", "FW stands before any LT line"},
      {"CALCULATION", "LT 0.1 1/3 2/3 1\n0 0 0 0\nCALCULATION", "more LT lines than pairs"},
      {"CALCULATION", "TABLE BETA\nCALCULATION", "unknown table type BETA"},
      {"INFINITE", "1022", "refinement codes of the number of layers"},
      {"RECURSIVE", "EXPLICIT\nSEMIRANDOM 100\nSEQ 14 11 1 2", "SEQ line"},
      {"RECURSIVE", "EXPLICIT\nSEMIRANDOM 100\nSEQ 95 101 1 2", "SEQ line"},
      {"RECURSIVE", "EXPLICIT\nRANDOM 6000", "from 1 to 5000"},
      {"RECURSIVE", "EXPLICIT\nSPECIFIC\n1 2 3", "layer type 3 is not defined"},
      {"LWIDTH", "LWIDTH 500 0", "cannot be zero"},
      {"SYMM", "SYMM", "ERROR reading the SYMM instruction"},
      {"LWIDTH", "LWIDTH INFINITE\nCALCAVERCELL 32\n1 2", "(1 to 31)"},
      {"POWDER", "POWDER 10 10.01 0.02", "2theta increment is larger"},
      {"POWDER", "SADP 5 1 0 1", "Illegal reciprocal plane choice"},
      {"SIMULATION", "LMA\nCORRMAX 50\nMAXFUN 10\nNPRINT 0\nTOL 0.1", "calculation parameters missing"},
      // NaN and values beyond single precision, which would run into the listing as NaN
      // and Infinity.
      {"LT 0.9", "LT 0.9 2/3 1/3 1e308", "Error reading a real number"},
      {"LT 0.9", "LT nan 2/3 1/3 1", "Error reading a real number"},
      {"LT 0.9", "LT 0.9 2/3 1e39/1 1", "A fraction that is not a finite number"},
      {"ATOM", "ATOM CU 1 0 0 1e308 0.5 1", "Error reading a real number"},
      {"ATOM", "ATOM CU 1 0 0 0 nan 1", "ERROR reading atomic parameters"},
      {"CELL", "CELL 2.5 2.5 2.0 nan", "ERROR reading cell parameters"},
      {"PSEUDO-VOIGT", "PSEUDO-VOIGT 0.01 -0.005 0.005 0.5 1e308 5000 TRIM", "ERROR reading"},
  };
  for (const Refusal& c : cases) {
    auto m = Model();
    std::string out;
    // EXPECT and not ASSERT, so that one failing row does not hide the results of the rows after
    // it.
    EXPECT_FALSE(Read(*m, Replaced(Fcc_Lines(), c.line, c.with), &out)) << c.with;
    EXPECT_NE((m->Err_Svl_Mess + out).find(c.message), std::string::npos)
        << c.with << " gave: " << m->Err_Svl_Mess << " / " << out;
    // The reader must have recorded a line by the time it refuses; zero would give the user no
    // place to look.
    EXPECT_GT(m->svl_line_read, 0) << c.with;
  }
}

TEST(SvlReader, RefusesTheExperimentalCapacities) {
  const std::string lma = "LMA\nCORRMAX 50\nMAXFUN 10\nTOL 0.1\nNPRINT 0";
  // BGRNUM 16 is followed by exactly 16 BGRPATT lines, so a disagreement between the count and the
  // lines cannot be what is refused.
  const std::string sixteen = [] {
    std::string s = "FILE p.dat 1 0\nFFORMAT FREE\nBGRNUM 16";
    for (int k = 0; k < 16; ++k) s += "\nBGRPATT b.dat 1 0";
    return s;
  }();
  // The first three rows ask for too many items. The last one has its pattern file and format but
  // no background, which is refused as well.
  const Refusal cases[] = {
      {"EXPERIMENTAL", sixteen.c_str(), "ERROR reading background pattern instruction"},
      {"EXPERIMENTAL", "EXPERIMENTAL\nFILE p.dat 1 0\nFFORMAT FREE\nBGRCHEB 25\n1\n0", "Chebychev"},
      {"EXPERIMENTAL", "EXPERIMENTAL\nFILE p.dat 1 0\nFFORMAT FREE\nEXCLUDED_REGIONS 101", "excluded region"},
      {"EXPERIMENTAL", "EXPERIMENTAL\nFILE p.dat 1 0\nFFORMAT FREE", "background calculation missing"},
  };
  for (const Refusal& c : cases) {
    // The base model is a powder simulation; it becomes an LMA run without a POWDER line, so that
    // the reader goes on to the experimental section.
    auto lines = Replaced(Replaced(Fcc_Lines(), "SIMULATION", lma), "POWDER", "");
    // rfind with position 0 matches at the start of the text and nowhere else. The BGRNUM row
    // starts with FILE and gains the header here; the other rows bring their own and must not get
    // a second one.
    lines = Replaced(lines, c.line, std::string(c.with).rfind("EXPERIMENTAL", 0) == 0 ? c.with
                                                                                      : "EXPERIMENTAL\n" + std::string(c.with));
    auto m = Model();
    std::string out;
    EXPECT_FALSE(Read(*m, lines, &out)) << c.with;
    EXPECT_NE((m->Err_Svl_Mess + out).find(c.message), std::string::npos) << m->Err_Svl_Mess << out;
  }
}

TEST(SvlReader, TakesTheNamesOfTheExperimentalFilesWhole) {
  auto m = Model();
  const auto lma = "LMA\nCORRMAX 50\nMAXFUN 20\nTOL 0.0001\nNPRINT 1";
  auto lines = Replaced(Replaced(Fcc_Lines(), "SIMULATION", lma), "POWDER", "");
  lines = Replaced(lines, "EXPERIMENTAL",
                   "EXPERIMENTAL\nFILE measured_pattern_at_300K.dat 1 0\nFFORMAT FREE\nBGRINTER background_of_the_cell.bgr");
  std::string out;
  // The result is left unchecked because the two names are what matters here; if one differs, the
  // reader's messages are printed with it.
  Read(*m, lines, &out);
  EXPECT_EQ(m->pattern_file, "measured_pattern_at_300K.dat") << m->Err_Svl_Mess << out;
  EXPECT_EQ(m->bgr_file, "background_of_the_cell.bgr") << m->Err_Svl_Mess << out;
}

TEST(SvlReader, RefusesALineLongerThan132Characters) {
  auto m = Model();
  // "RADIATION X-RAY" takes 15 characters, the blanks 120 and NEUTRON 7, which makes 142. NEUTRON
  // begins in column 136, so a reader that cut the line at 132 would see a plain X-RAY line and
  // drop the rest in silence.
  auto lines = Replaced(Fcc_Lines(), "RADIATION", "RADIATION X-RAY" + std::string(120, ' ') + "NEUTRON");
  EXPECT_FALSE(Read(*m, lines));
  EXPECT_NE(m->Err_Svl_Mess.find("Line 4 of model.svl is longer than 132 characters"), std::string::npos)
      << m->Err_Svl_Mess;
}

TEST(SvlReader, ReadsTheSeqLineAfterACommentOfASemirandomSequence) {
  auto m = Model();
  auto lines = Replaced(Fcc_Lines(), "RECURSIVE", "EXPLICIT\nSEMIRANDOM 100\n! the fixed block\nSEQ 11 14 1 2");
  // The explicit sequence brings its own number of layers, so the INFINITE line of the base model
  // has to go.
  lines = Replaced(lines, "INFINITE", "");
  ASSERT_TRUE(Read(*m, lines)) << m->Err_Svl_Mess;
  EXPECT_EQ(m->n_seq_lines, 1);
  // SEQ 11 14 1 2 fills the positions 11 to 14 with 1, 2, 1, 2.
  EXPECT_EQ(m->explicit_seq(11), 1);
  EXPECT_EQ(m->explicit_seq(12), 2);
  EXPECT_EQ(m->explicit_seq(14), 2);
  // Zero marks a position that the SEQ line does not fix and that is still to be generated.
  EXPECT_EQ(m->explicit_seq(15), 0);
  EXPECT_TRUE(m->sequence_to_generate);
}

TEST(SvlReader, ReadsSpecificSequencesAndTables) {
  auto m = Model();
  // The sequence runs over two lines, four layers and then two, which gives the 6 checked below.
  // The 7 7 behind SPECIFIC must not be counted as layers.
  auto lines = Replaced(Fcc_Lines(), "RECURSIVE", "EXPLICIT\nSPECIFIC 7 7\n1 2 1 2\n1 2");
  lines = Replaced(lines, "INFINITE", "");
  // Looked up after the replacements, because the four lines put in for RECURSIVE shift the ones
  // that follow.
  const size_t t = testing::Line_Of(lines, "TRANSITIONS");
  // Takes out the eight lines after the TRANSITIONS header, so that the values checked below come
  // from the tables.
  lines.erase(lines.begin() + static_cast<long>(t) + 1, lines.begin() + static_cast<long>(t) + 9);
  lines.insert(lines.begin() + static_cast<long>(t) + 1,
               {"TABLE ALPHA", "0.7 0.3", "! a comment between rows", "1/2 1/2", "TABLE A", "2/3 1/3", "2/3 1/3"});
  ASSERT_TRUE(Read(*m, lines)) << m->Err_Svl_Mess;
  EXPECT_FLOAT_EQ(m->num_layers, 6.0f);
  EXPECT_EQ(m->explicit_seq(5), 1);
  EXPECT_EQ(m->explicit_seq(6), 2);
  // A row is the layer left and a column the layer reached: row 1, column 2 lands in
  // trans_alpha(2, 1), and row 2, column 1 in trans_alpha(1, 2).
  EXPECT_FLOAT_EQ(m->trans_alpha(2, 1), 0.3f);
  EXPECT_FLOAT_EQ(m->trans_alpha(1, 2), 0.5f);
  EXPECT_NEAR(m->trans_vec(2, 2)[0], 1.0f / 3.0f, 1e-7);
  // Entry 3 is the flag of TABLE ALPHA.
  EXPECT_TRUE(m->table_given[3]);
}

TEST(SvlReader, NumbersTheRefinementCodes) {
  struct Case {
    const char* codes;  // the codes line of the PSEUDO-VOIGT line
    std::array<int16_t, 6> numbers;
    std::array<float, 6> multipliers;
    int32_t refined;
  };
  // From 10 upwards, a code is ten times the parameter number plus the multiplier, with the sign
  // applied to the whole: -31.5 is parameter 3 with -1.5. A smaller code asks for a number of its
  // own: in the fifth row 31 already holds 3, so 2 and 1.5 take the free numbers 1 and 2. Equal
  // numbers stay shared (21 21 becomes 1 1) and gaps are closed (11 51 becomes 1 2).
  const Case cases[] = {
      {"0 0 0 0 0 0", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0},
      {"1 1 1 0 0 0", {1, 2, 3, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, 3},
      {"21 21 0 0 0 0", {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, 1},
      {"11 51 0 0 0 0", {1, 2, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, 2},
      {"31 0 2 1.5 0 -31.5", {3, 0, 1, 2, 0, 3}, {1, 0, 1, 0.5f, 0, -1.5f}, 3},
      {"11 1 1 0 0 0", {1, 2, 3, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    auto m = Model();
    ASSERT_TRUE(Read(*m, Replaced(Fcc_Lines(), "0 0 0 0 0 0", c.codes))) << m->Err_Svl_Mess;
    for (int k = 0; k < 6; ++k) {
      // The six parameters of the line lie one after another from G_U on, in the order of its
      // columns.
      EXPECT_EQ(m->glb_num(G_U + k), c.numbers[static_cast<size_t>(k)]) << c.codes << " entry " << k;
      EXPECT_FLOAT_EQ(m->glb_code(G_U + k), c.multipliers[static_cast<size_t>(k)]) << c.codes << " entry " << k;
    }
    EXPECT_EQ(m->n_refined, c.refined) << c.codes;
  }
}

TEST(SvlReader, ReadsRealsAndFractions) {
  struct Case {
    const char* text;
    float value;
    const char* error;  // part of the message, or "" for none
  };
  // The failing texts expect the 7 that v held before the call: a refused text must leave the
  // value alone. A denominator of blanks counts as unreadable, not as 1.
  const Case cases[] = {{"1/3", 0.3333333f, ""},
                        {"-1/4", -0.25f, ""},
                        {"0.5", 0.5f, ""},
                        {"1/x", 7.0f, "denominator"},
                        {"2/   ", 7.0f, "denominator"},
                        {"x/2", 7.0f, "numerator"},
                        {"abc", 7.0f, "real number"},
                        {"3/0", 7.0f, "Zero denominator"}};
  for (const Case& c : cases) {
    // The error state is shared between calls, so each case starts from a cleared one.
    orvl::Clear_Text_Error();
    float v = 7.0f;
    READ_REAL_OR_FRACTION(c.text, v);
    EXPECT_NEAR(v, c.value, 1e-6) << c.text;
    EXPECT_EQ(orvl::Text_Error(), *c.error != '\0') << c.text;
    if (*c.error) {
      EXPECT_NE(orvl::Text_Error_Text().find(c.error), std::string::npos) << c.text;
    }
  }
}

TEST(SvlReader, AFractionReadAfterAFailedOneIsNotTakenForAFailure) {
  // The layer readers test the text state after each value, and lower it nowhere.
  float v = 7.0f;
  READ_REAL_OR_FRACTION("3/0", v);
  // Without a raised state at this point the second read would prove nothing.
  ASSERT_TRUE(orvl::Text_Error());
  READ_REAL_OR_FRACTION("1/4", v);
  EXPECT_FALSE(orvl::Text_Error()) << orvl::Text_Error_Text();
  EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST(SvlReader, FindsSectionHeadersInOrderOnly) {
  auto m = Model();
  std::vector<std::string> lines = Fcc_Lines();
  lines[testing::Line_Of(lines, "STRUCTURAL")] = "   structural";
  // The lines go into the model by hand here, so svl_nlines has to be set along with them.
  m->svl_lines = lines;
  m->svl_nlines = static_cast<int32_t>(lines.size());
  // A result equal to the number of lines stands for success, with the indented lower-case header
  // accepted too.
  EXPECT_EQ(FIND_SVL_SECTIONS(*m), static_cast<int32_t>(lines.size()));
  // STRUCTURAL before INSTRUMENTAL: the later headers are not found, INSTRUMENTAL fails.
  auto swapped = Fcc_Lines();
  // Indexes 2 and 7 are the INSTRUMENTAL and STRUCTURAL headers. They are fixed numbers and must
  // follow if the lines of Fcc_Lines move.
  std::swap(swapped[2], swapped[7]);
  auto m2 = Model();
  EXPECT_FALSE(Read(*m2, swapped));
  EXPECT_EQ(m2->Err_Svl_Mess, "ERROR: Radiation type, wavelength or UVW parameters missing!");
}

}  // namespace
}  // namespace stravel
