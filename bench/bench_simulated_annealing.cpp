// The annealing engine against a plain loop of the same number of cost calls on a cheap cost
// (the engine's own work per move), and the structure optimiser's cost per move on its
// bundled example by the full and by the incremental path.
//
// Report: the ratio BM_Anneal_Cheap_Cost / BM_Plain_Loop_Of_The_Same_Calls, and the times of
// BM_Tavrin_Cost_Full and BM_Tavrin_Cost_Incremental.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "library/keywords/refinement_keywords.hpp"
#include "library/simulated_annealing/simulated_annealing.hpp"
#include "library/text/file_units.hpp"
#include "programs/tavrin/tavrin.hpp"

namespace {

using namespace orvl;
namespace fs = std::filesystem;

constexpr int32_t Npar = 8;

float Cheap(std::span<const float> v) {
  float f = 0.0f;
  for (int32_t i = 0; i < Npar; ++i) f += (v[static_cast<std::size_t>(i)] - 0.1f * i) * (v[static_cast<std::size_t>(i)] - 0.1f * i);
  return f;
}

/// The console lines of the drivers go to /dev/null while `body` runs.
template <class F>
void Quietly(F&& body) {
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  body();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(null);
  ::close(saved);
}

SimAnn_StateV_Type Vector() {
  std::vector<int32_t> bc(Npar, 0);
  std::vector<float> lim, val(Npar, 0.0f);
  for (int32_t i = 0; i < Npar; ++i) lim.insert(lim.end(), {-2.0f, 2.0f, 0.5f});
  std::vector<std::string> names(Npar);
  SimAnn_StateV_Type st;
  Set_SimAnn_StateV(Npar, bc, lim, names, val, st);
  return st;
}

SimAnn_Conditions_Type Conditions() {
  SimAnn_Conditions_Type c;
  c.T_ini = 1.0f;
  c.anneal = 0.9f;
  c.num_temps = 20;
  c.nm_cycl = 50;
  c.num_therm = 5;
  c.accept = 1.0e-6f;
  c.nalgor = 2;  // constant steps: every temperature runs, the number of calls is fixed
  c.seed = 7;
  return c;
}

int64_t Calls_Of_A_Run() { return 20LL * 50 * Npar + 2; }

void BM_Anneal_Cheap_Cost(benchmark::State& state) {
  const int unit = Find_Free_Unit_Number();
  Open_Unit(unit, "/dev/null", Unit_Status::Unknown, Unit_Action::Write);
  int64_t calls = 0;
  SAnn_Cost_Funct cost = [&calls](std::span<const float> v, float& f) {
    ++calls;
    f = Cheap(v);
  };
  Quietly([&] {
    for (auto _ : state) {
      SimAnn_StateV_Type st = Vector();
      SimAnn_Conditions_Type c = Conditions();
      Simanneal_Gen(cost, c, st, unit);
      benchmark::DoNotOptimize(st.cost);
    }
  });
  Close_Unit(unit);
  state.counters["cost_calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Anneal_Cheap_Cost)->Unit(benchmark::kMicrosecond);

void BM_Plain_Loop_Of_The_Same_Calls(benchmark::State& state) {
  int64_t calls = 0;
  SAnn_Cost_Funct cost = [&calls](std::span<const float> v, float& f) {
    ++calls;
    f = Cheap(v);
  };
  std::vector<float> v(SAnn_Max_Par, 0.0f);
  for (auto _ : state) {
    float sum = 0.0f;
    for (int64_t n = 0; n < Calls_Of_A_Run(); ++n) {
      v[static_cast<std::size_t>(n % Npar)] += 1.0e-3f;
      float f = 0.0f;
      cost(v, f);
      sum += f;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["cost_calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Plain_Loop_Of_The_Same_Calls)->Unit(benchmark::kMicrosecond);

/// The example's run, set up in a scratch folder, up to the annealing.
struct Tavrin_Example {
  tavrin::Tavrin_Run_Type run;
  fs::path dir = fs::temp_directory_path() / ("bench_tavrin_" + std::to_string(::getpid()));
  Tavrin_Example() {
    fs::create_directories(dir);
    for (const char* f : {"sns.qkd", "sns.hkl"}) fs::copy_file(fs::path(TAVRIN_EXAMPLE_DIR) / f, dir / f,
                                                              fs::copy_options::overwrite_existing);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    run.File_Code = "sns";
    run.Listing = Find_Free_Unit_Number();
    Open_Unit(run.Listing, "sns.out", Unit_Status::Replace, Unit_Action::Write);
    Quietly([&] { tavrin::Set_Up_Run(run); });
    fs::current_path(old);
  }
  ~Tavrin_Example() {
    Close_Unit(run.Listing);
    fs::remove_all(dir);
  }
  std::vector<float> Values() const {
    std::vector<float> v(SAnn_Max_Par, 0.0f);
    for (int32_t i = 0; i < Refinable_Count; ++i) v[static_cast<std::size_t>(i)] = Refinable_Values[static_cast<std::size_t>(i)];
    return v;
  }
};

/// The cost of one move on the example: `moved` parameters change at each call (one: the
/// incremental path, two: the full path).
void Tavrin_Cost_Per_Move(benchmark::State& state, int32_t moved) {
  Tavrin_Example ex;
  std::vector<float> v = ex.Values();
  const int32_t n = Refinable_Count;
  int64_t k = 0;
  for (auto _ : state) {
    for (int32_t m = 0; m < moved; ++m)
      v[static_cast<std::size_t>((k + m) % n)] += ((k + m) & 1) ? -0.01f : 0.011f;
    ++k;
    float f = 0.0f;
    tavrin::General_Cost_Function(ex.run, v, f);
    benchmark::DoNotOptimize(f);
  }
}

void BM_Tavrin_Cost_Incremental(benchmark::State& state) { Tavrin_Cost_Per_Move(state, 1); }
BENCHMARK(BM_Tavrin_Cost_Incremental)->Unit(benchmark::kMicrosecond);

void BM_Tavrin_Cost_Full(benchmark::State& state) { Tavrin_Cost_Per_Move(state, 2); }
BENCHMARK(BM_Tavrin_Cost_Full)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
