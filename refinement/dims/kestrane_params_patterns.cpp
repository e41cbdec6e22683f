// kestrane_params_patterns.cpp
// Changing the number of pattern slots of the per-pattern work arrays, and copying
// a pattern into a new slot.
//
// A re-size obtains the storage of all thirty re-sized arrays first and copies the
// kept slots into it; only when everything could be obtained does it replace the
// arrays. A re-size that fails therefore leaves the arrays as they were.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/kestrane_params_internal.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

constexpr const char* Resize_Failure = " => Error Allocating the incremented Pattern Arrays";

template <class T1, class T2, class F, std::size_t... I>
void For_Each_Pair(T1& a, T2& b, F& f, std::index_sequence<I...>) {
  (f(std::get<I>(a), std::get<I>(b)), ...);
}

/// Calls f(a_i, b_i) for the elements of two tuples of the same length.
template <class T1, class T2, class F>
void For_Each_Pair(T1& a, T2& b, F f) {
  For_Each_Pair(a, b, f, std::make_index_sequence<std::tuple_size_v<T1>>{});
}

/// Shape of `a` with `slots` in its last extent; Y keeps at least two slots.
template <class A>
typename A::Shape Resized_Shape(const Patterns_Type& patterns, const A& a, std::int64_t slots) {
  auto shape = a.Extents();
  const bool is_y = static_cast<const void*>(&a) == static_cast<const void*>(&patterns.Y);
  shape[A::Array_Rank - 1] = is_y ? std::max<std::int64_t>(slots, 2) : slots;
  return shape;
}

template <class A>
void Copy_Slot(const A& from, std::int64_t k_from, A& to, std::int64_t k_to) {
  const auto src = from.Slot(k_from);
  std::copy(src.begin(), src.end(), to.Slot(k_to).begin());
}

/// Gives the thirty per-pattern arrays `slots` slots (Y at least two); new slot j
/// receives old slot source(j) when that is one of the old slots 1..`kept`.
/// Returns false, with its message and the arrays unchanged, when they are not all
/// allocated or the new storage cannot be obtained.
template <class Source>
bool Resize_Pattern_Arrays(const Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns,
                           Reflections_Type& reflections, Profile_Work_Type& profile_work, const Lsq_Work_Type& lsq,
                           const Messages_Type& messages, std::int64_t slots, std::int64_t kept, Source source) {
  auto arrays = Pattern_Arrays(patterns, reflections, profile_work);
  bool all_allocated = true;
  std::int64_t needed = 0;
  bool sizes_fit = true;
  For_Each_Pattern_Array(patterns, reflections, profile_work, [&](const auto& a) {
    all_allocated = all_allocated && a.Allocated();
    const auto bytes = std::remove_cvref_t<decltype(a)>::Bytes_For(Resized_Shape(patterns, a, slots));
    sizes_fit = sizes_fit && bytes && static_cast<std::int64_t>(*bytes) <= INT64_MAX - needed;
    if (sizes_fit) needed += static_cast<std::int64_t>(*bytes);
  });
  if (!all_allocated) {
    WRITE_MESSAGE(messages, " => Error changing the number of Patterns: the Pattern Arrays do not exist");
    return false;
  }
  if (!sizes_fit || !Storage_Available(limits, model, patterns, reflections, profile_work, lsq, needed)) {
    WRITE_MESSAGE(messages, Resize_Failure);
    return false;
  }

  auto fresh = std::apply([](auto&... a) { return std::tuple<std::remove_cvref_t<decltype(a)>...>(); }, arrays);
  bool obtained = true;
  For_Each_Pair(arrays, fresh,
                [&](auto& old, auto& now) { obtained = obtained && now.Allocate(Resized_Shape(patterns, old, slots)); });
  if (!obtained) {
    WRITE_MESSAGE(messages, Resize_Failure);
    return false;
  }
  For_Each_Pair(arrays, fresh, [&](auto& old, auto& now) {
    const std::int64_t old_slots = std::min(kept, old.Slot_Count());
    for (std::int64_t j = 1; j <= now.Slot_Count(); ++j) {
      const std::int64_t k = source(j);
      if (k >= 1 && k <= old_slots) Copy_Slot(old, k, now, j);
    }
    old.Swap(now);
  });
  return true;
}

/// Makes sure `a` has at least `slots` slots; slots it adds receive a copy of slot `s`.
/// Returns the number of slots added, or -1, `a` unchanged, when the storage cannot be
/// obtained.
template <class A>
std::int64_t Grow_With_Copy(const Limits_Type& limits, const Model_Type& model, const Patterns_Type& patterns,
                            const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                            const Lsq_Work_Type& lsq, A& a, std::int64_t slots, std::int64_t s) {
  const std::int64_t old_slots = a.Slot_Count();
  if (!a.Allocated() || old_slots >= slots) return 0;
  auto shape = a.Extents();
  shape[A::Array_Rank - 1] = slots;
  const auto bytes = A::Bytes_For(shape);
  A grown;
  if (!bytes ||
      !Storage_Available(limits, model, patterns, reflections, profile_work, lsq, static_cast<std::int64_t>(*bytes)) ||
      !grown.Allocate(shape))
    return -1;
  for (std::int64_t j = 1; j <= old_slots; ++j) Copy_Slot(a, j, grown, j);
  if (s >= 1 && s <= old_slots)
    for (std::int64_t j = old_slots + 1; j <= slots; ++j) Copy_Slot(a, s, grown, j);
  a.Swap(grown);
  return slots - old_slots;
}

/// Bytes by which the count of the store changes for one pattern slot of the thirty arrays.
std::int64_t Slot_Bytes(const Limits_Type& limits) {
  return 121 * Non_Negative(limits.MaxREFLX) + 24 * Non_Negative(limits.MaxPOINT);
}

/// Copies slot s of every fixed per-pattern table into slot n.
void Copy_Fixed_Pattern_Slot(Model_Type& model, const Messages_Type& messages, std::int32_t s, std::int32_t n) {
  model.Pattern_Data_Set(n) = model.Pattern_Data_Set(s);
  std::ranges::copy(model.GLOBAL_PARAMS.Slot(s), model.GLOBAL_PARAMS.Slot(n).begin());
  std::ranges::copy(model.Phase_Pattern_Data.Slot(s), model.Phase_Pattern_Data.Slot(n).begin());
  std::ranges::copy(model.Atom_Pattern_Items.Slot(s), model.Atom_Pattern_Items.Slot(n).begin());
  orvl::Parallel_Loop_Errors errors;
#pragma omp parallel for schedule(static)
  for (std::int32_t k = 1; k <= MPAR; ++k)
    errors.Run(k, [&] {
      for (std::int32_t ph = 1; ph <= NPHT; ++ph) model.PHASE_PARAMS(ph, k, n) = model.PHASE_PARAMS(ph, k, s);
    });
  Rethrow_Loop_Error(messages, errors);
}

}  // namespace

bool DECREASE_PATTERNS(Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns,
                       Reflections_Type& reflections, Profile_Work_Type& profile_work, const Lsq_Work_Type& lsq,
                       const Messages_Type& messages, std::int32_t p) {
  const std::int32_t n = model.NPATTERNS;
  if (n <= 1) {
    WRITE_MESSAGE(messages, " => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return false;
  }
  if (p < 1 || p > n) {
    WRITE_MESSAGE(messages,
        orvl::Fortran_Write("(a,i0)", " => Error decreasing the number of Patterns. There is no Pattern #", p));
    return false;
  }
  // Slots behind p move down by one; when two patterns become one, Y's second slot
  // keeps the old second slot.
  const auto source = [=](std::int64_t j) -> std::int64_t { return j < p ? j : (j <= n - 1 ? j + 1 : j); };
  if (!Resize_Pattern_Arrays(limits, model, patterns, reflections, profile_work, lsq, messages, n - 1, n, source)) return false;
  limits.ALLOCATED_BYTES -= Slot_Bytes(limits);
  if (n > 2) limits.ALLOCATED_BYTES -= 4 * Non_Negative(limits.MaxPOINT);
  return true;
}

bool INCREASE_PATTERNS(Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns,
                       Reflections_Type& reflections, Profile_Work_Type& profile_work, const Lsq_Work_Type& lsq,
                       const Messages_Type& messages) {
  const std::int32_t n = model.NPATTERNS;
  if (n > NPATT - 1) {
    WRITE_MESSAGE(messages, " => Error increasing the number of Patterns. You have the maximum possible!");
    return false;
  }
  const auto same = [](std::int64_t j) { return j; };
  if (!Resize_Pattern_Arrays(limits, model, patterns, reflections, profile_work, lsq, messages, Non_Negative(n + 1), Non_Negative(n), same)) return false;
  limits.ALLOCATED_BYTES += Slot_Bytes(limits);
  if (n > 1) limits.ALLOCATED_BYTES += 4 * Non_Negative(limits.MaxPOINT);
  return true;
}

bool COPY_PATTERN(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                  Profile_Work_Type& profile_work, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                  std::int32_t s) {
  if (model.NPATTERNS >= NPATT) {
    WRITE_MESSAGE(messages, " => Error copying the Pattern. You already have the maximum number of patterns allowed!");
    return false;
  }
  if (s < 1 || s > model.NPATTERNS) {
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i0)", " => Error copying the Pattern. There is no Pattern #", s));
    return false;
  }
  const std::int32_t n = model.NPATTERNS + 1;
  Copy_Fixed_Pattern_Slot(model, messages, s, n);
  if (!INCREASE_PATTERNS(limits, model, patterns, reflections, profile_work, lsq, messages)) return false;
  For_Each_Pattern_Array(patterns, reflections, profile_work, [&](auto& a) { Copy_Slot(a, s, a, n); });

  // The weighting records and the magnetic structure-factor components are sized at
  // allocation only; the new pattern gets a slot in them, holding the source's values.
  const std::int64_t wght_added = Grow_With_Copy(limits, model, patterns, reflections, profile_work, lsq, patterns.WGHT, n, s);
  const std::int64_t mhv_added = wght_added < 0 ? -1 : Grow_With_Copy(limits, model, patterns, reflections, profile_work, lsq, reflections.Mhv, n, s);
  if (wght_added > 0) limits.ALLOCATED_BYTES += 25 * wght_added;
  if (mhv_added > 0) limits.ALLOCATED_BYTES += 12 * reflections.Mhv.Extent(1) * mhv_added;
  if (wght_added < 0 || mhv_added < 0) {
    WRITE_MESSAGE(messages, Resize_Failure);
    return false;
  }
  return true;
}

}  // namespace ks
