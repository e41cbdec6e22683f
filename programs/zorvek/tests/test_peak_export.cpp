// Tests of the writers of the peak list (free list and the inputs of DicVol06, ITO15,
// Treor90 and dunvarel, checked against their layouts field by field), of the background
// points and of a shown pattern, and of the detection commands driven from the main window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/peak_export.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/profiles/detection.hpp"
#include "programs/zorvek/shell/outside_programs.hpp"
#include "programs/zorvek/shell/peak_commands.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Read_Lines;
using zv_test::Recorded;

class Peak_Export : public ::testing::Test {
 protected:
  void SetUp() override { fs::current_path(scratch_.path()); }
  void TearDown() override { kit::Close_Kit(); }
  /// The kit on `script`, slot 1 a 2theta pattern of the file "/data/run/scan.dat" and a
  /// peak list of three peaks.
  void Begin(std::vector<std::string> script, const std::string& title = "PbSO4 test") {
    zv_test::Start(z_, std::move(script));
    z_.Store.N_Profiles = 1;
    orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z_.Store, 1);
    p.title = title;
    p.scat_var = "2theta";
    p.instr = " 10  - XYSIGMA";
    p.conv_const[0] = 1.54056f;
    zv::Profile_Info_Type& info = zv::Slot_Info(z_.Store, 1);
    info.file_name = "scan.dat";
    info.file_path = "/data/run";
    const float peaks[3][3] = {{20.8123f, 3500.5f, 400.25f}, {26.6801f, 4100.0f, 390.0f}, {29.6444f, 5200.0f, 380.0f}};
    z_.Tables.N_Peaks = 3;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) z_.Tables.Peaks[static_cast<std::size_t>(3 * i + j)] = peaks[i][j];
  }
  std::vector<std::string> Save(const std::string& format, bool expect_ok = true) {
    bool failed = true;
    std::string message, out;
    zv::Save_Peaks_File(z_, format, failed, message, out);
    EXPECT_EQ(!failed, expect_ok) << message;
    last_message_ = message;
    last_out_ = out;
    return failed ? std::vector<std::string>{} : Read_Lines(message);
  }
  std::string File(const std::string& name) const { return (scratch_.path() / name).string(); }

  zv_test::Environment_Guard guard_;
  zv_test::Scratch scratch_{"peak_export"};
  zv::Zorvek_Type z_;
  std::string last_message_, last_out_;
};

TEST_F(Peak_Export, FreeListOfThePeaks) {
  Begin({"file " + File("peak.aps")});
  const auto lines = Save("FreeFormat");
  EXPECT_TRUE(last_out_.empty());
  EXPECT_EQ(lines, (std::vector<std::string>{"! Data file : /data/run/scan.dat", "! Format    :  10  - XYSIGMA",
                                             "! peak_position   peak_intensity    peak_background",
                                             "       20.81230     3500.50000      400.25000",
                                             "       26.68010     4100.00000      390.00000",
                                             "       29.64440     5200.00000      380.00000"}));
}

TEST_F(Peak_Export, DicVolInputWithItsPresetsAndTheLinesUsed) {
  z_.Search.Peak_Type = 4;
  Begin({"field 1384 2", "check 1364 on", "button 1", "file " + File("scan.dic")});
  const auto lines = Save("DicvolFormat");
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(last_out_, File("scan.dic"));
  EXPECT_EQ(lines[0], "# Input file for WDICVOL06");
  EXPECT_EQ(lines[1].rfind("# created by Zorvek-2006:", 0), 0u);
  EXPECT_EQ(lines[2], "! DATA FILE: scan.dat");
  EXPECT_EQ(lines[3], "! INSTRM:  10  - XYSIGMA");
  EXPECT_EQ(lines[4], "! WAVE:   1.78892  1.79285  0.50000");
  EXPECT_EQ(lines[5], " PbSO4 test");
  // N is the smaller of the peaks and the lines used; 2theta is the second button.
  EXPECT_EQ(lines[6], "   2   2   1   1   1   1   1   0                      ! N,ITYPE,JC,JT,JH,JO,JM,JTR");
  EXPECT_EQ(lines[7], "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0      ! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX");
  EXPECT_EQ(lines[8], "  1.78892    0.000    0.000    0.000                  ! WAVE,POIMOL,DENS,DELDEN");
  EXPECT_EQ(lines[9], "    0.030   10.000   0   0   1   0   2                ! EPS,FOM, N_IMP, ZERO_search, "
                      "ZERO_refinement, DICVOL06_OPTION, ISUP");
  // Every peak is listed, whatever N is.
  EXPECT_EQ(lines[10], "      20.81230        3500.500         400.250");
  EXPECT_EQ(lines[12], "      29.64440        5200.000         380.000");
}

TEST_F(Peak_Export, ItoInputWithItsControlLineAndAWavelengthOfZero) {
  z_.Search.Peak_Type = 4;
  Begin({"button 1", "file " + File("scan.ito"), "field 1594 ", "field 1598 0", "button 1", "file " + File("zero.ito")});
  const auto lines = Save("ItoFormat");
  EXPECT_EQ(lines, (std::vector<std::string>{"PbSO4 test", "00 4 0 0 0 3.00 4.50   1.79278 000 3 6 6 6 0",
                                             "   0.00000   4.00000  14.00000   0.00000", "  20.81230", "  26.68010",
                                             "  29.64440", "0.0 ", "END"}));
  const auto zero = Save("ItoFormat");
  ASSERT_EQ(zero.size(), 8u);
  EXPECT_EQ(zero[0], "ITO input parameters");
  EXPECT_EQ(zero[1], "9");
}

TEST_F(Peak_Export, TreorInputAndItsOptionalLines) {
  Begin({"button 1", "file " + File("scan.inp"), "field 1603 ", "field 1609 0", "field 1613 0", "field 1607 0",
         "radio 1606", "button 1", "file " + File("bare.inp")});
  const auto lines = Save("TreorFormat");
  EXPECT_EQ(lines, (std::vector<std::string>{"! DATA FILE: scan.dat", "! INSTRM:  10  - XYSIGMA",
                                             "! WAVE:   1.54056  1.54056  1.00000", "PbSO4 test",
                                             "      20.81230    3500.50000     400.25000",
                                             "      26.68010    4100.00000     390.00000",
                                             "      29.64440    5200.00000     380.00000", " ", "  CHOICE=3,",
                                             "  WAVE= 1.54056,", "  MONO=125.00,", "  VOL=  1500.,", "  CEM=  20.,",
                                             "  MERIT=  10.,", "  END*"}));
  // No MONO and MERIT lines, a CEM of 0 written as 20, d-spacing is choice 4.
  const auto bare = Save("TreorFormat");
  ASSERT_EQ(bare.size(), 13u);
  EXPECT_EQ(bare[3], "Treor input parameters");
  EXPECT_EQ(bare[8], "  CHOICE=4,");
  EXPECT_EQ(bare[10], "  VOL=  1500.,");
  EXPECT_EQ(bare[11], "  CEM=  20.,");
  EXPECT_EQ(bare[12], "  END*");
}

TEST_F(Peak_Export, DunvarelInputFromTheTitleCellAndSpaceGroup) {
  Begin({"radio 1571", "check 1574 on", "button 1", "file " + File("scan.sat")},
        "PbSO4 at 10K CELL: 8.48 5.40 6.96 90 90 90 SPGR: P n m a");
  z_.Plot.xspace = "----";
  const auto lines = Save("dunvarelFormat");
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(last_out_, File("scan.sat"));
  EXPECT_EQ(lines[0], "! Input file for DUNVAREL");
  EXPECT_EQ(lines[2], "! Data file : /data/run/scan.dat");
  EXPECT_EQ(lines[3], "TITLE PbSO4 at 10K");
  EXPECT_EQ(lines[4], "SPGR     P n m a");
  EXPECT_EQ(lines[5], "CELL     8.48 5.40 6.96 90 90 90");
  EXPECT_EQ(lines[6], "SHORT-OUTPUT");
  EXPECT_EQ(lines[7], "K_COMMENSURATE");
  EXPECT_EQ(lines[8], "CWTOL        1.54056    0.300");
  EXPECT_EQ(lines[9], "K_RANGE    0.0  0.5    0.0  0.5    0.0  0.5");
  EXPECT_EQ(lines[10], "K_DIV         100         100         100");
  EXPECT_EQ(lines[12], "2THETA_LIST      3");
  EXPECT_EQ(lines[13], "       20.81230     3500.50000      400.25000");
  kit::Close_Kit();
  // "SPGR:" without "CELL:": the whole title and the default cell.
  Begin({"button 1", "file " + File("b.sat")}, "Test SPGR: I m m m");
  z_.Plot.xspace = "d-space";
  const auto b = Save("dunvarelFormat");
  ASSERT_GE(b.size(), 12u);
  EXPECT_EQ(b[3], "TITLE Test SPGR: I m m m");
  EXPECT_EQ(b[4], "SPGR     I m m m");
  EXPECT_EQ(b[5], "CELL       5.5000  5.5000  6.0000   90.0   90.0   90.0");
  EXPECT_EQ(b[10], "D_LIST      3");
}

TEST_F(Peak_Export, RefusalsWriteNothing) {
  Begin({"button 2", "button 1", "cancel"});
  struct Case {
    int32_t n_peaks;
    const char* format;
    const char* message;
  };
  for (const Case& c : {Case{0, "FreeFormat", "No peaks has been selected"}, Case{3, "Free", "File format unknow!"},
                        Case{3, "DicvolFormat", "Cancelled"}, Case{3, "TreorFormat", "Cancelled"}}) {
    z_.Tables.N_Peaks = c.n_peaks;
    Save(c.format, false);
    EXPECT_EQ(last_message_, c.message);
    EXPECT_TRUE(last_out_.empty());
  }
  EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

TEST_F(Peak_Export, BackgroundPointsFile) {
  Begin({"file " + File("one.bgr"), "file " + File("wide"), "cancel"});
  z_.Tables.N_Bgr_Points = 1;
  z_.Tables.Bgr_Points[0] = 12.5f;
  z_.Tables.Bgr_Points[1] = 401.25f;
  bool failed = true;
  std::string message;
  zv::Save_Background_File(z_, failed, message);
  ASSERT_FALSE(failed) << message;
  EXPECT_EQ(Read_Lines(message), (std::vector<std::string>{"! Data file : /data/run/scan.dat",
                                                           "! Format    :  10  - XYSIGMA",
                                                           "! Position      Background_value",
                                                           "       12.50000      401.25000"}));
  // A name without extension is kept; a position of 1e9 does not fit its field.
  z_.Tables.Bgr_Points[0] = 1.0e9f;
  zv::Save_Background_File(z_, failed, message);
  ASSERT_FALSE(failed);
  EXPECT_EQ(message, File("wide"));
  EXPECT_EQ(Read_Lines(message)[3], "***************      401.25000");
  zv::Save_Background_File(z_, failed, message);
  EXPECT_TRUE(failed);
  EXPECT_EQ(message, "Cancelled");
  z_.Tables.N_Bgr_Points = 0;
  zv::Save_Background_File(z_, failed, message);
  EXPECT_EQ(message, "No background points has been selected");
}

TEST_F(Peak_Export, ASaveRefusedForALinkToAnotherUsersFileSaysWhereItLeadsAndWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const fs::path theirs = scratch_.path() / "theirs.txt";
  std::ofstream(theirs) << "theirs\n";
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  fs::create_symlink(theirs, File("peaks.dat"));
  fs::create_symlink(theirs, File("points.bgr"));
  Begin({"file " + File("peaks.dat"), "answer yes", "file " + File("points.bgr"), "answer yes"});
  const std::string why = " (a link to " + fs::canonical(theirs).string() + ", which belongs to another user)";
  Save("FreeFormat", false);
  EXPECT_NE(last_message_.find("\nRefused to write file: " + File("peaks.dat") + why), std::string::npos)
      << last_message_;
  z_.Tables.N_Bgr_Points = 1;
  bool failed = false;
  std::string message;
  zv::Save_Background_File(z_, failed, message);
  EXPECT_TRUE(failed);
  EXPECT_EQ(message, "Unable to write background points data file!\nRefused to write file: " + File("points.bgr") + why);
  EXPECT_EQ(zv_test::Read_Lines(theirs.string()), std::vector<std::string>{"theirs"});
}

TEST_F(Peak_Export, PatternAsFreeFormatResampledOnAConstantStep) {
  Begin({"file " + File("two"), "file " + File("uneven.dat"), "file " + File("short.dat"), "answer ok"});
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z_.Store, 1);
  p.x = {10.0f, 12.0f};
  p.y = {10.0f, 50.0f};
  p.npts = 2;
  p.xmin = 10.0f;
  p.xmax = 12.0f;
  zv::Save_Free_Format_File(z_);
  // Two points: the straight line; a name without a point gets ".dat".
  EXPECT_EQ(Read_Lines(File("two.dat")), (std::vector<std::string>{"      10.000000       2.000000      12.000000  PbSO4 test",
                                                                   " 10.0000 50.0000"}));
  // An uneven grid is written on the even one, with the decimals of the largest value.
  p.x = {10.0f, 10.5f, 11.5f, 12.0f};
  p.y = {99.0f, 120.0f, 140.0f, 99.4f};
  p.npts = 4;
  zv::Save_Free_Format_File(z_);
  const auto lines = Read_Lines(File("uneven.dat"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 45), "      10.000000       0.666667      12.000000");
  EXPECT_EQ(lines[1].substr(0, 8), "  99.000");
  EXPECT_EQ(lines[1].substr(24, 8), "  99.400");
  p.npts = 1;
  zv::Save_Free_Format_File(z_);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Number of Points to Save was Wrong! -> ok"));
  EXPECT_FALSE(fs::exists(File("short.dat")));
}

TEST_F(Peak_Export, PatternAsXydataLessALinearBackground) {
  Begin({"field 1674 10.5", "field 1685 1", "field 1686 -10", "button 1", "file " + File("cut"), "field 1674 13",
         "field 1681 11", "button 1", "file " + File("none.xys")});
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z_.Store, 1);
  p.x = {10.0f, 11.0f, 12.0f};
  p.y = {100.0f, 200.0f, 300.0f};
  p.sigma = {100.0f, 200.0f, 900.0f};
  p.npts = 3;
  p.xmin = 10.0f;
  p.xmax = 12.0f;
  zv::Save_XYS_File(z_);
  EXPECT_EQ(Read_Lines(File("cut.xys")),
            (std::vector<std::string>{"XYDATA", "TITLE: PbSO4 test", "! File saved from Zorvek-2006",
                                      "! File name: " + File("cut.xys"), "! Scattering variable: 2theta",
                                      "! 2theta     Intensity", "       11.0000          199.0000         14.1421",
                                      "       12.0000          298.0000         30.0000"}));
  zv::Save_XYS_File(z_);
  EXPECT_EQ(Read_Lines(File("none.xys")).size(), 6u);
}

// The searches leave their results under fixed names in the working folder: a peak.aps or a
// background.xy there that the window did not write (of an earlier session) is replaced only
// after a question. No keeps it, and the search still fills its table; once the window wrote
// it, a search replaces it again without a question.
TEST_F(Peak_Export, TheSearchFilesAreAskedAboutBeforeTheyReplaceOnesTheWindowDidNotWrite) {
  for (const char* name : {"peak.aps", "background.xy"}) std::ofstream(name) << "of an earlier session\n";
  const std::string dat = (fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "pbso4.dat").string();
  zv_test::Start(z_, {"radio 1010", "button 1",            // the format of the pattern
                      "button 1", "answer no", "answer ok",  // dialog 148; No to the question
                      "button 1", "answer yes",              // again; Yes
                      "button 1",                            // once more: nothing asked
                      "button 1", "answer no", "answer ok"});  // dialog 149; No
  zv::Open_Pattern_Files(z_, dat);
  zv::Plot_ReMake(z_);
  ASSERT_EQ(z_.Store.N_Profiles, 1);
  zv_test::Command(z_, zv::Cmd_Peaks_Enable);
  zv_test::Command(z_, zv::Cmd_Peaks_Detect);
  EXPECT_GT(z_.Tables.N_Peaks, 40);
  EXPECT_EQ(Read_Lines("peak.aps"), std::vector<std::string>{"of an earlier session"});
  zv_test::Command(z_, zv::Cmd_Peaks_Detect);
  EXPECT_EQ(Read_Lines("peak.aps").size(), static_cast<std::size_t>(z_.Tables.N_Peaks) + 3);
  zv_test::Command(z_, zv::Cmd_Peaks_Detect);
  zv_test::Command(z_, zv::Cmd_Peaks_Disable);
  zv_test::Command(z_, zv::Cmd_Backg_Enable);
  zv_test::Command(z_, zv::Cmd_Backg_Detect);
  EXPECT_GT(z_.Tables.N_Bgr_Points, 5);
  EXPECT_EQ(Read_Lines("background.xy"), std::vector<std::string>{"of an earlier session"});
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|zorvek|The peak list peak.aps exists already.\r\nReplace it?"),
            (std::vector<std::string>{
                "box exclamation|zorvek|The peak list peak.aps exists already.\r\nReplace it? -> no",
                "box exclamation|zorvek|The peak list peak.aps exists already.\r\nReplace it? -> yes"}));
  EXPECT_TRUE(Recorded("box exclamation|zorvek|The list of background points background.xy exists already.\r\n"
                       "Replace it? -> no"));
  EXPECT_TRUE(Recorded("box information|Information Message|Nothing was written: background.xy is left as it is on "
                       "disk. -> ok"));
}

/// The main window on the bundled PbSO4 pattern: the detections from their dialogs, the
/// saves of the peaks (free list, DicVol06, dunvarel through "save and run") and of the
/// background points. The real dunvarel runs on the file written.
TEST_F(Peak_Export, DetectionsAndSavesFromTheMainWindowOnTheBundledPattern) {
  const fs::path bin = scratch_.path() / "bin";
  zv_test::Path_Guard path(bin);
  // A console window that runs its program, and dunvarel as itself, its exit status kept.
  std::ofstream(bin / "xterm") << "#!/bin/sh\nshift\nexec \"$@\"\n";
  std::ofstream(bin / "dunvarel") << "#!/bin/sh\n'" << DUNVAREL_EXE << "' \"$@\" > dunvarel.log 2>&1\necho $? > "
                                  << (scratch_.path() / "dunvarel.status").string() << "\n";
  for (const char* exe : {"xterm", "dunvarel"}) fs::permissions(bin / exe, fs::perms::owner_all);
  const std::string dat = (fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "pbso4.dat").string();
  zv_test::Start(z_, {"radio 1010", "button 1",                        // the format of the pattern
                      "button 1",                                      // dialog 148, as preset
                      "button 1",                                      // dialog 149, as preset
                      "file " + File("pbso4.aps"),                     // free list
                      "button 1", "file " + File("pbso4.dic"), "answer no",
                      // The free-format pattern carries no wavelength: the user gives it (dunvarel
                      // refuses a wavelength of 0, which leaves every d* infinite).
                      "field 1570 20 20 20", "field 1575 1.54056", "radio 1571", "button 1", "file " + File("pbso4.sat"),
                      "answer yes",
                      "file " + File("pbso4.bgr")});
  zv::Open_Pattern_Files(z_, dat);
  zv::Plot_ReMake(z_);
  ASSERT_EQ(z_.Store.N_Profiles, 1);
  zv_test::Command(z_, zv::Cmd_Peaks_Enable);
  zv_test::Command(z_, zv::Cmd_Peaks_Detect);
  zv_test::Command(z_, zv::Cmd_Peaks_Disable);
  zv_test::Command(z_, zv::Cmd_Backg_Enable);
  zv_test::Command(z_, zv::Cmd_Backg_Detect);
  EXPECT_TRUE(zv_test::Recorded_With("box ").empty()) << zv_test::Recorded_With("box ").front();
  // The peaks are those of the search over the whole plotted pattern.
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result direct;
  zv::Search_Pattern_Peaks(search, zv::Slot_Pattern(z_.Store, 1), z_.Limits.XminPlot, z_.Limits.XmaxPlot, " ", direct);
  ASSERT_GT(direct.n, 40);
  EXPECT_EQ(z_.Tables.N_Peaks, direct.n);
  EXPECT_GT(z_.Tables.N_Bgr_Points, 5);
  EXPECT_TRUE(fs::exists("peak.aps"));
  EXPECT_TRUE(fs::exists("background.xy"));
  zv_test::Command(z_, zv::Cmd_Peaks_Free);
  zv_test::Command(z_, zv::Cmd_Peaks_DicVol);
  zv_test::Command(z_, zv::Cmd_Peaks_Dunvarel);
  zv_test::Command(z_, zv::Cmd_Save_Background);
  EXPECT_EQ(Read_Lines(File("pbso4.aps")).size(), static_cast<std::size_t>(z_.Tables.N_Peaks) + 3);
  EXPECT_EQ(Read_Lines(File("pbso4.dic")).size(), static_cast<std::size_t>(z_.Tables.N_Peaks) + 10);
  EXPECT_EQ(Read_Lines(File("pbso4.bgr")).size(), static_cast<std::size_t>(z_.Tables.N_Bgr_Points) + 3);
  // dunvarel is started without waiting: its status appears when it is done.
  for (int i = 0; i < 600 && !fs::exists(scratch_.path() / "dunvarel.status"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Read_Lines(scratch_.path() / "dunvarel.status"), std::vector<std::string>{"0"});
  EXPECT_TRUE(fs::exists(File("pbso4.kup")));
  // With both tables filled the fitting tool's detection shows peaks and background at once.
  zv_test::Command(z_, zv::Cmd_Fit_Enable);
  zv_test::Command(z_, zv::Cmd_Fit_Detect);
  EXPECT_EQ(z_.Fit.Npeak, z_.Tables.N_Peaks);
  EXPECT_EQ(z_.Fit.Fit_X_Init, z_.Tables.Bgr_Points[0]);
  EXPECT_TRUE(z_.Fit.Fit_Prepared);
  zv_test::Screenshot(kit::Main_Window, "zorvek_peak_detection.png");
}

TEST_F(Peak_Export, DetectionCancelledAndPeakFilesLoadedFromTheMenu) {
  const std::string bad = scratch_.File("bad.pik", {"title", "! TOF", "1 2 3"});
  const std::string good = scratch_.File("good.pik", {"title", "! TOF", "1000 2000 1 1 10 0 0 0 0 50 1 5", "7000",
                                                      "1 0", "2 0", "3 0", "4 0", "5 0", "6 0", "1500 10 1",
                                                      "1200 500 0 0 0 0 1 1 0 0 0 0"});
  Begin({"button 2", "button 2", "file " + bad, "answer ok", "answer ok", "file " + good, "button 2"});
  zv_test::Command(z_, zv::Cmd_Peaks_Detect);
  zv_test::Command(z_, zv::Cmd_Backg_Detect);
  // A cancelled dialog changes nothing and says nothing.
  EXPECT_TRUE(zv_test::Recorded_With("box ").empty());
  EXPECT_EQ(z_.Tables.N_Peaks, 3);
  zv_test::Command(z_, zv::Cmd_Fit_Load_Pik);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Error Reading the PIK file! -> ok"));
  EXPECT_FALSE(z_.Fit.Fit_Prepared);
  zv_test::Command(z_, zv::Cmd_Fit_Load_Pik);
  EXPECT_TRUE(z_.Fit.Fit_Prepared);
  EXPECT_EQ(z_.Tables.N_Peaks, 1);
  EXPECT_FLOAT_EQ(z_.Fit.Fit_Peaks[0].position, 1200.0f);
  // The fit starts from the loaded peaks: the dialog of a 2theta pattern (whose background
  // the one point of the file cannot make, so it is rebuilt from the range), here cancelled.
  EXPECT_EQ(z_.Tables.N_Bgr_Points, 2);
  EXPECT_EQ(zv_test::Recorded_With("dialog 170").size(), 2u);
  EXPECT_FALSE(z_.Fit.Fit_Result_Ready);
}

TEST_F(Peak_Export, FitPeaksFromThePlottedRangeWithWidthsFromThePattern) {
  Begin({});
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z_.Store, 1);
  for (int i = 0; i < 200; ++i) {
    const float x = 20.0f + 0.05f * static_cast<float>(i);
    p.x.push_back(x);
    p.y.push_back(100.0f + 1000.0f * std::exp(-std::pow((x - 25.0f) / 0.3f, 2.0f)));
  }
  p.npts = 200;
  p.step = 0.05f;
  p.alloc_x = p.alloc_y = true;  // no sigma, as in a refinement profile
  z_.Limits.XminPlot = 21.0f;
  z_.Limits.XmaxPlot = 29.0f;
  z_.Tables.N_Peaks = 2;
  const float peaks[6] = {25.0f, 1100.0f, 100.0f, 28.9f, 101.0f, 100.0f};
  std::copy(peaks, peaks + 6, z_.Tables.Peaks.begin());
  zv::Auto_Detect_Fit_Peaks(z_);
  // No background points: two at the ends of the plotted range, on the pattern.
  ASSERT_EQ(z_.Tables.N_Bgr_Points, 2);
  EXPECT_FLOAT_EQ(z_.Tables.Bgr_Points[0], 21.0f);
  EXPECT_FLOAT_EQ(z_.Tables.Bgr_Points[1], p.y[20]);
  EXPECT_FLOAT_EQ(z_.Tables.Bgr_Points[2], 29.0f);
  EXPECT_EQ(z_.Fit.Npeak, 2);
  EXPECT_TRUE(z_.Fit.Fit_MinSet && z_.Fit.Fit_MaxSet);
  // FWHM of the Gaussian: 2 sqrt(ln 2) 0.3; the peak whose width is not found takes the mean.
  const zv::Fit_Peak_Type& a = z_.Fit.Fit_Peaks[0];
  EXPECT_NEAR(a.width, 2.0f * std::sqrt(std::log(2.0f)) * 0.3f, 0.01f);
  EXPECT_FLOAT_EQ(a.aux1, 25.0f - a.width / 2.0f);
  EXPECT_FLOAT_EQ(a.aux2, 600.0f);
  EXPECT_FLOAT_EQ(z_.Fit.Fit_Peaks[1].width, a.width);
  EXPECT_TRUE(a.mark_a && a.mark_b);
}

TEST_F(Peak_Export, ExampleScriptFindsAndSavesThePeaksOfTheBundledPattern) {
  ::setenv("HOME", scratch_.path().c_str(), 1);
  ::unsetenv("KESTRANE");
  fs::copy_file(fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "pbso4.dat", "pbso4.dat");
  const std::string script = std::string(ZV_EXAMPLES_DIR) + "/zorvek/peaks.script";
  const std::string cmd = "KIT_SCRIPT='" + script + "' '" + ZORVEK_EXE + "' pbso4.dat > out.txt 2> err.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << zv_test::Read_Lines("err.txt").size();
  const auto peaks = Read_Lines("pbso4.aps");
  ASSERT_GT(peaks.size(), 43u);
  EXPECT_EQ(peaks[2], "! peak_position   peak_intensity    peak_background");
  EXPECT_EQ(Read_Lines("pbso4.dic").size(), peaks.size() + 7);
  EXPECT_EQ(Read_Lines("peak.aps").size(), peaks.size());
  EXPECT_EQ(Read_Lines("pbso4.bgr").size(), Read_Lines("background.xy").size());
  EXPECT_GT(Read_Lines("pbso4.bgr").size(), 8u);
}

}  // namespace
