// Tests of the reader of tessivar's input file on its own: the refusals of counts that no
// site or block can have, each named by its file, line and the count as the file gives it.
#include "programs/tessivar/smb_input/smb_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessivar {
namespace {

TEST(SmbInput, CountsBeyondTheLimitsAreRefusedAsWritten) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"SUBL Cu 49", "line 3 of in.smb: 49 sublattices: at most 48 are possible"},
      // Far beyond any integer: said as written, not as an integer it cannot be.
      {"SUBL Cu 7.8e18", "line 3 of in.smb: 7.8e18 sublattices: at most 48 are possible"},
      {"SUBL Cu 1e30", "line 3 of in.smb: 1e30 sublattices: at most 48 are possible"},
      {"SUBL Cu 2.5", "line 3 of in.smb: SUBL needs a label and the number of sublattices"},
      {"SUBL Cu 0", "line 3 of in.smb: SUBL needs a label and the number of sublattices"},
      {"SUBL Cu 1e39", "line 3 of in.smb: SUBL needs a label and the number of sublattices"},
      {"LITTLE_GROUP 7.8e18 1 1", "line 3 of in.smb: the counts of operators and representations cannot be read"},
      {"LITTLE_GROUP 1 7.8e18 1", "line 3 of in.smb: the counts of operators and representations cannot be read"},
  };
  for (const Case& c : cases) {
    Smb_Input_Type in;
    std::string message;
    EXPECT_FALSE(Read_Smb_Input({"SPGR P 1", "KVEC 0 0 0", c.line, "A1  0.1 0.2 0.3"}, "in.smb", in, message))
        << c.line;
    EXPECT_EQ(message, " => Error in " + c.message) << c.line;
  }
}

TEST(SmbInput, SublatticesWithinTheLimitAreRead) {
  Smb_Input_Type in;
  std::string message;
  ASSERT_TRUE(Read_Smb_Input({"SPGR P -1", "KVEC 0 0 0", "SUBL Cu 2.0", "At  0.1 0.2 0.3", "At  0.9 0.8 0.7"},
                             "in.smb", in, message))
      << message;
  ASSERT_EQ(in.Keyword_Lines.size(), 3u);
  const Smb_Line_Type& s = in.Keyword_Lines[2];
  EXPECT_EQ(s.Keyword, Smb_Keyword::Subl);
  EXPECT_EQ(s.Label, "Cu");
  ASSERT_EQ(s.Positions.size(), 2u);
  EXPECT_FLOAT_EQ(s.Positions[1][0], 0.9f);
}

}  // namespace
}  // namespace tessivar
