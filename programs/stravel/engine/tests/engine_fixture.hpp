// engine_fixture.hpp
// Models of the engine's tests, filled straight into the engine record: close-packed
// layers of one atom stacked as fcc, hcp or at random, and the scattering data of
// their atoms read from the installed data file.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "programs/stravel/engine/layer_engine.hpp"

namespace stravel::testing {

inline constexpr double Pi = 3.141592653589793;

/// A record whose console goes to `out`.
inline void Quiet(Layer_Engine_State& st, std::ostringstream& out) { st.console = &out; }

/// One fundamental layer holding one atom `name` at the origin, `types` layer types equal
/// to it, the hexagonal cell a, c, every transition allowed with the given probabilities
/// left to the caller; neutron scattering length `b` unless data are read from data.sfc.
inline void One_Atom_Layer(Layer_Engine_State& st, int32_t types, double a, double c, const char* name = "Cu") {
  st.cell_a = st.cell_b = a;
  st.cell_c = c;
  st.cell_gamma = 2.0 * Pi / 3.0;
  st.n_layer_types = types;
  st.n_unique_layers = 1;
  for (int32_t i = 1; i <= types; ++i) st.unique_layer(i) = 1;
  st.n_atoms(1) = 1;
  st.layer_symmetry(1) = NONE;
  st.atom_name(1, 1) = name;
  st.atom_number(1, 1) = 1;
  st.atom_pos(1, 1) = {0.0, 0.0, 0.0};
  st.atom_B(1, 1) = 0.0;
  st.atom_occ(1, 1) = 1.0;
  st.recursive_stacking = true;
  st.infinite_thickness = true;
  st.symmetry_code = 1;
  st.point_group = "-1          ";
  st.symmetry_tolerance = 0.01;
}

/// The model's one atom type as a neutron scatterer of length b (no data file read).
inline void Neutron_Scatterer(Layer_Engine_State& st, double b) {
  st.radiation = NEUTRON;
  st.n_atom_types = 1;
  st.type_name(1) = "CU  ";
  st.atom_type(1, 1) = 1;
  st.neutron_length(1) = b;
}

/// Reads the atom data of the model from the data file of the installation.
inline bool Read_Data_File(Layer_Engine_State& st) {
  std::ifstream file(STRAVEL_DATA_SFC);
  st.scattering_file_path = STRAVEL_DATA_SFC;
  return READ_SCATT_FILE(st, file);
}

/// Runs the set-up of a model whose fields are all filled (positions still fractional).
inline bool Set_Up(Layer_Engine_State& st) {
  if (!GET_G(st)) return false;
  RECIP_CONSTANTS(st);
  INIT_LAYER_TABLE(st);
  bool ok = true;
  OPTIMZ(st, ok);
  SCALE_LAYER_ATOMS(st);
  return ok;
}

/// fcc copper as ABC stacking of one close-packed layer (a = 3.615 cubic).
inline void Fcc_Model(Layer_Engine_State& st) {
  const double a = 3.615;
  One_Atom_Layer(st, 1, a / std::sqrt(2.0), a / std::sqrt(3.0));
  st.alpha(1, 1) = 1.0;
  st.stack_vector(1, 1) = {2.0 / 3.0, 1.0 / 3.0, 1.0};
}

/// fcc copper for X-rays of 1.5406 A, its data read and the set-up run; false on failure.
inline bool Xray_Fcc(Layer_Engine_State& st, std::ostringstream& out) {
  Fcc_Model(st);
  st.console = &out;
  st.wavelength = 1.5406;
  return Read_Data_File(st) && Set_Up(st);
}

/// hcp (a = 2.5, c = 4.0) as AB stacking of two layer types of the same layer.
inline void Hcp_Model(Layer_Engine_State& st) {
  One_Atom_Layer(st, 2, 2.5, 2.0);
  st.alpha(2, 1) = 1.0;
  st.alpha(1, 2) = 1.0;
  st.stack_vector(2, 1) = {2.0 / 3.0, 1.0 / 3.0, 1.0};
  st.stack_vector(1, 2) = {1.0 / 3.0, 2.0 / 3.0, 1.0};
}

/// The powder range in degrees of 2theta and the step in degrees of 2theta.
inline void Powder_Range(Layer_Engine_State& st, double from, double to, double step) {
  st.th2_min = from * st.DEG2RAD;
  st.th2_max = to * st.DEG2RAD;
  st.d_theta = 0.5 * step * st.DEG2RAD;
  st.n_points = static_cast<int32_t>((to - from) / step + 1.0);
}

/// 2theta (degrees) of the centre of spectrum bin i.
inline double Bin_Two_Theta(const Layer_Engine_State& st, int32_t i) {
  return (st.th2_min + (2 * i - 1) * st.d_theta) * st.RAD2DEG;
}

/// Sum of the spectrum over the bins whose centre lies within `half` degrees of t.
inline double Peak_Area(Layer_Engine_State& st, double t, double half) {
  double sum = 0.0;
  for (int32_t i = 1; i <= st.n_points; ++i)
    if (std::abs(Bin_Two_Theta(st, i) - t) <= half) sum += st.spectrum(i);
  return sum;
}

}  // namespace stravel::testing
