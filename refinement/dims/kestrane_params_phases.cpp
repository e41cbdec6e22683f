// kestrane_params_phases.cpp
// Copying a phase into a new phase slot, its atoms appended after the last atom of
// the model.
#include <algorithm>
#include <cstdlib>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

/// Positions t+1..NATS of one atom column receive positions b+1..b+NATS-t. The ranges
/// overlap when the source phase is the last one; copying from the end keeps the
/// source positions intact while the destination fills.
template <class T>
void Append_Atoms(T* column, std::int64_t b, std::int64_t t) {
  std::copy_backward(column + b, column + b + (NATS - t), column + NATS);
}

/// Copies the atoms of the source phase (after the b atoms before it) behind the t atoms
/// of the model in every atom table.
void Append_Phase_Atoms(Store_Type& store, std::int64_t b, std::int64_t t) {
  if (t == b) return;  // the source phase and the phases after it hold no atoms
  Append_Atoms(&store.Atom_Data_Set(1), b, t);
  for (std::int32_t j = 1; j <= NAT_P; ++j) Append_Atoms(&store.ATOM_PARAMS(1, j), b, t);
  for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern)
    for (std::int32_t j = 1; j <= 2; ++j) Append_Atoms(&store.Atom_Pattern_Items(1, j, pattern), b, t);
}

/// Copies slot n of every fixed per-phase table into slot m.
void Copy_Fixed_Phase_Slot(Store_Type& store, Messages_Type& messages, std::int32_t n, std::int32_t m) {
  store.Phase_Data_Set(m) = store.Phase_Data_Set(n);
  store.NATM(m) = store.NATM(n);
  for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern)
    store.Phase_Pattern_Data(m, pattern) = store.Phase_Pattern_Data(n, pattern);
  orvl::Parallel_Loop_Errors kvec_errors, phase_errors;
#pragma omp parallel for schedule(static)
  for (std::int32_t c = 1; c <= 3; ++c)
    kvec_errors.Run(c, [&] {
      for (std::int32_t v = 1; v <= N_EQ; ++v) store.KVEC_PARAMS(m, v, c) = store.KVEC_PARAMS(n, v, c);
    });
  Rethrow_Loop_Error(messages, kvec_errors);
#pragma omp parallel for schedule(static)
  for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern)
    phase_errors.Run(pattern, [&] {
      for (std::int32_t k = 1; k <= MPAR; ++k) store.PHASE_PARAMS(m, k, pattern) = store.PHASE_PARAMS(n, k, pattern);
    });
  Rethrow_Loop_Error(messages, phase_errors);
}

}  // namespace

bool COPY_PHASE(Run_Type& run, std::int32_t n) {
  Store_Type& store = run.Store;
  if (store.NPHASE > NPHT - 1) {
    WRITE_MESSAGE(run.Messages, " => Error copying the Phase. You already have the maximum number of phases allowed!");
    return false;
  }
  if (n < 1 || n > store.NPHASE) {
    WRITE_MESSAGE(run.Messages, orvl::Fortran_Write("(a,i0)", " => Error copying the Phase. There is no Phase #", n));
    return false;
  }
  std::int64_t t = 0;  // atoms of the model
  std::int64_t b = 0;  // atoms before the source phase
  bool counts_valid = true;
  for (std::int32_t k = 1; k <= store.NPHASE; ++k) {
    counts_valid = counts_valid && store.NATM(k) >= 0;
    t += store.NATM(k);
    if (k < n) b += store.NATM(k);
  }
  if (!counts_valid) {
    WRITE_MESSAGE(run.Messages, " => Error copying the Phase. The numbers of atoms of the phases are wrong!");
    return false;
  }
  if (t + store.NATM(n) > NATS) {
    WRITE_MESSAGE(run.Messages, " => Error copying the Phase. The maximum number of atoms allowed was superada!");
    return false;
  }
  Copy_Fixed_Phase_Slot(run.Store, run.Messages, n, store.NPHASE + 1);
  Append_Phase_Atoms(store, b, t);
  return true;
}

}  // namespace ks

namespace ks {

std::string Phase_Lattice_Letter(const Phase_Data_Type& d) {
  if (!d.Space_Group.Lattice_Letter.empty() && d.Space_Group.Lattice_Letter != " ") return d.Space_Group.Lattice_Letter;
  return orvl::Adjust_Left(d.Space_Group_Symbol).substr(0, 1);
}

orvl::Real_Vector_3 Propagation_Vector(const Store_Type& store, std::int32_t phase, std::int32_t k) {
  return {store.KVEC_PARAMS(phase, k, 1).Value, store.KVEC_PARAMS(phase, k, 2).Value,
          store.KVEC_PARAMS(phase, k, 3).Value};
}

}  // namespace ks

namespace ks {

orvl::Int_Matrix_3x3 Reference_Rotation(std::int32_t code) {
  const std::int32_t a = std::abs(code);
  if (a < 1 || a > static_cast<std::int32_t>(orvl::Ref_Rotations.size())) return {};
  orvl::Int_Matrix_3x3 m = orvl::Ref_Rotations[static_cast<std::size_t>(a - 1)];
  if (code < 0)
    for (auto& row : m)
      for (auto& v : row) v = -v;
  return m;
}

orvl::Int_Matrix_3x3 Magnetic_Matrix(const Phase_Data_Type& d, std::int32_t j, std::int32_t k) {
  return Reference_Rotation(d.Operator_Matrices[0][static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(k - 1)].I);
}

orvl::Sym_Op_Type Table_Operator(const Phase_Data_Type& d, std::int32_t i) {
  const auto u = static_cast<std::size_t>(i - 1);
  return {Reference_Rotation(d.Operator_Items[0][u].I),
          {d.Operator_Vectors[u].R, d.Operator_Vectors[u + N_EQ].R, d.Operator_Vectors[u + 2 * N_EQ].R}};
}

}  // namespace ks
