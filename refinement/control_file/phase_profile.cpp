// phase_profile.cpp
// The scale, extinction, half-width, cell, asymmetry, preferred-orientation and further
// lines of a phase for each pattern it contributes to, and the cell work after each block.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pattern_blocks.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

using namespace pcr;

constexpr double Deg_To_Rad = 0.017453292519943295;

/// The phase and pattern being read.
struct Block {
  // Held by reference, so a Block is cheap to pass but must not outlive the run it was made from.
  Run_Type& run;
  std::int32_t phase;
  std::int32_t pattern;
  Param_Slot_Type& S(std::int32_t slot) const { return run.Model.PHASE_PARAMS(phase, slot, pattern); }
  // There is one such record for a phase, shared by its patterns: what a later pattern's block
  // writes here, such as Size_Model or Last_Slot, replaces the value from an earlier one. PP() is
  // separate for each pattern.
  Phase_Items_Type& Ph() const { return run.Model.Phase_Data_Set(phase).Items; }
  Phase_Pattern_Type& PP() const { return run.Model.Phase_Pattern_Data(phase, pattern); }
  Pattern_Items_Type& Pat() const { return run.Model.Pattern_Data_Set(pattern).Items; }
};

/// One line of values (or codes) into the given slots, template of as many "f".
bool Slots_Line(const Limits_Type& limits, Read_State_Type& read, const Block& b, std::span<const std::int32_t> slots, bool codes,
                std::size_t fields = 0) {
  // `fields` can make the line longer than the slot list; the extra numbers are read and dropped.
  // Everything lands in v first, so a line that fails leaves the slots unchanged.
  std::vector<float> v(std::max(fields, slots.size()), 0.0f);
  if (!Read_Fields(read, std::string(v.size(), 'f'), v) ||
      (codes && !Codes_Within_Limit(limits, read, std::span<const float>(v.data(), slots.size()))))
    return false;
  // Value and Code are both fields of the same slot, so the one flag decides which half of the
  // slots this line fills.
  for (std::size_t i = 0; i < slots.size(); ++i) (codes ? b.S(slots[i]).Code : b.S(slots[i]).Value) = v[i];
  return true;
}

// The value line comes first and the code line second, both over the same slots and with the same
// field count.
bool Pair(const Limits_Type& limits, Read_State_Type& read_state, const Block& b, std::span<const std::int32_t> slots, std::size_t fields = 0) {
  return Slots_Line(limits, read_state, b, slots, false, fields) && Slots_Line(limits, read_state, b, slots, true, fields);
}

/// Step 1: the scale line and its codes; step 2: further scale factors or domain fractions.
bool Read_Scale(const Limits_Type& limits, Read_State_Type& read_state, const Block& b, bool integrated) {
  Phase_Items_Type& ph = b.Ph();
  const std::span<const std::int32_t> scale_factors(Phase_Slot::Scale_Factors);
  // Integrated data use the first six scale-factor slots where a profile pattern has its scale
  // line, so the same six positions on the line mean different parameters in the two cases.
  const std::span<const std::int32_t> six = integrated ? scale_factors.first(6) : Phase_Slot::Scale_Line;
  std::array<float, 6> v{};
  std::int32_t model = 0;
  if (integrated) {
    // The integrated line has no strain-model field; setting 0 keeps a model from an earlier
    // pattern of the phase from staying in force.
    Set_Strain_Model(ph, 0);
    // Only without domains does the line end with the number of scale factors; with domains,
    // Num_ScaleFact is left as it was and N_Domains drives the reading of further lines.
    if (ph.N_Domains == 0) {
      if (!Read_Fields(read_state, "ffffffi", v, b.PP().Items.Num_ScaleFact)) return false;
    } else if (!Read_Fields(read_state, "ffffff", v)) {
      return false;
    }
  } else {
    if (!Read_Fields(read_state, "ffffffi", v, model)) return false;
    Set_Strain_Model(ph, model);
  }
  for (std::size_t i = 0; i < 6; ++i) b.S(six[i]).Value = v[i];
  const Peak_Shape shape = b.PP().Items.Npr;
  if (!integrated) {
    float& shape1 = b.S(Phase_Slot::Shape1).Value;
    const Peak_Shape_Row& row = Shape_Row(shape);
    // A peak shape that has no shape parameter, or derives it from the widths, drops the value in
    // the file. The lower bound on the next line comes after this step, so a shape that needs a
    // positive start gets at least 1.0e-5 even from a 0.
    if (!row.Shape_Parameter || row.Eta_From_Widths) shape1 = 0.0f;
    if (row.Positive_Eta0) shape1 = std::max(shape1, 1.0e-5f);
  }
  if (!Slots_Line(limits, read_state, b, six, true)) return false;
  // A phase of no intensity gives a column of zeros to the scale's derivative: refined, it
  // makes the normal matrix singular. Kept fixed, a scale of 0 is the user's choice.
  if (const Param_Slot_Type& scale = b.S(Phase_Slot::Scale); scale.Value == 0.0f && scale.Code != 0.0f)
    return Refuse_Value(read_state, "Scale", scale.Value,
                        "is refined (code on this line) for phase " + std::to_string(b.phase) +
                            ": a refined scale must not be 0");
  // The codes are cleared after the code line was read, so a code typed for a parameter that this
  // peak shape lacks cannot make it refined. The loop relies on the slots from Shape1 to Str3
  // being consecutive.
  if (!integrated && Without_Shape_Parameter(shape))
    for (std::int32_t s = Phase_Slot::Shape1; s <= Phase_Slot::Str3; ++s) b.S(s).Code = 0.0f;
  const std::int32_t nsf = b.PP().Items.Num_ScaleFact;
  const bool domains = ph.N_Domains >= 7 && Is_Integrated_List(b.PP().Items.Irf);
  // Further factors come in groups of six, each a value line and a code line. With nsf = 14, the
  // groups at offsets 6 and 12 are read, four lines in all; the group at offset 18 needs 19 or
  // more.
  if (nsf >= 7 || domains) {
    if (!Pair(limits, read_state, b, scale_factors.subspan(6, 6))) return false;
    if (nsf >= 13 || ph.N_Domains >= 13) {
      if (!Pair(limits, read_state, b, scale_factors.subspan(12, 6))) return false;
      if ((nsf >= 19 || ph.N_Domains >= 19) && !Pair(limits, read_state, b, scale_factors.subspan(18, 6))) return false;
    }
  }
  return true;
}

/// The half-width rule of a constant-wavelength pattern without a resolution file: the
/// squared width U tan^2 + V tan + W must stay above 0 over the pattern's 2theta range (U, V
/// or W below 0 alone is allowed). Tested at the ends of the range and at the turn of the
/// parabola inside it; a range not given leaves the widths unchecked.
bool Widths_Defined(Read_State_Type& read, const Block& b, const std::array<float, 7>& v) {
  const Pattern_Items_Type& pat = b.Pat();
  // The test needs a 2theta axis, no resolution file and a sensible range, since each of the
  // others would make the tangent rule meaningless or the limits unknown; it then passes the
  // values unchecked.
  if (pat.Uni != X_Unit::Two_Theta || Has_Resolution_File(pat.Res) || !(pat.Thmin > 0.0f && pat.Thmin < pat.Thmax && pat.Thmax < 180.0f)) return true;
  const double u = v[0], w_v = v[1], w = v[2];
  // Thmin and Thmax are 2theta in degrees, so they are halved before the tangent is taken. Both
  // half angles lie below 90 degrees, where the tangent rises steadily, so t_lo is less than t_hi.
  const double t_lo = std::tan(0.5 * pat.Thmin * Deg_To_Rad), t_hi = std::tan(0.5 * pat.Thmax * Deg_To_Rad);
  auto width2 = [&](double t) { return (u * t + w_v) * t + w; };
  double t_min = width2(t_lo) <= width2(t_hi) ? t_lo : t_hi;
  // Only a parabola that opens upward has its lowest point inside the range. With U = 1, V = -2, W
  // = 0.5 over 10 to 120 degrees, the ends give about 0.33 and 0.04, yet the turn at t = 1 (2theta
  // = 90) gives -0.5, and the line is refused. For U of 0 or less an end is the lowest point.
  if (u > 0.0) {
    const double turn = -w_v / (2.0 * u);
    if (turn > t_lo && turn < t_hi) t_min = turn;
  }
  if (width2(t_min) > 0.0) return true;
  const auto g = [](double x, int digits = 6) { return orvl::C_Real_Text(x, 'g', digits); };
  // The message turns the tangent back into 2theta with 2 atan(t), so the user sees the angle at
  // which the squared width is lowest.
  Content_Error(read, " => U, V, W = " + g(u) + ", " + g(w_v) + ", " + g(w) + " give U tan^2 + V tan + W = " +
                          g(width2(t_min)) + ", no peak width, at 2theta = " +
                          g(2.0 * std::atan(t_min) / Deg_To_Rad, 4) + " (phase " + std::to_string(b.phase) +
                          ", range " + g(pat.Thmin) + "-" + g(pat.Thmax) + ")");
  return false;
}

/// Step 4: the half-width or extinction line.
bool Read_Half_Widths(const Limits_Type& limits, Read_State_Type& read_state, const Block& b, bool integrated) {
  Phase_Items_Type& ph = b.Ph();
  std::array<float, 7> v{};
  std::int32_t model = 0;
  const std::span<const std::int32_t> slots =
      integrated ? std::span<const std::int32_t>(Phase_Slot::Extinction_Line) : Phase_Slot::Half_Width_Line;
  // The last integer on an integrated line is the extinction model, not a size model. Size_Model
  // is therefore set to None, which also keeps the size reader from expecting lines for an earlier
  // pattern's model.
  if (integrated) ph.Size_Model = Size_Broadening::None;
  if (!Read_Fields(read_state, "fffffffi", v, model)) return false;
  if (integrated)
    ph.Ext_Model = model;
  else
    ph.Size_Model = static_cast<Size_Broadening>(model);
  for (std::size_t i = 0; i < 7; ++i) b.S(slots[i]).Value = v[i];
  if (!integrated) {
    // Absolute values are summed so that widths of opposite sign do not cancel: U = 0.1 with V =
    // -0.1 counts as 0.2, not as an empty line. An all-zero line is accepted only if a resolution
    // file supplies the widths.
    float sum = 0.0f;
    for (float x : v) sum += std::fabs(x);
    if (sum < 1.0e-6f && !Has_Resolution_File(b.Pat().Res)) {
      Content_Error(read_state,
                    " Zero half-width parameters for phase" + orvl::Fortran_Write("(i2)", b.phase) +
                        " and NO resolution-file provided! ",
                    100, false);
      Add_Message(read_state, " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y ..");
      Content_Error(read_state, " The half-width line is:");
      return false;
    }
    // Runs after the test for an all-zero line, which has its own message, and before the code
    // line is read.
    if (!Widths_Defined(read_state, b, v)) return false;
  }
  if (!Slots_Line(limits, read_state, b, slots, true)) return false;
  // A refined extinction parameter needs a model to act through: code 11 with model 0 switches to
  // model 1. A model given in the file is kept.
  if (integrated && std::fabs(b.S(Phase_Slot::Ext1).Code) > 0.001f && ph.Ext_Model == 0) ph.Ext_Model = 1;
  return true;
}

/// Step 6: the cell line, the check against the phase's intensity file, and the codes.
bool Read_Cell(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state, const Block& b) {
  if (!Slots_Line(limits, read_state, b, Phase_Slot::Cell_Line, false)) return false;
  // The comment after '#' is taken from the value line while Current_Line still holds it, so this
  // has to come before the next read. Only the first pattern supplies it, and if that pattern does
  // not contribute to the phase none is taken here.
  if (b.pattern == 1)
    if (const auto hash = read_state.Current_Line.find('#'); hash != std::string::npos)
      model.Phase_Data_Set(b.phase).Cell_Info = orvl::Pad_Text(read_state.Current_Line.substr(hash), 80);
  const std::string name = orvl::Trim_Text(b.PP().Hkl_File);
  // Only variable profile matching with a named reflection file is compared. A phase line without
  // "CELL:", or with numbers that cannot be read after it, leaves the cell of the control file in
  // place.
  if (Model_Of(b.Ph().Jbt) == Phase_Kind::Profile_Matching_Variable && !name.empty()) {
    const auto line = Hkl_Phase_Line(read_state, name, b.Ph().Hkl_Phase, "cell parameters");
    if (!line) return false;
    if (const auto at = line->find("CELL:"); at != std::string::npos) {
      std::array<float, 6> c{};
      if (orvl::List_Read(line->substr(at + 5), c) == orvl::Iostat_OK) {
        // The differences of three lengths and three angles are added as plain numbers. Lengths of
        // 5.4 against 10 on all three axes give 13.8, above 4, and the file's cell is taken; small
        // differences from a refinement stay below the limit and keep the cell typed here.
        float diff = 0.0f;
        for (std::int32_t i = 0; i < 6; ++i)
          diff += std::fabs(b.S(Phase_Slot::Cell + i).Value - c[static_cast<std::size_t>(i)]);
        if (diff > 4.0f)
          for (std::int32_t i = 0; i < 6; ++i) b.S(Phase_Slot::Cell + i).Value = c[static_cast<std::size_t>(i)];
      }
    }
  }
  // The cell is collected from the slots again because the step above may have replaced it, so the
  // fault check and the axis choice see the cell that will be used.
  std::array<float, 6> cell{};
  for (std::int32_t i = 0; i < 6; ++i) cell[static_cast<std::size_t>(i)] = b.S(Phase_Slot::Cell + i).Value;
  if (const std::string fault = orvl::Cell_Parameters_Fault({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]});
      !fault.empty()) {
    Content_Error(read_state, " => The " + fault + " (phase " + std::to_string(b.phase) + ")");
    return false;
  }
  if (!Settle_Rhombohedral_Axes(model, messages, read_state, b.phase, cell)) return false;
  // The code line is read last: it follows the value line in the file, and the intensity-file and
  // fault checks concern values only.
  return Slots_Line(limits, read_state, b, Phase_Slot::Cell_Line, true);
}

/// Step 7: codes from the keywords of the pattern's VARY and FIX lines.
void Keyword_Codes(Model_Type& model, const Block& b) {
  const std::int32_t k = b.pattern;
  // The size and strain keywords apply only to a 2theta pattern; on another axis unit their rules
  // are skipped for both VARY and FIX.
  const bool cw = b.Pat().Uni == X_Unit::Two_Theta;
  struct Rule {
    const char* word;
    std::int32_t first, last;
    bool applies;
  };
  const Rule rules[] = {{"Scale_Factors", Phase_Slot::Scale, Phase_Slot::Scale, true},
                        {"Boveralls", Phase_Slot::Bov, Phase_Slot::Bov, true},
                        {"Ysize", Phase_Slot::Y, Phase_Slot::Y, cw},
                        {"Gsize", Phase_Slot::GauSiz, Phase_Slot::GauSiz, cw},
                        {"Xstrain", Phase_Slot::X, Phase_Slot::X, cw},
                        {"Ustrain", Phase_Slot::U, Phase_Slot::U, cw}};
  // VARY gives code 1 only to a parameter whose code is practically 0, so a code typed by the
  // user, say 21.0, survives the keyword.
  for (const Rule& r : rules)
    if (r.applies && Vary_Has(model, k, r.word))
      for (std::int32_t s = r.first; s <= r.last; ++s)
        if (std::fabs(b.S(s).Code) < 1.0e-5f) b.S(s).Code = 1.0f;
  // Varying the cell by keyword also needs Aut, while fixing it further down does not.
  if (model.RUN_ITEMS.Aut && Vary_Has(model, k, "Cells"))
    for (std::int32_t s = Phase_Slot::Cell_a; s <= Phase_Slot::Cell_gamma; ++s)
      if (std::fabs(b.S(s).Code) < 1.0e-5f) b.S(s).Code = 1.0f;
  // FIX runs after VARY and clears the code whatever its source, so a parameter named by both ends
  // up fixed.
  for (const Rule& r : rules)
    if (r.applies && Fix_Has(model, k, r.word))
      for (std::int32_t s = r.first; s <= r.last; ++s) b.S(s).Code = 0.0f;
  if (Fix_Has(model, k, "Cells"))
    for (std::int32_t s = Phase_Slot::Cell_a; s <= Phase_Slot::Cell_gamma; ++s) b.S(s).Code = 0.0f;
}

/// Step 11: phase shifts and the preferred-orientation rules.
bool Read_Preferred_Orientation(const Limits_Type& limits, Read_State_Type& read_state, const Block& b) {
  // The phase-shift lines stand ahead of the orientation lines and exist only when Ph_Shift is not
  // 0.
  if (b.PP().Items.Ph_Shift != 0 && !Pair(limits, read_state, b, Phase_Slot::Phase_Shift_Line)) return false;
  Param_Slot_Type& pref1 = b.S(Phase_Slot::Pref1);
  const std::int32_t nor = Code_Number(b.Pat().Nor);
  if (nor == 0) {
    // With model 0, an unrefined Pref1 of 1 or less becomes 0: the usual typed 1.0 turns into 0.0,
    // while 1.2, or a value with a code, is kept.
    if (pref1.Value - 1.0f < 1.0e-5f && std::fabs(pref1.Code) < 1.0e-4f) pref1.Value = 0.0f;
  } else if (nor == 1) {
    // Model 1 treats a value of 0 or below as not given and starts from 1.
    if (pref1.Value < 1.0e-5f) pref1.Value = 1.0f;
  } else if (nor == 2 || nor == 3) {
    Phase_Pattern_Items_Type& it = b.PP().Items;
    if (!Read_Fields(read_state, "ii", it.naxes, it.N_Int_steps)) return false;
    // The default of 20 integration steps is for model 3 alone; model 2 keeps a 0.
    if (it.N_Int_steps == 0 && nor == 3) it.N_Int_steps = 20;
    // This must precede the loop, because naxes is the index limit for PO_Axis and for the slots.
    if (it.naxes > N_PO_AXES || it.naxes < 0) {
      Content_Error(read_state, "  Maximum 5 preferred orientation directions", -2);
      return false;
    }
    for (std::int32_t j = 1; j <= it.naxes; ++j) {
      auto& axis = b.PP().PO_Axis[static_cast<std::size_t>(j - 1)];
      // Each axis uses two slots, the r and fraction parameters being interleaved: axis 1 is at
      // offset 2 and axis 3 at offset 6 from MD_r and Fraction.
      Param_Slot_Type& r = b.S(Phase_Slot::MD_r + 2 * j);
      Param_Slot_Type& f = b.S(Phase_Slot::Fraction + 2 * j);
      if (!Read_Fields(read_state, "fffffff", axis[0], axis[1], axis[2], r.Value, r.Code, f.Value, f.Code) ||
          !Codes_Within_Limit(limits, read_state, {r.Code, f.Code}))
        return false;
      if (r.Value < 1.0e-5f) r.Value = 1.0f;
    }
    // The fraction of the last axis is never refined, whatever code its line gave: with three axes
    // it is the slot at Fraction + 6 that loses its code.
    b.S(Phase_Slot::Fraction + 2 * it.naxes).Code = 0.0f;
  }
  return true;
}

/// Step 16: further parameters of rigid-body phases.
bool Read_Further(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, const Block& b) {
  Phase_Data_Type& d = model.Phase_Data_Set(b.phase);
  const std::int32_t n = d.Items.Furth;
  // Only rigid-body phases have these lines; any other kind returns with Last_Slot unchanged.
  if (n == 0 || Model_Of(d.Items.Jbt) != Phase_Kind::Rigid_Body) return true;
  for (std::int32_t j = 1; j <= n; ++j) {
    std::string name;
    Param_Slot_Type& s = b.S(Phase_Slot::Further + j);
    if (!Read_Fields(read, "9ff", orvl::Fixed(name, 9), s.Value, s.Code) || !Codes_Within_Limit(limits, read, {s.Code}))
      return false;
    // The name table counts from 0 and the slots from 1, hence the - 1: the name of slot Further +
    // 1 is kept at index Further.
    d.Further_Names[static_cast<std::size_t>(Phase_Slot::Further + j - 1)] = orvl::Trim_Text(name);
  }
  // Read_Special_Reflections starts its slots after Last_Slot, so this has to be set before it
  // runs or the reflections would overwrite the further parameters.
  d.Items.Last_Slot = Phase_Slot::Further + n;
  return true;
}

/// Pairs of lines whose slots follow one another from `first`: group g has counts[g] slots.
bool Consecutive_Pairs(const Limits_Type& limits, Read_State_Type& read_state, const Block& b, std::int32_t first,
                       std::initializer_list<std::int32_t> counts) {
  // `first` moves on by the size of each group. From Str1 with counts {5, 4}, the first two lines
  // fill Str1 to Str1 + 4 and the next two fill Str1 + 5 to Str1 + 8.
  for (std::int32_t n : counts) {
    std::vector<std::int32_t> slots(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) slots[static_cast<std::size_t>(i)] = first + i;
    if (!Pair(limits, read_state, b, slots)) return false;
    first += n;
  }
  return true;
}

bool Quadratic_Size_Pair(const Limits_Type& limits, Read_State_Type& read_state, const Block& b) {
  return Consecutive_Pairs(limits, read_state, b, Phase_Slot::LorSiz, {6});
}

/// Group A of the size and strain lines: axis, selective conditions or size coefficients.
bool Read_Size_Lines(const Limits_Type& limits, Model_Type& model_record, Read_State_Type& read_state, const Block& b) {
  Phase_Data_Type& d = model_record.Phase_Data_Set(b.phase);
  const Size_Strain str = d.Items.Str;
  const Size_Broadening model = d.Items.Size_Model;
  // In these cases the quadratic size coefficients stand in for the size model, so no model lines
  // are expected here and control passes on to the strain reader.
  if (Quadratic_Size_Replaces_Models(str)) return true;
  if (Has_Size_Axis(model)) {
    // An axis is three plain numbers without a code line. Its fourth element, the squared length,
    // is filled in later by Finalise_Cell.
    auto& axis = d.Items.Size_Axis;
    return Read_Fields(read_state, "fff", axis[0], axis[1], axis[2]);
  }
  if (const std::int32_t conditions = Size_Condition_Count(model); conditions > 0) {
    // Reset on each reading, because the count belongs to the phase and a second pattern would
    // otherwise add to the first one's total.
    d.Items.N_Size_Uncond = 0;
    for (std::int32_t j = 1; j <= conditions; ++j) {
      Size_Condition_Type& c = d.Size_Cond[static_cast<std::size_t>(j - 1)];
      // Condition 1 goes to LorSiz itself, hence the - 1. Value and code share the condition's own
      // line, unlike the paired lines used elsewhere.
      Param_Slot_Type& s = b.S(Phase_Slot::LorSiz - 1 + j);
      if (!Read_Fields(read_state, "iiifffffff", c.Signs, c.N, s.Value, s.Code) || !Codes_Within_Limit(limits, read_state, {s.Code}))
        return false;
      // Counts the conditions whose first three numbers are all exactly 0.
      if (c.N[0] == 0.0f && c.N[1] == 0.0f && c.N[2] == 0.0f) ++d.Items.N_Size_Uncond;
    }
    return true;
  }
  // The harmonic models, and every code from 15 up (30 aside) or from -15 down, give six
  // coefficients; three harmonic models give three more.
  if (const std::int32_t code = Code_Number(model); (code >= 15 && code != 30) || code <= -15) {
    if (!Quadratic_Size_Pair(limits, read_state, b)) return false;
    const std::int32_t a = std::abs(code);
    // The sign is dropped first, so 15 and -15 both read nine coefficients: six from LorSiz, then
    // three from LorSiz + 6.
    if ((a == 15 || a == 16 || a == 21) && !Consecutive_Pairs(limits, read_state, b, Phase_Slot::LorSiz + 6, {3})) return false;
  }
  return true;
}

/// Group D of the size and strain lines: the strain coefficients of the Laue class that
/// `Strain-Model` selects, spherical harmonics (`Str` = 4) or the quartic form, from Str1.
bool Read_Laue_Strain(const Limits_Type& limits, Read_State_Type& read_state, const Block& b, Laue_Class model, bool harmonics) {
  const auto pairs = [&](std::initializer_list<std::int32_t> counts) {
    return Consecutive_Pairs(limits, read_state, b, Phase_Slot::Str1, counts);
  };
  using L = Laue_Class;
  // Each number in a list is one value line with its code line, so the lists fix both the
  // coefficient count and the number of lines consumed; a wrong count would shift every line after
  // it.
  switch (model) {
    case L::None: break;
    // The triclinic class needs 10 coefficients as harmonics and 15 in the quartic form, which
    // means four lines against six.
    case L::Triclinic: return harmonics ? pairs({5, 5}) : pairs({5, 5, 5});
    case L::Monoclinic_B:
    case L::Monoclinic_C: return pairs({5, 4});
    case L::Orthorhombic: return pairs({6});
    case L::Tetragonal_Low:
    case L::Tetragonal_High:
    case L::Rhombohedral_Low:
    // Harmonics take eight coefficients in two groups here, the quartic form four in one.
    case L::Rhombohedral_High: return harmonics ? pairs({4, 4}) : pairs({4});
    case L::Trigonal_Low:
    case L::Trigonal_3m1:
    case L::Trigonal_31m:
    case L::Hexagonal_Low:
    case L::Hexagonal_High: return harmonics ? pairs({4, 4}) : pairs({3});
    case L::Cubic_Low:
    case L::Cubic_High: return pairs({5});
  }
  return true;
}

/// Groups B to F of the size and strain lines.
bool Read_Strain_Lines(const Limits_Type& limits, Read_State_Type& read_state, const Block& b) {
  // The tests below follow the order of the lines in the file, so moving one would assign numbers
  // to the wrong parameters.
  Phase_Items_Type& ph = b.Ph();
  const Size_Strain str = ph.Str;
  if (Selects_Special_Strain(str)) {
    // The uniaxial model reads a direction without codes; the models with additional strain read
    // five refinable coefficients from Str4 instead. Any other special model has no line.
    if (ph.Strain_Model == Special_Strain::Uniaxial) {
      if (!Read_Fields(read_state, "fff", ph.Strain_Axis[0], ph.Strain_Axis[1], ph.Strain_Axis[2])) return false;
    } else if (Has_Additional_Strain(ph.Strain_Model) && !Consecutive_Pairs(limits, read_state, b, Phase_Slot::Str4, {5})) {
      return false;
    }
  }
  // The two conditions are joined so that a phase meeting both still reads one pair of lines here.
  if ((str == Size_Strain::Quadratic_Size || ph.Size_Model == Size_Broadening::Quadratic) && !Quadratic_Size_Pair(limits, read_state, b))
    return false;
  if (Has_Laue_Strain(str)) {
    // Without a Laue class the general form applies: twelve coefficients from Str4 in two groups
    // of six. With a class, the coefficients start at Str1 and their number depends on it.
    if (ph.Strain_Laue == Laue_Class::None) {
      if (!Consecutive_Pairs(limits, read_state, b, Phase_Slot::Str4, {6, 6})) return false;
    } else {
      // The quadratic size lines stand before the Laue strain lines, and only this value of Str
      // has both.
      if (str == Size_Strain::Laue_Strain_Quadratic_Size && !Quadratic_Size_Pair(limits, read_state, b)) return false;
      if (!Read_Laue_Strain(limits, read_state, b, ph.Strain_Laue, str == Size_Strain::Harmonic_Strain)) return false;
    }
  }
  if (str == Size_Strain::Quadratic_Size_Cell_Strain &&
      !(Quadratic_Size_Pair(limits, read_state, b) &&
        Consecutive_Pairs(limits, read_state, b, Phase_Slot::Str4, {6, 6})))
    return false;
  // The mixing parameter has its value and code on one line, present only when the phase has a
  // strain model and the peak shape uses the mixing.
  if (Has_Strain_Model(ph) && Has_Strain_Mixing_Line(b.PP().Items.Npr)) {
    Param_Slot_Type& s = b.S(Phase_Slot::Strain_Lorentzian);
    if (!Read_Fields(read_state, "ff", s.Value, s.Code) || !Codes_Within_Limit(limits, read_state, {s.Code})) return false;
  }
  return true;
}

/// The Laue-class shift coefficients of `ModS` 101 to 114 and -102: second order from
/// Shift_Coefficients, fourth order from Shift_Fourth_Order, each group a value line and a
/// code line.
bool Read_Laue_Shifts(const Limits_Type& limits, Read_State_Type& read_state, const Block& b, Laue_Class laue) {
  // Both lambdas start from fixed slots, so a class with fewer second-order terms leaves a gap and
  // its fourth-order terms still begin at Shift_Fourth_Order.
  const auto second = [&](std::initializer_list<std::int32_t> counts) {
    return Consecutive_Pairs(limits, read_state, b, Phase_Slot::Shift_Coefficients, counts);
  };
  const auto fourth = [&](std::initializer_list<std::int32_t> counts) {
    return Consecutive_Pairs(limits, read_state, b, Phase_Slot::Shift_Fourth_Order, counts);
  };
  using L = Laue_Class;
  switch (laue) {
    case L::None: break;
    // The triclinic class is the largest: 6 second-order and 15 fourth-order coefficients in four
    // groups, so eight lines. The && keeps the fourth-order lines from being read once a
    // second-order line has failed.
    case L::Triclinic: return second({6}) && fourth({5, 5, 5});
    case L::Monoclinic_B:
    case L::Monoclinic_C: return second({4}) && fourth({5, 4});
    case L::Orthorhombic: return second({3}) && fourth({6});
    case L::Tetragonal_Low:
    case L::Tetragonal_High:
    case L::Rhombohedral_Low:
    case L::Rhombohedral_High: return second({2}) && fourth({4});
    case L::Trigonal_Low:
    case L::Trigonal_3m1:
    case L::Trigonal_31m:
    case L::Hexagonal_Low:
    case L::Hexagonal_High: return second({2}) && fourth({3});
    // The cubic classes are the smallest: one second-order and two fourth-order coefficients,
    // still on four lines.
    case L::Cubic_Low:
    case L::Cubic_High: return second({1}) && fourth({2});
  }
  return true;
}

/// The hkl-dependent shift lines of the phase in the pattern.
bool Read_Shift_Lines(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, const Block& b) {
  Phase_Data_Type& d = model.Phase_Data_Set(b.phase);
  // The shift model sits at the end of the value line, so it is known only after this read, and it
  // decides which lines follow the codes.
  if (!Read_Fields(read_state, "fffi", b.S(Phase_Slot::Shift1).Value, b.S(Phase_Slot::Shift2).Value,
                   b.S(Phase_Slot::Shift3).Value, d.Items.ModS))
    return false;
  const Shift_Model mods = d.Items.ModS;
  // Kept now because reading the code line moves the line counter on, and the message at the end
  // has to name the value line.
  const std::int32_t mods_line = Line_Number();
  if (!Slots_Line(limits, read_state, b, Phase_Slot::Shift_Line, true)) return false;
  // The axis form has three numbers and no codes, and nothing further to read.
  if (Form_Of(mods) == Shift_Model_Form::Axis) {
    auto& axis = d.Items.Shift_Axis;
    return Read_Fields(read_state, "fff", axis[0], axis[1], axis[2]);
  }
  if (Form_Of(mods) == Shift_Model_Form::General) return Read_Laue_Shifts(limits, read_state, b, Shift_Laue_Class(mods));
  if (const std::int32_t conditions = Shift_Condition_Count(mods); conditions > 0) {
    for (std::int32_t j = 1; j <= conditions; ++j) {
      // Condition j uses the slot Shift_Coefficients - 1 + j, so the first one fills
      // Shift_Coefficients itself. Five integers describe the condition, followed by its value and
      // code.
      Param_Slot_Type& s = b.S(Phase_Slot::Shift_Coefficients - 1 + j);
      if (!Read_Fields(read_state, "iiiiiff", d.Shift_Cond[static_cast<std::size_t>(j - 1)], s.Value, s.Code) ||
          !Codes_Within_Limit(limits, read_state, {s.Code}))
        return false;
    }
    return true;
  }
  // Reached only by a model that none of the forms above has taken.
  if (Code_Number(mods) < -N_SHIFT_CONDITIONS) {
    // The model sits on the value line read before its code line: name that line.
    Content_Error(read_state, " Too many shift conditions! ", 100, false);
    Add_Message(read_state, " => Please check your input file at line: " + orvl::Fortran_Write("(i6)", mods_line) + " !");
    return false;
  }
  return true;
}

/// Creates the special-reflection table on the first special reflection of the run.
void Allocate_Special_Reflections(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                                  Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq,
                                  std::int32_t first_count) {
  // Five profile slots a reflection after the fixed ones: no phase holds more, whatever
  // count its line gives; the first reflection beyond them finds its row and is refused
  // for its slots as it is read.
  constexpr std::int32_t most = (MPAR - Phase_Slot::Further) / 5 + 1;
  // The table size is fixed by the first phase that has special reflections: its count, capped by
  // what the slots can hold, but never below the minimum. A later phase with more is checked
  // against this size as its lines are read.
  const std::int64_t room = std::max(MIN_SPECIAL_REFLECTIONS, std::min(first_count, most));
  // At least one phase is allowed for, so the table never has an empty dimension.
  const std::int64_t phases = std::max(model.NPHASE, 1);
  if (!reflections.Special_Refl.Allocate({4, room, phases, NPATT}))
    Memory_Ran_Out(limits, model, patterns, reflections, profile_work, lsq);
  // Four 32-bit indices make 16 bytes for a reflection; room for 50 with 2 phases adds 1600 bytes
  // for each of the NPATT patterns.
  limits.ALLOCATED_BYTES += 16 * room * phases * NPATT;
}

/// Refuses the special reflection just read when it finds no room in the table or in the
/// profile slots of the phase; the message names the line.
bool Special_Reflection_Fits(const Reflections_Type& reflections, Read_State_Type& read, const Block& b, std::int32_t i, std::int64_t last_slot) {
  const std::string where = " Special reflections of phase" + I3(b.phase) + " in pattern" + I3(b.pattern) + ": ";
  // The table was sized from the first count and the phase count at that time, so both indices are
  // tested against its real extents rather than against the counts in the file.
  if (i > reflections.Special_Refl.Extent(1) || b.phase > reflections.Special_Refl.Extent(2)) {
    Content_Error(read, where + "the table of the run holds " + std::to_string(reflections.Special_Refl.Extent(1)) +
                           " per phase and pattern for " + std::to_string(reflections.Special_Refl.Extent(2)) +
                           " phases");
    return false;
  }
  // last_slot is 64-bit, so a huge count on the phase line cannot wrap around and pass this
  // comparison.
  if (last_slot > MPAR) {
    Content_Error(read, where + "reflection " + std::to_string(i) + " needs profile slot " + std::to_string(last_slot) +
                           ", beyond the " + std::to_string(MPAR) + " slots of a phase");
    return false;
  }
  return true;
}

/// Step 18: the special reflections of the phase in the pattern.
bool Read_Special_Reflections(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                              Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq,
                              Read_State_Type& read_state, const Block& b) {
  const std::int32_t n = b.PP().Items.Nsp_Ref;
  // A count of 0 or less means no lines, and such a phase does not trigger the allocation.
  if (n <= 0) return true;
  if (!reflections.Special_Refl.Allocated()) Allocate_Special_Reflections(limits, model, patterns, reflections, profile_work, lsq, n);
  // Counts the reflections that earlier phases have in this same pattern, taking a negative count
  // as 0.
  std::int64_t before = 0;
  for (std::int32_t p = 1; p < b.phase; ++p)
    before += std::max(0, model.Phase_Pattern_Data(p, b.pattern).Items.Nsp_Ref);
  // Each reflection uses five slots, and those of earlier phases are skipped. With three
  // reflections in earlier phases, before is 3 and the first one here takes Last_Slot + 16 to
  // Last_Slot + 20.
  const std::int64_t s0 = b.Ph().Last_Slot + 5 * before;
  for (std::int32_t i = 1; i <= n; ++i) {
    std::array<std::int32_t, 4> hkl{};
    // The ten numbers alternate value and code, so the codes are at the odd indices, which are the
    // ones tested against the limit.
    std::array<float, 10> v{};
    if (!Read_Fields(read_state, "iiiiffffffffff", hkl, v) || !Codes_Within_Limit(limits, read_state, {v[1], v[3], v[5], v[7], v[9]}))
      return false;
    const std::int64_t first = s0 + 5 * (i - 1) + 1;
    // The last of the five slots is tested before anything is stored, so neither the table nor the
    // slots are written out of range.
    if (!Special_Reflection_Fits(reflections, read_state, b, i, first + 4)) return false;
    for (std::int32_t c = 0; c < 4; ++c)
      reflections.Special_Refl(c + 1, i, b.phase, b.pattern) = hkl[static_cast<std::size_t>(c)];
    for (std::int32_t c = 0; c < 5; ++c) {
      Param_Slot_Type& s = b.S(static_cast<std::int32_t>(first) + c);
      s.Value = v[static_cast<std::size_t>(2 * c)];
      s.Code = v[static_cast<std::size_t>(2 * c + 1)];
    }
  }
  return true;
}

/// Squared length of h in the metric of the six coefficients.
float Squared_Length(const std::array<float, 6>& g, const std::array<float, 4>& v) {
  // The cross terms carry no factor of 2, so g[3] to g[5] must already include it. For a cubic
  // cell of edge 4 the first three coefficients are 1/16, and (1, 1, 0) gives 0.125. The fourth
  // element of v is not read; callers store the result there.
  return g[0] * v[0] * v[0] + g[1] * v[1] * v[1] + g[2] * v[2] * v[2] + g[3] * v[1] * v[2] + g[4] * v[0] * v[2] +
         g[5] * v[0] * v[1];
}

/// Step 17: the cell constraints, the pattern's cell, the reciprocal metric and the lengths;
/// false when the file refines a cell that the rules of its Laue class cannot constrain.
bool Finalise_Cell(Model_Type& model, const Messages_Type& messages, Codes_State_Type& codes, const Block& b) {
  // The cell slots still hold lengths and angles at this point. The working cell takes them over
  // before the slots are given another meaning further down.
  for (std::size_t i = 0; i < 3; ++i) {
    codes.Working_Cell.Length[i] = b.S(Phase_Slot::Cell_a + static_cast<std::int32_t>(i)).Value;
    codes.Working_Cell.Angle[i] = b.S(Phase_Slot::Cell_alpha + static_cast<std::int32_t>(i)).Value;
  }
  if (Cell_Kept_By_Operators(model.Phase_Data_Set(b.phase), codes.Working_Cell.Length, codes.Working_Cell.Angle)) {
    // A cell that the operators keep may not be refined at all: any code of 0.001 or more in size
    // ends the reading with a message. Fixed cells go on.
    for (std::int32_t k = 0; k < 6; ++k)
      if (std::fabs(b.S(Phase_Slot::Cell + k).Code) >= 0.001f) {
        Content_Error(b.run.Read, Kept_Cell_Refinement_Text(b.phase));
        return false;
      }
  }
  SET_CELL_CODES(model, messages, codes, b.phase, b.pattern);
  auto& cell = b.PP().Pattern_Cell;
  // Copied after SET_CELL_CODES so that the pattern's cell is the working cell as that call leaves
  // it.
  for (std::size_t i = 0; i < 3; ++i) {
    cell[i] = codes.Working_Cell.Length[i];
    cell[3 + i] = codes.Working_Cell.Angle[i];
  }
  Phase_Items_Type& ph = b.Ph();
  // A magnetic phase with angles 90, 90, 120 and a refined gamma, but a class without hexagonal
  // axes, is moved to a trigonal class. The angle deviations are added as absolute values, so they
  // cannot cancel.
  if (Is_Magnetic(ph.Jbt) && !Has_Hexagonal_Axes(ph.Laue) &&
      std::fabs(cell[3] - 90.0f) + std::fabs(cell[4] - 90.0f) + std::fabs(cell[5] - 120.0f) < 0.001f &&
      std::fabs(b.S(Phase_Slot::Cell_gamma).Code) > 0.5f)
    ph.Laue = Laue_Class::Trigonal_31m;
  const auto& g = codes.Working_Cell.Coefficient;
  // From here on the six cell slots hold metric coefficients, no longer lengths and angles; code
  // that needs the cell itself must take it from Pattern_Cell. Running this function twice on the
  // same slots would treat the coefficients as a cell.
  for (std::int32_t i = 0; i < 6; ++i) b.S(Phase_Slot::Cell + i).Value = g[static_cast<std::size_t>(i)];
  auto& axes = b.PP().PO_Axis;
  // The first orientation axis is always given its length, even with a single-axis model; the
  // other axes follow only for a multi-axial one.
  axes[0][3] = Squared_Length(g, axes[0]);
  // The axes were read by the shift, size and strain readers, so this function has to run after
  // them; an axis left at zero simply gets length 0.
  for (auto* v : {&ph.Strain_Axis, &ph.Size_Axis, &ph.Shift_Axis}) (*v)[3] = Squared_Length(g, *v);
  if (Is_Multi_Axial(b.Pat().Nor))
    for (std::int32_t j = 0; j < b.PP().Items.naxes; ++j)
      axes[static_cast<std::size_t>(j)][3] = Squared_Length(g, axes[static_cast<std::size_t>(j)]);
  return true;
}

/// The block of one pattern (steps 1 to 18).
bool Read_Block(Run_Type& run, const Block& b) {
  // A single-crystal job counts as integrated even if its reflection list is of another kind,
  // which changes the scale, width and wavelength lines expected below.
  const bool integrated = Is_Integrated_List(b.PP().Items.Irf) || run.Model.RUN_ITEMS.Cry == Run_Job::Single_Crystal;
  const Pattern_Items_Type& pat = b.Pat();
  const Peak_Shape shape = b.PP().Items.Npr;
  const Peak_Shape_Row& row = Shape_Row(shape);
  if (!Read_Scale(run.Limits, run.Read, b, integrated)) return false;
  // Value and code are cleared, but Number is carried over so that the slot keeps it.
  if (Model_Of(b.Ph().Jbt) == Phase_Kind::Profile_Matching_Fixed && pat.Uni == X_Unit::Time_Of_Flight)
    b.S(Phase_Slot::Shape1) = {0.0f, 0.0f, b.S(Phase_Slot::Shape1).Number};
  if (!Read_Half_Widths(run.Limits, run.Read, b, integrated)) return false;
  // This looks at the reflection list alone and not at `integrated`, so a single-crystal job with
  // another kind of list can still have the right-hand width lines.
  if (!Is_Integrated_List(b.PP().Items.Irf) && (row.Split || pat.Uni == X_Unit::Time_Of_Flight) &&
      !Pair(run.Limits, run.Read, b, Phase_Slot::Right_Width_Line))
    return false;
  if (!Read_Cell(run.Limits, run.Model, run.Messages, run.Read, b)) return false;
  // Placed after the scale, width and cell code lines, since the keywords fill in only codes that
  // are still 0.
  Keyword_Codes(run.Model, b);
  if (integrated) {
    // Integrated data never refine the cell. Clearing the codes after the keywords also cancels a
    // VARY of the cell.
    for (std::int32_t s = Phase_Slot::Cell_a; s <= Phase_Slot::Cell_gamma; ++s) b.S(s).Code = 0.0f;
    if (!Pair(run.Limits, run.Read, b, Phase_Slot::Lambda_Half_Line)) return false;
  } else {
    // Pref1, Pref2 and the asymmetry, with S_L and D_L for the TCH pseudo-Voigt.
    const std::span<const std::int32_t> asym =
        std::span(Phase_Slot::Asymmetry_Line).first(row.Asymmetry_Axial_Fields ? 8 : 6);
    if (!Pair(run.Limits, run.Read, b, asym)) return false;
    // The axial fields are present in the file and must be read to stay in step, but in a
    // time-of-flight pattern they have no effect: all but Pref1 and Pref2 are cleared, keeping
    // Number.
    if (row.Asymmetry_Axial_Fields && pat.Uni == X_Unit::Time_Of_Flight)
      for (std::int32_t s : asym.subspan(2)) b.S(s) = {0.0f, 0.0f, b.S(s).Number};
    // Six numbers are read on each thermal line even though the slot list may be shorter.
    if (pat.Uni == X_Unit::Time_Of_Flight && row.Thermal_Lines && !Pair(run.Limits, run.Read, b, Phase_Slot::Thermal_Line, 6))
      return false;
    if (!Read_Preferred_Orientation(run.Limits, run.Read, b)) return false;
  }
  if (pat.Ratio_Sign != 0 && !Pair(run.Limits, run.Read, b, Phase_Slot::Lambda2_Line)) return false;
  if (Has_Shape_Line(shape)) {
    Param_Slot_Type& s1 = b.S(Phase_Slot::Shp1);
    Param_Slot_Type& s2 = b.S(Phase_Slot::Shp2);
    // Each of the two shape parameters is followed directly by its own code, so no separate code
    // line follows.
    if (!Read_Fields(run.Read, "ffff", s1.Value, s1.Code, s2.Value, s2.Code) || !Codes_Within_Limit(run.Limits, run.Read, {s1.Code, s2.Code}))
      return false;
  }
  // The two calls here return nothing, so failure is picked up from LINE_READ_STATUS after each.
  if (b.Ph().Sol == 1) READ_SHIFT_LINES(run, b.phase, b.pattern);
  if (run.Read.LINE_READ_STATUS != 0) return false;
  READ_SIZE_STRAIN_LINES(run, b.phase, b.pattern);
  if (run.Read.LINE_READ_STATUS != 0) return false;
  // The order of the last three steps matters: the further parameters move Last_Slot, which the
  // special reflections build on, and the cell work needs the axes read above.
  if (!Read_Further(run.Limits, run.Model, run.Read, b)) return false;
  if (!Finalise_Cell(run.Model, run.Messages, run.Codes, b)) return false;
  READ_SPECIAL_REFLECTIONS(run, b.phase, b.pattern);
  return run.Read.LINE_READ_STATUS == 0;
}

}  // namespace

void READ_SIZE_STRAIN_LINES(Run_Type& run, std::int32_t phase, std::int32_t pattern) {
  const Block b{run, phase, pattern};
  // The strain lines follow the size lines in the file and are tried only if those were read; a
  // failure reaches the caller through run.Read.
  if (Read_Size_Lines(run.Limits, run.Model, run.Read, b)) Read_Strain_Lines(run.Limits, run.Read, b);
}

void READ_SHIFT_LINES(Run_Type& run, std::int32_t phase, std::int32_t pattern) {
  Read_Shift_Lines(run.Limits, run.Model, run.Read, {run, phase, pattern});
}

void READ_SPECIAL_REFLECTIONS(Run_Type& run, std::int32_t phase, std::int32_t pattern) {
  Read_Special_Reflections(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Read, {run, phase, pattern});
}

void READ_PHASE_PATTERN_LINES(Run_Type& run, std::int32_t phase) {
  for (std::int32_t k = 1; k <= run.Model.NPATTERNS; ++k) {
    // A phase that does not contribute to a pattern has no block in the file, so nothing may be
    // read for it.
    if (run.Model.Phase_Pattern_Data(phase, k).Items.Contribution == 0) continue;
    if (!Read_Block(run, {run, phase, k})) return;
  }
  // Read once for the phase, after the blocks of its patterns; a block that fails returns before
  // this.
  READ_PROPAGATION_VECTORS(run.Limits, run.Model, run.Read, phase);
}

}  // namespace ks
