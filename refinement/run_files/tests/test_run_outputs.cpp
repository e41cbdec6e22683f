// Every row of the run's outputs (run_outputs.cpp) is asked by its writer. The sources of the
// refinement program outside run_files/ (tests aside) are read for the calls that ask a row
// (Output_Asked, Output_Name, Output_Names, Open_Output, and the writers' helpers that hand
// the code they are given to one of them): a row whose code no such call names is a file
// whose writer opens it under a condition it decides again, and a fault naming the row. And
// the names that only a row builds (the files of the writers that once opened them by
// themselves) are named by no source outside run_files/: a writer that builds one opens its
// file outside its row. The word of the distance line that asks for bond valences is tested
// by Computes_Bond_Valences alone: no source of the refinement program or of the other
// programs compares it or stores it as a text of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/code_number.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace {

namespace fs = std::filesystem;

/// The helpers that take a code and ask its row for it: a call of one naming a code asks
/// that row. Each must itself hold a call that asks a row.
const std::vector<std::string>& Forwarders() {
  static const std::vector<std::string> names{"Write_Export_File", "Write_By_Option"};
  return names;
}

/// The names of files that only their rows build: the row is the one place their writers
/// take them from.
const std::vector<std::string>& Row_Only_Names() {
  static const std::vector<std::string> names{
      "Log_File_Name",          "Variance_Table_File_Name",    "Variance_Difference_File_Name",
      "Wavelength_Histogram_File_Name", "Laue_Corrections_File_Name", "Orientation_File_Name",
      "Kept_Configuration_File_Name"};
  return names;
}

std::string Text_Of(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  std::string line;
  // Comments are no calls: a line's text from "//" on is dropped.
  while (std::getline(in, line)) text << line.substr(0, line.find("//")) << '\n';
  return text.str();
}

/// The names of the codes of Run_File_Code by their values, as run_files.hpp declares them.
std::map<std::int32_t, std::string> Code_Names(const fs::path& header) {
  std::map<std::int32_t, std::string> names;
  const std::string text = Text_Of(header);
  const std::size_t from = text.find("enum class Run_File_Code");
  const std::size_t to = text.find("};", from);
  std::istringstream body(text.substr(from, to - from));
  static const std::regex item(R"(^\s*(\w+)\s*(=\s*(-?\d+))?\s*,)");
  std::int32_t next = 0;
  for (std::string line; std::getline(body, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, item)) continue;
    const std::int32_t value = m[3].matched ? std::stoi(m[3]) : next;
    names[value] = m[1];
    next = value + 1;
  }
  return names;
}

/// The sources of the writers: the refinement program's, its tests and run_files/ aside.
std::vector<fs::path> Writer_Sources(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root / "refinement")) {
    const std::string file = fs::relative(e.path(), root).generic_string();
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    if (file.find("/tests/") != std::string::npos || file.rfind("refinement/run_files/", 0) == 0) continue;
    files.push_back(e.path());
  }
  return files;
}

/// The statements of `text` (its pieces between semicolons) that ask a row: those holding a
/// call of an asking routine or of a forwarder.
std::vector<std::string> Asking_Statements(const std::string& text) {
  static const std::regex asking = [] {
    std::string calls = "Output_Asked|Output_Names?|Open_Output";
    for (const std::string& f : Forwarders()) calls += "|" + f;
    return std::regex("\\b(" + calls + ")\\s*\\(");
  }();
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string statement = text.substr(start, end - start);
    if (std::regex_search(statement, asking)) found.push_back(statement);
    start = end + 1;
  }
  return found;
}

// The scan's own rules: a call in a statement asks, a comment does not, a forwarder does.
TEST(Run_Output_Writers, TheScanFindsTheCodesOfAskingCalls) {
  const std::vector<std::string> asked = Asking_Statements(
      "  x = 1;\n  if (const auto n = Output_Name(Run_File_Code::Log,\n {m, s, g})) open(*n);\n"
      "  Open_Unit(u, Run_File_Code::Orientations);\n"
      "  for (const Run_File_Code code : {Run_File_Code::Fourier}) {\n (void)Open_Output(code, at, r, s);\n"
      "  Write_By_Option(m, g, r, e, s, Run_File_Code::Flipping_Reflections, p, out);\n");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_NE(asked[0].find("Run_File_Code::Log"), std::string::npos);
  EXPECT_NE(asked[1].find("Run_File_Code::Fourier"), std::string::npos);
  EXPECT_NE(asked[2].find("Run_File_Code::Flipping_Reflections"), std::string::npos);
  std::ofstream("commented.cpp") << "int a; // Output_Asked(Run_File_Code::Log, at);\n";
  EXPECT_TRUE(Asking_Statements(Text_Of("commented.cpp")).empty()) << "a commented call asks nothing";
  fs::remove("commented.cpp");
}

TEST(Run_Output_Writers, EveryRowIsAskedByItsWriter) {
  const fs::path root = ORVL_SOURCE_DIR;
  const std::map<std::int32_t, std::string> names = Code_Names(root / "refinement/run_files/run_files.hpp");
  std::vector<std::string> asking;
  std::vector<std::string> faults;
  for (const fs::path& path : Writer_Sources(root)) {
    const std::string text = Text_Of(path);
    for (const std::string& s : Asking_Statements(text)) asking.push_back(s);
    const std::string file = fs::relative(path, root).generic_string();
    for (const std::string& name : Row_Only_Names())
      if (std::regex_search(text, std::regex("\\b" + name + "\\b")))
        faults.push_back(file + " builds " + name + ", the name of a file that only its row names: the writer opens "
                                                    "it outside its row");
  }
  for (const ks::Run_File_Code code : ks::Output_Codes()) {
    const auto name = names.find(ks::Code_Number(code));
    ASSERT_NE(name, names.end()) << "no name for the code " << ks::Code_Number(code);
    const std::regex named("\\bRun_File_Code::" + name->second + "\\b");
    bool asked = false;
    for (const std::string& s : asking) asked = asked || std::regex_search(s, named);
    if (!asked)
      faults.push_back("the row " + name->second + " (" + ks::Output_File_Text(code) +
                       ") is asked by no writer: its writer opens its file under a condition of its own");
  }
  // A forwarder that asks no row would make every call of it count for nothing.
  for (const std::string& f : Forwarders()) {
    bool defined = false;
    for (const fs::path& path : Writer_Sources(root)) {
      const std::string text = Text_Of(path);
      const std::regex definition("\\b" + f + "\\s*\\([^;{]*\\)\\s*\\{[^}]*\\b(Output_Asked|Output_Names?|Open_Output)\\s*\\(");
      defined = defined || std::regex_search(text, definition);
    }
    if (!defined) faults.push_back("the forwarder " + f + " asks no row");
  }
  for (const std::string& f : faults) ADD_FAILURE() << f;
  EXPECT_GE(names.size(), ks::Output_Codes().size());
}

TEST(Run_Output_Writers, TheBondValenceWordIsTestedInOnePlace) {
  const fs::path root = ORVL_SOURCE_DIR;
  static const std::regex word(R"([!=]=\s*"BVS"|"BVS"\s*[!=]=|=\s*"BVS"\s*;)");
  for (const char* top : {"refinement", "programs"})
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      const std::string file = fs::relative(e.path(), root).generic_string();
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp") || file.find("/tests/") != std::string::npos) continue;
      if (file == "refinement/dims/phase_tables.hpp") continue;  // where the word is said
      if (std::regex_search(Text_Of(e.path()), word))
        ADD_FAILURE() << file << " tests the word BVS itself: Computes_Bond_Valences and Bond_Valence_Word say it";
    }
}

}  // namespace
