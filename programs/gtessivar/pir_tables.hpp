// pir_tables.hpp
// The tables of the physically irreducible (real) representations of the 230 space groups,
// file PIR_data.txt: the loaded table, the real matrix of any operator of an irrep at any
// value of the free parameters of its k vector, the test of the multiplication table, the
// converter to PIR_data2.txt, the built-in index of the groups, and the irreps block of a
// .smb file for tessivar. Every failure returns false with a message; nothing ends the
// program and nothing is written past a capacity.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace gtessivar {

inline constexpr int32_t Pir_Max_Irreps = 10294;
inline constexpr int32_t Pir_Max_Ops = 48;
inline constexpr int32_t Pir_Max_Dim = 48;
inline constexpr std::size_t Pir_Op_Store = 2000000;
inline constexpr std::size_t Pir_Code_Store = 9000000;
inline constexpr std::size_t Pir_K_Store = 350000;
inline constexpr int32_t Pir_Max_Selected = 24;
inline constexpr int32_t Pir_Constants = 17;

/// Rotation and translation over one denominator: rotation M(i,j)/M(4,4), translation
/// M(i,4)/M(4,4); entry (r, c) from 0 at [r][c].
using Op_Matrix = std::array<std::array<int32_t, 4>, 4>;
/// (t1, t2, t3, d): the translation (t1, t2, t3)/d.
using Rational_Translation = std::array<int64_t, 4>;

struct PIR_Irrep_Type {
  int32_t Group_Number = 0;
  std::string Symbol;  // compact symbol, 10
  std::string Label;   // 8
  int32_t Dim = 0, Type_Code = 0, Star_Size = 0, N_Arms = 0, N_Ops = 0;
  int32_t K_Start = 0;  // position (from 1) of the first k-vector entry in the k store
  bool Fixed_K = true;  // the k vector has no free parameter
  std::array<int32_t, Pir_Max_Ops> Op_Start{}, Code_Start{};
  std::array<Rational_Translation, Pir_Max_Ops> Translation{};
};

/// The loaded table: irrep n at Irreps[n - 1]; stores of one-byte entries.
struct PIR_Table_Type {
  std::vector<PIR_Irrep_Type> Irreps;
  std::vector<int8_t> Op_Store, Code_Store, K_Store;
};

/// A real matrix of leading dimension Nr: element (r, c) from 0 at [r * Nr + c].
struct Pir_Matrix {
  int32_t Nr = 0;
  std::vector<double> A;
  double& operator()(int32_t r, int32_t c) { return A[static_cast<std::size_t>(r * Nr + c)]; }
  double operator()(int32_t r, int32_t c) const { return A[static_cast<std::size_t>(r * Nr + c)]; }
};

/// Loads directory + "PIR_data.txt" (the directory ends with the separator; blank: the
/// working directory). Earlier content is discarded. False with a message naming the file
/// and the line on a bad file.
bool Pir_Data_Read(PIR_Table_Type& table, const std::string& directory, std::string& message);
/// The table file of a directory.
std::string Pir_File_Name(const std::string& directory);

/// The value of constant `code` (1 to 17); 0 for any other code.
double Pir_Constant(int32_t code);
/// The code of `x` (the first constant within 1e-4); 0 when none.
int32_t Pir_Code(double x);

bool Pir_Unpack_Operator_Matrix(const PIR_Table_Type& t, int32_t ir, int32_t op, Op_Matrix& m, std::string& message);
/// The matrix stored for operator `op`, decoded from its codes.
bool Pir_Unpack_Point_Matrix(const PIR_Table_Type& t, int32_t ir, int32_t op, Pir_Matrix& d, int32_t nr,
                             std::string& message);
/// The matrix of the pure translation `tvector` at the parameters `kparam`.
bool Pir_Irmatrix_Translation(const PIR_Table_Type& t, int32_t ir, const std::array<double, 3>& kparam,
                              const Rational_Translation& tvector, Pir_Matrix& d, int32_t nr, std::string& message);
/// The matrix of the operator `op` (any lattice translation added) at the parameters `kparam`.
bool Pir_Irmatrix(const PIR_Table_Type& t, int32_t ir, const std::array<double, 3>& kparam, const Op_Matrix& op,
                  Pir_Matrix& d, int32_t nr, std::string& message);
/// D(g)·D(h) = D(gh) for the irrep's operators and the primitive lattice translations.
bool Pir_Test_Multiplication_Table(const PIR_Table_Type& t, int32_t ir, std::string& message);
/// A unitary U (and its conjugate transpose Uh), dimension x dimension, that brings the
/// irrep's real matrices to complex form: element (r, c) at [r * dim + c].
bool Pir_Complex_Transform(const PIR_Table_Type& t, int32_t ir, std::vector<std::complex<double>>& u,
                           std::vector<std::complex<double>>& uh, std::string& message);
/// Writes the loaded table to `path` in the layout of PIR_data2.txt.
bool Pir_Write_Data2(const PIR_Table_Type& t, const std::string& path, std::string& message);

// Rational vectors and operators, each result reduced by the gcd of its entries.
void Pir_Reduce_Integers(int64_t* v, int32_t n);
Rational_Translation Pir_Add_Translations(const Rational_Translation& a, const Rational_Translation& b);
Rational_Translation Pir_Subtract_Translations(const Rational_Translation& a, const Rational_Translation& b);
Rational_Translation Pir_Rotate_Translation(const std::array<std::array<int32_t, 3>, 3>& r,
                                            const Rational_Translation& v);
/// C = A·B, reduced; false when an entry does not fit 32 bits.
bool Pir_Multiply_Operators(const Op_Matrix& a, const Op_Matrix& b, Op_Matrix& c);

/// The compact form of a Hermann-Mauguin symbol typed with blanks ("P 21/c" -> "P2_1/c");
/// false for a text with more than 15 blanks inside it.
bool Pir_Compact_Symbol(const std::string& text, std::string& symbol);
/// The index: compact symbol (blank-padded to 10) and first and last irrep of group g.
std::string Pir_Group_Symbol(int32_t g);
int32_t Pir_First_Irrep(int32_t g);
int32_t Pir_Last_Irrep(int32_t g);

/// The k vector of arm `arm` (from 1) of irrep `ir` at the parameters; `zero_denominator_is_one`
/// takes a parameter direction of denominator 0 with denominator 1 (the .smb writer) instead
/// of leaving it out.
std::array<double, 3> Pir_Arm_Vector(const PIR_Table_Type& t, int32_t ir, int32_t arm,
                                     const std::array<double, 3>& kparam, bool zero_denominator_is_one);

/// Appends the irreps block of `symbol` (a number or a Hermann-Mauguin symbol) and `k` to
/// `lines`: the full-group block, or the extended-little-group block when `elg`. The table is
/// loaded first when `table_read` is false. False (with `message` set when there is one)
/// when nothing or not all was written; the lines written then are as tessivar should see them.
bool Pir_Write_Smb_Irreps(PIR_Table_Type& t, bool& table_read, const std::string& directory,
                          const std::string& symbol, const std::array<float, 3>& k, bool elg,
                          std::vector<std::string>& lines, std::string& message);

}  // namespace gtessivar
