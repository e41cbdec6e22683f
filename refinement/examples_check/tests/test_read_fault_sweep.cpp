// ks2k on every example of examples/ that has a control file, and every console program on
// its example, with each read of each of their input files made to fail in turn with
// "Input/output error", as a disk or a network mount that times out does (failing_calls.hpp).
// Whatever read fails, the run must end with a failure status (not a signal), with a message
// that names the file and the reason; every input, the control file among them, must be as
// it was; no result may be written from the damaged input (a file the unfailed run writes is
// left only as that run writes it, one written before the damaged file was read); a listing,
// the record of the run, must not end as the listing of a run that went well ends; and no
// temporary file may be left. The inputs are the files of the example that the run reads,
// its standard input among them, and the data bases it reads from the installation folder.
// Every read of a file is failed in turn, up to Every_Read_Up_To reads; of a file read more
// often (the magnetic data base, 6 MB), the first and the last reads and a stride between.
// The second test fails each open of each input in turn, as a file that may not be read
// (EACCES: mode 000, another user's file), a disk that fails (EIO) and a process out of
// descriptors (EMFILE) fail it, with the same checks and the reason of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

#include "console_programs.hpp"
#include "failing_calls.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace fc = failing_calls;
namespace oft = output_fault_test;
using console_programs::Program_Type;

/// A file read this often or less has each of its reads failed in turn.
constexpr std::size_t Every_Read_Up_To = 64;
/// Of a file read more often: its first reads, its last reads, and a stride between that
/// keeps about as many again.
constexpr std::size_t First_Reads = 24, Last_Reads = 8, Reads_Between = 32;

/// A program on its example, as a parameter of the sweep.
struct Read_Sweep_Type {
  Program_Type Program;
};

using console_programs::Is_Listing;
using console_programs::Listed_Faults;
using console_programs::Sweep_Name;

void PrintTo(const Read_Sweep_Type& s, std::ostream* os) { *os << Sweep_Name(s.Program); }

/// ks2k on each example folder that holds a control file, then every other console program on
/// its own example.
std::vector<Read_Sweep_Type> Sweeps() {
  std::vector<Read_Sweep_Type> sweeps;
  // The table holds the names of the examples as texts that live as long as the program.
  static std::set<std::string> examples;
  for (const auto& e : fs::directory_iterator(fs::path(ORVL_SOURCE_DIR) / "examples"))
    if (e.is_directory()) examples.insert(e.path().filename().string());
  for (const std::string& example : examples)
    for (const auto& f : fs::directory_iterator(fs::path(ORVL_SOURCE_DIR) / "examples" / example)) {
      if (f.path().extension() != ".pcr") continue;
      const std::string job = f.path().stem().string();
      sweeps.push_back({{"ks2k", KS2K_EXE, example.c_str(), job, "", {}, {}, job + ".pcr", {job + ".out", job + ".sum"}}});
    }
  for (const Program_Type& p : console_programs::Programs())
    if (std::string_view(p.Name) != "ks2k") sweeps.push_back({p});
  return sweeps;
}


/// The regular files below `folder`, by their names relative to it, with their texts.
std::map<std::string, std::string> Texts_Below(const fs::path& folder) {
  std::map<std::string, std::string> texts;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) texts[e.path().lexically_relative(folder).string()] = oft::File_Text(e.path());
  return texts;
}

/// The lines of `text` that hold more than blanks, the digits of each made alike (the dates
/// and times of two runs differ).
std::vector<std::string> Masked_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    for (char& c : line)
      if (std::isdigit(static_cast<unsigned char>(c))) c = '#';
    lines.push_back(line);
  }
  return lines;
}

/// The line by which a program's listing says that its run went well, where the last line of
/// the listing of a run that went well does not say it (a closing box, a line of times): ""
/// for a log of calculations that has no such line.
const std::map<std::string, std::string>& Success_Lines() {
  static const std::map<std::string, std::string> lines{
      {"fourier", "Fourier Program finished OK"}, {"obtaris", "Program Obtaris finished normally"}, {"denvaro", ""}};
  return lines;
}

/// The results a failed run may leave whole but with other numbers than the unfailed run's,
/// by design: obtaris' sums of numors, which leave out a numor that could not be read, say
/// so and fail the run.
const std::set<std::pair<std::string, std::string>>& Whole_With_Other_Numbers() {
  static const std::set<std::pair<std::string, std::string>> files{{"obtaris", "belsk_sum_0001.xys"},
                                                                   {"obtaris", "belsk_time_0001.dat"}};
  return files;
}

/// `text` with every digit made alike.
std::string Without_Digits(std::string text) {
  for (char& c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) c = '#';
  return text;
}

/// An input of a run: a file that the run reads, by its name in the work folder (relative)
/// or, outside it, its whole path; and how many reads the run without a failure made of it.
struct Input_Type {
  std::string Name;
  bool In_Work = true;
  std::size_t Reads = 0;
  std::size_t Opens = 0;
};

/// The reads of `input` to fail: all, or the first and the last ones and a stride between.
std::vector<std::size_t> Reads_To_Fail(const Input_Type& input) {
  std::vector<std::size_t> chosen;
  const std::size_t n = input.Reads;
  if (n <= Every_Read_Up_To) {
    for (std::size_t k = 1; k <= n; ++k) chosen.push_back(k);
    return chosen;
  }
  const std::size_t stride = (n - First_Reads - Last_Reads) / Reads_Between + 1;
  for (std::size_t k = 1; k <= n; ++k)
    if (k <= First_Reads || k > n - Last_Reads || (k - First_Reads) % stride == 0) chosen.push_back(k);
  return chosen;
}

class Read_Fault_Sweep : public testing::TestWithParam<Read_Sweep_Type> {
 protected:
  void SetUp() override {
    ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
    std::string folder = (fs::path(testing::TempDir()) / ("read_fault_sweep_" + Sweep_Name(GetParam().Program) + "_XXXXXX")).string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr) << folder << ": " << std::strerror(errno);
    root_ = fs::canonical(folder);
    ASSERT_NO_FATAL_FAILURE(Reference_Run());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path Lay_Out(const std::string& folder) const {
    std::error_code ec;
    const fs::path work = console_programs::Lay_Out_Example(root_ / folder, GetParam().Program, ec);
    EXPECT_FALSE(ec) << ec.message();
    return work;
  }

  /// The run without a failure: what the folder holds before and after it, and what it reads.
  void Reference_Run() {
    const fs::path work = Lay_Out("reference");
    before_ = Texts_Below(work);
    // The files of the example by their inodes: a file is read under another name too.
    std::map<std::pair<dev_t, ino_t>, std::string> examples;
    for (const auto& [name, text] : before_) {
      struct stat st {};
      if (::stat((work / name).c_str(), &st) == 0) examples[{st.st_dev, st.st_ino}] = name;
    }
    const fc::Traced_Run_Type run =
        fc::Run_Failing_Reads(GetParam().Program, work, root_ / "reference" / "screen.txt", "", 0, 0, fc::Run_Bound);
    refusal_ = run.Refusal;
    if (!refusal_.empty()) return;
    ASSERT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0)
        << oft::File_Text(root_ / "reference" / "screen.txt");
    after_ = Texts_Below(work);
    const fs::path databases = fs::canonical(fs::path(ORVL_SOURCE_DIR) / "Databases");
    std::map<std::string, Input_Type> inputs;
    for (const fc::Call_Type& c : run.Calls) {
      Input_Type input;
      if (const auto it = examples.find({c.Device, c.Inode}); it != examples.end())
        input.Name = it->second;
      else if (!fs::path(c.Path).lexically_relative(databases).string().starts_with(".."))
        input = {c.Path, false, 0};
      else
        continue;
      Input_Type& counted = inputs.try_emplace(input.Name, input).first->second;
      (c.Kind == fc::Call_Kind::Open ? counted.Opens : counted.Reads)++;
    }
    // A file that is opened but never read (looked at, or read through another name) is no
    // input of the run.
    for (const auto& [name, input] : inputs)
      if (input.Reads > 0) inputs_.push_back(input);
  }

  /// Everything wrong with the run `run` in `work` whose read of `input` failed, one line each.
  /// A read of the file under another name is the check of a file that the run replaces
  /// (the control file, swapped aside by its replacement, read to tell whether it is still
  /// the one the run read): the run's results are sound, and may be left as a run that
  /// went well leaves them, the model of the control file in its .new file.
  std::vector<std::string> Faults(const fc::Traced_Run_Type& run, const fs::path& work, const std::string& screen,
                                  const Input_Type& input, int error = EIO) const {
    const bool check = input.In_Work && fs::path(run.Calls[run.Failed - 1].Path) != work / input.Name;
    const Program_Type& p = GetParam().Program;
    std::vector<std::string> faults;
    if (run.Timed_Out) faults.push_back("did not end in time");
    if (!WIFEXITED(run.Status))
      faults.push_back("ended by signal " + std::to_string(WIFSIGNALED(run.Status) ? WTERMSIG(run.Status) : -1));
    else if (WEXITSTATUS(run.Status) == 0)
      faults.push_back("exit status 0");
    const std::map<std::string, std::string> now = Texts_Below(work);
    std::string said = screen;
    for (const std::string& l : p.Followed)
      if (now.count(l)) said += now.at(l);
    const std::string reason = std::strerror(error);
    if (said.find(reason) == std::string::npos) faults.push_back("no message gives the reason \"" + reason + "\"");
    // The standard input is the standard input to the program, whatever file it comes from.
    const std::string name = fs::path(input.Name).filename().string();
    if (input.Name != p.Input && said.find(name) == std::string::npos) faults.push_back("no message names " + name);
    std::set<std::string> names;
    for (const auto& [n, t] : now) names.insert(n);
    for (const auto& [n, t] : before_) names.insert(n);
    for (const std::string& n : names) {
      if (oft::Is_Temporary_Name(fs::path(n).filename().string())) {
        faults.push_back("left the temporary file " + n);
        continue;
      }
      const auto is = now.find(n), was = before_.find(n), whole = after_.find(n);
      if (is == now.end()) {
        faults.push_back(n + " is gone");
        continue;
      }
      if (was != before_.end() && is->second == was->second) continue;
      // The results of a run whose check failed are those of a run that read its inputs whole
      // (a search seeded by the clock gives others each time): what the unfailed run writes,
      // the model of the control file in its .new file.
      if (check && (whole != after_.end() || n == fs::path(p.Read).stem().string() + ".new")) continue;
      if (Is_Listing(p, n)) {
        // The record of a run whose results are sound says how it ended.
        if (check) continue;
        // The line by which the unfailed run's listing ends says that the run went well,
        // unless the program has a line of its own to say it.
        const std::vector<std::string> lines = Masked_Lines(is->second);
        const std::vector<std::string> ends = whole == after_.end() ? std::vector<std::string>() : Masked_Lines(whole->second);
        const auto own = Success_Lines().find(p.Name);
        const std::string success = own != Success_Lines().end() ? own->second : ends.empty() ? std::string() : ends.back();
        if (!success.empty() && std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
              return l.find(success) != std::string::npos;
            }))
          faults.push_back(n + " ends as the listing of a run that went well (\"" + success + "\")");
        continue;
      }
      if (was != before_.end()) {
        faults.push_back(n + " is changed");
        continue;
      }
      if (whole != after_.end() && Whole_With_Other_Numbers().count({p.Name, n}) &&
          Without_Digits(is->second) == Without_Digits(whole->second))
        continue;
      if (whole == after_.end() || whole->second != is->second)
        faults.push_back(n + " is written from the damaged input (" + std::to_string(is->second.size()) + " bytes)");
    }
    return faults;
  }

  fs::path root_;
  std::string refusal_;
  std::map<std::string, std::string> before_, after_;
  std::vector<Input_Type> inputs_;
};

TEST_P(Read_Fault_Sweep, EachFailedReadEndsTheRunNamingTheFileAndTheReasonAndWritesNothingFromIt) {
  if (!refusal_.empty()) GTEST_SKIP() << "The reads of a program cannot be traced and failed here: " << refusal_;
  ASSERT_FALSE(inputs_.empty()) << "the run reads no input file";
  std::vector<std::string> faults;
  std::size_t runs = 0, reads = 0;
  std::string figures;
  for (const Input_Type& input : inputs_) {
    const std::vector<std::size_t> to_fail = Reads_To_Fail(input);
    reads += input.Reads;
    figures += " " + fs::path(input.Name).filename().string() + " " + std::to_string(to_fail.size()) + "/" +
               std::to_string(input.Reads);
    for (const std::size_t n : to_fail) {
      const fs::path work = Lay_Out("failed");
      const fs::path screen = root_ / "failed" / "screen.txt";
      const std::string path = input.In_Work ? (work / input.Name).string() : input.Name;
      const fc::Traced_Run_Type run = fc::Run_Failing_Reads(GetParam().Program, work, screen, path, n, EIO, fc::Run_Bound);
      if (run.Failed == 0) continue;  // this run read the file less often
      ++runs;
      for (const std::string& f : Faults(run, work, oft::File_Text(screen), input))
        faults.push_back("read " + std::to_string(n) + " of " + input.Name + ": " + f);
    }
  }
  std::cout << Sweep_Name(GetParam().Program) << ": " << runs << " runs over " << reads << " reads of " << inputs_.size()
            << " inputs (failed/read:" << figures << ")\n";
  EXPECT_GT(runs, 0u);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << runs << " runs:" << Listed_Faults(faults);
}

/// The reasons an open of an input is failed with: a file that may not be read (mode 000, or
/// another user's), a disk that fails, a process out of descriptors.
constexpr int Open_Errors[] = {EACCES, EIO, EMFILE};

/// The reasons the `n`-th open (from 1, counted over every input) of the sweep `p` is failed with: each of
/// them for every program on its example and ks2k on its first, pbso4_xray; one in turn for
/// ks2k on its other examples, whose files it opens by the same code (the long runs among
/// them, the searches, would take minutes for all three).
std::vector<int> Open_Errors_Of(const Program_Type& p, std::size_t n) {
  if (std::string_view(p.Name) == "ks2k" && std::string_view(p.Example) != "pbso4_xray")
    return {Open_Errors[(n - 1) % std::size(Open_Errors)]};
  return {std::begin(Open_Errors), std::end(Open_Errors)};
}

TEST_P(Read_Fault_Sweep, EachFailedOpenEndsTheRunNamingTheFileAndTheReasonAndWritesNothingFromIt) {
  if (!refusal_.empty()) GTEST_SKIP() << "The opens of a program cannot be traced and failed here: " << refusal_;
  ASSERT_FALSE(inputs_.empty()) << "the run reads no input file";
  std::vector<std::string> faults;
  std::size_t runs = 0, opens = 0;
  std::string figures;
  for (const Input_Type& input : inputs_) {
    const std::size_t earlier = opens;
    opens += input.Opens;
    figures += " " + fs::path(input.Name).filename().string() + " " + std::to_string(input.Opens);
    // Every input is opened by its name, but the standard input, which the run is given open.
    if (input.Name != GetParam().Program.Input) {
      EXPECT_GT(input.Opens, 0u) << input.Name << " is read but never opened";
    }
    for (std::size_t n = 1; n <= input.Opens; ++n)
      for (const int error : Open_Errors_Of(GetParam().Program, earlier + n)) {
        const fs::path work = Lay_Out("failed");
        const fs::path screen = root_ / "failed" / "screen.txt";
        const std::string path = input.In_Work ? (work / input.Name).string() : input.Name;
        const fc::Traced_Run_Type run =
            fc::Run_Failing_Reads(GetParam().Program, work, screen, path, n, error, fc::Run_Bound, fc::Call_Kind::Open);
        if (run.Failed == 0) continue;  // this run opened the file less often
        ++runs;
        for (const std::string& f : Faults(run, work, oft::File_Text(screen), input, error))
          faults.push_back("open " + std::to_string(n) + " of " + input.Name + " failed with \"" + std::strerror(error) +
                           "\": " + f);
      }
  }
  std::cout << Sweep_Name(GetParam().Program) << ": " << runs << " runs over " << opens << " opens of " << inputs_.size()
            << " inputs (opens:" << figures << ")\n";
  EXPECT_EQ(runs > 0, opens > 0);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << runs << " runs:" << Listed_Faults(faults);
}

INSTANTIATE_TEST_SUITE_P(Examples, Read_Fault_Sweep, testing::ValuesIn(Sweeps()),
                         [](const testing::TestParamInfo<Read_Sweep_Type>& info) { return Sweep_Name(info.param.Program); });

}  // namespace
