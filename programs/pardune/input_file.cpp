// input_file.cpp
// The calculator's input file: the structure lines of a QKD file (or a CIF file) with the
// calculator's own keywords, which are read wherever they stand in the file; the writer of
// the file and of the SrTiO3 template.
#include <filesystem>

#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pardune/pardune.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace pd {

namespace {

namespace fs = std::filesystem;

const std::string Input_Filter = "Powder Pattern Calculation File|*.qkd;*.cif|";

/// Columns `from` to 80 (from 1) of a line, as far as it reaches.
std::string Columns(const std::string& line, std::size_t from) {
  if (line.size() < from) return {};
  return line.substr(from - 1, 81 - from);
}

/// Values of a keyword read in free form; all of them keep their defaults on a failure (a
/// line cut short). A word among them that is no number ("0.5x", "0.5.3", "abc") is no
/// failure to pass over: it is returned, the values left as they were.
template <class... A>
std::string Read_Or_Default(const std::string& text, const std::tuple<A...>& defaults, A&... values) {
  if (std::string word = orvl::First_Non_Number_Word(text, orvl::Number_Rule::List_Directed, sizeof...(A)).Word;
      !word.empty())
    return word;
  if (orvl::List_Read(text, values...) != orvl::Iostat_OK) std::tie(values...) = defaults;
  return {};
}

std::string Text_From(const std::string& raw, std::size_t column, std::size_t length) {
  std::string t = orvl::Trim_Text(orvl::Adjust_Left(raw.size() >= column ? raw.substr(column - 1) : std::string()));
  if (t.size() > length) t.resize(length);
  return orvl::Trim_Text(t);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

std::string Scan_Keywords(Pardune_Type& p, const std::vector<std::string>& lines, const std::string& file) {
  Pattern_Conditions_Type& c = p.Conditions;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string raw = lines[n];
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = orvl::Adjust_Left(orvl::Upper_Case(raw));
    const std::string key = orvl::Trim_Text(line.substr(0, std::min<std::size_t>(7, line.size())));
    // The values as written, so that a refusal shows the word as the file holds it.
    const std::string written = orvl::Adjust_Left(raw);
    std::string bad;
    if (key == "TITLE") {
      c.Title = Text_From(raw, 6, Title_Length);
    } else if (key == "JOBTYPE") {
      const std::string t = Text_From(raw, 8, 80);
      c.Job = !t.empty() && (t[0] == 'N' || t[0] == 'n') ? Job_Kind::Neutrons : Job_Kind::Xrays;
    } else if (key == "LAMBDA") {
      bad = Read_Or_Default(Columns(written, 7), std::tuple{1.56f}, c.Lambda);
    } else if (key == "UVWX") {
      bad = Read_Or_Default(Columns(written, 7), std::tuple{0.02f, -0.02f, 0.12f, 0.0015f}, c.U, c.V, c.W, c.X);
    } else if (key == "PATTERN") {
      bad = Read_Or_Default(Columns(written, 8), std::tuple{1.0f, 0.05f, 140.0f}, c.Thmin, c.Step, c.Thmax);
    } else if (key == "BACKGD") {
      bad = Read_Or_Default(Columns(written, 7), std::tuple{20.0f}, p.Background);
    } else if (key == "SIZE_LG") {
      bad = Read_Or_Default(Columns(written, 8), std::tuple{4900.0f, 4900.0f}, c.Ls, c.Gs);
    } else if (key == "REFLIST") {
      p.Save_Reflections = true;
    } else if (key == "SUPCEL") {
      std::array<int32_t, 3> n{};
      std::string flag;
      bad = orvl::First_Non_Number_Word(Columns(written, 7), orvl::Number_Rule::List_Directed, 3).Word;
      if (bad.empty() && orvl::List_Read(Columns(line, 7), n[0], n[1], n[2], flag) == orvl::Iostat_OK && !flag.empty()) {
        p.Supercell = n;
        p.Supercell_On = true;
        if (flag[0] == 'Y') p.Save_Atoms = true;
      }
    } else if (key == "RANDOMB") {
      bad = Read_Or_Default(Columns(written, 8), std::tuple{0.5f}, p.Random_Distortion);
    } else if (key == "POWFILE") {
      // The name is kept whole, as Save writes it: a name cut short would send the pattern to
      // another file.
      p.Pattern_File = Pattern_File_Name(Text_From(raw, 8, std::string::npos), orvl::Split_Path(p.Base_Name).name);
    }
    if (!bad.empty()) return orvl::Not_A_Number_Text(key, bad, static_cast<int64_t>(n + 1), file);
  }
  return {};
}

std::vector<std::string> Input_File_Lines(const Pardune_Type& p) {
  const Pattern_Conditions_Type& c = p.Conditions;
  std::vector<std::string> l;
  l.push_back("Title  " + orvl::Trim_Text(c.Title));
  l.push_back("Cell " + orvl::Fortran_Write("(3f10.4,3f10.2)", p.Cell.Cell_Len[0], p.Cell.Cell_Len[1],
                                            p.Cell.Cell_Len[2], p.Cell.Cell_Ang[0], p.Cell.Cell_Ang[1],
                                            p.Cell.Cell_Ang[2]));
  std::string symbol = orvl::Trim_Text(p.SpG.HM_Symbol);
  if (symbol.size() > 20) symbol.resize(20);
  l.push_back("Spgr " + symbol);
  l.push_back(c.Job == Job_Kind::Neutrons ? "Jobtype   Neutrons" : "Jobtype   X-rays");
  l.push_back("Lambda " + orvl::Fortran_Write("(f12.5)", c.Lambda));
  l.push_back("UVWX " + orvl::Fortran_Write("(4f15.5)", c.U, c.V, c.W, c.X));
  l.push_back("Pattern " + orvl::Fortran_Write("(3f12.2)", c.Thmin, c.Step, c.Thmax));
  l.push_back("Backgd " + orvl::Fortran_Write("(f12.3)", p.Background));
  l.push_back("Size_LG " + orvl::Fortran_Write("(2f10.2)", c.Ls, c.Gs));
  if (p.Save_Reflections) l.push_back("Reflist ");
  if (p.Supercell_On) {
    l.push_back("SupCel " + orvl::Fortran_Write("(3i4)", p.Supercell[0], p.Supercell[1], p.Supercell[2]) +
                (p.Save_Atoms ? "    Y" : "    N"));
    l.push_back("RandomB " + orvl::Fortran_Write("(f12.3)", p.Random_Distortion));
  }
  for (int32_t i = 0; i < p.Atoms.Atom_Count; ++i) {
    const orvl::Atom_Site_Type& a = p.Atoms.Atoms[static_cast<std::size_t>(i)];
    l.push_back("Atom " + orvl::Pad_Text(a.Label.substr(0, 8), 8) + "  " +
                orvl::Adjust_Right(orvl::Pad_Text(a.Chem_Symbol.substr(0, 2), 2)) +
                orvl::Fortran_Write("(3f14.4,2f12.4)", a.Pos[0], a.Pos[1], a.Pos[2], a.Biso, a.Occ));
  }
  return l;
}

std::vector<std::string> Template_Lines(const Pardune_Type& p) {
  const Pattern_Conditions_Type& c = p.Conditions;
  return {"Title  Powder diffraction pattern calculation for SrTiO3",
          "Cell     3.900   3.900  3.900   90.0  90.0  90.0",
          "Spgr  P m -3 m",
          "Jobtype   neutrons",
          "Lambda " + orvl::Fortran_Write("(f12.5)", c.Lambda),
          "UVWX " + orvl::Fortran_Write("(4f15.5)", c.U, c.V, c.W, c.X),
          "Pattern " + orvl::Fortran_Write("(3f12.2)", c.Thmin, c.Step, c.Thmax),
          "Backgd " + orvl::Fortran_Write("(f12.3)", p.Background),
          "Size_LG " + orvl::Fortran_Write("(2f10.2)", c.Ls, c.Gs),
          "POWfile " + orvl::Trim_Text(p.Pattern_File),
          "Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   1.000",
          "Atom   Ti   Ti   0.0000  0.0000  0.0000  0.3400   1.000",
          "Atom   O    O    0.5000  0.0000  0.0000  0.5300   3.000"};
}

void Read_Input_File(Pardune_Type& p) {
  p.Status = Status_Ready;
  std::string name = orvl::Trim_Text(p.Input_File);
  if (name.empty()) {
    p.Status = Status_Quit;
    return;
  }
  const auto refuse = [&p](const std::string& text) {
    kit::Error_Message(text);
    p.Status = Status_Failed;
  };
  std::string ext = orvl::Lower_Case(orvl::Path_Extension(name));
  if (ext.empty()) {
    // A folder is no name of a structure without its extension.
    if (const std::string refused = orvl::Input_File_Refusal(name, ""); !refused.empty()) return refuse(refused);
    if (Exists(name + ".cif")) ext = ".cif";
    else if (Exists(name + ".qkd")) ext = ".qkd";
    else return refuse("Extention file unknown!");
    name += ext;
    p.Input_File = name;
  }
  ext = ext.substr(0, 4);
  if (ext != ".cif" && ext != ".qkd") return refuse("Extention file unknown!");
  // The structure reader's words for a name where nothing is are those of an empty file.
  if (const std::string refused = orvl::Input_File_Refusal(name); !refused.empty()) return refuse(refused);
  if (const std::string refused = orvl::Nul_Byte_File_Refusal(name, orvl::Shown_File_Name(name)); !refused.empty())
    return refuse(refused);
  const bool cif = ext == ".cif";
  orvl::File_Lines_Type lines;
  // Stamped before it is read: a save in between makes the stamp older than what was read.
  const kit::Model_File_Stamp_Type seen = kit::Stamp_Of_Model_File(name);
  if (const std::string unread = kit::Unstamped_File_Text(seen); !unread.empty()) return refuse(unread);
  orvl::Readn_Set_Crystal_Structure(name, p.Cell, p.SpG, p.Atoms, cif ? "CIF" : "QKD", std::nullopt, nullptr,
                                    cif ? nullptr : &lines);
  if (orvl::Formats_Error()) return refuse(orvl::Trim_Text(orvl::Formats_Error_Text()));
  // What the reader met or left (another structure block of the file) is said.
  if (orvl::Formats_Warning()) kit::Info_Message(orvl::Strip_Text(orvl::Formats_Warning_Text()) + " (" + name + ")");
  if (!cif) {
    lines.Text_Lines.resize(static_cast<std::size_t>(std::max(0, lines.Line_Count)));
    if (const std::string fault = Scan_Keywords(p, lines.Text_Lines, name); !fault.empty()) return refuse(fault);
  }
  p.Sintl_Max = Sintl_Of(p.Conditions.Thmax, p.Conditions.Lambda);
  p.Model_File_Stamp = seen;
}

namespace {

/// Writes `lines` to `path`: over the model's own file (`own`) after asking when it changed on
/// disk since it was read or written, over a file the user named after asking when it is
/// read-only. False (Status failed) when nothing was written; else `path` is the model's file.
bool Write_Input_Lines(Pardune_Type& p, const std::string& path, const std::vector<std::string>& lines, bool own) {
  const bool may = own ? kit::May_Write_Over_Newer(path, p.Model_File_Stamp)
                       : kit::May_Write_File(p.Written, path, kit::Written_Name::Chosen, "input file");
  if (!may || !Write_Text_File(path, lines)) {
    p.Status = Status_Failed;
    return false;
  }
  p.Input_File = path;
  p.Base_Name = Base_Of(path);
  p.Model_File_Stamp = kit::Stamp_Of_Written_Model_File(path);
  return true;
}

}  // namespace

bool Write_Input_File(Pardune_Type& p, bool ask_name) {
  const std::string own = orvl::Trim_Text(p.Input_File);
  // The model's own file when it is a .qkd file; a form read from a CIF file (which pardune
  // does not write), or one with no file, goes to a name the user gives, the selector
  // offering the .qkd beside it.
  if (!ask_name && !own.empty() && orvl::Lower_Case(orvl::Path_Extension(own)) == ".qkd")
    return Write_Input_Lines(p, own, Input_File_Lines(p), true);
  const std::string base = orvl::Trim_Text(p.Base_Name);
  // The model's own .qkd file, as it was read or written, is replaced with no question.
  const std::vector<std::string> chosen = kit::Ask_Model_File(
      {kit::File_Mode::Save, "Powder Pattern Calculation", Input_Filter, base.empty() ? "" : base + ".qkd", false},
      p.Model_File_Stamp);
  if (chosen.empty()) return false;
  return Write_Input_Lines(p, chosen.front(), Input_File_Lines(p), false);
}

void Write_Template_File(Pardune_Type& p) {
  const std::vector<std::string> chosen = kit::Ask_File(
      {kit::File_Mode::Save, "Saving Template for Powder Pattern Calculation", "QKD file|*.qkd;*.cif|",
       "SrTiO3_Template.qkd", false});
  if (chosen.empty()) return;
  const std::string pattern = p.Pattern_File;
  p.Pattern_File = orvl::Split_Path(Base_Of(chosen.front())).name + "_parvox.xy";
  if (!Write_Input_Lines(p, chosen.front(), Template_Lines(p), false)) p.Pattern_File = pattern;
}

}  // namespace pd
