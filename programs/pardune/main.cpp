// main.cpp
// Entry point of the powder-pattern calculator pardune. It opens real windows on the Qt
// backend; with a script named by KIT_SCRIPT it runs headless on it and writes what a user
// would have seen (the kit's record) to standard output.
#include <memory>

#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "kit/windows.hpp"
#include "programs/pardune/pardune.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  return kit::Window_Program_Main(arguments, "pardune", [] {
    kit::Use_Resources(pd::Pardune_Resources());
    auto p = std::make_unique<pd::Pardune_Type>();
    pd::Open_Pardune_Window(*p);
    pd::Pardune_Loop(*p);
    kit::Close_Window(kit::Main_Window);
    return 0;
  });
}
