// kestrane_params_phases.cpp
// Copying a phase into a new phase slot, its atoms appended after the last atom of
// the model, and the readings of a phase's tables (phase_tables.hpp).
#include <algorithm>
#include <cstdlib>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/release_limits.hpp"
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
void Append_Phase_Atoms(Model_Type& model, std::int64_t b, std::int64_t t) {
  if (t == b) return;  // the source phase and the phases after it hold no atoms
  Append_Atoms(&model.Atom_Data_Set(1), b, t);
  for (std::int32_t j = 1; j <= NAT_P; ++j) Append_Atoms(&model.ATOM_PARAMS(1, j), b, t);
  for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern)
    for (std::int32_t j = 1; j <= 2; ++j) Append_Atoms(&model.Atom_Pattern_Items(1, j, pattern), b, t);
}

/// Copies slot n of every fixed per-phase table into slot m.
void Copy_Fixed_Phase_Slot(Model_Type& model, const Messages_Type& messages, std::int32_t n, std::int32_t m) {
  model.Phase_Data_Set(m) = model.Phase_Data_Set(n);
  model.NATM(m) = model.NATM(n);
  for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern)
    model.Phase_Pattern_Data(m, pattern) = model.Phase_Pattern_Data(n, pattern);
  orvl::Parallel_Loop_Errors kvec_errors, phase_errors;
#pragma omp parallel for schedule(static)
  for (std::int32_t c = 1; c <= 3; ++c)
    kvec_errors.Run(c, [&] {
      for (std::int32_t v = 1; v <= N_EQ; ++v) model.KVEC_PARAMS(m, v, c) = model.KVEC_PARAMS(n, v, c);
    });
  Rethrow_Loop_Error(messages, kvec_errors);
#pragma omp parallel for schedule(static)
  for (std::int32_t pattern = 1; pattern <= NPATT; ++pattern)
    phase_errors.Run(pattern, [&] {
      for (std::int32_t k = 1; k <= MPAR; ++k) model.PHASE_PARAMS(m, k, pattern) = model.PHASE_PARAMS(n, k, pattern);
    });
  Rethrow_Loop_Error(messages, phase_errors);
}

}  // namespace

bool COPY_PHASE(Model_Type& model_record, const Messages_Type& messages, std::int32_t n) {
  Model_Type& model = model_record;
  if (model.NPHASE > NPHT - 1) {
    WRITE_MESSAGE(messages, " => Error copying the Phase. You already have the maximum number of phases allowed!");
    return false;
  }
  if (n < 1 || n > model.NPHASE) {
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i0)", " => Error copying the Phase. There is no Phase #", n));
    return false;
  }
  std::int64_t t = 0;  // atoms of the model
  std::int64_t b = 0;  // atoms before the source phase
  bool counts_valid = true;
  for (std::int32_t k = 1; k <= model.NPHASE; ++k) {
    counts_valid = counts_valid && model.NATM(k) >= 0;
    t += model.NATM(k);
    if (k < n) b += model.NATM(k);
  }
  if (!counts_valid) {
    WRITE_MESSAGE(messages, " => Error copying the Phase. The numbers of atoms of the phases are wrong!");
    return false;
  }
  if (t + model.NATM(n) > NATS) {
    WRITE_MESSAGE(messages, " => Error copying the Phase. The maximum number of atoms allowed was superada!");
    return false;
  }
  Copy_Fixed_Phase_Slot(model_record, messages, n, model.NPHASE + 1);
  Append_Phase_Atoms(model, b, t);
  return true;
}

}  // namespace ks

namespace ks {

std::string Phase_Lattice_Letter(const Phase_Data_Type& d) {
  if (!d.Space_Group.Lattice_Letter.empty() && d.Space_Group.Lattice_Letter != " ") return d.Space_Group.Lattice_Letter;
  return orvl::Adjust_Left(d.Space_Group_Symbol).substr(0, 1);
}

orvl::Real_Vector_3 Propagation_Vector(const Model_Type& model, std::int32_t phase, std::int32_t k) {
  return {model.KVEC_PARAMS(phase, k, 1).Value, model.KVEC_PARAMS(phase, k, 2).Value,
          model.KVEC_PARAMS(phase, k, 3).Value};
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

bool Computes_Bond_Valences(const Phase_Data_Type& d) {
  return Computes_Distances(d.Items.Jdi) && orvl::Strip_Text(d.Bond_Valence) == Bond_Valence_Word;
}

}  // namespace ks
