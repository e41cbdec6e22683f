// The closing prompt returns at the end of the input and after one line.
#include "programs/finish_prompt/finish_prompt.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "library/text/file_units.hpp"

namespace {

TEST(FinishPrompt, WritesThePromptAndReturnsAtTheEndOfInput) {
  testing::internal::CaptureStdout();
  // The standard input of the test is not a console: at its end the wait returns at once.
  std::FILE* in = std::freopen("/dev/null", "r", stdin);
  ASSERT_NE(in, nullptr);
  prompt::FINISH_PROMPT();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "\n => Press <Enter> to finish ...\n");
}

}  // namespace
