// run.cpp
// The driver of dunvarel: file names, the result file, the input, the search and the
// processor time of the run.
#include <ctime>
#include <filesystem>
#include <ostream>

#include "library/text/file_replacement.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/dunvarel/dunvarel.hpp"

namespace dunvarel {

void Set_File_Names(const std::string& argument, std::string& input_name, std::string& result_name) {
  // Only a point in the file name itself counts, not one in a folder name.
  const std::filesystem::path path(argument);
  const std::string file = path.filename().string();
  const auto dot = file.rfind('.');
  if (dot != std::string::npos) {
    input_name = argument;
    result_name = (path.parent_path() / (file.substr(0, dot) + ".kup")).string();
  } else {
    input_name = argument + ".sat";
    result_name = argument + ".kup";
  }
}

void Run_Dunvarel(Dunvarel_Run_Type& run, std::ostream& screen) {
  const std::clock_t start = std::clock();
  // A result named as the input (the same name typed at both prompts, a link) is refused
  // before anything is written.
  orvl::Output_Holds_Type holds;
  std::string why;
  if (!orvl::Check_Output_Files({run.Result_Name}, {run.Input_Name}, holds, why)) throw Dunvarel_Error(" => " + why);
  // The result file replaces an earlier one only when the run is complete.
  orvl::Replacing_Text_Type result;
  if (!orvl::Begin_Replacing_Text(run.Result_Name, result, why))
    throw Dunvarel_Error(" => The result file " + run.Result_Name + " cannot be created: " + why);
  std::ostream& kup = result.Text;
  Read_Sat_File(run, screen, kup);
  Search_Kvector(run, screen, kup);
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  const std::string block = "\n                  Total CPU-Time \n\n" +
                            orvl::Fortran_Write("(a,f14.2)", "             CPU-seconds: ", seconds) + "\n" +
                            orvl::Fortran_Write("(a,f14.2)", "             CPU-minutes: ", seconds / 60.0) + "\n" +
                            orvl::Fortran_Write("(a,f14.2)", "             CPU-hours  : ", seconds / 3600.0) + "\n";
  screen << block;
  kup << block;
  if (!orvl::Commit_Replacing_Text(result, why))
    throw Dunvarel_Error(" => Error writing the result file " + run.Result_Name + ": " + why);
}

}  // namespace dunvarel
