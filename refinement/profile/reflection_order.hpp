// reflection_order.hpp
// The reflections that reach each point of a pattern: the sort of a pattern's reflection
// list by position and the packed first and last reflection of every point (KR).
#pragma once
#include <cstdint>

#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

/// Phase number of a packed reflection code (phases 9 to 16 are carried by negative codes).
inline std::int32_t Refl_Phase(std::int32_t code) {
  const std::int32_t q = code / (1 << 27);
  return code >= 0 ? q : 8 - q;
}

/// Indices and wavelength component of a packed reflection code.
struct Refl_Indices_Type {
  std::int32_t H = 0, K = 0, L = 0, Component = 1;
};
inline Refl_Indices_Type Refl_Indices(std::int32_t code) {
  const std::int64_t a = code < 0 ? -static_cast<std::int64_t>(code) : code;
  return {static_cast<std::int32_t>((a / 65536) % 256 - 128), static_cast<std::int32_t>((a / 256) % 256 - 128),
          static_cast<std::int32_t>(a % 256 - 128), static_cast<std::int32_t>((a / (1 << 24)) % 8)};
}

/// Packed code of reflection (h, k, l) of phase q (1..16), wavelength component w.
std::int32_t Refl_Code(std::int32_t q, std::int32_t h, std::int32_t k, std::int32_t l, std::int32_t w);

/// First and last reflection of a packed contribution range KR = NRef1 + MaxREFLX NRef2;
/// ranges that end at reflection MaxREFLX itself decode to it.
struct Point_Contrib_Type {
  std::int32_t NRef1 = 0, NRef2 = 0;
};
Point_Contrib_Type Decode_KR(const Limits_Type& limits, std::int64_t kr);

/// Fills KR(1..npts, pat) with the reflections that reach each point; lists the reflection
/// list and the point table when asked; stops the run on excessive overlap, no reflection
/// at all, or asymmetry and preferred-orientation parameters refined where they act on nothing.
void ORDER_REFLECTIONS(Run_Type& run, std::int32_t pat, std::int32_t npts);

/// The threads of the two loops of ORDER_REFLECTIONS for `nref` reflections and `npts`
/// points, at most `threads`: the reach of every reflection, and the range of every point.
struct Order_Teams_Type {
  int Reach = 1, Cover = 1;
};
Order_Teams_Type Order_Teams(std::int32_t nref, std::int32_t npts, int threads);

/// Sorts the block of phase `which` (1000: the whole list) of pattern pat by position,
/// carrying every per-reflection array along; equal positions keep their order.
void SORT_REFLECTIONS(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections,
                      Profile_Work_Type& profile_work, std::int32_t pat, std::int32_t maxsweeps, std::int32_t which);

}  // namespace ks
