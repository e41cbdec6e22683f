// stravel_run.cpp
// The run record and the console and listing lines of a run.
#include "programs/stravel/stravel_run.hpp"

#include <iostream>

#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "programs/stravel/stravel_outputs.hpp"

namespace stravel {

// Starts a run on the standard streams and supplies the output calls that its later steps share.
// The engine is given the same two streams as the run, so a redirected run has to change both
// pairs. Write_Output_File ties the pieces together: it opens a unit, lets the writer fill it,
// then keeps the file only if the error flag stayed clear and the close succeeded.
Stravel_Run_Type::Stravel_Run_Type() : console(&std::cout), console_input(&std::cin) {
  engine.console = &std::cout;
  engine.console_input = &std::cin;
  finish_prompt = orvl::FINISH_PROMPT;
}

void Say(Stravel_Run_Type& run, const std::string& line) { *run.console << line << '\n'; }

void Listing(Stravel_Run_Type& run, const std::string& line) {
  if (!run.listing_name.empty()) orvl::Write_Record(Listing_Unit, line);
}

void Say_Both(Stravel_Run_Type& run, const std::string& line) {
  Say(run, line);
  Listing(run, line);
}

bool Write_Output_File(Stravel_Run_Type& run, int unit, const std::string& name, const std::function<void()>& writer) {
  if (orvl::Open_Replacing_Unit(unit, name) != orvl::Iostat_OK) {
    Say(run, " => ERROR: the file " + name + " cannot be opened for writing: " + orvl::Fortran_Io_Message());
    return false;
  }
  // A flag left set by an earlier writer would make this file fail too.
  run.output_error = false;
  writer();
  if (run.output_error) {
    orvl::Close_Unit(unit, true);  // what the writer gave up on never replaces the file
    Say(run, run.output_error_text);
    return false;
  }
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK) {
    Say(run, " => ERROR: " + orvl::Fortran_Io_Message());
    return false;
  }
  return true;
}

}  // namespace stravel
