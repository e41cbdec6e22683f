// main.cpp
// Entry point of the magnetic-symmetry calculator quillon. It opens its window on the Qt
// backend; with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless
// on it, writes each listing that the output field shows to the standard output and,
// at the end, what else a user would have seen (the kit's record).
#include "programs/quillon/calculator_main.hpp"
#include "programs/quillon/quillon.hpp"

int main(int argc, char** argv) {
  ql::Quillon_Type q;
  q.Output.Echo = ql::Headless_Run();
  return ql::Calculator_Main(argc, argv, "quillon", ql::Quillon_Resources(), [&q] { return ql::Quillon_Main(q); });
}
