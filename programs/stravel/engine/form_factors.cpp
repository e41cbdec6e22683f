// form_factors.cpp
// The complex scattering amplitude of every layer type at one reciprocal-space point,
// from the per-atom in-plane phases of the current rod and the l-dependent part.
#include <cmath>

#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

// Sums the atoms of each unique layer by atom type, weights each sum with that type's scattering
// factor, and copies the result to the layer types that share the layer. Only the l part of an
// atom's phase is added here, so st.hk_phase must already hold the values for the current h and k.
// The result goes to f, and the state record is only read.
void LAYER_FORM_FACTORS(Layer_Engine_State& st, Layer_Vector& f, double Q2, double l) {
  // PNTINT takes sin(theta) as wavelength * sqrt(Q2) / 2, so Q2 / 4 is (sin(theta) / wavelength)
  // squared, the variable of the exponentials below.
  const double s2 = Q2 * 0.25;
  std::array<double, Max_Atom_Types + 1> f0{};
  for (int32_t t = 1; t <= st.n_atom_types; ++t) {
    const auto& c = st.xray_coeff(t);
    const double fx = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
                      c[6] * std::exp(-c[7] * s2) + c[8];
    switch (st.radiation) {
      case X_RAY: f0[static_cast<size_t>(t)] = fx; break;
      case ELECTRON: f0[static_cast<size_t>(t)] = (st.electron_Z(t) - fx) * 0.023934 / s2; break;
      case NEUTRON: f0[static_cast<size_t>(t)] = st.neutron_length(t); break;
      default: break;
    }
  }
  std::array<Complex, Max_Layer_Types + 1> layer_value{};
  for (int32_t u = 1; u <= st.n_unique_layers; ++u) {
    std::array<Complex, Max_Atom_Types + 1> sum{};
    const bool centro = st.layer_symmetry(u) == CENTROSYMMETRIC;
    // With one B for the whole layer the damping is a common factor: it is left out of the atom
    // loop and applied once after it, from atom 1.
    const bool single = st.single_B(u);
    for (int32_t j = 1; j <= st.n_atoms(u); ++j) {
      const double phi = st.atom_pos(j, u)[2] * l + st.hk_phase(j, u);
      const double D = single ? 1.0 : std::exp(-st.atom_B(j, u) * s2);
      const double w = st.atom_occ(j, u) * D;
      Complex& s = sum[static_cast<size_t>(st.atom_type(j, u))];
      // A centrosymmetric layer lists one atom of each inversion pair. The sines of a pair cancel
      // and the cosines add, so only the cosine is summed here and the total is doubled later.
      s += centro ? Complex(w * std::cos(phi), 0.0) : Complex(w * std::cos(phi), w * std::sin(phi));
    }
    Complex v = 0.0;
    for (int32_t t = 1; t <= st.n_atom_types; ++t) v += f0[static_cast<size_t>(t)] * sum[static_cast<size_t>(t)];
    if (centro) v *= 2.0;
    // The atom count is tested because an empty layer has no atom 1 to take B from; its value
    // stays zero.
    if (single && st.n_atoms(u) > 0) v *= std::exp(-st.atom_B(1, u) * s2);
    layer_value[static_cast<size_t>(u)] = v;
  }
  for (int32_t i = 1; i <= st.n_layer_types; ++i) f(i) = layer_value[static_cast<size_t>(st.unique_layer(i))];
}

}  // namespace stravel
