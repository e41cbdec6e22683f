// form_factor_table.cpp
// The set-up listing of starting form factors of model atoms.
#include "refinement/form_factors/form_factor_table.hpp"

#include <array>
#include <cstdlib>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace ks {

// Tabulates the starting magnetic form factor of each model atom of a phase as lines of text. The
// padded label sends "MPOL" atoms to the spherical MAG_FORM_FACTOR and the other recognised labels
// to FORM_FACTOR_MODEL, while atoms with other labels are skipped. The atoms are not const because
// a model may write reduced phases back into them.
std::vector<std::string> Initial_Form_Factor_Lines(const Model_Context_Type& context, std::span<Model_Atom_Type> atoms,
                                                   Phase_Kind jbt) {
  std::vector<std::string> lines;
  if (Is_Profile_Matching(jbt)) return lines;

  for (Model_Atom_Type& atom : atoms) {
    const std::string type = orvl::Pad_Text(atom.Label, 4);
    const bool spherical = type == "MPOL";
    if (!spherical && !Is_Model_Label(type)) continue;
    lines.push_back(" => Initial magnetic form-factor for atom:" + orvl::Pad_Text(atom.Name, 6) + "  " + type);
    lines.push_back("    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): ");
    std::array<float, 100> f{};
    for (std::int32_t n = 1; n <= 100; ++n) {
      // Formed from the integer n so that rounding does not accumulate; n = 50 gives s = 0.5 and
      // the models receive s * s = 0.25.
      const float s = static_cast<float>(n) * 0.01f;
      float re = 0.0f, im = 0.0f;
      if (spherical) MAG_FORM_FACTOR(context.Slots, atom.Mag_Species, atom, s * s, re, im);
      else FORM_FACTOR_MODEL(context, atom, s * s, {0.0f, 0.0f, 0.0f}, re, im);
      // The imaginary part is computed but not listed.
      f[static_cast<std::size_t>(n - 1)] = re;
    }
    for (std::string& line : orvl::Fortran_Write_Records("(10f12.5)", f)) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace ks
