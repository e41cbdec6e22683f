// orbital_models.hpp
// Form factors of the scattering density of one orbital of order l: a p-orbital ("DIPO"),
// a d-orbital ("QUAD") or an f-orbital ("HXAP"), a combination of the 2l+1 real harmonics
// of order l with refinable amplitudes and phases times a radial function, with the
// derivatives with respect to every model slot; with the record of what a form-factor
// model reads of its atom.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "library/reflections/harmonics.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// 4π in single precision.
inline constexpr float FOUR_PI = 12.566370614359172f;
/// Degrees to radians in single precision.
inline constexpr float DEG_TO_RAD = 0.017453292f;

/// What a magnetic form-factor model reads of one atom: its parameter slots (the model may
/// write its phases back, reduced modulo 360) and their refinement codes, slot s at index
/// s - 1; its form-factor label; the six integers of its local-frame record; and the
/// magnetic species of the pattern (minus the atom's stored scattering index).
struct Model_Atom_Type {
  std::array<float, NAT_P> Par{};
  std::array<std::int32_t, NAT_P> Code{};
  std::string Label;                      ///< form-factor label (the atom's type), 4 characters
  std::string Name;                       ///< the atom's label, 6 characters
  std::array<std::int32_t, 6> Frame{};    ///< radial powers / radial model of the local-frame record
  std::int32_t Mag_Species = 0;

  float& P(std::int32_t slot) { return Par[static_cast<std::size_t>(slot - 1)]; }
  float P(std::int32_t slot) const { return Par[static_cast<std::size_t>(slot - 1)]; }
  std::int32_t C(std::int32_t slot) const { return Code[static_cast<std::size_t>(slot - 1)]; }
};

/// What the models need of the run besides the atom: the message writer (an invalid
/// hydrogen-like radial function is a fatal input error) and the species slots of the
/// pattern (the tabulated radial integrals).
struct Model_Context_Type {
  const Messages_Type& Messages;
  const Species_Slots_Type& Slots;
};

/// The form factor F (before the magnetic scattering constant) of an orbital of order l
/// (1, 2 or 3) in the direction uQ of the atom's local frame, Fim = 0, and, when dF holds
/// NAT_P entries, dF/dslot in dF[slot - 1] (dFim, when it holds NAT_P entries, zero). The
/// phases of the atom are reduced modulo 360 and written back. All amplitudes zero: the
/// message "Zero norm of an orbital, nothing is calculated", and every result 0.
void ORBITAL_FORM_FACTOR(std::int32_t l, const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                         const orvl::Harmonic_Vector& uQ, float& F, float& Fim, std::span<float> dF = {},
                         std::span<float> dFim = {});

void DIPO_FORM_FACTOR(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                      const orvl::Harmonic_Vector& uQ, float& F, float& Fim, std::span<float> dF = {},
                      std::span<float> dFim = {});
void QUAD_FORM_FACTOR(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                      const orvl::Harmonic_Vector& uQ, float& F, float& Fim, std::span<float> dF = {},
                      std::span<float> dFim = {});
void HXAP_FORM_FACTOR(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                      const orvl::Harmonic_Vector& uQ, float& F, float& Fim, std::span<float> dF = {},
                      std::span<float> dFim = {});

/// Slot of the amplitude and of the phase (0 for component 1, which has none) of orbital
/// component k, and the slot of the radial parameter, of a model of order l.
std::int32_t Amplitude_Slot(std::int32_t k);
std::int32_t Phase_Slot_Of(std::int32_t k);
std::int32_t Zeff_Slot(std::int32_t l);

/// A phase in degrees reduced modulo 360, keeping its sign (370 → 10, −370 → −10).
float Reduce_Phase(float degrees);

}  // namespace ks
