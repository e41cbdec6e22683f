// Form factors of particle shapes and harmonic objects against their closed forms with the
// spherical Bessel functions of scipy (pinned), their derivatives against finite
// differences, the table of oriented objects and its listing, and the limits at radius 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/reflections/harmonics.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/structure_factors/structure_factors.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace ks {
namespace {

/// A file name of this test alone: tests run side by side in separate processes.
std::string Unique_Name(const std::string& stem, const std::string& ext = "") {
  return stem + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid()) + ext;
}


struct Bessel_Row {
  float S2, R;
  double X;
  std::array<double, 5> J, DJ;
  double Sphere2;
};

std::vector<Bessel_Row> Read_Bessel_Table() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/form_factors_scipy.txt");
  EXPECT_TRUE(in.good());
  std::vector<Bessel_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    Bessel_Row r;
    w >> r.S2 >> r.R >> r.X;
    for (auto& v : r.J) w >> v;
    for (auto& v : r.DJ) w >> v;
    w >> r.Sphere2;
    rows.push_back(r);
  }
  EXPECT_EQ(rows.size(), 9u);
  return rows;
}

/// A phase in a cubic cell of edge 5 with one species slot of constant f = 6 (f' 0.5,
/// f'' 1.5), one refined parameter, and an object atom refining slots 19 to 31.
struct Object_Fixture {
  Run_Type& run = test::Test_Run();
  Species_Slots_Type Slots;
  Crystal_Phase_Type Phase;
  Sf_Atom_Type Atom;
  std::array<float, NAT_P> Re{}, Im{};
  explicit Object_Fixture(const std::string& typ) {
    Slots.NUM_SPECIES = 1;
    Slots.Symbol(1) = "c   ";
    Slots.Coef(1)[8] = 6.0f;
    Slots.Coef(1)[10] = 6.0f;
    Slots.Fp(1) = 0.5f;
    Slots.Fpp(1) = 1.5f;
    Phase.Slots = &Slots;
    Phase.Cycle = &run.Cycle;
    Phase.Messages = &run.Messages;
    Phase.Objects = &run.Structure_Factors;
    Phase.N_REFINED = 1;
    for (std::size_t i = 0; i < 3; ++i) Phase.Cart_Matrix[i][i] = 0.2f;
    Atom.Typ = typ;
    Atom.Label = "Obj1";
    Atom.Species[0] = -1;
    Atom.Number = 1;
    Atom.P(5) = 1.0f;
    for (std::int32_t q = 19; q <= 31; ++q) Atom.Code[static_cast<std::size_t>(q - 1)] = q;
  }
  float F1 = 0.0f, F2 = 0.0f;
  void Shape(float s2, const std::array<float, 3>& h = {0, 0, 1}) {
    SHAPE_FORM_FACTOR(Phase, Atom, s2, h, F1, F2, Re, Im);
  }
  float Re_Of(std::int32_t q) const { return Re[static_cast<std::size_t>(q - 1)]; }
  float Im_Of(std::int32_t q) const { return Im[static_cast<std::size_t>(q - 1)]; }
};

/// The listing of oriented objects goes to unit 7: a file of the test's own.
class ListingTest : public testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  std::string Path = (scratch_root::Scratch_Root() / Unique_Name("ks_object_form_factors_", ".out")).string();
  void SetUp() override { orvl::Open_Unit(7, Path, orvl::Unit_Status::Replace, orvl::Unit_Action::Write); }
  void TearDown() override { orvl::Close_Unit(7, true); }
  std::string Listing() {
    orvl::Close_Unit(7);
    std::ifstream in(Path);
    std::stringstream s;
    s << in.rdbuf();
    orvl::Open_Unit(7, Path, orvl::Unit_Status::Old, orvl::Unit_Action::Write, orvl::Unit_Position::Append);
    return s.str();
  }
};

TEST(ShapeFormFactor, SphericalShellIsTheZerothBesselFunction) {
  for (const auto& r : Read_Bessel_Table()) {
    Object_Fixture o("SPHS");
    o.Atom.P(19) = r.R;
    o.Atom.P(20) = 0.8f;
    o.Shape(r.S2);
    const double f = 6.5, A = f * 0.8;
    const double Q = r.X / r.R;
    EXPECT_NEAR(o.F1, A * r.J[0], 2e-6 * A) << r.X;
    EXPECT_FLOAT_EQ(o.F2, 1.5f);
    EXPECT_NEAR(o.Re_Of(19), A * Q * r.DJ[0], 2e-5 * A * Q) << r.X;
    EXPECT_NEAR(o.Re_Of(20), f * r.J[0], 2e-6 * f) << r.X;
  }
}

TEST(ShapeFormFactor, SpheresOfBothProfilesAndTheOtherCodes) {
  for (const auto& r : Read_Bessel_Table()) {
    Object_Fixture o("SPHE");
    o.Atom.P(19) = r.R;
    o.Atom.P(20) = 2.5f;
    const double Q = r.X / r.R;
    // Uniform sphere: 3 j1(x)/x, d/dx = 3 (j1'(x)/x - j1(x)/x^2).
    o.Atom.P(21) = 1.0f;
    o.Shape(r.S2);
    const double u = 3.0 * r.J[1] / r.X, du = 3.0 * (r.DJ[1] / r.X - r.J[1] / (r.X * r.X));
    EXPECT_NEAR(o.F1, 2.5 * u, 3e-6 * 2.5) << r.X;
    EXPECT_NEAR(o.Re_Of(20), u, 3e-6) << r.X;
    EXPECT_NEAR(o.Re_Of(19), 2.5 * Q * du, 3e-5 * 2.5 * Q) << r.X;
    o.Atom.P(21) = 2.9f;  // truncated to profile code 2
    o.Shape(r.S2);
    EXPECT_NEAR(o.F1, 2.5 * r.Sphere2, 3e-6 * 2.5) << r.X;
    for (const float code : {0.0f, 3.0f}) {
      o.Atom.P(21) = code;
      o.Shape(r.S2);
      EXPECT_EQ(o.F1, 1.0f);
      EXPECT_EQ(o.Re_Of(19), 0.0f);
    }
  }
}

TEST(ShapeFormFactor, RadiusZeroGivesTheLimitsOfShellAndSphere) {
  Object_Fixture shell("SPHS");
  shell.Atom.P(20) = 0.8f;
  shell.Shape(0.1f);
  EXPECT_FLOAT_EQ(shell.F1, 6.5f * 0.8f);
  EXPECT_EQ(shell.Re_Of(19), 0.0f);
  EXPECT_FLOAT_EQ(shell.Re_Of(20), 6.5f);
  for (const float code : {1.0f, 2.0f}) {
    Object_Fixture sphere("SPHE");
    sphere.Atom.P(20) = 2.5f;
    sphere.Atom.P(21) = code;
    sphere.Shape(0.1f);
    EXPECT_FLOAT_EQ(sphere.F1, 2.5f) << code;
    EXPECT_EQ(sphere.Re_Of(19), 0.0f) << code;
    EXPECT_FLOAT_EQ(sphere.Re_Of(20), 1.0f) << code;
  }
  // A scale of 0 still has the derivative through the scale.
  shell.Atom.P(20) = 0.0f;
  shell.Atom.P(19) = 1.0f;
  shell.Shape(0.1f);
  EXPECT_EQ(shell.F1, 0.0f);
  EXPECT_TRUE(std::isfinite(shell.Re_Of(20)) && shell.Re_Of(20) != 0.0f);
}

TEST(ShapeFormFactor, AnomalousTermsElectronsAndMagneticModels) {
  Object_Fixture anom("ANOM");
  anom.Atom.P(19) = -2.0f;
  anom.Atom.P(20) = 3.0f;
  anom.Shape(0.1f);
  EXPECT_FLOAT_EQ(anom.F1, 4.0f);  // slot 19 plus f0, without the slot's f'
  EXPECT_FLOAT_EQ(anom.F2, 3.0f);  // slot 20, not the slot's f''
  EXPECT_EQ(anom.Re_Of(19), 1.0f);
  EXPECT_EQ(anom.Im_Of(20), 1.0f);
  // Derivatives are left out when the run refines nothing, with |Cry| >= 2 or a fixed phase.
  for (int c = 0; c < 3; ++c) {
    Object_Fixture o("ANOM");
    if (c == 0) o.Phase.N_REFINED = 0;
    if (c == 1) o.Phase.Cry = Run_Job::Grid_Search;
    if (c == 2) o.Phase.PHASE_FIXED = true;
    o.Shape(0.1f);
    EXPECT_EQ(o.Re_Of(19), 0.0f) << c;
  }
  Object_Fixture e("SPHS");
  e.Phase.Jtyp = ks::Data_Job::Electron_Calculation;
  e.Atom.P(19) = 1.0f;
  e.Atom.P(20) = 1.0f;
  const float s2 = 0.05f;
  e.Shape(s2);
  const double x = 4.0 * M_PI * std::sqrt(static_cast<double>(s2));
  EXPECT_NEAR(e.F1, 0.023934 * (6.0 - 6.5) / s2 * std::sin(x) / x, 1e-5);
  for (const char* m : {"MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"}) {
    Object_Fixture o(m);
    o.Shape(0.1f);
    EXPECT_EQ(o.F1, 1.0f) << m;
    EXPECT_EQ(o.F2, 0.0f) << m;
  }
}

TEST_F(ListingTest, EllipsoidShellsAgainstTheUniformSphere) {
  for (const auto& r : Read_Bessel_Table()) {
    ++run.Cycle.CURRENT_CYCLE;
    Object_Fixture o("ELLI");
    // Seen along its axis (theta_q = 0) the shell of semi-axes R, R, e R has x = Q e R.
    const float e = 1.6f;
    const double Q = 4.0 * M_PI * std::sqrt(static_cast<double>(r.S2));
    o.Atom.P(19) = static_cast<float>(r.X / (Q * e));
    o.Atom.P(22) = e;
    o.Atom.P(29) = 0.7f;
    o.Shape(r.S2, {0, 0, 3});
    const double R = o.Atom.P(19);
    const double expected = 4.0 * M_PI / 3.0 * e * 0.7 * R * R * R * 3.0 * r.J[1] / r.X;
    EXPECT_NEAR(o.F1, expected, 1e-5 * std::abs(4.18879 * e * 0.7 * R * R * R)) << r.X;
    EXPECT_NEAR(o.Re_Of(29), expected / 0.7, 1e-5 * std::abs(4.18879 * e * R * R * R)) << r.X;
  }
  // A shell of radius 0 contributes nothing.
  ++run.Cycle.CURRENT_CYCLE;
  Object_Fixture zero("ELLI");
  zero.Atom.P(22) = 1.0f;
  zero.Atom.P(29) = 1.0f;
  zero.Shape(0.1f);
  EXPECT_EQ(zero.F1, 0.0f);
}

/// Central differences of F1 with respect to slot q: a new cycle for each value, since the
/// table keeps an object's slots for the rest of the cycle.
double Difference(Object_Fixture& o, std::int32_t q, float s2, const std::array<float, 3>& h, float d) {
  const float keep = o.Atom.P(q);
  o.Atom.P(q) = keep + d;
  ++o.run.Cycle.CURRENT_CYCLE;
  o.Shape(s2, h);
  const double up = o.F1;
  o.Atom.P(q) = keep - d;
  ++o.run.Cycle.CURRENT_CYCLE;
  o.Shape(s2, h);
  const double down = o.F1;
  o.Atom.P(q) = keep;
  return (up - down) / (2.0 * d);
}

TEST_F(ListingTest, OrientedObjectDerivativesAgreeWithFiniteDifferences) {
  struct Case {
    const char* Typ;
    std::vector<std::pair<std::int32_t, float>> Slots;
  };
  const std::vector<Case> cases = {
      {"ELLI", {{19, 2.0f}, {20, 3.1f}, {21, 4.0f}, {22, 1.4f}, {26, 0.3f}, {27, 0.7f}, {28, 0.2f}, {29, 1.0f}, {30, -0.4f}, {31, 0.3f}}},
      {"CYLI", {{19, 2.0f}, {20, 3.5f}, {21, 4.0f}, {26, 0.3f}, {27, 0.7f}, {28, 0.2f}, {29, -0.6f}, {30, 1.0f}}},
      {"PARA", {{19, 2.0f}, {20, 3.0f}, {21, 1.5f}, {22, 1.0f}, {23, 2.5f}, {24, 3.2f}, {26, 0.3f}, {27, 0.7f}, {28, 0.2f}, {29, 1.0f}, {30, 0.5f}}},
  };
  int checked = 0;
  for (const auto& c : cases) {
    for (const std::array<float, 3>& h : {std::array<float, 3>{1, 2, 3}, std::array<float, 3>{-2, 1, 1}}) {
      Object_Fixture o(c.Typ);
      for (const auto& [q, v] : c.Slots) o.Atom.P(q) = v;
      const double hl = 0.2 * std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
      const float s2 = static_cast<float>(hl * hl / 4.0);
      ++run.Cycle.CURRENT_CYCLE;
      o.Shape(s2, h);
      const auto re = o.Re;
      const double F = o.F1;
      EXPECT_NE(F, 1.0) << c.Typ;
      for (const auto& [q, v] : c.Slots) {
        const double fd = Difference(o, q, s2, h, 1e-3f);
        const double an = re[static_cast<std::size_t>(q - 1)];
        EXPECT_NEAR(an, fd, 2e-3 * std::abs(fd) + 2e-3 * (std::abs(F) + 1.0))
            << c.Typ << " slot " << q << " h " << h[0] << h[1] << h[2] << " F " << F;
        ++checked;
      }
    }
  }
  std::printf("oriented-object derivatives checked against finite differences: %d\n", checked);
}

TEST_F(ListingTest, ObjectsAreListedOncePerCycle) {
  Object_Fixture o("ELLI");
  o.Atom.P(19) = 1.5f;
  o.Atom.P(22) = 1.2f;
  o.Atom.P(27) = 0.5f;
  o.Atom.P(29) = 1.0f;
  run.Cycle.CURRENT_CYCLE = 1000;
  o.Shape(0.1f);
  o.Shape(0.2f, {1, 1, 0});
  o.Atom.P(19) = 9.0f;  // a change within the cycle takes effect at the next one
  const float within = (o.Shape(0.1f), o.F1);
  std::string text = Listing();
  EXPECT_EQ(text, "\n" + std::string(33, ' ') + "Form factor option\n\n" + std::string(15, ' ') +
                      "Amplitudes of particle shapes and oriented objects (densities, radii) \n" +
                      std::string(15, ' ') + std::string(52, '=') + "\n\n\n ==> Obj1     0.00000 0.00000 0.00000\n" +
                      "       R1= 1.500   R2= 0.000   R3= 0.000   Exc.=  1.200\n" +
                      "       Th.= 0.500   Phi= 0.000   Chi= 0.000\n" +
                      "       D.sh1.=   1.000   D.sh2=   0.000   D.sh3=   0.000\n");
  run.Cycle.CURRENT_CYCLE = 1001;
  o.Shape(0.1f);
  EXPECT_NE(o.F1, within);
  const std::string again = Listing().substr(text.size());
  EXPECT_NE(again.find("Form factor option"), std::string::npos);
  EXPECT_NE(again.find("R1= 9.000"), std::string::npos);
  // Along its axis a cylinder has sin 2 theta_q = 0: F = 0, no derivatives.
  Object_Fixture cyl("CYLI");
  cyl.Atom.Number = 2;
  cyl.Atom.P(19) = 1.0f;
  cyl.Atom.P(20) = 2.0f;
  cyl.Atom.P(21) = 3.0f;
  cyl.Atom.P(29) = 1.0f;
  cyl.Shape(0.1f, {0, 0, 1});
  EXPECT_EQ(cyl.F1, 0.0f);
  EXPECT_EQ(cyl.Re_Of(19), 0.0f);
  // A block with an edge below 1e-8 is 1 times its density; a torus keeps F = 1.
  Object_Fixture para("PARA");
  para.Atom.Number = 3;
  para.Atom.P(29) = 2.0f;
  para.Atom.P(22) = para.Atom.P(23) = para.Atom.P(24) = 1.0f;
  para.Shape(0.1f, {1, 2, 3});
  EXPECT_FLOAT_EQ(para.F1, 2.0f);  // the second block has density 0
  Object_Fixture tore("TORE");
  tore.Atom.Number = 4;
  tore.Shape(0.1f, {1, 2, 3});
  EXPECT_EQ(tore.F1, 1.0f);
  EXPECT_EQ(tore.Re_Of(26), 0.0f);
}

TEST(ShapeFormFactor, BlockTendsToItsVolume) {
  float B, da, db, dc, dt, dp;
  BOX_AMPLITUDE(B, 1e-2f, 1.0f, 2.0f, 3.0f, 0.7f, 0.4f, da, db, dc, dt, dp, 1);
  EXPECT_NEAR(B, 48.0f, 1e-2f);
  EXPECT_NEAR(da, 48.0f, 1e-2f);
  EXPECT_NEAR(db, 24.0f, 1e-2f);
  EXPECT_NEAR(dc, 16.0f, 1e-2f);
}

TEST(ShapeFormFactor, OrientedObjectBeyondTheTableEndsTheRun) {
  Run_Type& run = test::Test_Run();
  Object_Fixture o("CYLI");
  o.Atom.P(19) = 1.0f;
  o.Atom.Number = 100;
  ++run.Cycle.CURRENT_CYCLE;
  o.Shape(0.1f, {1, 2, 3});
  EXPECT_NE(o.F1, 1.0f);
  o.Atom.Number = 101;
  EXPECT_TRUE(test::Stops([&] { o.Shape(0.1f, {1, 2, 3}); }, " =>  Too many form factors"));
}

/// A SASH atom with one shape record of the given terms.
struct Harmonic_Fixture : Object_Fixture {
  std::array<Shape_Record_Type, 1> Records;
  Harmonic_Fixture(const std::string& kind, std::vector<std::array<std::int32_t, 3>> terms) : Object_Fixture("SASH") {
    Records[0].Kind = kind;
    Records[0].N_Terms = static_cast<std::int32_t>(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i) Records[0].Index[i] = terms[i];
    Records[0].Orientation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Phase.Shapes = Records;
    Atom.Spc = 1;
  }
  void Object(float s2, const std::array<float, 3>& h) { OBJECT_FORM_FACTOR(Phase, Atom, s2, h, F1, F2, Re, Im); }
  /// Makes the phase a P 1 crystal of a copy of the atom, with no parameter refined.
  void Into_P1() {
    orvl::Set_SpaceGroup("P 1", Group);
    Set_Phase_Symmetry(Phase, Group);
    Phase.N_REFINED = 0;
    Crystal_Atoms = {Atom};
    Phase.Atoms = Crystal_Atoms;
  }
  orvl::Space_Group_Type Group;
  std::vector<Sf_Atom_Type> Crystal_Atoms;
};

TEST(ObjectFormFactor, HarmonicTermsAgainstTheBesselFunctions) {
  const std::array<float, 3> h{1, 2, 2};
  const orvl::Harmonic_Vector u{1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f};
  for (const auto& r : Read_Bessel_Table()) {
    const double Q = r.X / r.R;
    const double f = 6.5, fpp = 1.5, P = 0.9;
    const double A = 2.0 * std::sqrt(M_PI) * P * f, B = 2.0 * std::sqrt(M_PI) * P * fpp;
    // l = 0: a spherical shell, P f c j0(x) (2 sqrt(pi) Y00 = 1), f'' in the imaginary part.
    Harmonic_Fixture s("ylmp", {{0, 0, 1}});
    s.Atom.P(19) = r.R;
    s.Atom.P(20) = static_cast<float>(P);
    s.Atom.P(21) = 0.7f;
    s.Object(r.S2, h);
    EXPECT_NEAR(s.F1, P * f * 0.7 * r.J[0], 1e-5) << r.X;
    EXPECT_NEAR(s.F2, P * fpp * 0.7 * r.J[0], 1e-5) << r.X;
    // l = 1 (imaginary), l = 2 (negative), a cubic term with l = 4.
    Harmonic_Fixture m("ylmp", {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}});
    m.Atom.P(19) = r.R;
    m.Atom.P(20) = static_cast<float>(P);
    m.Atom.P(21) = 0.7f;
    m.Atom.P(22) = -0.4f;
    m.Atom.P(23) = 0.25f;
    m.Object(r.S2, h);
    const double y0 = orvl::Real_Spher_Harmonic(0, 0, 1, u), y1 = orvl::Real_Spher_Harmonic(1, 1, 1, u),
                 y2 = orvl::Real_Spher_Harmonic(2, 0, 1, u);
    const double sre = 0.7 * y0 * r.J[0] - 0.25 * y2 * r.J[2], sim = -0.4 * y1 * r.J[1];
    const double dre = 0.7 * y0 * r.DJ[0] - 0.25 * y2 * r.DJ[2], dim = -0.4 * y1 * r.DJ[1];
    EXPECT_NEAR(m.F1, A * sre - B * sim, 1e-5) << r.X;
    EXPECT_NEAR(m.F2, B * sre + A * sim, 1e-5) << r.X;
    EXPECT_NEAR(m.Re_Of(19), Q * (A * dre - B * dim), 1e-4 * Q) << r.X;
    EXPECT_NEAR(m.Im_Of(19), Q * (B * dre + A * dim), 1e-4 * Q) << r.X;
    EXPECT_NEAR(m.Re_Of(20), m.F1 / P, 1e-5) << r.X;
    EXPECT_NEAR(m.Re_Of(22), -B * y1 * r.J[1], 1e-5) << r.X;
    EXPECT_NEAR(m.Im_Of(22), A * y1 * r.J[1], 1e-5) << r.X;
    EXPECT_NEAR(m.Re_Of(23), -A * y2 * r.J[2], 1e-5) << r.X;
    Harmonic_Fixture k("klj", {{4, 1, 0}});
    k.Atom.P(19) = r.R;
    k.Atom.P(20) = static_cast<float>(P);
    k.Atom.P(21) = 1.0f;
    k.Object(r.S2, h);
    EXPECT_NEAR(k.F1, A * orvl::Cubic_Harmonic(4, 1, u) * r.J[4], 1e-5) << r.X;
  }
}

TEST(ObjectFormFactor, ScaleZeroAndNoTerms) {
  Harmonic_Fixture s("ylmp", {{0, 0, 1}});
  s.Atom.P(19) = 1.0f;
  s.Atom.P(21) = 1.0f;
  s.Object(0.05f, {1, 0, 0});
  EXPECT_EQ(s.F1, 0.0f);
  EXPECT_EQ(s.F2, 0.0f);
  // The scale's derivative is the amplitude of scale 1: finite at P = 0.
  const double x = 4.0 * M_PI * std::sqrt(0.05);
  EXPECT_NEAR(s.Re_Of(20), 6.5 * std::sin(x) / x, 1e-5);
  EXPECT_NEAR(s.Im_Of(20), 1.5 * std::sin(x) / x, 1e-5);
  // Radius 0: the whole density at the centre, P f c.
  s.Atom.P(19) = 0.0f;
  s.Atom.P(20) = 2.0f;
  s.Object(0.05f, {1, 0, 0});
  EXPECT_NEAR(s.F1, 2.0 * 6.5, 1e-5);
  EXPECT_EQ(s.Re_Of(19), 0.0f);
  Harmonic_Fixture none("ylmp", {});
  none.Atom.P(20) = 1.0f;
  none.Object(0.05f, {1, 0, 0});
  EXPECT_EQ(none.F1, 0.0f);
  EXPECT_EQ(none.F2, 0.0f);
}

TEST(ObjectFormFactor, ShellAtomInTheCrystalStructureFactor) {
  // A shell and a harmonic l = 0 object of the same radius at the origin of P 1 give the
  // same F: F1 of the object times the occupancy.
  Harmonic_Fixture s("ylmp", {{0, 0, 1}});
  s.Atom.P(19) = 1.2f;
  s.Atom.P(20) = 0.9f;
  s.Atom.P(21) = 1.0f;
  s.Atom.P(5) = 0.5f;
  s.Into_P1();
  Crystal_Sf_Work_Type work;
  Sf_Reflection_Type harmonic, shell;
  Crystal_Structure_Factor(s.Phase, {1, 2, 2}, 0.09f, false, harmonic, {}, work);
  s.Crystal_Atoms[0].Typ = "SPHS";
  Crystal_Structure_Factor(s.Phase, {1, 2, 2}, 0.09f, false, shell, {}, work);
  const double x = 4.0 * M_PI * 0.3 * 1.2;
  EXPECT_NEAR(harmonic.ASFA, 0.5 * 0.9 * 6.5 * std::sin(x) / x, 1e-5);
  EXPECT_NEAR(shell.ASFA, harmonic.ASFA, 1e-5);
}

TEST(ObjectFormFactor, StoreRoutineGivesTheObjectItsRecordAndFrame) {
  Run_Type& run = test::Test_Run();
  // A harmonic object with an l = 1 term in a cell whose frame orients it: the store routine
  // must hand the atom its shape record and the phase its Cartesian matrix.
  Harmonic_Fixture s("ylmp", {{0, 0, 1}, {1, 1, 1}});
  s.Phase.Cart_Matrix = {{{0.2f, 0.0f, 0.0f}, {0.05f, 0.25f, 0.0f}, {0.0f, 0.0f, 0.125f}}};
  s.Atom.P(1) = 0.1f;
  s.Atom.P(19) = 1.1f;
  s.Atom.P(20) = 0.9f;
  s.Atom.P(21) = 0.6f;
  s.Atom.P(22) = 0.8f;
  s.Into_P1();
  Crystal_Sf_Work_Type work;
  Sf_Reflection_Type core;
  const std::array<float, 3> h{1, 2, 1};
  const float expected = Crystal_Structure_Factor(s.Phase, h, 0.07f, false, core, {}, work);

  run.Model.NATM(1) = 1;
  auto& ph = run.Model.Phase_Data_Set(1);
  ph.Space_Group = s.Group;
  ph.Items.Multiplicity_1 = s.Phase.Centric;
  ph.Items.Multiplicity_2 = s.Phase.SF_FAC;
  ph.Items.Multiplicity_3 = s.Phase.SF_FAC2;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) run.Cycle_Setup.PHASE_WORK_MATRICES(1).Orth_Cr_T[i][j] = s.Phase.Cart_Matrix[i][j];
  run.Model.RUN_ITEMS.Shapes[0] = s.Records[0];
  run.Model.RUN_ITEMS.N_Shapes = 1;
  run.Structure_Factors.SPECIES_SLOTS(1) = s.Slots;
  run.Model.Atom_Data_Set(1).Typ = "SASH";
  run.Model.Atom_Data_Set(1).Items.Spc = 1;
  run.Model.Atom_Pattern_Items(1, 1, 1).I = -1;
  for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(1, q).Value = s.Atom.P(q);
  float result = 0.0f;
  STFAC_CRYST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, 0, 1, s.Phase.NSYM, 1, 0, s.Phase.Centric, h, 0.07f, result);
  EXPECT_GT(expected, 0.0f);
  EXPECT_FLOAT_EQ(result, expected);
  run.Model.RUN_ITEMS.N_Shapes = 0;
  run.Model.Phase_Data_Set(1) = Phase_Data_Type{};
  run.Model.Atom_Data_Set(1) = Atom_Data_Type{};
  run.Model.NATM(1) = 0;
}

}  // namespace
}  // namespace ks
