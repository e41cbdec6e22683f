// superspace_p1_sites.cpp
// Expansion of a modulated magnetic phase into the sites of a commensurate supercell.
#include "refinement/export/superspace_p1_sites.hpp"

#include <cmath>
#include <complex>
#include <numbers>

#include "refinement/dims/model_items.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/superspace_structure_factors.hpp"

namespace ks {
namespace {

/// The inverse of the unimodular integer matrix e (d x d, row-major, d at most 3).
std::vector<std::int32_t> Integer_Inverse(const std::vector<std::int32_t>& e, std::int32_t d) {
  // Reads e in row-major order. The inverses below multiply by the determinant instead of
  // dividing, which holds only while it is +1 or -1.
  const auto at = [&](int i, int j) { return e[static_cast<std::size_t>(d * i + j)]; };
  // A unimodular 1 x 1 matrix is 1 or -1, and each is its own inverse.
  if (d == 1) return {at(0, 0)};
  if (d == 2) {
    // For the swap {0, 1, 1, 0} det is -1, and the adjugate {0, -1, -1, 0} times det gives the
    // swap back, its own inverse.
    const std::int32_t det = at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0);
    return {at(1, 1) * det, -at(0, 1) * det, -at(1, 0) * det, at(0, 0) * det};
  }
  std::vector<std::int32_t> r(9);
  std::int32_t det = 0;
  // Taking the columns cyclically, modulo 3, puts the cofactor signs into the order of the two
  // products, so no alternating sign factor appears.
  for (int j = 0; j < 3; ++j) det += at(0, j) * (at(1, (j + 1) % 3) * at(2, (j + 2) % 3) - at(1, (j + 2) % 3) * at(2, (j + 1) % 3));
  // Cofactor of (j, i) for the transposed adjugate; det is +1 or -1, so 1/det = det.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[static_cast<std::size_t>(3 * i + j)] =
          det * (at((j + 1) % 3, (i + 1) % 3) * at((j + 2) % 3, (i + 2) % 3) -
                 at((j + 1) % 3, (i + 2) % 3) * at((j + 2) % 3, (i + 1) % 3));
  return r;
}

}  // namespace

// Loading the phase comes first, because the operators, wave vectors and atom tables used below
// are read from the superspace state it is loaded into. The result then grows by one site for each
// used atom, operator and translation: one atom with 4 operators and 3 translations gives 12
// sites. Positions are not compared, so images that coincide stay separate entries.
std::vector<Superspace_P1_Site_Type> Superspace_P1_Sites(Model_Type& model, Superspace_State_Type& superspace, std::int32_t phase, std::int32_t atoms_before,
                                                         const std::vector<std::array<float, 3>>& translations) {
  std::vector<Superspace_P1_Site_Type> sites;
  Load_Superspace_Phase(model, superspace, 1, phase);
  const Superspace_Sf_Phase_Type& ph = superspace.Phases[static_cast<std::size_t>(phase - 1)];
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const std::int32_t D = ph.D;
  // Outside one to three internal dimensions the list comes back empty; Integer_Inverse handles no
  // more than three.
  if (D < 1 || D > 3) return sites;
  // The vectors start at zero, so a phase that stores fewer than D propagation vectors leaves the
  // remaining ones at zero.
  std::vector<std::array<double, 3>> k(static_cast<std::size_t>(D));
  for (std::int32_t j = 0; j < D && static_cast<std::size_t>(j) < pd.Kvect_Info.Kv.size(); ++j)
    for (int c = 0; c < 3; ++c)
      k[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)] =
          pd.Kvect_Info.Kv[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)];
  // The same j indexes the atoms and the rows of modulation amplitudes, so the loop stops at the
  // shorter list.
  for (std::size_t j = 0; j < ph.Atoms.size() && j < ph.Table.Rows.size(); ++j) {
    const Sf_Atom_Type& at = ph.Atoms[j];
    // Skipping by continue still advances j, which keeps the atom number computed below in step
    // with the phase's atom list.
    if (at.N_t != 1 && at.N_t != 3) continue;
    // Atom numbers of the run start at 1, hence the extra 1 on the zero-based j.
    const Atom_Data_Type& a = model.Atom_Data_Set(atoms_before + 1 + static_cast<std::int32_t>(j));
    const auto& M = ph.Table.Rows[j].M;
    const std::array<double, 3> x{at.Par[Atom_Slot::X - 1], at.Par[Atom_Slot::Y - 1], at.Par[Atom_Slot::Z - 1]};
    for (const Superspace_Operator_Type& op : ph.Ops) {
      // The inverse depends on the operator alone, so it is formed once here and shared by all the
      // translations.
      const std::vector<std::int32_t> einv = Integer_Inverse(op.E, D);
      // Image of the atom before any supercell translation: R x + T.
      std::array<double, 3> p{};
      for (int i = 0; i < 3; ++i) {
        p[static_cast<std::size_t>(i)] = op.T[static_cast<std::size_t>(i)];
        for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>(i)] += op.R[i][c] * x[static_cast<std::size_t>(c)];
      }
      // The part of the parent's internal coordinate that does not depend on the translation.
      std::vector<double> shift(static_cast<std::size_t>(D));
      for (std::int32_t i = 0; i < D; ++i) {
        // T holds the three ordinary translations first, so the internal ones start at index 3.
        double s = op.T[static_cast<std::size_t>(3 + i)];
        for (int c = 0; c < 3; ++c) s += op.RM[static_cast<std::size_t>(3 * i + c)] * x[static_cast<std::size_t>(c)];
        shift[static_cast<std::size_t>(i)] = s;
      }
      for (const auto& t : translations) {
        Superspace_P1_Site_Type s;
        std::array<double, 3> r{};
        for (int c = 0; c < 3; ++c) r[static_cast<std::size_t>(c)] = p[static_cast<std::size_t>(c)] + t[static_cast<std::size_t>(c)];
        std::vector<double> y(static_cast<std::size_t>(D)), x4(static_cast<std::size_t>(D), 0.0);
        for (std::int32_t i = 0; i < D; ++i) {
          const auto& ki = k[static_cast<std::size_t>(i)];
          // With k = (0, 0, 0.25), a zero shift and r = (0, 0, 1.1), y is 0.275; one more cell
          // along c raises it by 0.25. The untruncated r has to be used here, since a position
          // brought back into the cell would lose that phase advance.
          y[static_cast<std::size_t>(i)] = ki[0] * r[0] + ki[1] * r[1] + ki[2] * r[2] - shift[static_cast<std::size_t>(i)];
        }
        for (std::int32_t i = 0; i < D; ++i)
          for (std::int32_t c = 0; c < D; ++c)
            x4[static_cast<std::size_t>(i)] += einv[static_cast<std::size_t>(D * i + c)] * y[static_cast<std::size_t>(c)];
        // M(x4) = M0 + sum over harmonics of 2 Re(M_n exp(-2 pi i n . x4)), M_n = (C_n + i S_n) / 2.
        std::array<double, 3> m{};
        // Row 0 is the constant term, which enters once and by its real part; the harmonics start
        // at row 1.
        for (int c = 0; c < 3; ++c) m[static_cast<std::size_t>(c)] = M[0][static_cast<std::size_t>(c)].real();
        for (std::int32_t n = 1; n <= ph.Nq; ++n) {
          double arg = 0.0;
          // Q stores D integers per harmonic, so harmonic n begins at (n - 1) * D.
          for (std::int32_t i = 0; i < D; ++i)
            arg += ph.Q[static_cast<std::size_t>((n - 1) * D + i)] * x4[static_cast<std::size_t>(i)];
          // At arg = 0.25 z is -i, so a cosine amplitude contributes nothing and a sine amplitude
          // S contributes its full value: 2 Re((i S / 2)(-i)) = S.
          const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * arg);
          for (int c = 0; c < 3; ++c)
            m[static_cast<std::size_t>(c)] +=
                2.0 * (std::complex<double>(M[static_cast<std::size_t>(n)][static_cast<std::size_t>(c)]) * z).real();
        }
        for (int i = 0; i < 3; ++i) {
          double v = 0.0;
          // P acts on the complete sum, because m is still the moment of the parent atom at x4 and
          // not yet that of the image.
          for (int c = 0; c < 3; ++c) v += op.P[i][c] * m[static_cast<std::size_t>(c)];
          s.M[static_cast<std::size_t>(i)] = static_cast<float>(v);
          s.X[static_cast<std::size_t>(i)] = static_cast<float>(r[static_cast<std::size_t>(i)]);
        }
        // All images of an atom carry its label unchanged, so labels in the result are not unique.
        s.Label = a.Label;
        s.Species = a.Typ;
        sites.push_back(std::move(s));
      }
    }
  }
  return sites;
}

}  // namespace ks
