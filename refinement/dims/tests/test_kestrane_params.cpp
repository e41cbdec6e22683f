// Parameter store: the dimension file, the work arrays and their byte count, the
// stop on an allocation failure, re-sizing the pattern slots, copying a pattern and
// copying a phase.
#include "refinement/dims/kestrane_params.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// ALLOCATED_BYTES starts from this figure in SetUp, so a test either adds the expected size of the
// work arrays to it or subtracts it again. It also shows in the stop message: 98469988 plus 69 *
// 100000 bytes of arrays gives the 105369988 that the allocation failure test expects.
constexpr std::int64_t Fixed_Array_Bytes = 98469988;

/// A phase slot as the store starts (kept on the heap: the record is large).
const Phase_Data_Type& Empty_Phase() {
  // Built on the first call and shared by all later ones. The reset copies it into each phase
  // slot, and the refusal tests compare a slot with it to show that a refused copy wrote nothing
  // there.
  static const auto phase = std::make_unique<Phase_Data_Type>();
  return *phase;
}

// Puts the fixed tables of the model back to their default values over their full extent, not just
// over the patterns and phases in use, because the marking helpers also write atom positions and
// pattern slots beyond the counts. The counts NPATTERNS and NPHASE are not touched here; the
// callers set them.
void Reset_Fixed_Tables() {
  Run_Type& run = test::Test_Run();
  static const auto pattern = std::make_unique<Pattern_Data_Type>();
  const Phase_Data_Type& phase = Empty_Phase();
  for (std::int32_t k = 1; k <= NPATT; ++k) run.Model.Pattern_Data_Set(k) = *pattern;
  for (std::int32_t k = 1; k <= NPHT; ++k) run.Model.Phase_Data_Set(k) = phase;
  for (auto& a : run.Model.Atom_Data_Set.Elements) a = Atom_Data_Type{};
  run.Model.Phase_Pattern_Data.Elements.fill({});
  run.Model.Atom_Pattern_Items.Elements.fill({});
  run.Model.NATM.Elements.fill(0);
  run.Model.GLOBAL_PARAMS.Elements.fill({});
  run.Model.PHASE_PARAMS.Elements.fill({});
  run.Model.KVEC_PARAMS.Elements.fill({});
  run.Model.ATOM_PARAMS.Elements.fill({});
}

// Fixture of the store tests. Each test runs in a directory of its own with the message unit
// connected to a log file there, so that the files it writes and the messages it causes can be
// checked exactly. SetUp also releases the work arrays and fixes the limits, so a test starts
// without work arrays and with a known byte count.
class Store_Test : public ::testing::Test {
 protected:
  // Bound when the fixture object is made. The free helper functions call Test_Run themselves and
  // get the same record, because it is kept for the whole of one test.
  Run_Type& run = test::Test_Run();
  fs::path old_cwd;
  fs::path dir;
  fs::path log;

  void SetUp() override {
    old_cwd = fs::current_path();
    // The process number and the test name keep tests that run at the same time in separate
    // processes out of each other's directories.
    dir = fs::temp_directory_path() / ("ks_dims_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "install");
    // READ_DIM_FILE is given no path, so the working directory decides which kestrane.dim it
    // finds. Relative names such as "kestrane.dim" in the tests land in this directory too.
    fs::current_path(dir / "work");
    ::unsetenv("KESTRANE");
    log = dir / "messages.log";
    // Replace empties a log that is already there. The unit number has to be the one given to
    // MESSAGE_UNIT below, or the messages would not reach the file that Messages() reads.
    ASSERT_EQ(orvl::Open_Unit(34, log.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
    run.Messages.MESSAGE_UNIT = 34;
    run.Limits.MaxPOINT = 70000;
    run.Limits.MaxREFLX = 20000;
    run.Limits.MaxPARAM = 800;
    run.Limits.MaxOVERL = 2024;
    // The value that MaxPARAM takes when no dimension file can be used. It is separate from the
    // 500 that an unreadable third line of an existing file gives.
    run.Limits.MaxPARAM_Default = 800;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 0;
    run.Limits.ALLOCATED_BYTES = Fixed_Array_Bytes;
    // With 0 the allocations are not held to a limit; the tests of allocation failure set a
    // positive number of bytes instead.
    run.Limits.Work_Storage_Limit = 0;
    // The arrays are released after the byte count was set above, and the tests still rely on the
    // count being Fixed_Array_Bytes when their body starts.
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    Reset_Fixed_Tables();
  }

  void TearDown() override {
    run.Messages.MESSAGE_UNIT = 6;
    orvl::Close_Unit(34);
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Limits.Work_Storage_Limit = 0;
    run.Limits.MaxPARAM_Default = 800;
    ::unsetenv("KESTRANE");
    // The working directory lies inside the directory to be removed, so the process goes back to
    // the old one first.
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }

  std::vector<std::string> Messages() {
    // Lines may still be held in the unit's buffer. Without the flush the file, which is read here
    // by its name, could lack the latest messages.
    orvl::Flush_Unit(34);
    std::vector<std::string> lines;
    EXPECT_TRUE(orvl::Read_Text_File(log.string(), lines));
    return lines;
  }

  static void Write_File(const fs::path& path, const std::string& content) {
    // Binary mode writes the bytes as given, so the case with CR LF line ends reaches the reader
    // with exactly those characters.
    std::ofstream out(path, std::ios::binary);
    out << content;
  }

  std::array<std::int32_t, 4> Limits() {
    // The order is that of the four lines of the dimension file, so an expected array reads like
    // the file.
    return {run.Limits.MaxPOINT, run.Limits.MaxREFLX, run.Limits.MaxPARAM, run.Limits.MaxOVERL};
  }

  /// Small limits for the tests of the per-pattern arrays.
  void Small_Store(std::int32_t patterns) {
    // The four limits differ from each other, so an array built with the wrong one gets a wrong
    // shape or byte count. The byte sums of the later tests use the same numbers, R = 5 for the
    // reflections and M = 7 for the points.
    run.Limits.MaxREFLX = 5;
    run.Limits.MaxPOINT = 7;
    run.Limits.MaxPARAM = 3;
    run.Limits.MaxOVERL = 2;
    run.Model.NPATTERNS = patterns;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  }
};

// ----------------------------------------------------------------------------
// Dimension file
// ----------------------------------------------------------------------------

// The two warnings of an unreadable line n, as the message unit receives them.
std::vector<std::string> Line_Warnings(int n) {
  // The blanks are part of the expected text: one after MaxPOINT and two after each of the others.
  // The array is indexed from n - 1, so n must be 1 to 4.
  static const char* names[] = {"MaxPOINT ", "MaxREFLX  ", "MaxPARAM  ", "MaxOVERL  "};
  // The third entry is 500 and not the 800 of MaxPARAM_Default: an existing file whose third line
  // cannot be read gives 500 whatever the default is.
  static const char* values[] = {"MaxPOINT = 70000", "MaxREFLX = 20000", "MaxPARAM = 500", "MaxOVERL = 2024"};
  return {std::string("=>       WARNING: error reading ") + names[n - 1] + "in file kestrane.dim",
          std::string(" =>                   Standard value ") + values[n - 1] + " adopted"};
}

// What a read without a usable file gives under the settings of SetUp; the 800 is
// MaxPARAM_Default.
const std::array<std::int32_t, 4> Standard_Limits{70000, 20000, 800, 2024};

TEST_F(Store_Test, NoDimensionFileGivesTheStandardLimitsSilently) {
  // A value that is not the standard one shows that the read itself sets the limit, and that the
  // result is not just what SetUp left. The second read, with KESTRANE naming a directory that
  // holds no dimension file, must be as silent as the first.
  run.Limits.MaxPOINT = 1;
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(Limits(), Standard_Limits);
  ::setenv("KESTRANE", (dir / "install").c_str(), 1);
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(Limits(), Standard_Limits);
  EXPECT_TRUE(Messages().empty());
  // The read must not leave unit 99 connected, and this is checked after successful and failed
  // reads alike.
  EXPECT_FALSE(orvl::Unit_Is_Connected(99));

  run.Limits.MaxPARAM_Default = 500;  // the control-file editor and builder
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(run.Limits.MaxPARAM, 500);
}

TEST_F(Store_Test, DimensionFileOfTheToolbarIsRead) {
  // The target is a relative name, so the copy lands in the test's working directory, where the
  // reader looks first.
  fs::copy_file(fs::path(ORVL_TEST_DATA) / "kestrane_toolbar.dim", "kestrane.dim");
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(Limits(), (std::array<std::int32_t, 4>{50000, 30000, 1000, 3000}));
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(orvl::Unit_Is_Connected(99));
}

TEST_F(Store_Test, InstallationDirectoryWithOrWithoutSeparator) {
  Write_File(dir / "install" / "kestrane.dim",
             "MaxPOINT = 11 ! a\nMaxREFLX = 12 ! b\nMaxPARAM = 13 ! c\nMaxOVERL = 14 ! d\n");
  const std::string base = (dir / "install").string();
  // One directory in four spellings: bare, with a slash, with a backslash and with trailing
  // blanks. Each has to lead to the same file.
  for (const std::string& value : {base, base + "/", base + "\\", base + "   "}) {
    // Clears what the former spelling read; otherwise a spelling that finds no file and changes
    // nothing could pass on the old 11.
    run.Limits.MaxPOINT = 0;
    ::setenv("KESTRANE", value.c_str(), 1);
    READ_DIM_FILE(run.Limits, run.Messages);
    EXPECT_EQ(Limits(), (std::array<std::int32_t, 4>{11, 12, 13, 14})) << value;
  }
  // The working directory wins over the installation directory.
  Write_File("kestrane.dim", "MaxPOINT = 21 ! a\nMaxREFLX = 22 ! b\nMaxPARAM = 23 ! c\nMaxOVERL = 24 ! d\n");
  // KESTRANE still names the installation directory here, so both files can be found and the 21 to
  // 24 show which one was taken.
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(Limits(), (std::array<std::int32_t, 4>{21, 22, 23, 24}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Store_Test, UnopenableFileGivesItsWarningsAndTheStandardLimits) {
  const std::vector<std::string> warnings{"=>       WARNING: error opening file kestrane.dim",
                                          " =>                   Standard dimensions are adopted"};
  // A directory of that name passes a check that the file exists but fails to open, which is a
  // different path from having no file at all: it warns, while the missing file is silent.
  fs::create_directory("kestrane.dim");  // exists, but cannot be opened as a file
  run.Limits.MaxPARAM = 7;
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(Limits(), Standard_Limits);
  EXPECT_EQ(Messages(), warnings);
  EXPECT_FALSE(orvl::Unit_Is_Connected(99));

  fs::remove("kestrane.dim");
  fs::create_directory(dir / "install" / "kestrane.dim");
  ::setenv("KESTRANE", (dir / "install").c_str(), 1);
  // In this failure MaxPARAM follows MaxPARAM_Default, first 800 and now 500, unlike the fixed 500
  // of an unreadable line.
  run.Limits.MaxPARAM_Default = 500;
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(Limits(), (std::array<std::int32_t, 4>{70000, 20000, 500, 2024}));
  // The log is not emptied between the two reads, so it holds two warnings from each.
  EXPECT_EQ(Messages().size(), 4u);
}

// One dimension file with the limits and warnings it must give. A line number listed as unreadable
// stands for two messages and for the standard value of that line's limit.
struct Dim_Case {
  const char* what;
  std::string content;
  std::array<std::int32_t, 4> limits;
  std::vector<int> unreadable;  // lines whose two warnings are written, in order
};

TEST_F(Store_Test, EachLineGivesItsLimitOrItsWarningsAndUnreadableValue) {
  // The key and "=" fill 10 columns, so 70 blanks put the value at column 81, where it is not
  // seen. The second line of that case uses 64 blanks, which puts 5000 in columns 75 to 78, where
  // it is still read.
  const std::string pad70(70, ' ');
  // The cases fix the reading rules: a line counts by its position and not by its key, the value
  // stands between "=" and "!", and a line without "!" is unreadable. The number must fit 32 bits,
  // so 2147483647 is taken and 99999999999 is not. Zero and negative values pass unchanged, and
  // lines missing at the end of the file are treated as unreadable ones.
  const std::vector<Dim_Case> cases = {
      {"all four lines", "MaxPOINT = 1000 ! a\nMaxREFLX = 2000 ! b\nMaxPARAM = 300 ! c\nMaxOVERL = 40 ! d\n",
       {1000, 2000, 300, 40}, {}},
      {"third line without \"!\"", "MaxPOINT = 1000 ! a\nMaxREFLX = 2000 ! b\nMaxPARAM = 1200\nMaxOVERL = 40 ! d\n",
       {1000, 2000, 500, 40}, {3}},
      {"any key text", "Zorro = 3000 ! x\nx=1!\n=2!\nabc def = 3 !\n", {3000, 1, 2, 3}, {}},
      {"lines go by position, not by key", "MaxREFLX = 5 ! r\nMaxPOINT = 6 ! p\nMaxOVERL = 7 ! o\nMaxPARAM = 8 ! q\n",
       {5, 6, 7, 8}, {}},
      {"a comment line first counts as line 1",
       "! dimensions\nMaxPOINT = 11 ! p\nMaxREFLX = 22 ! r\nMaxPARAM = 33 ! q\nMaxOVERL = 44 ! o\n",
       {70000, 11, 22, 33}, {1}},
      {"value beyond column 80", "MaxPOINT =" + pad70 + "5000 ! x\nMaxREFLX =" + std::string(64, ' ') + "5000 !\n" +
                                     "MaxPARAM = 3 ! q\nMaxOVERL = 4 ! o\n",
       {70000, 5000, 3, 4}, {1}},
      {"\"!\" before \"=\" or nothing between them",
       "MaxPOINT ! = 5000\nMaxREFLX = ! r\nMaxPARAM =    ! q\nMaxOVERL =!\n",
       {70000, 20000, 500, 2024}, {1, 2, 3, 4}},
      {"no integer first", "a = abc ! x\nb = 3.5 ! x\nc = 1e5 ! x\nd = 12abc ! x\n", {70000, 20000, 500, 2024},
       {1, 2, 3, 4}},
      {"beyond 32 bits", "a = 99999999999 ! x\nb = 2147483647 ! x\nc = -2147483649 ! x\nd = -2147483648 ! x\n",
       {70000, INT32_MAX, 500, INT32_MIN}, {1, 3}},
      {"null values", "a = , ! x\nb = / ! x\nc = 9 ! x\nd = 10 ! x\n", {70000, 20000, 9, 10}, {1, 2}},
      {"zero and negative values are taken", "a = 0 ! x\nb = -5 ! x\nc = +6 ! x\nd = 7, 8 ! x\n", {0, -5, 6, 7}, {}},
      {"no \"=\": the text before \"!\"", "5000 ! x\n  6000! y\nc = 1 = 2 ! z\nd = 3 ! w ! v\n",
       {5000, 6000, 1, 3}, {}},
      {"a file that ends early", "MaxPOINT = 100 ! a\nMaxREFLX = 200 ! b\n", {100, 200, 500, 2024}, {3, 4}},
      {"an empty file", "", {70000, 20000, 500, 2024}, {1, 2, 3, 4}},
      {"CR LF line ends and a fifth line", "a = 1 ! a\r\nb = 2 ! b\r\nc = 3 ! c\r\nd = 4 ! d\r\nshorten = x ! e\r\n",
       {1, 2, 3, 4}, {}},
  };
  for (const Dim_Case& c : cases) {
    run.Messages.MESSAGE_UNIT = 34;
    // Opening the log again with Replace drops the messages of the former case, so the comparison
    // below sees those of this case alone.
    ASSERT_EQ(orvl::Open_Unit(34, log.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
    Write_File("kestrane.dim", c.content);
    // A known value in all four limits keeps a result of the former case from passing as a result
    // of this one.
    run.Limits.MaxPOINT = run.Limits.MaxREFLX = run.Limits.MaxPARAM = run.Limits.MaxOVERL = 1;
    READ_DIM_FILE(run.Limits, run.Messages);
    EXPECT_EQ(Limits(), c.limits) << c.what;
    std::vector<std::string> expected;
    // The warnings come in the order of the lines, two for each, so the whole log can be compared
    // and an extra or missing message fails the case.
    for (int n : c.unreadable)
      for (const auto& w : Line_Warnings(n)) expected.push_back(w);
    EXPECT_EQ(Messages(), expected) << c.what;
    EXPECT_FALSE(orvl::Unit_Is_Connected(99)) << c.what;
  }
}

TEST_F(Store_Test, ChangedFileTakesEffectAtTheNextRead) {
  Write_File("kestrane.dim", "a = 10 ! x\nb = 20 ! x\nc = 30 ! x\nd = 40 ! x\n");
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(Limits(), (std::array<std::int32_t, 4>{10, 20, 30, 40}));
  // The second content differs in all four values, so a reader that kept the first result would
  // fail on each of them.
  Write_File("kestrane.dim", "a = 11 ! x\nb = 21 ! x\nc = 31 ! x\nd = 41 ! x\n");
  READ_DIM_FILE(run.Limits, run.Messages);
  EXPECT_EQ(Limits(), (std::array<std::int32_t, 4>{11, 21, 31, 41}));
}

// ----------------------------------------------------------------------------
// Work arrays
// ----------------------------------------------------------------------------

std::int64_t Counted_Bytes(std::int64_t P, std::int64_t R, std::int64_t M, std::int64_t O, std::int64_t N) {
  // VAR has two columns even for one pattern, so its term counts at least two patterns.
  const std::int64_t N2 = std::max<std::int64_t>(N, 2);
  // Expected bytes of one full allocation for P parameters, R reflections, M points, O overlaps
  // and N patterns. The term 4 * P * P is RJAC and 4 * O * P is DERSTO. The standard limits with
  // one pattern give 17128313 bytes. The sum has no constant term, so element 0 of VALX and SVALX
  // is not in the count.
  return 69 * P + 4 * P * P + 40 * P + 12 * O + 4 * O * P + 177 * R * N + 96 * R + 25 * N + 28 * M * N + 4 * M * N2;
}

TEST_F(Store_Test, StandardStoreHasTheShapesOfItsLimits) {
  READ_DIM_FILE(run.Limits, run.Messages);
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES, Fixed_Array_Bytes + Counted_Bytes(800, 20000, 70000, 2024, 1));
  int allocated = 0;
  // The visitor meets arrays of different element types, hence the generic lambda. It adds one for
  // each allocated array, so an array added to or dropped from the store changes the 54 below.
  For_Each_Work_Array(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, [&](std::string_view, const auto& a) { allocated += a.Allocated(); });
  EXPECT_EQ(allocated, 54);
  EXPECT_EQ(run.Lsq.RJAC.Extents(), (std::array<std::int64_t, 2>{800, 800}));
  EXPECT_EQ(run.Patterns.Y.Extents(), (std::array<std::int64_t, 2>{70000, 1}));
  EXPECT_EQ(run.Profile_Work.KR.Extents(), (std::array<std::int64_t, 2>{70000, 1}));
  EXPECT_EQ(run.Patterns.VAR.Extents(), (std::array<std::int64_t, 2>{70000, 2}));  // two columns even for one pattern
  // VALX runs from 0 to MaxPARAM and so has one element more than there are parameters; SVALX has
  // the same 801 elements.
  EXPECT_EQ(run.Lsq.VALX.Lower(0), 0);
  EXPECT_EQ(run.Lsq.VALX.Upper(0), 800);
  EXPECT_EQ(run.Lsq.SVALX.Size(), 801u);
  EXPECT_EQ(run.Lsq.SOLUC.Extents(), (std::array<std::int64_t, 2>{800, NSOL}));
  EXPECT_EQ(run.Lsq.DERSTO.Extents(), (std::array<std::int64_t, 2>{2024, 800}));
  EXPECT_EQ(run.Reflections.Code_ph.Extents(), (std::array<std::int64_t, 2>{20000, 80}));
  EXPECT_EQ(run.Profile_Work.Aux_Arr.Extents(), (std::array<std::int64_t, 2>{4, 20000}));
  EXPECT_EQ(run.Reflections.REFS.Extents(), (std::array<std::int64_t, 3>{20000, 6, 1}));
  EXPECT_EQ(run.Reflections.Mhv.Extents(), (std::array<std::int64_t, 3>{3, 20000, 1}));
  EXPECT_EQ(run.Lsq.NAMPAR(800).View(), std::string(20, ' '));
  EXPECT_EQ(run.Reflections.extraSXinfo(20000, 1).View(), std::string(60, ' '));
  const Weighting_Type w = run.Patterns.WGHT(1);
  EXPECT_FALSE(w.Refine);
  // The weighting records are not zero at the start: the first and the last coefficient have
  // values of their own, which a fresh allocation has to set.
  EXPECT_EQ(w.Coefficients, (std::array<float, 6>{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.33333334f}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Store_Test, AllocatingTwiceGivesFreshArraysOfTheSameShape) {
  Small_Store(3);
  EXPECT_EQ(run.Patterns.VAR.Slot_Count(), 3);
  EXPECT_EQ(run.Patterns.WGHT.Size(), 3u);
  // Values written before the second allocation; they must be gone after it, since allocating
  // again gives fresh arrays and does not keep the contents.
  run.Patterns.Y(7, 3) = 5.0f;
  run.Patterns.WGHT(2).Refine = true;
  const std::int64_t once = run.Limits.ALLOCATED_BYTES - Fixed_Array_Bytes;
  EXPECT_EQ(once, Counted_Bytes(3, 5, 7, 2, 3));
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  // The count is a running sum: allocating over existing arrays adds the full size again without
  // taking off the old one. For these limits one allocation is 4293 bytes, so the sum is 8586.
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES - Fixed_Array_Bytes, 2 * once);
  EXPECT_EQ(run.Patterns.Y.Extents(), (std::array<std::int64_t, 2>{7, 3}));
  EXPECT_EQ(run.Patterns.Y(7, 3), 0.0f);
  EXPECT_FALSE(run.Patterns.WGHT(2).Refine);
}

TEST_F(Store_Test, ReleaseLeavesEveryArrayAbsentAndWritesNothing) {
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);  // none allocated
  Small_Store(2);
  EXPECT_GT(Work_Storage_Bytes(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq), 0);
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  int allocated = 0;
  For_Each_Work_Array(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, [&](std::string_view, const auto& a) { allocated += a.Allocated(); });
  EXPECT_EQ(allocated, 0);
  EXPECT_EQ(Work_Storage_Bytes(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq), 0);
  // Releasing twice in a row, like releasing before the first allocation above, must do nothing
  // and give no message.
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Store_Test, ZeroAndNegativeLimitsGiveEmptyArrays) {
  run.Limits.MaxPARAM = -3;
  run.Limits.MaxREFLX = 0;
  run.Limits.MaxPOINT = -10;
  run.Limits.MaxOVERL = -1;
  run.Model.NPATTERNS = 2;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  // An array with an extent of zero or less counts as allocated but has no elements, so
  // Allocated() and Size() have to be asked separately.
  EXPECT_TRUE(run.Lsq.RJAC.Allocated());
  EXPECT_EQ(run.Lsq.RJAC.Size(), 0u);
  // With bounds 0 to -3 not even element 0 exists. With MaxPARAM = 0 further down the bounds are 0
  // to 0, which leaves one element.
  EXPECT_EQ(run.Lsq.VALX.Size(), 0u);
  EXPECT_EQ(run.Patterns.Y.Size(), 0u);
  EXPECT_EQ(run.Patterns.Y.Slot_Count(), 2);
  EXPECT_EQ(run.Patterns.WGHT.Size(), 2u);
  // The number of patterns is not reduced by the other limits, so the two weighting records of 25
  // bytes each are all that is counted.
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES, Fixed_Array_Bytes + 25 * 2);
  run.Limits.MaxPARAM = 0;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  EXPECT_EQ(run.Lsq.VALX.Size(), 1u);  // element 0 exists
}

TEST_F(Store_Test, SimulatedAnnealingGivesYTwoColumns) {
  Small_Store(4);
  const std::int64_t before = run.Limits.ALLOCATED_BYTES;
  ALLOC_Y_SIMANNEAL(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  EXPECT_EQ(run.Patterns.Y.Extents(), (std::array<std::int64_t, 2>{7, 2}));
  // The count falls by the size of the old Y, 7 points in 4 columns of 4 bytes, which is 112. The
  // two new columns do not show in the expected count.
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES, before - 16 * 7);
}

/// The lines of a stop, one per line.
std::string Joined(const std::vector<std::string>& lines) {
  // Each line gets its line end, the last one too, so that one regular expression can check the
  // order and the ends of several lines.
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST_F(Store_Test, AllocationFailureReportsTheBytesAndStops) {
  run.Limits.MaxPARAM = 100000;
  // The arrays before RJAC take 69 * 100000 = 6900000 bytes and fit the limit. RJAC would need 4 *
  // 100000 * 100000 bytes and does not, so it is the array named and the bytes reported are
  // 98469988 + 6900000.
  run.Limits.Work_Storage_Limit = 10000000;
  // Written as the run driver writes a stop that left its messages to it.
  const test::Stop_Type stop = test::Stop_Of([&] {
    try {
      ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    } catch (Fatal_Error& e) {
      // The messages must be written before the error goes on to Stop_Of, because the checks below
      // read them from the log. Rethrowing keeps the stop visible to Stop_Of, which returns its
      // status and lines.
      Write_Fatal_Error(run.Messages, e);
      throw;
    }
  });
  EXPECT_EQ(stop.Status, 1);
  const std::vector<std::string> lines = {" => Error allocating RJAC", " =>     Already allocated memory:  105369988 bytes",
                                          " =>     Deallocation of memory and stop proceeds"};
  EXPECT_EQ(stop.Lines, lines);
  // The messages are written, every unit is closed and every work array released.
  EXPECT_FALSE(orvl::Unit_Is_Connected(34));
  // The unit is closed by now, and the log is still complete: the stop wrote its lines before
  // closing.
  EXPECT_EQ(Messages(), lines);
  EXPECT_EQ(Work_Storage_Bytes(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq), 0);
}

TEST_F(Store_Test, LimitsBeyondTheMachineStopTheRunBeforeAllocating) {
  run.Limits.MaxPARAM = INT32_MAX;
  // The pattern below leaves open which array fails and how many bytes were counted before it. It
  // fixes the wording and that the stop comes as three lines.
  const test::Stop_Type params = test::Stop_With_Messages([&] { ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); });
  EXPECT_EQ(params.Status, 1);
  EXPECT_THAT(Joined(params.Lines), ::testing::MatchesRegex(" => Error allocating [A-Za-z_0-9]+\n =>     Already allocated "
                                                             "memory: +[0-9]+ bytes\n"
                                                             " =>     Deallocation of memory and stop proceeds\n"));
  // Back to a moderate number of parameters, so that the reflections and points, multiplied by 80
  // patterns, are what goes beyond the machine.
  run.Limits.MaxPARAM = 800;
  run.Limits.MaxREFLX = INT32_MAX;
  run.Limits.MaxPOINT = INT32_MAX;
  run.Model.NPATTERNS = 80;
  const test::Stop_Type points = test::Stop_With_Messages([&] { ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); });
  EXPECT_EQ(points.Status, 1);
  EXPECT_THAT(Joined(points.Lines), ::testing::StartsWith(" => Error allocating "));
  EXPECT_EQ(points.Messages, Joined(points.Lines));
}

TEST_F(Store_Test, ByteCountsOfSquareArraysDoNotOverflow) {
  // 4 P P passes 64 bits from P = 1518500250 on; the count saturates instead of wrapping.
  run.Limits.MaxPARAM = 1518500250;
  run.Limits.MaxOVERL = INT32_MAX;
  std::map<std::string, std::int64_t> counted;
  // The layout visitor hands over the byte count of each array without this test allocating
  // anything, which is what makes such limits testable.
  For_Each_Work_Array_Layout(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, [&](std::string_view name, auto&, const auto&, std::int64_t bytes,
                                            std::int64_t) { counted[std::string(name)] = bytes; });
  EXPECT_EQ(counted["RJAC"], INT64_MAX);
  EXPECT_EQ(counted["DERSTO"], INT64_MAX);
  // A linear array is still exact at this size: 6074001000 bytes, more than 32 bits hold, so the
  // count must be done in 64 bits.
  EXPECT_EQ(counted["VX"], 4 * std::int64_t{1518500250});
  run.Limits.MaxPARAM = 1518500249;  // the largest whose square still counts exactly
  For_Each_Work_Array_Layout(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, [&](std::string_view name, auto&, const auto&, std::int64_t bytes,
                                            std::int64_t) { counted[std::string(name)] = bytes; });
  EXPECT_EQ(counted["RJAC"], 4 * std::int64_t{1518500249} * 1518500249);
}

TEST_F(Store_Test, SimulatedAnnealingFailureStopsWithItsName) {
  Small_Store(1);
  // The limit is set to exactly what is in use, so the next request for storage has no byte left
  // and fails.
  run.Limits.Work_Storage_Limit = Work_Storage_Bytes(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  const test::Stop_Type stop = test::Stop_With_Messages([&] { ALLOC_Y_SIMANNEAL(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); });
  EXPECT_EQ(stop.Status, 1);
  // The message names Y_SimAnneal and not Y, so it tells this failure from one of the ordinary
  // allocation.
  EXPECT_THAT(Joined(stop.Lines), ::testing::StartsWith(" => Error allocating Y_SimAnneal\n"));
  EXPECT_THAT(Joined(stop.Lines), ::testing::ContainsRegex("\n =>     Already allocated memory: +[0-9]+ bytes\n"));
}

// ----------------------------------------------------------------------------
// Pattern slots of the work arrays
// ----------------------------------------------------------------------------

std::int64_t Code_Of(std::int64_t slot, std::size_t element) {
  // Slot 3, element 12 gives 300012. The codes stay distinct while a slot has fewer than 100000
  // elements, and up to slot 80 they stay near 8 million, below the 2^24 up to which a float holds
  // each integer exactly.
  return slot * 100000 + static_cast<std::int64_t>(element);
}
void Mark(float& x, std::int64_t c) { x = static_cast<float>(c); }
void Mark(std::int32_t& x, std::int64_t c) { x = static_cast<std::int32_t>(c); }
// The factor makes the stored value differ from the plain code, and Marked below has to use the
// same one.
void Mark(std::int64_t& x, std::int64_t c) { x = 3 * c; }
// A flag cannot hold the code, so it holds whether 3 divides it. As 100000 leaves 1 on division by
// 3, neighbouring slots get shifted patterns: element 2 is true in slot 1 (100002) and false in
// slot 2 (200002).
void Mark(bool& x, std::int64_t c) { x = c % 3 == 0; }
void Mark(Fixed_Text<60>& x, std::int64_t c) { x.Set(std::to_string(c)); }
bool Marked(const float& x, std::int64_t c) { return x == static_cast<float>(c); }
bool Marked(const std::int32_t& x, std::int64_t c) { return x == c; }
bool Marked(const std::int64_t& x, std::int64_t c) { return x == 3 * c; }
bool Marked(const bool& x, std::int64_t c) { return x == (c % 3 == 0); }
bool Marked(const Fixed_Text<60>& x, std::int64_t c) { return x.Text() == std::to_string(c); }

/// Every element of every slot of the thirty arrays holds a mark of its slot and position.
void Mark_Pattern_Arrays() {
  Run_Type& run = test::Test_Run();
  // The visit does not include WGHT and Mhv, so tests that care about those two set and check them
  // by hand.
  For_Each_Pattern_Array(run.Patterns, run.Reflections, run.Profile_Work, [](auto& a) {
    for (std::int64_t k = 1; k <= a.Slot_Count(); ++k) {
      auto s = a.Slot(k);
      for (std::size_t e = 0; e < s.size(); ++e) Mark(s[e], Code_Of(k, e));
    }
  });
}

/// Slot j of every array holds the marks of old slot from[j-1] (0: not checked); Y follows y_from.
void Expect_Pattern_Slots(const std::vector<std::int64_t>& from, const std::vector<std::int64_t>& y_from,
                          const std::vector<std::int64_t>& var_from) {
  Run_Type& run = test::Test_Run();
  int index = 0;
  For_Each_Pattern_Array(run.Patterns, run.Reflections, run.Profile_Work, [&](const auto& a) {
    ++index;
    // The arrays visited have different types, so their addresses are compared as plain pointers
    // to pick out Y and VAR. These two can have a number of slots that differs from the rest.
    const void* p = &a;
    const auto& f = p == static_cast<const void*>(&run.Patterns.Y)     ? y_from
                    : p == static_cast<const void*>(&run.Patterns.VAR) ? var_from
                                                                    : from;
    // The length of the list is the expected number of slots, even where its entries are 0. A
    // failure leaves just this call of the lambda, which also protects the reads below, and the
    // visit goes on with the next array.
    ASSERT_EQ(a.Slot_Count(), static_cast<std::int64_t>(f.size())) << "array " << index;
    int wrong = 0;
    for (std::size_t j = 0; j < f.size(); ++j) {
      if (f[j] == 0) continue;
      const auto s = a.Slot(static_cast<std::int64_t>(j + 1));
      // Mismatches are counted and reported once per array, so one misplaced slot does not print a
      // message for each element.
      for (std::size_t e = 0; e < s.size(); ++e) wrong += !Marked(s[e], Code_Of(f[j], e));
    }
    EXPECT_EQ(wrong, 0) << "array " << index;
  });
}

TEST_F(Store_Test, DecreaseWithOnePatternChangesNothing) {
  Small_Store(1);
  Mark_Pattern_Arrays();
  const std::int64_t bytes = run.Limits.ALLOCATED_BYTES;
  // Pattern 1 exists and 0 and 5 do not, yet the three calls give the same message: with one
  // pattern the count is refused before the number of the pattern is looked at.
  for (std::int32_t p : {1, 0, 5}) EXPECT_FALSE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, p));
  EXPECT_EQ(Messages(), std::vector<std::string>(
                            3, " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"));
  // VAR is listed with two slots because it is allocated with two even for a single pattern.
  Expect_Pattern_Slots({1}, {1}, {1, 2});
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES, bytes);
}

TEST_F(Store_Test, DecreaseRemovesOneSlotAndMovesTheOthersDown) {
  struct Case {
    std::int32_t patterns, p;
    std::vector<std::int64_t> from, y_from, var_from;
    std::int64_t bytes_less;
  };
  const std::int64_t R = 5, M = 7;
  // Each list gives, for the slots left, the old slot whose contents they must hold: {1, 3} after
  // removing 2 means that old slot 3 moved down. Going from three patterns to two frees 121 * 5 +
  // 28 * 7 = 801 bytes. From two to one it is 773, because Y keeps its two slots.
  const Case cases[] = {
      {3, 1, {2, 3}, {2, 3}, {2, 3}, 121 * R + 28 * M},
      {3, 2, {1, 3}, {1, 3}, {1, 3}, 121 * R + 28 * M},
      {3, 3, {1, 2}, {1, 2}, {1, 2}, 121 * R + 28 * M},
      {2, 1, {2}, {2, 2}, {2}, 121 * R + 24 * M},  // Y keeps a second slot: the old slot 2
      {2, 2, {1}, {1, 2}, {1}, 121 * R + 24 * M},
  };
  for (const Case& c : cases) {
    Small_Store(c.patterns);
    Mark_Pattern_Arrays();
    // Set in slot 1, which two of the cases remove, to show that DECREASE_PATTERNS leaves the
    // weighting records and Mhv as they are, both in number and in contents.
    run.Patterns.WGHT(1).Refine = true;
    run.Reflections.Mhv(3, 5, 1) = {1.0f, 2.0f};
    const std::int64_t bytes = run.Limits.ALLOCATED_BYTES;
    ASSERT_TRUE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, c.p));
    Expect_Pattern_Slots(c.from, c.y_from, c.var_from);
    EXPECT_EQ(bytes - run.Limits.ALLOCATED_BYTES, c.bytes_less);
    // The routine does not lower NPATTERNS; that is left to the caller.
    EXPECT_EQ(run.Model.NPATTERNS, c.patterns);
    EXPECT_EQ(run.Patterns.WGHT.Size(), static_cast<std::size_t>(c.patterns));
    EXPECT_TRUE(run.Patterns.WGHT(1).Refine);
    EXPECT_EQ(run.Reflections.Mhv.Slot_Count(), c.patterns);
    EXPECT_EQ(run.Reflections.Mhv(3, 5, 1), std::complex<float>(1.0f, 2.0f));
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Store_Test, DecreaseRefusesAPatternThatDoesNotExist) {
  Small_Store(3);
  Mark_Pattern_Arrays();
  // Both ends of the valid range 1 to 3 are tried. A refusal must come before a slot is moved,
  // which the unchanged marks confirm.
  EXPECT_FALSE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 0));
  EXPECT_FALSE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 4));
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            " => Error decreasing the number of Patterns. There is no Pattern #0",
                            " => Error decreasing the number of Patterns. There is no Pattern #4"}));
  Expect_Pattern_Slots({1, 2, 3}, {1, 2, 3}, {1, 2, 3});
}

TEST_F(Store_Test, IncreaseAppendsOneSlotBehindTheLastPattern) {
  struct Case {
    std::int32_t patterns;
    std::vector<std::int64_t> from, y_from, var_from;
    std::int64_t bytes_more;
  };
  const std::int64_t R = 5, M = 7;
  // A 0 stands for the appended slot, whose contents are not checked. Starting from one pattern
  // adds 24 * M and not 28 * M for the points, since VAR already had its second slot. The last
  // case, from 79 to 80, checks just the number of slots.
  const Case cases[] = {
      {1, {1, 0}, {1, 0}, {1, 0}, 121 * R + 24 * M},  // VAR's second slot is behind the last pattern
      {2, {1, 2, 0}, {1, 2, 0}, {1, 2, 0}, 121 * R + 28 * M},
      {0, {0}, {0, 0}, {0}, 121 * R + 24 * M},
      {79, {}, {}, {}, 121 * R + 28 * M},
  };
  for (const Case& c : cases) {
    Small_Store(c.patterns);
    Mark_Pattern_Arrays();
    const std::int64_t bytes = run.Limits.ALLOCATED_BYTES;
    ASSERT_TRUE(INCREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages));
    if (c.patterns == 79) {
      For_Each_Pattern_Array(run.Patterns, run.Reflections, run.Profile_Work, [](const auto& a) { EXPECT_EQ(a.Slot_Count(), 80); });
    } else {
      Expect_Pattern_Slots(c.from, c.y_from, c.var_from);
    }
    EXPECT_EQ(run.Limits.ALLOCATED_BYTES - bytes, c.bytes_more);
    // As with the decrease, the caller has to raise NPATTERNS; the weighting records do not grow
    // here either, which COPY_PATTERN does in addition.
    EXPECT_EQ(run.Model.NPATTERNS, c.patterns);
    EXPECT_EQ(run.Patterns.WGHT.Size(), static_cast<std::size_t>(c.patterns));
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Store_Test, IncreaseWithTheMaximumNumberOfPatternsChangesNothing) {
  Small_Store(NPATT);
  const std::int64_t bytes = run.Limits.ALLOCATED_BYTES;
  EXPECT_FALSE(INCREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages));
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            " => Error increasing the number of Patterns. You have the maximum possible!"});
  EXPECT_EQ(run.Patterns.Y.Slot_Count(), NPATT);
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES, bytes);
}

TEST_F(Store_Test, ByteCountOfTheStandardPatternSlots) {
  run.Model.NPATTERNS = 3;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  std::int64_t bytes = run.Limits.ALLOCATED_BYTES;
  ASSERT_TRUE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 2));
  // For the standard limits, 121 * 20000 + 28 * 70000 = 4380000 bytes per slot.
  EXPECT_EQ(bytes - run.Limits.ALLOCATED_BYTES, 4380000);
  // The resize leaves the count alone, so the test keeps it in step by hand before the next call.
  run.Model.NPATTERNS = 2;
  bytes = run.Limits.ALLOCATED_BYTES;
  ASSERT_TRUE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1));
  // One step of Y or VAR is missing between one and two patterns: 121 * 20000 + 24 * 70000 =
  // 4100000.
  EXPECT_EQ(bytes - run.Limits.ALLOCATED_BYTES, 4100000);
  run.Model.NPATTERNS = 1;
  bytes = run.Limits.ALLOCATED_BYTES;
  ASSERT_TRUE(INCREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages));
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES - bytes, 4100000);
  run.Model.NPATTERNS = 2;
  bytes = run.Limits.ALLOCATED_BYTES;
  ASSERT_TRUE(INCREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages));
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES - bytes, 4380000);
}

TEST_F(Store_Test, ResizeWithoutStorageLeavesTheArraysAsTheyWere) {
  Small_Store(2);
  Mark_Pattern_Arrays();
  const std::int64_t bytes = run.Limits.ALLOCATED_BYTES;
  // Sixteen spare bytes are too few for the new arrays. The decrease fails as well, because it
  // also asks for new storage, and after either failure the old arrays are whole.
  run.Limits.Work_Storage_Limit = Work_Storage_Bytes(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq) + 16;
  EXPECT_FALSE(INCREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages));
  EXPECT_FALSE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1));
  EXPECT_EQ(Messages(), std::vector<std::string>(2, " => Error Allocating the incremented Pattern Arrays"));
  Expect_Pattern_Slots({1, 2}, {1, 2}, {1, 2});
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES, bytes);
}

TEST_F(Store_Test, ResizeWithoutArraysIsRefused) {
  // The count says two patterns while no array is allocated. Both routines must refuse with one
  // message each and must not allocate anything.
  run.Model.NPATTERNS = 2;
  EXPECT_FALSE(INCREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages));
  EXPECT_FALSE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1));
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_FALSE(run.Patterns.Y.Allocated());
}

// ----------------------------------------------------------------------------
// Copying a pattern
// ----------------------------------------------------------------------------

/// Gives the fixed per-pattern tables distinct contents in slots 1..n.
void Mark_Fixed_Pattern_Slots(std::int32_t n) {
  // The values are built from the slot numbers, so that a copy from the wrong pattern or phase
  // shows. Phase 7 in pattern 2, for example, gets 702.
  Run_Type& run = test::Test_Run();
  for (std::int32_t k = 1; k <= n; ++k) {
    Pattern_Data_Type& d = run.Model.Pattern_Data_Set(k);
    d.Data_File = "run" + std::to_string(k);
    d.Data_File_Ext = ".dat";
    d.Resolution_File = "instrument" + std::to_string(k) + ".irf";
    d.Items.Job = static_cast<Data_Job>(k * 1000);
    d.Items.Thmax = 0.25f * static_cast<float>(k);
    d.Items.Reserved.back() = k * 1000 + 106;
    d.Background_Position[IBACP] = 0.5f * static_cast<float>(k);
    // Like the last element of Reserved above, this is the far corner of the table, where a copy
    // that stops short would be noticed.
    d.Scattering_Table_Y[N_SPE - 1][N_FORM - 1] = static_cast<float>(k);
    d.Add_Profile_Codes[9] = "code" + std::to_string(k);
    for (std::int32_t slot = 1; slot <= NGL; ++slot)
      run.Model.GLOBAL_PARAMS(slot, k) = {static_cast<float>(slot), static_cast<float>(k) + 0.5f, k};
    for (std::int32_t ph = 1; ph <= NPHT; ++ph) {
      Phase_Pattern_Type& pp = run.Model.Phase_Pattern_Data(ph, k);
      pp.Items.Reserved.back() = 100 * ph + k;
      pp.PO_Axis[0][0] = 0.25f * static_cast<float>(100 * ph + k);  // "Pr1" of the phase in the pattern
      pp.Pattern_Cell[5] = -static_cast<float>(100 * ph + k);
      pp.Vector[2].I = 7 * (100 * ph + k);
      for (std::int32_t slot = 1; slot <= MPAR; ++slot)
        run.Model.PHASE_PARAMS(ph, slot, k) = {static_cast<float>(slot), static_cast<float>(ph), k};
    }
    for (std::int32_t a = 1; a <= NATS; ++a)
      for (std::int32_t j = 1; j <= 2; ++j) run.Model.Atom_Pattern_Items(a, j, k).I = 1000 * a + 100 * j + k;
  }
}

/// Slot `to` of every fixed per-pattern table equals slot `from`.
void Expect_Fixed_Pattern_Copy(std::int32_t to, std::int32_t from) {
  Run_Type& run = test::Test_Run();
  // The record is compared as a whole first; the three file names are then compared one by one, so
  // that a failure prints the texts.
  EXPECT_TRUE(run.Model.Pattern_Data_Set(to) == run.Model.Pattern_Data_Set(from));
  EXPECT_EQ(run.Model.Pattern_Data_Set(to).Data_File, run.Model.Pattern_Data_Set(from).Data_File);
  EXPECT_EQ(run.Model.Pattern_Data_Set(to).Data_File_Ext, run.Model.Pattern_Data_Set(from).Data_File_Ext);
  EXPECT_EQ(run.Model.Pattern_Data_Set(to).Resolution_File, run.Model.Pattern_Data_Set(from).Resolution_File);
  int wrong = 0;
  for (std::int32_t slot = 1; slot <= NGL; ++slot)
    wrong += !(run.Model.GLOBAL_PARAMS(slot, to) == run.Model.GLOBAL_PARAMS(slot, from));
  for (std::int32_t ph = 1; ph <= NPHT; ++ph) {
    wrong += !(run.Model.Phase_Pattern_Data(ph, to) == run.Model.Phase_Pattern_Data(ph, from));
    for (std::int32_t slot = 1; slot <= MPAR; ++slot)
      wrong += !(run.Model.PHASE_PARAMS(ph, slot, to) == run.Model.PHASE_PARAMS(ph, slot, from));
  }
  for (std::int32_t a = 1; a <= NATS; ++a)
    for (std::int32_t j = 1; j <= 2; ++j)
      wrong += !(run.Model.Atom_Pattern_Items(a, j, to) == run.Model.Atom_Pattern_Items(a, j, from));
  EXPECT_EQ(wrong, 0);
}

TEST_F(Store_Test, CopyPatternFillsTheSlotBehindTheLastPattern) {
  Small_Store(3);
  Mark_Pattern_Arrays();
  Mark_Fixed_Pattern_Slots(3);
  run.Patterns.WGHT(2).Refine = true;
  run.Patterns.WGHT(2).Coefficients[5] = 7.0f;
  run.Reflections.Mhv(3, 5, 2) = {4.0f, 5.0f};
  // Slots 1 and 3 are the neighbours in use and slot 5 is the one behind the new slot 4. The
  // copies show afterwards that none of them was touched.
  const auto slot1 = std::make_unique<Pattern_Data_Type>(run.Model.Pattern_Data_Set(1));
  const auto slot3 = std::make_unique<Pattern_Data_Type>(run.Model.Pattern_Data_Set(3));
  const auto slot5 = std::make_unique<Pattern_Data_Type>(run.Model.Pattern_Data_Set(5));
  const auto phase_params =
      std::make_unique<std::remove_reference_t<decltype(run.Model.PHASE_PARAMS)>>(run.Model.PHASE_PARAMS);
  const std::int64_t bytes = run.Limits.ALLOCATED_BYTES;

  ASSERT_TRUE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 2));
  // The copy goes to slot NPATTERNS + 1, but the count itself stays at 3 until the caller raises
  // it.
  EXPECT_EQ(run.Model.NPATTERNS, 3);
  Expect_Fixed_Pattern_Copy(4, 2);
  // The per-pattern items of each phase ("Pr1" and the others) follow the pattern.
  EXPECT_EQ(run.Model.Phase_Pattern_Data(7, 4).PO_Axis[0][0], 0.25f * 702.0f);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(7, 4).Pattern_Cell[5], -702.0f);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(7, 4).Vector[2].I, 7 * 702);
  EXPECT_EQ(run.Model.Pattern_Data_Set(4).Data_File, "run2");
  EXPECT_TRUE(run.Model.Pattern_Data_Set(1) == *slot1);
  EXPECT_TRUE(run.Model.Pattern_Data_Set(3) == *slot3);
  EXPECT_TRUE(run.Model.Pattern_Data_Set(5) == *slot5);
  int changed = 0;
  // Compares the patterns in use with the snapshot, the source included, so the copy may write
  // nowhere but in slot 4.
  for (std::int32_t pattern = 1; pattern <= 3; ++pattern)
    for (std::int32_t slot = 1; slot <= MPAR; ++slot)
      for (std::int32_t ph = 1; ph <= NPHT; ++ph)
        changed += !(run.Model.PHASE_PARAMS(ph, slot, pattern) == (*phase_params)(ph, slot, pattern));
  EXPECT_EQ(changed, 0);
  Expect_Pattern_Slots({1, 2, 3, 2}, {1, 2, 3, 2}, {1, 2, 3, 2});
  // The weighting records and Mhv get the new slot too, with the source's values.
  ASSERT_EQ(run.Patterns.WGHT.Size(), 4u);
  EXPECT_TRUE(run.Patterns.WGHT(4).Refine);
  EXPECT_EQ(run.Patterns.WGHT(4).Coefficients[5], 7.0f);
  ASSERT_EQ(run.Reflections.Mhv.Slot_Count(), 4);
  EXPECT_EQ(run.Reflections.Mhv(3, 5, 4), std::complex<float>(4.0f, 5.0f));
  // The sum is 886 bytes: 801 for the slot of the pattern arrays, as for an increase from two or
  // more patterns, then 25 for the weighting record and 60 for the slot of Mhv.
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES - bytes, 121 * 5 + 28 * 7 + 25 + 12 * 5);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Store_Test, CopyOfTheOnlyPattern) {
  Small_Store(1);
  Mark_Pattern_Arrays();
  Mark_Fixed_Pattern_Slots(1);
  ASSERT_TRUE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1));
  Expect_Fixed_Pattern_Copy(2, 1);
  // VAR's second slot was there before the copy and unused; it must now hold the marks of pattern
  // 1 like the other arrays.
  Expect_Pattern_Slots({1, 1}, {1, 1}, {1, 1});
  EXPECT_EQ(run.Patterns.WGHT.Size(), 2u);
}

TEST_F(Store_Test, CopyPatternUpToTheMaximumNumberOfPatterns) {
  Small_Store(79);
  Mark_Fixed_Pattern_Slots(79);
  ASSERT_TRUE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 79));
  Expect_Fixed_Pattern_Copy(80, 79);
  EXPECT_EQ(run.Patterns.Y.Slot_Count(), 80);

  // Now the store is full, so there is no slot 81 to copy to. The call has to refuse before it
  // writes, and the whole table is compared with its copy, the marked slot 80 included.
  run.Model.NPATTERNS = 80;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.Pattern_Data_Set(80).Data_File = "last";
  const auto fixed =
      std::make_unique<std::remove_reference_t<decltype(run.Model.Pattern_Data_Set)>>(run.Model.Pattern_Data_Set);
  EXPECT_FALSE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1));
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            " => Error copying the Pattern. You already have the maximum number of patterns allowed!"});
  for (std::int32_t k = 1; k <= NPATT; ++k) EXPECT_TRUE(run.Model.Pattern_Data_Set(k) == (*fixed)(k));
  EXPECT_EQ(run.Patterns.Y.Slot_Count(), 80);
}

TEST_F(Store_Test, CopyPatternRefusesAPatternThatDoesNotExist) {
  Small_Store(3);
  Mark_Fixed_Pattern_Slots(3);
  EXPECT_FALSE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 0));
  EXPECT_FALSE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 4));
  EXPECT_EQ(Messages(), (std::vector<std::string>{" => Error copying the Pattern. There is no Pattern #0",
                                                  " => Error copying the Pattern. There is no Pattern #4"}));
  // Slot 4 is where the copy would have gone; it must still be a default record.
  EXPECT_TRUE(run.Model.Pattern_Data_Set(4) == Pattern_Data_Type{});
  EXPECT_EQ(run.Patterns.Y.Slot_Count(), 3);
}

TEST_F(Store_Test, CopyPatternWithoutStorageForTheNewSlot) {
  Small_Store(2);
  Mark_Pattern_Arrays();
  Mark_Fixed_Pattern_Slots(2);
  run.Limits.Work_Storage_Limit = Work_Storage_Bytes(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq) + 16;
  EXPECT_FALSE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1));
  EXPECT_EQ(Messages(), std::vector<std::string>{" => Error Allocating the incremented Pattern Arrays"});
  Expect_Fixed_Pattern_Copy(3, 1);  // the fixed tables are copied before the arrays grow
  // The failed growth leaves the work arrays with their two slots, so after such a failure the
  // fixed tables have a third pattern that the arrays lack.
  Expect_Pattern_Slots({1, 2}, {1, 2}, {1, 2});
}

// A caller that raised NPATTERNS without growing the arrays (or after a failed grow):
// the operations keep what exists and never touch a slot that does not.
TEST_F(Store_Test, CountAboveTheSlotsOfTheArraysKeepsWhatExists) {
  Small_Store(2);
  Mark_Pattern_Arrays();
  // NPATTERNS says four and the arrays have two slots. Removing pattern 4 must leave three slots:
  // the first two keep their contents and the third had no source, so it is not checked.
  run.Model.NPATTERNS = 4;
  ASSERT_TRUE(DECREASE_PATTERNS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 4));
  Expect_Pattern_Slots({1, 2, 0}, {1, 2, 0}, {1, 2, 0});

  Small_Store(2);
  Mark_Pattern_Arrays();
  Mark_Fixed_Pattern_Slots(2);
  // Copying pattern 2 with a count of three fills slot 4, and slot 3 comes into being on the way
  // without contents to check.
  run.Model.NPATTERNS = 3;
  ASSERT_TRUE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 2));
  Expect_Pattern_Slots({1, 2, 0, 2}, {1, 2, 0, 2}, {1, 2, 0, 2});
  EXPECT_EQ(run.Patterns.WGHT.Size(), 4u);
  EXPECT_EQ(run.Reflections.Mhv.Slot_Count(), 4);

  Small_Store(2);
  Mark_Pattern_Arrays();
  run.Model.NPATTERNS = 3;
  ASSERT_TRUE(COPY_PATTERN(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 3));  // the source slot exists in no array: nothing to copy from
  Expect_Pattern_Slots({1, 2, 0, 0}, {1, 2, 0, 0}, {1, 2, 0, 0});
  EXPECT_TRUE(Messages().empty());
}

// ----------------------------------------------------------------------------
// Copying a phase
// ----------------------------------------------------------------------------

/// Gives phases 1..NPHASE, their per-phase tables and every atom position distinct contents.
void Mark_Phases(const std::vector<std::int32_t>& atoms) {
  Run_Type& run = test::Test_Run();
  // A test may call this several times, so the phases and atoms of an earlier call, and what was
  // copied since, are cleared first.
  Reset_Fixed_Tables();
  run.Model.NPHASE = static_cast<std::int32_t>(atoms.size());
  for (std::int32_t k = 1; k <= run.Model.NPHASE; ++k) {
    // The atoms of the phases follow each other in the atom table, so these counts alone decide
    // where a phase's atoms begin. With {5, 6, 7}, phase 2 has atoms 6 to 11.
    run.Model.NATM(k) = atoms[static_cast<std::size_t>(k - 1)];
    Phase_Data_Type& d = run.Model.Phase_Data_Set(k);
    d.Name = "Phase " + std::to_string(k);
    d.Items.Reserved.back() = k;
    d.Symmetry_Lines[7679] = "line of phase " + std::to_string(k);
    d.Soft_Angle[NCONST - 1].Label[2] = "O" + std::to_string(k);
    d.Anion_Names[29] = "O" + std::to_string(k);
    d.Operator_Matrices[3][N_EQ - 1][7].R = static_cast<float>(k);
    d.Flag = k % 2 == 1;
    // Real space groups and cells fill the lists inside the record, so the tests can check that a
    // copied phase has lists of its own.
    orvl::Set_SpaceGroup(k == 1 ? "P 21/c" : "F d -3 m", d.Space_Group);
    orvl::Set_Cell_Metrics({5.0f + k, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, d.Cell);
    for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern) {
      Phase_Pattern_Type& pp = run.Model.Phase_Pattern_Data(k, pattern);
      pp.Items.Contribution = 100 * k + pattern;
      pp.PO_Axis[0][2] = 0.5f * static_cast<float>(100 * k + pattern);  // "Pr3" of the phase in the pattern
      pp.Pattern_Cell[0] = -static_cast<float>(100 * k + pattern);
      pp.Vector[1].I = 3 * (100 * k + pattern);
      // Marks every seventh slot; those between keep the default values of the reset, and the
      // comparison covers them too.
      for (std::int32_t slot = 1; slot <= MPAR; slot += 7)
        run.Model.PHASE_PARAMS(k, slot, pattern) = {static_cast<float>(slot), static_cast<float>(pattern), k};
    }
    for (std::int32_t v = 1; v <= N_EQ; ++v)
      for (std::int32_t c = 1; c <= 3; ++c)
        run.Model.KVEC_PARAMS(k, v, c) = {static_cast<float>(v), static_cast<float>(c), k};
  }
  // All atom positions are marked, also those behind the last phase, so that a write past the
  // copied atoms changes a known value.
  for (std::int32_t a = 1; a <= NATS; ++a) {
    run.Model.Atom_Data_Set(a).Label = "A" + std::to_string(a);
    run.Model.Atom_Data_Set(a).Items.Reserved.back() = a;
    for (std::int32_t j = 1; j <= NAT_P; ++j)
      run.Model.ATOM_PARAMS(a, j) = {static_cast<float>(a), static_cast<float>(j), 100 * a + j};
    for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern)
      for (std::int32_t j = 1; j <= 2; ++j)
        run.Model.Atom_Pattern_Items(a, j, pattern).I = 1000 * a + 100 * j + pattern;
  }
}

/// The atom tables as they were, to compare against.
struct Atom_Snapshot {
  using Data = std::remove_reference_t<decltype(Model_Type::Atom_Data_Set)>;
  using Params = std::remove_reference_t<decltype(Model_Type::ATOM_PARAMS)>;
  using Items = std::remove_reference_t<decltype(Model_Type::Atom_Pattern_Items)>;
  // The members copy the tables when the object is made, so a snapshot has to be taken after
  // Mark_Phases and before the call to be tested.
  std::unique_ptr<Data> data = std::make_unique<Data>(test::Test_Run().Model.Atom_Data_Set);
  std::unique_ptr<Params> params = std::make_unique<Params>(test::Test_Run().Model.ATOM_PARAMS);
  std::unique_ptr<Items> items = std::make_unique<Items>(test::Test_Run().Model.Atom_Pattern_Items);

  /// Number of tables in which atom position `now` differs from position `was` of the snapshot.
  int Differences(std::int32_t now, std::int32_t was) const {
    Run_Type& run = test::Test_Run();
    // The two positions may differ: (a, a) asks whether an atom stayed as it was, (a, a - 13)
    // whether it is now a copy of the former atom 13 places before. A result of 0 means equal in
    // all three tables.
    int d = !(run.Model.Atom_Data_Set(now) == (*data)(was));
    for (std::int32_t j = 1; j <= NAT_P; ++j) d += !(run.Model.ATOM_PARAMS(now, j) == (*params)(was, j));
    for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern)
      for (std::int32_t j = 1; j <= 2; ++j)
        d += !(run.Model.Atom_Pattern_Items(now, j, pattern) == (*items)(was, j, pattern));
    return d;
  }
};

/// Phase slot m equals phase slot n in every per-phase table.
void Expect_Phase_Copy(std::int32_t m, std::int32_t n) {
  // Compares the two slots as they are now, over all patterns and not just those in use. The atoms
  // are not part of it; Atom_Snapshot covers them.
  Run_Type& run = test::Test_Run();
  EXPECT_TRUE(run.Model.Phase_Data_Set(m) == run.Model.Phase_Data_Set(n));
  EXPECT_EQ(run.Model.NATM(m), run.Model.NATM(n));
  int wrong = 0;
  for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern) {
    wrong += !(run.Model.Phase_Pattern_Data(m, pattern) == run.Model.Phase_Pattern_Data(n, pattern));
    for (std::int32_t slot = 1; slot <= MPAR; ++slot)
      wrong += !(run.Model.PHASE_PARAMS(m, slot, pattern) == run.Model.PHASE_PARAMS(n, slot, pattern));
  }
  for (std::int32_t v = 1; v <= N_EQ; ++v)
    for (std::int32_t c = 1; c <= 3; ++c) wrong += !(run.Model.KVEC_PARAMS(m, v, c) == run.Model.KVEC_PARAMS(n, v, c));
  EXPECT_EQ(wrong, 0);
}

TEST_F(Store_Test, CopyPhaseAppendsItsAtomsAfterTheLastAtom) {
  Mark_Phases({5, 6, 7});
  const Atom_Snapshot before;
  const auto phase3 = std::make_unique<Phase_Data_Type>(run.Model.Phase_Data_Set(3));
  ASSERT_TRUE(COPY_PHASE(run.Model, run.Messages, 2));
  // As with patterns, the new phase stands in slot NPHASE + 1 and the caller raises the count.
  EXPECT_EQ(run.Model.NPHASE, 3);
  Expect_Phase_Copy(4, 2);
  // The phase's items for each pattern ("Pr3" and the others) follow the phase.
  EXPECT_EQ(run.Model.Phase_Pattern_Data(4, 80).PO_Axis[0][2], 0.5f * 280.0f);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(4, 80).Pattern_Cell[0], -280.0f);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(4, 80).Vector[1].I, 3 * 280);
  EXPECT_EQ(run.Model.Phase_Data_Set(4).Name, "Phase 2");
  EXPECT_TRUE(run.Model.Phase_Data_Set(3) == *phase3);
  int moved = 0;
  // The 5 + 6 + 7 = 18 atoms in use must stay in place; the copy may start at 19.
  for (std::int32_t a = 1; a <= 18; ++a) moved += before.Differences(a, a);
  EXPECT_EQ(moved, 0);
  int copied = 0;
  for (std::int32_t a = 19; a <= 24; ++a) copied += before.Differences(a, a - 13);  // atoms 6..11
  EXPECT_EQ(copied, 0);
  // The copy is a value of its own, its space-group lists included.
  run.Model.Phase_Data_Set(4).Symmetry_Lines[7679] = "changed";
  EXPECT_EQ(run.Model.Phase_Data_Set(2).Symmetry_Lines[7679], "line of phase 2");
  ASSERT_FALSE(run.Model.Phase_Data_Set(4).Space_Group.Op_Texts.empty());
  EXPECT_EQ(run.Model.Phase_Data_Set(4).Space_Group.Multiplicity, 192);
  EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(4).Cell.Cell_Len[0], 7.0f);
  // A change in the copy must not show in the source, so the two records cannot share their lists
  // of operator texts.
  run.Model.Phase_Data_Set(4).Space_Group.Op_Texts[1] = "changed";
  EXPECT_NE(run.Model.Phase_Data_Set(2).Space_Group.Op_Texts[1], "changed");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Store_Test, CopyOfTheFirstAndOfTheLastPhase) {
  Mark_Phases({4});
  Atom_Snapshot one;
  ASSERT_TRUE(COPY_PHASE(run.Model, run.Messages, 1));
  Expect_Phase_Copy(2, 1);
  int wrong = 0;
  // Atoms 1 to 4 stay and 5 to 8 are their copies, both checked against the snapshot taken before
  // the call.
  for (std::int32_t a = 1; a <= 4; ++a) wrong += one.Differences(a, a) + one.Differences(a + 4, a);
  EXPECT_EQ(wrong, 0);

  // The source phase is the last one: its atoms overlap the positions they are copied to.
  Mark_Phases({3, 4});
  const Atom_Snapshot two;
  ASSERT_TRUE(COPY_PHASE(run.Model, run.Messages, 2));
  Expect_Phase_Copy(3, 2);
  wrong = 0;
  for (std::int32_t a = 1; a <= 7; ++a) wrong += two.Differences(a, a);
  // Phase 2 has atoms 4 to 7, which go to 8 to 11, directly behind themselves.
  for (std::int32_t a = 8; a <= 11; ++a) wrong += two.Differences(a, a - 4);
  EXPECT_EQ(wrong, 0);
}

TEST_F(Store_Test, CopyPhaseLimitsOfPhasesAndAtoms) {
  // Fifteen phases of one atom each keep the atom limit far away, so here the number of phases
  // alone decides.
  Mark_Phases(std::vector<std::int32_t>(15, 1));
  ASSERT_TRUE(COPY_PHASE(run.Model, run.Messages, 15));  // to slot 16, the last one
  Expect_Phase_Copy(16, 15);

  Mark_Phases(std::vector<std::int32_t>(16, 1));
  run.Model.Phase_Data_Set(16).Name = "sixteenth";
  EXPECT_FALSE(COPY_PHASE(run.Model, run.Messages, 1));
  EXPECT_EQ(run.Model.Phase_Data_Set(16).Name, "sixteenth");

  Mark_Phases({810, 10});
  // The 820 atoms and the 10 copied ones reach the limit of 830 exactly, and atom 820 ends up at
  // position 830.
  ASSERT_TRUE(COPY_PHASE(run.Model, run.Messages, 2));  // 830 atoms in all
  EXPECT_EQ(run.Model.Atom_Data_Set(830).Label, "A820");

  // The total is 820 atoms as before, but 11 more would make 831, so the copy is refused. Neither
  // the phase slot nor the first free atom position, 821, may have changed.
  Mark_Phases({809, 11});
  const Atom_Snapshot full;
  EXPECT_FALSE(COPY_PHASE(run.Model, run.Messages, 2));
  EXPECT_TRUE(run.Model.Phase_Data_Set(3) == Empty_Phase());
  EXPECT_EQ(full.Differences(821, 821), 0);

  Mark_Phases({830, 0});
  const Atom_Snapshot empty;
  ASSERT_TRUE(COPY_PHASE(run.Model, run.Messages, 2));  // a phase without atoms fits even in a full model
  int wrong = 0;
  for (std::int32_t a = 1; a <= NATS; ++a) wrong += empty.Differences(a, a);
  EXPECT_EQ(wrong, 0);

  // Two refusals, two messages, in the order of the calls; the successful copies add none.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            " => Error copying the Phase. You already have the maximum number of phases allowed!",
                            " => Error copying the Phase. The maximum number of atoms allowed was superada!"}));
}

TEST_F(Store_Test, CopyPhaseRefusesPhasesAndCountsThatDoNotExist) {
  Mark_Phases({2, 3});
  EXPECT_FALSE(COPY_PHASE(run.Model, run.Messages, 0));
  EXPECT_FALSE(COPY_PHASE(run.Model, run.Messages, 3));
  // The wrong count belongs to phase 1 while phase 2 is copied: where the atoms of phase 2 begin
  // depends on the phases before it, so their counts are checked as well.
  run.Model.NATM(1) = -4;
  EXPECT_FALSE(COPY_PHASE(run.Model, run.Messages, 2));
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            " => Error copying the Phase. There is no Phase #0",
                            " => Error copying the Phase. There is no Phase #3",
                            " => Error copying the Phase. The numbers of atoms of the phases are wrong!"}));
  // None of the three refused calls may have written to slot 3, the place where a copy would go.
  EXPECT_TRUE(run.Model.Phase_Data_Set(3) == Empty_Phase());
}

}  // namespace
}  // namespace ks
