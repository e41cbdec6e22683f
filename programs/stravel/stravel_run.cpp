// stravel_run.cpp
// The run record and the console and listing lines of a run.
#include "programs/stravel/stravel_run.hpp"

#include <iostream>

#include "library/text/file_units.hpp"

namespace stravel {

Stravel_Run_Type::Stravel_Run_Type() : console(&std::cout), console_input(&std::cin) {
  engine.console = &std::cout;
  engine.console_input = &std::cin;
}

void Say(Stravel_Run_Type& run, const std::string& line) { *run.console << line << '\n'; }

void Listing(Stravel_Run_Type& run, const std::string& line) {
  if (!run.listing_name.empty()) orvl::Write_Record(Listing_Unit, line);
}

void Say_Both(Stravel_Run_Type& run, const std::string& line) {
  Say(run, line);
  Listing(run, line);
}

}  // namespace stravel
