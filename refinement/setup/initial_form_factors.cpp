// initial_form_factors.cpp
// The starting form factors of the model atoms of a phase in the listing.
#include "refinement/setup/initial_form_factors.hpp"

#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/form_factors/atom_frames.hpp"
#include "refinement/form_factors/form_factor_table.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

void WRITE_MAGNETIC_FORM_TABLE(const Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                               const Structure_Factors_State_Type& structure_factors, std::int32_t phase,
                               std::int32_t pattern) {
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  std::int32_t offset = 0;
  for (std::int32_t q = 1; q < phase; ++q) offset += model.NATM(q);
  const std::int32_t nat = model.NATM(phase);
  if (offset < 0 || nat <= 0 || offset + nat > NATS) return;
  std::vector<Model_Atom_Type> atoms;
  for (std::int32_t i = 1; i <= nat; ++i) {
    const Atom_Data_Type& d = model.Atom_Data_Set(offset + i);
    const std::string type = orvl::Pad_Text(d.Typ, 4);
    if (type != "MPOL" && !Is_Model_Label(type)) continue;
    Local_Frame_Type frame;
    if (type != "MPOL" && !Frame_Of_Atom(model, offset + i, frame)) {
      Set_PCR_Error(read_state, " => The starting form factor of atom " + orvl::Trim_Text(d.Label) + " (" + type +
                                  ") needs its local-frame record, which the atom does not name");
      return;
    }
    Model_Atom_Type& a = atoms.emplace_back();
    a.Frame = frame.Radial;
    a.Label = type;
    a.Name = orvl::Pad_Text(d.Label, 6);
    for (std::int32_t s = 1; s <= NAT_P; ++s) {
      a.P(s) = model.ATOM_PARAMS(offset + i, s).Value;
      a.Code[static_cast<std::size_t>(s - 1)] = model.ATOM_PARAMS(offset + i, s).Number;
    }
    a.Mag_Species = -model.Atom_Pattern_Items(offset + i, 2, pattern).I;
    const Species_Slots_Type& slots = structure_factors.SPECIES_SLOTS(pattern);
    if (a.Mag_Species < 1 || a.Mag_Species > std::min(slots.NUM_SPECIES, N_SPE)) {
      Set_PCR_Error(read_state, " => Atom " + orvl::Trim_Text(d.Label) + " (" + type + ") has no magnetic form-factor species in pattern " +
                                  std::to_string(pattern));
      return;
    }
  }
  if (atoms.empty()) return;
  const Model_Context_Type context{messages, structure_factors.SPECIES_SLOTS(pattern)};
  for (const std::string& line : Initial_Form_Factor_Lines(context, atoms, model.Phase_Data_Set(phase).Items.Jbt))
    Setup_List_Line(line);
}

}  // namespace ks
