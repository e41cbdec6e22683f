// export_support.cpp
#include "refinement/export/export_support.hpp"

#include <algorithm>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void Export_Failure(Run_Type& run, const std::string& text) {
  run.Export.Export_Error = true;
  run.Export.Export_Error_Text = text.substr(0, 150);
  WRITE_MESSAGE(run.Messages, run.Export.Export_Error_Text);
}

bool Export_Lines_Type::Write(Run_Type& run, int unit, const std::string& name) const {
  for (const std::string& line : Lines) {
    if (orvl::Write_Record(unit, line) != orvl::Iostat_OK) {
      orvl::Close_Unit(unit);
      Export_Failure(run, " => Error writing file: " + name);
      return false;
    }
  }
  return true;
}

int Open_Export_File(Run_Type& run, const std::string& name) {
  const int unit = orvl::Find_Free_Unit_Number();
  if (unit < 0) {
    Export_Failure(run, " => No free unit to open the file: " + name);
    return -1;
  }
  if (orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    Export_Failure(run, " => Error opening file: " + name);
    return -1;
  }
  return unit;
}

void Close_Export_File(Run_Type& run, int unit, const std::string& name) {
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK) Export_Failure(run, " => Error closing file: " + name);
}

std::string Structure_Title_Text(Store_Type& store) {
  const std::string title = orvl::Pad_Text(store.RUN_ITEMS.Title, 150);
  return orvl::Trim_Text(title.compare(0, 4, "COMM") == 0 ? std::string_view(title).substr(4) : title);
}

std::int32_t Atoms_Before_Phase(Store_Type& store, std::int32_t ph) {
  std::int32_t n = 0;
  for (std::int32_t k = 1; k < std::min(ph, NPHT + 1); ++k) n += std::max(store.NATM(k), 0);
  return std::min(n, NATS);
}

std::array<float, 6> Pattern_Cell_Of(Store_Type& store, std::int32_t ph, std::int32_t pat) {
  std::array<float, 6> c = store.Phase_Pattern_Data(ph, pat).Pattern_Cell;
  if (c[0] > 0.0f) return c;
  const auto& cell = store.Phase_Data_Set(ph).Cell;
  return {cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2], cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]};
}

}  // namespace ks
