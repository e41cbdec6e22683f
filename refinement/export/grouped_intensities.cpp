// grouped_intensities.cpp
// WRITE_GROUPED_INTENS: the intensities that profile matching extracted for one phase of
// one pattern, with overlapping reflections merged into groups, written as an
// integrated-intensity file the program reads back (_cltr.int) or as a reflection file
// (.pow) with the input template (.cdr) of an outside direct-methods program.
//
// Entry j (1 to n) of the pattern's FOBS, SIGM and FHASEN holds the extracted intensity, its
// deviation and the number of its reflection (as a real), in the order of the reflection
// list. A merged entry keeps -1 as intensity; the entry that closes a group holds the sum.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/scattering/scattering_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/export/export_support.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/dims/reflection_codes.hpp"

namespace ks {
namespace {

/// The groups of the entries: for each entry its group's member count and whether it
/// closes its group.
struct Groups_Type {
  std::vector<std::int32_t> Members;
  std::vector<std::int32_t> Closing;
};

/// Reflection number of entry j, or 0 when the slot holds none.
std::int32_t Reflection_Of(const Limits_Type& limits, const Reflections_Type& reflections, std::int32_t j, std::int32_t pat) {
  const float r = reflections.FHASEN(j, pat);
  if (!(r >= 1.0f) || r > static_cast<float>(limits.MaxREFLX)) return 0;
  return static_cast<std::int32_t>(std::lround(r));
}

/// Merges consecutive entries whose reflections overlap: by the width rule (cw) or, for a
/// weak entry after a close one, by the intensity rule (ci).
Groups_Type Group_Entries(const Limits_Type& limits, Reflections_Type& reflections, std::int32_t n, std::int32_t pat, float cw, float ci) {
  Groups_Type g;
  g.Members.assign(static_cast<std::size_t>(n), 0);
  g.Closing.assign(static_cast<std::size_t>(n), 0);
  double isum = 0.0, s2 = 0.0;
  std::int32_t m = 0, first = 1;
  const auto close = [&](std::int32_t last) {
    for (std::int32_t j = first; j <= last; ++j) g.Members[static_cast<std::size_t>(j - 1)] = m;
    g.Closing[static_cast<std::size_t>(last - 1)] = 1;
    first = last + 1;
  };
  for (std::int32_t j = 1; j < n; ++j) {
    const std::int32_t r = Reflection_Of(limits, reflections, j, pat), r1 = Reflection_Of(limits, reflections, j + 1, pat);
    isum += reflections.FOBS(j, pat);
    s2 += static_cast<double>(reflections.SIGM(j, pat)) * reflections.SIGM(j, pat);
    ++m;
    const float d = reflections.REFS(r1, Refl_Col::Position, pat) - reflections.REFS(r, Refl_Col::Position, pat);
    const float w = reflections.REFS(r, Refl_Col::Fwhm, pat) + reflections.REFS(r1, Refl_Col::Fwhm, pat);
    if (d < w * cw / 2.0f || (d < w / 2.0f && reflections.FOBS(j + 1, pat) < ci * isum)) {
      reflections.FOBS(j, pat) = -1.0f;
      continue;
    }
    reflections.FOBS(j, pat) = static_cast<float>(isum);
    reflections.SIGM(j, pat) = static_cast<float>(std::sqrt(s2));
    close(j);
    isum = s2 = 0.0;
    m = 0;
  }
  if (n >= 1) {
    reflections.FOBS(n, pat) += static_cast<float>(isum);
    reflections.SIGM(n, pat) =
        static_cast<float>(std::sqrt(s2 + static_cast<double>(reflections.SIGM(n, pat)) * reflections.SIGM(n, pat)));
    ++m;
    close(n);
  }
  return g;
}

/// For a file written from the last entry to the first: the group sum moves to the first
/// entry of each group, so that a merged record (-1) still joins the record that follows it.
void Sums_To_Group_Starts(Reflections_Type& reflections, std::int32_t n, std::int32_t pat, const Groups_Type& g) {
  std::int32_t first = 1;
  for (std::int32_t j = 1; j <= n; ++j) {
    if (g.Closing[static_cast<std::size_t>(j - 1)] == 0) continue;
    if (j != first) {
      reflections.FOBS(first, pat) = reflections.FOBS(j, pat);
      reflections.SIGM(first, pat) = reflections.SIGM(j, pat);
      reflections.FOBS(j, pat) = -1.0f;
    }
    first = j + 1;
  }
}

void Grouping_Rule_Listing(float cw, float ci) {
  if (!orvl::Unit_Is_Connected(Out_Unit)) return;
  (void)orvl::Write_Record(Out_Unit, "");
  (void)orvl::Write_Record(Out_Unit, " ==> conditions (\"a\" or \"b\") to group peaks in codfiln.int:");
  (void)orvl::Write_Record(Out_Unit, "");
  (void)orvl::Unit_Write(Out_Unit, "(3X,A,2X,A5,F5.2)", "a) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))*cw/2", "cw = ",
                         cw);
  (void)orvl::Unit_Write(Out_Unit, "(3X,A,2X,A5,F5.2)",
                         "b) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))/2 and io(i+1)<isum*ci", "ci = ", ci);
  (void)orvl::Write_Record(Out_Unit, "");
}

bool Write_Lines(const Messages_Type& messages, Export_State_Type& export_state, const Export_Lines_Type& out, const std::string& name) {
  const int unit = Open_Export_File(messages, export_state, name);
  if (unit < 0) return false;
  if (!out.Write(messages, export_state, unit, name)) return false;
  Close_Export_File(messages, export_state, unit, name);
  return !export_state.Export_Error;
}

/// The integrated-intensity file of the groups (|Jvi| = 11).
void Write_Cltr_File(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections,
                     Messages_Type& messages, Read_State_Type& read_state, Export_State_Type& export_state,
                     Main_State_Type& main_state, std::int32_t n, const Output_Place_Type& at) {
  const std::int32_t ph = at.Phase, pat = at.Pattern;
  const auto& phd = model.Phase_Data_Set(ph);
  const auto& it = model.Pattern_Data_Set(pat).Items;
  const Phase_Files jvi = phd.Items.Jvi;
  const Data_Job jtyp = model.Phase_Pattern_Data(ph, pat).Items.Jtyp;
  const std::int32_t nk = std::clamp(phd.Items.Nvk, 0, N_EQ);
  Export_Lines_Type out;
  out.Line("(A,I3,1X,A30,A,A40)", "! Phase No.: ", ph, orvl::Pad_Text(phd.Name, 30),
           "  Overlapped reflections re-grouped ",
           orvl::Pad_Text(jvi == Phase_Files::Groups_Amplitudes ? " -> Obs = |F|" : " -> Obs = j LP F^2", 40));
  std::string format = nk != 0 ? "(4i4,2f16.5,i4,3f14.4)" : "(3i4,2f16.5,i4,3f14.4)";
  if (jtyp == Data_Job::Neutrons_Tof) format.replace(format.find("3f14.4"), 6, "4f14.4");
  out.Text(orvl::Pad_Text(format, 40));
  if (jtyp == Data_Job::Neutrons_Tof) {
    out.Line("(F9.5,2I4)", static_cast<float>(std::sin(it.Bank_Angle * 0.5 * 0.017453292519943295)), 0, -2);
  } else {
    out.Line("(F9.5,2I4,F10.4)", it.Lambda1, 0, jvi == Phase_Files::Groups_Amplitudes ? 1 : 2, it.Cthm);
    if (jvi != Phase_Files::Groups_Amplitudes && jtyp == Data_Job::X_Rays) out.Line("(2F10.4)", it.Wdt, it.AsyLim);
  }
  if (nk != 0) {
    out.Line("(I4)", nk);
    for (std::int32_t v = 1; v <= nk; ++v)
      out.Line("(I3,3F10.5)", v, model.KVEC_PARAMS(ph, v, 1).Value, model.KVEC_PARAMS(ph, v, 2).Value,
               model.KVEC_PARAMS(ph, v, 3).Value);
  }
  const bool reverse = it.Uni == X_Unit::Time_Of_Flight;
  for (std::int32_t e = 1; e <= n; ++e) {
    const std::int32_t j = reverse ? n + 1 - e : e;
    const std::int32_t r = Reflection_Of(limits, reflections, j, pat);
    if (reflections.FOBS(j, pat) >= 0.0f && reflections.FOBS(j, pat) < 0.001f && reflections.SIGM(j, pat) < 0.001f)
      reflections.SIGM(j, pat) = 1.0f;
    const Reflection_Code_Type c = Decode_Reflection(reflections.IREFS(r, pat));
    if (nk != 0)
      out.Line("(4I4,2F16.5,I4,3F14.4)", c.H, c.K, c.L, reflections.IHKL(r, pat), reflections.FOBS(j, pat),
               reflections.SIGM(j, pat), 1, reflections.ASFA(r, pat), reflections.BSFA(r, pat),
               reflections.REFS(r, Refl_Col::Position, pat));
    else
      out.Line("(3I4,2F16.5,I4,3F14.4)", c.H, c.K, c.L, reflections.FOBS(j, pat), reflections.SIGM(j, pat), 1,
               reflections.ASFA(r, pat), reflections.BSFA(r, pat), reflections.REFS(r, Refl_Col::Position, pat));
  }
  if (Open_Output(Run_File_Code::Grouped_Intensities, at, read_state, main_state) != Output_Open::Opened) {
    Export_Failure(messages, export_state, orvl::Trim_Text(read_state.PCR_Error_Text));
    return;
  }
  const int unit = main_state.CURRENT_UNIT;
  const std::string name = main_state.CURRENT_FILE_NAME;
  if (out.Write(messages, export_state, unit, name)) Close_Export_File(messages, export_state, unit, name);
}

/// The lattice code of the direct-methods template: P 1, A 2, B 3, C 4, F 5, I 6, R 7, other
/// centrings 0; negative for a group centric at the origin.
std::int32_t Cdr_Lattice_Code(const orvl::Space_Group_Type& g) {
  static const std::string letters = "PABCFIR";
  const std::string letter = orvl::Trim_Text(g.Lattice_Letter);
  const auto at = letter.empty() ? std::string::npos : letters.find(letter[0]);
  const std::int32_t code = at == std::string::npos ? 0 : static_cast<std::int32_t>(at) + 1;
  return g.Centric_Code == 2 ? -code : code;
}

/// The .cdr template and the .pow reflections of the groups (|Jvi| = 12).
void Write_Pow_Files(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                     const Messages_Type& messages, Export_State_Type& export_state, Main_State_Type& main_state,
                     std::int32_t n, std::int32_t ph, std::int32_t pat, const Groups_Type& g) {
  const auto& phd = model.Phase_Data_Set(ph);
  const std::string code = orvl::Trim_Text(CODEFIL(model, main_state, 0));
  Export_Lines_Type cdr;
  cdr.Text(" Template of CDR-file generated by Kestrane: " + orvl::Trim_Text(model.RUN_ITEMS.Title));
  cdr.Text("CELL ");
  const auto c = Pattern_Cell_Of(model, ph, pat);
  cdr.Line("(3F8.4,3F8.2)", c[0], c[1], c[2], c[3], c[4], c[5]);
  cdr.Text("LATTICE");
  cdr.Line("(I2)", Cdr_Lattice_Code(phd.Space_Group));
  cdr.Text("SYMMETRY");
  const auto& texts = phd.Space_Group.Op_Texts;
  for (std::int32_t k = 1; k <= std::min<std::int32_t>(phd.Space_Group.Num_Ops, static_cast<std::int32_t>(texts.size()));
       ++k)
    cdr.Text(orvl::Upper_Case(orvl::Pad_Text(texts[static_cast<std::size_t>(k - 1)], 50)));
  cdr.Text("CONTENT");
  if (phd.Items.Content_Given != 0 && model.RUN_ITEMS.N_Content > 0) {
    for (std::int32_t k = 0; k < std::min(model.RUN_ITEMS.N_Content, 30); ++k) {
      std::string symbol;
      std::int32_t z = 0;
      orvl::Get_Chem_Symbol(model.RUN_ITEMS.Content_Symbol[static_cast<std::size_t>(k)], symbol, z);
      cdr.Line("(2I5)", z, model.RUN_ITEMS.Content_Count[static_cast<std::size_t>(k)]);
    }
  } else {
    cdr.Text("  7   22     <--- Put here the correct numbers");
    cdr.Text("  6   44     <--- Put here the correct numbers");
    cdr.Text("  1  100     <--- Put here the correct numbers");
  }
  cdr.Text("&CONTROL  IPOW=1, RVMIN=1 /");
  if (!Write_Lines(messages, export_state, cdr, Grouped_Template_File_Name(model))) return;
  const bool width = phd.Items.Jvi == Phase_Files::Groups_Pattern_Widths;
  const std::string format = width ? "(3i4,f16.4,2i3,i5,f12.3,f11.5,f12.5) " : "(3i4,f16.4,2i3,i5,f12.3,f11.5) ";
  Export_Lines_Type pow;
  for (std::int32_t j = 1; j <= n; ++j) {
    const std::int32_t r = Reflection_Of(limits, reflections, j, pat);
    const Reflection_Code_Type rc = Decode_Reflection(reflections.IREFS(r, pat));
    const std::size_t e = static_cast<std::size_t>(j - 1);
    if (width)
      pow.Line(format, rc.H, rc.K, rc.L, reflections.FOBS(j, pat), reflections.MLT(r, pat), g.Members[e], g.Closing[e],
               reflections.REFS(r, Refl_Col::Position, pat), reflections.REFS(r, Refl_Col::D_Spacing, pat),
               reflections.REFS(r, Refl_Col::Fwhm, pat));
    else
      pow.Line(format, rc.H, rc.K, rc.L, reflections.FOBS(j, pat), reflections.MLT(r, pat), g.Members[e], g.Closing[e],
               reflections.REFS(r, Refl_Col::Position, pat), reflections.REFS(r, Refl_Col::D_Spacing, pat));
  }
  (void)Write_Lines(messages, export_state, pow, Grouped_Reflections_File_Name(model));
}

}  // namespace

void WRITE_GROUPED_INTENS(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                          Messages_Type& messages, Read_State_Type& read_state, Export_State_Type& export_state,
                          Main_State_Type& main_state, std::int32_t n, std::int32_t ph, std::int32_t pat) {
  if (ph < 1 || ph > NPHT || pat < 1 || pat > NPATT) return;
  const Output_Place_Type at{model, main_state, messages, pat, ph};
  const bool as_intensities = Output_Asked(Run_File_Code::Grouped_Intensities, at);
  if (!as_intensities && !Output_Asked(Run_File_Code::Grouped_Pattern, at)) return;
  n = std::clamp(n, 0, limits.MaxREFLX);
  for (std::int32_t j = 1; j <= n; ++j)
    if (Reflection_Of(limits, reflections, j, pat) == 0) {
      Export_Failure(messages, export_state, " => Grouped intensities of phase " + std::to_string(ph) + ": entry " + std::to_string(j) +
                              " names no reflection of pattern " + std::to_string(pat));
      return;
    }
  const auto& pp = model.Phase_Pattern_Data(ph, pat).Items;
  // The coefficients of the grouping rule are the two reals of the phase line that a
  // profile-matching phase does not use for absorption; unset values take the defaults.
  float cw = pp.Rmua, ci = pp.Rmub;
  if (cw < 0.01f) cw = 1.0f;
  if (ci < 0.01f) ci = 0.2f;
  Grouping_Rule_Listing(cw, ci);
  const Groups_Type g = Group_Entries(limits, reflections, n, pat, cw, ci);
  if (as_intensities) {
    if (model.Pattern_Data_Set(pat).Items.Uni == X_Unit::Time_Of_Flight) Sums_To_Group_Starts(reflections, n, pat, g);
    Write_Cltr_File(limits, model, reflections, messages, read_state, export_state, main_state, n, at);
  } else {
    Write_Pow_Files(limits, model, reflections, messages, export_state, main_state, n, ph, pat, g);
  }
}

}  // namespace ks
