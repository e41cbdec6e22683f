// structure_files_settings.cpp
// Structures whose operators are those of a tabulated group in another cell (a primitive
// cell of a centred group, a supercell whose operators carry the translations of the
// smaller cell): the transformation that takes them to the group's tabulated setting, and
// the structure moved by it (cell, coordinates and displacement parameters).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace formats_internal {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;
using Integers = std::array<std::array<int64_t, 3>, 3>;

/// Largest entry of a column of the transformations tried, and the largest number of
/// lattice points of the primitive cell in the conventional one (F).
constexpr int64_t Largest_Entry = 2;
constexpr int64_t Largest_Volume = 4;
/// Largest denominator of a translation read as a fraction.
constexpr int64_t Largest_Denominator = 48;
/// Largest departure of R^T G R from G, over the largest squared length, of a cell whose
/// operators are taken as keeping it.
constexpr double Metric_Tolerance = 0.03;
/// Candidate cells whose groups are built, at most.
constexpr std::size_t Most_Cells_Built = 400;

double Reduced(double x) {
  x -= std::floor(x);
  return x > 1.0 - 1.0e-5 ? 0.0 : x;
}

bool Near_Integer(double x) { return std::fabs(x - std::round(x)) < 1.0e-4; }

Matrix Product(const Matrix& a, const Matrix& b) { return Multiply(a, b); }

Vector Times(const Matrix& a, const Vector& v) { return Multiply(a, v); }

/// The inverse of a cell's axes, which are never singular here.
Matrix Inverse(const Matrix& a) {
  bool singular = false;
  return orvl::Inverse(a, singular);
}

Matrix Real_Of(const Int_Matrix_3x3& r) {
  Matrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
  return m;
}

/// An operator in real numbers, its translation reduced to 0..1.
struct Operator {
  Matrix r{};
  Vector t{};
};

bool Is_Identity(const Matrix& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(r[i][j] - (i == j ? 1.0 : 0.0)) > 1.0e-6) return false;
  return true;
}

bool Same_Operator(const Operator& a, const Operator& b) {
  for (int i = 0; i < 3; ++i) {
    if (!Near_Integer(a.t[i] - b.t[i])) return false;
    for (int j = 0; j < 3; ++j)
      if (std::fabs(a.r[i][j] - b.r[i][j]) > 1.0e-6) return false;
  }
  return true;
}

/// The operators (R', t') = (P^-1 R P, P^-1 t) of the basis P, without repeats; empty when
/// a rotation is not integral in it.
std::vector<Operator> In_Basis(const std::vector<Operator>& ops, const Matrix& p) {
  const Matrix inverse = Inverse(p);
  std::vector<Operator> out;
  for (const Operator& op : ops) {
    Operator o;
    o.r = Product(inverse, Product(op.r, p));
    for (auto& row : o.r)
      for (double& x : row) {
        if (!Near_Integer(x)) return {};
        x = std::round(x);
      }
    o.t = Times(inverse, op.t);
    for (double& x : o.t) x = Reduced(x);
    if (std::none_of(out.begin(), out.end(), [&](const Operator& k) { return Same_Operator(k, o); })) out.push_back(o);
  }
  return out;
}

/// n with |x n - round(x n)| small, the least up to the largest denominator (0: none).
int64_t Denominator(double x) {
  for (int64_t n = 1; n <= Largest_Denominator; ++n)
    if (Near_Integer(x * static_cast<double>(n))) return n;
  return 0;
}

/// A basis of the lattice of whole cells and the pure translations (columns, in the
/// coordinates of the cell): the cell of which the given one is a supercell. False when a
/// translation is no fraction of small denominator.
bool Lattice_Of_Translations(const std::vector<Vector>& translations, Matrix& basis) {
  int64_t d = 1;
  for (const Vector& t : translations)
    for (double x : t) {
      const int64_t n = Denominator(x);
      if (n == 0) return false;
      d = std::lcm(d, n);
    }
  std::vector<std::array<int64_t, 3>> rows = {{d, 0, 0}, {0, d, 0}, {0, 0, d}};
  for (const Vector& t : translations)
    rows.push_back({std::llround(t[0] * static_cast<double>(d)), std::llround(t[1] * static_cast<double>(d)),
                    std::llround(t[2] * static_cast<double>(d))});
  // Echelon form by Euclid's steps on each column: the first three rows become a basis.
  for (std::size_t c = 0; c < 3; ++c) {
    for (;;) {
      std::size_t pivot = rows.size();
      for (std::size_t i = c; i < rows.size(); ++i)
        if (rows[i][c] != 0 && (pivot == rows.size() || std::llabs(rows[i][c]) < std::llabs(rows[pivot][c]))) pivot = i;
      if (pivot == rows.size()) return false;
      std::swap(rows[c], rows[pivot]);
      bool done = true;
      for (std::size_t i = c + 1; i < rows.size(); ++i) {
        const int64_t q = rows[i][c] / rows[c][c];
        for (std::size_t k = 0; k < 3; ++k) rows[i][k] -= q * rows[c][k];
        done = done && rows[i][c] == 0;
      }
      if (done) break;
    }
  }
  // The rows are triangular: each made of positive diagonal, the axes keep the sense of
  // the given ones.
  for (std::size_t i = 0; i < 3; ++i)
    if (rows[i][i] < 0)
      for (int64_t& x : rows[i]) x = -x;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) basis[j][i] = static_cast<double>(rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) / static_cast<double>(d);
  return true;
}

/// The columns of `basis` made short in the metric g: each less the whole multiple of
/// another that shortens it most, until none does (the conventional cell is then within
/// small sums of them).
void Reduce_Basis(const Matrix& g, Matrix& basis) {
  for (int pass = 0; pass < 100; ++pass) {
    bool changed = false;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        if (i == j) continue;
        const Matrix m = Product(Transposed(basis), Product(g, basis));
        const double k = std::round(m[i][j] / m[j][j]);
        if (k == 0.0) continue;
        for (int r = 0; r < 3; ++r) basis[r][i] -= k * basis[r][j];
        changed = true;
      }
    if (!changed) break;
  }
}

/// The centring vectors of the lattice points Q^-1 z of the primitive lattice in the cell
/// of columns Q (|det Q| of them, the origin first).
std::vector<Vector> Centring_Of(const Matrix& q, int64_t volume) {
  const Matrix inverse = Inverse(q);
  std::vector<Vector> vectors{{0.0, 0.0, 0.0}};
  for (int64_t a = 0; a < volume; ++a)
    for (int64_t b = 0; b < volume; ++b)
      for (int64_t c = 0; c < volume; ++c) {
        Vector v = Times(inverse, {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c)});
        for (double& x : v) x = Reduced(x);
        const bool known = std::any_of(vectors.begin(), vectors.end(), [&](const Vector& w) {
          return Near_Integer(w[0] - v[0]) && Near_Integer(w[1] - v[1]) && Near_Integer(w[2] - v[2]);
        });
        if (!known) vectors.push_back(v);
      }
  return vectors;
}

/// True when the centring vectors are those of a tabulated lattice (P, A, B, C, I, F, R on
/// hexagonal axes in the obverse setting).
bool Tabulated_Centring(const std::vector<Vector>& vectors) {
  static const std::vector<std::vector<Vector>> lattices = {
      {},
      {{0, 0.5, 0.5}},
      {{0.5, 0, 0.5}},
      {{0.5, 0.5, 0}},
      {{0.5, 0.5, 0.5}},
      {{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}},
      {{2.0 / 3, 1.0 / 3, 1.0 / 3}, {1.0 / 3, 2.0 / 3, 2.0 / 3}}};
  for (const auto& lattice : lattices) {
    if (lattice.size() + 1 != vectors.size()) continue;
    const bool all = std::all_of(lattice.begin(), lattice.end(), [&](const Vector& l) {
      return std::any_of(vectors.begin(), vectors.end(), [&](const Vector& v) {
        return Near_Integer(v[0] - l[0]) && Near_Integer(v[1] - l[1]) && Near_Integer(v[2] - l[2]);
      });
    });
    if (all) return true;
  }
  return false;
}

/// The operator texts of the group in the cell of columns Q: each operator with each
/// centring vector.
std::vector<std::string> Texts_In_Cell(const std::vector<Operator>& primitive, const Matrix& q,
                                       const std::vector<Vector>& centring) {
  const Matrix inverse = Inverse(q);
  std::vector<std::string> texts;
  for (const Operator& op : primitive) {
    const Matrix r = Product(inverse, Product(op.r, q));
    const Vector t = Times(inverse, op.t);
    Int_Matrix_3x3 rotation{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rotation[i][j] = static_cast<int32_t>(std::lround(r[i][j]));
    for (const Vector& c : centring) {
      Real_Vector_3 translation{};
      for (int i = 0; i < 3; ++i) translation[i] = static_cast<float>(Reduced(t[i] + c[i]));
      std::string text;
      Sym_Op_To_Text(rotation, translation, text);
      texts.push_back(Trim_Text(text));
    }
  }
  return texts;
}

/// A candidate cell: its columns Q (in the primitive cell), its number of lattice points,
/// and what orders the candidates (the standard cell first).
struct Candidate {
  Matrix q{};
  Integers columns{};  // q in whole numbers
  int64_t volume = 1;
  double lengths = 0.0;
  double obliquity = 0.0;
  int32_t acute = 0;
  double trace = 0.0;  // of the transformation from the given cell: its axes' sense kept
};

/// The candidate of columns q in the primitive cell of metric g and axes `basis` (columns,
/// in the given cell).
Candidate Make_Candidate(const Matrix& q, int64_t volume, const Matrix& g, const Matrix& basis) {
  Candidate c;
  c.q = q;
  c.volume = volume;
  const Matrix p = Product(basis, q);
  for (int i = 0; i < 3; ++i) c.trace += p[i][i] / std::sqrt(p[0][i] * p[0][i] + p[1][i] * p[1][i] + p[2][i] * p[2][i]);
  const Matrix m = Product(Transposed(q), Product(g, q));
  for (int i = 0; i < 3; ++i) c.lengths += std::sqrt(m[i][i]);
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const double cosine = m[j][k] / std::sqrt(m[j][j] * m[k][k]);
    c.obliquity += std::fabs(cosine);
    if (cosine > 1.0e-6) ++c.acute;
  }
  return c;
}

/// The shortest cells first, of the angles nearest 90 degrees and then not acute.
void Order_Candidates(std::vector<Candidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (std::fabs(a.lengths - b.lengths) > 1.0e-4 * a.lengths) return a.lengths < b.lengths;
    if (std::fabs(a.obliquity - b.obliquity) > 1.0e-6) return a.obliquity < b.obliquity;
    if (a.acute != b.acute) return a.acute < b.acute;
    return a.trace > b.trace + 1.0e-6;
  });
}

/// The rotations adj(Q) R Q / det(Q) of the cell of columns Q (in whole numbers, which the
/// candidates are made to give), appended to `out`; false, as soon as one has an entry
/// beyond -1..1, when `tabulated_only`: no tabulated setting has such a rotation.
bool Rotations_In_Cell(const std::vector<Integers>& rotations, const Integers& q, int64_t det, bool tabulated_only,
                       std::vector<Integers>* out) {
  const Integers adj = Transposed(Cofactors(q));
  for (const Integers& r : rotations) {
    Integers rq{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rq[i][j] = r[i][0] * q[0][j] + r[i][1] * q[1][j] + r[i][2] * q[2][j];
    Integers w{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int64_t x = adj[i][0] * rq[0][j] + adj[i][1] * rq[1][j] + adj[i][2] * rq[2][j];
        if (x % det != 0) return false;
        w[i][j] = x / det;
        if (tabulated_only && (w[i][j] < -1 || w[i][j] > 1)) return false;
      }
    if (out) out->push_back(w);
  }
  return true;
}

/// The rotations of a group, sorted, without repeats.
std::vector<Integers> Rotation_Set(const std::vector<Integers>& rotations) {
  std::vector<Integers> set = rotations;
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

/// The rotations and the number of lattice points of a tabulated setting, built once.
struct Row_Rotations {
  std::vector<Integers> rotations;
  int32_t lattice_points = 0;
};

const Row_Rotations& Rotations_Of_Row(int32_t row) {
  thread_local std::vector<std::optional<Row_Rotations>> rows;
  if (rows.size() < static_cast<std::size_t>(row) + 1) rows.resize(static_cast<std::size_t>(row) + 1);
  std::optional<Row_Rotations>& kept = rows[static_cast<std::size_t>(row)];
  if (!kept) {
    kept.emplace();
    Space_Group_Type group;
    Set_SpaceGroup(Trim_Text(Spgr_Info_Row(row).Hall_Symbol), group, std::nullopt, std::nullopt, "HAL");
    if (!Symmetry_Error()) {
      std::vector<Integers> list;
      for (int32_t k = 0; k < group.Multiplicity && static_cast<std::size_t>(k) < group.Sym_Ops.size(); ++k) {
        Integers r{};
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) r[i][j] = group.Sym_Ops[static_cast<std::size_t>(k)].Rotation[i][j];
        list.push_back(r);
      }
      kept->rotations = Rotation_Set(list);
      kept->lattice_points = std::max(group.Num_Lattice, 1);
    }
  }
  return *kept;
}

/// The point group of index `pg` (of Point_Group_Texts) whatever the axes it is named on:
/// m2m and 2mm are mm2, -4m2 is -42m, 312 is 32, 31m is 3m, -31m is -3m, -6m2 is -62m. A
/// group given in another cell is named on the axes it has there, which need not be those
/// of its tabulated setting.
int32_t Point_Group_Class(int32_t pg) {
  switch (pg) {
    case 8:
    case 9: return 7;
    case 17: return 16;
    case 24: return 21;
    case 25: return 22;
    case 26: return 23;
    case 33: return 32;
    default: return pg;
  }
}

/// The first settings-table row of a space-group number: its standard setting.
bool Standard_Row(int32_t row) {
  if (row <= 1) return true;
  return Spgr_Info_Row(row - 1).Number != Spgr_Info_Row(row).Number;
}

}  // namespace

bool Is_Supercell_Translations(const std::vector<Real_Vector_3>& translations) {
  if (translations.empty()) return false;
  std::vector<Vector> vectors{{0.0, 0.0, 0.0}};
  for (const Real_Vector_3& t : translations) {
    Vector v{};
    for (int i = 0; i < 3; ++i) v[i] = Reduced(t[static_cast<std::size_t>(i)]);
    const bool known = std::any_of(vectors.begin(), vectors.end(), [&](const Vector& w) {
      return Near_Integer(w[0] - v[0]) && Near_Integer(w[1] - v[1]) && Near_Integer(w[2] - v[2]);
    });
    if (!known) vectors.push_back(v);
  }
  return !Tabulated_Centring(vectors);
}

Setting_Move_Type Find_Tabulated_Setting(std::span<const Sym_Op_Type> ops, const Cell_Matrix& metric) {
  Setting_Move_Type move;
  std::vector<Operator> given;
  for (const Sym_Op_Type& op : ops) {
    Operator o;
    o.r = Real_Of(op.Rotation);
    for (int i = 0; i < 3; ++i) o.t[i] = Reduced(op.Translation[static_cast<std::size_t>(i)]);
    given.push_back(o);
  }
  // The pure translations: with them the cell is a supercell of the primitive cell of the
  // lattice they make with the whole cells.
  std::vector<Vector> translations;
  for (const Operator& o : given)
    if (Is_Identity(o.r) && !(Near_Integer(o.t[0]) && Near_Integer(o.t[1]) && Near_Integer(o.t[2]))) {
      translations.push_back(o.t);
      Real_Vector_3 t{};
      for (int i = 0; i < 3; ++i) t[i] = static_cast<float>(o.t[i]);
      move.Pure_Translations.push_back(t);
    }
  Matrix basis = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (!translations.empty() && !Lattice_Of_Translations(translations, basis)) return move;
  Matrix g{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i][j] = metric[i][j];
  // Only operators that keep the metric of the cell (R^T G R = G) are those of the
  // structure in it: others contradict the cell, and no setting is sought for them. A cell
  // that keeps them within the precision of a symmetry search (a few parts in a hundred of
  // the squared lengths) is made to keep them exactly: its metric is their mean image.
  const double largest = std::max({g[0][0], g[1][1], g[2][2]});
  Matrix mean{};
  for (const Operator& o : given) {
    const Matrix image = Product(Transposed(o.r), Product(g, o.r));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double departure = std::fabs(image[i][j] - g[i][j]) / largest;
        if (departure > Metric_Tolerance) {
          move.Cell_Keeps_Operators = false;
          return move;
        }
        move.Metric_Departure = std::max(move.Metric_Departure, departure);
        mean[i][j] += image[i][j] / static_cast<double>(given.size());
      }
  }
  move.Metric = mean;
  g = mean;
  Reduce_Basis(g, basis);
  const std::vector<Operator> primitive = In_Basis(given, basis);
  if (primitive.empty()) return move;
  g = Product(Transposed(basis), Product(g, basis));

  // Every cell of columns with entries up to 2 in the primitive cell, of one to four
  // lattice points, in which the rotations are integral.
  std::vector<std::array<int64_t, 3>> columns;
  for (int64_t a = -Largest_Entry; a <= Largest_Entry; ++a)
    for (int64_t b = -Largest_Entry; b <= Largest_Entry; ++b)
      for (int64_t c = -Largest_Entry; c <= Largest_Entry; ++c)
        if (a != 0 || b != 0 || c != 0) columns.push_back({a, b, c});
  std::vector<Integers> rotations;
  for (const Operator& o : primitive) {
    Integers r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = std::llround(o.r[i][j]);
    if (std::find(rotations.begin(), rotations.end(), r) == rotations.end()) rotations.push_back(r);
  }
  // The determinant u . (v x w) of each triple, from the cross products of the pairs; a
  // cell is a candidate when its rotations are whole and could be those of a tabulated
  // setting (entries -1..1).
  std::vector<std::array<int64_t, 3>> cross(columns.size() * columns.size());
  for (std::size_t b = 0; b < columns.size(); ++b)
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const auto& v = columns[b];
      const auto& w = columns[c];
      cross[b * columns.size() + c] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2], v[0] * w[1] - v[1] * w[0]};
    }
  std::vector<Candidate> candidates;
  for (const auto& u : columns)
    for (std::size_t b = 0; b < columns.size(); ++b)
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& x = cross[b * columns.size() + c];
        const int64_t det = u[0] * x[0] + u[1] * x[1] + u[2] * x[2];
        if (det < 1 || det > Largest_Volume) continue;
        const auto& v = columns[b];
        const auto& w = columns[c];
        const Integers q = {{{u[0], v[0], w[0]}, {u[1], v[1], w[1]}, {u[2], v[2], w[2]}}};
        if (!Rotations_In_Cell(rotations, q, det, true, nullptr)) continue;
        Matrix real{};
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) real[i][j] = static_cast<double>(q[i][j]);
        Candidate candidate = Make_Candidate(real, det, g, basis);
        candidate.columns = q;
        candidates.push_back(candidate);
      }
  Order_Candidates(candidates);

  // The tabulated settings of the group's point group, by their rotations: a cell is
  // built only when its rotations are those of one of them.
  std::vector<std::string> primitive_texts = Texts_In_Cell(primitive, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {{0, 0, 0}});
  Space_Group_Type primitive_group;
  Set_SpaceGroup("", primitive_group, std::span<const std::string>(primitive_texts),
                 static_cast<int32_t>(primitive_texts.size()), "GEN");
  if (Symmetry_Error() || primitive_group.Multiplicity != static_cast<int32_t>(primitive_texts.size())) return move;
  const int32_t point_group = Point_Group_Number(Trim_Text(primitive_group.Point_Group));
  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();
  std::vector<int32_t> rows_of_point_group;
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row)
    if (Point_Group_Class(Spgr_Info_Row(row).PG_Index) == Point_Group_Class(point_group)) rows_of_point_group.push_back(row);

  std::size_t built = 0;
  int32_t best_row = -1;
  Matrix best_q{};
  std::vector<std::pair<std::vector<Integers>, std::vector<Vector>>> tried;
  // True when the cell of the candidate gives the standard setting of the group (the
  // search ends); the best setting found so far is kept in the move.
  const auto evaluate = [&](const Candidate& c) {
    std::vector<Integers> conventional;
    if (!Rotations_In_Cell(rotations, c.columns, c.volume, true, &conventional)) return false;
    conventional = Rotation_Set(conventional);
    const bool tabulated = std::any_of(rows_of_point_group.begin(), rows_of_point_group.end(), [&](int32_t row) {
      const Row_Rotations& r = Rotations_Of_Row(row);
      return r.lattice_points == c.volume && r.rotations == conventional;
    });
    if (!tabulated) return false;
    std::vector<Vector> centring = Centring_Of(c.q, c.volume);
    if (static_cast<int64_t>(centring.size()) != c.volume || !Tabulated_Centring(centring)) return false;
    std::vector<Vector> key = centring;
    for (Vector& v : key)
      for (double& x : v) x = std::round(x * 24.0);
    std::sort(key.begin(), key.end());
    if (std::find(tried.begin(), tried.end(), std::make_pair(conventional, key)) != tried.end()) return false;
    tried.emplace_back(conventional, key);
    ++built;
    const std::vector<std::string> texts = Texts_In_Cell(primitive, c.q, centring);
    Space_Group_Type group;
    Set_SpaceGroup("", group, std::span<const std::string>(texts), static_cast<int32_t>(texts.size()), "GEN");
    if (Symmetry_Error() || group.Multiplicity != static_cast<int32_t>(texts.size())) return false;
    int32_t row = HM_Setting_Row(group.HM_Symbol);
    Vector shift{};
    if (row <= 0) {
      const Origin_Shift_Type found = Tabulated_Origin_Shift(group);
      row = found.Row;
      for (int i = 0; i < 3; ++i) shift[i] = found.Shift[static_cast<std::size_t>(i)];
    }
    if (row <= 0) return false;
    // The standard setting of the group wins over other tabulated settings of it.
    if (best_row <= 0 || (Standard_Row(row) && !Standard_Row(best_row))) {
      best_row = row;
      best_q = c.q;
      move.Row = row;
      move.P = Product(basis, c.q);
      move.Shift = shift;
    }
    return Standard_Row(row);
  };
  bool standard = false;
  for (const Candidate& c : candidates) {
    if (built >= Most_Cells_Built) break;
    if ((standard = evaluate(c))) break;
  }
  // A setting of the group that is not its standard one (I 1 2/m 1 for C 1 2/m 1): the
  // cells of the same lattice points whose axes are sums of its axes are tried as well.
  if (best_row > 0 && !standard) {
    std::vector<Candidate> others;
    const Matrix found = best_q;
    const int64_t volume = std::llround(Determinant(found));
    for (int64_t e = 0; e < 19683; ++e) {
      Matrix u{};
      int64_t code = e;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          u[i][j] = static_cast<double>(code % 3 - 1);
          code /= 3;
        }
      if (std::llround(Determinant(u)) != 1) continue;
      Candidate other = Make_Candidate(Product(found, u), volume, g, basis);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) other.columns[i][j] = std::llround(other.q[i][j]);
      if (!Rotations_In_Cell(rotations, other.columns, volume, true, nullptr)) continue;
      others.push_back(other);
    }
    Order_Candidates(others);
    for (const Candidate& c : others) {
      if (built >= 2 * Most_Cells_Built) break;
      if (evaluate(c)) break;
    }
  }
  return move;
}

void Move_Structure(const Setting_Move_Type& move, Cell_Type& cell, Space_Group_Type& group,
                    Atom_Site_List_Type& atoms) {
  const Matrix& p = move.P;
  const Matrix inverse = Inverse(p);
  for (Atom_Site_Type& atom : atoms.Atoms) {
    if (atom.Thermal_Kind == "aniso" && atom.Aniso_Kind != "beta") Aniso_To_Beta(atom, cell);
    Vector x{};
    for (int i = 0; i < 3; ++i) x[i] = atom.Pos[static_cast<std::size_t>(i)];
    const Vector y = Times(inverse, x);
    for (int i = 0; i < 3; ++i) atom.Pos[static_cast<std::size_t>(i)] = static_cast<float>(Reduced(y[i] + move.Shift[i]));
    Vector s{};
    for (int i = 0; i < 3; ++i) s[i] = atom.Pos_Sigma[static_cast<std::size_t>(i)];
    for (int i = 0; i < 3; ++i) {
      double v = 0.0;
      for (int k = 0; k < 3; ++k) v += inverse[i][k] * inverse[i][k] * s[k] * s[k];
      atom.Pos_Sigma[static_cast<std::size_t>(i)] = static_cast<float>(std::sqrt(v));
    }
    if (atom.Aniso_Kind == "beta") {
      // beta' = P^-1 beta P^-T: the exponent h.beta.h keeps its value with h' = P^T h.
      static constexpr int index[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
      static constexpr int row[6] = {0, 1, 2, 0, 0, 1}, column[6] = {0, 1, 2, 1, 2, 2};
      std::array<float, 6> value{}, sigma{};
      for (int e = 0; e < 6; ++e) {
        double v = 0.0, w = 0.0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) {
            const double f = inverse[row[e]][k] * inverse[column[e]][l];
            v += f * atom.Aniso[static_cast<std::size_t>(index[k][l])];
            w += f * f * atom.Aniso_Sigma[static_cast<std::size_t>(index[k][l])] *
                 atom.Aniso_Sigma[static_cast<std::size_t>(index[k][l])];
          }
        value[static_cast<std::size_t>(e)] = static_cast<float>(v);
        sigma[static_cast<std::size_t>(e)] = static_cast<float>(std::sqrt(w));
      }
      atom.Aniso = value;
      atom.Aniso_Sigma = sigma;
    }
  }
  const Matrix m = Product(Transposed(p), Product(move.Metric, p));
  Cell_Vector lengths{}, angles{};
  const double degrees = 180.0 / std::acos(-1.0);
  for (int i = 0; i < 3; ++i) lengths[static_cast<std::size_t>(i)] = static_cast<float>(std::sqrt(m[i][i]));
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    angles[static_cast<std::size_t>(i)] = static_cast<float>(std::acos(m[j][k] / std::sqrt(m[j][j] * m[k][k])) * degrees);
  }
  const std::string frame = cell.CarType;
  Set_Cell_Metrics(lengths, angles, cell, frame);
  Set_SpaceGroup(Trim_Text(Spgr_Info_Row(move.Row).Hall_Symbol), group, std::nullopt, std::nullopt, "HAL");
  for (Atom_Site_Type& atom : atoms.Atoms) atom.Mult = Multiplicity_Of(atom.Pos, group);
}

std::string Setting_Move_Text(const Setting_Move_Type& move) {
  Real_Matrix_3x3 m{};
  Real_Vector_3 origin{};
  // Rows of M: the new axes in the old ones; the new origin in old coordinates is -P s.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(move.P[j][i]);
  const Vector o = Times(move.P, move.Shift);
  for (int i = 0; i < 3; ++i) origin[i] = static_cast<float>(Reduced(-o[i]));
  std::string text;
  Setting_Change_Text(m, origin, text);
  return text;
}

std::string Metric_Departure_Text(const Setting_Move_Type& move) {
  // Departures below the rounding of a cell's printed digits are not worth a word.
  if (move.Metric_Departure < 1.0e-5) return {};
  return "; the cell is made to keep its operators exactly (it departed from them by " +
         Trim_Text(Fortran_Write("(f6.3)", 100.0 * move.Metric_Departure)) + " % of its largest squared length)";
}

std::string Another_Cell_Text(const Space_Group_Type& group, const Setting_Move_Type& move) {
  return " => The symmetry operators are those of " + Trim_Text(group.HM_Symbol) +
         " in another cell: the cell, the atoms and their displacement parameters are moved to its tabulated"
         " setting by " + Setting_Move_Text(move) + Metric_Departure_Text(move);
}

std::string Translations_Text(const std::vector<Real_Vector_3>& translations, std::size_t shown) {
  std::string text;
  for (std::size_t k = 0; k < translations.size() && k < shown; ++k) {
    std::string one;
    Vector_Fraction_Text(translations[k], one);
    text += (k == 0 ? "" : ", ") + Trim_Text(Remove_Blanks(one));
  }
  if (translations.size() > shown) text += " and " + std::to_string(translations.size() - shown) + " more";
  return text;
}

}  // namespace formats_internal

std::string Move_To_Tabulated_Setting(Cell_Type& cell, Space_Group_Type& group, Atom_Site_List_Type& atoms) {
  if (group.Multiplicity < 1 || HM_Setting_Row(group.HM_Symbol) > 0) return {};
  std::string moved = Move_To_Tabulated_Origin(group, atoms);
  if (!moved.empty()) return moved;
  const auto n = static_cast<std::size_t>(std::min<int32_t>(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size())));
  const formats_internal::Setting_Move_Type move =
      formats_internal::Find_Tabulated_Setting(std::span<const Sym_Op_Type>(group.Sym_Ops.data(), n), cell.GD);
  if (move.Row <= 0) return {};
  formats_internal::Move_Structure(move, cell, group, atoms);
  return formats_internal::Another_Cell_Text(group, move);
}

}  // namespace orvl
