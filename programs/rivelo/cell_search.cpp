// cell_search.cpp
// The unit cell that indexes the spots of the 3-D view: the spot and inter-spot vectors
// grouped into directions, triplets of the strongest directions tried as reciprocal
// bases, each accepted triplet reduced to its Niggli cell and to the conventional cell
// of its lattice, and the conventional cells ranked by how well they index the
// directions. Every stage is listed on the console. The plane-based variant and the
// indexing of electron-diffraction planes share the same steps.
#include <algorithm>
#include <cmath>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/rivelo/viewer_internal.hpp"
#include "kit/program_messages.hpp"

namespace rivelo {

namespace {

using namespace internal;
using orvl::Fortran_Write;

constexpr float Min_Vector_Length = 0.008f;
constexpr float Max_Index_Error = 0.2f;
constexpr float Min_Volume = 40.0f;
constexpr float Rad_To_Deg = 57.29577951308232f;

/// What the two searches do differently.
struct Search_Variant {
  bool Planes = false;       // the plane-based search
  float Max_Volume = 0.0f;   // upper end of the volume window (cubic angstrom)
  std::size_t Capacity = 0;  // most candidates and most distinct cells
};
constexpr Search_Variant Spot_Search{false, 250000.0f, 90};
constexpr Search_Variant Plane_Search{true, 8000.0f, 50};

/// A direction: the mean of the vectors parallel to its representative.
struct Direction {
  Vec3 Mean{};
  float Length = 0.0f;
  float Count = 0.0f;
};

struct Candidate_Cell {
  float V = 0.0f;
  std::array<float, 6> Par{};
  int32_t I = 0, J = 0, L = 0;  // numbers of the spanning directions, from 1
  Mat3 A{};                     // columns: the three directions
};

struct Distinct_Cell {
  std::array<float, 6> Par{};
  Mat3 N{};
  float R = 0.0f;
  std::string Text;
};

Mat3 From_Columns(const Vec3& a, const Vec3& b, const Vec3& c) {
  return {{{a[0], b[0], c[0]}, {a[1], b[1], c[1]}, {a[2], b[2], c[2]}}};
}

/// (1/n) sum over the directions of sum |h_q - nint(h_q)| with h = m G.
float Index_Error(const Mat3& m, const std::vector<Vec3>& g) {
  float sum = 0.0f;
  for (const Vec3& v : g) {
    const Vec3 h = Apply(m, v);
    for (float x : h) sum += std::fabs(x - static_cast<float>(Nint(x)));
  }
  return sum / static_cast<float>(g.size());
}

std::array<float, 6> Parameters_Of(const orvl::Cell_Type& c) {
  return {c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0], c.Cell_Ang[1], c.Cell_Ang[2]};
}

Mat3 To_Real(const orvl::Cell_Int_Matrix& m) {
  Mat3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = static_cast<float>(m[i][j]);
  return r;
}

/// Steps 1 and 2: the spot and inter-spot vectors no shorter than 0.008 and no longer
/// than `l_max`, sorted by length.
std::vector<Vec3> Spot_Vectors(const Viewer_Model_Type& model, float l_max) {
  const auto n = static_cast<std::size_t>(std::min<int64_t>(model.N_Spots, static_cast<int64_t>(model.Spot_Val.size())));
  auto in_use = [&](std::size_t s) { return s < model.Spot_Tag.size() && model.Spot_Tag[s]; };
  auto g = [&](std::size_t s) { return Vec3{model.Spot_Val[s][0], model.Spot_Val[s][1], model.Spot_Val[s][2]}; };
  std::vector<Vec3> v;
  auto add = [&](const Vec3& x) {
    const float len = orvl::Norm(x);
    if (len >= Min_Vector_Length && len <= l_max) v.push_back(x);
  };
  for (std::size_t s = 0; s < n; ++s)
    if (in_use(s)) add(g(s));
  for (std::size_t s = 0; s + 1 < n; ++s) {
    if (!in_use(s)) continue;
    for (std::size_t t = s + 1; t < n; ++t)
      if (in_use(t)) add(orvl::Sub(g(s), g(t)));
  }
  std::vector<float> lengths(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) lengths[i] = orvl::Norm(v[i]);
  std::vector<int32_t> order;
  orvl::SORT(lengths, static_cast<int32_t>(v.size()), order);
  std::vector<Vec3> sorted(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) sorted[i] = v[static_cast<std::size_t>(order[i] - 1)];
  return sorted;
}

/// Steps 3 and 4: each vector claimed by the first representative it is parallel or
/// antiparallel to, and the mean of each direction over its vectors of the
/// representative's length.
std::vector<Direction> Group_Directions(const std::vector<Vec3>& v, float ang_tol) {
  const std::size_t k = v.size();
  std::vector<float> len(k);
  for (std::size_t i = 0; i < k; ++i) len[i] = orvl::Norm(v[i]);
  std::vector<int64_t> mark(k, 0);  // representative number from 1, negative when antiparallel
  std::vector<std::size_t> reps;
  std::vector<int64_t> rep_of(k, -1);  // position of a representative in `reps`
  for (std::size_t n = 0; n < k; ++n) {
    const auto number = static_cast<int64_t>(n + 1);
    if (mark[n] == 0) mark[n] = number;
    if (std::llabs(mark[n]) < number) continue;
    rep_of[n] = static_cast<int64_t>(reps.size());
    reps.push_back(n);
    for (std::size_t m = n + 1; m < k; ++m) {
      if (mark[m] != 0) continue;
      const float c = std::clamp(orvl::Dot(v[n], v[m]) / len[n] / len[m], -1.0f, 1.0f);
      const float theta = std::acos(c) * Rad_To_Deg;
      if (theta < ang_tol)
        mark[m] = number;
      else if (theta > 180.0f - ang_tol)
        mark[m] = -number;
    }
  }
  std::vector<Direction> dirs(reps.size());
  for (std::size_t n = 0; n < k; ++n) {
    const auto p = static_cast<std::size_t>(std::llabs(mark[n]) - 1);
    if (std::fabs(len[n] - len[p]) >= Min_Vector_Length) continue;
    Direction& d = dirs[static_cast<std::size_t>(rep_of[p])];
    const float sign = mark[n] < 0 ? -1.0f : 1.0f;
    d.Count += 1.0f;
    d.Length += len[n];
    for (std::size_t q = 0; q < 3; ++q) d.Mean[q] += sign * v[n][q];
  }
  for (Direction& d : dirs) {
    d.Length /= d.Count;
    for (float& x : d.Mean) x /= d.Count;
  }
  return dirs;
}

/// Steps 5 and 6: the directions by decreasing count, while their multiplicity is at
/// least 2.
std::vector<Direction> Strong_Directions(const std::vector<Direction>& dirs, std::ostream& out) {
  std::vector<float> counts(dirs.size());
  for (std::size_t i = 0; i < dirs.size(); ++i) counts[i] = dirs[i].Count;
  std::vector<int32_t> order;
  orvl::SORT(counts, static_cast<int32_t>(dirs.size()), order);
  std::vector<Direction> kept;
  for (std::size_t i = dirs.size(); i-- > 0;) {
    const Direction& d = dirs[static_cast<std::size_t>(order[i] - 1)];
    const int32_t multiplicity = Nint(d.Count);
    if (multiplicity < 2) break;
    kept.push_back(d);
    out << Fortran_Write("(i8,f10.4,a,3f10.4,a,f10.5)", multiplicity, d.Length, ": [", d.Mean[0], d.Mean[1], d.Mean[2],
                         "]   d-spacing:", 1.0f / d.Length)
        << '\n';
  }
  return kept;
}

/// Step 7: the triplets of directions that span a cell of the volume window and index
/// every direction nearly to integers.
std::vector<Candidate_Cell> Candidate_Cells(const std::vector<Vec3>& g, const Search_Variant& variant) {
  std::vector<Candidate_Cell> cells;
  const std::size_t ndir = g.size();
  for (std::size_t i = 0; i < std::min<std::size_t>(4, ndir); ++i)
    for (std::size_t j = i + 1; j <= i + 5 && j < ndir; ++j)
      for (std::size_t l = j + 1; l < ndir; ++l) {
        Candidate_Cell c;
        c.A = From_Columns(g[i], g[j], g[l]);
        c.V = 1.0f / std::fabs(orvl::Determ_3x3R(c.A));
        if (!(c.V >= Min_Volume && c.V <= variant.Max_Volume)) continue;
        const bool seen = std::any_of(cells.begin(), cells.end(), [&](const Candidate_Cell& o) {
          return 100.0f * std::fabs(c.V - o.V) / o.V < 5.0f;
        });
        if (seen) continue;
        orvl::Write_UB_Matrix_Params(c.A, std::nullopt, &c.Par);
        if (Index_Error(orvl::Invert_3x3_Cofactor(c.A), g) > Max_Index_Error) continue;
        c.I = static_cast<int32_t>(i + 1);
        c.J = static_cast<int32_t>(j + 1);
        c.L = static_cast<int32_t>(l + 1);
        cells.push_back(c);
        if (cells.size() == variant.Capacity) return cells;
      }
  return cells;
}

/// Step 9a-c: the Niggli cell of the parameters and the conventional cell of its lattice,
/// with the matrix T that turns indices of the given cell into conventional ones.
/// `niggli` receives the Niggli parameters and `reduced` whether the reduction worked.
/// False when the reduction fails (`text` then holds its error) or no conventional cell
/// is found.
bool Reduce_Cell(const Viewer_Model_Type& model, const std::array<float, 6>& par, std::array<float, 6>& niggli,
                 bool& reduced, orvl::Cell_Type& conv, Mat3& T, std::string& text) {
  niggli = par;
  orvl::Cell_Type niggli_cell;
  Mat3 tn{};
  orvl::Niggli_Cell_From_Cell(niggli, nullptr, &niggli_cell, &tn);
  reduced = !orvl::Cell_Error();
  if (!reduced) {
    // The reduction gives no cell: there is nothing to go on from.
    text = orvl::Pad_Text(orvl::Trim_Text(orvl::Cell_Error_Text()), 80);
    return false;
  }
  orvl::Twofold_Axes_Type axes;
  orvl::Search_Twofold_Axes(niggli_cell, model.Ang_Tol, axes);
  if (axes.N_Axes == 0) {
    conv = niggli_cell;
    text = orvl::Pad_Text("Triclinic cell (Niggli Cell)", 80);
    T = tn;
    return true;
  }
  orvl::Cell_Int_Matrix tc{};
  bool ok = false;
  text.clear();
  orvl::Conv_Cell_From_Twofold(axes, conv, tc, text, ok, model.D_Tol);
  text = orvl::Pad_Text(text, 80);
  T = orvl::Multiply(To_Real(tc), tn);
  return ok;
}

/// Step 9: the conventional cells of the candidates that index the directions.
std::vector<Distinct_Cell> Distinct_Cells(const Viewer_Model_Type& model, const std::vector<Candidate_Cell>& cands,
                                          const std::vector<Vec3>& g, const Search_Variant& variant) {
  std::ostream& out = *model.Console;
  std::vector<Distinct_Cell> cells;
  for (const Candidate_Cell& c : cands) {
    std::array<float, 6> niggli{};
    orvl::Cell_Type conv;
    Mat3 T{};
    std::string text;
    bool reduced = false;
    const bool usable = Reduce_Cell(model, c.Par, niggli, reduced, conv, T, text);
    if (!reduced) continue;  // the Niggli reduction failed: no cell to go on with
    out << Fortran_Write("(a,6f10.4)", "Niggli Cell: ", niggli[0], niggli[1], niggli[2], niggli[3], niggli[4],
                         niggli[5])
        << '\n';
    if (!usable || cells.size() == variant.Capacity) continue;
    Distinct_Cell d;
    d.N = orvl::Multiply(T, orvl::Invert_3x3_Cofactor(c.A));
    d.R = Index_Error(d.N, g);
    if (d.R > Max_Index_Error) continue;
    d.Par = Parameters_Of(conv);
    d.Text = text;
    cells.push_back(d);
  }
  return cells;
}

std::string Spot_Line(const std::array<float, 5>& s, const Hkl_Vector& h, const Vec3& hr) {
  return Fortran_Write("(a,3f8.4,a,f8.4,a,3i4,4x,3f6.2)", " Cartesian components: [", s[0], s[1], s[2],
                       "  ], d-spacing:", s[4], "   hkl:", h[0], h[1], h[2], hr[0], hr[1], hr[2]);
}

/// Steps 11 to 14 for the best of the distinct cells.
void Adopt_Best_Cell(Viewer_Model_Type& model, std::vector<Distinct_Cell>& cells, const Search_Variant& variant) {
  std::ostream& out = *model.Console;
  std::vector<float> r(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) r[i] = cells[i].R;
  std::vector<int32_t> order;
  orvl::SORT(r, static_cast<int32_t>(cells.size()), order);
  out << " => Printing the list of distinct cells\n";
  for (std::size_t rank = 0; rank < cells.size(); ++rank) {
    const Distinct_Cell& d = cells[static_cast<std::size_t>(order[rank] - 1)];
    out << Fortran_Write("(a,i4,a,3f8.3,3f8.2,a,f8.4,a)", " -> Cell #", static_cast<int32_t>(rank + 1), ": ",
                         d.Par[0], d.Par[1], d.Par[2], d.Par[3], d.Par[4], d.Par[5], "  RFactor: ", d.R,
                         "  Cell-Type: ")
        << orvl::Trim_Text(d.Text) << '\n';
  }
  const Distinct_Cell& best = cells[static_cast<std::size_t>(order[0] - 1)];
  orvl::Set_Cell_Metrics({best.Par[0], best.Par[1], best.Par[2]}, {best.Par[3], best.Par[4], best.Par[5]},
                         model.Cells[0]);

  const auto n = std::min(static_cast<std::size_t>(std::max(model.N_Spots, 0)), model.Spot_Val.size());
  if (model.Spot_Hkl.size() < n) model.Spot_Hkl.resize(n);
  for (std::size_t s = 0; s < n; ++s) {
    const std::array<float, 5>& v = model.Spot_Val[s];
    const Vec3 h = Apply(best.N, Vec3{v[0], v[1], v[2]});
    model.Spot_Hkl[s] = {Nint(h[0]), Nint(h[1]), Nint(h[2])};
    out << Spot_Line(v, model.Spot_Hkl[s], h) << '\n';
  }

  if (variant.Planes) {
    if (model.Have_ED_Planes) Index_ED_Planes(model);
    return;
  }
  const Mat3 ub = orvl::Invert_3x3_Cofactor(best.N);
  out << '\n' << Fortran_Write("(a,3f12.6)", " Best UB-matrix: ", ub[0][0], ub[0][1], ub[0][2]) << '\n';
  for (std::size_t i = 1; i < 3; ++i)
    out << Fortran_Write("(a,3f12.6)", "               : ", ub[i][0], ub[i][1], ub[i][2]) << '\n';
  out << '\n' << "        Best Cell: " << orvl::Trim_Text(best.Text) << '\n';
  out << Fortran_Write("(a,3f10.5)", "            a,b,c: ", best.Par[0], best.Par[1], best.Par[2]) << '\n';
  out << Fortran_Write("(a,3f10.3)", " alpha,beta,gamma: ", best.Par[3], best.Par[4], best.Par[5]) << '\n';
}

/// The upper vector length of the search.
float Length_Limit(const Viewer_Model_Type& model, const Search_Variant& variant) {
  if (!variant.Planes || !model.Have_ED_Planes) return 1.0f / model.D_Min;
  const int32_t p = std::min(model.N_ED_Planes, 10);
  return model.ED_Planes[static_cast<std::size_t>(p - 1)].U2;
}

void Run_Cell_Search(Viewer_Model_Type& model, const Search_Variant& variant, bool& ok) {
  ok = false;
  std::ostream& out = *model.Console;
  const std::vector<Vec3> vectors = Spot_Vectors(model, Length_Limit(model, variant));
  out << Fortran_Write("(a,i6)", " => Number of spot + inter-spot vectors: ", static_cast<int32_t>(vectors.size()))
      << '\n';
  const std::vector<Direction> all = Group_Directions(vectors, model.Ang_Tol);
  out << Fortran_Write("(a,i6,a)", " => There are ", static_cast<int32_t>(all.size()), " non-parallel vectors")
      << '\n';

  std::vector<Direction> kept;
  if (variant.Planes) {
    kept = all;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const Direction& d = kept[i];
      out << Fortran_Write("(i6,i6,f10.4,a,3f10.4,a)", static_cast<int32_t>(i + 1), Nint(d.Count), d.Length, ": [",
                           d.Mean[0], d.Mean[1], d.Mean[2], "]")
          << '\n';
    }
  } else {
    kept = Strong_Directions(all, out);
  }
  std::vector<Vec3> g(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) g[i] = kept[i].Mean;

  const std::vector<Candidate_Cell> cands = Candidate_Cells(g, variant);
  out << Fortran_Write("(a,i4,a)", " => A total of ", static_cast<int32_t>(cands.size()),
                       " different cells has been found")
      << '\n';
  if (cands.empty()) return;
  std::vector<Distinct_Cell> cells = Distinct_Cells(model, cands, g, variant);
  if (cells.empty()) return;
  Adopt_Best_Cell(model, cells, variant);
  ok = true;
}

/// Indexes every plane whose basis spots are in use; true for the planes indexed.
std::vector<bool> Index_Planes(Viewer_Model_Type& model) {
  std::vector<bool> indexed(static_cast<std::size_t>(std::max(model.N_ED_Planes, 0)), false);
  auto spot_ok = [&](int32_t s) {
    return s >= 1 && Spot_Index(s) < model.Spot_Hkl.size() && Spot_Index(s) < model.Spot_Tag.size();
  };
  for (int32_t p = 0; p < model.N_ED_Planes && p < Max_ED_Planes; ++p) {
    ED_Plane& plane = model.ED_Planes[static_cast<std::size_t>(p)];
    if (!spot_ok(plane.Spot1) || !spot_ok(plane.Spot2) || !model.Spot_Tag[Spot_Index(plane.Spot2)]) continue;
    plane.H1 = model.Spot_Hkl[Spot_Index(plane.Spot1)];
    plane.H2 = model.Spot_Hkl[Spot_Index(plane.Spot2)];
    const Hkl_Vector cross = orvl::Cross_ProductI(plane.H1, plane.H2);
    std::vector<int32_t> reduced;
    orvl::Reduce_Common_Factor(cross, reduced);
    Hkl_Vector& zone = model.ED_Zone_Axes[static_cast<std::size_t>(p)];
    zone = {reduced[0], reduced[1], reduced[2]};
    indexed[static_cast<std::size_t>(p)] = true;
    *model.Console << Fortran_Write("(a,i3,a,3i5,a,3i5,a,3i5,a)", "  Reciprocal plane #", p + 1,
                                    "  basis indices: (", plane.H1[0], plane.H1[1], plane.H1[2], ")  (", plane.H2[0],
                                    plane.H2[1], plane.H2[2], ")    uvw =[", zone[0], zone[1], zone[2], "]")
                   << '\n';
  }
  return indexed;
}

}  // namespace

void Determine_Unit_Cell(Viewer_Model_Type& model, bool& ok) { Run_Cell_Search(model, Spot_Search, ok); }

void Determine_Unit_Cell_Planes(Viewer_Model_Type& model, bool& ok) {
  ok = false;
  if (model.Have_ED_Planes && model.N_ED_Planes <= 0) {
    // Without a plane no basis length limits the vectors of the search.
    kit::Error_Message(" No electron diffraction plane has been read: the cell cannot be searched from planes! ");
    return;
  }
  Run_Cell_Search(model, Plane_Search, ok);
}

void Conventional_Cell_From_Basis(const Viewer_Model_Type& model, float a, float b, float c, float theta_x,
                                  float theta_y, float gamma, const Hkl_Vector& m1, const Hkl_Vector& m2,
                                  const Hkl_Vector& m3, orvl::Cell_Type& conv, Mat3& T, bool& ok, std::string& text) {
  const float cx = orvl::Cos_Deg_sp(theta_x), cy = orvl::Cos_Deg_sp(theta_y);
  const Vec3 e1{a, 0.0f, 0.0f};
  const Vec3 e2{b * orvl::Cos_Deg_sp(gamma), b * orvl::Sin_Deg_sp(gamma), 0.0f};
  const Vec3 e3{c * cx, c * cy, c * std::sqrt(std::max(0.0f, 1.0f - cx * cx - cy * cy))};
  auto real = [](const Hkl_Vector& m) {
    return Vec3{static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2])};
  };
  const Mat3 basis = orvl::Multiply(From_Columns(e1, e2, e3),
                                    orvl::Invert_3x3_Cofactor(From_Columns(real(m1), real(m2), real(m3))));
  std::array<float, 6> par{}, niggli{};
  orvl::Write_UB_Matrix_Params(basis, std::nullopt, &par);
  bool reduced = false;
  ok = Reduce_Cell(model, par, niggli, reduced, conv, T, text);
}

void Index_ED_Planes(Viewer_Model_Type& model) { Index_Planes(model); }

std::vector<Plane_Grid_Row> Calculate_Cell_From_Planes(Viewer_Model_Type& model, bool& ok) {
  std::vector<Plane_Grid_Row> rows;
  Determine_Unit_Cell(model, ok);
  if (!ok) {
    kit::Error_Message(" Problem! The unit cell has not been determined! ");
    return rows;
  }
  const std::vector<bool> indexed = Index_Planes(model);
  for (std::size_t p = 0; p < indexed.size(); ++p) {
    if (!indexed[p]) continue;
    const ED_Plane& plane = model.ED_Planes[p];
    const Hkl_Vector& z = model.ED_Zone_Axes[p];
    rows.push_back({static_cast<int32_t>(p + 1),
                    Fortran_Write("(a,3i4,a,3i4,a)", "(", plane.H1[0], plane.H1[1], plane.H1[2], ")  (", plane.H2[0],
                                  plane.H2[1], plane.H2[2], ")"),
                    Fortran_Write("(a,3i4,a)", "[", z[0], z[1], z[2], "]")});
  }
  return rows;
}

}  // namespace rivelo
