// cell_parameters_range.hpp
// The physical range of cell parameters (and of the wavelengths that divide by them) that
// the readers of structure, instruction and control files accept, with the text that names
// what lies outside it. Part of the cell module (cell_metrics.cpp).
#pragma once
#include <cstddef>
#include <string>

#include "library/metrics/cell_metrics.hpp"

namespace orvl {

/// The longest cell edge a reader takes, in angstrom: beyond any crystal's cell, and far
/// enough below the single-precision limit that the metric and the volume stay finite.
inline constexpr float Max_Cell_Edge = 10000.0f;

/// The longest wavelength a reader takes, in angstrom.
inline constexpr float Max_Wavelength = 100.0f;

/// Cell angles below this, in degrees, stand for 90 (a cell line may leave them 0).
inline constexpr float Right_Angle_Below = 1.0e-5f;

/// Whether cell parameters describe a cell: every edge finite, above 0 and at most
/// Max_Cell_Edge; every angle finite, not below 0 and below 180 degrees (angles below
/// Right_Angle_Below stand for 90, as in Set_Cell_Metrics); and angles that close a cell of
/// positive volume. Empty when they do; otherwise what is wrong, naming the parameter ("cell edge b = -1 must be above
/// 0 and at most 10000 angstrom"), for the caller to put after the file and line; `parameter`,
/// when given, receives the faulty one (0 to 5 for a to gamma; alpha for angles that close no cell).
std::string Cell_Parameters_Fault(const Cell_Vector& lengths, const Cell_Vector& angles,
                                  std::size_t* parameter = nullptr);

}  // namespace orvl
