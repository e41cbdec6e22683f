// viewer_internal.hpp
// Helpers shared by the viewer's sources: nearest integers of the loop bounds, the limit
// on the points a net, a lattice or a set of planes may hold, and the end of a reading or
// computation on an error shown in a box.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include "programs/rivelo/viewer_model.hpp"

namespace rivelo::internal {

/// Most points one net, lattice, reflection list or set of planes may hold: more would
/// not fit in memory and could not be drawn.
inline constexpr int64_t Max_Points = int64_t{1} << 24;

/// The nearest integer of x, halves away from zero; std::nullopt for a value that is not
/// finite or does not fit a 32-bit loop bound.
std::optional<int32_t> Nint_Bound(float x);
/// Nearest integer, halves away from zero, of a value known to be in range.
inline int32_t Nint(float x) { return static_cast<int32_t>(std::lround(x)); }

/// (2 L + 3) for each bound, multiplied; 0 when a bound is missing or the product is not
/// positive, so that the caller refuses it.
int64_t Box_Capacity(std::initializer_list<std::optional<int32_t>> bounds);

/// Shows `message` in an error box and sets Read_Status -1.
void Fail(Viewer_Model_Type& model, const std::string& message);
/// The refusal of a net, lattice or set of planes whose size cannot be held: the zero
/// estimate of the computation, or the limit that it passes.
void Refuse_Capacity(Viewer_Model_Type& model, int64_t capacity);

/// m v.
inline Vec3 Apply(const Mat3& m, const Vec3& v) { return orvl::Multiply(m, v); }
/// Turns columns 1-3 of the first `n` spots by `rotation`.
void Rotate_Spots(Viewer_Model_Type& model, int32_t n, const Mat3& rotation);
/// Reallocates the spot arrays for n spots, all zero and not in use.
void Reset_Spots(Viewer_Model_Type& model, int64_t n);
/// True when x, y and z lie within XYZ_Limits, bounds included.
bool Inside_Limits(const Viewer_Model_Type& model, const Vec3& p);

}  // namespace rivelo::internal
