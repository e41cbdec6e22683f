// kit_demo: the kit's test program. Headless on the script named by KIT_SCRIPT, or in
// real windows (KIT_BACKEND=qt, or no script and a display). It writes its log pane and
// the backend's record to standard output.
#include <iostream>

#include "kit/demo/demo.hpp"
#include "kit/headless.hpp"
#include "kit/qt.hpp"
#include "kit/system.hpp"

namespace {
// The record of the backend that ran: one of them has recorded nothing.
const std::vector<std::string>& Record() {
  return kit::Qt_Record().empty() ? kit::Headless_Record() : kit::Qt_Record();
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  try {
    kit::Start_Kit_From_Environment(arguments);
    kit::Use_Resources(kit_demo::Demo_Resources());
    const kit_demo::Demo_Result result = kit_demo::Run_Demo(arguments);
    std::cout << result.Log;
    for (const std::string& line : Record()) std::cout << "record: " << line << "\n";
    kit::Close_Kit();
    return result.Status;
  } catch (const std::exception& e) {
    for (const std::string& line : Record()) std::cerr << "record: " << line << "\n";
    std::cerr << "kit_demo: " << e.what() << "\n";
    return 1;
  }
}
