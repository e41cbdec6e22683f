// cell_metrics_internal.hpp
// Helpers shared by the sources of the cell module and not part of its
// interface: the error setter and the derivation of cells from metrics.
#pragma once
#include <string>
#include <string_view>

#include "library/metrics/cell_metrics.hpp"

namespace orvl::cell_detail {

/// Lengths sqrt(G(i,i)) and the angles of a metric tensor.
void Lengths_And_Angles_From_Metric(const Cell_Matrix& g, Cell_Vector& lengths, Cell_Vector& angles);
/// Lengths and angles of three Cartesian basis vectors.
void Lengths_And_Angles_From_Vectors(const Cell_Vector& a, const Cell_Vector& b, const Cell_Vector& c,
                                     Cell_Vector& lengths, Cell_Vector& angles);
/// A derived cell: frame "CA", no standard deviations.
void Set_Default_Cell(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Type& cell);

/// `s` without trailing blanks, in upper case.
std::string Trim_Text_Upper(std::string_view s);

}  // namespace orvl::cell_detail
