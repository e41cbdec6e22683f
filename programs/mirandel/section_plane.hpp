// section_plane.hpp
// The general plane of the map view through three points given in fractional coordinates:
// its normal, angles, offset and square box, and the dialog that asks for the points.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

enum class Plane_Result { Shown, Perpendicular_To_Z, Not_A_Plane };

/// The three numbers of a point field; empty unless it holds exactly three.
std::optional<std::array<float, 3>> Point_Of_Text(const std::string& text);
/// Sets the plane through the points (fractional) with a square of twice `radius` around
/// them; leaves the plane unshown and tells why when the points do not need or make one.
Plane_Result Set_Plane_Through_Points(Mirandel_Type& m, const std::array<std::array<float, 3>, 3>& points, float radius);
/// "Defining a Plane": dialog 101, then the plane and a redraw.
void Define_Plane(Mirandel_Type& m);

}  // namespace mv
