// main.cpp
// Entry point of the calculators launcher denvarin. It opens its window on the Qt backend;
// with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it and
// writes what a user would have seen (the kit's record) to standard output.
#include "kit/processes.hpp"
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "programs/denvarin/launcher.hpp"

int main(int argc, char** argv) {
  dn::Denvarin_Type d;
  const std::vector<std::string> arguments(argv, argv + argc);
  // Started in a terminal to run a console program there (kit::Console_Words).
  if (kit::Is_Console_Hold(arguments)) return kit::Console_Hold_Main(arguments);
  // The button pictures are drawn by the kit: its resources are made once it has started.
  return kit::Window_Program_Main(arguments, "denvarin", [&] {
    kit::Use_Resources(dn::Denvarin_Resources());
    return dn::Launcher_Main(d, arguments);
  });
}
