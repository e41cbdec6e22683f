// background_results.cpp
// The background sections of a pattern's global-parameter block: the interpolation points,
// the polynomial, Debye-like, Fourier and Chebychev families, the user-given background
// profiles and the transforming coefficients of a background pattern with their guards.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/results/global_sections.hpp"
#include "refinement/results/shift_limits.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// Writes the background part of the global parameters of one pattern to .out, .sum and the record
// file. Background_Sections first resets runaway transform coefficients, then picks the sections
// by background model; each section reads its values and deviations through a shared Rows_Type.
// Values come from the model, while shifts and deviations come from the work arrays under the same
// slot number. The models reuse the same slots from First on, so the model decides what a slot
// means.
constexpr std::int32_t First = Global_Slot::Background_First;  // slot 14

/// Rows of slots first .. last: 5 blanks and (v, d, s) in .out, 29 blanks and (v, s) in .sum.
struct Rows_Type {
  std::int32_t Pattern;
  // Held by reference, so the work arrays must outlive this object; Background_Sections builds it
  // for the length of one call.
  const Global_Work_Type& W;
  bool Listed, Final;

  // Reads the model on each call, so a coefficient set back to 0 by Transform_Guards is listed as
  // 0.
  float V(Model_Type& model, std::int32_t k) const { return model.GLOBAL_PARAMS(k, Pattern).Value; }
  // Both ends of the slot range are included, and a range whose last slot lies before its first
  // writes nothing.
  void Out(Model_Type& model, std::int32_t first, std::int32_t last, const std::string& field) const {
    if (!Listed) return;
    for (std::int32_t k = first; k <= last; ++k)
      orvl::Unit_Write(Out_Unit, "(TR5,3" + field + ")", V(model, k), W.Shift[k], W.Sigma[k]);
  }
  void Sum(Model_Type& model, std::int32_t first, std::int32_t last, const std::string& field) const {
    if (!Final) return;
    for (std::int32_t k = first; k <= last; ++k)
      orvl::Unit_Write(Sum_Unit, "(TR29,2" + field + ")", V(model, k), W.Sigma[k]);
  }
  // Records belong to the final listing only, and only if the run settings ask for a record file.
  bool Records(Model_Type& model) const { return Final && Writes_Record_File(model.RUN_ITEMS.Rpa); }
  /// A record of the values and one of the standard deviations of slots first .. last.
  void Record_Pair(Model_Type& model, const char* key, std::int32_t first, std::int32_t last) const {
    std::vector<float> v, s;
    for (std::int32_t k = first; k <= last; ++k) {
      v.push_back(V(model, k));
      s.push_back(W.Sigma[k]);
    }
    // The repeat count follows the number of slots: 14 to 19 are six values and give "(A,6G12.4)",
    // so the values and the deviations each fit on one record.
    const std::string layout = "(A," + std::to_string(v.size()) + "G12.4)";
    orvl::Unit_Write(Rpa_Unit, layout, key, v);
    orvl::Unit_Write(Rpa_Unit, layout, "SIGM ", s);
  }
};

void Heading(const Rows_Type& r, const char* out, const char* sum) {
  if (r.Listed) orvl::Write_Record(Out_Unit, out);
  if (r.Final) orvl::Write_Record(Sum_Unit, sum);
}
void Closing_Blank(const Rows_Type& r) {
  if (r.Final) orvl::Write_Record(Sum_Unit, " ");
}

void Interpolation_Points(Model_Type& model, const Rows_Type& r, std::int32_t points) {
  // Limits the rows to the slots reserved for points. With 0 points the last slot is First - 1, so
  // the heading appears without rows.
  const std::int32_t n = std::min(points, IBACP);
  const char* head = " => Background Parameters (linear interpolation)  ==>";
  Heading(r, head, head);
  r.Out(model, First, First + n - 1, "G15.6");
  r.Sum(model, First, First + n - 1, "G15.6");
}

void Polynomial(Model_Type& model, const Rows_Type& r, bool twelve_terms) {
  const char* head = " => Background Polynomial Parameters ==>";
  Heading(r, head, head);
  // Six terms occupy slots 14 to 19, twelve terms slots 14 to 25.
  const std::int32_t last = twelve_terms ? First + 11 : First + 5;
  r.Out(model, First, last, "G12.5");
  r.Sum(model, First, last, "G12.5");
  Closing_Blank(r);
  if (!r.Records(model)) return;
  // A record holds six coefficients, so this writes the whole short polynomial but only the first
  // half of the long one.
  r.Record_Pair(model, "BACK ", First, First + 5);
  if (!twelve_terms) return;
  // The twelve-term polynomial keeps its second half as pairs of value and deviation, in
  // both records, as the record file has always held them.
  std::vector<float> pairs;
  for (std::int32_t k = First + 6; k <= First + 11; ++k) {
    pairs.push_back(r.V(model, k));
    pairs.push_back(r.W.Sigma[k]);
  }
  orvl::Unit_Write(Rpa_Unit, "(A,12G12.4)", "BACK ", pairs);
  orvl::Unit_Write(Rpa_Unit, "(A,12G12.4)", "SIGM ", pairs);
}

void Debye_Terms(Model_Type& model, const Rows_Type& r) {
  // The two groups of six lie in slots 26 to 31 and 32 to 37, beyond the polynomial slots, so both
  // sections can be listed for the same pattern. Row j pairs slot 26 + j with slot 32 + j.
  constexpr std::int32_t Bc = 26, D = 32;
  if (r.Listed) {
    orvl::Unit_Write(Out_Unit, "(/,A,/,/,A,/)", " => Background Debye-Parameters ==>",
                     "     Bc       DBc       SBc           d       Dd        Sd");
    for (std::int32_t j = 0; j < 6; ++j)
      orvl::Unit_Write(Out_Unit, "(3F10.4,TR2,3F10.4)", r.V(model, Bc + j), r.W.Shift[Bc + j], r.W.Sigma[Bc + j],
                       r.V(model, D + j), r.W.Shift[D + j], r.W.Sigma[D + j]);
  }
  if (r.Final) {
    orvl::Unit_Write(Sum_Unit, "(/,A,/,/,A,/)", " => Background Debye-Parameters ==>",
                     "      Bc        SBc            d       Sd");
    for (std::int32_t j = 0; j < 6; ++j)
      orvl::Unit_Write(Sum_Unit, "(2F10.4,TR2,2F10.4)", r.V(model, Bc + j), r.W.Sigma[Bc + j], r.V(model, D + j),
                       r.W.Sigma[D + j]);
    Closing_Blank(r);
  }
  if (!r.Records(model)) return;
  r.Record_Pair(model, "BACQ ", Bc, Bc + 5);
  r.Record_Pair(model, "BACD ", D, D + 5);
}

/// Cosine Fourier series (18 coefficients) and Chebychev polynomials (24).
void Series(Model_Type& model, const Rows_Type& r, const char* out_head, const char* sum_head, std::int32_t terms) {
  Heading(r, out_head, sum_head);
  // With 18 terms the series ends at slot 31, with 24 at slot 37. It therefore covers slots that
  // the Debye terms use under another model.
  r.Out(model, First, First + terms - 1, "G12.5");
  r.Sum(model, First, First + terms - 1, "G12.5");
  Closing_Blank(r);
  if (!r.Records(model)) return;
  r.Record_Pair(model, "BACK ", First, First + 5);
  r.Record_Pair(model, "BACK ", First + 6, First + 11);
}

void User_Profiles(Model_Type& model, const Rows_Type& r) {
  // The clamp keeps a count outside the table from reaching slots that do not belong to the
  // profiles; zero or a negative count leaves the section out, heading included.
  const std::int32_t n = std::clamp(model.Pattern_Data_Set(r.Pattern).Items.N_Add_Profiles, 0, N_ADD_PROFILES);
  if (n == 0) return;
  const char* head = " => Additional background coefficients (linear combination of user-given profiles)";
  Heading(r, head, head);
  const std::int32_t first = Global_Slot::Add_Background + 1;
  r.Out(model, first, first + n - 1, "F15.6");
  r.Sum(model, first, first + n - 1, "F15.6");
}

/// The shift c and offset d of the abscissa of a background pattern must stay small: a
/// refined one that ran away starts again from 0, and stays there, out of the normal
/// equations, while its solved shift would carry it beyond its bound again.
void Transform_Guards(Model_Type& model, Cycle_State_Type& cycle, Codes_State_Type& codes, std::int32_t p, Global_Work_Type& w) {
  struct Guard {
    std::int32_t Slot;
    float Bound;
  };
  // Slots 16 and 17 hold c and d, with bounds 0.1 and 3. A refined c of 0.15 is set back to 0,
  // while a d of 0.15 stays as it is.
  for (Guard g : {Guard{First + 2, 0.1f}, Guard{First + 3, 3.0f}}) {
    const Refined_Slot_Type where{Refined_Slot_Type::Table::Global, g.Slot, p};
    const Shift_Carrier_Type s = Carrier_Of(model, codes, where);
    // Number 0 marks a coefficient that is not refined; it is left alone however large it is.
    if (s.Number == 0 || !(std::fabs(s.Value) > g.Bound)) continue;
    // Value refers to the parameter in the model, so this changes the model although s itself is
    // const.
    s.Value = 0.0f;
    // Replaces the deviation of the solved shift, which no longer belongs to the reset value, by a
    // fixed one for the listings.
    w.Sigma[g.Slot] = 0.9999f;
    // Hands over the slot with its symmetric bounds, so that the hold can be judged against the
    // same limits as the reset.
    Hold_Carrier(model, cycle, codes, where, model.RUN_ITEMS.R_gl, -g.Bound, g.Bound);
  }
}

void Transforming_Coefficients(Model_Type& model, const Rows_Type& r) {
  if (r.Listed) {
    orvl::Unit_Write(Out_Unit, "(/,A)", " => Background transforming coefficients ==>");
    for (std::int32_t k = First; k <= First + 3; ++k)
      orvl::Unit_Write(Out_Unit, "(TR10,3F16.6)", r.V(model, k), r.W.Shift[k], r.W.Sigma[k]);
  }
  // Collects the four coefficients once, because .sum and the record file want them side by side
  // in one line with the deviations in the next, unlike the slot-by-slot rows of .out.
  std::array<float, 4> v{}, s{};
  for (std::int32_t j = 0; j < 4; ++j) {
    v[j] = r.V(model, First + j);
    s[j] = r.W.Sigma[First + j];
  }
  if (r.Final) {
    orvl::Unit_Write(Sum_Unit, "(/,A,/,/,A,/)", " => Background transforming coefficients  ==>",
                     "         a/Sa          b/Sb          c/Sc          d/Sd ");
    orvl::Unit_Write(Sum_Unit, "(4F14.5)", v);
    orvl::Unit_Write(Sum_Unit, "(4F14.5)", s);
    Closing_Blank(r);
  }
  if (!r.Records(model)) return;
  orvl::Unit_Write(Rpa_Unit, "(A,4G12.4)", "BACT ", v);
  orvl::Unit_Write(Rpa_Unit, "(A,4G12.4)", "SIGM ", s);
}

}  // namespace

void Background_Sections(Model_Type& model_record, Cycle_State_Type& cycle, Codes_State_Type& codes, std::int32_t p,
                         Global_Work_Type& w, bool listed, bool final) {
  const auto& it = model_record.Pattern_Data_Set(p).Items;
  const Background_Model model = it.Bkg_Model;
  // Must come before the sections are written, otherwise they would show the runaway value and its
  // old deviation. It runs whether or not anything is listed, since it also changes the refinement
  // state.
  if (model == Background_Model::File) Transform_Guards(model_record, cycle, codes, p, w);
  const Rows_Type r{p, w, listed, final};
  // The points are listed only when the background is refined; the sections chosen by the switch
  // below do not depend on that flag.
  if (Has_Background_Points(model) && it.BKG_REFINED != 0) Interpolation_Points(model_record, r, it.Nba);
  switch (model) {
    case Background_Model::Polynomial:
    case Background_Model::Polynomial_12:
      Polynomial(model_record, r, model == Background_Model::Polynomial_12);
      break;
    case Background_Model::Debye_Polynomial:
      Polynomial(model_record, r, false);
      Debye_Terms(model_record, r);
      break;
    case Background_Model::Cosine_Series:
      Series(model_record, r, " =>  Cosine Fourier Background Parameters ==>", " => Cosine Fourier Background Parameters ==>",
             18);
      break;
    case Background_Model::Chebychev:
      Series(model_record, r, " =>  Chebychev Polynomials Background Parameters ==>",
             " => Chebychev Polynomials Background Parameters ==>", 24);
      break;
    // These models have no coefficient family of their own to list here; what they show comes from
    // the tests before and after the switch.
    case Background_Model::File:
    case Background_Model::Linear_Points:
    case Background_Model::Fourier_Filtering:
    case Background_Model::Spline_Points:
      break;
  }
  // Independent of the background model: the user-given profiles are added to whichever section
  // was written above.
  if (it.MORE == 2 || it.MORE == 3) User_Profiles(model_record, r);
  if (model == Background_Model::File) Transforming_Coefficients(model_record, r);
}

}  // namespace ks
