// Tests of the rules and checks of the run set-up after the phases.
#include <gtest/gtest.h>

#include "refinement/control_file/read_state.hpp"
#include "refinement/setup/setup_checks.hpp"

namespace ks {
namespace {

TEST(SetupChecks, EntriesNotYetBuiltRefuse) {
  for (auto call : {+[] { WRITE_PHASE_JOB_RULES(1, 1); }, +[] { RIGID_BODY_ANGLES_TO_RADIANS(1); }}) {
    Clear_Read_State();
    call();
    EXPECT_TRUE(PCR_Error);
    EXPECT_NE(PCR_Error_Text.find("is not available in this build"), std::string::npos);
  }
  Clear_Read_State();
}

}  // namespace
}  // namespace ks
