// setup_output.hpp
// Output helpers shared by the steps of the run set-up: a line to a run file when it is
// open, and the end of the run on a fatal condition after its line on the listing.
#pragma once
#include <cstdlib>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/main/messages.hpp"

namespace ks::setup_detail {

inline constexpr int Listing_Unit = 7;
inline constexpr int Summary_Unit = 8;

/// Writes one line to `unit` when a file is open on it.
inline void Line(int unit, const std::string& text) {
  if (orvl::Unit_Is_Connected(unit)) (void)orvl::Write_Record(unit, text);
}

/// Writes `text` to the listing, then ends the run with it on the message unit.
[[noreturn]] inline void Stop(const std::string& text) {
  Line(Listing_Unit, text);
  WRITE_MESSAGE_STOP(text, 1);
  std::exit(1);  // not reached: the stop ends the program
}

}  // namespace ks::setup_detail
