// structural_model.cpp
// How the structure of a phase is described in the refinement, as the phase listing
// states it in each pattern (integrated intensities as observations, crystal structure,
// layered structure, rigid bodies, symmetry-mode amplitudes), with the two actions that
// come with these statements: the strain switch of a phase observed through integrated
// intensities is cleared, and the coordinates of a layered structure along its stacking
// axis, given in angstroms, become fractions of the cell edge.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/numerics/geometry_3d.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/layered_phase.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/setup/phase_listing.hpp"
#include "refinement/setup/phase_listing_internal.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

using orvl::Fortran_Write;
using namespace phase_listing_detail;

namespace {

void Out(std::string_view text) { Setup_List_Line(text); }

/// `listing` to the listing, `summary` followed by the phase number to the summary.
void Listing_And_Summary(std::string_view listing, std::string_view summary, std::int32_t phase) {
  Out(listing);
  Setup_Write_Line(SETUP_SUMMARY_UNIT, Fortran_Write("(a,i3)", std::string(summary), phase));
}

constexpr std::string_view Layer_Texts[3] = {
    " => Layered structure along a: x-coordinates in Angstroms trasformed to fractional ",
    " => Layered structure along b: y-coordinates in Angstroms trasformed to fractional ",
    " => Layered structure along c: z-coordinates in Angstroms trasformed to fractional ",
};

void Rigid_Body_Block(std::int32_t phase) {
  Listing_And_Summary(" => Structural model: Rigid-Body refinement", " => Rigid-Body refinement for phase:", phase);
  WRITE_RIGID_BODY_BANNER(phase);
}

}  // namespace

namespace phase_listing_detail {

void Layered_To_Fractional(Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const std::int32_t axis = d.Items.Layer_Type;
  if (axis < 1 || axis > 3) return;
  const float length = Layer_Coordinate_Factors(d)[static_cast<std::size_t>(axis - 1)];
  const bool rigid = Model_Of(d.Items.Jbt) == Phase_Kind::Rigid_Body;
  const std::int32_t off = First_Atom(model, phase);
  const std::int32_t nat = std::clamp(model.NATM(phase), 0, NATS - std::clamp(off, 0, NATS));
  for (std::int32_t i = 1; i <= nat; ++i) {
    const std::int32_t a = off + i;
    // A rigid-body phase holds the origin of each body (X0, Y0, Z0) on the atom numbered 1
    // of the body.
    if (rigid && !HAS_INTEGER_SUFFIX(model.Atom_Data_Set(a).Label)) continue;
    model.ATOM_PARAMS(a, (rigid ? Atom_Slot::Rgb_Origin : Atom_Slot::X) - 1 + axis).Value /= length;
  }
}

}  // namespace phase_listing_detail

void ORTHONORMAL_FRAME(orvl::Real_Vector_3& u, orvl::Real_Vector_3& v, orvl::Real_Vector_3& w, std::int32_t& ierr) {
  const auto norm = [](const orvl::Real_Vector_3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); };
  const auto scale = [](orvl::Real_Vector_3& a, float f) {
    for (float& x : a) x /= f;
  };
  ierr = 1;
  const float nu = norm(u);
  if (nu < 1.0e-7f) return;
  scale(u, nu);
  w = orvl::Cross_ProductR(u, v);
  const float nw = norm(w);
  if (nw < 1.0e-7f) return;
  scale(w, nw);
  v = orvl::Cross_ProductR(w, u);
  ierr = 0;
}

void LIST_STRUCTURAL_MODEL(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  const Reflection_List irf = model.Phase_Pattern_Data(phase, pattern).Items.Irf;
  if (Is_Integrated_List(irf)) {
    Set_Size_Strain(it, Size_Strain::Models);
    Both(Fortran_Write("(a,i3)", " => Integrated intensities or Flipping Ratios as observations for phase:", phase));
    if (irf == Reflection_List::Integrated_Partial) Both("    Partial Structure Factors, Fp=A+iB, read from file");
  }
  if (it.Jbt == Phase_Kind::Crystal)
    Listing_And_Summary(" => Crystal Structure Refinement", " => Crystal Structure Refinement for phase:", phase);
  if (it.Layer_Type >= 1 && it.Layer_Type <= 3) {
    const std::string_view text = Layer_Texts[it.Layer_Type - 1];
    Listing_And_Summary(text, std::string(text) + "for phase:", phase);
  }
  if (Model_Of(it.Jbt) == Phase_Kind::Rigid_Body) Rigid_Body_Block(phase);
  if (it.Jbt == Phase_Kind::Symmetry_Modes)
    Listing_And_Summary(" => Structural model: Refinement in terms of amplitudes of symmetry modes",
                        " => Structural model: Refinement in terms of amplitudes of symmetry modes for phase:", phase);
  LIST_MAGNETIC_BANNERS(model, phase);
}

}  // namespace ks
