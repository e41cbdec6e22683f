// cell_content.cpp
// Site occupations and the content of the unit cell of a phase: the first site is taken
// as fully occupied (with the second atom when both share it), the occupations are
// normalised by it, and the chemical content, the density and the ATZ of the
// quantitative analysis follow.
#include <cmath>
#include <cstdlib>
#include <string>

#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/setup_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/atom_masses.hpp"
#include "refinement/setup/phase_listing.hpp"
#include "refinement/setup/phase_listing_internal.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

using orvl::Fortran_Write;
using namespace phase_listing_detail;

namespace {

constexpr double Full_Occupation = 0.9999998807907104;
constexpr float Smallest_Given_ATZ = 2.0f;
constexpr float Amu_Per_A3_To_G_Per_Cm3 = 1.66058f;
constexpr std::size_t Items_Per_Line = 5;

void Out(const std::string& text) { Setup_List_Line(text); }

bool Content_Job(Phase_Kind kind) {
  switch (Model_Of(kind)) {
    case Phase_Kind::Crystal:
    case Phase_Kind::Magnetic:
    case Phase_Kind::Rigid_Body:
    case Phase_Kind::Symmetry_Modes:
    case Phase_Kind::Crystal_Magnetic: return true;
    case Phase_Kind::Magnetic_Spherical:
    case Phase_Kind::Profile_Matching_Fixed:
    case Phase_Kind::Profile_Matching_Fixed_F2:
    case Phase_Kind::Profile_Matching_Variable:
    case Phase_Kind::Profile_Matching_Variable_F2:
    case Phase_Kind::Rigid_Body_Negative:
    case Phase_Kind::Conical:
    case Phase_Kind::Conical_Negative:
    case Phase_Kind::Magnetic_Symmetry_Modes:
    case Phase_Kind::Modulated:
    case Phase_Kind::Modulated_Spherical:
    case Phase_Kind::Crystal_Magnetic_Spherical:
    case Phase_Kind::Modulated_Crystal_Magnetic:
    case Phase_Kind::Modulated_Crystal_Magnetic_Spherical: return false;
  }
  return false;
}

/// Items joined by `glue`, the last followed by three blanks, a few to a line.
void Joined_Lines(const std::vector<std::string>& items, std::string_view glue) {
  std::string s;
  for (std::size_t k = 0; k < items.size(); ++k) {
    s += items[k];
    s += k + 1 < items.size() ? std::string(glue) : std::string("   ");
    if ((k + 1) % Items_Per_Line == 0 || k + 1 == items.size()) {
      Out(s);
      s.clear();
    }
  }
}

}  // namespace

void LIST_CELL_CONTENT(Model_Type& model, const Messages_Type& messages, Setup_State_Type& setup, std::int32_t phase) {
  Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = pd.Items;
  const std::int32_t nat = model.NATM(phase);
  // A phase without atoms has no first site to scale by and no content: the block is
  // skipped (its first atom would belong to the next phase).
  if (nat < 1) return;
  // Phases without a content block still take their layered coordinates as fractions here.
  if (!Content_Job(it.Jbt)) {
    Layered_To_Fractional(model, phase);
    return;
  }
  const std::int32_t off = First_Atom(model, phase);
  const float M = static_cast<float>(General_Multiplicity(model, phase));

  // Step 1: multiplicities and occupation numbers.
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= nat; ++i) {
    Store_Site_Occupation(model, setup, phase, i);
    sum += Site_Occupation(setup, i);
  }
  const bool shared = First_Two_Share_Site(model, off, nat);
  float r1 = Site_Occupation(setup, 1);
  if (shared) r1 += Site_Occupation(setup, 2);
  it.Occ_Ref = r1;
  const double mean = static_cast<double>(sum / static_cast<float>(nat));
  Out(" => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ");
  Out("    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION");
  Out("  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)");
  if (mean < Full_Occupation)
    Out("    The phase contains sites partially occupied");
  else if (mean >= 1.0)
    Out(Fortran_Write("(a,f10.5)", "    The given occupation factors have been obtained mutiplying m/M by ", r1));

  // Step 5: the layered coordinates become fractions; the steps below work on them.
  Layered_To_Fractional(model, phase);

  // Step 6: the first-site scale from the occupancies as given.
  float r = model.ATOM_PARAMS(off + 1, Atom_Slot::Occ).Value;
  if (shared) r += model.ATOM_PARAMS(off + 2, Atom_Slot::Occ).Value;
  const std::int32_t m1 = Store_Site_Multiplicity(model, setup, phase, 1);
  r = m1 > 0 ? (r * M) / static_cast<float>(m1) : 0.0f;
  it.Occ_Ref = r;
  // An empty first site would make every normalised occupation infinite: the occupations
  // are then left as they are (scale 1) for the content and the density.
  const float scale = r != 0.0f && std::isfinite(r) ? r : 1.0f;

  // Step 7: masses.
  float S = 0.0f;
  for (std::int32_t i = 1; i <= nat; ++i) {
    const std::int32_t a = off + i;
    const Atom_Data_Type& d = model.Atom_Data_Set(a);
    const std::int32_t m = Store_Site_Occupation(model, setup, phase, i);
    Site_Occupation(setup, i) /= scale;
    std::string symbol;
    float weight = 1.0f, mass = 0.0f;
    Atom_Element(model, d, a, symbol, weight);
    orvl::Get_Atomic_Mass(symbol, mass);
    mass *= weight;
    S += static_cast<float>(m) * Site_Occupation(setup, i) * mass;
    Out(Fortran_Write("(a,a,a,a,a,f10.4)", "      -> Atom: ", Padded(d.Typ, 4), ",  Chemical element: ", symbol,
                      "  Atomic Mass: ", mass));
  }

  // Step 8: ATZ.
  const float Z = scale * scale * S;
  if (it.ATZ >= Smallest_Given_ATZ && messages.SEQ_MODE == 0) {
    Out(Fortran_Write("(a,f14.4,a,f14.4)", " => The given value of ATZ is", it.ATZ, " the program has calculated: ", Z));
    Out("    The value of ATZ given in the input PCR file will be used for quantitative analysis");
  } else {
    it.ATZ = Z;
    Out(Fortran_Write("(a,f14.4)", " => The suggested value of ATZ is", it.ATZ));
    Out("    This value will be used for quantitative analysis and ouput to the PCR/NEW file");
  }

  // Steps 9 and 10: chemical content and site occupation numbers.
  std::vector<std::string> content, occupations;
  for (std::int32_t i = 1; i <= nat; ++i) {
    const Atom_Data_Type& d = model.Atom_Data_Set(off + i);
    content.push_back(Fortran_Write(
        "(f9.4,1x,a)", static_cast<float>(d.Items.Site_Mult) * Site_Occupation(setup, i), orvl::Trim_Text(d.Typ)));
    occupations.push_back(
        Fortran_Write("(f8.2,1x,a)", 100.0f * Site_Occupation(setup, i), orvl::Trim_Text(d.Label)));
  }
  Out(" => The chemical content of the unit cell is: ");
  Joined_Lines(content, " + ");
  Out(" => The normalized site occupation numbers in % are: ");
  Joined_Lines(occupations, " : ");

  // Step 11: density from the cell mass S.
  const float volume = pd.Cell.Dir_Vol;
  const float D = volume > 0.0f ? S * Amu_Per_A3_To_G_Per_Cm3 / volume : 0.0f;
  Out(Fortran_Write("(a,f10.4,a)", " => The density (volumic mass) of the compound is: ", D, " g/cm3"));
  Setup_Write_Line(SETUP_SUMMARY_UNIT,
                   Fortran_Write("(a,i3,a,f10.4,a)", " => The density (volumic mass) of phase", phase, " is: ", D, " g/cm3"));
}

}  // namespace ks
