// little_group_driver.hpp
// The little-group step of tessivar for one propagation vector: the space group built from
// a symbol or from generators, its translational coset representatives, the little group Gk
// with its chain of generators, and the table of the operators of Gk and of its irreps that
// the rest of the program reads; or, when the input lists the representations, the echo of
// the lines read. The space group and the table are the caller's records, passed by reference.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/tessivar/little_group/little_group.hpp"

namespace tessivar {

inline constexpr int32_t Max_Table_Irreps = 24;
inline constexpr int32_t Max_Table_Dim = 48;
inline constexpr int32_t Max_Generator_Texts = 8;
inline constexpr std::size_t Generator_Text_Length = 30;

/// The operators of Gk and the matrices and characters of its irreps (phases as fractions of
/// a turn). Filled by Little_Group_Driver, or by the reader of listed representations.
struct Irreps_Table_Type {
  Irreps_Table_Type();
  int32_t Nirreps = 0;
  int32_t Nops = 0;
  Numbered_Table<std::string, 1> Op_Label;   // 10 characters, "SYMM_K( n)"
  Numbered_Table<int32_t, 3> Op_Rot;         // (i, j, n)
  Numbered_Table<float, 2> Op_Trans;         // (i, n), fractions of a period, not reduced
  Numbered_Table<float, 1> Op_Phase;         // fraction of a turn, 0 <= value < 1
  Numbered_Table<int32_t, 1> Dim_Ir;
  Numbered_Table<float, 2> Chi_Mod, Chi_Phase;   // (l, n)
  Numbered_Table<float, 4> Mat_Mod, Mat_Phase;   // (i, j, l, n)
};

/// The Jones-faithful text of a Seitz matrix (translation / 24, not reduced), `length` characters.
std::string Seitz_Text(const Seitz_Matrix& s, std::size_t length);

/// Translation of generator `gen` in 24ths, halves away from zero; a component that is not a
/// multiple of 1/24 is reported on `Lun` with the value it is rounded to.
std::array<int32_t, 3> Translation_24(int32_t Lun, const orvl::Real_Vector_3& t, int32_t gen);

/// The positions (from 1) of every `C` in `Text`.
void Char_Positions(const std::string& Text, char C, int32_t& Npos, std::vector<int32_t>& Pos);

/// Builds SpG from the symbol or the ";"-separated generators, writes its report and the
/// generator lines on `Lun`, and returns the generators as Seitz matrices (the inversion last
/// for a centrosymmetric group). A group whose generators cannot be found, more than 8
/// generator texts or a text over 30 characters is a Tessivar_Error.
void Get_SpaceGroup_Generators(int32_t Lun, const std::string& Spg_Text, bool Gen_Given,
                               const std::optional<std::string>& Spg_Symbol,
                               orvl::Space_Group_Type& SpG, int32_t& Ngen,
                               std::vector<Seitz_Matrix>& Gens);

/// The generators closed into the translational coset representatives (identity first),
/// with their table on `Lun`.
void Get_Coset_Representatives(int32_t Lun, const std::string& Spg_Text, bool Gen_Given,
                               const std::optional<std::string>& Spg_Symbol,
                               orvl::Space_Group_Type& SpG, int32_t& Ncos, Operator_List& Cosets);

/// For one k: the little group, its generator chain and irreps, listed on `Lun` and stored
/// in `Table`; SpG is rebuilt.
void Little_Group_Driver(int32_t Lun, const std::array<float, 3>& K, const std::string& Label,
                         const std::string& Spg_Text, bool Gen_Given,
                         const std::optional<std::string>& Spg_Symbol, orvl::Space_Group_Type& SpG,
                         Irreps_Table_Type& Table);

/// Flags of the block of listed representations, as the input reader found its keyword.
struct Read_Block_Flags {
  bool Full_Group_Read = false;
  bool Extended_Group_Read = false;
  /// Irrep l at [l - 1]: its amplitude lines are followed by lines of phases (the block gave
  /// it a negative, complex, dimension).
  std::vector<bool> Phase_Line;
};

/// When the input lists the representations: SpG and its report, then the k-vector and the
/// lines of the block copied to the listing, never past the last stored line. Uses the counts
/// Nops and Nirreps of `Table`.
void Echo_Read_Irreps(int32_t Lun, const std::array<float, 3>& K, const std::string& Label,
                      const std::string& Spg_Text, const std::vector<std::string>& Lines,
                      int32_t Nlines, const Read_Block_Flags& Flags, const Irreps_Table_Type& Table,
                      orvl::Space_Group_Type& SpG);

}  // namespace tessivar
