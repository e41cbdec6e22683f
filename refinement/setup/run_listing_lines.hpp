// run_listing_lines.hpp
// Helpers shared by the sources of the run-condition and run-control listings.
#pragma once
#include <cstdint>
#include <string_view>

#include "refinement/dims/model.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

/// Writes `text` to the listing, then to the summary.
inline void Setup_Both_Lines(std::string_view text) {
  Setup_Write_Line(SETUP_LISTING_UNIT, text);
  Setup_Write_Line(SETUP_SUMMARY_UNIT, text);
}

/// Writes `text` to the summary, then to the listing.
inline void Setup_Summary_First(std::string_view text) {
  Setup_Write_Line(SETUP_SUMMARY_UNIT, text);
  Setup_Write_Line(SETUP_LISTING_UNIT, text);
}

/// The plot-output line of pattern `pattern` (by its Ppl).
void List_Plot_Output(const Model_Type& model, std::int32_t pattern);

}  // namespace ks
