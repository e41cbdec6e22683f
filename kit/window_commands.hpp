// kit/window_commands.hpp
// The rules of a window's commands. Every command of a window is one of four kinds, and each
// kind has one rule here:
//   - it puts another model in the window (New, Open, an import, a template, Close, Exit):
//     May_Close_Over_Edits, asked before anything of the model shown is dropped;
//   - it runs the model (an outside program, or a computation, on the model's file):
//     May_Run_Model, so that the run takes the model shown, saved first with the question (a
//     window whose run always saves an edited model first, as the control-file editor's
//     does, saves it with no question and runs nothing when the save did not happen);
//   - it writes a file: only to the model's own path or to a name the user gave, and
//     May_Write_File before the write, with May_Write_Over_Newer for the model's own file;
//   - it follows the disk (a reload, a watch of the file): May_Read_Again, which keeps the
//     edits not saved unless the user lets them go.
// A command of none of these kinds (a file shown, help, a picture) leaves the model shown and
// the files on disk as they are. The boxes of these rules are titled with the program's name
// (kit::Program_Name).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/selectors.hpp"
#include "library/text/file_stamp.hpp"

namespace kit {

/// The question of a window that holds edits not yet saved, before it closes over them.
inline constexpr const char* Save_Modifications_Question = "Do you want to save the last modifications?";

/// The rule of a command that puts another model in the window, or closes it: whether it may
/// drop the model shown. At once when it holds no edits (`modified` false); else after
/// Save_Modifications_Question, titled with the program's name (Yes, No and Cancel, Yes
/// preselected): No lets it go, Yes calls `save`, and it may go when `save` says the edits
/// were saved. Cancel (also Escape, or the question closed by its frame), a save that failed
/// or was cancelled keep the model, so that the edits are not lost. Asked before the file
/// selector of an Open or an import, so that a Cancel there keeps the model too.
bool May_Close_Over_Edits(bool modified, const std::function<bool()>& save);

/// The rule of a command that runs the model: whether the run may start, where the program
/// it starts reads the model from `path` (blank: the model has no file yet). At once when the
/// model holds no edits (`modified` false). Else the question (titled `title`, blank: the
/// program's name) says that the run reads the file as it is on disk and asks to save the
/// edits first: Yes calls `save`, and the run starts when `save` says they were saved; No
/// starts the run on the file without them; Cancel, Escape or the box closed start nothing.
/// A model with no file yet is asked OK (save it, then run) or Cancel only: without a file
/// there is nothing to run.
bool May_Run_Model(bool modified, const std::string& path, const std::function<bool()>& save,
                   std::string_view title = {});

/// Where the name of a file that a window writes comes from.
enum class Written_Name {
  Own_File,  ///< the model's own file: the one it was read from or saved to
  Chosen,    ///< a name the user gave in a save selector (which asked about a file that exists)
  Typed,     ///< a name the user typed in a field of a form, which asked nothing of a file that exists
  Program,   ///< a name the program made (a fixed name, one beside the input, an extension added)
};

/// The files that a window wrote since it opened (absolute paths). A command that writes one
/// of them again under a name the program made, or one typed, replaces the window's own
/// output: nothing is asked of it but that it is read-only.
struct Written_Files_Type {
  std::vector<std::string> Paths;
};

/// Whether `path` is a file that its owner made read-only: a regular file (through links)
/// whose permissions do not let the user who runs the program write it (for root: do not let
/// its owner write it; orvl::File_Is_Read_Only), in a folder that may be written, so that a
/// write would replace it.
bool Is_Read_Only_File(const std::string& path);

/// The rule of a command that writes a file: whether the window may write `path` (a `what`:
/// "control file", "picture"). A read-only file (Is_Read_Only_File) is replaced only when
/// the user agrees, whoever named it, and keeps its mode; a file that exists under a name
/// the program made, or one typed in a form, is replaced only when the user agrees. Both
/// questions name the file and have No preselected; after No (or Escape) a box says that
/// nothing was written, and false. Nothing is asked of a file that is not there, of the
/// model's own writable file, or of a name chosen (its selector asked already).
bool May_Write_File(const std::string& path, Written_Name name, std::string_view what = "file");
/// The same rule, where a file of `written` counts as the window's own file; when `path` may
/// be written, it is noted there. A name the program made, or one typed, of a file that exists
/// and that this window did not write is replaced only when the user agrees.
bool May_Write_File(Written_Files_Type& written, const std::string& path, Written_Name name,
                    std::string_view what = "file");

/// The rule of a command that follows the disk: whether the window may read `path` again,
/// which changed on disk, over the model shown. Without edits (`modified` false) at once
/// when `question` is blank, else after `question` (Yes and No, Yes preselected). With edits
/// the question (`question`, or one naming the file) adds that the edits not saved would be
/// lost, with No preselected: No keeps them, and the caller takes the change as seen (the
/// model shown then holds what the file does not, so that Exit still asks about it).
bool May_Read_Again(bool modified, const std::string& path, std::string_view question = {});

/// What a window noted of the file its model was read from or last written to: the path it
/// took (absolute and normal), and the library's stamp of the file there (which file it was,
/// by its device and inode, its size, the time of its last change and a digest of its bytes,
/// which tells a save that left size and time as they were). No file there: Stamp.Exists
/// false.
struct Model_File_Stamp_Type {
  std::string Path;
  orvl::File_Stamp_Type Stamp;
  bool operator==(const Model_File_Stamp_Type&) const = default;
};
Model_File_Stamp_Type Stamp_Of_Model_File(const std::string& path);

/// The stamp of the model's file `path` that the window has just written (Save, the save
/// before a run): a file that could not be looked at after its write is said in a box, naming
/// it and the reason, for the window cannot tell later whether it changed on disk (the next
/// write of the model asks first).
Model_File_Stamp_Type Stamp_Of_Written_Model_File(const std::string& path);

/// Why the file of `stamp` could not be looked at, naming it and the reason ("Cannot open
/// file "<path>": Permission denied", "Read error on file "<path>": Input/output error"); ""
/// when it was, or when no file is there. A window does not take a model from a file it could
/// not stamp: it could not tell later whether the file changed on disk.
std::string Unstamped_File_Text(const Model_File_Stamp_Type& stamp);

/// Whether a window may write its model over `path`, given `seen`, the stamp of the file the
/// model was read from or last written to: at once when `path` is another file, when the file
/// is still as seen or is gone, or when none was seen (`seen.Stamp.Exists` false). `path` is
/// the model's file when it leads to the file seen (the same device and inode, whatever links
/// lead there) or lies where it lay (saved over by a rename since). A file changed since is
/// newer than the model shown: the question names it and says who changed it (`changed_by`,
/// "the run of the Fourier Program rewrote it"; blank: another program), No preselected.
/// After No a box says that nothing was written and that the edits stay unsaved.
/// A read-only file is asked about first (May_Write_File), whatever the stamps say.
bool May_Write_Over_Newer(const std::string& path, const Model_File_Stamp_Type& seen, std::string_view changed_by = {});

/// Whether `path` leads to the model's own file as `seen` noted it (read from or last written
/// to), unchanged on disk since and not read-only: the file that a Save of the model replaces
/// with no question.
bool Is_Own_Unchanged_File(const std::string& path, const Model_File_Stamp_Type& seen);

/// The save selector of a window's model: Ask_File for `request` (a Save), where the model's
/// own file that Is_Own_Unchanged_File finds (`seen`) is taken with no replace question. Of
/// every other file that exists the selector asks, and of the own file when it changed on
/// disk or is read-only.
std::vector<std::string> Ask_Model_File(File_Request request, const Model_File_Stamp_Type& seen);

/// The rule of a write of the model (Save, the save before a run, Exit's and Close's) to
/// `path`, where `seen` is the stamp of the model's own file and `name` says where `path`
/// comes from. Over the model's own file (the file `seen` names, as May_Write_Over_Newer
/// tells it, or, none seen, a name given as Own_File): May_Write_Over_Newer, which asks no
/// replace question but of a read-only file or one changed on disk. Over another file, by
/// May_Write_File with `written`: a name chosen in a selector asks nothing more (the selector
/// asked); a name that the model took from its form (a folder field moved it, a code typed)
/// or that the program made asks before it replaces a file that this window did not read or
/// write. The file written is noted in `written`.
bool May_Write_Model(Written_Files_Type& written, const std::string& path, Written_Name name,
                     const Model_File_Stamp_Type& seen, std::string_view what = "file",
                     std::string_view changed_by = {});

}  // namespace kit
