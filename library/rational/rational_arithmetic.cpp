// rational_arithmetic.cpp
// The scalar fractions: construction, conversion, arithmetic, comparisons,
// remainders and continued-fraction approximation.
#include "library/rational/rational_arithmetic.hpp"

#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "library/math/error_state.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

using Wide = __int128;

constexpr std::int64_t Int8_Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int8_Min = std::numeric_limits<std::int64_t>::min();

struct Wide_Pair {
  Wide n;
  Wide d;
};

void Set_Overflow_Error(const char* routine) {
  Set_Rational_Error(std::string("Error in ") + routine + ": result beyond the 64-bit integer range, approximated!");
}

void Set_Zero_Divisor_Error(const char* routine) {
  Set_Rational_Error(std::string("Error in ") + routine + ": division by zero!");
}

bool Fits_Int8(Wide x) { return x >= Int8_Min && x <= Int8_Max; }

/// Greatest common divisor with the sign of b (a when b is 0), by Euclid's
/// algorithm with the remainder taken with the sign of the divisor.
Wide Gcd_Wide(Wide a, Wide b) {
  while (b != 0) {
    Wide r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    a = b;
    b = r;
  }
  return a;
}

/// n - d*floor(n/d), d != 0.
Wide Floor_Mod_Wide(Wide n, Wide d) {
  Wide r = n % d;
  if (r != 0 && ((r < 0) != (d < 0))) r += d;
  return r;
}

using Unsigned_Wide = unsigned __int128;

Unsigned_Wide Magnitude(Wide x) { return x < 0 ? Unsigned_Wide(0) - Unsigned_Wide(x) : Unsigned_Wide(x); }

/// gcd(|a|, |b|); 64-bit arithmetic whenever both magnitudes fit.
Unsigned_Wide Gcd_Of_Magnitudes(Wide a, Wide b) {
  Unsigned_Wide x = Magnitude(a), y = Magnitude(b);
  constexpr Unsigned_Wide narrow = std::numeric_limits<std::uint64_t>::max();
  if (x <= narrow && y <= narrow) return std::gcd(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
  while (y != 0) {
    const Unsigned_Wide r = x % y;
    x = y;
    y = r;
  }
  return x;
}

/// The reduced form of n/d: divided by their greatest common divisor taken
/// with the sign of d, so the denominator ends positive; x/0 becomes 1/0 and
/// 0/0 stays.
Wide_Pair Reduce_Wide(Wide n, Wide d) {
  if (d == 0) return n == 0 ? Wide_Pair{n, d} : Wide_Pair{1, 0};
  const Wide g = static_cast<Wide>(Gcd_Of_Magnitudes(n, d));  // below 2^127: d came from 64-bit products
  if (g == 1) return d < 0 ? Wide_Pair{-n, -d} : Wide_Pair{n, d};
  return d < 0 ? Wide_Pair{-(n / g), -(d / g)} : Wide_Pair{n / g, d / g};
}

/// Closest convergent of n/d (d > 0) whose parts fit in 64 bits; an integer
/// part beyond that range saturates to +-(2^63-1)/1.
RATIONAL Nearest_Int8_Fraction(Wide n, Wide d) {
  const bool negative = n < 0;
  Wide p = negative ? -n : n;
  Wide q = d;
  Wide h2 = 0, h1 = 1, k2 = 1, k1 = 0;
  while (q != 0) {
    const Wide a = p / q;
    const Wide r = p % q;
    Wide h, k;
    if (__builtin_mul_overflow(a, h1, &h) || __builtin_add_overflow(h, h2, &h) ||
        __builtin_mul_overflow(a, k1, &k) || __builtin_add_overflow(k, k2, &k) || h > Int8_Max ||
        k > Int8_Max)
      break;
    h2 = h1;
    h1 = h;
    k2 = k1;
    k1 = k;
    p = q;
    q = r;
  }
  if (k1 == 0) return {negative ? -Int8_Max : Int8_Max, 1};
  return {static_cast<std::int64_t>(negative ? -h1 : h1), static_cast<std::int64_t>(k1)};
}

/// Stores n/d as it is when both fit in 64 bits; otherwise its reduced form,
/// or, when even that does not fit, the nearest fraction that does, with the
/// error state set.
RATIONAL Store(Wide n, Wide d, const char* routine) {
  if (Fits_Int8(n) && Fits_Int8(d)) return {static_cast<std::int64_t>(n), static_cast<std::int64_t>(d)};
  const Wide_Pair w = Reduce_Wide(n, d);
  if (Fits_Int8(w.n) && Fits_Int8(w.d)) return {static_cast<std::int64_t>(w.n), static_cast<std::int64_t>(w.d)};
  Set_Overflow_Error(routine);
  return Nearest_Int8_Fraction(w.n, w.d);
}

RATIONAL Store_Reduced(Wide n, Wide d, const char* routine) {
  const Wide_Pair w = Reduce_Wide(n, d);
  return Store(w.n, w.d, routine);
}

/// a*b + c*e in 128 bits. Products of 64-bit values always fit; only the sum of
/// two products of magnitude 2^126 (operands of -2^63) can overflow, and is
/// then formed from the reduced operands by the caller.
bool Sum_Of_Products(Wide a, Wide b, Wide c, Wide e, Wide& out) {
  return !__builtin_add_overflow(a * b, c * e, &out);
}

RATIONAL Add_Pairs(Wide n1, Wide d1, Wide n2, Wide d2, const char* routine) {
  Wide num;
  if (!Sum_Of_Products(n1, d2, n2, d1, num)) {
    const Wide_Pair a = Reduce_Wide(n1, d1);
    const Wide_Pair b = Reduce_Wide(n2, d2);
    n1 = a.n;
    d1 = a.d;
    n2 = b.n;
    d2 = b.d;
    // Reduced parts cannot both reach the magnitude 2^63 in one product pair,
    // so this sum fits; the test stays as a guard.
    if (!Sum_Of_Products(n1, d2, n2, d1, num)) {
      Set_Overflow_Error(routine);
      return {0, 1};
    }
  }
  return Store_Reduced(num, d1 * d2, routine);
}

RATIONAL Divide_Pairs(Wide num, Wide den, const char* routine) {
  if (den == 0) return {0, 1};
  return Store_Reduced(num, den, routine);
}

/// Sign of the cross-multiplied difference of two reduced values: <0, 0 or >0.
int Compare_Reduced(const RATIONAL& r1, const RATIONAL& r2) {
  const Wide_Pair a = Reduce_Wide(r1.Numerator, r1.Denominator);
  const Wide_Pair b = Reduce_Wide(r2.Numerator, r2.Denominator);
  const Wide lhs = a.n * b.d;
  const Wide rhs = b.n * a.d;
  return lhs < rhs ? -1 : (lhs > rhs ? 1 : 0);
}

/// n compared with d*i after reduction of the rational: <0, 0 or >0.
int Compare_Reduced_Int(const RATIONAL& r, std::int64_t i) {
  const Wide_Pair a = Reduce_Wide(r.Numerator, r.Denominator);
  const Wide rhs = a.d * i;
  return a.n < rhs ? -1 : (a.n > rhs ? 1 : 0);
}

/// Continued-fraction expansion of x: partial quotients are taken from y = |x|
/// held in precision Y, the fractional part f in precision F; the expansion
/// stops before a convergent whose denominator exceeds `limit` or when |f| < e.
template <class Y, class F, class X>
RATIONAL Continued_Fraction(X x, F e, std::int64_t limit, const char* routine) {
  if (limit < 1) limit = 1;
  const std::int64_t s = (x < 0) ? -1 : 1;
  Y y = static_cast<Y>(x < 0 ? -x : x);
  if (std::isnan(y)) {
    Set_Rational_Error(std::string("Error in ") + routine + ": the value is not a number!");
    return {0, 1};
  }
  // 2^63 is exact in every floating type; the first partial quotient must fit in 64 bits.
  if (!(y < static_cast<Y>(9223372036854775808.0))) {
    Set_Overflow_Error(routine);
    return {s * Int8_Max, 1};
  }
  std::int64_t h2 = 0, h1 = 1, k2 = 1, k1 = 0;
  for (;;) {
    const std::int64_t a = static_cast<std::int64_t>(y);
    std::int64_t k, h;
    if (__builtin_mul_overflow(a, k1, &k) || __builtin_add_overflow(k, k2, &k) || k > limit)
      return {s * h1, k1};
    if (__builtin_mul_overflow(a, h1, &h) || __builtin_add_overflow(h, h2, &h)) return {s * h1, k1};
    h2 = h1;
    h1 = h;
    k2 = k1;
    k1 = k;
    const F f = static_cast<F>(y) - static_cast<F>(a);
    if ((f < 0 ? -f : f) < e) return {s * h1, k1};
    // f >= e here, so y stays below 1/e and every later quotient is small.
    y = static_cast<Y>(static_cast<F>(1) / f);
  }
}

long double Extended_Quotient(const RATIONAL& r) {
  return static_cast<long double>(r.Numerator) / static_cast<long double>(r.Denominator);
}

/// t - i*round(t/i) for t = n/d, formed in extended precision and turned back
/// into a fraction; `round` is floor or trunc.
template <class Round>
RATIONAL Remainder_Fraction(const RATIONAL& r, std::int64_t i, Round round, const char* routine) {
  if (i == 0) {
    Set_Zero_Divisor_Error(routine);
    return {0, 1};
  }
  const long double t = Extended_Quotient(r);
  const long double li = static_cast<long double>(i);
  return Continued_Fraction<double, long double>(t - li * round(t / li), 1.0e-8L, Rational_Max_Denominator,
                                                 routine);
}

/// Nearest integer of n/d, halves away from zero, exact; 0 and the error state
/// for a zero denominator.
Wide Nearest_Wide(const RATIONAL& r, const char* routine) {
  if (r.Denominator == 0) {
    Set_Zero_Divisor_Error(routine);
    return 0;
  }
  const Wide n = r.Numerator, d = r.Denominator;
  Wide q = n / d;
  const Wide rem = n % d;
  const Wide twice = 2 * (rem < 0 ? -rem : rem);
  if (twice >= (d < 0 ? -d : d)) q += ((rem < 0) != (d < 0)) ? -1 : 1;
  return q;
}

std::int64_t Saturate_Int8(Wide x, const char* routine) {
  if (Fits_Int8(x)) return static_cast<std::int64_t>(x);
  Set_Overflow_Error(routine);
  return x < 0 ? Int8_Min : Int8_Max;
}

std::int32_t Saturate_Int(Wide x, const char* routine) {
  constexpr Wide lo = std::numeric_limits<std::int32_t>::min();
  constexpr Wide hi = std::numeric_limits<std::int32_t>::max();
  if (x >= lo && x <= hi) return static_cast<std::int32_t>(x);
  Set_Overflow_Error(routine);
  return static_cast<std::int32_t>(x < 0 ? lo : hi);
}

}  // namespace

// --- Construction and conversion --------------------------------------------

RATIONAL Rational_From_Int8_Pair(std::int64_t n, std::int64_t d) { return {n, d}; }
RATIONAL Rational_From_Int_Pair(std::int32_t n, std::int32_t d) { return {n, d}; }
RATIONAL Rational_From_Int8(std::int64_t n) { return {n, 1}; }
RATIONAL Rational_From_Int(std::int32_t n) { return {n, 1}; }

RATIONAL Rational_From_Real(float x) {
  return Continued_Fraction<float, float>(x, 1.0e-6f, Rational_Max_Denominator, "Rational_From_Real");
}

RATIONAL Rational_From_Double(double x) {
  return Continued_Fraction<double, long double>(x, 1.0e-8L, Rational_Max_Denominator, "Rational_From_Double");
}

std::int32_t Rational_To_Int(const RATIONAL& r) {
  return Saturate_Int(Nearest_Wide(r, "Rational_To_Int"), "Rational_To_Int");
}

std::int64_t Rational_To_Int8(const RATIONAL& r) {
  return Saturate_Int8(Nearest_Wide(r, "Rational_To_Int8"), "Rational_To_Int8");
}

std::int64_t Rational_Nearest_Int(const RATIONAL& r) {
  return Saturate_Int8(Nearest_Wide(r, "Rational_Nearest_Int"), "Rational_Nearest_Int");
}

float Rational_To_Real(const RATIONAL& r) {
  return static_cast<float>(r.Numerator) / static_cast<float>(r.Denominator);
}

double Rational_To_Double(const RATIONAL& r) { return static_cast<double>(Extended_Quotient(r)); }
double Rational_Real_Value(const RATIONAL& r) { return static_cast<double>(Extended_Quotient(r)); }

// --- Arithmetic ---------------------------------------------------------------

RATIONAL Rational_Add(const RATIONAL& r1, const RATIONAL& r2) {
  return Add_Pairs(r1.Numerator, r1.Denominator, r2.Numerator, r2.Denominator, "Rational_Add");
}
RATIONAL Int_Add_Rational(std::int64_t i, const RATIONAL& r) {
  return Store_Reduced(Wide(i) * r.Denominator + r.Numerator, r.Denominator, "Int_Add_Rational");
}
RATIONAL Rational_Add_Int(const RATIONAL& r, std::int64_t i) {
  return Store_Reduced(Wide(r.Numerator) + Wide(r.Denominator) * i, r.Denominator, "Rational_Add_Int");
}
RATIONAL Rational_Subtract(const RATIONAL& r1, const RATIONAL& r2) {
  return Add_Pairs(r1.Numerator, r1.Denominator, -Wide(r2.Numerator), r2.Denominator, "Rational_Subtract");
}
RATIONAL Int_Subtract_Rational(std::int64_t i, const RATIONAL& r) {
  return Store_Reduced(Wide(i) * r.Denominator - r.Numerator, r.Denominator, "Int_Subtract_Rational");
}
RATIONAL Rational_Subtract_Int(const RATIONAL& r, std::int64_t i) {
  return Store_Reduced(Wide(r.Numerator) - Wide(r.Denominator) * i, r.Denominator, "Rational_Subtract_Int");
}
RATIONAL Rational_Multiply(const RATIONAL& r1, const RATIONAL& r2) {
  return Store_Reduced(Wide(r1.Numerator) * r2.Numerator, Wide(r1.Denominator) * r2.Denominator,
                       "Rational_Multiply");
}
RATIONAL Int_Multiply_Rational(std::int64_t i, const RATIONAL& r) {
  return Store_Reduced(Wide(i) * r.Numerator, r.Denominator, "Int_Multiply_Rational");
}
RATIONAL Rational_Multiply_Int(const RATIONAL& r, std::int64_t i) {
  return Store_Reduced(Wide(r.Numerator) * i, r.Denominator, "Rational_Multiply_Int");
}
RATIONAL Rational_Divide(const RATIONAL& r1, const RATIONAL& r2) {
  return Divide_Pairs(Wide(r1.Numerator) * r2.Denominator, Wide(r1.Denominator) * r2.Numerator,
                      "Rational_Divide");
}
RATIONAL Int_Divide_Rational(std::int64_t i, const RATIONAL& r) {
  return Divide_Pairs(Wide(i) * r.Denominator, r.Numerator, "Int_Divide_Rational");
}
RATIONAL Rational_Divide_Int(const RATIONAL& r, std::int64_t i) {
  // Only a zero divisor gives 0/1; a zero denominator of r stays (reduced to 1/0 or 0/0).
  if (i == 0) return {0, 1};
  return Store_Reduced(r.Numerator, Wide(r.Denominator) * i, "Rational_Divide_Int");
}
RATIONAL Rational_Negate(const RATIONAL& r) {
  return Store_Reduced(-Wide(r.Numerator), r.Denominator, "Rational_Negate");
}
RATIONAL Rational_Abs(const RATIONAL& r) {
  const Wide magnitude = r.Numerator < 0 ? -Wide(r.Numerator) : Wide(r.Numerator);
  return Store(r.Denominator >= 0 ? magnitude : -magnitude, r.Denominator, "Rational_Abs");
}

// --- Comparisons ----------------------------------------------------------------

bool Rational_Less(const RATIONAL& r1, const RATIONAL& r2) { return Compare_Reduced(r1, r2) < 0; }
bool Rational_Less_Int(const RATIONAL& r, std::int64_t i) { return Compare_Reduced_Int(r, i) < 0; }
bool Int_Less_Rational(std::int64_t i, const RATIONAL& r) { return Compare_Reduced_Int(r, i) > 0; }
bool Rational_Less_Equal(const RATIONAL& r1, const RATIONAL& r2) { return Compare_Reduced(r1, r2) <= 0; }
bool Rational_Less_Equal_Int(const RATIONAL& r, std::int64_t i) { return Compare_Reduced_Int(r, i) <= 0; }
bool Int_Less_Equal_Rational(std::int64_t i, const RATIONAL& r) { return Compare_Reduced_Int(r, i) >= 0; }
bool Rational_Greater(const RATIONAL& r1, const RATIONAL& r2) { return Compare_Reduced(r1, r2) > 0; }
bool Rational_Greater_Int(const RATIONAL& r, std::int64_t i) { return Compare_Reduced_Int(r, i) > 0; }
bool Int_Greater_Rational(std::int64_t i, const RATIONAL& r) { return Compare_Reduced_Int(r, i) < 0; }
bool Rational_Greater_Equal(const RATIONAL& r1, const RATIONAL& r2) { return Compare_Reduced(r1, r2) >= 0; }
bool Rational_Greater_Equal_Int(const RATIONAL& r, std::int64_t i) { return Compare_Reduced_Int(r, i) >= 0; }
bool Int_Greater_Equal_Rational(std::int64_t i, const RATIONAL& r) { return Compare_Reduced_Int(r, i) <= 0; }

bool Rational_Equal(const RATIONAL& r1, const RATIONAL& r2) {
  return Wide(r1.Numerator) * r2.Denominator == Wide(r2.Numerator) * r1.Denominator;
}
bool Rational_Equal_Int(const RATIONAL& r, std::int64_t i) { return r.Denominator == 1 && r.Numerator == i; }
bool Int_Equal_Rational(std::int64_t i, const RATIONAL& r) { return Rational_Equal_Int(r, i); }
bool Rational_Not_Equal(const RATIONAL& r1, const RATIONAL& r2) { return !Rational_Equal(r1, r2); }
bool Rational_Not_Equal_Int(const RATIONAL& r, std::int64_t i) {
  return Wide(r.Numerator) != Wide(r.Denominator) * i;
}
bool Int_Not_Equal_Rational(std::int64_t i, const RATIONAL& r) { return Rational_Not_Equal_Int(r, i); }

// --- Other scalar operations ------------------------------------------------------

std::int64_t Rational_Gcd(std::int64_t a, std::int64_t b) {
  // The result never exceeds the larger magnitude and carries the sign of b
  // (or is a), so it always fits.
  return static_cast<std::int64_t>(Gcd_Wide(a, b));
}

RATIONAL Rational_Reduce(const RATIONAL& r) {
  return Store_Reduced(r.Numerator, r.Denominator, "Rational_Reduce");
}

std::int64_t Rational_Int_Part(const RATIONAL& r) {
  if (r.Denominator == 0) {
    Set_Zero_Divisor_Error("Rational_Int_Part");
    return 0;
  }
  return Saturate_Int8(Wide(r.Numerator) / r.Denominator, "Rational_Int_Part");
}

std::int32_t Rational_Floor_Remainder(const RATIONAL& r) {
  if (r.Denominator == 0) {
    Set_Zero_Divisor_Error("Rational_Floor_Remainder");
    return 0;
  }
  return Saturate_Int(Floor_Mod_Wide(r.Numerator, r.Denominator), "Rational_Floor_Remainder");
}

std::int64_t Rational_Trunc_Remainder(const RATIONAL& r) {
  if (r.Denominator == 0) {
    Set_Zero_Divisor_Error("Rational_Trunc_Remainder");
    return 0;
  }
  // Formed in 128 bits: -2^63 % -1 has no 64-bit quotient.
  return static_cast<std::int64_t>(Wide(r.Numerator) % r.Denominator);
}

RATIONAL Rational_Floor_Modulo_Int(const RATIONAL& r, std::int64_t i) {
  return Remainder_Fraction(r, i, [](long double q) { return std::floor(q); }, "Rational_Floor_Modulo_Int");
}

RATIONAL Rational_Modulo_Int(const RATIONAL& r, std::int64_t i) {
  return Remainder_Fraction(r, i, [](long double q) { return std::trunc(q); }, "Rational_Modulo_Int");
}

void Rational_Reduce_Mod_One(RATIONAL& r) {
  r = Rational_Reduce(r);
  if (r.Denominator == 0) {
    // 1/0 and 0/0 have no fractional part: stepping by whole units would never end.
    Set_Zero_Divisor_Error("Rational_Reduce_Mod_One");
    return;
  }
  // Whole steps of 1 keep the reduced denominator; they end at n mod d.
  r.Numerator = static_cast<std::int64_t>(Floor_Mod_Wide(r.Numerator, r.Denominator));
}

RATIONAL Rational_Limit_Denominator(const RATIONAL& r, std::int64_t limit) {
  return Continued_Fraction<double, long double>(Extended_Quotient(r), 1.0e-8L, limit,
                                                 "Rational_Limit_Denominator");
}

}  // namespace orvl
