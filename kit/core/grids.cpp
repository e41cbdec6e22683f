// kit/core/grids.cpp
// Grid fields: rows, columns, labels, cells of every kind, their states and colours.
#include "kit/grids.hpp"

#include "kit/core/kit_state.hpp"

namespace kit {

namespace {
using detail::Cell_Record;
using detail::Field_Record;
using detail::Grid_Record;

// Rows and columns count from 1 in the kit's calls and from 0 in the vectors, so column 3 is
// element 2. A value of 0 would wrap to a huge index, so callers check for at least 1 first.
std::size_t Index(int32_t from_one) { return static_cast<std::size_t>(from_one - 1); }

// The grid `field` of the selected dialog; the backend is told that it may change, and
// compares its cells when it next shows it.
Grid_Record* Find_Grid(int32_t field) {
  detail::Dialog_Record* holder = nullptr;
  Field_Record* f = detail::Find_Field(field, &holder);
  if (!f) return nullptr;
  // The notice goes out before the caller has touched the grid, and getters cause it too, since
  // they come through here. It names the field but no cell. The holder is used because the field
  // may sit on a tab page rather than on the selected dialog itself.
  detail::Notify(Change_Kind::Field_Value, holder->Id, field, 0, "");
  if (f->Resource.Kind != Field_Kind::Grid) {
    Set_Kit_Error("field " + std::to_string(field) + " is not a grid");
    return nullptr;
  }
  return &f->Grid;
}

// The column is checked against Columns alone, which is enough because each row is kept at exactly
// that many cells. The pointer is good only until the rows or columns are next resized.
Cell_Record* Find_Cell(int32_t field, int32_t column, int32_t row) {
  Grid_Record* g = Find_Grid(field);
  if (!g) return nullptr;
  if (row < 1 || row > static_cast<int32_t>(g->Rows.size()) || column < 1 ||
      column > static_cast<int32_t>(g->Columns.size())) {
    Set_Kit_Error("grid " + std::to_string(field) + " has no cell at column " + std::to_string(column) +
                  ", row " + std::to_string(row));
    return nullptr;
  }
  return &g->Rows[Index(row)][Index(column)];
}

// Unlike Find_Cell, a column out of range gives null without an error text of its own; the label
// and kind calls then do nothing or return blank.
const Grid_Column_Resource* Find_Column(int32_t field, int32_t column) {
  const Grid_Record* g = Find_Grid(field);
  if (!g || column < 1 || column > static_cast<int32_t>(g->Columns.size())) return nullptr;
  return &g->Columns[Index(column)];
}

void Cell_Error(int32_t field, int32_t column, int32_t row, const std::string& what) {
  Set_Kit_Error("grid " + std::to_string(field) + ", column " + std::to_string(column) + ", row " +
                std::to_string(row) + ": " + what);
}
}  // namespace

bool Set_Grid_Rows(int32_t field, int32_t rows) {
  Grid_Record* g = Find_Grid(field);
  if (!g) return false;
  if (rows < 0 || rows > Max_Grid_Rows) {
    Set_Kit_Error("grid " + std::to_string(field) + " cannot hold " + std::to_string(rows) + " rows");
    return false;
  }
  // New rows take the states of their columns.
  const std::size_t old = g->Rows.size();
  // Growing keeps the existing rows and shrinking drops the last ones with their contents. Each
  // new row is made as wide as Columns, which Find_Cell relies on.
  g->Rows.resize(static_cast<std::size_t>(rows), std::vector<Cell_Record>(g->Columns.size()));
  // Only the added rows are visited: going from 2 rows to 4 touches indexes 2 and 3, so states set
  // on single cells of older rows survive.
  for (std::size_t r = old; r < g->Rows.size(); ++r) {
    for (std::size_t c = 0; c < g->Columns.size(); ++c) g->Rows[r][c].State = g->Column_States[c];
  }
  // Labels stay as many as the rows, because the row label calls check their range against
  // Row_Labels and not against Rows.
  g->Row_Labels.resize(static_cast<std::size_t>(rows));
  return true;
}

int32_t Grid_Rows(int32_t field) {
  const Grid_Record* g = Find_Grid(field);
  return g ? static_cast<int32_t>(g->Rows.size()) : 0;
}

// Columns, Column_States and the cells of each row must change length together, since one column
// index is used in all three. Columns dropped at the right take their cells with them; added ones
// start with default cells, and rows made later take the Enabled state noted here.
bool Set_Grid_Columns(int32_t field, int32_t columns) {
  Grid_Record* g = Find_Grid(field);
  if (!g) return false;
  if (columns < 0) {
    Set_Kit_Error("grid " + std::to_string(field) + " cannot have " + std::to_string(columns) + " columns");
    return false;
  }
  const auto n = static_cast<std::size_t>(columns);
  g->Columns.resize(n);
  g->Column_States.resize(n, Field_State::Enabled);
  for (auto& row : g->Rows) row.resize(n);
  return true;
}

int32_t Grid_Columns(int32_t field) {
  const Grid_Record* g = Find_Grid(field);
  return g ? static_cast<int32_t>(g->Columns.size()) : 0;
}

void Set_Column_Kind(int32_t field, int32_t column, Cell_Kind kind, const std::vector<std::string>& items) {
  if (Find_Column(field, column)) {
    // The second lookup needs no null check, as Find_Column has just found the same grid and
    // column. Only the column's record changes; its cells keep what they hold.
    Grid_Column_Resource& c = Find_Grid(field)->Columns[Index(column)];
    c.Kind = kind;
    c.Items = items;
  }
}

void Set_Column_Label(int32_t field, int32_t column, const std::string& label) {
  if (Find_Column(field, column)) Find_Grid(field)->Columns[Index(column)].Label = label;
}

std::string Column_Label(int32_t field, int32_t column) {
  const Grid_Column_Resource* c = Find_Column(field, column);
  return c ? c->Label : "";
}

void Set_Row_Label(int32_t field, int32_t row, const std::string& label) {
  Grid_Record* g = Find_Grid(field);
  if (g && row >= 1 && row <= static_cast<int32_t>(g->Row_Labels.size())) g->Row_Labels[Index(row)] = label;
}

std::string Row_Label(int32_t field, int32_t row) {
  const Grid_Record* g = Find_Grid(field);
  if (!g || row < 1 || row > static_cast<int32_t>(g->Row_Labels.size())) return "";
  return g->Row_Labels[Index(row)];
}

void Put_Cell_Text(int32_t field, int32_t column, int32_t row, const std::string& text) {
  if (Cell_Record* c = Find_Cell(field, column, row)) c->Text = text;
}

std::string Get_Cell_Text(int32_t field, int32_t column, int32_t row) {
  const Cell_Record* c = Find_Cell(field, column, row);
  return c ? c->Text : "";
}

// Numbers have no storage of their own: they are written as the cell's text and parsed back by
// Get_Cell_Integer, so text put by other means is read as a number too.
void Put_Cell_Integer(int32_t field, int32_t column, int32_t row, int64_t value) {
  Put_Cell_Text(field, column, row, std::to_string(value));
}

bool Get_Cell_Integer(int32_t field, int32_t column, int32_t row, int64_t& value) {
  const Cell_Record* c = Find_Cell(field, column, row);
  // A missing cell leaves `value` untouched, and Find_Cell has already set the error.
  if (!c) return false;
  if (!detail::Parse_Integer(c->Text, value)) {
    Cell_Error(field, column, row, "\"" + c->Text + "\" is not an integer");
    return false;
  }
  return true;
}

void Put_Cell_Real(int32_t field, int32_t column, int32_t row, double value, const std::string& format) {
  const Grid_Column_Resource* col = Find_Column(field, column);
  // A format given by the caller wins, and a blank one falls back to the column's own. With no
  // such column the blank format goes on, and Put_Cell_Text then reports the missing cell.
  const std::string f = !format.empty() || !col ? format : col->Format;
  Put_Cell_Text(field, column, row, detail::Format_Real(value, f));
}

bool Get_Cell_Real(int32_t field, int32_t column, int32_t row, double& value) {
  const Cell_Record* c = Find_Cell(field, column, row);
  if (!c) return false;
  if (!detail::Parse_Real(c->Text, value)) {
    Cell_Error(field, column, row, "\"" + c->Text + "\" is not a number");
    return false;
  }
  return true;
}

void Put_Cell_Check(int32_t field, int32_t column, int32_t row, bool checked) {
  if (Cell_Record* c = Find_Cell(field, column, row)) c->Check = checked;
}

bool Get_Cell_Check(int32_t field, int32_t column, int32_t row) {
  const Cell_Record* c = Find_Cell(field, column, row);
  return c && c->Check;
}

// The choice is kept as a number beside the cell's text, which stays as it was.
void Put_Cell_Option(int32_t field, int32_t column, int32_t row, int32_t choice) {
  Cell_Record* c = Find_Cell(field, column, row);
  if (!c) return;
  const Grid_Column_Resource* col = Find_Column(field, column);
  // `col` cannot be null here, since Find_Cell has accepted the same column. Zero passes as well
  // as the item numbers: with 3 items, 0 to 3 are taken and 4 is refused, leaving the old choice
  // in place.
  if (choice < 0 || choice > static_cast<int32_t>(col->Items.size())) {
    Cell_Error(field, column, row, "no choice " + std::to_string(choice));
    return;
  }
  c->Option = choice;
}

int32_t Get_Cell_Option(int32_t field, int32_t column, int32_t row) {
  const Cell_Record* c = Find_Cell(field, column, row);
  return c ? c->Option : 0;
}

void Set_Cell_State(int32_t field, int32_t column, int32_t row, Field_State state) {
  if (Cell_Record* c = Find_Cell(field, column, row)) c->State = state;
}

Field_State Get_Cell_State(int32_t field, int32_t column, int32_t row) {
  const Cell_Record* c = Find_Cell(field, column, row);
  // A cell that does not exist reads as Hidden, with the error state set by Find_Cell.
  return c ? c->State : Field_State::Hidden;
}

void Set_Column_State(int32_t field, int32_t column, Field_State state) {
  Grid_Record* g = Find_Grid(field);
  if (!g || column < 1 || column > static_cast<int32_t>(g->Columns.size())) return;
  // The state is noted for the column as well as given to its cells, so that rows added later by
  // Set_Grid_Rows start with it. Existing cells are all overwritten, including those set one by
  // one with Set_Cell_State.
  g->Column_States[Index(column)] = state;
  for (auto& row : g->Rows) row[Index(column)].State = state;
}

void Set_Cell_Colour(int32_t field, int32_t column, int32_t row, int32_t foreground, int32_t background) {
  if (Cell_Record* c = Find_Cell(field, column, row)) {
    c->Foreground = foreground;
    c->Background = background;
  }
}

int32_t Cell_Background(int32_t field, int32_t column, int32_t row) {
  const Cell_Record* c = Find_Cell(field, column, row);
  // -1 is what a missing cell gives; the error state tells that case apart.
  return c ? c->Background : -1;
}

}  // namespace kit
