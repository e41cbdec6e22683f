// resources.cpp
// The toolbar's menu 30001 (built from the command tables), its tool bar 30101 with small
// drawn pictures, and dialogs 101 to 108.
#include "programs/kestbar/resources.hpp"

#include <map>

#include "kit/graphics.hpp"
#include "programs/kestbar/command_tables.hpp"

namespace kb {

namespace {

using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Popup_Item;
using kit::Separator_Item;

// The table is scanned from its start and the first row with the id wins. An id without a row
// gives an empty text, which File_Popup puts in the menu as a blank caption instead of failing, so
// an id added to a popup's list needs its row in File_Type_Items as well.
std::string File_Type_Text(int32_t id) {
  for (const File_Type_Item& f : File_Type_Items)
    if (f.id == id) return f.text;
  return {};
}
// Same lookup as File_Type_Text, on Program_Items: an unknown id becomes a blank menu caption, not
// an error.
std::string Program_Text(int32_t id) {
  for (const Program_Item& p : Program_Items)
    if (p.id == id) return p.text;
  return {};
}

// The table supplies only the captions. The entries stand in the order of the ids in the call, so
// reordering File_Type_Items leaves these popups as they are.
kit::Menu_Item_Resource File_Popup(const char* text, std::initializer_list<int32_t> ids) {
  std::vector<kit::Menu_Item_Resource> items;
  for (int32_t id : ids) items.push_back(Command_Item(id, File_Type_Text(id)));
  return Popup_Item(text, items);
}

// Returns the bare entries, not a popup, so that Main_Menu_Resource can chain several groups and
// hand-written entries into one Programs menu.
std::vector<kit::Menu_Item_Resource> Programs(std::initializer_list<int32_t> ids) {
  std::vector<kit::Menu_Item_Resource> items;
  for (int32_t id : ids) items.push_back(Command_Item(id, Program_Text(id)));
  return items;
}

// Here the table decides the order: rows of one kind appear as they follow each other in
// Help_Items, and a new row shows up in its popup without a change here. A kind without rows gives
// a popup with no entries.
std::vector<kit::Menu_Item_Resource> Help_Popup(Help_Kind kind) {
  std::vector<kit::Menu_Item_Resource> items;
  for (const Help_Item& h : Help_Items)
    if (h.kind == kind) items.push_back(Command_Item(h.id, h.text));
  return items;
}

// Looks an entry up by id whatever its kind, for the help entries that stand singly, outside the
// popups by kind. An unknown id gives a blank caption.
std::string Help_Text(int32_t id) {
  for (const Help_Item& h : Help_Items)
    if (h.id == id) return h.text;
  return {};
}

kit::Menu_Resource Main_Menu_Resource() {
  // Takes the first list by value, so the caller's list changes only where the result is assigned
  // back to it. The separator is added even when the second list is empty.
  const auto join = [](std::vector<kit::Menu_Item_Resource> a, const std::vector<kit::Menu_Item_Resource>& b) {
    a.push_back(Separator_Item());
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The menu grows group by group. The first group has 10 entries (2 from this list, Dicvol and
  // Treor-90, 6 from the loop), then join adds a separator and 6 entries, twice. With 3 separators
  // needing a third join, the count here is 10 + 1 + 6 + 1 + 6 = 24 before the external programs
  // follow as one more popup.
  std::vector<kit::Menu_Item_Resource> programs = Programs({40006, 40007});
  programs.push_back(Command_Item(Cmd_Dicvol, "Dicvol"));
  programs.push_back(Command_Item(Cmd_Treor, "Treor-90"));
  for (const auto& i : Programs({40118, 40067, 40069, 40120, 40125, 40115})) programs.push_back(i);
  std::vector<kit::Menu_Item_Resource> second = Programs({40103});
  second.push_back(Command_Item(Cmd_Kestrane, "Kestrane"));
  second.push_back(Command_Item(40053, Program_Text(40053)));
  second.push_back(Command_Item(40133, Program_Text(40133)));
  second.push_back(Command_Item(Cmd_Zorvek, "Zorvek"));
  second.push_back(Command_Item(Cmd_Vantorel, "Vantorel"));
  programs = join(programs, second);
  programs = join(programs, Programs({40105, 40141, 40101, 40143, 40110, 40113}));
  // The three slots have fixed commands, Cmd_Tools[0] to Cmd_Tools[2], and start with the same
  // caption. The popup goes in after the last group without a separator.
  kit::Menu_Item_Resource external = Popup_Item("External Programs", {Command_Item(Cmd_Tools[0], "---- Not Defined ----"),
                                                                      Command_Item(Cmd_Tools[1], "---- Not Defined ----"),
                                                                      Command_Item(Cmd_Tools[2], "---- Not Defined ----")});
  external.Command = Cmd_External_Menu;  // greyed as a whole while no tool is defined
  programs.push_back(external);
  std::vector<kit::Menu_Item_Resource> file{
      File_Popup("Input Control Files of KST", {40035, 40126, 40048, 40051, 40031, 40018, 40037, 40065, 40033}),
      File_Popup("Input Data/Intensity Files", {40019, 40027, 40021, 40059}),
      File_Popup("Ouput Files of KST", {40029, 40017, 40032, 40036, 40030, 40023, 40024, 40056, 40052, 40066, 40026, 40028}),
      File_Popup("Information/tpcr/Correction/IRF Files", {40034, 40135, 40022, 40020, 40025, 40131}),
      File_Popup("Reflections Files", {40039, 40042, 40041, 40038, 40057, 40040}),
      Separator_Item(),
      Command_Item(Cmd_Select_Folder, "Select Working Directory..."),
      Command_Item(Cmd_Clear_File, "Remove current selected file from TB"),
      Separator_Item(),
      Command_Item(Cmd_Exit, "&Exit")};
  std::vector<kit::Menu_Item_Resource> tools{Command_Item(Cmd_Buffer_File, "Create a Buffer File"),
                                             Command_Item(Cmd_Tervaln, "Tervaln"),
                                             Command_Item(40123, "mtervaln"),
                                             Command_Item(40124, "Brimsel"),
                                             Command_Item(Cmd_Run_Script, "Run a Script"),
                                             Separator_Item(),
                                             Command_Item(Cmd_Text_Editor, "Text Editor"),
                                             Command_Item(Cmd_Terminal, "Open a Terminal"),
                                             Command_Item(Cmd_File_Manager, "Explorer/File Manager")};
  // The list ends with a separator on purpose: the loop below appends the single documents after
  // it, which sets them apart from the popups.
  std::vector<kit::Menu_Item_Resource> manuals{Popup_Item("Help Files", Help_Popup(Help_Kind::Help_File)),
                                               Popup_Item("PDF Files", Help_Popup(Help_Kind::Pdf)),
                                               Popup_Item("Text Files", Help_Popup(Help_Kind::Text)),
                                               Separator_Item(),
                                               Popup_Item("News...", Help_Popup(Help_Kind::News)),
                                               Separator_Item()};
  for (int32_t id : {40050, 40072, 40106, 40060, 40068}) manuals.push_back(Command_Item(id, Help_Text(id)));
  std::vector<kit::Menu_Item_Resource> help{Popup_Item("Manuals", manuals), Separator_Item(),
                                            Command_Item(Cmd_News_Web, Help_Text(Cmd_News_Web)),
                                            Command_Item(Cmd_Updates, Help_Text(Cmd_Updates)), Separator_Item(),
                                            Command_Item(Cmd_About, "About")};
  // Settings, KS Dimensions and Edit Results are plain commands on the menu bar itself; the other
  // four entries open popups.
  return {Main_Menu,
          {Popup_Item("&File", file), Popup_Item("Programs", programs), Command_Item(Cmd_Settings, "Settings"),
           Command_Item(Cmd_Dimensions, "KS Dimensions"), Popup_Item("Tools", tools),
           Command_Item(Cmd_Edit_Results, "Edit Results"), Popup_Item("&Help", help)}};
}

/// The tool-bar buttons in order (0 a separator) with their tooltips.
}  // namespace

// The table is made on the first call and lives until the program ends, so callers may keep the
// reference. Its order sets both the place of a button and, through the running index in
// Build_Resources, the colour of its picture: a button put in the middle shifts the colours of
// those after it.
const std::vector<std::pair<int32_t, const char*>>& Toolbar_Buttons() {
  static const std::vector<std::pair<int32_t, const char*>> buttons{
      {40005, "Search Input Files"}, {40003, "Run Editor"}, {0, ""},
      {40006, "Run Sorvane"}, {40007, "Run Grivane"}, {40102, "Run DICVOL"}, {40109, "Run TREOR-90"},
      {40118, "Run  dunvarel"}, {0, ""},
      {40103, "Run Pelquin"}, {40119, "Pelquin 2.0"}, {40104, "Run Kestrane"}, {40053, "Run STRAVEL"},
      {40120, "Run Tavrin"}, {40108, "Run  Zorvek"}, {40111, "Run Zorvek-2006"}, {40107, "Run Vantorel"}, {0, ""},
      {40105, "Run Mirandel"}, {40101, "Run Valdrin"}, {40110, "Run Tessivar"},
      {40113, "Run Crystallographic Calculator"}, {40133, "Run the program Sorbanel"}, {0, ""},
      {40116, "Run VESTA"}, {40139, "Run Dysnomia"}, {40117, ""}, {40112, ""}, {40114, ""}, {0, ""},
      {40013, "Connect to the Kestrane Web"}};
  return buttons;
}

namespace {

/// A button's picture (the kit's tool bars take 16 x 16): a coloured square with the first letters of the program it starts.
std::vector<uint8_t> Button_Icon(const std::string& tooltip, int32_t index) {
  std::string letters;
  // Drops a leading "Run " and then any further spaces, since otherwise most pictures would show
  // the same "Ru". "Run  dunvarel" has two spaces and ends as "du"; "Pelquin 2.0" has no such
  // start and gives "Pe".
  std::string word = tooltip.rfind("Run ", 0) == 0 ? tooltip.substr(4) : tooltip;
  while (!word.empty() && word[0] == ' ') word.erase(0, 1);
  // A word of one letter gives just that letter, as substr stops at the end. The "T" covers a
  // tooltip with nothing left after the stripping.
  letters = word.empty() ? std::string("T") : word.substr(0, 2);
  // Four background colours used in turn: index 0 to 3 take them in order and index 4 starts again
  // with the first. The index must not be negative.
  constexpr int32_t Colours[] = {kit::Rgb(40, 90, 160), kit::Rgb(30, 130, 90), kit::Rgb(150, 70, 40),
                                 kit::Rgb(110, 60, 140)};
  // The drawing calls in the lambda make up the picture. The units are set to 16 by 16, so
  // coordinates count in pixels, and the order matters: the square is filled first, then the
  // colour changes to white for the letters. Drawn the other way round, the square would cover
  // them.
  return kit::Drawn_Png(16, 16, [&] {
    kit::Set_Units(0, 0, 16, 16);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(Colours[index % 4]);
    kit::Rectangle(0, 0, 16, 16);
    kit::Set_Colour(kit::Rgb(255, 255, 255));
    kit::Text_Style_Type style;
    style.Font = 102;
    style.Bold = true;
    style.Width = 0.34;
    style.Height = 0.5;
    style.Align = kit::Text_Align::Centre;
    kit::Set_Text_Style(style);
    kit::Text(8, 4, letters);
  });
}

// Buttons with the same group number in a dialog form one choice, so two independent choices in a
// dialog need two numbers.
kit::Field_Resource Radio(int32_t id, std::string caption, int32_t group) {
  kit::Field_Resource f = Field(id, Field_Kind::Radio, std::move(caption));
  f.Group = group;
  return f;
}

// Sets the lowest and highest value of the field; negative limits are in use, as in the pattern
// rows of Builder_Resource.
kit::Field_Resource Spin(int32_t id, std::string caption, int32_t min, int32_t max) {
  kit::Field_Resource f = Field(id, Field_Kind::Spin, std::move(caption));
  f.Min = min;
  f.Max = max;
  return f;
}

kit::Field_Resource Button(int32_t id, std::string caption) { return Field(id, Field_Kind::Push_Button, std::move(caption)); }

kit::Dialog_Resource Dimension_Dialog_Resource() {
  // Made apart from the list below because its format has to be set on the finished field. F6.3 is
  // a Fortran edit descriptor: six characters with three decimals, so 0.25 reads " 0.250".
  kit::Field_Resource shorten = Field(Dim_Shorten, Field_Kind::Real, "Fractional size of the windows reserved for wks2k");
  shorten.Format = "F6.3";
  return {Dimension_Dialog,
          "Setting the dimensions of Kestrane Arrays",
          520,
          290,
          // The file's place across the dialog's top, over the captions and the fields.
          {kit::Placed(Field(Dim_File, Field_Kind::Label), 1, 1, 1, 2), Spin(Dim_Max_Point, "Maximum number of data points per pattern", 1, 100000000),
           Spin(Dim_Max_Reflx, "Maximum number of reflections", 1, 100000000),
           Spin(Dim_Max_Param, "Maximum number of free parameters", 1, 100000000),
           Spin(Dim_Max_Overl, "Maximum number of reflections contributing to a point", 1, 100000000), shorten,
           Button(kit::Id_Ok, "OK"), Button(kit::Id_Cancel, "Cancel")}};
}

// The three labels get no caption here; only their numbers are fixed, by which the code can
// address them.
kit::Dialog_Resource About_Resource() {
  return {About_Box,
          "About...",
          420,
          180,
          {Field(About_Version, Field_Kind::Label), Field(About_Credit, Field_Kind::Label),
           Field(About_Date, Field_Kind::Label), Button(kit::Id_Ok, "OK")}};
}

kit::Dialog_Resource Script_Resource() {
  return {Script_Dialog,
          "Running a Script File or a Program",
          480,
          140,
          {Field(Script_Name, Field_Kind::Text, "Name of the Program/Script:"), Button(kit::Id_Ok, "OK"),
           Button(kit::Id_Cancel, "Cancel"), Button(Script_Browse, "Browse")}};
}

kit::Dialog_Resource Builder_Resource() {
  using kit::Inside;
  using kit::Placed;
  // Starts with no fields, as the pattern frames are appended in a loop and could not all stand in
  // one initialiser.
  kit::Dialog_Resource d{Builder_Dialog_Id, "Program Tervaln", 900, 560, {}};
  // The phase source in its frame, then a frame of two rows for each pattern.
  d.Fields = {Placed(Field(1006, Field_Kind::Group_Box, "Dialog for running the program Tervaln"), 1, 1),
              Inside(1006, Placed(Field(Builder_Source, Field_Kind::Text,
                                        "Buffer File (or single CIF, PCR, QKD, RES file)"), 1, 1, 1, 3)),
              Inside(1006, Placed(Button(Builder_Source_Browse, "Browse"), 1, 4)),
              Inside(1006, Placed(Button(Builder_Edit_Buffer, "Edit Buffer File"), 1, 5)),
              Inside(1006, Placed(Radio(Builder_Include_Path, "Include Path", 1), 2, 2)),
              Inside(1006, Placed(Radio(Builder_No_Path, "No Path", 1), 2, 3)),
              Inside(1006, Placed(Button(Builder_Edit_Pcr, "Edit Final PCR File"), 2, 5))};
  // The bound must stay equal to the length of Builder_Row, from which each pass takes the ids of
  // its pattern.
  for (std::size_t p = 0; p < 5; ++p) {
    const Builder_Row_Ids& id = Builder_Row[p];
    const std::string n = std::to_string(p + 1);
    // Each pattern needs two group numbers, one for the radiation and one for profile or
    // intensities. Pattern 1 gets 10 and 11, pattern 5 gets 18 and 19, so no choice in one row
    // clears another, nor the path choice, which is group 1.
    const int32_t group = 10 + 2 * static_cast<int32_t>(p);
    // Frames take the ids 1200 to 1204, clear of the other field ids in this dialog. The same
    // number ties the fields below to their frame through Inside.
    const int32_t frame = 1200 + static_cast<int32_t>(p);
    // Row 1 holds the frame of the phase source, so pattern 1 goes to row 2 and pattern 5 to row
    // 6.
    d.Fields.push_back(Placed(Field(frame, Field_Kind::Group_Box, "Pattern #" + n), 2 + static_cast<int32_t>(p), 1));
    // Rows and columns count from 1 within the frame, not the dialog. Builder_Row names only the
    // first radio button of a choice and the others follow by number: for pattern 1, X_Rays is
    // 1060, so the neutron buttons are 1061 and 1062. Those successors must stay unused by other
    // fields of the dialog.
    for (const kit::Field_Resource& f :
         {Placed(Field(id.Data, Field_Kind::Text, "Pattern file #" + n + ":"), 1, 1), Placed(Button(id.Data_Browse, "Browse"), 1, 2),
          Placed(Radio(id.X_Rays, "X-rays", group), 1, 3), Placed(Radio(id.X_Rays + 1, "Neutrons CW", group), 1, 4),
          Placed(Radio(id.X_Rays + 2, "Neutrons TOF", group), 1, 5), Placed(Spin(id.Irf_Type, "IRF-type", -10, 10), 1, 6),
          Placed(Field(id.Irf, Field_Kind::Text, "IRF file #" + n + ":"), 2, 1), Placed(Button(id.Irf_Browse, "Browse"), 2, 2),
          Placed(Radio(id.Profile, "Profile", group + 1), 2, 3),
          Placed(Radio(id.Profile + 1, "Int. Intensities", group + 1), 2, 4),
          Placed(Spin(id.Instrument, "Instrm.", -10, 20), 2, 6)})
      d.Fields.push_back(Inside(frame, f));
  }
  // These three belong to the dialog as a whole, so they get neither a frame nor a place in the
  // grid.
  for (const kit::Field_Resource& f :
       {Button(kit::Id_Ok, "Run Tervaln"), Button(kit::Id_Cancel, "Cancel / Exit"), Button(Builder_Save, "Save File TVPCR")})
    d.Fields.push_back(f);
  return d;
}

// Group 1 is also used in Builder_Resource; the two do not meet, as each dialog has its own
// fields.
kit::Dialog_Resource Buffer_Resource() {
  return {Buffer_Dialog,
          "Creating a Buffer File",
          520,
          240,
          {Field(Buffer_Patterns, Field_Kind::Text, "Enter extensions as: *.ext1    *.ext2    *.ext3 ..."),
           Button(Buffer_Change_Folder, "Change Directory"), Field(Buffer_Name, Field_Kind::Text, "Name of the buffer file"),
           Radio(Buffer_Full_Path, "Include Full Path", 1), Radio(Buffer_No_Path, "no Path", 1),
           Button(Buffer_Edit, "Edit Buffer"), Button(Buffer_Create, "Create Buffer"), Button(Buffer_Exit, "Exit")}};
}

kit::Dialog_Resource Settings_Resource() {
  using kit::Inside;
  using kit::Placed;
  kit::Dialog_Resource d{Settings_Dialog_Id, "Settings for Kestrane Suite Toolbar", 760, 640, {}};
  // The ids 1002, 1004 and 1006 are the frames of this dialog, and Inside refers to them by
  // number. A changed frame id must be changed in its Inside calls too.
  d.Fields = {Placed(Field(1002, Field_Kind::Group_Box, "General Programs"), 1, 1, 1, 2)};
  const std::pair<int32_t, const char*> general[] = {{Set_Editor, "Editor:"},          {Set_Browser, "Browser:"},
                                                     {Set_Pdf_Viewer, "PDF Viewer:"},  {Set_Ps_Viewer, "PS Viewer:"},
                                                     {Set_Vesta, "VESTA"},             {Set_Dysnomia, "Dysnomia"}};
  // Runs parallel to general: the button at place k belongs to the field at place k, so 1054 goes
  // with Set_Vesta. Both lists must be extended or reordered together, with the bound of the loop.
  const int32_t browse[] = {1040, 1041, 1042, 1043, 1054, 1038};
  for (int32_t k = 0; k < 6; ++k) {
    d.Fields.push_back(Inside(1002, Placed(Field(general[k].first, Field_Kind::Text, general[k].second), k + 1, 1)));
    d.Fields.push_back(Inside(1002, Placed(Button(browse[k], "Browse"), k + 1, 2)));
  }
  d.Fields.push_back(Placed(Field(1004, Field_Kind::Group_Box, "External Programs"), 2, 1, 1, 2));
  // Each slot fills one row with command, browse button and label. The three Set_Tool arrays share
  // the slot's index, while the caption and the row count from 1: k = 0 gives "Program 1:" in row
  // 1.
  for (int32_t k = 0; k < 3; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    d.Fields.push_back(Inside(1004, Placed(Field(Set_Tool_Command[i], Field_Kind::Text,
                                                 "Program " + std::to_string(k + 1) + ":"), k + 1, 1)));
    d.Fields.push_back(Inside(1004, Placed(Button(Set_Tool_Browse[i], "Browse"), k + 1, 2)));
    d.Fields.push_back(Inside(1004, Placed(Field(Set_Tool_Label[i], Field_Kind::Text, "Label Program:"), k + 1, 3)));
  }
  d.Fields.push_back(Placed(Field(Set_Prefix, Field_Kind::Text, "Prefix for console programs"), 3, 1));
  d.Fields.push_back(Placed(Field(Set_On_Top, Field_Kind::Check, "Toolbar always on TOP"), 3, 2));
  d.Fields.push_back(Placed(Field(1006, Field_Kind::Group_Box,
                                  "Kestrane Suite Programs: control the automatic run of a program after running Kestrane"),
                            4, 1, 1, 2));
  const std::pair<int32_t, const char*> checks[] = {
      {Set_Fourier, "Run automatically Fourier"},    {Set_Z2006, "Run automatically Zorvek-2006"},
      {Set_Win, "Run automatically Zorvek"},         {Set_Vtl, "Run automatically Vantorel"},
      {Set_Vesta_Run, "Run automatically VESTA"},    {Set_Ks2k, "Run Kestrane Console (ks2k) intead of wks2k"}};
  // Lays the six boxes out in two columns, row by row: k = 0 goes to row 1, column 1, k = 3 to row
  // 2, column 2, and k = 5 to row 3, column 2.
  for (int32_t k = 0; k < 6; ++k)
    d.Fields.push_back(Inside(1006, Placed(Field(checks[k].first, Field_Kind::Check, checks[k].second), k / 2 + 1, k % 2 + 1)));
  for (const kit::Field_Resource& f : {Button(kit::Id_Ok, "OK"), Button(kit::Id_Cancel, "Cancel"), Button(Set_Save, "Save settings")})
    d.Fields.push_back(f);
  return d;
}

// Collects menu, tool bar, pictures, tooltips and dialogs into one value. It draws pictures on the
// way, so it can run only once the kit is able to draw.
kit::Resources_Type Build_Resources() {
  kit::Resources_Type r;
  r.Menus.push_back(Main_Menu_Resource());
  kit::Toolbar_Resource bar{Main_Toolbar, {}};
  int32_t index = 0;
  for (const auto& [command, tooltip] : Toolbar_Buttons()) {
    // A separator has no picture and does not advance index, so the colours go on in turn across
    // the groups.
    if (command == 0) {
      bar.Buttons.push_back({0, "", ""});
      continue;
    }
    // The name links the two entries made below: the picture is stored under it and the button
    // refers to it, as "tb_40005" for command 40005. It stays unique as long as no command has two
    // buttons.
    const std::string icon = "tb_" + std::to_string(command);
    // A button with a blank tooltip is drawn from "Tool" and so shows "To".
    r.Icons.push_back({icon, Button_Icon(*tooltip ? tooltip : "Tool", index++)});
    bar.Buttons.push_back({command, icon, tooltip});
    // Blank tooltips are left out, so no empty string is registered for the external-program
    // buttons.
    if (*tooltip) r.Strings.push_back({command, tooltip});
  }
  r.Toolbars.push_back(bar);
  r.Dialogs = {Dimension_Dialog_Resource(), About_Resource(), Script_Resource(), Builder_Resource(), Buffer_Resource(),
               Settings_Resource()};
  return r;
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the pictures are drawn once.
// That first call must come after the kit has started.
const kit::Resources_Type& Kestbar_Resources() {
  static const kit::Resources_Type resources = Build_Resources();
  return resources;
}

}  // namespace kb
