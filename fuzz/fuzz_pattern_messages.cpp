// fuzz_pattern_messages.cpp
// The refinement program's message writers for the pattern-reader fuzz targets: messages
// are dropped, and the stop of a fatal input error becomes an exception that the target
// catches, so that one run of the fuzzer reads many inputs.
#include "fuzz/fuzz_pattern_messages.hpp"
#include "refinement/main/messages.hpp"

namespace ks {

std::string Message_Line(std::string_view text) { return std::string(text); }

void WRITE_MESSAGE(std::string_view) {}

void WRITE_MESSAGE_STOP(std::string_view, int stop) {
  if (stop != 0) throw orvl_fuzz::Run_Stopped{};
}

void READ_LINE(std::string& text) { text.clear(); }

}  // namespace ks
