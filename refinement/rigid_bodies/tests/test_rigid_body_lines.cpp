// test_rigid_body_lines.cpp
// The atom lines of rigid-body phases in the control file: read with their conversions of
// coordinate kind and angle unit, and written back with the angles in degrees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/writer/control_file_writer.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {
namespace {

using test::Text_Of;

namespace fs = std::filesystem;

const float Deg = static_cast<float>(M_PI / 180.0);

class Lines_Test : public ::testing::Test {
 public:
  Run_Type& run = test::Test_Run();
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    dir = fs::temp_directory_path() / ("ks_rbl_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("pbso4.dat") << "data\n";
  }
  void TearDown() override {
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  /// The spherical fixture with its atom lines replaced by `atoms` (`nat` atoms).
  void Read_Atoms(std::int32_t nat, const std::string& atoms) {
    std::string text = Text_Of(fs::path(ORVL_TEST_DATA) / "rbg_spherical.pcr");
    const std::size_t from = text.find("C1     C");
    const std::size_t to = text.find("!-------> Profile");
    text.replace(from, to - from, atoms);
    const std::string nat_line = "   6   0   0 0.0 0.0 0.0   4";
    text.replace(text.find(nat_line), 4, orvl::Fortran_Write("(i4)", nat));
    std::ofstream("job.pcr", std::ios::binary) << text;
    run.Model.JOB_CODE = "job";
    run.Read.CONSOLE_PROMPT = false;
    ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    READ_CONTROL_FILE(run);
    orvl::Close_Unit(1);
  }
  std::string Messages() {
    std::string s;
    for (const auto& l : run.Read.LINE_READ_MESSAGES.Line) s += l + "\n";
    return s;
  }
  float P(std::int32_t row, std::int32_t slot) { return run.Model.ATOM_PARAMS(row, slot).Value; }
  const Atom_Items_Type& Items(std::int32_t row) { return run.Model.Atom_Data_Set(row).Items; }
  /// The atom lines that the writer makes of the phase.
  std::vector<std::string> Written() {
    Pcr_Lines_Type out;
    Phase_Writing_Context_Type c;
    c.Unit = &out;
    c.Phase = 1;
    c.Nat = run.Model.NATM(1);
    WRITE_ATOMS_RIGID(run.Limits, run.Model, run.Lsq, run.Writer, c);
    EXPECT_EQ(out.Refusal, "");
    return out.Lines;
  }
};

std::string First(const char* label, const char* p1_8, const char* p9_16_deg_kind) {
  return std::string(label) + "  C  " + p1_8 + "  0\n 0 0 0 0 0 0 0 0\n" + p9_16_deg_kind + "\n 0 0 0 0 0 0 0\n";
}
std::string Member(const char* label, const char* p9_11) {
  return std::string(label) + "  C  0 0 0 1 1 0 0 0 0\n 0 0 0 0 0\n" + p9_11 + "\n 0 0 0\n";
}

TEST_F(Lines_Test, ConversionRequestsOfTheGroupKind) {
  // Spherical to Cartesian in degrees, for the first atom and the members read after it.
  Read_Atoms(2, First("C1", "0 0 0 1 1 1 30 45", "1.5 90 0  0.1 0.2 0.3  10 0  1 -1") + Member("C2", "1.2 90 90"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(Items(1).Mag, 1);
  EXPECT_EQ(Items(2).Mag, 1);
  EXPECT_NEAR(P(1, 9), 1.5f, 1e-5f);
  EXPECT_NEAR(P(1, 10), 0.0f, 1e-5f);
  EXPECT_NEAR(P(2, 10), 1.2f, 1e-5f);
  EXPECT_NEAR(P(2, 11), 0.0f, 1e-5f);
  // The run holds the orientation angles in radians.
  EXPECT_NEAR(P(1, Atom_Slot::Theta_RGB), 30 * Deg, 1e-6f);
  EXPECT_NEAR(P(1, Atom_Slot::Chi_RGB), 10 * Deg, 1e-6f);
}

TEST_F(Lines_Test, AGroupOpenedUnderALabelOfThreeLetters) {
  // "Hyd1" opens its group as "C1" does: the first-atom lines, its angles in radians.
  Read_Atoms(2, First("Hyd1", "0 0 0 1 1 1 30 45", "1.5 90 0  0.1 0.2 0.3  10 0  1 0") + Member("Hyd2", "1.2 60 45"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_NEAR(P(1, Atom_Slot::Theta_RGB), 30 * Deg, 1e-6f);
  EXPECT_NEAR(P(1, Atom_Slot::Phi_RGB), 45 * Deg, 1e-6f);
  EXPECT_NEAR(P(1, Atom_Slot::Chi_RGB), 10 * Deg, 1e-6f);
  EXPECT_NEAR(P(1, Atom_Slot::Rgb_Internal + 1), 90 * Deg, 1e-6f);
  EXPECT_NEAR(P(2, Atom_Slot::Rgb_Internal + 1), 60 * Deg, 1e-6f);
  EXPECT_NEAR(P(2, Atom_Slot::Rgb_Internal + 2), 45 * Deg, 1e-6f);
  // Written back in degrees, with the layout of a group's first atom.
  const auto lines = Written();
  EXPECT_EQ(lines[2].substr(0, 4), "Hyd1");
  EXPECT_NE(lines[2].find("   30.000   45.000"), std::string::npos) << lines[2];
}

TEST_F(Lines_Test, AnglesGivenInRadians) {
  // DEG -1: the angles are radians as given, held as such, and DEG ends as 1.
  Read_Atoms(2, First("C1", "0 0 0 1 1 1 0.5 0.25", "1.5 1.0 0.2  0.1 0.2 0.3  0.3 0  -1 0") + Member("C2", "1.2 0.7 0.1"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(Items(1).Vek, 1);
  EXPECT_NEAR(P(1, Atom_Slot::Theta_RGB), 0.5f, 1e-6f);
  EXPECT_NEAR(P(1, Atom_Slot::Chi_RGB), 0.3f, 1e-6f);
  EXPECT_NEAR(P(1, 10), 1.0f, 1e-6f);
  EXPECT_NEAR(P(2, 11), 0.1f, 1e-6f);
  EXPECT_NEAR(P(2, 9), 1.2f, 1e-6f);
  // Written in degrees.
  const auto lines = Written();
  EXPECT_NE(lines[2].find("   28.648   14.324"), std::string::npos) << lines[2];
  EXPECT_NE(lines[4].find("  1.50000   57.296   11.459"), std::string::npos) << lines[4];
  // Cylindrical to Cartesian in radians: nothing of the triple is rescaled.
  Read_Atoms(1, First("C1", "0 0 0 1 1 1 0 0", "1 0.5 2  0.1 0.2 0.3  0 0  -1 -21"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(Items(1).Mag, 1);
  EXPECT_NEAR(P(1, 9), std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(P(1, 10), std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(P(1, 11), 2.0f, 1e-6f);
}

TEST_F(Lines_Test, OtherKindsFreeAtomsAndMisplacedMembers) {
  Read_Atoms(2, First("C1", "0 0 0 1 1 1 0 0", "1 2 3  0.1 0.2 0.3  0 0  1 -5") + "Ow  O  0.1 0.2 0.3 1 1 1.6 0 0 0\n 0 0 0 0 0\n"
                " 0.01 0.02 0.03 0 0 0\n 0 0 0 0 0 0\n");
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  EXPECT_EQ(Items(1).Mag, -5);
  EXPECT_EQ(P(1, 10), 2.0f);
  EXPECT_EQ(Items(2).N_t, 2);
  EXPECT_EQ(P(2, Atom_Slot::Beta22), 0.02f);
  EXPECT_EQ(Items(2).Vek, 0);
  Read_Atoms(1, Member("C2", "1 2 3"));
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(Messages().find("The rigid-body atom C2 comes before the first atom of any group of its phase"),
            std::string::npos)
      << Messages();
}

TEST_F(Lines_Test, WriterLayouts) {
  Read_Atoms(3, First("C1", "0 0 0 1 1 1 0.5 0.25", "1.5 1.0 0.2  0.1 0.2 0.3  0.3 0  0 0") +
                    First("N1", "0 0 0 1 1 1 30 60", "1 2 3  0.1 0.2 0.3  90 0  2 5") + Member("N2", "1 2 3"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const auto lines = Written();
  ASSERT_EQ(lines.size(), 2u + 4 + 4 + 4);
  // DEG 0: the run-time format, every real F9.5, the angles as held.
  EXPECT_EQ(lines[2], "C1     C       0.00000  0.00000  0.00000  1.00000  1.00000  1.00000  0.50000  0.25000  0");
  EXPECT_EQ(lines[4], "      1.50000  1.00000  0.20000  0.10000  0.20000  0.30000  0.30000  0.00000     0     0");
  // A kind of no known layout is written with its orientation in degrees and its
  // coordinates as lengths, so that the atom is not lost.
  EXPECT_EQ(lines[6], "N1     C       0.00000  0.00000  0.00000  1.00000  1.00000  1.00000   30.000   60.000  0");
  EXPECT_EQ(lines[8], "      1.00000  2.00000  3.00000  0.10000  0.20000  0.30000   90.000    0.000     2     5");
  EXPECT_EQ(lines[10], "N2     C       0.00000  0.00000  0.00000  1.00000  1.00000           0   0   0         0");
  EXPECT_EQ(lines[12], "      1.00000  2.00000  3.00000");
  // The store keeps its radians: writing twice writes the same.
  EXPECT_EQ(Written(), lines);
  EXPECT_NEAR(P(2, Atom_Slot::Theta_RGB), 30 * Deg, 1e-6f);
}

TEST_F(Lines_Test, AnnealingLimitsOfAnglesGoBackToDegreesOnce) {
  Read_Atoms(1, First("C1", "0 0 0 1 1 1 30 45", "1.5 90 0  0.1 0.2 0.3  10 0  1 0"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  Model_Type& model = run.Model;
  Lsq_Work_Type& lsq = run.Lsq;
  model.RUN_ITEMS.Cry = Run_Job::Annealing;
  model.RUN_ITEMS.Nre = 2;
  lsq.ILI(1) = 1;
  lsq.ILI(2) = 2;
  lsq.NAMPAR(1).Set("PhiIn_C1");
  lsq.NAMPAR(2).Set("ThRGB_C1");
  lsq.VLIM1(1) = 0.5f;
  lsq.VLIM2(1) = 1.0f;
  lsq.DVX(1) = 0.1f;
  lsq.VLIM1(2) = 0.25f;
  lsq.VL_Ch(1) = true;
  lsq.VL_Ch(2) = false;
  Written();
  Written();
  EXPECT_NEAR(lsq.VLIM1(1), 28.6479f, 1e-3f);
  EXPECT_NEAR(lsq.VLIM2(1), 57.2958f, 1e-3f);
  EXPECT_NEAR(lsq.DVX(1), 5.72958f, 1e-4f);
  EXPECT_FALSE(lsq.VL_Ch(1));
  EXPECT_EQ(lsq.VLIM1(2), 0.25f);  // not turned into radians by the set-up
}

}  // namespace
}  // namespace ks
