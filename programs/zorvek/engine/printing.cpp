// printing.cpp
// The print command of the main window.
#include "programs/zorvek/engine/printing.hpp"

#include <string>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

bool Open_Print_Target(Zorvek_Type& z, int32_t window) {
  std::string name = "filename.ps";
  const std::string os = orvl::Trim_Text(z.Config.OpSystem);
  if (os == "LINU" || os == "MACO") {
    if (!kit::Load_Dialog(Dialog_Hardcopy)) return false;
    kit::Put_Text(Field_Hardcopy_File, name);
    const int32_t answer = kit::Show_Modal(Dialog_Hardcopy);
    name = kit::Get_Text(Field_Hardcopy_File);
    kit::Unload_Dialog(Dialog_Hardcopy);
    if (answer != kit::Id_Ok) return false;
    if (orvl::Trim_Text(name).empty()) {
      Error_Message("Incorrect Filename");
      return false;
    }
    // The name the dialog shows: a file of that name that this window did not write is
    // replaced only when the user agrees.
    if (!kit::May_Write_File(z.Written, orvl::Strip_Text(name), kit::Written_Name::Typed, "PostScript file"))
      return false;
    if (!kit::Open_Export(kit::Export_Format::PostScript, orvl::Strip_Text(name), window)) {
      Error_Message(kit::Kit_Error_Text());
      return false;
    }
  } else if (os == "WIND") {
    if (!kit::Open_Printer(window)) {
      Error_Message(kit::Kit_Error_Text());
      return false;
    }
  } else {
    Error_Message("Error detecting the Operating System");
    return false;
  }
  return true;
}

void Print_Graphics(Zorvek_Type& z) {
  if (Open_Print_Target(z, kit::Main_Window)) Finish_Hardcopy(z);
}

}  // namespace zv
