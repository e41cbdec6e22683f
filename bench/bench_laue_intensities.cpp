// One cycle of a Laue pattern: 2000 generated reflections each observed at three
// wavelengths, through CALC_LAUE_INTENS (structure factors once per reflection, corrections
// and normal-equation terms per observation), beside a floor: the 2000 crystal structure
// factors alone, which any calculation of these observations must compute.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/tests/two_atom_crystal.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace {

using namespace ks;

// Three observations of each of 2000 reflections make 6000 entries, the size that the work arrays
// and both item counts use.
constexpr std::int32_t Rows = 2000;
constexpr std::int32_t Per_Row = 3;
constexpr std::int32_t Entries = Rows * Per_Row;
constexpr std::int32_t Npar = 12;

struct Row_Type {
  std::array<std::int32_t, 3> H;
  float S;
};
// Filled by the first Prepare and kept for the whole process. Later calls find it full, so every
// run is given the same reflections.
std::vector<Row_Type> Rows_List;

// Fills a run record with one pattern, one phase, two atoms and the reflection lists, and returns
// at once if the record's arrays are already allocated. Limits and model counts are set before
// ALLOCATE_WORK_ARRAYS, which takes both, and the arrays are filled only after it.
void Prepare(ks::Run_Type& run) {
  if (run.Reflections.FF.Allocated()) return;
  run.Limits.MaxREFLX = Entries;
  run.Limits.MaxPOINT = 2 * Entries;
  run.Limits.MaxPARAM = Npar;
  run.Limits.MaxOVERL = 4;
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
  run.Model.NPAR_REFINED = Npar;
  auto& ph = run.Model.Phase_Data_Set(1);
  Set_P212121_Symmetry(ph);
  Set_Two_Atoms(run);
  // Every coordinate, B and occupancy refined.
  for (std::int32_t a = 1; a <= 2; ++a)
    for (std::int32_t q = 1; q <= 5; ++q) run.Model.ATOM_PARAMS(a, q).Number = (a - 1) * 5 + q;
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Uni = X_Unit::Laue;
  it.W_PAT = 1.0f;
  it.Abs_Model = 1;
  it.Lambda_min = 0.8f;
  it.Lambda_max = 3.2f;
  auto& pp = run.Model.Phase_Pattern_Data(1, 1).Items;
  pp.Irf = Reflection_List::Integrated;
  pp.Contribution = 1;
  pp.Rmua = 1.0f;
  // Number 11 follows the numbers 1 to 10 that the loop above gives to five parameters of each of
  // the two atoms: atom 2 starts at (2 - 1) * 5 + 1 = 6.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1) = {2.0f, 1.0f, 11};
  // Each h gives 13 * 13 = 169 rows, so the list fills up during h = 12. The size test is repeated
  // in the inner loops to stop at exactly 2000. The second member is 1/(2d) for orthogonal axes of
  // 5, 6 and 7: (1, 0, 0) gives 0.5 * 0.2 = 0.1.
  for (std::int32_t h = 1; static_cast<std::int32_t>(Rows_List.size()) < Rows; ++h)
    for (std::int32_t k = 0; k <= 12 && static_cast<std::int32_t>(Rows_List.size()) < Rows; ++k)
      for (std::int32_t l = 0; l <= 12 && static_cast<std::int32_t>(Rows_List.size()) < Rows; ++l)
        Rows_List.push_back({{h, k, l}, 0.5f * std::sqrt(h * h / 25.0f + k * k / 36.0f + l * l / 49.0f)});
  run.Laue.N_LAUE_PHASES = 1;
  run.Laue.LAUE_COLUMN(1) = 1;
  run.Laue.NUNIQ(1) = Rows;
  run.Laue.NEST = Rows;
  run.Laue.UNIQ_HKL.Allocate({3, Rows, 1});
  run.Laue.UNIQ_STL.Allocate({Rows, 1});
  run.Laue.UNIQ_USED.Allocate({Rows, 1});
  run.Laue.UNIQ_KV.Allocate({Rows, 1});
  run.Laue.UNIQ_F2.Allocate({Rows, 1});
  run.Reflections.NREF_INT(1, 1) = Entries;
  // The run's tables count from 1 and Rows_List from 0, hence the - 1 on the row and on the index
  // component.
  for (std::int32_t j = 1; j <= Rows; ++j) {
    const Row_Type& row = Rows_List[static_cast<std::size_t>(j - 1)];
    for (std::int32_t c = 1; c <= 3; ++c) run.Laue.UNIQ_HKL(c, j, 1) = row.H[static_cast<std::size_t>(c - 1)];
    run.Laue.UNIQ_STL(j, 1) = row.S;
    run.Laue.UNIQ_USED(j, 1) = -1;
    for (std::int32_t m = 0; m < Per_Row; ++m) {
      // Entries are filled from the end of the list downwards: row 1 takes 6000, 5999 and 5998,
      // and row 2000 takes 3, 2 and 1, so each entry is written once. BM_Floor_Structure_Factors
      // repeats this formula with m = 0.
      const std::int32_t r = Entries - (j - 1) * Per_Row - m;
      // The wavelengths are 1.0, 1.5 and 2.0, all inside the pattern's limits of 0.8 and 3.2.
      const float lambda = 1.0f + 0.5f * static_cast<float>(m);
      // The indices are packed in base 256, each shifted by 128 so that values from -128 to 127
      // stay in their own byte. (1, 0, 0) becomes 129 * 65536 + 128 * 256 + 128 = 8487040.
      run.Reflections.IREFS(r, 1) = (row.H[0] + 128) * 65536 + (row.H[1] + 128) * 256 + (row.H[2] + 128);
      // Ties the observation to its unique reflection; the three wavelengths of a row share the
      // same j.
      run.Profile_Work.KR(r, 1) = j;
      run.Reflections.ICOD(r, 1) = 1;
      run.Reflections.FOBS(r, 1) = 100.0f;
      run.Reflections.SIGM(r, 1) = 5.0f;
      // By Bragg's law row.S * lambda is sin(theta): with S = 0.1 and lambda = 2 the stored value
      // is 1 / 0.04 = 25.
      run.Reflections.REFS(r, Refl_Col::Inv_Sin2_Theta, 1) = 1.0f / (row.S * lambda * row.S * lambda);
      run.Reflections.REFS(r, Refl_Col::Stl, 1) = row.S;
      run.Reflections.REFS(r, Refl_Col::Wavelength, 1) = lambda;
    }
  }
}

void BM_Calc_Laue_Intens(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare(run);
  for (auto _ : state) {
    CALC_LAUE_INTENS(run, 1, Npar);
    benchmark::DoNotOptimize(run.Lsq.VX(1));
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_Calc_Laue_Intens)->Unit(benchmark::kMillisecond);

void BM_Floor_Structure_Factors(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare(run);
  Crystal_Phase_Type cp;
  Set_Phase_Symmetry(cp, run.Model.Phase_Data_Set(1).Space_Group);
  for (auto _ : state) {
    float sum = 0.0f;
    for (std::int32_t j = 1; j <= Rows; ++j) {
      const Row_Type& row = Rows_List[static_cast<std::size_t>(j - 1)];
      // The derivatives are cleared before each reflection, so every call starts from zeros, and
      // this clearing is part of the floor's time.
      for (std::int32_t n = 1; n <= Npar; ++n) run.Lsq.DERIV(n) = 0.0f;
      float f = 0.0f;
      const std::array<float, 3> H{float(row.H[0]), float(row.H[1]), float(row.H[2])};
      STFAC_CRYST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, Entries - (j - 1) * Per_Row, 1, cp.NSYM, 2, 0, cp.Centric, H, row.S * row.S, f);
      sum += f;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Only 2000 factors are computed per pass, but the count is 6000 observations, so that the item
  // rate compares directly with BM_Calc_Laue_Intens.
  state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_Floor_Structure_Factors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
