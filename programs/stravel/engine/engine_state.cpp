// engine_state.cpp
// The engine record's start values, the checked tables and the text helper.
#include <iostream>
#include <sstream>

#include "programs/stravel/engine/layer_engine.hpp"

namespace stravel {

// Starts an engine record on the standard streams with unique_layer filled with 1 and damping with
// 0.999, and holds two helpers that keep no state: the failure exit for a bad table index and a
// length count for text.
Layer_Engine_State::Layer_Engine_State() : console(&std::cout), console_input(&std::cin) {
  unique_layer.Fill(1);
  damping.Fill(0.999);
}

// Does not return: the same sentence goes to std::cerr and into the thrown object. Both bounds in
// the message are valid entries.
void Stop_Outside_Engine_Table(const char* table, int64_t index, int64_t lo, int64_t hi) {
  std::ostringstream s;
  s << " => Entry " << index << " outside the table " << table << " (entries " << lo << " to " << hi << ")";
  std::cerr << s.str() << '\n';
  throw Engine_Stop_Of(s.str(), false);
}

// Counts up to the first blank, so "AB CD" gives 2 and a leading blank gives 0.
int32_t WORD_LENGTH(const std::string& text) {
  const size_t blank = text.find(' ');
  if (blank != std::string::npos) return static_cast<int32_t>(blank);
  return static_cast<int32_t>(text.size());
}

}  // namespace stravel
