// Tests of the general-mathematics module: closed forms, identities
// (A A^-1 = I, U S V^T = A, eigen-equations) and published function values.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"

using namespace orvl;

namespace {

/// Restores the module tolerances and error state around each test.
class Maths : public ::testing::Test {
 protected:
  // Brings the module's shared state to one starting point. Reset_Tolerance_sp restores the single
  // tolerance alone, so the double tolerance has to be set here by hand to 1.0e-12, the value
  // InitialStateAndToleranceAccessors expects. The error state is cleared too, because several
  // functions tested below leave the flag of an earlier failure standing and a leftover flag would
  // fail the next EXPECT_FALSE(Maths_Error()).
  void SetUp() override {
    Reset_Tolerance_sp();
    Set_Tolerance_dp(1.0e-12);
    Clear_Maths_Error();
  }
  // Runs the same three steps again after each test, so that a tolerance left at an odd value does
  // not outlive its test: QLIterationLimitIsReported leaves the double tolerance at -1.0, and
  // LimitsZeroAndDiagonalTests leaves the single one at 1.0.
  void TearDown() override { SetUp(); }
};

// The stored error text is filled with blanks to 150 characters, so a comparison with a literal
// needs the tail taken off. Blanks at the front stay, which is why some expected messages below
// begin with a space (" Too many iterations in TQLI1") and others do not. A cleared text, all
// blanks, comes back empty.
std::string Trimmed_Message() {
  std::string s = Maths_Error_Text();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Plain row-by-column product, used to check factors, inverses and transforms independently of the
// library's own algorithms. The caller must see to it that a.Columns equals b.Rows; it is not
// tested here. The sum is formed in T, so integer products are exact and can be compared with
// EXPECT_EQ, while float products carry single-precision rounding and need a tolerance.
template <typename T>
Matrix_Type<T> Product(const Matrix_Type<T>& a, const Matrix_Type<T>& b) {
  Matrix_Type<T> c(a.Rows, b.Columns);
  for (std::int32_t i = 0; i < a.Rows; ++i)
    for (std::int32_t j = 0; j < b.Columns; ++j) {
      // The empty braces give zero for every T used here, integers, reals and complex numbers
      // alike; without them the sum would start from an indeterminate value.
      T s{};
      for (std::int32_t k = 0; k < a.Columns; ++k) s += a(i, k) * b(k, j);
      c(i, j) = s;
    }
  return c;
}

// The largest |m(i, j) - delta(i, j)| over all elements, returned as a double whatever T is;
// std::abs makes it the modulus for complex elements. A matrix without elements gives 0. The shape
// is not tested, so a rectangular m is compared with ones on its leading diagonal and zeros
// elsewhere.
template <typename T>
double Max_Deviation_From_Identity(const Matrix_Type<T>& m) {
  double d = 0.0;
  for (std::int32_t i = 0; i < m.Rows; ++i)
    for (std::int32_t j = 0; j < m.Columns; ++j)
      d = std::max(d, static_cast<double>(std::abs(m(i, j) - T(i == j ? 1 : 0))));
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tolerances, degree trigonometry, scalar tests
// ---------------------------------------------------------------------------
TEST_F(Maths, InitialStateAndToleranceAccessors) {
  EXPECT_EQ(Get_Tolerance_sp(), 1.0e-5f);
  // 1.0e-5 has no exact binary form; the nearest float is 9.99999975e-6 to nine digits, so this
  // line and the one before pin the same stored value.
  EXPECT_FLOAT_EQ(Get_Tolerance_sp(), 9.99999975e-6f);
  EXPECT_EQ(Get_Tolerance_dp(), 1.0e-12);
  EXPECT_FALSE(Maths_Error());
  // A cleared text is 150 blanks and not an empty string, so code that looks for "no message" must
  // test for blanks or read the flag.
  EXPECT_EQ(Maths_Error_Text(), std::string(150, ' '));
  Set_Tolerance_sp(-3.0f);  // taken unchanged
  EXPECT_EQ(Get_Tolerance_sp(), -3.0f);
  Set_Tolerance_dp(1.0e-6);
  Reset_Tolerance_sp();
  EXPECT_EQ(Get_Tolerance_sp(), 1.0e-5f);
  EXPECT_EQ(Get_Tolerance_dp(), 1.0e-6);  // no reset of the double tolerance
}

// Sets an error first, so that both the flag and the text have something to lose. The text must
// return to its full length of blanks, which Trimmed_Message and the length check in
// DebyeErrorsAndStickyFlag rely on.
TEST_F(Maths, InitMathsErrorClearsFlagAndBlanksText) {
  Set_Maths_Error("something");
  Clear_Maths_Error();
  EXPECT_FALSE(Maths_Error());
  EXPECT_EQ(Maths_Error_Text(), std::string(150, ' '));
}

TEST_F(Maths, DegreeTrigonometry) {
  EXPECT_EQ(Sin_Deg_sp(30.0f), 0.5f);
  // The cosine of 90 degrees is expected as 6.123e-17 and not 0: that is the cosine of pi/2
  // rounded to a double. Had the angle been turned into radians in single precision, the result
  // would be about -4.4e-8, far outside the bound, so this line holds the single variant to a
  // double-precision conversion.
  EXPECT_NEAR(Cos_Deg_sp(90.0f), 6.123e-17f, 1e-19f);
  EXPECT_NE(Cos_Deg_dp(90.0), 0.0);
  EXPECT_NEAR(Cos_Deg_dp(60.0), 0.5, 1e-15);
  EXPECT_NEAR(Tan_Deg_dp(45.0), 1.0, 1e-15);
  EXPECT_NEAR(Tan_Deg_sp(45.0f), 1.0f, 1e-7f);
  EXPECT_NEAR(Sin_Deg_dp(-270.0), 1.0, 1e-15);

  // 1.0000001f is the float just above 1, a value that rounding easily makes out of a cosine.
  // std::acos would return NaN for it; the functions here clamp instead, to 0 degrees above 1 and
  // 180 below -1, and the inverse sine to 90 and -90. The clamp holds for any excess, as -1.5 and
  // 2.0 show, so a wrong argument gives an end value and no error.
  EXPECT_EQ(Acos_Deg_sp(1.0000001f), 0.0f);
  EXPECT_EQ(Acos_Deg_sp(-1.5f), 180.0f);
  EXPECT_EQ(Acos_Deg_dp(1.0), 0.0);
  EXPECT_NEAR(Acos_Deg_dp(-1.0), 180.0, 1e-12);
  EXPECT_NEAR(Acos_Deg_sp(0.5f), 60.0f, 1e-4f);
  EXPECT_EQ(Asin_Deg_dp(2.0), 90.0);
  EXPECT_EQ(Asin_Deg_dp(-2.0), -90.0);
  EXPECT_EQ(Asin_Deg_sp(-1.0000001f), -90.0f);
  EXPECT_NEAR(Asin_Deg_sp(0.5f), 30.0f, 1e-4f);
  EXPECT_NEAR(Atan_Deg_dp(1.0), 45.0, 1e-12);
  EXPECT_NEAR(Atan_Deg_sp(-1.0f), -45.0f, 1e-5f);
  // Both signs decide the quadrant: y = 1, x = -1 gives 135 degrees, where the plain arc tangent
  // of y/x would give -45. The range ends at +180, reached for y = 0 with a negative x.
  EXPECT_EQ(Atan2_Deg_sp(1.0f, -1.0f), 135.0f);
  EXPECT_NEAR(Atan2_Deg_dp(-1.0, -1.0), -135.0, 1e-12);
  EXPECT_NEAR(Atan2_Deg_dp(0.0, -1.0), 180.0, 1e-12);
}

// A case lists y before x, the order of the arguments of Polar_Angle_sp and Polar_Angle_dp,
// followed by the angle in degrees.
TEST_F(Maths, PolarAngle) {
  struct Case {
    double y, x, degrees;
  };
  // The pairs with small components show the zero threshold. For (2e-5, 5e-6) the true angle is
  // about 76 degrees, but x counts as zero, so y alone decides and gives 90. For (5e-6, 5e-6) both
  // count as zero and the angle is 0, not 45. The double variant must give the same, although the
  // fixture sets the double tolerance to 1.0e-12, so its threshold here is not that tolerance.
  const Case cases[] = {{0, 0, 0},        {1, 0, 90},      {0, -1, 180},   {-1, 0, -90},
                        {2e-5, 5e-6, 90}, {5e-6, 5e-6, 0}, {1, 1, 45},     {1, -1, 135},
                        {-1, -1, -135},   {-1, 1, -45},    {1, 2, 26.565051177077990}};
  for (const Case& c : cases) {
    float as;
    double ad;
    // The trailing true asks for degrees. Without it the angle comes in radians, as the third call
    // of the loop checks through Deg_To_Rad. The result is returned through the third argument,
    // which may be uninitialised on entry.
    Polar_Angle_sp(static_cast<float>(c.y), static_cast<float>(c.x), as, true);
    Polar_Angle_dp(c.y, c.x, ad, true);
    EXPECT_NEAR(as, c.degrees, 2e-5) << c.y << " " << c.x;
    EXPECT_NEAR(ad, c.degrees, 1e-12) << c.y << " " << c.x;
    Polar_Angle_dp(c.y, c.x, ad);
    EXPECT_NEAR(ad, c.degrees * Deg_To_Rad, 1e-14) << "radians";
  }
}

// The bound belongs to the negligible side: a magnitude equal to the tolerance of 1.0e-5 passes
// and 1.1e-5 does not. NaN counts as negligible, as it does in a test of the form !(|x| >
// tolerance), since every ordered comparison with NaN is false; a caller that must tell NaN from
// zero needs a test of its own.
TEST_F(Maths, NegligibleTests) {
  EXPECT_TRUE(Is_Negligible_sp(-1.0e-5f));
  EXPECT_FALSE(Is_Negligible_sp(1.1e-5f));
  EXPECT_TRUE(Is_Negligible_sp(std::numeric_limits<float>::quiet_NaN()));
  // The modulus is judged, not the parts one by one. (3e-6, 4e-6) has modulus 5e-6 and passes;
  // (6e-6, 9e-6) has both parts below 1.0e-5 but a modulus of about 1.08e-5, and fails.
  EXPECT_TRUE(Is_Negligible_Complex({3e-6f, 4e-6f}));
  EXPECT_FALSE(Is_Negligible_Complex({6e-6f, 9e-6f}));
  // The tolerance is read at the time of the call: after it is raised to 0.01, the value 0.005
  // becomes negligible at once.
  Set_Tolerance_sp(0.01f);
  EXPECT_TRUE(Is_Negligible_sp(0.005f));
}

TEST_F(Maths, IntegralTests) {
  // A value is integral when it lies within the single tolerance of a whole number: 2.000005 is
  // 5e-6 away and passes, 2.00002 is 2e-5 away and fails.
  EXPECT_TRUE(Is_Integral_Value(2.000005f));
  EXPECT_FALSE(Is_Integral_Value(2.00002f));
  EXPECT_TRUE(Is_Integral_Value(-3.0f));
  EXPECT_TRUE(Is_Integral_Value(-2.5f + 0.5f));
  EXPECT_FALSE(Is_Integral_Value(0.5f));
  // 3.0e9 is a whole number, yet it is refused because it does not fit a 32-bit integer. An
  // accepted value can therefore be converted to std::int32_t without overflow.
  EXPECT_FALSE(Is_Integral_Value(3.0e9f));
  Set_Tolerance_sp(0.001f);
  EXPECT_TRUE(Is_Integral_Value(2.0004f));
  Reset_Tolerance_sp();
  EXPECT_FALSE(Is_Integral_Value(2.0004f));

  // 16777217 is 2^24 + 1, the first whole number a float cannot hold. The next two values are
  // judged with the double tolerance of 1.0e-12: 1e-10 away from 3 is too far, 1e-13 is near
  // enough.
  EXPECT_TRUE(Is_Integral_Value_dp(16777217.0));
  EXPECT_FALSE(Is_Integral_Value_dp(3.0000000001));
  EXPECT_TRUE(Is_Integral_Value_dp(3.0000000000001));
  EXPECT_FALSE(Is_Integral_Value_dp(3.0e9));
  // The limits are those of a 32-bit integer: -2^31 is accepted, while 2^31 is one too many. NaN
  // and infinity are refused, so NaN is negligible to Is_Negligible_sp but not integral here.
  EXPECT_TRUE(Is_Integral_Value_dp(-2147483648.0));
  EXPECT_FALSE(Is_Integral_Value_dp(2147483648.0));
  EXPECT_FALSE(Is_Integral_Value_dp(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(Is_Integral_Value(std::numeric_limits<float>::infinity()));

  // An empty vector and, further down, an empty matrix are integral, since no element speaks
  // against it. One failing element is enough to refuse the whole, wherever it stands.
  EXPECT_TRUE(Is_Integral_Vector(std::vector<float>{}));
  EXPECT_TRUE(Is_Integral_Vector(std::vector<float>{1.0f, -2.0f, 3.000001f}));
  EXPECT_FALSE(Is_Integral_Vector(std::vector<float>{1.0f, 0.5f}));
  EXPECT_TRUE(Is_Integral_Vector_dp(std::vector<double>{1.0, 1e6}));
  // The excess of 1e-9 would pass with the single tolerance; the double variants use the double
  // one, 1.0e-12, and refuse it.
  EXPECT_FALSE(Is_Integral_Vector_dp(std::vector<double>{1.0, 1.0 + 1e-9}));
  EXPECT_FALSE(Is_Integral_Matrix(Real_Matrix_Type{{1, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}}));
  EXPECT_TRUE(Is_Integral_Matrix(std::array<std::array<float, 3>, 3>{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_TRUE(Is_Integral_Matrix(Real_Matrix_Type{}));
  EXPECT_TRUE(Is_Integral_Matrix_dp(Double_Matrix_Type{{2, 3}}));
  EXPECT_FALSE(Is_Integral_Matrix_dp(Double_Matrix_Type{{2, 3.25}}));
}

// ---------------------------------------------------------------------------
// LU decomposition, determinants, inverses
// ---------------------------------------------------------------------------
TEST_F(Maths, LuOfOrderZeroAndIdentity) {
  // Parity and singular start with values that differ from the expected ones, so the test fails if
  // the decomposition of an empty matrix returns without writing them. An order of zero counts as
  // regular with parity 1, in line with the determinant of 1 that
  // DeterminantOfLeadingBlockAndBadOrder expects for order 0.
  Double_Matrix_Type empty;
  double parity = 0.0;
  bool singular = true;
  std::vector<std::int32_t> indx;
  LU_Decomposition_dp(empty, parity, singular, indx);
  EXPECT_EQ(parity, 1.0);
  EXPECT_FALSE(singular);

  Double_Matrix_Type id = Identity_Matrix<double>(4);
  Double_Matrix_Type f = id;
  LU_Decomposition_dp(f, parity, singular, indx);
  EXPECT_EQ(f, id);
  EXPECT_EQ(parity, 1.0);
  EXPECT_FALSE(singular);
  // The pivot rows count from 1, and an entry equal to its own position means that no exchange was
  // made at that step.
  EXPECT_EQ(indx, (std::vector<std::int32_t>{1, 2, 3, 4}));
  double det;
  Determinant_dp(id, 4, det);
  EXPECT_EQ(det, 1.0);
  Double_Matrix_Type inv;
  Invert_Matrix_dp(id, inv, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(inv, id);
}

// The first column has its pivot in row 2, so step 1 exchanges the rows and records 2; step 2
// finds its pivot in place and records 2 again. indx is thus a list of exchanges to be made in
// order, not a permutation of the rows. One exchange makes the parity -1, and the determinant is
// the parity times the diagonal of the factors, -1 * 1 * 1 = -1.
TEST_F(Maths, LuOfExchangeMatrix) {
  const Real_Matrix_Type p{{0, 1}, {1, 0}};
  Real_Matrix_Type f = p;
  float parity;
  bool singular;
  std::vector<std::int32_t> indx;
  LU_Decomposition_sp(f, parity, singular, indx);
  EXPECT_EQ(indx, (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(parity, -1.0f);
  EXPECT_FALSE(singular);
  float det;
  Determinant_sp(p, 2, det);
  EXPECT_FLOAT_EQ(det, -1.0f);
  Real_Matrix_Type inv;
  Invert_Matrix_sp(p, inv, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(inv, p);
}

// A row of zeros is found before anything is eliminated: the matrix comes back as it went in, the
// parity is 1 and indx reads 1, 2, 3 in place of the 9s it was filled with. The determinant is set
// to 0, not left at 5. Invert_Matrix_dp marks the matrix singular and returns a copy of it, so its
// output must not be used as an inverse without a look at the flag.
TEST_F(Maths, LuOfZeroRowLeavesMatrixUnchanged) {
  const Double_Matrix_Type a{{1, 2, 3}, {0, 0, 0}, {4, 5, 7}};
  Double_Matrix_Type f = a;
  double parity = 7.0;
  bool singular = false;
  std::vector<std::int32_t> indx(3, 9);
  LU_Decomposition_dp(f, parity, singular, indx);
  EXPECT_TRUE(singular);
  EXPECT_EQ(f, a);
  EXPECT_EQ(parity, 1.0);
  EXPECT_EQ(indx, (std::vector<std::int32_t>{1, 2, 3}));
  double det = 5.0;
  Determinant_dp(a, 3, det);
  EXPECT_EQ(det, 0.0);
  Double_Matrix_Type inv;
  Invert_Matrix_dp(a, inv, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(inv, a);
}

TEST_F(Maths, LuOfSingularMatrixReplacesPivot) {
  Real_Matrix_Type f{{1, 1}, {1, 1}};
  float parity;
  bool singular;
  std::vector<std::int32_t> indx;
  LU_Decomposition_sp(f, parity, singular, indx);
  EXPECT_TRUE(singular);
  EXPECT_EQ(indx, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(parity, 1.0f);
  EXPECT_EQ(f(1, 0), 1.0f);
  EXPECT_EQ(f(1, 1), 1.0e-7f);
  float det = 3.0f;
  Determinant_sp(Real_Matrix_Type{{1, 1}, {1, 1}}, 2, det);
  EXPECT_EQ(det, 0.0f);
  Real_Matrix_Type inv;
  Invert_Matrix_sp(Real_Matrix_Type{{1, 1}, {1, 1}}, inv, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(inv, f);  // the factors
}

TEST_F(Maths, LuScaledPivoting) {
  // Scaled values of column 1 are 0.001 and 1: the second row is the first pivot row.
  Double_Matrix_Type f{{1, 1000}, {1, 1}};
  double parity;
  bool singular;
  std::vector<std::int32_t> indx;
  LU_Decomposition_dp(f, parity, singular, indx);
  EXPECT_EQ(indx, (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(parity, -1.0);
  // Both factors share one matrix: U on and above the diagonal, the multipliers of L below it, the
  // ones on the diagonal of L not stored. After the exchange the pivot row is (1, 1); the other
  // row, (1, 1000), has multiplier 1 and leaves 1000 - 1 * 1 = 999.
  EXPECT_EQ(f(0, 0), 1.0);
  EXPECT_EQ(f(0, 1), 1.0);
  EXPECT_EQ(f(1, 0), 1.0);
  EXPECT_EQ(f(1, 1), 999.0);
  // Equal scaled values: the upper row wins, no exchange.
  Double_Matrix_Type g{{2, 1}, {2, 1}};
  LU_Decomposition_dp(g, parity, singular, indx);
  EXPECT_EQ(indx[0], 1);
  EXPECT_EQ(parity, 1.0);
}

// Takes the packed factors apart, makes the recorded exchanges on a copy of the matrix, and asks
// that L times U equal that copy. This ties together the three things LU_Decomposition_dp returns:
// the factors, the pivot list and the parity.
TEST_F(Maths, LuFactorsReproducePermutedMatrix) {
  const Double_Matrix_Type a{{2, -1, 0, 3}, {4, 1, -2, 1}, {-6, 5, 1, 0}, {1, 1, 1, 1}};
  Double_Matrix_Type f = a;
  double parity;
  bool singular;
  std::vector<std::int32_t> indx;
  LU_Decomposition_dp(f, parity, singular, indx);
  ASSERT_FALSE(singular);
  Double_Matrix_Type l = Identity_Matrix<double>(4), u(4, 4);
  // Elements strictly below the diagonal go to l, which keeps its own ones on the diagonal; all
  // the others go to u. The conditional yields a reference, so the assignment writes into the
  // chosen matrix.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) (j < i ? l(i, j) : u(i, j)) = f(i, j);
  Double_Matrix_Type pa = a;
  double sign = 1.0;
  // The exchanges must be replayed in rising order, because each entry names a row as it stands
  // after the earlier exchanges. An entry counts from 1, hence the -1, and cannot lie above step
  // j, since the rows above are already finished. Counting the real exchanges must give the
  // returned parity.
  for (int j = 0; j < 4; ++j) {
    const int p = indx[j] - 1;
    EXPECT_GE(p, j);
    if (p != j) {
      sign = -sign;
      for (int k = 0; k < 4; ++k) std::swap(pa(j, k), pa(p, k));
    }
  }
  EXPECT_EQ(sign, parity);
  const Double_Matrix_Type lu = Product(l, u);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(lu(i, j), pa(i, j), 1e-13);
  double det;
  Determinant_dp(a, 4, det);
  EXPECT_NEAR(det, -120.0, 1e-12);  // expansion by cofactors
}

// The order picks the leading block: for order 2 only 2, 0, 0 and 3 count, which gives 6, and the
// 9s around them are ignored. An order larger than the matrix yields 0 and an order of 0 yields 1,
// the empty product. A result of 0 therefore does not tell a singular block from an order that
// does not fit.
TEST_F(Maths, DeterminantOfLeadingBlockAndBadOrder) {
  const Real_Matrix_Type a{{2, 0, 9}, {0, 3, 9}, {9, 9, 9}};
  float det;
  Determinant_sp(a, 2, det);
  EXPECT_FLOAT_EQ(det, 6.0f);
  Determinant_sp(a, 4, det);
  EXPECT_EQ(det, 0.0f);
  Determinant_sp(a, 0, det);
  EXPECT_EQ(det, 1.0f);
  Determinant_sp(Real_Matrix_Type{{-2}}, 1, det);
  EXPECT_FLOAT_EQ(det, -2.0f);
}

// The result is a real number, the square of the modulus, so the phase of the determinant is lost:
// the single element i, whose determinant is i, gives |i|^2 = 1.
TEST_F(Maths, ComplexDeterminantIsSquaredModulus) {
  float det;
  Determinant_C(Complex_Matrix_Type{{{0.0f, 1.0f}}}, 1, det);
  EXPECT_FLOAT_EQ(det, 1.0f);
  // det = (1+i)(2) - (i)(3-i) = 2+2i - 3i - 1 = 1 - i, |det|^2 = 2
  const Complex_Matrix_Type a{{{1, 1}, {0, 1}}, {{3, -1}, {2, 0}}};
  Determinant_C(a, 2, det);
  EXPECT_NEAR(det, 2.0f, 1e-5f);
}

// Both products are formed because each checks the other side: rounding may leave a matrix a
// better right inverse than left inverse. The fourth argument is optional, as the other calls
// show, and hands back the pivot list of the factorisation, one entry per row.
TEST_F(Maths, InverseTimesMatrixIsIdentity) {
  const Double_Matrix_Type a{{4, -2, 1, 0.5}, {-2, 4, -2, 1}, {1, -2, 4, -2}, {0.5, 1, -2, 4}};
  Double_Matrix_Type b;
  bool singular;
  std::vector<std::int32_t> indx;
  Invert_Matrix_dp(a, b, singular, indx);
  ASSERT_FALSE(singular);
  EXPECT_LT(Max_Deviation_From_Identity(Product(a, b)), 1e-14);
  EXPECT_LT(Max_Deviation_From_Identity(Product(b, a)), 1e-14);
  EXPECT_EQ(indx.size(), 4u);

  // 3x3 with a zero leading element (forces an exchange), single precision.
  const std::array<std::array<float, 3>, 3> m{{{0, 2, 1}, {1, 1, 0}, {3, 0, 1}}};
  // The same function also takes nested std::array matrices; the input stays const and the result
  // goes to a second array.
  std::array<std::array<float, 3>, 3> mi{};
  Invert_Matrix_sp(m, mi, singular);
  ASSERT_FALSE(singular);
  EXPECT_LT(Max_Deviation_From_Identity(Product(Real_Matrix_Type(m), Real_Matrix_Type(mi))), 1e-6);
  // Closed form: det = -5; inverse = adjugate / det.
  EXPECT_NEAR(mi[0][0], -0.2f, 1e-6f);
  EXPECT_NEAR(mi[0][1], 0.4f, 1e-6f);
  EXPECT_NEAR(mi[2][2], 0.4f, 1e-6f);
}

TEST_F(Maths, NearSingularInverseByDeterminant) {
  // Every row and pivot exceeds 1e-7 but the determinant is 1e-40.
  Real_Matrix_Type a = Identity_Matrix<float>(10);
  // Scaling the identity of order 10 by 1e-4 gives the determinant (1e-4)^10 = 1e-40, below the
  // smallest normal float of about 1.2e-38, while each pivot of 1e-4 is well above 1e-7. The
  // decomposition alone therefore finds nothing singular, as the second half of this step
  // confirms; the refusal comes from the test of the determinant in Invert_Matrix_sp.
  for (float& x : a.Elements) x *= 1.0e-4f;
  Real_Matrix_Type b;
  bool singular;
  Invert_Matrix_sp(a, b, singular);
  EXPECT_TRUE(singular);
  float parity;
  bool lu_singular;
  Real_Matrix_Type f = a;
  LU_Decomposition_sp(f, parity, lu_singular);
  EXPECT_FALSE(lu_singular);
  // A nearly singular but invertible matrix in double precision.
  const Double_Matrix_Type c{{1, 1}, {1, 1 + 1e-10}};
  // The determinant is 1e-10 and the inverse is 1e10 times (1 + 1e-10, -1; -1, 1), so dividing the
  // elements by 1e10 should leave 1 and -1. Doubles near 1 are about 2e-16 apart, which is up to
  // 1e-6 of the 1e-10 that carries the whole result; the bounds are that loose for this reason.
  Double_Matrix_Type ci;
  Invert_Matrix_dp(c, ci, singular);
  ASSERT_FALSE(singular);
  // 1 + 1e-10 is not exact in binary: compare relatively and by the identity.
  EXPECT_NEAR(ci(0, 0) / 1e10, 1.0, 1e-6);
  EXPECT_NEAR(ci(0, 1) / 1e10, -1.0, 1e-6);
  EXPECT_LT(Max_Deviation_From_Identity(Product(c, ci)), 1e-5);
}

/// A reproducible pseudo-random double in [-1, 1).
double Lcg_Draw(std::uint64_t& state) {
  // One step of a linear congruential generator; the unsigned product wraps modulo 2^64, which C++
  // defines. The state is taken by reference, so successive calls move along the sequence.
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  // The shift keeps the upper 53 bits, as many as a double holds exactly. Dividing by 2^52 gives a
  // value from 0 to just under 2, and taking 1 away centres it on 0.
  return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
}

/// H diag(values) H with H the Householder reflection of a pseudo-random vector.
Double_Matrix_Type Reflected_Diagonal(const std::vector<double>& values, std::uint64_t seed) {
  // The reflection H = I - 2 v v^T / (v^T v) is symmetric and its own inverse, so the product has
  // `values` as its eigenvalues up to rounding. Tests can thus choose the condition and
  // determinant of a full matrix. The seed is taken by value: the same seed gives the same matrix
  // and the caller's copy does not move.
  const auto n = static_cast<std::int32_t>(values.size());
  std::vector<double> v(values.size());
  double norm2 = 0;
  for (double& x : v) {
    x = Lcg_Draw(seed);
    norm2 += x * x;
  }
  Double_Matrix_Type h = Identity_Matrix<double>(n);
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) h(i, j) -= 2 * v[i] * v[j] / norm2;
  Double_Matrix_Type a(n, n);
  // The sums accumulate straight into the elements of a, which relies on a new matrix starting
  // with zeros.
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t k = 0; k < n; ++k) a(i, j) += h(i, k) * values[k] * h(k, j);
  return a;
}

// Separates a small determinant from real singularity in the double inverse. A matrix may have a
// determinant far below any fixed limit and still be invertible, so the first two groups must be
// accepted; the last two have dependent columns and must be refused although rounding may leave a
// last pivot that is not exactly 0.
TEST_F(Maths, DoubleInverseJudgesSingularityByPivots) {
  Double_Matrix_Type b;
  bool singular = true;
  // Well conditioned, order 13, scaled by 1e-3: determinant about 1e-39.
  std::vector<double> values(13);
  // The eigenvalues run from 0.001 to 0.0022, a ratio of only 2.2: the matrix is as easy to invert
  // as one of ordinary size, whatever its determinant.
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = 1e-3 * (1 + 0.1 * k);
  const Double_Matrix_Type small = Reflected_Diagonal(values, 7);
  Invert_Matrix_dp(small, b, singular);
  ASSERT_FALSE(singular);
  EXPECT_LT(Max_Deviation_From_Identity(Product(small, b)), 1e-13);
  // Condition 1e10: eigenvalues from 1 down to 1e-10, determinant far below 1e-36.
  for (std::uint64_t seed : {1, 2, 3, 4, 5}) {
    std::vector<double> spread(12);
    // The exponents run evenly from 0 to -10 and add up to -60, so the determinant has a magnitude
    // of 1e-60. The alternating signs make the matrix indefinite. A condition of 1e10 turns a
    // rounding of about 1e-16 into errors near 1e-6, which is why the bound on the product is 1e-4
    // and not the 1e-13 used above.
    for (std::size_t k = 0; k < spread.size(); ++k) spread[k] = (k % 2 ? -1 : 1) * std::pow(10.0, -10.0 * k / 11);
    const Double_Matrix_Type a = Reflected_Diagonal(spread, seed);
    Invert_Matrix_dp(a, b, singular);
    ASSERT_FALSE(singular) << seed;
    EXPECT_LT(Max_Deviation_From_Identity(Product(a, b)), 1e-4) << seed;
  }
  // Really singular matrices are still refused: rank 2 of order 3, and a last
  // column that is the sum of the others.
  Invert_Matrix_dp(Double_Matrix_Type{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, b, singular);
  EXPECT_TRUE(singular);
  std::uint64_t state = 11;
  for (std::int32_t n : {4, 9, 20}) {
    Double_Matrix_Type d(n, n);
    // Every element drawn for the first n - 1 columns is also added to the last one, so the last
    // column depends on the others and the rank is at most n - 1. The generator state is shared by
    // the three orders, so each gets different numbers.
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = 0; j + 1 < n; ++j) {
        d(i, j) = Lcg_Draw(state);
        d(i, n - 1) += d(i, j);
      }
    Invert_Matrix_dp(d, b, singular);
    EXPECT_TRUE(singular) << n;
  }
}

// A matrix of 2 rows and 3 columns is answered by the singular flag alone: the input is not
// changed and no module error is set, so a caller that reads only Maths_Error() would miss it.
TEST_F(Maths, NonSquareMatrixIsReportedSingular) {
  const Double_Matrix_Type a{{1, 2, 3}, {4, 5, 6}};
  Double_Matrix_Type b;
  bool singular = false;
  Invert_Matrix_dp(a, b, singular);
  EXPECT_TRUE(singular);
  Double_Matrix_Type f = a;
  double parity;
  LU_Decomposition_dp(f, parity, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(f, a);
  EXPECT_FALSE(Maths_Error());
}

// The sign of an argument does not matter. For denormal values the two arguments are not
// interchangeable, though: 1e-310 is kept when it comes first with a zero beside it, and gives 0
// when it comes second.
TEST_F(Maths, HypotenuseAndOuterProduct) {
  EXPECT_EQ(Hypotenuse_dp(3.0, -4.0), 5.0);
  EXPECT_EQ(Hypotenuse_dp(0.0, 0.0), 0.0);
  EXPECT_EQ(Hypotenuse_dp(1.0e-310, 0.0), 1.0e-310);
  EXPECT_EQ(Hypotenuse_dp(0.0, 1.0e-310), 0.0);
  // The square of 3e30 is 9e60, far beyond the largest float of about 3.4e38, so a plain root of
  // the sum of squares in single precision would give infinity; the expected result needs scaling
  // or a wider type.
  EXPECT_FLOAT_EQ(Hypotenuse_sp(3e30f, 4e30f), 5e30f);
  EXPECT_FLOAT_EQ(Hypotenuse_sp(-5.0f, 12.0f), 13.0f);
  // Element (i, j) is x[i] * y[j], with one row per element of x and one column per element of y:
  // (1, 2) is 2 * 5 = 10 and (0, 1) is 1 * 4 = 4. An empty y gives a matrix of no columns and no
  // stored elements.
  const std::vector<double> x{1, 2}, y{3, 4, 5};
  const Double_Matrix_Type r = Outer_Product_dp(x, y);
  EXPECT_EQ(r.Rows, 2);
  EXPECT_EQ(r.Columns, 3);
  EXPECT_EQ(r(1, 2), 10.0);
  EXPECT_EQ(r(0, 1), 4.0);
  const Real_Matrix_Type e = Outer_Product_sp(std::vector<float>{1, 2}, std::vector<float>{});
  EXPECT_EQ(e.Columns, 0);
  EXPECT_TRUE(e.Elements.empty());
}

// ---------------------------------------------------------------------------
// Vector and matrix utilities
// ---------------------------------------------------------------------------
TEST_F(Maths, SaturatedConversionOfCounts) {
  // A bare cast of NaN or of a value outside the 32-bit range is undefined in C++, so these cases
  // fix what is returned instead: 0 for NaN and the nearer end of the range for anything beyond
  // it, infinities included. Inside the range the fraction is dropped towards zero, so -2.7 gives
  // -2 and 2147483647.9 gives the largest integer.
  EXPECT_EQ(Saturated_Int32(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(Saturated_Int32(1e20), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Saturated_Int32(-std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Saturated_Int32(2147483647.9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Saturated_Int32(-2.7), -2);
  EXPECT_EQ(Saturated_Int32(2.7), 2);
}

TEST_F(Maths, NintRoundsHalvesAwayFromZeroAndSaturates) {
  struct Case {
    double x;
    std::int32_t n;
  };
  // Halves go away from zero: 0.5 gives 1 and -2.5 gives -3, where rounding to even would give 0
  // and -2. Near the ends, 2147483646.6 still rounds inside the range to 2147483647, while
  // -2147483648.4 and the larger magnitudes stop at the limits. NaN gives 0, as in
  // Saturated_Int32.
  const Case cases[] = {
      {0.5, 1},           {-0.5, -1},          {1.4999, 1},        {-2.5, -3},
      {2.5f, 3},          {1.0e-30, 0},        {-0.49, 0},         {2147483646.6, 2147483647},
      {3.0e9, INT32_MAX}, {-3.0e9, INT32_MIN}, {1.0e300, INT32_MAX}, {-2147483648.4, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Nint(c.x), c.n) << c.x;
  // A float argument rounds as its exact double value does.
  EXPECT_EQ(Nint(12.0f * 0.41666666f), 5);
  EXPECT_EQ(Nint(-3.5f), -4);
}

// The integer form returns 0 where the result no longer fits: 12! is 479001600, but 13! is
// 6227020800, above 2^31 - 1. Zero is no possible factorial, so it marks the overflow. Orders of
// zero and below give 1 in all three forms.
TEST_F(Maths, Factorials) {
  EXPECT_EQ(Factorial_Int(12), 479001600);
  EXPECT_EQ(Factorial_Int(13), 0);
  EXPECT_EQ(Factorial_Int(0), 1);
  EXPECT_EQ(Factorial_Int(-3), 1);
  EXPECT_EQ(Factorial_Int(5), 120);
  // 20! has a large power of two as a factor, so a double holds it exactly and an exact comparison
  // is fair. The double form becomes infinite at 171!, about 1.2e309, and the single form at 35!,
  // about 1.0e40, while 34!, about 3.0e38, still fits.
  EXPECT_EQ(Factorial_Double(20), 2432902008176640000.0);
  EXPECT_EQ(Factorial_Double(-1), 1.0);
  EXPECT_TRUE(std::isinf(Factorial_Double(171)));
  EXPECT_FLOAT_EQ(Factorial_Real(10), 3628800.0f);
  EXPECT_TRUE(std::isinf(Factorial_Real(35)));
  EXPECT_FALSE(std::isinf(Factorial_Real(34)));
  // The largest order ends as soon as the product is infinite.
  EXPECT_TRUE(std::isinf(Factorial_Double(std::numeric_limits<std::int32_t>::max())));
  EXPECT_TRUE(std::isinf(Factorial_Real(std::numeric_limits<std::int32_t>::max())));
}

TEST_F(Maths, Collinearity) {
  using V = std::vector<std::int32_t>;
  // (0, 2, 4) is twice (0, 1, 2). In the next line a zero faces a 1, which no common factor can
  // give. Two zero vectors count as collinear, and so does any pair when the length given is 0,
  // since nothing is compared.
  EXPECT_TRUE(Int_Vectors_Collinear(V{0, 2, 4}, V{0, 1, 2}, 3));
  EXPECT_FALSE(Int_Vectors_Collinear(V{0, 2, 4}, V{1, 1, 2}, 3));
  EXPECT_FALSE(Int_Vectors_Collinear(V{2, 4}, V{1, 3}, 2));
  EXPECT_TRUE(Int_Vectors_Collinear(V{0, 0}, V{0, 0}, 2));
  EXPECT_TRUE(Int_Vectors_Collinear(V{2, 4, 7}, V{1, 2, 9}, 2));  // only the first n
  EXPECT_TRUE(Int_Vectors_Collinear(V{1}, V{2}, 0));
  // The factor may be negative, here -2. The pair (1e-7, 0) and (0, 1e-7) is perpendicular, yet it
  // counts as collinear: both vectors lie below the tolerance and are taken as zero vectors.
  EXPECT_TRUE(Real_Vectors_Collinear(std::vector<float>{1, 2}, std::vector<float>{-0.5f, -1}, 2));
  EXPECT_FALSE(Real_Vectors_Collinear(std::vector<float>{1, 2}, std::vector<float>{1, 2.1f}, 2));
  EXPECT_TRUE(Real_Vectors_Collinear(std::vector<float>{1e-7f, 0}, std::vector<float>{0, 1e-7f}, 2));
  using C = std::complex<float>;
  const std::vector<C> a{{1, 1}, {0, 2}}, b{{0, 1}, {-1, 1}};  // a = (1 - i) b
  EXPECT_TRUE(Complex_Vectors_Collinear(a, b, 2));
  // With the second component of b changed from -1 + i to 1 + i, the ratios a/b become 1 - i and 1
  // + i. They have the same modulus, so a test that looked at moduli alone would wrongly accept
  // this pair.
  EXPECT_FALSE(Complex_Vectors_Collinear(a, std::vector<C>{{0, 1}, {1, 1}}, 2));
}

TEST_F(Maths, PrimeTableAndCommonFactors) {
  // The table holds the first 1000 primes, up to 7919. The ends and one entry near the start are
  // pinned; a wrong length or a slip in the sequence would shift the last value.
  const auto primes = Prime_Table();
  ASSERT_EQ(primes.size(), 1000u);
  EXPECT_EQ(primes[0], 2);
  EXPECT_EQ(primes[9], 29);
  EXPECT_EQ(primes[999], 7919);
  using V = std::vector<std::int32_t>;
  // Zeros do not decide anything by themselves: (0, 0, 1) is coprime, (0, 0, 3) has the factor 3.
  // A vector of zeros and an empty vector are both called not coprime, so a caller must not take
  // that answer as proof that a common factor can be divided out.
  EXPECT_FALSE(Is_Coprime_Vector(V{2, 4, 6}));
  EXPECT_TRUE(Is_Coprime_Vector(V{2, 3}));
  EXPECT_TRUE(Is_Coprime_Vector(V{0, 0, 1}));
  EXPECT_FALSE(Is_Coprime_Vector(V{0, 0, 3}));
  EXPECT_FALSE(Is_Coprime_Vector(V{0, 0, 0}));
  EXPECT_FALSE(Is_Coprime_Vector(V{}));
  EXPECT_FALSE(Is_Coprime_Vector(V{8000, 16000}));
  // The optional second argument limits the search. The common factor of 9 and 15 is 3: with a
  // limit of 2 it is not found and the vector passes for coprime, with 3 it is found.
  EXPECT_TRUE(Is_Coprime_Vector(V{9, 15}, 2));  // only the prime 2 is tried
  EXPECT_FALSE(Is_Coprime_Vector(V{9, 15}, 3));
  EXPECT_FALSE(Is_Coprime_Vector(V{-4, 6}));

  V w;
  std::int32_t factor = 0;
  // The result goes to w and the divisor to factor, and signs are kept. (12, 18) needs more than
  // one prime: 2 and then 3 give a factor of 6. A vector of zeros is returned as it is with factor
  // 1.
  Reduce_Common_Factor(V{4, -6, 8}, w, factor);
  EXPECT_EQ(w, (V{2, -3, 4}));
  EXPECT_EQ(factor, 2);
  Reduce_Common_Factor(V{12, 18}, w, factor);
  EXPECT_EQ(w, (V{2, 3}));
  EXPECT_EQ(factor, 6);
  Reduce_Common_Factor(V{0, 0}, w, factor);
  EXPECT_EQ(w, (V{0, 0}));
  EXPECT_EQ(factor, 1);
  // This pair comes back unchanged with factor 1, whereas Is_Coprime_Vector calls the same pair
  // not coprime. A factor of 1 from Reduce_Common_Factor is therefore no proof that large entries
  // are coprime.
  Reduce_Common_Factor(V{8000, 16000}, w, factor);
  EXPECT_EQ(w, (V{8000, 16000}));
  EXPECT_EQ(factor, 1);
  // The factor argument may be left out. 24 and -36 share 12, which takes the prime 2 twice and 3
  // once; the leading zero stays zero and does not stop the reduction.
  Reduce_Common_Factor(V{0, 24, -36}, w);
  EXPECT_EQ(w, (V{0, 2, -3}));
}

TEST_F(Maths, Equality) {
  using V = std::vector<std::int32_t>;
  using R = std::vector<float>;
  // Without a count the lengths must agree, or the answer is false. The forms ending in _N compare
  // the first n elements and ignore what follows, so a count of 0 makes any two vectors equal.
  EXPECT_FALSE(Equal_Int_Vectors(V{1, 2}, V{1, 2, 3}));
  EXPECT_TRUE(Equal_Int_Vectors(V{1, 2}, V{1, 2}));
  EXPECT_TRUE(Equal_Int_Vectors_N(V{1, 2, 3}, V{1, 2, 4}, 2));
  EXPECT_FALSE(Equal_Int_Vectors_N(V{1, 2, 3}, V{1, 2, 4}, 3));
  EXPECT_TRUE(Equal_Real_Vectors_N(R{1}, R{2}, 0));
  // Reals are equal within the single tolerance: 1.000005 differs from 1 by 5e-6 and passes,
  // 1.00002 differs by 2e-5 and does not.
  EXPECT_TRUE(Equal_Real_Vectors(R{1, 2}, R{1.000005f, 2}));
  EXPECT_FALSE(Equal_Real_Vectors(R{1, 2}, R{1.00002f, 2}));
  EXPECT_FALSE(Equal_Real_Vectors(R{1}, R{1, 2}));
  const Real_Matrix_Type a{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, b{{1, 2, 0}, {4, 5, 0}, {0, 0, 0}};
  // For matrices the count is the order of the leading square block. The two agree in their upper
  // left 2 by 2 elements, and the third row and column make them differ at order 3.
  EXPECT_TRUE(Equal_Real_Matrices_N(a, b, 2));
  EXPECT_FALSE(Equal_Real_Matrices_N(a, b, 3));
  EXPECT_FALSE(Equal_Real_Matrices(a, b));
  EXPECT_TRUE(Equal_Real_Matrices(a, a));
  EXPECT_TRUE(Equal_Real_Matrices(Real_Matrix_Type{{1, 2}}, a));  // over the shape of the first
  EXPECT_FALSE(Equal_Real_Matrices(a, Real_Matrix_Type{{1, 2}}));  // second too small
  const Int_Matrix_Type ia{{1, 2}, {3, 4}}, ib{{1, 2}, {3, 5}};
  EXPECT_TRUE(Equal_Int_Matrices_N(ia, ib, 1));
  EXPECT_FALSE(Equal_Int_Matrices(ia, ib));
  EXPECT_TRUE(Equal_Int_Matrices(ia, ia));
}

// The first argument is the number of components used, which may be smaller than the vector. The
// squares of 3e20 and 3e-25 are 9e40 and 9e-50, the one too large and the other too small for a
// float, so the norm must be formed without squaring in plain single precision.
TEST_F(Maths, EuclideanNorm) {
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3, 4}), 5.0f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3e20f, 4e20f}), 5e20f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3e-25f, 4e-25f}), 5e-25f);
  EXPECT_EQ(Euclidean_Norm(0, std::vector<float>{3, 4}), 0.0f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(3, std::vector<float>{1e30f, 1.0f, 1e-30f}), 1e30f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3, 4, 12}), 5.0f);  // first n only
}

TEST_F(Maths, ExtremeLocations) {
  // Positions count from 1, and among equal values the first is taken. An empty list also answers
  // 1, so the caller has to make sure there is an element before using the position. NaN is passed
  // over even when it comes first, where a simple running comparison would stay on it.
  EXPECT_EQ(Max_Location_Real(std::vector<float>{1, 5, 5, 2}), 2);
  EXPECT_EQ(Min_Location_Int(std::vector<std::int32_t>{}), 1);
  EXPECT_EQ(Max_Location_Int(std::vector<std::int32_t>{-3, -1, -2}), 2);
  EXPECT_EQ(Min_Location_Double(std::vector<double>{2, -1, -1}), 2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Max_Location_Real(std::vector<float>{nan, 1, 3}), 3);
  EXPECT_EQ(Min_Location_Real(std::vector<float>{4, nan, 3}), 3);
  EXPECT_EQ(Max_Location_Double(std::vector<double>{1.0}), 1);
}

TEST_F(Maths, LimitsZeroAndDiagonalTests) {
  // Row 1 of the limits holds the lower bounds and row 2 the upper ones, with a column for each
  // component. Both bounds belong to the range, so equal bounds leave exactly one allowed value,
  // as the double case shows. A count of 0 checks nothing and is true, even for values far
  // outside.
  const Real_Matrix_Type limits{{0, 0}, {1, 1}};
  EXPECT_TRUE(Within_Limits_Real(2, limits, std::vector<float>{0, 1}));
  EXPECT_FALSE(Within_Limits_Real(2, limits, std::vector<float>{0.5f, 1.0001f}));
  EXPECT_TRUE(Within_Limits_Real(0, limits, std::vector<float>{5, 5}));
  const Int_Matrix_Type ilim{{-1, 2}, {1, 4}};
  EXPECT_TRUE(Within_Limits_Int(2, ilim, std::vector<std::int32_t>{-1, 4}));
  EXPECT_FALSE(Within_Limits_Int(2, ilim, std::vector<std::int32_t>{-2, 3}));
  EXPECT_TRUE(Within_Limits_Double(1, Double_Matrix_Type{{0.5}, {0.5}}, std::vector<double>{0.5}));

  // The single test lets 1e-6 pass and refuses 2e-5; the double test lets 1e-9 pass and refuses
  // 1e-7. An empty vector is a zero vector. The integer test is exact.
  EXPECT_TRUE(Is_Zero_Vector_Real(std::vector<float>{1e-6f, -1e-6f}));
  EXPECT_FALSE(Is_Zero_Vector_Real(std::vector<float>{2e-5f}));
  EXPECT_TRUE(Is_Zero_Vector_Double(std::vector<double>{1e-9}));
  EXPECT_FALSE(Is_Zero_Vector_Double(std::vector<double>{1e-7}));
  EXPECT_TRUE(Is_Zero_Vector_Int(std::vector<std::int32_t>{}));
  EXPECT_FALSE(Is_Zero_Vector_Int(std::vector<std::int32_t>{0, 1}));
  Set_Tolerance_sp(1.0f);  // the fixed thresholds do not follow the tolerance
  EXPECT_FALSE(Is_Zero_Vector_Real(std::vector<float>{2e-5f}));

  // Only elements off the diagonal are judged, and the matrix may be rectangular: the third column
  // of a 2 by 3 matrix must be zero throughout. The element 1e-6 is small enough for the single
  // form, while the double form refuses even 1e-7.
  EXPECT_TRUE(Is_Diagonal_Matrix_Int(Int_Matrix_Type{{1, 0, 0}, {0, 2, 0}}));
  EXPECT_FALSE(Is_Diagonal_Matrix_Int(Int_Matrix_Type{{1, 0, 3}, {0, 2, 0}}));
  EXPECT_TRUE(Is_Diagonal_Matrix_Real(Real_Matrix_Type{{1, 1e-6f}, {0, 2}}));
  EXPECT_FALSE(Is_Diagonal_Matrix_Double(Double_Matrix_Type{{1, 1e-7}, {0, 2}}));
}

TEST_F(Maths, LocateInSorted) {
  const std::vector<float> v{1, 2, 3, 4};
  // A value that equals an inner node belongs to the interval that ends there: 3 gives 2, and so
  // the result i satisfies v(i) < x <= v(i+1) inside the list. At or below the first element the
  // answer is 1, and at or above the last it is the count itself, 4, which is not the start of an
  // interval. A caller that reads v(i+1) must allow for that.
  const std::pair<float, std::int32_t> cases[] = {{0.5f, 1}, {1, 1}, {2.5f, 2}, {3, 2}, {4, 4}, {9, 4}};
  for (auto [x, where] : cases) {
    EXPECT_EQ(Locate_In_Sorted(v, 4, x), where) << x;
    EXPECT_EQ(Locate_In_Sorted_All(v, x), where) << x;
  }
  const std::vector<float> down{4, 3, 2, 1};
  // The search expects rising values. On a falling list the end tests decide: 2.5 does not exceed
  // the first element, 4, and gives 1 although it lies between the second and third; 5.0 exceeds
  // both ends and gives the count.
  EXPECT_EQ(Locate_In_Sorted(down, 4, 2.5f), 1);
  EXPECT_EQ(Locate_In_Sorted(down, 4, 5.0f), 4);
  // A count of 0 gives 0, the one answer that is no valid position. With a count of 2 the elements
  // beyond it play no part, so 9 lies past the last counted element.
  EXPECT_EQ(Locate_In_Sorted(v, 0, 2.0f), 0);
  EXPECT_EQ(Locate_In_Sorted(v, 2, 9.0f), 2);
  const std::vector<std::int32_t> iv{10, 20, 30};
  EXPECT_EQ(Locate_In_Sorted_Int(iv, 3, 25), 2);
  EXPECT_EQ(Locate_In_Sorted_Int_All(iv, 20), 1);
  EXPECT_EQ(Locate_In_Sorted_Int_All(iv, 31), 3);
}

TEST_F(Maths, Triangles) {
  // The second argument is the order of the square result and not of the input. Asking for order 3
  // from a 2 by 2 matrix fills the missing row and column with zeros; a smaller order takes the
  // leading block; order 0 gives an empty matrix.
  const Real_Matrix_Type a{{1, 2}, {3, 4}};
  const Real_Matrix_Type u = Upper_Triangle(a, 3);
  EXPECT_EQ(u, (Real_Matrix_Type{{1, 2, 0}, {0, 4, 0}, {0, 0, 0}}));
  const Int_Matrix_Type b{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  EXPECT_EQ(Lower_Triangle_Int(b, 2), (Int_Matrix_Type{{1, 0}, {4, 5}}));
  EXPECT_EQ(Upper_Triangle_Int(b, 3), (Int_Matrix_Type{{1, 2, 3}, {0, 5, 6}, {0, 0, 9}}));
  EXPECT_EQ(Lower_Triangle_Real(a, 2), (Real_Matrix_Type{{1, 0}, {3, 4}}));
  EXPECT_EQ(Lower_Triangle(b, 0).Rows, 0);
}

TEST_F(Maths, ReduceModOne) {
  // The expected values are the remainders of x + 10 divided by 1: -0.25 becomes 9.75 and gives
  // 0.75, 3.75 becomes 13.75 and gives 0.75. An input below -10 is still negative after the shift,
  // so -10.5 gives -0.5: the result lies in [0, 1) only for inputs from -10 up. Adding 10 to
  // -1.0e-7 rounds to 10 in single precision, hence 0.
  const std::vector<float> r = Reduce_Mod_One(std::vector<float>{0.25f, -0.25f, 1.0f, 3.75f, -10.5f, -1.0e-7f});
  const std::vector<float> expected{0.25f, 0.75f, 0.0f, 0.75f, -0.5f, 0.0f};
  ASSERT_EQ(r.size(), expected.size());
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], expected[i], 1e-6f) << i;
  const std::array<float, 3> t = Reduce_Mod_One(std::array<float, 3>{1.5f, -0.5f, 2.0f});
  EXPECT_EQ(t, (std::array<float, 3>{0.5f, 0.5f, 0.0f}));
}

TEST_F(Maths, MetricProductsAndTraces) {
  // When the vectors and the metric do not agree in size, the functions return 1.1754944e-38, the
  // smallest normal float, and not an error. The value is positive, so a test against exactly 0
  // does not reveal the mismatch.
  const Real_Matrix_Type id = Identity_Matrix<float>(3);
  EXPECT_EQ(Norm_With_MetricR(std::vector<float>{1, 0, 0}, id), 1.0f);
  EXPECT_EQ(Norm_With_MetricR(std::vector<float>{1, 0, 0}, Identity_Matrix<float>(2)), 1.1754944e-38f);
  const Real_Matrix_Type g{{2, 1}, {1, 2}};
  // The product is u^T G v. With the two unit vectors it picks out the element G(1, 2) = 1; the
  // norm of (1, 1) is the root of 2 + 1 + 1 + 2 = 6.
  EXPECT_EQ(Scalar_With_MetricI(std::vector<std::int32_t>{1, 0}, std::vector<std::int32_t>{0, 1}, g), 1.0f);
  EXPECT_FLOAT_EQ(Norm_With_MetricI(std::vector<std::int32_t>{1, 1}, g), std::sqrt(6.0f));
  EXPECT_EQ(Scalar_With_MetricR(std::vector<float>{1, 0}, std::vector<float>{0, 1, 0}, g), 1.1754944e-38f);
  // Hexagonal metric a = b = 2, gamma = 120: |a - b| = 2 sqrt(3).
  const Real_Matrix_Type hex{{4, -2}, {-2, 4}};
  EXPECT_FLOAT_EQ(Norm_With_MetricI(std::vector<std::int32_t>{1, -1}, hex), 2.0f * std::sqrt(3.0f));

  // The trace of a rectangular matrix runs over its leading diagonal: 1 + 5 = 6 for two rows and
  // three columns. An empty matrix has trace 0.
  EXPECT_EQ(Trace_Real_Matrix(Real_Matrix_Type{{1, 2, 3}, {4, 5, 6}}), 6.0f);
  EXPECT_EQ(Trace_Int_Matrix(Int_Matrix_Type{}), 0);
  EXPECT_EQ(Trace_Int_Matrix(Int_Matrix_Type{{-2, 7, 7}, {7, 5, 7}}), 3);
  // A sum beyond 32 bits wraps (defined arithmetic, no overflow).
  constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(Trace_Int_Matrix(Int_Matrix_Type{{big, 0}, {0, 1}}), std::numeric_limits<std::int32_t>::min());
  // Twice 2^31 - 1 is 2^32 - 2, which leaves -2 when reduced modulo 2^32.
  EXPECT_EQ(Trace_Int_Matrix(Int_Matrix_Type{{big, 0}, {0, big}}), -2);
  EXPECT_EQ(Trace_Complex_Matrix(Complex_Matrix_Type{{{1, 1}, {9, 9}}, {{9, 9}, {2, -3}}}), std::complex<float>(3, -2));
}

TEST_F(Maths, MedianCases) {
  struct Case {
    std::vector<float> v;
    float median;
  };
  // For an even count the median is the mean of the two middle values: 1, 2, 3, 4 gives 2.5, a
  // value that is not in the list. An empty list gives 0, and m starts at -1 so that a call which
  // writes nothing would show.
  const Case cases[] = {{{5, 1, 3}, 3}, {{4, 1, 3, 2}, 2.5f}, {{7}, 7}, {{}, 0}, {{2, 2, 2, 2}, 2}, {{1, 3}, 2}};
  for (const Case& c : cases) {
    std::vector<float> v = c.v;
    float m = -1;
    Median(v, static_cast<std::int32_t>(v.size()), m);
    EXPECT_EQ(m, c.median);
  }
}

// Compares Median with the definition by full sorting on 3000 short arrays. The lengths run from 1
// to 40 and the values are small whole numbers with many repeats, since ties and very short lists
// are where selection by partitioning goes wrong most easily.
TEST_F(Maths, MedianAgreesWithSortingOnManyArrays) {
  std::uint32_t state = 12345;
  // The lambda changes the captured state, so each call gives the next number of a fixed sequence
  // and a failing trial can be repeated. The low 8 bits are dropped because the low bits of such a
  // generator have short periods.
  auto next = [&]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t n = 1 + next() % 40;
    const std::uint32_t spread = 1 + next() % 20;  // small spreads give many ties
    std::vector<float> v(n);
    for (float& x : v) x = static_cast<float>(next() % spread);
    // The copy is sorted, and v itself goes to Median afterwards, so the function meets the
    // unsorted order. The values are below 20, so the sum of two and its half are exact in single
    // precision and the comparison can ask for equality.
    std::vector<float> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    const float expected =
        n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0f;
    float m;
    Median(v, static_cast<std::int32_t>(n), m);
    ASSERT_EQ(m, expected) << "trial " << trial << " n " << n;
  }
}

// ---------------------------------------------------------------------------
// Linear interpolation and points along a segment
// ---------------------------------------------------------------------------
TEST_F(Maths, LinearInterpolate) {
  const std::vector<float> x{0, 1, 2}, y{0, 10, 40};
  // Inside the table 1.5 lies halfway between 10 and 40 and gives 25. Outside it the nearest end
  // segment is extended: -1 follows the first slope of 10 down to -10, and 3 follows the last
  // slope of 30 up to 70.
  const std::pair<float, float> cases[] = {{1.5f, 25}, {1, 10}, {-1, -10}, {3, 70}, {2, 40}, {0, 0}, {0.5f, 5}};
  for (auto [xv, expected] : cases) {
    float yv;
    Linear_Interpolate(x, y, xv, yv);
    EXPECT_FLOAT_EQ(yv, expected) << xv;
  }
  float yv = 1;
  // A single point has no slope, and its ordinate is returned for any abscissa. For two equal
  // abscissae only a finite result is asked for, so no particular value may be relied on there.
  Linear_Interpolate(std::vector<float>{3}, std::vector<float>{7}, 10, yv);
  EXPECT_EQ(yv, 7.0f);
  Linear_Interpolate(std::vector<float>{1, 1}, std::vector<float>{2, 5}, 3, yv);
  EXPECT_TRUE(std::isfinite(yv));
}

TEST_F(Maths, PointsAlongSegment) {
  auto column = [](const Real_Matrix_Type& m, int j) { return std::make_pair(m(0, j), m(1, j)); };
  // The matrix starts full of 9s, so that columns the call should clear can be told from columns
  // it forgot. With 2 points just the end points are stored, and the remaining 48 columns must
  // turn to zero.
  Real_Matrix_Type pts(2, 50, 9.0f);
  Fill_Matrix_From_Two_Vectors(std::vector<float>{0, 0}, std::vector<float>{3, 4}, 2, pts);
  EXPECT_EQ(column(pts, 0), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(column(pts, 1), std::make_pair(3.0f, 4.0f));
  for (int j = 2; j < 50; ++j) EXPECT_EQ(column(pts, j), std::make_pair(0.0f, 0.0f));

  // 50 points make 49 steps, so point k should be (k, 2k). The bound grows with k because the
  // rounding error of a float grows with its size.
  Fill_Matrix_From_Two_Vectors(std::vector<float>{0, 0}, std::vector<float>{49, 98}, 50, pts);
  for (int k = 0; k < 50; ++k) {
    EXPECT_NEAR(pts(0, k), k, 1e-4f * (1 + k));
    EXPECT_NEAR(pts(1, k), 2 * k, 1e-4f * (1 + k));
  }

  Real_Matrix_Type p4(2, 4);
  // Four points make three equal steps of 3/3 = 1 in the first coordinate and 4/3 in the second,
  // both ends included.
  Fill_Matrix_From_Two_Vectors(std::vector<float>{0, 0}, std::vector<float>{3, 4}, 4, p4);
  const float expected4[4][2] = {{0, 0}, {1, 1.3333333f}, {2, 2.6666667f}, {3, 4}};
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(p4(0, j), expected4[j][0], 1e-5f);
    EXPECT_NEAR(p4(1, j), expected4[j][1], 1e-5f);
  }
  // Leftwards with a negative slope: the other root.
  Fill_Matrix_From_Two_Vectors(std::vector<float>{3, 4}, std::vector<float>{0, 0}, 4, p4);
  EXPECT_NEAR(p4(0, 1), 2.0f, 1e-5f);
  EXPECT_NEAR(p4(1, 1), 2.6666667f, 1e-5f);

  Real_Matrix_Type p3(2, 3);
  // The ordinates differ by just 5e-5 and the line is taken as level: the middle point gets the
  // ordinate of the start, 1.0, and not 1.000025. The last column still holds the given end point
  // exactly.
  Fill_Matrix_From_Two_Vectors(std::vector<float>{5, 1}, std::vector<float>{1, 1.00005f}, 3, p3);
  EXPECT_EQ(column(p3, 0), std::make_pair(5.0f, 1.0f));
  EXPECT_EQ(column(p3, 1), std::make_pair(3.0f, 1.0f));
  EXPECT_EQ(column(p3, 2), std::make_pair(1.0f, 1.00005f));

  Real_Matrix_Type p5(2, 5);
  // On a vertical segment the slope is infinite, so the steps must be made in the second
  // coordinate: 0, -1, -2, -3, -4 at a constant 2.
  Fill_Matrix_From_Two_Vectors(std::vector<float>{2, 0}, std::vector<float>{2, -4}, 5, p5);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(column(p5, j), std::make_pair(2.0f, -1.0f * j));

  // With fewer than two points there is no step to compute, and the whole matrix is set to zero,
  // the 3s included. End points that differ by no more than about the tolerance are treated in the
  // same way just below.
  for (std::int32_t n : {0, 1}) {
    Real_Matrix_Type z(2, 5, 3.0f);
    Fill_Matrix_From_Two_Vectors(std::vector<float>{0, 0}, std::vector<float>{1, 1}, n, z);
    EXPECT_TRUE(Is_Zero_Vector_Real(z.Elements));
  }
  Real_Matrix_Type same(2, 5, 3.0f);
  Fill_Matrix_From_Two_Vectors(std::vector<float>{1, 1}, std::vector<float>{1, 1.00001f}, 5, same);
  EXPECT_TRUE(Is_Zero_Vector_Real(same.Elements));

  Real_Matrix_Type p33(3, 6);
  // With three rows the line is drawn in the first two. The end columns keep their third
  // coordinate, 7 and 9, but the point between them has 0 there and not 8.
  Fill_Matrix_From_Two_Vectors(std::vector<float>{0, 0, 7}, std::vector<float>{2, 0, 9}, 3, p33);
  EXPECT_EQ(p33.Column(0)[2], 7.0f);
  EXPECT_EQ(p33(0, 1), 1.0f);
  EXPECT_EQ(p33(2, 1), 0.0f);
  EXPECT_EQ(p33(0, 2), 2.0f);
  EXPECT_EQ(p33(2, 2), 9.0f);

  // More points than the matrix holds: only its columns are filled.
  Real_Matrix_Type small(2, 3);
  Fill_Matrix_From_Two_Vectors(std::vector<float>{0, 0}, std::vector<float>{2, 2}, 50, small);
  EXPECT_EQ(small(0, 2), 2.0f);
  // A short segment far from the origin stays on the segment.
  Real_Matrix_Type far(2, 5);
  // Floats near 10000 are about 0.001 apart, so the whole segment, 0.01 by 0.02, spans a handful
  // of steps, and squares of the coordinates would lose it entirely. The test therefore asks for
  // finite values close to the segment and not for exact points.
  Fill_Matrix_From_Two_Vectors(std::vector<float>{10000, 10000}, std::vector<float>{10000.01f, 10000.02f}, 5, far);
  for (int j = 0; j < 5; ++j) {
    EXPECT_TRUE(std::isfinite(far(0, j)) && std::isfinite(far(1, j)));
    EXPECT_NEAR(far(0, j), 10000.0f, 0.02f);
    EXPECT_NEAR(far(1, j), 10000.0f, 0.03f);
  }
}

// ---------------------------------------------------------------------------
// Bessel and Debye functions, Chebyshev series, error function
// ---------------------------------------------------------------------------
// Reference values: scipy.special (j0, j1, jv, erf) and mpmath quadrature of the
// Debye integrals, pinned here.
TEST_F(Maths, BesselJ0J1AgainstPublishedValues) {
  struct Case {
    float x;
    double j0, j1;
  };
  const Case cases[] = {{0.5f, 0.938469807240813, 0.24226845767487387},   {1.0f, 0.7651976865579665, 0.44005058574493355},
                        {2.5f, -0.04838377646819804, 0.497094102464274},  {7.9f, 0.1943618448412782, 0.21917939992175126},
                        {8.0f, 0.1716508071375539, 0.2346363468539146},   {10.0f, -0.24593576445134832, 0.04347274616886141},
                        {25.0f, 0.09626678327595801, -0.1253502495802898}, {-3.0f, -0.2600519549019335, -0.33905895852593654}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Bessel_J0(c.x), c.j0, 2e-7) << c.x;
    EXPECT_NEAR(Bessel_J1(c.x), c.j1, 2e-7) << c.x;
  }
  // An argument below about 1e-5 is treated as 0: J0(9e-6) is exactly 1, and J1(9e-6) is exactly 0
  // where the true value is 4.5e-6. The symmetry, J0 even and J1 odd, is exact because both signs
  // must go through the same arithmetic.
  EXPECT_EQ(Bessel_J0(0.0f), 1.0f);
  EXPECT_EQ(Bessel_J0(9e-6f), 1.0f);
  EXPECT_EQ(Bessel_J1(9e-6f), 0.0f);
  EXPECT_EQ(Bessel_J1(-2.0f), -Bessel_J1(2.0f));
  EXPECT_EQ(Bessel_J0(-2.0f), Bessel_J0(2.0f));
}

TEST_F(Maths, BesselJnBothRecurrences) {
  struct Case {
    std::int32_t n;
    float x;
    double jn;
  };
  // The pairs cover orders below the argument, such as (2, 5), and above it, such as (5, 2), which
  // need recurrences in opposite directions to stay accurate. A negative argument changes the sign
  // for an odd order and leaves it for an even one: compare (3, -5) with (2, -5).
  const Case cases[] = {{2, 5.0f, 0.046565116277752304},   {5, 2.0f, 0.007039629755871686},
                        {3, -5.0f, -0.36483123061366696},  {2, -5.0f, 0.046565116277752304},
                        {10, 3.0f, 1.2928351645715883e-05}, {3, 10.0f, 0.05837937930518673},
                        {20, 15.0f, 0.007360234079223487},  {4, 1e-3f, 2.604166536458329e-15}};
  // The bound has an absolute part and a small relative one. For J4(0.001), about 2.6e-15, the
  // absolute part swamps the value, so this line merely shows that the result is tiny;
  // BesselJnOfTinyArguments judges such results relative to their size.
  for (const Case& c : cases) EXPECT_NEAR(Bessel_Jn(c.n, c.x), c.jn, 1e-6 + 1e-5 * std::fabs(c.jn)) << c.n << " " << c.x;
  EXPECT_EQ(Bessel_Jn(4, 0.0f), 0.0f);
  // Orders 0 and 1 must be the very values of Bessel_J0 and Bessel_J1. A negative order follows
  // J(-n) = (-1)^n J(n), so -3 changes the sign and -2 does not.
  EXPECT_EQ(Bessel_Jn(0, 1.0f), Bessel_J0(1.0f));
  EXPECT_EQ(Bessel_Jn(1, 1.0f), Bessel_J1(1.0f));
  EXPECT_EQ(Bessel_Jn(3, -5.0f), -Bessel_Jn(3, 5.0f));
  EXPECT_EQ(Bessel_Jn(-3, 5.0f), -Bessel_Jn(3, 5.0f));
  EXPECT_EQ(Bessel_Jn(-2, 5.0f), Bessel_Jn(2, 5.0f));
}

TEST_F(Maths, BesselJnOfTinyArguments) {
  // Far below the order the leading term (x/2)^n / n! holds; where the
  // recurrence grows by more than its rescaling per step the result must stay
  // finite, and where Jn lies below the single range it is 0.
  struct Case {
    std::int32_t n;
    float x;
  };
  for (const Case c : {Case{2, 1e-9f}, Case{2, 1e-12f}, Case{3, 1e-11f}, Case{5, 1e-7f}, Case{10, 1e-3f}}) {
    // For J2(1e-9) the leading term is (5e-10)^2 / 2 = 1.25e-19. The bound in the next line is a
    // fraction of that term, so a result of 0 would fail.
    const double leading = std::pow(c.x / 2.0, c.n) / Factorial_Double(c.n);
    EXPECT_NEAR(Bessel_Jn(c.n, c.x), leading, 1e-5 * leading) << c.n << " " << c.x;
    EXPECT_NEAR(Bessel_Jn(c.n, -c.x), c.n % 2 == 1 ? -leading : leading, 1e-5 * leading);
  }
  // Here the true values are far below the smallest float: J2(1e-30) is about 1.25e-61. The
  // arguments 1e-40 and 1e-44 are themselves denormal, so dividing by them overflows in single
  // precision, which is where infinities could enter.
  for (const Case c : {Case{50, 1e-9f}, Case{2, 1e-30f}, Case{7, 1e-40f}, Case{4, 1e-44f}}) {
    const float j = Bessel_Jn(c.n, c.x);
    EXPECT_TRUE(std::isfinite(j)) << c.n << " " << c.x;
    EXPECT_LT(std::fabs(j), 1e-30f) << c.n << " " << c.x;
  }
  EXPECT_TRUE(std::isnan(Bessel_Jn(3, std::numeric_limits<float>::quiet_NaN())));
}

TEST_F(Maths, DebyeOrdersOneToFour) {
  struct Case {
    int n;
    double x, value;
  };
  // The arguments 4.0 and 4.0000001 stand on either side of 4 and would show a jump there, while
  // 30 to 800 test the range where the function falls off as a power of x.
  const Case cases[] = {
      {1, 0.5, 0.88192715679060552968},  {1, 2.0, 0.60694728460981007205},  {1, 4.0, 0.38814802129793784501},
      {1, 4.0000001, 0.3881480134599734512}, {1, 6.0, 0.27126046678502189985}, {1, 10.0, 0.16444346567994602563},
      {1, 30.0, 0.054831135561510852445}, {1, 50.0, 0.032898681336964528729}, {1, 800.0, 0.0020561675835602830456},
      {2, 0.5, 0.84372119334725358934},  {2, 2.0, 0.49308264399053185014},  {2, 4.0, 0.2405536875212789766},
      {2, 6.0, 0.12666919046715789982},  {2, 10.0, 0.047971498020121871622}, {2, 50.0, 0.0019232910450553508562},
      {2, 800.0, 7.5128556447474642837e-6}, {3, 0.5, 0.82496296897623372315}, {3, 2.0, 0.44112847372762418113},
      {3, 4.0, 0.18173691382177474795}, {3, 10.0, 0.019295765690345489563}, {3, 30.0, 0.00072154882216335666096},
      {3, 800.0, 3.8050426185157202045e-8}, {4, 0.5, 0.81384569172034042516}, {4, 4.0, 0.15185461258672022043},
      {4, 4.0000001, 0.15185460486420328144}, {4, 10.0, 0.0096736755602711590082},
      {4, 50.0, 0.000015927210319002161231}, {4, 800.0, 2.4302994261172732648e-10}};
  // The four functions share a signature, so a table of pointers lets the order n of a case select
  // its function as f[n - 1]. Debye_Function_dp gets the order as an argument and must lead to the
  // same values.
  double (*const f[4])(double) = {DEBYE1, DEBYE2, DEBYE3, DEBYE4};
  for (const Case& c : cases) {
    EXPECT_NEAR(f[c.n - 1](c.x), c.value, 2e-15 * std::max(1.0, c.value) + 1e-14 * c.value) << c.n << " " << c.x;
    EXPECT_NEAR(Debye_Function_dp(c.n, c.x), c.value, 1e-14 * std::max(1.0, c.value)) << c.n << " " << c.x;
  }
  EXPECT_EQ(DEBYE1(0.0), 1.0);
  // Near zero the first function starts as 1 - x/4 + x^2/36; for x = 1e-9 that is 1 - 2.5e-10 plus
  // a term too small to change the sum.
  EXPECT_EQ(DEBYE1(1e-9), 1.0 - 2.5e-10 + 1e-18 / 36.0);
  // For large x the functions fall as 1/x^n. The fourth at 1e200 would be of the order of 1e-800
  // and is 0, while the first is (pi^2 / 6) / x, about 1.645e-200, and must not be lost.
  EXPECT_EQ(DEBYE4(1e200), 0.0);
  EXPECT_NEAR(DEBYE1(1e200) / 1.6449340668482264e-200, 1.0, 1e-15);
  EXPECT_TRUE(std::isnan(DEBYE1(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(Debye_Function_dp(3, std::numeric_limits<double>::quiet_NaN())));
  // For large x the second function is about 4.808 / x^2. At 1e154 that is 4.8e-308, still a
  // normal double; at 2e154 it is 1.2e-308, below the smallest normal double of about 2.2e-308,
  // and 0 is expected. The switch to zero thus comes at the edge of the normal range.
  EXPECT_EQ(DEBYE2(2e154), 0.0);
  EXPECT_GT(DEBYE2(1e154), 0.0);
  EXPECT_FALSE(Maths_Error());
}

TEST_F(Maths, DebyeErrorsAndStickyFlag) {
  // A negative argument gives 0 and sets the error. Zero is also a proper result for very large
  // arguments, so only the flag tells the two apart.
  EXPECT_EQ(DEBYE2(-1.0), 0.0);
  EXPECT_TRUE(Maths_Error());
  EXPECT_EQ(Trimmed_Message(), "DEBYE2 doesn't work with negative Argument");
  EXPECT_EQ(Maths_Error_Text().size(), 150u);
  EXPECT_GT(DEBYE2(1.0), 0.0);
  // DEBYE1 to DEBYE4 set the flag but do not clear it on success, so a caller can run a series of
  // them and look once at the end, provided it cleared the state before.
  EXPECT_TRUE(Maths_Error());  // not cleared by a later success
  for (int n = 1; n <= 4; ++n) {
    Clear_Maths_Error();
    double (*const f[4])(double) = {DEBYE1, DEBYE2, DEBYE3, DEBYE4};
    EXPECT_EQ(f[n - 1](-0.5), 0.0);
    EXPECT_EQ(Trimmed_Message(), "DEBYE" + std::to_string(n) + " doesn't work with negative Argument");
  }

  // The series needs |x| <= 2 pi, about 6.283, so 7.0 is refused. The next check uses rfind with
  // position 0, which is a test of the beginning of the text and leaves open what follows in the
  // 150 characters. Unlike DEBYE1 to DEBYE4, DEBYEN clears an earlier error when it succeeds.
  EXPECT_EQ(DEBYEN(3, 7.0), 0.0);
  EXPECT_TRUE(Maths_Error());
  EXPECT_EQ(Maths_Error_Text().rfind("The absolute value of argument for DEBYEN was greater than 2PI ", 0), 0u);
  EXPECT_EQ(DEBYEN(1, 0.0), 1.0);
  EXPECT_FALSE(Maths_Error());  // the series clears the state

  struct Case {
    int n;
    double x;
    const char* message;
  };
  // An order of zero or below is refused with the same message, even for -2. A negative argument
  // must lie within 2 pi, since it can be handled by the series alone. Beyond 2 pi on the positive
  // side orders from 5 up are refused, while 1 to 4 have functions of their own there.
  const Case errors[] = {{0, 1.0, "The order for Debye function was ZERO!"},
                         {-2, 1.0, "The order for Debye function was ZERO!"},
                         {2, -7.0, "The argument is negative and less than 2Pi"},
                         {6, 7.0, "The argument was greater then 2Pi and the order >= 5!"}};
  // The state is cleared before each of the two calls, so that the message checked after the
  // single variant is its own and not the one left by the double variant.
  for (const Case& c : errors) {
    Clear_Maths_Error();
    EXPECT_EQ(Debye_Function_dp(c.n, c.x), 0.0);
    EXPECT_TRUE(Maths_Error());
    EXPECT_EQ(Trimmed_Message(), c.message);
    Clear_Maths_Error();
    EXPECT_EQ(Debye_Function_sp(c.n, static_cast<float>(c.x)), 0.0f);
    EXPECT_EQ(Trimmed_Message(), c.message);
  }
  // The double variant clears the state on entry, the single one does not.
  Set_Maths_Error("an earlier failure");
  EXPECT_GT(Debye_Function_dp(2, 1.0), 0.0);
  EXPECT_FALSE(Maths_Error());
  Set_Maths_Error("an earlier failure");
  EXPECT_GT(Debye_Function_sp(2, 1.0f), 0.0f);
  EXPECT_TRUE(Maths_Error());
}

TEST_F(Maths, DebyeSeriesAndNegativeArguments) {
  struct Case {
    int n;
    double x, value;
  };
  // Negative arguments and orders above 4 over the whole range |x| <= 2 pi.
  const Case cases[] = {{1, -1.0, 1.2775046341122482764}, {1, -6.0, 3.2712604667850218998},
                        {2, -1.0, 1.3745451422944959495}, {2, -6.0, 4.1266691904671578998},
                        {3, -6.0, 4.5775813247337630203}, {4, -1.0, 1.4548740688867369709},
                        {5, 0.5, 0.80649962736718460344}, {5, 2.0, 0.39330336883198863},
                        {5, 4.0, 0.13429474589592965017}, {5, -6.0, 5.044085273675554569},
                        {6, 6.0, 0.037193336137055156703}, {6, -1.0, 1.4902542829778082187},
                        {8, 2.0, 0.36407522393631252336}, {8, 6.0, 0.029664588697727427083},
                        {8, -6.0, 5.3629979220310607604}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Debye_Function_dp(c.n, c.x), c.value, 1e-13 * std::max(1.0, std::fabs(c.value))) << c.n << " " << c.x;
    EXPECT_FALSE(Maths_Error());
    EXPECT_NEAR(DEBYEN(c.n, c.x), c.value, 1e-13 * std::max(1.0, std::fabs(c.value))) << c.n << " " << c.x;
    EXPECT_NEAR(Debye_Function_sp(c.n, static_cast<float>(c.x)), c.value, 3e-7 * std::max(1.0, std::fabs(c.value)));
  }
  // The series and the Chebyshev form agree where both apply.
  for (double x : {0.1, 1.0, 1.9, 3.0, 4.0})
    EXPECT_NEAR(DEBYEN(3, x), DEBYE3(x), 1e-14) << x;
  // Two pi itself is inside the range.
  EXPECT_GT(DEBYEN(2, 6.283185307179586), 0.0);
  EXPECT_FALSE(Maths_Error());
  // The lowest order is taken without integer overflow (the integral has no
  // finite value there, but the call is defined and sets no error).
  const double lowest = DEBYEN(std::numeric_limits<std::int32_t>::min(), 3.0);
  EXPECT_FALSE(std::isnan(lowest));
  EXPECT_FALSE(Maths_Error());
}

TEST_F(Maths, ChebyshevSeriesAllThreeForms) {
  // a(0)/2 + a1 T1 + a2 T2 + a3 T3 with T1 = t, T2 = 2t^2 - 1, T3 = 4t^3 - 3t.
  const std::vector<double> a{2.0, -1.0, 0.5, 0.25};
  for (double t : {-0.9, -0.6, -0.3, 0.0, 0.45, 0.6, 0.99, 1.0, -1.0}) {
    // The first coefficient enters by half, so 2.0 contributes 1. At t = 0 the sum is 1 - 0 + 0.5
    // * (-1) + 0 = 0.5. A table of coefficients made for the convention without the half would
    // give wrong values here.
    const double expected = 1.0 - t + 0.5 * (2 * t * t - 1) + 0.25 * (4 * t * t * t - 3 * t);
    EXPECT_NEAR(Chebyshev_Series_Value(3, a, t), expected, 1e-15) << t;
  }
  // The first argument is the highest order used: 0 leaves the halved first coefficient, 2.0 / 2 =
  // 1. An order of 10 with four coefficients stops at the last one present, so it must agree with
  // order 3.
  EXPECT_EQ(Chebyshev_Series_Value(0, a, 0.3), 1.0);
  EXPECT_NEAR(Chebyshev_Series_Value(10, a, 0.7), Chebyshev_Series_Value(3, a, 0.7), 1e-15);
}

TEST_F(Maths, ErrorFunction) {
  const std::pair<float, double> cases[] = {{0.1f, 0.1124629160182849}, {0.5f, 0.5204998778130465},
                                            {1.0f, 0.8427007929497148}, {2.0f, 0.9953222650189527},
                                            {3.9f, 0.9999999652077514}, {4.5f, 0.9999999998033839},
                                            {5.5f, 0.9999999999999927}, {-1.3f, -0.9340079449406524}};
  for (auto [x, value] : cases) EXPECT_NEAR(Erf_Approx_sp(x), value, 1e-7) << x;
  EXPECT_EQ(Erf_Approx_sp(0.0f), 0.0f);
  // Two arguments next to each other around 0.5 must give nearly the same value, which would
  // reveal a step between two approximations meeting there. From 6 on the result is exactly 1, and
  // the function is exactly odd.
  EXPECT_NEAR(Erf_Approx_sp(0.5f), Erf_Approx_sp(0.5000001f), 2e-7f);
  EXPECT_EQ(Erf_Approx_sp(6.0f), 1.0f);
  EXPECT_EQ(Erf_Approx_sp(-6.0f), -1.0f);
  EXPECT_EQ(Erf_Approx_sp(-0.25f), -Erf_Approx_sp(0.25f));
}

TEST_F(Maths, GaussLegendreRule) {
  std::vector<double> x, w;
  // The rule fills the nodes in rising order and the weights beside them, sizing both vectors. Two
  // points lie at -1/sqrt(3) and 1/sqrt(3) with weight 1 each, three points at 0 and +-sqrt(0.6)
  // with weights 8/9 and 5/9; in both cases the weights add up to 2, the length of [-1, 1].
  Gauss_Legendre_Rule(2, x, w);
  EXPECT_NEAR(x[0], -1.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(x[1], 1.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(w[0], 1.0, 1e-15);
  Gauss_Legendre_Rule(3, x, w);
  EXPECT_NEAR(x[1], 0.0, 1e-15);
  EXPECT_NEAR(x[2], std::sqrt(0.6), 1e-15);
  EXPECT_NEAR(w[1], 8.0 / 9.0, 1e-15);
  EXPECT_NEAR(w[0], 5.0 / 9.0, 1e-15);
  // Exact for polynomials of degree 2n - 1.
  Gauss_Legendre_Rule(10, x, w);
  double s = 0.0;
  // Ten points are exact up to degree 19, and this sum uses the two highest degrees: x^18 has the
  // integral 2/19 and x^19 has 0 by symmetry. A rule of fewer points would miss the first of them.
  for (std::size_t i = 0; i < x.size(); ++i) s += w[i] * (std::pow(x[i], 18) + std::pow(x[i], 19));
  EXPECT_NEAR(s, 2.0 / 19.0, 1e-14);
  EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  Gauss_Legendre_Rule(0, x, w);
  EXPECT_TRUE(x.empty());
}

// ---------------------------------------------------------------------------
// Splines and smoothing
// ---------------------------------------------------------------------------
TEST_F(Maths, SplineDerivatives) {
  const std::vector<float> x{0, 1, 2, 3}, y{0, 1, 4, 9};
  std::vector<float> y2;
  // The points lie on y = x^2, and the arguments 0 and 6 are its slopes at x = 0 and x = 3, so the
  // spline is the parabola itself and the second derivative is 2 at every node.
  Spline_Derivatives(x, y, 4, 0.0f, 6.0f, y2);
  ASSERT_EQ(y2.size(), 4u);
  for (float v : y2) EXPECT_NEAR(v, 2.0f, 1e-5f);
  // A slope as large as 1.0e31 is not taken as a slope: it asks for a natural end, where the
  // second derivative is 0. The same points then give different inner values, since a natural end
  // does not fit a parabola.
  Spline_Derivatives(x, y, 4, 1.0e31f, 1.0e31f, y2);
  EXPECT_EQ(y2[0], 0.0f);
  EXPECT_NEAR(y2[3], 0.0f, 1e-6f);
  // Natural spline through a parabola: interior second derivatives by hand
  // (4 y2(2) + y2(3) = 12, y2(2) + 4 y2(3) = 12).
  EXPECT_NEAR(y2[1], 2.4f, 1e-5f);
  EXPECT_NEAR(y2[2], 2.4f, 1e-5f);

  Spline_Derivatives_Auto(x, std::vector<float>{1, 3, 5, 7}, 4, y2);
  for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-6f);
  // The expected 2, -4, 2 is the spline whose end slopes are those of the first and last
  // intervals, 1 and -1. The inner equation confirms it: 2 + 4 * (-4) + 2 = -12, which is 6 times
  // the change of slope from 1 to -1. Both end equations, 2 * 2 - 4 = 0, agree.
  Spline_Derivatives_Auto(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1, 0}, 3, y2);
  EXPECT_NEAR(y2[0], 2.0f, 1e-6f);
  EXPECT_NEAR(y2[1], -4.0f, 1e-6f);
  EXPECT_NEAR(y2[2], 2.0f, 1e-6f);
  std::vector<float> two;
  // Two points allow just a straight line and one point has no curve at all, so the second
  // derivatives are 0; the output is sized to the count in both cases.
  Spline_Derivatives_Auto(std::vector<float>{0, 1}, std::vector<float>{3, 5}, 2, two);
  EXPECT_EQ(two, (std::vector<float>{0, 0}));
  std::vector<float> one;
  Spline_Derivatives(std::vector<float>{0}, std::vector<float>{1}, 1, 0, 0, one);
  EXPECT_EQ(one, (std::vector<float>{0}));

  // Two equal neighbouring abscissae: no zero interval is divided by; the curve
  // is the polyline through the points.
  const std::vector<float> xe{0, 1, 1, 2}, ye{0, 1, 3, 4};
  // The output starts at 9, so the zeros must have been written by the call. Zero second
  // derivatives turn the later interpolation into straight lines between neighbouring points.
  std::vector<float> ze(4, 9.0f);
  Spline_Derivatives(xe, ye, 4, 0.0f, 0.0f, ze);
  EXPECT_EQ(ze, (std::vector<float>{0, 0, 0, 0}));
  ze.assign(4, 9.0f);
  Spline_Derivatives_Auto(xe, ye, 4, ze);
  EXPECT_EQ(ze, (std::vector<float>{0, 0, 0, 0}));
  float v;
  // 1.5 lies between the points (1, 3) and (2, 4), and 0.5 between (0, 0) and (1, 1). Neither
  // evaluation uses the interval of zero width; the slopes at the nodes below do meet it, and only
  // finite values are asked of them.
  Spline_Interpolate(xe, ye, ze, 4, 1.5f, v);
  EXPECT_FLOAT_EQ(v, 3.5f);
  Spline_Interpolate(xe, ye, ze, 4, 0.5f, v);
  EXPECT_FLOAT_EQ(v, 0.5f);
  std::vector<float> de;
  Spline_Slopes_At_Nodes(xe, ye, 4, ze, de);
  for (float d : de) EXPECT_TRUE(std::isfinite(d));
}

TEST_F(Maths, SplineInterpolationAndSlopes) {
  const std::vector<float> x{0, 1, 2, 3}, y{0, 1, 4, 9}, y2{2, 2, 2, 2};
  float v;
  for (int k = 0; k < 4; ++k) {
    Spline_Interpolate(x, y, y2, 4, x[k], v);
    EXPECT_FLOAT_EQ(v, y[k]);
  }
  Spline_Interpolate(x, y, y2, 4, 1.5f, v);
  EXPECT_FLOAT_EQ(v, 2.25f);
  // Beyond either end the outermost cubic is continued, here the parabola, so 4 gives 16 and -1
  // gives 1. The caller is not told that the value lies outside the table.
  Spline_Interpolate(x, y, y2, 4, 4.0f, v);  // extrapolated with the last cubic
  EXPECT_FLOAT_EQ(v, 16.0f);
  Spline_Interpolate(x, y, y2, 4, -1.0f, v);
  EXPECT_FLOAT_EQ(v, 1.0f);
  const std::vector<float> zero{0, 0};
  Spline_Interpolate(std::vector<float>{0, 2}, std::vector<float>{1, 5}, zero, 2, 0.5f, v);
  EXPECT_FLOAT_EQ(v, 2.0f);
  Spline_Interpolate(std::vector<float>{0, 2}, std::vector<float>{1, 5}, zero, 2, 3.0f, v);
  EXPECT_FLOAT_EQ(v, 7.0f);

  std::vector<float> d;
  // The slopes follow from the values and the second derivatives. For y = x^2 they are 2x, that is
  // 0, 2, 4 and 6, the last node included although no interval starts there.
  Spline_Slopes_At_Nodes(x, y, 4, y2, d);
  ASSERT_EQ(d.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k], 2.0f * k, 1e-5f);

  // sin on a fine grid: the spline reproduces values and slopes.
  std::vector<float> sx, sy;
  // 41 points from 0 to 4.0 in steps of 0.1. The end slopes passed on are the true ones, cos(0) =
  // 1 and cos(4), so the ends do not spoil the fit. The value is tested at 2.05, halfway between
  // nodes, where the error of a spline is largest, and the slope at node 21, x = 2.0.
  for (int k = 0; k <= 40; ++k) {
    sx.push_back(0.1f * k);
    sy.push_back(std::sin(0.1f * k));
  }
  std::vector<float> s2;
  Spline_Derivatives(sx, sy, 41, 1.0f, std::cos(4.0f), s2);
  Spline_Interpolate(sx, sy, s2, 41, 2.05f, v);
  EXPECT_NEAR(v, std::sin(2.05f), 1e-5f);
  Spline_Slopes_At_Nodes(sx, sy, 41, s2, d);
  EXPECT_NEAR(d[20], std::cos(2.0f), 1e-3f);
}

TEST_F(Maths, SmoothCurve) {
  std::vector<float> flat(12, 3.5f);
  Smooth_Curve(flat, 12, 3);
  for (float v : flat) EXPECT_FLOAT_EQ(v, 3.5f);

  std::vector<float> spike(20, 0.0f);
  // A spike of 32 makes the weights visible as whole numbers: neighbours at distance 1, 2 and 3
  // receive 10, 5 and 1 out of a total of 32. The spike itself becomes 0, because the centre has
  // no weight of its own and its six neighbours are 0. At distance 4 nothing arrives.
  spike[9] = 32.0f;  // point 10
  Smooth_Curve(spike, 20, 1);
  EXPECT_EQ(spike[8], 10.0f);
  EXPECT_EQ(spike[10], 10.0f);
  EXPECT_EQ(spike[7], 5.0f);
  EXPECT_EQ(spike[11], 5.0f);
  EXPECT_EQ(spike[6], 1.0f);
  EXPECT_EQ(spike[12], 1.0f);
  EXPECT_EQ(spike[9], 0.0f);
  EXPECT_EQ(spike[5], 0.0f);

  // Ends: the cut-off weights with their own divisors.
  std::vector<float> e(8, 0.0f);
  e[0] = 1.0f;
  // Near an end the missing neighbours are left out of the divisor too. Point 2 has one neighbour
  // of weight 10 on its left and 10 + 5 + 1 on its right, 26 in all; point 3 has 5 + 10 + 16 = 31;
  // point 4 has the full 32. Dividing by 32 everywhere would pull a level curve down at its ends.
  Smooth_Curve(e, 8, 1);
  EXPECT_FLOAT_EQ(e[0], 0.0f);
  EXPECT_FLOAT_EQ(e[1], 10.0f / 26.0f);
  EXPECT_FLOAT_EQ(e[2], 5.0f / 31.0f);
  EXPECT_FLOAT_EQ(e[3], 1.0f / 32.0f);

  std::vector<float> y(15);
  for (int k = 0; k < 15; ++k) y[k] = static_cast<float>((k * 7) % 5);
  const std::vector<float> original = y;
  std::vector<float> copy = y, out;
  // Two cycles in place must equal two cycles into a separate output. That can only hold when each
  // cycle reads the values of the cycle before and not the ones it has just replaced. The second
  // form leaves its input as it was.
  Smooth_Curve(copy, 15, 2);
  Smooth_Curve(std::span<const float>(y), 15, 2, out);
  EXPECT_EQ(out, copy);
  EXPECT_EQ(y, original);
  std::vector<float> untouched{1, 2};
  // With no cycles the output vector is neither filled nor resized, so the caller must not expect
  // a copy of the input in it. A negative number of cycles also changes nothing, and a curve of
  // three points is left alone.
  Smooth_Curve(std::span<const float>(y), 15, 0, untouched);
  EXPECT_EQ(untouched, (std::vector<float>{1, 2}));
  Smooth_Curve(y, 15, -1);
  EXPECT_EQ(y, original);
  std::vector<float> short_curve{1, 5, 2};
  Smooth_Curve(short_curve, 3, 1);
  EXPECT_EQ(short_curve, (std::vector<float>{1, 5, 2}));
}

// ---------------------------------------------------------------------------
// Sorting and exchanges
// ---------------------------------------------------------------------------
TEST_F(Maths, SortRealIndex) {
  std::vector<std::int32_t> indx;
  // The result lists positions counting from 1, in the order of rising keys: the smallest key, 1,
  // stands at position 2, then 2 at position 3, then 3 at position 1. The keys themselves are not
  // moved.
  SORT(std::vector<float>{3, 1, 2}, 3, indx);
  EXPECT_EQ(indx, (std::vector<std::int32_t>{2, 3, 1}));
  std::vector<std::int32_t> untouched{7, 7};
  // A count of 0 leaves the index vector as it is but still clears an earlier error, so the error
  // state has to be read before the next sort is called.
  Set_Maths_Error("an earlier failure");
  SORT_REAL_INDEX(std::vector<float>{3, 1}, 0, untouched);
  EXPECT_EQ(untouched, (std::vector<std::int32_t>{7, 7}));
  EXPECT_FALSE(Maths_Error());
  SORT_REAL_INDEX(std::vector<float>{5}, 1, indx);
  EXPECT_EQ(indx[0], 1);

  std::uint32_t state = 99;
  // The keys are the upper 12 bits of the generator, 0 to 4095, so the 20000 keys must contain
  // many equal ones. For that reason the test does not compare with one fixed order.
  for (int n : {7, 8, 9, 50, 1000, 20000}) {
    std::vector<float> keys(static_cast<std::size_t>(n));
    for (float& k : keys) {
      state = state * 1664525u + 1013904223u;
      k = static_cast<float>(state >> 20);
    }
    SORT_REAL_INDEX(keys, n, indx);
    ASSERT_FALSE(Maths_Error());
    // Sorting a copy of the index shows that each position from 1 to n occurs exactly once; the
    // loop after it shows that the keys rise along the index. Either check alone could be met by a
    // wrong result, for example by one position repeated n times.
    std::vector<std::int32_t> seen = indx;
    std::sort(seen.begin(), seen.begin() + n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], i + 1);
    for (int i = 1; i < n; ++i) ASSERT_LE(keys[indx[i - 1] - 1], keys[indx[i] - 1]) << n;
  }
  // Equal, rising and falling keys are the inputs on which a quicksort with a poor choice of pivot
  // or a small stack breaks down. In the falling list the smallest key stands last, so the index
  // must begin with 5000.
  const std::vector<float> equal(1000, 2.0f);
  SORT_REAL_INDEX(equal, 1000, indx);
  EXPECT_FALSE(Maths_Error());
  std::vector<float> ascending(5000), descending(5000);
  for (int i = 0; i < 5000; ++i) {
    ascending[i] = static_cast<float>(i);
    descending[i] = static_cast<float>(-i);
  }
  SORT_REAL_INDEX(ascending, 5000, indx);
  EXPECT_EQ(indx[4999], 5000);
  SORT_REAL_INDEX(descending, 5000, indx);
  EXPECT_EQ(indx[0], 5000);
  EXPECT_EQ(indx[4999], 1);
}

TEST_F(Maths, SortIntIndexAndCountingSort) {
  const std::vector<std::int32_t> keys{5, -2, 5, 0};
  std::vector<std::int32_t> indx;
  SORT(keys, 4, indx);
  std::vector<std::int32_t> ordered;
  // The keys are compared through the index, since the order of the two equal keys 5 is left open.
  for (std::int32_t p : indx) ordered.push_back(keys[p - 1]);
  EXPECT_EQ(ordered, (std::vector<std::int32_t>{-2, 0, 5, 5}));

  std::vector<std::int32_t> out;
  // The third argument is a list of positions to be ordered by their keys. Position 2 has key 1
  // and position 4 key 2; positions 1 and 3 share key 3 and keep the order in which they were
  // given, so this sort is stable.
  Counting_Sort_Index(std::vector<std::int32_t>{3, 1, 3, 2}, 4, std::vector<std::int32_t>{1, 2, 3, 4}, out);
  EXPECT_EQ(out, (std::vector<std::int32_t>{2, 4, 1, 3}));
  // The count limits the list of positions, not the keys: the two positions 4 and 3 are ordered,
  // and the key 2 at position 4 comes before the key 3. The elements are checked one at a time,
  // because the vector may still be longer from the call before.
  Counting_Sort_Index(std::vector<std::int32_t>{3, 1, 3, 2}, 2, std::vector<std::int32_t>{4, 3}, out);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 3);
  // A key range far wider than the count, and a position outside the keys.
  Counting_Sort_Index(std::vector<std::int32_t>{2000000000, -2000000000, 7}, 4,
                      std::vector<std::int32_t>{1, 9, 2, 3}, out);
  EXPECT_EQ(out, (std::vector<std::int32_t>{2, 3, 1, 9}));
  out.clear();
  Counting_Sort_Index(std::vector<std::int32_t>{4, 2}, 3, std::vector<std::int32_t>{1, 0, 2}, out);
  EXPECT_EQ(out, (std::vector<std::int32_t>{2, 1, 0}));
}

TEST_F(Maths, SortStringsAndSplit) {
  std::vector<std::string> fruit{"pear ", "fig  ", "pear ", "apple"};
  Sort_Strings(fruit);
  EXPECT_EQ(fruit, (std::vector<std::string>{"apple", "fig  ", "pear ", "pear "}));
  std::vector<std::string> one{"x"};
  Sort_Strings(one);
  EXPECT_EQ(one[0], "x");
  // Upper case comes before lower case, by character code. The string with a trailing blank stays
  // in front of the one without, where the order of std::string would put the shorter first; code
  // that searches the sorted list with operator< has to allow for this.
  std::vector<std::string> mixed{"b", "a ", "B", "ab", "a"};
  Sort_Strings(mixed);
  EXPECT_EQ(mixed, (std::vector<std::string>{"B", "a ", "a", "ab", "b"}));
  std::vector<std::string> many;
  // Twenty thousand strings already in order would drive a quicksort that takes the first element
  // as its pivot to one level of recursion per string.
  for (int i = 0; i < 20000; ++i) many.push_back(std::to_string(100000 + i));  // already sorted
  Sort_Strings(many);
  EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));

  struct Case {
    std::vector<std::string> in, out;
    std::int32_t marker;
  };
  // The marker is the position, counting from 1, at which the second part starts. For c, a, d, b
  // the first element c is the pivot: c and b change places, b and a come before the marker 3, and
  // d and c from it on. The parts are separated but not sorted. The marker is at least 2 for a
  // list with elements, so the first part is not empty and a recursion on both parts ends.
  const Case cases[] = {{{"a"}, {"a"}, 2},
                        {{"b", "a"}, {"a", "b"}, 2},
                        {{"a", "b"}, {"a", "b"}, 2},
                        {{"c", "a", "d", "b"}, {"b", "a", "d", "c"}, 3},
                        {{"x", "x", "x"}, {"x", "x", "x"}, 3},
                        {{"a", "B"}, {"B", "a"}, 2}};
  for (const Case& c : cases) {
    std::vector<std::string> list = c.in;
    std::int32_t marker = 0;
    Split_Strings_By_Pivot(list, marker);
    EXPECT_EQ(list, c.out);
    EXPECT_EQ(marker, c.marker);
  }
  // An empty list gives the marker 1, which is one past its end, so both parts are empty.
  std::vector<std::string> empty;
  std::int32_t marker = 0;
  Split_Strings_By_Pivot(empty, marker);
  EXPECT_EQ(marker, 1);
}

TEST_F(Maths, SortDescendingWithColumns) {
  std::vector<float> d{1, 3, 2};
  Real_Matrix_Type v{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
  // The values are ordered from the largest down, and with a last argument of 1 the columns of v
  // move with them: 3 stood second, 2 third and 1 first, so the columns appear in the order 2, 3,
  // 1. Eigenvectors stored by columns stay beside their eigenvalues in this way. With 0 the matrix
  // is left alone.
  Sort_Descending_With_Columns(d, v, 3, 1);
  EXPECT_EQ(d, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(v, (Real_Matrix_Type{{2, 3, 1}, {2, 3, 1}, {2, 3, 1}}));
  std::vector<float> d0{1, 3, 2};
  Real_Matrix_Type w = Identity_Matrix<float>(3);
  Sort_Descending_With_Columns(d0, w, 3, 0);
  EXPECT_EQ(d0, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(w, Identity_Matrix<float>(3));
}

TEST_F(Maths, Swaps) {
  double a = 0.1, b = 0.2;
  Swap(a, b);
  EXPECT_EQ(a, 0.2);
  EXPECT_EQ(b, 0.1);
  std::complex<float> c1{1, 2}, c2{3, 4};
  Swap_Complex_Values(c1, c2);
  EXPECT_EQ(c1, std::complex<float>(3, 4));
  std::vector<std::int32_t> u{1, 2, 3}, w{4, 5, 6};
  Swap(u, w);
  EXPECT_EQ(u, (std::vector<std::int32_t>{4, 5, 6}));
  // After the full exchange u is (4, 5, 6) and w is (1, 2, 3). The mask lets the first and third
  // elements change places and leaves the second, so u becomes (1, 5, 3) and w (4, 2, 6).
  Swap_Masked_Vector(u, w, std::vector<bool>{true, false, true});
  EXPECT_EQ(u, (std::vector<std::int32_t>{1, 5, 3}));
  EXPECT_EQ(w, (std::vector<std::int32_t>{4, 2, 6}));
  std::vector<float> x{1, 2, 3}, y{4, 5, 6};
  Swap_Masked(x, y, std::vector<bool>{true, false, true});
  EXPECT_EQ(x, (std::vector<float>{4, 2, 6}));
  EXPECT_EQ(y, (std::vector<float>{1, 5, 3}));
  float f1 = 1, f2 = 2;
  // For single values the mask is one flag: false leaves both as they are, true exchanges them.
  // For matrices it is a matrix of the same shape, judged element by element.
  Swap_Masked_Value(f1, f2, false);
  EXPECT_EQ(f1, 1.0f);
  Swap_Masked(f1, f2, true);
  EXPECT_EQ(f1, 2.0f);
  Real_Matrix_Type m1{{1, 2}}, m2{{3, 4}};
  Swap_Masked_Matrix(m1, m2, Logical_Matrix_Type{{1, 0}});
  EXPECT_EQ(m1, (Real_Matrix_Type{{3, 2}}));
  EXPECT_EQ(m2, (Real_Matrix_Type{{1, 4}}));
  Swap(m1, m2);
  EXPECT_EQ(m1, (Real_Matrix_Type{{1, 4}}));
  Double_Matrix_Type d1{{1}}, d2{{2}};
  Swap_Double_Matrices(d1, d2);
  EXPECT_EQ(d1(0, 0), 2.0);
}

// ---------------------------------------------------------------------------
// Diagonalisation of symmetric and Hermitian matrices
// ---------------------------------------------------------------------------
namespace {

/// Largest |A v_k - lambda_k v_k| over the columns, and largest |V^T V - I|.
double Eigen_Residual(const Real_Matrix_Type& a, const std::vector<float>& values, const Real_Matrix_Type& vectors,
                      std::int32_t n) {
  // The sums run in double precision although matrix, values and vectors are single, so the
  // rounding of the check stays well below the error it measures. The eigenvectors are the columns
  // of `vectors`, and column k belongs to values[k]; a pair in the wrong order would show as a
  // large residual.
  double worst = 0.0;
  for (std::int32_t k = 0; k < n; ++k)
    for (std::int32_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (std::int32_t j = 0; j < n; ++j) s += static_cast<double>(a(i, j)) * vectors(j, k);
      worst = std::max(worst, std::fabs(s - static_cast<double>(values[k]) * vectors(i, k)));
    }
  const Real_Matrix_Type vtv = Product(Transposed(vectors), vectors);
  return std::max(worst, Max_Deviation_From_Identity(vtv));
}

// The complex counterpart of Eigen_Residual: the largest component of A v_k - lambda_k v_k,
// followed by the largest deviation of V^H V from the identity, both in double precision. The
// second part matters for repeated eigenvalues, where two equal vectors would satisfy the
// eigen-equation but not span the space.
double Hermitian_Residual(const Complex_Matrix_Type& a, const std::vector<float>& values,
                          const Complex_Matrix_Type& vectors, std::int32_t n) {
  double worst = 0.0;
  for (std::int32_t k = 0; k < n; ++k)
    for (std::int32_t i = 0; i < n; ++i) {
      std::complex<double> s = 0.0;
      for (std::int32_t j = 0; j < n; ++j)
        s += std::complex<double>(a(i, j)) * std::complex<double>(vectors(j, k));
      worst = std::max(worst, std::abs(s - static_cast<double>(values[k]) * std::complex<double>(vectors(i, k))));
    }
  // Unitarity: V^H V = I.
  for (std::int32_t p = 0; p < n; ++p)
    for (std::int32_t q = 0; q < n; ++q) {
      std::complex<double> s = 0.0;
      for (std::int32_t i = 0; i < n; ++i)
        s += std::conj(std::complex<double>(vectors(i, p))) * std::complex<double>(vectors(i, q));
      worst = std::max(worst, std::abs(s - (p == q ? 1.0 : 0.0)));
    }
  return worst;
}

}  // namespace

TEST_F(Maths, DiagonalizeSymmetricSmallCases) {
  // For order 0 there are no eigenvalues, and the whole output, here three elements, is set to
  // zero.
  std::vector<float> values(3, 9.0f);
  Diagonalize_SYMM(Real_Matrix_Type{}, 0, values);
  EXPECT_EQ(values, (std::vector<float>{0, 0, 0}));
  EXPECT_FALSE(Maths_Error());

  Real_Matrix_Type vectors;
  Diagonalize_SYMM(Real_Matrix_Type{{4.5f}}, 1, values, vectors);
  EXPECT_EQ(values[0], 4.5f);
  EXPECT_EQ(vectors(0, 0), 1.0f);

  const Real_Matrix_Type diag{{1, 0, 0}, {0, 3, 0}, {0, 0, 2}};
  // Sorted from the largest down, the eigenvalues 3, 2, 1 come from rows 2, 3 and 1, so the
  // columns of `vectors` are the second, third and first unit vectors. With the last argument true
  // no sorting takes place and the order of the diagonal remains.
  Diagonalize_SYMM(diag, 3, values, vectors);
  EXPECT_EQ(values, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(vectors, (Real_Matrix_Type{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
  Diagonalize_SYMM(diag, 3, values, vectors, true);
  EXPECT_EQ(values, (std::vector<float>{1, 3, 2}));
  EXPECT_EQ(vectors, Identity_Matrix<float>(3));

  // An output longer than the order is kept at its length: the first two elements receive the
  // eigenvalues 2 + 1 and 2 - 1, and the rest is set to zero, so no old value can be taken for an
  // eigenvalue.
  std::vector<float> longer(5, 7.0f);
  Diagonalize_SYMM(Real_Matrix_Type{{2, 1}, {1, 2}}, 2, longer);
  EXPECT_NEAR(longer[0], 3.0f, 1e-6f);
  EXPECT_NEAR(longer[1], 1.0f, 1e-6f);
  EXPECT_EQ(longer[2], 0.0f);
  EXPECT_EQ(longer[4], 0.0f);
}

TEST_F(Maths, DiagonalizeSymmetricEigenEquation) {
  const Real_Matrix_Type a{{4, 1, -2, 2}, {1, 2, 0, 1}, {-2, 0, 3, -2}, {2, 1, -2, -1}};
  std::vector<float> values;
  Real_Matrix_Type vectors;
  Diagonalize_SYMM(a, 4, values, vectors);
  EXPECT_FALSE(Maths_Error());
  EXPECT_LT(Eigen_Residual(a, values, vectors, 4), 1e-5);
  // Checked through reverse iterators, rising order from the back means falling order from the
  // front.
  EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
  // Trace and determinant are the sum and product of the eigenvalues.
  EXPECT_NEAR(values[0] + values[1] + values[2] + values[3], 8.0f, 1e-5f);
  float det;
  Determinant_sp(a, 4, det);
  EXPECT_NEAR(values[0] * values[1] * values[2] * values[3], det, 1e-3f * std::fabs(det));
  // Without vectors: the same eigenvalues.
  std::vector<float> only;
  // The form without vectors may take a different route through the reduction, so its eigenvalues
  // are compared within a tolerance and not bit by bit.
  Diagonalize_SYMM(a, 4, only);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(only[k], values[k], 1e-5f);
}

TEST_F(Maths, DiagonalizeReadsOnlyTheLowerTriangle) {
  const Real_Matrix_Type a{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
  Real_Matrix_Type b = a;
  // The elements above the diagonal are spoilt on purpose. As only the lower triangle is read,
  // values and vectors must agree exactly and not just closely. A caller may thus fill the lower
  // half alone, but will not be told when the matrix is not symmetric.
  b(0, 1) = 100;
  b(0, 2) = -7;
  b(1, 2) = 55;
  std::vector<float> va, vb;
  Real_Matrix_Type xa, xb;
  Diagonalize_SYMM(a, 3, va, xa);
  Diagonalize_SYMM(b, 3, vb, xb);
  EXPECT_EQ(va, vb);
  EXPECT_EQ(xa, xb);
}

TEST_F(Maths, DiagonalizeRepeatedEigenvalues) {
  // J - I of order 4 (J all ones): eigenvalues 3, -1, -1, -1.
  Real_Matrix_Type a(4, 4, 1.0f);
  for (int i = 0; i < 4; ++i) a(i, i) = 0.0f;
  std::vector<float> values;
  Real_Matrix_Type vectors;
  Diagonalize_SYMM(a, 4, values, vectors);
  EXPECT_NEAR(values[0], 3.0f, 1e-5f);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(values[k], -1.0f, 1e-5f);
  EXPECT_LT(Eigen_Residual(a, values, vectors, 4), 1e-5);
  // The identity: every vector is an eigenvector.
  values.clear();
  vectors = Real_Matrix_Type();
  Diagonalize_SYMM(Identity_Matrix<float>(3), 3, values, vectors);
  EXPECT_EQ(values, (std::vector<float>{1, 1, 1}));
  EXPECT_LT(Eigen_Residual(Identity_Matrix<float>(3), values, vectors, 3), 1e-6);
}

TEST_F(Maths, DiagonalizeDimensionError) {
  std::vector<float> values(4, 5.0f);
  Real_Matrix_Type vectors(2, 2, 8.0f);
  // The matrix is of order 3 and the call asks for 4. The values are then set to zero, while the
  // vectors stay untouched in shape and content, so old vectors may stand beside zeroed values;
  // the flag has to be read before either is used.
  Diagonalize_SYMM(Identity_Matrix<float>(3), 4, values, vectors);
  EXPECT_TRUE(Maths_Error());
  EXPECT_EQ(Trimmed_Message(), " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
  EXPECT_EQ(values, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(vectors, Real_Matrix_Type(2, 2, 8.0f));
  Diagonalize_HERM(Complex_Matrix_Type(3, 3), 4, values);
  EXPECT_EQ(Trimmed_Message(), " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
  // A later call starts with a clear state.
  Diagonalize_SYMM(Identity_Matrix<float>(3), 3, values);
  EXPECT_FALSE(Maths_Error());
}

TEST_F(Maths, DiagonalizeHermitian) {
  using C = std::complex<float>;
  // The eigenvalues are 2 + 1 and 2 - 1. The vector for 3 is (1, -i) / sqrt(2): the first row
  // gives 2 + i * (-i) = 3, as it should.
  const Complex_Matrix_Type a{{C(2, 0), C(0, 1)}, {C(0, -1), C(2, 0)}};
  std::vector<float> values;
  Complex_Matrix_Type vectors;
  Diagonalize_HERM(a, 2, values, vectors);
  EXPECT_FALSE(Maths_Error());
  EXPECT_NEAR(values[0], 3.0f, 1e-5f);
  EXPECT_NEAR(values[1], 1.0f, 1e-5f);
  EXPECT_NEAR(std::abs(vectors(0, 0)), 1.0f / std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(std::abs(vectors(1, 0)), 1.0f / std::sqrt(2.0f), 1e-5f);
  // An eigenvector is fixed up to a common phase, so neither component can be compared by itself.
  // Their ratio is free of that phase and must be turned by a quarter circle.
  const float phase = std::arg(vectors(1, 0) / vectors(0, 0));
  EXPECT_NEAR(std::fabs(phase), 3.14159265f / 2.0f, 1e-4f);
  EXPECT_LT(Hermitian_Residual(a, values, vectors, 2), 1e-5);

  // The diagonal elements 3, 1 and -1 add up to 3, which the sum of the eigenvalues must
  // reproduce; elements across the diagonal are conjugates of each other, as a Hermitian matrix
  // needs.
  const Complex_Matrix_Type b{{C(3, 0), C(1, -1), C(0, 2)}, {C(1, 1), C(1, 0), C(0.5f, 0)}, {C(0, -2), C(0.5f, 0), C(-1, 0)}};
  Diagonalize_HERM(b, 3, values, vectors);
  EXPECT_LT(Hermitian_Residual(b, values, vectors, 3), 1e-5);
  EXPECT_NEAR(values[0] + values[1] + values[2], 3.0f, 1e-5f);
  std::vector<float> only;
  Diagonalize_HERM(b, 3, only);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(only[k], values[k], 1e-5f);
}

TEST_F(Maths, DiagonalizeHermitianRepeatedAndUnsorted) {
  using C = std::complex<float>;
  // diag(2, 2): the two eigenvectors must still span the space.
  const Complex_Matrix_Type twice{{C(2, 0), C(0, 0)}, {C(0, 0), C(2, 0)}};
  std::vector<float> values;
  Complex_Matrix_Type vectors;
  Diagonalize_HERM(twice, 2, values, vectors);
  EXPECT_EQ(values[0], 2.0f);
  EXPECT_EQ(values[1], 2.0f);
  EXPECT_LT(Hermitian_Residual(twice, values, vectors, 2), 1e-6);
  // A Hermitian matrix with a double eigenvalue: 2 I + rank-one projector.
  const C u[3] = {C(1, 0), C(0, 1), C(1, -1)};
  Complex_Matrix_Type p(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p(i, j) = u[i] * std::conj(u[j]) + (i == j ? C(2, 0) : C(0, 0));
  Diagonalize_HERM(p, 3, values, vectors);
  EXPECT_NEAR(values[0], 6.0f, 1e-5f);  // 2 + |u|^2
  EXPECT_NEAR(values[1], 2.0f, 1e-5f);
  EXPECT_NEAR(values[2], 2.0f, 1e-5f);
  EXPECT_LT(Hermitian_Residual(p, values, vectors, 3), 2e-5);
  // Unsorted: diag(1, 3) gives each eigenvalue once.
  Diagonalize_HERM(Complex_Matrix_Type{{C(1, 0), C(0, 0)}, {C(0, 0), C(3, 0)}}, 2, values, vectors, true);
  std::vector<float> got{values[0], values[1]};
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<float>{1, 3}));
  EXPECT_LT(Hermitian_Residual(Complex_Matrix_Type{{C(1, 0), C(0, 0)}, {C(0, 0), C(3, 0)}}, values, vectors, 2), 1e-6);
}

/// Q diag(d) Q^H with Q a pseudo-random unitary matrix (Gram-Schmidt on random columns).
Complex_Matrix_Type Unitary_Similar(const std::vector<double>& d, std::uint64_t seed) {
  using Z = std::complex<double>;
  // q[j] holds column j of the unitary matrix, so the first index of q is the column. The result
  // has the elements of d as eigenvalues, each belonging to its column, which lets a test choose a
  // spectrum and still work on a full complex matrix.
  const auto n = static_cast<std::int32_t>(d.size());
  std::vector<std::vector<Z>> q(d.size(), std::vector<Z>(d.size()));
  for (std::int32_t j = 0; j < n; ++j) {
    for (Z& x : q[j]) x = Z(Lcg_Draw(seed), Lcg_Draw(seed));
    // One pass of Gram-Schmidt leaves a remainder of rounding size along the earlier columns,
    // which grows when the new column is nearly dependent on them. The second pass removes it, so
    // the columns are orthogonal to double precision before the result is rounded.
    for (int pass = 0; pass < 2; ++pass)
      for (std::int32_t k = 0; k < j; ++k) {
        Z dot = 0.0;
        for (std::int32_t i = 0; i < n; ++i) dot += std::conj(q[k][i]) * q[j][i];
        for (std::int32_t i = 0; i < n; ++i) q[j][i] -= dot * q[k][i];
      }
    double norm = 0.0;
    for (const Z& x : q[j]) norm += std::norm(x);
    for (Z& x : q[j]) x /= std::sqrt(norm);
  }
  Complex_Matrix_Type a(n, n);
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) {
      Z s = 0.0;
      for (std::int32_t k = 0; k < n; ++k) s += q[k][i] * d[k] * std::conj(q[k][j]);
      // The work is done in double precision and rounded to single just once, when the element is
      // stored. The eigenvalues of the stored matrix therefore differ from d by no more than about
      // single rounding.
      a(i, j) = std::complex<float>(s);
    }
  return a;
}

TEST_F(Maths, DiagonalizeHermitianCloseEigenvaluesKeepOrthogonalVectors) {
  using C = std::complex<float>;
  // v1 v1^H + 1e-4 v2 v2^H: eigenvalues 4, 4e-4, 0, 0. The second vector used to be
  // made parallel to the fourth, as if 4e-4 were 0.
  const C v1[4] = {C(1, 0), C(0, 1), C(0, 1), C(-1, 0)};
  // v1 and v2 are orthogonal: the products of conj(v1) with v2 are -1, 1, i and -i, which add up
  // to 0. Each has the squared length 4, so the eigenvalues are 4 and 1e-4 * 4, and the other two
  // are 0.
  const C v2[4] = {C(-1, 0), C(0, 1), C(-1, 0), C(0, 1)};
  Complex_Matrix_Type a(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a(i, j) = v1[i] * std::conj(v1[j]) + 1e-4f * v2[i] * std::conj(v2[j]);
  // With keep set the eigenvalues come in the order the iteration left them, so a copy is sorted
  // before the comparison. It is in rising order, so the largest stands at index 3.
  for (bool keep : {false, true}) {
    std::vector<float> values;
    Complex_Matrix_Type vectors;
    Diagonalize_HERM(a, 4, values, vectors, keep);
    std::vector<float> sorted(values.begin(), values.begin() + 4);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[3], 4.0f, 2e-6f);
    EXPECT_NEAR(sorted[2], 4e-4f, 2e-6f);
    EXPECT_LT(Hermitian_Residual(a, values, vectors, 4), 2e-6) << keep;
  }
}

TEST_F(Maths, DiagonalizeHermitianWideSpectrumInEitherOrder) {
  // Eigenvalues +-10^(-8k/27), k = 0..27, with signs at random: the unsorted list
  // must still give every eigenvalue once, and all vectors orthonormal, each with
  // a residual at the rounding level of the largest eigenvalue.
  for (std::uint64_t seed : {3, 4, 5, 6}) {
    std::vector<double> d(28);
    // The signs come from a generator stream of their own, and Unitary_Similar takes its seed by
    // value, so the choice of signs does not disturb the vectors drawn for the same seed.
    std::uint64_t signs = seed * 77;
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = (Lcg_Draw(signs) < 0 ? -1 : 1) * std::pow(10.0, -8.0 * k / 27);
    const Complex_Matrix_Type a = Unitary_Similar(d, seed);
    std::vector<double> expected = d;
    std::sort(expected.begin(), expected.end());
    for (bool keep : {false, true}) {
      std::vector<float> values;
      Complex_Matrix_Type vectors;
      Diagonalize_HERM(a, 28, values, vectors, keep);
      std::vector<double> got(values.begin(), values.begin() + 28);
      std::sort(got.begin(), got.end());
      for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 2e-6) << seed << " " << keep;
      EXPECT_LT(Hermitian_Residual(a, values, vectors, 28), 1e-4) << seed << " " << keep;
      std::vector<float> only;  // eigenvalues alone
      // In the form without vectors the fourth argument is the flag for the unsorted order, where
      // the longer form has the vectors; the two calls look alike and differ in the type of that
      // argument.
      Diagonalize_HERM(a, 28, only, keep);
      std::vector<double> got_only(only.begin(), only.begin() + 28);
      std::sort(got_only.begin(), got_only.end());
      for (std::size_t k = 0; k < got_only.size(); ++k) EXPECT_NEAR(got_only[k], expected[k], 2e-6) << seed << " " << keep;
    }
  }
  // Random spectrum of order 43, unsorted: orthonormal to rounding.
  std::uint64_t state = 99;
  std::vector<double> d(43);
  for (double& x : d) x = Lcg_Draw(state);
  std::vector<float> values;
  Complex_Matrix_Type vectors;
  const Complex_Matrix_Type a = Unitary_Similar(d, 8);
  Diagonalize_HERM(a, 43, values, vectors, true);
  EXPECT_LT(Hermitian_Residual(a, values, vectors, 43), 1e-4);
  // Orthonormality is measured once more by itself, because its bound of 1e-6 is a hundred times
  // tighter than the one on the residual, where an error of that size would be hidden.
  double worst = 0;
  for (int p = 0; p < 43; ++p)
    for (int q = 0; q < 43; ++q) {
      std::complex<double> s = 0.0;
      for (int i = 0; i < 43; ++i) s += std::conj(std::complex<double>(vectors(i, p))) * std::complex<double>(vectors(i, q));
      worst = std::max(worst, std::abs(s - (p == q ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-6);
}

TEST_F(Maths, TridiagonalReductionAndQL) {
  const Real_Matrix_Type a{{4, 1, -2, 2}, {1, 2, 0, 1}, {-2, 0, 3, -2}, {2, 1, -2, -1}};
  Real_Matrix_Type q = a;
  std::vector<float> d, e;
  // The call replaces the matrix by the orthogonal transformation q and returns the diagonal in d
  // and the elements beside it in e. Element e[i] couples rows i - 1 and i, so e[0] has no partner
  // and is 0; TQLI1 and TQLI2 take the same layout.
  Tridiagonal_Reduction2(q, 4, d, e);
  EXPECT_EQ(e[0], 0.0f);
  // Q^T A Q is the tridiagonal (d, e).
  const Real_Matrix_Type t = Product(Product(Transposed(q), a), q);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float expected = i == j ? d[i] : (i == j + 1 ? e[i] : (j == i + 1 ? e[j] : 0.0f));
      EXPECT_NEAR(t(i, j), expected, 1e-5f) << i << " " << j;
    }
  Real_Matrix_Type r = a;
  std::vector<float> d1, e1;
  // The form without the transformation must give the same diagonal, while the elements beside it
  // may differ in sign: changing their signs does not change the eigenvalues of a tridiagonal
  // matrix, hence the comparison of magnitudes.
  Tridiagonal_Reduction1(r, 4, d1, e1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(d1[i], d[i], 1e-5f);
    EXPECT_NEAR(std::fabs(e1[i]), std::fabs(e[i]), 1e-5f);
  }
  // QL on a tridiagonal matrix given directly: (2 -1; -1 2 -1; -1 2), eigenvalues 2 - sqrt2, 2, 2 + sqrt2.
  std::vector<float> dd{2, 2, 2}, ee{0, -1, -1};
  Real_Matrix_Type z = Identity_Matrix<float>(3);
  // z enters as the identity, so its columns leave as the eigenvectors of the tridiagonal matrix
  // itself. Passing the q of Tridiagonal_Reduction2 instead gives those of the original matrix.
  // The eigenvalues are not in sorted order, and d is overwritten with them.
  TQLI2(dd, ee, 3, z);
  EXPECT_FALSE(Maths_Error());
  std::vector<float> sorted = dd;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[0], 2.0f - std::sqrt(2.0f), 1e-6f);
  EXPECT_NEAR(sorted[1], 2.0f, 1e-6f);
  EXPECT_NEAR(sorted[2], 2.0f + std::sqrt(2.0f), 1e-6f);
  const Real_Matrix_Type tri{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}};
  EXPECT_LT(Eigen_Residual(tri, dd, z, 3), 1e-6);
  std::vector<float> d2{2, 2, 2}, e2{0, -1, -1};
  TQLI1(d2, e2, 3);
  std::sort(d2.begin(), d2.end());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(d2[k], sorted[k], 1e-6f);
  std::vector<float> none;
  TQLI1(none, none, 0);
  EXPECT_FALSE(Maths_Error());
}

TEST_F(Maths, QLIterationLimitIsReported) {
  // With a negative tolerance nothing is ever negligible: the iteration limit is
  // reached, reported, and the call still returns.
  Set_Tolerance_dp(-1.0);
  // The matrix (0, 1; 1, 0) has the eigenvalues -1 and 1. An error from this routine means that
  // the convergence test was not met within the limit and not that the output is empty: the values
  // are there.
  std::vector<float> d{0, 0}, e{0, 1};
  TQLI1(d, e, 2);
  EXPECT_TRUE(Maths_Error());
  EXPECT_EQ(Trimmed_Message(), " Too many iterations in TQLI1");
  EXPECT_NEAR(d[0], -1.0f, 1e-6f);  // the eigenvalues were found all the same
  EXPECT_NEAR(d[1], 1.0f, 1e-6f);
  std::vector<float> d2{0, 0}, e2{0, 1};
  Real_Matrix_Type z = Identity_Matrix<float>(2);
  TQLI2(d2, e2, 2, z);
  EXPECT_EQ(Trimmed_Message(), " Too many iterations in TQLI2");
}

// ---------------------------------------------------------------------------
// Singular-value decomposition, rank, linear dependence
// ---------------------------------------------------------------------------
namespace {

/// Largest |U diag(w) V^T - A| and the orthonormality of the columns of U and V.
template <typename T>
double Svd_Residual(const Matrix_Type<T>& a, const Matrix_Type<T>& u, const std::vector<T>& w,
                    const Matrix_Type<T>& v) {
  // Rebuilds A from the three factors in double precision and takes the largest deviation. The
  // identity test is made for V: U has the shape of A, and when A has fewer rows than columns its
  // columns cannot all be orthonormal. The number of singular values is the number of columns of
  // A.
  double worst = 0.0;
  for (std::int32_t i = 0; i < a.Rows; ++i)
    for (std::int32_t j = 0; j < a.Columns; ++j) {
      double s = 0.0;
      for (std::int32_t k = 0; k < a.Columns; ++k) s += static_cast<double>(u(i, k)) * w[k] * v(j, k);
      worst = std::max(worst, std::fabs(s - a(i, j)));
    }
  worst = std::max(worst, Max_Deviation_From_Identity(Product(Transposed(v), v)));
  return worst;
}

}  // namespace

TEST_F(Maths, SvdOneByOne) {
  struct Case {
    double x, w, u, v;
  };
  // The product u * w * v must give back x, and w may not be negative: 2.5 is (-1) * 2.5 * (-1)
  // and -3 is (-1) * 3 * 1, so the sign of x goes into v. For 0 both factors are 1.
  for (const Case c : {Case{2.5, 2.5, -1, -1}, Case{-3, 3, -1, 1}, Case{0, 0, 1, 1}}) {
    Double_Matrix_Type a{{c.x}}, v(1, 1);
    std::vector<double> w(1);
    SVDcmp_dp(a, w, v);
    EXPECT_FALSE(Maths_Error());
    EXPECT_EQ(w[0], c.w);
    EXPECT_EQ(a(0, 0), c.u);
    EXPECT_EQ(v(0, 0), c.v);
  }
}

TEST_F(Maths, SvdOfZeroAndDiagonalMatrices) {
  Double_Matrix_Type z(3, 2), v(2, 2);
  std::vector<double> w(2);
  // The matrix is replaced by U. A matrix of zeros still receives proper factors: V is the
  // identity and U the leading columns of one, so products with them stay defined for a rank of 0.
  SVDcmp_dp(z, w, v);
  EXPECT_EQ(w, (std::vector<double>{0, 0}));
  EXPECT_EQ(v, Identity_Matrix<double>(2));
  EXPECT_EQ(z, (Double_Matrix_Type{{1, 0}, {0, 1}, {0, 0}}));

  Real_Matrix_Type d{{2, 0, 0}, {0, -5, 0}, {0, 0, 0}}, vs(3, 3);
  std::vector<float> ws(3);
  // The element -5 becomes a singular value of 5, and its sign moves into the factors: -1 * 5 * 1
  // = -5, while 2 is -1 * 2 * -1. The zero column gets 1 in both factors.
  SVDcmp_sp(d, ws, vs);
  EXPECT_EQ(ws, (std::vector<float>{2, 5, 0}));
  EXPECT_EQ(d, (Real_Matrix_Type{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
  EXPECT_EQ(vs, (Real_Matrix_Type{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

  Double_Matrix_Type u13{{1, 0}, {0, 3}}, v2(2, 2);
  SVDcmp_dp(u13, w, v2);
  // The singular values stay in the order of the columns, smaller before larger here. Code that
  // wants the largest one has to search for it, and must move the columns of U and V along if it
  // sorts.
  EXPECT_EQ(w[0], 1.0);  // unsorted
  EXPECT_EQ(w[1], 3.0);
}

TEST_F(Maths, SvdReproducesMatrixOfAnyShape) {
  const Double_Matrix_Type shapes[] = {
      {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {-1, 0, 2}},       // 4 x 3
      {{2, -1, 0}, {1, 3, 2}},                               // 2 x 3
      {{1, 2, 3, 4}, {2, 4, 6, 8.5}},                        // 2 x 4
      {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}},                     // rank 2
      {{1e-8, 1}, {1, 1e8}},                                 // badly scaled
      {{3, 1, 1}, {-1, 3, 1}}};
  for (const Double_Matrix_Type& a : shapes) {
    Double_Matrix_Type u = a, v(a.Columns, a.Columns);
    // There is one singular value per column, also for matrices with fewer rows than columns,
    // where at least Columns - Rows of them are zero up to rounding.
    std::vector<double> w(static_cast<std::size_t>(a.Columns));
    SVDcmp_dp(u, w, v);
    ASSERT_FALSE(Maths_Error());
    double scale = 0.0;
    for (double x : a.Elements) scale = std::max(scale, std::fabs(x));
    // The bound is relative to the largest element of the matrix: for the badly scaled case with
    // an element of 1e8 it is 1e-5, which still leaves 13 digits for the largest elements.
    EXPECT_LT(Svd_Residual(a, u, w, v), 1e-13 * scale) << a.Rows << "x" << a.Columns;
    for (double x : w) EXPECT_GE(x, 0.0);
  }
  // 2 x 3 with known singular values sqrt(12) and sqrt(10).
  Double_Matrix_Type a{{3, 1, 1}, {-1, 3, 1}}, v(3, 3);
  std::vector<double> w(3);
  SVDcmp_dp(a, w, v);
  // A A^T is (11, 1; 1, 11) with the eigenvalues 12 and 10, whose roots are the singular values;
  // the third is 0 because two rows cannot span three columns. They are sorted first since the
  // routine does not order them.
  std::sort(w.begin(), w.end());
  EXPECT_NEAR(w[0], 0.0, 1e-14);
  EXPECT_NEAR(w[1], std::sqrt(10.0), 1e-14);
  EXPECT_NEAR(w[2], std::sqrt(12.0), 1e-14);

  const Real_Matrix_Type s{{4, 0, 1}, {2, 1, -3}, {0, 5, 2}, {1, 1, 1}};
  Real_Matrix_Type us = s, vs(3, 3);
  std::vector<float> ws(3);
  SVDcmp_sp(us, ws, vs);
  EXPECT_LT(Svd_Residual(s, us, ws, vs), 1e-5);
}

TEST_F(Maths, SvdDimensionErrors) {
  // For 4 rows and 2 columns v must be 2 by 2 and w must have 2 elements; here v is 3 by 3. The
  // call must set the error and change neither the matrix nor v, so the input can be used again
  // after a refusal.
  Double_Matrix_Type a{{1, 2}, {3, 4}, {5, 6}, {7, 8}}, v(3, 3, 7.0);
  std::vector<double> w(2, 9.0);
  const Double_Matrix_Type a0 = a;
  SVDcmp_dp(a, w, v);
  EXPECT_TRUE(Maths_Error());
  EXPECT_EQ(Trimmed_Message(), " => Physical dimensions of arguments in SVDcmp_dp are not compatible");
  // Looks at the untrimmed text as well: the message must start the 150 characters and be followed
  // by a blank, with nothing between.
  EXPECT_EQ(Maths_Error_Text().rfind(" => Physical dimensions of arguments in SVDcmp_dp are not compatible ", 0), 0u);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(v, Double_Matrix_Type(3, 3, 7.0));
  Real_Matrix_Type as{{1, 2}}, vs(2, 2);
  std::vector<float> ws(3);
  SVDcmp_sp(as, ws, vs);
  EXPECT_EQ(Trimmed_Message(), " => Physical dimensions of arguments in SVDcmp_sp are not compatible");
  // Empty work arrays are sized to fit.
  std::vector<float> we;
  Real_Matrix_Type ve;
  SVDcmp_sp(as, we, ve);
  EXPECT_FALSE(Maths_Error());
  EXPECT_EQ(we.size(), 2u);
  EXPECT_EQ(ve.Rows, 2);
  // A refused call sizes nothing: an empty w stays empty beside a v of the
  // wrong shape, and an empty v beside a w of the wrong length.
  std::vector<double> w_empty;
  Double_Matrix_Type v_empty;
  SVDcmp_dp(a, w_empty, v);
  EXPECT_TRUE(Maths_Error());
  EXPECT_TRUE(w_empty.empty());
  std::vector<double> w_long(5, 1.0);
  SVDcmp_dp(a, w_long, v_empty);
  EXPECT_TRUE(Maths_Error());
  EXPECT_EQ(v_empty.Rows, 0);
  EXPECT_EQ(v_empty.Columns, 0);
  EXPECT_EQ(w_long, std::vector<double>(5, 1.0));
  EXPECT_EQ(a, a0);
}

TEST_F(Maths, SvdConvergenceFailureIsReported) {
  // NaN fails every comparison, so the iteration cannot find a negligible element and runs to its
  // limit. The point is that it ends and reports, rather than looping for ever.
  Double_Matrix_Type a{{1, std::numeric_limits<double>::quiet_NaN()}, {2, 3}}, v(2, 2);
  std::vector<double> w(2);
  SVDcmp_dp(a, w, v);
  EXPECT_TRUE(Maths_Error());
  EXPECT_EQ(Trimmed_Message(), " => SVDcmp_dp: convergence not reached !");
  // The rank starts at 5 and must become 0 when the decomposition fails. Zero is also the rank of
  // a zero matrix, so the flag, which stays set, is what tells the two apart.
  std::int32_t rank = 5;
  Matrix_Rank_dp(Double_Matrix_Type{{1, std::numeric_limits<double>::quiet_NaN()}, {2, 3}}, 1e-6, rank);
  EXPECT_EQ(rank, 0);
  EXPECT_TRUE(Maths_Error());
}

TEST_F(Maths, MatrixRank) {
  std::int32_t rank = -1;
  // The second row is twice the first, which leaves a rank of 2. The rank is the number of
  // singular values above the given tolerance.
  Matrix_Rank_dp(Double_Matrix_Type{{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}, 1e-6, rank);
  EXPECT_EQ(rank, 2);
  Matrix_Rank_dp(Double_Matrix_Type(3, 0), 1e-6, rank);
  EXPECT_EQ(rank, 0);
  Matrix_Rank_sp(Identity_Matrix<float>(4), 0.5f, rank);
  EXPECT_EQ(rank, 4);
  Matrix_Rank_sp(Identity_Matrix<float>(4), 1.0f, rank);  // equal to tol: not counted
  EXPECT_EQ(rank, 0);
  // The determinant is 1e-9 and the larger singular value about 2, so the smaller is about 5e-10,
  // below the tolerance of 1e-6, and is not counted. The tolerance is absolute: scaling the matrix
  // by 1e4 would raise this value above it and change the rank.
  Matrix_Rank_dp(Double_Matrix_Type{{1, 1}, {1, 1 + 1e-9}}, 1e-6, rank);
  EXPECT_EQ(rank, 1);
  const Double_Matrix_Type original{{1, 2}, {3, 4}};
  Double_Matrix_Type same = original;
  // The rank is found on a copy, because the decomposition would overwrite its argument with U.
  Matrix_Rank_dp(same, 1e-6, rank);
  EXPECT_EQ(same, original);
  EXPECT_EQ(rank, 2);
}

TEST_F(Maths, LinearDependence) {
  bool dependent = false;
  const Int_Matrix_Type rows{{1, 0, 0}, {0, 1, 0}};
  // The arguments are the vector and its length, then the set with its rows and columns. The
  // length, 3, matches the number of columns, so the rows are the vectors of the set: (1, 1, 0) is
  // the sum of both, and (0, 0, 1) is out of their reach.
  Linear_DependentI(std::vector<std::int32_t>{1, 1, 0}, 3, rows, 2, 3, dependent);
  EXPECT_TRUE(dependent);
  EXPECT_FALSE(Maths_Error());
  Linear_DependentI(std::vector<std::int32_t>{0, 0, 1}, 3, rows, 2, 3, dependent);
  EXPECT_FALSE(dependent);
  const Int_Matrix_Type columns{{1, 0}, {0, 1}, {0, 0}};
  // Here the length matches the number of rows, so the columns are the vectors of the set, and (1,
  // 2, 0) is the first plus twice the second. Which way the matrix is read follows from the sizes
  // alone, with no flag for it.
  Linear_DependentI(std::vector<std::int32_t>{1, 2, 0}, 3, columns, 3, 2, dependent);
  EXPECT_TRUE(dependent);
  Linear_DependentI(std::vector<std::int32_t>{1, 2, 3}, 3, columns, 3, 2, dependent);
  EXPECT_FALSE(dependent);
  // As many vectors as their length: dependent at once.
  Linear_DependentR(std::vector<float>{1, 0}, 2, Real_Matrix_Type{{1, 0}, {0, 1}}, 2, 2, dependent);
  EXPECT_TRUE(dependent);
  // No vectors in the set.
  Linear_DependentR(std::vector<float>{0, 3}, 2, Real_Matrix_Type(1, 2), 0, 2, dependent);
  EXPECT_FALSE(dependent);
  Linear_DependentR(std::vector<float>{0, 0}, 2, Real_Matrix_Type(1, 2), 0, 2, dependent);
  EXPECT_TRUE(dependent);
  // Components below the tolerance count as zero.
  Linear_DependentR(std::vector<float>{1e-7f, 0, 0}, 3, Real_Matrix_Type{{0, 1, 0}}, 1, 3, dependent);
  EXPECT_TRUE(dependent);
  // The vector is half the row (1, 2, 0): the factor need not be a whole number.
  Linear_DependentR(std::vector<float>{0.5f, 1, 0}, 3, Real_Matrix_Type{{1, 2, 0}}, 1, 3, dependent);
  EXPECT_TRUE(dependent);
  // 16777217 enters as 16777216 (single precision): (16777217, 1) is then parallel to (16777216, 1).
  Linear_DependentI(std::vector<std::int32_t>{16777217, 1}, 2, Int_Matrix_Type{{16777216, 1}}, 1, 2, dependent);
  EXPECT_TRUE(dependent);
}

TEST_F(Maths, LinearDependenceComplexAndErrors) {
  using C = std::complex<float>;
  bool dependent = false;
  const Complex_Matrix_Type row{{C(1, 0), C(0, 1)}};
  // Multiplying the row (1, i) by i gives (i, -1), so a complex factor counts as dependence. The
  // conjugate row (1, -i) is no multiple of it, and a comparison that ignored the sign of the
  // imaginary parts would confuse the two.
  Linear_DependentC(std::vector<C>{C(0, 1), C(-1, 0)}, 2, row, 1, 2, dependent);
  EXPECT_TRUE(dependent);  // i times the row
  Linear_DependentC(std::vector<C>{C(1, 0), C(0, -1)}, 2, row, 1, 2, dependent);
  EXPECT_FALSE(dependent);
  // Columns case, complex: (1, i, 0) and (0, 0, 1) against (2i, -2, 3i).
  const Complex_Matrix_Type cols{{C(1, 0), C(0, 0)}, {C(0, 1), C(0, 0)}, {C(0, 0), C(1, 0)}};
  // The vector (2i, -2, 3i) is 2i times the first column plus 3i times the second. With +2 in the
  // middle the first two components no longer stand in the ratio 1 to i, and no combination gives
  // it.
  Linear_DependentC(std::vector<C>{C(0, 2), C(-2, 0), C(0, 3)}, 3, cols, 3, 2, dependent);
  EXPECT_TRUE(dependent);
  Linear_DependentC(std::vector<C>{C(0, 2), C(2, 0), C(0, 3)}, 3, cols, 3, 2, dependent);
  EXPECT_FALSE(dependent);

  // A vector of length 4 fits neither the 2 rows nor the 3 columns. The result is then set to
  // dependent together with the error, so a caller that reads the result alone would take a wrong
  // call for a real dependence.
  Linear_DependentR(std::vector<float>{1, 2, 3, 4}, 4, Real_Matrix_Type{{1, 0, 0}, {0, 1, 0}}, 2, 3, dependent);
  EXPECT_TRUE(dependent);
  EXPECT_TRUE(Maths_Error());
  EXPECT_EQ(Trimmed_Message(), " Linear_DependentR: input dimension of vector incompatible with matrix");
  // The sizes passed in must not exceed what the matrix and the vector really hold: here 2 rows
  // are claimed and 1 is there, and in the complex case 2 components are claimed for a vector of
  // 1.
  Linear_DependentI(std::vector<std::int32_t>{1, 2}, 2, Int_Matrix_Type{{1, 2}}, 2, 2, dependent);
  EXPECT_TRUE(dependent);
  EXPECT_EQ(Trimmed_Message(), " Linear_DependentI: Error in dimension of input matrix or vector");
  Linear_DependentC(std::vector<C>{C(1, 0)}, 2, row, 1, 2, dependent);
  EXPECT_EQ(Trimmed_Message(), " Linear_DependentC: Error in dimension of input matrix or vector");
  Linear_DependentR(std::vector<float>{1, 0}, 2, Real_Matrix_Type{{0, 1}}, 1, 2, dependent);
  EXPECT_FALSE(Maths_Error());  // cleared on entry
  EXPECT_FALSE(dependent);
}

// ---------------------------------------------------------------------------
// Back-substitution, Gauss-Jordan inversion, integer echelon and diagonal forms
// ---------------------------------------------------------------------------
TEST_F(Maths, LuBackSubstitution) {
  std::vector<float> b{1, 5};
  // The solution replaces the right-hand side. With the identity as factors the second call shows
  // the exchanges alone: the list (2, 2) swaps the elements first, so 1, 5 becomes 5, 1. Factors
  // and list must therefore come from the same decomposition.
  LU_Back_Substitution_sp(Identity_Matrix<float>(2), std::vector<std::int32_t>{1, 2}, b);
  EXPECT_EQ(b, (std::vector<float>{1, 5}));
  LU_Back_Substitution_sp(Identity_Matrix<float>(2), std::vector<std::int32_t>{2, 2}, b);
  EXPECT_EQ(b, (std::vector<float>{5, 1}));

  const Double_Matrix_Type a{{2, -1, 0, 3}, {4, 1, -2, 1}, {-6, 5, 1, 0}, {1, 1, 1, 1}};
  Double_Matrix_Type f = a;
  double parity;
  bool singular;
  std::vector<std::int32_t> indx;
  LU_Decomposition_dp(f, parity, singular, indx);
  ASSERT_FALSE(singular);
  const std::vector<double> x{1, -2, 0.5, 3};
  std::vector<double> rhs(4, 0.0);
  // The right-hand side is built from a known solution with the original matrix, while the solver
  // gets the factors f; getting x back tests the decomposition and the substitution together. The
  // factors are not used up and serve for the zero vector as well.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) rhs[i] += a(i, j) * x[j];
  LU_Back_Substitution_dp(f, indx, rhs);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(rhs[i], x[i], 1e-13);
  // A zero right-hand side stays zero.
  std::vector<double> zero(4, 0.0);
  LU_Back_Substitution_dp(f, indx, zero);
  EXPECT_EQ(zero, std::vector<double>(4, 0.0));
}

TEST_F(Maths, GaussJordanInverse) {
  Real_Matrix_Type a{{4, 7}, {2, 6}};
  // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is (6, -7; -2, 4) / 10. It replaces the
  // matrix.
  Gauss_Jordan_Inverse(a, 2);
  EXPECT_NEAR(a(0, 0), 0.6f, 1e-6f);
  EXPECT_NEAR(a(0, 1), -0.7f, 1e-6f);
  EXPECT_NEAR(a(1, 0), -0.2f, 1e-6f);
  EXPECT_NEAR(a(1, 1), 0.4f, 1e-6f);
  Real_Matrix_Type one{{4}};
  Gauss_Jordan_Inverse(one, 1);
  EXPECT_EQ(one(0, 0), 0.25f);
  // The leading element is 0, so elimination without a search for a pivot would divide by zero. An
  // exchange matrix is its own inverse; the cyclic one of order 3 below is not, and there the
  // inverse is the transpose, which shows whether the exchanges are undone in the right order.
  Real_Matrix_Type p{{0, 1}, {1, 0}};
  Gauss_Jordan_Inverse(p, 2);
  EXPECT_EQ(p, (Real_Matrix_Type{{0, 1}, {1, 0}}));
  Real_Matrix_Type p3{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  Gauss_Jordan_Inverse(p3, 3);
  EXPECT_EQ(p3, Transposed(Real_Matrix_Type{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));

  const Real_Matrix_Type m{{2, -1, 0, 3}, {4, 1, -2, 1}, {-6, 5, 1, 0}, {1, 1, 1, 1}};
  Real_Matrix_Type mi = m;
  Gauss_Jordan_Inverse(mi, 4);
  EXPECT_LT(Max_Deviation_From_Identity(Product(m, mi)), 1e-5);
  // Leading block only; other elements untouched.
  Real_Matrix_Type big{{4, 7, 9}, {2, 6, 9}, {9, 9, 9}};
  Gauss_Jordan_Inverse(big, 2);
  EXPECT_NEAR(big(0, 0), 0.6f, 1e-6f);
  EXPECT_EQ(big(2, 2), 9.0f);
  EXPECT_EQ(big(0, 2), 9.0f);
  Real_Matrix_Type too_small{{1, 2}, {3, 4}};
  // An order larger than the matrix leaves it unchanged without setting the result apart in any
  // way, so the caller has to check the order itself.
  Gauss_Jordan_Inverse(too_small, 3);
  EXPECT_EQ(too_small, (Real_Matrix_Type{{1, 2}, {3, 4}}));
}

TEST_F(Maths, IntegerRowEchelon) {
  struct Case {
    Int_Matrix_Type in, out;
  };
  // In the first case row 2 minus row 1 is (2, 0), and row 1 minus twice that is (0, 1): the pivot
  // is the greatest common divisor of 4 and 6. A column without a pivot is skipped and the next
  // one used, as in the second case. In the third the pivots 1, 2 and 8 multiply to 16, the
  // determinant of the input up to sign. Pivots are made positive, and matrices without rows or
  // columns pass through.
  const Case cases[] = {{{{4, 1}, {6, 1}}, {{2, 0}, {0, 1}}},
                        {{{0, 3}, {0, -6}, {0, 9}}, {{0, 3}, {0, 0}, {0, 0}}},
                        {{{2, 4, 6}, {3, 5, 7}, {-4, 2, 0}}, {{1, 1, 1}, {0, 2, 4}, {0, 0, 8}}},
                        {{{-5}}, {{5}}},
                        {Int_Matrix_Type(0, 3), Int_Matrix_Type(0, 3)},
                        {Int_Matrix_Type(2, 0), Int_Matrix_Type(2, 0)}};
  for (const Case& c : cases) {
    Int_Matrix_Type a = c.in;
    Integer_Row_Echelon(a);
    EXPECT_EQ(a, c.out);
  }
  // Large entries do not trap (products are formed in 64 bits).
  Int_Matrix_Type big{{2147483647, 1}, {-2147483647 - 1, 3}};
  Integer_Row_Echelon(big);
  EXPECT_GT(big(0, 0), 0);
}

TEST_F(Maths, IntegerRowEchelonTransform) {
  Int_Matrix_Type a{{4, 6}, {6, 9}}, t = Identity_Matrix<std::int32_t>(2);
  const Int_Matrix_Type a0 = a;
  // Row 2 minus row 1 gives (2, 3), recorded as (-1, 1). Row 1 minus twice that gives zeros,
  // recorded as (1, 0) - 2 * (-1, 1) = (3, -2). The companion has to enter as the identity for t *
  // a0 = a to hold, since the operations are applied to whatever it contains.
  Integer_Row_Echelon_Transform(a, t);
  EXPECT_EQ(a, (Int_Matrix_Type{{2, 3}, {0, 0}}));
  EXPECT_EQ(t, (Int_Matrix_Type{{-1, 1}, {3, -2}}));
  EXPECT_EQ(Product(t, a0), a);

  Int_Matrix_Type z{{0, 2}, {0, 4}}, tz = Identity_Matrix<std::int32_t>(2);
  Integer_Row_Echelon_Transform(z, tz);
  EXPECT_EQ(z, (Int_Matrix_Type{{0, 2}, {0, 0}}));
  // Making the pivot positive is a row operation too and has to reach the companion: -3 becomes 3,
  // and the 1 becomes -1.
  Int_Matrix_Type one{{0, -3}}, t1{{1}};
  Integer_Row_Echelon_Transform(one, t1);
  EXPECT_EQ(one, (Int_Matrix_Type{{0, 3}}));
  EXPECT_EQ(t1, (Int_Matrix_Type{{-1}}));

  // The companion records the operations: T A0 = A for a larger example.
  const Int_Matrix_Type b0{{3, 5, 7, 2}, {6, -1, 4, 0}, {9, 12, 2, 5}};
  Int_Matrix_Type b = b0, tb = Identity_Matrix<std::int32_t>(3);
  Integer_Row_Echelon_Transform(b, tb);
  EXPECT_EQ(Product(tb, b0), b);
}

TEST_F(Maths, IntegerSmithNormalForm) {
  const Int_Matrix_Type a{{2, 4}, {6, 8}};
  Int_Matrix_Type d, p, q;
  // Three times row 1 minus row 2 is (0, 4), the second row of p; taking twice column 1 from
  // column 2 clears the 4 in the first row, the second column of q. Rows are thus combined from
  // the left and columns from the right, and p * a * q = d holds exactly in integers.
  Integer_SmithNormalForm(a, d, p, q);
  EXPECT_EQ(d, (Int_Matrix_Type{{2, 0}, {0, 4}}));
  EXPECT_EQ(p, (Int_Matrix_Type{{1, 0}, {3, -1}}));
  EXPECT_EQ(q, (Int_Matrix_Type{{1, -2}, {0, 1}}));
  EXPECT_EQ(Product(Product(p, a), q), d);

  // A matrix that is already diagonal comes back as it is, with identities on both sides. Since 3
  // does not divide 5, a caller must not assume that each diagonal element divides the next.
  const Int_Matrix_Type diag{{3, 0}, {0, 5}};
  Integer_SmithNormalForm(diag, d, p, q);
  EXPECT_EQ(d, diag);
  EXPECT_EQ(p, Identity_Matrix<std::int32_t>(2));
  EXPECT_EQ(q, Identity_Matrix<std::int32_t>(2));

  const Int_Matrix_Type shapes[] = {{{2, 4, 4}, {-6, 6, 12}, {10, -4, -16}},
                                    {{1, 2, 3}, {4, 5, 6}},
                                    {{6, 4}, {10, 15}, {3, 7}}};
  for (const Int_Matrix_Type& m : shapes) {
    Integer_SmithNormalForm(m, d, p, q);
    EXPECT_TRUE(Is_Diagonal_Matrix_Int(d));
    EXPECT_EQ(Product(Product(p, m), q), d);
    for (int i = 0; i < std::min(d.Rows, d.Columns); ++i) EXPECT_GE(d(i, i), 0);
    // The determinants of p and q must be 1 or -1: then their inverses are integer matrices too,
    // and the step from m to d can be undone without fractions. The elements are copied to double
    // matrices because the determinant is formed in floating point, hence the small tolerance. For
    // the rectangular shapes p has the order of the rows and q that of the columns.
    double dp, dq;
    Double_Matrix_Type pd(p.Rows, p.Columns), qd(q.Rows, q.Columns);
    for (std::size_t k = 0; k < p.Elements.size(); ++k) pd.Elements[k] = p.Elements[k];
    for (std::size_t k = 0; k < q.Elements.size(); ++k) qd.Elements[k] = q.Elements[k];
    Determinant_dp(pd, pd.Rows, dp);
    Determinant_dp(qd, qd.Rows, dq);
    EXPECT_NEAR(std::fabs(dp), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(dq), 1.0, 1e-9);
  }
}
