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
  bool Keep_Input = false;  ///< its standard input is ours (a terminal), not the end of input
  bool Keep_Output = false;  ///< waited for: its output is also kept in Run_Result.Output, for
                             ///< the reason it ended on (it still goes to a console's text
                             ///< window, nowhere when hidden, else where this program's output
                             ///< goes, once the program has ended)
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
/// executable when there is one; in a build tree of the suite, which links every program
/// into its folder bin/, the link of that name beside the one of this program; else `name`
/// itself, which Run_Program looks up on PATH. A name with a folder is kept as it is.
std::string Program_Beside_Self(const std::string& name);
/// The same for a program whose executable is `self`.
std::string Program_Beside(const std::string& name, const std::string& self);

/// The words that run the console program `program` (its words, the program first) in the
/// terminal of `terminal` (a command whose last word takes the program, "xterm -e"). This
/// program runs between them (Console_Hold_Main), so that the terminal stays open with a
/// message when the program cannot be started or does not end well. Without a terminal,
/// the program's words alone.
std::vector<std::string> Console_Words(const std::vector<std::string>& terminal,
                                       const std::vector<std::string>& program);
/// True when `arguments` (a main's, the program first) ask for the console hold of
/// Console_Words.
bool Is_Console_Hold(const std::vector<std::string>& arguments);
/// The console hold: runs the program of `arguments` on this terminal and waits for it;
/// when it cannot be started or ends badly, says so and waits for Enter (or the end of
/// input) before ending. Returns the program's exit status (1 when it did not run).
int Console_Hold_Main(const std::vector<std::string>& arguments);
/// The terminal in which the console programs run when the settings name none.
inline constexpr const char* Default_Terminal = "xterm -geometry 140 -bg black -fg green -e";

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
