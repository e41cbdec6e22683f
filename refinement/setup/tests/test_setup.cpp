// The run set-up refuses the run until it is built.
#include "refinement/setup/setup.hpp"

#include <gtest/gtest.h>

#include "refinement/control_file/read_state.hpp"

namespace ks {
namespace {

TEST(Setup, RefusesTheRunWithAMessageNamingTheSetUp) {
  Clear_Read_State();
  WRITE_OUT();
  EXPECT_TRUE(PCR_Error);
  EXPECT_EQ(PCR_Error_Text, " => The run set-up is not available in this build");
}

}  // namespace
}  // namespace ks
