// Tests of the standard-settings module on small cases: rotation orders and power sums,
// lattice vectors perpendicular to an axis, lattice letters, rotations and their axes,
// point groups and Laue classes, primitive bases and magnetic lattice types.
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "library/text/fixed_text.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/tests/standard_settings_test_support.hpp"

namespace ks {
namespace {

/// An acentric group record holding the given rotations (rows) as its operators.
SPG_TYPE Operator_List(const std::vector<std::vector<std::vector<std::int64_t>>>& rotations) {
  // The rotations are taken as given: nothing here closes the list under multiplication, so a test
  // can build a record whose operators form no group and see how the identification refuses it.
  SPG_TYPE g;
  Init_Group(g);
  // With both flags at 1 the record claims no inversion centre, so an inversion would have to
  // stand among the operators themselves.
  g.Centred = 1;
  g.Anti_Centred = 1;
  // Dimension 4 is the 3 x 3 rotation plus one row and column for the translation and the bottom
  // line.
  g.Op_Dim = 4;
  g.Multip = static_cast<std::int32_t>(rotations.size());
  Allocate_Operators(4, g.Multip, g.Op);
  // Just the 3 x 3 block is written. The fourth row and column keep what Allocate_Operators put
  // there, so the rotations get no translation from this helper.
  for (std::size_t k = 0; k < rotations.size(); ++k) {
    const Rational_Matrix_Type w = M3(rotations[k]);
    for (std::int32_t i = 0; i < 3; ++i)
      for (std::int32_t j = 0; j < 3; ++j) g.Op[k].Matrix(i, j) = w(i, j);
  }
  return g;
}

/// Standard output written by f.
template <class F>
std::string Stdout_Of(F&& f) {
  ::testing::internal::CaptureStdout();
  // GoogleTest allows a single stdout capture at a time, so f must not start one of its own.
  f();
  return ::testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
TEST_F(Standard_Settings, ErrorTextHasExactlyTheLengthOfItsMessage) {
  // Seven is not a crystallographic order, so finding it again after the call shows that a refusal
  // leaves n alone.
  std::int32_t n = 7;
  // The inversion has trace -3, which belongs to no order: the function reads the trace as it
  // stands and does not turn an improper matrix into its proper part first.
  Get_Rotation_Order(M3({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), n);
  ASSERT_TRUE(Standard_Settings_Error());
  // Comparing whole strings also checks the length, so blanks padded onto the end of the message
  // would fail here.
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Get_Rotation_Order. Rotation matrix is not an allowed crystallographic rotation");
  EXPECT_EQ(n, 7);
  // A later success clears the flag and leaves the text.
  Get_Rotation_Order(orvl::Rational_Unit_Matrix(3), n);
  EXPECT_FALSE(Standard_Settings_Error());
  EXPECT_EQ(n, 1);
}

// ---------------------------------------------------------------------------
// Rotation order and power sum
// ---------------------------------------------------------------------------
TEST_F(Standard_Settings, RotationOrderFollowsTheTrace) {
  // A rotation by an angle t has trace 1 + 2 cos t, which gives 3, -1, 0, 1 and 2 for the orders
  // 1, 2, 3, 4 and 6. A six-fold, for example, turns by 60 degrees: 1 + 2 * 1/2 = 2. The mirror
  // has trace 1 + 1 - 1 = 1 and so shares the value of the four-fold.
  const std::vector<std::tuple<Rational_Matrix_Type, std::int32_t>> cases = {
      {orvl::Rational_Unit_Matrix(3), 1},
      {M3({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), 2},
      {M3({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), 3},
      {M3({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}), 4},
      {M3({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}), 6},
      {M3({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), 4},  // a mirror is classified by its own trace
  };
  for (const auto& [w, order] : cases) {
    std::int32_t n = 0;
    Get_Rotation_Order(w, n);
    EXPECT_FALSE(Standard_Settings_Error());
    EXPECT_EQ(n, order);
  }
  Rational_Matrix_Type half = orvl::Rational_Unit_Matrix(3);
  // The diagonal adds up to -3/2 - 1 + 3 = 1/2, a trace that is refused for being a fraction,
  // while the two other bad matrices have the whole traces -2 and 4, just outside the range -1 to
  // 3.
  half(0, 0) = Q(-3, 2);
  half(1, 1) = Q(-1);
  half(2, 2) = Q(3);  // trace 1/2
  for (const Rational_Matrix_Type& bad : {M3({{-1, 0, 0}, {0, -1, 0}, {0, 0, 0}}), M3({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                                          half}) {
    // Five is no crystallographic order either, so it serves as the mark of an untouched output.
    std::int32_t n = 5;
    Get_Rotation_Order(bad, n);
    EXPECT_TRUE(Standard_Settings_Error());
    EXPECT_EQ(n, 5);
  }
}

TEST_F(Standard_Settings, PowerSumSpansTheAxis) {
  Rational_Matrix_Type u;
  // The sum runs over the powers W, W^2, ... up to the identity. For a two-fold about c that is
  // diag(-1,-1,1) + diag(1,1,1) = diag(0,0,2), whose one non-zero column points along the axis.
  Get_Rotation_Power_Sum(M3({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), u);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(u, M3({{0, 0, 0}, {0, 0, 0}, {0, 0, 2}})));
  // Order 1 has a single power, the identity itself, so the sum has rank 3 and singles out no
  // axis. The functions that need an axis rely on this rank to refuse the identity.
  Get_Rotation_Power_Sum(orvl::Rational_Unit_Matrix(3), u);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(u, orvl::Rational_Unit_Matrix(3)));
  // W, W^2 and the identity are three permutation matrices that together fill each place once, so
  // all columns become (1,1,1), the body diagonal.
  Get_Rotation_Power_Sum(M3({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), u);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(u, M3({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}})));
}

TEST_F(Standard_Settings, StandardSymbolOfANumber) {
  std::string symbol = "unchanged";
  Get_HM_Standard(14, symbol);
  // The symbol comes back padded with blanks to 12 characters, so callers that compare it with a
  // bare symbol have to trim it first.
  EXPECT_EQ(symbol.size(), 12u);
  EXPECT_EQ(orvl::Trim_Text(symbol), "P 1 21/C 1");
  Get_HM_Standard(48, symbol);  // the first record names origin choice 1, the next is the standard
  EXPECT_EQ(symbol, "P N N N     ");
  symbol = "unchanged";
  // 0 and 231 lie directly outside the space group numbers 1 to 230 and test both ends of the
  // range.
  for (const std::int32_t bad : {0, 231}) {
    const std::string out = Stdout_Of([&] { Get_HM_Standard(bad, symbol); });
    // This function reports a bad number on standard output and not through the module's error
    // state, which is why the flag is still clear at the end of the test.
    EXPECT_EQ(out, "Error in Get_HM_Standard subroutine: numSpg out of range\n");
    EXPECT_EQ(symbol, "unchanged");
  }
  EXPECT_FALSE(Standard_Settings_Error());
}

// ---------------------------------------------------------------------------
// Lattice vectors perpendicular to a rotation axis
// ---------------------------------------------------------------------------
TEST_F(Standard_Settings, VectorsPerpendicularToTheAxis) {
  using Rows = std::vector<std::vector<std::int64_t>>;
  // Each pair holds a rotation and the four vectors expected for it, in column order. The first
  // two span the plane, the last two are their sum and their difference up to sign: (1,0,-1) and
  // (0,1,-1) give (1,1,-2) and (1,-1,0). For the three-fold about (1,1,1) the condition is x + y +
  // z = 0. An improper matrix is treated through its proper part, so the mirror of the second case
  // gives the same vectors as the two-fold of the first.
  const std::vector<std::pair<Rows, Rows>> cases = {
      {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, -1, 0}}},
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, -1, 0}}},
      {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, -1, 0}}},
      {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, -1}, {0, 1, -1}, {1, 1, -2}, {1, -1, 0}}},
      {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, -1, 0}, {1, -1, 1}, {1, -1, -1}}},
      {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, -1}, {1, 1, -1}, {-1, 1, -1}}},
      {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, -1}}},
      {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, -1}}},
  };
  for (const auto& [w, expected] : cases) {
    Rational_Matrix_Type v;
    Get_Vectors_Perpendicular_To_Rotation_Axis(M3(w), v);
    // The test has to stop here on failure, because the columns read below need a filled 3 x 4
    // matrix.
    ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
    for (std::int32_t m = 0; m < 4; ++m) {
      const auto& e = expected[static_cast<std::size_t>(m)];
      EXPECT_TRUE(Same_Vector(v.Column(m), {Q(e[0]), Q(e[1]), Q(e[2])}))
          << "t" << m + 1 << " = " << v(0, m).Numerator << "," << v(1, m).Numerator << "," << v(2, m).Numerator;
    }
  }
}

TEST_F(Standard_Settings, PerpendicularVectorsRefuseIdentityInversionAndBadDeterminant) {
  // Four columns of nines cannot be a result for these inputs, so equality with this matrix proves
  // that a refused call writes nothing.
  const Rational_Matrix_Type untouched = Columns({{Q(9), Q(9), Q(9)}, {Q(9), Q(9), Q(9)}, {Q(9), Q(9), Q(9)},
                                                  {Q(9), Q(9), Q(9)}});
  // The inversion is refused with the same message as the identity, since its proper part is the
  // identity and the power sum then has rank 3 instead of 1.
  for (const Rational_Matrix_Type& w : {orvl::Rational_Unit_Matrix(3), M3({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}})}) {
    Rational_Matrix_Type v = untouched;
    Get_Vectors_Perpendicular_To_Rotation_Axis(w, v);
    EXPECT_TRUE(Standard_Settings_Error());
    EXPECT_EQ(Standard_Settings_Error_Text(),
              "Error in Get_Vectors_Perpendicular_To_Rotation_Axis subroutine. Rank of matrix U is not one");
    EXPECT_EQ(v, untouched);
  }
  Rational_Matrix_Type v = untouched;
  // The determinant is 2, and the message shows that this is reported in place of any complaint
  // about the rank.
  Get_Vectors_Perpendicular_To_Rotation_Axis(M3({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), v);
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Get_Vectors_Perpendicular_To_Rotation_Axis subroutine. Determinant is not +-1");
  EXPECT_EQ(v, untouched);
}

TEST_F(Standard_Settings, PrimitiveIntegerVector) {
  // Denominators are cleared first and common factors taken out after that: (1/2,1/3,0) times 6 is
  // (3,2,0), and (4,-6,2) halved is (2,-3,1). The sign is kept, as (-2,0,0) shows, and the zero
  // vector stays zero. The vector (101,0,0) is expected back as it is, so a factor that large is
  // not divided out.
  const std::vector<std::pair<std::vector<RATIONAL>, std::vector<RATIONAL>>> cases = {
      {{Q(1, 2), Q(1, 3), Q(0)}, {Q(3), Q(2), Q(0)}},
      {{Q(4), Q(-6), Q(2)}, {Q(2), Q(-3), Q(1)}},
      {{Q(-2), Q(0), Q(0)}, {Q(-1), Q(0), Q(0)}},
      {{Q(101), Q(0), Q(0)}, {Q(101), Q(0), Q(0)}},
      {{Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(0)}},
  };
  // The pair is taken by value because the function rewrites its argument in place and the table
  // is const.
  for (auto [v, expected] : cases) {
    Get_Primitive_Integer_Vector(v);
    EXPECT_TRUE(Same_Vector(v, expected));
    EXPECT_TRUE(orvl::Rational_Is_Integer_Vector(v));
  }
}

// ---------------------------------------------------------------------------
// Lattice type
// ---------------------------------------------------------------------------
TEST_F(Standard_Settings, LatticeLetterOfCentringTranslations) {
  const RATIONAL h = Q(1, 2), t1 = Q(1, 3), t2 = Q(2, 3), z = Q(0);
  const std::vector<std::pair<std::vector<std::vector<RATIONAL>>, std::string>> cases = {
      {{}, "P"},
      {{{Q(1), z, z}}, "P"},
      {{{h, h, h}}, "I"},
      {{{z, h, h}}, "A"},
      {{{h, z, h}}, "B"},
      {{{h, h, z}}, "C"},
      {{{z, h, h}, {h, z, h}}, "F"},
      {{{z, h, h}, {h, z, h}, {h, h, z}}, "F"},
      {{{h, h, z}, {h, h, h}}, "I"},
      {{{t2, t1, t1}, {t1, t2, t2}}, "R"},
      {{{t1, t2, t1}}, "S"},
      {{{t2, t1, z}}, "H"},
  };
  for (const auto& [cols, letter] : cases) {
    std::string out = "?";
    // The number of translations is passed separately from the matrix, so the two have to agree;
    // an empty list goes in with the count 0.
    Get_Lattice_Type(static_cast<std::int32_t>(cols.size()), Columns(cols), out);
    EXPECT_FALSE(Standard_Settings_Error()) << letter << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(out, letter);
  }
}

TEST_F(Standard_Settings, LatticeLetterRefusals) {
  const RATIONAL h = Q(1, 2), z = Q(0);
  const std::string too_many = "Error in Get_Lattice_Type. Number of centring vectors > 3.";
  const std::string unknown = "Error in Get_Lattice_Type. Unable to identify lattice type.";
  const std::vector<std::pair<std::vector<std::vector<RATIONAL>>, std::string>> cases = {
      {{{z, h, h}, {h, z, h}, {h, h, z}, {h, h, h}}, too_many},
      {{{h, z, z}}, unknown},
      {{{Q(-1, 2), h, h}}, unknown},
      {{{z, z, z}, {h, h, h}}, unknown},  // a zero translation among non-integral ones
  };
  for (const auto& [cols, message] : cases) {
    // Without this call the flag of the previous case would still be set and the check of the flag
    // below would prove nothing.
    Clear_Standard_Settings_Error();
    std::string out = "?";
    Get_Lattice_Type(static_cast<std::int32_t>(cols.size()), Columns(cols), out);
    EXPECT_TRUE(Standard_Settings_Error());
    EXPECT_EQ(Standard_Settings_Error_Text(), message);
    // A refusal writes the letter Z over the caller's string, so the letter held before the call
    // is lost.
    EXPECT_EQ(out, "Z");
  }
  // The flag is not cleared on entry: an earlier failure stays visible.
  std::string out;
  // The letter is still worked out correctly while the old flag is set, so a caller who reads the
  // flag without clearing it first would take this good result for a failure.
  Get_Lattice_Type(1, Columns({{h, h, h}}), out);
  EXPECT_EQ(out, "I");
  EXPECT_TRUE(Standard_Settings_Error());
}

TEST_F(Standard_Settings, LatticeLetterOfATransformation) {
  // The columns of M are the new cell in a primitive basis, so det M counts the lattice points: 1,
  // 2, 2, 4 and 3 here. The centrings come from the columns of the inverse. For the C case the
  // first column of the inverse is (1/2,1/2,0), the C translation.
  const std::vector<std::pair<Rational_Matrix_Type, std::string>> cases = {
      {orvl::Rational_Unit_Matrix(3), "P"},
      {M3({{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}), "C"},
      {M3({{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}), "I"},
      {M3({{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}), "F"},
      {M3({{1, 0, 1}, {-1, 1, 1}, {0, -1, 1}}), "R"},
  };
  for (const auto& [m, letter] : cases) {
    Set_Standard_Settings_Error("an earlier failure");  // cleared on entry
    std::string out = "?";
    Get_Lattice_Type_from_M(m, out);
    EXPECT_FALSE(Standard_Settings_Error()) << letter << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(out, letter);
  }
  // The third argument switches on the listing. The four points it reports are the determinant of
  // this matrix.
  const std::string out = Stdout_Of([&] {
    std::string letter;
    Get_Lattice_Type_from_M(M3({{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}), letter, true);
  });
  EXPECT_EQ(out,
            "         => Standard lattice is non primitive. 4 lattice points in the unit cell\n"
            "            Lattice type: F\n");
  EXPECT_EQ(Stdout_Of([&] {
              std::string letter;
              Get_Lattice_Type_from_M(orvl::Rational_Unit_Matrix(3), letter, true);
            }),
            "         => Standard lattice is primitive \n");
}

TEST_F(Standard_Settings, LatticeLetterOfABadTransformationIsRefused) {
  // Singular: no inverse, no division by its zero determinant.
  std::string letter = "?";
  Get_Lattice_Type_from_M(M3({{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}), letter);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Get_Lattice_Type_from_M. The transformation matrix is singular");
  // The letter keeps its old value on this path, in contrast to Get_Lattice_Type, which writes Z
  // when it cannot identify a lattice.
  EXPECT_EQ(letter, "?");
  // A basis of half a lattice cell: 1/det(M^-1) = 1/2.
  Rational_Matrix_Type half = orvl::Rational_Unit_Matrix(3);
  // The inverse is diag(1,1,2) with determinant 2, so the cell would hold half a lattice point.
  half(2, 2) = Q(1, 2);
  Get_Lattice_Type_from_M(half, letter);
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Get_Lattice_Type_from_M. Inverse of the determinant is not integer");
  EXPECT_EQ(letter, "?");
}

// ---------------------------------------------------------------------------
// Rotations, axes and sense
// ---------------------------------------------------------------------------
TEST_F(Standard_Settings, RotationsOfAnOrderInListOrder) {
  const SPG_TYPE g = Build("-x,y,-z;-x,-y,-z");  // 2/m: 1, 2, -1, m
  std::int32_t count = 0;
  orvl::Int_Matrix_Type idx;
  // Row k of idx holds the position of the operator in the list, counted from 1, and then its
  // determinant. The order is that of the proper part: the mirror has trace 1, times its
  // determinant -1 gives -1, hence order 2.
  Get_Rotations(g.Op, g.Multip, 2, count, idx);
  ASSERT_EQ(count, 2);
  std::vector<std::int32_t> dets;
  for (std::int32_t k = 0; k < count; ++k) {
    dets.push_back(idx(k, 1));
    const std::int32_t i = idx(k, 0);
    // These matrices are 4 x 4, so the 1 in the last corner adds to the trace: -1 + 1 = 0 for the
    // two-fold and 1 + 1 = 2 for the mirror. This ties the stored determinant to the operator at
    // the stored position.
    EXPECT_EQ(orvl::Trace(g.Op[static_cast<std::size_t>(i - 1)].Matrix), Q(idx(k, 1) == 1 ? 0 : 2));
  }
  EXPECT_EQ(dets.size(), 2u);
  EXPECT_NE(dets[0], dets[1]);
  EXPECT_LT(idx(0, 0), idx(1, 0));
  // Order 1 takes in the identity and the inversion, whose proper part is the identity. The
  // identity stands first because it is first in the list.
  Get_Rotations(g.Op, g.Multip, 1, count, idx);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(idx(0, 0), 1);
  EXPECT_EQ(idx(0, 1), 1);
  EXPECT_EQ(idx(1, 1), -1);
}

TEST_F(Standard_Settings, RotationsRefuseNonIntegralDeterminantsAndTraces) {
  std::vector<SYMM_OPER_TYPE> ops(3);
  for (SYMM_OPER_TYPE& op : ops) Allocate_Symm_Oper(4, op);
  // This makes the second operator a two-fold about c: the search for order 1 passes over it and
  // the later search for order 2 finds it.
  ops[1].Matrix(0, 0) = Q(-1);
  ops[1].Matrix(1, 1) = Q(-1);
  ops[2].Matrix(0, 0) = Q(1, 2);
  std::int32_t count = 0;
  orvl::Int_Matrix_Type idx;
  Get_Rotations(ops, 3, 1, count, idx);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Get_Rotations. Determinant is not an integer.");
  // The list is worked through from the front, so the identity has already been counted when the
  // third operator stops the search. A caller must look at the flag before using the count.
  EXPECT_EQ(count, 1);  // what was found before the bad operator
  // Determinant 1, trace 5/2.
  ops[2].Matrix(0, 0) = Q(1, 2);
  // The block now has determinant 1/2 * 1 - 1 * (-1/2) = 1, so the check of the determinant lets
  // it through and the one for the trace has to catch it.
  ops[2].Matrix(0, 1) = Q(1);
  ops[2].Matrix(1, 0) = Q(-1, 2);
  Get_Rotations(ops, 3, 2, count, idx);
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Get_Rotations. Trace is not an integer.");
  EXPECT_EQ(count, 1);
}

TEST_F(Standard_Settings, RotationAxes) {
  using Rows = std::vector<std::vector<std::int64_t>>;
  // The axis is the vector left fixed by the proper part, reduced to smallest whole numbers. In
  // these cases the sign is chosen so that the last non-zero component is positive, as in (-1,1,0)
  // and (-1,0,1).
  const std::vector<std::pair<Rows, std::vector<std::int64_t>>> cases = {
      {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {1, 1, 1}},    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 1}},
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0, 1}},   {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, {0, 0, 1}},
      {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {1, 1, 0}},   {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, {-1, 1, 0}},
      {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {1, 0, 0}},  {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {1, 1, 1}},
      {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {-1, 0, 1}},
  };
  for (const auto& [w, axis] : cases) {
    std::vector<RATIONAL> v;
    Get_Rotation_Axis(M3(w), v);
    ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
    EXPECT_TRUE(Same_Vector(v, {Q(axis[0]), Q(axis[1]), Q(axis[2])}))
        << v[0].Numerator << "," << v[1].Numerator << "," << v[2].Numerator;
  }
  // For both matrices the proper part is the identity, which leaves every vector fixed, so W - 1
  // has rank 0 instead of 2.
  for (const Rational_Matrix_Type& w : {orvl::Rational_Unit_Matrix(3), M3({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}})}) {
    // A vector with one element would be replaced by one with three on success, so its size alone
    // shows whether the output was touched.
    std::vector<RATIONAL> v = {Q(7)};
    Get_Rotation_Axis(w, v);
    EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Get_Rotation_Axis subroutine. Rank of matrix U is not two");
    EXPECT_EQ(v.size(), 1u);
  }
  std::vector<RATIONAL> v = {Q(7)};
  Get_Rotation_Axis(M3({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), v);
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Get_Rotation_Axis subroutine. Determinant is not +-1");
  EXPECT_EQ(v.size(), 1u);
}

TEST_F(Standard_Settings, SenseOfRotation) {
  const std::vector<RATIONAL> c = {Q(0), Q(0), Q(1)}, a = {Q(1), Q(0), Q(0)};
  // The first column shows that a goes to b, which is the counter-clockwise turn seen from the tip
  // of c; the next case is its inverse. About a, the positive turn takes b to c.
  EXPECT_TRUE(Has_Positive_Rotation_Sense(M3({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}), c));
  EXPECT_FALSE(Has_Positive_Rotation_Sense(M3({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}), c));
  EXPECT_TRUE(Has_Positive_Rotation_Sense(M3({{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}), a));
  EXPECT_FALSE(Has_Positive_Rotation_Sense(M3({{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}), a));
  // -4 about c: the sense of its proper part, the four-fold of the first case.
  EXPECT_TRUE(Has_Positive_Rotation_Sense(M3({{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}), c));
}

// ---------------------------------------------------------------------------
// Point group and Laue class
// ---------------------------------------------------------------------------
TEST_F(Standard_Settings, PointGroupAndLaueClassOfSmallGroups) {
  // The Laue class is the point group with the inversion added, so mm2 leads to mmm and 432 to
  // m-3m. The symbol follows the axes of the given setting, as in -4m2. The m-3m case carries F
  // centring translations, which must not be counted as further rotations.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"x,y,z", "1", "-1"},
      {"-x,-y,-z", "-1", "-1"},
      {"-x,y,-z;-x,-y,-z", "2/m", "2/m"},
      {"x,-y,z", "m", "2/m"},
      {"-x,-y,z;x,-y,z", "mm2", "mmm"},
      {"-y,x,z;x,-y,z", "4mm", "4/mmm"},
      {"y,-x,-z;x,-y,-z", "-4m2", "4/mmm"},
      {"-y,x-y,z;-x,-y,-z;y,x,-z", "-3m", "-3m"},
      {"-y,x-y,z;x,x-y,z", "3m", "-3m"},
      {"-y,x-y,-z;y,x,z", "-6m2", "6/mmm"},
      {"z,x,y;-x,-y,z;-x,z,y", "432", "m-3m"},
      {"z,x,y;-x,-y,z;y,x,z", "-43m", "m-3m"},
      {"z,x,y;-x,-y,z;y,x,-z;x,y+1/2,z+1/2;x+1/2,y,z+1/2;-x,-y,-z", "m-3m", "m-3m"},
  };
  for (const auto& [gens, pg, laue] : cases) {
    SPG_TYPE g = Build(gens);
    // The point group has to come first, because Identify_Laue_Class works from the symbol stored
    // in g.Point_Group and does not look at the operators.
    Identify_Crystallographic_Point_Group(g);
    ASSERT_FALSE(Standard_Settings_Error()) << gens << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(g.Point_Group, pg) << gens;
    Identify_Laue_Class(g);
    EXPECT_FALSE(Standard_Settings_Error());
    EXPECT_EQ(g.Laue_Class, laue) << gens;
  }
}

TEST_F(Standard_Settings, PointGroupOfAnEmptyOrUnreducedList) {
  SPG_TYPE g;
  Init_Group(g);
  g.Centred = 1;
  g.Anti_Centred = 1;
  // With no operators at all, the answer rests on the Centred flag alone: 1 gives the group 1, and
  // 2 adds the inversion and gives -1.
  Identify_Crystallographic_Point_Group(g);
  EXPECT_EQ(g.Point_Group, "1");
  g.Centred = 2;
  Identify_Crystallographic_Point_Group(g);
  EXPECT_EQ(g.Point_Group, "-1");

  // {1, -1} given as acentric: the inversion shares the identity's representative.
  SPG_TYPE h = Build("-x,-y,-z");
  // The record now contradicts its own list, which still holds the inversion. The flag wins, and
  // the result is 1 instead of -1.
  h.Centred = 1;
  h.Anti_Centred = 1;
  Identify_Crystallographic_Point_Group(h);
  EXPECT_FALSE(Standard_Settings_Error());
  EXPECT_EQ(h.Point_Group, "1");

  // Operators given once plain and once time-inverted count once.
  SPG_TYPE grey = Build("-y,x,z;x,y,z,-1");
  // The four rotations each appear twice here, eight operators in all. Counting both copies would
  // double the number of representatives, and the symbol 4 would not come out.
  ASSERT_EQ(grey.MagType, 2);
  Identify_Crystallographic_Point_Group(grey);
  EXPECT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_EQ(grey.Point_Group, "4");
}

TEST_F(Standard_Settings, PointGroupRefusals) {
  // Determinant 1/2.
  SPG_TYPE g = Build("-x,-y,z");
  // The rotation becomes diag(-1/2,-1,1), with determinant 1/2.
  g.Op[1].Matrix(0, 0) = Q(-1, 2);
  Identify_Crystallographic_Point_Group(g);
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Identify_Crystallographic_Point_Group. Determinant is not an integer.");
  EXPECT_EQ(g.Point_Group, "");
  EXPECT_EQ(Standard_Settings_Error_Text().size(), 78u);

  // Limit 2 / (1 + 1) = 1 representative with one centring translation claimed.
  SPG_TYPE h = Build("-x,-y,z");
  // The record claims a centring that its two operators do not contain. The identity takes up the
  // single place allowed, and the two-fold then goes over the limit.
  h.Num_Lat = 1;
  Identify_Crystallographic_Point_Group(h);
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Get_Crystallographic_Point_Group. nRepSymOp > numops");
  EXPECT_EQ(Standard_Settings_Error_Text().size(), 61u);
  EXPECT_EQ(h.Point_Group, "");

  // 1, 3, 3^2 and a two-fold: a three-fold count of 2 with four representatives.
  SPG_TYPE c = Operator_List({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                              {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                              {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}});
  Identify_Crystallographic_Point_Group(c);
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Identify_Crystallographic_Point_Group_Basic. Unable to identify point group");
  EXPECT_EQ(Standard_Settings_Error_Text().size(), 84u);
  EXPECT_EQ(c.Point_Group, "");
}

TEST_F(Standard_Settings, PointGroupRowsThatNeedAnOperatorNotFound) {
  // Two members of the six-fold class (trace -2, determinant 1) that the search of order 6
  // does not select, and three two-folds: a list that is not a group. The row asks for the
  // first six-fold found; there is none, and the symbol is refused, never guessed.
  SPG_TYPE g = Operator_List({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                              {{-1, 0, 0}, {0, 0, 1}, {0, 1, -1}},
                              {{-1, 0, 0}, {0, -1, 1}, {0, 1, 0}},
                              {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                              {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                              {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}});
  Identify_Crystallographic_Point_Group(g);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Identify_Crystallographic_Point_Group_Basic. Unable to identify point group");
  EXPECT_EQ(g.Point_Group, "");
}

TEST_F(Standard_Settings, LaueClassTable) {
  SPG_TYPE g;
  // A blank after the symbol is accepted, as in the last entry, but one before it is not, as the
  // refusals below show.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1", "-1"},    {"m", "2/m"},   {"mm2", "mmm"},    {"-4", "4/m"},  {"-4m2", "4/mmm"},
      {"3", "-3"},    {"32", "-3m"},  {"-6", "6/m"},     {"6mm", "6/mmm"}, {"23", "m-3"},
      {"-43m", "m-3m"}, {"4/mmm ", "4/mmm"},
  };
  for (const auto& [pg, laue] : cases) {
    g.Point_Group = pg;
    Identify_Laue_Class(g);
    EXPECT_FALSE(Standard_Settings_Error());
    EXPECT_EQ(g.Laue_Class, laue);
  }
  // The table knows one spelling per group: -4m2 and 3m are found, while -42m and 3m1 are refused
  // although they describe the same kinds of group.
  for (const std::string bad : {" 4/mmm", "-42m", "3m1"}) {
    g.Laue_Class = "kept";
    g.Point_Group = bad;
    Identify_Laue_Class(g);
    EXPECT_TRUE(Standard_Settings_Error());
    EXPECT_EQ(Standard_Settings_Error_Text(),
              "Error in Identify_Laue_Class. Inconsistent crystallographic point group.");
    EXPECT_EQ(Standard_Settings_Error_Text().size(), 72u);
    EXPECT_EQ(g.Laue_Class, "kept");
  }
  // The flag is not cleared by a later success.
  g.Point_Group = "mmm";
  // The class is written even though the flag is still up from the last refusal, so callers should
  // clear the flag before the call.
  Identify_Laue_Class(g);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(g.Laue_Class, "mmm");
}

// ---------------------------------------------------------------------------
// Primitive basis
// ---------------------------------------------------------------------------
TEST_F(Standard_Settings, PrimitiveBasisOfCentredGroups) {
  const RATIONAL h = Q(1, 2), z = Q(0), one = Q(1);
  // The expected columns are the new basis vectors in the order and with the signs the search
  // settles on, so another equally good primitive basis would fail this test.
  const std::vector<std::pair<std::string, std::vector<std::vector<RATIONAL>>>> cases = {
      {"x+1/2,y+1/2,z+1/2", {{-h, -h, -h}, {h, h, -h}, {h, -h, h}}},
      {"x+1/2,y+1/2,z", {{-h, -h, z}, {h, -h, z}, {z, z, one}}},
      {"x,y+1/2,z+1/2;x+1/2,y,z+1/2", {{z, -h, -h}, {z, h, -h}, {h, z, h}}},
  };
  for (const auto& [gens, cols] : cases) {
    const SPG_TYPE g = Build(gens);
    Rational_Matrix_Type p;
    Get_P_Matrix(g, p);
    ASSERT_FALSE(Standard_Settings_Error()) << gens << ": " << Standard_Settings_Error_Text();
    for (std::int32_t j = 0; j < 3; ++j)
      EXPECT_TRUE(Same_Vector(p.Column(j), cols[static_cast<std::size_t>(j)])) << gens << " column " << j;
    EXPECT_EQ(orvl::Rational_Determinant(p), Q(1, g.Num_Lat + 1));
  }
  const SPG_TYPE p1 = Build("-x,-y,-z");
  Rational_Matrix_Type p;
  // The third argument asks for anti-translations to be counted, the fourth for the listing.
  const std::string out = Stdout_Of([&] { Get_P_Matrix(p1, p, false, true); });
  EXPECT_EQ(out,
            "         => Constructing (P,0) matrix....\n"
            "            This matrix transforms the original basis in a primitive basis\n"
            "            The basis is already primitive\n");
  EXPECT_EQ(p, orvl::Rational_Unit_Matrix(3));
  EXPECT_FALSE(Standard_Settings_Error());
}

TEST_F(Standard_Settings, PrimitiveBasisCountsAntiTranslationsOnlyWhenAsked) {
  const SPG_TYPE g = Build("-x,-y,z;x+1/2,y+1/2,z+1/2,-1");  // I_c: body centring with time inversion
  ASSERT_EQ(g.Num_aLat, 1);
  Rational_Matrix_Type p;
  // By default the only centring of this group is passed over because it comes with time
  // inversion, so the cell counts as primitive.
  Get_P_Matrix(g, p);
  EXPECT_EQ(p, orvl::Rational_Unit_Matrix(3));
  Get_P_Matrix(g, p, true);
  EXPECT_FALSE(Standard_Settings_Error());
  EXPECT_EQ(orvl::Rational_Determinant(p), Q(1, 2));
  const std::string out = Stdout_Of([&] { Get_P_Matrix(g, p, true, true); });
  EXPECT_NE(out.find("            Original setting --> Primitive setting transformation: -a/2-b/2-c/2,a/2+b/2-c/2,a/2-b/2+c/2;"
                     "0,0,0\n"),
            std::string::npos)
      << out;
}

TEST_F(Standard_Settings, PrimitiveBasisOfTranslationsThatAreNoLattice) {
  // Translations that do not form a closed set: one translation without collinear shifts
  // gives eight candidates and the three unit vectors, more than ten; six give 48. No
  // triple spans such a "lattice", and the search ends with the error.
  const std::vector<std::vector<std::vector<RATIONAL>>> cases = {
      {{Q(1, 5), Q(2, 7), Q(3, 11)}},
      {{Q(1, 5), Q(2, 7), Q(3, 11)},
       {Q(1, 3), Q(1, 7), Q(2, 9)},
       {Q(2, 5), Q(3, 7), Q(1, 11)},
       {Q(1, 13), Q(5, 7), Q(4, 9)},
       {Q(3, 5), Q(1, 9), Q(7, 11)},
       {Q(1, 2), Q(1, 3), Q(1, 5)}},
  };
  for (const auto& cols : cases) {
    SPG_TYPE g = Build("-x,-y,z");
    // Count and matrix are replaced together and the operators are left alone, so the search meets
    // translations that the rest of the record knows nothing of.
    g.Num_Lat = static_cast<std::int32_t>(cols.size());
    g.Centring_Translations = Columns(cols);
    Rational_Matrix_Type p;
    Get_P_Matrix(g, p);
    EXPECT_TRUE(Standard_Settings_Error());
    EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Get_P_Matrix subroutine. A primitive basis cannot be found");
    // After a failed search p holds the unit matrix, so the error flag is the one way to tell this
    // from a cell that is primitive already.
    EXPECT_EQ(p, orvl::Rational_Unit_Matrix(3));
  }
}

// ---------------------------------------------------------------------------
// Magnetic lattice type
// ---------------------------------------------------------------------------
TEST_F(Standard_Settings, MagneticLatticeTypes) {
  const RATIONAL h = Q(1, 2), z = Q(0);
  using Cols = std::vector<std::vector<RATIONAL>>;
  // Anti-translations that differ by a pure centring are the same choice. For F, (0,0,1/2) +
  // (1/2,1/2,0) = (1/2,1/2,1/2), so both give FS, and for R, (2/3,1/3,1/3) + (0,0,1/2) =
  // (2/3,1/3,5/6), so both give RI. A lattice without anti-translations keeps two characters, the
  // second a blank.
  const std::vector<std::tuple<Cols, Cols, std::string>> cases = {
      {{}, {}, "P "},
      {{}, {{h, h, z}}, "PC"},
      {{}, {{z, z, h}}, "Pc"},
      {{{h, h, z}}, {{h, h, h}}, "Cc"},
      {{{h, h, z}}, {{z, h, h}}, "CA"},
      {{{h, h, z}}, {{h, z, z}}, "Ca"},
      {{{z, h, h}}, {{h, z, z}}, "Aa"},
      {{{h, h, h}}, {{z, z, h}}, "Ic"},
      {{{z, h, h}, {h, z, h}, {h, h, z}}, {{z, z, h}}, "FS"},
      {{{z, h, h}, {h, z, h}, {h, h, z}}, {{h, h, h}}, "FS"},
      {{{Q(2, 3), Q(1, 3), Q(1, 3)}, {Q(1, 3), Q(2, 3), Q(2, 3)}}, {{z, z, h}}, "RI"},
      {{{Q(2, 3), Q(1, 3), Q(1, 3)}, {Q(1, 3), Q(2, 3), Q(2, 3)}}, {{Q(2, 3), Q(1, 3), Q(5, 6)}}, "RI"},
  };
  for (const auto& [pure, anti, expected] : cases) {
    SPG_TYPE g;
    Init_Group(g);
    g.Num_Lat = static_cast<std::int32_t>(pure.size());
    if (!pure.empty()) g.Centring_Translations = Columns(pure);
    g.Num_aLat = static_cast<std::int32_t>(anti.size());
    if (!anti.empty()) g.Anti_Translations = Columns(anti);
    // An error is planted on purpose: the function clears the flag on entry, unlike
    // Get_Lattice_Type.
    Set_Standard_Settings_Error("an earlier failure");
    Get_Magnetic_Lattice_Type(g);
    const std::string& type = g.Magnetic_Lattice_Type;
    EXPECT_FALSE(Standard_Settings_Error()) << expected << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(type, expected);
  }
}

TEST_F(Standard_Settings, MagneticLatticeOfGreyAndTriclinicGroups) {
  // Grey groups: time inversion itself is an anti-translation of zero length, and every
  // centring comes with it; their lattice has no subscript.
  // Triclinic groups: BNS names their anti-translation S whatever its direction.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x,y,z,-1", "P "},
      {"-x,-y,-z;x+1/2,y+1/2,z+1/2,1;x,y,z,-1", "I "},
      {"-x,-y,-z;x,y,z+1/2,-1", "PS"},
      {"x+1/2,y,z,-1", "PS"},
      {"-x,y,-z;x,y,z+1/2,-1", "Pc"},
  };
  for (const auto& [gens, expected] : cases) {
    SPG_TYPE g = Build(gens);
    // The letter is saved beforehand because the two-character type goes into a field of its own
    // and must not overwrite it.
    const std::string letter = g.Lattice_Symbol;
    Get_Magnetic_Lattice_Type(g);
    const std::string& type = g.Magnetic_Lattice_Type;
    EXPECT_FALSE(Standard_Settings_Error()) << gens << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(type, expected) << gens;
    EXPECT_EQ(g.Lattice_Symbol, letter) << gens;  // the one-letter lattice stays as it was
  }
}

TEST_F(Standard_Settings, MagneticLatticeRefusals) {
  const RATIONAL h = Q(1, 2), z = Q(0);
  const std::string unknown = "Error in Get_Magnetic_Lattice_Type. Unable to identify lattice type.";
  using Cols = std::vector<std::vector<RATIONAL>>;
  // Components outside the cell, such as -1/2 and 3/2, are not brought back into it but refused.
  // The last vector is valid as an anti-translation of an R lattice, yet unknown without the R
  // centrings.
  const std::vector<std::tuple<Cols, Cols, std::string>> cases = {
      {{}, {{Q(-1, 2), z, z}}, unknown},
      {{}, {{Q(3, 2), z, z}}, unknown},
      {{}, {{h, z, z}, {z, h, z}},
       "Error in Get_Magnetic_Lattice_Type. Primitive lattice with more than one anti-translation."},
      {{{h, z, h}}, {{h, z, z}}, unknown},
      {{}, {{Q(2, 3), Q(1, 3), Q(5, 6)}}, unknown},
  };
  for (const auto& [pure, anti, message] : cases) {
    SPG_TYPE g;
    Init_Group(g);
    g.Num_Lat = static_cast<std::int32_t>(pure.size());
    if (!pure.empty()) g.Centring_Translations = Columns(pure);
    g.Num_aLat = static_cast<std::int32_t>(anti.size());
    g.Anti_Translations = Columns(anti);
    Get_Magnetic_Lattice_Type(g);
    const std::string& type = g.Magnetic_Lattice_Type;
    EXPECT_TRUE(Standard_Settings_Error());
    EXPECT_EQ(Standard_Settings_Error_Text(), message);
    // The refusal is marked in the second character, the place of the subscript, so code that
    // reads just the lattice letter would not notice it.
    EXPECT_EQ(type[1], 'Z');
  }
}

}  // namespace
}  // namespace ks
