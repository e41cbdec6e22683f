// intensity_corrections.cpp
// Preferred orientation, temperature, microabsorption, absorption and extinction factors.
#include "refinement/profile/intensity_corrections.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "refinement/profile/broadening.hpp"
#include "refinement/profile/geometric_factor.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/profile_listing.hpp"

namespace ks {

namespace {

// cos^2 of the angle between the reflection x (|x|^2 = q) and texture axis `axis`.
float Cos2_Alpha(const Phase_Settings_Type& ph, const std::array<float, 3>& x, float q, std::int32_t axis) {
  return Cos2_To_Axis(ph.Metric, x, q, ph.PO_Axes[axis]);
}

// The equivalents R^T H of the reflection under the first n_op operators.
std::vector<std::array<float, 3>> Equivalents(const Phase_Settings_Type& ph, const std::array<float, 3>& h) {
  // Without an explicit operator list, Centred multiplies the count, and a product of 0 stands for
  // twice the operators: Num_Ops = 4 gives 4 for Centred = 1 and 8 for Centred = 0. The clamp then
  // limits the count to the rotations really stored.
  std::int32_t n = ph.Explicit_Operators ? ph.Num_Ops : ph.Centred * ph.Num_Ops;
  if (n == 0) n = 2 * ph.Num_Ops;
  n = std::clamp(n, 1, std::max<std::int32_t>(1, static_cast<std::int32_t>(ph.Rotations.size())));
  std::vector<std::array<float, 3>> e;
  // The list returned is never empty, here or below where n is at least 1; March_Dollase divides
  // by its size.
  if (ph.Rotations.empty()) {
    e.push_back(h);
    return e;
  }
  for (std::int32_t o = 0; o < n; ++o) {
    const auto& r = ph.Rotations[static_cast<std::size_t>(o)];
    std::array<float, 3> v{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) v[i] += static_cast<float>(r[j][i]) * h[j];
    e.push_back(v);
  }
  return e;
}

// h^(-3/2) and its derivative with respect to g of the March-Dollase term at cos^2 = c;
// `size` is what the two parts of the derivative add to before they cancel.
void March_Term(float g, float c, float& v, float& dv, float& size) {
  // The absolute value keeps h from being pushed down when rounding lifts c just above 1. g must
  // not be 0. For g = 1, h = 1 and the term is 1, which means no texture; for g = 0.5 and c = 1, h
  // = 0.25, y = 2, v = 8 and dv = -48.
  const float ac = std::fabs(1.0f - c);
  const float h = g * g * c + ac / g;
  const float y = Rsqrt_Newton(h);
  v = y * y * y;
  const float y5 = y * y * y * y * y;
  dv = -1.5f * (2.0f * g * c - ac / (g * g)) * y5;
  size = 1.5f * (std::fabs(2.0f * g * c) + ac / (g * g)) * y5;
}

// A sum of `terms` derivative terms whose parts add to `size` and that cancel to no more than
// their rounding is zero: the equivalents of a cubic reflection at g = 1 are one example. What
// the rounding leaves would give the normal equations a column of noise, and the parameter
// shifts of any size.
float Cancelled_To_Zero(float sum, float size, std::size_t terms) {
  // The threshold grows with the number of terms and with their size before cancelling. At g = 1
  // each term is -1.5 (3c - 1), which sums to zero when the mean of c is 1/3. For 24 such
  // equivalents size is 48, so anything up to about 32 * 1.2e-7 * 48 = 1.8e-4 counts as zero.
  const float rounding = static_cast<float>(terms + 8) * std::numeric_limits<float>::epsilon() * size;
  return std::fabs(sum) <= rounding ? 0.0f : sum;
}

// The March-Dollase average over the equivalents for axis `axis` and parameter g; with
// `wright`, each term is replaced by its average over the azimuth.
void March_Dollase(const Phase_Settings_Type& ph, const std::vector<std::array<float, 3>>& eq, float q,
                   std::int32_t axis, float g, bool wright, float s, float& m, float& dm) {
  m = dm = 0.0f;
  float size = 0.0f;
  std::size_t terms = 0;
  // With `wright` the step count must be at least 1; otherwise no term is added and the average
  // comes out as 0.
  const std::int32_t nsteps = ph.N_Int_Steps;
  for (const auto& x : eq) {
    const float c = Cos2_Alpha(ph, x, q, axis);
    float v = 0.0f, dv = 0.0f, sv = 0.0f;
    if (!wright) {
      March_Term(g, c, v, dv, sv);
      ++terms;
    } else if (nsteps >= 1) {
      const float s2 = s * s;
      for (std::int32_t l = 1; l <= nsteps; ++l) {
        // The steps run from 2 pi / nsteps to 2 pi, so the full circle is covered and its start is
        // not counted twice.
        const float phi = 6.2831853f * static_cast<float>(l) / static_cast<float>(nsteps);
        const float cp = std::cos(phi);
        // The cos^2 seen at this azimuth. For s = 1 the first product vanishes and cl = c at every
        // step, which is the plain March-Dollase term.
        const float cl = std::fabs(1.0f - c) * std::fabs(1.0f - s2) * cp * cp + s2 * c;
        float tv = 0.0f, tdv = 0.0f, ts = 0.0f;
        March_Term(g, cl, tv, tdv, ts);
        v += tv;
        dv += tdv;
        sv += ts;
        ++terms;
      }
      // Value, derivative and size are averaged alike, so that size stays on the scale of dv in
      // the cancellation test below.
      v /= static_cast<float>(nsteps);
      dv /= static_cast<float>(nsteps);
      sv /= static_cast<float>(nsteps);
    }
    m += v;
    dm += dv;
    size += sv;
  }
  const float n = static_cast<float>(eq.size());
  m /= n;
  // The test is made on the sum, before the division, because size and terms also describe the
  // sum.
  dm = Cancelled_To_Zero(dm, size, terms) / n;
}

// True when the orientation factor can be left at 1: both parameters are zero and neither is
// refined. A zero parameter that is being refined still has to be evaluated, or it would have no
// derivative. Intensity_Correction repeats this test, so value and derivatives are left out
// together.
bool Texture_Skipped(Orientation_Model nor, const Correction_Params_Type& cp, Data_Kind kind) {
  return std::fabs(cp.Pref1.Value) < 1e-7f && cp.Pref1.Ref.Number == 0 && std::fabs(cp.Pref2.Value) < 1e-7f &&
         cp.Pref2.Ref.Number == 0 && (kind == Data_Kind::Energy || Uses_Pref_Parameters(nor));
}

// Time-of-flight absorption A and d(ln A)/d(TOF_Abs1), d(ln A)/d(TOF_Abs2).
float Tof_Absorption(const std::array<float, 10>& k, std::int32_t model, float a1, float a2, float lambda, float& d1,
                     float& d2) {
  d1 = d2 = 0.0f;
  switch (model) {
    case 1: {
      const float m = a1 * lambda + a2;
      float a = 0.0f, da = 0.0f;
      // For small m the quotient (1 - exp(-2m)) / (2m) loses its digits and is 0/0 at m = 0; the
      // series gives a = 1 and da = -1 there. Negative m takes the series too. For m = 1 the
      // quotient is (1 - 0.135) / 2 = 0.432.
      if (m > 0.001f) {
        const float e = std::exp(-2.0f * m);
        a = (1.0f - e) / (2.0f * m);
        da = (2.0f * m * e - (1.0f - e)) / (2.0f * m * m);
      } else {
        a = 1.0f - m + 2.0f * m * m / 3.0f;
        da = -1.0f + 4.0f * m / 3.0f;
      }
      d1 = da / a * lambda;
      d2 = da / a;
      return a;
    }
    case 2: {
      const float x = a1 * lambda;
      d1 = -(k[0] + 2.0f * k[1] * x) * lambda;
      return std::exp(-(k[0] + k[1] * x) * x);
    }
    case 3:
      d1 = -lambda;
      return std::exp(-a1 * lambda);
    case 4: {
      const float x = a1 * lambda;
      // Same division at 3 as in Cylinder_Iabscor4, with the coefficients computed beforehand. The
      // polynomial in d1 is the derivative of the exponent, so a change to one has to be carried
      // into the other.
      if (x < 3.0f) {
        d1 = -(k[2] + x * (2.0f * k[3] + x * (3.0f * k[4] + 4.0f * x * k[5]))) * lambda;
        return std::exp(-x * (k[2] + x * (k[3] + x * (k[4] + x * k[5]))));
      }
      // At x = 3 base is 1 and a = k[6]; for larger x the power law falls towards k[9].
      const float base = 1.0f + k[7] * (x - 3.0f);
      const float a = k[9] + (k[6] - k[9]) / std::pow(base, k[8]);
      const float da = -(k[6] - k[9]) * k[8] * k[7] * std::pow(base, -k[8] - 1.0f);
      d1 = da / a * lambda;
      return a;
    }
    // Other model numbers mean no absorption: factor 1 and both derivatives still 0.
    default:
      return 1.0f;
  }
}

// Sabine's extinction E and d(ln E)/d(ExtTOF).
float Tof_Extinction(float ext, float f2, float lambda, float volume, float sin2, float& dlne) {
  dlne = 0.0f;
  // Written as a negation so that a NaN also returns 1. The derivative is 0 on this path, so a
  // coefficient at zero or below gives the refinement no slope to move it.
  if (!(ext > 0.0f) || volume == 0.0f) return 1.0f;
  const float lv = lambda / volume;
  const float x = ext * f2 * lv * lv;
  // eb is the Bragg part and el the Laue part; both tend to 1 as x goes to 0. The Laue part has
  // one series for small x and an asymptotic one from x = 1 on, and each del is the derivative of
  // the el next to it.
  const float eb = Rsqrt_Newton(1.0f + x);
  const float deb = -0.5f * eb * eb * eb;
  float el = 0.0f, del = 0.0f;
  if (x < 1.0f) {
    el = 1.0f - x / 2.0f + x * x / 4.0f - 5.0f * x * x * x / 48.0f;
    del = -0.5f + x / 2.0f - 15.0f * x * x / 48.0f;
  } else {
    const float r = 1.0f / std::sqrt(x), ix = 1.0f / x;
    el = 0.7978846f * r * (1.0f - ix / 8.0f - 3.0f * ix * ix / 128.0f - 15.0f * ix * ix * ix / 1024.0f);
    del = 0.7978846f * r * ix *
          (-0.5f + 3.0f / 16.0f * ix + 15.0f / 256.0f * ix * ix + 105.0f / 2048.0f * ix * ix * ix);
  }
  // sin^2 theta weights the two parts: pure Laue at 0, pure Bragg at 1.
  const float e = el + (eb - el) * sin2;
  const float de = del + (deb - del) * sin2;
  // x is proportional to ext, so dx/d(ext) = x / ext; dividing by e turns the result into a
  // logarithmic derivative.
  dlne = e != 0.0f ? de * x / ext / e : 0.0f;
  return e;
}

}  // namespace

Texture_Type Texture_Factor(Data_Kind kind, Orientation_Model nor, const Phase_Settings_Type& ph,
                            const Correction_Params_Type& cp, const Correction_Reflection_Type& r) {
  Texture_Type t;
  // A default Texture_Type is the neutral answer: T = 1 and all derivatives 0.
  if (Texture_Skipped(nor, cp, kind)) return t;
  const float g1 = cp.Pref1.Value, g2 = cp.Pref2.Value;
  switch (nor) {
    case Orientation_Model::Exponential: {
      const float c = Cos2_Alpha(ph, r.H, r.Q, 0);
      const float thr = kind == Data_Kind::Energy ? 1e-7f : 1e-8f;
      // This is (pi/2)^2, the squared angle for a reflection at right angles to the axis, where
      // the quotient (1 - c) / c below would divide by zero. For c = 0.5 the angle is pi/4 and a =
      // 0.617.
      float a = 2.4674013f;
      if (std::fabs(c) >= thr) {
        const float al = std::atan(std::sqrt(std::fabs((1.0f - c) / c)));
        a = al * al;
      }
      const float e = std::exp(g1 * a);
      // g2 is the share without texture: g2 = 1 gives T = 1 whatever g1 is. The March-Dollase case
      // mixes in the same way.
      t.T = g2 + (1.0f - g2) * e;
      t.dG1 = a * (1.0f - g2) * e;
      t.dG2 = 1.0f - e;
      return t;
    }
    case Orientation_Model::March_Dollase: {
      // Energy data use the one reflection given; the other kinds average over its symmetry
      // equivalents.
      const auto eq = kind == Data_Kind::Energy ? std::vector<std::array<float, 3>>{r.H} : Equivalents(ph, r.H);
      float m = 0.0f, dm = 0.0f;
      March_Dollase(ph, eq, r.Q, 0, g1, false, 0.0f, m, dm);
      t.T = g2 + (1.0f - g2) * m;
      t.dG1 = (1.0f - g2) * dm;
      t.dG2 = 1.0f - m;
      return t;
    }
    case Orientation_Model::Multi_Axial:
    case Orientation_Model::Multi_Axial_Wright: {
      if (kind == Data_Kind::Energy) Profile_Stop(" P.Orient. Model not available ");
      const bool wright = nor == Orientation_Model::Multi_Axial_Wright;
      // The azimuthal average needs sin theta of the reflection, and the time-of-flight entry
      // passes Sin2 as 0.
      if (wright && kind == Data_Kind::Time_Of_Flight) Profile_Stop(" Illegal value of NORI for TOF ");
      const auto eq = Equivalents(ph, r.H);
      const std::int32_t n = std::clamp(ph.Naxes, 1, 5);
      // The published azimuthal average takes sin(theta) where the scattering vector meets the sample.
      const float s = std::sqrt(std::max(0.0f, r.Sin2));
      std::array<float, 5> m{}, dm{}, f{};
      float sum = 0.0f;
      for (std::int32_t j = 0; j < n; ++j) {
        March_Dollase(ph, eq, r.Q, j, cp.MD_r[j].Value, wright, s, m[j], dm[j]);
        // The last axis has no fraction of its own but takes what the others leave: 0.5 and 0.3 on
        // three axes give it 0.2, and a single axis gets 1. sum must therefore be updated inside
        // the loop, in axis order.
        f[j] = j + 1 < n ? cp.Fraction[j].Value : 1.0f - sum;
        sum += f[j];
      }
      t.T = 0.0f;
      for (std::int32_t j = 0; j < n; ++j) {
        t.T += f[j] * m[j];
        t.dR[j] = f[j] * dm[j];
        // Raising one fraction lowers the last by the same amount, hence the difference from m[n -
        // 1]. The last axis has no free fraction, so its derivative is 0.
        t.dF[j] = j + 1 < n ? m[j] - m[n - 1] : 0.0f;
      }
      return t;
    }
  }
  Profile_Stop(" Illegal value of NORI  ");
}

// All factors are first gathered in corr, then f2 and the existing derivatives are scaled, and
// last the derivatives of the correction parameters are added. Each of these is the logarithmic
// derivative of its factor times the corrected intensity i, so a new factor needs both its product
// in corr and its term at the end.
float Intensity_Correction(Data_Kind kind, const Pattern_Settings_Type& ps, const Phase_Settings_Type& ph,
                           const Correction_Params_Type& cp, const Correction_Reflection_Type& r, float& f2,
                           std::span<float> deriv) {
  // Entry 0 is unused, so a span of length 1 holds no parameter and counts as no derivatives
  // wanted.
  const bool want = deriv.size() > 1;
  const Orientation_Model nor = ps.Nor;
  if (want && (!Is_Known_Orientation(nor) || (kind == Data_Kind::Energy && Is_Multi_Axial(nor))))
    Profile_Stop(" P.Orient. Model not available ");
  const Texture_Type t = Texture_Factor(kind, nor, ph, cp, r);
  // The factor 2 is there because the correction applies to the intensity, the square of the
  // amplitude.
  const float b = std::exp(-2.0f * cp.Bover.Value * r.S2);
  float corr = b * t.T;
  float l = 1.0f, sr = 1.0f, u = 0.0f, sin_t = 0.0f;
  float a = 1.0f, da1 = 0.0f, da2 = 0.0f, e = 1.0f, dle = 0.0f;
  bool micro = false;
  if (kind == Data_Kind::Constant_Wavelength) {
    l = r.K == 2 ? cp.Ratio.Value : 1.0f;
    micro = (ps.More == 1 || ps.More == 3) && (Has_Low_Angle_Geometry(ps.Ilo) || ps.Ilo == Pattern_Geometry::Debye_Scherrer) &&
            (Is_X_Ray_Job(ps.Job));
    if (micro) {
      sin_t = std::sqrt(std::max(0.0f, r.Sin2));
      // A zero sine would make u infinite; u = 0 leaves sr = 1 - P0. With P0 = 0.05, Cp = 0.1 and
      // u = 0.2, sr = 1 - 0.05 - 0.1 * 0.16 = 0.934.
      u = sin_t > 0.0f ? cp.Tau.Value / sin_t : 0.0f;
      sr = 1.0f - cp.P0.Value - cp.Cp.Value * u * (1.0f - u);
    }
    corr *= sr * l;
  } else if (kind == Data_Kind::Time_Of_Flight) {
    // Bragg's law: 1/sqrt(Q) is d and Glb9 is 2 sin theta, so the product is the wavelength. The
    // lower bound on Q avoids a division by zero.
    const float lambda = std::sqrt(1.0f / std::max(r.Q, 1e-30f)) * cp.Glb9;
    a = Tof_Absorption(cp.Cyl_Abs_K, ps.Iabscor, cp.Abs1.Value, cp.Abs2.Value, lambda, da1, da2);
    // Extinction depends on the uncorrected |F|^2, so this call must come before f2 is multiplied
    // by corr. Glb9^2 / 4 is sin^2 theta of the bank.
    e = Tof_Extinction(cp.ExtTOF.Value, f2, lambda, ph.Volume, cp.Glb9 * cp.Glb9 / 4.0f, dle);
    corr *= a * e;
  }
  f2 *= corr;
  const float i = f2;
  if (!want) return corr;
  // This scaling has to precede the additions below: those terms already contain corr through i
  // and would otherwise be multiplied twice.
  for (std::size_t n = 1; n < deriv.size(); ++n) deriv[n] *= corr;
  Add_Derivative(deriv, cp.Bover.Ref, -2.0f * r.S2 * i);
  // T is divided out of i to replace it by its derivative, so T = 0 has to be kept out.
  if (t.T != 0.0f && !Texture_Skipped(nor, cp, kind)) {
    // Past the check above the function is one of the four.
    if (!Is_Multi_Axial(nor)) {
      Add_Derivative(deriv, cp.Pref1.Ref, t.dG1 * i / t.T);
      Add_Derivative(deriv, cp.Pref2.Ref, t.dG2 * i / t.T);
    } else {
      // All five axes can be visited, because dR and dF stay 0 beyond the axes in use.
      for (int j = 0; j < 5; ++j) {
        Add_Derivative(deriv, cp.MD_r[j].Ref, t.dR[j] * i / t.T);
        Add_Derivative(deriv, cp.Fraction[j].Ref, t.dF[j] * i / t.T);
      }
    }
  }
  if (kind == Data_Kind::Constant_Wavelength) {
    if (r.K == 2 && l != 0.0f) Add_Derivative(deriv, cp.Ratio.Ref, i / l);
    if (micro && sr != 0.0f) {
      Add_Derivative(deriv, cp.P0.Ref, -i / sr);
      Add_Derivative(deriv, cp.Cp.Ref, -u * (1.0f - u) * i / sr);
      // u = Tau / sin theta, so d(sr)/d(Tau) = -Cp (1 - 2u) / sin theta; it exists only where the
      // sine is not zero.
      if (sin_t > 0.0f) Add_Derivative(deriv, cp.Tau.Ref, -(cp.Cp.Value / sin_t) * (1.0f - 2.0f * u) * i / sr);
    }
  } else if (kind == Data_Kind::Time_Of_Flight) {
    Add_Derivative(deriv, cp.Abs1.Ref, da1 * i);
    Add_Derivative(deriv, cp.Abs2.Ref, da2 * i);
    Add_Derivative(deriv, cp.ExtTOF.Ref, dle * i);
  }
  return corr;
}

namespace {

// Common path of the three entries: it loads the records of phase and pattern, runs
// Intensity_Correction and puts the results back. f2 is changed in place, and CORR is written
// whether or not derivatives are asked for.
void Store_Correction(Model_Type& model_record, const Patterns_Type& patterns, Reflections_Type& reflections,
                      const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq_record,
                      const Profile_State_Type& profile, Data_Kind kind, std::int32_t pat, std::int32_t k,
                      std::int32_t i, std::int32_t ph, float q, float s2, const std::array<float, 3>& h,
                      const std::array<std::array<float, 3>, 3>& g, float sin2, float& f2, std::int32_t derivatives) {
  Model_Type& model = model_record;
  Lsq_Work_Type& lsq = lsq_record;
  Phase_Settings_Type ps = Load_Phase_Settings(model_record, ph, pat);
  // The caller's metric replaces the loaded one, because q and the angles to the texture axes must
  // come from the same metric.
  ps.Metric = g;
  const Correction_Reflection_Type r{k, q, s2, h, sin2};
  // The span stays empty unless derivatives are asked for, parameters are refined and DERIV is
  // allocated. row is then empty too, and Intensity_Correction skips the derivatives.
  std::span<float> deriv;
  if (derivatives != 0 && model.NPAR_REFINED > 0 && lsq.DERIV.Allocated())
    deriv = std::span<float>(lsq.DERIV.Data(),
                             std::min<std::size_t>(lsq.DERIV.Size(), static_cast<std::size_t>(model.NPAR_REFINED)));
  // DERIV holds parameter n at position n - 1: the 1-based view starts one before.
  std::vector<float> row;
  if (!deriv.empty()) {
    row.assign(deriv.size() + 1, 0.0f);
    // Three parameters give a row of four: DERIV positions 0 to 2 go to row 1 to 3. After the call
    // they are copied back with the same shift, since the work was done on the copy.
    std::copy(deriv.begin(), deriv.end(), row.begin() + 1);
  }
  const float c =
      Intensity_Correction(kind, Load_Pattern_Settings(model_record, patterns, profile_work, pat), ps,
                           Load_Correction_Params(model_record, profile, ph, pat), r, f2, std::span<float>(row));
  if (!deriv.empty()) std::copy(row.begin() + 1, row.end(), deriv.begin());
  reflections.CORR(i, pat) = c;
}

}  // namespace

void PREF_ORIENT_CW(Model_Type& model, const Patterns_Type& patterns, Reflections_Type& reflections,
                    const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, const Profile_State_Type& profile,
                    std::int32_t pat, std::int32_t k, std::int32_t i, std::int32_t ph, float q, float s2,
                    const std::array<float, 3>& h, const std::array<std::array<float, 3>, 3>& g, float sin2, float& f2,
                    std::int32_t derivatives) {
  // Only this entry passes on the wavelength component k and sin2, which the ratio,
  // microabsorption and azimuthal terms need.
  Store_Correction(model, patterns, reflections, profile_work, lsq, profile, Data_Kind::Constant_Wavelength, pat, k, i,
                   ph, q, s2, h, g, sin2, f2, derivatives);
}

void PREF_ORIENT_TOF(Model_Type& model, const Patterns_Type& patterns, Reflections_Type& reflections,
                     const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, const Profile_State_Type& profile,
                     std::int32_t pat, std::int32_t i, std::int32_t ph, float q, float s2,
                     const std::array<float, 3>& h, const std::array<std::array<float, 3>, 3>& g, float& f2,
                     std::int32_t derivatives) {
  // One wavelength component and no sin2: the angle of the bank reaches the corrections through
  // Glb9 instead.
  Store_Correction(model, patterns, reflections, profile_work, lsq, profile, Data_Kind::Time_Of_Flight, pat, 1, i, ph, q, s2, h, g, 0.0f, f2, derivatives);
}

void PREF_ORIENT_ENERGY(Model_Type& model, const Patterns_Type& patterns, Reflections_Type& reflections,
                        const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, const Profile_State_Type& profile,
                        std::int32_t pat, std::int32_t i, std::int32_t ph, float q, float s2,
                        const std::array<float, 3>& h, const std::array<std::array<float, 3>, 3>& g, float& f2,
                        std::int32_t derivatives) {
  // For energy data only the temperature and orientation factors act, so CORR receives just their
  // product.
  Store_Correction(model, patterns, reflections, profile_work, lsq, profile, Data_Kind::Energy, pat, 1, i, ph, q, s2, h, g, 0.0f, f2, derivatives);
}

}  // namespace ks
