// optimization_lsq_state.cpp
// The module state shared by every fit of the least-squares module.
#include "library/optimisation/optimization_lsq.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

void Allocate_LSQ_Matrices() {
  if (LSQ_Curvature_Matrix.Rows != LSQ_Capacity) LSQ_Curvature_Matrix = Real_Matrix_Type(LSQ_Capacity, LSQ_Capacity);
  if (LSQ_Correlation_Matrix.Rows != LSQ_Capacity)
    LSQ_Correlation_Matrix = Real_Matrix_Type(LSQ_Capacity, LSQ_Capacity);
}

}  // namespace orvl
