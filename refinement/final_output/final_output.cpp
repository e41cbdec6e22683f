// final_output.cpp
// EXPUT: the steps of the final output in their fixed order, each guarded by its flags.
#include "refinement/final_output/final_output.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/export/dimension_report.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/background/background.hpp"
#include "refinement/final_output/final_output_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/results/atom_masses.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/structure_factors/magnetic_listings.hpp"
#include "refinement/writer/control_file_writer.hpp"

namespace ks {
namespace {

// Both values are Fortran-style unit numbers. Unit 29 is closed once, at the end of EXPUT. The
// viewer files take one unit per phase, the base plus the phase number, so Phase_Exports closes
// unit 131 for phase 1 and unit 133 for phase 3.
constexpr int Micro_Unit = 29;
constexpr int Viewer_Unit_Base = 130;

/// The error state of a step (the opener's, a writer's or a refusal): the run ends there.
bool Failed(Read_State_Type& read_state, const Results_State_Type& results, const Intensities_State_Type& intensities,
            const Export_State_Type& export_state) {
  // An error already in the read state settles the answer, so its text stays as it is and the
  // other three states are not looked at.
  if (read_state.PCR_Error) return true;
  // The other modules keep their own flag and text. Here a raised flag is carried over into the
  // read state with " =>" before its text, so that one place holds the reason the run ended. The
  // pairs hold pointers to the texts, so no string is copied in the usual case where nothing
  // failed.
  for (const auto& [flag, text] : {std::pair{results.Results_Error, &results.Results_Error_Text},
                                   {export_state.Export_Error, &export_state.Export_Error_Text},
                                   {intensities.Intensities_Error, &intensities.Intensities_Error_Text}})
    if (flag) Set_PCR_Error(read_state, " =>" + *text);
  return read_state.PCR_Error;
}

// Phases and patterns are numbered from 1 in this code, so the loops below run from 1 up to and
// including these counts.
std::int32_t Phases(const Model_Type& model) { return Model_Phases(model); }
std::int32_t Patterns(const Model_Type& model) { return Model_Patterns(model); }
// A pattern whose flag is 0 gets no background file, no background added to its calculated points
// and no pattern pass. The loops that do not ask this, such as the one for phase contributions at
// the end of EXPUT, go over such patterns too.
bool Refined(const Model_Type& model, std::int32_t pat) {
  return model.Pattern_Data_Set(pat).Items.PATTERN_REFINED != 0;
}
// The flag is inverted: PHASE_IDLE 0 means the phase takes part. An idle phase is left out of the
// phase pass and of the reflection count given to the pattern files.
bool Used(const Model_Type& model, std::int32_t ph) { return model.Phase_Data_Set(ph).Items.PHASE_IDLE == 0; }
// The test is for exactly 1; another nonzero value does not count as a contribution.
bool Contributes(const Model_Type& model, std::int32_t ph, std::int32_t pat) {
  return model.Phase_Pattern_Data(ph, pat).Items.Contribution == 1;
}
bool Pure_Calculation(const Pattern_Items_Type& it) { return Is_Calculation(it.Job); }
bool Integrated(const Model_Type& model, std::int32_t pat) { return model.INTEGRATED_DATA(pat); }

// Sums the atoms of the phases before ph, which is the offset of its first atom in a list that
// runs through all phases. With 10, 4 and 7 atoms in three phases, phase 1 gives 0, phase 2 gives
// 10 and phase 3 gives 14.
std::int32_t Atoms_Before(const Model_Type& model, std::int32_t ph) {
  std::int32_t n = 0;
  for (std::int32_t k = 1; k < ph; ++k) n += model.NATM(k);
  return n;
}

/// Steps 2 and 3: background files and the anomalous-difference patterns.
void Background_And_Anomalous_Files(Run_Type& run) {
  for (std::int32_t p = 1; p <= Patterns(run.Model); ++p) {
    if (!Refined(run.Model, p)) continue;
    WRITE_BACKGROUND_FILE(run.Limits, run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, p);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  }
  // The difference patterns are handled in a second loop because they are written against one
  // reference pattern, looked up once for all of them. This loop does not ask Refined: whether a
  // pattern gets a file rests on Output_Asked and on its Anm value.
  const std::int32_t reference = Anomalous_Reference(run.Model);
  for (std::int32_t a = 1; a <= Patterns(run.Model); ++a) {
    if (!Output_Asked(Run_File_Code::Anomalous_Pairs, {run.Model, run.Main, run.Messages, a})) continue;
    const auto& it = run.Model.Pattern_Data_Set(a).Items;
    if (it.Anm == Anomalous_Pattern::Difference) {
      // The writer gets the point counts of both patterns, since the difference pattern and its
      // reference need not have the same number of points. The message follows the error check, so
      // it appears only after a write that succeeded.
      WRITE_PGF(run.Model, run.Patterns, run.Messages, run.Results, run.Main, a, reference, it.NPTS, run.Model.Pattern_Data_Set(reference).Items.NPTS);
      if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
      WRITE_MESSAGE(run.Messages, " Calculating Anomalous_Difference_Patterns ");
    } else if (it.Anm == Anomalous_Pattern::Simulated_Difference) {
      WRITE_ANOMALOUS_DIFF(run, a, reference, it.NPTS);
      if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
      WRITE_MESSAGE(run.Messages, " Calculating Anomalous_Simulated_Difference_Patterns ");
    }
  }
}

/// The sums the cycles minimise at the first and the last cycle, with the restraint weight of
/// the last: the data sum and the restraints' squares times that weight.
std::pair<float, float> Restrained_Sums(const Cycle_State_Type& cycle) {
  // The weight of the last cycle is applied to both ends, so that the two sums can be compared
  // even if the weight changed during the cycles. With weight 2, a first fit of data sum 100 and
  // squares 5 gives 110, and a last fit of 90 and 3 gives 96.
  const float w = cycle.RESTRAINT_WEIGHT;
  return {cycle.FIRST_FIT.Data_Sum + w * cycle.FIRST_FIT.Restraint_Squares,
          cycle.LAST_FIT.Data_Sum + w * cycle.LAST_FIT.Restraint_Squares};
}

// Shared by the listing lines and the one-line note, so that both give the same explanation.
constexpr const char* Restraint_Raises_Chi2 = "a restraint raises the data Chi2";

/// The fit of a refinement under restraints, in the listings, before the control file is
/// replaced (or kept): a data Chi2 that rose is what its restraints ask.
void Restrained_Fit_Listing(Main_State_Type& main_state, const Cycle_State_Type& cycle) {
  // The note is assigned in every case: for a run without restraints it becomes empty, which also
  // removes the text of an earlier run in the same record. The loop after it then has no lines to
  // write. A listing unit that is not connected is passed over.
  main_state.RESTRAINED_FIT_NOTE = Restrained_Fit_Note(cycle);
  for (const std::string& line : Restrained_Fit_Lines(cycle))
    for (const int unit : {Out_Unit, Sum_Unit})
      if (orvl::Unit_Is_Connected(unit)) (void)orvl::Write_Record(unit, line);
}

/// Steps 5 and 6: the updated control file, as .new when the fit got worse (or when the
/// control file was changed during the run, which the writer finds); then unit 1 closed.
void Updated_Control_File(Run_Type& run) {
  // The listings (and the log) must have reached their files before the control file is
  // replaced: a run that could not write them stops here, its control file as it was.
  for (const int unit : {Out_Unit, Sum_Unit, run.Messages.MESSAGE_UNIT})
    if (unit != orvl::Std_Output_Unit) Flush_Output_Unit(run.Messages, unit);
  // An interrupted run leaves its control file as it was, and writes no .new either.
  if (Output_Asked(Run_File_Code::New_Control, {run.Model, run.Main, run.Messages}) && Interrupt_Signal() == 0) {
    // The choice is made on the global Chi2 before anything is written. On the new-file path the
    // notes for the user are filled in here; on the other path WRITE_PCR is called with Pcr
    // untouched.
    if (Pcr_Goes_To_New_File(run.Model, run.Messages, run.Cycle.GLOBAL_CHI2)) {
      // The name is taken while the control file is still the one connected to the unit, before
      // WRITE_PCR runs, because the notes below must name the file that was kept.
      const std::string control_file = orvl::Unit_File_Name(Pcr_Unit);
      // This changes the model itself and is not put back afterwards, so code that reads Pcr later
      // in the run sees 2.
      run.Model.RUN_ITEMS.Pcr = 2;
      WRITE_PCR(run);
      // The warning and the three notes are set only after a write without error, so they do not
      // announce a .new file that could not be written. The error itself is picked up by the
      // caller through Failed.
      if (!run.Read.PCR_Error) {
        for (const auto& line : New_File_Warning_Lines()) WRITE_MESSAGE(run.Messages, line);
        // A unit without a file name falls back on the job code: a code stored as "abc" with
        // trailing blanks gives "abc.pcr" here and "abc.new" on the next line. Without the trim
        // the blanks would stand inside the names.
        run.Main.KEPT_CONTROL_FILE = control_file.empty() ? orvl::Trim_Text(run.Model.JOB_CODE) + ".pcr" : control_file;
        run.Main.MODEL_NEW_FILE = orvl::Trim_Text(run.Model.JOB_CODE) + ".new";
        run.Main.MODEL_NEW_REASON = "the fit got worse, the control file " + run.Main.KEPT_CONTROL_FILE + " was not changed";
      }
    } else {
      WRITE_PCR(run);
    }
  }
  // This is reached on every path: after a write, after a failed write, when no control file was
  // asked for and after an interrupt.
  orvl::Close_Unit(Pcr_Unit);
}

/// Steps 7 and 8: symmetry-mode structures and the viewer files of magnetic domains.
void Mode_And_Domain_Files(Run_Type& run) {
  // The parent structure is common to all phases with mode structures, so it is written once, just
  // before the first phase that asks for them. If no phase asks, it is not written at all.
  bool parent_written = false;
  for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
    if (!Output_Asked(Run_File_Code::Mode_Structures, {run.Model, run.Main, run.Messages, 0, ph})) continue;
    if (!parent_written) {
      WRITE_SIMPLE_CIF(run, Parent_Cif_File_Name(run.Model), run.Model.NPHASE, 1);
      if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
      parent_written = true;
    }
    WRITE_MODES_STRUCTURES(run, ph, run.Model.NATM(ph));
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  }
  for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
    // No condition is tested here: the writer is called for every phase, in a loop of its own
    // after all the mode structures are done.
    WRITE_DOMAIN_VTL(run.Model, run.Messages, run.Results, run.Export, run.Main, ph);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  }
}

// Caps the points of a pattern at the limit MaxPOINT, so that loops over the pattern arrays stay
// within it. With 5000 points and a limit of 4000 the result is 4000. It can be zero or less if
// NPTS is, and then a loop from 1 does nothing.
std::int32_t Points(const Limits_Type& limits, const Model_Type& model, std::int32_t p) {
  return std::min(model.Pattern_Data_Set(p).Items.NPTS, limits.MaxPOINT);
}

/// What the files of the final output show as the observed patterns. A pattern calculation
/// shows its calculated pattern there, and the simulated counts drawn from it: the final
/// output lends them to the observed pattern of the run while it writes its files, and the
/// measured pattern comes back when it ends, however it ends, so that the run record keeps
/// its observations (a refinement after a calculation in the same record fits the
/// measurement).
class Files_Observed_Type {
 public:
  // The object keeps a reference to the run and writes to it when destroyed, so the run must
  // outlive it. EXPUT holds it as a local variable, which makes each of its returns restore the
  // patterns.
  explicit Files_Observed_Type(Run_Type& run) : run_(run) {}
  // Copying is ruled out because each copy would write the kept values back on its own
  // destruction, and the first to go would end the display while files are still being written.
  Files_Observed_Type(const Files_Observed_Type&) = delete;
  Files_Observed_Type& operator=(const Files_Observed_Type&) = delete;
  // Point numbers start at 1 and vector indices at 0, hence the + 1: y[0] goes back to point 1.
  // Patterns that were not kept are not touched.
  ~Files_Observed_Type() {
    for (const auto& [p, y] : kept_)
      for (std::size_t i = 0; i < y.size(); ++i) run_.Patterns.Y(static_cast<std::int32_t>(i) + 1, p) = y[i];
  }
  /// The measured pattern p is given back at the end, whatever the files write into it.
  void Keep(std::int32_t p) {
    // Only the first call for a pattern stores anything. Pattern 1 may be shown at the start of
    // EXPUT, shown again with its background and then kept once more in Pattern_Pass; a second
    // copy would hold calculated values, and restoring it would lose the measurement.
    for (const auto& k : kept_)
      if (k.first == p) return;
    // A negative point count is raised to 0 before the cast, since as an unsigned size it would
    // become a huge number.
    std::vector<float> y(static_cast<std::size_t>(std::max(Points(run_.Limits, run_.Model, p), 0)));
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = run_.Patterns.Y(static_cast<std::int32_t>(i) + 1, p);
    kept_.emplace_back(p, std::move(y));
  }
  /// The files show value(i) as the observed count of point i of pattern p.
  template <class Value>
  void Show(std::int32_t p, Value&& value) {
    // The measurement has to be stored before the loop overwrites it, so this call comes first.
    Keep(p);
    for (std::int32_t i = 1; i <= Points(run_.Limits, run_.Model, p); ++i) run_.Patterns.Y(i, p) = value(i);
  }

 private:
  Run_Type& run_;
  // One entry per pattern: its number and its observed values, in which index i belongs to point i
  // + 1. Keep sees to it that no pattern number occurs twice.
  std::vector<std::pair<std::int32_t, std::vector<float>>> kept_;
};

/// Step 10: the background joins the calculated pattern; plotting limits. The files of a
/// pattern calculation show the calculated pattern as the observed one.
void Add_Pattern_Background(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                            Final_Output_State_Type& final_output, std::int32_t p, Files_Observed_Type& observed) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  // The limits start at values the points will replace: the maximum at 0, so it never ends below
  // 0, and the minimum at a number far above normal counts. A pattern without points keeps 0 and
  // 1.0e20.
  final_output.PLOT_YMAX(p) = 0.0f;
  final_output.PLOT_YMIN(p) = 1.0e20f;
  for (std::int32_t i = 1; i <= Points(limits, model, p); ++i) {
    const float b = BACKGROUND_AT_POINT(model, patterns, i, p);
    // The lower limit follows the background alone, not the counts. With a calculated 120 on a
    // background of 30 and an observed 145, this point offers 30 for the minimum and 150 for the
    // maximum.
    final_output.PLOT_YMIN(p) = std::min(final_output.PLOT_YMIN(p), b);
    // The background is added in place, so this function may run only once per pattern in a final
    // output; a second call would count the background twice. Steps that need the calculated
    // pattern without background, such as the one before the call in EXPUT, must come earlier.
    patterns.YC(i, p) += b;
    final_output.PLOT_YMAX(p) = std::max({final_output.PLOT_YMAX(p), patterns.YC(i, p), patterns.Y(i, p)});
  }
  // This waits until the loop is done, because the values shown must already include the
  // background at every point.
  if (Pure_Calculation(it)) observed.Show(p, [&](std::int32_t i) { return patterns.YC(i, p); });
}

/// Step 12c: exports of each phase after its refinement; then the viewer files are closed.
void Phase_Exports(Run_Type& run, std::int32_t p) {
  for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
    PHASE_STRUCTURE_EXPORTS(run, p, ph);
    // This leaves the loop with break instead of returning, so that the viewer units of all phases
    // are closed even after a failure. The caller finds the error with its own call of Failed.
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) break;
  }
  for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) Close_Output_Unit(run.Messages, Viewer_Unit_Base + ph);
}

/// Step 12e: the reflection files of the pattern.
void Open_Reflection_Files(const Output_Place_Type& at, Read_State_Type& read_state, Results_State_Type& results,
                           Intensities_State_Type& intensities, Export_State_Type& export_state,
                           Main_State_Type& main_state) {
  // The returned open state is dropped on purpose: a file that was not asked for is no error here,
  // and a failed opening shows up in the error check, which stops before the next file is tried.
  for (const Run_File_Code code : {Run_File_Code::Fourier, Run_File_Code::Reflections, Run_File_Code::Saved_Reflections}) {
    (void)Open_Output(code, at, read_state, main_state);
    if (Failed(read_state, results, intensities, export_state)) return;
  }
}

/// Step 12f: structure-solution and map inputs chosen by Fou.
void Solution_Inputs(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                     Structure_Factors_State_Type& structure_factors, Results_State_Type& results,
                     Intensities_State_Type& intensities, Export_State_Type& export_state, Main_State_Type& main_state,
                     std::int32_t p) {
  // Every form has its own case and there is no default. None and Coefficients need no input file
  // of this step. An error of the last writer is left for the caller to check.
  switch (Form_Of(model.Pattern_Data_Set(p).Items.Fou)) {
    case Fourier_Form::Shelx: WRITE_SHELX_INS(model, messages, read_state, structure_factors, export_state, main_state, p); break;
    case Fourier_Form::Charge_Flipping:
      WRITE_SUPERFLIP_INPUT(model, messages, read_state, structure_factors, export_state, main_state, p);
      // The EDMA input is written only when the Superflip input before it went through.
      if (!Failed(read_state, results, intensities, export_state))
        WRITE_EDMA_INPUT(model, messages, read_state, structure_factors, export_state, main_state, p);
      break;
    case Fourier_Form::Components:
    case Fourier_Form::Density:
    case Fourier_Form::Merged:
    case Fourier_Form::Maximum_Entropy:
    case Fourier_Form::Other: WRITE_FOURIER_TEMPLATE(model, messages, read_state, main_state, p); break;
    case Fourier_Form::None:
    case Fourier_Form::Coefficients: break;
  }
}

std::string Title_For_Sav(const Model_Type& model) {
  // Padding to 150 characters makes the cut below valid for short titles as well. A title that
  // begins with "COMM" loses these four letters and comes back 146 characters long; others keep
  // all 150. The comparison is case-sensitive, so "Comm" stays.
  const std::string title = orvl::Pad_Text(model.RUN_ITEMS.Title, 150);
  return title.compare(0, 4, "COMM") == 0 ? title.substr(4, 146) : title;
}

void Profile_Matching_Header(Model_Type& model, const Reflections_Type& reflections, std::int32_t p, std::int32_t ph) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  const auto& phd = model.Phase_Data_Set(ph);
  // The cell of this phase in this pattern is preferred. If its first length is not positive it
  // counts as unset, and the cell of the phase is printed instead. The negated comparison also
  // sends a NaN to the fallback, which c[0] <= 0 would not.
  std::array<float, 6> c = model.Phase_Pattern_Data(ph, p).Pattern_Cell;
  if (!(c[0] > 0.0f))
    c = {phd.Cell.Cell_Len[0], phd.Cell.Cell_Len[1], phd.Cell.Cell_Len[2],
         phd.Cell.Cell_Ang[0], phd.Cell.Cell_Ang[1], phd.Cell.Cell_Ang[2]};
  (void)orvl::Unit_Write(Pm_Unit, "(2(A,I3),1X,A20,A,F9.6,A,6F10.4)", " Pattern#", p, " Phase No.: ", ph,
                         orvl::Pad_Text(phd.Name, 164).substr(0, 20), " Lambda: ", it.Lambda1, " CELL: ", c[0], c[1],
                         c[2], c[3], c[4], c[5]);
  (void)orvl::Unit_Write(Pm_Unit, "(2I8,F8.2,3A)", reflections.NREF(ph, p), it.NUMOR, it.TSAMP,
                         "  SPGr: ", orvl::Trim_Text(phd.Space_Group_Symbol),
                         "  <-- The number of effective reflections may be lower");
  // Keeps the count between 0 and N_EQ, the most vectors listed here. A negative Nvk becomes 0,
  // and the header then ends without the lines on propagation vectors.
  const std::int32_t nk = std::clamp(phd.Items.Nvk, 0, N_EQ);
  if (nk == 0) return;
  (void)orvl::Unit_Write(Pm_Unit, "(A,I3)", " Number of propagation vectors:", nk);
  for (std::int32_t n = 1; n <= nk; ++n)
    (void)orvl::Unit_Write(Pm_Unit, "(I3,2X,3F10.5)", n, model.KVEC_PARAMS(ph, n, 1).Value,
                           model.KVEC_PARAMS(ph, n, 2).Value, model.KVEC_PARAMS(ph, n, 3).Value);
}

/// Step 12h: the phase pass of the pattern.
void Phase_Pass(Run_Type& run, std::int32_t p) {
  const auto& it = run.Model.Pattern_Data_Set(p).Items;
  for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
    // An idle phase, or one that does not contribute to this pattern, gets no section and opens no
    // file.
    if (!Used(run.Model, ph) || !Contributes(run.Model, ph, p)) continue;
    const Output_Place_Type at{run.Model, run.Main, run.Messages, p, ph};
    const bool integrated =
        Is_Integrated_List(run.Model.Phase_Pattern_Data(ph, p).Items.Irf) || run.Model.RUN_ITEMS.Cry == Run_Job::Single_Crystal;
    const bool mem = Output_Asked(Run_File_Code::Mem_Files, at);
    // The R-factor routine of an integrated phase writes its own preferences file.
    if (mem && !integrated) WRITE_MEM_PREFS(run.Model, run.Messages, run.Structure_Factors, run.Export, ph, p);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    // The intensities of a phase of fixed profile matching go to their file as the pass goes.
    const bool pm = Open_Output(Run_File_Code::Fixed_Intensities, at, run.Read, run.Main) != Output_Open::Not_Asked;
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    // The header goes out before the reflection pass, so that it stands at the top of what this
    // phase puts into the file.
    if (pm) Profile_Matching_Header(run.Model, run.Reflections, p, ph);
    Phase_Section_Header(run.Model, p, ph);
    if (integrated) {
      // Integrated intensities have their own R-factor routines, one for Laue data and one for the
      // rest. They replace the whole reflection pass below, so the loop goes on to the next phase
      // after the error check.
      if (it.Uni == X_Unit::Laue)
        RFACT_LAUE_INTENS(run, p, ph, 1, 1);
      else
        RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup,
                         run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export,
                         run.Main, p, ph, 1, 1);
      if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
      continue;
    }
    // These defaults stand for "nothing to use": g stays 0 when no MEM files are asked for or the
    // scale gives no usable estimate, and a unit of -1 means there is no MEM file to close.
    float g = 0.0f;
    std::int32_t mem_unit = -1;
    if (mem) {
      WRITE_MEM_INPUT(run.Limits, run.Model, run.Reflections, run.Messages, run.Structure_Factors, run.Export, ph, p, mem_unit);
      if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
      const auto& sc = run.Model.PHASE_PARAMS(ph, Phase_Slot::Scale, p);
      // The scale must have a parameter number within 1 to MaxPARAM before its estimate is looked
      // up, and a nonzero value before it is divided by. Otherwise g keeps its 0.
      if (sc.Number > 0 && sc.Number <= run.Limits.MaxPARAM && sc.Value != 0.0f) {
        // g is the squared relative uncertainty of the scale. A sigma of 0.02 on a scale of 0.5
        // gives r = 0.04 and g = 0.0016.
        const float r = Slot_Estimate(run.Model, run.Codes, run.Lsq, sc).Sigma / sc.Value;
        g = r * r;
      }
    }
    MICRO_STRUCTURE_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, p, ph);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    // The sums returned here feed two later steps: the R-factors of the phase and, for fixed
    // profile matching, the grouped intensities. Both must therefore come after the pass.
    const Reflection_Sums_Type sums = REFLECTION_PASS(run, p, ph, g);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    CLOSE_MICRO_STRUCTURE_FILE(run.Limits, run.Model, run.Reflections, run.Codes, run.Lsq, run.Messages, run.Export, run.Final_Output,
                               run.Main, p, ph);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    if (mem_unit > 0) Close_Output_Unit(run.Messages, mem_unit);
    FINAL_PHASE_RFACTORS(run.Model, run.Cycle, run.Messages, run.Final_Output, p, ph, sums);
    if (pm) {
      // The intensity file is complete once the reflection pass is over, so its unit is released
      // before the grouped intensities are written.
      Close_Output_Unit(run.Messages, Pm_Unit);
      WRITE_GROUPED_INTENS(run.Limits, run.Model, run.Reflections, run.Messages, run.Read, run.Export, run.Main,
                           sums.Grouped, ph, p);
      if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    }
  }
}

/// Steps 12a to 12r for refined pattern p; false when the pass ends after it (Cry not 0).
bool Pattern_Pass(Run_Type& run, std::int32_t p, bool tof_table, Files_Observed_Type& observed) {
  const auto& it = run.Model.Pattern_Data_Set(p).Items;
  // The first argument after the main state selects the stage of the resolution file. EXPUT calls
  // it with 0 before all patterns and 3 near its end; here 1 opens the work on a pattern and 2
  // ends it, both only when the table was asked for.
  if (tof_table) WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 1, p);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  // The weight fractions are worked out before any file of the pattern and are used only further
  // down, in the Bragg block that follows the phase pass.
  const Weight_Fractions_Type w = WEIGHT_FRACTIONS(run.Model, run.Cycle_Setup, run.Final_Output, p);
  Phase_Exports(run, p);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  const Output_Place_Type at{run.Model, run.Main, run.Messages, p};
  Open_Reflection_Files(at, run.Read, run.Results, run.Intensities, run.Export, run.Main);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  Solution_Inputs(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Results, run.Intensities, run.Export, run.Main, p);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  // The title and the run line go out before the phase pass, and the -100 line and the closing
  // come after it, so that whatever the pass adds to this unit lies between the two.
  const bool saved = Output_Asked(Run_File_Code::Saved_Reflections, at);
  if (saved) {
    (void)orvl::Unit_Write(Sav_Unit, "(A)", Title_For_Sav(run.Model));
    (void)orvl::Unit_Write(Sav_Unit, "(2I8,F8.2)", run.Model.NPHASE, it.NUMOR, it.TSAMP);
  }
  Phase_Pass(run, p);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  if (run.Model.RUN_ITEMS.Cry == Run_Job::Profile && !Integrated(run.Model, p))
    LIST_BRAGG_BLOCK(run.Model, run.Cycle_Setup, run.Cycle, run.Final_Output, p, w);
  if (saved) {
    (void)orvl::Unit_Write(Sav_Unit, "(I4)", -100);
    Close_Output_Unit(run.Messages, Sav_Unit);
  }
  observed.Keep(p);  // the simulated counts are the observed pattern of the files only
  WRITE_SIMULATED_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Main, p);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  WRITE_CALC_XY(run.Model, run.Patterns, run.Messages, run.Results, run.Main, p, run.Final_Output.PLOT_YMAX(p));
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  // The density and atom coordinate files belong to a phase and not to a pattern, so they are
  // written in the pass of pattern 1 only and not repeated for the others.
  if (p == 1)
    for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
      if (Output_Asked(Run_File_Code::Density_Files, {run.Model, run.Main, run.Messages, p, ph})) {
        WRITE_MESSAGE(run.Messages, " => Generating binary file with calculated electron or spin density ...");
        GEN_FOURIER_DENSITY(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages,
                            run.Structure_Factors, run.Export, run.Main, 1, ph, Atoms_Before(run.Model, ph),
                            run.Model.NATM(ph));
        if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
      }
      WRITE_ATOM_COORD_FILE(run, ph, Atoms_Before(run.Model, ph));
      if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
    }
  // Here false does not mean failure: for the other kinds of job the pass simply ends, and the
  // steps below are for profile data. EXPUT leaves its pattern loop in both cases and then tells
  // them apart with Failed.
  if (run.Model.RUN_ITEMS.Cry != Run_Job::Profile) return false;
  if (Writes_Profile_File(it.Prf) && !Integrated(run.Model, p) && it.Ins == Data_Format::Variable_Time_Normalised)
    Rescale_By_Normalisation(run.Limits, run.Model, run.Patterns, run.Read, run.Main, p);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  // The two counts follow different rules. Reflections are added for phases in use only,
  // propagation vectors for all phases, and negative numbers count as 0. With 120 reflections in a
  // used phase and 80 in an idle one, nref is 120.
  std::int32_t nref = 0, nkv = 0;
  for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
    if (Used(run.Model, ph)) nref += std::max(run.Reflections.NREF(ph, p), 0);
    nkv += std::max(run.Model.Phase_Data_Set(ph).Items.Nvk, 0);
  }
  WRITE_PATTERN_FILES(run, p, nkv, nref, run.Final_Output.PLOT_YMIN(p), run.Final_Output.PLOT_YMAX(p));
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
    WRITE_MSTF(run.Model, run.Reflections, run.Messages, run.Read, run.Main, p, nref, ph);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return false;
  }
  if (tof_table) WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 2, p);
  return !Failed(run.Read, run.Results, run.Intensities, run.Export);
}

/// Step 14: the analysis of the refinement of each pattern.
void Refinement_Analyses(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                         Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                         const Cycle_Setup_Type& cycle_setup, Read_State_Type& read_state, Results_State_Type& results,
                         Intensities_State_Type& intensities, Export_State_Type& export_state,
                         Final_Output_State_Type& final_output, const Main_State_Type& main_state) {
  // Without refined parameters, or for a job that is not a profile job, there is no refinement to
  // analyse and nothing is written.
  if (model.RUN_ITEMS.Cry != Run_Job::Profile || model.NPAR_REFINED == 0) return;
  for (std::int32_t p = 1; p <= Patterns(model); ++p) {
    const auto& it = model.Pattern_Data_Set(p).Items;
    if (Integrated(model, p) || !Is_Measured(it.Job) || it.Ana == Refinement_Analysis::None) continue;
    // Each Slot(p) hands over the row of pattern p from a final table. EXPUT sets these tables to
    // 0 at its start, so an entry that no step has filled reads as 0.
    REFINEMENT_ANALYSIS(limits, model, patterns, reflections, profile_work, cycle_setup, main_state, p, model.NPHASE,
                        model.NPAR_REFINED, final_output.FINAL_CHI2_INTENS.Slot(p), final_output.FINAL_RBRAGG.Slot(p),
                        final_output.FINAL_RF.Slot(p), final_output.FINAL_SUM_IOBS.Slot(p));
    if (Failed(read_state, results, intensities, export_state)) return;
  }
}

/// Step 17: the final structure files; the VESTA file imports the CIF file of pattern
/// `current`, the last one of the pattern pass.
void Final_Structure_Files(Run_Type& run, std::int32_t current) {
  if (!Output_Asked(Run_File_Code::Structure_Files, {run.Model, run.Main, run.Messages})) return;
  WRITE_VESTA(run.Model, run.Messages, run.Export, run.Main, current);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  // There are three cases. A job without profile gets one full CIF and no profile CIF. A single
  // pattern gets the full CIF first and then its profile CIF. With several patterns each one gets
  // its profile CIF and then its full CIF. Integrated patterns have no profile CIF.
  if (run.Model.RUN_ITEMS.Cry != Run_Job::Profile) {
    WRITE_FULL_CIF(run, FINAL_CIF_NAME(run.Model, run.Main, 1), run.Model.NPHASE, 1);
    return;
  }
  if (Patterns(run.Model) == 1) {
    WRITE_FULL_CIF(run, FINAL_CIF_NAME(run.Model, run.Main, 1), run.Model.NPHASE, 1);
    if (!Failed(run.Read, run.Results, run.Intensities, run.Export) && !Integrated(run.Model, 1))
      WRITE_PROFILE_CIF(run, Profile_Cif_Name(run.Model, 1), 1);
    return;
  }
  for (std::int32_t n = 1; n <= Patterns(run.Model); ++n) {
    if (!Integrated(run.Model, n)) WRITE_PROFILE_CIF(run, Profile_Cif_Name(run.Model, n), n);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    WRITE_FULL_CIF(run, FINAL_CIF_NAME(run.Model, run.Main, n), run.Model.NPHASE, n);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  }
}

}  // namespace

// Looks at pattern 1 alone. It holds when the pattern is plotted at each cycle, its job is not a
// measured one and the run is not a single-crystal job. It is separate from Pure_Calculation,
// which decides for each pattern when its background is added.
bool Calculation_Shown_As_Observed(const Model_Type& model) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(1).Items;
  return Plots_Each_Cycle(it.Ls2) && !Is_Measured(it.Job) && model.RUN_ITEMS.Cry != Run_Job::Single_Crystal;
}

// Goes over all NPATT rows and not just the patterns of the model, so that no value from an
// earlier run with more patterns survives.
void Clear_Final_Tables(Final_Output_State_Type& final_output) {
  // A few thousand values: far too little work for a parallel region.
  for (std::int32_t p = 1; p <= NPATT; ++p)
    for (auto* t : {&final_output.FINAL_RBRAGG, &final_output.FINAL_RF, &final_output.FINAL_SUM_IOBS,
                    &final_output.FINAL_CHI2_INTENS}) {
      auto row = t->Slot(p);
      std::fill(row.begin(), row.end(), 0.0f);
    }
}

// Returns no lines at all for a run without restraints. Otherwise the empty first and last entries
// become blank lines that set the block apart in the listings.
std::vector<std::string> Restrained_Fit_Lines(const Cycle_State_Type& cycle) {
  if (!cycle.RESTRAINED) return {};
  const auto [first, last] = Restrained_Sums(cycle);
  return {"",
          std::string(" => Restraints in force: the cycles lower the sum of the data and the restraints, and ") +
              Restraint_Raises_Chi2,
          " =>                                                        first cycle    last cycle",
          orvl::Fortran_Write("(a,2g14.5)", " => Data Chi2 (Bragg contrib.)                       :", cycle.FIRST_FIT.Data_Chi2,
                              cycle.LAST_FIT.Data_Chi2),
          orvl::Fortran_Write("(a,2g14.5)", " => Data + restraints (weights of the last cycle)   :", first, last),
          ""};
}

// The one-line form of the same comparison, empty when no restraints are in force. It begins, for
// example, "data Chi2 1.5 -> 1.8, data + restraints 110 -> 96", which shows a total that fell
// while the data Chi2 rose.
std::string Restrained_Fit_Note(const Cycle_State_Type& cycle) {
  if (!cycle.RESTRAINED) return {};
  const auto [first, last] = Restrained_Sums(cycle);
  const auto text = [](float v) { return orvl::C_Real_Text(v, 'g', 4); };
  return "data Chi2 " + text(cycle.FIRST_FIT.Data_Chi2) + " -> " + text(cycle.LAST_FIT.Data_Chi2) + ", data + restraints " +
         text(first) + " -> " + text(last) + " (restraint weights of the last cycle): " + Restraint_Raises_Chi2;
}

// The second argument has no name and is not used. Every step that can fail is followed by a
// check, and the first failure returns with its text in the read state.
void EXPUT(Run_Type& run, std::int32_t) {
  // Errors left in these three states by earlier work are dropped, so that the first check does
  // not end the output because of them. The read state is not cleared: an error already there
  // still stops the run at that check.
  Clear_Results_Error(run.Results);
  Clear_Export_Error(run.Export);
  Clear_Intensities_Error(run.Intensities);
  Clear_Final_Tables(run.Final_Output);
  // Must exist before the first file is written, since its destructor gives the measured patterns
  // back on every return below.
  Files_Observed_Type observed(run);
  // Cycles that ended as a displayed pattern calculation: pattern 1's files show the
  // calculated pattern on its background from the first file on.
  if (Calculation_Shown_As_Observed(run.Model) && run.Model.NPATTERNS >= 1)
    observed.Show(1, [&](std::int32_t i) { return run.Patterns.YC(i, 1) + run.Patterns.BK(i, 1); });
  Background_And_Anomalous_Files(run);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  // The restraint lines have to be in the listings before the next call, which flushes these units
  // ahead of replacing the control file.
  Restrained_Fit_Listing(run.Main, run.Cycle);
  Updated_Control_File(run);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  Mode_And_Domain_Files(run);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  LIST_CORRELATIONS(run.Limits, run.Model, run.Lsq, run.Codes);
  // All patterns are prepared in this loop before the first pattern pass begins. The decomposition
  // file comes first for each pattern, while the calculated points do not yet include the
  // background.
  for (std::int32_t p = 1; p <= Patterns(run.Model); ++p) {
    if (!Refined(run.Model, p)) continue;
    if (Output_Asked(Run_File_Code::Profile_Decomposition, {run.Model, run.Main, run.Messages, p}))
      WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, p, run.Model.Pattern_Data_Set(p).Items.NPTS);
    if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    Add_Pattern_Background(run.Limits, run.Model, run.Patterns, run.Final_Output, p, observed);
  }
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 0, 0);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  // Starts at 1 so that the structure files have a valid pattern number even if no pattern is
  // refined. Afterwards it holds the last pattern whose pass was started, also when that pass
  // ended the loop.
  std::int32_t current = 1;
  for (std::int32_t p = 1; p <= Patterns(run.Model); ++p) {
    if (!Refined(run.Model, p)) continue;
    current = p;
    if (!Pattern_Pass(run, p, Output_Asked(Run_File_Code::Tof_Resolution_Table, {run.Model, run.Main, run.Messages, p}), observed))
      break;
  }
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  // These two units are closed after the whole pattern loop, while the file of saved reflections
  // is closed within each pass.
  Close_Output_Unit(run.Messages, Fourier_Unit);
  Close_Output_Unit(run.Messages, Hkl_Unit);
  Refinement_Analyses(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Read,
                      run.Results, run.Intensities, run.Export, run.Final_Output, run.Main);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  // The mass of the cell content of each phase, carried by ATZ.
  for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
    auto& it = run.Model.Phase_Data_Set(ph).Items;
    const Phase_Kind model = Model_Of(it.Jbt);
    // Phases of other kinds are skipped, and their ATZ keeps the value it had.
    if (model != Phase_Kind::Crystal && model != Phase_Kind::Rigid_Body && model != Phase_Kind::Symmetry_Modes &&
        model != Phase_Kind::Modulated && model != Phase_Kind::Crystal_Magnetic) continue;
    // The routine needs a place for the total, but it is not used here. What matters is ATZ,
    // handed over as a reference into the phase items.
    float total = 0.0f;
    LIST_ATOM_MASSES(run.Model, ph, total, it.ATZ, false);
  }
  LIST_FINAL_PARAMETERS(run.Limits, run.Model, run.Lsq, run.Codes);
  // The stored background is worked out afresh for all patterns, also those that are not refined,
  // before the CIF files are written. The loop has the same cap on the points as Points.
  for (std::int32_t p = 1; p <= Patterns(run.Model); ++p)
    for (std::int32_t i = 1; i <= std::min(run.Model.Pattern_Data_Set(p).Items.NPTS, run.Limits.MaxPOINT); ++i)
      run.Patterns.BK(i, p) = BACKGROUND_AT_POINT(run.Model, run.Patterns, i, p);
  WRITE_DIMENSIONS(run.Limits, Out_Unit);
  Final_Structure_Files(run, current);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  WRITE_SEQUENTIAL_SUMMARY(run.Model, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Read, run.Codes,
                           run.Final_Output, run.Main);
  if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
  // Closes the entry of this run in the record file with a rule of 80 dashes, if the file is in
  // use and connected.
  if (Writes_Record_File(run.Model.RUN_ITEMS.Rpa) && orvl::Unit_Is_Connected(Rpa_Unit))
    (void)orvl::Unit_Write(Rpa_Unit, "(80A1)", std::vector<std::string>(80, "-"));
  Close_Output_Unit(run.Messages, Rpa_Unit);
  Close_Output_Unit(run.Messages, Micro_Unit);
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 3, 0);
  // The contribution files are tried for every pair of pattern and phase; no test for refined
  // patterns or idle phases is made here.
  for (std::int32_t p = 1; p <= Patterns(run.Model); ++p) {
    for (std::int32_t ph = 1; ph <= Phases(run.Model); ++ph) {
      const auto& phi = run.Model.Phase_Data_Set(ph).Items;
      // The last argument is -1 only when both conditions hold, a crystal and magnetic phase whose
      // symmetry is given as a magnetic group. With either one missing it is 0.
      WRITE_PHASE_CONTRIBUTION(
          run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, p,
          ph, Model_Of(phi.Jbt) == Phase_Kind::Crystal_Magnetic && phi.Isy == Symmetry_Input::Magnetic_Group ? -1 : 0);
      if (Failed(run.Read, run.Results, run.Intensities, run.Export)) return;
    }
  }
}

}  // namespace ks
