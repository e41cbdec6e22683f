// sample_temperature.cpp
// The temperature file of a sequential run: the first line that names the pattern's data
// file (with its extension, in any letter case) and holds "TSAMP" gives the temperature.
#include "refinement/setup/sample_temperature.hpp"

#include <cmath>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

constexpr int Temperature_Unit = 53;
constexpr std::size_t Line_Length = 132;

/// The temperature on the first line of the open file that names `file`; false when none.
bool Find_Temperature(const std::string& file, float& t) {
  std::string line;
  while (orvl::Read_Record(Temperature_Unit, line) == orvl::Iostat_OK) {
    if (line.size() > Line_Length) line.resize(Line_Length);
    if (orvl::Lower_Case(line).find(file) == std::string::npos) continue;
    const std::size_t at = line.find("TSAMP");
    if (at == std::string::npos) continue;
    float v = 0.0f;
    const bool ok = orvl::List_Read(std::string_view(line).substr(at + 5), v) == orvl::Iostat_OK && std::isfinite(v);
    if (ok) t = v;
    return ok;
  }
  return false;
}

}  // namespace

void READ_SAMPLE_TEMPERATURE(Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages,
                             std::int32_t p) {
  if (p < 1 || p > NPATT) return;
  Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  const std::string name = orvl::Trim_Text(main_state.TEMPERATURE_FILE_NAME);
  Setup_List_Line(" => Trying to read temperature in the external file: " + name);
  const std::string file = orvl::Lower_Case(orvl::Trim_Text(d.Data_File) + orvl::Trim_Text(d.Data_File_Ext));
  bool found = false;
  // A pattern without a data-file name would match every line.
  const int ios = file.empty() ? orvl::Iostat_Open
                               : orvl::Open_Unit(Temperature_Unit, name, orvl::Unit_Status::Old, orvl::Unit_Action::Read);
  if (ios == orvl::Iostat_System) Setup_Stop(messages, " => " + orvl::Fortran_Io_Message());
  if (ios == orvl::Iostat_OK) {
    found = Find_Temperature(file, d.Items.TSAMP);
    orvl::Close_Unit(Temperature_Unit);
  }
  if (found)
    Setup_List_Line(orvl::Fortran_Write("(a,i3,a,f10.3)", " => The temperature of pattern ", p, " is ", d.Items.TSAMP));
  else
    Setup_List_Line(orvl::Fortran_Write("(a,i3,a)", " => Unable to read the temperature of pattern ", p, ":  ") +
                    orvl::Trim_Text(d.Data_File) + orvl::Trim_Text(d.Data_File_Ext));
}

}  // namespace ks
