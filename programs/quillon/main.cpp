// main.cpp
// Entry point of the magnetic-symmetry calculator quillon. It opens its window on the Qt
// backend; with a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless
// on it, writes each listing that the output field shows to the standard output and,
// at the end, what else a user would have seen (the kit's record).
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "programs/quillon/quillon.hpp"

int main(int argc, char** argv) {
  ql::Quillon_Type q;
  q.Output.Echo = kit::Headless_From_Environment();
  return kit::Window_Program_Main({argv, argv + argc}, "quillon", [&q] {
    kit::Use_Resources(ql::Quillon_Resources());
    return ql::Quillon_Main(q);
  });
}
