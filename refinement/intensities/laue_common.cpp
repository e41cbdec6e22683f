// laue_common.cpp
// Helpers shared by the Laue routines: blocks of entries, indices, scale slots and the room of
// the correction list.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/intensities/laue_internal.hpp"

namespace ks::laue_detail {

// Supplies the Laue routines with slot ranges, unpacked indices, scattering vectors and scale
// slots, and manages the storage of the correction list. Phase_Block stacks the phases downwards
// from MaxREFLX, so counts of 30 and 20 in 1000 slots put phase 2 at 951 to 970, and an empty
// phase gets Last below First. Reserve_Correction_List has to succeed before entries are written,
// while Reset_Correction_List returns existing entries to neutral values without changing their
// number.
Block_Type Phase_Block(const Limits_Type& limits, const Reflections_Type& reflections, std::int32_t K, std::int32_t ph) {
  std::int64_t before = 0;
  for (std::int32_t i = 1; i < ph; ++i) before += std::max(reflections.NREF_INT(i, K), 0);
  const std::int64_t with = before + std::max(reflections.NREF_INT(ph, K), 0);
  Block_Type b;
  b.First = static_cast<std::int32_t>(std::max<std::int64_t>(0, limits.MaxREFLX - with) + 1);
  b.Last = static_cast<std::int32_t>(
      std::min<std::int64_t>(b.First + std::max(reflections.NREF_INT(ph, K), 0) - 1, limits.MaxREFLX));
  return b;
}

// Reverses a packing of one byte per index, each offset by 128; the sign of the code has no
// effect. The lowest byte holds l, so a byte of 131 there means l = 3.
std::array<std::int32_t, 3> Unpack(std::int32_t packed) {
  const std::int64_t c = std::llabs(static_cast<std::int64_t>(packed));
  return {static_cast<std::int32_t>((c / 65536) % 256) - 128, static_cast<std::int32_t>((c / 256) % 256) - 128,
          static_cast<std::int32_t>(c % 256) - 128};
}

// A kv outside 1 to Nvk leaves hkl unshifted; otherwise (1, 0, 0) with a vector of (0.5, 0, 0)
// becomes (1.5, 0, 0).
std::array<float, 3> Scattering_Vector(const Model_Type& model, std::int32_t ph, const std::array<std::int32_t, 3>& hkl,
                                       std::int32_t kv) {
  std::array<float, 3> H{static_cast<float>(hkl[0]), static_cast<float>(hkl[1]), static_cast<float>(hkl[2])};
  if (kv >= 1 && kv <= std::min(model.Phase_Data_Set(ph).Items.Nvk, N_EQ))
    for (std::int32_t i = 0; i < 3; ++i) H[static_cast<std::size_t>(i)] += model.KVEC_PARAMS(ph, kv, i + 1).Value;
  return H;
}

std::int32_t Scale_Slot(std::int32_t n) {
  // Zero counts as scale 1 and the sign is ignored; beyond 24 the result is 0, meaning no slot.
  const std::int32_t c = std::max(std::abs(n), 1);
  return c <= 24 ? Phase_Slot::Scale_Factors[static_cast<std::size_t>(c - 1)] : 0;
}

// Makes room for at least n entries and never shrinks the list. Entries already present keep their
// values and new ones start with factors of 1 and zero indices.
bool Reserve_Correction_List(Laue_Lists_Type& laue, std::int32_t n) {
  const std::int32_t have =
      laue.LCORR_FLUX.Allocated() ? static_cast<std::int32_t>(laue.LCORR_FLUX.Extent(0)) : 0;
  if (laue.LCORR_HKL.Allocated() && have >= n) return true;
  const std::int32_t size = std::max({n, have, 1});
  std::vector<float> lambda(static_cast<std::size_t>(size), 0.0f);
  std::vector<std::array<float, 4>> factors(static_cast<std::size_t>(size), {1.0f, 1.0f, 1.0f, 1.0f});
  std::vector<std::array<std::int32_t, 3>> hkl(static_cast<std::size_t>(size), {0, 0, 0});
  // The old entries are copied out before any array is allocated again, so they survive whatever
  // happens to the old storage.
  for (std::int32_t k = 1; k <= have && laue.LCORR_HKL.Allocated(); ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    lambda[i] = laue.LCORR_LAMBDA(k);
    factors[i] = {laue.LCORR_FLUX(k), laue.LCORR_ABS(k), laue.LCORR_EFF(k), laue.LCORR_EXT(k)};
    hkl[i] = {laue.LCORR_HKL(1, k), laue.LCORR_HKL(2, k), laue.LCORR_HKL(3, k)};
  }
  bool ok = laue.LCORR_HKL.Allocate({3, size});
  for (auto* a : {&laue.LCORR_LAMBDA, &laue.LCORR_FLUX, &laue.LCORR_ABS, &laue.LCORR_EFF,
                  &laue.LCORR_EXT})
    ok = a->Allocate({size}) && ok;
  if (!ok) return false;
  for (std::int32_t k = 1; k <= size; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    laue.LCORR_LAMBDA(k) = lambda[i];
    laue.LCORR_FLUX(k) = factors[i][0];
    laue.LCORR_ABS(k) = factors[i][1];
    laue.LCORR_EFF(k) = factors[i][2];
    laue.LCORR_EXT(k) = factors[i][3];
    for (std::int32_t c = 1; c <= 3; ++c) laue.LCORR_HKL(c, k) = hkl[i][static_cast<std::size_t>(c - 1)];
  }
  return true;
}

void Reset_Correction_List(Laue_Lists_Type& laue) {
  if (!laue.LCORR_FLUX.Allocated()) return;
  // LCORR_LAMBDA is not among the arrays reset, so the wavelengths stay.
  for (auto* a : {&laue.LCORR_FLUX, &laue.LCORR_ABS, &laue.LCORR_EFF, &laue.LCORR_EXT})
    for (float& v : a->Elements()) v = 1.0f;
  for (std::int32_t& v : laue.LCORR_HKL.Elements()) v = 0;
}

}  // namespace ks::laue_detail
