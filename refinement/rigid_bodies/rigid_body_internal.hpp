// rigid_body_internal.hpp
// What the sources of the rigid-body groups share: checked access by number to the tables
// of the state, the atom parameters of a row, the cell matrices of a phase, the lines of the
// listing, and the listing pass of a phase.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"

namespace ks::rbg_detail {

/// Units of the run's listing and summary.
inline constexpr int Listing_Unit = 7;
inline constexpr int Summary_Unit = 8;

/// Entry n (from 1) of a table of the state; an index outside stops the run naming the table.
template <class T, std::size_t N>
T& Row_Entry(std::array<T, N>& a, std::int32_t n, const char* table) {
  if (n < 1 || static_cast<std::size_t>(n) > N) {
    const std::int64_t index = n, lower = 1, extent = static_cast<std::int64_t>(N);
    Stop_Outside_Table(table, &index, &lower, &extent, 1, 0);
  }
  return a[static_cast<std::size_t>(n - 1)];
}
/// Entry of an atom-row table (rows 1 .. NATS).
template <class T>
T& Row(std::array<T, NATS>& a, std::int32_t row) {
  return Row_Entry(a, row, "rigid-body atom rows");
}

inline float& Xl(Model_Type& model, std::int32_t row, std::int32_t slot) { return model.ATOM_PARAMS(row, slot).Value; }
inline Rbg_Vector Xl3(Model_Type& model, std::int32_t row, std::int32_t first) {
  return {Xl(model, row, first), Xl(model, row, first + 1), Xl(model, row, first + 2)};
}
inline void Set_Xl3(Model_Type& model, std::int32_t row, std::int32_t first, const Rbg_Vector& v) {
  for (std::int32_t k = 0; k < 3; ++k) Xl(model, row, first + k) = v[static_cast<std::size_t>(k)];
}
/// Fractional to Cartesian, and Cartesian to fractional, of the phase's cell.
inline const orvl::Real_Matrix_3x3& Cr_Orth(Model_Type& model, std::int32_t phase) {
  return model.Phase_Data_Set(phase).Cell.Cr_Orth_cel;
}
inline const orvl::Real_Matrix_3x3& Orth_Cr(Model_Type& model, std::int32_t phase) {
  return model.Phase_Data_Set(phase).Cell.Orth_Cr_cel;
}

/// A line to the listing (unit 7) when it is open.
inline void List(std::string_view text) {
  if (orvl::Unit_Is_Connected(Listing_Unit)) (void)orvl::Write_Record(Listing_Unit, text);
}

/// The listing pass of a phase after its set-up: headers, mass listing, group heads, TLS
/// blocks, atom lines, and the free atoms with their Uij conversion.
void List_Groups(Model_Type& model, const Cycle_State_Type& cycle, Messages_Type& messages,
                 Rigid_Bodies_State_Type& rigid_bodies, std::int32_t phase, std::int32_t nat, std::int32_t offset);

}  // namespace ks::rbg_detail
