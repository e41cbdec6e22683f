// run_file_list.cpp
// The files a run reads and writes, from the switches of its control file. Every name is
// built by the function that its reader or writer calls (run_files.hpp and the areas'
// own), so that the list and the run cannot name a file differently.
#include "refinement/main/run_file_list.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/formats/visual_export.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/main/sequential_mode.hpp"
#include "refinement/pattern_input/pattern_input.hpp"
#include "refinement/results/anomalous_patterns.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/setup/background_setup.hpp"
#include "refinement/setup/variance_correction.hpp"
#include "refinement/structure_factors/magnetic_listings.hpp"

namespace ks {
namespace {


std::int32_t Patterns(const Model_Type& model) { return std::clamp(model.NPATTERNS, 0, NPATT); }
std::int32_t Phases(const Model_Type& model) { return std::clamp(model.NPHASE, 0, NPHT); }

/// The names that a list gathers, each once.
class Names_Type {
 public:
  void Add(const std::string& name, const std::string& rewritten = {}) {
    if (name.empty()) return;
    for (const Run_Output_Type& o : names_)
      if (o.Name == name) return;
    names_.push_back({name, rewritten});
  }
  void Add_Found(const std::optional<std::string>& found) {
    if (found) Add(*found);
  }
  std::vector<Run_Output_Type>& All() { return names_; }

 private:
  std::vector<Run_Output_Type> names_;
};

/// The reflections of phase ph in pattern p come from a file: a list of reflections (|Irf|
/// 1 to 3) or integrated intensities (|Irf| 4).
bool Reads_Reflection_File(const Model_Type& model, std::int32_t ph, std::int32_t p) {
  if (model.RUN_ITEMS.Cry == Run_Job::Single_Crystal) return false;
  const Reflection_List irf = model.Phase_Pattern_Data(ph, p).Items.Irf;
  return irf == Reflection_List::File_Multiplicities || List_Of(irf) == Reflection_List::File_Intensities ||
         List_Of(irf) == Reflection_List::File_Structure_Factors || Is_Integrated_List(irf);
}

/// The file that the reflections of phase ph in pattern p are read from: the one the control
/// file names for a list, else the first of the opener's names (code 6) that is there.
std::optional<std::string> Reflection_File_Of(const Model_Type& model, const Main_State_Type& main_state, std::int32_t ph,
                                              std::int32_t p) {
  const Reflection_List irf = model.Phase_Pattern_Data(ph, p).Items.Irf;
  const std::string named = orvl::Trim_Text(model.Phase_Pattern_Data(ph, p).Hkl_File);
  if (!Is_Integrated_List(irf) && !named.empty()) return Existing_File_Name(named);
  return First_Existing_File(Option_File_Names(model, main_state, Run_File_Code::Reflection_Input, p, ph));
}

// ---------------------------------------------------------------------------
// The files read
// ---------------------------------------------------------------------------

void Pattern_Inputs(const Model_Type& model, const Main_State_Type& main_state, std::int32_t p, Names_Type& in) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  const Pattern_Items_Type& it = d.Items;
  in.Add_Found(Existing_File_Name(Data_File_To_Read(model, p)));
  if (Has_Resolution_File(it.Res)) in.Add_Found(Existing_File_Name(RESOLUTION_FILE(model, main_state, p)));
  if (it.Cor != Correction_File::None) in.Add_Found(First_Existing_File(Option_File_Names(model, main_state, Run_File_Code::Correction, p, 0)));
  if (!model.INTEGRATED_DATA(p)) {
    if (Model_Takes_Background_File(it.Bkg_Model))
      in.Add_Found(First_Existing_File(Option_File_Names(model, main_state, Run_File_Code::Background, p, 0)));
    if ((it.MORE == 2 || it.MORE == 3) && it.N_Add_Profiles > 0)
      for (std::int32_t j = 1; j <= std::min(it.N_Add_Profiles, N_ADD_PROFILES); ++j)
        in.Add_Found(Existing_File_Name(Additional_Background_Name(model, p, j)));
  }
  if (it.Iwg == Weight_Scheme::Function) in.Add_Found(Existing_File_Name(Weight_File_Name(model, p)));
  if (main_state.TEMPERATURE_FILE_FLAG) in.Add_Found(Existing_File_Name(main_state.TEMPERATURE_FILE_NAME));
  in.Add_Found(Existing_File_Name(d.Histogram_File));
  for (const std::string& laue : d.Laue_Files) in.Add_Found(Existing_File_Name(laue));
  for (std::int32_t ph = 1; ph <= Phases(model); ++ph) {
    // A named file is read when the control file is, to check the phase against it.
    in.Add_Found(Existing_File_Name(model.Phase_Pattern_Data(ph, p).Hkl_File));
    if (Reads_Reflection_File(model, ph, p)) in.Add_Found(Reflection_File_Of(model, main_state, ph, p));
  }
}

// ---------------------------------------------------------------------------
// The files written: a row per file
// ---------------------------------------------------------------------------

/// The places a row of the outputs is asked at: the run once, each pattern, each phase, the
/// pattern of a global search, each refined pattern, each phase in each refined pattern.
enum class Output_Scope { Run, Pattern, Phase, Searched_Pattern, Refined_Pattern, Refined_Pattern_Phase };

/// One output file of the run: what it holds, where it belongs, the condition that asks for
/// it (the one its writer asks), the names it is written under, and its writer.
struct Output_File_Row {
  const char* File;
  Output_Scope Scope;
  Output_Condition Asks;
  void (*Names)(const Output_Place_Type& at, Names_Type& out);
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

/// The names the opener gives the file of option `code` for pattern n and phase k.
void Add_Option(const Output_Place_Type& at, Run_File_Code code, std::int32_t n, std::int32_t k, Names_Type& out) {
  for (const std::string& name : Option_File_Names(at.Model, at.Main, code, n, k)) out.Add(name);
}

bool Always(const Output_Place_Type&) { return true; }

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

void Pair_Files(const Output_Place_Type& at, Names_Type& out) {
  for (std::int32_t r = 1; r <= Patterns(at.Model); ++r) {
    if (at.Model.Pattern_Data_Set(r).Items.Anm != Anomalous_Pattern::Reference) continue;
    out.Add(Pattern_Pair_File_Name(at.Model, at.Pattern, r, ".pgf"));
    if (Pattern_Items(at).Anm == Anomalous_Pattern::Simulated_Difference)
      out.Add(Pattern_Pair_File_Name(at.Model, at.Pattern, r, ".prf"));
  }
}

/// The files of the symmetry-mode structures of the phase.
void Mode_Files(const Output_Place_Type& at, Names_Type& out) {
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
void Size_Strain_Files(const Output_Place_Type& at, Names_Type& out) {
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
void Background_File(const Output_Place_Type& at, Names_Type& out) {
  const std::vector<std::string> names = Option_File_Names(at.Model, at.Main, Run_File_Code::Background, at.Pattern, 0);
  const std::string& name = names[0];
  const bool adjusted = Pattern_Items(at).Bkg_Model == Background_Model::Fourier_Filtering && First_Existing_File(names) == name;
  out.Add(name, adjusted ? name : std::string());
}

/// The maps of the Fourier program, by the form of the Fourier output.
void Fourier_Maps(const Output_Place_Type& at, Names_Type& out) {
  switch (Fourier(at)) {
    case Fourier_Form::Shelx: Add_Option(at, Run_File_Code::Fourier_Program_Input, 0, 1, out); break;
    case Fourier_Form::Charge_Flipping:
      Add_Option(at, Run_File_Code::Flipping_Reflections, 0, 1, out);
      Add_Option(at, Run_File_Code::Flipping_Instructions, 0, 1, out);
      break;
    case Fourier_Form::Components:
    case Fourier_Form::Density:
    case Fourier_Form::Merged:
    case Fourier_Form::Maximum_Entropy:
    case Fourier_Form::Other: Add_Option(at, Run_File_Code::Fourier_Program_Input, at.Pattern, 1, out); break;
    case Fourier_Form::None:
    case Fourier_Form::Coefficients: break;
  }
}

/// The profile files of a measured pattern, by the kind of profile file.
void Profile_Files(const Output_Place_Type& at, Names_Type& out) {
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
void Fixed_Intensity_Files(const Output_Place_Type& at, Names_Type& out) {
  const std::string own = Phase_Hkl_File_Name(at.Model, at.Main, at.Pattern, at.Phase, false);
  const bool from_own = !at.Model.INTEGRATED_DATA(at.Pattern) && Reads_Reflection_File(at.Model, at.Phase, at.Pattern) &&
                        Reflection_File_Of(at.Model, at.Main, at.Phase, at.Pattern) == own;
  out.Add(own, from_own ? own : std::string());
  out.Add(Phase_Hkl_File_Name(at.Model, at.Main, at.Pattern, at.Phase, true));
}

/// The copies of the results that a run of a sequential series leaves under the name of its
/// data files.
void Series_Copies(const Output_Place_Type& at, Names_Type& out) {
  std::vector<std::string> data;
  for (std::int32_t p = 1; p <= std::max(Patterns(at.Model), 1); ++p)
    data.push_back(orvl::Trim_Text(CODEFIL(at.Model, at.Main, p)));
  for (const auto& [from, to] : Series_Result_Copies(at.Model, at.Main, orvl::Trim_Text(at.Model.JOB_CODE), data)) out.Add(to);
}

using S = Output_Scope;
using C = Run_File_Code;
using P = const Output_Place_Type&;
using N = Names_Type&;

/// The files a run writes, in the order of the run: the listings and the model, the set-up
/// and the cycles, the searches, the final output of each refined pattern and of the run,
/// and the copies of a sequential series.
constexpr Output_File_Row Output_File_Rows[] = {
    {"listing (.out)", S::Run, Always, [](P, N out) { out.Add(orvl::Unit_File_Name(Out_Unit)); }, "the run driver"},
    {"summary (.sum)", S::Run, Always, [](P, N out) { out.Add(orvl::Unit_File_Name(Sum_Unit)); }, "the run driver"},
    {"log of the messages", S::Run, [](P at) { return at.Messages.MESSAGE_UNIT != orvl::Std_Output_Unit; },
     [](P at, N out) { out.Add(orvl::Unit_File_Name(at.Messages.MESSAGE_UNIT)); }, "messages/"},
    // The refined model goes back to the control file it was read from.
    {"control file", S::Run, [](P at) { return Run_Items(at).Pcr == 1; },
     [](P, N out) { out.Add(orvl::Unit_File_Name(Pcr_Unit), orvl::Unit_File_Name(Pcr_Unit)); }, "writer/"},
    {"model beside the control file (.new)", S::Run, [](P at) { return Run_Items(at).Pcr != 0; },
     [](P at, N out) { out.Add(orvl::Trim_Text(at.Model.JOB_CODE) + ".new"); }, "writer/"},
    {"symmetry listing (.sym)", S::Run, [](P at) { return Run_Items(at).Sym >= 1; },
     [](P at, N out) { Add_Option(at, C::Symmetry, 1, 1, out); }, "setup/"},
    {"record file of the refinement", S::Run, [](P at) { return Writes_Record_File(Run_Items(at).Rpa); },
     [](P at, N out) { Add_Option(at, C::Record, 1, 1, out); }, "results/"},
    {"tables of the corrected variances", S::Pattern, [](P at) { return Pattern_Items(at).Iwg == Weight_Scheme::Function; },
     [](P, N out) {
       out.Add(Variance_Table_File_Name);
       out.Add(Variance_Difference_File_Name);
     },
     "setup/variance_correction"},
    {"Laue wavelength histogram and corrections", S::Pattern, [](P at) { return Pattern_Items(at).Uni == X_Unit::Laue; },
     [](P, N out) {
       out.Add(Wavelength_Histogram_File_Name);
       out.Add(Laue_Corrections_File_Name);
     },
     "intensities/"},
    {"contributions of the magnetic domains", S::Phase, Has_Domains, [](P at, N out) { out.Add(Magnetic_Domain_File_Name(at.Model)); },
     "structure_factors/"},
    {"orientations of the rigid-body groups", S::Phase, [](P at) { return Kind(at) == Phase_Kind::Rigid_Body; },
     [](P at, N out) { out.Add(Orientation_File_Name(at.Model, at.Phase)); }, "results/"},
    {"viewer file of each cycle", S::Phase,
     [](P at) { return at.Model.Pattern_Data_Set(1).Items.Ls2 == Cycle_Output::Viewer_Files; },
     [](P at, N out) { out.Add(Viewer_File_Name(at.Model, at.Phase)); }, "results/"},
    {"annealing listing and configurations", S::Searched_Pattern, Writes_Annealing_Logs,
     [](P at, N out) {
       out.Add(Annealing_Log_File_Name(at.Model));
       out.Add(Annealing_Configurations_File_Name(at.Model));
     },
     "SIMULATED_ANNEALING"},
    {"annealing frames (.snl)", S::Searched_Pattern, Writes_Annealing_Frames,
     [](P at, N out) { out.Add(Annealing_Frames_File_Name(at.Model)); }, "SIMULATED_ANNEALING"},
    {"annealing viewer file", S::Searched_Pattern, Writes_Annealing_Viewer, [](P, N out) { out.Add(Annealing_Viewer_File_Name); },
     "SIMULATED_ANNEALING"},
    {"configurations a search keeps", S::Run, [](P at) { return Is_Annealing(Run_Items(at).Cry) || Is_Montecarlo(Run_Items(at).Cry); },
     [](P at, N out) {
       for (std::int32_t k = 1; k <= Kept_Configuration_Files(at.Model); ++k) out.Add(Kept_Configuration_File_Name(at.Model, k));
     },
     "global_search/"},
    {"anomalous pair files", S::Pattern, Anomalous_Difference, Pair_Files, "results/anomalous_patterns"},
    {"symmetry-mode structures", S::Phase, [](P at) { return Kind(at) == Phase_Kind::Symmetry_Modes; }, Mode_Files, "export/"},
    {"viewer files of the magnetic domains", S::Phase,
     [](P at) { return Has_Domains(at) && !at.Model.MAGDOM_PARAMS(Phase_Items(at).Magdom_Set).Twin; },
     [](P at, N out) {
       const std::int32_t set = Phase_Items(at).Magdom_Set;
       for (std::int32_t k = 1; k <= std::min(at.Model.MAGDOM_PARAMS(set).N_Domains, N_MAGDOM_DOMAINS); ++k)
         out.Add(Domain_Viewer_File_Name(at.Model, at.Phase, k));
     },
     "export/"},
    {"background file (.bac)", S::Refined_Pattern,
     [](P at) {
       const Pattern_Items_Type& it = Pattern_Items(at);
       return Writes_Background_File(it.Ppl) ||
              (it.Bkg_Model == Background_Model::Fourier_Filtering && !at.Model.INTEGRATED_DATA(at.Pattern));
     },
     Background_File, "background/"},
    {"resolution table of time of flight", S::Refined_Pattern, Writes_Tof_Resolution_Table,
     [](P, N out) { out.Add(Tof_Irf_File_Name); }, "WRITE_TOF_IRF_FILE"},
    {"Fourier coefficients", S::Refined_Pattern, [](P at) { return Writes_Fourier_File(Pattern_Items(at).Fou); },
     [](P at, N out) { Add_Option(at, C::Fourier, at.Pattern, 0, out); }, "final_output/"},
    {"reflections (.hkl)", S::Refined_Pattern, [](P at) { return Writes_Hkl_File(Pattern_Items(at).Hkl); },
     [](P at, N out) { Add_Option(at, C::Reflections, at.Pattern, 0, out); }, "final_output/"},
    {"saved reflections (.sav)", S::Refined_Pattern, [](P at) { return Writes_Saved_Reflections(Run_Items(at).Rpa); },
     [](P at, N out) { Add_Option(at, C::Saved_Reflections, at.Pattern, 0, out); }, "final_output/"},
    {"files of the Fourier program", S::Refined_Pattern, Always, Fourier_Maps, "final_output/"},
    {"merged Fourier coefficients (.mrg)", S::Refined_Pattern, [](P at) { return Fourier(at) == Fourier_Form::Merged; },
     [](P at, N out) { out.Add(Merged_Coefficients_File_Name(at.Model)); }, "final_output/"},
    {"randomised calculated pattern", S::Refined_Pattern,
     [](P at) { return !Is_Measured(Pattern_Items(at).Job) && Randomises_Calculated_Patterns(Run_Items(at).Dum); },
     [](P at, N out) { Add_Option(at, C::Simulated_Pattern, at.Pattern, 0, out); }, "WRITE_SIMULATED_PATTERN"},
    {"calculated pattern of a sequential run", S::Refined_Pattern, Writes_Calculated_Pattern,
     [](P at, N out) { out.Add(Calculated_Pattern_File_Name(at.Model, at.Pattern)); }, "WRITE_CALC_XY"},
    {"density of flipping ratios", S::Refined_Pattern, Writes_Density_Files,
     [](P at, N out) {
       out.Add(Density_Fourier_File_Name(at.Model));
       out.Add(Density_Fft_File_Name);
       out.Add(orvl::Grid_Map_File_Name(Density_Map_Base(at.Model), "P"));
     },
     "GEN_FOURIER_DENSITY"},
    {"magnetic CIF of a phase", S::Refined_Pattern_Phase, Writes_Magnetic_Cif,
     [](P at, N out) { out.Add(Magnetic_Cif_File_Name(at.Model, at.Phase)); }, "PHASE_STRUCTURE_EXPORTS"},
    {"VESTA file of a phase", S::Refined_Pattern_Phase, Writes_Phase_Vesta,
     [](P at, N out) { out.Add(Vesta_File_Name(at.Model, at.Phase)); }, "PHASE_STRUCTURE_EXPORTS"},
    {"structure plot of a phase", S::Refined_Pattern_Phase, [](P at) { return Writes_Structure_Plot(Phase_Items(at).Jvi); },
     [](P at, N out) { Add_Option(at, C::Structure_Plot, 1, at.Phase, out); }, "export/"},
    {"viewer file of a phase (.vtl)", S::Refined_Pattern_Phase,
     [](P at) { return !Writes_Structure_Plot(Phase_Items(at).Jvi) && !Is_Profile_Matching(Kind(at)); },
     [](P at, N out) { out.Add(Viewer_File_Name(at.Model, at.Phase)); }, "export/"},
    {"structure and distances of a phase", S::Refined_Pattern_Phase, [](P at) { return Computes_Distances(Phase_Items(at).Jdi); },
     [](P at, N out) {
       out.Add(Structure_File_Name(at.Model, at.Phase));
       out.Add(Distance_File_Base(at.Model, at.Phase) + ".dis");
     },
     "export/"},
    {"distances as CIF", S::Refined_Pattern_Phase,
     [](P at) { return Computes_Distances(Phase_Items(at).Jdi) && Writes_Structure_Files(Run_Items(at).Rpa); },
     [](P at, N out) { out.Add(Distance_File_Base(at.Model, at.Phase) + "_dis.cif"); }, "export/"},
    {"distance restraints", S::Refined_Pattern_Phase, [](P at) { return Phase_Items(at).Jdi == Phase_Geometry::Distances; },
     [](P at, N out) { out.Add(Restraints_File_Name(at.Model, at.Phase)); }, "export/"},
    {"bond-valence summary", S::Refined_Pattern_Phase,
     [](P at) {
       return Computes_Distances(Phase_Items(at).Jdi) && orvl::Trim_Text(at.Model.Phase_Data_Set(at.Phase).Bond_Valence) == "BVS";
     },
     [](P at, N out) { out.Add(orvl::BVS_Summary_File_Name(Distance_File_Base(at.Model, at.Phase))); }, "export/"},
    {"atom file of a phase", S::Refined_Pattern_Phase, [](P at) { return at.Pattern == 1 && Writes_Atom_File(Phase_Items(at).Jdi); },
     [](P at, N out) { Add_Option(at, C::Atoms, 1, at.Phase, out); }, "WRITE_ATOM_COORD_FILE"},
    {"maximum-entropy files", S::Refined_Pattern_Phase,
     [](P at) { return Contributes(at) && Fourier(at) == Fourier_Form::Maximum_Entropy; },
     [](P at, N out) {
       out.Add(Mem_File_Base(at.Model, at.Phase) + ".mem");
       out.Add(Mem_File_Base(at.Model, at.Phase) + ".prf");
     },
     "final_output/"},
    {"intensities of fixed profile matching", S::Refined_Pattern_Phase, Fixed_Profile_Matching, Fixed_Intensity_Files,
     "final_output/"},
    {"grouped intensities as a pattern", S::Refined_Pattern_Phase,
     [](P at) {
       const auto jvi = Phase_Items(at).Jvi;
       return Fixed_Profile_Matching(at) && Writes_Grouped_Intensities(jvi) && Groups_As_Pattern(jvi);
     },
     [](P at, N out) {
       out.Add(Grouped_Template_File_Name(at.Model));
       out.Add(Grouped_Reflections_File_Name(at.Model));
     },
     "export/"},
    {"grouped intensities", S::Refined_Pattern_Phase,
     [](P at) {
       const auto jvi = Phase_Items(at).Jvi;
       return Fixed_Profile_Matching(at) && Writes_Grouped_Intensities(jvi) && !Groups_As_Pattern(jvi);
     },
     [](P at, N out) { Add_Option(at, C::Grouped_Intensities, at.Pattern, at.Phase, out); }, "export/"},
    {"profile file of integrated intensities", S::Refined_Pattern_Phase,
     [](P at) { return Integrated_Phase(at) && Writes_Profile_File(Pattern_Items(at).Prf); },
     [](P at, N out) { out.Add(Profile_File_Name(at.Model, at.Main, at.Pattern, at.Phase >= 2 ? at.Phase : 0)); }, "results/"},
    {"calculated intensities of a single crystal (.int)", S::Refined_Pattern_Phase,
     [](P at) { return Integrated_Phase(at) && Run_Items(at).Cry == Run_Job::Single_Crystal; },
     [](P at, N out) { out.Add(Calculated_Intensity_File_Name(at.Model)); }, "intensities/"},
    {"reflections far from their calculation", S::Refined_Pattern_Phase,
     [](P at) { return Integrated_Phase(at) && Run_Items(at).Cry != Run_Job::Single_Crystal; },
     [](P at, N out) { out.Add(Bad_Reflections_File_Name(at.Model)); }, "intensities/"},
    {"merged magnetic intensities", S::Refined_Pattern_Phase,
     [](P at) { return Integrated_Phase(at) && Is_Magnetic_Only(Phase_Items(at).Jbt) && Phase_Items(at).MAG_MERGE != 0; },
     [](P at, N out) {
       out.Add(Merged_Intensity_File_Name(at.Model, at.Phase, at.Pattern));
       out.Add(Merged_Listing_File_Name(at.Model, at.Phase, at.Pattern));
     },
     "intensities/"},
    {"microstructure file", S::Refined_Pattern_Phase,
     [](P at) { return Contributes(at) && !Integrated_Phase(at) && Has_Resolution_File(Pattern_Items(at).Res); },
     [](P at, N out) { Add_Option(at, C::Microstructure, at.Pattern, at.Phase, out); }, "final_output/"},
    {"size and strain files", S::Refined_Pattern_Phase,
     [](P at) {
       return Contributes(at) && !Integrated_Phase(at) && Has_Resolution_File(Pattern_Items(at).Res) &&
              Writes_Size_Strain_Files(Phase_Items(at).Jvi);
     },
     Size_Strain_Files, "export/"},
    {"reflections of each phase", S::Refined_Pattern_Phase,
     [](P at) { return Contributes(at) && Writes_Phase_Files(Pattern_Items(at).Ipr); },
     [](P at, N out) { Add_Option(at, C::Phase_Reflections, at.Pattern, at.Phase, out); }, "final_output/"},
    {"profile decomposition (.spr)", S::Refined_Pattern, Writes_Profile_Decomposition,
     [](P at, N out) { out.Add(Spr_File_Name(at.Model, at.Pattern)); }, "WRITE_SPR"},
    {"profile files", S::Refined_Pattern, Writes_Profile_Files, Profile_Files, "WRITE_PATTERN_FILES"},
    {"magnetic structure factors", S::Refined_Pattern_Phase,
     [](P at) { return Writes_Generated_Listings(at) && Phase_Items(at).SAVE_MAG_STRF != 0; },
     [](P at, N out) { out.Add(Mstf_File_Name(orvl::Trim_Text(at.Model.JOB_CODE), at.Phase, at.Pattern)); }, "structure_factors/"},
    // Both names: which the writer takes, the reflection files the run reads decide (HKL_OUT_NAMING).
    {"generated reflections of a phase", S::Refined_Pattern_Phase, Writes_Generated_Reflections,
     [](P at, N out) {
       out.Add(Phase_Hkl_File_Name(at.Model, at.Main, at.Pattern, at.Phase, false));
       out.Add(Phase_Hkl_File_Name(at.Model, at.Main, at.Pattern, at.Phase, true));
     },
     "setup/"},
    {"VESTA file and CIFs of the run", S::Run, [](P at) { return Writes_Structure_Files(Run_Items(at).Rpa); },
     [](P at, N out) {
       out.Add(Vesta_File_Name(at.Model, std::nullopt));
       for (const std::string& name : Final_Cif_Names(at.Model, at.Main)) out.Add(name);
     },
     "export/"},
    {"summary of a sequential series (.seq)", S::Run, [](P at) { return Writes_Sequential_Summary(Run_Items(at).Rpa); },
     [](P at, N out) { out.Add(Sequential_Summary_File_Name(at.Model)); }, "final_output/"},
    {"copies of a sequential series", S::Run, [](P at) { return at.Messages.SEQ_MODE != 0; }, Series_Copies, "main/sequential_mode"},
};

/// Asks `row` at every place of its scope, adding the names where it holds.
void Add_Row(const Output_File_Row& row, const Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages,
             Names_Type& out) {
  const auto ask = [&](std::int32_t p, std::int32_t ph) {
    const Output_Place_Type at{model, main_state, messages, p, ph};
    if (row.Asks(at)) row.Names(at, out);
  };
  const auto refined = [&](std::int32_t p) { return model.Pattern_Data_Set(p).Items.PATTERN_REFINED != 0; };
  switch (row.Scope) {
    case Output_Scope::Run: ask(0, 0); break;
    case Output_Scope::Pattern:
      for (std::int32_t p = 1; p <= Patterns(model); ++p) ask(p, 0);
      break;
    case Output_Scope::Phase:
      for (std::int32_t ph = 1; ph <= Phases(model); ++ph) ask(0, ph);
      break;
    case Output_Scope::Searched_Pattern: ask(Searched_Pattern, 0); break;
    case Output_Scope::Refined_Pattern:
      for (std::int32_t p = 1; p <= Patterns(model); ++p)
        if (refined(p)) ask(p, 0);
      break;
    case Output_Scope::Refined_Pattern_Phase:
      for (std::int32_t p = 1; p <= Patterns(model); ++p)
        if (refined(p))
          for (std::int32_t ph = 1; ph <= Phases(model); ++ph) ask(p, ph);
      break;
  }
}

}  // namespace

std::vector<std::string> Final_Cif_Names(const Model_Type& model, const Main_State_Type& main_state) {
  std::vector<std::string> names;
  for (std::int32_t p = 1; p <= std::max(Patterns(model), 1); ++p) {
    names.push_back(FINAL_CIF_NAME(model, main_state, p));
    // A profile refinement writes the profile CIF of each measured pattern, named after its data file.
    if (model.RUN_ITEMS.Cry == Run_Job::Profile && p <= Patterns(model) && !model.INTEGRATED_DATA(p))
      names.push_back(Profile_Cif_Name(model, p));
  }
  return names;
}

std::vector<std::string> Run_Input_Files(const Model_Type& model, const Main_State_Type& main_state) {
  Names_Type in;
  for (std::int32_t p = 1; p <= Patterns(model); ++p) Pattern_Inputs(model, main_state, p, in);
  for (std::int32_t p = 1; p <= Patterns(model); ++p)
    if (model.Pattern_Data_Set(p).Items.Npr == Peak_Shape::Numerical) {
      in.Add_Found(First_Existing_File(Option_File_Names(model, main_state, Run_File_Code::Numerical_Profile, 1, 0)));
      break;
    }
  if (Is_Annealing(model.RUN_ITEMS.Cry) && Has_Profile_Intensity_File(model.Pattern_Data_Set(1).Items.Ipr))
    in.Add_Found(Existing_File_Name(Spr_Input_File_Name(model, 1)));
  in.Add_Found(Dim_File_Path());
  std::vector<std::string> names;
  for (const Run_Output_Type& n : in.All()) names.push_back(n.Name);
  return names;
}

std::vector<Run_Output_Type> Run_Output_Files(const Model_Type& model, const Main_State_Type& main_state,
                                              const Messages_Type& messages) {
  Names_Type out;
  for (const Output_File_Row& row : Output_File_Rows) Add_Row(row, model, main_state, messages, out);
  return std::move(out.All());
}

namespace {

/// The files the run reads, its control file first: the control file is an input like the
/// others, only the model goes back to it.
std::vector<std::string> Read_Files(const Model_Type& model, const Main_State_Type& main_state) {
  std::vector<std::string> inputs = Run_Input_Files(model, main_state);
  if (const std::string control = orvl::Unit_File_Name(Pcr_Unit); !control.empty()) inputs.insert(inputs.begin(), control);
  return inputs;
}

}  // namespace

bool Log_Is_Input(const Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages) {
  return messages.MESSAGE_UNIT != orvl::Std_Output_Unit &&
         !orvl::Input_Output_Refusal({orvl::Unit_File_Name(messages.MESSAGE_UNIT)}, Read_Files(model, main_state)).empty();
}

std::string Run_Files_Refusal(const Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages) {
  const std::vector<std::string> inputs = Read_Files(model, main_state);
  std::vector<std::string> outputs;
  for (const Run_Output_Type& o : Run_Output_Files(model, main_state, messages)) {
    if (o.Rewritten_Input.empty()) {
      outputs.push_back(o.Name);
      continue;
    }
    // A file that the run rewrites by design is compared with every other input.
    std::vector<std::string> others;
    for (const std::string& i : inputs)
      if (i != o.Rewritten_Input) others.push_back(i);
    if (std::string refused = orvl::Input_Output_Refusal({o.Name}, others); !refused.empty()) return refused;
  }
  return orvl::Input_Output_Refusal(outputs, inputs);
}

}  // namespace ks
