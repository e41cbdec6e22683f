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
#include <utility>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"

namespace ks {

/// Entry n of the run's file codes: n = 0 the job code, n = 1 to NPATT the name of the data
/// file of pattern n without its extension (held in the parameter store).
std::string& CODEFIL(Model_Type& model, Main_State_Type& main_state, std::int32_t n);
/// Entry n of the run's file codes, to read: "" for a pattern outside the table.
std::string CODEFIL(const Model_Type& model, const Main_State_Type& main_state, std::int32_t n);
/// Extension of the data file of pattern n (1 to NPATT), with its point, or blank.
std::string& DATA_FILE_EXT(Model_Type& model, Main_State_Type& main_state, std::int32_t n);
/// Full name of the instrumental resolution file of pattern n (1 to NPATT).
std::string& RESOLUTION_FILE(Model_Type& model, Main_State_Type& main_state, std::int32_t n);
/// Full name of the instrumental resolution file of pattern n, to read: "" for a pattern
/// outside the table.
std::string RESOLUTION_FILE(const Model_Type& model, const Main_State_Type& main_state, std::int32_t n);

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

/// The two plot files (.pl1, .pl2) of pattern p (profile files 4 to 6): with "_p" when the
/// run has another number of patterns than one.
std::array<std::string, 2> Plot_File_Names(const Model_Type& model, std::int32_t p);
/// The calculated pattern that a sequential run saves beside the data file of pattern p.
std::string Calculated_Pattern_File_Name(const Model_Type& model, std::int32_t p);
/// The summary of a sequential series (.seq).
std::string Sequential_Summary_File_Name(const Model_Type& model);
/// The look-up table of the resolution of time-of-flight patterns, in the working folder.
inline constexpr const char* Tof_Irf_File_Name = "TOF_irf_file.irf";
/// The reflections of integrated intensities that their calculation misses most.
std::string Bad_Reflections_File_Name(const Model_Type& model);
/// The calculated intensities of a single-crystal simulation (.int), which a later run reads.
std::string Calculated_Intensity_File_Name(const Model_Type& model);
/// The listing of the merged equivalents of the Fourier coefficients (.mrg).
std::string Merged_Coefficients_File_Name(const Model_Type& model);
/// The merged magnetic intensities of phase ph in pattern p, and their listing.
std::string Merged_Intensity_File_Name(const Model_Type& model, std::int32_t ph, std::int32_t p);
std::string Merged_Listing_File_Name(const Model_Type& model, std::int32_t ph, std::int32_t p);
/// The contributions of the magnetic domains, one file for every phase of the run.
std::string Magnetic_Domain_File_Name(const Model_Type& model);
/// The orientation file of the rigid-body groups of phase ph.
std::string Orientation_File_Name(const Model_Type& model, std::int32_t ph);
/// The logs of a simulated annealing: its listing (.anl), configurations (.cfg) and frames
/// (.snl); the file of the k-th best configuration a search keeps (.so<k>).
std::string Annealing_Log_File_Name(const Model_Type& model);
std::string Annealing_Configurations_File_Name(const Model_Type& model);
std::string Annealing_Frames_File_Name(const Model_Type& model);
std::string Kept_Configuration_File_Name(const Model_Type& model, std::int32_t k);
/// The structure-viewer file that an annealing rewrites as it goes, in the working folder.
inline constexpr const char* Annealing_Viewer_File_Name = "simann.vtl";
/// The base of the maximum-entropy files of phase ph (.mem, .prf).
std::string Mem_File_Base(const Model_Type& model, std::int32_t ph);
/// The magnetic CIF of phase ph.
std::string Magnetic_Cif_File_Name(const Model_Type& model, std::int32_t ph);
/// The VESTA file of the run (no phase) or of phase ph, named after `base` (the job code by
/// default).
std::string Vesta_File_Name(const Model_Type& model, std::optional<std::int32_t> ph, std::string_view base = {});
/// The CIF of the parent structure of the symmetry-mode phases.
std::string Parent_Cif_File_Name(const Model_Type& model);
/// The structure file (.qkd) of phase ph: its refined structure, or that of its symmetry modes.
std::string Structure_File_Name(const Model_Type& model, std::int32_t ph);
/// The files of the structures of the symmetry modes of phase ph: of single mode i, and of
/// the representation `label` (its viewer file, and the base of its VESTA file).
std::string Mode_Viewer_File_Name(const Model_Type& model, std::int32_t ph, std::int32_t i);
std::string Representation_Viewer_File_Name(const Model_Type& model, std::int32_t ph, std::string_view label);
std::string Representation_Base(const Model_Type& model, std::string_view label);
/// The viewer file of magnetic domain k of phase ph.
std::string Domain_Viewer_File_Name(const Model_Type& model, std::int32_t ph, std::int32_t k);
/// The base of the distance files of phase ph (.dis, _dis.cif, and the bond-valence summary).
std::string Distance_File_Base(const Model_Type& model, std::int32_t ph);
/// The distance and angle restraints of phase ph, in the folder of the job.
std::string Restraints_File_Name(const Model_Type& model, std::int32_t ph);
/// The base of the size (`size`) or strain files of phase ph (.siz or .str, .bin, and the maps).
std::string Size_Strain_File_Base(const Model_Type& model, std::int32_t ph, bool size);
/// The Fourier coefficients of the calculated density, and the base of its map.
std::string Density_Fourier_File_Name(const Model_Type& model);
std::string Density_Map_Base(const Model_Type& model);
/// The instructions of the outside Fourier program of the density, in the working folder.
inline constexpr const char* Density_Fft_File_Name = "do_fft_Kestrane.inf";
/// The reflections (.pow) and the template (.cdr) of grouped intensities for an outside
/// direct-methods program.
std::string Grouped_Reflections_File_Name(const Model_Type& model);
std::string Grouped_Template_File_Name(const Model_Type& model);
/// The wavelength histogram of the observed Laue reflections, in the working folder.
inline constexpr const char* Wavelength_Histogram_File_Name = "exp_wavelength_histogram.dat";
/// The corrections of the Laue intensities, in the working folder.
inline constexpr const char* Laue_Corrections_File_Name = "correction_file.inf";
/// Name of a file of pattern pair (p, r): the run code, "_", both numbers and `ext`. Both
/// numbers take one digit while both are below 10, two digits each (zero-padded) otherwise,
/// so that the names of different pairs never meet.
std::string Pattern_Pair_File_Name(const Model_Type& model, std::int32_t p, std::int32_t r, std::string_view ext);
/// The name of the magnetic structure-factor file of a phase in a pattern: the job code,
/// "_ph", the phase, "_pat", the pattern and ".mstf", without blanks.
std::string Mstf_File_Name(const std::string& code, std::int32_t phase, std::int32_t pattern);
/// The name of the CIF file of the refined model that the final output writes for pattern
/// `pattern`: the job code (or, with Rpa -4 or -5, the pattern's data-file code), with
/// "_" and the pattern number when the run has several patterns (not for Cry /= 0).
std::string FINAL_CIF_NAME(const Model_Type& model, const Main_State_Type& main_state, std::int32_t pattern);
/// The profile-decomposition file (.spr) that WRITE_SPR writes for pattern n: the name the
/// control file gives it, or the job code. A second pattern of the run whose name is the
/// same as that of an earlier one gets "_n" after it, so that no file replaces another.
std::string Spr_File_Name(const Model_Type& model, std::int32_t n);
/// The copies that a series keeps of the result files of a run of the job `code` (from, to),
/// as its options ask for them: each under the name of its data file (`data`, the data file
/// of each pattern of the run).
std::vector<std::pair<std::string, std::string>> Series_Result_Copies(const Model_Type& model, const Main_State_Type& main_state,
                                                                  const std::string& code, const std::vector<std::string>& data);
/// The log of the messages: after the code of the control file, cut before a last point it
/// still has when the command line asked for the log, as given for a sequential series.
std::string Log_File_Name(const Model_Type& model, const Main_State_Type& main_state, bool series);
/// The data files of the run, one per pattern (one at least, without extension): as the run
/// driver kept them once the control file was read (RUN_DATA_FILES), else as stored.
std::vector<std::string> Run_Data_Files(const Model_Type& model, const Main_State_Type& main_state);
/// The file of the variance correction of pattern p: "<data>.wgt" when there is one, else
/// "corr_var.wgt".
std::string Weight_File_Name(const Model_Type& model, std::int32_t p);
/// The two tables of the corrected variances, in the working folder.
inline constexpr const char* Variance_Table_File_Name = "test_var.xy";
inline constexpr const char* Variance_Difference_File_Name = "test_var2.xy";

/// Units of the run files that most writers use: the control file (.pcr), read and kept
/// open for the whole run, the keyword file (.rpa), the listing (.out) and the summary (.sum).
inline constexpr int Pcr_Unit = 1;
inline constexpr int Rpa_Unit = 2;
inline constexpr int Out_Unit = 7;
inline constexpr int Sum_Unit = 8;

/// The files of a run by the code that names them. The opener's codes carry the number of
/// its table (OPEN_FILE_BY_CODE opens them); the codes from Log on name the files whose
/// writers open them themselves, under the name that their row of the run's outputs builds
/// (run_outputs.hpp). Every output file of the run is a row keyed by its code.
enum class Run_File_Code : std::int32_t {
  Background_File = -12,  // the .bac file of the final output, read and rewritten
  Control_From_New = -1,  // the control file read from the .new file of the last run
  Control = 1,
  Listings = 2,
  Symmetry = 3,
  Record = 4,
  Data = 5,
  Reflection_Input = 6,
  Fourier = 7,
  Reflections = 8,
  Saved_Reflections = 9,
  Phase_Reflections_Out = 10,
  Profile = 11,
  Background = 12,
  Resolution = 13,
  Simulated_Pattern = 14,
  Structure_Plot = 15,
  New_Control = 16,
  Fourier_Program_Input = 17,
  Atoms = 18,
  Phase_Reflections = 19,
  Numerical_Profile = 20,
  Correction = 21,
  Grouped_Intensities = 22,
  Microstructure = 24,
  Flipping_Reflections = 25,
  Flipping_Instructions = 26,
  Pattern_Suffixes = 1000,  // opens nothing: from here on the run's files are named by pattern
  Log = 1001,
  Variance_Tables,
  Wavelength_Histogram,
  Laue_Corrections,
  Domain_Contributions,
  Orientations,
  Cycle_Viewers,
  Annealing_Logs,
  Annealing_Frames,
  Annealing_Viewer,
  Kept_Configurations,
  Anomalous_Pairs,
  Mode_Structures,
  Domain_Viewers,
  Tof_Resolution_Table,
  Merged_Coefficients,
  Calculated_Pattern,
  Density_Files,
  Magnetic_Cif,
  Phase_Vesta,
  Phase_Viewer,
  Structure_Distances,
  Distance_Cif,
  Restraints,
  Bond_Valence_Summary,
  Mem_Files,
  Fixed_Intensities,
  Grouped_Pattern,
  Integrated_Profile,
  Calculated_Intensities,
  Bad_Reflections,
  Merged_Intensities,
  Size_Strain_Files,
  Profile_Decomposition,
  Magnetic_Structure_Factors,
  Structure_Files,
  Sequential_Summary,
  Series_Copies,
};

/// Opens the run file of option code `code` for pattern `n` and phase `k` (a signed
/// selector for Profile); `alternative` selects the alternative file of Fourier. On
/// return CURRENT_UNIT is connected to CURRENT_FILE_NAME, or PCR_Error is set with the
/// message. Pattern_Suffixes opens nothing and switches on the pattern suffix for the
/// process; a code of a file the opener does not open is refused as an illegal option.
void OPEN_FILE_BY_CODE(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, Run_File_Code code,
                       std::int32_t n, std::int32_t k, bool alternative = false);
/// The same for the codes that leave the model as it is: every code but Data, whose open
/// writes the extension it found into the model, and which is refused here.
void OPEN_FILE_BY_CODE(const Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, Run_File_Code code,
                       std::int32_t n, std::int32_t k, bool alternative = false);

/// The names of the file of option code `code` for pattern `n` and phase `k`, in the order
/// OPEN_FILE_BY_CODE tries them (the listing and the summary for Listings), built here alone
/// so that the run driver can look at the files a run will read and write before it writes
/// any. Phase_Reflections_Out takes the name that the last Reflection_Input call chose; Data
/// (the data file, whose names the pattern reader gives), Pattern_Suffixes and the codes the
/// opener does not open have none.
std::vector<std::string> Option_File_Names(const Model_Type& model, const Main_State_Type& main_state, Run_File_Code code,
                                           std::int32_t n, std::int32_t k, bool alternative = false);

/// The reflection file of phase k in pattern n that code 10 writes: named after the job, or
/// after "hkl_out" when `hkl_out` (the phase's reflections came from a file of another name).
std::string Phase_Hkl_File_Name(const Model_Type& model, const Main_State_Type& main_state, std::int32_t n, std::int32_t k,
                                bool hkl_out);

/// The first of `names` under which a file exists (as Existing_File_Name finds it), or none.
std::optional<std::string> First_Existing_File(const std::vector<std::string>& names);

/// Sets PCR_Error with " => Error opening file: ", CURRENT_FILE_NAME, " Unit:" and the unit (I2).
void OPEN_ERROR_MSG(Read_State_Type& read_state, const Main_State_Type& main_state, std::int32_t unit);

/// The name under which an existing file `name` can be opened: the name as given, then with
/// backslashes turned into slashes, then a file of its folder whose name differs only in the
/// letter case (files written on other machines). Empty when none exists.
std::optional<std::string> Existing_File_Name(std::string_view name);

}  // namespace ks
