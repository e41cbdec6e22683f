// kit/qt/choose.cpp
// The choice of the kit's backend at run time, from KIT_BACKEND and the display, and the top
// of a windowed program's main around it.
#include <iostream>

#include "kit/headless.hpp"
#include "kit/qt.hpp"
#include "kit/system.hpp"
#include "library/text/program_stop.hpp"

namespace kit {

bool Display_Present() {
  // Only tests that a variable is not empty and contacts no display, so a DISPLAY naming a server
  // that is down still gives true.
  return !Environment_Variable("QT_QPA_PLATFORM").empty() || !Environment_Variable("DISPLAY").empty() ||
         !Environment_Variable("WAYLAND_DISPLAY").empty();
}

bool Headless_From_Environment() {
  const std::string backend = Environment_Variable("KIT_BACKEND");
  // KIT_BACKEND wins over the script: with "qt" and a KIT_SCRIPT both set, this is false.
  return backend == "headless" || (backend.empty() && !Environment_Variable("KIT_SCRIPT").empty());
}

void Start_Kit_From_Environment(std::vector<std::string> arguments) {
  const std::string backend = Environment_Variable("KIT_BACKEND");
  if (Headless_From_Environment()) {
    Start_Headless_From_Environment(std::move(arguments));
    return;
  }
  // An empty name gets here only without a script, and falls through to Qt.
  if (backend != "qt" && !backend.empty()) {
    throw Kit_Failure("KIT_BACKEND names no backend of the kit: \"" + backend + "\" (qt or headless)");
  }
  Start_Kit(Qt_Backend(), std::move(arguments));
}

void Finish_Kit_From_Environment() {
  if (!Kit_Started()) return;
  // The environment is read anew, not remembered from the start, so a run that changes these
  // variables changes whether the record is printed.
  if (Headless_From_Environment())
    for (const std::string& line : Headless_Record()) std::cout << "record: " << line << "\n";
  Close_Kit();
}

int Window_Program_Main(const std::vector<std::string>& arguments, std::string_view name,
                        const std::function<int()>& run) {
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cerr << message << "\n"; };
  end.Error_Prefix = std::string(name) + ": ";
  end.Repeat_Library_Errors = true;
  const int status = orvl::Program_Main(
      [&] {
        // Started inside the callable so that a Kit_Failure from the choice of backend is reported
        // by Program_Main, with the prefix set above.
        Start_Kit_From_Environment(arguments);
        return run();
      },
      end);
  Finish_Kit_From_Environment();
  return status;
}

}  // namespace kit
