// shelx_ins.cpp
// WRITE_SHELX_INS: the first phase of the model, with the wavelength and the scattering
// species of one pattern, as a SHELX instruction file <job code>.ins (title, cell, lattice
// and symmetry, species and cell contents, fixed refinement and map requests, the atoms).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/export/export_file.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

using orvl::Fortran_Write;

/// Longest SFAC line; the species beyond it go on further SFAC lines.
constexpr std::size_t SFAC_Length = 80;
/// Cell contents on one UNIT line; the others continue it on the next line.
constexpr std::size_t UNIT_Per_Line = 16;

/// SHELX LATT number of a lattice letter, 0 for a letter outside P, A, B, C, I, R, F.
std::int32_t Latt_Number(const std::string& letter) {
  static const std::string letters = "PABCIRF";
  static const std::int32_t numbers[] = {1, 5, 6, 7, 2, 3, 4};
  const auto at = letter.empty() ? std::string::npos : letters.find(letter[0]);
  return at == std::string::npos ? 0 : numbers[at];
}

void Export_Failure(const Messages_Type& messages, Export_State_Type& export_state, const std::string& text) {
  export_state.Export_Error = true;
  export_state.Export_Error_Text = orvl::Message_Within(text, 150);
  WRITE_MESSAGE(messages, export_state.Export_Error_Text);
}

/// The SYMM line of an operator given by its rotation and translation.
std::string Symm_Line(const orvl::Int_Matrix_3x3& rotation, const orvl::Real_Vector_3& translation) {
  std::string text;
  orvl::Sym_Op_To_Text(rotation, translation, text);
  return "SYMM " + orvl::Pad_Text(orvl::Trim_Text(text), 50);
}

}  // namespace

void WRITE_SHELX_INS(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                     Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                     Main_State_Type& main_state, std::int32_t n) {
  if (model.NPHASE < 1 || n < 1 || n > NPATT) return;
  const Phase_Data_Type& d = model.Phase_Data_Set(1);
  const Phase_Items_Type& it = d.Items;
  const orvl::Space_Group_Type& g = d.Space_Group;
  const std::int32_t nat = std::clamp(model.NATM(1), 0, NATS);
  const std::int32_t nsym = std::max(it.Nsym, 1);
  std::vector<std::string> lines;
  lines.push_back("TITL " + Structure_File_Title(model));
  const bool single_crystal =
      Is_Integrated_List(model.Phase_Pattern_Data(1, n).Items.Irf) || model.RUN_ITEMS.Cry == Run_Job::Single_Crystal;
  float lambda = model.Pattern_Data_Set(n).Items.Lambda1;
  if (single_crystal) {
    lambda = model.Phase_Pattern_Data(1, n).Items.Lambda;
    if (!(lambda > 0.0f)) lambda = model.RUN_ITEMS.SX_Lambda;
  }
  lines.push_back(Fortran_Write("(A,F8.4,6F10.4)", "CELL ", lambda, d.Cell.Cell_Len, d.Cell.Cell_Ang));
  lines.push_back(Fortran_Write("(A,I4,6F10.4)", "ZERR ", 1, 0.001f, 0.001f, 0.001f, 0.0f, 0.0f, 0.0f));
  // Lattice and symmetry. A centring without a SHELX lattice number (a user-given lattice)
  // is written as a primitive lattice with every centred copy of the operators.
  orvl::Lattice_Centring_Vectors(d.Space_Group_Symbol);
  std::int32_t latt = orvl::Symmetry_Error() ? 0 : Latt_Number(orvl::Current_Lattice_Letter);
  std::int32_t lattice_points = orvl::Current_Num_Lattice;
  const bool explicit_centring = latt == 0;
  if (explicit_centring) {
    latt = 1;
    lattice_points = std::max(g.Num_Lattice, 1);
  }
  lines.push_back(Fortran_Write("(A,I3)", "LATT ", it.Cen == 1 ? -latt : latt));
  for (std::int32_t k = 1; k <= nsym && k <= static_cast<std::int32_t>(g.Sym_Ops.size()); ++k) {
    const std::size_t slot = static_cast<std::size_t>(k - 1);
    if (!explicit_centring) {
      if (k >= 2 && slot < g.Op_Texts.size()) lines.push_back("SYMM " + orvl::Pad_Text(g.Op_Texts[slot], 50));
      continue;
    }
    const orvl::Sym_Op_Type& op = g.Sym_Ops[slot];
    for (std::int32_t c = 0; c < lattice_points && c < static_cast<std::int32_t>(g.Centring_Vectors.size()); ++c) {
      if (k == 1 && c == 0) continue;
      orvl::Real_Vector_3 t = op.Translation;
      for (std::size_t m = 0; m < 3; ++m) {
        t[m] += g.Centring_Vectors[static_cast<std::size_t>(c)][m];
        t[m] -= std::floor(t[m] + 1.0e-5f);
      }
      lines.push_back(Symm_Line(op.Rotation, t));
    }
  }
  // Species in the order of their first appearance, and the cell contents.
  std::vector<std::int32_t> species;       // species numbers, in SFAC order
  std::vector<std::int32_t> sfac_of_atom;  // SFAC position of each atom, from 1
  std::vector<float> content;
  const Species_Slots_Type& slots = structure_factors.SPECIES_SLOTS(n);
  for (std::int32_t i = 1; i <= nat; ++i) {
    const std::int32_t s = std::abs(model.Atom_Pattern_Items(i, 1, n).I);
    if (s < 1 || s > N_SPE) {
      Export_Failure(messages, export_state, " => SHELX file: atom " + orvl::Trim_Text(model.Atom_Data_Set(i).Label) +
                              " has no scattering species for pattern " + std::to_string(n));
      return;
    }
    auto at = std::find(species.begin(), species.end(), s);
    if (at == species.end()) {
      species.push_back(s);
      content.push_back(0.0f);
      at = species.end() - 1;
    }
    const std::size_t j = static_cast<std::size_t>(at - species.begin());
    content[j] += static_cast<float>(it.Cen * lattice_points * nsym) * model.ATOM_PARAMS(i, Atom_Slot::Occ).Value;
    sfac_of_atom.push_back(static_cast<std::int32_t>(j) + 1);
  }
  std::string sfac = "SFAC";
  for (std::int32_t s : species) {
    const std::string entry = "  " + orvl::Trim_Text(orvl::Pad_Text(slots.FF_SYMBOL[static_cast<std::size_t>(s - 1)], 4));
    if (sfac.size() + entry.size() > SFAC_Length) {
      lines.push_back(sfac);
      sfac = "SFAC";
    }
    sfac += entry;
  }
  lines.push_back(sfac);
  std::string unit = "UNIT ";
  for (std::size_t j = 0; j < content.size(); ++j) {
    if (j > 0 && j % UNIT_Per_Line == 0) {
      lines.push_back(unit + " =");
      unit = "     ";
    }
    unit += Fortran_Write("(I4)", static_cast<std::int32_t>(content[j]));
  }
  lines.push_back(unit);
  // HKLF closes the instructions that SHELX reads: it goes after the atoms, before END.
  for (const char* fixed : {"OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ",
                            "GRID -2  -2  -2   2   2   2", "FVAR  1.0"})
    lines.emplace_back(fixed);
  // Occupancies: the first atom with an occupancy and a site multiplicity sets the scale that
  // gives it m/M (a zero first occupancy would leave the scale undefined).
  float factor = 1.0f;
  for (std::int32_t i = 1; i <= nat; ++i) {
    const float occ = model.ATOM_PARAMS(i, Atom_Slot::Occ).Value;
    const std::int32_t m = model.Atom_Data_Set(i).Items.Site_Mult;
    if (occ != 0.0f && m > 0 && g.Multiplicity > 0) {
      factor = static_cast<float>(m) / (static_cast<float>(g.Multiplicity) * occ);
      break;
    }
  }
  for (std::int32_t i = 1; i <= nat; ++i) {
    const Atom_Data_Type& a = model.Atom_Data_Set(i);
    const auto p = [&model, &messages, &read_state, &structure_factors, &export_state, &main_state,
                    i](std::int32_t slot) { return model.ATOM_PARAMS(i, slot).Value; };
    const float sof = 10.0f + p(Atom_Slot::Occ) * factor;
    const std::string label = orvl::Pad_Text(a.Label, 6);
    const std::int32_t s = sfac_of_atom[static_cast<std::size_t>(i - 1)];
    if (a.Items.N_t != 2 || Model_Of(it.Jbt) == Phase_Kind::Rigid_Body) {
      lines.push_back(Fortran_Write("(A,1X,I2,1X,5F12.5)", label, s, p(Atom_Slot::X), p(Atom_Slot::Y), p(Atom_Slot::Z),
                                    sof, p(Atom_Slot::Biso) / 78.956833f));
      continue;
    }
    const orvl::Tensor_Six beta{p(Atom_Slot::Beta11), p(Atom_Slot::Beta22), p(Atom_Slot::Beta33),
                                p(Atom_Slot::Beta12), p(Atom_Slot::Beta13), p(Atom_Slot::Beta23)};
    const orvl::Tensor_Six u = orvl::Beta_To_U(beta, d.Cell);
    lines.push_back(Fortran_Write("(A,1X,I2,1X,6F12.5,A)", label, s, p(Atom_Slot::X), p(Atom_Slot::Y),
                                  p(Atom_Slot::Z), sof, u[0], u[1], " = "));
    lines.push_back(Fortran_Write("(10X,4F12.5)", u[2], u[5], u[4], u[3]));
  }
  lines.emplace_back("HKLF 3");
  lines.emplace_back("END  ");
  Write_Export_File({model, main_state, messages, n}, read_state, main_state, Run_File_Code::Fourier_Program_Input, lines);
}

}  // namespace ks
