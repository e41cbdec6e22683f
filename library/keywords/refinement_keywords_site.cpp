// refinement_keywords_site.cpp
// The refinement codes that the site symmetry of an atom allows: the coordinates from
// the locations of the symmetry elements of its stabilizer, the displacement terms from
// the pattern of a test tensor summed over the stabilizer.
#include <cmath>
#include <cstdlib>

#include "library/keywords/refinement_keywords.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

// Symbols are padded to this length, which also gives Location_Parts a trailing blank to find in
// short ones.
constexpr std::size_t Op_Text_Length = 40;
// Compared with the sum of the three absolute coordinate differences, not with each one
// separately.
constexpr float Same_Point_Tolerance = 0.001f;

/// Contains `piece`.
bool Has(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

/// The values that a coordinate's constraint string keeps once it holds one of them.
/// A coordinate that is so far free in its own right (y as "  b", z as "  c") still
/// takes the tie of a later element: on x,-x,0 the mirror x,y,0 comes before the
/// twofold axis x,-x,0, and y must follow x all the same.
bool Kept(const std::string& s, std::size_t coordinate) {
  // An empty string appears in none of the three lists, so the first element examined can fill it.
  // "  0" is in all three, so a coordinate once fixed is not freed by a later element.
  static constexpr std::array<std::string_view, 2> first = {"  0", "  a"};
  static constexpr std::array<std::string_view, 4> second = {"  0", "  a", " -a", " 2a"};
  static constexpr std::array<std::string_view, 7> third = {"  0", "  a", "  b", " 2a", " 2b", " -a", " -b"};
  auto in = [&](const auto& values) {
    for (std::string_view v : values)
      if (s == v) return true;
    return false;
  };
  return coordinate == 0 ? in(first) : coordinate == 1 ? in(second) : in(third);
}

/// The constraint expression of one part of a location ("x+1/2" gives "x", "-x+1/4"
/// gives "-x", "2x" stays "2x"); empty when the part fixes its coordinate.
std::string Location_Part_Expression(std::string part) {
  part = part.substr(0, 10);
  // Blanking keeps signs, letters and the digit 2, so "x+1/2" becomes "x   2". What remains of the
  // fraction is removed in the next steps.
  for (char& c : part)
    if (c != ' ' && c != 'x' && c != 'y' && c != 'z' && c != '-' && c != '2') c = ' ';
  // Without a letter the coordinate is a constant, and the caller turns the empty result into "
  // 0".
  if (part.find_first_of("xyz") == std::string::npos) return {};
  const std::size_t last = Len_Trim(part);
  // A 2 at the end comes from a fraction such as 1/2, while the 2 of "2x" stands in front and
  // stays. It must go before the minus sign is looked at: "x-1/2" is "x-  2" here, and its minus
  // is last only after the 2 has gone.
  if (part.find('2') == last - 1) part.resize(last - 1);
  const std::size_t last2 = Len_Trim(part);
  if (last2 > 0 && part.find('-') == last2 - 1) part.resize(last2 - 1);
  return Trim_Text(Adjust_Left(part));
}

/// The three parts of the location of a symmetry-element symbol.
std::array<std::string, 3> Location_Parts(const std::string& location) {
  const std::string s = Pad_Text(location, Op_Text_Length);
  const std::size_t close = s.find(')');
  // A symbol can carry a translation in brackets, with commas of its own, so the search starts
  // behind the closing bracket. The location follows the next blank: in "2 x,-x,0" it starts after
  // the "2".
  const std::size_t from = close == std::string::npos ? 0 : close + 1;
  const std::size_t blank = s.find(' ', from);
  const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
  std::array<std::string, 3> parts;
  const std::size_t c1 = s.find(',', start);
  // Without the expected commas the remaining parts stay empty, and empty parts are later taken as
  // fixed coordinates.
  if (c1 == std::string::npos) return parts;
  parts[0] = s.substr(start, c1 - start);
  const std::size_t c2 = s.find(',', c1 + 1);
  if (c2 == std::string::npos) return parts;
  parts[1] = s.substr(c1 + 1, c2 - c1 - 1);
  parts[2] = s.substr(c2 + 1);
  return parts;
}

// Called after the strings have been updated, so each line shows the constraints gathered up to
// that element. The number j is the place in the stabilizer, not in the group's operator list.
void Write_Operator_Line(int32_t unit, int32_t j, const std::string& text, const std::string& symbol,
                         std::string_view tag, const std::array<std::string, 3>& strings) {
  Unit_Write(unit, "(a,i2,a,t20,a,t55,a,t90,a,3(a,2x))", "     Operator ", j, ": ", Trim_Text(text),
             Trim_Text(symbol), tag, strings[0], strings[1], strings[2]);
}

}  // namespace

// Finds the stabilizer of the site and passes it to the overload below. A caller that already has
// the stabilizer can use that one directly.
void Get_Position_Codes_From_Stabilizer(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& N,
                                        Atom_Code_Vector& codes, Atom_Vector& multipliers,
                                        std::optional<int32_t> unit) {
  int32_t order = 0;
  std::vector<int32_t> stabilizer;
  std::vector<Real_Vector_3> translations;
  Site_Stabilizer(x, group, order, stabilizer, translations);
  Get_Position_Codes_From_Stabilizer(x, group, N, codes, multipliers, order, stabilizer, translations, unit);
}

void Get_Position_Codes_From_Stabilizer(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& N,
                                        Atom_Code_Vector& codes, Atom_Vector& multipliers, int32_t order,
                                        const std::vector<int32_t>& stabilizer,
                                        const std::vector<Real_Vector_3>& translations,
                                        std::optional<int32_t> unit) {
  // A coordinate without a code but with a multiplier gets the next free number: with N = 10 and
  // three such coordinates the codes are 11, 12 and 13. N is not lowered when the symmetry later
  // fixes or ties one of them.
  for (std::size_t i = 0; i < 3; ++i) {
    if (codes[i] < 1 && std::fabs(multipliers[i]) > 0.001f) codes[i] = ++N;
  }
  if (unit) {
    Unit_Write(*unit, "(a)", "");
    Unit_Write(*unit, "(a,3f10.5)", " => Atom Position:", x);
  }
  // Entries beyond those held (or beyond the group's operators) are never examined.
  const int32_t usable = std::min<int32_t>(order, static_cast<int32_t>(std::min(stabilizer.size(), translations.size())));
  // These strings hold when the stabilizer is the identity alone: each coordinate is free under
  // its own letter.
  std::array<std::string, 3> strings{"  a", "  b", "  c"};
  if (usable >= 2) {
    // The strings are emptied so that the first element sets all three; "  b" and "  c" then
    // appear only if an element allows them.
    strings = {"", "", ""};
    if (unit) Unit_Write(*unit, "(a)", " => List of symmetry element of the stabilizer without identity:");
    // The first entry is taken to be the identity, which gives no constraint. Operator numbers
    // outside the group are skipped.
    for (int32_t j = 2; j <= usable; ++j) {
      const int32_t op = stabilizer[Slot(j)];
      if (op < 1 || static_cast<std::size_t>(op) > group.Sym_Ops.size()) continue;
      const Sym_Op_Type& sym = group.Sym_Ops[Slot(op)];
      Real_Vector_3 t = sym.Translation;
      // The extra translation belongs to the form of the operator that leaves this site in place;
      // without it the symbol would describe an element somewhere else.
      for (std::size_t k = 0; k < 3; ++k) t[k] += translations[Slot(j)][k];
      std::string text, symbol;
      Sym_Op_To_Text(sym.Rotation, t, text, Op_Text_Length);
      Symmetry_Symbol_From_Text(text, symbol);
      symbol = Pad_Text(symbol, Op_Text_Length);
      std::string location = symbol;
      // Behind a semicolon the symbol names a single point in addition to the location.
      const std::size_t semicolon = symbol.find(';');
      if (semicolon != std::string::npos) {
        Int_Matrix_3x3 r{};
        Real_Vector_3 p{};
        // The point is read as if it were an operator, and its constant parts arrive in p as a
        // translation.
        Read_Sym_Op_Text(symbol.substr(semicolon + 1), 1, r, p, false);
        // An atom on that point has no freedom left, so all three coordinates are fixed. Elsewhere
        // only the location before the semicolon constrains it.
        if (std::fabs(x[0] - p[0]) + std::fabs(x[1] - p[1]) + std::fabs(x[2] - p[2]) < Same_Point_Tolerance) {
          strings = {"  0", "  0", "  0"};
          if (unit) Write_Operator_Line(*unit, j, text, symbol, "  ssymb:", strings);
          continue;
        }
        location = symbol.substr(0, semicolon);
      }
      const std::array<std::string, 3> parts = Location_Parts(location);
      for (std::size_t i = 0; i < 3; ++i) {
        const std::string expression = Location_Part_Expression(parts[i]);
        // A fixed coordinate overrides whatever an earlier element allowed, so Kept is not asked
        // here.
        if (expression.empty()) {
          strings[i] = "  0";
          continue;
        }
        // The expression is set to the right in three characters, the form in which Kept and the
        // later tests compare it: "-x" becomes " -x", and its letter is then changed to give "
        // -a".
        if (!Kept(strings[i], i)) strings[i] = Adjust_Right(Pad_Text(expression, 3));
        char& last = strings[i][2];
        if (last == 'x') last = 'a';
        if (last == 'y') last = 'b';
        if (last == 'z') last = 'c';
      }
      if (unit) Write_Operator_Line(*unit, j, text, symbol, "  Ssymb:", strings);
    }
  }
  // Fixed coordinates are cleared before the ties are worked out, because the ties copy codes and
  // multipliers from x or y.
  for (std::size_t i = 0; i < 3; ++i) {
    if (strings[i] == "  0") {
      codes[i] = 0;
      multipliers[i] = 0.0f;
    }
  }
  const float m1 = multipliers[0];
  if (Has(strings[0], "a")) {
    for (std::size_t i = 1; i < 3; ++i) {
      // The minus form is tested first, since " -a" contains an "a" as well and would otherwise
      // get the positive multiplier.
      if (Has(strings[i], "-a")) {
        codes[i] = codes[0];
        multipliers[i] = -m1;
      } else if (Has(strings[i], "a")) {
        codes[i] = codes[0];
        multipliers[i] = m1;
        if (Has(strings[i], "2")) {
          // On x,2x,z the second string is " 2a", so with m1 = 1 y shares the code of x and moves
          // twice as far.
          multipliers[i] = 2.0f * m1;
        } else if (Has(strings[0], "2")) {
          // Here x itself is the doubled one, as on 2x,x,z, so y takes half of its multiplier.
          multipliers[i] = m1 / 2.0f;
        }
      }
    }
  } else if (Has(strings[1], "b") && Has(strings[2], "b")) {
    // Reached when x is not tied by "a" but y and z share "b". On 0,y,-y z takes the code of y and
    // the opposite multiplier.
    codes[2] = codes[1];
    if (strings[1] == strings[2]) {
      multipliers[2] = multipliers[1];
    } else if ((strings[1] == "  b" && strings[2] == " -b") || (strings[1] == " -b" && strings[2] == "  b")) {
      multipliers[2] = -multipliers[1];
    }
  }
  // A code with no multiplier must not remain. This also covers coordinates tied to an x that the
  // caller holds fixed with a zero multiplier.
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::fabs(multipliers[i]) < 0.001f) codes[i] = 0;
  }
  if (unit) {
    Unit_Write(*unit, "(a,3i5)", "     Codes positions: ", codes);
    Unit_Write(*unit, "(a,3f5.1)", "     Multipliers    : ", multipliers);
    Unit_Write(*unit, "(a)", "     Codes   string : ( " + strings[0] + strings[1] + strings[2] + " )");
  }
}

// ----------------------------------------------------------------------------
// Displacement tensors
// ----------------------------------------------------------------------------

namespace {


// Position i stands for one term in the order 11, 22, 33, 12, 13, 23. Its letter names the term
// whose code it takes, counted from 'a', and '0' means that the term is zero. The multiplier gives
// its ratio to that term.
struct Beta_Pattern_Type {
  std::string_view Letters;
  std::array<float, 6> Multipliers;
};

// Returned when no relation matches, which leaves the six terms independent.
constexpr Beta_Pattern_Type No_Constraint{"abcdef", {1, 1, 1, 1, 1, 1}};

/// The letters and multipliers of the summed test tensor's integer image
/// K = (K11, K22, K33, K12, K13, K23).
Beta_Pattern_Type Beta_Pattern(const std::array<int32_t, 6>& K) {
  // The comparisons are exact, and within a branch a narrower pattern stands before a wider one
  // that would also match, so the order of the tests matters.
  const int32_t k11 = K[0], k22 = K[1], k33 = K[2], k12 = K[3], k13 = K[4], k23 = K[5];
  const bool off_zero = k12 == 0 && k13 == 0 && k23 == 0;
  if (k11 == k22) {
    if (k22 == k33) {
      if (off_zero) return {"aaa000", {1, 1, 1, 0, 0, 0}};
      if (k12 == k13 && k13 == k23) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
      if (k13 == -k12 && k23 == -k12) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
      if (k13 == -k12 && k23 == k12) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
      if (k13 == k12 && k23 == -k12) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
      return No_Constraint;
    }
    if (off_zero) return {"aac000", {1, 1, 1, 0, 0, 0}};
    if (k13 == k23 && k13 != 0) return {"aacdee", {1, 1, 1, 1, 1, 1}};
    // A threefold axis along z in hexagonal axes sums the test tensor to 46, 46 and 33 with 23, 0
    // and 0, so K12 is exactly half of K11 and the 12 term follows the 11 term with 0.5. The next
    // test would leave it free.
    if (k13 == 0 && k23 == 0 && k12 == k11 / 2) return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
    if (k13 == 0 && k23 == 0) return {"aacd00", {1, 1, 1, 1, 0, 0}};
    if (k23 == -k13) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    return No_Constraint;
  }
  if (k11 == k33) {
    if (k23 == k12 && k12 != 0) return {"abaded", {1, 1, 1, 1, 1, 1}};
    if (k23 == 0 && k12 == 0 && k13 != 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
    if (off_zero) return {"aba000", {1, 1, 1, 0, 0, 0}};
    if (k23 == -k12) return {"abaded", {1, 1, 1, 1, 1, -1}};
    return No_Constraint;
  }
  if (k22 == k33) {
    if (k13 == k12 && k12 != 0) return {"abbddf", {1, 1, 1, 1, 1, 1}};
    if (k12 == 0 && k13 == 0 && k23 != 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
    if (off_zero) return {"abb000", {1, 1, 1, 0, 0, 0}};
    if (k13 == -k12) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    return No_Constraint;
  }
  if (off_zero) return {"abc000", {1, 1, 1, 0, 0, 0}};
  if (k12 == 0 && k13 == 0 && k23 != 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
  if (k12 == 0 && k23 == 0 && k13 != 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
  if (k13 == 0 && k23 == 0 && k12 == k11 / 2) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
  if (k13 == 0 && k23 == 0 && k12 == k22 / 2) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
  // A twofold axis along z reaches this line: the sum has 34, 26 and 22 on the diagonal and 14, 0
  // and 0 beside it, so the 13 and 23 terms are fixed at zero.
  if (k13 == 0 && k23 == 0) return {"abcd00", {1, 1, 1, 1, 0, 0}};
  if (k12 == k11 / 2 && k13 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
  if (k12 == k22 / 2 && k23 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
  if (k12 == k22 / 2 && k13 == k23 / 2) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
  if (k12 == k11 / 2 && k23 == k13 / 2) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
  return No_Constraint;
}

/// Nearest integer, halves away from zero.
int32_t Nearest(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

// Finds the stabilizer and hands over its operators without the translations, because a tensor is
// changed by rotations alone.
void Get_Beta_Codes_From_Stabilizer(const Real_Vector_3& x, std::array<float, 6>& betas, const Space_Group_Type& group,
                                    int32_t& N, std::array<int32_t, 6>& codes, std::array<float, 6>& multipliers,
                                    std::optional<int32_t> unit) {
  int32_t order = 0;
  std::vector<int32_t> stabilizer;
  std::vector<Real_Vector_3> translations;
  Site_Stabilizer(x, group, order, stabilizer, translations);
  Get_Beta_Codes_From_Stabilizer(x, betas, group, N, codes, multipliers, order, stabilizer, unit);
}

void Get_Beta_Codes_From_Stabilizer(const Real_Vector_3& /*x*/, std::array<float, 6>& betas,
                                    const Space_Group_Type& group, int32_t& N, std::array<int32_t, 6>& codes,
                                    std::array<float, 6>& multipliers, int32_t order,
                                    const std::vector<int32_t>& stabilizer, std::optional<int32_t> unit) {
  // The incoming multipliers matter only here, where they decide which terms get a new number.
  // They are replaced by those of the pattern below.
  for (std::size_t i = 0; i < 6; ++i) {
    if (codes[i] < 1 && std::fabs(multipliers[i]) > 0.01f) codes[i] = ++N;
  }
  // The six independent values all differ, so equal or vanishing terms in the sum come from the
  // rotations and not from the test tensor.
  constexpr Real_Matrix_3x3 T = {{{17, 7, 3}, {7, 13, 5}, {3, 5, 11}}};
  // Starting from T counts the identity, which is why the loop begins at the second entry.
  Real_Matrix_3x3 S = T;
  const int32_t usable = std::min<int32_t>(order, static_cast<int32_t>(stabilizer.size()));
  for (int32_t j = 2; j <= usable; ++j) {
    const int32_t op = stabilizer[Slot(j)];
    if (op < 1 || static_cast<std::size_t>(op) > group.Sym_Ops.size()) continue;
    const Int_Matrix_3x3& R = group.Sym_Ops[Slot(op)].Rotation;
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) {
        // This sum is one element of R T R^T, the test tensor as the operator transforms it.
        float sum = 0.0f;
        for (std::size_t k = 0; k < 3; ++k)
          for (std::size_t l = 0; l < 3; ++l) sum += static_cast<float>(R[a][k] * R[b][l]) * T[k][l];
        S[a][b] += sum;
      }
  }
  // The rotations and T hold whole numbers, so the factor 1000 makes K even and the halves in
  // Beta_Pattern are exact: 46000/2 is 23000.
  const std::array<int32_t, 6> K = {Nearest(1000.0f * S[0][0]), Nearest(1000.0f * S[1][1]), Nearest(1000.0f * S[2][2]),
                                    Nearest(1000.0f * S[0][1]), Nearest(1000.0f * S[0][2]), Nearest(1000.0f * S[1][2])};
  const Beta_Pattern_Type pattern = Beta_Pattern(K);
  const std::string_view letters = pattern.Letters;
  multipliers = pattern.Multipliers;
  for (std::size_t i = 0; i < 6; ++i) {
    const char letter = letters[i];
    if (letter == '0') {
      betas[i] = 0.0f;
      multipliers[i] = 0.0f;
      codes[i] = 0;
      continue;
    }
    // A term that others follow always carries its own letter, so this loop leaves it unchanged
    // and the copy is right even when it stands later, as in "abcbff". For "aaca00" the 12 term
    // becomes half of the 11 term and takes its code.
    const std::size_t j = static_cast<std::size_t>(letter - 'a');
    if (j != i) {
      betas[i] = multipliers[i] * betas[j];
      codes[i] = codes[j];
    }
  }
  for (std::size_t i = 0; i < 6; ++i) {
    if (letters[i] == '0' || std::fabs(multipliers[i]) < 0.01f) codes[i] = 0;
  }
  // The listing ends with the summed tensor, from which the chosen pattern can be checked by hand.
  if (unit) {
    Unit_Write(*unit, "(a,6i5)", "     Codes on Betas       :  ", codes);
    std::string spaced;
    for (char c : letters) spaced += std::string(1, c) + " ";
    Unit_Write(*unit, "(a,a,6f7.3)", "     Codes and multipliers:  ", spaced, multipliers);
    Unit_Write(*unit, "(a)", "     Beta_TOT matrix:  ");
    for (std::size_t a = 0; a < 3; ++a) Unit_Write(*unit, "(22x,3f12.4)", S[a][0], S[a][1], S[a][2]);
  }
}

}  // namespace orvl
