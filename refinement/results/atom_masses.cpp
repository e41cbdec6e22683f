// atom_masses.cpp
// Element symbols of atoms and the mass of the cell content of a phase.
#include "refinement/results/atom_masses.hpp"

#include <cmath>

#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// Turns the atoms of a phase into the mass of its cell content. LIST_ATOM_MASSES takes an
// occupancy scale from the first site, then goes through the atoms, gets a symbol and a mass
// weight from Atom_Element and sums multiplicity, scaled occupancy and mass. On the way it writes
// the site multiplicities and the occupancy scale back into the model, so a call changes the model
// even with the listing off.
std::string Padded_To(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(n, text.size())));
  s.resize(n, ' ');
  return s;
}

float Coordinate(const Model_Type& model, std::int32_t a, std::int32_t slot) { return model.ATOM_PARAMS(a, slot).Value; }

}  // namespace

void Atom_Element(const Model_Type& model, const Atom_Data_Type& d, std::int32_t a, std::string& symbol, float& weight) {
  // The padding makes the fixed character positions below exist for short or empty texts and gives
  // the symbol exactly two characters, which the test of symbol[1] relies on.
  const std::string typ = Padded_To(d.Typ, 4), label = Padded_To(d.Label, 6);
  weight = 1.0f;
  switch (d.Items.N_t) {
    case 1: case 3: symbol = typ.substr(1, 2); break;
    case 4:
      symbol = label.substr(0, 2);
      if (orvl::Upper_Case(orvl::Trim_Text(d.Typ)) != "MULT")
        weight = model.ATOM_PARAMS(a, Atom_Slot::Form_Factor + 2).Value;
      break;
    default: symbol = typ.substr(0, 2); break;
  }
  symbol = orvl::Upper_Case(symbol);
  // Must follow Upper_Case, since a lower-case second letter would be blanked here: "Fe" gives
  // "FE", while "O2" gives "O ".
  if (symbol[1] < 'A' || symbol[1] > 'Z') symbol[1] = ' ';
}

// The differences are summed as absolute values, so opposite signs cannot cancel. Coordinates are
// compared as they stand: 0 and 1 count as different positions.
bool First_Two_Share_Site(const Model_Type& model, std::int32_t off, std::int32_t nat) {
  if (nat < 2) return false;
  float s = 0.0f;
  for (std::int32_t k : {Atom_Slot::X, Atom_Slot::Y, Atom_Slot::Z})
    s += std::fabs(Coordinate(model, off + 1, k) - Coordinate(model, off + 2, k));
  return s < 0.001f;
}

void LIST_ATOM_MASSES(Model_Type& model, std::int32_t phase, float& total, float& result, bool list) {
  total = 0.0f;
  if (phase < 1 || phase > model.NPHASE) return;
  auto& pd = model.Phase_Data_Set(phase);
  std::int32_t off = 0;
  for (std::int32_t k = 1; k < phase; ++k) off += model.NATM(k);
  const std::int32_t nat = model.NATM(phase);
  if (nat < 1) return;  // no atoms: the ATZ given for the phase is kept
  const float D = static_cast<float>(pd.Space_Group.Multiplicity);
  // Besides returning the multiplicity it stores it in the atom, where the .sum listing of the
  // atoms reads it.
  const auto multiplicity = [&](std::int32_t a) {
    const orvl::Real_Vector_3 x{Coordinate(model, a, Atom_Slot::X), Coordinate(model, a, Atom_Slot::Y),
                                Coordinate(model, a, Atom_Slot::Z)};
    const std::int32_t m = orvl::Site_Multiplicity(x, pd.Space_Group);
    model.Atom_Data_Set(a).Items.Site_Mult = m;
    return m;
  };
  float w = model.ATOM_PARAMS(off + 1, Atom_Slot::Occ).Value;
  if (First_Two_Share_Site(model, off, nat)) w += model.ATOM_PARAMS(off + 2, Atom_Slot::Occ).Value;
  const std::int32_t B = multiplicity(off + 1);
  float F = B > 0 ? D * w / static_cast<float>(B) : 0.0f;
  // Stored before the fallback below, so Occ_Ref keeps a 0 even when the sum goes on with F = 1.
  pd.Items.Occ_Ref = F;
  // An empty first site (or a position without multiplicity) would make every normalised
  // occupancy infinite: the occupancies are then taken as they are.
  if (F == 0.0f || !std::isfinite(F)) F = 1.0f;
  for (std::int32_t i = 1; i <= nat; ++i) {
    const std::int32_t a = off + i;
    const Atom_Data_Type& d = model.Atom_Data_Set(a);
    const std::int32_t G = multiplicity(a);
    const float c = G > 0 ? model.ATOM_PARAMS(a, Atom_Slot::Occ).Value * D / static_cast<float>(G) : 0.0f;
    // With D = 8 and a first atom of occupancy 0.25 on a site of multiplicity 4, F = 8 * 0.25 / 4
    // = 0.5, and that atom gets c = 0.5 and n = 1.
    const float n = c / F;
    std::string symbol;
    float l = 1.0f, mass = 0.0f;
    Atom_Element(model, d, a, symbol, l);
    orvl::Get_Atomic_Mass(symbol, mass);
    mass *= l;
    total += static_cast<float>(G) * n * mass;
    if (list)
      orvl::Unit_Write(Out_Unit, "(A,A,A,A,A,F10.4)", "      -> Atom: ", Padded_To(d.Typ, 4), ",  Chemical element: ",
                       symbol, "  Atomic Mass: ", mass);
  }
  // Each term of total holds one division by F, so the result ends up proportional to F. In the
  // example above a mass of 10 gives total = 4 * 1 * 10 = 40 and result = 0.25 * 40 = 10.
  result = F * F * total;
}

}  // namespace ks
