// profile_store.cpp
// Slots of the profile store and their operations; the peak and background tables.
#include "programs/zorvek/profiles/profile_store.hpp"

#include <utility>

namespace zv {

namespace {

// Implements the profile store's slot operations. Slot numbers start at 1 and pass through one
// range check that throws Zorvek_Fault before the vectors are indexed from 0. Sorting moves a
// slot's pattern and its info record as a pair through those checked accessors, so the two stay
// matched under one number. The peak and background tables are flat arrays, sorted in place
// through strided views that keep each entry's values together.
void Check_Slot(int32_t k, const char* table) {
  if (k < 1 || k > Max_Profiles)
    throw Zorvek_Fault(std::string("Fault: /vkz_profiles/") + table + " slot " + std::to_string(k) +
                       " is outside 1.." + std::to_string(Max_Profiles));
}

// Swapping with an empty temporary hands back the storage as well as the elements; clear() alone
// would keep the capacity.
template <class T>
void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

float& Kvector(Profile_Info_Type& info, int32_t c, int32_t j, int32_t p) {
  // With kvectors_max = 2, component 1 of vector 2 in phase 2 lands at 0 + 3 * (1 + 2 * 1) = 9.
  const std::size_t i = static_cast<std::size_t>((c - 1) + 3 * ((j - 1) + info.kvectors_max * (p - 1)));
  // The upper limit on p comes from the table's size, not from n_phases.
  if (c < 1 || c > 3 || j < 1 || j > info.kvectors_max || p < 1 || i >= info.kvectors.size())
    throw Zorvek_Fault("Fault: /vkz_profiles/kvectors index (" + std::to_string(c) + "," + std::to_string(j) +
                       "," + std::to_string(p) + ") is outside the table");
  return info.kvectors[i];
}

orvl::Diffraction_Pattern_Type& Slot_Pattern(Profile_Store_Type& store, int32_t k) {
  Check_Slot(k, "Profiles");
  return store.Profiles[static_cast<std::size_t>(k - 1)];
}

Profile_Info_Type& Slot_Info(Profile_Store_Type& store, int32_t k) {
  Check_Slot(k, "Profiles_Info");
  return store.Profiles_Info[static_cast<std::size_t>(k - 1)];
}

// The result is a proxy for one packed bit, so assigning to it writes into the table, even through
// an auto variable.
std::vector<bool>::reference Slot_Flag(std::vector<bool>& table, int32_t k) {
  Check_Slot(k, "flags");
  return table[static_cast<std::size_t>(k - 1)];
}

void Clear_Profile_Pattern(orvl::Diffraction_Pattern_Type& pat) {
  pat.title.clear();
  pat.scat_var.clear();
  pat.npts = 0;
  pat.xmin = pat.xmax = pat.ymin = pat.ymax = 0.0f;
  pat.scale = pat.monitor = pat.norm_monitor = pat.count_time = pat.step = 0.0f;
  pat.tsamp = pat.tset = 0.0f;
  pat.conv_const = {};
  pat.has_y = pat.has_ycalc = pat.has_bgr = pat.has_sigma = false;
  pat.alloc_x = pat.alloc_y = pat.alloc_ycalc = pat.alloc_bgr = pat.alloc_sigma = false;
  Release(pat.x);
  Release(pat.y);
  Release(pat.sigma);
  Release(pat.ycalc);
  Release(pat.bgr);
}

void Clear_Profile_Info(Profile_Info_Type& info) { info = Profile_Info_Type{}; }

void Copy_Profile_Pattern(const orvl::Diffraction_Pattern_Type& source, orvl::Diffraction_Pattern_Type& destination) {
  if (&source != &destination) destination = source;
}

void Copy_Profile_Info(const Profile_Info_Type& source, Profile_Info_Type& destination) {
  if (&source != &destination) destination = source;
}

void Swap_Profile_Pattern(orvl::Diffraction_Pattern_Type& a, orvl::Diffraction_Pattern_Type& b) { std::swap(a, b); }

void Swap_Profile_Info(Profile_Info_Type& a, Profile_Info_Type& b) { std::swap(a, b); }

void Sort_Profiles(Profile_Store_Type& store, int32_t order, std::span<float> keys) {
  const int32_t n = store.N_Profiles;
  if ((order != 1 && order != 2) || n <= 0) return;
  // Checked before the first exchange, so a short key list leaves the slots untouched.
  if (keys.size() < static_cast<std::size_t>(n))
    throw Zorvek_Fault("Fault: /vkz_profiles/Sort_Profiles " + std::to_string(keys.size()) + " keys for " +
                       std::to_string(n) + " profiles");
  for (int32_t pass = 0; pass < n; ++pass)
    for (int32_t k = 1; k < n; ++k) {
      float& a = keys[static_cast<std::size_t>(k - 1)];
      float& b = keys[static_cast<std::size_t>(k)];
      // Both comparisons are strict, so slots with equal keys keep their order. With order 1, keys
      // 3, 1, 2 become 1, 2, 3 in the first pass.
      if (order == 1 ? a > b : b > a) {
        Swap_Profile_Pattern(Slot_Pattern(store, k), Slot_Pattern(store, k + 1));
        Swap_Profile_Info(Slot_Info(store, k), Slot_Info(store, k + 1));
        // The caller's keys are reordered too, since later comparisons need each key beside its
        // slot.
        std::swap(a, b);
      }
    }
}

void Copy_Slot_Arrays_To_Pattern(Profile_Store_Type& store, orvl::Diffraction_Pattern_Type& pat) {
  const std::size_t m = pat.npts > 0 ? static_cast<std::size_t>(pat.npts) : 0;
  orvl::Diffraction_Pattern_Type& src = Slot_Pattern(store, store.N_Profiles);
  // The flags tested are those of pat, not of the source slot. A source shorter than npts is
  // padded with zeros, and building in t keeps this correct when pat is itself the newest slot.
  auto trim = [m](std::vector<float>& to, const std::vector<float>& from, bool present) {
    if (!present) return;
    std::vector<float> t(m, 0.0f);
    for (std::size_t i = 0; i < m && i < from.size(); ++i) t[i] = from[i];
    to = std::move(t);
  };
  trim(pat.x, src.x, pat.alloc_x);
  trim(pat.y, src.y, pat.alloc_y);
  trim(pat.ycalc, src.ycalc, pat.alloc_ycalc);
}

void Sort_Peaks(Peak_Tables_Type& t) {
  Sort_Points_With_Index(Strided<float>{t.Peaks.data(), 3}, Strided<float>{t.Peaks.data() + 1, 3}, t.N_Peaks,
                         Strided<float>{t.Peaks.data() + 2, 3});
}

void Sort_Bgr_Points(Peak_Tables_Type& t) {
  Sort_Points_With_Index(Strided<float>{t.Bgr_Points.data(), 2}, Strided<float>{t.Bgr_Points.data() + 1, 2},
                         t.N_Bgr_Points);
}

void Reset_Fit_Setup(Fit_Setup_Type& fit) {
  // Whether a final listing was ever written outlives the reset.
  const bool done = fit.Fit_Done;
  fit = Fit_Setup_Type{};
  fit.Fit_Done = done;
}

}  // namespace zv
