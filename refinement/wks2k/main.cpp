// main.cpp
// Entry point of the windowed refinement program wks2k: real windows on a display, or
// the headless kit on the script named by KIT_SCRIPT (KIT_BACKEND chooses).
#include <cstdio>
#include <string>
#include <vector>

#include "kit/qt.hpp"
#include "kit/system.hpp"
#include "library/text/program_stop.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/window/front.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  orvl::Set_Process_Signals();  // before the kit starts: see Program_Main
  try {
    kit::Start_Kit_From_Environment(arguments);
  } catch (const kit::Kit_Failure& e) {
    std::fprintf(stderr, "wks2k: %s\n", e.what());
    return 2;
  }
  ks::window::Use_Front_Resources();
  // A library routine that could not go on has written its report; a failure of the kit
  // is told on the error stream. Either ends the run with its status.
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
  end.Error_Prefix = "wks2k: ";
  const int status = orvl::Program_Main(
      [&] {
        return ks::window::WKS2K_MAIN(*ks::New_Run(), std::vector<std::string>(arguments.begin() + 1, arguments.end()));
      },
      end);
  kit::Close_Kit();
  return status;
}
