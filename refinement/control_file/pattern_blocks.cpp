// pattern_blocks.cpp
// The blocks of each pattern: the instrument line, the background points and excluded
// regions, the additional scattering factors and the pattern refinement lines (zero shift,
// time-of-flight terms, micro-absorption, additional background profiles and the
// background coefficients with their commands).
#include "refinement/control_file/pattern_blocks.hpp"

#include <cmath>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_parameters_range.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

using namespace pcr;

// Patterns are numbered from 1 in the calls below. The reference points into the model, so
// assigning through it changes the model itself.
Pattern_Items_Type& Pat(Model_Type& model, std::int32_t k) { return model.Pattern_Data_Set(k).Items; }
Param_Slot_Type& G(Model_Type& model, std::int32_t slot, std::int32_t k) { return model.GLOBAL_PARAMS(slot, k); }

/// A VARY keyword refines a slot whose code is not set yet; a FIX keyword fixes it.
void Refine(Param_Slot_Type& s) {
  // A code within 0.001 of zero counts as unset. Any other code read from the file is kept, so a
  // VARY keyword never replaces a code the user wrote.
  if (std::fabs(s.Code) < 0.001f) s.Code = 1.0f;
}

/// Applies the VARY and FIX keywords `words` to the slots given beside them.
void Keyword_Codes(Model_Type& model, std::int32_t k, std::initializer_list<std::pair<const char*, std::int32_t>> words) {
  // VARY is applied to the whole list before FIX, so a slot named on both lines ends with code 0.
  // Merging the loops would let a later VARY word undo an earlier FIX when two words share a slot.
  for (const auto& [w, slot] : words)
    if (Vary_Has(model, k, w)) Refine(G(model, slot, k));
  for (const auto& [w, slot] : words)
    if (Fix_Has(model, k, w)) G(model, slot, k).Code = 0.0f;
}

/// A line of `n` values (template of n "f") into slots first..first+n-1, values or codes.
bool Read_Slots(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t k, std::int32_t first, std::int32_t n, bool codes) {
  // The fields go to a local vector first, so a failed read or a code beyond the limit leaves the
  // slots as they were.
  std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
  if (!Read_Fields(read, std::string(static_cast<std::size_t>(n), 'f'), v) || (codes && !Codes_Within_Limit(limits, read, v)))
    return false;
  // The same loop serves both kinds of line: `codes` selects which member of the slot receives the
  // number.
  for (std::int32_t j = 0; j < n; ++j)
    (codes ? G(model, first + j, k).Code : G(model, first + j, k).Value) = v[static_cast<std::size_t>(j)];
  return true;
}

/// A line of values and the line of their codes.
bool Read_Pair(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t k, std::int32_t first, std::int32_t n) {
  // The values line comes first in the file. When it fails, the codes line is not read, and the
  // values already stored stay in place.
  return Read_Slots(limits, model, read_state, k, first, n, false) && Read_Slots(limits, model, read_state, k, first, n, true);
}

/// An optional pair: absent when the next line is a comment (which is consumed).
bool Read_Optional_Pair(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t k, std::int32_t first, bool& present) {
  std::string line;
  present = false;
  // Failing to get another line is no error here: the pair simply counts as absent.
  if (!Read_Whole_Line(read_state, line)) return true;
  if (!orvl::Adjust_Left(line).empty() && orvl::Adjust_Left(line)[0] == '!') return true;
  // The line was read only to look at its first character. It has to be given back so that
  // Read_Pair can read it as the values line. A blank line also takes this path, since only a
  // leading '!' marks the pair as absent.
  Step_Back();
  present = true;
  return Read_Pair(limits, model, read_state, k, first, 6);
}

/// Instrument line of a constant-wavelength pattern.
bool Read_Wavelength_Line(Model_Type& model, Read_State_Type& read_state, std::int32_t k) {
  Pattern_Items_Type& p = Pat(model, k);
  float l1 = 0, l2 = 0, ratio = 0, bkpos = 0, wdt = 0, cthm = 0, mur = 0, asylim = 0, rpolarz = 0, mur2 = 0;
  if (!Read_Fields(read_state, "ffffffffff", l1, l2, ratio, bkpos, wdt, cthm, mur, asylim, rpolarz, mur2)) return false;
  // Wavelengths already set by the resolution file take precedence. The two on this line are then
  // neither checked nor stored.
  if (!Has_Resolution_File(p.Res) || p.IRF_Lambda_Set == 0) {
    // Every reflection position divides by the wavelength.
    if (!(l1 > 0.0f && l1 <= orvl::Max_Wavelength))
      return Refuse_Value(read_state, "Lambda1", l1, "must be above 0 and at most 100 angstrom");
    // Unlike the first wavelength, the second may be 0. Both tests are written as a negated range
    // so that a NaN, which fails every comparison, is refused too.
    if (!(l2 >= 0.0f && l2 <= orvl::Max_Wavelength))
      return Refuse_Value(read_state, "Lambda2", l2, "must be from 0 to 100 angstrom");
    p.Lambda1 = l1;
    p.Lambda2 = l2;
  } else {
    // The ratio belongs to the wavelengths, so when these come from the resolution file the stored
    // weight replaces the ratio read from the line, before its sign is examined below.
    ratio = p.Lambda_Weight[1];
  }
  if (!Has_Resolution_File(p.Res) || p.IRF_Cthm_Set == 0) p.Cthm = cthm;
  if (!Has_Resolution_File(p.Res) || p.IRF_Rpolarz_Set == 0) p.Rpolarz = rpolarz;
  p.Bkpos = bkpos;
  p.AsyLim = asylim;
  // The sign of the absorption value chooses the correction. For example, -0.5 selects kind 4 and
  // is stored as 0.5, while +0.5 selects 1 for transmission geometry and 2 otherwise. From 0 to
  // 0.0001 the kind already in Iabscor is left alone.
  if (mur < 0.0f) {
    p.Iabscor = 4;
    mur = -mur;
  } else if (mur > 1.0e-4f) {
    p.Iabscor = p.Ilo == Pattern_Geometry::Transmission ? 1 : 2;
  }
  // The sign has to be recorded before the absolute value is taken: a ratio of -0.5 gives
  // Ratio_Sign 1 and a second weight of 0.5.
  p.Ratio_Sign = ratio < 0.0f ? 1 : 0;
  ratio = std::fabs(ratio);
  p.Lambda_Weight = {1.0f, ratio};
  // With a ratio strictly between 0 and 1 and no second absorption value given, the second
  // wavelength uses the first one's value. This relies on mur having been made positive above.
  if (ratio > 0.0f && ratio < 1.0f && mur2 < 1.0e-9f) mur2 = mur;
  p.muR = {mur, mur2};
  // Widths below 3 are raised to 3.
  p.Wdt = wdt < 3.0f ? 3.0f : wdt;
  // This must precede the Vary_Has test on the next line, which looks at the pattern's VARY text.
  READ_VARY_FIX(model, read_state, k);
  // The whole slot is assigned, so its Number is passed back in to keep it; the value becomes the
  // unsigned ratio and the code 1.
  if (Vary_Has(model, k, "ratio")) G(model, Global_Slot::Ratio, k) = {ratio, 1.0f, G(model, Global_Slot::Ratio, k).Number};
  return true;
}

/// The additional scattering-factor entries of one pattern.
bool Read_Scattering_Factors(Model_Type& model, Read_State_Type& read, std::int32_t k) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  const Pattern_Items_Type& p = d.Items;
  const bool neutrons = Is_Neutron_Job(p.Job);
  // The size of Nsc is the number of entries and its sign gives the layout of their tables:
  // positive for lines of nine values, negative for x, y points.
  for (std::int32_t j = 1; j <= std::abs(p.Nsc); ++j) {
    const auto e = static_cast<std::size_t>(j - 1);
    std::string name;
    if (!Read_Fields(read, "4ffi", orvl::Fixed(name, 4), d.Scattering_Value_1[e], d.Scattering_Value_2[e],
                     d.Scattering_Kind[e]))
      return false;
    const std::int32_t kind = d.Scattering_Kind[e];
    d.Scattering_Name[e] = orvl::Trim_Text(name);
    // Kind 0 is complete after its first line for neutrons. For other radiation its name is put in
    // lower case and a table still follows.
    if (kind == 0) {
      if (neutrons) continue;
      d.Scattering_Name[e] = Lower(d.Scattering_Name[e]);
    }
    // Kind 2 has no table lines, so reading on would consume the next entry.
    if (kind == 2) continue;
    auto& xs = d.Scattering_Table_X[e];
    auto& ys = d.Scattering_Table_Y[e];
    if (p.Nsc > 0) {
      for (std::int32_t pair = 0;;) {
        std::array<float, 9> v{};
        if (!Read_Fields(read, "fffffffff", v)) return false;
        // Each line overwrites the same nine places, so after the loop they hold the last line
        // read, which is the one with the coefficients.
        std::copy(v.begin(), v.end(), xs.begin());
        // A third value different from zero marks the coefficient line and ends the entry. A line
        // such as "0.1 5.2 0" is instead stored as a pair, 0.1 and 5.2.
        if (std::fabs(v[2]) > 1.0e-6f) {
          d.Scattering_Count[e] = pair;  // the pairs before the coefficients, for the writer
          break;
        }
        d.Scattering_Pair_1[static_cast<std::size_t>(pair)] = v[0];
        d.Scattering_Pair_2[static_cast<std::size_t>(pair)] = v[1];
        // The count is tested right after storing, before another pair could be written past the
        // end of the arrays. Reaching N_SCATTERING_PAIRS is itself refused, so an accepted entry
        // has at most one pair fewer.
        if (++pair == N_SCATTERING_PAIRS) {
          Content_Error(read, " Too many scattering factor entries ");
          return false;
        }
      }
    } else {
      std::int32_t n = 0;
      for (; n < N_FORM - 1; ++n) {
        float x = 0.0f, y = 0.0f;
        if (!Read_Fields(read, "ff", x, y)) return false;
        // An x of -100 ends the table and is not stored, so n is the number of points before it.
        if (std::fabs(x + 100.0f) < 1.0e-4f) break;
        xs[static_cast<std::size_t>(n)] = x;
        ys[static_cast<std::size_t>(n)] = y;
      }
      d.Scattering_Count[e] = n;
    }
  }
  return true;
}

/// Background points and excluded regions of one profile pattern.
bool Read_Background_Points(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t k) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  Pattern_Items_Type& p = d.Items;
  const bool points = Has_Background_Points(p.Bkg_Model);
  if (points)
    for (std::int32_t j = 1; j <= p.Nba; ++j) {
      // Background points are numbered from 1, both in Background_Position and in the slots that
      // follow Background_Point, whereas the excluded regions below are counted from 0.
      Param_Slot_Type& s = G(model, Global_Slot::Background_Point + j, k);
      if (!Read_Fields(read, "fff", d.Background_Position[static_cast<std::size_t>(j)], s.Value, s.Code) ||
          !Codes_Within_Limit(limits, read, {s.Code}))
        return false;
      // One point with a code above 0.5 in size is enough to mark the background as refined.
      if (std::fabs(s.Code) > 0.5f) p.BKG_REFINED = 1;
    }
  // Excluded regions are present whatever the background model, so they are read before the return
  // for models without points.
  for (std::int32_t j = 0; j < p.Nex; ++j)
    if (!Read_Fields(read, "ff", d.Excluded_Low[static_cast<std::size_t>(j)],
                     d.Excluded_High[static_cast<std::size_t>(j)]))
      return false;
  if (!points) return true;
  if (Vary_Has(model, k, "backgd")) {
    for (std::int32_t j = 1; j <= p.Nba; ++j) {
      const float x = d.Background_Position[static_cast<std::size_t>(j)];
      bool inside = false;
      // Points in an excluded region are not switched on by the keyword, and both ends belong to
      // the region: with 20 to 30 excluded, a point at 30 is skipped and one at 30.5 gets code 1.
      // A skipped point keeps the code it was read with.
      for (std::int32_t r = 0; r < p.Nex; ++r)
        inside = inside || (d.Excluded_Low[static_cast<std::size_t>(r)] <= x && x <= d.Excluded_High[static_cast<std::size_t>(r)]);
      Param_Slot_Type& s = G(model, Global_Slot::Background_Point + j, k);
      if (!inside && std::fabs(s.Code) < 0.05f) s.Code = 1.0f;
    }
    p.BKG_REFINED = 1;
  }
  // FIX comes last and therefore wins over VARY and over codes given on the point lines.
  if (Fix_Has(model, k, "backgd")) {
    for (std::int32_t j = 1; j <= p.Nba; ++j) G(model, Global_Slot::Background_Point + j, k).Code = 0.0f;
    p.BKG_REFINED = 0;
  }
  return true;
}

/// The time-of-flight and energy terms of the pattern refinement line.
bool Read_Time_Of_Flight_Terms(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t k) {
  Pattern_Items_Type& p = Pat(model, k);
  // The totals add the resolution file's part to the slot's own value. The slot keeps only its own
  // part, so the two can still be told apart.
  p.Dtt1_Total = G(model, Global_Slot::Dtt1, k).Value + p.IRF_Dtt1;
  p.Dtt2_Total = G(model, Global_Slot::Dtt2, k).Value + p.IRF_Dtt2;
  Param_Slot_Type& bank = G(model, Global_Slot::Lambda, k);
  // A bank value from the resolution file replaces the one read from the refinement line.
  if (Gives_Bank_Value(p.Res)) bank.Value = p.IRF_Bank;
  const float v = bank.Value;
  // The field accepts either an angle in degrees or twice the sine of half that angle. The latter
  // cannot exceed 2, so 2 is the dividing line: 90 is an angle and the slot becomes 2 sin 45 =
  // 1.414, while 1 is kept and gives an angle of 2 asin 0.5 = 60. Afterwards the slot holds the
  // sine form in both cases.
  if (v > 2.0f) {
    p.Bank_Angle = v;
    bank.Value = 2.0f * orvl::Sin_Deg_sp(v * 0.5f);
  } else {
    p.Bank_Angle = 2.0f * orvl::Asin_Deg_sp(v * 0.5f);
  }
  // The bank value is not refinable here, so any code read for it is dropped.
  bank.Code = 0.0f;
  // An energy pattern with no resolution file and no dtt1 derives it from the bank value, which
  // must already be in its sine form: 1.414 gives about 8.77. The lower bound of 0.001 keeps the
  // division away from zero. The result also goes into the slot, so that slot and total agree.
  if (p.Uni == X_Unit::Energy && !Has_Resolution_File(p.Res) && p.Dtt1_Total <= 1.0e-6f && bank.Value >= 0.001f) {
    p.Dtt1_Total = 12.398419f / bank.Value;
    G(model, Global_Slot::Dtt1, k).Value = p.Dtt1_Total;
  }
  // The d-spacing of every point of a time-of-flight pattern divides by dtt1.
  if (p.Uni == X_Unit::Time_Of_Flight && !(p.Dtt1_Total > 0.0f && std::isfinite(p.Dtt1_Total)))
    return Refuse_Value(read_state, "Dtt1", p.Dtt1_Total,
                        p.IRF_Dtt1 != 0.0f ? "(with the resolution file's) must be above 0" : "must be above 0");
  if (Shape_Row(p.Npr).Thermal_Lines) {
    // Read_Pair fills five consecutive slots starting at Zerot, so those parameters must stay
    // adjacent and in file order.
    if (!Read_Pair(limits, model, read_state, k, Global_Slot::Zerot, 5)) return false;
    Keyword_Codes(model, k,
                  {{"Zt", Global_Slot::Zerot},
                   {"dtt1t", Global_Slot::Dtt1t},
                   {"dtt2t", Global_Slot::Dtt2t},
                   {"xcross", Global_Slot::X_Cross},
                   {"width", Global_Slot::Width}});
    // These totals can be formed only now, after the thermal lines have filled the slots.
    p.Dtt1t_Total = G(model, Global_Slot::Dtt1t, k).Value + p.IRF_Dtt1t;
    p.Dtt2t_Total = G(model, Global_Slot::Dtt2t, k).Value + p.IRF_Dtt2t;
  }
  return true;
}

/// Scales of the additional background profiles, their codes and file codes.
bool Read_Additional_Profiles(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t k) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  std::int32_t n = 0;
  std::array<float, N_ADD_PROFILES> v{};
  if (!Read_Fields(read, "iffffffffff", n, v)) return false;
  // The count is checked before it is used as a loop bound or a span length over the fixed array
  // v.
  if (n > N_ADD_PROFILES || n < 0) {
    Content_Error(read, " Too many profiles contributing to background of pattern# " + I3(k));
    return false;
  }
  d.Items.N_Add_Profiles = n;
  for (std::int32_t j = 1; j <= n; ++j)
    G(model, Global_Slot::Add_Background + j, k).Value = v[static_cast<std::size_t>(j - 1)];
  // The line is read in full, but only the first n codes are held against the limit, so unused
  // fields cannot cause a refusal.
  if (!Read_Fields(read, "ffffffffff", v) ||
      !Codes_Within_Limit(limits, read, std::span<const float>(v.data(), static_cast<std::size_t>(n))))
    return false;
  for (std::int32_t j = 1; j <= n; ++j) {
    Param_Slot_Type& s = G(model, Global_Slot::Add_Background + j, k);
    s.Code = v[static_cast<std::size_t>(j - 1)];
    // The keyword applies to all the profile scales together, and FIX again follows VARY so that
    // it wins.
    if (Vary_Has(model, k, "add_back")) Refine(s);
    if (Fix_Has(model, k, "add_back")) s.Code = 0.0f;
  }
  std::string line;
  // The line of file codes is optional. Reaching no further line is accepted, and a line without
  // "Codes" is given back because it belongs to the background coefficients.
  if (!Read_Whole_Line(read, line, false)) return true;
  if (!Contains(line, "Codes")) {
    Step_Back();
    return true;
  }
  std::array<std::string, N_ADD_PROFILES> codes;
  auto t = orvl::Fortran_Targets();
  // Each target is a text field nine characters wide, matching the 9s of the template below;
  // blanks are trimmed when the texts are stored.
  for (auto& c : codes) t.push_back({orvl::Fortran_Target::Kind::Fixed_Text, &c, 9});
  if (!Read_Template_Targets(read, "9999999999", t)) return false;
  for (std::int32_t j = 0; j < n; ++j) d.Add_Profile_Codes[static_cast<std::size_t>(j)] = orvl::Trim_Text(codes[static_cast<std::size_t>(j)]);
  return true;
}

/// The background coefficients by background mode, with their "back_" commands.
bool Read_Background_Coefficients(const Limits_Type& limits, Model_Type& model_record, Read_State_Type& read_state, std::int32_t k) {
  Pattern_Items_Type& p = Pat(model_record, k);
  const std::int32_t first = Global_Slot::Background_First;
  bool polynomial = false;
  bool present = false;
  const Background_Model model = p.Bkg_Model;
  if (model == Background_Model::Fourier_Filtering) {
    // Only a window is read in this mode. It has no coefficients, so the "back_" commands further
    // down do not apply.
    if (!Read_Fields(read_state, "f", p.Fourier_Window)) return false;
  } else if (model == Background_Model::Polynomial) {
    if (!Read_Pair(limits, model_record, read_state, k, first, 6)) return false;
    polynomial = true;
  } else if (model == Background_Model::Debye_Polynomial) {
    // Coefficients 1-6, then the additional coefficients 13-24.
    if (!Read_Pair(limits, model_record, read_state, k, first, 6) ||
        !Read_Pair(limits, model_record, read_state, k, first + 12, 6) ||
        !Read_Slots(limits, model_record, read_state, k, first + 18, 6, false))
      return false;
    // Values below 0.00001, including zero and negative ones, are replaced by 1: a field of 0
    // becomes 1 and 2.5 stays. The values and codes lines are read separately to make room for
    // this step.
    for (std::int32_t s = first + 18; s <= first + 23; ++s)
      if (G(model_record, s, k).Value < 1.0e-5f) G(model_record, s, k).Value = 1.0f;
    if (!Read_Slots(limits, model_record, read_state, k, first + 18, 6, true)) return false;
    polynomial = true;
  } else if (model == Background_Model::Polynomial_12 || model == Background_Model::Cosine_Series ||
             model == Background_Model::Chebychev) {
    if (!Read_Pair(limits, model_record, read_state, k, first, 6) || !Read_Pair(limits, model_record, read_state, k, first + 6, 6)) return false;
    // Cosine and Chebychev backgrounds may go beyond 12 coefficients with a third pair, and
    // Chebychev alone with a fourth.
    if (model != Background_Model::Polynomial_12 && !Read_Optional_Pair(limits, model_record, read_state, k, first + 12, present)) return false;
    // The fourth pair is looked for only if the third was there. After a comment has ended the
    // list, the next line already belongs to another block and must not be taken as coefficients.
    if (model == Background_Model::Chebychev && present && !Read_Optional_Pair(limits, model_record, read_state, k, first + 18, present)) return false;
    polynomial = true;
  } else if (model == Background_Model::File) {
    for (std::int32_t s = first; s <= first + 3; ++s)
      G(model_record, s, k) = {s == first ? 1.0f : 0.0f, 0.0f, G(model_record, s, k).Number};
    if (!Read_Pair(limits, model_record, read_state, k, first, 4)) return false;
    // The first of the four values falls back to 1 when it is zero, negative or tiny.
    if (G(model_record, first, k).Value < 1.0e-10f) G(model_record, first, k).Value = 1.0f;
  }
  if (!polynomial) return true;
  const Pattern_Data_Type& d = model_record.Pattern_Data_Set(k);
  // VARY is handled before FIX, so with back_6 varied and back_2 fixed, coefficients 1 and 2 end
  // with code 0 and 3 to 6 are refined.
  for (const bool vary : {true, false}) {
    const std::string& line = vary ? d.Vary_Line : d.Fix_Line;
    if (!(vary ? d.Items.Vary_Present : d.Items.Fix_Present)) continue;
    const auto n = Number_After(line, "back_");
    if (!n) continue;
    // The number after "back_" is how many coefficients are meant, counted from the first: back_6
    // covers first to first+5. The cap at NGL keeps a large number from running past the parameter
    // slots.
    for (std::int32_t s = first; s <= std::min(first - 1 + *n, NGL); ++s) {
      if (vary)
        Refine(G(model_record, s, k));
      else
        G(model_record, s, k).Code = 0.0f;
    }
  }
  // A refined coefficient of the background model makes the points form the background
  // derivatives, as a refined background point does.
  for (std::int32_t s = first; s <= std::min(first + 23, NGL); ++s)
    if (std::fabs(G(model_record, s, k).Code) > 0.5f) p.BKG_REFINED = 1;
  return true;
}

/// The refinement lines of one profile pattern.
bool Read_Refinement_Lines(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t k) {
  Pattern_Items_Type& p = Pat(model, k);
  Param_Slot_Type& zero = G(model, Global_Slot::Zero, k);
  Param_Slot_Type& s2 = G(model, Global_Slot::SyCos, k);
  Param_Slot_Type& s3 = G(model, Global_Slot::SySin, k);
  Param_Slot_Type& lam = G(model, Global_Slot::Lambda, k);
  // Values and codes alternate on this one line, unlike the blocks that put the codes on a line of
  // their own.
  if (!Read_Fields(read_state, "ffffffffi", zero.Value, zero.Code, s2.Value, s2.Code, s3.Value, s3.Code, lam.Value, lam.Code,
                   p.MORE) ||
      !Codes_Within_Limit(limits, read_state, {zero.Code, s2.Code, s3.Code, lam.Code}))
    return false;
  Keyword_Codes(model, k,
                {{"zero", Global_Slot::Zero},
                 {"sycos", Global_Slot::SyCos},
                 {"dtt1", Global_Slot::Dtt1},
                 {"sysin", Global_Slot::SySin},
                 {"dtt2", Global_Slot::Dtt2}});
  // These terms come after the keywords and before the optional blocks, because their extra lines
  // follow directly in the file.
  if ((p.Uni == X_Unit::Time_Of_Flight || p.Uni == X_Unit::Energy) && !Read_Time_Of_Flight_Terms(limits, model, read_state, k)) return false;
  // MORE announces the optional blocks: 1 brings the micro-absorption line, 2 the additional
  // profiles, and 3 both in that order.
  if (p.MORE == 1 || p.MORE == 3) {
    Param_Slot_Type& a = G(model, Global_Slot::P0, k);
    Param_Slot_Type& b = G(model, Global_Slot::Cp, k);
    Param_Slot_Type& c = G(model, Global_Slot::Tau, k);
    if (!Read_Fields(read_state, "ffffff", a.Value, a.Code, b.Value, b.Code, c.Value, c.Code) ||
        !Codes_Within_Limit(limits, read_state, {a.Code, b.Code, c.Code}))
      return false;
    Keyword_Codes(model, k, {{"P0", Global_Slot::P0}, {"Cp", Global_Slot::Cp}, {"Tau", Global_Slot::Tau}});
    // One word fixes all three micro-absorption parameters, overriding both their codes and their
    // separate VARY words.
    if (Fix_Has(model, k, "Microabs")) a.Code = b.Code = c.Code = 0.0f;
  }
  // Cleared even when no additional profiles follow, since the reader fills only as many texts as
  // it finds and older ones would otherwise remain.
  for (auto& c : model.Pattern_Data_Set(k).Add_Profile_Codes) c.clear();
  if ((p.MORE == 2 || p.MORE == 3) && !Read_Additional_Profiles(limits, model, read_state, k)) return false;
  return Read_Background_Coefficients(limits, model, read_state, k);
}

}  // namespace

// The presence flag is tested first, so text held in Vary_Line has no effect while the flag is 0.
bool Vary_Has(const Model_Type& model, std::int32_t k, const char* word) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  return d.Items.Vary_Present != 0 && Contains(d.Vary_Line, word);
}

bool Fix_Has(const Model_Type& model, std::int32_t k, const char* word) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  return d.Items.Fix_Present != 0 && Contains(d.Fix_Line, word);
}

// Reads one instrument block per pattern in file order and returns false as soon as one fails,
// leaving the earlier patterns filled in.
bool Read_Instrument_Blocks(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state) {
  // Runs that are not profile runs have no instrument lines unless the first pattern is Laue.
  // Their weights are still set, to 1 and 0, so that only the first wavelength counts.
  if (model.RUN_ITEMS.Cry != Run_Job::Profile && Pat(model, 1).Uni != X_Unit::Laue) {
    model.Pattern_Data_Set.For_Every([](Pattern_Data_Type& d) { d.Items.Lambda_Weight = {1.0f, 0.0f}; });
    return true;
  }
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    Pattern_Items_Type& p = Pat(model, k);
    // Integrated and Laue patterns have no instrument line of their own; a Laue pattern has its
    // file names read instead.
    if (model.INTEGRATED_DATA(k) || p.Uni == X_Unit::Laue) {
      if (p.Uni == X_Unit::Laue) READ_LAUE_FILE_NAMES(limits, model, read_state, k);
    } else if (p.Uni == X_Unit::Time_Of_Flight || p.Uni == X_Unit::Energy) {
      if (!Read_Fields(read_state, "ffi", p.Bkpos, p.Wdt, p.Iabscor)) return false;
      READ_VARY_FIX(model, read_state, k);
      // These patterns give no wavelength on their line, so both wavelengths and both weights are
      // set to 1.
      p.Lambda1 = p.Lambda2 = 1.0f;
      p.Lambda_Weight = {1.0f, 1.0f};
      if (p.Uni == X_Unit::Time_Of_Flight) {
        if (Job_Magnitude(p.Job) == 3 || p.Prf == Profile_File::Basic) p.Prf = Profile_File::Standard;
        // An unsuitable peak shape does not stop the run: a warning is written and the shape
        // replaced. This must happen before the refinement lines are read, since the shape decides
        // whether thermal lines are expected there.
        if (!Has_Time_Of_Flight_Form(p.Npr)) {
          WRITE_MESSAGE(messages, " => Warning: the profile function (Npr) " + std::to_string(Code_Number(p.Npr)) + " of pattern" + I3(k) +
                        " has no time-of-flight form; 9 is used");
          p.Npr = Peak_Shape::Back_To_Back;
        }
      }
    } else if (!Read_Wavelength_Line(model, read_state, k)) {
      return false;
    }
    // The calls for the VARY and FIX lines and the Laue names have no result tested above, so a
    // read failure in them is caught through this status.
    if (read_state.LINE_READ_STATUS != 0) return false;
  }
  return true;
}

// The file holds the background blocks of all patterns first and the scattering factors of all
// patterns after them. The two loops must therefore stay separate.
bool Read_Background_And_Scattering(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state) {
  if (model.RUN_ITEMS.Cry == Run_Job::Profile)
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
      Pattern_Items_Type& p = Pat(model, k);
      if (p.Bkpos <= 0.0f) p.Bkpos = (p.Thmax - p.Thmin) * 0.5f;
      if (!model.INTEGRATED_DATA(k) && !Read_Background_Points(limits, model, read_state, k)) return false;
    }
  // Scattering factors are read for every kind of run, not only for profile runs.
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
    if (Pat(model, k).Nsc != 0 && !Read_Scattering_Factors(model, read_state, k)) return false;
  return true;
}

// Tells whether the number of refined parameters given in the file is to be held to its limits.
// Certain runs rule it out at once; otherwise every pattern must be marked as refined and must not
// be a calculation, except an electron calculation.
bool Refined_Count_As_Read(Model_Type& model) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  if (r.Aut || r.Cry == Run_Job::Montecarlo || r.Cry == Run_Job::Annealing || r.Cry == Run_Job::Single_Crystal) return false;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    const Pattern_Items_Type& p = Pat(model, k);
    if (p.PATTERN_REFINED == 0 || ((Is_Calculation(p.Job) && p.Job != Data_Job::Electron_Calculation))) return false;
  }
  return true;
}

bool Read_Pattern_Refinement_Lines(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state) {
  if (!Read_Fields(read_state, "i", model.NPAR_REFINED)) return false;
  // The line number is taken straight after the count is read, before further reads move on.
  read_state.Refined_Count_Line = Line_Number();
  // The count is shared by all patterns, so a single pattern whose job magnitude is above 1 and
  // not 4 resets it to 0 for the whole model.
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
    if (Job_Magnitude(Pat(model, k).Job) > 1 && Job_Magnitude(Pat(model, k).Job) != 4) model.NPAR_REFINED = 0;
  if (model.RUN_ITEMS.Cry == Run_Job::Single_Crystal) model.NPAR_REFINED = model.RUN_ITEMS.Nre = 0;
  // The count sizes the normal equations: one that stands as read must fit them.
  if (Refined_Count_As_Read(model) && (model.NPAR_REFINED < 0 || model.NPAR_REFINED > limits.MaxPARAM)) {
    Content_Error(read_state, orvl::Fortran_Write("(a,i0,a,i0)", " The number of refined parameters, ", model.NPAR_REFINED,
                                           ", must be 0 to the maximum number of parameters, ", limits.MaxPARAM));
    return false;
  }
  // Only profile runs have refinement lines; for other runs the count is the last thing read here.
  if (model.RUN_ITEMS.Cry != Run_Job::Profile) return true;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
    if (!model.INTEGRATED_DATA(k) && !Read_Refinement_Lines(limits, model, read_state, k)) return false;
  return true;
}

}  // namespace ks
