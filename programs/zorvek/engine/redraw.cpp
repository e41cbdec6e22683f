// redraw.cpp
// Plot state after a change of the loaded profiles.
#include "programs/zorvek/engine/redraw.hpp"

#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

void Plot_ReMake(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  const int32_t n = s.N_Profiles;
  z.Plot.diff_scat_var = false;
  if (n >= 1) {
    const std::string first = orvl::Trim_Text(Slot_Pattern(s, 1).scat_var);
    for (int32_t k = 2; k <= n; ++k)
      if (orvl::Trim_Text(Slot_Pattern(s, k).scat_var) != first) z.Plot.diff_scat_var = true;
    // Only the space in which profile 1 was read can be gone back to.
    kit::Grey_Item(40042, z.Plot.diff_scat_var || first != "2theta");
    kit::Grey_Item(40043, z.Plot.diff_scat_var || first != "TOF");
  }
  if (s.PRF_In_Main) {
    s.Main_PRF_Slot = 0;
    for (int32_t k = 1; k <= n && s.Main_PRF_Slot == 0; ++k)
      if (orvl::Trim_Text(Slot_Info(s, k).kind) == "PRF") s.Main_PRF_Slot = k;
    if (s.Main_PRF_Slot == 0) s.PRF_In_Main = false;
  }
  if (n == 1) {
    z.Tables.N_Peaks = 0;
    z.Tables.N_Bgr_Points = 0;
    Set_Mode_single(z);
  } else if (n > 1) {
    Set_Mode_multi(z);
  }
  if (kit::Window_Exists(kit::Main_Window)) kit::Set_Status_Text(kit::Main_Window, 1, Drawing_Not_Available);
}

void Plot_Blank_Window(Zorvek_Type& z) {
  (void)z;
  if (kit::Window_Exists(kit::Main_Window)) kit::Set_Status_Text(kit::Main_Window, 1, Drawing_Not_Available);
}

}  // namespace zv
