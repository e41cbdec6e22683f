// kestrane_params_internal.hpp
// Helpers shared by the sources of the parameter store; not part of its interface.
#pragma once
#include <cstdint>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

/// An extent or count of the store: negative values count as 0.
constexpr std::int64_t Non_Negative(std::int64_t v) { return v > 0 ? v : 0; }

/// Bytes the work arrays may take together: Work_Storage_Limit, or the machine's memory.
std::int64_t Storage_Limit(const Limits_Type& limits);

/// True when `bytes` more fit beside the work arrays allocated now.
bool Storage_Available(const Limits_Type& limits, const Model_Type& model, const Patterns_Type& patterns,
                       const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                       const Lsq_Work_Type& lsq, std::int64_t bytes);

}  // namespace ks
