// crosscheck_driver.cpp
// The structure-file readers and writers as a command for the cross-checks with
// independent readers (crosscheck.py):
//   crosscheck_driver read  FILE MODE [PHASE]          the structure as read
//   crosscheck_driver write FILE MODE OUT.cif [FORM]   read, then write as CIF
//   crosscheck_driver qkd   FILE MODE OUT.qkd          read, write as QKD, read that
// The structure is printed as lines "status", "message", "cell", "cellsig", "group", "op" and
// "atom" (fields separated by "|"): site occupancies, Uiso or U_ij in square angstrom.
#include <cstdio>
#include <iostream>
#include <string>

#include "library/formats/structure_files.hpp"
#include "library/math/error_state.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

using namespace orvl;

namespace {

void Print(const Cell_Type& cell, const Space_Group_Type& group, const Atom_Site_List_Type& atoms) {
  std::printf("status %s\n", Formats_Error() ? "error" : "ok");
  std::printf("message %s\n", Trim_Text(Formats_Error_Text()).c_str());
  std::printf("cell %.6f %.6f %.6f %.5f %.5f %.5f\n", cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2],
              cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]);
  std::printf("cellsig %.6f %.6f %.6f %.5f %.5f %.5f\n", cell.Cell_Len_Sig[0], cell.Cell_Len_Sig[1],
              cell.Cell_Len_Sig[2], cell.Cell_Ang_Sig[0], cell.Cell_Ang_Sig[1], cell.Cell_Ang_Sig[2]);
  std::printf("group %d|%d|%s|%s\n", group.Number, group.Multiplicity, Trim_Text(group.HM_Symbol).c_str(),
              Trim_Text(group.Hall_Symbol).c_str());
  for (int32_t k = 1; k <= group.Multiplicity && Slot(k) < group.Op_Texts.size(); ++k)
    std::printf("op %s\n", Trim_Text(group.Op_Texts[Slot(k)]).c_str());
  const float n = static_cast<float>(group.Multiplicity > 0 ? group.Multiplicity : 1);
  for (int32_t i = 1; i <= atoms.Atom_Count; ++i) {
    const Atom_Site_Type& a = atoms.Atoms[Slot(i)];
    const float site_occ = a.Mult > 0 ? a.Occ * n / static_cast<float>(a.Mult) : a.Occ;
    Tensor_Six u{}, s{};
    if (a.Thermal_Kind == "aniso") {
      auto to_u = [&](const Tensor_Six& t) {
        return a.Aniso_Kind == "beta" ? Beta_To_U(t, cell) : (a.Aniso_Kind == "b_ij" ? B_To_U(t) : t);
      };
      u = to_u(a.Aniso);
      s = to_u(a.Aniso_Sigma);
    }
    std::printf("atom %s|%s|%s|%.6f|%.6f|%.6f|%.6f|%.6f|%s|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f|%d", a.Label.c_str(),
                a.Chem_Symbol.c_str(), a.Scat_Symbol.c_str(), a.Pos[0], a.Pos[1], a.Pos[2], site_occ,
                a.Biso / 78.95683520871486, a.Thermal_Kind.c_str(), u[0], u[1], u[2], u[3], u[4], u[5], a.Mult);
    // Standard deviations: the three coordinates, Uiso, then the six U values.
    std::printf("|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f\n", a.Pos_Sigma[0], a.Pos_Sigma[1],
                a.Pos_Sigma[2], a.Biso_Sigma / 78.95683520871486, s[0], s[1], s[2], s[3], s[4], s[5]);
  }
}

int Run(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: crosscheck_driver read|write|qkd FILE MODE [OUT] [PHASE|FORM]\n";
    return 2;
  }
  const std::string command = argv[1], file = argv[2], mode = argv[3];
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  const int32_t phase = (command == "read" && argc > 4) ? std::stoi(argv[4]) : 1;
  Readn_Set_Crystal_Structure(file, cell, group, atoms, mode, phase);
  if (command == "read" || Formats_Error()) {
    Print(cell, group, atoms);
    return 0;
  }
  const std::string out = argc > 4 ? argv[4] : "out";
  if (command == "write") {
    const int32_t form = argc > 5 ? std::stoi(argv[5]) : 2;
    Write_CIF_Submission_Form(out, form, "crosscheck", cell, group, atoms);
    Print(cell, group, atoms);
    return 0;
  }
  const int unit = Find_Free_Unit_Number();
  if (Open_Unit(unit, out, Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) return 3;
  Write_QKD(unit, cell, group, atoms, "crosscheck");
  Close_Unit(unit);
  Readn_Set_Crystal_Structure(out, cell, group, atoms, "QKD");
  Print(cell, group, atoms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Fatal_Library_Error& e) {
    // A file that could not be written: the writer has reported it.
    return e.Status;
  }
}
