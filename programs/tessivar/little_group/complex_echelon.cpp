// complex_echelon.cpp
// The work record of the engine and the complex reduction of the intertwining equations:
// reduced row-echelon form by scaled partial pivoting and the basis of the null space, in
// single-precision complex numbers with a cut-off of 1e-6.
#include "programs/tessivar/little_group/little_group.hpp"

#include <cmath>
#include <utility>

namespace tessivar {

namespace {

// The squares are formed in double precision, where those of single-precision parts can neither
// overflow nor vanish by underflow.
double Modulus(std::complex<float> z) {
  const double re = z.real(), im = z.imag();
  return std::sqrt(re * re + im * im);
}

// Real and imaginary parts are cleared separately. Without this, rounding residues of the
// subtractions could pass for pivots and raise the rank.
std::complex<float> Clean(std::complex<float> z, float cut_off) {
  float re = z.real(), im = z.imag();
  if (std::fabs(re) < cut_off) re = 0.0f;
  if (std::fabs(im) < cut_off) im = 0.0f;
  return {re, im};
}

}  // namespace

// The elimination arrays are sized by the same maxima that the two routines below test, so a limit
// must change in both places together.
Little_Group_Work_Type::Little_Group_Work_Type()
    : Irrep_Mod("Irrep_Mod", {1, 1, 1, 1, 1}, {Max_Set_Dim, Max_Set_Dim, Max_Set_Irreps, Max_Group_Ops, 2}),
      Irrep_Phase("Irrep_Phase", {1, 1, 1, 1, 1},
                  {Max_Set_Dim, Max_Set_Dim, Max_Set_Irreps, Max_Group_Ops, 2}),
      Char_Mod("Char_Mod", {1, 1, 1}, {Max_Set_Irreps, Max_Group_Ops, 2}),
      Char_Phase("Char_Phase", {1, 1, 1}, {Max_Set_Irreps, Max_Group_Ops, 2}),
      Irrep_Dim("Irrep_Dim", {1, 1}, {Max_Set_Irreps, 2}),
      Num_Irreps("Num_Irreps", {1}, {2}),
      Op_Work(Make_Operator_List("Op_Work", 0, 49)),
      Conj_Index("Conj_Index", {1, 1}, {3, Max_Subgroup}),
      Conj_Phase("Conj_Phase", {1, 1}, {3, Max_Subgroup}),
      Irrep_Open("Irrep_Open", {1}, {Max_Set_Irreps}),
      Conj_Irrep("Conj_Irrep", {2}, {3}),
      Inter_Mod("Inter_Mod", {1, 1}, {Max_Inter_Dim, Max_Inter_Dim}),
      Inter_Phase("Inter_Phase", {1, 1}, {Max_Inter_Dim, Max_Inter_Dim}),
      Corner_Matrix("Corner_Matrix", {1, 1}, {Max_Inter_Dim, Max_Inter_Dim}),
      Elim_Matrix("Elim_Matrix", {1, 1}, {Max_Echelon_Rows, Max_Echelon_Cols}),
      Row_Scale("Row_Scale", {1}, {Max_Echelon_Rows}),
      Pivot_Col("Pivot_Col", {1}, {Max_Echelon_Cols}),
      Pivot_Flag("Pivot_Flag", {1}, {Max_Echelon_Cols}),
      Free_Col("Free_Col", {1}, {Max_Null_Vectors}),
      Null_Basis("Null_Basis", {1, 1}, {Max_Echelon_Cols, Max_Null_Vectors}) {
  // The unit representation of the trivial group, from which the first step starts.
  Irrep_Mod(1, 1, 1, 1, 1) = 1.0f;
}

// Reduces the leading M by N part of Elim_Matrix in place. Rank, Pivot_Col, Pivot_Flag and the
// reduced rows together are the input of Complex_Null_Space and must stay untouched until it runs.
void Complex_Row_Echelon(Little_Group_Work_Type& w, int32_t M, int32_t N, int32_t& Rank, float cut_off) {
  if (M < 1 || M > Max_Echelon_Rows || N < 1 || N > Max_Echelon_Cols)
    throw Tessivar_Error("The intertwining equations have " + std::to_string(M) + " rows and " +
                         std::to_string(N) + " unknowns: at most " +
                         std::to_string(Max_Echelon_Rows) + " and " +
                         std::to_string(Max_Echelon_Cols) + " are possible");
  auto& A = w.Elim_Matrix;
  Rank = 0;
  for (int32_t i = 1; i <= M; ++i) {
    w.Row_Scale(i) = 1.0;
    float big = 0.0f;
    for (int32_t c = 1; c <= N; ++c) big = std::max(big, static_cast<float>(Modulus(A(i, c))));
    // Pivots are compared relative to the largest entry of their row: in column 1, the row (10,
    // 1000) scores 0.01 and the row (1, 1) scores 1, so the second is taken. A zero row keeps the
    // scale 1, which avoids a division by zero.
    if (big != 0.0f) w.Row_Scale(i) = 1.0 / big;
  }
  for (int32_t c = 1; c <= N && Rank < M; ++c) {
    int32_t best = Rank + 1;
    double best_value = Modulus(A(best, c)) * w.Row_Scale(best);
    for (int32_t r = Rank + 2; r <= M; ++r) {
      const double v = Modulus(A(r, c)) * w.Row_Scale(r);
      if (v > best_value) {
        best_value = v;
        best = r;
      }
    }
    // A column without a usable pivot stays free, and the same row is tried again with the next
    // column.
    if (best_value < cut_off) continue;
    ++Rank;
    w.Pivot_Col(Rank) = c;
    if (best != Rank) {
      for (int32_t cc = c; cc <= N; ++cc) std::swap(A(best, cc), A(Rank, cc));
      // The scale belongs to the row and has to move with it.
      std::swap(w.Row_Scale(best), w.Row_Scale(Rank));
    }
    const double re = A(Rank, c).real(), im = A(Rank, c).imag();
    const double den = re * re + im * im;
    // The conjugate over the squared modulus is the reciprocal, which turns the pivot into 1: 2i
    // gives -0.5i.
    const std::complex<float> recip(static_cast<float>(re / den), static_cast<float>(-im / den));
    for (int32_t cc = c; cc <= N; ++cc) A(Rank, cc) *= recip;
    for (int32_t r = Rank + 1; r <= M; ++r) {
      // The factor must be a copy, because the first step of the loop overwrites A(r, c).
      const std::complex<float> f = A(r, c);
      for (int32_t cc = c; cc <= N; ++cc) A(r, cc) = Clean(A(r, cc) - f * A(Rank, cc), cut_off);
    }
  }
  for (int32_t c = 1; c <= N; ++c) w.Pivot_Flag(c) = 0;
  for (int32_t i = 1; i <= Rank; ++i) w.Pivot_Flag(w.Pivot_Col(i)) = 1;
  // Back substitution; the pivot columns right of each pivot are already clear in its row.
  for (int32_t i = Rank; i >= 2; --i) {
    const int32_t pc = w.Pivot_Col(i);
    for (int32_t r = 1; r < i; ++r) {
      const std::complex<float> f = A(r, pc);
      for (int32_t cc = pc + 1; cc <= N; ++cc)
        if (w.Pivot_Flag(cc) == 0) A(r, cc) = Clean(A(r, cc) - f * A(i, cc), cut_off);
      A(r, pc) = 0.0f;
    }
  }
}

// Needs the N and Rank of the preceding reduction, with N = D * D. It leaves all solutions in
// Null_Basis and replaces the leading D by D part of Elim_Matrix with the first one.
void Complex_Null_Space(Little_Group_Work_Type& w, int32_t N, int32_t Rank, int32_t D) {
  const int32_t nfree = N - Rank;
  if (nfree < 1)
    throw Tessivar_Error("The intertwining equations have only the zero solution (rank " +
                         std::to_string(Rank) + " of " + std::to_string(N) + ")");
  if (nfree > Max_Null_Vectors || D * D != N)
    throw Tessivar_Error("The null space of the intertwining equations has " +
                         std::to_string(nfree) + " vectors of " + std::to_string(N) +
                         " components: at most " + std::to_string(Max_Null_Vectors) +
                         " square ones are possible");
  auto& A = w.Elim_Matrix;
  for (int32_t j = 1; j <= nfree; ++j)
    for (int32_t c = 1; c <= N; ++c) w.Null_Basis(c, j) = 0.0f;
  for (int32_t i = Rank + 1; i <= N; ++i) w.Pivot_Col(i) = 0;
  int32_t nf = 0;
  for (int32_t c = 1; c <= N; ++c)
    if (w.Pivot_Flag(c) == 0) w.Free_Col(++nf) = c;
  for (int32_t j = 1; j <= nfree; ++j) {
    const int32_t f = w.Free_Col(j);
    // A reduced row states x_pivot + A(i, f) * x_f = 0 when the other free unknowns are 0, so x_f
    // = -1 makes the pivot component A(i, f) itself. The row (1, 3) gives the solution (3, -1).
    w.Null_Basis(f, j) = -1.0f;
    for (int32_t i = 1; i <= Rank; ++i) w.Null_Basis(w.Pivot_Col(i), j) = A(i, f);
  }
  float sum = 0.0f;
  // The first D components are the first row of the solution matrix. If that matrix is a multiple
  // of a unitary one, the length of this row is the modulus of the factor, and dividing by it
  // makes the matrix unitary.
  for (int32_t c = 1; c <= D; ++c) {
    const float m = static_cast<float>(Modulus(w.Null_Basis(c, 1)));
    sum += m * m;
  }
  float norm = std::sqrt(sum);
  // A first row of almost zero length gives no usable scale, so the matrix is then stored
  // undivided.
  if (norm < Echelon_Cut_Off) norm = 1.0f;
  // The vector is unfolded row by row: for D = 2, component 3 goes to A(2, 1). The reduced
  // equations are lost here, so the basis must be complete before.
  for (int32_t r = 1; r <= D; ++r)
    for (int32_t c = 1; c <= D; ++c) A(r, c) = w.Null_Basis((r - 1) * D + c, 1) / norm;
}

}  // namespace tessivar
