// normal_equations.hpp
// The least-squares numerics of a cycle: the normal matrix and vector of one chunk of the
// points and their sum, the terms a point adds from its non-zero derivatives only,
// and the solution that turns the normal matrix into the covariance matrix and the vector
// into damped shifts.
//
// Matrices are column-major with a leading dimension, and indexed by refined-parameter
// number: element (k, l) of a matrix with leading dimension ld is at [(k - 1) + ld (l - 1)],
// as in the store's RJAC. While a cycle accumulates only the upper triangle (k <= l) is
// filled. The store's matrix is single precision; the chunks of a cycle are summed in
// double precision, block by block of points, and rounded once into it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/math/overwrite_vector.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/lsq/jacobian_block.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Clears the error state of the solution.
void Clear_LSQ_Error(Main_State_Type& state);

/// Room for the weighted and plain columns of a block while Add_Block_Terms forms its terms.
using Block_Columns_Type = std::vector<double, orvl::Default_Init_Allocator<double>>;

/// The normal equations of one chunk of the points, in double precision.
struct Normal_Equations_Type {
  std::int32_t N = 0;        ///< order: the refined parameters
  std::int64_t Ld = 0;       ///< leading dimension of Rjac (at least N)
  std::vector<double> Rjac;  ///< N x N upper triangle, element (k, l) at (k - 1) + Ld (l - 1)
  std::vector<double> Vx;    ///< N entries, parameter k at k - 1
  /// The weighted and plain columns of a block (Add_Block_Terms), each written whole before
  /// it is read: grown without a pass of zeros.
  Block_Columns_Type Work;
};

/// Sizes `e` for n parameters (leading dimension n) and sets every sum to zero.
void Size_Normal_Equations(Normal_Equations_Type& e, std::int32_t n);

/// Adds the normal equations of a block of the Jacobian into `e`, A += J^T W J and
/// b += J^T W r over the block's used columns only, in double precision, and clears the
/// block. `e` is sized for the block's parameters first if it is not. The sums of a block
/// are formed in the same order whatever thread forms them. The columns are formed in
/// `columns` (e.Work where none is given): the equations of many chunks of points can then
/// share the room of the thread that adds to them.
void Add_Block_Terms(Jacobian_Block_Type& block, Normal_Equations_Type& e, Block_Columns_Type& columns);
void Add_Block_Terms(Jacobian_Block_Type& block, Normal_Equations_Type& e);

/// The non-zero derivatives of one point, in increasing parameter number: the list that the
/// point's terms are formed from, so that a parameter that does not act at the point costs
/// nothing.
struct Point_Derivs_Type {
  std::vector<std::int32_t> Number;  ///< refined-parameter numbers 1..N
  std::vector<float> Value;          ///< their derivatives
};

/// Gathers the non-zero entries deriv[1..n] of a derivative vector indexed by parameter
/// number (entry 0 unused) into `nz`.
void Gather_Nonzero(std::span<const float> deriv, std::int32_t n, Point_Derivs_Type& nz);

/// Adds one point's terms to the normal equations: vx(k) += w d(k) r and
/// rjac(k, l) += w d(k) d(l) for k <= l, over the non-zero derivatives only.
/// `vx` holds parameter k at vx[k - 1]. In single precision into the store's arrays, in
/// double precision into a chunk's.
void Add_Point_Terms(const Point_Derivs_Type& nz, float w, float r, float* vx, float* rjac, std::int64_t ld);
void Add_Point_Terms(const Point_Derivs_Type& nz, float w, float r, double* vx, double* rjac, std::int64_t ld);

/// Adds one point of weight w and residual r, whose derivatives (entry k for parameter
/// k, entry 0 unused) are `deriv`, as the next row of `block`: its non-zero derivatives
/// are added (+=) into the row's columns. Throws std::length_error on a full block.
void Add_Block_Row(Jacobian_Block_Type& block, std::span<const float> deriv, float w, float r,
                   Point_Derivs_Type& nz);
/// Add_Block_Row for a derivative vector whose non-zero entries are among `numbers` (a
/// number may be listed more than once): those entries are added as Add_Block_Row adds
/// them, and set to 0, so that a vector that is zero elsewhere is zero again after.
void Add_Block_Row_Entries(Jacobian_Block_Type& block, std::span<float> deriv, std::span<const std::int32_t> numbers,
                           float w, float r);

/// Adds the chunks' equations `parts`, in their order, into the upper triangle of rjac
/// (leading dimension ld) and into vx, for n parameters: each element is summed over the
/// parts in double precision and rounded once. Parts of fewer than n parameters (no work)
/// are skipped. A large matrix is summed on at most `threads` threads (0: all).
void Sum_Normal_Equations(std::span<const Normal_Equations_Type> parts, std::int32_t n, float* rjac,
                          std::int64_t ld, float* vx, int threads = 0);

// LSQ_Singular_Params (aliased above): the parameter numbers met by the last solution that
// failed on a pivot, the parameter whose column had no pivot left, then those whose columns
// it depends on.

/// Solves the symmetric normal equations of order n in place: `matrix` (both triangles
/// filled, leading dimension ld) becomes its inverse, `vector` (n entries) the solution, and
/// `condition` the condition estimate. Double-precision Gauss-Jordan elimination with row
/// equilibration and partial pivoting. A pivot below 1.0e-40 sets LSQ_Error, fills
/// LSQ_Singular_Params and leaves matrix and vector as they were.
void SOLVE_NORMAL_EQUATIONS(Main_State_Type& state, float* matrix, std::int64_t ld, float* vector, std::int32_t n,
                            float& condition);

/// The diagonal of a symmetric matrix of order n (both triangles filled, leading dimension
/// ld) and the norm (largest row sum of absolute values) of the matrix brought to unit
/// diagonal, D^-1/2 A D^-1/2: taken before the solution replaces the matrix by its inverse.
struct Equilibration_Type {
  std::vector<double> Diagonal;  ///< parameter k at k - 1
  double Norm = 0.0;
};
Equilibration_Type Equilibration_Of(const float* m, std::int64_t ld, std::int32_t n);

/// How near singular the matrix whose equilibration is `e` is, from its inverse `inverse`
/// (both triangles, leading dimension ld): the condition estimate at unit diagonal (the norm
/// of e times that of D^1/2 inverse D^1/2) and the correlations of the inverse. The matrix
/// is singular in effect when that condition is beyond what single precision resolves
/// (1/epsilon) or a correlation is +-1 within a few roundings of single precision; its
/// Params are then the parameters of the unresolved direction (those whose row of the
/// equilibrated inverse is large against the largest row) and of the pairs correlated to +-1.
Singular_In_Effect_Type Singular_In_Effect(const Equilibration_Type& e, const float* inverse, std::int64_t ld,
                                           std::int32_t n);

/// Says in the listing and on the screen, naming its parameters, that the matrix of `s` is
/// singular in effect; nothing when it is resolved.
void Report_Singular_In_Effect(const Messages_Type& messages, const Codes_State_Type& codes,
                               const Singular_In_Effect_Type& s);

/// The steps of the cycle's solution, in their order (matrices as above, n parameters):
/// copies the upper triangle into the lower one;
void Symmetrise_Normal_Matrix(float* m, std::int64_t ld, std::int32_t n);
/// the first parameter whose diagonal element is below 1.0e-30 (or not a number), 0 if none;
std::int32_t First_Bad_Diagonal(const float* m, std::int64_t ld, std::int32_t n);
/// halves a shift whose sign differs from the previous accepted shift unless it is smaller
/// than 0.75 of it (0 counts as positive); a parameter with no accepted shift yet (previous
/// shift 0) takes any shift; an accepted shift becomes the previous one.
void Damp_Shifts(std::span<float> shifts, std::span<float> prev_shift);

/// The parameters of RANGE_HOLDS (cycle_state.hpp) that the shifts of a solution (parameter
/// k at shifts[k - 1], n of them) keep at the edge of their ranges: a parameter stays held
/// while its shift would carry one of its quantities outside its range again. The
/// quantities of the other parameters, whose shifts keep them inside, leave RANGE_HOLDS: those
/// parameters rejoin the equations. In increasing order.
std::vector<std::int32_t> Parameters_Kept_At_Bound(Cycle_State_Type& cycle, std::span<const float> shifts);

/// Takes the parameters `held` out of symmetric normal equations of order n: their rows and
/// columns are cleared but for the diagonal, and their right-hand sides set to zero, so that
/// the solution gives them no shift and solves the other parameters as if they were fixed.
void Take_Out_Of_Equations(float* m, std::int64_t ld, float* v, std::int32_t n, std::span<const std::int32_t> held);

/// The refined parameters whose row and column of the normal matrix RJAC (upper triangle,
/// n parameters) are zero: their derivative vanished at every observation. In increasing order.
std::vector<std::int32_t> Parameters_Without_Derivative(const Lsq_Work_Type& lsq, std::int32_t n);

/// Says in the listing and on the screen, naming each of `params`, that its derivative is
/// zero at its starting value: the cycles cannot shift it from there.
void Report_Zero_Derivatives(const Messages_Type& messages, const Codes_State_Type& codes,
                             std::span<const std::int32_t> params);

/// The second matrix of a joint refinement, M = sum_k w_k^2 A_k + R: the normal matrix as
/// the cycle builds it (H = sum_k w_k A_k + R, pattern k's terms A_k weighted by its share
/// w_k of the global chi-square, the restraint terms R once) with each pattern's terms
/// weighted once more by its share. The cycle closes a share after each pattern has added to
/// the store's matrix, and once more (weight 1) after the restraints; the covariance of the
/// solution is then H^-1 M H^-1 (Joint_Covariance), which a single pattern (w = 1, M = H)
/// does not need.
struct Weighted_Shares_Type {
  std::int32_t N = 0;
  bool Needed = false;       ///< some pattern's share is not 1: the covariance takes M
  std::vector<double> M;     ///< N x N upper triangle, element (k, l) at (k - 1) + N (l - 1)
  std::vector<float> Seen;   ///< the store's upper triangle when the last share was closed
};

/// Starts the shares of a cycle of n parameters whose store matrix was just cleared: M and
/// the matrix seen are zero. Nothing is kept when `needed` is false.
void Begin_Shares(Weighted_Shares_Type& shares, std::int32_t n, bool needed);

/// Adds to M, weighted by `weight`, what the store's matrix `rjac` (upper triangle, leading
/// dimension ld) gained since the last share was closed.
void Close_Share(Weighted_Shares_Type& shares, const float* rjac, std::int64_t ld, double weight);

/// Turns the inverse `x` of the normal matrix (n x n, both triangles, leading dimension ld)
/// into the covariance x M x of a joint refinement, M the upper triangle of order n of
/// `m` (leading dimension n). In double precision, rounded once; symmetric.
void Joint_Covariance(float* x, std::int64_t ld, std::int32_t n, std::span<const double> m);

/// How the cycle's solution ended.
enum class Solution_Status {
  Solved,        ///< RJAC holds the scaled covariance matrix and VX the damped shifts
  Bad_Diagonal,  ///< a diagonal element below 1.0e-30: the cycle ends abnormally
  Singular,      ///< a pivot below 1.0e-40: the program is to stop
};

/// The cycle's solution of RJAC and VX (store arrays) for n = N_REFINED parameters with the
/// cycle's chi-square s: makes the matrix symmetric from its upper triangle, tests the
/// diagonal, solves, scales the covariance by max(1, s) and damps the shifts that change
/// sign against prev_shift (n entries, read and written). A failure writes its listing line
/// and messages; the caller ends the cycle (Bad_Diagonal) or stops the program (Singular).
/// With `shares` that are needed (a joint refinement whose patterns share the chi-square),
/// the covariance is the inverse x M x of Joint_Covariance, scaled by max(1, s) in the same way.
///
/// Parameters held at the edge of their ranges (RANGE_HOLDS) whose solved shift would carry
/// them outside again are left out: the equations are solved once more without them, so
/// that the other parameters take the shifts they have with those held where they are. A
/// held parameter gets no shift, no covariance with the others, and the variance of the
/// solution with all parameters in. HELD_PARAMETERS names them.
///
/// LSQ_Singular_In_Effect of `main_state` tells how near singular the matrix of the solution
/// that gave the shifts came.
Solution_Status Solve_Cycle_Equations(Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                                      const Codes_State_Type& codes, Main_State_Type& main_state, std::int32_t n,
                                      float s, std::span<float> prev_shift,
                                      const Weighted_Shares_Type* shares = nullptr);

}  // namespace ks
