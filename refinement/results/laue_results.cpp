// laue_results.cpp
// The global parameters of a set of single-crystal or Laue intensities after a cycle: the
// incident spectrum, the absorption correction and the detector efficiency of a Laue
// pattern; a monochromatic multiphasic single-crystal set has none.
#include <algorithm>
#include <array>

#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/results/global_sections.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

constexpr std::int32_t Spectrum = Global_Slot::Laue_Spectrum;  // slot 40: point j is slot 40 + j

// The argument order is pattern then slot, the reverse of GLOBAL_PARAMS, which is indexed by slot
// first.
float V(Model_Type& model, std::int32_t p, std::int32_t k) { return model.GLOBAL_PARAMS(k, p).Value; }

/// The " Values: ", " Shifts: " and " Sigmas: " lines of the six slots from `first`.
void Three_Rows(Model_Type& model, std::int32_t p, const Global_Work_Type& w, std::int32_t first) {
  // Values come from the model while shifts and sigmas come from the work arrays, all three
  // indexed by the same global slot, so the six slots must be consecutive.
  std::array<float, 6> v{}, d{}, s{};
  for (std::int32_t j = 0; j < 6; ++j) {
    v[j] = V(model, p, first + j);
    d[j] = w.Shift[first + j];
    s[j] = w.Sigma[first + j];
  }
  orvl::Unit_Write(Out_Unit, "(A,6F12.5)", " Values: ", v);
  orvl::Unit_Write(Out_Unit, "(A,6F12.5)", " Shifts: ", d);
  orvl::Unit_Write(Out_Unit, "(A,6F12.5)", " Sigmas: ", s);
}

/// Two blocks of three rows, each after an empty line.
void Two_Blocks(Model_Type& model, std::int32_t p, const Global_Work_Type& w, std::int32_t first) {
  // Together the blocks cover twelve consecutive slots: a first slot s gives s to s + 5, then s +
  // 6 to s + 11.
  for (std::int32_t b : {first, first + 6}) {
    orvl::Write_Record(Out_Unit, "");
    Three_Rows(model, p, w, b);
  }
}

// Inc_Spect is both a switch and a count. 0 and 2 write nothing, 1 selects the Chebychev list, and
// other values are taken as the number of histogram points.
void Incident_Spectrum(Model_Type& model, std::int32_t p, const Global_Work_Type& w, bool final) {
  const std::int32_t inc = model.Pattern_Data_Set(p).Items.Inc_Spect;
  if (inc == 0 || inc == 2) return;
  if (inc == 1) {
    const char* head = " => Chebychev coefficients for modelling the incident spectrum (up to 60 values) ";
    orvl::Write_Record(Out_Unit, head);
    // The loop always covers slots 41 to 100, whether or not a coefficient is in use.
    for (std::int32_t k = Spectrum + 1; k <= Spectrum + 60; ++k)
      orvl::Unit_Write(Out_Unit, "(TR1,3F12.5,/)", V(model, p, k), w.Shift[k], w.Sigma[k]);
    // The summary repeats the list after the last cycle only, and leaves out the shifts.
    if (!final) return;
    orvl::Write_Record(Sum_Unit, head);
    for (std::int32_t k = Spectrum + 1; k <= Spectrum + 60; ++k)
      orvl::Unit_Write(Sum_Unit, "(TR1,2F12.5,/)", V(model, p, k), w.Sigma[k]);
    return;
  }
  const char* head1 = " =>  Histogram coefficients for interpolating the incident spectrum ";
  const char* head2 = "    Wavelength       Flux          Shift          Sigma ";
  // The reader holds at most this many histogram points; a negative count has none.
  const std::int32_t n = std::clamp(inc, 0, std::min(NGL - Spectrum, IBACP));
  // The wavelengths of the histogram are kept in the background positions of the pattern, counted
  // from 1 so that entry j belongs to slot 40 + j.
  const auto& lambda = model.Pattern_Data_Set(p).Background_Position;
  orvl::Unit_Write(Out_Unit, "(A,/,A)", head1, head2);
  for (std::int32_t j = 1; j <= n; ++j)
    orvl::Unit_Write(Out_Unit, "(4F15.5)", lambda[static_cast<std::size_t>(j)], V(model, p, Spectrum + j),
                     w.Shift[Spectrum + j], w.Sigma[Spectrum + j]);
  if (!final) return;
  orvl::Unit_Write(Sum_Unit, "(A,/,A)", head1, head2);
  for (std::int32_t j = 1; j <= n; ++j)
    orvl::Unit_Write(Sum_Unit, "(3F15.5,/)", lambda[static_cast<std::size_t>(j)], V(model, p, Spectrum + j),
                     w.Sigma[Spectrum + j]);
}

// The record is named model_record here because the local `model` holds the number of the
// absorption model. Numbers other than 1 and 2 write nothing.
void Absorption(Model_Type& model_record, std::int32_t p, const Global_Work_Type& w) {
  const std::int32_t model = model_record.Pattern_Data_Set(p).Items.Abs_Model;
  if (model == 1) {
    orvl::Unit_Write(Out_Unit, "(A,/,A)", " => Coefficients for modelling the absorption correction",
                     " ->  A, B, C, D coefficients (exponential) ");
    // These four coefficients are listed as values alone; the Chebychev blocks that follow carry
    // shifts and sigmas too.
    orvl::Unit_Write(Out_Unit, "(4F12.5)", V(model_record, p, Global_Slot::Laue_Absorption + 1),
                     V(model_record, p, Global_Slot::Laue_Absorption + 2), V(model_record, p, Global_Slot::Laue_Absorption + 3),
                     V(model_record, p, Global_Slot::Laue_Absorption + 4));
    orvl::Write_Record(Out_Unit, " -> Absorption Chebychev coefficients for horizontal variable ");
    Two_Blocks(model_record, p, w, Global_Slot::Laue_Abs_Horizontal + 1);
    orvl::Write_Record(Out_Unit, " -> Absorption Chebychev coefficients for vertical variable ");
    Two_Blocks(model_record, p, w, Global_Slot::Laue_Abs_Vertical + 1);
    orvl::Write_Record(Out_Unit, " ");
  } else if (model == 2) {
    orvl::Unit_Write(Out_Unit, "(A,/,A)", " ", " -> Absorption Coefficients for pseudo-spherical correction ");
    Three_Rows(model_record, p, w, Global_Slot::Laue_Absorption + 1);
  }
}

void Detector_Efficiency(Model_Type& model, std::int32_t p, const Global_Work_Type& w) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  // The efficiency is listed for the value 1 alone, although Laue_Sections treats any nonzero
  // Det_Eff as a sign of a Laue pattern.
  if (it.Det_Eff != 1) return;
  orvl::Unit_Write(Out_Unit, "(A,/,A)", " ", " -> Detector Efficiency correction coefficients ");
  if (Is_X_Ray_Job(it.Job))
    orvl::Write_Record(Out_Unit, "    The First coefficient is the synchrotron polarisation: rho ");
  Two_Blocks(model, p, w, Global_Slot::Laue_Efficiency + 1);
}

}  // namespace

// Chooses between the one-line notice and the Laue title, then runs the three sections in a fixed
// order. `listed` governs Out_Unit and `final` governs Sum_Unit.
void Laue_Sections(Model_Type& model, std::int32_t p, const Global_Work_Type& w, bool listed, bool final) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  // The set counts as monochromatic when all three switches are zero; one nonzero switch is enough
  // for the Laue title.
  if (it.Inc_Spect == 0 && it.Abs_Model == 0 && it.Det_Eff == 0) {
    const char* text = " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS";
    if (listed) orvl::Write_Record(Out_Unit, text);
    if (final) orvl::Write_Record(Sum_Unit, text);
    return;
  }
  if (listed) orvl::Unit_Write(Out_Unit, "(A,/)", " => Global parameters of Laue pattern");
  if (final) orvl::Unit_Write(Sum_Unit, "(A,/)", " => Global parameters of Laue pattern");
  // The section writers write to Out_Unit without testing `listed`, so they may be reached only
  // when it is set.
  if (!listed) return;
  Incident_Spectrum(model, p, w, final);
  Absorption(model, p, w);
  Detector_Efficiency(model, p, w);
}

}  // namespace ks
