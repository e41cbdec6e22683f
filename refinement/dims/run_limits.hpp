// run_limits.hpp
// The run-time limits of the refinement program (MaxPOINT, MaxREFLX, MaxPARAM, MaxOVERL),
// read from the dimension file, and the memory that the work arrays take: a member of the
// run record (run_record.hpp). READ_DIM_FILE (kestrane_params.hpp) sets them.
#pragma once
#include <cstdint>

namespace ks {

/// MaxPARAM of the refinement program when no dimension file is used.
inline constexpr std::int32_t Refinement_MaxPARAM = 800;

/// Run-time limits, set by READ_DIM_FILE, and the memory that the work arrays take.
struct Limits_Type {
  std::int32_t MaxPOINT = 70000;  ///< points of one pattern
  std::int32_t MaxREFLX = 20000;  ///< reflections of one pattern
  std::int32_t MaxPARAM = 800;    ///< refinable parameters of the run
  std::int32_t MaxOVERL = 2024;   ///< reflections contributing to one point

  /// MaxPARAM taken when no dimension file is used or it cannot be opened: 800 in the
  /// refinement program; the control-file editor and builder set 500 at start-up.
  std::int32_t MaxPARAM_Default = Refinement_MaxPARAM;

  /// Approximate bytes of the program's arrays: the fixed arrays of the release, then what
  /// every allocation adds. Never reset. Kept in 64 bits so that large limits count right.
  std::int64_t ALLOCATED_BYTES = 98469988;

  /// Bytes that the work arrays may take together; 0 or less: the memory of the machine.
  /// An allocation beyond it fails as if the system had refused it.
  std::int64_t Work_Storage_Limit = 0;
};

}  // namespace ks
