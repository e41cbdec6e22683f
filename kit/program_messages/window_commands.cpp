// kit/program_messages/window_commands.cpp
// The rules of a window's commands: the questions before a model is dropped, run, written or
// read again, and what a window notes of its model's file to tell a change on disk.
#include "kit/window_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/path_names.hpp"

namespace kit {
namespace {

/// `path` absolute and normal, as the window notes the files it writes.
std::string Absolute_Name(const std::string& path) { return Absolute_Normal_Path(path).value_or(path); }

/// Whether `now`, the stamp of a file a window is about to write, is of the model's file that
/// `seen` noted: the same file (device and inode), whatever path leads to it, or the file that
/// now lies where it lay (the model's file saved over by a rename, as editors save).
bool Is_Seen_File(const Model_File_Stamp_Type& now, const Model_File_Stamp_Type& seen) {
  if (!seen.Stamp.Exists) return false;
  const bool same_file =
      now.Stamp.Exists && now.Stamp.Device == seen.Stamp.Device && now.Stamp.Inode == seen.Stamp.Inode;
  return same_file || now.Path == seen.Path;
}

}  // namespace

bool May_Close_Over_Edits(bool modified, const std::function<bool()>& save) {
  if (!modified) return true;
  // Escape and a box closed by its frame answer Cancel: the window stays with its edits.
  switch (Show_Message_Box(
      {kit::Box_Buttons::Yes_No_Cancel, kit::Box_Icon::Question, Save_Modifications_Question, Program_Name(), 1})) {
    case kit::Box_Answer::No: return true;
    case kit::Box_Answer::Yes: return save();
    case kit::Box_Answer::Cancel: break;
  }
  return false;
}

bool May_Run_Model(bool modified, const std::string& path, const std::function<bool()>& save,
                   std::string_view title) {
  if (!modified) return true;
  const std::string shown_title = title.empty() ? Program_Name() : std::string(title);
  if (path.empty()) {
    const std::string text = "The model shown has no file yet: the run reads its model from a file.\r\n"
                             "Save the model before the run?";
    if (Show_Message_Box({kit::Box_Buttons::Ok_Cancel, kit::Box_Icon::Question, text, shown_title, 1}) !=
        kit::Box_Answer::Ok)
      return false;
    return save();
  }
  const std::string text = "The model shown holds edits that are not saved in " + path +
                           ": the run reads the file as it is on disk.\r\n"
                           "Save the edits before the run? (No: the run takes the file without them)";
  switch (Show_Message_Box({kit::Box_Buttons::Yes_No_Cancel, kit::Box_Icon::Question, text, shown_title, 1})) {
    case kit::Box_Answer::No: return true;
    case kit::Box_Answer::Yes: return save();
    case kit::Box_Answer::Cancel: break;
  }
  return false;
}

bool Is_Read_Only_File(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !orvl::File_Is_Read_Only(path))
    return false;
  // A folder that may not be written refuses the write itself, naming the folder.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
  return !ec && ::access(folder.c_str(), W_OK) == 0;
}

bool May_Write_File(const std::string& path, Written_Name name, std::string_view what) {
  std::string question;
  if (Is_Read_Only_File(path)) {
    question = "The " + std::string(what) + " " + path +
               " is read-only: its owner took away the permission to write it.\r\n"
               "Replace it all the same? (it stays read-only)";
  } else if ((name == Written_Name::Program || name == Written_Name::Typed) && std::filesystem::exists(path)) {
    question = "The " + std::string(what) + " " + path + " exists already.\r\nReplace it?";
  } else {
    return true;
  }
  if (Show_Message_Box({kit::Box_Buttons::Yes_No, kit::Box_Icon::Exclamation, question, Program_Name(), 2}) ==
      kit::Box_Answer::Yes)
    return true;
  Info_Message("Nothing was written: " + path + " is left as it is on disk.");
  return false;
}

bool May_Write_File(Written_Files_Type& written, const std::string& path, Written_Name name, std::string_view what) {
  const std::string file = Absolute_Name(path);
  std::vector<std::string>& paths = written.Paths;
  const bool here = std::find(paths.begin(), paths.end(), file) != paths.end();
  const bool made = name == Written_Name::Program || name == Written_Name::Typed;
  if (!May_Write_File(path, here && made ? Written_Name::Own_File : name, what)) return false;
  if (!here) paths.push_back(file);
  return true;
}

bool May_Read_Again(bool modified, const std::string& path, std::string_view question) {
  if (!modified) {
    if (question.empty()) return true;
    return Show_Message_Box({kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, std::string(question),
                             Program_Name(), 1}) == kit::Box_Answer::Yes;
  }
  const std::string asked =
      question.empty() ? orvl::Shown_File_Name(path) + " was changed on disk.\r\nRead it again?" : std::string(question);
  const std::string text = asked + "\r\nThe edits not saved would be lost (No keeps them, and the file as it is on disk).";
  return Show_Message_Box({kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, text, Program_Name(), 2}) ==
         kit::Box_Answer::Yes;
}

Model_File_Stamp_Type Stamp_Of_Model_File(const std::string& path) {
  const std::string file = Absolute_Name(path);
  return {file, orvl::Stamp_Of_File(file)};
}

Model_File_Stamp_Type Stamp_Of_Written_Model_File(const std::string& path) {
  const Model_File_Stamp_Type written = Stamp_Of_Model_File(path);
  if (const std::string unread = Unstamped_File_Text(written); !unread.empty())
    Error_Message(path + " was written, but could not be read back to tell later whether it changes on disk (" + unread +
                  "): the next save of the model asks first");
  return written;
}

std::string Unstamped_File_Text(const Model_File_Stamp_Type& stamp) {
  if (stamp.Stamp.Open_Error != 0) return orvl::Unopened_File_Text(stamp.Path, stamp.Stamp.Open_Error);
  if (stamp.Stamp.Read_Error != 0) return orvl::Read_Failure_Text(stamp.Path, stamp.Stamp.Read_Error);
  return {};
}

namespace {

/// May_Write_Over_Newer, with `now` the stamp of the file there now.
bool May_Write_Over_Newer_Than(const std::string& path, const Model_File_Stamp_Type& seen, std::string_view changed_by,
                               const Model_File_Stamp_Type& now) {
  if (!May_Write_File(path, Written_Name::Own_File)) return false;
  if (!seen.Stamp.Exists) return true;
  // A file that could not be read tells nothing of a change: it is asked for as a changed one.
  const std::string unread = Unstamped_File_Text(now);
  if (unread.empty() && (!now.Stamp.Exists || !Is_Seen_File(now, seen) || now.Stamp == seen.Stamp)) return true;
  const std::string who = changed_by.empty() ? std::string("another program changed it") : std::string(changed_by);
  const std::string question =
      !unread.empty() ? path + " could not be read to tell whether it was changed on disk since the model shown was read or saved (" +
                   unread + ").\r\nWrite the model shown over it?"
             : path + " was changed on disk since the model shown was read or saved: " + who +
                   ".\r\nThe model shown does not hold that change: writing it replaces the newer file."
                   "\r\nWrite the model shown over it?";
  if (Show_Message_Box({kit::Box_Buttons::Yes_No, kit::Box_Icon::Exclamation, question, "Save", 2}) ==
      kit::Box_Answer::Yes)
    return true;
  Info_Message("Nothing was written: " + path + " is left as it is on disk, and the edits shown stay unsaved.");
  return false;
}

}  // namespace

bool May_Write_Over_Newer(const std::string& path, const Model_File_Stamp_Type& seen, std::string_view changed_by) {
  return May_Write_Over_Newer_Than(path, seen, changed_by, Stamp_Of_Model_File(path));
}

bool Is_Own_Unchanged_File(const std::string& path, const Model_File_Stamp_Type& seen) {
  return seen.Stamp.Exists && orvl::Stamp_Of_File(path) == seen.Stamp && !Is_Read_Only_File(path);
}

std::vector<std::string> Ask_Model_File(File_Request request, const Model_File_Stamp_Type& seen) {
  request.Own_Unchanged_File = [seen](const std::string& chosen) { return Is_Own_Unchanged_File(chosen, seen); };
  return Ask_File(request);
}

bool May_Write_Model(Written_Files_Type& written, const std::string& path, Written_Name name,
                     const Model_File_Stamp_Type& seen, std::string_view what, std::string_view changed_by) {
  const Model_File_Stamp_Type now = Stamp_Of_Model_File(path);
  // The model's own file that could not be looked at now is still its own file: the question
  // of May_Write_Over_Newer says why it cannot tell a change.
  const bool unread_own = !Unstamped_File_Text(now).empty() && now.Path == seen.Path;
  const bool own = seen.Stamp.Exists ? Is_Seen_File(now, seen) || unread_own : name == Written_Name::Own_File;
  // The model moved away from its own file, its name taken from the form: the question names
  // the file by its whole path, which tells the folder it lies in.
  if (!own) return May_Write_File(written, now.Path, name == Written_Name::Own_File ? Written_Name::Typed : name, what);
  if (!May_Write_Over_Newer_Than(path, seen, changed_by, now)) return false;
  if (std::find(written.Paths.begin(), written.Paths.end(), now.Path) == written.Paths.end())
    written.Paths.push_back(now.Path);
  return true;
}

}  // namespace kit
