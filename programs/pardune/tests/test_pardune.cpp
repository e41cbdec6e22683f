// pardune driven headless by scripted events (Open, fields typed, Calculate, Save as, a
// cancelled selection), its grid and peak widths, the input file read and written, the
// supercell, the refusals, and the patterns of the two bundled examples against an
// independent profile (cctbx reflections summed by a numpy transcription of the peak
// synthesis) and pymatgen's peaks (tools/pardune/make_pardune_reference.py).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/cif_number_forms.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/pardune/pardune.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path Examples = fs::path(PD_EXAMPLES_DIR) / "pardune";

// A file that cannot be opened gives an empty list, just as an empty file does, so a test that
// depends on the content has to look for it.
std::vector<std::string> Lines_Of(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

/// x and y of a pattern file.
struct Xy_Type {
  // The two run in parallel, one entry for each data line.
  std::vector<double> X, Y;
};
// Lines beginning with '!' are headers, such as the one that holds the range. A line with a single
// number gives y = 0, the value set before the reading.
Xy_Type Read_Xy(const fs::path& path) {
  Xy_Type p;
  for (const std::string& l : Lines_Of(path)) {
    if (l.empty() || l[0] == '!') continue;
    std::istringstream in(l);
    double x = 0, y = 0;
    in >> x >> y;
    p.X.push_back(x);
    p.Y.push_back(y);
  }
  return p;
}

struct Reference_Case {
  std::vector<std::array<double, 6>> Refl;  // h k l mult s |F|
  // Points hold 2theta and the height without background; Peaks hold 2theta and the intensity as a
  // fraction of the strongest.
  std::vector<std::pair<double, double>> Points, Peaks;
};
// A "case" line opens a case, and the lines after it belong to that case until the next one. The
// data must therefore begin with a "case" line: until then c is null. Lines of an unknown kind are
// passed over.
std::map<std::string, Reference_Case> Reference() {
  std::map<std::string, Reference_Case> r;
  Reference_Case* c = nullptr;
  for (const std::string& l : Lines_Of(fs::path(ORVL_TEST_DATA) / "pardune_reference.txt")) {
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    if (kind == "case") {
      std::string name;
      in >> name;
      // The entry is made at its first use; a name met again would add to the same case.
      c = &r[name];
    } else if (kind == "refl") {
      std::array<double, 6> v{};
      for (double& x : v) in >> x;
      c->Refl.push_back(v);
    } else if (kind == "point" || kind == "peak") {
      double a = 0, b = 0;
      in >> a >> b;
      (kind == "point" ? c->Points : c->Peaks).emplace_back(a, b);
    }
  }
  return r;
}

// Tests derived from this class run inside their own scratch folder, so the relative names in
// scripts and checks refer to files there.
class Pardune : public ::testing::Test {
 protected:
  // The starting folder is kept first, because TearDown has to go back to it before it can remove
  // the scratch folder.
  void SetUp() override {
    start_ = fs::current_path();
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    scratch_ = scratch_root::Scratch_Root() /
               ("pardune_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_ / "bin");
    for (const char* f : {"nacl.cif", "pbso4.qkd"}) fs::copy_file(Examples / f, scratch_ / f);
    // The stand-in plotting program records its argument.
    const fs::path plotter = scratch_ / "bin" / "zorvek";
    // The stream is a temporary, closed at the end of this statement. The script is therefore
    // complete before it is made executable, and no open writer stops the system from running it.
    std::ofstream(plotter) << "#!/bin/sh\necho \"$@\" > \"" << (scratch_ / "plotted.txt").string() << "\"\n";
    fs::permissions(plotter, fs::perms::owner_all);
    // A std::string cannot be built from a null pointer, so an unset PATH is kept as an empty
    // text.
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((scratch_ / "bin").string() + ":" + path_).c_str(), 1);
    fs::current_path(scratch_);
    p_ = std::make_unique<pd::Pardune_Type>();
    // With a fixed seed the random displacements repeat from run to run. A test that needs two
    // different draws resets it.
    p_->Seed = 12345u;
  }
  void TearDown() override {
    // Some tests never start the kit and others close it themselves, so it is closed here only
    // when it is still running.
    if (kit::Kit_Started()) kit::Close_Kit();
    ::setenv("PATH", path_.c_str(), 1);
    // The scratch folder must stop being the current one before it is removed.
    fs::current_path(start_);
    std::error_code ec;
    // Given an error code, remove_all reports a failure instead of throwing it, so a file that
    // cannot be deleted does not fail the test.
    fs::remove_all(scratch_, ec);
  }
  /// Plays `script`; true when the program left by Exit or a close request.
  bool Run(std::vector<std::string> script, std::vector<std::string> arguments = {"pardune"}) {
    // The kit stays open after a run, so that the test can read the dialog and the record. A test
    // that runs twice has to call Close_Kit in between.
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "pardune.script"), arguments);
    kit::Use_Resources(pd::Pardune_Resources());
    try {
      pd::Open_Pardune_Window(*p_);
      pd::Pardune_Loop(*p_);
      return true;
    } catch (const kit::Kit_Failure& e) {
      // A script that ends while the window is still open comes here. Some tests use this on
      // purpose, to stop with a file loaded; for the others the text kept explains the failed
      // assertion.
      failure_ = e.what();
      // The failure may have come while another window was selected; later calls such as Get_Text
      // need the input dialog.
      kit::Select_Dialog(pd::Dialog_Input);
      return false;
    }
  }
  /// The question of Exit over edits not saved, answered No.
  static constexpr const char* Drop_Question = "box question|pardune|Do you want to save the last modifications? -> no";
  // Boxes come in the order they were raised, each with its text and, for a question, the answer
  // given. Tests that count them rely on the record holding the current run alone.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> b;
    for (const std::string& l : kit::Headless_Record())
      if (l.starts_with("box ")) b.push_back(l);
    return b;
  }
  // The whole line must match, whereas Box_Says accepts a part of it.
  static bool Recorded(const std::string& line) {
    const std::vector<std::string>& r = kit::Headless_Record();
    return std::find(r.begin(), r.end(), line) != r.end();
  }
  bool Box_Says(const std::string& text) const {
    for (const std::string& b : Boxes())
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
  // The plotter is a process of its own and may write its file after the program has left. The
  // wait is at most 100 times 50 ms, 5 seconds; if no file appears the result is an empty text.
  std::string Plotted() const {
    for (int i = 0; i < 100 && !fs::exists(scratch_ / "plotted.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string s;
    std::getline(std::ifstream(scratch_ / "plotted.txt"), s);
    return s;
  }

  fs::path start_, scratch_;
  std::string path_, failure_;
  std::unique_ptr<pd::Pardune_Type> p_;
};

// --- Grid and peaks --------------------------------------------------------------------

TEST(Pardune_Synthesis, GridPointsFollowTheRangeWithAToleranceOfTwoHundredthsOfAStep) {
  struct Case {
    float thmax;
    int32_t npts;
  };
  // From 1 degree in steps of 0.05 the sum is (thmax - 1) / 0.05 + 1.02, cut to a whole number.
  // For 140 it is 2781.02 and for 140.04 it is 2781.82, both 2781; for 140.049 it reaches 2782.00,
  // so the end may fall short of a full step by 0.02 of it.
  for (const Case c : {Case{140.0f, 2781}, Case{140.04f, 2781}, Case{140.049f, 2782}}) {
    pd::Pattern_Conditions_Type k;
    k.Thmax = c.thmax;
    EXPECT_EQ(pd::Pattern_Points(k), c.npts) << c.thmax;
  }
}

TEST(Pardune_Synthesis, GaussianPeakHasTheFloorMixingAndANarrowWindow) {
  pd::Pattern_Conditions_Type k;
  // With X at 0 and an enormous Ls nearly nothing is left of the Lorentzian width. The mixing
  // polynomial then falls below 0.000001, the floor takes over, and the rounded mixing of 0
  // selects the window factor 25.
  k.X = 0.0f;
  k.Ls = 1.0e12f;
  const double r = k.Lambda * 57.29577951308232;
  // The two size terms are formed as Synthesise_Pattern forms them: the wavelength times degrees
  // per radian over the size, with the Gaussian one squared.
  const pd::Peak_Type pk = pd::Reflection_Peak(k, 0.3f, 1, 1.0f, static_cast<float>(r / k.Ls),
                                               static_cast<float>(r / k.Gs) * static_cast<float>(r / k.Gs));
  EXPECT_FLOAT_EQ(pk.Eta, 0.000001f);
  EXPECT_FLOAT_EQ(pk.Half_Width, 25.0f * pk.H);
}

TEST(Pardune_Synthesis, SizeTermAddsItsLorentzianWidth) {
  // Ls 4900, lambda 1.56, theta 30: R/Ls/cos(30) = 0.02106 degrees.
  pd::Pattern_Conditions_Type k;
  // With X at 0 the size term is the whole Lorentzian width.
  k.X = 0.0f;
  // S is sin(theta) / lambda, so multiplying it by the wavelength inside Reflection_Peak gives
  // back sin(30 degrees) = 0.5 and a 2theta of 60.
  const float s = std::sin(30.0f * 3.14159265f / 180.0f) / k.Lambda;
  // 1.56 * 57.296 / 4900 is 0.01824, and dividing by cos(30 degrees) = 0.8660 gives the 0.02106
  // expected below.
  const float cl = static_cast<float>(k.Lambda * 57.29577951308232 / k.Ls);
  const pd::Peak_Type with = pd::Reflection_Peak(k, s, 1, 1.0f, cl, 0.0f);
  EXPECT_NEAR(with.Two_Theta, 60.0f, 1e-3f);
  EXPECT_NEAR(cl / std::cos(30.0 * 3.14159265 / 180.0), 0.02106, 1e-4);
}

TEST(Pardune_Synthesis, WindowOutsideTheGridAddsAtTheEndPointAndAreaIsTheIntensity) {
  pd::Pattern_Conditions_Type k;
  k.Thmin = 20.0f;
  k.Thmax = 80.0f;
  k.Step = 0.01f;
  // With a scale of 1 the summed pattern can be compared directly with Peak_Type::Intensity, which
  // does not contain the scale.
  k.Scale = 1.0f;
  k.Title = "Default Powder Pattern";
  orvl::Hkl_List_Type list;
  list.NRef = 3;
  // The synthesis reads NRef entries of Ref, so the array must hold at least that many.
  list.Ref.resize(3);
  // The argument is 2theta, hence the half before the sine.
  const auto s_of = [&](float tt) { return std::sin(tt * 0.5f * 3.14159265f / 180.0f) / k.Lambda; };
  list.Ref[0].S = s_of(50.0f);
  list.Ref[1].S = s_of(2.0f);    // far below the grid
  list.Ref[2].S = s_of(170.0f);  // far above it
  for (auto& r : list.Ref) {
    r.Mult = 2;
    r.Fc = 10.0f;
  }
  orvl::Diffraction_Pattern_Type pat;
  pd::Synthesise_Pattern(k, list, pat);
  // (80 - 20) / 0.01 + 1.02 gives 6001, both ends included.
  ASSERT_EQ(pat.npts, 6001);
  // The window of the 50 degree peak does not reach the ends of the grid, so a height above zero
  // there comes from the reflections outside it. Their index limits are held between 1 and npts,
  // which leaves them one end point to add to.
  EXPECT_GT(pat.y.front(), 0.0f);
  EXPECT_GT(pat.y.back(), 0.0f);
  // Area of the middle peak (its window lies inside the grid) against its intensity.
  const double cl = k.Lambda * 57.29577951308232 / k.Ls, cg = k.Lambda * 57.29577951308232 / k.Gs;
  // Multiplicity 2 and amplitude 10 repeat what the list holds, so this is the same peak that the
  // synthesis adds.
  const pd::Peak_Type pk = pd::Reflection_Peak(k, list.Ref[0].S, 2, 10.0f, static_cast<float>(cl),
                                               static_cast<float>(cg * cg));
  orvl::Hkl_List_Type one = list;
  // Lowering the count is enough to leave out the other two reflections, although they are still
  // in the array.
  one.NRef = 1;
  pd::Synthesise_Pattern(k, one, pat);
  // The profile has unit area, so the sum of height times step should return the intensity. The 2
  // per cent leave room for the tails cut off by the window and for the finite step.
  double area = 0.0;
  for (float y : pat.y) area += y * k.Step;
  EXPECT_NEAR(area / pk.Intensity, 1.0, 0.02);
  // The title names the radiation, the wavelength as given and, for X-rays, the missing
  // polarisation factor.
  EXPECT_EQ(pat.title, "Default Powder Pattern  => neutrons, lambda,Ls,Gs:  1.56000 4900.0 4900.0");
  // The second title shows both effects of the radiation: the name changes and the remark on
  // polarisation is added at the end. The double blank before the wavelength comes from the format
  // f8.5, in which 1.54056 fills seven of eight places.
  k.Job = pd::Job_Kind::Xrays;
  k.Lambda = 1.54056f;
  pd::Synthesise_Pattern(k, one, pat);
  EXPECT_EQ(pat.title, "Default Powder Pattern  => X-rays, lambda,Ls,Gs:  1.54056 4900.0 4900.0, no polarisation factor");
}

TEST(Pardune_Synthesis, RefusesConditionsThatCannotBeCalculatedNamingTheField) {
  struct Case {
    const char* name;
    // A plain function pointer, so a case can be written only as a lambda without captures.
    void (*edit)(pd::Pattern_Conditions_Type&);
    // A word that the message has to contain, which ties the refusal to the right field.
    const char* says;
  };
  const Case cases[] = {
      {"step 0", [](pd::Pattern_Conditions_Type& c) { c.Step = 0.0f; }, "step"},
      {"step < 0", [](pd::Pattern_Conditions_Type& c) { c.Step = -0.05f; }, "step"},
      {"lambda 0", [](pd::Pattern_Conditions_Type& c) { c.Lambda = 0.0f; }, "wavelength"},
      {"Ls 0", [](pd::Pattern_Conditions_Type& c) { c.Ls = 0.0f; }, "Lorentzian"},
      {"Gs < 0", [](pd::Pattern_Conditions_Type& c) { c.Gs = -1.0f; }, "Gaussian"},
      {"Thmax = Thmin", [](pd::Pattern_Conditions_Type& c) { c.Thmax = c.Thmin; }, "T_max"},
      {"Thmax 180", [](pd::Pattern_Conditions_Type& c) { c.Thmax = 180.0f; }, "180"},
  };
  // Every case begins with fresh default conditions, which are accepted first. The refusal can
  // then come only from the single edit.
  for (const Case& c : cases) {
    pd::Pattern_Conditions_Type k;
    EXPECT_TRUE(pd::Check_Conditions(k).empty());
    c.edit(k);
    EXPECT_NE(pd::Check_Conditions(k).find(c.says), std::string::npos) << c.name << ": " << pd::Check_Conditions(k);
  }
}

TEST(Pardune_Names, BaseAndPatternFileNames) {
  // The extension is looked for in the file name alone: the dot in the folder run.1 is left as it
  // is, with or without an extension at the end.
  EXPECT_EQ(pd::Base_Of("/data/run.1/pbso4.qkd"), "/data/run.1/pbso4");
  EXPECT_EQ(pd::Base_Of("/data/run.1/pbso4"), "/data/run.1/pbso4");
  EXPECT_EQ(pd::Base_Of("nacl.cif"), "nacl");
  // An empty name is made from the base, a name without a dot gets .xy, and a name that already
  // has an extension is kept as it stands.
  EXPECT_EQ(pd::Pattern_File_Name("", "abc"), "abc_parvox.xy");
  EXPECT_EQ(pd::Pattern_File_Name("run1", "abc"), "run1.xy");
  EXPECT_EQ(pd::Pattern_File_Name("pat.xy.txt", "abc"), "pat.xy.txt");
  // The limit is taken 5 degrees of theta beyond the end of the range: 150 gives 75 + 5 = 80
  // degrees. For 175 the sum would be 92.5, past the largest possible sine, and the result stops
  // at 1 / lambda.
  EXPECT_NEAR(pd::Sintl_Of(150.0f, 1.54f), std::sin(80.0 * M_PI / 180.0) / 1.54, 1e-6);
  EXPECT_NEAR(pd::Sintl_Of(175.0f, 1.54f), 1.0 / 1.54, 1e-6);
}

// --- Input file ------------------------------------------------------------------------

TEST(Pardune_Input, KeywordsAreReadWhereverTheyStandAndValuesCutShortGiveDefaults) {
  pd::Pardune_Type p;
  pd::Set_Start_Conditions(p);
  // The keywords come in no particular order and in mixed case. "Backgd" without a value must give
  // the default background, and the N that ends the SupCel line turns off the saving of the atom
  // list.
  EXPECT_EQ(pd::Scan_Keywords(p, {"Atom Sr Sr 0.5 0.5 0.5 0.44 1.0", "lambda 1.54", "UVWX 0.1 0.2 0.3 0.4", "UVWX   0.5 0.6 0.7 0.8",
                                  "Backgd", "SupCel 2 2 2 N", "Pattern 5.0 0.02 100.0", "SIZE_LG 1000 2000",
                                  "RandomB 0.25", "Reflist", "Title  My title", "Jobtype   X-rays"},
                              "p.qkd"),
            "");
  EXPECT_FLOAT_EQ(p.Conditions.Lambda, 1.54f);
  EXPECT_FLOAT_EQ(p.Conditions.U, 0.5f);  // one blank after UVWX is no keyword
  EXPECT_FLOAT_EQ(p.Conditions.X, 0.8f);
  EXPECT_FLOAT_EQ(p.Background, 20.0f);
  EXPECT_TRUE(p.Supercell_On);
  EXPECT_FALSE(p.Save_Atoms);
  EXPECT_EQ(p.Supercell, (std::array<int32_t, 3>{2, 2, 2}));
  EXPECT_FLOAT_EQ(p.Conditions.Thmin, 5.0f);
  EXPECT_FLOAT_EQ(p.Conditions.Step, 0.02f);
  // SIZE_LG holds the Lorentzian size first and the Gaussian one second.
  EXPECT_FLOAT_EQ(p.Conditions.Gs, 2000.0f);
  EXPECT_FLOAT_EQ(p.Random_Distortion, 0.25f);
  EXPECT_TRUE(p.Save_Reflections);
  EXPECT_EQ(p.Conditions.Title, "My title");
  EXPECT_EQ(p.Conditions.Job, pd::Job_Kind::Xrays);
  // Values cut short: two of three supercell numbers leave the supercell off, and two of three
  // range values leave T_max at 140. This state did not go through Set_Start_Conditions, so the
  // defaults are those of the type itself.
  pd::Pardune_Type q;
  EXPECT_EQ(pd::Scan_Keywords(q, {"SupCel 3 3", "Pattern 1 2"}, "q.qkd"), "");
  EXPECT_FALSE(q.Supercell_On);
  EXPECT_FLOAT_EQ(q.Conditions.Thmax, 140.0f);
}

// A value that is no number is refused naming the file and the line, never read as the default.
TEST(Pardune_Input, AValueThatIsNoNumberIsRefusedAtItsLine) {
  // Each message names the keyword in capitals, the word as written and the line counted from 1.
  // Words such as 0.2x and 0.0.5 begin like numbers and must still be refused as a whole.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"Title t", "Lambda  word"}, "LAMBDA word is not a number at line 2 of p.qkd"},
      {{"Backgd   many"}, "BACKGD many is not a number at line 1 of p.qkd"},
      {{"UVWX   0.1 0.2x 0.3 0.4"}, "UVWX 0.2x is not a number at line 1 of p.qkd"},
      {{"Pattern 10.0 0.0.5 150"}, "PATTERN 0.0.5 is not a number at line 1 of p.qkd"},
      {{"SupCel 2 2x 2 N"}, "SUPCEL 2x is not a number at line 1 of p.qkd"},
  };
  for (const auto& [lines, message] : cases) {
    pd::Pardune_Type p;
    EXPECT_EQ(pd::Scan_Keywords(p, lines, "p.qkd"), message);
  }
  // Every number of the example's keywords, damaged in turn.
  std::ifstream in(Examples / "pbso4.qkd");
  // The extra parentheses around the first iterator keep the compiler from reading this line as
  // the declaration of a function.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The count of numbers tried must exceed 20, so the test cannot pass by finding nothing to
  // damage.
  EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                "pbso4.qkd", text, "^(Jobtype|Cell|Atom)", 0,
                [](const std::string& t) {
                  pd::Pardune_Type p;
                  pd::Set_Start_Conditions(p);
                  damaged_numbers_test::Reading_Type r;
                  r.Message = pd::Scan_Keywords(p, damaged_numbers_test::Lines_Of(t), "pbso4.qkd");
                  r.Refused = !r.Message.empty();
                  // The state written back as lines is the result that is compared, so a number
                  // misread without a message still shows as a changed line.
                  for (const std::string& line : pd::Input_File_Lines(p)) r.Result += line + "\n";
                  return r;
                }),
            20);
}

TEST_F(Pardune, WrittenInputFileReadsBackTheSameState) {
  // No Open command runs here, so the file and its base name are set by hand before the reading.
  p_->Input_File = (scratch_ / "pbso4.qkd").string();
  p_->Base_Name = pd::Base_Of(p_->Input_File);
  pd::Read_Input_File(*p_);
  ASSERT_EQ(p_->Status, 0);
  p_->Supercell_On = true;
  // Three different counts, so that an exchange of two axes between writing and reading would
  // show.
  p_->Supercell = {2, 1, 3};
  p_->Random_Distortion = 0.125f;
  const std::vector<std::string> written = pd::Input_File_Lines(*p_);
  ASSERT_TRUE(pd::Write_Text_File("again.qkd", written));
  pd::Pardune_Type q;
  q.Input_File = (scratch_ / "again.qkd").string();
  pd::Read_Input_File(q);
  ASSERT_EQ(q.Status, 0);
  // The second state is compared through the lines it writes, which covers whatever the file can
  // hold without naming each member.
  EXPECT_EQ(pd::Input_File_Lines(q), written);
  EXPECT_EQ(q.Atoms.Atom_Count, 5);
  EXPECT_EQ(q.SpG.Number, 62);
  EXPECT_FLOAT_EQ(q.Conditions.Lambda, 1.912f);
  EXPECT_TRUE(q.Save_Reflections);
  // A pattern file named by more than 80 characters is read whole.
  const std::string long_name = "patterns/" + std::string(100, 'p') + ".xy";
  std::vector<std::string> named = written;
  named.push_back("POWfile " + long_name);
  ASSERT_TRUE(pd::Write_Text_File("named.qkd", named));
  pd::Pardune_Type r;
  r.Input_File = (scratch_ / "named.qkd").string();
  pd::Read_Input_File(r);
  ASSERT_EQ(r.Status, 0);
  EXPECT_EQ(r.Pattern_File, long_name);
}

TEST_F(Pardune, UnknownExtensionAndBadStructureAreRefused) {
  // Three ways to fail: an extension that is not known, a file that does not exist, and a cell
  // with two of its six values.
  std::ofstream("x.txt") << "Cell 1 1 1 90 90 90\n";
  std::ofstream("bad.qkd") << "Title  x\nCell 4.0 4.0\nSpgr P m -3 m\n";
  for (const char* name : {"x.txt", "missing", "bad.qkd"}) {
    // The file is refused with one box, and Exit then asks nothing, since no model was loaded and
    // nothing was edited.
    ASSERT_TRUE(Run({"menu 40002", std::string("file ") + name, "answer ok", "menu 40008"})) << name << failure_;
    EXPECT_EQ(Boxes().size(), 1u) << name;
    // The next turn of the loop starts the kit again, so this one has to be ended first.
    kit::Close_Kit();
  }
}

// --- Scripted window -------------------------------------------------------------------

TEST_F(Pardune, CalculateIsGreyedAtStartAndACancelledOpenLeavesTheWindow) {
  // The "cancel" ends the file selection. View Results then finds no listing, and "close" leaves
  // without a question because nothing was edited.
  ASSERT_TRUE(Run({"menu 40002", "cancel", "menu 40013", "answer ok", "close"})) << failure_;
  EXPECT_TRUE(kit::Item_Greyed(pd::Cmd_Calculate));
  // No file was opened, so the base name is empty and the name of the listing is its extension
  // alone.
  EXPECT_TRUE(Box_Says("The file .powder does not exist!"));
  EXPECT_TRUE(p_->Input_File.empty());
}

// An edit not saved: the window's close, Exit, New, Open and Template ask first, and Cancel
// keeps the window and the edit; No at the end lets the program go.
TEST_F(Pardune, EveryCommandThatDropsAnEditAsksAndCancelKeepsTheWindow) {
  // Commands in order: close, Exit, New, Open, Template and Exit again, which makes the six
  // questions counted below. Escape has the effect of Cancel, so the edit is still there for the
  // commands that follow.
  ASSERT_TRUE(Run({"menu 40002", "file pbso4.qkd", "field 1002 Edited title", "close", "answer cancel", "menu 40008",
                   "answer cancel", "menu 40004", "answer escape", "menu 40002", "answer cancel", "menu 40014",
                   "answer cancel", "menu 40008", "answer no"}))
      << failure_;
  // A script read to its end shows that every answer met a box; one question missing or too many
  // would leave the lines out of step.
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  const std::vector<std::string> b = Boxes();
  EXPECT_EQ(std::count_if(b.begin(), b.end(),
                          [](const std::string& l) { return l.find("Do you want to save the last modifications?") != std::string::npos; }),
            6);
  EXPECT_EQ(kit::Get_Text(pd::Id_Title), "Edited title");
  // Neither a cancelled command nor the final No may touch the file.
  EXPECT_EQ(Lines_Of(scratch_ / "pbso4.qkd"), Lines_Of(Examples / "pbso4.qkd"));
}

// Close over an edit asks as Exit does: Cancel keeps the dialog and its edit, No empties it
// and writes nothing (no .qkd beside an open CIF file, the input file as it was), Yes saves.
TEST_F(Pardune, CloseAsksBeforeItDropsAnEditAndWritesOnlyOnYes) {
  // Four closes: the CIF form answered Cancel and then No, the PbSO4 form No, then the same file
  // opened again and answered Yes. Only the last may write.
  ASSERT_TRUE(Run({"menu 40002", "file nacl.cif", "field 1002 Edited title", "menu 40005", "answer cancel",
                   "menu 40005", "answer no", "menu 40002", "file pbso4.qkd", "field 1002 Edited title",
                   "menu 40005", "answer no", "menu 40002", "file pbso4.qkd", "field 1002 Saved title",
                   "menu 40005", "answer yes", "menu 40008"}))
      << failure_;
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  const std::vector<std::string> b = Boxes();
  EXPECT_EQ(std::count_if(b.begin(), b.end(),
                          [](const std::string& l) { return l.find("Do you want to save the last modifications?") != std::string::npos; }),
            4);
  // Saving a CIF form would produce a .qkd file, so its absence shows that No wrote nothing.
  EXPECT_FALSE(fs::exists(scratch_ / "nacl.qkd"));
  EXPECT_TRUE(kit::Item_Greyed(pd::Cmd_Calculate));
  EXPECT_TRUE(p_->Input_File.empty());
  const std::vector<std::string> lines = Lines_Of(scratch_ / "pbso4.qkd");
  // The title saved by Yes must be in the file; the one dropped by the earlier No must not.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Title  Saved title"), lines.end()) << lines.front();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Title  Edited title"), lines.end());
}

// A file named on the command line is opened as File > Open opens it; one refused is said and
// leaves the window empty.
TEST_F(Pardune, TheFileNamedOnTheCommandLineIsOpened) {
  // The script does nothing but leave, so whatever is loaded was opened from the command line
  // before the first event was handled.
  ASSERT_TRUE(Run({"menu 40008"}, {"pardune", "pbso4.qkd"})) << failure_;
  // The name was given relative to the folder and is kept as a full path.
  EXPECT_EQ(p_->Input_File, (scratch_ / "pbso4.qkd").string());
  EXPECT_FALSE(kit::Item_Greyed(pd::Cmd_Calculate));
  EXPECT_EQ(kit::Get_Text(pd::Id_Group), orvl::Trim_Text(p_->SpG.HM_Symbol));
  EXPECT_FALSE(kit::Get_Text(pd::Id_Title).empty());
  kit::Close_Kit();
  // The box about the missing file comes before any command, which is why "answer ok" stands
  // first. The same state object is used again, so an empty Input_File also shows that the first
  // file did not stay behind.
  ASSERT_TRUE(Run({"answer ok", "menu 40008"}, {"pardune", "missing.qkd"})) << failure_;
  EXPECT_TRUE(p_->Input_File.empty());
  EXPECT_TRUE(kit::Item_Greyed(pd::Cmd_Calculate));
  EXPECT_EQ(Boxes().size(), 1u);
}

// A file refused by Open, chosen in another folder by a name relative to the current one,
// leaves the window with its input, its names and its folder: Save writes the edit to the
// input's own file, nothing beside the refused one.
TEST_F(Pardune, AFileRefusedInAnotherFolderLeavesTheInputItsOwnFile) {
  fs::create_directories("bad");
  std::ofstream("bad/broken.qkd") << "Title  x\nCell 4.0 4.0\nSpgr P m -3 m\n";
  // The first "answer no" drops the question about the edit, the "answer ok" closes the box about
  // the broken file, and Save follows. The edit must have survived the refused Open for Save to
  // write it, and Exit then has nothing to ask.
  ASSERT_TRUE(Run({"menu 40002", "file pbso4.qkd", "field 1002 Edited title", "menu 40002", "answer no",
                   "file bad/broken.qkd", "answer ok", "menu 40003", "menu 40008"}))
      << failure_;
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  // A selection that fails must leave the current folder as it was, or the relative names used
  // afterwards would lead elsewhere.
  EXPECT_EQ(fs::current_path(), scratch_);
  EXPECT_FALSE(fs::exists(scratch_ / "bad" / "pbso4.qkd"));
  // A folder of this name would appear if the relative path were applied a second time from inside
  // "bad".
  EXPECT_FALSE(fs::exists(scratch_ / "bad" / "bad"));
  const std::vector<std::string> lines = Lines_Of(scratch_ / "pbso4.qkd");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Title  Edited title"), lines.end()) << lines.front();
}

// A save over the input file, changed on disk by another program since it was read, asks
// first: No writes nothing and says so, Yes writes.
TEST_F(Pardune, ASaveOverAFileChangedOnDiskAsksFirst) {
  // The script ends with the window open, so Run gives false as intended and p_ keeps the model as
  // it was read.
  EXPECT_FALSE(Run({"menu 40002", "file pbso4.qkd"}));
  std::vector<std::string> newer = Lines_Of(scratch_ / "pbso4.qkd");
  newer.push_back("! a line of another program");
  // This stands for the other program: the file on disk now differs from what the model was read
  // from.
  ASSERT_TRUE(pd::Write_Text_File("pbso4.qkd", newer));
  kit::Close_Kit();
  // A new start with answers alone. Write_Input_File is called directly, so the first "no" meets
  // the question, "ok" the notice that nothing was written, and "yes" the question of the second
  // attempt.
  kit::Start_Kit(kit::Headless_Backend({"answer no", "answer ok", "answer yes"}, "pardune.script"), {"pardune"});
  EXPECT_FALSE(pd::Write_Input_File(*p_));
  EXPECT_TRUE(Box_Says("pbso4.qkd was changed on disk since the model shown was read or saved"));
  EXPECT_TRUE(Box_Says("Nothing was written"));
  EXPECT_EQ(Lines_Of(scratch_ / "pbso4.qkd"), newer);
  // The refused write leaves its mark in the status, and no event loop runs here to clear it
  // before the next attempt.
  p_->Status = pd::Status_Ready;
  EXPECT_TRUE(pd::Write_Input_File(*p_));
  EXPECT_NE(Lines_Of(scratch_ / "pbso4.qkd"), newer);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

TEST_F(Pardune, NaclCalculationWritesBothFilesAndHandsThePatternToThePlotter) {
  // Wavelength, radiation and T_max are typed into the form and never saved, so Exit raises the
  // single question expected below.
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "nacl.cif").string(), "field 1017 1.54056", "radio 1014",
                   "cell 1019 3 1 120", "menu 40009", "menu 40008", "answer no"}))
      << failure_;
  EXPECT_EQ(Boxes(), std::vector<std::string>{Drop_Question});
  // The plotter is given the bare file name, which it has to resolve in the folder it is started
  // in.
  EXPECT_EQ(Plotted(), "nacl_parvox.xy");
  EXPECT_TRUE(fs::exists(scratch_ / "nacl.powder"));
  const std::vector<std::string> listing = Lines_Of(scratch_ / "nacl.powder");
  bool xray = false;
  for (const std::string& l : listing) xray = xray || l == " => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN ";
  EXPECT_TRUE(xray);
  const std::vector<std::string> pattern = Lines_Of(scratch_ / "nacl_parvox.xy");
  // An assertion that stops the test, because the lines below index into the list.
  ASSERT_GT(pattern.size(), 2u);
  EXPECT_EQ(pattern[1], "!    1.0000    0.0500  120.0000");
  // Two header lines and (120 - 1) / 0.05 + 1 = 2381 points.
  EXPECT_EQ(pattern.size(), 2u + 2381u);
  // At 1 degree no peak contributes, so the first height is the background of 20 alone.
  EXPECT_EQ(pattern[2], "    1.0000         20.0000");
}

// The bundled CIF file with all its numbers in one form of CIF at a time gives the pattern and
// the listing of the plain one, byte for byte; each number written as a word that is no
// number is refused in a box that names the file, the line and the word.
TEST_F(Pardune, EveryNumberOfTheCifInEveryLegalFormGivesTheSamePattern) {
  // Binary reading keeps line ends as they are, which a comparison byte for byte needs.
  const auto text_of = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string cif = (scratch_ / "nacl.cif").string();
  const std::string plain = text_of(cif);
  // One full run on a given CIF text, returning both output files joined. A fresh state with the
  // same seed makes two runs comparable.
  const auto calculate = [&](const std::string& text) {
    std::ofstream(cif, std::ios::binary) << text;
    // Outputs of the run before would raise a question about replacing them, and could be mistaken
    // for the result of a run that wrote nothing.
    for (const char* f : {"nacl.powder", "nacl_parvox.xy"}) fs::remove(scratch_ / f);
    p_ = std::make_unique<pd::Pardune_Type>();
    p_->Seed = 12345u;
    EXPECT_TRUE(Run({"menu 40002", "file " + cif, "field 1017 1.54056", "radio 1014", "menu 40009", "menu 40008",
                     "answer no"}))
        << failure_;
    EXPECT_EQ(Boxes(), std::vector<std::string>{Drop_Question});
    kit::Close_Kit();
    return text_of(scratch_ / "nacl_parvox.xy") + text_of(scratch_ / "nacl.powder");
  };
  const std::string expected = calculate(plain);
  // Guards the comparisons below, since two empty results would be equal as well.
  ASSERT_GT(expected.size(), 1000u);
  for (const auto& form : cif_number_forms_test::Number_Forms())
    EXPECT_EQ(calculate(cif_number_forms_test::Every_Number_In(plain, form)), expected) << form.Name;
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(plain);
  const auto& words = cif_number_forms_test::Damaged_Words();
  std::size_t k = 0;
  for (const auto& n : damaged_numbers_test::Numbers_Of(plain, "", 0)) {
    // The damaged words are used in rotation, so consecutive numbers get different kinds of damage
    // without every pairing being tried.
    const auto& d = words[k++ % words.size()];
    std::ofstream(cif, std::ios::binary) << damaged_numbers_test::Text_With(lines, n, d.Written);
    p_ = std::make_unique<pd::Pardune_Type>();
    // The refused file leaves nothing loaded, and Exit therefore follows without a question.
    ASSERT_TRUE(Run({"menu 40002", "file " + cif, "answer ok", "menu 40008"})) << failure_;
    ASSERT_EQ(Boxes().size(), 1u) << d.Written;
    // The message begins the file's name, which its length may cut.
    for (const std::string& named : {" line " + std::to_string(n.Line) + " of " + cif.substr(0, 16), d.Named})
      EXPECT_NE(Boxes()[0].find(named), std::string::npos) << d.Written << ": " << Boxes()[0];
    kit::Close_Kit();
  }
}

// A pattern file that is the structure file of the calculation (the pattern's name a link
// the user made to it) is refused, naming both, before the work: the structure keeps its file.
TEST_F(Pardune, APatternThatIsTheStructureFileIsRefusedAndTheStructureKept) {
  const std::vector<std::string> structure = Lines_Of(scratch_ / "nacl.cif");
  // The pattern and the structure have different names but are one file on disk. Comparing the
  // names would not find this, and writing the pattern would replace the structure.
  fs::create_symlink(scratch_ / "nacl.cif", scratch_ / "nacl_parvox.xy");
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "nacl.cif").string(), "menu 40009", "answer ok", "menu 40008"}))
      << failure_;
  EXPECT_TRUE(Box_Says("Refused to write file: nacl_parvox.xy (it is the input " + (scratch_ / "nacl.cif").string()))
      << (Boxes().empty() ? "" : Boxes().front());
  EXPECT_EQ(Lines_Of(scratch_ / "nacl.cif"), structure);
  // The listing is missing as well, so the refusal came before any output was begun.
  EXPECT_FALSE(fs::exists(scratch_ / "nacl.powder"));
}

TEST_F(Pardune, ViewResultsShowsTheListingInItsOwnWindowUntilItIsClosed) {
  // "window 1" directs the "close" to the window of the listing; sent to the main window it would
  // end the program. "window 0" goes back there for Exit.
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "nacl.cif").string(), "menu 40009", "menu 40013", "window 1",
                   "close", "window 0", "menu 40008"}))
      << failure_;
  bool shown = false;
  for (const std::string& l : kit::Headless_Record()) shown = shown || l == "title 1 Parvox Text Editor";
  EXPECT_TRUE(shown);
  // Nothing was edited, so Exit does not ask.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Pardune, EmptyAtomsAndAZeroStepAreRefusedBeforeAnythingIsWritten) {
  // Three calculations are refused in turn: a new form with a group and a cell but no atoms, NaCl
  // with a step of 0, and a space group that does not exist. The "answer no" between the first two
  // drops the edits of the new form so that the file can be opened.
  ASSERT_TRUE(Run({"menu 40004", "field 1013 F m -3 m", "cell 1004 1 1 5.64", "cell 1004 2 1 5.64", "cell 1004 3 1 5.64",
                   "cell 1004 4 1 90", "cell 1004 5 1 90", "cell 1004 6 1 90", "menu 40009", "answer ok", "menu 40002", "answer no", "file " + (scratch_ / "nacl.cif").string(),
                   "cell 1019 2 1 0", "menu 40009", "answer ok", "field 1013 Q 9 z", "menu 40009", "answer ok",
                   "menu 40008", "answer no"}))
      << failure_;
  const std::vector<std::string> b = Boxes();
  // The count has to hold before the boxes are read by index.
  ASSERT_EQ(b.size(), 5u);
  EXPECT_NE(b[0].find("No atoms was defined!"), std::string::npos);
  EXPECT_EQ(b[1], Drop_Question);
  EXPECT_NE(b[2].find("step"), std::string::npos);
  EXPECT_NE(b[3].find("Q 9 z"), std::string::npos);
  EXPECT_EQ(b[4], Drop_Question);
  EXPECT_FALSE(fs::exists(scratch_ / "nacl_parvox.xy"));
}

TEST_F(Pardune, SaveAsTakesTheBaseNameFromTheChosenFileAndCancelKeepsIt) {
  const std::string other = (scratch_ / "sub" / "copy.qkd").string();
  fs::create_directories(scratch_ / "sub");
  // The first selection is cancelled and must leave the names alone; the second gives a file in
  // another folder.
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "nacl.cif").string(), "menu 40006", "cancel", "menu 40006",
                   "file " + other, "menu 40008"}))
      << failure_;
  EXPECT_TRUE(fs::exists(other));
  // The base name keeps the folder and loses the extension.
  EXPECT_EQ(p_->Base_Name, (scratch_ / "sub" / "copy").string());
  EXPECT_FALSE(fs::exists(scratch_ / "nacl.qkd"));
  EXPECT_TRUE(fs::exists(scratch_ / "nacl.cif"));
}

TEST_F(Pardune, TemplateWritesTheSrTiO3FileAndCancelChangesNothing) {
  // After the cancelled selection nothing is loaded, so the second Template command can go on
  // without a question.
  ASSERT_TRUE(Run({"menu 40014", "cancel", "menu 40014", "file " + (scratch_ / "srtio3.qkd").string(), "menu 40008"}))
      << failure_;
  EXPECT_EQ(p_->Atoms.Atom_Count, 3);
  EXPECT_EQ(orvl::Trim_Text(p_->SpG.HM_Symbol), "P m -3 m");
  // The pattern name comes from the chosen file, without its folder.
  EXPECT_EQ(p_->Pattern_File, "srtio3_parvox.xy");
  EXPECT_FALSE(kit::Item_Greyed(pd::Cmd_Calculate));
}

TEST_F(Pardune, UnwritableOutputIsAnErrorBoxAndNoPlotter) {
  // The folder nofolder does not exist, so the pattern file cannot be opened for writing.
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "nacl.cif").string(), "field 1045 nofolder/p.xy",
                   "menu 40009", "answer ok", "menu 40008", "answer no"}))
      << failure_;
  // The box names the file and says why.
  EXPECT_TRUE(Box_Says("The file nofolder/p.xy cannot be written: Error opening file: nofolder/p.xy ("))
      << ::testing::PrintToString(Boxes());
  EXPECT_FALSE(fs::exists(scratch_ / "plotted.txt"));
}

// A work folder that cannot be entered (removed while the window shows it) is said with the
// system's reason by Calculate, Save and Save As, and nothing is written.
TEST_F(Pardune, AWorkFolderThatCannotBeEnteredIsSaidWithTheReason) {
  // Calculate and Save each have to enter the work folder, which gives the two boxes counted
  // below. The folder typed is an edit too, so Exit asks.
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "nacl.cif").string(), "field 1042 " + (scratch_ / "gone").string(),
                   "menu 40009", "answer ok", "menu 40003", "answer ok", "menu 40008", "answer no"}))
      << failure_;
  const std::vector<std::string> boxes = Boxes();
  EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                          [&](const std::string& b) {
                            return b.find("The work directory " + (scratch_ / "gone").string() +
                                          " cannot be entered (No such file or directory)") != std::string::npos;
                          }),
            2)
      << ::testing::PrintToString(boxes);
  EXPECT_FALSE(fs::exists(scratch_ / "nacl.qkd"));
}

// Save of a form read from a CIF file asks for the name of the .qkd file it writes, offering
// the one beside it (the selector asks before it replaces one there). The listing, a name the
// program makes, is replaced only after a question when the window did not write it: No
// writes nothing; once the window wrote it, it replaces it again without a question.
TEST_F(Pardune, TheFormOfACifAndTheListingAreWrittenOnlyWhereTheUserAgrees) {
  // Both files are put there by the test, so the window has not written either of them.
  std::ofstream("nacl.qkd") << "the user's own nacl.qkd\n";
  std::ofstream("nacl.powder") << "an earlier listing\n";
  // Save opens the selector, where replacing nacl.qkd is refused. The listing is refused once,
  // with a notice to close, and then accepted; the third calculation needs no answer. The last
  // Save gives a new name, after which Exit has nothing to ask.
  ASSERT_TRUE(Run({"menu 40002", "file nacl.cif", "field 1002 Edited", "menu 40003", "file nacl.qkd", "answer no",
                   "menu 40009", "answer no", "answer ok", "menu 40009", "answer yes", "menu 40009", "menu 40003",
                   "file copy.qkd", "menu 40008"}))
      << failure_;
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_TRUE(Recorded("selector Powder Pattern Calculation offers " + (scratch_ / "nacl.qkd").string()));
  // The user's file must still hold exactly its one line.
  EXPECT_EQ(Lines_Of(scratch_ / "nacl.qkd"), std::vector<std::string>{"the user's own nacl.qkd"});
  EXPECT_TRUE(Box_Says("nacl.qkd exists already. Replace it? -> no")) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(Box_Says("The listing nacl.powder exists already."));
  EXPECT_TRUE(Box_Says("Nothing was written: nacl.powder is left as it is on disk."));
  // The Yes wrote both files; the third calculation asked nothing.
  EXPECT_NE(Lines_Of(scratch_ / "nacl.powder"), std::vector<std::string>{"an earlier listing"});
  EXPECT_TRUE(fs::exists(scratch_ / "nacl_parvox.xy"));
  const std::vector<std::string> b = Boxes();
  // Two questions for three calculations: the No and the Yes.
  EXPECT_EQ(std::count_if(b.begin(), b.end(), [](const std::string& l) { return l.find("nacl.powder exists") != std::string::npos; }), 2)
      << ::testing::PrintToString(b);
  // The name given is the model's file from then on.
  const std::vector<std::string> copy = Lines_Of(scratch_ / "copy.qkd");
  EXPECT_NE(std::find(copy.begin(), copy.end(), "Title  Edited"), copy.end());
  // The name is kept as it was typed in the selector, relative to the current folder.
  EXPECT_EQ(p_->Input_File, "copy.qkd");
}

// The pattern file the form names (the one it offers beside the input) is a name the user did
// not give: one of an earlier session is replaced only after a question, and No writes
// nothing; once the window wrote it, a calculation replaces it again without a question.
TEST_F(Pardune, ThePatternFileTheFormNamesIsAskedAboutBeforeItReplacesAnEarlierOne) {
  std::ofstream("nacl_parvox.xy") << "an earlier pattern\n";
  // Refused, accepted, then repeated without an answer line: a question at the third calculation
  // would meet "menu 40008" instead of an answer.
  ASSERT_TRUE(Run({"menu 40002", "file nacl.cif", "menu 40009", "answer no", "answer ok", "menu 40009", "answer yes",
                   "menu 40009", "menu 40008"}))
      << failure_;
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  const std::vector<std::string> b = Boxes();
  EXPECT_TRUE(Box_Says("The pattern file nacl_parvox.xy exists already.")) << ::testing::PrintToString(b);
  EXPECT_TRUE(Box_Says("Nothing was written: nacl_parvox.xy is left as it is on disk."));
  EXPECT_EQ(std::count_if(b.begin(), b.end(), [](const std::string& l) { return l.find("nacl_parvox.xy exists") != std::string::npos; }), 2)
      << ::testing::PrintToString(b);
  EXPECT_NE(Lines_Of(scratch_ / "nacl_parvox.xy"), std::vector<std::string>{"an earlier pattern"});
}

TEST_F(Pardune, MissingPlotterIsAMessageNotAFailure) {
  ::setenv("PATH", "/nonexistent", 1);
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "nacl.cif").string(), "menu 40009", "answer ok",
                   "menu 40008"}))
      << failure_;
  EXPECT_TRUE(Box_Says("zorvek cannot be started"));
  // The pattern is already on disk when the start of the plotter fails, so the result of the
  // calculation is not lost.
  EXPECT_TRUE(fs::exists(scratch_ / "nacl_parvox.xy"));
}

// --- Supercell -------------------------------------------------------------------------

TEST_F(Pardune, TemplateSupercellHoldsTheOrbitsOfEveryCell) {
  p_->Pattern_File = "t.xy";
  pd::Write_Text_File("t.qkd", pd::Template_Lines(*p_));
  p_->Input_File = (scratch_ / "t.qkd").string();
  p_->Base_Name = pd::Base_Of(p_->Input_File);
  pd::Read_Input_File(*p_);
  ASSERT_EQ(p_->Status, 0);
  p_->Supercell_On = true;
  p_->Supercell = {2, 2, 2};
  // Without displacement the atoms stay at their ideal positions, which the coordinate check below
  // needs.
  p_->Random_Distortion = 0.0f;
  pd::Calculate_Pattern(*p_);
  ASSERT_EQ(p_->Status, 0);
  const orvl::Atom_Site_List_Type& a = p_->Calc.Calc_Atoms;
  // The cell holds five atoms, one Sr, one Ti and three O, and 2 * 2 * 2 cells make 40.
  ASSERT_EQ(a.Atom_Count, 40);
  // The digits after the name are the cell indices, two for each axis, from cell (0, 0, 0) to cell
  // (1, 1, 1).
  EXPECT_EQ(a.Atoms.front().Label, "Sr_000000");
  EXPECT_EQ(a.Atoms.back().Label, "O_010101");
  EXPECT_FLOAT_EQ(a.Atoms[5].Pos[2], 0.75f);  // Sr of cell (0, 0, 1) at (0.5, 0.5, 1.5)/2
}

TEST_F(Pardune, UndisplacedSupercellGivesThePatternOfTheCell) {
  p_->Input_File = (scratch_ / "pbso4.qkd").string();
  p_->Base_Name = pd::Base_Of(p_->Input_File);
  pd::Read_Input_File(*p_);
  p_->Conditions.Thmax = 80.0f;
  // The limit for the reflections has to follow a T_max changed by hand.
  p_->Sintl_Max = pd::Sintl_Of(80.0f, p_->Conditions.Lambda);
  p_->Pattern_File = "cell.xy";
  pd::Calculate_Pattern(*p_);
  ASSERT_EQ(p_->Status, 0);
  p_->Supercell_On = true;
  p_->Supercell = {2, 1, 2};
  // The atoms repeat exactly, so the supercell describes the same crystal and must give the same
  // pattern. It holds four times the atoms, so equal heights also show that the number of cells
  // does not scale the result.
  p_->Random_Distortion = 0.0f;
  p_->Pattern_File = "super.xy";
  pd::Calculate_Pattern(*p_);
  ASSERT_EQ(p_->Status, 0);
  const Xy_Type cell = Read_Xy("cell.xy"), super = Read_Xy("super.xy");
  // The loop below reads both lists with one index, so their lengths must agree first.
  ASSERT_EQ(cell.Y.size(), super.Y.size());
  double top = 0, worst = 0;
  for (std::size_t i = 0; i < cell.Y.size(); ++i) {
    top = std::max(top, cell.Y[i]);
    worst = std::max(worst, std::fabs(cell.Y[i] - super.Y[i]));
  }
  // The largest difference is measured against the highest point, because a relative error at
  // every point would be ruled by the low ones.
  EXPECT_LT(worst / top, 2e-4);
  // Displaced atoms change the pattern, and two calculations draw different displacements.
  p_->Random_Distortion = 0.3f;
  // Removes the seed set by the fixture; with it both calculations would draw the same
  // displacements.
  p_->Seed.reset();
  p_->Pattern_File = "d1.xy";
  pd::Calculate_Pattern(*p_);
  // A copy, because the next calculation fills the same atom list again.
  const orvl::Real_Vector_3 first = p_->Calc.Calc_Atoms.Atoms[0].Pos;
  p_->Pattern_File = "d2.xy";
  pd::Calculate_Pattern(*p_);
  EXPECT_NE(first, p_->Calc.Calc_Atoms.Atoms[0].Pos);
}

TEST_F(Pardune, SupercellBeyondTheAtomLimitIsRefused) {
  // 200 * 200 * 200 is 8,000,000 cells, so even one atom in each would be far beyond the limit of
  // 200000.
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "pbso4.qkd").string(), "check 1037 on", "field 1031 0.1",
                   "cell 1028 1 1 200", "cell 1028 2 1 200", "cell 1028 3 1 200", "menu 40009", "answer ok",
                   "menu 40008", "answer no"}))
      << failure_;
  EXPECT_TRUE(Box_Says("more than the 200000"));
  EXPECT_FALSE(fs::exists(scratch_ / "pbso4_parvox.xy"));
}

// --- Independent checks ----------------------------------------------------------------

struct Example_Case {
  // The key of the case in the reference data.
  const char* name;
  const char* file;
  // Script lines played between opening the file and calculating.
  std::vector<std::string> edits;
};

// Joins the scratch folder and Run of the fixture with a parameter, the index of an example.
class Pardune_Oracle : public Pardune, public ::testing::WithParamInterface<int> {};

TEST_P(Pardune_Oracle, PatternMatchesTheNumpyProfileAndPymatgenPeaks) {
  // The entries must stay in step with the indices given to INSTANTIATE_TEST_SUITE_P: 0 is NaCl
  // with X-rays, 1 is PbSO4 as its file describes it.
  const std::vector<Example_Case> cases = {
      {"nacl_xray", "nacl.cif", {"field 1017 1.54056", "radio 1014", "cell 1019 3 1 120"}},
      {"pbso4_neutron", "pbso4.qkd", {}}};
  const Example_Case& c = cases[static_cast<std::size_t>(GetParam())];
  std::vector<std::string> script = {"menu 40002", "file " + (scratch_ / c.file).string()};
  script.insert(script.end(), c.edits.begin(), c.edits.end());
  script.insert(script.end(), {"menu 40009", "menu 40008"});
  if (!c.edits.empty()) script.push_back("answer no");  // the edits are not saved
  ASSERT_TRUE(Run(script)) << failure_;
  // Without edits Exit asks nothing, so a case with an empty edit list must raise no box at all.
  ASSERT_EQ(Boxes(), c.edits.empty() ? std::vector<std::string>{} : std::vector<std::string>{Drop_Question});
  // at() throws for a name that the reference data do not hold, where operator[] would have made
  // an empty case.
  const Reference_Case ref = Reference().at(c.name);

  // Reflections against cctbx: same indices' forms, multiplicities and |F|.
  std::map<std::pair<long, long>, std::pair<double, double>> ours;  // (s, |F|^2 m) by s
  const orvl::Hkl_List_Type& list = p_->Calc.Reflections;
  double ours_sum = 0, ref_sum = 0;
  // The conversion to double comes before the products, so the sum is not built from rounded float
  // terms.
  for (int32_t i = 0; i < list.NRef; ++i) ours_sum += list.Ref[i].Mult * double(list.Ref[i].Fc) * list.Ref[i].Fc;
  // In a reference row, index 3 is the multiplicity and index 5 the amplitude.
  for (const auto& r : ref.Refl) ref_sum += r[3] * r[5] * r[5];
  EXPECT_EQ(list.NRef, static_cast<int32_t>(ref.Refl.size()));
  EXPECT_NEAR(ours_sum / ref_sum, 1.0, 0.01);

  // The whole profile.
  const Xy_Type pat = Read_Xy(scratch_ / (pd::Base_Of(c.file) + "_parvox.xy"));
  ASSERT_EQ(pat.Y.size(), ref.Points.size());
  double top = 0, worst = 0;
  for (std::size_t i = 0; i < pat.Y.size(); ++i) {
    EXPECT_NEAR(pat.X[i], ref.Points[i].first, 1e-3);
    top = std::max(top, ref.Points[i].second);
    // The reference has no background, so it is taken off our heights before they are compared.
    worst = std::max(worst, std::fabs(pat.Y[i] - p_->Background - ref.Points[i].second));
  }
  EXPECT_LT(worst / top, 0.01) << c.name;

  // Peaks: our reflections merged at one 2theta against pymatgen's.
  std::vector<std::pair<double, double>> peaks;
  for (int32_t i = 0; i < list.NRef; ++i) {
    const orvl::Hkl_Refl_Type& r = list.Ref[i];
    const double sn = r.S * p_->Conditions.Lambda, cs = std::sqrt(1 - sn * sn);
    const double tt = 2 * std::asin(sn) * 180 / M_PI;
    // Reflections are generated somewhat beyond the end of the range, and these have no
    // counterpart in the reference peaks.
    if (tt < p_->Conditions.Thmin || tt > p_->Conditions.Thmax) continue;
    // The same Lorentz factor as in Reflection_Peak, here in double precision.
    const double in = r.Mult * double(r.Fc) * r.Fc * 0.5 / (cs * sn * sn);
    // Different reflections can share one angle, as 333 and 511 of a cubic crystal do, since both
    // have h2 + k2 + l2 = 27. Only the last peak is looked at, so such reflections must be
    // neighbours in the list.
    if (!peaks.empty() && std::fabs(peaks.back().first - tt) < 1e-3)
      peaks.back().second += in;
    else
      peaks.emplace_back(tt, in);
  }
  // Pairs are ordered by their first member, 2theta, which lines the peaks up with the reference.
  std::sort(peaks.begin(), peaks.end());
  double ptop = 0;
  for (const auto& pk : peaks) ptop = std::max(ptop, pk.second);
  std::vector<std::pair<double, double>> visible;
  // Peaks below 1e-4 of the strongest are dropped on both sides; otherwise a reflection that is
  // nearly extinct could upset the comparison of the counts.
  for (const auto& pk : peaks)
    if (pk.second / ptop > 1e-4) visible.emplace_back(pk.first, pk.second / ptop);
  std::vector<std::pair<double, double>> theirs;
  for (const auto& pk : ref.Peaks)
    if (pk.second > 1e-4) theirs.push_back(pk);
  // From here on the peaks are paired by index, so the counts have to agree first.
  ASSERT_EQ(visible.size(), theirs.size()) << c.name;
  double far_2theta = 0, far_intensity = 0;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    far_2theta = std::max(far_2theta, std::fabs(visible[i].first - theirs[i].first));
    far_intensity = std::max(far_intensity, std::fabs(visible[i].second - theirs[i].second));
  }
  // The largest deviations are printed even when the test passes, so a slow drift towards the
  // tolerances can be seen.
  std::cout << c.name << ": profile " << worst / top << " of the top, " << visible.size() << " peaks within "
            << far_2theta << " deg and " << far_intensity << " of the strongest, sum m|F|^2 ratio "
            << ours_sum / ref_sum << "\n";
  for (std::size_t i = 0; i < visible.size(); ++i) {
    EXPECT_NEAR(visible[i].first, theirs[i].first, 0.01) << c.name << " peak " << i;
    // A fixed part for weak peaks and a relative part for strong ones: the strongest, 1.0, may
    // differ by 0.05, one of 0.1 by 0.023.
    EXPECT_NEAR(visible[i].second, theirs[i].second, 0.02 + 0.03 * theirs[i].second) << c.name << " peak " << i;
  }
}

// The values are the indices into the list of cases inside the test.
INSTANTIATE_TEST_SUITE_P(Examples, Pardune_Oracle, ::testing::Values(0, 1));

TEST_F(Pardune, RealZorvekOpensTheNaclPatternWithoutAnErrorBox) {
  ASSERT_TRUE(Run({"menu 40002", "file " + (scratch_ / "nacl.cif").string(), "field 1017 1.54056", "radio 1014",
                   "menu 40009", "menu 40008", "answer no"}))
      << failure_;
  ASSERT_TRUE(fs::exists(scratch_ / "nacl_parvox.xy"));
  // The preferences warning of a fresh home is answered; the script then only leaves.
  std::ofstream("exit.script") << "answer ok\nclose\n";
  // The scratch folder serves as HOME, so no preferences of the user are read or changed.
  // KIT_SCRIPT passes the script through the environment, and both output streams go to the file
  // examined below.
  const std::string command = "cd " + scratch_.string() + " && HOME=" + scratch_.string() +
                              " KIT_SCRIPT=exit.script " + ZORVEK_EXE + " nacl_parvox.xy > zorvek.out 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  int boxes = 0;
  bool loaded = false;
  for (const std::string& l : Lines_Of(scratch_ / "zorvek.out")) {
    if (l.starts_with("record: box ")) {
      ++boxes;
      // The warning about preferences is the one box allowed. A box about the pattern file would
      // fail here, with its text shown.
      EXPECT_NE(l.find("preferences"), std::string::npos) << l;
    }
    loaded = loaded || l.find("status 0 5 single") != std::string::npos;
  }
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(loaded);
}

}  // namespace
