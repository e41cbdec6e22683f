// generic_files.hpp
// The data of the generic-graphics mode and its two readers: the generic data file
// (".gdf": title, legends, chart kind and up to 40 curve blocks) and the summary file of
// a sequence of refinements (".seq": one block of refined values per refinement), whose
// chosen quantities become curves against temperature or another quantity.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

inline constexpr int32_t Max_Generic_Curves = 40;

/// The charts' shared state: curves i = 1..N_Plots, point k = 1..N_Points(i).
struct Generic_Data_Type {
  std::string Plot_Type = "polyl";  // 5
  int32_t N_Plots = 0;
  std::array<int32_t, Max_Generic_Curves> N_Points{};
  std::array<bool, Max_Generic_Curves> Show_Legend{}, Show_ErrBar{}, Show_Marker{}, Scatter_Only{};
  std::array<std::string, Max_Generic_Curves> Curve_Legend;  // 40 each
  std::string Gen_Title, Legend_X, Legend_Y;                 // 132 each
  std::string Gen_File_Name;                                 // 255
  int32_t Rows = 0;  ///< rows of each column of XData, YData, SData
  std::vector<float> XData, YData, SData;  ///< column i from (i - 1) * Rows, N_Plots columns
  std::vector<std::string> Gen_Lines;      ///< the lines of the file read last
};

/// Point k of curve i (both from 1) of a data array.
float& Data_At(std::vector<float>& data, const Generic_Data_Type& g, int32_t k, int32_t i);
float Data_At(const std::vector<float>& data, const Generic_Data_Type& g, int32_t k, int32_t i);
/// The state after a reset: "polyl", no curves, no options, blank texts and file name.
void Reset_Generic_Data(Generic_Data_Type& g);

/// The lines of a text file (only the first 132 characters of each count); false with
/// "No lines could be read" when there are none.
bool Read_Generic_Lines(const std::string& path, std::vector<std::string>& lines, std::string& message);

/// A .gdf file's lines into `g`; on failure false with the message (its text, then the
/// file and line it concerns) and `g` as it was before.
bool Parse_Generic_Data(Generic_Data_Type& g, const std::vector<std::string>& lines, const std::string& file,
                        std::string& message);

/// The parsed .seq file: quantity names, blocks, and the choices of its dialog.
struct Seq_Summary_Type {
  bool Parsed = false;  ///< names, blocks and choices come from a successful parse
  int32_t NumPar = 0, NPhase = 0;
  std::vector<std::string> Names;  ///< P + 5 names of 50 characters
  std::vector<std::pair<int32_t, int32_t>> Blocks;  ///< first and last line (from 1) of each block
  std::vector<bool> Seq_X_Choice, Seq_Y_Choice, Seq_ErrBar, Seq_Marker, Seq_Legend;
  std::vector<std::string> Lines;  ///< the lines the blocks index
};

/// A .seq file's lines: the names, blocks and fresh choices (abscissa quantity 1), and the
/// title from its first block when `g` has none. Every line of the fixed block layout is
/// checked to exist and to hold its numbers. On failure false with the message, `q` left
/// unparsed.
bool Parse_Sequential_Summary(Generic_Data_Type& g, Seq_Summary_Type& q, const std::vector<std::string>& lines,
                              const std::string& file, std::string& message);
/// The curves of the ticked quantities of a parsed summary (at most 40; none ticked plots
/// quantity 4), one point per block.
void Build_Sequential_Curves(Generic_Data_Type& g, Seq_Summary_Type& q);
/// Value (word 3, or the file order for quantity 1 at temperature "0.0000") and standard
/// deviation of quantity j (from 1) in block b (from 1).
void Seq_Value(const Seq_Summary_Type& q, int32_t b, int32_t j, float& value, float& sigma);

}  // namespace zv
