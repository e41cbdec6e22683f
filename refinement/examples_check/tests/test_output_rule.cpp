// Every program writes its outputs by one rule: each console program of the suite run on
// its example with the names of all its outputs planted beforehand as a link of the user to
// the user's file, a file with another name, a file of the user's group in a setgid folder
// of another group, a link another user made (to root's file, run as root), a link to
// another user's file, a link another user made to a device, a link of the user through a
// folder link another user made (run as root), a link of the user to a file of the longest
// name, a FIFO that a reader waits on, in a folder on which writes fail, on a full file
// system and as a device that takes nothing.
// The same case gives the same answer whichever program writes: written (through the
// user's own link; beside the other name, which keeps the old text; in place into the
// FIFO), or refused with a failure status, a message that says why, and every file that was
// there as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;
using console_programs::Program_Type;
using console_programs::Programs;

/// The folders of one run: the program's ("work") and, apart, where links lead ("there"),
/// and the text each output held before the run (the example's own file, as the control
/// file that ks2k reads and rewrites, or a text of the test).
struct Folders_Type {
  fs::path work, there;
  std::map<std::string, std::string> earlier;
  std::set<std::string> appended;
  const std::string& Earlier(const std::string& n) { return earlier[n]; }
  /// What an output must hold after a run that did not write it: its text as it was, or,
  /// for a file appended to, that text at its start.
  void Expect_Kept(const fs::path& p, const std::string& n) {
    const std::string now = oft::File_Text(p);
    if (appended.count(n))
      EXPECT_EQ(now.substr(0, Earlier(n).size()), Earlier(n)) << n;
    else
      EXPECT_EQ(now, Earlier(n)) << n;
  }
  std::unique_ptr<oft::Small_File_System> small;
  std::unique_ptr<oft::Unwritable_Folder> unwritable;
  std::set<std::string> inputs;  // the outputs that the example holds: the run reads them too
  std::map<std::string, std::unique_ptr<oft::Fifo_Reader>> readers;
};

/// The name of the longest a file may have, ending in `n` (one per output).
std::string Longest_Name(const std::string& n) { return std::string(255 - n.size(), 'l') + n; }

/// A case: how each output name is laid out (false: not possible here), whether the run
/// writes, and what must hold of each output afterwards.
struct Rule_Case_Type {
  const char* What;
  std::function<bool(Folders_Type&, const std::string& name)> Plant;
  std::function<bool(Folders_Type&)> Before_Run;  // after the planting; false: not possible
  bool Written;
  std::function<void(Folders_Type&, const std::string& name)> Check;
  /// What the screen of a refused run says besides the place the refused link leads to (in
  /// the folder "there"): the reason the writer gave; nullptr where the reason is the
  /// system's (a folder on which writes fail, a full disk).
  const char* Reason = nullptr;
};

bool Nothing(Folders_Type&) { return true; }

std::vector<Rule_Case_Type> Cases() {
  const bool root = ::geteuid() == 0;
  return {
      {"a link the user made to the user's own file",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.there / n) << f.Earlier(n);
         fs::create_symlink(f.there / n, f.work / n);
         return true;
       },
       Nothing, true,
       [](Folders_Type& f, const std::string& n) {
         EXPECT_TRUE(fs::is_symlink(f.work / n)) << n;
         EXPECT_NE(oft::File_Text(f.there / n), f.Earlier(n)) << n << ": written through the link";
       }},
      {"a file with another name",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.work / n) << f.Earlier(n);
         fs::create_hard_link(f.work / n, f.there / n);
         return true;
       },
       Nothing, true,
       [](Folders_Type& f, const std::string& n) {
         // A file appended to is refused: appending would change its other name too.
         if (f.appended.count(n))
           EXPECT_EQ(oft::File_Text(f.work / n), f.Earlier(n)) << n;
         else
           EXPECT_NE(oft::File_Text(f.work / n), f.Earlier(n)) << n;
         EXPECT_EQ(oft::File_Text(f.there / n), f.Earlier(n)) << n << ": the other name keeps the old text";
       }},
      {"a link another user made to a file of root (run as root)",
       [root](Folders_Type& f, const std::string& n) {
         std::ofstream(f.there / n) << f.Earlier(n);
         fs::create_symlink(f.there / n, f.work / n);
         return root && oft::Give_Away(f.work / n);
       },
       Nothing, false,
       [](Folders_Type& f, const std::string& n) { EXPECT_EQ(oft::File_Text(f.there / n), f.Earlier(n)) << n; },
       "(a link of another user, to "},
      {"a link to another user's file",
       [root](Folders_Type& f, const std::string& n) {
         std::ofstream(f.there / n) << f.Earlier(n);
         fs::create_symlink(f.there / n, f.work / n);
         return root && oft::Give_Away(f.there / n);
       },
       Nothing, false,
       [](Folders_Type& f, const std::string& n) { EXPECT_EQ(oft::File_Text(f.there / n), f.Earlier(n)) << n; },
       ", which belongs to another user)"},
      {"a link another user made to a private device",
       [](Folders_Type& f, const std::string& n) {
         if (!oft::Make_Memory_Device(f.there / n, 3)) return false;
         fs::create_symlink(f.there / n, f.work / n);
         return oft::Give_Away(f.work / n);
       },
       Nothing, false,
       [](Folders_Type& f, const std::string& n) {
         EXPECT_TRUE(fs::is_symlink(f.work / n)) << n;
         EXPECT_TRUE(fs::is_character_file(f.there / n)) << n;
       },
       "(a link of another user, to "},
      {"a link the user made through a folder link another user made (run as root)",
       [root](Folders_Type& f, const std::string& n) {
         // "shared", in a folder of another user, leads to a folder of root's.
         fs::create_directories(f.there / "secret");
         fs::create_directories(f.there / "other");
         std::ofstream(f.there / "secret" / n) << f.Earlier(n);
         if (!fs::exists(f.there / "other" / "shared"))
           fs::create_directory_symlink(f.there / "secret", f.there / "other" / "shared");
         fs::create_symlink(f.there / "other" / "shared" / n, f.work / n);
         return root && oft::Give_Away(f.there / "other" / "shared");
       },
       Nothing, false,
       [](Folders_Type& f, const std::string& n) {
         EXPECT_TRUE(fs::is_symlink(f.work / n)) << n;
         EXPECT_EQ(oft::File_Text(f.there / "secret" / n), f.Earlier(n)) << n;
       },
       "/other/shared is a link of another user, to "},
      {"a link the user made to a file of the longest name",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.there / Longest_Name(n)) << f.Earlier(n);
         fs::create_symlink(f.there / Longest_Name(n), f.work / n);
         return true;
       },
       Nothing, true,
       [](Folders_Type& f, const std::string& n) {
         EXPECT_TRUE(fs::is_symlink(f.work / n)) << n;
         if (f.appended.count(n))
           EXPECT_GT(oft::File_Text(f.there / Longest_Name(n)).size(), f.Earlier(n).size()) << n << ": appended to";
         else
           EXPECT_NE(oft::File_Text(f.there / Longest_Name(n)), f.Earlier(n)) << n << ": written through the link";
       }},
      {"a FIFO that a reader waits on",
       [](Folders_Type& f, const std::string& n) {
         // An output the run reads first stays a file: its input is another case.
         if (f.inputs.count(n)) {
           std::ofstream(f.work / n) << f.Earlier(n);
           return true;
         }
         f.readers[n] = oft::Fifo_With_Reader(f.work / n);
         return f.readers[n] != nullptr;
       },
       Nothing, true,
       [](Folders_Type& f, const std::string& n) {
         if (f.inputs.count(n)) return;
         EXPECT_NE(f.readers[n]->Stop(), "") << n << ": the reader takes the text";
         EXPECT_TRUE(fs::is_fifo(f.work / n)) << n << ": written in place";
       }},
      {"a file of the user's own group in a setgid folder of another group",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.work / n) << f.Earlier(n);
         fs::permissions(f.work / n, fs::perms(0640));
         return true;
       },
       [](Folders_Type& f) { return oft::Make_Setgid_Folder(f.work); }, true,
       [](Folders_Type& f, const std::string& n) {
         const auto [group, mode] = oft::Group_And_Mode(f.work / n);
         EXPECT_EQ(group, ::getegid()) << n << ": the group of the file, not the folder's";
         EXPECT_EQ(mode, 0640u) << n;
         EXPECT_NE(oft::File_Text(f.work / n), f.Earlier(n)) << n << ": written";
       }},
      {"a folder on which writes fail",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.work / n) << f.Earlier(n);
         return true;
       },
       [](Folders_Type& f) {
         f.unwritable = std::make_unique<oft::Unwritable_Folder>(f.work);
         return f.unwritable->Made();
       },
       false, [](Folders_Type& f, const std::string& n) { f.Expect_Kept(f.work / n, n); }},
      {"a full disk",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.work / n) << f.Earlier(n);
         return f.small && f.small->Mounted();
       },
       [](Folders_Type& f) {
         f.small->Fill();
         return true;
       },
       false, [](Folders_Type& f, const std::string& n) { f.Expect_Kept(f.work / n, n); }},
      {"a device that takes nothing, at the name",
       [](Folders_Type& f, const std::string& n) { return oft::Make_Memory_Device(f.work / n, 7); }, Nothing, false,
       [](Folders_Type& f, const std::string& n) { EXPECT_TRUE(fs::is_character_file(f.work / n)) << n; }},
  };
}

class Output_Rule : public testing::Test {
 protected:
  fs::path root_ = fs::temp_directory_path() / ("ks_output_rule_" + std::to_string(::getpid()));
  void SetUp() override { ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1); }
  void TearDown() override { fs::remove_all(root_); }
};

TEST_F(Output_Rule, EveryProgramGivesTheSameAnswerForEachKindOfOutputName) {
  int runs = 0;
  for (const Rule_Case_Type& c : Cases()) {
    for (const Program_Type& p : Programs()) {
      SCOPED_TRACE(std::string(p.Name) + ", " + c.What);
      Folders_Type f;
      f.work = root_ / "work";
      f.there = root_ / "there";
      fs::remove_all(root_);
      fs::create_directories(f.there);
      if (std::string(c.What) == "a full disk") f.small = std::make_unique<oft::Small_File_System>(f.work, "16m");
      fs::create_directories(f.work);
      const fs::path example = fs::path(ORVL_SOURCE_DIR) / "examples" / p.Example;
      std::error_code ec;
      fs::copy(example, f.work, fs::copy_options::recursive, ec);
      bool planted = !ec;
      f.appended.insert(p.Appended.begin(), p.Appended.end());
      for (const std::string& n : p.Outputs) {
        if (fs::exists(f.work / n)) f.inputs.insert(n);
        f.earlier[n] = fs::exists(f.work / n) ? oft::File_Text(f.work / n) : "earlier text of " + n + "\n";
        fs::remove(f.work / n);
        planted = planted && c.Plant(f, n);
      }
      if (!planted || !c.Before_Run(f)) continue;
      const std::set<std::string> here = oft::Names_In(f.work), elsewhere = oft::Names_In(f.there);
      const fs::path screen = root_ / "screen.txt";
      const int status = oft::Run_In(f.work, p.Exe, p.Arguments, screen, p.Input.empty() ? "/dev/null" : p.Input);
      ASSERT_NE(status, 127) << "the program did not start";
      ++runs;
      f.unwritable.reset();
      // A log refused because it has another name fails the run as every refusal does.
      const bool written = c.Written && !(std::string(c.What) == "a file with another name" && !p.Appended.empty());
      const std::string said = oft::File_Text(screen);
      if (written) {
        EXPECT_EQ(status, 0) << said;
      } else {
        EXPECT_NE(status, 0) << "a refused or failed write is never a success\n" << said;
      }
      // A refusal says why, and names where the refused link leads; a run whose input (an
      // output it reads first) is planted as no file refuses that input first instead.
      bool inputs_read = true;
      for (const std::string& n : f.inputs) inputs_read = inputs_read && fs::is_regular_file(f.work / n);
      if (c.Reason && inputs_read) {
        EXPECT_NE(said.find(c.Reason), std::string::npos) << "the reason of the refusal:\n" << said;
        EXPECT_NE(said.find(f.there.string()), std::string::npos) << "where the link leads:\n" << said;
      }
      for (const std::string& n : p.Outputs) c.Check(f, n);
      // Nothing is made where the links lead, no temporary file is left beside an output,
      // and where nothing could be written nothing new is there.
      const std::set<std::string> now = oft::Names_In(f.work);
      EXPECT_EQ(oft::Names_In(f.there), elsewhere);
      for (const std::string& n : now) {
        EXPECT_FALSE(oft::Is_Temporary_Name(n)) << n;
        for (const std::string& o : p.Outputs) {
          EXPECT_FALSE(n.size() == o.size() + 7 && n.rfind(o + ".", 0) == 0) << n;
        }
      }
      if (f.small || std::string(c.What) == "a folder on which writes fail") {
        EXPECT_EQ(now, here);
      }
      f.small.reset();
    }
  }
  EXPECT_GT(runs, 0);
}

// A limit on the size of a file (ulimit -f 0: no file may take a byte), as a user or a batch
// system sets it: every program fails the run saying "File too large" with a failure status
// of its own (not the signal's 153), keeps every output as it was and leaves no temporary file.
TEST_F(Output_Rule, UnderAFileSizeLimitEveryProgramSaysFileTooLargeAndLeavesNoTemporary) {
  int runs = 0;
  for (const Program_Type& p : Programs()) {
    SCOPED_TRACE(p.Name);
    std::error_code ec;
    const fs::path work = console_programs::Lay_Out_Example(root_, p, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::map<std::string, std::string> earlier = console_programs::Earlier_Outputs(work, p);
    const oft::Limited_Run_Type run =
        oft::Run_With_File_Limit(work, p.Exe, p.Arguments, 0, p.Input.empty() ? "/dev/null" : p.Input);
    ++runs;
    EXPECT_NE(run.Status, 0) << run.Screen;
    EXPECT_LT(run.Status, 128) << "ended by a signal, without a word\n" << run.Screen;
    EXPECT_NE(run.Screen.find("File too large"), std::string::npos) << "the reason:\n" << run.Screen;
    for (const std::string& n : p.Outputs) {
      const std::string now = oft::File_Text(work / n);
      EXPECT_EQ(now.substr(0, earlier[n].size()), earlier[n]) << n << ": kept as it was";
    }
    for (const std::string& n : oft::Names_In(work)) EXPECT_FALSE(oft::Is_Temporary_Name(n)) << n;
  }
  EXPECT_GT(runs, 0);
}

// A disk that fills during the run, once the smaller outputs are written (for ks2k, after
// the control file was rewritten, while the profile file is written): every program fails
// the run saying why, keeps the file it could not write as it was and leaves no temporary
// file; ks2k says that its control file holds the refined model.
TEST_F(Output_Rule, ADiskThatFillsDuringTheRunFailsItWithTheReasonAndKeepsTheFileItCouldNotWrite) {
  int runs = 0;
  for (const Program_Type& p : Programs()) {
    SCOPED_TRACE(p.Name);
    const fs::path work = root_ / "work";
    const auto lay_out = [&] {
      std::error_code ec;
      console_programs::Lay_Out_Example(root_, p, ec);
      EXPECT_FALSE(ec) << ec.message();
    };
    // The outputs of a run on a disk with room enough, and their sizes.
    lay_out();
    const std::string input = p.Input.empty() ? "/dev/null" : p.Input;
    const oft::Limited_Run_Type plain = oft::Run_With_File_Limit(work, p.Exe, p.Arguments, std::size_t{1} << 34, input);
    ASSERT_EQ(plain.Status, 0) << plain.Screen;
    std::map<std::string, std::uintmax_t> size;
    std::vector<std::uintmax_t> sizes;
    for (const std::string& n : p.Outputs) {
      size[n] = fs::is_regular_file(work / n) ? fs::file_size(work / n) : 0;
      sizes.push_back(size[n]);
    }
    std::sort(sizes.begin(), sizes.end());
    const std::uintmax_t largest = sizes.back(), second = sizes.size() > 1 ? sizes[sizes.size() - 2] : 0;
    ASSERT_GT(largest, 1u);
    // Room for every output but the largest.
    const std::uintmax_t room = std::min(largest - 1, (largest + second) / 2);
    lay_out();
    std::map<std::string, std::string> earlier = console_programs::Earlier_Outputs(work, p);
    const oft::Limited_Run_Type full = oft::Run_With_File_Limit(work, p.Exe, p.Arguments, room, input);
    ++runs;
    EXPECT_NE(full.Status, 0) << "a run whose outputs did not all reach the disk never succeeds\n" << full.Screen;
    EXPECT_NE(full.Screen.find("File too large"), std::string::npos) << "the reason:\n" << full.Screen;
    for (const std::string& n : p.Outputs) {
      if (size[n] <= room) continue;
      // A listing in place as it grows holds what of it reached the disk, as after a kill.
      if (std::find(p.Followed.begin(), p.Followed.end(), n) != p.Followed.end()) continue;
      const std::string now = oft::File_Text(work / n);
      if (std::find(p.Appended.begin(), p.Appended.end(), n) != p.Appended.end())
        EXPECT_EQ(now.substr(0, earlier[n].size()), earlier[n]) << n << ": what it held is kept";
      else
        EXPECT_EQ(now, earlier[n]) << n << ": the file that could not be written is as it was";
    }
    for (const std::string& n : oft::Names_In(work)) EXPECT_FALSE(oft::Is_Temporary_Name(n)) << n;
    if (std::string(p.Name) == "ks2k" && oft::File_Text(work / p.Read) != earlier[p.Read]) {
      EXPECT_NE(full.Screen.find("the control file " + p.Read + " holds the refined model"), std::string::npos)
          << "where the model is:\n" << full.Screen;
    }
  }
  EXPECT_GT(runs, 0);
}

}  // namespace
