// laue_histogram.cpp
// Unique reflection lists of the Laue phases and the assignment of the Laue observations.
#include "refinement/setup/laue_histogram.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/intensities/laue_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

using namespace laue_detail;

// The edges in ASSIGN_LAUE_REFLECTIONS are spaced with a literal 99, one less than this number, so
// the two must change together.
constexpr std::int32_t N_Bins = 100;

// Both conditions are needed: a phase gets a unique list only through a Laue pattern to which it
// contributes, and a contribution to a pattern of another kind does not count.
bool Laue_Contribution(const Model_Type& model, std::int32_t ph, std::int32_t p) {
  return model.Pattern_Data_Set(p).Items.Uni == X_Unit::Laue && model.Phase_Pattern_Data(ph, p).Items.Contribution != 0;
}

/// The reflections of phase ph with smin <= sin(theta)/lambda <= smax, Friedel pairs once. The
/// work list starts at the estimate and grows until it holds every generated reflection.
std::vector<orvl::Hkl_Refl_Short_Type> Generated(Model_Type& model, std::int32_t ph, float smin, float smax,
                                                 std::int32_t estimate) {
  // The floor of 16 keeps the doubling below effective: a list started at size 0 would stay at 0
  // however often it was doubled.
  std::vector<orvl::Hkl_Refl_Short_Type> list(static_cast<std::size_t>(std::max(estimate, 16)));
  for (;;) {
    std::int32_t n = 0;
    bool ok = true;
    orvl::Gen_Hkl_Arrays(model.Phase_Data_Set(ph).Cell, model.Phase_Data_Set(ph).Space_Group, true, smin, smax,
                         "S", n, list, false, &ok);
    // A list filled to its last entry counts as possibly cut short, so n must stay below the size.
    // With 16 entries, 15 reflections are accepted, while 16 lead to another pass with 32.
    if (ok && n < static_cast<std::int32_t>(list.size())) {
      list.resize(static_cast<std::size_t>(std::max(n, 0)));
      return list;
    }
    list.assign(list.size() * 2, orvl::Hkl_Refl_Short_Type{});
  }
}

}  // namespace

void LAUE_WAVELENGTH_HISTOGRAM(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                               Laue_Lists_Type& laue, Profile_Work_Type& profile_work, const Messages_Type& messages,
                               const Main_State_Type& main_state) {
  const std::int32_t nph = std::clamp(model.NPHASE, 0, NPHT), npat = std::clamp(model.NPATTERNS, 0, NPATT);
  // All NPHT entries are cleared, not just those of the phases in use. Column 0 means that the
  // phase has no unique list, and later code tests for it.
  for (std::int32_t ph = 1; ph <= NPHT; ++ph) laue.LAUE_COLUMN(ph) = laue.NUNIQ(ph) = 0;
  float V = 0.0f;
  std::int32_t M = 0;
  for (std::int32_t ph = 1; ph <= nph; ++ph) {
    // One estimate serves all phases, so it takes the worst case: the largest cell volume and the
    // lowest multiplicity both give more unique reflections.
    V = std::max(V, model.Phase_Data_Set(ph).Cell.Dir_Vol);
    const std::int32_t m = model.Phase_Data_Set(ph).Space_Group.Multiplicity;
    M = ph == 1 ? m : std::min(M, m);
  }
  // The start values lie the wrong way round so that the first contributing pattern replaces both.
  // Patterns covering 0.1 to 0.6 and 0.2 to 0.8 give the common range 0.1 to 0.8, used for every
  // Laue phase.
  float smax = 0.0f, smin = 50.0f;
  laue.N_LAUE_PHASES = 0;
  for (std::int32_t ph = 1; ph <= nph; ++ph)
    for (std::int32_t p = 1; p <= npat; ++p) {
      if (!Laue_Contribution(model, ph, p)) continue;
      // A phase takes its column at its first contributing pattern and keeps it for the others. If
      // phases 1 and 3 contribute, they get columns 1 and 2, and phase 2 stays at 0.
      if (laue.LAUE_COLUMN(ph) == 0) laue.LAUE_COLUMN(ph) = ++laue.N_LAUE_PHASES;
      smax = std::max(smax, model.Pattern_Data_Set(p).Items.Thmax);
      smin = std::min(smin, model.Pattern_Data_Set(p).Items.Thmin);
    }
  // Without a Laue phase the limits still hold their start values, which are no valid range, so
  // the estimate is set to 0 instead of being computed.
  const std::int32_t estimate = laue.N_LAUE_PHASES > 0 ? orvl::Estimate_Num_Refl(smax, V, smin, M) : 0;
  std::vector<std::vector<orvl::Hkl_Refl_Short_Type>> lists(static_cast<std::size_t>(laue.N_LAUE_PHASES));
  std::int32_t largest = 0;
  for (std::int32_t ph = 1; ph <= nph; ++ph) {
    const std::int32_t c = laue.LAUE_COLUMN(ph);
    if (c == 0) continue;
    auto& list = lists[static_cast<std::size_t>(c - 1)];
    list = Generated(model, ph, smin, smax, estimate);
    laue.NUNIQ(ph) = static_cast<std::int32_t>(list.size());
    largest = std::max(largest, laue.NUNIQ(ph));
  }
  // The tables hold every generated reflection, whatever the estimate said.
  laue.NEST = std::max(estimate, largest);
  const std::int32_t cols = laue.N_LAUE_PHASES;
  laue.UNIQ_HKL.Allocate({3, laue.NEST, cols});
  laue.UNIQ_STL.Allocate({laue.NEST, cols});
  laue.UNIQ_USED.Allocate({laue.NEST, cols});
  laue.UNIQ_KV.Allocate({laue.NEST, cols});
  // This table has only as many rows as the longest list, which can be fewer than NEST. With an
  // estimate of 500 and lists of 320 and 410, NEST is 500 but this table has 410 rows, so loops
  // over it must end at NUNIQ.
  laue.UNIQ_F2.Allocate({largest, cols});
  for (std::int32_t c = 1; c <= cols; ++c) {
    const auto& list = lists[static_cast<std::size_t>(c - 1)];
    for (std::size_t j = 0; j < list.size(); ++j) {
      const auto row = static_cast<std::int32_t>(j + 1);
      for (std::int32_t i = 1; i <= 3; ++i) laue.UNIQ_HKL(i, row, c) = list[j].H[static_cast<std::size_t>(i - 1)];
      // Rows keep the generated order, and the assignment searches this column as a sorted list.
      // Reordering one table alone would also break its match with the indices.
      laue.UNIQ_STL(row, c) = list[j].S;
    }
  }
  // The assignment reads the columns, counts and tables filled above, so it can run only once the
  // lists of all phases are complete.
  for (std::int32_t p = 1; p <= npat; ++p)
    ASSIGN_LAUE_REFLECTIONS(limits, model, reflections, laue, profile_work, messages, main_state, p);
}

void ASSIGN_LAUE_REFLECTIONS(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections_record,
                             Laue_Lists_Type& laue, Profile_Work_Type& profile_work, const Messages_Type& messages,
                             const Main_State_Type& main_state, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  // A hundred edges span 99 steps, so the first lies at Lambda_min and the last at Lambda_max. A
  // range of 0.80 to 2.78 gives steps of 0.02.
  const float step = (it.Lambda_max - it.Lambda_min) / 99.0f;
  std::array<float, N_Bins> bin_lambda{};
  std::array<std::int32_t, N_Bins> count{};
  for (std::int32_t i = 0; i < N_Bins; ++i) bin_lambda[static_cast<std::size_t>(i)] = it.Lambda_min + static_cast<float>(i) * step;
  // The list holds the largest block of the pattern: the calculation fills one entry per
  // calculated observation of a phase.
  std::int32_t largest = 1;
  for (std::int32_t ph = 1; ph <= std::clamp(model.NPHASE, 0, NPHT); ++ph)
    largest = std::max(largest, reflections_record.NREF_INT(ph, p));
  laue.N_LCORR = reflections_record.NREF_INT(1, p);
  Reserve_Correction_List(laue, largest);
  Reset_Correction_List(laue);
  // When the work arrays are missing or have no column for this pattern, the phase loop is
  // skipped, and a requested histogram is still written with zero counts.
  const bool reflections = profile_work.KR.Allocated() && reflections_record.REFS.Allocated() && p <= profile_work.KR.Extent(1);
  for (std::int32_t ph = 1; ph <= std::clamp(model.NPHASE, 0, NPHT) && reflections; ++ph) {
    const std::int32_t c = laue.LAUE_COLUMN(ph), nuniq = laue.NUNIQ(ph);
    // Leaving out phases with an empty list also protects the reference to row 1 of the column and
    // the division by nuniq further down.
    if ((!Is_Integrated_List(model.Phase_Pattern_Data(ph, p).Items.Irf) && model.RUN_ITEMS.Cry != Run_Job::Single_Crystal) || nuniq == 0 ||
        c == 0)
      continue;
    std::int32_t unassigned = 0, assigned = 0, offset = 0;
    const Block_Type b = Phase_Block(limits, reflections_record, p, ph);
    // The empty block is tested first, so that no phase code is read for it. A block whose first
    // reflection carries another phase's code is passed over as a whole.
    const bool marked = b.Last >= b.First && reflections_record.Code_ph(b.First, p) == ph;
    // The view ends at NUNIQ because the rows from there up to NEST were never filled and would
    // spoil the sorted search.
    const std::span<const float> stl(&laue.UNIQ_STL(1, c), static_cast<std::size_t>(nuniq));
    for (std::int32_t q = b.Last; q >= b.First && marked; --q) {
      if (reflections_record.IHKL(q, p) != 0) continue;
      const std::array<std::int32_t, 3> h = Unpack(reflections_record.IREFS(q, p));
      const std::int32_t bin = orvl::Locate_In_Sorted(bin_lambda, N_Bins, reflections_record.REFS(q, Refl_Col::Wavelength, p));
      // Wavelengths outside the range are counted in the first or last bin. Counting comes before
      // the search, so unassigned observations are included, and the counts add up over the
      // phases.
      ++count[static_cast<std::size_t>(std::clamp(bin, 1, N_Bins) - 1)];
      const float s = reflections_record.REFS(q, Refl_Col::Stl, p), d = it.Delta_SinTL;
      // Only rows within Delta_SinTL of the observed sin(theta)/lambda get the symmetry test. The
      // limits are held to 1 and nuniq, so observations near either end of the list stay inside
      // the table.
      const std::int32_t j1 = std::max(1, orvl::Locate_In_Sorted(stl, nuniq, s - d));
      const std::int32_t j2 = std::min(nuniq, orvl::Locate_In_Sorted(stl, nuniq, s + d));
      // Zero stands for unassigned. It is set before the search so that no earlier row number
      // survives when nothing matches.
      profile_work.KR(q, p) = 0;
      bool found = false;
      for (std::int32_t j = j1; j <= j2 && !found; ++j) {
        const orvl::Hkl_Vector k{laue.UNIQ_HKL(1, j, c), laue.UNIQ_HKL(2, j, c), laue.UNIQ_HKL(3, j, c)};
        // The list holds a single member of each Friedel pair, so observed indices often differ
        // from those of their row and are compared by equivalence, not by value.
        if (!orvl::Hkl_Equiv({h[0], h[1], h[2]}, k, model.Phase_Data_Set(ph).Space_Group, true)) continue;
        profile_work.KR(q, p) = j;
        laue.UNIQ_USED(j, c) = -1;
        ++assigned;
        --offset;
        found = true;
      }
      if (!found) ++unassigned;
    }
    const std::int32_t non_measured = nuniq + offset;
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(A,I5)", " => Unasigned    reflections: ", unassigned));
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(A,I5)", " => Asigned      reflections: ", assigned));
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(A,I5)", " => Non measured reflections: ", non_measured));
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(A,F8.3)", " => Non measured reflections% ",
                                      100.0f * static_cast<float>(non_measured) / static_cast<float>(nuniq)));
  }
  const std::optional<std::string> histogram =
      Output_Name(Run_File_Code::Wavelength_Histogram, {model, main_state, messages, p});
  // The assignment and its messages are finished by now, so a pattern without a histogram file
  // loses only the file.
  if (!histogram) return;
  const int unit = orvl::Find_Free_Unit_Number();
  if (unit < 0 || orvl::Open_Unit(unit, *histogram, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK)
    Fatal_Stop(messages, " => Error opening file: " + *histogram + Unit_Failure_Reason_Text());
  orvl::Unit_Write(unit, "(3F12.5,A)", it.Lambda_min, step, it.Lambda_max, "  !  Histogram of observed wavelengths");
  std::vector<std::int32_t> counts(count.begin(), count.end());
  // Ten counts go on a line, so the 100 bins fill ten lines below the header, which gives the
  // first edge, the step and the last edge.
  orvl::Unit_Write(unit, "(10I8)", counts);
  Close_Output_Unit(messages, unit);
}

}  // namespace ks
