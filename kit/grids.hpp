// kit/grids.hpp
// Our windowing kit: grid fields of a dialog. Rows, columns and their labels are
// set at run time; cells are texts, integers, reals, check boxes or choices from a list,
// addressed by column and row from 1 in the selected dialog.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/resources.hpp"

namespace kit {

/// Most rows a grid holds.
inline constexpr int32_t Max_Grid_Rows = 100000;

bool Set_Grid_Rows(int32_t field, int32_t rows);
int32_t Grid_Rows(int32_t field);
/// Sets the number of columns; new columns are text columns.
bool Set_Grid_Columns(int32_t field, int32_t columns);
int32_t Grid_Columns(int32_t field);
void Set_Column_Kind(int32_t field, int32_t column, Cell_Kind kind,
                     const std::vector<std::string>& items = {});
void Set_Column_Label(int32_t field, int32_t column, const std::string& label);
std::string Column_Label(int32_t field, int32_t column);
void Set_Row_Label(int32_t field, int32_t row, const std::string& label);
std::string Row_Label(int32_t field, int32_t row);

void Put_Cell_Text(int32_t field, int32_t column, int32_t row, const std::string& text);
std::string Get_Cell_Text(int32_t field, int32_t column, int32_t row);
void Put_Cell_Integer(int32_t field, int32_t column, int32_t row, int64_t value);
bool Get_Cell_Integer(int32_t field, int32_t column, int32_t row, int64_t& value);
void Put_Cell_Real(int32_t field, int32_t column, int32_t row, double value,
                   const std::string& format = "");
bool Get_Cell_Real(int32_t field, int32_t column, int32_t row, double& value);
void Put_Cell_Check(int32_t field, int32_t column, int32_t row, bool checked);
bool Get_Cell_Check(int32_t field, int32_t column, int32_t row);
/// Choice (from 1) of a List cell.
void Put_Cell_Option(int32_t field, int32_t column, int32_t row, int32_t choice);
int32_t Get_Cell_Option(int32_t field, int32_t column, int32_t row);

void Set_Cell_State(int32_t field, int32_t column, int32_t row, Field_State state);
Field_State Get_Cell_State(int32_t field, int32_t column, int32_t row);
/// Every cell of a column, rows added later included.
void Set_Column_State(int32_t field, int32_t column, Field_State state);
void Set_Cell_Colour(int32_t field, int32_t column, int32_t row, int32_t foreground,
                     int32_t background);
int32_t Cell_Background(int32_t field, int32_t column, int32_t row);

}  // namespace kit
