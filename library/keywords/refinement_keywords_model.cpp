// refinement_keywords_model.cpp
// Optimised values, shifts and standard deviations carried from the refinable vector
// back into the model, through each quantity's code and multiplier.
#include <algorithm>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/text/fixed_text.hpp"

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
  /// True in the modes that set values or add shifts.
  bool Moves() const { return mode_ == 'v' || mode_ == 'V' || mode_ == 's' || mode_ == 'S'; }

  /// Stops the walk with `message`.
  void Fail(std::string_view message) {
    Set_Refinement_Codes_Error(message);
    failed_ = true;
  }

  /// One quantity: its value, its code and multiplier, and its sigma when it keeps one.
  void Apply(float& value, int32_t code, float multiplier, float* sigma) {
    if (failed_ || code <= 0) return;
    if (code > Refinable_Count || Slot(code) >= Refinable_Values.size()) {
      Fail("Number of Refinable parameters is wrong");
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

void Set_Magnetic_From_Refinable_Vector(Magnetic_Atom_Site_List_Type& atoms, const MagSymm_k_Type& structure,
                                        Magnetic_Domain_Type& domains, std::optional<std::string_view> mode) {
  Vector_To_Model v(mode);
  const bool spherical = Trim_Text(structure.Moment_Frame) == "Spherical_Frame";
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
  for (std::size_t i = 0; i < count && !v.Failed(); ++i) {
    Magnetic_Atom_Site_Type& a = atoms.Atoms[i];
    if (a.Propagation_Index < 1 || a.Propagation_Index > Max_Magnetic_Coef_Sets) {
      v.Fail("Propagation index " + std::to_string(a.Propagation_Index) + " of magnetic atom " + Trim_Text(a.Label) +
             " is outside 1.." + std::to_string(Max_Magnetic_Coef_Sets));
      return;
    }
    const std::size_t s = Slot(a.Propagation_Index);
    // One set of codes serves both forms of a moment: the frame decides which receives them.
    Atom_Vector& re = spherical ? a.Coef_Re_Spherical[s] : a.Coef_Re[s];
    Atom_Vector& re_sigma = spherical ? a.Coef_Re_Spherical_Sigma[s] : a.Coef_Re_Sigma[s];
    Atom_Vector& im = spherical ? a.Coef_Im_Spherical[s] : a.Coef_Im[s];
    Atom_Vector& im_sigma = spherical ? a.Coef_Im_Spherical_Sigma[s] : a.Coef_Im_Sigma[s];
    for (std::size_t c = 0; c < 3; ++c)
      v.Apply(re[c], a.Coef_Re_Code[s][c], a.Coef_Re_Multiplier[s][c], v.Moves() ? &re_sigma[c] : nullptr);
    for (std::size_t c = 0; c < 3; ++c)
      v.Apply(im[c], a.Coef_Im_Code[s][c], a.Coef_Im_Multiplier[s][c], v.Moves() ? &im_sigma[c] : nullptr);
    v.Apply(a.Coef_Phase[s], a.Coef_Phase_Code[s], a.Coef_Phase_Multiplier[s], &a.Coef_Phase_Sigma[s]);
    for (std::size_t f = 0; f < static_cast<std::size_t>(Max_Basis_Functions); ++f)
      v.Apply(a.Basis_Coef[s][f], a.Basis_Coef_Code[s][f], a.Basis_Coef_Multiplier[s][f], &a.Basis_Coef_Sigma[s][f]);
  }
  if (v.Failed()) return;
  if (domains.N_Domains > Max_Mag_Domains) {
    v.Fail("Number of magnetic domains " + std::to_string(domains.N_Domains) + " exceeds " +
           std::to_string(Max_Mag_Domains));
    return;
  }
  const std::size_t np = domains.Chiral ? 2 : 1;
  for (std::size_t d = 0; d < static_cast<std::size_t>(std::max(domains.N_Domains, 0)); ++d)
    for (std::size_t p = 0; p < np; ++p)
      v.Apply(domains.Populations[d][p], domains.Population_Codes[d][p], domains.Population_Multipliers[d][p],
              &domains.Population_Sigmas[d][p]);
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
