// file_units.hpp
// Numbered file units: the record-oriented input and output layer of the whole
// system. A unit number (7 to 499 for files; 5 is the standard input and 6 the
// standard output, always connected) is connected to a file by Open_Unit and
// then read and written record by record, with or without an edit format.
// Records are lines; a file is read whatever its line ends (LF or CR LF).
//
//   int u = Find_Free_Unit_Number();
//   if (Open_Unit(u, "run.out", Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) ...
//   Unit_Write(u, "(a,i5)", " Cycles:", ncyc);
//   Close_Unit(u);
//
// The units connected to files live in a unit table (Unit_Table_Type). The routines work
// on the table bound to the calling thread by a Unit_Table_Binding, or on the process's
// default table when none is bound: each run of a program binds its own table, so that
// two runs on two threads have units of their own. A table is used from one thread at a
// time and is not locked. The standard units 5 and 6 belong to the process: every table
// shares them, and they are locked while a routine works on one.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/fortran_format.hpp"

namespace orvl {

inline constexpr int Std_Input_Unit = 5;
inline constexpr int Std_Output_Unit = 6;
inline constexpr int Min_File_Unit = 7;
inline constexpr int Max_File_Unit = 499;

enum class Unit_Status { Old, New, Replace, Unknown, Scratch };
enum class Unit_Action { Read, Write, Readwrite };
enum class Unit_Position { Asis, Rewind, Append };

/// A table of file units: what each unit number from 7 to 499 is connected to. Units
/// still connected when the table ends are closed (what they buffer is written out).
class Unit_Table_Type {
 public:
  Unit_Table_Type();
  ~Unit_Table_Type();
  Unit_Table_Type(const Unit_Table_Type&) = delete;
  Unit_Table_Type& operator=(const Unit_Table_Type&) = delete;

  struct Connections;  // the connected units (file_units.cpp)
  Connections& Connected() { return *connected_; }

 private:
  std::unique_ptr<Connections> connected_;
};

/// Binds `table` to the calling thread for the life of the binding: the unit routines
/// called on this thread work on it. The table bound before (or the default table) is
/// bound again when the binding ends.
class Unit_Table_Binding {
 public:
  explicit Unit_Table_Binding(Unit_Table_Type& table);
  ~Unit_Table_Binding();
  Unit_Table_Binding(const Unit_Table_Binding&) = delete;
  Unit_Table_Binding& operator=(const Unit_Table_Binding&) = delete;

 private:
  Unit_Table_Type* previous_;
};

/// Connects `unit` to the file `path`. Old: the file must exist; New: it must not;
/// Replace: created or emptied; Unknown: opened if it exists, created otherwise
/// (for Write it is emptied unless the position is Append); Scratch: a scratch file
/// in memory (no temporary folder takes part), gone at its close. Returns Iostat_OK, or
/// Iostat_Open with Fortran_Io_Message naming the file. Opening a connected unit closes
/// it first. A file opened to Read is read whole here: a read that fails returns
/// Iostat_System, with Fortran_Io_Message "Read error on file "<path>": <the reason>"
/// ("Input/output error"), and nothing of the file is taken.
int Open_Unit(int unit, const std::string& path, Unit_Status status = Unit_Status::Unknown,
              Unit_Action action = Unit_Action::Readwrite, Unit_Position position = Unit_Position::Asis);

/// "Read error on file "<path>": <the reason of `code`>" ("Input/output error"): what every
/// reader says of a file whose read failed.
std::string Read_Failure_Text(const std::string& path, int code);

/// "Cannot open file "<path>": <the reason of `code`>" ("Permission denied", "Too many open
/// files"; "it does not exist" for ENOENT): what every reader says of a file it could not open,
/// as Read_Whole_File says it.
std::string Unopened_File_Text(const std::string& path, int code);

/// What a reader says of a file that Open_Unit returned `ios` for: Fortran_Io_Message when
/// the file is there but could not be read whole (Iostat_System: the message names the file
/// and the reason); for a file it could not open, the reader's own `words` and the reason of
/// the failed open, "<words> (<reason>)" ("Permission denied", "Too many open files", "it does
/// not exist"), or Fortran_Io_Message ("Cannot open file "<path>": <reason>") when `words` is
/// empty.
std::string Open_Failure_Text(int ios, std::string words);

/// Disconnects `unit`; `delete_file` removes the file (a scratch file is always removed).
/// Returns Iostat_Open, with Fortran_Io_Message naming the file, when what was written did
/// not all reach it: a write, a flush or the close itself failed on this connection.
int Close_Unit(int unit, bool delete_file = false);

/// True when `unit` is connected (5 and 6 always are).
bool Unit_Is_Connected(int unit);

/// Path of the file connected to `unit` ("" when none).
std::string Unit_File_Name(int unit);

/// Unit connected to `path` (same file after normalisation), or -1.
int Unit_Of_File(const std::string& path);

/// Lowest unit from 7 to 499 that is not connected, or -1 when all are.
int Find_Free_Unit_Number();

/// Reads the next record of `unit` into `line` (without its line end).
/// Returns Iostat_OK, Iostat_End at the end of the file, or a positive code: Iostat_System,
/// with Fortran_Io_Message naming the file and the reason, when a read of it failed (a line
/// cut by the failure is no record, and the unit gives none after it). A record of the
/// standard input is read no further than Max_Console_Line + 1 characters (text_lines.hpp):
/// a longer `line` tells a line without its end in reach (Read_Answer_Record refuses it).
int Read_Record(int unit, std::string& line);

/// Formatted read of one statement from `unit` ('/' and list continuation read further records).
int Unit_Read_Targets(int unit, std::string_view format, std::span<const Fortran_Target> targets);
/// List-directed read from `unit`: goes on to further records until every target has a value.
int Unit_List_Read_Targets(int unit, std::span<const Fortran_Target> targets);

template <class... A>
int Unit_Read(int unit, std::string_view format, A&&... targets) {
  auto t = Fortran_Targets(std::forward<A>(targets)...);
  return Unit_Read_Targets(unit, format, t);
}
template <class... A>
int Unit_List_Read(int unit, A&&... targets) {
  auto t = Fortran_Targets(std::forward<A>(targets)...);
  return Unit_List_Read_Targets(unit, t);
}

/// Writes `text` as one record. Returns Iostat_OK or a positive code. Once a write, flush or
/// close of a file's connection has failed, nothing more is written to it (what its stream
/// still held is dropped): the file ends where the failure was, and every later write fails.
int Write_Record(int unit, std::string_view text);
/// Writes `text` without ending the record (a non-advancing write, as for a prompt).
int Write_Partial(int unit, std::string_view text);
/// Ends the record that a non-advancing write (a prompt) left open on `unit`, so that what is
/// written next starts a line of its own; nothing when none is open.
int End_Record(int unit);

/// Writes the records of a formatted write.
template <class... A>
int Unit_Write(int unit, std::string_view format, const A&... args) {
  int ios = Iostat_OK;
  for (const auto& r : Fortran_Write_Records(format, args...)) {
    ios = Write_Record(unit, r);
    if (ios != Iostat_OK) break;
  }
  return ios;
}
/// List-directed write of one record.
template <class... A>
int Unit_List_Write(int unit, const A&... args) {
  return Write_Record(unit, List_Write(args...));
}

/// Goes back to the first record of `unit`.
int Rewind_Unit(int unit);
/// Goes back one record (the record just read is read again).
int Backspace_Unit(int unit);
/// Writes out what is buffered for `unit`. Returns Iostat_Open, with Fortran_Io_Message
/// naming the file, when that fails or a write on the connection failed before. A file
/// opened by Open_Unit to be written whole is put in place at its first flush.
int Flush_Unit(int unit);
/// Makes the file that `unit` writes whole (opened by Open_Unit) a listing that can be
/// followed while it grows: it is put in place, and grows there, from the moment the first of
/// what was written reaches the file, when the stream's buffer fills as at a flush; a run
/// killed after that leaves what it had written; one whose write failed before is never put
/// in place (its writes and its close report the failure). Other units are left as they are.
/// Returns Iostat_OK, or Iostat_Open with Fortran_Io_Message naming the file when the file
/// cannot be put in place.
int Follow_Unit(int unit);
/// Takes a digest of the bytes of the file that `unit` reads in place (of the bytes read at
/// its open, for a unit opened to Read; else in one pass over the file),
/// so that Unit_File_Unchanged and Unit_File_Is tell a save that left its size and time as
/// they were (on a file system that keeps whole seconds); for a file the program may write
/// over. False, with nothing kept, when the unit reads no file or the file cannot be read.
bool Keep_Unit_File_Digest(int unit);
/// True while the file that `unit` was opened to read (to read, or to read and write before
/// its first write) is still what its name holds, as it was then: the same file (device and
/// inode), of the same size and modification time, and of the same bytes when the unit keeps
/// their digest. False once the name leads to another file (saved over by a rename, as
/// editors save) or none, or the file was written since (saved in place), and for a unit that
/// reads no file.
bool Unit_File_Unchanged(int unit);
/// The same for the file open on `fd` in place of the one the name leads to; `read_error`
/// is the reason when its bytes could not be read to tell (0 otherwise).
bool Unit_File_Is(int unit, int fd);
bool Unit_File_Is(int unit, int fd, int& read_error);
/// Number of the record read or written last (0 before the first).
long Unit_Record_Number(int unit);

/// What Input_File_Problem says of a path where nothing is.
inline constexpr std::string_view Missing_Input_Text = "it does not exist";

/// Why `path` cannot be read as an input file: "" when it is a regular file (or a link to
/// one), else Missing_Input_Text, "it is a directory", "it is a FIFO (a named pipe), not a
/// file", "it is a device, not a file", "it is a socket, not a file", or the reason it cannot
/// be reached. Nothing is opened.
std::string Input_File_Problem(const std::string& path);

/// What a user is told of `name`, given to be read (a file named on a command line), when it
/// is no file to read: "The file <name> does not exist", "<name> is a symbolic link to
/// <target>, where nothing is", "<name> is a folder, not a file", or "The file <name> cannot
/// be read: " and what Input_File_Problem says (a FIFO, a device, a folder on the way that may
/// not be entered); "" for a regular file or a link to one.
std::string Input_File_Refusal(const std::string& name);
/// The same, with `missing` for a name where nothing is: a program's own words for a missing
/// file ("" when the program tells that case itself, or goes on without the file; a link
/// that leads nowhere is then not said either).
std::string Input_File_Refusal(const std::string& name, const std::string& missing);
/// The same for a file named on a command line as `given` and read as `read`, the name with
/// the extension that the program adds (or `given` itself): where `read` is no file and
/// `given` names a folder, "<given> is a folder, not a file", which an added extension would
/// hide behind the name of a file that is not there.
std::string Argument_File_Refusal(const std::string& given, const std::string& read, const std::string& missing);

/// Opens `path` to be read as a file: nullptr, with `problem` as Input_File_Problem gives
/// it, for anything but a regular file, which is never opened (a FIFO that nobody writes
/// would make the open wait for ever, a device may never end).
std::FILE* Open_Input_File(const std::string& path, std::string& problem);

/// Reads the whole file `path` into `bytes`; what is no regular file is refused as
/// Open_Input_File refuses it. Returns false, with `bytes` empty and Fortran_Io_Message
/// naming the file and the reason ("Cannot open file "<path>": ..." or "Read error on file
/// "<path>": Input/output error"), when it cannot be opened or a read of it fails: a reader
/// takes nothing from a file it could not read whole.
bool Read_Whole_File(const std::string& path, std::string& bytes);

/// What a reader says of the file `path` that Read_Whole_File or Read_Text_File could not
/// read: Fortran_Io_Message for a regular file that is there (it names the file and the
/// reason: a failed read, an open refused), else the reader's own `words` for a name where
/// no file is, or no regular file.
std::string Unread_File_Text(const std::string& path, std::string words);

/// Reads all lines of a text file at once (line ends removed, and a byte-order mark at its
/// start). Returns false, with no lines and Fortran_Io_Message as Read_Whole_File sets it,
/// when it cannot be read whole.
bool Read_Text_File(const std::string& path, std::vector<std::string>& lines);

/// The number of the last line of the file `path` when the file ends inside that line (its
/// last byte is no line end, as when a file was cut short); 0 when it ends with a line end,
/// is empty or cannot be read.
long Unterminated_Last_Line(const std::string& path);
/// The same of the file that `unit` reads, from the bytes it read (a file opened to read is
/// read whole at its open: this reads it no second time).
long Unterminated_Last_Line(int unit);

/// Closes every connected file unit (units 5 and 6 stay connected; what they buffer is
/// written out), e.g. at program end. Returns Iostat_OK, or Iostat_Open with
/// Fortran_Io_Message naming the first file whose close failed (see Close_Unit); a console
/// that could not be written (units 5 and 6 on the process's own standard streams) fails
/// nothing.
int Close_All_Units();

}  // namespace orvl
