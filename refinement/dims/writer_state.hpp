// writer_state.hpp
// The run state of the control-file writer (refinement/writer) as plain data, a member of
// the run record (run_record.hpp): the running counters of the record lists that the atom
// writers take in file order. The writer stays in refinement/writer.
#pragma once
#include <cstdint>

namespace ks {

/// The run state of the control-file writer.
struct Writer_State_Type {
  /// Running counters of the record lists that the atom writers take in file order; the phase
  /// loop sets both to 0 before the first phase.
  std::int32_t SHAPE_RECORD_COUNTER = 0;
  std::int32_t FORM_FACTOR_RECORD_COUNTER = 0;
};

}  // namespace ks
