// The program end to end: the bundled example solved from its cctbx intensities, the result
// files read back, and the stops and refusals of the run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "library/text/tests/output_fault_support.hpp"
#include "library/formats/structure_files.hpp"
#include "library/structure_factors/structure_factors.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/tavrin/tavrin.hpp"
#include "programs/tavrin/tests/tavrin_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using tavrin_test::Lines_Of;
using tavrin_test::Read_File;
using tavrin_test::Write_File;

// Fixture that runs the real executable as a child process in a scratch directory of its own. A
// test edits copies of the example inputs, calls Run, then judges the run by its exit status, its
// screen text and the files it left, so nothing is shared between tests except the examples, which
// are only read.
class Tavrin_Program : public ::testing::Test {
 protected:
  // Scratch directory of the current test. The process id and the test name are both part of it,
  // so test processes running side by side do not write into each other's files.
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tavrin_program_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same id has to go first: fs::copy_file
    // throws when its destination exists, and stale results would satisfy the existence checks.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(TAVRIN_EXAMPLES_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
  }
  // Called after a failed ASSERT too, so the files are gone once the test ends. That is why the
  // assertions stream the screen text into their messages.
  void TearDown() override { fs::remove_all(dir); }
  // Runs the program through the shell from inside dir, so input names in args are relative and
  // results land there. Standard input is /dev/null: a prompt meets end of file at once instead of
  // hanging the test. Output and error stream share one screen file, which a later run with the
  // same name overwrites. args is not quoted, so the shell splits it into words and an empty
  // string passes no argument.
  int Run(const std::string& args, const std::string& screen = "screen.txt") {
    const std::string cmd = "cd '" + dir.string() + "' && '" TAVRIN_EXE "' " + args + " < /dev/null > '" +
                            (dir / screen).string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code (an exit with 1 is usually encoded as
    // 256), hence the macros. -1 stands for a shell that did not exit normally and matches none of
    // the expected values.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string File(const std::string& name) { return Read_File(dir / name); }
};

// The cctbx structure of tools/tavrin/sns_intensities.py.
const orvl::Atom_Vector Known_Sn = {0.1194f, 0.25f, 0.1198f};
// Both atoms have y = 0.25, on the mirror plane of Pnma. The order Sn, S is the order of the atoms
// in the solution file, and Deviation pairs atoms by index.
const orvl::Atom_Vector Known_S = {0.8508f, 0.25f, 0.4788f};

/// Largest distance (angstrom) between the found atoms and the known ones, minimised over the
/// transformations that keep the intensities of Pnma: the origin shifts by halves and the
/// sign changes of the axes, applied to all atoms together; each atom compared with every
/// image of the group and the lattice.
float Deviation(const orvl::Cell_Type& cell, const orvl::Space_Group_Type& g, const std::vector<orvl::Atom_Vector>& found,
                const std::vector<orvl::Atom_Vector>& known) {
  // The result is a minimum over transformations of a maximum over atoms of a minimum over images.
  // The 1e9 starting values are merely larger than any distance in the cell.
  float best = 1e9f;
  // Bit k of signs negates axis k and bit k of shifts adds one half to it, 8 x 8 = 64
  // transformations in all. For example signs = 5 (binary 101) flips x and z, and shifts = 2 moves
  // y by 0.5.
  for (int signs = 0; signs < 8; ++signs)
    for (int shifts = 0; shifts < 8; ++shifts) {
      // The worst atom counts, under one transformation common to all. Letting each atom choose
      // its own origin would accept structures whose atoms are wrongly placed relative to each
      // other.
      float worst = 0.0f;
      // known needs at least as many atoms as found, in the same order. An empty found list would
      // give a deviation of 0.
      for (std::size_t a = 0; a < found.size(); ++a) {
        orvl::Real_Vector_3 x{};
        for (int k = 0; k < 3; ++k)
          x[static_cast<std::size_t>(k)] = ((signs >> k) & 1 ? -1.0f : 1.0f) * found[a][static_cast<std::size_t>(k)] +
                                           ((shifts >> k) & 1 ? 0.5f : 0.0f);
        float nearest = 1e9f;
        for (const orvl::Sym_Op_Type& op : g.Sym_Ops) {
          orvl::Real_Vector_3 y = orvl::Apply_Sym_Op(op, x);
          orvl::Atom_Vector d{};
          for (int k = 0; k < 3; ++k) {
            float t = y[static_cast<std::size_t>(k)] - known[a][static_cast<std::size_t>(k)];
            // Takes off the nearest whole number of cells: a difference of 0.93 becomes -0.07, so
            // each component ends between -0.5 and 0.5. Doing this axis by axis gives the shortest
            // lattice image because the cell has right angles.
            d[static_cast<std::size_t>(k)] = t - std::round(t);
          }
          // d is already a difference, so its distance from the origin is the separation in
          // angstrom.
          nearest = std::min(nearest, orvl::Distance_Fractional(d, orvl::Atom_Vector{0, 0, 0}, cell));
        }
        worst = std::max(worst, nearest);
      }
      best = std::min(best, worst);
    }
  return best;
}

// Judges the solution in three ways: by its distance from the known structure, by an R-factor
// recomputed here from the solution file, and by the R-factor and headings the program prints in
// its listing. The argument has no extension; the program finds sns.qkd itself.
TEST_F(Tavrin_Program, SolvesTheBundledExampleFromItsIntensities) {
  ASSERT_EQ(Run("sns"), 0) << File("screen.txt");
  const std::string screen = File("screen.txt");
  EXPECT_NE(screen.find(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES "), std::string::npos);
  // The closing prompt appears although standard input is at its end. Some stops leave it out,
  // which StopsAndTheirMessages checks.
  EXPECT_NE(screen.find(" => Press <Enter> to finish ..."), std::string::npos);

  orvl::Cell_Type cell;
  orvl::Space_Group_Type g;
  orvl::Atom_Site_List_Type sol;
  // The reader reports failure through a separate error state. Clearing it first makes the check
  // after the read speak of this read alone.
  orvl::Clear_Formats_Error();
  orvl::Readn_Set_Crystal_Structure((dir / "sns_sol.qkd").string(), cell, g, sol, "QKD");
  ASSERT_FALSE(orvl::Formats_Error()) << orvl::Formats_Error_Text();
  // An ASSERT, because the next lines index atoms 0 and 1.
  ASSERT_EQ(sol.Atom_Count, 2);
  EXPECT_LT(Deviation(cell, g, {sol.Atoms[0].Pos, sol.Atoms[1].Pos}, {Known_Sn, Known_S}), 0.05f);
  // The two atoms exchanged must measure as far off. Without this a Deviation that forgave too
  // much would let the check above pass for a wrong structure.
  EXPECT_GT(Deviation(cell, g, {Known_S, Known_Sn}, {Known_Sn, Known_S}), 0.5f);  // the measure discriminates

  // R of the solution against the cctbx intensities, through the library's structure factors.
  orvl::Hkl_List_Type refl;
  std::vector<float> f2obs;
  // Lines whose first five fields do not read as three indices, an intensity and a sigma are
  // passed over, which takes care of headings and blank lines.
  for (const std::string& l : Lines_Of(File("sns.hkl"))) {
    std::istringstream in(l);
    orvl::Hkl_Refl_Type r;
    float f2 = 0.0f, s = 0.0f;
    if (!(in >> r.H[0] >> r.H[1] >> r.H[2] >> f2 >> s)) continue;
    r.S = orvl::Hkl_Sinth_Lambda(r.H, cell);
    // Ref and f2obs grow together, so index i means the same reflection in both; the sums below
    // depend on it.
    refl.Ref.push_back(r);
    f2obs.push_back(f2);
  }
  // The list carries its count apart from the vector, so it has to be set by hand before the
  // arrays are allocated from it.
  refl.NRef = static_cast<int32_t>(refl.Ref.size());
  // Guards against a file that was mostly skipped by the loop above: an R-factor over a handful of
  // reflections would say little.
  ASSERT_GT(refl.NRef, 100);
  orvl::StrFactor_Work_Type work;
  orvl::Alloc_StrFactor_Arrays(work, refl, sol, g, "NUC");
  orvl::Structure_Factors(work, sol, g, refl, "NUC");
  ASSERT_FALSE(orvl::Structure_Factors_Error()) << orvl::Structure_Factors_Error_Text();
  // so and sc are the sums of the observed intensities and of Fc squared, and so / sc is the scale
  // between them. With observations 100 and 50 and Fc squared 4 and 1 the scale is 150 / 5 = 30,
  // the scaled values are 120 and 30, sd is 20 + 20 = 40 and R is 40 / 150, about 27 %.
  double so = 0.0, sc = 0.0, sd = 0.0;
  for (std::size_t i = 0; i < f2obs.size(); ++i) {
    so += f2obs[i];
    sc += static_cast<double>(refl.Ref[i].Fc) * refl.Ref[i].Fc;
  }
  // A second pass is needed because the scale is known only once both sums are complete.
  for (std::size_t i = 0; i < f2obs.size(); ++i)
    sd += std::fabs(f2obs[i] - so / sc * refl.Ref[i].Fc * refl.Ref[i].Fc);
  EXPECT_LT(100.0 * sd / so, 5.0);

  // The listing.
  const std::string out = File("sns.out");
  // The R-factor of the structure-factor list is the cost of the squared moduli.
  const std::size_t r = out.find("  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} = ");
  // An ASSERT, since adding an offset to npos wraps round and the substr below would read an
  // unrelated part of the listing.
  ASSERT_NE(r, std::string::npos);
  // std::stof skips leading blanks and ends at the first character that cannot belong to the
  // number, so the cut need not match the printed digits exactly.
  EXPECT_LT(std::stof(out.substr(r + 46, 12)), 5.0f);
  for (const char* text : {"T A V R I N", "= Cost functions to be minimized =", "=  SIMULATED ANNEALING CONDITIONS  =",
                           "=> SIMULATED ANNEALING STATE VECTOR: INITIAL STATE", "STATE VECTOR: FINAL STATE",
                           "= Final Cost of minimized functions =", "LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)",
                           "  CPU-Time: "})
    EXPECT_NE(out.find(text), std::string::npos) << text;
  // The refinable parameters in the library's table of atom parameters: one row per coded
  // coordinate, named by its atom.
  const std::size_t table = out.find(" => Refinable Parameters: ");
  // The position serves as the start of the two searches that follow, so the column headings and
  // the row must come after this title and cannot be matched by earlier text.
  ASSERT_NE(table, std::string::npos);
  EXPECT_NE(out.find("    Name      N.Param   Code-Name       Value        L.Bound", table), std::string::npos);
  EXPECT_NE(out.find("    X_Sn", table), std::string::npos);
}

// Here the argument carries its extension, yet the results are still named from the stem:
// sns.vesta, not sns.qkd.vesta. The layouts are compared as text, then the numbers are compared
// with those of the solution file.
TEST_F(Tavrin_Program, ResultFilesFollowTheirLayouts) {
  ASSERT_EQ(Run("sns.qkd"), 0) << File("screen.txt");
  // The VESTA file, read line by line.
  const std::vector<std::string> vesta = Lines_Of(File("sns.vesta"));
  const std::vector<std::string> want = {"#VESTA_FORMAT_VERSION 3.1.9",
                                         "",
                                         "",
                                         "CRYSTAL",
                                         "TITLE",
                                         "  file generated by Tavrin",
                                         "",
                                         "IMPORT_STRUCTURE",
                                         "sns_gen.cif",
                                         "",
                                         "",
                                         "BOUND",
                                         " -0.5 1.5 -0.5 1.5 -0.5 1.5",
                                         "  0   0   0   0  0",
                                         "SBOND",
                                         "  1  Sn S 0 3.2  0  1  1  0  1",
                                         "  0 0 0 0",
                                         "",
                                         "STYLE",
                                         "MODEL   2  1  0",
                                         "SURFS   0  1  1",
                                         "SECTS  96  0",
                                         "POLYS  1"};
  // Comparing whole vectors also catches an extra, missing or reordered line. The BOUND numbers
  // and the SBOND line repeat the BOX and CONN viewer commands that the viewer file shows below.
  EXPECT_EQ(vesta, want);

  // The viewer file: header, one line per atom, the commands and the closing "!".
  const std::vector<std::string> vtl = Lines_Of(File("sns.vtl"));
  // Ten lines are four of header, two atoms, three commands and the closing mark. An ASSERT,
  // because each line is then indexed.
  ASSERT_EQ(vtl.size(), 10u);
  EXPECT_EQ(vtl[0], "TITLE  VTL-file generated with Write_VTL");
  EXPECT_EQ(vtl[1], "SPACEG P n m a");
  EXPECT_EQ(vtl[2], "CELL     11.20000     3.99000     4.33000  90.000  90.000  90.000");
  // The header has a box of its own, from -0.20 to 1.20; the box asked for in the input follows
  // later as a separate command.
  EXPECT_EQ(vtl[3], "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 ");
  // Only the 29 columns of label and element are fixed. The coordinates after them come from the
  // annealing and are compared with the solution file further down.
  EXPECT_EQ(vtl[4].substr(0, 29), "Atom Sn1                 Sn  ");
  EXPECT_EQ(vtl[5].substr(0, 29), "Atom S1                  S   ");
  EXPECT_EQ(vtl[6], "CONN Sn S 0 3.2");
  EXPECT_EQ(vtl[7], "POLY Sn");
  EXPECT_EQ(vtl[8], "BOX -0.5 1.5 -0.5 1.5 -0.5 1.5");
  EXPECT_EQ(vtl[9], "!");
  // The viewer shows the best configuration, as the solution file does.
  orvl::Cell_Type cell, cell2;
  orvl::Space_Group_Type g, g2;
  orvl::Atom_Site_List_Type sol, cif;
  orvl::Readn_Set_Crystal_Structure((dir / "sns_sol.qkd").string(), cell, g, sol, "QKD");
  std::istringstream atom(vtl[4].substr(29));
  float x = 0, y = 0, z = 0;
  atom >> x >> y >> z;
  // The tolerance leaves room for the rounding of coordinates written as text in both files.
  EXPECT_NEAR(x, sol.Atoms[0].Pos[0], 1e-4f);
  EXPECT_NEAR(z, sol.Atoms[0].Pos[2], 1e-4f);

  // The CIF reads back through the library with the solution's atoms.
  orvl::Clear_Formats_Error();
  // The cell and the group go into variables of their own, so the checks below see what the CIF
  // itself says and not values left from the solution file.
  orvl::Readn_Set_Crystal_Structure((dir / "sns_gen.cif").string(), cell2, g2, cif, "CIF");
  ASSERT_FALSE(orvl::Formats_Error()) << orvl::Formats_Error_Text();
  ASSERT_EQ(cif.Atom_Count, 2);
  // 8 is the multiplicity of the general position of Pnma, so the symmetry was read and not just
  // the atoms.
  EXPECT_EQ(g2.Multiplicity, 8);
  for (int a = 0; a < 2; ++a)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(cif.Atoms[static_cast<std::size_t>(a)].Pos[static_cast<std::size_t>(k)],
                  sol.Atoms[static_cast<std::size_t>(a)].Pos[static_cast<std::size_t>(k)], 1e-4f);
  EXPECT_NEAR(cell2.Cell_Len[0], 11.2f, 1e-4f);
}

// With more than one configuration the results change their names: numbered solution files replace
// the single one.
TEST_F(Tavrin_Program, SeveralConfigurationsWriteOneSolutionEach) {
  std::string qkd = File("sns.qkd");
  // Raises the second number of ALGOR_T, the count of configurations, from 1 to 3. The length
  // passed to replace is that of the text searched for. If the example no longer held that text,
  // find would give npos and replace would throw, so the test cannot go on with an unchanged
  // input.
  qkd.replace(qkd.find("ALGOR_T  0  1  20"), 17, "ALGOR_T  0  3  20");
  // The exclamation mark turns the rest of the line into a comment, so no viewer commands remain
  // and no multi.vtl may appear.
  qkd.replace(qkd.find("VTL_CMD"), 7, "! no viewer");
  Write_File(dir / "multi.qkd", qkd + "LOCAL_OPT\n");
  ASSERT_EQ(Run("multi"), 0) << File("screen.txt");
  for (const char* f : {"multi_sol01.qkd", "multi_sol02.qkd", "multi_sol03.qkd"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  // The unnumbered name belongs to runs with a single configuration.
  EXPECT_FALSE(fs::exists(dir / "multi_sol.qkd"));
  EXPECT_FALSE(fs::exists(dir / "multi.vtl"));
  const std::string sol = File("multi_sol02.qkd");
  EXPECT_NE(sol.find("  Configuration # 2 found by SimAnneal_MultiConf,  cost="), std::string::npos);
  EXPECT_NE(File("multi.out").find("MULTI-STATE VECTOR: FINAL STATE"), std::string::npos);
}

// Walks through the ways a run can end early, and one where it drops a term and goes on. Each edit
// starts from a fresh copy of sns.qkd, so no change carries over to the next case.
TEST_F(Tavrin_Program, StopsAndTheirMessages) {
  // No argument and no answer: nothing is written.
  EXPECT_EQ(Run("", "none.txt"), 0);
  // With an empty name the listing would be called just ".out".
  EXPECT_FALSE(fs::exists(dir / ".out"));
  EXPECT_EQ(File("none.txt").find("Press <Enter>"), std::string::npos);
  // A missing input file: the listing holds the banner, the exit status is not 0.
  EXPECT_EQ(Run("abc", "abc.txt"), 1);
  EXPECT_NE(File("abc.txt").find(" File: abc.cif (or .qkd) does'nt exist!"), std::string::npos);
  EXPECT_NE(File("abc.out").find("T A V R I N"), std::string::npos);
  EXPECT_NE(File("abc.txt").find(" => Press <Enter> to finish ..."), std::string::npos);

  // No hkl-file: the observation terms are switched off and the run goes on with the others.
  std::string qkd = File("sns.qkd");
  // Adds the distance restraint as a second cost term. It is what keeps this run alive once the
  // observations are switched off; the next case leaves it out and must stop.
  qkd.replace(qkd.find("OPTI f2obs-f2cal"), 16, "OPTI f2obs-f2cal dis-restr");
  qkd.replace(qkd.find("HKL-OBS sns.hkl"), 15, "HKL-OBS missing.hkl\nDFIX 2.65 0.05 Sn1 S1");
  Write_File(dir / "nohkl.qkd", qkd);
  EXPECT_EQ(Run("nohkl", "nohkl.txt"), 0) << File("nohkl.txt");
  EXPECT_NE(File("nohkl.txt").find(" => No hkl-file (or wrong name!) has been provided! "), std::string::npos);
  EXPECT_NE(File("nohkl.out").find("Distance Restraints"), std::string::npos);

  // Only observation terms and no hkl-file: nothing is left to minimise.
  qkd = File("sns.qkd");
  // The same missing file as before, but with no restraint to fall back on, so the status is 1
  // instead of 0.
  qkd.replace(qkd.find("HKL-OBS sns.hkl"), 15, "HKL-OBS missing.hkl");
  Write_File(dir / "nothing.qkd", qkd);
  EXPECT_EQ(Run("nothing", "nothing.txt"), 1);
  EXPECT_NE(File("nothing.txt").find("No cost function term is left to minimize"), std::string::npos);

  // Cells outside the physical range stop the run with the line, not with a volume of Infinity.
  for (const char* cell : {"CELL  -1.000  3.990  4.330  90.0  90.0  90.0", "CELL  11.200  1e308  4.330  90.0  90.0  90.0"}) {
    qkd = File("sns.qkd");
    qkd.replace(qkd.find("CELL  11.200  3.990  4.330  90.0  90.0  90.0"), 44, cell);
    Write_File(dir / "cell.qkd", qkd);
    EXPECT_EQ(Run("cell", "cell.txt"), 1) << cell;
    EXPECT_NE(File("cell.txt").find("must be above 0 and at most 10000 angstrom at line 3 of cell.qkd"), std::string::npos)
        << cell << File("cell.txt");
    EXPECT_EQ(File("cell.txt").find("Normal End"), std::string::npos) << cell;
  }

  // Viewer commands beyond what the writers hold.
  const struct {
    const char* commands;
    const char* message;
  } refused[] = {{"a;b;c;d;e;f;g;h;i;j;k", "Too many viewer commands"},
                 {"CONN Sn S 0 3.2 and a much longer tail", "longer than 30 characters"},
                 {"CONN Sn S;CONN S Sn;CONN Sn Sn", "More CONN or POLY"}};
  // The three cases are eleven commands where fewer are allowed, a single command of more than 30
  // characters, and three CONN commands.
  for (const auto& r : refused) {
    qkd = File("sns.qkd");
    const std::size_t p = qkd.find("VTL_CMD ");
    // Replaces everything up to the line break but not the break itself, so only the commands of
    // the case remain and the following lines keep their numbers.
    qkd.replace(p, qkd.find('\n', p) - p, std::string("VTL_CMD ") + r.commands);
    Write_File(dir / "viewer.qkd", qkd);
    EXPECT_EQ(Run("viewer", "viewer.txt"), 1) << r.commands;
    EXPECT_NE(File("viewer.txt").find(r.message), std::string::npos) << r.commands << File("viewer.txt");
  }

  // A bad observation file stops without the closing prompt.
  Write_File(dir / "bad.int", "title\nformat\nnot a wavelength\n");
  qkd = File("sns.qkd");
  qkd.replace(qkd.find("HKL-OBS sns.hkl"), 15, "HKL-OBS bad.int");
  Write_File(dir / "badobs.qkd", qkd);
  EXPECT_EQ(Run("badobs", "badobs.txt"), 1);
  EXPECT_NE(File("badobs.txt").find(" => Error reading observations"), std::string::npos);
  EXPECT_NE(File("badobs.txt").find("bad.int, line 3"), std::string::npos);
  EXPECT_EQ(File("badobs.txt").find("Press <Enter>"), std::string::npos);

  // An intensity or sigma that is not a finite number stops at its line, not with a NaN cost.
  for (const char* value : {"nan", "1e308"}) {
    std::string hkl = File("sns.hkl");
    hkl.replace(hkl.find("     2.9395"), 11, std::string(" ") + value);
    Write_File(dir / "nanobs.hkl", hkl);
    qkd = File("sns.qkd");
    qkd.replace(qkd.find("HKL-OBS sns.hkl"), 15, "HKL-OBS nanobs.hkl");
    Write_File(dir / "nanobs.qkd", qkd);
    EXPECT_EQ(Run("nanobs", "nanobs.txt"), 1) << value;
    EXPECT_NE(File("nanobs.txt").find("nanobs.hkl, line 2: the intensity, its sigma or its angle is not a finite number"),
              std::string::npos)
        << File("nanobs.txt");
  }
}

// Each case replaces one text of the example and expects status 1, the message on the screen and
// in the listing, and no solution file.
TEST_F(Tavrin_Program, BadConditionsStopBeforeAnnealing) {
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"SIM_ANN", "! no block", " => No Simulated Annealing conditions in input file"},
      {"ALGOR_T  0  1  20  2  0.1", "ALGOR_T  0  31  20  2  0.1", " => Error setting Simulated Annealing State Vector"},
      {"ALGOR_T  0  1  20  2  0.1", "ALGOR_T  0  1  20  20  0.1", "NUM_THERM"},
      {"TEMPARM  20.0  0.90  80", "TEMPARM  20.0  0.90", "TemParM T_ini anneal num_temps"},
      // Counts that multiply into more moves than a run can make: refused at once, not run for ever.
      {"ALGOR_T  0  1  20  2  0.1", "ALGOR_T  0  1  2000000000  2  0.1",
       " => file cond.qkd, line 19: ALGOR_T asks for 2000000000 cycles per temperature; with 80 temperatures (TEMPARM, "
       "line 18), "},
      {"TEMPARM  20.0  0.90  80", "TEMPARM  20.0  0.90  2000000000",
       " => file cond.qkd, line 19: ALGOR_T asks for 20 cycles per temperature; with 2000000000 temperatures"},
      {"ALGOR_T  0  1  20  2  0.1", "ALGOR_T  0  30  1000000  2  0.1",
       "30 configurations the annealing would make"},
      {"ALGOR_T  0  1  20  2  0.1", "ALGOR_T  0  1  2000000000  2  0.1",
       "more than the 1e+09 a run can make"},
  };
  for (const auto& c : cases) {
    std::string qkd = File("sns.qkd");
    // The old and new texts may differ in length; only the first occurrence is replaced.
    qkd.replace(qkd.find(c.from), std::string(c.from).size(), c.to);
    Write_File(dir / "cond.qkd", qkd);
    EXPECT_EQ(Run("cond", "cond.txt"), 1) << c.to;
    EXPECT_NE(File("cond.txt").find(c.message), std::string::npos) << c.to << "\n" << File("cond.txt");
    EXPECT_FALSE(fs::exists(dir / "cond_sol.qkd")) << c.to;
    EXPECT_NE(File("cond.out").find(c.message), std::string::npos) << c.to;  // the listing has it too
    // Two cases make the same edit, and a listing left from one could satisfy the next. The screen
    // file needs no such step, as the shell empties it for each run.
    fs::remove(dir / "cond.out");
  }
}

// Numbers that are not finite, or a box the VESTA file cannot take, stop the run at their line
// before the annealing: no solution, viewer or VESTA file is written, and the listing says why.
TEST_F(Tavrin_Program, NumbersThatAreNotFiniteStopAtTheirLine) {
  // Covers literal nan and inf, values beyond the range of a float such as 1e308 and -1e39, and
  // keywords in lower case. The line numbers in the messages are positions in sns.qkd, so adding
  // or removing a line in the example means changing them here.
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"VARY xyz 0.0 1.0 0.1 1", "VARY xyz 0.0 1.0 nan 1", "file bad.qkd, line 14: the number nan of the VARY instruction"},
      {"VARY xyz 0.0 1.0 0.1 1", "VARY xyz 0.0 1.0 1e308 1", "file bad.qkd, line 14: the number 1e308 of the VARY"},
      {"VARY xyz 0.0 1.0 0.1 1", "vary xyz 0.0 -1e39 0.1 1", "file bad.qkd, line 14: the number -1e39 of the VARY"},
      {"THRESHO  0.0", "THRESHO  nan", "file bad.qkd, line 20: the number nan of the THRESHO instruction"},
      {"THRESHO  0.0", "THRESHO  1e308", "file bad.qkd, line 20: the number 1e308 of the THRESHO instruction"},
      {"TEMPARM  20.0  0.90  80", "TEMPARM  inf  0.90  80", "file bad.qkd, line 18: the number inf of the TEMPARM"},
      {"ALGOR_T  0  1  20  2  0.1", "ALGOR_T  0  1  20  2  NaN", "file bad.qkd, line 19: the number nan of the ALGOR_T"},
      {"OPTI f2obs-f2cal", "OPTI f2obs-f2cal 1e308", "file bad.qkd, line 10: the number 1e308 of the OPTI"},
      {"BOX -0.5 1.5 -0.5 1.5 -0.5 1.5", "BOX 0 1 0 1 0 1e308",
       "number that is not finite (NaN or beyond 3.4e38) in VTL_CMD: BOX 0 1 0 1 0 1e308 (file bad.qkd, line 25)"},
      {"BOX -0.5 1.5 -0.5 1.5 -0.5 1.5", "BOX nan 1 0 1 0 1", "in VTL_CMD: BOX nan 1 0 1 0 1 (file bad.qkd, line 25)"},
      {"CONN Sn S 0 3.2", "CONN Sn S 0 nan", "in VTL_CMD: CONN Sn S 0 nan (file bad.qkd, line 25)"},
      {"BOX -0.5 1.5 -0.5 1.5 -0.5 1.5", "BOX 0 1 0 1", "needs six numbers (xmin xmax ymin ymax zmin zmax): BOX 0 1 0 1"},
      {"BOX -0.5 1.5 -0.5 1.5 -0.5 1.5", "box 0 1 0 1 0 one", "needs six numbers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string qkd = File("sns.qkd");
    // Names the case whose text has left the example, instead of letting replace throw
    // out_of_range.
    ASSERT_NE(qkd.find(c.from), std::string::npos);
    qkd.replace(qkd.find(c.from), std::string(c.from).size(), c.to);
    Write_File(dir / "bad.qkd", qkd);
    EXPECT_EQ(Run("bad", "bad.txt"), 1);
    EXPECT_NE(File("bad.txt").find(c.message), std::string::npos) << File("bad.txt");
    EXPECT_NE(File("bad.out").find(c.message), std::string::npos) << "the listing says why";
    EXPECT_EQ(File("bad.txt").find("Normal End"), std::string::npos);
    // A run that stops must leave none of its result files behind, since a partial one could be
    // taken for a solution.
    for (const char* f : {"bad_sol.qkd", "bad.vtl", "bad.vesta", "bad_gen.cif"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
  }
  // A restraint file of its own is named with its line.
  std::string qkd = File("sns.qkd");
  qkd.replace(qkd.find("OPTI f2obs-f2cal"), 16, "OPTI f2obs-f2cal dis-restr");
  qkd.replace(qkd.find("HKL-OBS sns.hkl"), 15, "HKL-OBS sns.hkl\nRESTR_FILE r.res");
  Write_File(dir / "restr.qkd", qkd);
  Write_File(dir / "R.RES", "! restraints\nDFIX 2.65 nan Sn1 S1\n");
  EXPECT_EQ(Run("restr", "restr.txt"), 1);
  EXPECT_NE(File("restr.txt").find("file R.RES, line 2: the number nan of the DFIX instruction"), std::string::npos)
      << File("restr.txt");
}

// Finite values that the listing cannot write in their fields stop the run at their line
// before anything is annealed or written, instead of coming out as asterisks.
TEST_F(Tavrin_Program, ValuesBeyondTheirFieldsStopAtTheirLine) {
  // The values are chosen at the edge of their fields as well as far beyond. With 4 decimals -100
  // needs 9 characters and 1000 does too, against 8 columns; 100000 with 3 decimals needs 10;
  // 10000 and -1000 need 5 against 4.
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"VARY xyz 0.0 1.0 0.1 1", "VARY xyz 0.0 2e9 0.1 1",
       " => file big.qkd, line 14: the VARY limit 2e+09 cannot be written in its field of 8 columns with 4 decimals"},
      {"VARY xyz 0.0 1.0 0.1 1", "VARY xyz -100 1.0 0.1 1", "line 14: the VARY limit -100 cannot be written"},
      {"VARY xyz 0.0 1.0 0.1 1", "VARY xyz 0.0 1.0 1000 1", "line 14: the VARY limit 1000 cannot be written"},
      {"0.400  0.250  0.700  1.0", "2e9  0.250  0.700  1.0",
       " => file big.qkd, line 6 (atom Sn1): the x coordinate 2e+09 cannot be written in its field of 8 columns"},
      {"0.050  1.0   0.5", "0.050  1.0   2000000000",
       "line 7 (atom S1): the occupancy"},
      {"0.650  0.250  0.050  1.0", "0.650  0.250  0.050  -1e6", "line 7 (atom S1): the Biso -1e+06 cannot be written"},
      {"TEMPARM  20.0  0.90  80", "TEMPARM  1e5  0.90  80",
       " => file big.qkd, line 18: the initial temperature 100000 cannot be written in its field of 8 columns with 3"},
      {"TEMPARM  20.0  0.90  80", "TEMPARM  20.0  0.90  10000",
       "line 18: the number of temperatures 10000 cannot be written in its field of 4 columns"},
      {"ALGOR_T  0  1  20  2  0.1", "ALGOR_T  0  1  20  -1000  0.1",
       "line 19: the number of thermalization cycles -1000 cannot be written in its field of 4 columns"},
      {"THRESHO  0.0", "THRESHO  2e9", "line 20: the cost threshold 2e+09 cannot be written in its field of 8 columns"},
      {"SEEDVAL  1234", "SEEDVAL  2000000000", "line 21: the seed 2000000000 cannot be written in its field of 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string qkd = File("sns.qkd");
    ASSERT_NE(qkd.find(c.from), std::string::npos);
    qkd.replace(qkd.find(c.from), std::string(c.from).size(), c.to);
    Write_File(dir / "big.qkd", qkd);
    EXPECT_EQ(Run("big", "big.txt"), 1);
    EXPECT_NE(File("big.txt").find(c.message), std::string::npos) << File("big.txt");
    EXPECT_NE(File("big.out").find(c.message), std::string::npos) << "the listing says why";
    // The banner is framed with asterisks; no field after it holds any.
    const std::string listing = File("big.out");
    // Looks only past the last full row of 88 asterisks, the frame of the banner. A number too
    // wide for its field would show as a run of asterisks, and four of them are enough to catch
    // even the 4-column fields.
    EXPECT_EQ(listing.find("****", listing.rfind(std::string(88, '*')) + 88), std::string::npos) << listing;
    for (const char* f : {"big_sol.qkd", "big.vtl", "big.vesta", "big_gen.cif"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
  }
  // Observations and indices beyond the columns of the list of structure factors.
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } observations[] = {
      {"   0   1   1     324.1574", "   0   1   1   2e9", "big.hkl, line 3: the observation 2e+09 cannot be written in its field of 12"},
      {"   0   1   1     324.1574     6.5331", "   0   1   1     324.1574     -2e7", "line 3: the sigma -2e+07 cannot be written"},
      {"   0   1   1     324.1574", "   0 -1000   1     324.1574", "line 3: the index -1000 cannot be written in its field of 4"},
  };
  for (const auto& c : observations) {
    SCOPED_TRACE(c.to);
    std::string hkl = File("sns.hkl");
    ASSERT_NE(hkl.find(c.from), std::string::npos);
    hkl.replace(hkl.find(c.from), std::string(c.from).size(), c.to);
    Write_File(dir / "big.hkl", hkl);
    // A fresh copy of the example with only the name of the observation file changed, so the stop
    // can come from nothing else.
    std::string qkd = File("sns.qkd");
    qkd.replace(qkd.find("HKL-OBS sns.hkl"), 15, "HKL-OBS big.hkl");
    Write_File(dir / "big.qkd", qkd);
    EXPECT_EQ(Run("big", "big.txt"), 1);
    EXPECT_NE(File("big.txt").find(c.message), std::string::npos) << File("big.txt");
    EXPECT_FALSE(fs::exists(dir / "big_sol.qkd"));
  }
}

// A listing, solution, viewer or VESTA file that cannot be written (a full device) ends the
// run with status 1 naming the file and the reason; a full file system too. The viewer file,
// rewritten through the annealing, is said once, and the annealing and the other results go
// on.
TEST_F(Tavrin_Program, FilesThatCannotBeWrittenEndTheRunWithStatusOne) {
  namespace of = output_fault_test;
  // Each pair is a file to put on the full device and the text the screen must then show,
  // including the system's own reason.
  const std::pair<const char*, const char*> cases[] = {
      {"sns.out", " => The listing sns.out cannot be written: Write error on file \"sns.out\": No space left on device"},
      {"sns_sol.qkd",
       " => The solution file sns_sol.qkd cannot be written\n => Write error on file \"sns_sol.qkd\": No space left on device"},
      {"sns.vtl", " => The file sns.vtl cannot be written\n => Error writing file: sns.vtl (No space left on device)"},
      {"sns.vesta", " => The file sns.vesta cannot be written\n => Error writing file: sns.vesta (No space left on device)"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    // The previous round may have written a real file of this name, which would be in the way of
    // the link.
    fs::remove(dir / file);
    // GTEST_SKIP returns from the whole test, so the part with the small file system is left out
    // as well.
    if (!of::Link_To_Full_Device(dir / file)) GTEST_SKIP() << "no device node can be made here";
    EXPECT_EQ(Run("sns"), 1);
    EXPECT_NE(File("screen.txt").find(message), std::string::npos) << File("screen.txt");
    EXPECT_EQ(File("screen.txt").find("Normal End"), std::string::npos);
    // The viewer file is the one output whose failure does not cut the run short: the status is
    // still 1, but the listing and the solution must be complete enough to hold the message and
    // the atoms.
    if (std::string(file) == "sns.vtl") {
      EXPECT_NE(File("sns.out").find(message), std::string::npos) << "the listing says it too";
      EXPECT_NE(File("sns_sol.qkd").find("Atom"), std::string::npos) << "the solution is written";
    }
    // Takes the link away so that the next round can write this file normally and fails on its own
    // file alone.
    fs::remove(dir / file);
    fs::remove(dir / (std::string(file) + ".full-device"));
  }
  of::Small_File_System disk(dir / "small");
  // Where nothing can be mounted the test ends as passed, since the four cases above have already
  // been checked.
  if (!disk.Mounted()) return;
  // The inputs have to be copied before Fill uses up the space.
  for (const char* f : {"sns.qkd", "sns.hkl"}) fs::copy_file(dir / f, dir / "small" / f);
  disk.Fill();
  // The screen text goes to dir, outside the full file system; written inside it, the message
  // under test would be lost.
  EXPECT_EQ(of::Run_In(dir / "small", TAVRIN_EXE, "sns", dir / "small.txt"), 1);
  // Only the common part of the message is compared, since which file fails first is not fixed
  // here.
  EXPECT_NE(File("small.txt").find("cannot be written"), std::string::npos) << File("small.txt");
}
}  // namespace
