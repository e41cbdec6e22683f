// output_rule_cases.hpp
// The table of cases every writer of the suite is held to: what lies at an output's name
// (a file with another name, links of the user, of another user and to a device, a folder
// link of another user on the way to the file, a file of the longest name, a file of the
// process's group in a setgid folder of another group, a FIFO, a folder
// that may not be written, a device that takes nothing, a full file system), whether the
// write must succeed, and what must hold after it. A test lays each case out in the folders
// of a Rule_Folders_Type, writes the output its own way and checks the outcome.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/text/tests/output_fault_support.hpp"

namespace output_fault_test {

inline void Put_Text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

/// The folder that holds the output ("work"), a folder apart where links lead ("elsewhere"),
/// and the faults laid over "work" for the time of a case.
struct Rule_Folders_Type {
  fs::path work, elsewhere;
  std::unique_ptr<Unwritable_Folder> unwritable;
  std::unique_ptr<Small_File_System> small;
  std::unique_ptr<Fifo_Reader> reader;
  /// Both folders made empty below `root`.
  void Reset_Folders(const fs::path& root) {
    unwritable.reset();
    small.reset();
    reader.reset();
    work = root / "work";
    elsewhere = root / "elsewhere";
    fs::remove_all(work);
    fs::remove_all(elsewhere);
    fs::create_directories(work);
    fs::create_directories(elsewhere);
  }
  /// After a write of `out` that gave `written` and `error`: it succeeded or failed as
  /// expected, a failure names the file and says `message`, and no file was left or made in
  /// either folder but `out` itself (`here` and `there`: the names before the write).
  void Expect_Outcome(const fs::path& out, bool written, const std::string& error, bool succeeds, const char* message,
                      std::set<std::string> here, const std::set<std::string>& there) {
    EXPECT_EQ(written, succeeds) << error;
    if (succeeds) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(message), std::string::npos) << error;
      EXPECT_NE(error.find(out.string()), std::string::npos) << "names the file: " << error;
    }
    std::set<std::string> now_here = Names_In(work);
    now_here.insert(out.filename().string());
    here.insert(out.filename().string());
    EXPECT_EQ(now_here, here) << "no temporary file is left";
    EXPECT_EQ(Names_In(elsewhere), there);
  }
};

/// A path laid out for a case, and what must hold after the write.
struct Rule_Case_Type {
  const char* What;
  std::function<bool(Rule_Folders_Type&, const fs::path& out)> Lay_Out;  // false: not here
  bool Succeeds;
  const char* Message;  // part of the failure message, besides the name of the file
  std::function<void(Rule_Folders_Type&, const fs::path& out, const std::string& text)> Check;
};

inline std::vector<Rule_Case_Type> Rule_Cases() {
  return {
      {"a file with another name",
       [](Rule_Folders_Type& t, const fs::path& out) {
         Put_Text(out, "old\n");
         fs::create_hard_link(out, t.elsewhere / "other_name");
         return true;
       },
       true, "",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string& text) {
         EXPECT_TRUE(File_Text(out) == text) << "the name holds the new text";
         EXPECT_EQ(File_Text(t.elsewhere / "other_name"), "old\n") << "the other name keeps the old text";
       }},
      {"a link the user made to the user's own file",
       [](Rule_Folders_Type& t, const fs::path& out) {
         Put_Text(t.elsewhere / "own", "old\n");
         fs::create_symlink(t.elsewhere / "own", out);
         return true;
       },
       true, "",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string& text) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_TRUE(File_Text(t.elsewhere / "own") == text) << "the file the link leads to holds the new text";
       }},
      {"a link another user made to a file of the user (root's, run as root)",
       [](Rule_Folders_Type& t, const fs::path& out) {
         Put_Text(t.elsewhere / "roots", "root's\n");
         fs::create_symlink(t.elsewhere / "roots", out);
         return ::geteuid() == 0 && Give_Away(out);
       },
       false, "(a link of another user, to ",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string&) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_EQ(File_Text(t.elsewhere / "roots"), "root's\n");
       }},
      {"a link to another user's file",
       [](Rule_Folders_Type& t, const fs::path& out) {
         Put_Text(t.elsewhere / "theirs", "theirs\n");
         fs::create_symlink(t.elsewhere / "theirs", out);
         return ::geteuid() == 0 && Give_Away(t.elsewhere / "theirs");
       },
       false, "which belongs to another user",
       [](Rule_Folders_Type& t, const fs::path&, const std::string&) {
         EXPECT_EQ(File_Text(t.elsewhere / "theirs"), "theirs\n");
       }},
      {"a link another user made to a device",
       [](Rule_Folders_Type& t, const fs::path& out) {
         if (!Make_Memory_Device(t.elsewhere / "null", 3)) return false;
         fs::create_symlink(t.elsewhere / "null", out);
         return Give_Away(out);
       },
       false, "(a link of another user, to ",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string&) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_TRUE(fs::is_character_file(t.elsewhere / "null"));
       }},
      {"a link the user made to a folder link another user made (run as root)",
       [](Rule_Folders_Type& t, const fs::path& out) {
         // A shared folder ("other") where another user made "shared" lead to a folder of root.
         fs::create_directories(t.elsewhere / "secret");
         fs::create_directories(t.elsewhere / "other");
         Put_Text(t.elsewhere / "secret" / out.filename(), "root's\n");
         fs::create_directory_symlink(t.elsewhere / "secret", t.elsewhere / "other" / "shared");
         fs::create_symlink(t.elsewhere / "other" / "shared" / out.filename(), out);
         return ::geteuid() == 0 && Give_Away(t.elsewhere / "other" / "shared");
       },
       false, "/other/shared is a link of another user, to ",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string&) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_EQ(File_Text(t.elsewhere / "secret" / out.filename()), "root's\n");
         EXPECT_EQ(Names_In(t.elsewhere / "secret"), std::set<std::string>{out.filename().string()});
       }},
      {"a link the user made to a file of the longest name a file may have",
       [](Rule_Folders_Type& t, const fs::path& out) {
         Put_Text(t.elsewhere / std::string(255, 'n'), "old\n");
         fs::create_symlink(t.elsewhere / std::string(255, 'n'), out);
         return true;
       },
       true, "",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string& text) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_TRUE(File_Text(t.elsewhere / std::string(255, 'n')) == text) << "the file holds the new text";
       }},
      {"a file of the process's own group, in a setgid folder of another group",
       [](Rule_Folders_Type& t, const fs::path& out) {
         if (!Make_Setgid_Folder(t.work)) return false;
         Put_Text(out, "old\n");
         // A file made in the folder has the folder's group: this one is given the process's.
         return ::chown(out.c_str(), static_cast<uid_t>(-1), ::getegid()) == 0 && ::chmod(out.c_str(), 0640) == 0;
       },
       true, "",
       [](Rule_Folders_Type&, const fs::path& out, const std::string& text) {
         EXPECT_TRUE(File_Text(out) == text);
         const auto [group, mode] = Group_And_Mode(out);
         EXPECT_EQ(group, ::getegid()) << "the group of the file, not the folder's";
         EXPECT_EQ(mode, 0640u) << "the permissions of the file";
       }},
      {"a FIFO that a reader waits on",
       [](Rule_Folders_Type& t, const fs::path& out) {
         t.reader = Fifo_With_Reader(out);
         return t.reader != nullptr;
       },
       true, "",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string& text) {
         EXPECT_TRUE(t.reader->Stop() == text) << "the reader takes the text";
         EXPECT_TRUE(fs::is_fifo(out)) << "written in place";
       }},
      {"a folder that may not be written",
       [](Rule_Folders_Type& t, const fs::path& out) {
         Put_Text(out, "old\n");
         t.unwritable = std::make_unique<Unwritable_Folder>(t.work);
         return t.unwritable->Made();
       },
       // The folder is named as what refused, not the file, which may be written.
       false, " may not be written: ",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string&) {
         t.unwritable.reset();
         EXPECT_EQ(File_Text(out), "old\n");
       }},
      {"a full disk (a device that takes nothing, at the name)",
       [](Rule_Folders_Type&, const fs::path& out) { return Make_Memory_Device(out, 7); }, false, "",
       [](Rule_Folders_Type&, const fs::path& out, const std::string&) { EXPECT_TRUE(fs::is_character_file(out)); }},
      {"a full file system",
       [](Rule_Folders_Type& t, const fs::path& out) {
         t.small = std::make_unique<Small_File_System>(t.work);
         if (!t.small->Mounted()) return false;
         Put_Text(out, "old\n");
         t.small->Fill();
         return true;
       },
       false, "",
       [](Rule_Folders_Type& t, const fs::path& out, const std::string&) {
         EXPECT_EQ(File_Text(out), "old\n");
         fs::remove(t.work / "filler");
       }},
  };
}

}  // namespace output_fault_test
