// run_file_list.cpp
// The files a run reads, from the switches of its control file, against the files it writes
// (the rows of run_files/run_outputs.cpp). Every name is built by the function that its
// reader or writer calls (run_files.hpp and the areas' own), so that the list and the run
// cannot name a file differently.
#include "refinement/main/run_file_list.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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
#include "refinement/pattern_input/pattern_input.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/setup/background_setup.hpp"

namespace ks {
namespace {


/// The files that a list gathers, each once.
class Input_Names_Type {
 public:
  void Add_Found(const std::optional<std::string>& found) {
    if (found && std::find(names_.begin(), names_.end(), *found) == names_.end()) names_.push_back(*found);
  }
  std::vector<std::string>& All() { return names_; }

 private:
  std::vector<std::string> names_;
};

// ---------------------------------------------------------------------------
// The files read
// ---------------------------------------------------------------------------

void Pattern_Inputs(const Model_Type& model, const Main_State_Type& main_state, std::int32_t p, Input_Names_Type& in) {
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
  for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) {
    // A named file is read when the control file is, to check the phase against it.
    in.Add_Found(Existing_File_Name(model.Phase_Pattern_Data(ph, p).Hkl_File));
    if (Reads_Reflection_File(model, ph, p)) in.Add_Found(Reflection_File_Of(model, main_state, ph, p));
  }
}

}  // namespace

std::vector<std::string> Run_Input_Files(const Model_Type& model, const Main_State_Type& main_state) {
  Input_Names_Type in;
  for (std::int32_t p = 1; p <= Model_Patterns(model); ++p) Pattern_Inputs(model, main_state, p, in);
  for (std::int32_t p = 1; p <= Model_Patterns(model); ++p)
    if (model.Pattern_Data_Set(p).Items.Npr == Peak_Shape::Numerical) {
      in.Add_Found(First_Existing_File(Option_File_Names(model, main_state, Run_File_Code::Numerical_Profile, 1, 0)));
      break;
    }
  if (Is_Annealing(model.RUN_ITEMS.Cry) && Has_Profile_Intensity_File(model.Pattern_Data_Set(1).Items.Ipr))
    in.Add_Found(Existing_File_Name(Spr_Input_File_Name(model, 1)));
  in.Add_Found(Dim_File_Path());
  return std::move(in.All());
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
  const std::optional<std::string> log = Output_Name(Run_File_Code::Log, {model, main_state, messages});
  return log && !orvl::Input_Output_Refusal({*log}, Read_Files(model, main_state)).empty();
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
