// resources.cpp
// Dialog 102 of the space-group checker, in the order of its three groups: general
// information, the reflection file and the setting parameters; the push buttons form the
// bottom row. Each edit field carries the text of its label as its caption.
#include "programs/grivane/checker_window.hpp"

namespace gv {
namespace {

using kit::Field;
using kit::Field_Kind;

// Describes the checker's one dialog as data: small helpers fill in a field's caption, format,
// limits or items, Checker_Dialog strings the fields together, and Grivane_Resources hands the
// result to the kit. A caller passes it to Use_Resources before it starts the main routine.
kit::Field_Resource Real_Field(int32_t id, std::string caption, std::string format, bool bounded = false) {
  kit::Field_Resource f = Field(id, Field_Kind::Real, std::move(caption));
  f.Format = std::move(format);
  // The limits admit zero and positive values up to about the largest float. Without the flag the
  // field keeps the limits that Field gave it.
  if (bounded) {
    f.Real_Min = 0.0;
    f.Real_Max = 3.4028e38;
  }
  return f;
}

kit::Field_Resource Choice_Field(int32_t id, std::string caption, std::vector<std::string> items) {
  kit::Field_Resource f = Field(id, Field_Kind::Combo, std::move(caption));
  f.Items = std::move(items);
  return f;
}

kit::Dialog_Resource Checker_Dialog() {
  kit::Dialog_Resource d{Dialog_Checker, "Grivane Program", 640, 600, {}};
  // The first three items of Format stand in the order of Hkl_Format 0, 1 and 2 (SHELX columns,
  // free format, CIF). The list of systems ends in a blank item.
  d.Fields = {
      Field(Id_General_Box, Field_Kind::Group_Box, "General Information"),
      Field(Id_Code_Name, Field_Kind::Text, "CodeFile:"),
      Field(Id_Title, Field_Kind::Text, "Title:"),
      Field(Id_Cell, Field_Kind::Text, "Cell Parameters:"),
      Real_Field(Id_Wavelength, "Lambda:", "F12.4"),
      Choice_Field(Id_System, "Crystallographic System:",
                   {"Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal/Rombohedral", "Hexagonal", "Cubic", " "}),
      Field(Id_Centring, Field_Kind::Check, "Check centred lattices"),
      Field(Id_File_Box, Field_Kind::Group_Box, "Reflection File"),
      Field(Id_Reflection_File, Field_Kind::Text, "File:"),
      Choice_Field(Id_Format, "Format:",
                   {"Single Crystal (Shelx Format)", "Single Crystal (Free Format)", "Single Crystal (CIF format)",
                    "Integrated Intensities (Powder data)"}),
      Field(Id_Setting_Box, Field_Kind::Group_Box, "Setting Parameters"),
      Real_Field(Id_Threshold, "Intensity observed Def. (% Max. Intensity):", "F8.2", true),
      Real_Field(Id_Sigma, "Intensities > n * Sigma (Intensities) :", "F4.2", true),
      Real_Field(Id_Max_Angle, "Max. Scattering Variable:", "F10.4"),
      Real_Field(Id_Fwhm, "Min. FWHM distance between 2 adjacent reflections:", "F10.4"),
      Field(Id_Browse, Field_Kind::Push_Button, "Browse..."),
      Field(Id_Run, Field_Kind::Push_Button, "Run"),
      Field(Id_Exit, Field_Kind::Push_Button, "Exit"),
      Field(Id_Help, Field_Kind::Push_Button, "Help"),
  };
  return d;
}

}  // namespace

// A new object is built at each call, so a caller may change its copy without touching another's.
kit::Resources_Type Grivane_Resources() {
  kit::Resources_Type r;
  r.Dialogs = {Checker_Dialog()};
  return r;
}

}  // namespace gv
