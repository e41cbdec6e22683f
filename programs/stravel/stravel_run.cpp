// stravel_run.cpp
// The run record and the console and listing lines of a run.
#include "programs/stravel/stravel_run.hpp"

#include <filesystem>
#include <iostream>

#include "library/text/file_units.hpp"
#include "programs/finish_prompt/finish_prompt.hpp"
#include "programs/stravel/stravel_outputs.hpp"

namespace stravel {

Stravel_Run_Type::Stravel_Run_Type() : console(&std::cout), console_input(&std::cin) {
  engine.console = &std::cout;
  engine.console_input = &std::cin;
  finish_prompt = prompt::FINISH_PROMPT;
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
  const std::string temporary = name + ".part";
  if (orvl::Open_Unit(unit, temporary, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    Say(run, " => ERROR: the file " + name + " cannot be opened for writing");
    return false;
  }
  run.output_error = false;
  writer();
  const bool closed = orvl::Close_Unit(unit) == orvl::Iostat_OK;
  std::error_code ec;
  if (run.output_error || !closed) {
    Say(run, run.output_error ? run.output_error_text : " => ERROR: " + orvl::Fortran_Io_Message());
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, name, ec);
  if (ec) {
    Say(run, " => ERROR: the file " + name + " cannot be written: " + ec.message());
    return false;
  }
  return true;
}

}  // namespace stravel
