// Tests of the control-file writer.
#include <gtest/gtest.h>

#include "refinement/control_file/read_state.hpp"
#include "refinement/writer/control_file_writer.hpp"

namespace ks {
namespace {

TEST(ControlFileWriter, RefusesUntilBuilt) {
  Clear_Read_State();
  WRITE_PCR();
  EXPECT_TRUE(PCR_Error);
  EXPECT_NE(PCR_Error_Text.find("is not available in this build"), std::string::npos);
}

}  // namespace
}  // namespace ks
