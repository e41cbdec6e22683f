// general_maths_sort.cpp
// Index sorts (quicksort with an explicit stack, counting sort), sorting and
// partition of texts, the descending selection sort with matrix columns, and
// the exchange routines.
#include <algorithm>
#include <limits>

#include "library/math/general_maths.hpp"
#include "library/math/general_maths_internal.hpp"

namespace orvl {

namespace {

// Sorts by index rather than by moving keys, orders texts in place, and exchanges values, vectors
// and matrices, whole or under a mask. Both index quicksorts run through Index_Sort, which fills a
// list of 1-based positions and reports a full stack through the shared maths error state. The
// counting sort instead reorders a position list supplied by the caller, so passes can be chained.
// Text sorting and the public split share Split_Around_First and hence its blank-padded
// comparison. The vector and masked exchanges forward to templates that clip to the sizes their
// operands have in common.
constexpr std::int32_t Sort_Stack_Size = 50;  // NSTACK
constexpr std::int32_t Insertion_Limit = 7;

// Partition stacks of the two SORT variants, kept in module storage (one per thread).
thread_local std::int32_t Sort_Stack_Real[Sort_Stack_Size];
thread_local std::int32_t Sort_Stack_Int[Sort_Stack_Size];

/// Quicksort of an index by the keys arr, median of three, insertion below 7.
template <typename T>
void Index_Sort(std::span<const T> arr, std::int32_t n, std::vector<std::int32_t>& indx,
                std::int32_t (&stack)[Sort_Stack_Size]) {
  Clear_Maths_Error();
  // A count beyond the array is clipped to it. With nothing to sort indx keeps its old contents,
  // and a longer indx keeps the entries after position n.
  n = std::min(n, static_cast<std::int32_t>(arr.size()));
  if (n <= 0) return;
  if (static_cast<std::int32_t>(indx.size()) < n) indx.resize(static_cast<std::size_t>(n));
  // Positions from 1 throughout, as the index values are.
  auto I = [&](std::int32_t k) -> std::int32_t& { return indx[static_cast<std::size_t>(k - 1)]; };
  // Keys are read through the index, so swapping two entries of indx reorders the keys while arr
  // itself never moves. Equal keys may end up in either order.
  auto key = [&](std::int32_t k) { return arr[static_cast<std::size_t>(I(k) - 1)]; };
  auto S = [&](std::int32_t k) -> std::int32_t& { return stack[k - 1]; };
  for (std::int32_t i = 1; i <= n; ++i) I(i) = i;
  std::fill(std::begin(stack), std::end(stack), 0);
  std::int32_t jstack = 0, l = 1, ir = n;
  for (;;) {
    // Up to seven positions go to insertion: l = 1, ir = 7 gives 6 < 7, while eight positions give
    // 7 and are partitioned.
    if (ir - l < Insertion_Limit) {
      for (std::int32_t j = l + 1; j <= ir; ++j) {
        const std::int32_t t = I(j);
        const T a = arr[static_cast<std::size_t>(t - 1)];
        std::int32_t i = j - 1;
        // The scan is bounded by 1 and not by l. Partitioning has left no larger key before l, so
        // it stops at l - 1 at the latest.
        for (; i >= 1 && key(i) > a; --i) I(i + 1) = I(i);
        I(i + 1) = t;
      }
      if (jstack == 0) return;
      ir = S(jstack);
      l = S(jstack - 1);
      jstack -= 2;
      continue;
    }
    // The middle entry is moved to l + 1, then three exchanges give key(l + 1) <= key(l) <=
    // key(ir). The median thus sits at l as the pivot, and the two outer keys stop the scans
    // below.
    const std::int32_t k = (l + ir) / 2;
    std::swap(I(k), I(l + 1));
    if (key(l + 1) > key(ir)) std::swap(I(l + 1), I(ir));
    if (key(l) > key(ir)) std::swap(I(l), I(ir));
    if (key(l + 1) > key(l)) std::swap(I(l + 1), I(l));
    std::int32_t i = l + 1, j = ir;
    const std::int32_t p = I(l);
    const T a = arr[static_cast<std::size_t>(p - 1)];
    for (;;) {
      // Both scans also stop on keys equal to the pivot. This costs some swaps but keeps the two
      // parts balanced when many keys are the same.
      do ++i;
      while (i < ir && key(i) < a);
      do --j;
      while (j > l && key(j) > a);
      if (j < i) break;
      std::swap(I(i), I(j));
    }
    // The scans have crossed, so position j holds a key no greater than the pivot. It goes to l
    // and the pivot takes j, its final place; only l..j-1 and i..ir remain to be sorted.
    I(l) = I(j);
    I(j) = p;
    jstack += 2;
    // Each waiting range takes two entries, so 25 fit. The test comes before the writes; on
    // failure indx is still a permutation of 1..n, but only partly sorted.
    if (jstack > Sort_Stack_Size) {
      Set_Maths_Error(" NSTACK too small in SORT");
      return;
    }
    // The larger sub-range waits on the stack; the smaller is sorted first.
    if (ir - i + 1 >= j - l) {
      S(jstack) = ir;
      S(jstack - 1) = i;
      ir = j - 1;
    } else {
      S(jstack) = j - 1;
      S(jstack - 1) = l;
      l = i;
    }
  }
}

/// Byte comparison of two texts as if both were blank-padded to one length.
int Compare_Padded(const std::string& a, const std::string& b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    // Bytes compare as unsigned, so codes above 127 follow ASCII. "ab" equals "ab  ", and "a"
    // followed by a tab sorts before "a" because a tab (9) is below the blank (32).
    const auto ca = static_cast<unsigned char>(k < a.size() ? a[k] : ' ');
    const auto cb = static_cast<unsigned char>(k < b.size() ? b[k] : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

/// Partition around the first element; returns the first position (from 1) of the upper part.
std::int32_t Split_Around_First(std::span<std::string> list) {
  const auto size = static_cast<std::int32_t>(list.size());
  if (size == 0) return 1;
  auto L = [&](std::int32_t k) -> std::string& { return list[static_cast<std::size_t>(k - 1)]; };
  // The pivot must be a copy, since the first exchange can move another text into position 1.
  const std::string pivot = L(1);
  std::int32_t i = 0, j = size + 1;
  for (;;) {
    do --j;
    while (j > 1 && Compare_Padded(L(j), pivot) > 0);
    do ++i;
    while (i < size && Compare_Padded(L(i), pivot) < 0);
    if (i < j) {
      std::swap(L(i), L(j));
      continue;
    }
    // A meeting point holds a text equal to the pivot and stays in the lower part. For c, a, d, b
    // the first swap gives b, a, d, c, then i = 3 passes j = 2 and 3 is returned. With two or more
    // texts the result lies in 2..size, so neither part is empty.
    return i == j ? i + 1 : i;
  }
}

template <typename T>
void Swap_Common(std::span<T> a, std::span<T> b) {
  // Only the common leading part is exchanged; the tail of the longer vector stays.
  const std::size_t n = std::min(a.size(), b.size());
  std::swap_ranges(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
}

template <typename T>
void Swap_Masked_Elements(std::span<T> a, std::span<T> b, const std::vector<bool>& mask) {
  const std::size_t n = std::min({a.size(), b.size(), mask.size()});
  for (std::size_t i = 0; i < n; ++i)
    if (mask[i]) std::swap(a[i], b[i]);
}

template <typename T>
void Swap_Masked_Block(Matrix_Type<T>& a, Matrix_Type<T>& b, const Logical_Matrix_Type& mask) {
  // Limits the exchange to the top left block that a, b and the mask all cover.
  const std::int32_t rows = std::min({a.Rows, b.Rows, mask.Rows});
  const std::int32_t cols = std::min({a.Columns, b.Columns, mask.Columns});
  for (std::int32_t j = 0; j < cols; ++j)
    for (std::int32_t i = 0; i < rows; ++i)
      if (mask(i, j) != 0) std::swap(a(i, j), b(i, j));
}

}  // namespace

void SORT_REAL_INDEX(std::span<const float> arr, std::int32_t n, std::vector<std::int32_t>& indx) {
  Index_Sort(arr, n, indx, Sort_Stack_Real);
}

void SORT_INT_INDEX(std::span<const std::int32_t> arr, std::int32_t n, std::vector<std::int32_t>& indx) {
  Index_Sort(arr, n, indx, Sort_Stack_Int);
}

// Stable: positions with equal keys keep their order from idx_in, and positions outside the key
// array go last. The input must not view the storage of idx_out, which is written while idx_in is
// still being read.
void Counting_Sort_Index(std::span<const std::int32_t> keys, std::int32_t n, std::span<const std::int32_t> idx_in,
                         std::vector<std::int32_t>& idx_out) {
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), idx_in.size());
  if (idx_out.size() < count) idx_out.resize(count);
  if (count == 0) return;
  const auto valid = [&](std::int32_t p) { return p >= 1 && static_cast<std::size_t>(p) <= keys.size(); };
  // With no keys these start values give a range of 0, so every position falls into the single
  // slot for invalid ones.
  std::int64_t kmin = 0, kmax = -1;
  if (!keys.empty()) {
    const auto [lo, hi] = std::minmax_element(keys.begin(), keys.end());
    kmin = *lo;
    kmax = *hi;
  }
  // One counter per key value, plus one for positions outside the key array.
  const std::int64_t range = kmax - kmin + 1;
  // The table may have 16 counters per entry, and at least 1048576. Keys 0 and 2000000 with few
  // entries exceed that and take the comparison sort.
  const std::int64_t counter_limit = std::max<std::int64_t>(16 * static_cast<std::int64_t>(count), 1 << 20);
  auto slot = [&](std::int32_t p) -> std::int64_t {
    return valid(p) ? keys[static_cast<std::size_t>(p - 1)] - kmin : range;
  };
  if (range > counter_limit) {
    // A key range too wide for a counter table: a stable sort gives the same order.
    std::vector<std::int32_t> order(idx_in.begin(), idx_in.begin() + static_cast<std::ptrdiff_t>(count));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t a, std::int32_t b) { return slot(a) < slot(b); });
    std::copy(order.begin(), order.end(), idx_out.begin());
    return;
  }
  std::vector<std::size_t> counter(static_cast<std::size_t>(range) + 1, 0);
  for (std::size_t i = 0; i < count; ++i) ++counter[static_cast<std::size_t>(slot(idx_in[i]))];
  std::size_t running = 0;
  // Turns counts into first output places. Keys 3, 1, 3 with positions 1, 2, 3 give counts 1, 0,
  // 2, 0, then starts 0, 1, 1, 3, and the output 2, 1, 3.
  for (std::size_t& c : counter) {
    const std::size_t here = c;
    c = running;
    running += here;
  }
  for (std::size_t i = 0; i < count; ++i) idx_out[counter[static_cast<std::size_t>(slot(idx_in[i]))]++] = idx_in[i];
}

void Sort_Strings(std::span<std::string> a) {
  // Quicksort around the first element; the larger part is handled by the loop
  // so that the recursion stays shallow on ordered input.
  while (a.size() >= 2) {
    // The split point is at least 2 here, so both parts are non-empty and shorter than a, which
    // guarantees that the loop ends.
    const auto m = static_cast<std::size_t>(Split_Around_First(a));
    std::span<std::string> lower = a.first(m - 1), upper = a.subspan(m - 1);
    if (lower.size() < upper.size()) {
      Sort_Strings(lower);
      a = upper;
    } else {
      Sort_Strings(upper);
      a = lower;
    }
  }
}

void Split_Strings_By_Pivot(std::span<std::string> list, std::int32_t& marker) { marker = Split_Around_First(list); }

void Sort_Descending_With_Columns(std::span<float> d, Real_Matrix_Type& v, std::int32_t n, std::int32_t flag) {
  n = std::min(n, static_cast<std::int32_t>(d.size()));
  // If v has too few columns, d is still sorted and v is left alone.
  const bool columns = flag == 1 && v.Columns >= n;
  const std::int32_t rows = std::min(n, v.Rows);
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    std::int32_t k = i;
    float largest = d[static_cast<std::size_t>(i)];
    for (std::int32_t j = i + 1; j < n; ++j)
      if (d[static_cast<std::size_t>(j)] >= largest) {
        k = j;
        largest = d[static_cast<std::size_t>(j)];
      }
    if (k == i) continue;
    d[static_cast<std::size_t>(k)] = d[static_cast<std::size_t>(i)];
    d[static_cast<std::size_t>(i)] = largest;
    if (columns)
      for (std::int32_t r = 0; r < rows; ++r) std::swap(v(r, i), v(r, k));
  }
}

void Swap_Complex_Values(std::complex<float>& a, std::complex<float>& b) { std::swap(a, b); }
void Swap_Complex_Vectors(std::span<std::complex<float>> a, std::span<std::complex<float>> b) { Swap_Common(a, b); }
// Whole objects are exchanged, so the matrices may differ in shape and trade their dimensions too,
// unlike the vector forms.
void Swap_Complex_Matrices(Complex_Matrix_Type& a, Complex_Matrix_Type& b) { std::swap(a, b); }
void Swap_Int_Values(std::int32_t& a, std::int32_t& b) { std::swap(a, b); }
void Swap_Int_Vectors(std::span<std::int32_t> a, std::span<std::int32_t> b) { Swap_Common(a, b); }
void Swap_Int_Matrices(Int_Matrix_Type& a, Int_Matrix_Type& b) { std::swap(a, b); }
void Swap_Real_Values(float& a, float& b) { std::swap(a, b); }
void Swap_Real_Vectors(std::span<float> a, std::span<float> b) { Swap_Common(a, b); }
void Swap_Real_Matrices(Real_Matrix_Type& a, Real_Matrix_Type& b) { std::swap(a, b); }
void Swap_Double_Values(double& a, double& b) { std::swap(a, b); }
void Swap_Double_Vectors(std::span<double> a, std::span<double> b) { Swap_Common(a, b); }
void Swap_Double_Matrices(Double_Matrix_Type& a, Double_Matrix_Type& b) { std::swap(a, b); }

void Swap_Masked_Value(std::int32_t& a, std::int32_t& b, bool mask) {
  if (mask) std::swap(a, b);
}
void Swap_Masked_Value(float& a, float& b, bool mask) {
  if (mask) std::swap(a, b);
}
void Swap_Masked_Vector(std::span<std::int32_t> a, std::span<std::int32_t> b, const std::vector<bool>& mask) {
  Swap_Masked_Elements(a, b, mask);
}
void Swap_Masked_Vector(std::span<float> a, std::span<float> b, const std::vector<bool>& mask) {
  Swap_Masked_Elements(a, b, mask);
}
void Swap_Masked_Matrix(Int_Matrix_Type& a, Int_Matrix_Type& b, const Logical_Matrix_Type& mask) {
  Swap_Masked_Block(a, b, mask);
}
void Swap_Masked_Matrix(Real_Matrix_Type& a, Real_Matrix_Type& b, const Logical_Matrix_Type& mask) {
  Swap_Masked_Block(a, b, mask);
}

}  // namespace orvl
