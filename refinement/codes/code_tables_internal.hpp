// code_tables_internal.hpp
// Where the rows of a phase lie in the code tables of the store: its atoms in the shared
// atom table, its propagation vectors and its magnetic-domain record, each bounded by the
// size of its table. Shared by the sources of this area, not part of its interface.
#pragma once
#include <algorithm>
#include <cstdint>

#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks::code_tables {

/// First atom row of phase p minus one.
inline std::int32_t Atom_Base(const Model_Type& model, std::int32_t p) {
  std::int32_t b = 0;
  for (std::int32_t k = 1; k < p; ++k) b += model.NATM(k);
  return b;
}

/// Atoms of phase p that lie within the atom table.
inline std::int32_t Phase_Atoms(const Model_Type& model, std::int32_t p) {
  return std::max(0, std::min(model.NATM(p), NATS - Atom_Base(model, p)));
}

/// Propagation vectors of phase p within the vector table.
inline std::int32_t Phase_Kvecs(const Model_Type& model, std::int32_t p) {
  return std::max(0, std::min(model.Phase_Data_Set(p).Items.Nvk, N_EQ));
}

/// The magnetic-domain record of phase p, or none.
inline const Magdom_Record_Type* Domain_Record(const Model_Type& model, std::int32_t p) {
  const std::int32_t r = model.Phase_Data_Set(p).Items.Magdom_Set;
  return r >= 1 && r <= N_MAGDOM_RECORDS ? &model.MAGDOM_PARAMS(r) : nullptr;
}
inline Magdom_Record_Type* Domain_Record(Model_Type& model, std::int32_t p) {
  return const_cast<Magdom_Record_Type*>(Domain_Record(static_cast<const Model_Type&>(model), p));
}

/// Domains of a record within its arrays.
inline std::int32_t Domain_Count(const Magdom_Record_Type& d) {
  return std::max(0, std::min(d.N_Domains, N_MAGDOM_DOMAINS));
}

}  // namespace ks::code_tables
