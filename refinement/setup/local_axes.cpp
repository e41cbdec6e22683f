// local_axes.cpp
// Local Cartesian frames of multipolar atoms.
#include "refinement/setup/local_axes.hpp"

#include "library/text/fixed_text.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/form_factors/atom_frames.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

// Gets the local frame of one atom from Local_Axes_Of_Atom and sends its warnings to the set-up
// listing, whether or not a frame was named.
bool LOCAL_AXES_OF_ATOM(const Model_Type& model, Read_State_Type& read_state, std::int32_t phase, std::int32_t atom,
                        std::array<std::array<float, 3>, 3>& matrix) {
  std::vector<std::string> warning;
  const bool named = Local_Axes_Of_Atom(model, phase, atom, matrix, warning);
  for (const std::string& line : warning) Setup_List_Line(line);
  if (!named) {
    // The label is looked up only for a row within 1 to NATS; otherwise the message carries an
    // empty label.
    const std::string label = atom >= 1 && atom <= NATS ? orvl::Trim_Text(model.Atom_Data_Set(atom).Label) : "";
    Set_PCR_Error(read_state, " => The multipolar atom " + label + " names no local-frame record");
  }
  return named;
}

}  // namespace ks
