// point_pass_tof.cpp
// The per-point pass of time-of-flight and energy-dispersive patterns.
//
// The block walk over the points is that of constant wavelength (point_blocks.hpp).
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/main/point_blocks.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/profile/energy_profile.hpp"
#include "refinement/profile/tof_profile.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"

namespace ks {
namespace {

using namespace point_blocks;

using Ycalc_Fn = void (*)(const TOF_Pattern_Type&, TOF_Context_Type&, std::int32_t);
using Deriv_Fn = float (*)(const TOF_Pattern_Type&, TOF_Context_Type&, std::int32_t, float, std::int32_t, std::int32_t);

void Dispersive_Pass(Run_Type& run, std::int32_t pat, Ycalc_Fn ycalc, Deriv_Fn deriv, bool& negative_gaussian,
                     bool& negative_lorentzian) {
  negative_gaussian = negative_lorentzian = false;
  const Model_Type& model = run.Model;
  const Patterns_Type& patterns = run.Patterns;
  const Profile_Work_Type& profile_work = run.Profile_Work;
  if (pat < 1 || pat > NPATT || !profile_work.KR.Allocated() || !patterns.TXV.Allocated()) return;
  const std::int32_t npts = std::min<std::int32_t>(model.Pattern_Data_Set(pat).Items.NPTS,
                                                   static_cast<std::int32_t>(profile_work.KR.Extent(0)));
  if (npts <= 0) return;
  const TOF_Pattern_Type p = Load_TOF_Pattern(run, pat);
  const std::int32_t n = p.Base.NPar;
  const bool sums = Forms_Sums(run.Lsq, p.Base.S.Job, n);
  Point_Ranges_Type ranges;
  Read_Point_Ranges(run.Limits, run.Profile_Work, pat, npts, ranges);
  const std::int32_t slots = Ring_Slots(run.Limits, ranges);

  // The ring of the reflections that the points read, filled by the reflection contexts of
  // all threads, each with its own scratch and structure-factor work storage.
  std::vector<TOF_Slot_Type> ring(static_cast<std::size_t>(std::max(slots, 1)));
  Reflection_Pass_Type pass(run, pat);
  const std::span<TOF_Context_Type> reflections = Reflection_Contexts(
      run.Profile.Reflection_Contexts.Get().TOF, pass.Threads, [](TOF_Context_Type& c) -> CW_Context_Type& { return c.Base; });
  for (int t = 0; t < pass.Threads; ++t) {
    TOF_Context_Type& c = reflections[static_cast<std::size_t>(t)];
    Prepare_TOF_Context(p, c, 1);
    c.Fill_Slots = &ring;
    c.Base.Structure_Factor = pass.Of_Thread(t);
  }

  // The chunks of the blocks, each with its normal equations and the partition sums of its
  // block; the work of each thread that computes them.
  const int chunk_count = Chunk_Count(sums ? n : 0);
  std::vector<Normal_Equations_Type> equations(static_cast<std::size_t>(chunk_count));
  std::vector<Chunk_Partition_Type> partitions(equations.size());
  std::vector<Thread_Work_Type<TOF_Context_Type>> work(static_cast<std::size_t>(Region_Threads(run.Main, chunk_count)));
  // The pair values of each thread's sub-block, from which the partition sums are gathered.
  std::vector<Pair_Values_Type> pairs(work.size());
  for (auto& tw : work) {
    TOF_Context_Type& c = tw.Context;
    Prepare_TOF_Context(p, c, 1);
    c.Shared_Slots = &ring;
    c.Base.Pairs = &pairs[static_cast<std::size_t>(&tw - work.data())];
    // The points' derivatives go to the block of their sub-block; a chunk's normal
    // equations are sized when its first block is added.
    if (sums) {
      tw.Block.Size(n);
      c.Base.Block = &tw.Block;
    }
  }

  Begin_Partition(run.Limits, run.Model, run.Reflections, run.Cycle, pat);
  Walk_Point_Blocks(
      run.Patterns, run.Profile_Work, run.Messages, run.Main, pat, ranges, slots, Pair_Ns(sums, n),
      chunk_count, work,
      [&](std::int32_t first, std::int32_t last) {
        Compute_Reflections(
            run.Messages, run.Main, first, last, slots, pass.Threads, pass.Reflection_Ns(),
            [&](int t, std::int32_t j) { ycalc(p, reflections[static_cast<std::size_t>(t)], j); },
            [&](int t) -> CW_Context_Type& { return reflections[static_cast<std::size_t>(t)].Base; });
      },
      [&](Thread_Work_Type<TOF_Context_Type>& tw, int chunk, std::span<const Point_Job_Type> jobs) {
        Compute_Sub_Block(tw, equations[static_cast<std::size_t>(chunk)], jobs, sums, [&](std::span<const Point_Job_Type> sub) {
          Lay_Out_Pairs(*tw.Context.Base.Pairs, sub);
          for (const Point_Job_Type& job : sub) deriv(p, tw.Context, job.I, job.X, job.First, job.Last);
          Partition_Chunk(run.Model, run.Patterns, run.Cycle, pat, partitions[static_cast<std::size_t>(chunk)], *tw.Context.Base.Pairs, sub);
        });
      },
      [&](int chunk) { Gather_Partition_Chunks(run.Cycle, pat, std::span(partitions).subspan(static_cast<std::size_t>(chunk), 1)); });
  End_Partition(run.Model, run.Patterns, run.Cycle, pat);
  for (TOF_Context_Type& c : reflections) {
    negative_gaussian = negative_gaussian || c.Base.Negative_HG;
    negative_lorentzian = negative_lorentzian || c.Base.Negative_HL;
    c.Fill_Slots = nullptr;  // the pass's ring and structure factors go with it
    c.Base.Structure_Factor = nullptr;
  }
  if (sums) Sum_Chunk_Equations(run.Lsq, run.Main, equations, n);
}

}  // namespace

void CALC_POINTS_TOF(Run_Type& run, std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian) {
  Dispersive_Pass(run, pat, &Ycalc_TOF, &Deriv_TOF, negative_gaussian, negative_lorentzian);
}

void CALC_POINTS_ENERGY(Run_Type& run, std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian) {
  Dispersive_Pass(run, pat, &Ycalc_Energy, &Deriv_Energy, negative_gaussian, negative_lorentzian);
}

}  // namespace ks
