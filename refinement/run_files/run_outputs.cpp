// run_outputs.cpp
// The conditions of the run's output files, each over the switches of the control file.
#include "refinement/run_files/run_outputs.hpp"

#include <algorithm>

#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

bool Writes_Annealing_Logs(const Output_Place_Type& at) { return Is_Annealing(at.Model.RUN_ITEMS.Cry); }

bool Writes_Annealing_Frames(const Output_Place_Type& at) {
  return Writes_Annealing_Logs(at) && at.Model.Pattern_Data_Set(at.Pattern).Items.Ls2 == Cycle_Output::Annealing_Frames;
}

bool Writes_Annealing_Viewer(const Output_Place_Type& at) {
  return Writes_Annealing_Logs(at) && Shows_Annealing_Viewer(at.Model.Pattern_Data_Set(at.Pattern).Items.Ls2);
}

bool Writes_Density_Files(const Output_Place_Type& at) {
  const Fourier_Form fou = Form_Of(at.Model.Pattern_Data_Set(at.Pattern).Items.Fou);
  return at.Pattern == 1 && Gives_Flipping_Ratios(at.Model.RUN_ITEMS.itypd) &&
         (fou == Fourier_Form::Density || fou == Fourier_Form::Maximum_Entropy);
}

bool Writes_Calculated_Pattern(const Output_Place_Type& at) { return at.Messages.SEQ_SAVE_XY && at.Messages.SEQ_MODE > 0; }

bool Writes_Profile_Files(const Output_Place_Type& at) {
  return at.Model.RUN_ITEMS.Cry == Run_Job::Profile && Writes_Profile_File(at.Model.Pattern_Data_Set(at.Pattern).Items.Prf) &&
         !at.Model.INTEGRATED_DATA(at.Pattern);
}

bool Writes_Profile_Decomposition(const Output_Place_Type& at) {
  return at.Model.RUN_ITEMS.Cry == Run_Job::Profile &&
         at.Model.Pattern_Data_Set(at.Pattern).Items.Ipr == Intensity_Output::Profile_File_Job;
}

bool Writes_Tof_Resolution_Table(const Output_Place_Type& at) {
  const Pattern_Items_Type& it = at.Model.Pattern_Data_Set(at.Pattern).Items;
  return !Has_Resolution_File(it.Res) && it.Uni == X_Unit::Time_Of_Flight;
}

bool Magnetic_Group_Phase(const Phase_Items_Type& it) {
  const Phase_Kind model = Model_Of(it.Jbt);
  return (model == Phase_Kind::Crystal_Magnetic && it.Isy == Symmetry_Input::Magnetic_Group) ||
         it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes || model == Phase_Kind::Modulated;
}

bool Writes_Phase_Vesta(const Output_Place_Type& at) {
  const Phase_Items_Type& it = at.Model.Phase_Data_Set(at.Phase).Items;
  return it.Superspace != 1 && Has_Magnetic_Group(it.Jbt, it.Isy);
}

bool Writes_Magnetic_Cif(const Output_Place_Type& at) {
  const Phase_Items_Type& it = at.Model.Phase_Data_Set(at.Phase).Items;
  const Phase_Kind kind = Model_Of(it.Jbt);
  // A superspace phase and one of a magnetic group have their own writers; another magnetic
  // phase of at most two propagation vectors goes to a magnetic CIF in P1.
  return it.Superspace == 1 || Has_Magnetic_Group(it.Jbt, it.Isy) ||
         ((Is_Magnetic_Only(kind) || kind == Phase_Kind::Crystal_Magnetic) && it.Nvk <= 2);
}

bool Writes_Generated_Listings(const Output_Place_Type& at) {
  const Reflection_List irf = at.Model.Phase_Pattern_Data(at.Phase, at.Pattern).Items.Irf;
  return at.Model.RUN_ITEMS.Cry == Run_Job::Profile && at.Model.Phase_Data_Set(at.Phase).Items.Isy != Symmetry_Input::Symbol &&
         (irf == Reflection_List::Generated || (Is_Negative_List(irf) && irf != Reflection_List::Integrated_Partial));
}

bool Writes_Generated_Reflections(const Output_Place_Type& at) {
  return Writes_Generated_Listings(at) && !Magnetic_Group_Phase(at.Model.Phase_Data_Set(at.Phase).Items);
}

bool Writes_Single_Mode_Viewer(const Phase_Data_Type& d, std::int32_t i) {
  return i < 1 || i > static_cast<std::int32_t>(d.Amplitude_Flags.size()) || d.Amplitude_Flags[static_cast<std::size_t>(i - 1)] >= 0;
}

std::int32_t Kept_Configuration_Files(const Model_Type& model) {
  return std::min(std::clamp(model.RUN_ITEMS.Nsolu, 0, NSOL), Most_Configuration_Files);
}

}  // namespace ks
