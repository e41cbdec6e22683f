// code_store_fixture.hpp
// The small parameter store of the code-table tests: work arrays for `patterns` patterns
// and every value, code, phase and phase-pattern record cleared, on the run record of the
// test, which it returns.
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks::test {

inline Run_Type& Allocate_Cleared_Code_Store(std::int32_t patterns) {
  Run_Type& run = Test_Run();
  run.Store.MaxPOINT = 10;
  run.Store.MaxREFLX = 10;
  run.Store.MaxOVERL = 10;
  run.Store.MaxPARAM = 800;
  run.Store.NPATTERNS = patterns;
  ALLOCATE_WORK_ARRAYS(run.Store);
  run.Store.GLOBAL_PARAMS.Elements.fill({});
  run.Store.PHASE_PARAMS.Elements.fill({});
  run.Store.ATOM_PARAMS.Elements.fill({});
  run.Store.KVEC_PARAMS.Elements.fill({});
  for (auto& p : run.Store.Phase_Data_Set.Elements) p.Items = {};
  for (auto& p : run.Store.Phase_Pattern_Data.Elements) p.Items = {};
  run.Store.NATM.Elements.fill(0);
  return run;
}

}  // namespace ks::test
