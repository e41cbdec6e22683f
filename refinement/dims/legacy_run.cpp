// legacy_run.cpp
// Transition: the process-wide run record that the old names of the areas not yet converted
// alias (Legacy_Run, run_record.hpp). It is a target of its own, below every area, because
// the aliases of the message writers and of the reader's state, two targets below the
// parameter store, call it; the record is plain data built from headers only, so the
// target links nothing. Removed once every area takes the record.
#include "refinement/dims/run_record.hpp"

namespace ks {

Run_Type& Legacy_Run() {
  // Value-initialised as New_Run does; never destroyed.
  static Run_Type* const run = new Run_Type();
  return *run;
}

}  // namespace ks
