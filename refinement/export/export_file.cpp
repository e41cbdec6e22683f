// export_file.cpp
#include "refinement/export/export_file.hpp"

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

std::string Structure_File_Title(Model_Type& model) {
  // Only trailing blanks are removed, so "COMM Quartz" becomes " Quartz" with its leading blank
  // kept.
  const std::string title = orvl::Pad_Text(model.RUN_ITEMS.Title, 150);
  return orvl::Trim_Text(title.compare(0, 4, "COMM") == 0 ? title.substr(4) : title);
}

bool Write_Export_File(const Output_Place_Type& at, Read_State_Type& read_state, Main_State_Type& main_state,
                       Run_File_Code code, const std::vector<std::string>& lines) {
  if (Open_Output(code, at, read_state, main_state) != Output_Open::Opened) return false;
  // The opener leaves the connected unit in CURRENT_UNIT; the local copy keeps the writes and the
  // close on the same unit.
  const int unit = main_state.CURRENT_UNIT;
  for (const std::string& line : lines) {
    if (orvl::Write_Record(unit, line) != orvl::Iostat_OK) {
      // The reason is taken before the close, since closing is itself a unit operation and may
      // replace the last failure.
      const std::string reason = Unit_Failure_Reason_Text();
      orvl::Close_Unit(unit);
      Set_PCR_Error(read_state, " => Error writing file: " + main_state.CURRENT_FILE_NAME + reason);
      return false;
    }
  }
  // A failing close counts as a failed file, because buffered records may reach the disk only at
  // this point.
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK) {
    Set_PCR_Error(read_state, " => Error closing file: " + main_state.CURRENT_FILE_NAME + Unit_Failure_Reason_Text());
    return false;
  }
  return true;
}

}  // namespace ks
