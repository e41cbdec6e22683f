// profile_config.cpp
// The "Show" dialog of the loaded profiles.
#include "programs/zorvek/shell/profile_config.hpp"

#include <string>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Lets the user pick which loaded profiles are drawn. The grid is filled once from the profile
// store; Apply copies its check boxes back and redraws, whereas the two select-all buttons change
// store and grid together and leave the redraw to Apply. One message loop serves repaints, the
// command that saves a buffer file, and the buttons, until Return or a close request. Slots and
// grid rows both count from 1, so row k is profile k.
constexpr int32_t Cmd_Save_Buffer_File = 40009;

// Pads on the left so that row numbers line up: 7 at width 4 gets three blanks before it. A longer
// number is returned whole, because the unsigned subtraction would wrap round.
std::string Right_Justified(int32_t k, std::size_t width) {
  std::string s = std::to_string(k);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

void Fill_Grid(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  kit::Set_Grid_Rows(Show_Grid, s.N_Profiles);
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    kit::Set_Row_Label(Show_Grid, k, Right_Justified(k, 4));
    kit::Put_Cell_Text(Show_Grid, 1, k, orvl::Trim_Text(Slot_Info(s, k).file_name));
    kit::Put_Cell_Text(Show_Grid, 2, k, orvl::Trim_Text(Slot_Info(s, k).kind));
    kit::Put_Cell_Check(Show_Grid, Show_Column, k, Slot_Flag(s.Profile_Shown, k));
    kit::Put_Cell_Text(Show_Grid, 4, k, orvl::Trim_Text(Slot_Pattern(s, k).title));
  }
}

void Show_All(Zorvek_Type& z, bool shown) {
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) {
    Slot_Flag(z.Store.Profile_Shown, k) = shown;
    kit::Put_Cell_Check(Show_Grid, Show_Column, k, shown);
  }
}

void Apply(Zorvek_Type& z) {
  Plot_State_Type& p = z.Plot;
  // Without a main PRF the four curve boxes are disabled and were not filled from the plot state,
  // so reading them would overwrite the stored choices.
  if (z.Store.PRF_In_Main) {
    p.ShowYcalc = kit::Get_Check(Show_Ycalc);
    p.ShowYdiff = kit::Get_Check(Show_Ydiff);
    p.ShowRefl = kit::Get_Check(Show_Refl);
    p.ShowBackg = kit::Get_Check(Show_Backg);
  }
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k)
    Slot_Flag(z.Store.Profile_Shown, k) = kit::Get_Cell_Check(Show_Grid, Show_Column, k);
  Plot_Draw_Mode(z);
  // Selected again after the drawing, so that the field calls that follow address this dialog.
  kit::Select_Dialog(Dialog_Show);
}

}  // namespace

void ShowProfile_Config(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  if (s.N_Profiles < 1) {
    Error_Message(Show_Nothing_Loaded);
    return;
  }
  if (!kit::Load_Dialog(Dialog_Show)) return;
  kit::Put_Text(Show_Prf_Group, "File PRF loaded : <<< none >>> ");
  // Disabled is the starting state; the branch below enables the same five fields when a PRF is
  // loaded.
  for (int32_t f : {Show_Prf_Group, Show_Ycalc, Show_Ydiff, Show_Refl, Show_Backg})
    kit::Set_Field_State(f, kit::Field_State::Disabled);
  if (s.PRF_In_Main) {
    kit::Put_Text(Show_Prf_Group, "File PRF loaded : " + orvl::Trim_Text(Slot_Info(s, s.Main_PRF_Slot).file_name) + " ");
    for (int32_t f : {Show_Prf_Group, Show_Ycalc, Show_Ydiff, Show_Refl, Show_Backg})
      kit::Set_Field_State(f, kit::Field_State::Enabled);
    kit::Put_Check(Show_Ycalc, z.Plot.ShowYcalc);
    kit::Put_Check(Show_Ydiff, z.Plot.ShowYdiff);
    kit::Put_Check(Show_Refl, z.Plot.ShowRefl);
    kit::Put_Check(Show_Backg, z.Plot.ShowBackg);
  }
  Fill_Grid(z);
  kit::Show_Dialog(Dialog_Show, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Expose) {
      Plot_Restore_Bitmap(z);
      kit::Select_Dialog(Dialog_Show);
      continue;
    }
    if (m.Kind == kit::Message_Kind::Command && m.Value == Cmd_Save_Buffer_File) {
      Save_Buffer_File(z);
      kit::Select_Dialog(Dialog_Show);
      continue;
    }
    const bool closing = m.Kind == kit::Message_Kind::Close_Request && m.Window == Dialog_Show;
    // Beyond this point there is either a close request or a push button of this dialog.
    if (!closing && (m.Kind != kit::Message_Kind::Push_Button || m.Window != Dialog_Show)) continue;
    if (closing || m.Value == Show_Return) break;
    if (m.Value == Show_Select_All) Show_All(z, true);
    else if (m.Value == Show_Deselect_All) Show_All(z, false);
    else if (m.Value == Show_Apply) Apply(z);
  }
  kit::Unload_Dialog(Dialog_Show);
}

}  // namespace zv
