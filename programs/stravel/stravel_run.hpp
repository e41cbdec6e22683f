// stravel_run.hpp
// One run of the stacking-fault program: its record (the model, the engine, the measured
// data, the names of the run's files and the console), the run driver and its steps, the
// refinement of the model, the sets of measured streaks and the background patterns.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "library/patterns/diffraction_patterns.hpp"
#include "programs/stravel/stacking_model.hpp"

namespace stravel {

/// Unit numbers of the run's files.
inline constexpr int Listing_Unit = 20;

/// The whole state of one run, created by the driver and passed by reference.
struct Stravel_Run_Type {
  Stravel_Run_Type();

  Stacking_Model_Type model;
  Layer_Engine_State engine;

  std::ostream* console;       // the screen (standard output unless a test redirects it)
  std::istream* console_input; // the keyboard (standard input unless a test redirects it)

  std::vector<std::string> arguments;  // command arguments, whole
  bool argument_given = false;
  std::string input_name;   // whole, as given
  std::string base_name;
  std::string output_name;  // the output file being written
  std::string output_root;  // the listing name without ".out"
  std::string data_base_path;
  std::string listing_name;  // empty while no listing is open
  bool success = false;
  double cpu_start = 0.0;
  bool output_error = false;      // a writer could not write its file
  std::string output_error_text;  // what it is and why

  orvl::Diffraction_Pattern_Type pattern;          // the measured pattern (or the joined streaks)
  std::vector<orvl::Diffraction_Pattern_Type> streak_records;  // one per measured streak (0-based)
  std::vector<float> output_intensity;             // the simulated pattern (0-based point i-1)
  std::function<void()> finish_prompt;             // the closing prompt (FINISH_PROMPT)
};

// ---------------------------------------------------------------------------
// Console and listing
// ---------------------------------------------------------------------------
/// One line on the screen.
void Say(Stravel_Run_Type& run, const std::string& line);
/// One line in the listing (nothing while none is open).
void Listing(Stravel_Run_Type& run, const std::string& line);
/// One line on the screen and in the listing.
void Say_Both(Stravel_Run_Type& run, const std::string& line);
/// Writes one output file through `writer` on `unit`, a unit that replaces `name` whole
/// (orvl::Open_Replacing_Unit) only when the writer succeeded (the writers' error state
/// clear) and every write reached the file, so that a failed write leaves an older file
/// intact; false, with the message on the screen, when it failed.
bool Write_Output_File(Stravel_Run_Type& run, int unit, const std::string& name, const std::function<void()>& writer);

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------
/// The whole run for the command arguments (without the program name); returns the exit
/// status. Stops are thrown as Stravel_Stop (or Engine_Stop) to the caller.
int Run_Stravel(Stravel_Run_Type& run, const std::vector<std::string>& arguments);
/// The base name of an input name: up to its first "." (blank without one), or the text
/// before its first "_new" when it holds one.
std::string Base_Name_Of(const std::string& input_name);
/// The input file of a job named with or without its ".svl": `name` itself when it is a
/// file (or already ends with ".svl"), otherwise `name`.svl when that file exists.
std::string Svl_Input_Name(const std::string& name);
/// The message of a job whose reading failed: the file, the line when known, the reason.
std::string Svl_Failure_Line(const Stravel_Run_Type& run);
/// True when the job file exists and its lines can be read.
bool Job_Lines_Readable(const std::string& name);
/// True when a line of the job file begins with REPLACE_FILES (read even where the reader
/// stopped before it).
bool Job_Asks_To_Replace_Files(const std::string& name);
/// The name of the next output of the run with `extension` (replacing or numbered).
std::string Output_Name_For(Stravel_Run_Type& run, const std::string& extension);
/// The files a refinement writes once it has fitted: the profile file of the pattern (one
/// per streak of a fit of several), then the refined model.
struct Refined_Files_Type {
  std::vector<std::string> Profiles;
  std::string Model;
};
Refined_Files_Type Refined_File_Names(Stravel_Run_Type& run);
/// Replaces base.svl with a copy of base_new.svl.
void COPY_NEW_SVL_OVER_OLD(const std::string& base_name);
/// The powder .dat file of the simulated intensities.
void Write_Powder_Dat_File(Stravel_Run_Type& run, std::ostream& out);
/// The streak .dat file of the simulated intensities.
void Write_Streak_Dat_File(Stravel_Run_Type& run, std::ostream& out);
/// The number of spectrum points the engine fills for its powder range.
int32_t Powder_Bins(const Layer_Engine_State& engine);
/// Gives the engine the model's powder range so that its spectrum has exactly the model's
/// n_points bins: the end of the range is moved up by a negligible 1e-9 radians, which
/// keeps the rounding of the bin count from dropping the last point.
void Set_Engine_Powder_Range(const Stacking_Model_Type& model, Layer_Engine_State& engine);

// ---------------------------------------------------------------------------
// Refinement
// ---------------------------------------------------------------------------
/// Sets the group flags from the names of the refined quantities.
void Classify_Refined_Groups(Stacking_Model_Type& model);
/// The model function of LM_DIF.
void CALC_RESIDUALS(Stravel_Run_Type& run, int32_t m, int32_t n, const float* x, float* fvec, int32_t& iflag);
/// The calculated profile, residuals, chi2 and R-factor of the pattern.
void PROFILE_RESIDUALS(Stravel_Run_Type& run, orvl::Diffraction_Pattern_Type& pattern, float* fvec, float& chi2,
                       float& rfac);
/// Carries the final vector into the model.
void APPLY_REFINED_SHIFTS(Stravel_Run_Type& run, const std::vector<float>& vector);
/// The Chebyshev background at every point of the measured pattern.
void CHEBYSHEV_BACKGROUND(Stravel_Run_Type& run, std::vector<float>& values);
/// Applies named values and recomputes the pattern as CALC_RESIDUALS does, without residuals.
void CALC_MODEL_PATTERN(Stravel_Run_Type& run, const std::vector<float>& values, bool& ok);
/// The broadened spectrum interpolated at the measured abscissae corrected for the aberrations.
void INTERPOLATE_AT_DATA_POINTS(Stravel_Run_Type& run);
/// The whole refinement run and its outputs.
void Run_Refinement(Stravel_Run_Type& run);

// ---------------------------------------------------------------------------
// Measured streaks and background patterns
// ---------------------------------------------------------------------------
void JOIN_STREAK_PATTERNS(Stravel_Run_Type& run);
void SPLIT_STREAK_PATTERNS(Stravel_Run_Type& run);
/// The seven-character suffix of the profile file of streak i (from 1).
std::string Streak_File_Suffix(int32_t h, int32_t k, int32_t i);
/// Reads the background patterns and their hkl files; a bad file is a Stravel_Stop
/// naming the file and line.
void READ_BACKGROUND_PATTERNS(Stravel_Run_Type& run);

}  // namespace stravel
