// The partition sums gathered during the per-point pass: the lay-out of a block's record of
// pair values, the recording by the point routines, the sums of the chunks, when the phase
// R-factors take them, and that they give the R-factors that forming every profile value
// again gives, on a small pattern and on the bundled examples.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/background/background.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/phase_rfactors/phase_rfactors.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/setup/setup.hpp"
#include "refinement/phase_rfactors/tests/synthetic_pattern.hpp"

namespace {

using ks::Run_Job;

using ks::Pair_Values_Type;
using ks::Point_Job_Type;

struct Segment_Case {
  const char* Name;
  std::vector<Point_Job_Type> Jobs;
  std::vector<std::array<std::int32_t, 3>> Segments;  // R, Row, Count
};

TEST(LayOutPairs, OneSegmentPerReflectionOverTheRowsThatHoldIt) {
  const std::vector<Segment_Case> cases = {
      {"rising ranges", {{1, 0, 2, 3}, {2, 0, 2, 4}, {3, 0, 3, 5}}, {{2, 0, 2}, {3, 0, 3}, {4, 1, 2}, {5, 2, 1}}},
      // A point without reflections inside a reflection's rows, and reflection 4 that no
      // range holds.
      {"gaps", {{1, 0, 1, 3}, {2, 0, 0, 0}, {3, 0, 2, 3}, {4, 0, 5, 6}},
       {{1, 0, 1}, {2, 0, 3}, {3, 0, 3}, {4, 0, 0}, {5, 3, 1}, {6, 3, 1}}},
      {"ranges that fall back", {{1, 0, 3, 4}, {2, 0, 1, 2}, {3, 0, 2, 4}},
       {{1, 1, 1}, {2, 1, 2}, {3, 0, 3}, {4, 0, 3}}},
      {"no reflections", {{1, 0, 0, 0}, {2, 0, 0, 0}}, {}},
  };
  for (const Segment_Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Pair_Values_Type pairs;
    pairs.Add(9, 0, 5);  // what an earlier block left
    pairs.Rows = 7;
    ks::Lay_Out_Pairs(pairs, c.Jobs);
    EXPECT_EQ(pairs.Rows, 0);
    ASSERT_EQ(pairs.Segments.size(), c.Segments.size());
    std::int64_t offset = 0;
    for (std::size_t q = 0; q < c.Segments.size(); ++q) {
      const auto& s = pairs.Segments[q];
      EXPECT_EQ((std::array<std::int32_t, 3>{s.R, s.Row, s.Count}), c.Segments[q]) << q;
      EXPECT_EQ(s.Offset, offset);
      offset += s.Count;
    }
    EXPECT_EQ(std::vector<float>(pairs.Values.begin(), pairs.Values.end()),
              std::vector<float>(static_cast<std::size_t>(offset), 0.0f));
  }
}

TEST(LayOutPairs, RecorderWritesEachPairAtItsRow) {
  const std::vector<Point_Job_Type> jobs = {{1, 0, 2, 3}, {2, 0, 0, 0}, {3, 0, 2, 4}};
  Pair_Values_Type pairs;
  ks::Lay_Out_Pairs(pairs, jobs);
  for (const Point_Job_Type& job : jobs) {
    const ks::Point_Pair_Recorder rec(&pairs, job.First, job.Last);
    for (std::int32_t r = job.First; job.First > 0 && r <= job.Last; ++r) rec.Set(r, 10.0f * job.I + r);
    rec.Finish();
  }
  EXPECT_EQ(pairs.Rows, 3);
  // Reflection 2 at rows 0..2 (row 1 without reflections stays 0), 3 the same, 4 at row 2.
  EXPECT_EQ(std::vector<float>(pairs.Values.begin(), pairs.Values.end()), (std::vector<float>{12, 0, 32, 13, 0, 33, 34}));
  // A point whose reflections the lay-out does not hold records nothing, but moves on.
  const ks::Point_Pair_Recorder outside(&pairs, 4, 6);
  outside.Set(4, -1.0f);
  outside.Finish();
  const ks::Point_Pair_Recorder none(nullptr, 2, 3);
  none.Set(2, -1.0f);
  none.Finish();
  EXPECT_EQ(pairs.Rows, 4);
  EXPECT_EQ(std::vector<float>(pairs.Values.begin(), pairs.Values.end()), (std::vector<float>{12, 0, 32, 13, 0, 33, 34}));
}

constexpr int Pat = ks_test::Synthetic_Pattern;
constexpr int NPts = ks_test::Synthetic_Points;

/// The synthetic pattern with three reflections reaching every point, an observed pattern
/// that differs from the calculated one by a factor that varies over the pattern, and its
/// point pass run here block by block, in regions of two chunks, as the program's pass runs it.
class GatheredPartition : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  static constexpr int NRef = 3;
  void SetUp() override {
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    ks_test::Set_Synthetic_Pattern(run, {{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}});
    for (int i = 1; i <= NPts; ++i) {
      run.Profile_Work.KR(i, Pat) = 1 + static_cast<std::int64_t>(run.Limits.MaxREFLX) * NRef;
      run.Patterns.BK(i, Pat) = 10.0f;
      run.Patterns.VAR(i, Pat) = 1.0f;
    }
    const std::vector<double> yc = ks_test::Synthetic_Profile(run);
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it.YMAX = 0.0f;
    for (int i = 1; i <= NPts; ++i) {
      const float x = run.Patterns.TXV(i, Pat);
      run.Patterns.Y(i, Pat) = 10.0f + (1.0f + 0.3f * std::sin(x)) * static_cast<float>(yc[i]);
      it.YMAX = std::max(it.YMAX, run.Patterns.Y(i, Pat));
    }
    ks::Clear_Intensities_Error(run.Intensities);
  }
  void TearDown() override { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }

  /// The pass: points in blocks of `block` points, block b in chunk b % 4 of a region of
  /// four chunks; the pair values of every block checked against the profile formed from the
  /// stored reflections.
  void Gather(int block) {
    p_ = ks::Load_CW_Pattern(run, Pat);
    ks::CW_Context_Type ctx;
    ks::Prepare_CW_Context(p_, ctx, run.Limits.MaxOVERL);
    for (int r = 1; r <= NRef; ++r) ks::Ycalc_CW(p_, ctx, r);
    Pair_Values_Type pairs;
    ctx.Pairs = &pairs;
    ks::Profile_Context_Type shape = ctx.Shape;  // for the values formed again
    ks::Begin_Partition(run.Limits, run.Model, run.Reflections, run.Cycle, Pat);
    std::vector<ks::Chunk_Partition_Type> chunks(4);
    std::vector<Point_Job_Type> jobs;
    for (int first = 1, b = 0; first <= NPts; first += block, ++b) {
      jobs.clear();
      for (int i = first; i <= std::min(NPts, first + block - 1); ++i) jobs.push_back({i, run.Patterns.TXV(i, Pat), 1, NRef});
      ks::Lay_Out_Pairs(pairs, jobs);
      for (const Point_Job_Type& job : jobs) ks::Deriv_CW(p_, ctx, job.I, job.X, job.First, job.Last);
      EXPECT_EQ(pairs.Rows, static_cast<std::int32_t>(jobs.size()));
      for (const auto& s : pairs.Segments)
        for (int k = 0; k < s.Count; ++k) {
          const float x = jobs[static_cast<std::size_t>(s.Row + k)].X;
          const float expected = ks::CW_Reflection_Profile(p_, shape, ks::CW_Stored_Slot(p_, s.R), x);
          ASSERT_NEAR(pairs.Values[static_cast<std::size_t>(s.Offset + k)], expected, 1.0e-6f * (1.0f + expected))
              << "reflection " << s.R << " at " << x;
        }
      ks::Partition_Chunk(run.Model, run.Patterns, run.Cycle, Pat, chunks[static_cast<std::size_t>(b % 4)], pairs, jobs);
      if (b % 8 == 7) ks::Gather_Partition_Chunks(run.Cycle, Pat, chunks);
    }
    ks::Gather_Partition_Chunks(run.Cycle, Pat, chunks);
    ks::End_Partition(run.Model, run.Patterns, run.Cycle, Pat);
  }
  /// The R-factors of the phase, as a phase of structure factors: the stored intensities
  /// stay as they are.
  std::array<float, 2> R_Factors() {
    run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(0);
    ks::PHASE_RFACTORS(run, 0, 1);
    run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(2);
    return {run.Cycle.RBRAGG_CURRENT(1, Pat), run.Cycle.RF_CURRENT(1, Pat)};
  }
  ks::CW_Pattern_Type p_;
};

TEST_F(GatheredPartition, GivesTheRFactorsOfTheProfileFormedAgain) {
  const std::array<float, 2> formed = R_Factors();
  ASSERT_GT(formed[0], 1.0f);
  for (int block : {64, 7, 1}) {
    SCOPED_TRACE(block);
    Gather(block);
    const ks::Partition_Sums_Type* sums = ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef);
    ASSERT_NE(sums, nullptr);
    const std::array<float, 2> gathered = R_Factors();
    EXPECT_NEAR(gathered[0], formed[0], 1.0e-4f * formed[0]);
    EXPECT_NEAR(gathered[1], formed[1], 1.0e-4f * formed[1]);
    // The sums themselves: every reflection's profile covers its points once.
    for (int k = 1; k <= NRef; ++k) EXPECT_NEAR(sums->Omega_Sum[static_cast<std::size_t>(k)], 1.0, 0.02) << k;
  }
}

// What the phase sums take of a stored reflection is what its slot holds, bit for bit: its
// position (infinite for a phase that does not contribute), weight and intensity.
TEST_F(GatheredPartition, StoredReflectionIsThePositionWeightAndIntensityOfItsSlot) {
  Gather(64);
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Zero, Pat).Value = 0.03f;  // an observed position of its own
  for (const bool contributes : {true, false}) {
    p_ = ks::Load_CW_Pattern(run, Pat);
    p_.Phases[1].Settings.Contributes = contributes;
    for (int k = 1; k <= NRef; ++k) {
      const ks::Slot_Data_Type sd = ks::CW_Stored_Slot(p_, k);
      const ks::Stored_Reflection_Type r = ks::CW_Stored_Reflection(p_, k);
      EXPECT_EQ(r.Pos, sd.Pos) << k;
      if (!contributes) continue;
      EXPECT_TRUE(std::isfinite(r.Pos)) << k;
      EXPECT_EQ(r.Weight, sd.Weight) << k;
      EXPECT_EQ(r.Intensity, sd.Intensity) << k;
    }
  }
}

TEST_F(GatheredPartition, SumsHoldOnlyForTheCountsOfTheirPass) {
  EXPECT_EQ(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef), nullptr);  // no pass gathered any
  ks::Begin_Partition(run.Limits, run.Model, run.Reflections, run.Cycle, Pat);
  EXPECT_EQ(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef), nullptr);  // a pass under way
  Gather(64);
  EXPECT_NE(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef), nullptr);
  EXPECT_EQ(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef + 1), nullptr);  // other reflections
  // Counts written since by a point routine outside a gathering pass void the sums, and
  // the R-factors come from the profile formed again.
  const std::array<float, 2> gathered = R_Factors();
  int peak = 1;
  for (int i = 1; i <= NPts; ++i)
    if (run.Patterns.YC(i, Pat) > run.Patterns.YC(peak, Pat)) peak = i;
  run.Patterns.YC(peak, Pat) *= 2.0f;
  EXPECT_EQ(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef), nullptr);
  EXPECT_NE(R_Factors()[0], gathered[0]);
  run.Patterns.YC(peak, Pat) /= 2.0f;
  EXPECT_NE(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef), nullptr);
  ks::Drop_Partition(run.Cycle, Pat);
  EXPECT_EQ(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef), nullptr);
}

TEST_F(GatheredPartition, PairsOutsideThePassOrItsReflectionsAreIgnored) {
  Pair_Values_Type pairs;
  const std::vector<Point_Job_Type> jobs = {{100, run.Patterns.TXV(100, Pat), 1, NRef}};
  ks::Lay_Out_Pairs(pairs, jobs);
  for (float& v : pairs.Values) v = 1.0f;
  ks::Chunk_Partition_Type chunk;
  ks::Partition_Chunk(run.Model, run.Patterns, run.Cycle, Pat, chunk, pairs, jobs);  // no pass begun: nothing to add to
  EXPECT_LT(chunk.Last, chunk.First);
  ks::Begin_Partition(run.Limits, run.Model, run.Reflections, run.Cycle, Pat);
  pairs.Segments.push_back({NRef + 1, 0, 1, 0});   // no such reflection
  pairs.Segments.push_back({1, 1, 1, 0});          // no such row
  ks::Partition_Chunk(run.Model, run.Patterns, run.Cycle, Pat, chunk, pairs, jobs);
  EXPECT_EQ(chunk.First, 1);
  EXPECT_EQ(chunk.Last, NRef);
  std::vector<ks::Chunk_Partition_Type> chunks(1, chunk);
  ks::Gather_Partition_Chunks(run.Cycle, Pat, chunks);
  EXPECT_LT(chunks[0].Last, chunks[0].First);  // cleared for the next region
  ks::End_Partition(run.Model, run.Patterns, run.Cycle, Pat);
  const ks::Partition_Sums_Type* sums = ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, NRef);
  ASSERT_NE(sums, nullptr);
  const double step = ks::Partition_Point_Step(run.Model, run.Patterns, Pat, 100);
  const double share = ks::Partition_Point_Share(run.Model, run.Patterns, Pat, 100);
  for (int k = 1; k <= NRef; ++k) {
    EXPECT_DOUBLE_EQ(sums->Omega_Sum[static_cast<std::size_t>(k)], step) << k;
    EXPECT_DOUBLE_EQ(sums->Pobs[static_cast<std::size_t>(k)], step * share) << k;
  }
  // A gather with no pass begun clears the chunks and adds to nothing.
  ks::Drop_Partition(run.Cycle, Pat);
  chunks.assign(1, chunk);
  ks::Gather_Partition_Chunks(run.Cycle, Pat, chunks);
  EXPECT_LT(chunks[0].Last, chunks[0].First);
  EXPECT_DOUBLE_EQ(run.Cycle.PARTITION_SUMS[Pat].Omega_Sum[1], step);
}

// The gather adds each chunk over the reflections it reached only, region after region: the
// sums are those of every chunk added over every reflection in chunk order, bit for bit,
// with values of every size (whose sum depends on the order they are added in), chunks over
// overlapping ranges, a chunk that reached none, and sums that cancel to zero.
TEST_F(GatheredPartition, GatherOfTheChunksIsTheirSumInChunkOrder) {
  constexpr int chunks_per_region = 64, regions = 3, reflections = 6000;
  std::uint32_t seed = 5;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const auto value = [&next] {
    const std::uint32_t r = next();
    return std::ldexp(static_cast<double>(r >> 8) - 8388608.0, static_cast<int>(r % 60) - 30);
  };
  ks::Begin_Partition(run.Limits, run.Model, run.Reflections, run.Cycle, Pat);
  ks::Partition_Sums_Type& ps = run.Cycle.PARTITION_SUMS[Pat];
  ps.Reflections = reflections;
  ps.Omega_Sum.assign(reflections + 1, 0.0), ps.Pobs.assign(reflections + 1, 0.0);
  std::vector<double> omega(reflections + 1, 0.0), pobs(reflections + 1, 0.0);
  std::vector<ks::Chunk_Partition_Type> chunks(chunks_per_region);
  for (int g = 0; g < regions; ++g) {
    for (int c = 0; c < chunks_per_region; ++c) {
      ks::Chunk_Partition_Type& ch = chunks[static_cast<std::size_t>(c)];
      if (c == 4) continue;  // no pair reached it
      ch.First = 1 + static_cast<int>(next() % (reflections - 1000));
      ch.Last = ch.First + static_cast<int>(next() % 900);
      ch.Sums.resize(2 * static_cast<std::size_t>(ch.Last - ch.First + 1));
      for (double& v : ch.Sums) v = value();
    }
    if (g == 1) {
      // Two chunks that cancel on a reflection, and one negative zero.
      chunks[0].First = chunks[1].First = 2, chunks[0].Last = chunks[1].Last = 2;
      chunks[0].Sums = {3.5, -0.0}, chunks[1].Sums = {-3.5, 0.0};
    }
    // The expected sums: every chunk over every reflection, zeros outside its own.
    for (const ks::Chunk_Partition_Type& ch : chunks)
      for (int k = 1; k <= reflections; ++k) {
        const bool in = k >= ch.First && k <= ch.Last;
        const std::size_t q = in ? 2 * static_cast<std::size_t>(k - ch.First) : 0;
        omega[static_cast<std::size_t>(k)] += in ? ch.Sums[q] : 0.0;
        pobs[static_cast<std::size_t>(k)] += in ? ch.Sums[q + 1] : 0.0;
      }
    ks::Gather_Partition_Chunks(run.Cycle, Pat, chunks);
    for (const ks::Chunk_Partition_Type& ch : chunks) ASSERT_LT(ch.Last, ch.First);
  }
  ks::End_Partition(run.Model, run.Patterns, run.Cycle, Pat);
  ASSERT_EQ(ps.Omega_Sum.size(), omega.size());
  for (std::size_t k = 1; k <= reflections; ++k) {
    ASSERT_EQ(std::signbit(ps.Omega_Sum[k]), std::signbit(omega[k])) << k;
    ASSERT_EQ(ps.Omega_Sum[k], omega[k]) << k;
    ASSERT_EQ(std::signbit(ps.Pobs[k]), std::signbit(pobs[k])) << k;
    ASSERT_EQ(ps.Pobs[k], pobs[k]) << k;
  }
}

// The blocks of a chunk whose reflections fall back, jump ahead and overlap: the chunk
// reaches from the lowest to the highest, and every reflection that a block added to is
// gathered, once.
TEST_F(GatheredPartition, BlocksOfAChunkGatherEveryReflectionTheyAddedToOnce) {
  constexpr int reflections = 300;
  ks::Begin_Partition(run.Limits, run.Model, run.Reflections, run.Cycle, Pat);
  ks::Partition_Sums_Type& ps = run.Cycle.PARTITION_SUMS[Pat];
  ps.Reflections = reflections;
  ps.Omega_Sum.assign(reflections + 1, 0.0), ps.Pobs.assign(reflections + 1, 0.0);
  const std::vector<std::array<int, 3>> blocks = {{100, 50, 60}, {101, 10, 20},  {102, 55, 70},
                                                  {103, 200, 210}, {104, 205, 230}, {105, 150, 151}};
  std::vector<double> expected(reflections + 1, 0.0);
  std::vector<ks::Chunk_Partition_Type> chunk(1);
  for (const auto& [i, first, last] : blocks) {
    Pair_Values_Type pairs;
    const std::vector<Point_Job_Type> jobs = {{i, run.Patterns.TXV(i, Pat), first, last}};
    ks::Lay_Out_Pairs(pairs, jobs);
    for (float& v : pairs.Values) v = 1.0f;
    ks::Partition_Chunk(run.Model, run.Patterns, run.Cycle, Pat, chunk[0], pairs, jobs);
    for (int k = first; k <= last; ++k) expected[static_cast<std::size_t>(k)] += ks::Partition_Point_Step(run.Model, run.Patterns, Pat, i);
  }
  EXPECT_EQ(chunk[0].First, 10);
  EXPECT_EQ(chunk[0].Last, 230);
  EXPECT_EQ(chunk[0].Sums.size(), 2u * (230 - 10 + 1));
  ks::Gather_Partition_Chunks(run.Cycle, Pat, chunk);
  ks::End_Partition(run.Model, run.Patterns, run.Cycle, Pat);
  ASSERT_EQ(ps.Omega_Sum.size(), expected.size());
  for (std::size_t k = 1; k <= reflections; ++k) EXPECT_EQ(ps.Omega_Sum[k], expected[k]) << k;
}

// ----------------------------------------------------------------------------
// The bundled examples
// ----------------------------------------------------------------------------

namespace fs = std::filesystem;

struct Example {
  std::string Folder, Job;
  float Tolerance;  ///< relative
};
void PrintTo(const Example& e, std::ostream* os) { *os << e.Folder; }

constexpr int Listing_Unit = 7, Summary_Unit = 8, Log_Unit = 34;

/// The example set up in a folder of its own as the run driver sets it up, and refined one
/// cycle; then one more point pass at the refined values, which gathers the partition sums.
class ExamplePartition : public testing::TestWithParam<Example> {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("ks_pair_partition_" + std::to_string(::getpid()) + "_" + GetParam().Job);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(fs::path(KS_EXAMPLES_DIR) / GetParam().Folder))
      fs::copy_file(e.path(), dir_ / e.path().filename());
    fs::current_path(dir_);
  }
  void TearDown() override {
    for (int unit : {Listing_Unit, Summary_Unit, Log_Unit})
      if (orvl::Unit_Is_Connected(unit)) (void)orvl::Close_Unit(unit);
    fs::current_path(home_);
    if (!HasFailure()) fs::remove_all(dir_);
  }
  ks::Run_Type& Refined() {
    ks::Run_Type& run = ks::test::Test_Run();
    const std::string job = GetParam().Job;
    EXPECT_EQ(orvl::Open_Unit(Log_Unit, job + ".log", orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
    run.Messages.MESSAGE_UNIT = Log_Unit;
    ks::CODEFIL(run.Model, run.Main, 0) = job;
    ks::CODEFIL(run.Model, run.Main, 1) = job;
    ks::DATA_FILE_EXT(run.Model, run.Main, 1).clear();
    ks::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, ks::Run_File_Code::Control, 1, 1);
    ks::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, ks::Run_File_Code::Listings, 1, 1);
    ks::READ_CONTROL_FILE(run);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    ks::WRITE_OUT(run);
    run.Model.RUN_ITEMS.NCY = 1;
    std::int32_t result = 0;
    ks::ITER(run, result, run.Model.NPAR_REFINED);
    EXPECT_EQ(result, 0);
    // The reflections ordered again for the refined values, so that the points' ranges of
    // reflections are those of the positions the profile is formed at.
    ks::ORDER_REFLECTIONS(run, 1, run.Model.Pattern_Data_Set(1).Items.NPTS);
    ks::Cycle_Background(run.Model, run.Patterns, run.Main, 1);
    bool negative = false;
    ks::Calc_Pattern_Points(run, 1, negative);
    return run;
  }
  fs::path home_, dir_;
};

TEST_P(ExamplePartition, GatheredSumsGiveTheRFactorsOfTheProfileFormedAgain) {
  ks::Run_Type& run = Refined();
  ASSERT_FALSE(HasFailure());
  const std::int32_t nref = ks::Partition_Reflections(run.Limits, run.Model, run.Reflections, 1);
  ASSERT_NE(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, 1, nref), nullptr);
  const std::int32_t nphase = run.Model.NPHASE;
  const auto r_factors = [&] {
    ks::PHASE_RFACTORS(run, 0, 1);
    std::vector<float> r;
    for (int ph = 1; ph <= nphase; ++ph) r.insert(r.end(), {run.Cycle.RBRAGG_CURRENT(ph, 1), run.Cycle.RF_CURRENT(ph, 1)});
    return r;
  };
  const std::vector<float> gathered = r_factors();
  ks::Drop_Partition(run.Cycle, 1);
  const std::vector<float> formed = r_factors();
  for (std::size_t k = 0; k < formed.size(); ++k) {
    EXPECT_GT(formed[k], 0.0f) << k;
    EXPECT_NEAR(gathered[k], formed[k], GetParam().Tolerance * formed[k]) << "phase " << k / 2 + 1 << (k % 2 ? " RF" : " RB");
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplePartition,
                         // Constant wavelength: to the three digits the listing prints. Time
                         // of flight: the pass sums every reflection of a point's range, also
                         // the far tails of the exponentials that the profile formed again
                         // leaves out beyond their reach, so the sums differ by those tails.
                         testing::Values(Example{"pbso4_xray", "pbso4", 1.0e-3f},
                                         Example{"corundum_silicon_neutron", "al2o3_si", 1.0e-3f},
                                         Example{"spinel_tof_neutron", "spinel", 1.0e-2f}),
                         [](const testing::TestParamInfo<Example>& i) { return i.param.Job; });

}  // namespace
