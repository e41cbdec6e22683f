// point_pass.cpp
// The per-point pass of constant-wavelength patterns, and the choice of the pass by kind of
// pattern. The block walk over the points is that of point_blocks.hpp.
#include "refinement/main/point_pass.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "refinement/dims/cycle_phase_times.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/lsq/normal_equations.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/profile/cw_fast_profile.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/cw_pv_block.hpp"
#include "refinement/profile/tof_profile.hpp"
#include "refinement/main/point_blocks.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"

namespace ks {

using namespace point_blocks;

Profile_Pair Profile_Pair_Of(X_Unit uni, std::int32_t calc_mode) {
  switch (uni) {
    case X_Unit::Two_Theta:
      if (calc_mode == 1 || calc_mode == 5) return Profile_Pair::CW_Fast;
      if (calc_mode >= 10) return Profile_Pair::CW_PV;
      return Profile_Pair::CW_General;
    case X_Unit::Time_Of_Flight:
      return Profile_Pair::TOF;
    case X_Unit::Energy:
      return Profile_Pair::Energy;
    case X_Unit::Q_Value:
    case X_Unit::S_Value:
    case X_Unit::Laue: break;
  }
  return Profile_Pair::None;
}

void CALC_POINTS_CW(Run_Type& run, std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian) {
  negative_gaussian = negative_lorentzian = false;
  Model_Type& model = run.Model;
  Patterns_Type& patterns = run.Patterns;
  Reflections_Type& reflections_record = run.Reflections;
  Profile_Work_Type& profile_work = run.Profile_Work;
  if (pat < 1 || pat > NPATT || !profile_work.KR.Allocated() || !patterns.TXV.Allocated()) return;
  const std::int32_t npts = std::min<std::int32_t>(model.Pattern_Data_Set(pat).Items.NPTS,
                                                   static_cast<std::int32_t>(profile_work.KR.Extent(0)));
  if (npts <= 0) return;
  Cycle_Phase_Times_Type* const times = run.Main.PHASE_TIMES;
  Phase_Timer set_up(times, Cycle_Phase::Set_Up);
  // The reflection terms are those of the general pair in every mode; the point routine
  // is that of the pattern's calculation mode.
  const CW_Pattern_Type p = Load_CW_Pattern(run, pat);
  const CW_Point_Routine_Type point_routine = CW_Point_Routine(profile_work.CalcMode(pat));
  const std::int32_t n = p.NPar;
  const bool sums = Forms_Sums(run.Lsq, p.S.Job, n);
  // Patterns of pseudo-Voigt phases in the general mode: the profile of a chunk of points is
  // formed reflection by reflection in vector registers.
  const bool pv_chunks = CW_PV_Chunk_Applies(p);
  // The points' reflections, read once for the pass: the ring is sized by them and the
  // blocks are cut by them.
  Reflection_Thread_Contexts& kept = run.Profile.Reflection_Contexts.Get();
  Point_Ranges_Type& ranges = kept.CW_Ranges;
  Read_Point_Ranges(run.Limits, run.Profile_Work, pat, npts, ranges);
  const std::int32_t slots = Ring_Slots(run.Limits, ranges);

  // The ring of the reflections that the points read: the reflection contexts of all
  // threads fill it, each with its own scratch. It, the pair values and the column terms
  // are the run's, kept from one pass to the next.
  Slot_Ring_Type& ring = kept.CW_Ring;
  ring.Size(slots, n);
  // The column terms of the pseudo-Voigt blocks, formed once per reflection by the
  // reflection pass for all the blocks of points it reaches.
  const bool pv_terms = pv_chunks && sums;
  CW_PV_Terms_Type& terms = kept.CW_Terms;
  if (pv_terms) Size_CW_PV_Terms(p, ring, terms);
  // The phases' atoms are gathered once for the cycle; the reflections take |F|^2 and its
  // structural derivatives from them, with the structure-factor work storage of their thread.
  Reflection_Pass_Type pass(run, pat);
  const std::span<CW_Context_Type> reflections = Reflection_Contexts(
      kept.CW, pass.Threads, [](CW_Context_Type& c) -> CW_Context_Type& { return c; });
  for (int t = 0; t < pass.Threads; ++t) {
    CW_Context_Type& c = reflections[static_cast<std::size_t>(t)];
    Prepare_CW_Context(p, c, 1);
    c.Shape.Numerical = &profile_work.NUMERICAL_PROFILE;
    c.Fill_Ring = &ring;
    c.Structure_Factor = pass.Of_Thread(t);
  }

  // The chunks of the blocks, each with its normal equations and the partition sums of its
  // block; the work of each thread that computes them.
  const int chunk_count = Chunk_Count(sums ? n : 0);
  std::vector<Normal_Equations_Type> equations(static_cast<std::size_t>(chunk_count));
  std::vector<Chunk_Partition_Type>& partitions = kept.CW_Partitions;
  if (partitions.size() < equations.size()) partitions.resize(equations.size());
  for (Chunk_Partition_Type& cp : partitions) cp.Clear();
  std::vector<Thread_Work_Type<CW_Context_Type>> work(static_cast<std::size_t>(Region_Threads(run.Main, chunk_count)));
  // The pair values of each thread's sub-block, from which the partition sums are gathered.
  std::vector<Pair_Values_Type>& pairs = kept.CW_Pairs;
  if (pairs.size() < work.size()) pairs.resize(work.size());
  for (Pair_Values_Type& pv : pairs) pv.Clear();
  for (auto& tw : work) {
    CW_Context_Type& c = tw.Context;
    Prepare_CW_Context(p, c, 1);
    c.Shape.Numerical = &profile_work.NUMERICAL_PROFILE;
    c.Shared_Ring = &ring;
    c.Pairs = &pairs[static_cast<std::size_t>(&tw - work.data())];
    // The points' derivatives go to the block of their sub-block; a chunk's normal
    // equations are sized when its first block is added.
    if (sums) {
      tw.Block.Size(n);
      c.Block = &tw.Block;
    }
  }

  const auto& refs = reflections_record.REFS;
  Begin_Partition(run.Limits, run.Model, run.Reflections, run.Cycle, pat);
  set_up.Stop();
  Walk_Point_Blocks(
      run.Patterns, run.Profile_Work, run.Messages, run.Main, pat, ranges, slots, Pair_Ns(sums, n),
      chunk_count, work,
      [&](std::int32_t first, std::int32_t last) {
        Compute_Reflections(
            run.Messages, run.Main, first, last, slots, pass.Threads, pass.Reflection_Ns(),
            [&](int t, std::int32_t j) {
              CW_Context_Type& c = reflections[static_cast<std::size_t>(t)];
              const float placed_at = refs(j, Refl_Col::Position, pat);
              Ycalc_CW(p, c, j);
              Follow_Geometric_Factor(p, c, j, placed_at);
              if (pv_terms) CW_PV_Reflection_Terms(p, ring, j, terms);
            },
            [&](int t) -> CW_Context_Type& { return reflections[static_cast<std::size_t>(t)]; });
      },
      [&](Thread_Work_Type<CW_Context_Type>& tw, int chunk, std::span<const Point_Job_Type> jobs) {
        CW_Context_Type& c = tw.Context;
        Thread_Clock clock(times, static_cast<std::int32_t>(&tw - work.data()));
        Compute_Sub_Block(tw, equations[static_cast<std::size_t>(chunk)], jobs, sums, [&](std::span<const Point_Job_Type> sub) {
          if (pv_chunks) {
            // The pseudo-Voigt reflections of the whole sub-block at once, then each point's
            // background, weight and row of the block.
            std::array<float, Block_Points> yc{};
            c.Pairs->Clear();
            CW_PV_Chunk(p, ring, sub, yc, c.Block, c.Pairs, pv_terms ? &terms : nullptr);
            clock.Lap(Thread_Step::Profile);
            for (std::size_t j = 0; j < sub.size(); ++j) Finish_CW_Point(p, c, sub[j].I, sub[j].X, yc[j]);
          } else {
            Lay_Out_Pairs(*c.Pairs, sub);
            for (const Point_Job_Type& job : sub) point_routine(p, c, job.I, job.X, job.First, job.Last);
          }
          clock.Lap(Thread_Step::Finish);
          Partition_Chunk(run.Model, run.Patterns, run.Cycle, pat, partitions[static_cast<std::size_t>(chunk)], *c.Pairs, sub);
          clock.Lap(Thread_Step::Partition);
        });
        clock.Lap(Thread_Step::Block_Sums);
      },
      [&](int chunk) { Gather_Partition_Chunks(run.Cycle, pat, std::span(partitions).subspan(static_cast<std::size_t>(chunk), 1)); });
  Phase_Timer gather(times, Cycle_Phase::Partition);
  End_Partition(run.Model, run.Patterns, run.Cycle, pat);
  gather.Stop();
  for (CW_Context_Type& c : reflections) {
    negative_gaussian = negative_gaussian || c.Negative_HG;
    negative_lorentzian = negative_lorentzian || c.Negative_HL;
    c.Fill_Ring = nullptr;  // the pass's ring and structure factors go with it
    c.Structure_Factor = nullptr;
  }
  const Phase_Timer summing(times, Cycle_Phase::Sums);
  if (sums) Sum_Chunk_Equations(run.Lsq, run.Main, equations, n);
}

void Calc_Pattern_Points(Run_Type& run, std::int32_t pat, bool& negative_width) {
  negative_width = false;
  if (pat < 1 || pat > NPATT) return;
  WRITE_MESSAGE_NUM(run.Messages, " Calculation for pattern:", pat, 0.0f, 1);
  bool g = false, l = false;
  const X_Unit uni = run.Model.Pattern_Data_Set(pat).Items.Uni;
  switch (Profile_Pair_Of(uni, run.Profile_Work.CalcMode(pat))) {
    case Profile_Pair::CW_General:
    case Profile_Pair::CW_Fast:
    case Profile_Pair::CW_PV:
      CALC_POINTS_CW(run, pat, g, l);
      break;
    case Profile_Pair::TOF:
      CALC_POINTS_TOF(run, pat, g, l);
      break;
    case Profile_Pair::Energy:
      CALC_POINTS_ENERGY(run, pat, g, l);
      break;
    case Profile_Pair::None:
      break;
  }
  const char* again = " The program continue ... but check FWHM parameters next run!";
  if (g) {
    WRITE_MESSAGE_NUM(run.Messages, " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", pat, 0.0f, 1);
    WRITE_MESSAGE(run.Messages, again);
  }
  if (l) {
    WRITE_MESSAGE_NUM(run.Messages, " W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", pat, 0.0f, 1);
    WRITE_MESSAGE(run.Messages, again);
  }
  negative_width = g || l;
}

}  // namespace ks
