// main.cpp
// Entry point of the symmetry calculator halvero. It opens its window on the Qt backend;
// with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it,
// writes each listing that the output field shows to the standard output and, at the end,
// what else a user would have seen (the kit's record).
#include <memory>

#include "programs/halvero/halvero.hpp"
#include "programs/quillon/calculator_main.hpp"

int main(int argc, char** argv) {
  // About 200 kB of records: kept off the stack.
  auto h = std::make_unique<hv::Halvero_Type>();
  h->Output.Echo = ql::Headless_Run();
  return ql::Calculator_Main(argc, argv, "halvero", hv::Halvero_Resources(), [&h] { return hv::Halvero_Main(*h); });
}
