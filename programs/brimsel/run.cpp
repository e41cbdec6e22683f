// run.cpp
// The run of brimsel in its order: names, files, the two passes over the input, the checks,
// the header and console summary, the processing of the molecules and the final message.
#include <ostream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/brimsel/brimsel.hpp"

namespace brimsel {

namespace {

/// Closes the files of a run that stopped: what was written to the output is dropped, so an
/// earlier output file stays as it was.
struct Files_Guard {
  Brimsel_Run_Type& run;
  ~Files_Guard() {
    if (run.Input_Unit >= 0) orvl::Close_Unit(run.Input_Unit);
    if (run.Output_Unit >= 0) orvl::Close_Unit(run.Output_Unit, true);
    run.Input_Unit = run.Output_Unit = -1;
  }
};

}  // namespace

int Run_Brimsel(Brimsel_Run_Type& run, const std::vector<std::string>& args, std::ostream& screen,
                 std::istream& keyboard) {
  Files_Guard guard{run};
  Get_File_Names(run, args, screen, keyboard);
  if (!run.Name_Error) {
    Open_Files(run);
    Read_Molecules_And_Cell(run, screen);
  }
  if (run.Molecule_Count == 0) throw Brimsel_Error(" => No molecule is loaded!... program interrupted!");
  // Without a cell, or with a molecule whose conversion failed, the molecules are still
  // converted as far as they can be, but the run did not do all it was asked: its status
  // says so.
  if (!run.Cell_Flag) screen << " => No cell given! ... program interrupted!\n";
  Write_Header(run);
  Write_Summary(run, screen);
  Transform_Molecules(run, screen);
  if (run.Molecule_Errors > 0)
    screen << " => " << run.Molecule_Errors << " of the " << run.Molecule_Count
           << " molecules could not be converted in full: see their ERROR lines\n";
  screen << " => Program finished ... see output file: " << orvl::Trim_Text(run.Output_Name) << "\n";
  Close_Files(run);
  return run.Cell_Flag && run.Molecule_Errors == 0 ? 0 : 1;
}

}  // namespace brimsel
