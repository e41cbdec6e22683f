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
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/main/sequential_mode.hpp"
#include "refinement/pattern_input/pattern_input.hpp"
#include "refinement/results/anomalous_patterns.hpp"
#include "refinement/run_files/run_files.hpp"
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
  return First_Existing_File(Option_File_Names(model, main_state, 6, p, ph));
}

// ---------------------------------------------------------------------------
// The files read
// ---------------------------------------------------------------------------

void Pattern_Inputs(Model_Type& model, Main_State_Type& main_state, std::int32_t p, Names_Type& in) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  const Pattern_Items_Type& it = d.Items;
  in.Add_Found(Existing_File_Name(Data_File_To_Read(model, p)));
  if (Has_Resolution_File(it.Res)) in.Add_Found(Existing_File_Name(RESOLUTION_FILE(model, main_state, p)));
  if (it.Cor != Correction_File::None) in.Add_Found(First_Existing_File(Option_File_Names(model, main_state, 21, p, 0)));
  if (!model.INTEGRATED_DATA(p)) {
    if (Model_Takes_Background_File(it.Bkg_Model))
      in.Add_Found(First_Existing_File(Option_File_Names(model, main_state, 12, p, 0)));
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
// The files written
// ---------------------------------------------------------------------------

/// The listings, the log, and the files that take the refined model.
void Listings_And_Model(const Model_Type& model, const Messages_Type& messages, Names_Type& out) {
  out.Add(orvl::Unit_File_Name(Out_Unit));
  out.Add(orvl::Unit_File_Name(Sum_Unit));
  if (messages.MESSAGE_UNIT != orvl::Std_Output_Unit) out.Add(orvl::Unit_File_Name(messages.MESSAGE_UNIT));
  // The refined model goes back to the control file it was read from.
  if (model.RUN_ITEMS.Pcr == 1) out.Add(orvl::Unit_File_Name(Pcr_Unit), orvl::Unit_File_Name(Pcr_Unit));
  if (model.RUN_ITEMS.Pcr != 0) out.Add(orvl::Trim_Text(model.JOB_CODE) + ".new");
}

/// The files of the set-up and of the cycles.
void Setup_And_Cycle_Files(Model_Type& model, Main_State_Type& main_state, Names_Type& out) {
  const auto option = [&](std::int32_t code, std::int32_t n, std::int32_t k) {
    for (const std::string& name : Option_File_Names(model, main_state, code, n, k)) out.Add(name);
  };
  if (model.RUN_ITEMS.Sym >= 1) option(3, 1, 1);
  if (Writes_Record_File(model.RUN_ITEMS.Rpa)) option(4, 1, 1);
  for (std::int32_t p = 1; p <= Patterns(model); ++p) {
    const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    if (it.Iwg == Weight_Scheme::Function) {
      out.Add(Variance_Table_File_Name);
      out.Add(Variance_Difference_File_Name);
    }
    if (it.Uni == X_Unit::Laue) {
      out.Add(Wavelength_Histogram_File_Name);
      out.Add(Laue_Corrections_File_Name);
    }
  }
  const Cycle_Output ls2 = model.Pattern_Data_Set(1).Items.Ls2;
  for (std::int32_t ph = 1; ph <= Phases(model); ++ph) {
    const Phase_Items_Type& it = model.Phase_Data_Set(ph).Items;
    if (it.Magdom_Set >= 1 && it.Magdom_Set <= N_MAGDOM_RECORDS) out.Add(Magnetic_Domain_File_Name(model));
    if (Model_Of(it.Jbt) == Phase_Kind::Rigid_Body) out.Add(Orientation_File_Name(model, ph));
    if (ls2 == Cycle_Output::Viewer_Files) out.Add(Viewer_File_Name(model, ph));
  }
  const Run_Job cry = model.RUN_ITEMS.Cry;
  if (Is_Annealing(cry)) {
    out.Add(Annealing_Log_File_Name(model));
    out.Add(Annealing_Configurations_File_Name(model));
    if (ls2 == Cycle_Output::Annealing_Frames) out.Add(Annealing_Frames_File_Name(model));
    if (Shows_Annealing_Viewer(ls2)) out.Add(Annealing_Viewer_File_Name);
  }
  if (Is_Annealing(cry) || Is_Montecarlo(cry))
    for (std::int32_t k = 1; k <= Most_Configuration_Files; ++k) out.Add(Kept_Configuration_File_Name(model, k));
}

/// The structure files of phase ph that the final output writes after each refined pattern.
void Phase_Export_Files(const Model_Type& model, const Main_State_Type& main_state, std::int32_t ph, Names_Type& out) {
  const Phase_Data_Type& d = model.Phase_Data_Set(ph);
  const Phase_Items_Type& it = d.Items;
  const Phase_Kind kind = Model_Of(it.Jbt);
  if (it.Superspace == 1 || Is_Magnetic_Only(kind) || kind == Phase_Kind::Crystal_Magnetic) {
    out.Add(Magnetic_Cif_File_Name(model, ph));
    out.Add(Vesta_File_Name(model, ph));
  }
  if (Writes_Structure_Plot(it.Jvi))
    for (const std::string& name : Option_File_Names(model, main_state, 15, 1, ph)) out.Add(name);
  else if (!Is_Profile_Matching(kind))
    out.Add(Viewer_File_Name(model, ph));
  if (Computes_Distances(it.Jdi)) {
    const std::string base = Distance_File_Base(model, ph);
    out.Add(Structure_File_Name(model, ph));
    out.Add(base + ".dis");
    if (Writes_Structure_Files(model.RUN_ITEMS.Rpa)) out.Add(base + "_dis.cif");
    if (it.Jdi == Phase_Geometry::Distances) out.Add(Restraints_File_Name(model, ph));
    if (orvl::Trim_Text(d.Bond_Valence) == "BVS") out.Add(orvl::BVS_Summary_File_Name(base));
  }
}

/// The files of the symmetry-mode structures of phase ph.
void Mode_Files(const Model_Type& model, std::int32_t ph, Names_Type& out) {
  const Phase_Data_Type& d = model.Phase_Data_Set(ph);
  out.Add(Parent_Cif_File_Name(model));
  out.Add(Structure_File_Name(model, ph));
  const std::int32_t s1 = d.Amplitude_Flags.empty() ? 0 : d.Amplitude_Flags[0];
  if (std::abs(s1) < 2) {
    for (std::int32_t i = 1; i <= std::max(d.Items.N_Modes, 0); ++i) out.Add(Mode_Viewer_File_Name(model, ph, i));
  } else if (std::abs(s1) == 2) {
    for (const V_Mode_Line_Type& v : d.V_MODES) {
      const std::string label = orvl::Trim_Text(v.Irrep);
      out.Add(Representation_Viewer_File_Name(model, ph, label));
      out.Add(Vesta_File_Name(model, ph > 1 ? std::optional<std::int32_t>(ph) : std::nullopt, Representation_Base(model, label)));
    }
  }
}

/// The files of the size and strain analysis of phase ph: the text file and the diagrams.
void Size_Strain_Files(const Model_Type& model, std::int32_t ph, Names_Type& out) {
  for (const bool size : {true, false}) {
    const std::string base = Size_Strain_File_Base(model, ph, size);
    out.Add(base + (size ? ".siz" : ".str"));
    out.Add(base + ".bin");
    out.Add(orvl::VTS_File_Name(base));
    out.Add(orvl::Grid_Map_File_Name(base, "G"));
  }
}

/// The files of phase ph in refined pattern p.
void Phase_Pattern_Files(Model_Type& model, Main_State_Type& main_state, std::int32_t p, std::int32_t ph, Names_Type& out) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const Phase_Items_Type& phi = model.Phase_Data_Set(ph).Items;
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(ph, p).Items;
  const Fourier_Form fou = Form_Of(it.Fou);
  const bool integrated = Is_Integrated_List(pp.Irf) || model.RUN_ITEMS.Cry == Run_Job::Single_Crystal;
  if (fou == Fourier_Form::Maximum_Entropy) {
    out.Add(Mem_File_Base(model, ph) + ".mem");
    out.Add(Mem_File_Base(model, ph) + ".prf");
  }
  if (Model_Of(phi.Jbt) == Phase_Kind::Profile_Matching_Fixed) {
    // The intensities go back to the file of the job's name that they were read from.
    const std::string own = Phase_Hkl_File_Name(model, main_state, p, ph, false);
    const bool from_own =
        !model.INTEGRATED_DATA(p) && Reads_Reflection_File(model, ph, p) && Reflection_File_Of(model, main_state, ph, p) == own;
    out.Add(own, from_own ? own : std::string());
    out.Add(Phase_Hkl_File_Name(model, main_state, p, ph, true));
    if (Writes_Grouped_Intensities(phi.Jvi)) {
      if (Groups_As_Pattern(phi.Jvi)) {
        out.Add(Grouped_Template_File_Name(model));
        out.Add(Grouped_Reflections_File_Name(model));
      } else {
        for (const std::string& name : Option_File_Names(model, main_state, 22, p, ph)) out.Add(name);
      }
    }
  }
  if (integrated) {
    if (Writes_Profile_File(it.Prf)) out.Add(Profile_File_Name(model, main_state, p, ph >= 2 ? ph : 0));
    if (model.RUN_ITEMS.Cry == Run_Job::Single_Crystal)
      out.Add(Calculated_Intensity_File_Name(model));
    else
      out.Add(Bad_Reflections_File_Name(model));
    for (const std::string& name : Option_File_Names(model, main_state, 8, p, 0)) out.Add(name);
    if (Is_Magnetic_Only(phi.Jbt) && phi.MAG_MERGE != 0) {
      out.Add(Merged_Intensity_File_Name(model, ph, p));
      out.Add(Merged_Listing_File_Name(model, ph, p));
    }
    return;
  }
  if (Has_Resolution_File(it.Res)) {
    for (const std::string& name : Option_File_Names(model, main_state, 24, p, ph)) out.Add(name);
    if (Writes_Size_Strain_Files(phi.Jvi)) Size_Strain_Files(model, ph, out);
  }
}

/// The files of refined pattern p and of its phases.
void Pattern_Files(Model_Type& model, Main_State_Type& main_state, const Messages_Type& messages, std::int32_t p, Names_Type& out) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const auto option = [&](std::int32_t code, std::int32_t n, std::int32_t k) {
    for (const std::string& name : Option_File_Names(model, main_state, code, n, k)) out.Add(name);
  };
  const Run_Job cry = model.RUN_ITEMS.Cry;
  // The background file: Fourier filtering adjusts the background it read and writes it back.
  if (Writes_Background_File(it.Ppl) || (it.Bkg_Model == Background_Model::Fourier_Filtering && !model.INTEGRATED_DATA(p))) {
    const std::string name = Option_File_Names(model, main_state, -12, p, 0)[0];
    const bool adjusted = it.Bkg_Model == Background_Model::Fourier_Filtering &&
                          First_Existing_File(Option_File_Names(model, main_state, 12, p, 0)) == name;
    out.Add(name, adjusted ? name : std::string());
  }
  if (!Has_Resolution_File(it.Res) && it.Uni == X_Unit::Time_Of_Flight) out.Add(Tof_Irf_File_Name);
  const Fourier_Form fou = Form_Of(it.Fou);
  if (Writes_Fourier_File(it.Fou)) option(7, p, 0);
  if (Writes_Hkl_File(it.Hkl)) option(8, p, 0);
  if (Writes_Saved_Reflections(model.RUN_ITEMS.Rpa)) option(9, p, 0);
  switch (fou) {
    case Fourier_Form::Shelx: option(17, 0, 1); break;
    case Fourier_Form::Charge_Flipping:
      option(25, 0, 1);
      option(26, 0, 1);
      break;
    case Fourier_Form::Components:
    case Fourier_Form::Density:
    case Fourier_Form::Merged:
    case Fourier_Form::Maximum_Entropy:
    case Fourier_Form::Other: option(17, p, 1); break;
    case Fourier_Form::None:
    case Fourier_Form::Coefficients: break;
  }
  if (fou == Fourier_Form::Merged) out.Add(Merged_Coefficients_File_Name(model));
  if (!Is_Measured(it.Job) && Randomises_Calculated_Patterns(model.RUN_ITEMS.Dum)) option(14, p, 0);
  if (messages.SEQ_SAVE_XY && messages.SEQ_MODE > 0) out.Add(Calculated_Pattern_File_Name(model, p));
  if (p == 1 && Gives_Flipping_Ratios(model.RUN_ITEMS.itypd) && (fou == Fourier_Form::Density || fou == Fourier_Form::Maximum_Entropy)) {
    out.Add(Density_Fourier_File_Name(model));
    out.Add(Density_Fft_File_Name);
    out.Add(orvl::Grid_Map_File_Name(Density_Map_Base(model), "P"));
  }
  for (std::int32_t ph = 1; ph <= Phases(model); ++ph) {
    const Phase_Items_Type& phi = model.Phase_Data_Set(ph).Items;
    Phase_Export_Files(model, main_state, ph, out);
    if (p == 1 && Writes_Atom_File(phi.Jdi)) option(18, 1, ph);
    if (model.Phase_Pattern_Data(ph, p).Items.Contribution == 1) Phase_Pattern_Files(model, main_state, p, ph, out);
    if (Writes_Phase_Files(it.Ipr) && model.Phase_Pattern_Data(ph, p).Items.Contribution == 1) option(19, p, ph);
  }
  if (cry != Run_Job::Profile) return;
  if (it.Ipr == Intensity_Output::Profile_File_Job) out.Add(Spr_File_Name(model, p));
  if (Writes_Profile_File(it.Prf) && !model.INTEGRATED_DATA(p)) {
    switch (it.Prf) {
      case Profile_File::Format_4:
      case Profile_File::Format_5:
      case Profile_File::Format_6:
        for (const std::string& name : Plot_File_Names(model, p)) out.Add(name);
        break;
      case Profile_File::Grace: out.Add(Grace_File_Name(model, p)); break;
      case Profile_File::Basic:
      case Profile_File::Igor:
      case Profile_File::Standard:
      case Profile_File::Standard_Abscissae: out.Add(Profile_File_Name(model, main_state, p)); break;
      case Profile_File::None: break;
    }
    if (!Is_Known_Profile_File(it.Prf)) out.Add(Profile_File_Name(model, main_state, p));
  }
  for (std::int32_t ph = 1; ph <= Phases(model); ++ph) {
    const Phase_Items_Type& phi = model.Phase_Data_Set(ph).Items;
    const Reflection_List irf = model.Phase_Pattern_Data(ph, p).Items.Irf;
    if (phi.Isy == Symmetry_Input::Symbol ||
        !(irf == Reflection_List::Generated || (Is_Negative_List(irf) && irf != Reflection_List::Integrated_Partial)))
      continue;
    if (phi.SAVE_MAG_STRF != 0) out.Add(Mstf_File_Name(orvl::Trim_Text(model.JOB_CODE), ph, p));
    out.Add(Phase_Hkl_File_Name(model, main_state, p, ph, false));
    out.Add(Phase_Hkl_File_Name(model, main_state, p, ph, true));
  }
}

/// The files of the final output that are not of one pattern.
void Final_Files(Model_Type& model, Main_State_Type& main_state, const Messages_Type& messages, Names_Type& out) {
  for (std::int32_t a = 1; a <= Patterns(model); ++a) {
    const Anomalous_Pattern anm = model.Pattern_Data_Set(a).Items.Anm;
    if (anm != Anomalous_Pattern::Difference && anm != Anomalous_Pattern::Simulated_Difference) continue;
    for (std::int32_t r = 1; r <= Patterns(model); ++r) {
      if (model.Pattern_Data_Set(r).Items.Anm != Anomalous_Pattern::Reference) continue;
      out.Add(Pattern_Pair_File_Name(model, a, r, ".pgf"));
      if (anm == Anomalous_Pattern::Simulated_Difference) out.Add(Pattern_Pair_File_Name(model, a, r, ".prf"));
    }
  }
  for (std::int32_t ph = 1; ph <= Phases(model); ++ph) {
    const Phase_Data_Type& d = model.Phase_Data_Set(ph);
    if (Model_Of(d.Items.Jbt) == Phase_Kind::Symmetry_Modes) Mode_Files(model, ph, out);
    const std::int32_t set = d.Items.Magdom_Set;
    if (set >= 1 && set <= N_MAGDOM_RECORDS && !model.MAGDOM_PARAMS(set).Twin)
      for (std::int32_t k = 1; k <= std::min(model.MAGDOM_PARAMS(set).N_Domains, N_MAGDOM_DOMAINS); ++k)
        out.Add(Domain_Viewer_File_Name(model, ph, k));
  }
  for (std::int32_t p = 1; p <= Patterns(model); ++p)
    if (model.Pattern_Data_Set(p).Items.PATTERN_REFINED != 0) Pattern_Files(model, main_state, messages, p, out);
  if (Writes_Structure_Files(model.RUN_ITEMS.Rpa)) {
    out.Add(Vesta_File_Name(model, std::nullopt));
    for (const std::string& name : Final_Cif_Names(model, main_state)) out.Add(name);
  }
  if (Writes_Sequential_Summary(model.RUN_ITEMS.Rpa)) out.Add(Sequential_Summary_File_Name(model));
}

/// The copies of the results that a run of a sequential series leaves under the name of its
/// data files.
void Series_Copies(Model_Type& model, Main_State_Type& main_state, const Messages_Type& messages, Names_Type& out) {
  if (messages.SEQ_MODE == 0) return;
  std::vector<std::string> data;
  for (std::int32_t p = 1; p <= std::max(Patterns(model), 1); ++p) data.push_back(orvl::Trim_Text(CODEFIL(model, main_state, p)));
  for (const auto& [from, to] : Series_Result_Copies(model, main_state, orvl::Trim_Text(model.JOB_CODE), data)) out.Add(to);
}

}  // namespace

std::vector<std::string> Final_Cif_Names(Model_Type& model, Main_State_Type& main_state) {
  std::vector<std::string> names;
  for (std::int32_t p = 1; p <= std::max(Patterns(model), 1); ++p) {
    names.push_back(FINAL_CIF_NAME(model, main_state, p));
    // A profile refinement writes the profile CIF of each measured pattern, named after its data file.
    if (model.RUN_ITEMS.Cry == Run_Job::Profile && p <= Patterns(model) && !model.INTEGRATED_DATA(p))
      names.push_back(Profile_Cif_Name(model, p));
  }
  return names;
}

std::vector<std::string> Run_Input_Files(Model_Type& model, Main_State_Type& main_state) {
  Names_Type in;
  for (std::int32_t p = 1; p <= Patterns(model); ++p) Pattern_Inputs(model, main_state, p, in);
  for (std::int32_t p = 1; p <= Patterns(model); ++p)
    if (model.Pattern_Data_Set(p).Items.Npr == Peak_Shape::Numerical) {
      in.Add_Found(First_Existing_File(Option_File_Names(model, main_state, 20, 1, 0)));
      break;
    }
  if (Is_Annealing(model.RUN_ITEMS.Cry) && Has_Profile_Intensity_File(model.Pattern_Data_Set(1).Items.Ipr))
    in.Add_Found(Existing_File_Name(Spr_Input_File_Name(model, 1)));
  in.Add_Found(Dim_File_Path());
  std::vector<std::string> names;
  for (const Run_Output_Type& n : in.All()) names.push_back(n.Name);
  return names;
}

std::vector<Run_Output_Type> Run_Output_Files(Model_Type& model, Main_State_Type& main_state, const Messages_Type& messages) {
  Names_Type out;
  Listings_And_Model(model, messages, out);
  Setup_And_Cycle_Files(model, main_state, out);
  Final_Files(model, main_state, messages, out);
  Series_Copies(model, main_state, messages, out);
  return std::move(out.All());
}

namespace {

/// The files the run reads, its control file first: the control file is an input like the
/// others, only the model goes back to it.
std::vector<std::string> Read_Files(Model_Type& model, Main_State_Type& main_state) {
  std::vector<std::string> inputs = Run_Input_Files(model, main_state);
  if (const std::string control = orvl::Unit_File_Name(Pcr_Unit); !control.empty()) inputs.insert(inputs.begin(), control);
  return inputs;
}

}  // namespace

bool Log_Is_Input(Model_Type& model, Main_State_Type& main_state, const Messages_Type& messages) {
  return messages.MESSAGE_UNIT != orvl::Std_Output_Unit &&
         !orvl::Input_Output_Refusal({orvl::Unit_File_Name(messages.MESSAGE_UNIT)}, Read_Files(model, main_state)).empty();
}

std::string Run_Files_Refusal(Model_Type& model, Main_State_Type& main_state, const Messages_Type& messages) {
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
