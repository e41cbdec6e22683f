// code_store_fixture.hpp
// The small parameter store of the code-table tests: work arrays for `patterns` patterns
// and every value, code, phase and phase-pattern record cleared, on the run record of the
// test, which it returns.
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks::test {

inline Run_Type& Allocate_Cleared_Code_Store(std::int32_t patterns) {
  Run_Type& run = Test_Run();
  run.Limits.MaxPOINT = 10;
  run.Limits.MaxREFLX = 10;
  run.Limits.MaxOVERL = 10;
  run.Limits.MaxPARAM = 800;
  run.Model.NPATTERNS = patterns;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.GLOBAL_PARAMS.Elements.fill({});
  run.Model.PHASE_PARAMS.Elements.fill({});
  run.Model.ATOM_PARAMS.Elements.fill({});
  run.Model.KVEC_PARAMS.Elements.fill({});
  for (auto& p : run.Model.Phase_Data_Set.Elements) p.Items = {};
  for (auto& p : run.Model.Phase_Pattern_Data.Elements) p.Items = {};
  run.Model.NATM.Elements.fill(0);
  return run;
}

}  // namespace ks::test
