// superspace_groups.cpp
// The superspace records, the module's error state and the modulation vectors of a phase.
#include "refinement/superspace/superspace_groups.hpp"

#include <algorithm>

#include "library/text/fixed_text.hpp"

namespace ks {

void Allocate_Modulation_Vectors(std::int32_t n_vectors, std::int32_t n_qcoeff, MODULATION_VECTORS_TYPE& rec) {
  rec = MODULATION_VECTORS_TYPE{};
  rec.Num_Vectors = n_vectors;
  rec.Num_Q_Coeff = n_qcoeff;
  const std::int32_t nv = std::max(n_vectors, 0);
  rec.Vectors = orvl::Real_Matrix_Type(3, nv, 0.0F);
  rec.Sintl_Max.assign(static_cast<std::size_t>(nv), 0.5F);
  rec.Nharm.assign(static_cast<std::size_t>(nv), 1);
  rec.Q_Coeff = orvl::Int_Matrix_Type(nv, n_qcoeff, 1);
}

}  // namespace ks
