// plot_files.cpp
// The plot files .pl1 (one line per point: abscissa, observed and calculated intensity,
// difference and, in two layouts, background) and .pl2 (one line per reflection: its
// position and a tick level), in three layouts selected by Prf 4, 5 and 6.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// Writes the two plot files of one pattern, with one function for each of the three layouts. A
// writer first builds a Plot_Input, which checks the pattern number and holds the counts within
// the arrays, then a Plot_Units, which opens both files, reports a failed opening and closes them
// at the end of the scope. Points go to pl1 and reflections to pl2, both read from the run's
// arrays with indices from 1. Layouts 5 and 6 share Reflection_Lines and differ mainly in
// rounding, while layout 4 treats excluded regions in its own way.
constexpr float Deg = 57.2958f;

/// Truncation toward zero, saturated so that an out-of-range value shows as asterisks.
std::int64_t Trunc(float x) {
  // std::clamp would pass a not-a-number value through, and its conversion to an integer is
  // undefined, so it is answered first.
  if (std::isnan(x)) return 0;
  // A little below 2^63 (about 9.22e18), which keeps the cast defined for huge and infinite
  // values.
  constexpr float big = 9.0e18f;
  return static_cast<std::int64_t>(std::clamp(x, -big, big));
}

/// The two plot files of a pattern, open for writing; `ok` is false when one failed.
/// Closing them stops the run when what was written did not reach a file (Close_Output_Unit),
/// unless a fatal error leaves the writer: its stop has closed every unit.
struct Plot_Units {
  Run_Type& run;
  int pl1 = -1, pl2 = -1;
  bool ok = false;
  // The number of exceptions in flight at construction; the destructor finds a higher one only
  // when a new exception is leaving the writer.
  const int unwinding = std::uncaught_exceptions();
  explicit Plot_Units(Run_Type& run, std::int32_t p) : run(run) {
    const std::array<std::string, 2> names = Plot_File_Names(run.Model, p);
    for (const auto& [unit, name] : {std::pair{&pl1, &names[0]}, std::pair{&pl2, &names[1]}}) {
      *unit = orvl::Find_Free_Unit_Number();
      // A unit that fails goes back to -1, which the destructor skips. When pl2 is the one that
      // fails, pl1 is already open and the destructor still closes it.
      if (orvl::Open_Unit(*unit, *name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
        *unit = -1;
        run.Results.Results_Error = true;
        run.Results.Results_Error_Text = " => Error opening file: " + *name + Unit_Failure_Reason_Text();
        WRITE_MESSAGE(run.Messages, run.Results.Results_Error_Text);
        return;
      }
    }
    ok = true;
  }
  // Destructors are noexcept by default, and a stop thrown while closing would then end the
  // program at once; hence noexcept(false).
  ~Plot_Units() noexcept(false) {
    if (std::uncaught_exceptions() > unwinding) return;
    if (pl1 >= 0) Close_Output_Unit(run.Messages, pl1);
    if (pl2 >= 0) Close_Output_Unit(run.Messages, pl2);
  }
  // A copy would close the same two units a second time.
  Plot_Units(const Plot_Units&) = delete;
  Plot_Units& operator=(const Plot_Units&) = delete;
};

/// What the three writers share: the pattern's points and reflections within the arrays.
struct Plot_Input {
  std::int32_t p = 0, n = 0, nref = 0, nex = 0;
  // Stays false, with the counts at 0, for a pattern outside the arrays; the writers test it
  // before they touch the pattern's data.
  bool valid = false;
  Plot_Input(Run_Type& run, std::int32_t pattern, std::int32_t count) : p(pattern) {
    if (pattern < 1 || pattern > NPATT || !run.Patterns.Y.Allocated() ||
        pattern > static_cast<std::int32_t>(run.Patterns.Y.Extent(1)))
      return;
    const auto& it = run.Model.Pattern_Data_Set(p).Items;
    n = std::clamp<std::int32_t>(it.NPTS, 0, static_cast<std::int32_t>(run.Patterns.Y.Extent(0)));
    nref = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(run.Reflections.IREFS.Extent(0)));
    nex = std::clamp(it.Nex, 0, IEXCL);
    valid = true;
  }
  float Low(Model_Type& model, std::int32_t r) const {
    return model.Pattern_Data_Set(p).Excluded_Low[static_cast<std::size_t>(r)];
  }
  float High(Model_Type& model, std::int32_t r) const {
    return model.Pattern_Data_Set(p).Excluded_High[static_cast<std::size_t>(r)];
  }
  bool Excluded(Model_Type& model, float x) const {
    for (std::int32_t r = 0; r < nex; ++r)
      if (Low(model, r) <= x && x <= High(model, r)) return true;
    return false;
  }
  /// Position of reflection j with the zero and the displacement terms of constant wavelength.
  float Position(Model_Type& model, Reflections_Type& reflections, std::int32_t j) const {
    const float pos = reflections.REFS(j, Refl_Col::Position, p);
    // Positions are in degrees. Neutron-like patterns take the cosine of the full angle, the
    // others that of half the angle: at 60 degrees the factor is 0.5 or about 0.866.
    const float c = model.NEUTRON_LIKE(p) ? std::cos(pos / Deg) : std::cos(pos / 2.0f / Deg);
    return pos + model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value +
           model.GLOBAL_PARAMS(Global_Slot::SyCos, p).Value * c +
           model.GLOBAL_PARAMS(Global_Slot::SySin, p).Value * std::sin(pos / Deg);
  }
};

/// The reflection lines of the layouts 5 and 6: position, tick offset of the phase, indices.
template <class Offset>
void Reflection_Lines(Model_Type& model, Reflections_Type& reflections, const Plot_Input& in, int unit, Offset offset) {
  for (std::int32_t j = 1; j <= in.nref; ++j) {
    // One stored integer holds phase and indices; the decoded phase number goes to the caller's
    // function, which turns it into a tick level.
    const Reflection_Code_Type r = Decode_Reflection(reflections.IREFS(j, in.p));
    orvl::Unit_Write(unit, "(F14.4,I8,A,3I3,A,I3)", in.Position(model, reflections, j), offset(r.Phase), " (", r.H, r.K, r.L, ") ",
                     reflections.IHKL(j, in.p));
  }
}

}  // namespace

void WRITE_PL_FORMAT4(Run_Type& run, std::int32_t pattern, std::int32_t nref, float bmin, float ymax) {
  const Plot_Input in(run, pattern, nref);
  // Written as a negated comparison so that a not-a-number range is refused along with an empty
  // one, before a file is opened.
  if (!in.valid || !(ymax - bmin > 0.0f)) return;
  const std::int32_t p = in.p;
  const auto& it = run.Model.Pattern_Data_Set(p).Items;
  // Points of the excluded regions, written with zero intensities.
  std::vector<bool> zero(static_cast<std::size_t>(in.n) + 1, false);
  std::vector<float> x(static_cast<std::size_t>(in.n));
  for (std::int32_t i = 1; i <= in.n; ++i) x[static_cast<std::size_t>(i - 1)] = run.Patterns.TXV(i, p);
  const bool grid = it.CONST_STEP == 1 && it.Step != 0.0f;
  const auto point_of = [&](float limit) -> std::int64_t {
    // Adding 1 makes the index start at 1 and the extra 0.5 rounds to the nearest point. With
    // Thmin 10, Step 0.05 and a limit of 12.02 this is 40.4 + 1.5 = 41.9, hence point 41 at 12.00.
    if (grid) return Trunc((limit - it.Thmin) / it.Step + 1.5f);
    return orvl::Locate_In_Sorted(x, in.n, limit);
  };
  // The test of n keeps x.back() and x.front() from being read on an empty pattern.
  for (std::int32_t r = 0; r < in.nex && in.n > 0; ++r) {
    // A region wholly outside the pattern zeroes no point.
    if (in.Low(run.Model, r) > x.back() || in.High(run.Model, r) < x.front()) continue;
    // A region that overhangs an end of the pattern is cut to the points 1 to n, the range in
    // which the flags are read.
    const std::int64_t i1 = std::clamp<std::int64_t>(point_of(in.Low(run.Model, r)), 1, in.n);
    const std::int64_t i2 = std::clamp<std::int64_t>(point_of(in.High(run.Model, r)), 1, in.n);
    for (std::int64_t i = i1; i <= i2; ++i) zero[static_cast<std::size_t>(i)] = true;
  }
  const Plot_Units files(run, p);
  if (!files.ok) return;
  for (std::int32_t i = 1; i <= in.n; ++i) {
    const float xi = run.Patterns.TXV(i, p);
    const float yo = zero[static_cast<std::size_t>(i)] ? 0.0f : run.Patterns.Y(i, p);
    const float yc = zero[static_cast<std::size_t>(i)] ? 0.0f : run.Patterns.YC(i, p);
    orvl::Unit_List_Write(files.pl1, xi, yo, yc, yo - yc);
    // Points and region limits are matched in tenths of the abscissa unit. A match adds a line of
    // zeros one step outside the limit, so the curve is at zero there as well as inside the
    // region.
    const std::int64_t xt = Trunc(10.0f * xi);
    for (std::int32_t r = 0; r < in.nex; ++r) {
      if (Trunc(10.0f * (in.Low(run.Model, r) - it.Step)) == xt)
        orvl::Unit_List_Write(files.pl1, in.Low(run.Model, r) - it.Step, 0.0f, 0.0f, 0.0f);
      else if (Trunc(10.0f * in.High(run.Model, r)) == xt)
        orvl::Unit_List_Write(files.pl1, in.High(run.Model, r) + it.Step, 0.0f, 0.0f, 0.0f);
    }
  }
  for (std::int32_t j = 1; j <= in.nref; ++j) {
    const float pos = run.Reflections.REFS(j, Refl_Col::Position, p);
    bool inside = false;
    // Strict comparison in tenths keeps a reflection that shares a tenth with a limit. For a
    // region from 20 to 22, a reflection at 20.05 (200) is kept and one at 20.15 (201) is dropped.
    // The test uses the position without the zero and displacement terms, which are added only
    // when the line is written.
    for (std::int32_t r = 0; r < in.nex && !inside; ++r)
      inside =
          Trunc(10.0f * in.Low(run.Model, r)) < Trunc(10.0f * pos) && Trunc(10.0f * pos) < Trunc(10.0f * in.High(run.Model, r));
    if (inside) continue;
    // Integer division lowers the level by one for each full 140000000 in the code: a code of
    // 300000000 gives 10 - 2 = 8.
    const float level = static_cast<float>(10 - run.Reflections.IREFS(j, p) / 140000000);
    orvl::Unit_List_Write(files.pl2, in.Position(run.Model, run.Reflections, j), level, 0.8f);
  }
}

void WRITE_PL_FORMAT5(Run_Type& run, std::int32_t pattern, std::int32_t nref, float bmin, float ymax) {
  const Plot_Input in(run, pattern, nref);
  if (!in.valid) return;
  const std::int32_t p = in.p;
  const Plot_Units files(run, p);
  if (!files.ok) return;
  const std::int64_t dshift = Trunc(ymax / 4.0f), bshift = Trunc(bmin / 4.0f);
  for (std::int32_t i = 1; i <= in.n; ++i) {
    const float xi = run.Patterns.TXV(i, p);
    // The difference is truncated before it is shifted, and an excluded point falls on the shifted
    // base line. With ymax 1000 the shift is 250, so a difference of 20.5 is written as -230 and
    // an excluded point as -250.
    const std::int64_t diff = in.Excluded(run.Model, xi) ? 0 : Trunc(run.Patterns.Y(i, p) - run.Patterns.YC(i, p));
    orvl::Unit_Write(files.pl1, "(F14.4,4(TR1,I8))", xi, Trunc(run.Patterns.Y(i, p)), Trunc(run.Patterns.YC(i, p)),
                     diff - dshift, Trunc(run.Patterns.BK(i, p)) - bshift);
  }
  // The step is truncated first and then multiplied: ymax 1000 gives 62, so phases 1, 2 and 3 lie
  // at 0, -62 and -124.
  const std::int64_t u = Trunc(ymax / 16.0f);
  Reflection_Lines(run.Model, run.Reflections, in, files.pl2, [&](std::int32_t q) { return u * (1 - q); });
}

void WRITE_PL_FORMAT6(Run_Type& run, std::int32_t pattern, std::int32_t nref, float bmin, float ymax) {
  const Plot_Input in(run, pattern, nref);
  if (!in.valid) return;
  const std::int32_t p = in.p;
  const Plot_Units files(run, p);
  if (!files.ok) return;
  for (std::int32_t i = 1; i <= in.n; ++i) {
    const float xi = run.Patterns.TXV(i, p);
    // Only the difference is set to zero in an excluded region; the observed and calculated
    // columns keep their values.
    const float diff = in.Excluded(run.Model, xi) ? 0.0f : run.Patterns.Y(i, p) - run.Patterns.YC(i, p);
    orvl::Unit_Write(files.pl1, "(5F14.4)", xi, run.Patterns.Y(i, p), run.Patterns.YC(i, p), diff - ymax / 4.0f,
                     run.Patterns.BK(i, p) - bmin / 4.0f);
  }
  // Here the product is truncated, not the step: ymax 1000 gives 0, -62 and -125 for phases 1, 2
  // and 3, so phase 3 lies one lower than in layout 5.
  Reflection_Lines(run.Model, run.Reflections, in, files.pl2,
                   [&](std::int32_t q) { return Trunc(-(ymax / 16.0f) * static_cast<float>(q - 1)); });
}

}  // namespace ks
