// magnetic_results.hpp
// The magnetic part of the cycle listing: the moment descriptions of a magnetic phase and
// the helpers that turn its moment parameters into moments along the cell axes, Cartesian
// moduli and their standard deviations.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/results_state.hpp"

namespace ks {

/// How the atoms of a magnetic phase give their moments.
enum class Magnetic_Description : std::int32_t { Cartesian, Spherical, Helical, Basis, Conical };

/// Cartesian vector of a moment given along the unit vectors of a, b, c.
std::array<float, 3> Cartesian_Of_Axes(const orvl::Cell_Type& cell, const std::array<float, 3>& m);

/// Modulus of a moment along the unit cell vectors and its standard deviation from the
/// covariance of its components; the gradient takes the cosines of alpha, beta, gamma.
struct Moment_Modulus_Type {
  float M = 0.0f;
  float Sigma = 0.0f;
  bool Negative_Form = false;  ///< the quadratic form was negative (its magnitude was taken)
};
Moment_Modulus_Type Moment_Modulus(const orvl::Cell_Type& cell, const std::array<float, 3>& cos_angles,
                                   const std::array<float, 3>& m,
                                   const std::array<std::array<float, 3>, 3>& covariance);

/// A moment given by its magnitude and the angles Phi and Theta (degrees) of its Cartesian
/// direction, as components along the unit cell vectors with their standard deviations
/// propagated through the covariance of (Mom, Phi, Theta).
struct Spherical_Axes_Type {
  std::array<float, 3> M{};
  std::array<float, 3> Sigma{};
};
Spherical_Axes_Type Spherical_To_Axes(const orvl::Cell_Type& cell, float mom, float phi, float theta,
                                      const std::array<std::array<float, 3>, 3>& covariance);

/// Magnetization of the unit cell: the sum over the magnetic atoms and the operators of
/// occ R m, with the variance sum 3 (occ R s)^2 per component, and the modulus of its
/// Cartesian vector with its deviation.
struct Magnetization_Type {
  std::array<float, 3> M{};
  std::array<float, 3> Sigma{};
  float Modulus = 0.0f;
  float Modulus_Sigma = 0.0f;
};
Magnetization_Type Cell_Magnetization(const orvl::Cell_Type& cell, const std::vector<orvl::Int_Matrix_3x3>& ops,
                                      const std::vector<std::array<float, 3>>& moments,
                                      const std::vector<std::array<float, 3>>& sigmas, const std::vector<float>& occ);

/// The moment restraints of phase g in this cycle and, in the final cycle of a phase given
/// by a magnetic space group, the magnetization of its cell.
void MAGNETIC_RESTRAINTS_AND_MAGNETIZATION(const Model_Type& model, Cycle_State_Type& cycle,
                                           const Results_State_Type& results, std::int32_t phase, bool listed,
                                           bool final, Magnetic_Description d);

/// Header of the helical, basis-function and conical descriptions of phase g.
void Write_Moment_Description_Header(const Model_Type& model, std::int32_t phase, Magnetic_Description d, bool listed,
                                     bool final);
/// Lines of one atom in those descriptions, from the shifts and deviations of its moment
/// columns (indexed by column); `first_atom`: the atom is atom 1 of its phase (cones list
/// their axis there).
void Write_Moment_Description_Atom(Model_Type& model, std::int32_t atom, bool first_atom, Magnetic_Description d,
                                   const std::array<float, 16>& shift, const std::array<float, 16>& sigma,
                                   bool listed, bool final);

}  // namespace ks
