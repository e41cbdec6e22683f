// structure_files_shelx.cpp
// The SHELX .ins/.res reader: TITL, CELL, ZERR, LATT, SYMM, SFAC, UNIT and FVAR,
// and the atom cards with fixed parameters and free variables on every value, isotropic or
// anisotropic U values and riding hydrogen atoms. A card goes on over the lines that end
// in "=", broken at any word: it is read whole before its words are taken. SFAC and FVAR
// are read every time they stand, as SHELXL writes them over several cards. Difference-map
// peaks and whatever follows END are no atoms.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_range.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

constexpr std::size_t Symm_Text_Length = 80;
constexpr std::size_t Atom_Line_Length = 80;
constexpr std::size_t Sfac_Name_Length = 2;
constexpr int32_t Max_Listed_Values = 15;
constexpr float Default_U = 0.05f;
constexpr float Default_Occupancy_Code = 11.0f;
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

/// One word of a card and the line it stands on.
struct Card_Word {
  std::string text;
  int32_t line = 0;
};

/// The lines of a SHELX file read as cards: a line that ends in "=" (before a "!" comment)
/// goes on in the next line, at any word. A title and a remark are text and go on nowhere.
/// Each card is held whole at its first line, without its comments, the "=" replaced by a
/// blank and the lines that continue it left blank, so that every line keeps its number.
class Shelx_Cards {
 public:
  explicit Shelx_Cards(const std::vector<std::string>& lines) : lines_(lines), cards_(lines.size()), last_(lines.size(), 0) {
    const auto n = static_cast<int32_t>(lines.size());
    for (int32_t i = 1; i <= n;) {
      int32_t j = i;
      std::string card = Part(j, std::string::npos);
      while (Continued(j) && j < n) card += " " + Part(++j, std::string::npos);
      if (Continued(j) && j == n) cut_short_ = j;
      cards_[Slot(i)] = std::move(card);
      last_[Slot(i)] = j;
      i = j + 1;
    }
  }

  /// The cards, each at the number of its first line.
  const std::vector<std::string>& Lines() const { return cards_; }
  /// The lines as the file gives them.
  const std::vector<std::string>& File_Lines() const { return lines_; }

  /// The cards of the instruction `name` (four letters, which the first word of each card
  /// begins with), each at the number of its first line; every other line blank. A remark
  /// or a CIF item that holds the name ("REM cell from ...", "_symmetry_space_group_name")
  /// is no instruction.
  std::vector<std::string> Lines(std::string_view name) const {
    std::vector<std::string> found(cards_.size());
    for (std::size_t i = 0; i < cards_.size(); ++i)
      if (Upper_Case(Adjust_Left(cards_[i]).substr(0, name.size())) == name) found[i] = cards_[i];
    return found;
  }

  /// The words of the card at line `i` (blank-separated) with their lines, each line of
  /// the card cut to `cut` characters first; none at a line that continues a card.
  std::vector<Card_Word> Words(int32_t i, std::size_t cut = std::string::npos) const {
    std::vector<Card_Word> words;
    if (i < 1 || static_cast<std::size_t>(i) > lines_.size()) return words;
    for (int32_t j = i; j <= last_[Slot(i)]; ++j) {
      const std::string part = Part(j, cut);
      for (std::size_t at = part.find_first_not_of(' '); at != std::string::npos;) {
        const std::size_t stop = part.find(' ', at);
        words.push_back({part.substr(at, stop - at), j});
        at = stop == std::string::npos ? stop : part.find_first_not_of(' ', stop);
      }
    }
    return words;
  }

  /// The line of the first word after the first of the card at line `i` that is `word`
  /// (the word a reader of the card names); `i` when there is none.
  int32_t Line_Of_Word(int32_t i, std::string_view word) const {
    const std::vector<Card_Word> words = Words(i);
    for (std::size_t k = 1; k < words.size(); ++k)
      if (words[k].text == Trim_Text(word)) return words[k].line;
    return i;
  }

  /// The line of an "=" that ends the file, so that the card it continues is cut short;
  /// 0 when there is none.
  int32_t Cut_Short() const { return cut_short_; }

 private:
  /// Whether line `j` is a title or a remark, text to its end.
  bool Text_Line(int32_t j) const {
    const std::string head = Upper_Case(Adjust_Left(Line_Of(lines_, j)).substr(0, 4));
    return head == "TITL" || head.substr(0, 3) == "REM";
  }

  /// Line `j` without its "!" comment (a title or a remark whole).
  std::string_view Body(int32_t j) const {
    const std::string& line = Line_Of(lines_, j);
    return Text_Line(j) ? std::string_view(line) : std::string_view(line).substr(0, line.find('!'));
  }

  /// Whether line `j` ends in "=" and is no text.
  bool Continued(int32_t j) const {
    const std::string_view body = Body(j);
    const std::size_t length = Len_Trim(body);
    return length > 0 && body[length - 1] == '=' && !Text_Line(j);
  }

  /// Line `j` without its comment, cut to `cut` characters, without its trailing blanks
  /// and the "=" that continues it.
  std::string Part(int32_t j, std::size_t cut) const {
    std::string part = Trim_Text(Body(j).substr(0, cut));
    if (Continued(j) && !part.empty() && part.back() == '=') part.pop_back();
    return part;
  }

  const std::vector<std::string>& lines_;
  std::vector<std::string> cards_;
  std::vector<int32_t> last_;  // the last line of the card that begins at each line, 0 elsewhere
  int32_t cut_short_ = 0;
};

/// The values of an atom card from its third word on: position, occupancy, then the
/// isotropic U or the six anisotropic ones.
constexpr std::array<std::string_view, 10> Shelx_Value_Names = {"x",   "y",   "z",   "occupancy", "U11",
                                                                "U22", "U33", "U23", "U13",       "U12"};
/// The counts of words of an atom card: 5 to 8, or 12 with the anisotropic U values.
constexpr int32_t Anisotropic_Words = 12;

/// The single number of a word; false when the word is not exactly one number.
bool Word_Number(const std::string& word, float& value, int32_t& integer) {
  std::vector<float> v;
  std::vector<int32_t> iv;
  int32_t n = 0;
  GETNUM(word, v, iv, n);
  if (Text_Error() || n != 1) return false;
  value = v[0];
  integer = iv[0];
  return true;
}

struct Line_Numbers {
  std::vector<float> v;
  std::vector<int32_t> i;
  int32_t n = 0;
  bool bad = false;  // a word among them is no number (the error state says which)
};

/// The numbers after an instruction; `start` moves to its card when they read cleanly.
/// A word among them that is no number (before a comment) sets the error state naming the
/// instruction, the word and its line.
Line_Numbers Instruction_Numbers(const Shelx_Cards& cards, int32_t& start, int32_t end, std::string_view name) {
  Line_Numbers r;
  const int32_t from = start;
  std::string rest;
  const std::vector<std::string> lines = cards.Lines(name);
  Read_Keyword_Values(lines, start, end, name, r.v, r.i, r.n, ' ', rest);
  if (!Text_Error()) return r;
  if (const Non_Number_Word_Type bad = First_Non_Number_Word(rest, Number_Rule::Getnum_With_Std); bad.Place > 0) {
    Set_Formats_Error(Not_A_Number_Text(" => " + std::string(name), bad.Word,
                                        cards.Line_Of_Word(Find_Keyword_Line(lines, from, end, name), bad.Word),
                                        Source_File_Name));
    r.bad = true;
  }
  return r;
}

/// The lines (from 1) of the cards of the instruction `name` in start..end, in file order.
std::vector<int32_t> Card_Lines(const Shelx_Cards& cards, int32_t start, int32_t end, std::string_view name) {
  const std::vector<std::string> found = cards.Lines(name);
  const Line_Range range(found, start, end);
  std::vector<int32_t> at;
  for (int32_t i = range.First(); i <= range.Last(); ++i)
    if (!Is_Blank(range[i])) at.push_back(i);
  return at;
}

/// A card of a difference-map peak: its label Q and a number (Q1, Q12), as SHELXL lists
/// the peaks of a .res file; no atom.
bool Peak_Label(std::string_view label) {
  return label.size() >= 2 && (label[0] == 'Q' || label[0] == 'q') && label[1] >= '0' && label[1] <= '9';
}

/// The atom of the card at line `i`, or false when the card is no atom card. An atom card
/// (a label that is no instruction and a scattering-factor number) with a number that is
/// not finite or a word that is no number, or of a count of words that is no atom's, is
/// an error, not a card to pass over: `bad` is set with the error state.
bool Atom_Of_Card(const Shelx_Cards& cards, int32_t i, const std::vector<std::string>& sfac, Atom_Site_Type& atom,
                  bool& bad) {
  const std::vector<Card_Word> words = cards.Words(i, Atom_Line_Length);
  const auto count = static_cast<int32_t>(words.size());
  if (count < 5 || Is_Instruction(words[0].text)) return false;
  const std::string label = Trim_Text(words[0].text);
  const auto refuse = [&](const std::string& what, int32_t line) {
    Set_Formats_Error(" => Atom " + label + what + Line_Reference(line));
    bad = true;
    return false;
  };
  float value = 0.0f;
  int32_t index = 0;
  if (!Word_Number(words[1].text, value, index)) {
    // In a file that names its scattering factors, a card whose position reads is an atom's
    // whose scattering-factor number is damaged: passed over, the atom would be lost
    // without a word. (A file of another kind, without SFAC, holds no atom cards.)
    if (std::all_of(sfac.begin(), sfac.end(), [](const std::string& name) { return Is_Blank(name); })) return false;
    for (int32_t k = 3; k <= 5; ++k)
      if (!Word_Number(words[Slot(k)].text, value, index)) return false;
    return refuse(": the scattering-factor number " + words[1].text + " is not a number", words[1].line);
  }
  if (index < 1) return false;
  const int32_t sfac_index = index;
  if (index > static_cast<int32_t>(sfac.size())) {
    // An atom card whose element no SFAC card names would have no scatterer.
    for (int32_t k = 3; k <= 5; ++k)
      if (!Word_Number(words[Slot(k)].text, value, index)) return false;
    return refuse(": the scattering-factor number " + words[1].text + " names no element of the SFAC cards (" +
                      std::to_string(sfac.size()) + " given)",
                  words[1].line);
  }
  for (int32_t k = 3; k <= count; ++k)
    if (!First_Non_Finite_Word(words[Slot(k)].text).empty())
      return refuse(" has a value that is not a finite number", words[Slot(k)].line);
  // A card broken or cut where it should not be gives another count: the atom would be
  // passed over or read with the wrong values.
  if (count > 8 && count != Anisotropic_Words)
    return refuse(" has " + std::to_string(count - 2) + " values: an atom has 3 to 6, or 10 with its U values", i);

  // A word the atom card reads that is no number ("0.5x", "abc", "0.5.3") is refused at its
  // line.
  std::array<float, Anisotropic_Words> w{};
  const int32_t read_to = count == 8 ? 7 : count;
  for (int32_t k = 3; k <= read_to; ++k) {
    if (Word_Number(words[Slot(k)].text, w[Slot(k)], index)) continue;
    const std::string name = k == 7 && count < Anisotropic_Words ? "U" : std::string(Shelx_Value_Names[Slot(k - 2)]);
    return refuse(": " + name + " " + Trim_Text(words[Slot(k)].text) + " is not a number", words[Slot(k)].line);
  }

  Init_Atom(atom);
  atom.Label = Trim_Text(label.substr(0, 4));
  atom.Chem_Symbol = Chem_Symbol_Of(Adjust_Left(sfac[Slot(sfac_index)]), "");
  atom.Pos = {w[2], w[3], w[4]};
  atom.Aniso_Kind = "u_ij";
  // A card that stops before its occupancy or its U takes SHELXL's values for them: the
  // occupancy 11.0 (1, held fixed) and an isotropic U of 0.05.
  atom.Occ = count >= 6 ? w[5] : Default_Occupancy_Code;
  if (count <= 6) {
    atom.Ueq = Default_U;
    atom.Thermal_Kind = "isotr";
  } else if (count == 7 || count == 8) {
    atom.Ueq = w[6];
    atom.Thermal_Kind = "isotr";
  } else if (count == Anisotropic_Words) {
    // Read as U11 U22 U33 U23 U13 U12, kept as U11 U22 U33 U12 U13 U23.
    atom.Aniso = {w[6], w[7], w[8], w[11], w[10], w[9]};
    atom.Thermal_Kind = "aniso";
  }
  return true;
}

/// A value of an atom card as SHELX codes it: x = 10 m + p, m the nearest whole number to
/// x / 10 (a half to the even one) and p within -5 to 5. m = 0: x itself; m = 1 or -1: p, held
/// fixed (10.25 and -10.25 are 0.25 and -0.25); m of 2 or more: p fv(m); m of -2 or less:
/// p (fv(-m) - 1), so that 21 and -21 give fv(2) and 1 - fv(2). `variable` receives the free
/// variable named (0 for none).
float Decode_Value(float x, const std::vector<float>& fv, int32_t& variable) {
  variable = 0;
  const double m = std::nearbyint(static_cast<double>(x) / 10.0);
  if (!(std::fabs(m) >= 1.0)) return x;
  const float p = static_cast<float>(static_cast<double>(x) - 10.0 * m);
  if (std::fabs(m) < 2.0) return p;
  // Codes beyond the free variables a file can give name none.
  if (std::fabs(m) > 1.0e6) {
    variable = -1;
    return x;
  }
  variable = static_cast<int32_t>(std::fabs(m));
  if (static_cast<std::size_t>(variable) > fv.size()) return x;
  const float f = fv[Slot(variable)];
  return m > 0.0 ? p * f : p * (f - 1.0f);
}

/// The values of the atom decoded; false, with the error state set naming the atom, the
/// value, the free variable and the line, when a value names a free variable that no FVAR
/// card gives.
bool Decode_Atom(Atom_Site_Type& atom, int32_t line, const std::vector<float>& fv) {
  const auto decode = [&](float& x, std::string_view name) {
    const float coded = x;
    int32_t variable = 0;
    x = Decode_Value(coded, fv, variable);
    if (variable == 0 || (variable > 0 && static_cast<std::size_t>(variable) <= fv.size())) return true;
    Set_Formats_Error(" => Atom " + Trim_Text(atom.Label) + ": the " + std::string(name) + " " +
                      Strip_Text(Fortran_Write("(f12.4)", coded)) + " names the free variable " +
                      (variable > 0 ? std::to_string(variable) : std::string("beyond them")) + ", but the FVAR cards give " +
                      std::to_string(fv.size()) + Line_Reference(line));
    return false;
  };
  for (std::size_t k = 0; k < 3; ++k)
    if (!decode(atom.Pos[k], Shelx_Value_Names[k])) return false;
  if (!decode(atom.Occ, "occupancy")) return false;
  if (atom.Thermal_Kind == "aniso") {
    // Kept as U11 U22 U33 U12 U13 U23.
    constexpr std::array<std::string_view, 6> names = {"U11", "U22", "U33", "U12", "U13", "U23"};
    for (std::size_t k = 0; k < 6; ++k)
      if (!decode(atom.Aniso[k], names[k])) return false;
    return true;
  }
  // A riding atom's U (-5 to -0.5) is no code: it is a multiple of another atom's.
  const bool riding = atom.Ueq >= -5.0f && atom.Ueq <= -0.5f;
  return riding || decode(atom.Ueq, "U");
}

/// The atoms' coded values decoded, and the U of riding atoms; false with the error state
/// set when a value names a free variable that is not given.
bool Decode_Atoms(std::vector<Atom_Site_Type>& atoms, const std::vector<int32_t>& lines, const std::vector<float>& fv,
                  const Cell_Type& cell) {
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    Atom_Site_Type& atom = atoms[k];
    if (!Decode_Atom(atom, lines[k], fv)) return false;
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
  return true;
}

/// The centring operators of a LATT code, after the inversion -X,-Y,-Z for a
/// centrosymmetric one.
void Lattice_Operators(int32_t code, std::vector<Sym_Op_Type>& ops) {
  const Int_Matrix_3x3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const auto centring = [&](float x, float y, float z) { ops.push_back({identity, {x, y, z}}); };
  if (code > 0) ops.push_back({{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0.0f, 0.0f, 0.0f}});
  const float half = 1.0f / 2.0f, third = 1.0f / 3.0f, two_thirds = 2.0f / 3.0f;
  switch (std::abs(static_cast<int64_t>(code))) {
    case 2: centring(half, half, half); break;
    case 3:
      centring(two_thirds, third, third);
      centring(third, two_thirds, two_thirds);
      break;
    case 4:
      centring(0.0f, half, half);
      centring(half, 0.0f, half);
      centring(half, half, 0.0f);
      break;
    case 5: centring(0.0f, half, half); break;
    case 6: centring(half, 0.0f, half); break;
    case 7: centring(half, half, 0.0f); break;
    default: break;
  }
}

/// One SYMM card: its operator text and its line.
struct Symm_Card {
  std::string text;
  int32_t line = 0;
};

void Cell_Of_Cards(const Shelx_Cards& cards, int32_t& start, int32_t end, Cell_Parameters& cell,
                   Cell_Parameters* sigmas, float* wavelength, int32_t* z) {
  cell = {};
  if (sigmas) *sigmas = {};
  if (wavelength) *wavelength = 0.0f;
  if (z) *z = 0;
  const Line_Numbers c = Instruction_Numbers(cards, start, end, "CELL");
  if (c.n == 7) {
    if (wavelength) *wavelength = c.v[0];
    std::copy_n(c.v.begin() + 1, 6, cell.begin());
  }
  const Line_Numbers e = Instruction_Numbers(cards, start, end, "ZERR");
  if (e.n == 7) {
    if (z) *z = e.i[0];
    if (sigmas) std::copy_n(e.v.begin() + 1, 6, sigmas->begin());
  }
}

void Lattice_Of_Cards(const Shelx_Cards& cards, int32_t& start, int32_t end, int32_t& code) {
  const Line_Numbers r = Instruction_Numbers(cards, start, end, "LATT");
  code = r.n == 1 ? r.i[0] : 1;
}

std::vector<Symm_Card> Symmetry_Of_Cards(const Shelx_Cards& cards, int32_t& start, int32_t end) {
  std::vector<Symm_Card> found;
  const std::vector<std::string> lines = cards.Lines("SYMM");
  int32_t from = start;
  for (;;) {
    int32_t line = from;
    std::string text;
    Read_Keyword_Text(lines, line, end, "SYMM", text);
    // A search that found nothing leaves the line and gives a blank text.
    const bool hit = line != from || !Is_Blank(text) || (line <= end && Keyword_Line(lines, line, "SYMM"));
    if (!hit || line < from || line > end) break;
    found.push_back({Trim_Text(text), line});
    from = line + 1;
    start = from;
    if (from > end) break;
  }
  return found;
}

/// The elements of the SFAC cards of start..end, numbered across the cards in file order: a
/// card whose second word is a number is the long form, one element and its coefficients;
/// every word of another card is an element. `start` moves to the last SFAC card, the UNIT
/// numbers (with `amounts`) are read from there.
void Content_Of_Cards(const Shelx_Cards& cards, int32_t& start, int32_t end, int32_t& count,
                      std::vector<std::string>& names, std::vector<float>* amounts) {
  count = 0;
  names.clear();
  if (amounts) amounts->clear();
  for (const int32_t line : Card_Lines(cards, start, end, "SFAC")) {
    const std::vector<Card_Word> words = cards.Words(line);
    float value = 0.0f;
    int32_t integer = 0;
    if (words.size() >= 3 && Word_Number(words[2].text, value, integer)) {
      names.push_back(Trim_Text(words[1].text));
    } else {
      for (std::size_t k = 1; k < words.size(); ++k) names.push_back(Trim_Text(words[k].text));
    }
    start = line;
  }
  count = static_cast<int32_t>(names.size());
  if (!amounts) return;
  const Line_Numbers u = Instruction_Numbers(cards, start, end, "UNIT");
  for (int32_t k = 1; k <= u.n; ++k) amounts->push_back(u.v[Slot(k)]);
}

/// The free variables of every FVAR card of start..end, in file order (SHELXL writes seven a
/// card): all of them, fv(1) the scale first; 1 alone when there is no FVAR card. `values`
/// holds at least 15 entries (0 beyond the free variables). `start` moves to the first FVAR
/// card; a word among them that is no number sets the error state.
void Free_Variables_Of_Cards(const Shelx_Cards& cards, int32_t& start, int32_t end, int32_t& count,
                             std::vector<float>& values) {
  values.clear();
  const std::vector<int32_t> at = Card_Lines(cards, start, end, "FVAR");
  for (const int32_t line : at) {
    int32_t from = line;
    const Line_Numbers r = Instruction_Numbers(cards, from, line, "FVAR");
    if (r.bad) break;
    values.insert(values.end(), r.v.begin(), r.v.begin() + r.n);
  }
  if (!at.empty() && !values.empty()) start = at.front();
  count = values.empty() ? 1 : static_cast<int32_t>(values.size());
  if (values.empty()) {
    values.assign(static_cast<std::size_t>(Max_Listed_Values), 1.0f);
    return;
  }
  if (values.size() < static_cast<std::size_t>(Max_Listed_Values)) values.resize(static_cast<std::size_t>(Max_Listed_Values), 0.0f);
}

/// The first word of the card `card` (left-adjusted): what stands before its first blank.
std::string First_Word(const std::string& card) { return card.substr(0, card.find(' ')); }

/// Whether the card `card` (left-adjusted) is the instruction `name`.
bool Card_Is(const std::string& card, std::string_view name) { return Upper_Case(First_Word(card)) == name; }

/// The line of the END card of start..end; past `end` when there is none.
int32_t End_Line(const Shelx_Cards& cards, int32_t start, int32_t end) {
  const Line_Range range(cards.Lines(), start, end);
  for (int32_t i = range.First(); i <= range.Last(); ++i)
    if (Card_Is(Adjust_Left(range[i]), "END")) return i;
  return range.Last() + 1;
}

/// What the atom cards of a file passed over: the peaks, the first of them, and the lines
/// after END.
struct Passed_Over_Type {
  int32_t peaks = 0;
  std::string first_peak;
  int32_t after_end = 0;
  int32_t end_line = 0;
  /// The fragments (FRAG ... FEND): the lines between, and the lines of the first FRAG and
  /// of the last FEND.
  int32_t fragments = 0, fragment_lines = 0, first_frag = 0, last_fend = 0;
};

std::string Plural(int32_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

/// The note of the cards passed over (the peaks wherever they stand, after END among them,
/// and the atoms of fragments); empty when there are none.
std::string Passed_Over_Text(const Passed_Over_Type& passed) {
  std::vector<std::string> parts;
  if (passed.peaks > 0)
    parts.push_back(Plural(passed.peaks, "difference-map peak") + " (" + passed.first_peak +
                    (passed.peaks > 1 ? " ...)" : ")"));
  if (passed.fragments > 0)
    parts.push_back(Plural(passed.fragment_lines, "line") + " of " +
                    (passed.fragments == 1 ? std::string("a fragment") : Plural(passed.fragments, "fragment")) +
                    " between FRAG and FEND (lines " + std::to_string(passed.first_frag) + " to " +
                    std::to_string(passed.last_fend) + ")");
  if (passed.after_end > 0)
    parts.push_back(Plural(passed.after_end, "line") + " after END (line " + std::to_string(passed.end_line) + ")");
  std::string text;
  for (std::size_t k = 0; k < parts.size(); ++k)
    text += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
  return text.empty() ? text : " => Passed over " + text + ": no atoms";
}

/// The atoms of the cards of start..end, decoded with the free variables; the peaks and the
/// lines after END are counted in `passed`. False, with the error state set, when an atom
/// card cannot be taken.
bool Atoms_Of_Cards(const Shelx_Cards& cards, int32_t start, int32_t end, const std::vector<float>& free_variables,
                    const std::vector<std::string>& sfac_names, const Cell_Type& cell, Atom_Site_List_Type& atoms,
                    Passed_Over_Type& passed) {
  atoms.Atom_Count = 0;
  atoms.Atoms.clear();
  std::vector<Atom_Site_Type> read;
  std::vector<int32_t> lines;
  Atom_Site_Type atom;
  const Line_Range range(cards.Lines(), start, end);
  const int32_t end_card = End_Line(cards, range.First(), range.Last());
  passed.end_line = end_card;
  bool bad = false;
  int32_t frag = 0;  // the line of the FRAG card whose FEND is still to come
  for (int32_t i = range.First(); i <= range.Last() && !bad; ++i) {
    const std::string card = Adjust_Left(range[i]);
    // The atoms of a fragment (in a cell of its own, for the fit of AFIX 66) are no atoms
    // of the structure: SHELXL passes over what stands between FRAG and FEND.
    if (frag > 0 && i <= end_card) {
      if (Card_Is(card, "FEND")) {
        frag = 0;
        passed.last_fend = i;
      } else if (!Is_Blank(card)) {
        ++passed.fragment_lines;
      }
      continue;
    }
    if (Card_Is(card, "FRAG") && i < end_card) {
      frag = i;
      if (passed.fragments++ == 0) passed.first_frag = i;
      continue;
    }
    const std::string label = First_Word(card);
    const bool peak = Peak_Label(label) && !Is_Instruction(label);
    if (peak && passed.peaks++ == 0) passed.first_peak = label;
    if (peak || i > end_card) continue;
    if (!Atom_Of_Card(cards, i, sfac_names, atom, bad)) continue;
    read.push_back(atom);
    lines.push_back(i);
  }
  if (frag > 0 && !bad) {
    // Without its FEND a fragment would swallow the atoms that follow it.
    Set_Formats_Error(" => The FRAG card is not closed by a FEND card before " +
                      std::string(end_card <= range.Last() ? "END" : "the end of the file") + Line_Reference(frag));
    bad = true;
  }
  const Line_Range file(cards.File_Lines(), end_card + 1, range.Last());
  for (int32_t i = file.First(); i <= file.Last(); ++i) passed.after_end += Is_Blank(file[i]) ? 0 : 1;
  if (bad || !Decode_Atoms(read, lines, free_variables, cell)) return false;
  atoms.Atom_Count = static_cast<int32_t>(read.size());
  atoms.Atoms = std::move(read);
  return true;
}

/// False, with the error state set, when the last card of the file is continued by an
/// "=" that nothing follows: a file cut short.
bool Cards_Whole(const Shelx_Cards& cards) {
  if (cards.Cut_Short() == 0) return true;
  Set_Formats_Error(" => The card ends in = but the file ends: it is cut short" + Line_Reference(cards.Cut_Short()));
  return false;
}

/// False, with the error state set naming both lines, when a card that a file gives once
/// is given twice within the first `n` lines: a second CELL or ZERR, or a second LATT of
/// another lattice. Neither card would be the file's.
bool Cards_Once(const Shelx_Cards& cards, int32_t n) {
  // The words of a card after its first, one blank apart.
  const auto values = [](const std::string& card) {
    std::istringstream in(card);
    std::string word, joined;
    in >> word;
    while (in >> word) joined += " " + word;
    return joined;
  };
  for (std::string_view name : {"CELL", "ZERR", "LATT"}) {
    const std::vector<std::string> found = cards.Lines(name);
    int32_t first = 0;
    for (int32_t i = 1; i <= std::min(n, static_cast<int32_t>(found.size())); ++i) {
      const std::string& card = found[Slot(i)];
      if (card.empty()) continue;
      if (first == 0) {
        first = i;
        continue;
      }
      // The lattice given again as it was is the same lattice.
      if (name == "LATT" && values(card) == values(found[Slot(first)])) continue;
      Set_Formats_Error(" => The " + std::string(name) + " card is given twice, at lines " + std::to_string(first) +
                        " and " + std::to_string(i) + (Source_File_Name.empty() ? std::string() : " of " + Source_File_Name));
      return false;
    }
  }
  return true;
}

}  // namespace

void Get_SHELX_Title(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& title) {
  Read_Keyword_Text(lines, start, end, "TITL", title);
  title = Trim_Text(title);
}

void Get_SHELX_Cell(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell,
                    Cell_Parameters* sigmas, float* wavelength, int32_t* z) {
  Cell_Of_Cards(Shelx_Cards(lines), start, end, cell, sigmas, wavelength, z);
}

void Get_SHELX_Lattice(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& code) {
  Lattice_Of_Cards(Shelx_Cards(lines), start, end, code);
}

void Get_SHELX_Symmetry(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                        std::vector<std::string>& texts) {
  texts.clear();
  for (const Symm_Card& card : Symmetry_Of_Cards(Shelx_Cards(lines), start, end))
    texts.push_back(Trim_Text(card.text.substr(0, Symm_Text_Length)));
  count = static_cast<int32_t>(texts.size());
}

void Get_SHELX_Content(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                       std::vector<std::string>& names, std::vector<float>* amounts) {
  Content_Of_Cards(Shelx_Cards(lines), start, end, count, names, amounts);
}

void Get_SHELX_Free_Variables(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                              std::vector<float>& values) {
  Free_Variables_Of_Cards(Shelx_Cards(lines), start, end, count, values);
}

void Get_SHELX_Atoms(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t n_free_variables,
                     const std::vector<float>& free_variables, const std::vector<std::string>& sfac_names,
                     const Cell_Type& cell, Atom_Site_List_Type& atoms) {
  const Shelx_Cards cards(lines);
  atoms.Atom_Count = 0;
  atoms.Atoms.clear();
  if (!Cards_Whole(cards)) return;
  const std::vector<float> fv(free_variables.begin(),
                              free_variables.begin() + std::clamp<std::ptrdiff_t>(n_free_variables, 0,
                                                                                  static_cast<std::ptrdiff_t>(free_variables.size())));
  Passed_Over_Type passed;
  Atoms_Of_Cards(cards, start, end, fv, sfac_names, cell, atoms, passed);
}

void Read_SHELX_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                      Space_Group_Type& group, Atom_Site_List_Type& atoms, std::optional<std::string_view> car_type) {
  Reset_Group_And_Atoms(group, atoms);
  Clear_Formats_Warning();
  const int32_t n = Line_Range(lines, 1, n_lines).Last();
  const std::vector<std::string> kept(lines.begin(), lines.begin() + std::max(n, 0));
  const Shelx_Cards cards(kept);
  if (!Cards_Whole(cards) || !Cards_Once(cards, n)) return;
  int32_t start = 1;

  Cell_Parameters values{}, sigmas{};
  Cell_Of_Cards(cards, start, n, values, &sigmas, nullptr, nullptr);
  if (Formats_Error()) return;  // a word of CELL or ZERR that is no number
  Set_Cell_Metrics({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell,
                   car_type ? *car_type : "A", Cell_Vector{sigmas[0], sigmas[1], sigmas[2]},
                   Cell_Vector{sigmas[3], sigmas[4], sigmas[5]});

  int32_t lattice = 1;
  Lattice_Of_Cards(cards, start, n, lattice);
  if (Formats_Error()) return;

  // A damaged operator would build another group without a word: it is refused at its line.
  // Its blanks go before it is cut to its length, which they would fill.
  std::vector<Sym_Op_Type> ops;
  for (const Symm_Card& card : Symmetry_Of_Cards(cards, start, n)) {
    const std::optional<Sym_Op_Type> op = Operator_Of_Text(card.text, "SYMM", card.line);
    if (!op) return;
    ops.push_back(*op);
  }
  Lattice_Operators(lattice, ops);
  Group_From_Operators(ops, "gen", group);

  std::vector<std::string> sfac;
  int32_t count = 0;
  Content_Of_Cards(cards, start, n, count, sfac, nullptr);
  for (auto& name : sfac) name = Trim_Text(name.substr(0, Sfac_Name_Length));

  int32_t n_free = 1;
  std::vector<float> fv;
  const bool error_before = Formats_Error();
  Free_Variables_Of_Cards(cards, start, n, n_free, fv);
  if (Formats_Error() && !error_before) return;
  fv.resize(static_cast<std::size_t>(n_free));

  const bool earlier_error = Formats_Error();
  Passed_Over_Type passed;
  Atoms_Of_Cards(cards, start, n, fv, sfac, cell, atoms, passed);
  if (Formats_Error() && !earlier_error) return;  // an atom card that cannot be taken
  if (const std::string note = Passed_Over_Text(passed); !note.empty()) Set_Formats_Warning(note);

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
