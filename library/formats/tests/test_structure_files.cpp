// Tests of the structure-file readers and writers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "library/formats/structure_files.hpp"
#include "library/math/error_state.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

using Lines = std::vector<std::string>;

std::string Message() { return Trim_Text(Formats_Error_Message); }
int32_t Count(const Lines& l) { return static_cast<int32_t>(l.size()); }

/// A file in the temporary folder, removed with the object; its name carries the test's
/// name and the process id, so that tests run side by side never share one.
struct Temp_File {
  std::filesystem::path path;
  explicit Temp_File(const std::string& name, const std::string& text = std::string()) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string owner = test ? std::string(test->test_suite_name()) + "_" + test->name() : "none";
    path = std::filesystem::temp_directory_path() /
           ("orvl_formats_" + owner + "_" + std::to_string(getpid()) + "_" + name);
    if (!text.empty() || name.find("empty") != std::string::npos) {
      std::ofstream f(path, std::ios::binary);
      f << text;
    }
  }
  ~Temp_File() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::string Name() const { return path.string(); }
  std::vector<std::string> Read() const {
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }
};

std::string Join(const Lines& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

Space_Group_Type Group_Of(std::string_view symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  return g;
}

Cell_Type Cell_Of(float a, float b, float c, float alpha = 90, float beta = 90, float gamma = 90) {
  Cell_Type cell;
  Set_Cell_Metrics({a, b, c}, {alpha, beta, gamma}, cell, "A");
  return cell;
}

// ============================================================================
// Lines, errors and phase lists
// ============================================================================
/// The records a phase reader fills, fresh for each test, with the error state
/// cleared: the preamble of every test of the phase readers.
class Phase_Records : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Formats_Error(); }
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
};
class ReadCIFPhase : public Phase_Records {};
class ReadPCRPhase : public Phase_Records {};
class ReadQKDPhase : public Phase_Records {};
class ReadSHELXPhase : public Phase_Records {};
class ReadnSetCrystalStructure : public Phase_Records {};
class StructureReaders : public Phase_Records {};
class WriteCIF : public Phase_Records {};
class WriteQKD : public Phase_Records {};

TEST(FormatsError, ResetBlanksTheMessage) {
  Formats_Error = true;
  Formats_Error_Message = "x";
  Reset_Formats_Error();
  EXPECT_FALSE(Formats_Error);
  EXPECT_EQ(Formats_Error_Message, std::string(150, ' '));
}

TEST(LoadFileLines, MissingAndEmptyFilesContainNothing) {
  File_Lines_Type f;
  f.Line_Count = 3;
  f.Text_Lines = {"a", "b", "c"};
  Reset_Formats_Error();
  Load_File_Lines("/nonexistent/orvl.qkd", f);
  EXPECT_TRUE(Formats_Error);
  EXPECT_EQ(Message(), "The file /nonexistent/orvl.qkd contains nothing");
  EXPECT_EQ(f.Line_Count, 0);
  EXPECT_TRUE(f.Text_Lines.empty());

  Temp_File empty("empty.qkd");
  Reset_Formats_Error();
  Load_File_Lines(empty.Name(), f);
  EXPECT_TRUE(Formats_Error);
}

TEST(LoadFileLines, KeepsLinesCutAt256) {
  Temp_File file("long.qkd", "first\r\n" + std::string(300, 'x') + "\n");
  File_Lines_Type f;
  Reset_Formats_Error();
  Load_File_Lines(file.Name(), f);
  ASSERT_FALSE(Formats_Error);
  ASSERT_EQ(f.Line_Count, 2);
  EXPECT_EQ(f.Text_Lines[0], "first");
  EXPECT_EQ(f.Text_Lines[1].size(), 256u);
}

TEST(LoadFileLines, SplitsTheRecordsAsAUnitReadsThem) {
  // CR LF and LF ends, empty records, a tab, and a last record that ends with a CR only.
  Temp_File file("records.qkd", std::string("a\tb\r\n\n c\r\n\r\n\rd\r"));
  File_Lines_Type f;
  Reset_Formats_Error();
  Load_File_Lines(file.Name(), f);
  ASSERT_FALSE(Formats_Error);
  EXPECT_EQ(f.Text_Lines, (std::vector<std::string>{"a\tb", "", " c", "", "\rd"}));
  EXPECT_EQ(f.Line_Count, 5);
}

TEST(LocateCIFPhases, SkipsTheGlobalBlock) {
  Temp_File file("phases.cif", Join({"data_global", "_journal_name_full ?", "data_first", "_cell_length_a 5",
                                     "# data_comment", " data_second", "_cell_length_a 6"}));
  int32_t count = 0;
  std::vector<std::string> names;
  std::vector<Phase_Range> ranges;
  Locate_CIF_Phases(file.Name(), count, names, ranges);
  ASSERT_FALSE(Formats_Error) << Message();
  ASSERT_EQ(count, 2);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ranges[0], (Phase_Range{3, 5}));
  EXPECT_EQ(ranges[1], (Phase_Range{6, 7}));

  Locate_File_Phases(file.Name(), count, names, ranges);
  EXPECT_EQ(count, 2);
}

TEST(LocateCIFPhases, CountsTheBlocksTheReaderReads) {
  // Blocks of each file; the cell length a of each phase the reader reads.
  const std::vector<std::pair<Lines, std::vector<float>>> cases = {
      {{"data_global"}, {5.0f}},                                   // a lone global block holds the structure
      {{"data_a"}, {5.0f}},
      {{"data_global", "data_a", "data_b"}, {5.0f, 6.0f}},
      {{"data_a", "data_global", "data_b"}, {5.0f, 6.0f}},         // a global block between two is no phase
      {{"DATA_a", "  data_b"}, {5.0f, 6.0f}},                      // any case, indented
  };
  for (const auto& [heads, lengths] : cases) {
    Lines lines;
    float a = 5.0f;
    for (const std::string& head : heads) {
      lines.push_back(head);
      if (head.find("global") != std::string::npos && heads.size() > 1) continue;
      lines.insert(lines.end(), {"_cell_length_a " + std::to_string(a), "_symmetry_space_group_name_H-M 'P 1'",
                                 "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                 "_atom_site_fract_z", "A 0 0 0"});
      a += 1.0f;
    }
    Temp_File file("blocks.cif", Join(lines));
    int32_t count = 0;
    std::vector<std::string> names;
    std::vector<Phase_Range> ranges;
    Locate_CIF_Phases(file.Name(), count, names, ranges);
    ASSERT_EQ(count, static_cast<int32_t>(lengths.size())) << heads[0];
    for (int32_t phase = 1; phase <= count; ++phase) {
      Cell_Type cell;
      Space_Group_Type group;
      Atom_Site_List_Type atoms;
      Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF", phase);
      ASSERT_FALSE(Formats_Error) << heads[0] << " " << phase << Message();
      EXPECT_FLOAT_EQ(cell.Cell_Len[0], lengths[Slot(phase)]) << heads[0] << " " << phase;
    }
  }
}

const Lines Two_Phase_PCR = {
    "COMM two phases",
    "! Current global Chi2 (Bragg contrib.) =",
    "   0   5   2   0   0   0   0   0",
    "!-------------------------------------------------------------------------------",
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
    "!-------------------------------------------------------------------------------",
    "Silicon",
    "!",
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
    "   2   0   0 0.0 0.0 1.0   0   0   0   0   0           0.000   0   0   0",
    "!",
    "F d -3 m                 <--Space group symbol",
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    "Si     SI    0.12500  0.12500  0.12500  0.49524   0.04167   0   0   0    0",
    "                0.00     0.00     0.00     0.00      0.00",
    "O      O     0.10000  0.20000  0.30000  0.50000   0.50000   0   0   2    0",
    "                0.00     0.00     0.00     0.00      0.00",
    "  0.00100  0.00200  0.00300  0.00040  0.00050  0.00060",
    "     0.00     0.00     0.00     0.00     0.00     0.00",
    "!       a          b         c        alpha      beta       gamma      #Cell Info",
    "   5.431000   5.431000   5.431000  90.000000  90.000000  90.000000  #  1 2 3",
    "!-------------------------------------------------------------------------------",
    "!  Data for PHASE number:   2  ==> Current R_Bragg for Pattern#  1:     0.00",
    "!-------------------------------------------------------------------------------",
    "Copper",
    "!Nat Dis Ang",
    "   1   0   0",
    "F m -3 m                 <--Space group symbol",
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    "Cu     CU    0.00000  0.00000  0.00000  0.30000   0.02083   0   0   0    0",
    "                0.00     0.00     0.00     0.00      0.00",
    "!       a          b         c        alpha      beta       gamma",
    "   3.615000   3.615000   3.615000  90.000000  90.000000  90.000000",
};

TEST(LocatePCRPhases, TwoPhasesOfASinglePatternFile) {
  Temp_File file("two.pcr", Join(Two_Phase_PCR));
  int32_t count = 0;
  std::vector<std::string> names;
  std::vector<Phase_Range> ranges;
  Locate_File_Phases(file.Name(), count, names, ranges);
  ASSERT_FALSE(Formats_Error) << Message();
  ASSERT_EQ(count, 2);
  EXPECT_EQ(names[0], "Silicon");
  EXPECT_EQ(ranges[0], (Phase_Range{7, 24}));
  EXPECT_EQ(ranges[1], (Phase_Range{25, 33}));
}

TEST(LocatePhases, Failures) {
  int32_t count = 0;
  std::vector<std::string> names;
  std::vector<Phase_Range> ranges;
  Locate_File_Phases("no_extension", count, names, ranges);
  EXPECT_EQ(Message(), "No extension was found in the name of the file!");
  Locate_File_Phases("file.txt", count, names, ranges);
  EXPECT_EQ(Message(), "Extension for this file not valid!");
  Locate_CIF_Phases("/nonexistent/x.cif", count, names, ranges);
  EXPECT_EQ(Message(), "No lines were readen for /nonexistent/x.cif !!");

  Lines three = Two_Phase_PCR;
  three[2] = "   0   5   3   0   0   0   0   0";
  Temp_File file("three.pcr", Join(three));
  Locate_PCR_Phases(file.Name(), count, names, ranges);
  EXPECT_EQ(Message(), " Locating Phases failed in this PCR. Please, check it!");
  EXPECT_EQ(count, 2);
  // The phases found so far all run to the end of the file.
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], (Phase_Range{7, 33}));
  EXPECT_EQ(ranges[1], (Phase_Range{25, 33}));

  Temp_File none("none.pcr", Join({"COMM", "! nothing"}));
  Locate_PCR_Phases(none.Name(), count, names, ranges);
  EXPECT_EQ(Message(), " No Phase information was found in this PCR file. Please, check it!");
  EXPECT_EQ(count, 0);
}

// ============================================================================
// QKD keyword lines
// ============================================================================
TEST(ReadQKDAtomLine, LabelSpeciesAndCharge) {
  Atom_Site_Type a;
  Read_QKD_Atom_Line("ATOM Fe1 Fe3+ 0.1 0.2 0.3", a);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(a.Label, "Fe1");
  EXPECT_EQ(a.Chem_Symbol, "Fe");
  EXPECT_EQ(a.Scat_Symbol, "Fe3+");
  EXPECT_FLOAT_EQ(a.Pos[2], 0.3f);
  EXPECT_EQ(a.Biso, 0.0f);
  EXPECT_EQ(a.Occ, 0.0f);
  EXPECT_FLOAT_EQ(a.Charge, 3.0f);

  Read_QKD_Atom_Line("atom O1 O2- 0 0 0 0.5 1.0", a);
  EXPECT_EQ(a.Chem_Symbol, "O");
  EXPECT_FLOAT_EQ(a.Charge, -2.0f);
  Read_QKD_Atom_Line("Atom O1 O2- 0 0 0 0.5 1.0 0.0 -1.5", a);
  EXPECT_FLOAT_EQ(a.Charge, -1.5f);
  Read_QKD_Atom_Line("Atom O1 O2- 0 0 0 0.5 1.0 0.0 0", a);
  EXPECT_FLOAT_EQ(a.Charge, -2.0f);
  EXPECT_FLOAT_EQ(a.Biso, 0.5f);
  EXPECT_FLOAT_EQ(a.Occ, 1.0f);

  Read_QKD_Atom_Line("ATOM Oxygen12 O 0 0 0", a);
  EXPECT_EQ(a.Label, "Oxyge");
}

TEST(ReadQKDAtomLine, ChargesWrittenInTheSpecies) {
  const std::vector<std::pair<std::string, float>> cases = {
      {"K+1", 1}, {"K+", 0}, {"Fe+3", 3}, {"O2-", -2}, {"S6+", 6}, {"Cl1-", -1}, {"Na", 0}, {"FE", 0}};
  for (const auto& [species, charge] : cases) {
    Atom_Site_Type a;
    Read_QKD_Atom_Line("ATOM X " + species + " 0 0 0", a);
    EXPECT_FLOAT_EQ(a.Charge, charge) << species;
  }
  Atom_Site_Type a;
  Read_QKD_Atom_Line("ATOM X FE 0 0 0", a);
  EXPECT_EQ(a.Chem_Symbol, "Fe");
}

TEST(ReadQKDAtomLine, StandardDeviationsAndInfo) {
  Atom_Site_Type a;
  Read_QKD_Atom_Line("ATOM C1 C 0.25(3) 0.5 0.75(12) 1.1 # a note 1 2 3", a);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(a.Pos_Sigma[0], 0.03f);
  EXPECT_FLOAT_EQ(a.Pos_Sigma[1], 0.0f);
  EXPECT_FLOAT_EQ(a.Pos_Sigma[2], 0.12f);
  EXPECT_FLOAT_EQ(a.Biso, 1.1f);
  EXPECT_EQ(a.Occ, 0.0f);  // the comment's numbers are not read
  EXPECT_EQ(a.Info, "a note 1 2 3");
}

TEST(ReadQKDAtomLine, Failures) {
  Atom_Site_Type a;
  Read_QKD_Atom_Line("ATOM C1 C 0.1 0.2", a);
  EXPECT_EQ(Message(), "Error reading Coordinates of atom:C1");
  Read_QKD_Atom_Line("ATOM C1 C", a);
  EXPECT_EQ(Message(), "Error reading parameters of atom:C1");
  Read_QKD_Atom_Line("ATO C1 C 0 0 0", a);
  EXPECT_EQ(Message(), " Error reading the ATOM keyword");
  Read_QKD_Atom_Line("", a);
  EXPECT_TRUE(Formats_Error);
}

TEST(ReadQKDAnisoLine, SixValuesOrAnError) {
  Atom_Site_Type a;
  Read_QKD_Atom_Line("ATOM C1 C 0 0 0", a);
  Read_QKD_Aniso_Line("U_ij 0.01 0.02 0.03(1) 0 0 0.001", a, "u_ij");
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(a.Thermal_Kind, "aniso");
  EXPECT_EQ(a.Aniso_Kind, "u_ij");
  EXPECT_FLOAT_EQ(a.Aniso[2], 0.03f);
  EXPECT_FLOAT_EQ(a.Aniso_Sigma[2], 0.01f);
  Read_QKD_Aniso_Line("BETA 1 2 3 4 5", a, "beta");
  EXPECT_EQ(Formats_Error_Message.substr(0, 60), "  Error reading the anisotropic thermal parameters of atom:C");
}

TEST(ReadQKDKeywords, CellVariants) {
  Cell_Parameters c{};
  Read_QKD_Cell_Line("cell 1 2 3 90 91 92", c);
  ASSERT_FALSE(Formats_Error);
  EXPECT_FLOAT_EQ(c[4], 91.0f);
  Read_QKD_Cell_Line("CELL 1 2 3 90 91", c);
  EXPECT_EQ(Message(), " Error reading the Cell Parameters");
  Read_QKD_Cell_Line("SPGR 1 2 3 90 91 92", c);
  EXPECT_EQ(Message(), " Error reading the CELL keyword");

  const Lines five = {"Title", "Cell 1 2 3 90 90"};
  Read_QKD_Cell(five, 1, 2, c);
  EXPECT_EQ(Message(), " Bad Cell Parameters...");
  const Lines seven = {"Cell 1 2 3 90 90 90 90"};
  Read_QKD_Cell(seven, 1, 1, c);
  EXPECT_EQ(Message(), " Bad Cell Parameters...");

  const Lines sigmas = {"! cell is here", "  CELL 5.4321(3) 5.4321(3) 7.1 90 90 120.0(1)"};
  Cell_Type cell;
  Read_QKD_Cell_With_Sigmas(sigmas, 1, 2, cell);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.4321f);
  EXPECT_FLOAT_EQ(cell.Cell_Len_Sig[0], 0.0003f);
  EXPECT_FLOAT_EQ(cell.Cell_Ang_Sig[2], 0.1f);
  EXPECT_GT(cell.Dir_Vol, 0.0f);

  Cell_Type untouched = Cell_Of(3, 3, 3);
  Read_QKD_Cell_With_Sigmas(five, 1, 2, untouched);
  EXPECT_TRUE(Formats_Error);
  EXPECT_FLOAT_EQ(untouched.Cell_Len[0], 3.0f);
}

TEST(ReadQKDKeywords, WavelengthAndRange) {
  float l1 = 0, l2 = 0, ratio = -1, low = -1, high = -1;
  Read_QKD_Wavelength(Lines{"WAVE 1.5405 1.5443"}, 1, 1, l1, l2, ratio);
  EXPECT_FLOAT_EQ(ratio, 0.5f);
  EXPECT_FLOAT_EQ(l2, 1.5443f);
  Read_QKD_Wavelength(Lines{"Cell 1 1 1 90 90 90"}, 1, 1, l1, l2, ratio);
  EXPECT_FLOAT_EQ(l1, 1.54056f);
  EXPECT_FLOAT_EQ(l2, 1.54056f);
  EXPECT_FLOAT_EQ(ratio, 0.0f);
  Read_QKD_Wavelength(Lines{"wave 0.7 0.71 0.3"}, 1, 1, l1, l2, ratio);
  EXPECT_FLOAT_EQ(ratio, 0.3f);
  Read_QKD_Stl_Range(Lines{"RNGSL 0.8"}, 1, 1, low, high);
  EXPECT_FLOAT_EQ(low, 0.0f);
  EXPECT_FLOAT_EQ(high, 0.8f);
  Read_QKD_Stl_Range(Lines{"nothing"}, 1, 1, low, high);
  EXPECT_FLOAT_EQ(high, 1.0f);
}

TEST(ReadQKDKeywords, SpaceGroupSymbol) {
  std::string symbol;
  Read_QKD_Space_Group_Symbol(Lines{"SPACEG P 1", "Spgr  P 21/c"}, 1, 2, symbol);
  EXPECT_EQ(symbol, "P 21/c");
  Read_QKD_Space_Group_Symbol(Lines{"SPACEG  I 41/a m d"}, 1, 1, symbol);
  EXPECT_EQ(symbol, "I 41/a m d");
  Read_QKD_Space_Group_Symbol(Lines{"SUBG P 1", "SPGR P m m m"}, 1, 2, symbol, true);
  EXPECT_EQ(symbol, "P 1");
  Read_QKD_Space_Group_Symbol(Lines{"Cell 1 1 1 90 90 90"}, 1, 1, symbol);
  EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number");
  EXPECT_TRUE(symbol.empty());
}

TEST(ReadQKDKeywords, TransformationAsNumbersOrText) {
  Cell_Matrix m{};
  Cell_Vector o{};
  Read_QKD_Transformation(Lines{"TRANS 1 0 0 0 1 0 0 0 2 0.5 0 0.25"}, 1, 1, m, o);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(m[2][2], 2.0f);
  EXPECT_FLOAT_EQ(o[2], 0.25f);
  Read_QKD_Transformation(Lines{"Trans  a+b,-a+b,c;1/2,0,0"}, 1, 1, m, o);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m[0][1], 1.0f);
  EXPECT_FLOAT_EQ(m[1][0], -1.0f);
  EXPECT_FLOAT_EQ(o[0], 0.5f);
  Read_QKD_Transformation(Lines{"TRANS"}, 1, 1, m, o);
  EXPECT_EQ(Message(), " Bad matrix/origin setting...");
  Read_QKD_Transformation(Lines{"TRANS q,r"}, 1, 1, m, o);
  EXPECT_EQ(Message().substr(0, 40), " Bad matrix/origin setting in string: q,");
}

// ============================================================================
// QKD phases
// ============================================================================
TEST_F(ReadQKDPhase, RhombohedralSymbolsFollowTheirSuffixAndTheCell) {
  // A rhombohedral cell gives a symbol without a suffix rhombohedral axes; a suffix that the
  // cell contradicts is an error naming the phase, the symbol and its line.
  struct Case {
    const char* Cell;
    const char* Symbol;
    int32_t Multiplicity;  // 0: refused
  };
  for (const Case& c : {Case{"CELL 5.675 5.675 5.675 48.18 48.18 48.18", "SPGR R -3 c", 12},
                        Case{"CELL 5.675 5.675 5.675 48.18 48.18 48.18", "SPGR R -3 c:R", 12},
                        Case{"CELL 4.63 4.63 15.0 90 90 120", "SPGR R -3 c", 36},
                        Case{"CELL 5.675 5.675 5.675 48.18 48.18 48.18", "SPGR R -3 c:H", 0},
                        Case{"CELL 4.63 4.63 15.0 90 90 120", "SPGR R -3 c:R", 0}}) {
    const Lines lines = {"TITLE magnesite", c.Cell, c.Symbol, "ATOM Mg Mg 0 0 0", "ATOM C C 0.25 0.25 0.25"};
    Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
    if (c.Multiplicity == 0) {
      EXPECT_TRUE(Formats_Error) << c.Symbol;
      EXPECT_EQ(Message().substr(0, 30), " => Phase 1: the space group '") << Message();
      EXPECT_NE(Message().find("(line 3)"), std::string::npos) << Message();
      EXPECT_EQ(group.Multiplicity, 0);
      continue;
    }
    ASSERT_FALSE(Formats_Error) << c.Symbol << ": " << Message();
    EXPECT_EQ(group.Multiplicity, c.Multiplicity) << c.Symbol;
    ASSERT_EQ(atoms.Atom_Count, 2) << c.Symbol;
    EXPECT_EQ(atoms.Atoms[0].Mult, c.Multiplicity == 12 ? 2 : 6) << c.Symbol;
  }
}

// A cell outside the physical range is refused naming its line, for every program that reads
// structures (tavrin, sorbanel, torvane, tervaln): a QKD cell line, or the CIF item at fault.
TEST_F(ReadQKDPhase, CellsOutsideThePhysicalRangeAreRefusedWithTheirLine) {
  const struct {
    const char* cell;
    const char* message;
  } cases[] = {
      {"CELL -1 5 5 90 90 90", " => The cell edge a = -1 must be above 0 and at most 10000 angstrom at line 2"},
      {"CELL 5 1e308 5 90 90 90", " => The cell edge b = inf must be above 0 and at most 10000 angstrom at line 2"},
      {"CELL 5 5 1e30 90 90 90", " => The cell edge c = 1e+30 must be above 0 and at most 10000 angstrom at line 2"},
      {"CELL 5 5 5 120 120 120", " => The cell angles close no cell of positive volume at line 2"},
  };
  for (const auto& c : cases) {
    const Lines lines = {"TITLE bad", c.cell, "SPGR P 1", "ATOM Cu Cu 0 0 0"};
    Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_TRUE(Formats_Error) << c.cell;
    EXPECT_EQ(Message(), c.message);
  }
  Lines cif = {"data_x", "_cell_length_a 5", "_cell_length_b -3.0", "_cell_length_c 5", "_cell_angle_alpha 90",
               "_cell_angle_beta 90", "_cell_angle_gamma 90", "_symmetry_space_group_name_H-M 'P 1'", "loop_",
               "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "V1 0.1 0.2 0.3"};
  Read_CIF_Phase(cif, Count(cif), cell, group, atoms);
  EXPECT_EQ(Message(), " => The cell edge b = -3 must be above 0 and at most 10000 angstrom at line 3");
}

TEST_F(ReadQKDPhase, PhaseRangesAndAtoms) {
  Lines lines(9, "! preamble");
  lines[0] = "Cell 9 9 9 90 90 90";
  lines.push_back("Phase_ one");                       // 10
  lines.push_back("CELL 5 5 5 90 90 90");              // 11
  lines.push_back("SPGR P m -3 m");                     // 12
  lines.push_back("ATOM Cu1 Cu 0 0 0 0.5");            // 13 general multiplicity 48, site 1
  lines.push_back("ATOM O1 O 0.5 0 0 0.6 0.25");       // 14
  lines.push_back("U_IJ 0.01 0.02 0.02 0 0 0");         // 15
  while (lines.size() < 39) lines.push_back("! filler");
  lines.push_back("PHASE_ two");                        // 40
  lines.push_back("CELL 4 4 4 90 90 90");
  lines.push_back("SPGR I m -3 m");
  lines.push_back("ATOM Fe Fe 0 0 0");
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.0f);
  EXPECT_EQ(group.Multiplicity, 48);
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[0].Mult, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f / 48.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 0.25f);
  EXPECT_EQ(atoms.Atoms[1].Aniso_Kind, "beta");
  const Tensor_Six beta = U_To_Beta({0.01f, 0.02f, 0.02f, 0, 0, 0}, cell);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Aniso[0], beta[0]);

  Read_QKD_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 4.0f);
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f / 48.0f);  // Im-3m: 96 operators, site 2

  Read_QKD_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 3);
  EXPECT_EQ(Message(), " Bad Cell Parameters...");
  EXPECT_EQ(atoms.Atom_Count, 0);
}

TEST_F(ReadQKDPhase, WithoutPhaseLinesTheWholeFileIsOnePhase) {
  const Lines lines = {"CELL 5 5 5 90 90 90", "SPGR P -1", "ATOM A C 0.1 0.2 0.3", "BETA 1 2 3 4 5 6",
                       "BETA 9 9 9 9 9 9"};
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error) << Message();
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Aniso[5], 6.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f);  // general position of P -1
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 2);
  EXPECT_TRUE(Formats_Error);  // the last line alone has no cell
}

TEST_F(ReadQKDPhase, AFailedFirstAtomIsLostSilently) {
  const Lines lines = {"CELL 5 5 5 90 90 90", "SPGR P 1", "ATOM A C 0.1 0.2", "ATOM B C 0.1 0.2 0.3"};
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_FALSE(Formats_Error);
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Label, "B");
}

TEST_F(ReadQKDPhase, GroupFromGeneratorsOrOperators) {
  Lines lines = {"CELL 5 5 5 90 90 90", "GEN -x,-y,-z", "GEN x+1/2,y+1/2,z", "ATOM A C 0.1 0.2 0.3"};
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(group.Multiplicity, 4);

  lines[1] = "SYMM x,y,z";
  lines[2] = "SYMM -x,-y,-z";
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(group.Multiplicity, 2);

  lines.pop_back();
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number");
  EXPECT_EQ(group.Multiplicity, 2);
  EXPECT_EQ(atoms.Atom_Count, 0);

  const Lines no_group = {"CELL 5 5 5 90 90 90", "ATOM A C 0.1 0.2 0.3"};
  Read_QKD_Phase(no_group, Count(no_group), cell, group, atoms);
  EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number");
  EXPECT_EQ(atoms.Atom_Count, 0);
}

TEST(ReadQKDAtomBlockAndPoints, ReadTheAtomLinesOfARange) {
  const Lines lines = {"ATOM A C 0.1 0.2 0.3", "ATOM B", "U_IJ 1 2 3 4 5 6", "ATOM C O 0.5 0.5 0.5"};
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(1, atoms);  // fewer records than ATOM lines: the list grows
  Read_QKD_Atom_Block(lines, 1, 4, atoms);
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[1].Label, "C");
  Point_List_Type points;
  Read_QKD_Atom_Points(lines, 1, 4, points);
  ASSERT_EQ(points.Point_Count, 2);
  EXPECT_EQ(points.Point_Label[1], "C");
  EXPECT_FLOAT_EQ(points.Point_Pos[1][2], 0.5f);
  EXPECT_EQ(points.Point_Flag[0], 0);
}

// ============================================================================
// QKD job information
// ============================================================================
TEST(ReadQKDJob, DefaultsWithoutJobLines) {
  Job_Information_Type job;
  Read_QKD_Job_Information(Lines{"CELL 1 1 1 90 90 90"}, 1, 1, job);
  EXPECT_EQ(job.Job_Title, " General Job: Oranvel");
  EXPECT_EQ(job.Phase_Count, 1);
  EXPECT_EQ(job.Phase_Label[0], job.Job_Title);
  ASSERT_EQ(job.Pattern_Count, 1);
  EXPECT_EQ(job.Pattern_Kind[0], "XRAY_2THE");
  EXPECT_FLOAT_EQ(job.Wavelengths[0].Low, 1.5405f);
  EXPECT_FLOAT_EQ(job.Limits_Two_Theta[0].High, 120.0f);
  EXPECT_FLOAT_EQ(job.Limits_Stl[0].High, std::sin(60.0 * M_PI / 180.0) / 1.5405);
  EXPECT_TRUE(std::isinf(job.Limits_D[0].High));
  EXPECT_EQ(job.Command_Count, 0);
}

TEST(ReadQKDJob, PatternsPhasesAndCommands) {
  const Lines lines = {
      "title my job",
      "NPATT 3",
      "PHASE_ Silicon A",
      "CMDLxyzcommand -v",
      "PATT_1 NEUT_2THE 1.594 0 0 10 150",
      "PATT_2 XRAY_2THE 1.5405 1.5443 0.48 30 20",
      "PATT_3 XRAY_ENER 0 0 0 0",
      "PATT_4 NEUT_TOF 0 0 1000 20000",
  };
  Job_Information_Type job;
  Read_QKD_Job_Information(lines, 1, Count(lines), job);
  EXPECT_EQ(job.Job_Title, "MY JOB");
  EXPECT_EQ(job.Phase_Label[0], "Silicon A");
  ASSERT_EQ(job.Command_Count, 1);
  EXPECT_EQ(job.Command_Text[0], "command -v");
  ASSERT_EQ(job.Pattern_Count, 4);
  EXPECT_EQ(job.Pattern_Kind[0], "NEUT_2THE");
  EXPECT_FLOAT_EQ(job.Wavelengths[0].High, 1.594f);
  EXPECT_FLOAT_EQ(job.Wavelength_Ratio[0], 0.0f);
  EXPECT_FLOAT_EQ(job.Limits_Stl[0].Low, std::sin(5.0 * M_PI / 180.0) / 1.594);
  EXPECT_FLOAT_EQ(job.Limits_Two_Theta[1].High, 120.0f);
  EXPECT_FLOAT_EQ(job.Wavelength_Ratio[1], 0.48f);
  EXPECT_FLOAT_EQ(job.Limits_Stl[1].High, std::sin(60.0 * M_PI / 180.0) / 1.5443);
  EXPECT_FLOAT_EQ(job.Limits_Energy[2].Low, 0.0f);
  EXPECT_FLOAT_EQ(job.Conversion_C1[2], 12.4f);
  EXPECT_FLOAT_EQ(job.Limits_D[2].Low, 12.4f / 2.0f);
  EXPECT_FLOAT_EQ(job.Limits_D[2].High, 12.4f / 0.01f);
  EXPECT_FLOAT_EQ(job.Conversion_C1[3], 1000.0f);
  EXPECT_FLOAT_EQ(job.Limits_D[3].Low, 1.0f);
  EXPECT_FLOAT_EQ(job.Limits_D[3].High, 20.0f);
  EXPECT_FLOAT_EQ(job.Limits_Q[3].High, static_cast<float>(4.0 * M_PI * 0.5));
}

TEST(ReadQKDJob, AMalformedPatternLineEndsTheReading) {
  const Lines lines = {"PHASE_1 Si", "PATT_1 XRAY_2THE 1.54 0 0 10 x", "PATT_2 NEUT_2THE 1.5 0 0 10 100"};
  Job_Information_Type job;
  Read_QKD_Job_Information(lines, 1, 3, job);
  ASSERT_EQ(job.Pattern_Count, 2);
  EXPECT_EQ(job.Pattern_Kind[1], "");
  EXPECT_EQ(job.Phase_Label[0], "");
}

// ============================================================================
// Whole files
// ============================================================================
TEST_F(ReadnSetCrystalStructure, ModeIsCaseInsensitiveAndLinesAreCutAt132) {
  std::string long_line = "ATOM " + std::string(8, 'L') + " C 0.1 0.2 0.3";
  long_line += std::string(200 - long_line.size(), ' ');
  long_line.replace(140, 4, "0.99");  // beyond column 132: never seen
  Temp_File file("long.qkd", Join({"CELL 5 5 5 90 90 90", "SPGR P 1", long_line}));
  Job_Information_Type job;
  File_Lines_Type lines;
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "qkd", std::nullopt, &job, &lines);
  ASSERT_FALSE(Formats_Error) << Message();
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Biso, 0.0f);
  EXPECT_EQ(lines.Line_Count, 3);
  EXPECT_LE(lines.Text_Lines[2].size(), 132u);
  EXPECT_EQ(job.Pattern_Count, 1);

  // The lines of the record are read in place of the file.
  File_Lines_Type loaded;
  Load_File_Lines(file.Name(), loaded);
  EXPECT_EQ(loaded.Text_Lines[2].size(), 200u);
  Readn_Set_Crystal_Structure("/nonexistent", cell, group, atoms, "XYZ", std::nullopt, nullptr, &loaded);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(atoms.Atom_Count, 1);
}

TEST_F(ReadnSetCrystalStructure, MissingFileKeepsTheCell) {
  Cell_Type cell = Cell_Of(3, 4, 5);
  Space_Group_Type group = Group_Of("P 1");
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(2, atoms);
  Readn_Set_Crystal_Structure("/nonexistent/file.cif", cell, group, atoms, "CIF");
  EXPECT_EQ(Message(), "The file /nonexistent/file.cif contains nothing");
  EXPECT_FLOAT_EQ(cell.Cell_Len[1], 4.0f);
  EXPECT_EQ(atoms.Atom_Count, 0);
  EXPECT_EQ(group.Multiplicity, 0);
}

// ============================================================================
// Molecules in QKD files
// ============================================================================
const Lines Molecular_QKD = {
    "CELL 10 10 10 90 90 90",
    "SPGR P 1",
    "ATOM Na Na 0.5 0.5 0.5",
    "! a MOLE in a comment does not count",
    "MOLE 2 first C",
    "C1 C 0 0 0",
    "C2 C 1.5 0 0",
    "XYZ_FRAME 0.1 0 0 0 0.1 0 0.3 0.3 0.3",
    "MOLEX 1 second F",
    "0.1 0.2 0.3 10 20 30 P ---",
    "0 0 0 0 0 0",
    "O1 O 0.1 0.1 0.1",
};

TEST(ReadnSetMolecularCrystal, FreeAtomsMoleculesAndFrames) {
  Temp_File file("molecules.qkd", Join(Molecular_QKD));
  Molecular_Crystal_Type crystal;
  Readn_Set_Molecular_Crystal(file.Name(), crystal, "QKD");
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(crystal.N_Free, 1);
  ASSERT_EQ(crystal.N_Mol, 2);
  const Molecule_Type& first = crystal.Mol[0];
  EXPECT_EQ(first.Molecule_Name, "first");
  EXPECT_EQ(first.Centre, (Mol_Vector{0.3f, 0.3f, 0.3f}));
  EXPECT_TRUE(first.Orient_Matrix_Set);
  EXPECT_TRUE(first.In_Crystal);
  const Molecule_Type& second = crystal.Mol[1];
  EXPECT_FLOAT_EQ(second.Centre[2], 0.3f);
  EXPECT_FLOAT_EQ(second.Orient_Angles[0], 10.0f);

  Readn_Set_Molecular_Crystal(file.Name(), crystal, "CIF");
  EXPECT_EQ(crystal.N_Mol, 0);
}

TEST(ReadQKDMolecules, BlocksOfAPhase) {
  Molecular_Crystal_Type crystal;
  const Lines plain = {"CELL 10 10 10 90 90 90", "! MOLE"};
  Read_QKD_Molecules(plain, Count(plain), crystal);
  EXPECT_EQ(crystal.N_Mol, 0);

  const Lines first_line = {"MOLE 1 a C", "C1 C 0 0 0", "MOLE 1 b C", "C1 C 1 1 1"};
  Reset_Formats_Error();
  Read_QKD_Molecules(first_line, Count(first_line), crystal);
  ASSERT_FALSE(Formats_Error) << Message();
  ASSERT_EQ(crystal.N_Mol, 2);
  EXPECT_EQ(crystal.Mol[1].Molecule_Name, "b");

  const Lines broken = {"MOLE 1 a C", "C1 C 0 0 0", "MOLE 1 b Q"};
  Read_QKD_Molecules(broken, Count(broken), crystal);
  EXPECT_EQ(Message(), "Coordinates Type for Molecule Unknown!");
  EXPECT_EQ(crystal.N_Mol, 1);
  EXPECT_EQ(crystal.Mol.size(), 1u);
}

// ============================================================================
// CIF reader
// ============================================================================
TEST(CIFItems, NumbersWithStandardDeviations) {
  const Lines lines = {"_cell_length_a 5.4311(2)", "_cell_length_b ?", "_cell_length_c 1 2",
                       "_diffrn_ambient_pressure 100(5)", "_cell_formula_units_Z 8"};
  Cell_Parameters cell{}, sigmas{};
  int32_t start = 1;
  Get_CIF_Cell_Items(lines, start, 5, cell, sigmas);
  EXPECT_FLOAT_EQ(cell[0], 5.4311f);
  EXPECT_FLOAT_EQ(sigmas[0], 0.0002f);
  EXPECT_FLOAT_EQ(cell[1], 1.0f);
  EXPECT_FLOAT_EQ(cell[2], 1.0f);
  EXPECT_FLOAT_EQ(cell[5], 90.0f);
  float p = 0, s = 0;
  start = 1;
  Get_CIF_Pressure(lines, start, 5, p, s);
  EXPECT_FLOAT_EQ(p, 0.0001f);
  EXPECT_FLOAT_EQ(s, 0.000005f);
  start = 1;
  Get_CIF_Pressure(Lines{"nothing"}, start, 1, p, s);
  EXPECT_FLOAT_EQ(p, 0.0f);
  EXPECT_FLOAT_EQ(s, 1e-5f);
  int32_t z = 0;
  start = 1;
  Get_CIF_Z(lines, start, 5, z);
  EXPECT_EQ(z, 8);
  float t = 0, w = 0;
  start = 1;
  Get_CIF_Temperature(lines, start, 5, t, s);
  EXPECT_FLOAT_EQ(t, 298.0f);
  start = 1;
  Get_CIF_Wavelength(lines, start, 5, w);
  EXPECT_FLOAT_EQ(w, 0.71073f);
}

TEST(CIFItems, SymbolsWithTheirSuffixes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'P n m a'", "P n m a"},          {"P n m a", ""},
      {"'F d -3 m S1'", "F d -3 m :1"},  {"'F d -3 m Z'", "F d -3 m"},
      {"'R -3 m H'", "R -3 m"},          {"'R -3 m R'", "R -3 m :R"},
      {"'R -3 m :H'", "R -3 m"},         {"'R -3 m :R'", "R -3 m :R"},
      {"\"P 21/c\"", "P 21/c"},          {"?", ""},
      {"'P 1'", "P 1"},                  {"'I 41/a m d Z'", "I 41/a m d"},
  };
  for (const auto& [value, expected] : cases) {
    std::string symbol;
    int32_t start = 1;
    Get_CIF_HM_Symbol(Lines{"_symmetry_space_group_name_H-M " + value}, start, 1, symbol, 20);
    EXPECT_EQ(symbol, expected) << value;
  }
  std::string symbol;
  int32_t start = 1;
  Get_CIF_HM_Symbol(Lines{"_space_group_name_H-M_alt", "'R -3 c H'"}, start, 2, symbol, 20);
  EXPECT_EQ(symbol, "R -3 c");
  start = 1;
  Get_CIF_Hall_Symbol(Lines{"_symmetry_space_group_name_Hall ?", "_space_group_name_Hall '-P 2ac 2n'"}, start, 2,
                      symbol);
  EXPECT_EQ(symbol, "-P 2ac 2n");
}

TEST(CIFItems, NamesTitleAndFormula) {
  std::string text;
  int32_t start = 1;
  Get_CIF_Chemical_Name(Lines{"_chemical_name_common ?", "_chemical_name_systematic 'iron oxide'"}, start, 2, text);
  EXPECT_EQ(text, "?");
  start = 1;
  Get_CIF_Chemical_Name(Lines{"_chemical_name_systematic 'iron oxide'"}, start, 1, text);
  EXPECT_EQ(text, "iron oxide");
  start = 1;
  Get_CIF_Title(Lines{"_publ_section_title", ";", " The structure of X", ";"}, start, 4, text);
  EXPECT_EQ(text, "The structure of X");
  start = 1;
  Get_CIF_Title(Lines{"_publ_section_title 'A title'"}, start, 1, text);
  EXPECT_EQ(text, "A title");

  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, float>>>> cases = {
      {"'Fe2 O3'", {{"Fe", 2}, {"O", 3}}},
      {"'C12 H22 O11'", {{"C", 12}, {"H", 22}, {"O", 11}}},
      {"'Fe S'", {{"Fe", 1}, {"S", 1}}},
      {"'Ca0.5 Sr0.5 Ti O3'", {{"Ca", 0.5f}, {"Sr", 0.5f}, {"Ti", 1}, {"O", 3}}},
      {"\"Fe S\"", {}},
      {"?", {}}};
  for (const auto& [value, expected] : cases) {
    int32_t count = -1;
    std::vector<std::string> symbols;
    std::vector<float> amounts;
    start = 1;
    Get_CIF_Formula(Lines{"_chemical_formula_sum " + value}, start, 1, count, symbols, amounts);
    ASSERT_EQ(count, static_cast<int32_t>(expected.size())) << value;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(symbols[k], expected[k].first) << value;
      EXPECT_FLOAT_EQ(amounts[k], expected[k].second) << value;
    }
  }
}

TEST(CIFItems, OperatorLoopsEndAtTheNextLoopOrName) {
  // Lines of a block and the operators read from it.
  const std::vector<std::pair<Lines, std::vector<std::string>>> cases = {
      {{"loop_", "_symmetry_equiv_pos_as_xyz", "'x, y, z'", "# comment", "'-x, -y, -z'", "", "'x+1/2, y, z'",
        "loop_", "_publ_author_name", "'International Tables Vol C'"},
       {"x, y, z", "-x, -y, -z", "x+1/2, y, z"}},
      // Unquoted operators, an id column before them, a comment after loop_.
      {{"loop_ # symmetry", "_space_group_symop_id", "_space_group_symop_operation_xyz", "1 x,y,z", "2 -x,-y,z",
        "_cell_length_a 5"},
       {"x,y,z", "-x,-y,z"}},
      // A row may run over two lines; the operator column need not be the last.
      {{"loop_", "_symmetry_equiv_pos_as_xyz", "_symmetry_equiv_pos_site_id", "x,y,z", "1", "-x,y,-z", "2"},
       {"x,y,z", "-x,y,-z"}},
      // A single operator outside a loop.
      {{"_symmetry_equiv_pos_as_xyz 'x,y,z'"}, {"x,y,z"}},
      // The name inside a text field is no item.
      {{"_publ_section_comment", ";", "_symmetry_equiv_pos_as_xyz 'x,y,z'", ";"}, {}},
  };
  for (const auto& [lines, expected] : cases) {
    int32_t count = 0;
    std::vector<std::string> ops;
    int32_t start = 1;
    Get_CIF_Symmetry_Operators(lines, start, Count(lines), count, ops);
    EXPECT_EQ(ops, expected) << lines[1];
    EXPECT_EQ(count, static_cast<int32_t>(expected.size()));
  }
}

TEST(CIFAtomSites, ColumnsRowsAndAnisotropicValues) {
  const Lines lines = {
      "loop_",
      "_atom_site_label",
      "_atom_site_type_symbol",
      "_atom_site_wyckoff_symbol",
      "_atom_site_fract_x",
      "_atom_site_fract_y",
      "_atom_site_fract_z",
      "_atom_site_U_iso_or_equiv",
      "O1 O2- a 0.1(1) 0.2 0.3 0.01(2)",
      "C1 C b 0.5 ? . 0.02",
      "C1 C c 0.6 0 0 0.03",
      "loop_ # anisotropic",
      "_atom_site_aniso_label",
      "_atom_site_aniso_U_11",
      "_atom_site_aniso_U_22",
      "_atom_site_aniso_U_33",
      "_atom_site_aniso_U_12",
      "_atom_site_aniso_U_13",
      "_atom_site_aniso_U_23",
      "C1 0.01 0.02 0.03 0 0 0",
      "C1 0.04 0.05 0.06 0 0 0",
      "Zz 0.04 0.05 0.06 0 0 0",
  };
  int32_t start = 1, count = 0;
  Atom_Site_List_Type atoms;
  Reset_Formats_Error();
  Get_CIF_Atom_Sites(lines, start, Count(lines), count, atoms);
  ASSERT_FALSE(Formats_Error) << Message();
  ASSERT_EQ(count, 3);
  const Atom_Site_Type& o = atoms.Atoms[0];
  EXPECT_EQ(o.Chem_Symbol, "O");
  EXPECT_EQ(o.Scat_Symbol, "O2-");
  EXPECT_FLOAT_EQ(o.Pos_Sigma[0], 0.1f);
  EXPECT_FLOAT_EQ(o.Ueq, 0.01f);
  EXPECT_FLOAT_EQ(o.Biso, 0.01f * 78.95683f);
  EXPECT_FLOAT_EQ(o.Biso_Sigma, 0.02f * 78.95683f);
  EXPECT_FLOAT_EQ(o.Occ, 1.0f);
  EXPECT_EQ(atoms.Atoms[1].Thermal_Kind, "aniso");
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Aniso[0], 0.01f);
  EXPECT_EQ(atoms.Atoms[1].Pos[1], 0.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[2].Aniso[0], 0.04f);
  EXPECT_EQ(atoms.Atoms[2].Biso, 0.0f);
}

TEST(CIFAtomSites, SymbolsFromLabelsOccupancyOrderAndErrors) {
  const Lines lines = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                       "_atom_site_occupancy", "O1 0 0 0 0.25", "Fe1 0.1 0 0 0.5", "Ow1 0.2 0 0 1.0", "Cl1 .3 0 0 ?"};
  int32_t start = 1, count = 0;
  Atom_Site_List_Type atoms;
  Get_CIF_Atom_Sites(lines, start, Count(lines), count, atoms);
  ASSERT_EQ(count, 4);
  // The fully occupied atom comes first, the occupancies relative to the largest.
  EXPECT_EQ(atoms.Atoms[0].Label, "Ow1");
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Ow");
  EXPECT_EQ(atoms.Atoms[2].Label, "O1");
  EXPECT_FLOAT_EQ(atoms.Atoms[2].Occ, 0.25f);
  EXPECT_EQ(atoms.Atoms[1].Chem_Symbol, "Fe");
  EXPECT_EQ(atoms.Atoms[3].Chem_Symbol, "Cl");
  EXPECT_EQ(atoms.Atoms[3].Scat_Symbol, "Cl");

  const Lines no_z = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "A 0 0"};
  start = 1;
  Get_CIF_Atom_Sites(no_z, start, Count(no_z), count, atoms);
  EXPECT_EQ(Message(), " Error reading atoms");
  EXPECT_EQ(atoms.Atom_Count, 0);
}

const Lines Rutile_CIF = {
    "data_global",
    "_journal_name_full ?",
    "data_rutile",
    "_cell_length_a 4.5937(1)",
    "_cell_length_b 4.5937(1)",
    "_cell_length_c 2.9587(1)",
    "_cell_angle_alpha 90",
    "_cell_angle_beta 90",
    "_cell_angle_gamma 90",
    "_symmetry_space_group_name_H-M 'P 42/m n m'",
    "loop_",
    "_atom_site_label",
    "_atom_site_fract_x",
    "_atom_site_fract_y",
    "_atom_site_fract_z",
    "_atom_site_B_iso_or_equiv",
    "Ti 0 0 0 0.4",
    "O 0.3048(2) 0.3048(2) 0 0.5",
    "",
    "data_second",
    "_cell_length_a 3",
    "_cell_length_b 3",
    "_cell_length_c 3",
    "loop_",
    "_symmetry_equiv_pos_as_xyz",
    "'x,y,z'",
    "'-x,-y,-z'",
    "",
    "loop_",
    "_atom_site_label",
    "_atom_site_fract_x",
    "_atom_site_fract_y",
    "_atom_site_fract_z",
    "Na 0.1 0.2 0.3",
};

TEST_F(ReadCIFPhase, BlocksCellGroupAndOccupancies) {
  Read_CIF_Phase(Rutile_CIF, Count(Rutile_CIF), cell, group, atoms);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[2], 2.9587f);
  EXPECT_FLOAT_EQ(cell.Cell_Len_Sig[0], 0.0001f);
  EXPECT_EQ(group.Number, 136);
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[0].Mult, 2);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 2.0f / 16.0f);
  EXPECT_EQ(atoms.Atoms[1].Mult, 4);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 0.25f);
  EXPECT_NEAR(atoms.Atoms[1].Biso, 0.5f, 1e-5f);

  Read_CIF_Phase(Rutile_CIF, Count(Rutile_CIF), cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(group.Multiplicity, 2);
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f);
  EXPECT_FLOAT_EQ(cell.Cell_Ang[0], 90.0f);

  Read_CIF_Phase(Rutile_CIF, Count(Rutile_CIF), cell, group, atoms, std::nullopt, 3);
  EXPECT_EQ(Message(), " Error reading atoms");
}

TEST_F(ReadCIFPhase, MissingSymmetryAndTooManyBlocks) {
  const Lines no_symmetry = {"data_x", "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                             "_atom_site_fract_z", "A 0 0 0"};
  Read_CIF_Phase(no_symmetry, Count(no_symmetry), cell, group, atoms);
  EXPECT_EQ(Message(), " => No Space Group/No Symmetry information in this file");
  EXPECT_EQ(atoms.Atom_Count, 1);

  Lines blocks;
  for (int k = 0; k < 250; ++k) blocks.push_back("data_" + std::to_string(k));
  Reset_Formats_Error();
  Read_CIF_Phase(blocks, Count(blocks), cell, group, atoms);
  EXPECT_EQ(Message(), " => Too many phases in this file");
}

TEST_F(ReadCIFPhase, UIsotropicToBAndAnisotropicToBeta) {
  const Lines lines = {"data_x",
                       "_cell_length_a 5",
                       "_cell_length_b 6",
                       "_cell_length_c 7",
                       "_symmetry_space_group_name_H-M 'P 1'",
                       "loop_",
                       "_atom_site_label",
                       "_atom_site_fract_x",
                       "_atom_site_fract_y",
                       "_atom_site_fract_z",
                       "_atom_site_U_iso_or_equiv",
                       "A 0.1 0.2 0.3 0.01",
                       "B 0.2 0.2 0.3 0.01",
                       "loop_",
                       "_atom_site_aniso_label",
                       "_atom_site_aniso_U_11",
                       "_atom_site_aniso_U_22",
                       "_atom_site_aniso_U_33",
                       "_atom_site_aniso_U_23",
                       "_atom_site_aniso_U_13",
                       "_atom_site_aniso_U_12",
                       "B 0.01 0.02 0.03 0.004 0.005 0.006"};
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_NEAR(atoms.Atoms[0].Biso, 0.7896f, 1e-4f);
  EXPECT_EQ(atoms.Atoms[1].Biso, 0.0f);
  EXPECT_EQ(atoms.Atoms[1].Aniso_Kind, "beta");
  const Tensor_Six beta = U_To_Beta({0.01f, 0.02f, 0.03f, 0.006f, 0.005f, 0.004f}, cell);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(atoms.Atoms[1].Aniso[k], beta[k]);
}

TEST(WildCIFFiles, AreReadOrRefusedWithAMessage) {
  // CIF files written by many programs (Debian's pymatgen-test-files, when installed).
  const std::filesystem::path dir = "/usr/share/doc/pymatgen-test-files";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) GTEST_SKIP() << "no CIF files from the wild here";
  int read = 0, refused = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cif" && ext != ".mcif") continue;
    File_Lines_Type file;
    Load_File_Lines(entry.path().string(), file);
    int32_t blocks = 0;
    for (const auto& line : file.Text_Lines) {
      const std::string head = Lower_Case(Strip_Text(line).substr(0, 11));
      blocks += head.compare(0, 5, "data_") == 0 && head != "data_global";
    }
    for (int32_t phase = 1; phase <= std::max(blocks, 1); ++phase) {
      Cell_Type cell;
      Space_Group_Type group;
      Atom_Site_List_Type atoms;
      Readn_Set_Crystal_Structure(entry.path().string(), cell, group, atoms, "CIF", phase, nullptr, &file);
      if (Formats_Error) {
        ++refused;
        EXPECT_FALSE(Message().empty()) << entry.path();
      } else {
        ++read;
        EXPECT_EQ(atoms.Atom_Count, static_cast<int32_t>(atoms.Atoms.size())) << entry.path();
      }
    }
  }
  EXPECT_GT(read, refused);
}

Lines CIF_With_Symbol(const std::string& value) {
  return {"data_x",
          "_cell_length_a 5.467",
          "_cell_length_b 5.467",
          "_cell_length_c 5.467",
          "_cell_angle_alpha 53.74",
          "_cell_angle_beta 53.74",
          "_cell_angle_gamma 53.74",
          "_symmetry_space_group_name_H-M " + value,
          "loop_",
          "_atom_site_label",
          "_atom_site_fract_x",
          "_atom_site_fract_y",
          "_atom_site_fract_z",
          "V1 0.1 0.2 0.3"};
}

TEST_F(ReadCIFPhase, CellValuesThatAreNotFiniteAreRefused) {
  for (const std::string value : {"nan", "NaN", "inf", "-Infinity", "1e999", "nan(0.1)"}) {
    Lines lines = CIF_With_Symbol("'P 1'");
    lines[4] = "_cell_angle_alpha " + value;
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Reset_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_EQ(Message(), " => Cell parameter _cell_angle_alpha is not a finite number at line 5") << value;
  }
  // Unknown values keep their defaults, as before.
  Lines unknown = CIF_With_Symbol("'P 1'");
  unknown[1] = "_cell_length_a ?";
  Reset_Formats_Error();
  Read_CIF_Phase(unknown, Count(unknown), cell, group, atoms);
  EXPECT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 1.0f);
  // From a file, the message names it.
  Lines bad = CIF_With_Symbol("'P 1'");
  bad[2] = "_cell_length_b inf";
  Temp_File file("nan_cell.cif", Join(bad));
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
  const std::string expected = " => Cell parameter _cell_length_b is not a finite number at line 3 of " + file.Name();
  EXPECT_EQ(Message(), expected.substr(0, Formats_Error_Message_Length));
}

TEST_F(ReadCIFPhase, SettingSuffixesChooseTheTabulatedSetting) {
  // Symbol value, number, multiplicity and setting code of the group built.
  const std::vector<std::tuple<std::string, int32_t, int32_t, std::string>> cases = {
      {"'R -3 c R'", 167, 12, "R"},       {"'R -3 c :R'", 167, 12, "R"},    {"'R-3c:r'", 167, 12, "R"},
      {"'R -3 c:R'", 167, 12, "R"},       {"'R -3 c'", 167, 12, "R"},       {"'F d -3 m :1'", 227, 192, "1"},
      {"'F d -3 m S1'", 227, 192, "1"},
      {"'F d -3 m'", 227, 192, "2"},      {"'F d -3 m :2'", 227, 192, "2"}, {"'P n n n :2'", 48, 8, "2"},
      {"'P n n n :1'", 48, 8, "1"},       {"'P 4/n :1'", 85, 8, "1"},       {"'p 4/N: 1'", 85, 8, "1"},
      {"'P 21/c :1'", 14, 4, "b1"},
  };
  const auto group_of = [](const std::string& value) {
    const Lines lines = CIF_With_Symbol(value);
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Reset_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    return group;
  };
  for (const auto& [value, number, multiplicity, choice] : cases) {
    const Space_Group_Type group = group_of(value);
    ASSERT_FALSE(Formats_Error) << value;
    EXPECT_EQ(group.Number, number) << value;
    EXPECT_EQ(group.Multiplicity, multiplicity) << value;
    EXPECT_EQ(group.Setting_Choice, choice) << value;
  }
  // Hexagonal axes named for the rhombohedral cell of the block: refused.
  for (const std::string value : {"'R -3 c H'", "'R -3 c :H'"}) {
    EXPECT_EQ(group_of(value).Multiplicity, 0) << value;
    EXPECT_TRUE(Formats_Error) << value;
    EXPECT_NE(Message().find("is on hexagonal axes, but the cell is rhombohedral"), std::string::npos) << Message();
  }
  // The two origin choices differ in their operators, not only in their codes.
  const Space_Group_Type one = Group_Of("P n n n:1");  // the builder alone drops the choice of a symbol
  Space_Group_Type read;
  Cell_Type cell;
  Atom_Site_List_Type atoms;
  const Lines lines = CIF_With_Symbol("'P n n n :1'");
  Read_CIF_Phase(lines, Count(lines), cell, read, atoms);
  EXPECT_FALSE(Equal_SpaceGroups(one, read));
  Space_Group_Type table;
  Set_SpaceGroup("P N N N:1", table, std::nullopt, std::nullopt, "HMS");
  EXPECT_TRUE(Equal_SpaceGroups(table, read));
}

TEST_F(StructureReaders, SettingSuffixesInQKDAndControlFiles) {
  for (const std::string symbol : {"R -3 c R", "R -3 c :R", "R-3c:r"}) {
    const Lines qkd = {"CELL 5.467 5.467 5.467 53.74 53.74 53.74", "SPGR " + symbol, "ATOM V1 V 0.1 0.2 0.3"};
    Reset_Formats_Error();
    Read_QKD_Phase(qkd, Count(qkd), cell, group, atoms);
    ASSERT_FALSE(Formats_Error) << Message();
    EXPECT_EQ(group.Multiplicity, 12) << symbol;
    EXPECT_EQ(group.Setting_Choice, "R") << symbol;
  }
  // A number reads its own choice, as the builder does.
  const Lines number = {"CELL 8 8 8 90 90 90", "SPGR 227:1", "ATOM Si Si 0 0 0"};
  Read_QKD_Phase(number, Count(number), cell, group, atoms);
  EXPECT_EQ(group.Setting_Choice, "1");
  // The space-group line of a control file.
  Lines pcr = Two_Phase_PCR;
  pcr[11] = "F d -3 m :1              <--Space group symbol";
  Reset_Formats_Error();
  Read_PCR_Phase(pcr, Count(pcr), cell, group, atoms);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(group.Number, 227);
  EXPECT_EQ(group.Setting_Choice, "1");
}

TEST(FuzzRegressions, InputsThatOnceStoppedARunEndCleanly) {
  // Inputs found by the fuzz targets: undefined behaviour (run under the sanitizers),
  // or seconds spent before nothing was built. Each now ends with a refused group.
  const std::map<std::string, std::string> expected = {
      {"cif_slow_generators.cif", " The above operator is wrong: -X,Y+1/2,-Z+1/-9989999999999999Z+19/9"},
      {"shelx_symm_closure_overflow.res", " The above operator is wrong: -X,Y+1/2,-Z+1/-9989999999999999Z+19/9"},
      {"shelx_symm_denominator_overflow_1.res", " Invalid character... = in operator string"},
      {"shelx_symm_denominator_overflow_2.res", " The above operator is wrong: -X,Y+1/2,-Z+1/0.5678 0.9012 11.00000 0.02"},
  };
  const std::filesystem::path dir = std::filesystem::path(ORVL_SOURCE_DIR) / "fuzz" / "regressions";
  int32_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string kind = name.substr(0, name.find('_'));
    const std::string mode = kind == "shelx" ? "SHX" : kind == "cif" ? "CIF" : kind == "pcr" ? "PCR" : "QKD";
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(entry.path().string(), cell, group, atoms, mode);
    EXPECT_EQ(atoms.Atom_Count, static_cast<int32_t>(atoms.Atoms.size())) << name;
    const auto e = expected.find(name);
    if (e == expected.end()) continue;
    ++seen;
    EXPECT_TRUE(Symmetry_Error) << name;
    EXPECT_EQ(Symmetry_Error_Text, e->second) << name;
    EXPECT_EQ(group.Multiplicity, 0) << name;
  }
  EXPECT_EQ(seen, static_cast<int32_t>(expected.size()));
}

// ============================================================================
// SHELX reader
// ============================================================================
Lines SHELX_Lines(const std::string& lattice, const Lines& symm, const Lines& atoms) {
  Lines lines = {"TITL test", "CELL 0.71073 5.0 6.0 7.0 90 100 90", "ZERR 4 0.001 0.002 0.003 0 0.01 0",
                 "LATT " + lattice};
  lines.insert(lines.end(), symm.begin(), symm.end());
  lines.push_back("SFAC C H O");
  lines.push_back("UNIT 8 16 4");
  lines.push_back("FVAR 1.0 0.6");
  lines.insert(lines.end(), atoms.begin(), atoms.end());
  lines.push_back("HKLF 4");
  lines.push_back("END");
  return lines;
}

TEST_F(ReadSHELXPhase, LatticeCodes) {
  const std::vector<std::tuple<std::string, Lines, int32_t, char>> cases = {
      {"-1", {}, 1, 'P'}, {"1", {}, 2, 'P'}, {"4", {"SYMM -X,-Y,Z"}, 16, 'F'}, {"-5", {}, 2, 'A'}};
  for (const auto& [lattice, symm, multiplicity, letter] : cases) {
    const Lines lines = SHELX_Lines(lattice, symm, {"C1 1 0.1234 0.5678 0.9012 11.00000 0.02"});
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Reset_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_FALSE(Formats_Error);
    EXPECT_EQ(group.Multiplicity, multiplicity) << lattice;
    EXPECT_EQ(group.Lattice_Letter, std::string(1, letter)) << lattice;
    EXPECT_FLOAT_EQ(cell.Cell_Ang[1], 100.0f);
    EXPECT_FLOAT_EQ(cell.Cell_Len_Sig[2], 0.003f);
  }
}

TEST_F(ReadSHELXPhase, AtomsOccupanciesAndRidingHydrogens) {
  const Lines lines = SHELX_Lines("-1", {}, {
                                                "C1 1 0.1234 0.5678 0.9012 11.00000 0.02",
                                                "O1 3 0.1 0.2 0.3 10.5 0.05 0.06 =",
                                                "  0.04 0.001 0.002 0.003",
                                                "H1A 2 0.1 0.2 0.3 11.0 -1.2",
                                                "C2 1 10.25 0.2 0.3 21.0 0.03",
                                                "H2A 2 0.1 0.2 0.3 -21.0 -1.5",
                                                "H2B 2 0.1 0.2 0.3 11.0 -1.5",
                                                "Q1 1 0.1 0.2 0.3 11.0 0.05 1.23",
                                                "Carbon5 1 0.1 0.2 0.3",
                                                "C9 7 0.1 0.2 0.3",
                                            });
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_EQ(atoms.Atom_Count, 9);
  const auto& a = atoms.Atoms;
  EXPECT_EQ(a[0].Chem_Symbol, "C");
  EXPECT_FLOAT_EQ(a[0].Occ, 1.0f);
  EXPECT_FLOAT_EQ(a[0].Ueq, 0.02f);
  EXPECT_NEAR(a[0].Biso, 1.5791f, 1e-4f);
  EXPECT_EQ(a[1].Thermal_Kind, "aniso");
  EXPECT_EQ(a[1].Aniso_Kind, "beta");
  EXPECT_FLOAT_EQ(a[1].Occ, 0.5f);
  const Tensor_Six beta = U_To_Beta({0.05f, 0.06f, 0.04f, 0.003f, 0.002f, 0.001f}, cell);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(a[1].Aniso[k], beta[k]);
  EXPECT_EQ(a[2].Chem_Symbol, "H");
  EXPECT_NEAR(a[2].Ueq, 1.2f * a[1].Ueq, 1e-6f);  // rides on O1, the nearest non-hydrogen atom
  EXPECT_FLOAT_EQ(a[3].Pos[0], 0.25f);
  EXPECT_FLOAT_EQ(a[3].Occ, 0.6f);
  EXPECT_FLOAT_EQ(a[4].Occ, -0.4f);
  EXPECT_FLOAT_EQ(a[4].Ueq, 0.045f);
  EXPECT_FLOAT_EQ(a[5].Ueq, 0.045f);
  EXPECT_EQ(a[6].Label, "Q1");
  EXPECT_EQ(a[7].Label, "Carb");
  EXPECT_EQ(a[8].Label, "C9");
  EXPECT_EQ(a[8].Chem_Symbol, "");  // SFAC slot 7 holds no name
}

TEST_F(ReadSHELXPhase, AtomsWithNumbersThatAreNotFiniteAreRefused) {
  for (const std::string atom : {"C2 1 nan 0.2 0.3 11.0 0.02", "C2 1 0.1 0.2 -inf", "C2 1 0.1 0.2 0.3 NaN 0.02"}) {
    const Lines lines = SHELX_Lines("-1", {}, {"C1 1 0.1 0.2 0.3 11.0 0.02", atom});
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Reset_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_EQ(Message(), " => Atom C2 has a value that is not a finite number at line 9") << atom;
    EXPECT_EQ(atoms.Atom_Count, 0) << atom;
  }
  const Lines lines = SHELX_Lines("-1", {}, {"C1 1 nan 0.2 0.3 11.0 0.02"});
  Temp_File file("nan_atom.ins", Join(lines));
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "SHX");
  const std::string expected = " => Atom C1 has a value that is not a finite number at line 8 of " + file.Name();
  EXPECT_EQ(Message(), expected.substr(0, Formats_Error_Message_Length));
}

TEST_F(ReadSHELXPhase, SymmetryThatFormsNoGroupIsRefused) {
  // Rotations that are not unimodular or of no finite order build no group; the atoms
  // are read all the same.
  for (const std::string symm : {"SYMM X,Y,Z+1/23Z", "SYMM 2X+Y,X+Y,Z", "SYMM X,-Y,Z"}) {
    const Lines lines = SHELX_Lines("-1", {symm, "SYMM 2X+3Y,-X-2Y,Z"}, {"C1 1 0.1 0.2 0.3 11.0 0.02"});
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_TRUE(Symmetry_Error) << symm;
    EXPECT_GT(Len_Trim(Symmetry_Error_Text), 0u) << symm;
    EXPECT_EQ(group.Multiplicity, 0) << symm;
    EXPECT_EQ(atoms.Atom_Count, 1) << symm;
  }
}

TEST_F(ReadSHELXPhase, InstructionsAreNotAtomsAndOrderMatters) {
  const Lines lines = {"TITL x", "ZERR 4 0.001 0.002 0.003 0 0 0", "CELL 0.7 5 5 5 90 90 90", "SFAC C",
                       "UNIT 8 16 4 4", "C1 1 0.1 0.2 0.3 11 0.02"};
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(cell.Cell_Len_Sig[0], 0.0f);  // ZERR before CELL is not found
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Label, "C1");
  EXPECT_EQ(group.Multiplicity, 2);  // LATT absent: 1, centrosymmetric P
}

TEST(SHELXInstructions, ReadersOfTheirOwn) {
  const Lines lines = SHELX_Lines("1", {"SYMM -X,Y+1/2,-Z+1/2", "SYMM X,-Y,Z"}, {});
  int32_t start = 1, count = 0;
  std::string title;
  Get_SHELX_Title(lines, start, Count(lines), title);
  EXPECT_EQ(title, "test");
  Cell_Parameters cell{}, sigmas{};
  float wavelength = 0;
  int32_t z = 0;
  Get_SHELX_Cell(lines, start, Count(lines), cell, &sigmas, &wavelength, &z);
  EXPECT_FLOAT_EQ(wavelength, 0.71073f);
  EXPECT_EQ(z, 4);
  std::vector<std::string> texts;
  Get_SHELX_Symmetry(lines, start, Count(lines), count, texts);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(texts[1], "X,-Y,Z");
  EXPECT_EQ(start, 7);
  std::vector<std::string> names;
  std::vector<float> amounts;
  Get_SHELX_Content(lines, start, Count(lines), count, names, &amounts);
  EXPECT_EQ(names, (std::vector<std::string>{"C", "H", "O"}));
  EXPECT_EQ(amounts, (std::vector<float>{8, 16, 4}));
  std::vector<float> fv;
  Get_SHELX_Free_Variables(lines, start, Count(lines), count, fv);
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(fv[1], 0.6f);
  EXPECT_EQ(fv[2], 0.0f);
  start = 1;
  Get_SHELX_Free_Variables(Lines{"nothing"}, start, 1, count, fv);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(fv[0], 1.0f);
  int32_t code = 0;
  start = 1;
  Get_SHELX_Lattice(Lines{"LATT 2 3"}, start, 1, code);
  EXPECT_EQ(code, 1);
}

// ============================================================================
// Control-file phases
// ============================================================================
TEST_F(ReadPCRPhase, CellGroupAndAtoms) {
  Read_PCR_Phase(Two_Phase_PCR, Count(Two_Phase_PCR), cell, group, atoms);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.431f);
  EXPECT_EQ(group.Multiplicity, 192);
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[0].Label, "Si");
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Si");
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Biso, 0.49524f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 0.04167f);
  EXPECT_EQ(atoms.Atoms[0].Thermal_Kind, "isotr");
  EXPECT_EQ(atoms.Atoms[0].Mult, 8);
  EXPECT_EQ(atoms.Atoms[1].Thermal_Kind, "aniso");
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Aniso[5], 0.0006f);

  Read_PCR_Phase(Two_Phase_PCR, Count(Two_Phase_PCR), cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 3.615f);
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Cu");

  cell = Cell_Of(1, 1, 1);
  Read_PCR_Phase(Two_Phase_PCR, Count(Two_Phase_PCR), cell, group, atoms, std::nullopt, 3);
  EXPECT_FALSE(Formats_Error);
  EXPECT_EQ(atoms.Atom_Count, 0);
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 1.0f);
}

TEST_F(ReadPCRPhase, Failures) {
  Lines lines = Two_Phase_PCR;
  lines[20] = "   5.431000   5.431000   5.431000  90.000000  90.000000  90.000000  1 2 3";
  Reset_Formats_Error();
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " => Problems reading Cell Parameters on PCR file");

  lines = Two_Phase_PCR;
  lines[11] = "                   <--Space group symbol";
  Reset_Formats_Error();
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " => Problems reading Space group on PCR file");

  lines = Two_Phase_PCR;
  lines.insert(lines.begin() + 1, "NPATT 1 1");
  Reset_Formats_Error();
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " No Phase information was found in this PCR file. Please, check it!");

  lines.insert(lines.begin() + 2, "!Nph Dum Ias Nre Cry Opt Aut");
  lines.insert(lines.begin() + 3, "   1   0   0   0   0   0   1");
  Reset_Formats_Error();
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(atoms.Atom_Count, 2);
}

TEST_F(ReadPCRPhase, TheAtomCountIsReadFromTheLeftAdjustedLine) {
  // The first five characters after the leading blanks hold the count, however far
  // the line is indented; numbers beyond them are not the count.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"   2   0   0 0.0 0.0 1.0", 2},
      {"        2   0   0 0.0", 2},
      {"2", 2},
      {"      1   0   0", 1},
      {"     12345 9", 2},  // 12345 atoms cannot be in the window: only the two found are kept
  };
  for (const auto& [text, expected] : cases) {
    Lines lines = Two_Phase_PCR;
    lines[9] = text;
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Reset_Formats_Error();
    Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_FALSE(Formats_Error) << text;
    EXPECT_EQ(atoms.Atom_Count, expected) << text;
  }
}

TEST_F(ReadPCRPhase, AWindowThatEndsEarlyKeepsOnlyTheAtomsFound) {
  Lines lines = Two_Phase_PCR;
  lines[26] = "   3   0   0";
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 2);
  EXPECT_FALSE(Formats_Error);
  EXPECT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms.size(), 1u);
}

// ============================================================================
// CIF writer
// ============================================================================
struct Structure {
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
};

Structure Test_Structure() {
  Structure s;
  s.cell = Cell_Of(5.4321f, 6.0f, 7.0f, 90.0f, 101.5f, 90.0f);
  s.cell.Cell_Len_Sig = {0.0003f, 0, 0};
  s.group = Group_Of("P 21/c");
  Allocate_Atom_List(3, s.atoms);
  auto& a = s.atoms.Atoms;
  a[0].Label = "Fe1";
  a[0].Scat_Symbol = "Fe3+";
  a[0].Chem_Symbol = "Fe";
  a[0].Pos = {0.0f, 0.0f, 0.0f};
  a[0].Mult = 2;
  a[0].Occ = 0.5f;
  a[0].Biso = 1.0f;
  a[1].Label = "O1";
  a[1].Scat_Symbol = "O";
  a[1].Chem_Symbol = "O";
  a[1].Pos = {0.12345f, -0.25f, 0.5f};
  a[1].Pos_Sigma = {0.00012f, 0.0f, 0.0f};
  a[1].Mult = 4;
  a[1].Occ = 0.5f;
  a[1].Thermal_Kind = "aniso";
  a[1].Aniso_Kind = "u_ij";
  a[1].Aniso = {0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
  a[2].Label = "O2";
  a[2].Scat_Symbol = "O";
  a[2].Chem_Symbol = "O";
  a[2].Pos = {0.3f, 0.3f, 0.3f};
  a[2].Mult = 4;
  a[2].Occ = 0.25f;
  a[2].Biso = 0.5f;
  return s;
}

TEST_F(WriteCIF, StructuralDataForm) {
  const Structure s = Test_Structure();
  Temp_File file("written.cif");
  Write_CIF_Submission_Form(file.Name(), 2, "  my block  ", s.cell, s.group, s.atoms);
  const Lines lines = file.Read();
  ASSERT_GT(lines.size(), 30u);
  EXPECT_EQ(lines[0], std::string(66, '#'));
  EXPECT_EQ(lines[4], "data_  my block");
  auto find = [&](std::string_view head) {
    for (const auto& l : lines)
      if (l.compare(0, head.size(), head) == 0) return l;
    return std::string("(missing)");
  };
  EXPECT_EQ(find("_cell_length_a"), Pad_Text("_cell_length_a", 37) + "5.4321(3)");
  EXPECT_EQ(find("_cell_volume").size(), 45u);
  EXPECT_EQ(find("_symmetry_space_group_name_H-M"), "_symmetry_space_group_name_H-M       'P 21/c'");
  EXPECT_EQ(find(" Fe1"), " Fe1                   Fe3+  0.00000  0.00000  0.00000  0.01267  1.00000 Uiso");
  EXPECT_EQ(find(" O1 ").substr(0, 48), " O1                    O  0.12345(12) -0.2500  0");
  EXPECT_NE(find(" O1 ").find(" Uani"), std::string::npos);
  EXPECT_EQ(find(" O2 "), " O2                    O  0.30000  0.30000  0.30000  0.00633  0.25000 Uiso");
  int unknown = 0;
  for (const auto& l : lines)
    if (l.find('?') != std::string::npos) ++unknown;
  EXPECT_EQ(unknown, 1);
  EXPECT_EQ(lines.back().substr(0, 3), " O1");

  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(group.Number, 14);
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.4321f);
  ASSERT_EQ(atoms.Atom_Count, 3);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Pos[0], 0.12345f);
  EXPECT_EQ(atoms.Atoms[1].Thermal_Kind, "aniso");
}

TEST_F(WriteCIF, SettingSuffixesInOneFormAndReadBack) {
  // Tabulated symbol (as the builder returns it) and mode, the symbol written.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"R -3 C:R", "HMS", "R -3 c :R"}, {"R -3 c", "", "R -3 c :H"},  {"P N N N:1", "HMS", "P n n n :1"},
      {"P n n n", "", "P n n n :2"},    {"P 21/c", "", "P 21/c"},     {"F d -3 m:1", "HMS", "F d -3 m :1"},
  };
  Structure s = Test_Structure();
  for (const auto& [symbol, mode, written] : cases) {
    s.group = Space_Group_Type{};
    if (mode.empty()) {
      Set_SpaceGroup(symbol, s.group);
    } else {
      Set_SpaceGroup(symbol, s.group, std::nullopt, std::nullopt, mode);
    }
    ASSERT_FALSE(Symmetry_Error) << symbol;
    // A rhombohedral group is read back with a cell on its own axes.
    if (symbol == "R -3 C:R") Set_Cell_Metrics({5.467f, 5.467f, 5.467f}, {53.74f, 53.74f, 53.74f}, s.cell);
    if (symbol == "R -3 c") Set_Cell_Metrics({4.95f, 4.95f, 14.0f}, {90.0f, 90.0f, 120.0f}, s.cell);
    Temp_File file("suffix.cif");
    Write_CIF_Submission_Form(file.Name(), 2, "x", s.cell, s.group, s.atoms);
    std::string line;
    for (const auto& l : file.Read())
      if (l.rfind("_symmetry_space_group_name_H-M", 0) == 0) line = l;
    EXPECT_EQ(line, "_symmetry_space_group_name_H-M       '" + written + "'") << symbol;
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
    EXPECT_TRUE(Equal_SpaceGroups(group, s.group)) << symbol;
  }
}

TEST_F(WriteCIF, EmptyListAndBlankName) {
  Structure s = Test_Structure();
  s.atoms = Atom_Site_List_Type{};
  Temp_File file("empty_list.cif");
  Write_CIF_Submission_Form(file.Name(), 2, "", s.cell, s.group, s.atoms);
  const Lines lines = file.Read();
  EXPECT_EQ(lines[4], "data_?");
  EXPECT_EQ(lines.back(), "    _atom_site_adp_type");
}

TEST_F(WriteCIF, SubmissionForms) {
  const Structure s = Test_Structure();
  for (int32_t form : {0, 1}) {
    Temp_File file("form.cif");
    Write_CIF_Submission_Form(file.Name(), form, "x", s.cell, s.group, s.atoms);
    const std::string text = Join(file.Read());
    EXPECT_EQ(text.find("data_global") != std::string::npos, true);
    EXPECT_EQ(text.find("_pd_") != std::string::npos, form == 1) << form;
    EXPECT_EQ(text.find("_exptl_crystal_description") != std::string::npos, form == 0) << form;
    EXPECT_EQ(text.find("_reflns_number_total") != std::string::npos, form == 0) << form;
    EXPECT_NE(text.find("\n#" + std::string(78, '=') + "\n"), std::string::npos);
    EXPECT_NE(text.find("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ \n"), std::string::npos);
    if (form == 0) {
      EXPECT_EQ(text.substr(0, 79), std::string(78, '#') + "\n");
    }
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
    ASSERT_FALSE(Formats_Error) << Message();
    EXPECT_EQ(atoms.Atom_Count, 3);
  }
}

TEST_F(WriteCIF, SubmissionFormsLineByLine) {
  // The whole single-crystal and powder forms of the test structure, fixed lines and
  // trailing blanks included.
  const Structure s = Test_Structure();
  for (int32_t form : {0, 1}) {
    Temp_File file("form_lines.cif");
    Write_CIF_Submission_Form(file.Name(), form, "x", s.cell, s.group, s.atoms);
    std::ifstream written(file.path, std::ios::binary);
    std::ifstream expected(std::string(ORVL_TEST_DATA) + "/cif_submission_form_" + std::to_string(form) + ".cif",
                           std::ios::binary);
    ASSERT_TRUE(expected.good()) << form;
    std::string a, b;
    for (int32_t line = 1; std::getline(expected, b); ++line) {
      ASSERT_TRUE(static_cast<bool>(std::getline(written, a))) << "form " << form << " ends before line " << line;
      EXPECT_EQ(a, b) << "form " << form << ", line " << line;
    }
    EXPECT_FALSE(static_cast<bool>(std::getline(written, a))) << "form " << form << " has more lines";
  }
}

TEST_F(WriteCIF, SubmissionFormLoopsArePaddedAsWholeLines) {
  const Structure s = Test_Structure();
  Temp_File file("form_loops.cif");
  Write_CIF_Submission_Form(file.Name(), 0, "x", s.cell, s.group, s.atoms);
  const Lines lines = file.Read();
  // Loop item lines, indent included, padded to the width of their loop.
  const std::vector<std::string> expected = {
      "    _atom_type_symbol               ",  "    _geom_bond_atom_site_label_1  ",
      "    _geom_bond_publ_flag          ",    "    _geom_contact_atom_site_label_1 ",
      "_geom_angle                   ",        "_geom_torsion_atom_site_label_1 ",
      "_geom_hbond_atom_site_label_D ",        "    ?    ?    ?    ?    ?      ?    ",
      "    _atom_site_aniso_U_11  ",
  };
  for (const auto& line : expected) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  // Every loop of the fixed sections has one "?" per item name.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "loop_") continue;
    std::size_t names = 0, k = i + 1;
    while (k < lines.size() && Strip_Text(lines[k]).rfind('_', 0) == 0) ++names, ++k;
    // Rows of unknown values only (the author loop spreads its values over text fields).
    if (k >= lines.size() || lines[k].find_first_not_of("? ") != std::string::npos) continue;
    const std::string row = lines[k];
    EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), '?')), names) << lines[i + 1];
  }
  // The 79-character rule stands once, after the requested category.
  const std::string long_rule = "#" + std::string(78, '=');
  EXPECT_EQ(std::count(lines.begin(), lines.end(), long_rule), 1);
  const auto at = std::find(lines.begin(), lines.end(), long_rule);
  ASSERT_NE(at, lines.begin());
  EXPECT_EQ(std::prev(at)->rfind("_publ_requested_category", 0), 0u);
}

TEST_F(WriteCIF, PowderProfileTemplate) {
  Temp_File file("profile.cif");
  Write_CIF_Powder_Profile(file.Name(), 5);
  Lines lines = file.Read();
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[2], "_pd_block_id         5");
  Write_CIF_Powder_Profile(file.Name(), 0);
  EXPECT_EQ(file.Read()[2], "_pd_block_id      ?");
  Write_CIF_Powder_Profile(file.Name(), 1000);
  EXPECT_EQ(file.Read()[2], "_pd_block_id       ***");
}

TEST_F(WriteCIF, AnUnwritableFileIsAFatalError) {
  const Structure s = Test_Structure();
  testing::internal::CaptureStderr();
  try {
    Write_CIF_Submission_Form("/nonexistent/dir/x.cif", 2, "x", s.cell, s.group, s.atoms);
    ADD_FAILURE() << "the writer returned";
  } catch (const Fatal_Library_Error& e) {
    EXPECT_EQ(e.Status, 1);
    EXPECT_NE(std::string(e.what()).find("x.cif"), std::string::npos) << e.what();
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("x.cif"), std::string::npos);
}

// ============================================================================
// QKD writer
// ============================================================================
TEST_F(WriteQKD, LayoutAndRoundTrip) {
  Structure s = Test_Structure();
  s.atoms.Atoms[0].Info = "iron site";
  Temp_File file("written.qkd");
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, file.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD(unit, s.cell, s.group, s.atoms, "a title");
  Close_Unit(unit);
  const Lines lines = file.Read();
  EXPECT_EQ(lines[0], "TITLE a title");
  EXPECT_EQ(lines[1], "!  Automatically generated QKD file (Write_QKD)");
  EXPECT_EQ(lines[3].substr(0, 21), "Cell  5.4321(3)      ");
  EXPECT_EQ(lines[4], "!     Space Group #  14");
  EXPECT_EQ(lines[5], "Spgr  P 21/c              ");
  EXPECT_EQ(lines[6].substr(0, 11), "!      Atom");
  EXPECT_EQ(lines[7].substr(0, 15), "Atom     Fe1  F");
  EXPECT_EQ(lines[8].substr(0, 40), "Atom      O1  O     0.12345(12)  -0.2500");
  EXPECT_EQ(lines[9].substr(0, 7), "U_ij   ");
  EXPECT_EQ(lines[10].substr(0, 8), "!Beta   ");

  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "QKD");
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(group.Number, 14);
  ASSERT_EQ(atoms.Atom_Count, 3);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Pos[0], 0.12345f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Pos_Sigma[0], 0.00012f);
  EXPECT_EQ(atoms.Atoms[1].Aniso_Kind, "beta");
  const Tensor_Six beta = U_To_Beta(s.atoms.Atoms[1].Aniso, s.cell);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(atoms.Atoms[1].Aniso[k], beta[k], 1e-5f * std::fabs(beta[k]) + 1e-7f);
  EXPECT_EQ(atoms.Atoms[0].Info, "iron site");
  EXPECT_FLOAT_EQ(atoms.Atoms[2].Biso, 0.5f);
}

TEST_F(WriteQKD, AtomAndMoleculeLinesColumnByColumn) {
  auto field = [](const std::string& text, std::size_t width) { return Pad_Text(text, width); };
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(1, atoms);
  Atom_Site_Type& a = atoms.Atoms[0];
  a.Label = "O1";
  a.Chem_Symbol = "O";
  a.Scat_Symbol = "O2-";
  a.Pos = {0.12345f, -0.25f, 0.5f};
  a.Pos_Sigma = {0.00012f, 0.0f, 0.0f};
  a.Biso = 10.5f;
  a.Occ = 0.5f;
  a.Moment = 2.5f;
  a.Charge = -2.0f;
  a.Info = "oxygen";

  Molecular_Crystal_Type crystal;
  crystal.N_Mol = 1;
  crystal.Mol.resize(1);
  Molecule_Type& m = crystal.Mol[0];
  Init_Molecule(m, 1);
  m.Molecule_Name = "water";
  m.Coordinates_Type = "C";
  m.Centre = {0.25f, 0.5f, -0.125f};
  m.Orient_Angles = {10.0f, 20.0f, 30.0f};
  m.Angle_Convention = "E";
  m.TLS_Kind = "---";
  m.Centre_Codes = {1.0f, 0.0f, 0.0f};
  m.Orient_Codes = {0.0f, 2.0f, 0.0f};
  m.Atom_Name[0] = "O1";
  m.Atom_Species[0] = "O";
  m.Atom_Coords[0] = {0.1f, -1.5f, 12.25f};
  m.Atom_Biso[0] = 0.5f;
  m.Atom_Occ[0] = 1.0f;

  Temp_File file("columns.qkd");
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, file.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD_Atoms(atoms, unit);
  Write_QKD_Atoms_Molecules(crystal, unit);
  Close_Unit(unit);
  const Lines lines = file.Read();
  const Lines expected = {
      "!      Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    "
      "Charge    Info",
      "Atom      O1  O    " + field(" 0.12345(12)", 14) + field("-0.2500", 14) + field(" 0.50000", 14) +
          field(" 10.5000", 14) + field(" 0.50000", 14) + "    2.50   -2.00   # " + field("oxygen", 40),
      "",
      "MOLEX    1  water  C",
      "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal",
      "    0.25000    0.50000   -0.12500   10.00000   20.00000   30.00000      E          ---",
      "         1         0         0         0         2         0   ! Refinemencodes",
      "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
      "O1                    O        0.10000    -1.50000    12.25000   0   0   0     0.50000     1.00000",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[k], expected[k]) << "line " << k + 1;
  EXPECT_EQ(lines[1].size(), 150u);
}

TEST_F(WriteQKD, LabelWidthsAndEmptyLists) {
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(2, atoms);
  atoms.Atoms[0].Label = "ABCDE";
  atoms.Atoms[1].Label = "X";
  atoms.Atoms[1].Thermal_Kind = "aniso";
  atoms.Atoms[1].Aniso_Kind = "beta";
  Temp_File file("labels.qkd");
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, file.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD_Atoms(atoms, unit);
  atoms.Atoms[0].Label = std::string(20, 'L');
  Write_QKD_Atoms(atoms, unit);
  Write_QKD_Atoms(Atom_Site_List_Type{}, unit);
  Molecular_Crystal_Type crystal;
  Write_QKD_Atoms_Molecules(crystal, unit);
  Close_Unit(unit);
  const Lines lines = file.Read();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].substr(0, 12), "!       Atom");
  EXPECT_EQ(lines[1].substr(0, 13), "Atom    ABCDE");
  EXPECT_EQ(lines[2].substr(0, 14), "Atom        X ");
  EXPECT_EQ(lines[3].substr(0, 7), "Beta   ");
  EXPECT_EQ(lines[4].substr(0, 28), "!     " + std::string(17, ' ') + "Atom ");
  EXPECT_EQ(lines[5].substr(0, 28), "Atom    " + std::string(20, 'L'));
  EXPECT_EQ(lines.back(), "!  No atoms ...");
}

TEST_F(WriteQKD, MolecularCrystalRoundTrip) {
  Temp_File input("molecules_in.qkd", Join(Molecular_QKD));
  Molecular_Crystal_Type crystal;
  Readn_Set_Molecular_Crystal(input.Name(), crystal, "QKD");
  ASSERT_FALSE(Formats_Error) << Message();
  crystal.Mol[1].TLS_Kind = "T";
  crystal.Mol[1].T_Tensor = {1, 2, 3, 4, 5, 6};
  Temp_File output("molecules_out.qkd");
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, output.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD(unit, crystal);
  Close_Unit(unit);
  const Lines lines = output.Read();
  EXPECT_EQ(lines[0], "!  Automatically generated QKD file (Write_QKD)");
  bool found = false;
  for (const auto& l : lines) found = found || l.substr(0, 18) == "MOLEX    2  first ";
  EXPECT_TRUE(found);

  Molecular_Crystal_Type again;
  Readn_Set_Molecular_Crystal(output.Name(), again, "QKD");
  ASSERT_FALSE(Formats_Error) << Message();
  ASSERT_EQ(again.N_Mol, 2);
  EXPECT_EQ(again.N_Free, 1);
  EXPECT_EQ(again.Mol[0].N_Atoms, 2);
  EXPECT_NEAR(again.Mol[0].Centre[0], 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(again.Mol[1].T_Tensor[5], 6.0f);
  EXPECT_FLOAT_EQ(again.Mol[1].Atom_Coords[0][1], 0.1f);
}

// ============================================================================
// SHELX writer
// ============================================================================
TEST(WriteSHELX, LatticeSymmetryAndAtoms) {
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"P 21/c", "LATT  1", 1}, {"P 21 21 21", "LATT -1", 3}, {"C 2/c", "LATT  7", 1}, {"P -1", "LATT  1", 0}};
  for (const auto& [symbol, latt, symm] : cases) {
    Structure s = Test_Structure();
    s.group = Group_Of(symbol);
    Temp_File file("written.ins");
    Write_SHELX_Template(file.Name(), 2, "title", 0.71073f, 4, s.cell, s.group, s.atoms);
    const Lines lines = file.Read();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "TITL title");
    EXPECT_EQ(lines[1], "CELL  0.71073   5.4321   6.0000   7.0000 90.000101.500 90.000");
    EXPECT_EQ(lines[3], latt) << symbol;
    int n_symm = 0;
    for (const auto& l : lines) n_symm += l.substr(0, 5) == "SYMM ";
    EXPECT_EQ(n_symm, symm) << symbol;
    EXPECT_EQ(lines.back(), "END ");
    bool atom = false;
    for (const auto& l : lines) atom = atom || l == "Fe1   0    0.00000    0.00000    0.00000   10.50000";
    EXPECT_TRUE(atom) << symbol;

    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "SHX");
    EXPECT_EQ(group.Multiplicity, s.group.Multiplicity) << symbol;
  }
}

TEST(WriteSHELX, StandardDeviationsAndSymmetryLinesInFull) {
  Structure s = Test_Structure();
  s.cell.Cell_Ang_Sig = {0.0f, 0.0125f, 0.0f};
  Temp_File file("zerr.ins");
  Write_SHELX_Template(file.Name(), 1, "t", 0.71073f, 4, s.cell, s.group, s.atoms);
  const Lines lines = file.Read();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "ZERR   4       0.0003  0.0000  0.0000  0.000  0.013  0.000");
  // One SYMM line for P 21/c: the second operator in capitals, blank-padded to 50.
  EXPECT_EQ(lines[4], "SYMM " + Pad_Text(Upper_Case(Trim_Text(s.group.Op_Texts[1])), 50));
  EXPECT_EQ(lines[4].size(), 55u);
  EXPECT_EQ(lines[5], "SFAC ");
  EXPECT_EQ(lines[6], "UNIT ");
  EXPECT_EQ(lines[7], "TREF ");
  EXPECT_EQ(lines[8], "HKLF 4");
}

TEST(WriteSHELX, OriginAwayFromTheCentreAndJobCodes) {
  Structure s = Test_Structure();
  s.group = Group_Of("P 1 21/c 1");
  s.group.Centric_Code = 0;
  Temp_File file("origin.ins");
  Write_SHELX_Template(file.Name(), 2, "t", 0.7f, 4, s.cell, s.group, s.atoms);
  Lines lines = file.Read();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], " ERROR: Origin not at -1 ");
  s.group = Group_Of("P 1");
  Write_SHELX_Template(file.Name(), 3, "t", 0.7f, 4, s.cell, s.group, s.atoms);
  lines = file.Read();
  EXPECT_EQ(lines[lines.size() - 3], "UNIT ");
  EXPECT_EQ(lines[lines.size() - 2], "HKLF 4");
  Reset_Formats_Error();
  Write_SHELX_Template("/nonexistent/dir/x.ins", 0, "t", 0.7f, 4, s.cell, s.group, s.atoms);
  EXPECT_TRUE(Formats_Error);
  // A file whose records do not reach the disk (a full device) is an error naming it.
  if (std::filesystem::exists("/dev/full")) {
    Reset_Formats_Error();
    Write_SHELX_Template("/dev/full", 3, "t", 0.7f, 4, s.cell, s.group, s.atoms);
    EXPECT_TRUE(Formats_Error);
    EXPECT_EQ(Message(), "Error writing the file: /dev/full");
  }
}

}  // namespace
TEST_F(ReadCIFPhase, RealFileCases) {
  // Fixture, group multiplicity, site multiplicities of the atoms in file order, whether
  // the symbol disagrees with the loop, and the message (empty when the block reads).
  struct Case {
    std::string file;
    int32_t multiplicity;
    std::vector<int32_t> site_multiplicities;
    bool warning;
    std::string message;
  };
  const std::vector<Case> cases = {
      // The operator loop wins over a symbol without its origin choice: 8 atoms, not 16.
      {"silicon_origin_1.cif", 192, {8}, true, ""},
      // A rhombohedral cell with a symbol that does not name its axes.
      {"magnesite_rhombohedral.cif", 12, {2, 2, 6}, false, ""},
      {"shifted_origin_loop.cif", 2, {1, 2}, true, ""},
      // The symbol names hexagonal axes, the cell is rhombohedral: the phase and the line are named.
      {"magnesite_named_hexagonal.cif", 0, {}, false,
       " => Phase 1: the space group 'R -3 c' is on hexagonal axes, but the cell is rhombohedral (a = b = c, "
       "alpha = beta = gamma /= 90) (line 9)"},
      {"perovskite_compact_symbol.cif", 48, {1, 1, 3}, false, ""},
      {"aniso_after_text_field.cif", 36, {6, 6, 18}, false, ""},
      {"hall_change_of_basis.cif", 4, {4}, false, ""},
      {"partial_occupancies.cif", 12, {2, 6, 12}, false, ""},
      // A symbol that builds no group gives way to the Hall symbol, a loop that builds
      // none to the symbol; without either the error names the symbol.
      {"unknown_symbol_with_hall.cif", 4, {4}, false, ""},
      {"unreadable_loop_with_symbol.cif", 4, {4}, false, ""},
      {"unknown_symbol.cif", 0, {}, false,
       " => No space group: the symbol 'P 21/x' builds no group: Unknown space-group symbol: P 21/x"},
      {"unreadable_loop.cif", 0, {}, false, " => No space group: the symmetry loop builds no group: "},
      {"truncated_atom_loop.cif", 0, {}, false,
       " => Line 13: a row with fewer values than the names of the loop of line 6"},
      {"open_text_field.cif", 0, {}, false, " => Line 11: a text field that is never closed"},
  };
  const std::string dir = std::string(ORVL_TEST_DATA) + "/cif_cases/";
  for (const Case& c : cases) {
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(dir + c.file, cell, group, atoms, "CIF");
    if (!c.message.empty()) {
      EXPECT_TRUE(Formats_Error) << c.file;
      EXPECT_EQ(Message().substr(0, c.message.size()), c.message) << c.file;
      continue;
    }
    ASSERT_FALSE(Formats_Error) << c.file << Message();
    EXPECT_EQ(group.Multiplicity, c.multiplicity) << c.file;
    EXPECT_EQ(Formats_Warning, c.warning) << c.file << Formats_Warning_Message;
    std::vector<int32_t> mult;
    for (const Atom_Site_Type& a : atoms.Atoms) mult.push_back(a.Mult);
    EXPECT_EQ(mult, c.site_multiplicities) << c.file;
  }
}

TEST_F(ReadCIFPhase, OccupanciesAndDisplacementsAreTheFiles) {
  const std::string dir = std::string(ORVL_TEST_DATA) + "/cif_cases/";
  Readn_Set_Crystal_Structure(dir + "partial_occupancies.cif", cell, group, atoms, "CIF");
  ASSERT_FALSE(Formats_Error) << Message();
  // The fully occupied atom first; each occupancy is the file's times site over general
  // multiplicity, not scaled by the largest one.
  ASSERT_EQ(atoms.Atom_Count, 3);
  EXPECT_EQ(atoms.Atoms[0].Label, "La1");
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 2.0f / 12.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 0.5f * 6.0f / 12.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[2].Occ, 3.0f);

  Readn_Set_Crystal_Structure(dir + "aniso_after_text_field.cif", cell, group, atoms, "CIF");
  ASSERT_FALSE(Formats_Error) << Message();
  EXPECT_EQ(atoms.Atoms[0].Thermal_Kind, "aniso");
  EXPECT_EQ(atoms.Atoms[1].Thermal_Kind, "isotr");
}

// ----------------------------------------------------------------------------
// The CIF files of Debian's libavogadro-data against gemmi's reading of them
// ----------------------------------------------------------------------------
/// gemmi's reading of one file (tools/format_crosscheck/gemmi_reference.py).
struct Gemmi_Structure {
  std::string file;
  bool refused = false;
  int32_t op_count = 0;
  std::string op_digest;
  std::array<double, 6> cell{};
  std::vector<std::pair<std::string, std::array<double, 3>>> sites;
};

std::vector<Gemmi_Structure> Gemmi_Table() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/gemmi_avogadro.txt");
  std::vector<Gemmi_Structure> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == ' ') {
      // The label is what precedes the last three words (a label may hold blanks).
      std::string rest = Trim_Text(line);
      std::array<double, 3> xyz{};
      for (int k = 2; k >= 0; --k) {
        const std::size_t blank = rest.rfind(' ');
        const std::string word = rest.substr(blank + 1);
        xyz[static_cast<std::size_t>(k)] = word == "nan" ? std::nan("") : std::strtod(word.c_str(), nullptr);
        rest = blank == std::string::npos ? std::string() : Trim_Text(rest.substr(0, blank));
      }
      table.back().sites.push_back({Strip_Text(rest), xyz});
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, '|');) fields.push_back(f);
    Gemmi_Structure g;
    g.file = fields[0];
    g.refused = fields[1] == "refused";
    if (!g.refused) {
      g.op_count = std::stoi(fields[1]);
      g.op_digest = fields[2];
      std::istringstream cell(fields[3]);
      for (double& v : g.cell) cell >> v;
    }
    table.push_back(g);
  }
  return table;
}

/// Count and digest of the operators of a group, written as gemmi_reference.py writes them.
std::pair<int32_t, std::string> Operator_Digest(const Space_Group_Type& group) {
  std::vector<std::array<int32_t, 12>> keys;
  for (int32_t k = 1; k <= group.Multiplicity && Slot(k) < group.Sym_Ops.size(); ++k) {
    const Sym_Op_Type& op = group.Sym_Ops[Slot(k)];
    std::array<int32_t, 12> key{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) key[static_cast<std::size_t>(3 * i + j)] = op.Rotation[i][j];
    for (int i = 0; i < 3; ++i)
      key[static_cast<std::size_t>(9 + i)] = ((static_cast<int32_t>(std::lround(op.Translation[i] * 24.0)) % 24) + 24) % 24;
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::string text;
  for (const auto& key : keys) {
    for (std::size_t k = 0; k < key.size(); ++k) text += (k ? " " : "") + std::to_string(key[k]);
    text += ";";
  }
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return {static_cast<int32_t>(keys.size()), hex};
}

/// The differences between our reading of a file and gemmi's.
std::vector<std::string> Differences_From_Gemmi(const Gemmi_Structure& g, const Cell_Type& cell,
                                                const Space_Group_Type& group, const Atom_Site_List_Type& atoms) {
  std::vector<std::string> d;
  const auto [count, digest] = Operator_Digest(group);
  if (count != g.op_count || digest != g.op_digest)
    d.push_back(std::to_string(count) + " operators, gemmi " + std::to_string(g.op_count));
  for (std::size_t k = 0; k < 6; ++k) {
    const double ours = k < 3 ? cell.Cell_Len[k] : cell.Cell_Ang[k - 3];
    if (std::fabs(ours - g.cell[k]) > 1e-4 * std::max(1.0, std::fabs(ours))) d.push_back("cell " + std::to_string(k));
  }
  if (atoms.Atom_Count != static_cast<int32_t>(g.sites.size()))
    d.push_back(std::to_string(atoms.Atom_Count) + " atoms, gemmi " + std::to_string(g.sites.size()));
  std::vector<bool> used(g.sites.size(), false);
  for (const Atom_Site_Type& a : atoms.Atoms) {
    // The site of the same label nearest to ours (labels may repeat; "." is NaN in gemmi).
    double best = 1e9;
    std::size_t best_k = g.sites.size();
    for (std::size_t k = 0; k < g.sites.size(); ++k) {
      if (used[k] || g.sites[k].first != Trim_Text(a.Label)) continue;
      double dist = 0;
      for (std::size_t c = 0; c < 3; ++c)
        if (!std::isnan(g.sites[k].second[c])) dist = std::max(dist, std::fabs(g.sites[k].second[c] - a.Pos[c]));
      if (dist < best) best = dist, best_k = k;
    }
    if (best_k == g.sites.size() || best > 1e-4) {
      d.push_back("atom " + Trim_Text(a.Label) + " position");
      continue;
    }
    used[best_k] = true;
  }
  return d;
}

TEST(AvogadroCIFFiles, AgreeWithGemmi) {
  const std::filesystem::path root = "/usr/share/avogadro2/crystals";
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) GTEST_SKIP() << "libavogadro-data is not installed";
  const std::vector<Gemmi_Structure> table = Gemmi_Table();
  ASSERT_GT(table.size(), 500u);
  int32_t both = 0, agree = 0;
  for (const Gemmi_Structure& g : table) {
    const std::filesystem::path path = root / g.file;
    if (!std::filesystem::exists(path, ec)) continue;
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(path.string(), cell, group, atoms, "CIF");
    // What gemmi reads with a group, we read too; what neither reads ends with a message.
    if (g.refused || g.op_count == 0) {
      if (Formats_Error) {
        EXPECT_FALSE(Message().empty()) << g.file;
      }
      continue;
    }
    EXPECT_FALSE(Formats_Error) << g.file << Message();
    if (Formats_Error) continue;
    ++both;
    const std::vector<std::string> d = Differences_From_Gemmi(g, cell, group, atoms);
    agree += d.empty();
    EXPECT_TRUE(d.empty()) << g.file << ": " << (d.empty() ? "" : d[0]);
  }
  EXPECT_EQ(agree, both);
  std::printf("avogadro CIF files: %zu, read by both %d, agreeing with gemmi %d\n", table.size(), both, agree);
}

}  // namespace orvl
