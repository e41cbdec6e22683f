// code_cells.hpp
// Refinement codes in the editor's grids. A refinable value shows in one cell with a refine
// check box in the cell to its right, the value coloured by the status of its code: black
// fixed, blue refined, red refined together with another value. The code word is the
// refinement program's: sign(m) (10 n + |m|) for parameter number n = trunc(|code| / 10)
// and multiplier m, one rule for composing, splitting, classifying and counting.
#pragma once
#include <cstdint>
#include <string>

#include "kit/messages.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace pelquin {

/// Status texts of a code.
inline constexpr const char* Status_Fixed = "fixed";
inline constexpr const char* Status_Refined = "refin";
inline constexpr const char* Status_Shared = "refco";
/// Text colours of the value cells of each status.
inline constexpr std::int32_t Colour_Shared = 0xFF0000;
inline constexpr std::int32_t Colour_Refined = 0x0000FF;
inline constexpr std::int32_t Colour_Fixed = 0x000000;

/// The code word of parameter number n and multiplier m; m = 0 gives +10 n.
float Compose_Code(std::int32_t n, float m);
/// Parameter number and multiplier of a code word.
void Split_Code(float code, std::int32_t& n, float& m);
/// "fixed", "refin" or "refco" of a code word in the model `run`.
std::string Code_Status(const ks::Run_Type& run, float code);
/// How many other code words of the model carry the parameter number of `code`; -1 when
/// that number is 0.
std::int32_t Count_Code_Sharers(const ks::Run_Type& run, float code);

/// Writes `value` in `format` ("(f10.5)") into cell (column, row) of `grid`, coloured by
/// `status`, and the refine box into the cell to its right.
void Grid_Put_Refinable(std::int32_t grid, std::int32_t column, std::int32_t row, float value,
                        const std::string& status, const std::string& format);
/// The code after the refine box of cell (column, row): unchecked 0; checked keeps a code of
/// 0.001 or more and gives 1 otherwise.
void Grid_Get_Code(std::int32_t grid, std::int32_t column, std::int32_t row, float& code);
/// A click on a refine box of `grid` (a field-changed message of the grid for a cell whose
/// column is a multiple of `step`) recolours the value to its left and rewrites it in
/// `format`; the model is not touched. Other messages change nothing.
void Grid_Refine_Click(Pelquin_Type& e, const kit::Message_Type& message, std::int32_t grid, std::int32_t step,
                       const std::string& format);
/// Builds the list of names of refined parameters of `kind`: "gl" pattern, "xl" atom, "pa"
/// phase-and-pattern, "nv" propagation-vector parameters (compared in lower case).
void Build_Refined_Names(Pelquin_Type& e, const std::string& kind);
void Free_Refined_Names(Pelquin_Type& e);

}  // namespace pelquin
