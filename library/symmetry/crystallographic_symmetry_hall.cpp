// crystallographic_symmetry_hall.cpp
// Hall symbols in both directions: the interpreter that turns a Hall symbol into its
// lattice, centre and reduced operator list (translations in twelfths, exact), and
// the derivation of a Hall symbol from the reduced operators of a group, by which a
// group built from operators is recognised among the tabulated settings.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

// Axis codes of Hall's notation.
constexpr int Axis_Undecided = 0, Axis_X = 1, Axis_Y = 2, Axis_Z = 3, Axis_Prime = 4, Axis_Double_Prime = 5,
              Axis_Star = 6;

/// The rotation matrices of Hall's notation.
struct Hall_Matrices {
  Int_Matrix_3x3 two[3], three[3], four[3], six[3], prime[3], double_prime[3], three_star;
  Hall_Matrices() {
    const char* t2[3] = {"x,-y,-z", "-x,y,-z", "-x,-y,z"};
    const char* t3[3] = {"x,-z,y-z", "-x+z,y,-x", "-y,x-y,z"};
    const char* t4[3] = {"x,-z,y", "z,y,-x", "-y,x,z"};
    const char* t6[3] = {"x,y-z,y", "z,y,-x+z", "x-y,x,z"};
    const char* tp[3] = {"-x,-z,-y", "-z,-y,-x", "-y,-x,-z"};
    const char* tpp[3] = {"-x,z,y", "z,-y,x", "y,x,-z"};
    for (int i = 0; i < 3; ++i) {
      two[i] = Rotation_Of_Text(t2[i]);
      three[i] = Rotation_Of_Text(t3[i]);
      four[i] = Rotation_Of_Text(t4[i]);
      six[i] = Rotation_Of_Text(t6[i]);
      prime[i] = Rotation_Of_Text(tp[i]);
      double_prime[i] = Rotation_Of_Text(tpp[i]);
    }
    three_star = Rotation_Of_Text("z,x,y");
  }
};

const Hall_Matrices& Matrices() {
  static const Hall_Matrices m;
  return m;
}

// ---------------------------------------------------------------------------
// Interpreter
// ---------------------------------------------------------------------------

/// One generator read from a Hall symbol.
struct Read_Generator {
  Seitz12 op;
  int rotation = 1;
  int axis = Axis_Z;
};

/// The matrix of a rotation order and axis code; false for a combination Hall's
/// notation does not have. `first_axis` is the axis code of the first generator.
bool Hall_Rotation(int rotation, int axis, int first_axis, Int_Matrix_3x3& r) {
  const Hall_Matrices& m = Matrices();
  const bool principal = axis >= Axis_X && axis <= Axis_Z;
  switch (rotation) {
    case 1:
      if (!principal) return false;
      r = Identity_3x3();
      return true;
    case 2:
      if (principal) {
        r = m.two[axis - 1];
        return true;
      }
      if (axis == Axis_Prime) {
        if (first_axis >= Axis_X && first_axis <= Axis_Z) r = m.prime[first_axis - 1];
        else if (first_axis == Axis_Star) r = m.prime[2];
        else return false;
        return true;
      }
      if (axis == Axis_Double_Prime) {
        if (first_axis < Axis_X || first_axis > Axis_Z) return false;
        r = m.double_prime[first_axis - 1];
        return true;
      }
      return false;
    case 3:
      if (principal) {
        r = m.three[axis - 1];
        return true;
      }
      if (axis == Axis_Star) {
        r = m.three_star;
        return true;
      }
      return false;
    case 4:
      if (!principal) return false;
      r = m.four[axis - 1];
      return true;
    case 6:
      if (!principal) return false;
      r = m.six[axis - 1];
      return true;
    default:
      return false;
  }
}

/// Vector of a translation letter in twelfths; false for another character.
bool Translation_Letter(char c, std::array<int32_t, 3>& v) {
  switch (c) {
    case 'A': v = {6, 0, 0}; return true;
    case 'B': v = {0, 6, 0}; return true;
    case 'C': v = {0, 0, 6}; return true;
    case 'N': v = {6, 6, 6}; return true;
    case 'U': v = {3, 0, 0}; return true;
    case 'V': v = {0, 3, 0}; return true;
    case 'W': v = {0, 0, 3}; return true;
    case 'D': v = {3, 3, 3}; return true;
    default: return false;
  }
}

int Axis_Code(char c) {
  switch (c) {
    case 'X': return Axis_X;
    case 'Y': return Axis_Y;
    case 'Z': return Axis_Z;
    case '\'': return Axis_Prime;
    case '"': return Axis_Double_Prime;
    case '*': return Axis_Star;
    default: return Axis_Undecided;
  }
}

/// Reads one matrix symbol (characters `from` to `to`, positions from 0) as generator k
/// (from 1); false when the symbol is malformed.
bool Read_Matrix_Symbol(const std::string& text, std::size_t from, std::size_t to, int k,
                        const std::vector<Read_Generator>& read, Read_Generator& g) {
  std::array<int32_t, 3> acc{};
  int axis = (k == 1) ? Axis_Z : Axis_Undecided;
  std::size_t p = from;
  bool improper = false;
  if (p <= to && text[p] == '-') {
    improper = true;
    ++p;
  }
  if (p > to || std::string_view("12346").find(text[p]) == std::string_view::npos) return false;
  const int rotation = text[p] - '0';
  const int first_rotation = read.empty() ? rotation : read.front().rotation;
  const int first_axis = read.empty() ? axis : read.front().axis;
  const bool digit_alone = (p == to);
  for (std::size_t q = digit_alone ? p : p + 1; q <= to; ++q) {
    const char c = text[q];
    const int code = Axis_Code(c);
    if (code != Axis_Undecided) {
      axis = code;
      continue;
    }
    if (axis == Axis_Undecided) {
      if (k == 2) axis = (rotation == 2 && (first_rotation == 3 || first_rotation == 6)) ? Axis_Prime : Axis_X;
      else if (k == 3) axis = (rotation == 3) ? Axis_Star : Axis_X;
      else if (k == 4) axis = Axis_X;
    }
    if (digit_alone) continue;
    std::array<int32_t, 3> v{};
    if (Translation_Letter(c, v)) {
      for (int i = 0; i < 3; ++i) acc[i] += v[i];
    } else if (c >= '1' && c <= '5') {
      // A screw part: only for 3-, 4- and 6-fold axes along x, y or z.
      if (rotation < 3 || axis < Axis_X || axis > Axis_Z) return false;
      acc = {0, 0, 0};
      acc[static_cast<std::size_t>(axis - 1)] = 12 * (c - '0') / rotation;
    }
  }
  Int_Matrix_3x3 r;
  if (!Hall_Rotation(rotation, axis, k == 1 ? axis : first_axis, r)) return false;
  g.rotation = rotation;
  g.axis = axis;
  g.op.R = improper ? Negated(r) : r;
  g.op.T = acc;
  return true;
}

/// Reads the change of origin "(0 7 -11)" of a Hall symbol, `text` from its opening bracket
/// on: three whole numbers of twelfths, each with an optional sign, between blanks, reduced
/// to 0..11 (a whole cell moves no operator off the lattice). Empty when read, otherwise
/// what keeps it from being read.
std::string Read_Origin_Shift(std::string_view text, std::array<int32_t, 3>& v) {
  v = {0, 0, 0};
  const std::size_t close = text.find(')');
  if (close == std::string_view::npos) return "has no closing bracket";
  if (text.find_first_not_of(' ', close + 1) != std::string_view::npos) return "has text after its closing bracket";
  std::string_view inside = text.substr(1, close - 1);
  std::size_t component = 0;
  for (std::size_t at = inside.find_first_not_of(' '); at != std::string_view::npos;
       at = inside.find_first_not_of(' ', at)) {
    const std::size_t end = std::min(inside.find(' ', at), inside.size());
    std::string_view number = inside.substr(at, end - at);
    at = end;
    int32_t sign = 1;
    if (number.front() == '-' || number.front() == '+') {
      sign = number.front() == '-' ? -1 : 1;
      number.remove_prefix(1);
    }
    // Up to four digits, so that the value cannot overflow: whole cells move no operator
    // off the lattice, only the rest in twelfths counts.
    if (number.empty() || number.size() > 4 ||
        number.find_first_not_of("0123456789") != std::string_view::npos || component >= 3)
      return "is not three whole numbers of twelfths";
    int32_t value = 0;
    for (const char c : number) value = 10 * value + (c - '0');
    v[component++] = ((sign * value) % 12 + 12) % 12;
  }
  if (component != 3) return "is not three whole numbers of twelfths";
  return {};
}

/// Keeps the proper operators of a list that holds an inversion: the improper ones are
/// their products with it, which the builder adds again.
void Drop_Inversion_Products(std::vector<Seitz12>& list) {
  if (std::none_of(list.begin(), list.end(), [](const Seitz12& s) { return Is_Minus_Identity(s.R); })) return;
  std::erase_if(list, [](const Seitz12& s) { return Determinant(s.R) < 0; });
}

/// The centre code and centre of an inversion whose translation is `t` (twelfths, 0..11).
void Set_Centre(const std::array<int32_t, 3>& t, int32_t& centre_code, Real_Vector_3& centre) {
  if (t == std::array<int32_t, 3>{}) {
    centre_code = 2;
    centre = {0, 0, 0};
  } else {
    centre_code = 0;
    for (int i = 0; i < 3; ++i) centre[i] = static_cast<float>(t[i]) / 12.0f / 2.0f;
  }
}


/// The adjugate of a matrix: adj(m) m = m adj(m) = det(m) I.
Int_Matrix_3x3 Adjugate(const Int_Matrix_3x3& m) {
  Int_Matrix_3x3 adj{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      adj[i][j] = m[a][c] * m[b][d] - m[a][d] * m[b][c];
    }
  return adj;
}

/// The operator (R, t) seen on the axes of the change of basis (M, v): M R M^-1, with
/// M^-1 = adj(M) / det, and M t + v - M R M^-1 v, the translation reduced to [0,1). False
/// when M R M^-1 is not whole: the new axes are not those of a cell of the group.
bool Change_Basis(const Int_Matrix_3x3& m, const Int_Matrix_3x3& adj, int32_t det, const Real_Vector_3& v,
                  Int_Matrix_3x3& r, Real_Vector_3& t) {
  const Int_Matrix_3x3 scaled = Multiply(Multiply(m, r), adj);
  Int_Matrix_3x3 rn{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (scaled[i][j] % det != 0) return false;
      rn[i][j] = scaled[i][j] / det;
    }
  Real_Vector_3 tn{};
  for (int i = 0; i < 3; ++i) {
    double x = v[i];
    for (int j = 0; j < 3; ++j) x += m[i][j] * static_cast<double>(t[j]) - rn[i][j] * static_cast<double>(v[j]);
    x -= std::floor(x + 1e-6);
    tn[i] = static_cast<float>(std::fabs(x) < 1e-6 ? 0.0 : x);
  }
  r = rn;
  t = tn;
  return true;
}

/// True when every new axis, a column of M^-1 = adj(M) / det in the old cell, is a
/// translation of the lattice of the current centring vectors: the new cell is a cell of
/// the group's lattice (of a smaller volume when |det| > 1, a primitive cell of a centred
/// lattice).
bool Axes_Are_Lattice_Translations(const Int_Matrix_3x3& adj, int32_t det) {
  for (int j = 0; j < 3; ++j) {
    bool found = false;
    for (int32_t k = 1; k <= std::max(Current_Num_Lattice, 1) && !found; ++k) {
      const Real_Vector_3 c = k == 1 ? Real_Vector_3{} : Current_Centring_Vectors[Slot(k)];
      bool same = true;
      for (int i = 0; i < 3; ++i) {
        const double x = static_cast<double>(adj[i][j]) / det - c[i];
        same = same && std::fabs(x - std::round(x)) < 1.0e-4;
      }
      found = same;
    }
    if (!found) return false;
  }
  return true;
}

/// A Hall symbol followed by a change of basis in brackets ("-P 2ybc (x-z,y,z)"): the
/// group of the symbol before the brackets, seen on the new axes. A change of whole
/// numbers is built when its new axes are translations of the group (a change of
/// determinant 1 or -1, or of a larger one to a smaller cell of a centred lattice, as the
/// primitive cell of an F lattice, "-F 4 2 3 (-x+y+z,x-y+z,x+y-z)"); others are refused.
/// False when the symbol has no such change of basis.
bool Hall_With_Change_Of_Basis(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                               int32_t& num_ops, std::vector<Int_Matrix_3x3>& rotations,
                               std::vector<Real_Vector_3>& translations, std::string& lattice_symbol,
                               Real_Vector_3& centre, int32_t& num_generators, std::string_view hall_symbol) {
  const std::string text = Trim_Text(Adjust_Left(Upper_Case(hall_symbol)));
  const std::size_t open = text.find('(');
  if (open == std::string::npos || text.find(',', open) == std::string::npos) return false;
  const std::size_t close = text.find(')', open);
  const std::string change = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);

  Int_Matrix_3x3 m{};
  Real_Vector_3 v{};
  Read_Sym_Op_Text(Lower_Case(change), 1, m, v, false);
  const int32_t det = Determinant(m);
  const std::string refused = " The change of basis of the Hall symbol " + text + " is not one of a cell of its lattice";
  if (Symmetry_Error() || close == std::string::npos || Trim_Text(text.substr(close + 1)) != "" || det == 0) {
    Set_Symmetry_Error(refused);
    return true;
  }
  Operators_From_Hall_Symbol(crystal_system, centre_code, lattice_index, num_ops, rotations, translations,
                             lattice_symbol, centre, num_generators, Trim_Text(text.substr(0, open)));
  if (Symmetry_Error()) return true;
  const Int_Matrix_3x3 adj = Adjugate(m);
  if (!Axes_Are_Lattice_Translations(adj, det)) {
    Set_Symmetry_Error(refused);
    return true;
  }

  // Generators on the old axes: the reduced operators, the inversion and the centring.
  std::vector<Int_Matrix_3x3> r(rotations.begin(), rotations.begin() + num_ops);
  std::vector<Real_Vector_3> t(translations.begin(), translations.begin() + num_ops);
  if (centre_code != 1) {
    r.push_back(Negated(Identity_3x3()));
    t.push_back({2 * centre[0], 2 * centre[1], 2 * centre[2]});
  }
  for (int32_t k = 2; k <= Current_Num_Lattice; ++k) {
    r.push_back(Identity_3x3());
    t.push_back(Current_Centring_Vectors[Slot(k)]);
  }
  for (std::size_t k = 0; k < r.size(); ++k)
    if (!Change_Basis(m, adj, det, v, r[k], t[k])) {
      Set_Symmetry_Error(refused);
      return true;
    }
  const int32_t generators = num_generators;
  num_ops = static_cast<int32_t>(r.size());
  if (rotations.size() < r.size()) rotations.resize(r.size());
  if (translations.size() < t.size()) translations.resize(t.size());
  std::copy(r.begin(), r.end(), rotations.begin());
  std::copy(t.begin(), t.end(), translations.begin());
  std::string letter;
  Operators_From_Generators(crystal_system, centre_code, lattice_index, num_ops, rotations, translations,
                            lattice_symbol, centre, num_generators, letter);
  num_generators = generators;
  return true;
}

/// A Hall symbol read up to the closure of its generators: its lattice, its centre, and
/// the generators as it writes them, moved by its change of origin.
struct Hall_Reading {
  char letter = ' ';
  int32_t lattice_index = 0;
  int32_t centre_code = 1;
  Real_Vector_3 centre{};
  bool explicit_inversion = false;
  // The translation (twelfths) of the inversion that the builder adds to the list.
  std::array<int32_t, 3> inversion_t{};
  std::vector<Read_Generator> read;
};

/// Reads a Hall symbol without a change of basis into `h`; false, with the error set,
/// when it cannot be read (`h` then holds what was read before the fault).
bool Read_Hall_Generators(std::string_view hall_symbol, Hall_Reading& h) {
  // The whole symbol is read: a change of origin often takes it past 16 characters.
  std::string text = Trim_Text(Adjust_Left(Upper_Case(hall_symbol)));
  if (text.empty()) {
    Set_Symmetry_Error(" IBRAVL is Equal Zero");
    return false;
  }
  // The change of origin, from the first bracket on, moves the group once it is read.
  std::optional<std::array<int32_t, 3>> shift;
  if (const std::size_t paren = text.find('('); paren != std::string::npos) {
    std::array<int32_t, 3> v{};
    const std::string fault = Read_Origin_Shift(std::string_view(text).substr(paren), v);
    if (!fault.empty()) {
      Set_Symmetry_Error(" The change of origin of the Hall symbol " + text + " " + fault);
      return false;
    }
    shift = v;
    text = Trim_Text(text.substr(0, paren));
  }
  std::size_t length = text.size();  // L

  // Centre of symmetry and lattice letter.
  std::size_t letter_position = 0;
  if (!text.empty() && text[0] == '-') {
    h.centre_code = 2;
    letter_position = 1;
  } else if (const std::size_t p = text.rfind("-1"); p != std::string::npos) {
    std::array<int32_t, 3> sum{};
    for (std::size_t q = p + 2; q < length; ++q) {
      std::array<int32_t, 3> v{};
      if (Translation_Letter(text[q], v))
        for (int i = 0; i < 3; ++i) sum[i] += v[i];
    }
    sum = Mod12(sum);
    if (sum == std::array<int32_t, 3>{}) {
      h.centre_code = 2;
      h.explicit_inversion = true;
    } else {
      h.inversion_t = sum;
      Set_Centre(h.inversion_t, h.centre_code, h.centre);
      length = (p >= 1) ? p - 1 : 0;  // drops the blank before "-1" and all after it
    }
  }
  static constexpr std::string_view letters = "PABCIRF";
  h.letter = letter_position < text.size() ? text[letter_position] : ' ';
  const std::size_t li = letters.find(h.letter);
  if (li == std::string_view::npos) {
    h.lattice_index = 0;
    Set_Symmetry_Error(" IBRAVL is Equal Zero");
    return false;
  }
  h.lattice_index = static_cast<int32_t>(li) + 1;

  // Matrix symbols, separated by single blanks.
  for (std::size_t start = letter_position + 2; start < length;) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = (blank == std::string::npos || blank >= length) ? length - 1 : blank - 1;
    if (blank == start || h.read.size() >= 4) {
      Set_Error_Flag_Only();
      return false;
    }
    Read_Generator g;
    if (!Read_Matrix_Symbol(text, start, end, static_cast<int>(h.read.size()) + 1, h.read, g)) {
      Set_Error_Flag_Only();
      return false;
    }
    h.read.push_back(g);
    start = end + 2;
  }

  if (shift) {
    // The change of origin moves the whole group: (R, t) becomes (R, t + v - R v), the
    // inversion of a leading minus sign or of a "-1" with a translation among them, its
    // translation growing by v - (-v) = 2v.
    const std::array<int32_t, 3>& v = *shift;
    for (auto& g : h.read) {
      for (int i = 0; i < 3; ++i) {
        int32_t rv = 0;
        for (int j = 0; j < 3; ++j) rv += g.op.R[i][j] * v[j];
        g.op.T[i] += v[i] - rv;
      }
    }
    if (h.centre_code != 1 && !h.explicit_inversion) {
      for (int i = 0; i < 3; ++i) h.inversion_t[i] += 2 * v[i];
      h.inversion_t = Mod12(h.inversion_t);
      Set_Centre(h.inversion_t, h.centre_code, h.centre);
    }
  }
  return true;
}

}  // namespace

bool Hall_Symbol_Syntax(std::string_view text) {
  std::string t = Trim_Text(Upper_Case(Adjust_Left(text)));
  const std::size_t paren = t.find('(');
  if (paren != std::string::npos) {
    if (t.back() != ')' || paren == 0 || t[paren - 1] != ' ') return false;
    t = Trim_Text(t.substr(0, paren - 1));
  }
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  if (i >= t.size() || t[i] < 'A' || t[i] > 'Z') return false;
  ++i;
  if (i == t.size()) return true;
  static constexpr std::string_view after_digit = "XYZ'\"*ABCNUVWD12345";
  while (i < t.size()) {
    if (t[i] != ' ') return false;
    // Repeated blanks are the interpreter's to refuse.
    while (i < t.size() && t[i] == ' ') ++i;
    if (t[i] == '-') ++i;
    if (i >= t.size() || std::string_view("12346").find(t[i]) == std::string_view::npos) return false;
    ++i;
    while (i < t.size() && t[i] != ' ') {
      if (after_digit.find(t[i]) == std::string_view::npos) return false;
      ++i;
    }
  }
  return true;
}

void Operators_From_Hall_Symbol(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                                int32_t& num_ops, std::vector<Int_Matrix_3x3>& rotations,
                                std::vector<Real_Vector_3>& translations, std::string& lattice_symbol,
                                Real_Vector_3& centre, int32_t& num_generators, std::string_view hall_symbol) {
  constexpr std::size_t work_entries = 48;
  crystal_system = 0;
  centre_code = 1;
  lattice_index = 0;
  num_ops = 0;
  if (rotations.size() < work_entries) rotations.resize(work_entries);
  if (translations.size() < work_entries) translations.resize(work_entries);
  std::fill(rotations.begin(), rotations.end(), Int_Matrix_3x3{});
  std::fill(translations.begin(), translations.end(), Real_Vector_3{0, 0, 0});
  lattice_symbol.clear();
  centre = {0, 0, 0};
  num_generators = 1;
  Clear_Symmetry_Error();
  if (Hall_With_Change_Of_Basis(crystal_system, centre_code, lattice_index, num_ops, rotations, translations,
                                lattice_symbol, centre, num_generators, hall_symbol))
    return;

  Hall_Reading h;
  const bool read = Read_Hall_Generators(hall_symbol, h);
  centre_code = h.centre_code;
  centre = h.centre;
  lattice_index = h.lattice_index;
  if (!read) return;
  const char letter = h.letter;
  const bool explicit_inversion = h.explicit_inversion;
  // The translation (twelfths) of the inversion that the builder adds to the list.
  std::array<int32_t, 3> inversion_t = h.inversion_t;

  // Operator list and its closure.
  std::vector<Seitz12> list{Seitz12{Identity_3x3(), {0, 0, 0}}};
  const Centring12 centring = Centring_Of_Letter(letter);
  if (!(h.read.size() == 1 && Is_Identity(h.read[0].op.R) && h.read[0].op.T == std::array<int32_t, 3>{})) {
    for (const auto& g : h.read) {
      Seitz12 s = g.op;
      s.T = Mod12(s.T);
      if (!In_List12(s, list, centring)) list.push_back(s);
    }
  }
  num_generators = static_cast<int32_t>(h.read.size());
  // With an explicit inversion the list holds the inversion products until they are dropped.
  const std::size_t capacity = explicit_inversion ? 48 : 24;
  switch (Close_List12(list, centring, capacity)) {
    case Closure_Result::Closed:
      break;
    case Closure_Result::Too_Many:
      Set_Symmetry_Error(" Dimension of Table exceeded (II)");
      return;
    case Closure_Result::Not_Crystallographic:
      Set_Symmetry_Error(Not_Crystallographic_Text);
      return;
  }
  if (Has_Pure_Translation(list)) {
    Set_Symmetry_Error(Not_Closed_Text);
    return;
  }
  if (explicit_inversion) {
    // The explicit inversion closed with the others; a change of origin may have moved it.
    const auto inversion = std::find_if(list.begin(), list.end(), [](const Seitz12& s) { return Is_Minus_Identity(s.R); });
    if (inversion != list.end()) {
      inversion_t = inversion->T;
      Set_Centre(inversion_t, centre_code, centre);
    }
  }
  // The builder doubles the list with the inversion: it must map the list onto itself.
  if (centre_code != 1 && !Inversion_Normalises({Negated(Identity_3x3()), inversion_t}, {}, list, centring)) return;
  if (centre_code != 1) Drop_Inversion_Products(list);

  num_ops = static_cast<int32_t>(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    rotations[i] = list[i].R;
    for (int c = 0; c < 3; ++c) translations[i][c] = static_cast<float>(list[i].T[c]) / 12.0f;
  }
  std::string family = " ";
  Crystal_System_Of_Rotations(num_ops, rotations, crystal_system, family);
  lattice_symbol = family.substr(0, 1) + letter;
  Lattice_Centring_Vectors(std::string(1, letter));
}

Row_Shape symmetry_detail::Shape_Of_Row(int32_t row) {
  // The first space-group number of each geometric crystal class, with the order of its
  // point group and whether it holds the inversion.
  struct Class_Start {
    int32_t first, order;
    bool centric;
  };
  static constexpr Class_Start Classes[] = {
      {1, 1, false},    {2, 2, true},     {3, 2, false},    {6, 2, false},    {10, 4, true},    {16, 4, false},
      {25, 4, false},   {47, 8, true},    {75, 4, false},   {81, 4, false},   {83, 8, true},    {89, 8, false},
      {99, 8, false},   {111, 8, false},  {123, 16, true},  {143, 3, false},  {147, 6, true},   {149, 6, false},
      {156, 6, false},  {162, 12, true},  {168, 6, false},  {174, 6, false},  {175, 12, true},  {177, 12, false},
      {183, 12, false}, {187, 12, false}, {191, 24, true},  {195, 12, false}, {200, 24, true},  {207, 24, false},
      {215, 24, false}, {221, 48, true}};
  Row_Shape shape;
  if (row < 1 || row > Spgr_Info_Count || static_cast<int32_t>(Spgr_Info_Table.size()) < row) return shape;
  const Spgr_Setting_Type& e = Spgr_Info_Row(row);
  if (e.Number < 1 || e.Number > 230) return shape;
  const Class_Start* c = std::begin(Classes);
  for (const Class_Start& k : Classes)
    if (k.first <= e.Number) c = &k;
  // The lattice letter opens the symbol, after a minus sign for a centre at the origin.
  std::string_view hall(e.Hall_Symbol);
  hall.remove_prefix(std::min(hall.find_first_not_of(' '), hall.size()));
  if (!hall.empty() && hall[0] == '-') hall.remove_prefix(1);
  const char letter = hall.empty() ? ' ' : hall[0];
  switch (letter) {
    case 'P': shape.lattice = 1; break;
    case 'A': case 'B': case 'C': case 'I': shape.lattice = 2; break;
    case 'R': shape.lattice = 3; break;
    case 'F': shape.lattice = 4; break;
    default: return shape;
  }
  shape.known = true;
  shape.centric = c->centric;
  shape.reduced = c->centric ? c->order / 2 : c->order;
  return shape;
}

// ---------------------------------------------------------------------------
// Hall symbol of a group
// ---------------------------------------------------------------------------
namespace {

/// Centring vectors (twelfths) of the lattice reduction, in the order it tries them.
std::vector<std::array<int32_t, 3>> Reduction_Vectors(char letter) {
  switch (letter) {
    case 'A': return {{0, 6, 6}};
    case 'B': return {{6, 0, 6}};
    case 'C': return {{6, 6, 0}};
    case 'I': return {{6, 6, 6}};
    case 'R': return {{8, 4, 4}, {4, 8, 8}};
    case 'F': return {{6, 6, 0}, {6, 0, 6}, {0, 6, 6}};
    default: return {};
  }
}

void Lattice_Reduction(std::array<int32_t, 3>& v, char letter) {
  for (const auto& c : Reduction_Vectors(letter)) {
    std::array<int32_t, 3> w{};
    for (int i = 0; i < 3; ++i) w[i] = (v[i] - c[i] + 48) % 12;
    if (w[0] + w[1] + w[2] < v[0] + v[1] + v[2]) v = w;
  }
}

/// Spells a translation (twelfths) with up to three letters of n a b c d u v w.
std::string Translation_Letters(std::array<int32_t, 3> v) {
  static constexpr std::pair<char, std::array<int32_t, 3>> table[8] = {
      {'n', {6, 6, 6}}, {'a', {6, 0, 0}}, {'b', {0, 6, 0}}, {'c', {0, 0, 6}},
      {'d', {3, 3, 3}}, {'u', {3, 0, 0}}, {'v', {0, 3, 0}}, {'w', {0, 0, 3}}};
  std::string s;
  for (int pass = 0; pass < 3; ++pass) {
    if (v == std::array<int32_t, 3>{}) break;
    for (const auto& [c, t] : table) {
      if (t[0] <= v[0] && t[1] <= v[1] && t[2] <= v[2]) {
        for (int i = 0; i < 3; ++i) v[i] -= t[i];
        s += c;
        break;
      }
    }
  }
  return s;
}

/// Axis of a rotation of |type| k among the matrices of Hall's notation.
void Axis_Of(const Int_Matrix_3x3& r, int k, char& axis, char& principal) {
  const Hall_Matrices& m = Matrices();
  static constexpr char xyz[3] = {'x', 'y', 'z'};
  axis = ' ';
  principal = ' ';
  const Int_Matrix_3x3* sets[3] = {nullptr, nullptr, nullptr};
  switch (k) {
    case 2: sets[0] = m.two; break;
    case 3: sets[0] = m.three; break;
    case 4: sets[0] = m.four; break;
    case 6: sets[0] = m.six; break;
    default: axis = 'z'; return;
  }
  for (int i = 0; i < 3; ++i)
    if (r == sets[0][i]) {
      axis = xyz[i];
      return;
    }
  if (k == 2) {
    for (int i = 0; i < 3; ++i)
      if (r == m.prime[i]) {
        axis = '\'';
        principal = xyz[i];
        return;
      }
    for (int i = 0; i < 3; ++i)
      if (r == m.double_prime[i]) {
        axis = '"';
        principal = xyz[i];
        return;
      }
  }
  if (k == 3 && r == m.three_star) axis = '*';
}

bool Is_Hall_Matrix(const Int_Matrix_3x3& r) {
  const Hall_Matrices& m = Matrices();
  const auto matches = [&](const Int_Matrix_3x3& a) { return r == a || r == Negated(a); };
  for (int i = 0; i < 3; ++i)
    if (matches(m.two[i]) || matches(m.three[i]) || matches(m.four[i]) || matches(m.six[i]) ||
        matches(m.prime[i]) || matches(m.double_prime[i]))
      return true;
  return matches(m.three_star);
}

/// Whether the selection rules take an operator of |type| k on `axis`.
bool Selected(int k, char axis, char principal, int n_valid, const std::array<int, 7>& count, bool& keep_principal) {
  keep_principal = false;
  const bool primed = axis == '\'' || axis == '"';
  if (n_valid == 1) return true;
  if (count[6] > 0) {
    if (k == 6 && axis == 'z') return true;
    if (k == 2 && primed && principal == 'z') {
      keep_principal = true;
      return true;
    }
    return false;
  }
  if (count[4] > 0) return (k == 4 && axis == 'z') || (k == 3 && axis == '*') || (k == 2 && axis == 'x');
  if (count[3] > 0) {
    if (k == 3) return axis == 'z' || axis == '*';
    // Of the diagonal twofolds only those about c: on rhombohedral axes the three
    // twofolds are all diagonal, and one of them is the generator.
    if (k == 2 && (axis == 'z' || axis == 'x' || (primed && principal == 'z'))) {
      keep_principal = true;
      return true;
    }
    return false;
  }
  return k == 2 && (axis == 'z' || axis == 'x');
}

/// Puts the generators in the order of Hall's notation.
void Order_Generators(std::vector<Hall_Generator>& g) {
  const auto n = [&](std::size_t i) { return std::abs(g[i].Order); };
  const auto pair_rule = [&]() {
    if (n(0) < n(1) || (n(0) == n(1) && g[1].Axis == 'z')) std::swap(g[0], g[1]);
  };
  const auto rotate = [&](std::size_t first, std::size_t last) {
    std::rotate(g.begin() + static_cast<std::ptrdiff_t>(first), g.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                g.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  };
  if (g.size() == 2) {
    pair_rule();
  } else if (g.size() == 3) {
    if (n(0) == 1 || n(0) == 3) rotate(0, 2);
    if (n(1) == 1 || n(1) == 3) std::swap(g[1], g[2]);
    pair_rule();
  } else if (g.size() == 4) {
    if (n(0) == 1) rotate(0, 3);
    if (n(1) == 1) rotate(1, 3);
    if (n(2) == 1) std::swap(g[2], g[3]);
    if (n(0) == 3) rotate(0, 2);
    if (n(1) == 3) std::swap(g[1], g[2]);
    pair_rule();
  }
}

/// The text of the generators after the lattice part.
std::string Generator_Text(const std::vector<Hall_Generator>& g) {
  std::string s;
  for (std::size_t i = 0; i < g.size(); ++i) {
    const int order = g[i].Order;
    const int n = std::abs(order);
    s += " " + std::to_string(order);
    bool write_axis = false;
    if (i == 0) {
      write_axis = g[i].Axis != 'z';
    } else if (i == 1) {
      const int n1 = std::abs(g[0].Order);
      if (n == 2) {
        if (n1 == 1) write_axis = false;
        else if (g[i].Axis == 'x' && (n1 == 2 || n1 == 4)) write_axis = false;
        else if (g[i].Axis == '\'' && (n1 == 3 || n1 == 6)) write_axis = false;
        else write_axis = true;
      } else {
        write_axis = n != 1;
      }
    } else if (i == 2) {
      write_axis = n != 3 && n != 1;
    }
    if (write_axis && g[i].Axis != ' ') s += g[i].Axis;
    s += Trim_Text(g[i].Translation_Symbols);
  }
  return s;
}

/// First settings-table row (from 1) with the Hall symbol `text` whose block fits
/// `num_ops` reduced operators; 0 when there is none.
int32_t Find_Hall_Row(const std::string& text, int32_t num_ops) {
  const std::string key = Pad_Text(text, 16);
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    if (!Field_Equals(Spgr_Info_Row(row).Hall_Symbol, key)) continue;
    int32_t required = 0;
    if (row <= 14) required = 1;
    else if (row <= 162) required = 2;
    else if (row <= 426) required = 4;
    else if (row <= 494) required = 8;
    else if (row <= 502) required = 3;
    if (required == 0 || required == num_ops) return row;
    return 0;
  }
  return 0;
}

/// True when the centre and the reduced set of the group can be spelled in twelfths.
bool Spelled_In_Twelfths(const Space_Group_Type& group, std::size_t n_ops) {
  if (group.Centric_Code == 0) {
    Real_Vector_3 twice{};
    for (int i = 0; i < 3; ++i) twice[i] = 2.0f * group.Centre_Coord[i];
    if (!Whole_Twelfths(twice)) return false;
  }
  for (std::size_t i = 0; i < n_ops; ++i)
    if (!Whole_Twelfths(group.Sym_Ops[i].Translation)) return false;
  return true;
}

/// The translation of a group's inversion, 2 x the centre (zero at the origin).
Real_Vector_3 Inversion_Translation(int32_t centric_code, const Real_Vector_3& centre) {
  Real_Vector_3 c{0, 0, 0};
  if (centric_code == 0)
    for (int i = 0; i < 3; ++i) c[i] = 2.0f * centre[i];
  return c;
}
Real_Vector_3 Inversion_Translation(const Space_Group_Type& group) {
  return Inversion_Translation(group.Centric_Code, group.Centre_Coord);
}

/// The reduced set in the form the tabulated Hall symbols spell: in a centric group an
/// improper operator (R, t) stands for its proper partner, the inversion (-1, c) after
/// it, (-R, c - t); the symbols of the table use proper generators besides the inversion.
std::vector<Sym_Op_Type> Proper_Reduced_Set(const Space_Group_Type& group, std::size_t n) {
  std::vector<Sym_Op_Type> work(group.Sym_Ops.begin(), group.Sym_Ops.begin() + static_cast<std::ptrdiff_t>(n));
  if (group.Centric_Code != 0 && group.Centric_Code != 2) return work;
  const Real_Vector_3 c = Inversion_Translation(group);
  for (Sym_Op_Type& op : work) {
    if (Determinant(op.Rotation) > 0) continue;
    op.Rotation = Negated(op.Rotation);
    for (int i = 0; i < 3; ++i) op.Translation[i] = c[i] - op.Translation[i];
    op.Translation = Reduced(op.Translation);
  }
  return work;
}

/// True when t is a lattice translation: whole, or whole after one of the centring vectors.
bool Is_Lattice_Translation(const Real_Vector_3& t, std::span<const Real_Vector_3> centring) {
  const auto whole = [](const Real_Vector_3& v) {
    for (float x : v)
      if (std::fabs(x - std::round(x)) > 2.0f * Centring_Tolerance) return false;
    return true;
  };
  if (whole(t)) return true;
  for (const Real_Vector_3& c : centring)
    if (whole({t[0] - c[0], t[1] - c[1], t[2] - c[2]})) return true;
  return false;
}

/// The reduced set, centre and lattice of the Hall symbol of a settings row.
struct Row_Operators {
  bool read = false;
  int32_t centric_code = 1;
  Real_Vector_3 centre{};
  std::vector<Sym_Op_Type> ops;
  std::vector<Real_Vector_3> centring;
};

/// The operators of settings row `row`, interpreted once per thread (the table is
/// constant). The interpretation leaves the module state (error state, current
/// lattice) as it was.
const Row_Operators& Operators_Of_Row(int32_t row) {
  thread_local std::vector<std::optional<Row_Operators>> rows;
  if (rows.size() < static_cast<std::size_t>(Spgr_Info_Count)) rows.resize(static_cast<std::size_t>(Spgr_Info_Count));
  std::optional<Row_Operators>& kept = rows[Slot(row)];
  if (kept) return *kept;
  const Error_Record_Type kept_error = Symmetry_Error_Record;
  const std::string letter = Current_Lattice_Letter;
  const int32_t index = Current_Lattice_Index, count = Current_Num_Lattice;
  const auto vectors = Current_Centring_Vectors;
  Row_Operators r;
  int32_t system = 0, lattice = 0, n = 0, generators = 0;
  std::vector<Int_Matrix_3x3> rotations;
  std::vector<Real_Vector_3> translations;
  std::string symbol;
  Operators_From_Hall_Symbol(system, r.centric_code, lattice, n, rotations, translations, symbol, r.centre, generators,
                             Trim_Text(Spgr_Info_Row(row).Hall_Symbol));
  r.read = !Symmetry_Error();
  for (int32_t i = 0; i < n; ++i)
    r.ops.push_back({rotations[static_cast<std::size_t>(i)], translations[static_cast<std::size_t>(i)]});
  r.centring.assign(Current_Centring_Vectors.begin(),
                    Current_Centring_Vectors.begin() + std::clamp(Current_Num_Lattice, 0, Max_Centring_Vectors));
  Symmetry_Error_Record = kept_error;
  Current_Lattice_Letter = letter;
  Current_Lattice_Index = index;
  Current_Num_Lattice = count;
  Current_Centring_Vectors = vectors;
  kept = std::move(r);
  return *kept;
}

/// True when the group holds exactly the operators of the Hall symbol of settings row
/// `row`, modulo the lattice. Equal Hall texts do not make equal groups: the derived
/// text drops a translation that no letter spells, such as a change of origin by 1/12.
/// The reduced sets are compared in their proper form, and the inversions; the lattice
/// is the one of the common letter.
bool Same_Operators_As_Row(const Space_Group_Type& group, std::size_t n_reduced, int32_t row) {
  const Row_Operators& tabulated = Operators_Of_Row(row);
  if (!tabulated.read || tabulated.ops.size() != n_reduced) return false;
  if ((tabulated.centric_code == 1) != (group.Centric_Code == 1)) return false;
  const auto lattice_apart = [&](const Real_Vector_3& a, const Real_Vector_3& b) {
    return Is_Lattice_Translation({a[0] - b[0], a[1] - b[1], a[2] - b[2]}, tabulated.centring);
  };
  if (group.Centric_Code != 1 &&
      !lattice_apart(Inversion_Translation(group), Inversion_Translation(tabulated.centric_code, tabulated.centre)))
    return false;
  const std::vector<Sym_Op_Type> ops = Proper_Reduced_Set(group, n_reduced);
  return std::all_of(ops.begin(), ops.end(), [&](const Sym_Op_Type& g) {
    return std::any_of(tabulated.ops.begin(), tabulated.ops.end(), [&](const Sym_Op_Type& r) {
      return r.Rotation == g.Rotation && lattice_apart(g.Translation, r.Translation);
    });
  });
}

/// False when a generator of the Hall symbol of settings row `row` is no operator of
/// `group` modulo the lattice of the symbol: the row's group, which holds it, is then not
/// the group, and the symbol need not be interpreted. True otherwise, and when the symbol
/// is not read so (a change of basis, a fault). The module's error state is left as it was.
bool Generators_In_Group(const Space_Group_Type& group, int32_t row) {
  const std::string hall = Trim_Text(Spgr_Info_Row(row).Hall_Symbol);
  if (const std::size_t open = hall.find('('); open != std::string::npos && hall.find(',', open) != std::string::npos)
    return true;
  const Error_Record_Type kept_error = Symmetry_Error_Record;
  Hall_Reading h;
  const bool read = Read_Hall_Generators(hall, h);
  Symmetry_Error_Record = kept_error;
  if (!read) return true;
  const Lattice_Test lattice = Lattice_Test_Of(std::string_view(&h.letter, 1));
  const auto ops = std::span<const Sym_Op_Type>(group.Sym_Ops)
                       .first(static_cast<std::size_t>(std::clamp(group.Multiplicity, 0, static_cast<int32_t>(group.Sym_Ops.size()))));
  return std::all_of(h.read.begin(), h.read.end(), [&](const Read_Generator& g) {
    const Real_Vector_3 t{static_cast<float>(g.op.T[0]) / 12.0f, static_cast<float>(g.op.T[1]) / 12.0f,
                          static_cast<float>(g.op.T[2]) / 12.0f};
    return std::any_of(ops.begin(), ops.end(), [&](const Sym_Op_Type& op) {
      return op.Rotation == g.op.R &&
             Is_Lattice_Translation({op.Translation[0] - t[0], op.Translation[1] - t[1], op.Translation[2] - t[2]},
                                    lattice.centring);
    });
  });
}

/// First settings row (from 1) whose group holds exactly the operators of `group` on the
/// same lattice; 0 when there is none. A row whose shape differs from the group's is
/// passed over before its symbol is interpreted: interpreting every row costs as much as
/// reading hundreds of files.
int32_t Row_With_Same_Operators(const Space_Group_Type& group, std::size_t n_reduced) {
  const int32_t n_lattice = std::clamp(group.Num_Lattice, 1, static_cast<int32_t>(group.Centring_Vectors.size()));
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const Row_Shape shape = Shape_Of_Row(row);
    if (shape.known && (shape.reduced != static_cast<int32_t>(n_reduced) || shape.lattice != n_lattice ||
                        shape.centric != (group.Centric_Code != 1)))
      continue;
    if (!Generators_In_Group(group, row)) continue;
    const Row_Operators& tabulated = Operators_Of_Row(row);
    if (!tabulated.read || tabulated.ops.size() != n_reduced) continue;
    if (static_cast<int32_t>(tabulated.centring.size()) != n_lattice) continue;
    const bool same_lattice = std::all_of(group.Centring_Vectors.begin(), group.Centring_Vectors.begin() + n_lattice,
                                          [&](const Real_Vector_3& v) { return Is_Lattice_Translation(v, tabulated.centring); });
    if (same_lattice && Same_Operators_As_Row(group, n_reduced, row)) return row;
  }
  return 0;
}

void Identify_Common(Space_Group_Type& group, std::string* hall_text, std::size_t length) {
  const int32_t n_reduced = std::min(group.Num_Ops, static_cast<int32_t>(group.Sym_Ops.size()));
  // The symbol is spelled in twelfths: a translation that is none would be changed.
  if (!Spelled_In_Twelfths(group, static_cast<std::size_t>(std::max(n_reduced, 0)))) {
    Set_Symmetry_Error(Not_Twelfths_Text("Identify_Setting_From_Operators"));
    return;
  }
  const char letter = group.Lattice_Letter.empty() ? ' ' : group.Lattice_Letter[0];
  std::string text;
  std::vector<Hall_Generator> gens;
  // The translation of an inversion off the origin, in twelfths: when it is a centring
  // translation, the group holds the inversion at the origin, and the table spells it so.
  std::array<int32_t, 3> inversion{};
  for (int i = 0; i < 3; ++i) inversion[i] = Nint(24.0f * group.Centre_Coord[i]);
  Lattice_Reduction(inversion, letter);
  const bool at_origin = group.Centric_Code == 2 || (group.Centric_Code == 0 && Mod12(inversion) == std::array<int32_t, 3>{});
  if (group.Centric_Code == 0 || group.Centric_Code == 1) {
    text = Trim_Text(group.Lattice_Letter);
  }
  if (at_origin) {
    text = "-" + Trim_Text(group.Lattice_Letter);
  } else if (group.Centric_Code == 0) {
    gens.push_back({-1, 'z', ' ', Translation_Letters(inversion)});
  }

  // Classification and ordering of the reduced set by decreasing rotation order.
  std::vector<Sym_Op_Type> work = Proper_Reduced_Set(group, static_cast<std::size_t>(std::max(n_reduced, 0)));
  std::vector<bool> valid(work.size());
  for (std::size_t i = 0; i < work.size(); ++i) valid[i] = Is_Hall_Matrix(work[i].Rotation);
  std::size_t front = 0;
  for (int k = 6; k >= 1; --k) {
    for (std::size_t i = front; i < work.size(); ++i) {
      if (valid[i] && std::abs(Rotation_Type(work[i].Rotation)) == k) {
        std::swap(work[i], work[front]);
        const bool vf = valid[front];
        valid[front] = valid[i];
        valid[i] = vf;
        ++front;
      }
    }
  }
  const int n_valid = static_cast<int>(front);
  if (n_valid == 0) gens.push_back({1, 'z', ' ', ""});
  std::array<int, 7> count{};
  for (int i = 0; i < n_valid; ++i) {
    const int k = std::abs(Rotation_Type(work[static_cast<std::size_t>(i)].Rotation));
    if (k == 2 || k == 3 || k == 4 || k == 6) ++count[static_cast<std::size_t>(k)];
  }
  if (count[6] > 0) count[3] = 0;

  for (int i = 0; i < n_valid; ++i) {
    const Sym_Op_Type& op = work[static_cast<std::size_t>(i)];
    const int t = Rotation_Type(op.Rotation);
    const int k = std::abs(t);
    if (count[static_cast<std::size_t>(k)] == 0) continue;
    char axis, principal;
    Axis_Of(t > 0 ? op.Rotation : Negated(op.Rotation), k, axis, principal);
    std::array<int32_t, 3> v{};
    for (int c = 0; c < 3; ++c) v[c] = (Nint(12.0f * op.Translation[c]) + 48) % 12;
    Lattice_Reduction(v, letter);
    std::string symbols;
    if ((k == 3 || k == 6) && (axis == 'x' || axis == 'y' || axis == 'z')) {
      const int a = axis - 'x';
      const int o1 = (a + 1) % 3, o2 = (a + 2) % 3;
      const int32_t along = v[static_cast<std::size_t>(a)];
      char digit = ' ';
      if (k == 3) digit = along == 4 ? '1' : along == 8 ? '2' : ' ';
      if (k == 6) digit = along == 2 ? '1' : along == 4 ? '2' : along == 8 ? '4' : along == 10 ? '5' : ' ';
      if (v[static_cast<std::size_t>(o1)] == 0 && v[static_cast<std::size_t>(o2)] == 0 && digit != ' ') {
        symbols = digit;
        v[static_cast<std::size_t>(a)] = 0;
      }
    }
    symbols += Translation_Letters(v);
    bool keep_principal = false;
    if (!Selected(k, axis, principal, n_valid, count, keep_principal)) continue;
    if (n_valid != 1 && gens.size() >= 4) {
      Set_Symmetry_Error(" Error in generators");
      return;
    }
    gens.push_back({t, axis, keep_principal ? principal : ' ', symbols});
  }

  // One of a prime and a double-prime generator goes.
  if (gens.size() > 1) {
    int p = -1, q = -1;
    for (std::size_t i = 0; i < gens.size(); ++i) {
      if (gens[i].Axis == '\'') p = static_cast<int>(i);
      if (gens[i].Axis == '"') q = static_cast<int>(i);
    }
    if (p >= 0 && q >= 0) gens.erase(gens.begin() + (gens[static_cast<std::size_t>(p)].Principal_Axis == 'z' ? q : p));
  }
  Order_Generators(gens);
  text += Generator_Text(gens);
  // With the inversion at the origin an improper generator may stand for its proper
  // partner: a second minus sign is dropped. Without it the signs are part of the group.
  if (!text.empty() && text[0] == '-' && text.find('-', 1) != std::string::npos) text.erase(text.rfind('-'), 1);
  text = text.substr(0, std::min<std::size_t>(text.size(), 40));

  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();  // a caller that has not filled it yet
  int32_t row = Find_Hall_Row(text, group.Num_Ops);
  if (row > 0 && !Same_Operators_As_Row(group, work.size(), row)) row = 0;
  // The text derived from the operators spells the group through the generators it picks,
  // which need not be those of the table (C m c a, F -4 3 c): the table is then searched
  // for the same operators, and its Hall symbol is the group's.
  if (row == 0) {
    row = Row_With_Same_Operators(group, work.size());
    if (row > 0) text = Trim_Text(Spgr_Info_Row(row).Hall_Symbol);
  }
  if (text.empty() || text[0] != '-') text = " " + text.substr(0, std::min<std::size_t>(text.size(), 39));
  if (row > 0) {
    Fill_From_Settings_Row(group, row);
    group.Setting_Type = "Tabulated Setting";
  } else {
    group.HM_Symbol = "Unknown";
    group.Setting_Choice = "Gen.";
    group.Setting_Type = "Non-standard Setting";
  }
  if (hall_text != nullptr) *hall_text = Trim_Text(Pad_Text(text, length));
}

}  // namespace

void Identify_Setting_From_Operators(Space_Group_Type& group) { Identify_Common(group, nullptr, 40); }

void Identify_Setting_From_Operators(Space_Group_Type& group, std::string& Hall_Text, std::size_t length) {
  Identify_Common(group, &Hall_Text, length);
}

}  // namespace orvl
