// agreement_factors.cpp
// Point sums, R-factors and goodness-of-fit figures of a powder pattern in a cycle, and
// their listing.
#include "refinement/results/agreement_factors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/math/run_sums.hpp"
#include "library/text/file_units.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/agreement_items.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {


/// a / b, and 0 when b is 0: a pattern without points, without net intensity or without
/// points with Bragg contributions lists its ratios as 0 instead of dividing by zero.
float Ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

/// Point indices of the excluded regions of pattern p, lower and upper end.
std::vector<std::pair<std::int32_t, std::int32_t>> Excluded_Points(const Model_Type& model, Patterns_Type& patterns, std::int32_t p, std::int32_t npts) {
  const auto& pd = model.Pattern_Data_Set(p);
  const auto& it = pd.Items;
  std::vector<std::pair<std::int32_t, std::int32_t>> r;
  const std::int32_t nex = std::min(it.Nex, IEXCL);
  const auto index = [&](float x) -> std::int32_t {
    if (it.CONST_STEP == 1 && it.Step != 0.0f) {
      const float f = (x - it.Thmin) / it.Step + 1.5f;
      if (!(std::fabs(f) < 2.0e9f)) return f < 0.0f ? -2000000000 : 2000000000;
      return static_cast<std::int32_t>(f);
    }
    return orvl::Locate_In_Sorted(patterns.TXV.Slot(p), npts, x);
  };
  for (std::int32_t k = 0; k < nex; ++k) r.emplace_back(index(pd.Excluded_Low[k]), index(pd.Excluded_High[k]));
  return r;
}

/// Whether pattern p scales a background profile: the background of a point is BK itself
/// otherwise, read without the profile's terms.
bool Scaled_Background_Profile(const Model_Type& model, std::int32_t p) {
  return model.Pattern_Data_Set(p).Items.Bkg_Model == Background_Model::File;
}

/// The nine plain sums of one point set (and the Durbin-Watson numerator).
struct Sums_Type {
  float Deviance = 0, InvYcal = 0, Ydif = 0, Residual = 0, Yobs = 0, wYobsSQ = 0, Ycal = 0, Ynet = 0, wYnetSQ = 0;
  float DW = 0;
};

/// Derived values of a point set from its plain sums.
void Derive(const Sums_Type& s, Point_Set_Statistics& p) {
  p.SumYdif = s.Ydif;
  p.Residual = s.Residual;
  p.SumYcal = s.Ycal;
  p.SumYobs = s.Yobs;
  p.SumwYobsSQ = s.wYobsSQ;
  p.SumYnet = s.Ynet;
  p.SumwYnetSQ = s.wYnetSQ;
  p.SumInvYcal6 = s.InvYcal / 6.0f;
  p.Deviance = 2.0f * s.Deviance;
  p.DW = Ratio(s.DW, s.Residual);
  p.RpConv = 100.0f * Ratio(s.Ydif, s.Ynet);
  p.Rp = 100.0f * Ratio(s.Ydif, s.Yobs);
  p.Rwp = 100.0f * std::sqrt(Ratio(s.Residual, s.wYobsSQ));
  p.RwpConv = 100.0f * std::sqrt(Ratio(s.Residual, s.wYnetSQ));
}

/// Refined parameters per pattern: Npar shared out evenly, in integer arithmetic.
std::int32_t Parameters_Per_Pattern(const Model_Type& model) {
  return model.NPATTERNS > 0 ? model.NPAR_REFINED / model.NPATTERNS : model.NPAR_REFINED;
}

struct Set_View {
  std::int32_t NPoints;
  const Point_Set_Statistics& S;
  float Rexp, DWexp, DevStar, NsigmaGoF, DOF, Chi2;
  float& RexpConv;
  const char* Keys[3];
};

void Write_Fit_Lines(int unit, const Set_View& v, std::int32_t p) {
  orvl::Unit_Write(unit, "(A,2G10.3,A,G10.3,A,F8.4,A,I3)", " => R-Factors: ", v.S.Rp, v.S.Rwp, " Chi2:", v.Chi2,
                   " DW-Stat.:", v.S.DW, "   Patt#:", p);
  orvl::Unit_Write(unit, "(A,10X,G10.3,26X,F8.4)", " => Expected :", v.Rexp, v.DWexp);
  orvl::Unit_Write(unit, "(A,G10.3,A,G11.4)", " => Deviance :", v.S.Deviance, "     Dev*: ", v.DevStar);
  orvl::Unit_Write(unit, "(A,G9.2,A)", " => GoF-index:",
                   std::sqrt(Ratio(v.S.Residual, static_cast<float>(v.NPoints))), "     Sqrt(Residual/N)");
}

/// Conventional Chi2 of a point set, from its conventional R-factors.
float Conventional_Chi2(const Set_View& v) {
  const float rc = Ratio(v.S.RwpConv, v.RexpConv);
  return rc * rc;
}

/// Steps 4 to 6 of the listing for one point set: N-P+C, the sums, the conventional values.
void List_Set_Sums(const Model_Type& model, const Lsq_Work_Type& lsq, const Set_View& v, bool listed, bool final) {
  const std::int32_t m = v.NPoints - Parameters_Per_Pattern(model);
  if (listed) orvl::Unit_Write(Out_Unit, "(A,I5)", " => N-P+C: ", m);
  if (final) orvl::Unit_Write(Sum_Unit, "(A,I5)", " => N-P+C: ", m);
  if (listed)
    orvl::Unit_Write(Out_Unit, "(/,A,/,A,6G14.4,/)",
                     " =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition", " ",
                     v.S.SumYdif, v.S.SumYobs, v.S.SumYcal, v.S.SumwYobsSQ, v.S.Residual,
                     lsq.CYCLE_CONDITION_NUMBER);
  v.RexpConv = 100.0f * std::sqrt(Ratio(v.DOF, v.S.SumwYnetSQ));
  const float c2 = Conventional_Chi2(v);
  if (listed) {
    orvl::Unit_Write(Out_Unit, "(/,A,3G10.3,G11.4)", " => Conventional Rietveld Rp,Rwp,Re and Chi2: ", v.S.RpConv,
                     v.S.RwpConv, v.RexpConv, c2);
    orvl::Unit_Write(Out_Unit, "(A)", " => (Values obtained using Ynet, but true sigma(y))");
    orvl::Unit_Write(Out_Unit, "(A,2G14.4,/)", " =>  SumYnet, Sum(w Ynet**2): ", v.S.SumYnet, v.S.SumwYnetSQ);
  }
}

/// Step 8 of the listing for one point set: the summary lines, the records, the N-sigma line.
void List_Set_Final(const Model_Type& model, const Set_View& v, std::int32_t p, const std::string& label) {
  const std::int32_t m = v.NPoints - Parameters_Per_Pattern(model);
  const float c2 = Conventional_Chi2(v);
  orvl::Unit_Write(Sum_Unit, "(A,I3)", " =>  R-factors (not corrected for background) for Pattern:", p);
  orvl::Unit_Write(Sum_Unit, "(A,G10.3,A,G10.3,A,F8.2,A,G10.3,A,A,A)", " => Rp:", v.S.Rp, " Rwp:", v.S.Rwp,
                   " Rexp:", v.Rexp, " Chi2:", v.Chi2, "  ", label, " refinement");
  orvl::Unit_Write(Sum_Unit, "(A,I3)", " => Conventional Rietveld R-factors for Pattern:", p);
  orvl::Unit_Write(Sum_Unit, "(A,G10.3,A,G10.3,A,F8.2,A,G10.3)", " => Rp:", v.S.RpConv, " Rwp:", v.S.RwpConv,
                   " Rexp:", v.RexpConv, " Chi2:", c2);
  orvl::Unit_Write(Sum_Unit, "(A,G10.3,A,G11.4)", " => Deviance: ", v.S.Deviance, "     Dev*  : ", v.DevStar);
  orvl::Unit_Write(Sum_Unit, "(A,F9.4,A,F10.4)", " => DW-Stat.: ", v.S.DW, "     DW-exp: ", v.DWexp);
  if (Writes_Record_File(model.RUN_ITEMS.Rpa)) {
    orvl::Unit_Write(Rpa_Unit, "(A,4G11.4)", v.Keys[0], v.S.Rp, v.S.Rwp, v.Rexp, v.Chi2);
    orvl::Unit_Write(Rpa_Unit, "(A,4G11.4,I8)", v.Keys[1], v.S.RpConv, v.S.RwpConv, v.RexpConv, c2, m);
    orvl::Unit_Write(Rpa_Unit, "(A,4G11.4)", v.Keys[2], v.S.Deviance, v.DevStar, v.S.DW, v.DWexp);
  }
  orvl::Unit_Write(Out_Unit, "(A,F12.3)", " => N-sigma of the GoF: ", v.NsigmaGoF);
  orvl::Unit_Write(Sum_Unit, "(A,F12.3)", " => N-sigma of the GoF: ", v.NsigmaGoF);
}

/// Degrees of freedom and goodness-of-fit figures of one point set.
void Gof_Of_Set(const Model_Type& model, std::int32_t n, const Point_Set_Statistics& s, float& rexp, float& devstar, float& dwexp,
                float& chi2, float& nsigma, float& dof) {
  dof = static_cast<float>(std::abs(n - Parameters_Per_Pattern(model)));
  rexp = 100.0f * std::sqrt(Ratio(dof, s.SumwYobsSQ));
  devstar = Ratio(s.Deviance, s.SumInvYcal6 + dof);
  dwexp = 2.0f * (Ratio(static_cast<float>(n - 1), dof) - 3.0902f / std::sqrt(static_cast<float>(n + 2)));
  const float r = Ratio(s.Rwp, rexp);
  chi2 = r * r;
  nsigma = (chi2 - 1.0f) * std::sqrt(dof / 2.0f);
}

/// Points of a pattern taken at a time by its sums: their values are first read and their
/// terms formed side by side in vector loops, then summed one point after the other.
constexpr std::int32_t Stretch_Points = 256;

/// The counted points of one stretch (not excluded, in increasing order) and their values.
struct Stretch_Type {
  std::int32_t Count = 0;
  alignas(32) std::array<float, Stretch_Points> Y, Yb, Yc, Var;
  std::array<std::int32_t, Stretch_Points> I;
  std::array<bool, Stretch_Points> Bragg;
};

/// The terms that the sums of a point set take from each point of a stretch (Add_Terms adds
/// them), and the Durbin-Watson step.
struct Stretch_Terms_Type {
  alignas(32) std::array<float, Stretch_Points> T, Inv, Ydif, Res, Ycal, Ynet, wYobs, wYnet, Dw;
  /// The scaled residual of point j at R[j + 1], that of the counted point before the
  /// stretch at R[0].
  alignas(32) std::array<float, Stretch_Points + 1> R;
};

void Form_Terms(const Stretch_Type& s, float rprev, Stretch_Terms_Type& t) {
  const std::int32_t m = s.Count;
#pragma omp simd
  for (std::int32_t j = 0; j < m; ++j) {
    const float y = s.Y[j], var = s.Var[j], yb = s.Yb[j];
    const float ycalc = yb + s.Yc[j];
    const float d = y - ycalc;
    const float ynet = y - yb;
    t.R[j + 1] = d / std::sqrt(var);
    t.Inv[j] = 1.0f / ycalc;  // a point calculated as exactly 0 adds none (Add_Terms)
    t.Ydif[j] = std::fabs(d);
    t.Res[j] = d * d / var;
    t.wYobs[j] = y * y / var;
    t.Ycal[j] = ycalc;
    t.Ynet[j] = ynet;
    t.wYnet[j] = ynet * ynet / var;
    t.T[j] = y / ycalc;  // the ratio of the deviance term, taken below
  }
  for (std::int32_t j = 0; j < m; ++j) {
    const float y = s.Y[j], ycalc = t.Ycal[j];
    const float d = y - ycalc;
    t.T[j] = std::fabs(ycalc) > 1e-10f && std::fabs(y) > 1e-10f ? y * std::log(std::fabs(t.T[j])) - d : 0.0f;
  }
  t.R[0] = rprev;
#pragma omp simd
  for (std::int32_t j = 0; j < m; ++j) t.Dw[j] = (t.R[j + 1] - t.R[j]) * (t.R[j + 1] - t.R[j]);
}

/// Adds the terms of point j of a stretch into the sums of a point set.
void Add_Terms(Sums_Type& s, const Stretch_Type& st, const Stretch_Terms_Type& t, std::int32_t j) {
  s.Deviance += t.T[j];
  if (t.Ycal[j] != 0.0f) s.InvYcal += t.Inv[j];
  s.Ydif += t.Ydif[j];
  s.Residual += t.Res[j];
  s.Yobs += st.Y[j];
  s.wYobsSQ += t.wYobs[j];
  s.Ycal += t.Ycal[j];
  s.Ynet += t.Ynet[j];
  s.wYnetSQ += t.wYnet[j];
}

/// What the correlated-residuals factor takes of each pair of a point with Bragg
/// contributions (but point 1) and the one before it, in point order: the terms of the pair
/// and whether their residuals have the same sign. The residual d of a point is
/// (y - background) - ycalc.
struct Pair_Terms_Type {
  std::vector<float> Rho_Sa, Rest, Q;
  std::vector<std::uint8_t> Same;
  /// The residual and variance of the last Bragg point so far (of none: 0 and 1).
  float Dprev = 0.0f, Vprev = 1.0f;

  /// Room for the pairs of `points` points.
  void Reserve(std::size_t points) {
    Rho_Sa.reserve(points), Rest.reserve(points), Q.reserve(points), Same.reserve(points);
  }

  /// Adds the pairs of the Bragg points of a stretch, in order.
  void Add(const Stretch_Type& s, const Stretch_Terms_Type& t) {
    constexpr float Two_Pi = 6.2831855f;
    // The residual and variance of the j-th Bragg point at j + 1, those of the one before
    // the stretch at 0.
    alignas(32) std::array<float, Stretch_Points + 1> d, var;
    alignas(32) std::array<float, Stretch_Points> rho_sa, rest, q;
    d[0] = Dprev, var[0] = Vprev;
    std::int32_t m = 0;
    for (std::int32_t j = 0; j < s.Count; ++j) {
      if (!s.Bragg[j] || s.I[j] < 2) continue;
      ++m;
      d[m] = t.Ynet[j] - s.Yc[j];
      var[m] = s.Var[j];
    }
    // Each point's terms against the Bragg point before it, side by side.
#pragma omp simd
    for (std::int32_t j = 0; j < m; ++j) {
      const float dp = d[j], vp = var[j];
      const float aa = dp * dp / vp, b = d[j + 1] * d[j + 1] / var[j + 1];
      const float tt = std::sqrt(Two_Pi * (aa + b));
      const float rho = tt / (2.0f + tt);
      rho_sa[j] = std::sqrt(aa) * rho;
      rest[j] = aa * (1.0f - rho * rho);
      q[j] = std::fabs(dp) / std::sqrt(vp);
    }
    Rho_Sa.insert(Rho_Sa.end(), rho_sa.begin(), rho_sa.begin() + m);
    Rest.insert(Rest.end(), rest.begin(), rest.begin() + m);
    Q.insert(Q.end(), q.begin(), q.begin() + m);
    for (std::int32_t j = 0; j < m; ++j) Same.push_back(d[j] * d[j + 1] > 0.0f ? 1 : 0);
    Dprev = d[m], Vprev = var[m];
  }
};

/// The runs of residuals of equal sign behind the correlated-residuals factor, pair by pair
/// in point order.
struct Residual_Runs_Type {
  float S = 0.0f, R = 0.0f;
  bool In_Run = false;
  void Add(const Pair_Terms_Type& p) {
    for (std::size_t j = 0; j < p.Same.size(); ++j) {
      if (p.Same[j] != 0) {
        if (!In_Run) {
          S += R * R;
          R = 0.0f;
          In_Run = true;
        }
        R += p.Rho_Sa[j];
        S += p.Rest[j];
      } else {
        S += R * R;
        R = p.Q[j];
        In_Run = false;
      }
    }
  }
  /// Factor by which the standard deviations are to be multiplied because neighbouring
  /// residuals are correlated; `bragg_residual` is the Residual of the points with Bragg
  /// contributions, and when it is 0 the factor is 0 instead of 0/0.
  float Factor(float bragg_residual) const { return std::sqrt(Ratio(S + R * R, bragg_residual)); }
};

/// Points of a pattern whose sums are formed apart: the sums of a long pattern add those of
/// its runs of this many points in order, each run summed point after point on the thread
/// that takes it. A pattern of no more points (the bundled examples have at most some 4000)
/// is summed one point after the other.
constexpr std::int32_t Agreement_Run_Points = 16 * Stretch_Points;

/// Time of one point's terms on one thread, in nanoseconds (the scaled PbSO4 problem of the
/// cycle benchmark: some 1.2 ms for 70,000 points): the measure of the sums' work, from which
/// their team is chosen.
constexpr double Agreement_Point_Ns = 17.0;

/// What the points of one run add up, and what its first points take from those before it.
struct Run_Sums_Type {
  Sums_Type All, None;
  Pair_Terms_Type Pairs;
  /// Counted points before the run (0, 1: more does not matter), and the scaled residual of
  /// the last of them.
  std::int32_t Counted = 0;
  float Rprev = 0.0f;
};

/// The pattern's points and what their sums read.
struct Agreement_Points_Type {
  const Limits_Type* Limits = nullptr;
  Model_Type* Model = nullptr;
  const Patterns_Type* Patterns = nullptr;
  std::int32_t Pattern = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> Excluded;
  bool Profile_Background = false;
  const float *Y = nullptr, *Var = nullptr, *Yc = nullptr, *Bk = nullptr;
  const std::int64_t* Kr = nullptr;

  bool Counted(std::int32_t i) const {
    for (const auto& [i1, i2] : Excluded)
      if (i1 <= i && i <= i2) return false;
    return true;
  }
  float Background(std::int32_t i) const {
    return Profile_Background ? POINT_BACKGROUND(*Model, *Patterns, i, Pattern) : Bk[i - 1];
  }
  bool Bragg(std::int32_t i) const { return !(Kr[i - 1] == 0 || Kr[i - 1] == Limits->MaxREFLX); }
};

/// What the run of points from `first` takes from the points before it: the scaled residual of the last counted point
/// and the residual and variance of the last counted Bragg point but point 1, each formed as
/// the sums form it.
void Run_Entry(const Agreement_Points_Type& a, std::int32_t first, Run_Sums_Type& r) {
  bool residual = false, bragg = false;
  for (std::int32_t i = first - 1; i >= 1 && !(residual && bragg); --i) {
    if (!a.Counted(i)) continue;
    const float y = a.Y[i - 1], var = a.Var[i - 1], yb = a.Background(i);
    if (!residual) {
      const float ycalc = yb + a.Yc[i - 1];
      const float d = y - ycalc;
      r.Counted = 1;
      r.Rprev = d / std::sqrt(var);
      residual = true;
    }
    if (!bragg && i >= 2 && a.Bragg(i)) {
      const float ynet = y - yb;
      r.Pairs.Dprev = ynet - a.Yc[i - 1];
      r.Pairs.Vprev = var;
      bragg = true;
    }
  }
}

/// The sums of the points first..last, in point order, with the pair terms of the
/// correlated-residuals factor when `scor`.
void Sum_Run(const Agreement_Points_Type& a, std::int32_t first, std::int32_t last, bool scor, Run_Sums_Type& r) {
  Stretch_Type s;
  Stretch_Terms_Type t;
  std::int32_t counted = r.Counted;
  float rprev = r.Rprev;
  if (scor) r.Pairs.Reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)));
  for (std::int32_t i0 = first; i0 <= last; i0 += Stretch_Points) {
    s.Count = 0;
    for (std::int32_t i = i0; i < i0 + Stretch_Points && i <= last; ++i) {
      if (!a.Counted(i)) continue;
      const std::int32_t j = s.Count++;
      s.I[j] = i;
      s.Y[j] = a.Y[i - 1];
      s.Var[j] = a.Var[i - 1];
      s.Yc[j] = a.Yc[i - 1];
      s.Yb[j] = a.Background(i);
      s.Bragg[j] = a.Bragg(i);
    }
    Form_Terms(s, rprev, t);
    // The sums in point order, as one point after the other adds its terms.
    for (std::int32_t j = 0; j < s.Count; ++j) {
      const float dw = ++counted >= 2 ? t.Dw[j] : 0.0f;
      if (counted >= 2) r.All.DW += dw;
      Add_Terms(r.All, s, t, j);
      if (!s.Bragg[j]) {
        Add_Terms(r.None, s, t, j);
        r.None.DW += dw;
      }
    }
    rprev = t.R[s.Count];
    if (scor) r.Pairs.Add(s, t);
  }
}

/// Adds the sums b into a, sum by sum.
void Add_Sums(Sums_Type& a, const Sums_Type& b) {
  a.Deviance += b.Deviance;
  a.InvYcal += b.InvYcal;
  a.Ydif += b.Ydif;
  a.Residual += b.Residual;
  a.Yobs += b.Yobs;
  a.wYobsSQ += b.wYobsSQ;
  a.Ycal += b.Ycal;
  a.Ynet += b.Ynet;
  a.wYnetSQ += b.wYnetSQ;
  a.DW += b.DW;
}

}  // namespace

void SCOR_FACTOR(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Profile_Work_Type& profile_work,
                 std::int32_t pattern, std::int32_t cycle, std::int32_t convergence) {
  if (pattern < 1 || pattern > NPATT || !patterns.Y.Allocated()) return;
  Agreement_Type& ag = model.Pattern_Data_Set(pattern).Agreement;
  const std::int32_t npts = std::min<std::int32_t>(model.Pattern_Data_Set(pattern).Items.NPTS,
                                                   static_cast<std::int32_t>(patterns.Y.Extent(0)));
  ag.All = Point_Set_Statistics{};
  ag.Bragg = Point_Set_Statistics{};
  Agreement_Points_Type a;
  a.Limits = &limits, a.Model = &model, a.Patterns = &patterns, a.Pattern = pattern;
  a.Excluded = Excluded_Points(model, patterns, pattern, npts);
  a.Profile_Background = Scaled_Background_Profile(model, pattern);
  // The correlated-residuals factor only of the last (or converged) cycle.
  const bool scor = cycle == model.RUN_ITEMS.NCY || convergence == 123;
  // The pattern's points 1 .. npts of each array: the first and the last are read through the
  // array, which stops the run on a point outside it; those between lie in one column.
  const auto column = [&](auto& c) { return npts >= 1 ? ((void)c(npts, pattern), &c(1, pattern)) : nullptr; };
  a.Y = column(patterns.Y), a.Var = column(patterns.VAR), a.Yc = column(patterns.YC), a.Bk = column(patterns.BK);
  a.Kr = column(profile_work.KR);
  // The runs of points, each summed on its own, on as many threads as their work pays for;
  // their sums are then added in run order, so that they do not depend on the threads.
  orvl::Parallel_Loop_Errors errors;
  const std::vector<Run_Sums_Type> run_sums = orvl::Sums_Of_Runs<Run_Sums_Type>(
      npts, Agreement_Run_Points, Agreement_Point_Ns, errors, [&](std::int32_t first, std::int32_t last, Run_Sums_Type& r) {
        if (first > 1) Run_Entry(a, first, r);
        Sum_Run(a, first, last, scor, r);
      });
  errors.Rethrow();
  Sums_Type all, none;
  Residual_Runs_Type runs;
  for (std::size_t k = 0; k < run_sums.size(); ++k) {
    if (k == 0) {
      all = run_sums[k].All, none = run_sums[k].None;
    } else {
      Add_Sums(all, run_sums[k].All);
      Add_Sums(none, run_sums[k].None);
    }
    if (scor) runs.Add(run_sums[k].Pairs);
  }
  Derive(all, ag.All);
  Sums_Type bragg;
  bragg.Deviance = all.Deviance - none.Deviance;
  bragg.InvYcal = all.InvYcal - none.InvYcal;
  bragg.Ydif = all.Ydif - none.Ydif;
  bragg.Residual = all.Residual - none.Residual;
  bragg.Yobs = all.Yobs - none.Yobs;
  bragg.wYobsSQ = all.wYobsSQ - none.wYobsSQ;
  bragg.Ycal = all.Ycal - none.Ycal;
  bragg.Ynet = all.Ynet - none.Ynet;
  bragg.wYnetSQ = all.wYnetSQ - none.wYnetSQ;
  bragg.DW = all.DW - none.DW;
  Derive(bragg, ag.Bragg);
  if (!scor) return;
  ag.Scor = runs.Factor(ag.Bragg.Residual);
  orvl::Unit_Write(Sum_Unit, "(A,F7.4)", " => Scor:", ag.Scor);
  orvl::Unit_Write(Out_Unit, "(/,/,A,F7.4)", "   Standard deviations have to be multiplied by:", ag.Scor);
  orvl::Unit_Write(Out_Unit, "(A)", "   (correlated residuals) See references:");
  orvl::Unit_Write(Out_Unit, "(A)", "  - J.F. Berar and P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)");
  orvl::Unit_Write(Out_Unit, "(A,/)", "  - J.F. Berar, Accuracy in Powder Diffraction II, NIST Special Publication 846, 63 (1992)");
}

void GOF_STATS(Model_Type& model, std::int32_t pattern) {
  if (pattern < 1 || pattern > NPATT) return;
  Agreement_Type& a = model.Pattern_Data_Set(pattern).Agreement;
  Gof_Of_Set(model, a.NPoints_All, a.All, a.Rexp_All, a.DevStar_All, a.DWexp_All, a.Chi2_All, a.NsigmaGoF_All, a.DOF_All);
  Gof_Of_Set(model, a.NPoints_Bragg, a.Bragg, a.Rexp_Bragg, a.DevStar_Bragg, a.DWexp_Bragg, a.Chi2_Bragg,
             a.NsigmaGoF_Bragg, a.DOF_Bragg);
}

void RFACTORS_ALL_POINTS(Model_Type& model, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                         std::int32_t pattern, bool listed, bool final, std::int32_t cycle,
                         const Fit_Labels_Type& labels) {
  if (pattern < 1 || pattern > NPATT) return;
  const std::int32_t p = pattern;
  Agreement_Type& a = model.Pattern_Data_Set(p).Agreement;
  const std::string& label = labels[static_cast<std::size_t>(p - 1)];
  const Set_View all{a.NPoints_All,     a.All,     a.Rexp_All, a.DWexp_All,    a.DevStar_All,
                     a.NsigmaGoF_All,   a.DOF_All, a.Chi2_All, a.RexpConv_All, {"RFAR ", "RFAC ", "DEVA "}};
  const Set_View bragg{a.NPoints_Bragg,   a.Bragg,     a.Rexp_Bragg, a.DWexp_Bragg,    a.DevStar_Bragg,
                       a.NsigmaGoF_Bragg, a.DOF_Bragg, a.Chi2_Bragg, a.RexpConv_Bragg, {"RFBR ", "RFBC ", "DEVB "}};
  constexpr const char* All_Head = " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:";
  constexpr const char* Bragg_Head = " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:";
  if (listed) {
    orvl::Unit_Write(Out_Unit, "(/,A,I3,/)", All_Head, p);
    Write_Fit_Lines(Out_Unit, all, p);
  }
  const auto to_screen = [&](const std::vector<std::string>& lines) {
    for (const auto& l : lines) WRITE_MESSAGE(messages, l);
  };
  to_screen(orvl::Fortran_Write_Records("(A,2G10.3,A,G10.3,A,F8.4,A,I3)", " => R-Factors: ", a.All.Rp, a.All.Rwp,
                                        " Chi2:", a.Chi2_All, " DW-Stat.:", a.All.DW, "   Patt#:", p));
  to_screen(orvl::Fortran_Write_Records("(A,10X,G10.3,26X,F8.4)", " => Expected :", a.Rexp_All, a.DWexp_All));
  if (final) {
    orvl::Unit_Write(Sum_Unit, "(/,A,I3,/)", All_Head, p);
    orvl::Unit_Write(Sum_Unit, "(A,I3,A,I3)", "  => Cycle:", cycle, " => MaxCycle:", model.RUN_ITEMS.NCY);
  }
  List_Set_Sums(model, lsq, all, listed, final);
  WRITE_MESSAGE_NUM(messages, " Conventional Rietveld R-factors for Pattern:", p, 0.0f, 1);
  to_screen(orvl::Fortran_Write_Records("(A,G10.3,A,G10.3,A,F8.2,A,G10.3)", " => Rp:", a.All.RpConv, " Rwp:",
                                        a.All.RwpConv, " Rexp:", a.RexpConv_All, "                        Chi2:",
                                        Conventional_Chi2(all)));
  if (final) List_Set_Final(model, all, p, label);
  if (listed) {
    orvl::Unit_Write(Out_Unit, "(/,A,I3,/)", Bragg_Head, p);
    Write_Fit_Lines(Out_Unit, bragg, p);
  }
  if (final) orvl::Unit_Write(Sum_Unit, "(/,A,I3,/)", Bragg_Head, p);
  List_Set_Sums(model, lsq, bragg, listed, final);
  if (final) List_Set_Final(model, bragg, p, label);
}

}  // namespace ks
