// section_atoms.hpp
// The atoms (and, when asked, the peaks) of the structure that lie in a thin slab around
// the shown section or plane: their plot positions, their distance from the section and
// the colour that tells on, above or below; drawn as labelled discs over the contours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// Palette entries of a disc: on the section, above it, below it.
inline constexpr int32_t Atom_On_Entry = 16;
inline constexpr int32_t Atom_Above_Entry = 192;
inline constexpr int32_t Atom_Below_Entry = 128;

/// One image of an atom in the slab of the section.
struct Section_Atom_Type {
  std::string label;
  float p = 0.0f, q = 0.0f;  // plot position
  float d = 0.0f;            // distance from the section (fractional, or Å for a plane)
  int32_t colour = 0;        // palette entry
};

/// The images of the atoms expanded to the cell that lie in the slab of the current
/// section (as last set by Section_Geometry); builds the expanded list when needed.
std::vector<Section_Atom_Type> Atoms_In_Section(Mirandel_Type& m);
/// Draws them as discs with their labels into the present plot.
void Draw_Atoms_In_Section(Mirandel_Type& m);

}  // namespace mv
