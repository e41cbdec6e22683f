// restraints.cpp
// The soft restraints of a cycle as extra observations of the normal equations: the global
// linear restraints of refined parameters, and per phase the distance, angle and moment
// restraints. Each adds w (target - value) dv/dp to VX and w dv/dp dv/dq to RJAC with the
// weight w = chi2 / sigma^2, and leaves the values and statistics for the cycle listing.
#include "refinement/main/restraints.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/main/lsq_cycle.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {
namespace {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;

constexpr float Reference_Base = 1000000.0f;
constexpr float Rad_To_Deg = static_cast<float>(orvl::Rad_To_Deg);
/// Below this value of sin^2 of a restrained angle (the three atoms on a line) the angle has
/// no derivative: the restraint is evaluated and counted but adds no equation terms.
constexpr float Collinear_Sin2 = 1.0e-6f;

std::int32_t N_Refined(const Model_Type& model, const Lsq_Work_Type& lsq) {
  const auto& vx = lsq.VX;
  return std::clamp<std::int32_t>(model.NPAR_REFINED, 0, vx.Allocated() ? static_cast<std::int32_t>(vx.Upper(0)) : 0);
}

/// Value of refined parameter k; 0 for a number outside the parameters the run holds.
float Value_Of(const Lsq_Work_Type& lsq, std::int32_t k) {
  const auto& valx = lsq.VALX;
  if (k < 0 || !valx.Allocated() || k > valx.Upper(0)) return 0.0f;
  return valx(k);
}

/// The derivatives of one restraint by the refined parameters it depends on, one entry per
/// parameter number (terms of several atom slots on the same number are summed).
class Restraint_Row {
 public:
  explicit Restraint_Row(Run_Type& run) : run_(run) {}
  void Add(std::int32_t k, float d) {
    if (k < 1 || k > N_Refined(run_.Model, run_.Lsq)) return;
    for (auto& t : terms_)
      if (t.first == k) {
        t.second += d;
        return;
      }
    terms_.emplace_back(k, d);
  }
  /// VX(k) += w r d_k and the upper triangle RJAC(k, l) += w d_k d_l, k <= l.
  void Accumulate(float w, float r) const {
    auto& vx = run_.Lsq.VX;
    auto& rjac = run_.Lsq.RJAC;
    for (const auto& [k, dk] : terms_) {
      vx(k) += w * r * dk;
      for (const auto& [l, dl] : terms_)
        if (l >= k) rjac(k, l) += w * dk * dl;
    }
  }

 private:
  Run_Type& run_;
  std::vector<std::pair<std::int32_t, float>> terms_;
};

/// Parameter number and multiplier of slot `slot` of atom `atom`.
std::pair<std::int32_t, float> Slot_Code(const Model_Type& model, std::int32_t atom, std::int32_t slot) {
  const Param_Slot_Type& s = model.ATOM_PARAMS(atom, slot);
  if (model.CODES_SPLIT) return {s.Number, s.Code};
  const Code_Split_Type c = Split_Code(s.Code);
  return {c.Number, c.Multiplier};
}

/// Adds the derivatives `d` by the three slots from `first` on of atom `atom`.
void Add_Atom_Terms(const Model_Type& model, Restraint_Row& row, std::int32_t atom, std::int32_t first, const Vec3& d) {
  for (std::int32_t c = 0; c < 3; ++c) {
    const auto [k, mult] = Slot_Code(model, atom, first + c);
    if (k != 0) row.Add(k, mult * d[static_cast<std::size_t>(c)]);
  }
}

Vec3 Position(const Model_Type& model, std::int32_t atom) {
  const auto& atoms = model.ATOM_PARAMS;
  return {atoms(atom, Atom_Slot::X).Value, atoms(atom, Atom_Slot::Y).Value, atoms(atom, Atom_Slot::Z).Value};
}

/// Direct metric tensor of the phase's current cell.
Mat3 Direct_Metric(const orvl::Cell_Type& cell) {
  const float a = cell.Cell_Len[0], b = cell.Cell_Len[1], c = cell.Cell_Len[2];
  const float ca = orvl::Cos_Deg_sp(cell.Cell_Ang[0]), cb = orvl::Cos_Deg_sp(cell.Cell_Ang[1]),
              cg = orvl::Cos_Deg_sp(cell.Cell_Ang[2]);
  return {{{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}}};
}

Vec3 Times(const Mat3& m, const Vec3& v) {
  Vec3 r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

/// eps R^T v: the derivative by the original position of a quantity given by its image.
Vec3 Back_To_Original(std::int32_t code, const Vec3& v) {
  const Rotation_Type& r = ROTATION_TABLE[static_cast<std::size_t>(std::abs(code) - 1)];
  const float eps = code < 0 ? -1.0f : 1.0f;
  Vec3 out{};
  for (std::size_t j = 0; j < 3; ++j)
    out[j] = eps * (static_cast<float>(r[0][j]) * v[0] + static_cast<float>(r[1][j]) * v[1] +
                    static_cast<float>(r[2][j]) * v[2]);
  return out;
}

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

/// 1 / sqrt(x) with one Newton step.
float Reciprocal_Root(float x) {
  float r = 1.0f / std::sqrt(x);
  return r * (1.5f - 0.5f * x * r * r);
}

/// The running sums of one kind of restraint in a phase.
struct Restraint_Sums {
  float Weighted = 0.0f, Squares = 0.0f, Normalised = 0.0f;
  std::int32_t Count = 0;
  /// Restraint of weight w, residual r and standard deviation sigma.
  void Add(float w, float r, float sigma) {
    Weighted += w * r * r;
    Squares += r * r;
    Normalised += (r / sigma) * (r / sigma);
    ++Count;
  }
  /// The figures the listing prints; all 0 when no restraint of the kind was applied.
  Restraint_Figures_Type Figures() const {
    if (Count == 0) return {};
    const float n = static_cast<float>(Count);
    return {Count, Weighted / n, std::sqrt(Squares / n), Normalised};
  }
};

bool Valid_Code(std::int32_t s) { return s != 0 && std::abs(s) <= static_cast<std::int32_t>(ROTATION_TABLE.size()); }

bool Valid_Atom(std::int32_t atom) { return atom >= 1 && atom <= NATS; }

void Distance_Restraints(Run_Type& run, std::int32_t ph, const Mat3& g, float chi2) {
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(ph);
  const std::int32_t n = std::clamp(d.Items.Dis, 0, NCONST);
  Restraint_Sums sums;
  for (std::int32_t j = 1; j <= n; ++j) {
    const Soft_Distance_Type& r = d.Soft_Distance[static_cast<std::size_t>(j - 1)];
    const std::int32_t a1 = r.Atom[0], a2 = r.Atom[1];
    if (!Valid_Atom(a1) || !Valid_Atom(a2) || !Valid_Code(r.ITnum)) {
      WRITE_MESSAGE(run.Messages, " => Warning distance constraint: " + orvl::Fortran_Write("(i3)", j) + " not applied!");
      continue;
    }
    const float w = chi2 / (r.Sigma * r.Sigma);
    const Vec3 image = Restraint_Image(r.ITnum, r.Translation, Position(run.Model, a2));
    const Vec3 x1 = Position(run.Model, a1);
    const Vec3 delta = {x1[0] - image[0], x1[1] - image[1], x1[2] - image[2]};
    const Vec3 gd = Times(g, delta);
    const float dist = std::sqrt(std::max(0.0f, Dot(delta, gd)));
    run.Cycle.DISTANCE_CALC(j, ph) = dist;
    const float res = r.Distance - dist;
    sums.Add(w, res, r.Sigma);
    if (!(dist > 0.0f)) continue;  // two atoms on one site: the distance has no direction
    const Vec3 d1 = {gd[0] / dist, gd[1] / dist, gd[2] / dist};
    const Vec3 back = Back_To_Original(r.ITnum, d1);
    Restraint_Row row(run);
    Add_Atom_Terms(run.Model, row, a1, Atom_Slot::X, d1);
    Add_Atom_Terms(run.Model, row, a2, Atom_Slot::X, {-back[0], -back[1], -back[2]});
    row.Accumulate(w, res);
  }
  run.Cycle.DISTANCE_FIGURES(ph) = sums.Figures();
}

void Angle_Restraints(Run_Type& run, std::int32_t ph, const Mat3& g, float chi2) {
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(ph);
  const std::int32_t n = std::clamp(d.Items.Ang, 0, NCONST);
  Restraint_Sums sums;
  for (std::int32_t j = 1; j <= n; ++j) {
    const Soft_Angle_Type& r = d.Soft_Angle[static_cast<std::size_t>(j - 1)];
    const std::int32_t a1 = r.Atom[0], a2 = r.Atom[1], a3 = r.Atom[2];
    if (!Valid_Atom(a1) || !Valid_Atom(a2) || !Valid_Atom(a3) || !Valid_Code(r.ITnum[0]) || !Valid_Code(r.ITnum[1])) {
      WRITE_MESSAGE(run.Messages, " => Warning angle constraint: " + orvl::Fortran_Write("(i3)", j) + " not applied!");
      continue;
    }
    const float w = chi2 / (r.Sigma * r.Sigma);
    const Vec3 y2 = Restraint_Image(r.ITnum[0], r.Translation[0], Position(run.Model, a2));
    const Vec3 y3 = Restraint_Image(r.ITnum[1], r.Translation[1], Position(run.Model, a3));
    const Vec3 x1 = Position(run.Model, a1);
    const Vec3 e1 = {x1[0] - y2[0], x1[1] - y2[1], x1[2] - y2[2]};
    const Vec3 e3 = {y3[0] - y2[0], y3[1] - y2[1], y3[2] - y2[2]};
    const Vec3 g1 = Times(g, e1), g3 = Times(g, e3);
    const float l1 = Dot(e1, g1), l3 = Dot(e3, g3);
    if (!(l1 > 0.0f) || !(l3 > 0.0f)) {
      // An end atom on the vertex: no angle is defined.
      WRITE_MESSAGE(run.Messages, " => Warning angle constraint: " + orvl::Fortran_Write("(i3)", j) + " not applied!");
      continue;
    }
    const float r1 = Reciprocal_Root(l1), r3 = Reciprocal_Root(l3);
    const float cosine = Dot(e1, g3) * r1 * r3;
    const float angle = orvl::Acos_Deg_sp(cosine);
    run.Cycle.ANGLE_CALC(j, ph) = angle;
    const float res = r.Angle - angle;
    sums.Add(w, res, r.Sigma);
    const float sin2 = 1.0f - cosine * cosine;
    if (!(sin2 > Collinear_Sin2)) continue;
    // d(theta)/d(cos theta) in degrees, so that derivative, residual and sigma share one unit.
    const float f = -Rad_To_Deg / std::sqrt(sin2);
    Vec3 t1{}, t3{};
    for (std::size_t i = 0; i < 3; ++i) {
      t1[i] = f * (g3[i] * r1 * r3 - cosine * g1[i] * r1 * r1);
      t3[i] = f * (g1[i] * r1 * r3 - cosine * g3[i] * r3 * r3);
    }
    const Vec3 b3 = Back_To_Original(r.ITnum[1], t3);
    const Vec3 b2 = Back_To_Original(r.ITnum[0], {t1[0] + t3[0], t1[1] + t3[1], t1[2] + t3[2]});
    Restraint_Row row(run);
    Add_Atom_Terms(run.Model, row, a1, Atom_Slot::X, t1);
    Add_Atom_Terms(run.Model, row, a2, Atom_Slot::X, {-b2[0], -b2[1], -b2[2]});
    Add_Atom_Terms(run.Model, row, a3, Atom_Slot::X, b3);
    row.Accumulate(w, res);
  }
  run.Cycle.ANGLE_FIGURES(ph) = sums.Figures();
}

void Moment_Restraints(Run_Type& run, std::int32_t ph, std::int32_t first_atom, float chi2) {
  const Phase_Data_Type& d = run.Model.Phase_Data_Set(ph);
  const std::int32_t n = std::clamp(d.Items.Mom, 0, NCONST);
  Restraint_Sums sums;
  const Phase_Kind kind = d.Items.Jbt;
  const bool components = kind == Phase_Kind::Magnetic || kind == Phase_Kind::Crystal_Magnetic;
  const float ca = orvl::Cos_Deg_sp(d.Cell.Cell_Ang[0]), cb = orvl::Cos_Deg_sp(d.Cell.Cell_Ang[1]),
              cg = orvl::Cos_Deg_sp(d.Cell.Cell_Ang[2]);
  const Mat3 g = {{{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}}};
  for (std::int32_t i = 0; i < run.Model.NATM(ph) && n > 0; ++i) {
    const std::int32_t atom = first_atom + i;
    if (!Valid_Atom(atom)) break;
    const Atom_Data_Type& a = run.Model.Atom_Data_Set(atom);
    if (a.Items.N_t == 0 || a.Items.N_t == 2) continue;
    const std::string label = orvl::Pad_Text(a.Label, 6);
    for (std::int32_t m = 1; m <= n; ++m) {
      const Soft_Moment_Type& r = d.Soft_Moment[static_cast<std::size_t>(m - 1)];
      if (orvl::Pad_Text(r.Label, 6) != label) continue;
      const float w = chi2 / (r.Sigma * r.Sigma);
      Restraint_Row row(run);
      float res = 0.0f;
      if (components) {
        const Vec3 mom = {run.Model.ATOM_PARAMS(atom, Atom_Slot::Moment_1).Value, run.Model.ATOM_PARAMS(atom, Atom_Slot::Moment_1 + 1).Value,
                          run.Model.ATOM_PARAMS(atom, Atom_Slot::Moment_1 + 2).Value};
        const Vec3 gm = Times(g, mom);
        const float size = std::sqrt(std::max(0.0f, Dot(mom, gm)));
        res = r.Moment - size;
        sums.Add(w, res, r.Sigma);
        if (!(size > 0.0f)) continue;  // a zero moment has no direction
        Add_Atom_Terms(run.Model, row, atom, Atom_Slot::Moment_1, {gm[0] / size, gm[1] / size, gm[2] / size});
      } else {
        res = r.Moment - run.Model.ATOM_PARAMS(atom, Atom_Slot::Moment_1).Value;
        sums.Add(w, res, r.Sigma);
        const auto [k, mult] = Slot_Code(run.Model, atom, Atom_Slot::Moment_1);
        if (k != 0) row.Add(k, mult);
      }
      row.Accumulate(w, res);
    }
  }
  run.Cycle.MOMENT_FIGURES(ph) = sums.Figures();
}

}  // namespace

Vec3 Restraint_Image(std::int32_t code, const Vec3& t, const Vec3& x) {
  if (!Valid_Code(code)) return x;
  const Rotation_Type& r = ROTATION_TABLE[static_cast<std::size_t>(std::abs(code) - 1)];
  const float eps = code < 0 ? -1.0f : 1.0f;
  Vec3 y{};
  for (std::size_t i = 0; i < 3; ++i)
    y[i] = eps * (static_cast<float>(r[i][0]) * x[0] + static_cast<float>(r[i][1]) * x[1] +
                  static_cast<float>(r[i][2]) * x[2]) +
           t[i];
  return y;
}

float Linear_Restraint_Target(const Lsq_Work_Type& lsq, const Linear_Restraint_Type& r) {
  if (!(r.Value > Reference_Base)) return r.Value;
  const long k = std::lround(static_cast<double>(r.Value) - Reference_Base);
  const auto& valx = lsq.VALX;
  if (k < 1 || !valx.Allocated() || k > valx.Upper(0)) return r.Value;
  return valx(static_cast<std::int32_t>(k));
}

bool RESTRAINTS_PRESENT(const Model_Type& model) {
  for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph) {
    const Phase_Items_Type& it = model.Phase_Data_Set(ph).Items;
    if (it.Dis > 0 || it.Ang > 0 || it.Mom > 0) return true;
  }
  return false;
}

float Restraint_Squares(const Model_Type& model, const Cycle_State_Type& cycle) {
  float sum = 0.0f;
  for (std::int32_t ph = 1; ph <= Model_Phases(model); ++ph)
    sum += cycle.DISTANCE_FIGURES(ph).Squares + cycle.ANGLE_FIGURES(ph).Squares + cycle.MOMENT_FIGURES(ph).Squares;
  if (model.RUN_ITEMS.NLI > 0) sum += cycle.LINEAR_RESTRAINT_SQUARES;
  return sum;
}

void PHASE_RESTRAINTS(Run_Type& run, float chi2) {
  std::int32_t first_atom = 1;
  for (std::int32_t ph = 1; ph <= Model_Phases(run.Model); ++ph) {
    const Phase_Data_Type& d = run.Model.Phase_Data_Set(ph);
    run.Cycle.DISTANCE_FIGURES(ph) = {};
    run.Cycle.ANGLE_FIGURES(ph) = {};
    run.Cycle.MOMENT_FIGURES(ph) = {};
    const Mat3 g = Direct_Metric(d.Cell);
    Distance_Restraints(run, ph, g, chi2);
    Angle_Restraints(run, ph, g, chi2);
    if (d.Items.Mom != 0) Moment_Restraints(run, ph, first_atom, chi2);
    first_atom += std::max(run.Model.NATM(ph), 0);
  }
}

void LINEAR_RESTRAINTS(Run_Type& run, float chi2) {
  run.Cycle.LINEAR_RESTRAINT_SUM = 0.0f;
  run.Cycle.LINEAR_RESTRAINT_SQUARES = 0.0f;
  const std::int32_t nli = std::clamp(run.Model.RUN_ITEMS.NLI, 0, N_LINC);
  for (std::int32_t i = 1; i <= nli; ++i) {
    const Linear_Restraint_Type& r = run.Model.RUN_ITEMS.Linear_Restraints[static_cast<std::size_t>(i - 1)];
    const float t = Linear_Restraint_Target(run.Lsq, r);
    const float w = chi2 / (r.Sigma * r.Sigma);
    const std::int32_t terms = std::clamp(r.Count, 0, 10);
    float v = 0.0f;
    Restraint_Row row(run);
    for (std::int32_t k = 0; k < terms; ++k) {
      const float c = r.Coefficient[static_cast<std::size_t>(k)];
      const std::int32_t p = r.Parameter[static_cast<std::size_t>(k)];
      v += c * Value_Of(run.Lsq, p);
      row.Add(p, c);
    }
    run.Cycle.LINEAR_CALC(i) = v;
    const float res = t - v;
    run.Cycle.LINEAR_RESTRAINT_SUM += w * res * res;
    run.Cycle.LINEAR_RESTRAINT_SQUARES += (res / r.Sigma) * (res / r.Sigma);
    row.Accumulate(w, res);
  }
}

}  // namespace ks
