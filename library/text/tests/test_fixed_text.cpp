// The fixed-length texts on ordinary strings.
#include "library/text/fixed_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvl {
namespace {

// An error text of a fixed length keeps the reason that ends it and the name of the file: a
// long path loses its middle; a text without a reason at its end is cut there.
TEST(Fixed_Text, AMessageCutToItsLengthKeepsItsReasonAndTheFilesName) {
  const std::string path = "/" + std::string(60, 'd') + "/job1.vtl";
  struct Case {
    std::string Text;
    std::size_t Most;
    std::string Expected;
  };
  const Case cases[] = {
      {" => Error opening file: a.vtl (No space left on device)", 150, " => Error opening file: a.vtl (No space left on device)"},
      {" => Error opening file: " + path + " (No space left on device)", 60,
       " => Error openin...dddddd/job1.vtl (No space left on device)"},
      {" => Error opening file: " + path, 30, " => Error opening file: /ddddd"},
      {" => Error (" + std::string(40, 'r') + ")", 20, " => Error (rr...rr)"},
      // A reason longer than half the room: its middle goes too, its parentheses stay.
      {" => Error opening file: " + path + " (KESTRANE is " + path + ")", 60,
       " => Error open...dddd/job1.vtl (KESTRANE is ...ddd/job1.vtl)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Message_Within(c.Text, c.Most), c.Expected) << c.Text;
    EXPECT_LE(Message_Within(c.Text, c.Most).size(), c.Most);
  }
}

// A message longer than a line of a listing: its reason goes on a line of its own, so that
// the line before still ends with the file's name.
TEST(Fixed_Text, AMessageLongerThanALinePutsItsReasonOnALineOfItsOwn) {
  const std::string message = " Error opening the database file: /opt/kst/Databases/ssg_datafile.txt";
  EXPECT_EQ(Message_Lines(message + " (KESTRANE is /opt/kst)", 200),
            std::vector<std::string>{message + " (KESTRANE is /opt/kst)"});
  EXPECT_EQ(Message_Lines(message + " (KESTRANE is /opt/kst)", 80),
            (std::vector<std::string>{message, "   (KESTRANE is /opt/kst)"}));
  const std::vector<std::string> cut = Message_Lines(message + " (KESTRANE is /opt/kst)", 40);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], " Error opening the ...s/ssg_datafile.txt");
  EXPECT_EQ(cut[1], "   (KESTRANE is /opt/kst)");
  for (const std::string& line : Message_Lines(" x (" + std::string(100, 'r') + ")", 40)) EXPECT_LE(line.size(), 40u);
}

}  // namespace
}  // namespace orvl
