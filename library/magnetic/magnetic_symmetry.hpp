// magnetic_symmetry.hpp
// Magnetic symmetry: the magnetic space-group record with its operators, each a
// position part and a moment part, and the module's error state.
//
// Conventions:
// - Operator k (from 1) of a group sits at Sym_Ops[Slot(k)], with its moment part
//   at MSym_Ops[Slot(k)] and its texts at the same positions of the text lists.
// - Texts are ordinary strings, cut to the length of their field where they are
//   stored (Err_MagSym_Mess at 150 characters, operator texts at 40).
// - Failing routines set Err_MagSym and Err_MagSym_Mess and return normally.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
inline constexpr std::size_t Err_MagSym_Mess_Length = 150;
inline bool Err_MagSym = false;
/// At most 150 characters; empty when there is no error.
inline std::string Err_MagSym_Mess;
/// Err_MagSym false and Err_MagSym_Mess blank.
void Init_Err_MagSym();
/// Err_MagSym true and Err_MagSym_Mess the message cut to 150 characters.
void Set_Err_MagSym(std::string_view message);

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
/// One magnetic operator: the action on moments and the phase (in a magnetic space
/// group, the time-inversion sign +1 or -1).
struct MSym_Op_Type {
  Int_Matrix_3x3 Rot{};
  float Phase = 0.0f;
};

/// One magnetic space group in one setting, fields in the order of the record.
struct Magnetic_Space_Group_Type {
  int32_t Shubnikov_Number = 0;            // 1..1651 in the data base; 0 otherwise
  std::string BNS_Number;                  // 15 characters
  std::string OG_Number;                   // 15
  std::string BNS_Symbol;                  // 34
  std::string OG_Symbol;                   // 34
  std::string Mag_Point_Group;             // 34
  int32_t Group_Kind = 0;                  // 1..4; 2 grey, 4 with anti-translations
  int32_t Parent_Number = 0;
  std::string Parent_Symbol;               // 20
  bool Standard_Setting = false;
  bool Mcif_Notation = false;
  bool Mag_Cell = true;
  bool Moment_Constraints = false;
  std::string Trn_To_Parent;               // 80
  std::string Trn_From_Parent;             // 80
  std::string Trn_To_Standard;             // 80
  std::string Trn_From_Standard;           // 80
  std::string Crystal_System;              // 12
  std::string Lattice_Type;                // 3
  std::string Lattice_Symbol;              // 4
  int32_t N_Lattice_Vectors = 0;           // centring translations, the zero one included
  int32_t N_Anti_Lattice_Vectors = 0;
  std::vector<Real_Vector_3> Lattice_Vectors;       // N_Lattice_Vectors entries
  std::vector<Real_Vector_3> Anti_Lattice_Vectors;  // N_Anti_Lattice_Vectors entries
  std::string Centrosymmetry_Text;         // 80
  int32_t Centred = 0;                     // 2: inversion without time inversion at the origin
  Real_Vector_3 Centre_Coord{};
  int32_t N_Reduced_Ops = 0;
  int32_t Multiplicity = 0;                // entries of the four operator lists
  int32_t N_Generators = 0;
  int32_t Reserved_Count = 0;
  int32_t N_Kvec = 0;
  int32_t N_Irreps = 0;
  std::vector<int32_t> Irrep_Dim;
  std::vector<int32_t> Small_Irrep_Dim;
  std::vector<int32_t> Irrep_Modes_Number;
  std::vector<std::string> Irrep_Id;             // 15 characters each
  std::vector<std::string> Irrep_Direction_Type; // 20
  std::vector<std::string> Irrep_Action;         // 20
  std::vector<std::string> Kvec_Labels;          // 15
  std::vector<Real_Vector_3> Kvec;               // N_Kvec entries
  std::vector<std::string> Reserved_Texts;       // 40
  std::vector<std::string> Sym_Op_Texts;         // 40, Multiplicity entries
  std::vector<Sym_Op_Type> Sym_Ops;
  std::vector<std::string> MSym_Op_Texts;        // 40
  std::vector<MSym_Op_Type> MSym_Ops;
};

/// Gives the fields that a builder resets after a record was reset their initial
/// values (numbers, symbols, transformations, flags, Multiplicity, N_Kvec); leaves the
/// crystal system, lattice and centrosymmetry fields, the counts of reduced operators,
/// generators and representations, and every list as they were.
void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group);

}  // namespace orvl
