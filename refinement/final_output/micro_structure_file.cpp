// micro_structure_file.cpp
// The micro-structural analysis file of the final output: opened with its header when the
// reflections of a phase in a pattern with a resolution function are listed, one analysis
// line per listed reflection, the averages of apparent size and maximum strain at the end,
// and after it the size and strain files of the phase when its Jvi asks for them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "library/text/file_units.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/export/micro_structure.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {

namespace {

/// Mean and spread over the reflections (the spread from the absolute value of the
/// variance, which cancellation may leave slightly negative).
std::pair<float, float> Mean_Spread(float sum, float sum2, std::int32_t n) {
  const float m = sum / static_cast<float>(n);
  return {m, std::sqrt(std::fabs(sum2 / static_cast<float>(n) - m * m))};
}

/// The note that an average cannot be formed, with its possible reasons; `what` names the
/// parameters that may not have been refined.
void Cannot_Average(const char* text, const char* what) {
  const int u = Micro_File_Unit;
  (void)orvl::Unit_Write(u, "(/,A)", text);
  (void)orvl::Write_Record(u, "  Possible reasons: (1) The broadening of reflections is resolution limited");
  (void)orvl::Write_Record(u, std::string("                    (2) No ") + what + " parameter has been refined");
  (void)orvl::Write_Record(u, "                    (3) The resolution function is not properly given");
}

void Write_Averages(const Micro_File_State& s) {
  const int u = Micro_File_Unit;
  if (s.N_Size < 1) {
    Cannot_Average("  Average apparent size cannot be calculated (no size broadening)! ", "size");
  } else {
    const auto [m, sd] = Mean_Spread(s.Size, s.Size2, s.N_Size);
    (void)orvl::Unit_Write(u, "(/,2(A,F9.2),A)", "  Average apparent size   and standard deviation (anisotropy): ", m,
                           " (", sd, ")");
  }
  if (s.N_Strain < 1) {
    Cannot_Average("  Average apparent strain cannot be calculated! ", "strain");
  } else {
    const auto [m, sd] = Mean_Spread(s.Strain, s.Strain2, s.N_Strain);
    (void)orvl::Unit_Write(u, "(2(A,F9.4),A)", "  Average maximum strain and standard deviation (anisotropy): ", m,
                           " (", sd, ")");
  }
}

}  // namespace

void MICRO_STRUCTURE_FILE(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                          Final_Output_State_Type& final_output, Main_State_Type& main_state, std::int32_t pat,
                          std::int32_t ph) {
  Micro_File_State& s = final_output.Micro_File;
  s = Micro_File_State{};
  if (Open_Output(Run_File_Code::Microstructure, {model, main_state, messages, pat, ph}, read_state, main_state) !=
      Output_Open::Opened)
    return;
  s.Open = true;
  WRITE_MIC_HEADER(model, messages, ph, pat);
}

void MICRO_STRUCTURE_REFLECTION(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                                const Profile_Work_Type& profile_work, Final_Output_State_Type& final_output,
                                std::int32_t pat, std::int32_t i, float icalc, float iobs) {
  Micro_File_State& s = final_output.Micro_File;
  if (!s.Open) return;
  const float before = s.Size;
  std::int32_t no_size = 0, no_strain = 0;
  SIZE_STRAIN_ANALYSIS(limits, model, reflections, profile_work, pat, i, icalc, iobs, s.Size, s.Strain, s.Size2, s.Strain2, no_size, no_strain);
  if (no_size != 1) {
    ++s.N_Size;
    s.Size_Limit = std::max(s.Size_Limit, s.Size - before);
  }
  if (no_strain != 1) ++s.N_Strain;
}

void CLOSE_MICRO_STRUCTURE_FILE(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                                const Codes_State_Type& codes, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                                Export_State_Type& export_state, Final_Output_State_Type& final_output,
                                const Main_State_Type& main_state, std::int32_t pat, std::int32_t ph) {
  Micro_File_State& s = final_output.Micro_File;
  if (!s.Open) return;
  const Peak_Shape npr =
      Phase_Npr(model.Phase_Pattern_Data(ph, pat).Items.Npr, model.Pattern_Data_Set(pat).Items.Npr);
  if (npr == Peak_Shape::TCH_Pseudo_Voigt) Write_Averages(s);
  Flush_Output_Unit(messages, Micro_File_Unit);
  Close_Output_Unit(messages, Micro_File_Unit);
  s.Open = false;
  if (!Output_Asked(Run_File_Code::Size_Strain_Files, {model, main_state, messages, pat, ph})) return;
  if (s.N_Size > 0) GEN_SIZEF(limits, model, reflections, codes, lsq, messages, export_state, ph, pat, s.Size_Limit);
  if (s.N_Strain > 0) GEN_STRAINF(limits, model, codes, lsq, messages, export_state, ph, pat);
}

}  // namespace ks
