// kestrane_params_store.cpp
// Creation and release of the 54 work arrays, the byte count of the store and the
// stop on an allocation that cannot be satisfied.
#if defined(__linux__)
#include <sys/sysinfo.h>
#endif

#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/kestrane_params_internal.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

/// Bytes the work arrays hold and the most they may hold, while ALLOCATE_WORK_ARRAYS creates
/// them: the limit is taken once and the bytes are counted as arrays are released and
/// created, so that checking an array costs neither a system call nor a walk over the others.
struct Storage_Count {
  std::int64_t held;
  std::int64_t limit;
  bool Available(std::int64_t bytes) const { return bytes >= 0 && bytes <= limit - held; }
};

/// Creates `array` with `extents` and `lower` bounds and counts `counted` bytes, or stops
/// the program when the storage cannot be obtained: beyond what the machine has, naming the
/// array (ALLOCATION_FAILURE); not granted to the process now, as memory that ran out
/// (Memory_Ran_Out).
template <class A>
void Allocate_Work_Array(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                         Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, Storage_Count& storage,
                         std::string_view name, A& array, const typename A::Shape& extents, std::int64_t counted,
                         const typename A::Shape& lower) {
  storage.held -= static_cast<std::int64_t>(array.Bytes());
  array.Release();
  const auto bytes = A::Bytes_For(extents);
  if (!bytes || !storage.Available(static_cast<std::int64_t>(*bytes)))
    ALLOCATION_FAILURE(limits, model, patterns, reflections, profile_work, lsq, name, limits.ALLOCATED_BYTES);
  if (!array.Allocate(extents, lower)) Memory_Ran_Out(limits, model, patterns, reflections, profile_work, lsq);
  storage.held += static_cast<std::int64_t>(array.Bytes());
  limits.ALLOCATED_BYTES += counted;
}

}  // namespace

std::int64_t Storage_Limit(const Limits_Type& limits) {
  if (limits.Work_Storage_Limit > 0) return limits.Work_Storage_Limit;
#if defined(__linux__)
  // Memory and swap together are the most the system can give; asking for more would
  // only be granted on paper and end the run when the arrays are filled.
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    const auto unit = static_cast<std::int64_t>(info.mem_unit);
    return (static_cast<std::int64_t>(info.totalram) + static_cast<std::int64_t>(info.totalswap)) * unit;
  }
#endif
  return std::numeric_limits<std::int64_t>::max();
}

bool Storage_Available(const Limits_Type& limits, const Model_Type& model, const Patterns_Type& patterns,
                       const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                       const Lsq_Work_Type& lsq, std::int64_t bytes) {
  return bytes >= 0 && bytes <= Storage_Limit(limits) - Work_Storage_Bytes(limits, model, patterns, reflections, profile_work, lsq);
}

std::int64_t Work_Storage_Bytes(const Limits_Type& limits, const Model_Type& model, const Patterns_Type& patterns,
                                const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                                const Lsq_Work_Type& lsq) {
  std::int64_t total = 0;
  For_Each_Work_Array(limits, model, patterns, reflections, profile_work, lsq,
                      [&](std::string_view, const auto& a) { total += static_cast<std::int64_t>(a.Bytes()); });
  return total;
}

void ALLOCATE_WORK_ARRAYS(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                          Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq) {
  // Every weighting record of WGHT starts with its default values; no other array is
  // given values here.
  Storage_Count storage{Work_Storage_Bytes(limits, model, patterns, reflections, profile_work, lsq), Storage_Limit(limits)};
  For_Each_Work_Array_Layout(
      limits, model, patterns, reflections, profile_work, lsq,
      [&](std::string_view name, auto& a, const auto& extents, std::int64_t counted, std::int64_t first_lower) {
        auto lower = std::remove_cvref_t<decltype(a)>::Ones();
        lower[0] = first_lower;
        Allocate_Work_Array(limits, model, patterns, reflections, profile_work, lsq, storage, name, a, extents, counted, lower);
      });
}

void DEALLOCATE_WORK_ARRAYS(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                            Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq) {
  // Releasing storage cannot fail here, so there is nothing to report.
  For_Each_Work_Array(limits, model, patterns, reflections, profile_work, lsq, [](std::string_view, auto& a) { a.Release(); });
}

void ALLOCATION_FAILURE(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                        Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, std::string_view name,
                        std::int64_t bytes) {
  const std::string texts[] = {orvl::Pad_Text(" => Error allocating " + orvl::Trim_Text(name), 80),
                               orvl::Fortran_Write("(a,i10,a)", "    Already allocated memory: ", bytes, " bytes"),
                               "    Deallocation of memory and stop proceeds"};
  std::vector<std::string> lines;
  for (const std::string& text : texts) lines.push_back(Message_Line(text));
  DEALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  // The store has no messages record at hand: the run driver writes the lines and closes
  // every unit (Write_Fatal_Error).
  throw Fatal_Error(std::move(lines), EXIT_FAILURE, false);
}

void Memory_Ran_Out(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                    Profile_Work_Type& profile_work, Lsq_Work_Type& lsq) {
  DEALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  throw std::bad_alloc();
}

void ALLOC_Y_SIMANNEAL(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                       Profile_Work_Type& profile_work, Lsq_Work_Type& lsq) {
  const std::int64_t M = Non_Negative(limits.MaxPOINT);
  if (patterns.Y.Allocated()) {
    patterns.Y.Release();
    limits.ALLOCATED_BYTES -= 4 * M * Non_Negative(model.NPATTERNS);
  }
  const auto bytes = std::remove_reference_t<decltype(patterns.Y)>::Bytes_For({M, 2});
  if (!bytes || !Storage_Available(limits, model, patterns, reflections, profile_work, lsq, static_cast<std::int64_t>(*bytes)))
    ALLOCATION_FAILURE(limits, model, patterns, reflections, profile_work, lsq, "Y_SimAnneal", limits.ALLOCATED_BYTES);
  if (!patterns.Y.Allocate({M, 2})) Memory_Ran_Out(limits, model, patterns, reflections, profile_work, lsq);
}

}  // namespace ks
