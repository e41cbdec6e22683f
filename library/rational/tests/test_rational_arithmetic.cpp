// Tests of the exact fractions, their vectors and matrices, echelon and
// diagonal forms, determinants and inverses.
#include "library/rational/rational_arithmetic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// The two ends of the 64-bit range that the overflow cases press against. I8_Min has no positive
// counterpart, so negating it or dividing it by -1 leaves the range; results too large to hold are
// expected at I8_Max or -I8_Max.
constexpr std::int64_t I8_Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I8_Min = std::numeric_limits<std::int64_t>::min();

// The pair is stored as written, with no reduction, so inputs such as 2/4, 1/-2 and 1/0 reach the
// functions under test in exactly that form.
RATIONAL Q(std::int64_t n, std::int64_t d = 1) { return RATIONAL{n, d}; }

/// The stored pair, exactly.
::testing::AssertionResult Is(const RATIONAL& r, std::int64_t n, std::int64_t d) {
  // The fields are compared directly because Rational_Equal treats 1/2 and 2/4 as equal; only this
  // check shows whether a result was reduced and where its sign sits.
  if (r.Numerator == n && r.Denominator == d) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << r.Numerator << "/" << r.Denominator << ", expected " << n << "/"
                                       << d;
}

/// A matrix of integers n/1.
Rational_Matrix_Type Int_Matrix(std::initializer_list<std::initializer_list<std::int64_t>> rows) {
  // The widest row sets the column count, which must be known before the matrix is allocated. A
  // shorter row leaves the rest of its elements as the matrix type initialised them.
  std::int32_t columns = 0;
  for (const auto& r : rows) columns = std::max(columns, static_cast<std::int32_t>(r.size()));
  Rational_Matrix_Type A(static_cast<std::int32_t>(rows.size()), columns);
  std::int32_t i = 0;
  for (const auto& r : rows) {
    std::int32_t j = 0;
    for (std::int64_t x : r) A(i, j++) = Q(x);
    ++i;
  }
  return A;
}

/// Element-wise equality of the stored pairs.
::testing::AssertionResult Same_Pairs(const Rational_Matrix_Type& A, const Rational_Matrix_Type& B) {
  // Shapes are compared first, because the loops index B with the bounds of A.
  if (A.Rows != B.Rows || A.Columns != B.Columns)
    return ::testing::AssertionFailure() << "shape " << A.Rows << "x" << A.Columns << " vs " << B.Rows << "x"
                                         << B.Columns;
  for (std::int32_t i = 0; i < A.Rows; ++i)
    for (std::int32_t j = 0; j < A.Columns; ++j)
      if (A(i, j).Numerator != B(i, j).Numerator || A(i, j).Denominator != B(i, j).Denominator)
        return ::testing::AssertionFailure() << "element (" << i << "," << j << "): " << A(i, j).Numerator << "/"
                                             << A(i, j).Denominator << " vs " << B(i, j).Numerator << "/"
                                             << B(i, j).Denominator;
  return ::testing::AssertionSuccess();
}

// Both bounds are inclusive. The generator comes in by reference, so successive calls continue one
// sequence, and a fixed seed makes a failing trial repeatable with the same standard library.
Rational_Matrix_Type Random_Int_Matrix(std::mt19937& gen, std::int32_t m, std::int32_t n, int lo, int hi) {
  std::uniform_int_distribution<int> dist(lo, hi);
  Rational_Matrix_Type A(m, n);
  for (auto& x : A.Elements) x = Q(dist(gen));
  return A;
}

// The error text is padded to a fixed 132 characters, so it is trimmed before it is compared or
// searched.
std::string Message() { return Trim_Text(Rational_Error_Text()); }

// The error state and the denominator limit are shared by all callers, so every test starts with
// no error and a limit of 999. A test that provokes an error clears it before the next check;
// otherwise the flag could still be the one left by the earlier call.
class Rational : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear_Rational_Error();
    Rational_Max_Denominator = 999;
  }
  // Runs even when an ASSERT ends a test early, so a changed limit cannot leak into other tests.
  void TearDown() override { Rational_Max_Denominator = 999; }
};

// ---------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------

TEST_F(Rational, GcdCarriesTheSignOfTheSecondArgument) {
  struct Case {
    std::int64_t a, b, g;
  };
  // The sign follows b: (6, -4) gives -2 and (-6, 4) gives 2. With b zero the result is a itself,
  // sign included, hence I8_Min for (I8_Min, 0). The pair (I8_Min, -1) matters because the C++
  // remainder of those two values overflows.
  for (const Case& c : {Case{6, 4, 2}, Case{-6, 4, 2}, Case{6, -4, -2}, Case{5, 0, 5}, Case{0, 7, 7}, Case{0, 0, 0},
                        Case{-6, -4, -2}, Case{I8_Min, -1, -1}, Case{I8_Min, 0, I8_Min}, Case{0, I8_Min, I8_Min}})
    EXPECT_EQ(Rational_Gcd(c.a, c.b), c.g) << c.a << "," << c.b;
}

TEST_F(Rational, ReduceGivesLowestTermsAndPositiveDenominator) {
  // Dividing by the signed gcd settles both size and sign: gcd(4, -6) is -2, and 4/-2 over -6/-2
  // is -2/3.
  EXPECT_TRUE(Is(Rational_Reduce(Q(4, -6)), -2, 3));
  EXPECT_TRUE(Is(Rational_Reduce(Q(0, 5)), 0, 1));
  EXPECT_TRUE(Is(Rational_Reduce(Q(0, -5)), 0, 1));
  // With a zero denominator the gcd is the numerator, so 7/0 and -7/0 both become 1/0 and the sign
  // is lost. For 0/0 the gcd is 0, nothing can be divided, and the pair stays.
  EXPECT_TRUE(Is(Rational_Reduce(Q(7, 0)), 1, 0));
  EXPECT_TRUE(Is(Rational_Reduce(Q(-7, 0)), 1, 0));
  EXPECT_TRUE(Is(Rational_Reduce(Q(0, 0)), 0, 0));
  // Dividing both fields by the gcd I8_Min gives 1/1 directly; negating them first would overflow.
  EXPECT_TRUE(Is(Rational_Reduce(Q(I8_Min, I8_Min)), 1, 1));
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, ConstructorsKeepWhatTheyAreGiven) {
  EXPECT_TRUE(Is(Rational_From_Int_Pair(2, 4), 2, 4));
  EXPECT_TRUE(Is(Rational_From_Int8_Pair(1, -2), 1, -2));
  EXPECT_TRUE(Is(Rational_From_Int8_Pair(1, 0), 1, 0));
  EXPECT_TRUE(Is(Rational_From_Int(-3), -3, 1));
  EXPECT_TRUE(Is(Rational_From_Int8(I8_Max), I8_Max, 1));
  // The first arithmetic operation does the reducing, so adding zero is enough to bring a
  // constructed 2/4 to 1/2.
  EXPECT_TRUE(Is(Rational_Add(Rational_From_Int_Pair(2, 4), Q(0)), 1, 2));
}

TEST_F(Rational, ArithmeticResultsAreReduced) {
  struct Case {
    RATIONAL got;
    std::int64_t n, d;
  };
  // Two rules go beyond ordinary arithmetic. A zero divisor gives 0/1 and raises no error. Zero
  // denominators in a sum or difference go through the cross products: 1/0 + 1/2 is (1*2 +
  // 1*0)/(0*2) = 2/0, reduced to 1/0, while 1/0 - 1/0 is 0/0.
  const Case cases[] = {
      {Q(1, 2) + Q(1, 3), 5, 6},      {Q(1, 2) - Q(1, 2), 0, 1},     {Q(2, 3) * Q(3, 4), 1, 2},
      {Q(1, 2) / Q(3, 4), 2, 3},      {3 + Q(1, 2), 7, 2},           {Q(1, 2) + 3, 7, 2},
      {3 - Q(1, 2), 5, 2},            {Q(1, 2) - 3, -5, 2},          {4 * Q(1, 6), 2, 3},
      {Q(1, 6) * 4, 2, 3},            {3 / Q(3, 4), 4, 1},           {Q(3, 4) / 3, 1, 4},
      {Q(1, -2) + Q(1, -2), -1, 1},   {-Q(1, -2), 1, 2},             {Q(1, 2) / Q(0), 0, 1},
      {Q(1, 2) / 0, 0, 1},            {3 / Q(0), 0, 1},              {Q(1, 2) / Q(-1, 4), -2, 1},
      {Q(1, 0) + Q(1, 2), 1, 0},      {Q(1, 0) - Q(1, 0), 0, 0},
  };
  for (const Case& c : cases) EXPECT_TRUE(Is(c.got, c.n, c.d));
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, DivisionByAnIntegerKeepsAZeroDenominator) {
  // Only a zero divisor gives 0/1; n/0 divided by a non-zero integer stays n/0, reduced.
  EXPECT_TRUE(Is(Rational_Divide_Int(Q(1, 0), 2), 1, 0));
  // The denominator stays 0 after multiplying by -5, and reducing -3/0 by its gcd of -3 leaves
  // 1/0.
  EXPECT_TRUE(Is(Rational_Divide_Int(Q(-3, 0), -5), 1, 0));
  EXPECT_TRUE(Is(Rational_Divide_Int(Q(0, 0), 2), 0, 0));
  // The zero divisor rule comes before the zero denominator rule, so this gives 0/1 and not 1/0.
  EXPECT_TRUE(Is(Rational_Divide_Int(Q(1, 0), 0), 0, 1));
  EXPECT_TRUE(Is(Rational_Divide_Int(Q(3, 4), -6), -1, 8));
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, AbsKeepsTheDenominatorNegateReduces) {
  // The numerator takes the sign of the denominator and nothing is reduced, so 1/-2 becomes -1/-2:
  // a positive value with two negative fields. Code that reads the sign from the numerator alone
  // must reduce first.
  EXPECT_TRUE(Is(Rational_Abs(Q(1, -2)), -1, -2));
  EXPECT_TRUE(Is(Rational_Abs(Q(-2, 4)), 2, 4));
  EXPECT_TRUE(Is(Rational_Abs(Q(-3, -6)), -3, -6));
  EXPECT_TRUE(Is(Rational_Abs(Q(3, -6)), -3, -6));
  // Negation does reduce, so 2/4 gives -1/2 and the denominator comes out positive.
  EXPECT_TRUE(Is(Rational_Negate(Q(1, -2)), 1, 2));
  EXPECT_TRUE(Is(Rational_Negate(Q(2, 4)), -1, 2));
}

TEST_F(Rational, ComparisonsFollowTheirReductionRules) {
  EXPECT_TRUE(Rational_Less(Q(1, -2), Q(0)));  // the operand is reduced to -1/2 first
  EXPECT_TRUE(Rational_Equal(Q(1, 2), Q(2, 4)));
  EXPECT_TRUE(Q(1, -2) == Q(-1, 2));
  // Equality with an integer looks at the stored denominator: 2/2 is neither equal nor unequal to
  // 1. The integer forms of == and != are therefore not opposites, and an unreduced operand makes
  // both false.
  EXPECT_FALSE(Rational_Equal_Int(Q(2, 2), 1));
  EXPECT_FALSE(Rational_Not_Equal_Int(Q(2, 2), 1));
  EXPECT_FALSE(Q(2, 2) == 1);
  EXPECT_FALSE(Q(2, 2) != 1);
  EXPECT_TRUE(Q(3) == 3);
  EXPECT_TRUE(3 == Q(3));
  EXPECT_TRUE(Q(5, 2) != 2);
  EXPECT_TRUE(2 != Q(5, 2));

  EXPECT_TRUE(Q(1, 3) < Q(1, 2));
  EXPECT_TRUE(Q(1, 2) <= Q(2, 4));
  EXPECT_FALSE(Q(1, 2) > Q(2, 4));
  EXPECT_TRUE(Q(1, 2) >= Q(2, 4));
  // Ordering against an integer goes by value, unlike equality. 3/-2 counts as -3/2, which lies
  // between -2 and -1, and 4/2 is accepted as <= 2 although its denominator is not 1.
  EXPECT_TRUE(Q(-3, 2) < -1);
  EXPECT_TRUE(Q(3, -2) < -1);
  EXPECT_TRUE(-2 < Q(3, -2));
  EXPECT_TRUE(Q(4, 2) <= 2);
  EXPECT_TRUE(2 >= Q(4, 2));
  EXPECT_TRUE(Q(5, 2) > 2);
  EXPECT_TRUE(3 > Q(5, 2));
  EXPECT_TRUE(Q(5, 2) >= 2);
  EXPECT_TRUE(1 <= Q(3, 3));
}

TEST_F(Rational, ComparisonsAreExactBeyondSixtyFourBitProducts) {
  // At 2^62 even a cross product with 3 exceeds the signed 64-bit range, so these comparisons need
  // wider intermediates.
  const std::int64_t big = std::int64_t{1} << 62;
  EXPECT_TRUE(Q(big, 3) < Q(big + 1, 3));
  EXPECT_FALSE(Q(big, big - 1) > Q(big - 1, big - 2));  // x/(x-1) falls as x grows
  // With x = I8_Max the cross products are x(x-2) and (x-1)^2. They differ by exactly 1 at a size
  // near 2^126, so a comparison in floating point could not separate them.
  EXPECT_TRUE(Q(I8_Max, I8_Max - 1) < Q(I8_Max - 1, I8_Max - 2));
  // I8_Max is odd, so the integer quotient on the right drops a half and the fraction is strictly
  // larger.
  EXPECT_TRUE(Q(I8_Max, 2) > I8_Max / 2);
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, ContinuedFractionsFromReals) {
  struct Case {
    float x;
    std::int64_t n, d;
  };
  // The result is the last convergent whose denominator stays within 999. For 3.1415927f the
  // convergents run 3, 22/7, 333/106, 355/113, and the next is too large. The reciprocal of 0.001f
  // lies just below 1000, so its first term is 999 and 1/999 fits; 2.0005f would need a
  // denominator near 2000 and falls back to 2/1.
  for (const Case& c : {Case{0.5f, 1, 2}, Case{-0.75f, -3, 4}, Case{3.1415927f, 355, 113}, Case{0.001f, 1, 999},
                        Case{2.0005f, 2, 1}, Case{0.0f, 0, 1}, Case{1.0f / 3.0f, 1, 3}, Case{-2.5f, -5, 2},
                        Case{0.125f, 1, 8}, Case{5.0f / 6.0f, 5, 6}})
    EXPECT_TRUE(Is(Rational_From_Real(c.x), c.n, c.d)) << c.x;

  // In double precision the reciprocal of 0.001 comes out as 1000, above the limit, so the
  // convergent 0/1 is kept. The closer 1/999 is not tried because only full convergents count.
  EXPECT_TRUE(Is(Rational_From_Double(0.001), 0, 1));
  EXPECT_TRUE(Is(Rational_From_Double(1.0 / 3.0), 1, 3));
  EXPECT_TRUE(Is(Rational_From_Double(-7.0 / 12.0), -7, 12));
  EXPECT_TRUE(Is(Rational_From_Double(3.14159265358979), 355, 113));
  EXPECT_TRUE(Is(Rational_From_Double(2.0005), 2, 1));
  EXPECT_TRUE(Is(Rational_From_Double(-0.0), 0, 1));
  // The convergent 22/7 is the last one with a denominator up to 10, since the next, 333/106, is
  // far beyond it.
  EXPECT_TRUE(Is(Rational_Limit_Denominator(Q(355, 113), 10), 22, 7));
  EXPECT_TRUE(Is(Rational_Limit_Denominator(Q(-2, 4), 10), -1, 2));
  // A whole number beyond the 32-bit range must pass through unchanged.
  EXPECT_TRUE(Is(Rational_From_Double(3.0e9), 3000000000, 1));
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, MaximumDenominatorIsAModuleSetting) {
  Rational_Max_Denominator = 1000;
  EXPECT_TRUE(Is(Rational_From_Double(0.001), 1, 1000));
  // The limit lies between the denominators 33102 and 33215 of two neighbouring convergents, so
  // the first is taken and the second refused.
  Rational_Max_Denominator = 33200;
  EXPECT_TRUE(Is(Rational_From_Double(3.14159265358979), 103993, 33102));
  // A limit below 1 admits only whole numbers.
  Rational_Max_Denominator = 0;
  // A limit of 0 acts like 1, and this is not plain rounding. The expansion of 2.75 is [2; 1, 3],
  // whose second convergent 3/1 still has denominator 1. 2.25 is [2; 4] and 7/2 is [3; 2]; their
  // second convergents need denominators 4 and 2, so 2 and 3 remain.
  EXPECT_TRUE(Is(Rational_From_Double(2.75), 3, 1));
  EXPECT_TRUE(Is(Rational_From_Double(2.25), 2, 1));
  EXPECT_TRUE(Is(Rational_Limit_Denominator(Q(7, 2), 0), 3, 1));
}

TEST_F(Rational, RealsOutsideTheIntegerRangeSetTheErrorState) {
  // Not-a-number has no nearest fraction and gives 0/1, while values too large in size stop at the
  // end of the range on their own side. The lower end is -I8_Max, not I8_Min.
  EXPECT_TRUE(Is(Rational_From_Double(std::nan("")), 0, 1));
  EXPECT_TRUE(Rational_Error());
  EXPECT_NE(Message().find("Rational_From_Double"), std::string::npos);
  Clear_Rational_Error();
  EXPECT_TRUE(Is(Rational_From_Double(-1.0e30), -I8_Max, 1));
  EXPECT_TRUE(Rational_Error());
  Clear_Rational_Error();
  EXPECT_TRUE(Is(Rational_From_Real(std::numeric_limits<float>::infinity()), I8_Max, 1));
  EXPECT_TRUE(Rational_Error());
  Clear_Rational_Error();
  // 1/0 is treated as a value beyond the range, just like the infinite float above.
  EXPECT_TRUE(Is(Rational_Limit_Denominator(Q(1, 0), 10), I8_Max, 1));
  EXPECT_TRUE(Rational_Error());
}

TEST_F(Rational, ConversionsToNumbers) {
  struct Case {
    RATIONAL r;
    std::int64_t nearest, int_part, floor_rem, trunc_rem;
  };
  // The nearest integer rounds halves away from zero (-7/2 gives -4) and the integer part cuts
  // toward zero (-3). The floor remainder has the sign of the denominator and the truncated one
  // that of the numerator. Both remainders use the stored pair: -7/2 gives 1 and -1, but the equal
  // value 7/-2 gives -1 and 1.
  for (const Case& c : {Case{Q(1, 2), 1, 0, 1, 1}, Case{Q(-1, 2), -1, 0, 1, -1}, Case{Q(5, 3), 2, 1, 2, 2},
                        Case{Q(-7, 2), -4, -3, 1, -1}, Case{Q(7, -2), -4, -3, -1, 1}, Case{Q(6, 3), 2, 2, 0, 0},
                        Case{Q(4, 3), 1, 1, 1, 1}}) {
    EXPECT_EQ(Rational_To_Int(c.r), c.nearest);
    EXPECT_EQ(Rational_To_Int8(c.r), c.nearest);
    EXPECT_EQ(Rational_Nearest_Int(c.r), c.nearest);
    EXPECT_EQ(Rational_Int_Part(c.r), c.int_part);
    EXPECT_EQ(Rational_Floor_Remainder(c.r), c.floor_rem);
    EXPECT_EQ(Rational_Trunc_Remainder(c.r), c.trunc_rem);
  }
  // I8_Max has no exact double, so a conversion by way of floating point would miss this value.
  EXPECT_EQ(Rational_To_Int8(Q(I8_Max)), I8_Max);
  EXPECT_EQ(Rational_Nearest_Int(Q(I8_Max, 2)), I8_Max / 2 + 1);  // a half next to 2^62 rounds away from zero
  EXPECT_EQ(Rational_Nearest_Int(Q(-I8_Max, 2)), -(I8_Max / 2 + 1));
  EXPECT_FLOAT_EQ(Rational_To_Real(Q(1, 3)), 1.0f / 3.0f);
  EXPECT_DOUBLE_EQ(Rational_To_Double(Q(-1, 3)), -1.0 / 3.0);
  EXPECT_DOUBLE_EQ(Rational_Real_Value(Q(7, 8)), 0.875);
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, IntegerResultsOutOfRangeOrOfZeroDenominatorsSetTheErrorState) {
  // The 32-bit conversion stops at its own maximum and sets the error state; Rational_To_Int8
  // returned the same value unharmed in the test before.
  EXPECT_EQ(Rational_To_Int(Q(I8_Max)), std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(Rational_Error());
  Clear_Rational_Error();
  // The quotient is 2^63, one more than I8_Max. The remainder of the same pair is 0 and fits, so
  // it is returned without an error, although the C++ % operator is undefined for these operands.
  EXPECT_EQ(Rational_Int_Part(Q(I8_Min, -1)), I8_Max);
  EXPECT_TRUE(Rational_Error());
  Clear_Rational_Error();
  EXPECT_EQ(Rational_Trunc_Remainder(Q(I8_Min, -1)), 0);
  EXPECT_FALSE(Rational_Error());
  // The unary plus turns each lambda into a plain function pointer, so the list has a single
  // element type. This requires equal return types, which is why the floor remainder is widened to
  // 64 bits.
  for (auto f : {+[] { return Rational_Int_Part(Q(3, 0)); }, +[] { return Rational_Trunc_Remainder(Q(3, 0)); },
                 +[] { return Rational_Nearest_Int(Q(3, 0)); },
                 +[] { return std::int64_t{Rational_Floor_Remainder(Q(3, 0))}; }}) {
    // Cleared on each pass, so the flag and the message belong to the function being called now.
    Clear_Rational_Error();
    EXPECT_EQ(f(), 0);
    EXPECT_TRUE(Rational_Error());
    EXPECT_NE(Message().find("division by zero"), std::string::npos);
  }
}

TEST_F(Rational, ModuloForms) {
  // The floor form takes the sign of the modulus: -1/3 modulo 1 is -1/3 + 1 = 2/3, and 7/2 modulo
  // -2 has the floored quotient -2, leaving 7/2 - 4 = -1/2. The other form truncates and keeps the
  // sign of the dividend, so -7/2 modulo 2 is -7/2 + 2 = -3/2.
  EXPECT_TRUE(Is(Rational_Floor_Modulo_Int(Q(-1, 3), 1), 2, 3));
  EXPECT_TRUE(Is(Rational_Modulo_Int(Q(-1, 3), 1), -1, 3));
  EXPECT_TRUE(Is(Rational_Floor_Modulo_Int(Q(7, 2), 2), 3, 2));
  EXPECT_TRUE(Is(Rational_Modulo_Int(Q(7, 2), 2), 3, 2));
  EXPECT_TRUE(Is(Rational_Floor_Modulo_Int(Q(7, 2), -2), -1, 2));
  EXPECT_TRUE(Is(Rational_Modulo_Int(Q(-7, 2), 2), -3, 2));
  EXPECT_TRUE(Is(Rational_Floor_Modulo_Int(Q(4, 2), 2), 0, 1));
  EXPECT_FALSE(Rational_Error());
  // A zero modulus gives 0/1 and an error, whereas division by zero gives the same value silently.
  EXPECT_TRUE(Is(Rational_Modulo_Int(Q(1, 2), 0), 0, 1));
  EXPECT_TRUE(Rational_Error());
}

TEST_F(Rational, ReduceModOne) {
  struct Case {
    RATIONAL in;
    std::int64_t n, d;
  };
  // Results lie from 0 up to but not including 1, so whole numbers become 0/1 and negative
  // fractions wrap upward. The digits of 3000000000000000001 sum to 4, so it leaves remainder 1 on
  // division by 3; a numerator of this size would lose that last unit in a double.
  for (const Case& c : {Case{Q(-1, 3), 2, 3}, Case{Q(7, 3), 1, 3}, Case{Q(1), 0, 1}, Case{Q(2, -6), 2, 3},
                        Case{Q(0, 5), 0, 1}, Case{Q(3, 4), 3, 4}, Case{Q(I8_Min), 0, 1},
                        Case{Q(3000000000000000001, 3), 1, 3}, Case{Q(-3000000000000000001, 3), 2, 3}}) {
    // A copy is needed because the function changes its argument in place.
    RATIONAL r = c.in;
    Rational_Reduce_Mod_One(r);
    EXPECT_TRUE(Is(r, c.n, c.d));
  }
  EXPECT_FALSE(Rational_Error());
  // No fractional part exists: the value stays, reduced, and the error state says so.
  RATIONAL inf = Q(-7, 0);
  Rational_Reduce_Mod_One(inf);
  EXPECT_TRUE(Is(inf, 1, 0));
  EXPECT_TRUE(Rational_Error());
}

TEST_F(Rational, MatrixVectorProduct) {
  Rational_Matrix_Type M(2, 2);
  M(0, 0) = Q(1, 2);
  M(1, 1) = Q(2);
  const std::vector<RATIONAL> v{Q(2), Q(3)};
  const auto p = Rational_Matrix_Vector_Product(M, v);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(Is(p[0], 1, 1));
  EXPECT_TRUE(Is(p[1], 6, 1));
  // A vector longer than the matrix: the extra elements stay 0/1, nothing is read beyond M.
  const std::vector<RATIONAL> w{Q(2), Q(3), Q(5)};
  const auto p3 = Rational_Matrix_Vector_Product(M, w);
  ASSERT_EQ(p3.size(), 3u);
  EXPECT_TRUE(Is(p3[0], 1, 1));
  EXPECT_TRUE(Is(p3[1], 6, 1));
  EXPECT_TRUE(Is(p3[2], 0, 1));
  // A matrix with fewer rows than columns.
  const auto p1 = Rational_Matrix_Vector_Product(Int_Matrix({{1, 1}}), v);
  // The length of the result follows the vector, not the rows of the matrix: 1*2 + 1*3 = 5 comes
  // first, then 0/1 for the row the matrix does not have.
  EXPECT_TRUE(Is(p1[0], 5, 1));
  EXPECT_TRUE(Is(p1[1], 0, 1));
}

// ---------------------------------------------------------------------------
// Overflow: results are exact whenever the reduced result fits
// ---------------------------------------------------------------------------

TEST_F(Rational, IntermediateProductsBeyondSixtyFourBitsStayExact) {
  // Each case below forms products or sums beyond 64 bits although the reduced result fits. For
  // example, 1/2^62 + 1/2^62 is 2^63/2^124 before reduction and 1/2^61 after it. Reduction must
  // therefore come before the range check.
  const std::int64_t big = std::int64_t{1} << 62;
  EXPECT_TRUE(Is(Q(big, 3) * Q(3, big), 1, 1));
  EXPECT_TRUE(Is(Q(1, big) + Q(1, big), 1, big / 2));
  EXPECT_TRUE(Is(Q(big, 3) - Q(big - 3, 3), 1, 1));
  EXPECT_TRUE(Is(Q(big, 7) / Q(big, 14), 2, 1));
  EXPECT_TRUE(Is(Q(I8_Min, I8_Min) + Q(I8_Min, I8_Min), 2, 1));
  EXPECT_TRUE(Is(Q(I8_Max, 2) * 2, I8_Max, 1));
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, OverflowGivesTheNearestFittingFractionAndSetsTheErrorState) {
  EXPECT_TRUE(Is(Q(I8_Max) * Q(2), I8_Max, 1));
  EXPECT_TRUE(Rational_Error());
  EXPECT_NE(Message().find("Rational_Multiply"), std::string::npos);
  // The trimmed message can be no longer than the fixed text it comes from, and that text keeps
  // its 132 characters whatever the message.
  EXPECT_LE(Message().size(), 132u);
  EXPECT_EQ(Rational_Error_Text().size(), 132u);

  Clear_Rational_Error();
  // The negated value is 2^63, so it stops one short, at I8_Max.
  EXPECT_TRUE(Is(-Q(I8_Min), I8_Max, 1));
  EXPECT_TRUE(Rational_Error());

  // 1/p + 1/q with large coprime p, q: the exact sum needs a 124-bit
  // denominator; the result is a close 64-bit fraction.
  Clear_Rational_Error();
  const std::int64_t p = (std::int64_t{1} << 62) - 57, q = (std::int64_t{1} << 62) + 15;
  const RATIONAL s = Q(1, p) + Q(1, q);
  EXPECT_TRUE(Rational_Error());
  EXPECT_GT(s.Denominator, 0);
  const long double exact = 1.0L / p + 1.0L / q;
  // The ratio to the exact sum is tested, not the difference. The sum is about 2^-61, roughly
  // 4e-19, so with this tolerance a difference would accept even a result of zero.
  EXPECT_NEAR(static_cast<double>(static_cast<long double>(s.Numerator) / s.Denominator / exact), 1.0, 1e-15);

  Clear_Rational_Error();
  EXPECT_TRUE(Is(Rational_Abs(Q(I8_Min, 2)), std::int64_t{1} << 62, 1));  // exact once reduced
  EXPECT_FALSE(Rational_Error());
  EXPECT_TRUE(Is(Rational_Abs(Q(I8_Min)), I8_Max, 1));
  EXPECT_TRUE(Rational_Error());
}

// ---------------------------------------------------------------------------
// Vectors and matrices
// ---------------------------------------------------------------------------

TEST_F(Rational, DotProductsSumsAndMatrixProducts) {
  const std::vector<RATIONAL> a{Q(1, 2), Q(1, 3)};
  const std::vector<RATIONAL> b{Q(2), Q(3), Q(5)};
  // The sum runs over the shorter length: 1/2*2 + 1/3*3 = 2, and the 5 has no partner. With an
  // empty vector the sum is 0/1.
  EXPECT_TRUE(Is(Rational_Dot_Product(a, b), 2, 1));
  EXPECT_TRUE(Is(Rational_Dot_Product({}, b), 0, 1));
  EXPECT_TRUE(Is(Rational_Sum_Vector(std::vector<RATIONAL>{Q(1, 2), Q(1, 3), Q(1, 6)}), 1, 1));
  // Even a sum of one element is reduced, so the sign moves to the numerator.
  EXPECT_TRUE(Is(Rational_Sum_Vector(std::vector<RATIONAL>{Q(1, -2)}), -1, 2));
  EXPECT_TRUE(Is(Rational_Sum_Vector({}), 0, 1));

  // 2x3 times 2x2: taken over the first two terms.
  const auto C = Rational_Matrix_Product(Int_Matrix({{1, 2, 7}, {3, 4, 9}}), Int_Matrix({{1, 1}, {0, 1}}));
  // The third column, 7 and 9, has no matching row on the right and is left out: the first row
  // gives 1*1 and 1*1 + 2*1, that is 1 and 3.
  EXPECT_TRUE(Same_Pairs(C, Int_Matrix({{1, 3}, {3, 7}})));
  // With no inner terms every element is an empty sum, so the result is a 2x2 zero matrix and not
  // an empty one.
  const auto Z = Rational_Matrix_Product(Rational_Matrix_Type(2, 0), Int_Matrix({{1, 1}, {0, 1}}));
  EXPECT_TRUE(Same_Pairs(Z, Rational_Matrix_Type(2, 2)));
  Rational_Matrix_Type H(2, 2);
  H(0, 0) = Q(1, 2);
  H(0, 1) = Q(1, 3);
  // Left unreduced on purpose of the check: the products below must still come out in lowest
  // terms, such as 1/2*1/2 + 1/3*1/2 = 5/12 for the first element.
  H(1, 0) = Q(2, 4);
  H(1, 1) = Q(-1, 6);
  Rational_Matrix_Type Exp(2, 2);
  Exp(0, 0) = Q(5, 12);
  Exp(0, 1) = Q(1, 9);
  Exp(1, 0) = Q(1, 6);
  Exp(1, 1) = Q(7, 36);
  EXPECT_TRUE(Same_Pairs(Rational_Matrix_Product(H, H), Exp));
}

TEST_F(Rational, TraceOfSquareAndNonSquareMatrices) {
  EXPECT_TRUE(Is(Trace(Int_Matrix({{1, 5}, {7, 2}})), 3, 1));
  EXPECT_TRUE(Is(Trace(Rational_Matrix_Type(0, 0)), 0, 1));
  EXPECT_FALSE(Rational_Error());
  // A matrix that is not square gives 0/1, which is also a valid trace, so only the error state
  // tells the two apart.
  EXPECT_TRUE(Is(Trace(Rational_Matrix_Type(2, 3)), 0, 1));
  EXPECT_TRUE(Rational_Error());
  EXPECT_EQ(Message(), "Error in Trace: matrix is not a square matrix!");
}

TEST_F(Rational, ExtremaAndLocations) {
  const std::vector<RATIONAL> v{Q(1, 2), Q(2, 4), Q(-1)};
  EXPECT_TRUE(Is(Rational_Maxval_Vector(v), 1, 2));
  // Locations count from 1, which leaves 0 free to mean that there is no element. Of equal values
  // the first wins, here 1/2 before 2/4.
  EXPECT_EQ(Rational_Maxloc_Vector(v), 1);
  EXPECT_TRUE(Is(Rational_Minval_Vector(v), -1, 1));
  EXPECT_EQ(Rational_Minloc_Vector(v), 3);
  const std::vector<RATIONAL> w{Q(2, 4), Q(1, 2)};
  EXPECT_TRUE(Is(Rational_Maxval_Vector(w), 2, 4));  // the first of equal values stays, as stored
  EXPECT_TRUE(Is(Rational_Maxval_Vector(std::vector<RATIONAL>{Q(1, 3)}), 1, 3));
  EXPECT_TRUE(Is(Rational_Minval_Vector(std::vector<RATIONAL>{Q(5, 2), Q(7, 3)}), 7, 3));
  // An empty maximum is the lowest bound and an empty minimum the highest, so neither can win
  // against an ordinary element when partial results are combined.
  EXPECT_TRUE(Is(Rational_Maxval_Vector({}), -I8_Max, 1));
  EXPECT_TRUE(Is(Rational_Minval_Vector({}), I8_Max, 1));
  EXPECT_EQ(Rational_Maxloc_Vector({}), 0);
  EXPECT_EQ(Rational_Minloc_Vector({}), 0);

  const auto A = Int_Matrix({{1, 0}, {0, 2}});
  // The zeros stand at (1,2) and (2,1). The answer {2, 1} shows that ties are settled column by
  // column, not row by row.
  EXPECT_EQ(Rational_Minloc_Matrix(A), (std::array<std::int64_t, 2>{2, 1}));
  EXPECT_EQ(Rational_Maxloc_Matrix(A), (std::array<std::int64_t, 2>{2, 2}));
  EXPECT_TRUE(Is(Rational_Maxval_Matrix(A), 2, 1));
  EXPECT_TRUE(Is(Rational_Minval_Matrix(A), 0, 1));
  EXPECT_EQ(Rational_Maxloc_Matrix(Rational_Matrix_Type(0, 3)), (std::array<std::int64_t, 2>{0, 0}));
  EXPECT_TRUE(Is(Rational_Minval_Matrix(Rational_Matrix_Type(3, 0)), I8_Max, 1));
}

TEST_F(Rational, TextForm) {
  struct Case {
    RATIONAL r;
    const char* text;
  };
  // The text is in lowest terms with the sign in front, and a denominator of 1 is dropped. Pairs
  // with a zero denominator are printed as stored: 5/0 stays "5/0" although Rational_Reduce would
  // make it 1/0.
  for (const Case& c : {Case{Q(4, -2), "-2"}, Case{Q(-9, 6), "-3/2"}, Case{Q(0, 0), "0/0"}, Case{Q(6, 4), "3/2"},
                        Case{Q(-6, 3), "-2"}, Case{Q(3, -6), "-1/2"}, Case{Q(0, 5), "0"}, Case{Q(5, 0), "5/0"},
                        Case{Q(I8_Min, 3), "-9223372036854775808/3"}}) {
    const std::string t = Rational_To_Text(c.r);
    // The text has a fixed width of 81 characters, so callers trim it before joining it to other
    // text.
    EXPECT_EQ(t.size(), 81u);
    EXPECT_EQ(Trim_Text(t), c.text);
  }
}

TEST_F(Rational, LogicalTests) {
  // The test reads the stored denominator and accepts only 1, so 4/2 and 3/-1 are refused although
  // their values are whole. Reduce first when the value is what counts.
  EXPECT_FALSE(Rational_Is_Integer(Q(4, 2)));
  EXPECT_TRUE(Rational_Is_Integer(Q(-3, 1)));
  EXPECT_FALSE(Rational_Is_Integer(Q(3, -1)));
  EXPECT_TRUE(Rational_Is_Integer_Vector({}));
  EXPECT_FALSE(Rational_Is_Integer_Vector(std::vector<RATIONAL>{Q(1), Q(2, 2)}));
  EXPECT_TRUE(Rational_Is_Integer_Matrix(Int_Matrix({{1, 2}, {3, 4}})));
  // Only the numerator decides whether an element is zero, so 0/7 passes.
  EXPECT_TRUE(Rational_Is_Zero_Vector(std::vector<RATIONAL>{Q(0, 1), Q(0, 7)}));
  EXPECT_FALSE(Rational_Is_Zero_Vector(std::vector<RATIONAL>{Q(0), Q(1, 7)}));

  EXPECT_TRUE(Rational_Vectors_Equal(std::vector<RATIONAL>{Q(1, 2)}, std::vector<RATIONAL>{Q(2, 4)}));
  // The common elements agree, so it is the difference in length that makes the result false.
  EXPECT_FALSE(Rational_Vectors_Equal(std::vector<RATIONAL>{Q(1), Q(2)}, std::vector<RATIONAL>{Q(1), Q(2), Q(3)}));
  EXPECT_TRUE(Rational_Vectors_Equal({}, {}));
  EXPECT_TRUE(Rational_Matrices_Equal(Int_Matrix({{1, 2}}), Int_Matrix({{1, 2}})));
  EXPECT_FALSE(Rational_Matrices_Equal(Int_Matrix({{1, 2}}), Int_Matrix({{1}, {2}})));
  EXPECT_FALSE(Rational_Matrices_Equal(Int_Matrix({{1, 2}}), Int_Matrix({{1, 3}})));
  EXPECT_TRUE(Rational_Matrices_Equal(Rational_Matrix_Type(0, 2), Rational_Matrix_Type(0, 2)));

  EXPECT_TRUE(Rational_Is_Diagonal_Matrix(Rational_Matrix_Type(0, 0)));
  // A diagonal matrix need not be square; only elements off the main diagonal must be zero, and
  // 0/5 counts as zero there.
  EXPECT_TRUE(Rational_Is_Diagonal_Matrix(Int_Matrix({{1, 0, 0}, {0, 2, 0}})));
  Rational_Matrix_Type D = Int_Matrix({{1, 0}, {0, 2}});
  D(0, 1) = Q(0, 5);
  EXPECT_TRUE(Rational_Is_Diagonal_Matrix(D));
  D(1, 0) = Q(1, 5);
  EXPECT_FALSE(Rational_Is_Diagonal_Matrix(D));

  EXPECT_TRUE(Same_Pairs(Rational_Unit_Matrix(3), Int_Matrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})));
  EXPECT_EQ(Rational_Unit_Matrix(0).Elements.size(), 0u);
  // A negative order is treated as 0 and gives an empty matrix.
  EXPECT_EQ(Rational_Unit_Matrix(-2).Rows, 0);
}

TEST_F(Rational, Collinearity) {
  using V = std::vector<RATIONAL>;
  // Positions where both vectors are zero say nothing about the ratio and are passed over; the
  // others share the factor 2.
  EXPECT_TRUE(Rational_Vectors_Collinear(V{Q(0), Q(1, 2), Q(1)}, V{Q(0), Q(1), Q(2)}, 3));
  EXPECT_FALSE(Rational_Vectors_Collinear(V{Q(1), Q(0)}, V{Q(0), Q(1)}, 2));
  // Two zero vectors count as collinear, but a zero and a non-zero vector do not, unlike the usual
  // definition in linear algebra.
  EXPECT_TRUE(Rational_Vectors_Collinear(V{Q(0), Q(0)}, V{Q(0), Q(0)}, 2));
  EXPECT_FALSE(Rational_Vectors_Collinear(V{Q(0), Q(0)}, V{Q(0), Q(3)}, 2));
  EXPECT_TRUE(Rational_Vectors_Collinear(V{Q(-2, 3), Q(4, 3)}, V{Q(1), Q(-2)}, 2));
  // The third elements break the ratio of 2. With a count of 2, as in the next check, they are not
  // looked at; a count of 0 compares nothing and gives true.
  EXPECT_FALSE(Rational_Vectors_Collinear(V{Q(1), Q(2), Q(3)}, V{Q(2), Q(4), Q(5)}, 3));
  EXPECT_TRUE(Rational_Vectors_Collinear(V{Q(1), Q(2), Q(3)}, V{Q(2), Q(4), Q(5)}, 2));
  EXPECT_TRUE(Rational_Vectors_Collinear(V{Q(1)}, V{Q(2)}, 0));
  // A count beyond the vectors reads only what they hold.
  EXPECT_TRUE(Rational_Vectors_Collinear(V{Q(1), Q(2)}, V{Q(2), Q(4)}, 5));
}

// ---------------------------------------------------------------------------
// Row echelon form, rank and diagonal form
// ---------------------------------------------------------------------------

TEST_F(Rational, RowEchelonTakesTheSmallestPivot) {
  // The smallest non-zero element in size, -1, becomes the first pivot and its row is negated to
  // (1, -5). Subtracting three times it from (3, 1) leaves (0, 16), which the next pivot, 2,
  // clears. Pivots are not scaled to 1, and elements above them are not cleared.
  auto A = Int_Matrix({{0, 2}, {3, 1}, {-1, 5}});
  Rational_Row_Echelon(A);
  EXPECT_TRUE(Same_Pairs(A, Int_Matrix({{1, -5}, {0, 2}, {0, 0}})));

  auto Z = Rational_Matrix_Type(2, 3);
  Rational_Row_Echelon(Z);
  EXPECT_TRUE(Same_Pairs(Z, Rational_Matrix_Type(2, 3)));

  // A column without a pivot is skipped and does not use up a row. The pivot row becomes (0, 2,
  // -3), and taking it twice from (0, 4, 1) leaves 1 + 6 = 7.
  auto B = Int_Matrix({{0, 4, 1}, {0, -2, 3}});
  Rational_Row_Echelon(B);
  EXPECT_TRUE(Same_Pairs(B, Int_Matrix({{0, 2, -3}, {0, 0, 7}})));
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, RowEchelonGivesUpOnAColumnThatCannotBeCleared) {
  // 1/0 cannot be eliminated by a finite pivot: the routine ends and says so.
  Rational_Matrix_Type A(2, 1);
  A(0, 0) = Q(1, 0);
  A(1, 0) = Q(3);
  Rational_Row_Echelon(A);
  // The finite 3 has already been moved to the top when the routine gives up, so after this error
  // the matrix is changed and not restored.
  EXPECT_TRUE(Is(A(0, 0), 3, 1));
  EXPECT_TRUE(Rational_Error());
  EXPECT_NE(Message().find("could not be cleared"), std::string::npos);
}

TEST_F(Rational, RowEchelonWithTransformRecordsTheRowOperations) {
  std::mt19937 gen(12345);
  for (int trial = 0; trial < 40; ++trial) {
    // The first 25 trials pass through every shape from 1x1 to 5x5, and the rest repeat some of
    // them with new elements.
    const std::int32_t m = 1 + trial % 5, n = 1 + (trial / 5) % 5;
    const auto A0 = Random_Int_Matrix(gen, m, n, -6, 6);
    auto A = A0;
    auto T = Rational_Unit_Matrix(m);
    Rational_Row_Echelon_With_Transform(A, T);
    // T starts as the unit matrix and receives the same row operations as A, so multiplying it by
    // the original must reproduce the echelon form.
    EXPECT_TRUE(Rational_Matrices_Equal(Rational_Matrix_Product(T, A0), A));
    auto E = A0;
    Rational_Row_Echelon(E);
    EXPECT_TRUE(Same_Pairs(E, A));
    // Echelon shape: each pivot positive and to the right of the one above, zeros below.
    std::int32_t last = -1;
    for (std::int32_t i = 0; i < m; ++i) {
      std::int32_t p = 0;
      while (p < n && A(i, p).Numerator == 0) ++p;
      // After a zero row, last becomes n. No column index can exceed that, so any later non-zero
      // row fails the check: zero rows must come last.
      if (p == n) {
        last = n;
        continue;
      }
      EXPECT_GT(p, last);
      EXPECT_GT(A(i, p).Numerator, 0);
      last = p;
    }
  }
  EXPECT_FALSE(Rational_Error());

  // T must have as many rows as A. A mismatch is reported before any row operation, so A keeps its
  // elements.
  auto A = Int_Matrix({{1, 2}});
  auto T = Rational_Unit_Matrix(2);
  Rational_Row_Echelon_With_Transform(A, T);
  EXPECT_TRUE(Rational_Error());
  EXPECT_TRUE(Same_Pairs(A, Int_Matrix({{1, 2}})));
}

TEST_F(Rational, Rank) {
  struct Case {
    Rational_Matrix_Type A;
    std::int32_t rank;
  };
  const Case cases[] = {{Int_Matrix({{1, 2}, {2, 4}}), 1},
                        {Rational_Unit_Matrix(3), 3},
                        {Rational_Matrix_Type(2, 0), 0},
                        {Rational_Matrix_Type(0, 3), 0},
                        {Int_Matrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 2},
                        {Int_Matrix({{0, 0}, {0, 0}}), 0},
                        {Int_Matrix({{2, 1, 0}, {0, 0, 3}}), 2}};
  for (const Case& c : cases) {
    // Starting from -1, which is no possible rank, shows that the function sets its output even
    // for empty matrices.
    std::int32_t rank = -1;
    const auto copy = c.A;
    Rational_Rank(c.A, rank);
    EXPECT_EQ(rank, c.rank);
    EXPECT_TRUE(Same_Pairs(c.A, copy));
  }
}

TEST_F(Rational, SmithNormalFormExamples) {
  // The function yields P * A * Q_ = D, with the row operations gathered in P and the column
  // operations in Q_. A variable named Q would hide the helper function Q.
  Rational_Matrix_Type D, P, Q_;
  // This input is already diagonal and stays so. The diagonal elements need not divide one
  // another: 2 and 3 are not turned into 1 and 6.
  Rational_SmithNormalForm(Int_Matrix({{2, 0}, {0, 3}}), 2, 2, D, P, Q_);
  EXPECT_TRUE(Same_Pairs(D, Int_Matrix({{2, 0}, {0, 3}})));
  EXPECT_TRUE(Same_Pairs(P, Rational_Unit_Matrix(2)));
  EXPECT_TRUE(Same_Pairs(Q_, Rational_Unit_Matrix(2)));

  // The exchange is done on rows, so it shows in P while Q_ remains the unit matrix.
  Rational_SmithNormalForm(Int_Matrix({{0, 1}, {1, 0}}), 2, 2, D, P, Q_);
  EXPECT_TRUE(Same_Pairs(D, Rational_Unit_Matrix(2)));
  EXPECT_TRUE(Same_Pairs(P, Int_Matrix({{0, 1}, {1, 0}})));
  EXPECT_TRUE(Same_Pairs(Q_, Rational_Unit_Matrix(2)));

  // Twice the first column is taken from the second to clear the 2, and Q_ records this as -2
  // above its diagonal.
  Rational_SmithNormalForm(Int_Matrix({{1, 2}}), 1, 2, D, P, Q_);
  EXPECT_TRUE(Same_Pairs(D, Int_Matrix({{1, 0}})));
  EXPECT_TRUE(Same_Pairs(P, Int_Matrix({{1}})));
  EXPECT_TRUE(Same_Pairs(Q_, Int_Matrix({{1, -2}, {0, 1}})));

  // Diagonal elements are made non-negative, and the change of sign is recorded in P.
  Rational_SmithNormalForm(Int_Matrix({{-2}}), 1, 1, D, P, Q_);
  EXPECT_TRUE(Same_Pairs(D, Int_Matrix({{2}})));
  EXPECT_TRUE(Same_Pairs(P, Int_Matrix({{-1}})));
  EXPECT_TRUE(Same_Pairs(Q_, Int_Matrix({{1}})));
  EXPECT_FALSE(Rational_Error());

  // With no rows there is nothing to eliminate, yet Q_ must still be the unit matrix of order 2
  // for later products to work.
  Rational_SmithNormalForm(Rational_Matrix_Type(0, 2), 0, 2, D, P, Q_);
  EXPECT_EQ(D.Rows, 0);
  EXPECT_TRUE(Same_Pairs(Q_, Rational_Unit_Matrix(2)));
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, SmithNormalFormDiagonalisesExactlyWithUnimodularTransforms) {
  std::mt19937 gen(2024);
  // Matrices of the sizes and element ranges of lattice and operator work: up to 5 x 5
  // with small elements, up to 3 x 3 with larger ones.
  for (int trial = 0; trial < 300; ++trial) {
    const std::int32_t size = trial < 150 ? 5 : 3;
    const std::int32_t m = 1 + trial % size, n = 1 + (trial / size) % size;
    const int range = trial < 150 ? 9 : 40;
    const auto A = Random_Int_Matrix(gen, m, n, -range, range);
    Rational_Matrix_Type D, P, Q_;
    Rational_SmithNormalForm(A, m, n, D, P, Q_);
    // An ASSERT, because the exact checks below mean nothing once a result has been cut to the
    // 64-bit range.
    ASSERT_FALSE(Rational_Error()) << Message();
    EXPECT_TRUE(Rational_Is_Diagonal_Matrix(D));
    EXPECT_TRUE(Rational_Matrices_Equal(Rational_Matrix_Product(Rational_Matrix_Product(P, A), Q_), D)) << trial;
    std::int32_t rank = 0, nonzero = 0;
    Rational_Rank(A, rank);
    for (std::int32_t i = 0; i < std::min(m, n); ++i) {
      EXPECT_GE(D(i, i).Numerator, 0);
      if (D(i, i).Numerator != 0) ++nonzero;
    }
    // Invertible transforms do not change the rank, so the number of non-zero diagonal elements
    // must equal the rank found independently by row reduction.
    EXPECT_EQ(nonzero, rank);
    // P and Q are integral with determinant +1 or -1: their inverses are integral too,
    // so D holds the lattice invariants of A.
    EXPECT_TRUE(Rational_Is_Integer_Matrix(P)) << trial;
    EXPECT_TRUE(Rational_Is_Integer_Matrix(Q_)) << trial;
    EXPECT_TRUE(Rational_Is_Integer_Matrix(D)) << trial;
    for (const auto* T : {&P, &Q_}) {
      // The determinant may come back unreduced, so it is reduced before its denominator is
      // compared with 1.
      const RATIONAL det = Rational_Reduce(Rational_Determinant(*T));
      EXPECT_TRUE(det.Denominator == 1 && (det.Numerator == 1 || det.Numerator == -1)) << trial;
    }
  }
}

TEST_F(Rational, SmithNormalFormOfAMatrixWithoutUnitPivot) {
  // No element divides the others: rational eliminations would divide by 4 and 6.
  Rational_Matrix_Type D, P, Q_;
  const auto A = Int_Matrix({{4, 6}, {6, 4}});
  Rational_SmithNormalForm(A, 2, 2, D, P, Q_);
  ASSERT_FALSE(Rational_Error()) << Message();
  EXPECT_TRUE(Rational_Matrices_Equal(Rational_Matrix_Product(Rational_Matrix_Product(P, A), Q_), D));
  EXPECT_TRUE(Rational_Is_Integer_Matrix(P));
  EXPECT_TRUE(Rational_Is_Integer_Matrix(Q_));
  // |det A| = 20 is the product of the diagonal; the gcd of the elements, 2, is one of them.
  const RATIONAL product = Rational_Multiply(D(0, 0), D(1, 1));
  // Written as a product to compare by value without relying on the denominator of the result. The
  // determinant is 4*4 - 6*6 = -20, and its sign is lost because the diagonal is non-negative.
  EXPECT_EQ(product.Numerator, 20 * product.Denominator);
  // The order on the diagonal is not fixed: 2 may stand in either place, with 10 in the other.
  EXPECT_TRUE(Rational_Equal(D(0, 0), Q(2)) || Rational_Equal(D(1, 1), Q(2)));
}

TEST_F(Rational, SmithNormalFormUsesTheGivenShape) {
  Rational_Matrix_Type D, P, Q_;
  // The leading 1 x 2 block of a 2 x 3 matrix.
  Rational_SmithNormalForm(Int_Matrix({{1, 2, 9}, {9, 9, 9}}), 1, 2, D, P, Q_);
  EXPECT_FALSE(Rational_Error());
  // The nines lie outside the requested block, so any of them being read would show up in D.
  EXPECT_TRUE(Same_Pairs(D, Int_Matrix({{1, 0}})));
  // The requested shape may be smaller than the matrix but not larger; two rows are asked of a
  // matrix that has one.
  Rational_SmithNormalForm(Int_Matrix({{1, 2}}), 2, 2, D, P, Q_);
  EXPECT_TRUE(Rational_Error());
  EXPECT_NE(Message().find("Rational_SmithNormalForm"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Determinant and inverses
// ---------------------------------------------------------------------------

TEST_F(Rational, DeterminantExamples) {
  Rational_Matrix_Type A(2, 2);
  A(0, 0) = Q(1, 2);
  A(0, 1) = Q(1, 3);
  A(1, 0) = Q(1, 4);
  A(1, 1) = Q(1, 5);
  // 1/2*1/5 - 1/3*1/4 = 1/10 - 1/12 = 1/60.
  EXPECT_TRUE(Is(Rational_Determinant(A), 1, 60));
  Rational_Matrix_Type one(1, 1);
  // For order 1 the element is returned as stored, so a determinant is not certain to be in lowest
  // terms. Compare it by value or reduce it first.
  one(0, 0) = Q(2, 4);
  EXPECT_TRUE(Is(Rational_Determinant(one), 2, 4));
  // The empty matrix gives 0/1 here, not the 1 that is customary in mathematics, and this raises
  // no error.
  EXPECT_TRUE(Is(Rational_Determinant(Rational_Matrix_Type(0, 0)), 0, 1));
  EXPECT_TRUE(Is(Rational_Determinant(Rational_Unit_Matrix(3)), 1, 1));
  EXPECT_TRUE(Is(Rational_Determinant(Int_Matrix({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}})), -1, 1));
  EXPECT_TRUE(Is(Rational_Determinant(Int_Matrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}})), -3, 1));
  EXPECT_FALSE(Rational_Error());
  EXPECT_TRUE(Is(Rational_Determinant(Rational_Matrix_Type(2, 3)), 0, 1));
  EXPECT_TRUE(Rational_Error());
}

TEST_F(Rational, DeterminantOfAProductIsTheProductOfDeterminants) {
  std::mt19937 gen(77);
  for (std::int32_t n = 1; n <= 10; ++n) {  // orders above 8 are eliminated, not expanded
    auto A = Random_Int_Matrix(gen, n, n, -3, 3);
    auto B = Random_Int_Matrix(gen, n, n, -3, 3);
    // Halving makes the elements of B true fractions, some with denominator 2, so the elimination
    // is tested on more than integers.
    for (auto& x : B.Elements) x = Rational_Divide_Int(x, 2);
    const RATIONAL dA = Rational_Determinant(A), dB = Rational_Determinant(B);
    const RATIONAL dAB = Rational_Determinant(Rational_Matrix_Product(A, B));
    EXPECT_TRUE(Rational_Equal(dAB, Rational_Multiply(dA, dB))) << "order " << n;
  }
  // A triangular 10 x 10 matrix: the product of its diagonal.
  Rational_Matrix_Type T(10, 10);
  RATIONAL expected{1, 1};
  for (std::int32_t i = 0; i < 10; ++i) {
    // The diagonal elements are (2i + 1)/2, so the expected value is 1*3*5*...*19 over 2^10. At
    // order 10 this goes through elimination, and the upper elements must have no influence.
    for (std::int32_t j = i; j < 10; ++j) T(i, j) = Q(i + j + 1, 2);
    expected = Rational_Multiply(expected, T(i, i));
  }
  EXPECT_TRUE(Rational_Equal(Rational_Determinant(T), expected));
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, ReciprocalKeepsTheSignWhereItWas) {
  // Zero has no reciprocal and gives 0/1. Otherwise the two fields change places without
  // reduction, so -3/4 becomes 4/-3 with a negative denominator.
  EXPECT_TRUE(Is(Rational_Reciprocal(Q(0, 7)), 0, 1));
  EXPECT_TRUE(Is(Rational_Reciprocal(Q(5)), 1, 5));
  EXPECT_TRUE(Is(Rational_Reciprocal(Q(-3, 4)), 4, -3));
}

TEST_F(Rational, GaussJordanInverseExamples) {
  Rational_Matrix_Type B;
  Rational_Gauss_Jordan_Inverse(Int_Matrix({{1, 2}, {3, 4}}), B);
  Rational_Matrix_Type E(2, 2);
  E(0, 0) = Q(-2);
  E(0, 1) = Q(1);
  E(1, 0) = Q(3, 2);
  E(1, 1) = Q(-1, 2);
  EXPECT_TRUE(Rational_Matrices_Equal(B, E));

  // The zeros on the diagonal force the routine to look for its pivots elsewhere.
  Rational_Gauss_Jordan_Inverse(Int_Matrix({{0, 1}, {1, 0}}), B);
  EXPECT_TRUE(Rational_Matrices_Equal(B, Int_Matrix({{0, 1}, {1, 0}})));

  Rational_Gauss_Jordan_Inverse(Int_Matrix({{1, -1}, {1, 1}}), B);
  E(0, 0) = Q(1, 2);
  E(0, 1) = Q(1, 2);
  E(1, 0) = Q(-1, 2);
  E(1, 1) = Q(1, 2);
  EXPECT_TRUE(Rational_Matrices_Equal(B, E));

  // The unreduced reciprocal reaches the result as 1/-2, which is why the other inverses here are
  // compared by value and not by stored pair.
  Rational_Gauss_Jordan_Inverse(Int_Matrix({{-2}}), B);
  ASSERT_EQ(B.Elements.size(), 1u);
  EXPECT_TRUE(Is(B(0, 0), 1, -2));

  // A singular matrix raises no error. The pivot 4 is inverted to 1/4, the remainder 1 - 2*2/4 is
  // 0, and the other elements end as zero, so the result is not an inverse. Callers must check the
  // determinant beforehand, as the next test does.
  Rational_Gauss_Jordan_Inverse(Int_Matrix({{1, 2}, {2, 4}}), B);
  E = Rational_Matrix_Type(2, 2);
  E(1, 1) = Q(1, 4);
  EXPECT_TRUE(Rational_Matrices_Equal(B, E));
  EXPECT_FALSE(Rational_Error());

  // The 9 is a marker: after the shape error B must still hold it.
  B = Int_Matrix({{9}});
  Rational_Gauss_Jordan_Inverse(Rational_Matrix_Type(2, 3), B);
  EXPECT_TRUE(Rational_Error());
  EXPECT_TRUE(Same_Pairs(B, Int_Matrix({{9}})));
}

TEST_F(Rational, GaussJordanInverseIsExact) {
  std::mt19937 gen(99);
  int inverted = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const std::int32_t n = 1 + trial % 6;
    const auto A = Random_Int_Matrix(gen, n, n, -5, 5);
    // Singular matrices have no inverse to check. Skipping them could empty the test, so the count
    // at the end requires more than 30 real inversions.
    if (Rational_Determinant(A).Numerator == 0) continue;
    Rational_Matrix_Type B;
    Rational_Gauss_Jordan_Inverse(A, B);
    EXPECT_TRUE(Rational_Matrices_Equal(Rational_Matrix_Product(A, B), Rational_Unit_Matrix(n)));
    EXPECT_TRUE(Rational_Matrices_Equal(Rational_Matrix_Product(B, A), Rational_Unit_Matrix(n)));
    ++inverted;
  }
  EXPECT_GT(inverted, 30);
  EXPECT_FALSE(Rational_Error());
}

TEST_F(Rational, InverseThroughDoublePrecision) {
  Rational_Matrix_Type B;
  // Set beforehand to show that this inverse clears an old error itself, so the flag afterwards
  // describes this call alone.
  Set_Rational_Error("an earlier failure");
  Rational_Inverse_Matrix(Int_Matrix({{2, 0}, {0, 4}}), B);
  EXPECT_FALSE(Rational_Error());
  Rational_Matrix_Type E(2, 2);
  E(0, 0) = Q(1, 2);
  E(1, 1) = Q(1, 4);
  EXPECT_TRUE(Same_Pairs(B, E));

  // Operators of crystallography: exact inverses with small denominators.
  std::mt19937 gen(5);
  for (int trial = 0; trial < 30; ++trial) {
    const std::int32_t n = 1 + trial % 4;
    auto A = Random_Int_Matrix(gen, n, n, -2, 2);
    const RATIONAL det = Rational_Determinant(A);
    // Elements of the inverse are integers divided by the determinant, so their denominators are
    // at most 12. That is far below the limit of 999, and the fractions can be recovered exactly
    // from doubles.
    if (det.Numerator == 0 || std::llabs(det.Numerator) > 12) continue;
    Rational_Inverse_Matrix(A, B);
    ASSERT_FALSE(Rational_Error());
    EXPECT_TRUE(Rational_Matrices_Equal(Rational_Matrix_Product(A, B), Rational_Unit_Matrix(n)));
  }

  Rational_Inverse_Matrix(Int_Matrix({{1001}}), B);
  // An element lost to the denominator limit raises no error. Where determinants may exceed the
  // limit, multiply back to check the result, or use the exact Gauss-Jordan routine.
  EXPECT_FALSE(Rational_Error());
  ASSERT_EQ(B.Elements.size(), 1u);
  EXPECT_TRUE(Is(B(0, 0), 0, 1));  // 1/1001 needs a denominator above 999
}

TEST_F(Rational, InverseFailures) {
  // The 7 is a marker that must survive both failures. Unlike the Gauss-Jordan routine, this
  // inverse reports a singular matrix and leaves B as it was.
  Rational_Matrix_Type B = Int_Matrix({{7}});
  Rational_Inverse_Matrix(Int_Matrix({{1, 2}, {2, 4}}), B);
  EXPECT_TRUE(Rational_Error());
  EXPECT_EQ(Message(), "Singular Matrix!");
  EXPECT_EQ(Rational_Error_Text().size(), 132u);
  EXPECT_TRUE(Same_Pairs(B, Int_Matrix({{7}})));

  Clear_Rational_Error();
  Rational_Inverse_Matrix(Rational_Matrix_Type(2, 3), B);
  EXPECT_TRUE(Rational_Error());
  EXPECT_EQ(Message(), "Error: the provided matrix is not square!");
  EXPECT_TRUE(Same_Pairs(B, Int_Matrix({{7}})));

  // A square matrix clears the flag but keeps the old message.
  Rational_Inverse_Matrix(Rational_Unit_Matrix(2), B);
  // The message therefore means something only while Rational_Error() is true; read the flag
  // first.
  EXPECT_FALSE(Rational_Error());
  EXPECT_EQ(Message(), "Error: the provided matrix is not square!");
  EXPECT_TRUE(Same_Pairs(B, Rational_Unit_Matrix(2)));
}

}  // namespace
}  // namespace orvl
