// little_group.hpp
// The little-group engine of tessivar: symmetry operators as integer Seitz matrices
// (translations in 24ths of a period), the closure of a group by the cosets of one more
// generator, and the irreducible representations of the little group of a propagation vector
// k by Zak's method: along a chain of subgroups of index 2 or 3, each irrep of the smaller
// group is extended (self-conjugate) or induced (an orbit of conjugates). Complex values are
// kept in polar form, phases in 24ths of a turn. The work tables of one computation live in a
// Little_Group_Work_Type record that the caller creates for the call.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"

namespace tessivar {

/// A fatal condition of tessivar: the message for the listing and the screen, and the exit status.
using Tessivar_Error = orvl::Program_Stop;

inline constexpr int32_t Max_Group_Ops = 48;    // operators of a group modulo translations
inline constexpr int32_t Max_Set_Irreps = 12;   // irreps held by one set of the engine
inline constexpr int32_t Max_Set_Dim = 6;       // dimension of an irrep in the engine
inline constexpr int32_t Max_Subgroup = 24;     // order of the subgroup H of one step
inline constexpr int32_t Max_Echelon_Rows = 45;
inline constexpr int32_t Max_Echelon_Cols = 9;
inline constexpr int32_t Max_Null_Vectors = 5;
inline constexpr int32_t Max_Inter_Dim = 3;     // dimension of an extended or inducing irrep
inline constexpr int32_t Max_Inter_Gens = 5;    // generators of H in the intertwining equations
/// What the reduction of the intertwining equations takes as zero.
inline constexpr float Echelon_Cut_Off = 1.0e-6f;
/// The tolerance within which the engine compares characters; it also bounds what the
/// single-precision irreps of a subgroup resolve in the intertwining equations.
inline constexpr float Char_Tolerance = 1.0e-4f;

/// A table addressed by the numbers its entries have (element 1 is the identity, row 1 is the
/// first row): every subscript is checked against its range, and a violation is a
/// Tessivar_Error naming the table and the subscript.
template <typename T, std::size_t R>
class Numbered_Table {
 public:
  Numbered_Table(std::string name, std::array<int32_t, R> first, std::array<int32_t, R> last)
      : Name_(std::move(name)), First_(first), Last_(last) {
    std::size_t size = 1;
    for (std::size_t k = 0; k < R; ++k) size *= static_cast<std::size_t>(last[k] - first[k] + 1);
    Data_.assign(size, T{});
  }
  template <typename... I>
  T& operator()(I... subscripts) { return Data_[Offset({static_cast<int32_t>(subscripts)...})]; }
  template <typename... I>
  const T& operator()(I... subscripts) const {
    return Data_[Offset({static_cast<int32_t>(subscripts)...})];
  }
  void Clear() { Data_.assign(Data_.size(), T{}); }

 private:
  std::size_t Offset(const std::array<int32_t, R>& s) const {
    std::size_t off = 0;
    for (std::size_t k = 0; k < R; ++k) {
      if (s[k] < First_[k] || s[k] > Last_[k])
        throw Tessivar_Error("Subscript " + std::to_string(k + 1) + " of table " + Name_ + " is " +
                             std::to_string(s[k]) + ", outside " + std::to_string(First_[k]) +
                             " .. " + std::to_string(Last_[k]));
      off = off * static_cast<std::size_t>(Last_[k] - First_[k] + 1) +
            static_cast<std::size_t>(s[k] - First_[k]);
    }
    return off;
  }
  std::string Name_;
  std::array<int32_t, R> First_, Last_;
  std::vector<T> Data_;
};

/// A symmetry operator as a 4 x 4 integer matrix: M[i][j] is row i+1, column j+1; the rotation
/// in rows and columns 1 to 3, the translation in rows 1 to 3 of column 4 in 24ths of a
/// period (never reduced into the cell), row 4 = (0, 0, 0, 1).
struct Seitz_Matrix {
  std::array<std::array<int32_t, 4>, 4> M{};
  int32_t Rot(int32_t i, int32_t j) const { return M[i - 1][j - 1]; }
  int32_t Trans(int32_t i) const { return M[i - 1][3]; }
};

/// The identity operator.
Seitz_Matrix Seitz_Identity();
/// A Seitz matrix from a rotation (rows) and a translation in 24ths.
Seitz_Matrix Seitz_From(const std::array<std::array<int32_t, 3>, 3>& rot,
                        const std::array<int32_t, 3>& trans24);

/// A list of Seitz matrices addressed by position, `first` .. `last`.
using Operator_List = Numbered_Table<Seitz_Matrix, 1>;
Operator_List Make_Operator_List(const std::string& name, int32_t first, int32_t last);

/// C(ic) = A(ia) x B(ib), the exact integer product.
void Op4_Product(const Operator_List& A, int32_t ia, const Operator_List& B, int32_t ib,
                 Operator_List& C, int32_t ic);
/// True when the leading n x n blocks of A(ia) and B(ib) agree (true when n < 1).
bool Op_Block_Equal(int32_t n, const Operator_List& A, int32_t ia, const Operator_List& B,
                    int32_t ib);
/// The phase in 24ths of exp(2 pi i k.(tA - tB)) for two operators, reduced into [0, 24).
float Phase_K_Dot_T(const std::array<float, 3>& K, const Operator_List& A, int32_t ia,
                    const Operator_List& B, int32_t ib);
/// The complex value of modulus r and phase (24ths of a turn).
std::complex<float> From_Polar_24(float r, float phase);
/// Determinant of the rotation of a Seitz matrix.
int32_t Seitz_Determinant(const Seitz_Matrix& s);
/// Modulus and phase (24ths of a turn, in [0, 24)) of a complex value.
void Polar_Form_24(std::complex<float> z, float& r, float& ph);

/// Extends the group held in List(1 .. Start-1) by the cosets of the powers of G; on return
/// Count - 1 is the order of the new group (unchanged when G's rotation is already present).
/// More elements than the list holds is a Tessivar_Error.
void Add_Generator_Cosets(Operator_List& List, const Seitz_Matrix& G, int32_t& Count,
                          int32_t Start);

/// The irreps of the two sets of the engine (the subgroup H and the group being built), the
/// reduction scratch of the intertwining equations and the other work tables of one call.
struct Little_Group_Work_Type {
  Little_Group_Work_Type();
  // Irreps sets (last subscript the set, 1 or 2).
  Numbered_Table<float, 5> Irrep_Mod, Irrep_Phase;  // (a, b, l, e, s)
  Numbered_Table<float, 3> Char_Mod, Char_Phase;    // (l, e, s)
  Numbered_Table<int32_t, 2> Irrep_Dim;             // (l, s)
  Numbered_Table<int32_t, 1> Num_Irreps;            // (s)
  // Work data of the steps.
  Operator_List Op_Work;                            // positions 0 .. 49
  Numbered_Table<int32_t, 2> Conj_Index, Conj_Phase;  // (d, i), d = 1 .. 3, i = 1 .. 24
  Numbered_Table<int32_t, 1> Irrep_Open;  // 1 while irrep l of H is not yet handled
  Numbered_Table<int32_t, 1> Conj_Irrep;            // (c), c = 2, 3
  Numbered_Table<float, 2> Inter_Mod, Inter_Phase;  // (3, 3)
  Numbered_Table<std::complex<float>, 2> Corner_Matrix;
  // Reduction of the intertwining equations.
  Numbered_Table<std::complex<float>, 2> Elim_Matrix;  // (45, 9)
  Numbered_Table<double, 1> Row_Scale;
  Numbered_Table<int32_t, 1> Pivot_Col, Pivot_Flag, Free_Col;
  Numbered_Table<std::complex<float>, 2> Null_Basis;  // (9, 5)
};

/// Reduced row-echelon form of Elim_Matrix(1..M, 1..N) by scaled partial pivoting; its rank
/// and the pivot column of each pivot row. A scaled pivot candidate, and a part of an updated
/// entry, below `cut_off` counts as zero.
void Complex_Row_Echelon(Little_Group_Work_Type& w, int32_t M, int32_t N, int32_t& Rank,
                         float cut_off = Echelon_Cut_Off);
/// The null-space basis of the reduced matrix into Null_Basis; the first vector, normalised
/// over its first D components, is written back into Elim_Matrix(1..D, 1..D). A matrix of full
/// rank has no null vector: a Tessivar_Error.
void Complex_Null_Space(Little_Group_Work_Type& w, int32_t N, int32_t Rank, int32_t D);

/// The intertwining matrix U of the self-conjugate irrep l (dimension d, set s) of H under
/// the generator g of the step: U D(g^-1 h g) = D(h) U for the n_g generators of H
/// (L(1) .. L(n_g)). U goes to Inter_Mod / Inter_Phase; (a0, b0) and psi are the position and
/// phase (24ths) of the first non-zero entry of U^p.
void Intertwining_Matrix(Little_Group_Work_Type& w, int32_t n_g, int32_t d, int32_t l,
                         const Numbered_Table<int32_t, 1>& L, int32_t s, int32_t p, int32_t& a0,
                         int32_t& b0, float& psi);

/// All irreps of the little group Gk (N elements, coset starts L(0 .. n_steps)) compatible
/// with k. On return the final irreps are in set `set`; n_reached is the order reached.
/// The caller has set Irrep_Mod(1,1,1,1,1) = 1 (done by the work record's constructor).
void Little_Group_Irreps(Little_Group_Work_Type& w, const std::array<float, 3>& K,
                         const Numbered_Table<int32_t, 1>& L, int32_t n_steps, int32_t N,
                         int32_t n_gen, const Operator_List& Gk, int32_t& n_reached, int32_t& set);

}  // namespace tessivar
