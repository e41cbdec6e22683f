// main.cpp
// Entry point of the PDF program sorbanel: one run on the job named by the command line (or
// asked for), then the wait for Enter; a stop writes its lines, waits and ends non-zero.
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/program_stop.hpp"
#include "programs/sorbanel/sorbanel.hpp"

int main(int argc, char** argv) {
  const int status = orvl::Console_Main(
      argc, argv,
      [](const std::vector<std::string>& args) {
        sorbanel::Run_Sorbanel(args);
        orvl::Mark_Run_Complete();
        sorbanel::Wait_For_Enter();
        return 0;
      },
      orvl::Console_End(sorbanel::Wait_For_Enter));
  orvl::Close_All_Units();
  return status;
}
