// The control-file reader on hand-written control files: each fixture is read into the
// store and checked field by field; broken copies give status-100 messages naming the line.
#include "refinement/control_file/control_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/profile_store.hpp"
#include "refinement/profile/resolution_file.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Copies the whole file through its stream buffer, so line ends and trailing blanks stay as they
// are in the fixture. A name that cannot be opened raises no error here and gives an empty text;
// the tests notice it later, when Edit does not find its line or the reader refuses the file.
std::string Fixture_Text(const std::string& name) {
  std::ifstream in(fs::path(ORVL_TEST_DATA) / name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The text with the first line containing `find` (equal to it after a leading "^") replaced
/// by `line` (removed when `line` is the null pointer).
std::string Edit(const std::string& text, const std::string& find, const char* line) {
  // Walks the text line by line and copies each line except the first match. Whole lines are
  // replaced, never the found fragment alone, so `line` must hold all the fields that the reader
  // expects on that line, not just the changed one.
  std::stringstream in(text);
  std::string out, l;
  bool done = false;
  // getline drops the newline and the loop puts one back after every kept line, so the result ends
  // in a newline even if the text did not. A carriage return would stay part of `l` and make a "^"
  // comparison fail.
  while (std::getline(in, l)) {
    // A leading "^" asks for equality with the complete line, blanks included: "^neut" matches
    // only a line that reads "neut", while "neut" would match the first line with those letters
    // anywhere in it. Fixtures repeat many short number patterns, so the choice decides which line
    // is edited.
    const bool whole = !find.empty() && find[0] == '^';
    // `done` limits the edit to the first match, and later equal lines are copied as they stand.
    // Calling Edit again with the same `find` therefore reaches the next occurrence only if the
    // first one no longer contains that text.
    if (!done && (whole ? l == find.substr(1) : l.find(find) != std::string::npos)) {
      done = true;
      // The replacement may itself hold newlines, which is how the tests insert blocks:
      // "PbSO4\nCOMMANDS\nEND COMMANDS" turns one line into three. Later lines then move down, or
      // up by one after a removal, so a line number expected in a message must be counted in the
      // edited text.
      if (line) out += std::string(line) + "\n";
      continue;
    }
    out += l + "\n";
  }
  // A text that matched nothing fails the calling test but does not stop it, and the unchanged
  // copy is returned. The failure prints `find`, so a changed fixture shows up here and not only
  // as a puzzling value further on.
  EXPECT_TRUE(done) << find;
  return out;
}

/// The text with its refined-parameter count set to `n`.
std::string With_Count(const std::string& text, std::int32_t n) {
  // Rewrites the whole count line and keeps its remark, so the function can be applied again to
  // its own result. The number is right-aligned in ten columns: -7 gets eight blanks before it,
  // and 2000000000 fills the field exactly.
  return Edit(text, "!Number of refined parameters",
              orvl::Fortran_Write("(i10,a)", n, "    !Number of refined parameters").c_str());
}

/// The first `n` lines of the text.
std::string Head(const std::string& text, int n) {
  std::stringstream in(text);
  std::string out, l;
  for (int k = 0; k < n && std::getline(in, l); ++k) out += l + "\n";
  return out;
}

/// The single-pattern fixture without the lines that only a profile job reads (instrument,
/// background points, excluded region, pattern refinement line).
std::string Without_Profile_Lines(std::string text) {
  // Removes one line per fragment from its own copy of the text. Each fragment must still be
  // there, otherwise Edit reports it, so this works once on a text whose profile lines were not
  // changed before. The leading blanks belong to the fragments and keep them from matching other
  // number lines.
  for (const char* line : {"     10.0000   200.0000", "     30.0000   210.0000", "     50.0000   205.0000",
                           "     70.0000   190.0000", "     90.0000   180.0000", "    120.0000   170.0000",
                           "        0.00       10.00", " -0.0200   31.0", " 1.540560 1.544390"})
    text = Edit(text, line, nullptr);
  return text;
}

/// Runs each test in a fresh folder with the control file `job.pcr` written there.
class Reader_Test : public ::testing::Test {
 protected:
  // A reference, so all Read calls of a test fill the same store. What the reader does not reset
  // is carried from one read to the next; the special-reflection table is such a case, and the
  // tests that depend on its size release it first.
  Run_Type& run = test::Test_Run();
  // The working directory belongs to the whole process, so the folder in use before the test is
  // remembered and put back in TearDown.
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    // The process number and the test name together keep test processes that run side by side out
    // of each other's folders, although each writes files with the same names, such as job.pcr.
    dir = fs::temp_directory_path() / ("ks_pcr_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run with the same process number is cleared before use; a stale
    // data file in it could make a check for a file's existence succeed. The tests use relative
    // names, so the new folder must also become the current one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    // Units are closed before their files go, and the process leaves the folder before it is
    // deleted. Removing it first would take away the current directory of the process, and the
    // relative names of later code would have no place to start from.
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  // Creates a file for the tests in which the reader looks for a data file by name. The temporary
  // stream is closed at the end of the statement, so the file is on disk before the next Read.
  void Touch(const std::string& name) { std::ofstream(name) << "data\n"; }
  /// Reads `text` as the control file; the data file of the single-pattern layout is "pbso4".
  void Read(const std::string& text, const std::string& data_file = "pbso4") {
    // Binary mode writes the line ends exactly as `text` has them, which the carriage-return test
    // relies on. The temporary stream is destroyed at the semicolon, so everything is flushed
    // before the unit is opened below.
    std::ofstream("job.pcr", std::ios::binary) << text;
    run.Model.JOB_CODE = "job";
    // With the prompt off nothing waits on standard input. The single-pattern layout then needs
    // its data file name and extension set beforehand, as here; the multi-pattern fixture names
    // its own files and ends up with those.
    run.Read.CONSOLE_PROMPT = false;
    run.Model.Pattern_Data_Set(1).Data_File = data_file;
    run.Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
    // A failed ASSERT leaves only this helper, and the calling test goes on. Callers therefore
    // check LINE_READ_STATUS themselves before they look at the stored values. READ_CONTROL_FILE
    // receives neither a name nor a unit, so the file has to be open on unit 1 when it is called.
    ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    READ_CONTROL_FILE(run);
    // Frees unit 1, so that a later Read in the same test can write job.pcr again and open it
    // anew.
    orvl::Close_Unit(1);
  }
  // Joins all stored message lines with newlines. A search may therefore span two messages, and a
  // search text ending in a newline also proves that nothing follows on that line.
  std::string Messages() {
    std::string s;
    for (const auto& l : run.Read.LINE_READ_MESSAGES.Line) s += l + "\n";
    return s;
  }
};

// The reference case: the unchanged fixture must be accepted, and the checks follow the file from
// the job line down to the soft constraint. The other single-pattern tests change one line of this
// file, so a failure here usually explains failures there.
TEST_F(Reader_Test, SinglePatternLayout) {
  Read(Fixture_Text("single_pattern.pcr"));
  // ASSERT and not EXPECT: after a refused file the store is only partly filled and the checks
  // below would add noise. The collected messages are printed with the failure.
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_TRUE(run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.PREVIOUS_CHI2, 2.345f);
  EXPECT_EQ(run.Model.NPATTERNS, 1);
  EXPECT_EQ(run.Model.NPHASE, 1);
  EXPECT_TRUE(run.Model.RUN_ITEMS.Aut);
  EXPECT_FALSE(run.Model.RUN_ITEMS.Opt);
  EXPECT_EQ(run.Model.RUN_ITEMS.NCY, 10);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Eps, 0.2f);
  EXPECT_EQ(run.Model.RUN_ITEMS.Pcr, 1);
  // The count line of the fixture says 8, while its codes go up to parameter 12 (cell code 121).
  // With automatic numbering on, as here, that difference is accepted and the count stays as read;
  // without it the count has to be 12, as JobModesAndSwitches shows.
  EXPECT_EQ(run.Model.NPAR_REFINED, 8);
  const Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  const Pattern_Items_Type& p = d.Items;
  EXPECT_EQ(d.Data_File, "pbso4");
  EXPECT_EQ(Code_Number(p.Job), 0);
  EXPECT_EQ(p.Npr, Shape_Of(5));
  EXPECT_EQ(p.Nba, 6);
  EXPECT_FALSE(Is_Negative_Background(p.Bkg_Model));
  EXPECT_EQ(p.Nex, 1);
  EXPECT_EQ(p.Prf, Profile_File::Basic);
  EXPECT_EQ(p.Ls2, Cycle_Output::Plot);  // the plot pattern asks for its plot output
  EXPECT_FLOAT_EQ(p.Lambda1, 1.54056f);
  EXPECT_FLOAT_EQ(p.Lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 0.5f);
  // The sign of the intensity ratio is stored apart from its size. A positive ratio gives 0 here;
  // the negative one of the multi-pattern fixture gives 1 with the same weight 0.5.
  EXPECT_EQ(p.Ratio_Sign, 0);
  EXPECT_FLOAT_EQ(p.Bkpos, 60.0f);
  EXPECT_FLOAT_EQ(p.Wdt, 10.0f);
  EXPECT_FLOAT_EQ(p.Cthm, 0.7998f);
  EXPECT_EQ(p.Iabscor, 2);
  EXPECT_FLOAT_EQ(p.AsyLim, 50.0f);
  EXPECT_FLOAT_EQ(p.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(p.Step, 0.05f);
  EXPECT_FLOAT_EQ(p.Thmax, 120.0f);
  EXPECT_FLOAT_EQ(p.PLOT_XMIN, 15.0f);
  EXPECT_FLOAT_EQ(p.PLOT_XMAX, 100.0f);
  // Points are counted from 1 in both tables: the second background line, "30.0 210.0 11.00", has
  // its position at index 2 and its value at Background_Point + 2. The code 21 checked below
  // belongs to the third line, at 50. Excluded_High, in contrast, starts at index 0.
  EXPECT_FLOAT_EQ(d.Background_Position[2], 30.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 2, 1).Value, 210.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 3, 1).Code, 21.0f);
  EXPECT_EQ(p.BKG_REFINED, 1);
  EXPECT_FLOAT_EQ(d.Excluded_High[0], 10.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value, -0.02f);
  // A code is ten times a parameter number plus a multiplier: 31.0 refines the zero shift as
  // parameter 3 with multiplier 1. A code of 0 means that the value is not refined.
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Code, 31.0f);
  // The phase
  const Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(ph.Name, "PbSO4");
  EXPECT_EQ(run.Model.NATM(1), 2);
  EXPECT_EQ(ph.Items.Dis, 1);
  EXPECT_FLOAT_EQ(ph.Items.ATZ, 1000.0f);
  EXPECT_EQ(ph.Space_Group_Symbol, "P n m a");
  EXPECT_EQ(ph.Space_Group.Number, 62);
  EXPECT_EQ(ph.Items.Laue, Laue_Class::Orthorhombic);
  EXPECT_EQ(ph.Items.Nsym, 4);  // centric at the origin: the operators of positive index
  const Phase_Pattern_Type& pp = run.Model.Phase_Pattern_Data(1, 1);
  EXPECT_EQ(pp.Items.Contribution, 1);
  EXPECT_EQ(pp.Items.Npr, Shape_Of(5));    // the pattern's
  EXPECT_EQ(ks::Code_Number(pp.Items.Jtyp), 0);   // the pattern's Job
  EXPECT_FLOAT_EQ(pp.PO_Axis[0][2], 1.0f);  // no direction given: (0, 0, 1)
  EXPECT_FLOAT_EQ(pp.Items.Brind, 1.0f);
  // Atoms
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Label, "Pb");
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Typ, "PB");
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Remark, "# CONN Pb   O  ");
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::X).Value, 0.1875f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::X).Code, 41.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Biso).Code, 61.0f);
  // N_t = 2 makes the reader take a further pair of lines for the atom, its six beta values and
  // their codes. The fourth number of that line, 0.00040, is Beta12.
  EXPECT_EQ(run.Model.Atom_Data_Set(2).Items.N_t, 2);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Beta12).Value, 0.0004f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Z).Code, 81.0f);
  // Profile
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 1.5f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Code, 11.0f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Shape1, 1).Value, 1.0e-5f);  // Npr = 5 keeps it above 0
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::U, 1).Value, 0.15f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Pref1, 1).Value, 0.0f);  // Nor = 0, Pref1 below 1 and fixed
  // The cell is held twice. Pattern_Cell keeps edges and angles as written, while the profile
  // slots hold the coefficients of the quadratic form of the indices: Cell_a becomes 1 / 8.48^2 =
  // 0.013906, and Cell_gamma is 0 for a right angle. The codes pass over unchanged, so b keeps
  // 111.
  EXPECT_FLOAT_EQ(pp.Pattern_Cell[0], 8.48f);
  EXPECT_FLOAT_EQ(pp.Pattern_Cell[5], 90.0f);
  EXPECT_NEAR(run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a, 1).Value, 1.0f / (8.48f * 8.48f), 1e-7);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_b, 1).Code, 111.0f);
  EXPECT_NEAR(run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_gamma, 1).Value, 0.0f, 1e-9);
  // The remark after the six cell numbers is kept with the phase. The comparison stops after 21
  // characters, the length of the expected text, so blanks that may follow do not matter.
  EXPECT_EQ(ph.Cell_Info.substr(0, 21), "# at room temperature");
  EXPECT_TRUE(ph.Flag);
  EXPECT_FLOAT_EQ(ph.Cell.Cell_Len[1], 5.398f);
  // Soft distance: bound to both atoms; a zero sigma becomes 1e-5
  const Soft_Distance_Type& sd = ph.Soft_Distance[0];
  EXPECT_EQ(sd.Label[1], "O1");
  EXPECT_EQ(sd.ITnum, 1);
  EXPECT_FLOAT_EQ(sd.Distance, 2.5f);
  EXPECT_FLOAT_EQ(sd.Sigma, 1.0e-5f);
  // The labels "Pb" and "O1" of the constraint are resolved to positions in the atom list, counted
  // from 1. A wrong number here would point to the label search and not to the line reader.
  EXPECT_EQ(sd.Atom[0], 1);
  EXPECT_EQ(sd.Atom[1], 2);
  EXPECT_EQ(run.Model.RUN_ITEMS.Distance_Calculation, -1);
  // Slots beyond the file keep their defaults
  EXPECT_EQ(Code_Number(run.Model.Pattern_Data_Set(2).Items.Job), 2);
  EXPECT_EQ(run.Model.Pattern_Data_Set(80).Items.Npr, Shape_Of(7));
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(2).Items.Lambda1, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(5).Items.Thmax, 150.0f);
  EXPECT_EQ(run.Model.Phase_Data_Set(3).Items.Last_Slot, 97);
  EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(3).Items.Max_dst, 2.5f);
}

// The Chi2 line gives the start a worse fit is judged by; without it, or with a number that
// cannot be read, the run's first cycle gives it.
TEST_F(Reader_Test, TheChi2LineSaysWhetherTheFileGaveTheStart) {
  // The exact line of the fixture. The ASSERT below guards the replace further down: if the text
  // were absent, find would give npos and std::string::replace would throw instead of failing with
  // a readable message.
  const std::string line = "! Current global Chi2 (Bragg contrib.) =      2.345";
  const std::string text = Fixture_Text("single_pattern.pcr");
  ASSERT_NE(text.find(line), std::string::npos);
  struct Case {
    const char* Line;
    bool Read;
    float Chi2;
  };
  // An absent line and an unreadable number both leave PREVIOUS_CHI2 at 1.0e8 with the flag false,
  // and neither is an error of the file. Code that needs to know whether a start was given must
  // ask the flag, as the stored value alone does not say it.
  for (const Case& c : {Case{"! Current global Chi2 (Bragg contrib.) =      2.345", true, 2.345f},
                        Case{"! a comment", false, 1.0e8f},
                        Case{"! Current global Chi2 (Bragg contrib.) = abc", false, 1.0e8f}}) {
    SCOPED_TRACE(c.Line);
    std::string t = text;
    t.replace(t.find(line), line.size(), c.Line);
    Read(t);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    EXPECT_EQ(run.Model.RUN_ITEMS.PREVIOUS_CHI2_READ, c.Read);
    EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.PREVIOUS_CHI2, c.Chi2);
  }
}

TEST_F(Reader_Test, MultiPatternLayoutWithTwoPhasesCommandsLimitsAndRestraints) {
  // The reader looks for the data files of a multi-pattern file, so both must exist before Read.
  // Only neut.int is made and no neut.dat, which is what makes the extension .int of the second
  // pattern a real search result.
  Touch("xray.dat");
  Touch("neut.int");
  Read(Fixture_Text("multi_pattern.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FALSE(run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  EXPECT_EQ(run.Model.NPATTERNS, 2);
  EXPECT_EQ(run.Model.NPHASE, 2);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Eps, 0.01f);  // below 0.001
  EXPECT_EQ(run.Model.RUN_ITEMS.NCY, 5);
  EXPECT_EQ(run.Model.RUN_ITEMS.Nre, 1);
  EXPECT_EQ(run.Model.RUN_ITEMS.NLI, 1);
  EXPECT_EQ(run.Model.RUN_ITEMS.Ias, 1);  // a profile-matching phase
  EXPECT_EQ(run.Model.RUN_ITEMS.Dum, Convergence_Rule::Profile_Matching);
  const Pattern_Data_Type& x = run.Model.Pattern_Data_Set(1);
  const Pattern_Data_Type& n = run.Model.Pattern_Data_Set(2);
  // The W_PAT line gives 2.0 and 1.0, and the stored weights are divided by their sum: 2/3 and
  // 1/3. Code that uses them can rely on a total of 1 over the patterns of the file.
  EXPECT_FLOAT_EQ(x.Items.W_PAT, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(n.Items.W_PAT, 1.0f / 3.0f);
  EXPECT_EQ(x.Data_File, "xray");
  EXPECT_EQ(x.Data_File_Ext, ".dat");
  EXPECT_EQ(n.Data_File, "neut");
  EXPECT_EQ(n.Data_File_Ext, ".int");  // no neut.dat
  EXPECT_TRUE(run.Patterns.WGHT(1).Refine);
  EXPECT_FLOAT_EQ(run.Patterns.WGHT(1).Coefficients[0], 0.15f);
  EXPECT_FALSE(run.Model.NEUTRON_LIKE(1));
  EXPECT_TRUE(run.Model.NEUTRON_LIKE(2));
  // X-ray instrument line: negative ratio and muR, Wdt raised, 2nd-muR from muR
  EXPECT_FLOAT_EQ(x.Items.Lambda_Weight[1], 0.5f);
  EXPECT_EQ(x.Items.Ratio_Sign, 1);
  EXPECT_EQ(x.Items.Iabscor, 4);
  EXPECT_FLOAT_EQ(x.Items.muR[0], 0.3f);
  EXPECT_FLOAT_EQ(x.Items.muR[1], 0.3f);
  EXPECT_FLOAT_EQ(x.Items.Wdt, 3.0f);
  // With Thmax 150 and Thmin 5 the stored position is (150 - 5) / 2 = 72.5, which is half the
  // width of the range and not its middle.
  EXPECT_FLOAT_EQ(x.Items.Bkpos, 72.5f);  // (Thmax - Thmin) / 2
  EXPECT_EQ(x.Items.Vary_Present, 1);
  EXPECT_EQ(x.Items.Fix_Present, 1);
  EXPECT_EQ(x.Fix_Line, "FIX Cells");
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Ratio, 1).Value, 0.5f);
  // A code of 1.0 is a multiplier without a parameter number. The reading leaves the codes set by
  // VARY in this form; ASSIGN_PARAMETER_NUMBERS gives them their numbers afterwards.
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Ratio, 1).Code, 1.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Code, 1.0f);                  // "zero"
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 2, 1).Code, 1.0f);  // "backgd"
  EXPECT_FLOAT_EQ(x.Background_Position[2], 150.0f);
  EXPECT_EQ(n.Items.Ioc, Reflection_Output::None);
  EXPECT_EQ(n.Items.Ls2, Cycle_Output::Plot);  // the plot pattern
  EXPECT_EQ(run.Model.RUN_ITEMS.PLOT_PATTERN, 2);
  EXPECT_FLOAT_EQ(n.Items.PLOT_XMAX, 50.0f);
  // Chebychev background of pattern 2: three groups, the fourth announced absent
  EXPECT_TRUE(Is_Negative_Background(n.Items.Bkg_Model));
  // Each group holds six coefficients, so three groups fill Background_Point + 1 to + 18: the last
  // of group two is at + 12 and the last of group three at + 18. Slot + 19 must stay 0, as it
  // would be the first of the fourth group.
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 1, 2).Value, 100.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 2, 2).Code, 51.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 12, 2).Value, 6.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 18, 2).Value, 12.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 19, 2).Value, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 2).Code, 21.0f);
  // Scattering factor of the neutron pattern
  EXPECT_EQ(n.Scattering_Name[0], "Ocov");
  EXPECT_EQ(n.Scattering_Kind[0], 1);
  EXPECT_FLOAT_EQ(n.Scattering_Pair_2[0], 2.0f);
  EXPECT_FLOAT_EQ(n.Scattering_Table_X[0][8], 0.9f);
  // Phase 1: commands, per-pattern lines, bond valence, cubic cell
  const Phase_Data_Type& si = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(si.Items.N_Commands, 1);
  EXPECT_EQ(run.Model.RUN_ITEMS.N_Content, 2);
  EXPECT_EQ(run.Model.RUN_ITEMS.Content_Symbol[0], "Si");
  EXPECT_EQ(run.Model.RUN_ITEMS.Content_Count[1], 16);
  EXPECT_EQ(si.Items.Jdi, Phase_Geometry_Of(3));
  EXPECT_FLOAT_EQ(si.Items.Max_dst, 3.2f);
  EXPECT_EQ(si.Bond_Valence, "BVS");
  EXPECT_EQ(si.Cation_Names[0], "Si");
  EXPECT_EQ(si.Anion_Names[0], "O");
  EXPECT_EQ(si.Items.Laue, Laue_Class::Cubic_High);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Npr, Shape_Of(7));
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 2).Items.Ph_Shift, 1);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Biso).Code, 31.0f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Code, 1.0f);   // "Scale_Factors"
  // The FIX line of a pattern acts on the phases read later, so it clears the cell code of phase 1
  // in that pattern. The VARY line works the same way on the scale checked just above, which gets
  // a code with no number yet.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a, 1).Code, 0.0f);  // "FIX Cells"
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::S_L, 1).Value, 0.01f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::V2, 1).Value, 0.002f);  // own widths of Lambda2
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 2).Code, 61.0f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Zero_ph, 2).Value, 0.01f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Pref1, 2).Value, 1.0f);  // Nor = 1
  // Phase 2: profile matching, hexagonal cell constrained, codes tied
  const Phase_Data_Type& hx = run.Model.Phase_Data_Set(2);
  EXPECT_EQ(hx.Space_Group_Symbol, "P 63/m m c");
  EXPECT_EQ(hx.Items.Laue, Laue_Class::Hexagonal_High);
  EXPECT_EQ(run.Model.NATM(2), 0);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(2, 1).Items.Contribution, 0);
  EXPECT_EQ(ks::Code_Number(run.Model.Phase_Pattern_Data(2, 2).Items.Jtyp), 1);
  const auto& cell = run.Model.Phase_Pattern_Data(2, 2).Pattern_Cell;
  EXPECT_FLOAT_EQ(cell[1], 3.0f);
  EXPECT_FLOAT_EQ(cell[5], 120.0f);
  // The hexagonal class makes a, b and gamma one free quantity: b and gamma take over the code 71
  // of a, whatever the file gave them. The code of c is independent and stays 0.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_b, 2).Code, 71.0f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_gamma, 2).Code, 71.0f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_c, 2).Code, 0.0f);
  // Equal values follow from the quadratic form. With a = b and gamma = 120 the reciprocal angle
  // is 60 degrees, so the hk coefficient 2 a* b* cos 60 equals a*^2, the coefficient of h^2.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_a, 2).Value,
                  run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_gamma, 2).Value);
  // Limits and restraints
  EXPECT_EQ(run.Lsq.ILI(1), 3);
  EXPECT_FLOAT_EQ(run.Lsq.VLIM1(3), -0.1f);
  EXPECT_FLOAT_EQ(run.Lsq.DVX(1), 0.01f);
  EXPECT_FLOAT_EQ(run.Lsq.VX(1), 1.0f);
  EXPECT_EQ(run.Lsq.NUMPAR(3), 1);
  EXPECT_EQ(run.Lsq.NAMPAR(3).Text(), "Zero_2");
  // The restraint records and their terms start at index 0, while the parameter numbers they hold
  // start at 1: the second term, index 1, names parameter 7.
  const Linear_Restraint_Type& r = run.Model.RUN_ITEMS.Linear_Restraints[0];
  EXPECT_EQ(r.Identifier, "Scale_sum");
  EXPECT_EQ(r.Count, 2);
  EXPECT_EQ(r.Parameter[1], 7);
  EXPECT_FLOAT_EQ(r.Coefficient[1], 1.0f);
}

TEST_F(Reader_Test, TimeOfFlightNeutronPattern) {
  Read(Fixture_Text("tof_neutron.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Pattern_Items_Type& p = run.Model.Pattern_Data_Set(1).Items;
  EXPECT_EQ(p.Uni, X_Unit::Time_Of_Flight);
  EXPECT_EQ(p.Npr, Shape_Of(9));  // forced for time of flight
  EXPECT_EQ(p.Prf, Profile_File::Standard);
  EXPECT_FLOAT_EQ(p.Wdt, 2.0f);  // no lower bound for time of flight
  EXPECT_EQ(p.Iabscor, 1);
  EXPECT_FLOAT_EQ(p.Lambda1, 1.0f);
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 1.0f);
  EXPECT_TRUE(run.Model.NEUTRON_LIKE(1));
  EXPECT_FLOAT_EQ(p.Thmax, 20000.0f);
  // The instrument line gives the detector angle as 2theta = 150. The Lambda slot then holds 2
  // sin(theta) = 2 sin 75 = 1.93185, which is not a wavelength, and its code is 0 so it cannot be
  // refined.
  EXPECT_FLOAT_EQ(p.Bank_Angle, 150.0f);
  EXPECT_NEAR(run.Model.GLOBAL_PARAMS(Global_Slot::Lambda, 1).Value, 1.9318517f, 1e-5);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Lambda, 1).Code, 0.0f);
  EXPECT_FLOAT_EQ(p.Dtt1_Total, 7000.0f);
  EXPECT_FLOAT_EQ(p.Dtt2_Total, -1.5f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Code, 1.0f);  // "zero"
  // The command back_3 covers the coefficients 1 to 3. The first already has code 21 and keeps it,
  // the third gets the multiplier 1.0, and the fourth lies outside the command and stays 0.
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 1, 1).Code,
                  21.0f);  // "back_3" leaves a set code
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 3, 1).Code, 1.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 4, 1).Code, 0.0f);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Npr, Shape_Of(9));
  // For time of flight the slots named after constant-wavelength quantities carry others: V holds
  // Sig-1, Vr holds Gam-1 and Asy2 holds beta0. The slot name alone does not tell what a value
  // means; the pattern's unit has to be known too.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::V, 1).Value, 100.0f);  // Sig-1
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::V, 1).Code, 51.0f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Vr, 1).Value, 2.0f);     // Gam-1
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Asy2, 1).Value, 0.03f);  // beta0
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Shp2, 1).Value, 0.2f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_b, 1).Code, 61.0f);  // tied to a by m-3m
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Laue, Laue_Class::Cubic_High);
}

TEST_F(Reader_Test, TimeOfFlightWithTheDoubleExponentialShape) {
  // Asking for shape 10 takes more than the job line. The pattern then has an additional pair of
  // lines before the background and the phase another before the Shp1 heading; both are inserted
  // below. Each edit repeats the heading it searches for, since Edit replaces the whole line.
  std::string t = Edit(Fixture_Text("tof_neutron.pcr"), "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   1",
                       "   1  10   1   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0   1");
  t = Edit(t, "VARY back_3 zero", "VARY dtt1t xcross");
  // The five values go in order to Zerot, Dtt1t, Dtt2t and the slots after them, so 1.0 is Zerot
  // and 2.0 is Dtt1t. The third code, 31.0, belongs to Dtt2t. The VARY line gives Dtt1t and the
  // crossing their code 1.0.
  t = Edit(t, "!  Background polynomial", "  1.0 2.0 3.0 4.0 5.0\n  0.0 0.0 31.0 0.0 0.0\n!  Background polynomial");
  t = Edit(t, "!  Shp1  CShp1", "  0.1 0.2 0.3 0.4 0.0 0.0\n  0.0 41.0 0.0 0.0 0.0 0.0\n!  Shp1  CShp1");
  Read(t);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Npr, Shape_Of(10));
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zerot, 1).Value, 1.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Dtt1t, 1).Code, 1.0f);  // "dtt1t"
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Dtt2t, 1).Code, 31.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::X_Cross, 1).Code, 1.0f);  // "xcross"
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Dtt1t_Total, 2.0f);
  // The four exponential coefficients stand in consecutive slots from Alph0t: 0.4 is the fourth,
  // at + 3, and the second code, 41.0, is at + 1.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Alph0t + 3, 1).Value, 0.4f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Alph0t + 1, 1).Code, 41.0f);
}

TEST_F(Reader_Test, MagneticPhaseWithSoftAngleAndMomentConstraints) {
  Read(Fixture_Text("magnetic_soft.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(ph.Items.Jbt, Kind_Of(1));
  EXPECT_EQ(ph.Items.Mom, 1);
  EXPECT_EQ(ks::Code_Number(run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp), 1);  // the pattern's Job, not the line's
  const Atom_Data_Type& fe = run.Model.Atom_Data_Set(1);
  EXPECT_EQ(fe.Typ, "MFE3");
  EXPECT_EQ(fe.Items.N_t, 1);
  EXPECT_EQ(fe.Items.Mag, 1);
  EXPECT_EQ(fe.Items.Vek, 0);  // no propagation vector
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1).Value, 2.2f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1).Code, 11.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Beta33).Value, 0.001f);
  const Soft_Angle_Type& a = ph.Soft_Angle[0];
  EXPECT_EQ(a.ITnum[1], 2);
  EXPECT_FLOAT_EQ(a.Translation[1][2], 0.5f);
  EXPECT_FLOAT_EQ(a.Angle, 109.47f);
  EXPECT_FLOAT_EQ(a.Sigma, 1.0e-4f);
  // All three labels of the angle name the one atom of the phase. The three places differ only by
  // the symmetry code and the translation kept beside them, so an angle between symmetry copies is
  // a legal constraint.
  EXPECT_EQ(a.Atom, (std::array<std::int32_t, 3>{1, 1, 1}));
  EXPECT_EQ(ph.Soft_Moment[0].Label, "Fe");
  EXPECT_FLOAT_EQ(ph.Soft_Moment[0].Moment, 2.2f);
  EXPECT_FLOAT_EQ(ph.Soft_Moment[0].Sigma, 0.05f);
}

TEST_F(Reader_Test, SoftMomentConstraintWithoutSigmaIsRefusedNamingItsLine) {
  // A zero sigma is treated differently by kind of constraint: a soft distance gets 1e-5, as
  // SinglePatternLayout checks, while a soft moment is refused. The edit exchanges one line for
  // one, so the line named in the message is that of the fixture.
  Read(Edit(Fixture_Text("magnetic_soft.pcr"), "^Fe     2.2  0.05", "Fe     2.2  0.00"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("The sigma of a soft moment constraint must be positive"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("line:     38"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, LauePatternWithItsFilesSpectrumAndCommands) {
  Touch("set1.int");
  Touch("set2.int");  // named SET2.INT in the file: found in another letter case
  Read(Fixture_Text("laue.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  const Pattern_Items_Type& p = d.Items;
  // The Laue job forces the run into its integrated mode, and INTEGRATED_DATA must agree. The
  // phase follows further down: its Irf becomes 4 and its cell code is cleared.
  EXPECT_EQ(run.Model.RUN_ITEMS.Cry, Run_Job::Integrated);  // a Laue pattern holds integrated intensities
  EXPECT_TRUE(run.Model.INTEGRATED_DATA(1));
  EXPECT_EQ(p.Laue_Sets, 2);
  ASSERT_EQ(d.Laue_Files.size(), 2u);
  EXPECT_EQ(d.Laue_Files[1], "set2.int");
  EXPECT_FLOAT_EQ(p.Delta_SinTL, 0.01f);
  EXPECT_FLOAT_EQ(p.Thmax, 0.7f);  // the range line is not stored for a Laue pattern
  EXPECT_FLOAT_EQ(p.Lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(p.Lambda_max, 1.6f);
  EXPECT_FLOAT_EQ(d.Background_Position[2], 1.2f);
  // The names flux_2 and eff_3 pick single points, counted from 1, of the spectrum and of the
  // efficiency. The neighbouring spectrum point 3 keeps code 0, which shows that the number in the
  // name is one point here and not "up to", as it is for back_3.
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + 2, 1).Value, 2.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + 2, 1).Code, 1.0f);  // flux_2
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + 3, 1).Code, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Efficiency + 3, 1).Code, 1.0f);  // eff_3
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zerot, 1).Code, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 5, 1).Code, 1.0f);  // abs_2: 17-18 and 29-30
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 17, 1).Code, 1.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 18, 1).Code, 0.0f);
  // The numbers 17-18 and 29-30 above are slots of the global table. Background_Point + 5 is slot
  // 17 and Background_Point + 17 is slot 29, so Background_Point itself stands at 12.
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 5, 1).Value, 0.6f);
  EXPECT_EQ(p.Multiphase, 1);
  // The integrated phase
  EXPECT_EQ(Code_Number(run.Model.Phase_Pattern_Data(1, 1).Items.Irf), 4);
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Rmua, 1.0f);
  EXPECT_TRUE(run.Model.RUN_ITEMS.Single_Crystal_Data);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Num_ScaleFact, 1);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Ext_Model, 1);  // Ext1 refined
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Ext1, 1).Value, 0.1f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a, 1).Code, 0.0f);  // integrated: cell fixed
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::X_Lambda_Half, 1).Value, 0.05f);
  // Laue_Sets below 1 is refused.
  Read(Edit(Fixture_Text("laue.pcr"), "   2   3   2   1   0.05", "   0   3   2   1   0.05   0.70   0.0"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("Laue_Sets"), std::string::npos) << Messages();
  // A reflection file that does not exist is named.
  std::filesystem::remove("set1.int");
  Read(Fixture_Text("laue.pcr"));
  EXPECT_NE(Messages().find(" The LAUE reflection file: set1.int does not exist! -> Pattern#  1"), std::string::npos)
      << Messages();
}

// Values outside their physical range are refused where they are read, naming the value and
// the line, instead of failing later as "NO REFLECTIONS FOUND", a singular matrix or an
// invalid job. The rule of the widths: U tan^2 + V tan + W above 0 over the 2theta range of
// the control file (10 to 120 degrees here); U or V below 0 alone is allowed.
TEST_F(Reader_Test, ValuesOutsideTheirRangeAreRefusedNamingTheLine) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  const std::string tof = Fixture_Text("tof_neutron.pcr");
  // An empty message marks a value that must be accepted; its line number is 0 and not used. The
  // cases on the border of a rule are kept beside the refused ones, so that a check made too
  // strict fails as well.
  struct Case {
    std::string text;
    const char* message;  // empty: accepted
    int line;
  };
  const char* cell = "   8.480000   5.398000   6.958000  90.000000  90.000000  90.000000  # at room temperature";
  const char* widths = "   0.150000  -0.400000   0.350000   0.000000   0.000000   0.000000   0.000000    0";
  // The width case in numbers: at 2theta = 120, tan 60 = 1.73205, and 0.15 * 3 - 0.8 * 1.73205 +
  // 0.35 = -0.585641. The parabola has its minimum at tan = 2.67, beyond the range, so the upper
  // end is the worst point. The accepted case gives -0.05 * 3 + 0.5 = 0.35 there. The values 1e39
  // and -4e38 exceed single precision, which ends near 3.4e38.
  const Case cases[] = {
      {Edit(single, "   0   5   1   6   1", "  77   5   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1"),
       " => Job = 77 is not a job code (from -4 to 4)", 5},
      {Edit(single, " 1.540560 1.544390", " 0.000000 1.544390  0.50000   60.000 10.0000  0.7998  0.0000   50.00    0.0000  0.0000"),
       " => Lambda1 = 0 must be above 0 and at most 100 angstrom", 11},
      {Edit(single, " 1.540560 1.544390", " -1.54056 1.544390  0.50000   60.000 10.0000  0.7998  0.0000   50.00    0.0000  0.0000"),
       " => Lambda1 = -1.54056 must be above 0", 11},
      {Edit(single, cell, "  -1.000000   5.398000   6.958000  90.000000  90.000000  90.000000"),
       " => The cell edge a = -1 must be above 0 and at most 10000 angstrom (phase 1)", 55},
      {Edit(single, cell, "   8.480000   1.0e30     6.958000  90.000000  90.000000  90.000000"),
       " => The cell edge b = 1e+30 must be above 0 and at most 10000 angstrom (phase 1)", 55},
      {Edit(single, "  1.5000       0.0000   0.00000", "  0.0000       0.0000   0.00000   0.00000   0.00000   0.00000       0"),
       " => Scale = 0 is refined (code on this line) for phase 1: a refined scale must not be 0", 50},
      {Edit(single, widths, "   0.150000  -0.800000   0.350000   0.000000   0.000000   0.000000   0.000000    0"),
       " => U, V, W = 0.15, -0.8, 0.35 give U tan^2 + V tan + W = -0.585641, no peak width, at 2theta = 120 "
       "(phase 1, range 10-120)",
       52},
      {Edit(single, widths, "  -0.050000   0.000000   0.500000   0.000000   0.000000   0.000000   0.000000    0"), "", 0},
      {Edit(tof, "  -5.000   0.0  7000.0", "  -5.000   0.0  0.0  11.0  -1.500    0.0  150.00  21.0   0"),
       " => Dtt1 = 0 must be above 0", 13},
      // A negative number of cycles (0 and 1 both run one cycle).
      {Edit(single, " 10  0.20  1.00", " -5  0.20  1.00  1.00  1.00  1.00     10.0000   0.050000   120.0000   0.000   0.000"),
       " => NCY = -5 is not a number of cycles (0 or more)", 14},
      {Edit(single, " 10  0.20  1.00", "  0  0.20  1.00  1.00  1.00  1.00     10.0000   0.050000   120.0000   0.000   0.000"), "", 0},
      // Values that are not finite numbers: beyond single precision, or an infinity.
      {Edit(single, "Pb     PB      0.18750", "Pb     PB      1e999    0.25000  0.16710  1.3000   0.50000   0   0   0    0"),
       " Field 3 of the line is not a finite number", 41},
      {Edit(single, "  1.5000       0.0000   0.00000", "  1.5000       0.0000   0.00000  -4e38     0.00000   0.00000       0"),
       " Field 4 of the line is not a finite number", 49},
      {Edit(single, " 1.540560 1.544390", " 1.540560 1.544390  0.50000   1e39   10.0000  0.7998  0.0000   50.00    0.0000  0.0000"),
       " Field 4 of the line is not a finite number", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Read(c.text);
    // Accepted cases are left here with `continue`: an empty search text is found in any string,
    // so the message checks below would prove nothing for them.
    if (*c.message == '\0') {
      EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
      continue;
    }
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_NE(Messages().find(" => Please check your input file at line: " + orvl::Fortran_Write("(i6)", c.line)),
              std::string::npos)
        << Messages();
  }
}

TEST_F(Reader_Test, PatternBlockVariants) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  const std::string tof = Fixture_Text("tof_neutron.pcr");
  // Energy pattern without resolution file: Dtt1 from 2 sin(theta) = 0.5. Its phase has no
  // line of Lorentzian widths of time of flight (read as its cell, that line is refused).
  const std::string energy =
      Edit(Edit(tof, "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   1",
                "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   2   0   0   1"),
           "  -5.000   0.0  7000.0", "  -5.000   0.0  0.0  0.0  -1.500 0.0  0.5  0.0   0");
  // The two lines removed here are the Lorentzian widths and their codes. Both are matched whole,
  // because runs of zeros in the same columns occur in other lines too.
  Read(Edit(Edit(energy, "^   0.0000    2.0000    0.0000    0.0000    0.0000", nullptr),
            "^    0.000     0.000     0.000     0.000     0.000", nullptr));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // The product of Dtt1 and 2 sin(theta) is 24.796838 * 0.5 = 12.398419, the constant hc in keV
  // times angstrom. The same 0.5 gives the detector angle: 2 asin(0.25) = 28.955 degrees.
  EXPECT_NEAR(run.Model.Pattern_Data_Set(1).Items.Dtt1_Total, 24.796838f, 1e-4);
  EXPECT_NEAR(run.Model.GLOBAL_PARAMS(Global_Slot::Dtt1, 1).Value, 24.796838f, 1e-4);
  EXPECT_NEAR(run.Model.Pattern_Data_Set(1).Items.Bank_Angle, 28.955f, 1e-2);
  // Tabulated scattering factors (Nsc < 0), ended by -100; and additional background profiles.
  std::string t = Edit(single, "   0   5   1   6   1", "   0   5   1   6   1  -1   0   0   0   0   0   0   0   0   0   0   0   0   1");
  // One named table of two points and its end mark goes in before the count line. The line
  // starting with -100 only ends the table, so the stored count is 2, and the second ordinate,
  // index 1, is 0.8.
  t = Edit(t, "       8    !Number of refined parameters",
           "Xx   1.0 2.0 1\n 0.0 1.0\n 0.5 0.8\n -100.0 0.0\n       8    !Number of refined parameters");
  t = Edit(t, " -0.0200   31.0", " -0.0200   31.0  0.0 0.0 0.0 0.0 0.0 0.0 2");
  // The block for the additional profiles replaces the first dashed line: the count and its
  // values, their codes, a heading and the two names. The count 2 comes from this line and not
  // from the 2 at the end of the zero line; LimitsAreRefusedBeforeAnythingIsStored puts 11 here
  // with the same zero line and is refused.
  t = Edit(t, "!-------------------------------------------------------------------------------",
           "  2 0.5 0.25\n 11.0 0.0\n! Codes\n  bkgA  bkgB");
  Read(t);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  EXPECT_EQ(d.Scattering_Name[0], "Xx");
  EXPECT_EQ(d.Scattering_Count[0], 2);
  EXPECT_FLOAT_EQ(d.Scattering_Table_Y[0][1], 0.8f);
  EXPECT_EQ(d.Items.N_Add_Profiles, 2);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Add_Background + 2, 1).Value, 0.25f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Add_Background + 1, 1).Code, 11.0f);
  EXPECT_EQ(d.Add_Profile_Codes[1], "bkgB");
}

TEST_F(Reader_Test, BackgroundCommandsSkipExcludedAndSetCodes) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  // The command goes directly after the wavelength line, where the reader looks for VARY and FIX.
  // Edit replaces the whole line, so the wavelength line is written out again in full before it.
  Read(Edit(single, " 1.540560 1.544390  0.50000", " 1.540560 1.544390  0.50000 60.0 10.0 0.7998 0.0 50.0 0.0 0.0\nVARY backgd"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // Captures the store by reference, so the same lambda shows the codes of whichever file was read
  // last, here first the VARY and then the FIX text.
  const auto code = [&](std::int32_t point) {
    return run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + point, 1).Code;
  };
  // The six points lie at 10, 30, 50, 70, 90 and 120, with codes only on the second and third.
  // VARY passes over the first, since the upper edge 10 belongs to the excluded region, and leaves
  // the set codes alone; the others get 1.0.
  EXPECT_FLOAT_EQ(code(1), 0.0f);   // at 10, inside the excluded region 0-10
  EXPECT_FLOAT_EQ(code(2), 11.0f);  // a code already set stays
  EXPECT_FLOAT_EQ(code(4), 1.0f);
  EXPECT_FLOAT_EQ(code(6), 1.0f);
  Read(Edit(single, " 1.540560 1.544390  0.50000", " 1.540560 1.544390  0.50000 60.0 10.0 0.7998 0.0 50.0 0.0 0.0\nFIX backgd"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // FIX is stronger than VARY: it also clears a code written in the file, 11 at the second point.
  // With no code left the switch BKG_REFINED must go back to 0, or derivatives of the background
  // would be asked for in vain.
  EXPECT_FLOAT_EQ(code(2), 0.0f);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.BKG_REFINED, 0);
}

TEST_F(Reader_Test, RefinedPolynomialBackgroundCoefficientsAskForBackgroundDerivatives) {
  // The fixture with the polynomial background (Nba 0) in place of its points.
  std::string text = Edit(Fixture_Text("single_pattern.pcr"), "   0   5   1   6   1",
                          "   0   5   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1");
  // With Nba 0 the reader does not expect points, so all six lines must go; one left behind would
  // be read as the item that follows. They are matched whole, code column included.
  for (const char* point : {"^     10.0000   200.0000     0.00", "^     30.0000   210.0000    11.00",
                            "^     50.0000   205.0000    21.00", "^     70.0000   190.0000     0.00",
                            "^     90.0000   180.0000     0.00", "^    120.0000   170.0000     0.00"})
    text = Edit(text, point, nullptr);
  const char* zero = " -0.0200   31.0  0.0000     0.0  0.0000     0.0 0.000000    0.00   0";
  struct Case {
    const char* Codes;
    std::int32_t Refined;
  };
  // The switch must look at all six coefficients and not only at the sign or the first one: a code
  // on the first gives 1, and so does a negative code, -41, on the last. Six zero codes give 0.
  for (const Case& c : {Case{"    0.00  0.00  0.00  0.00  0.00  0.00", 0}, Case{"   21.00  0.00  0.00  0.00  0.00  0.00", 1}, Case{"    0.00  0.00  0.00  0.00  0.00 -41.00", 1}}) {
    const std::string line = std::string(zero) + "\n  384.0 1.5 0.0 0.0 0.0 0.0\n" + c.Codes;
    Read(Edit(text, zero, line.c_str()));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Nba, 0);
    EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_First + 1, 1).Value, 1.5f);
    EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.BKG_REFINED, c.Refined) << c.Codes;
  }
}

TEST_F(Reader_Test, HallSymbolsAndSingleCrystalCalculations) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  // The word HALL makes the reader take the rest as a Hall symbol and sets the marker. -P 2ac 2n
  // describes the same group as P n m a, so the number must be 62 as in the unchanged file, and
  // the atoms and codes after it still fit.
  Read(Edit(single, "P n m a                  <--Space group symbol", "HALL -P 2ac 2n"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Hall_Marker, 1);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Space_Group.Number, 62);
  // An unknown symbol is refused, naming the phase.
  Read(Edit(single, "P n m a                  <--Space group symbol", "Q 9 9 9"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Error in the space group symbol of phase  1"), std::string::npos) << Messages();
  // Cry = 4 with Job = 1: the pattern becomes Job = 3, one phase, integrated.
  std::string sx = Edit(single, "   0   5   1   6   1", "   1   5   2   6   1   0   0   0   0   0   0   0   0   0   4   0   0   0   1");
  sx = Without_Profile_Lines(sx);
  // Wavelength line and three matrix rows of the single-crystal calculation, placed in front of
  // the range heading. The rows are read in order, so 0.1 in the last column of the third row is
  // UB_matrix[2][2].
  sx = Edit(sx, "!  2Th1/TOF1", "  0.84 1 0 0.0 0.0 1\n 0.1 0.0 0.0\n 0.0 0.1 0.0\n 0.0 0.0 0.1\n!  2Th1/TOF1");
  Read(sx);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(Code_Number(run.Model.Pattern_Data_Set(1).Items.Job), 3);
  EXPECT_EQ(run.Model.NPHASE, 1);
  // A calculation refines nothing: the count and the number of limits are 0 although the count
  // line of the text still says 8.
  EXPECT_EQ(run.Model.NPAR_REFINED, 0);
  EXPECT_EQ(run.Model.RUN_ITEMS.Nre, 0);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.SX_Lambda, 0.84f);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.UB_matrix[2][2], 0.1f);
  EXPECT_EQ(Code_Number(run.Model.Phase_Pattern_Data(1, 1).Items.Irf), 4);
}

TEST_F(Reader_Test, RhombohedralSymbolsFollowTheirSuffixAndTheCell) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  const char* rhombohedral = "   5.432100   5.432100   5.432100  55.120000  55.120000  55.120000";
  const char* hexagonal = "   4.990000   4.990000  17.060000  90.000000  90.000000 120.000000";
  // Builds one case from the same file by exchanging the symbol line and the cell line. The last
  // edit sets all six cell codes to 0, so no refined cell enters and the result depends only on
  // symbol and axes.
  const auto phase_with = [&](const char* symbol, const char* cell) {
    std::string t = Edit(single, "P n m a                  <--Space group symbol", symbol);
    t = Edit(t, "   8.480000   5.398000   6.958000", cell);
    return Edit(t, "  101.00000  111.00000  121.00000", "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000");
  };
  struct Case {
    const char* Symbol;
    const char* Cell;
    const char* Lattice;
    const char* Laue;
    const char* Kept_Symbol;
  };
  // Rhombohedral axes with ":R", or from a rhombohedral cell when the symbol names no axes.
  for (const Case& c : {Case{"R -3 c :R", rhombohedral, "P", "-3m R", "R -3 c :R"},
                        Case{"R -3 c", rhombohedral, "P", "-3m R", "R -3 c:R"},
                        Case{"r -3 c:r", rhombohedral, "P", "-3m R", "r -3 c:r"},
                        Case{"R -3", rhombohedral, "P", "-3 R", "R -3:R"},
                        Case{"R -3 c", hexagonal, "R", "-3m1", "R -3 c"},
                        Case{"R -3 c :H", hexagonal, "R", "-3m1", "R -3 c :H"}}) {
    Read(phase_with(c.Symbol, c.Cell));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << c.Symbol << ": " << Messages();
    const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    // The two groups used here are told apart by the letter c in the symbol: with it the number is
    // 167, without it 148. The number must not depend on the choice of axes.
    EXPECT_EQ(d.Space_Group.Number, std::string(c.Symbol).find('c') != std::string::npos ? 167 : 148) << c.Symbol;
    EXPECT_EQ(orvl::Trim_Text(d.Space_Group.Lattice_Letter), c.Lattice) << c.Symbol;
    EXPECT_EQ(orvl::Trim_Text(d.Space_Group.Laue_Class), c.Laue) << c.Symbol;
    EXPECT_EQ(Code_Number(d.Items.Laue), orvl::Laue_Class_Number(c.Laue)) << c.Symbol;
    EXPECT_EQ(d.Items.N_Operators, d.Space_Group.Num_Ops) << c.Symbol;
    EXPECT_EQ(orvl::Trim_Text(d.Space_Group_Symbol), c.Kept_Symbol) << c.Symbol;
  }
  // Axes that the cell contradicts: the phase and the cell line are named.
  for (const auto& [symbol, cell] : {std::pair{"R -3 c :H", rhombohedral}, std::pair{"R -3 c :R", hexagonal},
                                     std::pair{"HALL -R 3 2\"c", rhombohedral}}) {
    Read(phase_with(symbol, cell));
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 100) << symbol;
    const std::string m = Messages();
    EXPECT_NE(m.find(" of phase  1 is on"), std::string::npos) << m;
    // The message quotes the cell line without its outer blanks, so the expected text is shifted
    // left and trimmed in the same way before the search.
    EXPECT_NE(m.find(orvl::Trim_Text(orvl::Adjust_Left(cell))), std::string::npos) << m;
    EXPECT_NE(m.find("Please check your input file at line:     55"), std::string::npos) << m;
  }
}

TEST_F(Reader_Test, AtomBlockVariants) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  // A SASH atom with form factors and a shape of kind YLMP; a phase with its cell
  // transformation (Jdi = 2).
  std::string t = Edit(single, "   2   1   0 0.0 0.0 0.0", "   1   0   0 0.0 0.0 0.0   0   0   0   0   0  1000.0    0   0   1");
  // A line with Jdi = 2 as its second number goes in before the symbol; the last number of the
  // phase line above, 1, announces it. Jdi = 2 in turn makes the reader expect the three
  // transformation rows that the atom block below ends with.
  t = Edit(t, "P n m a", "   0   2   0   0   0   0  1.0 0.0 0.0 0.0  0  0  0  0\nP n m a");
  t = Edit(t, "Pb     PB", "S1     SASH    0.1 0.2 0.3 0.5 1.0   0   0   4    0");
  // Takes the place of the second atom line. Fourteen form factors come in two groups of seven
  // with a code line each, then the shape line, its two index triples (2 0 1) and (4 -2 2), and
  // three transformation rows of three matrix numbers and an origin shift. The second row, 0 0 1
  // 0.5, gives [1][2] = 1 and shift 0.5.
  t = Edit(t, "O1     O       0.09500",
           " 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 8 9 10 11 12 13 14\n 0 0 0 0 0 0 0\n"
           "YLMP 2 0 0 0 0 0 0 0 0 0\n 2 0 1 4 -2 2\n 1 0 0 0\n 0 0 1 0.5\n 0 1 0 0");
  // The phase line now announces one atom and no soft distance, so the remaining lines of the
  // second atom and the constraint must go. Any of them left in place would be read as the lines
  // of the profile.
  t = Edit(t, "                 71.00     0.00    81.00", nullptr);
  t = Edit(t, "  0.00100  0.00200  0.00300  0.00040", nullptr);
  t = Edit(t, "     0.00     0.00     0.00     0.00     0.00     0.00", nullptr);
  t = Edit(t, "Pb    O1      1  0.0 0.0 0.0  2.50  0.00", nullptr);
  Read(t);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // The atom holds the number of its shape record counted from 1, while the record itself is
  // stored at index 0 of Shapes.
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Items.Spc, 1);  // its shape record
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Form_Factor + 14).Value, 14.0f);
  const Shape_Record_Type& s = run.Model.RUN_ITEMS.Shapes[0];
  // The kind is kept in lower case although the file writes YLMP, so later comparisons need only
  // one spelling.
  EXPECT_EQ(s.Kind, "ylmp");
  EXPECT_EQ(s.N_Terms, 2);
  EXPECT_EQ(s.Index[1], (std::array<std::int32_t, 3>{4, -2, 2}));
  EXPECT_FLOAT_EQ(s.Orientation[2][2], 1.0f);  // all zeros: the identity
  const Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
  EXPECT_FLOAT_EQ(ph.Cell_Transformation[1][2], 1.0f);
  EXPECT_FLOAT_EQ(ph.Cell_Transformation[2][2], 0.0f);
  EXPECT_FLOAT_EQ(ph.Cell_Transformation[2][1], 1.0f);
  EXPECT_FLOAT_EQ(ph.Items.Origin_Shift[1], 0.5f);
  // A shape of another kind is refused.
  Read(Edit(t, "YLMP 2", "abcd 2 0 0 0 0 0 0 0 0 0"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Error in the type of SASH! allowed types: ylmp or klj ! "), std::string::npos);
  // More than 12 shape terms are refused.
  Read(Edit(t, "YLMP 2", "ylmp 13 0 0 0 0 0 0 0 0 0"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("Too many terms of a SASH shape"), std::string::npos);
  // An orientation beyond any integer is kept as given, and one whose values add up to less
  // than one is the identity.
  Read(Edit(t, "YLMP 2 0 0 0", "YLMP 2 3e9 0 0"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Shapes[0].Orientation[0][0], 3.0e9f);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Shapes[0].Orientation[1][1], 0.0f);
  Read(Edit(t, "YLMP 2 0 0 0", "YLMP 2 0.5 0 0"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Shapes[0].Orientation[0][0], 1.0f);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Shapes[0].Orientation[1][1], 1.0f);
}

TEST_F(Reader_Test, PhaseHeaderCommandsAndIntensityFiles) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  std::string commands = "COMMANDS\n";
  // Every command is preceded by a remark line, 40 lines in all, and the count must still be 20:
  // remarks take no place in the table. The third grid number is the loop counter, so the value 20
  // checked below shows that the last of the repeated commands is the one in force.
  for (int k = 1; k <= 20; ++k) commands += "! remark\nNN_GRID 10 20 " + std::to_string(k) + "\n";
  // Exactly 20 command lines are kept.
  Read(Edit(single, "^PbSO4", ("PbSO4\n" + commands + "END COMMANDS").c_str()));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.N_Commands, 20);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.NN_Grid[2], 20);
  // 21 are refused.
  Read(Edit(single, "^PbSO4", ("PbSO4\n" + commands + "MAG_ONLY\nEND COMMANDS").c_str()));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Too many command lines for Phase:   1 # limited to:  20"), std::string::npos) << Messages();
  // A phase with stored intensities (Jbt = 3) takes its space group and cell from its file.
  std::ofstream("pbso4.hkl") << "Title\nPhase No.:  1\n other\nPhase No.:  2\n  Space group: P b n m ; CELL: 9.0 5.4 7.0 95 90 90\n";
  std::string t = Edit(single, "^PbSO4", "PbSO4\nCOMMANDS\nFILE_HKL 1 2 pbso4.hkl\nEND COMMANDS");
  // Jbt = 3 with no atoms and no soft distances: the intensities come from the file. The atom and
  // constraint lines are therefore removed in the loop below, so that the profile lines follow the
  // phase header directly.
  t = Edit(t, "   2   1   0 0.0 0.0 0.0", "   0   0   0 0.0 0.0 0.0   3   0   0   0   0  1000.0    0   0   0");
  for (const char* line : {"Pb     PB", "41.00     0.00    51.00", "O1     O ", "71.00     0.00    81.00",
                           "  0.00100  0.00200", "     0.00     0.00     0.00     0.00     0.00     0.00",
                           "Pb    O1      1"})
    t = Edit(t, line, nullptr);
  Read(t);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // The file gives alpha = 95 against 90 in the control file, a difference of 5, so the cell of
  // the intensity file is taken over. The group symbol of that file is taken with it.
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell[0], 9.0f);  // the file's cell differs by more than 4
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Space_Group_Symbol, "P b n m");
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Hkl_Phase, 2);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 1).Hkl_File, "pbso4.hkl");
  std::filesystem::remove("pbso4.hkl");
  // The text is the same and only the intensity file is gone, so the refusal comes from opening
  // it. A phase of stored intensities cannot be read without its file.
  Read(t);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" => Error opening the file pbso4.hkl when checking space group"), std::string::npos);
}

// A layer keyword names the stacking axis and gives the order that the reflection
// generation reads.
TEST_F(Reader_Test, LayerKeywordGivesTheStackingAxisAndItsOrder) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  struct Case {
    const char* command;
    std::int32_t axis, order;
  };
  // The letter of the keyword gives the axis as a number, A, B and C being 1, 2 and 3, and the
  // number after it is the order. In the three cases axis and order differ, so exchanging the two
  // fields would be noticed.
  for (const Case c : {Case{"LAYER_A 2", 1, 2}, Case{"LAYER_B 3", 2, 3}, Case{"LAYER_C 1", 3, 1}}) {
    Read(Edit(single, "^PbSO4", (std::string("PbSO4\nCOMMANDS\n") + c.command + "\nEND COMMANDS").c_str()));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Layer_Type, c.axis) << c.command;
    EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Layer_Order, c.order) << c.command;
  }
  // An order that is not a number is refused with the phase named. No default is put in its place.
  Read(Edit(single, "^PbSO4", "PbSO4\nCOMMANDS\nLAYER_C x\nEND COMMANDS"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Error reading the order of the supercell in layered structure. Phase: "), std::string::npos)
      << Messages();
}

TEST_F(Reader_Test, MagneticDomainCommands) {
  // The title line is replaced by a title and a command block with two domains. The later edits of
  // this test look for the first MAGDOM line in this text and change only that one.
  const std::string text = Edit(Fixture_Text("magnetic_soft.pcr"), "^Ferromagnet, moments along the cell axes",
                                "Ferromagnet\nCOMMANDS\nMAGDOM u,v,w,0 : 0.6 11.0\nMAGDOM -u,-v,w,0 : 0.4 0.0 TWIN\nEND");
  Read(text);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // Magdom_Set is the number of the phase's domain record, counted from 1; 0 would mean no record.
  // The ASSERT protects the lookup in MAGDOM_PARAMS below.
  ASSERT_EQ(run.Model.Phase_Data_Set(1).Items.Magdom_Set, 1);
  const Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(1);
  EXPECT_EQ(d.N_Domains, 2);
  // TWIN stands on the second line only, yet it marks the whole record. Rotations are indexed by
  // domain from 0, so [1][0][0] = -1 is the -u of the second domain.
  EXPECT_TRUE(d.Twin);
  EXPECT_FALSE(d.Chiral);
  EXPECT_FALSE(d.Crystallographic);
  EXPECT_EQ(d.Rotation[1][0][0], -1);
  EXPECT_FLOAT_EQ(d.Population[0][0], 0.6f);
  EXPECT_FLOAT_EQ(d.Code[0][0], 11.0f);
  Read(Edit(text, "MAGDOM u,v,w,0 : 0.6 11.0", "MAGDOM u,v,w,0 : zero"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Error reading population of magnetic domains. Phase:   1"), std::string::npos) << Messages();
  // The operator of a crystallographic domain is read once, whole: a damaged term, which would
  // read as another operator, is refused naming it.
  Read(Edit(text, "MAGDOM u,v,w,0 : 0.6 11.0", "MAGDOMT -x,y+3/--1,-z : 0.6 11.0"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Error reading the operator of a magnetic domain: the operator field y+3/--1 cannot be read. "
                            "Phase:   1"),
            std::string::npos)
      << Messages();
  // MAGDOMT gives a crystallographic operator: its translation is stored, 1/2 along z becoming
  // 0.5, and the record is flagged. The plain MAGDOM lines give only the components u, v, w and
  // the flag stays false.
  Read(Edit(text, "MAGDOM u,v,w,0 : 0.6 11.0", "MAGDOMT -x,y,-z+1/2 : 0.6 11.0"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_TRUE(run.Model.MAGDOM_PARAMS(1).Crystallographic);
  EXPECT_FLOAT_EQ(run.Model.MAGDOM_PARAMS(1).Translation[0][2], 0.5f);
}

TEST_F(Reader_Test, JobModesAndSwitches) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  const std::string job = "   0   5   1   6   1";
  // NCY 0 is 1; a job line with only its first numbers reads the rest as 0.
  // Without automatic numbering the count is that of the codes, up to 12 (the cell code 121).
  Read(With_Count(Edit(Edit(single, job, "   0   5   1   6   1"), " 10  0.20  1.00",
                       "  0  0.20  1.00  1.00  1.00  1.00  10.0 0.05 120.0 0 0"),
                  12));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.RUN_ITEMS.NCY, 1);
  EXPECT_FALSE(run.Model.RUN_ITEMS.Aut);
  // Monte-Carlo search (Cry = 2): one pattern, no profile items; its search line follows the phases.
  std::string mc = Edit(single, job, "   0   5   1   6   1   0   0   0   0   0   0   0   0   0   2   0   0   0   1");
  // The search line stands in front of the range heading, that is, after the phases. Of its four
  // numbers the first is NCyclM = 100 and the last Nscalef = 1.
  mc = Edit(mc, "!  2Th1/TOF1", "  100 5 200 1\n!  2Th1/TOF1");
  mc = Without_Profile_Lines(mc);
  Read(mc);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // The job line still announces background points and an excluded region, but this mode sets both
  // counts to 0, so their lines must not be in the text. Without_Profile_Lines removed them above.
  const Pattern_Items_Type& p = run.Model.Pattern_Data_Set(1).Items;
  EXPECT_EQ(p.Nba, 0);
  EXPECT_EQ(p.Nex, 0);
  EXPECT_EQ(p.Npr, Shape_Of(0));
  EXPECT_EQ(p.Ioc, Reflection_Output::Integrated);
  EXPECT_TRUE(run.Model.INTEGRATED_DATA(1));
  EXPECT_EQ(Code_Number(run.Model.Phase_Pattern_Data(1, 1).Items.Irf), 4);
  EXPECT_EQ(run.Model.RUN_ITEMS.NCyclM, 100);
  EXPECT_EQ(run.Model.RUN_ITEMS.Nscalef, 1);
  EXPECT_EQ(run.Model.NPAR_REFINED, 0);  // the largest limit parameter: no limit lines
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 0.0f);
  // An unreadable WGHT line gives the default weights of the layout, not refined.
  Read(Edit(Edit(single, job, "   0   5   1   6   1   0   0   0   3   0   0   0   0   0   0   0   0   0   1"),
            "!Ipr Ppl", "WGHT a b c\n!Ipr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FLOAT_EQ(run.Patterns.WGHT(1).Coefficients[0], 0.1f);
  EXPECT_NEAR(run.Patterns.WGHT(1).Coefficients[5], 1.0f / 3.0f, 1e-7);
  EXPECT_FALSE(run.Patterns.WGHT(1).Refine);
}

TEST_F(Reader_Test, ProfileLineRules) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  const std::string job = "   0   5   1   6   1";
  // Npr = 2: Shape1 0 and the codes of slots 17-20 0 whatever the code line says.
  std::string t = Edit(single, job, "   0   2   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1");
  // Shape1 is given as 0.3 with code 21, and codes 31, 41 and 51 follow, so that the zeros checked
  // below can only come from the rule for Npr = 2. Only codes are cleared for the other slots:
  // Str3 keeps its value 0.03.
  t = Edit(t, "  1.5000       0.0000", "  1.5000       0.3000   0.00000   0.01   0.02   0.03  0");
  t = Edit(t, "    11.00000     0.000", "    11.00000  21.0  0.0  31.0  41.0  51.0");
  Read(t);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Shape1, 1).Value, 0.0f);
  for (std::int32_t s = 17; s <= 20; ++s) EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, s, 1).Code, 0.0f) << s;
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Str3, 1).Value, 0.03f);
  // March-Dollase axes (Nor = 3): N_Int_steps 0 is 20, the last fraction is fixed; 6 axes are refused.
  std::string po = Edit(single, job, "   0   5   1   6   1   0   3   0   0   0   0   0   0   0   0   0   0   0   1");
  // The first line gives the number of axes and the integration steps; each axis line holds three
  // indices, the coefficient with its code and the fraction with its code. The block goes in
  // before the soft constraints.
  po = Edit(po, "! Soft distance constraints:", "  2 0\n 1 0 0  1.2 11.0 0.6 21.0\n 0 0 1  0.0 0.0 0.4 31.0");
  Read(po);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Pattern_Type& pp = run.Model.Phase_Pattern_Data(1, 1);
  EXPECT_EQ(pp.Items.naxes, 2);
  EXPECT_EQ(pp.Items.N_Int_steps, 20);
  // Each axis takes two slots in both series: the first axis is at MD_r + 2 and Fraction + 2, the
  // second at + 4. The coefficient 0.0 of the second axis is too small to be used and becomes 1.0,
  // which means no preferred orientation.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::MD_r + 2, 1).Value, 1.2f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::MD_r + 4, 1).Value, 1.0f);  // below 1e-5
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Fraction + 4, 1).Code, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Fraction + 2, 1).Code, 21.0f);
  // The fourth number beside the axis is its squared length in reciprocal space. For (0 0 1) in
  // this cell it is 1 / 6.958^2 = 0.020655; it is worked out after the cell line has been read.
  EXPECT_NEAR(pp.PO_Axis[1][3], 1.0f / (6.958f * 6.958f), 1e-6);  // squared length of (0 0 1)
  Read(Edit(po, "  2 0", "  6 0"));
  // This refusal has the status -2, not the usual 100. Code that asks for a failed reading must
  // therefore compare with 0 and not test for a positive number.
  EXPECT_EQ(run.Read.LINE_READ_STATUS, -2);
  EXPECT_NE(Messages().find("  Maximum 5 preferred orientation directions"), std::string::npos);
}

TEST_F(Reader_Test, ReadModelNumbersItsParametersAndASecondFileStartsFromTheDefaults) {
  Touch("xray.dat");
  Touch("neut.int");
  Read(Fixture_Text("multi_pattern.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // Reading and numbering are two steps. READ_CONTROL_FILE stores codes, and this call splits each
  // into a parameter number and a multiplier. It has to come after a successful read, and it
  // reports through the same read state.
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // Codes 21 to 71 carry numbers 2 to 7 (81 of b became a's code by the hexagonal tie); the
  // multiplier-only codes of the VARY commands take hole 1 first, in table order, then 8 on.
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 2).Number, 2);
  EXPECT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_gamma, 2).Number, 7);  // tied to a
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Number, 1);
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Ratio, 1).Number, 8);
  EXPECT_EQ(run.Model.Maximum_Lcode, 7);
  EXPECT_GE(run.Model.NPAR_REFINED, 8);
  // The opposite step: number and multiplier are put together again, so the ratio with number 8
  // and multiplier 1 has the code 81 and no longer the bare 1.0 it was read with.
  RESTORE_CODES(run.Model);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Ratio, 1).Code, 81.0f);
  // A second file: nothing of the first one is left.
  Read(Fixture_Text("single_pattern.pcr"));
  // The checks below pick values that the two-pattern file had set: the zero code of pattern 2,
  // the name of phase 2, limits and contents. All must be back at their defaults, and CODES_SPLIT
  // must be false again because the new codes are not numbered yet.
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.NPATTERNS, 1);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 2).Code, 0.0f);
  EXPECT_EQ(run.Model.Phase_Data_Set(2).Name, "");
  EXPECT_EQ(Code_Number(run.Model.Pattern_Data_Set(2).Items.Job), 2);
  EXPECT_EQ(run.Model.RUN_ITEMS.NLI, 0);
  EXPECT_EQ(run.Model.RUN_ITEMS.N_Content, 0);
  EXPECT_FALSE(run.Model.CODES_SPLIT);
}

// With a resolution file the range line keeps its own values unless the file gave a range:
// then each limit is the wider of the two. A file of widths only changes nothing of the range.
TEST_F(Reader_Test, ResolutionFileWithoutARangeLeavesTheRangeLine) {
  // The twelfth number of the job line goes from 0 to 1, which makes the reader expect the name of
  // the resolution file on the next line. The name is part of the replacement text for that
  // reason.
  std::string single = Edit(Fixture_Text("single_pattern.pcr"),
                                  "^   0   5   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1",
                                  "   0   5   1   6   1   0   0   0   0   0   0   1   0   0   0   0   0   0   1\n"
                                  "res.irf");
  single = Edit(single, "^ 10  0.20  1.00  1.00  1.00  1.00     10.0000   0.050000   120.0000   0.000   0.000",
                " 10  0.20  1.00  1.00  1.00  1.00      0.5000   0.010000   120.0000   0.000   0.000");
  struct Case {
    const char* keywords;  // resolution-file lines before the width line
    float thmin, step, thmax, psd;
  };
  // In numbers: the range line gives 0.5, 0.01 and 120. THRG 12 0.02 110 leads to 12, 0.02 and
  // 120, and THRG 5 0.1 130 to 5, 0.1 and 130, so the larger number of each pair is stored.
  // Without THRG, or with GEOM alone, the range line stands as it is.
  for (const Case& c : {Case{"", 0.5f, 0.01f, 120.0f, 0.0f},
                        Case{"THRG 12 0.02 110\n", 12.0f, 0.02f, 120.0f, 0.0f},
                        Case{"THRG 5 0.1 130\n", 5.0f, 0.1f, 130.0f, 0.0f},
                        Case{"GEOM psd 2.5\n", 0.5f, 0.01f, 120.0f, 2.5f}}) {
    // Written anew for each case, as the reader opens it during Read. The first line is a title;
    // the keywords must stand between it and the width line.
    std::ofstream("res.irf") << "widths only\n" << c.keywords << "0.01 -0.01 0.02 0 0 0\n";
    Read(single);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    const Pattern_Items_Type& p = run.Model.Pattern_Data_Set(1).Items;
    EXPECT_FLOAT_EQ(p.Thmin, c.thmin) << c.keywords;
    EXPECT_FLOAT_EQ(p.Step, c.step) << c.keywords;
    EXPECT_FLOAT_EQ(p.Thmax, c.thmax) << c.keywords;
    EXPECT_FLOAT_EQ(p.PSD, c.psd) << c.keywords;
    EXPECT_FLOAT_EQ(run.Profile_Work.RESOLUTION_DATA(1).Widths[0][2], 0.02f);
  }
  // The second of two patterns, its file of one width line, its range line ending at 130.
  Touch("xray.dat");
  Touch("neut.int");
  std::ofstream("res.irf") << "widths only\n0.01 -0.01 0.02 0 0 0\n";
  // In the multi-pattern layout the ninth number of the job line asks for the resolution file, and
  // its name follows the data file name of the same pattern. Pattern 1 has none, so its range must
  // come through untouched, which the last check confirms.
  std::string multi = Edit(Fixture_Text("multi_pattern.pcr"), "^   1   5  -5   0   1   1   0   0   0   0   0   0   0   0",
                           "   1   5  -5   0   1   1   0   0   1   0   0   0   0   0");
  multi = Edit(multi, "^neut", "neut\nres.irf");
  multi = Edit(multi, "^  10.0000  0.050000 160.0000 0.000 0.000", "  10.0000  0.050000 130.0000 0.000 0.000");
  Read(multi);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Pattern_Items_Type& p2 = run.Model.Pattern_Data_Set(2).Items;
  EXPECT_FLOAT_EQ(p2.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(p2.Step, 0.05f);
  EXPECT_FLOAT_EQ(p2.Thmax, 130.0f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Thmax, 150.0f);
}

// The Debye-Scherrer switch follows the job and the geometry that decide it, those of the
// job line or those the resolution file gives the pattern in their place.
TEST_F(Reader_Test, DebyeScherrerSwitchFollowsTheResolutionFilesJobAndGeometry) {
  const std::string single = Edit(Fixture_Text("single_pattern.pcr"),
                                  "^   0   5   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1",
                                  "   0   5   1   6   1   0   0   0   0   0   0   1   0   0   0   0   0   0   1\n"
                                  "res.irf");
  struct Case {
    const char* keywords;  // resolution-file lines before the width line
    bool neutron_like;
  };
  // Job and geometry can each turn the switch on: neut by the job, deby and sync by the geometry.
  // With psd, xrc or no keyword it stays off, as for the X-ray job line itself.
  for (const Case& c : {Case{"", false}, Case{"JOBT neut\n", true}, Case{"GEOM deby\n", true},
                        Case{"GEOM sync 0.1\n", true}, Case{"GEOM psd 2.5\n", false}, Case{"JOBT xrc\n", false}}) {
    std::ofstream("res.irf") << "widths only\n" << c.keywords << "0.01 -0.01 0.02 0 0 0\n";
    Read(single);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    EXPECT_EQ(run.Model.NEUTRON_LIKE(1), c.neutron_like) << c.keywords;
    // The profile calculation takes the switch from its own settings record. It must agree with
    // the store, otherwise the same pattern would be treated in two ways.
    EXPECT_EQ(ks::Load_Pattern_Settings(run.Model, run.Patterns, run.Profile_Work, 1).NEUTRON_LIKE, c.neutron_like)
        << c.keywords;
  }
}

// The store costs what the model uses: a file of one phase read after one of two, and
// numbered, leaves one phase record in use, and the phase tables of the first file empty.
TEST_F(Reader_Test, AFileOfOnePhaseUsesTheStoreOfOnePhase) {
  Touch("xray.dat");
  Touch("neut.int");
  Read(Fixture_Text("multi_pattern.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // Two phases were read, so two records are in use. The count after the second file must fall to
  // 1: reading has to give records back and not just leave them unused at the end of the table.
  EXPECT_EQ(run.Model.Phase_Data_Set.Elements.Slots_In_Use(), 2u);
  Read(Fixture_Text("single_pattern.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Phase_Data_Set.Elements.Slots_In_Use(), 1u);
  EXPECT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_gamma, 2).Number, 0);
  EXPECT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_gamma, 2).Value, 0.0f);
}

// One deliberately damaged text with the outcome expected of it; four tests share the type. Only
// BrokenCopiesGiveMessagesNamingTheirLine understands status 0 as "any positive status". The
// others compare the number directly, so a case given to them must state the exact status.
struct Broken_Case {
  const char* what;
  std::string text;
  std::int32_t status;  ///< expected status; 0: any positive code of the line reader
  const char* message;  ///< text expected in the messages
  const char* line;     ///< the line number the messages must name
};

TEST_F(Reader_Test, BrokenCopiesGiveMessagesNamingTheirLine) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  const std::string multi = Fixture_Text("multi_pattern.pcr");
  // A damaged line is not always the one reported. When the code line of an atom is removed the
  // next text line is read in its place and fails there; when the code line of the scale is
  // removed, the following lines shift and the error shows only as a zero half-width.
  // Soft-constraint symmetry codes are tried at 0 and at 37, just outside the allowed range up to
  // 36.
  const Broken_Case cases[] = {
      {"truncated single", Head(single, 40), 100, "Unexpected end of the control file", "after line:     40 !"},
      {"truncated multi", Head(multi, 90), 100, "Unexpected end of the control file", "after line:     90 !"},
      {"real in an integer field", Edit(single, "   0   5   1   6   1", "   0   5   1.5 6   1   0"), 3,
       "integer field found real", "line:      5"},
      {"bad number in the cell line", Edit(single, "8.480000", "   8.48x  5.398  6.958 90 90 90"), 7,
       "invalid character in a numeric field", "line:     55"},
      {"missing code line of an atom", Edit(single, "41.00     0.00    51.00", nullptr), 7,
       "invalid character in a numeric field", "line:     42"},
      {"missing code line of the scale", Edit(multi, "    61.000     0.000", nullptr), 100, "Zero half-width", "line:     95"},
      {"bad number in a limit line", Edit(multi, "Zero_2", "   3  -0.10  0.1.0  -0.01  0  Zero_2"), 4, "", "line:"},
      {"symmetry code 0 of a soft distance", Edit(single, "Pb    O1      1", "Pb    O1      0  0.0 0.0 0.0  2.50  0.00"),
       100, "The symmetry code 0 of a soft constraint must lie between -36 and 36 and not be 0", "line:     61"},
      {"symmetry code 37 of a soft distance", Edit(single, "Pb    O1      1", "Pb    O1     37  0.0 0.0 0.0  2.50  0.00"),
       100, "The symmetry code 37 of a soft constraint", "line:     61"},
      {"linear restraint without sigma", Edit(multi, " Scale_sum", " Scale_sum       2   3.0  0.00"), 100,
       "The sigma of linear restraint 1 must be positive", "line:    128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Touch("xray.dat");
    Touch("neut.int");
    Read(c.text);
    if (c.status == 0)
      EXPECT_GT(run.Read.LINE_READ_STATUS, 0);
    else
      EXPECT_EQ(run.Read.LINE_READ_STATUS, c.status);
    // An empty expected message, as in the limit-line case, is found in every text, so only the
    // status and the word "line:" count there.
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_NE(Messages().find(c.line), std::string::npos) << Messages();
  }
}

TEST_F(Reader_Test, EveryTruncationOfEveryFixtureIsReadOrRefusedNamingItsLine) {
  Touch("xray.dat");
  Touch("neut.int");
  Touch("set1.int");
  Touch("set2.int");
  for (const char* name : {"single_pattern.pcr", "multi_pattern.pcr", "tof_neutron.pcr", "magnetic_soft.pcr", "laue.pcr",
                           "size_strain_shift.pcr"}) {
    const std::string text = Fixture_Text(name);
    // Counts newlines, so it is the number of lines when the fixture ends in one. The loop stops
    // one short of it, because the complete file is the subject of other tests.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    int refused = 0;
    for (int n = 1; n < lines; ++n) {
      SCOPED_TRACE(std::string(name) + " cut after line " + std::to_string(n));
      Read(Head(text, n));
      // A shortened file may be complete by itself, and acceptance is then correct. The number of
      // refusals is counted so that the check after the loop can limit how often this happens.
      if (run.Read.LINE_READ_STATUS == 0) continue;
      ++refused;
      EXPECT_NE(Messages().find("line"), std::string::npos) << Messages();
    }
    // Only the optional plot-range lines may go missing without an error.
    EXPECT_GE(refused, lines - 4) << name;
  }
}

TEST_F(Reader_Test, EveryFixtureWithOneLineRemovedOrGarbledIsReadOrRefusedNamingItsLine) {
  Touch("xray.dat");
  Touch("neut.int");
  Touch("set1.int");
  Touch("set2.int");
  for (const char* name : {"single_pattern.pcr", "multi_pattern.pcr", "tof_neutron.pcr", "magnetic_soft.pcr", "laue.pcr",
                           "size_strain_shift.pcr"}) {
    std::vector<std::string> lines;
    std::stringstream in(Fixture_Text(name));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Starts at index 1, so the first line is never changed; the trace adds 1 to give the line
    // number in the file. Each fixture is read twice per line, once without it and once garbled,
    // which makes this one of the longer tests.
    for (std::size_t n = 1; n < lines.size(); ++n)
      for (const char* replacement : {static_cast<const char*>(nullptr), "x 1.5e 9999999999 -"}) {
        SCOPED_TRACE(std::string(name) + (replacement ? " garbled line " : " without line ") + std::to_string(n + 1));
        std::string text;
        for (std::size_t k = 0; k < lines.size(); ++k)
          if (k != n)
            text += lines[k] + "\n";
          else if (replacement)
            text += std::string(replacement) + "\n";
        // No particular status is expected, since some lines are optional and some are free text.
        // Required is that every call returns and that a refusal names a line. The garbled text
        // joins a letter, an exponent without digits, an integer beyond 32 bits and a lone sign.
        Read(text);
        if (run.Read.LINE_READ_STATUS != 0) {
          EXPECT_NE(Messages().find("line"), std::string::npos) << Messages();
        }
      }
  }
}

TEST_F(Reader_Test, LimitsAreRefusedBeforeAnythingIsStored) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  const std::string multi = Fixture_Text("multi_pattern.pcr");
  // Only the announced counts are changed and no lines are added for them: with 831 atoms
  // announced the file still has two. The refusal must come from the count itself, before the
  // reader asks for lines or writes past a table. Where the message states the bound, the count is
  // just past it, such as 81 patterns for 1 to 80 or 11 terms for at most 10.
  const Broken_Case cases[] = {
      {"81 patterns", Edit(multi, "NPATT  2", "NPATT 81  1  1"), 100, "number of patterns must be 1 to 80", "line:      2"},
      {"17 phases", Edit(single, "   0   5   1   6   1", "   0   5  17   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1"),
       100, "Number of phases: 17", "line:      5"},
      {"31 scattering factors", Edit(single, "   0   5   1   6   1", "   0   5   1   6   1  31   0   0   0   0   0   0   0   0   0   0   0   0   1"),
       100, "scattering factors: 31", "line:      5"},
      {"378 background points", Edit(single, "   0   5   1   6   1", "   0   5   1 378   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1"),
       100, "Too many background points", "line:"},
      {"31 excluded regions", Edit(single, "   0   5   1   6   1", "   0   5   1   6  31   0   0   0   0   0   0   0   0   0   0   0   0   0   1"),
       100, "Too many excluded regions", "line:"},
      {"831 atoms", Edit(single, "   2   1   0 0.0 0.0 0.0", "   831   1   0 0.0 0.0 0.0   0   0   0   0   0  1000.0  0  0  0"),
       100, "Too many atoms: 831", "line:     37"},
      {"501 distance constraints", Edit(single, "   2   1   0 0.0 0.0 0.0", "   2 501   0 0.0 0.0 0.0   0   0   0   0   0  1000.0  0  0  0"),
       100, "Too many soft distance constraints: 501", "line:"},
      {"limit of parameter 0", Edit(multi, "Zero_2", "   0  -0.10  0.10  -0.01  0  Zero_2"), 100, "must be 1 to", "line:"},
      {"restraint of 11 terms", Edit(multi, " Scale_sum", " Scale_sum      11   3.0  0.01"), 100, "at most 10", "line:"},
      {"31 linear restraints", Edit(multi, "^   0   1   1   0   0   0", "   0   1  31   0   0   0"), 100,
       "Number of linear restraints: 31", "line:"},
      {"11 additional profiles", Edit(Edit(single, " -0.0200   31.0", " -0.0200   31.0  0.0 0.0 0.0 0.0 0.0 0.0 2"),
                                      "!-------------------------------------------------------------------------------",
                                      "  11 1 2 3 4 5 6 7 8 9 10"),
       100, "Too many profiles contributing to background of pattern#   1", "line:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Touch("xray.dat");
    Touch("neut.int");
    Read(c.text);
    EXPECT_EQ(run.Read.LINE_READ_STATUS, c.status) << Messages();
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_NE(Messages().find(c.line), std::string::npos) << Messages();
  }
}

// The refined-parameter count, the codes and the profile functions: a count that stands as
// read (no automatic numbering) must be that of the codes and fit the normal equations; a
// code must name a parameter the run can hold; a profile function must be one that the
// profile calculation computes. Each is refused at its line.
TEST_F(Reader_Test, CountCodesAndProfileFunctionsBeyondTheRunAreRefusedNamingTheLine) {
  // Two base files are needed: the single-pattern fixture numbers automatically, so its count is
  // not compared with the codes, while the other one is numbered by hand and its count must be
  // exactly 15.
  const std::string single = Fixture_Text("single_pattern.pcr");
  const std::string manual = Fixture_Text("size_strain_shift.pcr");  // Aut 0, codes up to 15
  const std::string atom_codes = "                 41.00     0.00    51.00    61.00     0.00";
  const std::string phase_line = "   2   1   0 0.0 0.0 0.0   0   0   0   0   0       1000.0    0   0   0";
  // The limit of 800 parameters in codes: 9991.00 names parameter 999, and 8011.0 names 801, the
  // first one too many. For the manual file the highest number in the codes is 15, so 5 is too
  // small and 16 would leave a parameter without a code.
  const Broken_Case cases[] = {
      {"negative count", With_Count(manual, -7), 100, "The number of refined parameters, -7, must be 0 to", "line:     26"},
      {"count beyond the limit", With_Count(manual, 2000000000), 100,
       "The number of refined parameters, 2000000000, must be 0 to the maximum number of parameters, 800",
       "line:     26"},
      {"count below the codes", With_Count(manual, 5), 100,
       "The number of refined parameters, 5, differs from the highest parameter number of the codes, 15", "line:     26"},
      {"count above the codes", With_Count(manual, 16), 100, "would be holes in the normal matrix", "line:     26"},
      {"code past the last parameter", Edit(single, atom_codes, "               9991.00     0.00    51.00    61.00     0.00"),
       100, "Error in a code:      9991.00", "line:     42"},
      {"code of 1e12", Edit(single, atom_codes, "                 1e12     0.00    51.00    61.00     0.00"), 100,
       "Error in a code:   1.0000E+12", "line:     42"},
      {"code of the zero line", Edit(single, " -0.0200   31.0", " -0.0200   8011.0  0.0 0.0 0.0 0.0 0.0 0.0 0"), 100,
       "The maximum number of parameters is:  800", "line:     30"},
      {"profile function 99 of the phase", Edit(single, phase_line, "   2   1   0 0.0 0.0 0.0   0   0   0   0   0  1000.0  0  99   0"),
       100, "Illegal profile function request: Npr 99 of phase  1", "line:     37"},
      {"profile function 99 of the pattern, taken by the phase",
       Edit(single, "   0   5   1   6   1", "   0  99   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1"),
       100, "Illegal profile function request: Npr 99 of pattern  1, which phase  1 takes", "job line of pattern  1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Read(c.text);
    EXPECT_EQ(run.Read.LINE_READ_STATUS, c.status) << Messages();
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_NE(Messages().find(c.line), std::string::npos) << Messages();
  }
  // A code naming the last parameter the run holds is taken; the count 15 of the codes too.
  Read(Edit(single, atom_codes, "               8001.00     0.00    51.00    61.00     0.00"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  Read(manual);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.NPAR_REFINED, 15);
}

// A count above the codes names the phases whose blocks for some pattern are not read, as
// they do not contribute to it: their codes there would have numbered the missing
// parameters. Where every phase contributes to its pattern nothing more is said.
TEST_F(Reader_Test, ACountAboveTheCodesNamesThePhaseBlocksThatAreNotRead) {
  Touch("xray.dat");
  Touch("neut.int");
  // The last number of the line goes from 1 to 0, which turns automatic numbering off. Only then
  // is the count compared with the codes and the note about the phase blocks written.
  const std::string multi = Edit(Fixture_Text("multi_pattern.pcr"), "^   2   0   0   1   0   0   1", "   2   0   0   1   0   0   0");
  const std::string note = " No code is read of a phase in a pattern the phase does not contribute to: ";
  Read(With_Count(multi, 40));
  EXPECT_NE(Messages().find("would be holes in the normal matrix"), std::string::npos) << Messages();
  // The newline at the end of the search text matters: it shows that phase 2 in pattern 1 is the
  // only pair listed, as any further pair would stand before the line end.
  EXPECT_NE(Messages().find(note + "phase 2 in pattern 1\n"), std::string::npos) << Messages();
  Read(With_Count(Fixture_Text("size_strain_shift.pcr"), 16));
  EXPECT_NE(Messages().find("would be holes in the normal matrix"), std::string::npos) << Messages();
  EXPECT_EQ(Messages().find(note), std::string::npos) << Messages();
}

// Where a rule says what a count or a profile function becomes, the file is read by the rule
// and a warning says so.
TEST_F(Reader_Test, CountAndProfileFunctionsWithARuleAreReadWithAWarning) {
  const std::string single = Fixture_Text("single_pattern.pcr");
  const std::string manual = Fixture_Text("size_strain_shift.pcr");
  // Runs one Read with the warnings sent to a file and returns that file's text. A warning leaves
  // the status at 0, and the collected read messages are not where these tests look for it, so the
  // message unit itself has to be redirected.
  const auto warnings = [&](const std::string& text) {
    orvl::Open_Unit(34, "messages.txt", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    const int unit = run.Messages.MESSAGE_UNIT;
    run.Messages.MESSAGE_UNIT = 34;
    Read(text);
    // The former unit is put back in the store, since other reads use it, and unit 34 is closed
    // before the file is read, so that everything written is on disk.
    run.Messages.MESSAGE_UNIT = unit;
    orvl::Close_Unit(34);
    std::ifstream in("messages.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // A count of 0 phases reads the one phase of the file, and says so.
  std::string w = warnings(Edit(single, "   0   5   1   6   1", "   0   5   0   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.NPHASE, 1);
  EXPECT_NE(w.find(" => Warning: the number of phases (Nph) is 0 (line 5): the one phase of the file is read"), std::string::npos)
      << w;
  // A count of 0 without automatic numbering refines nothing.
  w = warnings(With_Count(manual, 0));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.NPAR_REFINED, 0);
  EXPECT_NE(w.find(" => Warning: the number of refined parameters is 0 (line 26): no parameter is refined, though the "
                   "codes number parameters up to 15"),
            std::string::npos)
      << w;
  // The pattern's profile function is not used by a phase that gives its own.
  w = warnings(Edit(Edit(single, "   0   5   1   6   1", "   0  99   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1"),
                    "   2   1   0 0.0 0.0 0.0", "   2   1   0 0.0 0.0 0.0   0   0   0   0   0  1000.0  0   5   0"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Npr, Shape_Of(5));
  EXPECT_NE(w.find("the profile function (Npr) 99 of pattern  1 is not known; phase  1 uses its own, 5"), std::string::npos)
      << w;
  // A time-of-flight pattern takes profile function 9 for one without a time-of-flight form.
  w = warnings(Edit(Fixture_Text("tof_neutron.pcr"), "   1   5   1   0   0",
                    "   1  99   1   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0   1"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Npr, Shape_Of(9));
  EXPECT_NE(w.find("the profile function (Npr) 99 of pattern  1 has no time-of-flight form; 9 is used"), std::string::npos)
      << w;
}

TEST_F(Reader_Test, SymmetryModeBlocksBecomeModeRecordsAndFurtherParameters) {
  Read(Fixture_Text("modes_nuclear.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  ASSERT_EQ(d.V_MODES.size(), 3u);
  EXPECT_EQ(d.V_MODES[2], (V_Mode_Line_Type{2, "O1", "GM4-", 1.0f, 1.0f, 0.0f, 0.0f}));
  ASSERT_EQ(d.O_MODES.size(), 1u);
  EXPECT_EQ(d.O_MODES[0], (O_Mode_Line_Type{1, "O1", 1.0f, "GM1+"}));
  // The further parameters are numbered through: two structural amplitudes and one occupational
  // one give Furth = 3, and the last slot in use is Further + 3.
  EXPECT_EQ(d.Items.N_Modes, 2);
  EXPECT_EQ(d.N_Occ_Modes, 1);
  EXPECT_EQ(d.Items.Furth, 3);
  EXPECT_EQ(d.Items.Last_Slot, Phase_Slot::Further + 3);
  EXPECT_EQ(d.Items.Modes_Limited, 1);
  EXPECT_FLOAT_EQ(d.Items.Max_Amplitude, 1.5f);
  EXPECT_EQ(d.Amplitude_Flags[0], 1);
  EXPECT_EQ(d.Amplitude_Flags[1], 0);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 2, 1).Value, -0.02f);
  // Further_Names starts at index 0 while the parameter slots start at 1, so the name at index
  // Further + 2 belongs to the value in slot Further + 3. It is the occupational amplitude, after
  // the two structural ones.
  EXPECT_EQ(d.Further_Names[Phase_Slot::Further + 2], "OCC1");
  // the occupational amplitude has a value but no code
  EXPECT_FALSE(d.Occ_Mode_Flag);
  // the pattern lines after the block were read in their place
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 1.5f);

  Read(Fixture_Text("modes_magnetic.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& m = run.Model.Phase_Data_Set(1);
  ASSERT_EQ(m.M_MODES.size(), 1u);
  EXPECT_EQ(m.M_MODES[0].Irrep, "mGM1");
  // The magnetic amplitude follows the one structural amplitude, so its value 2.5 is in slot
  // Further + 2. The limits of the two kinds are separate: the magnetic one is given here, the
  // structural one is not, and each has its own switch.
  EXPECT_EQ(m.Items.N_Mag_Modes, 1);
  EXPECT_EQ(m.Items.Furth, 2);
  EXPECT_EQ(m.Items.Mag_Modes_Limited, 1);
  EXPECT_FLOAT_EQ(m.Items.Mag_Max_Amplitude, 5.0f);
  EXPECT_EQ(m.Items.Modes_Limited, 0);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 2, 1).Value, 2.5f);
}

TEST_F(Reader_Test, AmplitudeSwitchesExpandByTheirFirstValue) {
  const std::string text = Fixture_Text("modes_nuclear.pcr");
  struct Case {
    const char* line;
    std::vector<std::int32_t> flags;
  } cases[] = {
      {"A_MODES   5", {-1, -1, -1, -1, -1}},
      {"A_MODES   5    5", {1, 1, 1, 1, 1}},
      {"A_MODES   5   -5", {0, 0, 0, 0, 0}},
      {"A_MODES   5    3    2   -4    0", {-1, 1, -1, 0, -1}},
      {"A_MODES   3", {0, 0, 0}},
      {"A_MODES   2    1    0", {1, 0}},
      {"A_MODES   4   -7", {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto n = static_cast<std::int32_t>(c.flags.size());
    std::string t = Edit(text, "A_MODES   2    1 0", c.line);
    // n amplitude lines: the two of the fixture and more of the same form
    std::string extra;
    // The fixture has two amplitude lines; lines from the third on are added until there is one
    // per amplitude. With two amplitudes the loop does nothing. A count that did not agree with
    // the lines would be refused before the switches could be compared.
    for (std::int32_t k = 3; k <= n; ++k) extra += "\n      A" + std::to_string(k) + "          0.000000      0.000000";
    t = Edit(t, "      A2         -0.020000", ("      A2         -0.020000      0.000000" + extra).c_str());
    Read(t);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    const auto& f = run.Model.Phase_Data_Set(1).Amplitude_Flags;
    EXPECT_EQ(std::vector<std::int32_t>(f.begin(), f.begin() + n), c.flags);
    // One more than the amplitudes switched here, because the occupational amplitude of the
    // fixture is counted too.
    EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Furth, n + 1);
  }
}

TEST_F(Reader_Test, SwitchesOfMoreThanAHundredAmplitudesReadBackWhole) {
  // 120 amplitudes with their switches 1 0 1 0 ... written one per amplitude: none is lost
  // beyond the hundredth.
  const std::string text = Fixture_Text("modes_nuclear.pcr");
  std::string line = "A_MODES 120    ";
  std::string extra;
  // Odd amplitudes get 1 and even ones 0, so an offset by one or a cut list shows at the first
  // wrong place. The first value is 1, which makes the line a list of direct switches.
  for (std::int32_t k = 1; k <= 120; ++k) line += k % 2 == 1 ? " 1" : " 0";
  for (std::int32_t k = 3; k <= 120; ++k) extra += "\n      A" + std::to_string(k) + "          0.000000      0.000000";
  std::string t = Edit(text, "A_MODES   2    1 0", line.c_str());
  t = Edit(t, "      A2         -0.020000", ("      A2         -0.020000      0.000000" + extra).c_str());
  Read(t);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const auto& f = run.Model.Phase_Data_Set(1).Amplitude_Flags;
  for (std::int32_t k = 1; k <= 120; ++k) EXPECT_EQ(f[static_cast<std::size_t>(k - 1)], k % 2) << k;
  // The place after the last amplitude must stay 0: the expansion may not run past the announced
  // count.
  EXPECT_EQ(f[120], 0);
}

TEST_F(Reader_Test, MaxAmplitudeLineIsOptionalAndTakenInAnyCase) {
  const std::string text = Fixture_Text("modes_nuclear.pcr");
  struct Case {
    const char* line;
    std::int32_t given;
    float limit;
  } cases[] = {{nullptr, 0, 2.0f}, {"max_amplitude 0.75", 1, 0.75f}, {"MAX_AMPLITUDE  abc", 1, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "none");
    Read(Edit(text, "Max_Amplitude    1.5000", c.line));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Modes_Limited, c.given);
    EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(1).Items.Max_Amplitude, c.limit);
    // The first amplitude line comes after the limit line. Finding its value in place shows that
    // the reader does not swallow it when the optional limit line is absent.
    EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 1, 1).Value, 0.01f);
  }
}

TEST_F(Reader_Test, BadSymmetryModeBlocksAreRefusedNamingTheLine) {
  const std::string nuclear = Fixture_Text("modes_nuclear.pcr");
  const std::string magnetic = Fixture_Text("modes_magnetic.pcr");
  // 1703 magnetic amplitudes after one structural amplitude: the last has no slot
  std::string many = "MA_MODES 1703";
  for (int k = 1; k < 1703; ++k) many += "\n      M" + std::to_string(k) + "   0.0   0.0";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"no vectors", Edit(nuclear, "V_MODES   3", "V_MODES   0"), "Number of vector modes equal to ZERO"},
      {"missing vector", Edit(nuclear, "V_MODES   3", "V_MODES   4"), "Reading pol.vec. # 4"},
      {"amplitudes beyond the switches", Edit(nuclear, "A_MODES   2    1 0", "A_MODES 831"),
       "The number of amplitudes must lie between 0 and 830: 831"},
      {"switch number beyond 830", Edit(nuclear, "A_MODES   2    1 0", "A_MODES   5    3  900 1 2"),
       "An amplitude number must not exceed 830: 900"},
      {"switch beyond -1..1", Edit(nuclear, "A_MODES   2    1 0", "A_MODES   2    1 -7"),
       "A switch of the amplitudes must be 1, 0 or -1: -7"},
      {"switch list too short", Edit(nuclear, "A_MODES   2    1 0", "A_MODES   2    4  1"),
       "The list of switched amplitudes is longer than the values given: 4"},
      {"record of a missing amplitude", Edit(nuclear, "   2  O1      GM4-", "   3  O1      GM4-  1.0 0.0 0.0 1.0"),
       "The amplitude number of a polarisation vector 3 of record #3 (line"},
      {"missing amplitude line", Head(magnetic, 41) + "MA_MODES   2\n      M1          2.500000      0.000000\n",
       "Is the number of given magnetic amplitudes correct? Reading amplitude # 2"},
      {"unreadable occupational count", Edit(nuclear, "OA_MODES   1", "OA_MODES   x"),
       "Error reading he number of Amplitudes for scalar modes"},
      {"no magnetic vectors", Edit(magnetic, "M_MODES   1", "M_MODES   0"), "Number of magnetic vector modes equal to ZERO"},
      {"too many amplitudes", Edit(magnetic, "MA_MODES   1", many.c_str()), "Too many amplitudes ! Maximum number: 1703"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Read(c.text);
    // Only a status other than 0 is required, as the message is what tells these cases apart.
    EXPECT_NE(run.Read.LINE_READ_STATUS, 0);
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
  }
}

TEST_F(Reader_Test, LaterModePhasesHoldNoMoreRecordsThanTheOneBefore) {
  // a second phase of the same text: the same counts are accepted, one vector more is not
  std::string text = Fixture_Text("modes_nuclear.pcr");
  // Cuts the phase block out of the fixture, from its dashed heading up to the soft-constraint
  // heading, and adds a constraint line, so that the text is a complete second phase. It is
  // inserted in front of the range heading, and the job line is changed to two phases.
  const std::size_t from = text.find("!-------------------------------------------------------------------------------\n!  Data for PHASE");
  const std::size_t to = text.find("! Soft distance constraints:");
  ASSERT_NE(from, std::string::npos);
  const std::string phase = text.substr(from, to - from) + "Pb    O1      1  0.0 0.0 0.0  2.50  0.00\n";
  text = Edit(text, "   0   5   1   6   1   0   0   0", "   0   5   2   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1");
  const std::size_t at = text.find("!  2Th1/TOF1");
  const std::string two = text.substr(0, at) + phase + text.substr(at);
  Read(two);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Phase_Data_Set(2).V_MODES.size(), 3u);
  // The last occurrence of the heading is the one in the added phase. The text is rebuilt around
  // it with the count 4 and one more vector line, so count and lines agree and only the comparison
  // with the first phase can fail.
  const std::size_t second = two.rfind("V_MODES   3");
  std::string more = two.substr(0, second) + "V_MODES   4\n   2  Pb      GM4-    0.0 1.0 0.0 1.0\n" +
                     two.substr(second + std::string("V_MODES   3\n").size());
  Read(more);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("The first phase must have the highest number of modes!"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("N_vector_modes(Phase-1) > N_vector_modes(Phase-n)"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, ProfileDecompositionFileThatIsMissingIsAReadError) {
  // The function is called directly here. READ_CONTROL_FILE is not there to clear the read state,
  // so it is cleared by hand, or a status from an earlier read would be mistaken for the result.
  // The name is given without its extension, which the message shows as added.
  Clear_Read_State(run.Read);
  run.Model.Pattern_Data_Set(1).SPR_File = "no_such_decomposition";
  READ_SPR_FILE(run.Limits, run.Model, run.Read, 1);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Error reading the profile intensity file: no_such_decomposition.spr"), std::string::npos)
      << Messages();
}

TEST_F(Reader_Test, SymmetryModePhaseNamesGetTheirDirective) {
  const std::string modes = Edit(Fixture_Text("single_pattern.pcr"), "   2   1   0 0.0 0.0 0.0",
                                 "   2   1   0 0.0 0.0 0.0   6   0   0   0   0  1000.0    0   0   0");
  Read(modes);  // read up to the mode block, which is refused
  // The name is filled with blanks to 31 characters, 5 letters and 26 blanks, and the directive
  // starts in column 32. A phase whose name already carries VARY xyz gets no such addition, and
  // the words are taken out of the name.
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Name, std::string("PbSO4") + std::string(26, ' ') + "FIX xyz");
  Read(Edit(modes, "^PbSO4", "PbSO4 VARY xyz"));
  // A phase with modes therefore has its positions free only when the file says so; otherwise the
  // directive to hold them is the default.
  EXPECT_EQ(orvl::Trim_Text(run.Model.Phase_Data_Set(1).Name), "PbSO4");
  // Isy = -2 with Jbt = -1 is read as Jbt = 1 (its basis-function block is then expected).
  Read(Edit(Fixture_Text("single_pattern.pcr"), "   2   1   0 0.0 0.0 0.0",
            "   2   1   0 0.0 0.0 0.0  -1   0  -2   0   0  1000.0    0   0   0"));
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Jbt, Kind_Of(1));
  EXPECT_NE(run.Read.LINE_READ_STATUS, 0);
}

TEST_F(Reader_Test, FilesFromOtherMachinesAreRead) {
  std::string text = Fixture_Text("multi_pattern.pcr");
  // CR LF line ends, tabs between the fields of a job line, and data-file names written with
  // backslashes and in another letter case.
  text = Edit(text, "^xray.dat", "data\\XRAY.DAT");
  text = Edit(text, "NPATT  2  1  1", "NPATT\t2\t1\t1");
  text = Edit(text, "W_PAT  2.0  1.0", "W_PAT\t2.0\t1.0");
  text = Edit(text, "   1   5  -5   0   1   1", "\t1\t5\t-5\t0\t1\t1\t0   0   0   0   0   0   0   0");
  std::string crlf;
  // Every newline becomes a carriage return and a newline after all edits are done, since Edit
  // compares lines without carriage returns. Read writes the text in binary, so these bytes reach
  // the reader unchanged.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  fs::create_directories("data");
  Touch("data/xray.dat");
  Touch("neut.int");
  Read(crlf);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // The background is given as -5 with a tab before it: the number of coefficients goes to Nba as
  // 5 and the sign into the background model. Both must survive tabs in place of columns.
  EXPECT_EQ(run.Model.Pattern_Data_Set(2).Items.Nba, 5);
  EXPECT_TRUE(Is_Negative_Background(run.Model.Pattern_Data_Set(2).Items.Bkg_Model));
  EXPECT_EQ(run.Model.Pattern_Data_Set(2).Items.Nor, Orientation_Model::March_Dollase);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File, "data/xray");  // the name the file was found under
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File_Ext, ".dat");
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.W_PAT, 2.0f / 3.0f);  // tabs on the layout lines count as blanks
  EXPECT_EQ(run.Model.Phase_Data_Set(2).Space_Group_Symbol, "P 63/m m c");
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Linear_Restraints[0].Sigma, 0.01f);
  // A missing data file is named with its pattern.
  fs::remove("neut.int");
  Read(crlf);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" The data file: neut.int does not exist! -> Pattern#  2"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, LayoutEdgeCases) {
  const std::string multi = Fixture_Text("multi_pattern.pcr");
  Touch("xray.dat");
  Touch("neut.int");
  // A comment between the NPATT and W_PAT lines is taken as the weights: all 1, and the
  // W_PAT line then fails the first job line.
  Read(Edit(multi, "W_PAT", "! weights\nW_PAT  2.0  1.0"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 7);
  // Two weights of 1 divided by their sum give 0.5 each. The value shows that the comment line had
  // been used as the weight line before the reading failed.
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.W_PAT, 0.5f);
  // A plot pattern outside the file's patterns keeps the range of pattern 1.
  Read(Edit(multi, "    10.000     50.000       2", "    10.000     50.000       9"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.RUN_ITEMS.PLOT_PATTERN, 1);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.PLOT_XMAX, 150.0f);
  // The title asks for the debug listing: every line read is copied to it.
  Read(Edit(multi, "Si and a profile-matching phase", "print_pcr test"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // The listing is written to the current folder during the reading. Its first line is the title,
  // so copying starts at the first line read and not only once the keyword has been recognised.
  std::ifstream listing("debug_PCR.lst");
  std::string first;
  std::getline(listing, first);
  EXPECT_EQ(first, "print_pcr test");
}

TEST_F(Reader_Test, SinglePatternDataFileFromTheConsole) {
  const std::string text = Fixture_Text("single_pattern.pcr");
  // The steps of Read are repeated here by hand, because Read switches the prompt off and sets a
  // data file name, and both would hide the question this test is about.
  std::ofstream("job.pcr") << text;
  run.Model.JOB_CODE = "job";
  run.Read.CONSOLE_PROMPT = true;
  run.Model.Pattern_Data_Set(1).Data_File.clear();
  // Redirects standard input for the whole process, not only for this test. The empty device gives
  // end of input at once, so the prompt cannot wait; the blank answer makes the job code the data
  // file name, with no extension.
  std::FILE* in = std::freopen("/dev/null", "r", stdin);  // a prompt at the end of input gets a blank answer
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
  READ_CONTROL_FILE(run);
  orvl::Close_Unit(1);
  run.Read.CONSOLE_PROMPT = false;
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File, "job");
  // An empty extension is stored when the name was not typed with one; a default such as .dat is
  // not filled in at this point.
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File_Ext, "");
  // An answer abc.xy gives the name abc and the extension .xy.
  std::ofstream("answer.txt") << "abc.xy\n";
  ASSERT_NE(std::freopen("answer.txt", "r", stdin), nullptr);
  run.Read.CONSOLE_PROMPT = true;
  // The name from the first part must be cleared. The prompt is asked for a name that is not there
  // yet, and job.pcr itself is still on disk, so only the unit has to be opened again.
  run.Model.Pattern_Data_Set(1).Data_File.clear();
  ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
  READ_CONTROL_FILE(run);
  orvl::Close_Unit(1);
  run.Read.CONSOLE_PROMPT = false;
  // Leaves standard input on the empty device and not on a file of this test, whose folder is
  // deleted in TearDown.
  std::freopen("/dev/null", "r", stdin);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File, "abc");
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File_Ext, ".xy");
}

TEST(Default_Values, EveryFieldStartsWithItsValue) {
  Run_Type& run = test::Test_Run();
  // The limits size the work arrays, so they and the number of patterns have to be set before the
  // allocation, and the allocation must come before INIT_VALUES, which writes into those arrays.
  run.Limits.MaxPOINT = run.Limits.MaxREFLX = run.Limits.MaxOVERL = 10;
  run.Limits.MaxPARAM = 50;
  run.Model.NPATTERNS = 1;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  // Values other than the defaults are put in on purpose. The checks after INIT_VALUES then show a
  // real reset; on fresh arrays the zeros could have been there already.
  run.Lsq.VALX(3) = 5.0f;
  run.Lsq.NAMPAR(2).Set("old");
  run.Model.Pattern_Data_Set(2).Items.W_PAT = 0.25f;
  run.Model.Phase_Data_Set(4).Name = "old phase";
  INIT_VALUES(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(3), 0.0f);
  EXPECT_EQ(run.Lsq.NAMPAR(2).Text(), "");
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(2).Items.W_PAT, 0.25f);  // the layout lines are read before
  EXPECT_EQ(run.Model.Phase_Data_Set(4).Name, "");
  EXPECT_EQ(run.Model.NPHASE, 1);
  EXPECT_EQ(run.Model.RUN_ITEMS.NCY, 1);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Eps, 0.1f);
  EXPECT_EQ(run.Model.RUN_ITEMS.Pcr, 1);
  // Defaults differ by place. Pattern 1 starts with usable wavelengths while the last, 80, has a
  // zero second one, and phase 1 starts with a small scale of 0.001 while phase 2 starts at 0.
  // Code that adds a pattern or phase must not assume the values of the first.
  const Pattern_Items_Type& p1 = run.Model.Pattern_Data_Set(1).Items;
  const Pattern_Items_Type& p80 = run.Model.Pattern_Data_Set(80).Items;
  EXPECT_FLOAT_EQ(p1.Lambda1, 1.54056f);
  EXPECT_FLOAT_EQ(p1.Lambda_Weight[1], 0.5f);
  EXPECT_FLOAT_EQ(p80.Lambda2, 0.0f);
  EXPECT_EQ(Code_Number(p80.Job), 2);
  EXPECT_EQ(p80.Ioc, Reflection_Output::Integrated);
  EXPECT_EQ(p80.Iabscor, 2);
  EXPECT_FLOAT_EQ(p80.Cthm, 0.91f);
  EXPECT_FLOAT_EQ(p80.Step, 0.02f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(7).Setup_Tables[1][149], 1.0f);
  EXPECT_EQ(ks::Code_Number(run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp), 2);
  EXPECT_EQ(ks::Code_Number(run.Model.Phase_Pattern_Data(2, 1).Items.Jtyp), 0);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 0.001f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::X, 1).Value, 0.018961f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Scale, 1).Value, 0.0f);
  const Phase_Items_Type& ph = run.Model.Phase_Data_Set(16).Items;
  // Slot 97 is the last of the regular profile slots. Further parameters, such as amplitudes and
  // special reflections, start behind it at 98, so Last_Slot grows from here.
  EXPECT_EQ(ph.Last_Slot, 97);
  EXPECT_FLOAT_EQ(ph.Max_Amplitude, 2.0f);
  EXPECT_EQ(ph.Hkl_Phase, 1);
  EXPECT_FLOAT_EQ(ph.Max_dst, 2.5f);
  EXPECT_FLOAT_EQ(ph.Unit_Value, 1.0f);
  // The arrays are given back, so that the small limits of this test do not leave small arrays
  // behind in the store.
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
}

// ---------------------------------------------------------------------------
// Size, strain and shift model lines and special reflections
// ---------------------------------------------------------------------------

/// The text with the lines from the first one that contains `first` up to and including the
/// first one after it that contains `last` replaced by `lines`.
std::string Replace_Lines(const std::string& text, const std::string& first, const std::string& last,
                          const std::string& lines) {
  const std::size_t a = text.find(first);
  EXPECT_NE(a, std::string::npos) << first;
  // Goes back to the start of the line that holds `first`. On the first line of the text rfind
  // gives npos, and npos + 1 is 0, the correct start.
  const std::size_t begin = text.rfind('\n', a) + 1;
  // The search for `last` starts at `first` itself, so both may stand on the same line, which then
  // is the only one replaced.
  const std::size_t b = text.find(last, a);
  EXPECT_NE(b, std::string::npos) << last;
  // Drops the line of `last` together with its newline, so that line has to end in one. `lines`
  // must bring its own newline or be empty; an empty text simply removes the block.
  return text.substr(0, begin) + lines + text.substr(text.find('\n', b) + 1);
}

/// A value line and a code line for `count` slots from `first`: value s + 0.5 and code
/// 10 s + 1 for slot s.
std::string Pair_Lines(std::int32_t first, std::int32_t count) {
  // Value and code both carry the slot number, so a value in a wrong slot can be recognised: slot
  // 21 gets 21.500 and the code 211.0. That code names parameter 21, so the highest slot written
  // is also the highest parameter number the count line must give.
  std::string v, c;
  for (std::int32_t s = first; s < first + count; ++s) {
    v += orvl::Fortran_Write("(f9.3)", s + 0.5f);
    c += orvl::Fortran_Write("(f9.1)", 10.0f * s + 1.0f);
  }
  return v + "\n" + c + "\n";
}

TEST_F(Reader_Test, SizeStrainAndShiftLinesAndSpecialReflectionsOfTwoPhases) {
  // The table of special reflections is sized by the first file that needs it and then keeps its
  // size. Releasing it first makes the extent of 200 checked below the result of this file and not
  // of an earlier read.
  run.Reflections.Special_Refl.Release();
  Read(Fixture_Text("size_strain_shift.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // Short access to one profile slot of a phase in pattern 1. It returns a copy, so it is for
  // reading only.
  const auto S = [&](std::int32_t ph, std::int32_t slot) { return run.Model.PHASE_PARAMS(ph, slot, 1); };
  // Phase 1: mmm shifts, three selective size conditions, mmm quartic strains, Lorentzian strain.
  const Phase_Data_Type& p1 = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(ks::Code_Number(p1.Items.ModS), 103);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Shift3).Value, 0.03f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Shift1).Code, 21.0f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Shift_Coefficients + 2).Value, 0.3f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Shift_Coefficients).Code, 31.0f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Shift_Fourth_Order + 5).Value, 1.6f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Shift_Fourth_Order).Code, 41.0f);
  // Each condition holds two groups: three integers for the reflection signs and five for the
  // rule. The unused sizes follow in LorSiz, one slot per condition: 0.5 for the first and 0.7 for
  // the third.
  EXPECT_EQ(p1.Size_Cond[0], (Size_Condition_Type{{1, 0, 0}, {1, 0, 0, 2, 1}}));
  EXPECT_EQ(p1.Size_Cond[2], (Size_Condition_Type{{0, 2, 3}, {0, 1, 1, 2, 0}}));
  EXPECT_EQ(p1.Items.N_Size_Uncond, 1);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::LorSiz).Value, 0.5f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::LorSiz).Code, 51.0f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::LorSiz + 2).Value, 0.7f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Str1).Value, 2.1f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Str1 + 5).Value, 2.6f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Str1).Code, 61.0f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Strain_Lorentzian).Value, 0.33f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Strain_Lorentzian).Code, 71.0f);
  // Phase 2: two shift conditions, harmonic sizes (6 + 3), triclinic harmonic strains, no
  // Lorentzian strain (its Npr is the pattern's 5).
  const Phase_Data_Type& p2 = run.Model.Phase_Data_Set(2);
  // A negative shift model is a number of conditions, -2 giving two of them. Their coefficients
  // take the first slots of Shift_Coefficients, the same ones that the symmetry-based model of
  // phase 1 fills, so the model number decides what the slots mean.
  EXPECT_EQ(ks::Code_Number(p2.Items.ModS), -2);
  EXPECT_EQ(p2.Shift_Cond[0], (std::array<std::int32_t, 5>{1, 1, 0, 2, 0}));
  EXPECT_EQ(p2.Shift_Cond[1], (std::array<std::int32_t, 5>{0, 0, 1, 2, 1}));
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Shift_Coefficients).Value, 0.011f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Shift_Coefficients).Code, 111.0f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Shift_Coefficients + 1).Value, 0.022f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Shift3).Code, 101.0f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::LorSiz).Value, 3.1f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::LorSiz).Code, 121.0f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::LorSiz + 8).Value, 3.9f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::LorSiz + 8).Code, 131.0f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Str1).Code, 141.0f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Str1 + 4).Value, 4.5f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Str1 + 5).Value, 4.6f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Str1 + 6).Value, 0.0f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Strain_Lorentzian).Value, 0.0f);
  // Special reflections: phase 1 in slots 98-112, phase 2 after them in 113-122.
  EXPECT_EQ(run.Reflections.Special_Refl.Extent(1), 200);
  const auto hkl = [&](std::int32_t i, std::int32_t ph) {
    return std::array<std::int32_t, 4>{run.Reflections.Special_Refl(1, i, ph, 1), run.Reflections.Special_Refl(2, i, ph, 1),
                                       run.Reflections.Special_Refl(3, i, ph, 1), run.Reflections.Special_Refl(4, i, ph, 1)};
  };
  EXPECT_EQ(hkl(1, 1), (std::array<std::int32_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(hkl(3, 1), (std::array<std::int32_t, 4>{2, 0, 0, 0}));
  EXPECT_EQ(hkl(2, 2), (std::array<std::int32_t, 4>{-1, 1, 0, 1}));
  // Each special reflection takes five slots, counted on from one phase to the next: Further is
  // 97, so phase 1 with three has 98 to 112 and phase 2 with two has 113 to 122.
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Further + 1).Value, 0.1f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Further + 1).Code, 81.0f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Further + 15).Value, 2.5f);
  EXPECT_FLOAT_EQ(S(1, Phase_Slot::Further + 15).Code, 91.0f);
  // Phase 2 leaves the slots of phase 1 empty in its own table, so Further + 1 is 0 there and its
  // first value is at Further + 16.
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Further + 1).Value, 0.0f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Further + 16).Value, 5.1f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Further + 25).Value, 6.5f);
  EXPECT_FLOAT_EQ(S(2, Phase_Slot::Further + 25).Code, 151.0f);
  // The profile model finds the conditions where the reader stored them.
  const Phase_Settings_Type st1 = Load_Phase_Settings(run.Model, 1, 1), st2 = Load_Phase_Settings(run.Model, 2, 1);
  EXPECT_EQ(st1.Size_Zero_Lines, 1);
  EXPECT_EQ(st1.Size_Conditions[2].Signs, (std::array<std::int32_t, 3>{0, 2, 3}));
  EXPECT_FLOAT_EQ(st1.Size_Conditions[0].N[4], 1.0f);
  EXPECT_EQ(st2.Shift_Conditions[1].N, (std::array<float, 5>{0, 0, 1, 2, 1}));
}

TEST_F(Reader_Test, SizeAndStrainLinesFollowTheModels) {
  const std::string base = Fixture_Text("size_strain_shift.pcr");
  struct Case {
    const char* what;
    std::int32_t str, size, strain, npr;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;  ///< (first slot, count), in file order
    bool size_axis = false, strain_axis = false, lorentzian = false;
  };
  // Each case gives the line pairs that a combination of Str, size model and strain model must
  // consume. Example: the triclinic quartic form has 15 coefficients, read as three pairs of five
  // into slots 18 to 32. A negative model selects another variant, so 2 and -2 have the same
  // layout here under different Str values.
  const Case cases[] = {
      {"general strains, no Lorentzian line", 1, 0, 0, 7, {{21, 6}, {27, 6}}},
      {"triclinic harmonics", 4, 0, 1, 5, {{18, 5}, {23, 5}}},
      {"no strain lines for Str 0", 0, 0, 1, 7, {}, false, false, true},
      {"size pair before mmm strains", -1, 0, 3, 5, {{51, 6}, {18, 6}}},
      {"Str -1 without a model: general strains only", -1, 0, 0, 7, {{21, 6}, {27, 6}}},
      {"monoclinic quartic form", 1, 0, 2, 5, {{18, 5}, {23, 4}}},
      {"monoclinic c-unique harmonics", 4, 0, -2, 5, {{18, 5}, {23, 4}}},
      {"tetragonal quartic form", 1, 0, 5, 5, {{18, 4}}},
      {"rhombohedral harmonics", 4, 0, 6, 5, {{18, 4}, {22, 4}}},
      {"hexagonal quartic form", 1, 0, 12, 7, {{18, 3}}, false, false, true},
      {"cubic harmonics", 4, 0, 14, 5, {{18, 5}}},
      {"triclinic quartic form", 1, 0, 1, 5, {{18, 5}, {23, 5}, {28, 5}}},
      {"model outside the table", 1, 0, 15, 5, {}},
      {"no selective size lines beyond nine", 0, -12, 0, 5, {}},
      {"harmonic sizes of model 15", 0, 15, 0, 5, {{51, 6}, {57, 3}}},
      {"harmonic sizes of model -21", 0, -21, 0, 5, {{51, 6}, {57, 3}}},
      {"harmonic sizes of model 18", 0, 18, 0, 5, {{51, 6}}},
      {"quadratic form of model 30", 0, 30, 0, 5, {{51, 6}}},
      {"Str 2 skips the size lines but reads the quadratic form", 2, 17, 0, 5, {{51, 6}}},
      {"needle axis", 0, -1, 0, 5, {}, true},
      {"axial strain vector", 0, 0, 7, 5, {}, false, true},
      {"additional strains", 0, 0, 9, 7, {{21, 5}}, false, false, true},
      {"Str 3: sizes and twelve strains", 3, 0, 0, 7, {{51, 6}, {21, 6}, {27, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lines are written in the order in which the reader asks for them: size axis, strain
    // axis, coefficient pairs, Lorentzian strain. Another order would put an axis into
    // coefficients without any error.
    std::string lines;
    if (c.size_axis) lines += "  0.0 0.6 0.8\n";
    if (c.strain_axis) lines += "  1.0 0.0 0.0\n";
    for (const auto& [first, count] : c.pairs) lines += Pair_Lines(first, count);
    if (c.lorentzian) lines += "  0.333  331.0\n";
    // Removes all model lines of phase 1 in one piece, from the heading of the size conditions to
    // the Lorentzian line, and puts the lines of the case there. The three edits below then set
    // the model numbers that must match them.
    std::string t = Replace_Lines(base, "! hkl cond.", "  0.33000    71.00", lines);
    t = Edit(t, "   1   0   0 0.0 0.0 0.0   0   0   0   1   0       1000.0    0   7   1",
             orvl::Fortran_Write("(a,i4,a,i4,a)", "   1   0   0 0.0 0.0 0.0   0   0   0", c.str, "   0       1000.0    0",
                                 c.npr, "   1")
                 .c_str());
    t = Edit(t, "  1.5000       0.0000   0.00000   0.00000   0.00000   0.00000       3",
             orvl::Fortran_Write("(a,i8)", "  1.5000       0.0000   0.00000   0.00000   0.00000   0.00000", c.strain).c_str());
    t = Edit(t, "   0.150000  -0.400000   0.350000   0.000000   0.000000   0.000000   0.000000   -3",
             orvl::Fortran_Write("(a,i5)", "   0.150000  -0.400000   0.350000   0.000000   0.000000   0.000000   0.000000",
                                 c.size)
                 .c_str());
    // The codes of the lines number their slots; the fixture's own go to 15.
    std::int32_t highest = c.lorentzian ? 33 : 15;
    for (const auto& [first, count] : c.pairs) highest = std::max(highest, first + count - 1);
    Read(With_Count(t, highest));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    // Every slot of the models holds what its line gave, or nothing; the special reflections
    // after the model lines are read whole.
    std::array<float, 60> expected{};
    for (const auto& [first, count] : c.pairs)
      for (std::int32_t s = first; s < first + count; ++s) expected[static_cast<std::size_t>(s)] = s + 0.5f;
    if (c.lorentzian) expected[33] = 0.333f;
    for (std::int32_t s : {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 52, 53, 54, 55, 56, 57, 58, 59})
      EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, s, 1).Value, expected[static_cast<std::size_t>(s)]) << "slot " << s;
    for (const auto& [first, count] : c.pairs)
      EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, first, 1).Code, 10.0f * first + 1.0f);
    EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(1).Items.Size_Axis[1], c.size_axis ? 0.6f : 0.0f);
    EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(1).Items.Strain_Axis[0], c.strain_axis ? 1.0f : 0.0f);
    // The special reflections stand behind the model lines. If a case had consumed one line too
    // many or too few, the third reflection and its last code would not be found here.
    EXPECT_EQ(run.Reflections.Special_Refl(1, 3, 1, 1), 2);
    EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 15, 1).Code, 91.0f);
  }
}

TEST_F(Reader_Test, ShiftLinesFollowTheShiftModel) {
  const std::string base = Fixture_Text("size_strain_shift.pcr");
  // Ten condition lines, the largest number allowed. The index j is the first integer and the
  // value is 0.001 j, so each line can be recognised; the codes are 0 and add no parameters.
  std::string conditions;
  for (int j = 1; j <= 10; ++j)
    conditions += orvl::Fortran_Write("(5i4,f9.4,f8.1)", j, 0, 1, 2, j % 2, 0.001f * static_cast<float>(j), 0.0f) + "\n";
  struct Case {
    const char* what;
    std::int32_t mods;
    std::string lines;
    std::vector<std::int32_t> filled;  ///< slots 64-84 that get values
  };
  // `filled` lists the slots each model must set. The shift coefficients start at 64 and the
  // fourth-order ones at 70: the cubic model takes one and two, the triclinic one all of 64 to 84.
  // The ten conditions run straight through 64 to 73, across that border.
  const Case cases[] = {
      {"no model", 0, "", {}},
      {"sine axis", -1, "  0.0 0.0 1.0\n", {}},
      {"cosine axis", 1, "  0.0 0.0 1.0\n", {}},
      {"model 2 to 100 reads nothing", 50, "", {}},
      {"cubic", 113, Pair_Lines(64, 1) + Pair_Lines(70, 2), {64, 70, 71}},
      {"monoclinic c unique", -102, Pair_Lines(64, 4) + Pair_Lines(70, 5) + Pair_Lines(75, 4),
       {64, 65, 66, 67, 70, 71, 72, 73, 74, 75, 76, 77, 78}},
      {"hexagonal", 112, Pair_Lines(64, 2) + Pair_Lines(70, 3), {64, 65, 70, 71, 72}},
      {"triclinic", 101, Pair_Lines(64, 6) + Pair_Lines(70, 5) + Pair_Lines(75, 5) + Pair_Lines(80, 5),
       {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84}},
      {"ten conditions", -10, conditions, {64, 65, 66, 67, 68, 69, 70, 71, 72, 73}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string t = Replace_Lines(base, "! D2_200   D2_020   D2_002", "     41.00     0.00     0.00     0.00", c.lines);
    t = Edit(t, "  0.01000    0.02000    0.03000   103",
             orvl::Fortran_Write("(a,i6)", "  0.01000    0.02000    0.03000", c.mods).c_str());
    // The codes of the lines number their slots; the fixture's own go to 15.
    Read(With_Count(t, c.filled.empty() || c.mods == -10 ? 15 : c.filled.back()));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    EXPECT_EQ(ks::Code_Number(run.Model.Phase_Data_Set(1).Items.ModS), c.mods);
    for (std::int32_t s = 64; s <= 84; ++s) {
      const bool filled = std::find(c.filled.begin(), c.filled.end(), s) != c.filled.end();
      EXPECT_EQ(run.Model.PHASE_PARAMS(1, s, 1).Value != 0.0f, filled) << "slot " << s;
    }
    // Only the models 1 and -1 read an axis line. For all others the axis must be zero, which also
    // shows that the axis of an earlier case was reset.
    EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(1).Items.Shift_Axis[2], std::abs(c.mods) == 1 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::LorSiz, 1).Code,
                    51.0f);  // the size conditions follow in place
  }
  // Uses what the last case of the loop left in the store, so the ten conditions must remain the
  // last entry. The tenth is at index 9, and its value 0.01 is in slot 64 + 9 = 73, that is
  // Shift_Fourth_Order + 3.
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Shift_Cond[9], (std::array<std::int32_t, 5>{10, 0, 1, 2, 0}));
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Shift_Fourth_Order + 3, 1).Value, 0.01f);
  // Eleven conditions and more are refused, naming the line of the model.
  std::string t = Replace_Lines(base, "! D2_200   D2_020   D2_002", "     41.00     0.00     0.00     0.00", conditions);
  // Only ten condition lines follow, yet the file is refused for the -11 on the model line: the
  // count is checked before the conditions are read.
  Read(Edit(t, "  0.01000    0.02000    0.03000   103", "  0.01000    0.02000    0.03000   -11"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_EQ(run.Read.LINE_READ_MESSAGES.Line.at(0), " Too many shift conditions! ");
  EXPECT_NE(Messages().find("at line:     58 !"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, SpecialReflectionsBeyondTheirRoomAreRefusedNamingTheLine) {
  const std::string base = Fixture_Text("size_strain_shift.pcr");
  const std::string phase_line = "   0   0   0   1   0   0  1.0000  0.0000  0.0000  0.0000    0    3    0    0";
  // Builds the fixture with `n` special reflections in phase 1. Both parts have to change
  // together, the lines and the count on the phase line. The first index is the running number, so
  // a reflection can be recognised in the store and in a message.
  const auto with_reflections = [&](std::int32_t n) {
    std::string lines;
    for (std::int32_t i = 1; i <= n; ++i)
      lines += orvl::Fortran_Write("(4i4,10f8.2)", i, 0, 0, 0, 0.1f, 0.0f, 0.2f, 0.0f, 0.3f, 0.0f, 0.4f, 0.0f, 0.5f,
                                   0.0f) + "\n";
    std::string t = Replace_Lines(base, "   1   0   0   0   0.10000", "   2   0   0   0   2.10000", lines);
    return Edit(t, phase_line,
                orvl::Fortran_Write("(a,i5,a)", "   0   0   0   1   0   0  1.0000  0.0000  0.0000  0.0000    0", n,
                                    "    0    0")
                    .c_str());
  };
  // 338 reflections of phase 1 end at slot 1787 and the two of phase 2 at 1797; one more in
  // phase 1 leaves no room for the second of phase 2; 341 do not fit phase 1 itself.
  run.Reflections.Special_Refl.Release();
  // With five slots each, n reflections of phase 1 end at slot 97 + 5 n: 97 + 1690 = 1787. The
  // table takes the room that this first file needs, 338, instead of the usual 200.
  Read(with_reflections(338));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Reflections.Special_Refl.Extent(1), 338);
  EXPECT_EQ(run.Reflections.Special_Refl(1, 338, 1, 1), 338);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 1690, 1).Value, 0.5f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(2, Phase_Slot::Further + 1700, 1).Value, 6.5f);
  struct Case {
    std::int32_t n;
    const char* message;
    const char* line;
  } cases[] = {
      {339, "phase  2 in pattern  1: reflection 2 needs profile slot 1802, beyond the 1800 slots", "'-1   1   0   1"},
      {341, "phase  1 in pattern  1: reflection 341 needs profile slot 1802, beyond the 1800 slots", "'341   0   0   0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    run.Reflections.Special_Refl.Release();
    Read(with_reflections(c.n));
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_NE(Messages().find(c.line), std::string::npos) << Messages();
    EXPECT_NE(Messages().find("Please check your input file at line:"), std::string::npos) << Messages();
  }
  // The table keeps the room of the first special reflections of the run.
  run.Reflections.Special_Refl.Release();
  Read(base);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  Read(with_reflections(201));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("holds 200 per phase and pattern"), std::string::npos) << Messages();
  // A special reflection that cannot be read stops the reading of the file.
  Read(Edit(base, "   0   1   1   0   1.10000", "   0   1   x   0   1.10000"));
  EXPECT_GT(run.Read.LINE_READ_STATUS, 0);
  EXPECT_NE(Messages().find("'0   1   x   0"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, ReadingEndsWithTheSymmetryConstraintsOfTheCommands) {
  // The fixture numbers automatically; its highest parameter is 12 (the cell code 121).
  std::string t = Edit(Fixture_Text("single_pattern.pcr"), "^PbSO4",
                       "PbSO4 DLIM 1 1.10\nCOMMANDS\nVARY b_Pb\nFIX x_O1\nSAME_BISO O -1.5\nEND COMMANDS");
  Read(t);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Dmin_Nuc, 1.1f);
  // SAME reserves 13 for the O atoms and sets their B; Pb's B (code 61) keeps its code;
  // the x of O1 is fixed, its y stays fixed by the mirror.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Biso).Code, 131.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Biso).Value, 1.5f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Biso).Code, 61.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::X).Code, 41.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::X).Code, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Y).Code, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Z).Code, 81.0f);
  // The command is kept in a changed form: the minus sign, with which the file asked for the value
  // 1.5 to be set, is replaced by a blank.
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Commands[2], "SAME_BISO O  1.5");
  EXPECT_EQ(run.Model.Maximum_Lcode, 13);
  // Without automatic numbering only the d-limit of the name line is applied (and the
  // count is that of the codes).
  Read(With_Count(Edit(t, "   0   5   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1",
                       "   0   5   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0"),
                  12));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Dmin_Nuc, 1.1f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Biso).Code, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::X).Code, 71.0f);
}

// ---------------------------------------------------------------------------
// Magnetic phases: operators, magnetic matrices, basis functions, time reversal, magnetic
// groups given by their symbol, propagation vectors with chirality, and the atoms of
// nuclear-plus-magnetic phases with their multipole frames.
// ---------------------------------------------------------------------------

// The operators that a control file lists are the group, whatever its symbol names: here
// P 1 2/m 1 with its origin moved by a/4, under the symbol of the tabulated setting.
TEST_F(Reader_Test, ListedOperatorsAreTheGroupOfTheirPhase) {
  Read(Fixture_Text("listed_operators.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Nsym, 4);
  ASSERT_EQ(d.Space_Group.Multiplicity, 4);
  std::vector<std::string> texts;
  for (const auto& t : d.Space_Group.Op_Texts) texts.push_back(orvl::Trim_Text(t));
  std::sort(texts.begin(), texts.end());
  // Moving the origin by a/4 turns the inversion into -x+1/2, as its centre lies at x = 1/4. The
  // texts are trimmed and sorted first, because the order in which the group holds its operators
  // is not what is tested. The symbol must remain that of the file.
  EXPECT_EQ(texts, (std::vector<std::string>{"-x+1/2,-y,-z", "-x+1/2,y,-z", "x,-y,z", "x,y,z"}));
  EXPECT_EQ(orvl::Trim_Text(d.Space_Group_Symbol), "P 1 2/m 1");
}

TEST_F(Reader_Test, OperatorsAsMatricesWithMagneticMatrices) {
  Read(Fixture_Text("mag_matrices.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Nsym, 4);
  // Each operator comes with two magnetic matrices, one per representation. Magnetic_Matrix takes
  // the operator and then the matrix, both from 1, while the phase in Operator_Matrices is indexed
  // from 0, so [1][1][1] is operator 2 with its second matrix.
  EXPECT_EQ(d.Items.Ireps, 2);
  EXPECT_EQ(d.Space_Group.Multiplicity, 4);
  // Operator 2 (-x, y+1/2, -z+1/2): matrices -u,v,-w and u,-v,w with phases 0 and 0.25.
  EXPECT_EQ(Magnetic_Matrix(d, 2, 1), (orvl::Int_Matrix_3x3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  EXPECT_EQ(Magnetic_Matrix(d, 2, 2), (orvl::Int_Matrix_3x3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_FLOAT_EQ(d.Operator_Matrices[1][1][1].R, 0.25f);
  // A matrix that is not a rotation of determinant 1 is kept by its negated reference.
  EXPECT_EQ(Magnetic_Matrix(d, 1, 2), (orvl::Int_Matrix_3x3{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}));
  EXPECT_EQ(Table_Operator(d, 2).Translation, (orvl::Real_Vector_3{0.0f, 0.5f, 0.5f}));
  // The arguments are phase, vector and component, each from 1. The third component 0.5 has the
  // code 31.
  EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 1, 3).Value, 0.5f);
  EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 1, 3).Code, 31.0f);
  EXPECT_FALSE(d.Chiral);
  // k = (1/2, 0, 1/2) is equivalent to -k: the profile-only Irf 0 becomes -1.
  EXPECT_EQ(Code_Number(run.Model.Phase_Pattern_Data(1, 1).Items.Irf), -1);
}

TEST_F(Reader_Test, ShubnikovOperatorsInTheirThreeForms) {
  Read(Fixture_Text("mag_shubnikov_ops.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Nsym, 4);
  EXPECT_EQ(d.Items.Ireps, 1);
  EXPECT_EQ(d.Items.N_Symmetry_Lines, 4);
  // x,y,z,+1; -x,y,-z with u,-v,w; -x,-y,-z with mx,my,mz; x,-y,z with -1.
  EXPECT_EQ(Magnetic_Matrix(d, 1, 1), (orvl::Int_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(Magnetic_Matrix(d, 2, 1), (orvl::Int_Matrix_3x3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(Magnetic_Matrix(d, 3, 1), (orvl::Int_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(Magnetic_Matrix(d, 4, 1), (orvl::Int_Matrix_3x3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  // k = (0.1, 0, 0) is not equivalent to -k: the chiral fraction of the pattern is read.
  EXPECT_TRUE(d.Chiral);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Shift2, 1).Value, 0.75f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Shift2, 1).Code, 41.0f);
  // Nvk -1: the opposite vector is added.
  EXPECT_EQ(d.Items.Nvk, 2);
  EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 2, 1).Value, -0.1f);
  const Magdom_Record_Type& m = run.Model.MAGDOM_PARAMS(d.Items.Magdom_Set);
  EXPECT_TRUE(m.Chiral);
  EXPECT_EQ(m.N_Domains, 2);
}

TEST_F(Reader_Test, ShubnikovOperatorLineErrorsNameTheLine) {
  const std::string t = Fixture_Text("mag_shubnikov_ops.pcr");
  struct Case {
    const char* line;
    const char* message;
  };
  for (const Case& c : {Case{"SHUB x,y,z,a", "Error Reading the time inversion part of the operator: x,y,z,a"},
                        Case{"SHUB", "Error in Shubnikov operator: SHUB, for phase:   1"},
                        Case{"SHUB x,y,z 1 2 3", "Error in Shubnikov operator"},
                        // A damaged operator or magnetic part, which would be read as another.
                        Case{"SHUB x+3/--1,y,z,+1", "Error in symmetry operator of phase  1: the operator field x+3/--1 cannot be read"},
                        Case{"SHUB x,y,z,+1x", "Error Reading the time inversion part of the operator: x,y,z,+1x"},
                        Case{"SHUB x,y,z u,vv,w", "Error in magnetic matrix of phase  1"}}) {
    // Replaces the first operator of the block each time, so the rest of the file stays valid. The
    // cases cover a bad time inversion, a line with the keyword alone, too many numbers, and
    // damaged texts that a tolerant reader would take for a different operator.
    Read(Edit(t, "SHUB x,y,z,+1", c.line));
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 100) << c.line;
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
  }
  // After an integer time inversion the block's later magnetic parts must be integers too.
  std::string u = Edit(t, "SHUB -x,y,-z u,-v,w", "SHUB -x,y,-z -1");
  u = Edit(u, "SHUB x,-y,z -1", "SHUB x,-y,z u,-v,w");
  Read(u);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("must be an integer time inversion"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("'SHUB -x,-y,-z mx,my,mz'"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("at line:     30"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, ComplexBasisFunctions) {
  Read(Fixture_Text("mag_basis.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Ireps, -1);
  EXPECT_EQ(d.Items.N_Bas, 2);
  EXPECT_EQ(d.Basis_Imaginary[1], 1);
  // Two operators with two functions each give four entries, and index 3 is the last function of
  // the last operator. Real and imaginary lines are combined into complex components, and
  // Basis_Imaginary tells that a function has an imaginary line.
  ASSERT_EQ(d.Basis_Functions.size(), 4u);
  // Operator 2, function 2: real (0, 1, 0), imaginary (0, 0, -1).
  EXPECT_EQ(d.Basis_Functions[3][1], std::complex<float>(1.0f, 0.0f));
  EXPECT_EQ(d.Basis_Functions[3][2], std::complex<float>(0.0f, -1.0f));
  EXPECT_EQ(d.Items.N_Symmetry_Lines, 6);
}

TEST_F(Reader_Test, BasisFunctionCountsAreBounded) {
  const std::string t = Fixture_Text("mag_basis.pcr");
  // The last number of the line is the number of basis functions; 13 is refused by its name N_Bas.
  // The count for representations in front of it, -10, is refused in the last case.
  Read(Edit(t, "     2     2     2    -1     2", "     2     2     2    -1    13"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("N_Bas"), std::string::npos) << Messages();
  // Two functions of three components need six numbers on a BASI line. Four are given, and the
  // line is refused instead of being filled up with zeros.
  Read(Edit(t, "BASI  0  0  0  0  0 -1", "BASI  0  0  0  0"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Error Reading BASI! ...less Basis Functions than asked. Phase:   1"), std::string::npos)
      << Messages();
  Read(Edit(t, "     2     2     2    -1     2", "     2     2     2   -10     2"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" Too many irreducible representations. Phase:   1"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, TimeReversalOfAGroupWithTheCentreOffTheOrigin) {
  Read(Fixture_Text("mag_time_reversal.pcr"));
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Cen, 1);
  // Checked before the status on purpose: when reading fails, the output still shows which group
  // was built from the symbol.
  EXPECT_EQ(d.Space_Group.Multiplicity, 192) << d.Space_Group_Symbol;
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(d.Items.Nsym, 48);
  // All 48 symbols are read, over two lines.
  ASSERT_EQ(d.N_Time_Reversal, 48);
  EXPECT_EQ(d.Time_Reversal[0], 1);
  EXPECT_EQ(d.Time_Reversal[25], -1);
  EXPECT_EQ(d.Time_Reversal[47], -1);
  // The sign of the time reversal is carried by the stored operator reference: a reversed operator
  // has the negative of its index. Index 0 could not carry a sign, so references start at 1.
  for (std::int32_t l = 0; l < 48; ++l) {
    const std::int32_t ind = d.Operator_Items[0][static_cast<std::size_t>(l)].I;
    EXPECT_EQ(d.Operator_Matrices[0][static_cast<std::size_t>(l)][0].I,
              d.Time_Reversal[static_cast<std::size_t>(l)] * std::abs(ind));
  }
  // A symbol other than +1 or -1 (0, or a number that would overflow the signed index) is refused.
  for (const char* symbol : {"  0", " 2000000000"}) {
    Read(Edit(Fixture_Text("mag_time_reversal.pcr"), "  1 -1  1 -1  1",
              (std::string("  1") + symbol + "  1 -1  1 -1  1 -1  1 -1  1").c_str()));
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 100) << symbol;
    EXPECT_NE(Messages().find(" Error Reading time reversal symbols! ...please provide +1 or -1 for the first  48"),
              std::string::npos)
        << symbol << Messages();
  }
}

TEST_F(Reader_Test, NuclearMagneticAtomsAndMultipoleFrames) {
  Read(Fixture_Text("mag_time_reversal.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // A phase with nuclear and magnetic parts keeps both on the same atom: the third moment
  // component of atom 1 and the beta values of atom 2 come from different optional lines of the
  // atom block.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 2).Value, 1.5f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Beta12).Value, 0.0002f);
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Remark.substr(0, 8), "#Co site");
  // MULT: five groups from slot 19; its frame record 1 with an axis of zeros made (0, 0, 1).
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(3, Atom_Slot::Form_Factor + 31).Value, 0.4f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(3, Atom_Slot::Form_Factor + 32).Value, 3.5f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(3, Atom_Slot::Beta11).Value, 0.001f);
  ASSERT_EQ(run.Model.RUN_ITEMS.N_Frames, 2);
  const Multipole_Frame_Type& f1 = run.Model.RUN_ITEMS.Frames[0];
  // Spc is the number of the atom's frame record counted from 1; atoms 3 and 4 have records 1 and
  // 2, stored at index 0 and 1. A record is taken in the order of the atoms in the file.
  EXPECT_EQ(run.Model.Atom_Data_Set(3).Items.Spc, 1);
  EXPECT_EQ(f1.Exponents, (std::array<std::int32_t, 6>{2, 2, 2, 4, 4, 4}));
  EXPECT_FLOAT_EQ(f1.Angle, 45.0f);
  EXPECT_EQ(f1.Axis, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(f1.Flag, 0);
  // DIPO: a frame line of atom labels.
  const Multipole_Frame_Type& f2 = run.Model.RUN_ITEMS.Frames[1];
  EXPECT_EQ(run.Model.Atom_Data_Set(4).Items.Spc, 2);
  EXPECT_EQ(f2.Flag, -1);
  EXPECT_EQ(f2.Frame_Line, "1  2  O      Co     O      Cr");
  EXPECT_EQ(f2.Exponents[1], 1);
}

TEST_F(Reader_Test, MultipoleFramesAreBounded) {
  // Every DIPO atom takes a frame record: the 51st is refused naming its line.
  const std::string t = Fixture_Text("mag_time_reversal.pcr");
  const auto from = t.find("O      DIPO");
  const auto to = t.find("!Cr");
  // Copies the complete DIPO atom up to and including its frame line: that line has 30 characters,
  // and its newline makes 31. One character less would join the copies on one line.
  std::string dipo = t.substr(from, t.find(" 1  2  O      Co     O      Cr") + 31 - from);
  std::string atoms;
  for (int i = 0; i < 51; ++i) atoms += dipo;
  std::string u = t;
  // One atom is replaced by 51 copies. The MULT atom before them already holds record 1, so the
  // records run out within the copies. The atom count on the phase line must be raised too, or the
  // reader would stop after four atoms.
  u.replace(from, dipo.size(), atoms);
  (void)to;
  u = Edit(u, "   4   0   0 0.0 0.0 1.0  10", "  55   0   0 0.0 0.0 1.0  10   0   0   0   0     0.0   0   0   0");
  Read(u);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("the maximum number of frame records is 50"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, MagneticGroupGivenByItsSymbol) {
  Read(Fixture_Text("mag_shubnikov_group.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Magnetic_Group, -1);
  EXPECT_EQ(orvl::Trim_Text(d.Magnetic_Group.Group.BNS_Symbol), "P_Cc");
  // 2 operators times the three translations (origin, C centring, anti-translation).
  EXPECT_EQ(d.Space_Group.Multiplicity, 6);
  EXPECT_EQ(d.Space_Group.Num_Lattice, 3);
  EXPECT_EQ(d.Space_Group.Number, 9);
  EXPECT_EQ(d.Items.Multiplicity_1, 1);
  EXPECT_FLOAT_EQ(d.Items.Multiplicity_2, 3.0f);
  EXPECT_EQ(d.Items.Multiplicity_3, 9);
  // One of the four counts at the head of the block is not a number. Nothing after it could be
  // placed, so the message names the counts and not a later operator line.
  Read(Edit(Fixture_Text("mag_shubnikov_group.pcr"), "     2     1     1     1", "     2     1     x     1"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("numbers of operators and translations"), std::string::npos) << Messages();
}

TEST_F(Reader_Test, MomentsOfAMagneticGroupFollowTheSiteSymmetry) {
  // A mirror m' through y = 0: a moment on it keeps only its components along x and z.
  std::string t = Fixture_Text("mag_shubnikov_group.pcr");
  // A run of edits makes the test case: automatic numbering on, the glide plane turned into a
  // mirror with time reversal, the atom moved to y = 0 so that it lies on the mirror, and moments
  // 1.0, 0.7 and 2.0 that all ask to be refined.
  t = Edit(t, "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
           "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1");
  t = Edit(t, "SYMM_2  x,-y,z+1/2,+1", "SYMM_2  x,-y,z,-1");
  t = Edit(t, "   1   0   0 0.0 0.0 1.0 -10   0   2", "   1   0   0 0.0 0.0 1.0  10   0   2   0   0     0.0   0   0   0");
  t = Edit(t, "Mn     MMN2      1  0   0.10000   0.20000   0.30000",
           "Mn     MMN2      1  0   0.10000   0.00000   0.30000   0.30000   1.00000    1    0");
  t = Edit(t, "    1.00000   0.00000   2.00000   0.00000", "    1.00000   0.70000   2.00000   0.00000   0.00000   0.00000   0.00000");
  t = Edit(t, "       0.00      0.00      0.00      0.00      0.00      0.00      0.00",
           "       1.00      1.00      1.00      0.00      0.00      0.00      0.00");
  Read(With_Count(t, 3));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // For m' the moment matrix is det(R) * R * time reversal: diag(1, -1, 1) has determinant -1, and
  // the two signs cancel, leaving diag(1, -1, 1). The y component changes sign on a site that maps
  // onto itself, so it must be 0, and its code too.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 1).Value, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 1).Code, 0.0f);
  // The remaining components were read with the bare code 1. A size above 10 shows that each now
  // carries a parameter number; which number it is does not matter here.
  EXPECT_GT(std::fabs(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1).Code), 10.0f);
  EXPECT_GT(std::fabs(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 2).Code), 10.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 2).Value, 2.0f);
}

/// One operator of a magnetic group as a comparable tuple: rotation, translation in
/// thousandths reduced to [0, 1000), time reversal.
using Magnetic_Op_Key = std::tuple<std::array<std::int32_t, 9>, std::array<std::int32_t, 3>, std::int32_t>;

// Makes operators comparable in a set. Rounding to thousandths hides the rounding of single
// precision, and the reduction removes whole cells: -1/3 becomes -333 and then 667, the same as
// 2/3, and a value just below 1 rounds to 1000 and becomes 0.
Magnetic_Op_Key Op_Key(const orvl::Int_Matrix_3x3& r, const orvl::Real_Vector_3& t, std::int32_t tr) {
  Magnetic_Op_Key k;
  for (std::size_t i = 0; i < 9; ++i) std::get<0>(k)[i] = r[i / 3][i % 3];
  for (std::size_t i = 0; i < 3; ++i) {
    // In C++ the remainder keeps the sign of the number, so a negative translation stays negative
    // here and needs the added 1000 in the next line.
    std::int32_t v = static_cast<std::int32_t>(std::lround(t[i] * 1000.0f)) % 1000;
    std::get<1>(k)[i] = v < 0 ? v + 1000 : v;
  }
  std::get<2>(k) = tr;
  return k;
}

TEST(Magnetic_Groups, GroupsReadFromTheirBlocksHaveTheOperatorsOfTheDataBase) {
  // The reduced operators, centring and anti-centring translations of each group, written as
  // the magnetic-group block of a phase, give every operator of the group with its time
  // reversal (pinned from python3-spglib by tools/magnetic_pcr).
  Run_Type& run = test::Test_Run();
  std::ifstream in(fs::path(ORVL_TEST_DATA) / "shubnikov_reference.txt");
  std::string word;
  int groups = 0;
  // The reference file is a chain of words. Each group starts with the word "group", its number
  // and four counts, and those counts say how many operators follow. A miscount would leave the
  // stream in the middle of a group, which the ASSERT on the word reports at once.
  while (in >> word) {
    ASSERT_EQ(word, "group");
    std::string bns;
    std::size_t nred = 0, ncen = 0, nanti = 0, nall = 0;
    in >> bns >> word >> nred >> ncen >> nanti >> nall;
    // The four heading lines as a control file has them: symbol and number, parent group, a
    // remark, and the counts of operators, centre, centring and anti-centring vectors. The reader
    // finds the later lines by these counts.
    std::vector<std::string> lines = {"  X  number: " + bns + "   <--Magnetic Space Group (BNS symbol and number)",
                                      "Parent Space Group: P 1  IT_number:    1  <--Parent space group",
                                      "!  Nsym   Cen  N_Clat  N_Ant",
                                      orvl::Fortran_Write("(4i6)", static_cast<int>(nred), 1, static_cast<int>(ncen),
                                                          static_cast<int>(nanti))};
    std::vector<std::string> ops, cen, anti;
    for (std::size_t i = 0; i < nred; ++i) {
      orvl::Int_Matrix_3x3 r{};
      orvl::Real_Vector_3 t{};
      std::int32_t tr = 0;
      in >> word;
      for (auto& row : r)
        for (auto& v : row) in >> v;
      in >> t[0] >> t[1] >> t[2] >> tr;
      std::string text;
      orvl::Sym_Op_To_Text(r, t, text, 40);
      // The time reversal is written as ,+1 or ,-1 after the operator text, which is made from
      // matrix and translation. The reference is thus converted to text and read back, so both
      // directions are tested.
      ops.push_back("SYMM_" + std::to_string(i + 1) + "  " + orvl::Trim_Text(text) + (tr > 0 ? ",+1" : ",-1"));
    }
    for (auto* list : {&cen, &anti})
      for (std::size_t i = 0; i < (list == &cen ? ncen : nanti); ++i) {
        float x, y, z;
        in >> word >> x >> y >> z;
        // Six decimals keep 1/3 as 0.333333, close enough to be recognised when the translations
        // are combined.
        list->push_back(orvl::Fortran_Write("(3f10.6)", x, y, z));
      }
    if (ncen > 0) {
      lines.push_back("! Centring vectors");
      lines.insert(lines.end(), cen.begin(), cen.end());
    }
    if (nanti > 0) {
      lines.push_back("! Anti-Centring vectors");
      lines.insert(lines.end(), anti.begin(), anti.end());
    }
    // The operators come last, behind both lists of translations, which is the order of the block.
    // The headings of the lists are written only when the list is not empty.
    lines.insert(lines.end(), ops.begin(), ops.end());
    // Sets are compared, so the order of the operators does not matter. A set also hides
    // duplicates, which is why the multiplicity is checked on its own against the number of
    // operators in the reference.
    std::set<Magnetic_Op_Key> expected;
    for (std::size_t i = 0; i < nall; ++i) {
      orvl::Int_Matrix_3x3 r{};
      orvl::Real_Vector_3 t{};
      std::int32_t tr = 0;
      in >> word;
      for (auto& row : r)
        for (auto& v : row) in >> v;
      in >> t[0] >> t[1] >> t[2] >> tr;
      expected.insert(Op_Key(r, t, tr));
    }
    SCOPED_TRACE(bns);
    Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    // The lines go directly into the store of the phase, as if a file had been read, and no file
    // is needed. The count must be set with them, since lines of a longer block from the group
    // before may still stand behind it.
    for (std::size_t i = 0; i < lines.size(); ++i) d.Symmetry_Lines[i] = lines[i];
    d.Items.N_Symmetry_Lines = static_cast<std::int32_t>(lines.size());
    Clear_Read_State(run.Read);
    ASSERT_TRUE(Build_Magnetic_Group_From_Lines(run.Model, run.Read, 1)) << run.Read.LINE_READ_MESSAGES.Line[0];
    const orvl::Magnetic_Space_Group_Type& g = d.Magnetic_Group.Group;
    ASSERT_EQ(d.Space_Group.Multiplicity, static_cast<std::int32_t>(nall));
    std::set<Magnetic_Op_Key> got;
    for (std::int32_t k = 0; k < d.Space_Group.Multiplicity; ++k) {
      const auto u = static_cast<std::size_t>(k);
      const orvl::Sym_Op_Type& op = d.Space_Group.Sym_Ops[u];
      // The moment rotation is det(R) R times the time reversal.
      const orvl::Int_Matrix_3x3& m = g.MSym_Ops[u].Rot;
      std::int32_t det = op.Rotation[0][0] * (op.Rotation[1][1] * op.Rotation[2][2] - op.Rotation[1][2] * op.Rotation[2][1]) -
                         op.Rotation[0][1] * (op.Rotation[1][0] * op.Rotation[2][2] - op.Rotation[1][2] * op.Rotation[2][0]) +
                         op.Rotation[0][2] * (op.Rotation[1][0] * op.Rotation[2][1] - op.Rotation[1][1] * op.Rotation[2][0]);
      std::int32_t tr = 0;
      // Takes the time reversal from the first element of the rotation that is not 0: the moment
      // matrix there equals det * R for +1 and its negative for -1. A rotation always has such an
      // element, so `tr` does not stay 0.
      for (std::size_t i = 0; i < 3 && tr == 0; ++i)
        for (std::size_t j = 0; j < 3 && tr == 0; ++j)
          if (op.Rotation[i][j] != 0) tr = m[i][j] == det * op.Rotation[i][j] ? 1 : -1;
      got.insert(Op_Key(op.Rotation, op.Translation, tr));
    }
    EXPECT_EQ(got, expected);
    ++groups;
  }
  // Guards against an empty or unreadable reference file, for which the loop above would not run
  // and the test would pass without a single comparison.
  EXPECT_EQ(groups, 9);
}

/// Reads the atom lines of `text` as the atoms of a modulated phase 1.
void Read_Modulated_Atoms(Run_Type& run, const std::string& text, std::int32_t nat) {
  // Calls the atom reader for modulated phases directly. What the phase header would have set is
  // therefore prepared by hand: a fresh item record, Jbt = 7, the number of atoms, and empty
  // parameter slots so that no value of an earlier test can pass for one read here.
  std::ofstream("atoms.pcr", std::ios::binary) << text;
  Clear_Read_State(run.Read);
  run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(7);
  run.Model.NATM(1) = nat;
  for (std::int32_t a = 1; a <= nat; ++a)
    for (std::int32_t s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{};
  ASSERT_EQ(orvl::Open_Unit(1, "atoms.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
  READ_ATOMS_MODULATED(run.Limits, run.Model, run.Messages, run.Read, 1, nat);
  orvl::Close_Unit(1);
}

TEST_F(Reader_Test, ModulatedAtomsKeepMomentAndDisplacementHarmonicsApart) {
  // Four moment harmonics and four displacement harmonics: both sets are kept whole.
  std::string t =
      "!Atom   Typ  Max_Qcoeff         X          Y           Z         Biso         Occ   N_type Spc\n"
      "Fe     MFE3   -4   0.10000   0.20000   0.30000   0.50000   1.00000    3    0\n"
      "                   0.00      0.00      0.00      0.00      0.00\n"
      "MagM0-Moment:  1.0  2.0  3.0\n"
      "  0.00  0.00  0.00\n";
  // Every number tells its place. Moment component c of harmonic j is 10 j + c, from 11 to 46, and
  // displacement component c is 0.0cj, for example 0.032 for c = 3, j = 2. If the two blocks
  // shared slots, one set would overwrite the other and show up as wrong values.
  for (int j = 1; j <= 4; ++j) {
    t += "Mcos-Msin-" + std::to_string(j);
    for (int c = 1; c <= 6; ++c) t += " " + std::to_string(10 * j + c);
    t += "\n  0 0 0 0 0 " + std::to_string(j) + "1.0\n";
  }
  for (int j = 1; j <= 4; ++j) {
    t += "Dcos-Dsin-" + std::to_string(j);
    for (int c = 1; c <= 6; ++c) t += " 0.0" + std::to_string(c) + std::to_string(j);
    t += "\n  0 0 0 0 0 0\n";
  }
  t += "Beta_0(i,j): 0.001 0.002 0.003 0.0 0.0 0.0\n  0 0 0 0 0 0 0\n";
  Read_Modulated_Atoms(run, t, 1);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Items.Mag, -4);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 2).Value, 3.0f);
  for (int j = 1; j <= 4; ++j)
    for (int c = 1; c <= 6; ++c) {
      // Each harmonic has six components, cosine and sine, so harmonic j with component c is at 6
      // (j - 1) + c: 1 to 6 for the first and 19 to 24 for the fourth. Both series use the same
      // rule from their own start.
      EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_Harmonic + 6 * j - 6 + c).Value,
                      static_cast<float>(10 * j + c))
          << j << " " << c;
      EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Displacement_Harmonic + 6 * j - 6 + c).Value,
                      std::stof("0.0" + std::to_string(c) + std::to_string(j)))
          << j << " " << c;
    }
  // Slot + 24 is the last component of the fourth harmonic. Its code was written as "4" followed
  // by "1.0", that is 41.0.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_Harmonic + 24).Code, 41.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Beta33).Value, 0.003f);
}

TEST_F(Reader_Test, ModulatedAtomsWithTooManyHarmonicsOrNoMoment) {
  const std::string head = "Fe     MFE3   ";
  const std::string rest = "   0.10000   0.20000   1.30000   0.50000   1.00000    2    0\n"
                           "  0.00 0.00 0.00 0.00 0.00\n"
                           "Beta_0(i,j): 0.001 0.002 0.003 0.0 0.0 0.0\n  0 0 0 0 0 0 0\n";
  // The sign of the harmonic number only chooses what is read, so 5 and -5 exceed the limit of 4
  // alike. The atom is named in the message before any of its harmonics is asked for.
  for (const char* n : {"5", "-5"}) {
    Read_Modulated_Atoms(run, head + n + rest, 1);
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 100) << n;
    EXPECT_NE(Messages().find(" Error in the number of harmonics for atom: Fe, the maximum allowed is nharm=4 ! "),
              std::string::npos)
        << Messages();
  }
  // N_type 2: no moment lines, the beta lines only.
  Read_Modulated_Atoms(run, head + "2" + rest, 1);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Beta22).Value, 0.002f);
}

TEST(Superspace_Symbols, GeneratorsLoseTheirInternalCoordinateAndKeepTheirTimeReversal) {
  // The same group in both notations, x1 to x4 and x, y, z, t. The third argument of the
  // constructor must name the notation of the text, and is chosen by looking for x4 in it.
  for (const char* gens : {"x1,x2,x3,x4,+1;-x1,-x2,-x3,-x4,-1;x1+1/2,x2+1/2,x3,x4,+1",
                           "x,y,z,t,+1;-x,-y,-z,-t,-1;x+1/2,y+1/2,z,t,+1"}) {
    SCOPED_TRACE(gens);
    SUPERSPACEGROUP_TYPE ssg;
    Group_Constructor_Str(gens, ssg, std::string(gens).find("x4") != std::string::npos ? "x1x2x3x4" : "xyzt");
    ASSERT_FALSE(Rational_Groups_Error()) << Rational_Groups_Error_Text();
    orvl::Magnetic_Space_Group_Type msg;
    BUILD_SUPERSPACE_SYMBOLS(ssg, msg);
    EXPECT_EQ(msg.Group_Kind, 4);
    // Identity, the inversion with time reversal and their C-centred copies.
    ASSERT_EQ(msg.Multiplicity, 4);
    ASSERT_EQ(msg.N_Lattice_Vectors, 2);
    EXPECT_EQ(msg.Lattice_Vectors[1], (orvl::Real_Vector_3{0.5f, 0.5f, 0.0f}));
    std::int32_t inverted = 0;
    for (std::int32_t k = 0; k < msg.Multiplicity; ++k) {
      const auto u = static_cast<std::size_t>(k);
      // Only the two operators with the inversion pass this filter. Their number is checked after
      // the loop, since with none of them the checks inside would never run.
      if (msg.Sym_Ops[u].Rotation[0][0] != -1) continue;
      ++inverted;
      // -1': the moment is reversed by time reversal, kept by the (proper) inversion.
      EXPECT_EQ(msg.MSym_Ops[u].Rot, (orvl::Int_Matrix_3x3{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}));
      EXPECT_FLOAT_EQ(msg.MSym_Ops[u].Phase, -1.0f);
      EXPECT_EQ(msg.Sym_Op_Texts[u].find("x4"), std::string::npos) << msg.Sym_Op_Texts[u];
      // Two commas mean three coordinates: neither the internal coordinate nor the time reversal
      // may remain in the text.
      EXPECT_EQ(std::count(msg.Sym_Op_Texts[u].begin(), msg.Sym_Op_Texts[u].end(), ','), 2) << msg.Sym_Op_Texts[u];
    }
    EXPECT_EQ(inverted, 2);
    // The copy into the phase's space group keeps every operator and both translations.
    orvl::Space_Group_Type spg;
    COPY_GROUP_TO_SPACE_GROUP(msg, spg);
    // The copy is made twice on purpose. The second one must replace the lists and not add to
    // them, so the sizes below are still 4, 2 and 4.
    COPY_GROUP_TO_SPACE_GROUP(msg, spg);
    EXPECT_EQ(spg.Multiplicity, 4);
    EXPECT_EQ(spg.Num_Lattice, 2);
    EXPECT_EQ(static_cast<std::int32_t>(spg.Op_Texts.size()), 4);
  }
}

TEST_F(Reader_Test, ModulatedPhaseReadsItsSuperspaceGroupAtomsAndVectors) {
  Read(Fixture_Text("mod_superspace.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Superspace, 1);
  const SUPERSPACEGROUP_TYPE& g = d.Superspace_Group.Group;
  EXPECT_EQ(g.Op_Dim, 5);
  EXPECT_EQ(g.Multip, 16);
  EXPECT_EQ(g.Num_Lat, 1);
  // The average group: C m m m without the internal coordinate, every operator kept.
  EXPECT_EQ(d.Space_Group.Multiplicity, 16);
  EXPECT_EQ(d.Space_Group.Num_Lattice, 2);
  EXPECT_EQ(d.Items.N_Operators, g.NumOps);
  // The factors follow the count of centrings: Centred, but at least 1, and the same times the two
  // lattice translations of the average group.
  EXPECT_EQ(d.Items.Multiplicity_1, std::max(1, g.Centred));
  EXPECT_FLOAT_EQ(d.Items.Multiplicity_2, static_cast<float>(std::max(1, g.Centred) * 2));
  // Atoms and vectors.
  EXPECT_EQ(run.Model.NATM(1), 1);
  EXPECT_EQ(orvl::Trim_Text(run.Model.Atom_Data_Set(1).Label), "Fe");
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_Harmonic + 3).Value, 2.5f);
  EXPECT_EQ(d.Kvect_Info.Nk, 1);
  EXPECT_EQ(d.Kvect_Info.Nq, 1);
  EXPECT_FLOAT_EQ(d.Kvect_Info.Kv[0][2], 0.2871f);
}

TEST_F(Reader_Test, SuperspaceGroupsThatCannotBeBuiltOrNameAnAverageGroup) {
  const std::string t = Fixture_Text("mod_superspace.pcr");
  // A generator that is not an operator: the group's message, naming the phase.
  Read(Edit(t, "GENR x1,-x2,x3,x4,+1", "GENR x1,-x2,x3,q4,+1"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("Missing ( x4 ) from the generators"), std::string::npos) << Messages();
  // "Average_SPG" names the three-dimensional group instead.
  Read(Edit(t, "DIMD 1", "Average_SPG P m m m\nDIMD 1"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(orvl::Trim_Text(run.Model.Phase_Data_Set(1).Space_Group.HM_Symbol), "P m m m");
  Read(Edit(t, "DIMD 1", "Average_SPG Q q q\nDIMD 1"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("Error in the average space group Q q q of phase  1"), std::string::npos) << Messages();
  // Counts the tables would be sized by are refused, before anything is sized, naming the
  // line that gives them and the phase.
  Read(Edit(t, "DIMD 1", "DIMD 2000000000"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find(" The superspace group of phase  1 could not be built:\n"
                            " The d-value (3+d) is 2000000000 in the line 'DIMD 2000000000': at most 3 modulation "
                            "vectors are allowed !"),
            std::string::npos)
      << Messages();
  Read(Edit(t, "N_QC 1", "N_QC 2000000000"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("2000000000 in the line 'N_QC 2000000000', exceeds the"), std::string::npos) << Messages();
}

/// Reads `vectors` as the propagation-vector lines of a superspace phase 1 whose stored
/// superspace lines are `lines`, with `nvk` vectors.
void Read_Superspace_Lines(Run_Type& run, const std::vector<std::string>& lines, const std::string& vectors,
                             std::int32_t nvk) {
  // Counterpart of Read_Modulated_Atoms for the vectors. The superspace lines are put into the
  // store as a phase header would have left them, and only the vector lines are read from a file.
  // Both the marker for superspace and Nvk must be set, as the reader takes the form and the
  // number of lines from them.
  std::ofstream("vectors.pcr", std::ios::binary) << vectors;
  Clear_Read_State(run.Read);
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items = Phase_Items_Type{};
  d.Items.Jbt = Kind_Of(7);
  d.Items.Superspace = 1;
  d.Items.Nvk = nvk;
  for (std::size_t i = 0; i < lines.size(); ++i) d.Symmetry_Lines[i] = lines[i];
  d.Items.N_Symmetry_Lines = static_cast<std::int32_t>(lines.size());
  ASSERT_EQ(orvl::Open_Unit(1, "vectors.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
  READ_PROPAGATION_VECTORS(run.Limits, run.Model, run.Read, 1);
  orvl::Close_Unit(1);
}

TEST_F(Reader_Test, SuperspaceVectorsWithHarmonicsAndModulationCoefficients) {
  // Each vector has two lines: its components with the number of harmonics and the limit of
  // sin(theta)/lambda, and then its codes. The first vector has 2 harmonics and the limit 0.5, the
  // second 1 and 0.6.
  const std::string two = "  0.1 0.0 0.0  2 0.5\n  11.0 0.0 0.0  0 0.0\n  0.0 0.0 0.3  1 0.6\n  0.0 0.0 0.0\n";
  Read_Superspace_Lines(run, {"SSG  P-1(abg)0", "N_QC 2", "Q_COEFF", " 1 0", " 1 1"}, two, 2);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Kvect_Info_Type& k = run.Model.Phase_Data_Set(1).Kvect_Info;
  EXPECT_EQ(k.Nk, 2);
  EXPECT_EQ(k.Nq, 2);
  EXPECT_EQ(k.Nharm, (std::vector<std::int32_t>{2, 1}));
  EXPECT_FLOAT_EQ(k.Sintl_Lim[1], 0.6f);
  // The rows of coefficients are stored one after the other, so "1 0" and "1 1" give 1, 0, 1, 1.
  // The number of vectors, 2, is needed to find an element again.
  EXPECT_EQ(k.Q_Coeff, (std::vector<std::int32_t>{1, 0, 1, 1}));
  EXPECT_FLOAT_EQ(k.Kv[1][2], 0.3f);
  EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 1, 1).Code, 11.0f);
  // Without "n_qc" there are no modulation vectors.
  Read_Superspace_Lines(run, {"SSG  P-1(abg)0"}, two, 2);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Kvect_Info.Nq, 0);
  EXPECT_TRUE(run.Model.Phase_Data_Set(1).Kvect_Info.Q_Coeff.empty());
  // Fewer rows than n_qc, an unreadable row or an unreadable count are refused.
  for (const auto& lines : {std::vector<std::string>{"n_qc 2", "q_coeff", " 1 0"},
                            std::vector<std::string>{"n_qc 2", "q_coeff", " 1 0", " 1 x"},
                            std::vector<std::string>{"n_qc two"}}) {
    Read_Superspace_Lines(run, lines, two, 2);
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 100) << lines.back();
    EXPECT_NE(Messages().find("q"), std::string::npos) << Messages();
  }
}

TEST_F(Reader_Test, OperatorTextsWithMagneticMatrixTexts) {
  Read(Fixture_Text("mag_conical.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Nsym, 2);
  EXPECT_EQ(Magnetic_Matrix(d, 2, 1), (orvl::Int_Matrix_3x3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  // The phase of the text form is stored with the matrix it belongs to: 0.5 for operator 2 with
  // its one matrix.
  EXPECT_FLOAT_EQ(d.Operator_Matrices[1][1][0].R, 0.5f);
  // The second phase, from its symbol: the I centring copies are dropped, the centre at the
  // origin keeps the operators of positive index.
  EXPECT_EQ(run.Model.Phase_Data_Set(2).Items.Nsym, 4);
  EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(2).Items.Multiplicity_2, 4.0f);
}

// A phase with displacement matrices (|Jbt| = 15) reads, per operator, its DepMat
// displacement matrices and its MagMat magnetic ones: as matrix lines after the operator
// (displacements first), or as DSYM and MSYM texts in either order; the atoms follow.
TEST_F(Reader_Test, DisplacementAndMagneticMatricesOfTheirOperators) {
  using M = orvl::Int_Matrix_3x3;
  // The two matrices the fixtures give to operator 2: the twofold axis for the displacements and
  // its negative for the moments. As they differ, a reader that mixed up the two kinds would be
  // noticed.
  const M two{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, mirror{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  for (const char* f : {"mag_displacement_matrices.pcr", "mag_displacement_texts.pcr"}) {
    SCOPED_TRACE(f);
    Read(Fixture_Text(f));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    EXPECT_EQ(d.DepMat, 1);
    EXPECT_EQ(d.Items.Ireps, 1);
    // The fixtures list different numbers of operators, two as texts and four as matrices, while
    // the checks that follow concern operators 1 and 2, which both have.
    EXPECT_EQ(d.Items.Nsym, std::string(f) == "mag_displacement_texts.pcr" ? 2 : 4);
    // Operator 2 (-x, y(+1/2), -z(+1/2)): displacement -u,v,-w with phase 0.25, magnetic u,-v,w with 0.5.
    EXPECT_EQ(Reference_Rotation(d.Operator_Matrices[2][1][0].I), two);
    EXPECT_FLOAT_EQ(d.Operator_Matrices[3][1][0].R, 0.25f);
    EXPECT_EQ(Magnetic_Matrix(d, 2, 1), mirror);
    EXPECT_FLOAT_EQ(d.Operator_Matrices[1][1][0].R, 0.5f);
    EXPECT_EQ(Reference_Rotation(d.Operator_Matrices[2][0][0].I), (M{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    EXPECT_EQ(orvl::Trim_Text(run.Model.Atom_Data_Set(1).Label), "Fe");
    EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1).Value, 2.2f);
  }
  // The matrix lines of operator 3 of the first fixture: a magnetic matrix y,x,z and phase -0.25.
  Read(Fixture_Text("mag_displacement_matrices.pcr"));
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  EXPECT_EQ(Magnetic_Matrix(d, 3, 1), (M{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}));
  EXPECT_FLOAT_EQ(d.Operator_Matrices[1][2][0].R, -0.25f);
  EXPECT_FLOAT_EQ(d.Operator_Matrices[3][3][0].R, 0.75f);
  // Without matrices (both counts 0) the operators are followed by the atoms.
  std::string text;
  {
    // Rebuilds the fixture without its matrix lines. Between the !D11 heading and the atoms these
    // are the lines of exactly 48 characters, nine integers of four columns and a phase of twelve;
    // the operator lines have another length and stay. The counts on the symmetry line are set to
    // 0 to match.
    std::stringstream in(Fixture_Text("mag_displacement_matrices.pcr"));
    bool block = false;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("!D11", 0) == 0) block = true;
      if (l.rfind("!Atom", 0) == 0) block = false;
      if (l == "   4   1   2   1   1") l = "   4   1   2   0   0";
      if (!block || l.size() != 48) text += l + "\n";
    }
  }
  Read(text);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages() << text;
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Nsym, 4);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).DepMat, 0);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Ireps, 0);
  // The last operator and the first atom are checked, because with both counts 0 the reader must
  // go straight from one operator to the next and then to the atoms.
  EXPECT_EQ(Table_Operator(run.Model.Phase_Data_Set(1), 4).Translation, (orvl::Real_Vector_3{0.0f, 0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::X).Value, 0.1f);
}

TEST_F(Reader_Test, DisplacementMatrixBlocksThatDoNotFitAreRefusedNamingTheLine) {
  const std::string matrices = Fixture_Text("mag_displacement_matrices.pcr");
  const std::string texts = Fixture_Text("mag_displacement_texts.pcr");
  // In the third case the matrix line is removed, so the next line is read as nine integers and
  // fails with the status of the line reader, 3, not 100. In the last case the number of texts is
  // right but both are displacements, so each kind has to be counted separately.
  const Broken_Case cases[] = {
      {"nine displacement matrices", Edit(matrices, "^   4   1   2   1   1", "   4   1   2   9   1"), 100,
       " The number of displacement matrices (DepMat) must be 0 to 8. Phase:   1", "line:     20"},
      {"displacement matrices after Shubnikov operators",
       Edit(matrices, "  15   0   1   0", "   1   0   0 0.0 0.0 1.0  15   0   2   0   0     0.0   1   0   0"), 100, " Displacement matrices (DepMat) cannot follow Shubnikov operators (Isy = 2). Phase:   1", "line:     20"},
      {"a missing matrix line", Edit(matrices, "^  -1   0   0   0   1   0   0   0  -1    0.250000", nullptr), 3,
       "integer field found real", "line:     29"},
      {"two DSYM texts for one", Edit(texts, "MSYM  u,v,w,0.0", "DSYM  -u,-v,-w,0.0"), 100,
       " Operator  1 of phase  1 needs 1 displacement (DSYM) and 1 magnetic matrix lines", "line:     24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Read(c.text);
    EXPECT_EQ(run.Read.LINE_READ_STATUS, c.status);
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_NE(Messages().find(c.line), std::string::npos) << Messages();
  }
}

TEST_F(Reader_Test, ConicalPhasesInEverySymmetryForm) {
  // Both conical models, each with its operators read as matrices, as Shubnikov operators
  // and as basis functions.
  for (const char* f : {"mag_conical_forms.pcr", "mag_spherical_conical_forms.pcr"}) {
    SCOPED_TRACE(f);
    Read(Fixture_Text(f));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    ASSERT_EQ(run.Model.NPHASE, 3);
    // The two fixtures differ only in the sign of Jbt, 5 and -5, so the same checks serve for
    // both.
    const std::int32_t jbt = std::string(f) == "mag_conical_forms.pcr" ? 5 : -5;
    const Phase_Data_Type& m = run.Model.Phase_Data_Set(1);
    const Phase_Data_Type& s = run.Model.Phase_Data_Set(2);
    const Phase_Data_Type& b = run.Model.Phase_Data_Set(3);
    for (std::int32_t k = 1; k <= 3; ++k) EXPECT_EQ(run.Model.Phase_Data_Set(k).Items.Jbt, Kind_Of(jbt));
    EXPECT_EQ(Code_Number(m.Items.Isy), 1);
    EXPECT_EQ(m.Items.Nsym, 2);
    EXPECT_EQ(Magnetic_Matrix(m, 2, 1), (orvl::Int_Matrix_3x3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
    EXPECT_FLOAT_EQ(m.Operator_Matrices[1][1][0].R, 0.5f);
    EXPECT_EQ(Code_Number(s.Items.Isy), 2);
    EXPECT_EQ(s.Items.Nsym, 4);
    EXPECT_EQ(Magnetic_Matrix(s, 2, 1), (orvl::Int_Matrix_3x3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
    EXPECT_EQ(Code_Number(b.Items.Isy), -2);
    ASSERT_EQ(b.Basis_Functions.size(), 4u);
    EXPECT_EQ(b.Basis_Functions[3][2], std::complex<float>(0.0f, -1.0f));
    // The vectors and the magnetic scales of the three phases.
    EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 1, 3).Value, 0.15f);
    EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(2, 1, 1).Value, 0.1f);
    EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(3, 1, 3).Value, 0.125f);
    for (std::int32_t k = 1; k <= 3; ++k)
      EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(k, Phase_Slot::Scale_Factors[0], 1).Code, 10.0f * k + 1.0f);
  }
}

TEST_F(Reader_Test, MagneticAndCrystalMagneticPhasesFromTheGroupSymbol) {
  Read(Fixture_Text("mag_group_symbols.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const Phase_Data_Type& m = run.Model.Phase_Data_Set(1);
  const Phase_Data_Type& c = run.Model.Phase_Data_Set(2);
  // P 1 21/c 1 has its centre at the origin: the operators of positive index are kept.
  EXPECT_EQ(m.Items.Jbt, Kind_Of(-1));
  EXPECT_EQ(Code_Number(m.Items.Isy), 0);
  EXPECT_EQ(m.Items.Nsym, 2);
  EXPECT_EQ(m.Items.Ireps, 0);
  // The same symbol is used in two ways: the purely magnetic phase reads no time reversal, while
  // the phase with Jbt = -10 has one sign for each generator line and one more, three in all.
  EXPECT_EQ(m.N_Time_Reversal, 0);
  EXPECT_EQ(c.Items.Jbt, Kind_Of(-10));
  EXPECT_EQ(c.Items.Mag, 1);
  EXPECT_EQ(c.Items.Nsym, 2);
  ASSERT_EQ(c.N_Time_Reversal, 3);
  EXPECT_EQ(c.Time_Reversal[0], 1);
  EXPECT_EQ(c.Time_Reversal[1], -1);
  EXPECT_EQ(c.Time_Reversal[2], -1);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1).Code, 21.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Moment_1).Code, 51.0f);
  EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(2, 1, 3).Code, 61.0f);
}

TEST_F(Reader_Test, SingleVectorNotEquivalentToItsOpposite) {
  const std::string t = Fixture_Text("mag_shubnikov_ops.pcr");
  // The vector is not equivalent to its opposite, and Nvk = 1 would leave the second one out. The
  // refusal has the status -2 and tells the user what to write.
  Read(Edit(t, "   1   0   0 0.0 0.0 1.0  -1   0   2   0   0     0.0  -1   0   1",
            "   1   0   0 0.0 0.0 1.0  -1   0   2   0   0     0.0   1   0   1"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, -2);
  EXPECT_NE(Messages().find("put Nvk=-1!"), std::string::npos) << Messages();
  // Without the chiral line the next line is given back and no fraction is read.
  Read(Edit(t, "! Chiral fraction + code", nullptr));
  EXPECT_NE(run.Read.LINE_READ_STATUS, 0);
  std::string u = Edit(t, "! Chiral fraction + code", nullptr);
  u = Edit(u, "       0.75000      41.00000", nullptr);
  // The code 41 went with the removed line, so parameter 4 no longer exists. This file is numbered
  // by hand, and the count has to go down to 3 with it.
  Read(With_Count(u, 3));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_FALSE(run.Model.Phase_Data_Set(1).Chiral);
}

TEST(Label_Tests, IntegerSuffixAndDigits) {
  // The number at the end of the label must be 1 as a whole: O1 and OW01 qualify, while O2 and
  // Fe12 do not. Letters after the digit, as in Fe1a, mean that there is no such suffix, and a
  // blank before the number is allowed.
  for (const char* l : {"O1", "Fe1", "O 1", "Hyd1", "Abcd1", "OW01", "Ab01"}) EXPECT_TRUE(HAS_INTEGER_SUFFIX(l)) << l;
  for (const char* l : {"O2", "Fe12", "O", "", "Hyd12", "Fe1a", "Cu0"}) EXPECT_FALSE(HAS_INTEGER_SUFFIX(l)) << l;
  // One rule with the label split that opens the rigid-body groups.
  for (const char* l : {"O1", "C12", "Hyd1", "Hyd2", "Abcd1", "OW01", "Fe3a", "Cu0", "O 1", "12", "1"}) {
    const auto split = Split_Atom_Label(l);
    // The split may fail, for example on a label without letters or digits, so it is tested before
    // its number is used. Both functions must agree on every label, or an atom could open a group
    // for one and not for the other.
    EXPECT_EQ(HAS_INTEGER_SUFFIX(l), split && split->Number == 1) << l;
  }
  EXPECT_TRUE(HAS_NO_DIGITS("Fe"));
  // A zero does not count as a digit here, so O0 is treated like a label without a number.
  EXPECT_TRUE(HAS_NO_DIGITS("O0"));
  EXPECT_FALSE(HAS_NO_DIGITS("Fe2"));
}

}  // namespace
}  // namespace ks

// The resolution-file reader reports through the reader's error state.
TEST(ControlFileReader, ResolutionFileFailuresReachTheReaderErrorState) {
  // This test calls the resolution-file reader without a control file. The read state is cleared
  // first, since the flag checked below could otherwise come from an earlier read.
  ks::Run_Type& run = ks::test::Test_Run();
  ks::Clear_Read_State(run.Read);
  run.Model.Pattern_Data_Set(1).Resolution_File = "no_such_resolution_file.irf";
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  // The failure is reported through PCR_Error and its text, which are separate from
  // LINE_READ_STATUS and the message list used by the other tests. A caller of READ_IRF has to
  // look at this flag after the call.
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_EQ(run.Read.PCR_Error_Text, "Error opening Instrumental Resolution File: no_such_resolution_file.irf");
}
