// svl_calculation_experiment.cpp
// The CALCULATION and EXPERIMENTAL sections of the .svl file.
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/stravel/svl_grammar.hpp"

namespace stravel {

using namespace svl;

namespace {

// Turns two sections of the .svl file into fields of the model, one for the kind of calculation
// and one for the measured data. Each reader walks its section with Next_Keyword, stores what a
// keyword line gives and notes which keywords it met. The first bad line ends the section with ok
// false. Only after the last line is the set of keywords judged, since several combinations make a
// complete section. Refinable values found on the way are put with their codes in the global
// tables, whose slots run from the named globals through the Chebyshev coefficients to the
// background pattern scales.
constexpr double Pi = 3.141592653589793;

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Nint(double x) { return static_cast<int32_t>(std::llround(x)); }

/// Reads the real that follows `word` in `text` into `value`, or `fallback` when none follows
/// (the line ends, or the other word of the POWDER line comes next); false, with the
/// failure set, when the word after it is no number ("100x", "abc"), which would otherwise
/// give the fallback.
bool Read_After(Stacking_Model_Type& m, const std::string& text, const std::string& word, float& value, float fallback) {
  // The word must be present in the text, or find gives npos and the cut is meaningless; the
  // callers test with Holds first.
  const std::string after(std::string_view(text).substr(text.find(word) + word.size()));
  const std::string next = Left_Adjusted(after).substr(0, Left_Adjusted(after).find(' '));
  // The other keyword of the line is no number either, but it only means that this one was given
  // without a value, so it leads to the fallback and not to a failure.
  if (const std::string bad = orvl::First_Non_Number_Word(after, orvl::Number_Rule::List_Directed, 1).Word;
      !bad.empty() && next != "SCALEF" && next != "BCKG_LEVEL")
    return Fail(m, "ERROR reading the value of " + word + ": " + orvl::Not_A_Number_Text({}, bad));
  float v = 0.0f;
  value = Read_Values(after, v) && std::isfinite(v) ? v : fallback;
  return true;
}

/// The POWDER line: range checks on the screen; false ends the section.
bool Read_Powder(Stacking_Model_Type& m, std::string rest) {
  // Read before the line is cut at SCALEF below, because BCKG_LEVEL may stand after it.
  if (Holds(rest, "BCKG_LEVEL") && !Read_After(m, rest, "BCKG_LEVEL", m.Bckg_Level, 100.0f)) return false;
  if (Holds(rest, "SCALEF")) {
    if (!Read_After(m, rest, "SCALEF", m.Scale_Factor, 1.0f)) return false;
    // Only the text before SCALEF goes on to the range reading. Otherwise a line with too few
    // range values could take the scale factor for one of them.
    rest = rest.substr(0, rest.find("SCALEF"));
  } else {
    m.Scale_Factor = 1.0f;
  }
  m.pattern_type = POWDER_PATTERN;
  double lo = 0, hi = 0, step = 0;
  // NaN would pass the range tests below, since its comparisons are false, so non-finite values
  // are refused here.
  if (!Read_Values(rest, lo, hi, step) || !std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(step))
    return Fail(m, "ERROR reading 2theta ranges");
  const char* message = nullptr;
  if (lo < 0.0) message = " => ERROR: 2theta min is negative.";
  else if (lo >= 180.0) message = " => ERROR: 2theta min exceeds 180 degrees.";
  else if (hi <= 0.0) message = " => ERROR: Negative (or zero) value for 2theta max.";
  else if (hi > 180.0) message = " => ERROR: 2theta max exceeds 180 degrees.";
  // An upper limit of exactly 180 is accepted but lowered to 179.9999 degrees, which keeps the
  // range short of 180 itself. The lowered value is also what is stored and printed.
  if (message == nullptr && hi == 180.0) hi -= 0.0001;
  if (message == nullptr) {
    // The step is tested for sign first, so that the division in the point count below cannot be
    // by zero.
    if (step <= 0.0) message = " => ERROR: Negative (or zero) value for 2theta increment.";
    else if (lo >= hi) message = " => ERROR: 2theta min is larger than 2theta max.";
    else if (step > hi - lo) message = " => ERROR: 2theta increment is larger than 2theta max - 2theta min.";
  }
  if (message != nullptr) {
    Console(message);
    return false;
  }
  // The engine's spectrum holds 200001 points.
  if ((hi - lo) / step + 1.0 > Max_Spectrum) {
    Console(" => ERROR: 2theta range holds more than 200001 points.");
    return false;
  }
  m.th2_min_deg = static_cast<float>(lo);
  m.th2_max_deg = static_cast<float>(hi);
  m.th2_step_deg = static_cast<float>(step);
  // From 5 to 100 degrees in steps of 0.02 there are 95 / 0.02 + 1 = 4751 points, both ends
  // included. Rounding to nearest keeps a quotient that falls just under a whole number from
  // losing a point.
  m.n_points = Nint((hi - lo) / step + 1.0);
  Console(orvl::Fortran_Write("(a,3f7.2)", " => 2Theta max, 2Theta min, stepsize:", hi, lo, step));
  m.th2_max = hi * Pi / 180.0;
  m.th2_min = lo * Pi / 180.0;
  // The range is held in radians of 2theta but the step in radians of theta, hence the half: 0.02
  // degrees of 2theta becomes 0.01 degrees, about 0.0001745 radians.
  m.d_theta = 0.5 * step * Pi / 180.0;
  return true;
}

/// The streak arrays for `count` streaks.
void Allocate_Streaks(Stacking_Model_Type& m, int32_t count) {
  m.n_streaks = count;
  const auto n = static_cast<size_t>(count);
  m.h_streak.assign(n, 0);
  m.k_streak.assign(n, 0);
  m.l0_streak.assign(n, 0.0f);
  m.l1_streak.assign(n, 0.0f);
  m.dl_streak.assign(n, 0.0);
  // One entry more than there are streaks: the starts, then the last point of the last streak.
  m.streak_start.assign(n + 1, 0);
  m.streak_file.assign(n, std::string());
}

}  // namespace

// Reads the section into the model and requires one complete way of calculating: a simulation with
// a range, a streak, a least-squares run or a local optimizer run. The order of the lines matters
// for the least-squares keywords.
void Read_Calculation_Section(Stacking_Model_Type& m, bool& ok) {
  ok = true;
  bool simulation = false, range = false, streak = false;
  bool local = false, acc = false, mxfun = false, eps = false, iout = false;
  // These flags live in the model, so they are cleared here lest an earlier reading count towards
  // this one.
  m.corrmax_read = m.tol_read = m.maxfun_read = m.nprint_read = false;
  int32_t first = 0, last = 0;
  Section_Range(m, CALCULATION, first, last);
  std::string p, key, rest;
  // One value of the line into `target`; a failure ends the section with `message`.
  auto Read_Or_Fail = [&](auto& target, const char* message) {
    if (Read_Values(rest, target)) return true;
    ok = Fail(m, message);
    return false;
  };
  // The loop starts one line before the section and has no step of its own: Next_Keyword moves n
  // on.
  for (int32_t n = first - 1; Next_Keyword(m, n, last, p, key, rest);) {
    if (key == "REPLACE_FILES") {
      m.replace_files = true;
    } else if (key == "SIMULATION") {
      m.run_mode = SIMULATION_RUN;
      simulation = true;
    } else if (key == "STREAK") {
      int32_t aq = 0, h = 0, k = 0;
      float l0 = 0, l1 = 0;
      double dl = 0;
      // The tests are written as !(dl > 0.0) and !(l1 >= l0) so that NaN fails them as well. Equal
      // limits are allowed and give a single point. The finite test also catches a difference that
      // overflows.
      if (!Read_Values(rest, aq, h, k, l0, l1, dl) || !(dl > 0.0) || !(l1 >= l0) || !std::isfinite(l1 - l0) ||
          (l1 - l0) / dl + 1.0 > Max_Spectrum) {
        ok = Fail(m, "ERROR reading STREAK information");
        return;
      }
      m.pattern_type = STREAK_PATTERN;
      Allocate_Streaks(m, 1);
      m.adapt_quad = aq;
      m.h_streak[0] = h, m.k_streak[0] = k, m.l0_streak[0] = l0, m.l1_streak[0] = l1, m.dl_streak[0] = dl;
      // From l = 0 to 2 in steps of 0.01 there are 201 points.
      m.n_points = Nint((l1 - l0) / dl + 1.0);
      // The same table as for joined streaks, with a single streak: its first point, then its last
      // point.
      m.streak_start = {1, m.n_points};
      streak = true;
    } else if (key == "UNBROADEN") {
      m.unbroaden = true;
    } else if (key == "LOGARITHM") {
      m.logarithm = true;
    } else if (key == "POWDER") {
      range = Read_Powder(m, rest);
      if (!range) {
        ok = false;
        return;
      }
    } else if (key == "SADP") {
      int32_t plane = 0, loglin = 0;
      double lup = 0, bright = 0;
      if (!Read_Values(rest, plane, lup, loglin, bright)) {
        ok = Fail(m, "ERROR reading SADP parameters");
        return;
      }
      m.pattern_type = SADP_PATTERN;
      m.i_plane = plane, m.l_upper = lup, m.loglin = loglin, m.brightness = bright;
      const char* message = nullptr;
      if (plane < 1 || plane > 4) message = " => ERROR: Illegal reciprocal plane choice";
      else if (loglin < 0 || loglin > 1) message = " => ERROR: Illegal intensity scaling type.";
      else if (!(bright > 0.0)) message = " => ERROR: Illegal value for brightness. Must be positive";
      if (message != nullptr) {
        Console(message);
        ok = false;
        return;
      }
      range = true;
    } else if (key == "LMA") {
      m.run_mode = LMA_RUN;
      // The whole control record is replaced by defaults, and only nprint is carried over.
      // CORRMAX, TOL and MAXFUN therefore have to follow LMA, or their values are lost here.
      const int32_t nprint = m.lsq_control.nprint;
      m.lsq_control = orvl::LSQ_Control_Type();
      m.lsq_control.corrmax = 50;
      m.lsq_control.tol = 1.0e-5f;
      m.lsq_control.nprint = nprint;
      m.lsq_boxp = 0.0f;
    } else if (key == "CORRMAX") {
      if (!Read_Or_Fail(m.lsq_control.corrmax, "ERROR reading corrmax")) return;
      m.corrmax_read = true;
    } else if (key == "MAXFUN") {
      if (!Read_Or_Fail(m.lsq_control.ncyc, "ERROR reading maxfun")) return;
      m.maxfun_read = true;
    } else if (key == "TOL") {
      if (!Read_Or_Fail(m.lsq_control.tol, "ERROR reading tolerance")) return;
      m.tol_read = true;
    } else if (key == "NPRINT") {
      if (!Read_Or_Fail(m.lsq_control.nprint, "ERROR reading nprint")) return;
      // The flag stands for the complete set of least-squares keywords, as the final test looks at
      // it alone. NPRINT must therefore come after CORRMAX, TOL and MAXFUN; placed earlier, its
      // value is stored but the set does not count as complete.
      if (m.corrmax_read && m.tol_read && m.maxfun_read) m.nprint_read = true;
    } else if (key == "LOCAL_OPTIMIZER") {
      std::string word;
      if (!Read_Or_Fail(word, "ERROR reading optimization method")) return;
      m.run_mode = LOCAL_OPTIMIZER_RUN;
      m.local_opt.further = 1;
      // The method name is cut to its first 20 characters.
      m.local_opt.method = word.substr(0, 20);
      local = true;
    } else if (key == "MXFUN") {
      if (!Read_Or_Fail(m.local_opt.mxfun, "ERROR reading max no of function evaluations. Recommended 20 * no of parameters to refine")) return;
      mxfun = true;
    } else if (key == "EPS") {
      if (!Read_Or_Fail(m.local_opt.eps, "ERROR reading stopping criterion")) return;
      eps = true;
    } else if (key == "IOUT") {
      if (!Read_Or_Fail(m.local_opt.iout, "ERROR reading creation of output file instruction")) return;
      iout = true;
    } else if (key == "ACC") {
      if (!Read_Or_Fail(m.local_opt.acc, "ERROR reading stopping accuracy")) return;
      acc = true;
    }
  }
  // SIMULATION needs a POWDER or SADP line, while a STREAK line is enough by itself. The local
  // optimizer needs its four settings, in any order.
  const bool accepted = (simulation && range) || (local && acc && mxfun && eps && iout) || m.nprint_read || streak;
  if (!accepted) ok = Fail(m, "ERROR:  calculation parameters missing!");
}

// Reads where the measured data and the background come from. Some keywords own the lines that
// follow them, and their branches move n past those lines so that the loop does not take them for
// keywords.
void Read_Experimental_Section(Stacking_Model_Type& m, bool& ok) {
  ok = true;
  m.bgr_patt = m.bgr_interp = m.bgr_cheb = false;
  int32_t n_patt = 0;
  bool file = false, format = false, expstreak = false, bgrnum = false;
  int32_t first = 0, last = 0;
  Section_Range(m, EXPERIMENTAL, first, last);
  std::string p, key, rest;
  for (int32_t n = first - 1; Next_Keyword(m, n, last, p, key, rest);) {
    // rest is not used for file names, because they need the line as written, with its case kept.
    // raw_rest is that line without its keyword.
    const std::string raw = Left_Adjusted(Line(m, n));
    const std::string raw_rest = Left_Adjusted(raw.substr(std::min(raw.size(), key.size())));
    bool known = true;
    if (key == "FILE") {
      std::string name;
      float scale = 0, code = 0;
      if (!Read_Values(raw_rest, name, scale, code)) {
        ok = Fail(m, "ERROR reading file instruction");
        return;
      }
      m.pattern_file = name;  // whole: a name cut short would be another file
      m.Scale_Factor = scale;
      // The scale goes into the named global slot with its refinement code as well as into
      // Scale_Factor, so the two copies start equal.
      m.glb_code(G_SCALE) = code;
      m.glb_value(G_SCALE) = scale;
      file = true;
    } else if (key == "REPLACE_FILES") {
      m.replace_files = true;
    } else if (key == "EXCLUDED_REGIONS") {
      int32_t k = 0;
      if (!Read_Values(rest, k) || k < 0 || k > Max_Excluded) {
        ok = Fail(m, "ERROR reading number of excluded region");
        return;
      }
      m.n_excluded = k;
      for (int32_t r = 1; r <= k && n < m.svl_nlines; ++r) {
        ++n;
        // Recorded before the read, so that the line number is already that of the region line if
        // it fails.
        m.svl_line_read = n;
        float lo = 0, hi = 0;
        if (!Read_Values(Left_Adjusted(Line(m, n)), lo, hi)) {
          ok = Fail(m, orvl::Fortran_Write("(a,i3)", "ERROR reading the excluded region number ", r));
          return;
        }
        m.excl_low(r) = lo, m.excl_high(r) = hi;
      }
    } else if (key == "FFORMAT") {
      std::string word;
      if (!Read_Values(rest, word)) {
        ok = Fail(m, "ERROR reading file format instruction");
        return;
      }
      m.pattern_format = word.substr(0, 20);
      format = true;
    } else if (key == "EXPSTREAK") {
      const std::string message = "ERROR reading experimental streak file instruction";
      int32_t count = 0;
      float scale = 0, code = 0;
      if (!Read_Values(rest, count, scale, code) || count < 1 || count > 99) {
        ok = Fail(m, message);
        return;
      }
      Allocate_Streaks(m, count);
      m.Scale_Factor = scale;
      m.glb_code(G_SCALE) = code;
      m.glb_value(G_SCALE) = scale;
      for (int32_t s = 1; s <= count; ++s) {
        // Comment lines may stand between the streak lines. The skip can run past the end of the
        // file, which the test before Read_Values catches.
        ++n;
        while (n <= m.svl_nlines && Is_Comment(Prepared(Line(m, n)))) ++n;
        m.svl_line_read = n;
        std::string name;
        int32_t h = 0, k = 0;
        if (n > m.svl_nlines || !Read_Values(Left_Adjusted(Line(m, n)), name, h, k)) {
          ok = Fail(m, message);
          return;
        }
        m.streak_file[static_cast<size_t>(s - 1)] = name;
        m.h_streak[static_cast<size_t>(s - 1)] = h;
        m.k_streak[static_cast<size_t>(s - 1)] = k;
      }
      m.multi_streak = true;
      m.adapt_quad = 1;
      expstreak = true;
    } else if (key == "BGRINTER") {
      // The name as written: a file name is not upper-cased.
      std::string word;
      if (!Read_Values(raw_rest, word)) {
        ok = Fail(m, "ERROR reading background linear interpolation instruction");
        return;
      }
      m.bgr_interp = true;
      m.bgr_mode = "INTERPOLATION";
      m.bgr_file = word;
    } else if (key == "BGRCHEB") {
      const std::string message = "ERROR reading background Chebychev instruction";
      int32_t k = 0;
      if (!Read_Values(rest, k) || k < 1 || k > Max_Cheb) {
        ok = Fail(m, message);
        return;
      }
      // Both lines are read into local vectors first, so a bad line of coefficients or codes
      // leaves the Chebyshev values of the model untouched.
      std::vector<float> coeff(static_cast<size_t>(k), 0.0f), codes(static_cast<size_t>(k), 0.0f);
      // The first line holds the k coefficients and the second their k refinement codes, with "!"
      // lines allowed before either.
      for (std::vector<float>* target : {&coeff, &codes}) {
        ++n;
        while (n <= m.svl_nlines && Left_Adjusted(Line(m, n)).compare(0, 1, "!") == 0) ++n;
        m.svl_line_read = n;
        if (n > m.svl_nlines || !Read_Values(Left_Adjusted(Line(m, n)), *target)) {
          ok = Fail(m, message);
          return;
        }
      }
      m.bgr_cheb = true;
      m.n_cheb = k;
      for (int32_t c = 1; c <= k; ++c) {
        m.cheb_coeff(c) = coeff[static_cast<size_t>(c - 1)];
        // Coefficient c has the slot just after the named globals, so c = 1 lies at
        // N_Named_Globals + 1.
        m.glb_value(N_Named_Globals + c) = coeff[static_cast<size_t>(c - 1)];
        m.glb_code(N_Named_Globals + c) = codes[static_cast<size_t>(c - 1)];
      }
    } else if (key == "BGRNUM") {
      int32_t k = 0;
      if (!Read_Values(rest, k)) {
        ok = Fail(m, "ERROR reading number of background patterns ");
        return;
      }
      bgrnum = true;
    } else if (key == "BGRPATT") {
      // Tested before the counter moves, so k stays within 1 to Max_Bgr_Patterns.
      if (n_patt >= Max_Bgr_Patterns) {
        ok = Fail(m, "ERROR reading background pattern instruction");
        return;
      }
      m.bgr_patt = true;
      const int32_t k = ++n_patt;
      Console(orvl::Fortran_Write("(a,i3)", " => Reading background pattern #", k));
      std::string name, hkl;
      float scale = 0, code = 0;
      // The line is tried first with an hkl name as its fourth item, then without it. An hkl name
      // left empty tells READ_BACKGROUND_PATTERNS that the pattern has no reflections.
      if (Read_Values(raw_rest, name, scale, code, hkl)) {
        Console(" => The background pattern and hkl files have been successfully read: " + orvl::Trim_Text(name) +
                " " + orvl::Trim_Text(hkl));
      } else {
        Console(orvl::Fortran_Write("(a,i3)", " => No hkl file was found for background pattern #", k));
        hkl.clear();
        if (!Read_Values(raw_rest, name, scale, code)) {
          ok = Fail(m, "ERROR reading background pattern instruction");
          return;
        }
        Console(" => The background pattern file has been successfully read: " + orvl::Trim_Text(name));
      }
      m.bgr_patt_file(k) = name;
      m.bgr_patt_hkl(k) = hkl;
      m.bgr_patt_scale(k) = scale;
      // Pattern scales come after the Chebyshev slots, counted with the n_cheb known when this
      // line is read. With three coefficients already read, pattern 2 has the slot N_Named_Globals
      // + 5.
      m.glb_code(N_Named_Globals + m.n_cheb + k) = code;
      m.glb_value(N_Named_Globals + m.n_cheb + k) = scale;
    } else {
      known = false;
    }
    if (known) m.n_bgr_patt = n_patt;
  }
  // The number of slots in use: the named globals, the coefficients and the pattern scales.
  m.n_global = N_Named_Globals + m.n_cheb + m.n_bgr_patt;
  // EXPSTREAK meets the background requirement by itself. Patterns count only when a BGRNUM line
  // and at least one BGRPATT line were both read.
  const bool background = expstreak || m.bgr_interp || m.bgr_cheb || (bgrnum && n_patt >= 1);
  if (!((file || expstreak) && format && background))
    ok = Fail(m, "ERROR: file details, file format, background file name or background calculation missing!");
}

}  // namespace stravel
