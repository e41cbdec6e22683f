// Helpers of mirandel's tests: scratch folders, the real fourier run on a copied job,
// file texts, and the headless kit started on a script.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/mirandel/mirandel.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace mv_test {

namespace fs = std::filesystem;

inline std::string Data(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

/// A scratch folder of its own for each use.
inline fs::path Scratch(const std::string& name) {
  const fs::path p = scratch_root::Scratch_Root() / ("mirandel_" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

inline std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> File_Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// A listing of fourier, byte for byte but for the clock of its run (the date and time of
/// its banner and its closing box, and its processor time), which no two runs share.
inline std::string Listing_Text(const fs::path& path) {
  std::string text;
  for (const std::string& line : File_Lines(path)) {
    const bool clock = (line.find("Date:") != std::string::npos && line.find("Time:") != std::string::npos) ||
                       line.find("Cpu Time:") != std::string::npos;
    text += (clock ? std::string("<clock>") : line) + "\n";
  }
  return text;
}

/// The files fourier wrote in `dir` for the job `stem`, by their names: the listing but for
/// its clock, the others byte for byte.
inline std::map<std::string, std::string> Fourier_Outputs(const fs::path& dir, const std::string& stem) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == stem + ".inp" || name == "pyrite.fou" || name == "console.txt") continue;
    out[name] = name == stem + ".fout" ? Listing_Text(entry.path()) : File_Text(entry.path());
  }
  return out;
}

/// Expects the same files with the same contents in `got` as in `want`.
inline void Expect_Same_Outputs(const std::map<std::string, std::string>& want,
                                const std::map<std::string, std::string>& got, const std::string& what) {
  for (const auto& [name, text] : want) {
    ASSERT_TRUE(got.count(name)) << name << " is missing\n" << what;
    EXPECT_TRUE(text == got.at(name)) << name << "\n" << what;
  }
  EXPECT_EQ(want.size(), got.size()) << what;
}

/// The keyword of an instruction line as fourier takes it (its first four characters, in
/// lower case); "end" for the end of the file, where fourier ends the reading too.
inline std::string Keyword_Of(const std::string& line) {
  const std::size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos) return "end";
  std::string key = line.substr(at, 4);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key.rfind("end", 0) == 0 ? "end" : key;
}

inline bool Is_Comment_Line(const std::string& line) {
  const std::size_t at = line.find_first_not_of(' ');
  return at != std::string::npos && line[at] == '!';
}

/// Every comment line of `original` and the keyword of the instruction that follows it
/// (past other comment and blank lines); every comment after the words of an instruction
/// line ("!" after a blank, but in a title) and that instruction's keyword.
inline std::multiset<std::pair<std::string, std::string>> Comments_With_Instructions(const std::vector<std::string>& lines) {
  std::multiset<std::pair<std::string, std::string>> found;
  std::vector<std::string> waiting;
  for (const std::string& line : lines) {
    if (Is_Comment_Line(line)) {
      waiting.push_back(line);
      continue;
    }
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    const std::string key = Keyword_Of(line);
    for (const std::string& c : waiting) found.insert({c, key});
    waiting.clear();
    if (const std::size_t bang = line.find(" !"); bang != std::string::npos && key != "titl")
      found.insert({line.substr(bang + 1), key + " line"});
  }
  for (const std::string& c : waiting) found.insert({c, "end"});
  return found;
}

/// Expects each comment of `original` in `written`, with an instruction of the same
/// keyword after it or on the same line.
inline void Expect_Comments_Kept(const std::vector<std::string>& original, const std::vector<std::string>& written,
                                 const std::string& what) {
  const auto want = Comments_With_Instructions(original), got = Comments_With_Instructions(written);
  for (const auto& [comment, key] : want)
    EXPECT_GE(got.count({comment, key}), want.count({comment, key}))
        << what << ": \"" << comment << "\" with " << key;
}

inline void Write_Text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

/// Runs the real fourier on `stem` in `dir`, standard input at its end; its exit status.
inline int Run_Fourier_In(const fs::path& dir, const std::string& stem) {
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(FOURIER_EXE) + "' '" + stem +
                          "' < /dev/null > console.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

/// A home folder of the tests' own, empty at each use, so that the settings and the last
/// directory that the front reads and writes never touch the user's.
inline fs::path Test_Home() {
  const fs::path home = Scratch("home");
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("KESTRANE");
  return home;
}

/// The kit started headless on `lines`, with `arguments` as the command line; closed at
/// the end of the scope, and the current folder and HOME given back.
struct Headless_Kit {
  fs::path saved = fs::current_path();
  std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  fs::path home;
  Headless_Kit(std::vector<std::string> lines, std::vector<std::string> arguments = {"mirandel"},
               bool fresh_home = true) {
    if (fresh_home) home = Test_Home();
    kit::Start_Kit(kit::Headless_Backend(std::move(lines)), std::move(arguments));
    kit::Use_Resources(mv::Mirandel_Resources());
  }
  ~Headless_Kit() {
    if (kit::Kit_Started()) kit::Close_Kit();
    fs::current_path(saved);
    ::setenv("HOME", saved_home.c_str(), 1);
  }
  Headless_Kit(const Headless_Kit&) = delete;
  Headless_Kit& operator=(const Headless_Kit&) = delete;
};

/// Runs `run` on a headless kit with a main window of 600 x 400 pixels open and the script
/// `lines`, which it must play to its end.
template <typename Run>
void With_Window(std::vector<std::string> lines, Run run) {
  Headless_Kit kit(std::move(lines));
  kit::Window_Layout layout;
  layout.Width = 600;
  layout.Height = 400;
  layout.Style = kit::Style_Status_Bar;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  try {
    run();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

/// The recorded lines that contain `text`.
inline std::vector<std::string> Recorded(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : kit::Headless_Record())
    if (line.find(text) != std::string::npos) out.push_back(line);
  return out;
}

inline bool Was_Recorded(const std::string& text) { return !Recorded(text).empty(); }

/// Every recorded line, for a failure message.
inline std::string Record_Text() {
  std::string s;
  for (const std::string& line : kit::Headless_Record()) s += line + "\n";
  return s;
}

}  // namespace mv_test
