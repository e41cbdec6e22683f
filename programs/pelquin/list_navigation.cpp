// list_navigation.cpp
// The buttons that move through a list of patterns or phases (first, previous, add, delete,
// next, last), shared by the patterns and phases dialogs.
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"

namespace pelquin {

void Navigation_Buttons(bool first, bool previous, bool del, bool next, bool last) {
  Set_Enabled(Id_List_First, first);
  Set_Enabled(Id_List_Previous, previous);
  Set_Enabled(Id_List_Delete, del);
  Set_Enabled(Id_List_Next, next);
  Set_Enabled(Id_List_Last, last);
}

void Buttons_After_Delete(std::int32_t current, std::int32_t count) {
  if (current == 0) Navigation_Buttons(false, false, false, false, false);
  else if (current == 1 && count == 1) Navigation_Buttons(false, false, true, false, false);
  else if (current == 1) return;  // the first of several: the buttons stay as they were
  else if (current == count) Navigation_Buttons(true, true, true, false, false);
  else Navigation_Buttons(true, true, true, true, true);
}

}  // namespace pelquin
