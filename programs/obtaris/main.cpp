// main.cpp
// Entry point of obtaris: the arguments of the process go to the run driver, whose status is
// the exit status.
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/obtaris/obtaris.hpp"

int main(int argc, char** argv) {
  obtaris::Obtaris_Run_Type run;
  return orvl::Console_Main(argc, argv, [&](const std::vector<std::string>& arguments) {
    return obtaris::Run_Obtaris(run, arguments);
  });
}
