// The program end to end: the bundled examples computed and compared with the numpy and ASE
// reference of tools/sorbanel/pdf_oracle.py, and the stops of the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>

#include "library/text/tests/output_fault_support.hpp"
#include "programs/sorbanel/tests/sorbanel_test_support.hpp"

namespace {

using namespace sorbanel_test;

class Sorbanel_Program : public Folder_Test {
 protected:
  void SetUp() override {
    Folder_Test::SetUp();
    for (const auto& e : fs::directory_iterator(SORBANEL_EXAMPLES_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
  }
  int Run(const std::string& args) {
    const std::string cmd = "cd '" + dir.string() + "' && '" SORBANEL_EXE "' " + args + " < /dev/null > '" +
                            (dir / "screen.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Screen() { return Read_File(dir / "screen.txt"); }
};

/// The (r, value) rows of a file, lines that do not begin with two numbers skipped.
std::vector<std::array<double, 2>> Rows(const std::string& text) {
  std::vector<std::array<double, 2>> rows;
  for (const std::string& l : Lines_Of(text)) {
    std::istringstream in(l);
    double r = 0.0, g = 0.0;
    if (l.empty() || l[0] == '#' || !(in >> r >> g)) continue;
    rows.push_back({r, g});
  }
  return rows;
}

/// Distance shells of the pairs file: every kind's multiplicities added per distance.
std::map<long, long> Pair_Shells(const std::string& text) {
  std::map<long, long> shells;
  bool in_table = false;
  for (const std::string& l : Lines_Of(text)) {
    if (l.rfind("#   Num", 0) == 0) {
      in_table = true;
      continue;
    }
    if (l.rfind("#", 0) == 0) {
      in_table = false;
      continue;
    }
    if (!in_table) continue;
    std::istringstream in(l);
    long j = 0, mult = 0;
    double d = 0.0, fwhm = 0.0;
    in >> j >> d >> fwhm >> mult;
    shells[std::lround(d * 1000.0)] += mult;
  }
  return shells;
}

std::map<long, long> Reference_Shells(const std::string& text, double rmax) {
  std::map<long, long> shells;
  for (const std::string& l : Lines_Of(text)) {
    if (l.rfind("# shell", 0) != 0) continue;
    std::istringstream in(l.substr(7));
    double d = 0.0;
    long n = 0;
    in >> d >> n;
    if (d <= rmax) shells[std::lround(d * 1000.0)] += n;
  }
  return shells;
}

TEST_F(Sorbanel_Program, ExamplesMatchTheNumpyReference) {
  struct Case {
    const char* code;
    double rmax;  // the pairs file lists the pairs up to rmax + the longest diagonal; compared to rmax
  };
  for (const Case c : {Case{"nickel", 12.0}, Case{"two_phase", 15.0}}) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(Run(std::string(c.code) + " calcp"), 0) << Screen();
    const auto got = Rows(Read_File(dir / (std::string(c.code) + "_cmp_gr.dat")));
    const std::string reference = Read_File(dir / (std::string(c.code) + "_reference.dat"));
    const auto want = Rows(reference);
    ASSERT_EQ(got.size(), want.size());
    double amplitude = 0.0, worst = 0.0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      ASSERT_NEAR(got[k][0], want[k][0], 1e-6);
      amplitude = std::max(amplitude, std::fabs(want[k][1]));
      worst = std::max(worst, std::fabs(got[k][1] - want[k][1]));
    }
    EXPECT_LT(worst, 2e-5 * amplitude) << "amplitude " << amplitude;

    // Pair distances and their counts against the ASE neighbour lists.
    std::map<long, long> pairs = Pair_Shells(Read_File(dir / (std::string(c.code) + "_pairs.lst")));
    for (auto it = pairs.begin(); it != pairs.end();) it = it->first > std::lround(c.rmax * 1000) ? pairs.erase(it) : ++it;
    EXPECT_EQ(pairs, Reference_Shells(reference, c.rmax));
    EXPECT_TRUE(fs::exists(dir / (std::string(c.code) + ".prf")));
    EXPECT_NE(Read_File(dir / (std::string(c.code) + "_pdf.out")).find(" => Sorbanel Finished! "), std::string::npos);
  }
}

TEST_F(Sorbanel_Program, CalculationWithoutPWritesNoCurveFile) {
  ASSERT_EQ(Run("nickel.qkd calc"), 0) << Screen();
  EXPECT_FALSE(fs::exists(dir / "nickel_cmp_gr.dat"));
  EXPECT_TRUE(fs::exists(dir / "nickel_pairs.lst"));
}

TEST_F(Sorbanel_Program, CalculationWithoutRangeTakesTheDefaultGrid) {
  std::string job = Read_File(dir / "nickel.qkd");
  job.erase(job.find("PDF_RANGE"), job.find('\n', job.find("PDF_RANGE")) - job.find("PDF_RANGE") + 1);
  Write_File(dir / "grid.qkd", job);
  ASSERT_EQ(Run("grid calcp"), 0) << Screen();
  const std::string curve = Read_File(dir / "grid_cmp_gr.dat");
  EXPECT_NE(curve.find("NPOINTS:   1991"), std::string::npos);
  EXPECT_NE(curve.find("       0.10000"), std::string::npos);
  EXPECT_NE(curve.find("      20.00000"), std::string::npos);
}

TEST_F(Sorbanel_Program, StopsNameTheirReason) {
  struct Case {
    std::string args, text;
  };
  const std::vector<Case> cases = {
      {"nickel calc extra", " => You need 0, 1 (qkd file) or 2 (qkd file and 'calc' keyword) variables"},
      {"nickel other", " => ERROR! the keyword is wrong. Try again."},
      {"absent calc", " =>  File: absent.qkd doesn't exist!"},
      {"last", " => The fraction of the last phase (xfract_01"},
      {"vary", " => ERROR! Too many (>50) VARY lines!"},
      {"sharp", " => A sharpening factor of 0 gives the sharpened peaks of phase 1 no width"},
      {"few", " => The fit has      3 observations for    4 free parameters"},
      {"nickel",
       " => The job nickel.qkd names no observed G(r) file for pattern 1: give it with PDFGETFILE, or run "
       "'sorbanel nickel calc' for a calculation"},
      // Numbers outside their range, named with their file and line.
      {"nanpoint", "A value at line 5 of nan_g.dat is not a finite number"},
      {"negcell", "The cell edge a = -1 must be above 0 and at most 10000 angstrom at line 16 of negcell.qkd"},
      // A cut data line, and a sigma of 0: a point of G = 0 or of a weight without end.
      {"cutpoint", "Line 5 of cut_g.dat holds 1 of the 3 numbers of its data lines"},
      {"zerosigma", "The sigma of the point at r = 1.53 of zero_s.dat must be above 0"},
  };
  // Refinement jobs that the set-up refuses: a code on the fraction of the last phase, a
  // 51st VARY line, a zero sharpening factor, fewer points than free parameters.
  const std::string fit = Read_File(dir / "nickel_fit.qkd");
  auto with = [&](const std::string& name, const std::string& before, const std::string& lines) {
    std::string t = fit;
    t.insert(t.find(before), lines);
    Write_File(dir / (name + ".qkd"), t);
  };
  with("last", "LSQ_CONDITIONS", "GVARY xfract\n");
  std::string vary;
  for (int k = 0; k < 51; ++k) vary += "VARY xyz Ni\n";
  with("vary", "LSQ_CONDITIONS", vary);
  with("sharp", "LSQ_CONDITIONS", "SHARPF 0.0\nMODEL_SHARPF FACTOR ALL_DIST\n");
  std::string few = fit;
  few.replace(few.find("PDF_RANGE 1.5 0.01 12.0"), 23, "PDF_RANGE 1.5 0.01 1.52");
  Write_File(dir / "few.qkd", few);
  std::string data = Read_File(dir / "nickel_fit.dat");
  const std::string point = "    1.5300     -1.4954678";
  data.replace(data.find(point), point.size(), "    1.5300            nan");
  Write_File(dir / "nan_g.dat", data);
  std::string nan_job = fit;
  nan_job.replace(nan_job.find("PDFGETFILE nickel_fit.dat"), 25, "PDFGETFILE nan_g.dat");
  Write_File(dir / "nanpoint.qkd", nan_job);
  std::string negcell = fit;
  negcell.replace(negcell.find("CELL 3.530"), 10, "CELL -1");
  Write_File(dir / "negcell.qkd", negcell);
  for (const auto& [job, file, text] : {std::tuple{"cutpoint", "cut_g.dat", "    1.5300"},
                                        std::tuple{"zerosigma", "zero_s.dat", "    1.5300     -1.4954678    0.0"}}) {
    std::string edited = Read_File(dir / "nickel_fit.dat");
    const std::string line = "    1.5300     -1.4954678    0.01000";
    edited.replace(edited.find(line), line.size(), text);
    Write_File(dir / file, edited);
    std::string edited_job = fit;
    edited_job.replace(edited_job.find("PDFGETFILE nickel_fit.dat"), 25, std::string("PDFGETFILE ") + file);
    Write_File(dir / (std::string(job) + ".qkd"), edited_job);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_NE(Run(c.args), 0);
    const std::string screen = Screen();
    EXPECT_NE(screen.find(c.text), std::string::npos) << screen;
    EXPECT_NE(screen.find(" => Press <enter> to finish "), std::string::npos);
  }
}

TEST_F(Sorbanel_Program, VaryLinesAloneSayWhatTheRefinementLacks) {
  // Without GVARY lines and LSQ_CONDITIONS the VARY lines request no refinement.
  std::string t = Read_File(dir / "nickel_fit.qkd");
  for (const std::string& gone : {std::string("GVARY scalef qdamp\n"), std::string("GVARY delta2 cell\n")})
    t.erase(t.find(gone), gone.size());
  t.erase(t.find("LSQ_CONDITIONS"));
  Write_File(dir / "only_vary.qkd", t + "VARY xyz Ni\n");
  EXPECT_EQ(Run("only_vary"), 0) << Screen();
  const std::string why = " => NO parameter to refine! (VARY lines refine only with a GVARY line or an "
                          "LSQ_CONDITIONS block)";
  EXPECT_NE(Screen().find(why + ", putting refinement=.false."), std::string::npos) << Screen();
  EXPECT_NE(Read_File(dir / "only_vary_pdf.out").find(why), std::string::npos);
  // A job without VARY lines keeps the plain message.
  Write_File(dir / "no_vary.qkd", t);
  EXPECT_EQ(Run("no_vary"), 0) << Screen();
  EXPECT_NE(Screen().find(" => NO parameter to refine!, putting refinement=.false."), std::string::npos) << Screen();
}

TEST_F(Sorbanel_Program, TheCellContentOfTheOccupanciesIsShownBeforeTheCalculation) {
  // Rutile: Ti on 2a and O on 4f of P 42/mnm (general multiplicity 16). Occupancies m/M
  // give TiO2 twice; occupancies of 1 for both full sites give as many O as Ti.
  const std::string head = "PATTERN_ 1.0\nRADIATION X-rays\nPDF_RANGE 1.0 0.01 6.0\nPHASE_ 1.0\n"
                           "CELL 4.594 4.594 2.959 90 90 90\nSPGR P 42/m n m\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ATOM Ti Ti 0 0 0 0.5 0.125\nATOM O O 0.3048 0.3048 0 0.5 0.25\n", "Ti2.000O4.000"},
      {"ATOM Ti Ti 0 0 0 0.5 1.0\nATOM O O 0.3048 0.3048 0 0.5 1.0\n", "Ti2.000O2.000"},
  };
  for (const auto& [atoms, content] : cases) {
    SCOPED_TRACE(content);
    Write_File(dir / "rutile.qkd", head + atoms);
    EXPECT_EQ(Run("rutile calc"), 0) << Screen();
    const std::string line = " => Cell content of phase  1 from the occupancies (full site: m/M): " + content;
    const std::string screen = Screen();
    ASSERT_NE(screen.find(line), std::string::npos) << screen;
    // It comes before the calculation of G(r).
    EXPECT_LT(screen.find(line), screen.find(" => Writing pairs-file in")) << screen;
    EXPECT_NE(Read_File(dir / "rutile_pdf.out").find(line), std::string::npos);
  }
}

/// The final value and standard deviation of a parameter in the listing of the fit.
std::array<double, 2> Final_Value(const std::string& listing, const std::string& name) {
  std::array<double, 2> v{-1.0, -1.0};
  for (const std::string& l : Lines_Of(listing)) {
    std::istringstream in(l);
    std::string n;
    int number = 0;
    double value = 0.0, sigma = 0.0;
    if (in >> n >> number >> value >> sigma && n == name) v = {value, sigma};
  }
  return v;
}

double Final_Chi2(const std::string& listing) {
  const std::size_t at = listing.rfind(" => Final value of Chi2:");
  return at == std::string::npos ? -1.0 : std::stod(listing.substr(at + 24, 14));
}

TEST_F(Sorbanel_Program, RefinementRecoversTheTrueNickel) {
  // The true values of tools/sorbanel/pdf_oracle.py; the job starts from others.
  ASSERT_EQ(Run("nickel_fit"), 0) << Screen();
  const std::string listing = Read_File(dir / "nickel_fit_pdf.out");
  const std::vector<std::pair<std::string, double>> truth = {
      {"Scalef_01", 0.85}, {"Qdamp_01", 0.045}, {"delta2_01", 1.8}, {"Cell-a_01", 3.5238}};
  for (const auto& [name, value] : truth) {
    const std::array<double, 2> v = Final_Value(listing, name);
    ASSERT_GE(v[1], 0.0) << name;
    // Five decimals in the listing: the cell's sigma (3e-6) is below them.
    EXPECT_LE(std::fabs(v[0] - value), std::max(3.0 * v[1], 1.5e-5)) << name << " " << v[0] << " " << v[1];
  }
  const double chi2 = Final_Chi2(listing);
  EXPECT_NEAR(chi2, 1.0, 0.15);  // the noise of the data
  // The refined job reads back and refines to the same chi2 in one global iteration.
  ASSERT_TRUE(fs::exists(dir / "nickel_fit_new.qkd"));
  const std::string first = Read_File(dir / "nickel_fit_new.qkd");
  ASSERT_EQ(Run("nickel_fit_new"), 0) << Screen();
  const std::string again = Read_File(dir / "nickel_fit_pdf.out");
  EXPECT_NEAR(Final_Chi2(again), chi2, 1.0e-3 * chi2);
  EXPECT_NE(again.find("GLOBAL ITERATION:    1"), std::string::npos);
  EXPECT_EQ(again.find("GLOBAL ITERATION:    2"), std::string::npos);
  // Written again, the file has the same lines in the same order (the values may move in
  // their last digit).
  const std::vector<std::string> a = Lines_Of(first), b = Lines_Of(Read_File(dir / "nickel_fit_new.qkd"));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].substr(0, 6), b[k].substr(0, 6)) << k;
}

TEST_F(Sorbanel_Program, TheWordNewNumbersTheWrittenModel) {
  Write_File(dir / "nickel_fit000.qkd", "taken\n");
  ASSERT_EQ(Run("nickel_fit new"), 0) << Screen();
  EXPECT_EQ(Read_File(dir / "nickel_fit000.qkd"), "taken\n");
  const std::string next = Read_File(dir / "nickel_fit001.qkd");
  EXPECT_EQ(next.rfind("! Automatic qkd file with refined parameters", 0), 0u);
  EXPECT_EQ(next.find("Current Chi2"), std::string::npos);  // written without chi2
  EXPECT_TRUE(fs::exists(dir / "nickel_fit_new.qkd"));
}

TEST_F(Sorbanel_Program, RestraintsThatCannotBeReadTakeNoRows) {
  // A distance restraint on the cell edge and an angle restraint whose first atom is not one
  // of the asymmetric unit: the second is reported and left out, the first is fitted.
  Write_File(dir / "ni.rst", "DFIX 3.5238 0.002 Ni Ni_1.655\nAFIX 90.0 0.5 Ni_1.655 Ni Ni_1.565\n");
  std::string job = Read_File(dir / "nickel_fit.qkd");
  job.insert(job.find("LSQ_CONDITIONS"), "RESTR_FILE ni.rst\n");
  Write_File(dir / "restrained.qkd", job);
  ASSERT_EQ(Run("restrained"), 0) << Screen();
  const std::string screen = Screen(), listing = Read_File(dir / "restrained_pdf.out");
  EXPECT_NE(screen.find(" =>  The first atom in AFIX command must belong to the asymmetric unit"), std::string::npos);
  EXPECT_NE(screen.find(" => Total number of restraints:      1"), std::string::npos) << screen;
  EXPECT_NE(listing.find("  Rest_dist:"), std::string::npos);
  EXPECT_EQ(listing.find("  Rest_ang:"), std::string::npos);
  EXPECT_NE(listing.find("     1    Ni            Ni_1.655           3.52380"), std::string::npos) << listing;
}

TEST_F(Sorbanel_Program, EmptyCodeAtThePromptEndsSilently) {
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(Screen().find("Press"), std::string::npos);
}

TEST_F(Sorbanel_Program, ABadInputFileNamesFileAndLine) {
  Write_File(dir / "bad.qkd", "PATTERN_\nPDF_RANGE 1 0.01 5\nPHASE_ 1\nCELL 3.5 3.5 3.5 90 90 90\nSPGR F m -3 m\n"
                              "ATOM Ni Ni 0 0 0 0.4 1\nDELTAS 1.0 x2\n");
  EXPECT_NE(Run("bad calc"), 0);
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Line read as: DELTAS 1.0 x2"), std::string::npos) << screen;
  EXPECT_NE(screen.find("line 7"), std::string::npos) << screen;
  // A scale, a phase fraction or a damping beyond single precision is refused at its line, not
  // turned into a G(r) of Infinity.
  const struct {
    const char* from;
    const char* to;
    const char* line;
  } infinite[] = {{"SCALE_FACTOR 1.0", "SCALE_FACTOR 1e308", "line 7"},
                  {"PHASE_ 1.0", "PHASE_ 1e308", "line 10"},
                  {"DAMP 0.03", "DAMP 0.03(1e39)", "line 8"}};
  for (const auto& c : infinite) {
    std::string job = Read_File(dir / "nickel.qkd");
    job.replace(job.find(c.from), std::string(c.from).size(), c.to);
    Write_File(dir / "inf.qkd", job);
    EXPECT_NE(Run("inf calcp"), 0) << c.to;
    EXPECT_NE(Screen().find(std::string("A value is not finite (NaN or beyond 3.4e38). Line read as: ") + c.to),
              std::string::npos)
        << Screen();
    EXPECT_NE(Screen().find(c.line), std::string::npos) << c.to;
    EXPECT_FALSE(fs::exists(dir / "inf.prf")) << c.to;
  }
  // Finite values beyond the fields of the listing and the refined job, and a scale that
  // makes the calculated G(r) too wide for its column, stop the run too; the earlier G(r)
  // file stays.
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } wide[] = {
      {"SCALE_FACTOR 1.0", "SCALE_FACTOR 2e9", "The scale factor 2e+09 cannot be written in its field of 12 columns"},
      {"PHASE_ 1.0", "PHASE_ 100", "The concentration of the phase 100 cannot be written in its field of 5 columns"},
      {"SCALE_FACTOR 1.0", "SCALE_FACTOR 99999",
       "The calculated G(r) -114805 cannot be written in its field of 13 columns with 6 decimals (file wide_cmp_gr.dat, "
       "point 1)"},
  };
  for (const auto& c : wide) {
    SCOPED_TRACE(c.to);
    std::string job = Read_File(dir / "nickel.qkd");
    job.replace(job.find(c.from), std::string(c.from).size(), c.to);
    Write_File(dir / "wide.qkd", job);
    Write_File(dir / "wide_cmp_gr.dat", "earlier\n");
    EXPECT_EQ(Run("wide calcp"), 1);
    EXPECT_NE(Screen().find(c.message), std::string::npos) << Screen();
    EXPECT_EQ(Read_File(dir / "wide_cmp_gr.dat"), "earlier\n");
  }
}


// A listing that cannot be written (a full device, a full file system) ends the run with
// status 1 naming it.
TEST_F(Sorbanel_Program, AListingThatCannotBeWrittenEndsTheRunWithStatusOne) {
  namespace of = output_fault_test;
  if (!of::Link_To_Full_Device(dir / "nickel_pdf.out")) GTEST_SKIP() << "no device node can be made here";
  EXPECT_EQ(Run("nickel.qkd calc"), 1);
  EXPECT_NE(Screen().find(" => Write error on file \"nickel_pdf.out\": No space left on device"), std::string::npos) << Screen();
  EXPECT_EQ(Screen().find(" => Sorbanel Finished! "), std::string::npos) << Screen();
  of::Small_File_System disk(dir / "small");
  if (!disk.Mounted()) return;
  fs::copy_file(dir / "nickel.qkd", dir / "small" / "nickel.qkd");
  disk.Fill();
  EXPECT_EQ(of::Run_In(dir / "small", SORBANEL_EXE, "nickel.qkd calc", dir / "small.txt"), 1);
  // The file that could not be written, and why: not a failed open blamed on another process.
  EXPECT_NE(Read_File(dir / "small.txt").find(" => Error writing file: nickel_pairs.lst (No space left on device)"),
            std::string::npos)
      << Read_File(dir / "small.txt");
}

// A result file of a refinement that cannot be written (a full device) ends the run with
// status 1, naming the file and the reason; the others written before it are in place whole.
TEST_F(Sorbanel_Program, ARefinedJobOrResultFileThatCannotBeWrittenEndsTheRunWithItsReason) {
  namespace of = output_fault_test;
  const std::pair<const char*, const char*> cases[] = {
      {"nickel_fit_new.qkd",
       " => Error writing the file: nickel_fit_new.qkd\n => Error writing file: nickel_fit_new.qkd (No space left on "
       "device)"},
      {"nickel_fit.vesta", " => Error writing file: nickel_fit.vesta (No space left on device)"},
      {"nickel_fit.prf", " => Error writing file: nickel_fit.prf (No space left on device)"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    fs::remove(dir / file);
    if (!of::Link_To_Full_Device(dir / file)) GTEST_SKIP() << "no device node can be made here";
    EXPECT_EQ(Run("nickel_fit"), 1);
    EXPECT_NE(Screen().find(message), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find(" => Sorbanel Finished! "), std::string::npos) << Screen();
    fs::remove(dir / file);
    fs::remove(dir / (std::string(file) + ".full-device"));
  }
}
}  // namespace
