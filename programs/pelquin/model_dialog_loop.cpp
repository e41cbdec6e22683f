// model_dialog_loop.cpp
// The message loop the refinement sub-dialogs of the model share: a field change, OK,
// Cancel, Refine All, Fix All, help and the dialog's own buttons, each to its handler.
#include "kit/dialogs.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"

namespace pelquin {

void Serve_Dialog(Pelquin_Type& e, std::int32_t dialog, const Dialog_Handlers_Type& h) {
  kit::Show_Dialog(dialog, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(dialog, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      if (h.Field) h.Field(m);
      kit::Select_Dialog(dialog);
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      if (m.Value == kit::Id_Cancel) open = false;
      else if (m.Value == kit::Id_Ok) open = !h.Ok();
      else if (m.Value == Id_Refine_All && h.Mark) h.Mark(Status_Refined);
      else if (m.Value == Id_Fix_All && h.Mark) h.Mark(Status_Fixed);
      else if (m.Value == Id_Help) Show_Help_Page(e, h.Help);
      else if (h.Button) h.Button(m.Value);
      if (open && kit::Dialog_Loaded(dialog)) kit::Select_Dialog(dialog);
    }
  }
  kit::Unload_Dialog(dialog);
}

}  // namespace pelquin
