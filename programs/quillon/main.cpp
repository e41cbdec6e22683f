// main.cpp
// Entry point of the magnetic-symmetry calculator quillon. It opens its window on the Qt
// backend; with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless
// on it, writes each listing that the output field shows to the standard output and,
// at the end, what else a user would have seen (the kit's record).
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "kit/headless.hpp"
#include "kit/qt.hpp"
#include "kit/system.hpp"
#include "programs/quillon/quillon.hpp"
#include "refinement/window/window_messages.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  const std::string script = kit::Environment_Variable("KIT_SCRIPT");
  const std::string backend = kit::Environment_Variable("KIT_BACKEND");
  const bool headless = backend == "headless" || (backend.empty() && !script.empty());
  int status = 0;
  ql::Quillon_Type q;
  q.Output.Echo = headless;
  try {
    kit::Start_Kit_From_Environment(arguments);
    kit::Use_Resources(ql::Quillon_Resources());
    status = ql::Quillon_Main(q);
  } catch (const ks::Window_Stop& stop) {
    status = stop.Status;
  } catch (const std::exception& e) {
    std::cerr << "quillon: " << e.what() << "\n";
    status = 1;
  }
  if (kit::Kit_Started()) {
    if (headless)
      for (const std::string& line : kit::Headless_Record()) std::cout << "record: " << line << "\n";
    kit::Close_Kit();
  }
  return status;
}
