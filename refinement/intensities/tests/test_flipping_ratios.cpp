// Tests of the flipping-ratio entry of the integrated intensities.
#include <gtest/gtest.h>

#include "library/text/fixed_text.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/intensities/flipping_ratios.hpp"

namespace ks {
namespace {

TEST(FlippingRatios, SimulationRefusesAndLeavesTheRatios) {
  Clear_Read_State();
  Fixed_Table<float, NPHT> ratio;
  ratio(3) = 7.0f;
  SIM_FLIPPING_RATIOS(1, ratio);
  EXPECT_TRUE(PCR_Error);
  EXPECT_NE(PCR_Error_Text.find("flipping-ratio simulation is not available in this build"), std::string::npos);
  EXPECT_EQ(ratio(3), 7.0f);
  Clear_Read_State();
}

}  // namespace
}  // namespace ks
