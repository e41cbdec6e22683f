// Lines that no reader takes: a NUL byte anywhere, a number with a decimal comma outside
// comments and titles, a line longer than its reader keeps; lists apart by commas pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/text/line_faults.hpp"
#include "library/text/tests/failing_reads.hpp"

namespace {

using orvl::Decimal_Comma_Word;
using orvl::Text_Line_Problem;

TEST(Line_Faults, DecimalCommaWords) {
  for (const char* word : {"5,417", "-0,25", "+12,5", "3,524(2)", "1,5e-3", "2,0D+01", "1,0"}) EXPECT_TRUE(Decimal_Comma_Word(word)) << word;
  for (const char* word : {"5.417", "1,0,0", "0.5,0.5", "x,y,z", "1/2,1/2", ",5", "5,", "5,4x", "1,5e", "3,5(2", "b,c,a;0,0,0", ""})
    EXPECT_FALSE(Decimal_Comma_Word(word)) << word;
}

TEST(Line_Faults, ProblemsOfALine) {
  const struct {
    std::string line;
    std::size_t length;
    bool numbers;
    std::string problem;  // "" for a line that is read
  } cases[] = {
      {"CELL 5.417 5.417 5.417 90 90 90", 0, true, ""},
      {"CELL 5,417 5.417 5.417 90 90 90", 0, true,
       "the number 5,417 at column 6 is written with a decimal comma: numbers take a decimal point"},
      {"CELL\t5.4 5,4", 0, true, "the number 5,4 at column 10 is written with a decimal comma: numbers take a decimal point"},
      {std::string("ATOM CU 1\0 0", 12), 0, true, "it holds a NUL byte at column 10, which no text holds"},
      {std::string("TITLE at 1\0 K", 13), 0, false, "it holds a NUL byte at column 11, which no text holds"},
      {"TITLE Pyrite at 1,5 K", 0, false, ""},
      {"TITLE " + std::string(300, 't'), 0, false, ""},
      {std::string(300, 'x'), 256, false, "it holds 300 characters, more than the 256 a line of this file may hold"},
      {"CELL 5.4 5.4 5.4 90 90 90 ! was 5,4", 0, true, ""},
      {"ATOM Fe 0.1 0.2 0.3 # site 1,5", 0, true, ""},
      {"TWIN_mat 1,0,0,0,1,0,0,0,1", 0, true, ""},
      {"GEN -x+1/2,y,z+1/2", 0, true, ""},
      {std::string(132, 'a') + "   ", 132, true, ""},
      {std::string(133, 'a'), 132, true, "it holds 133 characters, more than the 132 a line of this file may hold"},
      {std::string(100, 'a') + " !" + std::string(100, 'b'), 132, true, ""},
      {std::string(1 << 20, 'x'), 0, true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Text_Line_Problem(c.line, c.length, c.numbers), c.problem) << c.line.substr(0, 60);
}

// A file with a NUL byte is refused at its first line that holds one, naming the file as given
// and the column; a text file is not, and a file that cannot be read is left to its reader.
TEST(Line_Faults, AFileWithANulByteIsRefusedAtItsLine) {
  using namespace std::string_literals;
  EXPECT_EQ(orvl::Nul_Byte_Refusal({"TITLE a", "SPGR P 1", "KVEC\0 0 0"s, "\0"s}, "/w/a b.smb"),
            "Line 3 of /w/a b.smb cannot be read: it holds a NUL byte at column 5, which no text holds");
  EXPECT_EQ(orvl::Nul_Byte_Refusal({"TITLE a", "", "ATOM Fe 0 0 0 ! \xe9t\xe9"}, "a.smb"), "");
  EXPECT_EQ(orvl::Nul_Byte_Refusal({}, "a.smb"), "");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nul_refusal_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    std::string bytes;
    std::string refusal;
  } files[] = {
      {"TITLE a\r\nSPGR P 1\r\n"s + std::string(64, '\0') + "KVEC 0 0 0\r\n",
       "Line 3 of f cannot be read: it holds a NUL byte at column 1, which no text holds"},
      {"\x7f" "ELF\x02\x01\x01\0\0"s, "Line 1 of f cannot be read: it holds a NUL byte at column 8, which no text holds"},
      {"a\rb\r\0"s, "Line 3 of f cannot be read: it holds a NUL byte at column 1, which no text holds"},
      {"TITLE a\nSPGR P 1\n", ""},
      {"", ""},
  };
  for (const auto& f : files) {
    std::ofstream(dir / "f", std::ios::binary) << f.bytes;
    EXPECT_EQ(orvl::Nul_Byte_File_Refusal((dir / "f").string(), "f"), f.refusal);
  }
  EXPECT_EQ(orvl::Nul_Byte_File_Refusal((dir / "none").string(), "none"), "");
  // A file that is there but cannot be read is refused with the reason of this read: a
  // reader after the look might read it, and take it as good.
  const std::string path = (dir / "f").string();
  EXPECT_EQ(failing_reads::With_Failing_Reads([&] { return orvl::Nul_Byte_File_Refusal(path, "f"); }),
            "Read error on file \"" + path + "\": Input/output error");
  for (const int error : {EACCES, EMFILE})
    EXPECT_EQ(failing_reads::With_Failing_Opens(error, [&] { return orvl::Nul_Byte_File_Refusal(path, "f"); }),
              "Cannot open file \"" + path + "\": " + std::strerror(error));
  EXPECT_EQ(orvl::Nul_Byte_File_Refusal(dir.string(), "dir"), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
