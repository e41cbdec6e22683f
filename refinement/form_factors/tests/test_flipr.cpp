// Flipping ratios of whole phases: a centrosymmetric ferromagnet against the closed form
// and central differences (numpy, pinned), the cases the ratio must reduce to, the magnetic
// scale chosen per reflection, the structure factor that reproduces an observed ratio, the
// derivatives of an orbital atom against differences of the ratio itself, and the
// structure factor in Bohr magnetons of the spin-density map.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/model_kinds.hpp"
#include "refinement/form_factors/flipr.hpp"
#include "refinement/form_factors/tests/form_factor_test_support.hpp"

namespace ks {
namespace {

using test::Model_Fixture;

// Runs FLIPR_PHASE on small phases built in memory and checks the ratio, the structure factors and
// the derivatives it returns. Atom, Op and Cell make the parts, and the Ferromagnet fixture joins
// them into a phase with numbered parameters, which each test may change before it calls Run.
// Derivative then picks the result for one parameter number out of the output. Reference values
// come from a pinned data file, from closed forms worked out in the test, or from the ratio itself
// at shifted parameters. The magnetic species number has to match the slot that receives the <jL>
// coefficients.
constexpr std::int32_t Mag_Species = 3;

orvl::Cell_Type Cell(float a, float b, float c) {
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({a, b, c}, {90.0f, 90.0f, 90.0f}, cell);
  return cell;
}

// Only the diagonal is written, so this serves for axes and mirrors along the cell edges; a
// translation is added by the caller.
orvl::Sym_Op_Type Op(std::array<std::int32_t, 3> diag) {
  orvl::Sym_Op_Type op;
  for (std::size_t i = 0; i < 3; ++i) op.Rotation[i][i] = diag[i];
  return op;
}

// P(n) counts slots from 1 and Par from 0, so P(4) is Par[3] and follows the three coordinates. An
// index of -1 marks the magnetic atoms of these tests; with a positive index the same label
// scatters as a nucleus only.
Flipr_Atom_Type Atom(const std::string& label, std::array<float, 3> x, float biso, float occ, float b,
                     std::int32_t index) {
  Flipr_Atom_Type a;
  a.Model.Label = label;
  a.Model.Name = label;
  for (std::size_t i = 0; i < 3; ++i) a.Model.Par[i] = x[i];
  a.Model.P(4) = biso;
  a.Model.P(5) = occ;
  a.Model.Mag_Species = Mag_Species;
  a.Sign.fill(1.0f);
  a.Scatt_Index = index;
  a.B = {b, 0.0f};
  return a;
}

/// The ferromagnet of tools/form_factors/flipping_ratio_structure.py.
struct Ferromagnet : ::testing::Test {
  Model_Fixture f;
  Flipr_Phase_Type ph;
  void SetUp() override {
    // The species count must reach the magnetic slot before the coefficients are put there.
    f.slots.NUM_SPECIES = Mag_Species;
    test::Set_Coefficients(f.slots, Mag_Species);
    Flipr_Atom_Type m = Atom("MPOL", {0.1f, 0.2f, 0.3f}, 0.4f, 1.0f, 0.954f, -1);
    const std::array<float, 6> betas{0.002f, 0.003f, 0.001f, 0.0005f, 0.0f, -0.0004f};
    // Par[12] to Par[17] are slots 13 to 18, directly before the first form-factor parameter in
    // slot 19.
    for (std::size_t i = 0; i < 6; ++i) m.Model.Par[12 + i] = betas[i];
    m.N_t = 4;
    m.Model.P(19) = 2.0f;
    m.Model.P(20) = 0.5f;
    // Code[18] belongs to slot 19. The codes are the numbers under which derivatives are returned:
    // 1 is c0, 2 is c2, 3 the magnetic scale and 4 the extinction parameter G.
    m.Model.Code[18] = 1;
    m.Model.Code[19] = 2;
    ph.Atoms = {m, Atom("O", {0.25f, 0.4f, 0.05f}, 0.6f, 0.5f, 0.5803f, 2)};
    // The identity and a twofold axis along b, doubled by the centre that Cen = 2 declares.
    ph.Ops = {Op({1, 1, 1}), Op({-1, 1, -1})};
    ph.Cen = 2;
    ph.Cell = Cell(4.0f, 5.0f, 6.0f);
    ph.Scale[0] = {0.9f, 3, 1.0f};
    ph.Polarp = 0.95f;
    ph.Polarm = 0.90f;
    ph.Derivatives = true;
  }
  // G goes into the model input and into the refined parameter, and both must hold the same value.
  // Assigning an empty Extinction to the phase switches the correction off again.
  void Extinction(float G) {
    ph.Extinction.Model = 1;
    ph.Extinction.Par[0] = G;
    ph.Extinction.Lambda = 0.84f;
    ph.Ext_Par[0] = {G, 4, 1.0f};
  }
  Flipr_Reflection_Type Reflection(std::array<float, 3> h, float q) const {
    Flipr_Reflection_Type r;
    r.H = h;
    // This is 1 / (4 d²) for the orthogonal cell; (1 1 0) gives (1/16 + 1/25) / 4 = 0.0256. The
    // edges repeat those of SetUp and have to change with them.
    r.S2 = ((h[0] / 4.0f) * (h[0] / 4.0f) + (h[1] / 5.0f) * (h[1] / 5.0f) + (h[2] / 6.0f) * (h[2] / 6.0f)) / 4.0f;
    r.Q = q;
    return r;
  }
  Flipr_Output_Type Run(const Flipr_Reflection_Type& r) { return FLIPR_PHASE(f.context, ph, r); }
};

// Several entries may carry the same number, and their sum is the full derivative. A number that
// does not occur gives 0, which the scale test uses to show that nothing was derived.
float Derivative(const Flipr_Output_Type& o, std::int32_t number) {
  float sum = 0.0f;
  for (const auto& [n, v] : o.Deriv)
    if (n == number) sum += v;
  return sum;
}

void Expect_Near_Rel(double got, double want, double rel, const std::string& what) {
  // The absolute part keeps the check usable where the wanted value is close to zero.
  EXPECT_NEAR(got, want, rel * std::fabs(want) + 1e-5) << what;
}

TEST_F(Ferromagnet, RatiosAndDerivativesFollowTheClosedForm) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/flipping_ratio_structure.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  std::int32_t rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::array<float, 3> h{};
    float q = 0;
    // After h, k, l and q a row holds R and three derivatives without extinction, then R and four
    // derivatives with it.
    std::array<double, 9> v{};
    s >> h[0] >> h[1] >> h[2] >> q;
    for (double& x : v) s >> x;
    const std::string at = line.substr(0, 12);
    // The previous row left extinction switched on, so it is cleared before the first run of each
    // row.
    ph.Extinction = {};
    Flipr_Output_Type o = Run(Reflection(h, q));
    Expect_Near_Rel(o.R, v[0], 2e-5, "R " + at);
    Expect_Near_Rel(Derivative(o, 1), v[1], 2e-3, "dR/dc0 " + at);
    Expect_Near_Rel(Derivative(o, 2), v[2], 2e-3, "dR/dc2 " + at);
    Expect_Near_Rel(Derivative(o, 3), v[3], 2e-3, "dR/dscale " + at);
    Extinction(40.0f);
    o = Run(Reflection(h, q));
    Expect_Near_Rel(o.R, v[4], 2e-5, "R with extinction " + at);
    Expect_Near_Rel(Derivative(o, 1), v[5], 2e-3, "dR/dc0 with extinction " + at);
    Expect_Near_Rel(Derivative(o, 2), v[6], 2e-3, "dR/dc2 with extinction " + at);
    Expect_Near_Rel(Derivative(o, 3), v[7], 2e-3, "dR/dscale with extinction " + at);
    Expect_Near_Rel(Derivative(o, 4), v[8], 5e-3, "dR/dG " + at);
    EXPECT_LT(o.HALFL, 1.0f);
    ++rows;
  }
  // The count makes a truncated or empty data file fail instead of passing with nothing compared.
  EXPECT_EQ(rows, 8);
}

TEST_F(Ferromagnet, StoredFactorsAreNormalisedStructureFactors) {
  ph.Sf_Norm = 0.5f;
  const Flipr_Output_Type o = Run(Reflection({1, 1, 0}, 0.8f));
  // Cen over Sf_Norm, here 2 / 0.5 = 4.
  const float fO = 2.0f / 0.5f;
  EXPECT_FLOAT_EQ(o.GGI, fO * o.FN.real());
  // The division takes out the factor 0.269542 that the form-factor models multiply in.
  EXPECT_FLOAT_EQ(o.ASFA, fO * o.FM.real() / 0.269542f);
  EXPECT_FLOAT_EQ(o.BK, fO * fO * std::norm(o.FM));
  EXPECT_EQ(o.FN.imag(), 0.0f);  // centrosymmetric: no sine sums
  EXPECT_EQ(o.FM.imag(), 0.0f);
  EXPECT_FALSE(o.Extra);
}

TEST_F(Ferromagnet, RatioReducesToItsLimits) {
  // Without magnetic atoms R = 1, with and without extinction.
  Flipr_Phase_Type nuclear = ph;
  nuclear.Atoms[0].Scatt_Index = 1;  // an MPOL label on an ordinary species is nuclear only
  EXPECT_FLOAT_EQ(FLIPR_PHASE(f.context, nuclear, Reflection({1, 0, 0}, 1.0f)).R, 1.0f);
  EXPECT_EQ(FLIPR_PHASE(f.context, nuclear, Reflection({1, 0, 0}, 1.0f)).FM, std::complex<float>{});
  // Extinction is set on the copy directly, since the fixture's helper changes ph. With no
  // magnetic part the factors of the two beams are equal and cancel.
  nuclear.Extinction.Model = 1;
  nuclear.Extinction.Par[0] = 40.0f;
  nuclear.Extinction.Lambda = 0.84f;
  EXPECT_FLOAT_EQ(FLIPR_PHASE(f.context, nuclear, Reflection({1, 0, 0}, 1.0f)).R, 1.0f);
  // q = 0 gives 1.
  EXPECT_FLOAT_EQ(Run(Reflection({2, 1, 1}, 0.0f)).R, 1.0f);
  // P+ = P- = 1, q = 1: (FN + FM)^2 / (FN - FM)^2.
  ph.Polarp = ph.Polarm = 1.0f;
  const Flipr_Output_Type o = Run(Reflection({2, 1, 1}, 1.0f));
  // The real parts are enough because the phase is centrosymmetric.
  const float fn = o.FN.real(), fm = o.FM.real();
  // The tolerance grows with R, which becomes large when FN and FM nearly cancel.
  EXPECT_NEAR(o.R, (fn + fm) * (fn + fm) / ((fn - fm) * (fn - fm)), 1e-4f * o.R);
  // An "OCTU" atom has no model behind its label: nothing magnetic.
  Flipr_Phase_Type octu = ph;
  octu.Atoms[0].Model.Label = "OCTU";
  EXPECT_EQ(FLIPR_PHASE(f.context, octu, Reflection({1, 0, 0}, 1.0f)).FM, std::complex<float>{});
  // No structure factor at all: R = 1 rather than 0/0.
  Flipr_Phase_Type empty = ph;
  empty.Atoms.clear();
  EXPECT_FLOAT_EQ(FLIPR_PHASE(f.context, empty, Reflection({1, 0, 0}, 1.0f)).R, 1.0f);
}

TEST_F(Ferromagnet, ReflectionChoosesItsMagneticScale) {
  // The fixture's own scale is removed, so only the six entries below can supply a value or a
  // derivative.
  ph.Scale = {};
  const std::array<std::int32_t, 6> slots{1, 2, 3, 4, 5, 12};
  // The values run from 0.5 to 1.0 and the parameter numbers from 10 to 15, so both tell which
  // entry was used.
  for (std::size_t i = 0; i < 6; ++i) ph.Scale[i] = {0.5f + 0.1f * static_cast<float>(i), 10 + static_cast<std::int32_t>(i), 1.0f};
  Flipr_Reflection_Type r = Reflection({2, 1, 1}, 1.0f);
  r.Icod = 1;
  // Code 1 uses the first entry, 0.5; dividing by it gives FM at unit scale, and FM is linear in
  // the scale.
  const std::complex<float> unit = Run(r).FM / 0.5f;
  // Pairs of reflection code and entry index: code 6 takes the last entry (slot 12, value 1.0),
  // code -3 the third (0.7) and code 5 the fifth (0.9).
  for (const auto& [icod, index] : std::vector<std::pair<std::int32_t, std::size_t>>{{6, 5}, {-3, 2}, {5, 4}}) {
    r.Icod = icod;
    const Flipr_Output_Type o = Run(r);
    EXPECT_NEAR(std::abs(o.FM - unit * ph.Scale[index].Value), 0.0f, 1e-5f) << icod << " slot " << slots[index];
    EXPECT_NE(Derivative(o, 10 + static_cast<std::int32_t>(index)), 0.0f) << icod;
  }
  // Codes without a slot must not borrow another scale: FM becomes zero, the ratio 1, a warning is
  // raised and no scale gets a derivative.
  for (std::int32_t icod : {0, 7, -9}) {
    r.Icod = icod;
    const Flipr_Output_Type o = Run(r);
    EXPECT_TRUE(o.Scale_Warning) << icod;
    EXPECT_EQ(o.FM, std::complex<float>{});
    EXPECT_FLOAT_EQ(o.R, 1.0f);
    for (std::int32_t n = 10; n < 16; ++n) EXPECT_EQ(Derivative(o, n), 0.0f);
  }
}

TEST_F(Ferromagnet, ObservedRatioGivesBackTheMagneticStructureFactor) {
  ph.Fou = Fourier_Output::Maximum_Entropy;
  for (const float q : {1.0f, 0.7f, 0.4f})
    for (const bool ext : {false, true}) {
      ph.Extinction = {};
      if (ext) Extinction(40.0f);
      Flipr_Reflection_Type r = Reflection({1, 1, 0}, q);
      // The calculated ratio serves as the observation, so the estimate made from it has to return
      // the magnitude of ASFA.
      r.Fobs = Run(r).R;
      r.Sigm = 0.01f;
      const Flipr_Output_Type o = Run(r);
      ASSERT_TRUE(o.Alfi && o.Aux);
      EXPECT_NEAR(o.ALFI, std::fabs(o.ASFA), 2e-3f * std::fabs(o.ASFA)) << q << ext;
      // Without extinction the ratio is quadratic in FM and has two solutions; the chosen estimate
      // must be one of the two that are stored.
      EXPECT_TRUE(o.Aux_Arr[0] == o.ALFI || o.Aux_Arr[1] == o.ALFI);
      // BETI: sigma times the change of the estimate with the observed ratio.
      Flipr_Reflection_Type r2 = r;
      // The step scales with the ratio, and the central difference cancels the second-order error.
      const float step = 1e-3f * r.Fobs;
      r2.Fobs = r.Fobs + step;
      const float up = Run(r2).ALFI;
      r2.Fobs = r.Fobs - step;
      const float down = Run(r2).ALFI;
      EXPECT_NEAR(o.BETI, std::fabs((up - down) / (2 * step)) * r.Sigm, 0.02f * o.BETI + 1e-6f) << q << ext;
      // In a centrosymmetric phase the magnetic phase can only be 0 or π.
      EXPECT_TRUE(o.FHASEN == 0.0f || o.FHASEN == 3.1415927f);
    }
  // A calculation run copies ASFA; other Fou values too.
  ph.Cry = Run_Job::Single_Crystal;
  const Flipr_Output_Type c = Run(Reflection({1, 1, 0}, 1.0f));
  EXPECT_EQ(c.ALFI, c.ASFA);
  EXPECT_EQ(c.Aux_Arr[0], c.ASFA);
  EXPECT_EQ(c.BETI, 0.0f);
  // The kind of run goes back to a refinement so that the next check depends on Fou alone.
  ph.Cry = Run_Job::Profile;
  ph.Fou = Fourier_Output::Coefficients;
  const Flipr_Output_Type d = Run(Reflection({1, 1, 0}, 1.0f));
  EXPECT_EQ(d.ALFI, d.ASFA);
  EXPECT_FALSE(d.Aux);
}

/// A d-orbital atom in a non-centrosymmetric phase with a local frame: the derivatives of R
/// with respect to its amplitudes, phases and radial parameter against central differences
/// of the ratio.
TEST(FliprModel, OrbitalDerivativesMatchDifferencesOfTheRatio) {
  Model_Fixture f;
  Flipr_Phase_Type ph;
  Flipr_Atom_Type q = Atom("QUAD", {0.12f, 0.31f, 0.07f}, 0.3f, 1.0f, 0.9f, -1);
  q.N_t = 4;
  q.Model.Frame = {0, 3, 0, 0, 0, 0};
  const std::array<float, 11> par{1.0f, 0.8f, 0.3f, 20.0f, 0.5f, -30.0f, 0.2f, 45.0f, 0.4f, 10.0f, 3.5f};
  for (std::size_t i = 0; i < par.size(); ++i) {
    // The eleven values fill slots 19 to 29, with derivative numbers 1 to 11.
    q.Model.Par[18 + i] = par[i];
    q.Model.Code[18 + i] = static_cast<std::int32_t>(i + 1);
  }
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  // A turn by 0.3 rad about z, so that the local frame differs from the crystal axes and its
  // rotation enters the derivatives.
  q.Local_Axes = {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
  ph.Atoms = {q, Atom("O", {0.3f, 0.1f, 0.45f}, 0.5f, 1.0f, 0.58f, 2)};
  ph.Ops = {Op({1, 1, 1}), Op({-1, -1, 1})};
  // The translation turns the twofold axis along c into a screw axis.
  ph.Ops[1].Translation = {0.5f, 0.0f, 0.5f};
  ph.Cen = 1;
  ph.Cell = Cell(5.0f, 5.5f, 6.0f);
  ph.Scale[0] = {1.0f, 0, 1.0f};
  ph.Polarp = 0.97f;
  ph.Polarm = 0.93f;
  ph.Derivatives = true;
  Flipr_Reflection_Type r;
  r.H = {1, 2, 1};
  r.S2 = (1.0f / 25.0f + 4.0f / 30.25f + 1.0f / 36.0f) / 4.0f;
  r.Q = 0.8f;
  const Flipr_Output_Type o = FLIPR_PHASE(f.context, ph, r);
  // The imaginary part must be present, otherwise the derivatives of the sine sums would go
  // untested.
  EXPECT_NE(o.FM.imag(), 0.0f);
  for (std::size_t i = 1; i < par.size(); ++i) {  // slot 19 (the occupation) is not refined by the model
    Flipr_Phase_Type a = ph, b = ph;
    // Indices 3, 5, 7 and 9 are phases and move by half a degree; a step of 0.01 degree would
    // change R too little for float. The amplitudes and the radial parameter move by 0.01.
    const float step = i % 2 == 1 && i >= 3 && i <= 9 ? 0.5f : 1e-2f;  // phases in degrees
    a.Atoms[0].Model.Par[18 + i] += step;
    b.Atoms[0].Model.Par[18 + i] -= step;
    // The shifted runs need only R.
    a.Derivatives = b.Derivatives = false;
    const float want = (FLIPR_PHASE(f.context, a, r).R - FLIPR_PHASE(f.context, b, r).R) / (2 * step);
    EXPECT_NEAR(Derivative(o, static_cast<std::int32_t>(i + 1)), want, 5e-3f * std::fabs(want) + 2e-4f) << "slot " << 19 + i;
  }
}

TEST(FliprSpinDensity, SingleAtomAtTheOriginGivesItsFormFactorInBohrMagnetons) {
  Model_Fixture f;
  f.slots.NUM_SPECIES = Mag_Species;
  test::Set_Coefficients(f.slots, Mag_Species);
  Flipr_Phase_Type ph;
  Flipr_Atom_Type m = Atom("MPOL", {0, 0, 0}, 0.0f, 1.0f, 1.0f, -1);
  m.Model.P(19) = 2.0f;
  m.Model.P(20) = 0.5f;
  ph.Atoms = {m, Atom("O", {0.5f, 0.5f, 0.5f}, 0.0f, 1.0f, 0.58f, 2)};
  ph.Ops = {Op({1, 1, 1})};
  ph.Cen = 1;
  ph.Sf_Norm = 0.5f;
  ph.Cell = Cell(4.0f, 4.0f, 4.0f);
  const float s2 = 0.04f;
  // Three exponentials of the first coefficient group; its constant D is 0 and is left out. The
  // sum is 0.7697.
  const float j0 = 0.4f * std::exp(-12 * s2) + 0.5f * std::exp(-4 * s2) + 0.1f * std::exp(-s2);
  // The higher orders carry an extra factor s2, which makes them vanish at s2 = 0. Here 1.958 *
  // 0.04 = 0.0783.
  const float j2 = (1.5f * std::exp(-9 * s2) + 0.8f * std::exp(-3 * s2) + 0.2f * std::exp(-s2) + 0.01f) * s2;
  const std::complex<float> fm = Magnetic_Structure_Factor(f.context, ph, {1, 0, 0}, s2);
  // Cen / Sf_Norm = 2 times (2 * 0.7697 + 0.5 * 0.0783) gives about 3.157. The oxygen adds
  // nothing, and the factor 0.269542 does not appear.
  EXPECT_NEAR(fm.real(), 1.0f / 0.5f * (2.0f * j0 + 0.5f * j2), 1e-5f);
  EXPECT_NEAR(fm.imag(), 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(Magnetic_Phase(fm.real(), fm.imag(), false), 0.0f);
}

TEST(FliprNorm, OccupancyNormalisationGivesTheChemicalOccupancy) {
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup("P m -3 m", g);
  // The group has 48 general positions and the origin is a single one, so a full site has
  // occupation 1/48 and the norm is 48 * 1/48 = 1.
  Flipr_Atom_Type a = Atom("MPOL", {0, 0, 0}, 0, 1.0f / 48.0f, 1, -1);
  EXPECT_FLOAT_EQ(Phase_Sf_Norm({a}, g), 1.0f);
  a.Model.P(5) = 0.5f / 48.0f;
  Flipr_Atom_Type b = a;
  EXPECT_FLOAT_EQ(Phase_Sf_Norm({a, b}, g), 1.0f);  // two atoms sharing the site
  b.Model.P(1) = 0.5f;
  // Atom b has moved to (1/2, 0, 0) and no longer shares the origin, so the half occupation of a
  // is not completed and 0.5 results.
  EXPECT_FLOAT_EQ(Phase_Sf_Norm({a, b}, g), 0.5f);
  Flipr_Atom_Type c = Atom("MPOL", {0.1f, 0.2f, 0.3f}, 0, 1.0f, 1, -1);
  // A general position has all 48 equivalents, so occupation 1 already means a full site.
  EXPECT_FLOAT_EQ(Phase_Sf_Norm({c}, g), 1.0f);
  a.Model.P(5) = 0.0f;
  EXPECT_FLOAT_EQ(Phase_Sf_Norm({a}, g), 1.0f);  // never a zero divisor
  EXPECT_FLOAT_EQ(Phase_Sf_Norm({}, g), 1.0f);
}

}  // namespace
}  // namespace ks
