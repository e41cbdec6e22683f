// refinement_keywords_model.cpp
// Optimised values, shifts and standard deviations carried from the refinable vector
// back into the model, through each quantity's code and multiplier.
#include <algorithm>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"

namespace orvl {

namespace {

/// Applies entries to quantities in the order they are visited; after a code beyond the
/// vector every later quantity is left alone and the error is set once.
class Vector_To_Model {
 public:
  explicit Vector_To_Model(std::optional<std::string_view> mode)
      : mode_(mode && !mode->empty() ? (*mode)[0] : 's') {
    Clear_Refinement_Codes_Error();
  }

  bool Failed() const { return failed_; }

  /// One quantity: its value, its code and multiplier, and its sigma when it keeps one.
  void Apply(float& value, int32_t code, float multiplier, float* sigma) {
    if (failed_ || code <= 0) return;
    if (code > Refinable_Count || Slot(code) >= Refinable_Values.size()) {
      keywords_detail::Set_Refinement_Error("Number of Refinable parameters is wrong");
      failed_ = true;
      return;
    }
    const std::size_t c = Slot(code);
    if (mode_ == 'v' || mode_ == 'V') value = multiplier * Refinable_Values[c];
    if (mode_ == 's' || mode_ == 'S') value += multiplier * Refinable_Shifts[c];
    if (sigma) *sigma = multiplier * Refinable_Sigmas[c];
  }

 private:
  char mode_;
  bool failed_ = false;
};

/// One atom: positions, Biso, occupancy and the six displacement terms, with their
/// sigmas when `sigmas` is set.
void Apply_Atom(Vector_To_Model& v, Atom_Site_Type& a, bool sigmas) {
  auto sigma = [&](float& s) { return sigmas ? &s : nullptr; };
  for (std::size_t k = 0; k < 3; ++k) v.Apply(a.Pos[k], a.Pos_Code[k], a.Pos_Multiplier[k], sigma(a.Pos_Sigma[k]));
  v.Apply(a.Biso, a.Biso_Code, a.Biso_Multiplier, sigma(a.Biso_Sigma));
  v.Apply(a.Occ, a.Occ_Code, a.Occ_Multiplier, sigma(a.Occ_Sigma));
  for (std::size_t k = 0; k < 6; ++k)
    v.Apply(a.Aniso[k], a.Aniso_Code[k], a.Aniso_Multiplier[k], sigma(a.Aniso_Sigma[k]));
}

/// A molecule's atoms, then its body; a molecule keeps no sigmas.
void Apply_Molecule(Vector_To_Model& v, Molecule_Type& m) {
  keywords_detail::For_Each_Molecule_Quantity(
      m, [&](float& value, int32_t code, float multiplier) { v.Apply(value, code, multiplier, nullptr); });
}

}  // namespace

void Set_Atoms_From_Refinable_Vector(Atom_Site_List_Type& atoms, std::optional<std::string_view> mode) {
  Vector_To_Model v(mode);
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
  for (std::size_t i = 0; i < count && !v.Failed(); ++i) Apply_Atom(v, atoms.Atoms[i], true);
}

void Set_Molecule_From_Refinable_Vector(Molecule_Type& molecule, std::optional<std::string_view> mode) {
  Vector_To_Model v(mode);
  Apply_Molecule(v, molecule);
}

void Set_Molecular_Crystal_From_Refinable_Vector(Molecular_Crystal_Type& crystal,
                                                 std::optional<std::string_view> mode) {
  Vector_To_Model v(mode);
  const std::size_t free = std::min(static_cast<std::size_t>(std::max(crystal.N_Free, 0)), crystal.Free_Atoms.size());
  for (std::size_t i = 0; i < free && !v.Failed(); ++i) Apply_Atom(v, crystal.Free_Atoms[i], false);
  const std::size_t molecules = std::min(static_cast<std::size_t>(std::max(crystal.N_Mol, 0)), crystal.Mol.size());
  for (std::size_t i = 0; i < molecules && !v.Failed(); ++i) Apply_Molecule(v, crystal.Mol[i]);
}

void Set_NonAtomic_From_Refinable_Vector(NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> mode) {
  Vector_To_Model v(mode);
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(list.N_Params, 0)), list.Params.size());
  for (std::size_t i = 0; i < count && !v.Failed(); ++i) {
    NonAtomic_Parameter_Type& p = list.Params[i];
    v.Apply(p.Value, p.Code, p.Multiplier, &p.Sigma);
  }
}

}  // namespace orvl
