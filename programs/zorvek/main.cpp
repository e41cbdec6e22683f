// main.cpp
// Entry point of the plotting program zorvek. Without an interactive backend in this
// build it runs headless on the script named by KIT_SCRIPT and writes what a user would
// have seen (the kit's record) to standard output.
#include <iostream>

#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  int status = 0;
  try {
    kit::Start_Headless_From_Environment(arguments);
    kit::Use_Resources(zv::Zorvek_Resources());
    zv::Zorvek_Type z;
    zv::Zorvek_Main(z, arguments);
  } catch (const std::exception& e) {
    std::cerr << "zorvek: " << e.what() << "\n";
    status = 1;
  }
  if (kit::Kit_Started()) {
    for (const std::string& line : kit::Headless_Record()) std::cout << "record: " << line << "\n";
    kit::Close_Kit();
  }
  return status;
}
