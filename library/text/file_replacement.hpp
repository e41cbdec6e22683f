// file_replacement.hpp
// The one way the suite writes a file: every output of every program and of the kit goes
// through here (the file units of file_units.hpp for the listings, Rewritten_File for
// streams), so that a failed or refused write never loses the file that was there and never
// touches a file the run has no business with.
//
// Where the text of a file written whole goes depends on what the path is:
//   - a regular file (however many names it has), nothing yet, or a link that leads nowhere:
//     the text is written to a temporary file in the folder of the path and renamed over
//     the path; another name of the file keeps the old text, a dangling link is replaced;
//   - a link that the user running the program (or root) made: it is followed, and so is
//     a link to a folder on the way to the file, here or where a link leads; a regular
//     file at its end is replaced the same way beside it, but only when it belongs to that
//     user and lies in a folder that user may write; a device, a FIFO or a socket at its end
//     is written in place; a link of any other user, at the path, in the chain of links or
//     anywhere on the way to the file, is refused naming that link and where it leads, and
//     so is a link to another user's file;
//   - a device, a FIFO or a socket named directly: it is opened for writing in place and
//     never created, truncated or renamed over, and never waited on: a FIFO that no program
//     reads is refused, saying so, where its open would wait for a reader for ever;
//   - a folder, or a folder that may not be written, or a full disk: the write fails with a
//     message naming the file, and the file that was there stays as it was.
// A file written through a unit opened by Open_Unit is put in place at its first flush
// (Flush_Unit), so that what a run flushed can be read at its name, and grows there until
// it is closed; a listing that is followed (Follow_Unit) is put in place as soon as the first
// of its text reaches the file, when the stream's buffer fills as at a flush. A file written
// whole is synced before it takes its name. Every failed write, flush, sync, close and rename
// is reported with its reason; after a failed write nothing more of that unit reaches the
// file, which so ends where the failure was (never with a gap), and a file not yet in place
// never takes it.
// A replaced file keeps its permissions, and its owner and group where the process may set
// them (in a folder with the setgid bit too); on a file system that keeps no modes (FAT, as
// through FUSE) the file takes the modes it gives, which is no failure of the write. No temporary file is ever made outside the
// folder of the path, or of its target; its name is of a few characters whatever the
// target's, so that every name a file may have can be written, and says which file and which
// process it belongs to: a later replacement of the same file removes the temporaries of it
// that a process which no longer runs left (a run that was killed), and only those.
//
// A file appended to (a log that grows from run to run) follows the same rule for links,
// devices and folders; a regular file is appended to in place, and refused when it has other
// names (they would all change).
//
//   File_Replacement_Type r;
//   if (!Begin_File_Replacement("run.out", r, error)) ...    // error names the file
//   ... write to r.Descriptor ...
//   if (!Finish_File_Replacement(r, error)) ...              // the old file is still there
#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvl {

/// A replacement in progress: the path as given, the file that will hold the result, and the
/// descriptor the new text is written to (on the temporary file, or on the target itself
/// when that is written in place).
struct File_Replacement_Type {
  std::string Path;       // as given: what the messages name
  std::string Target;     // the file that ends up holding the text (without links once one was passed)
  std::string Temporary;  // its name beside Target; empty when Target is written in place
  int Descriptor = -1;    // open for writing while the replacement is in progress
  int Folder = -1;        // the folder of Target, held open while the replacement is in progress
  std::string Name;       // the name of Target in that folder
  bool Sync = true;       // the temporary file is synced before it is renamed
  int Failure = 0;        // after a failed step: the reason (errno); 0 for a refusal
  std::string Failure_Folder;  // after a failure to make the new file beside Target: its folder
};

/// True while `r` has a descriptor open (begun and neither finished nor abandoned).
inline bool Replacement_In_Progress(const File_Replacement_Type& r) { return r.Descriptor >= 0; }

/// Opens what the text replacing `path` is written to. False, with nothing created and
/// `error` a message naming the file ("Error opening file: <path> (<reason>)", or the refusal
/// of a link naming the link and its target), when that cannot or may not be done.
bool Begin_File_Replacement(const std::string& path, File_Replacement_Type& r, std::string& error);

/// The FIFOs that the checks of one run hold open for it (see Check_Output_File), each until
/// the run writes it: a record of the run, so that a FIFO the run never writes (the run was
/// refused or stopped before) is let go when the record ends, its reader then seeing the end
/// of the text, and no hold outlives the run that made it in a process that runs many.
struct Output_Holds_Type {
  Output_Holds_Type() = default;
  Output_Holds_Type(const Output_Holds_Type&) = delete;
  Output_Holds_Type& operator=(const Output_Holds_Type&) = delete;
  ~Output_Holds_Type();
};

/// Looks, before a run writes anything, whether `path` can take an output: false, with
/// `error` naming it and what it is, for a folder ("Error opening file: <path> (Is a
/// directory)"), a name too long for the system, a socket, or a FIFO that no program reads
/// ("Refused to write file: <path> (a FIFO that no program reads: ...)"), at the path or where
/// the user's links lead. A FIFO that a program reads is held open for `holds` from here until
/// it is written, so that its reader waits for the text. Anything else (a link refused, a
/// folder that may not be written) the write itself reports, when it comes. Nothing is created.
bool Check_Output_File(const std::string& path, Output_Holds_Type& holds, std::string& error);

/// The refusal of an output that is one of the run's inputs: "" when none of `outputs` is the
/// file (device and inode) of one of `inputs`, under the same name, another name, a symbolic
/// or a hard link; else "Refused to write file: <output> (it is the input <input> of the run,
/// whose text would be lost)" for the first such pair. Names that lead to no regular file are
/// passed over (an input that is no file is refused by its reader). Nothing is opened.
std::string Input_Output_Refusal(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

/// The name by which a program whose answers come from its standard input gives that input
/// to the checks below: a file redirected to it is an input like any other.
inline constexpr const char* Standard_Input_Name = "/dev/stdin";

/// Looks, before a run writes anything, at all its outputs: first whether one of them is one
/// of its `inputs` (Input_Output_Refusal), then each as Check_Output_File does, in their
/// order; false, with `error`, at the first that cannot take an output.
bool Check_Output_Files(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                        Output_Holds_Type& holds, std::string& error);

/// Opens `path` to append to it by the rules above: a regular file with one name in place
/// (created when there is none), a device, FIFO or socket in place, a link followed as for a
/// replacement (a dangling one is replaced by a new file when finished). False, with nothing
/// created and `error` naming the file, when that cannot or may not be done.
bool Begin_File_Append(const std::string& path, File_Replacement_Type& r, std::string& error);

/// Writes `text` to the descriptor of `r`; false, with `error` naming the file, when a write
/// fails (the replacement is then abandoned).
bool Write_Replacement(File_Replacement_Type& r, std::string_view text, std::string& error);
/// The same for `lines`, each ended by a line feed.
bool Write_Replacement(File_Replacement_Type& r, const std::vector<std::string>& lines, std::string& error);

/// Syncs and closes the temporary file and renames it over the target, or closes the target
/// written in place. False, with `error` ("Error writing file: <path> (<reason>)") and the
/// temporary removed, when that fails: the target is then as it was before (a device may
/// have taken part of the text).
bool Finish_File_Replacement(File_Replacement_Type& r, std::string& error);

/// Brings what was written to the temporary file onto the disk now, so that finishing only
/// closes and renames it: a caller that must look at something last (whether the file it
/// replaces was changed meanwhile) looks after this, right before the rename. Does nothing
/// for a target written in place. False, with `error` naming the file and the replacement
/// abandoned, when the sync fails.
bool Sync_File_Replacement(File_Replacement_Type& r, std::string& error);

/// Puts what was written so far in place of the target now, as Finish_File_Replacement
/// would; the descriptor stays open and what is written after goes to the file in place
/// (finishing then only closes it). Does nothing when the target is written in place
/// already. False, with `error` naming the file, on failure: the replacement is then still in
/// progress, for the caller to abandon.
bool Publish_File_Replacement(File_Replacement_Type& r, std::string& error);

/// What the finish of a replacement over a file that was read found: the new text took the
/// file's place; the file there was no longer the one read, and was left as it was; or the
/// finish failed (`error` says why, the file there is as it was).
enum class Replacement_Outcome { Replaced, Kept, Failed };

/// What a test plants in Finish_Replacement_Of_File_Read: a call at the last moment before the
/// new file takes the name (where an editor's save would be lost, were the names not
/// exchanged in one step), the way of a file system that cannot exchange two names, and a
/// call on that way while the name is free.
struct Replacement_Seam_Type {
  std::function<void()> Before_Swap;
  bool Without_Exchange = false;
  std::function<void()> Name_Free;
};

/// Finishes `r` as Finish_File_Replacement does, but only over the file that the caller read:
/// `is_read` says of the file open on a descriptor whether it is that file, as it was read
/// (Unit_File_Is). The new file and the file under the target's name exchange their names in
/// one step (renameat2 with RENAME_EXCHANGE), and the file that came out is given to
/// `is_read`: when it is the file read, it is removed and the outcome is Replaced; when it is
/// not (saved again since, in place or by a rename, or removed), the names are exchanged
/// back, so that the file saved keeps its name, the new text is dropped and the outcome is
/// Kept. On a file system that cannot exchange two names, the file under the name is moved
/// aside under a name of its own, looked at there, and the new file takes the name only while
/// no other has taken it meanwhile (or the file moved aside goes back): a save that lands at
/// any moment is never written over. A file under the name that cannot be opened to be looked
/// at is not taken for the file read: the outcome is Kept, with r.Failure the reason of the
/// failed open. For a target written in place (a device), the same as
/// Finish_File_Replacement.
Replacement_Outcome Finish_Replacement_Of_File_Read(File_Replacement_Type& r, const std::function<bool(int)>& is_read,
                                                    std::string& error, const Replacement_Seam_Type& seam = {});

/// True when the file `path` leads to is there and its permissions do not let the user
/// running the program write it; for root, when they do not let the file's owner write it
/// (a file its owner made read-only, mode 444).
bool File_Is_Read_Only(const std::string& path);

/// Closes and removes the temporary file; the target stays as it was. Does nothing when no
/// replacement is in progress.
void Abandon_File_Replacement(File_Replacement_Type& r);

/// Makes a folder of the running process's own beside `path`, for the files a run makes for
/// itself and removes again (what an outside program extracts), named as a temporary of
/// `path` is: ".oranvel-<tag>-<process>-<six letters>" (mode 700). The folders of the same
/// tag that a process which no longer runs left there (a run that was killed) are removed
/// first, with what they hold, when they are the running user's. Its path, or "" with `error`
/// naming the folder it was to be made in and the reason.
std::string Make_Temporary_Folder(const std::string& path, std::string& error);
/// Removes a folder that Make_Temporary_Folder made, with the files in it (never following a
/// link).
void Remove_Temporary_Folder(const std::string& folder);

/// Replaces `path` by `text` whole, by the rules above. False with `error` naming the file.
bool Replace_File(const std::string& path, std::string_view text, std::string& error);
/// The same for `lines`, each ended by a line feed.
bool Replace_File(const std::string& path, const std::vector<std::string>& lines, std::string& error);

/// A text made in memory for a file that it replaces whole when committed: the replacement is
/// begun before the text is made, so that a file that cannot be written is known at once,
/// and abandoned when the record ends uncommitted (a run that stopped), so that the file
/// stays as it was.
struct Replacing_Text_Type {
  File_Replacement_Type File;
  std::ostringstream Text;
  Replacing_Text_Type() = default;
  Replacing_Text_Type(const Replacing_Text_Type&) = delete;
  Replacing_Text_Type& operator=(const Replacing_Text_Type&) = delete;
  ~Replacing_Text_Type() { Abandon_File_Replacement(File); }
};

/// Begins the replacement of `path` for `out` (see Begin_File_Replacement).
bool Begin_Replacing_Text(const std::string& path, Replacing_Text_Type& out, std::string& error);
/// Writes the text of `out` and puts the file in place (see Finish_File_Replacement).
bool Commit_Replacing_Text(Replacing_Text_Type& out, std::string& error);

// ---------------------------------------------------------------------------------------
// Replacing units: the same for a file written record by record through a unit number
// (file_units.hpp); the unit routines write, flush and close it as any other unit.
// ---------------------------------------------------------------------------------------

/// Connects `unit` (7 to 499) for writing to a file that replaces `path` whole when the unit
/// is closed. Until then `path` stays as it was; Close_Unit with `delete_file`, or after a
/// failed write, drops what was written, and so does the end of the unit table for a unit
/// still connected. Close_Unit fails with "Error writing file: <path> (<reason>)" when the
/// text did not all reach the file. Returns Iostat_OK, or Iostat_Open with
/// Fortran_Io_Message naming the file.
int Open_Replacing_Unit(int unit, const std::string& path);

/// Drops what every replacing unit still connected in this thread's table has written,
/// leaving the files they were to replace as they were: for a run that stops.
void Abandon_Replacing_Units();

/// The same for the files that units opened by Open_Unit write whole, while they are not yet
/// in place (neither flushed nor followed since they were opened): what such a unit wrote is
/// dropped and the file it was to replace stays as it was. Units in place already (a listing
/// that grows there) and the units of `kept` (a log of the run) are left connected. For a run
/// that stops: a file it had not finished is none of its results.
void Abandon_Units_Not_In_Place(const std::vector<int>& kept);

}  // namespace orvl
