// atom_frames.cpp
// Local frames of the multipolar and orbital atoms of a run.
#include "refinement/form_factors/atom_frames.hpp"

#include <algorithm>
#include <array>

#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

// Finds the frame record an atom refers to and turns it into a rotation matrix. Local_Axes_Of_Atom
// first calls Frame_Of_Atom, then collects the labels and positions of the atoms in the phase and
// passes both to LOCAL_FRAME_MATRIX.
bool Frame_Of_Atom(const Model_Type& model, std::int32_t atom, Local_Frame_Type& frame) {
  if (atom < 1 || atom > NATS) return false;
  const Run_Items_Type& r = model.RUN_ITEMS;
  const std::int32_t k = model.Atom_Data_Set(atom).Items.Spc;
  // Spc counts records from 1, so 0 means no frame; the upper limit also keeps the index inside
  // the table.
  if (k < 1 || k > std::min(r.N_Frames, N_MULTIPOLE_FRAMES)) return false;
  const Multipole_Frame_Type& f = r.Frames[static_cast<std::size_t>(k - 1)];
  frame = Local_Frame_Type{};
  frame.From_Atoms = f.Flag != 0;
  frame.Info = f.Frame_Line;
  frame.Angle = f.Angle;
  frame.Axis = f.Axis;
  frame.Radial = f.Exponents;
  return true;
}

bool Local_Axes_Of_Atom(const Model_Type& model, std::int32_t phase, std::int32_t atom, orvl::Cell_Matrix& matrix,
                        std::vector<std::string>& warning) {
  // Set before any test, so a false return still leaves a usable matrix.
  matrix = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  Local_Frame_Type frame;
  if (phase < 1 || phase > NPHT || !Frame_Of_Atom(model, atom, frame)) return false;
  // Atoms of successive phases are stored one after another: with 3 and 5 atoms, phase 2 covers
  // rows 4 to 8.
  std::int32_t first = 1;
  for (std::int32_t p = 1; p < phase; ++p) first += model.NATM(p);
  const std::int32_t last = std::min(first + model.NATM(phase) - 1, NATS);
  std::vector<std::string> labels;
  std::vector<std::array<float, 3>> positions;
  for (std::int32_t a = first; a <= last; ++a) {
    labels.push_back(model.Atom_Data_Set(a).Label);
    positions.push_back({model.ATOM_PARAMS(a, Atom_Slot::X).Value, model.ATOM_PARAMS(a, Atom_Slot::Y).Value,
                         model.ATOM_PARAMS(a, Atom_Slot::Z).Value});
  }
  LOCAL_FRAME_MATRIX(frame, labels, positions, model.Phase_Data_Set(phase).Cell, matrix, warning);
  return true;
}

}  // namespace ks
