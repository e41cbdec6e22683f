// Tests of the intensity at a point: the existence probabilities, the form factors, the
// wave functions of infinite and finite crystals, explicit sequences, and the closed
// forms of random stacking.
#include <gtest/gtest.h>

#include <complex>
#include <sstream>

#include "programs/stravel/engine/tests/data/references.inc"
#include "programs/stravel/engine/tests/engine_fixture.hpp"

namespace stravel {
namespace {

using testing::One_Atom_Layer;
using testing::Pi;

/// A model of `n` layer types of one neutron scatterer of length 1 (constant form factor).
void Neutron_Model(Layer_Engine_State& st, std::ostringstream& out, int32_t n) {
  st.console = &out;
  One_Atom_Layer(st, n, 2.5, 2.0);
  st.wavelength = 1.5406;
  testing::Neutron_Scatterer(st, 1.0);
}

/// Steps into layer type F (forward, +1/3) and R (reverse, -1/3) of close packing.
void Close_Packed_Steps(Layer_Engine_State& st) {
  for (int32_t i = 1; i <= 2; ++i) {
    st.stack_vector(1, i) = {2.0 / 3.0, 1.0 / 3.0, 1.0};
    st.stack_vector(2, i) = {1.0 / 3.0, 2.0 / 3.0, 1.0};
  }
}

struct Chain_Case {
  const char* name;
  int32_t n;
  std::vector<double> alpha;  // alpha(j, i) by columns i
  std::vector<double> g;
};

TEST(ExistenceProbabilities, TableOfChains) {
  const Chain_Case cases[] = {
      {"one type", 1, {1.0}, {1.0}},
      {"two absorbing", 2, {1.0, 0.0, 0.0, 1.0}, {0.5, 0.5}},
      {"alternation", 2, {0.0, 1.0, 1.0, 0.0}, {0.5, 0.5}},
      {"four sevenths", 2, {0.7, 0.3, 0.4, 0.6}, {4.0 / 7.0, 3.0 / 7.0}},
      {"numpy three-state chain", 3,
       {Chain_Alpha[0][0], Chain_Alpha[1][0], Chain_Alpha[2][0], Chain_Alpha[0][1], Chain_Alpha[1][1],
        Chain_Alpha[2][1], Chain_Alpha[0][2], Chain_Alpha[1][2], Chain_Alpha[2][2]},
       {Chain_Stationary[0], Chain_Stationary[1], Chain_Stationary[2]}},
  };
  for (const Chain_Case& c : cases) {
    Layer_Engine_State st;
    std::ostringstream out;
    Neutron_Model(st, out, c.n);
    for (int32_t i = 1; i <= c.n; ++i)
      for (int32_t j = 1; j <= c.n; ++j) st.alpha(j, i) = c.alpha[static_cast<size_t>((i - 1) * c.n + j - 1)];
    ASSERT_TRUE(GET_G(st)) << c.name;
    for (int32_t i = 1; i <= c.n; ++i) EXPECT_NEAR(st.existence_prob(i), c.g[static_cast<size_t>(i - 1)], 1e-12) << c.name;
  }
}

TEST(ExistenceProbabilities, SingularChainIsRefused) {
  // Each type follows only itself, with probability below 1: no single stationary state.
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 2);
  st.alpha(1, 1) = 0.5;
  st.alpha(2, 2) = 0.5;
  EXPECT_FALSE(GET_G(st));
  EXPECT_NE(out.str().find(" => ERROR: Stacking probabilities give a singular matrix in GET_G"), std::string::npos);
  st.n_layer_types = 21;
  EXPECT_FALSE(GET_G(st));
  EXPECT_NE(out.str().find(" Matrix too large for LUDCMP"), std::string::npos);
}

TEST(FormFactors, CentrosymmetricLayerIsTwiceTheRealSum) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 2);
  st.n_atoms(1) = 2;
  st.atom_type(2, 1) = 1;
  st.atom_pos(1, 1) = {0.1, 0.2, 0.05};
  st.atom_pos(2, 1) = {0.3, 0.1, 0.2};
  st.atom_B(1, 1) = st.atom_B(2, 1) = 0.7;
  st.atom_occ(2, 1) = 0.5;
  st.alpha(1, 1) = st.alpha(2, 2) = 1.0;
  RECIP_CONSTANTS(st);
  SCALE_LAYER_ATOMS(st);
  const int32_t h = 1, k = 2;
  const double l = 0.37, Q2 = Q2_At(st, h, k, l), D = std::exp(-0.7 * Q2 / 4.0);
  Complex expected = 0.0;
  for (int32_t a = 1; a <= 2; ++a) {
    const Vector3& p = st.atom_pos(a, 1);
    expected += st.atom_occ(a, 1) * D * std::exp(Complex(0.0, h * p[0] + k * p[1] + l * p[2]));
  }
  for (bool single : {false, true}) {
    st.single_B(1) = single;
    for (int32_t symmetry : {NONE, CENTROSYMMETRIC}) {
      st.layer_symmetry(1) = symmetry;
      PREPARE_HK_TERMS(st, h, k);
      Layer_Vector f("f", 1, Max_Layer_Types);
      LAYER_FORM_FACTORS(st, f, Q2, l);
      const Complex want = symmetry == NONE ? expected : Complex(2.0 * expected.real(), 0.0);
      EXPECT_NEAR(std::abs(f(1) - want), 0.0, 1e-12);
      EXPECT_EQ(f(1), f(2));
    }
  }
}

TEST(WaveFunctions, OneLayerTypeAndFiniteCrystalOfOneLayer) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 1);
  st.alpha(1, 1) = 1.0;
  st.stack_vector(1, 1) = {0.2, 0.1, 1.3};
  ASSERT_TRUE(testing::Set_Up(st));
  const int32_t h = 1, k = -1;
  const double l = 0.21;
  PREPARE_HK_TERMS(st, h, k);
  BUILD_STACK_MATRIX(st, h, k, l);
  const Complex T = 0.999 * std::exp(Complex(0.0, 2.0 * Pi * (h * 0.2 + k * 0.1 + l * 1.3)));
  EXPECT_NEAR(std::abs(st.T(1, 1) - T), 0.0, 1e-12);
  Layer_Vector f("f", 1, Max_Layer_Types), psi("psi", 1, Max_Layer_Types);
  f(1) = Complex(0.8, -0.3);
  psi(1) = -f(1);
  ASSERT_TRUE(GET_S(st, f, psi, h, k, l));
  EXPECT_NEAR(std::abs(psi(1) - f(1) / (1.0 - T)), 0.0, 1e-12);
  st.l_cnt = 1.0;
  ASSERT_TRUE(BINPOW(st, 2.0f));
  BUILD_STACK_MATRIX(st, h, k, l);
  ASSERT_TRUE(GET_S2(st, f, psi, h, k, l));
  EXPECT_NEAR(std::abs(psi(1) - f(1)), 0.0, 1e-12);
}

TEST(WaveFunctions, FiniteCrystalEqualsTheExplicitSum) {
  // Three layer types take the LAPACK path.
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 3);
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      st.alpha(j, i) = Chain_Alpha[j - 1][i - 1];
      st.stack_vector(j, i) = {0.1 * j, 0.05 * i, 1.0 + 0.1 * (i + j)};
      st.C11(j, i) = 0.02 * j;
      st.C33(j, i) = 0.01 * i;
    }
  st.infinite_thickness = false;
  st.l_cnt = 37.0f;
  ASSERT_TRUE(testing::Set_Up(st)) << out.str();
  const int32_t h = 1, k = 0;
  const double l = 0.43;
  PREPARE_HK_TERMS(st, h, k);
  BUILD_STACK_MATRIX(st, h, k, l);
  Layer_Matrix T = st.T;
  Layer_Vector f("f", 1, Max_Layer_Types), psi("psi", 1, Max_Layer_Types);
  f(1) = 1.0;
  f(2) = Complex(0.5, 0.2);
  f(3) = Complex(-0.3, 0.7);
  ASSERT_TRUE(GET_S2(st, f, psi, h, k, l));
  std::array<Complex, 3> term{f(1), f(2), f(3)}, sum{};
  for (int32_t m = 0; m < 37; ++m) {
    for (int32_t i = 0; i < 3; ++i) sum[static_cast<size_t>(i)] += (1.0 - m / 37.0) * term[static_cast<size_t>(i)];
    std::array<Complex, 3> next{};
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) next[static_cast<size_t>(i)] += T(i + 1, j + 1) * term[static_cast<size_t>(j)];
    term = next;
  }
  for (int32_t i = 1; i <= 3; ++i) EXPECT_NEAR(std::abs(psi(i) - sum[static_cast<size_t>(i - 1)]), 0.0, 1e-10);
}

TEST(WaveFunctions, SingularSystemsAreFailures) {
  for (int32_t n : {2, 3}) {
    Layer_Engine_State st;
    std::ostringstream out;
    Neutron_Model(st, out, n);
    st.T.Fill(0.0);
    for (int32_t i = 1; i <= n; ++i) st.T(i, i) = 1.0;  // T - I = 0
    Layer_Vector f("f", 1, Max_Layer_Types), psi("psi", 1, Max_Layer_Types);
    f(1) = 2.0;
    psi(1) = 5.0;
    EXPECT_FALSE(GET_S(st, f, psi, 1, 2, 0.5));
    EXPECT_EQ(psi(1), Complex(5.0));
    EXPECT_NE(out.str().find(" GET_S: Solving for sequence produces a singular matrix."), std::string::npos);
    EXPECT_NE(out.str().find("     f( 1) = (  2.0000    ,  0.0000    )"), std::string::npos) << out.str();
  }
}

TEST(ExplicitSequence, OneTypeRepeatedIsTheGeometricSum) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 1);
  st.alpha(1, 1) = 1.0;
  st.stack_vector(1, 1) = {0.0, 0.0, 1.0};
  st.recursive_stacking = false;
  st.explicit_stacking = true;
  st.l_cnt = 12.0f;
  for (int32_t s = 1; s <= 12; ++s) st.layer_sequence(s) = 1;
  ASSERT_TRUE(testing::Set_Up(st));
  EXPECT_TRUE(st.single_layer_sequence);
  Layer_Vector f("f", 1, Max_Layer_Types);
  f(1) = 1.5;
  for (double l : {1.0, 0.3, 2.71}) {
    bool ok = false;
    PREPARE_HK_TERMS(st, 0, 0);
    const double I = INTEN2(st, f, 0, 0, l, ok);
    EXPECT_TRUE(ok);
    const double x = 2.0 * Pi * l;
    const double want = std::abs(l - std::round(l)) < 1e-9
                            ? 12.0 * 2.25
                            : 2.25 * std::pow(std::sin(12.0 * x / 2.0), 2) / (12.0 * std::pow(std::sin(x / 2.0), 2));
    EXPECT_NEAR(I, want, 1e-9 * want + 1e-12) << l;
    // The general Horner sum agrees with the closed form.
    st.single_layer_sequence = false;
    EXPECT_NEAR(INTEN2(st, f, 0, 0, l, ok), want, 1e-9 * want + 1e-12);
    st.single_layer_sequence = true;
  }
  st.l_cnt = 1.0f;
  bool ok = false;
  EXPECT_DOUBLE_EQ(INTEN2(st, f, 0, 0, 0.3, ok), 2.25);
}

/// The random-step (Hendricks-Teller) model: the next layer is F with probability 1 - a
/// and R with probability a, whatever the layer below.
void Random_Steps(Layer_Engine_State& st, std::ostringstream& out, double a) {
  Neutron_Model(st, out, 2);
  for (int32_t i = 1; i <= 2; ++i) {
    st.alpha(1, i) = 1.0 - a;
    st.alpha(2, i) = a;
  }
  Close_Packed_Steps(st);
}

TEST(RandomStacking, HendricksTellerClosedForm) {
  Layer_Engine_State st;
  std::ostringstream out;
  const double a = 0.3;
  Random_Steps(st, out, a);
  ASSERT_TRUE(testing::Set_Up(st)) << out.str();
  for (const auto& [h, k, l] : std::vector<std::tuple<int32_t, int32_t, double>>{{1, 0, 0.31}, {1, 1, 0.8}, {2, -1, 1.37}}) {
    bool ok = false;
    const double I = PNTINT(st, h, k, l, ok);
    ASSERT_TRUE(ok);
    const Complex c = 0.999 * ((1.0 - a) * std::exp(Complex(0, 2 * Pi * (h * 2.0 / 3 + k / 3.0 + l))) +
                               a * std::exp(Complex(0, 2 * Pi * (h / 3.0 + k * 2.0 / 3 + l))));
    EXPECT_NEAR(I, (1.0 - std::norm(c)) / std::norm(1.0 - c), 1e-9) << h << k << l;
  }
}

/// The l of the largest intensity on the rod (1, 0) between l0 and l1, refined on a grid.
double Peak_L(Layer_Engine_State& st, double l0, double l1) {
  double best = l0, best_I = -1.0;
  for (int pass = 0; pass < 3; ++pass) {
    const double step = (l1 - l0) / 400.0;
    for (double l = l0; l <= l1; l += step) {
      bool ok = true;
      const double I = PNTINT(st, 1, 0, l, ok);
      if (I > best_I) {
        best_I = I;
        best = l;
      }
    }
    l0 = best - 2 * step;
    l1 = best + 2 * step;
  }
  return best;
}

TEST(RandomStacking, WarrenDeformationAndTwinFaults) {
  // Deformation faults shift the fcc peak at l = 1/3 of the rod (1, 0) by sqrt(3) a/(4 pi)
  // in l (Warren's 3 sqrt(3) a/(4 pi) in units of the three-layer repeat); twin faults
  // leave it in place.
  const double a = 0.01;
  Layer_Engine_State faulted;
  std::ostringstream out;
  Random_Steps(faulted, out, a);
  ASSERT_TRUE(testing::Set_Up(faulted));
  EXPECT_NEAR(Peak_L(faulted, 0.30, 0.37) - 1.0 / 3.0, std::sqrt(3.0) * a / (4.0 * Pi), 2e-4);
  Layer_Engine_State twinned;
  Neutron_Model(twinned, out, 2);
  twinned.alpha(1, 1) = twinned.alpha(2, 2) = 1.0 - a;
  twinned.alpha(2, 1) = twinned.alpha(1, 2) = a;
  Close_Packed_Steps(twinned);
  ASSERT_TRUE(testing::Set_Up(twinned));
  // The forward and reverse twins put their peaks at l = 1/3 and 2/3 (mod 1).
  EXPECT_NEAR(Peak_L(twinned, 0.30, 0.37), 1.0 / 3.0, 2e-4);
  // Broadening: the full width at half maximum in l is (1 - |c|)/(pi sqrt|c|).
  const double l_peak = Peak_L(faulted, 0.30, 0.37);
  bool ok = true;
  const double top = PNTINT(faulted, 1, 0, l_peak, ok);
  double l = l_peak;
  while (PNTINT(faulted, 1, 0, l, ok) > 0.5 * top) l += 1e-5;
  const double c = 0.999 * std::sqrt(1.0 - 3.0 * a + 3.0 * a * a);
  EXPECT_NEAR(2.0 * (l - l_peak), (1.0 - c) / (Pi * std::sqrt(c)), 2e-4);
}

TEST(RandomStacking, RecursiveCrystalIsTheMeanOfRandomSequences) {
  const double a = 0.3;
  const int32_t N = 40, M = 3000;
  Layer_Engine_State st;
  std::ostringstream out;
  Random_Steps(st, out, a);
  st.infinite_thickness = false;
  st.l_cnt = static_cast<float>(N);
  ASSERT_TRUE(testing::Set_Up(st));
  st.damping.Fill(1.0);
  const int32_t h = 1, k = 0;
  const double l = 0.2;
  bool ok = false;
  const double recursive = PNTINT(st, h, k, l, ok);
  ASSERT_TRUE(ok);
  Layer_Engine_State seq;
  Random_Steps(seq, out, a);
  seq.recursive_stacking = false;
  seq.explicit_stacking = true;
  seq.random_sequence = true;
  seq.l_cnt = static_cast<float>(N);
  seq.sequence_seed = 126;  // the same sequences in every run of the test
  ASSERT_TRUE(GET_G(seq));
  ASSERT_TRUE(GETLAY(seq));
  ASSERT_TRUE(testing::Set_Up(seq));
  double sum = 0.0, sum2 = 0.0;
  for (int32_t m = 0; m < M; ++m) {
    for (int32_t s = 1; s <= N; ++s) seq.layer_sequence(s) = 0;
    ASSERT_TRUE(GETLAY(seq));
    const double I = PNTINT(seq, h, k, l, ok);
    sum += I;
    sum2 += I * I;
  }
  const double mean = sum / M, sd = std::sqrt(sum2 / M - mean * mean) / std::sqrt(double(M));
  EXPECT_NEAR(mean, recursive, 5.0 * sd) << "standard error " << sd;
}

TEST(Sequences, GivenBlockMovesDownOverAForbiddenLayer) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 2);
  // Layer 1 cannot follow layer 2; layer 2 always follows layer 1.
  st.alpha(2, 1) = 1.0;
  st.alpha(2, 2) = 1.0;
  st.existence_prob(1) = 1.0;
  st.l_cnt = 6.0f;
  for (int32_t s = 1; s <= 6; ++s) st.layer_sequence(s) = 0;
  st.layer_sequence(5) = st.layer_sequence(6) = 1;
  ASSERT_TRUE(GETLAY(st));
  // 1 2 2 [1 1 -> forbidden after 2] : the block drops position 4 and ends at 5.
  EXPECT_EQ(st.layer_sequence(1), 1);
  EXPECT_EQ(st.layer_sequence(4), 1);
  EXPECT_EQ(st.layer_sequence(5), 1);
  EXPECT_EQ(st.layer_sequence(6), 2);
  EXPECT_NE(out.str().find(" => Generating a random sequence of "), std::string::npos);
  // A column that sums to 0.8 fails for draws above it, naming the position.
  for (int32_t s = 1; s <= 6; ++s) st.layer_sequence(s) = 0;
  st.alpha(2, 1) = 0.0;
  st.alpha(1, 1) = 0.0;
  EXPECT_FALSE(GETLAY(st));
  EXPECT_NE(out.str().find(" ERROR: GETLAY could not generate layer    2.$"), std::string::npos);
}

/// The layer sequences of `runs` calls of GETLAY on a two-layer chain, from `seed`; the
/// console text in `told`.
std::vector<int32_t> Drawn_Sequences(uint64_t seed, int32_t runs, std::string& told) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 2);
  st.alpha(1, 1) = st.alpha(2, 1) = st.alpha(1, 2) = st.alpha(2, 2) = 0.5;
  st.existence_prob(1) = st.existence_prob(2) = 0.5;
  st.l_cnt = 30.0f;
  st.sequence_seed = seed;
  std::vector<int32_t> drawn;
  for (int32_t r = 0; r < runs; ++r) {
    for (int32_t s = 1; s <= 30; ++s) st.layer_sequence(s) = 0;
    EXPECT_TRUE(GETLAY(st));
    for (int32_t s = 1; s <= 30; ++s) drawn.push_back(st.layer_sequence(s));
  }
  told = out.str();
  return drawn;
}

TEST(Sequences, ASeedRepeatsTheSequencesOfARun) {
  std::string told;
  const std::vector<int32_t> first = Drawn_Sequences(0, 3, told);
  // The seed drawn from the clock is told once; given back, it draws the same sequences.
  const std::string lead = " => Random seed of the layer sequences: ";
  const size_t at = told.find(lead);
  ASSERT_NE(at, std::string::npos) << told;
  EXPECT_EQ(told.find(lead, at + 1), std::string::npos) << told;
  const uint64_t seed = std::stoull(told.substr(at + lead.size()));
  std::string again;
  EXPECT_EQ(Drawn_Sequences(seed, 3, again), first);
  EXPECT_NE(again.find(lead + std::to_string(seed)), std::string::npos);
  // The sequences of one run differ from one call to the next.
  EXPECT_NE(std::vector<int32_t>(first.begin(), first.begin() + 30), std::vector<int32_t>(first.begin() + 30, first.begin() + 60));
  EXPECT_NE(Drawn_Sequences(seed + 2, 3, again), first);
}

TEST(PointIntensity, PolarisationAndFailure) {
  Layer_Engine_State st;
  std::ostringstream out;
  ASSERT_TRUE(testing::Xray_Fcc(st, out));
  // At 2theta = 90 degrees the X-ray intensity is half the neutron-like unpolarised one.
  const double l = std::sqrt((2.0 / (1.5406 * 1.5406) - Q2_At(st, 1, 0, 0.0)) / st.s_ll);
  bool ok = false;
  const double Ix = PNTINT(st, 1, 0, l, ok);
  ASSERT_TRUE(ok);
  PREPARE_HK_TERMS(st, 1, 0);
  Layer_Vector f("f", 1, Max_Layer_Types);
  LAYER_FORM_FACTORS(st, f, Q2_At(st, 1, 0, l), l);
  EXPECT_NEAR(Ix, 0.5 * INTENS(st, f, 1, 0, l, ok), 1e-9 * Ix);
}

}  // namespace
}  // namespace stravel
