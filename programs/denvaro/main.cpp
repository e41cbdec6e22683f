// main.cpp
// Entry point of the console calculator denvaro; it takes no command-line arguments.
#include "library/text/program_stop.hpp"
#include "programs/denvaro/calculator.hpp"

int main() {
  dv::Calculator_Type calc;
  return orvl::Program_Main([&] { return dv::Calculator_Main(calc); });
}
