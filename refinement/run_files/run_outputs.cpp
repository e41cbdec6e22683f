// run_outputs.cpp
// The table of the run's output files, a row per file, and the conditions of its rows, each
// over the switches of the control file. Every name is built by a function of run_files.hpp
// (or of the library writer that takes it), so that the list and the writer cannot name a
// file differently.
#include "refinement/run_files/run_outputs.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/formats/visual_export.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {
namespace {


/// The names that a list gathers, each once.
class Output_Names_Type {
 public:
  void Add(const std::string& name, const std::string& rewritten = {}) {
    if (name.empty()) return;
    for (const Run_Output_Type& o : names_)
      if (o.Name == name) return;
    names_.push_back({name, rewritten});
  }
  std::vector<Run_Output_Type>& All() { return names_; }

 private:
  std::vector<Run_Output_Type> names_;
};

/// The places a row of the outputs is asked at: the run once, each pattern, each phase, the
/// pattern of a global search, each refined pattern, each phase in each pattern, each phase
/// in each refined pattern.
enum class Output_Scope { Run, Pattern, Phase, Searched_Pattern, Refined_Pattern, Pattern_Phase, Refined_Pattern_Phase };

/// The opener's call that opens the file of a row: its code, pattern and phase.
struct Opener_Call_Type {
  Run_File_Code Code;
  std::int32_t Pattern = 0;
  std::int32_t Phase = 0;
};

/// One output file of the run: its code, what it holds, where it belongs, the condition that
/// asks for it, the names it is written under (none: the names of the opener's call), the
/// opener's call that opens it (none: its writer opens it itself), and its writer.
struct Output_File_Row {
  Run_File_Code Code;
  const char* File;
  Output_Scope Scope;
  bool (*Asks)(const Output_Place_Type& at);
  void (*Names)(const Output_Place_Type& at, Output_Names_Type& out);
  Opener_Call_Type (*Call)(const Output_Place_Type& at);
  const char* Writer;
};

// Short names of the records of a place, for the rows.
const Run_Items_Type& Run_Items(const Output_Place_Type& at) { return at.Model.RUN_ITEMS; }
const Pattern_Items_Type& Pattern_Items(const Output_Place_Type& at) { return at.Model.Pattern_Data_Set(at.Pattern).Items; }
const Phase_Items_Type& Phase_Items(const Output_Place_Type& at) { return at.Model.Phase_Data_Set(at.Phase).Items; }
const Phase_Pattern_Items_Type& Phase_Pattern_Items(const Output_Place_Type& at) {
  return at.Model.Phase_Pattern_Data(at.Phase, at.Pattern).Items;
}
Phase_Kind Kind(const Output_Place_Type& at) { return Model_Of(Phase_Items(at).Jbt); }
Fourier_Form Fourier(const Output_Place_Type& at) { return Form_Of(Pattern_Items(at).Fou); }

/// The opener's call of `code` at the place's pattern and phase.
template <Run_File_Code code>
Opener_Call_Type At_Place(const Output_Place_Type& at) {
  return {code, at.Pattern, at.Phase};
}

bool Always(const Output_Place_Type&) { return true; }

/// The messages of a sequential series go to its log.
bool Series_Log(const Output_Place_Type& at) { return at.Messages.SEQ_MODE == 1; }

// ---------------------------------------------------------------------------
// The conditions
// ---------------------------------------------------------------------------

/// Phase at.Phase takes part in pattern at.Pattern.
bool Contributes(const Output_Place_Type& at) { return Phase_Pattern_Items(at).Contribution == 1; }

/// The reflections of the phase in the pattern are integrated intensities.
bool Integrated_Phase(const Output_Place_Type& at) {
  return Contributes(at) && (Is_Integrated_List(Phase_Pattern_Items(at).Irf) || Run_Items(at).Cry == Run_Job::Single_Crystal);
}

/// A phase of fixed profile matching, whose intensities go to the file of the job's name.
bool Fixed_Profile_Matching(const Output_Place_Type& at) {
  return Contributes(at) && Kind(at) == Phase_Kind::Profile_Matching_Fixed;
}

/// The magnetic-domain record of the phase, when it names one.
bool Has_Domains(const Output_Place_Type& at) {
  const std::int32_t set = Phase_Items(at).Magdom_Set;
  return set >= 1 && set <= N_MAGDOM_RECORDS;
}

/// The pattern is the "a" of an anomalous pair: a difference from the reference patterns.
bool Anomalous_Difference(const Output_Place_Type& at) {
  const Anomalous_Pattern anm = Pattern_Items(at).Anm;
  return anm == Anomalous_Pattern::Difference || anm == Anomalous_Pattern::Simulated_Difference;
}

/// The listing (.anl) and the configurations (.cfg) of a simulated annealing.
bool Writes_Annealing_Logs(const Output_Place_Type& at) { return Is_Annealing(Run_Items(at).Cry); }

bool Writes_Density_Files(const Output_Place_Type& at) {
  const Fourier_Form fou = Fourier(at);
  return at.Pattern == 1 && Gives_Flipping_Ratios(Run_Items(at).itypd) &&
         (fou == Fourier_Form::Density || fou == Fourier_Form::Maximum_Entropy);
}

bool Writes_Profile_Files(const Output_Place_Type& at) {
  return Run_Items(at).Cry == Run_Job::Profile && Writes_Profile_File(Pattern_Items(at).Prf) && !at.Model.INTEGRATED_DATA(at.Pattern);
}

/// The listings of the reflections that a profile refinement generated for the phase in the
/// pattern (the magnetic structure factors, the squared structure factors).
bool Writes_Generated_Listings(const Output_Place_Type& at) {
  const Reflection_List irf = Phase_Pattern_Items(at).Irf;
  return Run_Items(at).Cry == Run_Job::Profile && Phase_Items(at).Isy != Symmetry_Input::Symbol &&
         (irf == Reflection_List::Generated || (Is_Negative_List(irf) && irf != Reflection_List::Integrated_Partial));
}

bool Writes_Magnetic_Cif(const Output_Place_Type& at) {
  const Phase_Items_Type& it = Phase_Items(at);
  const Phase_Kind kind = Model_Of(it.Jbt);
  // A superspace phase and one of a magnetic group have their own writers; another magnetic
  // phase of at most two propagation vectors goes to a magnetic CIF in P1.
  return it.Superspace == 1 || Has_Magnetic_Group(it.Jbt, it.Isy) ||
         ((Is_Magnetic_Only(kind) || kind == Phase_Kind::Crystal_Magnetic) && it.Nvk <= 2);
}

bool Writes_Phase_Vesta(const Output_Place_Type& at) {
  const Phase_Items_Type& it = Phase_Items(at);
  return it.Superspace != 1 && Has_Magnetic_Group(it.Jbt, it.Isy);
}

// ---------------------------------------------------------------------------
// The names
// ---------------------------------------------------------------------------

/// The names the opener gives the file of option `code` for pattern n and phase k.
void Add_Option(const Output_Place_Type& at, Run_File_Code code, std::int32_t n, std::int32_t k, Output_Names_Type& out) {
  for (const std::string& name : Option_File_Names(at.Model, at.Main, code, n, k)) out.Add(name);
}

/// The files of the pair of the pattern and the reference: the difference (.pgf), and the
/// profile of a simulated difference (.prf).
void Pair_Files(const Output_Place_Type& at, Output_Names_Type& out) {
  const std::int32_t r = Anomalous_Reference(at.Model);
  out.Add(Pattern_Pair_File_Name(at.Model, at.Pattern, r, ".pgf"));
  if (Pattern_Items(at).Anm == Anomalous_Pattern::Simulated_Difference)
    out.Add(Pattern_Pair_File_Name(at.Model, at.Pattern, r, ".prf"));
}

/// The files of the symmetry-mode structures of the phase.
void Mode_Files(const Output_Place_Type& at, Output_Names_Type& out) {
  const Model_Type& model = at.Model;
  const std::int32_t ph = at.Phase;
  const Phase_Data_Type& d = model.Phase_Data_Set(ph);
  out.Add(Parent_Cif_File_Name(model));
  out.Add(Structure_File_Name(model, ph));
  const std::int32_t s1 = d.Amplitude_Flags.empty() ? 0 : d.Amplitude_Flags[0];
  if (std::abs(s1) < 2) {
    for (std::int32_t i = 1; i <= std::max(d.Items.N_Modes, 0); ++i)
      if (Writes_Single_Mode_Viewer(d, i)) out.Add(Mode_Viewer_File_Name(model, ph, i));
  } else if (std::abs(s1) == 2) {
    for (const V_Mode_Line_Type& v : d.V_MODES) {
      const std::string label = orvl::Trim_Text(v.Irrep);
      out.Add(Representation_Viewer_File_Name(model, ph, label));
      out.Add(Vesta_File_Name(model, ph > 1 ? std::optional<std::int32_t>(ph) : std::nullopt, Representation_Base(model, label)));
    }
  }
}

/// The files of the size and strain analysis of the phase: the text file and the diagrams.
void Size_Strain_Files(const Output_Place_Type& at, Output_Names_Type& out) {
  for (const bool size : {true, false}) {
    const std::string base = Size_Strain_File_Base(at.Model, at.Phase, size);
    out.Add(base + (size ? ".siz" : ".str"));
    out.Add(base + ".bin");
    out.Add(orvl::VTS_File_Name(base));
    out.Add(orvl::Grid_Map_File_Name(base, "G"));
  }
}

/// The background file of the pattern: Fourier filtering adjusts the background it read
/// and writes it back.
void Background_File(const Output_Place_Type& at, Output_Names_Type& out) {
  const std::vector<std::string> names = Option_File_Names(at.Model, at.Main, Run_File_Code::Background, at.Pattern, 0);
  const std::string& name = names[0];
  const bool adjusted = Pattern_Items(at).Bkg_Model == Background_Model::Fourier_Filtering && First_Existing_File(names) == name;
  out.Add(name, adjusted ? name : std::string());
}

/// The input of the Fourier program: the SHELX file of the run, or the file of the pattern.
Opener_Call_Type Fourier_Program_Call(const Output_Place_Type& at) {
  return {Run_File_Code::Fourier_Program_Input, Fourier(at) == Fourier_Form::Shelx ? 0 : at.Pattern, 1};
}

/// The profile files of a measured pattern, by the kind of profile file.
void Profile_Files(const Output_Place_Type& at, Output_Names_Type& out) {
  const Profile_File prf = Pattern_Items(at).Prf;
  switch (prf) {
    case Profile_File::Format_4:
    case Profile_File::Format_5:
    case Profile_File::Format_6:
      for (const std::string& name : Plot_File_Names(at.Model, at.Pattern)) out.Add(name);
      break;
    case Profile_File::Grace: out.Add(Grace_File_Name(at.Model, at.Pattern)); break;
    case Profile_File::Basic:
    case Profile_File::Igor:
    case Profile_File::Standard:
    case Profile_File::Standard_Abscissae: out.Add(Profile_File_Name(at.Model, at.Main, at.Pattern)); break;
    case Profile_File::None: break;
  }
  if (!Is_Known_Profile_File(prf)) out.Add(Profile_File_Name(at.Model, at.Main, at.Pattern));
}

/// The intensities of a phase of fixed profile matching go back to the file of the job's
/// name when they were read from it.
void Fixed_Intensity_Files(const Output_Place_Type& at, Output_Names_Type& out) {
  const std::string own = Phase_Hkl_File_Name(at.Model, at.Main, at.Pattern, at.Phase, false);
  const bool from_own = !at.Model.INTEGRATED_DATA(at.Pattern) && Reads_Reflection_File(at.Model, at.Phase, at.Pattern) &&
                        Reflection_File_Of(at.Model, at.Main, at.Phase, at.Pattern) == own;
  out.Add(own, from_own ? own : std::string());
  out.Add(Phase_Hkl_File_Name(at.Model, at.Main, at.Pattern, at.Phase, true));
}

/// The profile file of the integrated intensities of a phase: the phase's own from phase 2 on.
Opener_Call_Type Integrated_Profile_Call(const Output_Place_Type& at) { return {Run_File_Code::Profile, at.Pattern, -at.Phase}; }

/// The copies of the results that a run of a sequential series leaves under the name of its
/// data files.
void Series_Copy_Files(const Output_Place_Type& at, Output_Names_Type& out) {
  const std::vector<std::string> data = Run_Data_Files(at.Model, at.Main);
  for (const auto& [from, to] : Series_Result_Copies(at.Model, at.Main, orvl::Trim_Text(at.Model.JOB_CODE), data)) out.Add(to);
}

using S = Output_Scope;
using C = Run_File_Code;
using P = const Output_Place_Type&;
using N = Output_Names_Type&;

/// The files a run writes, in the order of the run: the listings and the model, the set-up
/// and the cycles, the searches, the final output of each refined pattern and of the run,
/// and the copies of a sequential series.
constexpr Output_File_Row Output_File_Rows[] = {
    {C::Listings, "listing (.out) and summary (.sum)", S::Run, Always, nullptr, At_Place<C::Listings>, "the run driver"},
    // Asked by a third word of the command line, or by a sequential series.
    {C::Log, "log of the messages", S::Run, [](P at) { return at.Main.LOG_CODE || Series_Log(at); },
     [](P at, N out) { out.Add(Log_File_Name(at.Model, at.Main, Series_Log(at))); }, nullptr, "main/main_program"},
    // The refined model goes back to the control file it was read from.
    {C::Control, "control file", S::Run, [](P at) { return Run_Items(at).Pcr == 1; },
     [](P at, N out) {
       const std::string read = orvl::Unit_File_Name(Pcr_Unit);
       const std::string name = read.empty() ? orvl::Trim_Text(at.Model.JOB_CODE) + ".pcr" : read;
       out.Add(name, name);
     },
     nullptr, "writer/"},
    // The writer replaces it whole beside its name (file_replacement.hpp), as the control file.
    {C::New_Control, "model beside the control file (.new)", S::Run, [](P at) { return Run_Items(at).Pcr != 0; },
     [](P at, N out) { Add_Option(at, C::New_Control, 0, 0, out); }, nullptr, "writer/"},
    {C::Symmetry, "symmetry listing (.sym)", S::Run, [](P at) { return Run_Items(at).Sym >= 1; }, nullptr, At_Place<C::Symmetry>,
     "setup/"},
    {C::Record, "record file of the refinement", S::Run, [](P at) { return Writes_Record_File(Run_Items(at).Rpa); }, nullptr,
     At_Place<C::Record>, "setup/"},
    // Test_var.xy, then test_var2.xy: the variances of a measured powder pattern corrected
    // by the weighting function (written when its file is there to be read).
    {C::Variance_Tables, "tables of the corrected variances", S::Pattern,
     [](P at) {
       const Pattern_Items_Type& it = Pattern_Items(at);
       return it.Iwg == Weight_Scheme::Function && !at.Model.INTEGRATED_DATA(at.Pattern) && it.Uni != X_Unit::Laue &&
              !Is_Calculation(it.Job);
     },
     [](P, N out) {
       out.Add(Variance_Table_File_Name);
       out.Add(Variance_Difference_File_Name);
     },
     nullptr, "setup/variance_correction"},
    {C::Wavelength_Histogram, "Laue wavelength histogram", S::Pattern, [](P at) { return Pattern_Items(at).Uni == X_Unit::Laue; },
     [](P, N out) { out.Add(Wavelength_Histogram_File_Name); }, nullptr, "setup/laue_histogram"},
    {C::Laue_Corrections, "corrections of the Laue intensities", S::Pattern,
     [](P at) { return Pattern_Items(at).Uni == X_Unit::Laue; }, [](P, N out) { out.Add(Laue_Corrections_File_Name); }, nullptr,
     "intensities/laue_rfactors"},
    // Listed at the first cycle of a pattern that asks for them instead of its .hkl file.
    {C::Domain_Contributions, "contributions of the magnetic domains", S::Pattern_Phase,
     [](P at) {
       return Contributes(at) && Pattern_Items(at).Hkl == Reflection_File::Domain_Contributions && Has_Domains(at);
     },
     [](P at, N out) { out.Add(Magnetic_Domain_File_Name(at.Model)); }, nullptr, "setup/magnetic_listing"},
    {C::Orientations, "orientations of the rigid-body groups", S::Phase, [](P at) { return Kind(at) == Phase_Kind::Rigid_Body; },
     [](P at, N out) { out.Add(Orientation_File_Name(at.Model, at.Phase)); }, nullptr, "structure_factors/"},
    // A magnetic phase named after a lower phase ("magph" and its number) goes to that one's file.
    {C::Cycle_Viewers, "viewer files of each cycle", S::Run,
     [](P at) { return Model_Patterns(at.Model) >= 1 && at.Model.Pattern_Data_Set(1).Items.Ls2 == Cycle_Output::Viewer_Files; },
     [](P at, N out) {
       for (std::int32_t ph = 1; ph <= Model_Phases(at.Model); ++ph) out.Add(Viewer_File_Name(at.Model, ph));
     },
     nullptr, "main/lsq_cycle"},
    // The listing (.anl), then the configurations (.cfg).
    {C::Annealing_Logs, "annealing listing and configurations", S::Searched_Pattern, Writes_Annealing_Logs,
     [](P at, N out) {
       out.Add(Annealing_Log_File_Name(at.Model));
       out.Add(Annealing_Configurations_File_Name(at.Model));
     },
     nullptr, "SIMULATED_ANNEALING"},
    {C::Annealing_Frames, "annealing frames (.snl)", S::Searched_Pattern,
     [](P at) { return Writes_Annealing_Logs(at) && Pattern_Items(at).Ls2 == Cycle_Output::Annealing_Frames; },
     [](P at, N out) { out.Add(Annealing_Frames_File_Name(at.Model)); }, nullptr, "SIMULATED_ANNEALING"},
    {C::Annealing_Viewer, "annealing viewer file", S::Searched_Pattern,
     [](P at) { return Writes_Annealing_Logs(at) && Shows_Annealing_Viewer(Pattern_Items(at).Ls2); },
     [](P, N out) { out.Add(Annealing_Viewer_File_Name); }, nullptr, "SIMULATED_ANNEALING"},
    {C::Kept_Configurations, "configurations a search keeps", S::Run,
     [](P at) { return Is_Annealing(Run_Items(at).Cry) || Is_Montecarlo(Run_Items(at).Cry); },
     [](P at, N out) {
       for (std::int32_t k = 1; k <= Kept_Configuration_Files(at.Model); ++k) out.Add(Kept_Configuration_File_Name(at.Model, k));
     },
     nullptr, "global_search/"},
    {C::Anomalous_Pairs, "anomalous pair files", S::Pattern,
     [](P at) { return Anomalous_Difference(at) && Anomalous_Reference(at.Model) != 0; }, Pair_Files, nullptr,
     "results/anomalous_files"},
    {C::Mode_Structures, "symmetry-mode structures", S::Phase, [](P at) { return Kind(at) == Phase_Kind::Symmetry_Modes; }, Mode_Files,
     nullptr, "export/mode_structures"},
    {C::Domain_Viewers, "viewer files of the magnetic domains", S::Phase,
     [](P at) { return Has_Domains(at) && !at.Model.MAGDOM_PARAMS(Phase_Items(at).Magdom_Set).Twin; },
     [](P at, N out) {
       const std::int32_t set = Phase_Items(at).Magdom_Set;
       for (std::int32_t k = 1; k <= std::min(at.Model.MAGDOM_PARAMS(set).N_Domains, N_MAGDOM_DOMAINS); ++k)
         out.Add(Domain_Viewer_File_Name(at.Model, at.Phase, k));
     },
     nullptr, "export/domain_viewer_files"},
    // Fourier filtering of the background (Nba -2) of a profile refinement writes the file
    // too: the set-up turns Ppl into the background file then, which the run's list cannot
    // wait for.
    {C::Background_File, "background file (.bac)", S::Refined_Pattern,
     [](P at) {
       const Pattern_Items_Type& it = Pattern_Items(at);
       return Writes_Background_File(it.Ppl) || (it.Bkg_Model == Background_Model::Fourier_Filtering &&
                                                 Run_Items(at).Cry == Run_Job::Profile && !at.Model.INTEGRATED_DATA(at.Pattern));
     },
     Background_File, At_Place<C::Background_File>, "final_output/final_pattern_files"},
    // Opened when any pattern asks for it, refined or not; the refined ones write their bank.
    {C::Tof_Resolution_Table, "resolution table of time of flight", S::Pattern,
     [](P at) { return !Has_Resolution_File(Pattern_Items(at).Res) && Pattern_Items(at).Uni == X_Unit::Time_Of_Flight; },
     [](P, N out) { out.Add(Tof_Irf_File_Name); }, nullptr, "WRITE_TOF_IRF_FILE"},
    {C::Fourier, "Fourier coefficients", S::Refined_Pattern, [](P at) { return Writes_Fourier_File(Pattern_Items(at).Fou); }, nullptr,
     At_Place<C::Fourier>, "final_output/"},
    {C::Reflections, "reflections (.hkl)", S::Refined_Pattern, [](P at) { return Writes_Hkl_File(Pattern_Items(at).Hkl); }, nullptr,
     At_Place<C::Reflections>, "final_output/"},
    {C::Saved_Reflections, "saved reflections (.sav)", S::Refined_Pattern,
     [](P at) { return Writes_Saved_Reflections(Run_Items(at).Rpa); }, nullptr, At_Place<C::Saved_Reflections>, "final_output/"},
    {C::Fourier_Program_Input, "input of the Fourier program (.ins, .inp)", S::Refined_Pattern,
     [](P at) {
       switch (Fourier(at)) {
         case Fourier_Form::Shelx:
         case Fourier_Form::Components:
         case Fourier_Form::Density:
         case Fourier_Form::Merged:
         case Fourier_Form::Maximum_Entropy:
         case Fourier_Form::Other: return true;
         case Fourier_Form::Charge_Flipping:
         case Fourier_Form::None:
         case Fourier_Form::Coefficients: return false;
       }
       return false;
     },
     nullptr, Fourier_Program_Call, "export/"},
    {C::Flipping_Reflections, "reflections of charge flipping (.spf)", S::Refined_Pattern,
     [](P at) { return Fourier(at) == Fourier_Form::Charge_Flipping; }, nullptr, At_Place<C::Flipping_Reflections>,
     "export/charge_flipping"},
    {C::Flipping_Instructions, "instructions of the density program (edma.input)", S::Refined_Pattern,
     [](P at) { return Fourier(at) == Fourier_Form::Charge_Flipping; }, nullptr, At_Place<C::Flipping_Instructions>,
     "export/charge_flipping"},
    // The coefficients of integrated intensities are merged once the last phase has written
    // them (not those of a Laue pattern of a profile refinement).
    {C::Merged_Coefficients, "merged Fourier coefficients (.mrg)", S::Refined_Pattern,
     [](P at) {
       return Pattern_Items(at).Fou == Fourier_Output::Merged && Model_Phases(at.Model) >= 1 &&
              Integrated_Phase({at.Model, at.Main, at.Messages, at.Pattern, Model_Phases(at.Model)}) &&
              !(Pattern_Items(at).Uni == X_Unit::Laue && Run_Items(at).Cry == Run_Job::Profile);
     }, [](P at, N out) { out.Add(Merged_Coefficients_File_Name(at.Model)); },
     nullptr, "intensities/merge_equivalents"},
    {C::Simulated_Pattern, "randomised calculated pattern", S::Refined_Pattern,
     [](P at) { return !Is_Measured(Pattern_Items(at).Job) && Randomises_Calculated_Patterns(Run_Items(at).Dum); }, nullptr,
     At_Place<C::Simulated_Pattern>, "WRITE_SIMULATED_PATTERN"},
    {C::Calculated_Pattern, "calculated pattern of a sequential run", S::Refined_Pattern,
     [](P at) { return at.Messages.SEQ_SAVE_XY && at.Messages.SEQ_MODE > 0; },
     [](P at, N out) { out.Add(Calculated_Pattern_File_Name(at.Model, at.Pattern)); }, nullptr, "WRITE_CALC_XY"},
    // The coefficients, the instructions of the outside Fourier program, then the map.
    {C::Density_Files, "density of flipping ratios", S::Refined_Pattern, Writes_Density_Files,
     [](P at, N out) {
       out.Add(Density_Fourier_File_Name(at.Model));
       out.Add(Density_Fft_File_Name);
       out.Add(orvl::Grid_Map_File_Name(Density_Map_Base(at.Model), "P"));
     },
     nullptr, "GEN_FOURIER_DENSITY"},
    {C::Magnetic_Cif, "magnetic CIF of a phase", S::Refined_Pattern_Phase, Writes_Magnetic_Cif,
     [](P at, N out) { out.Add(Magnetic_Cif_File_Name(at.Model, at.Phase)); }, nullptr, "PHASE_STRUCTURE_EXPORTS"},
    {C::Phase_Vesta, "VESTA file of a phase", S::Refined_Pattern_Phase, Writes_Phase_Vesta,
     [](P at, N out) { out.Add(Vesta_File_Name(at.Model, at.Phase)); }, nullptr, "PHASE_STRUCTURE_EXPORTS"},
    {C::Structure_Plot, "structure plot of a phase", S::Refined_Pattern_Phase,
     [](P at) { return Writes_Structure_Plot(Phase_Items(at).Jvi); }, nullptr, At_Place<C::Structure_Plot>, "export/"},
    {C::Phase_Viewer, "viewer file of a phase (.vtl)", S::Refined_Pattern_Phase,
     [](P at) { return !Writes_Structure_Plot(Phase_Items(at).Jvi) && !Is_Profile_Matching(Kind(at)); },
     [](P at, N out) { out.Add(Viewer_File_Name(at.Model, at.Phase)); }, nullptr, "PHASE_STRUCTURE_EXPORTS"},
    // The structure file (.qkd), then the distances (.dis).
    {C::Structure_Distances, "structure and distances of a phase", S::Refined_Pattern_Phase,
     [](P at) { return Computes_Distances(Phase_Items(at).Jdi); },
     [](P at, N out) {
       out.Add(Structure_File_Name(at.Model, at.Phase));
       out.Add(Distance_File_Base(at.Model, at.Phase) + ".dis");
     },
     nullptr, "export/qkd_distances"},
    {C::Distance_Cif, "distances as CIF", S::Refined_Pattern_Phase,
     [](P at) { return Computes_Distances(Phase_Items(at).Jdi) && Writes_Structure_Files(Run_Items(at).Rpa); },
     [](P at, N out) { out.Add(Distance_File_Base(at.Model, at.Phase) + "_dis.cif"); }, nullptr, "export/qkd_distances"},
    {C::Restraints, "distance restraints", S::Refined_Pattern_Phase, [](P at) { return Phase_Items(at).Jdi == Phase_Geometry::Distances; },
     [](P at, N out) { out.Add(Restraints_File_Name(at.Model, at.Phase)); }, nullptr, "export/qkd_distances"},
    {C::Bond_Valence_Summary, "bond-valence summary", S::Refined_Pattern_Phase,
     [](P at) { return Computes_Bond_Valences(at.Model.Phase_Data_Set(at.Phase)); },
     [](P at, N out) { out.Add(orvl::BVS_Summary_File_Name(Distance_File_Base(at.Model, at.Phase))); }, nullptr,
     "export/qkd_distances"},
    {C::Atoms, "atom file of a phase", S::Refined_Pattern_Phase,
     [](P at) { return at.Pattern == 1 && Writes_Atom_File(Phase_Items(at).Jdi); }, nullptr, At_Place<C::Atoms>,
     "WRITE_ATOM_COORD_FILE"},
    // The input of the maximum-entropy program (.mem), then its profile (.prf).
    {C::Mem_Files, "maximum-entropy files", S::Refined_Pattern_Phase,
     [](P at) { return Contributes(at) && Fourier(at) == Fourier_Form::Maximum_Entropy; },
     [](P at, N out) {
       out.Add(Mem_File_Base(at.Model, at.Phase) + ".mem");
       out.Add(Mem_File_Base(at.Model, at.Phase) + ".prf");
     },
     nullptr, "export/mem_files"},
    {C::Fixed_Intensities, "intensities of fixed profile matching", S::Refined_Pattern_Phase, Fixed_Profile_Matching,
     Fixed_Intensity_Files, At_Place<C::Phase_Reflections_Out>, "final_output/"},
    // The template (.cdr), then the reflections (.pow).
    {C::Grouped_Pattern, "grouped intensities as a pattern", S::Refined_Pattern_Phase,
     [](P at) {
       const auto jvi = Phase_Items(at).Jvi;
       return Fixed_Profile_Matching(at) && Writes_Grouped_Intensities(jvi) && Groups_As_Pattern(jvi);
     },
     [](P at, N out) {
       out.Add(Grouped_Template_File_Name(at.Model));
       out.Add(Grouped_Reflections_File_Name(at.Model));
     },
     nullptr, "export/grouped_intensities"},
    {C::Grouped_Intensities, "grouped intensities", S::Refined_Pattern_Phase,
     [](P at) {
       const auto jvi = Phase_Items(at).Jvi;
       return Fixed_Profile_Matching(at) && Writes_Grouped_Intensities(jvi) && !Groups_As_Pattern(jvi);
     },
     nullptr, At_Place<C::Grouped_Intensities>, "export/grouped_intensities"},
    {C::Integrated_Profile, "profile file of integrated intensities", S::Refined_Pattern_Phase,
     [](P at) { return Integrated_Phase(at) && Writes_Profile_File(Pattern_Items(at).Prf); }, nullptr, Integrated_Profile_Call,
     "intensities/"},
    {C::Calculated_Intensities, "calculated intensities of a single crystal (.int)", S::Refined_Pattern_Phase,
     [](P at) { return Integrated_Phase(at) && Run_Items(at).Cry == Run_Job::Single_Crystal; },
     [](P at, N out) { out.Add(Calculated_Intensity_File_Name(at.Model)); }, nullptr, "intensities/calculated_int_file"},
    {C::Bad_Reflections, "reflections far from their calculation", S::Refined_Pattern_Phase,
     [](P at) { return Integrated_Phase(at) && Run_Items(at).Cry != Run_Job::Single_Crystal; },
     [](P at, N out) { out.Add(Bad_Reflections_File_Name(at.Model)); }, nullptr, "intensities/"},
    // The merged intensities (.int), then their listing (.mrg).
    {C::Merged_Intensities, "merged magnetic intensities", S::Refined_Pattern_Phase,
     [](P at) { return Integrated_Phase(at) && Is_Magnetic_Only(Phase_Items(at).Jbt) && Phase_Items(at).MAG_MERGE != 0; },
     [](P at, N out) {
       out.Add(Merged_Intensity_File_Name(at.Model, at.Phase, at.Pattern));
       out.Add(Merged_Listing_File_Name(at.Model, at.Phase, at.Pattern));
     },
     nullptr, "intensities/merge_equivalents"},
    {C::Microstructure, "microstructure file", S::Refined_Pattern_Phase,
     [](P at) { return Contributes(at) && !Integrated_Phase(at) && Has_Resolution_File(Pattern_Items(at).Res); }, nullptr,
     At_Place<C::Microstructure>, "final_output/micro_structure_file"},
    {C::Size_Strain_Files, "size and strain files", S::Refined_Pattern_Phase,
     [](P at) {
       return Contributes(at) && !Integrated_Phase(at) && Has_Resolution_File(Pattern_Items(at).Res) &&
              Writes_Size_Strain_Files(Phase_Items(at).Jvi);
     },
     Size_Strain_Files, nullptr, "export/size_strain_files"},
    {C::Phase_Reflections, "reflections of each phase", S::Pattern_Phase,
     [](P at) { return Contributes(at) && Writes_Phase_Files(Pattern_Items(at).Ipr); }, nullptr, At_Place<C::Phase_Reflections>,
     "final_output/phase_contribution_file"},
    {C::Profile_Decomposition, "profile decomposition (.spr)", S::Refined_Pattern,
     [](P at) { return Run_Items(at).Cry == Run_Job::Profile && Pattern_Items(at).Ipr == Intensity_Output::Profile_File_Job; },
     [](P at, N out) { out.Add(Spr_File_Name(at.Model, at.Pattern)); }, nullptr, "WRITE_SPR"},
    // The .prf file of a profile refinement, its Grace project or its plot files, by Prf.
    {C::Profile, "profile files", S::Refined_Pattern, Writes_Profile_Files, Profile_Files, At_Place<C::Profile>, "WRITE_PATTERN_FILES"},
    {C::Magnetic_Structure_Factors, "magnetic structure factors", S::Refined_Pattern_Phase,
     [](P at) { return Writes_Generated_Listings(at) && Phase_Items(at).SAVE_MAG_STRF != 0; },
     [](P at, N out) { out.Add(Mstf_File_Name(orvl::Trim_Text(at.Model.JOB_CODE), at.Phase, at.Pattern)); }, nullptr,
     "structure_factors/magnetic_listings"},
    // Both names: which the writer takes, the reflection files the run reads decide (HKL_OUT_NAMING).
    {C::Phase_Reflections_Out, "generated reflections of a phase", S::Refined_Pattern_Phase,
     [](P at) { return Writes_Generated_Listings(at) && !Magnetic_Group_Phase(Phase_Items(at)); },
     [](P at, N out) {
       out.Add(Phase_Hkl_File_Name(at.Model, at.Main, at.Pattern, at.Phase, false));
       out.Add(Phase_Hkl_File_Name(at.Model, at.Main, at.Pattern, at.Phase, true));
     },
     At_Place<C::Phase_Reflections_Out>, "structure_factors/magnetic_listings"},
    // A run whose first phase is magnetic alone writes none.
    {C::Structure_Files, "VESTA file and CIFs of the run", S::Run,
     [](P at) {
       return Writes_Structure_Files(Run_Items(at).Rpa) && !(at.Model.NPHASE >= 1 && at.Model.Phase_Data_Set(1).Items.MAG_ONLY != 0);
     },
     [](P at, N out) {
       out.Add(Vesta_File_Name(at.Model, std::nullopt));
       for (const std::string& name : Final_Cif_Names(at.Model, at.Main)) out.Add(name);
     },
     nullptr, "export/"},
    {C::Sequential_Summary, "summary of a sequential series (.seq)", S::Run,
     [](P at) { return Writes_Sequential_Summary(Run_Items(at).Rpa); },
     [](P at, N out) { out.Add(Sequential_Summary_File_Name(at.Model)); }, nullptr, "final_output/sequential_summary"},
    {C::Series_Copies, "copies of a sequential series", S::Run, [](P at) { return at.Messages.SEQ_MODE != 0; }, Series_Copy_Files,
     nullptr, "main/sequential_mode"},
};

/// No two rows of one code.
constexpr bool Codes_Are_Unique() {
  for (const Output_File_Row& a : Output_File_Rows)
    for (const Output_File_Row& b : Output_File_Rows)
      if (&a != &b && a.Code == b.Code) return false;
  return true;
}
static_assert(Codes_Are_Unique(), "a code keys two rows of the run's outputs");

const Output_File_Row* Row_Of(Run_File_Code code) {
  for (const Output_File_Row& row : Output_File_Rows)
    if (row.Code == code) return &row;
  return nullptr;
}

/// `at` is a place of the row's scope: a refined pattern for the rows of refined patterns,
/// the pattern of a global search for its rows.
bool In_Scope(const Output_File_Row& row, const Output_Place_Type& at) {
  switch (row.Scope) {
    case Output_Scope::Run:
    case Output_Scope::Pattern:
    case Output_Scope::Phase:
    case Output_Scope::Pattern_Phase: return true;
    case Output_Scope::Searched_Pattern: return at.Pattern == Searched_Pattern;
    case Output_Scope::Refined_Pattern:
    case Output_Scope::Refined_Pattern_Phase:
      return at.Pattern >= 1 && at.Pattern <= NPATT && at.Model.Pattern_Data_Set(at.Pattern).Items.PATTERN_REFINED != 0;
  }
  return false;
}

/// The row of `code` asks for its file at `at`, a place of its scope.
bool Asks_At(const Output_File_Row& row, const Output_Place_Type& at) { return In_Scope(row, at) && row.Asks(at); }

/// The names of `row` at `at`, which asks for them.
void Add_Names(const Output_File_Row& row, const Output_Place_Type& at, Output_Names_Type& out) {
  if (row.Names) return row.Names(at, out);
  if (!row.Call) return;
  const Opener_Call_Type call = row.Call(at);
  Add_Option(at, call.Code, call.Pattern, call.Phase, out);
}

/// Asks `row` at every place of its scope, calling `asked` where it holds.
template <class F>
void For_Each_Place(const Output_File_Row& row, const Model_Type& model, const Main_State_Type& main_state,
                    const Messages_Type& messages, F&& asked) {
  const auto ask = [&](std::int32_t p, std::int32_t ph) {
    const Output_Place_Type at{model, main_state, messages, p, ph};
    if (row.Asks(at)) asked(at);
  };
  const auto refined = [&](std::int32_t p) { return model.Pattern_Data_Set(p).Items.PATTERN_REFINED != 0; };
  switch (row.Scope) {
    case Output_Scope::Run: ask(0, 0); break;
    case Output_Scope::Pattern:
      for (std::int32_t p = 1; p <= Model_Patterns(model); ++p) ask(p, 0);
      break;
    case Output_Scope::Phase:
      for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) ask(0, ph);
      break;
    case Output_Scope::Searched_Pattern: ask(Searched_Pattern, 0); break;
    case Output_Scope::Refined_Pattern:
      for (std::int32_t p = 1; p <= Model_Patterns(model); ++p)
        if (refined(p)) ask(p, 0);
      break;
    case Output_Scope::Pattern_Phase:
      for (std::int32_t p = 1; p <= Model_Patterns(model); ++p)
        for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) ask(p, ph);
      break;
    case Output_Scope::Refined_Pattern_Phase:
      for (std::int32_t p = 1; p <= Model_Patterns(model); ++p)
        if (refined(p))
          for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) ask(p, ph);
      break;
  }
}

}  // namespace

bool Output_Asked(Run_File_Code code, const Output_Place_Type& at) {
  const Output_File_Row* row = Row_Of(code);
  return row && Asks_At(*row, at);
}

std::vector<std::string> Output_Names(Run_File_Code code, const Output_Place_Type& at) {
  std::vector<std::string> names;
  const Output_File_Row* row = Row_Of(code);
  if (!row || !Asks_At(*row, at)) return names;
  Output_Names_Type out;
  Add_Names(*row, at, out);
  for (const Run_Output_Type& o : out.All()) names.push_back(o.Name);
  return names;
}

std::optional<std::string> Output_Name(Run_File_Code code, const Output_Place_Type& at) {
  std::vector<std::string> names = Output_Names(code, at);
  if (names.empty()) return std::nullopt;
  return std::move(names.front());
}

Output_Open Open_Output(Run_File_Code code, const Output_Place_Type& at, Read_State_Type& read_state,
                        Main_State_Type& main_state) {
  const Output_File_Row* row = Row_Of(code);
  if (!row || !row->Call) {
    // A file its writer opens itself, or no output at all: a fault of the caller.
    Set_PCR_Error(read_state, " => No output file of the run is opened by code" + std::to_string(Code_Number(code)));
    return Output_Open::Failed;
  }
  if (!Asks_At(*row, at)) return Output_Open::Not_Asked;
  const Opener_Call_Type call = row->Call(at);
  OPEN_FILE_BY_CODE(at.Model, read_state, main_state, call.Code, call.Pattern, call.Phase);
  return read_state.PCR_Error ? Output_Open::Failed : Output_Open::Opened;
}

std::vector<Run_Output_Type> Run_Output_Files(const Model_Type& model, const Main_State_Type& main_state,
                                              const Messages_Type& messages) {
  Output_Names_Type out;
  for (const Output_File_Row& row : Output_File_Rows)
    For_Each_Place(row, model, main_state, messages, [&](const Output_Place_Type& at) { Add_Names(row, at, out); });
  return std::move(out.All());
}

std::vector<Run_File_Code> Output_Codes() {
  std::vector<Run_File_Code> codes;
  for (const Output_File_Row& row : Output_File_Rows) codes.push_back(row.Code);
  return codes;
}

std::vector<Run_File_Code> Asked_Output_Codes(const Model_Type& model, const Main_State_Type& main_state,
                                              const Messages_Type& messages) {
  std::vector<Run_File_Code> codes;
  for (const Output_File_Row& row : Output_File_Rows) {
    bool asked = false;
    For_Each_Place(row, model, main_state, messages, [&](const Output_Place_Type&) { asked = true; });
    if (asked) codes.push_back(row.Code);
  }
  return codes;
}

std::string Output_File_Text(Run_File_Code code) {
  const Output_File_Row* row = Row_Of(code);
  return row ? row->File : "";
}

bool Reads_Reflection_File(const Model_Type& model, std::int32_t ph, std::int32_t p) {
  if (model.RUN_ITEMS.Cry == Run_Job::Single_Crystal) return false;
  const Reflection_List irf = model.Phase_Pattern_Data(ph, p).Items.Irf;
  return irf == Reflection_List::File_Multiplicities || List_Of(irf) == Reflection_List::File_Intensities ||
         List_Of(irf) == Reflection_List::File_Structure_Factors || Is_Integrated_List(irf);
}

std::optional<std::string> Reflection_File_Of(const Model_Type& model, const Main_State_Type& main_state, std::int32_t ph,
                                              std::int32_t p) {
  const Reflection_List irf = model.Phase_Pattern_Data(ph, p).Items.Irf;
  const std::string named = orvl::Trim_Text(model.Phase_Pattern_Data(ph, p).Hkl_File);
  if (!Is_Integrated_List(irf) && !named.empty()) return Existing_File_Name(named);
  return First_Existing_File(Option_File_Names(model, main_state, Run_File_Code::Reflection_Input, p, ph));
}

std::vector<std::string> Final_Cif_Names(const Model_Type& model, const Main_State_Type& main_state) {
  std::vector<std::string> names;
  for (std::int32_t p = 1; p <= std::max(Model_Patterns(model), 1); ++p) {
    names.push_back(FINAL_CIF_NAME(model, main_state, p));
    // A profile refinement writes the profile CIF of each measured pattern, named after its data file.
    if (model.RUN_ITEMS.Cry == Run_Job::Profile && p <= Model_Patterns(model) && !model.INTEGRATED_DATA(p))
      names.push_back(Profile_Cif_Name(model, p));
  }
  return names;
}

std::int32_t Anomalous_Reference(const Model_Type& model) {
  std::int32_t reference = 0;
  for (std::int32_t p = 1; p <= Model_Patterns(model); ++p) {
    const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    if (it.PATTERN_REFINED != 0 && it.Anm == Anomalous_Pattern::Reference) reference = p;
  }
  return reference;
}

bool Magnetic_Group_Phase(const Phase_Items_Type& it) {
  const Phase_Kind model = Model_Of(it.Jbt);
  return (model == Phase_Kind::Crystal_Magnetic && it.Isy == Symmetry_Input::Magnetic_Group) ||
         it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes || model == Phase_Kind::Modulated;
}

bool Writes_Single_Mode_Viewer(const Phase_Data_Type& d, std::int32_t i) {
  return i < 1 || i > static_cast<std::int32_t>(d.Amplitude_Flags.size()) || d.Amplitude_Flags[static_cast<std::size_t>(i - 1)] >= 0;
}

std::int32_t Kept_Configuration_Files(const Model_Type& model) {
  return std::min(std::clamp(model.RUN_ITEMS.Nsolu, 0, NSOL), Most_Configuration_Files);
}

}  // namespace ks
