// resources.cpp
// Menu 30001, toolbar 30101 with its drawn 16 x 16 icons, the string table of the
// tooltips, and dialog 101: the input of a tessivar run.
#include "kit/graphics.hpp"
#include "kit/resources.hpp"
#include "programs/gtessivar/gtessivar.hpp"

namespace gtessivar {
namespace {

using kit::Cell_Kind;
using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Placed;

// Builds the toolbar pictures as pairs of a name and a drawn tile. The toolbar refers to them by
// these exact strings, so a name changed here must change there too. Some tiles share a mark, as
// new, open, view and edit do with Page, and differ only in colour.
std::vector<kit::Icon_Resource> Icons() {
  return {{"gt_new", kit::Tile_Icon(kit::Rgb(60, 120, 200), kit::Tile_Mark::Page)},
          {"gt_open", kit::Tile_Icon(kit::Rgb(200, 150, 40), kit::Tile_Mark::Page)},
          {"gt_save", kit::Tile_Icon(kit::Rgb(40, 140, 70), kit::Tile_Mark::Plus)},
          {"gt_save_as", kit::Tile_Icon(kit::Rgb(40, 110, 110), kit::Tile_Mark::Plus)},
          {"gt_run", kit::Tile_Icon(kit::Rgb(30, 150, 30), kit::Tile_Mark::Run)},
          {"gt_view", kit::Tile_Icon(kit::Rgb(110, 80, 160), kit::Tile_Mark::Page)},
          {"gt_help", kit::Tile_Icon(kit::Rgb(70, 70, 200), kit::Tile_Mark::Plus)},
          {"gt_edit", kit::Tile_Icon(kit::Rgb(150, 100, 60), kit::Tile_Mark::Page)},
          {"gt_quit", kit::Tile_Icon(kit::Rgb(190, 40, 40), kit::Tile_Mark::Cross)}};
}

kit::Field_Resource Check(int32_t id, std::string caption) { return Field(id, Field_Kind::Check, std::move(caption)); }

// Describes the input form. Fields that need columns, limits or a radio group are completed as
// locals first, then laid out with the plain ones in the list at the end.
kit::Dialog_Resource Input_Dialog() {
  kit::Dialog_Resource d{Dialog_Input, "Tessivar Gui Interface", 720, 620, {}};
  kit::Field_Resource kvec = Field(Id_Kvec, Field_Kind::Grid, "K-Vector");
  // F9.5 gives nine characters with five decimals, so 0.5 appears as 0.50000 after two blanks.
  kvec.Columns = {kit::Column("kx", Cell_Kind::Real, "F9.5"), kit::Column("ky", Cell_Kind::Real, "F9.5"),
                  kit::Column("kz", Cell_Kind::Real, "F9.5")};
  // One row is enough because the input holds a single k vector of three components.
  kvec.Rows = 1;
  kit::Field_Resource bz = Field(Id_BZ_Label, Field_Kind::Text, "Brillouin Zone Label:");
  kit::Field_Resource polar = Field(Id_Polar, Field_Kind::Radio, "Polar Vector");
  // Both radio buttons carry group 1, which makes them alternatives. Axial is stored as Polar = 0,
  // and Basir_Line then adds AXIAL to the BASIR line.
  polar.Group = 1;
  kit::Field_Resource axial = Field(Id_Axial, Field_Kind::Radio, "Axial Vector");
  axial.Group = 1;
  kit::Field_Resource spin = Field(Id_N_Atoms, Field_Kind::Spin, "Number of Atoms:");
  // Zero atoms is a valid input: Atom_Lines then writes nothing.
  spin.Min = 0;
  // The same Max_Atoms bounds Input_Problems and Read_Smb_Lines, so the limit has to stay common
  // to all three.
  spin.Max = Max_Atoms;
  kit::Field_Resource atoms = Field(Id_Atoms, Field_Kind::Grid, "Atoms");
  // With explicit sublattices the symbol holds site and number, such as Fe_1, and Site_Of keeps
  // the part before the first underscore. The coordinates use the F9.5 with which the ATOM and
  // sublattice lines are written.
  atoms.Columns = {kit::Column("Symbol", Cell_Kind::Text), kit::Column("x/a", Cell_Kind::Real, "F9.5"),
                   kit::Column("y/a", Cell_Kind::Real, "F9.5"), kit::Column("z/a", Cell_Kind::Real, "F9.5")};
  atoms.Rows = 3;
  // The two PIR boxes are independent checks, so both can be ticked; Block_Kind and Block_Lines
  // then take the full group. The group text serves two keywords: Group_Line writes GEN when it
  // contains a comma, as in x,y,z;-x,-y,z, and SPGR otherwise.
  d.Fields = {
      Placed(Field(Id_Code, Field_Kind::Text, "Code of files:"), 1, 1, 1, 2),
      Placed(Field(Id_Working_Dir, Field_Kind::Text, "Working Directory:"), 2, 1, 1, 1),
      Placed(Field(Id_Browse, Field_Kind::Push_Button, "Browse..."), 2, 2),
      Placed(Field(Id_Title, Field_Kind::Text, "Title:"), 3, 1, 1, 2),
      Placed(Field(Id_Group, Field_Kind::Text, "SpaceGroup (HM/Hall symbols) or generators separated by \";\""), 4, 1,
             1, 2),
      Placed(kvec, 5, 1),
      Placed(bz, 5, 2),
      Placed(polar, 6, 1),
      Placed(axial, 6, 2),
      Placed(Check(Id_Full_PIR, "Full Physically Irreps (PIR)"), 7, 1),
      Placed(Check(Id_Extended_LG, "Extended Little Group (PIR)"), 7, 2),
      Placed(Check(Id_Explicit_Subl, "Explicit Sublattices"), 8, 1),
      Placed(Check(Id_In_Cell, "Atoms in unit cell"), 8, 2),
      Placed(spin, 9, 1),
      Placed(Check(Id_Short_Output, "Short Output"), 9, 2),
      Placed(atoms, 10, 1, 1, 2),
      Field(Id_Help_Button, Field_Kind::Push_Button, "Help"),
  };
  return d;
}

}  // namespace

// Gathers menu, toolbar, strings, icons and dialog in one local object and registers them together
// in the last call, so anything new must be added to it before that.
void Use_Gtessivar_Resources() {
  kit::Resources_Type r;
  // The File menu's Exit and the top-level Exit have different command ids, so each needs its own
  // handling; the toolbar's quit button shares the id of the latter.
  r.Menus.push_back(
      {Menu_Main,
       {kit::Popup_Item("File", {Command_Item(Cmd_New, "New", "New Data"), Command_Item(Cmd_Open, "Open...", "Open file"),
                                 Command_Item(Cmd_Save, "Save", "Save data"),
                                 Command_Item(Cmd_Save_As, "Save as ...", "Save data as..."), kit::Separator_Item(),
                                 Command_Item(Cmd_File_Exit, "Exit", "Exit of the  program")}),
        Command_Item(Cmd_Run, "Run", "Run Calculations"),
        kit::Popup_Item("Results", {Command_Item(Cmd_Qnr, "QNR Files", "View a QNR extension files"),
                                    Command_Item(Cmd_Ks, "KS Files", "View a KS extenxion files")}),
        Command_Item(Cmd_Help, "Help", "Help"), Command_Item(Cmd_Exit, "Exit", "Quit of the Program")}});
  // Each button gives its command id, the name of its icon in Icons() and its tooltip; the entries
  // with id 0 stand between the groups of buttons.
  r.Toolbars.push_back({Toolbar_Main,
                        {{Cmd_New, "gt_new", "New Data"},
                         {Cmd_Open, "gt_open", "Open File"},
                         {Cmd_Save, "gt_save", "Save data on File"},
                         {Cmd_Save_As, "gt_save_as", "Save Data File as..."},
                         {0, "", ""},
                         {Cmd_Run, "gt_run", "Run Tessivar program"},
                         {Cmd_View_Results, "gt_view", "View results of Tessivar calculations"},
                         {0, "", ""},
                         {Cmd_Help, "gt_help", "Help"},
                         {Cmd_Edit_Input, "gt_edit", "Edit current input file"},
                         {0, "", ""},
                         {Cmd_Exit, "gt_quit", "Quit of program"}}});
  // Keyed by the command ids of the buttons, with the same texts as in the toolbar above: a
  // reworded tooltip has to be changed in both places.
  r.Strings = {{Cmd_Run, "Run Tessivar program"},
               {Cmd_Help, "Help"},
               {Cmd_Exit, "Quit of program"},
               {Cmd_New, "New Data"},
               {Cmd_Open, "Open File"},
               {Cmd_Save, "Save data on File"},
               {Cmd_Save_As, "Save Data File as..."},
               {Cmd_View_Results, "View results of Tessivar calculations"},
               {Cmd_Edit_Input, "Edit current input file"}};
  r.Icons = Icons();
  r.Dialogs = {Input_Dialog()};
  kit::Use_Resources(r);
}

}  // namespace gtessivar
