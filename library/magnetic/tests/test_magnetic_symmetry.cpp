// Tests of the magnetic space-group record: declared defaults, the fields that
// Init_Magnetic_Space_Group resets and leaves alone, and the error state.
#include <gtest/gtest.h>

#include <string>

#include "library/magnetic/magnetic_symmetry.hpp"

using namespace orvl;

namespace {

TEST(MagneticSymmetry, DeclaredDefaults) {
  Magnetic_Space_Group_Type g;
  EXPECT_TRUE(g.Mag_Cell);
  EXPECT_FALSE(g.Mcif_Notation);
  EXPECT_EQ(g.Shubnikov_Number, 0);
  EXPECT_EQ(g.Group_Kind, 0);
  EXPECT_EQ(g.N_Lattice_Vectors, 0);
  EXPECT_TRUE(g.Sym_Ops.empty() && g.MSym_Ops.empty() && g.Lattice_Vectors.empty());
  MSym_Op_Type op;
  EXPECT_EQ(op.Phase, 0.0f);
  EXPECT_EQ(op.Rot, Int_Matrix_3x3{});
}

TEST(MagneticSymmetry, InitResetsOnlyItsFields) {
  Magnetic_Space_Group_Type g;
  g.Shubnikov_Number = 12;
  g.BNS_Number = "2.4";
  g.BNS_Symbol = "P-1'";
  g.Group_Kind = 3;
  g.Multiplicity = 2;
  g.N_Kvec = 1;
  g.Standard_Setting = true;
  g.Trn_To_Standard = "a,b,c;0,0,0";
  g.Mag_Point_Group = "-1'";
  g.Crystal_System = "Triclinic";
  g.Lattice_Type = "P";
  g.Centred = 1;
  g.N_Reduced_Ops = 2;
  g.N_Generators = 1;
  g.N_Irreps = 1;
  g.Sym_Ops.resize(2);
  g.MSym_Ops.resize(2);
  g.Kvec.resize(1);
  Init_Magnetic_Space_Group(g);
  EXPECT_EQ(g.Shubnikov_Number, 0);
  EXPECT_TRUE(g.BNS_Number.empty() && g.BNS_Symbol.empty() && g.Trn_To_Standard.empty());
  EXPECT_EQ(g.Group_Kind, 0);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_EQ(g.N_Kvec, 0);
  EXPECT_FALSE(g.Standard_Setting);
  EXPECT_FALSE(g.Mag_Cell);
  EXPECT_TRUE(g.Mcif_Notation);
  EXPECT_EQ(g.Mag_Point_Group, "-1'");
  EXPECT_EQ(g.Crystal_System, "Triclinic");
  EXPECT_EQ(g.Lattice_Type, "P");
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.N_Reduced_Ops, 2);
  EXPECT_EQ(g.N_Generators, 1);
  EXPECT_EQ(g.N_Irreps, 1);
  EXPECT_EQ(g.Sym_Ops.size(), 2u);
  EXPECT_EQ(g.MSym_Ops.size(), 2u);
  EXPECT_EQ(g.Kvec.size(), 1u);
}

TEST(MagneticSymmetry, ErrorState) {
  Set_Err_MagSym(std::string(200, 'x'));
  EXPECT_TRUE(Err_MagSym);
  EXPECT_EQ(Err_MagSym_Mess, std::string(150, 'x'));
  Init_Err_MagSym();
  EXPECT_FALSE(Err_MagSym);
  EXPECT_TRUE(Err_MagSym_Mess.empty());
}

}  // namespace
