// results_state.hpp
// The run state of the cycle results (refinement/results) as plain data, a member of the
// run record (run_record.hpp): the error state of the results, the values the listing
// sections of one call read (the U-tensor analysis, the shifts and deviations of the
// profile slots, the cell and the propagation vectors) and the listings said missing. The
// routines stay in refinement/results.
#pragma once
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "library/numerics/geometry_3d.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

/// What the last U_EIGEN_LIST call found: the Cartesian tensor U (times 10000), its
/// eigenvalues in A**2 in the order of the diagonalisation, the eigenvectors (columns),
/// Uequiv, and the cosines between principal axis k and cell axis j ([k][j]).
struct U_Eigen_Type {
  orvl::Real_Matrix_3x3 U{};
  orvl::Real_Vector_3 Values{};
  orvl::Real_Matrix_3x3 Vectors{};
  float Uequiv = 0.0f;
  bool Positive = true;
  orvl::Real_Matrix_3x3 Cosines{};
};

/// The cell of the last PROFILE_LISTINGS call: new values, their shifts from the stored
/// cell of the phase in the pattern, and their standard deviations.
struct Cell_Step_Type {
  std::array<float, 6> Value{};
  std::array<float, 6> Shift{};
  std::array<float, 6> Sigma{};
};

/// Shift and standard deviation of each propagation-vector component of phase g in the
/// current cycle, [vector - 1][component - 1]; filled once per cycle by the first pattern
/// the phase is listed in and read by the listings of every pattern.
struct Kvector_Step_Type {
  std::array<std::array<float, 3>, N_EQ> Shift{};
  std::array<std::array<float, 3>, N_EQ> Sigma{};
};

/// The run state of the cycle results.
struct Results_State_Type {
  /// Error state of the cycle results: set when a section of the listing is not available
  /// (the message names it); cleared on entry by CYCLE_RESULTS.
  bool Results_Error = false;
  std::string Results_Error_Text;  ///< at most 150 characters

  /// What the last U_EIGEN_LIST call found.
  U_Eigen_Type U_EIGEN;

  /// Shift and standard deviation of each profile slot (1 .. 1800) in the last call of
  /// PROFILE_RESULTS, read by the listing sections of that call; 0 for a slot not refined.
  std::array<float, MPAR> PROFILE_SHIFT{};
  std::array<float, MPAR> PROFILE_SIGMA{};

  /// The cell of the last PROFILE_LISTINGS call.
  Cell_Step_Type PROFILE_CELL;
  /// Shifts and standard deviations of the propagation vectors of each phase in the cycle.
  std::array<Kvector_Step_Type, NPHT> PROFILE_KVECTORS;

  /// Moments of the magnetic atoms of each phase after the last cycle that rewrote them, in
  /// atom order of the phase: components along the unit vectors of a, b, c and their
  /// standard deviations, and the occupancies of the same atoms. Sized to the phase by
  /// MAG_WRITE; read by the magnetization and by the magnetic structure-file writers.
  std::array<std::vector<std::array<float, 3>>, NPHT> MOM_AXES;
  std::array<std::vector<std::array<float, 3>>, NPHT> SMOM_AXES;
  std::array<std::vector<float>, NPHT> MOM_OCC;

  /// The features whose listing was said missing (unavailable.cpp): said once per run.
  std::set<std::string, std::less<>> said;
};

}  // namespace ks
