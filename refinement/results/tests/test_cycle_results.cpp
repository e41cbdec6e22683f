// Tests of the cycle results.
#include <gtest/gtest.h>

#include "refinement/results/cycle_results.hpp"

namespace ks {
namespace {

TEST(Cycle_Results, RefusesUntilBuilt) {
  Clear_Results_Error();
  CYCLE_RESULTS(1, 0);
  EXPECT_TRUE(Results_Error);
  EXPECT_NE(Results_Error_Text.find("is not available in this build"), std::string::npos);
}

}  // namespace
}  // namespace ks
