// constraints_listing.cpp
// The soft constraints of a phase as the run set-up lists them: the distance and angle
// constraints with the symmetry operation that brings the second (and third) atom to the
// position used, and the magnetic-moment constraints; in full on the listing, in brief on
// the summary.
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/setup/phase_listing.hpp"
#include "refinement/setup/phase_listing_internal.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

using orvl::Fortran_Write;
using namespace phase_listing_detail;

namespace {

void Out(const std::string& text) { Setup_List_Line(text); }
void Summary(const std::string& text) { Setup_Write_Line(SETUP_SUMMARY_UNIT, text); }

std::string Label(const std::string& label) { return orvl::Trim_Text(label); }

/// The operator line of symmetry code `code`: the entry of the cubic table for |code| up to
/// 24 (with the inversion, 24 further on, when the code is negative), else of the hexagonal
/// table (entry |code| - 24, or |code| - 12 with the inversion).
std::string Operator_Line(std::int32_t code, const std::array<float, 3>& t) {
  const std::int32_t a = std::abs(code);
  std::int32_t entry = 0;
  std::string_view text = "(  ?,  ?,  ?)";
  if (a >= 1 && a <= 24) {
    entry = code > 0 ? a : a + 24;
    text = orvl::Ref_Jones_Cubic[static_cast<std::size_t>(entry - 1)];
  } else if (a >= 25 && a <= 36) {
    entry = code > 0 ? a - 24 : a - 12;
    text = orvl::Ref_Jones_Hex[static_cast<std::size_t>(entry - 1)];
  }
  return Fortran_Write("(a,i2,a,a,a,3f8.4,a)", "     (", entry, ") ", text, " + {", t[0], t[1], t[2], "}");
}

constexpr std::string_view Operator_Heading = "    ITnum  Rotation part       Associated Translation";
constexpr std::string_view Symmetry_Note = "    (See output file *.OUT for symmetry details)";

void Section_Head(std::string_view text, std::int32_t phase) {
  const std::string head = Fortran_Write("(a,i3)", text, phase);
  Out("");
  Out(head);
  Out("");
  Summary(head);
}

void Distances(Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const std::int32_t n = std::min<std::int32_t>(d.Items.Dis, NCONST);
  Section_Head(" => Constraints on distances for phase", phase);
  for (std::int32_t j = 0; j < n; ++j) {
    const Soft_Distance_Type& c = d.Soft_Distance[static_cast<std::size_t>(j)];
    const std::string line = Fortran_Write("(a,a,a,a,a,f9.5,a,f9.5)", "    Distance between ", Label(c.Label[0]), " and ",
                                           Label(c.Label[1]), " is ", c.Distance, " with standard error: ", c.Sigma);
    Out(line);
    Out(" -> The following operation will be applied to the second atom:");
    Out(std::string(Operator_Heading));
    Out(Operator_Line(c.ITnum, c.Translation));
    Summary(line);
  }
  Summary(std::string(Symmetry_Note));
}

void Angles(Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const std::int32_t n = std::min<std::int32_t>(d.Items.Ang, NCONST);
  Section_Head(" => Constraints on angles for phase", phase);
  for (std::int32_t j = 0; j < n; ++j) {
    const Soft_Angle_Type& c = d.Soft_Angle[static_cast<std::size_t>(j)];
    const std::string line =
        Fortran_Write("(a,a,a,a,a,a,a,f9.5,a,f9.5)", "    Angle between atoms ", Label(c.Label[0]), ", ",
                      Label(c.Label[1]), " and ", Label(c.Label[2]), " is ", c.Angle, " with standard error: ", c.Sigma);
    Out(line);
    Out(" -> The following operation will be applied to the second and third atoms:");
    Out(std::string(Operator_Heading));
    Out(Operator_Line(c.ITnum[0], c.Translation[0]));
    Out(Operator_Line(c.ITnum[1], c.Translation[1]));
    Summary(line);
  }
  Summary(std::string(Symmetry_Note));
}

void Moments(Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const std::int32_t n = std::min<std::int32_t>(d.Items.Mom, NCONST);
  Both(Fortran_Write("(a,i3)", " => Constraints on magnetic moments for phase", phase));
  for (std::int32_t j = 0; j < n; ++j) {
    const Soft_Moment_Type& c = d.Soft_Moment[static_cast<std::size_t>(j)];
    Both(Fortran_Write("(a,a,a,f7.3,a,f9.5)", "    Moment of ", Label(c.Label), " is ", c.Moment,
                       " with standard error: ", c.Sigma));
    Both("");
  }
}

}  // namespace

void LIST_SOFT_CONSTRAINTS(Model_Type& model, std::int32_t phase) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  if (it.Dis > 0) Distances(model, phase);
  if (it.Ang > 0) Angles(model, phase);
  if (it.Mom > 0) Moments(model, phase);
}

// The propagation vectors of the phase are not listed yet; its soft constraints are.
void WRITE_PHASE_CONSTRAINTS(Model_Type& model, std::int32_t phase) {
  LIST_PROPAGATION_VECTORS(model, phase);
  LIST_SOFT_CONSTRAINTS(model, phase);
}

}  // namespace ks
