// hkl_utilities.cpp
// Reflection records, elementary operations on indices, systematic absences,
// equivalence, multiplicities and the asymmetric unit of reciprocal space.
#include "library/reflections/hkl_utilities.hpp"

#include <cmath>

#include "library/reflections/hkl_utilities_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace hkl_detail;

namespace hkl_detail {

char Unique_Axis_Letter(std::string_view setting_choice, bool left_adjust) {
  std::string two = Pad_Text(setting_choice, 2);
  if (left_adjust) two = Adjust_Left(two);
  const char c = two[0] == '-' ? two[1] : two[0];
  return Lower_Case(std::string(1, c))[0];
}

bool Is_Laue_31m_Number(int32_t n) {
  return n == 149 || n == 151 || n == 153 || n == 157 || n == 159 || n == 162 || n == 163;
}

bool Rhombohedral_Axes(const Space_Group_Type& group) {
  if (Pad_Text(group.Lattice_Letter, 1) != "P") return false;
  const int32_t n = group.Number;
  if (n == 146 || n == 148 || n == 155 || n == 160 || n == 161 || n == 166 || n == 167) return true;
  // A group that is no tabulated setting: its Laue class names the axes.
  const Laue_Test test = Rhombohedral_Class_Test(group.Laue_Class);
  return test != Laue_Test::None;
}

Laue_Test Rhombohedral_Class_Test(std::string_view laue) {
  const std::string t = Trim_Text(laue);
  if (t == "-3 R") return Laue_Test::Trigonal_3;
  if (t == "-3m R") return Laue_Test::Trigonal_3m;
  return Laue_Test::None;
}

Laue_Test Laue_Test_Of_Number(int32_t n) {
  if (n < 1 || n > 230) return Laue_Test::None;
  if (n <= 2) return Laue_Test::Triclinic;
  if (n <= 15) return Laue_Test::Monoclinic;
  if (n <= 74) return Laue_Test::Orthorhombic;
  if (n <= 88) return Laue_Test::Tetragonal_4m;
  if (n <= 142) return Laue_Test::Tetragonal_4mmm;
  if (n <= 148) return Laue_Test::Trigonal_3;
  if (n <= 167) return Is_Laue_31m_Number(n) ? Laue_Test::Trigonal_31m : Laue_Test::Trigonal_3m;
  if (n <= 176) return Laue_Test::Hexagonal_6m;
  if (n <= 194) return Laue_Test::Hexagonal_6mmm;
  if (n <= 206) return Laue_Test::Cubic_m3;
  return Laue_Test::Cubic_m3m;
}

Laue_Test Laue_Test_Of_Text(std::string_view laue) {
  const std::string t = Pad_Text(laue, 5);
  struct Entry {
    std::string_view text;
    Laue_Test test;
  };
  // "-31m" and "-3m1" are recognised too: the symmetry module names the classes of
  // the trigonal groups with twofolds so, and their reflections would otherwise all be
  // rejected.
  static constexpr Entry table[] = {
      {"-1   ", Laue_Test::Triclinic},       {"2/m  ", Laue_Test::Monoclinic},
      {"mmm  ", Laue_Test::Orthorhombic},    {"4/m  ", Laue_Test::Tetragonal_4m},
      {"4/mmm", Laue_Test::Tetragonal_4mmm}, {"-3   ", Laue_Test::Trigonal_3},
      {"-3m  ", Laue_Test::Trigonal_3m},     {"-3m1 ", Laue_Test::Trigonal_3m},
      {"-31m ", Laue_Test::Trigonal_31m},
      {"6/m  ", Laue_Test::Hexagonal_6m},    {"6/mmm", Laue_Test::Hexagonal_6mmm},
      {"m-3  ", Laue_Test::Cubic_m3},        {"m-3m ", Laue_Test::Cubic_m3m}};
  for (const Entry& e : table)
    if (t == e.text) return e.test;
  return Laue_Test::None;
}

}  // namespace hkl_detail

namespace {

/// Left-adjusted, lower-case text of a class argument.
std::string Class_Text(std::string_view text) { return Lower_Case(Adjust_Left(text)); }

/// True when a class argument names `name`: left-adjusted, in lower case and compared
/// blank-padded, so "4/mmm  " names 4/mmm but "4/mmmx" does not.
bool Class_Is(std::string_view text, std::string_view name) { return Equal_Text(Class_Text(text), name); }

bool Same(const HklR_Vector& a, const HklR_Vector& b) { return Vectors_Equal_Tol(a, b); }
bool Same(const Hkl_Vector& a, const Hkl_Vector& b) { return a == b; }

Hkl_Vector Times(const Hkl_Vector& h, const Int_Matrix_3x3& r) { return Hkl_Times_Rot(h, r); }
HklR_Vector Times(const HklR_Vector& h, const Int_Matrix_3x3& r) { return HklR_Times_Mat(h, r); }

/// True when h.R = h: component by component, each formed as Hkl_Times_Rot forms it,
/// leaving at the first that differs (most rotations move a general reflection).
bool Fixed_By(const Hkl_Vector& h, const Int_Matrix_3x3& r) {
  for (std::size_t j = 0; j < 3; ++j) {
    const int64_t k = static_cast<int64_t>(h[0]) * r[0][j] + static_cast<int64_t>(h[1]) * r[1][j] +
                      static_cast<int64_t>(h[2]) * r[2][j];
    if (static_cast<int32_t>(k) != h[j]) return false;
  }
  return true;
}
bool Fixed_By(const HklR_Vector& h, const Int_Matrix_3x3& r) { return Same(Times(h, r), h); }

/// Absence test over the operators of a list, indices compared by `Same`.
template <class V>
bool Absent(const V& h, int32_t multiplicity, const std::vector<Sym_Op_Type>& ops) {
  const std::size_t m = Ops_Count(multiplicity, ops.size());
  for (std::size_t i = 0; i < m; ++i) {
    if (!Fixed_By(h, ops[i].Rotation)) continue;
    const float x = Dot(h, ops[i].Translation);
    if (std::fabs(x - static_cast<float>(Nint(x))) > Hkl_Tolerance) return true;
  }
  return false;
}

template <class V>
bool Equivalent(const V& h, const V& k, const Space_Group_Type& group, bool friedel) {
  // The rotations of the whole group: n_r operators, or 2 n_r in a centric group, the
  // inversion at the origin or not (Friedel mates are then equivalent); counted in
  // size_t so that no operator count can overflow.
  const std::size_t c = group.Centric_Code != 1 ? 2 : 1;
  const std::size_t m = std::min(Ops_Count(group.Num_Ops, group.Sym_Ops.size()) * c, group.Sym_Ops.size());
  for (std::size_t i = 0; i < m; ++i) {
    const V g = Times(h, group.Sym_Ops[i].Rotation);
    if (Same(k, g)) return true;
    if (friedel && Same(k, Negated(g))) return true;
  }
  return false;
}

/// A list of reflections kept on the stack for up to 48 entries (more than any
/// crystallographic group has reduced operators), on the heap beyond that.
template <class V>
class Image_List {
 public:
  void Push(const V& v) {
    if (size_ < fixed_.size()) {
      fixed_[size_] = v;
    } else {
      more_.push_back(v);
    }
    ++size_;
  }
  std::size_t Size() const { return size_; }
  const V& operator[](std::size_t i) const { return i < fixed_.size() ? fixed_[i] : more_[i - fixed_.size()]; }

 private:
  std::array<V, 48> fixed_{};
  std::vector<V> more_;
  std::size_t size_ = 0;
};

template <class V>
bool Listed(const V& g, const Image_List<V>& list, bool with_negatives) {
  for (std::size_t i = 0; i < list.Size(); ++i)
    if (Same(g, list[i]) || (with_negatives && Same(g, Negated(list[i])))) return true;
  return false;
}

/// h and its distinct images under the reduced operators 2..n_r.
template <class V>
Image_List<V> Distinct_Images(const V& h, const Space_Group_Type& group, bool with_negatives) {
  Image_List<V> list;
  list.Push(h);
  const std::size_t n = Ops_Count(group.Num_Ops, group.Sym_Ops.size());
  for (std::size_t i = 1; i < n; ++i) {
    const V g = Times(h, group.Sym_Ops[i].Rotation);
    if (!Listed(g, list, with_negatives)) list.Push(g);
  }
  return list;
}

template <class V>
int32_t Multiplicity(const V& h, const Space_Group_Type& group, bool friedel) {
  // With Friedel's law, or in a centric group, the form holds the Friedel mate of each of
  // its members: twice the images counted once per pair. Without it an acentric group's
  // form is the orbit itself, in which -h stands only where an operator makes it.
  if (friedel || group.Centric_Code != 1) return 2 * static_cast<int32_t>(Distinct_Images(h, group, true).Size());
  return static_cast<int32_t>(Distinct_Images(h, group, false).Size());
}

template <class V>
void Equiv_List(const V& h, const Space_Group_Type& group, bool friedel, int32_t& n, std::vector<V>& out) {
  // The first 2 n_r entries are cleared; entries beyond them keep what the caller had.
  const std::size_t room = 2 * std::max<std::size_t>(Ops_Count(group.Num_Ops, group.Sym_Ops.size()), 1);
  if (out.size() < room) out.resize(room, V{});
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(room), V{});
  const Image_List<V> list = Distinct_Images(h, group, friedel);
  const std::size_t c = list.Size();
  const bool doubled = friedel || group.Centric_Code != 1;
  if (out.size() < (doubled ? 2 * c : c)) out.resize(doubled ? 2 * c : c, V{});
  for (std::size_t i = 0; i < c; ++i) {
    out[i] = list[i];
    if (doubled) out[c + i] = Negated(list[i]);
  }
  n = static_cast<int32_t>(doubled ? 2 * c : c);
}

template <class V>
void Equiv_Phase(const V& h, float phi, const Sym_Op_Type& op, V& k, float& phi_k) {
  k = Times(h, op.Rotation);
  phi_k = std::fmod(phi - 360.0f * Dot(h, op.Translation) + 3600.0f, 360.0f);
}

// ---------------------------------------------------------------------------
// Class tests on the sign-normalised reflection (h', k', l')
// ---------------------------------------------------------------------------
constexpr std::array<int32_t, 3> Order_HKL = {1, 2, 3};
constexpr std::array<int32_t, 3> Order_LKH = {3, 2, 1};
constexpr std::array<int32_t, 3> Order_LHK = {3, 1, 2};
constexpr std::array<int32_t, 3> Order_HLK = {1, 3, 2};

Hkl_Vector Accept(const Hkl_Vector& n, bool condition) { return condition ? n : Hkl_Vector{0, 0, 0}; }

Hkl_Vector Monoclinic_Test(const Hkl_Vector& h, char axis) {
  if (axis == 'c') {
    const Hkl_Vector n = Friedel_Sign(h, Order_LKH);
    return Accept(n, (n[1] == 0 && n[0] >= 0) || (n[1] != 0 && n[1] >= 0));
  }
  if (axis == 'a') {
    // Unique axis a: after the sign rule in the order h, l, k, the plane h = 0 is
    // already halved; for h > 0 the member with l > 0, or l = 0 and k >= 0, of each
    // pair {(h, k, l), (h, -k, -l)} is kept.
    const Hkl_Vector n = Friedel_Sign(h, Order_HLK);
    return Accept(n, n[0] == 0 || n[2] > 0 || (n[2] == 0 && n[1] >= 0));
  }
  const Hkl_Vector n = Friedel_Sign(h, Order_LKH);
  return Accept(n, (n[2] == 0 && n[0] >= 0) || (n[2] != 0 && n[1] >= 0));
}

Hkl_Vector Orthorhombic_Test(const Hkl_Vector& h) {
  const Hkl_Vector n = Friedel_Sign(h, Order_HKL);
  return Accept(n, n[0] >= 0 && n[1] >= 0 && n[2] >= 0);
}

Hkl_Vector Class_4m_6m_Test(const Hkl_Vector& h) {
  const Hkl_Vector n = Friedel_Sign(h, Order_HKL);
  return Accept(n, (n[0] == 0 && n[1] >= 0 && n[2] >= 0) || (n[0] >= 1 && n[1] >= 1 && n[2] >= 0));
}

Hkl_Vector Class_4mmm_6mmm_Test(const Hkl_Vector& h) {
  const Hkl_Vector n = Friedel_Sign(h, Order_HKL);
  return Accept(n, 0 <= n[1] && n[1] <= n[0] && n[2] >= 0);
}

Hkl_Vector Trigonal_3_Test(const Hkl_Vector& h) {
  const Hkl_Vector n = Friedel_Sign(h, Order_HKL);
  return Accept(n, (n[0] == 0 && n[1] == 0 && n[2] > 0) || (n[0] + n[1] > 0 && n[2] > 0) ||
                       (n[0] >= 1 && n[1] >= 0 && n[2] == 0));
}

Hkl_Vector Trigonal_3m_Test(const Hkl_Vector& h) {
  // (h, h, l) and (h, h, -l) are equivalent in -3m1, (h, 0, l) and (h, 0, -l) are not.
  const Hkl_Vector n = Friedel_Sign(h, Order_HKL);
  return Accept(n, 0 <= n[1] && n[1] <= n[0] && (n[1] < n[0] || n[2] >= 0));
}

Hkl_Vector Trigonal_31m_Test(const Hkl_Vector& h) {
  const Hkl_Vector n = Friedel_Sign(h, Order_HKL);
  return Accept(n, (n[0] >= n[1] && n[1] > 0) || (n[1] == 0 && n[2] >= 0));
}

Hkl_Vector Cubic_m3_Test(const Hkl_Vector& h) {
  const Hkl_Vector n = Friedel_Sign(h, Order_HKL);
  return Accept(n, n[2] >= 0 && ((n[1] == n[2] && n[2] <= n[0]) || (n[2] < n[0] && n[2] < n[1])));
}

Hkl_Vector Cubic_m3m_Test(const Hkl_Vector& h) {
  const Hkl_Vector n = Friedel_Sign(h, Order_HKL);
  return Accept(n, 0 <= n[2] && n[2] <= n[1] && n[1] <= n[0]);
}

Hkl_Vector Apply_Test(Laue_Test test, const Hkl_Vector& h, char axis) {
  switch (test) {
    case Laue_Test::Triclinic: return Asu_Hkl_Triclinic(h);
    case Laue_Test::Monoclinic: return Monoclinic_Test(h, axis);
    case Laue_Test::Orthorhombic: return Orthorhombic_Test(h);
    case Laue_Test::Tetragonal_4m:
    case Laue_Test::Hexagonal_6m: return Class_4m_6m_Test(h);
    case Laue_Test::Tetragonal_4mmm:
    case Laue_Test::Hexagonal_6mmm: return Class_4mmm_6mmm_Test(h);
    case Laue_Test::Trigonal_3: return Trigonal_3_Test(h);
    case Laue_Test::Trigonal_3m: return Trigonal_3m_Test(h);
    case Laue_Test::Trigonal_31m: return Trigonal_31m_Test(h);
    case Laue_Test::Cubic_m3: return Cubic_m3_Test(h);
    case Laue_Test::Cubic_m3m: return Cubic_m3m_Test(h);
    case Laue_Test::None: break;
  }
  return {0, 0, 0};
}

using Class_Test = Hkl_Vector (*)(const Hkl_Vector&);

/// The test of the class named by `laue` (left-adjusted, any case) among two; (0, 0, 0)
/// for any other text.
Hkl_Vector Class_Of_Two(const Hkl_Vector& h, std::string_view laue, std::string_view name1, Class_Test test1,
                        std::string_view name2, Class_Test test2) {
  if (Class_Is(laue, name1)) return test1(h);
  if (Class_Is(laue, name2)) return test2(h);
  return {0, 0, 0};
}


/// The asymmetric unit of a rhombohedral group on rhombohedral axes: the reflection is
/// indexed on the obverse hexagonal axes (H = h - k, K = k - l, L = h + k + l) and
/// accepted when it lies in the region that the hexagonal-axes setting of the group
/// generates (H, L >= 0 for the class -3; the class -3m scans every L) and passes its
/// class test.
Hkl_Vector Rhombohedral_In_Asu(const Hkl_Vector& h, const Space_Group_Type& group) {
  const bool tabulated = group.Number >= 143 && group.Number <= 167;
  const Laue_Test test = tabulated ? Laue_Test_Of_Number(group.Number) : Rhombohedral_Class_Test(group.Laue_Class);
  auto accepted = [&](const Hkl_Vector& v) {
    const bool region = test == Laue_Test::Trigonal_3m || (v[0] >= 0 && v[2] >= 0);
    return region && Apply_Test(test, v, 'b') == v;
  };
  const Hkl_Vector hex{h[0] - h[1], h[1] - h[2], h[0] + h[1] + h[2]};
  if (hex == Hkl_Vector{0, 0, 0}) return hex;
  if (accepted(hex)) return h;
  if (accepted(Negated(hex))) return Negated(h);
  return {0, 0, 0};
}

}  // namespace

// ---------------------------------------------------------------------------
// Records and elementary operations
// ---------------------------------------------------------------------------
void Init_Hkl_List(Hkl_List_Type& list, std::optional<int32_t> n) {
  list = Hkl_List_Type{};
  if (!n) return;
  list.NRef = *n;
  if (*n > 0) list.Ref.assign(static_cast<std::size_t>(*n), Hkl_Refl_Type{});
}

bool Hkl_Equal(const Hkl_Vector& h, const Hkl_Vector& k) { return h == k; }

bool Vectors_Equal_Tol(const HklR_Vector& u, const HklR_Vector& v) {
  for (std::size_t i = 0; i < 3; ++i)
    if (std::fabs(u[i] - v[i]) > Hkl_Tolerance) return false;
  return true;
}

Hkl_Vector Hkl_Times_Rot(const Hkl_Vector& h, const Int_Matrix_3x3& r) {
  // Sums are formed in 64 bits and wrap to 32 bits, so indices of any size give a
  // defined result (the exact one whenever it fits).
  Hkl_Vector k{};
  for (std::size_t j = 0; j < 3; ++j)
    k[j] = static_cast<int32_t>(static_cast<int64_t>(h[0]) * r[0][j] + static_cast<int64_t>(h[1]) * r[1][j] +
                                static_cast<int64_t>(h[2]) * r[2][j]);
  return k;
}

HklR_Vector HklR_Times_Mat(const HklR_Vector& h, const Int_Matrix_3x3& r) {
  HklR_Vector k{};
  for (std::size_t j = 0; j < 3; ++j)
    k[j] = h[0] * static_cast<float>(r[0][j]) + h[1] * static_cast<float>(r[1][j]) + h[2] * static_cast<float>(r[2][j]);
  return k;
}

float HklR_Sinth_Lambda(const HklR_Vector& h, const Cell_Type& cell) {
  const Cell_Matrix& g = cell.GR;
  const float q = h[0] * h[0] * g[0][0] + h[1] * h[1] * g[1][1] + h[2] * h[2] * g[2][2] +
                  2.0f * h[0] * h[1] * g[0][1] + 2.0f * h[0] * h[2] * g[0][2] + 2.0f * h[1] * h[2] * g[1][2];
  return 0.5f * std::sqrt(q);
}

float Hkl_Sinth_Lambda(const Hkl_Vector& h, const Cell_Type& cell) {
  return HklR_Sinth_Lambda({static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])}, cell);
}

HklR_Vector HklR_Unit_Cart_Vector(const HklR_Vector& h, const Cell_Type& cell) {
  HklR_Vector v{}, u{};
  for (std::size_t i = 0; i < 3; ++i) v[i] = cell.GR[i][0] * h[0] + cell.GR[i][1] * h[1] + cell.GR[i][2] * h[2];
  for (std::size_t i = 0; i < 3; ++i)
    u[i] = cell.Cr_Orth_cel[i][0] * v[0] + cell.Cr_Orth_cel[i][1] * v[1] + cell.Cr_Orth_cel[i][2] * v[2];
  const float norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (norm <= 0.0f) return {0.0f, 0.0f, 0.0f};
  for (float& c : u) c /= norm;
  return u;
}

HklR_Vector Hkl_Unit_Cart_Vector(const Hkl_Vector& h, const Cell_Type& cell) {
  return HklR_Unit_Cart_Vector({static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])}, cell);
}

bool Is_Hkl_Absent(const Hkl_Vector& h, const Space_Group_Type& group) {
  return Absent(h, group.Multiplicity, group.Sym_Ops);
}

bool Is_HklR_Absent(const HklR_Vector& h, const Space_Group_Type& group) {
  return Absent(h, group.Multiplicity, group.Sym_Ops);
}

bool Is_Hkl_Half_Translation(const Hkl_Vector& h, std::span<const Real_Vector_3> translations, int32_t n) {
  if (n < 2 || translations.size() < 2) return false;
  return Nint(2.0f * Dot(h, translations[1])) % 2 != 0;
}

int32_t Estimate_Num_Refl(float SMax, float Vol, std::optional<float> SMin, std::optional<int32_t> Mult) {
  float q = 8.0f * SMax * SMax * SMax * 1.05f;
  if (SMin) q -= 8.0f * *SMin * *SMin * *SMin;
  const double estimate = static_cast<double>(q) * 4.0 * 3.141592653589793 * static_cast<double>(Vol) / 3.0;
  int64_t n = std::isfinite(estimate) ? static_cast<int64_t>(std::clamp(estimate, -2.0e9, 2.0e9)) : 0;
  if (Mult) n = (2 * n) / (*Mult >= 2 ? *Mult : 1);
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Equivalence, multiplicity, equivalents
// ---------------------------------------------------------------------------
bool Hkl_Equiv(const Hkl_Vector& h, const Hkl_Vector& k, const Space_Group_Type& group, bool Friedel) {
  return Equivalent(h, k, group, Friedel);
}

bool HklR_Equiv(const HklR_Vector& h, const HklR_Vector& k, const Space_Group_Type& group, bool Friedel) {
  return Equivalent(h, k, group, Friedel);
}

int32_t Hkl_Multiplicity(const Hkl_Vector& h, const Space_Group_Type& group, bool Friedel) {
  return Multiplicity(h, group, Friedel);
}

int32_t HklR_Multiplicity(const HklR_Vector& h, const Space_Group_Type& group, bool Friedel) {
  return Multiplicity(h, group, Friedel);
}

void Hkl_Equiv_List(const Hkl_Vector& h, const Space_Group_Type& group, bool Friedel, int32_t& n,
                    std::vector<Hkl_Vector>& list) {
  Equiv_List(h, group, Friedel, n, list);
}

void HklR_Equiv_List(const HklR_Vector& h, const Space_Group_Type& group, bool Friedel, int32_t& n,
                     std::vector<HklR_Vector>& list) {
  Equiv_List(h, group, Friedel, n, list);
}

void Hkl_Equiv_Phase(const Hkl_Vector& h, float phi, const Sym_Op_Type& op, Hkl_Vector& k, float& phi_k) {
  Equiv_Phase(h, phi, op, k, phi_k);
}

void HklR_Equiv_Phase(const HklR_Vector& h, float phi, const Sym_Op_Type& op, HklR_Vector& k, float& phi_k) {
  Equiv_Phase(h, phi, op, k, phi_k);
}

// ---------------------------------------------------------------------------
// Asymmetric unit
// ---------------------------------------------------------------------------
Hkl_Vector Friedel_Sign(const Hkl_Vector& h, const std::array<int32_t, 3>& order) {
  for (int32_t index : order) {
    if (index < 1 || index > 3) continue;  // names no index
    const int32_t v = h[Slot(index)];
    if (v == 0) continue;
    return v < 0 ? Negated(h) : h;
  }
  return h;
}

Hkl_Vector Asu_Hkl_Triclinic(const Hkl_Vector& h) { return Friedel_Sign(h, Order_LHK); }

Hkl_Vector Asu_Hkl_Monoclinic(const Hkl_Vector& h, std::optional<std::string_view> axis) {
  char letter = 'b';
  if (axis && !axis->empty()) {
    const char c = Class_Text(*axis)[0];
    if (c == 'a' || c == 'c') letter = c;
  }
  return Monoclinic_Test(h, letter);
}

Hkl_Vector Asu_Hkl_Orthorhombic(const Hkl_Vector& h) { return Orthorhombic_Test(h); }

Hkl_Vector Asu_Hkl_Tetragonal(const Hkl_Vector& h, std::string_view laue) {
  return Class_Of_Two(h, laue, "4/m", Class_4m_6m_Test, "4/mmm", Class_4mmm_6mmm_Test);
}

Hkl_Vector Asu_Hkl_Trigonal(const Hkl_Vector& h, std::string_view laue) {
  if (Class_Is(laue, "-31m")) return Trigonal_31m_Test(h);
  return Class_Of_Two(h, laue, "-3", Trigonal_3_Test, "-3m", Trigonal_3m_Test);
}

Hkl_Vector Asu_Hkl_Hexagonal(const Hkl_Vector& h, std::string_view laue) {
  return Class_Of_Two(h, laue, "6/m", Class_4m_6m_Test, "6/mmm", Class_4mmm_6mmm_Test);
}

Hkl_Vector Asu_Hkl_Cubic(const Hkl_Vector& h, std::string_view laue) {
  return Class_Of_Two(h, laue, "m-3", Cubic_m3_Test, "m-3m", Cubic_m3m_Test);
}

Hkl_Vector Hkl_In_Asu(const Hkl_Vector& h, const Space_Group_Type& group) {
  // The class tests of the trigonal groups hold on hexagonal axes; a rhombohedral
  // group on rhombohedral axes is tested on the equivalent hexagonal indices.
  if (Rhombohedral_Axes(group)) return Rhombohedral_In_Asu(h, group);
  if (group.Number >= 1 && group.Number <= 230) {
    const Laue_Test test = Laue_Test_Of_Number(group.Number);
    char axis = 'b';
    if (test == Laue_Test::Monoclinic) {
      axis = Unique_Axis_Letter(group.Setting_Choice, true);
      if (axis != 'a' && axis != 'c') axis = 'b';
    }
    return Apply_Test(test, h, axis);
  }
  return Apply_Test(Laue_Test_Of_Text(group.Laue_Class), h, 'b');
}

Hkl_Vector Hkl_To_Asu(const Hkl_Vector& h, const Space_Group_Type& group) {
  Hkl_Vector result = h;
  const std::size_t n = Ops_Count(group.Num_Ops, group.Sym_Ops.size());
  for (std::size_t i = 0; i < n; ++i) {
    result = Hkl_Times_Rot(h, group.Sym_Ops[i].Rotation);
    const Hkl_Vector a = Hkl_In_Asu(result, group);
    if (a != Hkl_Vector{0, 0, 0}) return a;
  }
  return result;
}

}  // namespace orvl
