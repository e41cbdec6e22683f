// general_maths_vectors.cpp
// Small vector and matrix utilities: factorials, collinearity, common factors of
// integer vectors, tolerant equality, norms, extremes, limits, sorted-array
// location, triangles, reduction modulo one, metric products, traces, the
// median, linear interpolation in a table and points along a segment.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "library/math/general_maths.hpp"

namespace orvl {

namespace {

// Computes small integer, real and complex vector and matrix results, largely through templates in
// the unnamed namespace that the public functions call with a test, starting value or flag suited
// to their element type. Counts of vector elements passed as n go through Count_In, so a count
// that is too large or negative never reads outside a span. Positions in vectors are returned
// counting from 1, while matrix elements are addressed from 0. The only shared data is the
// constant prime table, used by the coprimality test and the factor reduction, so the calls need
// no particular order.
constexpr std::size_t Number_Of_Primes = 1000;

/// The first 1000 primes, found by trial division when the program is compiled.
constexpr std::array<std::int32_t, Number_Of_Primes> Make_Prime_Table() {
  std::array<std::int32_t, Number_Of_Primes> p{};
  std::size_t count = 0;
  for (std::int32_t c = 2; count < Number_Of_Primes; ++c) {
    bool prime = true;
    // Primes up to the square root of c suffice, because a composite c has a prime factor no
    // larger than that. For c = 49 the test reaches p[3] = 7, since 7 * 7 <= 49, and rejects it.
    for (std::size_t k = 0; k < count && p[k] * p[k] <= c; ++k)
      if (c % p[k] == 0) {
        prime = false;
        break;
      }
    if (prime) p[count++] = c;
  }
  return p;
}
constexpr std::array<std::int32_t, Number_Of_Primes> Primes = Make_Prime_Table();
// Ties the table to its length at compile time. Is_Coprime_Vector writes the last prime plus one,
// 7920, as a literal, so that bound must change together with the table size.
static_assert(Primes[0] == 2 && Primes[Number_Of_Primes - 1] == 7919);

constexpr float Smallest_Normal_sp = std::numeric_limits<float>::min();  // 1.1754944e-38

/// Count n limited to what the arrays hold.
std::size_t Count_In(std::int32_t n, std::size_t available) {
  // Returning here keeps a negative n from turning into a huge unsigned count in the cast below.
  if (n <= 0) return 0;
  return std::min(static_cast<std::size_t>(n), available);
}

std::int64_t Largest_Magnitude(std::span<const std::int32_t> v) {
  std::int64_t m = 0;
  // The value is widened before it is negated, because the magnitude of the most negative 32-bit
  // integer, 2147483648, does not fit in 32 bits.
  for (std::int32_t x : v) m = std::max(m, x < 0 ? -static_cast<std::int64_t>(x) : static_cast<std::int64_t>(x));
  return m;
}

// True for an empty vector and for one of zeros only, whatever p is, so callers must exclude these
// before they divide repeatedly.
bool All_Divisible(std::span<const std::int32_t> v, std::int32_t p) {
  for (std::int32_t x : v)
    if (x % p != 0) return false;
  return true;
}

/// Collinearity of the first n elements given the first non-negligible positions
/// (or npos) and the deviation test of each element against the ratio.
template <typename T, typename Negligible, typename Ratio, typename Deviates>
bool Collinear(std::span<const T> a, std::span<const T> b, std::int32_t n, Negligible negligible, Ratio ratio,
               Deviates deviates) {
  const std::size_t count = Count_In(n, std::min(a.size(), b.size()));
  // The value count stands for "no such element" in both searches.
  std::size_t i1 = count, i2 = count;
  for (std::size_t i = 0; i < count; ++i)
    if (!negligible(a[i])) {
      i1 = i;
      break;
    }
  for (std::size_t i = 0; i < count; ++i)
    if (!negligible(b[i])) {
      i2 = i;
      break;
    }
  // Proportional vectors have their first non-negligible elements at the same place: (0, 1) and
  // (1, 1) fail here. A negligible vector against one that is not fails here too.
  if (i1 != i2) return false;
  if (i1 == count) return true;  // both negligible everywhere
  // The divisor b[i1] was found non-negligible, so the ratio never divides by zero. Vectors (2, 4)
  // and (1, 2) give r = 2, and every element is then tested as a - r b.
  const auto r = ratio(a[i1], b[i1]);
  for (std::size_t i = 0; i < count; ++i)
    if (deviates(a[i], b[i], r)) return false;
  return true;
}

// Compares the leading elements that both spans hold. A count of zero compares nothing and gives
// true.
template <typename T>
bool Equal_Exact_N(std::span<const T> a, std::span<const T> b, std::int32_t n) {
  const std::size_t count = Count_In(n, std::min(a.size(), b.size()));
  return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count), b.begin());
}

// The tolerance is absolute, not relative to the size of a and b. A NaN difference is not greater
// than it, so NaN does not count as different.
bool Real_Differ(float a, float b) { return std::fabs(a - b) > Maths_Tolerance_sp; }

bool Equal_Real_N(std::span<const float> a, std::span<const float> b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (Real_Differ(a[i], b[i])) return false;
  return true;
}

template <typename T, typename Differ>
bool Equal_Matrix_Block(const Matrix_Type<T>& a, const Matrix_Type<T>& b, std::int32_t rows, std::int32_t cols,
                        Differ differ) {
  for (std::int32_t j = 0; j < cols; ++j)
    for (std::int32_t i = 0; i < rows; ++i)
      if (differ(a(i, j), b(i, j))) return false;
  return true;
}

/// Leading n x n block within both matrices.
template <typename T>
std::int32_t Common_Block(const Matrix_Type<T>& a, const Matrix_Type<T>& b, std::int32_t n) {
  // The block is cut to the smallest dimension of either matrix. A negative n becomes 0, an empty
  // block that compares equal.
  return std::max(0, std::min({n, a.Rows, a.Columns, b.Rows, b.Columns}));
}

// Position, counted from 1, of the first element that beats all before it. The comparison is
// strict, so ties keep the earliest: the maximum of (3, 7, 7) is at 2. An empty vector, or one
// where nothing beats start, gives 1. NaN never wins a comparison and is passed over.
template <typename T, typename Better>
std::int32_t Extreme_Location(std::span<const T> v, T start, Better better) {
  std::int32_t where = 1;
  T best = start;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (better(v[i], best)) {
      best = v[i];
      where = static_cast<std::int32_t>(i) + 1;
    }
  return where;
}

template <typename T>
bool Within_Limits_Of(std::int32_t n, const Matrix_Type<T>& limits, std::span<const T> values) {
  // Row 0 of limits holds the lower bounds and row 1 the upper ones, a column for each value. With
  // fewer than two rows the count is 0 and the answer is true.
  const std::size_t count =
      Count_In(n, std::min(values.size(), limits.Rows >= 2 ? static_cast<std::size_t>(limits.Columns) : 0));
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<std::int32_t>(i);
    // Both bounds are inclusive.
    if (values[i] < limits(0, c) || values[i] > limits(1, c)) return false;
  }
  return true;
}

template <typename T, typename Nonzero>
bool Is_Diagonal_Of(const Matrix_Type<T>& a, Nonzero nonzero) {
  // The matrix need not be square; elements outside the leading diagonal of a rectangular one
  // count as off-diagonal.
  for (std::int32_t j = 0; j < a.Columns; ++j)
    for (std::int32_t i = 0; i < a.Rows; ++i)
      if (i != j && nonzero(a(i, j))) return false;
  return true;
}

// Finds by bisection the interval of an ascending array that contains x, as the position of its
// left end. Gives 0 for an empty array, 1 for x at or below the first element and count for x at
// or above the last.
template <typename T>
std::int32_t Locate_Of(std::span<const T> v, std::int32_t n, T x) {
  const auto count = static_cast<std::int32_t>(Count_In(n, v.size()));
  if (count < 1) return 0;
  auto V = [&](std::int32_t k) { return v[static_cast<std::size_t>(k - 1)]; };
  if (x <= V(1)) return 1;
  if (x >= V(count)) return count;
  // These ends lie just outside the array and are never read, since mid is strictly between them.
  // The loop keeps V(lo) < x <= V(hi), so x equal to an inner element gives the position before
  // it: in (1, 3, 5), x = 3 sets hi = 2, then lo = 1, and returns 1.
  std::int32_t lo = 0, hi = count + 1;
  while (hi - lo > 1) {
    const std::int32_t mid = (lo + hi) / 2;
    if (V(mid) < x)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

template <typename T>
Matrix_Type<T> Triangle_Of(const Matrix_Type<T>& a, std::int32_t n, bool upper) {
  Matrix_Type<T> t(n, n);
  if (n <= 0) return t;
  // When a is smaller than n x n, only its leading square is copied, and the rest of t stays as
  // constructed.
  const std::int32_t m = (a.Rows >= n && a.Columns >= n) ? n : std::min(a.Rows, a.Columns);
  for (std::int32_t j = 0; j < m; ++j) {
    // Both triangles include the diagonal. Column j takes rows 0 to j for the upper one and rows j
    // to m - 1 for the lower one.
    const std::int32_t first = upper ? 0 : j, last = upper ? j : m - 1;
    for (std::int32_t i = first; i <= last; ++i) t(i, j) = a(i, j);
  }
  return t;
}

/// Vectors of one length k and a k x k metric.
bool Metric_Shapes_Agree(std::size_t x_length, std::size_t y_length, const Real_Matrix_Type& g) {
  const auto k = static_cast<std::int32_t>(x_length);
  return x_length == y_length && g.Rows == k && g.Columns == k;
}

/// x . (G y) in single precision, for shapes that agree.
template <typename T>
float Metric_Product(std::span<const T> x, std::span<const T> y, const Real_Matrix_Type& g) {
  // The loops index y and g by the length of x without checks, so Metric_Shapes_Agree must have
  // passed first.
  const auto k = static_cast<std::int32_t>(x.size());
  float sum = 0.0f;
  for (std::int32_t i = 0; i < k; ++i) {
    float z = 0.0f;
    for (std::int32_t j = 0; j < k; ++j) z += g(i, j) * static_cast<float>(y[static_cast<std::size_t>(j)]);
    sum += static_cast<float>(x[static_cast<std::size_t>(i)]) * z;
  }
  return sum;
}

template <typename T>
T Trace_Of(const Matrix_Type<T>& a) {
  T s{};
  // A rectangular matrix is summed along the diagonal of its leading square.
  for (std::int32_t i = 0; i < std::min(a.Rows, a.Columns); ++i) s += a(i, i);
  return s;
}

}  // namespace

// Factorials ---------------------------------------------------------------
std::int32_t Factorial_Int(std::int32_t n) {
  // 12! = 479001600 is the last factorial that fits in 32 bits; 13! = 6227020800 does not, and 0
  // marks that. An n below 2, negative included, gives 1.
  if (n > 12) return 0;
  std::int32_t f = 1;
  for (std::int32_t k = 2; k <= n; ++k) f *= k;
  return f;
}

// Once the product has overflowed it stays infinite: the loop ends there
// (a large n would otherwise run for billions of steps).
float Factorial_Real(std::int32_t n) {
  float f = 1.0f;
  // The 64-bit counter can pass the largest 32-bit n, so the condition k <= n can become false. In
  // single precision 34! is still finite and 35! is infinite.
  for (std::int64_t k = 1; k <= n && !std::isinf(f); ++k) f *= static_cast<float>(k);
  return f;
}

// Works as Factorial_Real, but stays finite up to 170!.
double Factorial_Double(std::int32_t n) {
  double f = 1.0;
  for (std::int64_t k = 1; k <= n && !std::isinf(f); ++k) f *= static_cast<double>(k);
  return f;
}

// Collinearity ---------------------------------------------------------------
bool Int_Vectors_Collinear(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int32_t n) {
  return Collinear(
      a, b, n, [](std::int32_t x) { return x == 0; },
      [](std::int32_t x, std::int32_t y) { return static_cast<float>(x) / static_cast<float>(y); },
      [](std::int32_t x, std::int32_t y, float r) {
        // The tolerance absorbs the rounding of the ratio: for (1, 3) and (3, 9), r is only near
        // 1/3, and 3 - 9r need not be exactly zero.
        return std::fabs(static_cast<float>(x) - r * static_cast<float>(y)) > Maths_Tolerance_sp;
      });
}

bool Real_Vectors_Collinear(std::span<const float> a, std::span<const float> b, std::int32_t n) {
  // Negating the comparison makes NaN negligible, so it is never chosen for the ratio.
  return Collinear(
      a, b, n, [](float x) { return !(std::fabs(x) > Maths_Tolerance_sp); }, [](float x, float y) { return x / y; },
      [](float x, float y, float r) { return std::fabs(x - r * y) > Maths_Tolerance_sp; });
}

bool Complex_Vectors_Collinear(std::span<const std::complex<float>> a, std::span<const std::complex<float>> b,
                               std::int32_t n) {
  using C = std::complex<float>;
  // The modulus is taken in double precision, where the squares of single precision numbers
  // neither overflow nor vanish.
  auto modulus = [](C z) { return std::hypot(static_cast<double>(z.real()), static_cast<double>(z.imag())); };
  return Collinear(
      a, b, n, [&](C z) { return !(modulus(z) > static_cast<double>(Maths_Tolerance_sp)); },
      [](C x, C y) {
        // The quotient is x times the conjugate of y over |y| squared, worked in double precision
        // and rounded to single only at the end.
        const std::complex<double> xd(x), yd(y);
        return C(xd * std::conj(yd) / std::norm(yd));
      },
      [&](C x, C y, C r) { return modulus(x - r * y) > static_cast<double>(Maths_Tolerance_sp); });
}

// Common factors ---------------------------------------------------------------
std::span<const std::int32_t> Prime_Table() { return Primes; }

bool Is_Coprime_Vector(std::span<const std::int32_t> v) {
  // Passes the largest magnitude as the limit, since no larger prime can divide a nonzero element.
  // It is capped at 2^30 because a magnitude of 2^31 would not fit the 32-bit argument.
  return Is_Coprime_Vector(v, static_cast<std::int32_t>(std::min<std::int64_t>(Largest_Magnitude(v), 1 << 30)));
}

// True means that none of the primes tried divides every element.
bool Is_Coprime_Vector(std::span<const std::int32_t> v, std::int32_t limit) {
  const std::int64_t m = Largest_Magnitude(v);
  // A largest magnitude of 1 leaves no possible common prime. A zero or empty vector is divisible
  // by everything and is reported as not coprime.
  if (m == 1) return true;
  if (m == 0) return false;
  for (std::int32_t p : Primes) {
    if (All_Divisible(v, p)) return false;
    // The test follows the division, so the first prime at or above limit is tried too: limit 10
    // tries 2, 3, 5, 7 and 11. A limit of 7920 or more runs through the whole table.
    if (limit < 7920 && p >= limit) break;  // primes up to the first one >= limit
  }
  return true;
}

void Reduce_Common_Factor(std::span<const std::int32_t> v, std::vector<std::int32_t>& w) {
  std::int32_t factor;
  Reduce_Common_Factor(v, w, factor);
}

void Reduce_Common_Factor(std::span<const std::int32_t> v, std::vector<std::int32_t>& w, std::int32_t& factor) {
  // The copy is made before any early return, so w holds the elements of v even when nothing is
  // divided out. Since assign reads v while it fills w, v must not view the storage of w.
  w.assign(v.begin(), v.end());
  factor = 1;
  const std::int64_t m = Largest_Magnitude(w);
  // Zeros only would stay divisible by 2 for ever in the loop below, so m = 0 has to leave here. A
  // largest magnitude of 7919 or more also returns the plain copy with factor 1.
  if (m <= 1 || m >= Primes.back()) return;
  std::int32_t product = 1;
  for (std::int32_t p : Primes) {
    // Repeating the division removes powers of a prime. For (12, -18, 24), 2 gives (6, -9, 12) and
    // 3 gives (2, -3, 4), with product 6; signs are kept. The product divides every original
    // element, so it cannot exceed m or overflow.
    while (All_Divisible(w, p)) {
      for (std::int32_t& x : w) x /= p;
      product *= p;
    }
    if (p > m) break;  // the first prime above m is the last one tried
  }
  factor = product;
}

// Equality ---------------------------------------------------------------------
bool Equal_Int_Vectors_N(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int32_t n) {
  return Equal_Exact_N(a, b, n);
}

bool Equal_Int_Vectors(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool Equal_Real_Vectors_N(std::span<const float> a, std::span<const float> b, std::int32_t n) {
  return Equal_Real_N(a, b, Count_In(n, std::min(a.size(), b.size())));
}

bool Equal_Real_Vectors(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && Equal_Real_N(a, b, a.size());
}

bool Equal_Int_Matrices_N(const Int_Matrix_Type& a, const Int_Matrix_Type& b, std::int32_t n) {
  const std::int32_t k = Common_Block(a, b, n);
  return Equal_Matrix_Block(a, b, k, k, std::not_equal_to<std::int32_t>());
}

bool Equal_Int_Matrices(const Int_Matrix_Type& a, const Int_Matrix_Type& b) {
  // The shape of a sets the block compared, and b may be larger, so the order of the arguments
  // matters.
  if (b.Rows < a.Rows || b.Columns < a.Columns) return false;
  return Equal_Matrix_Block(a, b, a.Rows, a.Columns, std::not_equal_to<std::int32_t>());
}

bool Equal_Real_Matrices_N(const Real_Matrix_Type& a, const Real_Matrix_Type& b, std::int32_t n) {
  const std::int32_t k = Common_Block(a, b, n);
  return Equal_Matrix_Block(a, b, k, k, Real_Differ);
}

bool Equal_Real_Matrices(const Real_Matrix_Type& a, const Real_Matrix_Type& b) {
  if (b.Rows < a.Rows || b.Columns < a.Columns) return false;
  return Equal_Matrix_Block(a, b, a.Rows, a.Columns, Real_Differ);
}

// Euclidean norm (the scaled sums of MINPACK's enorm) -------------------------------
float Euclidean_Norm(std::int32_t n, std::span<const float> x) {
  const std::size_t count = Count_In(n, x.size());
  if (count == 0) return 0.0f;
  constexpr float rdwarf = 3.834e-20f, rgiant = 1.304e19f;
  // Dividing by count keeps the plain sum of squares in s2 from overflowing, even if every element
  // is just below the bound.
  const float agiant = rgiant / static_cast<float>(count);
  float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, x1max = 0.0f, x3max = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const float xabs = std::fabs(x[i]);
    if (xabs > rdwarf && xabs < agiant) {
      s2 += xabs * xabs;
    } else if (xabs > rdwarf) {
      if (xabs > x1max) {
        // s1 holds the sum of squares in units of x1max squared, so a new maximum rescales it. For
        // 3e19 and 4e19, s1 goes from 1 to 1 + 0.5625, and the norm is 4e19 * 1.25 = 5e19 without
        // forming a square that overflows.
        s1 = 1.0f + s1 * (x1max / xabs) * (x1max / xabs);
        x1max = xabs;
      } else {
        s1 += (xabs / x1max) * (xabs / x1max);
      }
    } else if (xabs > x3max) {
      // The same scaling for tiny elements, whose squares would underflow.
      s3 = 1.0f + s3 * (x3max / xabs) * (x3max / xabs);
      // A zero element reaches neither update: it is not above x3max, and the test below skips it,
      // which avoids 0 / 0 while x3max is still zero.
      x3max = xabs;
    } else if (xabs != 0.0f) {
      s3 += (xabs / x3max) * (xabs / x3max);
    }
  }
  // With large elements present the tiny ones are ignored. Dividing s2 twice by x1max avoids
  // squaring x1max.
  if (s1 != 0.0f) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
  if (s2 != 0.0f) {
    // The larger of s2 and x3max is taken out as the factor, so the quotients stay in range.
    if (s2 >= x3max) return std::sqrt(s2 * (1.0f + (x3max / s2) * (x3max * s3)));
    return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
  }
  return x3max * std::sqrt(s3);
}

// Locations of extremes ------------------------------------------------------------
std::int32_t Max_Location_Int(std::span<const std::int32_t> v) {
  return Extreme_Location(v, std::numeric_limits<std::int32_t>::min(), std::greater<std::int32_t>());
}
std::int32_t Max_Location_Real(std::span<const float> v) {
  return Extreme_Location(v, -std::numeric_limits<float>::infinity(), std::greater<float>());
}
std::int32_t Max_Location_Double(std::span<const double> v) {
  return Extreme_Location(v, -std::numeric_limits<double>::infinity(), std::greater<double>());
}
std::int32_t Min_Location_Int(std::span<const std::int32_t> v) {
  return Extreme_Location(v, std::numeric_limits<std::int32_t>::max(), std::less<std::int32_t>());
}
std::int32_t Min_Location_Real(std::span<const float> v) {
  return Extreme_Location(v, std::numeric_limits<float>::infinity(), std::less<float>());
}
std::int32_t Min_Location_Double(std::span<const double> v) {
  return Extreme_Location(v, std::numeric_limits<double>::infinity(), std::less<double>());
}

// Limits, zero vectors, diagonal matrices --------------------------------------------
bool Within_Limits_Int(std::int32_t n, const Int_Matrix_Type& limits, std::span<const std::int32_t> values) {
  return Within_Limits_Of(n, limits, values);
}
bool Within_Limits_Real(std::int32_t n, const Real_Matrix_Type& limits, std::span<const float> values) {
  return Within_Limits_Of(n, limits, values);
}
bool Within_Limits_Double(std::int32_t n, const Double_Matrix_Type& limits, std::span<const double> values) {
  return Within_Limits_Of(n, limits, values);
}

// An empty vector counts as zero, here and in the two real forms, which accept small elements
// within a fixed absolute tolerance.
bool Is_Zero_Vector_Int(std::span<const std::int32_t> v) {
  return std::all_of(v.begin(), v.end(), [](std::int32_t x) { return x == 0; });
}
bool Is_Zero_Vector_Real(std::span<const float> v) {
  return std::none_of(v.begin(), v.end(), [](float x) { return std::fabs(x) > 1.0e-5f; });
}
bool Is_Zero_Vector_Double(std::span<const double> v) {
  return std::none_of(v.begin(), v.end(), [](double x) { return std::fabs(x) > 1.0e-8; });
}

bool Is_Diagonal_Matrix_Int(const Int_Matrix_Type& a) {
  return Is_Diagonal_Of(a, [](std::int32_t x) { return x != 0; });
}
bool Is_Diagonal_Matrix_Real(const Real_Matrix_Type& a) {
  return Is_Diagonal_Of(a, [](float x) { return std::fabs(x) > 1.0e-5f; });
}
bool Is_Diagonal_Matrix_Double(const Double_Matrix_Type& a) {
  return Is_Diagonal_Of(a, [](double x) { return std::fabs(x) > 1.0e-8; });
}

// Location in a sorted array -----------------------------------------------------------
std::int32_t Locate_In_Sorted(std::span<const float> v, std::int32_t n, float x) { return Locate_Of(v, n, x); }
std::int32_t Locate_In_Sorted_All(std::span<const float> v, float x) {
  return Locate_Of(v, static_cast<std::int32_t>(v.size()), x);
}
std::int32_t Locate_In_Sorted_Int(std::span<const std::int32_t> v, std::int32_t n, std::int32_t x) {
  return Locate_Of(v, n, x);
}
std::int32_t Locate_In_Sorted_Int_All(std::span<const std::int32_t> v, std::int32_t x) {
  return Locate_Of(v, static_cast<std::int32_t>(v.size()), x);
}

// Triangles ---------------------------------------------------------------------------------
Int_Matrix_Type Upper_Triangle_Int(const Int_Matrix_Type& a, std::int32_t n) { return Triangle_Of(a, n, true); }
Real_Matrix_Type Upper_Triangle_Real(const Real_Matrix_Type& a, std::int32_t n) { return Triangle_Of(a, n, true); }
Int_Matrix_Type Lower_Triangle_Int(const Int_Matrix_Type& a, std::int32_t n) { return Triangle_Of(a, n, false); }
Real_Matrix_Type Lower_Triangle_Real(const Real_Matrix_Type& a, std::int32_t n) { return Triangle_Of(a, n, false); }

// Reduction modulo one --------------------------------------------------------------------------
std::vector<float> Reduce_Mod_One(std::span<const float> v) {
  std::vector<float> r(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The shift makes moderately negative values positive before truncation: -0.25 becomes 9.75
    // and gives 0.75. Elements of at least -10 end in [0, 1).
    const float s = v[i] + 10.0f;  // rounded to single precision first
    r[i] = s - std::trunc(s);
  }
  return r;
}

// Metric products ---------------------------------------------------------------------------------
// Shapes that disagree give the smallest normal single real.
float Norm_With_MetricI(std::span<const std::int32_t> x, const Real_Matrix_Type& g) {
  // The squared length is x . (G x); a metric that makes it negative gives NaN from the square
  // root.
  return Metric_Shapes_Agree(x.size(), x.size(), g) ? std::sqrt(Metric_Product(x, x, g)) : Smallest_Normal_sp;
}
float Norm_With_MetricR(std::span<const float> x, const Real_Matrix_Type& g) {
  return Metric_Shapes_Agree(x.size(), x.size(), g) ? std::sqrt(Metric_Product(x, x, g)) : Smallest_Normal_sp;
}
float Scalar_With_MetricI(std::span<const std::int32_t> x, std::span<const std::int32_t> y,
                          const Real_Matrix_Type& g) {
  return Metric_Shapes_Agree(x.size(), y.size(), g) ? Metric_Product(x, y, g) : Smallest_Normal_sp;
}
float Scalar_With_MetricR(std::span<const float> x, std::span<const float> y, const Real_Matrix_Type& g) {
  return Metric_Shapes_Agree(x.size(), y.size(), g) ? Metric_Product(x, y, g) : Smallest_Normal_sp;
}

// Traces -------------------------------------------------------------------------------------------
// The integer trace is summed in 64 bits and stored modulo 2^32, so a sum
// beyond 32 bits wraps instead of overflowing.
std::int32_t Trace_Int_Matrix(const Int_Matrix_Type& a) {
  std::int64_t s = 0;
  for (std::int32_t i = 0; i < std::min(a.Rows, a.Columns); ++i) s += a(i, i);
  return static_cast<std::int32_t>(s);
}
float Trace_Real_Matrix(const Real_Matrix_Type& a) { return Trace_Of(a); }
std::complex<float> Trace_Complex_Matrix(const Complex_Matrix_Type& a) { return Trace_Of(a); }

// Median: a partial quicksort that stops once the middle is isolated ----------------------------------
void Median(std::span<float> v, std::int32_t n, float& median) {
  // The search swaps elements in place, so the caller's first n values may come back in another
  // order.
  const auto count = static_cast<std::int32_t>(Count_In(n, v.size()));
  auto V = [&](std::int32_t k) -> float& { return v[static_cast<std::size_t>(k - 1)]; };
  if (count < 1) {
    median = 0.0f;
    return;
  }
  if (count == 1) {
    median = V(1);
    return;
  }
  if (count == 2) {
    median = (V(1) + V(2)) / 2.0f;
    return;
  }
  // For an odd count h1 is the middle position, and for an even count h and h1 are the two middle
  // ones: 7 gives h1 = 4, and 6 gives 3 and 4.
  const std::int32_t h = count / 2, h1 = h + 1;
  const bool odd = count % 2 == 1;
  std::int32_t lo = 1, hi = count;
  for (;;) {
    const std::int32_t mid = (lo + hi) / 2;
    // The pivot is the median of the first, middle and last elements of the range: 5, 3, 1 give
    // max(1, min(5, 3)) = 3.
    const float t = std::max(std::min(V(lo), V(hi)), std::min(std::max(V(lo), V(hi)), V(mid)));
    std::int32_t i = lo, j = hi;
    for (;;) {
      while (i < hi && V(i) < t) ++i;
      while (j > lo && V(j) > t) --j;
      if (i < j) {
        std::swap(V(i), V(j));
        // Both indices step past the swapped pair, so elements equal to the pivot cannot stall the
        // scan.
        ++i;
        --j;
        if (i > j) break;
      } else {
        break;
      }
    }
    if (odd) {
      // After the scan, lo to j holds values not above t and i to hi values not below it. The
      // range shrinks to the side that contains the middle.
      if (j < h1) lo = i;
      if (i > h1) hi = j;
      if (i == j && i == h1) {
        median = t;
        return;
      }
    } else {
      // The split falls exactly between the two middle positions, so the median is the mean of the
      // largest value on the left and the smallest on the right.
      if (j == h && i == h1) {
        // V(1) lies in the lower half and V(count) in the upper half, so these starting values
        // cannot displace the true extremes.
        float lower = V(1), upper = V(count);
        for (std::int32_t k = lo; k <= j; ++k) lower = std::max(lower, V(k));
        for (std::int32_t k = i; k <= hi; ++k) upper = std::min(upper, V(k));
        median = (lower + upper) / 2.0f;
        return;
      }
      if (j < h) lo = i;
      if (i > h1) hi = j;
      // A single element equal to the pivot lies between the parts. If it is one of the two middle
      // positions it must stay in the range as its end.
      if (i == j) {
        if (i == h) lo = h;
        if (j == h1) hi = h1;
      }
    }
    // Partitioning goes on while more than two elements remain.
    if (lo < hi - 1) continue;
    if (!odd) {
      median = (V(h) + V(h1)) / 2.0f;
    } else {
      // The last two elements may still be out of order. With (5, 1, 3) the first pass leaves (3,
      // 1, 5) and the range 1 to 2; this swap gives (1, 3, 5) and the median 3.
      if (V(lo) > V(hi)) std::swap(V(lo), V(hi));
      median = V(h1);
    }
    return;
  }
}

// Linear interpolation in a table -------------------------------------------------------------------------
void Linear_Interpolate(std::span<const float> x, std::span<const float> y, float xv, float& yv) {
  const auto n = static_cast<std::int32_t>(std::min(x.size(), y.size()));
  if (n < 1) {
    yv = 0.0f;
    return;
  }
  auto X = [&](std::int32_t k) { return x[static_cast<std::size_t>(k - 1)]; };
  auto Y = [&](std::int32_t k) { return y[static_cast<std::size_t>(k - 1)]; };
  if (n == 1) {
    yv = Y(1);
    return;
  }
  std::int32_t j;
  // The abscissae must ascend. Outside the table the first or last interval is extended as a
  // straight line: x = (0, 10), y = (1, 3) and xv = 15 give 1 + 15 * 0.2 = 4.
  if (xv <= X(1)) {
    j = 1;
  } else if (xv >= X(n)) {
    j = n - 1;
  } else {
    std::int32_t lo = 0, hi = n + 1;
    while (hi - lo > 1) {
      const std::int32_t mid = (lo + hi) / 2;
      if (X(mid) >= xv)
        hi = mid;
      else
        lo = mid;
    }
    // For an ordinary xv, lo is already at most n - 1. A NaN fails every comparison and drives lo
    // to n, and the limit then keeps j + 1 inside the table.
    j = std::min(lo, n - 1);
  }
  const float dx = X(j + 1) - X(j);
  // Equal neighbouring abscissae: the value of the left point.
  yv = dx == 0.0f ? Y(j) : Y(j) + (xv - X(j)) * ((Y(j + 1) - Y(j)) / dx);
}

// Points along a segment ------------------------------------------------------------------------------------
void Fill_Matrix_From_Two_Vectors(std::span<const float> p1, std::span<const float> p2, std::int32_t n,
                                  Real_Matrix_Type& pts) {
  // Clearing comes first, so each early return below leaves a matrix of zeros, including the one
  // for end points that nearly coincide.
  std::fill(pts.Elements.begin(), pts.Elements.end(), 0.0f);
  n = std::min(n, pts.Columns);
  if (n <= 1 || pts.Rows < 2 || p1.size() < 2 || p2.size() < 2) return;
  constexpr float threshold = 1.0e-4f;
  const float x1 = p1[0], y1 = p1[1], x2 = p2[0], y2 = p2[1];
  const float dx = x2 - x1, dy = y2 - y1;
  const float dist = std::sqrt(dx * dx + dy * dy);
  if (dist <= threshold) return;
  // Copies as many components as both the point and the column hold. Further components reach only
  // the two end columns, as the points between fill rows 0 and 1 alone.
  auto put_point = [&](std::span<const float> p, std::int32_t column) {
    for (std::int32_t k = 0; k < pts.Rows && static_cast<std::size_t>(k) < p.size(); ++k) pts(k, column) = p[k];
  };
  // Must come before the stepping loops, which build each column from the one before and so start
  // from column 0.
  put_point(p1, 0);
  put_point(p2, n - 1);
  if (n == 2) return;
  const float intervals = static_cast<float>(n - 1);
  // Near-horizontal and near-vertical segments are stepped along one coordinate with the other
  // held at its value in p1; this also keeps dx from being almost zero in the slope below.
  if (std::fabs(dy) <= threshold) {
    const float step = std::fabs(dx) / intervals;
    for (std::int32_t j = 1; j < n - 1; ++j) {
      pts(0, j) = x2 > x1 ? pts(0, j - 1) + step : pts(0, j - 1) - step;
      pts(1, j) = y1;
    }
  } else if (std::fabs(dx) <= threshold) {
    const float step = std::fabs(dy) / intervals;
    for (std::int32_t j = 1; j < n - 1; ++j) {
      pts(0, j) = x1;
      pts(1, j) = y2 > y1 ? pts(1, j - 1) + step : pts(1, j - 1) - step;
    }
  } else {
    // Intersection of the line with the circle of radius dist i/(n-1) around p1.
    const float sl = (-dy) / (-dx);
    const float b0 = y1 - x1 * sl;
    // Putting y = sl x + b0 into the circle around p1 gives qa x^2 + qb x + c = 0, where c is x1^2
    // + (b0 - y1)^2 - r2.
    const float qa = sl * sl + 1.0f;
    const float qb = 2.0f * ((b0 - y1) * sl - x1);
    for (std::int32_t i = 1; i <= n - 2; ++i) {
      const float fraction = static_cast<float>(i) / intervals;
      const float r2 = dist * dist * (fraction * fraction);
      const float disc = qb * qb - 4.0f * qa * (x1 * x1 + (b0 - y1) * (b0 - y1) - r2);
      if (disc < 0.0f) {
        // Cancellation in single precision: the point at the same fraction of the way.
        pts(0, i) = x1 + fraction * dx;
        pts(1, i) = y1 + fraction * dy;
        continue;
      }
      // The line meets the circle on both sides of p1, and root1 is the larger x. For (0, 0) to
      // (2, 2) with n = 3, r2 = 2 and disc = 16, so root1 = 1 and the point is (1, 1).
      const float root1 = (std::sqrt(disc) - qb) / (2.0f * qa);
      const float root2 = -(std::sqrt(disc) + qb) / (2.0f * qa);
      // When x2 < x1 the range test cannot hold, and the smaller root, on the side of p2, is
      // taken.
      const float xp = (x1 <= root1 && root1 <= x2) ? root1 : root2;
      pts(0, i) = xp;
      pts(1, i) = xp * sl + b0;
    }
  }
}

}  // namespace orvl
