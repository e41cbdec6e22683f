// maps_calculations_peaks.cpp
// Peak search of a density map: the map scaled to integers, the local maxima found in
// threshold bands from the top, each refined from the quadric through the logarithms
// of its neighbours, moved into the asymmetric unit and listed unless a listed peak
// or one of its images lies within 0.25 angstrom.
#include <algorithm>
#include <cmath>
#include <string>

#include <omp.h>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/maps/maps_calculations_internal.hpp"
#include "library/math/parallel_team.hpp"

namespace orvl {
namespace {

using maps_detail::Frac;
using maps_detail::Wrap_Once;

/// Offsets of the neighbours of the peak test and of the quadric fit: the 6 face and
/// the 12 edge neighbours (the corner neighbours are not used).
struct Offset {
  int32_t a, b, c;
};

/// Neighbours met earlier in the scan order (third index outermost, first innermost):
/// the point must be strictly higher than these.
constexpr std::array<Offset, 9> Earlier{{{-1, 0, 0}, {0, -1, 0}, {-1, -1, 0}, {+1, -1, 0}, {0, 0, -1},
                                         {-1, 0, -1}, {+1, 0, -1}, {0, -1, -1}, {0, +1, -1}}};
/// Neighbours met later: the point must be at least as high.
constexpr std::array<Offset, 9> Later{{{+1, 0, 0}, {0, +1, 0}, {-1, +1, 0}, {+1, +1, 0}, {0, 0, +1},
                                       {-1, 0, +1}, {+1, 0, +1}, {0, -1, +1}, {0, +1, +1}}};

/// Time of the maximum test of one point of the search box on one thread, in nanoseconds
/// (a 128^3 map: some 6 ns a point): what sizes the team of the scan.
constexpr double Scan_Point_Ns = 6.0;

/// Value of the integer map at (i, j, k) + offset, with periodic indices.
int32_t At(const std::vector<int32_t>& imap, const Map_Grid& g, int32_t i, int32_t j, int32_t k, Offset o) {
  const int32_t ii = Wrap_Once(i + o.a, g[0]), jj = Wrap_Once(j + o.b, g[1]), kk = Wrap_Once(k + o.c, g[2]);
  return imap[static_cast<std::size_t>(ii - 1) +
              static_cast<std::size_t>(g[0]) *
                  (static_cast<std::size_t>(jj - 1) + static_cast<std::size_t>(g[1]) * static_cast<std::size_t>(kk - 1))];
}

bool Is_Local_Maximum(const std::vector<int32_t>& imap, const Map_Grid& g, int32_t i, int32_t j, int32_t k) {
  // Away from the faces of the cell no index wraps: the neighbours lie at fixed offsets.
  if (i > 1 && i < g[0] && j > 1 && j < g[1] && k > 1 && k < g[2]) {
    const auto nx = static_cast<std::ptrdiff_t>(g[0]), nxy = nx * static_cast<std::ptrdiff_t>(g[1]);
    const int32_t* at = imap.data() + (i - 1) + nx * (j - 1) + nxy * (k - 1);
    const auto offset = [&](const Offset& o) { return o.a + nx * o.b + nxy * o.c; };
    for (const Offset& o : Earlier)
      if (!(at[0] > at[offset(o)])) return false;
    for (const Offset& o : Later)
      if (!(at[0] >= at[offset(o)])) return false;
    return true;
  }
  const int32_t v = At(imap, g, i, j, k, {0, 0, 0});
  for (const Offset& o : Earlier)
    if (!(v > At(imap, g, i, j, k, o))) return false;
  for (const Offset& o : Later)
    if (!(v >= At(imap, g, i, j, k, o))) return false;
  return true;
}

/// y rounded to the nearest integer, halves away from zero, as std::lround and the cast
/// give it, without the library call where |y| < 2^23: there the truncated value and
/// the fraction left are exact.
int32_t Round_Half_Away(float y) {
  if (std::fabs(y) < 8388608.0f) {
    const int32_t i = static_cast<int32_t>(y);
    const float f = y - static_cast<float>(i);
    return i + static_cast<int32_t>(f >= 0.5f) - static_cast<int32_t>(f <= -0.5f);
  }
  return static_cast<int32_t>(std::lround(y));
}

/// The map scaled so that its largest magnitude is 1000, rounded halves away from zero
/// (absolute values with `absolute`); empty when the map is all zeros.
std::vector<int32_t> Integer_Map(const Map_Array_Type& rho, bool absolute) {
  const int32_t nz = rho.Extent[2];
  const std::size_t plane = static_cast<std::size_t>(rho.Extent[0]) * static_cast<std::size_t>(rho.Extent[1]);
  // A rounding a value, a few nanoseconds: threads only for large maps.
  const int team = Team_For_Work(3.0 * static_cast<double>(rho.Size()), omp_get_max_threads());
  // The extremes as taken one value after the other from the first (a tie keeps the value
  // held, a NaN is passed over): plane by plane from the first value, then the planes'
  // extremes in plane order, which gives the same on any number of threads.
  std::vector<std::array<float, 2>> extremes(static_cast<std::size_t>(std::max(nz, 0)));
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < nz; ++k) {
    const float* v = rho.Values.data() + static_cast<std::size_t>(k) * plane;
    float mx = rho.Values[0], mn = rho.Values[0];
    for (std::size_t p = 0; p < plane; ++p) {
      mx = std::max(mx, v[p]);
      mn = std::min(mn, v[p]);
    }
    extremes[static_cast<std::size_t>(k)] = {mx, mn};
  }
  float mx = rho.Values[0], mn = rho.Values[0];
  for (const auto& [high, low] : extremes) {
    mx = std::max(mx, high);
    mn = std::min(mn, low);
  }
  const float top = std::max(mx, std::fabs(mn));
  if (!(top > 0.0f)) return {};
  const float scale = 1000.0f / top;
  std::vector<int32_t> imap(rho.Size());
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < nz; ++k)
    for (std::size_t p = static_cast<std::size_t>(k) * plane; p < static_cast<std::size_t>(k + 1) * plane; ++p) {
      const int32_t v = Round_Half_Away(rho.Values[p] * scale);
      imap[p] = absolute ? std::abs(v) : v;
    }
  return imap;
}

/// First and last index of the search box along an axis of n points.
std::array<int32_t, 2> Box_Range(float lo, float hi, int32_t n) {
  const auto nint = [](float v) { return static_cast<int32_t>(std::lround(v)); };
  const float fn = static_cast<float>(n);
  const int32_t s = lo >= 0.0f ? nint(lo * fn) + 1 : nint(lo * fn);
  const int32_t e = std::min(n, nint(hi * fn) + 1);
  return {s, e};
}

Real_Vector_3 Image(const Sym_Op_Type& op, const Real_Vector_3& p) {
  Real_Vector_3 x = Apply_Sym_Op(op, p);
  for (float& c : x) c = Frac(c);
  return x;
}

/// The candidate's first image inside the asymmetric unit (the last image when none is).
Real_Vector_3 To_Asymmetric_Unit(const Real_Vector_3& p, const Space_Group_Type& spg) {
  Real_Vector_3 x = p;
  const auto& lo = spg.Asym_Unit[0];
  const auto& hi = spg.Asym_Unit[1];
  for (int32_t n = 0; n < spg.Multiplicity; ++n) {
    x = Image(spg.Sym_Ops[static_cast<std::size_t>(n)], p);
    bool inside = true;
    for (int a = 0; a < 3; ++a) inside = inside && lo[a] <= x[a] && x[a] <= hi[a] + 1.0e-5f;
    if (inside) return x;
  }
  return x;
}

bool Group_Usable(const Space_Group_Type& spg, const char* routine) {
  if (spg.Multiplicity < 1 || spg.Sym_Ops.size() < static_cast<std::size_t>(spg.Multiplicity)) {
    Set_Maps_Error(std::string(routine) + ": the space group has no symmetry operators");
    return false;
  }
  return true;
}

bool List_Usable(const Real_Matrix_Type& pklist, int32_t npeaks, const char* routine) {
  if (pklist.Rows < 4) {
    Set_Maps_Error(std::string(routine) + ": the peak list has fewer than 4 rows");
    return false;
  }
  if (npeaks < 0 || npeaks > pklist.Columns) {
    Set_Maps_Error(std::string(routine) + ": the peak count " + std::to_string(npeaks) +
                   " is outside the peak list of " + std::to_string(pklist.Columns) + " columns");
    return false;
  }
  return true;
}

/// The list update once the candidate is in the asymmetric unit.
void Append_If_Unique(const std::array<float, 4>& cand, const Space_Group_Type& spg, const Cell_Type& cell,
                      int32_t& npeaks, Real_Matrix_Type& pklist) {
  const Atom_Vector c{cand[0], cand[1], cand[2]};
  for (int32_t n = 0; n < npeaks; ++n) {
    const Real_Vector_3 q{pklist(0, n), pklist(1, n), pklist(2, n)};
    for (int32_t m = 0; m < spg.Multiplicity; ++m)
      if (Distance_Fractional(Image(spg.Sym_Ops[static_cast<std::size_t>(m)], q), c, cell) <= 0.25f) return;
  }
  if (npeaks >= pklist.Columns) {
    Set_Maps_Error("Add_Unique_Peak: the peak list is full (" + std::to_string(pklist.Columns) + " peaks)");
    return;
  }
  for (int r = 0; r < 4; ++r) pklist(r, npeaks) = cand[static_cast<std::size_t>(r)];
  ++npeaks;
}

}  // namespace

std::array<float, 3> Peak_Position(const std::vector<int32_t>& imap, const Map_Grid& g, int32_t i, int32_t j,
                                   int32_t k) {
  const auto L = [&](int32_t a, int32_t b, int32_t c) {
    return std::log(static_cast<float>(std::max(1, At(imap, g, i, j, k, {a, b, c}))));
  };
  // Least-squares quadric through the centre, the face and the edge neighbours, in
  // grid steps; its gradient terms, cross terms and curvatures in closed form.
  float bx = 0.0f, by = 0.0f, bz = 0.0f;
  for (int32_t s = -1; s <= 1; s += 2) {
    bx += static_cast<float>(s) * (L(s, 0, 0) + L(s, -1, 0) + L(s, 1, 0) + L(s, 0, -1) + L(s, 0, 1));
    by += static_cast<float>(s) * (L(0, s, 0) + L(-1, s, 0) + L(1, s, 0) + L(0, s, -1) + L(0, s, 1));
    bz += static_cast<float>(s) * (L(0, 0, s) + L(-1, 0, s) + L(1, 0, s) + L(0, -1, s) + L(0, 1, s));
  }
  bx /= 10.0f;
  by /= 10.0f;
  bz /= 10.0f;
  const float cxy = (L(-1, -1, 0) - L(1, -1, 0) - L(-1, 1, 0) + L(1, 1, 0)) / 4.0f;
  const float cxz = (L(-1, 0, -1) - L(1, 0, -1) - L(-1, 0, 1) + L(1, 0, 1)) / 4.0f;
  const float cyz = (L(0, -1, -1) - L(0, 1, -1) - L(0, -1, 1) + L(0, 1, 1)) / 4.0f;
  const float l0 = L(0, 0, 0);
  const float fx = L(-1, 0, 0) + L(1, 0, 0), fy = L(0, -1, 0) + L(0, 1, 0), fz = L(0, 0, -1) + L(0, 0, 1);
  const float exy = L(-1, -1, 0) + L(1, -1, 0) + L(-1, 1, 0) + L(1, 1, 0);
  const float exz = L(-1, 0, -1) + L(1, 0, -1) + L(-1, 0, 1) + L(1, 0, 1);
  const float eyz = L(0, -1, -1) + L(0, 1, -1) + L(0, -1, 1) + L(0, 1, 1);
  const float hxx = (fx - 10.0f * l0 - 6.0f * (fy + fz) + 5.0f * (exy + exz) - 2.0f * eyz) / 21.0f;
  const float hyy = (fy - 10.0f * l0 - 6.0f * (fx + fz) + 5.0f * (exy + eyz) - 2.0f * exz) / 21.0f;
  const float hzz = (fz - 10.0f * l0 - 6.0f * (fx + fy) + 5.0f * (exz + eyz) - 2.0f * exy) / 21.0f;
  // Cramer's rule for H s = -b.
  const auto det3 = [](float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32,
                       float a33) {
    return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
  };
  const float det = det3(hxx, cxy, cxz, cxy, hyy, cyz, cxz, cyz, hzz);
  std::array<float, 3> s{
      det3(-bx, cxy, cxz, -by, hyy, cyz, -bz, cyz, hzz) / det,
      det3(hxx, -bx, cxz, cxy, -by, cyz, cxz, -bz, hzz) / det,
      det3(hxx, cxy, -bx, cxy, hyy, -by, cxz, cyz, -bz) / det,
  };
  bool keep = true;
  for (float v : s) keep = keep && std::isfinite(v) && std::fabs(v) <= 1.0f;
  if (!keep) s = {0.0f, 0.0f, 0.0f};
  const std::array<int32_t, 3> idx{i, j, k};
  std::array<float, 3> x{};
  for (int a = 0; a < 3; ++a) {
    const float n = static_cast<float>(g[static_cast<std::size_t>(a)]);
    x[static_cast<std::size_t>(a)] =
        Frac(static_cast<float>(idx[static_cast<std::size_t>(a)] - 1) / n + s[static_cast<std::size_t>(a)] / n);
  }
  for (float& c : x)
    if (std::fabs(c) <= 0.001f) c = 0.0f;
  for (float& c : x)
    if (std::fabs(c - 1.0f) <= 0.001f) c = 0.0f;
  return x;
}

void Add_Unique_Peak(const std::array<float, 4>& candidate, const Space_Group_Type& spg, const Cell_Type& cell,
                     int32_t& npeaks, Real_Matrix_Type& pklist) {
  if (!Group_Usable(spg, "Add_Unique_Peak") || !List_Usable(pklist, npeaks, "Add_Unique_Peak")) return;
  const Real_Vector_3 p = To_Asymmetric_Unit({candidate[0], candidate[1], candidate[2]}, spg);
  Append_If_Unique({p[0], p[1], p[2], candidate[3]}, spg, cell, npeaks, pklist);
}

void SEARCH_PEAKS(const Map_Array_Type& rho, const Space_Group_Type& spg, const Cell_Type& cell, int32_t& npeaks,
                  Real_Matrix_Type& pklist, bool absolute) {
  Clear_Maps_Error();
  const int32_t wanted = npeaks;
  if (!Group_Usable(spg, "SEARCH_PEAKS")) {
    npeaks = 0;
    return;
  }
  if (!List_Usable(pklist, wanted, "SEARCH_PEAKS") || wanted < 1) {
    if (wanted < 1) Set_Maps_Error("SEARCH_PEAKS: the number of peaks wanted must be at least 1");
    npeaks = 0;
    return;
  }
  std::fill(pklist.Elements.begin(), pklist.Elements.end(), 0.0f);
  npeaks = 0;
  if (rho.Size() == 0 || rho.Values.size() < rho.Size()) return;
  const std::vector<int32_t> imap = Integer_Map(rho, absolute);
  if (imap.empty()) return;
  const Map_Grid g = rho.Extent;
  std::array<std::array<int32_t, 2>, 3> box{};
  for (int a = 0; a < 3; ++a)
    box[static_cast<std::size_t>(a)] =
        Box_Range(spg.Asym_Unit[0][static_cast<std::size_t>(a)], spg.Asym_Unit[1][static_cast<std::size_t>(a)],
                  g[static_cast<std::size_t>(a)]);
  // The box is scanned at falling thresholds, 1000 down to 0 in steps of 10, and every
  // local maximum above the threshold is offered in the order of the scan. The local
  // maxima of the box, in that order, are found once: each threshold then goes over them.
  struct Maximum {
    int32_t i, j, k, v;
  };
  // The planes of the box go to the threads in runs, each plane's maxima kept apart and
  // joined in plane order afterwards: the same list on any number of threads.
  const int32_t planes = std::max(box[2][1] - box[2][0] + 1, 0);
  std::vector<std::vector<Maximum>> plane_maxima(static_cast<std::size_t>(planes));
  const double box_points = static_cast<double>(planes) * std::max(box[1][1] - box[1][0] + 1, 0) *
                            std::max(box[0][1] - box[0][0] + 1, 0);
  const int team =
      std::min(Team_For_Large_Work(Scan_Point_Ns * box_points, omp_get_max_threads()), std::max(planes, 1));
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t q = 0; q < planes; ++q) {
    std::vector<Maximum>& found = plane_maxima[static_cast<std::size_t>(q)];
    const int32_t kk = box[2][0] + q;
    for (int32_t jj = box[1][0]; jj <= box[1][1]; ++jj)
      for (int32_t ii = box[0][0]; ii <= box[0][1]; ++ii) {
        const int32_t i = Wrap_Once(ii, g[0]), j = Wrap_Once(jj, g[1]), k = Wrap_Once(kk, g[2]);
        const int32_t v = At(imap, g, i, j, k, {0, 0, 0});
        if (v > 0 && Is_Local_Maximum(imap, g, i, j, k)) found.push_back({i, j, k, v});
      }
  }
  std::vector<Maximum> maxima;
  for (const std::vector<Maximum>& found : plane_maxima) maxima.insert(maxima.end(), found.begin(), found.end());
  for (int32_t t = 1000; t >= 0; t -= 10)
    for (const Maximum& m : maxima) {
      if (!(m.v > t)) continue;
      const std::array<float, 3> x = Peak_Position(imap, g, m.i, m.j, m.k);
      const Real_Vector_3 p = To_Asymmetric_Unit({x[0], x[1], x[2]}, spg);
      Append_If_Unique({p[0], p[1], p[2], rho(m.i, m.j, m.k)}, spg, cell, npeaks, pklist);
      if (npeaks == wanted) return;
    }
}

}  // namespace orvl
