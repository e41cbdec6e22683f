// main.cpp
// Entry point of the PDF program sorbanel: one run on the job named by the command line (or
// asked for), then the wait for Enter; a stop writes its lines, waits and ends non-zero.
#include <exception>
#include <string>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/text/file_units.hpp"
#include "programs/sorbanel/sorbanel.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = 0;
  try {
    sorbanel::Run_Sorbanel(args);
    sorbanel::Wait_For_Enter();
  } catch (const sorbanel::Sorbanel_Stop& stop) {
    for (const std::string& line : stop.Lines) orvl::Write_Record(orvl::Std_Output_Unit, line);
    if (stop.Wait) sorbanel::Wait_For_Enter();
    status = stop.Status;
  } catch (const orvl::Fatal_Library_Error& e) {
    orvl::Write_Record(orvl::Std_Output_Unit, std::string(" => ") + e.what());
    sorbanel::Wait_For_Enter();
    status = e.Status;
  } catch (const std::exception& e) {
    orvl::Write_Record(orvl::Std_Output_Unit, std::string(" => ") + e.what());
    sorbanel::Wait_For_Enter();
    status = 1;
  }
  orvl::Close_All_Units();
  return status;
}
