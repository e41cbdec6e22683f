// main.cpp
// Entry point of torvane, the formal charges of structures by bond valence.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/torvane/torvane.hpp"

int main(int argc, char** argv) {
  // Declared outside both lambdas, so the Wait_At_End that Decode_Arguments sets can still be read
  // by end.Finish after Run_Torvane has thrown.
  torvane::Torvane_Run_Type run;
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cout << message << "\n"; };
  end.Finish = [&](bool) { torvane::Finish(run, std::cout, std::cin); };
  const int status = orvl::Console_Main(
      argc, argv,
      [&](const std::vector<std::string>& args) {
        torvane::Run_Torvane(run, args, std::cout, std::cin);
        orvl::Mark_Run_Complete();
        // Waits for Enter only when the first argument contained .qkd, .cif or .buf; a bare code,
        // or one typed at the prompt, returns at once.
        torvane::Finish(run, std::cout, std::cin);
        return 0;
      },
      end);
  std::cout << std::flush;
  return status;
}
