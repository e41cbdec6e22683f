// kit/processes.hpp
// Our windowing kit: other programs and documents. A program is started from an
// argument list, or from a command text split by the kit's quoting rule (blanks separate
// words, a double-quoted group is one word without its quotes), never through a shell;
// its standard input is at end of input, so a prompt or a wait for Enter ends at once.
// A started program does not inherit KIT_SCRIPT: a script belongs to one program.
// Help and other documents go to the system's viewer (xdg-open).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct Run_Request {
  std::vector<std::string> Arguments;  ///< the program (a path, or a name looked up on PATH) first
  bool Wait = false;     ///< wait until it ends (serving expose and resize meanwhile)
  bool Hide = false;     ///< its output goes nowhere
  bool Console = false;  ///< a console program waited for: its output is shown in a text window after
                         ///< it ends (without waiting, it goes where this program's output goes)
  std::string Folder;    ///< folder to start it in; blank: the current folder
  bool Keep_Output = false;  ///< waited for and neither hidden nor a console: its output is also
                             ///< kept in Run_Result.Output (it still goes where this program's
                             ///< output goes, once the program has ended)
};

struct Run_Result {
  bool Started = false;
  bool Finished = false;   ///< it was waited for and ended
  int32_t Exit_Status = -1;
  std::string Message;     ///< why it did not start or did not end well; blank when it did
  int32_t Output_Window = -1;  ///< the text window of a console program's output
  std::string Output;          ///< what it wrote, when Keep_Output asked for it (its last 64 KB)
};

/// The last `count` lines of `text` that are not blank, each without its trailing blanks,
/// joined by line feeds: the message a program ended on.
std::string Last_Lines(const std::string& text, std::size_t count);

/// Splits a command text by the kit's quoting rule; false with the error state set for an
/// unbalanced quote.
bool Split_Command(const std::string& command, std::vector<std::string>& words);

/// Starts a program. A missing program, one that cannot be started, a non-zero exit
/// status or an end by a signal set the error state with a message naming the program.
Run_Result Run_Program(const Run_Request& request);
/// The program `name` as a front starts it: the file of that name beside this program's own
/// executable when there is one, else `name` itself, which Run_Program looks up on PATH.
std::string Program_Beside_Self(const std::string& name);

/// The same for a command text.
Run_Result Run_Command(const std::string& command, bool wait, bool hide = false);

/// Hands a document (a file or a web address) to the system's viewer; false with the
/// error state set when that cannot be done. Compiled help (".chm") is refused.
bool Open_Document(const std::string& document);
/// Help: the document `file`, at `topic` when given (appended as "#topic"), in the help
/// browser when one is set, else in the system's viewer.
bool Show_Help(const std::string& file, const std::string& topic = "");
/// The program that shows help: a command text (split by the kit's quoting rule) to which
/// the document is added as the last argument; blank gives help back to the system's viewer.
void Set_Help_Browser(const std::string& command);

}  // namespace kit
