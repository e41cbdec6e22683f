// Work arrays, fixed tables and fixed-length texts: shapes, index values and slots.
#include "refinement/dims/work_array.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "refinement/messages/tests/stop_test_support.hpp"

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

// Large tables cost only the entries a run uses: plain values are zero pages, records are
// created a slot at a time. Both read as an array of value-initialised elements would.
using Large_Values = Fixed_Table<float, 16, 1800, 80>;  // the extents of a phase code table
static_assert(std::is_same_v<decltype(Large_Values::Elements), Zero_Page_Elements<float, 16 * 1800 * 80, 16 * 1800>>);
static_assert(std::is_same_v<decltype(Fixed_Table<float, 2, 3>::Elements), Inline_Elements<float, 6, 2>>);

struct Record {
  std::string Name = "none";
  std::array<float, 1000> Values{};
  bool operator==(const Record&) const = default;
};
using Large_Records = Fixed_Table<Record, 4, 30>;  // slots of 4 records, 30 slots
static_assert(std::is_same_v<decltype(Large_Records::Elements), Lazy_Elements<Record, 120, 4>>);
// Small records stay one array, however many.
struct Small_Record {
  std::string Label;
  std::array<char, 200> Items{};
};
static_assert(std::is_same_v<decltype(Fixed_Table<Small_Record, 1000>::Elements), Inline_Elements<Small_Record, 1000, 1>>);

TEST(Fixed_Table, LargeTableOfValuesStartsZeroAndResetsToZero) {
  auto t = std::make_unique<Large_Values>("PHASE_PARAMS");
  EXPECT_EQ((*t)(16, 1800, 80), 0.0f);
  (*t)(3, 7, 2) = 1.5f;
  (*t)(16, 1800, 80) = 2.5f;
  EXPECT_EQ(t->Elements[2 + 6 * 16 + 1 * 16 * 1800], 1.5f);  // storage order as for an array
  EXPECT_EQ(t->Slot(2)[2 + 6 * 16], 1.5f);
  const auto copy = std::make_unique<Large_Values>(*t);
  t->Reset();
  EXPECT_EQ((*t)(3, 7, 2), 0.0f);
  EXPECT_EQ((*t)(16, 1800, 80), 0.0f);
  EXPECT_EQ((*copy)(3, 7, 2), 1.5f);
  EXPECT_EQ((*copy)(16, 1800, 80), 2.5f);
  *t = *copy;
  EXPECT_EQ((*t)(16, 1800, 80), 2.5f);
  const auto last = [](const test::Stop_Type& s) { return s.Lines.empty() ? std::string() : s.Lines.back(); };
  EXPECT_EQ(last(test::Stop_With_Messages([&] { (void)(*t)(1, 1801, 1); })),
            " => Index outside its table: PHASE_PARAMS(1,1801,1), whose index 2 runs from 1 to 1800");
}

TEST(Fixed_Table, LargeTableOfRecordsCreatesOnlyTheSlotsUsed) {
  auto t = std::make_unique<Large_Records>("Phase_Data_Set");
  EXPECT_EQ(t->Elements.Slots_In_Use(), 0u);
  // An element read before any write is the record's initial value, and stays where it is.
  const Large_Records& c = *t;
  const Record& first = c(2, 5);
  EXPECT_EQ(first.Name, "none");
  (*t)(2, 5).Name = "Fe";
  EXPECT_EQ(&first, &(*t)(2, 5));
  EXPECT_EQ(first.Name, "Fe");
  EXPECT_EQ(t->Elements.Slots_In_Use(), 1u);
  // For_Every reaches the slots in use and those to come; only the first costs.
  t->For_Every([](Record& r) { r.Values[0] += 1.0f; });
  EXPECT_EQ(t->Elements.Slots_In_Use(), 1u);
  EXPECT_EQ((*t)(2, 5).Values[0], 1.0f);
  EXPECT_EQ((*t)(4, 30).Values[0], 1.0f);
  EXPECT_EQ((*t)(4, 30).Name, "none");
  EXPECT_EQ(t->Elements.Slots_In_Use(), 2u);
  // Slots are blocks of the last index; a copy takes everything.
  t->Slot(7)[3].Name = "O";
  EXPECT_EQ((*t)(4, 7).Name, "O");
  const auto copy = std::make_unique<Large_Records>(*t);
  std::vector<Record> all(t->Elements.begin(), t->Elements.end());
  ASSERT_EQ(all.size(), 120u);
  EXPECT_EQ(all[1 + 4 * 4].Name, "Fe");
  EXPECT_EQ(all[3 + 6 * 4].Name, "O");
  EXPECT_EQ(all[0].Values[0], 1.0f);
  // Reset: every record back to its initial value, the slots given back.
  t->Reset();
  EXPECT_EQ(t->Elements.Slots_In_Use(), 0u);
  EXPECT_EQ((*t)(2, 5), Record{});
  EXPECT_EQ((*copy)(2, 5).Name, "Fe");
  EXPECT_EQ((*copy)(1, 1).Values[0], 1.0f);
  t->Elements.fill((*copy)(4, 7));
  EXPECT_EQ((*t)(1, 30).Name, "O");
  const auto last = [](const test::Stop_Type& s) { return s.Lines.empty() ? std::string() : s.Lines.back(); };
  EXPECT_EQ(last(test::Stop_With_Messages([&] { (void)(*t)(5, 1); })),
            " => Index outside its table: Phase_Data_Set(5,1), whose index 1 runs from 1 to 4");
}

// Release_Slots gives up the slots chosen, which then hold the prototype's value again, and
// keeps the others as they are; a slot created later reuses a released record's storage.
TEST(Fixed_Table, ReleasedSlotsHoldThePrototypeAndTheirRecordsServeTheNextSlots) {
  auto t = std::make_unique<Large_Records>("Phase_Data_Set");
  (*t)(1, 2).Name = "Fe";
  (*t)(1, 3).Name = "keep";
  (*t)(4, 9).Values[999] = 5.0f;
  const Record* released = &(*t)(1, 2);
  ASSERT_EQ(t->Elements.Slots_In_Use(), 3u);
  t->Elements.Prototype().Name = "new";
  t->Elements.Release_Slots([](Record* slot) { return slot[0].Name != "keep"; });
  EXPECT_EQ(t->Elements.Slots_In_Use(), 1u);
  EXPECT_EQ((*t)(1, 3).Name, "keep");
  EXPECT_EQ((*t)(2, 3).Name, "none");  // a kept slot keeps all its records
  Record expected;
  expected.Name = "new";
  EXPECT_EQ((*t)(4, 9), expected);
  EXPECT_EQ((*t)(1, 2), expected);
  EXPECT_EQ((*t)(3, 30), expected);
  EXPECT_EQ(t->Elements.Slots_In_Use(), 4u);
  // The three slots created again took the storage of the two released ones and one more.
  const std::vector<const Record*> now{&(*t)(1, 2), &(*t)(1, 9), &(*t)(1, 30)};
  EXPECT_NE(std::find(now.begin(), now.end(), released), now.end());
  // A copy and Reset see nothing of the spares.
  const auto copy = std::make_unique<Large_Records>(*t);
  EXPECT_EQ(copy->Elements.Slots_In_Use(), 4u);
  EXPECT_EQ((*copy)(2, 20).Name, "new");
  t->Reset();
  EXPECT_EQ(t->Elements.Slots_In_Use(), 0u);
  EXPECT_EQ((*t)(1, 2), Record{});
  EXPECT_EQ((*t)(1, 3), Record{});
}

// Threads that read the same slot for the first time at once all get the one slot kept.
TEST(Fixed_Table, FirstUseOfASlotFromSeveralThreadsGivesOneSlot) {
  for (int round = 0; round < 20; ++round) {
    auto t = std::make_unique<Large_Records>();
    const Large_Records& c = *t;
    std::vector<const Record*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &c(3, 9); });
    for (auto& th : threads) th.join();
    for (const Record* r : seen) EXPECT_EQ(r, &(*t)(3, 9));
    EXPECT_EQ(t->Elements.Slots_In_Use(), 1u);
  }
}

// A large work array is zero pages too; Clear sets it back as a new allocation has it.
TEST(Work_Array, ClearSetsNumbersToZeroAndTextsToBlanks) {
  Work_Array<float, 2> a("RJAC");
  ASSERT_TRUE(a.Allocate({800, 800}));
  EXPECT_EQ(a(800, 800), 0.0f);
  a(1, 1) = 3.0f;
  a(800, 800) = 4.0f;
  a.Clear();
  EXPECT_EQ(a(1, 1), 0.0f);
  EXPECT_EQ(a(800, 800), 0.0f);
  Work_Array<std::int32_t, 1> small("ILI");
  ASSERT_TRUE(small.Allocate({5}));
  small(5) = 7;
  small.Clear();
  EXPECT_EQ(small(5), 0);
  Work_Array<Fixed_Text<60>, 2> texts("extraSXinfo");
  ASSERT_TRUE(texts.Allocate({2000, 2}));
  texts(2000, 2).Set("hkl");
  texts.Clear();
  EXPECT_EQ(texts(2000, 2).View(), std::string(60, ' '));
  Work_Array<float, 1> absent("VALX");
  absent.Clear();
  EXPECT_FALSE(absent.Allocated());
}

}  // namespace
}  // namespace ks
