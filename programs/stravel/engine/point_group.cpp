// point_group.cpp
// The diffraction point-group symmetry of the intensity about c*: tests of rotation
// axes and mirrors at random symmetry-related points, the search for the point group,
// the check of a given one against the cell, and the intensity threshold and index
// bounds of the sampling.
#include <cmath>

#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {

// Every table entry of the generator is kept in the range 0 to MBIG by adding MBIG after a
// negative difference, so multiplying by FAC gives numbers from 0 up to but not including 1.
constexpr double MBIG = 4.0e6, MSEED = 1618033.0, MZ = 0.0, FAC = 1.0 / MBIG;

// The order of the symbols is the code numbering that GET_SYM assigns and CHK_SYM switches on, so
// the three must change together.
const char* Symbol_Of_Code(int32_t code) {
  static constexpr const char* symbols[] = {"-1", "2/M(1)", "2/M(2)", "MMM", "-3", "-3M", "4/M", "4/MMM", "6/M", "6/MMM"};
  return code >= 1 && code <= 10 ? symbols[code - 1] : "";
}

std::string Padded12(const std::string& s) {
  std::string p = s.substr(0, 12);
  p.resize(12, ' ');
  return p;
}

// The angle tests here allow one part in a million, about 0.0001 degrees. TST_MIR has looser
// limits of its own.
bool Rectangular(const Layer_Engine_State& st) { return std::abs(st.cell_gamma - st.PI / 2) < (st.PI / 2) * 1e-6; }
bool Hexagonal(const Layer_Engine_State& st) {
  return std::abs(st.cell_gamma - 2 * st.PI / 3) < (2 * st.PI / 3) * 1e-6;
}
bool A_Equals_B(const Layer_Engine_State& st) { return std::abs(st.cell_a - st.cell_b) <= 5e-7 * (st.cell_a + st.cell_b); }

// Because the random number stays below 1, the result covers 0 to max inclusive: with max = 10, a
// draw of 0.95 gives 10.45, cut to 10.
int32_t Draw_Index(Layer_Engine_State& st, int32_t& seed, int32_t max) {
  return static_cast<int32_t>((max + 1) * UNIFORM_RANDOM(st, seed));
}

/// l = l_max u, drawn again while |l| <= 0.01.
double Draw_L_Away_From_Zero(Layer_Engine_State& st, int32_t& seed) {
  double l;
  // At l = 0 an intensity with a centre of symmetry has (h,k) and (-h,-k) equal anyway, so such a
  // point would prove nothing about a twofold axis. The loop can end only when l_max exceeds 0.01.
  do l = st.l_max * UNIFORM_RANDOM(st, seed);
  while (std::abs(l) <= 0.01);
  return l;
}

bool Within_Range(const Layer_Engine_State& st, int32_t h, int32_t k, double l) {
  const double q2 = Q2_At(st, h, k, l);
  // Bragg's law turns 1/d into the scattering angle. A point out of reach at this wavelength makes
  // the arcsine NaN, the comparison is then false and the caller draws again.
  return 2.0 * std::asin(st.wavelength * std::sqrt(q2) / 2.0) <= st.sampling_th2_max;
}

struct Point {
  int32_t h, k;
  double l;
};

/// Compares the intensities at the points of one trial; false with ok false when an
/// intensity fails (`where` names the test for the message).
bool Trial_Passes(Layer_Engine_State& st, const Point* pts, int32_t m, bool& ok, const char* where) {
  // Room for four points, the largest set, which TST_ROT builds for a fourfold axis.
  double I[4];
  for (int32_t i = 0; i < m; ++i) {
    bool fine = true;
    I[i] = PNTINT(st, pts[i].h, pts[i].k, pts[i].l, fine);
    if (!fine) {
      Say(st, where);
      Say_Format(st, "(1x,a,i3,a,i3,a,f7.2)", "   at h,k,l = ", pts[i].h, ",", pts[i].k, ",", pts[i].l);
      ok = false;
      return false;
    }
  }
  double mean = 0.0;
  for (int32_t i = 0; i < m; ++i) mean += I[i];
  mean /= m;
  double d[4], dbar = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    d[i] = std::abs(mean - I[i]);
    dbar += d[i];
  }
  dbar /= m;
  double tol;
  // Weak points are held to the absolute threshold, since a relative tolerance would be swamped by
  // rounding there, and they do not count in max_deviation. With a mean of 100 and a tolerance of
  // 0.01, intensities of 100.5 and 99.5 deviate by 0.5 against a limit of 1, so they pass and
  // record 0.005.
  if (mean < st.threshold_intensity) {
    tol = st.threshold_intensity;
  } else {
    tol = st.symmetry_tolerance * mean;
    st.max_deviation = std::max(st.max_deviation, dbar / mean);
  }
  // Written as a negated comparison so that a NaN deviation fails the trial.
  for (int32_t i = 0; i < m; ++i)
    if (!(d[i] < tol)) return false;
  return true;
}

// A tolerance of 0.001 is reported as one part in 1000 and 0.25 as one part in 4.0. Zero falls to
// the last branch, which avoids the division.
void Tolerance_Line(Layer_Engine_State& st, double x, const char* lead) {
  const std::string l(lead);
  if (x > 1e-6 && x <= 0.1)
    Say_Format(st, "(a,a,i6)", l, "with a tolerance of one part in ", static_cast<int32_t>(detail::Nint(1.0 / x)));
  else if (x > 0.1)
    Say_Format(st, "(a,a,f4.1)", l, "with a tolerance of one part in ", 1.0 / x);
  else
    Say(st, l + "with a tolerance better than one part in a million.");
}

}  // namespace

// A negative seed, or the first call on this record, refills the table and sets the caller's seed
// to 1, so later calls continue the sequence. The state lives in st and not in the seed: GET_SYM,
// CHK_SYM and THRESH each start with -1 and so restart the same reproducible sequence.
double UNIFORM_RANDOM(Layer_Engine_State& st, int32_t& seed) {
  auto& ma = st.uniform_table;
  if (seed < 0 || !st.uniform_initialised) {
    st.uniform_initialised = true;
    double mj = std::fmod(MSEED - std::abs(seed), MBIG);
    ma[55] = mj;
    double mk = 1.0;
    for (int32_t i = 1; i <= 54; ++i) {
      // As 21 and 55 have no common factor, the steps visit slots 1 to 54 once each in scattered
      // order: 21, 42, 8 and so on. Slot 55 is set before the loop and slot 0 stays unused.
      const int32_t ii = (21 * i) % 55;
      ma[static_cast<size_t>(ii)] = mk;
      mk = mj - mk;
      if (mk < MZ) mk += MBIG;
      mj = ma[static_cast<size_t>(ii)];
    }
    for (int32_t pass = 1; pass <= 4; ++pass)
      for (int32_t i = 1; i <= 55; ++i) {
        ma[static_cast<size_t>(i)] -= ma[static_cast<size_t>(1 + (i + 30) % 55)];
        if (ma[static_cast<size_t>(i)] < MZ) ma[static_cast<size_t>(i)] += MBIG;
      }
    // The two positions are stepped before use, so the first draw subtracts slot 32 from slot 1.
    // Both wrap from 55 to 1, which keeps their distance fixed.
    st.uniform_inext = 0;
    st.uniform_inextp = 31;
    seed = 1;
  }
  if (++st.uniform_inext == 56) st.uniform_inext = 1;
  if (++st.uniform_inextp == 56) st.uniform_inextp = 1;
  double mj = ma[static_cast<size_t>(st.uniform_inext)] - ma[static_cast<size_t>(st.uniform_inextp)];
  if (mj < MZ) mj += MBIG;
  ma[static_cast<size_t>(st.uniform_inext)] = mj;
  return mj * FAC;
}

// Needs ok true on entry, because a false value ends the test after its first trial. A failed
// trial does not stop the loop, so max_deviation covers all the trials. Without trials the answer
// is false, as nothing has been shown.
bool TST_ROT(Layer_Engine_State& st, int32_t n, int32_t& seed, bool& ok) {
  if (n != 2 && n != 3 && n != 4) return false;
  if (st.n_trials < 1) return false;
  bool all = true;
  for (int32_t trial = 0; trial < st.n_trials; ++trial) {
    Point p{};
    do {
      // The point h = k = 0 lies on the axis and is its own image, so it would pass for any
      // crystal.
      do {
        p.h = Draw_Index(st, seed, st.h_max);
        p.k = Draw_Index(st, seed, st.k_max);
      } while (p.h == 0 && p.k == 0);
      p.l = n == 3 ? st.l_max * UNIFORM_RANDOM(st, seed) : Draw_L_Away_From_Zero(st, seed);
    } while (!Within_Range(st, p.h, p.k, p.l));
    Point pts[4];
    int32_t m = 0;
    pts[m++] = p;
    if (n == 2) {
      pts[m++] = {-p.h, -p.k, p.l};
    } else if (n == 4) {
      pts[m++] = {-p.h, -p.k, p.l};
      pts[m++] = {-p.k, p.h, p.l};
      pts[m++] = {p.k, -p.h, p.l};
    } else {
      // The threefold images permute h, k and -h-k cyclically: (1,2) goes to (-3,1) and (2,-3).
      pts[m++] = {-p.h - p.k, p.h, p.l};
      pts[m++] = {p.k, -p.h - p.k, p.l};
    }
    const bool pass = Trial_Passes(st, pts, m, ok, " => ERROR in intensity calculation in TST_ROT");
    if (!ok) return false;
    all = all && pass;
  }
  return all;
}

// Kind 1 reverses k, kind 2 reverses h and kind 3 exchanges h and k. The first two need a cell
// angle near 90 or 120 degrees, as their images are written only for those axes; other cells
// return false with ok unchanged.
bool TST_MIR(Layer_Engine_State& st, int32_t kind, int32_t& seed, bool& ok) {
  if (kind < 1 || kind > 3) return false;
  const bool rect = std::abs(st.cell_gamma - st.PI / 2) < st.PI * 2.5e-4;
  const bool hex = std::abs(st.cell_gamma - 2 * st.PI / 3) < (2 * st.PI / 3) * 5e-4;
  if (kind != 3 && !rect && !hex) return false;
  if (st.n_trials < 1) return false;
  bool all = true;
  for (int32_t trial = 0; trial < st.n_trials; ++trial) {
    Point p{};
    do {
      // The redraws exclude points lying on the mirror, which are their own images: k = 0 for kind
      // 1, h = 0 for kind 2 and h = k for kind 3. The index bounds must leave another choice,
      // which the minimum of 2 set by THRESH ensures.
      if (kind == 1) {
        p.h = Draw_Index(st, seed, st.h_max);
        do p.k = Draw_Index(st, seed, st.k_max);
        while (p.k == 0);
      } else {
        p.k = Draw_Index(st, seed, st.k_max);
        do p.h = Draw_Index(st, seed, st.h_max);
        while (kind == 2 ? p.h == 0 : p.h == p.k);
      }
      p.l = Draw_L_Away_From_Zero(st, seed);
    } while (!Within_Range(st, p.h, p.k, p.l));
    Point image{};
    // With axes at 120 degrees, reversing one index also shifts the other: (1,2) becomes (3,-2)
    // for kind 1 and (-1,3) for kind 2. Both keep h*h + h*k + k*k = 7, hence the same d when a =
    // b.
    if (kind == 1) image = rect ? Point{p.h, -p.k, p.l} : Point{p.h + p.k, -p.k, p.l};
    if (kind == 2) image = rect ? Point{-p.h, p.k, p.l} : Point{-p.h, p.h + p.k, p.l};
    if (kind == 3) image = {p.k, p.h, p.l};
    const Point pts[2] = {p, image};
    const bool pass = Trial_Passes(st, pts, 2, ok, " ERROR in intensity calculation in TST_MIR");
    if (!ok) return false;
    all = all && pass;
  }
  return all;
}

// Returns the code and stores the padded symbol, but leaves symmetry_code to the caller. An error
// returns 0 with ok false and the old symbol in place. The index bounds and threshold from THRESH
// must already be set.
int32_t GET_SYM(Layer_Engine_State& st, bool& ok) {
  st.max_deviation = 0.0;
  int32_t seed = -1;
  auto rot_failed = [&](int32_t n) {
    Say(st, " ERROR in GET_SYM: error returned by TST_ROT");
    Say_Format(st, "(1x,a,i2,a)", "      while testing for ", n, "-fold axis.");
    return 0;
  };
  const bool r2 = TST_ROT(st, 2, seed, ok);
  if (!ok) return rot_failed(2);
  if (!r2) st.max_deviation = 0.0;
  const bool rect = Rectangular(st), hex = Hexagonal(st);
  int32_t code = 0;
  // An oblique cell can only show the twofold axis, so the mirror tests are skipped and the mirror
  // flags keep their earlier values.
  if (!rect && !hex) {
    code = r2 ? 2 : 1;
  } else {
    // Keeps the deviation of a test only when it finds its symmetry.
    auto kept = [&](auto test) {
      const double before = st.max_deviation;
      const bool found = test();
      if (!found) st.max_deviation = before;
      return found;
    };
    bool r3 = false, r4 = false;
    // Threefold and fourfold axes need equal a and b, and the fourfold test is worth its
    // intensities only after a twofold axis has been found.
    if (A_Equals_B(st)) {
      if (hex) {
        r3 = kept([&] { return TST_ROT(st, 3, seed, ok); });
        if (!ok) return rot_failed(3);
      }
      if (r2 && rect && !r3) {
        r4 = kept([&] { return TST_ROT(st, 4, seed, ok); });
        if (!ok) return rot_failed(4);
      }
    }
    static constexpr const char* planes[2] = {"   while testing for mirror about the a - c plane",
                                              "   while testing for mirror about the b - c plane"};
    bool m[3];
    for (int32_t kind = 1; kind <= 3; ++kind) {
      m[kind - 1] = kept([&] { return TST_MIR(st, kind, seed, ok); });
      if (!ok) {
        Say(st, " ERROR in GET_SYM: error returned by TST_MIR");
        if (kind <= 2) Say(st, std::string(" ") + planes[kind - 1]);
        return 0;
      }
    }
    st.mirror_hl = m[0];
    st.mirror_kl = m[1];
    st.mirror_h_eq_k = m[2];
    const bool m13 = m[0] || m[2];
    // The order decides: mirrors that disagree across the two planes rule out the higher groups
    // before any axis is considered. For example, r2, r4 and both mirrors give 8, while r2 and r3
    // with only the h = k mirror give 10.
    if (m[0] != m[1]) code = r2 ? 2 : 3;
    else if (r2 && r3) code = m13 ? 10 : 9;
    else if (r4) code = m13 ? 8 : 7;
    else if (r3) code = m13 ? 6 : 5;
    else if (!r2) code = 1;
    else if (m13 && rect) code = 4;
    else code = 2;
  }
  st.point_group = Padded12(Symbol_Of_Code(code));
  return code;
}

void CHK_SYM(Layer_Engine_State& st, bool& ok) {
  const int32_t code = st.symmetry_code;
  const std::string symbol = detail::First_Word(st.point_group);
  int32_t seed = -1;
  // The given group is replaced by the one GET_SYM finds. The local symbol still holds the old
  // name, which the messages about the mismatch need.
  auto reevaluate = [&]() {
    Say(st, " Re-evaluating diffraction symmetry");
    st.symmetry_code = GET_SYM(st, ok);
    if (!ok || st.symmetry_code == 0) {
      Say(st, " ERROR in CHK_SYM");
      ok = false;
      return;
    }
    Say(st, " Diffraction point symmetry is found to be '" + detail::First_Word(st.point_group) + "'");
    Tolerance_Line(st, st.symmetry_tolerance, "   ");
  };
  if (code > 4 || code < 1) {
    if (!A_Equals_B(st)) {
      Say_Format(st, "(1x,a,f7.3,a,f7.3,a)", "The cell a and b dimensions, ", st.cell_a, " Angstroms by ", st.cell_b,
                 " Angstroms,");
      Say(st, "    are inconsistent with point group symmetry '" + symbol + "'");
      reevaluate();
      return;
    }
    if (code > 10) return;
  }
  bool geometry = true;
  // Geometry is checked before any intensity is computed: codes 4, 7 and 8 need a right angle, and
  // 5, 6, 9 and 10 need 120 degrees.
  if (code == 4 || code == 7 || code == 8) geometry = Rectangular(st);
  if (code == 5 || code == 6 || code == 9 || code == 10) geometry = Hexagonal(st);
  if (!geometry) {
    Say_Format(st, "(1x,a,f7.3,a)", "The cell angle of", st.cell_gamma * st.RAD2DEG, " degrees,");
    Say(st, "  is inconsistent with point group symmetry '" + symbol + "'");
    reevaluate();
    return;
  }
  // Each test after the first of a code starts from a zero deviation and the largest
  // deviation met is kept.
  double running = 0.0;
  bool first = true;
  // Tests with deviations 0.002, 0.005 and 0.001 leave 0.005 in max_deviation, the value printed
  // at the end.
  auto run = [&](auto test) {
    if (!first) st.max_deviation = 0.0;
    first = false;
    const bool found = test();
    running = std::max(running, st.max_deviation);
    st.max_deviation = running;
    return found;
  };
  auto rot = [&](int32_t n) { return run([&] { return TST_ROT(st, n, seed, ok); }); };
  auto mir = [&](int32_t kind, bool& flag) {
    flag = run([&] { return TST_MIR(st, kind, seed, ok); });
  };
  switch (code) {
    case 1: st.max_deviation = 0.0; break;
    case 2: rot(2); break;
    case 3: mir(1, st.mirror_hl); if (ok) mir(2, st.mirror_kl); break;
    case 4: rot(2); if (ok) mir(1, st.mirror_hl); if (ok) mir(2, st.mirror_kl); break;
    case 5:
    case 6: rot(3); if (ok) mir(1, st.mirror_hl); if (ok) mir(3, st.mirror_h_eq_k); break;
    case 7: rot(4); break;
    // Either mirror is enough for this group, as in GET_SYM, so the h = k mirror is tried only
    // when the first is absent; otherwise its flag keeps its earlier value.
    case 8: rot(4); if (ok) mir(1, st.mirror_hl); if (ok && !st.mirror_hl) mir(3, st.mirror_h_eq_k); break;
    // TST_ROT has no sixfold case; a sixfold axis is the twofold and threefold axes together.
    case 9: rot(2); if (ok) rot(3); break;
    case 10:
      rot(2);
      if (ok) rot(3);
      if (ok) mir(1, st.mirror_hl);
      if (ok && !st.mirror_hl) mir(3, st.mirror_h_eq_k);
      break;
    default: break;
  }
  if (!ok) {
    Say(st, " ERROR in CHK_SYM");
    return;
  }
  Say(st, " => The diffraction data fits the point group symmetry '" + symbol + "'");
  Tolerance_Line(st, st.max_deviation, "    ");
}

// Prepares what the symmetry tests draw on, so it must run before GET_SYM or CHK_SYM. Sampling
// stops at a scattering angle of 45 degrees, which is why s is the sine of half that angle.
void THRESH(Layer_Engine_State& st, bool& ok) {
  st.sampling_th2_max = st.PI / 4.0;
  const double s = std::sin(st.PI / 8.0);
  // A cell or wavelength without finite index bounds would halve the wavelength for ever.
  if (!(st.wavelength > 0.0 && std::isfinite(st.wavelength) && st.s_hh > 0.0 && st.s_kk > 0.0 && st.s_ll > 0.0 && std::isfinite(st.s_hh) &&
        std::isfinite(st.s_kk) && std::isfinite(st.s_ll))) {
    Say(st, " ERROR in THRESH: the cell and the wavelength give no sampling bounds");
    ok = false;
    return;
  }
  auto bounds = [&]() {
    st.h_max = static_cast<int32_t>(2.0 * s / (st.wavelength * std::sqrt(st.s_hh)));
    st.k_max = static_cast<int32_t>(2.0 * s / (st.wavelength * std::sqrt(st.s_kk)));
  };
  bounds();
  // Shortening the wavelength brings more reflections within the angle limit: a ratio of 1.24
  // gives index 1, and one halving makes it 2.48 and index 2. The shortened value stays in st
  // after the return, so a caller needing the original must keep a copy.
  while (st.h_max < 2 || st.k_max < 2) {
    st.wavelength /= 2.0;
    bounds();
  }
  st.h_max = std::min(st.h_max, 10);
  st.k_max = std::min(st.k_max, 10);
  st.l_max = std::min(static_cast<double>(static_cast<int32_t>(2.0 * s / (st.wavelength * std::sqrt(st.s_ll)))), 10.0);
  int32_t seed = -1;
  double sum = 0.0;
  for (int32_t trial = 0; trial < st.n_trials; ++trial) {
    Point p{};
    do {
      p.h = Draw_Index(st, seed, st.h_max);
      p.k = Draw_Index(st, seed, st.k_max);
      p.l = st.l_max * UNIFORM_RANDOM(st, seed);
    } while (!Within_Range(st, p.h, p.k, p.l));
    bool fine = true;
    sum += PNTINT(st, p.h, p.k, p.l, fine);
    if (!fine) {
      Say(st, " ERROR in intensity calculation in THRESH");
      Say_Format(st, "(1x,a,i3,a,i3,a,f7.2)", "   at h,k,l = ", p.h, ",", p.k, ",", p.l);
      ok = false;
      return;
    }
  }
  // A mean intensity of 2000 gives a threshold of 0.02. With no trials the earlier threshold
  // stays, which also avoids dividing by zero.
  if (st.n_trials > 0) st.threshold_intensity = 1e-5 * sum / st.n_trials;
}

}  // namespace stravel
