// The 3-D vector and matrix template: products against hand-worked values,
// the inverse against the identity, mixed element types and singular input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "library/math/matrix_3d.hpp"

using namespace orvl;

namespace {

// A monoclinic-like basis change with no symmetry that would hide an index slip.
constexpr Matrix_3<double> A{{{2.0, -1.0, 0.5}, {0.25, 3.0, -2.0}, {1.5, 0.75, 4.0}}};

TEST(Matrix3D, ProductsAndTransposeFollowRowColumnIndexing) {
  const Matrix_3<double> B{{{1.0, 0.0, 2.0}, {-1.0, 3.0, 1.0}, {0.5, -2.0, 1.0}}};
  const Matrix_3<double> ab = Multiply(A, B);
  // (AB)[i][j] = sum over k of A[i][k] B[k][j], worked by hand.
  const Matrix_3<double> expected{{{3.25, -4.0, 3.5}, {-3.75, 13.0, 1.5}, {2.75, -5.75, 7.75}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(ab[i][j], expected[i][j]) << i << j;
  EXPECT_EQ(Transposed(A)[0][2], A[2][0]);
  EXPECT_EQ(Transposed(A)[2][1], A[1][2]);
  // (AB)^t = B^t A^t.
  EXPECT_EQ(Transposed(ab), Multiply(Transposed(B), Transposed(A)));
  const Vector_3<double> v{1.0, -2.0, 0.5};
  const Vector_3<double> av = Multiply(A, v);
  EXPECT_DOUBLE_EQ(av[0], 4.25);
  EXPECT_DOUBLE_EQ(av[1], -6.75);
  EXPECT_DOUBLE_EQ(av[2], 2.0);
  EXPECT_EQ(Column(A, 1), (Vector_3<double>{-1.0, 3.0, 0.75}));
}

TEST(Matrix3D, DeterminantAndInverse) {
  // det A by the rule of Sarrus.
  const double det = 2.0 * 3.0 * 4.0 + (-1.0) * (-2.0) * 1.5 + 0.5 * 0.25 * 0.75 - 0.5 * 3.0 * 1.5 -
                     (-1.0) * 0.25 * 4.0 - 2.0 * (-2.0) * 0.75;
  EXPECT_DOUBLE_EQ(Determinant(A), det);
  bool singular = true;
  const Matrix_3<double> inv = Inverse(A, singular);
  EXPECT_FALSE(singular);
  const Matrix_3<double> one = Multiply(A, inv);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(one[i][j], i == j ? 1.0 : 0.0, 1e-14) << i << j;

  const Matrix_3<float> flat{{{1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f}, {0.0f, 1.0f, 5.0f}}};
  const Matrix_3<float> zero = Inverse(flat, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(zero, Matrix_3<float>{});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Inverse(Matrix_3<float>{{{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(Determinant(Matrix_3<int32_t>{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}), -1);
}

TEST(Matrix3D, VectorsAndMixedElementTypes) {
  const Vector_3<float> a{1.0f, 2.0f, 3.0f}, b{-2.0f, 0.5f, 4.0f};
  EXPECT_FLOAT_EQ(Dot(a, b), 11.0f);
  EXPECT_EQ(Cross(a, b), (Vector_3<float>{6.5f, -10.0f, 4.5f}));
  EXPECT_FLOAT_EQ(Triple(a, b, Cross(a, b)), Dot(Cross(a, b), Cross(a, b)));
  EXPECT_FLOAT_EQ(Norm(Vector_3<float>{3.0f, 4.0f, 12.0f}), 13.0f);
  EXPECT_EQ(Add(a, b), (Vector_3<float>{-1.0f, 2.5f, 7.0f}));
  EXPECT_EQ(Sub(a, b), (Vector_3<float>{3.0f, 1.5f, -1.0f}));
  // An integer rotation acting on a real translation gives a real vector.
  const Matrix_3<int32_t> r{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
  const Vector_3<float> t = Multiply(r, Vector_3<float>{0.25f, 0.5f, 1.0f / 3.0f});
  EXPECT_FLOAT_EQ(t[0], -0.5f);
  EXPECT_FLOAT_EQ(t[1], -0.25f);
  EXPECT_FLOAT_EQ(t[2], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(Dot(Vector_3<int32_t>{1, -2, 3}, Vector_3<float>{0.5f, 0.25f, 0.125f}), 0.375f);
  EXPECT_EQ(Matrix_Cast<float>(r)[1][1], -1.0f);
}

TEST(Matrix3D, SumsStartFromPositiveZero) {
  // Products whose terms are all negative zeros sum to +0, as DOT_PRODUCT and
  // MATMUL give, so a listing never shows "-0.000" for a null component.
  const Matrix_3<float> m{{{-1.0f, -1.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  const Vector_3<float> x = Multiply(m, Vector_3<float>{0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(std::signbit(x[0]));
  EXPECT_FALSE(std::signbit(Dot(Vector_3<float>{-1.0f, -1.0f, -1.0f}, Vector_3<float>{0.0f, 0.0f, 0.0f})));
}

}  // namespace
