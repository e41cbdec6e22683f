// kit_demo: the kit's test program, run headless on the script named by KIT_SCRIPT.
// It writes its log pane and the headless record to standard output.
#include <iostream>

#include "kit/demo/demo.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  try {
    kit::Start_Headless_From_Environment(arguments);
    kit::Use_Resources(kit_demo::Demo_Resources());
    const kit_demo::Demo_Result result = kit_demo::Run_Demo(arguments);
    std::cout << result.Log;
    for (const std::string& line : kit::Headless_Record()) std::cout << "record: " << line << "\n";
    kit::Close_Kit();
    return result.Status;
  } catch (const std::exception& e) {
    for (const std::string& line : kit::Headless_Record()) std::cerr << "record: " << line << "\n";
    std::cerr << "kit_demo: " << e.what() << "\n";
    return 1;
  }
}
