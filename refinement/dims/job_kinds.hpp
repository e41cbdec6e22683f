// job_kinds.hpp
// Jobs of the run: what the run does (Cry), the data of a single-crystal calculation
// (itypd), the convergence rule (Dum) and the output of the normal matrix (Mat).
#pragma once
#include <array>
#include <cstdint>

namespace ks {

// ----------------------------------------------------------------------------
// Job of the run (Cry of the job line)
// ----------------------------------------------------------------------------

/// What the run does with its model. The magnitude selects the job; a negative code keeps
/// it (a search that starts from the values read, a grid instead of random trials). Other
/// codes keep their value and match no enumerator.
enum class Run_Job : std::int32_t {
  Profile = 0,                  ///< least squares on powder profiles
  Integrated = 1,               ///< least squares on integrated intensities
  Integrated_Negative = -1,     ///< the same, code given negative
  Montecarlo = 2,               ///< Monte-Carlo search of starting configurations
  Grid_Search = -2,             ///< the same search over a grid
  Annealing = 3,                ///< simulated annealing
  Annealing_Negative = -3,      ///< simulated annealing, code given negative
  Single_Crystal = 4,           ///< simulation of single-crystal intensities or flipping ratios
  Single_Crystal_Negative = -4, ///< the same, code given negative
};

/// The job whatever the sign of its code (|Cry|).
constexpr Run_Job Job_Of(Run_Job j) {
  const std::int32_t v = static_cast<std::int32_t>(j);
  return static_cast<Run_Job>(v < 0 ? -v : v);
}

/// The least-squares jobs, |Cry| below 2: the only ones that form derivatives.
constexpr bool Is_Least_Squares(Run_Job j) {
  return Job_Of(j) == Run_Job::Profile || Job_Of(j) == Run_Job::Integrated;
}

/// The searches of starting configurations, |Cry| 2.
constexpr bool Is_Montecarlo(Run_Job j) { return Job_Of(j) == Run_Job::Montecarlo; }

/// Simulated annealing, |Cry| 3.
constexpr bool Is_Annealing(Run_Job j) { return Job_Of(j) == Run_Job::Annealing; }

/// Simulation of single-crystal data, |Cry| 4.
constexpr bool Is_Single_Crystal_Simulation(Run_Job j) { return Job_Of(j) == Run_Job::Single_Crystal; }

/// A job on integrated intensities rather than profiles: every positive code of Cry.
constexpr bool Is_Integrated_Job(Run_Job j) { return static_cast<std::int32_t>(j) > 0; }

// ----------------------------------------------------------------------------
// Data of a single-crystal calculation (itypd of the Cry 4 line)
// ----------------------------------------------------------------------------

/// What a single-crystal calculation (Cry 4) gives. Other codes keep their value and match
/// no enumerator: they calculate intensities, as 0 and 1 do.
enum class Crystal_Calculation : std::int32_t {
  Squared_Structure_Factors = 0,  ///< F^2
  Structure_Factors = 1,          ///< F
  Flipping_Ratios = 2,            ///< the flipping ratios R = I+/I- of polarised neutrons
};

/// The calculation gives flipping ratios (itypd 2), and the density of their magnetisation.
constexpr bool Gives_Flipping_Ratios(Crystal_Calculation c) { return c == Crystal_Calculation::Flipping_Ratios; }

// ----------------------------------------------------------------------------
// Convergence rule of the run (Dum of the job line)
// ----------------------------------------------------------------------------

/// What the job line's Dum asks of the cycles and the final output. Other codes keep their
/// value and match no enumerator: as every code but 0 they randomise calculated patterns.
enum class Convergence_Rule : std::int32_t {
  None = 0,                ///< the convergence criterion applies
  Profile_Matching = 1,    ///< the criterion is not applied (profile matching); also set when Uij become betas
  Stop_On_Divergence = 2,  ///< a cycle whose chi-square does not decrease stops the run
  Bragg_Excluded = 3,      ///< the Bragg R-factors leave out the reflections at the limits of excluded regions
};

/// The rule of a Dum code as the control file gives it (the reader's and the tests' conversion).
constexpr Convergence_Rule Rule_Of(std::int32_t dum) { return static_cast<Convergence_Rule>(dum); }

/// Everything the cycles, the final output and the reader need of one rule.
struct Convergence_Rule_Row {
  Convergence_Rule Code;
  bool Stops_On_Divergence;   ///< a chi-square that does not decrease is a divergence that ends the run
  bool Randomised_Patterns;   ///< a calculated pattern is written with Poisson noise (.sim)
  bool Excluded_Peak_Range;   ///< each pattern's Dum_Factor is 1: its peak range Wdt counts at excluded regions
};

// clang-format off
/// One row per rule.
inline constexpr std::array<Convergence_Rule_Row, 4> Convergence_Rule_Rows{{
  // code                                  divergence noise  peak range
  {Convergence_Rule::None,                false,      false, false},
  {Convergence_Rule::Profile_Matching,    false,      true,  false},
  {Convergence_Rule::Stop_On_Divergence,  true,       true,  false},
  {Convergence_Rule::Bragg_Excluded,      false,      true,  true},
}};
// clang-format on

/// The row of rule `r`; a code no row names randomises calculated patterns and asks nothing else.
constexpr Convergence_Rule_Row Rule_Row(Convergence_Rule r) {
  for (const Convergence_Rule_Row& row : Convergence_Rule_Rows)
    if (row.Code == r) return row;
  return {r, false, true, false};
}

/// A cycle whose chi-square does not decrease ends the run (Dum 2).
constexpr bool Stops_On_Divergence(Convergence_Rule r) { return Rule_Row(r).Stops_On_Divergence; }

/// A calculated pattern is randomised with Poisson noise and written to the .sim file (Dum not 0).
constexpr bool Randomises_Calculated_Patterns(Convergence_Rule r) { return Rule_Row(r).Randomised_Patterns; }

/// The patterns' peak range counts at the excluded regions (Dum 3).
constexpr bool Counts_Excluded_Peak_Range(Convergence_Rule r) { return Rule_Row(r).Excluded_Peak_Range; }

// ----------------------------------------------------------------------------
// Normal-matrix output of the run (Mat of the output line)
// ----------------------------------------------------------------------------

/// What the listing gives of the normal matrix (Mat). Other codes keep their value and match
/// no enumerator: as every code but 0 they list the correlations.
enum class Matrix_Output : std::int32_t {
  None = 0,          ///< nothing
  Correlations = 1,  ///< the correlations above 50 % at the end of the run
  Diagonal = 2,      ///< the same, and the diagonal of the normal matrix before inversion at every cycle
  Whole_Matrix = 3,  ///< the correlations, the normal matrix and vector at every cycle and their inverse at the end
};

/// The output of a Mat code as the control file gives it (the reader's and the tests' conversion).
constexpr Matrix_Output Matrix_Output_Of(std::int32_t mat) { return static_cast<Matrix_Output>(mat); }

/// Everything the cycles, the set-up listing and the final output need of one matrix output.
struct Matrix_Output_Row {
  Matrix_Output Code;
  bool Diagonal_Each_Cycle;  ///< the diagonal of the normal matrix before inversion, every cycle
  bool Matrix_Each_Cycle;    ///< the normal matrix and vector before the restraints and before inversion, every cycle
  bool Correlations;         ///< the correlations above 50 % at the end (and the set-up line that says so)
  bool Inverse;              ///< the inverse of the normal matrix and the final shifts at the end
};

// clang-format off
/// One row per matrix output.
inline constexpr std::array<Matrix_Output_Row, 4> Matrix_Output_Rows{{
  // code                        diagonal matrix correlations inverse
  {Matrix_Output::None,          false,   false, false,       false},
  {Matrix_Output::Correlations,  false,   false, true,        false},
  {Matrix_Output::Diagonal,      true,    false, true,        false},
  {Matrix_Output::Whole_Matrix,  false,   true,  true,        true},
}};
// clang-format on

/// The row of output `m`; a code no row names lists the correlations and nothing else.
constexpr Matrix_Output_Row Matrix_Row(Matrix_Output m) {
  for (const Matrix_Output_Row& row : Matrix_Output_Rows)
    if (row.Code == m) return row;
  return {m, false, false, true, false};
}

/// The prints of the normal matrix during a cycle, in the order the cycle makes them.
enum class Matrix_Print : std::int32_t {
  Before_Restraints,  ///< the matrix and vector before the restraints are applied (Mat 3)
  Diagonal,           ///< the diagonal before inversion (Mat 2)
  Before_Inversion,   ///< the matrix and vector after the restraints, before inversion (Mat 3)
};

/// Whether output `m` asks for print `p` at every cycle.
constexpr bool Prints_Each_Cycle(Matrix_Output m, Matrix_Print p) {
  switch (p) {
    case Matrix_Print::Diagonal: return Matrix_Row(m).Diagonal_Each_Cycle;
    case Matrix_Print::Before_Restraints:
    case Matrix_Print::Before_Inversion: return Matrix_Row(m).Matrix_Each_Cycle;
  }
  return false;
}

}  // namespace ks
