// code_store_fixture.hpp
// The small parameter store of the code-table tests: work arrays for `patterns` patterns
// and every value, code, phase and phase-pattern record cleared.
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks::test {

inline void Allocate_Cleared_Code_Store(std::int32_t patterns) {
  MaxPOINT = 10;
  MaxREFLX = 10;
  MaxOVERL = 10;
  MaxPARAM = 800;
  NPATTERNS = patterns;
  ALLOCATE_WORK_ARRAYS();
  GLOBAL_PARAMS.Elements.fill({});
  PHASE_PARAMS.Elements.fill({});
  ATOM_PARAMS.Elements.fill({});
  KVEC_PARAMS.Elements.fill({});
  for (auto& p : Phase_Data_Set.Elements) p.Items = {};
  for (auto& p : Phase_Pattern_Data.Elements) p.Items = {};
  NATM.Elements.fill(0);
}

}  // namespace ks::test
