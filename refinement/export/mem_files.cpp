// mem_files.cpp
// WRITE_MEM_INPUT and WRITE_MEM_PREFS: the data set and the preference file of an outside
// maximum-entropy program for one phase and one pattern, named <job code>_dys_NN.mem and
// <job code>_dys_NN.prf. The data set is left open after its column title; the caller
// appends one record per reflection and closes it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/export/export_support.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

constexpr float Deg = 57.29578f;

/// Space groups with two origin choices; the data set names origin choice 2 for them.
constexpr std::array<std::int32_t, 24> Two_Origin_Groups{48,  50,  59,  68,  70,  85,  86,  88,
                                                          125, 126, 129, 130, 133, 134, 137, 138,
                                                          141, 142, 201, 203, 222, 224, 227, 228};

bool Neutron_Job(const Model_Type& model, std::int32_t pat) {
  return Is_Neutron_Job(model.Pattern_Data_Set(pat).Items.Job);
}

/// Scattering totals of the phase in the pattern: the sums of N(s) f(s) over the species
/// with a positive zero-angle factor and over the others, and whether a species of the
/// phase has a negative factor.
struct Scattering_Totals_Type {
  double Positive = 0.0, Negative = 0.0;
  bool Has_Negative = false;
};

Scattering_Totals_Type Scattering_Totals(const Model_Type& model, const Structure_Factors_State_Type& sf, std::int32_t ph, std::int32_t pat) {
  std::array<double, N_SPE> occupancy{};
  std::array<bool, N_SPE> present{};
  const std::int32_t first = Atoms_Before_Phase(model, ph);
  for (std::int32_t i = first + 1; i <= first + std::clamp(model.NATM(ph), 0, NATS - first); ++i) {
    const std::int32_t s = std::abs(model.Atom_Pattern_Items(i, 1, pat).I);
    if (s < 1 || s > N_SPE) continue;
    occupancy[static_cast<std::size_t>(s - 1)] += model.ATOM_PARAMS(i, Atom_Slot::Occ).Value;
    present[static_cast<std::size_t>(s - 1)] = true;
  }
  const auto& phd = model.Phase_Data_Set(ph);
  const float divisor = phd.Items.Occ_Ref != 0.0f ? phd.Items.Occ_Ref : 1.0f;
  const Species_Slots_Type& slots = sf.SPECIES_SLOTS(pat);
  Scattering_Totals_Type t;
  for (std::int32_t s = 1; s <= N_SPE; ++s) {
    if (!present[static_cast<std::size_t>(s - 1)]) continue;
    const auto& c = slots.Coef(s);
    const double f = static_cast<double>(slots.Fp(s)) + c[0] + c[2] + c[4] + c[6] + c[8];
    const double n = occupancy[static_cast<std::size_t>(s - 1)] * phd.Space_Group.Multiplicity / divisor;
    if (f > 0.0) {
      t.Positive += n * f;
    } else {
      t.Negative += n * f;
      if (f < 0.0) t.Has_Negative = true;
    }
  }
  return t;
}

bool In_Excluded_Region(const Pattern_Data_Type& d, float t) {
  for (std::int32_t r = 0; r < std::clamp(d.Items.Nex, 0, IEXCL); ++r)
    if (t >= d.Excluded_Low[static_cast<std::size_t>(r)] && t <= d.Excluded_High[static_cast<std::size_t>(r)])
      return true;
  return false;
}

/// The observed position of reflection k: its calculated position with the zero shift and
/// the displacement terms of the pattern and of the phase (constant wavelength), or with the
/// zero shift alone (time of flight and energy, whose conversion terms are in the position).
float Observed_Position(const Model_Type& model, const Reflections_Type& reflections, std::int32_t k, std::int32_t ph, std::int32_t pat) {
  const auto& it = model.Pattern_Data_Set(pat).Items;
  const float t0 = reflections.REFS(k, Refl_Col::Position, pat);
  const float zero = model.GLOBAL_PARAMS(Global_Slot::Zero, pat).Value;
  if (it.Uni != X_Unit::Two_Theta) return t0 + zero;
  const float cterm = model.NEUTRON_LIKE(pat) ? std::cos(t0 / Deg) : std::cos(t0 / (2.0f * Deg));
  return t0 + zero + model.PHASE_PARAMS(ph, Phase_Slot::Zero_ph, pat).Value +
         (model.GLOBAL_PARAMS(Global_Slot::SyCos, pat).Value +
          model.PHASE_PARAMS(ph, Phase_Slot::SyCos_ph, pat).Value) *
             cterm +
         (model.GLOBAL_PARAMS(Global_Slot::SySin, pat).Value +
          model.PHASE_PARAMS(ph, Phase_Slot::SySin_ph, pat).Value) *
             std::sin(t0 / Deg);
}

/// Reflections of the data set: those read for the phase, or the first-wavelength
/// reflections of the phase whose observed position lies in the measured range and in no
/// excluded region (the reflections the final reflection pass gives a record).
std::int32_t Mem_Reflection_Count(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, std::int32_t ph, std::int32_t pat) {
  if (Is_Integrated_List(model.Phase_Pattern_Data(ph, pat).Items.Irf)) return reflections.NREF_INT(ph, pat);
  std::int64_t total = 0;
  for (std::int32_t q = 1; q <= std::clamp(model.NPHASE, 0, NPHT); ++q)
    total += std::max(reflections.NREF(q, pat), 0);
  const std::int32_t nref = static_cast<std::int32_t>(std::min<std::int64_t>(total, limits.MaxREFLX));
  const Pattern_Data_Type& d = model.Pattern_Data_Set(pat);
  std::int32_t n = 0;
  for (std::int32_t k = 1; k <= nref; ++k) {
    const Reflection_Code_Type c = Decode_Reflection(reflections.IREFS(k, pat));
    if (c.Phase != ph || c.Code != 1) continue;
    const float t = Observed_Position(model, reflections, k, ph, pat);
    if (!std::isfinite(t) || t > d.Items.Thmax) continue;
    if (In_Excluded_Region(d, t)) continue;
    ++n;
  }
  return n;
}

std::int32_t Grid_Divisions(float edge) {
  return std::min(4 * static_cast<std::int32_t>(std::lround(10.0f * edge)), 128);
}

}  // namespace

void WRITE_MEM_INPUT(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                     Messages_Type& messages, const Structure_Factors_State_Type& structure_factors,
                     Export_State_Type& export_state, std::int32_t ph, std::int32_t pat, std::int32_t& unit) {
  unit = -1;
  if (ph < 1 || ph > NPHT || pat < 1 || pat > NPATT) return;
  const std::string name = Mem_File_Base(model, ph) + ".mem";
  Export_Lines_Type out;
  out.Text("# Title ( up to 70 character )");
  out.Text(Structure_Title_Text(model));
  out.Text("#        a         b         c     alpha      beta     gamma");
  out.Line("(6F10.5)", Pattern_Cell_Of(model, ph, pat));
  out.Text("# P.O. correction (not necessary for NEUTRON)");
  out.Text("# When March-Dollase type function is used, add P option.");
  out.Text("# IPTYP : -1 = No Correction, 0 = Plate Like, 1 = Needle Like");
  out.Text("#          POP1           POP2  IPTYP  JPH  JPK  JPL");
  out.Text("      0.0000000      0.0000000     -1    0    0    0     P");
  out.Text("# SPG  ORG   NX   NY   NZ    <- Only standard settings are admissible");
  const auto& phd = model.Phase_Data_Set(ph);
  const std::int32_t number = phd.Space_Group.Number;
  const bool two = std::find(Two_Origin_Groups.begin(), Two_Origin_Groups.end(), number) != Two_Origin_Groups.end();
  const auto cell = Pattern_Cell_Of(model, ph, pat);
  out.Line("(5I5)", number, two ? 2 : 1, Grid_Divisions(cell[0]), Grid_Divisions(cell[1]), Grid_Divisions(cell[2]));
  const Scattering_Totals_Type t = Scattering_Totals(model, structure_factors, ph, pat);
  if (Neutron_Job(model, pat)) {
    out.Text("# Total scattering amplitude in 1e-8 cm (for neutrons)");
    out.Text("# positive     negative      lambda");
    out.Line("(3F10.3)", static_cast<float>(t.Positive), static_cast<float>(t.Negative), 0.001f);
  } else {
    out.Text("# Total number of electrons per unit cell (for Xrays)");
    out.Text("# F(000)      lambda");
    out.Line("(I10,F10.3)", static_cast<std::int32_t>(std::lround(std::clamp(t.Positive, -2.0e9, 2.0e9))), 0.001f);
  }
  out.Text("# NREF1");
  out.Line("(I7)", Mem_Reflection_Count(limits, model, reflections, ph, pat));
  out.Text("#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
  unit = Open_Export_File(messages, export_state, name);
  if (unit < 0) return;
  if (!out.Write(messages, export_state, unit, name)) unit = -1;
}

void WRITE_MEM_PREFS(Model_Type& model, Messages_Type& messages, const Structure_Factors_State_Type& structure_factors,
                     Export_State_Type& export_state, std::int32_t ph, std::int32_t pat) {
  if (ph < 1 || ph > NPHT || pat < 1 || pat > NPATT) return;
  const std::string base = Mem_File_Base(model, ph);
  const std::string blank = " ";
  Export_Lines_Type out;
  const auto value = [&](std::string_view format, std::int32_t v) { out.Line(format, v); };
  out.Text("$PREFERENCES");
  out.Text(blank);
  out.Text("# The name of the MEM data set file (*.fos, *.mem, *.fcf, *.BayMEM) or condition file (*.prf).");
  for (const char* ext : {".mem", ".out", ".pgrid", ".fba", "_eps.raw"}) out.Text(base + ext);
  out.Text(blank);
  out.Text("# The type of the MEM data set file.");
  out.Text("# 0. (a) X-ray diffraction data or (b) neutron diffraction data of a compound");
  out.Text("#    containing no element with a negative bc value.");
  out.Text("# 1. Neutron diffraction data of a compound containing at least one element");
  out.Text("#    with a negative bc value.");
  value("(I2)", Is_X_Ray_Job(model.Pattern_Data_Set(pat).Items.Job) ? 0 : (Scattering_Totals(model, structure_factors, ph, pat).Has_Negative ? 1 : 0));
  out.Text(blank);
  out.Text("# From which densities will you start?");
  out.Text("# 0. Uniform densities.");
  out.Text("# 1. Restart from densities recorded in the 3D densities file (*.pgrid).");
  value("(I2)", 0);
  out.Text(blank);
  out.Text("# Optimization algorithm.");
  out.Text("# 0. 0th order single-pixel approximation (ZSPA).");
  out.Text("# 1. The Limited-memory BFGS algorithm (L-BFGS).");
  out.Text("# 2. The Cambridge algorithm (Obsolete).");
  value("(I2)", 1);
  out.Text(blank);
  out.Text("# Will you use the G-constraint?.");
  out.Text("# (This option is a dummy to keep backward compatibility with PRIMA.)");
  value("(I2)", 1);
  out.Text("");
  out.Text("# Which initial Lagrangian multiplier will you use (LM_type)?");
  out.Text("# 0. The value written in this file.");
  out.Text("# 1. The value calculated by Dysnomia.");
  out.Text("# 2. The value written in the MEM data set file.");
  value("(I2)", 1);
  out.Text(blank);
  out.Text("# The initial Lagrangian multiplier, lambda (dummy if LM_type = 1 or 2), and");
  out.Text("# A parameter x to impose weighting factors on the basis of");
  out.Text("# lattice-plane spacing.");
  out.Text("0.001 0");
  out.Text(blank);
  out.Text("# The coefficient, t, to adjust the Lagrangian multiplier.");
  out.Line("(F8.3)", 0.05f);
  out.Text(blank);
  out.Text("# The coefficient, E, to adjust estimated standard uncertainty of");
  out.Text("# structure factors. Generally lower than 1 !");
  value("(I2)", 1);
  out.Text(blank);
  out.Text("# Will you save a feedback data file?");
  out.Text("# 0. Yes (output only individual F data).");
  out.Text("# 1. Yes (output all the F data including those for grouped reflections");
  out.Text("#    and estimated for unobserved reflections).");
  out.Text("# 2. No.");
  value("(I2)", 2);
  out.Text(blank);
  out.Text("# Will you save a e(GAUSS) distribution data file?");
  out.Text("# 0. Yes (raw data file, * eps.raw).");
  out.Text("# 1. No.");
  value("(I2)", 1);
  out.Text(blank);
  out.Text("# Maximum number of cycles (may be few thousands!).");
  value("(I4)", 2000);
  out.Text(blank);
  out.Text("# Save output files (dummy)");
  value("(I2)", 1);
  out.Text("");
  out.Text("# Fractions of lambda for generalized constraints.");
  out.Text("# (8 parameters; l_2, l_4, l_6, l_8, l_10, l_12, l_14, l_16)");
  out.Line("(8I3)", 1, 0, 0, 0, 0, 0, 0, 0);
  out.Text(blank);
  out.Text("# Which prior densities will you use?");
  out.Text("# 0. Uniform densities.");
  out.Text("# 1. Densities recorded in the 3D densities file (*_prior.pgrid).");
  value("(I2)", 0);
  const std::string name = base + ".prf";
  const int unit = Open_Export_File(messages, export_state, name);
  if (unit < 0) return;
  if (out.Write(messages, export_state, unit, name)) Close_Export_File(messages, export_state, unit, name);
}

}  // namespace ks
