// cell_metrics_lattice.cpp
// The lattice from its metric: two-fold axes, the conventional cell and its
// centring, the crystal family of six parameters, and the basis of a zone plane.
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/cell_metrics_internal.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace cell_detail;

namespace {

std::span<const int32_t> Span(const Cell_Int_Vector& v) { return std::span<const int32_t>(v); }

Cell_Int_Vector Negated(const Cell_Int_Vector& a) { return {-a[0], -a[1], -a[2]}; }

// ---------------------------------------------------------------------------
// Two-fold axes
// ---------------------------------------------------------------------------
// Lattice vectors in the basis of the searched cell made Cartesian.
struct Lattice_Frame {
  // Cartesian images of the three basis vectors. The same type serves the direct basis and, in
  // Search_Twofold_Axes, the reciprocal one, so index triples of either kind turn Cartesian by one
  // formula.
  Cell_Vector a, b, c;
  Cell_Vector Cartesian(const Cell_Int_Vector& x) const {
    Cell_Vector r{};
    for (int i = 0; i < 3; ++i) r[i] = x[0] * a[i] + x[1] * b[i] + x[2] * c[i];
    return r;
  }
};

// The second argument goes with the component range of the searches: 2 for indices from -2 to 2
// here, 3 for the lattice vectors from -3 to 3 below.
bool Primitive_2(const Cell_Int_Vector& v) { return Is_Coprime_Vector(Span(v), 2); }
bool Primitive_3(const Cell_Int_Vector& v) { return Is_Coprime_Vector(Span(v), 3); }

bool Parallel_Small(const Cell_Int_Vector& u, const Cell_Int_Vector& v) {
  // For components up to 2 this is the same as u x v = 0.
  return Triple_ProductI(Cell_Int_Vector{17, 41, 71}, u, v) == 0;
}

}  // namespace

// A lattice row [u v w] is taken as a two-fold axis when it is nearly parallel to the normal of a
// lattice plane (h k l) and the product uh + vk + wl is 1 or 2 in absolute value. The result also
// carries the tolerance and the Cartesian basis, which Conv_Cell_From_Twofold needs because it
// does not receive the cell.
void Search_Twofold_Axes(const Cell_Type& cell, float tolerance, Twofold_Axes_Type& axes) {
  axes = Twofold_Axes_Type{};
  const Lattice_Frame dir{Column(cell.Cr_Orth_cel, 0), Column(cell.Cr_Orth_cel, 1), Column(cell.Cr_Orth_cel, 2)};
  const float v = cell.Dir_Vol;
  // The cross products divided by the volume give the reciprocal basis without a factor 2 pi. So
  // t.s below equals the integer uh + vk + wl, and the record's Dir_Vol must belong to its
  // Cr_Orth_cel.
  Lattice_Frame rec{Cross(dir.b, dir.c), Cross(dir.c, dir.a), Cross(dir.a, dir.b)};
  for (Cell_Vector* r : {&rec.a, &rec.b, &rec.c})
    for (float& x : *r) x /= v;

  Twofold_Axes_Type found;
  int32_t n = 0;
  // Starting u at 2 and ending at 0 skips most opposite rows; those left with u = 0 are dropped by
  // the parallel test. The bound on n in all three loops keeps the writes inside the
  // twelve-element arrays.
  for (int u = 2; u >= 0 && n < Max_Twofold_Axes; --u)
    for (int vv = 2; vv >= -2 && n < Max_Twofold_Axes; --vv)
      for (int w = 2; w >= -2 && n < Max_Twofold_Axes; --w) {
        const Cell_Int_Vector d{u, vv, w};
        if (!Primitive_2(d)) continue;
        const Cell_Vector t = dir.Cartesian(d);
        bool kept = false;
        for (int h = 2; h >= 0 && !kept; --h)
          for (int k = 2; k >= -2 && !kept; --k)
            for (int l = 2; l >= -2 && !kept; --l) {
              const Cell_Int_Vector r{h, k, l};
              if (!Primitive_2(r)) continue;
              // The absolute value lets h run over 0 to 2 alone, since (h k l) and its opposite
              // describe the same plane. For a cubic cell [1 1 0] with (1 1 0) gives 2 and passes,
              // while [1 1 1] with (1 1 1) gives 3 and is refused.
              const int32_t dot = std::abs(u * h + vv * k + w * l);
              if (dot != 1 && dot != 2) continue;
              const Cell_Vector s = rec.Cartesian(r);
              // |t x s| / |t.s| is the tangent of the angle between row and plane normal, with the
              // integer product standing for t.s. The result is thus in degrees, like the
              // tolerance.
              const float angle = Atan_Deg_sp(Norm(Cross(t, s)) / static_cast<float>(dot));
              if (angle > tolerance) continue;
              bool parallel = false;
              // Opposite and proportional rows both count as parallel, so each axis direction is
              // stored once, in the form met first.
              for (int32_t i = 0; i < n && !parallel; ++i) parallel = Parallel_Small(d, found.Dir_Axes[i]);
              if (parallel) continue;
              found.Dir_Axes[n] = d;
              found.Rec_Axes[n] = r;
              found.Dot_Prod[n] = dot;
              found.Axis_Angle[n] = angle;
              found.Cart_Axes[n] = t;
              found.Axis_Len[n] = Norm(t);
              ++n;
              // Ends the plane loops for this row: the first plane within the tolerance is
              // recorded, not the one with the smallest angle.
              kept = true;
            }
      }

  std::vector<int32_t> index;
  // The axes are handed over in the order of their lengths; the searches for the conventional cell
  // take first matches and so depend on this order. The positions in index count from one, hence
  // the subtraction below.
  SORT(std::span<const float>(found.Axis_Len.data(), static_cast<std::size_t>(n)), n, index);
  for (int32_t i = 0; i < n; ++i) {
    const std::size_t j = static_cast<std::size_t>(index[i] - 1);
    axes.Dir_Axes[i] = found.Dir_Axes[j];
    axes.Rec_Axes[i] = found.Rec_Axes[j];
    axes.Dot_Prod[i] = found.Dot_Prod[j];
    axes.Axis_Angle[i] = found.Axis_Angle[j];
    axes.Cart_Axes[i] = found.Cart_Axes[j];
    axes.Axis_Len[i] = found.Axis_Len[j];
  }
  axes.N_Axes = n;
  // Conventional_Search reads this value as its own angular tolerance, so both stages judge angles
  // alike.
  axes.Ang_Tol = tolerance;
  axes.Cart_A = dir.a;
  axes.Cart_B = dir.b;
  axes.Cart_C = dir.c;
}

// ---------------------------------------------------------------------------
// Conventional cell from the two-fold axes
// ---------------------------------------------------------------------------
namespace {

// One search per number of axes. Each fills the rows of m with basis vectors in the basis of the
// searched cell and returns whether a cell can be built from them; ok tells separately whether the
// result is accepted. The two differ in Monoclinic, which can return true with ok false. A search
// that fails late may already have changed m.
class Conventional_Search {
 public:
  Conventional_Search(const Twofold_Axes_Type& axes, float length_tolerance)
      : ax_(axes), frame_{axes.Cart_A, axes.Cart_B, axes.Cart_C}, ltol_(length_tolerance),
        sin_tol_(Sin_Deg_sp(axes.Ang_Tol)) {}

  float Cosine(const Cell_Vector& u, const Cell_Vector& v) const { return Dot(u, v) / (Norm(u) * Norm(v)); }
  // |cos| < sin(tolerance) means the angle lies within the tolerance of 90 degrees. With 3 degrees
  // the limit is about 0.052, so 88 degrees (cosine 0.035) passes and 86 degrees (0.070) does not.
  // Neither vector may be zero, as Cosine divides by both lengths.
  bool Perpendicular(const Cell_Vector& u, const Cell_Vector& v) const { return std::fabs(Cosine(u, v)) < sin_tol_; }
  float Angle(int i, int j) const { return Acos_Deg_sp(Cosine(ax_.Cart_Axes[i], ax_.Cart_Axes[j])); }
  bool Near(float angle, float target) const { return std::fabs(angle - target) < ax_.Ang_Tol; }
  bool Equal_Length(int i, int j) const { return std::fabs(ax_.Axis_Len[i] - ax_.Axis_Len[j]) < ltol_; }
  Cell_Vector Cart(const Cell_Int_Vector& x) const { return frame_.Cartesian(x); }
  const Cell_Int_Vector& Axis(int i) const { return ax_.Dir_Axes[i]; }

  /// Calls f(t, Cartesian t) for the primitive lattice vectors t (i -3..3
  /// outermost, j -3..3, k 0..3) until f returns true.
  template <class F>
  void For_Each_Lattice_Vector(F&& f) const {
    // Keeping k at 0 or above leaves out most opposite vectors, though with k = 0 both signs are
    // visited. Callers that take the first match depend on this order.
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j)
        for (int k = 0; k <= 3; ++k) {
          const Cell_Int_Vector t{i, j, k};
          if (Primitive_3(t) && f(t, Cart(t))) return;
        }
  }

  /// The first such lattice vector perpendicular to u and v.
  bool Perpendicular_Vector(const Cell_Vector& u, const Cell_Vector& v, Cell_Int_Vector& x) const {
    // The search ends at the first match, which need not be the one closest to perpendicular.
    // Without a match x keeps its old value, so the result must be tested before x is used.
    bool found = false;
    For_Each_Lattice_Vector([&](const Cell_Int_Vector& t, const Cell_Vector& c) {
      if (Perpendicular(c, u) && Perpendicular(c, v)) {
        x = t;
        found = true;
      }
      return found;
    });
    return found;
  }

  bool Monoclinic(Cell_Int_Matrix& m, std::string& msg, bool& ok) const;
  bool Orthorhombic_Or_Trigonal(Cell_Int_Matrix& m, std::string& msg, bool& ok) const;
  bool Tetragonal(Cell_Int_Matrix& m, std::string& msg, bool& ok) const;
  bool Hexagonal(Cell_Int_Matrix& m, std::string& msg, bool& ok) const;
  bool Cubic(Cell_Int_Matrix& m, std::string& msg, bool& ok) const;

 private:
  // Held by reference: the axes must outlive the search object.
  const Twofold_Axes_Type& ax_;
  Lattice_Frame frame_;
  float ltol_;
  float sin_tol_;
};

int32_t Det(const Cell_Int_Matrix& m) { return Determ_3x3I(m); }

/// Reverses row r when the determinant is negative; returns the determinant.
int32_t Right_Handed(Cell_Int_Matrix& m, int r) {
  // Reversing one row changes the sign of the determinant but not its size, so the value returned
  // is zero or positive. That value is the volume of the new cell in units of the searched cell.
  if (Det(m) < 0) m[r] = Negated(m[r]);
  return Det(m);
}

// Centring of a cell of determinant 2: the first of the tests (b+c, a+b+c,
// a+b, a+c) whose vector is not primitive, with the names given.
std::string Centring(const Cell_Int_Matrix& m, const char* a_name, const char* i_name, const char* c_name,
                     const char* b_name) {
  // A sum with a common factor 2 means that half of it is a lattice vector, that is, a centring
  // point. With rows (1,0,0), (0,1,1), (0,-1,1) the determinant is 2 and b + c = (0,0,2), so
  // (0,0,1) sits at the centre of the A face.
  if (!Primitive_3(Add(m[1], m[2]))) return a_name;
  if (!Primitive_3(Add(Add(m[0], m[1]), m[2]))) return i_name;
  if (!Primitive_3(Add(m[0], m[1]))) return c_name;
  // A null b_name leaves out the B test.
  if (b_name && !Primitive_3(Add(m[0], m[2]))) return b_name;
  return "";
}

bool Conventional_Search::Monoclinic(Cell_Int_Matrix& m, std::string& msg, bool& ok) const {
  // The single two-fold axis becomes b; a and c are then sought in the plane perpendicular to it.
  m[1] = Axis(0);
  const Cell_Vector axis = ax_.Cart_Axes[0];
  std::vector<Cell_Int_Vector> kept;
  std::vector<float> len;
  // Returning false each time makes the walk visit the whole range. One vector per direction is
  // kept, so any two entries of the list are independent.
  For_Each_Lattice_Vector([&](const Cell_Int_Vector& t, const Cell_Vector& c) {
    if (!Perpendicular(c, axis)) return false;
    for (const auto& x : kept)
      if (Int_Vectors_Collinear(Span(t), Span(x), 3)) return false;
    kept.push_back(t);
    len.push_back(Norm(c));
    return false;
  });
  if (kept.size() < 2) {
    msg = "Error in monoclinic cell";
    ok = false;
    return false;
  }
  std::size_t ia = 0;
  for (std::size_t i = 1; i < kept.size(); ++i)
    if (len[i] < len[ia]) ia = i;
  // The start value must differ from ia, otherwise the shortest vector could be chosen for both a
  // and c.
  std::size_t ic = ia == 0 ? 1 : 0;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (i != ia && len[i] < len[ic]) ic = i;
  m[0] = kept[ia];
  m[2] = kept[ic];
  if (Det(m) < 0) m[1] = Negated(m[1]);
  // An acute beta is made obtuse by reversing c. Reversing b as well keeps the determinant
  // positive: beta = 80 becomes 100 degrees in a cell that is still right-handed.
  if (Cosine(Cart(m[0]), Cart(m[2])) > 0.0f) {
    m[1] = Negated(m[1]);
    m[2] = Negated(m[2]);
  }
  const int32_t d = Det(m);
  if (d == 1) {
    msg = "Monoclinic, primitive cell";
  } else if (d == 2) {
    // No B name is passed: with a and c the two shortest independent vectors of the plane and beta
    // not acute, (a + c)/2 would be shorter than c and would have been chosen in its place.
    const std::string c = Centring(m, "Monoclinic, A-centred cell", "Monoclinic, I-centred cell",
                                   "Monoclinic, C-centred cell", nullptr);
    if (!c.empty()) msg = c;
  } else {
    msg = "Error in monoclinic cell";
    ok = false;
    return true;  // the cell is built all the same
  }
  ok = true;
  return true;
}

bool Conventional_Search::Orthorhombic_Or_Trigonal(Cell_Int_Matrix& m, std::string& msg, bool& ok) const {
  int ia = 0, ic = 0;
  for (int i = 1; i < 3; ++i) {
    if (ax_.Axis_Len[i] < ax_.Axis_Len[ia]) ia = i;
    if (ax_.Axis_Len[i] > ax_.Axis_Len[ic]) ic = i;
  }
  // The indices 0, 1 and 2 add up to 3, so this is the remaining axis: ia = 2 and ic = 0 give ib =
  // 1. If ia equals ic, no axis is shorter or longer than the first, and the given order is used
  // instead.
  int ib = 3 - ia - ic;
  if (ia == ic) {
    ia = 0;
    ib = 1;
    ic = 2;
  }
  const Cell_Vector& a = ax_.Cart_Axes[ia];
  const Cell_Vector& b = ax_.Cart_Axes[ib];
  const Cell_Vector& c = ax_.Cart_Axes[ic];
  // Three mutually perpendicular axes mean an orthorhombic lattice; otherwise the three are tried
  // as the coplanar axes of a trigonal one.
  if (Perpendicular(a, b) && Perpendicular(b, c) && Perpendicular(c, a)) {
    m = {Axis(ia), Axis(ib), Axis(ic)};
    const int32_t d = Right_Handed(m, 2);
    ok = true;
    if (d == 1) {
      msg = "Orthorhombic, Primitive cell";
    } else if (d == 2) {
      const std::string s = Centring(m, "Orthorhombic, A-centred cell", "Orthorhombic, I-centred cell",
                                     "Orthorhombic, C-centred cell", "Orthorhombic, B-centred cell");
      if (!s.empty()) msg = s;
    } else if (d > 2) {
      msg = "Orthorhombic, F-centred cell";
    } else {
      ok = false;
      return false;
    }
    return true;
  }
  // Pairs (b,c), (c,a), (a,b): the first near 120 degrees, or else the first
  // near 60 degrees with its second member reversed.
  const int pairs[3][2] = {{ib, ic}, {ia, ic}, {ia, ib}};
  int chosen = -1;
  bool reverse = false;
  for (int p = 0; p < 3 && chosen < 0; ++p)
    if (Near(Angle(pairs[p][0], pairs[p][1]), 120.0f)) chosen = p;
  for (int p = 0; p < 3 && chosen < 0; ++p)
    if (Near(Angle(pairs[p][0], pairs[p][1]), 60.0f)) {
      chosen = p;
      reverse = true;
    }
  const char* failed = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";
  if (chosen < 0) {
    msg = failed;
    ok = false;
    return false;
  }
  m[0] = Axis(pairs[chosen][0]);
  // Reversing one of two vectors 60 degrees apart puts them at 120 degrees, the gamma of hexagonal
  // axes.
  m[1] = reverse ? Negated(Axis(pairs[chosen][1])) : Axis(pairs[chosen][1]);
  if (!Perpendicular_Vector(Cart(m[0]), Cart(m[1]), m[2])) {
    msg = failed;
    ok = false;
    return false;
  }
  const int32_t d = Right_Handed(m, 2);
  if (d == 1) {
    msg = "Primitive hexagonal cell";
  } else if (d == 3) {
    // In the obverse setting (2/3, 1/3, 1/3) is a lattice point, so 2a + b + c is three times a
    // lattice vector and not primitive. In the reverse setting the point is (1/3, 2/3, 1/3) and
    // the sum has no factor 3.
    const Cell_Int_Vector t = Add(Add(Add(m[0], m[0]), m[1]), m[2]);
    msg = Primitive_3(t) ? "Rhombohedral, reverse setting cell" : "Rhombohedral, obverse setting cell";
  }
  ok = true;
  return true;
}

bool Conventional_Search::Tetragonal(Cell_Int_Matrix& m, std::string& msg, bool& ok) const {
  const int n = ax_.N_Axes;
  int ia = -1, ib = -1;
  std::array<bool, 12> in_pair{};
  // Of the five axes four lie in the basal plane, 45 degrees apart, with a and b alternating with
  // their diagonals. Each such pair contributes its shorter member: the first goes to ia, and ib
  // is overwritten by each later pair. With a, b at 0, 1 and the diagonals at 2, 3, the pairs
  // (0,2), (0,3), (1,2), (1,3) leave ia = 0 and ib = 1.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const float ang = Angle(i, j);
      if (!Near(ang, 45.0f) && !Near(ang, 135.0f)) continue;
      in_pair[i] = in_pair[j] = true;
      const int shorter = ax_.Axis_Len[j] < ax_.Axis_Len[i] ? j : i;
      if (ia < 0)
        ia = shorter;
      else
        ib = shorter;
    }
  int ic = -1;
  // The four-fold axis is at 90 degrees to the others, so it belongs to no 45 or 135 degree pair
  // and stays unmarked.
  for (int i = 0; i < n && ic < 0; ++i)
    if (!in_pair[i]) ic = i;
  if (ia < 0 || ib < 0) {
    msg = "Basis vectors a-b not found!";
    ok = false;
    return false;
  }
  if (ic < 0) {
    ok = false;
    return false;
  }
  m = {Axis(ia), Axis(ib), Axis(ic)};
  const int32_t d = Right_Handed(m, 2);
  if (d == 1) {
    msg = "Tetragonal, Primitive cell";
  } else if (d == 2) {
    msg = "Tetragonal, I-centred cell";
  } else {
    msg = "Error in tetragonal cell";
    ok = false;
    return false;
  }
  ok = true;
  return true;
}

bool Conventional_Search::Hexagonal(Cell_Int_Matrix& m, std::string& msg, bool& ok) const {
  const int n = ax_.N_Axes;
  int ia = -1, ib = -1;
  // The six basal axes form two sets of three with different lengths. The equal-length test keeps
  // a and b in one set, and the order of the axes decides which set is met first.
  for (int i = 0; i < n && ia < 0; ++i)
    for (int j = i + 1; j < n && ia < 0; ++j)
      if (Near(Angle(i, j), 120.0f) && Equal_Length(i, j)) {
        ia = i;
        ib = j;
      }
  if (ia < 0) {
    ok = false;
    return false;
  }
  int ic = -1;
  for (int i = 0; i < n && ic < 0; ++i)
    if (Perpendicular(ax_.Cart_Axes[i], ax_.Cart_Axes[ia]) && Perpendicular(ax_.Cart_Axes[i], ax_.Cart_Axes[ib]))
      ic = i;
  if (ic < 0) {
    msg = "The c-axis of a hexagonal cell was not found!";
    ok = false;
    return false;
  }
  m = {Axis(ia), Axis(ib), Axis(ic)};
  const int32_t d = Right_Handed(m, 2);
  if (d < 1) {
    ok = false;
    return false;
  }
  msg = d == 1 ? "Hexagonal, Primitive cell" : "Hexagonal, centred cell? possible mistake";
  ok = true;
  return true;
}

bool Conventional_Search::Cubic(Cell_Int_Matrix& m, std::string& msg, bool& ok) const {
  const int n = ax_.N_Axes;
  const Cell_Vector* c = ax_.Cart_Axes.data();
  int32_t d = 0;
  // Among the nine axes the cell edges are the mutually perpendicular triple of equal length. Two
  // face diagonals can be perpendicular too, but the third axis is then an edge: for a primitive
  // cell with a = 4 the lengths are 5.66, 5.66 and 4, which the length test refuses.
  for (int i = 0; i < n && d == 0; ++i)
    for (int j = i + 1; j < n && d == 0; ++j)
      for (int k = j + 1; k < n && d == 0; ++k) {
        if (!(Perpendicular(c[i], c[j]) && Perpendicular(c[j], c[k]) && Perpendicular(c[i], c[k]))) continue;
        if (!(Equal_Length(i, j) && Equal_Length(j, k) && Equal_Length(i, k))) continue;
        m = {Axis(i), Axis(j), Axis(k)};
        d = Right_Handed(m, 2);
      }
  if (d == 0) {
    msg = "Pseudo-cubic but tolerance too small ... ";
    ok = false;
    return false;
  }
  if (d == 1) {
    msg = "Cubic, Primitive cell";
  } else if (d == 2) {
    const std::string s = Centring(m, "Cubic, A-centred cell", "Cubic, I-centred cell", "Cubic, C-centred cell",
                                   "Cubic, B-centred cell");
    if (!s.empty()) msg = s;
  } else {
    msg = "Cubic, F-centred cell";
  }
  ok = true;
  return true;
}

}  // namespace

void Conv_Cell_From_Twofold(const Twofold_Axes_Type& axes, Cell_Type& conventional, Cell_Int_Matrix& m,
                            std::string& message, bool& ok, float length_tolerance) {
  // The identity stays in m when the number of axes fits no case.
  m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  ok = false;
  const Conventional_Search s(axes, length_tolerance);
  bool build = false;
  // The number of two-fold axes selects the lattice symmetry. A lattice without any, a triclinic
  // one, ends in the default branch with a message and ok false.
  switch (axes.N_Axes) {
    case 1: build = s.Monoclinic(m, message, ok); break;
    case 3: build = s.Orthorhombic_Or_Trigonal(m, message, ok); break;
    case 5: build = s.Tetragonal(m, message, ok); break;
    case 7: build = s.Hexagonal(m, message, ok); break;
    case 9: build = s.Cubic(m, message, ok); break;
    default:
      message = "Wrong number of two-fold axes! " + Fortran_Write("(i3)", axes.N_Axes);
      return;
  }
  // Without a usable basis the caller's conventional cell is left untouched.
  if (!build) return;
  Cell_Vector len{}, ang{};
  Lengths_And_Angles_From_Vectors(s.Cart(m[0]), s.Cart(m[1]), s.Cart(m[2]), len, ang);
  const bool keep = ok;
  Set_Default_Cell(len, ang, conventional);
  ok = keep;
}

// ---------------------------------------------------------------------------
// Crystal family
// ---------------------------------------------------------------------------
void Get_Crystal_Family(const std::array<float, 6>& p, std::string& family, std::string& symbol, std::string& system) {
  // The three strings stay empty when no family fits, and the error state is then set. It is not
  // cleared here, so an earlier error survives a successful call.
  family.clear();
  symbol.clear();
  system.clear();
  // One absolute tolerance of 0.0001 serves lengths in angstrom and angles in degrees alike.
  const auto eq = [](float x, float y) { return std::fabs(x - y) <= 1.0e-4f; };
  const float a = p[0], b = p[1], c = p[2], alpha = p[3], beta = p[4], gamma = p[5];
  const int r = 1 + (eq(beta, alpha) ? 1 : 0) + (eq(gamma, alpha) ? 1 : 0);
  const int equal_lengths = 1 + (eq(b, a) ? 1 : 0) + (eq(c, a) ? 1 : 0);
  const auto set = [&](const char* f, const char* s, const char* y) {
    family = f;
    symbol = s;
    system = y;
  };
  bool error = false;
  if (r == 1) {
    set("Triclinic", "a", "Triclinic");
  } else if (r == 2) {
    if (eq(alpha, gamma)) {
      // With alpha = gamma the odd angle is beta, the monoclinic setting with b unique, which
      // requires the other two to be 90 degrees.
      if (!eq(alpha, 90.0f))
        error = true;
      else
        set("Monoclinic", "m", "Monoclinic");
    } else if (!eq(alpha, 90.0f)) {  // alpha = beta, gamma different
      error = true;
    } else if (eq(gamma, 120.0f)) {
      // Angles 90, 90, 120 are accepted with a = b alone; unequal lengths set the error rather
      // than fall back to monoclinic.
      if (eq(a, b))
        set("Hexagonal", "h", "Hexagonal");
      else
        error = true;
    } else {
      set("Monoclinic", "m", "Monoclinic");
    }
  } else if (eq(alpha, 90.0f)) {
    if (equal_lengths == 1) {
      set("Orthorhombic", "o", "Orthorhombic");
    } else if (equal_lengths == 2) {
      if (eq(a, b))
        set("Tetragonal", "t", "Tetragonal");
      else
        error = true;
    } else {
      set("Cubic", "c", "Cubic");
    }
  } else if (equal_lengths == 3) {
    set("Hexagonal", "h", "Trigonal");
  } else {
    error = true;
  }
  if (error) Set_Cell_Error(" Error obtaining Crystal Familiy");
}

// ---------------------------------------------------------------------------
// Basis of a zone plane
// ---------------------------------------------------------------------------
namespace {

// The squared length x'Gx of an index vector: square angstrom with GD, and 1/d squared with GR.
float Metric_Square(const Cell_Int_Vector& x, const Cell_Matrix& g) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += static_cast<float>(x[i]) * g[i][j] * static_cast<float>(x[j]);
  return s;
}

void Zone_Sign_Convention(Cell_Int_Vector& v) {
  int negative = 0, zero = 0;
  for (int32_t x : v) {
    if (x < 0) ++negative;
    if (x == 0) ++zero;
  }
  // Reverses a vector with two or three negative components, or with a single nonzero component
  // that is negative: (1,-1,-1) becomes (-1,1,1) and (0,-1,0) becomes (0,1,0), while (1,-1,0)
  // stays.
  if (negative > 1 || (negative == 1 && zero == 2)) v = Negated(v);
}

}  // namespace

// Walks over two components of an integer vector x, solves u.x = 0 for the third, and keeps the
// two shortest independent solutions within the limit.
void Zone_Plane_Basis(float limit, const Cell_Int_Vector& axis, const Cell_Type& cell, Zone_Axis_Type& zone, bool& ok,
                      bool direct) {
  zone.Layer_Num = 0;
  zone.Zone_Axis = axis;
  ok = false;
  // Components in 64 bits: neither 3 |u| nor the sums below may overflow.
  const std::array<int64_t, 3> a{axis[0], axis[1], axis[2]};
  const std::array<int64_t, 3> abs_a{std::abs(a[0]), std::abs(a[1]), std::abs(a[2])};
  const int64_t t = 3 * std::max({abs_a[0], abs_a[1], abs_a[2]});
  if (t == 0) return;  // the zero axis names no plane
  // p is the index of a component of largest size, and q and r are the other two in rising order.
  // As the axis is not zero, u[p] is not zero and can serve as divisor.
  const int p = (abs_a[2] > abs_a[0] && abs_a[2] > abs_a[1]) ? 2 : (abs_a[1] > abs_a[0] ? 1 : 0);
  const int q = p == 0 ? 1 : 0;
  const int r = p == 2 ? 1 : 2;
  // An axis and its opposite have the same plane, so the sign is chosen to make the divisor m
  // positive.
  const int64_t sign = a[p] < 0 ? -1 : 1;
  const std::array<int64_t, 3> u{sign * a[0], sign * a[1], sign * a[2]};
  const int64_t m = u[p];
  // NINT(x) bounded by t; a bound beyond t (a limit near zero, an infinite
  // quotient) is t itself, never an unrepresentable rounding.
  const auto bound = [&](float length) -> int64_t {
    const float x = direct ? limit / length + 1.0f : length / limit + 1.0f;
    // The negated comparison also sends a quotient that is not a number to t. For the axis (0,0,1)
    // t is 3, so a reciprocal search with length 10 and limit 2, where x = 6, still stops at 3.
    if (!(x < static_cast<float>(t))) return t;
    return std::min<int64_t>(t, std::llround(x));
  };
  const int64_t Q = bound(cell.Cell_Len[q]), R = bound(cell.Cell_Len[r]);
  const Cell_Matrix& g = direct ? cell.GD : cell.GR;
  // Lengths are compared squared. A reciprocal vector has length 1/d, so d >= 2 becomes s <= 0.25.
  const float smax = direct ? limit * limit : 1.0f / (limit * limit);

  // Start values that n1 and n2 do not count; the large squares let accepted vectors replace them.
  Cell_Int_Vector b1{71, 121, 113}, b2{117, 91, -111};
  float s1 = 100000.0f, s2 = 100000.0f;
  int n1 = 0, n2 = 0;
  for (int64_t xq = Q; xq >= -Q; --xq)
    for (int64_t xr = R; xr >= -R; --xr) {
      if (xq == 0 && xr == 0) continue;
      const int64_t num = -(xq * u[q] + xr * u[r]);
      // Solutions with a fractional third component are skipped. For the axis (1,1,2), xq = xr = 1
      // gives xp = -1 and the vector (1,1,-1), while xq = 1, xr = 0 would need -1/2.
      if (num % m != 0) continue;
      const int64_t xp = num / m;
      // |xp| <= |xq| + |xr| as m is the dominant component; components
      // beyond 32 bits cannot be stored.
      if (std::max({std::abs(xp), std::abs(xq), std::abs(xr)}) > INT32_MAX) continue;
      Cell_Int_Vector x{};
      x[p] = static_cast<int32_t>(xp);
      x[q] = static_cast<int32_t>(xq);
      x[r] = static_cast<int32_t>(xr);
      const float s = Metric_Square(x, g);
      if (s > smax || s < 1.0e-20f) continue;
      if (s < s1) {
        // A new shortest vector pushes the old one to second place unless the two are collinear;
        // then b2 stays, being already independent of that direction. The first real vector pushes
        // down a start value, which is why n2 counts when n1 > 0.
        if (!Int_Vectors_Collinear(Span(x), Span(b1), 3)) {
          b2 = b1;
          s2 = s1;
          if (n1 > 0) ++n2;
        }
        b1 = x;
        s1 = s;
        ++n1;
      } else if (s < s2 && !Int_Vectors_Collinear(Span(x), Span(b1), 3)) {
        b2 = x;
        s2 = s;
        ++n2;
      }
    }
  // With fewer than two independent vectors ok is false, and the basis written below may still
  // come from the start values.
  ok = n1 > 0 && n2 > 0;
  Zone_Sign_Convention(b1);
  Zone_Sign_Convention(b2);
  zone.Basis_1 = b1;
  zone.Basis_2 = b2;
}

}  // namespace orvl
