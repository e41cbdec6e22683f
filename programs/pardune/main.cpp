// main.cpp
// Entry point of the powder-pattern calculator pardune. It opens real windows on the Qt
// backend; with a script named by KIT_SCRIPT it runs headless on it and writes what a user
// would have seen (the kit's record) to standard output.
#include <iostream>
#include <memory>

#include "kit/headless.hpp"
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/program_stop.hpp"
#include "programs/pardune/pardune.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cerr << message << "\n"; };
  end.Error_Prefix = "pardune: ";
  end.Repeat_Library_Errors = true;
  const int status = orvl::Program_Main(
      [&] {
        kit::Start_Kit_From_Environment(arguments);
        kit::Use_Resources(pd::Pardune_Resources());
        auto p = std::make_unique<pd::Pardune_Type>();
        pd::Open_Pardune_Window(*p);
        pd::Pardune_Loop(*p);
        kit::Close_Window(kit::Main_Window);
        return 0;
      },
      end);
  kit::Finish_Kit_From_Environment();
  return status;
}
