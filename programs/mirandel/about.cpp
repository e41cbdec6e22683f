// about.cpp
// The About box, the help file and the start screen of the main window.
#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/processes.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/fourier/fourier_job.hpp"
#include "programs/mirandel/mirandel.hpp"
#include "kit/program_messages.hpp"

namespace mv {

// Supplies the release texts, the About box, the help page and the start screen of the main
// window. Date and version are cut from one fixed-width record, so the About box and the start
// screen both show the version held in fr::Release. A help request checks for the suite's folder,
// builds the path of the page and hands it to the kit; a failure there is left as text in
// m.front.failure.
std::string Release_Record() { return orvl::Pad_Text("March - 2007", 20) + fr::Release; }

// The date takes the first 20 characters of the record: the 12 of "March - 2007" and 8 blanks,
// which the trim drops. The width 20 must stay the same here, in Release_Record and in
// Release_Version.
std::string Release_Date() { return orvl::Trim_Text(Release_Record().substr(0, 20)); }

std::string Release_Version() { return orvl::Trim_Text(Release_Record().substr(20)); }

std::string Help_File(const Mirandel_Type& m) {
  const char sep = m.front.path_sep;
  const std::string dir = orvl::Trim_Text(m.front.install_dir);
  if (m.front.os_tag == "WIND") return dir + sep + "Help" + sep + "fourier.chm";
  return dir + sep + "Html" + sep + "fourier.html";
}

bool Show_About(Mirandel_Type&) {
  if (!kit::Load_Dialog(About_Dialog)) return false;
  kit::Put_Text(About_Date_Label, Release_Date());
  kit::Put_Text(About_Version_Label, Release_Version());
  kit::Set_Field_Colour(About_Title_Label, 0x0000FF, -1);
  kit::Set_Field_Colour(About_Version_Label, 0x0000FF, -1);
  kit::Set_Field_Colour(About_Date_Label, 0xFF00FF, -1);
  kit::Set_Field_Colour(About_Authors_Group, 0xFF0000, -1);
  // Centred by taking the box as 420 by 300: a screen of 1920 by 1080 puts its corner at (750,
  // 390).
  kit::Show_Modal(About_Dialog, {}, (kit::Screen_Width() - 420) / 2, (kit::Screen_Height() - 300) / 2);
  kit::Unload_Dialog(About_Dialog);
  return true;
}

bool Show_Help(Mirandel_Type& m) {
  if (orvl::Trim_Text(m.front.install_dir).empty()) {
    kit::Info_Message("The help of mirandel is the page Html/fourier.html of the suite's folder: KESTRANE, which "
                      "names that folder, is not set");
    // True although no page opened: the user has just been told why, so m.front.failure is left
    // alone.
    return true;
  }
  return Open_Help_File(m);
}

bool Open_Help_File(Mirandel_Type& m) {
  const std::string file = Help_File(m);
  if (kit::Show_Help(file)) return true;
  m.front.failure = "The help file " + file + " cannot be shown: " + kit::Kit_Error_Text();
  return false;
}

bool Draw_Start_Screen(Mirandel_Type&) {
  if (!kit::Draw_On_Window(kit::Main_Window)) return false;
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Text_Style_Type style;
  style.Font = 102;
  style.Bold = true;
  style.Align = kit::Text_Align::Centre;
  style.Width = 0.04;
  style.Height = 0.1;
  kit::Set_Text_Style(style);
  kit::Set_Colour(kit::Rgb(0, 0, 255));
  kit::Text(0.5, 0.6, "Mirandel Program " + Release_Version());
  style.Bold = false;
  style.Width = 0.018;
  style.Height = 0.05;
  kit::Set_Text_Style(style);
  kit::Text(0.5, 0.5, "A graphical tool for Fourier Maps");
  kit::Text(0.5, 0.45, "(X-ray & Neutron Data)");
  style.Align = kit::Text_Align::Left;
  style.Width = 0.0133;
  style.Height = 0.04;
  kit::Set_Text_Style(style);
  kit::Set_Colour(kit::Rgb(0, 0, 0));
  return true;
}

}  // namespace mv
