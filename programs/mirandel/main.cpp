// main.cpp
// Entry point of the Fourier front mirandel. It opens its window on the Qt backend; with
// a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it and writes
// what a user would have seen (the kit's record) to the standard output.
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "programs/mirandel/mirandel.hpp"

int main(int argc, char** argv) {
  mv::Mirandel_Type m;
  return kit::Window_Program_Main({argv, argv + argc}, "mirandel", [&m] {
    kit::Use_Resources(mv::Mirandel_Resources());
    return mv::Mirandel_Main(m);
  });
}
