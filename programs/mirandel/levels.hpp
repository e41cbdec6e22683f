// levels.hpp
// The contour levels of the map view: how many, over which range (densities or multiples
// of the map's sigma), their colour set (two built in and one of the user) in palette
// entries 197 .. 216, and their line styles and widths; with the dialogs that choose them.
#pragma once
#include <array>
#include <cstdint>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// Palette entry of the colour of level 1; level k uses First_Level_Entry + k - 1.
inline constexpr int32_t First_Level_Entry = 197;

/// A colour number r + 256 g + 65536 b as the colour chooser and dialog fields take it
/// (0xRRGGBB), and back.
int32_t Chooser_Colour(int32_t packed);
int32_t Packed_Colour(int32_t chooser);

/// Colour k (from 1) of built-in set 1 or 2 as red, green, blue.
const std::array<int32_t, 3>& Built_In_Level_Colour(int32_t set, int32_t k);
/// Colour of level k (from 1) in the chosen set (1, 2 or 3, the user's), packed.
int32_t Level_Colour(const Graphics_Parameters& g, int32_t k);
/// Puts the colours of the chosen set into palette entries 197 .. 216.
void Put_Level_Palette(const Graphics_Parameters& g);

/// "Defining Levels on Maps" in the contour modes: dialog 114 with the colour and style
/// dialogs behind its buttons; redraws the section after OK and Cancel alike.
void Levels_Dialog(Mirandel_Type& m);
/// The colour-set dialog 112.
void Level_Colours_Dialog(Mirandel_Type& m);
/// The line-style dialog 117.
void Level_Styles_Dialog(Mirandel_Type& m);

}  // namespace mv
