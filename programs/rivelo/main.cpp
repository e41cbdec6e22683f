// main.cpp
// Entry point of the reciprocal-space viewer rivelo. It opens real windows on the Qt
// backend; with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless
// on it and writes what a user would have seen (the kit's record) to standard output.
#include <iostream>
#include <memory>

#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "library/text/program_stop.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cerr << message << "\n"; };
  end.Error_Prefix = "rivelo: ";
  end.Repeat_Library_Errors = true;
  const int status = orvl::Program_Main(
      [&] {
        kit::Start_Kit_From_Environment(arguments);
        kit::Use_Resources(rivelo::Rivelo_Resources());
        auto r = std::make_unique<rivelo::Rivelo_Type>();
        rivelo::Rivelo_Main(*r);
        return 0;
      },
      end);
  kit::Finish_Kit_From_Environment();
  return status;
}
