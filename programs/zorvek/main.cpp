// main.cpp
// Entry point of the plotting program zorvek. It opens real windows on the Qt backend;
// with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it and
// writes what a user would have seen (the kit's record) to standard output.
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  return kit::Window_Program_Main(arguments, "zorvek", [&arguments] {
    kit::Use_Resources(zv::Zorvek_Resources());
    zv::Zorvek_Type z;
    zv::Zorvek_Main(z, arguments);
    return 0;
  });
}
