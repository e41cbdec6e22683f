// Starting background of a 70000-point pattern: the Chebychev series (serial and parallel),
// the interpolation between 100 points and the spline through 30 points, beside two
// floors: copying the pattern's points, and a BLAS matrix-vector product that does the
// series' multiply-adds over a precomputed basis.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/setup/background_setup.hpp"

#ifdef ORVL_HAVE_CBLAS
#include <cblas.h>
#endif

namespace {

using namespace ks;

// Each benchmark prepares a fresh run record with Prepare_Pattern and then times one pass over its
// 70000 points. The cases that go through the library first call Model to choose the background
// code and, for the point-based ones, where the points lie. The floors skip Model and use the axis
// alone. Points sets the array limits, the pattern length and the throughput figures together, so
// changing it rescales them all.
constexpr std::int32_t Points = 70000;

/// One pattern of 70000 points from 5 to 145 degrees.
void Prepare_Pattern(ks::Limits_Type& limits, ks::Model_Type& model, ks::Patterns_Type& patterns, ks::Reflections_Type& reflections, ks::Profile_Work_Type& profile_work, ks::Lsq_Work_Type& lsq) {
  limits.MaxPOINT = Points;
  limits.MaxREFLX = 16;
  limits.MaxPARAM = 16;
  limits.MaxOVERL = 16;
  model.NPATTERNS = 1;
  // The limits and the pattern count are set first because the arrays are sized from them; TXV and
  // GLOBAL_PARAMS are filled afterwards.
  ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  Pattern_Items_Type& it = model.Pattern_Data_Set(1).Items;
  it.NPTS = Points;
  it.Thmin = 5.0f;
  it.Step = 0.002f;
  it.Thmax = it.Thmin + static_cast<float>(Points - 1) * it.Step;
  it.CONST_STEP = 1;
  for (std::int32_t i = 1; i <= Points; ++i) patterns.TXV(i, 1) = it.Thmin + static_cast<float>(i - 1) * it.Step;
  for (std::int32_t k = 1; k <= 100; ++k) {
    model.GLOBAL_PARAMS(Global_Slot::Background_Point + k, 1).Value =
        100.0f + 10.0f * std::sin(0.3f * static_cast<float>(k));
  }
}

// Stores the code nba and spreads n_points positions evenly, k = 1 on Thmin and the last on Thmax:
// 30 points lie 139.998 / 29 = 4.83 degrees apart. With 0 the loop is skipped, as in the Chebychev
// cases; 1 would divide zero by zero, so pass 0 or at least 2.
void Model(ks::Run_Type& run, std::int32_t nba, std::int32_t n_points) {
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  ks::Set_Background_Code(it, nba);
  for (std::int32_t k = 1; k <= n_points; ++k)
    run.Model.Pattern_Data_Set(1).Background_Position[static_cast<std::size_t>(k)] =
        it.Thmin + (it.Thmax - it.Thmin) * static_cast<float>(k - 1) / static_cast<float>(n_points - 1);
}

void BM_Chebychev_Serial(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare_Pattern(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  Model(run, -5, 0);
  for (auto _ : state) {
    Chebychev_Start_Background(run.Model, run.Patterns, 1, false);
    benchmark::DoNotOptimize(run.Patterns.BK(1, 1));
  }
  // Reported as points per second. The iteration count is 64 bits wide, so the product still holds
  // beyond 30678 iterations, where 32 bits would overflow.
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Chebychev_Serial)->Unit(benchmark::kMicrosecond);

void BM_Chebychev_Parallel(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare_Pattern(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  Model(run, -5, 0);
  for (auto _ : state) {
    Chebychev_Start_Background(run.Model, run.Patterns, 1, true);
    benchmark::DoNotOptimize(run.Patterns.BK(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
// Real time is used because the CPU time of the main thread leaves out the work done by other
// threads.
BENCHMARK(BM_Chebychev_Parallel)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Linear_Interpolation_100(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare_Pattern(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  for (auto _ : state) {
    // The code and positions are written again before each call, so every pass starts from the
    // same model whatever the last call left in it. This small cost is part of the measured time.
    Model(run, 100, 100);
    SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
    benchmark::DoNotOptimize(run.Patterns.BK(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Linear_Interpolation_100)->Unit(benchmark::kMicrosecond);

void BM_Spline_30(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare_Pattern(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  for (auto _ : state) {
    Model(run, -30, 30);
    SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
    benchmark::DoNotOptimize(run.Patterns.BK(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Spline_30)->Unit(benchmark::kMicrosecond);

// Floor: reading the abscissae and writing the background once.
void BM_Floor_Copy_Points(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare_Pattern(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  for (auto _ : state) {
    // Copies 280000 bytes in one block, which relies on the points of a pattern lying next to each
    // other in both BK and TXV.
    std::memcpy(&run.Patterns.BK(1, 1), &run.Patterns.TXV(1, 1), sizeof(float) * Points);
    benchmark::DoNotOptimize(run.Patterns.BK(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Floor_Copy_Points)->Unit(benchmark::kMicrosecond);

#ifdef ORVL_HAVE_CBLAS
// Floor: the 24 multiply-adds per point of the series as one single-threaded sgemv over
// the basis T_k(x_i) computed beforehand (row-major, 70000 x 24).
void BM_Floor_Sgemv_Basis(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare_Pattern(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  const Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  std::vector<float> basis(static_cast<std::size_t>(Points) * 24), b(24), y(Points);
  for (std::int32_t i = 0; i < Points; ++i) {
    const float xr = (run.Patterns.TXV(i + 1, 1) - 0.5f * (it.Thmin + it.Thmax)) / (0.5f * (it.Thmax - it.Thmin));
    // T_k(x) = cos(k acos x). The clamp matters at the ends of the pattern, where rounding can
    // push xr just past 1 or -1 and acos would return NaN.
    const float phi = std::acos(std::fmax(-1.0f, std::fmin(1.0f, xr)));
    for (int k = 0; k < 24; ++k) basis[static_cast<std::size_t>(i) * 24 + static_cast<std::size_t>(k)] = std::cos(k * phi);
  }
  for (int k = 0; k < 24; ++k) b[static_cast<std::size_t>(k)] = 1.0f / static_cast<float>(k + 1);
  // OpenBLAS could otherwise spread the product over several threads, and the floor would not be a
  // single-threaded one.
  openblas_set_num_threads(1);
  for (auto _ : state) {
    // The row stride 24 matches the layout of basis, and the factor 0 makes each pass overwrite y
    // instead of adding to it. At the last point xr is 1, so the basis values are 1 and y is 1 +
    // 1/2 + ... + 1/24, about 3.78.
    cblas_sgemv(CblasRowMajor, CblasNoTrans, Points, 24, 1.0f, basis.data(), 24, b.data(), 1, 0.0f, y.data(), 1);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Floor_Sgemv_Basis)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
