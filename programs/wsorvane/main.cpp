// main.cpp
// Entry point of wsorvane, the windowed front of the data reduction sorvane. Usage:
// wsorvane [folder/]file.red. It opens real windows on the Qt backend; with a script named
// by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it and writes what a user
// would have seen (the kit's record) to standard output.
#include <iostream>

#include "kit/headless.hpp"
#include "kit/qt.hpp"
#include "kit/system.hpp"
#include "library/text/program_stop.hpp"
#include "programs/wsorvane/wsorvane.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cerr << message << "\n"; };
  end.Error_Prefix = "wsorvane: ";
  const int status = orvl::Program_Main(
      [&] {
        kit::Start_Kit_From_Environment(arguments);
        wsorvane::Use_Wsorvane_Resources();
        wsorvane::Front_State_Type state;
        return wsorvane::Wsorvane_Main(state);
      },
      end);
  kit::Finish_Kit_From_Environment();
  return status;
}
