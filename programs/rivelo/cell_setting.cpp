// cell_setting.cpp
// The crystal's space group carried into the cell that the cell search found: the integer
// basis change that turns the cell the model held into the found one (found from their
// metrics, the spots keeping no trace of the old axes), the group's operators in the new
// basis, and the found cell held to the metric that the group imposes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/rivelo/viewer_model.hpp"

namespace rivelo {

namespace {

using Metric = std::array<std::array<double, 3>, 3>;
using Index = std::array<int32_t, 3>;

Metric Metric_Of(const orvl::Cell_Type& cell) {
  Metric g{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) g[i][j] = cell.GD[i][j];
  return g;
}

double Dot(const Index& u, const Index& v, const Metric& g) {
  double s = 0.0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += u[i] * g[i][j] * v[j];
  return s;
}

int32_t Determinant(const Index& a, const Index& b, const Index& c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Lattice vectors of the old cell searched for each new axis, and the tolerances of the
// match (the found cell comes from measured spots).
constexpr int32_t Search_Range = 3;
constexpr double Length_Tolerance = 0.03;  // relative
constexpr double Cosine_Tolerance = 0.035; // about 2 degrees

/// The rows of P (new axis i = sum over j of P[i][j] old axis j), determinant +1, whose
/// metric is nearest to the found cell's; none when no such basis matches.
std::optional<std::array<Index, 3>> Basis_Change(const Metric& g_old, const Metric& g_new) {
  std::array<std::vector<std::pair<Index, double>>, 3> candidates;
  for (int32_t u = -Search_Range; u <= Search_Range; ++u)
    for (int32_t v = -Search_Range; v <= Search_Range; ++v)
      for (int32_t w = -Search_Range; w <= Search_Range; ++w) {
        const Index x{u, v, w};
        if (u == 0 && v == 0 && w == 0) continue;
        const double length = std::sqrt(Dot(x, x, g_old));
        for (std::size_t i = 0; i < 3; ++i) {
          const double want = std::sqrt(g_new[i][i]);
          const double miss = std::fabs(length - want) / want;
          if (miss <= Length_Tolerance) candidates[i].push_back({x, miss});
        }
      }
  std::optional<std::array<Index, 3>> best;
  double best_miss = std::numeric_limits<double>::max();
  const auto cosine = [](double dot, double a, double b) { return dot / std::sqrt(a * b); };
  for (const auto& [a, ma] : candidates[0])
    for (const auto& [b, mb] : candidates[1]) {
      const double c_ab = std::fabs(cosine(Dot(a, b, g_old), Dot(a, a, g_old), Dot(b, b, g_old)) -
                                    cosine(g_new[0][1], g_new[0][0], g_new[1][1]));
      if (c_ab > Cosine_Tolerance) continue;
      for (const auto& [c, mc] : candidates[2]) {
        if (Determinant(a, b, c) != 1) continue;
        const double c_ac = std::fabs(cosine(Dot(a, c, g_old), Dot(a, a, g_old), Dot(c, c, g_old)) -
                                      cosine(g_new[0][2], g_new[0][0], g_new[2][2]));
        const double c_bc = std::fabs(cosine(Dot(b, c, g_old), Dot(b, b, g_old), Dot(c, c, g_old)) -
                                      cosine(g_new[1][2], g_new[1][1], g_new[2][2]));
        if (c_ac > Cosine_Tolerance || c_bc > Cosine_Tolerance) continue;
        const double miss = ma + mb + mc + c_ab + c_ac + c_bc;
        if (miss < best_miss) {
          best_miss = miss;
          best = std::array<Index, 3>{a, b, c};
        }
      }
    }
  return best;
}

/// The cell whose metric is the mean of R^T G R over the rotations of `group`: the found
/// cell with the lengths and angles that the group holds equal or right made so.
void Hold_Cell_To_Group(orvl::Cell_Type& cell, const orvl::Space_Group_Type& group) {
  const Metric g = Metric_Of(cell);
  Metric s{};
  const int32_t n = std::min(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
  if (n <= 0) return;
  for (int32_t k = 0; k < n; ++k) {
    const orvl::Int_Matrix_3x3& r = group.Sym_Ops[static_cast<std::size_t>(k)].Rotation;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        double t = 0.0;
        for (std::size_t p = 0; p < 3; ++p)
          for (std::size_t q = 0; q < 3; ++q) t += r[p][i] * g[p][q] * r[q][j];
        s[i][j] += t / n;
      }
  }
  orvl::Cell_Vector lengths{}, angles{};
  for (std::size_t i = 0; i < 3; ++i) lengths[i] = static_cast<float>(std::sqrt(s[i][i]));
  const auto angle = [&](std::size_t i, std::size_t j) {
    const double c = std::clamp(s[i][j] / std::sqrt(s[i][i] * s[j][j]), -1.0, 1.0);
    // Right angles come out within rounding of 90: they are made exactly so.
    return std::fabs(c) < 1.0e-6 ? 90.0f : static_cast<float>(std::acos(c) * 180.0 / M_PI);
  };
  angles = {angle(1, 2), angle(0, 2), angle(0, 1)};
  orvl::Cell_Type held;
  orvl::Set_Cell_Metrics(lengths, angles, held, cell.CarType);
  if (!orvl::Cell_Error()) cell = held;
}

}  // namespace

bool Carry_Group_Into_Found_Cell(Viewer_Model_Type& model, const orvl::Cell_Type& old_cell, std::string& message) {
  message.clear();
  if (model.SpG.Multiplicity <= 0 || old_cell.Cell_Len[0] <= 0.0f) return false;
  const std::optional<std::array<Index, 3>> p = Basis_Change(Metric_Of(old_cell), Metric_Of(model.Cells[0]));
  const std::string old_symbol = orvl::Strip_Text(model.SpG.HM_Symbol);
  if (!p) {
    message = " => The cell found is no basis of the lattice of the cell read: the space group " + old_symbol +
              " is no longer used";
    orvl::Set_SpaceGroup("P 1", model.SpG);
    return false;
  }
  orvl::Real_Matrix_3x3 m{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = static_cast<float>((*p)[i][j]);
  orvl::Space_Group_Type group;
  orvl::similar_SG(m, orvl::Real_Vector_3{}, model.SpG, group);
  if (orvl::Symmetry_Error() || group.Multiplicity != model.SpG.Multiplicity) {
    message = " => The space group " + old_symbol + " could not be carried into the cell found: it is no longer used";
    orvl::Set_SpaceGroup("P 1", model.SpG);
    return false;
  }
  model.SpG = group;
  Hold_Cell_To_Group(model.Cells[0], model.SpG);
  // The reflections are indexed in the found cell too: h' = P h.
  for (orvl::Hkl_Refl_Type& r : model.Refl_List.Ref) {
    const Index h{r.H[0], r.H[1], r.H[2]};
    for (std::size_t i = 0; i < 3; ++i) r.H[i] = (*p)[i][0] * h[0] + (*p)[i][1] * h[1] + (*p)[i][2] * h[2];
  }
  if (model.Refl_List.NRef > 0) Set_Index_Ranges(model);
  // And the atoms: x' = (P^T)^-1 x, P being whole with determinant 1.
  const std::array<Index, 3>& q = *p;
  const auto cofactor = [&q](std::size_t i, std::size_t j) {
    const std::size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    return q[i1][j1] * q[i2][j2] - q[i1][j2] * q[i2][j1];
  };
  for (orvl::Atom_Site_Type& a : model.Atoms.Atoms) {
    const std::array<float, 3> x{a.Pos[0], a.Pos[1], a.Pos[2]};
    // (P^T)^-1 = (P^-1)^T, whose row i is column i of P^-1: the cofactors of row i of P.
    for (std::size_t i = 0; i < 3; ++i)
      a.Pos[i] = static_cast<float>(cofactor(i, 0)) * x[0] + static_cast<float>(cofactor(i, 1)) * x[1] +
                 static_cast<float>(cofactor(i, 2)) * x[2];
  }
  std::string change;
  orvl::Setting_Change_Text(m, orvl::Real_Vector_3{}, change);
  message = " => Space group in the cell found: " + orvl::Strip_Text(model.SpG.HM_Symbol) + "   (" +
            orvl::Strip_Text(change) + ")";
  return true;
}

}  // namespace rivelo
