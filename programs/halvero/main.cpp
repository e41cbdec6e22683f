// main.cpp
// Entry point of the symmetry calculator halvero. It opens its window on the Qt backend;
// with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it,
// writes each listing that the output field shows to the standard output and, at the end,
// what else a user would have seen (the kit's record).
#include <memory>

#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "programs/halvero/halvero.hpp"

int main(int argc, char** argv) {
  // About 200 kB of records: kept off the stack.
  auto h = std::make_unique<hv::Halvero_Type>();
  h->Output.Echo = kit::Headless_From_Environment();
  return kit::Window_Program_Main({argv, argv + argc}, "halvero", [&h] {
    kit::Use_Resources(hv::Halvero_Resources());
    return hv::Halvero_Main(*h);
  });
}
