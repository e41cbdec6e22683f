// magnetization_results.cpp
// The last two steps of the magnetic part of a phase's cycle listing: the figures of the
// moment restraints that the cycle evaluated, and the magnetization of the unit cell from
// the refined moments along the cell axes and the magnetic operators of the phase.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/magnetic_results.hpp"

namespace ks {

// Restraint figures and the unit-cell magnetization are turned into printed lines for the cycle
// output and the summary. The sum takes each atom's moment through each operator, weighted by
// occupancy, and the phase routine below feeds it from the moments stored in the results state.
// Those per-atom arrays must therefore be filled for the phase before the final call, since
// nothing here recomputes them. Restraint lines can appear in any cycle, but the magnetization
// only in the final one. With no operators or no atoms, every total stays zero.
Magnetization_Type Cell_Magnetization(const orvl::Cell_Type& cell, const std::vector<orvl::Int_Matrix_3x3>& ops,
                                      const std::vector<std::array<float, 3>>& moments,
                                      const std::vector<std::array<float, 3>>& sigmas, const std::vector<float>& occ) {
  Magnetization_Type r;
  std::array<float, 3> var{};
  // The shortest of the three lists sets the atom count, so no index runs past an end; surplus
  // entries in a longer list are ignored.
  const std::size_t n = std::min({moments.size(), sigmas.size(), occ.size()});
  for (std::size_t j = 0; j < n; ++j)
    for (const orvl::Int_Matrix_3x3& R : ops)
      for (std::size_t i = 0; i < 3; ++i) {
        float v = 0.0f, w = 0.0f;
        for (std::size_t k = 0; k < 3; ++k) {
          v += static_cast<float>(R[i][k]) * moments[j][k];
          w += static_cast<float>(R[i][k]) * sigmas[j][k];
        }
        r.M[i] += occ[j] * v;
        // Moments add with their sign but variances add as squares, so cancelling moments still
        // leave a deviation. With occupancy 0.5, Mx = 2, sMx = 0.1 and operators whose x rows are
        // (1,0,0) and (-1,0,0), M is 1 - 1 = 0 while the variance is 2 * 3 * 0.05^2 = 0.015, a
        // deviation of about 0.122.
        var[i] += 3.0f * (occ[j] * w) * (occ[j] * w);
      }
  for (std::size_t i = 0; i < 3; ++i) r.Sigma[i] = std::sqrt(std::fabs(var[i]));
  const auto length = [](const std::array<float, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  // Components along the cell axes cannot be squared and added directly unless the axes are
  // orthogonal, hence the Cartesian step. For gamma = 120 degrees the components (1, 1, 0) have
  // modulus 1, not 1.414.
  r.Modulus = length(Cartesian_Of_Axes(cell, r.M));
  r.Modulus_Sigma = length(Cartesian_Of_Axes(cell, r.Sigma));
  return r;
}

namespace {

void Restraint_Lines(Cycle_State_Type& cycle, std::int32_t unit, const Restraint_Figures_Type& f) {
  // Weighted is printed as the sum divided by Count, so multiplying by Count restores the sum
  // before chi-squared scales it. Count 4, Weighted 2.5 and chi-squared 1.2 give SM = 12.
  const float sm = static_cast<float>(f.Count) * cycle.GLOBAL_CHI2 * f.Weighted;
  // The arguments have to follow the format item by item; the ratio to the data sum fills an A
  // field, so it arrives as text and not as a number.
  orvl::Unit_Write(unit, "(/,A,/,A,I2,A,G12.3,4X,A,A,/,A,G12.3,/,A,G12.3)", " => Restraints(mag):",
                   "         Sum{W(Mobs-Mcal)**2}/", f.Count, " =", f.Weighted, " SM/S2 =", Ratio_To_Data_Sum(cycle, sm),
                   "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =", sm,
                   Data_Sum_Label(cycle, "    S2=     Sum{w(yobs-ycal)**2} ="), Restraint_Data_Sum(cycle));
  orvl::Unit_Write(unit, "(A,I2,A,F10.4)", "   Rms=Sqrt{Sum[Mobs-Mcal]**2/", f.Count, "}=", f.Rms);
}

/// The magnetic operators of a phase given by a magnetic space group, acting on moment
/// components along the cell axes.
std::vector<orvl::Int_Matrix_3x3> Magnetic_Operators(const Phase_Data_Type& pd) {
  const orvl::Magnetic_Space_Group_Type& g = pd.Magnetic_Group.Group;
  // Multiplicity is held between 0 and the number of stored operators, so the loop cannot read
  // past MSym_Ops. A multiplicity of 8 with 6 operators stored yields 6, and a negative one yields
  // an empty list.
  const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(g.Multiplicity, 0,
                                                                    static_cast<std::int32_t>(g.MSym_Ops.size())));
  std::vector<orvl::Int_Matrix_3x3> ops;
  ops.reserve(n);
  for (std::size_t s = 0; s < n; ++s) ops.push_back(g.MSym_Ops[s].Rot);
  return ops;
}

}  // namespace

void MAGNETIC_RESTRAINTS_AND_MAGNETIZATION(const Model_Type& model, Cycle_State_Type& cycle,
                                           const Results_State_Type& results, std::int32_t phase, bool listed,
                                           bool final, Magnetic_Description d) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  // This block comes before the early return below, so a phase without a magnetic group still gets
  // its restraint lines. The two flags are independent: a listed final cycle writes them to both
  // units.
  if (pd.Items.Mom != 0) {
    const Restraint_Figures_Type& f = cycle.MOMENT_FIGURES(phase);
    if (listed) Restraint_Lines(cycle, Out_Unit, f);
    if (final) Restraint_Lines(cycle, Sum_Unit, f);
  }
  // Past this point the cycle is known to be final, which is why the later writes to Sum_Unit
  // carry no test of their own.
  if (pd.Items.Magnetic_Group == 0 || !final || pd.Items.Superspace != 0) return;
  if (d != Magnetic_Description::Cartesian && d != Magnetic_Description::Spherical) {
    // Helices, basis functions and cones give no moments along the axes to sum.
    const char* text = " => Magnetization per unit cell: not defined for this moment description";
    if (listed) orvl::Unit_Write(Out_Unit, "(/,A)", text);
    orvl::Unit_Write(Sum_Unit, "(/,A)", text);
    return;
  }
  // Phases are numbered from 1, while the result arrays are indexed from 0.
  const auto t = static_cast<std::size_t>(phase - 1);
  const Magnetization_Type m = Cell_Magnetization(pd.Cell, Magnetic_Operators(pd), results.MOM_AXES[t],
                                                  results.SMOM_AXES[t], results.MOM_OCC[t]);
  const char* head = "                                            Ma  (sMa)        Mb  (sMb)        Mc  (sMc)";
  const char* vec = "(A,3(F8.3,'(',F6.3,')',1X))";
  const char* mod = "(A,F8.3,A,F6.3,A)";
  if (listed) {
    orvl::Unit_Write(Out_Unit, "(/,A)", head);
    orvl::Unit_Write(Out_Unit, vec, " => Magnetization Vector  per unit cell:", m.M[0], m.Sigma[0], m.M[1], m.Sigma[1],
                     m.M[2], m.Sigma[2]);
    orvl::Unit_Write(Out_Unit, mod, " => Module of Magnetization per unit cell:", m.Modulus, "(", m.Modulus_Sigma, ")");
  }
  orvl::Unit_Write(Sum_Unit, "(/,A)", head);
  orvl::Unit_Write(Sum_Unit, vec, " => Magnetization Vector per unit cell:", m.M[0], m.Sigma[0], m.M[1], m.Sigma[1],
                   m.M[2], m.Sigma[2]);
  orvl::Unit_Write(Sum_Unit, mod, " => Module of Magnetization per unit cell:", m.Modulus, "(", m.Modulus_Sigma, ")");
}

}  // namespace ks
