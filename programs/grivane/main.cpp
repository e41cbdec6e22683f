// main.cpp
// Entry point of the space-group checker grivane. It opens real windows on the Qt backend;
// with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it and
// writes what a user would have seen (the kit's record) to standard output.
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "programs/grivane/checker_window.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  return kit::Window_Program_Main(arguments, "grivane", [] {
    kit::Use_Resources(gv::Grivane_Resources());
    gv::Grivane_Type g;
    gv::Grivane_Main(g);
    return 0;
  });
}
