// finish_prompt.hpp
// The end of every run of the console programs that wait for the user before they close:
// the closing prompt and the wait for one line of the console.
#pragma once

namespace prompt {

inline constexpr const char* Finish_Prompt_Text = " => Press <Enter> to finish ...";

/// Writes an empty line and the closing prompt on the console and reads one line of the
/// standard input; the end of the input ends the wait too, so a run without a console
/// never hangs. The caller then ends the program.
void FINISH_PROMPT();

}  // namespace prompt
