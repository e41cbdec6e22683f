// run_fixture.hpp
// The run record that a test sets up and passes to the routines it tests.
#pragma once
#include "refinement/dims/run_record.hpp"

namespace ks::test {

/// The run record of the test. Transition: while some areas still reach the run's state
/// through their old names, this is the process-wide record those names alias, so that what
/// a test sets on it is what every routine it calls reads (ctest runs each test in a process
/// of its own). Becomes a fresh record per test once every area takes the record.
inline Run_Type& Test_Run() { return Legacy_Run(); }

}  // namespace ks::test
