// The spin-density map: grid sizes, the summation of the coefficients, and the coefficients
// and map of a one-atom ferromagnet against numpy (pinned).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/spin_density.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/tests/solution_inputs_fixture.hpp"

namespace {

using namespace ks;
using ks::solution_test::Lines_Of_File;

// Checks the chain from one magnetic coefficient to a finished spin-density map.
// SPIN_DENSITY_COEFF gives the amplitude of one reflection, DO_FFT turns a request with a grid and
// its reflections into rho, and GEN_FOURIER_DENSITY runs the whole job and writes its files. The
// fixtures fill phase 1 of the run's store before a call, and the tests then read rho, the error
// flag with its text, and the files left in dir_. A request needs its phase, its grid and a phase
// cell with a volume, because the coefficients are divided by that volume.
TEST(SpinDensity, GridSizes) {
  struct Case {
    float Edge, Spacing;
    std::int32_t M, Expected;
  };
  // The finer of two needs sets the size, which then goes up to a power of two between 64 and 128.
  // The last row asks for only 10 / 3.33 = 3 cells and still gets 64.
  const Case cases[] = {
      {10.0f, 0.2f, 5, 64},    // 50 cells before rounding
      {20.0f, 0.2f, 5, 128},   // 100
      {40.0f, 0.2f, 5, 128},   // 200 -> 256, capped
      {5.0f, 0.2f, 40, 128},   // at least 2m + 1 = 81
      {10.0f, 10.0f / 3.0f, 0, 64},
  };
  for (const Case& c : cases) EXPECT_EQ(Density_Grid_Size(c.Edge, c.Spacing, c.M), c.Expected) << c.Edge;
}

// Adds nothing to the base fixture: it gives these tests their suite name and FerromagnetDensity a
// base to extend.
class SpinDensityMap : public ks::solution_test::Solution_Test {
 protected:
 private:
};

TEST_F(SpinDensityMap, OneCoefficientGivesACosineWave) {
  Set_Phase(1, "P 1", {4.0f, 5.0f, 2.0f, 90.0f, 90.0f, 90.0f});
  // 4 x 5 x 2, the divisor that turns A = 40 into 1 and B = 20 into 0.5.
  run.Model.Phase_Data_Set(1).Cell.Dir_Vol = 40.0f;
  Density_Request_Type rq;
  rq.Phase = 1;
  rq.N = {64, 64, 64};
  Spin_Coefficient_Type c;
  c.H = 1;
  c.A = 40.0f;  // 1 after the division by the volume
  rq.Reflections.push_back(c);
  Spin_Coefficient_Type d;
  d.K = -1;  // kept in the upper half as (0, 1, 0) with the conjugate
  d.B = 20.0f;
  rq.Reflections.push_back(d);
  orvl::Grid_3D_Type<float> rho;
  DO_FFT(run.Model, run.Messages, run.Export, rq, rho);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  ASSERT_EQ(rho.Node_Count(), 64u * 64u * 64u);
  // rho(x, y) = 2 cos(2 pi x) + 2 Re(-0.5 i e^{-2 pi i y}) (the transform's sign is -2 pi i).
  double worst = 0.0;
  // Strides of 7 and 5 sample 10 x 13 nodes. One plane along z is enough, since both reflections
  // have l = 0 and rho does not change with z.
  for (int i = 0; i < 64; i += 7)
    for (int j = 0; j < 64; j += 5) {
      const double x = i / 64.0, y = j / 64.0;
      // Each reflection counts twice, once for itself and once for its conjugate at -h, hence 2
      // cos for an amplitude of 1. For the other, 2 Re(-0.5 i e^{-i t}) = -sin t.
      const double expected = 2.0 * std::cos(6.283185307179586 * x) - std::sin(6.283185307179586 * y);
      worst = std::max(worst, std::abs(rho(i + 1, j + 1, 3) - expected));
    }
  EXPECT_LT(worst, 1.0e-4);
  const auto info = Lines_Of_File(dir_ / "do_fft_Kestrane.inf");
  // Two coefficient lines, then the 262144 map values ten to a line: 26215 lines, the last one
  // partly filled.
  ASSERT_EQ(info.size(), 2u + (64u * 64u * 64u + 9u) / 10u);
  EXPECT_EQ(info[0], "   1   0   0      40.0000      0.0000      1.0000      0.0000");
  // The file shows the index as it was requested, (0 -1 0) with +0.5, and not the conjugate at (0
  // 1 0) that enters the transform.
  EXPECT_EQ(info[1], "   0  -1   0       0.0000     20.0000      0.0000      0.5000");
}

TEST_F(SpinDensityMap, OperatorsExpandWithTheirTranslations) {
  Set_Phase(1, "P 1 21 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  run.Model.Phase_Data_Set(1).Cell.Dir_Vol = 64.0f;
  Density_Request_Type rq;
  rq.Phase = 1;
  rq.N = {64, 64, 64};
  Spin_Coefficient_Type c;
  // One requested reflection gives two lines in the file, one for each operator of the group. An
  // odd k is what makes the half translation along b visible as a change of sign.
  c.K = 1;
  c.A = 64.0f;
  rq.Reflections.push_back(c);
  orvl::Grid_3D_Type<float> rho;
  DO_FFT(run.Model, run.Messages, run.Export, rq, rho);
  const auto info = Lines_Of_File(dir_ / "do_fft_Kestrane.inf");
  ASSERT_GE(info.size(), 2u);
  // -x, y+1/2, -z: (0 1 0) stays, with the phase -2 pi (1/2) = -pi.
  EXPECT_EQ(info[1], "   0   1   0      64.0000      0.0000     -1.0000     -0.0000");
}

TEST_F(SpinDensityMap, ListOverflowWritesNoMapAndAnEmptyPhaseAFlatOne) {
  Set_Phase(1, "P 1", {3.0f, 3.0f, 3.0f, 90.0f, 90.0f, 90.0f});
  run.Model.Phase_Data_Set(1).Cell = orvl::Cell_Type{};
  orvl::Set_Cell_Metrics({3.0f, 3.0f, 3.0f}, {90.0f, 90.0f, 90.0f}, run.Model.Phase_Data_Set(1).Cell);
  // Too many reflections for MaxREFLX: the messages, an empty coefficient file, no map.
  GEN_FOURIER_DENSITY(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Export, run.Main, 1, 1, 0, 0);
  // Overflowing the reflection list is reported in the log and is not an export error, so the flag
  // must stay clear.
  EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  EXPECT_TRUE(Lines_Of_File(dir_ / "abc_dens.fou").empty());
  // Pushes buffered messages out to disk, otherwise the last lines might be absent when run.log is
  // read back.
  orvl::Flush_Unit(34);
  const auto log = Lines_Of_File(dir_ / "run.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].substr(0, 70),
            " => Maximum number or reflections attained! Increase MaxREFLX above   ");
  EXPECT_EQ(log.back(), " => Spin Density not calculated!");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "abc_dens.pgrid"));
  run.Limits.MaxREFLX = 5000;  // the list of this call only
  // The same call with a longer list now gets through. The coefficients are zero, yet the map file
  // is still written.
  GEN_FOURIER_DENSITY(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Export, run.Main, 1, 1, 0, 0);
  EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto fou = Lines_Of_File(dir_ / "abc_dens.fou");
  ASSERT_FALSE(fou.empty());
  EXPECT_EQ(fou[0].substr(12), "      0.0000      0.0000      0.0000");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "abc_dens.pgrid"));
}

TEST_F(SpinDensityMap, GridThatCannotBeAllocatedGivesNoMap) {
  Set_Phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  Density_Request_Type rq;
  rq.Phase = 1;
  // 2^46 nodes of four bytes each. The request has no reflections, so the grid alone causes the
  // failure.
  rq.N = {1 << 21, 1 << 21, 1 << 4};  // 2^48 bytes: beyond the address space
  orvl::Grid_3D_Type<float> rho;
  DO_FFT(run.Model, run.Messages, run.Export, rq, rho);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("Error Allocating memory for RHO array"), std::string::npos);
  // The allocation comes before the listing is written, so a failed request leaves no partial file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "do_fft_Kestrane.inf"));
}

/// The one-atom ferromagnet of tools/form_factors/spin_density_map.py in the store.
class FerromagnetDensity : public SpinDensityMap {
 protected:
  void SetUp() override {
    SpinDensityMap::SetUp();
    Set_Phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    orvl::Set_Cell_Metrics({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, run.Model.Phase_Data_Set(1).Cell);
    run.Model.NATM(1) = 1;
    Atom_Data_Type& d = run.Model.Atom_Data_Set(1);
    d.Label = "Fe1";
    d.Typ = "MPOL";
    const std::array<float, 5> xbo{0.1f, 0.2f, 0.3f, 0.5f, 1.0f};
    // Clears all slots of the atom first, so that values from an earlier use of the row cannot
    // enter the sum.
    for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(1, q) = Param_Slot_Type{0.0f, 0.0f, 0};
    // Slots 1 to 5 hold x, y, z, the isotropic displacement and the occupancy.
    for (std::int32_t q = 1; q <= 5; ++q) run.Model.ATOM_PARAMS(1, q).Value = xbo[static_cast<std::size_t>(q - 1)];
    run.Model.ATOM_PARAMS(1, 19).Value = 2.0f;
    run.Model.Atom_Pattern_Items(1, 1, 1).I = -1;
    run.Model.Atom_Pattern_Items(1, 2, 1).I = -1;
    Species_Slots_Type& s = run.Structure_Factors.SPECIES_SLOTS(1);
    s = Species_Slots_Type{};
    s.NUM_SPECIES = 1;
    const std::array<float, 7> j0{0.4f, 12.0f, 0.5f, 4.0f, 0.1f, 1.0f, 0.0f};
    std::copy(j0.begin(), j0.end(), s.Coef(1).begin());
  }
  // Takes the atom and its species out of the store again before the base fixture finishes, so
  // that a later test does not find them.
  void TearDown() override {
    run.Model.NATM(1) = 0;
    run.Model.Atom_Data_Set(1) = Atom_Data_Type{};
    run.Model.Atom_Pattern_Items(1, 1, 1).I = run.Model.Atom_Pattern_Items(1, 2, 1).I = 0;
    run.Structure_Factors.SPECIES_SLOTS(1) = Species_Slots_Type{};
    SpinDensityMap::TearDown();
  }
  // (sin theta / lambda)^2 = (h^2 + k^2 + l^2) / (4 a^2) for the cubic cell with a = 4, which
  // gives 1/64 for (1 0 0). It must change together with the cell set above.
  static float S2(float h, float k, float l) { return (h * h + k * k + l * l) / 64.0f; }
};

TEST_F(FerromagnetDensity, CoefficientsAndMapFollowNumpy) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/spin_density_map.txt");
  ASSERT_TRUE(in.good());
  Density_Request_Type rq;
  rq.Phase = 1;
  rq.N = {64, 64, 64};
  for (std::int32_t h = -3; h <= 3; ++h)
    for (std::int32_t k = -3; k <= 3; ++k)
      for (std::int32_t l = -3; l <= 3; ++l) {
        // The mean term is left out, so 7^3 - 1 = 342 coefficients enter the map and its average
        // is zero.
        if (h == 0 && k == 0 && l == 0) continue;
        Spin_Coefficient_Type c;
        c.H = h, c.K = k, c.L = l;
        float phase = 0.0f;
        SPIN_DENSITY_COEFF(run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Export, 1, 1, 0, 1, 0, 0, float(h), float(k), float(l), S2(h, k, l), c.Modulus, phase, c.A, c.B);
        ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
        rq.Reflections.push_back(c);
      }
  orvl::Grid_3D_Type<float> rho;
  DO_FFT(run.Model, run.Messages, run.Export, rq, rho);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  std::string line;
  std::int32_t coefficients = 0, nodes = 0;
  // A line starting with C holds h k l, modulus and phase in degrees; one starting with R holds a
  // node and its density. Other lines are passed over.
  while (std::getline(in, line)) {
    std::istringstream s(line);
    char kind = 0;
    s >> kind;
    if (kind == 'C') {
      float h, k, l;
      double modulus, degrees;
      s >> h >> k >> l >> modulus >> degrees;
      float m = 0, phase = 0, a = 0, b = 0;
      SPIN_DENSITY_COEFF(run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Export, 1, 1, 0, 1, 0, 0, h, k, l, S2(h, k, l), m, phase, a, b);
      EXPECT_NEAR(m, modulus, 2e-6 * modulus + 1e-7) << line;
      // The phase comes back in radians. The difference is not wrapped, so both sides must use the
      // same range of angles.
      EXPECT_NEAR(phase * 57.29578, degrees, 2e-3) << line;
      ++coefficients;
    } else if (kind == 'R') {
      std::int32_t i, j, k;
      double want;
      s >> i >> j >> k >> want;
      // The file counts nodes from 0 as numpy does, the grid from 1.
      EXPECT_NEAR(rho(i + 1, j + 1, k + 1), want, 2e-5 * std::fabs(want) + 2e-5) << line;
      ++nodes;
    }
  }
  // Without these counts, a reference file with no readable lines would pass.
  EXPECT_EQ(coefficients, 6);
  EXPECT_EQ(nodes, 8);
}

TEST_F(FerromagnetDensity, AtomWithoutItsSpeciesStopsTheMap) {
  // The atom still refers to its species, but the table is now empty, so the lookup must stop with
  // a message instead of reading an unused slot.
  run.Structure_Factors.SPECIES_SLOTS(1).NUM_SPECIES = 0;
  float m = 0, phase = 0, a = 0, b = 0;
  SPIN_DENSITY_COEFF(run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Export, 1, 1, 0, 1, 0, 0, 1, 0, 0, S2(1, 0, 0), m, phase, a, b);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("outside the species table"), std::string::npos)
      << run.Export.Export_Error_Text;
}

}  // namespace
