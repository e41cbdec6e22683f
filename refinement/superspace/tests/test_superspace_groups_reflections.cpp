// Tests of the superspace reflection tests and of the generation of main and satellite
// reflections.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {
namespace {

using Hkl = std::vector<std::int32_t>;

// Checks single reflections against hand-worked conditions, then whole lists of main and satellite
// reflections. Small helpers build the inputs: rational numbers, cells, groups from generator
// strings and a modulation record with one vector along the third axis. The first tests cover
// sin(theta)/lambda, absences, multiplicity and equivalence; the later ones check how the
// generators use limits, harmonic sets, scattering kinds and merging. Indices are h, k, l followed
// by one satellite order m for each vector, so a phase is the product of all the indices with the
// translation, the fourth component included.
RATIONAL Q(std::int64_t n, std::int64_t d = 1) { return orvl::Rational_From_Int8_Pair(n, d); }

orvl::Cell_Type Cell(float a, float b, float c, float beta = 90.0F) {
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({a, b, c}, {90.0F, beta, 90.0F}, cell);
  return cell;
}

SUPERSPACEGROUP_TYPE Group(const std::string& gens) {
  SUPERSPACEGROUP_TYPE g;
  Group_Constructor_Str(gens, g);
  // Reported without stopping, as the function has to return a group; a test may then show further
  // failures that follow from this one.
  EXPECT_FALSE(Rational_Groups_Error()) << orvl::Trim_Text(Rational_Groups_Error_Text());
  return g;
}

/// One vector (0, 0, gamma) with the q-coefficient sets given (one row, d = 1).
MODULATION_VECTORS_TYPE One_Vector(float gamma, const std::vector<std::int32_t>& sets, float sintl_max) {
  MODULATION_VECTORS_TYPE m;
  // Allocation comes first because it gives the tables their size: one vector and as many
  // coefficient sets as there are entries in sets.
  Allocate_Modulation_Vectors(1, static_cast<std::int32_t>(sets.size()), m);
  m.Vectors(2, 0) = gamma;
  m.Sintl_Max[0] = sintl_max;
  // Column j holds the satellite order of set j + 1: with {1, 2}, set 1 gives orders +1 and -1,
  // and set 2 gives +2 and -2.
  for (std::size_t j = 0; j < sets.size(); ++j) m.Q_Coeff(0, static_cast<std::int32_t>(j)) = sets[j];
  return m;
}

TEST(Superspace_Reflection_Tests, SinThetaOverLambdaAddsTheSatelliteVectors) {
  const orvl::Cell_Type cell = Cell(4, 5, 10);
  orvl::Real_Matrix_Type v(3, 1, 0.0F);
  v(2, 0) = 0.5F;
  EXPECT_EQ(SSG_Reflection_Sintl(Hkl{0, 0, 0, 0}, cell, 1, &v), 0.0F);
  // The value is |H|/2, here 1/(2 x 4) = 0.125. With no vectors passed, or a vector count of 0,
  // the satellite order 3 adds nothing.
  EXPECT_FLOAT_EQ(SSG_Reflection_Sintl(Hkl{1, 0, 0, 3}, cell), 0.125F);       // satellites ignored
  EXPECT_FLOAT_EQ(SSG_Reflection_Sintl(Hkl{1, 0, 0, 3}, cell, 0, &v), 0.125F);
  // The third component becomes 1 + 2 x 0.5 = 2, and 2/(2 x 10) = 0.1.
  EXPECT_FLOAT_EQ(SSG_Reflection_Sintl(Hkl{0, 0, 1, 2}, cell, 1, &v), 0.1F);  // l + 2 x 0.5 = 2
}

TEST(Superspace_Reflection_Tests, TheCentringPreTestReadsTheFirstTranslationOnly) {
  // Builds a translation as a 4 x 1 column, three space components and one for x4, so t must hold
  // four values.
  const auto column = [](std::vector<RATIONAL> t) {
    Rational_Matrix_Type m(4, 1);
    for (std::int32_t i = 0; i < 4; ++i) m(i, 0) = t[static_cast<std::size_t>(i)];
    return m;
  };
  const Rational_Matrix_Type c = column({Q(1, 2), Q(1, 2), Q(0), Q(0)});
  const Rational_Matrix_Type r = column({Q(2, 3), Q(1, 3), Q(1, 3), Q(0)});
  const Rational_Matrix_Type quarter = column({Q(1, 4), Q(1, 4), Q(1, 4), Q(0)});
  for (std::int32_t h = -3; h <= 3; ++h)
    for (std::int32_t k = -3; k <= 3; ++k)
      for (std::int32_t l = -3; l <= 3; ++l) {
        const Hkl hkl{h, k, l, 1};
        // With (1/2,1/2,0) the product h.t is (h + k)/2: for 1 0 0 twice it is the odd number 1,
        // hence absent; for 1 1 0 it is 2, hence allowed.
        EXPECT_EQ(Centring_Absent_SSG(hkl, c, 1), (h + k) % 2 != 0);
        // Here h.t is (2h + k + l)/3, a whole number exactly when -h + k + l is divisible by 3.
        // For 1 0 0 it is 2/3; twice that, 4/3, rounds to the odd 1 and the reflection is absent.
        EXPECT_EQ(Centring_Absent_SSG(hkl, r, 1), (-h + k + l) % 3 != 0);
        // A translation count of 0 switches the test off, even though a column is passed.
        EXPECT_FALSE(Centring_Absent_SSG(hkl, c, 0));
      }
  // h.t = 3/4: 2p = 1.5 rounds to the even 2, so the pre-test misses it.
  EXPECT_FALSE(Centring_Absent_SSG(Hkl{1, 1, 1, 0}, quarter, 1));
  // The full test works through the operators of the group and sees that 3/4 is not a whole
  // number, so it finds the absence that the pre-test lets through.
  const SUPERSPACEGROUP_TYPE g = Group("x1+1/4,x2+1/4,x3+1/4,x4");
  EXPECT_TRUE(Nuclear_Absent_SSG(Hkl{1, 1, 1, 0}, g));
}

TEST(Superspace_Reflection_Tests, NuclearAndMagneticAbsences) {
  // The translation gives the phase m/2: 1/2 for m = 1, which cancels, and -1 for m = -2, which
  // does not. The main reflections have m = 0 and are untouched.
  const SUPERSPACEGROUP_TYPE t = Group("x1,x2,x3,x4+1/2");
  EXPECT_FALSE(Nuclear_Absent_SSG(Hkl{0, 0, 0, 0}, t));
  EXPECT_TRUE(Nuclear_Absent_SSG(Hkl{2, 1, 0, 1}, t));
  EXPECT_FALSE(Nuclear_Absent_SSG(Hkl{2, 1, 0, -2}, t));
  // A glide along c with x4 + 1/2 in a (3+1)-dimensional group: 0 k 0 m with m odd.
  const SUPERSPACEGROUP_TYPE glide = Group("x1,-x2,x3,x4+1/2");
  // The operator changes the sign of k, so it maps a reflection onto itself only when k = 0. There
  // the phase is m/2 and odd m is absent; 1 1 2 1 is moved to another reflection and gets no
  // condition.
  EXPECT_TRUE(Nuclear_Absent_SSG(Hkl{1, 0, 2, 1}, glide));
  EXPECT_FALSE(Nuclear_Absent_SSG(Hkl{1, 0, 2, 2}, glide));
  EXPECT_FALSE(Nuclear_Absent_SSG(Hkl{1, 1, 2, 1}, glide));

  // MagType is overwritten by hand on a group holding the identity alone, so each branch of the
  // magnetic test is reached without building a group for it.
  SUPERSPACEGROUP_TYPE m = Group("x1,x2,x3,x4");
  for (const Hkl& h : {Hkl{0, 0, 1, 0}, Hkl{1, 2, 3, -1}}) {
    m.MagType = 2;
    EXPECT_TRUE(MH_ABSENT_SSG(h, m));
    m.MagType = 0;
    EXPECT_FALSE(MH_ABSENT_SSG(h, m));
    m.MagType = 5;
    EXPECT_FALSE(MH_ABSENT_SSG(h, m));
    m.MagType = 4;
    // For type 4 the result depends on the anti-translations; with none counted, both reflections
    // are absent.
    m.Num_aLat = 0;
    EXPECT_TRUE(MH_ABSENT_SSG(h, m));
    m.MagType = 1;  // the identity alone: trace 4, never absent
    EXPECT_FALSE(MH_ABSENT_SSG(h, m));
  }
  // An anti-translation (0, 0, 0, 1/2): magnetic satellites of odd order only.
  const SUPERSPACEGROUP_TYPE anti = Group("x1,x2,x3,x4+1/2,-1");
  ASSERT_EQ(anti.MagType, 4);
  // The time inversion contributes a factor -1 and the translation a factor (-1)^m. For m = 1 the
  // product is +1 and the moments add up; for m = 2 it is -1 and they cancel.
  EXPECT_FALSE(MH_ABSENT_SSG(Hkl{1, 0, 0, 1}, anti));
  EXPECT_TRUE(MH_ABSENT_SSG(Hkl{1, 0, 0, 2}, anti));
}

TEST(Superspace_Reflection_Tests, MultiplicityAndEquivalence) {
  const SUPERSPACEGROUP_TYPE p1 = Group("x1,x2,x3,x4");
  // The last argument adds the Friedel mate -h: the identity alone gives 1 reflection, and 2 with
  // the mate.
  EXPECT_EQ(Multiplicity_SSG(Hkl{1, 2, 3, 1}, p1, true), 2);
  EXPECT_EQ(Multiplicity_SSG(Hkl{1, 2, 3, 1}, p1, false), 1);
  EXPECT_TRUE(Equiv_SSG_Reflections(Hkl{1, 2, 3, 1}, Hkl{-1, -2, -3, -1}, p1, true));
  EXPECT_FALSE(Equiv_SSG_Reflections(Hkl{1, 2, 3, 1}, Hkl{-1, -2, -3, -1}, p1));
  // 2/m along y with x4 -> -x4 under the inversion: 4 operators, 2 in the reduced set.
  const SUPERSPACEGROUP_TYPE p2m = Group("-x1,x2,-x3,x4;-x1,-x2,-x3,-x4");
  ASSERT_EQ(p2m.Centred, 2);
  // A general reflection has four distinct images. 0 2 0 1 is left unchanged by the two-fold, so
  // only itself and its inverse remain.
  EXPECT_EQ(Multiplicity_SSG(Hkl{1, 2, 3, 1}, p2m, false), 4);
  EXPECT_EQ(Multiplicity_SSG(Hkl{0, 2, 0, 1}, p2m, false), 2);
  EXPECT_TRUE(Equiv_SSG_Reflections(Hkl{1, 2, 3, 1}, Hkl{-1, 2, -3, 1}, p2m));
  // The two-fold times the inversion is x1,-x2,x3,-x4, which takes 1 2 3 1 to 1 -2 3 -1. No
  // operator changes the sign of m alone, so the pair 1 2 3 1 and 1 2 3 -1 checked below is not
  // equivalent.
  EXPECT_TRUE(Equiv_SSG_Reflections(Hkl{1, 2, 3, 1}, Hkl{1, -2, 3, -1}, p2m));
  EXPECT_TRUE(Equiv_SSG_Reflections(Hkl{1, 2, 3, 1}, Hkl{-1, 2, -3}, p2m));  // over the length of h2
  EXPECT_FALSE(Equiv_SSG_Reflections(Hkl{1, 2, 3, 1}, Hkl{1, 2, 3, -1}, p2m));

  // The comparison runs over the length of the first list: an empty first list equals whatever
  // follows, and a first list longer than the second is unequal.
  EXPECT_TRUE(Equal_Leading_Ints(Hkl{}, Hkl{1}));
  EXPECT_TRUE(Equal_Leading_Ints(Hkl{1, 2}, Hkl{1, 2, 3}));
  EXPECT_FALSE(Equal_Leading_Ints(Hkl{1, 3}, Hkl{1, 2, 3}));
  EXPECT_FALSE(Equal_Leading_Ints(Hkl{1, 2, 3}, Hkl{1, 2}));
}

TEST(Superspace_Reflections, OnlyTheZeroReflectionGivesAnEmptyList) {
  const orvl::Cell_Type cell = Cell(4, 4, 4);
  // The smallest value in this cell is 1/(2 x 4) = 0.125, above the limit 0.1, and 0 0 0 is never
  // listed. The count of -1 and the three old entries show that both outputs are reset.
  std::int32_t n = -1;
  std::vector<SREFLECT_TYPE> list(3);
  Gen_SSG_Reflections(cell, 0.1F, n, list, true);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(list.empty());
}

TEST(Superspace_Reflections, WithoutAGroupTheListIsOrderedAndUnmerged) {
  const orvl::Cell_Type cell = Cell(3, 4, 5);
  std::int32_t n = 0;
  std::vector<SREFLECT_TYPE> list;
  // Merging is requested, but without a group there is no equivalence to merge by, so Friedel
  // mates stay separate and each multiplicity is 1.
  Gen_SSG_Reflections(cell, 0.3F, n, list, true, nullptr, false, nullptr, true);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n % 2, 0);  // h and -h both kept
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].Multiplicity, 1);
    EXPECT_EQ(list[i].Scatter_Kind, 0);
    EXPECT_EQ(list[i].Indices.size(), 3U);
    EXPECT_LE(list[i].Sintl, 0.3F);
    if (i > 0) {
      EXPECT_LE(list[i - 1].Sintl, list[i].Sintl);
    }
  }
}

TEST(Superspace_Reflections, VectorsWithoutCoefficientSetsStillGiveEveryMainReflection) {
  const orvl::Cell_Type cell = Cell(5, 5, 8);
  std::int32_t n3 = 0, n4 = 0;
  std::vector<SREFLECT_TYPE> plain, modulated;
  Gen_SSG_Reflections(cell, 0.4F, n3, plain, false);
  MODULATION_VECTORS_TYPE m;
  // One vector but no coefficient sets: indices gain a fourth place, which stays 0, and the number
  // of reflections must equal that of the plain list.
  Allocate_Modulation_Vectors(1, 0, m);
  Gen_SSG_Reflections(cell, 0.4F, n4, modulated, false, &m);
  ASSERT_GT(n3, 0);
  EXPECT_EQ(n4, n3);
  EXPECT_EQ(modulated.front().Indices.size(), 4U);
  EXPECT_EQ(modulated.front().Indices[3], 0);
}

TEST(Superspace_Reflections, SatelliteLimitsAndHarmonicSets) {
  const orvl::Cell_Type cell = Cell(4, 4, 6);
  std::int32_t n = 0;
  std::vector<SREFLECT_TYPE> list;
  // Limit below smax: satellites only up to it, mains up to smax.
  MODULATION_VECTORS_TYPE m = One_Vector(0.3F, {1, 2}, 0.2F);
  Gen_SSG_Reflections(cell, 0.3F, n, list, false, &m);
  float main_max = 0, sat_max = 0;
  std::map<std::int32_t, int> by_order;
  for (const SREFLECT_TYPE& r : list) {
    const std::int32_t order = std::abs(r.Indices[3]);
    ++by_order[order];
    // This holds because set 1 has coefficient 1 and set 2 has coefficient 2; main reflections
    // have order 0 and set 0.
    EXPECT_EQ(r.Harmonic_Set, order);
    (order == 0 ? main_max : sat_max) = std::max(order == 0 ? main_max : sat_max, r.Sintl);
  }
  // Main reflections must go past the satellite limit of 0.2, otherwise the next check would not
  // show that the two limits are applied separately.
  EXPECT_GT(main_max, 0.2F);
  EXPECT_LE(sat_max, 0.2F);
  EXPECT_GT(by_order[1], 0);
  EXPECT_GT(by_order[2], 0);
  // The satellites of 0 0 0 stay: 0 0 0 +-1 and 0 0 0 +-2.
  const auto has = [&](const Hkl& h) {
    return std::any_of(list.begin(), list.end(), [&](const SREFLECT_TYPE& r) { return r.Indices == h; });
  };
  // These satellites lie at 0.3/12 = 0.025 and 0.6/12 = 0.05, well inside the limit. Although 0 0
  // 0 itself is left out of the list, it must still serve as the origin of its satellites.
  EXPECT_TRUE(has({0, 0, 0, 1}) && has({0, 0, 0, -1}) && has({0, 0, 0, 2}));
  EXPECT_FALSE(has({0, 0, 0, 0}));
  // Limit above smax: satellites of mains within smax go beyond smax.
  m = One_Vector(0.3F, {1}, 1.0F);
  // Satellites start from mains inside smax but are tested against their own limit. For example 1
  // 0 3 0 lies at about 0.280, while its satellite 1 0 3 1 lies at about 0.302 and is kept.
  Gen_SSG_Reflections(cell, 0.3F, n, list, false, &m);
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const SREFLECT_TYPE& r) { return r.Sintl > 0.3F; }));
}

TEST(Superspace_Reflections, KindsOfScattering) {
  const orvl::Cell_Type cell = Cell(4, 4, 6);
  const MODULATION_VECTORS_TYPE m = One_Vector(0.3F, {1, 2}, 0.3F);
  // The anti-translation (0,0,0,1/2) makes odd satellites nuclear-absent and magnetic.
  const SUPERSPACEGROUP_TYPE anti = Group("x1,x2,x3,x4+1/2,-1");
  std::int32_t n = 0;
  std::vector<SREFLECT_TYPE> list;
  SREFLECT_LIST_TYPE all;
  Gen_SSG_Reflection_List(cell, 0.3F, all, true, &m, false, &anti);
  ASSERT_GT(all.Num_Refs, 0);
  // Kind 1 is magnetic only and kind 0 nuclear only. Testing against 0 matters because the
  // remainder of a negative odd order is -1, not 1.
  for (const SREFLECT_TYPE& r : all.Refs) EXPECT_EQ(r.Scatter_Kind, r.Indices[3] % 2 != 0 ? 1 : 0);
  // With the magnetic flag off, the odd orders have no nuclear part to keep them and drop out of
  // the list, leaving only even orders of kind 0.
  Gen_SSG_Reflections(cell, 0.3F, n, list, false, &m, false, &anti);
  for (const SREFLECT_TYPE& r : list) {
    EXPECT_EQ(r.Indices[3] % 2, 0);
    EXPECT_EQ(r.Scatter_Kind, 0);
  }
  // Without time inversion every allowed reflection scatters both ways.
  const SUPERSPACEGROUP_TYPE p1 = Group("x1,x2,x3,x4");
  ASSERT_EQ(p1.MagType, 1);
  Gen_SSG_Reflections(cell, 0.3F, n, list, true, &m, false, &p1);
  for (const SREFLECT_TYPE& r : list) EXPECT_EQ(r.Scatter_Kind, 2);
}

TEST(Superspace_Reflections, PowderMergingKeepsTheMostPositiveRepresentative) {
  const orvl::Cell_Type cell = Cell(4, 4, 4);
  const MODULATION_VECTORS_TYPE m = One_Vector(0.25F, {1}, 0.5F);
  const SUPERSPACEGROUP_TYPE p1 = Group("x1,x2,x3,x4");
  std::int32_t n_all = 0, n = 0;
  std::vector<SREFLECT_TYPE> all, merged;
  // The first list is unmerged and the second merged, with the same cell, limit and vector. P1 has
  // only the identity, so the equivalents joined are the pairs h and -h, and the count is halved
  // exactly.
  Gen_SSG_Reflections(cell, 0.4F, n_all, all, false, &m, true, &p1);
  Gen_SSG_Reflections(cell, 0.4F, n, merged, false, &m, false, &p1, true);
  EXPECT_EQ(n_all, 2 * n);  // Friedel pairs
  const auto has = [&](const Hkl& h) {
    return std::any_of(merged.begin(), merged.end(), [&](const SREFLECT_TYPE& r) { return r.Indices == h; });
  };
  EXPECT_TRUE(has({0, 0, 1, 1}));
  EXPECT_FALSE(has({0, 0, -1, -1}));
  // The representative has its first non-zero index positive: 1 -1 -1 0 stays although most of its
  // indices are negative, and for 0 0 1 1 the third index decides.
  EXPECT_TRUE(has({1, -1, -1, 0}));
  EXPECT_FALSE(has({-1, 1, 1, 0}));
  for (const SREFLECT_TYPE& r : merged) {
    EXPECT_GE(r.Indices[0], 0);
    EXPECT_EQ(r.Multiplicity, 2);
  }
}

}  // namespace
}  // namespace ks
