// molecules_atom_list.cpp
// Molecules and molecular crystals as ordinary atom lists in a chosen kind of
// coordinates, and the chemical formula and formula weight of an atom list, a
// molecule or a molecular crystal.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace molecules_detail;

namespace {

// Turns molecules and molecular crystals into atom lists, and counts the elements of either, or of
// an atom list, into a formula and weight. A list is made from a working copy: the copy is
// converted to the wanted coordinates, its arrays are checked, records are allocated, and atoms
// are filled one by one. The crystal version puts the free atoms first and runs the molecule
// version for each molecule in the crystal. Failures are reported through the shared molecules
// error state, which both list makers clear on entry. The formula functions share one counter and
// differ in how they hand it symbols.
constexpr std::string_view Need_Cell = "You need the Cell_Type on this routine";

/// Converts `w` in place into the kind `to`: false with the error state set when
/// the conversion fails, finds the state set, or needs a cell that is not given.
bool Convert_To(Molecule_Type& w, char to, const Cell_Type* cell) {
  // A kind that is not exactly one character becomes a blank, which is no known kind. An unknown
  // kind on either side counts as success and leaves the coordinates as they are.
  const char from = w.Coordinates_Type.size() == 1 ? w.Coordinates_Type[0] : ' ';
  const auto known = [](char k) { return k == 'C' || k == 'F' || k == 'S' || k == 'Z'; };
  if (from == to || !known(from) || !known(to)) return true;
  const bool needs_cell = from == 'F' || to == 'F';
  if (needs_cell && !cell) {
    Set_Molecules_Error(Need_Cell);
    return false;
  }
  switch (to) {
    case 'C':
      if (from == 'F') Fractional_to_Cartesian(w, *cell);
      if (from == 'S') Spherical_to_Cartesian(w);
      if (from == 'Z') Zmatrix_to_Cartesian(w);
      break;
    case 'F':
      if (from == 'C') Cartesian_to_Fractional(w, *cell);
      if (from == 'S') Spherical_to_Fractional(w, *cell);
      if (from == 'Z') Zmatrix_to_Fractional(w, *cell);
      break;
    case 'S':
      if (from == 'C') Cartesian_to_Spherical(w);
      if (from == 'F') Fractional_to_Spherical(w, *cell);
      if (from == 'Z') Zmatrix_to_Spherical(w);
      break;
    case 'Z':
      // The cell may be null here: the conversion needs it only for a molecule in a crystal whose
      // first atom is away from the origin.
      if (from == 'C') Cartesian_to_Zmatrix(w, nullptr, cell);
      if (from == 'F') Fractional_to_Zmatrix(w, *cell);
      if (from == 'S') Spherical_to_ZMatrix(w, nullptr, cell);
      break;
  }
  // The state is tested rather than a result, so an error left from before would also count as a
  // failure; the caller clears it first.
  return !Molecules_Error();
}

/// The atom list of `n` records; false with the error state set when there is
/// no memory for it.
bool Allocate_List(int64_t n, Atom_Site_List_Type& atoms, std::string_view routine) {
  int32_t status = 0;
  // A crystal's total is summed in 64 bits and may exceed what the allocator's 32-bit count holds;
  // it is refused here before the narrowing cast.
  if (n > INT32_MAX) {
    status = -1;
  } else {
    Allocate_Atom_List(static_cast<int32_t>(n), atoms, &status);
  }
  if (status != 0) {
    // The list is emptied again so that a failed allocation leaves nothing half made.
    atoms = Atom_Site_List_Type{};
    Set_Molecules_Error("Error in " + std::string(routine) + ": no memory for a list of " + std::to_string(n) +
                        " atoms");
    return false;
  }
  return true;
}

/// The atom record of atom k of a molecule (from 1).
void Fill_Atom(const Molecule_Type& m, int32_t k, Atom_Site_Type& a) {
  const std::size_t i = Slot(k);
  a.Label = m.Atom_Name[i];
  a.Scat_Symbol = m.Atom_Species[i];
  Get_Chem_Symbol(m.Atom_Species[i], a.Chem_Symbol);
  a.Chem_Symbol = Trim_Text(a.Chem_Symbol);
  a.Active = true;
  a.Atomic_Z = m.Atom_Z[i];
  a.Mult = 1;
  a.Pos = m.Atom_Coords[i];
  a.Pos_Sigma = {};
  // The molecule's Codes arrays go into the Multiplier fields and its Refs arrays into the Code
  // fields; occupancy and Biso below follow the same pairing.
  a.Pos_Multiplier = m.Atom_Coord_Codes[i];
  a.Pos_Code = m.Atom_Coord_Refs[i];
  a.Occ = m.Atom_Occ[i];
  a.Occ_Sigma = 0.0f;
  a.Occ_Multiplier = m.Atom_Occ_Code[i];
  a.Occ_Code = m.Atom_Occ_Ref[i];
  a.Biso = m.Atom_Biso[i];
  a.Biso_Sigma = 0.0f;
  a.Biso_Multiplier = m.Atom_Biso_Code[i];
  a.Biso_Code = m.Atom_Biso_Ref[i];
  // Only Biso is filled from the molecule, so the record is marked isotropic with no anisotropic
  // kind.
  a.Aniso_Kind = "none";
  a.Thermal_Kind = "isotr";
}

}  // namespace

void Molecule_to_Atom_List(const Molecule_Type& molecule, Atom_Site_List_Type& atoms,
                           std::optional<std::string_view> kind, const Cell_Type* cell) {
  Clear_Molecules_Error();
  // Emptied before any test, so a failed conversion or a molecule without atoms gives an empty
  // list; the latter sets no error.
  atoms = Atom_Site_List_Type{};
  if (molecule.N_Atoms <= 0) return;
  // Fractional is the default, so a call without a kind needs a cell unless the molecule is
  // fractional already.
  char to = 'F';
  if (kind) {
    const std::string k = Adjust_Left(*kind);
    // Only the first character after leading blanks counts, and its case matters: " Cartesian"
    // selects C, while "cartesian" is unknown and keeps the present coordinates.
    to = k.empty() ? ' ' : k[0];
  }
  Molecule_Type work = molecule;
  if (!Convert_To(work, to, cell)) return;
  // Convert_To returns early when the kind already matches, without the array check that the
  // conversions make, so the sizes are tested here before Fill_Atom indexes them.
  if (!Atom_Arrays_Fit(work)) {
    Set_Molecules_Error("Error in Molecule_to_Atom_List: the per-atom arrays do not hold " +
                        std::to_string(work.N_Atoms) + " atoms");
    return;
  }
  if (!Allocate_List(work.N_Atoms, atoms, "Molecule_to_Atom_List")) return;
  for (int32_t k = 1; k <= work.N_Atoms; ++k) Fill_Atom(work, k, atoms.Atoms[Slot(k)]);
}

void Molecular_Crystal_to_Atom_List(const Molecular_Crystal_Type& crystal, Atom_Site_List_Type& atoms) {
  Clear_Molecules_Error();
  atoms = Atom_Site_List_Type{};
  // Negative counts pass this test and are raised to zero below.
  if (crystal.N_Free > static_cast<int64_t>(crystal.Free_Atoms.size()) ||
      crystal.N_Mol > static_cast<int64_t>(crystal.Mol.size())) {
    Set_Molecules_Error("Error in Molecular_Crystal_to_Atom_List: the crystal holds " +
                        std::to_string(crystal.Free_Atoms.size()) + " free atoms and " +
                        std::to_string(crystal.Mol.size()) + " molecules, not " + std::to_string(crystal.N_Free) +
                        " and " + std::to_string(crystal.N_Mol));
    return;
  }
  const int32_t n_free = std::max(crystal.N_Free, 0);
  const int32_t n_mol = std::max(crystal.N_Mol, 0);
  int64_t total = n_free;
  for (int32_t k = 1; k <= n_mol; ++k) {
    const Molecule_Type& m = crystal.Mol[Slot(k)];
    // Records are reserved for every atom a molecule counts: only for atoms it holds.
    if (!Atom_Arrays_Fit(m)) {
      Set_Molecules_Error("Error in Molecular_Crystal_to_Atom_List: the per-atom arrays of molecule " +
                          std::to_string(k) + " do not hold " + std::to_string(m.N_Atoms) + " atoms");
      return;
    }
    total += std::max(m.N_Atoms, 0);
  }
  // A crystal without atoms gives an empty list and no error.
  if (total <= 0) return;
  if (!Allocate_List(total, atoms, "Molecular_Crystal_to_Atom_List")) return;
  std::copy_n(crystal.Free_Atoms.begin(), n_free, atoms.Atoms.begin());
  std::size_t filled = static_cast<std::size_t>(n_free);
  for (int32_t k = 1; k <= n_mol; ++k) {
    const Molecule_Type& m = crystal.Mol[Slot(k)];
    // Cartesian_to_Fractional refuses a molecule without crystal information, so such a molecule
    // is passed over instead of ending the list with an error.
    if (m.N_Atoms <= 0 || !m.In_Crystal) continue;
    Atom_Site_List_Type part;
    Molecule_to_Atom_List(m, part, "F", &crystal.Cell);
    // Going on would lose the error, since the next call of Molecule_to_Atom_List clears the
    // state. Records copied so far stay in the list.
    if (Molecules_Error()) break;
    // A molecule that lists fewer atoms than it counts leaves its tail initialised.
    const std::size_t n = std::min(part.Atoms.size(), atoms.Atoms.size() - filled);
    std::copy_n(part.Atoms.begin(), n, atoms.Atoms.begin() + static_cast<std::ptrdiff_t>(filled));
    filled += n;
  }
}

// ---------------------------------------------------------------------------
// Chemical formula
// ---------------------------------------------------------------------------
namespace {

/// Counts the atoms whose symbols `each` hands out against the element table
/// and writes the formula and its weight. `count` is the number of atoms.
void Formula_Of(int64_t count, const std::function<void(const std::function<void(std::string_view)>&)>& each,
                std::string& formula, float* weight, std::size_t length) {
  formula.clear();
  if (weight) *weight = 0.0f;
  // Returning before the table is set up keeps Set_Chem_Info and Free_Chem_Info_Table paired.
  if (count < 1) return;
  Set_Chem_Info();
  std::array<int64_t, Element_Table_Size> counts{};
  each([&](std::string_view symbol) {
    // Symbols are compared as two upper-case characters with blank padding: "C" becomes "C " and
    // "Cl" becomes "CL", so carbon does not match chlorine. A symbol that is not in the table adds
    // nothing to formula or weight.
    const std::string s = Upper_Case(Pad_Text(symbol.substr(0, std::min<std::size_t>(symbol.size(), 2)), 2));
    for (std::size_t j = 0; j < Element_Table.size() && j < counts.size(); ++j)
      if (Pad_Text(Element_Table[j].Symbol, 2) == s) {
        ++counts[j];
        break;
      }
  });
  float sum = 0.0f;
  std::string text;
  // Elements come out in table order, not in the order of the atoms, and a count of one is
  // written: two H and one O give the parts H2 and O1.
  for (std::size_t j = 0; j < Element_Table.size() && j < counts.size(); ++j) {
    if (counts[j] == 0) continue;
    std::string symbol = Pad_Text(Element_Table[j].Symbol, 2);
    symbol[1] = Lower_Case(symbol.substr(1, 1))[0];
    // Above 99999 the text shows five asterisks, while the weight still uses the true count.
    text += Trim_Text(symbol) + (counts[j] > 99999 ? std::string("*****") : std::to_string(counts[j]));
    sum += static_cast<float>(counts[j]) * Element_Table[j].Atomic_Weight;
  }
  Free_Chem_Info_Table();
  // The cut can fall inside an element's count; the weight covers the whole composition
  // regardless.
  formula = text.substr(0, std::min(length, text.size()));
  if (weight) *weight = sum;
}

}  // namespace

void Get_Chemical_Formula(const Atom_Site_List_Type& atoms, std::string& formula, float* weight,
                          std::size_t length) {
  const int32_t n = std::min<int64_t>(atoms.Atom_Count, static_cast<int64_t>(atoms.Atoms.size()));
  Formula_Of(
      n,
      [&](const auto& count) {
        for (int32_t i = 0; i < n; ++i) count(atoms.Atoms[static_cast<std::size_t>(i)].Chem_Symbol);
      },
      formula, weight, length);
}

void Get_Chemical_Formula(const Molecular_Crystal_Type& crystal, std::string& formula, float* weight,
                          std::size_t length) {
  const int32_t n_free = static_cast<int32_t>(std::min<int64_t>(crystal.N_Free, crystal.Free_Atoms.size()));
  const int32_t n_mol = static_cast<int32_t>(std::min<int64_t>(crystal.N_Mol, crystal.Mol.size()));
  // The first argument only decides whether there is anything to count, so free atoms plus
  // molecules is enough; the tallies come from the symbols handed out below.
  Formula_Of(
      std::max(n_free, 0) + std::max(n_mol, 0),
      [&](const auto& count) {
        for (int32_t i = 0; i < n_free; ++i) count(crystal.Free_Atoms[static_cast<std::size_t>(i)].Chem_Symbol);
        for (int32_t k = 0; k < n_mol; ++k) {
          const Molecule_Type& m = crystal.Mol[static_cast<std::size_t>(k)];
          const int64_t n = std::min<int64_t>(m.N_Atoms, m.Atom_Species.size());
          for (int64_t i = 0; i < n; ++i) count(m.Atom_Species[static_cast<std::size_t>(i)]);
        }
      },
      formula, weight, length);
}

void Get_Chemical_Formula(const Molecule_Type& molecule, std::string& formula, float* weight, std::size_t length) {
  const int64_t n = std::min<int64_t>(molecule.N_Atoms, molecule.Atom_Species.size());
  Formula_Of(
      n,
      [&](const auto& count) {
        std::string symbol;
        for (int64_t i = 0; i < n; ++i) {
          // The species is reduced to a chemical symbol first, so the counter does not cut the raw
          // species text to two characters.
          Get_Chem_Symbol(molecule.Atom_Species[static_cast<std::size_t>(i)], symbol);
          count(symbol);
        }
      },
      formula, weight, length);
}

}  // namespace orvl
