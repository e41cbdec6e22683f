// annealing_state.hpp
// The run state of the simulated annealing (refinement/global_search) as plain
// data, a member of the rigid-body state of the run record: the slot tables through which a
// move reaches the model, the cost label and the switch freeze carried from phase to phase,
// the label flag of the frame file and what the frame file's magnetic listing keeps of each
// phase after its header.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/release_limits.hpp"

namespace ks {

/// Capacities of the slot tables: first slots of the entries plus their further slots.
inline constexpr std::int32_t SA_ATOM_TABLE_SIZE = 2490;
inline constexpr std::int32_t SA_PHASE_TABLE_SIZE = 830;
inline constexpr std::int32_t SA_DOMAIN_TABLE_SIZE = 830;

/// What the magnetic listing of the frame file keeps of a phase once its header is written:
/// the operator list (rotation, translation; A of them) and the cell of that first call.
struct Sa_Mag_Header_Type {
  bool Written = false;
  std::vector<std::array<std::array<std::int32_t, 3>, 3>> Rotation;
  std::vector<std::array<float, 3>> Translation;
  std::array<float, 3> Abc{};
  float Gamma = 90.0f;
  std::array<std::array<float, 3>, 3> Orth_Cr_Cel{};  ///< Cartesian to crystal coordinates
};

/// The annealing's state of one run.
struct Annealing_State_Type {
  /// Slot tables of the annealed phase: entry i's first slot at position i, the further
  /// slots of all entries from position Nre + 1 on (one running position for the three).
  /// Atom slots hold 69 atom + item, phase slots the profile slot, domain slots j (column
  /// 1) or ndom + j (column 2).
  std::array<std::int32_t, SA_ATOM_TABLE_SIZE> SA_ATOM_SLOTS{};
  std::array<std::int32_t, SA_PHASE_TABLE_SIZE> SA_PHASE_SLOTS{};
  std::array<std::int32_t, SA_DOMAIN_TABLE_SIZE> SA_DOMAIN_SLOTS{};
  /// Slots of each entry (from entry 1): positive atom slots, negative phase or domain slots.
  std::vector<std::int32_t> SA_SLOT_COUNT;
  /// The cost label of the listings (15 or 16 characters), kept from phase to phase.
  std::string Cost_Label;
  /// The real/imaginary switch moves are frozen for the rest of the run.
  bool Switch_Frozen = false;
  /// The frame file's labels are still to be given (its first frame is being written).
  bool First_Frame = true;
  /// Per phase (from 1): the magnetic listing's header state.
  std::array<Sa_Mag_Header_Type, NPHT> Mag_Header;
};

}  // namespace ks
