// superspace_reflections.cpp
// The reflection list of a modulated phase in one pattern: its main and satellite
// reflections come from its superspace group, into a list of the phase in that pattern,
// and enter the pattern's reflection list with positions, widths and factors as powder
// reflections do. Every pattern keeps its own superspace list, so that the record numbers
// the pattern stores in IHKL stay valid when later patterns generate theirs.
#include <algorithm>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

bool User_Limit(float dmin) { return dmin > 0.001f; }

/// The modulation vectors of the phase as the superspace generator takes them: the
/// current propagation vectors with their limits, harmonics and q coefficients.
MODULATION_VECTORS_TYPE Modulation_Of(const Model_Type& model, std::int32_t phase) {
  const Kvect_Info_Type& k = model.Phase_Data_Set(phase).Kvect_Info;
  MODULATION_VECTORS_TYPE m;
  Allocate_Modulation_Vectors(k.Nk, k.Nq, m);
  for (std::int32_t j = 0; j < k.Nk; ++j) {
    for (std::int32_t c = 0; c < 3; ++c) m.Vectors(c, j) = model.KVEC_PARAMS(phase, j + 1, c + 1).Value;
    if (j < static_cast<std::int32_t>(k.Sintl_Lim.size())) m.Sintl_Max[static_cast<std::size_t>(j)] = k.Sintl_Lim[static_cast<std::size_t>(j)];
    if (j < static_cast<std::int32_t>(k.Nharm.size())) m.Nharm[static_cast<std::size_t>(j)] = k.Nharm[static_cast<std::size_t>(j)];
    for (std::int32_t q = 0; q < k.Nq; ++q) {
      const auto at = static_cast<std::size_t>(q * k.Nk + j);
      if (at < k.Q_Coeff.size()) m.Q_Coeff(j, q) = k.Q_Coeff[at];
    }
  }
  return m;
}

}  // namespace

void GEN_REFLECTIONS_SSG(Run_Type& run, std::int32_t pattern, std::int32_t phase) {
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  const Phase_Data_Type& pd = run.Model.Phase_Data_Set(phase);
  const Phase_Pattern_Items_Type& ppi = run.Model.Phase_Pattern_Data(phase, pattern).Items;
  const Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(pattern).Items;
  const SUPERSPACEGROUP_TYPE& group = pd.Superspace_Group.Group;
  const Generation_Limits_Type lim = Generation_Limits(run.Model, pattern, phase);
  Setup_List_Line(orvl::Fortran_Write("(a,i3)",
                                      " => Full List of symmetry operators for the SuperSpace group " +
                                          orvl::Trim_Text(orvl::Pad_Text(group.SSG_Symbol, SSG_Symbol_Length)) +
                                          " will be used to generate HKLMN... for pattern# ",
                                      pattern));
  float s_lim = lim.S_Max + 0.1f;
  const MODULATION_VECTORS_TYPE modulation = Modulation_Of(run.Model, phase);
  std::vector<SREFLECT_TYPE>& list = run.Superspace.List(phase, pattern);
  std::int32_t count = 0;
  Gen_SSG_Reflections(pd.Cell, s_lim, count, list, true, &modulation, true, &group, true);
  if (User_Limit(ppi.Dmin_Mag)) {
    s_lim = std::min(s_lim, 0.5f / ppi.Dmin_Mag);
    Setup_List_Line(orvl::Fortran_Write("(a,f8.4,a)", " => Generation of magnetic reflections limited by user to d > dmin: ",
                                        ppi.Dmin_Mag, " Angstroms"));
  }
  List_Generated_Range(lim, count);
  List_User_Limit(pi.Uni, lim, ppi.Dmin_Nuc);
  std::vector<Superspace_Candidate_Type> cands;
  for (std::size_t i = 0; i < list.size(); ++i) {
    SREFLECT_TYPE& r = list[i];
    if (r.Sintl > s_lim) {
      // Beyond the magnetic limit a purely magnetic reflection is dropped, a mixed one
      // kept as nuclear.
      if (r.Scatter_Kind == 1) continue;
      r.Scatter_Kind = 0;
    }
    if (r.Indices.size() < 3) continue;
    Superspace_Candidate_Type c;
    for (std::size_t a = 0; a < 3; ++a) {
      c.H[a] = r.Indices[a];
      c.Real[a] = static_cast<float>(r.Indices[a]);
    }
    for (std::int32_t j = 0; j < modulation.Num_Vectors && 3 + static_cast<std::size_t>(j) < r.Indices.size(); ++j)
      for (std::int32_t a = 0; a < 3; ++a)
        c.Real[static_cast<std::size_t>(a)] += static_cast<float>(r.Indices[3 + static_cast<std::size_t>(j)]) * modulation.Vectors(a, j);
    // The reflection code holds indices of magnitude up to 127.
    if (std::abs(c.H[0]) > 127 || std::abs(c.H[1]) > 127 || std::abs(c.H[2]) > 127) continue;
    c.Record = static_cast<std::int32_t>(i + 1);
    c.Mult = r.Multiplicity;
    cands.push_back(c);
  }
  STORE_SUPERSPACE_REFLECTIONS(run, pattern, phase, lim, cands);
  if (User_Limit(ppi.Dmin_Nuc))
    Setup_List_Line(orvl::Fortran_Write("(a,i6)", " => The effective number of generated reflections is: ",
                                        run.Reflections.NREF(phase, pattern)));
  SORT_REFLECTIONS(run.Limits, run.Model, run.Reflections, run.Profile_Work, pattern, run.Limits.MaxREFLX, phase);
}

}  // namespace ks
