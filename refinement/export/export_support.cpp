// export_support.cpp
#include "refinement/export/export_support.hpp"

#include <algorithm>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

// Stores the shortened text first and shows that same text, so the screen and the error state
// agree. A later failure replaces an earlier text, and the flag stays set on return.
void Export_Failure(const Messages_Type& messages, Export_State_Type& export_state, const std::string& text) {
  export_state.Export_Error = true;
  export_state.Export_Error_Text = orvl::Message_Within(text, 150);
  WRITE_MESSAGE(messages, export_state.Export_Error_Text);
}

bool Export_Lines_Type::Write(const Messages_Type& messages, Export_State_Type& export_state, int unit, const std::string& name) const {
  for (const std::string& line : Lines) {
    if (orvl::Write_Record(unit, line) != orvl::Iostat_OK) {
      // The failure reason is read before the unit is closed, because the close may change it.
      const std::string reason = Unit_Failure_Reason_Text();
      orvl::Close_Unit(unit);
      Export_Failure(messages, export_state, " => Error writing file: " + name + reason);
      return false;
    }
  }
  return true;
}

// The caller owns the returned unit and must end with Close_Export_File, except after a failing
// Write, which closes the unit itself.
int Open_Export_File(const Messages_Type& messages, Export_State_Type& export_state, const std::string& name) {
  const int unit = orvl::Find_Free_Unit_Number();
  if (unit < 0) {
    Export_Failure(messages, export_state, " => No free unit to open the file: " + name);
    return -1;
  }
  if (orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    Export_Failure(messages, export_state, " => Error opening file: " + name + Unit_Failure_Reason_Text());
    return -1;
  }
  return unit;
}

void Close_Export_File(const Messages_Type& messages, Export_State_Type& export_state, int unit, const std::string& name) {
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK) Export_Failure(messages, export_state, " => Error closing file: " + name + Unit_Failure_Reason_Text());
}

// The "COMM" test is made on the first four characters alone, so a title such as "COMMENT A" comes
// out as "ENT A".
std::string Structure_Title_Text(Model_Type& model) {
  const std::string title = orvl::Pad_Text(model.RUN_ITEMS.Title, 150);
  return orvl::Trim_Text(title.compare(0, 4, "COMM") == 0 ? std::string_view(title).substr(4) : title);
}

std::int32_t Atoms_Before_Phase(const Model_Type& model, std::int32_t ph) {
  std::int32_t n = 0;
  // The sum stops before ph: for ph = 3 with 4 and 6 atoms in phases 1 and 2 the offset is 10.
  // Negative counts add nothing, and a ph beyond the last phase sums all NPHT of them.
  for (std::int32_t k = 1; k < std::min(ph, NPHT + 1); ++k) n += std::max(model.NATM(k), 0);
  return std::min(n, NATS);
}

std::array<float, 6> Pattern_Cell_Of(Model_Type& model, std::int32_t ph, std::int32_t pat) {
  std::array<float, 6> c = model.Phase_Pattern_Data(ph, pat).Pattern_Cell;
  // A positive a marks a pattern cell as present; the other five values are not tested.
  if (c[0] > 0.0f) return c;
  const auto& cell = model.Phase_Data_Set(ph).Cell;
  return {cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2], cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]};
}

}  // namespace ks
