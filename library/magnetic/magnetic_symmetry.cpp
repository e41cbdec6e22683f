// magnetic_symmetry.cpp
// The magnetic space-group record and the module's error state.
#include "library/magnetic/magnetic_symmetry.hpp"

namespace orvl {

void Init_Err_MagSym() {
  Err_MagSym = false;
  Err_MagSym_Mess.clear();
}

void Set_Err_MagSym(std::string_view message) {
  Err_MagSym = true;
  Err_MagSym_Mess = std::string(message.substr(0, Err_MagSym_Mess_Length));
}

void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group) {
  group.Shubnikov_Number = 0;
  group.BNS_Number.clear();
  group.OG_Number.clear();
  group.BNS_Symbol.clear();
  group.OG_Symbol.clear();
  group.Group_Kind = 0;
  group.Parent_Number = 0;
  group.Parent_Symbol.clear();
  group.Standard_Setting = false;
  group.Mcif_Notation = true;
  group.Mag_Cell = false;
  group.Moment_Constraints = false;
  group.Trn_To_Parent.clear();
  group.Trn_From_Parent.clear();
  group.Trn_To_Standard.clear();
  group.Trn_From_Standard.clear();
  group.Multiplicity = 0;
  group.Reserved_Count = 0;
  group.N_Kvec = 0;
}

}  // namespace orvl
