// output_writers.hpp
// The steps of the writers of stravel_outputs.hpp that callers and tests reach on their
// own: the one-number refinement codes of a copy of the model's code tables, the average
// cell of a closed layer sequence and the Bragg list of the profile file, the layer
// sequence of the structure-viewer commands and the VESTA file of a generated structure.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "programs/stravel/stravel_run.hpp"

namespace stravel {

// ---------------------------------------------------------------------------
// Refinement codes as the input file holds them
// ---------------------------------------------------------------------------
/// The three code tables in their one-number form c = sign(m) (10 p + |m|).
struct Encoded_Codes_Type {
  std::vector<float> global;                               // entries 1..n_global (0-based e-1)
  Table2<Atom_Quantity_Array> atom{"encoded atom codes", Max_Layer_Atoms, Max_Layer_Types};
  Table2<Trans_Quantity_Array> trans{"encoded transition codes", Max_Layer_Types, Max_Layer_Types};
};
/// The encoded codes of the model's tables; the model itself is left as it is, so that a
/// second writing of the same model writes the same codes.
void ENCODE_REFINEMENT_CODES(const Stacking_Model_Type& model, Encoded_Codes_Type& codes);

// ---------------------------------------------------------------------------
// Average cell and Bragg positions of the profile file
// ---------------------------------------------------------------------------
/// The reflections marked in the profile file for the average cell.
struct Bragg_List_Type {
  int32_t n_bragg = 0;
  std::vector<float> bragg_pos;                 // degrees 2-theta (0-based i-1)
  std::vector<std::array<int32_t, 3>> bragg_hkl;
};
/// The average cell of the model's closed CALCAVERCELL sequence (cell and stacking vectors
/// of the engine), with its console lines on the run's screen.
void Calculate_Average_Cell(Stravel_Run_Type& run, orvl::Cell_Type& cell);
/// The reflections of `cell` allowed by `group` up to the model's 2-theta maximum plus 2
/// degrees, at their positions with the model's zero shift.
void Average_Cell_Bragg_Positions(const Stacking_Model_Type& model, const orvl::Cell_Type& cell,
                                  const orvl::Space_Group_Type& group, Bragg_List_Type& list);

// ---------------------------------------------------------------------------
// Structure files of a layer sequence
// ---------------------------------------------------------------------------
/// What the structure-viewer commands ask for: the sequence of layer types, the box line
/// and the origin of the first layer.
struct Viewer_Commands_Type {
  bool ok = true;                // false: a SEQ command was refused (message in `error`)
  std::string error;
  std::vector<int32_t> sequence;  // layer types from bottom to top
  bool sequence_cut = false;      // a SEQ command would have gone past 1000 layers
  std::string box_line;           // the BOX command as written (empty without one)
  std::array<float, 3> stack_vector{0.0f, 0.0f, 0.25f};
  bool stack_vector_error = false;
};
/// Reads the SEQ, BOX and STACK_VECT commands of the model.
void Read_Viewer_Commands(const Stacking_Model_Type& model, Viewer_Commands_Type& commands);
/// Removes, one at a time, every layer that follows a layer to which it cannot be stacked
/// (alpha below 0.0001); true when any was removed.
bool Remove_Impossible_Stackings(const Layer_Engine_State& engine, std::vector<int32_t>& sequence);
/// Writes the VESTA file `vesta_name` importing `cif_name`, with the bounds, bonds and
/// polyhedra of the model's commands; `atom_count` bounds the CONN and POLY commands.
/// False, with the reason on the console, when the file is refused; one that cannot be written
/// (it keeps its earlier text) fails the run.
bool WRITE_SEQUENCE_VESTA(Stravel_Run_Type& run, int32_t atom_count, const std::string& cif_name,
                          const std::string& vesta_name);

}  // namespace stravel
