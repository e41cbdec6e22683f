// superspace_state.hpp
// What the run keeps of its modulated phases between the set-up and the cycles: the main
// and satellite reflections of each phase in each pattern (the pattern's reflection list
// points into its own list through IHKL), and the moment table of the superspace
// structure factors with the cell it was built in.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

/// The moment table of one atom: the constant moment (order 0) and M_n = (C_n + i S_n)/2
/// of harmonics 1 to 4, components along a, b, c; with the derivatives of the Cartesian
/// amplitude vectors by their azimuth and polar angle for spherical phases.
struct Superspace_Moment_Row_Type {
  std::array<std::array<std::complex<float>, 3>, 5> M{};
  /// [order][0 cosine, 1 sine] Cartesian derivative vectors per degree (order 0: index 0).
  std::array<std::array<std::array<double, 3>, 2>, 5> D_Phi{}, D_Theta{};
};

/// The moment table of a phase, built once per cycle.
struct Superspace_Moment_Table_Type {
  std::vector<Superspace_Moment_Row_Type> Rows;  ///< the phase's atoms in order
  std::array<float, 3> Length{};                 ///< a, b, c of the cell the table was built in
  std::array<float, 3> Cosine{};                 ///< cos alpha, cos beta, cos gamma
  bool Derivatives = false;                      ///< the angle derivatives were stored
  orvl::Cell_Type Cell;                          ///< that cell
};

/// One operator of a superspace group in integer blocks: the external rotation R, the rows
/// of the internal indices acting on the external ones (d x 3, row-major), the internal
/// block (d x d), the translation (3 + d) and the action P = time inversion x det R x R on
/// moments.
struct Superspace_Operator_Type {
  std::array<std::array<std::int32_t, 3>, 3> R{}, P{};
  std::vector<std::int32_t> RM, E;
  std::vector<float> T;
};

/// A modulated phase as its structure factors read it in one pattern and cycle.
struct Superspace_Sf_Phase_Type {
  bool Loaded = false;
  std::int32_t Pattern = 0;
  /// The reflection last computed through the entry of the integrated intensities: a pass
  /// that starts again from a lower one is a new cycle, which reloads the phase.
  std::int32_t Last_Reflection = 0;
  Phase_Kind Jbt = Phase_Kind::Crystal;
  std::int32_t D = 0;   ///< additional dimensions
  std::int32_t Nq = 0;  ///< moment harmonics
  std::vector<std::int32_t> Q;  ///< Nq x D coefficient vectors, harmonic by harmonic
  std::vector<Superspace_Operator_Type> Ops;
  std::vector<Sf_Atom_Type> Atoms;  ///< codes with their full multipliers when derivatives are wanted
  Superspace_Moment_Table_Type Table;
  bool Nuclear = true, Magnetic = true, Derivatives = false;
  std::int32_t Cen = 1;
  Reflection_List Irf = Reflection_List::Generated;
  std::int32_t Nsc = 0;
  Fourier_Output Fou = Fourier_Output::None;
  Run_Output Rpa = Run_Output::None;
};

struct Superspace_State_Type {
  /// The structure-factor records of the phases (index k - 1).
  std::array<Superspace_Sf_Phase_Type, NPHT> Phases;
  /// The superspace reflections of phase k in pattern p, at [(p - 1) * NPHT + k - 1].
  std::vector<std::vector<SREFLECT_TYPE>> Lists;
  /// The moment tables, one per phase (index k - 1).
  std::array<Superspace_Moment_Table_Type, NPHT> Tables;

  std::vector<SREFLECT_TYPE>& List(std::int32_t phase, std::int32_t pattern) {
    if (Lists.empty()) Lists.resize(static_cast<std::size_t>(NPATT * NPHT));
    return Lists.at(static_cast<std::size_t>((pattern - 1) * NPHT + phase - 1));
  }
  /// Record `ihkl` (from 1) of the list of phase k in pattern p, or null when there is none.
  const SREFLECT_TYPE* Record(std::int32_t phase, std::int32_t pattern, std::int32_t ihkl) const {
    if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT || Lists.empty()) return nullptr;
    const auto& l = Lists[static_cast<std::size_t>((pattern - 1) * NPHT + phase - 1)];
    if (ihkl < 1 || ihkl > static_cast<std::int32_t>(l.size())) return nullptr;
    return &l[static_cast<std::size_t>(ihkl - 1)];
  }
};

}  // namespace ks
