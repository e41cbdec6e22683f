// profile_listing.hpp
// Where the profile routines write: the run listing (.out) on its unit, and the run's
// fatal stops.
#pragma once
#include <string_view>

namespace ks {

/// Unit of the run listing (.out), opened by the run driver.
inline constexpr int LISTING_UNIT = 7;

/// Writes one record to the run listing; nothing when the listing is not open.
void Write_Listing(std::string_view text);

/// Writes `text` to the message unit and ends the run (a fatal condition of the profile).
[[noreturn]] void Profile_Stop(std::string_view text);

}  // namespace ks
