// Tests of reading a pattern file in one call and of multi-bank ISIS files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"
#include "library/text/file_units.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Scratch;

// Each row runs one file through one mode. The modes come in mixed case and must still find their
// reader, while instr keeps the spelling of the caller.
TEST(PatternFile, ModesChooseReaderAndLabels) {
  struct Case {
    const char* file;
    const char* mode;
    const char* probe_kind;
    const char* scat_var;
    const char* instr;
    int const_step;  // -1: as the reader sets it
    std::int32_t npts;
  };
  // TimeVariableXYZ still selects row 11, and its instr text ends after 20 characters, seven of
  // prefix and thirteen of the mode. CIFX, in contrast, is not taken for CIF: it falls back to the
  // free format, as a call without a mode does.
  for (const Case& c : {
           Case{"cif_small.cif", "cif", "x-ray", "2theta", "  XY  - cif", 0, 6},
           Case{"contrib_pairs.dat", "belsk", "neutrons_cw", "2theta", "  3  - belsk", 1, 0},
           Case{"nls.dat", "NLS", "xrays_cw", "2theta", "  4  - NLS", 1, 0},
           Case{"counter_pairs.dat", "Cadro", "neutrons_cw", "2theta", "  6  - Cadro", 1, 2990},
           Case{"old_counter_pairs.dat", "OLDABREL", "neutrons_cw", "2theta", "  1  - OLDABREL", 1, 0},
           Case{"dmc_sigmas.dat", "HRPT", "neutrons_cw", "2theta", "  8  - HRPT", 1, 40},
           Case{"uxd_counts.uxd", "socabim", "xrays_cw", "2theta", "  9  - socabim", 1, 12},
           Case{"xy_free.xys", "XYSIGMA", "unknown", "2theta", " 10  - XYSIGMA", -1, 501},
           Case{"gsas_banks.gsa", "GSAS", "constant_wavelength", "2theta", " 12  - GSAS", -1, 0},
           Case{"time_variable.dat", "TimeVariableXYZ", "xrays_cw", "2theta", " 11  - TimeVariableX", -1, 0},
           Case{"xrdml_one.xrdml", "PANALYTICAL", "xrays_cw", "2theta", " 13  - PANALYTICAL", -1, 10},
           Case{"csv_small.csv", "panalytical", "xrays_cw", "2theta", " 13  - panalytical", -1, 3},
           Case{"free_si.dat", "CIFX", "unknown", "2theta", "  0  - Free format", 1, 0},
           Case{"free_si.dat", nullptr, "unknown", "2theta", "  0  - Free format", 1, 0},
       }) {
    Diffraction_Pattern_Type pat;
    std::optional<std::string_view> mode;
    // The optional stays empty for a null mode. Building a string_view from a null pointer would
    // be undefined behaviour, and an empty optional is how a call says that it has no mode.
    if (c.mode) mode = c.mode;
    Read_Pattern_File(Data(c.file), pat, mode);
    ASSERT_FALSE(Patterns_Error()) << c.file << Error_Text();
    EXPECT_EQ(pat.probe_kind, c.probe_kind) << c.file;
    EXPECT_EQ(pat.scat_var, c.scat_var) << c.file;
    EXPECT_EQ(pat.instr, c.instr) << c.file;
    // XY-sigma files carry their own legends.
    if (std::string_view(c.instr) != " 10  - XYSIGMA") {
      EXPECT_EQ(pat.legend_y, "Intensity (arb. units)") << c.file;
    }
    // With -1 the row leaves const_step unchecked, since the value then depends on the file and
    // not on the mode.
    if (c.const_step >= 0) {
      EXPECT_EQ(pat.const_step, c.const_step == 1) << c.file;
    }
    // A 0 in the row means that the number of points is not checked, not that the file is expected
    // to be empty.
    if (c.npts) {
      EXPECT_EQ(pat.npts, c.npts) << c.file;
    }
    EXPECT_EQ(pat.filename, c.file);
    EXPECT_EQ(pat.filepath, std::string(ORVL_TEST_DATA) + "/");
  }
  // Pattern_Mode_Text is shared state that outlives the call. The last row has no mode, so the
  // text must be DEFAULT now; a new last row would change what is expected here.
  EXPECT_EQ(Pattern_Mode_Text, "DEFAULT");
}

// The calls of this test build on each other: the mode text, the TOF code and the points in pat
// carry over from one read to the next, so their order matters.
TEST(PatternFile, ModeTexts) {
  Diffraction_Pattern_Type pat;
  Read_Pattern_File(Data("xy_free.xys"), pat, "xysigma");
  EXPECT_EQ(Pattern_Mode_Text, "XYSIGMA");
  // "GSASTOF" and a digit: the code keeps the digit, also for a later call without one.
  Read_Pattern_File(Data("gsas_banks.gsa"), pat, "gsastof2");
  EXPECT_EQ(Pattern_Mode_Text, "GSASTOF");
  // The code is four characters wide: TOF and the digit, or a blank in place of the digit.
  EXPECT_EQ(Pattern_Tof_Code, "TOF2");
  EXPECT_EQ(pat.probe_kind, "neutrons_tof");
  EXPECT_EQ(pat.legend_x, "TOF(micro-seconds)");
  EXPECT_EQ(pat.instr, " 12  - gsastof2");
  Read_Pattern_File(Data("free_si.dat"), pat);
  // A free-format read leaves the TOF code of the earlier call as it was.
  EXPECT_EQ(Pattern_Tof_Code, "TOF2");
  Read_Pattern_File(Data("gsas_banks.gsa"), pat, "GSASTOF");
  // Naming GSASTOF without a digit does rewrite the code, so the 2 of the earlier call is gone.
  EXPECT_EQ(Pattern_Tof_Code, "TOF ");
  // PANALYTICAL with another extension reads nothing, is no error and keeps the points.
  Read_Pattern_File(Data("csv_small.csv"), pat, "PANALYTICAL");
  Read_Pattern_File(Data("free_si.dat"), pat, "Panalytical");
  EXPECT_FALSE(Patterns_Error()) << Error_Text();
  // The three points are those of csv_small.csv, read just before. The second call only renews the
  // texts, so after a call without an error the points may still belong to another file.
  EXPECT_EQ(pat.npts, 3);
  EXPECT_EQ(pat.instr, " 13  - Panalytical");
  EXPECT_EQ(Pattern_File_Extension, ".DAT");
  // The extension compares in any case.
  const std::string upper = Scratch("SMALL.XRDML", "");
  // Scratch has already put an empty file at this path. Without overwrite_existing, copy_file
  // would fail because the target exists.
  std::filesystem::copy_file(Data("xrdml_one.xrdml"), upper, std::filesystem::copy_options::overwrite_existing);
  Read_Pattern_File(upper, pat, "PANALYTICAL");
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The record still held three points from the CSV file, so ten proves that the upper-case name
  // was really read.
  EXPECT_EQ(pat.npts, 10);
}

// Unlike the extension test for PANALYTICAL, the .gr ending counts only in lower case; the same
// contents under nickel.GR take the plain XY-sigma path.
TEST(PatternFile, GrFilesByLowerCaseName) {
  Diffraction_Pattern_Type pat;
  Read_Pattern_File(Data("nickel.gr"), pat, "XYSIGMA");
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.scat_var, "Distance");
  EXPECT_EQ(pat.npts, 2000);
  const std::string upper = Scratch("nickel.GR", "");
  std::filesystem::copy_file(Data("nickel.gr"), upper, std::filesystem::copy_options::overwrite_existing);
  // A new record is needed, since a "Distance" left by the first read could otherwise be mistaken
  // for a result of the second.
  Diffraction_Pattern_Type other;
  Read_Pattern_File(upper, other, "XYSIGMA");
  // Read as a plain XY-sigma file: no distances.
  EXPECT_NE(other.scat_var, "Distance");
}

TEST(PatternFile, FreeFormatLabels) {
  Diffraction_Pattern_Type pat;
  // The last abscissa above 180: time of flight.
  Read_Pattern_File(Scratch("tof.dat", "TOF run\n1000.0 10.0 1200.0\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n"),
                    pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The header line gives start, step and end: (1200 - 1000) / 10 + 1 = 21 points, and the end of
  // 1200 is far above the limit of 180.
  EXPECT_EQ(pat.npts, 21);
  EXPECT_EQ(pat.scat_var, "TOF");
  EXPECT_EQ(pat.legend_x, "TOF(micro-seconds)");
  EXPECT_EQ(pat.legend_y, "Intensity (arb. units)");
  EXPECT_TRUE(pat.const_step);
  // Legends the record holds already stay.
  Read_Pattern_File(Data("free_si.dat"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The file is a 2theta pattern, yet the time-of-flight legend of the previous read survives. A
  // caller that reuses a record for another kind of file keeps its old legends, which is why the
  // next read uses a fresh one.
  EXPECT_EQ(pat.legend_x, "TOF(micro-seconds)");
  Diffraction_Pattern_Type fresh;
  Read_Pattern_File(Data("free_si.dat"), fresh);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(fresh.scat_var, "2theta");
  EXPECT_EQ(fresh.legend_x, "2theta(degrees)");
  EXPECT_EQ(fresh.probe_kind, "unknown");
}

TEST(PatternFile, StandardDeviationsOnRequest) {
  Diffraction_Pattern_Type pat;
  // The last argument asks for standard deviations; the null pointer before it declines the header
  // text.
  Read_Pattern_File(Data("uxd_counts.uxd"), pat, "SOCABIM", nullptr, true);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_FLOAT_EQ(pat.sigma[0], 10.0f);  // 100 counts
  EXPECT_FALSE(pat.sigma_is_variance);
  // Deviations already (powder CIF) are not rooted again.
  Read_Pattern_File(Data("cif_small.cif"), pat, "CIF", nullptr, true);
  // Rooting a second time would turn 30 into about 5.48. A record whose sigma_is_variance is
  // already false must be left as it is.
  EXPECT_FLOAT_EQ(pat.sigma[3], 30.0f);
}

TEST(PatternFile, HeaderOfXYSigmaFiles) {
  Diffraction_Pattern_Type pat;
  std::string header;
  Read_Pattern_File(Data("xydata_resample.dat"), pat, "XYSIGMA", &header);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_FALSE(header.empty());
}

TEST(PatternFile, FoldersOfEitherSeparator) {
  Diffraction_Pattern_Type pat;
  const std::string path = Scratch("si.dat", "");
  std::filesystem::copy_file(Data("free_si.dat"), path, std::filesystem::copy_options::overwrite_existing);
  Read_Pattern_File(path, pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.filename, "si.dat");
  // The stored folder ends with a slash, so filepath and filename can be joined directly.
  EXPECT_EQ(pat.filepath, std::filesystem::path(path).parent_path().string() + "/");
  // A name without a folder is in the current folder.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(path).parent_path());
  Read_Pattern_File("si.dat", pat);
  // The current folder belongs to the whole process. It is restored before the ASSERT, which
  // leaves the test on failure and would let the later tests run in the scratch folder.
  std::filesystem::current_path(here);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.filename, "si.dat");
  EXPECT_EQ(pat.filepath, "./");
}

TEST(PatternFile, Failures) {
  Diffraction_Pattern_Type pat;
  // Missing file.
  Read_Pattern_File("/nonexistent/none.dat", pat, "CIF");
  EXPECT_EQ(Error_Text(), " The file /nonexistent/none.dat doesn't exist");
  // A folder exists but cannot be opened as a file.
  const std::string dir = std::filesystem::path(Scratch("x.dat", "")).parent_path().string();
  Read_Pattern_File(dir, pat);
  EXPECT_EQ(Error_Text(), " Error opening the file: " + dir + " (it is a directory)");
  // A reader's failure keeps its message; the row's texts are stored all the same.
  Read_Pattern_File(Data("uxd_truncated.uxd"), pat, "SOCABIM");
  EXPECT_EQ(Error_Text(), " Error on Socabim UXD Intensity file, check your mode parameter!");
  EXPECT_EQ(pat.instr, "  9  - SOCABIM");
  // The free format's failure stores no texts.
  Diffraction_Pattern_Type fresh;
  // The file name is stored before the reading starts, so it is present even though the read fails
  // and instr stays empty.
  Read_Pattern_File(Data("free_only_comments.dat"), fresh);
  EXPECT_TRUE(Patterns_Error());
  EXPECT_EQ(fresh.instr, "");
  EXPECT_EQ(fresh.filename, "free_only_comments.dat");
  // Every unit taken: the file cannot be opened.
  std::vector<int> taken;
  // The loop opens unit after unit until none is free. The break on a failed open matters, because
  // a unit that does not open stays free and could be offered again without end.
  for (int u = Find_Free_Unit_Number(); u >= 0; u = Find_Free_Unit_Number()) {
    if (Open_Unit(u, Data("free_si.dat"), Unit_Status::Old, Unit_Action::Read) != Iostat_OK) break;
    taken.push_back(u);
  }
  Read_Pattern_File(Data("free_si.dat"), pat);
  // The message is copied and all units are closed before the comparison, so that the tests that
  // follow find free units again.
  const std::string no_unit = Error_Text();
  for (int u : taken) Close_Unit(u);
  EXPECT_EQ(no_unit, " Error opening the file: " + Data("free_si.dat") + " (Invalid unit number -1)");
}

TEST(MultiBank, IsisBanks) {
  for (const char* name : {"isis_banks.dat", "isis_banks_crlf.dat"}) {
    std::array<Diffraction_Pattern_Type, 5> banks;
    // The count works both ways: it goes in as the number of records available and comes back as
    // the number of banks found, here 5 and then 2.
    std::int32_t n = 5;
    Read_Multi_Pattern_File(Data(name), banks, n, "isis");
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(banks[0].npts, 5);
    EXPECT_EQ(banks[1].npts, 3);
    EXPECT_EQ(banks[0].title, "HRPD test run 12345");
    EXPECT_EQ(banks[1].title, "HRPD test run 12345");
    EXPECT_FLOAT_EQ(banks[0].y[1], 12.0f);      // fac_y 1
    EXPECT_FLOAT_EQ(banks[0].sigma[1], 2.25f);  // 1.5 squared
    EXPECT_FLOAT_EQ(banks[0].step, 2.0f);
    EXPECT_FLOAT_EQ(banks[1].xmax, 2020.0f);
    EXPECT_FALSE(banks[0].const_step);
    // All five records are visited, not just the two filled ones, because the texts are stored in
    // the unused records too.
    for (const auto& b : banks) {
      EXPECT_EQ(b.instr, " 14  - isis");
      EXPECT_EQ(b.legend_x, "TOF (micro-seconds)");
      EXPECT_EQ(b.probe_kind, "neutrons_tof");
      EXPECT_EQ(b.filename, name);
    }
  }
}

TEST(MultiBank, FactorZerosAndBinWidths) {
  // Without fac_y the intensities are scaled by 1000, the variances by 10^6; a line of
  // zeros ends its bank, and the next bank starts at its own BANK line.
  const std::string text = "t\nBANK 1\n100 1 0.5\n110 2 0.5\n0.0 0.0 0.0\n120 3 0.5\nBANK 2\n200 4 0\n210 5 0\n";
  std::array<Diffraction_Pattern_Type, 2> banks;
  std::int32_t n = 2;
  Read_Multi_Pattern_File(Scratch("zeros.dat", text), banks, n, "ISIS");
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The line at 120 follows the zeros and is dropped, so bank 1 keeps its first two points: 2 *
  // 1000 = 2000 for y, and 0.5^2 * 10^6 = 250000 for the variance.
  EXPECT_EQ(banks[0].npts, 2);
  EXPECT_FLOAT_EQ(banks[0].y[1], 2000.0f);
  EXPECT_FLOAT_EQ(banks[0].sigma[0], 250000.0f);
  // No sigmas in bank 2: |y| at every point.
  EXPECT_EQ(banks[1].npts, 2);
  EXPECT_FLOAT_EQ(banks[1].sigma[1], 5000.0f);
  // RALF: 101 lines give 100 points divided by the bin width 2.
  std::array<Diffraction_Pattern_Type, 1> ralf;
  // The previous call wrote its bank count into n, so n is set to the size of the new array before
  // each read.
  n = 1;
  Read_Multi_Pattern_File(Data("isis_ralf.dat"), ralf, n, "ISIS");
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(ralf[0].npts, 100);
  EXPECT_FLOAT_EQ(ralf[0].y[0], 20000.0f / 2);
  // The bin width divides the intensity once but the variance twice: 20000 / 2 = 10000 and 2000^2
  // / 4 = 1000000.
  EXPECT_FLOAT_EQ(ralf[0].sigma[0], 2000.0f * 2000.0f / 4);
  // A bank of one point has a step of 0.
  std::array<Diffraction_Pattern_Type, 1> one;
  n = 1;
  Read_Multi_Pattern_File(Scratch("one.dat", "t\nBANK 1\n100 1 0.5\n"), one, n, "ISIS");
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(one[0].npts, 1);
  // A step needs two abscissas; a single point gives 0.
  EXPECT_EQ(one[0].step, 0.0f);
}

TEST(MultiBank, Failures) {
  struct Case {
    std::string file, mode;
    std::int32_t capacity;
    std::string message;
  };
  // The capacity passed in n decides, not the length of the array: two banks with a capacity of 1
  // are refused although five records exist. A bank without points and an indented BANK line are
  // reading errors.
  for (const Case& c : {
           Case{Data("isis_banks.dat"), "ISIS", 1, " Error in Intensity file, wrong number of patterns !"},
           Case{Data("isis_banks.dat"), "ISIS", 0, " Error in Intensity file, wrong number of patterns !"},
           Case{Data("isis_malformed.dat"), "ISIS", 5, " Error reading an ISIS profile DATA file"},
           Case{Data("isis_no_bank.dat"), "ISIS", 5, " Error reading an ISIS profile DATA file"},
           Case{Scratch("fac.dat", "t\nfac_y abc\nBANK 1\n1 2 3\n"), "ISIS", 5, " Error reading an ISIS profile DATA file"},
           Case{Scratch("empty.dat", "t\nBANK 1\nBANK 2\n1 2 3\n"), "ISIS", 5, " Error reading an ISIS profile DATA file"},
           Case{Scratch("indented.dat", "t\n  BANK 1\n1 2 3\n"), "ISIS", 5, " Error reading an ISIS profile DATA file"},
           Case{Data("isis_banks.dat"), "HRPD", 5, "Invalid Mode"},
           Case{"/nonexistent/banks.dat", "ISIS", 5, " The file /nonexistent/banks.dat doesn't exist"},
       }) {
    std::array<Diffraction_Pattern_Type, 5> banks;
    std::int32_t n = c.capacity;
    Read_Multi_Pattern_File(c.file, banks, n, c.mode);
    EXPECT_TRUE(Patterns_Error()) << c.file;
    EXPECT_EQ(Error_Text(), c.message) << c.file;
  }
  const std::string dir = std::filesystem::path(Scratch("x.dat", "")).parent_path().string();
  std::array<Diffraction_Pattern_Type, 1> banks;
  std::int32_t n = 1;
  Read_Multi_Pattern_File(dir, banks, n, "ISIS");
  EXPECT_EQ(Error_Text(), " Error opening the file " + dir + " (it is a directory)");
  // GSAS, XYSIGMA and no mode read nothing and name the file.
  for (std::optional<std::string_view> mode : {std::optional<std::string_view>("gsas"),
                                               std::optional<std::string_view>("XYSIGMA"),
                                               std::optional<std::string_view>()}) {
    Diffraction_Pattern_Type before;
    std::array<Diffraction_Pattern_Type, 1> b;
    n = 1;
    Read_Multi_Pattern_File(Data("isis_banks.dat"), b, n, mode);
    // These modes end without an error although no points were read, so a caller has to look at
    // npts as well.
    EXPECT_FALSE(Patterns_Error());
    EXPECT_EQ(b[0].npts, 0);
    EXPECT_EQ(b[0].filename, "isis_banks.dat");
  }
}
