// Merging of equivalent reflections: the merge of a pattern's Fourier file (read, sorted,
// grouped by space-group equivalence, averaged, listed and rewritten) beside cctbx's merge of
// the same observations (mapping to the asymmetric unit, sorting and merge_equivalents_obs,
// in memory), when Debian's libcctbx-dev is there. The peer does no file reading or
// writing, so the ratio is an upper bound of what the grouping itself costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/intensities/intensity_output.hpp"

#ifdef ORVL_HAVE_CCTBX
#include <cctbx/miller/asu.h>
#include <cctbx/miller/merge_equivalents.h>
#include <cctbx/sgtbx/space_group_type.h>
#endif

namespace {

constexpr float A = 10.0f;

struct Observation {
  int H, K, L;
  float Fobs, Sigma, Stl;
};

/// Every reflection with |h|, |k|, |l| <= n of a cubic cell, values equal within an orbit
/// up to a small deterministic scatter.
std::vector<Observation> Data(int n) {
  std::vector<Observation> v;
  int seed = 1;
  for (int h = -n; h <= n; ++h)
    for (int k = -n; k <= n; ++k)
      for (int l = -n; l <= n; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        const float s2 = static_cast<float>(h * h + k * k + l * l);
        const float f = 1000.0f / (1.0f + s2) * (1.0f + 0.02f * (static_cast<float>(seed % 1000) / 500.0f - 1.0f));
        v.push_back({h, k, l, f, 0.5f + 0.01f * f, std::sqrt(s2) / (2.0f * A)});
      }
  return v;
}

void BM_Merge_Fourier_File(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  const auto data = Data(static_cast<int>(state.range(0)));
  const auto dir = std::filesystem::temp_directory_path() / "ks_bench_merge";
  std::filesystem::create_directories(dir);
  run.Model.JOB_CODE = (dir / "run").string();
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  orvl::Set_Cell_Metrics({A, A, A}, {90.0f, 90.0f, 90.0f}, run.Model.Phase_Data_Set(1).Cell);
  run.Model.Pattern_Data_Set(1).Items.Job = ks::Data_Job::Neutrons;
  const std::string name = (dir / "run.fou").string();
  for (auto _ : state) {
    state.PauseTiming();
    (void)orvl::Open_Unit(9, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Readwrite);
    for (const auto& o : data)
      (void)orvl::Unit_Write(9, "(3I4,5F14.6)", o.H, o.K, o.L, 1.0f, 0.0f, o.Fobs, o.Sigma, o.Stl);
    (void)orvl::Flush_Unit(9);
    state.ResumeTiming();
    ks::MERGE_FOU_EQUIVALENTS(run.Model, run.Messages, run.Intensities, 9, 1);
    state.PauseTiming();
    orvl::Close_Unit(9);
    state.ResumeTiming();
  }
  state.counters["reflections"] = static_cast<double>(data.size());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_Merge_Fourier_File)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_CCTBX
void BM_Cctbx_Merge_Equivalents(benchmark::State& state) {
  const auto data = Data(static_cast<int>(state.range(0)));
  const cctbx::sgtbx::space_group_type type("P m -3 m");
  for (auto _ : state) {
    scitbx::af::shared<cctbx::miller::index<>> idx;
    scitbx::af::shared<double> f, s;
    for (const auto& o : data) {
      idx.push_back(cctbx::miller::index<>(o.H, o.K, o.L));
      f.push_back(o.Fobs);
      s.push_back(o.Sigma);
    }
    cctbx::miller::map_to_asu(type, false, idx.ref());
    std::vector<std::size_t> order(idx.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return idx[a] < idx[b]; });
    scitbx::af::shared<cctbx::miller::index<>> si;
    scitbx::af::shared<double> sf, ss;
    for (std::size_t i : order) {
      si.push_back(idx[i]);
      sf.push_back(f[i]);
      ss.push_back(s[i]);
    }
    const cctbx::miller::merge_equivalents_obs<double> m(si.const_ref(), sf.const_ref(), ss.const_ref());
    benchmark::DoNotOptimize(m.data.begin());
  }
  state.counters["reflections"] = static_cast<double>(data.size());
}
BENCHMARK(BM_Cctbx_Merge_Equivalents)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
