// imports.cpp
// New control files from structures: a CIF file, a SHELX .ins or .res file, or a small
// keyword text file ("title", "cell", "spgr" and "atom" lines) becomes a model of one
// pattern and one phase on the refinement program's defaults. The file is chosen in a
// selector whose folder becomes the working folder; the code becomes the file's path
// without its extension, so that Save writes the control file beside it.
#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/control_file/control_file.hpp"
#include "kit/program_messages.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using ks::Atom_Slot::Beta11;

constexpr const char* Import_Title = "Kestrane Editor Files";
constexpr const char* Not_Found = "The required input file wasn't found";
constexpr const char* No_Lines = "No lines could be read";
constexpr std::size_t Import_Line_Width = 80;

/// Lines of `file`, cut to 80 characters; empty when it does not exist, is empty or cannot be
/// read, `failure` then the reason of a file there that could not be opened or read whole.
std::vector<std::string> Import_Lines(const std::string& file, std::string& failure) {
  std::int32_t n = 0;
  failure.clear();
  orvl::Count_File_Lines(file, n);
  std::vector<std::string> lines;
  if (n >= 1) orvl::Read_File_Lines(file, n, lines);
  if (orvl::Text_Error()) {
    failure = orvl::Strip_Text(orvl::Text_Error_Text());
    lines.clear();
  }
  for (std::string& l : lines) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > Import_Line_Width) l.resize(Import_Line_Width);
  }
  return lines;
}

/// The defaults with one pattern and one phase that contributes to it, in place of the model
/// shown (set aside while the template is open).
void One_Pattern_One_Phase(Pelquin_Type& e) {
  Set_Model_Aside(e);
  Allocate_Model(*e.Run);
  One_Phase_Model(*e.Run);
}

/// The species of a CIF scattering symbol: digits and charge signs blanked (Fe3+ is Fe).
std::string Species_Of(const orvl::Atom_Site_Type& a) {
  std::string s = orvl::Strip_Text(a.Scat_Symbol);
  if (s.empty()) s = orvl::Strip_Text(a.Chem_Symbol);
  for (char& c : s)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-') c = ' ';
  return orvl::Strip_Text(s).substr(0, 4);
}

/// Phase 1 from a structure read by the library: title and name, cell, group, atoms.
/// `species` gives the atom type of each atom.
template <class Species>
void Fill_Phase(Pelquin_Type& e, const std::string& title, const orvl::Cell_Type& cell,
                const orvl::Space_Group_Type& group, const orvl::Atom_Site_List_Type& atoms, Species&& species) {
  ks::Run_Type& run = *e.Run;
  ks::Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
  ph.Name = orvl::Strip_Text(title).substr(0, 164);
  run.Model.RUN_ITEMS.Title = ("COMM " + orvl::Strip_Text(title)).substr(0, 150);
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2],
                                                     cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]};
  if (orvl::HM_Setting_Row(group.HM_Symbol) > 0) ph.Space_Group_Symbol = orvl::Trim_Text(group.HM_Symbol).substr(0, 20);
  else ks::Set_Listed_Operators(ph, group);
  const std::int32_t nat = std::max(atoms.Atom_Count, 0);
  run.Model.NATM(1) = nat;
  for (std::int32_t i = 1; i <= nat; ++i) {
    const orvl::Atom_Site_Type& a = atoms.Atoms[static_cast<std::size_t>(i - 1)];
    ks::Atom_Data_Type& at = run.Model.Atom_Data_Set(i);
    at.Label = orvl::Strip_Text(a.Label).substr(0, 6);
    at.Typ = species(a);
    auto v = [&](std::int32_t s) -> float& { return run.Model.ATOM_PARAMS(i, s).Value; };
    v(ks::Atom_Slot::X) = a.Pos[0];
    v(ks::Atom_Slot::Y) = a.Pos[1];
    v(ks::Atom_Slot::Z) = a.Pos[2];
    v(ks::Atom_Slot::Occ) = a.Occ;
    if (orvl::Strip_Text(a.Thermal_Kind) == "aniso") {
      at.Items.N_t = 2;
      v(ks::Atom_Slot::Biso) = 0.0f;
      const std::string kind = orvl::Strip_Text(a.Aniso_Kind);
      const orvl::Tensor_Six beta = kind == "beta"   ? a.Aniso
                                    : kind == "u_ij" ? orvl::U_To_Beta(a.Aniso, cell)
                                                     : orvl::B_To_Beta(a.Aniso, cell);
      for (std::int32_t k = 0; k < 6; ++k) v(Beta11 + k) = beta[static_cast<std::size_t>(k)];
    } else {
      at.Items.N_t = 0;
      v(ks::Atom_Slot::Biso) = a.Biso < 0.0f ? 1.0f : a.Biso;
    }
  }
}

/// A structure file as the importers read it: its name, its lines and the structure.
struct Source_Type {
  std::string File;
  std::vector<std::string> Lines;
  orvl::Cell_Type Cell;
  orvl::Space_Group_Type Group;
  orvl::Atom_Site_List_Type Atoms;
};

/// The file `chosen`, else the first file {code}{ext} of `exts` that exists, read with the
/// library's reader of `mode` (`kind` names the files it reads); false with the message shown
/// naming the file (a missing file also clears the code).
bool Read_Source(Pelquin_Type& e, const std::string& chosen, std::initializer_list<const char*> exts,
                 const char* mode, const char* kind, Source_Type& src) {
  const std::string code = orvl::Trim_Text(e.State.Code);
  std::string looked_for;
  if (!chosen.empty()) {
    looked_for = chosen;
    if (kit::File_Attributes(chosen).Exists) src.File = chosen;
  }
  for (const char* ext : exts) {
    if (!chosen.empty() || !src.File.empty()) break;
    looked_for += (looked_for.empty() ? "" : " or ") + code + ext;
    if (kit::File_Attributes(code + ext).Exists) src.File = code + ext;
  }
  if (src.File.empty()) {
    kit::Error_Message(std::string(Not_Found) + ": " + looked_for);
    e.State.Code.clear();
    return false;
  }
  std::string failure;
  src.Lines = Import_Lines(src.File, failure);
  if (src.Lines.empty()) {
    kit::Error_Message(std::string(No_Lines) + " from " + src.File + ": " + (failure.empty() ? "it is empty" : failure));
    return false;
  }
  orvl::Readn_Set_Crystal_Structure(src.File, src.Cell, src.Group, src.Atoms, mode);
  if (orvl::Formats_Error()) {
    kit::Error_Message("The file " + src.File + " cannot be read as a " + kind + " file: " +
                       orvl::Strip_Text(orvl::Formats_Error_Text()));
    return false;
  }
  // The readers take what they find: a file of another kind gives a structure without a cell.
  if (!std::all_of(src.Cell.Cell_Len.begin(), src.Cell.Cell_Len.end(), [](float a) { return a > 0.0f; })) {
    kit::Error_Message("The file " + src.File + " cannot be read as a " + kind + " file: it gives no cell" +
                       (std::string(kind) == "SHELX" ? " (no CELL instruction)" : ""));
    return false;
  }
  if (src.Atoms.Atom_Count > ks::NATS) {
    kit::Error_Message("The structure of " + src.File + " has " + std::to_string(src.Atoms.Atom_Count) +
                      " atoms: a control file holds at most " + std::to_string(ks::NATS));
    return false;
  }
  // What the reader met or left (another structure block of the file) is said.
  if (orvl::Formats_Warning())
    kit::Info_Message(orvl::Strip_Text(orvl::Formats_Warning_Text()) + " (" + src.File + ")");
  return true;
}

/// The selector of an import; the chosen path, or blank when cancelled. The folder and the
/// code of the editor follow the chosen path.
std::string Choose_Import(Pelquin_Type& e, const std::string& start, const char* filter) {
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = Import_Title;
  request.Filter = filter;
  request.Name = start;
  request.Change_Folder = true;
  const std::vector<std::string> chosen = kit::Ask_File(request);
  if (chosen.empty()) return "";
  e.State.Settings.LastDirectory = Folder_Of_Path(chosen.front(), e.State.Settings.Separator);
  e.State.Code = Code_Of_Path(chosen.front());
  e.State.PCR_OF_MODEL = false;  // the model of the import is not the control file of that name
  return chosen.front();
}


}  // namespace

void Set_Model_Aside(Pelquin_Type& e) {
  if (!e.Keep_Replaced_Model || e.Kept_Run) return;
  e.Kept_Run = std::move(e.Run);
  e.Run = New_Editor_Run();
}

bool READ_CIF_FILE(Pelquin_Type& e, const std::string& chosen) {
  Source_Type src;
  if (!Read_Source(e, chosen, {".cif"}, "CIF", "CIF", src)) return false;
  std::string title;
  std::int32_t start = 1;
  orvl::Get_CIF_Title(src.Lines, start, static_cast<std::int32_t>(src.Lines.size()), title);
  One_Pattern_One_Phase(e);
  Fill_Phase(e, title, src.Cell, src.Group, src.Atoms, Species_Of);
  Enable_File_Commands(true);
  return true;
}

bool READ_SHELX_FILE(Pelquin_Type& e, const std::string& chosen) {
  Source_Type src;
  if (!Read_Source(e, chosen, {".ins", ".res"}, "SHX", "SHELX", src)) return false;
  const auto n = static_cast<std::int32_t>(src.Lines.size());
  std::string title;
  std::int32_t start = 1;
  orvl::Get_SHELX_Title(src.Lines, start, n, title);
  orvl::Cell_Parameters values{};
  float wavelength = 0.0f;
  start = 1;
  orvl::Get_SHELX_Cell(src.Lines, start, n, values, nullptr, &wavelength);
  One_Pattern_One_Phase(e);
  Fill_Phase(e, title, src.Cell, src.Group, src.Atoms,
             [](const orvl::Atom_Site_Type& a) { return orvl::Strip_Text(a.Chem_Symbol).substr(0, 2); });
  ks::Pattern_Items_Type& p = e.Run->Model.Pattern_Data_Set(1).Items;
  p.Lambda1 = p.Lambda2 = wavelength;
  p.Lambda_Weight = {1.0f, 1.0f};
  Enable_File_Commands(true);
  return true;
}

bool READ_ASCII_FILE(Pelquin_Type& e, const std::string& path) {
  const std::string file = orvl::Trim_Text(path);
  std::string failure;
  const std::vector<std::string> lines = Import_Lines(file, failure);
  if (lines.empty()) {
    kit::Error_Message(std::string(No_Lines) + " from " + file +
                       (!failure.empty() ? ": " + failure : kit::File_Attributes(file).Exists ? ": it is empty" : ": it is not there"));
    return false;
  }
  const auto n = static_cast<std::int32_t>(lines.size());
  std::string text;
  std::int32_t first = 1;
  orvl::Read_Keyword_Text(orvl::Lines_Opened_By(lines, "title"), first, n, "title", text);
  std::vector<float> values;
  std::vector<std::int32_t> ints;
  std::int32_t count = 0;
  first = 1;
  std::string cell_text;
  const std::vector<std::string> cell_lines = orvl::Lines_Opened_By(lines, "cell");
  orvl::Read_Keyword_Values(cell_lines, first, n, "cell", values, ints, count, ' ', cell_text);
  // A word of the cell or of an atom that is no number ("0.5x", "0.5.3", "abc") before its
  // comment refuses the file at its line.
  const auto no_number = [&](std::int32_t line, std::string_view numbers) {
    if (!orvl::Text_Error()) return false;
    const std::string word =
        orvl::First_Non_Number_Word(numbers.substr(0, numbers.find_first_of("!#")), orvl::Number_Rule::Getnum).Word;
    if (word.empty()) return false;
    kit::Error_Message(orvl::Not_A_Number_Text("The value", word, line, file));
    return true;
  };
  if (no_number(orvl::Find_Keyword_Line(cell_lines, 1, n, "cell"), cell_text)) return false;
  if (count != 6) {
    // The defaults with the title, one pattern and one phase: the user sees what was read.
    One_Pattern_One_Phase(e);
    e.Run->Model.RUN_ITEMS.Title = ("COMM " + orvl::Strip_Text(text)).substr(0, 150);
    kit::Error_Message("Cannot read Cell parameters! (" + file + ")");
    return false;
  }
  std::string symbol;
  first = 1;
  orvl::Read_Keyword_Text(orvl::Lines_Opened_By(lines, "spgr"), first, n, "spgr", symbol);
  symbol = orvl::Strip_Text(symbol).substr(0, 20);
  orvl::Space_Group_Type group;
  orvl::Set_SpaceGroup(symbol, group);
  if (orvl::Symmetry_Error()) {
    kit::Error_Message("The space group " + symbol + " of " + file + " cannot be built: " +
                      orvl::Strip_Text(orvl::Symmetry_Error_Text()));
    return false;
  }
  // The atoms first: a file with more than the model's list holds gives no model.
  struct Keyword_Atom {
    std::string Label, Species;
    std::array<float, 5> Values{};
    std::int32_t Count = 0;
  };
  const std::array<float, 6> cell = {values[0], values[1], values[2], values[3], values[4], values[5]};
  std::vector<Keyword_Atom> atoms;
  for (std::int32_t line = 1; line <= n; ++line) {
    std::string rest = orvl::Strip_Text(lines[static_cast<std::size_t>(line - 1)]);
    if (orvl::Lower_Case(rest.substr(0, 4)) != "atom" || (rest.size() > 4 && rest[4] != ' ')) continue;
    rest = orvl::Strip_Text(rest.substr(4));
    Keyword_Atom a;
    std::int32_t left = 0;
    orvl::Cut_First_Word(rest, left, a.Label);
    orvl::Cut_First_Word(rest, left, a.Species);
    orvl::GETNUM(rest, values, ints, count);
    if (no_number(line, rest)) return false;
    if (count < 3) continue;
    if (static_cast<std::int32_t>(atoms.size()) >= ks::NATS) {
      kit::Error_Message("The file " + file + " has more than " + std::to_string(ks::NATS) + " atoms (line " +
                        std::to_string(line) + "): a control file holds at most " + std::to_string(ks::NATS));
      return false;
    }
    a.Count = count;
    for (std::int32_t k = 0; k < std::min(count, 5); ++k) a.Values[static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(k)];
    atoms.push_back(std::move(a));
  }
  One_Pattern_One_Phase(e);
  ks::Run_Type& run = *e.Run;
  run.Model.RUN_ITEMS.Title = ("COMM " + orvl::Strip_Text(text)).substr(0, 150);
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = cell;
  run.Model.Phase_Data_Set(1).Space_Group_Symbol = symbol;
  std::int32_t nat = 0;
  for (const Keyword_Atom& a : atoms) {
    ++nat;
    ks::Atom_Data_Type& at = run.Model.Atom_Data_Set(nat);
    at.Label = orvl::Strip_Text(a.Label).substr(0, 6);
    at.Typ = orvl::Strip_Text(a.Species).substr(0, 2);
    at.Items.N_t = 0;
    auto v = [&](std::int32_t s) -> float& { return run.Model.ATOM_PARAMS(nat, s).Value; };
    v(ks::Atom_Slot::X) = a.Values[0];
    v(ks::Atom_Slot::Y) = a.Values[1];
    v(ks::Atom_Slot::Z) = a.Values[2];
    v(ks::Atom_Slot::Biso) = a.Count >= 4 ? a.Values[3] : 1.0f;
    v(ks::Atom_Slot::Occ) = a.Count >= 5 ? a.Values[4] : 1.0f;
  }
  run.Model.NATM(1) = nat;
  Enable_File_Commands(true);
  return true;
}

namespace {

/// An import: the file chosen, read by `read`; a file refused goes back to the model's place.
template <class Read>
Import_Outcome Import_File(Pelquin_Type& e, const char* filter, Read&& read) {
  const Model_Place_Type place = Model_Place(e);
  const std::string chosen = Choose_Import(e, Selector_Folder(e), filter);
  if (chosen.empty()) return Import_Outcome::Cancelled;
  const bool taken = read(chosen);
  if (!taken) Back_To_Place(e, place);
  Show_Status_Bar(e);
  return taken ? Import_Outcome::Read : Import_Outcome::Refused;
}

}  // namespace

Import_Outcome IMPORT_CIF_FILE(Pelquin_Type& e) {
  return Import_File(e, "Crystallographic Input File|*.cif|", [&e](const std::string& f) { return READ_CIF_FILE(e, f); });
}

Import_Outcome IMPORT_SHELX_FILE(Pelquin_Type& e) {
  return Import_File(e, "SHELX Input File|*.ins;*.res|", [&e](const std::string& f) { return READ_SHELX_FILE(e, f); });
}

Import_Outcome IMPORT_ASCII_FILE(Pelquin_Type& e) {
  return Import_File(e, "Ascii Input File|*.*|", [&e](const std::string& f) { return READ_ASCII_FILE(e, f); });
}

}  // namespace pelquin
