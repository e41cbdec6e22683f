// magnetic_symmetry_setting.cpp
// A magnetic space group taken to another setting: operators transformed, centring
// translations of the new cell found, the list completed with them and checked against
// the expected multiplicity, then anti-translations, centrosymmetry and texts recorded.
#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

// Re-expresses a magnetic space group in another cell and origin. Build_In_Setting resets the
// output, reads the setting text into a matrix and an origin shift, and decides which direction
// leads from the reference to the new cell. The centring translations it finds are then used to
// complete the transformed operators, collected in a Candidate_List that holds no more than the
// expected multiplicity. The final lattice, centring code and reduced count are read back from the
// stored operators, so those steps must keep their order. A failure sets the module's error and
// leaves the output partly filled.
constexpr float Zero_Translation = 0.0002f;
/// Room of the list of centring translations of the new cell.
constexpr int32_t Max_New_Centrings = 192;

const char* const Multiplicity_Message = " => Error! The total multiplicity has not been recovered";

// The components are summed without absolute values, so the argument must already be reduced
// modulo 1; with (0.5,-0.5,0) the parts would cancel and pass for zero.
bool Is_Zero_Translation(const Real_Vector_3& w) { return w[0] + w[1] + w[2] < Zero_Translation; }

/// `text`, " -> det: " and the determinant in F8.4, cut to the 80 characters of the field.
std::string Transformation_Text(std::string_view text, float det) {
  return Cut(Strip_Text(text) + " -> det: " + Fortran_Write("(f8.4)", det), 80);
}

/// One operator of the candidate list: real rotation, translation, time-inversion sign.
struct Candidate {
  // The rotation stays real because it comes from a product of float matrices; it is rounded to
  // integers only in Store_Operators.
  Real_Matrix_3x3 Matrix{};
  Real_Vector_3 Translation{};
  int32_t Sign = 1;
};

/// The candidate list, with a look-up by rounded rotation and sign so that the repeat
/// test compares only operators that can be equal.
class Candidate_List {
 public:
  explicit Candidate_List(int32_t capacity) : capacity_(capacity) {}
  /// False when a new operator would go beyond the capacity.
  bool Add(const Candidate& c) {
    const auto key = Key(c);
    auto& bucket = buckets_[key];
    // The repeat test comes before the capacity test, so an operator already present is accepted
    // even when the list is full. Only a new, surplus one returns false.
    for (std::size_t k : bucket)
      if (Same(list_[k], c)) return true;
    if (static_cast<int32_t>(list_.size()) >= capacity_) return false;
    bucket.push_back(list_.size());
    list_.push_back(c);
    return true;
  }
  const std::vector<Candidate>& Entries() const { return list_; }

 private:
  // The translation is left out of the key, so operators that differ only by a centring
  // translation share a bucket and are separated by Same.
  static std::array<int32_t, 10> Key(const Candidate& c) {
    std::array<int32_t, 10> k{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) k[3 * i + j] = Nint(c.Matrix[i][j]);
    k[9] = c.Sign;
    return k;
  }
  static bool Same(const Candidate& a, const Candidate& b) {
    if (a.Sign != b.Sign) return false;
    for (std::size_t i = 0; i < 3; ++i)
      if (!Equal_Real_Vectors_N(a.Matrix[i], b.Matrix[i], 3)) return false;
    // Translations are compared as they stand, with no reduction modulo 1 here, so callers reduce
    // them before adding.
    return Equal_Real_Vectors_N(a.Translation, b.Translation, 3);
  }
  int32_t capacity_;
  std::vector<Candidate> list_;
  std::map<std::array<int32_t, 10>, std::vector<std::size_t>> buckets_;
};

/// Step 7: the non-zero centring translations of the new cell.
std::vector<Real_Vector_3> New_Centrings(const Magnetic_Space_Group_Type& ref, const Real_Matrix_3x3& Q, float D) {
  std::vector<Real_Vector_3> list;
  const int32_t nl = std::min(ref.N_Lattice_Vectors, static_cast<int32_t>(ref.Lattice_Vectors.size()));
  // Starts at the second entry, as the first is the zero translation. The images of the reference
  // centrings must come first in the list: Transformed_Operators counts on that position to skip
  // them.
  for (int32_t k = 2; k <= nl; ++k) {
    const Real_Vector_3 w = Reduce_Mod_One(Multiply(Q, ref.Lattice_Vectors[Slot(k)]));
    if (!Is_Zero_Translation(w)) list.push_back(w);
  }
  for (std::size_t j = 0; j < 3; ++j) {
    // Column j of Q is the j-th reference basis vector written in the new cell. Doubling the first
    // axis gives the column (1/2,0,0), a centring translation, while whole-number columns reduce
    // to zero and are dropped.
    const Real_Vector_3 w = Reduce_Mod_One(Real_Vector_3{Q[0][j], Q[1][j], Q[2][j]});
    if (!Is_Zero_Translation(w)) list.push_back(w);
  }
  // A cell D times larger can hold reference lattice points that are not images of single basis
  // vectors. Combinations with coefficients 0 to n-1 are enough, because n times any reference
  // translation is a lattice vector of the new cell. The target only ends the search early; when
  // known translations are met again it may not be reached, and the loops simply run out.
  if (D > 1.0f) {
    const int32_t n = Nint(D);
    const std::size_t target = list.size() + static_cast<std::size_t>(n) - 1;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t k = 0; k < n; ++k) {
          if (i == 0 && j == 0 && k == 0) continue;
          const Real_Vector_3 w = Reduce_Mod_One(
              Multiply(Q, Real_Vector_3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}));
          if (Is_Zero_Translation(w)) continue;
          const bool known = std::any_of(list.begin(), list.end(), [&](const Real_Vector_3& v) {
            return Abs_Sum(Sub(v, w)) < Zero_Translation;
          });
          if (known) continue;
          list.push_back(w);
          if (list.size() == target) return list;
        }
  }
  return list;
}

/// Step 10: the operators of the new setting, or false when the multiplicity is not met.
bool Transformed_Operators(const Magnetic_Space_Group_Type& ref, const Real_Matrix_3x3& P, const Real_Matrix_3x3& Q,
                           const Real_Vector_3& p, const std::vector<Real_Vector_3>& centrings, int32_t multiplicity,
                           std::vector<Candidate>& result) {
  // The expected multiplicity is also the capacity, so one operator too many fails at once, while
  // too few are caught by the size test at the end.
  Candidate_List list(multiplicity);
  const int32_t n = std::min({ref.Multiplicity, static_cast<int32_t>(ref.Sym_Ops.size()),
                              static_cast<int32_t>(ref.MSym_Ops.size())});
  if (n < 1) return false;
  const Sym_Op_Type& first = ref.Sym_Ops[0];
  // The first operator is entered without transformation, which fits the identity, since it reads
  // the same in every setting.
  if (!list.Add({Matrix_Cast<float>(first.Rotation), first.Translation, Nint(ref.MSym_Ops[0].Phase)})) return false;
  for (int32_t i = 2; i <= n; ++i) {
    const Sym_Op_Type& op = ref.Sym_Ops[Slot(i)];
    const Real_Matrix_3x3 R = Matrix_Cast<float>(op.Rotation);
    // t - (I - R) p = t - p + R p
    const Real_Vector_3 shift = Add(Sub(op.Translation, p), Multiply(R, p));
    // The new rotation is Q R P and the new translation Q(t - p + R p), reduced. For an inversion
    // at the origin, p = (1/4,0,0) and Q the identity, the shift is -1/4 - 1/4 = -1/2, stored as
    // 1/2. The time-inversion sign does not depend on the setting and is carried over.
    const Candidate c{Multiply(Multiply(Q, R), P), Reduce_Mod_One(Multiply(Q, shift)), Nint(ref.MSym_Ops[Slot(i)].Phase)};
    if (!list.Add(c)) return false;
  }
  // A copy is needed because Add extends the list while the loop below walks through the
  // operators.
  const std::vector<Candidate> base = list.Entries();
  // The reference operators already include their own centrings, whose images stand first in the
  // list. With two lattice vectors in the reference the loop starts at centrings[1], passing over
  // the one image.
  const std::size_t from = static_cast<std::size_t>(std::max(ref.N_Lattice_Vectors, 1));
  for (std::size_t l = from; l <= centrings.size(); ++l) {
    for (const Candidate& e : base) {
      Candidate c = e;
      c.Translation = Reduce_Mod_One(Add(e.Translation, centrings[l - 1]));
      if (!list.Add(c)) return false;
    }
  }
  result = list.Entries();
  return static_cast<int32_t>(result.size()) == multiplicity;
}

/// Step 11: the four operator lists and the anti-translations.
void Store_Operators(const std::vector<Candidate>& ops, bool mcif, Magnetic_Space_Group_Type& g) {
  const std::size_t n = ops.size();
  g.Sym_Ops.assign(n, {});
  g.MSym_Ops.assign(n, {});
  g.Sym_Op_Texts.assign(n, {});
  g.MSym_Op_Texts.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    const Candidate& e = ops[i];
    Int_Matrix_3x3 R{};
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) R[r][c] = Nint(e.Matrix[r][c]);
    g.Sym_Ops[i] = {R, e.Translation};
    // Moments are axial vectors, so the matrix acting on them is R times its determinant times the
    // time-inversion sign. For a mirror with time inversion, -1 times -1 gives R itself.
    g.MSym_Ops[i].Rot = Scaled(R, Nint(Determ_3x3R(e.Matrix)) * e.Sign);
    g.MSym_Ops[i].Phase = static_cast<float>(e.Sign);
    // An identity rotation with time inversion is an anti-translation. The vectors are appended,
    // so the list must be empty on entry, as it is after the reset in Build_In_Setting.
    if (R == Identity_3 && e.Sign == -1) g.Anti_Lattice_Vectors.push_back(e.Translation);
  }
  g.N_Anti_Lattice_Vectors = static_cast<int32_t>(g.Anti_Lattice_Vectors.size());
  for (std::size_t i = 0; i < n; ++i)
    Magnetic_Op_Texts(g.Sym_Ops[i].Rotation, g.MSym_Ops[i].Rot, g.Sym_Ops[i].Translation, mcif, g.Sym_Op_Texts[i],
                      g.MSym_Op_Texts[i]);
}

/// The centring translations of the completed list: the translations of its operators
/// x,y,z without time inversion, in operator order. The list of step 7 may repeat a
/// translation and miss another (a C-centred cell taken to a+b,-a+b,c gives (1/2,1/2,0)
/// twice), while the operators completed with it hold every one.
void Lattice_From_Operators(Magnetic_Space_Group_Type& g) {
  std::vector<Real_Vector_3> list;
  // Starts after the first operator, taken to be the identity, whose zero translation is put back
  // separately below. Sym_Ops and MSym_Ops must already be filled.
  for (std::size_t i = 1; i < g.Sym_Ops.size(); ++i)
    if (g.Sym_Ops[i].Rotation == Identity_3 && g.MSym_Ops[i].Phase > 0.0f) list.push_back(g.Sym_Ops[i].Translation);
  // The lattice search works on copies of the list and its length, so the translations found from
  // the operators stay as they are for the calls that follow.
  std::vector<Real_Vector_3> work = list;
  int32_t n = static_cast<int32_t>(list.size());
  std::string letter;
  Lattice_Type_From_Centring(n, work, letter);
  Lattice_Centring_Vectors(letter, static_cast<int32_t>(list.size()), list);
  g.Lattice_Type = letter;
  g.Lattice_Symbol = letter;
  g.N_Lattice_Vectors = static_cast<int32_t>(list.size()) + 1;
  g.Lattice_Vectors.assign(1, Real_Vector_3{});
  g.Lattice_Vectors.insert(g.Lattice_Vectors.end(), list.begin(), list.end());
}

void Copy_Identification(const Magnetic_Space_Group_Type& ref, Magnetic_Space_Group_Type& g) {
  g.Shubnikov_Number = ref.Shubnikov_Number;
  g.BNS_Number = ref.BNS_Number;
  g.OG_Number = ref.OG_Number;
  g.BNS_Symbol = ref.BNS_Symbol;
  g.OG_Symbol = ref.OG_Symbol;
  g.Group_Kind = ref.Group_Kind;
  g.Parent_Number = ref.Parent_Number;
  g.Mcif_Notation = ref.Mcif_Notation;
  g.Parent_Symbol = ref.Parent_Symbol;
  g.Crystal_System = ref.Crystal_System;
  // The result is marked as non-standard whatever the setting text says, even when it describes no
  // change.
  g.Standard_Setting = false;
}

void Build_In_Setting(std::string_view setting, const Magnetic_Space_Group_Type& ref, Magnetic_Space_Group_Type& g,
                      std::optional<bool> inverse_given) {
  g = Magnetic_Space_Group_Type{};
  Clear_Magnetic_Symmetry_Error();
  if (Len_Trim(setting) == 0) {
    Set_Magnetic_Symmetry_Error(" => The string containing the setting change is empty!");
    return;
  }
  Real_Matrix_3x3 M{};
  Real_Vector_3 p{};
  Get_Transformation_From_Text(setting, M, p);
  const float det = Determ_3x3R(M);
  if (det < 0.0f) {
    Set_Magnetic_Symmetry_Error(" => The transformation matrix should have a positive determinant!");
    return;
  }
  // The rows of M, as read from the text, become the columns of P. P then takes new coordinates to
  // reference ones and its inverse Q takes them back.
  Real_Matrix_3x3 P = Transposed(M), Q{}, Minv{};
  int32_t status = 0;
  // The determinant test above rejects only negative values; a zero determinant is left to the
  // status of this inversion.
  Invert_Matrix_3x3(P, Q, status);
  if (status != 0) {
    Set_Magnetic_Symmetry_Error(" => Wrong setting! Inversion Matrix Failed in Set_Magnetic_Space_Group!");
    return;
  }
  // The status can be disregarded because M is the transpose of P, which has just been inverted.
  int32_t ignored = 0;
  Invert_Matrix_3x3(M, Minv, ignored);
  // The origin shift of the inverse change is -Q p: with the first axis doubled and p = (1/4,0,0),
  // q is (-1/8,0,0).
  Real_Vector_3 q = Multiply(Q, p);
  for (float& c : q) c = -c;

  std::string rows, origin;
  Matrix_Rows_To_Text(Minv, rows, {'a', 'b', 'c'});
  Fraction_Vector_Text_TwoDigit(q, origin);
  origin = Trim_Text(origin);
  // Drops the first and last characters of the vector text so that it can follow the semicolon.
  // The length test keeps the unsigned subtraction from wrapping on a shorter text.
  origin = origin.size() >= 2 ? origin.substr(1, origin.size() - 2) : std::string();
  const std::string inverse_text = Trim_Text(rows) + ";" + origin;

  float D = det;
  // With no flag only the way back to the standard is recorded; with false both directions are.
  // With true the text given leads to the standard setting, so the matrices and origins are
  // exchanged and the volume ratio inverted: a determinant of 2 gives D = 0.5.
  if (!inverse_given.has_value()) {
    g.Trn_To_Standard = Transformation_Text(inverse_text, 1.0f / det);
  } else if (!*inverse_given) {
    g.Trn_To_Standard = Transformation_Text(inverse_text, 1.0f / det);
    g.Trn_From_Standard = Transformation_Text(setting, det);
  } else {
    g.Trn_From_Standard = Transformation_Text(inverse_text, 1.0f / det);
    g.Trn_To_Standard = Transformation_Text(setting, det);
    std::swap(P, Q);
    std::swap(p, q);
    D = 1.0f / det;
  }
  // Must come before New_Centrings, whose search runs over n cubed combinations, about seven
  // million at the limit of 192.
  if (Nint(D) > Max_New_Centrings) {
    Set_Magnetic_Symmetry_Error(
        " => The setting change makes a cell more than 192 times larger than the reference cell!");
    return;
  }

  const std::vector<Real_Vector_3> centrings = New_Centrings(ref, Q, D);
  const int32_t c = static_cast<int32_t>(centrings.size());
  g.Mag_Point_Group = ref.Mag_Point_Group;
  // The number of operators grows with the cell volume: 8 operators become 16 for D = 2 and 4 for
  // D = 0.5.
  g.Multiplicity = Nint(static_cast<double>(D) * ref.Multiplicity);

  std::vector<Real_Vector_3> work = centrings;
  int32_t nw = c;
  std::string letter;
  // This lattice description is provisional: Lattice_From_Operators replaces it once the operators
  // are complete, and it stays in the output only if they fail.
  Lattice_Type_From_Centring(nw, work, letter);
  Lattice_Centring_Vectors(letter, c, centrings);
  g.Lattice_Type = letter;
  g.Lattice_Symbol = letter;
  g.N_Lattice_Vectors = c + 1;
  g.Lattice_Vectors.assign(1, Real_Vector_3{});
  g.Lattice_Vectors.insert(g.Lattice_Vectors.end(), centrings.begin(), centrings.end());

  std::vector<Candidate> ops;
  if (g.Multiplicity < 1 || !Transformed_Operators(ref, P, Q, p, centrings, g.Multiplicity, ops)) {
    Set_Magnetic_Symmetry_Error(Multiplicity_Message);
    return;
  }
  Store_Operators(ops, ref.Mcif_Notation, g);
  Lattice_From_Operators(g);
  Copy_Identification(ref, g);
  Set_Centring_Code(g, g.Multiplicity);
  // Counts the operators left after removing lattice translations, and half of those when -1 is at
  // the origin: 16 operators with 2 lattice vectors give 8, then 4. The divisor is at least 1
  // because the zero translation is counted.
  g.N_Reduced_Ops = g.Multiplicity / g.N_Lattice_Vectors;
  if (g.Centred == 2) g.N_Reduced_Ops /= 2;
}

}  // namespace

// The copy made below protects the reference only. The setting text must not be a view into the
// output group, because the reset comes before the text is read.
void Set_Magnetic_Space_Group(std::string_view setting, const Magnetic_Space_Group_Type& reference,
                              Magnetic_Space_Group_Type& group, std::optional<bool> inverse_given) {
  if (&reference == &group) {
    // The output is reset on entry: work from a copy when both name the same record.
    const Magnetic_Space_Group_Type copy = reference;
    Build_In_Setting(setting, copy, group, inverse_given);
  } else {
    Build_In_Setting(setting, reference, group, inverse_given);
  }
}

}  // namespace orvl
