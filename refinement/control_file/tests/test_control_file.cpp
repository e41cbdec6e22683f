// Until the reader is built, a control file is refused with a message, never read half.
#include <gtest/gtest.h>

#include "refinement/control_file/control_file.hpp"
#include "refinement/profile/resolution_file.hpp"

TEST(ControlFileReader, RefusesWhileNotBuilt) {
  ks::READ_CONTROL_FILE();
  EXPECT_EQ(ks::LINE_READ_STATUS, 100);
  ASSERT_EQ(ks::LINE_READ_MESSAGES.Nlines, 1);
  EXPECT_NE(ks::LINE_READ_MESSAGES.Line[0].find("not available in this build"), std::string::npos);
}

TEST(ControlFileReader, ResolutionFileRefusesWhileNotBuilt) {
  ks::Clear_Read_State();
  ks::READ_IRF(1);
  EXPECT_TRUE(ks::PCR_Error);
  EXPECT_NE(ks::PCR_Error_Text.find("not available in this build"), std::string::npos);
}
