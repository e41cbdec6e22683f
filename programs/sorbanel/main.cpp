// main.cpp
// Entry point of the PDF program sorbanel: one run on the job named by the command line (or
// asked for), then the wait for Enter; a stop writes its lines, waits and ends non-zero.
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/program_stop.hpp"
#include "programs/sorbanel/sorbanel.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { orvl::Write_Record(orvl::Std_Output_Unit, message); };
  end.Finish = [](bool prompt) {
    if (prompt) sorbanel::Wait_For_Enter();
  };
  end.Repeat_Library_Errors = true;
  const int status = orvl::Program_Main(
      [&] {
        orvl::Refuse_Names_Too_Long(args);
        sorbanel::Run_Sorbanel(args);
        orvl::Mark_Run_Complete();
        sorbanel::Wait_For_Enter();
        return 0;
      },
      end);
  orvl::Close_All_Units();
  return status;
}
