// run.cpp
// The run of brimsel in its order: names, files, the two passes over the input, the checks,
// the header and console summary, the processing of the molecules and the final message.
#include <ostream>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "programs/brimsel/brimsel.hpp"

namespace brimsel {

namespace {

/// Closes the files however the run ends.
struct Files_Guard {
  Brimsel_Run_Type& run;
  ~Files_Guard() {
    try {
      Close_Files(run);
    } catch (const Brimsel_Error&) {
    }
  }
};

}  // namespace

void Run_Brimsel(Brimsel_Run_Type& run, const std::vector<std::string>& args, std::ostream& screen,
                 std::istream& keyboard) {
  Files_Guard guard{run};
  Get_File_Names(run, args, screen, keyboard);
  if (!run.Name_Error) {
    Open_Files(run);
    Read_Molecules_And_Cell(run, screen);
  }
  if (run.Molecule_Count == 0) throw Brimsel_Error(" => No molecule is loaded!... program interrupted!");
  if (!run.Cell_Flag) screen << " => No cell given! ... program interrupted!\n";
  Write_Header(run);
  Write_Summary(run, screen);
  Transform_Molecules(run, screen);
  screen << " => Program finished ... see output file: " << orvl::Trim_Text(run.Output_Name) << "\n";
  Close_Files(run);
}

}  // namespace brimsel
