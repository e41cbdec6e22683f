// The per-cycle statistics pass of a 70000-point pattern (SCOR_FACTOR) beside a floor of
// one square root and one logarithm per point over the same points, and the profile file
// of that pattern beside a floor that prints the same rows with snprintf; the global block
// of a pattern with 377 refined background points (listed and final) beside a floor that
// prints its rows with snprintf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/agreement_factors.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"

namespace {

constexpr int Pat = 1;
constexpr int NPoints = 70000;

// The record of every benchmark below, built on the first call.
ks::Run_Type& Build() {
  // One record serves the whole program, so what a benchmark changes in it stays for those that
  // run later. Build_Background_Points does change it, and its benchmarks are registered last.
  static const std::unique_ptr<ks::Run_Type> record = ks::New_Run();
  ks::Run_Type& run = *record;
  static bool built = false;
  if (built) return run;
  built = true;
  // Limits and counts come before the allocation that uses them; the point arrays exist only after
  // it.
  run.Limits.MaxPOINT = NPoints;
  run.Limits.MaxREFLX = 2000;
  run.Limits.MaxPARAM = 30;
  run.Limits.MaxOVERL = 10;
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  auto& pd = run.Model.Pattern_Data_Set(Pat);
  pd.Items.NPTS = NPoints;
  pd.Items.CONST_STEP = 1;
  pd.Items.Thmin = 10.0f;
  pd.Items.Step = 0.002f;
  // Number of excluded ranges, to be kept equal to the pairs filled below. The points run from 10
  // to 149.998, so the ranges cover about 250 points at the start and 5000 at the end. The floors
  // ignore them and go over all 70000.
  pd.Items.Nex = 2;
  pd.Items.Prf = ks::Profile_File::Standard;
  pd.Excluded_Low[0] = 0.0f, pd.Excluded_High[0] = 10.5f;
  pd.Excluded_Low[1] = 140.0f, pd.Excluded_High[1] = 150.0f;
  for (int i = 1; i <= NPoints; ++i) {
    // Computed from the index instead of by adding the step each time, so rounding errors don't
    // pile up over 70000 points.
    const float x = 10.0f + 0.002f * static_cast<float>(i - 1);
    run.Patterns.TXV(i, Pat) = x;
    run.Patterns.BK(i, Pat) = 100.0f + 0.2f * x;
    // Peaks of height 500 at every odd x (11, 13, ...), about 0.30 wide at half height. YC holds
    // the peaks without the background, which is why the floors add BK to it.
    run.Patterns.YC(i, Pat) = 500.0f * std::exp(-std::pow(std::fmod(x, 2.0f) - 1.0f, 2.0f) * 30.0f);
    // The sine stands in for noise of at most 3 counts and is the same in every run. As BK is at
    // least 102, Y stays above 98, which keeps the square root and the logarithm of the floor
    // defined.
    run.Patterns.Y(i, Pat) = run.Patterns.BK(i, Pat) + run.Patterns.YC(i, Pat) + 3.0f * std::sin(static_cast<float>(i));
    run.Patterns.VAR(i, Pat) = run.Patterns.Y(i, Pat);
    // Every seventh point, 10000 in all, gets 0 and the other 60000 get 1 + 2000 * 2 = 4001.
    run.Profile_Work.KR(i, Pat) = (i % 7 == 0) ? 0 : 1 + run.Limits.MaxREFLX * 2;
  }
  return run;
}

void BM_Agreement_Sums(benchmark::State& state) {
  ks::Run_Type& run = Build();
  for (auto _ : state) {
    ks::SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, Pat, 1, 0);
    // Reading the residual from the record keeps the compiler from dropping the result of the
    // pass.
    benchmark::DoNotOptimize(run.Model.Pattern_Data_Set(Pat).Agreement.All.Residual);
  }
  // Items are points, so the reported rate is points per second and compares directly with the
  // floor.
  state.SetItemsProcessed(state.iterations() * NPoints);
}
BENCHMARK(BM_Agreement_Sums)->Unit(benchmark::kMicrosecond);

void BM_Agreement_Floor(benchmark::State& state) {
  ks::Run_Type& run = Build();
  for (auto _ : state) {
    // Both sums start anew in each iteration and are handed to DoNotOptimize below; without that
    // the whole loop could be removed as unused.
    float s = 0.0f, t = 0.0f;
    for (int i = 1; i <= NPoints; ++i) {
      const float yc = run.Patterns.YC(i, Pat) + run.Patterns.BK(i, Pat), y = run.Patterns.Y(i, Pat);
      s += (y - yc) / std::sqrt(run.Patterns.VAR(i, Pat));
      t += y * std::log(std::fabs(y / yc));
    }
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * NPoints);
}
BENCHMARK(BM_Agreement_Floor)->Unit(benchmark::kMicrosecond);

const std::string& Prf_Path() {
  // Built once and then reused. The benchmark and its floor write to this same path, each
  // replacing the file on every iteration.
  static const std::string p = (std::filesystem::temp_directory_path() / "bench_results.prf").string();
  return p;
}

void BM_Profile_File(benchmark::State& state) {
  ks::Run_Type& run = Build();
  for (auto _ : state) {
    // WRITE_PRF receives neither path nor unit number, so the unit is opened before the call.
    // Opening and closing are part of the time, as they are in the floor.
    orvl::Open_Unit(17, Prf_Path(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    ks::WRITE_PRF(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Superspace, Pat, 0, 0, 100.0f, 700.0f);
    orvl::Close_Unit(17);
  }
  state.SetItemsProcessed(state.iterations() * NPoints);
}
BENCHMARK(BM_Profile_File)->Unit(benchmark::kMillisecond);

void BM_Profile_File_Floor(benchmark::State& state) {
  ks::Run_Type& run = Build();
  char line[128];
  for (auto _ : state) {
    std::FILE* f = std::fopen(Prf_Path().c_str(), "w");
    for (int i = 1; i <= NPoints; ++i) {
      const float y = run.Patterns.Y(i, Pat), yc = run.Patterns.YC(i, Pat) + run.Patterns.BK(i, Pat);
      // A row takes 12 + 4 × 8 characters, four tabs and a newline, 49 in all, so it fits the
      // buffer and n is the true length to write. The difference is shifted down by 175, which
      // puts it between about -178 and -172, and the background by 25.
      const int n = std::snprintf(line, sizeof line, "%12.4f\t%8.3f\t%8.3f\t%8.3f\t%8.3f\n", run.Patterns.TXV(i, Pat), y, yc,
                                  y - yc - 175.0f, run.Patterns.BK(i, Pat) - 25.0f);
      std::fwrite(line, 1, static_cast<std::size_t>(n), f);
    }
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * NPoints);
}
BENCHMARK(BM_Profile_File_Floor)->Unit(benchmark::kMillisecond);

constexpr int Points = ks::IBACP;

const std::string& Listing_Path(const char* ext) {
  // base must come before out and sum, which are built from it.
  static const std::string base = (std::filesystem::temp_directory_path() / "bench_results_global").string();
  static std::string out = base + ".out", sum = base + ".sum";
  // Only the first character counts: "out" gives the .out path, anything else the .sum path.
  return ext[0] == 'o' ? out : sum;
}

// Adds the background points to the shared record. A repeated call writes the same values again,
// so both global benchmarks can call it and each also works when run alone.
ks::Run_Type& Build_Background_Points() {
  ks::Run_Type& run = Build();
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  ks::Set_Background_Code(it, Points);
  it.BKG_REFINED = 1;
  // Point k sits in slot Background_Point + k, counted from 1. The values climb from 100.37 at k =
  // 1 to 239.49 at k = 377, with code and parameter number 0.
  for (int k = 1; k <= Points; ++k)
    run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_Point + k, Pat) = {100.0f + 0.37f * k, 0.0f, 0};
  return run;
}

void BM_Global_Block(benchmark::State& state) {
  ks::Run_Type& run = Build_Background_Points();
  for (auto _ : state) {
    orvl::Open_Unit(7, Listing_Path("out"), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    orvl::Open_Unit(8, Listing_Path("sum"), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    // New flags and a zero n in each iteration, so that no pass starts from what the one before
    // left in them. Their creation is timed too.
    auto recorded = ks::New_Recorded_Flags(run.Limits);
    std::int32_t n = 0;
    ks::GLOBAL_RESULTS(run.Model, run.Lsq, run.Cycle, run.Messages, run.Codes, Pat, n, true, true, recorded);
    orvl::Close_Unit(7);
    orvl::Close_Unit(8);
  }
  // Items are background points here, not pattern points.
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Global_Block)->Unit(benchmark::kMicrosecond);

void BM_Global_Block_Floor(benchmark::State& state) {
  ks::Run_Type& run = Build_Background_Points();
  char line[128];
  for (auto _ : state) {
    std::FILE* out = std::fopen(Listing_Path("out").c_str(), "w");
    std::FILE* sum = std::fopen(Listing_Path("sum").c_str(), "w");
    for (int k = 1; k <= Points; ++k) {
      const float v = run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_Point + k, Pat).Value;
      // The .out row has 51 characters and the .sum row 60, where the empty string under %29s only
      // makes the left margin. Both fit the buffer, so c is the length to write.
      int c = std::snprintf(line, sizeof line, "     %15.6g%15.6g%15.6g\n", v, 0.0, 0.0);
      std::fwrite(line, 1, static_cast<std::size_t>(c), out);
      c = std::snprintf(line, sizeof line, "%29s%15.6g%15.6g\n", "", v, 0.0);
      std::fwrite(line, 1, static_cast<std::size_t>(c), sum);
    }
    std::fclose(out);
    std::fclose(sum);
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Global_Block_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
