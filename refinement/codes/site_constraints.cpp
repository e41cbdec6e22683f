// site_constraints.cpp
// Site-symmetry constraints of atom positions (from the location of the symmetry element
// of every stabilizer operator) and of displacement tensors (from the pattern of a test
// tensor summed over the stabilizer).
#include "refinement/codes/site_constraints.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "library/math/general_maths.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

namespace {

using orvl::Int_Matrix_3x3;
using orvl::Real_Vector_3;
using orvl::Space_Group_Type;

/// A code word split into its parameter number and its signed multiplier.
struct Split_Code_Type {
  std::int32_t Number = 0;
  float Multiplier = 0.0f;
};

Split_Code_Type Split_Code(float code) {
  const float a = std::fabs(code);
  if (!std::isfinite(a)) return {};
  const float q = std::trunc(a / 10.0f);
  Split_Code_Type s;
  s.Number = q >= static_cast<float>(std::numeric_limits<std::int32_t>::max() / 10)
                 ? std::numeric_limits<std::int32_t>::max() / 10
                 : static_cast<std::int32_t>(q);
  s.Multiplier = a - 10.0f * q;
  if (code < 0.0f) s.Multiplier = -s.Multiplier;
  return s;
}

/// Gives the next parameter number to every split code without one whose multiplier
/// exceeds `threshold` in magnitude, in order (none once Ical can grow no further).
template <std::size_t N>
void Number_Bare_Multipliers(std::array<Split_Code_Type, N>& s, float threshold, std::int32_t& Ical) {
  for (auto& c : s)
    if (c.Number < 1 && std::fabs(c.Multiplier) > threshold && Ical < std::numeric_limits<std::int32_t>::max())
      c.Number = ++Ical;
}

/// The stabilizer entries that can be used: the order is cut to the lists' lengths and
/// operator numbers outside the group are skipped by the callers.
std::int32_t Usable_Order(const Site_Stabilizer_Type& st) {
  const auto n = static_cast<std::int32_t>(std::min(st.Ops.size(), st.Trans.size()));
  return std::clamp(st.Order, 0, n);
}

bool Operator_Exists(const Space_Group_Type& SpG, std::int32_t op) {
  return op >= 1 && op <= static_cast<std::int32_t>(SpG.Sym_Ops.size());
}

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::string Trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// ---------------------------------------------------------------------------
// Position constraints
// ---------------------------------------------------------------------------

/// The three comma-separated components of the location of a symmetry-element symbol
/// such as "m x,y,0", "2 (0,0,1/2) 0,0,z" or "-4+ 0,0,z" (the part before any ";").
std::array<std::string, 3> Location_Components(const std::string& element) {
  std::size_t from = 0;
  if (const std::size_t close = element.find(')'); close != std::string::npos) from = close + 1;
  const std::size_t blank = element.find(' ', from);
  const std::string location = blank == std::string::npos ? std::string() : element.substr(blank + 1);
  std::array<std::string, 3> c;
  const std::size_t c1 = location.find(',');
  const std::size_t c2 = c1 == std::string::npos ? std::string::npos : location.find(',', c1 + 1);
  c[0] = location.substr(0, c1);
  if (c1 != std::string::npos) c[1] = location.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
  if (c2 != std::string::npos) c[2] = location.substr(c2 + 1);
  for (auto& s : c) s = s.substr(0, 10);
  return c;
}

/// The symbol a location component gives its coordinate: "0" when the component fixes
/// it, else the free coordinate it follows with its sign or factor 2 ("x", "-x", "2x").
/// Constants vanish: every character but x, y, z, minus and 2 is blanked, then a
/// trailing 2 (of a fraction) and a trailing minus are dropped.
std::string Component_Symbol(const std::string& component) {
  std::string f = component;
  for (char& ch : f)
    if (ch != ' ' && ch != 'x' && ch != 'y' && ch != 'z' && ch != '-' && ch != '2') ch = ' ';
  if (f.find_first_of("xyz") == std::string::npos) return "0";
  const auto drop_if_last = [&f](char ch) {
    const std::size_t first = f.find(ch), last = f.find_last_not_of(' ');
    if (first != std::string::npos && first == last) f[first] = ' ';
  };
  drop_if_last('2');
  drop_if_last('-');
  const std::string left = f.substr(f.find_first_not_of(' '));
  return Trimmed(left.substr(0, 3));
}

bool One_Of(const std::string& s, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), s) != set.end();
}

/// Updates the constraint symbols from the element of one stabilizer operator.
void Update_Position_Symbols(const Real_Vector_3& xr, const Int_Matrix_3x3& R, const Real_Vector_3& t,
                             std::array<std::string, 3>& sym) {
  std::string text, element;
  orvl::Sym_Op_To_Text(R, t, text, 40);
  orvl::Symmetry_Symbol_From_Text(text, element);
  element = element.substr(0, 40);
  if (const std::size_t semicolon = element.find(';'); semicolon != std::string::npos) {
    Int_Matrix_3x3 r0;
    Real_Vector_3 q{};
    orvl::Read_Sym_Op_Text(element.substr(semicolon + 1), 1, r0, q, false);
    if (std::fabs(xr[0] - q[0]) + std::fabs(xr[1] - q[1]) + std::fabs(xr[2] - q[2]) < 0.001f) {
      for (auto& v : sym) v.assign(1, '0');
      return;
    }
    element = element.substr(0, semicolon);
  }
  const std::array<std::string, 3> c = Location_Components(element);
  std::array<std::string, 3> s;
  for (int i = 0; i < 3; ++i) s[i] = Component_Symbol(c[i]);
  // A coordinate fixed by one operator stays fixed; a settled symbol is not changed.
  for (int i = 0; i < 3; ++i)
    if (s[i] == "0") sym[i].assign(1, '0');
  if (s[0] != "0" && !One_Of(sym[0], {"0", "a"})) sym[0] = s[0];
  if (s[1] != "0" && !One_Of(sym[1], {"0", "a", "b", "-a", "2a"})) sym[1] = s[1];
  if (s[2] != "0" && !One_Of(sym[2], {"0", "a", "b", "c", "2a", "2b", "-a", "-b"})) sym[2] = s[2];
  for (auto& v : sym)
    for (char& ch : v)
      if (ch == 'x' || ch == 'y' || ch == 'z') ch = static_cast<char>('a' + (ch - 'x'));
}

/// Ties the split codes as the symbols say.
void Apply_Position_Symbols(const std::array<std::string, 3>& sym, std::array<Split_Code_Type, 3>& s) {
  for (int i = 0; i < 3; ++i)
    if (sym[i] == "0") s[i] = {};
  if (Contains(sym[0], "a")) {
    for (int i = 1; i < 3; ++i) {
      if (Contains(sym[i], "-a")) {
        s[i] = {s[0].Number, -s[0].Multiplier};
      } else if (Contains(sym[i], "a")) {
        float m = s[0].Multiplier;
        if (Contains(sym[i], "2")) m = 2.0f * s[0].Multiplier;
        else if (Contains(sym[0], "2")) m = 0.5f * s[0].Multiplier;
        s[i] = {s[0].Number, m};
      }
    }
  } else if (Contains(sym[1], "b") && Contains(sym[2], "b")) {
    s[2].Number = s[1].Number;
    if (sym[1] == sym[2]) s[2].Multiplier = s[1].Multiplier;
    else if ((sym[1] == "b" && sym[2] == "-b") || (sym[1] == "-b" && sym[2] == "b")) s[2].Multiplier = -s[1].Multiplier;
  }
}

/// The rotations of the stabilizer entries 2 .. order.
std::vector<Int_Matrix_3x3> Stabilizer_Rotations(const Space_Group_Type& SpG, const Site_Stabilizer_Type& st) {
  std::vector<Int_Matrix_3x3> r;
  const std::int32_t order = Usable_Order(st);
  for (std::int32_t k = 2; k <= order; ++k) {
    const std::int32_t op = st.Ops[orvl::Slot(k)];
    if (Operator_Exists(SpG, op)) r.push_back(SpG.Sym_Ops[orvl::Slot(op)].Rotation);
  }
  return r;
}

using Rows_3 = std::vector<std::array<double, 3>>;

/// The rows R - I of every rotation, brought to reduced echelon form with the pivots
/// sought from z back to x, so that the earliest coordinates stay free. Returns the
/// pivot column of each row kept.
std::vector<int> Fixed_Space_Echelon(const std::vector<Int_Matrix_3x3>& rotations, Rows_3& rows) {
  rows.clear();
  for (const Int_Matrix_3x3& R : rotations)
    for (int i = 0; i < 3; ++i) rows.push_back({double(R[i][0] - (i == 0)), double(R[i][1] - (i == 1)), double(R[i][2] - (i == 2))});
  std::vector<int> pivots;
  std::size_t rank = 0;
  for (int c = 2; c >= 0 && rank < rows.size(); --c) {
    std::size_t best = rank;
    for (std::size_t r = rank; r < rows.size(); ++r)
      if (std::fabs(rows[r][c]) > std::fabs(rows[best][c])) best = r;
    if (std::fabs(rows[best][c]) < 1e-9) continue;
    std::swap(rows[best], rows[rank]);
    const double d = rows[rank][c];
    for (double& v : rows[rank]) v /= d;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == rank) continue;
      const double f = rows[r][c];
      for (int k = 0; k < 3; ++k) rows[r][k] -= f * rows[rank][k];
    }
    pivots.push_back(c);
    ++rank;
  }
  rows.resize(rank);
  return pivots;
}

/// True when the ties of `canonical` (coordinates split with numbers 1, 2, 3 and
/// multipliers 1, then tied) let the site move exactly within the fixed points of every
/// rotation: each parameter's shift is left unchanged by every rotation, and there are
/// as many parameters as the fixed space has dimensions.
bool Position_Ties_Hold(const std::array<Split_Code_Type, 3>& canonical, const std::vector<Int_Matrix_3x3>& rotations) {
  Rows_3 rows;
  const std::size_t dimension = 3 - Fixed_Space_Echelon(rotations, rows).size();
  std::size_t parameters = 0;
  for (std::int32_t p = 1; p <= 3; ++p) {
    std::array<double, 3> v{};
    bool used = false;
    for (int i = 0; i < 3; ++i)
      if (canonical[i].Number == p) {
        v[i] = canonical[i].Multiplier;
        used = true;
      }
    if (!used) continue;
    ++parameters;
    for (const Int_Matrix_3x3& R : rotations)
      for (int i = 0; i < 3; ++i)
        if (std::fabs(R[i][0] * v[0] + R[i][1] * v[1] + R[i][2] * v[2] - v[i]) > 1e-4) return false;
  }
  return parameters == dimension;
}

/// Ties the split codes from the fixed space of the rotations itself: a coordinate that
/// is a multiple of one free coordinate follows it, one of none is fixed. Returns false,
/// changing nothing, when a coordinate depends on two free ones (no single code holds it).
bool Tie_From_Fixed_Space(const std::vector<Int_Matrix_3x3>& rotations, std::array<Split_Code_Type, 3>& s) {
  Rows_3 rows;
  const std::vector<int> pivots = Fixed_Space_Echelon(rotations, rows);
  std::array<Split_Code_Type, 3> out = s;
  for (std::size_t r = 0; r < pivots.size(); ++r) {
    const int c = pivots[r];
    out[c] = {};
    int source = -1;
    for (int k = 0; k < 3; ++k) {
      if (k == c || std::fabs(rows[r][k]) < 1e-9) continue;
      if (source >= 0) return false;
      source = k;
    }
    if (source >= 0) out[c] = {s[source].Number, static_cast<float>(-rows[r][source]) * s[source].Multiplier};
  }
  s = out;
  return true;
}

// ---------------------------------------------------------------------------
// Displacement constraints
// ---------------------------------------------------------------------------

/// One outcome of the classification: letters of the six betas (equal letters tie a
/// beta to the one whose own letter it is, 0 fixes it at zero) and their multipliers.
struct Beta_Rule_Type {
  const char* Letters;
  std::array<float, 6> F;
};

constexpr Beta_Rule_Type Rule_General{"abcdef", {1, 1, 1, 1, 1, 1}};

/// Integers of the test tensor summed over the stabilizer, 1000 times each component,
/// in the order b11 b22 b33 b12 b13 b23.
struct Beta_Pattern_Type {
  std::int64_t b11, b22, b33, b12, b13, b23;
};

std::int64_t Half(std::int64_t v) { return v / 2; }  // truncated toward zero

Beta_Rule_Type Classify_Betas(const Beta_Pattern_Type& b) {
  const auto [b11, b22, b33, b12, b13, b23] = b;
  const bool off_zero = b12 == 0 && b13 == 0 && b23 == 0;
  if (b11 == b22 && b11 == b33) {
    if (off_zero) return {"aaa000", {1, 1, 1, 0, 0, 0}};
    if (b12 == b13 && b12 == b23) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
    if (b12 == -b13 && b12 == -b23) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
    if (b12 == -b13 && b12 == b23) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
    if (b12 == b13 && b12 == -b23) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    return Rule_General;
  }
  if (b11 == b22) {
    if (off_zero) return {"aac000", {1, 1, 1, 0, 0, 0}};
    if (b13 == 0 && b23 == 0 && b12 == Half(b11)) return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
    if (b13 == 0 && b23 == 0) return {"aacd00", {1, 1, 1, 1, 0, 0}};
    if (b13 == b23) return {"aacdee", {1, 1, 1, 1, 1, 1}};
    if (b23 == -b13) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    return Rule_General;
  }
  if (b11 == b33) {
    if (off_zero) return {"aba000", {1, 1, 1, 0, 0, 0}};
    if (b12 == 0 && b23 == 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
    if (b12 == b23) return {"abaded", {1, 1, 1, 1, 1, 1}};
    if (b12 == -b23) return {"abaded", {1, 1, 1, 1, 1, -1}};
    return Rule_General;
  }
  if (b22 == b33) {
    if (off_zero) return {"abb000", {1, 1, 1, 0, 0, 0}};
    if (b12 == 0 && b13 == 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
    if (b12 == b13) return {"abbddf", {1, 1, 1, 1, 1, 1}};
    if (b13 == -b12) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    return Rule_General;
  }
  if (off_zero) return {"abc000", {1, 1, 1, 0, 0, 0}};
  if (b12 == 0 && b13 == 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
  if (b13 == 0 && b23 == 0 && b12 == Half(b11)) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
  if (b13 == 0 && b23 == 0 && b12 == Half(b22)) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
  if (b13 == 0 && b23 == 0) return {"abcd00", {1, 1, 1, 1, 0, 0}};
  if (b12 == 0 && b23 == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
  if (b12 == Half(b11) && b13 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
  if (b12 == Half(b22) && b23 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
  if (b12 == Half(b22) && b13 == Half(b23)) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
  if (b12 == Half(b11) && b23 == Half(b13)) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
  return Rule_General;
}

/// The test tensor summed over the stabilizer's rotations, R B0 R^T for each.
Beta_Pattern_Type Beta_Pattern(const Space_Group_Type& SpG, const Site_Stabilizer_Type& st) {
  using Matrix = std::array<std::array<double, 3>, 3>;
  static constexpr Matrix B0{{{17, 7, 3}, {7, 13, 5}, {3, 5, 11}}};
  Matrix total = B0;
  const std::int32_t order = Usable_Order(st);
  for (std::int32_t k = 2; k <= order; ++k) {
    const std::int32_t op = st.Ops[orvl::Slot(k)];
    if (!Operator_Exists(SpG, op)) continue;
    const Int_Matrix_3x3& R = SpG.Sym_Ops[orvl::Slot(op)].Rotation;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k1 = 0; k1 < 3; ++k1)
          for (int k2 = 0; k2 < 3; ++k2) total[i][j] += R[i][k1] * B0[k1][k2] * R[j][k2];
  }
  const auto n = [](double v) { return static_cast<std::int64_t>(std::lround(1000.0 * v)); };
  return {n(total[0][0]), n(total[1][1]), n(total[2][2]), n(total[0][1]), n(total[0][2]), n(total[1][2])};
}

}  // namespace

Site_Stabilizer_Type Get_Site_Stabilizer(const Real_Vector_3& x, const Space_Group_Type& SpG) {
  Site_Stabilizer_Type st;
  orvl::Site_Stabilizer(orvl::Reduce_Mod_One(x), SpG, st.Order, st.Ops, st.Trans);
  return st;
}

void Get_atompos_ctr(const Real_Vector_3& x, const Space_Group_Type& SpG, std::int32_t& Ical,
                     std::array<float, 3>& codes) {
  Get_atompos_ctr(x, SpG, Ical, codes, Get_Site_Stabilizer(x, SpG));
}

void Get_atompos_ctr(const Real_Vector_3& x, const Space_Group_Type& SpG, std::int32_t& Ical,
                     std::array<float, 3>& codes, const Site_Stabilizer_Type& stabilizer) {
  std::array<Split_Code_Type, 3> s;
  for (int i = 0; i < 3; ++i) s[i] = Split_Code(codes[i]);
  Number_Bare_Multipliers(s, 0.001f, Ical);
  const Real_Vector_3 xr = orvl::Reduce_Mod_One(x);
  const std::int32_t order = Usable_Order(stabilizer);
  std::array<std::string, 3> sym{"x", "y", "z"};
  if (order <= 1) {
    sym = {"a", "b", "c"};
  } else {
    for (std::int32_t k = 2; k <= order; ++k) {
      const std::int32_t op = stabilizer.Ops[orvl::Slot(k)];
      if (!Operator_Exists(SpG, op)) continue;
      const orvl::Sym_Op_Type& o = SpG.Sym_Ops[orvl::Slot(op)];
      const Real_Vector_3& L = stabilizer.Trans[orvl::Slot(k)];
      const Real_Vector_3 t{o.Translation[0] + L[0], o.Translation[1] + L[1], o.Translation[2] + L[2]};
      Update_Position_Symbols(xr, o.Rotation, t, sym);
    }
  }
  // The ties the symbols give are checked against the rotations of the stabilizer: where
  // the symbols of its elements miss a tie (the axis x,-x,0 listed after the mirror
  // x,y,0, the mirror 2x,x,z after x,y,1/2, a site x,y,y) the fixed space itself ties them.
  std::array<Split_Code_Type, 3> canonical{{{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}};
  Apply_Position_Symbols(sym, canonical);
  const std::vector<Int_Matrix_3x3> rotations = Stabilizer_Rotations(SpG, stabilizer);
  if (Position_Ties_Hold(canonical, rotations) || !Tie_From_Fixed_Space(rotations, s)) Apply_Position_Symbols(sym, s);
  for (int i = 0; i < 3; ++i) {
    const float m = s[i].Multiplier;
    codes[i] = std::fabs(m) < 0.001f ? 0.0f : std::copysign(std::fabs(m) + 10.0f * s[i].Number, m);
  }
}

void Get_atombet_ctr(const Real_Vector_3& x, std::array<float, 6>& betas, const Space_Group_Type& SpG,
                     std::int32_t& Ical, std::array<float, 6>& codes) {
  Get_atombet_ctr(x, betas, SpG, Ical, codes, Get_Site_Stabilizer(x, SpG));
}

void Get_atombet_ctr(const Real_Vector_3& x, std::array<float, 6>& betas, const Space_Group_Type& SpG,
                     std::int32_t& Ical, std::array<float, 6>& codes, const Site_Stabilizer_Type& stabilizer) {
  (void)x;  // the stabilizer was found at x
  std::array<Split_Code_Type, 6> s;
  float sum = 0.0f;
  for (int i = 0; i < 6; ++i) {
    s[i] = Split_Code(codes[i]);
    sum += std::fabs(codes[i]);
  }
  Number_Bare_Multipliers(s, 0.01f, Ical);
  if (!(sum >= 0.01f)) return;
  const Beta_Rule_Type rule = Classify_Betas(Beta_Pattern(SpG, stabilizer));
  static constexpr char Own[] = "abcdef";
  std::array<std::int32_t, 6> number{};
  for (int i = 0; i < 6; ++i) number[i] = s[i].Number;
  for (int i = 0; i < 6; ++i) {
    const char letter = rule.Letters[i];
    if (letter == '0') {
      betas[i] = 0.0f;
      number[i] = 0;
    } else if (letter != Own[i]) {
      const int source = letter - 'a';
      betas[i] = rule.F[i] * betas[source];
      number[i] = s[source].Number;
    }
  }
  for (int i = 0; i < 6; ++i) {
    const float f = rule.F[i];
    codes[i] = (std::fabs(s[i].Multiplier) < 0.01f || rule.Letters[i] == '0')
                   ? 0.0f
                   : std::copysign(10.0f * number[i] + std::fabs(f), f);
  }
}

void Apply_Site_Constraints(Model_Type& model, std::int32_t atom, const Space_Group_Type& SpG, std::int32_t& Ical,
                            bool anisotropic, const Site_Stabilizer_Type& stabilizer) {
  if (atom < 1 || atom > NATS) return;
  Real_Vector_3 x{};
  std::array<float, 3> pos_codes{};
  for (int i = 0; i < 3; ++i) {
    const Param_Slot_Type& slot = model.ATOM_PARAMS(atom, Atom_Slot::X + i);
    x[i] = slot.Value;
    pos_codes[i] = slot.Code;
  }
  Get_atompos_ctr(x, SpG, Ical, pos_codes, stabilizer);
  for (int i = 0; i < 3; ++i) model.ATOM_PARAMS(atom, Atom_Slot::X + i).Code = pos_codes[i];
  if (!anisotropic) return;
  std::array<float, 6> betas{}, beta_codes{};
  for (int i = 0; i < 6; ++i) {
    const Param_Slot_Type& slot = model.ATOM_PARAMS(atom, Atom_Slot::Beta11 + i);
    betas[i] = slot.Value;
    beta_codes[i] = slot.Code;
  }
  Get_atombet_ctr(x, betas, SpG, Ical, beta_codes, stabilizer);
  for (int i = 0; i < 6; ++i) {
    Param_Slot_Type& slot = model.ATOM_PARAMS(atom, Atom_Slot::Beta11 + i);
    slot.Value = betas[i];
    slot.Code = beta_codes[i];
  }
}

}  // namespace ks
