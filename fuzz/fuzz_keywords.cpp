// Fuzz target: refinement lines (VARY, FIX, EQUAL, GVARY, GFIX, DFIX, AFIX, TFIX) read for
// a small atom list, a list of non-atomic parameters, a placed Cartesian molecule, magnetic
// atoms with their domains and a molecular crystal, in the programs' order; then the
// vector carried back into all five and every family listed.
#include "fuzz/fuzz_input.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/text/file_units.hpp"

using namespace orvl;

namespace {

// Built on the first call and shared by every later input, since the readers and the atom listing
// take the group without changing it; parsing the symbol again for each input would only slow the
// run.
const Space_Group_Type& Group() {
  static const Space_Group_Type group = [] {
    Space_Group_Type g;
    Set_SpaceGroup("P 42/m n m", g);
    return g;
  }();
  return group;
}

// Returned by value so that each input starts from unrefined atoms: the codes and values written
// by one input must not reach the next.
Atom_Site_List_Type Atoms() {
  Atom_Site_List_Type list;
  // Ti1, O1 and N1 sit on special positions of P 42/m n m, where symmetry fixes or ties
  // coordinates (x = y for O1), while C1 is in a general position with three free ones.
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
  // The count has to follow the vector's size, because the capacity of the refinable vector is
  // worked out from it.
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
  // Comes before the loop, which writes entries 0 to 2 of the per-atom arrays by index and does
  // not grow them.
  Init_Molecule(m, 3);
  m.Coordinates_Type = "C";
  m.In_Crystal = true;
  m.Centre = {0.25f, 0.25f, 0};
  const std::array<const char*, 3> names = {"C1", "O1", "H1"};
  for (std::size_t i = 0; i < 3; ++i) {
    m.Atom_Name[i] = names[i];
    // Gives (0, 0, 0), (1, 0.5, 0) and (2, 1, 0), three distinct points on one line.
    m.Atom_Coords[i] = {static_cast<float>(i), 0.5f * static_cast<float>(i), 0};
    m.Atom_Occ[i] = 1;
  }
  return m;
}

const Cell_Type& Cell() {
  static const Cell_Type cell = [] {
    Cell_Type c;
    // a = b with right angles agrees with the tetragonal group above.
    Set_Cell_Metrics({4.6f, 4.6f, 3.0f}, {90, 90, 90}, c);
    return c;
  }();
  return cell;
}

/// Two magnetic atoms (sets 1 and 2) and three chiral domains.
Magnetic_Atom_Site_List_Type Magnetic_Atoms() {
  Magnetic_Atom_Site_List_Type list;
  Allocate_Magnetic_Atom_List(2, list);
  list.Atoms[0].Label = "Mn1";
  list.Atoms[1].Label = "Fe2";
  list.Atoms[1].Propagation_Index = 2;
  return list;
}

Magnetic_Domain_Type Domains() {
  Magnetic_Domain_Type d;
  d.N_Domains = 3;
  d.Chiral = true;
  // The first two domains have a separate label for each chiral half; the third repeats "dom3", so
  // one name matches both of its populations.
  d.Dom_Labels = {{{"pop_d1", "pop_d1c"}, {"pop_d2", "pop_d2c"}, {"dom3", "dom3"}}};
  return d;
}

/// Two free atoms and two molecules (a fractional one and the Cartesian one above).
Molecular_Crystal_Type Crystal() {
  Molecular_Crystal_Type c;
  c.Cell = Cell();
  c.SpG = Group();
  Atom_Site_List_Type free = Atoms();
  // Keeps Ti1 and O1 only, in step with the count of 2 set next.
  c.Free_Atoms.assign(free.Atoms.begin(), free.Atoms.begin() + 2);
  c.N_Free = 2;
  Molecule_Type fractional = Molecule();
  fractional.Coordinates_Type = "F";
  fractional.Atom_Coords = {{0, 0, 0}, {0.3f, 0.3f, 0}, {0.1f, 0.2f, 0.3f}};
  c.Mol = {fractional, Molecule()};
  c.N_Mol = 2;
  return c;
}

template <class Codes>
void Check_Codes(const Codes& codes) {
  // Zero passes as well as 1 to Refinable_Count; a negative code or one past the last parameter
  // traps.
  for (auto c : codes)
    if (c < 0 || c > Refinable_Count) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const File_Lines_Type lines = orvl_fuzz::File_Lines_Of(data, size);
  Atom_Site_List_Type atoms = Atoms();
  NonAtomic_Parameter_List_Type parameters = Parameters();
  Molecule_Type molecule = Molecule();
  // These counters are globals of the library and outlive an input, so they go back to zero before
  // anything is numbered.
  Refinable_Count = 0;
  Constraint_Count = 0;
  Magnetic_Atom_Site_List_Type magnetic = Magnetic_Atoms();
  Magnetic_Domain_Type domains = Domains();
  Molecular_Crystal_Type crystal = Crystal();
  // Room for all five models at once, as they share one vector: 44 for the atoms, 13 for the
  // parameters, 21 for the molecule, 38 for the magnetic atoms, 6 for the domains, 22 for the free
  // atoms and 42 for the crystal's two molecules, 186 in all.
  Allocate_Refinable_Vector(11 * atoms.Atom_Count + parameters.N_Params + 5 * molecule.N_Atoms + 6 +
                            19 * magnetic.Atom_Count + 2 * domains.N_Domains + 11 * crystal.N_Free + 2 * (5 * 3 + 6));
  Allocate_Module_Restraints(lines);
  Clear_Refinement_Codes(atoms);
  Clear_Refinement_Codes(parameters);
  Clear_Refinement_Codes(molecule);
  Clear_Refinement_Codes(magnetic);
  Clear_Refinement_Codes(domains);
  Clear_Refinement_Codes(crystal);
  const std::array<const char*, 3> systems = {"Tetragonal", "Cubic", "Trigonal R"};
  // The input's length picks the crystal system, so 7 bytes give 7 % 3 = 1, "Cubic".
  // Refinable_Count is not reset between this reader and the four after it.
  Read_Refinement_Codes_NonAtomic(lines, 1, lines.Line_Count, parameters, systems[size % 3]);
  Read_Refinement_Codes_Atoms(lines, 1, lines.Line_Count, atoms, Group());
  Read_Refinement_Codes_Molecule(lines, 1, lines.Line_Count, molecule, Group(), &Cell());
  Read_Refinement_Codes_Magnetic(lines, 1, lines.Line_Count, magnetic, domains);
  Read_Refinement_Codes_Molecular_Crystal(lines, 1, lines.Line_Count, crystal);
  // Checked before the loop below, which writes a shift for each number up to Refinable_Count.
  if (Refinable_Count < 0 || Refinable_Count > Refinable_Capacity) __builtin_trap();
  if (N_Distance_Restraints > static_cast<int32_t>(Distance_Restraints.size())) __builtin_trap();
  // A different non-zero shift for each parameter, 0.001 for the first and 0.002 for the second.
  for (int32_t k = 1; k <= Refinable_Count; ++k) Refinable_Shifts[Slot(k)] = 0.001f * static_cast<float>(k);
  Set_NonAtomic_From_Refinable_Vector(parameters, "s");
  Set_Atoms_From_Refinable_Vector(atoms, "V");
  Set_Molecule_From_Refinable_Vector(molecule, "s");
  MagSymm_k_Type structure;
  // Inputs of odd length take the spherical frame, those of even length keep the default; the
  // magnetic listing below uses the same structure.
  if (size % 2 == 1) structure.Moment_Frame = "Spherical_Frame";
  Set_Magnetic_From_Refinable_Vector(magnetic, structure, domains, "v");
  Set_Molecular_Crystal_From_Refinable_Vector(crystal, "s");
  // Opened once and kept open for all inputs, so the listings do not use up a new unit each time.
  static const int32_t sink = [] {
    const int32_t unit = Find_Free_Unit_Number();
    Open_Unit(unit, "/dev/null", Unit_Status::Unknown, Unit_Action::Write);
    return unit;
  }();
  Write_Refinable_Params_Atoms(atoms, Group(), sink);
  Write_Refinable_Params_NonAtomic(parameters, sink);
  Write_Refinable_Params_Molecule(molecule, sink);
  Write_Refinable_Params_Magnetic(magnetic, domains, structure, sink);
  Write_Refinable_Params_Molecular_Crystal(crystal, sink);
  Write_Refinable_Vector(sink);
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
  for (const Magnetic_Atom_Site_Type& a : magnetic.Atoms) {
    // Goes through every coefficient set an atom can hold, not just those in use, so a stray code
    // in an unused set is caught too.
    for (std::size_t k = 0; k < static_cast<std::size_t>(Max_Magnetic_Coef_Sets); ++k) {
      Check_Codes(a.Coef_Re_Code[k]);
      Check_Codes(a.Coef_Im_Code[k]);
      Check_Codes(a.Basis_Coef_Code[k]);
    }
    Check_Codes(a.Coef_Phase_Code);
  }
  for (const auto& codes : domains.Population_Codes) Check_Codes(codes);
  for (const Atom_Site_Type& a : crystal.Free_Atoms) {
    Check_Codes(a.Pos_Code);
    Check_Codes(a.Aniso_Code);
  }
  for (const Molecule_Type& m : crystal.Mol) {
    for (const Int_Vector_3& codes : m.Atom_Coord_Refs) Check_Codes(codes);
    Check_Codes(m.Centre_Refs);
    Check_Codes(m.Orient_Refs);
  }
  return 0;
}
