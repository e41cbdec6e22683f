// cell_constraints.cpp
// The cell of a phase obeys its Laue class: lengths and angles fixed by the class are set,
// the codes of the six coefficients of 1/d^2 are tied or zeroed. At the end of reading the
// automatic symmetry constraints turn the in-phase commands (VARY, FIX, SAME, FIX_, DLIM,
// MDLI) and the site symmetry of every atom into consistent refinement codes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/superspace_constraints.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

/// Unique axis of a monoclinic setting ("b1", "-c1", ...): its first letter after a "-".
char Unique_Axis(const std::string& setting) {
  std::string s = orvl::Adjust_Left(setting);
  if (!s.empty() && s[0] == '-') s.erase(0, 1);
  return s.empty() ? ' ' : s[0];
}

/// The rules of the Laue class of the phase: sets the lengths and angles the class fixes and
/// ties or zeroes the codes of A..F, `code(k)` being the code of coefficient k = 0..5.
template <class Code>
void Apply_Laue_Rules(const Phase_Data_Type& ph, std::array<float, 3>& len, std::array<float, 3>& ang, Code code) {
  const auto zero = [&](std::initializer_list<std::int32_t> ks) {
    for (std::int32_t k : ks) code(k) = 0.0f;
  };
  switch (ph.Items.Laue) {
    case Laue_Class::Monoclinic_B:
      switch (Unique_Axis(ph.Space_Group.Setting_Choice)) {
        case 'b': ang[0] = ang[2] = 90.0f; zero({3, 5}); break;
        case 'c': ang[0] = ang[1] = 90.0f; zero({3, 4}); break;
        case 'a': ang[1] = ang[2] = 90.0f; zero({4, 5}); break;
        default: break;
      }
      break;
    case Laue_Class::Orthorhombic:
      ang = {90.0f, 90.0f, 90.0f};
      zero({3, 4, 5});
      break;
    case Laue_Class::Tetragonal_Low:
    case Laue_Class::Tetragonal_High:
      len[1] = len[0];
      ang = {90.0f, 90.0f, 90.0f};
      code(1) = code(0);
      zero({3, 4, 5});
      break;
    case Laue_Class::Rhombohedral_Low:
    case Laue_Class::Rhombohedral_High:
      len[1] = len[2] = len[0];
      ang[1] = ang[2] = ang[0];
      code(1) = code(2) = code(0);
      code(4) = code(5) = code(3);
      break;
    case Laue_Class::Trigonal_Low:
    case Laue_Class::Trigonal_3m1:
    case Laue_Class::Trigonal_31m:
    case Laue_Class::Hexagonal_Low:
    case Laue_Class::Hexagonal_High:
      len[1] = len[0];
      ang = {90.0f, 90.0f, 120.0f};
      code(1) = code(0);
      zero({3, 4});
      code(5) = code(0);
      break;
    case Laue_Class::Cubic_Low:
    case Laue_Class::Cubic_High:
      len[1] = len[2] = len[0];
      ang = {90.0f, 90.0f, 90.0f};
      code(1) = code(2) = code(0);
      zero({3, 4, 5});
      break;
    case Laue_Class::None:
    case Laue_Class::Triclinic:
    case Laue_Class::Monoclinic_C: break;
  }
}

/// True when the Laue rules of the phase would change the cell; `len` and `ang` become the
/// cell they make.
bool Laue_Rules_Change(const Phase_Data_Type& ph, std::array<float, 3>& len, std::array<float, 3>& ang) {
  const auto read_len = len;
  const auto read_ang = ang;
  float ignored = 0.0f;
  Apply_Laue_Rules(ph, len, ang, [&](std::int32_t) -> float& { return ignored; });
  for (std::size_t i = 0; i < 3; ++i)
    if (std::fabs(len[i] - read_len[i]) > 1.0e-4f * std::max(1.0f, std::fabs(read_len[i])) ||
        std::fabs(ang[i] - read_ang[i]) > 1.0e-3f)
      return true;
  return false;
}

// ---------------------------------------------------------------------------
// Parameter numbers handed out while the constraints are made
// ---------------------------------------------------------------------------

/// The next parameter number (Maximum_Lcode + 1), Maximum_Lcode advanced; it stays at the
/// largest integer once there.
std::int32_t Next_Number(Model_Type& model) {
  if (model.Maximum_Lcode < std::numeric_limits<std::int32_t>::max()) ++model.Maximum_Lcode;
  return model.Maximum_Lcode;
}

/// Numbers a code: the next parameter with multiplier 1.
void Number_Code(Model_Type& model, float& code) { code = 10.0f * static_cast<float>(Next_Number(model)) + 1.0f; }

/// A free code: not refined at all.
bool Free_Code(float code) { return std::fabs(code) < 0.001f; }

/// Numbers the code when it carries a multiplier but no parameter number.
void Number_If_Bare(Model_Type& model, float& code) {
  if (std::trunc(code / 10.0f) == 0.0f && std::fabs(code) >= 0.01f) Number_Code(model, code);
}

/// Refuses the control file: status 100 and the message.
void Refuse(Read_State_Type& read, std::string_view message) { Set_Read_Error(read, 100, message); }

// ---------------------------------------------------------------------------
// Work lists of one phase, filled from its name line and its COMMANDS lines
// ---------------------------------------------------------------------------

/// The forms of atom labels in the commands: xyz_, x_, y_, z_ and b_.
enum Label_Form : std::size_t { Form_xyz, Form_x, Form_y, Form_z, Form_b, N_Label_Forms };
constexpr std::array<const char*, N_Label_Forms> Label_Patterns{"xyz_", "x_", "y_", " z_", "b_"};
constexpr std::size_t Max_Labels = 48;
constexpr std::int32_t Max_Fix_Types = 10;
constexpr std::int32_t Max_Same_Words = 20;

/// A keyword of the commands: set, and the multiplier a VARY gives it.
struct Keyword_Type {
  bool Set = false;
  float Multiplier = 0.0f;
};

struct Phase_Commands_Type {
  std::array<std::vector<std::string>, N_Label_Forms> Vary_Labels, Fix_Labels;
  std::vector<std::string> Fix_Types;     ///< atom types whose codes are all cleared (4 characters)
  std::vector<std::string> Same_Words;    ///< pairs of atom type and B value (12 characters)
  std::vector<std::int32_t> Same_Number;  ///< the parameter number of each pair
  Keyword_Type Vary_xyz, Vary_Moment, Vary_McosMsin, Vary_b;
  bool Vary_Cell = false;
  bool Fix_xyz = false, Fix_Moment = false, Fix_McosMsin = false, Fix_b = false, Fix_Cell = false;
};

/// The multiplier read list-directed from `line` at position `from` to its end; 1.0 when
/// none can be read.
float Multiplier_At(const std::string& line, std::size_t from) {
  if (from >= line.size()) return 1.0f;
  float m = 1.0f;
  if (orvl::List_Read(line.substr(from), m) != orvl::Iostat_OK) return 1.0f;
  return m;
}

/// The d-spacing limits of the groups that begin with `key` in `text`, the first sought
/// from `from`, the next ones from the fifth character after the start of the last.
void Read_D_Limits(Model_Type& model, const Messages_Type& messages, std::int32_t phase, const std::string& text, std::string_view key, std::size_t from,
                   bool magnetic) {
  for (std::size_t at = text.find(key, from); at != std::string::npos; at = text.find(key, at + 5)) {
    std::int32_t n_pat = 0;
    float dlim = 0.0f;
    const int ios = at + 5 < text.size() ? orvl::List_Read(text.substr(at + 5), n_pat, dlim) : orvl::Iostat_End;
    WRITE_MESSAGE(messages, std::string(magnetic ? " Values of n_pat and mag_dlim: " : " Values of n_pat and dlim: ") +
                  orvl::Fortran_Write("(i3,f8.3)", n_pat, dlim));
    // A pattern outside the run has no table entry: the group is not applied either.
    if (ios != orvl::Iostat_OK || n_pat < 1 || n_pat > model.NPATTERNS) {
      WRITE_MESSAGE(messages, magnetic ? " => W A R N I N G: Mag_Dlim not applied!" : " => W A R N I N G: Dlim not applied!");
      continue;
    }
    Phase_Pattern_Items_Type& it = model.Phase_Pattern_Data(phase, n_pat).Items;
    (magnetic ? it.Dmin_Mag : it.Dmin_Nuc) = dlim;
  }
}

/// True when `word` occurs in `text` at `at` and the character after it is not "_".
bool Not_Followed_By_Underscore(const std::string& text, std::size_t at, std::size_t length) {
  return at != std::string::npos && (at + length >= text.size() || text[at + length] != '_');
}

/// Appends the labels of every form written in `line` to `lists`; false, with the control
/// file refused, when a list would hold more than 48 labels.
bool Collect_Labels(Read_State_Type& read, std::int32_t phase, const std::string& line,
                    std::array<std::vector<std::string>, N_Label_Forms>& lists, const char* command) {
  for (std::size_t f = 0; f < N_Label_Forms; ++f) {
    const std::string_view pattern = Label_Patterns[f];
    for (std::size_t at = line.find(pattern); at != std::string::npos; at = line.find(pattern, at + 1)) {
      const std::size_t begin = at + pattern.size();
      const std::size_t end = std::min(line.find(' ', begin), line.size());
      std::string label = line.substr(begin, std::min<std::size_t>(end - begin, 6));
      if (lists[f].size() == Max_Labels) {
        Refuse(read, " More than " + std::to_string(Max_Labels) + " atom labels of the form " +
                        orvl::Trim_Text(orvl::Adjust_Left(pattern)) + " in the " + command + " commands of phase" +
                        orvl::Fortran_Write("(i3)", phase) + ": the list holds " + std::to_string(Max_Labels) + ";");
        Set_Read_Error(read, 100, " the command line is: '" + orvl::Trim_Text(line) + "'");
        return false;
      }
      lists[f].push_back(std::move(label));
    }
  }
  return true;
}

/// VARY and FIX words of the phase name line.
void Name_Line_Keywords(const std::string& line, Phase_Commands_Type& c) {
  const std::size_t vary = line.find("VARY"), fix = line.find("FIX");
  if (vary != std::string::npos) {
    // The VARY clause runs to the first letter of the first FIX, and is empty when FIX comes first.
    const std::string clause = fix == std::string::npos ? line.substr(vary)
                               : fix >= vary            ? line.substr(vary, fix - vary + 1)
                                                        : std::string();
    const auto keyword = [&](std::string_view word, Keyword_Type& k) {
      const std::size_t at = clause.find(word);
      if (at == std::string::npos) return;
      k.Set = true;
      k.Multiplier = Multiplier_At(line, vary + at + word.size() + 1);
    };
    keyword("xyz", c.Vary_xyz);
    keyword("mxmymz", c.Vary_Moment);
    keyword("McosMsin", c.Vary_McosMsin);
    keyword("b", c.Vary_b);
    if (clause.find("cell") != std::string::npos) c.Vary_Cell = true;
  }
  if (fix != std::string::npos) {
    const std::string clause = line.substr(fix);
    const auto has = [&](std::string_view word) { return clause.find(word) != std::string::npos; };
    c.Fix_xyz = c.Fix_xyz || has("xyz");
    c.Fix_Moment = c.Fix_Moment || has("mxmymz");
    c.Fix_McosMsin = c.Fix_McosMsin || has("McosMsin");
    c.Fix_b = c.Fix_b || has("b");
    c.Fix_Cell = c.Fix_Cell || has("cell");
  }
}

/// A "VARY" line of the COMMANDS block.
bool Vary_Command(Read_State_Type& read, std::int32_t phase, const std::string& line, Phase_Commands_Type& c) {
  const auto keyword = [&](std::string_view word, Keyword_Type& k, std::size_t skip) {
    const std::size_t at = line.find(word);
    if (!Not_Followed_By_Underscore(line, at, word.size())) return;
    k.Set = true;
    k.Multiplier = Multiplier_At(line, at + word.size() + skip);
  };
  keyword("xyz", c.Vary_xyz, 1);
  keyword("mxmymz", c.Vary_Moment, 0);
  keyword("McosMsin", c.Vary_McosMsin, 0);
  keyword("b", c.Vary_b, 1);
  if (line.find("cell") != std::string::npos) c.Vary_Cell = true;
  return Collect_Labels(read, phase, line, c.Vary_Labels, "VARY");
}

/// A "FIX " line of the COMMANDS block.
bool Fix_Command(Read_State_Type& read, std::int32_t phase, const std::string& line, Phase_Commands_Type& c) {
  if (Not_Followed_By_Underscore(line, line.find("xyz"), 3)) c.Fix_xyz = true;
  if (Not_Followed_By_Underscore(line, line.find('b'), 1)) c.Fix_b = true;
  if (line.find("cell") != std::string::npos) c.Fix_Cell = true;
  return Collect_Labels(read, phase, line, c.Fix_Labels, "FIX");
}

/// The words of `line` from column `column` on: at most `capacity` words of `length` characters.
std::vector<std::string> Words_From(const std::string& line, std::size_t column, std::int32_t capacity,
                                    std::size_t length) {
  std::vector<std::string> words(static_cast<std::size_t>(capacity));
  std::int32_t count = 0;
  if (column - 1 < line.size()) orvl::Split_Words(std::string_view(line).substr(column - 1), words, count, length);
  words.resize(static_cast<std::size_t>(std::clamp(count, 0, capacity)));
  for (auto& w : words) w = orvl::Trim_Text(w);
  return words;
}

/// The COMMANDS lines of the phase, in order.
bool Phase_Command_Lines(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state, std::int32_t phase, Phase_Commands_Type& c) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const std::int32_t n = std::clamp(d.Items.N_Commands, 0, static_cast<std::int32_t>(d.Commands.size()));
  for (std::int32_t k = 0; k < n; ++k) {
    std::string& stored = d.Commands[static_cast<std::size_t>(k)];
    const std::string line = orvl::Adjust_Left(stored);
    const std::string key = line.substr(0, 4);
    if (key == "DLIM") {
      Read_D_Limits(model, messages, phase, line, "DLIM", 0, false);
    } else if (key == "MDLI") {
      Read_D_Limits(model, messages, phase, line, "MDLI", 0, true);
    } else if (key == "VARY") {
      if (!Vary_Command(read_state, phase, line, c)) return false;
    } else if (key == "FIX_") {
      c.Fix_Types = Words_From(line, 8, Max_Fix_Types, 4);
    } else if (key == "SAME") {
      c.Same_Words = Words_From(line, 10, Max_Same_Words, 12);
      // A written-back file keeps the ties but no longer sets the B values.
      std::replace(stored.begin(), stored.end(), '-', ' ');
      c.Same_Number.clear();
      for (std::size_t i = 0; i < c.Same_Words.size() / 2; ++i) c.Same_Number.push_back(Next_Number(model));
    } else if (key == "FIX ") {
      if (!Fix_Command(read_state, phase, line, c)) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Steps of one phase
// ---------------------------------------------------------------------------

/// Adds the vectors -k of a phase whose propagation vectors are marked for it.
bool Minus_K_Vectors(Model_Type& model, Read_State_Type& read, std::int32_t phase) {
  Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  if (it.Nvk_Marker != 1) return true;
  const std::int32_t nvk = it.Nvk;
  if (nvk < 0 || 2 * nvk > N_EQ) {
    Refuse(read, " The propagation vectors of phase" + orvl::Fortran_Write("(i3)", phase) +
                    " cannot be doubled: " + std::to_string(nvk) + " vectors and their opposites do not fit the " +
                    std::to_string(N_EQ) + " places of a phase");
    return false;
  }
  for (std::int32_t i = 1; i <= nvk; ++i)
    for (std::int32_t j = 1; j <= 3; ++j) {
      Param_Slot_Type& k = model.KVEC_PARAMS(phase, i, j);
      float& c = k.Code;
      if (std::fabs(c) < 10.0f && std::fabs(c) > 1.0e-4f && model.RUN_ITEMS.Aut)
        c = std::copysign(std::fabs(c) + 10.0f * static_cast<float>(Next_Number(model)), c);
      Param_Slot_Type& minus = model.KVEC_PARAMS(phase, nvk + i, j);
      minus.Value = -k.Value;
      minus.Code = -c;
    }
  it.Nvk = 2 * nvk;
  std::cout << " Modification of the number of propagation vectors in SymmetryConstraints:\n";
  for (std::int32_t i = 1; i <= it.Nvk; ++i)
    std::cout << orvl::Fortran_Write("(i4,3f10.5)", i, model.KVEC_PARAMS(phase, i, 1).Value,
                                     model.KVEC_PARAMS(phase, i, 2).Value, model.KVEC_PARAMS(phase, i, 3).Value)
              << '\n';
  return true;
}

/// The cell codes of the phase in every pattern; false when the commands vary a cell that
/// the Laue rules cannot constrain (one its operators keep in another shape than theirs).
bool Cell_Pass(Model_Type& model, std::int32_t phase, const Phase_Commands_Type& c) {
  const Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  for (std::int32_t n = 1; n <= model.NPATTERNS; ++n) {
    const auto code = [&](std::int32_t k) -> float& {
      return model.PHASE_PARAMS(phase, Phase_Slot::Cell + k, n).Code;
    };
    if (c.Vary_Cell)
      for (std::int32_t k = 0; k < 6; ++k)
        if (Free_Code(code(k))) code(k) = 1.0f;
    if (c.Fix_Cell)
      for (std::int32_t k = 0; k < 6; ++k) code(k) = 0.0f;
    Number_If_Bare(model, code(0));
    if (Has_Rhombohedral_Axes(ph.Items.Laue)) Number_If_Bare(model, code(3));
    const auto& cell = model.Phase_Pattern_Data(phase, n).Pattern_Cell;
    std::array<float, 3> len{cell[0], cell[1], cell[2]}, ang{cell[3], cell[4], cell[5]};
    if (Cell_Kept_By_Operators(ph, len, ang)) {
      if (c.Vary_Cell) return false;
      continue;
    }
    Apply_Laue_Rules(ph, len, ang, code);
  }
  return true;
}

bool Anisotropic(std::int32_t n_t) { return n_t == 2 || n_t == 3 || n_t == 5; }
bool Magnetic_Atom(std::int32_t n_t) { return n_t == 1 || n_t == 3; }

bool Listed(const std::vector<std::string>& list, const std::string& label) {
  const std::string l = orvl::Trim_Text(label).substr(0, 6);
  return std::find(list.begin(), list.end(), l) != list.end();
}

float& Code_Of(Model_Type& model, std::int32_t atom, std::int32_t slot) { return model.ATOM_PARAMS(atom, slot).Code; }

void Number_Free_Codes(Model_Type& model, std::int32_t atom, std::int32_t first, std::int32_t last) {
  for (std::int32_t s = first; s <= last; ++s)
    if (Free_Code(Code_Of(model, atom, s))) Number_Code(model, Code_Of(model, atom, s));
}

void Set_Free_Codes(Model_Type& model, std::int32_t atom, std::int32_t first, std::int32_t last, float value) {
  for (std::int32_t s = first; s <= last; ++s)
    if (Free_Code(Code_Of(model, atom, s))) Code_Of(model, atom, s) = value;
}

void Clear_Codes(Model_Type& model, std::int32_t atom, std::int32_t first, std::int32_t last) {
  for (std::int32_t s = first; s <= last; ++s) Code_Of(model, atom, s) = 0.0f;
}

/// Numbers the free thermal codes of an atom: its betas when it is anisotropic, else its B.
void Number_Thermal(Model_Type& model, std::int32_t atom, std::int32_t n_t) {
  if (Anisotropic(n_t))
    Number_Free_Codes(model, atom, Atom_Slot::Beta11, Atom_Slot::Beta23);
  else
    Number_Free_Codes(model, atom, Atom_Slot::Biso, Atom_Slot::Biso);
}

void Clear_Thermal(Model_Type& model, std::int32_t atom, std::int32_t n_t) {
  if (Anisotropic(n_t))
    Clear_Codes(model, atom, Atom_Slot::Beta11, Atom_Slot::Beta23);
  else
    Clear_Codes(model, atom, Atom_Slot::Biso, Atom_Slot::Biso);
}

/// Step 1 of an atom: an anisotropic atom that starts from its isotropic B.
void Start_From_Biso(Model_Type& model, std::int32_t phase, std::int32_t atom) {
  std::int32_t& n_t = model.Atom_Data_Set(atom).Items.N_t;
  if (n_t != -2 && n_t != -3 && n_t != -5) return;
  n_t = -n_t;
  Param_Slot_Type& b = model.ATOM_PARAMS(atom, Atom_Slot::Biso);
  std::array<float, 6> betas{}, codes{};
  Get_Betas_From_Biso(model, phase, b.Value, b.Code, betas, codes);
  for (std::int32_t i = 0; i < 6; ++i) {
    model.ATOM_PARAMS(atom, Atom_Slot::Beta11 + i).Value = betas[static_cast<std::size_t>(i)];
    model.ATOM_PARAMS(atom, Atom_Slot::Beta11 + i).Code = codes[static_cast<std::size_t>(i)];
  }
  b.Value = 0.0f;
  b.Code = 0.0f;
}

/// Step 4 of an atom: an earlier atom of the phase on the same site with the same N_t gives
/// it its position and thermal codes. True when one did.
bool Shared_Site(Model_Type& model, std::int32_t first_atom, std::int32_t atom) {
  const std::int32_t n_t = model.Atom_Data_Set(atom).Items.N_t;
  std::array<float, 3> x{};
  for (std::int32_t i = 0; i < 3; ++i)
    x[static_cast<std::size_t>(i)] = model.ATOM_PARAMS(atom, Atom_Slot::X + i).Value;
  for (std::int32_t e = atom - 1; e >= first_atom; --e) {
    std::array<float, 3> y{};
    for (std::int32_t i = 0; i < 3; ++i)
      y[static_cast<std::size_t>(i)] = model.ATOM_PARAMS(e, Atom_Slot::X + i).Value;
    if (!orvl::Equal_Real_Vectors_N(x, y, 3) || model.Atom_Data_Set(e).Items.N_t != n_t) continue;
    for (std::int32_t s = Atom_Slot::X; s <= Atom_Slot::Z; ++s)
      model.ATOM_PARAMS(atom, s) = {model.ATOM_PARAMS(e, s).Value, model.ATOM_PARAMS(e, s).Code,
                                        model.ATOM_PARAMS(atom, s).Number};
    if (n_t == 0)
      Code_Of(model, atom, Atom_Slot::Biso) = Code_Of(model, e, Atom_Slot::Biso);
    else
      for (std::int32_t s = Atom_Slot::Beta11; s <= Atom_Slot::Beta23; ++s) Code_Of(model, atom, s) = Code_Of(model, e, s);
    return true;
  }
  return false;
}

/// Step 11 of an atom: the first SAME pair of the atom's type ties its B.
void Same_B(Model_Type& model, std::int32_t atom, const Phase_Commands_Type& c) {
  const std::string type = orvl::Trim_Text(model.Atom_Data_Set(atom).Typ).substr(0, 4);
  for (std::size_t i = 0; i < c.Same_Number.size(); ++i) {
    if (c.Same_Words[2 * i].substr(0, 4) != type) continue;
    Param_Slot_Type& b = model.ATOM_PARAMS(atom, Atom_Slot::Biso);
    float v = 0.0f;
    if (orvl::List_Read(c.Same_Words[2 * i + 1], v) == orvl::Iostat_OK && v < 0.0f) b.Value = std::fabs(v);
    b.Code = 10.0f * static_cast<float>(c.Same_Number[i]) + 1.0f;
    return;
  }
}

/// Moments of magnetic atoms of phases whose symmetry is a magnetic group: the moment and
/// its codes made to obey the magnetic site symmetry of the atom, new parameters numbered
/// after Maximum_Lcode. The stabilizer is found in the magnetic group itself, whose
/// operators carry their time reversal.
bool Moment_Constraints(Model_Type& model, Read_State_Type& read, std::int32_t phase, std::int32_t atom) {
  const orvl::Magnetic_Space_Group_Type& g = model.Phase_Data_Set(phase).Magnetic_Group.Group;
  if (g.Multiplicity < 1) return true;
  orvl::Real_Vector_3 x{}, m{};
  std::array<float, 3> codes{};
  for (std::int32_t i = 0; i < 3; ++i) {
    const auto u = static_cast<std::size_t>(i);
    x[u] = model.ATOM_PARAMS(atom, Atom_Slot::X + i).Value;
    m[u] = model.ATOM_PARAMS(atom, Atom_Slot::Moment_1 + i).Value;
    codes[u] = model.ATOM_PARAMS(atom, Atom_Slot::Moment_1 + i).Code;
  }
  orvl::Get_Magnetic_Moment_Codes(x, m, g, model.Maximum_Lcode, codes);
  if (orvl::Magnetic_Symmetry_Error()) {
    Refuse(read, " " + orvl::Trim_Text(orvl::Magnetic_Symmetry_Error_Text()) + " (atom " +
                     model.Atom_Data_Set(atom).Label + ")");
    return false;
  }
  for (std::int32_t i = 0; i < 3; ++i) {
    const auto u = static_cast<std::size_t>(i);
    model.ATOM_PARAMS(atom, Atom_Slot::Moment_1 + i).Value = m[u];
    model.ATOM_PARAMS(atom, Atom_Slot::Moment_1 + i).Code = codes[u];
  }
  return true;
}

/// Harmonics of the modulated moments of a phase: only superspace phases have them, one per
/// modulation vector of the phase.
std::int32_t Moment_Harmonics(const Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  return d.Items.Superspace == 1 ? std::clamp(d.Kvect_Info.Nq, 0, Atom_Slot::Max_Harmonics) : 0;
}

/// Moments of a magnetic atom of a superspace phase: the homogeneous moment and then the
/// Fourier coefficients of its modulation, from the stabilizer of the site.
void Superspace_Moment_Constraints(Model_Type& model, std::int32_t phase, std::int32_t atom,
                                   const Site_Stabilizer_Type& stabilizer) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  orvl::Real_Vector_3 x{};
  for (std::int32_t i = 0; i < 3; ++i) x[static_cast<std::size_t>(i)] = model.ATOM_PARAMS(atom, Atom_Slot::X + i).Value;
  const auto slots = [&](std::int32_t first, std::int32_t n, std::vector<float>& v, std::vector<float>& c) {
    for (std::int32_t i = 0; i < n; ++i) {
      v.push_back(model.ATOM_PARAMS(atom, first + i).Value);
      c.push_back(model.ATOM_PARAMS(atom, first + i).Code);
    }
  };
  const auto put = [&](std::int32_t first, const std::vector<float>& v, const std::vector<float>& c) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      model.ATOM_PARAMS(atom, first + static_cast<std::int32_t>(i)).Value = v[i];
      model.ATOM_PARAMS(atom, first + static_cast<std::int32_t>(i)).Code = c[i];
    }
  };
  std::vector<float> m, mc;
  slots(Atom_Slot::Moment_1, 3, m, mc);
  SSG_MOMENT_CONSTRAINTS(x, m, mc, d.Superspace_Group.Group, model.Maximum_Lcode, &stabilizer);
  put(Atom_Slot::Moment_1, m, mc);
  const std::int32_t nq = Moment_Harmonics(model, phase);
  const std::int32_t dims = d.Kvect_Info.Nk;
  if (nq < 1 || dims < 1 || dims != d.Superspace_Group.Group.Op_Dim - 4 ||
      static_cast<std::int32_t>(d.Kvect_Info.Q_Coeff.size()) < nq * dims) return;
  std::vector<float> f, fc;
  slots(Atom_Slot::Moment_Harmonic + 1, 6 * nq, f, fc);
  SSG_MODULATION_CONSTRAINTS(x, std::span<const std::int32_t>(d.Kvect_Info.Q_Coeff).first(static_cast<std::size_t>(nq * dims)),
                             f, fc, d.Superspace_Group.Group, model.Maximum_Lcode, &stabilizer);
  put(Atom_Slot::Moment_Harmonic + 1, f, fc);
}

/// The atom pass of one phase: every atom in file order.
bool Atom_Pass(Model_Type& model, Read_State_Type& read_state, std::int32_t phase, const Phase_Commands_Type& c) {
  const Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  const Phase_Items_Type& pit = ph.Items;
  orvl::Lattice_Centring_Vectors(ph.Space_Group.Lattice_Letter);
  std::int32_t first = 1;
  for (std::int32_t p = 1; p < phase; ++p) first += model.NATM(p);
  const std::int32_t last = std::min(first + model.NATM(phase) - 1, NATS);
  for (std::int32_t atom = first; atom <= last; ++atom) {
    const Atom_Data_Type& a = model.Atom_Data_Set(atom);
    Start_From_Biso(model, phase, atom);
    const std::int32_t n_t = a.Items.N_t;
    if (c.Vary_b.Set) Number_Thermal(model, atom, n_t);
    if (Listed(c.Vary_Labels[Form_b], a.Label)) Number_Thermal(model, atom, n_t);
    if (Shared_Site(model, first, atom)) continue;
    orvl::Real_Vector_3 x{};
    for (std::int32_t i = 0; i < 3; ++i)
      x[static_cast<std::size_t>(i)] = model.ATOM_PARAMS(atom, Atom_Slot::X + i).Value;
    Site_Stabilizer_Type stabilizer;
    if (pit.Superspace == 1) {
      SSG_SITE_STABILIZER(model, orvl::Reduce_Mod_One(x), phase, stabilizer);
      if (read_state.LINE_READ_STATUS != 0) return false;
    } else {
      stabilizer = Get_Site_Stabilizer(x, ph.Space_Group);
    }
    if (Listed(c.Vary_Labels[Form_xyz], a.Label)) Set_Free_Codes(model, atom, Atom_Slot::X, Atom_Slot::Z, 1.0f);
    for (std::int32_t i = 0; i < 3; ++i)
      if (Listed(c.Vary_Labels[Form_x + static_cast<std::size_t>(i)], a.Label))
        Set_Free_Codes(model, atom, Atom_Slot::X + i, Atom_Slot::X + i, 1.0f);
    if (c.Vary_xyz.Set) Set_Free_Codes(model, atom, Atom_Slot::X, Atom_Slot::Z, c.Vary_xyz.Multiplier);
    if (c.Vary_Moment.Set && Magnetic_Atom(n_t))
      Set_Free_Codes(model, atom, Atom_Slot::Moment_1, Atom_Slot::Moment_1 + 2, c.Vary_Moment.Multiplier);
    if (const std::int32_t h = Moment_Harmonics(model, phase); c.Vary_McosMsin.Set && Magnetic_Atom(n_t) && h > 0)
      Set_Free_Codes(model, atom, 21, std::min(20 + 6 * h, NAT_P), c.Vary_McosMsin.Multiplier);
    if (Listed(c.Fix_Types, a.Typ.substr(0, std::min<std::size_t>(a.Typ.size(), 4)))) Clear_Codes(model, atom, 1, NAT_P);
    Same_B(model, atom, c);
    if (Listed(c.Fix_Labels[Form_xyz], a.Label)) Clear_Codes(model, atom, Atom_Slot::X, Atom_Slot::Z);
    for (std::int32_t i = 0; i < 3; ++i)
      if (Listed(c.Fix_Labels[Form_x + static_cast<std::size_t>(i)], a.Label))
        Clear_Codes(model, atom, Atom_Slot::X + i, Atom_Slot::X + i);
    if (Listed(c.Fix_Labels[Form_b], a.Label)) Clear_Thermal(model, atom, n_t);
    if (c.Fix_xyz) Clear_Codes(model, atom, Atom_Slot::X, Atom_Slot::Z);
    if (c.Fix_Moment) Clear_Codes(model, atom, Atom_Slot::Moment_1, Atom_Slot::Moment_1 + 2);
    if (c.Fix_McosMsin) Clear_Codes(model, atom, 20, 44);
    if (c.Fix_b) {
      Clear_Codes(model, atom, Atom_Slot::Biso, Atom_Slot::Biso);
      if (Anisotropic(n_t)) Clear_Codes(model, atom, Atom_Slot::Beta11, Atom_Slot::Beta23);
    }
    Apply_Site_Constraints(model, atom, ph.Space_Group, model.Maximum_Lcode, Anisotropic(n_t), stabilizer);
    if (Magnetic_Atom(n_t) && pit.Magnetic_Group != 0 && pit.Superspace == 1 && c.Vary_McosMsin.Set &&
        c.Vary_Moment.Set) {
      if (pit.Jbt != Phase_Kind::Modulated_Spherical) Superspace_Moment_Constraints(model, phase, atom, stabilizer);
    } else if (Magnetic_Atom(n_t) && pit.Magnetic_Group != 0 &&
               pit.Jbt != Phase_Kind::Crystal_Magnetic_Spherical && !Moment_Constraints(model, read_state, phase, atom)) {
      return false;
    }
  }
  return true;
}

/// All steps of one phase; false when the control file is refused.
bool Phase_Symmetry_Constraints(Model_Type& model_record, const Messages_Type& messages, Read_State_Type& read_state, std::int32_t phase) {
  if (!Minus_K_Vectors(model_record, read_state, phase)) return false;
  Phase_Data_Type& d = model_record.Phase_Data_Set(phase);
  Read_D_Limits(model_record, messages, phase, d.Name, "DLIM", 0, false);
  if (!model_record.RUN_ITEMS.Aut) return true;
  Phase_Commands_Type c;
  Name_Line_Keywords(d.Name, c);
  if (!Phase_Command_Lines(model_record, messages, read_state, phase, c)) return false;
  if (!Cell_Pass(model_record, phase, c)) {
    Refuse(read_state, Kept_Cell_Refinement_Text(phase));
    return false;
  }
  const Phase_Kind model = Model_Of(d.Items.Jbt);
  if (model == Phase_Kind::Crystal || model == Phase_Kind::Symmetry_Modes || model == Phase_Kind::Modulated ||
      model == Phase_Kind::Crystal_Magnetic)
    return Atom_Pass(model_record, read_state, phase, c);
  return true;
}

/// The .out listing of the run (unit 7), written to when it is open.
constexpr int Listing_Unit = 7;

/// Says, on the screen and in the listing, that a cell which contradicts the Laue class of its
/// group (a P -3 cell with gamma 90) was given the shape of the class.
void Report_Forced_Cell(const Model_Type& model, const Messages_Type& messages, const Codes_State_Type& codes,
                        std::int32_t phase, std::int32_t pattern, const std::array<float, 3>& length,
                        const std::array<float, 3>& angle) {
  const auto& now = codes.Working_Cell;
  bool changed = false;
  for (std::size_t i = 0; i < 3; ++i)
    changed = changed || std::fabs(now.Length[i] - length[i]) > 1.0e-4f * std::max(1.0f, std::fabs(length[i])) ||
              std::fabs(now.Angle[i] - angle[i]) > 1.0e-3f;
  if (!changed) return;
  const std::string laue = orvl::Trim_Text(model.Phase_Data_Set(phase).Space_Group.Laue_Class);
  const std::string lines[] = {
      orvl::Fortran_Write("(a,i3,a,i3,a)", " => Warning: the cell of phase", phase, " in pattern", pattern,
                          " contradicts the Laue class " + laue + " of its group:"),
      orvl::Fortran_Write("(a,3f10.5,3f9.3)", "    read     ", length, angle),
      orvl::Fortran_Write("(a,3f10.5,3f9.3)", "    taken as ", now.Length, now.Angle)};
  for (const std::string& line : lines) {
    WRITE_MESSAGE(messages, line);
    if (orvl::Unit_Is_Connected(Listing_Unit)) (void)orvl::Write_Record(Listing_Unit, line);
  }
}

}  // namespace

namespace {

using Metric_3 = std::array<std::array<double, 3>, 3>;

/// The direct metric G of the cell.
Metric_3 Metric_Of(const std::array<float, 3>& len, const std::array<float, 3>& ang) {
  const double radian = std::acos(-1.0) / 180.0;
  Metric_3 g{};
  for (std::size_t i = 0; i < 3; ++i) g[i][i] = static_cast<double>(len[i]) * len[i];
  g[1][2] = g[2][1] = static_cast<double>(len[1]) * len[2] * std::cos(ang[0] * radian);
  g[0][2] = g[2][0] = static_cast<double>(len[0]) * len[2] * std::cos(ang[1] * radian);
  g[0][1] = g[1][0] = static_cast<double>(len[0]) * len[1] * std::cos(ang[2] * radian);
  return g;
}

/// Within the precision of a symmetry search (a few parts in a hundred of the largest
/// squared length), as a cell that a program symmetrised with a loose tolerance gives it.
double Metric_Tolerance(const Metric_3& g) { return 0.03 * std::max({g[0][0], g[1][1], g[2][2]}); }

}  // namespace

bool Operators_Keep_Metric(const orvl::Space_Group_Type& group, const std::array<float, 3>& len,
                           const std::array<float, 3>& ang) {
  const Metric_3 g = Metric_Of(len, ang);
  const double tolerance = Metric_Tolerance(g);
  const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(group.Multiplicity, 0, static_cast<std::int32_t>(group.Sym_Ops.size())));
  if (n == 0) return false;
  for (std::size_t k = 0; k < n; ++k) {
    const auto& r = group.Sym_Ops[k].Rotation;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        double v = 0.0;
        for (std::size_t a = 0; a < 3; ++a)
          for (std::size_t b = 0; b < 3; ++b) v += r[a][i] * g[a][b] * r[b][j];
        if (std::fabs(v - g[i][j]) > tolerance) return false;
      }
  }
  return true;
}

bool Cell_Kept_By_Operators(const Phase_Data_Type& ph, const std::array<float, 3>& length,
                            const std::array<float, 3>& angle) {
  // A cell a little off the shape of its class (a conventional cell of rounded angles, or
  // one a loose symmetry search left) takes the shape as ever: only a cell that its
  // operators keep and that lies further from the shape of the class than that is another
  // cell of the structure. Whether the operators also keep the shaped cell does not count:
  // a tetragonal group listed with its fourfold axis along b keeps a = b = c as well.
  std::array<float, 3> shaped_length = length, shaped_angle = angle;
  if (!Laue_Rules_Change(ph, shaped_length, shaped_angle) || !Operators_Keep_Metric(ph.Space_Group, length, angle))
    return false;
  const Metric_3 read = Metric_Of(length, angle), shaped = Metric_Of(shaped_length, shaped_angle);
  const double tolerance = Metric_Tolerance(read);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      if (std::fabs(read[i][j] - shaped[i][j]) > tolerance) return true;
  return false;
}

std::string Kept_Cell_Refinement_Text(std::int32_t phase) {
  // One line of the listing's messages (132 characters).
  return " The cell of phase" + orvl::Fortran_Write("(i3)", phase) +
         " cannot be refined: it is not the conventional cell of its group, whose Laue class does not constrain it";
}

void SET_CELL_CODES(Model_Type& model, const Messages_Type& messages, Codes_State_Type& codes, std::int32_t phase, std::int32_t pattern) {
  Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  const auto read_length = codes.Working_Cell.Length;
  const auto read_angle = codes.Working_Cell.Angle;
  // A cell that the operators keep is the cell of the structure, also when it is not the
  // conventional one of its Laue class (a primitive cell of a centred group): it is kept.
  if (!Cell_Kept_By_Operators(ph, read_length, read_angle)) {
    Apply_Laue_Rules(ph, codes.Working_Cell.Length, codes.Working_Cell.Angle, [&](std::int32_t k) -> float& {
      return model.PHASE_PARAMS(phase, Phase_Slot::Cell + k, pattern).Code;
    });
  }
  Report_Forced_Cell(model, messages, codes, phase, pattern, read_length, read_angle);
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics(codes.Working_Cell.Length, codes.Working_Cell.Angle, cell, "A");
  codes.Working_Cell.Coefficient = {cell.GR[0][0],        cell.GR[1][1],        cell.GR[2][2],
                                        2.0f * cell.GR[1][2], 2.0f * cell.GR[0][2], 2.0f * cell.GR[0][1]};
  if (!ph.Flag) {
    ph.Cell = cell;
    ph.Flag = true;
  }
}

void Get_Betas_From_Biso(const Model_Type& model, std::int32_t phase, float b, float b_code, std::array<float, 6>& betas,
                         std::array<float, 6>& codes) {
  const auto& m = model.Phase_Data_Set(phase).Cell.Orth_Cr_cel;
  const auto mm = [&](int i, int j) {
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += m[i][k] * m[j][k];
    return static_cast<float>(0.25 * b * s);
  };
  betas = {mm(0, 0), mm(1, 1), mm(2, 2), mm(0, 1), mm(0, 2), mm(1, 2)};
  if (std::fabs(b_code) > 1.0e-5f)
    codes = {b_code, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  else
    codes = {};
}

void SSG_SITE_STABILIZER(const Model_Type& model, const orvl::Real_Vector_3& x, std::int32_t phase,
                         Site_Stabilizer_Type& stabilizer) {
  stabilizer = SSG_Site_Stabilizer(x, model.Phase_Data_Set(phase).Superspace_Group.Group);
}

void SymmetryConstraints(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state) {
  orvl::Set_Tolerance_sp(0.001f);
  model.Maximum_Lcode = GET_CODE_MAX(model);
  for (std::int32_t p = 1; p <= model.NPHASE; ++p)
    if (!Phase_Symmetry_Constraints(model, messages, read_state, p)) break;
  orvl::Reset_Tolerance_sp();
}

}  // namespace ks
