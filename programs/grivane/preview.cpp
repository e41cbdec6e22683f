// preview.cpp
// Browse: a reflection file is chosen and the dialog filled from it, from its CIF items
// or from the first two lines of a powder or SHELX file.
#include "kit/dialogs.hpp"
#include "kit/selectors.hpp"
#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/text/file_units.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/cif_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/grivane/checker_window.hpp"
#include "kit/program_messages.hpp"

namespace gv {
namespace {

// Both preview lines are padded or cut to this many columns, so a key such as "CELL:" that starts
// beyond them is not found.
constexpr std::size_t Preview_Line_Length = 150;

/// Entry of the crystal-system list (from 1) for a group; 0 when its system has none.
int32_t System_Entry_Of_Group(const orvl::Space_Group_Type& group) {
  // An empty system is harmless here: substr from position 0 of an empty text gives an empty head,
  // and the function ends at 0.
  const std::string system = orvl::Trim_Text(group.Crystal_System);
  const std::string head = system.substr(0, 3);
  if (head == "Mon") return 1;
  if (head == "Ort") return 2;
  if (head == "Tet") return 3;
  // The library names the trigonal groups, on either axes, "Trigonal".
  if (head == "Rho" || system == "Trigonal") return 4;
  if (head == "Hex") return 5;
  if (head == "Cub") return 6;
  return 0;
}

// Uses the same numbering as System_Entry_Of_Group, because Preview_Cif puts either result into
// the same list. The two must change together. A text that matches none of the names exactly gives
// 0.
int32_t System_Entry_Of_Setting(const std::string& value) {
  if (value == "monoclinic") return 1;
  if (value == "orthorhombic") return 2;
  if (value == "tetragonal") return 3;
  if (value == "rhomboedric" || value == "trigonalh" || value == "trigonal" || value == "rhombohedral") return 4;
  if (value == "hexagonal") return 5;
  if (value == "cubic") return 6;
  return 0;
}

/// The text of `line` after `key`, or nothing when the key is not there.
std::optional<std::string> After(const std::string& line, std::string_view key) {
  // The first occurrence counts and case matters. The result runs to the end of the padded line,
  // so it may be all blanks without being nullopt.
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  return line.substr(at + key.size());
}

/// A CIF of reflections has no atoms, which the structure reader wants: its cell and
/// space group are then taken from their items alone.
void Cell_And_Group_Of_Reflection_Cif(const std::vector<std::string>& lines, orvl::Cell_Type& cell,
                                      orvl::Space_Group_Type& group) {
  const int32_t end = static_cast<int32_t>(lines.size());
  // Line numbers count from 1 here. `start` is set back to 1 before each search, so that each one
  // covers the whole file whatever the search before left in it.
  int32_t start = 1;
  orvl::Cell_Parameters p{};
  orvl::Get_CIF_Cell_Items(lines, start, end, p);
  orvl::Set_Cell_Metrics({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, cell);
  std::string symbol;
  start = 1;
  orvl::Get_CIF_Hall_Symbol(lines, start, end, symbol);
  orvl::Reset_Space_Group(group);
  // The Hall symbol is tried first, and the Hermann-Mauguin symbol is read only when the Hall
  // symbol is absent or refused. The group is reset again in between, so nothing of a failed Hall
  // attempt remains.
  if (!orvl::Strip_Text(symbol).empty()) {
    orvl::Set_SpaceGroup(orvl::Strip_Text(symbol), group, std::nullopt, std::nullopt, "HAL");
    if (!orvl::Symmetry_Error()) return;
  }
  start = 1;
  orvl::Get_CIF_HM_Symbol(lines, start, end, symbol);
  orvl::Reset_Space_Group(group);
  if (!orvl::Strip_Text(symbol).empty()) orvl::Set_SpaceGroup(orvl::Strip_Text(symbol), group);
  // A refused symbol leaves the reset group, not a partly set one.
  if (orvl::Symmetry_Error()) orvl::Reset_Space_Group(group);
}

void Preview_Cif(Grivane_Type& g, const std::string& path, const std::vector<std::string>& lines) {
  // Read_Reflection_Lines tests this flag before the format, so a flag left from an earlier powder
  // file would have the CIF read as a powder pattern.
  g.Settings.Powder_Data = false;
  kit::Put_Option(Id_Format, Format_Cif);
  Set_Single_Crystal_State();
  orvl::Cell_Type cell;
  orvl::Atom_Site_List_Type atoms;
  orvl::Readn_Set_Crystal_Structure(path, cell, g.Group, atoms, "CIF");
  if (orvl::Formats_Error()) Cell_And_Group_Of_Reflection_Cif(lines, cell, g.Group);
  // What the reader met or left (another structure block of the file) is said.
  else if (orvl::Formats_Warning())
    kit::Info_Message(orvl::Strip_Text(orvl::Formats_Warning_Text()) + " (" + path + ")");
  // The 2x before each number keeps the six values apart even when one fills its field. A length
  // of 5.43 becomes "5.43000" and an angle of 90 becomes "90.0000".
  const std::string text = orvl::Fortran_Write("(3(2x,f15.5),3(2x,f8.4))", cell.Cell_Len, cell.Cell_Ang);
  kit::Put_Text(Id_Cell, orvl::Strip_Text(text));
  // The space group decides the system. The cell setting item of the CIF is consulted only when
  // the group gives 0, and if that gives 0 too the list keeps its present choice.
  int32_t entry = System_Entry_Of_Group(g.Group);
  if (entry == 0) {
    std::string setting;
    Read_CIF_Item(lines, "symmetry", setting);
    entry = System_Entry_Of_Setting(setting);
  }
  if (entry != 0) kit::Put_Option(Id_System, entry);
  std::string wave;
  Read_CIF_Item(lines, "wave", wave);
  if (!orvl::Strip_Text(wave).empty()) {
    // A number in any form of CIF: "1.5406", "+1.5406", "1.5406(2)", "1.5406e+00".
    const orvl::CIF_Number_Type w = orvl::Read_CIF_Item_Number(wave);
    // A missing or "?" wavelength arrives here as empty and keeps the present setting, while a
    // word that is no number is reported and leaves the wavelength field unwritten. The 0 takes
    // the place of a line number, which Read_CIF_Item does not return.
    if (!w.Is_Number()) {
      kit::Error_Message(orvl::Not_A_Number_Text("The wavelength", orvl::Strip_Text(wave), 0, path));
      return;
    }
    g.Settings.Wavelength = w.Value;
  }
  kit::Put_Real(Id_Wavelength, g.Settings.Wavelength, "F12.5");
}

void Preview_Lines(Grivane_Type& g, const std::string& path, const std::vector<std::string>& lines) {
  Check_Settings_Type& s = g.Settings;
  if (lines.empty()) {
    kit::Error_Message("The file " + path + " is empty");
    return;
  }
  std::string line = orvl::Pad_Text(lines[0], Preview_Line_Length);
  if (line.find("Pattern") == std::string::npos) {
    s.Powder_Data = false;
    kit::Put_Option(Id_Format, Format_Shelx);
    Set_Single_Crystal_State();
    kit::Put_Real(Id_Sigma, s.Sigma_Factor);
  } else {
    s.Powder_Data = true;
    kit::Put_Option(Id_Format, Format_Powder);
    Set_Powder_State();
    kit::Put_Real(Id_Max_Angle, s.Max_Angle);
    kit::Put_Real(Id_Fwhm, s.Fwhm_Factor);
  }
  kit::Put_Real(Id_Threshold, s.Threshold_Percent);
  if (const auto lambda = After(line, "Lambda:")) {
    // From here `line` holds only what follows "Lambda:", so "CELL:" is then looked for behind it.
    // With "Lambda: 1.5406 CELL: 5.43 ..." the read takes 1.5406 and the cell text is still found.
    line = *lambda;
    float w = 0.0f;
    if (orvl::List_Read(line, w) == orvl::Iostat_OK) {
      s.Wavelength = w;
      kit::Put_Real(Id_Wavelength, w, "F12.4");
    } else if (const std::string word = orvl::First_Non_Number_Word(line, orvl::Number_Rule::List_Directed, 1).Word;
               !word.empty()) {
      kit::Error_Message(orvl::Not_A_Number_Text("The wavelength", word, 1, path));
      return;
    }
  }
  if (const auto cell = After(line, "CELL:")) kit::Put_Text(Id_Cell, orvl::Strip_Text(*cell));
  if (lines.size() < 2) return;
  const std::string second = orvl::Pad_Text(lines[1], Preview_Line_Length);
  std::string symbol;
  if (const auto spgr = After(second, "SPGr:")) {
    const std::string text = orvl::Strip_Text(*spgr);
    // Only text before an arrow counts as the symbol: "P n m a <-- Pbnm" gives "P n m a". Without
    // an arrow the symbol stays empty and the system list is not touched.
    if (const std::size_t arrow = text.find("<-"); arrow != std::string::npos)
      symbol = orvl::Strip_Text(text.substr(0, arrow));
  }
  if (symbol.empty()) return;
  orvl::Set_Spgr_Info_Table();
  orvl::Set_SpaceGroup(symbol, g.Group);
  if (orvl::Symmetry_Error()) return;
  if (const int32_t entry = System_Entry_Of_Group(g.Group); entry != 0) kit::Put_Option(Id_System, entry);
}

}  // namespace

void Preview_Reflection_File(Grivane_Type& g) {
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = "Load Reflections File";
  request.Filter = "Reflections File|*.hkl;*.cif|";
  request.Change_Folder = true;
  const std::vector<std::string> chosen = kit::Ask_File(request);
  // No file chosen: the settings and the dialog stay as they were.
  if (chosen.empty()) return;
  kit::Select_Dialog(Dialog_Checker);
  const std::string path = orvl::Strip_Text(chosen[0]);
  kit::Put_Text(Id_Reflection_File, path);
  Check_Settings_Type& s = g.Settings;
  s.Reflection_File = Bare_File_Name(path);
  const std::string lower = orvl::Lower_Case(s.Reflection_File);
  const std::size_t dot = lower.rfind('.');
  // The last dot decides, in either case: "Run1.CIF" is a CIF, "run1.cif.hkl" is not.
  g.Cif_Chosen = dot != std::string::npos && lower.substr(dot) == ".cif";
  s.Code_Name = orvl::Strip_Text(kit::Get_Text(Id_Code_Name));
  if (s.Code_Name.empty()) {
    const std::size_t first_dot = lower.find('.');
    // A code name already in the dialog is kept. Otherwise it is the lower-case name up to the
    // first dot, so "Quartz.v2.hkl" gives "quartz", and a name without a dot gives an empty one.
    s.Code_Name = first_dot == std::string::npos ? std::string() : lower.substr(0, first_dot);
    kit::Put_Text(Id_Code_Name, s.Code_Name);
  }
  // The file is opened by its full name: names keep their case on this system.
  std::vector<std::string> lines;
  if (!Read_Text_Lines(path, lines)) {
    kit::Error_Message(orvl::Unread_File_Text(path, "Error opening the file: " + path));
    return;
  }
  if (g.Cif_Chosen) Preview_Cif(g, path, lines);
  else Preview_Lines(g, path, lines);
}

}  // namespace gv
