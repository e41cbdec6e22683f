// trailing_blocks.cpp
// The blocks after the profile lines: the TLS parameters and special reflections of a phase
// in one pattern, the lines of a phase after its pattern loop (propagation vectors, chiral
// fractions, soft constraints), and of the run after the last phase (parameter limits,
// search and single-crystal lines, linear restraints, plot range). A block that cannot be
// written as the model holds it refuses the file, so that nothing is written that would
// read back as another model.
#include <cmath>
#include <span>

#include "library/math/general_maths.hpp"
#include "library/metrics/kvector_groups.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/writer/control_file_writer.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {


// Writes the two blocks that belong to one phase in one pattern. Both take their numbers from the
// phase's parameter slots, where each slot holds a value and its refinement code. The slots count
// from 1, while the name table behind them counts from 0.
void WRITE_PATTERN_TRAILING_LINES(Model_Type& model, const Reflections_Type& reflections, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = d.Items;
  if (it.Furth != 0 && Model_Of(it.Jbt) == Phase_Kind::Rigid_Body) {
    out.Text("! TLS parameters: ");
    // The TLS parameters sit in the slots straight after Phase_Slot::Further, so parameter k is
    // slot Further + k. The second condition ends the loop at MPAR, whatever count the phase
    // carries.
    for (std::int32_t k = 1; k <= it.Furth && Phase_Slot::Further + k <= MPAR; ++k) {
      const std::int32_t slot = Phase_Slot::Further + k;
      const Param_Slot_Type& s = model.PHASE_PARAMS(phase, slot, pattern);
      out.Write("(A,F14.6,F14.6)", orvl::Pad_Text(d.Further_Names[static_cast<std::size_t>(slot - 1)], 14), s.Value,
                s.Code);
    }
  }
  const std::int32_t n = model.Phase_Pattern_Data(phase, pattern).Items.Nsp_Ref;
  if (n == 0) return;
  // The indices of a special reflection are read from a table dimensioned by component,
  // reflection, phase and pattern. A negative count, a missing table or a phase, pattern or count
  // beyond its extents refuses the file before any line of this block is written.
  if (n < 0 || !reflections.Special_Refl.Allocated() || n > reflections.Special_Refl.Extent(1) ||
      phase > reflections.Special_Refl.Extent(2) || pattern > reflections.Special_Refl.Extent(3)) {
    out.Refuse("Writing special reflections that the reflection table does not hold");
    return;
  }
  // The slots of the special reflections are numbered through all phases of the pattern, so this
  // phase starts after those of the phases before it. A negative count in an earlier phase adds
  // nothing.
  std::int32_t before = 0;
  for (std::int32_t j = 1; j < phase; ++j)
    before += std::max(0, model.Phase_Pattern_Data(j, pattern).Items.Nsp_Ref);
  const std::int32_t base = it.Last_Slot;
  // Each reflection takes five slots after Last_Slot. With two reflections in earlier phases and
  // three here, the last slot used is base + 25, which must not pass MPAR.
  if (base + 5 * (before + n) > MPAR) {
    out.Refuse("Writing special reflections beyond the profile slots of a phase");
    return;
  }
  // The two formats differ in the first real: fixed with three decimals for time of flight,
  // general g13.5 otherwise. Both take four integers and then ten reals, which matches the four
  // indices and five value and code pairs written below.
  const char* const format = model.Pattern_Data_Set(pattern).Items.Uni == X_Unit::Time_Of_Flight ? "(3i4,i5,2f12.3,4(f12.5,f12.3))"
                                                                                : "(3i4,i5,g13.5,f12.3,4(f12.5,f12.3))";
  out.Text("! Special reflections: ");
  out.Text("!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    "
           "Del_U/sig1      Code     Del_Y/gam2     Code");
  for (std::int32_t r = 1; r <= n; ++r) {
    std::array<std::int32_t, 4> hkl{};
    for (std::int32_t c = 0; c < 4; ++c)
      hkl[static_cast<std::size_t>(c)] = reflections.Special_Refl(c + 1, r, phase, pattern);
    std::vector<float> pairs;
    for (std::int32_t c = 1; c <= 5; ++c) {
      // With before = 2, the first reflection of this phase (r = 1) reads slots base + 11 to base
      // + 15. The order of the five slots is the order of the columns in the heading.
      const Param_Slot_Type& s = model.PHASE_PARAMS(phase, base + 5 * (before + r - 1) + c, pattern);
      pairs.push_back(s.Value);
      pairs.push_back(s.Code);
    }
    out.Write(format, hkl, std::span<const float>(pairs));
  }
}

namespace {

/// True when the magnetic phase has a propagation vector that is not equivalent to its
/// opposite: its chiral fractions follow the vectors.
bool Has_Chiral_Fractions(const Model_Type& model, std::int32_t phase, std::int32_t count) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  if (Model_Of(d.Items.Jbt) != Phase_Kind::Magnetic) return false;
  // The centring letter decides which vectors are equivalent. When the space group holds none, the
  // first character of the symbol is used, after leading blanks are removed.
  const std::string lattice =
      d.Space_Group.Lattice_Letter.empty() ? orvl::Adjust_Left(d.Space_Group_Symbol).substr(0, 1) : d.Space_Group.Lattice_Letter;
  for (std::int32_t j = 1; j <= count; ++j) {
    const orvl::Real_Vector_3 k{model.KVEC_PARAMS(phase, j, 1).Value, model.KVEC_PARAMS(phase, j, 2).Value,
                                model.KVEC_PARAMS(phase, j, 3).Value};
    // One such vector is enough. In a primitive lattice (0.5, 0, 0) differs from its opposite by a
    // whole reciprocal vector and does not count, while (0.3, 0, 0) does.
    if (!orvl::K_Equiv_Minus_K(k, lattice)) return true;
  }
  return false;
}

// Writes two lines for each vector, the components and then their codes, followed by the chiral
// fractions where the phase has them. A phase with Nvk of zero writes neither.
void Write_Propagation_Vectors(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  if (it.Nvk == 0) return;
  // The sign of the count plays no part here: its magnitude, cut at N_EQ, gives the number of
  // vectors written. The same number is used for the chiral test, so the test looks at exactly the
  // vectors in the file.
  const std::int32_t count = std::min(std::abs(Written_Nvk(model, phase)), N_EQ);
  const Kvect_Info_Type& info = model.Phase_Data_Set(phase).Kvect_Info;
  out.Text("! Propagation vectors: ");
  for (std::int32_t k = 1; k <= count; ++k) {
    const auto c = [&](std::int32_t i) -> const Param_Slot_Type& { return model.KVEC_PARAMS(phase, k, i); };
    if (it.Superspace != 0) {
      // A superspace phase gives each vector its harmonics and sin(theta)/lambda limit.
      const auto u = static_cast<std::size_t>(k - 1);
      // The lists of harmonics and limits may be shorter than the list of vectors. A vector
      // without an entry gets 0 harmonics and a limit of 0.0, so the line keeps its full set of
      // numbers.
      const std::int32_t nharm = u < info.Nharm.size() ? info.Nharm[u] : 0;
      const float limit = u < info.Sintl_Lim.size() ? info.Sintl_Lim[u] : 0.0f;
      out.Write("(3F12.7,4X,I3,F10.4,A,I2)", c(1).Value, c(2).Value, c(3).Value, nharm, limit,
                "  <-- Propagation Vector, nharm, sintl_lim ", k);
    } else {
      out.Write("(3F12.7,10X,A,I2)", c(1).Value, c(2).Value, c(3).Value, "Propagation Vector ", k);
    }
    out.Write("(3F12.6)", c(1).Code, c(2).Code, c(3).Code);
  }
  if (!Has_Chiral_Fractions(model, phase, count)) return;
  // The vectors belong to the phase as a whole, but the chiral fraction is kept for each pattern
  // in the Shift2 slot, so one heading and one pair are written per pattern.
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    const Param_Slot_Type& s = model.PHASE_PARAMS(phase, Phase_Slot::Shift2, p);
    out.Text("! Chiral fraction + code");
    out.Write("(2F14.5)", s.Value, s.Code);
  }
}

}  // namespace

void WRITE_PHASE_TRAILING_LINES(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t phase) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = d.Items;
  Write_Propagation_Vectors(model, out, phase);
  // Keeps a loop count within 0 to NCONST, so a negative count makes no pass through the
  // constraint arrays.
  const auto count = [](std::int32_t n) { return std::clamp(n, 0, NCONST); };
  if (it.Dis != 0) {
    out.Text("! Soft distance constraints:");
    for (std::int32_t i = 0; i < count(it.Dis); ++i) {
      const Soft_Distance_Type& c = d.Soft_Distance[static_cast<std::size_t>(i)];
      out.Write("(2(A,1X),I3,5(1X,F10.5))", orvl::Pad_Text(c.Label[0], 6), orvl::Pad_Text(c.Label[1], 6), c.ITnum,
                c.Translation, c.Distance, c.Sigma);
    }
  }
  if (it.Ang != 0) {
    out.Text("! Soft angle constraints:");
    for (std::int32_t i = 0; i < count(it.Ang); ++i) {
      const Soft_Angle_Type& c = d.Soft_Angle[static_cast<std::size_t>(i)];
      out.Write("(3(A,1X),I3,I4,2(1X,3F7.4),F7.2,F5.2)", orvl::Pad_Text(c.Label[0], 6), orvl::Pad_Text(c.Label[1], 6),
                orvl::Pad_Text(c.Label[2], 6), c.ITnum[0], c.ITnum[1], c.Translation[0], c.Translation[1], c.Angle,
                c.Sigma);
    }
  }
  if (it.Mom != 0) {
    out.Text("! Soft moment constraints:");
    for (std::int32_t i = 0; i < count(it.Mom); ++i) {
      const Soft_Moment_Type& c = d.Soft_Moment[static_cast<std::size_t>(i)];
      out.Write("(A,F8.3,F8.5)", orvl::Pad_Text(c.Label, 6), c.Moment, c.Sigma);
    }
  }
}

namespace {

/// The current value of refined parameter n, when the run holds one.
std::optional<float> Parameter_Value(const Limits_Type& limits, const Lsq_Work_Type& lsq, std::int32_t n) {
  if (!lsq.VALX.Allocated() || n < 1 || n > limits.MaxPARAM) return std::nullopt;
  return lsq.VALX(n);
}

// Writes one line for each entry of the list of limited parameters. It also changes the work
// arrays: steps may be given a new sign and size below, and they stay so after the file is
// written.
void Write_Limits(const Limits_Type& limits, Model_Type& model, const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Pcr_Lines_Type& out) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  if (r.Nre == 0 || !lsq.ILI.Allocated()) return;
  // This call must come before the loop, because the lines are written from the same work arrays
  // that it is given.
  SET_CELL_LIMITS(limits, model, cycle_setup, lsq);
  const bool search = std::abs(Code_Number(r.Cry)) >= 3;
  out.Text(search ? "! Limits for selected parameters (+ steps & BoundCond for SA):" : "! Limits for selected parameters :");
  for (std::int32_t e = 1; e <= r.Nre && e <= limits.MaxPARAM; ++e) {
    // Two numberings meet here. The position e in the list indexes the steps and boundary
    // conditions, while the parameter number n indexes the limits and names. If entry 2 names
    // parameter 7, its line takes DVX(2) and JPOUT(2) but VLIM1(7), VLIM2(7) and NAMPAR(7).
    const std::int32_t n = lsq.ILI(e);
    if (n < 1 || n > limits.MaxPARAM) continue;
    // Where VX(e) exceeds 0.01 the step is stored negative, with a magnitude of at least 0.001:
    // 0.05 becomes -0.05 and 0.0002 becomes -0.001. Taking the magnitude first means that a second
    // write gives the same result.
    if (search && lsq.VX(e) > 0.01f) lsq.DVX(e) = -std::max(std::fabs(lsq.DVX(e)), 0.001f);
    out.Write("(I4,3F12.4,I4,2X,A)", n, lsq.VLIM1(n), lsq.VLIM2(n), search ? lsq.DVX(e) : 0.0f,
              search ? lsq.JPOUT(e) : 0, lsq.NAMPAR(n).Text());
  }
}

void Write_Search_Lines(Model_Type& model, Pcr_Lines_Type& out) {
  Run_Items_Type& r = model.RUN_ITEMS;
  if (r.Cry == Run_Job::Montecarlo) {
    out.Text("! Nconfg   Nsolu  Num_Ref  Nscalef");
    out.Write("(4I8)", r.NCyclM, r.Nsolu, r.Num_Ref, r.Nscalef);
  } else if (r.Cry == Run_Job::Annealing) {
    // The flag is carried in the file as the sign of Accept. Negating the magnitude rather than
    // the value keeps the sign right when the model is written again.
    if (r.Accept_Negative) r.Accept = -std::fabs(r.Accept);
    const std::int32_t seed = r.Seed_Random[0];
    // A seed of zero is left out together with its column heading, so the line has six numbers
    // instead of seven.
    if (seed == 0) {
      out.Text("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf");
      out.Write("(F9.5,F9.4,F9.5,3I9)", r.T_ini, r.Anneal, r.Accept, r.NumTemps, r.NumThCyc, r.InitConf);
    } else {
      out.Text("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random");
      out.Write("(F9.5,F9.4,F9.5,3I9,I13)", r.T_ini, r.Anneal, r.Accept, r.NumTemps, r.NumThCyc, r.InitConf, seed);
    }
    out.Text("! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    out.Write("(5I8)", r.NCyclM, r.Nsolu, r.Num_Ref, r.Nscalef, r.NAlgor);
    out.Text("! ISwap     Var-Real/Imag");
    out.Write("(2I8)", r.ISwap, r.Var_Real_Imag);
    // The phase count is tested before phase 1 is looked up, so a model without phases does not
    // reach it.
    if (r.Var_Real_Imag != 0 && model.NPHASE >= 1 && model.Phase_Data_Set(1).Items.Isy == Symmetry_Input::Basis_Functions) {
      out.Text("! Coefficients for Real/Imag switch");
      const auto n = static_cast<std::size_t>(std::min(std::abs(r.Var_Real_Imag), 12));
      out.Write("(2I8)", std::span<const std::int32_t>(r.Switch_Coefficients.data(), n));
    }
  } else if (r.Cry == Run_Job::Single_Crystal) {
    out.Text("! Parameters for Single X-tal calculations");
    out.Text("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
    // The flag is written as 0 or 1 whatever nonzero value the model holds, and the matrix rows
    // follow under the same condition.
    out.Write("(F8.4,2I8,2F10.5,I5)", r.SX_Lambda, Code_Number(r.itypd), r.ipow, r.Polarp, r.Polarm, r.UB_mat != 0 ? 1 : 0);
    if (r.UB_mat != 0) {
      out.Text("! UB_matrix");
      for (const auto& row : r.UB_matrix) out.Write("(3F12.6)", row);
    }
  }
}

void Write_Linear_Restraints(const Limits_Type& limits, const Model_Type& model, const Lsq_Work_Type& lsq, Pcr_Lines_Type& out) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  if (r.NLI < 1) return;
  out.Write("(A,I2,A)", "!  Set of ", r.NLI, " linear restraints:");
  out.Text("!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ");
  for (std::int32_t j = 0; j < std::min(r.NLI, N_LINC); ++j) {
    const Linear_Restraint_Type& l = r.Linear_Restraints[static_cast<std::size_t>(j)];
    // A value above 1.0e6 stands for a parameter number: 1000012 means the current value of
    // parameter 12. That value is shown as observed, while the restraint itself is written with
    // its coded value. If the run does not hold the parameter, the coded number is shown.
    float observed = l.Value;
    if (l.Value > 1.0e6f)
      if (const auto v = Parameter_Value(limits, lsq, orvl::Nint(l.Value - 1.0e6f))) observed = *v;
    // The calculated value is the sum of coefficient times current parameter value. Coefficients 1
    // and -1 on parameters at 0.25 and 0.10 give 0.15. A term whose parameter has no current value
    // adds nothing.
    float calculated = 0.0f;
    const std::int32_t n = std::clamp(l.Count, 0, 10);
    for (std::int32_t k = 0; k < n; ++k)
      if (const auto v = Parameter_Value(limits, lsq, l.Parameter[static_cast<std::size_t>(k)]))
        calculated += l.Coefficient[static_cast<std::size_t>(k)] * *v;
    out.Write("(A,I3,2F14.5,2(A,F12.5))", orvl::Pad_Text(l.Identifier, 14), l.Count, l.Value, l.Sigma,
              "  -> Current Obs/Calc values: ", observed, " / ", calculated);
    std::vector<orvl::Fortran_Item> items;
    for (std::int32_t k = 0; k < n; ++k) {
      auto pair = orvl::Fortran_Items(l.Coefficient[static_cast<std::size_t>(k)], l.Parameter[static_cast<std::size_t>(k)]);
      items.insert(items.end(), pair.begin(), pair.end());
    }
    // The reader always reads a line of terms: a restraint without terms gets one zero term.
    if (items.empty()) items = orvl::Fortran_Items(0.0f, 0);
    // The format holds ten pairs of coefficient and parameter number, and n is at most 10, so the
    // terms of a restraint fit on one line.
    for (auto& rec : out.Records_Of_Items("(10(F8.4,I3,1X))", items)) out.Text(rec);
  }
}

}  // namespace

// Writes the blocks in a fixed order: limits, search or single-crystal lines, restraints, plot
// range. The model and the work arrays are not constant because the first two steps may store
// changed signs and steps in them.
void WRITE_RUN_TRAILING_LINES(const Limits_Type& limits, Model_Type& model, const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Pcr_Lines_Type& out) {
  Write_Limits(limits, model, cycle_setup, lsq, out);
  Write_Search_Lines(model, out);
  Write_Linear_Restraints(limits, model, lsq, out);
  const Run_Items_Type& r = model.RUN_ITEMS;
  // A plot pattern outside 1 to NPATT falls back to pattern 1. The number written is the corrected
  // one, so it agrees with the range taken from that pattern.
  const std::int32_t p = r.PLOT_PATTERN >= 1 && r.PLOT_PATTERN <= NPATT ? r.PLOT_PATTERN : 1;
  const Pattern_Items_Type& plot = model.Pattern_Data_Set(p).Items;
  if (Writes_Saved_Reflections(r.Rpa) || Plots_Each_Cycle(plot.Ls2)) {
    out.Text("!  2Th1/TOF1    2Th2/TOF2  Pattern to plot");
    out.Write("(2F12.3,I8)", plot.PLOT_XMIN, plot.PLOT_XMAX, p);
  }
}

}  // namespace ks
