// Work arrays, fixed tables and fixed-length texts: shapes, index values and slots.
#include "refinement/dims/work_array.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "refinement/main/tests/stop_test_support.hpp"

namespace ks {
namespace {

TEST(Work_Array, ColumnMajorWithIndexValuesAndLowerBounds) {
  Work_Array<float, 2> a;
  EXPECT_FALSE(a.Allocated());
  ASSERT_TRUE(a.Allocate({3, 4}));
  EXPECT_TRUE(a.Allocated());
  EXPECT_EQ(a.Size(), 12u);
  EXPECT_EQ(a.Bytes(), 48u);
  EXPECT_EQ(a.Upper(0), 3);
  EXPECT_EQ(a.Upper(1), 4);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 3; ++i) a(i, j) = static_cast<float>(10 * j + i);
  // First index fastest: slot j of the last index is one block.
  EXPECT_EQ(a.Data()[0], 11.0f);
  EXPECT_EQ(a.Data()[1], 12.0f);
  EXPECT_EQ(a.Data()[3], 21.0f);
  const auto slot3 = a.Slot(3);
  ASSERT_EQ(slot3.size(), 3u);
  EXPECT_EQ(slot3[0], 31.0f);
  EXPECT_EQ(slot3[2], 33.0f);
  EXPECT_EQ(a.Slot_Count(), 4);

  Work_Array<float, 1> v;
  ASSERT_TRUE(v.Allocate({6}, {0}));
  EXPECT_EQ(v.Lower(0), 0);
  EXPECT_EQ(v.Upper(0), 5);
  v(0) = 1.0f;
  v(5) = 2.0f;
  EXPECT_EQ(v.Data()[0], 1.0f);
  EXPECT_EQ(v.Data()[5], 2.0f);
}

TEST(Work_Array, NegativeExtentsGiveEmptyArrays) {
  Work_Array<std::int32_t, 2> a;
  ASSERT_TRUE(a.Allocate({-5, 3}));
  EXPECT_TRUE(a.Allocated());
  EXPECT_EQ(a.Extent(0), 0);
  EXPECT_EQ(a.Size(), 0u);
  EXPECT_EQ(a.Slot_Size(), 0u);
  a.Release();
  EXPECT_FALSE(a.Allocated());
  EXPECT_EQ(a.Bytes(), 0u);
}

TEST(Work_Array, SizesBeyondTheAddressSpaceAreRefused) {
  using A = Work_Array<float, 3>;
  const std::int64_t big = std::numeric_limits<std::int32_t>::max();
  EXPECT_FALSE(A::Bytes_For({big, big, big}).has_value());
  EXPECT_EQ(A::Bytes_For({big, 2, 1}).value(), static_cast<std::size_t>(big) * 8u);
  A a;
  ASSERT_TRUE(a.Allocate({2, 2, 2}));
  EXPECT_FALSE(a.Allocate({big, big, big}));
  EXPECT_FALSE(a.Allocated());  // a failed allocation leaves the array absent
}

TEST(Work_Array, ElementsStartZeroOrWithTheirDefaults) {
  Work_Array<double, 1> d;
  ASSERT_TRUE(d.Allocate({100000}));
  for (double x : d.Elements()) ASSERT_EQ(x, 0.0);
  Work_Array<std::complex<float>, 1> c;
  ASSERT_TRUE(c.Allocate({4}));
  EXPECT_EQ(c(4), std::complex<float>(0.0f, 0.0f));
  Work_Array<Fixed_Text<5>, 1> t;
  ASSERT_TRUE(t.Allocate({2}));
  EXPECT_EQ(t(2).View(), "     ");
}

TEST(Work_Array, ReallocationGivesFreshStorageAndSwapExchanges) {
  Work_Array<int, 1> a;
  ASSERT_TRUE(a.Allocate({3}));
  a(2) = 7;
  ASSERT_TRUE(a.Allocate({3}));
  EXPECT_EQ(a(2), 0);
  Work_Array<int, 1> b;
  ASSERT_TRUE(b.Allocate({5}));
  b(5) = 9;
  a.Swap(b);
  EXPECT_EQ(a.Extent(0), 5);
  EXPECT_EQ(a(5), 9);
  EXPECT_EQ(b.Extent(0), 3);
}

TEST(Fixed_Text, SetCutsOrPadsAndTextTrims) {
  Fixed_Text<6> t;
  EXPECT_EQ(t.View(), "      ");
  t.Set("Fe1");
  EXPECT_EQ(t.View(), "Fe1   ");
  EXPECT_EQ(t.Text(), "Fe1");
  t.Set("Oxygen12");
  EXPECT_EQ(t.View(), "Oxygen");
  t.Set("");
  EXPECT_EQ(t.Text(), "");
}

TEST(Fixed_Table, IndexValuesAndSlots) {
  auto t = std::make_unique<Fixed_Table<int, 2, 3, 4>>();
  (*t)(2, 3, 4) = 5;
  EXPECT_EQ(t->Elements.back(), 5);
  (*t)(1, 1, 2) = 8;
  EXPECT_EQ(t->Elements[6], 8);
  auto s = t->Slot(2);
  EXPECT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0], 8);
}

// Every index is checked in every build: one outside its dimension (below or above it, in
// any dimension, of an absent array, of a slot) stops the run naming the table and the
// indices, and never reaches storage.
TEST(Work_Array, AnIndexOutsideTheArrayStopsTheRunNamingIt) {
  Work_Array<float, 3> a("REFS");
  const auto last = [](const test::Stop_Type& s) { return s.Lines.empty() ? std::string() : s.Lines.back(); };
  EXPECT_EQ(last(test::Stop_With_Messages([&] { a(1, 1, 1) = 1.0f; })),
            " => Index outside its table: REFS(1,1,1), whose index 1 has no values");
  ASSERT_TRUE(a.Allocate({4, 6, 2}));
  const struct {
    std::int64_t i, j, k;
    const char* line;
  } cases[] = {
      {5, 1, 1, " => Index outside its table: REFS(5,1,1), whose index 1 runs from 1 to 4"},
      {0, 1, 1, " => Index outside its table: REFS(0,1,1), whose index 1 runs from 1 to 4"},
      {4, 7, 2, " => Index outside its table: REFS(4,7,2), whose index 2 runs from 1 to 6"},
      {1, 1, -3, " => Index outside its table: REFS(1,1,-3), whose index 3 runs from 1 to 2"},
  };
  for (const auto& c : cases) {
    const test::Stop_Type s = test::Stop_With_Messages([&] { (void)a(c.i, c.j, c.k); });
    EXPECT_TRUE(s.Stopped) << c.line;
    EXPECT_EQ(s.Status, 1);
    EXPECT_EQ(last(s), c.line);
    EXPECT_EQ(s.Messages, std::string(c.line) + "\n");  // written by the message rule
  }
  EXPECT_EQ(last(test::Stop_With_Messages([&] { (void)a.Slot(3); })),
            " => Index outside its table: REFS(:,:,3), whose index 3 runs from 1 to 2");
  // The bounds are those of the last allocation, lower bounds included; Swap keeps names.
  Work_Array<float, 1> v("VALX");
  ASSERT_TRUE(v.Allocate({3}, {0}));
  EXPECT_NO_THROW(v(0) = 1.0f);
  EXPECT_EQ(last(test::Stop_With_Messages([&] { (void)v(3); })), " => Index outside its table: VALX(3), whose index 1 runs from 0 to 2");
  Work_Array<float, 1> w("grown");
  ASSERT_TRUE(w.Allocate({5}));
  v.Swap(w);
  EXPECT_NO_THROW(v(5) = 2.0f);
  EXPECT_EQ(last(test::Stop_With_Messages([&] { (void)v(6); })), " => Index outside its table: VALX(6), whose index 1 runs from 1 to 5");
  EXPECT_STREQ(w.Name(), "grown");
}

TEST(Fixed_Table, AnIndexOutsideTheTableStopsTheRunNamingIt) {
  auto t = std::make_unique<Fixed_Table<int, 2, 3, 4>>("PHASE_PARAMS");
  const auto last = [](const test::Stop_Type& s) { return s.Lines.empty() ? std::string() : s.Lines.back(); };
  EXPECT_EQ(last(test::Stop_With_Messages([&] { (*t)(3, 1, 1) = 1; })),
            " => Index outside its table: PHASE_PARAMS(3,1,1), whose index 1 runs from 1 to 2");
  EXPECT_EQ(last(test::Stop_With_Messages([&] { (void)(*t)(1, 0, 1); })),
            " => Index outside its table: PHASE_PARAMS(1,0,1), whose index 2 runs from 1 to 3");
  EXPECT_EQ(last(test::Stop_With_Messages([&] { (void)t->Slot(5); })),
            " => Index outside its table: PHASE_PARAMS(:,:,5), whose index 3 runs from 1 to 4");
  for (int v : t->Elements) EXPECT_EQ(v, 0);  // nothing was written
  // A copy takes the elements; the table keeps its name.
  Fixed_Table<float, 2> a("a"), b("b");
  b(2) = 3.0f;
  a = b;
  EXPECT_EQ(a(2), 3.0f);
  EXPECT_STREQ(a.Name(), "a");
}

}  // namespace
}  // namespace ks
