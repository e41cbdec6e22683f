// run_fixture.hpp
// The run record that a test sets up and passes to the routines it tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "refinement/dims/run_record.hpp"

namespace ks::test {

/// The run record of the running test: a fresh record on the first call of each test, the
/// same record on every later call of that test, so that what a test sets on it is what the
/// routines it calls read, and no test sees what an earlier one left. A record first asked
/// for by a suite's set-up (SetUpTestSuite) serves every test of that suite, which is what
/// such a set-up is for.
inline Run_Type& Test_Run() {
  // Test-only state: the record in use, and the suite and test it was made for (no test
  // when a suite's set-up made it).
  static std::unique_ptr<Run_Type> run;
  static const ::testing::TestSuite* owner_suite = nullptr;
  static const ::testing::TestInfo* owner_test = nullptr;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  const ::testing::TestSuite* suite = unit.current_test_suite();
  const ::testing::TestInfo* test = unit.current_test_info();
  if (!run || suite != owner_suite || (owner_test != nullptr && test != owner_test)) {
    run.reset();  // one record at a time
    run = New_Run();
    owner_suite = suite;
    owner_test = test;
  }
  return *run;
}

}  // namespace ks::test
