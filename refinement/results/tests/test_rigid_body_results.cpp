// Tests of the rigid-body section of the cycle listing: the orientation angles and the
// internal coordinates take their shifts, and are listed in degrees or as stored by the
// angle-unit flag and the description type of each atom.
#include <cmath>
#include <string>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

class Rigid_Body_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.NCY = 1;
    run.Model.RUN_ITEMS.R_at = 1.0f;
    run.Model.RUN_ITEMS.R_an = 0.5f;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    auto& ph = run.Model.Phase_Data_Set(1);
    ph.Items.Jbt = Kind_Of(4);
    ph.Items.ATOM_LINE_LEVEL = 1;
    ph.Cell.Cell_Len = {5.0f, 5.0f, 5.0f};
    run.Model.NATM(1) = 1;
    run.Model.Atom_Data_Set(1) = Atom_Data_Type{};
    run.Model.Atom_Data_Set(1).Label = "C1";
    // Theta (slot 7) and the torsion (slot 11) are refined as parameters 1 and 2.
    run.Model.ATOM_PARAMS(1, Atom_Slot::Theta_RGB) = {0.5f, 11.0f, 1};
    run.Model.ATOM_PARAMS(1, Atom_Slot::Rgb_Internal) = {1.5f, 0.0f, 0};
    run.Model.ATOM_PARAMS(1, Atom_Slot::Rgb_Internal + 1) = {1.0f, 0.0f, 0};
    run.Model.ATOM_PARAMS(1, Atom_Slot::Rgb_Internal + 2) = {2.0f, 21.0f, 2};
    run.Model.ATOM_PARAMS(1, Atom_Slot::Chi_RGB) = {0.25f, 0.0f, 0};
    run.Model.NPAR_REFINED = 2;
    run.Lsq.VX(1) = 0.1f;
    run.Lsq.VX(2) = 0.2f;
    run.Lsq.RJAC(1, 1) = 0.0001f;
    run.Lsq.RJAC(2, 2) = 0.0004f;
  }
  std::string Line_After(const std::string& text, const std::string& head, std::size_t k) {
    const auto lines = Lines_Of(text);
    for (std::size_t i = 0; i + k < lines.size(); ++i)
      if (lines[i].find(head) != std::string::npos) return lines[i + k];
    return "";
  }
};

TEST_F(Rigid_Body_Results, AnglesAndInternalCoordinatesTakeTheirShifts) {
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 1, 0);
  EXPECT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Theta_RGB).Value, 0.6f);       // R_at = 1
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Rgb_Internal + 2).Value, 2.1f);  // R_an = 0.5
}

struct Listing_Case {
  std::int32_t deg, type;
  const char* angles_sum;    // the .sum line of Thet7 and Phi8
  const char* internal_out;  // the first .out line of slots 9 to 11
  const char* internal_sum;  // the first .sum line of slots 9 to 11
};

class Rigid_Body_Listing : public Rigid_Body_Results, public ::testing::WithParamInterface<Listing_Case> {};

TEST_P(Rigid_Body_Listing, AnglesInDegreesByFlagAndType) {
  const Listing_Case& c = GetParam();
  run.Model.Atom_Data_Set(1).Items.Vek = c.deg;
  run.Model.Atom_Data_Set(1).Items.Mag = c.type;
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 1, 0);
  const std::string out = Out(), sum = Sum();
  EXPECT_EQ(Line_After(sum, "            Thet7   sT7    Phi8   sP8", 2), c.angles_sum) << sum;
  EXPECT_EQ(Line_After(out, " Atom        r9       dr9       sr9", 4), c.internal_out) << out;
  EXPECT_EQ(Line_After(sum, " Name     r9     the10     phi11", 3), c.internal_sum) << sum;
}

// Theta 0.6 rad = 34.377 deg, sigma 0.01 rad; the torsion 2.1 rad = 120.321 deg, shift 0.1
// rad, sigma 0.02 rad; the bond angle 1 rad = 57.296 deg.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rigid_Body_Listing,
    ::testing::Values(
        Listing_Case{0, 0, "         0.60000(1000)  0.00000(   0) ",
                     " C1      1.500000  0.000000  0.000000  1.000000  0.000000  0.000000  2.100000  0.100000  0.020000",
                     " C1       1.50000   1.00000   2.10000   0.00000   0.00000   0.00000"},
        Listing_Case{1, 0, "          34.377( 572)    0.000(   0) ",
                     " C1      1.500000  0.000000  0.000000    57.296     0.000     0.000   120.321     5.730     1.146",
                     " C1       1.50000   0.00000    57.296     0.000   120.321     1.146"},
        Listing_Case{1, 1, "          34.377( 572)    0.000(   0) ",
                     " C1      1.500000  0.000000  0.000000     1.000     0.000     0.000     2.100     0.100     0.020",
                     " C1       1.50000   0.00000     1.000     0.000     2.100     0.020"},
        Listing_Case{1, 2, "          34.377( 572)    0.000(   0) ",
                     " C1      1.500000  0.000000  0.000000    57.296     0.000     0.000     2.100     0.100     0.020",
                     " C1       1.50000   0.00000    57.296     0.000     2.100     0.020"}));

}  // namespace
}  // namespace ks
