// The entries of the integrated intensities refuse with a message naming what is missing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "refinement/intensities/integrated_intensities.hpp"

namespace {

TEST(IntegratedIntensities, EntriesRefuseUntilBuilt) {
  ks::Fixed_Table<float, ks::NPHT> ratio;
  ratio(3) = 7.0f;
  const std::function<void()> calls[] = {[&] { ks::SIM_FLIPPING_RATIOS(1, ratio); }};
  for (const auto& call : calls) {
    ks::Clear_Intensities_Error();
    call();
    EXPECT_TRUE(ks::Intensities_Error);
    EXPECT_NE(ks::Intensities_Error_Text.find("not available in this build"), std::string::npos);
  }
  EXPECT_EQ(ratio(3), 7.0f);
}

}  // namespace
