// main.cpp
// Entry point of the Fourier front mirandel. It opens its window on the Qt backend; with
// a script named by KIT_SCRIPT (or KIT_BACKEND=headless) it runs headless on it and writes
// what a user would have seen (the kit's record) to the standard output.
#include "programs/mirandel/mirandel.hpp"
#include "programs/quillon/calculator_main.hpp"

int main(int argc, char** argv) {
  mv::Mirandel_Type m;
  return ql::Calculator_Main(argc, argv, "mirandel", mv::Mirandel_Resources(), [&m] { return mv::Mirandel_Main(m); });
}
