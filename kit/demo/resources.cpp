// kit/demo/resources.cpp
// Resources of the kit's test program.
#include "kit/demo/demo.hpp"

namespace kit_demo {

namespace {
// Builds the user interface of the test program as plain data; no window is made here. The icon
// bytes are taken in at compile time, and Demo_Resources gathers menu, shortcuts, toolbar, icon,
// strings and three dialogs into one value. The parts refer to each other only by command number
// or by name, so a changed number or name must be changed wherever it is used. Callers hand the
// result to Use_Resources after starting the kit and before Run_Demo.
const std::vector<uint8_t> Run_Icon = {
#include "kit/demo/run_icon.inc"
};
}  // namespace

kit::Resources_Type Demo_Resources() {
  using kit::Command_Item;
  using kit::Field;
  using kit::Field_Kind;
  kit::Resources_Type r;
  // The flags after the hint are the check mark and the greyed state at the start: Normal begins
  // checked and "Run missing program" begins greyed. The scripted test expects command 40013 to be
  // dropped at first and enabled later.
  r.Menus.push_back(
      {Main_Menu,
       {kit::Popup_Item("File", {Command_Item(Cmd_Open, "Open...", "Show a text file"),
                                 Command_Item(Cmd_Save, "Save as...", "Save the settings"), kit::Separator_Item(),
                                 Command_Item(Cmd_Exit, "Exit", "Leave the program")}),
        kit::Popup_Item("Edit", {Command_Item(Cmd_Settings, "Settings...", "Change the settings"),
                                 Command_Item(Cmd_View_3D, "3-D view...", "A lit cube and sphere to turn")}),
        kit::Popup_Item("Run", {Command_Item(Cmd_Run_Wait, "Run and wait", "Run the stub and wait for it"),
                                Command_Item(Cmd_Run_Start, "Start", "Start the stub"),
                                Command_Item(Cmd_Run_Missing, "Run missing program", "", false, true),
                                Command_Item(Cmd_Fail, "Fail", "A command that fails")}),
        kit::Popup_Item("Mode", {Command_Item(Cmd_Normal, "Normal", "", true), Command_Item(Cmd_Expert, "Expert")}),
        kit::Popup_Item("Help", {Command_Item(Cmd_Help, "Manual")})}});
  r.Accelerators = {{"Ctrl+O", Cmd_Open}, {"Ctrl+S", Cmd_Save}, {"F5", Cmd_Run_Wait}};
  // The buttons find their picture by the name "run", which must match the name given in r.Icons
  // below.
  r.Toolbars.push_back({Main_Toolbar,
                        {{Cmd_Open, "run", "Open a file"},
                         {Cmd_Save, "run", "Save the settings"},
                         {0, "", ""},
                         {Cmd_Run_Wait, "run", "Run the stub"}}});
  r.Icons.push_back({"run", Run_Icon});
  r.Strings = {{1, "Open a file to view"}, {2, "Open a file to edit"}};

  kit::Dialog_Resource settings{Settings, "Settings", 480, 360, {}};
  // A reference into settings, so the pushes below fill the dialog itself. Each f.back() line sets
  // up the field pushed just before it; a field inserted between the two would take the setting
  // instead.
  auto& f = settings.Fields;
  f.push_back(Field(1100, Field_Kind::Label, "Title"));
  f.push_back(Field(Title_Field, Field_Kind::Text));
  f.push_back(Field(Cycles_Field, Field_Kind::Integer, "Cycles"));
  f.back().Min = 0;
  f.back().Max = 800;
  f.push_back(Field(Weight_Field, Field_Kind::Real, "Weight"));
  f.back().Format = "F10.4";
  f.back().Real_Min = 0.0;
  f.back().Real_Max = 100.0;
  f.push_back(Field(Refine_Field, Field_Kind::Check, "Refine"));
  f.push_back(Field(Xray_Field, Field_Kind::Radio, "X-rays"));
  // Both radio fields carry the same Group number, which makes them one choice.
  f.back().Group = 1;
  f.push_back(Field(Neutron_Field, Field_Kind::Radio, "Neutrons"));
  f.back().Group = 1;
  f.push_back(Field(Shape_Field, Field_Kind::Combo, "Shape"));
  f.back().Items = {"Gauss", "Lorentz", "Pseudo-Voigt"};
  f.push_back(Field(Phases_Field, Field_Kind::List, "Phases"));
  f.push_back(Field(Order_Field, Field_Kind::Spin, "Order"));
  f.back().Min = 1;
  // The scripted test types 13 here and expects the warning "13 is outside 1 to 12".
  f.back().Max = 12;
  f.push_back(Field(Smooth_Field, Field_Kind::Track_Bar, "Smoothing"));
  f.back().Min = 0;
  f.back().Max = 100;
  f.push_back(Field(Progress_Field, Field_Kind::Progress));
  f.back().Max = 100;
  f.push_back(Field(Pages_Field, Field_Kind::Tabs));
  f.back().Items = {"General", "Atoms", "Model"};
  f.push_back(Field(Picture_Field, Field_Kind::Picture));
  f.push_back(Field(Model_Field, Field_Kind::Tree, "Model"));
  f.push_back(Field(Atoms_Field, Field_Kind::Grid, "Atoms"));
  // Column order is also the order of the log: "La1 57 0.00000 fixed nuclear" is Label, Z, x with
  // the five decimals of F8.5, Fix and Kind.
  f.back().Columns = {kit::Column("Label", kit::Cell_Kind::Text), kit::Column("Z", kit::Cell_Kind::Integer),
                      kit::Column("x", kit::Cell_Kind::Real, "F8.5"), kit::Column("Fix", kit::Cell_Kind::Check),
                      kit::Column("Kind", kit::Cell_Kind::List, "", {"nuclear", "magnetic"})};
  f.push_back(Field(Note_Button, Field_Kind::Push_Button, "Note..."));
  f.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  f.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  // This copies the dialog, so its fields must be complete by now.
  r.Dialogs.push_back(settings);

  kit::Dialog_Resource view{View_3D, "3-D view", View_Width + 20, View_Height + 60, {}};
  view.Fields.push_back(Field(View_Picture, Field_Kind::Picture));
  // The test requires the saved picture to be exactly this size and reads fixed pixels from it.
  view.Fields.back().Width = View_Width;
  view.Fields.back().Height = View_Height;
  view.Fields.push_back(Field(View_Save, Field_Kind::Push_Button, "Save picture..."));
  view.Fields.push_back(Field(View_Close, Field_Kind::Push_Button, "Close"));
  r.Dialogs.push_back(view);

  r.Dialogs.push_back({Note, "Note", 300, 120,
                       {Field(Note_Text, Field_Kind::Text), Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"),
                        Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")}});
  return r;
}

}  // namespace kit_demo
