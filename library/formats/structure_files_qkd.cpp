// structure_files_qkd.cpp
// The keyword lines of QKD files (cell, atoms and their anisotropic lines,
// wavelength, sin(theta)/lambda range, space-group symbol, transformation),
// the reading of one QKD phase and of its atom block, and the atom points.
#include <algorithm>
#include <array>
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_range.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

constexpr float Default_Wavelength = 1.54056f;
constexpr std::size_t Qkd_Label_Length = 5;
constexpr std::size_t Qkd_Symbol_Length = 20;
constexpr std::size_t Transformation_Text_Length = 80;

struct Values {
  std::vector<float> v;
  std::vector<int32_t> i;
  int32_t n = 0;
};

struct Values_Std {
  std::vector<float> v;
  std::vector<float> s;
  int32_t n = 0;
};

constexpr std::array<std::string_view, 6> Cell_Value_Names = {"a", "b", "c", "alpha", "beta", "gamma"};

/// The refusal of a cell that is not six numbers, at the CELL line of lines first..last when
/// there is one (a number that is not finite, a word that is no number, as the reader takes
/// numbers with or without standard deviations, or a count other than six).
void Refuse_Cell_Numbers(const std::vector<std::string>& lines, int32_t first, int32_t last, bool with_std) {
  for (int32_t i = first; i <= last; ++i) {
    if (Lower_Head(Strip_Text(Line_Of(lines, i)), 4) == "cell") {
      std::string values = Adjust_Left(Line_Of(lines, i));
      Cut_First_Word(values);
      const Non_Number_Word_Type bad =
          First_Non_Number_Word(values, with_std ? Number_Rule::Getnum_With_Std : Number_Rule::Getnum);
      if (const std::string word = First_Non_Finite_Word(Line_Of(lines, i)); !word.empty())
        Set_Formats_Error(" => Cell parameter " + word + " is not a finite number" + Line_Reference(i));
      else if (bad.Place > 0 && static_cast<std::size_t>(bad.Place) <= Cell_Value_Names.size())
        Set_Formats_Error(Not_A_Number_Text(" => Cell parameter " + std::string(Cell_Value_Names[Slot(bad.Place)]),
                                            bad.Word, i, Source_File_Name));
      else
        Set_Formats_Error(" Bad Cell Parameters...: a CELL line gives six numbers, a b c alpha beta gamma," +
                          Line_Reference(i));
      return;
    }
  }
  Set_Formats_Error(" Bad Cell Parameters...: there is no CELL line" +
                    (Source_File_Name.empty() ? std::string() : " in " + Source_File_Name));
}

/// The charge written in a species word such as Fe3+, O2-, K+1 or Fe+3.
float Charge_From_Species(std::string_view species) {
  const std::string w = Pad_Text(species, 5);
  float sign = 1.0f;
  std::size_t at = w.find('+');
  if (at == std::string::npos) {
    at = w.find('-');
    sign = -1.0f;
  }
  if (at == std::string::npos) return 0.0f;
  auto digit = [&w](std::size_t position) -> int {
    const char c = w[position - 1];
    return c >= '0' && c <= '9' ? c - '0' : -1;
  };
  int value = -1;
  switch (at + 1) {
    case 2: value = digit(3); break;
    case 3:
      value = digit(2);
      if (value < 0) value = digit(4);
      break;
    case 4: value = digit(3); break;
    default: break;
  }
  return value < 0 ? 0.0f : sign * static_cast<float>(value);
}

/// Values with standard deviations of a text, as the keyword readers read them.
Values_Std Read_Values_Std(std::string_view text) {
  Values_Std r;
  Get_Values_With_Std(text, r.v, r.s, r.n);
  return r;
}

/// Number of the lines first..last whose first characters, in lower case, are `head`.
int32_t Count_Heads(const std::vector<std::string>& lines, int32_t first, int32_t last, std::string_view head) {
  int32_t count = 0;
  for (int32_t i = first; i <= last; ++i)
    if (Lower_Head(Line_Of(lines, i), head.size()) == head) ++count;
  return count;
}

/// The operators of the GEN or SYMM lines of the range, read from column `column` on;
/// false, with the error state set naming the line, when one is damaged.
bool Operator_Lines(const std::vector<std::string>& lines, int32_t first, int32_t last, std::string_view head,
                    std::size_t column, std::vector<Sym_Op_Type>& ops) {
  ops.clear();
  for (int32_t i = first; i <= last; ++i) {
    const std::string& line = Line_Of(lines, i);
    if (Lower_Head(line, head.size()) != head) continue;
    const std::optional<Sym_Op_Type> op =
        Operator_Of_Text(Columns(line, column, line.size()), Upper_Case(Trim_Text(line.substr(0, column - 1))), i);
    if (!op) return false;
    ops.push_back(*op);
  }
  return true;
}

/// Whether the position, Biso, occupancy, moment, charge and anisotropic values of `atom`
/// are finite.
bool Atom_Values_Finite(const Atom_Site_Type& atom) {
  const auto finite = [](float x) { return std::isfinite(x); };
  return std::all_of(atom.Pos.begin(), atom.Pos.end(), finite) &&
         std::all_of(atom.Aniso.begin(), atom.Aniso.end(), finite) && finite(atom.Biso) && finite(atom.Occ) &&
         finite(atom.Moment) && finite(atom.Charge);
}

/// The label of an ATOM line: its second word.
std::string Atom_Label_Of(const std::string& line) {
  std::string work = line, word;
  int32_t remaining = 0;
  Cut_First_Word(work, remaining, word);
  Cut_First_Word(work, remaining, word);
  return word;
}

/// The values of the ATOM line `i`: its words after its keyword, label and species, up to
/// the text of the atom from a "#".
std::string Atom_Values_Text(const std::vector<std::string>& lines, int32_t i) {
  std::string work = Line_Of(lines, i).substr(0, Line_Of(lines, i).find('#')), word;
  int32_t remaining = 0;
  for (int k = 0; k < 3; ++k) Cut_First_Word(work, remaining, word);
  return work;
}

/// The anisotropic line after the ATOM line `i`, with its keyword in upper case; an empty
/// keyword when the next line is none.
struct Aniso_Line {
  std::string head, values;
};
Aniso_Line Aniso_After(const std::vector<std::string>& lines, int32_t i) {
  if (static_cast<std::size_t>(i) >= lines.size()) return {};
  const std::string& next = Line_Of(lines, i + 1);
  const std::string head = Upper_Head(next, 4);
  if (head != "U_IJ" && head != "B_IJ" && head != "BETA") return {};
  std::string work = next;
  Cut_First_Word(work);
  return {head, work};
}

/// The first word of the ATOM line `i` (after its keyword, label and species, before the
/// text of the atom from a "#") or of the anisotropic line after it that is a number but
/// not a finite one; empty when there is none.
std::string Atom_Non_Finite_Word(const std::vector<std::string>& lines, int32_t i) {
  if (std::string w = First_Non_Finite_Word(Atom_Values_Text(lines, i)); !w.empty()) return w;
  return First_Non_Finite_Word(Aniso_After(lines, i).values);
}

/// The values of an ATOM line and of its anisotropic line, by the place they stand in.
constexpr std::array<std::string_view, 7> Atom_Value_Names = {"x", "y", "z", "Biso", "occupancy", "moment", "charge"};
constexpr std::array<std::string_view, 6> Aniso_Value_Names = {"11", "22", "33", "12", "13", "23"};

/// False, with the error state set naming the atom, the value, the word and the line, when
/// the ATOM line `i` or the anisotropic line after it holds a word that is no number
/// ("0.5x", "abc", "0.6901.0"): the atom would otherwise be left out, or take the default
/// of that value and of every one after it.
bool Atom_Values_Are_Numbers(const std::vector<std::string>& lines, int32_t i) {
  const auto refuse = [&](const Non_Number_Word_Type& bad, std::string_view name, int32_t line) {
    Set_Formats_Error(Not_A_Number_Text(" => Atom " + Atom_Label_Of(Line_Of(lines, i)) + ": " + std::string(name),
                                        bad.Word, line, Source_File_Name));
    return false;
  };
  if (const Non_Number_Word_Type bad = First_Non_Number_Word(Atom_Values_Text(lines, i), Number_Rule::Getnum_With_Std);
      bad.Place > 0) {
    const std::size_t place = static_cast<std::size_t>(bad.Place) - 1;
    return refuse(bad, place < Atom_Value_Names.size() ? std::string(Atom_Value_Names[place])
                                                       : "value " + std::to_string(bad.Place),
                  i);
  }
  const Aniso_Line aniso = Aniso_After(lines, i);
  if (const Non_Number_Word_Type bad = First_Non_Number_Word(aniso.values, Number_Rule::Getnum_With_Std);
      bad.Place > 0) {
    const std::size_t place = static_cast<std::size_t>(bad.Place) - 1;
    const std::string kind = aniso.head == "BETA" ? "beta" : aniso.head.substr(0, 1);
    return refuse(bad, place < Aniso_Value_Names.size() ? kind + std::string(Aniso_Value_Names[place])
                                                        : aniso.head + " value " + std::to_string(bad.Place),
                  i + 1);
  }
  return true;
}

/// The atom of an ATOM line and of the anisotropic line that may follow it; false
/// (with the error state set) when either cannot be read.
bool Read_Atom_At(const std::vector<std::string>& lines, int32_t i, Atom_Site_Type& atom) {
  Read_QKD_Atom_Line(Line_Of(lines, i), atom);
  if (Formats_Error()) {
    // The line alone says what is wrong with it: the file and its number say where.
    Set_Formats_Error(Trim_Text(Formats_Error_Text()) + " at line " + std::to_string(i) +
                      (Source_File_Name.empty() ? std::string() : " of " + Source_File_Name));
    return false;
  }
  if (static_cast<std::size_t>(i) >= lines.size()) return true;
  const std::string& next = Line_Of(lines, i + 1);
  const std::string head = Upper_Head(next, 4);
  if (head == "U_IJ" || head == "B_IJ" || head == "BETA") {
    Read_QKD_Aniso_Line(next, atom, Lower_Case(head));
    if (Formats_Error()) return false;
  }
  return true;
}

}  // namespace

// ----------------------------------------------------------------------------
// Keyword lines
// ----------------------------------------------------------------------------
void Read_QKD_Cell_Line(std::string_view line, Cell_Parameters& cell) {
  Clear_Formats_Error();
  std::string work(line);
  std::string word;
  int32_t remaining = 0;
  Cut_First_Word(work, remaining, word);
  if (Upper_Head(word, 4) != "CELL") {
    Set_Formats_Error(" Error reading the CELL keyword");
    return;
  }
  Values r;
  GETNUM(work, r.v, r.i, r.n);
  if (r.n != 6) {
    Set_Formats_Error(" Error reading the Cell Parameters");
    return;
  }
  std::copy_n(r.v.begin(), 6, cell.begin());
}

void Read_QKD_Cell(const std::vector<std::string>& lines, int32_t first, int32_t last, Cell_Parameters& cell) {
  Clear_Formats_Error();
  Values r;
  int32_t start = first;
  Read_Keyword_Values(Lines_Opened_By(lines, "cell"), start, last, "cell", r.v, r.i, r.n);
  if (r.n != 6) {
    Refuse_Cell_Numbers(lines, first, last, false);
    return;
  }
  std::copy_n(r.v.begin(), 6, cell.begin());
}

void Read_QKD_Cell_With_Sigmas(const std::vector<std::string>& lines, int32_t first, int32_t last, Cell_Type& cell,
                               std::optional<std::string_view> car_type) {
  Clear_Formats_Error();
  Values_Std r;
  int32_t start = first;
  Read_Keyword_Values_Std(Lines_Opened_By(lines, "cell"), start, last, "cell", r.v, r.s, r.n);
  if (r.n != 6 || Text_Error()) {
    Refuse_Cell_Numbers(lines, first, last, true);
    return;
  }
  const Cell_Vector lengths{r.v[0], r.v[1], r.v[2]}, angles{r.v[3], r.v[4], r.v[5]};
  const Cell_Vector length_sigmas{r.s[0], r.s[1], r.s[2]}, angle_sigmas{r.s[3], r.s[4], r.s[5]};
  if (!Cell_In_Range(lengths, angles, start)) return;
  Set_Cell_Metrics(lengths, angles, cell, car_type ? *car_type : "A", length_sigmas, angle_sigmas);
  cell.Cell_Len_Sig = length_sigmas;
  cell.Cell_Ang_Sig = angle_sigmas;
}

void Read_QKD_Atom_Line(std::string_view line, Atom_Site_Type& atom) {
  Clear_Formats_Error();
  Init_Atom(atom);
  const std::size_t hash = line.find('#');
  if (hash != std::string_view::npos)
    atom.Info = Trim_Text(Strip_Text(line.substr(hash + 1)).substr(0, Atom_Info_Length));

  std::string work(line);
  std::string word;
  int32_t remaining = 0;
  Cut_First_Word(work, remaining, word);
  if (Upper_Head(word, 4) != "ATOM") {
    Set_Formats_Error(" Error reading the ATOM keyword");
    return;
  }
  Cut_First_Word(work, remaining, word);
  atom.Label = Trim_Text(word.substr(0, Qkd_Label_Length));
  Cut_First_Word(work, remaining, word);
  const std::string species = Trim_Text(word.substr(0, 5));
  atom.Scat_Symbol = Trim_Text(species.substr(0, Atom_Scat_Length));
  atom.Chem_Symbol = Chem_Symbol_Of(species, "0123456789+-");

  const Values_Std r = Read_Values_Std(("atm " + Trim_Text(work)).substr(0, Working_Line_Length).substr(4));
  if (r.n == 0) {
    Set_Formats_Error("Error reading parameters of atom:" + atom.Label);
    return;
  }
  if (r.n < 3) {
    Set_Formats_Error("Error reading Coordinates of atom:" + atom.Label);
    return;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    atom.Pos[k] = r.v[k];
    atom.Pos_Sigma[k] = r.s[k];
  }
  if (r.n >= 4) {
    atom.Biso = r.v[3];
    atom.Biso_Sigma = r.s[3];
  }
  if (r.n >= 5) {
    atom.Occ = r.v[4];
    atom.Occ_Sigma = r.s[4];
  }
  if (r.n >= 6) atom.Moment = r.v[5];
  if (r.n >= 7) atom.Charge = r.v[6];
  if (std::fabs(atom.Charge) < 1.0e-5f) atom.Charge = Charge_From_Species(species);
}

void Read_QKD_Aniso_Line(std::string_view line, Atom_Site_Type& atom, std::string_view kind) {
  Clear_Formats_Error();
  atom.Aniso_Kind = Trim_Text(Lower_Case(kind).substr(0, Atom_Aniso_Kind_Length));
  std::string work(line);
  Cut_First_Word(work);
  const Values_Std r = Read_Values_Std(Trim_Text(work));
  if (r.n != 6) {
    Set_Formats_Error("  Error reading the anisotropic thermal parameters of atom:" + atom.Label);
    return;
  }
  std::copy_n(r.v.begin(), 6, atom.Aniso.begin());
  std::copy_n(r.s.begin(), 6, atom.Aniso_Sigma.begin());
  atom.Thermal_Kind = "aniso";
}

void Read_QKD_Wavelength(const std::vector<std::string>& lines, int32_t first, int32_t last, float& lambda1,
                         float& lambda2, float& ratio) {
  Clear_Formats_Error();
  lambda1 = Default_Wavelength;
  ratio = 0.0f;
  Values r;
  int32_t start = first;
  Read_Keyword_Values(Lines_Opened_By(lines, "wave"), start, last, "wave", r.v, r.i, r.n);
  if (r.n <= 0) {
    lambda2 = Default_Wavelength;
  } else if (r.n == 1) {
    lambda1 = lambda2 = r.v[0];
  } else {
    lambda1 = r.v[0];
    lambda2 = r.v[1];
    ratio = r.n == 2 ? 0.5f : r.v[2];
  }
}

void Read_QKD_Stl_Range(const std::vector<std::string>& lines, int32_t first, int32_t last, float& low,
                        float& high) {
  Clear_Formats_Error();
  Values r;
  int32_t start = first;
  Read_Keyword_Values(Lines_Opened_By(lines, "rngsl"), start, last, "rngsl", r.v, r.i, r.n);
  low = 0.0f;
  high = 1.0f;
  if (r.n == 1) {
    high = r.v[0];
  } else if (r.n >= 2) {
    low = r.v[0];
    high = r.v[1];
  }
}

void Read_QKD_Space_Group_Symbol(const std::vector<std::string>& lines, int32_t first, int32_t last,
                                 std::string& symbol, bool subgroup, std::size_t symbol_length) {
  Clear_Formats_Error();
  std::string text;
  int32_t start = first;
  const char* keyword = subgroup ? "subg" : "spgr";
  Read_Keyword_Text_Values(Lines_Opened_By(lines, keyword), start, last, keyword, text);
  if (Is_Blank(text)) {
    start = first;
    Read_Keyword_Text_Values(Lines_Opened_By(lines, "spaceg"), start, last, "spaceg", text);
  }
  symbol = Trim_Text(text.substr(0, symbol_length));
  if (symbol.empty()) Set_Formats_Error(" Problems reading the Space Group symbol/number");
}

void Read_QKD_Transformation(const std::vector<std::string>& lines, int32_t first, int32_t last,
                             Cell_Matrix& matrix, Cell_Vector& origin) {
  Clear_Formats_Error();
  Values r;
  std::string text;
  int32_t start = first;
  Read_Keyword_Values(Lines_Opened_By(lines, "trans"), start, last, "trans", r.v, r.i, r.n, '#', text);
  text = Trim_Text(Lower_Case(text).substr(0, Transformation_Text_Length));
  if (r.n == 12 && !Text_Error()) {
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) matrix[i][j] = r.v[3 * i + j];
    origin = {r.v[9], r.v[10], r.v[11]};
    return;
  }
  if (text.empty()) {
    Set_Formats_Error(" Bad matrix/origin setting...");
    return;
  }
  Get_Transformation_From_Text(text, matrix, origin);
  if (Text_Error())
    Set_Formats_Error(" Bad matrix/origin setting in string: " + text + " -> " + Trim_Text(Text_Error_Text()));
}

// ----------------------------------------------------------------------------
// Phases and atom blocks
// ----------------------------------------------------------------------------
void Read_QKD_Atom_Block(const std::vector<std::string>& lines, int32_t first, int32_t last,
                         Atom_Site_List_Type& atoms) {
  int32_t count = 0;
  Atom_Site_Type atom;
  for (int32_t i : Line_Range(lines, first, last).Numbers()) {
    if (Upper_Head(Line_Of(lines, i), 4) != "ATOM") continue;
    // A value beyond single precision or NaN would run through every distance, structure
    // factor and file written from the atom, and a word the number reader refuses would
    // leave the atom out: the block ends at its line.
    const std::string refused = Atom_Non_Finite_Word(lines, i);
    if (refused.empty() && !Atom_Values_Are_Numbers(lines, i)) break;
    const bool read = refused.empty() && Read_Atom_At(lines, i, atom);
    if (!refused.empty() || (read && !Atom_Values_Finite(atom))) {
      Set_Formats_Error(" => Atom " + Atom_Label_Of(Line_Of(lines, i)) + " has a value that is not a finite number" +
                        Line_Reference(i));
      break;
    }
    if (!read) continue;
    ++count;
    // The caller allocates one record per ATOM line; the list grows if it did not.
    if (atoms.Atoms.size() < static_cast<std::size_t>(count)) atoms.Atoms.resize(static_cast<std::size_t>(count));
    atoms.Atoms[Slot(count)] = atom;
  }
  atoms.Atom_Count = count;
  if (atoms.Atoms.size() > static_cast<std::size_t>(count)) atoms.Atoms.resize(static_cast<std::size_t>(count));
}

void Read_QKD_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                    Space_Group_Type& group, Atom_Site_List_Type& atoms, std::optional<std::string_view> car_type,
                    std::optional<int32_t> phase, Job_Information_Type* job) {
  if (job) *job = Job_Information_Type{};
  Reset_Group_And_Atoms(group, atoms);
  const int32_t n = Line_Range(lines, 1, n_lines).Last();
  const Phase_Range range = QKD_Phase_Range(lines, n, phase.value_or(1));
  const int32_t first = range[0], last = range[1];

  if (job) Read_QKD_Job_Information(lines, first, last, *job);

  Read_QKD_Cell_With_Sigmas(lines, first, last, cell, car_type);
  if (Formats_Error()) return;

  std::string symbol;
  Read_QKD_Space_Group_Symbol(lines, first, last, symbol, false, Qkd_Symbol_Length);
  const Cell_Parameters values{cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2],
                               cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]};
  if (!Formats_Error()) {
    Group_From_Symbol_And_Cell(symbol, false, values, group);
  } else if (std::vector<Sym_Op_Type> ops; Count_Heads(lines, first, last, "gen") > 0) {
    if (!Operator_Lines(lines, first, last, "gen", 5, ops)) return;
    Group_From_Operators(ops, "gen", group);
  } else if (Count_Heads(lines, first, last, "symm") > 0) {
    if (!Operator_Lines(lines, first, last, "symm", 6, ops)) return;
    Group_From_Operators(ops, "fix", group);
  } else {
    return;
  }
  int32_t symbol_line = 0;
  for (int32_t i = first; i <= last && symbol_line == 0 && !symbol.empty(); ++i)
    if (Upper_Head(Line_Of(lines, i), 4) == "SPGR" || Upper_Head(Line_Of(lines, i), 6) == "SPACEG") symbol_line = i;
  if (!Axes_Agree_With_Cell(group, values, symbol, phase.value_or(1), symbol_line)) {
    group = Space_Group_Type{};
    return;
  }

  const int32_t n_atoms = Count_Heads(lines, first, last, "atom");
  if (n_atoms == 0) return;
  Allocate_Atom_List(n_atoms, atoms);
  Read_QKD_Atom_Block(lines, first, last, atoms);
  if (Formats_Error()) return;

  const auto general = static_cast<float>(General_Multiplicity(group));
  for (Atom_Site_Type& atom : atoms.Atoms) {
    atom.Mult = Multiplicity_Of(atom.Pos, group);
    if (atom.Occ < 1.0e-5f) atom.Occ = static_cast<float>(atom.Mult) / general;
    if (atom.Thermal_Kind == "aniso") Aniso_To_Beta(atom, cell);
  }
}

void Read_QKD_Atom_Points(const std::vector<std::string>& lines, int32_t first, int32_t last,
                          Point_List_Type& points) {
  int32_t count = 0;
  Atom_Site_Type atom;
  for (int32_t i : Line_Range(lines, first, last).Numbers()) {
    if (Upper_Head(Line_Of(lines, i), 4) != "ATOM") continue;
    Read_QKD_Atom_Line(Line_Of(lines, i), atom);
    if (Formats_Error()) continue;
    ++count;
    // The caller sizes the arrays for the ATOM lines of the range; they grow if not.
    const auto size = static_cast<std::size_t>(count);
    if (points.Point_Label.size() < size) points.Point_Label.resize(size);
    if (points.Point_Flag.size() < size) points.Point_Flag.resize(size);
    if (points.Point_Pos.size() < size) points.Point_Pos.resize(size);
    points.Point_Label[Slot(count)] = atom.Label;
    points.Point_Flag[Slot(count)] = 0;
    points.Point_Pos[Slot(count)] = atom.Pos;
  }
  points.Point_Count = count;
}

}  // namespace orvl
