// calculated_int_file.cpp
// The calculated intensity file of a simulation: the calculated intensities of a phase,
// written in the program's own intensity-file layout so that a later run reads them back
// as observations.
#include <algorithm>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_output.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

void WRITE_CALCULATED_INT_FILE(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                               const Profile_Work_Type& profile_work, const Messages_Type& messages,
                               Intensities_State_Type& intensities, std::int32_t pattern, std::int32_t phase) {
  Close_Output_Unit(messages, Int_File_Unit);
  const std::string name = Calculated_Intensity_File_Name(model);
  if (orvl::Open_Unit(Int_File_Unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write,
                      orvl::Unit_Position::Rewind) != orvl::Iostat_OK) {
    intensities.Intensities_Error = true;
    intensities.Intensities_Error_Text = " Error opening the calculated intensity file: " + name + Unit_Failure_Reason_Text();
    return;
  }
  const std::int32_t nvk = std::clamp(model.Phase_Data_Set(phase).Items.Nvk, 0, N_EQ);
  // The record format text describes the records as they are written, so that the file
  // reads back with it.
  Write_Int_File_Header(model, reflections, pattern, phase, nvk > 0 ? "(4i4,2f13.4,i3,2f14.4,4x,3f9.4)" : "(3i4,2f13.4,i3,4f8.4)");
  (void)orvl::Unit_Write(Int_File_Unit, "(A)",
                         nvk > 0 ? "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)"
                                 : "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
  // The phase's own slots: the first phase of a pattern lies at the top, the others below it.
  const Int_Range_Type range = Int_Reflection_Range(limits, model, reflections, pattern, phase);
  for (std::int32_t r = range.Last; r >= range.First; --r) {
    const auto h = Unpacked_Hkl(reflections.IREFS(r, pattern));
    const float q = profile_work.GAM(r, pattern);
    if (nvk > 0) {
      const std::int32_t ivk = reflections.IHKL(r, pattern);
      const auto hr = Real_Indices(model, phase, h, ivk);
      (void)orvl::Unit_Write(Int_File_Unit, "(4I4,2F13.4,I3,2F14.4,4X,3F9.4)", h[0], h[1], h[2], ivk,
                             reflections.FOBS(r, pattern), 0.1f, 1, reflections.CORR(r, pattern), q, hr[0], hr[1], hr[2]);
    } else if (q > 0.0f && q < 1.0f) {
      (void)orvl::Unit_Write(Int_File_Unit, "(3I4,2F13.4,I3,2F8.4)", h[0], h[1], h[2], reflections.FOBS(r, pattern), 0.1f,
                             1, reflections.CORR(r, pattern), q);
    }
  }
  Flush_Output_Unit(messages, Int_File_Unit);
}

}  // namespace ks
