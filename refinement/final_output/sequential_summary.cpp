// sequential_summary.cpp
// The sequential summary file {code}.seq: one keyword block per refinement, appended after
// each run of a series (or started afresh), that outside programs read back.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

// Appends one block of keyword records to a text file on a single output unit: a heading with the
// data name, the counts, the pattern values, the global chi-square, three lines per phase and one
// line per refined parameter. WRITE_SEQUENTIAL_SUMMARY settles the name, opens the unit, writes
// the block in that fixed order and closes the unit. The helpers take no unit argument, so they
// work only between that open and that close.
constexpr int Seq_Unit = 35;
constexpr std::int32_t Pairs_Per_Line = 25;

template <class... A>
void Line(std::string_view format, const A&... v) {
  (void)orvl::Unit_Write(Seq_Unit, format, v...);
}

/// The "PARVAL " line: the file counter, then the temperature and the integer label of each
/// pattern, 25 pairs to a line.
void Parameter_Values(const Model_Type& model, const Messages_Type& messages, std::int32_t patterns) {
  // The label and the counter go into the same item list as the first pairs, because they share
  // one record.
  std::vector<orvl::Fortran_Item> items = orvl::Fortran_Items("PARVAL ", messages.SEQ_COUNT);
  for (std::int32_t p = 1; p <= patterns; ++p) {
    const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
    const auto pair = orvl::Fortran_Items(it.TSAMP, it.NUMOR);
    items.insert(items.end(), pair.begin(), pair.end());
    const bool last = p == patterns;
    // Pairs are flushed at each full line and at the last pattern. With 30 patterns the flushes
    // come at p = 25 and p = 30; with 25 both conditions meet and there is still one flush.
    if (p % Pairs_Per_Line == 0 || last) {
      // Only the first flush (p up to 25) has the text and counter in front, so later ones need
      // the format that starts directly with a pair.
      const std::string format = p <= Pairs_Per_Line ? "(A,I5,2X,25(F10.4,I9))" : "(25(F10.4,I9))";
      for (const auto& record : orvl::Fortran_Write_Records_Items(format, items))
        (void)orvl::Write_Record(Seq_Unit, record);
      items.clear();
    }
  }
  // Items are left only when patterns is 0 and the loop never ran; the record then holds just the
  // label and the counter.
  if (!items.empty())
    for (const auto& record : orvl::Fortran_Write_Records_Items("(A,I5,2X,25(F10.4,I9))", items))
      (void)orvl::Write_Record(Seq_Unit, record);
}

}  // namespace

void WRITE_SEQUENTIAL_SUMMARY(Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Lsq_Work_Type& lsq,
                              const Cycle_State_Type& cycle, const Messages_Type& messages, Read_State_Type& read_state,
                              Codes_State_Type& codes, const Final_Output_State_Type& final_output,
                              Main_State_Type& main_state) {
  const std::optional<std::string> asked = Output_Name(Run_File_Code::Sequential_Summary, {model, main_state, messages});
  if (!asked) return;
  const std::string& name = *asked;
  const bool fresh = Starts_Summary_Afresh(model.RUN_ITEMS.Rpa);
  const int status = fresh ? orvl::Open_Unit(Seq_Unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write,
                                             orvl::Unit_Position::Rewind)
                           : orvl::Open_Unit(Seq_Unit, name, orvl::Unit_Status::Unknown, orvl::Unit_Action::Write,
                                             orvl::Unit_Position::Append);
  // On failure Rpa keeps its value, so a run that was to start the file afresh has not yet
  // switched to appending.
  if (status != orvl::Iostat_OK) {
    Set_PCR_Error(read_state, " => Error opening file: " + name + " Unit:35" + Unit_Failure_Reason_Text());
    return;
  }
  // Every later refinement of the process appends its block to the file started here.
  if (fresh) model.RUN_ITEMS.Rpa = Output_Row(model.RUN_ITEMS.Rpa).Appending;
  // These clamped counts bound the loops and their indexes, while the NUMPAR, N_PATT and NPHASE
  // lines print the model's own numbers.
  const std::int32_t patterns = std::clamp(model.NPATTERNS, 0, NPATT);
  const std::int32_t phases = std::clamp(model.NPHASE, 0, NPHT);
  // Limited to the upper bound of VALX; an unallocated array gives no parameter lines.
  const std::int32_t n = std::clamp<std::int32_t>(
      model.NPAR_REFINED, 0, lsq.VALX.Allocated() ? static_cast<std::int32_t>(lsq.VALX.Upper(0)) : 0);
  const std::string data =
      main_state.RUN_DATA_FILES.empty() ? orvl::Trim_Text(CODEFIL(model, main_state, 1)) : main_state.RUN_DATA_FILES.front();
  Line("(A)", "NEW_REFINEMENT       " + data);
  Line("(A,I5)", "NUMPAR ", model.NPAR_REFINED);
  Line("(A,I5)", "N_PATT ", model.NPATTERNS);
  Line("(A,I5)", "NPHASE ", model.NPHASE);
  Parameter_Values(model, messages, patterns);
  Line("(A,E17.6)", "GLOBAL_CHI_2 ", cycle.GLOBAL_CHI2);
  for (std::int32_t ph = 1; ph <= phases; ++ph) {
    const auto& vol = cycle_setup.CELL_VOL(ph, 1);
    // The weight fractions are indexed from 0, the other phase arrays from 1.
    const auto k = static_cast<std::size_t>(ph - 1);
    Line("(I6,A,2E18.8)", ph, "         R_Bragg(%):", final_output.FINAL_RBRAGG(ph, 1),
         final_output.FINAL_RF(ph, 1));
    // The second element is printed as its square root, so 0.04 appears as 0.2; fabs keeps a
    // negative value from giving NaN.
    Line("(I6,A,2E18.8)", ph, "   Unit_Cell_Volume:", vol[0], std::sqrt(std::fabs(vol[1])));
    Line("(I6,A,2E18.8)", ph, "    Weight_Fraction:", final_output.LAST_WEIGHT_FRACTIONS.Fraction[k],
         final_output.LAST_WEIGHT_FRACTIONS.Sigma[k]);
  }
  for (std::int32_t j = 1; j <= n; ++j) {
    // A parameter whose deviation exceeds twice its value is written as 0 with |value|.
    const float v = lsq.VALX(j), s = lsq.SVALX(j);
    // With v = 0.2 and s = 0.5, 0.5 > 0.4 holds and the line shows 0 and 0.2. With v = 0.3 the
    // limit is 0.6, so 0.3 and 0.5 are written unchanged. Equality keeps the value.
    const bool undetermined = s > 2.0f * std::fabs(v);
    Line("(I6,A,2E18.8)", j, orvl::Pad_Text(codes.REFINED_SET.Name(j), 20), undetermined ? 0.0f : v,
         undetermined ? std::fabs(v) : s);
  }
  Close_Output_Unit(messages, Seq_Unit);
}

}  // namespace ks
