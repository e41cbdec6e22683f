// The structure-file writers that are not built refuse with a message naming the file.
#include <gtest/gtest.h>

#include <string>

#include "refinement/export/result_files.hpp"

namespace {

TEST(ResultFiles, ViewerFileRefusesUntilBuilt) {
  ks::Clear_Export_Error();
  ks::WRITE_VTL(1, 0, 131, 0);
  EXPECT_TRUE(ks::Export_Error);
  EXPECT_NE(ks::Export_Error_Text.find("not available in this build"), std::string::npos);
}

}  // namespace
