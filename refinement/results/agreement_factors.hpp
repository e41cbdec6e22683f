// agreement_factors.hpp
// The agreement factors of a powder pattern in a cycle: the sums over the points used and
// over the points with Bragg contributions (profile R-factors, deviance, Durbin-Watson
// statistic), the goodness-of-fit figures derived from them, and their listing in .out,
// .sum, on the screen and in the refined-parameter record file.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Refinement-type text of each pattern ("L.S." or "M.L."), patterns 1 .. NPATT.
using Fit_Labels_Type = std::array<std::string, NPATT>;

/// Fills the point sums and R-factors of both point sets of pattern p from Y, VAR, YC, the
/// background at each point and KR, skipping the excluded regions. The correlated-residuals
/// factor Scor of the final (or converged) cycle is computed and listed in .sum and .out.
void SCOR_FACTOR(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Profile_Work_Type& profile_work,
                 std::int32_t pattern, std::int32_t cycle, std::int32_t convergence);

/// Fills the degrees of freedom, expected R-factors, Chi2 and goodness-of-fit figures of
/// pattern p from its sums and point counts.
void GOF_STATS(Model_Type& model, std::int32_t pattern);

/// Lists the agreement factors of pattern p: .out when `listed`, .sum and the records of
/// .rpa when `final`, the screen always; stores RexpConv of both point sets.
void RFACTORS_ALL_POINTS(Model_Type& model, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                         std::int32_t pattern, bool listed, bool final, std::int32_t cycle,
                         const Fit_Labels_Type& labels);

}  // namespace ks
