// Names of refined parameters on the largest model (16 phases, 80 patterns, 830 atoms):
// building the list of all 2.3 million names, forming every name of it, naming 800 refined
// parameters, and parsing a name; beside the floors of formatting as many texts with
// snprintf and std::to_chars and of reading every number field of the code tables.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "refinement/codes/param_names.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

struct Large_Model {
  std::unique_ptr<ks::Run_Type> Run = ks::New_Run();  // the record the model is built on
  Large_Model() {
    ks::Run_Type& run = *Run;
    run.Limits.MaxPOINT = 10;
    run.Limits.MaxREFLX = 10;
    run.Limits.MaxOVERL = 10;
    run.Limits.MaxPARAM = 800;
    run.Model.NPATTERNS = ks::NPATT;
    run.Model.NPHASE = ks::NPHT;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    for (std::int32_t p = 1; p <= ks::NPHT; ++p) {
      run.Model.NATM(p) = p <= 14 ? 52 : 51;
      run.Model.Phase_Data_Set(p).Items.Last_Slot = 97;
      run.Model.Phase_Data_Set(p).Items.Nvk = 1;
    }
    for (std::int32_t a = 1; a <= ks::NATS; ++a) {
      run.Model.Atom_Data_Set(a).Label = "O" + std::to_string(a % 1000);
      run.Model.Atom_Data_Set(a).Items.N_t = 2;
    }
    for (std::int32_t q = 1; q <= ks::NPATT; ++q) {
      ks::Set_Background_Code(run.Model.Pattern_Data_Set(q).Items, 6);
    }
    // 800 refined parameters: positions of the first atoms, then scales, cells and
    // backgrounds of every phase and pattern.
    run.Model.CODES_SPLIT = true;
    std::int32_t k = 0;
    for (std::int32_t a = 1; a <= 100; ++a)
      for (std::int32_t s = 1; s <= 3; ++s) run.Model.ATOM_PARAMS(a, s).Number = ++k;
    for (std::int32_t q = 1; q <= ks::NPATT && k < 800; ++q) {
      for (std::int32_t p = 1; p <= ks::NPHT && k < 800; p += 4)
        run.Model.PHASE_PARAMS(p, ks::Phase_Slot::Scale, q).Number = ++k;
      for (std::int32_t s = 14; s <= 15 && k < 800; ++s) run.Model.GLOBAL_PARAMS(s, q).Number = ++k;
    }
    for (std::int32_t q = 1; q <= ks::NPATT; ++q)
      run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Cell_a, q).Number = 1 + (q % 7);
  }
};

Large_Model& Model() {
  static Large_Model m;
  return m;
}

void BM_List_All_Param_Names(benchmark::State& state) {
  ks::Run_Type& run = *Model().Run;
  std::int32_t count = 0;
  for (auto _ : state) {
    ks::LIST_ALL_PARAM_NAMES(run.Model, run.Codes, count);
    benchmark::DoNotOptimize(count);
  }
  state.counters["names"] = count;
}
BENCHMARK(BM_List_All_Param_Names)->Unit(benchmark::kMicrosecond);

/// Every name of the list, formed one after the other.
void BM_Form_Every_Listed_Name(benchmark::State& state) {
  ks::Run_Type& run = *Model().Run;
  std::int32_t count = 0;
  ks::LIST_ALL_PARAM_NAMES(run.Model, run.Codes, count);
  for (auto _ : state) {
    std::size_t sum = 0;
    for (std::int32_t i = 1; i <= count; ++i)
      sum += static_cast<unsigned char>(run.Codes.PARAM_NAME_LIST.Name(run.Model, i)[0]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Form_Every_Listed_Name)->Unit(benchmark::kMillisecond);

/// The profile slots 1 to 97 of every phase and pattern, nearly all of which have a name.
void BM_Form_Profile_Names_1_To_97(benchmark::State& state) {
  ks::Run_Type& run = *Model().Run;
  std::string name;
  for (auto _ : state) {
    std::size_t sum = 0;
    for (std::int32_t q = 1; q <= ks::NPATT; ++q)
      for (std::int32_t p = 1; p <= ks::NPHT; ++p)
        for (std::int32_t s = 1; s <= 97; ++s) {
          ks::PROFILE_PARAM_NAME(run.Model, p, s, q, name, ks::Param_List_Name_Length);
          sum += static_cast<unsigned char>(name[0]);
        }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * ks::NPATT * ks::NPHT * 97);
}
BENCHMARK(BM_Form_Profile_Names_1_To_97)->Unit(benchmark::kMillisecond);

/// Floor: as many 30-character texts made of a base and two numbers by snprintf.
void BM_Floor_Snprintf_Same_Count(benchmark::State& state) {
  const std::int64_t count = 2304000 + 830 * 18 + 16 * 3 + 80 * 19;
  for (auto _ : state) {
    char buf[31];
    std::size_t sum = 0;
    for (std::int64_t i = 0; i < count; ++i) {
      std::snprintf(buf, sizeof buf, "%-30s", "");
      std::snprintf(buf, sizeof buf, "Strain%d_ph%d_pat%d", static_cast<int>(i % 15), static_cast<int>(i % 16 + 1),
                    static_cast<int>(i % 80 + 1));
      sum += static_cast<unsigned char>(buf[0]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Floor_Snprintf_Same_Count)->Unit(benchmark::kMillisecond);

/// Floor: the same texts into a std::string with std::to_chars.
void BM_Floor_To_Chars_Same_Count(benchmark::State& state) {
  const std::int64_t count = 2304000 + 830 * 18 + 16 * 3 + 80 * 19;
  for (auto _ : state) {
    std::size_t sum = 0;
    for (std::int64_t i = 0; i < count; ++i) {
      std::string s(30, ' ');
      char* p = s.data();
      std::memcpy(p, "Strain", 6);
      p = std::to_chars(p + 6, s.data() + 30, i % 15).ptr;
      std::memcpy(p, "_ph", 3);
      p = std::to_chars(p + 3, s.data() + 30, i % 16 + 1).ptr;
      std::memcpy(p, "_pat", 4);
      std::to_chars(p + 4, s.data() + 30, i % 80 + 1);
      sum += static_cast<unsigned char>(s[0]);
      benchmark::DoNotOptimize(s.data());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Floor_To_Chars_Same_Count)->Unit(benchmark::kMillisecond);

void BM_Set_Param_Names_800(benchmark::State& state) {
  ks::Run_Type& run = *Model().Run;
  for (auto _ : state) ks::SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, 800);
}
BENCHMARK(BM_Set_Param_Names_800)->Unit(benchmark::kMillisecond);

/// Floor: reading the number field of every slot the naming walk visits.
void BM_Floor_Read_Every_Number(benchmark::State& state) {
  ks::Run_Type& run = *Model().Run;
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int32_t a = 1; a <= ks::NATS; ++a)
      for (std::int32_t s = 1; s <= ks::NAT_P; ++s) sum += run.Model.ATOM_PARAMS(a, s).Number;
    for (std::int32_t q = 1; q <= ks::NPATT; ++q) {
      for (std::int32_t p = 1; p <= ks::NPHT; ++p)
        for (std::int32_t s = 1; s <= ks::MPAR; ++s) sum += run.Model.PHASE_PARAMS(p, s, q).Number;
      for (std::int32_t s = 1; s <= ks::NGL; ++s) sum += run.Model.GLOBAL_PARAMS(s, q).Number;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Floor_Read_Every_Number)->Unit(benchmark::kMillisecond);

/// A profile name is compared with the 1800 names of its phase and pattern.
void BM_Parse_Profile_Name(benchmark::State& state) {
  ks::Run_Type& run = *Model().Run;
  ks::PARAM_REF r;
  std::int32_t status = 0;
  for (auto _ : state) {
    ks::PARSE_PARAM_NAME(run.Model, run.Codes, "Strain12_ph16_pat80", r, status);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Parse_Profile_Name)->Unit(benchmark::kMicrosecond);

/// Floor: the 1800 names of one phase and pattern formed by snprintf.
void BM_Floor_Snprintf_1800_Names(benchmark::State& state) {
  for (auto _ : state) {
    char buf[31];
    std::size_t sum = 0;
    for (int s = 1; s <= 1800; ++s) {
      std::snprintf(buf, sizeof buf, "Strain%d_ph%d_pat%d", s % 15, 16, 80);
      sum += static_cast<unsigned char>(buf[s % 8]);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Floor_Snprintf_1800_Names)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
