// kit/system.hpp
// Our windowing kit: starting and closing the kit, the screen, and the operating
// system's services that the windowed programs use (arguments, environment, folders,
// files, the date, the pointer's cursor), and the kit's last-error state.
//
// The kit serves one process: one display, one message queue, one set of windows. Its
// calls therefore take no handle; the state they share is created by Start_Kit and
// dropped by Close_Kit.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct Backend_Type;

/// A failure the kit cannot report through its error state: a script that ran out or
/// left a box unanswered, a call before the kit was started. It reaches the program's
/// top (and the test), which decides; the kit never ends the process.
class Kit_Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Last-error state of the kit, kept in the record of the kit that runs: cleared on entry by
// every call that can fail, set with a text when the call fails (a field that does not
// read as a number, a file that cannot be copied, a program that cannot be started).
// Before the kit is started there is no error state: Kit_Error is false and the text says so.
bool Kit_Error();
const std::string& Kit_Error_Text();
void Clear_Kit_Error();
void Set_Kit_Error(const std::string& text);

/// Starts the kit on `backend`; `arguments` are the command line, the program's name first.
/// A kit already started is closed first.
void Start_Kit(Backend_Type backend, std::vector<std::string> arguments);
/// Closes every window and drops the kit's state.
void Close_Kit();
bool Kit_Started();

int32_t Screen_Width();   ///< pixels
int32_t Screen_Height();  ///< pixels

/// "LINU" on Linux; OS_Family gives "UNIX" for the programs whose texts use that word.
std::string OS_Kind();
std::string OS_Family();
char Path_Separator();

/// Number of command-line arguments after the program's name.
int32_t Argument_Count();
/// Argument n (1 the first after the program's name, 0 the name); blank outside the range.
std::string Argument(int32_t n);
/// The folder that was current when the kit started: the folder where the command was typed,
/// whatever folder a stored setting moves the program to afterwards (before the kit starts,
/// the current folder).
std::string Start_Folder();
/// A name typed on the command line taken as a path, as every command line takes it: from
/// Start_Folder() when it is relative, absolute and normal ("pbso4.pcr" typed in A is
/// A/pbso4.pcr, even once a stored working folder made B current); blank stays blank.
std::string Path_From_Start(const std::string& name);
/// Argument n taken as a path (Path_From_Start).
std::string Argument_Path(int32_t n);
/// `path` absolute (from the current folder when it is relative) and normal, in bytes; empty
/// when the system cannot make it absolute (the current folder is gone).
std::optional<std::string> Absolute_Normal_Path(const std::string& path);

/// The name of the program that runs: the file name of its argument 0 ("pelquin"), which
/// titles its boxes that have no title of their own; blank before the kit is started.
std::string Program_Name();

/// Value of an environment variable; blank when it is not set.
std::string Environment_Variable(const std::string& name);

std::string Current_Folder();
/// Makes `folder` the current folder; a blank name changes nothing and succeeds.
bool Change_Folder(const std::string& folder);
/// The same, with `reason` saying why it could not enter the folder, in the system's words
/// ("No such file or directory"); blank when it did.
bool Change_Folder(const std::string& folder, std::string& reason);
bool Folder_Exists(const std::string& folder);
/// Creates `folder` and the folders above it that are missing; true when it exists after.
bool Make_Folder(const std::string& folder);

enum class List_Kind { Files, Folders };
/// Names (without their folder, sorted) of the files or folders that match `pattern`, a
/// path whose last part may hold the wildcards * and ?; "data/*.pcr" lists in data/.
std::vector<std::string> List_Names(const std::string& pattern, List_Kind kind = List_Kind::Files);

/// Copies `from` over `to` (replacing it, as Write_File does); false with the error state
/// set on failure.
bool Copy_File(const std::string& from, const std::string& to);
/// Writes `bytes` as the file `path` by the suite's one rule for its outputs (a new file put
/// in place whole; see library/text/file_replacement.hpp); false, with the error state
/// naming the file and `what` it is ("picture file"), on failure, the earlier file intact.
bool Write_File(const std::string& path, std::string_view bytes, const std::string& what = "file");
/// Deletes a file; false with the error state set when it is missing or cannot be deleted.
bool Delete_File(const std::string& path);
/// Size in bytes; -1 when the file does not exist.
int64_t File_Size(const std::string& path);

/// A date and time of the local clock.
struct Date_Type {
  int32_t Year = 0;
  int32_t Month = 0;   // 1-12
  int32_t Day = 0;     // 1-31
  int32_t Hour = 0;
  int32_t Minute = 0;
  int32_t Second = 0;
};
Date_Type Current_Date();
/// Time of the last change of a file; empty when it does not exist.
std::optional<Date_Type> File_Stamp(const std::string& path);
/// "28/12/2026" (day/month/year) and "10:03:07".
std::string Date_Text(const Date_Type& date);
std::string Time_Text(const Date_Type& date);

struct File_Attributes_Type {
  bool Exists = false;
  bool Folder = false;
  bool Readable = false;
  bool Writable = false;
  bool Executable = false;
  bool Hidden = false;  // the name begins with a dot
};
File_Attributes_Type File_Attributes(const std::string& path);

enum class Cursor_Kind { Arrow, Cross, Busy };
void Set_Cursor(Cursor_Kind cursor);
Cursor_Kind Current_Cursor();

}  // namespace kit
