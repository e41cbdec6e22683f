// main.cpp
// Entry point of the console builder tervaln: a first control file of the refinement
// program from structure files.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/tervaln/builder.hpp"
#include "programs/tervaln/finish.hpp"

int main(int argc, char** argv) {
  orvl::Program_End_Type end;
  end.Finish = [](bool) { tv::FINISH_PROGRAM(std::cout, std::cin); };
  return orvl::Console_Main(
      argc, argv,
      [](const std::vector<std::string>& args) {
        const int status = tv::Run_Builder(args, std::cout);
        if (status == 0) orvl::Mark_Run_Complete();
        tv::FINISH_PROGRAM(std::cout, std::cin);
        return status;
      },
      end);
}
