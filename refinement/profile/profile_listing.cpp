// profile_listing.cpp
// The profile's listing writer and fatal stop.
#include "refinement/profile/profile_listing.hpp"

#include "library/text/file_units.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void Write_Listing(std::string_view text) {
  if (orvl::Unit_Is_Connected(LISTING_UNIT)) (void)orvl::Write_Record(LISTING_UNIT, text);
}

// The profile is computed inside the parallel point and reflection passes, where a stop
// writes nothing: the pass, or the run driver, writes the message (Write_Fatal_Error).
void Profile_Stop(std::string_view text) { throw Fatal_Error({Message_Line(text)}, 1, false); }

}  // namespace ks
