// simple_cif.cpp
// WRITE_SIMPLE_CIF: one short CIF file with a data block per phase (symmetry, cell and
// atom sites with their standard deviations), for visualisation and exchange.
#include <algorithm>

#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/cif_files.hpp"
#include "refinement/export/structure_export.hpp"

namespace ks {

using namespace cif_export;

// Opens the CIF, writes a fixed heading, then for each phase hands the same open file record to
// the shared symmetry, cell and atom writers, and closes it after the character-set lines.
void WRITE_SIMPLE_CIF(Run_Type& run, std::string_view name, std::int32_t n_phases, std::int32_t pattern) {
  Cif_File_Type f = Open_Cif_File(run, std::string(name), false);
  // A file that did not open ends the routine here, before a line is written or the closing call
  // is reached.
  if (!f.Ok) return;
  const std::string hashes(78, '#');
  f.Line(hashes);
  f.Line("###      Kestrane-generated Simple CIF       (version: May 2019)           ###");
  f.Line("###      Simple CIF for structure visualization and exchange               ###");
  f.Line(hashes);
  f.Blank();
  f.Rule();
  f.Line("# If more than one structure is reported, the remaining sections should be ");
  f.Line("# completed per structure. For each data set, replace the '?' in the");
  f.Line("# data_? line below by a unique identifier.");
  // A pattern number outside 1..NPATT is moved to the nearest end, so 0 reads the cell and atoms
  // of pattern 1.
  const std::int32_t p = std::clamp(pattern, 1, NPATT);
  // With n_phases of 0 the loop is skipped and the file holds the heading and character-set lines
  // alone.
  for (std::int32_t i = 1; i <= std::min(n_phases, NPHT); ++i) {
    f.Blank();
    f.Line(Data_Line(run.Model, i));
    f.Blank();
    f.Rule();
    f.Blank();
    f.Blank();
    Write_Symmetry_And_Cell(run.Model, run.Cycle_Setup, f, i, p);
    f.Line("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
    f.Blank();
    Write_Atom_Loops(run.Model, run.Codes, run.Lsq, f, i, p, {});
    f.Blank();
    f.Rule();
    f.Blank();
    f.Rule();
    f.Line("# Additional structures (last six sections and associated data_? identifiers) ");
    f.Line("# may be added at this point.                                                 ");
    f.Rule();
  }
  f.Blank();
  Write_Character_Set_Lines(f);
  Close_Cif_File(run.Messages, run.Export, f);
}

}  // namespace ks
