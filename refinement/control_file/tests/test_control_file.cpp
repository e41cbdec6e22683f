// The control-file reader on hand-written control files: each fixture is read into the
// store and checked field by field; broken copies give status-100 messages naming the line.
#include "refinement/control_file/control_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/profile/resolution_file.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

std::string Fixture_Text(const std::string& name) {
  std::ifstream in(fs::path(ORVL_TEST_DATA) / name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Runs each test in a fresh folder with the control file `job.pcr` written there.
class Reader_Test : public ::testing::Test {
 protected:
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    dir = fs::temp_directory_path() / ("ks_pcr_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  static void Touch(const std::string& name) { std::ofstream(name) << "data\n"; }
  /// Reads `text` as the control file; the data file of the single-pattern layout is "pbso4".
  static void Read(const std::string& text, const std::string& data_file = "pbso4") {
    std::ofstream("job.pcr", std::ios::binary) << text;
    JOB_CODE = "job";
    CONSOLE_PROMPT = false;
    Pattern_Data_Set(1).Data_File = data_file;
    Pattern_Data_Set(1).Data_File_Ext = ".dat";
    ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    READ_CONTROL_FILE();
    orvl::Close_Unit(1);
  }
  static std::string Messages() {
    std::string s;
    for (const auto& l : LINE_READ_MESSAGES.Line) s += l + "\n";
    return s;
  }
};

TEST_F(Reader_Test, SinglePatternLayout) {
  Read(Fixture_Text("single_pattern.pcr"));
  ASSERT_EQ(LINE_READ_STATUS, 0) << Messages();
  EXPECT_TRUE(RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  EXPECT_FLOAT_EQ(RUN_ITEMS.PREVIOUS_CHI2, 2.345f);
  EXPECT_EQ(NPATTERNS, 1);
  EXPECT_EQ(NPHASE, 1);
  EXPECT_TRUE(RUN_ITEMS.Aut);
  EXPECT_FALSE(RUN_ITEMS.Opt);
  EXPECT_EQ(RUN_ITEMS.NCY, 10);
  EXPECT_FLOAT_EQ(RUN_ITEMS.Eps, 0.2f);
  EXPECT_EQ(RUN_ITEMS.Pcr, 1);
  EXPECT_EQ(NPAR_REFINED, 8);
  const Pattern_Data_Type& d = Pattern_Data_Set(1);
  const Pattern_Items_Type& p = d.Items;
  EXPECT_EQ(d.Data_File, "pbso4");
  EXPECT_EQ(p.Job, 0);
  EXPECT_EQ(p.Npr, 5);
  EXPECT_EQ(p.Nba, 6);
  EXPECT_EQ(p.BKG_SIGN, 1);
  EXPECT_EQ(p.Nex, 1);
  EXPECT_EQ(p.Prf, 1);
  EXPECT_EQ(p.Ls2, 4);  // the plot pattern asks for its plot output
  EXPECT_FLOAT_EQ(p.Lambda1, 1.54056f);
  EXPECT_FLOAT_EQ(p.Lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 0.5f);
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
  EXPECT_FLOAT_EQ(d.Background_Position[2], 30.0f);
  EXPECT_FLOAT_EQ(GLOBAL_PARAMS(Global_Slot::Background_Point + 2, 1).Value, 210.0f);
  EXPECT_FLOAT_EQ(GLOBAL_PARAMS(Global_Slot::Background_Point + 3, 1).Code, 21.0f);
  EXPECT_EQ(p.BKG_REFINED, 1);
  EXPECT_FLOAT_EQ(d.Excluded_High[0], 10.0f);
  EXPECT_FLOAT_EQ(GLOBAL_PARAMS(Global_Slot::Zero, 1).Value, -0.02f);
  EXPECT_FLOAT_EQ(GLOBAL_PARAMS(Global_Slot::Zero, 1).Code, 31.0f);
  // The phase
  const Phase_Data_Type& ph = Phase_Data_Set(1);
  EXPECT_EQ(ph.Name, "PbSO4");
  EXPECT_EQ(NATM(1), 2);
  EXPECT_EQ(ph.Items.Dis, 1);
  EXPECT_FLOAT_EQ(ph.Items.ATZ, 1000.0f);
  EXPECT_EQ(ph.Space_Group_Symbol, "P n m a");
  EXPECT_EQ(ph.Space_Group.Number, 62);
  EXPECT_EQ(ph.Items.Laue, 3);
  EXPECT_EQ(ph.Items.Nsym, 4);  // centric at the origin: the operators of positive index
  const Phase_Pattern_Type& pp = Phase_Pattern_Data(1, 1);
  EXPECT_EQ(pp.Items.Contribution, 1);
  EXPECT_EQ(pp.Items.Npr, 5);    // the pattern's
  EXPECT_EQ(pp.Items.Jtyp, 0);   // the pattern's Job
  EXPECT_FLOAT_EQ(pp.PO_Axis[0][2], 1.0f);  // no direction given: (0, 0, 1)
  EXPECT_FLOAT_EQ(pp.Items.Brind, 1.0f);
  // Atoms
  EXPECT_EQ(Atom_Data_Set(1).Label, "Pb");
  EXPECT_EQ(Atom_Data_Set(1).Typ, "PB");
  EXPECT_EQ(Atom_Data_Set(1).Remark, "# CONN Pb   O  ");
  EXPECT_FLOAT_EQ(ATOM_PARAMS(1, Atom_Slot::X).Value, 0.1875f);
  EXPECT_FLOAT_EQ(ATOM_PARAMS(1, Atom_Slot::X).Code, 41.0f);
  EXPECT_FLOAT_EQ(ATOM_PARAMS(1, Atom_Slot::Biso).Code, 61.0f);
  EXPECT_EQ(Atom_Data_Set(2).Items.N_t, 2);
  EXPECT_FLOAT_EQ(ATOM_PARAMS(2, Atom_Slot::Beta12).Value, 0.0004f);
  EXPECT_FLOAT_EQ(ATOM_PARAMS(2, Atom_Slot::Z).Code, 81.0f);
  // Profile
  EXPECT_FLOAT_EQ(PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 1.5f);
  EXPECT_FLOAT_EQ(PHASE_PARAMS(1, Phase_Slot::Scale, 1).Code, 11.0f);
  EXPECT_FLOAT_EQ(PHASE_PARAMS(1, Phase_Slot::Shape1, 1).Value, 1.0e-5f);  // Npr = 5 keeps it above 0
  EXPECT_FLOAT_EQ(PHASE_PARAMS(1, Phase_Slot::U, 1).Value, 0.15f);
  EXPECT_FLOAT_EQ(PHASE_PARAMS(1, Phase_Slot::Pref1, 1).Value, 0.0f);  // Nor = 0, Pref1 below 1 and fixed
  EXPECT_FLOAT_EQ(pp.Pattern_Cell[0], 8.48f);
  EXPECT_FLOAT_EQ(pp.Pattern_Cell[5], 90.0f);
  EXPECT_NEAR(PHASE_PARAMS(1, Phase_Slot::Cell_a, 1).Value, 1.0f / (8.48f * 8.48f), 1e-7);
  EXPECT_FLOAT_EQ(PHASE_PARAMS(1, Phase_Slot::Cell_b, 1).Code, 111.0f);
  EXPECT_NEAR(PHASE_PARAMS(1, Phase_Slot::Cell_gamma, 1).Value, 0.0f, 1e-9);
  EXPECT_EQ(ph.Cell_Info.substr(0, 21), "# at room temperature");
  EXPECT_TRUE(ph.Flag);
  EXPECT_FLOAT_EQ(ph.Cell.Cell_Len[1], 5.398f);
  // Soft distance: bound to both atoms; a zero sigma becomes 1e-5
  const Soft_Distance_Type& sd = ph.Soft_Distance[0];
  EXPECT_EQ(sd.Label[1], "O1");
  EXPECT_EQ(sd.ITnum, 1);
  EXPECT_FLOAT_EQ(sd.Distance, 2.5f);
  EXPECT_FLOAT_EQ(sd.Sigma, 1.0e-5f);
  EXPECT_EQ(sd.Atom[0], 1);
  EXPECT_EQ(sd.Atom[1], 2);
  EXPECT_EQ(RUN_ITEMS.Distance_Calculation, -1);
  // Slots beyond the file keep their defaults
  EXPECT_EQ(Pattern_Data_Set(2).Items.Job, 2);
  EXPECT_EQ(Pattern_Data_Set(80).Items.Npr, 7);
  EXPECT_FLOAT_EQ(Pattern_Data_Set(2).Items.Lambda1, 0.0f);
  EXPECT_FLOAT_EQ(Pattern_Data_Set(5).Items.Thmax, 150.0f);
  EXPECT_EQ(Phase_Data_Set(3).Items.Last_Slot, 97);
  EXPECT_FLOAT_EQ(Phase_Data_Set(3).Items.Max_dst, 2.5f);
}

}  // namespace
}  // namespace ks
