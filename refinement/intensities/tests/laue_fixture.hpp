// A small Laue data set in the store for the tests of the Laue routines: one pattern of
// Uni 10, one phase, reflection arrays of a few entries, the correction list and the
// incident-spectrum items of the pattern set to neutral values.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/intensities/tests/two_atom_crystal.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/laue_flux_table.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace laue_test {

using namespace ks;

inline constexpr std::int32_t Max_Reflections = 400;
inline constexpr std::int32_t N_Params = 20;

inline std::int32_t Packed(std::int32_t h, std::int32_t k, std::int32_t l) {
  return (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
}

class Laue_Store : public ::testing::Test {
 protected:
  void SetUp() override {
    MaxREFLX = Max_Reflections;
    MaxPOINT = 2 * Max_Reflections;
    MaxPARAM = N_Params;
    MaxOVERL = 4;
    NPATTERNS = 1;
    NPHASE = 1;
    ALLOCATE_WORK_ARRAYS();
    RUN_ITEMS.Cry = 1;
    NPAR_REFINED = N_Params;
    EXTINCTION_WARNING = false;
    EXTINCTION_WARNING_TEXT.clear();
    Clear_Intensities_Error();
    Pattern_Data_Set(1) = Pattern_Data_Type{};
    auto& it = Pattern_Data_Set(1).Items;
    it.Uni = 10;
    it.W_PAT = 1.0f;
    it.PATTERN_REFINED = 1;
    it.Lambda_min = 0.8f;
    it.Lambda_max = 3.2f;
    it.Lambda_norm = 2.0f;
    for (std::int32_t s = 1; s <= NGL; ++s) GLOBAL_PARAMS(s, 1) = {0.0f, 0.0f, 0};
    Phase_Data_Set(1) = Phase_Data_Type{};
    Phase_Pattern_Data(1, 1) = Phase_Pattern_Type{};
    auto& pp = Phase_Pattern_Data(1, 1).Items;
    pp.Irf = 4;
    pp.Contribution = 1;
    pp.Rmua = 1.0f;
    pp.Jtyp = 0;
    for (std::int32_t s = 1; s <= 60; ++s) PHASE_PARAMS(1, s, 1) = {0.0f, 0.0f, 0};
    PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 1.0f;
    INT_FILE_DATA(1, 1) = Int_File_Data_Type{};
    NREF_INT(1, 1) = 0;
    LCORR_HKL.Allocate({3, 8});
    for (auto* a : {&LCORR_LAMBDA, &LCORR_FLUX, &LCORR_ABS, &LCORR_EFF, &LCORR_EXT}) {
      a->Allocate({8});
      for (float& v : a->Elements()) v = -7.0f;  // a mark: not written
    }
    LAUE_SPECTRUM_POINTS(1) = 0;
  }
  void TearDown() override {
    DEALLOCATE_WORK_ARRAYS();
    for (auto* a : {&LCORR_LAMBDA, &LCORR_FLUX, &LCORR_ABS, &LCORR_EFF, &LCORR_EXT}) a->Release();
    LCORR_HKL.Release();
    LAUE_SPECTRUM_LAMBDA.Release();
    for (auto* a : {&UNIQ_HKL}) a->Release();
    UNIQ_STL.Release();
    UNIQ_USED.Release();
    UNIQ_KV.Release();
    UNIQ_F2.Release();
    NUNIQ(1) = 0;
    LAUE_COLUMN(1) = 0;
    N_LAUE_PHASES = 0;
    LAUE_SPECTRUM_POINTS(1) = 0;
    NPAR_REFINED = 0;
    RUN_ITEMS.Cry = 0;
  }
  /// Phase 1 as a crystal of two atoms in P 21 21 21 (neutron scattering lengths).
  static void Crystal_Phase() {
    auto& ph = Phase_Data_Set(1);
    Set_P212121_Symmetry(ph);
    Set_Two_Atoms();
  }
  /// A unique list of one column with the given rows (h, k, l) at sin(theta)/lambda 0.1, 0.2, ...
  static void Unique_List(const std::vector<std::array<std::int32_t, 3>>& rows) {
    const auto n = static_cast<std::int32_t>(rows.size());
    NEST = n + 2;
    N_LAUE_PHASES = 1;
    LAUE_COLUMN(1) = 1;
    NUNIQ(1) = n;
    UNIQ_HKL.Allocate({3, NEST, 1});
    UNIQ_STL.Allocate({NEST, 1});
    UNIQ_USED.Allocate({NEST, 1});
    UNIQ_KV.Allocate({NEST, 1});
    UNIQ_F2.Allocate({n, 1});
    for (std::int32_t j = 1; j <= n; ++j) {
      for (std::int32_t c = 1; c <= 3; ++c) UNIQ_HKL(c, j, 1) = rows[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(c - 1)];
      UNIQ_STL(j, 1) = 0.1f * static_cast<float>(j);
    }
  }
  static void Clear_Deriv() {
    for (float& v : DERIV.Elements()) v = 0.0f;
  }
  /// Observation w: 1/sin^2(theta) from d and lambda, the obliquity beta and its satellite number.
  static void Observation(std::int32_t w, float d, float lambda, float beta, std::int32_t ivk = 0) {
    REFS(w, Refl_Col::Inv_Sin2_Theta, 1) = 4.0f * (d / lambda) * (d / lambda);
    REFS(w, Refl_Col::Stl, 1) = 0.5f / d;
    REFS(w, Refl_Col::Wavelength, 1) = lambda;
    BETI(w, 1) = beta;
    IHKL(w, 1) = ivk;
  }
};

}  // namespace laue_test
