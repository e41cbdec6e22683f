// reflection_generation.cpp
// The powder reflection generator: limits, symmetry of the primary list, the candidate
// passes with satellites, positions and the window test, storage in the pattern's
// reflection arrays and the ordering of the phase's segment.
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/setup/reflection_generation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/numerics/peak_functions.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/profile/broadening.hpp"
#include "refinement/profile/geometric_factor.hpp"
#include "refinement/profile/intensity_corrections.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/profile_store.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/resolution_file.hpp"
#include "refinement/setup/candidate_set.hpp"
#include "refinement/setup/profile_block.hpp"
#include "refinement/setup/reflection_lists.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

/// The abscissas of a powder pattern, whose reflections are generated to the limit in sin(theta)/lambda.
bool Is_Powder_Abscissa(X_Unit u) {
  // The value after the switch is reached only when the stored code matches no enumerator, and
  // such a code counts as not being a powder abscissa.
  switch (u) {
    case X_Unit::Two_Theta:
    case X_Unit::Time_Of_Flight:
    case X_Unit::Energy:
    case X_Unit::Q_Value:
    case X_Unit::S_Value: return true;
    case X_Unit::Laue: return false;
  }
  return false;
}

using orvl::Hkl_Vector;
using orvl::HklR_Vector;

constexpr float Pi = std::numbers::pi_v<float>;
/// Largest index magnitude the reflection code holds.
constexpr std::int32_t Max_Code_Index = 127;
/// The listing unit of the run.
constexpr int Listing_Unit = 7;

/// The text without leading and trailing blanks.
std::string Trimmed(std::string_view s) {
  // An empty or all-blank text has no first character to keep. It must return here, because substr
  // with a start of npos would throw.
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// Each quotient by a user d limit in this code sits behind this test, so a limit left at zero
// never reaches a division.
bool User_Limit_Active(float dmin) { return dmin > 0.001f; }

float Global_Value(Model_Type& model, std::int32_t slot, std::int32_t pattern) {
  return model.GLOBAL_PARAMS(slot, pattern).Value;
}
// Slots of a family are consecutive, so callers read a series by adding an offset to its first
// slot, as with Str1 + j in Load_Profile_Model.
float Phase_Value(Model_Type& model, std::int32_t phase, std::int32_t slot, std::int32_t pattern) {
  return model.PHASE_PARAMS(phase, slot, pattern).Value;
}

/// Extension of the 2theta range in degrees: the profile cut-off beyond the last point.
float Two_Theta_Extension(Model_Type& model, std::int32_t pattern, std::int32_t phase, float theta_max) {
  const Pattern_Items_Type& pi = model.Pattern_Data_Set(pattern).Items;
  const float half = 0.5f * theta_max;
  const float t = std::tan(half), c = std::cos(half);
  const float h2 =
      Phase_Value(model, phase, Phase_Slot::U, pattern) * t * t + Phase_Value(model, phase, Phase_Slot::V, pattern) * t +
      Phase_Value(model, phase, Phase_Slot::W, pattern) + Phase_Value(model, phase, Phase_Slot::GauSiz, pattern) / (c * c);
  // The polynomial in U, V and W can turn negative for refined values. The width then falls to
  // 1.0e-10 instead of becoming a NaN that would spread into both limits.
  float h = h2 < 1.0e-20f ? 1.0e-10f : std::sqrt(h2);
  if (model.Phase_Pattern_Data(phase, pattern).Items.Npr == Peak_Shape::TCH_Pseudo_Voigt) {
    const float hl =
        Phase_Value(model, phase, Phase_Slot::X, pattern) * t + Phase_Value(model, phase, Phase_Slot::Y, pattern) / c;
    // The combined width takes the place of the Gaussian one. The mixing value eta is a by-product
    // of the call and has no use here.
    float eta = 0.0f;
    TCH_FWHM_ETA(h, hl, h, eta);
  }
  const Phase_Items_Type& ph = model.Phase_Data_Set(phase).Items;
  // A width h of 0.2 and a cut-off Wdt of 10 give 0.2 * 10 * 3 = 6 degrees, or 12 with propagation
  // vectors. A first wavelength below 0.5 then halves the result, and one above 2.5 triples it.
  float d = h * pi.Wdt * (ph.Nvk > 0 ? 6.0f : 3.0f);
  if (pi.Lambda1 < 0.5f) d *= 0.5f;
  if (pi.Lambda1 > 2.5f) d *= 3.0f;
  // Fixed profile matching without atoms gets no extension, so its list ends at the last point of
  // the pattern.
  if (Model_Of(ph.Jbt) == Phase_Kind::Profile_Matching_Fixed && model.NATM(phase) == 0) d = 0.0f;
  return d;
}

// The S limits bound the generation in sin(theta)/lambda and the A limits bound the window test in
// degrees of 2theta. Both describe the same range, extended at the high end by the profile
// cut-off.
Generation_Limits_Type Two_Theta_Limits(Model_Type& model, std::int32_t pattern, std::int32_t phase, float dmin_user) {
  const Pattern_Items_Type& pi = model.Pattern_Data_Set(pattern).Items;
  Generation_Limits_Type g;
  // Written as a negation, the test also sends a NaN wavelength back with the default limits.
  if (!(pi.Lambda1 > 0.0f)) return g;  // no wavelength: nothing can be placed
  // Thmin is a 2theta in degrees, so Pi * Thmin / 360 is theta in radians. With Thmin = 10 and
  // Lambda1 = 1.54 the limit is 0.0872 / 1.54 = 0.0566. The floor of 0.001 keeps S_Min above zero,
  // since D_Max below divides by it.
  g.S_Min = std::max(std::sin(Pi * pi.Thmin / 360.0f) / pi.Lambda1, 0.001f);
  const float theta = Pi * pi.Thmax / 360.0f;
  const float ext = Two_Theta_Extension(model, pattern, phase, theta);
  // The extension is in degrees of 2theta and is converted to radians of theta before it is added.
  // The cap lies just below pi/2, beyond which the sine would fall again and shrink the range.
  g.S_Max = std::sin(std::min(theta + ext * Pi / 360.0f, 1.569051f)) / pi.Lambda1;
  g.A_Min = pi.Thmin;
  g.A_Max = std::min(pi.Thmax + ext, 179.0f);
  // One list serves both wavelengths, so the range must cover the wider of the two. The longer
  // wavelength reaches lower s at the same angle and the shorter one higher s: with 1.5406 and
  // 1.5444, an S_Min of 0.1 drops to 0.09975. A zero or negative Lambda2 leaves the upper limit
  // alone.
  if (pi.Lambda1 < pi.Lambda2)
    g.S_Min *= pi.Lambda1 / pi.Lambda2;
  else if (pi.Lambda2 > 0.0f && pi.Lambda2 < pi.Lambda1)
    g.S_Max *= pi.Lambda1 / pi.Lambda2;
  // A user limit can lower S_Max but not raise it: dmin = 1.0 gives s = 0.5, which is taken only
  // if the pattern reaches that far.
  if (User_Limit_Active(dmin_user) && 0.5f / dmin_user <= g.S_Max) g.S_Max = 0.5f / dmin_user;
  // These follow from d = 1 / (2 s) and must come after the last change of the S limits, or the
  // listed d range would disagree with the generated one.
  g.D_Max = 0.5f / g.S_Min;
  g.D_Min = 0.5f / g.S_Max;
  // The window has to shrink together with S_Max. For Lambda1 = 1.54 and dmin = 1.0 the bound is 2
  // * asin(0.77), about 100.7 degrees.
  if (User_Limit_Active(dmin_user))
    g.A_Max = std::min(g.A_Max, 2.0f * orvl::Asin_Deg_sp(pi.Lambda1 * 0.5f / dmin_user));
  return g;
}

// Time of flight grows with d, so the end of the pattern sets D_Max and its start sets D_Min and,
// through it, S_Max.
Generation_Limits_Type Tof_Limits(Model_Type& model, std::int32_t pattern, float dmin_user) {
  const Pattern_Data_Type& pd = model.Pattern_Data_Set(pattern);
  const Pattern_Items_Type& pi = pd.Items;
  Generation_Limits_Type g;
  const float dtt1 = Global_Value(model, Global_Slot::Dtt1, pattern);
  // In the crossover shape the long-d end of the pattern follows the Dtt1t branch of the position
  // formula, so that constant converts the last time to d. Other shapes use Dtt1 at both ends.
  const float dmax_factor =
      pi.Npr == Peak_Shape::Back_To_Back_Crossover ? Global_Value(model, Global_Slot::Dtt1t, pattern) : dtt1;
  if (!(dtt1 > 0.0f) || !(dmax_factor > 0.0f)) return g;  // no conversion to d
  float t_lo = pi.Thmin;
  // When the first point falls inside the first excluded region, the useful range starts at the
  // end of that region. Only region 0 is looked at.
  if (pi.Nex > 0 && pd.Excluded_Low[0] <= pi.Thmin && pi.Thmin < pd.Excluded_High[0]) t_lo = pd.Excluded_High[0];
  g.D_Max = pi.Thmax / dmax_factor;
  const float r = t_lo / dtt1;
  // The list starts somewhat below the d of the first useful point, by a margin that grows with d:
  // 0.45 gives 0.40, 0.55 gives 0.47 and 0.90 gives 0.75. The floor on the next line then applies:
  // 0.12 gives 0.07 and is raised to 0.1, which also keeps S_Max finite.
  float dmin = r < 0.5f ? r - 0.05f : r < 0.6f ? r - 0.08f : r < 0.7f ? r - 0.1f : r - 0.15f;
  dmin = std::max(dmin, 0.1f);
  // The user's d limit counts only when it is tighter than the limit of the pattern.
  if (User_Limit_Active(dmin_user) && dmin_user > dmin) dmin = dmin_user;
  g.D_Min = dmin;
  g.S_Max = 0.5f / dmin;
  g.S_Min = 0.0f;  // generation starts at s = 0: the window limits the list from below
  g.A_Min = dtt1 * dmin;
  g.A_Max = pi.Thmax;
  if (User_Limit_Active(dmin_user)) g.A_Min = std::max(g.A_Min, dtt1 * dmin_user);
  return g;
}

// Energy goes as Dtt1 / d, so the ends swap compared with time of flight: the lowest energy gives
// D_Max and the highest gives D_Min. With Dtt1 = 6 and a range from 2 to 12, d runs from 3 down to
// 0.5 and s from 0.167 to 1.
Generation_Limits_Type Energy_Limits(Model_Type& model, std::int32_t pattern, float dmin_user) {
  const Pattern_Data_Type& pd = model.Pattern_Data_Set(pattern);
  const Pattern_Items_Type& pi = pd.Items;
  Generation_Limits_Type g;
  const float dtt1 = Global_Value(model, Global_Slot::Dtt1, pattern);
  // Both values are divisors or lead to one below, so without them the default limits are
  // returned.
  if (!(dtt1 > 0.0f) || !(pi.Thmin > 0.0f)) return g;
  float e_hi = pi.Thmax;
  // The last excluded region is found by its count, so a count beyond the array size IEXCL must
  // not be used as an index.
  if (pi.Nex > 0 && pi.Nex <= IEXCL) {
    const std::size_t last = static_cast<std::size_t>(pi.Nex) - 1;
    // A last point inside the final excluded region moves the upper end of the generation down to
    // where that region begins.
    if (pd.Excluded_Low[last] < pi.Thmax && pi.Thmax < pd.Excluded_High[last]) e_hi = pd.Excluded_Low[last];
  }
  if (!(e_hi > 0.0f)) return g;
  g.D_Max = dtt1 / pi.Thmin;
  g.D_Min = dtt1 / e_hi;
  g.S_Max = 0.5f / g.D_Min;
  if (User_Limit_Active(dmin_user)) g.S_Max = std::min(g.S_Max, 0.5f / dmin_user);
  // D_Min is taken again from S_Max because the user limit may just have lowered it. In the
  // example above, dmin = 0.8 gives S_Max = 0.625, D_Min = 0.8 and an upper window of 6 / 0.8 =
  // 7.5.
  g.D_Min = 0.5f / g.S_Max;
  g.S_Min = 0.5f / g.D_Max;
  g.A_Min = pi.Thmin;
  g.A_Max = pi.Thmax;
  if (User_Limit_Active(dmin_user)) g.A_Max = std::min(g.A_Max, dtt1 / dmin_user);
  return g;
}

// ---------------------------------------------------------------------------
// Symmetry of the primary list
// ---------------------------------------------------------------------------

/// The centrosymmetric group text of a Laue class, after the lattice letter.
std::string Laue_Group_Text(const std::string& laue) {
  // Each text begins with a blank because the caller puts the lattice letter directly before it: F
  // with class 4/m becomes "F 4/m".
  static const std::pair<const char*, const char*> table[] = {
      {"-1", " -1"},     {"2/m", " 2/m"}, {"mmm", " m m m"}, {"4/m", " 4/m"},     {"4/mmm", " 4/m m m"},
      {"-3", " -3"},     {"-3m", " -3 m"}, {"6/m", " 6/m"},  {"6/mmm", " 6/m m m"}, {"m-3", " m -3"},
      {"m-3m", " m - 3 m"}};
  const std::string key = Trimmed(laue);
  for (const auto& [symbol, text] : table)
    if (key == symbol) return text;
  // A class the table does not hold falls back to the lowest symmetry, which relates only h and -h
  // and so merges no other reflections.
  return " -1";
}

// The comparison is exact apart from outer blanks: "P 1" matches, while "P1" written without the
// inner blank does not.
bool Is_Triclinic_P1_Symbol(const std::string& symbol) {
  static const char* p1[] = {"P 1", "A 1", "B 1", "C 1", "I 1", "F 1", "R 1"};
  const std::string s = Trimmed(symbol);
  return std::any_of(std::begin(p1), std::end(p1), [&](const char* t) { return s == t; });
}

/// True when both groups hold the same operators, translations taken modulo whole cells.
bool Same_Operators(const orvl::Space_Group_Type& a, const orvl::Space_Group_Type& b) {
  // With equal counts, finding each operator of the first group in the second is enough, provided
  // neither list repeats an operator. The search therefore runs one way only.
  if (a.Multiplicity != b.Multiplicity) return false;
  // The count is held to the length of the operator list, so a multiplicity that does not fit it
  // cannot lead to a read past the end.
  const auto count = [](const orvl::Space_Group_Type& g) {
    return static_cast<std::size_t>(std::clamp<std::int32_t>(g.Multiplicity, 0, static_cast<std::int32_t>(g.Sym_Ops.size())));
  };
  for (std::size_t i = 0; i < count(a); ++i) {
    bool found = false;
    for (std::size_t j = 0; j < count(b) && !found; ++j) {
      // Several operators of a centred group share a rotation and differ in translation. A match
      // in rotation alone therefore does not end the search: the translations below can set found
      // back to false, and the loop goes on.
      if (a.Sym_Ops[i].Rotation != b.Sym_Ops[j].Rotation) continue;
      found = true;
      for (std::size_t c = 0; c < 3; ++c) {
        const float t = a.Sym_Ops[i].Translation[c] - b.Sym_Ops[j].Translation[c];
        // Whole-cell differences vanish: 0.5 against -0.5 differ by 1 and count as equal, while
        // 0.25 against 0.75 leaves 0.5 and does not. Since c runs on after a mismatch, the result
        // is combined with the earlier components.
        found = found && std::fabs(t - std::round(t)) < 1.0e-4f;
      }
    }
    if (!found) return false;
  }
  return true;
}

/// Writes one line of the generation's section of the listing, when the listing is open.
void List_Line(const std::string& text) { Setup_List_Line(text); }

std::string For_Pattern(std::int32_t pattern) {
  return orvl::Fortran_Write("(a,i3)", " will be used to generate HKL for pattern# ", pattern);
}

std::string Laue_Line(const std::string& laue, std::int32_t pattern) {
  return " => Laue symmetry " + orvl::Pad_Text(laue, 5) + For_Pattern(pattern);
}

// The text goes to the listing before the run ends, so the listing shows the reason too. Callers
// rely on this not returning: Generation_Group goes on with a valid group after it.
[[noreturn]] void Stop_With(const Messages_Type& messages, const std::string& text) {
  List_Line(text);
  Setup_Stop(messages, text);
}

/// The group that generates the primary list of the phase (step of the symmetry choice);
/// may replace the stored symbol of a triclinic phase by its centrosymmetric one.
orvl::Space_Group_Type Generation_Group(Model_Type& model_record, const Messages_Type& messages, std::int32_t pattern, std::int32_t phase) {
  // Taken by non-const reference because the stored symbol may be rewritten below, a change that
  // lasts after the generation.
  Phase_Data_Type& pd = model_record.Phase_Data_Set(phase);
  const Phase_Items_Type& ph = pd.Items;
  const Phase_Kind model = Model_Of(ph.Jbt);
  orvl::Space_Group_Type group;
  std::string symbol;
  if (ph.Isy == Symmetry_Input::Symbol || ph.Magnetic_Group != 0) {
    // The magnetic part of such a phase need not obey the glide and screw absences of the nuclear
    // group. Only the lattice letter and the Laue class are kept: an orthorhombic P group of class
    // mmm is generated as "P m m m".
    if ((model == Phase_Kind::Crystal_Magnetic || model == Phase_Kind::Modulated_Crystal_Magnetic) && ph.Mag != 0) {
      symbol = pd.Space_Group.Lattice_Letter.substr(0, 1) + Laue_Group_Text(pd.Space_Group.Laue_Class);
      List_Line(Laue_Line(pd.Space_Group.Laue_Class, pattern));
      List_Line(" => Only Lattice reflection conditions are considered (magnetic phase)");
    } else if (ph.Magnetic_Group != 0) {
      List_Line(" => Full List of symmetry operators for the Shubnikov group " +
                orvl::Trim_Text(pd.Magnetic_Group.Group.BNS_Symbol) + For_Pattern(pattern));
      // The operators are already those of the phase, so its own group is returned and no symbol
      // is interpreted.
      return pd.Space_Group;
    } else {
      List_Line(Laue_Line(pd.Space_Group.Laue_Class, pattern));
      return pd.Space_Group;
    }
  } else {
    // A symbol such as "C 1" becomes "C -1" in the phase record itself, so code that reads the
    // symbol later sees the centrosymmetric form.
    if ((model == Phase_Kind::Magnetic || model == Phase_Kind::Conical || model == Phase_Kind::Crystal_Magnetic) &&
        Is_Triclinic_P1_Symbol(pd.Space_Group_Symbol))
      pd.Space_Group_Symbol = Trimmed(pd.Space_Group_Symbol).substr(0, 1) + " -1";
    symbol = Trimmed(pd.Space_Group_Symbol);
  }
  // Failure is reported through the error state and the multiplicity, not by a return value. Both
  // are tested before the group is used.
  orvl::Set_SpaceGroup(symbol, group);
  if (orvl::Symmetry_Error() || group.Multiplicity <= 0)
    Stop_With(messages, " => Wrong space group symbol for the reflection generation: " + symbol);
  // The cheap tests come first, and the stored operators are compared only when the phase holds
  // some. The phase's own group replaces that of the symbol only if the two differ and its
  // operators fit the cell.
  if (ph.Isy != Symmetry_Input::Symbol && model == Phase_Kind::Crystal && pd.Space_Group.Multiplicity > 0 &&
      !Same_Operators(group, pd.Space_Group) &&
      Operators_Keep_Metric(pd.Space_Group, {pd.Cell.Cell_Len[0], pd.Cell.Cell_Len[1], pd.Cell.Cell_Len[2]},
                            {pd.Cell.Cell_Ang[0], pd.Cell.Cell_Ang[1], pd.Cell.Cell_Ang[2]})) {
    // The structure factors are those of the listed operators: so are the multiplicities and
    // the absences of the list, which a symbol of another group would not give (operators
    // that do not keep the cell relate reflections of other d-spacings, which stay apart).
    List_Line(" => The symbol " + symbol + " names another group than the operators of the phase: their own group" +
              For_Pattern(pattern));
    List_Line(Laue_Line(pd.Space_Group.Laue_Class, pattern));
    return pd.Space_Group;
  }
  // A phase described by a symbol that gets this far is magnetic and has had its Laue class listed
  // in the first branch, so the lines are not written for it again.
  if (ph.Isy != Symmetry_Input::Symbol) {
    List_Line(Laue_Line(group.Laue_Class, pattern));
    List_Line("  => Lattice symbol  " + group.Lattice_Letter.substr(0, 1) + For_Pattern(pattern));
  }
  return group;
}

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

/// Geometric factor L of an entry, with sin(theta), cos(theta) and d of its reflection.
struct Entry_Factors_Type {
  float L = 0.0f;
  float Sin = 0.0f;
  // For abscissas other than 2theta no angle is computed, and the pair 0 and 1 of theta = 0 stays.
  float Cos = 1.0f;
  float D = 0.0f;
};

/// Stored position, window-test position and column 4 of a reflection of s = sin(theta)/lambda.
struct Position_Type {
  // Stays false when the reflection cannot be placed. The other fields then hold nothing usable,
  // so callers test this one first.
  bool Valid = false;
  // The value written to the position column of REFS. In most cases it leaves out the pattern's
  // zero, which only the window position carries.
  float Stored = 0.0f;
  float Window = 0.0f;
  // Holds sin2(theta) for a 2theta pattern and d for the other abscissas. Store picks the matching
  // column.
  float Column_4 = 0.0f;
};

/// The abscissas an enumerator names; a pattern of another code has no reflection positions.
bool Named_Unit(X_Unit u) {
  // Differs from Is_Powder_Abscissa in accepting Laue: the question here is only whether the
  // stored code is a known one.
  switch (u) {
    case X_Unit::Two_Theta:
    case X_Unit::Time_Of_Flight:
    case X_Unit::Energy:
    case X_Unit::Q_Value:
    case X_Unit::S_Value:
    case X_Unit::Laue: return true;
  }
  return false;
}

/// Position of a reflection of s = sin(theta)/lambda at wavelength lambda, with the peak
/// shift delta of the phase's shift model; `zero` is the pattern's zero with the resolution
/// file's own.
Position_Type Reflection_Position(Model_Type& model, std::int32_t pattern, float s, float lambda, float delta, float zero) {
  const Pattern_Items_Type& pi = model.Pattern_Data_Set(pattern).Items;
  Position_Type p;
  // The origin reflection has s = 0 and no finite d. The negated test stops it, and a NaN too,
  // before the division.
  if (!(s > 0.0f) || !Named_Unit(pi.Uni)) return p;
  const float d = 0.5f / s;
  switch (pi.Uni) {
    case X_Unit::Two_Theta: {
      const float sin2 = lambda * lambda * s * s;
      // A sine of 1 or more means that this wavelength cannot reach the reflection: s = 0.7 at
      // 1.54 gives 1.078 squared, or 1.162. With two wavelengths one entry may be made and the
      // other left out.
      if (sin2 < 1.0e-10f || sin2 >= 1.0f) return p;
      // The model shift is part of the stored angle, while the zero and the SySin and SyCos terms
      // are added only for the window test.
      const float two_theta = 2.0f * orvl::Asin_Deg_sp(std::sqrt(sin2)) + delta;
      const float tt = two_theta * Pi / 180.0f;
      // The Debye-Scherrer geometry shifts by the displacement with cos 2theta.
      const float cos_term = model.NEUTRON_LIKE(pattern) ? std::cos(tt) : std::cos(0.5f * tt);
      p.Stored = two_theta;
      p.Window = two_theta + zero + Global_Value(model, Global_Slot::SySin, pattern) * std::sin(tt) +
                 Global_Value(model, Global_Slot::SyCos, pattern) * cos_term;
      p.Column_4 = sin2;
      break;
    }
    case X_Unit::Time_Of_Flight:
      if (pi.Npr == Peak_Shape::Back_To_Back_Crossover) {
        // The weight n moves between the two calibrations. At 1/d = X_Cross the argument is zero
        // and n is 0.5. With a positive Width, n tends to 1 for short d, the Dtt1 branch, and to 0
        // for long d, the Dtt1t branch.
        const float n = 0.5f * orvl::Erfc_Approx_sp(Global_Value(model, Global_Slot::Width, pattern) *
                                                     (Global_Value(model, Global_Slot::X_Cross, pattern) - 1.0f / d));
        p.Stored = n * (zero + Global_Value(model, Global_Slot::Dtt1, pattern) * d) +
                   (1.0f - n) * (Global_Value(model, Global_Slot::Zerot, pattern) +
                                 Global_Value(model, Global_Slot::Dtt1t, pattern) * d -
                                 Global_Value(model, Global_Slot::Dtt2t, pattern) / d);
        // Both zeros are already inside the stored crossover value, so only the model shift is
        // added. Adding the zero here would count it twice.
        p.Window = p.Stored + delta;
      } else {
        // Only the linear term is stored. With Dtt1 = 5000, Dtt2 = 1, zero = -5 and d = 2 the
        // stored value is 10000, and the window position is 10000 - 5 + 4 = 9999 before the shift.
        p.Stored = Global_Value(model, Global_Slot::Dtt1, pattern) * d;
        p.Window = p.Stored + zero + Global_Value(model, Global_Slot::Dtt2, pattern) * d * d + delta;
      }
      p.Column_4 = d;
      break;
    case X_Unit::Energy:
      // The same scheme as for time of flight with 1/d in place of d: the linear term is stored,
      // and zero, quadratic term and shift enter the window position only.
      p.Stored = Global_Value(model, Global_Slot::Dtt1, pattern) / d;
      p.Window = p.Stored + zero + Global_Value(model, Global_Slot::Dtt2, pattern) / (d * d) + delta;
      p.Column_4 = d;
      break;
    case X_Unit::Q_Value:
      // With s = 1 / (2 d) this is 2 pi / d. As for 2theta, the stored value already includes the
      // shift.
      p.Stored = 4.0f * Pi * s + delta;
      p.Window = p.Stored + zero;
      p.Column_4 = d;
      break;
    case X_Unit::S_Value:
      p.Stored = 2.0f * s + delta;
      p.Window = p.Stored + zero;
      p.Column_4 = d;
      break;
    case X_Unit::Laue: return p;
  }
  p.Valid = true;
  return p;
}

// ---------------------------------------------------------------------------
// The generation of one phase in one pattern
// ---------------------------------------------------------------------------
class Generator {
  Run_Type& run;  ///< the run being set up

 public:
  Generator(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase)
      : run(run),
        p_(pattern),
        k_(phase),
        pi_(run.Model.Pattern_Data_Set(pattern).Items),
        ph_(run.Model.Phase_Data_Set(phase).Items),
        ppi_(run.Model.Phase_Pattern_Data(phase, pattern).Items),
        augmented_(ph_.Nvk_Marker == 1 && ph_.EFF_MOMENT != 0),
        repeats_(augmented_ ? 1.0e-5f : 1.0e-4f) {
    // The arrays hold what they were allocated for, whatever the caller asks.
    capacity_ = std::min<std::int64_t>(capacity, run.Reflections.IREFS.Allocated() ? run.Reflections.IREFS.Extent(0) : 0);
    // The phases of a pattern lie one after the other in the arrays, so the counts of all earlier
    // phases must be final before this one starts. With 120 and 80 entries in phases 1 and 2,
    // phase 3 begins at entry 201.
    for (std::int32_t q = 1; q < phase; ++q) s0_ += run.Reflections.NREF(q, pattern);
    n_ = s0_;
    nvk_ = std::clamp(ph_.Nvk, 0, N_EQ);
    // The factor goes into the stored geometric factor of each entry. The two paths that take
    // ready-made lists set it back to 1.
    multiplier_ = augmented_ ? static_cast<float>(nvk_) : 1.0f;
    shubnikov_ = ph_.Magnetic_Group != 0 && ph_.Superspace == 0;
    // A second wavelength counts only if it is not practically zero and differs from the first.
    // Otherwise each reflection would be stored twice at the same position.
    two_wavelengths_ = std::abs(pi_.Lambda2) >= 0.001f && std::abs(pi_.Lambda2 - pi_.Lambda1) >= 1.0e-6f;
    Load_Profile_Model();
  }

  // Limits and group come first because the primary list needs both. Record then expands each
  // primary reflection into entries, and only after that are the count and the order of the
  // segment settled.
  void Run() {
    const X_Unit uni = pi_.Uni;
    lim_ = Generation_Limits(run.Model, p_, k_);
    group_ = Generation_Group(run.Model, run.Messages, p_, k_);
    // The length of the vector bounds the primary list. At least one element is kept even when the
    // arrays have no room.
    std::vector<orvl::Hkl_Refl_Short_Type> primary(static_cast<std::size_t>(std::max<std::int64_t>(capacity_, 1)));
    std::int32_t count = 0;
    // When S_Max is not positive neither branch runs. The count stays 0, no entry is stored and
    // the phase ends with NREF = 0.
    if (shubnikov_ && Is_Powder_Abscissa(uni) && lim_.S_Max > 0.0f) {
      // The magnetic group marks each reflection nuclear, magnetic or both.
      s_mag_ = lim_.S_Max + 0.1f;
      orvl::Gen_Mag_Reflections(run.Model.Phase_Data_Set(k_).Cell, run.Model.Phase_Data_Set(k_).Magnetic_Group.Group,
                                s_mag_, count, primary);
      // The count is cut to the length of the vector before it serves as a loop bound or an
      // iterator offset.
      count = std::min<std::int32_t>(count, static_cast<std::int32_t>(primary.size()));
      if (User_Limit_Active(ppi_.Dmin_Mag)) {
        // Applied after the list is made, because nuclear reflections may still be wanted beyond
        // the magnetic limit. Record uses it to drop or relabel single reflections.
        s_mag_ = std::min(0.5f / ppi_.Dmin_Mag, s_mag_);
        List_Line(orvl::Fortran_Write("(a,f8.4,a)", " => Generation of magnetic reflections limited by user to d > dmin: ",
                                      ppi_.Dmin_Mag, " Angstroms"));
      }
    } else if (Is_Powder_Abscissa(uni) && lim_.S_Max > 0.0f) {
      // A satellite g + k lies within |k*|/2 in sin(theta)/lambda of its parent g: the parents
      // are taken that much beyond the limits, so that every satellite within them is made.
      const float reach = Satellite_Reach();
      orvl::Gen_Hkl_Arrays_Ext_B(run.Model.Phase_Data_Set(k_).Cell, group_, true, std::max(lim_.S_Min - reach, 0.0f),
                                 lim_.S_Max + reach, count, primary);
      // The parents within the limits come first, in their order, so that a satellite that
      // two parents give is stored from the same one as with the limits alone.
      count = std::min<std::int32_t>(count, static_cast<std::int32_t>(primary.size()));
      // A stable partition is needed: a plain one could reorder the parents and so change which of
      // two equivalent satellites is met first and stored.
      std::stable_partition(primary.begin(), primary.begin() + count, [&](const orvl::Hkl_Refl_Short_Type& r) {
        return r.S >= lim_.S_Min && r.S <= lim_.S_Max;
      });
    }
    List_Limits(count);
    for (std::int32_t r = 0; r < count; ++r) Record(primary[static_cast<std::size_t>(r)]);
    // Counts stored entries, not primary reflections: satellites and the entries of a second
    // wavelength are included.
    run.Reflections.NREF(k_, p_) = static_cast<std::int32_t>(n_ - s0_);
    if (User_Limit_Active(ppi_.Dmin_Nuc))
      List_Line(orvl::Fortran_Write("(a,i6)",
                                    " => The effective number of generated reflections is: ", run.Reflections.NREF(k_, p_)));
    // Entries were stored parent by parent, so the segment is ordered once it is complete. The
    // paths for superspace and file reflections do not sort here.
    SORT_REFLECTIONS(run.Limits, run.Model, run.Reflections, run.Profile_Work, p_, run.Limits.MaxREFLX, k_);
  }

  /// The main and satellite reflections of a superspace phase within the limits.
  std::int32_t Store_Superspace(const Generation_Limits_Type& lim, std::span<const Superspace_Candidate_Type> cands) {
    // The caller's limits take the place of those Run would compute. The constructor may have set
    // the multiplier to the number of vectors, so it is reset as well.
    lim_ = lim;
    multiplier_ = 1.0f;
    for (const Superspace_Candidate_Type& r : cands) {
      const float s = orvl::HklR_Sinth_Lambda(r.Real, run.Model.Phase_Data_Set(k_).Cell);
      if (s < lim_.S_Min || s > lim_.S_Max) continue;
      // Each reflection may need two entries, one per wavelength, so two free places are asked for
      // beforehand. With a capacity of 1000, 998 stored entries pass and 999 stop the run, even
      // when only one wavelength is used.
      if (n_ > capacity_ - 2) Too_Many();
      for (std::int32_t w = 1; w <= (two_wavelengths_ ? 2 : 1); ++w) {
        const float lambda = w == 1 ? pi_.Lambda1 : pi_.Lambda2;
        const Position_Type pos = Reflection_Position(run.Model, p_, s, lambda, Shift(r.Real, s, lambda), zero_);
        // The window is tested for each wavelength separately, because the same reflection can
        // fall inside the range for one and outside for the other.
        if (!pos.Valid || pos.Window < lim_.A_Min || pos.Window > lim_.A_Max) continue;
        Store(r.Real, r.H, r.Record, r.Mult, w, s, pos);
      }
    }
    run.Reflections.NREF(k_, p_) = static_cast<std::int32_t>(n_ - s0_);
    return run.Reflections.NREF(k_, p_);
  }

  /// The records of a reflections file within the limits, stored as generated reflections;
  /// returns the number stored.
  std::int32_t Store_File(const Generation_Limits_Type& lim, std::span<const File_Reflection_Type> records) {
    lim_ = lim;
    multiplier_ = 1.0f;
    // Makes Too_Many add the pattern number to its message.
    file_mode_ = true;
    for (const File_Reflection_Type& r : records) File_Record(r);
    run.Reflections.NREF(k_, p_) = static_cast<std::int32_t>(n_ - s0_);
    return run.Reflections.NREF(k_, p_);
  }

 private:
  // Origin makes the satellites of 000, First adds a vector to the parent indices and Second adds
  // it to their negatives.
  enum class Pass { Origin, First, Second };

  void File_Record(const File_Reflection_Type& r) {
    HklR_Vector c{static_cast<float>(r.H[0]), static_cast<float>(r.H[1]), static_cast<float>(r.H[2])};
    // A vector number outside 1 to nvk_ leaves the indices as read, so the record is treated as a
    // main reflection.
    if (r.Ivk >= 1 && r.Ivk <= nvk_) {
      const HklR_Vector kv = Vector(r.Ivk);
      for (std::size_t a = 0; a < 3; ++a) c[a] += kv[a];
    }
    const float s = orvl::HklR_Sinth_Lambda(c, run.Model.Phase_Data_Set(k_).Cell);
    // Only the upper limit is tested in s. The lower end is left to the window test on the
    // position.
    if (s > lim_.S_Max) return;
    if (n_ > capacity_ - 2) Too_Many();
    const Phase_Kind kind = ph_.Jbt;
    const Reflection_List irf = List_Of(ppi_.Irf);
    for (std::int32_t w = 1; w <= (two_wavelengths_ ? 2 : 1); ++w) {
      const float lambda = w == 1 ? pi_.Lambda1 : pi_.Lambda2;
      const Position_Type pos = Reflection_Position(run.Model, p_, s, lambda, Shift(c, s, lambda), zero_);
      if (!pos.Valid || pos.Window < lim_.A_Min || pos.Window > lim_.A_Max) continue;
      // Store must come first: it advances n_, and the assignments below write to that new entry.
      // The returned L is the plain geometric factor, without the factors that Store multiplies
      // in.
      const Entry_Factors_Type e = Store(c, r.H, r.Ivk, r.Mult, w, s, pos);
      // The second wavelength contributes by the Ratio parameter, so an intensity given for the
      // first is scaled by it for the second entry.
      const float ratio = w == 1 ? 1.0f : Global_Value(run.Model, Global_Slot::Ratio, p_);
      const float below = static_cast<float>(r.Mult) * e.L;
      const float scale = Phase_Value(run.Model, k_, Phase_Slot::Scale, p_);
      float value = r.Value_1;
      if (Is_Profile_Matching(kind)) {
        // The file value is squared for these kinds. Store may already have put a starting
        // estimate into FF for a phase without atoms, which is then replaced.
        if (kind == Phase_Kind::Profile_Matching_Variable_F2 || (kind == Phase_Kind::Profile_Matching_Fixed_F2 && irf == Reflection_List::File_Intensities))
          run.Reflections.FF(n_, p_) = value * value;
        // Fills CORR of the entry, which the Profile_Matching_Variable case divides by on the next
        // lines. Called later, it would leave that quotient with an old value.
        Orientation_Correction(c, s, e.Sin);
        if (kind == Phase_Kind::Profile_Matching_Variable)
          run.Reflections.FF(n_, p_) = Ratio_Of(value * ratio, below * run.Reflections.CORR(n_, p_));
        else if (kind == Phase_Kind::Profile_Matching_Fixed && irf == Reflection_List::File_Intensities)
          run.Reflections.FF(n_, p_) = Ratio_Of(value * ratio, below * scale);
        else if (Model_Of(kind) == Phase_Kind::Profile_Matching_Fixed && irf == Reflection_List::File_Multiplicities &&
                 Observed_Points(run.Limits, run.Patterns))
          run.Reflections.FF(n_, p_) =
              Ratio_Of(Observed_Estimate(Cell_Angle_Term(), e.Sin, e.Cos, e.D) * ratio, below * scale);
      } else if (irf == Reflection_List::File_Intensities) {
        // Here the file value is folded into the geometric factor itself, in place of the product
        // that Store wrote.
        run.Reflections.REFS(n_, Refl_Col::Geometric_Factor, p_) = e.L * value;
      }
      if (irf == Reflection_List::File_Structure_Factors) {
        run.Reflections.ASFA(n_, p_) = r.Value_1;
        run.Reflections.BSFA(n_, p_) = r.Value_2;
      }
      if (irf == Reflection_List::File_Multiplicities && ph_.Sol == 1) run.Reflections.FHASEN(n_, p_) = r.Value_1;
    }
  }

  /// The quotient, or 0.001 when the divisor gives no finite value.
  static float Ratio_Of(float top, float below) {
    // The divisor is tested before the division. An entry of 50 over 200 gives 0.25, while 50 over
    // 0 gives the small positive 0.001.
    const float q = below != 0.0f ? top / below : 0.0f;
    return below != 0.0f && std::isfinite(q) ? q : 0.001f;
  }

  /// sqrt(1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma) of the
  /// phase's working cell.
  float Cell_Angle_Term() const {
    const auto& ang = run.Model.Phase_Data_Set(k_).Cell.Cell_Ang;
    const float ca = orvl::Cos_Deg_sp(ang[0]), cb = orvl::Cos_Deg_sp(ang[1]), cg = orvl::Cos_Deg_sp(ang[2]);
    // Equals 1 for a cell with right angles. The clamp keeps rounding in a very flat cell from
    // passing a negative number to the square root.
    return std::sqrt(std::max(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg, 0.0f));
  }

  /// The listing lines of the limits, the announced files and the user limit.
  void List_Limits(std::int32_t count) const {
    List_Generated_Range(lim_, count);
    List_Line(orvl::Fortran_Write("(a,f12.4)", " => The max. scatt. variable (gen.ref.) is: ", lim_.A_Max));
    if (ph_.Isy != Symmetry_Input::Symbol) {
      if (ppi_.Irf == Reflection_List::Generated) {
        List_Line(" => A new file with relevant HKLs for the present model will be written");
        List_Line("    because isym/=0");
      } else if (Is_Negative_List(ppi_.Irf)) {
        List_Line(" => (hkl) progenitors generated from space group symbol");
        List_Line("     a file with hkl-satellites relevant to the present model");
        List_Line("     will be written");
      }
    }
    List_User_Limit(pi_.Uni, lim_, ppi_.Dmin_Nuc);
  }

  void Record(const orvl::Hkl_Refl_Short_Type& rec) {
    // Kind 1 marks a purely magnetic reflection, so a magnetic-only phase skips the rest before
    // any satellite is made from them.
    if (ph_.MAG_ONLY != 0 && rec.Kind != 1) return;
    tag_ = rec.Kind;
    if (shubnikov_ && tag_ > 0 && rec.S > s_mag_) {
      // Beyond the magnetic limit a purely magnetic reflection is dropped, a mixed one kept
      // as nuclear.
      if (tag_ == 1) return;
      tag_ = 0;
    }
    const Hkl_Vector& h = rec.H;
    // The packed code gives each index one byte as h + 128, so 127 becomes 255, and 128 would run
    // into the neighbouring index. Such a parent is left out with its satellites.
    if (std::abs(h[0]) > Max_Code_Index || std::abs(h[1]) > Max_Code_Index || std::abs(h[2]) > Max_Code_Index) return;
    if (Off_Layer(h)) return;
    // The parent 000 has no position of its own, yet its satellites are real reflections. They are
    // made once, ahead of the first parent that passes the tests above. Without such a parent they
    // are not made.
    if (nvk_ > 0 && !origin_done_) {
      origin_done_ = true;
      for (std::int32_t j = 1; j <= nvk_; ++j) {
        const HklR_Vector kv = Vector(j);
        // A zero vector added to 000 would give 000 again.
        if (std::abs(kv[0]) + std::abs(kv[1]) + std::abs(kv[2]) < 1.0e-5f) continue;
        Candidate(kv, {0, 0, 0}, j, rec.Mult, Pass::Origin);
      }
    }
    const HklR_Vector hr{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
    // The parent comes before its satellites, so when a vector is zero the repeat test compares
    // the satellite with a main reflection already stored.
    if (ppi_.Irf != Reflection_List::Generated_Satellites) Candidate(hr, h, 0, rec.Mult, Pass::First);
    for (std::int32_t j = 1; j <= nvk_; ++j) {
      const HklR_Vector kv = Vector(j);
      Candidate({hr[0] + kv[0], hr[1] + kv[1], hr[2] + kv[2]}, h, j, rec.Mult, Pass::First);
    }
    // The primary list is generated with h and -h taken as one, so the satellites around -h need a
    // pass of their own. For h = (1,0,0) and k = (0,0,0.3) the two passes give (1,0,0.3) and
    // (-1,0,0.3). With k = (0.5,0,0) the second gives (-0.5,0,0), the opposite of the origin
    // satellite (0.5,0,0), and is rejected as a repeat.
    const Hkl_Vector mh{-h[0], -h[1], -h[2]};
    for (std::int32_t j = 1; j <= nvk_; ++j) {
      const HklR_Vector kv = Vector(j);
      Candidate({kv[0] - hr[0], kv[1] - hr[1], kv[2] - hr[2]}, mh, j, rec.Mult, Pass::Second);
    }
  }

  /// The largest sin(theta)/lambda of the propagation vectors (0 without them).
  float Satellite_Reach() const {
    float reach = 0.0f;
    for (std::int32_t j = 1; j <= nvk_; ++j)
      reach = std::max(reach, orvl::HklR_Sinth_Lambda(Vector(j), run.Model.Phase_Data_Set(k_).Cell));
    return reach;
  }

  HklR_Vector Vector(std::int32_t j) const {
    return {run.Model.KVEC_PARAMS(k_, j, 1).Value, run.Model.KVEC_PARAMS(k_, j, 2).Value,
            run.Model.KVEC_PARAMS(k_, j, 3).Value};
  }

  /// A record on the stacking axis whose index there is not a multiple of the layer order.
  bool Off_Layer(const Hkl_Vector& h) const {
    // With axis 3 and order 2, (0,0,3) is dropped and (0,0,4) kept, while (1,0,3) is off the axis
    // and not affected. An order of 1 or less switches the rule off.
    const std::int32_t axis = ph_.Layer_Type;
    if (axis < 1 || axis > 3 || ph_.Layer_Order <= 1) return false;
    const std::size_t a = static_cast<std::size_t>(axis - 1);
    for (std::size_t i = 0; i < 3; ++i)
      if (i != a && h[i] != 0) return false;
    return h[a] % ph_.Layer_Order != 0;
  }

  bool Repeat(const HklR_Vector& c) const {
    if (repeats_.Size() == 0) return false;
    // The opposite of a stored reflection counts as a repeat in both modes. Equal indices count
    // only outside the augmented mode, where coinciding entries from different vectors are all
    // kept.
    if (repeats_.Contains({-c[0], -c[1], -c[2]})) return true;
    return !augmented_ && repeats_.Contains(c);
  }

  void Candidate(const HklR_Vector& c, const Hkl_Vector& code_h, std::int32_t j, std::int32_t mult, Pass pass) {
    // Tested before the wavelength loop, and this order matters: Store records the indices at the
    // first wavelength, and a test inside the loop would then reject the second entry.
    if (pass != Pass::Origin && nvk_ > 0 && Repeat(c)) return;
    const float s = orvl::HklR_Sinth_Lambda(c, run.Model.Phase_Data_Set(k_).Cell);
    if (pass != Pass::Origin) {
      // Origin satellites skip these limits and the check for two free places. Store still guards
      // each of them against a full array.
      if (s < lim_.S_Min || s > lim_.S_Max) return;
      if (n_ > capacity_ - 2) Too_Many();
    }
    for (std::int32_t w = 1; w <= (two_wavelengths_ ? 2 : 1); ++w) {
      const float lambda = w == 1 ? pi_.Lambda1 : pi_.Lambda2;
      const Position_Type pos = Reflection_Position(run.Model, p_, s, lambda, Shift(c, s, lambda), zero_);
      if (!pos.Valid) continue;
      // With propagation vectors, entries outside the window are kept. Only a phase without
      // vectors loses them here.
      if (nvk_ == 0 && (pos.Window < lim_.A_Min || pos.Window > lim_.A_Max)) continue;
      Store(c, pass == Pass::Origin ? Hkl_Vector{0, 0, 0} : code_h, j, pass == Pass::Origin
                                                                          ? (ph_.Nvk_Marker == 1 ? 1 : 2)
                                                                          : mult,
            w, s, pos);
    }
  }

  Entry_Factors_Type Store(const HklR_Vector& c, const Hkl_Vector& code_h, std::int32_t j, std::int32_t mult,
                           std::int32_t w, float s, const Position_Type& pos) {
    // The final guard before the index moves, and the only one that origin satellites meet.
    // Indices are one-based, so n_ may equal capacity_.
    if (n_ + 1 > capacity_) Too_Many();
    ++n_;
    // The record of used indices is kept only when there are vectors, as Repeat is consulted only
    // then. It grows by one for each stored entry, so a second wavelength adds the same indices
    // again.
    if (nvk_ > 0) {
      if (static_cast<std::int64_t>(repeats_.Size()) >= run.Limits.MaxREFLX) Too_Many();
      repeats_.Add(c);
    }
    run.Reflections.MLT(n_, p_) = mult;
    run.Reflections.IREFS(n_, p_) = Reflection_Code(k_, w, code_h);
    // A Shubnikov phase keeps the kind of the reflection (nuclear, magnetic or both) there.
    run.Reflections.IHKL(n_, p_) = shubnikov_ ? tag_ : j;
    Mark_Special(code_h, j);
    // Cleared before Profile_Values runs, because the width expressions add GGI and CCI whether or
    // not a resolution file supplies them.
    run.Profile_Work.GGI(n_, p_) = run.Profile_Work.CCI(n_, p_) = run.Profile_Work.ALFI(n_, p_) = run.Profile_Work.BETI(n_, p_) = 0.0f;
    run.Reflections.REFS(n_, Refl_Col::Position, p_) = pos.Stored;
    run.Reflections.REFS(n_, pi_.Uni == X_Unit::Two_Theta ? Refl_Col::Sin2_Theta : Refl_Col::D_Spacing, p_) = pos.Column_4;
    run.Reflections.REFS(n_, Refl_Col::Tof_Alpha, p_) = run.Reflections.REFS(n_, Refl_Col::Tof_Beta, p_) = 0.0f;
    return Profile_Values(c, w, s, pos);
  }

  /// A reflection with individual profile parameters (one of the phase's special
  /// reflections in the pattern, indices and vector number) takes the number of its first
  /// parameter set: the five slots of each special reflection follow the phase's fixed
  /// slots, counted over the special reflections of the earlier phases of the pattern.
  void Mark_Special(const Hkl_Vector& code_h, std::int32_t j) {
    const std::int32_t nsp = run.Model.Phase_Pattern_Data(k_, p_).Items.Nsp_Ref;
    if (nsp <= 0 || !run.Reflections.Special_Refl.Allocated() || k_ > run.Reflections.Special_Refl.Extent(2)) return;
    // Counted over the phases before this one in the pattern, with negative counts taken as none.
    std::int32_t before = 0;
    for (std::int32_t q = 1; q < k_; ++q) before += std::max(0, run.Model.Phase_Pattern_Data(q, p_).Items.Nsp_Ref);
    const std::int32_t last = run.Model.Phase_Data_Set(k_).Items.Last_Slot;
    const auto room = static_cast<std::int32_t>(run.Reflections.Special_Refl.Extent(1));
    for (std::int32_t m = 1; m <= std::min(nsp, room); ++m) {
      // A sum of absolute differences over vector number and three indices is zero only if all
      // four agree.
      std::int32_t d = std::abs(run.Reflections.Special_Refl(4, m, k_, p_) - j);
      for (std::int32_t c = 0; c < 3; ++c)
        d += std::abs(run.Reflections.Special_Refl(c + 1, m, k_, p_) - code_h[static_cast<std::size_t>(c)]);
      if (d != 0) continue;
      run.Reflections.SPEC_REF(n_, p_) = true;
      // With 2 special reflections in earlier phases, the first one of this phase (m = 1) gets 1 +
      // 5 * 2 + last, or 11 beyond the last fixed slot. If two entries of the list agree with the
      // reflection, the later one decides.
      run.Reflections.ICOD(n_, p_) = 1 + 5 * (before + m - 1) + last;
    }
  }

  /// What the width, shift and geometric-factor expressions read of the pattern and the
  /// phase, taken once for the call.
  void Load_Profile_Model() {
    settings_ = Load_Pattern_Settings(run.Model, run.Patterns, run.Profile_Work, p_);
    phase_ = Load_Phase_Settings(run.Model, k_, p_);
    // Copied from the run, so the working metric must be set for this phase before a Generator is
    // constructed.
    phase_.Metric = run.Setup.WORK_METRIC;
    for (std::int32_t q = 1; q <= k_; ++q) rmua_.push_back(run.Model.Phase_Pattern_Data(q, p_).Items.Rmua);
    for (int j = 0; j < 15; ++j) strain_[j] = Phase_Value(run.Model, k_, Phase_Slot::Str1 + j, p_);
    for (int j = 0; j < 9; ++j) size_[j] = Phase_Value(run.Model, k_, Phase_Slot::LorSiz + j, p_);
    for (int j = 0; j < 21; ++j) shift_[j] = Phase_Value(run.Model, k_, Phase_Slot::Shift_Coefficients + j, p_);
    // The zero of the resolution file is added once here. Positions computed later use only this
    // sum.
    zero_ = Global_Value(run.Model, Global_Slot::Zero, p_) + (Has_Resolution_File(pi_.Res) ? settings_.Zero_Irf : 0.0f);
  }

  /// Reflection record of the broadening models for real indices c.
  Broadening_Reflection_Type Broadening_Reflection(const HklR_Vector& c, float s) const {
    return {c[0], c[1], c[2], 4.0f * s * s, 0, 0.0f};
  }

  /// Peak shift of the phase's shift model, in the abscissa of the pattern.
  float Shift(const HklR_Vector& c, float s, float lambda) const {
    if (phase_.ModS == Shift_Model::None || !(s > 0.0f)) return 0.0f;
    const float q = 4.0f * s * s;
    const float sin2 = lambda * lambda * s * s;
    // A reflection the wavelength cannot reach gets a tangent of 0. Reflection_Position rejects it
    // afterwards, so the value only has to be finite.
    const float tan_theta = sin2 < 1.0f ? std::sqrt(sin2 / (1.0f - sin2)) : 0.0f;
    // The variable of the shift factor follows the abscissa: d for time of flight, 1/d for energy
    // and tan(theta) for the others.
    const float x = pi_.Uni == X_Unit::Time_Of_Flight ? 0.5f / s : pi_.Uni == X_Unit::Energy ? 2.0f * s : tan_theta;
    const float b = Shift_Factor(pi_.Uni, x, q, pi_.Dtt1_Total, Global_Value(run.Model, Global_Slot::Dtt1, p_));
    return Shift_Value(phase_, Phase_Value(run.Model, k_, Phase_Slot::Shift1, p_), shift_, b, tan_theta,
                       Broadening_Reflection(c, s), nullptr);
  }

  /// Widths, geometric factor and starting intensity of the entry just stored; returns its
  /// geometric factor and angles.
  Entry_Factors_Type Profile_Values(const HklR_Vector& c, std::int32_t w, float s, const Position_Type& pos) {
    const float lambda = w == 1 ? pi_.Lambda1 : pi_.Lambda2;
    const float d = s > 0.0f ? 0.5f / s : 0.0f;
    const Broadening_Reflection_Type br = Broadening_Reflection(c, s);
    float sn = 0.0f, cs = 1.0f, tn = 0.0f;
    if (pi_.Uni == X_Unit::Two_Theta) {
      sn = std::min(lambda * s, 1.0f);
      // At theta = 90 degrees the cosine would be zero. The floor keeps it at 1.0e-6 or more, so
      // the tangent and the size terms stay finite.
      cs = std::sqrt(std::max(1.0f - sn * sn, 1.0e-12f));
      tn = sn / cs;
    }
    // Must precede Two_Theta_Widths, which reads the per-entry resolution arrays. The resolution
    // is evaluated in tan(theta) for 2theta and in the stored position for energy.
    if (Has_Resolution_File(pi_.Res) && (pi_.Uni == X_Unit::Two_Theta || pi_.Uni == X_Unit::Energy)) {
      const float x = pos.Stored;
      INSTR_RESOLUTION(run.Model, run.Profile_Work, p_, w, static_cast<std::int32_t>(n_), x, pi_.Uni == X_Unit::Two_Theta ? tn * tn : x * x,
                       pi_.Uni == X_Unit::Two_Theta ? tn : x, pi_.Uni == X_Unit::Two_Theta ? cs : 1.0f);
    } else if (Has_Resolution_File(pi_.Res) && pi_.Uni == X_Unit::Time_Of_Flight) {
      INSTR_LOOKUP(run.Profile_Work, p_, static_cast<std::int32_t>(n_), d);
    }
    // The width arrays are cleared for each entry, and only the 2theta branch below fills them.
    // For other abscissas the width column stays at 0 after this step.
    run.Profile_Work.HALFG(n_, p_) = run.Profile_Work.HALFL(n_, p_) = run.Profile_Work.GAM(n_, p_) = 0.0f;
    run.Reflections.REFS(n_, Refl_Col::Fwhm, p_) = 0.0f;
    if (pi_.Uni == X_Unit::Two_Theta) Two_Theta_Widths(br, w, lambda, tn, cs);
    // Geometric factor: 2theta in degrees, or Dtt1 d for time of flight.
    const float pg = pi_.Uni == X_Unit::Time_Of_Flight ? Global_Value(run.Model, Global_Slot::Dtt1, p_) * d : pos.Stored;
    const float l = Geom_Factor(settings_, rmua_, Global_Value(run.Model, Global_Slot::Lambda, p_), d, sn, cs, pg, w);
    // The stored factor carries the multiplier and the layer factor, but the returned l does not.
    // File_Record builds its divisors from the plain value.
    run.Reflections.REFS(n_, Refl_Col::Geometric_Factor, p_) = l * multiplier_ * Layer_Factor(c);
    if (Model_Of(ph_.Jbt) == Phase_Kind::Profile_Matching_Fixed && run.Model.NATM(k_) == 0)
      Starting_Intensity(c, s, sn, cs, d, l);
    return {l, sn, cs, d};
  }

  /// Gaussian and Lorentzian widths of a 2theta reflection by the phase's profile function.
  void Two_Theta_Widths(const Broadening_Reflection_Type& br, std::int32_t w, float lambda, float tn, float cs) {
    const float e = Strain_Value(phase_, strain_, Strain_Factor(pi_.Uni, pi_.Dtt1_Total), br, nullptr);
    const float size =
        Size_Value(phase_, size_,
                   Size_Factor(pi_.Uni, lambda, pi_.Dtt1_Total, Global_Value(run.Model, Global_Slot::Dtt1, p_)), br, nullptr);
    // Rows 1 to 3 hold U, V and W for the first wavelength and rows 4 to 6 those for the second.
    const std::int32_t c0 = w == 2 ? 4 : 1;
    const float u = run.Profile_Work.UVW_LAMBDA(c0, p_), v = run.Profile_Work.UVW_LAMBDA(c0 + 1, p_),
                wv = run.Profile_Work.UVW_LAMBDA(c0 + 2, p_);
    const float gausiz = Phase_Value(run.Model, k_, Phase_Slot::GauSiz, p_);
    const bool tch = ppi_.Npr == Peak_Shape::TCH_Pseudo_Voigt;
    const float z = Phase_Value(run.Model, k_, Phase_Slot::Strain_Lorentzian, p_);
    // For the TCH shape, z splits the strain between the two widths. With e = 0.04 and z = 0.25
    // the Gaussian part is 0.04 * 0.5625 = 0.0225, a width of 0.15, and the Lorentzian part is
    // 0.25 * 0.2 = 0.05. The two widths add up to the full 0.2.
    const float u_eff = tch ? u + e * (1.0f - z) * (1.0f - z) : u + e;
    const float hg2 = wv + run.Profile_Work.GGI(n_, p_) + gausiz / (cs * cs) + (v + u_eff * tn) * tn;
    // A negative square gives a zero width instead of a NaN.
    const float hg = hg2 > 0.0f ? std::sqrt(hg2) : 0.0f;
    run.Profile_Work.HALFG(n_, p_) = hg;
    float h = hg;
    if (tch) {
      const std::array<float, 2>& xy = run.Setup.PATTERN_WORK_XY(p_);
      // The strain goes with tan(theta) and the size with 1/cos(theta). Refined terms may be
      // negative, so their sum is held at zero or above.
      const float hl =
          std::max(run.Profile_Work.CCI(n_, p_) + (z * std::sqrt(std::fabs(e)) + xy[0]) * tn + (size + xy[1]) / cs, 0.0f);
      run.Profile_Work.HALFL(n_, p_) = hl;
      float eta = 0.0f;
      TCH_FWHM_ETA(hg, hl, h, eta);
      run.Profile_Work.GAM(n_, p_) = eta;
    }
    run.Reflections.REFS(n_, Refl_Col::Fwhm, p_) = h;
  }

  /// n for a reflection on the stacking axis whose index there is a multiple of the layer
  /// order n; 1 otherwise.
  float Layer_Factor(const HklR_Vector& c) const {
    // The counterpart of Off_Layer: that test drops the other reflections of the axis, and this
    // factor gives the remaining ones the weight n. With axis 3 and order 3, (0,0,6) returns 3 and
    // (1,0,6) returns 1.
    const std::int32_t axis = ph_.Layer_Type;
    if (axis < 1 || axis > 3 || ph_.Layer_Order <= 1) return 1.0f;
    const std::size_t a = static_cast<std::size_t>(axis - 1);
    for (std::size_t i = 0; i < 3; ++i)
      if (i != a && std::fabs(c[i]) > 1.0e-4f) return 1.0f;
    const std::int32_t index = orvl::Nint(c[a]);
    return index % ph_.Layer_Order == 0 ? static_cast<float>(ph_.Layer_Order) : 1.0f;
  }

  /// Starting intensity of a profile-matching phase without atoms, from the observed counts
  /// above the background at the point nearest to the reflection.
  void Starting_Intensity(const HklR_Vector& c, float s, float sn, float cs, float d, float l) {
    // Set first, so that the entry has a usable value when there are no observed points to
    // estimate from.
    run.Reflections.FF(n_, p_) = 0.001f;
    if (!Observed_Points(run.Limits, run.Patterns)) return;
    // Writes CORR for this entry, which the divisor below reads.
    Orientation_Correction(c, s, sn);
    const float top = Observed_Estimate(run.Model.Phase_Data_Set(k_).Cell.Dir_Vol, sn, cs, d);
    const float below = l * Phase_Value(run.Model, k_, Phase_Slot::Scale, p_) * run.Reflections.CORR(n_, p_) *
                        static_cast<float>(run.Reflections.MLT(n_, p_));
    // A reflection with no geometric weight keeps the floor value.
    run.Reflections.FF(n_, p_) = below != 0.0f && std::isfinite(below) ? top / below : 0.001f;
  }

  bool Observed_Points(Limits_Type& limits, Patterns_Type& patterns) const {
    // Two points are the least that allow a mean step, since Observed_Estimate divides by npts -
    // 1.
    return std::min(pi_.NPTS, limits.MaxPOINT) >= 2 && patterns.Y.Allocated() && patterns.BK.Allocated();
  }

  /// The preferred-orientation correction of the entry just stored, into CORR.
  void Orientation_Correction(const HklR_Vector& c, float s, float sn) {
    const std::array<float, 3> h{c[0], c[1], c[2]};
    const float q = 4.0f * s * s;
    float f2 = 1.0f;
    const auto i32 = static_cast<std::int32_t>(n_);
    // One call applies for each of the three abscissas. For Q and S patterns none is made, and
    // CORR keeps the value it had.
    if (pi_.Uni == X_Unit::Two_Theta)
      PREF_ORIENT_CW(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Profile, p_, 1, i32, k_,
                     q, s * s, h, run.Setup.WORK_METRIC, sn * sn, f2, 0);
    if (pi_.Uni == X_Unit::Time_Of_Flight)
      PREF_ORIENT_TOF(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Profile, p_, i32, k_, q,
                      s * s, h, run.Setup.WORK_METRIC, f2, 0);
    if (pi_.Uni == X_Unit::Energy)
      PREF_ORIENT_ENERGY(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Profile, p_, i32, k_,
                         q, s * s, h, run.Setup.WORK_METRIC, f2, 0);
  }

  /// The observed counts above the background at the point nearest to the entry just
  /// stored, times its width over the intensity-estimate factor (whose cell term is `vol`),
  /// at least 0.001.
  float Observed_Estimate(float vol, float sn, float cs, float d) const {
    const std::int32_t npts = std::min(pi_.NPTS, run.Limits.MaxPOINT);
    const float pos = run.Reflections.REFS(n_, Refl_Col::Position, p_);
    std::int32_t i = 1;
    // The 1.5 is 1 for one-based points plus 0.5 for rounding. With Thmin = 10, Step = 0.05 and a
    // position of 10.12, 2.4 + 1.5 = 3.9 truncates to point 3, at 10.10.
    if (pi_.CONST_STEP == 1 && pi_.Step > 0.0f)
      i = static_cast<std::int32_t>((pos - pi_.Thmin) / pi_.Step + 1.5f);
    else
      i = orvl::Locate_In_Sorted(std::span<const float>(&run.Patterns.TXV(1, p_), static_cast<std::size_t>(npts)), npts,
                                 pos);
    // A stored position can lie outside the measured range, for instance in the extension beyond
    // the last point. It then takes the first or last point.
    i = std::clamp(i, 1, npts);
    const float step = (run.Patterns.TXV(npts, p_) - run.Patterns.TXV(1, p_)) / static_cast<float>(npts - 1);
    float f = 0.0f;
    if (pi_.Uni == X_Unit::Two_Theta && pi_.Lambda1 > 0.0f)
      f = 0.8772982f * vol * step / (pi_.Lambda1 * pi_.Lambda1 * pi_.Lambda1) * sn * sn * cs;
    else if ((pi_.Uni == X_Unit::Time_Of_Flight || pi_.Uni == X_Unit::Energy) && Global_Value(run.Model, Global_Slot::Dtt1, p_) != 0.0f)
      f = 4.0f * Pi * vol * step / Global_Value(run.Model, Global_Slot::Dtt1, p_) / (pi_.Uni == X_Unit::Time_Of_Flight ? d * d * d * d : d * d);
    // The absolute value lets a point below the background still give a positive estimate. The
    // divisor is at least 1, which also covers an abscissa for which no factor was set.
    return std::max(std::fabs(run.Patterns.Y(i, p_) - run.Patterns.BK(i, p_)) * run.Reflections.REFS(n_, Refl_Col::Fwhm, p_) /
                        std::max(f, 1.0f),
                    0.001f);
  }

  [[noreturn]] void Too_Many() const {
    const std::string note = Dim_Limit_Note(Dim_Limit::MaxREFLX, run.Limits.MaxREFLX);
    List_Line(orvl::Fortran_Write("(i8,a)", run.Limits.MaxREFLX, "  Too many reflections"));
    List_Line(note);
    WRITE_MESSAGE(run.Messages, orvl::Fortran_Write("(a,i8)", " Too many reflections", run.Limits.MaxREFLX));
    WRITE_MESSAGE(run.Messages, note);
    if (file_mode_) WRITE_MESSAGE_NUM(run.Messages, " For pattern number: ", p_, 0.0f, 1);
    Fatal_Stop(run.Messages, " Too many reflections ");
  }

  std::int32_t p_, k_;
  // These references point into the model, so its pattern and phase records must stay in place
  // while the object lives.
  const Pattern_Items_Type& pi_;
  const Phase_Items_Type& ph_;
  const Phase_Pattern_Items_Type& ppi_;
  // Must be declared before repeats_, whose tolerance is chosen from it, because members are
  // initialised in order of declaration.
  bool augmented_;
  Candidate_Set repeats_;
  // s0_ is the last entry of the earlier phases and n_ the last one written, so n_ - s0_ is the
  // count of this phase.
  std::int64_t capacity_ = 0, s0_ = 0, n_ = 0;
  std::int32_t nvk_ = 0;
  bool two_wavelengths_ = false;
  bool origin_done_ = false;
  /// A phase whose symmetry is a magnetic (Shubnikov) group, not a superspace one.
  bool shubnikov_ = false;
  float s_mag_ = 0.0f;     ///< magnetic limit of sin(theta)/lambda
  std::int32_t tag_ = 0;   ///< kind of the record being stored
  Generation_Limits_Type lim_;
  orvl::Space_Group_Type group_;
  Pattern_Settings_Type settings_;
  Phase_Settings_Type phase_;
  std::vector<float> rmua_;
  std::array<float, 15> strain_{};
  std::array<float, 9> size_{};
  std::array<float, 21> shift_{};
  float zero_ = 0.0f;
  float multiplier_ = 1.0f;
  bool file_mode_ = false;
};

}  // namespace

// Packs phase, wavelength and the three indices into one integer, with 128 added so that each
// index from -128 to 127 fills one byte. Phase 1, wavelength 1 and (1,0,2) give 134217728 +
// 16777216 + 129 * 65536 + 128 * 256 + 130 = 159481986.
std::int32_t Reflection_Code(std::int32_t phase, std::int32_t wavelength, const Hkl_Vector& h) {
  // Phases 9 to 16 use the numbers 1 to 8 with the sign reversed, so phase 9 has the negative of
  // the code of phase 1. Without this, phase 16 alone would need 16 * 2^27 = 2^31 and overflow the
  // integer.
  const bool high = phase > 8;
  const std::int32_t ph = high ? phase - 8 : phase;
  const std::int32_t code = ph * (1 << 27) + wavelength * (1 << 24) + (h[0] + 128) * 65536 + (h[1] + 128) * 256 +
                            (h[2] + 128);
  return high ? -code : code;
}

Reflection_Code_Parts_Type Decode_Reflection_Code(std::int32_t code) {
  const Reflection_Code_Type c = Decode_Reflection(code);
  return {c.Phase, c.Code, {c.H, c.K, c.L}};
}

void List_Generated_Range(const Generation_Limits_Type& lim, std::int32_t count) {
  // A range that was never set may hold d = 0, which is listed as 0 instead of being divided by.
  const auto inverse = [](float d) { return d > 0.0f ? 1.0f / d : 0.0f; };
  List_Line(orvl::Fortran_Write("(a,f10.5,a,f10.5,a)", " => Reflections generated between S(1/d)min:",
                                inverse(lim.D_Max), " A-1 and S(1/d)max:", inverse(lim.D_Min), " A-1"));
  List_Line(orvl::Fortran_Write("(a,f10.5,a,f10.5,a)", " =>                                    dmax:", lim.D_Max,
                                " A   and      dmin:", lim.D_Min, " A"));
  List_Line(orvl::Fortran_Write("(a,i6)", " => The number of reflections generated is: ", count));
}

void List_User_Limit(X_Unit uni, const Generation_Limits_Type& lim, float dmin) {
  if (!User_Limit_Active(dmin)) return;
  List_Line(orvl::Fortran_Write("(a,f8.4,a)", " => Generation of reflections limited by user to d > dmin: ", dmin,
                                " Angstroms"));
  // The second line names the end of the pattern that a smallest d cuts off: the upper end for
  // 2theta and energy, but the lower end for time of flight. Other abscissas get no such line.
  if (uni == X_Unit::Two_Theta)
    List_Line(orvl::Fortran_Write("(a,f10.4,a)", "                                         2Theta(max) = ", lim.A_Max,
                                  " degrees "));
  else if (uni == X_Unit::Time_Of_Flight)
    List_Line(orvl::Fortran_Write("(a,f12.3,a)", "                                         T.O.F.(min) = ", lim.A_Min,
                                  " micro-seconds "));
  else if (uni == X_Unit::Energy)
    List_Line(orvl::Fortran_Write("(a,f10.4,a)", "                                         Energy(max) = ", lim.A_Max,
                                  " KeV "));
}

Generation_Limits_Type Generation_Limits(Model_Type& model, std::int32_t pattern, std::int32_t phase) {
  const Pattern_Items_Type& pi = model.Pattern_Data_Set(pattern).Items;
  const float dmin_user = model.Phase_Pattern_Data(phase, pattern).Items.Dmin_Nuc;
  Generation_Limits_Type g;
  // A code that no enumerator names gives the default limits, in the same way as Laue below.
  if (!Named_Unit(pi.Uni)) return g;
  switch (pi.Uni) {
    case X_Unit::Two_Theta: return Two_Theta_Limits(model, pattern, phase, dmin_user);
    case X_Unit::Time_Of_Flight: return Tof_Limits(model, pattern, dmin_user);
    case X_Unit::Energy: return Energy_Limits(model, pattern, dmin_user);
    // Q is 4 pi s, so a division by 4 pi gives the s limits. S is 2 s, hence the halving in the
    // next case. In both, the window is the pattern range unchanged.
    case X_Unit::Q_Value:
      g.S_Min = pi.Thmin / (4.0f * Pi);
      g.S_Max = pi.Thmax / (4.0f * Pi);
      break;
    case X_Unit::S_Value:
      g.S_Min = pi.Thmin / 2.0f;
      g.S_Max = pi.Thmax / 2.0f;
      break;
    case X_Unit::Laue: return g;
  }
  g.A_Min = pi.Thmin;
  g.A_Max = pi.Thmax;
  return g;
}

std::int32_t STORE_FILE_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase,
                                    const Generation_Limits_Type& limits,
                                    std::span<const File_Reflection_Type> records) {
  // The Generator lives for this call only. Its constructor reads the counts of the earlier
  // phases, so those must already be stored.
  return Generator(run, pattern, capacity, phase).Store_File(limits, records);
}

std::int32_t STORE_SUPERSPACE_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t phase,
                                          const Generation_Limits_Type& limits,
                                          std::span<const Superspace_Candidate_Type> candidates) {
  // The capacity is the run's reflection limit here, which the constructor still cuts to the
  // allocated length of the arrays.
  return Generator(run, pattern, run.Limits.MaxREFLX, phase).Store_Superspace(limits, candidates);
}

void GEN_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase) {
  // Pattern or phase numbers out of range return without a message and leave the arrays as they
  // are. This must precede the array tests, which use the pattern number.
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  if (!run.Reflections.IREFS.Allocated() || !run.Reflections.REFS.Allocated() || pattern > run.Reflections.IREFS.Upper(1)) {
    WRITE_MESSAGE(run.Messages, " => The reflection arrays of the pattern are not allocated: no reflections generated");
    // The count is set to zero so that no number from an earlier generation remains, as later
    // phases add it up to find where their own entries start.
    run.Reflections.NREF(phase, pattern) = 0;
    return;
  }
  Generator(run, pattern, capacity, phase).Run();
}

}  // namespace ks
