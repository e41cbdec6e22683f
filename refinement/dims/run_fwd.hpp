// run_fwd.hpp
// The run record declared, not defined: for the headers of the routines that take the whole
// run (those that hand it on to several areas), so that a file that includes them reaches
// none of the run's records that it does not use itself. A file that reaches into the run
// includes run_record.hpp.
#pragma once

namespace ks {

struct Run_Type;

}  // namespace ks
