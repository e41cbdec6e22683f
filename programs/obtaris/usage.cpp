// usage.cpp
// The usage text of obtaris.
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

const std::vector<std::string>& Usage_Lines() {
  static const std::vector<std::string> lines{"  ", "  OBTARIS PROGRAM"};
  return lines;
}

void Write_Usage(Obtaris_Run_Type& run) {
  for (const auto& l : Usage_Lines()) Screen_Line(run, l);
}

}  // namespace obtaris
