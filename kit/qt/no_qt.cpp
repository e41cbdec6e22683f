// kit/qt/no_qt.cpp
// A build without Qt: the programs run headless only, and say so when Qt is asked for.
#include "kit/qt.hpp"
#include "kit/system.hpp"

namespace kit {

bool Qt_Built() { return false; }

Backend_Type Qt_Backend() {
  throw Kit_Failure("this build has no Qt backend: run headless with KIT_BACKEND=headless and a script in "
                    "KIT_SCRIPT, or build with Qt 6 (qt6-base-dev)");
}

const std::vector<std::string>& Qt_Record() {
  static const std::vector<std::string> none;
  return none;
}

bool Qt_Waiting() { return false; }

bool Save_Screenshot(int32_t window, const std::string&, int32_t) {
  Set_Kit_Error("no picture of window " + std::to_string(window) + ": this build has no Qt backend");
  return false;
}

}  // namespace kit
