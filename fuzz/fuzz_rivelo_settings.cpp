// Fuzz target: the settings file of the reciprocal-space viewer rivelo.
#include <sstream>
#include <string>

#include "programs/rivelo/window/rivelo_window.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const std::optional<std::string> dir = rivelo::Read_Settings_Text(in);
  if (dir && dir->empty()) __builtin_trap();  // a blank folder is never taken
  return 0;
}
