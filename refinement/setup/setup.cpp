// setup.cpp
// The run set-up: the ordered steps between the control file and the first cycle.
#include "refinement/setup/setup.hpp"

#include <cstdlib>
#include <string>

#include "library/scattering/scattering_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/intensities/laue_raw_data.hpp"
#include "refinement/main/messages.hpp"
#include "refinement/main/run_files.hpp"
#include "refinement/profile/resolution_file.hpp"
#include "refinement/setup/background_setup.hpp"
#include "refinement/setup/calculation_mode.hpp"
#include "refinement/setup/pattern_preparation.hpp"
#include "refinement/setup/profile_block.hpp"
#include "refinement/setup/reflection_lists.hpp"
#include "refinement/setup/run_conditions.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/setup/setup_steps.hpp"

namespace ks {

namespace {

constexpr int Listing = SETUP_LISTING_UNIT;

void Line(int unit, const std::string& text) { Setup_Write_Line(unit, text); }
constexpr int Symmetry_Unit = 3;

/// A step left the run's error state: the run driver reports it and stops.
bool Failed() { return PCR_Error || LINE_READ_STATUS > 0; }

bool Powder(std::int32_t p) { return !INTEGRATED_DATA(p); }

bool Contributes(std::int32_t k, std::int32_t p) { return Phase_Pattern_Data(k, p).Items.Contribution != 0; }

void Fill_Tables() {
  orvl::Set_Chem_Info();
  orvl::Set_Anomalous_Scattering_Table();
  orvl::Set_Xray_Form_Table();
  orvl::Set_Magnetic_Form_Table();
}

void Release_Tables() {
  orvl::Free_Chem_Info_Table();
  orvl::Free_Xray_Form_Table();
  orvl::Remove_Magnetic_Form();
  orvl::Free_Anomalous_Scattering_Table();
}

/// Step 3: title, numerical profile, corrections files, run conditions of each pattern.
void Run_Conditions(std::array<bool, NPATT + 1>& back_from_file) {
  WRITE_RUN_TITLE();
  bool profile_read = false;
  for (std::int32_t p = 1; p <= NPATTERNS; ++p) {
    const Pattern_Items_Type& it = Pattern_Data_Set(p).Items;
    if (Shape_Of(it.Npr) == Peak_Shape::Numerical && !profile_read) {
      READ_NUMERICAL_PROFILE();
      if (Failed()) return;
      profile_read = true;
    }
    if (it.Cor != 0) READ_INTENSITY_CORRECTIONS(p);
    back_from_file[static_cast<std::size_t>(p)] = Background_From_File(p);
    WRITE_RUN_CONDITIONS(p);
  }
}

/// Step 5: the symmetry and keyword files and the options heading.
void Options() {
  if (RUN_ITEMS.Sym >= 1) OPEN_FILE_BY_CODE(3, 1, 1);
  if (Failed()) return;
  if (RUN_ITEMS.Rpa >= 1) OPEN_FILE_BY_CODE(4, 1, 1);
  if (Failed()) return;
  Line(Listing, " ==> INPUT/OUTPUT OPTIONS:");
  if (RUN_ITEMS.Sym == 1) Line(Symmetry_Unit, " " + Run_Title());
  if (RUN_ITEMS.Rpa >= 1) WRITE_KEYWORD_RECORDS();
}

bool Pattern_Calculation(std::int32_t job) { return std::abs(job) == 2 || std::abs(job) == 3; }


/// Step 6: run control, resolution listings, number of varied parameters.
void Run_Control() {
  // Pattern calculations and searches make one pass only.
  if (Setup_Ends_Early() || std::abs(RUN_ITEMS.Cry) == 2 || std::abs(RUN_ITEMS.Cry) == 3) RUN_ITEMS.NCY = 1;
  WRITE_RUN_CONTROL();
  for (std::int32_t p = 1; p <= NPATTERNS; ++p)
    if (Pattern_Data_Set(p).Items.Res != 0) LIST_IRF(p);
  Line(Listing, orvl::Fortran_Write("(a,i5)", " => Number of Least-Squares parameters varied: ", NPAR_REFINED));
}

/// Steps 7 to 9: points, additional profiles, starting background, radiation indices.
void Pattern_Data(const std::array<bool, NPATT + 1>& back_from_file) {
  for (std::int32_t p = 1; p <= NPATTERNS; ++p) {
    if (!Powder(p) && Pattern_Data_Set(p).Items.Uni != 10) continue;
    PREPARE_PATTERN_DATA(p);
    if (Failed()) return;
  }
  for (std::int32_t p = 1; p <= NPATTERNS; ++p) {
    const std::int32_t more = Pattern_Data_Set(p).Items.MORE;
    if (Powder(p) && (more == 2 || more == 3)) READ_ADDITIONAL_BACKGROUNDS(p);
    if (Failed()) return;
  }
  for (std::int32_t p = 1; p <= NPATTERNS; ++p) {
    if (Powder(p) && Pattern_Data_Set(p).Items.Uni != 10)
      SET_START_BACKGROUND(p, back_from_file[static_cast<std::size_t>(p)]);
    if (Failed()) return;
  }
  SET_RADIATION_INDICES();
}

/// Step 10: everything of one phase.
void Phase(std::int32_t k) {
  WRITE_PHASE_BANNER(k);
  for (std::int32_t p = 1; p <= NPATTERNS; ++p)
    if (Contributes(k, p)) WRITE_PHASE_IN_PATTERN(k, p);
  WRITE_PHASE_DATA(k);  // also the phase's section of the symmetry file when Sym = 1
  if (Failed()) return;
  PROFILE_BLOCK(k);
  if (Failed()) return;
  WRITE_PHASE_CONSTRAINTS(k);
  SET_PHASE_REFLECTIONS(k);
}

}  // namespace

bool Setup_Ends_Early() {
  for (std::int32_t p = 1; p <= NPATTERNS; ++p)
    if (Pattern_Calculation(Pattern_Data_Set(p).Items.Job)) return true;
  return false;
}

void WRITE_OUT() {
  // Each run reads its own Laue files and numerical profile, also the runs of a sequential series.
  for (std::int32_t p = 1; p <= NPATT; ++p) LAUE_FILES_READ(p) = false;
  NUMERICAL_PROFILE_READ = false;
  Fill_Tables();
  ASSIGN_PARAMETER_NUMBERS();
  if (Failed()) return;
  RESTORE_CODES();
  WRITE_DATA_FILE_LINES();
  std::array<bool, NPATT + 1> back_from_file{};
  Run_Conditions(back_from_file);
  if (Failed()) return;
  WRITE_SEARCH_COUNTS();
  Options();
  if (Failed()) return;
  Run_Control();
  Pattern_Data(back_from_file);
  if (Failed()) return;
  for (std::int32_t k = 1; k <= NPHASE; ++k) {
    Phase(k);
    if (Failed()) return;
  }
  for (std::int32_t p = 1; p <= NPATTERNS; ++p)
    if (Pattern_Data_Set(p).Items.Uni == 10) {
      LAUE_WAVELENGTH_HISTOGRAM();
      break;
    }
  if (Failed()) return;
  ASSIGN_PARAMETER_NUMBERS();
  if (Failed()) {
    WRITE_MESSAGE(" => W A R N I N G : error after modifying codes! ");
    return;
  }
  // Fixed phases, limits, search set-up, names of the varied parameters, and the end of
  // the preliminary calculations on the message unit.
  WRITE_PARAMETER_SETUP();
  if (Failed()) return;
  // Only pattern calculations end here; electron patterns with observed data go on to the
  // final checks and get their calculation modes like any other measured pattern.
  if (Setup_Ends_Early()) return;
  FINAL_SETUP_CHECKS();
  if (Failed()) return;
  if (RUN_ITEMS.Sym == 1) Close_Output_Unit(Symmetry_Unit);
  Release_Tables();
  SET_CALCULATION_MODES();
}

}  // namespace ks
