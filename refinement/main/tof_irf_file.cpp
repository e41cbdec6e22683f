// tof_irf_file.cpp
// The numerical resolution table "TOF_irf_file.irf" of the final output: for every
// time-of-flight pattern without a resolution file, a bank block in the keyword layout of a
// resolution file of profile function 9, with one line per listed reflection holding its
// d-spacing and the widths, rise, decay and shift that the refinement produced.
#include <array>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/main/final_output.hpp"
#include "refinement/main/final_output_internal.hpp"
#include "refinement/main/messages.hpp"
#include "refinement/main/run_files.hpp"

namespace ks {
namespace {

/// The table being written (Tof_Table_State of final_output_state.hpp).
Tof_Table_State& State() {
  // Transition: an alias of the legacy run record; removed once every area takes the record.
  static Tof_Table_State& s = Legacy_Run().Final_Output.Tof_Table;
  return s;
}

// Lines are dropped while the unit is not connected, so the writers below need no check of their
// own when no table was opened. The status of the write is discarded.
template <class... A>
void Write(std::string_view format, const A&... a) {
  if (orvl::Unit_Is_Connected(Tof_Irf_Unit)) (void)orvl::Unit_Write(Tof_Irf_Unit, format, a...);
}

// Clears the state left by an earlier table, then flags the patterns that get a bank block. The
// later stages and the table lines rely on these flags, so this stage has to run first.
void Title() {
  Tof_Table_State& s = State();
  s = {};
  bool any = false;
  for (std::int32_t p = 1; p <= std::min(NPATTERNS, NPATT); ++p) {
    const auto& it = Pattern_Data_Set(p).Items;
    s.Flag[static_cast<std::size_t>(p)] = it.Res == 0 && it.Uni == 1;
    any = any || s.Flag[static_cast<std::size_t>(p)];
  }
  // With no flagged pattern the unit is not opened, and a table already on disk is not replaced.
  if (!any) return;
  const std::string name = "TOF_irf_file.irf";
  if (orvl::Open_Unit(Tof_Irf_Unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    CURRENT_FILE_NAME = name;
    OPEN_ERROR_MSG(Tof_Irf_Unit);
    return;
  }
  Write("(A)", "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  Write("(A)", "! To be used with function NPROF=9 in Kestrane (Res=5)");
}

void Bank_Block(std::int32_t p) {
  const auto& it = Pattern_Data_Set(p).Items;
  const auto g = [&](std::int32_t s) { return GLOBAL_PARAMS(s, p).Value; };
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
  Write("(A)", "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below");
  // Count and last d-spacing restart with each bank; otherwise a bank beginning at shorter d would
  // lose its lines up to the largest d of the bank before.
  State().Lines = 0;
  State().Last_D = 0.0f;
}

// The number of lines is known only once the bank is complete, so it follows the table and the
// user moves it into the list header by hand.
void Close_Block() {
  Write("(A,I6,A)", "NPOINTS", State().Lines, "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
  Write("(A)", "END");
}

}  // namespace

// Expected order: stage 0 once, then for each pattern stage 1, its table lines and stage 2; any
// other stage closes the unit, whatever the pattern.
void WRITE_TOF_IRF_FILE(std::int32_t stage, std::int32_t pat) {
  const bool flagged = pat >= 1 && pat <= NPATT && State().Flag[static_cast<std::size_t>(pat)];
  switch (stage) {
    case 0: Title(); break;
    case 1:
      if (flagged) Bank_Block(pat);
      break;
    case 2:
      if (flagged) Close_Block();
      break;
    default: Close_Output_Unit(Tof_Irf_Unit); break;
  }
}

void Tof_Irf_Table_Line(std::int32_t pat, std::int32_t ph, std::int32_t i) {
  if (pat < 1 || pat > NPATT || !State().Flag[static_cast<std::size_t>(pat)]) return;
  Tof_Table_State& s = State();
  const float d = REFS(i, Refl_Col::D_Spacing, pat);
  // Keeps d strictly increasing in steps above 0.001: after 1.2340, a reflection at 1.2345 is
  // skipped and one at 1.2360 is written. Reflections must therefore arrive in order of rising d.
  if (!(d > s.Last_D + 0.001f)) return;
  float shift = 0.0f;
  // For this shape the shift starts as what the linear term leaves of the position: with Dtt1 =
  // 5000, d = 2 and position 10012 it is 12.
  if (Shape_Of(Phase_Pattern_Data(ph, pat).Items.Npr) == Peak_Shape::Back_To_Back_Crossover)
    shift = REFS(i, Refl_Col::Position, pat) - GLOBAL_PARAMS(Global_Slot::Dtt1, pat).Value * d;
  if (SPEC_REF(i, pat)) {
    const std::int32_t slot = ICOD(i, pat) + 2;
    // A code whose slot falls outside 1..MPAR adds nothing to the shift.
    if (slot >= 1 && slot <= MPAR) shift += PHASE_PARAMS(ph, slot, pat).Value;
  }
  Write("(F12.5,5F14.5)", d, HALFG(i, pat), HALFL(i, pat), REFS(i, Refl_Col::Tof_Alpha, pat),
        REFS(i, Refl_Col::Tof_Beta, pat), shift);
  ++s.Lines;
  s.Last_D = d;
}

}  // namespace ks
