// resources.cpp
// The resources of wks2k: the menu of the main window (with the run's Finish and Stop
// requests, offered while a run goes) and the sequential options dialog.
#include "kit/resources.hpp"
#include "refinement/window/front.hpp"

namespace ks::window {

// Builds one menu and one dialog description in local objects, then hands both to the kit in a
// single call at the end. The tests call it after Start_Kit and before WKS2K_MAIN. The ids given
// here are the link to the rest of the program: the dialog loop reads its fields by them.
void Use_Front_Resources() {
  using kit::Field_Kind;
  kit::Resources_Type r;
  // Finish and Stop start greyed through their last argument; Run_Requests_Offered finds them by
  // command number to enable them for a run and grey them again.
  r.Menus.push_back({Main_Menu,
                     {kit::Command_Item(Cmd_Load, "Load"), kit::Command_Item(Cmd_Edit_Pcr, "Edit PCR"),
                      kit::Popup_Item("Mode", {kit::Command_Item(Cmd_Sequential, "Sequential"),
                                               kit::Command_Item(Cmd_Normal, "Normal", "", true)}),
                      kit::Command_Item(Cmd_Run, "Run"),
                      kit::Popup_Item("Control", {kit::Command_Item(Cmd_Finish, "Finish after this cycle",
                                                                    "Ends the run after the cycle that goes", false, true),
                                                  kit::Command_Item(Cmd_Stop, "Stop", "Stops the run now", false, true)}),
                      kit::Command_Item(Cmd_Exit, "Exit")}});
  kit::Dialog_Resource d{Sequential_Dialog, "Kestrane Sequential Options", 420, 360, {}};
  // The returned reference is good only until the next call, since another push_back may move the
  // fields; set the limits at once.
  const auto add = [&d](std::int32_t id, Field_Kind kind, std::string caption = "") -> kit::Field_Resource& {
    d.Fields.push_back(kit::Field(id, kind, std::move(caption)));
    return d.Fields.back();
  };
  add(F_Pcr_Group, Field_Kind::Group_Box, "Starting PCR File");
  add(F_Code, Field_Kind::Text);
  add(F_Browse, Field_Kind::Push_Button, "Browse");
  add(F_Data_Group, Field_Kind::Group_Box, "Data File Code");
  add(F_Data_Code, Field_Kind::Text);
  add(F_Extension_Label, Field_Kind::Label, "Extension:");
  add(F_Extension, Field_Kind::Text);
  add(F_First_Label, Field_Kind::Label, "First:");
  kit::Field_Resource& first = add(F_First, Field_Kind::Spin, "0");
  first.Min = 0;
  first.Max = 99999999;
  add(F_Last_Label, Field_Kind::Label, "Last:");
  kit::Field_Resource& last = add(F_Last, Field_Kind::Spin, "0");
  // Last may be below First: nothing here ties the two, and SEQUENTIAL_RUN then counts downward.
  last.Min = 0;
  last.Max = 99999999;
  add(F_Options_Group, Field_Kind::Group_Box, "Options");
  add(F_Save_Prf, Field_Kind::Check, "Save PRF files");
  add(F_Save_Hkl, Field_Kind::Check, "Save HKL files of each phase");
  add(F_Save_Mic, Field_Kind::Check, "Save MIC/STR/SIZ files of each phase");
  add(F_Save_Dis, Field_Kind::Check, "Save DIS files of each phase");
  add(F_Save_Calc, Field_Kind::Check, "Save CALC files");
  // These two ids are the ones that end the loop of SEQUENTIAL_OPTIONS_DIALOG.
  add(kit::Id_Ok, Field_Kind::Push_Button, "OK");
  add(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel");
  r.Dialogs.push_back(std::move(d));
  kit::Use_Resources(r);
}

}  // namespace ks::window
