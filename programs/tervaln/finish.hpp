// finish.hpp
// The end of every run of the builder: the closing prompt and the wait for one line.
#pragma once
#include <istream>
#include <ostream>

namespace tv {

inline constexpr const char* Finish_Prompt = " => Press <enter> to finish ";

/// Writes the closing prompt (no line end) to `out` and waits for one line of `in`; the end
/// of the input ends the wait too, so a run without a console never hangs.
void FINISH_PROGRAM(std::ostream& out, std::istream& in);

}  // namespace tv
