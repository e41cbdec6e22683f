// The layer-diffraction engine: the powder spectrum of an fcc crystal with deformation
// faults beside a floor that makes its bare point intensities (the same number of INTENS
// calls, with form factors given), and the pseudo-Voigt broadening beside its full sum
// over every pair of points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "programs/stravel/engine/layer_engine.hpp"

namespace {

using namespace stravel;

/// fcc copper-like layers (neutron length 0.7718) with deformation faults of probability
/// 0.05, 2theta from 10 to 100 degrees in steps of 0.02 degrees.
std::unique_ptr<Layer_Engine_State> Faulted_Fcc(std::ostringstream& out) {
  auto st = std::make_unique<Layer_Engine_State>();
  st->console = &out;
  const double a = 3.615 / std::sqrt(2.0);
  st->cell_a = st->cell_b = a;
  st->cell_c = 3.615 / std::sqrt(3.0);
  st->cell_gamma = 2.0 * st->PI / 3.0;
  st->radiation = NEUTRON;
  st->wavelength = 1.5406;
  st->n_layer_types = 2;
  st->n_unique_layers = 1;
  st->unique_layer(1) = st->unique_layer(2) = 1;
  st->n_atoms(1) = 1;
  st->atom_name(1, 1) = "Cu";
  st->atom_occ(1, 1) = 1.0;
  st->atom_B(1, 1) = 0.5;
  st->n_atom_types = 1;
  st->atom_type(1, 1) = 1;
  st->neutron_length(1) = 0.7718;
  for (int32_t i = 1; i <= 2; ++i) {
    st->alpha(1, i) = 0.95;
    st->alpha(2, i) = 0.05;
    st->stack_vector(1, i) = {2.0 / 3.0, 1.0 / 3.0, 1.0};
    st->stack_vector(2, i) = {1.0 / 3.0, 2.0 / 3.0, 1.0};
  }
  st->recursive_stacking = st->infinite_thickness = true;
  st->symmetry_code = 6;
  st->point_group = "-3M         ";
  st->symmetry_tolerance = 0.01;
  GET_G(*st);
  RECIP_CONSTANTS(*st);
  INIT_LAYER_TABLE(*st);
  bool ok = true;
  OPTIMZ(*st, ok);
  SCALE_LAYER_ATOMS(*st);
  st->th2_min = 10.0 * st->DEG2RAD;
  st->th2_max = 100.0 * st->DEG2RAD;
  st->d_theta = 0.01 * st->DEG2RAD;
  st->n_points = 4501;
  return st;
}

void BM_GETSPC_Faulted_Fcc(benchmark::State& state) {
  std::ostringstream out;
  auto st = Faulted_Fcc(out);
  int64_t evaluations = 0;
  for (auto _ : state) {
    st->intensity_evaluations = 0;
    benchmark::DoNotOptimize(GETSPC(*st, AGLQ16, "bench.svl"));
    evaluations = st->intensity_evaluations;
  }
  state.counters["INTENS"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_GETSPC_Faulted_Fcc)->Unit(benchmark::kMillisecond);

/// The same number of INTENS calls as one spectrum, spread over the rods of the range.
void BM_GETSPC_Floor_INTENS(benchmark::State& state) {
  std::ostringstream out;
  auto st = Faulted_Fcc(out);
  st->intensity_evaluations = 0;
  GETSPC(*st, AGLQ16, "bench.svl");
  const int64_t calls = st->intensity_evaluations;
  Layer_Vector f("f", 1, Max_Layer_Types);
  for (auto _ : state) {
    int64_t done = 0;
    double sum = 0.0;
    for (int32_t h = 0; done < calls; h = (h + 1) % 3) {
      PREPARE_HK_TERMS(*st, h, 1 - h);
      f(1) = f(2) = Complex(0.7718, 0.0);
      for (int32_t j = 0; j < 4096 && done < calls; ++j, ++done) {
        bool ok = true;
        sum += INTENS(*st, f, h, 1 - h, 0.001 * j, ok);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["INTENS"] = static_cast<double>(calls);
}
BENCHMARK(BM_GETSPC_Floor_INTENS)->Unit(benchmark::kMillisecond);

/// A pseudo-Voigt set-up of n points from 5 to 165 degrees with a peak every 97 points and
/// two wavelengths.
std::unique_ptr<Layer_Engine_State> PV_Setup(std::ostringstream& out, int32_t n) {
  auto st = std::make_unique<Layer_Engine_State>();
  st->console = &out;
  st->th2_min = 5.0 * st->DEG2RAD;
  st->th2_max = 165.0 * st->DEG2RAD;
  st->d_theta = 0.5 * (st->th2_max - st->th2_min) / (n - 1);
  st->n_points = n;
  for (int32_t i = 40; i <= n; i += 97) st->spectrum(i) = 1.0 + (i % 7);
  st->wavelength = 1.5406;
  st->wavelength2 = 1.5444;
  st->wavelength_ratio = 0.5;
  st->U = 0.01;
  st->V = -0.005;
  st->W = 0.004;
  st->x = 0.02f;
  st->Dg = 2000.0f;
  st->Dl = 1500.0f;
  st->pv_gamma = 0.5f;
  return st;
}

void BM_PV(benchmark::State& state) {
  std::ostringstream out;
  auto st = PV_Setup(out, static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    double c = 0.0;
    benchmark::DoNotOptimize(PV(*st, c));
  }
}
BENCHMARK(BM_PV)->Arg(10001)->Arg(200001)->Unit(benchmark::kMillisecond);

void BM_PV_Full_Sum(benchmark::State& state) {
  std::ostringstream out;
  auto st = PV_Setup(out, static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    double c = 0.0;
    benchmark::DoNotOptimize(PV_Direct_Sum(*st, c));
  }
}
BENCHMARK(BM_PV_Full_Sum)->Arg(10001)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
