// setup_state.hpp
// The run state of the run set-up (refinement/setup) as plain data, a member of the run
// record (run_record.hpp): the working values of the reflection lists and the memos of the
// phase listing. The routines that work on it stay in refinement/setup.
#pragma once
#include <array>
#include <cstdint>

#include "library/numerics/geometry_3d.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// A multiplicity worked out during the listing of one phase: the atom table and the
/// occupation steps ask for the same positions several times.
struct Multiplicity_Memo {
  orvl::Real_Vector_3 x{};
  std::int32_t m = 0;
  std::uint64_t listing = 0;
};

/// The run state of the run set-up.
struct Setup_State_Type {
  // Reflection lists (reflection_lists.hpp).
  /// The six metric coefficients of the phase being handled in the pattern being handled:
  /// (1,1), (2,2), (3,3), (2,3), (1,3), (1,2) from profile slots 6 to 11; only the diagonal
  /// and the upper triangle are written. Read by the strain, size, shift and preferred-
  /// orientation routines that the reflection generators call.
  std::array<std::array<float, 3>, 3> WORK_METRIC{};

  /// The working Lorentzian terms X and Y of each pattern, loaded from the phase being handled
  /// when its profile in the pattern is 7 (Thompson-Cox-Hastings); left as they were otherwise.
  Fixed_Table<std::array<float, 2>, NPATT> PATTERN_WORK_XY{"PATTERN_WORK_XY"};

  /// The pattern whose list is being built: the pattern whose list the Laue-symmetry generator
  /// builds.
  std::int32_t SETUP_PATTERN = 1;

  // Phase listing (phase_listing.cpp).
  /// The multiplicities worked out during the listing of one phase, by atom, and the number
  /// of the listing under way (an entry of an earlier listing is stale).
  std::array<Multiplicity_Memo, NATS + 1> memo;
  std::uint64_t current_listing = 0;
  /// The site occupation of each atom in the phase listing (Site_Occupation), by atom.
  std::array<float, NATS + 1> site_occ{};
};

}  // namespace ks
