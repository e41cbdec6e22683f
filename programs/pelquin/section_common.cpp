// section_common.cpp
// What the section dialogs share: enabling fields and cells, the numbers of their titles,
// the reports switched on while a dialog is open, reading value cells and refine boxes
// into the model's slots, and finding the slot of a parameter name.
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

void Set_Enabled(std::int32_t field, bool on) {
  kit::Set_Field_State(field, on ? kit::Field_State::Enabled : kit::Field_State::Disabled);
}

// A cell switched off becomes read-only, not disabled as a field does. Mark_Columns rewrites only
// cells whose state is Enabled, so a cell locked here keeps its value and box there.
void Set_Cell_Enabled(std::int32_t grid, std::int32_t column, std::int32_t row, bool on) {
  kit::Set_Cell_State(grid, column, row, on ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
}

std::string Number_Field(std::int32_t n, std::size_t width) {
  const std::string digits = std::to_string(n);
  // With width 3, 7 gives two blanks and "7", while 1234 comes back whole. The size test comes
  // first because width - digits.size() is unsigned and would wrap around for a longer number.
  return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

Dialog_Reports::Dialog_Reports()
    : field_(kit::Report_On(kit::Report_Kind::Field_Change)), tab_(kit::Report_On(kit::Report_Kind::Tab_Change)) {
  // The initialisers have already stored both earlier states when the body runs. Switching on
  // first would make the destructor restore "on" whatever held before.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Set_Report(kit::Report_Kind::Tab_Change, true);
}

Dialog_Reports::~Dialog_Reports() {
  if (!kit::Kit_Started()) return;
  kit::Set_Report(kit::Report_Kind::Field_Change, field_);
  kit::Set_Report(kit::Report_Kind::Tab_Change, tab_);
}

bool Next_Message_Of(std::int32_t dialog, kit::Message_Type& m) {
  for (;;) {
    kit::Wait_Message(m);
    // Messages of other dialogs are taken from the queue and dropped here, so they do not reach
    // the caller.
    if (kit::Owner_Dialog(m.Window) != dialog) continue;
    kit::Select_Dialog(dialog);
    return m.Kind != kit::Message_Kind::Close_Request;
  }
}

bool Read_Cell(std::int32_t grid, std::int32_t column, std::int32_t row, float& value) {
  double v = 0.0;
  kit::Get_Cell_Real(grid, column, row, v);
  // On failure value keeps what the caller had in it, since it is assigned only after both tests.
  if (kit::Kit_Error() || !std::isfinite(v)) return false;
  value = static_cast<float>(v);
  return true;
}

bool Read_Refinable(std::int32_t grid, std::int32_t column, std::int32_t row, ks::Param_Slot_Type& slot) {
  float v = 0.0f;
  // The value is read before the box, so an unreadable cell leaves both the value and the code of
  // the slot as they were.
  if (!Read_Cell(grid, column, row, v)) return false;
  slot.Value = v;
  Grid_Get_Code(grid, column + 1, row, slot.Code);
  return true;
}

void Put_Slot(const Pelquin_Type& e, std::int32_t grid, std::int32_t column, std::int32_t row,
              const ks::Param_Slot_Type& slot, const std::string& format) {
  Grid_Put_Refinable(grid, column, row, slot.Value, Code_Status(*e.Run, slot.Code), format);
}

void Mark_Columns(std::int32_t grid, std::int32_t columns, std::int32_t rows, const std::string& status,
                  const std::string& format, std::int32_t first_column) {
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t c = first_column; c <= columns; c += 2) {
      if (kit::Get_Cell_State(grid, c, r) != kit::Field_State::Enabled) continue;
      float v = 0.0f;
      // Read_Cell tests the kit's error state, so one left by an earlier cell must not count
      // against this one.
      kit::Clear_Kit_Error();
      if (Read_Cell(grid, c, r, v)) Grid_Put_Refinable(grid, c, r, v, status, format);
    }
  // The last cell may have been unreadable; its error must not reach the caller's next check.
  kit::Clear_Kit_Error();
}

std::int32_t First_Atom(const ks::Model_Type& model, std::int32_t p) {
  std::int32_t first = 1;
  // With 4, 3 and 5 atoms in the phases, phase 3 starts at 1 + 4 + 3 = 8; for phase 1 the loop
  // does not run and the result is 1.
  for (std::int32_t k = 1; k < p; ++k) first += model.NATM(k);
  return first;
}

ks::Param_Slot_Type* Slot_Of_Name(Pelquin_Type& e, const std::string& name) {
  const std::string n = orvl::Trim_Text(name);
  if (n.empty()) return nullptr;
  ks::PARAM_REF ref;
  std::int32_t status = 0;
  ks::PARSE_PARAM_NAME(e.Run->Model, e.Run->Codes, n, ref, status);
  if (status != 0) return nullptr;
  ks::Model_Type& model = e.Run->Model;
  // The kind picks the array and which subscripts of ref count. The pointer leads into the model
  // itself, so writing through it changes the refinement.
  switch (ref.kind) {
    case 1: return &model.GLOBAL_PARAMS(ref.slot, ref.pattern);
    case 2: return &model.ATOM_PARAMS(ref.atom, ref.slot);
    case 3: return &model.PHASE_PARAMS(ref.phase, ref.slot, ref.pattern);
    case 4: return &model.KVEC_PARAMS(ref.phase, ref.vector, ref.slot);
    default: return nullptr;
  }
}

}  // namespace pelquin
