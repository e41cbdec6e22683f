// supercell.cpp
// The two atom lists of a phase that the G(r) calculation works on, the asymmetric unit
// and its super-cell in P1, and the pair-type tables of every pattern and phase.
#include <algorithm>

#include "library/math/error_state.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

// The six values come in the order 11, 22, 33, 12, 13, 23, so u[3] fills both [0][1] and [1][0].
// Rotate_Tensor gives its result back in the same order.
Matrix Symmetric(const Tensor_Six& u) {
  return {{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
}

/// R U R^T of the integer rotation R (acting on fractional coordinates).
Tensor_Six Rotate_Tensor(const Int_Matrix_3x3& rot, const Tensor_Six& u6) {
  const Matrix u = Symmetric(u6);
  // Both matrices start at zero because the loops below add into them.
  Matrix ru{}, out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) ru[i][j] += static_cast<float>(rot[i][k]) * u[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) out[i][j] += ru[i][k] * static_cast<float>(rot[j][k]);
  // R U R^T of a symmetric U is symmetric again, so the upper triangle holds the whole result.
  return {out[0][0], out[1][1], out[2][2], out[0][1], out[0][2], out[1][2]};
}

}  // namespace

// The weight of an atom in the pair tables: the atomic number for radiation 0, the neutron
// scattering length for radiation 1. The length can be negative, as for Mn. Another code ends in
// Sorbanel_Stop.
float Scattering_Power(int32_t radiation, std::string_view label) {
  std::string symbol;
  int32_t z = 0;
  Get_Chem_Symbol(label, symbol, z);
  if (radiation == 0) return static_cast<float>(z);
  if (radiation == 1) {
    float b = 0.0f;
    Get_Neutron_Scatt_Length(symbol, b);
    return b;
  }
  throw Sorbanel_Stop({"", " Don't understand the radiation type"});
}

// Expands the sites of the asymmetric unit into one full cell, then hands that list to
// Supercell_From_Cell_List for the translations. `phase` counts from 1.
void Generate_Supercell_Atoms(Sorbanel_Model_Type& model, int32_t phase) {
  const std::size_t s = Slot(phase);
  const Atom_Site_List_Type& atoms = Table_Entry(model.Phase_Atoms, phase, "Phase_Atoms");
  const Space_Group_Type& group = model.Phase_SpG[s];
  std::vector<Cell_Atom_Type> cell_atoms;
  const auto m = static_cast<float>(std::max(group.Multiplicity, 1));
  for (const Atom_Site_Type& a : atoms.Atoms) {
    int32_t mult = 0;
    std::vector<Real_Vector_3> orbit;
    std::vector<int32_t> ops;
    Site_Orbit(a.Pos, group, mult, orbit, ops);
    for (int32_t k = 1; k <= mult; ++k) {
      Cell_Atom_Type c;
      // The whole label is kept: the parent of a super-cell atom is found by it.
      c.Label = Trim_Text(a.Label) + "_" + Fortran_Write("(i3.3)", k);
      c.Pos = orbit[Slot(k)];
      c.Chem_Symbol = a.Chem_Symbol;
      c.Scat_Symbol = a.Scat_Symbol;
      c.Thermal_Kind = a.Thermal_Kind;
      c.Biso = a.Biso;
      // The list holds occupancies scaled by site multiplicity over group multiplicity; this
      // undoes the scaling. With group multiplicity 8 and a site of Mult 1, a stored 1/8 becomes
      // 1.
      c.Occ = a.Occ * m / static_cast<float>(std::max(a.Mult, 1));
      c.Operator = ops[Slot(k)];
      // The displacement tensor must turn with the operator that made this image, or its long axis
      // would point the wrong way.
      c.U = Rotate_Tensor(Table_Entry(group.Sym_Ops, c.Operator, "Sym_Ops").Rotation, a.Aniso);
      cell_atoms.push_back(std::move(c));
    }
  }
  Supercell_From_Cell_List(model, phase, cell_atoms);
}

// Repeats the cell na x nb x nc times, with c running fastest and the atoms of one cell kept
// together. In a 2 x 1 x 1 cell of 6 atoms, entry 6 is the first atom of the second copy.
void Supercell_From_Cell_List(Sorbanel_Model_Type& model, int32_t phase, std::span<const Cell_Atom_Type> cell_atoms) {
  const PDF_Phase_Type& ph = Phase_Of(model, phase);
  Atom_Site_List_Type& out = Table_Entry(model.Supercell_Atoms, phase, "Supercell_Atoms");
  std::vector<int32_t>& ops = Table_Entry(model.Supercell_Operator, phase, "Supercell_Operator");
  const auto [na, nb, nc] = ph.Supercell;
  const int32_t total = na * nb * nc * static_cast<int32_t>(cell_atoms.size());
  Allocate_Atom_List(total, out);
  // Runs parallel to the atom list: ops[n] is the operator that made out.Atoms[n].
  ops.assign(static_cast<std::size_t>(std::max(total, 0)), 0);
  std::size_t n = 0;
  for (int32_t a = 0; a < na; ++a)
    for (int32_t b = 0; b < nb; ++b)
      for (int32_t c = 0; c < nc; ++c)
        for (const Cell_Atom_Type& u : cell_atoms) {
          Atom_Site_Type& atom = out.Atoms[n];
          atom.Label = u.Label + "_" + Fortran_Write("(3i2.2)", a, b, c);
          atom.Chem_Symbol = u.Chem_Symbol;
          atom.Scat_Symbol = u.Scat_Symbol;
          atom.Thermal_Kind = u.Thermal_Kind;
          // Positions become fractions of the super-cell: x = 0.1 in the second of two cells gives
          // (1 + 0.1) / 2 = 0.55.
          atom.Pos = {(static_cast<float>(a) + u.Pos[0]) / static_cast<float>(na),
                      (static_cast<float>(b) + u.Pos[1]) / static_cast<float>(nb),
                      (static_cast<float>(c) + u.Pos[2]) / static_cast<float>(nc)};
          atom.Biso = u.Biso;
          atom.Occ = u.Occ;
          atom.Aniso = u.U;
          // In P1 an atom stands for itself alone, and Occ already holds the full occupancy.
          atom.Mult = 1;
          ops[n] = u.Operator;
          ++n;
        }
  out.Atom_Count = static_cast<int32_t>(n);
}

// Builds a table for every pattern and phase, since the weights depend on the radiation of the
// pattern. Mean_Scatt must be set beforehand, as the weights are divided by its square.
void Set_Pair_Tables(Sorbanel_Model_Type& model) {
  model.Pair_Tables.assign(static_cast<std::size_t>(model.N_Patterns * model.N_Phases), Pair_Table_Type{});
  for (int32_t p = 1; p <= model.N_Patterns; ++p) {
    const PDF_Pattern_Type& pat = Pattern_Of(model, p);
    for (int32_t q = 1; q <= model.N_Phases; ++q) {
      const Atom_Site_List_Type& atoms = model.Phase_Atoms[Slot(q)];
      const int32_t n = atoms.Atom_Count;
      // Unordered pairs, an atom with itself included: 3 atoms give 6 types.
      const auto np = static_cast<std::size_t>(n * (n + 1) / 2);
      Pair_Table_Type& t = Pair_Table_Of(model, p, q);
      t.N_Atoms = n;
      t.Pair_Label.assign(np, std::string());
      t.Pair_Weight.assign(np, 0.0f);
      t.Pair_Index.assign(static_cast<std::size_t>(n * n), 0);
      t.Pair_Work.assign(6 * np, 0.0f);
      t.Pair_Scatt.assign(2 * np, 0.0f);
      std::vector<float> b(static_cast<std::size_t>(n));
      for (int32_t i = 1; i <= n; ++i) b[Slot(i)] = Scattering_Power(pat.Radiation, atoms.Atoms[Slot(i)].Chem_Symbol);
      int32_t next = 0;
      for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j) {
          int32_t& ij = t.Pair_Index[static_cast<std::size_t>((i - 1) * n + (j - 1))];
          // A filled entry was reached earlier as (j, i). For 3 atoms the numbers run 11=1, 12=2,
          // 13=3, 22=4, 23=5, 33=6.
          if (ij != 0) continue;
          ij = ++next;
          t.Pair_Index[static_cast<std::size_t>((j - 1) * n + (i - 1))] = next;
          const std::size_t k = Slot(next);
          t.Pair_Label[k] = Trim_Text(atoms.Atoms[Slot(i)].Label) + "-" + Trim_Text(atoms.Atoms[Slot(j)].Label);
          t.Pair_Scatt[2 * k] = b[Slot(i)];
          t.Pair_Scatt[2 * k + 1] = b[Slot(j)];
          t.Pair_Weight[k] = b[Slot(i)] * b[Slot(j)];
        }
      const float mean = Table_Entry(model.Phases[Slot(q)].Mean_Scatt, p, "Mean_Scatt");
      // The divisor is a square, so a negative weight keeps its sign.
      for (float& w : t.Pair_Weight) w /= mean * mean;
    }
  }
}

// Stored row by row: with 2 and 3 values, element (1, 2) lies at 1 * 3 + 2 = 5.
std::vector<float> Outer_Product(std::span<const float> u, std::span<const float> v) {
  std::vector<float> m(u.size() * v.size());
  for (std::size_t i = 0; i < u.size(); ++i)
    for (std::size_t j = 0; j < v.size(); ++j) m[i * v.size() + j] = u[i] * v[j];
  return m;
}

}  // namespace sorbanel
