// The entries of the integrated intensities refuse with a message naming what is missing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/integrated_intensities.hpp"

namespace {

TEST(IntegratedIntensities, EntriesRefuseUntilBuilt) {
  ks::Run_Type& run = ks::test::Test_Run();
  ks::Fixed_Table<float, ks::NPHT> ratio;
  ratio(3) = 7.0f;
  const std::function<void()> calls[] = {[&] { ks::SIM_FLIPPING_RATIOS(run, 1, ratio); }};
  for (const auto& call : calls) {
    ks::Clear_Intensities_Error(run);
    call();
    EXPECT_TRUE(run.Intensities.Intensities_Error);
    EXPECT_NE(run.Intensities.Intensities_Error_Text.find("not available in this build"), std::string::npos);
  }
  EXPECT_EQ(ratio(3), 7.0f);
}

}  // namespace
