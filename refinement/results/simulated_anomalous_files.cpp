// simulated_anomalous_files.cpp
// The simulated anomalous-difference files of a resonant pattern: its observed and
// calculated patterns beside the non-resonant pattern built from its own peaks and the
// reference pattern's structure factors, and a simulated non-resonant observed pattern with
// Poisson counting noise, all on one scale on which the largest background-free observed
// intensity is 100. A profile file holds the two difference curves, a plot graphics file
// the four curves.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/numerics/random_deviates.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/anomalous_patterns.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

/// The run title with a leading "COMM" replaced by the 146 characters that follow it.
std::string Title_Without_Comm(const Model_Type& model) {
  const std::string& t = model.RUN_ITEMS.Title;
  if (t.compare(0, 4, "COMM") == 0) return orvl::Trim_Text(t.substr(4, 146));
  return orvl::Trim_Text(t);
}

}  // namespace

void WRITE_ANOMALOUS_DIFF(Run_Type& run, std::int32_t pattern, std::int32_t reference, std::int32_t points) {
  const std::int32_t p = pattern, r = reference;
  if (p < 1 || p > NPATT || r < 1 || r > NPATT) return;
  const std::int32_t n = Points_Held(run.Patterns, p, points);
  const auto& pd = run.Model.Pattern_Data_Set(p);
  const auto& it = pd.Items;
  const std::size_t m = static_cast<std::size_t>(n);
  std::vector<float> bk(m), o(m), c(m), nr(m), s(m), x(m);
  float omax = 0.0f;
  for (std::size_t i = 0; i < m; ++i) {
    const std::int32_t pt = static_cast<std::int32_t>(i) + 1;
    x[i] = run.Patterns.TXV(pt, p);
    bk[i] = POINT_BACKGROUND(run.Model, run.Patterns, pt, p);
    o[i] = run.Patterns.Y(pt, p) - bk[i];
    omax = i == 0 ? o[i] : std::max(omax, o[i]);
  }
  // The largest background-free observed intensity becomes 100; a pattern without a
  // positive one is left unscaled.
  const float f = omax > 0.0f ? 100.0f / omax : 1.0f;
  for (std::size_t i = 0; i < m; ++i) {
    o[i] *= f;
    c[i] = run.Patterns.YC(static_cast<std::int32_t>(i) + 1, p) * f;
  }
  NONRESONANT_PATTERN(run, p, r, nr);
  static const std::array<std::int32_t, 8> seed{};  // all zero: seeded from the clock
  SET_RANDOM_SEED(seed);
  for (std::size_t i = 0; i < m; ++i) {
    const float mean = nr[i] + bk[i];
    const float counts = std::isfinite(mean) ? static_cast<float>(orvl::Random_Poisson(mean)) : 0.0f;
    s[i] = (counts - bk[i]) * f;
    nr[i] *= f;
  }
  std::int32_t np = 0, nk = 0;
  for (std::int32_t ph = 1; ph <= std::clamp(run.Model.NPHASE, 0, NPHT); ++ph) {
    if (run.Model.Phase_Data_Set(ph).Items.PHASE_IDLE != 0) continue;
    np += std::max(run.Reflections.NREF(ph, p), 0);
    nk += std::max(run.Model.Phase_Data_Set(ph).Items.Nvk, 0);
  }
  np = std::clamp<std::int32_t>(np, 0, static_cast<std::int32_t>(run.Reflections.IREFS.Extent(0)));
  std::vector<float> d_obs(m), d_cal(m), pos;
  std::vector<std::int32_t> codes, hkl;
  for (std::size_t i = 0; i < m; ++i) d_obs[i] = o[i] - s[i], d_cal[i] = c[i] - nr[i];
  for (std::int32_t k = 1; k <= np; ++k) {
    codes.push_back(run.Reflections.IREFS(k, p));
    pos.push_back(run.Reflections.REFS(k, Refl_Col::Position, p));
    hkl.push_back(run.Reflections.IHKL(k, p));
  }

  // The profile file of the two difference curves.
  if (!Open_Pair_File(run.Messages, run.Results, Pair_Prf_Unit, Pattern_Pair_File_Name(run.Model, p, r, ".prf"))) return;
  const float zero = run.Model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value;
  orvl::Write_Record(Pair_Prf_Unit, "Anomalous-Difference patterns for : " + Title_Without_Comm(run.Model));
  orvl::Unit_Write(Pair_Prf_Unit, "(A,F9.4)", "3111   1.0000", zero);
  orvl::Unit_Write(Pair_Prf_Unit, "(2F8.3,F8.5,2I8)", it.Thmax, it.Thmin, it.Step, 8, Code_Number(it.Uni));
  orvl::Unit_Write(Pair_Prf_Unit, "(I3," + orvl::Apart_Integer_Descriptor(n, 7) + ",5F10.5)", run.Model.NPHASE, n, it.Lambda1, it.Lambda2, zero,
                   run.Model.GLOBAL_PARAMS(Global_Slot::SyCos, p).Value,
                   run.Model.GLOBAL_PARAMS(Global_Slot::SySin, p).Value);
  Write_Count_Lines(run.Model, run.Reflections, p, true, false);
  orvl::Unit_Write(Pair_Prf_Unit, "(8(F7.3,1X))", d_obs);
  orvl::Unit_Write(Pair_Prf_Unit, "(8(F7.3,1X))", d_cal);
  orvl::Unit_Write(Pair_Prf_Unit, "(8I10)", codes);
  orvl::Unit_Write(Pair_Prf_Unit, "(10F8.3)", pos);
  orvl::Unit_Write(Pair_Prf_Unit, "(I8)", it.Nex);
  // A negative count writes one statement without values: an empty line.
  if (it.Nex < 0) orvl::Write_Record(Pair_Prf_Unit, "");
  for (std::int32_t e = 0; e < std::clamp(it.Nex, 0, IEXCL); ++e)
    orvl::Unit_Write(Pair_Prf_Unit, "(2F8.2)", pd.Excluded_Low[static_cast<std::size_t>(e)],
                     pd.Excluded_High[static_cast<std::size_t>(e)]);
  if (nk != 0) {
    Write_Vector_Lines(run.Model, true);
    orvl::Unit_Write(Pair_Prf_Unit, "(24I3)", hkl);
  }
  Close_Output_Unit(run.Messages, Pair_Prf_Unit);

  // The plot graphics file of the four curves.
  float u = 0.0f, ymin = 0.0f, ymax = 0.0f;
  std::vector<float> calc_diff(m);
  for (std::size_t i = 0; i < m; ++i) {
    u = i == 0 ? d_obs[i] : std::min(u, d_obs[i]);
    ymax = i == 0 ? d_obs[i] : std::max(ymax, d_obs[i]);
    const float lowest = d_obs[i] - c[i] + nr[i];
    ymin = i == 0 ? lowest : std::min(ymin, lowest);
  }
  u *= 1.2f;
  ymin += u;
  for (std::size_t i = 0; i < m; ++i) calc_diff[i] = c[i] - nr[i] + u;
  if (!Open_Pair_File(run.Messages, run.Results, Pgf_Unit, Pattern_Pair_File_Name(run.Model, p, r, ".pgf"))) return;
  Write_Pgf_Header(run.Messages, {orvl::Trim_Text(run.Model.RUN_ITEMS.Title), "# X LEGEND TEXT   : 2Theta (degrees)", it.Thmin,
                    it.Thmax, ymin, ymax, "# NUMBER OF PATTERNS:            4          "});
  const std::string files = Pair_Data_Files(run.Model, run.Main, p, r);
  const std::array<Pgf_Curve_Type, 4> curves{{
      {" Observed: ", " Yobs(res) ", "#              SIZE : 1.5", "#          RGBCOLOR : RGB(  0,  0,255)",
       "#             STYLE : 0", &x, o},
      {" Observed: ", " Ycal(res) ", "#              SIZE : 0.0", "#          RGBCOLOR : RGB(  0,  0,255)",
       "#             STYLE : 1", &x, c},
      {" Observed: ", " Ycal(non-res) ", "#              SIZE : 0.0", "#          RGBCOLOR : RGB(  255,  0,0)",
       "#             STYLE : 1", &x, nr},
      {" Calculated: ", "  Ycal(res)-Ycal(non-res)", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(  0,  0,  0) ", "#             STYLE : 1", &x, calc_diff},
  }};
  for (std::size_t k = 0; k < curves.size(); ++k) Write_Pgf_Block(static_cast<std::int32_t>(k) + 1, curves[k], files);
  orvl::Write_Record(Pgf_Unit, "# END OF FILE ");
  Close_Output_Unit(run.Messages, Pgf_Unit);
}

}  // namespace ks
