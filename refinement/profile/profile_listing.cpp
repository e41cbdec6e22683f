// profile_listing.cpp
// The profile's listing writer and fatal stop.
#include "refinement/profile/profile_listing.hpp"

#include "library/text/file_units.hpp"
#include "refinement/main/messages.hpp"

namespace ks {

void Write_Listing(std::string_view text) {
  if (orvl::Unit_Is_Connected(LISTING_UNIT)) (void)orvl::Write_Record(LISTING_UNIT, text);
}

void Profile_Stop(std::string_view text) { Fatal_Stop(text); }

}  // namespace ks
