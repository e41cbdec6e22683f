// fuzz_pattern_messages.cpp
// The refinement program's message writers for the pattern-reader fuzz targets: messages
// are dropped, and the stop of a fatal input error throws its Fatal_Error without writing
// or closing anything, so that one run of the fuzzer reads many inputs.
#include "refinement/messages/messages.hpp"

namespace ks {

std::string Message_Line(std::string_view text) { return std::string(text); }

void WRITE_MESSAGE(const Messages_Type&, std::string_view) {}

void Fatal_Stop(const Messages_Type&, std::string_view text) { throw Fatal_Error({std::string(text)}, 1); }

void WRITE_MESSAGE_STOP(const Messages_Type& messages, std::string_view text, int stop) {
  if (stop != 0) Fatal_Stop(messages, text);
}

void Write_Fatal_Error(const Messages_Type&, Fatal_Error& error) { error.Written = true; }

void Rethrow_Loop_Error(const Messages_Type&, const orvl::Parallel_Loop_Errors& errors) { errors.Rethrow(); }

void READ_LINE(Messages_Type&, std::string& text) { text.clear(); }

}  // namespace ks
