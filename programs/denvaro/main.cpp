// main.cpp
// Entry point of the console calculator denvaro; it takes no command-line arguments.
#include "programs/denvaro/calculator.hpp"

int main() {
  dv::Calculator_Type calc;
  dv::Calculator_Main(calc);
  return 0;
}
