// fourier_template.cpp
// WRITE_FOURIER_TEMPLATE: the instruction file of the suite's Fourier-map program for one
// pattern (<job code>[_n].inp): title, cell, the atoms of the first phase with occupancies
// in units of their sites, space group, kind of synthesis, the name and column layout of
// the pattern's Fourier-reflection file, and the distance, map-file and peak-search requests.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/export/export_file.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

using orvl::Fortran_Write;

/// The occupancies of the atoms of phase 1 in units of their sites, scaled so that the
/// first site (the first two atoms when they share it) is full. A site multiplicity or a
/// reference of zero leaves the occupancy unscaled by it.
std::vector<float> Site_Occupancies(const Model_Type& model, std::int32_t nat) {
  const Phase_Data_Type& d = model.Phase_Data_Set(1);
  // The multiplicity of the general position turns a site multiplicity into the fraction of the
  // general position that a full site holds.
  const float general = static_cast<float>(d.Space_Group.Multiplicity);
  std::vector<float> q(static_cast<std::size_t>(nat));
  for (std::int32_t i = 1; i <= nat; ++i) {
    const orvl::Real_Vector_3 x{model.ATOM_PARAMS(i, Atom_Slot::X).Value,
                                model.ATOM_PARAMS(i, Atom_Slot::Y).Value,
                                model.ATOM_PARAMS(i, Atom_Slot::Z).Value};
    const std::int32_t m = orvl::Site_Multiplicity(x, d.Space_Group);
    const float occ = model.ATOM_PARAMS(i, Atom_Slot::Occ).Value;
    // Dividing by that fraction gives the filling of the site. With general = 8, m = 4 and occ =
    // 0.5 the fraction is 0.5 and the result 1.0.
    q[static_cast<std::size_t>(i - 1)] = m > 0 && general > 0.0f ? occ / (static_cast<float>(m) / general) : occ;
  }
  // Must come before q[0] is read, which does not exist without atoms.
  if (nat == 0) return q;
  float reference = q[0];
  if (nat >= 2) {
    float diff = 0.0f;
    // The loop relies on the slots X, Y and Z having consecutive numbers.
    for (std::int32_t s = Atom_Slot::X; s <= Atom_Slot::Z; ++s)
      diff += std::fabs(model.ATOM_PARAMS(1, s).Value - model.ATOM_PARAMS(2, s).Value);
    // The stored coordinates are compared as they are, so x = 0 and x = 1 count as different
    // places. When the first two atoms share a site with 0.6 and 0.4, the reference is 1.0 and
    // both values stay as they are.
    if (diff < 0.001f) reference += q[1];
  }
  if (reference != 0.0f)
    for (float& v : q) v /= reference;
  return q;
}

}  // namespace

// Gathers the complete text in memory and hands it over at the end, so no file is touched while
// the lines are formed. An empty model or a pattern number out of range ends the call without a
// message.
void WRITE_FOURIER_TEMPLATE(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                            Main_State_Type& main_state, std::int32_t n) {
  if (model.NPHASE < 1 || n < 1 || n > NPATT) return;
  const Phase_Data_Type& d = model.Phase_Data_Set(1);
  const std::int32_t nat = std::clamp(model.NATM(1), 0, NATS);
  const Fourier_Output fou = model.Pattern_Data_Set(n).Items.Fou;
  // This one flag selects both the synthesis line and the extension of the reflection file, which
  // must agree.
  const bool msf = fou == Fourier_Output::Maximum_Entropy && Gives_Flipping_Ratios(model.RUN_ITEMS.itypd);
  std::vector<std::string> lines;
  const auto blank = [&] { lines.emplace_back(); };
  lines.emplace_back("  ! Template file to be used with the program FOURIER");
  lines.emplace_back("  ! Title of the job");
  lines.push_back("Titl  " + Structure_File_Title(model));
  blank();
  lines.emplace_back("  ! Cell parameters");
  lines.push_back(Fortran_Write("(A,2X,6F10.4)", "Cell", d.Cell.Cell_Len, d.Cell.Cell_Ang));
  blank();
  if (nat > 0) {
    lines.emplace_back("  ! Atoms in the asymmetric unit ");
    const std::vector<float> q = Site_Occupancies(model, nat);
    for (std::int32_t i = 1; i <= nat; ++i)
      lines.push_back(Fortran_Write("(A,A,4F10.5)", "Atom  ", orvl::Pad_Text(model.Atom_Data_Set(i).Label, 6),
                                    model.ATOM_PARAMS(i, Atom_Slot::X).Value,
                                    model.ATOM_PARAMS(i, Atom_Slot::Y).Value,
                                    model.ATOM_PARAMS(i, Atom_Slot::Z).Value, q[static_cast<std::size_t>(i - 1)]));
  }
  blank();
  lines.emplace_back("  ! Space group symbol");
  lines.push_back("Spgr " + orvl::Pad_Text(d.Space_Group_Symbol, 20));
  blank();
  lines.emplace_back("  ! Type of Fourier synthesis ");
  // The order of the tests matters. Profile matching wins over whatever Fou asks for, and msf is a
  // special case of maximum entropy, so it has to be tested before the plain one.
  if (Is_Profile_Matching(d.Items.Jbt))
    lines.emplace_back("Fourier Patt FOSQ");
  else if (Is_Negative_Fourier(fou))
    lines.emplace_back("Fourier Diff ");
  else if (msf)
    lines.emplace_back("Fourier Fobs msf");
  else if (fou == Fourier_Output::Maximum_Entropy)
    lines.emplace_back("Fourier AABB");
  else
    lines.emplace_back("Fourier Fobs ");
  blank();
  lines.emplace_back("  ! Name of the Fourier-reflection file");
  std::string name = orvl::Trim_Text(CODEFIL(model, main_state, 0));
  // With several patterns the number joins the name without its leading blank: n = 3 is formatted
  // as " 3" and gives "_3".
  if (model.NPATTERNS > 1) name += "_" + orvl::Trim_Text(orvl::Adjust_Left(Fortran_Write("(I2)", n)));
  lines.push_back("File  fou " + name + (msf ? ".msf" : ".fou"));
  blank();
  lines.emplace_back("  ! Format of the Fourier-reflection file");
  // The columns named here must match those of the reflection file. A kind that meets none of the
  // three tests gets no Form line, and the heading above it stands alone.
  if (Form_Of(fou) == Fourier_Form::Components) {
    lines.emplace_back("Form    h k l   A  B  fo ");
    blank();
  } else if (Form_Of(fou) == Fourier_Form::Density || fou == Fourier_Output::Maximum_Entropy_Negative) {
    lines.emplace_back("Form    h k l fo fc phase");
    blank();
  } else if (fou == Fourier_Output::Maximum_Entropy) {
    lines.emplace_back("Form    h k l  A  B");
    blank();
  }
  lines.emplace_back("  ! List distances");
  lines.emplace_back("List   dist  0.6  2.6");
  blank();
  lines.emplace_back("  ! Standard output binary file");
  lines.emplace_back("File   bin");
  blank();
  lines.emplace_back("  ! Peak search ");
  // At least five peaks are asked for: 12 atoms give 12, while 2 atoms or none give 5.
  lines.push_back(Fortran_Write("(A,I3)", "Scan ", std::max(nat, 5)));
  blank();
  lines.emplace_back("  ! End of file");
  lines.emplace_back("End ");
  // The result is not used here; a failure is left in the read state for the caller to find. The
  // row of the run output decides whether a file is written at all.
  Write_Export_File({model, main_state, messages, n}, read_state, main_state, Run_File_Code::Fourier_Program_Input, lines);
}

}  // namespace ks
