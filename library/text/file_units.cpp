// file_units.cpp
// The unit table: each connected unit holds a C stream and the offsets of the
// records read so far, so that BACKSPACE and REWIND position exactly and a
// write after reads truncates the file there, as sequential files behave. A unit
// opened to read a file reads it whole at its open and takes its records from
// the bytes read: a read that fails is known before a record of it is taken.
#include "library/text/file_units.hpp"

#include "library/text/file_replacement.hpp"
#include "library/text/file_stamp.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/byte_order_mark.hpp"
#include "library/text/text_lines.hpp"
#include "library/text/unit_write_failure.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvl {

namespace {

/// The bytes of a scratch file, which lives in memory: read, written and repositioned as a
/// file is, through a stream of the C library over them (fopencookie), and gone at its close.
/// No temporary folder takes part, so that a full one loses nothing of it.
struct Memory_File_Type {
  std::string bytes;
  std::size_t at = 0;
};

ssize_t Memory_Read(void* cookie, char* buffer, std::size_t size) {
  auto* m = static_cast<Memory_File_Type*>(cookie);
  const std::size_t n = m->at < m->bytes.size() ? std::min(size, m->bytes.size() - m->at) : 0;
  std::memcpy(buffer, m->bytes.data() + m->at, n);
  m->at += n;
  return static_cast<ssize_t>(n);
}

ssize_t Memory_Write(void* cookie, const char* buffer, std::size_t size) {
  auto* m = static_cast<Memory_File_Type*>(cookie);
  try {
    if (m->bytes.size() < m->at + size) m->bytes.resize(m->at + size);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
  std::memcpy(m->bytes.data() + m->at, buffer, size);
  m->at += size;
  return static_cast<ssize_t>(size);
}

int Memory_Seek(void* cookie, off64_t* offset, int whence) {
  auto* m = static_cast<Memory_File_Type*>(cookie);
  const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(m->at) : static_cast<off64_t>(m->bytes.size());
  if (base + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  m->at = static_cast<std::size_t>(base + *offset);
  *offset = static_cast<off64_t>(m->at);
  return 0;
}

int Memory_Close(void* cookie) {
  delete static_cast<Memory_File_Type*>(cookie);
  return 0;
}

/// A stream over a new scratch file in memory, its bytes in `memory` (owned by the stream).
std::FILE* Open_Memory_File(Memory_File_Type*& memory) {
  memory = new Memory_File_Type;
  std::FILE* fp = ::fopencookie(memory, "w+", cookie_io_functions_t{Memory_Read, Memory_Write, Memory_Seek, Memory_Close});
  if (!fp) {
    delete memory;
    memory = nullptr;
  }
  return fp;
}

struct Unit_State {
  std::FILE* fp = nullptr;
  Memory_File_Type* memory = nullptr;  // the bytes of a scratch file (its stream owns them)
  std::string path;
  Unit_Action action = Unit_Action::Readwrite;
  bool scratch = false;
  bool owns = true;              // false for the standard streams
  std::vector<long> starts;      // offsets of the records passed so far
  long record = 0;               // records read or written
  bool last_was_write = false;
  long read_at = -1;             // offset of the next record read, while only reads moved it; else -1
  bool partial = false;          // a non-advancing write left the record open
  bool write_failed = false;     // a write or flush of this connection failed: reported at its close
  int write_errno = 0;           // the reason of the first failed write
  bool replacing = false;        // written to `replacement`, which takes the file's place at close
  bool kept_at_end = false;      // opened by Open_Unit: finished also when the unit table ends
  bool copy_on_write = false;    // an existing file opened to read and write: read in place, and
                                 // replaced through a copy from its first write on
  bool published = false;        // put in place by a flush: it grows in place from there on
  bool followed = false;         // a listing followed while it grows (Follow_Unit)
  bool read_in_place = false;    // opened on a file that it reads in place, which `opened` describes
  File_Stamp_Type opened;        // that file as it was when the unit was opened
  bool digested = false;         // `opened` holds the digest of its bytes (Keep_Unit_File_Digest)
  bool in_memory = false;        // opened to read: the file's `bytes`, read at the open, give its
  std::string bytes;             // records, from `next` on (the stream stays for its stamps)
  std::size_t next = 0;
  int read_errno = 0;            // a read of the stream failed, for this reason: it gives no more records
  File_Replacement_Type replacement;
};

}  // namespace

struct Unit_Table_Type::Connections {
  std::map<int, Unit_State> units;
};

namespace {

/// The table the unit routines of this thread work on; none bound: the default table.
thread_local Unit_Table_Type* Bound_Table = nullptr;

Unit_Table_Type& Default_Table() {
  static Unit_Table_Type table;
  return table;
}

bool Is_Standard(int unit) { return unit == Std_Input_Unit || unit == Std_Output_Unit; }

/// A standard unit: the process's own, shared by every table, each with its own lock.
struct Standard_Unit {
  std::recursive_mutex lock;
  std::map<int, Unit_State> units;  // the unit itself once used, nothing before
};

Standard_Unit& Standard(int unit) {
  static Standard_Unit input, output;
  return unit == Std_Input_Unit ? input : output;
}

/// The file units of the table of this thread.
std::map<int, Unit_State>& Units() { return (Bound_Table ? *Bound_Table : Default_Table()).Connected().units; }

/// Where `unit` lives: a standard unit in the process's storage, any other in the table of
/// this thread.
std::map<int, Unit_State>& Units(int unit) { return Is_Standard(unit) ? Standard(unit).units : Units(); }

/// Holds the lock of a standard unit while a routine works on it; nothing for a file unit.
class Unit_Lock {
 public:
  explicit Unit_Lock(int unit) {
    if (Is_Standard(unit)) lock_ = std::unique_lock<std::recursive_mutex>(Standard(unit).lock);
  }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

void Set_Unit_Message(std::string m) { Set_Fortran_Io_Message(std::move(m)); }

/// What a path that is not a regular file is, in the words of a refused input.
std::string Kind_Of(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a FIFO (a named pipe), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

/// The reason a path could not be looked at or opened.
std::string Unreachable(int code) {
  return code == ENOENT || code == ENOTDIR ? std::string(Missing_Input_Text)
                                           : std::error_code(code, std::generic_category()).message();
}

/// "Cannot open file "<path>": <problem>".
std::string Cannot_Open(const std::string& path, const std::string& problem) {
  return "Cannot open file \"" + path + "\": " + problem;
}

/// "Read error on <the file>: <the reason>".
std::string Read_Failure(const std::string& name, int code) {
  return "Read error on " + name + ": " + std::error_code(code != 0 ? code : EIO, std::generic_category()).message();
}

/// Reads what is left of the file open on `fd` into `bytes` (added to them); false, with
/// `code` the reason, when a read fails.
bool Read_Rest(int fd, std::string& bytes, int& code) {
  // The size the file has is read at once (one byte more, so that its end is met without
  // growing); a file that grows meanwhile is read whole.
  struct stat st {};
  std::size_t want = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + want);
    const ssize_t n = ::read(fd, bytes.data() + at, want);
    const int error = errno;
    bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && error == EINTR) continue;
    if (n < 0) {
      code = error;
      return false;
    }
    if (n == 0) return true;
    want = std::max<std::size_t>(65536, bytes.size());
  }
}

int Fail(int code, std::string m) {
  Set_Unit_Message(std::move(m));
  return code;
}

/// The reason of the last open of a unit on this thread that failed (Open_Failure_Text), as
/// the system or the opener says it: "Permission denied", "it does not exist"; "" when the
/// failure has no reason apart from its message.
thread_local std::string Last_Open_Reason;

/// A failed open of `path` for `reason`: "Cannot open file "<path>": <reason>", the reason kept.
int Fail_Open(const std::string& path, const std::string& reason) {
  Last_Open_Reason = reason;
  return Fail(Iostat_Open, Cannot_Open(path, reason));
}

/// Keeps a failed write on the unit, with the reason of the first one.
void Mark_Failed(Unit_State& s) {
  if (!s.write_failed) s.write_errno = errno;
  s.write_failed = true;
}

/// A write or a flush of `s` failed: kept on the unit. The C library drops the block that
/// failed and would write the next, leaving a gap in the file: nothing more of this
/// connection is written (Write_Text refuses it), and the file so ends where the failure was.
void Stop_Writing(Unit_State& s) { Mark_Failed(s); }

/// Writes out the buffer of `s`; a failure (a full disk, a closed pipe) is kept on the unit.
bool Flushed(Unit_State& s) {
  if (std::fflush(s.fp) != 0) Stop_Writing(s);
  return !s.write_failed;
}

/// Ends the record that a non-advancing write left open; a failure is kept on the unit.
void End_Partial_Record(Unit_State& s) {
  if (!s.partial) return;
  if (s.write_failed) {
    s.partial = false;  // the file ended at the failure
    return;
  }
  if (std::fputc('\n', s.fp) == EOF) Stop_Writing(s);
  s.partial = false;
}

Unit_State* Find(int unit) {
  auto& u = Units(unit);
  auto it = u.find(unit);
  if (it != u.end()) return &it->second;
  if (unit == Std_Input_Unit || unit == Std_Output_Unit) {
    Unit_State s;
    s.fp = unit == Std_Input_Unit ? stdin : stdout;
    s.path = unit == Std_Input_Unit ? "<standard input>" : "<standard output>";
    s.action = unit == Std_Input_Unit ? Unit_Action::Read : Unit_Action::Write;
    s.owns = false;
    return &u.emplace(unit, s).first->second;
  }
  return nullptr;
}

std::string Unit_Name(int unit, const Unit_State* s) {
  return s && !s->path.empty() ? "file \"" + s->path + "\"" : "unit " + std::to_string(unit);
}

/// What a read error calls the stream of a unit: the standard input, or its file.
std::string Stream_Name(int unit, const Unit_State* s) {
  return s->fp == stdin ? std::string("the standard input") : Unit_Name(unit, s);
}

/// The reason of the last failed write, flush or close of this thread (Unit_Write_Failure_Reason).
thread_local std::string Last_Write_Reason;

/// Keeps `code` (0: a refusal, which has no reason of the system's) as the reason of the last
/// failure: a file that could not be opened to be written.
void Keep_Open_Failure(int code) {
  Last_Write_Reason = code != 0 ? std::error_code(code, std::generic_category()).message() : std::string();
}

/// "Write error on <the file>: <the reason of its first failed write>", that reason kept as
/// the reason of the last failure.
std::string Write_Failure(int unit, const Unit_State& s) {
  Last_Write_Reason = std::error_code(s.write_errno != 0 ? s.write_errno : EIO, std::generic_category()).message();
  return "Write error on " + Unit_Name(unit, &s) + ": " + Last_Write_Reason;
}

// Reads one line of `fp` (without its LF, CR LF or CR, and, for the `first` of a file,
// without a byte-order mark); false at end of file. `consumed` is the count of bytes taken,
// line end and mark included.
bool Get_Line(std::FILE* fp, std::string& line, long& consumed, bool first) {
  if (!Get_Text_Line(fp, line, consumed, fp == stdin ? Max_Console_Line : 0)) return false;
  // A file that holds the mark alone is empty.
  if (first && line == Byte_Order_Mark && consumed == static_cast<long>(Byte_Order_Mark.size())) return false;
  if (first && line.starts_with(Byte_Order_Mark)) line.erase(0, Byte_Order_Mark.size());
  return true;
}

/// Reads the file of `s`, just opened to be read in place, whole: its records are taken from
/// the bytes read. False, with the file closed and the message naming it and the reason,
/// when a read fails.
bool Read_In_Memory(int unit, Unit_State& s) {
  int code = 0;
  if (!Read_Rest(fileno(s.fp), s.bytes, code)) {
    std::fclose(s.fp);
    s.fp = nullptr;
    Fail(Iostat_System, Read_Failure(Unit_Name(unit, &s), code));
    return false;
  }
  s.in_memory = true;
  return true;
}

/// The number of the last line of `bytes`, the text of a file, when they end inside it; 0
/// when they end with a line end or are empty.
long Unterminated_Last_Line_Of(std::string_view bytes) {
  if (bytes.starts_with(Byte_Order_Mark)) bytes.remove_prefix(Byte_Order_Mark.size());
  if (bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r') return 0;
  long lines = 0;
  while (!bytes.empty()) {
    (void)Cut_Text_Line(bytes);
    ++lines;
  }
  return lines;
}

/// The next line of the bytes of an in-memory unit, as Get_Line takes it of a stream.
bool Get_Memory_Line(Unit_State& s, std::string& line, long& consumed, bool first) {
  if (s.next >= s.bytes.size()) return false;
  std::string_view rest = std::string_view(s.bytes).substr(s.next);
  line = Cut_Text_Line(rest);
  consumed = static_cast<long>(s.bytes.size() - s.next - rest.size());
  s.next += static_cast<std::size_t>(consumed);
  if (first && line == Byte_Order_Mark && consumed == static_cast<long>(Byte_Order_Mark.size())) return false;
  if (first && line.starts_with(Byte_Order_Mark)) line.erase(0, Byte_Order_Mark.size());
  return true;
}

/// Closes a unit written to a replacement: its file takes the place of the one it replaces
/// when every write reached it, else (or when `abandon`) it is dropped and the old file stays.
int Close_Replacing_Unit(std::map<int, Unit_State>& units, std::map<int, Unit_State>::iterator it, bool abandon) {
  const int unit = it->first;
  Unit_State& s = it->second;
  if (std::fclose(s.fp) != 0) Mark_Failed(s);
  std::string error;
  bool failed = s.write_failed;
  if (failed || abandon) {
    // A file already put in place by a flush is the one this unit made: closed with
    // "delete" it goes, as a file deleted at its close does.
    if (abandon && s.published && s.replacement.Folder >= 0)
      ::unlinkat(s.replacement.Folder, s.replacement.Name.c_str(), 0);
    Abandon_File_Replacement(s.replacement);
    error = "Error writing file: " + s.path + " (" + std::error_code(s.write_errno, std::generic_category()).message() + ")";
  } else {
    failed = !Finish_File_Replacement(s.replacement, error);
    if (failed) s.write_errno = s.replacement.Failure;
  }
  // A unit opened by Open_Unit reports a failure as every other unit does.
  if (failed) {
    const std::string said = Write_Failure(unit, s);
    if (s.kept_at_end) error = said;
  }
  units.erase(it);
  return failed ? Fail(Iostat_Open, error) : Iostat_OK;
}

/// The message of a replacement that could not begin: the reason as every failed open
/// gives it, or the refusal, which names the file.
std::string Open_Failure(const std::string& path, const File_Replacement_Type& r, const std::string& error) {
  if (r.Failure == 0) return error;
  const std::string reason = std::error_code(r.Failure, std::generic_category()).message();
  if (!r.Failure_Folder.empty())
    return "Cannot open file \"" + path + "\": its folder " + r.Failure_Folder + " may not be written: " + reason;
  return "Cannot open file \"" + path + "\": " + reason;
}

/// Connects `s` (its path and action set) to a replacement of its file (`whole`) or to the
/// file opened for appending; false with `message` naming the file.
bool Open_Written_File(Unit_State& s, bool whole, std::string& message) {
  std::string error;
  const bool begun = whole ? Begin_File_Replacement(s.path, s.replacement, error)
                           : Begin_File_Append(s.path, s.replacement, error);
  if (!begun) {
    message = Open_Failure(s.path, s.replacement, error);
    Keep_Open_Failure(s.replacement.Failure);
    return false;
  }
  // A file written whole reaches the disk before it takes its name (a listing followed while
  // it grows, what it holds when it is put in place).
  // The stream writes through a descriptor of its own, so that its close leaves the
  // replacement's descriptor to be finished. A temporary file can be read back too.
  const bool temporary = !s.replacement.Temporary.empty();
  if (!temporary && s.action == Unit_Action::Readwrite) s.action = Unit_Action::Write;
  const char* mode = !whole ? "ab" : s.action == Unit_Action::Readwrite ? "w+b" : "wb";
  const int fd = ::dup(s.replacement.Descriptor);
  s.fp = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
  if (!s.fp) {
    const int code = errno;
    if (fd >= 0) ::close(fd);
    Abandon_File_Replacement(s.replacement);
    message = "Cannot open file \"" + s.path + "\": " + std::error_code(code, std::generic_category()).message();
    Keep_Open_Failure(code);
    return false;
  }
  s.replacing = true;
  s.kept_at_end = true;
  return true;
}

/// The first write to a file opened to read and write: from here on the unit works on a
/// replacement that starts with what the file held before the current record. False, with
/// the unit failed and `message` naming the file, when the replacement cannot be made.
bool Write_To_Copy(Unit_State& s, std::string& message) {
  s.copy_on_write = false;
  // What was read before the current record is in memory (the file was read whole at its
  // open): the copy starts with it, without a second read of the file.
  const std::size_t at = s.next;
  Unit_State copy;
  copy.path = s.path;
  copy.action = Unit_Action::Readwrite;
  bool ok = Open_Written_File(copy, true, message);
  int code = 0;
  if (ok && at > 0 && std::fwrite(s.bytes.data(), 1, at, copy.fp) != at) {
    ok = false;
    code = errno != 0 ? errno : EIO;
    copy.write_errno = code;
    message = Write_Failure(0, copy);
    std::fclose(copy.fp);
    Abandon_File_Replacement(copy.replacement);
  }
  if (!ok) {
    if (!s.write_failed) s.write_errno = code != 0 ? code : copy.replacement.Failure != 0 ? copy.replacement.Failure : EIO;
    s.write_failed = true;
    return false;
  }
  std::fclose(s.fp);
  s.fp = copy.fp;
  s.in_memory = false;
  s.bytes.clear();
  s.replacing = true;
  s.kept_at_end = true;
  s.read_in_place = false;  // the unit now writes the file: what it read is no longer the file's
  s.replacement = std::move(copy.replacement);
  return true;
}

/// Puts the file of a unit opened by Open_Unit in place of the one it replaces, once: what
/// was written so far can be read at its name, and what is written after goes there. Returns
/// Iostat_OK, or Iostat_Open with the unit failed and the message naming the file.
int Put_In_Place(int unit, Unit_State& s) {
  if (!s.replacing || !s.kept_at_end || s.published || s.replacement.Temporary.empty()) return Iostat_OK;
  std::string error;
  if (!Publish_File_Replacement(s.replacement, error)) {
    if (!s.write_failed) s.write_errno = s.replacement.Failure;
    s.write_failed = true;
    return Fail(Iostat_Open, Write_Failure(unit, s));
  }
  s.published = true;
  return Iostat_OK;
}

/// True once part of what was written to `s` has left the stream's buffer for the file (the
/// buffer filled, or was flushed).
bool Reached_File(const Unit_State& s) { return ::lseek(fileno(s.fp), 0, SEEK_CUR) > 0; }

}  // namespace

Unit_Table_Type::Unit_Table_Type() : connected_(std::make_unique<Connections>()) {}

Unit_Table_Type::~Unit_Table_Type() {
  for (auto& [unit, s] : connected_->units) {
    End_Partial_Record(s);
    if (s.owns && std::fclose(s.fp) != 0) Mark_Failed(s);
    // A replacement that was never closed is not complete: the file it was to replace stays;
    // but a file opened by Open_Unit holds what was written, as it would have in place.
    if (!s.replacing) continue;
    std::string error;
    if (s.kept_at_end && !s.write_failed) (void)Finish_File_Replacement(s.replacement, error);
    Abandon_File_Replacement(s.replacement);
  }
}

Unit_Table_Binding::Unit_Table_Binding(Unit_Table_Type& table) : previous_(Bound_Table) { Bound_Table = &table; }

Unit_Table_Binding::~Unit_Table_Binding() { Bound_Table = previous_; }

int Open_Unit(int unit, const std::string& path, Unit_Status status, Unit_Action action, Unit_Position position) {
  namespace fs = std::filesystem;
  Last_Open_Reason.clear();
  if (unit < 0) return Fail(Iostat_Open, "Invalid unit number " + std::to_string(unit));
  const Unit_Lock locked(unit);
  if (Unit_Is_Connected(unit) && Units(unit).count(unit)) Close_Unit(unit);
  Unit_State s;
  s.path = path;
  s.action = action;
  std::error_code ec;
  bool exists = status != Unit_Status::Scratch && fs::exists(path, ec);
  if (status == Unit_Status::Scratch) {
    s.fp = Open_Memory_File(s.memory);
    s.scratch = true;
    s.path.clear();
  } else {
    if (status == Unit_Status::Old && !exists) return Fail_Open(path, std::string(Missing_Input_Text));
    if (status == Unit_Status::New && exists) return Fail_Open(path, "it exists already");
    if (exists && fs::is_directory(path, ec)) return Fail_Open(path, "it is a directory");
    bool truncate = status == Unit_Status::Replace || status == Unit_Status::New ||
                    (action == Unit_Action::Write && status == Unit_Status::Unknown && position != Unit_Position::Append);
    // Every file written goes through the one rule of file_replacement.hpp: written whole
    // through a replacement that takes the file's place at close, appended to in place, or
    // (opened to read and write) read in place and replaced through a copy once written.
    std::string refusal;
    switch (action) {
      case Unit_Action::Read: {
        if (!exists) return Fail_Open(path, std::string(Missing_Input_Text));
        s.fp = Open_Input_File(path, refusal);
        if (!s.fp) return Fail_Open(path, refusal);
        s.opened = Stamp_Of_Open_File(fileno(s.fp), false);
        s.read_in_place = s.opened.Exists;
        if (!Read_In_Memory(unit, s)) return Iostat_System;
        break;
      }
      case Unit_Action::Write:
        if (!Open_Written_File(s, truncate, refusal)) return Fail(Iostat_Open, refusal);
        break;
      case Unit_Action::Readwrite:
        // A device, a FIFO or a socket is not read back: it is written in place.
        if (truncate || !exists || !Input_File_Problem(path).empty()) {
          if (!Open_Written_File(s, true, refusal)) return Fail(Iostat_Open, refusal);
        } else {
          s.fp = Open_Input_File(path, refusal);
          if (!s.fp) return Fail_Open(path, refusal);
          s.copy_on_write = true;
          s.opened = Stamp_Of_Open_File(fileno(s.fp), false);
          s.read_in_place = s.opened.Exists;
          if (!Read_In_Memory(unit, s)) return Iostat_System;
        }
        break;
    }
  }
  if (!s.fp) return Fail_Open(path, std::error_code(errno, std::generic_category()).message());
  if (position == Unit_Position::Append && action != Unit_Action::Write) {
    std::fseek(s.fp, 0, SEEK_END);
    s.next = s.bytes.size();
  }
  Units(unit)[unit] = std::move(s);
  Set_Unit_Message("");
  return Iostat_OK;
}

std::string Unopened_File_Text(const std::string& path, int code) { return Cannot_Open(path, Unreachable(code)); }

std::string Read_Failure_Text(const std::string& path, int code) { return Read_Failure("file \"" + path + "\"", code); }

std::string Open_Failure_Text(int ios, std::string words) {
  if (ios == Iostat_System || words.empty()) return Fortran_Io_Message();
  const std::string reason = !Last_Open_Reason.empty() ? Last_Open_Reason : Trim_Text(Fortran_Io_Message());
  return reason.empty() ? words : std::move(words) + " (" + reason + ")";
}

int Close_Unit(int unit, bool delete_file) {
  const Unit_Lock locked(unit);
  auto& u = Units(unit);
  auto it = u.find(unit);
  if (it == u.end()) return Iostat_OK;
  Unit_State& s = it->second;
  // What was written must reach the file: a write, a flush or the close itself that
  // failed on this connection fails the close, naming the file.
  End_Partial_Record(s);
  if (s.replacing) return Close_Replacing_Unit(u, it, delete_file);
  if (s.owns) {
    if (std::fclose(s.fp) != 0) Mark_Failed(s);
    if (delete_file && !s.scratch && !s.path.empty()) std::remove(s.path.c_str());
  } else {
    Flushed(s);
  }
  const bool failed = s.write_failed;
  const std::string said = failed ? Write_Failure(unit, s) : std::string();
  u.erase(it);
  return failed ? Fail(Iostat_Open, said) : Iostat_OK;
}

void Abandon_Units_Not_In_Place(const std::vector<int>& kept) {
  auto& u = Units();
  for (auto it = u.begin(); it != u.end();) {
    const Unit_State& s = it->second;
    const bool in_place = s.published || s.replacement.Temporary.empty();
    if (!s.replacing || !s.kept_at_end || in_place || std::find(kept.begin(), kept.end(), it->first) != kept.end()) {
      ++it;
      continue;
    }
    std::fclose(it->second.fp);
    Abandon_File_Replacement(it->second.replacement);
    it = u.erase(it);
  }
}

int Open_Replacing_Unit(int unit, const std::string& path) {
  if (unit < Min_File_Unit || unit > Max_File_Unit) return Fail(Iostat_Open, "Invalid unit number " + std::to_string(unit));
  if (Unit_Is_Connected(unit)) Close_Unit(unit);
  Unit_State s;
  s.path = path;
  s.action = Unit_Action::Write;
  s.replacing = true;
  std::string error;
  if (!Begin_File_Replacement(path, s.replacement, error)) {
    Keep_Open_Failure(s.replacement.Failure);
    return Fail(Iostat_Open, error);
  }
  // The stream writes through a descriptor of its own, so that its close leaves the
  // replacement's descriptor to be synced before the rename.
  const int fd = ::dup(s.replacement.Descriptor);
  s.fp = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!s.fp) {
    const int code = errno;
    if (fd >= 0) ::close(fd);
    Abandon_File_Replacement(s.replacement);
    Keep_Open_Failure(code);
    return Fail(Iostat_Open, "Error opening file: " + path + " (" + std::error_code(code, std::generic_category()).message() + ")");
  }
  Units()[unit] = std::move(s);
  Set_Unit_Message("");
  return Iostat_OK;
}

void Abandon_Replacing_Units() {
  auto& u = Units();
  for (auto it = u.begin(); it != u.end();) {
    if (!it->second.replacing || it->second.kept_at_end) {
      ++it;
      continue;
    }
    std::fclose(it->second.fp);
    Abandon_File_Replacement(it->second.replacement);
    it = u.erase(it);
  }
}

bool Unit_Is_Connected(int unit) {
  if (Is_Standard(unit)) return true;
  return Units().count(unit) > 0;
}

std::string Unit_File_Name(int unit) {
  const Unit_Lock locked(unit);
  auto& u = Units(unit);
  auto it = u.find(unit);
  return it == u.end() ? std::string() : it->second.path;
}

int Unit_Of_File(const std::string& path) {
  namespace fs = std::filesystem;
  // The path is made canonical only when some unit has a file to compare it with.
  std::error_code ec;
  fs::path want;
  bool made = false;
  for (const auto& [unit, s] : Units()) {
    if (s.path.empty() || !s.owns) continue;
    if (!made) {
      want = fs::weakly_canonical(path, ec);
      made = true;
    }
    std::error_code ec2;
    if (fs::weakly_canonical(s.path, ec2) == want) return unit;
  }
  return -1;
}

int Find_Free_Unit_Number() {
  for (int unit = Min_File_Unit; unit <= Max_File_Unit; ++unit)
    if (!Unit_Is_Connected(unit)) return unit;
  return -1;
}

int Read_Record(int unit, std::string& line) {
  line.clear();
  const Unit_Lock locked(unit);
  Unit_State* s = Find(unit);
  if (!s) return Fail(Iostat_Open, "Unit " + std::to_string(unit) + " is not connected");
  if (s->action == Unit_Action::Write) return Fail(Iostat_Open, "Cannot read from " + Unit_Name(unit, s) + ": opened for writing");
  if (unit == Std_Input_Unit && s->fp == stdin) std::fflush(stdout);
  if (s->last_was_write) {
    Flushed(*s);
    s->last_was_write = false;
  }
  // A stream whose read failed has lost its place: what it would give after is no record.
  if (s->read_errno != 0) return Fail(Iostat_System, Read_Failure(Stream_Name(unit, s), s->read_errno));
  // The offset of the record, for a later backspace: known from the last read, which
  // spares the seek that asking the stream for it costs on every line.
  long at = !s->owns ? -1 : s->in_memory ? static_cast<long>(s->next) : s->read_at >= 0 ? s->read_at : std::ftell(s->fp);
  long consumed = 0;
  // The first record of a file starts at its first byte; the standard input is not
  // positioned, its first record is the first read.
  const bool first = at >= 0 ? at == 0 : s->record == 0;
  if (s->in_memory ? !Get_Memory_Line(*s, line, consumed, first) : !Get_Line(s->fp, line, consumed, first)) {
    s->read_at = -1;
    if (!s->in_memory && std::ferror(s->fp)) {
      const int code = errno != 0 ? errno : EIO;
      std::clearerr(s->fp);
      line.clear();
      // A read interrupted by a signal (one caught while the console is waited on) is no
      // failure of what is read: the program's handling of the signal goes on from here.
      if (code == EINTR) return Fail(Iostat_Bad_Value, "Read error on " + Unit_Name(unit, s));
      s->read_errno = code;
      return Fail(Iostat_System, Read_Failure(Stream_Name(unit, s), code));
    }
    if (!s->in_memory) std::clearerr(s->fp);
    Set_Unit_Message("End of file on " + Unit_Name(unit, s));
    return Iostat_End;
  }
  if (at >= 0) s->starts.push_back(at);
  s->read_at = at >= 0 ? at + consumed : -1;
  ++s->record;
  return Iostat_OK;
}

int Unit_Read_Targets(int unit, std::string_view format, std::span<const Fortran_Target> targets) {
  std::string first;
  int ios = Read_Record(unit, first);
  if (ios != Iostat_OK) return ios;
  Record_Source more = [unit](std::string& l) { return Read_Record(unit, l) == Iostat_OK; };
  return Fortran_Read_Targets(first, format, targets, more);
}

int Unit_List_Read_Targets(int unit, std::span<const Fortran_Target> targets) {
  std::string first;
  int ios = Read_Record(unit, first);
  if (ios != Iostat_OK) return ios;
  Record_Source more = [unit](std::string& l) { return Read_Record(unit, l) == Iostat_OK; };
  return List_Read_Targets(first, targets, more);
}

namespace {

int Write_Text(int unit, std::string_view text, bool end_record) {
  const Unit_Lock locked(unit);
  Unit_State* s = Find(unit);
  if (!s) return Fail(Iostat_Open, "Unit " + std::to_string(unit) + " is not connected");
  if (s->action == Unit_Action::Read) return Fail(Iostat_Open, "Cannot write to " + Unit_Name(unit, s) + ": opened for reading");
  // After a failed write the file ends there: nothing after the gap is written.
  if (s->write_failed) return Fail(Iostat_Open, Write_Failure(unit, *s));
  if (s->copy_on_write) {
    std::string message;
    if (!Write_To_Copy(*s, message)) return Fail(Iostat_Open, message);
  }
  if (s->owns && !s->last_was_write && s->action == Unit_Action::Readwrite) {
    // A sequential write ends the file at the current record.
    Flushed(*s);
    long at = std::ftell(s->fp);
    if (at >= 0 && s->memory)
      s->memory->bytes.resize(static_cast<std::size_t>(at));
    else if (at >= 0 && ftruncate(fileno(s->fp), at) != 0)
      return Fail(Iostat_Open, "Cannot write to " + Unit_Name(unit, s));
    std::fseek(s->fp, at, SEEK_SET);
  }
  s->last_was_write = true;
  s->read_at = -1;
  if (!s->partial && s->owns) {
    long at = std::ftell(s->fp);
    if (at >= 0) s->starts.push_back(at);
  }
  if (!text.empty() && (std::fwrite(text.data(), 1, text.size(), s->fp) != text.size() || std::ferror(s->fp))) {
    Stop_Writing(*s);
    return Fail(Iostat_Open, Write_Failure(unit, *s));
  }
  if (end_record) {
    if (std::fputc('\n', s->fp) == EOF || std::ferror(s->fp)) {
      Stop_Writing(*s);
      return Fail(Iostat_Open, Write_Failure(unit, *s));
    }
    s->partial = false;
    ++s->record;
  } else {
    s->partial = true;
    if (!Flushed(*s)) return Fail(Iostat_Open, Write_Failure(unit, *s));
  }
  // A followed listing is in place from the moment its first bytes reach the file.
  if (s->followed && !s->published && Reached_File(*s)) return Put_In_Place(unit, *s);
  return Iostat_OK;
}

}  // namespace

int Write_Record(int unit, std::string_view text) { return Write_Text(unit, text, true); }

int Write_Partial(int unit, std::string_view text) { return Write_Text(unit, text, false); }

int End_Record(int unit) {
  const Unit_Lock locked(unit);
  const Unit_State* s = Find(unit);
  return s && s->partial ? Write_Text(unit, "", true) : Iostat_OK;
}

int Rewind_Unit(int unit) {
  const Unit_Lock locked(unit);
  Unit_State* s = Find(unit);
  if (!s) return Fail(Iostat_Open, "Unit " + std::to_string(unit) + " is not connected");
  if (!s->owns) return Iostat_OK;
  End_Partial_Record(*s);
  Flushed(*s);
  std::rewind(s->fp);
  s->next = 0;
  s->read_at = -1;
  s->starts.clear();
  s->record = 0;
  s->last_was_write = false;
  return Iostat_OK;
}

int Backspace_Unit(int unit) {
  const Unit_Lock locked(unit);
  Unit_State* s = Find(unit);
  if (!s) return Fail(Iostat_Open, "Unit " + std::to_string(unit) + " is not connected");
  if (!s->owns || s->starts.empty()) return Iostat_OK;
  End_Partial_Record(*s);
  Flushed(*s);
  long at = s->starts.back();
  s->starts.pop_back();
  if (s->in_memory)
    s->next = static_cast<std::size_t>(at);
  else
    std::fseek(s->fp, at, SEEK_SET);
  s->read_at = -1;
  --s->record;
  s->last_was_write = false;
  return Iostat_OK;
}

int Flush_Unit(int unit) {
  const Unit_Lock locked(unit);
  Unit_State* s = Find(unit);
  if (!s) return Fail(Iostat_Open, "Unit " + std::to_string(unit) + " is not connected");
  // A full disk shows only here for what was still buffered: report it like a failed write,
  // and so every later flush of a connection on which a write failed.
  if (!Flushed(*s)) return Fail(Iostat_Open, Write_Failure(unit, *s));
  // A file opened by Open_Unit is put in place at its first flush, so that what was flushed
  // can be read at its name (a listing followed while it grows); until then, and for a
  // replacing unit until its close, the earlier file stays.
  return Put_In_Place(unit, *s);
}

int Follow_Unit(int unit) {
  const Unit_Lock locked(unit);
  Unit_State* s = Find(unit);
  if (!s) return Fail(Iostat_Open, "Unit " + std::to_string(unit) + " is not connected");
  if (!s->replacing || !s->kept_at_end) return Iostat_OK;
  s->followed = true;
  // A listing whose write failed already is never put in place: its writes and its close say so.
  if (s->write_failed || s->published || !Reached_File(*s)) return Iostat_OK;
  return Put_In_Place(unit, *s);
}

bool Keep_Unit_File_Digest(int unit) {
  const Unit_Lock locked(unit);
  Unit_State* s = Find(unit);
  if (!s || !s->read_in_place || !s->fp) return false;
  // A unit that read its file whole digests the bytes it read, as the file held them at its open.
  if (s->in_memory) {
    s->opened.Digest = Digest_Of_Bytes(s->bytes);
    s->digested = true;
    return true;
  }
  const File_Stamp_Type now = Stamp_Of_Open_File(fileno(s->fp));
  if (!now.Exists) return false;
  s->opened = now;
  s->digested = true;
  return true;
}

bool Unit_File_Is(int unit, int fd, int& read_error) {
  read_error = 0;
  const Unit_Lock locked(unit);
  const Unit_State* s = Find(unit);
  if (!s || !s->read_in_place) return false;
  const File_Stamp_Type now = Stamp_Of_Open_File(fd, s->digested);
  read_error = now.Read_Error;
  return now == s->opened;
}

bool Unit_File_Is(int unit, int fd) {
  int read_error = 0;
  return Unit_File_Is(unit, fd, read_error);
}

bool Unit_File_Unchanged(int unit) {
  const std::string path = Unit_File_Name(unit);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool same = Unit_File_Is(unit, fd);
  ::close(fd);
  return same;
}

long Unit_Record_Number(int unit) {
  const Unit_Lock locked(unit);
  Unit_State* s = Find(unit);
  return s ? s->record : 0;
}

std::string Unit_Write_Failure_Reason() { return Last_Write_Reason; }

std::string Unit_Failure_Reason_Text() {
  std::string reason = Unit_Write_Failure_Reason();
  if (reason.empty()) reason = Trim_Text(Fortran_Io_Message());
  return reason.empty() ? std::string() : " (" + reason + ")";
}

std::string Input_File_Problem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Unreachable(errno);
  return S_ISREG(st.st_mode) ? std::string() : Kind_Of(st.st_mode);
}

std::string Input_File_Refusal(const std::string& name, const std::string& missing) {
  const std::string problem = Input_File_Problem(name);
  if (problem.empty()) return "";
  if (problem == Missing_Input_Text) {
    // A link whose file is gone is there by its name: it is said as what it is.
    struct stat link {};
    std::error_code ec;
    if (!missing.empty() && ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      if (const std::filesystem::path target = std::filesystem::read_symlink(name, ec); !ec)
        return name + " is a symbolic link to " + target.string() + ", where nothing is";
    return missing;
  }
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return name + " is a folder, not a file";
  return "The file " + name + " cannot be read: " + problem;
}

std::string Input_File_Refusal(const std::string& name) {
  return Input_File_Refusal(name, "The file " + name + " does not exist");
}

std::string Argument_File_Refusal(const std::string& given, const std::string& read, const std::string& missing) {
  const std::string refused = Input_File_Refusal(read, missing);
  if (refused.empty() || given == read) return refused;
  struct stat st {};
  if (::stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return given + " is a folder, not a file";
  return refused;
}

std::FILE* Open_Input_File(const std::string& path, std::string& problem) {
  problem = Input_File_Problem(path);
  if (!problem.empty()) return nullptr;
  // Opened without waiting, and looked at again, in case the file became a FIFO meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = Unreachable(errno);
    return nullptr;
  }
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    problem = S_ISREG(st.st_mode) ? Unreachable(errno) : Kind_Of(st.st_mode);
    ::close(fd);
    return nullptr;
  }
  std::FILE* fp = ::fdopen(fd, "rb");
  if (!fp) {
    problem = Unreachable(errno);
    ::close(fd);
  }
  return fp;
}

bool Read_Whole_File(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::string problem;
  std::FILE* fp = Open_Input_File(path, problem);
  if (!fp) {
    Set_Unit_Message(Cannot_Open(path, problem));
    return false;
  }
  int code = 0;
  const bool ok = Read_Rest(fileno(fp), bytes, code);
  std::fclose(fp);
  if (!ok) {
    bytes.clear();
    Set_Unit_Message(Read_Failure_Text(path, code));
  }
  return ok;
}

std::string Unread_File_Text(const std::string& path, std::string words) {
  return Input_File_Problem(path).empty() ? Fortran_Io_Message() : std::move(words);
}

bool Read_Text_File(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::string bytes;
  if (!Read_Whole_File(path, bytes)) return false;
  std::string_view rest(bytes);
  if (rest.starts_with(Byte_Order_Mark)) rest.remove_prefix(Byte_Order_Mark.size());
  while (!rest.empty()) lines.emplace_back(Cut_Text_Line(rest));
  return true;
}

long Unterminated_Last_Line(const std::string& path) {
  std::string bytes;
  return Read_Whole_File(path, bytes) ? Unterminated_Last_Line_Of(bytes) : 0;
}

long Unterminated_Last_Line(int unit) {
  const Unit_Lock locked(unit);
  const Unit_State* s = Find(unit);
  if (!s || s->path.empty()) return 0;
  return s->in_memory ? Unterminated_Last_Line_Of(s->bytes) : Unterminated_Last_Line(s->path);
}

int Close_All_Units() {
  std::vector<int> open;
  for (const auto& [unit, s] : Units()) open.push_back(unit);
  for (int unit : {Std_Input_Unit, Std_Output_Unit}) {
    const Unit_Lock locked(unit);
    if (Units(unit).count(unit)) open.push_back(unit);
  }
  int ios = Iostat_OK;
  std::string first;
  for (int unit : open) {
    // The console (a pipe whose reader has gone, a full or closed terminal) takes the run's
    // messages only: what it could not show is no file the run failed to write.
    bool console = false;
    if (unit == Std_Input_Unit || unit == Std_Output_Unit) {
      const Unit_Lock locked(unit);
      const auto it = Units(unit).find(unit);
      console = it != Units(unit).end() && !it->second.owns;
    }
    if (Close_Unit(unit) != Iostat_OK && !console && ios == Iostat_OK) {
      ios = Iostat_Open;
      first = Fortran_Io_Message();
    }
  }
  if (ios != Iostat_OK) Set_Unit_Message(first);
  return ios;
}

}  // namespace orvl
