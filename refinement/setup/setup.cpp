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
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/intensities/laue_raw_data.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/profile/resolution_file.hpp"
#include "refinement/rigid_bodies/rigid_body_groups.hpp"
#include "refinement/setup/background_setup.hpp"
#include "refinement/setup/calculation_mode.hpp"
#include "refinement/setup/laue_histogram.hpp"
#include "refinement/setup/numerical_profile_file.hpp"
#include "refinement/setup/pattern_preparation.hpp"
#include "refinement/setup/phase_listing.hpp"
#include "refinement/setup/profile_block.hpp"
#include "refinement/setup/reflection_lists.hpp"
#include "refinement/setup/run_conditions.hpp"
#include "refinement/setup/run_control.hpp"
#include "refinement/setup/setup_checks.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"

namespace ks {

namespace {

constexpr int Listing = SETUP_LISTING_UNIT;

void Line(int unit, const std::string& text) { Setup_Write_Line(unit, text); }
constexpr int Symmetry_Unit = 3;

/// A step left the run's error state: the run driver reports it and stops.
bool Failed(Read_State_Type& read) { return read.PCR_Error || read.LINE_READ_STATUS > 0; }

bool Powder(Model_Type& model, std::int32_t p) { return !model.INTEGRATED_DATA(p); }

bool Contributes(Model_Type& model, std::int32_t k, std::int32_t p) {
  return model.Phase_Pattern_Data(k, p).Items.Contribution != 0;
}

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
void Run_Conditions(Model_Type& model, const Patterns_Type& patterns, Profile_Work_Type& profile_work,
                    Cycle_Setup_Type& cycle_setup, Messages_Type& messages, Read_State_Type& read_state,
                    Main_State_Type& main_state, std::array<bool, NPATT + 1>& back_from_file) {
  WRITE_RUN_TITLE(model);
  bool profile_read = false;
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    if (it.Npr == Peak_Shape::Numerical && !profile_read) {
      READ_NUMERICAL_PROFILE(model, profile_work, messages, read_state, main_state);
      if (Failed(read_state)) return;
      profile_read = true;
    }
    if (it.Cor != Correction_File::None) READ_INTENSITY_CORRECTIONS(model, messages, read_state, main_state, p);
    back_from_file[static_cast<std::size_t>(p)] = Background_From_File(model, p);
    WRITE_RUN_CONDITIONS(model, patterns, cycle_setup, messages, p);
  }
}

/// Step 5: the symmetry and keyword files and the options heading.
void Options(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state) {
  const Output_Place_Type run{model, main_state, messages};
  (void)Open_Output(Run_File_Code::Symmetry, run, read_state, main_state);
  if (Failed(read_state)) return;
  const Output_Open record = Open_Output(Run_File_Code::Record, run, read_state, main_state);
  if (Failed(read_state)) return;
  Line(Listing, " ==> INPUT/OUTPUT OPTIONS:");
  if (model.RUN_ITEMS.Sym == 1) Line(Symmetry_Unit, " " + Run_Title(model));
  if (record == Output_Open::Opened) WRITE_KEYWORD_RECORDS(model, messages);
}

bool Pattern_Calculation(Data_Job job) { return Job_Magnitude(job) == 2 || Job_Magnitude(job) == 3; }


/// Step 6: run control, resolution listings, number of varied parameters.
void Run_Control(Model_Type& model, const Patterns_Type& patterns, Profile_Work_Type& profile_work,
                 const Cycle_Setup_Type& cycle_setup, const Messages_Type& messages,
                 Structure_Factors_State_Type& structure_factors) {
  // Pattern calculations and searches make one pass only.
  if (Setup_Ends_Early(model) || Is_Montecarlo(model.RUN_ITEMS.Cry) || Is_Annealing(model.RUN_ITEMS.Cry))
    model.RUN_ITEMS.NCY = 1;
  WRITE_RUN_CONTROL(model, cycle_setup, messages, structure_factors);
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    if (Has_Resolution_File(model.Pattern_Data_Set(p).Items.Res)) LIST_IRF(model, patterns, profile_work, p);
  Line(Listing,
       orvl::Fortran_Write("(a,i5)", " => Number of Least-Squares parameters varied: ", model.NPAR_REFINED));
}

/// Steps 7 to 9: points, additional profiles, starting background, radiation indices.
void Pattern_Data(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                  Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, Messages_Type& messages,
                  Read_State_Type& read_state, Pattern_Input_State_Type& pattern_input, Main_State_Type& main_state,
                  const std::array<bool, NPATT + 1>& back_from_file) {
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    if (!Powder(model, p) && model.Pattern_Data_Set(p).Items.Uni != X_Unit::Laue) continue;
    PREPARE_PATTERN_DATA(limits, model, patterns, messages, read_state, pattern_input, main_state, p);
    if (Failed(read_state)) return;
  }
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    const std::int32_t more = model.Pattern_Data_Set(p).Items.MORE;
    if (Powder(model, p) && (more == 2 || more == 3)) READ_ADDITIONAL_BACKGROUNDS(limits, model, patterns, reflections, profile_work, lsq, messages, p);
    if (Failed(read_state)) return;
  }
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    if (Powder(model, p) && model.Pattern_Data_Set(p).Items.Uni != X_Unit::Laue)
      SET_START_BACKGROUND(limits, model, patterns, reflections, profile_work, lsq, messages, read_state, main_state, p,
                           back_from_file[static_cast<std::size_t>(p)]);
    if (Failed(read_state)) return;
  }
  SET_RADIATION_INDICES(model);
}

/// The rigid-body groups of phase k set up and listed, with the TLS blocks of the first
/// pattern the phase contributes to.
void Rigid_Body_Groups(Model_Type& model, const Cycle_State_Type& cycle, Messages_Type& messages, Rigid_Bodies_State_Type& rigid_bodies, std::int32_t k) {
  std::int32_t pattern = 1;
  for (std::int32_t p = model.NPATTERNS; p >= 1; --p)
    if (Contributes(model, k, p)) pattern = p;
  std::int32_t offset = 0;
  for (std::int32_t h = 1; h < k; ++h) offset += model.NATM(h);
  SET_RBG_GROUPS(model, cycle, messages, rigid_bodies, pattern, k, model.NATM(k), offset);
}

/// Step 10: everything of one phase.
void Phase(Run_Type& run, std::int32_t k) {
  WRITE_PHASE_BANNER(run.Model, k);
  for (std::int32_t p = 1; p <= run.Model.NPATTERNS; ++p)
    if (Contributes(run.Model, k, p)) WRITE_PHASE_IN_PATTERN(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Main, k, p);
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, k);  // also the phase's section of the symmetry file when Sym = 1
  if (Failed(run.Read)) return;
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, k);
  if (Failed(run.Read)) return;
  if (Model_Of(run.Model.Phase_Data_Set(k).Items.Jbt) == Phase_Kind::Rigid_Body) Rigid_Body_Groups(run.Model, run.Cycle, run.Messages, run.Rigid_Bodies, k);
  WRITE_PHASE_CONSTRAINTS(run.Model, k);
  SET_PHASE_REFLECTIONS(run, k);
}

}  // namespace

bool Setup_Ends_Early(const Model_Type& model) {
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    if (Pattern_Calculation(model.Pattern_Data_Set(p).Items.Job)) return true;
  return false;
}

void WRITE_OUT(Run_Type& run) {
  // Each run reads its own Laue files and numerical profile, also the runs of a sequential series.
  for (std::int32_t p = 1; p <= NPATT; ++p) run.Intensities.LAUE_FILES_READ(p) = false;
  run.Profile_Work.NUMERICAL_PROFILE_READ = false;
  Fill_Tables();
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  if (Failed(run.Read)) return;
  RESTORE_CODES(run.Model);
  WRITE_DATA_FILE_LINES(run.Model);
  std::array<bool, NPATT + 1> back_from_file{};
  Run_Conditions(run.Model, run.Patterns, run.Profile_Work, run.Cycle_Setup, run.Messages, run.Read, run.Main, back_from_file);
  if (Failed(run.Read)) return;
  WRITE_SEARCH_COUNTS(run.Limits, run.Model, run.Lsq, run.Messages);
  Options(run.Model, run.Messages, run.Read, run.Main);
  if (Failed(run.Read)) return;
  Run_Control(run.Model, run.Patterns, run.Profile_Work, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  Pattern_Data(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read,
               run.Pattern_Input, run.Main, back_from_file);
  if (Failed(run.Read)) return;
  for (std::int32_t k = 1; k <= run.Model.NPHASE; ++k) {
    Phase(run, k);
    if (Failed(run.Read)) return;
  }
  // The magnetic structure factors take the first operator as the identity and read nine
  // coefficients per atom: a phase that breaks either is refused here, before any cycle.
  if (!Check_Magnetic_Phases(run.Model, run.Read)) return;
  for (std::int32_t p = 1; p <= run.Model.NPATTERNS; ++p)
    if (run.Model.Pattern_Data_Set(p).Items.Uni == X_Unit::Laue) {
      LAUE_WAVELENGTH_HISTOGRAM(run.Limits, run.Model, run.Reflections, run.Laue, run.Profile_Work, run.Messages, run.Main);
      break;
    }
  if (Failed(run.Read)) return;
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  if (Failed(run.Read)) {
    WRITE_MESSAGE(run.Messages, " => W A R N I N G : error after modifying codes! ");
    return;
  }
  // Fixed phases, limits, search set-up, names of the varied parameters, and the end of
  // the preliminary calculations on the message unit.
  WRITE_PARAMETER_SETUP(run.Limits, run.Model, run.Cycle_Setup, run.Lsq, run.Messages, run.Read);
  if (Failed(run.Read)) return;
  // The numbers, names and limits of the refined parameters are final: the cycles shift
  // them, and the listings name them, through one set.
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  // Only pattern calculations end here; electron patterns with observed data go on to the
  // final checks and get their calculation modes like any other measured pattern.
  if (Setup_Ends_Early(run.Model)) return;
  FINAL_SETUP_CHECKS(run);
  if (Failed(run.Read)) return;
  if (run.Model.RUN_ITEMS.Sym == 1) Close_Output_Unit(run.Messages, Symmetry_Unit);
  Release_Tables();
  SET_CALCULATION_MODES(run.Model, run.Profile_Work);
}

}  // namespace ks
