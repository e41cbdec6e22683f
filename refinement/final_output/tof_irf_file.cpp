// tof_irf_file.cpp
// The numerical resolution table "TOF_irf_file.irf" of the final output: for every
// time-of-flight pattern without a resolution file, a bank block in the keyword layout of a
// resolution file of profile function 9, with one line per listed reflection holding its
// d-spacing and the widths, rise, decay and shift that the refinement produced.
#include <array>
#include <optional>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/final_output/final_output_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

// Builds one text file of TOF peak-shape tables, driven by a stage number: 0 picks the patterns
// and opens the unit, 1 starts a pattern's block, 2 ends it, and any other value closes the unit.
// Between stages 1 and 2, Tof_Irf_Table_Line adds a row per accepted reflection. The steps share
// final_output.Tof_Table, which holds the pattern flags, the row count and the last d-spacing
// written. Output goes through Write, which does nothing while the unit is not connected, so a
// failed opening needs no further checks.
template <class... A>
void Write(std::string_view format, const A&... a) {
  if (orvl::Unit_Is_Connected(Tof_Irf_Unit)) (void)orvl::Unit_Write(Tof_Irf_Unit, format, a...);
}

void Tof_Table_Title(const Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                     Final_Output_State_Type& final_output, Main_State_Type& main_state) {
  Tof_Table_State& s = final_output.Tof_Table;
  // Clears the flags, count and last d-spacing of an earlier pass, so a pattern that no longer
  // gets a name is not written.
  s = {};
  std::optional<std::string> asked;
  for (std::int32_t p = 1; p <= std::min(model.NPATTERNS, NPATT); ++p) {
    const std::optional<std::string> name = Output_Name(Run_File_Code::Tof_Resolution_Table, {model, main_state, messages, p});
    s.Flag[static_cast<std::size_t>(p)] = name.has_value();
    // All flagged patterns share one file; when several return a name, that of the highest pattern
    // number is used.
    if (name) asked = name;
  }
  // With no pattern flagged the unit stays unopened and no file is created or replaced.
  if (!asked) return;
  const std::string name = *asked;
  if (orvl::Open_Unit(Tof_Irf_Unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    main_state.CURRENT_FILE_NAME = name;
    OPEN_ERROR_MSG(read_state, main_state, Tof_Irf_Unit);
    return;
  }
  Write("(A)", "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  Write("(A)", "! To be used with function NPROF=9 in Kestrane (Res=5)");
}

void Bank_Block(const Model_Type& model, Final_Output_State_Type& final_output, std::int32_t p) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  const auto g = [&](std::int32_t s) { return model.GLOBAL_PARAMS(s, p).Value; };
  Write("(A,I2)", "! ----------------------------------------------------  Bank", p);
  Write("(A)", "!  Type of profile function: back-to-back expon * pseudo-Voigt");
  Write("(A)", "NPROF   9");
  Write("(A)", "!       Tof-min(us)       step      Tof-max(us)");
  Write("(A,3F14.5)", "TOFRG", it.Thmin, it.Step, it.Thmax);
  Write("(A)", "!             Zero        Dtt1              Dtt2");
  Write("(A,3F14.5)", "ZD2TOF", g(Global_Slot::Zero), g(Global_Slot::Dtt1), g(Global_Slot::Dtt2));
  Write("(A)", "!     TOF-TWOTH of the bank");
  Write("(A,F12.3)", "TWOTH", it.Bank_Angle);
  Write("(A,I2)",
        "!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern #", p);
  // The number of rows is known only after the last reflection, so the keyword line carries a
  // placeholder and Close_Block prints the count below the table.
  Write("(A)", "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below");
  // Both values restart with each bank: a kept count would include the previous bank's rows, and a
  // kept d-spacing would suppress the rows of this bank up to that value.
  final_output.Tof_Table.Lines = 0;
  final_output.Tof_Table.Last_D = 0.0f;
}

void Close_Block(const Final_Output_State_Type& final_output) {
  Write("(A,I6,A)", "NPOINTS", final_output.Tof_Table.Lines,
        "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
  Write("(A)", "END");
}

}  // namespace

void WRITE_TOF_IRF_FILE(const Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                        Final_Output_State_Type& final_output, Main_State_Type& main_state, std::int32_t stage,
                        std::int32_t pat) {
  // The range test comes before the array access, so a pattern number outside 1 to NPATT simply
  // counts as not flagged. Stages 0 and closing ignore pat.
  const bool flagged = pat >= 1 && pat <= NPATT && final_output.Tof_Table.Flag[static_cast<std::size_t>(pat)];
  switch (stage) {
    case 0: Tof_Table_Title(model, messages, read_state, final_output, main_state); break;
    case 1:
      if (flagged) Bank_Block(model, final_output, pat);
      break;
    case 2:
      if (flagged) Close_Block(final_output);
      break;
    default: Close_Output_Unit(messages, Tof_Irf_Unit); break;
  }
}

void Tof_Irf_Table_Line(const Model_Type& model, const Reflections_Type& reflections,
                        const Profile_Work_Type& profile_work, Final_Output_State_Type& final_output, std::int32_t pat,
                        std::int32_t ph, std::int32_t i) {
  Tof_Table_State& s = final_output.Tof_Table;
  if (pat < 1 || pat > NPATT || !s.Flag[static_cast<std::size_t>(pat)]) return;
  const float d = reflections.REFS(i, Refl_Col::D_Spacing, pat);
  // Keeps the d-spacings strictly increasing, at least about 0.001 apart, so reflections must
  // arrive in ascending d. After 1.2000, a d of 1.2005 is skipped and 1.2020 is written. The
  // negated test also rejects a NaN.
  if (!(d > s.Last_D + 0.001f)) return;
  float shift = 0.0f;
  // For this profile the shift starts as what the position has beyond the linear term Dtt1*d:
  // position 10050, Dtt1 5000 and d 2 give 50. Other profiles start from 0.
  if (model.Phase_Pattern_Data(ph, pat).Items.Npr == Peak_Shape::Back_To_Back_Crossover)
    shift = reflections.REFS(i, Refl_Col::Position, pat) - model.GLOBAL_PARAMS(Global_Slot::Dtt1, pat).Value * d;
  if (reflections.SPEC_REF(i, pat)) {
    // A special reflection adds a phase parameter chosen by its ICOD, so ICOD 3 reads slot 5. A
    // slot outside 1 to MPAR adds nothing.
    const std::int32_t slot = reflections.ICOD(i, pat) + 2;
    if (slot >= 1 && slot <= MPAR) shift += model.PHASE_PARAMS(ph, slot, pat).Value;
  }
  Write("(F12.5,5F14.5)", d, profile_work.HALFG(i, pat), profile_work.HALFL(i, pat),
        reflections.REFS(i, Refl_Col::Tof_Alpha, pat), reflections.REFS(i, Refl_Col::Tof_Beta, pat), shift);
  ++s.Lines;
  // Updated only for written rows, so skipped neighbours do not move the reference: of 1.0000,
  // 1.0008 and 1.0016 the first and third are written.
  s.Last_D = d;
}

}  // namespace ks
