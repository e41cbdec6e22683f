// kept_configurations.cpp
// The ranked list of kept configurations of the global searches: storing the current
// configuration at a rank, putting a kept one back into the model, drawing a random one, and
// the parameter listing of a rank.
#include <algorithm>
#include <cmath>

#include "library/numerics/random_deviates.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/global_search_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/global_search/search_items.hpp"

namespace ks {
namespace search_detail {

// A code of magnitude 10 or more is split and its multiplier part returned; anything smaller is
// already a plain multiplier, so 0.5 comes back as 0.5. The sign plays no part in the choice.
float Domain_Multiplier(float code) { return std::fabs(code) >= 10.0f ? Split_Code(code).Multiplier : code; }

// Guards every table indexed by a parameter number before it is read or written. The Allocated
// tests come first so that no extent is asked of an unallocated table, and the number must fit the
// shortest of them.
bool Number_In_Tables(const Lsq_Work_Type& lsq, std::int32_t c) {
  return c >= 1 && lsq.NUMPAR.Allocated() && lsq.IANA.Allocated() && lsq.SHF.Allocated() && lsq.VLIM1.Allocated() &&
         lsq.VLIM2.Allocated() && lsq.SOLUC.Allocated() && c <= lsq.NUMPAR.Extent(0) && c <= lsq.IANA.Extent(0) &&
         c <= lsq.SHF.Extent(0) && c <= lsq.VLIM1.Extent(0) && c <= lsq.VLIM2.Extent(0) && c <= lsq.SOLUC.Extent(0);
}

// Gives 0 when there is no list or none of its numbers fits the tables, which makes the row loop
// of STORE_BEST_CONFIG run zero times.
std::int32_t Highest_Limited_Parameter(const Model_Type& model, const Lsq_Work_Type& lsq) {
  std::int32_t top = 0;
  if (!lsq.ILI.Allocated()) return 0;
  // Nre is a setting and may exceed the allocated list, so the shorter of the two bounds the loop.
  const std::int32_t n = std::min<std::int64_t>(model.RUN_ITEMS.Nre, lsq.ILI.Extent(0));
  for (std::int32_t i = 1; i <= n; ++i)
    if (Number_In_Tables(lsq, lsq.ILI(i))) top = std::max(top, lsq.ILI(i));
  return top;
}

// IANA marks the parameter numbers already taken during one pass over the items. Marks left from
// an earlier pass would make the next one skip those parameters.
void Clear_Assigned(Lsq_Work_Type& lsq) {
  if (!lsq.IANA.Allocated()) return;
  // Items may carry limited numbers above the list's highest (NUMPAR is the test), so the
  // whole table is cleared.
  for (std::int64_t c = 1; c <= lsq.IANA.Extent(0); ++c) lsq.IANA(c) = 0;
}

}  // namespace search_detail

using namespace search_detail;

// The message is written again on each call once a signal is caught, so a loop should leave at the
// first true result, as Trial_Pass does. The loop over phases tests Interrupt_Signal directly and
// so does not repeat the text.
bool Search_Interrupted(const Messages_Type& messages, const std::string& step) {
  const int signal = Interrupt_Signal();
  if (signal == 0) return false;
  for (const std::string& text :
       {" Run interrupted (" + Signal_Name(signal) + ") at " + step,
        std::string(" The search stops here: the program lists and writes the configurations kept so far and its "
                    "listings; the control file is not replaced")}) {
    WRITE_MESSAGE(messages, text);
    for (int unit : {7, 8})
      if (orvl::Unit_Is_Connected(unit)) (void)orvl::Write_Record(unit, Message_Line(text));
  }
  return true;
}

// A negative Nsolu gives 0, and then STORE_BEST_CONFIG refuses every rank. The flag is set only by
// an announcing call, so an earlier silent call does not use up the message.
std::int32_t Kept_Ranks(const Model_Type& model, const Messages_Type& messages, Rigid_Bodies_State_Type& rigid_bodies, bool announce) {
  const std::int32_t n = model.RUN_ITEMS.Nsolu;
  if (n > NSOL && announce && !rigid_bodies.Search.Nsolu_Announced) {
    rigid_bodies.Search.Nsolu_Announced = true;
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i0,a,i0,a)", " => Nsolu = ", n, " is above the ", NSOL,
                                                    " configurations that can be kept: the best 10 are kept"));
  }
  return std::clamp(n, 0, NSOL);
}

bool Rank_Holds_Configuration(const Rigid_Bodies_State_Type& rb, std::int32_t rank) {
  // Both searches reset the list to 1e24 or more; no figure of merit comes near.
  return rank >= 1 && rank <= NSOL && rb.Search.RF2[static_cast<std::size_t>(rank - 1)] < 1.0e24f;
}

// Only the figures of merit are reset; the columns of SOLUC keep their old values. RF2 alone
// therefore tells whether a column is valid, and the reset must precede the first trial, which is
// ranked by comparison with these values.
void Reset_Kept_List(const Model_Type& model, const Lsq_Work_Type& lsq, const Messages_Type& messages, Rigid_Bodies_State_Type& rigid_bodies, float empty) {
  Global_Search_State_Type& g = rigid_bodies.Search;
  g.RF2.fill(empty);
  g.N_Kept = Kept_Ranks(model, messages, rigid_bodies);
  g.Highest_Par = Highest_Limited_Parameter(model, lsq);
}

std::vector<std::string> Kept_Parameter_Lines(const Model_Type& model, const Lsq_Work_Type& lsq, std::int32_t rank) {
  std::vector<std::string> lines;
  const std::int32_t nre = lsq.ILI.Allocated() ? std::min<std::int32_t>(model.RUN_ITEMS.Nre, lsq.ILI.Extent(0)) : 0;
  // The last pair may be short or empty: 10 parameters give pairs of 8 and 2, 8 give a full pair
  // and an empty one, and 0 gives a single empty pair.
  for (std::int32_t l = 1; l <= std::max(nre, 0) / 8 + 1; ++l) {
    std::vector<std::int32_t> numbers;
    std::vector<float> values;
    for (std::int32_t i = 8 * (l - 1) + 1; i <= std::min(8 * l, nre); ++i) {
      const std::int32_t c = lsq.ILI(i);
      numbers.push_back(c);
      // A number or rank outside the tables prints as 0, which keeps the values aligned under
      // their numbers.
      values.push_back(Number_In_Tables(lsq, c) && rank >= 1 && rank <= NSOL ? lsq.SOLUC(c, rank) : 0.0f);
    }
    lines.push_back(numbers.empty() ? std::string() : orvl::Fortran_Write("(8I9)", numbers));
    lines.push_back(values.empty() ? std::string() : orvl::Fortran_Write("(8F9.4)", values));
  }
  return lines;
}

void STORE_BEST_CONFIG(Model_Type& model, Lsq_Work_Type& lsq, const Messages_Type& messages,
                       Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pattern, std::int32_t rank,
                       std::int32_t config_number, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                       float value, std::int32_t listing) {
  Global_Search_State_Type& g = rigid_bodies.Search;
  const std::int32_t n = Kept_Ranks(model, messages, rigid_bodies, true);
  // A rank outside the list would write beyond the ten columns: refused, the list stays.
  if (rank < 1 || rank > n || pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT || !lsq.SOLUC.Allocated())
    return;
  // Must come before the item pass below, which stores a parameter only while its mark is 0.
  Clear_Assigned(lsq);
  const std::int32_t top = std::max<std::int32_t>(Highest_Limited_Parameter(model, lsq), 0);
  // Runs from the last rank upwards so that each column is copied before it is overwritten. With n
  // = 3 and rank = 1, rank 2 goes to 3, then 1 to 2, and rank 1 is free for the new configuration.
  for (std::int32_t k = n; k > rank; --k) {
    g.RF2[static_cast<std::size_t>(k - 1)] = g.RF2[static_cast<std::size_t>(k - 2)];
    for (std::int32_t c = 1; c <= std::min<std::int64_t>(top, lsq.SOLUC.Extent(0)); ++c) lsq.SOLUC(c, k) = lsq.SOLUC(c, k - 1);
  }
  g.RF2[static_cast<std::size_t>(rank - 1)] = value;
  For_Limited_Items(model, lsq, pattern, phase, offset, nat, {}, [&](const Search_Item_Type& it) {
    // Several items can share one parameter number; the first one visited supplies the kept value
    // and the others are passed over.
    if (lsq.IANA(it.Number) != 0) return;
    lsq.SOLUC(it.Number, rank) = *it.Value;
    lsq.IANA(it.Number) = 1;
  });
  // The configuration is already stored here, so the listing flag affects the messages alone.
  if (listing == 0) return;
  if (config_number != 1)
    WRITE_MESSAGE_NUM(messages, " -> Parameters of configuration no.: ", config_number, 0.0f, 1);
  for (const std::string& line : Kept_Parameter_Lines(model, lsq, rank)) WRITE_MESSAGE(messages, line);
}

// Does not look at RF2: a rank never filled since the reset would put leftover column values into
// the model. Callers check Rank_Holds_Configuration first, as Search_Phase does.
void Restore_Kept_Config(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset,
                         std::int32_t nat, std::int32_t rank) {
  if (rank < 1 || rank > NSOL || pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT ||
      !lsq.SOLUC.Allocated())
    return;
  Propagate(model, lsq, pattern, phase, offset, nat, {}, [&](std::int32_t c) { return lsq.SOLUC(c, rank); });
}

void RESTORE_BEST_CONFIG(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset,
                         std::int32_t nat) {
  Restore_Kept_Config(model, lsq, pattern, phase, offset, nat, 1);
}

// Overwrites the phase's current values in the model, so a configuration worth keeping has to be
// stored before the next draw.
void DRAW_RANDOM_CONFIG(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset,
                        std::int32_t nat) {
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  Propagate(model, lsq, pattern, phase, offset, nat, {true, true, false}, [&](std::int32_t c) {
    const float lo = lsq.VLIM1(c), hi = lsq.VLIM2(c);
    // Scales a uniform deviate to the limits: with limits -0.25 and 0.75, a deviate of 0.4 gives
    // 0.15. Equal limits hold the parameter at that value.
    return lo + (hi - lo) * orvl::Random_Uniform();
  });
}

}  // namespace ks
