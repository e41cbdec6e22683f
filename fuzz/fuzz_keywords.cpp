// Fuzz target: refinement lines (VARY, FIX, EQUAL, GVARY, GFIX, DFIX, AFIX, TFIX) read for
// a small atom list, a list of non-atomic parameters and a placed Cartesian molecule in the
// programs' order, then the vector carried back into all three.
#include "fuzz/fuzz_input.hpp"
#include "library/keywords/refinement_keywords.hpp"

using namespace orvl;

namespace {

const Space_Group_Type& Group() {
  static const Space_Group_Type group = [] {
    Space_Group_Type g;
    Set_SpaceGroup("P 42/m n m", g);
    return g;
  }();
  return group;
}

Atom_Site_List_Type Atoms() {
  Atom_Site_List_Type list;
  const std::vector<std::pair<std::string, Atom_Vector>> atoms = {
      {"Ti1", {0, 0, 0}}, {"O1", {0.3f, 0.3f, 0}}, {"C1", {0.1f, 0.2f, 0.3f}}, {"N1", {0, 0.5f, 0.25f}}};
  for (const auto& [label, pos] : atoms) {
    Atom_Site_Type a;
    a.Label = label;
    a.Pos = pos;
    a.Occ = 1;
    a.Aniso = {0.01f, 0.01f, 0.02f, 0.001f, 0, 0};
    list.Atoms.push_back(a);
  }
  list.Atom_Count = static_cast<int32_t>(list.Atoms.size());
  return list;
}

NonAtomic_Parameter_List_Type Parameters() {
  NonAtomic_Parameter_List_Type list;
  for (const char* name : {"Scalef_01", "bkg_1", "Cell-a_01", "Cell-b_01", "Cell-c_01", "C-alpha_01", "C-beta_01",
                           "C-gamma_01", "Up", "Vp", "Wp", "Extinct", "BCExt1"})
    list.Params.push_back({1.0f, 0.0f, 0, 0.0f, name});
  list.N_Params = static_cast<int32_t>(list.Params.size());
  return list;
}

/// Three atoms of a Cartesian molecule placed in the crystal, its cell tetragonal.
Molecule_Type Molecule() {
  Molecule_Type m;
  Init_Molecule(m, 3);
  m.Coordinates_Type = "C";
  m.In_Crystal = true;
  m.Centre = {0.25f, 0.25f, 0};
  const std::array<const char*, 3> names = {"C1", "O1", "H1"};
  for (std::size_t i = 0; i < 3; ++i) {
    m.Atom_Name[i] = names[i];
    m.Atom_Coords[i] = {static_cast<float>(i), 0.5f * static_cast<float>(i), 0};
    m.Atom_Occ[i] = 1;
  }
  return m;
}

const Cell_Type& Cell() {
  static const Cell_Type cell = [] {
    Cell_Type c;
    Set_Cell_Metrics({4.6f, 4.6f, 3.0f}, {90, 90, 90}, c);
    return c;
  }();
  return cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const File_Lines_Type lines = orvl_fuzz::File_Lines_Of(data, size);
  Atom_Site_List_Type atoms = Atoms();
  NonAtomic_Parameter_List_Type parameters = Parameters();
  Molecule_Type molecule = Molecule();
  Refinable_Count = 0;
  Constraint_Count = 0;
  Allocate_Refinable_Vector(11 * atoms.Atom_Count + parameters.N_Params + 5 * molecule.N_Atoms + 6);
  Allocate_Module_Restraints(lines);
  Clear_Refinement_Codes(atoms);
  Clear_Refinement_Codes(parameters);
  Clear_Refinement_Codes(molecule);
  const std::array<const char*, 3> systems = {"Tetragonal", "Cubic", "Trigonal R"};
  Read_Refinement_Codes_NonAtomic(lines, 1, lines.Line_Count, parameters, systems[size % 3]);
  Read_Refinement_Codes_Atoms(lines, 1, lines.Line_Count, atoms, Group());
  Read_Refinement_Codes_Molecule(lines, 1, lines.Line_Count, molecule, Group(), &Cell());
  if (Refinable_Count < 0 || Refinable_Count > Refinable_Capacity) __builtin_trap();
  if (N_Distance_Restraints > static_cast<int32_t>(Distance_Restraints.size())) __builtin_trap();
  for (int32_t k = 1; k <= Refinable_Count; ++k) Refinable_Shifts[Slot(k)] = 0.001f * static_cast<float>(k);
  Set_NonAtomic_From_Refinable_Vector(parameters, "s");
  Set_Atoms_From_Refinable_Vector(atoms, "V");
  Set_Molecule_From_Refinable_Vector(molecule, "s");
  // Every code stays within the vector.
  for (const Atom_Site_Type& a : atoms.Atoms) {
    for (int32_t c : a.Pos_Code)
      if (c < 0 || c > Refinable_Count) __builtin_trap();
    for (int32_t c : a.Aniso_Code)
      if (c < 0 || c > Refinable_Count) __builtin_trap();
  }
  for (const Int_Vector_3& codes : molecule.Atom_Coord_Refs)
    for (int32_t c : codes)
      if (c < 0 || c > Refinable_Count) __builtin_trap();
  for (int32_t c : molecule.Centre_Refs)
    if (c < 0 || c > Refinable_Count) __builtin_trap();
  return 0;
}
