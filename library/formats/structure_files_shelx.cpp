// structure_files_shelx.cpp
// The SHELX .ins/.res reader: TITL, CELL, ZERR, LATT, SYMM, SFAC, UNIT and FVAR,
// and the atom lines with fixed parameters, free-variable occupancies,
// anisotropic U values on continuation lines and riding hydrogen atoms.
#include <algorithm>
#include <cmath>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

constexpr std::size_t Symm_Text_Length = 80;
constexpr std::size_t Operator_Length = 60;
constexpr std::size_t Atom_Line_Length = 80;
constexpr int32_t Atom_Word_Slots = 15;
constexpr std::size_t Atom_Word_Length = 30;
constexpr int32_t Sfac_Slots = 15;
constexpr std::size_t Sfac_Name_Length = 2;
constexpr int32_t Max_Listed_Values = 15;
constexpr int32_t Kept_Free_Variables = 10;
constexpr float Fixed_Offset = 10.0f;
constexpr float Default_U = 0.05f;
constexpr float Default_B = 3.94784f;

/// The instructions of the published format: lines that begin with one of them are
/// never atom lines, whatever numbers follow.
constexpr std::array<std::string_view, 82> Instruction_Names = {
    "TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "DISP", "UNIT", "LAUE", "REM", "MORE", "TIME", "HKLF",
    "OMIT", "SHEL", "BASF", "TWIN", "EXTI", "SWAT", "HOPE", "MERG", "SPEC", "RESI", "MOVE", "ANIS", "AFIX",
    "HFIX", "FRAG", "FEND", "EXYZ", "EADP", "EQIV", "CONN", "PART", "BIND", "FREE", "DFIX", "DANG", "BUMP",
    "SAME", "SADI", "CHIV", "FLAT", "DELU", "SIMU", "DEFS", "ISOR", "NCSY", "SUMP", "L.S.", "CGLS", "BLOC",
    "DAMP", "STIR", "WGHT", "FVAR", "BOND", "CONF", "MPLA", "RTAB", "HTAB", "LIST", "ACTA", "SIZE", "TEMP",
    "WPDB", "FMAP", "GRID", "PLAN", "MOLE", "END", "WIGL", "ABIN", "ANSR", "ANSC", "NEUT", "XNPD", "RIGU",
    "TWST", "PRIG", "BEDE", "LONE"};

bool Is_Instruction(const std::string& word) {
  const std::string key = Trim_Text(Upper_Case(word).substr(0, 4));
  return std::find(Instruction_Names.begin(), Instruction_Names.end(), key) != Instruction_Names.end();
}

/// The values of an atom line from its third word on, and of the continuation line of its
/// anisotropic values.
constexpr std::array<std::string_view, 4> Shelx_Value_Names = {"x", "y", "z", "occupancy"};
constexpr std::array<std::string_view, 4> Shelx_Continued_Names = {"U33", "U23", "U13", "U12"};

/// The single number of a word; false when the word is not exactly one number.
bool Word_Number(const std::string& word, float& value, int32_t& integer) {
  std::vector<float> v;
  std::vector<int32_t> iv;
  int32_t n = 0;
  GETNUM(word, v, iv, n);
  if (Text_Error || n != 1) return false;
  value = v[0];
  integer = iv[0];
  return true;
}

struct Line_Numbers {
  std::vector<float> v;
  std::vector<int32_t> i;
  int32_t n = 0;
};

/// The numbers after an instruction; `start` moves to its line when they read cleanly.
/// A word among them that is no number (before a comment) sets the error state naming the
/// instruction, the word and the line.
Line_Numbers Instruction_Numbers(const std::vector<std::string>& lines, int32_t& start, int32_t end,
                                 std::string_view name) {
  Line_Numbers r;
  const int32_t from = start;
  std::string rest;
  Read_Keyword_Values(lines, start, end, name, r.v, r.i, r.n, ' ', rest);
  if (!Text_Error) return r;
  if (const Non_Number_Word_Type bad = First_Non_Number_Word(rest, true); bad.Place > 0)
    Set_Formats_Error(" => " + std::string(name) + " " + bad.Word + " is not a number" +
                      Line_Reference(Find_Keyword_Line(lines, from, end, name)));
  return r;
}

/// The atom of one line, or false when the line is not an atom line. An atom line
/// (label and scattering-factor number) with a number that is not finite is an
/// error, not a line to pass over: `bad` is set with the error state.
bool Atom_Of_Line(const std::vector<std::string>& lines, int32_t i, const std::vector<std::string>& sfac,
                  Atom_Site_Type& atom, bool& bad) {
  const std::string line = Line_Of(lines, i).substr(0, Atom_Line_Length);
  if (Is_Blank(line)) return false;
  std::vector<std::string> words(Atom_Word_Slots);
  int32_t count = 0;
  Split_Words(line, words, count, Atom_Word_Length);
  if (count < 5 || count > 9) return false;
  if (Is_Instruction(words[0])) return false;

  std::array<float, 9> w{};
  std::array<bool, 9> number{};
  std::array<int32_t, 9> integer{};
  for (int32_t k = 2; k <= count; ++k)
    number[Slot(k)] = Word_Number(words[Slot(k)], w[Slot(k)], integer[Slot(k)]);
  const int32_t index = integer[1];
  if (!number[1] || index < 1 || index > static_cast<int32_t>(sfac.size())) return false;
  for (int32_t k = 2; k <= count; ++k)
    if (Non_Finite_Number_Word(Trim_Text(words[Slot(k)]))) {
      Set_Formats_Error(" => Atom " + Trim_Text(words[0]) + " has a value that is not a finite number" +
                        Line_Reference(i));
      bad = true;
      return false;
    }

  // A word the atom line reads that is no number ("0.5x", "abc", "0.5.3") is refused at its
  // line: the atom would otherwise be passed over as a line of no atom.
  const auto refuse = [&](std::string_view name, std::string_view word, int32_t line) {
    Set_Formats_Error(" => Atom " + Trim_Text(words[0]) + ": " + std::string(name) + " " + std::string(word) +
                      " is not a number" + Line_Reference(line));
    bad = true;
    return false;
  };
  const int32_t read_to = count <= 6 ? count : count <= 8 ? 7 : 8;
  for (int32_t k = 3; k <= read_to; ++k) {
    if (number[Slot(k)]) continue;
    const std::string name = k <= 6 ? std::string(Shelx_Value_Names[Slot(k - 2)]) : count == 9 ? (k == 7 ? "U11" : "U22") : "U";
    return refuse(name, Trim_Text(words[Slot(k)]), i);
  }
  std::array<float, 4> next{};
  if (count == 9) {
    if (static_cast<std::size_t>(i) >= lines.size()) return false;
    Line_Numbers r;
    GETNUM(Line_Of(lines, i + 1), r.v, r.i, r.n);
    if (Text_Error) {
      const Non_Number_Word_Type word = First_Non_Number_Word(Line_Of(lines, i + 1));
      if (word.Place >= 1 && word.Place <= 4)
        return refuse(Shelx_Continued_Names[Slot(word.Place)], word.Word, i + 1);
    }
    if (r.n != 4) return false;
    std::copy_n(r.v.begin(), 4, next.begin());
  }

  Init_Atom(atom);
  atom.Label = Trim_Text(Trim_Text(words[0]).substr(0, 4));
  atom.Chem_Symbol = Chem_Symbol_Of(Adjust_Left(sfac[Slot(index)]), "");
  atom.Pos = {w[2], w[3], w[4]};
  atom.Aniso_Kind = "u_ij";
  if (count >= 6) atom.Occ = w[5];
  if (count == 7 || count == 8) {
    atom.Ueq = w[6];
    atom.Thermal_Kind = "isotr";
  } else if (count == 9) {
    atom.Aniso = {w[6], w[7], next[0], next[3], next[2], next[1]};
    atom.Thermal_Kind = "aniso";
  }
  return true;
}

/// A coded occupancy: fixed (10 + q) or tied to free variable m (10 m + p).
float Decode_Occupancy(float q, int32_t n_free, const std::vector<float>& fv) {
  const float a = std::fabs(q);
  if (!(a > Fixed_Offset)) return q;
  if (q > 10.0f && q < 20.0f) return q - Fixed_Offset;
  // Free variables beyond the count given cannot be meant; neither can huge codes.
  if (a >= 10.0f * static_cast<float>(std::min<int32_t>(n_free, static_cast<int32_t>(fv.size())) + 1)) return q;
  const auto m = static_cast<int32_t>(a / 10.0f);
  if (m < 2 || !(a > 10.0f * static_cast<float>(m))) return q;
  const float p = a - 10.0f * static_cast<float>(m);
  const float f = fv[Slot(m)];
  // A negative code takes the complement of the free variable, so that two sites sharing
  // it add up to p.
  return q > 0.0f ? p * f : p * (1.0f - f);
}

void Decode_Atoms(std::vector<Atom_Site_Type>& atoms, int32_t n_free, const std::vector<float>& fv,
                  const Cell_Type& cell) {
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    Atom_Site_Type& atom = atoms[k];
    for (float& x : atom.Pos)
      if (x >= Fixed_Offset) x -= Fixed_Offset;
    atom.Occ = Decode_Occupancy(atom.Occ, n_free, fv);
    if (atom.Thermal_Kind == "aniso") {
      atom.Ueq = U_Equiv(cell, atom.Aniso);
      atom.Biso = atom.Ueq * Eight_Pi2_Short;
    } else if (atom.Ueq >= -5.0f && atom.Ueq <= -0.5f) {
      // A riding atom takes a multiple of the U of the nearest non-hydrogen atom before it.
      const float factor = -atom.Ueq;
      for (std::size_t j = k; j-- > 0;) {
        if (atoms[j].Chem_Symbol == "H") continue;
        atom.Ueq = factor * atoms[j].Ueq;
        atom.Biso = atom.Ueq * Eight_Pi2;
        break;
      }
    }
  }
}

/// The centring texts of a LATT code, after "-X,-Y,-Z" for a centrosymmetric one.
void Lattice_Texts(int32_t code, std::vector<std::string>& texts) {
  if (code > 0) texts.emplace_back("-X,-Y,-Z");
  switch (std::abs(static_cast<int64_t>(code))) {
    case 2: texts.emplace_back("X+1/2,Y+1/2,Z+1/2"); break;
    case 3:
      texts.emplace_back("X+2/3,Y+1/3,Z+1/3");
      texts.emplace_back("X+1/3,Y+2/3,Z+2/3");
      break;
    case 4:
      texts.emplace_back("X,Y+1/2,Z+1/2");
      texts.emplace_back("X+1/2,Y,Z+1/2");
      texts.emplace_back("X+1/2,Y+1/2,Z");
      break;
    case 5: texts.emplace_back("X,Y+1/2,Z+1/2"); break;
    case 6: texts.emplace_back("X+1/2,Y,Z+1/2"); break;
    case 7: texts.emplace_back("X+1/2,Y+1/2,Z"); break;
    default: break;
  }
}

}  // namespace

void Get_SHELX_Title(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& title) {
  Read_Keyword_Text(lines, start, end, "TITL", title);
  title = Trim_Text(title);
}

void Get_SHELX_Cell(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell,
                    Cell_Parameters* sigmas, float* wavelength, int32_t* z) {
  cell = {};
  if (sigmas) *sigmas = {};
  if (wavelength) *wavelength = 0.0f;
  if (z) *z = 0;
  const Line_Numbers c = Instruction_Numbers(lines, start, end, "CELL");
  if (c.n == 7) {
    if (wavelength) *wavelength = c.v[0];
    std::copy_n(c.v.begin() + 1, 6, cell.begin());
  }
  const Line_Numbers e = Instruction_Numbers(lines, start, end, "ZERR");
  if (e.n == 7) {
    if (z) *z = e.i[0];
    if (sigmas) std::copy_n(e.v.begin() + 1, 6, sigmas->begin());
  }
}

void Get_SHELX_Lattice(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& code) {
  const Line_Numbers r = Instruction_Numbers(lines, start, end, "LATT");
  code = r.n == 1 ? r.i[0] : 1;
}

void Get_SHELX_Symmetry(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                        std::vector<std::string>& texts) {
  count = 0;
  texts.clear();
  int32_t from = start;
  for (;;) {
    int32_t line = from;
    std::string text;
    Read_Keyword_Text(lines, line, end, "SYMM", text);
    // A search that found nothing leaves the line and gives a blank text.
    const bool found = line != from || !Is_Blank(text) || (line <= end && Keyword_Line(lines, line, "SYMM"));
    if (!found || line < from || line > end) break;
    texts.push_back(Trim_Text(text.substr(0, Symm_Text_Length)));
    ++count;
    from = line + 1;
    start = from;
    if (from > end) break;
  }
}

void Get_SHELX_Content(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                       std::vector<std::string>& names, std::vector<float>* amounts) {
  count = 0;
  names.clear();
  if (amounts) amounts->clear();
  std::string text;
  Read_Keyword_Text(lines, start, end, "SFAC", text);
  std::vector<std::string> words(Sfac_Slots);
  int32_t n = 0;
  if (!Is_Blank(text)) Split_Words(text, words, n);
  count = std::clamp(n, 0, Sfac_Slots);
  for (int32_t k = 1; k <= count; ++k) names.push_back(Trim_Text(words[Slot(k)]));
  if (!amounts) return;
  const Line_Numbers u = Instruction_Numbers(lines, start, end, "UNIT");
  for (int32_t k = 1; k <= std::min(u.n, Max_Listed_Values); ++k) amounts->push_back(u.v[Slot(k)]);
}

void Get_SHELX_Free_Variables(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                              std::vector<float>& values) {
  const Line_Numbers r = Instruction_Numbers(lines, start, end, "FVAR");
  values.assign(static_cast<std::size_t>(Max_Listed_Values), r.n >= 1 ? 0.0f : 1.0f);
  if (r.n < 1) {
    count = 1;
    return;
  }
  count = std::min(r.n, Max_Listed_Values);
  std::copy_n(r.v.begin(), count, values.begin());
}

void Get_SHELX_Atoms(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t n_free_variables,
                     const std::vector<float>& free_variables, const std::vector<std::string>& sfac_names,
                     const Cell_Type& cell, Atom_Site_List_Type& atoms) {
  atoms.Atom_Count = 0;
  atoms.Atoms.clear();
  std::vector<Atom_Site_Type> read;
  Atom_Site_Type atom;
  const Line_Range range(lines, start, end);
  bool bad = false;
  for (int32_t i = range.First(); i <= range.Last() && !bad; ++i)
    if (Atom_Of_Line(lines, i, sfac_names, atom, bad)) read.push_back(atom);
  if (bad) return;
  Decode_Atoms(read, n_free_variables, free_variables, cell);
  atoms.Atom_Count = static_cast<int32_t>(read.size());
  atoms.Atoms = std::move(read);
}

void Read_SHELX_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                      Space_Group_Type& group, Atom_Site_List_Type& atoms, std::optional<std::string_view> car_type) {
  Reset_Group_And_Atoms(group, atoms);
  const int32_t n = Line_Range(lines, 1, n_lines).Last();
  int32_t start = 1;

  Cell_Parameters values{}, sigmas{};
  Get_SHELX_Cell(lines, start, n, values, &sigmas);
  if (Formats_Error) return;  // a word of CELL or ZERR that is no number
  Set_Cell_Metrics({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell,
                   car_type ? *car_type : "A", Cell_Vector{sigmas[0], sigmas[1], sigmas[2]},
                   Cell_Vector{sigmas[3], sigmas[4], sigmas[5]});

  int32_t lattice = 1;
  Get_SHELX_Lattice(lines, start, n, lattice);
  if (Formats_Error) return;

  std::vector<std::string> texts;
  int32_t count = 0;
  Get_SHELX_Symmetry(lines, start, n, count, texts);
  for (auto& t : texts) t = Trim_Text(t.substr(0, Operator_Length));
  Lattice_Texts(lattice, texts);
  Group_From_Operators(texts, "gen", group);

  std::vector<std::string> sfac;
  Get_SHELX_Content(lines, start, n, count, sfac);
  for (auto& name : sfac) name = Trim_Text(name.substr(0, Sfac_Name_Length));
  sfac.resize(static_cast<std::size_t>(Sfac_Slots));

  int32_t n_free = 1;
  std::vector<float> fv;
  const bool error_before = Formats_Error;
  Get_SHELX_Free_Variables(lines, start, n, n_free, fv);
  if (Formats_Error && !error_before) return;
  n_free = std::min(n_free, Kept_Free_Variables);
  fv.resize(static_cast<std::size_t>(Kept_Free_Variables));

  const bool earlier_error = Formats_Error;
  Get_SHELX_Atoms(lines, start, n, n_free, fv, sfac, cell, atoms);
  if (Formats_Error && !earlier_error) return;  // an atom line that cannot be taken

  for (Atom_Site_Type& atom : atoms.Atoms) {
    atom.Mult = Multiplicity_Of(atom.Pos, group);
    if (atom.Thermal_Kind == "isotr") {
      atom.Biso = atom.Ueq * Eight_Pi2_Short;
    } else if (atom.Thermal_Kind == "aniso") {
      atom.Ueq = U_Equiv(cell, atom.Aniso);
      atom.Biso = atom.Ueq * Eight_Pi2_Short;
      Aniso_To_Beta(atom, cell);
    } else {
      atom.Ueq = Default_U;
      atom.Biso = Default_B;
      atom.Thermal_Kind = "isotr";
    }
  }
}

}  // namespace orvl
