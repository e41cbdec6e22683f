// kit/guard.hpp
// The top of a windowed program's loop: a command that fails with an error (a fatal
// error of the program, thrown below the loop) is shown in an error box, and the
// program goes on. A failure of the kit itself (a script that ran out) goes through.
#pragma once
#include <functional>

namespace kit {

/// Runs `command`; an exception other than Kit_Failure is shown in a box titled
/// "Error Message" with the exclamation icon. True when the command ended normally.
bool Run_Guarded(const std::function<void()>& command);

}  // namespace kit
