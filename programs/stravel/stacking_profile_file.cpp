// stacking_profile_file.cpp
// The profile file (.prf) of a fitted pattern for the plotting program: one row per point
// with the observed, calculated, difference and background intensities, then the Bragg
// marks of the average cell of the faulted stacking and of the background patterns'
// reflection lists. The average cell of the closed CALCAVERCELL sequence is computed here.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/stravel/output_writers.hpp"
#include "programs/stravel/stravel_outputs.hpp"

namespace stravel {

namespace {

const std::string TAB = "\t";
// Eight characters wide, like the f8 intensity columns of the point rows, so the empty columns of
// a mark row line up with them.
const std::string BLANK_FIELD(8, ' ');
constexpr int32_t Max_Phase_Entries = 16;

void Put(int unit, const std::string& line) { orvl::Write_Record(unit, line); }

template <class... A>
void Put_Format(int unit, std::string_view format, const A&... args) {
  // One call may yield several records, and each becomes its own line of the file.
  for (const std::string& r : orvl::Fortran_Write_Records(format, args...)) Put(unit, r);
}

// An array shorter than the point count reads as 0 past its end, so a pattern lacking a calculated
// curve or background still gives full rows.
float Point_Value(const std::vector<float>& v, size_t i) { return i < v.size() ? v[i] : 0.0f; }

/// One entry of the phase table: its reflection count and its source (0 the average cell,
/// b the background pattern b).
struct Phase_Entry {
  int32_t count = 0;
  int32_t source = 0;
};

/// The run-time format of the point rows for the scaled maximum.
std::string Point_Format(float y_s) {
  // Decimals are given up as the maximum grows, to keep the numbers within eight characters:
  // 999.000 takes seven with three decimals, and 999999. takes seven with none.
  if (y_s < 100.0f) return "(f12.4,4(a,f8.4))";
  if (y_s < 1000.0f) return "(f12.4,4(a,f8.3))";
  if (y_s < 10000.0f) return "(f12.4,4(a,f8.2))";
  if (y_s < 100000.0f) return "(f12.4,4(a,f8.1))";
  return "(f12.4,4(a,f8.0))";
}

std::string Profile_Title(const Stacking_Model_Type& m, const orvl::Diffraction_Pattern_Type& pattern) {
  if (orvl::Len_Trim(m.svl_title) > 0) return orvl::Trim_Text(m.svl_title);
  if (orvl::Len_Trim(pattern.title) > 0) return orvl::Trim_Text(pattern.title);
  return m.multi_streak ? "Title: Streak (Q-scan) Refinement" : "Title: Powder-Pattern Refinement";
}

bool Excluded(const Stacking_Model_Type& m, float x) {
  // Both limits of a region belong to it. The count is capped at the table size because an index
  // beyond the table is fatal.
  for (int32_t r = 1; r <= std::min(m.n_excluded, Max_Excluded); ++r)
    if (m.excl_low(r) <= x && x <= m.excl_high(r)) return true;
  return false;
}

/// A Bragg mark row: position, four empty columns, the mark height and the indices.
std::string Mark_Row(float pos, int32_t mark, const std::array<int32_t, 3>& hkl) {
  return orvl::Fortran_Write("(f12.4,9a,i8,a,3i3,a,2i3)", pos, TAB, BLANK_FIELD, TAB, BLANK_FIELD, TAB, BLANK_FIELD,
                             TAB, BLANK_FIELD, TAB, mark, TAB + "(", hkl[0], hkl[1], hkl[2], ")" + TAB, 0, 1);
}

}  // namespace

// Adds the stacking vectors once round the closed layer sequence and takes the sum as the c axis;
// a, b and gamma stay those of the layer cell. It reads the engine's copy of the cell and vectors,
// so that copy must be filled beforehand.
void Calculate_Average_Cell(Stravel_Run_Type& run, orvl::Cell_Type& cell) {
  const Stacking_Model_Type& m = run.model;
  const Layer_Engine_State& e = run.engine;
  Say(run, " => Calculating average cell ... ");
  const auto a = static_cast<float>(e.cell_a), b = static_cast<float>(e.cell_b), c = static_cast<float>(e.cell_c);
  const auto gamma = static_cast<float>(e.cell_gamma);
  const float ab_cos = a * b * std::cos(gamma);
  // Metric tensor of the layer cell. The zeros state that c is perpendicular to a and b; gamma is
  // in radians here.
  const float G[3][3] = {{a * a, ab_cos, 0.0f}, {ab_cos, b * b, 0.0f}, {0.0f, 0.0f, c * c}};
  std::array<float, 3> v{};
  // The last place of the table is left for the closing repeat, so at most 31 layers are summed.
  const int32_t n = std::min(m.n_aver_layers, Max_Aver_Sequence - 1);
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t from = m.aver_layer_seq(k);
    // The last layer steps back to the first: the sequence 1, 2, 3 adds the steps 1 to 2, 2 to 3
    // and 3 to 1.
    const int32_t to = k < n ? m.aver_layer_seq(k + 1) : m.aver_layer_seq(1);
    // The destination layer is the first index, as in the model's transition tables.
    const Vector3& r = e.stack_vector(to, from);
    for (size_t x = 0; x < 3; ++x) v[x] += static_cast<float>(r[x]);
  }
  Say(run, orvl::Fortran_Write("(a,f12.5,f12.5,f12.5)", " => The average c vector is ", v[0], v[1], v[2]));
  std::array<float, 3> Gv{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) Gv[i] += G[i][j] * v[j];
  // The components of v are fractions of the layer cell, so the length needs the metric: v = (0,
  // 0, 2) with c = 3 gives sqrt(2 * 18) = 6.
  const float c_avg = std::sqrt(v[0] * Gv[0] + v[1] * Gv[1] + v[2] * Gv[2]);
  // Written as a negation so that a NaN length is caught along with zero. An empty sequence also
  // ends here.
  if (!(c_avg > 0.0f)) {
    // A stacking whose vectors add up to nothing has no average cell.
    cell = orvl::Cell_Type{};
    Say(run, " => ERROR: the average c vector has no length: no average cell and no Bragg positions of it");
    return;
  }
  // Gv[1] is the dot product of the b axis with the summed vector, and Gv[0] that of the a axis;
  // dividing by both lengths leaves the cosine.
  const float alpha = orvl::Acos_Deg_sp(Gv[1] / (b * c_avg));
  const float beta = orvl::Acos_Deg_sp(Gv[0] / (a * c_avg));
  const auto gamma_deg = static_cast<float>(gamma * e.RAD2DEG);
  orvl::Set_Cell_Metrics({a, b, c_avg}, {alpha, beta, gamma_deg}, cell);
  Say(run, " => The average cell is:");
  Say(run, orvl::Fortran_Write("(a,f12.5,a,f12.5,a,f12.5)", "    a=    ", cell.Cell_Len[0], "    b=   ", cell.Cell_Len[1],
                               "   c=    ", cell.Cell_Len[2]));
  Say(run, orvl::Fortran_Write("(a,f12.5,a,f12.5,a,f12.5)", "    alpha=", cell.Cell_Ang[0], "    beta=", cell.Cell_Ang[1],
                               "   gamma=", cell.Cell_Ang[2]));
}

void Average_Cell_Bragg_Positions(const Stacking_Model_Type& m, const orvl::Cell_Type& cell,
                                  const orvl::Space_Group_Type& group, Bragg_List_Type& list) {
  list = Bragg_List_Type{};
  // Upper limit of sin(theta)/lambda, taken 2 degrees of 2theta beyond the pattern's end: an end
  // of 58 degrees with a wavelength of 1 gives sin(30) = 0.5.
  const float s_max = orvl::Sin_Deg_sp((m.th2_max_deg + 2.0f) / 2.0f) / m.lambda1;
  if (!(cell.Dir_Vol > 0.0f) || !(s_max > 0.0f)) return;
  int32_t capacity = std::max(orvl::Estimate_Num_Refl(s_max, cell.Dir_Vol, std::nullopt, group.Multiplicity), 1);
  std::vector<orvl::Hkl_Refl_Short_Type> work;
  int32_t n = 0;
  // The estimate is a capacity, not a bound: a list that fills it is made again larger.
  for (int32_t attempt = 0; attempt < 8; ++attempt) {
    work.assign(static_cast<size_t>(capacity), orvl::Hkl_Refl_Short_Type{});
    bool complete = true;
    orvl::Gen_Hkl_Arrays(cell, group, true, 0.0f, s_max, "s", n, work, false, &complete);
    // An exactly full list counts as cut short, since it cannot be told from a truncated one.
    if (complete && n < capacity) break;
    capacity *= 2;
  }
  list.n_bragg = n;
  for (int32_t i = 0; i < n; ++i) {
    const orvl::Hkl_Refl_Short_Type& r = work[static_cast<size_t>(i)];
    // Turns sin(theta)/lambda back into 2theta and adds the zero shift: S = 0.5 with a wavelength
    // of 1 gives 60 degrees plus the shift.
    list.bragg_pos.push_back(static_cast<float>(m.zero + 2.0 * orvl::Asin_Deg_dp(static_cast<double>(r.S) * m.lambda1)));
    list.bragg_hkl.push_back({r.H[0], r.H[1], r.H[2]});
  }
}

void WRITE_STACKING_PRF(Stravel_Run_Type& run, const orvl::Diffraction_Pattern_Type& pattern, int unit) {
  Stacking_Model_Type& m = run.model;
  const auto npts = static_cast<size_t>(std::max(pattern.npts, 0));

  float y_max = 0.0f;
  for (size_t i = 0; i < npts; ++i)
    y_max = std::max({y_max, Point_Value(pattern.y, i), Point_Value(pattern.ycalc, i)});

  // Must come before the Bragg positions, which are generated from this cell. The result replaces
  // the cell held in the model.
  if (m.calc_avercell) Calculate_Average_Cell(run, m.aver_cell);
  Bragg_List_Type bragg;
  if ((m.calc_avercell || m.avercell_given) && m.spgr_given) {
    Say(run, " => Writting Bragg positions ... ");
    Average_Cell_Bragg_Positions(m, m.aver_cell, m.aver_spg, bragg);
  }

  // Powers of ten bring the maximum below a million, the limit of the widest point format: 2.5e7
  // ends with f = 0.01 and a scaled maximum of 250000.
  float f = 1.0f;
  while (y_max * f >= 1.0e6f) f /= 10.0f;
  const float y_s = y_max * f;
  const std::string point_format = Point_Format(y_s);
  // The difference curve is drawn a quarter of the scaled maximum below zero, clear of the
  // profiles.
  const float diff_offset = 0.25f * y_s;
  const float bgr_offset = 0.25f * f * pattern.ymin;
  // One sixteenth of the scaled maximum, cut to an integer: 1000 gives 62. Below 16 the step is 0
  // and all rows of marks share one height.
  const auto mark_step = static_cast<int32_t>(0.0625f * y_s);

  // The average cell holds the first entry even with no reflections, so background patterns start
  // at entry 2.
  std::vector<Phase_Entry> phases{{bragg.n_bragg, 0}};
  if (m.bgr_patt) {
    for (int32_t b = 1; b <= std::min(m.n_bgr_patt, Max_Bgr_Patterns); ++b) {
      if (orvl::Len_Trim(m.bgr_patt_hkl(b)) == 0) continue;
      if (static_cast<int32_t>(phases.size()) >= Max_Phase_Entries) break;
      const auto s = static_cast<size_t>(b - 1);
      // The pattern number is kept because skipped patterns shift the entries: with lists for
      // patterns 1 and 3 only, entry 3 has source 3 but entry 2 has source 1.
      phases.push_back({s < m.bgr_nhkl.size() ? m.bgr_nhkl[s] : 0, b});
    }
  }
  const auto n_ph = static_cast<int32_t>(phases.size());

  Put(unit, Profile_Title(m, pattern));
  Put_Format(unit, "(i3," + orvl::Apart_Integer_Descriptor(pattern.npts, 7) + ",5f12.5,i5)", n_ph, pattern.npts, run.engine.wavelength, run.engine.wavelength2, 0.0, 0.0,
             0.0, 0);
  std::vector<int32_t> counts;
  for (const Phase_Entry& p : phases) counts.push_back(p.count);
  // Eight phases fill the 17 fields of one line: 8 counts, 8 zeros and the number of excluded
  // regions. Ten phases need a second line with 2 counts, 2 zeros and that number.
  if (n_ph <= 8) {
    std::vector<int32_t> line = counts;
    line.insert(line.end(), static_cast<size_t>(n_ph), 0);
    line.push_back(m.n_excluded);
    Put_Format(unit, "(17i6)", line);
  } else {
    std::vector<int32_t> first(counts.begin(), counts.begin() + 8);
    first.insert(first.end(), 8, 0);
    Put_Format(unit, "(16i6)", first);
    std::vector<int32_t> second(counts.begin() + 8, counts.end());
    second.insert(second.end(), static_cast<size_t>(n_ph - 8), 0);
    second.push_back(m.n_excluded);
    Put_Format(unit, "(17i6)", second);
  }
  for (int32_t r = 1; r <= std::min(m.n_excluded, Max_Excluded); ++r)
    Put_Format(unit, "(2f14.5)", m.excl_low(r), m.excl_high(r));
  if (m.multi_streak) {
    Put_Format(unit, "(15a)", " r.l.u.", TAB, "Log(Yobs)", TAB, "Log(Ycal)", TAB, "Log(Yobs)-Log(Ycal)", TAB, "Backg",
               TAB, "Posr", TAB, "(hkl)", TAB, "K");
  } else {
    Put_Format(unit, "(15a)", " 2Theta", TAB, "Yobs", TAB, "Ycal", TAB, "Yobs-Ycal", TAB, "Backg", TAB, "Posr", TAB,
               "(hkl)", TAB, "K");
  }

  for (size_t i = 0; i < npts; ++i) {
    const float x = Point_Value(pattern.x, i), y = Point_Value(pattern.y, i), yc = Point_Value(pattern.ycalc, i);
    // Inside an excluded region the difference is flattened to 0, so the curve runs along its own
    // base line there.
    const float d = Excluded(m, x) ? 0.0f : f * (y - yc);
    Put_Format(unit, point_format, x, TAB, f * y, TAB, f * yc, TAB, d - diff_offset, TAB,
               f * Point_Value(pattern.bgr, i) - bgr_offset);
  }
  for (int32_t i = 0; i < bragg.n_bragg; ++i)
    Put(unit, Mark_Row(bragg.bragg_pos[static_cast<size_t>(i)], 0, bragg.bragg_hkl[static_cast<size_t>(i)]));
  for (int32_t e = 2; e <= n_ph; ++e) {
    const Phase_Entry& p = phases[static_cast<size_t>(e - 1)];
    for (int32_t j = 1; j <= p.count && j <= m.bgr_hkl_rows; ++j) {
      // Reflections are stored pattern by pattern, each taking bgr_hkl_rows places: with 200 rows,
      // reflection 5 of pattern 3 is element 404. The 64-bit product avoids overflow.
      const auto at = static_cast<size_t>((j - 1) + static_cast<int64_t>(p.source - 1) * m.bgr_hkl_rows);
      if (at >= m.bgr_hkl.size() || at >= m.bgr_hkl_pos.size()) break;
      // The zero shift is added here because the stored positions lack it, whereas those of the
      // average cell already include it. Each entry sits one step lower: entry 3 with a step of 62
      // is at -124.
      Put(unit, Mark_Row(m.zero + m.bgr_hkl_pos[at], -(e - 1) * mark_step, m.bgr_hkl[at]));
    }
  }
}

}  // namespace stravel
