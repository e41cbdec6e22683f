// run_files.hpp
// The run-file opener: the one routine through which the refinement program opens the
// files of a run. A caller names a file by its option code, pattern and phase; the opener
// knows each code's unit, how its name is built from the job code and the data-file codes,
// the open mode, the names tried when the first fails, and the message left on failure.
// It never stops the program: failures set the control-file reader's error flag and text
// (PCR_Error, PCR_Error_Text in read_state.hpp), which the caller tests.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"

namespace ks {

/// Entry n of the run's file codes: n = 0 the job code, n = 1 to NPATT the name of the data
/// file of pattern n without its extension (held in the parameter store).
std::string& CODEFIL(Model_Type& model, Main_State_Type& main_state, std::int32_t n);
/// Extension of the data file of pattern n (1 to NPATT), with its point, or blank.
std::string& DATA_FILE_EXT(Model_Type& model, Main_State_Type& main_state, std::int32_t n);
/// Full name of the instrumental resolution file of pattern n (1 to NPATT).
std::string& RESOLUTION_FILE(Model_Type& model, Main_State_Type& main_state, std::int32_t n);

/// The names of the result files named after the job, built here alone: by their writers and
/// by the run driver, which checks them before the run replaces anything.
/// The profile file (.prf) of pattern p, with the pattern's suffix where the run names
/// its files by pattern; with `phase` (from 1) the file of that phase alone.
std::string Profile_File_Name(const Model_Type& model, const Main_State_Type& main_state, std::int32_t p,
                              std::int32_t phase = 0);
/// The Grace project file (.agr) of pattern p: with "_p" when the run has several patterns.
std::string Grace_File_Name(const Model_Type& model, std::int32_t p);
/// The structure-viewer file (.vtl) of phase ph.
std::string Viewer_File_Name(const Model_Type& model, std::int32_t ph);
/// The powder-profile CIF of pattern p, named after the pattern's data file: "<data>_prof.cif".
std::string Profile_Cif_Name(const Model_Type& model, std::int32_t p);

/// Units of the run files that most writers use: the keyword file (.rpa), the listing
/// (.out) and the summary (.sum).
inline constexpr int Rpa_Unit = 2;
inline constexpr int Out_Unit = 7;
inline constexpr int Sum_Unit = 8;

/// Opens the run file of option code `nopf` for pattern `n` and phase `k` (a signed
/// selector for code 11); `alternative` selects the alternative file of code 7. On
/// return CURRENT_UNIT is connected to CURRENT_FILE_NAME, or PCR_Error is set with the
/// message. Code 1000 opens nothing and switches on the pattern suffix for the process.
void OPEN_FILE_BY_CODE(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t nopf,
                       std::int32_t n, std::int32_t k, bool alternative = false);

/// Sets PCR_Error with " => Error opening file: ", CURRENT_FILE_NAME, " Unit:" and the unit (I2).
void OPEN_ERROR_MSG(Read_State_Type& read_state, const Main_State_Type& main_state, std::int32_t unit);

/// The name under which an existing file `name` can be opened: the name as given, then with
/// backslashes turned into slashes, then a file of its folder whose name differs only in the
/// letter case (files written on other machines). Empty when none exists.
std::optional<std::string> Existing_File_Name(std::string_view name);

}  // namespace ks
