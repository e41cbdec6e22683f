// phase_loop.cpp
// The rest of the control file after the pattern refinement lines: every phase, the
// parameter limits, the search and calculation lines and the linear restraints.
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pattern_blocks.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace ks {

namespace {

using namespace pcr;

// The header, atom, pattern and soft-constraint readers return nothing and report through
// LINE_READ_STATUS, so the status is tested after each one; without these tests the next reader
// would go on from a line that had already failed.
bool Read_Phases(Run_Type& run) {
  for (std::int32_t k = 1; k <= run.Model.NPHASE; ++k) {
    std::int32_t nat = 0;
    READ_PHASE_HEADER(run.Limits, run.Model, run.Messages, run.Read, k, nat);
    if (run.Read.LINE_READ_STATUS != 0) return false;
    const Phase_Kind model = Model_Of(run.Model.Phase_Data_Set(k).Items.Jbt);
    // Variable profile matching never has atom lines, and the fixed kind skips them only when nat
    // is 0; a fixed phase with nat 4 still reads its atoms.
    if (model != Phase_Kind::Profile_Matching_Variable && !(model == Phase_Kind::Profile_Matching_Fixed && nat == 0))
      READ_PHASE_ATOMS(run.Limits, run.Model, run.Messages, run.Read, k, nat);
    if (run.Read.LINE_READ_STATUS != 0) return false;
    READ_PHASE_PATTERN_LINES(run, k);
    if (run.Read.LINE_READ_STATUS != 0) return false;
    READ_SOFT_CONSTRAINTS(run.Model, run.Read, k);
    if (run.Read.LINE_READ_STATUS != 0) return false;
  }
  return true;
}

// Nre of 0 returns before the arrays are touched, so a run without limit lines keeps whatever they
// held. Otherwise Nre limit lines follow, one for each parameter.
bool Read_Limits(const Limits_Type& limits, const Model_Type& model, Lsq_Work_Type& lsq, Read_State_Type& read) {
  const std::int32_t nre = model.RUN_ITEMS.Nre;
  if (nre == 0) return true;
  if (nre < 0 || nre > limits.MaxPARAM) {
    Content_Error(read, orvl::Fortran_Write("(a,i0,a,i0)", " Number of parameters with limits (Nre): ", nre,
                                           " must be 0 to ", limits.MaxPARAM));
    return false;
  }
  // Old limits are cleared before the new ones are read. The upper bound is the smaller of the
  // refined count and MaxPARAM, which keeps the index inside the range that the limit lines are
  // held to.
  for (std::int32_t n = 1; n <= std::min(model.NPAR_REFINED, limits.MaxPARAM); ++n) {
    lsq.NUMPAR(n) = 0;
    lsq.VLIM1(n) = lsq.VLIM2(n) = 0.0f;
  }
  for (std::int32_t j = 1; j <= nre; ++j) {
    std::int32_t p = 0;
    float low = 0, high = 0, step = 0;
    std::int32_t bound = 0;
    std::string name;
    if (!Read_Fields(read, "ifffi8", p, low, high, step, bound, orvl::Fixed(name, 8))) return false;
    if (p < 1 || p > limits.MaxPARAM) {
      Content_Error(read, orvl::Fortran_Write("(a,i0,a,i0)", " The parameter number of a limit line must be 1 to ",
                                             limits.MaxPARAM, ", not ", p));
      return false;
    }
    lsq.ILI(j) = p;
    lsq.VLIM1(p) = low;
    lsq.VLIM2(p) = high;
    lsq.DVX(j) = std::fabs(step);
    // The sign of the step is a flag: -0.5 stores a step of 0.5 and sets VX to 1, while a step of
    // 0 or more leaves VX as it was.
    if (step < 0.0f) lsq.VX(j) = 1.0f;
    lsq.JPOUT(j) = bound;
    lsq.NAMPAR(p).Set(orvl::Trim_Text(name));
    lsq.NUMPAR(p) = 1;
  }
  return true;
}

// Gives 0 when there are no limit lines. ILI must have been filled by Read_Limits before this is
// called.
std::int32_t Largest_Limit_Parameter(const Model_Type& model, Lsq_Work_Type& lsq) {
  std::int32_t m = 0;
  for (std::int32_t j = 1; j <= model.RUN_ITEMS.Nre; ++j) m = std::max(m, lsq.ILI(j));
  return m;
}

// The job in Cry decides which lines are expected; a job other than the three tested here has no
// search lines and returns true without reading.
bool Read_Search_Lines(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Read_State_Type& read_state) {
  Run_Items_Type& r = model.RUN_ITEMS;
  if (r.Cry == Run_Job::Single_Crystal) {
    if (!Read_Fields(read_state, "fiiffi", r.SX_Lambda, r.itypd, r.ipow, r.Polarp, r.Polarm, r.UB_mat)) return false;
    if (r.UB_mat != 0)
      for (auto& row : r.UB_matrix)
        if (!Read_Fields(read_state, "fff", row)) return false;
  } else if (r.Cry == Run_Job::Annealing) {
    // The refined count is replaced by the highest parameter number named on a limit line: limits
    // on parameters 2, 5 and 3 give 5.
    model.NPAR_REFINED = Largest_Limit_Parameter(model, lsq);
    std::int32_t seed = 0;
    if (!Read_Fields(read_state, "fffiiii", r.T_ini, r.Anneal, r.Accept, r.NumTemps, r.NumThCyc, r.InitConf, seed))
      return false;
    r.Seed_Random.fill(seed);
    // A negative Accept carries a flag in its sign: -0.3 is stored as 0.3 with Accept_Negative
    // set.
    if (r.Accept < 0.0f) {
      r.Accept = -r.Accept;
      r.Accept_Negative = true;
    }
    if (!Read_Fields(read_state, "iiiii", r.NCyclM, r.Nsolu, r.Num_Ref, r.Nscalef, r.NAlgor)) return false;
    if (!Read_Fields(read_state, "iiiii", r.ISwap, r.Var_Real_Imag)) return false;
    if (r.Var_Real_Imag != 0 && model.Phase_Data_Set(1).Items.Isy == Symmetry_Input::Basis_Functions) {
      std::array<std::int32_t, 12> c{};
      if (!Read_Fields(read_state, "iiiiiiiiiiii", c)) return false;
      // The line holds twelve integers, but only as many as the size of Var_Real_Imag are kept: -3
      // copies the first three, and 20 is cut to 12 so that c is not read past its end.
      for (std::int32_t i = 0; i < std::min(std::abs(r.Var_Real_Imag), 12); ++i)
        r.Switch_Coefficients[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)];
    }
    if (Has_Profile_Intensity_File(model.Pattern_Data_Set(1).Items.Ipr)) READ_SPR_FILE(limits, model, read_state, 1);
    if (read_state.LINE_READ_STATUS != 0) return false;
  } else if (r.Cry == Run_Job::Montecarlo) {
    model.NPAR_REFINED = Largest_Limit_Parameter(model, lsq);
    if (!Read_Fields(read_state, "iiii", r.NCyclM, r.Nsolu, r.Num_Ref, r.Nscalef)) return false;
  }
  return true;
}

bool Read_Linear_Restraints(Model_Type& model, Read_State_Type& read) {
  Run_Items_Type& r = model.RUN_ITEMS;
  for (std::int32_t j = 0; j < r.NLI; ++j) {
    Linear_Restraint_Type& l = r.Linear_Restraints[static_cast<std::size_t>(j)];
    std::string name;
    // Drops the messages gathered for the line and puts one general message in their place, so it
    // serves only for lines that could not be read; the sigma and count checks below give their
    // own text.
    const auto fail = [&] {
      read.LINE_READ_MESSAGES = {};
      Content_Error(read, " Error reading the" + I3(r.NLI) + " linear restraints# ");
      return false;
    };
    if (!Read_Fields(read, "eiff", orvl::Fixed(name, 14), l.Count, l.Value, l.Sigma)) return fail();
    l.Identifier = orvl::Trim_Text(name);
    // Written as a negated comparison so that a NaN sigma is refused along with zero and negative
    // ones.
    if (!(l.Sigma > 0.0f)) {
      Content_Error(read, " The sigma of linear restraint " + std::to_string(j + 1) + " must be positive");
      return false;
    }
    if (l.Count < 0 || l.Count > 10) {
      Content_Error(
          read, orvl::Fortran_Write("(a,i0,a)", " A linear restraint has ", l.Count, " terms; at most 10 are allowed"));
      return false;
    }
    // Coefficient and parameter number alternate on the line, so the targets are interleaved to
    // match the twenty letters of the template.
    auto t = orvl::Fortran_Targets();
    for (std::size_t k = 0; k < 10; ++k) {
      t.push_back({orvl::Fortran_Target::Kind::Real_Single, &l.Coefficient[k]});
      t.push_back({orvl::Fortran_Target::Kind::Int32, &l.Parameter[k]});
    }
    if (!Read_Template_Targets(read, "fifififififififififi", t)) return fail();
    // Terms past Count are cleared whatever the line held there: a Count of 3 keeps entries 0 to 2
    // and zeroes 3 to 9, and a Count of 0 zeroes all ten.
    for (std::int32_t k = l.Count; k < 10; ++k) {
      l.Coefficient[static_cast<std::size_t>(k)] = 0.0f;
      l.Parameter[static_cast<std::size_t>(k)] = 0;
    }
  }
  return true;
}

}  // namespace

// The order is that of the file, and the first failure ends the reading. Limits must come before
// the search lines, which take the highest parameter number from them.
void READ_PATTERN_PHASE_BLOCKS(Run_Type& run) {
  if (!Read_Pattern_Refinement_Lines(run.Limits, run.Model, run.Read)) return;
  if (!Read_Phases(run) || !Read_Limits(run.Limits, run.Model, run.Lsq, run.Read) || !Read_Search_Lines(run.Limits, run.Model, run.Lsq, run.Read)) return;
  Read_Linear_Restraints(run.Model, run.Read);
}

}  // namespace ks
