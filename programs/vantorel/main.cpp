// main.cpp
// Entry point of vantorel, the 3-D structure viewer. Usage: vantorel [file.vtl|file.qkd]. It
// opens real windows on the Qt backend; with a script named by KIT_SCRIPT (or
// KIT_BACKEND=headless) it runs headless on it and writes what a user would have seen (the
// kit's record) to standard output.
#include <cstdlib>
#include <iostream>

#include "kit/headless.hpp"
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "library/text/program_stop.hpp"
#include "programs/vantorel/shell.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cerr << message << "\n"; };
  end.Error_Prefix = "vantorel: ";
  const int status = orvl::Program_Main(
      [&] {
        kit::Start_Kit_From_Environment(arguments);
        kit::Use_Resources(vt::Viewer_Resources());
        auto shell = std::make_unique<vt::Shell_Type>();
        // A scripted run plays its lines at once: the splash would take them.
        const char* scripted = std::getenv("KIT_SCRIPT");
        if (scripted != nullptr && *scripted != '\0') shell->Splash_Milliseconds = 0;
        vt::Viewer_Main(*shell);
        return 0;
      },
      end);
  const char* script = std::getenv("KIT_SCRIPT");
  const bool headless = script != nullptr && *script != '\0';
  if (kit::Kit_Started()) {
    if (headless)
      for (const std::string& line : kit::Headless_Record()) std::cout << "record: " << line << "\n";
    kit::Close_Kit();
  }
  return status;
}
