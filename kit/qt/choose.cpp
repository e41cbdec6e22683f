// kit/qt/choose.cpp
// The choice of the kit's backend at run time, from KIT_BACKEND and the display.
#include "kit/headless.hpp"
#include "kit/qt.hpp"
#include "kit/system.hpp"

namespace kit {

bool Display_Present() {
  return !Environment_Variable("QT_QPA_PLATFORM").empty() || !Environment_Variable("DISPLAY").empty() ||
         !Environment_Variable("WAYLAND_DISPLAY").empty();
}

void Start_Kit_From_Environment(std::vector<std::string> arguments) {
  const std::string backend = Environment_Variable("KIT_BACKEND");
  const bool script = !Environment_Variable("KIT_SCRIPT").empty();
  if (backend == "headless" || (backend.empty() && script)) {
    Start_Headless_From_Environment(std::move(arguments));
    return;
  }
  if (backend != "qt" && !backend.empty()) {
    throw Kit_Failure("KIT_BACKEND names no backend of the kit: \"" + backend + "\" (qt or headless)");
  }
  Start_Kit(Qt_Backend(), std::move(arguments));
}

}  // namespace kit
