// intensity_store.cpp
// Facts of the reflection store shared by the integrated-intensity outputs: unpacking of
// the reflection codes, the scale factor of a reflection code, the slots of a phase, the
// per-phase file names and the header of the intensity files the program writes.
#include <algorithm>
#include <cstdlib>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/intensities/intensity_output.hpp"

namespace ks {

// Decodes packed reflection codes, turns codes into parameter slots, locates the slots of a phase
// and writes the opening lines of an intensity file. Each index is a byte offset by 128, so h k l
// = 1 2 3 is packed as 129*65536 + 130*256 + 131 = 8487555; the sign of the code is dropped before
// unpacking. The integer indices can then be passed to Real_Indices, which adds a propagation
// vector. The header goes to Int_File_Unit, which must already be connected because nothing here
// opens it.
std::array<std::int32_t, 3> Unpacked_Hkl(std::int32_t code) {
  const std::int64_t c = std::llabs(static_cast<std::int64_t>(code));
  return {static_cast<std::int32_t>((c / 65536) % 256 - 128), static_cast<std::int32_t>((c / 256) % 256 - 128),
          static_cast<std::int32_t>(c % 256 - 128)};
}

// The vector number ivk counts from 1; any value outside 1 to Nvk, zero included, returns the
// integer indices unshifted.
std::array<float, 3> Real_Indices(const Model_Type& model, std::int32_t phase, const std::array<std::int32_t, 3>& h,
                                  std::int32_t ivk) {
  std::array<float, 3> r{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  if (ivk < 1 || ivk > std::clamp(model.Phase_Data_Set(phase).Items.Nvk, 0, N_EQ)) return r;
  for (std::int32_t c = 1; c <= 3; ++c)
    r[static_cast<std::size_t>(c - 1)] += model.KVEC_PARAMS(phase, ivk, c).Value;
  return r;
}

// Only the magnitude of the code counts. Codes 0 and 1 share the main scale, -3 gives
// Scale_Factors[2], and a magnitude above 24 gives 0, which callers must treat as no slot.
std::int32_t Scale_Factor_Slot(std::int32_t code) {
  const std::int32_t c = std::abs(code);
  if (c <= 1) return Phase_Slot::Scale;
  if (c > 24) return 0;
  return Phase_Slot::Scale_Factors[static_cast<std::size_t>(c - 1)];
}

// Phases are stacked downwards from the top of the arrays. With MaxREFLX 1000 and counts of 30 and
// 20, phase 1 takes 971 to 1000 and phase 2 takes 951 to 970, and All is 50. An empty phase gets
// First one above Last, so a loop over its range does nothing.
Int_Range_Type Int_Reflection_Range(const Limits_Type& limits, const Model_Type& model,
                                    const Reflections_Type& reflections, std::int32_t pattern, std::int32_t phase) {
  Int_Range_Type r;
  std::int64_t before = 0, all = 0;
  for (std::int32_t k = 1; k <= std::clamp(model.NPHASE, 0, NPHT); ++k) {
    // Negative counts are taken as zero, and the sums run in 64 bits so that large counts cannot
    // overflow.
    const std::int64_t n = std::max(reflections.NREF_INT(k, pattern), 0);
    if (k < phase) before += n;
    all += n;
  }
  const std::int64_t own = phase >= 1 && phase <= NPHT ? std::max(reflections.NREF_INT(phase, pattern), 0) : 0;
  const std::int64_t t = std::max<std::int64_t>(0, std::int64_t{limits.MaxREFLX} - before - own);
  r.First = static_cast<std::int32_t>(t + 1);
  // The slots never reach beyond the arrays, whatever the counts say.
  r.Last = static_cast<std::int32_t>(std::min<std::int64_t>(t + own, limits.MaxREFLX));
  r.All = static_cast<std::int32_t>(std::min<std::int64_t>(all, limits.MaxREFLX));
  return r;
}

void Write_Int_File_Header(Model_Type& model, const Reflections_Type& reflections, std::int32_t pattern, std::int32_t phase, const std::string& format) {
  const auto& orientation = reflections.PHASE_ORIENTATION(phase);
  const auto& pp = model.Phase_Pattern_Data(phase, pattern).Items;
  const std::int32_t itypdata = reflections.INT_FILE_DATA(phase, pattern).Itypdata;
  const bool ub = orientation.UB_mat == 1;
  (void)orvl::Unit_Write(Int_File_Unit, "(A)", orvl::Trim_Text(model.RUN_ITEMS.Title));
  (void)orvl::Unit_Write(Int_File_Unit, "(A)", format);
  if (ub) {
    (void)orvl::Unit_Write(Int_File_Unit, "(A)", "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
    (void)orvl::Unit_Write(Int_File_Unit, "(F8.4,2I8,2F10.5,I5)", pp.Lambda, itypdata, Code_Number(pp.INT_DATA_TYPE),
                           model.RUN_ITEMS.Polarp, model.RUN_ITEMS.Polarm, 1);
    for (const auto& row : orientation.UB) (void)orvl::Unit_Write(Int_File_Unit, "(3F9.4)", row[0], row[1], row[2]);
  } else {
    (void)orvl::Unit_Write(Int_File_Unit, "(A)", "!  Lambda  Itypdata  iPow ");
    (void)orvl::Unit_Write(Int_File_Unit, "(F8.4,2I8)", pp.Lambda, itypdata, Code_Number(pp.INT_DATA_TYPE));
  }
  const std::int32_t nvk = std::clamp(model.Phase_Data_Set(phase).Items.Nvk, 0, N_EQ);
  // Without propagation vectors the header ends here, with no line holding a zero count.
  if (nvk == 0) return;
  (void)orvl::Unit_Write(Int_File_Unit, "(I5)", nvk);
  for (std::int32_t i = 1; i <= nvk; ++i)
    (void)orvl::Unit_Write(Int_File_Unit, "(I5,3F10.5)", i, model.KVEC_PARAMS(phase, i, 1).Value,
                           model.KVEC_PARAMS(phase, i, 2).Value, model.KVEC_PARAMS(phase, i, 3).Value);
}

}  // namespace ks
