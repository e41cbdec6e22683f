// refinement.cpp
// The Levenberg-Marquardt fit of the stacking model: the groups of engine steps that the
// refined quantities need, the model function, the calculated profile and its residuals,
// the listing of each improvement, and the steps after the fit.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/stravel/stravel_outputs.hpp"
#include "programs/stravel/stravel_run.hpp"

namespace stravel {

namespace {

// The test is case-sensitive and succeeds only at the start of the name: rfind with position 0 can
// match nowhere else, so a long name is not searched through.
bool Begins(const std::string& name, const char* word) { return name.rfind(word, 0) == 0; }

/// The streak values take log10 of the spectrum; a zero intensity is floored at 1e-7, as
/// the simulated streak files are.
double Log_Intensity(double v) { return std::log10(std::max(v, 1.0e-7)) + 20.0; }

/// The engine steps that the refined groups need, then the pattern; false after a failure.
bool Recompute(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  Refinement_State_Type& r = m.refinement;
  Layer_Engine_State& e = run.engine;
  const std::string input = orvl::Trim_Text(run.input_name);
  // CALC_RESIDUALS raises n_evaluations after an iflag 1 call, so until then each call here takes
  // the full set-up, whatever groups are refined.
  const bool first = r.n_evaluations == 0;
  bool ok = true;
  // The steps run in a fixed order, and each later one is skipped once ok is false. Stacking
  // vectors are handled before the reciprocal constants, and OPTIMZ comes last.
  if (r.ref_group_alpha == 1 || first) ok = GET_G(e);
  if ((r.ref_group_alpha == 1 || first || r.ref_group_num == 1) && ok && e.explicit_stacking) ok = GETLAY(e);
  if ((r.ref_group_cell == 1 || first) && ok) {
    RECIP_CONSTANTS(e);
    // The layer table is set up on the first evaluation only; later changes of the cell repeat
    // just RECIP_CONSTANTS.
    if (first) INIT_LAYER_TABLE(e);
  }
  if ((r.ref_group_trans == 1 || r.ref_group_cell == 1 || r.ref_group_alpha == 1 || r.ref_group_num == 1 ||
       r.ref_group_biso == 1 || r.ref_group_width == 1 || first) &&
      ok)
    OPTIMZ(e, ok);
  if (!ok) return false;
  // When no refined name belongs to the structural group, the engine is told that the spectrum
  // need not be recomputed. The evaluation count goes with it, and is still 0 on the first pass.
  e.front.recompute_spectrum = r.ref_group_struct != 0;
  e.front.evaluation_count = r.n_evaluations;
  if (e.front.recompute_spectrum || first) ++r.spectrum_calculations;
  if (m.multi_streak) {
    CALC_STREAK_PROFILE(e, input, run.output_name, ok);
  } else {
    Set_Engine_Powder_Range(m, e);
    GOSPEC(e, input, run.output_name, ok);
  }
  // The interpolation overwrites the engine's broadened spectrum, so it has to follow the
  // calculation and run once for each new profile. Streak data do not go through it.
  if (ok && m.corr_flag && !m.multi_streak) INTERPOLATE_AT_DATA_POINTS(run);
  return ok;
}

// Turns the shifts of the free parameters into values of the named quantities. Several names may
// share one code and so move together, each by its own multiplier. With a value of 0.30, a
// multiplier of 0.5 and a shift of 0.02 the trial is 0.31. Codes count from 1, so each named
// quantity needs a code between 1 and the number of shifts.
void Trial_Values(Stacking_Model_Type& m) {
  Refinement_State_Type& r = m.refinement;
  r.trial.assign(static_cast<size_t>(m.n_named), 0.0f);
  for (int32_t j = 0; j < m.n_named; ++j) {
    const auto q = static_cast<size_t>(j);
    r.trial[q] = m.refined_mult[q] * r.shift[static_cast<size_t>(m.refined_code[q] - 1)] + m.refined_value[q];
  }
}

// Must be called while refined_value still holds the previous values: CALC_RESIDUALS replaces them
// with the trial values just after this table, and the old and new columns would otherwise be
// equal.
void Improvement_Table(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  Refinement_State_Type& r = m.refinement;
  const std::string rule = " " + std::string(96, '-');
  Listing(run, rule);
  Listing(run, "              Parameter Name           New_Value     Old_Value    Multiplier         Shift ParNum");
  Listing(run, rule);
  for (int32_t j = 1; j <= m.n_named; ++j) {
    const auto q = static_cast<size_t>(j - 1);
    const std::string line = orvl::Fortran_Write(
        "(a,i3,a,a20,4f14.5,i5)", " State(", j, "):  ", orvl::Pad_Text(m.refined_name[q], 20), r.trial[q],
        m.refined_value[q], m.refined_mult[q], r.shift[static_cast<size_t>(m.refined_code[q] - 1)], m.refined_code[q]);
    Listing(run, line);
    // A negative nprint also sends the rows to the screen; the summary line below goes to both
    // places in either case.
    if (m.lsq_control.nprint < 0) Say(run, line);
  }
  Say_Both(run, orvl::Fortran_Write("(a,i4,a,f12.5,a,f12.5)", " => Iteration ", r.n_improvements, "   R-Factor = ",
                                    r.rfac, "   Chi2 = ", r.chi2));
}

/// Writes the final report of LM_DIF on the screen and in the listing.
void Final_Report(Stravel_Run_Type& run, float chi2) {
  // The report writer needs a unit, so the text takes a detour through a scratch file. The process
  // number in its name keeps runs going at the same time apart.
  const std::string scratch = (std::filesystem::temp_directory_path() /
                               ("stravel-report-" + std::to_string(::getpid()) + ".txt"))
                                  .string();
  const int unit = orvl::Find_Free_Unit_Number();
  // Without a free unit or a scratch file the report is left out and the run goes on.
  if (unit < 0 || orvl::Open_Unit(unit, scratch, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != 0) return;
  orvl::Write_LM_Results_Model(chi2, unit, run.model.lsq_control, run.model.lsq_vector);
  orvl::Close_Unit(unit);
  std::vector<std::string> lines;
  if (orvl::Read_Text_File(scratch, lines))
    for (const std::string& l : lines) Say_Both(run, l);
  // The error_code form of remove does not throw, so a scratch file that cannot be deleted does
  // not end the run.
  std::error_code ec;
  std::filesystem::remove(scratch, ec);
}

// The unit number 25 appears twice and must agree: Write_Output_File is given it for the named
// file, and the callback writes to it.
bool Write_Profile(Stravel_Run_Type& run, const orvl::Diffraction_Pattern_Type& pattern, const std::string& name) {
  return Write_Output_File(run, 25, name, [&] { WRITE_STACKING_PRF(run, pattern, 25); });
}

}  // namespace

// Sets the flags that Recompute reads to choose its steps, so it must run before the first
// evaluation and again if the refined names change. One name can set several flags: one beginning
// with "alpha" sets the transition, alpha and structure groups.
void Classify_Refined_Groups(Stacking_Model_Type& m) {
  Refinement_State_Type& r = m.refinement;
  r.ref_group_trans = r.ref_group_cell = r.ref_group_alpha = r.ref_group_num = r.ref_group_biso = 0;
  r.ref_group_struct = r.ref_group_width = 0;
  for (int32_t j = 0; j < m.n_named; ++j) {
    const std::string& n = m.refined_name[static_cast<size_t>(j)];
    if (Begins(n, "t") || Begins(n, "alpha")) r.ref_group_trans = 1;
    if (Begins(n, "cell")) r.ref_group_cell = 1;
    if (Begins(n, "alpha")) r.ref_group_alpha = 1;
    if (Begins(n, "num")) r.ref_group_num = 1;
    if (Begins(n, "Biso")) r.ref_group_biso = 1;
    // Fault parameters and layer widths are classified by the engine's set-up, and they,
    // like occupancies, change the unbroadened spectrum.
    if (Begins(n, "FW_") || Begins(n, "diameter")) r.ref_group_width = 1;
    // "pos" and "Occ" have no group of their own; they set only this flag, which asks for a new
    // spectrum without a new set-up.
    for (const char* w : {"t", "alpha", "num", "Biso", "pos", "cell", "Occ", "FW_", "diameter"})
      if (Begins(n, w)) r.ref_group_struct = 1;
  }
}

// Resamples the calculated profile from its even grid to the measured angles. Afterwards bin i
// belongs to data point i, which is how PROFILE_RESIDUALS pairs them. Fewer than two grid points
// leave the spectrum as it is.
void INTERPOLATE_AT_DATA_POINTS(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  Layer_Engine_State& e = run.engine;
  const int32_t n = m.n_points;
  if (n < 2) return;
  // The grid values are copied first because the loop below writes its results into the same
  // spectrum it interpolates.
  std::vector<float> gx(static_cast<size_t>(n)), gy(static_cast<size_t>(n)), y2;
  for (int32_t j = 0; j < n; ++j) {
    gx[static_cast<size_t>(j)] = m.th2_min_deg + static_cast<float>(j) * m.th2_step_deg;
    gy[static_cast<size_t>(j)] = static_cast<float>(e.broadened_spectrum(j + 1));
  }
  orvl::Spline_Derivatives(gx, gy, n, 1.0e35f, 1.0e35f, y2);
  const orvl::Diffraction_Pattern_Type& p = run.pattern;
  for (int32_t i = 1; i <= p.npts && i <= Max_Spectrum; ++i) {
    const float x = p.x[static_cast<size_t>(i - 1)];
    // The measured angle is taken back to the calculated scale by removing the zero shift and the
    // two angle-dependent shifts. For x = 60, zero = 0.1, sycos = 0.2 and sysin = 0, c is 60 - 0.1
    // - 0.2 cos 30 = 59.727.
    const float c = x - m.zero - m.sycos * orvl::Cos_Deg_sp(x / 2.0f) - m.sysin * orvl::Sin_Deg_sp(x);
    float v = 0.0f;
    orvl::Spline_Interpolate(gx, gy, y2, n, c, v);
    e.broadened_spectrum(i) = v;
  }
}

// Leaves one background value per measured point in `values`, whatever it held before; a pattern
// without points gives an empty vector.
void CHEBYSHEV_BACKGROUND(Stravel_Run_Type& run, std::vector<float>& values) {
  const Stacking_Model_Type& m = run.model;
  const orvl::Diffraction_Pattern_Type& p = run.pattern;
  values.assign(static_cast<size_t>(std::max(p.npts, 0)), 0.0f);
  if (p.npts < 1) return;
  const double x1 = p.x.front(), xN = p.x[static_cast<size_t>(p.npts - 1)], mid = 0.5 * (x1 + xN);
  for (int32_t i = 0; i < p.npts; ++i) {
    const double x = p.x[static_cast<size_t>(i)];
    double t = 2.0 * (x - mid) / (xN - x);
    // The comparison is negated so that a NaN is caught too: a pattern of a single point gives 0/0
    // above, and t becomes 1.
    if (!(t <= 1.0)) t = 1.0;  // the end point divides by zero: the clamp gives 1
    // Together the two clamps keep t inside the domain of acos.
    if (t < -1.0) t = -1.0;
    double b = m.cheb_coeff(1);
    for (int32_t j = 2; j <= m.n_cheb; ++j) b += m.cheb_coeff(j) * std::cos(j * std::acos(t));
    values[static_cast<size_t>(i)] = static_cast<float>(b);
  }
}

// Fills ycalc for every point, but writes fvec only for points outside the excluded regions. The
// caller must therefore clear fvec first, and it must hold at least npts entries.
void PROFILE_RESIDUALS(Stravel_Run_Type& run, orvl::Diffraction_Pattern_Type& p, float* fvec, float& chi2,
                       float& rfac) {
  Stacking_Model_Type& m = run.model;
  Layer_Engine_State& e = run.engine;
  Refinement_State_Type& r = m.refinement;
  const int32_t N = p.npts;
  const float s = m.Scale_Factor;
  p.scale = s;
  p.ycalc.resize(static_cast<size_t>(N), 0.0f);
  if (p.bgr.size() < static_cast<size_t>(N)) p.bgr.resize(static_cast<size_t>(N), 0.0f);
  for (int32_t i = 1; i <= N; ++i) {
    // Points beyond the last bin of the spectrum reuse that bin.
    const double b = e.broadened_spectrum(std::min(i, Max_Spectrum));
    // Streaks are compared on the logarithmic scale and take no p.bgr: an intensity of 100 with
    // scale 1 gives 22. Powder data stay linear: scale 2, intensity 100 and background 5 give 205.
    p.ycalc[static_cast<size_t>(i - 1)] =
        m.multi_streak ? static_cast<float>(Log_Intensity(b) * s) : static_cast<float>(s * b) + p.bgr[static_cast<size_t>(i - 1)];
  }
  // A is the scaled area of the main phase, summed from the linear spectrum before any background
  // is added.
  double A = 0.0;
  for (int32_t i = 1; i <= Max_Spectrum; ++i) A += e.broadened_spectrum(i);
  A *= s;
  if (m.bgr_cheb) {
    std::vector<float> cheb;
    CHEBYSHEV_BACKGROUND(run, cheb);
    for (int32_t i = 0; i < N; ++i) p.ycalc[static_cast<size_t>(i)] += cheb[static_cast<size_t>(i)];
  }
  double H = A;
  // The background patterns are stored point by point, so they are used only if they were read for
  // a pattern of this same length.
  if (m.n_bgr_patt >= 1 && m.bgr_patt_points == N) {
    std::vector<double> area(static_cast<size_t>(m.n_bgr_patt), 0.0);
    for (int32_t k = 1; k <= m.n_bgr_patt; ++k) {
      double S = 0.0;
      for (int32_t i = 1; i <= N; ++i) {
        const float y = m.Bgr_Patt_Y(i, k);
        S += y;
        p.ycalc[static_cast<size_t>(i - 1)] += m.bgr_patt_scale(k) * y;
      }
      area[static_cast<size_t>(k - 1)] = S * m.bgr_patt_scale(k);
      H += area[static_cast<size_t>(k - 1)];
    }
    // The percentages need a second loop because H is complete only after the last pattern. With A
    // = 800 and one pattern of area 200, H is 1000 and that pattern gets 20 %.
    for (int32_t k = 1; k <= m.n_bgr_patt; ++k)
      r.phase_percent[static_cast<size_t>(k - 1)] = H != 0.0 ? static_cast<float>(100.0 * area[static_cast<size_t>(k - 1)] / H) : 0.0f;
  }
  // Index 15 is kept for the main phase, and Close_Outputs reads it there; the background patterns
  // fill the indices from 0. Without background patterns the main phase gets 100 %.
  r.phase_percent[15] = H != 0.0 ? static_cast<float>(100.0 * A / H) : 0.0f;
  double sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
  int32_t used = 0;
  for (int32_t i = 1; i <= N; ++i) {
    const float x = p.x[static_cast<size_t>(i - 1)];
    bool excluded = false;
    // Both limits belong to the excluded region. Such a point adds nothing to the sums or to the
    // count of used points.
    for (int32_t k = 1; k <= m.n_excluded && !excluded; ++k) excluded = m.excl_low(k) <= x && x <= m.excl_high(k);
    if (excluded) continue;
    const float y = p.y[static_cast<size_t>(i - 1)], yc = p.ycalc[static_cast<size_t>(i - 1)];
    // Despite its name, p.sigma is used as a variance, hence the square root below. With y = 100,
    // yc = 90 and a variance of 100 the residual is 1.
    const float var = i - 1 < static_cast<int32_t>(p.sigma.size()) ? p.sigma[static_cast<size_t>(i - 1)] : 1.0f;
    // A point without a positive variance is weighted as one count.
    const float f = (y - yc) / std::sqrt(var > 0.0f ? var : 1.0f);
    fvec[i - 1] = f;
    sum1 += std::fabs(y - yc);
    sum2 += y;
    sum3 += static_cast<double>(f) * f;
    ++used;
  }
  r.n_points_used = used;
  rfac = sum2 != 0.0 ? static_cast<float>(100.0 * sum1 / sum2) : 0.0f;
  // The degrees of freedom count the points that the residuals used.
  const int32_t dof = used - m.n_refined;
  // With 210 used points, 10 refined parameters and a sum of 400, chi2 is 2. If there are no more
  // points than parameters the sum is divided by 1.
  chi2 = static_cast<float>(sum3 / (dof > 0 ? dof : 1));
}

// The solver's callback. With iflag 1 it evaluates x and makes it the new base point; with 2 it
// evaluates x but leaves the base and the stored agreement factors alone; any other value only
// prints the current state.
void CALC_RESIDUALS(Stravel_Run_Type& run, int32_t mres, int32_t n, const float* x, float* fvec, int32_t& iflag) {
  Stacking_Model_Type& m = run.model;
  Refinement_State_Type& r = m.refinement;
  r.shift.assign(static_cast<size_t>(n), 0.0f);
  for (int32_t k = 0; k < n; ++k) r.shift[static_cast<size_t>(k)] = x[k] - r.previous[static_cast<size_t>(k)];
  if (iflag == 1 || iflag == 2) {
    // Points in excluded regions are never written later, so this zero is their residual.
    std::fill(fvec, fvec + mres, 0.0f);
    Trial_Values(m);
    if (iflag == 1) {
      // The base moves only after Trial_Values has used the shift from the old one. `previous` and
      // refined_value must describe the same point, or the next shift would be added to the wrong
      // values.
      r.previous.assign(x, x + n);
      m.par_value.assign(x, x + n);
    }
    APPLY_PARAMETERS(m, run.engine, r.trial);
    const bool ok = Recompute(run);
    if (iflag == 1)
      for (int32_t i = 1; i <= m.n_layers; ++i)
        if (run.engine.existence_prob(i) < 1e-6)
          Say(run, orvl::Fortran_Write("(a,i2,a)", " => WARNING: Layer ", i, " does not occur in any significant quantity."));
    // Starting from the stored factors keeps them unchanged when the calculation fails.
    float chi2 = r.chi2, rfac = r.rfac;
    if (ok) {
      PROFILE_RESIDUALS(run, run.pattern, fvec, chi2, rfac);
    } else {
      Say(run, " => Error calculating spectrum, please check the input parameters");
    }
    if (iflag == 2) return;
    r.chi2 = chi2;
    r.rfac = rfac;
    if (++r.n_evaluations == 1) r.points_after_first = run.engine.intensity_evaluations;
    // Only a lower chi2 than the best so far counts as an improvement and is listed.
    if (chi2 < r.best_chi2) {
      ++r.n_improvements;
      r.best_chi2 = chi2;
      Improvement_Table(run);
    }
    // The base values follow x even when chi2 did not improve, because `previous` has moved as
    // well. The resize restores the full length, as trial holds only n_named entries.
    m.refined_value = r.trial;
    m.refined_value.resize(Max_Named, 0.0f);
    return;
  }
  Say(run, orvl::Fortran_Write("(a,i4,a,f14.4)", " => Iteration ", r.n_improvements, "   Chi2 = ", r.chi2));
  for (int32_t j = 0; j < m.n_named; ++j)
    Say(run, orvl::Fortran_Write("(a,a,f14.5)", "  ->  ", m.refined_name[static_cast<size_t>(j)],
                                 m.refined_value[static_cast<size_t>(j)]));
}

// The solver's final vector may differ from the last point evaluated with iflag 1, so the
// difference from par_value is added here. With par_value 0.50, a final 0.48 and a multiplier of 2
// the quantity falls by 0.04. par_value is not moved to the final vector here, so a second call
// would add the same shift again.
void APPLY_REFINED_SHIFTS(Stravel_Run_Type& run, const std::vector<float>& vector) {
  Stacking_Model_Type& m = run.model;
  Refinement_State_Type& r = m.refinement;
  r.shift.assign(static_cast<size_t>(m.n_refined), 0.0f);
  for (int32_t k = 0; k < m.n_refined; ++k)
    r.shift[static_cast<size_t>(k)] = vector[static_cast<size_t>(k)] - m.par_value[static_cast<size_t>(k)];
  for (int32_t j = 0; j < m.n_named; ++j) {
    const auto q = static_cast<size_t>(j);
    m.refined_value[q] += m.refined_mult[q] * r.shift[static_cast<size_t>(m.refined_code[q] - 1)];
  }
  APPLY_PARAMETERS(m, run.engine, m.refined_value);
}

// Takes complete values in the order of the named quantities, not shifts, and computes the profile
// without residuals. It does not raise n_evaluations.
void CALC_MODEL_PATTERN(Stravel_Run_Type& run, const std::vector<float>& values, bool& ok) {
  APPLY_PARAMETERS(run.model, run.engine, values);
  ok = Recompute(run);
}

void Run_Refinement(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  Refinement_State_Type& r = m.refinement;
  Say(run, " => Start Levenberg-Marquardt refinement");
  // The first shift is measured from the starting parameters, and the resize gives CALC_RESIDUALS
  // one base value for each refined parameter.
  r.previous = m.par_value;
  r.previous.resize(static_cast<size_t>(m.n_refined), 0.0f);
  m.lsq_control.nfree_par = m.n_refined;
  // The residual vector covers the whole pattern, excluded points included.
  const int32_t mres = run.pattern.npts;
  orvl::LM_Dif_Model model = [&run](int32_t mm, int32_t nn, std::span<const float> x, std::span<float> fvec,
                                    int32_t& iflag) { CALC_RESIDUALS(run, mm, nn, x.data(), fvec.data(), iflag); };
  float chi2 = 0.0f;
  r.message.assign(3000, ' ');
  orvl::LM_DIF(model, mres, m.lsq_control, m.lsq_vector, chi2, r.message);
  Final_Report(run, chi2);
  Say(run, " => " + orvl::Trim_Text(r.message));
  std::vector<float> final_values(m.lsq_vector.value.begin(), m.lsq_vector.value.begin() + m.n_refined);
  APPLY_REFINED_SHIFTS(run, final_values);

  const Refined_Files_Type files = Refined_File_Names(run);
  bool written = true;
  if (m.multi_streak) {
    SPLIT_STREAK_PATTERNS(run);
    for (int32_t i = 1; i <= m.n_streaks; ++i) {
      const std::string& name = files.Profiles[static_cast<size_t>(i - 1)];
      Say(run, " => Writing the streak PRF file: " + name);
      // The write stands before `&& written` so that a failure does not short-circuit the files of
      // the remaining streaks.
      written = Write_Profile(run, run.streak_records[static_cast<size_t>(i - 1)], name) && written;
    }
  } else {
    run.output_name = files.Profiles.front();
    Say(run, " => Writing the PRF file: " + run.output_name);
    written = Write_Profile(run, run.pattern, run.output_name);
  }
  // A failed profile file ends the step before the refined model is written.
  if (!written) {
    run.success = false;
    return;
  }
  const std::string& svl = files.Model;
  Say(run, " => Writing the SVL file: " + svl);
  run.success = Write_Output_File(run, 27, svl, [&] { WRITE_SVL_FILE(run, 27); });
}

// Run_Outputs asks for these names before the run starts and Run_Refinement when it writes, so
// both must get them here for the early check to cover the real files.
Refined_Files_Type Refined_File_Names(Stravel_Run_Type& run) {
  const Stacking_Model_Type& m = run.model;
  Refined_Files_Type files;
  if (m.multi_streak) {
    const std::string root = m.replace_files ? orvl::Trim_Text(run.base_name) : orvl::Trim_Text(run.output_root);
    for (int32_t i = 1; i <= m.n_streaks; ++i)
      files.Profiles.push_back(root +
                               Streak_File_Suffix(m.h_streak[static_cast<size_t>(i - 1)],
                                                  m.k_streak[static_cast<size_t>(i - 1)], i) +
                               ".prf");
  } else {
    files.Profiles.push_back(Output_Name_For(run, ".prf"));
  }
  std::string base = orvl::Trim_Text(run.base_name);
  // A base that already carries the mark is cut before the mark is added: "job_new" becomes "job"
  // and then "job_new.svl", not "job_new_new.svl".
  if (base.find("_new") != std::string::npos) base = base.substr(0, base.find("_new"));
  files.Model = base + "_new.svl";
  return files;
}

}  // namespace stravel
