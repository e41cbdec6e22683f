// raw_data_command.cpp
// The command that opens a raw data file, with its efficiency question.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/files/raw_data.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

// Asks about the efficiencies, reads the file behind the profiles held, then checks the X space of
// the new ones. N_Profiles is passed by reference and advanced by the reader.
void Open_Raw_Data_File(Zorvek_Type& z, const std::string& selection) {
  std::string text = orvl::Trim_Text(selection);
  const std::size_t nul = text.find('\0');
  // One NUL at the very end is dropped. A NUL still inside the text afterwards means several names
  // were chosen, which is refused.
  if (nul != std::string::npos && nul + 1 == orvl::Len_Trim(text)) text = text.substr(0, nul);
  if (text.find('\0') != std::string::npos) {
    Error_Message("Trying to select more than one file!");
    return;
  }
  if (kit::Load_Dialog(Dialog_Raw_Efficiency)) {
    // Each opening starts from no correction. If the dialog cannot be loaded, the previous choice
    // stays in force.
    kit::Put_Radio(Raw_Do_Not_Correct);
    kit::Show_Modal(Dialog_Raw_Efficiency);
    z.Files.Correct_Efficiency = kit::Get_Radio(Raw_Correct) == Raw_Correct;
    kit::Unload_Dialog(Dialog_Raw_Efficiency);
  }
  Profile_Store_Type& s = z.Store;
  const int32_t n = Raw_Detector_Count(text);
  // Restoring this number after a failure puts the newly filled slots outside the range of held
  // profiles.
  const int32_t n0 = s.N_Profiles;
  int32_t kept = 0;
  s.Load_Error = true;
  Read_Raw_Data_File(s, z.Files.Correct_Efficiency, text, n, s.N_Profiles, s.Load_Error, s.Load_Error_Text, &kept);
  if (s.Load_Error) {
    Error_Message(s.Load_Error_Text);
    s.N_Profiles = n0;
    return;
  }
  // The profiles of one file share their scattering variable: the last one decides for all.
  s.Load_Error = true;
  // N_Profiles already includes the new profiles, so it names the last detector kept.
  Check_XSpace_Compatibility(z, Slot_Pattern(s, s.N_Profiles), Slot_Info(s, s.N_Profiles), s.Load_Error,
                             s.Load_Error_Text);
  if (s.Load_Error) {
    Error_Message(s.Load_Error_Text);
    s.N_Profiles = n0;
    return;
  }
  // A partial load is still a success; the message only tells how many detectors found a slot.
  if (kept < n)
    Info_Message("The maximum number of profiles has been attained!\rOnly " + std::to_string(kept) + " of the " +
                 std::to_string(n) + " detectors of " + text + " were loaded");
}

std::vector<kit::Dialog_Resource> Raw_Data_Dialog_Resources() {
  kit::Dialog_Resource d{Dialog_Raw_Efficiency, "Raw Data (Efficiency Correction)", 340, 160, {}};
  d.Fields.push_back(kit::Field(Raw_Correct, kit::Field_Kind::Radio, "Correct for Efficiency"));
  d.Fields.push_back(kit::Field(Raw_Do_Not_Correct, kit::Field_Kind::Radio, "DO NOT correct for Efficiency"));
  d.Fields.push_back(kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK"));
  return {d};
}

}  // namespace zv
