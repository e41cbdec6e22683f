// runs.hpp
// The refinement run from the toolbar with its follow-ups, and the routines that start a
// viewer or follow-up program on the first existing result file of the current code.
#pragma once
#include <string>
#include <vector>

#include "programs/kestbar/toolbar_state.hpp"

namespace kb {

/// Command 40104: the refinement program on the current code, waited for, then the
/// follow-ups that the settings ask for.
void Refinement_Run(Kestbar_Type& kb);

/// True when control file `pcr` names its own data or reads none: its head, read as the
/// refinement reads it, opens the multi-pattern layout ("NPATT") or gives a single pattern
/// calculated from the model alone (Job 2, -2, 3 or -3). A comment or a title that holds
/// "NPATT" or a job is none of these.
bool Control_File_Names_Data(const std::string& pcr);

/// The first existing file of `candidates`; blank when none exists.
std::string First_Existing(const std::vector<std::string>& candidates);

/// The suite's plotting program, started by both plotter commands and their follow-ups.
inline constexpr const char* Plotter_Program = "zorvek";

// The launch routines: `interactive` true when the user asked (a program is started even
// without a file), false for the follow-ups of a run.
void Launch_Plotter(Kestbar_Type& kb, bool interactive);
void Launch_Plotter_2006(Kestbar_Type& kb, bool interactive);
void Launch_Viewer(Kestbar_Type& kb, bool interactive);
void Launch_Vesta(Kestbar_Type& kb, bool interactive);
/// "fourier" on {code}.inp, or on {code}_1.inp ... {code}_9.inp up to the first missing,
/// each hidden and waited for.
void Launch_Fourier_Runs(Kestbar_Type& kb);
/// Dysnomia in the console prefix; with `use_parameters` on {base}.prf when {base}.prf and
/// {base}.mem exist.
void Launch_Dysnomia(Kestbar_Type& kb, const std::string& base, bool use_parameters);

/// The candidates of the plotting program's year build for `code`.
std::vector<std::string> Plotter_2006_Candidates(const std::string& code);

}  // namespace kb
