// background_setup.cpp
// The background of a powder pattern at the start of a run.
#include "refinement/setup/background_setup.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

/// Slope of the linear interpolation taken as 0 between positions closer than this.
constexpr float Flat_Segment = 1.0e-4f;
/// End slopes that make the spline's ends free.
constexpr float Free_End_Slope = 0.99e33f;


// Hands back a reference into the model, so a caller that holds it sees later changes to the
// pattern's settings. The pattern number must be in range before the call, as no check is made
// here.
Pattern_Items_Type& Items(Model_Type& model, std::int32_t pattern) { return model.Pattern_Data_Set(pattern).Items; }

/// Background parameter k (1..IBACP + 10) of the pattern's parameter row.
Param_Slot_Type& B(Model_Type& model, std::int32_t pattern, std::int32_t k) {
  // The slot constant stands one before the first background parameter, so k counts from 1. The
  // result is a reference: Background_Points writes an appended height through it, and the listing
  // takes both Value and Code from it.
  return model.GLOBAL_PARAMS(Global_Slot::Background_Point + k, pattern);
}
float Bv(Model_Type& model, std::int32_t pattern, std::int32_t k) { return B(model, pattern, k).Value; }

// Gate for the start background. The tests run left to right, so the range of the pattern number
// is settled before it is used as an index, and the arrays are known to be allocated before BK is
// asked for its slot count.
bool Powder_Pattern(const Model_Type& model, Patterns_Type& patterns, std::int32_t pattern) {
  return pattern >= 1 && pattern <= NPATT && !model.INTEGRATED_DATA(pattern) && patterns.BK.Allocated() &&
         patterns.TXV.Allocated() && pattern <= patterns.BK.Slot_Count();
}

/// Points of the pattern that the point arrays hold.
std::int32_t Points(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern) {
  // NPTS can exceed what the arrays were allocated for, so the count is cut to the smaller extent
  // of BK and TXV; a negative NPTS becomes 0. Loops that run from 1 to this count therefore stay
  // inside both arrays.
  const std::int32_t n = Items(model, pattern).NPTS;
  const auto cap = static_cast<std::int32_t>(std::min<std::int64_t>(patterns.BK.Extent(0), patterns.TXV.Extent(0)));
  return std::clamp(n, 0, cap);
}

// Views the first n abscissae in place, without a copy. It relies on the points of one pattern
// lying next to each other in TXV, the first index being the one that varies fastest.
std::span<const float> Abscissae(Patterns_Type& patterns, std::int32_t pattern, std::int32_t n) {
  return {&patterns.TXV(1, pattern), static_cast<std::size_t>(n)};
}

// ---------------------------------------------------------------------------
// Analytic models
// ---------------------------------------------------------------------------

/// b(1) + b(2) g + ... + b(9) g^8 + b(10)/x + b(11)/x^2 + b(12)/x^3, g = x / Bkpos - 1.
/// Terms whose coefficient is 0 are left out, so that an origin or an abscissa of 0
/// does not turn a model without those terms into a division by zero.
float Polynomial(const std::array<float, 12>& b, float bkpos, float x) {
  // Element k of b holds coefficient b(k+1), so b[1]..b[8] go with powers 1 to 8 of g and
  // b[9]..b[11] with the inverse powers of x.
  float v = b[0];
  bool powers = false;
  // Decides whether the origin is needed at all: the division by bkpos below is reached only when
  // one of b(2)..b(9) is not 0.
  for (std::size_t k = 1; k < 9; ++k) powers = powers || b[k] != 0.0f;
  if (powers) {
    // With an origin of 40, an abscissa of 60 gives g = 0.5, so b(2) adds half its value and b(3)
    // a quarter. At the origin itself g is 0 and the powers add nothing.
    const float g = x / bkpos - 1.0f;
    float gk = 1.0f;
    for (std::size_t k = 1; k < 9; ++k) {
      // The power is advanced even when the coefficient is 0; otherwise the following coefficients
      // would be multiplied by too low a power.
      gk *= g;
      if (b[k] != 0.0f) v += b[k] * gk;
    }
  }
  float xk = 1.0f;
  for (std::size_t k = 9; k < 12; ++k) {
    // As above, the power grows on every pass and the division is made only for a coefficient that
    // is in use. For x = 2, coefficients b(10), b(11) and b(12) are divided by 2, 4 and 8.
    xk *= x;
    if (b[k] != 0.0f) v += b[k] / xk;
  }
  return v;
}

// With add false the polynomial replaces what BK holds, so anything to be summed on top must come
// after this call. With add true BK must already hold the file's values, and a second call would
// add the polynomial twice.
void Polynomial_Background(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, std::int32_t n, bool add) {
  std::array<float, 12> b{};
  // The coefficients are copied once before the point loop, so the parameter row is not looked up
  // again for each point.
  for (std::int32_t k = 1; k <= 12; ++k) b[static_cast<std::size_t>(k - 1)] = Bv(model, pattern, k);
  const float bkpos = Items(model, pattern).Bkpos;
  for (std::int32_t i = 1; i <= n; ++i) {
    const float v = Polynomial(b, bkpos, patterns.TXV(i, pattern));
    patterns.BK(i, pattern) = add ? patterns.BK(i, pattern) + v : v;
  }
}

// Adds six damped sine terms, bc sin(q d) / (q d), to the background. It sums onto BK, so
// Polynomial_Background has to fill the array first.
void Debye_Terms(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, std::int32_t n) {
  constexpr float Four_Pi = 12.566371f;
  const float lambda = Items(model, pattern).Lambda1;
  for (std::int32_t i = 1; i <= n; ++i) {
    // The abscissa is taken as 2theta in degrees, hence the half angle: q = 4 pi sin(theta) /
    // lambda. For 2theta = 60 and lambda = 1.5 this is 12.566 * 0.5 / 1.5, about 4.19. A
    // wavelength of 0 gives q = 0 instead of a division by zero.
    const float q = lambda != 0.0f ? Four_Pi * orvl::Sin_Deg_sp(0.5f * patterns.TXV(i, pattern)) / lambda : 0.0f;
    float add = 0.0f;
    for (std::int32_t k = 1; k <= 6; ++k) {
      // Amplitudes stand in b(13)..b(18) and their distances in b(19)..b(24), so amplitude k is
      // paired with the parameter six places further on.
      const float bc = Bv(model, pattern, 12 + k), t = q * Bv(model, pattern, 18 + k);
      // sin(t)/t tends to 1 as t goes to 0, so the term is the bare amplitude there. This also
      // covers q = 0 and a distance of 0, which would otherwise give 0/0.
      add += std::fabs(t) < 1.0e-4f ? bc : bc * std::sin(t) / t;
    }
    patterns.BK(i, pattern) += add;
  }
}

void Cosine_Series(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, std::int32_t n) {
  const Pattern_Items_Type& it = Items(model, pattern);
  // The cosines take degrees. Time-of-flight abscissae are scaled so that Thmax falls at 180: with
  // Thmax = 20000, f is 0.009 and x = 10000 gives 90 degrees for k = 1. Other units use the
  // abscissa as it stands, as does a Thmax of 0.
  const float f = it.Uni == X_Unit::Time_Of_Flight && it.Thmax != 0.0f ? 180.0f / it.Thmax : 1.0f;
  for (std::int32_t i = 1; i <= n; ++i) {
    const float x = patterns.TXV(i, pattern);
    float v = Bv(model, pattern, 1);
    // Harmonic k uses coefficient k + 1, since b(1) is the constant term; 17 harmonics therefore
    // take b(2)..b(18).
    for (std::int32_t k = 1; k <= 17; ++k)
      v += Bv(model, pattern, k + 1) * orvl::Cos_Deg_sp(static_cast<float>(k) * f * x);
    patterns.BK(i, pattern) = v;
  }
}

/// x' of the Chebychev series: the abscissa reduced to [-1, 1] over the pattern's range
/// and clamped there (-1 for a range of no width).
double Reduced_Abscissa(float centre, float half_width, float x) {
  // For a range of 10 to 110 the centre is 60 and the half width 50, so x = 85 reduces to 0.5. The
  // clamp matters for points outside the range, where the Chebychev polynomials grow quickly.
  const float xr = half_width > 0.0f ? (x - centre) / half_width : -1.0f;
  return std::clamp(xr, -1.0f, 1.0f);
}

// The series b(1) + sum of b(k+1) cos(k phi), phi = arccos(x'), is summed by Clenshaw's
// recurrence on cos(k phi) = T_k(x') in double precision: the same sum, without cosines.

// ---------------------------------------------------------------------------
// Interpolation between background points
// ---------------------------------------------------------------------------

/// The background points of the pattern, with the end point (THMAX, b(n)) appended when
/// `append` holds; the appended point is also left in the position and parameter rows
/// when the rows have a slot for it (the parameter slot after b(IBACP) is the first
/// coefficient of the additional profiles, which must not be overwritten). Position k of
/// the row is element k, as the control-file reader stores it.
/// Position of background point k (1..IBACP) of the pattern.
float Position(Model_Type& model, std::int32_t pattern, std::int32_t k) {
  return model.Pattern_Data_Set(pattern).Background_Position[static_cast<std::size_t>(k)];
}

// Positions and heights of the background points as two parallel rows. They count from 0, so
// background point k is element k - 1, unlike the model's position row, where it is element k.
struct Points_Type {
  std::vector<float> P, H;
};

// Besides returning the points, this can change the model through the appended end point. The
// pattern's Nba is not raised here, so a repeated call with the same n finds the same last point
// and writes the same slot again.
Points_Type Background_Points(Model_Type& model, std::int32_t pattern, std::int32_t n, bool append_beyond) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(pattern);
  const float thmax = d.Items.Thmax;
  Points_Type pts;
  for (std::int32_t k = 1; k <= n; ++k) {
    pts.P.push_back(Position(model, pattern, k));
    pts.H.push_back(Bv(model, pattern, k));
  }
  // Without any point there is no last height to carry to the end of the pattern, so nothing is
  // appended when n is 0.
  if (n >= 1 && append_beyond) {
    // The height is copied before the push so that it does not refer to storage the growing vector
    // may move.
    const float hn = pts.H.back();
    pts.P.push_back(thmax);
    pts.H.push_back(hn);
    // With n equal to IBACP the end point lives only in the returned rows; the model's rows are
    // left as they are.
    if (n < IBACP) {
      d.Background_Position[static_cast<std::size_t>(n + 1)] = thmax;
      B(model, pattern, n + 1).Value = hn;
    }
  }
  return pts;
}

/// The point at the first background position (at least 1, at most the last point), and
/// whether the points up to it take b(1).
std::int32_t First_Point(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, std::int32_t npts, float p1) {
  const Pattern_Items_Type& it = Items(model, pattern);
  std::int32_t j0 = 1;
  // With a constant step the index is computed directly, rounded to the nearest point. For Thmin =
  // 10, Step = 0.02 and p1 = 10.5 it is 25 + 1.5 = 26.5, cut to 26, and point 26 lies at 10 + 25 *
  // 0.02 = 10.5. Otherwise the abscissae are searched, which requires them to be sorted.
  if (it.CONST_STEP == 1 && it.Step != 0.0f)
    j0 = orvl::Nint(std::trunc((p1 - it.Thmin) / it.Step + 1.5f));
  else
    j0 = orvl::Locate_In_Sorted(Abscissae(patterns, pattern, npts), npts, p1);
  // The upper bound is held at 1 or more because std::clamp needs bounds in order; an empty
  // pattern thus gives 1.
  return std::clamp(j0, 1, std::max(npts, 1));
}

// Fills BK by straight lines between neighbouring background points. For points (10, 100) and (20,
// 200) the slope is 10, and x = 13 gets 100 + 3 * 10 = 130.
void Linear_Interpolation(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, std::int32_t npts, std::int32_t nb) {
  const Pattern_Items_Type& it = Items(model, pattern);
  const float p1 = Position(model, pattern, 1), pn = Position(model, pattern, nb);
  // The negated test appends the end point also when the last position equals Thmax. That makes a
  // segment of no width, for which the Flat_Segment test below sets the slope to 0.
  const Points_Type pts = Background_Points(model, pattern, nb, !(pn > it.Thmax));
  const auto count = static_cast<std::int32_t>(pts.P.size());
  std::int32_t j0 = 1;
  // When the first background point lies at or beyond the start of the pattern, the points up to
  // it are given its height. When it lies before the start, interpolation begins at point 1.
  if (!(p1 < it.Thmin)) {
    j0 = First_Point(model, patterns, pattern, npts, p1);
    for (std::int32_t i = 1; i <= j0; ++i) patterns.BK(i, pattern) = pts.H[0];
  }
  // Segment search resumes from here for the next abscissa, which works because the abscissae
  // increase. It starts at 2 because a segment is named by its right-hand point and needs a left
  // neighbour.
  std::int32_t start = 2;
  for (std::int32_t i = j0; i <= npts; ++i) {
    const float x = patterns.TXV(i, pattern);
    for (std::int32_t k = start; k <= count; ++k) {
      const float pk = pts.P[static_cast<std::size_t>(k - 1)], pk1 = pts.P[static_cast<std::size_t>(k - 2)];
      // Takes the first position strictly beyond x. An x exactly on a background point therefore
      // belongs to the segment on its right, where x - pk1 is 0 and the result is that point's own
      // height.
      if (!(pk - x > 0.0f)) continue;
      const float hk = pts.H[static_cast<std::size_t>(k - 1)], hk1 = pts.H[static_cast<std::size_t>(k - 2)];
      const float slope = std::fabs(pk - pk1) > Flat_Segment ? (hk - hk1) / (pk - pk1) : 0.0f;
      patterns.BK(i, pattern) = hk1 + (x - pk1) * slope;
      // Keeps one segment of margin behind the one just found, and never goes below the first
      // segment.
      start = std::max(2, k - 1);
      break;
    }
  }
  // The last abscissa can coincide with the last position, in which case no position lies strictly
  // beyond it and the loop leaves it unset. It takes its neighbour's value instead, and does so
  // even if the loop did set it.
  if (npts >= 2) patterns.BK(npts, pattern) = patterns.BK(npts - 1, pattern);
}

// Fills BK from a cubic spline through the background points. The sequence matters: the points are
// gathered, the second derivatives are solved once for the whole set, and then each abscissa is
// evaluated with them.
void Spline_Interpolation(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, std::int32_t npts, std::int32_t nb) {
  const Pattern_Items_Type& it = Items(model, pattern);
  const float p1 = Position(model, pattern, 1), pn = Position(model, pattern, nb);
  // The end point is appended only when the last position falls short of Thmax. Unlike the linear
  // case, equality must not append: two knots at one position would give the spline an interval of
  // no width.
  const Points_Type pts = Background_Points(model, pattern, nb, it.Thmax > pn);
  const auto count = static_cast<std::int32_t>(pts.P.size());
  const std::int32_t j0 = p1 > it.Thmin ? First_Point(model, patterns, pattern, npts, p1) : 1;
  // The points up to the first position take its height. Point j0 itself is written again by the
  // loop below, which starts there, so its final value is the spline's.
  for (std::int32_t i = 1; i <= std::min(j0, npts); ++i) patterns.BK(i, pattern) = pts.H[0];
  std::vector<float> y2;
  orvl::Spline_Derivatives(pts.P, pts.H, count, Free_End_Slope, Free_End_Slope, y2);
  for (std::int32_t i = j0; i <= npts; ++i) {
    float v = 0.0f;
    orvl::Spline_Interpolate(pts.P, pts.H, y2, count, patterns.TXV(i, pattern), v);
    patterns.BK(i, pattern) = v;
  }
}

// ---------------------------------------------------------------------------
// The background file of the pattern
// ---------------------------------------------------------------------------

[[noreturn]] void Bac_End_Of_File(const Messages_Type& messages, const std::string& name, long line) {
  // The line number is passed in by the caller, which reads it before closing the unit. Control
  // does not come back from here: the callers rely on Setup_Stop ending the run and have no path
  // of their own for a failed read.
  WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,a,a,i0)", " => Background file ", name, " ends early or is unreadable after line ",
                                    line));
  Setup_Stop(messages, " End of file *.BAC ");
}

/// Reads the pattern's background file into `values` (one per point); points that the
/// file does not reach keep what `values` held.
void Read_Background_File(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                          Main_State_Type& main_state, std::int32_t pattern, std::int32_t npts,
                          std::vector<float>& values) {
  // The error flag is shared with the reading of the control file. It is cleared so that a failure
  // of this open can be told apart from an earlier error, and the earlier state is put back once
  // the open has succeeded.
  const bool earlier_error = read_state.PCR_Error;
  read_state.PCR_Error = false;
  OPEN_FILE_BY_CODE(model, read_state, main_state, Run_File_Code::Background, pattern, 0);
  if (read_state.PCR_Error) Setup_Stop(messages, orvl::Trim_Text(read_state.PCR_Error_Text));
  read_state.PCR_Error = earlier_error;
  const int u = BACKGROUND_UNIT;
  // The name is taken while the unit is open, since the messages below are written after the unit
  // has been closed.
  const std::string name = orvl::Unit_File_Name(u);
  std::string line;
  if (orvl::Read_Record(u, line) != orvl::Iostat_OK) {
    orvl::Close_Unit(u);
    Bac_End_Of_File(messages, name, 0);
  }
  // A constant-step file holds heights alone, in free format over as many lines as needed, and
  // must supply all npts of them. The other form has one "x y" point per line and may be shorter
  // than the pattern.
  if (Items(model, pattern).CONST_STEP == 1) {
    std::vector<float> v(static_cast<std::size_t>(npts), 0.0f);
    const int ios = npts > 0 ? orvl::Unit_List_Read(u, v) : orvl::Iostat_OK;
    // The record number belongs to the open unit, so it is fetched before the unit is closed for
    // the message.
    const long at = orvl::Unit_Record_Number(u);
    if (ios != orvl::Iostat_OK) {
      orvl::Close_Unit(u);
      Bac_End_Of_File(messages, name, at);
    }
    values = std::move(v);
  } else {
    // Counts the points stored so far. Heights go to the pattern's points in file order: x is read
    // but not compared with the pattern's abscissae, so line i of the data must belong to point i.
    std::int32_t i = 0;
    std::string row = "x y";  // the last point read
    while (i < npts && orvl::Read_Record(u, line) == orvl::Iostat_OK) {
      const std::string left = orvl::Strip_Text(line);
      // Lines starting with an exclamation mark are remarks; they are skipped without using up a
      // point.
      if (!left.empty() && left[0] == '!') continue;
      float x = 0.0f, y = 0.0f;
      // The points end at a line that holds none; a point with a number damaged stops the run.
      if (orvl::List_Read(left, x, y) != orvl::Iostat_OK) {
        // Tells a damaged point from a line that merely ends the list. A word found here names the
        // offending number in the message and stops the run; an empty one lets the reading end
        // normally.
        if (const std::string word = orvl::Damaged_Row_Word(left, row, orvl::Between_Rows::Text); !word.empty()) {
          const long at = orvl::Unit_Record_Number(u);
          orvl::Close_Unit(u);
          WRITE_MESSAGE(messages, " => " + orvl::Not_A_Number_Text("The background point", word, at, name));
          Setup_Stop(messages, " End of file *.BAC ");
        }
        // The remaining points keep the values they came in with, which SET_START_BACKGROUND took
        // from BK.
        break;
      }
      // Remembered only after a successful read, so that a later failing line is judged against a
      // good one.
      row = left;
      values[static_cast<std::size_t>(i++)] = y;
    }
  }
  orvl::Close_Unit(u);
}

/// Keeps the file values of a polynomial background with a file part, so that the cycles
/// can add them to the polynomial they rebuild.
void Keep_File_Values(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                      Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, std::int32_t pattern,
                      const std::vector<float>& values) {
  auto& t = patterns.BACKGROUND_FILE_VALUES;
  // The first extent covers at least MaxPOINT points, even when this pattern has fewer, so that a
  // longer pattern can use the same table.
  const std::int64_t points = std::max<std::int64_t>(limits.MaxPOINT, static_cast<std::int64_t>(values.size()));
  // The second extent reaches at least the current pattern, even if NPATTERNS is lower, so that
  // t(i, pattern) below exists. Callers have already held the pattern to NPATT, which std::clamp
  // needs to keep its bounds in order.
  const std::int64_t np = std::clamp(model.NPATTERNS, pattern, NPATT);
  if (!t.Allocated() || t.Extent(0) < points || t.Extent(1) < np) {
    if (!t.Allocate({points, np})) Memory_Ran_Out(limits, model, patterns, reflections, profile_work, lsq);
    // Memory is accounted at 4 bytes per single-precision value: 10000 points for 2 patterns add
    // 80000 bytes.
    limits.ALLOCATED_BYTES += 4 * points * np;
  }
  // The whole column is written, not just the points read, so no leftover value stands beyond the
  // end of this pattern's data.
  for (std::int64_t i = 1; i <= t.Extent(0); ++i)
    t(i, pattern) = i <= static_cast<std::int64_t>(values.size()) ? values[static_cast<std::size_t>(i - 1)] : 0.0f;
}

// ---------------------------------------------------------------------------
// Additional background profiles
// ---------------------------------------------------------------------------

bool Has_Additional_Profiles(Model_Type& model, std::int32_t pattern) {
  // Both conditions are needed: the profiles count only for MORE equal to 2 or 3, and then only
  // with a positive number of them.
  const std::int32_t more = Items(model, pattern).MORE;
  return (more == 2 || more == 3) && Items(model, pattern).N_Add_Profiles > 0;
}

std::int32_t Additional_Count(Model_Type& model, std::int32_t pattern) {
  // Limits the stated number to the table of profile codes and coefficients, which has
  // N_ADD_PROFILES places per pattern.
  return std::clamp(Items(model, pattern).N_Add_Profiles, 0, N_ADD_PROFILES);
}

/// Creates the table of additional profiles when it is absent or too small for this run.
void Allocate_Additional_Profiles(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                                  Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq) {
  // The extents are the largest over all patterns of the run, so that one table serves every
  // pattern. Starting from 1 keeps each extent above 0 when a pattern has no points or no
  // profiles.
  std::int64_t points = 1, profiles = 1;
  const std::int32_t np = std::clamp(model.NPATTERNS, 1, NPATT);
  for (std::int32_t p = 1; p <= np; ++p) {
    points = std::max<std::int64_t>(points, Items(model, p).NPTS);
    if (Has_Additional_Profiles(model, p)) profiles = std::max<std::int64_t>(profiles, Additional_Count(model, p));
  }
  auto& t = patterns.ADD_BACKGROUND_PROFILES;
  // A table that is large enough is left alone, along with the profiles already read into it for
  // other patterns.
  if (t.Allocated() && t.Extent(0) >= points && t.Extent(1) >= profiles && t.Extent(2) >= np) return;
  const std::array<std::int64_t, 3> shape{points, profiles, np};
  const std::int64_t bytes = 4 * points * profiles * np;
  if (!t.Allocate(shape)) Memory_Ran_Out(limits, model, patterns, reflections, profile_work, lsq);
  limits.ALLOCATED_BYTES += bytes;
}

// Reads profile j of the pattern into its column of the table. How a bad file is handled depends
// on the data format: the Xy_Sigma form reports the point and carries on with 0, while the plain
// form stops the run.
void Read_One_Profile(Model_Type& model, Patterns_Type& patterns, const Messages_Type& messages, std::int32_t pattern,
                      std::int32_t j, std::int32_t npts, const std::string& name) {
  const int u = ADD_BACKGROUND_UNIT;
  if (const int ios = orvl::Open_Unit(u, name, orvl::Unit_Status::Old, orvl::Unit_Action::Read, orvl::Unit_Position::Rewind);
      ios != orvl::Iostat_OK) {
    WRITE_MESSAGE(messages, " Error opening the file: " + name);
    Setup_Stop(messages, " " + orvl::Open_Failure_Text(ios, "Error opening additional background file: " + name));
  }
  auto& t = patterns.ADD_BACKGROUND_PROFILES;
  // Cleared first, so that points which cannot be read below count as no background.
  for (std::int32_t i = 1; i <= npts; ++i) t(i, j, pattern) = 0.0f;
  std::string line;
  if (Items(model, pattern).Ins == Data_Format::Xy_Sigma) {
    bool at_end = false;
    // Six heading lines come before the points in this form. If the file ends within them, at_end
    // makes the first point report an end of file without another read.
    for (int k = 0; k < 6 && !at_end; ++k) at_end = orvl::Read_Record(u, line) != orvl::Iostat_OK;
    for (std::int32_t i = 1; i <= npts; ++i) {
      float x = 0.0f, y = 0.0f;
      const int ios = at_end ? orvl::Iostat_End : orvl::Unit_List_Read(u, x, y);
      if (ios == orvl::Iostat_OK) {
        t(i, j, pattern) = y;
        continue;
      }
      if (ios == orvl::Iostat_End) {
        // Every later read would fail the same way: one message covers the rest.
        WRITE_MESSAGE_NUM(messages, " Read background has been nullified at point: ", i, 0.0f, 1,
                          i < npts ? "and the points after it (end of file)" : "(end of file)");
        break;
      }
      // An error other than the end of the file costs just this point, which stays 0; the loop
      // goes on with the next read.
      WRITE_MESSAGE_NUM(messages, " Read background has been nullified at point: ", i, 0.0f, 1);
    }
  } else {
    // The values are read into a separate row after one heading line, and copied to the table only
    // when all npts have arrived.
    std::vector<float> v(static_cast<std::size_t>(npts), 0.0f);
    int ios = orvl::Read_Record(u, line);
    if (ios == orvl::Iostat_OK && npts > 0) ios = orvl::Unit_List_Read(u, v);
    if (ios != orvl::Iostat_OK) {
      const long at = orvl::Unit_Record_Number(u);
      orvl::Close_Unit(u);
      const std::string text = " Error reading background profile in the file: " + name;
      WRITE_MESSAGE(messages, text);
      WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i0,a,i0,a)", " => ", npts, " values expected; reading failed after line ",
                                        at, " of the file"));
      Setup_Stop(messages, text);
    }
    for (std::int32_t i = 1; i <= npts; ++i) t(i, j, pattern) = v[static_cast<std::size_t>(i - 1)];
  }
  orvl::Close_Unit(u);
}

// Adds the linear combination of the profiles to BK. With a coefficient of 0.5, a profile value of
// 200 raises the background by 100. It sums in place, so it belongs after the model's own
// background and must run once per rebuild.
void Add_Additional_Profiles(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, std::int32_t npts) {
  if (!Has_Additional_Profiles(model, pattern)) return;
  const auto& t = patterns.ADD_BACKGROUND_PROFILES;
  // Without a table, or with one that has no layer for this pattern, the background is left
  // unchanged.
  if (!t.Allocated() || pattern > t.Extent(2)) return;
  // The table may have been sized for other counts than the present ones, so both loops are cut to
  // its extents.
  const std::int32_t n = std::min<std::int32_t>(npts, static_cast<std::int32_t>(t.Extent(0)));
  const std::int32_t m = std::min<std::int32_t>(Additional_Count(model, pattern), static_cast<std::int32_t>(t.Extent(1)));
  for (std::int32_t j = 1; j <= m; ++j) {
    const float c = model.GLOBAL_PARAMS(Global_Slot::Add_Background + j, pattern).Value;
    for (std::int32_t i = 1; i <= n; ++i) patterns.BK(i, pattern) += c * t(i, j, pattern);
  }
}

// ---------------------------------------------------------------------------
// Listing
// ---------------------------------------------------------------------------

void Values_And_Codes(Model_Type& model, std::int32_t pattern, std::int32_t first, std::int32_t last) {
  // Lists parameters first..last as a line of values and a line of codes beneath it. Both formats
  // take six numbers per line, which is why the callers pass at most six at a time.
  std::vector<float> v, c;
  for (std::int32_t k = first; k <= last; ++k) {
    v.push_back(B(model, pattern, k).Value);
    c.push_back(B(model, pattern, k).Code);
  }
  Setup_List_Line(orvl::Fortran_Write("(6g14.6)", v));
  Setup_List_Line(orvl::Fortran_Write("(6f14.2)", c));
}

}  // namespace

// For these models SET_START_BACKGROUND may read a file. The file alone makes up the background
// for two of them, while Polynomial_12 adds its polynomial to it.
bool Model_Takes_Background_File(Background_Model model) {
  return model == Background_Model::File || model == Background_Model::Fourier_Filtering ||
         model == Background_Model::Polynomial_12;
}

// Smallest power of 2, at least 2, that holds twice the points plus the window. For 3000 points
// and a window of 500 the need is 7000, so the size is 8192. The 64-bit arithmetic keeps the
// doubling from overflowing.
std::int64_t Fourier_Filter_Size(std::int32_t npts, float fwindow) {
  const std::int64_t h = 2 * (static_cast<std::int64_t>(npts) + orvl::Nint(fwindow));
  std::int64_t m = 2;
  while (m < h) m *= 2;
  return m;
}

// Stops the run when the Fourier filter would need more room than MaxPOINT; a size equal to
// MaxPOINT still passes. Patterns with another background model return at once.
void CHECK_FOURIER_SIZE(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages, std::int32_t pattern) {
  if (pattern < 1 || pattern > NPATT || Items(model, pattern).Bkg_Model != Background_Model::Fourier_Filtering) return;
  const Pattern_Items_Type& it = Items(model, pattern);
  const std::int64_t m = Fourier_Filter_Size(it.NPTS, it.Fourier_Window);
  if (m <= limits.MaxPOINT) return;
  // The message takes a 32-bit number, so a larger size is shown as the greatest one that fits.
  const auto mi = static_cast<std::int32_t>(std::min<std::int64_t>(m, INT32_MAX));
  WRITE_MESSAGE_NUM(messages, " Too many data points for Fourier filtering, NPTS= ", it.NPTS, 0.0f, 1);
  WRITE_MESSAGE_NUM(messages, "                                          FWINDOW= ", 0, it.Fourier_Window, 2);
  WRITE_MESSAGE_NUM(messages, " Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ", mi, 0.0f, 1);
  WRITE_MESSAGE_NUM(messages, " M(2^k) should be less than ", limits.MaxPOINT, 0.0f, 1);
  Setup_Stop(messages, " You should diminish your maximum 2Theta/TOF/En ! ");
}

// A profile with its own code uses that as the file name, so code "glass" gives "glass.bac".
// Otherwise the name comes from the data file and the number: "run" with j = 2 gives "run_2.bac".
// A j outside the code table also takes the second form.
std::string Additional_Background_Name(const Model_Type& model, std::int32_t pattern, std::int32_t j) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(pattern);
  const std::string own = j >= 1 && j <= N_ADD_PROFILES ? orvl::Trim_Text(d.Add_Profile_Codes[static_cast<std::size_t>(j - 1)]) : "";
  // The profile number takes as many digits as it needs, so that profile 10 has a name
  // too; a long path is kept whole rather than cut to another file's name.
  return own.find_first_not_of(' ') != std::string::npos
             ? orvl::Strip_Text(own) + ".bac"
             : orvl::Strip_Text(d.Data_File) + "_" + std::to_string(j) + ".bac";
}

void READ_ADDITIONAL_BACKGROUNDS(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                                 Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq,
                                 const Messages_Type& messages, std::int32_t pattern) {
  if (pattern < 1 || pattern > NPATT || model.INTEGRATED_DATA(pattern) || !Has_Additional_Profiles(model, pattern))
    return;
  // Must come before the point count is worked out, because that count is limited by the extent of
  // the table created here.
  Allocate_Additional_Profiles(limits, model, patterns, reflections, profile_work, lsq);
  const std::int32_t nadd = Additional_Count(model, pattern);
  const std::int32_t npts = std::clamp<std::int32_t>(
      Items(model, pattern).NPTS, 0, static_cast<std::int32_t>(patterns.ADD_BACKGROUND_PROFILES.Extent(0)));
  // The names are kept so that the listing further down shows exactly the files that were opened.
  std::vector<std::string> names;
  for (std::int32_t j = 1; j <= nadd; ++j) {
    names.push_back(Additional_Background_Name(model, pattern, j));
    Read_One_Profile(model, patterns, messages, pattern, j, npts, names.back());
  }
  std::vector<float> c, codes;
  for (std::int32_t j = 1; j <= nadd; ++j) {
    c.push_back(model.GLOBAL_PARAMS(Global_Slot::Add_Background + j, pattern).Value);
    codes.push_back(model.GLOBAL_PARAMS(Global_Slot::Add_Background + j, pattern).Code);
  }
  Setup_List_Line(orvl::Fortran_Write("(a,i3)", " => Additional background profiles read : ", nadd));
  Setup_List_Line("    Coefficients of the linear combination and codes : ");
  Setup_List_Line(orvl::Fortran_Write("(10g14.6)", c));
  Setup_List_Line(orvl::Fortran_Write("(10f14.2)", codes));
  for (std::int32_t j = 1; j <= nadd; ++j)
    Setup_List_Line(orvl::Fortran_Write("(a,i2,a,a)", "    Background profile #", j, " read from file: ",
                                  names[static_cast<std::size_t>(j - 1)]));
  Setup_List_Line(" ");
}

// Can be called on its own as well as through SET_START_BACKGROUND, so it repeats the pattern
// check. It replaces BK rather than adding to it. The parallel flag only chooses whether the
// blocks are shared among threads; each block's result does not depend on the others.
void Chebychev_Start_Background(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, bool parallel) {
  if (!Powder_Pattern(model, patterns, pattern)) return;
  const Pattern_Items_Type& it = Items(model, pattern);
  const std::int32_t n = Points(model, patterns, pattern);
  std::array<float, 24> b{};
  for (std::int32_t k = 1; k <= 24; ++k) b[static_cast<std::size_t>(k - 1)] = Bv(model, pattern, k);
  const float centre = 0.5f * (it.Thmin + it.Thmax), half = 0.5f * (it.Thmax - it.Thmin);
  float* bk = &patterns.BK(1, pattern);
  const float* x = &patterns.TXV(1, pattern);
  // Blocks of points store the recurrence side by side (the inner loop over the block
  // vectorises); each block writes only the background of its own points.
  constexpr std::int32_t Block = 16;
  // Rounded up so that the last, partly filled block is included: 40 points make 3 blocks, the
  // last with 8 points.
  const std::int32_t blocks = (n + Block - 1) / Block;
#pragma omp parallel for schedule(static) if (parallel)
  for (std::int32_t blk = 0; blk < blocks; ++blk) {
    const std::int32_t i0 = blk * Block, m = std::min(Block, n - i0);
    double t[Block], u1[Block], u2[Block];
    for (std::int32_t j = 0; j < Block; ++j) {
      // The unused places of a short last block get 0, so the inner loops can run over a fixed
      // width; their results are not stored.
      t[j] = j < m ? Reduced_Abscissa(centre, half, x[i0 + j]) : 0.0;
      u1[j] = 0.0;
      u2[j] = 0.0;
    }
    // The recurrence runs from the highest coefficient down and stops at 1, because b[0] enters in
    // the closing step. The loop over k must stay outside the loop over points, since each step
    // needs the previous one's results.
    for (std::size_t k = 23; k >= 1; --k)
      for (std::int32_t j = 0; j < Block; ++j) {
        const double u = 2.0 * t[j] * u1[j] - u2[j] + b[k];
        u2[j] = u1[j];
        u1[j] = u;
      }
    // The closing step uses t where the recurrence uses 2t. With b[1] alone, u1 is b[1] and u2 is
    // 0, giving t b[1]; with b[2] alone they end as 2t b[2] and b[2], giving (2t^2 - 1) b[2],
    // which is T_2.
    for (std::int32_t j = 0; j < m; ++j) bk[i0 + j] = static_cast<float>(b[0] + t[j] * u1[j] - u2[j]);
  }
}

// Builds the start background in three stages: file values if the model takes them, then the model
// itself, then the additional profiles. With back_from_file false, the models that take a file
// work without reading it.
void SET_START_BACKGROUND(Limits_Type& limits, Model_Type& model_record, Patterns_Type& patterns,
                          Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq,
                          const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                          std::int32_t pattern, bool back_from_file) {
  if (!Powder_Pattern(model_record, patterns, pattern)) return;
  const Background_Model model = Items(model_record, pattern).Bkg_Model;
  // Nba is held to IBACP, the number of positions and heights that the rows provide for background
  // points.
  const std::int32_t points = std::min(Items(model_record, pattern).Nba, IBACP);
  const std::int32_t n = Points(model_record, patterns, pattern);
  const bool from_file = back_from_file && Model_Takes_Background_File(model);
  if (from_file) {
    // Starts from the present background, so that points a short file does not reach keep their
    // old values.
    std::vector<float> values(&patterns.BK(1, pattern), &patterns.BK(1, pattern) + n);
    Read_Background_File(model_record, messages, read_state, main_state, pattern, n, values);
    for (std::int32_t i = 1; i <= n; ++i) patterns.BK(i, pattern) = values[static_cast<std::size_t>(i - 1)];
    // What is kept is the file part alone, before the polynomial is added to BK; keeping the sum
    // would count the polynomial twice when it is rebuilt.
    if (model == Background_Model::Polynomial_12) Keep_File_Values(limits, model_record, patterns, reflections, profile_work, lsq, pattern, values);
  }
  switch (model) {
    case Background_Model::Polynomial:
    case Background_Model::Debye_Polynomial:
    case Background_Model::Polynomial_12:
      // The 12-terms polynomial adds itself to the values of its file.
      Polynomial_Background(model_record, patterns, pattern, n, model == Background_Model::Polynomial_12 && from_file);
      // Has to follow the polynomial, which overwrites BK, because the Debye terms are added to
      // it.
      if (model == Background_Model::Debye_Polynomial) Debye_Terms(model_record, patterns, pattern, n);
      break;
    case Background_Model::Cosine_Series: Cosine_Series(model_record, patterns, pattern, n); break;
    case Background_Model::Chebychev: Chebychev_Start_Background(model_record, patterns, pattern, true); break;
    case Background_Model::Linear_Points: Linear_Interpolation(model_record, patterns, pattern, n, points); break;
    case Background_Model::Spline_Points: Spline_Interpolation(model_record, patterns, pattern, n, points); break;
    case Background_Model::File:
    // These models have no analytic part here, so BK stays as read from the file, or as it was
    // when no file was read.
    case Background_Model::Fourier_Filtering: break;
  }
  // Comes last because most of the models above assign BK; profiles added earlier would be
  // overwritten.
  Add_Additional_Profiles(model_record, patterns, pattern, n);
}

// Lists the parameters in groups that follow each model's use of the row, so a change in the
// coefficient numbering of a model has to be made here too.
void LIST_BACKGROUND_PARAMETERS(Model_Type& model_record, std::int32_t pattern) {
  if (pattern < 1 || pattern > NPATT) return;
  const Pattern_Items_Type& it = Items(model_record, pattern);
  const Background_Model model = it.Bkg_Model;
  switch (model) {
    case Background_Model::Polynomial:
    case Background_Model::Polynomial_12:
      Setup_List_Line(" => Background parameters and codes ==>");
      Setup_List_Line(orvl::Fortran_Write("(a,f12.4)", " => Origin of polynomial at 2theta/TOF/E(KeV): ", it.Bkpos));
      Values_And_Codes(model_record, pattern, 1, 6);
      if (model == Background_Model::Polynomial_12) Values_And_Codes(model_record, pattern, 7, 12);
      return;
    case Background_Model::Fourier_Filtering: {
      // Formatted once because the same line goes to both the listing and the summary.
      const std::string line = orvl::Fortran_Write("(a,f10.2)", " => Window for Fourier filtering :", it.Fourier_Window);
      Setup_List_Line(line);
      Setup_Write_Line(SETUP_SUMMARY_UNIT, line);
      return;
    }
    case Background_Model::Cosine_Series:
      Setup_List_Line(" => Background parameters and codes for cosine Fourier series ==>");
      // Starts at 1, 7 and 13, which covers the constant and the 17 harmonics of Cosine_Series.
      for (std::int32_t k = 1; k <= 18; k += 6) Values_And_Codes(model_record, pattern, k, k + 5);
      return;
    case Background_Model::Chebychev:
      Setup_List_Line(" => Background parameters and codes for Chebychev polynomials ==>");
      // Four groups of six, starting at 1, 7, 13 and 19, cover the 24 coefficients summed by
      // Chebychev_Start_Background.
      for (std::int32_t k = 1; k <= 24; k += 6) Values_And_Codes(model_record, pattern, k, k + 5);
      return;
    case Background_Model::Debye_Polynomial:
      Setup_List_Line(" => Background Polynomial parameters and codes ==>");
      Values_And_Codes(model_record, pattern, 1, 6);
      Setup_List_Line(" => Background Bc(i) parameters and codes ==>");
      // These are the amplitudes of Debye_Terms; the next group holds the matching distances in
      // the same order, so the columns of the two groups correspond.
      Values_And_Codes(model_record, pattern, 13, 18);
      Setup_List_Line(" => Background D(i) parameters and codes ==>");
      Values_And_Codes(model_record, pattern, 19, 24);
      return;
    case Background_Model::File:
      Setup_List_Line(" => Background read from file and transformed according to:");
      Setup_List_Line("    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
      Setup_List_Line(" => Background coefficients a,b,c,d and codes ==>");
      Values_And_Codes(model_record, pattern, 1, 4);
      return;
    case Background_Model::Linear_Points:
    // Models made of background points print nothing here.
    case Background_Model::Spline_Points: return;
  }
}

}  // namespace ks
