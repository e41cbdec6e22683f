// main.cpp
// Entry point of the suite's toolbar kestbar. It opens its window on the Qt backend; with a
// script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it and writes
// what a user would have seen (the kit's record) to standard output.
#include "kit/processes.hpp"
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "programs/kestbar/resources.hpp"
#include "programs/kestbar/toolbar.hpp"

int main(int argc, char** argv) {
  kb::Kestbar_Type kb;
  const std::vector<std::string> arguments(argv, argv + argc);
  // Started in a terminal to run a console program there (kit::Console_Words).
  if (kit::Is_Console_Hold(arguments)) return kit::Console_Hold_Main(arguments);
  // The tool-bar pictures are drawn by the kit: its resources are made once it has started.
  return kit::Window_Program_Main(arguments, "kestbar", [&] {
    kit::Use_Resources(kb::Kestbar_Resources());
    return kb::Kestbar_Main(kb, arguments);
  });
}
