// messages.hpp
// The refinement program's message line writer and the process-wide values of its
// main program that every subsystem reads: the unit that receives the messages
// and the code of the operating system the program runs on.
#pragma once
#include <string>
#include <string_view>

namespace ks {

/// Unit of all messages: 6 (the screen), or 34 once the main program has opened the run's log file.
inline int MESSAGE_UNIT = 6;

/// Operating-system code of the running system: "WIN", "LIN", "MAC" or "SOL".
inline const std::string OS_CODE =
#if defined(_WIN32)
    "WIN";
#elif defined(__APPLE__)
    "MAC";
#elif defined(__sun)
    "SOL";
#else
    "LIN";
#endif

/// The line that the message rule makes of `text`: trailing blanks removed; two blanks for a
/// blank text; unchanged when its first or second character is "="; otherwise " => " in front.
std::string Message_Line(std::string_view text);

/// Writes `text` as one record to MESSAGE_UNIT by the message rule (to the screen when
/// MESSAGE_UNIT cannot be written). Never stops the program and reports no failure.
void WRITE_MESSAGE(std::string_view text);

/// Writes `text` as WRITE_MESSAGE does; when `stop` is not 0 the program then ends with a
/// non-zero exit status (an orderly end on a fatal error).
void WRITE_MESSAGE_STOP(std::string_view text, int stop);

/// Reads one line of standard input into `text` (empty at the end of input or on a read
/// error: a prompt never waits on a closed input).
void READ_LINE(std::string& text);

}  // namespace ks
