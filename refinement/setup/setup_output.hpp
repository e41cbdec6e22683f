// setup_output.hpp
// The few output helpers that the steps of the run set-up share: a line to the listing
// or the summary when the unit is open, and the end of the run on a fatal condition.
#pragma once
#include <string_view>

#include "library/text/file_units.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

inline constexpr int SETUP_LISTING_UNIT = 7;
inline constexpr int SETUP_SUMMARY_UNIT = 8;

/// Writes `text` as one record to `unit` when the unit is connected.
inline void Setup_Write_Line(int unit, std::string_view text) {
  if (orvl::Unit_Is_Connected(unit)) orvl::Write_Record(unit, text);
}

/// Writes `text` to the listing.
inline void Setup_List_Line(std::string_view text) { Setup_Write_Line(SETUP_LISTING_UNIT, text); }

/// Ends the run with `text` on the message unit (Fatal_Stop).
[[noreturn]] inline void Setup_Stop(const Messages_Type& messages, std::string_view text) { Fatal_Stop(messages, text); }

}  // namespace ks
