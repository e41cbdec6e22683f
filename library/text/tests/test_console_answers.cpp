// The answers of the console: a line of up to 1 MiB is an answer, a longer one stops the
// program saying so (read no further than one character past the bound), and a wait for
// Enter ends at such a line as at a short one.
#include "library/text/console_answers.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "library/text/program_stop.hpp"
#include "library/text/text_lines.hpp"

namespace orvl {
namespace {

TEST(Console_Answers, AnAnswerIsBoundedAsALineOfAFile) {
  const std::string longest(Max_Console_Line, 'x');
  std::istringstream in(longest + "\nnext\n" + longest + "y" + std::string(100, 'z') + "\nlast\n");
  std::string line;
  ASSERT_TRUE(Get_Answer_Line(in, line));
  EXPECT_EQ(line, longest);
  ASSERT_TRUE(Get_Answer_Line(in, line));
  EXPECT_EQ(line, "next");
  try {
    Get_Answer_Line(in, line);
    ADD_FAILURE() << "an answer past the bound is refused";
  } catch (const Program_Stop& stop) {
    EXPECT_EQ(stop.Status, 1);
    EXPECT_FALSE(stop.Finish_Prompt);
    EXPECT_EQ(stop.Lines, (std::vector<std::string>{"", " => " + Answer_Too_Long_Text()}));
  }
  EXPECT_EQ(line.size(), Max_Console_Line + 1) << "read no further than one past the bound";
  EXPECT_EQ(Answer_Too_Long_Text(),
            "Error reading the answer on the standard input: it holds more than the 1048576 characters a line of this "
            "file may hold");
}

TEST(Console_Answers, AWaitEndsAtALineOfAnyLength) {
  std::istringstream in(std::string(3 * Max_Console_Line, 'x'));
  Wait_For_Enter(in);
  EXPECT_TRUE(in.good()) << "the wait read no further than the bound";
  std::istringstream none("");
  Wait_For_Enter(none);
}

}  // namespace
}  // namespace orvl
