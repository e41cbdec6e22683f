// main.cpp
// Entry point of the reciprocal-space viewer rivelo. It opens real windows on the Qt
// backend; with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless
// on it and writes what a user would have seen (the kit's record) to standard output.
#include <memory>

#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  return kit::Window_Program_Main(arguments, "rivelo", [] {
    kit::Use_Resources(rivelo::Rivelo_Resources());
    auto r = std::make_unique<rivelo::Rivelo_Type>();
    rivelo::Rivelo_Main(*r);
    return 0;
  });
}
