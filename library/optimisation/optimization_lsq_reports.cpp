// optimization_lsq_reports.cpp
// The small services of the least-squares module (weighted chi-square, restoring
// parameters that moved too far) and the result reports of the Levenberg-Marquardt
// fits: correlations above a threshold, final values and standard deviations.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/optimisation/optimization_lsq.hpp"
#include "library/optimisation/optimization_lsq_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

// Computes the weighted chi-square, puts back parameters that moved too far, and writes the
// closing listing of a fit from the module's correlation matrix. Two index systems meet
// throughout: entries of the parameter vector, and free parameters, numbered consecutively over
// entries whose code is not zero. Both report functions first refuse an oversized free count, then
// turn the shared matrix into percentages in place, then list the correlated pairs and the final
// values. The matrices must therefore already hold the fit's results when a report is called.
float LSQ_Weighted_Chi2(std::int32_t nfree, std::int32_t n, std::span<const float> y, std::span<const float> w,
                        std::span<const float> yc) {
  // The shortest input sets the number of terms, and a negative n counts as 0, so no span is read
  // past its end.
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(n, 0)), y.size(), w.size(), yc.size()});
  float sum = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const float d = y[i] - yc[i];
    sum += d * d * w[i];
  }
  // Without degrees of freedom the sum itself is returned (divisor 1), as the
  // drivers do for m <= n.
  return nfree > 0 ? sum / static_cast<float>(nfree) : sum;
}

void Restore_Diverging_Parameters(std::span<float> x, std::span<float> s, bool& restored,
                                  const LSQ_Control_Type& control, const LSQ_Parameter_Vector_Type& vector) {
  restored = false;
  // The control value is a percentage: 50 gives a limit of 0.5, so an old value of 2.0 may move to
  // 2.9 (0.45) but not to 3.5 (0.75).
  const float limit = 0.01f * control.percent;
  const std::int32_t count = lsq_internal::Entries_In_Use(vector);
  // Free number, advanced only past entries with a nonzero code; x, s and LSQ_Free_Names are
  // indexed by it, while LSQ_Changes and LSQ_New_Values are indexed by the entry e.
  std::size_t j = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto e = static_cast<std::size_t>(i);
    if (vector.code[e] == 0) continue;
    if (j >= x.size() || j >= LSQ_Free_Names.size()) break;
    const float v = vector.value[e];
    // Relative to the size of the old value, so that negative parameters are
    // tested as positive ones are.
    if (std::fabs(v) > 1.0e-7f && std::fabs(x[j] - v) / std::fabs(v) > limit) {
      restored = true;
      x[j] = v;
      // The mark is added after trimming and the result is cut back to the fixed length, so a name
      // that nearly fills the field keeps only part of the mark.
      LSQ_Free_Names[j] = Pad_Text(Trim_Text(LSQ_Free_Names[j]) + "-*", LSQ_Name_Length);
      LSQ_Changes[e] = 0.0f;
      // s may be shorter than x; the value is then still restored and only the deviation is left
      // out.
      if (j < s.size()) s[j] = 0.0f;
      LSQ_New_Values[e] = v;
    }
    ++j;
  }
}

namespace lsq_internal {

// An index below this result is valid in all six arrays of the vector and does not exceed the
// module's own capacity, so callers need only one bound.
std::int32_t Vector_Capacity(const LSQ_Parameter_Vector_Type& vector) {
  const std::size_t smallest =
      std::min({vector.value.size(), vector.sigma.size(), vector.code.size(), vector.name.size(),
                vector.multiplier.size(), vector.derivative.size(), static_cast<std::size_t>(LSQ_Capacity)});
  return static_cast<std::int32_t>(smallest);
}

// A negative count becomes 0 and one that is too large is cut to the capacity, so loops over the
// result need no further check on the vector.
std::int32_t Entries_In_Use(const LSQ_Parameter_Vector_Type& vector) {
  return std::clamp(vector.count, 0, Vector_Capacity(vector));
}

// Position k of the result holds the entry index of free parameter k: codes {1, 0, 2} give {0, 2}.
// The list is empty when nothing is free.
std::vector<std::size_t> Free_Entries(const LSQ_Parameter_Vector_Type& vector) {
  std::vector<std::size_t> e;
  const std::int32_t count = Entries_In_Use(vector);
  for (std::int32_t i = 0; i < count; ++i)
    if (vector.code[static_cast<std::size_t>(i)] != 0) e.push_back(static_cast<std::size_t>(i));
  return e;
}

// True means that the error has been set and the caller must return before it touches the
// matrices. A negative n is accepted here, so callers clamp it themselves.
bool Refuse_Free_Count(std::int32_t n, std::string_view routine) {
  if (n <= LSQ_Capacity) return false;
  Set_Optimization_LSQ_Error(
      Fortran_Write("(a,a,a,i0,a,i0)", " => ", routine, ": ", n,
                    " free parameters, more than the capacity of the least-squares module: ", LSQ_Capacity));
  return true;
}

// Unlike Entries_In_Use, which silently cuts an excessive count, this reports it as an error; a
// count equal to the capacity is accepted.
bool Refuse_Vector_Count(const LSQ_Parameter_Vector_Type& vector, std::string_view routine) {
  const std::int32_t capacity = Vector_Capacity(vector);
  if (vector.count <= capacity) return false;
  Set_Optimization_LSQ_Error(Fortran_Write("(a,a,a,i0,a,i0)", " => ", routine, ": the parameter vector holds ",
                                           vector.count, " entries, more than its capacity of ", capacity));
  return true;
}

// Expects the upper triangle already in percent, as the threshold is. Names come through
// callbacks, so each report can supply its own source and alignment, and they are built only for
// pairs that are listed.
void Write_Correlated_Pairs(int unit, std::int32_t n, std::int32_t threshold,
                            const std::function<std::string(std::int32_t)>& first_name,
                            const std::function<std::string(std::int32_t)>& second_name) {
  const Real_Matrix_Type& c = LSQ_Correlation_Matrix;
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = i + 1; j < n; ++j) {
      // The comparison is strict and signed: 50 is not listed at a threshold of 50, nor is -95 at
      // 80. Written as a negation, it also skips a NaN, which would otherwise reach the rounding
      // below.
      if (!(c(i, j) > static_cast<float>(threshold))) continue;
      Unit_Write(unit, "(a,i4,a,i2,a,a,a,a)", "    Correlation:", Nint(std::min(c(i, j), 100.0f)), " > ", threshold,
                 "% for parameters:   ", first_name(i), " & ", second_name(j));
      ++k;
    }
  if (k > 0)
    Unit_Write(unit, "(/,a,i3,a,i2,a)", " => There are ", k, " values of Correlation > ", threshold, "%");
  else
    Unit_Write(unit, "(/,a,i2,a)", " => There is no correlations greater than ", threshold, "% ");
  Unit_Write(unit, "(/,/,a,/,a,/)", "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS",
             "      --------------------------------------------------------");
}

}  // namespace lsq_internal

void Write_LM_Results_LSQ(float chi2, int unit, const LSQ_Control_Type& control, std::span<const float> values,
                          std::span<const float> sigmas, std::span<const std::string> names) {
  const std::int32_t n = control.nfree_par;
  if (lsq_internal::Refuse_Free_Count(n, "Write_LM_Results_LSQ")) return;
  // The shortest of the three spans also limits the count, so a short list of names shortens the
  // report.
  const std::int32_t nn =
      std::clamp(n, 0, static_cast<std::int32_t>(std::min({values.size(), sigmas.size(), names.size()})));
  // Matrices that already have the full size are left alone, so the results of the fit survive
  // this call.
  Allocate_LSQ_Matrices();
  Real_Matrix_Type& c = LSQ_Correlation_Matrix;
  Unit_Write(unit, "(/,a,/)", " => Correlation Matrix: ");
  for (std::int32_t i = 0; i < nn; ++i)
    for (std::int32_t j = i; j < nn; ++j) {
      // Scaling happens in place and the percentages remain afterwards, so the upper triangle must
      // hold fractions on entry. Each cell is scaled once and then mirrored, which overwrites
      // whatever the lower triangle held.
      c(i, j) *= 100.0f;
      c(j, i) = c(i, j);
    }
  const auto name = [&](std::int32_t i) -> const std::string& { return names[static_cast<std::size_t>(i)]; };
  lsq_internal::Write_Correlated_Pairs(
      unit, nn, control.corrmax, [&](std::int32_t i) { return Adjust_Right(name(i)); },
      [&](std::int32_t j) { return name(j); });
  Unit_Write(unit, "(/,a,/)", "    Parameter name     No.(LSQ)         Final-Value   Standard Deviation");
  for (std::int32_t i = 0; i < nn; ++i) {
    const auto e = static_cast<std::size_t>(i);
    Unit_Write(unit, "(a,a,i6,2f20.5)", "    ", name(i), i + 1, values[e], sigmas[e]);
  }
  Unit_Write(unit, "(/,a,g13.5)", " => Final value of Chi2: ", chi2);
  Write_Record(unit,
               " => Well-behaved LSQ-problems give Tikhonov regularization equal to zero (convergence status above)");
  Write_Record(unit,
               " => In ill-behaved LSQ-problems Tikhonov regularization is selected equal to 10^-6*Maximum(Singular "
               "Value) in SVDecomposition");
  // Strictly above 1: a chi2 of exactly 1 writes no note.
  if (chi2 > 1.0f) Write_Record(unit, " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)");
}

void Write_LM_Results_Model(float chi2, int unit, const LSQ_Control_Type& control,
                            const LSQ_Parameter_Vector_Type& vector) {
  const std::int32_t n = control.nfree_par;
  if (lsq_internal::Refuse_Free_Count(n, "Write_LM_Results_Model")) return;
  const std::int32_t nn = std::max(n, 0);
  Allocate_LSQ_Matrices();
  Real_Matrix_Type& c = LSQ_Correlation_Matrix;
  const Real_Matrix_Type& curvature = LSQ_Curvature_Matrix;
  Unit_Write(unit, "(/,a,/)", " => Correlation Matrix: ");
  // Covariances from the inverse of the normalised matrix, then correlations in percent.
  for (std::int32_t j = 0; j < nn; ++j)
    for (std::int32_t i = j; i < nn; ++i) {
      // Only the upper triangle is read, then mirrored. With curvature diagonals 4 and 9, an
      // element of 0.3 becomes 0.3 / sqrt(36) = 0.05.
      c(j, i) /= std::sqrt(curvature(i, i) * curvature(j, j));
      c(i, j) = c(j, i);
    }
  for (std::int32_t j = 0; j < nn; ++j) {
    // Taken before the inner loop, whose first pass (i = j) overwrites c(j, j) with 100. The other
    // diagonals c(i, i) are still covariances then, because their own turn as j comes later.
    const float s = std::sqrt(c(j, j));
    for (std::int32_t i = j; i < nn; ++i) {
      c(j, i) = 100.0f * c(j, i) / (s * std::sqrt(c(i, i)));
      c(i, j) = c(j, i);
    }
  }
  lsq_internal::Write_Vector_Results(unit, nn, control.corrmax, vector, chi2);
}

namespace lsq_internal {

// Prints two numbers per line: k counts the free parameters, i + 1 is the position in the whole
// vector. Codes {1, 0, 2} give the pairs 1, 1 and 2, 3.
void Write_Final_Parameters(int unit, const LSQ_Parameter_Vector_Type& vector) {
  const std::int32_t count = Entries_In_Use(vector);
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto e = static_cast<std::size_t>(i);
    if (vector.code[e] == 0) continue;
    ++k;
    Unit_Write(unit, "(i5,a,i6,2f20.5)", k, "    " + Pad_Text(vector.name[e], LSQ_Name_Length), i + 1, vector.value[e],
               vector.sigma[e]);
  }
}

// Spreads the packed results of a step over the vector's entries. new_values, and sigmas unless it
// is empty, must hold one element per free entry in the same order. With apply false the values
// and free names stay as they were, but the new values, changes and any sigmas are still recorded.
void Record_Step(LSQ_Parameter_Vector_Type& vector, std::span<const float> new_values, std::span<const float> sigmas,
                 bool apply) {
  const std::int32_t count = Entries_In_Use(vector);
  std::size_t k = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto e = static_cast<std::size_t>(i);
    if (vector.code[e] == 0) {
      // A fixed entry gets no deviation and no change, which clears anything left from an earlier
      // step in which it was free.
      vector.sigma[e] = 0.0f;
      LSQ_New_Values[e] = vector.value[e];
      LSQ_Changes[e] = 0.0f;
      continue;
    }
    if (apply) LSQ_Free_Names[k] = Pad_Text(vector.name[e], LSQ_Name_Length);
    LSQ_New_Values[e] = new_values[k];
    // Must come before the value is overwritten below, or the change would be zero whenever apply
    // is true.
    LSQ_Changes[e] = new_values[k] - vector.value[e];
    if (!sigmas.empty()) vector.sigma[e] = sigmas[k];
    if (apply) vector.value[e] = new_values[k];
    ++k;
  }
}

void Write_Vector_Results(int unit, std::int32_t n, std::int32_t threshold, const LSQ_Parameter_Vector_Type& vector,
                          float chi2) {
  // These names come from LSQ_Free_Names, so marks added by Restore_Diverging_Parameters can show
  // in the correlation lines, whereas the final list prints the vector's own names.
  const auto free_name = [](std::int32_t i) {
    return Pad_Text(LSQ_Free_Names[static_cast<std::size_t>(i)], LSQ_Name_Length);
  };
  Write_Correlated_Pairs(
      unit, n, threshold, [&](std::int32_t i) { return Adjust_Right(free_name(i)); }, free_name);
  Unit_Write(unit, "(/,a,/)",
             "    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation");
  Write_Final_Parameters(unit, vector);
  Unit_Write(unit, "(/,a,g13.5)", " => Final value of Chi2: ", chi2);
}

}  // namespace lsq_internal

}  // namespace orvl
