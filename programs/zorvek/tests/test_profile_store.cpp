// Tests of the profile store, the peak tables and their sort.
#include <gtest/gtest.h>

#include "programs/zorvek/profiles/profile_store.hpp"

namespace {

using zv::Profile_Store_Type;

// Gives x, y and, on request, ycalc the same values, so a test can recognise an array by its
// length or by one element. Without with_ycalc both the array and its alloc flag stay unset.
orvl::Diffraction_Pattern_Type Pattern_With(std::vector<float> x, bool with_ycalc) {
  orvl::Diffraction_Pattern_Type p;
  p.npts = static_cast<int32_t>(x.size());
  p.x = x;
  p.y = x;
  p.alloc_x = p.alloc_y = true;
  if (with_ycalc) {
    p.ycalc = x;
    p.alloc_ycalc = true;
  }
  return p;
}

// The destination starts longer than the source and with a ycalc the source lacks, so a copy that
// only overwrote the arrays present in the source would leave a stale curve behind. Writing 99
// into the copy while the source still reads 1 shows that the two have separate storage.
TEST(ProfileStore, CopyTakesAbsenceOfArraysAndSharesNothing) {
  orvl::Diffraction_Pattern_Type src = Pattern_With({1, 2, 3}, false);
  orvl::Diffraction_Pattern_Type dst = Pattern_With({5, 6, 7, 8}, true);
  zv::Copy_Profile_Pattern(src, dst);
  EXPECT_FALSE(dst.alloc_ycalc);
  EXPECT_TRUE(dst.ycalc.empty());
  dst.x[0] = 99.0f;
  EXPECT_EQ(src.x[0], 1.0f);
}

TEST(ProfileStore, SortProfilesByKeysKeepsFlagsWithPositions) {
  Profile_Store_Type s;
  s.N_Profiles = 3;
  for (int32_t k = 1; k <= 3; ++k) zv::Slot_Info(s, k).file_name = "f" + std::to_string(k);
  zv::Slot_Flag(s.Profile_Shown, 1) = false;
  struct Case {
    int32_t order;
    std::vector<float> keys, sorted;
    std::vector<std::string> names;
  };
  // Order 1 sorts ascending and order 2 descending, while 7 leaves keys and slots as they are.
  // Keys 3, 1, 2 ascending bring the second file to the front: f2, f3, f1. With keys 2, 2, 1 the
  // tie keeps its earlier order, f1 before f2.
  for (const Case& c : {Case{1, {3, 1, 2}, {1, 2, 3}, {"f2", "f3", "f1"}}, Case{2, {3, 1, 2}, {3, 2, 1}, {"f1", "f3", "f2"}},
                        Case{1, {2, 2, 1}, {1, 2, 2}, {"f3", "f1", "f2"}}, Case{7, {3, 1, 2}, {3, 1, 2}, {"f1", "f2", "f3"}}}) {
    // The sort changes both the store and the keys, so each case works on fresh copies.
    Profile_Store_Type t = s;
    std::vector<float> keys = c.keys;
    zv::Sort_Profiles(t, c.order, keys);
    EXPECT_EQ(keys, c.sorted);
    for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(zv::Slot_Info(t, k).file_name, c.names[static_cast<std::size_t>(k - 1)]);
    EXPECT_FALSE(zv::Slot_Flag(t.Profile_Shown, 1));  // the flag stays with slot 1
  }
}

// Eight points are stored but npts says five: x and ycalc are cut to five, while bgr, filled here
// by hand, keeps its eight. Since p refers to the slot itself, the checks read the stored pattern.
TEST(ProfileStore, TrimGivesNewestSlotItsPointCount) {
  Profile_Store_Type s;
  s.N_Profiles = 1;
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(s, 1);
  p = Pattern_With({1, 2, 3, 4, 5, 6, 7, 8}, true);
  p.bgr = {9, 9, 9, 9, 9, 9, 9, 9};
  p.npts = 5;
  zv::Copy_Slot_Arrays_To_Pattern(s, p);
  EXPECT_EQ(p.x, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(p.ycalc.size(), 5u);
  EXPECT_EQ(p.bgr.size(), 8u);
}

// The limit at index 2 shows that old values are zeroed too, not just the counts that cover them.
TEST(ProfileStore, ClearInfoReleasesEverything) {
  zv::Profile_Info_Type info;
  info.n_reflections = 2;
  info.refl_position = {1, 2};
  info.n_excluded = 3;
  info.excl_max[2] = 5.0f;
  zv::Clear_Profile_Info(info);
  EXPECT_EQ(info.n_reflections, 0);
  EXPECT_EQ(info.n_excluded, 0);
  EXPECT_TRUE(info.refl_position.empty());
  EXPECT_EQ(info.excl_max[2], 0.0f);
}

// Slots are numbered from 1, so 0 is refused just like the number after Max_Profiles.
TEST(ProfileStore, SlotOutsideTheStoreIsAFault) {
  Profile_Store_Type s;
  EXPECT_THROW(zv::Slot_Pattern(s, 0), zv::Zorvek_Fault);
  EXPECT_THROW(zv::Slot_Info(s, zv::Max_Profiles + 1), zv::Zorvek_Fault);
}

// Peaks is one flat array, three values to a peak, ordered by the first of them. The two peaks at
// 10 keep their order, the one with second value 1 before the one with 4.
TEST(PeakTables, SortKeepsTriplesTogether) {
  zv::Peak_Tables_Type t;
  t.N_Peaks = 4;
  const float in[] = {30, 3, 0.3f, 10, 1, 0.1f, 20, 2, 0.2f, 10, 4, 0.4f};
  std::copy(std::begin(in), std::end(in), t.Peaks.begin());
  zv::Sort_Peaks(t);
  const float out[] = {10, 1, 0.1f, 10, 4, 0.4f, 20, 2, 0.2f, 30, 3, 0.3f};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.Peaks[static_cast<std::size_t>(i)], out[i]) << i;
  // With a single background point the sort has nothing to move, and the value at index 1 stays in
  // place.
  t.N_Bgr_Points = 1;
  t.Bgr_Points[0] = 5;
  t.Bgr_Points[1] = 6;
  zv::Sort_Bgr_Points(t);
  EXPECT_EQ(t.Bgr_Points[1], 6.0f);
}

}  // namespace
