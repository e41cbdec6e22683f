// The fixed-length texts on ordinary strings.
#include "library/text/fixed_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvl {
namespace {

// An error text of a fixed length keeps the reason that ends it and the name of the file: a
// long path loses its middle.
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
      {" => Error (" + std::string(40, 'r') + ")", 20, " => Error (rrrrrrrrr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Message_Within(c.Text, c.Most), c.Expected) << c.Text;
    EXPECT_LE(Message_Within(c.Text, c.Most).size(), c.Most);
  }
}

}  // namespace
}  // namespace orvl
