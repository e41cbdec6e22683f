// irreps_adapter.cpp
// The one place where the little-group engine and the rest of tessivar meet.
//
//   engine (Irreps_Table_Type)          run record (Tessivar_Run_Type)
//   Nops                            ->  N_Group_Ops        (at most 48 both sides)
//   Nirreps                         ->  N_Irreps           (24 in the table, 12 per engine set)
//   Dim_Ir                          ->  Irrep_Dim          (48 in the table, 6 in the engine)
//   Op_Rot, Op_Trans, Op_Label      ->  Group_Op_Rot, Group_Op_Trans, Group_Op_Label
//   Mat_Mod                         ->  Irrep_Modulus
//   Mat_Phase (engine phases in 24ths, divided by 24 when the table is filled)
//                                   ->  Irrep_Phase        (fractions of a turn)
//   SpG                             ==  Space_Group        (the same record)
//   Read_Block_Flags::Extended_Group_Read / Full_Group_Read
//                                   ==  Extended_Little_Group / Full_Group_Irreps
#include "library/text/fixed_text.hpp"
#include "programs/tessivar/tessivar.hpp"

namespace tessivar {

namespace {

std::string Op_Text(const Irreps_Table_Type& t, int32_t n) {
  orvl::Int_Matrix_3x3 rot{};
  orvl::Real_Vector_3 tr{};
  for (int32_t i = 1; i <= 3; ++i) {
    for (int32_t j = 1; j <= 3; ++j) rot[i - 1][j - 1] = t.Op_Rot(i, j, n);
    tr[i - 1] = t.Op_Trans(i, n);
  }
  std::string text;
  orvl::Sym_Op_To_Text(rot, tr, text, Operator_Text_Length);
  return orvl::Trim_Text(text);
}

}  // namespace

void Get_Irreps_Little_Group(Tessivar_Run_Type& run, int32_t Lun, const std::array<float, 3>& K,
                             const std::string& Label, const std::string& Group_Text, bool Gen_Given,
                             bool Standard) {
  Irreps_Table_Type table;
  std::optional<std::string> symbol;
  if (!Gen_Given && Standard) symbol = Group_Text;
  Little_Group_Driver(Lun, K, Label, Group_Text, Gen_Given, symbol, run.Space_Group, table);
  if (table.Nirreps > Max_Irreps || table.Nops > Max_Group_Operators)
    throw Tessivar_Error(" => The little group has " + std::to_string(table.Nops) + " operators and " +
                         std::to_string(table.Nirreps) + " irreps: too many");
  run.N_Group_Ops = table.Nops;
  run.N_Irreps = table.Nirreps;
  for (int32_t n = 1; n <= table.Nops; ++n) {
    for (int32_t i = 1; i <= 3; ++i) {
      for (int32_t j = 1; j <= 3; ++j) run.Group_Op_Rot(i, j, n) = table.Op_Rot(i, j, n);
      run.Group_Op_Trans(i, n) = table.Op_Trans(i, n);
    }
    run.Group_Op_Label(n) = table.Op_Label(n);
    run.Group_Op_Text(n) = Op_Text(table, n);
  }
  for (int32_t l = 1; l <= table.Nirreps; ++l) {
    run.Irrep_Dim(l) = table.Dim_Ir(l);
    const int32_t d = std::min(table.Dim_Ir(l), Max_Set_Dim);
    for (int32_t n = 1; n <= table.Nops; ++n)
      for (int32_t r = 1; r <= d; ++r)
        for (int32_t s = 1; s <= d; ++s) {
          run.Irrep_Modulus(r, s, l, n) = table.Mat_Mod(r, s, l, n);
          run.Irrep_Phase(r, s, l, n) = table.Mat_Phase(r, s, l, n);
        }
  }
}

void Read_Group_Irreps(Tessivar_Run_Type& run, int32_t Lun, const std::array<float, 3>& K,
                       const std::string& Label, const std::string& Spg_Symbol) {
  Irreps_Table_Type table;
  table.Nops = run.N_Group_Ops;
  table.Nirreps = run.N_Irreps;
  Read_Block_Flags flags;
  flags.Full_Group_Read = run.Full_Group_Irreps;
  flags.Extended_Group_Read = run.Extended_Little_Group;
  flags.Phase_Line = run.Complex_Irrep;
  Echo_Read_Irreps(Lun, K, Label, Spg_Symbol, run.Lines, static_cast<int32_t>(run.Lines.size()), flags,
                   table, run.Space_Group);
}

}  // namespace tessivar
