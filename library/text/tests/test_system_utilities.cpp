// Directory test and date stamps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <string>

#include "library/text/system_utilities.hpp"
#include "library/text/tests/console_capture.hpp"

using namespace orvl;

namespace {

// True when `text` has the layout `pattern`: '9' stands for any digit, every
// other character for itself.
bool Has_Layout(const std::string& text, const std::string& pattern) {
  // The lengths are compared first, because the loop indexes `pattern` with positions of `text`; a
  // shorter pattern would be read past its end.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters for bytes above 0x7F: where `char` is signed they are negative, and
    // std::isdigit is undefined for negative values other than EOF.
    const bool ok = pattern[i] == '9' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == pattern[i];
    if (!ok) return false;
  }
  return true;
}

// Ten characters of heading, ten of date, eight up to the time and twelve of time make the 40 that
// the tests below expect.
const std::string Stamp_Layout = "#   Date: 99/99/9999  Time: 99:99:99.999";

}  // namespace

TEST(SystemUtilities, DirectoryExists) {
  const auto dir = test::Scratch_Path("orvl_dir");
  std::filesystem::create_directories(dir);
  const std::string d = dir.string();
  EXPECT_TRUE(Directory_Exists(d));
  EXPECT_TRUE(Directory_Exists(d + "/"));
  EXPECT_TRUE(Directory_Exists(d + "\\"));
  EXPECT_TRUE(Directory_Exists(d + "    "));
  EXPECT_FALSE(Directory_Exists(d + "/missing"));
  EXPECT_FALSE(Directory_Exists(""));
  EXPECT_FALSE(Directory_Exists("     "));
  const auto file = dir / "plain.txt";
  { std::ofstream(file) << "x"; }
  EXPECT_FALSE(Directory_Exists(file.string()));
  // Too long for a file name on common file systems: the answer must be false, not an exception.
  EXPECT_FALSE(Directory_Exists(std::string(600, 'a')));
  std::filesystem::remove_all(dir);
}

TEST(SystemUtilities, DateStampTexts) {
  std::string full;
  Write_Date_Time(full);
  EXPECT_EQ(full.size(), 40u);
  EXPECT_TRUE(Has_Layout(full, Stamp_Layout)) << full;
  std::string wide(132, 'x');
  Write_Date_Time(wide);
  EXPECT_EQ(wide.size(), 132u);
  EXPECT_TRUE(Has_Layout(wide.substr(0, 40), Stamp_Layout));
  EXPECT_EQ(wide.substr(40), std::string(92, ' '));
  // A text that already has a length keeps it: 20 characters hold the heading and the date, and
  // the time is cut off.
  std::string narrow(20, ' ');
  Write_Date_Time(narrow);
  EXPECT_TRUE(Has_Layout(narrow, Stamp_Layout.substr(0, 20))) << narrow;
}

TEST(SystemUtilities, DateStampOnUnit) {
  std::string text;
  const std::string out = test::Capture_Stdout([&] { Write_Date_Time(6, text); });
  EXPECT_TRUE(Has_Layout(out, "\n => Date: 99/99/9999  Time: 99:99:99.999\n")) << out;
  // The date starts at 11 on the unit, after the line feed and " => Date: ", but at 10 in the
  // text, after "#   Date: ".
  EXPECT_EQ(out.substr(11, 10), text.substr(10, 10));  // the same moment in both
  EXPECT_EQ(test::Capture_Stdout([] { Write_Date_Time(); }), "");
}
