// Fuzz target: refinement lines (VARY, FIX, EQUAL, GVARY, GFIX, DFIX, AFIX, TFIX) read for
// a small atom list and a list of non-atomic parameters in the programs' order, then the
// vector carried back into both.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const File_Lines_Type lines = orvl_fuzz::File_Lines_Of(data, size);
  Atom_Site_List_Type atoms = Atoms();
  NonAtomic_Parameter_List_Type parameters = Parameters();
  Refinable_Count = 0;
  Constraint_Count = 0;
  Allocate_Refinable_Vector(11 * atoms.Atom_Count + parameters.N_Params);
  Allocate_Module_Restraints(lines);
  Clear_Refinement_Codes(atoms);
  Clear_Refinement_Codes(parameters);
  Read_Refinement_Codes_NonAtomic(lines, 1, lines.Line_Count, parameters, size % 2 ? "Tetragonal" : "Cubic");
  Read_Refinement_Codes_Atoms(lines, 1, lines.Line_Count, atoms, Group());
  if (Refinable_Count < 0 || Refinable_Count > Refinable_Capacity) __builtin_trap();
  if (N_Distance_Restraints > static_cast<int32_t>(Distance_Restraints.size())) __builtin_trap();
  for (int32_t k = 1; k <= Refinable_Count; ++k) Refinable_Shifts[Slot(k)] = 0.001f * static_cast<float>(k);
  Set_NonAtomic_From_Refinable_Vector(parameters, "s");
  Set_Atoms_From_Refinable_Vector(atoms, "V");
  // Every code stays within the vector.
  for (const Atom_Site_Type& a : atoms.Atoms) {
    for (int32_t c : a.Pos_Code)
      if (c < 0 || c > Refinable_Count) __builtin_trap();
    for (int32_t c : a.Aniso_Code)
      if (c < 0 || c > Refinable_Count) __builtin_trap();
  }
  return 0;
}
