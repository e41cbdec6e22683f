// The spin-density map: grid sizes, the summation of the coefficients and the refusal of the
// coefficient service that is not built yet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/spin_density.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/tests/solution_inputs_fixture.hpp"

namespace {

using namespace ks;
using ks::solution_test::Lines_Of_File;

TEST(SpinDensity, GridSizes) {
  struct Case {
    float Edge, Spacing;
    std::int32_t M, Expected;
  };
  const Case cases[] = {
      {10.0f, 0.2f, 5, 64},    // 50 cells before rounding
      {20.0f, 0.2f, 5, 128},   // 100
      {40.0f, 0.2f, 5, 128},   // 200 -> 256, capped
      {5.0f, 0.2f, 40, 128},   // at least 2m + 1 = 81
      {10.0f, 10.0f / 3.0f, 0, 64},
  };
  for (const Case& c : cases) EXPECT_EQ(Density_Grid_Size(c.Edge, c.Spacing, c.M), c.Expected) << c.Edge;
}

class SpinDensityMap : public ks::solution_test::Solution_Test {
 protected:
 private:
};

TEST_F(SpinDensityMap, OneCoefficientGivesACosineWave) {
  Set_Phase(1, "P 1", {4.0f, 5.0f, 2.0f, 90.0f, 90.0f, 90.0f});
  run.Store.Phase_Data_Set(1).Cell.Dir_Vol = 40.0f;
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
  DO_FFT(run, rq, rho);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  ASSERT_EQ(rho.Node_Count(), 64u * 64u * 64u);
  // rho(x, y) = 2 cos(2 pi x) + 2 Re(-0.5 i e^{-2 pi i y}) (the transform's sign is -2 pi i).
  double worst = 0.0;
  for (int i = 0; i < 64; i += 7)
    for (int j = 0; j < 64; j += 5) {
      const double x = i / 64.0, y = j / 64.0;
      const double expected = 2.0 * std::cos(6.283185307179586 * x) - std::sin(6.283185307179586 * y);
      worst = std::max(worst, std::abs(rho(i + 1, j + 1, 3) - expected));
    }
  EXPECT_LT(worst, 1.0e-4);
  const auto info = Lines_Of_File(dir_ / "do_fft_Kestrane.inf");
  ASSERT_EQ(info.size(), 2u + (64u * 64u * 64u + 9u) / 10u);
  EXPECT_EQ(info[0], "   1   0   0      40.0000      0.0000      1.0000      0.0000");
  EXPECT_EQ(info[1], "   0  -1   0       0.0000     20.0000      0.0000      0.5000");
}

TEST_F(SpinDensityMap, OperatorsExpandWithTheirTranslations) {
  Set_Phase(1, "P 1 21 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  run.Store.Phase_Data_Set(1).Cell.Dir_Vol = 64.0f;
  Density_Request_Type rq;
  rq.Phase = 1;
  rq.N = {64, 64, 64};
  Spin_Coefficient_Type c;
  c.K = 1;
  c.A = 64.0f;
  rq.Reflections.push_back(c);
  orvl::Grid_3D_Type<float> rho;
  DO_FFT(run, rq, rho);
  const auto info = Lines_Of_File(dir_ / "do_fft_Kestrane.inf");
  ASSERT_GE(info.size(), 2u);
  // -x, y+1/2, -z: (0 1 0) stays, with the phase -2 pi (1/2) = -pi.
  EXPECT_EQ(info[1], "   0   1   0      64.0000      0.0000     -1.0000     -0.0000");
}

TEST_F(SpinDensityMap, RefusesWhileTheCoefficientsAreNotBuilt) {
  Set_Phase(1, "P 1", {3.0f, 3.0f, 3.0f, 90.0f, 90.0f, 90.0f});
  run.Store.Phase_Data_Set(1).Cell = orvl::Cell_Type{};
  orvl::Set_Cell_Metrics({3.0f, 3.0f, 3.0f}, {90.0f, 90.0f, 90.0f}, run.Store.Phase_Data_Set(1).Cell);
  // Too many reflections for MaxREFLX: the messages, an empty coefficient file, no map.
  GEN_FOURIER_DENSITY(run, 1, 1, 0, 0);
  EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  EXPECT_TRUE(Lines_Of_File(dir_ / "abc_dens.fou").empty());
  orvl::Flush_Unit(34);
  const auto log = Lines_Of_File(dir_ / "run.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].substr(0, 70),
            " => Maximum number or reflections attained! Increase MaxREFLX above   ");
  EXPECT_EQ(log.back(), " => Spin Density not calculated!");
  run.Store.MaxREFLX = 5000;  // the list of this call only
  GEN_FOURIER_DENSITY(run, 1, 1, 0, 0);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("not available in this build"), std::string::npos)
      << run.Export.Export_Error_Text;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "abc_dens.pgrid"));
}

}  // namespace
