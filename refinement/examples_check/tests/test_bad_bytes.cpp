// Every console program refuses a damaged line of its example input at that line: one NUL
// byte inside a number of a data line, the line made 1 MiB long by letters inside that
// number, and that number written with a decimal comma. Each run ends with a failure status
// (denvaro's calculator, which reads a file when asked, refuses it and asks again) and a
// message that names the file and the line, without echoing the 1 MiB line, and leaves the
// results of an earlier run as they were. The damaged lines are pinned in
// data/bad_byte_cases.txt by tools/bad_bytes/make_bad_byte_cases.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;

/// One row of the table: a data line of a file of an example and how its program is run.
struct Bad_Line_Type {
  std::string Program, Example, Arguments, Input, File;
  std::size_t Line = 0;
  std::vector<std::string> Results;
  bool Asks = false;     // the program refuses the file at its prompt and asks again
  std::size_t Column = 0;  // the decimal point of the number that is damaged
  std::string Text;      // the line as the example holds it
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

std::vector<Bad_Line_Type> Bad_Lines() {
  std::vector<Bad_Line_Type> rows;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/bad_byte_cases.txt");
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() != 10) {
      ADD_FAILURE() << "bad row: " << line;
      continue;
    }
    Bad_Line_Type r{f[0], f[1], f[2], f[3], f[4], std::stoul(f[5]), {}, f[7] == "asks", std::stoul(f[8]), f[9]};
    for (const std::string& name : Split(f[6], ' '))
      if (!name.empty()) r.Results.push_back(name);
    rows.push_back(r);
  }
  return rows;
}

/// The executable of each program, by name.
const std::map<std::string, std::string>& Executables() {
  static const std::map<std::string, std::string> exes = [] {
    std::map<std::string, std::string> m;
    for (const console_programs::Program_Type& p : console_programs::Programs()) m[p.Name] = p.Exe;
    return m;
  }();
  return exes;
}

/// The damaged line of a kind: "nul", "long" or "comma".
std::string Damaged(const Bad_Line_Type& r, const std::string& kind) {
  if (kind == "nul") return r.Text.substr(0, r.Column) + std::string(1, '\0') + r.Text.substr(r.Column);
  if (kind == "long") return r.Text.substr(0, r.Column) + std::string(std::size_t{1} << 20, 'x') + r.Text.substr(r.Column);
  return r.Text.substr(0, r.Column - 1) + "," + r.Text.substr(r.Column);
}

class Bad_Bytes : public testing::Test {
 protected:
  fs::path root_ = fs::temp_directory_path() / ("ks_bad_bytes_" + std::to_string(::getpid()));
  void SetUp() override { ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
};

TEST_F(Bad_Bytes, EveryReaderRefusesANulByteALongLineAndADecimalCommaAtTheirLine) {
  const std::vector<Bad_Line_Type> rows = Bad_Lines();
  ASSERT_GE(rows.size(), 20u);
  for (const Bad_Line_Type& r : rows) {
    ASSERT_TRUE(Executables().count(r.Program)) << r.Program;
    for (const std::string kind : {"nul", "long", "comma"}) {
      SCOPED_TRACE(r.Program + ", " + r.File + " line " + std::to_string(r.Line) + ", " + kind);
      const fs::path work = root_ / (r.Program + "_" + std::to_string(r.Line) + "_" + kind);
      fs::remove_all(work);
      fs::create_directories(work);
      std::error_code ec;
      fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / r.Example, work, fs::copy_options::recursive, ec);
      ASSERT_FALSE(ec) << ec.message();
      std::vector<std::string> lines = Split(oft::File_Text(work / r.File), '\n');
      ASSERT_LT(r.Line - 1, lines.size());
      const bool crlf = lines[r.Line - 1].ends_with('\r');
      ASSERT_EQ(lines[r.Line - 1].substr(0, r.Text.size()), r.Text) << "the example changed: run the script again";
      lines[r.Line - 1] = Damaged(r, kind) + (crlf ? "\r" : "");
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
      std::ofstream(work / r.File, std::ios::binary) << text;
      // The results of an earlier run, or the file itself when the run would rewrite it.
      std::map<std::string, std::string> earlier;
      for (const std::string& name : r.Results) {
        if (!fs::exists(work / name)) std::ofstream(work / name, std::ios::binary) << "results of an earlier run\n";
        earlier[name] = oft::File_Text(work / name);
      }
      const fs::path screen = root_ / "screen.txt";
      const int status = oft::Run_In(work, "timeout", "120 '" + Executables().at(r.Program) + "' " + r.Arguments,
                                     screen, r.Input.empty() ? "/dev/null" : r.Input);
      const std::string said = oft::File_Text(screen);
      const std::string shown = said.size() > 4000 ? said.substr(0, 2000) + "\n...\n" + said.substr(said.size() - 2000) : said;
      EXPECT_NE(status, 124) << "the run did not end\n" << shown;
      if (r.Asks) {
        EXPECT_EQ(said.find("successfully read"), std::string::npos) << shown;
      } else {
        EXPECT_NE(status, 0) << "a damaged line is refused, never read as another\n" << shown;
      }
      EXPECT_NE(said.find(fs::path(r.File).filename().string()), std::string::npos) << "names the file:\n" << shown;
      const std::regex line_named("line:?\\s*" + std::to_string(r.Line) + "\\b", std::regex::icase);
      EXPECT_TRUE(std::regex_search(said, line_named)) << "names the line:\n" << shown;
      EXPECT_LT(said.size(), std::size_t{64} << 10) << "the screen echoes the 1 MiB line";
      for (const auto& [name, before] : earlier) EXPECT_EQ(oft::File_Text(work / name), before) << name << " was rewritten";
      fs::remove_all(work);
    }
  }
}

}  // namespace
