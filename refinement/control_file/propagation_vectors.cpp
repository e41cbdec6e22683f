// propagation_vectors.cpp
// The tail of a phase after its pattern blocks: its propagation vectors with their codes
// (for a superspace phase with their harmonics and sin(theta)/lambda limits, and the
// coefficients of its modulation vectors taken from its superspace lines), and for a
// magnetic phase whose vectors are not all equivalent to their opposites the chiral
// fraction of every pattern.
#include <cmath>

#include "library/metrics/kvector_groups.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

namespace {

using namespace pcr;

/// The first stored superspace line whose lower-cased first 80 characters hold `keyword`
/// (index from 0), or -1.
std::int32_t Keyword_Line(const Phase_Data_Type& d, std::string_view keyword) {
  for (std::int32_t i = 0; i < d.Items.N_Symmetry_Lines && i < static_cast<std::int32_t>(d.Symmetry_Lines.size()); ++i)
    if (Lower(d.Symmetry_Lines[static_cast<std::size_t>(i)].substr(0, 80)).find(keyword) != std::string::npos) return i;
  return -1;
}

/// The number of modulation vectors ("n_qc", 0 without it) and the q_coeff rows after the
/// "q_coeff" line: an unreadable number or a missing row is refused naming the line.
bool Read_Q_Coefficients(const Model_Type& model, Read_State_Type& read, std::int32_t phase, Kvect_Info_Type& k) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  k.Nq = 0;
  if (const std::int32_t i = Keyword_Line(d, "n_qc"); i >= 0) {
    const std::string& line = d.Symmetry_Lines[static_cast<std::size_t>(i)];
    const auto at = Lower(line).find("n_qc");
    if (orvl::List_Read(std::string_view(line).substr(at + 4), k.Nq) != orvl::Iostat_OK || k.Nq < 0) {
      Content_Error(read, " Error reading the number of q-coefficients (n_qc) of phase" + I3(phase) + " in line: " +
                             orvl::Trim_Text(line), 100, false);
      return false;
    }
  }
  k.Q_Coeff.assign(static_cast<std::size_t>(k.Nk * k.Nq), 0);
  const std::int32_t i = Keyword_Line(d, "q_coeff");
  if (i < 0 || k.Nq < 1) return true;
  for (std::int32_t q = 1; q <= k.Nq; ++q) {
    const std::int32_t row = i + q;
    if (row >= d.Items.N_Symmetry_Lines) {
      Content_Error(read, " Fewer q_coeff rows than n_qc =" + I3(k.Nq) + " in the superspace lines of phase" + I3(phase),
                    100, false);
      return false;
    }
    const std::string& line = d.Symmetry_Lines[static_cast<std::size_t>(row)];
    auto t = orvl::Fortran_Targets();
    for (std::int32_t j = 0; j < k.Nk; ++j)
      t.push_back({orvl::Fortran_Target::Kind::Int32, &k.Q_Coeff[static_cast<std::size_t>((q - 1) * k.Nk + j)]});
    if (orvl::List_Read_Targets(line, t) != orvl::Iostat_OK) {
      Content_Error(read, " Error reading the q_coeff row" + I3(q) + " of phase" + I3(phase) + ": " +
                             orvl::Trim_Text(line), 100, false);
      return false;
    }
  }
  return true;
}

bool Read_Superspace_Vectors(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Kvect_Info_Type& k = d.Kvect_Info;
  k = Kvect_Info_Type{};
  k.Nk = d.Items.Nvk;
  if (!Read_Q_Coefficients(model, read_state, phase, k)) return false;
  k.Kv.assign(static_cast<std::size_t>(k.Nk), {});
  k.Sintl_Lim.assign(static_cast<std::size_t>(k.Nk), 0.0f);
  k.Nharm.assign(static_cast<std::size_t>(k.Nk), 0);
  for (std::int32_t j = 1; j <= k.Nk; ++j) {
    const auto u = static_cast<std::size_t>(j - 1);
    auto c = [&](std::int32_t i) -> Param_Slot_Type& { return model.KVEC_PARAMS(phase, j, i); };
    std::int32_t nh = 0;
    float lim = 0.0f;
    if (!Read_Fields(read_state, "fffif", c(1).Value, c(2).Value, c(3).Value, k.Nharm[u], k.Sintl_Lim[u])) return false;
    if (!Read_Fields(read_state, "fffif", c(1).Code, c(2).Code, c(3).Code, nh, lim) ||
        !Codes_Within_Limit(limits, read_state, {c(1).Code, c(2).Code, c(3).Code}))
      return false;
    k.Kv[u] = {c(1).Value, c(2).Value, c(3).Value};
  }
  return true;
}

/// Step 4: the chirality test and the chiral fractions of a magnetic phase.
bool Read_Chirality(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  d.Chiral = false;
  const std::string lattice = Phase_Lattice_Letter(d);
  for (std::int32_t j = 1; j <= it.Nvk && !d.Chiral; ++j)
    if (!orvl::K_Equiv_Minus_K(Propagation_Vector(model, phase, j), lattice)) d.Chiral = true;
  if (d.Chiral) {
    if (it.Nvk == 1 && it.Nvk_Marker == 0) {
      Content_Error(read, "  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!", -2,
                    false);
      return false;
    }
    std::string line;
    if (!Read_Whole_Line(read, line)) {
      // The end of the file: no chiral fractions follow.
      read.LINE_READ_STATUS = 0;
      d.Chiral = false;
    } else if (!Contains(line, "Chiral")) {
      d.Chiral = false;
      Step_Back();
    } else {
      for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
        Param_Slot_Type& s = model.PHASE_PARAMS(phase, Phase_Slot::Shift2, p);
        if (!Read_Fields(read, "ff", s.Value, s.Code) || !Codes_Within_Limit(limits, read, {s.Code})) return false;
      }
    }
  }
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    Reflection_List& irf = model.Phase_Pattern_Data(phase, p).Items.Irf;
    if (irf == Reflection_List::Generated) irf = Reflection_List::Generated_Satellites;
  }
  return true;
}

}  // namespace

void READ_PROPAGATION_VECTORS(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = d.Items;
  if (it.Superspace != 0) {
    Read_Superspace_Vectors(limits, model, read_state, phase);
    return;
  }
  if (it.Nvk == 0) return;
  for (std::int32_t j = 1; j <= it.Nvk; ++j) {
    auto c = [&](std::int32_t i) -> Param_Slot_Type& { return model.KVEC_PARAMS(phase, j, i); };
    if (!Read_Fields(read_state, "fff", c(1).Value, c(2).Value, c(3).Value) ||
        !Read_Fields(read_state, "fff", c(1).Code, c(2).Code, c(3).Code) ||
        !Codes_Within_Limit(limits, read_state, {c(1).Code, c(2).Code, c(3).Code}))
      return;
  }
  if (Model_Of(it.Jbt) == Phase_Kind::Magnetic) Read_Chirality(limits, model, read_state, phase);
}

}  // namespace ks
