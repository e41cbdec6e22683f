// structure_screens.cpp
// Reading the current structure from a QKD or CIF file and showing it. A file is read
// into records of its own: the current structure is replaced only by a read without
// error, so that a failed read after a good one leaves the good one whole.
#include <filesystem>
#include <string>
#include <system_error>

#include "library/formats/structure_files.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/denvaro/atomistics/atomistics_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// Fills the structure part of the calculator record and prints it page by page. The reading screen
// asks for a name until a file is read, the user leaves or the input ends; a good read moves cell,
// group and atoms into the record, sets Structure_Read and sums the charges anew.
// Refuse_Without_Structure tests that flag for the showing screen and for the polarisation
// screens, which also use the totals.
constexpr std::string_view Heading_Underline = " ================================";

void Structure_Heading(std::string_view subtitle) {
  Clear_Screen();
  Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Atomistic Calculations ", Heading_Underline,
          subtitle, " "});
}

}  // namespace

void Menu_Atom_Read_Structure(Calculator_Type& calc) {
  constexpr std::string_view subtitle = " Reading a QKD or CIF file ...";
  while (!calc.Input_Ended) {
    Structure_Heading(subtitle);
    std::string name;
    if (!Ask(calc, " => Enter the full name of the file: ", Whole_Answer, name) || name.empty()) return;
    Log(calc, {" ", "     Atomistic Calculations ", Heading_Underline, subtitle, " "});
    std::string mode;
    // The extension is looked for anywhere in the name, in lower case only, and .cif wins:
    // "a.cif.qkd" is read as CIF and "A.CIF" is refused.
    if (name.find(".cif") != std::string::npos) {
      mode = "CIF";
    } else if (name.find(".qkd") != std::string::npos) {
      mode = "QKD";
    } else {
      Screen(" => Illegal File name: " + name);
      if (!Wait(calc)) return;
      continue;
    }
    // With the error code a check that fails gives false instead of an exception. A folder is
    // answered as a missing file too.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) {
      Screen(" => File: " + name + "  does not exist!");
      if (!Wait(calc)) return;
      continue;
    }
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(name, cell, group, atoms, mode);
    if (Formats_Error()) {
      if (!Show_Error(calc, Formats_Error_Text())) return;
      continue;
    }
    // What the reader met or left (another structure block of the file) is said.
    if (Formats_Warning()) Screen(Trim_Text(Formats_Warning_Text()));
    Screen(" => File: " + name + " successfully read!");
    // Output_Refused compares the names of output files with this list, so that a file that was
    // read is not written over.
    calc.Read_Files.push_back(name);
    calc.Structure_Cell = std::move(cell);
    calc.Structure_SpG = std::move(group);
    calc.Structure_Atoms = std::move(atoms);
    calc.Structure_Read = true;
    // The totals start again from zero, or a second file would add its charges to those of the
    // first.
    calc.Total_Positive_Charge = 0.0f;
    calc.Total_Negative_Charge = 0.0f;
    for (int32_t i = 0; i < calc.Structure_Atoms.Atom_Count; ++i) {
      const Atom_Site_Type& a = calc.Structure_Atoms.Atoms[Slot(i + 1)];
      if (a.Charge > 0.01f) {
        // Each listed atom stands for Mult atoms of the cell: a charge of +2 with Mult 4 adds 8.
        calc.Total_Positive_Charge += static_cast<float>(a.Mult) * a.Charge;
      } else {
        // The negative total is kept as a magnitude; the showing screen gives it its sign.
        calc.Total_Negative_Charge += static_cast<float>(a.Mult) * std::fabs(a.Charge);
      }
    }
    Wait(calc);
    return;
  }
}

bool Refuse_Without_Structure(Calculator_Type& calc) {
  // On true the message has been shown and the wait done, so the caller only has to return.
  if (calc.Structure_Read) return false;
  Screen({" ", " => A CIF or QKD file must read before using this option! ", " "});
  Wait(calc);
  return true;
}

void Menu_Atom_Show_Structure(Calculator_Type& calc) {
  constexpr std::string_view subtitle = " Showing Cell, Space Group and Atom positions ...";
  Structure_Heading(subtitle);
  if (Refuse_Without_Structure(calc)) return;
  // Logged after the refusal test, so a visit without a structure leaves no heading in the log.
  Log(calc, {" ", "     Atomistic Calculations ", Heading_Underline, subtitle, " ", " ", " => UNIT CELL information: ", " "});
  Screen({" ", " => UNIT CELL information: ", " "});
  Write_Cell_Info(calc.Structure_Cell, Std_Output_Unit);
  // Log tests Log_Open itself, but these library writers get the unit directly, so the test has to
  // stand here.
  if (calc.Log_Open) Write_Cell_Info(calc.Structure_Cell, calc.Log_Unit);
  if (!Wait(calc)) return;
  Clear_Screen();
  Screen({" ", " => SPACE GROUP information: ", " "});
  Write_SpaceGroup_Info(calc.Structure_SpG, Std_Output_Unit, true);
  if (calc.Log_Open) Write_SpaceGroup_Info(calc.Structure_SpG, calc.Log_Unit, true);
  if (!Wait(calc)) return;
  Clear_Screen();
  Screen({" ", " => ATOMS information: ", " "});
  Write_Atom_List(calc.Structure_Atoms, 1, Std_Output_Unit);
  if (calc.Log_Open) Write_Atom_List(calc.Structure_Atoms, 1, calc.Log_Unit);
  // Subtracting from 0 gives the negative total its sign, and a total of zero stays a plain 0
  // instead of a negative zero.
  const std::string lines[] = {
      " ", " => Total positive charge per unit cell: " + Fortran_Write("(f12.4)", calc.Total_Positive_Charge),
      " => Total negative charge per unit cell: " + Fortran_Write("(f12.4)", 0.0f - calc.Total_Negative_Charge), " "};
  for (const auto& l : lines) Screen(l);
  for (const auto& l : lines) Log(calc, l);
  Wait(calc);
}

}  // namespace dv
