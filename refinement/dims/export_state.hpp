// export_state.hpp
// The run state of the structure and result files (refinement/export) as plain data, a
// member of the run record (run_record.hpp): the error state of the writers, the profile
// CIF files begun and the direction tables of the size and strain files. The writers stay
// in refinement/export.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace ks {

/// Polar angles 0..90 by azimuths 0..360, polar angle fastest.
using Direction_Table_Type = std::array<float, 91 * 361>;

/// The run state of the structure and result files.
struct Export_State_Type {
  /// Error state of the structure-file writers (text of at most 150 characters).
  bool Export_Error = false;
  std::string Export_Error_Text;

  /// Files this run has begun (profile_cif.cpp), with the number of blocks written to each:
  /// a later call for one of them appends, even when the file was closed in between (an
  /// older file of that name is replaced only once).
  std::map<std::string, std::int32_t> started;

  /// The size and the strain table of the phase in hand (size_strain_files.cpp).
  Direction_Table_Type Size_Table{};
  Direction_Table_Type Strain_Table{};
};

}  // namespace ks
