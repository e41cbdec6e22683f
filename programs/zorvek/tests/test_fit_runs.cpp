// Tests of the fit dialogs and runs: the fits of the pinned synthetic patterns against the
// scipy fits of tools/zorvek/make_fit_references.py, the program end to end on its example
// scripts (every output file, positions of the cubic cell of the scan, the resolution table
// read by the refinement program's reader), the background the dialogs rebuild, the
// starting values of the time-of-flight dialog, the tool commands and the spectral lines.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/text_windows.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/profiles/fit_output.hpp"
#include "programs/zorvek/profiles/fit_runs.hpp"
#include "programs/zorvek/shell/peak_commands.hpp"
#include "programs/zorvek/shell/line_markers.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/profile/resolution_file.hpp"
#include "kit/program_messages.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv::Par;
using zv_test::Read_Lines;
using zv_test::Recorded;
using zv_test::Scratch;

/// name -> (value, sigma) of a pinned scipy fit, and its chi2 under "chi2".
std::map<std::string, std::pair<double, double>> Reference(const std::string& name) {
  std::map<std::string, std::pair<double, double>> r;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    std::string key;
    double v = 0.0, s = 0.0;
    l >> key >> v >> s;
    r[key] = {v, s};
  }
  return r;
}

/// The value of the parameter named `name` in the fit vector, with its sigma.
std::pair<double, double> Fitted(const orvl::LSQ_Parameter_Vector_Type& v, const std::string& name) {
  for (int k = 0; k < v.count; ++k)
    if (orvl::Trim_Text(v.name[static_cast<std::size_t>(k)]) == name)
      return {v.value[static_cast<std::size_t>(k)], v.sigma[static_cast<std::size_t>(k)]};
  ADD_FAILURE() << "no parameter " << name;
  return {0.0, 0.0};
}

/// The refinement program's reader of resolution files, on a written "_pf.irf": kind 8,
/// one row per peak, the same widths.
void Expect_Refinement_Reads(const std::string& irf) {
  ks::Run_Type& run = ks::test::Test_Run();
  ks::Clear_Read_State(run.Read);
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  auto& set = run.Model.Pattern_Data_Set(1);
  set.Items = {};
  set.Items.Res = ks::Resolution_Kind::Tabulated_Axial;
  set.Resolution_File = fs::absolute(irf).string();
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const ks::Resolution_Data_Type& r = run.Profile_Work.RESOLUTION_DATA(1);
  const auto rows = Read_Lines(irf);
  ASSERT_EQ(r.N, static_cast<int32_t>(rows.size()) - 2);
  for (int32_t i = 0; i < r.N; ++i) {
    std::istringstream l(rows[static_cast<std::size_t>(i + 2)]);
    float tth, hg, hl;
    l >> tth >> hg >> hl;
    EXPECT_FLOAT_EQ(r.Table[0][static_cast<std::size_t>(i)], tth);
    EXPECT_FLOAT_EQ(r.Table[1][static_cast<std::size_t>(i)], hg);
    EXPECT_FLOAT_EQ(r.Table[2][static_cast<std::size_t>(i)], hl);
  }
  orvl::Close_All_Units();
}

class Fit_Runs : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", scratch_.path().c_str(), 1);
    fs::current_path(scratch_.path());
  }
  void TearDown() override { kit::Close_Kit(); }
  /// Slot 1 holds the pattern file `path` (XY-sigma layout), named by its file name.
  void Load(const std::string& path) {
    orvl::Diffraction_Pattern_Type& p = z_.Store.Profiles[0];
    orvl::Read_Pattern_File(path, p, "XYSIGMA");
    ASSERT_GT(p.npts, 100);
    z_.Store.N_Profiles = 1;
    z_.Store.Profiles_Info[0].file_name = fs::path(path).stem().string() + ".xys";
    z_.Store.Profiles_Info[0].kind = "DATA";
  }
  /// The background points of the fit, with every height refined.
  void Background(std::initializer_list<std::pair<float, float>> points) {
    z_.Fit.Nbac = z_.Tables.N_Bgr_Points = static_cast<int32_t>(points.size());
    int32_t i = 0;
    for (const auto& [x, y] : points) {
      z_.Tables.Bgr_Points[static_cast<std::size_t>(2 * i)] = x;
      z_.Tables.Bgr_Points[static_cast<std::size_t>(2 * i + 1)] = y;
      ++i;
    }
    z_.Fit.Fit_X_Init = points.begin()->first;
    z_.Fit.Fit_X_Fin = (points.end() - 1)->first;
  }
  /// A window of its own for the next case: the results of the cases before (fit listings,
  /// resolution tables, peak files, the observed/calculated file) are removed, as a session
  /// that finds none of them, so that its fit asks nothing of them.
  void New_Window() {
    kit::Close_Kit();
    z_ = zv::Zorvek_Type{};
    std::vector<fs::path> results;
    for (const auto& e : fs::directory_iterator(scratch_.path())) {
      const std::string name = e.path().filename().string();
      const auto ends = [&name](const std::string& end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
      };
      if (ends("_pf.out") || ends("_pf.irf") || ends(".pik") || name == zv::Obs_Calc_File) results.push_back(e.path());
    }
    for (const fs::path& p : results) fs::remove(p);
  }
  /// The three peaks of the pinned constant-wavelength pattern with the starting values
  /// of the scipy fit, W, eta0, the background, positions and intensities refined.
  void Three_Peak_Setup() {
    Load(std::string(ORVL_TEST_DATA) + "/cw_three_peaks.xys");
    Background({{29.0f, 95.0f}, {32.5f, 110.0f}});
    zv::Fit_Setup_Type& f = z_.Fit;
    orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
    const float start[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.2f, 0.0f};
    for (int k = 1; k <= 9; ++k) Par(v, k) = start[k - 1];
    v.code.assign(v.code.size(), 0);
    v.code[5] = v.code[7] = 1;  // W and eta0
    Par(v, 10) = 95.0f, Par(v, 11) = 110.0f;
    v.code[9] = v.code[10] = 1;
    const float peaks[3][2] = {{29.98f, 900.0f}, {30.37f, 500.0f}, {31.22f, 700.0f}};
    f.Npeak = 3;
    for (int j = 0; j < 3; ++j) {
      Par(v, 12 + 4 * j) = peaks[j][0];
      Par(v, 13 + 4 * j) = peaks[j][1];
      v.code[static_cast<std::size_t>(11 + 4 * j)] = v.code[static_cast<std::size_t>(12 + 4 * j)] = 1;
      f.Fit_Peaks[static_cast<std::size_t>(j)].use = 1;
    }
    zv::Set_CW_Parameter_Names(v, 2, 3);
    f.Fit_Control.ncyc = 1000;
    f.CW_Wave_Mode = 0;
    f.CW_Lambda1 = f.CW_Lambda2 = 1.54056f;
    f.Irf_Output = true;
  }
  /// The three peaks of the bundled time-of-flight pattern with the starting values of
  /// the scipy fit.
  void TOF_Three_Peak_Setup() {
    Load(std::string(ZV_EXAMPLES_DIR) + "/zorvek/tof/tof_three_peaks.xys");
    Background({{9700.0f, 190.0f}, {10800.0f, 300.0f}});
    zv::Fit_Setup_Type& f = z_.Fit;
    orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
    const float start[6] = {0.15f, 0.06f, 0.0f, 80.0f, 0.0f, 0.0f};
    v.code.assign(v.code.size(), 0);
    for (int k = 1; k <= 6; ++k) Par(v, k) = start[k - 1];
    v.code[0] = v.code[1] = v.code[3] = 1;
    Par(v, 7) = 190.0f, Par(v, 8) = 300.0f;
    v.code[6] = v.code[7] = 1;
    const float peaks[3][2] = {{10003.0f, 90000.0f}, {10147.0f, 66000.0f}, {10402.0f, 74000.0f}};
    f.Npeak = 3;
    for (int j = 0; j < 3; ++j) {
      Par(v, 9 + 6 * j) = peaks[j][0];
      Par(v, 10 + 6 * j) = peaks[j][1];
      v.code[static_cast<std::size_t>(8 + 6 * j)] = v.code[static_cast<std::size_t>(9 + 6 * j)] = 1;
      f.Fit_Peaks[static_cast<std::size_t>(j)].use = 1;
    }
    zv::Set_TOF_Parameter_Names(v, 2, 3);
    f.Fit_Control.ncyc = 1000;
    f.D2TOF_Coeff = 5000.0f;
  }
  /// The Info Window stands apart from the main window and within the screen of sw x sh;
  /// returns the heights of the two.
  std::pair<int32_t, int32_t> Expect_Info_Window_Apart(int32_t sw, int32_t sh) {
    const int32_t info = kit::Info_Window();
    EXPECT_GE(info, 0);
    int32_t mx = 0, my = 0, ix = 0, iy = 0;
    EXPECT_TRUE(kit::Window_Position(kit::Main_Window, mx, my));
    EXPECT_TRUE(kit::Window_Position(info, ix, iy));
    const int32_t mw = kit::Window_Width(kit::Main_Window), mh = kit::Window_Height(kit::Main_Window);
    const int32_t iw = kit::Window_Width(info), ih = kit::Window_Height(info);
    const bool apart = ix + iw <= mx || ix >= mx + mw || iy + ih <= my || iy >= my + mh;
    EXPECT_TRUE(apart) << sw << "x" << sh << ": Info Window " << iw << "x" << ih << "+" << ix << "+" << iy
                       << " over the plot " << mw << "x" << mh << "+" << mx << "+" << my;
    EXPECT_TRUE(ix >= 0 && iy >= 0 && ix + iw <= sw && iy + ih <= sh) << sw << "x" << sh;
    return {ih, mh};
  }
  zv_test::Environment_Guard guard_;
  Scratch scratch_{"fit_runs"};
  zv::Zorvek_Type z_;
};

TEST_F(Fit_Runs, ConstantWavelengthFitAgreesWithScipy) {
  zv_test::Start(z_, {"answer ok"});
  Three_Peak_Setup();
  int32_t error = -1;
  zv::Run_CW_Profile_Fit(z_, "cw_three_peaks.xys", error);
  EXPECT_EQ(error, 0);
  ASSERT_TRUE(z_.Fit.Fit_Control.converged);
  const zv::Fit_Setup_Type& f = z_.Fit;
  const orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  const auto ref = Reference("cw_three_peaks_fit.txt");
  EXPECT_NEAR(f.Chi2, ref.at("chi2").first, 1e-3);
  for (const auto& [name, vs] : ref) {
    if (name == "chi2") continue;
    const auto [value, sigma] = Fitted(v, name);
    // Within a tenth of scipy's standard deviation, and the same standard deviation to 10%.
    EXPECT_NEAR(value, vs.first, 0.1 * vs.second) << name;
    EXPECT_NEAR(sigma, vs.second, 0.1 * vs.second) << name;
  }
  // The fit is copied back, drawn with its peak marks and written out.
  EXPECT_TRUE(f.Fit_Result_Ready);
  EXPECT_NEAR(f.Fit_Peaks[1].position, ref.at("Bragg_Pos_2").first, 1e-4);
  EXPECT_EQ(z_.Store.Profiles_Info[0].n_reflections, 3);
  EXPECT_EQ(z_.Store.Profiles_Info[0].refl_label[2], "Peak #   3");
  EXPECT_TRUE(fs::exists("cw_three_peaks_pf.out"));
  EXPECT_TRUE(fs::exists("cw_three_peaks-0290-0325.pik"));
  // The resolution table: header and one row per peak, read by the refinement program.
  const auto irf = Read_Lines("cw_three_peaks_pf.irf");
  ASSERT_EQ(irf.size(), 5u);
  EXPECT_EQ(irf[1], "       3    <<<< Include number of points in the following list");
  Expect_Refinement_Reads("cw_three_peaks_pf.irf");
  const auto out = Read_Lines("cw_three_peaks_pf.out");
  EXPECT_EQ(out[3], "     --- PROGRAM: Lorvanx (Embedded in Zorvek-2006 ---");
  bool chi2_line = false;
  for (const std::string& l : out) chi2_line |= l.rfind(" => Final   Chi2:", 0) == 0;
  EXPECT_TRUE(chi2_line);
  // The progress lines went to the Info Window.
  EXPECT_NE(kit::Window_Text(kit::Info_Window()).find(" => Iteration number:"), std::string::npos);
}

// A fit of the pattern saved by the last fit (lorvanx_obscalc.xyy, which the fit writes
// again) is refused, naming the file, before it runs: the pattern keeps its file, and the
// fit writes nothing.
TEST_F(Fit_Runs, AFitOfAFileItWouldWriteIsRefusedAndTheFileKept) {
  zv_test::Start(z_, {"answer ok"});
  fs::copy_file(std::string(ORVL_TEST_DATA) + "/cw_three_peaks.xys", zv::Obs_Calc_File);
  const std::vector<std::string> pattern = Read_Lines(zv::Obs_Calc_File);
  Three_Peak_Setup();
  Load(zv::Obs_Calc_File);
  z_.Store.Profiles_Info[0].file_name = zv::Obs_Calc_File;
  int32_t error = -1;
  zv::Run_CW_Profile_Fit(z_, zv::Obs_Calc_File, error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|Refused to write file: lorvanx_obscalc.xyy (it is "
                                    "the input lorvanx_obscalc.xyy of the run, whose text would be lost)")
                .size(),
            1u);
  EXPECT_EQ(Read_Lines(zv::Obs_Calc_File), pattern);
  EXPECT_FALSE(fs::exists("lorvanx_obscalc_pf.out"));
}

TEST_F(Fit_Runs, AFitNotConvergedAsksWhetherToGoOn) {
  // Three evaluations do not converge: the question. No accepts the fit as it stands; Yes
  // goes on from there, and the second call converges.
  for (const bool go_on : {false, true}) {
    zv_test::Start(z_, {go_on ? "answer yes" : "answer no", "answer ok"});
    Three_Peak_Setup();
    z_.Fit.Fit_Control.ncyc = 3;
    int32_t error = -1;
    zv::Run_CW_Profile_Fit(z_, "cw_three_peaks.xys", error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(z_.Fit.Fit_Control.converged, go_on);
    EXPECT_EQ(zv_test::Recorded_With("box question||Convergence not reached!. Do you want continue?").size(), 1u);
    EXPECT_TRUE(z_.Fit.Fit_Result_Ready);
    kit::Close_Kit();
  }
}

TEST_F(Fit_Runs, AFitThatRunsIntoNaNLeavesEverythingAsItWas) {
  zv_test::Start(z_, {"answer ok", "answer ok"});
  Three_Peak_Setup();
  Par(z_.Fit.Fit_Vector, 13) = std::nanf("");
  z_.Fit.Fit_Peaks[0].position = 29.98f;
  z_.Fit.Fit_Control.ncyc = 50;
  int32_t error = -1;
  zv::Run_CW_Profile_Fit(z_, "cw_three_peaks.xys", error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(zv_test::Recorded_With("box information|Information Message|NaN has been detected").size(), 1u);
  // Nothing copied back, drawn or written but the echo of the listing and the table's head.
  EXPECT_FALSE(z_.Fit.Fit_Result_Ready);
  EXPECT_FLOAT_EQ(z_.Fit.Fit_Peaks[0].position, 29.98f);
  EXPECT_FALSE(z_.Store.PRF_In_Main);
  EXPECT_FALSE(fs::exists("cw_three_peaks-0290-0325.pik"));
  const auto out = Read_Lines("cw_three_peaks_pf.out");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "");
  EXPECT_EQ(out[out.size() - 2], " => Total number of refined parameters:   10");
  // The resolution table is begun with its rows: a fit with none writes no head of a table.
  EXPECT_FALSE(fs::exists("cw_three_peaks_pf.irf"));
}

// A fit whose listing cannot be written (a disk that takes nothing) says so, naming the
// listing and the reason, and puts no resolution table in place: a table stands only
// beside the listing of its fit.
TEST_F(Fit_Runs, AListingThatCannotBeWrittenSaysWhyAndLeavesNoResolutionTable) {
  if (!output_fault_test::Make_Full_Device("cw_three_peaks_pf.out")) GTEST_SKIP() << "no device can be made here";
  zv_test::Start(z_, {"answer yes if cw_three_peaks_pf.out", "answer ok", "answer ok"});
  Three_Peak_Setup();
  int32_t error = -1;
  zv::Run_CW_Profile_Fit(z_, "cw_three_peaks.xys", error);
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|Write error on file \"cw_three_peaks_pf.out\": No space "
                                    "left on device")
                .size(),
            1u)
      << [] {
           std::string all;
           for (const std::string& l : kit::Headless_Record()) all += l + "\n";
           return all;
         }();
  EXPECT_FALSE(fs::exists("cw_three_peaks_pf.irf"));
}

TEST_F(Fit_Runs, InfoWindowOfAFitLeavesThePlotInView) {
  // The program's window at its default size on screens small and large: after the fit
  // the Info Window with its wide lines stands off the plot, on the screen, showing
  // ten lines or more, and the plot keeps a readable size.
  for (const auto& [sw, sh] : {std::pair{1024, 768}, std::pair{800, 600}, std::pair{1600, 1000}, std::pair{1280, 1024}}) {
    New_Window();
    zv_test::Start(z_, {"answer ok"}, z_.Config.MainWin_Width, z_.Config.MainWin_Height, sw, sh);
    TOF_Three_Peak_Setup();
    int32_t error = -1;
    zv::Run_TOF_Profile_Fit(z_, "tof_three_peaks.xys", error);
    EXPECT_EQ(error, 0);
    const auto [ih, mh] = Expect_Info_Window_Apart(sw, sh);
    EXPECT_GE(ih, 150) << sw << "x" << sh;
    EXPECT_GE(mh, 300) << sw << "x" << sh;
    kit::Close_Kit();
  }
}

TEST_F(Fit_Runs, InfoWindowStandsOffThePlotFromTheFirstCycle) {
  // At 1024 x 768 the window the first cycle's line opens keeps off the plot while the fit
  // goes on, not only once it has ended.
  zv_test::Start(z_, {}, z_.Config.MainWin_Width, z_.Config.MainWin_Height, 1024, 768);
  zv::Show_Fit_Progress(" => Iteration number:      1  Chi2=     30484.416016");
  Expect_Info_Window_Apart(1024, 768);
}

TEST_F(Fit_Runs, TimeOfFlightFitAgreesWithScipy) {
  zv_test::Start(z_, {"answer ok"});
  TOF_Three_Peak_Setup();
  zv::Fit_Setup_Type& f = z_.Fit;
  orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  int32_t error = -1;
  zv::Run_TOF_Profile_Fit(z_, "tof_three_peaks.xys", error);
  EXPECT_EQ(error, 0);
  const auto ref = Reference("tof_three_peaks_fit.txt");
  EXPECT_NEAR(f.Chi2, ref.at("chi2").first, 2e-3);
  for (const auto& [name, vs] : ref) {
    if (name == "chi2") continue;
    const auto [value, sigma] = Fitted(v, name);
    EXPECT_NEAR(value, vs.first, 0.2 * vs.second) << name;
    EXPECT_NEAR(sigma, vs.second, 0.15 * vs.second) << name;
  }
  EXPECT_TRUE(fs::exists("tof_three_peaks_pf.out"));
  EXPECT_TRUE(fs::exists("tof_three_peaks.pik"));
  EXPECT_EQ(Read_Lines("tof_three_peaks_pf.out")[2], "                  --- PROGRAM: Mordaxe ---");
}

// "Plot Individual Peaks" and "Save Calculated Pattern" in both fits: each peak's curve in
// a slot of its own (over the background, its maximum at its fitted position), and the
// observed/calculated file with a column per curve.
// A fit's results have names the program makes (the listing <base>_pf.out, the observed and
// calculated pattern, the peak file of its range): one of them there that the window did not
// write is asked about before the fit starts, and No starts nothing and writes nothing; after
// Yes the fit writes them all, and the next fit replaces them without a question.
TEST_F(Fit_Runs, AFitAsksBeforeItsResultsReplaceFilesTheWindowDidNotWrite) {
  for (const std::string name : {"cw_three_peaks_pf.out", "lorvanx_obscalc.xyy", "cw_three_peaks-0290-0325.pik"}) {
    SCOPED_TRACE(name);
    New_Window();
    std::ofstream(name) << "of an earlier session\n";
    zv_test::Start(z_, {"answer no", "answer ok", "answer yes", "answer ok", "answer ok"});
    Three_Peak_Setup();
    z_.Fit.Save_Calc = true;
    int32_t error = 0;
    zv::Run_CW_Profile_Fit(z_, "cw_three_peaks.xys", error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(Read_Lines(name), std::vector<std::string>{"of an earlier session"});
    EXPECT_FALSE(fs::exists("cw_three_peaks_pf.irf"));
    const std::vector<std::string> asked = zv_test::Recorded_With("box exclamation|zorvek|The ");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(name + " exists already.\r\nReplace it? -> no"), std::string::npos) << asked[0];
    Three_Peak_Setup();
    z_.Fit.Save_Calc = true;
    zv::Run_CW_Profile_Fit(z_, "cw_three_peaks.xys", error);
    EXPECT_EQ(error, 0);
    EXPECT_NE(Read_Lines(name), std::vector<std::string>{"of an earlier session"});
    for (const char* written : {"cw_three_peaks_pf.out", "lorvanx_obscalc.xyy", "cw_three_peaks-0290-0325.pik"})
      EXPECT_TRUE(fs::exists(written)) << written;
    Three_Peak_Setup();
    z_.Fit.Save_Calc = true;
    zv::Run_CW_Profile_Fit(z_, "cw_three_peaks.xys", error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(zv_test::Recorded_With("box exclamation|zorvek|The ").size(), 2u);
    EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  }
}

TEST_F(Fit_Runs, BothFitsPlotTheirPeaksAndSaveTheCalculatedPattern) {
  struct Case {
    bool tof, plot, save;
    std::size_t columns;  ///< of the observed/calculated file; 0: not written
  };
  for (const Case& c : {Case{false, false, true, 3}, Case{true, false, true, 3}, Case{true, true, false, 6},
                        Case{false, true, true, 6}, Case{true, false, false, 0}}) {
    SCOPED_TRACE(std::string(c.tof ? "tof" : "cw") + (c.plot ? " plot" : "") + (c.save ? " save" : ""));
    New_Window();
    zv_test::Start(z_, {"answer ok"});
    if (c.tof) TOF_Three_Peak_Setup();
    else Three_Peak_Setup();
    zv::Fit_Setup_Type& f = z_.Fit;
    f.Plot_Peaks = c.plot;
    f.Save_Calc = c.save;
    int32_t error = -1;
    if (c.tof) zv::Run_TOF_Profile_Fit(z_, "tof_three_peaks.xys", error);
    else zv::Run_CW_Profile_Fit(z_, "cw_three_peaks.xys", error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(z_.Store.N_Profiles, c.plot ? 4 : 1);
    const orvl::Diffraction_Pattern_Type& fit = z_.Store.Profiles[0];
    // Each curve is its peak over the background of the fit: the three curves less the fit
    // are twice that background, a straight line between the two background points; each
    // peak alone has its maximum at its own peak.
    std::vector<std::size_t> inside;
    for (std::size_t k = 0; k < fit.x.size(); ++k)
      if (f.Fit_X_Init < fit.x[k] && fit.x[k] < f.Fit_X_Fin) inside.push_back(k);
    ASSERT_GT(inside.size(), 50u);
    const auto curve = [&](int32_t j, std::size_t k) { return double(z_.Store.Profiles[std::size_t(j)].y[k]); };
    const auto background = [&](std::size_t k) { return (curve(1, k) + curve(2, k) + curve(3, k) - fit.ycalc[k]) / 2.0; };
    const std::size_t a = inside.front(), b = inside.back();
    for (std::size_t i = 0; c.plot && i < inside.size(); ++i) {
      const std::size_t k = inside[i];
      const double line = background(a) + (background(b) - background(a)) * (fit.x[k] - fit.x[a]) / (fit.x[b] - fit.x[a]);
      EXPECT_NEAR(background(k), line, 5e-3 * std::fabs(line)) << k;
    }
    for (int32_t j = 1; c.plot && j <= 3; ++j) {
      EXPECT_EQ(z_.Store.Profiles_Info[static_cast<std::size_t>(j)].file_name, "Peak_number:  " + std::to_string(j));
      std::size_t top = a;
      for (std::size_t k : inside)
        if (curve(j, k) - background(k) > curve(j, top) - background(top)) top = k;
      // Nearer its own position than any other peak's, and most of the fit there.
      const auto off = [&](int32_t i) { return std::fabs(fit.x[top] - f.Fit_Peaks[static_cast<std::size_t>(i - 1)].position); };
      for (int32_t i = 1; i <= 3; ++i)
        if (i != j) {
          EXPECT_LT(off(j), off(i)) << j << " " << i;
        }
      EXPECT_GT(curve(j, top) - background(top), 0.5 * (fit.ycalc[top] - background(top))) << j;
    }
    if (c.columns == 0) {
      EXPECT_FALSE(fs::exists(zv::Obs_Calc_File));
    } else {
      const auto lines = Read_Lines(zv::Obs_Calc_File);
      ASSERT_EQ(static_cast<int32_t>(lines.size()), fit.npts);
      std::istringstream row(lines[static_cast<std::size_t>(fit.npts / 2)]);
      std::vector<double> values;
      for (double x; row >> x;) values.push_back(x);
      ASSERT_EQ(values.size(), c.columns);
      EXPECT_NEAR(values[0], fit.x[static_cast<std::size_t>(fit.npts / 2)], 1e-3);
      EXPECT_NEAR(values[2], fit.ycalc[static_cast<std::size_t>(fit.npts / 2)], 0.01);
      EXPECT_NE(kit::Window_Text(kit::Info_Window()).find("calculated pattern saved in lorvanx_obscalc.xyy"),
                std::string::npos);
    }
    kit::Close_Kit();
  }
}

TEST_F(Fit_Runs, ProgramFitsTheFirstScanPatternFromItsScript) {
  ::unsetenv("KESTRANE");
  fs::copy_file(fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "scan" / "scan_01.xys", "scan_01.xys");
  const std::string script = std::string(ZV_EXAMPLES_DIR) + "/zorvek/fit_cw.script";
  const std::string cmd = "KIT_SCRIPT='" + script + "' '" + ZORVEK_EXE + "' scan_01.xys > out.txt 2> err.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Read_Lines("err.txt").size();
  for (const char* file : {"scan_01_pf.out", "scan_01_pf.irf", "lorvanx_obscalc.xyy", "scan_01-0100-0600.pik"})
    EXPECT_TRUE(fs::exists(file)) << file;
  // The fitted positions against those of the cubic cell (a = 5.64 A at 100 K, 1.54056 A).
  const double a = 5.64, lambda = 1.54056;
  const int hkl[7][3] = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}, {4, 0, 0}, {3, 3, 1}};
  std::vector<double> expected;
  for (const auto& h : hkl) {
    const double d = a / std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const double tth = 2.0 * std::asin(lambda / (2.0 * d)) * 180.0 / M_PI;
    if (tth < 60.0) expected.push_back(tth);
  }
  const auto pik = Read_Lines("scan_01-0100-0600.pik");
  std::vector<double> fitted;
  bool in_peaks = false;
  for (const std::string& l : pik) {
    if (l.find("Reflection Parameters") != std::string::npos) in_peaks = true;
    else if (in_peaks && !l.empty() && l[0] != '!') fitted.push_back(std::stod(l.substr(0, 14)));
  }
  ASSERT_EQ(fitted.size(), expected.size());
  // The listing's standard deviations of the positions.
  std::vector<double> sigma;
  const auto out = Read_Lines("scan_01_pf.out");
  for (const std::string& l : out)
    if (l.find("Bragg_Pos_") != std::string::npos) {
      // The final report's line: name, free-parameter number, value, standard deviation.
      std::istringstream s(l.substr(l.find("Bragg_Pos_")));
      std::string name;
      int number = 0;
      double value = 0.0, sd = 0.0;
      s >> name >> number >> value >> sd;
      if (l.find("Correlation") == std::string::npos) sigma.push_back(sd);
    }
  ASSERT_EQ(sigma.size(), expected.size());
  for (std::size_t j = 0; j < expected.size(); ++j) {
    EXPECT_GT(sigma[j], 0.0);
    EXPECT_NEAR(fitted[j], expected[j], std::max(3.0 * sigma[j], 2e-4)) << j;
  }
  // One row per peak; the Gaussian peaks of the scan have all their width Gaussian, and the
  // refinement reads the table.
  const auto irf = Read_Lines("scan_01_pf.irf");
  ASSERT_EQ(irf.size(), expected.size() + 2);
  EXPECT_EQ(irf[2].find("******"), std::string::npos) << irf[2];
  Expect_Refinement_Reads("scan_01_pf.irf");
}

TEST_F(Fit_Runs, ProfileFileOfARefinementStartsTheFitFromItsWavelengthsAndResolution) {
  // The peaks found by the peak tool, the tool switched off, then the fitting tool on its
  // peaks: the fit starts from the .prf's Cu Ka1/Ka2 and from the U, V, W and shape of the
  // control file that wrote it, and the peak list names the file where it was read.
  ::unsetenv("KESTRANE");
  const std::string prf = zv_test::Bundled_Prf();
  ASSERT_FALSE(prf.empty());
  for (const char* name : {"pbso4_excluded.prf", "pbso4_excluded.pcr"})
    fs::copy_file(fs::path(prf).parent_path() / name, name, fs::copy_options::overwrite_existing);
  std::ofstream("fit.script") << "answer ok\nmenu 40096\nmenu 40092\nbutton 1\nmenu 40097\nmenu 40095\n"
                                 "menu 40194\nmenu 40150\nbutton 1\nanswer ok\nmenu 40010\nfile peaks.txt\n"
                                 "menu 40005\n";
  const std::string cmd = "KIT_SCRIPT=fit.script '" + std::string(ZORVEK_EXE) + "' pbso4_excluded.prf > out.txt 2> err.txt";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << zv_test::Read_Lines("err.txt").size();
  const auto out = Read_Lines("pbso4_excluded_pf.out");
  const auto line = [&](const std::string& start) {
    for (const std::string& l : out)
      if (l.compare(0, start.size(), start) == 0) return l;
    return std::string();
  };
  EXPECT_EQ(line(" => Wave (A)"), " => Wave (A)               :      1.540560      1.544390");
  EXPECT_EQ(line(" => Kalph2/Kalph1 ratio"), " => Kalph2/Kalph1 ratio    :      0.500000  0");
  // The dialog shows the profile values to five decimals.
  for (const auto& [name, value] : {std::pair{" => Parameter  U ", 0.012263}, std::pair{" => Parameter  V ", -0.00836238},
                                    std::pair{" => Parameter  W ", 0.00608785}, std::pair{" => Parameter Eta0", 0.34258}}) {
    const std::string l = line(name);
    ASSERT_FALSE(l.empty()) << name;
    EXPECT_NEAR(std::stod(l.substr(l.find(':') + 1)), value, 1e-5) << l;
  }
  const auto peaks = Read_Lines("peaks.txt");
  ASSERT_GE(peaks.size(), 3u);
  EXPECT_EQ(peaks[0], "! Data file : " + (scratch_.path() / "pbso4_excluded.prf").string());
  EXPECT_EQ(peaks[1], "! Format    : PRF - profile file");
}

TEST_F(Fit_Runs, AFitWithoutAWavelengthIsRefused) {
  // A pattern that gives no wavelength leaves the dialog's wavelengths at 0: OK refuses them.
  zv_test::Start(z_, {"button 1", "answer ok"});
  Load(std::string(ORVL_TEST_DATA) + "/cw_three_peaks.xys");
  Background({{29.0f, 95.0f}, {32.5f, 110.0f}});
  z_.Store.Profiles[0].conv_const = {};
  z_.Tables.N_Bgr_Points = 2;
  z_.Tables.N_Peaks = 1;
  z_.Tables.Peaks[0] = 29.98f;
  bool cancelled = false;
  zv::Fit_Parameters_Dialog_CW(z_, cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(Recorded("box exclamation|Error Message| The wavelengths Lambda1 and Lambda2 must be above 0 (give that of "
                       "the pattern twice for one line)! -> ok"));
}

TEST_F(Fit_Runs, ProgramFitsTheTimeOfFlightPatternFromItsScript) {
  ::unsetenv("KESTRANE");
  for (const char* f : {"tof_three_peaks.xys", "tof_three_peaks_start.pik"})
    fs::copy_file(fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "tof" / f, f);
  const std::string script = std::string(ZV_EXAMPLES_DIR) + "/zorvek/fit_tof.script";
  const std::string cmd =
      "KIT_SCRIPT='" + script + "' '" + ZORVEK_EXE + "' tof_three_peaks.xys > out.txt 2> err.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Read_Lines("err.txt").size();
  ASSERT_TRUE(fs::exists("tof_three_peaks_pf.out"));
  // The starting file stays; the fitted values go to a peak file of their own.
  ASSERT_TRUE(fs::exists("tof_three_peaks.pik"));
  const auto ref = Reference("tof_three_peaks_fit.txt");
  std::map<std::string, double> listed;
  for (const std::string& l : Read_Lines("tof_three_peaks_pf.out"))
    for (const char* name : {"TOF___Pos_1", "TOF___Pos_2", "TOF___Pos_3"})
      if (l.find(name) != std::string::npos && l.find("Correlation") == std::string::npos) {
        std::istringstream s(l.substr(l.find(name) + std::string(name).size()));
        int number = 0;
        s >> number >> listed[name];
      }
  ASSERT_EQ(listed.size(), 3u);
  // The same peaks as scipy's fit, within their standard deviations.
  for (const auto& [name, value] : listed) EXPECT_NEAR(value, ref.at(name).first, 2.0 * ref.at(name).second) << name;
  // Progress lines on standard output as in the Info Window.
  bool progress = false;
  for (const std::string& l : Read_Lines("out.txt")) progress |= l.rfind(" => Iteration number:", 0) == 0;
  EXPECT_TRUE(progress);
}

TEST_F(Fit_Runs, TwoBackgroundPointsAreRebuiltFromTheRangeAndEveryOtherPeak) {
  z_.Tables.N_Bgr_Points = 2;
  z_.Fit.Fit_X_Init = 10.0f, z_.Fit.Fit_Y_Init = 5.0f, z_.Fit.Fit_X_Fin = 20.0f, z_.Fit.Fit_Y_Fin = 7.0f;
  z_.Tables.N_Peaks = 5;
  for (int k = 0; k < 5; ++k) {
    z_.Tables.Peaks[static_cast<std::size_t>(3 * k)] = 11.0f + k;
    z_.Tables.Peaks[static_cast<std::size_t>(3 * k + 2)] = 6.0f + 0.1f * k;
  }
  zv::Prepare_Fit_Background(z_);
  EXPECT_EQ(z_.Fit.Nbac, 4);
  EXPECT_EQ(z_.Tables.N_Bgr_Points, 4);
  const float expected[8] = {10.0f, 5.0f, 11.0f, 6.0f, 13.0f, 6.2f, 20.0f, 7.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(z_.Tables.Bgr_Points[static_cast<std::size_t>(i)], expected[i]) << i;
  // Three or more are taken as they stand.
  zv::Prepare_Fit_Background(z_);
  EXPECT_EQ(z_.Fit.Nbac, 4);
  EXPECT_FLOAT_EQ(z_.Fit.Fit_X_Fin, 20.0f);
}

TEST_F(Fit_Runs, TimeOfFlightDialogStartsFromTheDetectedWidths) {
  // A range of 10000 and a mean detected width of 10: Sig-1 about 1.80337, refined; every
  // width 0 and fixed; alpha and beta 0 shown as 0.7 and 0.3; a coefficient of 5 is 6000.
  zv_test::Start(z_, {"field 1631 5", "button 1"});
  z_.Tables.N_Bgr_Points = 3;
  const float bgr[6] = {1000.0f, 1.0f, 6000.0f, 1.0f, 11000.0f, 1.0f};
  std::copy(bgr, bgr + 6, z_.Tables.Bgr_Points.begin());
  z_.Tables.N_Peaks = 2;
  z_.Fit.Npeak = 2;
  z_.Fit.Fit_Peaks[0].width = 8.0f;
  z_.Fit.Fit_Peaks[1].width = 12.0f;
  z_.Fit.New_Fit_Peaks = true;
  bool cancelled = true;
  zv::Fit_Parameters_Dialog_TOF(z_, cancelled);
  ASSERT_FALSE(cancelled);
  EXPECT_NEAR(z_.Fit.Fit_Global_Values[3], 1.80337f, 1e-4f);
  EXPECT_EQ(z_.Fit.Fit_Global_Codes[3], 1);
  EXPECT_FLOAT_EQ(z_.Fit.Fit_Global_Values[0], 0.7f);
  EXPECT_FLOAT_EQ(z_.Fit.Fit_Global_Values[1], 0.3f);
  EXPECT_FLOAT_EQ(z_.Fit.D2TOF_Coeff, 6000.0f);
  EXPECT_FALSE(z_.Fit.New_Fit_Peaks);
  EXPECT_FLOAT_EQ(z_.Fit.Fit_Peaks[0].width, 0.0f);
  EXPECT_EQ(z_.Fit.Fit_Peaks[0].codes[2], 0);
  EXPECT_EQ(orvl::Trim_Text(z_.Fit.Fit_Vector.name[9]), "TOF___Pos_1");  // 6 globals + 3 background
  EXPECT_EQ(z_.Fit.Fit_Vector.code[6], 1);  // every background point refined
}

TEST_F(Fit_Runs, EveryBackgroundPointAndPeakHasItsRowInTheDialog) {
  // 130 background points and 310 peaks: more than the 120 and 300 rows the grids once had.
  zv_test::Start(z_, {"button 1"});
  const int32_t nbac = 130, npeak = 310;
  z_.Tables.N_Bgr_Points = nbac;
  for (int32_t i = 0; i < nbac; ++i) {
    z_.Tables.Bgr_Points[static_cast<std::size_t>(2 * i)] = 1000.0f + 10.0f * i;
    z_.Tables.Bgr_Points[static_cast<std::size_t>(2 * i + 1)] = 5.0f + i;
  }
  z_.Tables.N_Peaks = npeak;
  for (int32_t j = 0; j < npeak; ++j) {
    z_.Fit.Fit_Peaks[static_cast<std::size_t>(j)].position = 1001.0f + 4.0f * j;
    z_.Fit.Fit_Peaks[static_cast<std::size_t>(j)].intensity = 100.0f;
  }
  bool cancelled = true;
  zv::Fit_Parameters_Dialog_TOF(z_, cancelled);
  ASSERT_FALSE(cancelled);
  const orvl::LSQ_Parameter_Vector_Type& v = z_.Fit.Fit_Vector;
  EXPECT_FLOAT_EQ(Par(v, 6 + nbac), 5.0f + (nbac - 1));
  EXPECT_EQ(orvl::Trim_Text(v.name[static_cast<std::size_t>(6 + nbac + 6 * (npeak - 1))]), "TOF___Pos_310");
  EXPECT_FLOAT_EQ(Par(v, 7 + nbac + 6 * (npeak - 1)), 1001.0f + 4.0f * (npeak - 1));
  EXPECT_EQ(z_.Fit.Fit_Peaks[static_cast<std::size_t>(npeak - 1)].use, 1);
}

TEST_F(Fit_Runs, ResolutionFilesGiveTheDialogsTheirStartingValues) {
  // Constant wavelength: the wavelengths, the asymmetry and the six widths (U V W X Eta0 Z).
  const std::string cw = scratch_.File("cw.irf", {"Instrument", "WAVE 1.5406 1.5444 0.5", "ASYM 0.02 0.01",
                                                  "0.01 -0.02 0.03 0.004 0.5 0.06"});
  // Time of flight: ALFBT after ALFBE gives alpha and beta.
  const std::string tof = scratch_.File("tof.irf", {"TOF instrument", "D2TOF 7000.0", "SIGMA 1.0 2.0 3.0",
                                                    "ALFBE 0.0 0.04 0.5 0.0", "ALFBT 0.0 0.06 0.9 0.0"});
  zv_test::Start(z_, {"button 1050", "file " + cw, "button 1", "button 1050", "file " + tof, "button 1"});
  z_.Tables.N_Bgr_Points = 3;
  const float bgr[6] = {10.0f, 1.0f, 20.0f, 1.0f, 30.0f, 1.0f};
  std::copy(bgr, bgr + 6, z_.Tables.Bgr_Points.begin());
  z_.Tables.N_Peaks = 1;
  bool cancelled = true;
  zv::Fit_Parameters_Dialog_CW(z_, cancelled);
  ASSERT_FALSE(cancelled);
  const zv::Fit_Setup_Type& f = z_.Fit;
  EXPECT_FLOAT_EQ(f.CW_Lambda1, 1.5406f);
  EXPECT_FLOAT_EQ(f.CW_Lambda2, 1.5444f);
  EXPECT_FLOAT_EQ(f.CW_Ka_Ratio, 0.5f);
  EXPECT_EQ(f.CW_Wave_Mode, 1);
  EXPECT_FLOAT_EQ(f.CW_Asym[0], 0.02f);
  const float globals[6] = {0.01f, -0.02f, 0.03f, 0.06f, 0.5f, 0.004f};  // U V W Z Eta0 X
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(f.Fit_Global_Values[static_cast<std::size_t>(k)], globals[k]) << k;
  EXPECT_FLOAT_EQ(Par(f.Fit_Vector, 7), 0.06f);
  zv::Fit_Parameters_Dialog_TOF(z_, cancelled);
  ASSERT_FALSE(cancelled);
  EXPECT_FLOAT_EQ(f.D2TOF_Coeff, 7000.0f);
  const float tof_globals[5] = {0.9f, 0.06f, 1.0f, 2.0f, 3.0f};
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(f.Fit_Global_Values[static_cast<std::size_t>(k)], tof_globals[k]) << k;
}

TEST_F(Fit_Runs, DialogsRefuseWithoutBackgroundOrPeaks) {
  zv_test::Start(z_, {"answer ok", "answer ok"});
  bool cancelled = false;
  zv::Fit_Parameters_Dialog_CW(z_, cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|ERROR: The background line is not yet selected! -> ok"));
  z_.Tables.N_Bgr_Points = 3;
  zv::Fit_Parameters_Dialog_TOF(z_, cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|ERROR: No peak has been selected! -> ok"));
}

TEST_F(Fit_Runs, FittingToolCommands) {
  zv_test::Start(z_, {"answer ok"});
  z_.Store.N_Profiles = 1;
  z_.Store.Profiles[0].scat_var = "Energy";
  // Only the first "Enable" after "Clear all" resets the tables.
  z_.Tables.N_Peaks = 4;
  zv_test::Command(z_, zv::Cmd_Fit_Clear);
  EXPECT_EQ(z_.Tables.N_Peaks, 0);
  EXPECT_TRUE(z_.Plot.FitCleared);
  zv_test::Command(z_, zv::Cmd_Fit_Enable);
  EXPECT_FALSE(z_.Plot.FitCleared);
  z_.Fit.Npeak = 3;
  zv_test::Command(z_, zv::Cmd_Fit_Enable);
  EXPECT_EQ(z_.Fit.Npeak, 3);
  // A scattering variable the fits do not know.
  zv_test::Command(z_, zv::Cmd_Fit_Start);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Fitting procedure is not available for this type of data -> ok"));
  // Insert then delete: only the delete flag.
  zv_test::Command(z_, zv::Cmd_Peak_Insert);
  zv_test::Command(z_, zv::Cmd_Peak_Delete);
  EXPECT_FALSE(z_.Plot.PeakInsert);
  EXPECT_TRUE(z_.Plot.PeakDelete);
  zv_test::Command(z_, zv::Cmd_Backg_Insert);
  EXPECT_TRUE(z_.Plot.BackgInsert && !z_.Plot.BackgDelete && z_.Plot.PeakDelete);
  EXPECT_TRUE(Recorded("status 0 1 Background allocation: Insert point"));
  // Switching the fitting tool off closes the Info Window of the last fit.
  kit::Write_Scroll_Text(" => Iteration number:      1  Chi2=        1.000000");
  ASSERT_GE(kit::Info_Window(), 0);
  zv_test::Command(z_, zv::Cmd_Fit_Disable);
  EXPECT_EQ(kit::Info_Window(), -1);
}

TEST_F(Fit_Runs, SpectralLines) {
  // Enable with K-beta 0 opens the dialog; Cu is selected from 1.5406; an empty K-beta
  // cell keeps the 0, which is refused; then a K-beta is typed.
  zv_test::Start(z_, {"cell 1713 3 1  ", "button 1", "answer ok", "cell 1713 3 1 1.3922", "button 1"});
  std::array<float, 5>& wave = z_.Store.Profiles[0].conv_const;
  wave = {1.5406f, 1.5444f, 0.0f, 0.0f, 0.0f};
  zv_test::Command(z_, zv::Cmd_Lines_Enable);
  EXPECT_TRUE(z_.Plot.SpectralLines_On);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|One or more values were zeros! -> ok"));
  EXPECT_FLOAT_EQ(wave[0], 1.54059f);  // the Cu row was shown and stored
  EXPECT_FLOAT_EQ(wave[3], 1.3922f);
  EXPECT_EQ(zv::Anode_Entry(1.5406f), 4);
  // The first anode within 0.01 of K-alpha1: 1.55 is still Cu's (0.0094 away), 1.56 none.
  EXPECT_EQ(zv::Anode_Entry(1.55f), 4);
  EXPECT_EQ(zv::Anode_Entry(1.56f), 1);
  EXPECT_EQ(zv::Anode_Entry(0.04f), 1);
  // K-beta toggled twice is off again; Disabled clears every mark.
  zv_test::Command(z_, zv::Cmd_Line_Kbeta);
  EXPECT_EQ(z_.Plot.Show_Kbeta, 1);
  zv_test::Command(z_, zv::Cmd_Line_Kbeta);
  EXPECT_EQ(z_.Plot.Show_Kbeta, 0);
  EXPECT_FALSE(kit::Item_Checked(zv::Cmd_Line_Kbeta));
  zv_test::Command(z_, zv::Cmd_Line_Kalpha1);
  zv_test::Command(z_, zv::Cmd_Lines_Disable);
  EXPECT_EQ(z_.Plot.Show_Kalpha1, 0);
  EXPECT_FALSE(z_.Plot.SpectralLines_On);
  EXPECT_TRUE(Recorded("menu 40216 greyed"));
}

TEST(Anode_Table, AgreesWithTheEmissionLinesOfPeriodictable) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/anode_lines_periodictable.txt");
  ASSERT_TRUE(in);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    std::string symbol;
    double kalpha = 0.0, kbeta = 0.0;
    l >> symbol >> kalpha >> kbeta;
    bool found = false;
    for (const zv::Anode_Lines& a : zv::Anode_Table)
      if (symbol == a.anode) {
        found = true;
        // The weighted K-alpha (2 K-alpha1 + K-alpha2) / 3, and K-beta1, to their sources' digits.
        EXPECT_NEAR((2.0 * a.kalpha1 + a.kalpha2) / 3.0, kalpha, 5e-4) << symbol;
        EXPECT_NEAR(a.kbeta, kbeta, 1.5e-4) << symbol;
        EXPECT_LT(a.kalpha1, a.kalpha2);
      }
    EXPECT_TRUE(found) << symbol;
    ++n;
  }
  EXPECT_EQ(n, 7);
}

}  // namespace
