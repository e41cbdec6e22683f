// phase_loop.cpp
// The rest of the control file after the pattern refinement lines: every phase, the
// parameter limits, the search and calculation lines and the linear restraints; and the
// entries of the blocks whose subsystems are not built yet.
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pattern_blocks.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/kestrane_params.hpp"

namespace ks {

namespace {

using namespace pcr;

bool Read_Phases() {
  for (std::int32_t k = 1; k <= NPHASE; ++k) {
    std::int32_t nat = 0;
    READ_PHASE_HEADER(k, nat);
    if (LINE_READ_STATUS != 0) return false;
    const Phase_Kind model = Model_Of(Phase_Data_Set(k).Items.Jbt);
    if (model != Phase_Kind::Profile_Matching_Variable && !(model == Phase_Kind::Profile_Matching_Fixed && nat == 0))
      READ_PHASE_ATOMS(k, nat);
    if (LINE_READ_STATUS != 0) return false;
    READ_PHASE_PATTERN_LINES(k);
    if (LINE_READ_STATUS != 0) return false;
    READ_SOFT_CONSTRAINTS(k);
    if (LINE_READ_STATUS != 0) return false;
  }
  return true;
}

bool Read_Limits() {
  const std::int32_t nre = RUN_ITEMS.Nre;
  if (nre == 0) return true;
  if (nre < 0 || nre > MaxPARAM) {
    Content_Error(orvl::Fortran_Write("(a,i0,a,i0)", " Number of parameters with limits (Nre): ", nre,
                                      " must be 0 to ", MaxPARAM));
    return false;
  }
  for (std::int32_t n = 1; n <= std::min(NPAR_REFINED, MaxPARAM); ++n) {
    NUMPAR(n) = 0;
    VLIM1(n) = VLIM2(n) = 0.0f;
  }
  for (std::int32_t j = 1; j <= nre; ++j) {
    std::int32_t p = 0;
    float low = 0, high = 0, step = 0;
    std::int32_t bound = 0;
    std::string name;
    if (!Read_Fields("ifffi8", p, low, high, step, bound, orvl::Fixed(name, 8))) return false;
    if (p < 1 || p > MaxPARAM) {
      Content_Error(orvl::Fortran_Write("(a,i0,a,i0)", " The parameter number of a limit line must be 1 to ", MaxPARAM,
                                        ", not ", p));
      return false;
    }
    ILI(j) = p;
    VLIM1(p) = low;
    VLIM2(p) = high;
    DVX(j) = std::fabs(step);
    if (step < 0.0f) VX(j) = 1.0f;
    JPOUT(j) = bound;
    NAMPAR(p).Set(orvl::Trim_Text(name));
    NUMPAR(p) = 1;
  }
  return true;
}

std::int32_t Largest_Limit_Parameter() {
  std::int32_t m = 0;
  for (std::int32_t j = 1; j <= RUN_ITEMS.Nre; ++j) m = std::max(m, ILI(j));
  return m;
}

bool Read_Search_Lines() {
  Run_Items_Type& r = RUN_ITEMS;
  if (r.Cry == 4) {
    if (!Read_Fields("fiiffi", r.SX_Lambda, r.itypd, r.ipow, r.Polarp, r.Polarm, r.UB_mat)) return false;
    if (r.UB_mat != 0)
      for (auto& row : r.UB_matrix)
        if (!Read_Fields("fff", row)) return false;
  } else if (r.Cry == 3) {
    NPAR_REFINED = Largest_Limit_Parameter();
    std::int32_t seed = 0;
    if (!Read_Fields("fffiiii", r.T_ini, r.Anneal, r.Accept, r.NumTemps, r.NumThCyc, r.InitConf, seed)) return false;
    r.Seed_Random.fill(seed);
    if (r.Accept < 0.0f) {
      r.Accept = -r.Accept;
      r.Accept_Negative = true;
    }
    if (!Read_Fields("iiiii", r.NCyclM, r.Nsolu, r.Num_Ref, r.Nscalef, r.NAlgor)) return false;
    if (!Read_Fields("iiiii", r.ISwap, r.Var_Real_Imag)) return false;
    if (r.Var_Real_Imag != 0 && Phase_Data_Set(1).Items.Isy == -2) {
      std::array<std::int32_t, 12> c{};
      if (!Read_Fields("iiiiiiiiiiii", c)) return false;
      for (std::int32_t i = 0; i < std::min(std::abs(r.Var_Real_Imag), 12); ++i)
        r.Switch_Coefficients[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)];
    }
    const std::int32_t ipr = Pattern_Data_Set(1).Items.Ipr;
    if (ipr == -1 || ipr == -2) READ_SPR_FILE(1);
    if (LINE_READ_STATUS != 0) return false;
  } else if (r.Cry == 2) {
    NPAR_REFINED = Largest_Limit_Parameter();
    if (!Read_Fields("iiii", r.NCyclM, r.Nsolu, r.Num_Ref, r.Nscalef)) return false;
  }
  return true;
}

bool Read_Linear_Restraints() {
  Run_Items_Type& r = RUN_ITEMS;
  for (std::int32_t j = 0; j < r.NLI; ++j) {
    Linear_Restraint_Type& l = r.Linear_Restraints[static_cast<std::size_t>(j)];
    std::string name;
    const auto fail = [&] {
      LINE_READ_MESSAGES = {};
      Content_Error(" Error reading the" + I3(r.NLI) + " linear restraints# ");
      return false;
    };
    if (!Read_Fields("eiff", orvl::Fixed(name, 14), l.Count, l.Value, l.Sigma)) return fail();
    l.Identifier = orvl::Trim_Text(name);
    if (!(l.Sigma > 0.0f)) {
      Content_Error(" The sigma of linear restraint " + std::to_string(j + 1) + " must be positive");
      return false;
    }
    if (l.Count < 0 || l.Count > 10) {
      Content_Error(orvl::Fortran_Write("(a,i0,a)", " A linear restraint has ", l.Count, " terms; at most 10 are allowed"));
      return false;
    }
    auto t = orvl::Fortran_Targets();
    for (std::size_t k = 0; k < 10; ++k) {
      t.push_back({orvl::Fortran_Target::Kind::Real_Single, &l.Coefficient[k]});
      t.push_back({orvl::Fortran_Target::Kind::Int32, &l.Parameter[k]});
    }
    if (!Read_Template_Targets("fifififififififififi", t)) return fail();
    for (std::int32_t k = l.Count; k < 10; ++k) {
      l.Coefficient[static_cast<std::size_t>(k)] = 0.0f;
      l.Parameter[static_cast<std::size_t>(k)] = 0;
    }
  }
  return true;
}

/// A block of a subsystem that is not built yet: the control file is refused.
void Not_Available(std::string_view feature) {
  Content_Error(" " + std::string(feature) + " is not available in this build");
}

}  // namespace

void READ_PATTERN_PHASE_BLOCKS() {
  if (!Read_Pattern_Refinement_Lines()) return;
  if (!Read_Phases() || !Read_Limits() || !Read_Search_Lines()) return;
  Read_Linear_Restraints();
}

void READ_SYMMETRY_MODES(std::int32_t) { Not_Available("Symmetry-mode blocks"); }
void READ_SUPERSPACE_GROUP(std::int32_t) { Not_Available("Superspace groups"); }
void COPY_GROUP_TO_SPACE_GROUP(std::int32_t) { Not_Available("Magnetic space groups given by their symbol"); }
void READ_ATOMS_RIGID_BODY(std::int32_t) { Not_Available("Rigid-body atom lines"); }
void READ_ATOMS_MODULATED(std::int32_t) { Not_Available("Atom lines of modulated phases"); }
void READ_ATOMS_NUCLEAR_MAGNETIC(std::int32_t) { Not_Available("Atom lines of nuclear-plus-magnetic phases"); }

void READ_PROPAGATION_VECTORS(std::int32_t phase) {
  if (Phase_Data_Set(phase).Items.Nvk != 0 || Phase_Data_Set(phase).Items.Superspace)
    Not_Available("Propagation vectors of a phase");
}

}  // namespace ks
