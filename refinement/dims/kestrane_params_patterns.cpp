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
typename A::Shape Resized_Shape(const Store_Type& store, const A& a, std::int64_t slots) {
  auto shape = a.Extents();
  const bool is_y = static_cast<const void*>(&a) == static_cast<const void*>(&store.Y);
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
bool Resize_Pattern_Arrays(Store_Type& store, Messages_Type& messages, std::int64_t slots, std::int64_t kept, Source source) {
  auto arrays = Pattern_Arrays(store);
  bool all_allocated = true;
  std::int64_t needed = 0;
  bool sizes_fit = true;
  For_Each_Pattern_Array(store, [&](const auto& a) {
    all_allocated = all_allocated && a.Allocated();
    const auto bytes = std::remove_cvref_t<decltype(a)>::Bytes_For(Resized_Shape(store, a, slots));
    sizes_fit = sizes_fit && bytes && static_cast<std::int64_t>(*bytes) <= INT64_MAX - needed;
    if (sizes_fit) needed += static_cast<std::int64_t>(*bytes);
  });
  if (!all_allocated) {
    WRITE_MESSAGE(messages, " => Error changing the number of Patterns: the Pattern Arrays do not exist");
    return false;
  }
  if (!sizes_fit || !Storage_Available(store, needed)) {
    WRITE_MESSAGE(messages, Resize_Failure);
    return false;
  }

  auto fresh = std::apply([](auto&... a) { return std::tuple<std::remove_cvref_t<decltype(a)>...>(); }, arrays);
  bool obtained = true;
  For_Each_Pair(arrays, fresh,
                [&](auto& old, auto& now) { obtained = obtained && now.Allocate(Resized_Shape(store, old, slots)); });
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
std::int64_t Grow_With_Copy(Store_Type& store, A& a, std::int64_t slots, std::int64_t s) {
  const std::int64_t old_slots = a.Slot_Count();
  if (!a.Allocated() || old_slots >= slots) return 0;
  auto shape = a.Extents();
  shape[A::Array_Rank - 1] = slots;
  const auto bytes = A::Bytes_For(shape);
  A grown;
  if (!bytes || !Storage_Available(store, static_cast<std::int64_t>(*bytes)) || !grown.Allocate(shape)) return -1;
  for (std::int64_t j = 1; j <= old_slots; ++j) Copy_Slot(a, j, grown, j);
  if (s >= 1 && s <= old_slots)
    for (std::int64_t j = old_slots + 1; j <= slots; ++j) Copy_Slot(a, s, grown, j);
  a.Swap(grown);
  return slots - old_slots;
}

/// Bytes by which the count of the store changes for one pattern slot of the thirty arrays.
std::int64_t Slot_Bytes(const Store_Type& store) {
  return 121 * Non_Negative(store.MaxREFLX) + 24 * Non_Negative(store.MaxPOINT);
}

/// Copies slot s of every fixed per-pattern table into slot n.
void Copy_Fixed_Pattern_Slot(Store_Type& store, Messages_Type& messages, std::int32_t s, std::int32_t n) {
  store.Pattern_Data_Set(n) = store.Pattern_Data_Set(s);
  std::ranges::copy(store.GLOBAL_PARAMS.Slot(s), store.GLOBAL_PARAMS.Slot(n).begin());
  std::ranges::copy(store.Phase_Pattern_Data.Slot(s), store.Phase_Pattern_Data.Slot(n).begin());
  std::ranges::copy(store.Atom_Pattern_Items.Slot(s), store.Atom_Pattern_Items.Slot(n).begin());
  orvl::Parallel_Loop_Errors errors;
#pragma omp parallel for schedule(static)
  for (std::int32_t k = 1; k <= MPAR; ++k)
    errors.Run(k, [&] {
      for (std::int32_t ph = 1; ph <= NPHT; ++ph) store.PHASE_PARAMS(ph, k, n) = store.PHASE_PARAMS(ph, k, s);
    });
  Rethrow_Loop_Error(messages, errors);
}

}  // namespace

bool DECREASE_PATTERNS(Run_Type& run, std::int32_t p) {
  Store_Type& store = run.Store;
  const std::int32_t n = store.NPATTERNS;
  if (n <= 1) {
    WRITE_MESSAGE(run.Messages, " => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return false;
  }
  if (p < 1 || p > n) {
    WRITE_MESSAGE(run.Messages,
        orvl::Fortran_Write("(a,i0)", " => Error decreasing the number of Patterns. There is no Pattern #", p));
    return false;
  }
  // Slots behind p move down by one; when two patterns become one, Y's second slot
  // keeps the old second slot.
  const auto source = [=](std::int64_t j) -> std::int64_t { return j < p ? j : (j <= n - 1 ? j + 1 : j); };
  if (!Resize_Pattern_Arrays(run.Store, run.Messages, n - 1, n, source)) return false;
  store.ALLOCATED_BYTES -= Slot_Bytes(store);
  if (n > 2) store.ALLOCATED_BYTES -= 4 * Non_Negative(store.MaxPOINT);
  return true;
}

bool INCREASE_PATTERNS(Run_Type& run) {
  Store_Type& store = run.Store;
  const std::int32_t n = store.NPATTERNS;
  if (n > NPATT - 1) {
    WRITE_MESSAGE(run.Messages, " => Error increasing the number of Patterns. You have the maximum possible!");
    return false;
  }
  const auto same = [](std::int64_t j) { return j; };
  if (!Resize_Pattern_Arrays(run.Store, run.Messages, Non_Negative(n + 1), Non_Negative(n), same)) return false;
  store.ALLOCATED_BYTES += Slot_Bytes(store);
  if (n > 1) store.ALLOCATED_BYTES += 4 * Non_Negative(store.MaxPOINT);
  return true;
}

bool COPY_PATTERN(Run_Type& run, std::int32_t s) {
  Store_Type& store = run.Store;
  if (store.NPATTERNS >= NPATT) {
    WRITE_MESSAGE(run.Messages, " => Error copying the Pattern. You already have the maximum number of patterns allowed!");
    return false;
  }
  if (s < 1 || s > store.NPATTERNS) {
    WRITE_MESSAGE(run.Messages, orvl::Fortran_Write("(a,i0)", " => Error copying the Pattern. There is no Pattern #", s));
    return false;
  }
  const std::int32_t n = store.NPATTERNS + 1;
  Copy_Fixed_Pattern_Slot(run.Store, run.Messages, s, n);
  if (!INCREASE_PATTERNS(run)) return false;
  For_Each_Pattern_Array(store, [&](auto& a) { Copy_Slot(a, s, a, n); });

  // The weighting records and the magnetic structure-factor components are sized at
  // allocation only; the new pattern gets a slot in them, holding the source's values.
  const std::int64_t wght_added = Grow_With_Copy(store, store.WGHT, n, s);
  const std::int64_t mhv_added = wght_added < 0 ? -1 : Grow_With_Copy(store, store.Mhv, n, s);
  if (wght_added > 0) store.ALLOCATED_BYTES += 25 * wght_added;
  if (mhv_added > 0) store.ALLOCATED_BYTES += 12 * store.Mhv.Extent(1) * mhv_added;
  if (wght_added < 0 || mhv_added < 0) {
    WRITE_MESSAGE(run.Messages, Resize_Failure);
    return false;
  }
  return true;
}

}  // namespace ks
