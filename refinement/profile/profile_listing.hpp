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

/// Ends the run on a fatal condition of the profile with `text`, which the parallel pass or
/// the run driver writes to the message unit (Write_Fatal_Error).
[[noreturn]] void Profile_Stop(std::string_view text);

}  // namespace ks
