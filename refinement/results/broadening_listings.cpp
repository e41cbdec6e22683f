// broadening_listings.cpp
// The sections at the end of a phase's profile listing: multi-axial March-Dollase
// orientation with its guards, additional peak shifts, size and strain broadening in all
// their models, the Lorentzian mixing of anisotropic strain, and the parameters of the
// reflections the user selected.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/profile_listings.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// Slot numbers count from 1 while the array counts from 0, hence the minus one; a slot of 0 would
// wrap to a huge index. The array is indexed by slot alone, with no phase or pattern, so it must
// already hold the figures of the phase and pattern being listed.
float Shift(Results_State_Type& results, std::int32_t s) { return results.PROFILE_SHIFT[static_cast<std::size_t>(s - 1)]; }
float Sigma(Results_State_Type& results, std::int32_t s) { return results.PROFILE_SIGMA[static_cast<std::size_t>(s - 1)]; }

/// The slots first .. first + count - 1.
std::vector<std::int32_t> Run_Of(std::int32_t first, std::int32_t count) {
  // Run_Of(70, 5) gives 70, 71, 72, 73, 74. A count of zero or less gives an empty list, and the
  // helpers that take slots then return no figures.
  std::vector<std::int32_t> v;
  for (std::int32_t s = first; s < first + count; ++s) v.push_back(s);
  return v;
}

// Carries the pattern and phase through the section writers and gathers the figures of a slot list
// in the order a format expects. Values come from the model, shifts and deviations from the
// results, so both must describe the same cycle.
struct Section_Context {
  // Both members have the same type and are set by position as {pattern, phase}. Swapping them
  // would still compile, and the lookup below takes them in yet another order: phase, slot,
  // pattern.
  std::int32_t pattern;
  std::int32_t phase;
  float Value(Model_Type& model, std::int32_t s) const { return model.PHASE_PARAMS(phase, s, pattern).Value; }
  /// Value, shift and deviation of each slot.
  std::vector<float> Triplets(Model_Type& model, Results_State_Type& results, const std::vector<std::int32_t>& slots) const {
    // The order within each slot matches the 3F groups of the long listing. Slots 64 and 65 give
    // six numbers: value, shift and deviation of 64, then the same of 65.
    std::vector<float> v;
    for (std::int32_t s : slots) v.insert(v.end(), {Value(model, s), Shift(results, s), Sigma(results, s)});
    return v;
  }
  /// Value and deviation of each slot.
  std::vector<float> Pairs(Model_Type& model, Results_State_Type& results, const std::vector<std::int32_t>& slots) const {
    // Serves the rows whose formats repeat groups of two numbers, where the shift is left out. A
    // format made for triplets would put the figures under the wrong columns.
    std::vector<float> v;
    for (std::int32_t s : slots) v.insert(v.end(), {Value(model, s), Sigma(results, s)});
    return v;
  }
  /// The record pair "GSTR " values / "SIGM " deviations of the slots.
  void Strain_Records(Model_Type& model, Results_State_Type& results, std::string_view format, const std::vector<std::int32_t>& slots) const {
    // Values and deviations are kept in two lists because each has its own text label in front.
    // The format must therefore read A, n numbers, a new line, A, n numbers, with n equal to the
    // number of slots.
    std::vector<float> values, sigmas;
    for (std::int32_t s : slots) {
      values.push_back(Value(model, s));
      sigmas.push_back(Sigma(results, s));
    }
    orvl::Unit_Write(Rpa_Unit, format, "GSTR ", values, "SIGM ", sigmas);
  }
  /// All values, then all deviations.
  std::vector<float> Values_Then_Sigmas(Model_Type& model, Results_State_Type& results, const std::vector<std::int32_t>& slots) const {
    // Made for formats with a slash between two equal halves: the first line takes the n values
    // and the second the n deviations, so each deviation stands below its value.
    std::vector<float> v;
    for (std::int32_t s : slots) v.push_back(Value(model, s));
    for (std::int32_t s : slots) v.push_back(Sigma(results, s));
    return v;
  }
};

// Puts a repeat count into a Fortran format. Head "(1(TR1,", count 5 and group "(3F8.4,TR1)))"
// give "(1(TR1,5(3F8.4,TR1)))", which takes fifteen numbers. The brackets opened in the head have
// to be closed by the group or the tail.
std::string Repeat_Format(std::string_view head, std::size_t n, std::string_view group, std::string_view tail) {
  return std::string(head) + std::to_string(n) + std::string(group) + std::string(tail);
}

// One format can produce several records, through slashes or by being reused for the remaining
// items, so each resulting record is written separately and in order.
void Write_Items(int unit, std::string_view format, const std::vector<orvl::Fortran_Item>& items) {
  for (const auto& r : orvl::Fortran_Write_Records_Items(format, items)) orvl::Write_Record(unit, r);
}

/// A condition row: five numbers each followed by its text, then the slot's items.
template <class N>
void Condition_Row(int unit, std::string_view format, const std::array<N, 5>& numbers,
                   const std::array<const char*, 5>& texts, const std::vector<float>& values) {
  // Numbers and texts differ in type, so they are flattened into one item list before formatting.
  // The number type is a template parameter because shift conditions are printed with I3 and size
  // conditions with F6.2.
  std::vector<orvl::Fortran_Item> items;
  // Number and text alternate, as the 5(I3,A) or 5(F6.2,A) part of the format requires. These ten
  // items come first and the figures of the slot follow them.
  for (std::size_t i = 0; i < 5; ++i) {
    auto n = orvl::Fortran_Items(numbers[i], texts[i]);
    items.insert(items.end(), n.begin(), n.end());
  }
  auto v = orvl::Fortran_Items(values);
  items.insert(items.end(), v.begin(), v.end());
  Write_Items(unit, format, items);
}

// ---------------------------------------------------------------------------
// Multi-axial March-Dollase
// ---------------------------------------------------------------------------

void Guard_Warning(const Messages_Type& messages, const char* text) {
  // The warning goes to the messages and to the output listing whatever the listing flags say, so
  // a corrected parameter is reported in cycles that print no table too.
  WRITE_MESSAGE(messages, text);
  orvl::Write_Record(Out_Unit, text);
}

// Prints the arrays it is given instead of reading the slots again, so it shows what the caller
// collected. Only the axis directions and the number of integration steps come from the model.
// naxes must not exceed five, the length of the arrays.
void Multi_Axial_Listing(const Model_Type& model, int unit, const Section_Context& x, std::int32_t naxes,
                         const std::array<float, 5>& r, const std::array<float, 5>& sr, const std::array<float, 5>& f,
                         const std::array<float, 5>& sf) {
  const auto& pp = model.Phase_Pattern_Data(x.phase, x.pattern);
  orvl::Unit_Write(unit, "(/,/,A)", " =>  March-Dollase multi-axial model for preferred orientation ");
  orvl::Unit_Write(unit, "(A,I5)", "     Number of Preferred Orientation Directions: ", naxes);
  // The step count is listed only for the Wright variant; for other orientation models the axis
  // table follows directly.
  if (model.Pattern_Data_Set(x.pattern).Items.Nor == Orientation_Model::Multi_Axial_Wright)
    orvl::Unit_Write(unit, "(A,I5)", "     Number of Steps for Integration of cones around (hkl): ",
                     pp.Items.N_Int_steps);
  orvl::Unit_Write(unit, "(A)", "     Pref-hkl         March-Dollase(r)          Fraction  ");
  for (std::size_t i = 0; i < static_cast<std::size_t>(naxes); ++i)
    orvl::Unit_Write(unit, "(3F6.2,2(F12.4,F9.4))", pp.PO_Axis[i][0], pp.PO_Axis[i][1], pp.PO_Axis[i][2], r[i], sr[i],
                     f[i], sf[i]);
}

}  // namespace

// Does more than list: it checks the solved coefficients, puts back those out of range, makes the
// fractions add up to one and holds the restored parameters. All this changes the model even when
// both listing flags are off, so the call cannot be skipped in cycles without output.
void Multi_Axial_Results(Model_Type& model, Cycle_State_Type& cycle, const Messages_Type& messages,
                         Codes_State_Type& codes, Results_State_Type& results, std::int32_t pattern, std::int32_t phase,
                         bool write_long, bool final_cycle) {
  const Section_Context x{pattern, phase};
  // Negative counts become 0 and end the routine at the next line; large ones are cut to
  // N_PO_AXES. The local arrays have five places, so raising that limit above 5 means enlarging
  // them and the listing's parameters as well.
  const std::int32_t naxes = std::clamp(model.Phase_Pattern_Data(phase, pattern).Items.naxes, 0, N_PO_AXES);
  if (naxes == 0) return;
  std::array<float, 5> r{}, sr{}, f{}, sf{};
  std::array<bool, 5> r_back{}, f_back{};
  // Consecutive axes lie two slots apart and i starts at 1, so axis 1 uses MD_r + 2 and axis 3
  // uses MD_r + 6. The fractions follow the same step from their own start.
  const auto r_slot = [](std::int32_t i) { return Phase_Slot::MD_r + 2 * i; };
  const auto f_slot = [](std::int32_t i) { return Phase_Slot::Fraction + 2 * i; };
  for (std::int32_t i = 1; i <= naxes; ++i) {
    const std::size_t j = static_cast<std::size_t>(i - 1);
    // References, not copies: the corrections below must reach the model. The arrays r and f keep
    // the solved figures as copies, and those are what the tables print.
    Param_Slot_Type& rs = model.PHASE_PARAMS(phase, r_slot(i), pattern);
    Param_Slot_Type& fs = model.PHASE_PARAMS(phase, f_slot(i), pattern);
    r[j] = rs.Value;
    sr[j] = Sigma(results, r_slot(i));
    f[j] = fs.Value;
    sf[j] = Sigma(results, f_slot(i));
    // The accepted range is 0 to 3, both ends included. The solved shift is already part of the
    // value, so subtracting it restores the previous one: 3.2 reached by a shift of 0.5 goes back
    // to 2.7.
    if (r[j] < 0.0f || r[j] > 3.0f) {
      Guard_Warning(messages, " WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2");
      rs.Value -= Shift(results, r_slot(i));
      rs.Code *= 0.5f;
      // Remembered for the last loop, because holding the parameter has to wait until the
      // fractions are settled.
      r_back[j] = true;
    }
    // A fraction is a share of the sample, so its range ends at 1 instead of 3. The last axis is
    // tested too, although its value is replaced below.
    if (f[j] < 0.0f || f[j] > 1.0f) {
      Guard_Warning(messages, " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2");
      fs.Value -= Shift(results, f_slot(i));
      fs.Code *= 0.5f;
      f_back[j] = true;
    }
  }
  // The last fraction is not independent: it is what the others leave of 1. With three axes and
  // fractions 0.5 and 0.3 it becomes 0.2; with a single axis the loop does not run and it becomes
  // 1. Any solved value for the last axis is overwritten, in the model and in the printed copy.
  float sum = 0.0f;
  for (std::int32_t i = 1; i < naxes; ++i) sum += f[static_cast<std::size_t>(i - 1)];
  f[static_cast<std::size_t>(naxes - 1)] = 1.0f - sum;
  model.PHASE_PARAMS(phase, f_slot(naxes), pattern).Value = 1.0f - sum;
  // Fractions can each lie within 0 to 1 and still add up to too much. For three axes, 0.7 and 0.6
  // leave -0.3 for the last, so all three are set to 1/3 in the model. A remainder of exactly 0 is
  // accepted.
  if (1.0f - sum < 0.0f) {
    Guard_Warning(messages, " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes");
    for (std::int32_t i = 1; i <= naxes; ++i)
      model.PHASE_PARAMS(phase, f_slot(i), pattern).Value = 1.0f / static_cast<float>(naxes);
  }
  // A parameter put back stays where it is now, out of the normal equations, while the
  // solved shift would carry it out of its range again.
  for (std::int32_t i = 1; i <= naxes; ++i) {
    const std::size_t j = static_cast<std::size_t>(i - 1);
    using T = Refined_Slot_Type::Table;
    // The limits handed over are the ones tested above, 0 to 3 here and 0 to 1 for fractions, and
    // the two places have to change together. This loop comes after the fractions are closed
    // because that step can still alter the value at which a parameter is held.
    if (r_back[j]) Hold_Carrier(model, cycle, codes, {T::Phase, phase, r_slot(i), pattern}, model.RUN_ITEMS.R_pr, 0.0f, 3.0f);
    if (f_back[j]) Hold_Carrier(model, cycle, codes, {T::Phase, phase, f_slot(i), pattern}, model.RUN_ITEMS.R_pr, 0.0f, 1.0f);
  }
  // The two flags are independent, so a final cycle with long output prints the table to both
  // units.
  if (write_long) Multi_Axial_Listing(model, Out_Unit, x, naxes, r, sr, f, sf);
  if (final_cycle) Multi_Axial_Listing(model, Sum_Unit, x, naxes, r, sr, f, sf);
}

namespace {

// ---------------------------------------------------------------------------
// Additional shift parameters
// ---------------------------------------------------------------------------

/// One header line of a coefficient table and the slots of its row.
struct Coefficient_Line_Type {
  // Headers and slots are matched by position only: Count must equal the number of labels in the
  // header, and the labels must follow the slot order. Nothing checks this when a row is printed.
  const char* Out_Header;
  // Shift tables leave this null because their coefficients appear only in the long listing. It
  // must be set before a table is used for the summary.
  const char* Sum_Header;  ///< strain tables only
  std::int32_t First;
  std::int32_t Count;
};

// Shared by the triclinic, monoclinic and orthorhombic tables, whose quartic coefficients all
// start with these five in slots 70 to 74.
constexpr const char* D4_First =
    " =>        D4_400                   D4_040                   D4_004                   D4_220                     "
    "D4_202 ";

std::vector<Coefficient_Line_Type> Shift_Table(Laue_Class laue) {
  using L = Laue_Class;
  // Quadratic terms start at slot 64 and quartic terms at 70 in every class. The meaning of a slot
  // still depends on the class: slot 71 is D4_040 in the orthorhombic table but D4_004 in the
  // tetragonal one, so a header cannot be reused across classes without checking its order.
  constexpr const char* D2_2 = " =>        D2_200              D2_002";
  switch (laue) {
    case L::Triclinic:
      return {{" =>        D2_200              D2_020              D2_002              D2_011              D2_101     "
               "         D2_110",
               nullptr, 64, 6},
              {D4_First, nullptr, 70, 5},
              {" =>        D4_022                   D4_211                   D4_121                   D4_112       "
               "              D4_301",
               nullptr, 75, 5},
              {" =>        D4_301                   D4_130                   D4_103                   D4_013       "
               "              D4_031",
               nullptr, 80, 5}};
    case L::Monoclinic_B:
      return {{" =>        D2_200              D2_020              D2_002              D2_101", nullptr, 64, 4},
              {D4_First, nullptr, 70, 5},
              {" =>        D4_022                   D4_121                   D4_301                   D4_103", nullptr,
               75, 4}};
    case L::Monoclinic_C:
      return {{" =>        D2_200              D2_020              D2_002              D2_110", nullptr, 64, 4},
              {D4_First, nullptr, 70, 5},
              {" =>        D4_022                   D4_112                   D4_310                   D4_130", nullptr,
               75, 4}};
    case L::Orthorhombic:
      return {{" =>        D2_200              D2_020              D2_002", nullptr, 64, 3},
              {D4_First, nullptr, 70, 5},
              {" =>        D4_022                 ", nullptr, 75, 1}};
    case L::Tetragonal_Low:
    case L::Tetragonal_High:
      return {{D2_2, nullptr, 64, 2},
              {" =>        D4_400                   D4_004                   D4_220                     D4_202 ",
               nullptr, 70, 4}};
    case L::Rhombohedral_Low:
    case L::Rhombohedral_High:
      return {{D2_2, nullptr, 64, 2},
              {" =>        D4_400                   D4_004                   D4_112                    D4_211 ",
               nullptr, 70, 4}};
    case L::Trigonal_Low:
    case L::Trigonal_3m1:
    case L::Trigonal_31m:
    case L::Hexagonal_Low:
    case L::Hexagonal_High:
      return {{D2_2, nullptr, 64, 2},
              {" =>        D4_400                   D4_004                   D4_112", nullptr, 70, 3}};
    case L::Cubic_Low:
    case L::Cubic_High:
      return {{" =>        D2_200", nullptr, 64, 1}, {" =>        D4_400                   D4_220", nullptr, 70, 2}};
    case L::None: break;
  }
  // Without a Laue class the table is empty, and the loop over its rows prints nothing.
  return {};
}

// Each text follows its number, so the condition 1, 0, 0, 2, 0 reads "1H + 0K + 0L = 2n +/- 0" and
// then introduces the coefficient.
constexpr std::array<const char*, 5> Shift_Texts{"H + ", "K + ", "L = ", "n +/- ", "   Shift-param:"};

// The long listing has up to three parts: global shifts, the coefficient table of the Laue class
// and the hkl conditions. The summary repeats only the first and the last, with no shifts of the
// current cycle, so the D2 and D4 coefficients are found in the long listing alone.
void Additional_Shifts(Model_Type& model, Results_State_Type& results, const Section_Context& x, bool write_long, bool final_cycle) {
  const Phase_Data_Type& ph = model.Phase_Data_Set(x.phase);
  const Shift_Model mods = ph.Items.ModS;
  const std::vector<std::int32_t> global{Phase_Slot::Shift1, Phase_Slot::Shift2, Phase_Slot::Shift3};
  const std::int32_t conditions = Shift_Condition_Count(mods);
  // Shift1 to Shift3 are listed for the cos axis and the coefficient file (not the sin axis).
  const bool global_shifts = mods == Shift_Model::Cos_Axis || mods == Shift_Model::Coefficient_File;
  const auto condition = [&](std::int32_t c) { return ph.Shift_Cond[static_cast<std::size_t>(c - 1)]; };
  if (write_long) {
    orvl::Unit_Write(Out_Unit, "(/,/,A,/)", " => Additional Shift Parameters");
    if (global_shifts) {
      orvl::Unit_Write(Out_Unit, "(A,A)", "    Shift1   delta   Sigma   Shift2   delta   Sigma ",
                       "  Shift3   delta   Sigma ");
      orvl::Unit_Write(Out_Unit, "(1(TR1,5(3F8.4,TR1)))", x.Triplets(model, results, global));
    }
    for (const auto& line : Shift_Table(Shift_Laue_Class(mods))) {
      orvl::Unit_Write(Out_Unit, "(A)", line.Out_Header);
      // The triclinic quadratic row is the one row with six coefficients. Fields of seven
      // characters keep it to 133 positions, where the usual eight-character fields would need
      // 151.
      const bool six = mods == Shift_Model::General_Triclinic && line.First == 64;
      orvl::Unit_Write(Out_Unit,
                       six ? std::string("(1(TR1,6(3F7.3,TR1)))")
                           : Repeat_Format("(1(TR1,", static_cast<std::size_t>(line.Count), "(3F8.4,TR1)))", ""),
                       x.Triplets(model, results, Run_Of(line.First, line.Count)));
    }
    // Condition c takes the coefficient slot Shift_Coefficients - 1 + c, so the first condition
    // uses Shift_Coefficients itself. When the model has no conditions the loop does not run.
    for (std::int32_t c = 1; c <= conditions; ++c)
      Condition_Row(Out_Unit, "(1(TR3,5(I3,A),3F12.5))", condition(c), Shift_Texts,
                    x.Triplets(model, results, {Phase_Slot::Shift_Coefficients - 1 + c}));
    orvl::Unit_Write(Out_Unit, "(/,/)");
  }
  if (final_cycle) {
    orvl::Unit_Write(Sum_Unit, "(/,A,/)", " => Additional Shift Parameters");
    if (global_shifts) {
      orvl::Unit_Write(Sum_Unit, "(TR22,A)", " Shift1    Shift2    Shift3");
      orvl::Unit_Write(Sum_Unit, "(TR22,3F10.5,/,TR22,3F10.5)", x.Values_Then_Sigmas(model, results, global));
    }
    // Same conditions and slots as in the long listing, but with two figures per row, so both the
    // format and the gathering helper change together.
    for (std::int32_t c = 1; c <= conditions; ++c)
      Condition_Row(Sum_Unit, "(1(TR3,5(I3,A),2F12.5))", condition(c), Shift_Texts,
                    x.Pairs(model, results, {Phase_Slot::Shift_Coefficients - 1 + c}));
  }
}

// ---------------------------------------------------------------------------
// Size broadening
// ---------------------------------------------------------------------------

/// Size condition c uses slot 50 + c.
constexpr std::int32_t Size_Condition_Slot = 50;
constexpr std::array<const char*, 5> Size_Texts{" H + ", " K + ", " L = ", " n +/- ", "   Size-param:"};

// Writes one of two forms: a row per hkl condition, or a block of nine coefficients. A model with
// conditions returns before the coefficients are considered, and a model with neither prints
// nothing.
void Size_Sections(Model_Type& model_record, Results_State_Type& results, const Section_Context& x, bool write_long, bool final_cycle) {
  const Phase_Data_Type& ph = model_record.Phase_Data_Set(x.phase);
  const Size_Broadening model = ph.Items.Size_Model;
  if (const std::int32_t conditions = Size_Condition_Count(model); conditions > 0) {
    constexpr const char* Title = " => Size-broadening parameters + hkl-conditions:";
    // Pass 0 is the long listing and pass 1 the summary. Both share the title and the conditions
    // and differ in unit, format and number of figures per slot.
    for (int pass = 0; pass < 2; ++pass) {
      const bool long_form = pass == 0;
      // Skips a pass whose own flag is off: write_long governs the first, final_cycle the second.
      if (long_form ? !write_long : !final_cycle) continue;
      const int unit = long_form ? Out_Unit : Sum_Unit;
      orvl::Unit_Write(unit, "(/,A)", Title);
      for (std::int32_t c = 1; c <= conditions; ++c) {
        const std::vector<std::int32_t> slot{Size_Condition_Slot + c};
        // Format and figures are chosen by the same test, three numbers with Triplets and two with
        // Pairs. Changing one without the other would leave the row with the wrong number of
        // fields.
        Condition_Row(unit, long_form ? "(1(TR3,5(F6.2,A),3F12.5))" : "(1(TR3,5(F6.2,A),2F12.5))",
                      ph.Size_Cond[static_cast<std::size_t>(c - 1)].N, Size_Texts,
                      long_form ? x.Triplets(model_record, results, slot) : x.Pairs(model_record, results, slot));
      }
    }
    return;
  }
  if (!Lists_Size_Coefficients(model)) return;
  const char* title = model == Size_Broadening::Quadratic ? " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"
                                  : " => Spherical Harmonics coeff.(size):";
  // Nine slots are listed for either model, three to a line. The long form thus has 27 figures on
  // three lines of nine, the summary 18 on three lines of six.
  const auto slots = Run_Of(Phase_Slot::LorSiz, 9);
  if (write_long) orvl::Unit_Write(Out_Unit, "(/,A)", title);
  if (write_long) orvl::Unit_Write(Out_Unit, "(3(/,3(TR1,3F14.6)))", x.Triplets(model_record, results, slots));
  if (final_cycle) orvl::Unit_Write(Sum_Unit, "(/,A)", title);
  if (final_cycle) orvl::Unit_Write(Sum_Unit, "(3(/,3(TR1,2F11.5)))", x.Pairs(model_record, results, slots));
}

void Generalized_Size(Model_Type& model, Results_State_Type& results, const Section_Context& x, bool write_long, bool final_cycle) {
  const Size_Strain str = model.Phase_Data_Set(x.phase).Items.Str;
  // This section depends on the size-strain choice, not on the size model tested in Size_Sections,
  // so the two tests are made separately. They read the same slots, starting at LorSiz.
  if (str != Size_Strain::Quadratic_Size && str != Size_Strain::Quadratic_Size_Cell_Strain) return;
  const auto slots = Run_Of(Phase_Slot::LorSiz, 6);
  constexpr const char* Title = " => Generalized size parameters ==>";
  if (write_long) {
    orvl::Unit_Write(Out_Unit, "(/,/,A,/,/)", Title);
    // Six slots with three figures each make 18 numbers, which the format splits into two lines of
    // nine, that is three coefficients per line.
    orvl::Unit_Write(Out_Unit, "(TR2,9F12.4,/,TR2,9F12.4)", x.Triplets(model, results, slots));
  }
  if (final_cycle) {
    // The values and deviations are written once, whether or not records are kept.
    orvl::Unit_Write(Sum_Unit, "(/,A,/)", Title);
    orvl::Unit_Write(Sum_Unit, "(6F12.6,/,6F12.6)", x.Values_Then_Sigmas(model, results, slots));
    orvl::Write_Record(Sum_Unit, " ");
  }
}

// ---------------------------------------------------------------------------
// Strain broadening
// ---------------------------------------------------------------------------

std::vector<Coefficient_Line_Type> Strain_Table(Laue_Class model) {
  using L = Laue_Class;
  // Rows run on without gaps from slot 18: the triclinic class uses 18 to 22, 23 to 27 and 28 to
  // 32, fifteen coefficients, while the cubic classes need only 18 and 19. As in the shift table,
  // the class decides which coefficient a slot holds, and both headers of a row must name them in
  // the same order.
  switch (model) {
    case L::Triclinic:
      return {{" =>           S_400                      S_040                      S_004                      S_220   "
               "                     S_202 ",
               " =>    S_400       S_040       S_004       S_220       S_202 ", 18, 5},
              {" =>           S_022                      S_211                      S_121                      S_112   "
               "                     S_301",
               " =>    S_022       S_211       S_121       S_112       S_301", 23, 5},
              {" =>           S_301                      S_130                      S_103                      S_013   "
               "                     S_031",
               " =>    S_301       S_130       S_103       S_013       S_031", 28, 5}};
    case L::Monoclinic_B:
      return {{" =>           S_400                      S_040                      S_004                      S_220   "
               "                   S_202 ",
               " =>    S_400       S_040       S_004       S_220       S_202 ", 18, 5},
              {" =>           S_022                      S_121                      S_301                      S_103",
               " =>    S_022       S_121       S_301       S_103", 23, 4}};
    case L::Monoclinic_C:
      return {{" =>           S_400                      S_040                      S_004                      S_220   "
               "                     S_202 ",
               " =>    S_400       S_040       S_004       S_220       S_202 ", 18, 5},
              {" =>           S_022                      S_112                      S_310                      S_130",
               " =>    S_022       S_112       S_310       S_130", 23, 4}};
    case L::Orthorhombic:
      return {{" =>            S_400                       S_040                       S_004                       S_2"
               "20                         S_202                       S_022",
               " =>    S_400       S_040       S_004       S_220       S_202       S_022", 18, 6}};
    case L::Tetragonal_Low:
    case L::Tetragonal_High:
      return {{" =>             S_400                        S_004                        S_220                       "
               " S_202",
               " =>    S_400       S_004       S_220       S_202", 18, 4}};
    case L::Rhombohedral_Low:
    case L::Rhombohedral_High:
      return {{" =>             S_400                        S_004                        S_112                       "
               " S_211",
               " =>    S_400       S_004       S_112       S_211", 18, 4}};
    case L::Trigonal_Low:
    case L::Trigonal_3m1:
    case L::Trigonal_31m:
    case L::Hexagonal_Low:
    case L::Hexagonal_High:
      return {{" =>             S_400                        S_004                        S_112",
               " =>    S_400       S_004       S_112", 18, 3}};
    case L::Cubic_Low:
    case L::Cubic_High:
      return {{" =>             S_400                        S_220", " =>    S_400       S_220", 18, 2}};
    case L::None: break;
  }
  // An empty table leaves only the section titles in the output.
  return {};
}

void Additional_Strain(Model_Type& model, Results_State_Type& results, const Section_Context& x, bool write_long, bool final_cycle) {
  // Slots 21 to 25 lie inside the range that the S_HKL table and the ten strain coefficients also
  // use. The strain model of the phase decides under which heading they are printed.
  const auto slots = Run_Of(21, 5);
  if (write_long) {
    orvl::Unit_Write(Out_Unit, "(/,/,A,/,/)", " => Additional strain parameters:");
    orvl::Unit_Write(Out_Unit, "(1(TR1,5(3F8.2,TR1)))", x.Triplets(model, results, slots));
    orvl::Unit_Write(Out_Unit, "(/,/)");
  }
  if (final_cycle) {
    orvl::Unit_Write(Sum_Unit, "(/,A,/)", " => Additional strain parameters ==>");
    orvl::Unit_Write(Sum_Unit, "(5F10.5,/,5F10.5)", x.Values_Then_Sigmas(model, results, slots));
  }
}

// Goes through the same table up to three times: for the long listing, for the summary and for the
// record file. The last two belong to the final cycle only, and the record file also needs its run
// option.
void Generalized_Shkl(Model_Type& model_record, Results_State_Type& results, const Section_Context& x, bool write_long, bool final_cycle) {
  const Laue_Class model = model_record.Phase_Data_Set(x.phase).Items.Strain_Laue;
  const auto table = Strain_Table(model);
  if (write_long) {
    orvl::Unit_Write(Out_Unit, "(/,A,/)", " => Generalized S_HKL strain parameters:");
    for (const auto& line : table) {
      orvl::Write_Record(Out_Unit, line.Out_Header);
      orvl::Unit_Write(Out_Unit, Repeat_Format("(1(TR1,", static_cast<std::size_t>(line.Count), "(3F12.6,TR1)))", ""),
                       x.Triplets(model_record, results, Run_Of(line.First, line.Count)));
    }
  }
  if (!final_cycle) return;
  orvl::Unit_Write(Sum_Unit, "(/,A,/)", " => Generalized S_HKL strain parameters ==>");
  // An index is used here because the format of a row can depend on its position in the table.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& line = table[i];
    const std::size_t n = static_cast<std::size_t>(line.Count);
    // A row of four coefficients gives "(4F12.6,/,4F12.6)": four values on one line and their
    // deviations below.
    std::string format = Repeat_Format("(", n, "F12.6,/,", std::to_string(n) + "F12.6)");
    // Both triclinic overrides keep fields of twelve characters, so the columns stay in place and
    // only the number of decimals differs.
    if (model == Laue_Class::Triclinic && i == 0) format = "(5F12.6,/,5F12.5)";
    if (model == Laue_Class::Triclinic && i == 1) format = "(5F12.5,/,5F12.6)";
    orvl::Write_Record(Sum_Unit, line.Sum_Header);
    orvl::Unit_Write(Sum_Unit, format, x.Values_Then_Sigmas(model_record, results, Run_Of(line.First, line.Count)));
  }
  // The record file gets one GSTR and SIGM pair per table row, so a triclinic phase gives three
  // pairs. Whatever reads the file has to join them in slot order.
  if (!Writes_Record_File(model_record.RUN_ITEMS.Rpa)) return;
  for (const auto& line : table) {
    const std::size_t n = static_cast<std::size_t>(line.Count);
    x.Strain_Records(model_record, results, "(A," + std::to_string(n) + "F12.6,/,A," + std::to_string(n) + "F12.6)",
                     Run_Of(line.First, line.Count));
  }
}

/// Ten coefficients of slots 18 to 27 in two rows: generalized or spherical-harmonics strain.
void Ten_Strain_Coefficients(Model_Type& model, Results_State_Type& results, const Section_Context& x, bool write_long, bool final_cycle,
                             bool harmonics) {
  // The ten coefficients are split five and five, so that each half fills one row. The harmonics
  // flag changes titles and precision and also decides whether records are written; the slots are
  // the same in both cases.
  const auto first = Run_Of(18, 5), second = Run_Of(23, 5);
  const char* out_row = harmonics ? "(1(TR1,5(3F12.6,TR1)))" : "(1(TR1,5(3F8.2,TR1)))";
  const char* sum_row = harmonics ? "(5F12.6,/,5F12.6)" : "(5F10.5,/,5F10.5)";
  if (write_long) {
    orvl::Unit_Write(Out_Unit, "(/,/,A,/,/)",
                     harmonics ? " => Spherical harmonics strain parameters:" : " => Generalized strain parameters:");
    orvl::Unit_Write(Out_Unit, out_row, x.Triplets(model, results, first));
    orvl::Unit_Write(Out_Unit, "(/,/)");
    orvl::Unit_Write(Out_Unit, out_row, x.Triplets(model, results, second));
  }
  if (!final_cycle) return;
  orvl::Unit_Write(Sum_Unit, "(/,A,/)",
                   harmonics ? " => Spherical harmonics strain parameters ==>" : " => Generalized strain parameters ==>");
  orvl::Unit_Write(Sum_Unit, sum_row, x.Values_Then_Sigmas(model, results, first));
  orvl::Unit_Write(Sum_Unit, sum_row, x.Values_Then_Sigmas(model, results, second));
  orvl::Write_Record(Sum_Unit, " ");
  // Only generalized strain goes to the record file; the spherical-harmonics form ends here after
  // its summary.
  if (harmonics || !Writes_Record_File(model.RUN_ITEMS.Rpa)) return;
  // Looping over pointers avoids copying the two slot lists; each gives its own GSTR and SIGM
  // pair.
  for (const auto* row : {&first, &second}) x.Strain_Records(model, results, "(A,5F10.5,/,A,5F10.5)", *row);
}

void Strain_Mixing(Model_Type& model, Results_State_Type& results, const Section_Context& x, bool write_long, bool final_cycle) {
  // Whether the line is shown depends on the peak shape of this phase in this pattern, so one
  // phase can have it in one pattern and not in another.
  if (!Has_Strain_Mixing_Line(model.Phase_Pattern_Data(x.phase, x.pattern).Items.Npr)) return;
  constexpr const char* Title = " =>   Lorentzian-Anisotropic-Strain Mixing Parameter";
  const std::vector<std::int32_t> slot{Phase_Slot::Strain_Lorentzian};
  if (write_long) {
    orvl::Unit_Write(Out_Unit, "(/,A)", Title);
    orvl::Unit_Write(Out_Unit, "(TR5,3F12.6)", x.Triplets(model, results, slot));
  }
  if (final_cycle) {
    orvl::Unit_Write(Sum_Unit, "(/,A)", Title);
    orvl::Unit_Write(Sum_Unit, "(TR5,2F12.6)", x.Pairs(model, results, slot));
  }
}

// Chooses the strain listing from two properties: the kind of size-strain and whether a strain
// model is set. Laue strain without a model is listed as ten generalized coefficients, with a
// model as the S_HKL table of its class; harmonic strain has its own titles. The mixing parameter
// needs the model in every case.
void Strain_Sections(Model_Type& model_record, Results_State_Type& results, const Section_Context& x, bool write_long, bool final_cycle) {
  const auto& it = model_record.Phase_Data_Set(x.phase).Items;
  const bool model = Has_Strain_Model(it);
  if (it.Str == Size_Strain::Laue_Strain || it.Str == Size_Strain::Quadratic_Size_Cell_Strain) {
    if (!model) {
      Ten_Strain_Coefficients(model_record, results, x, write_long, final_cycle, false);
      // Leaving here loses nothing, since the mixing line below is written only when there is a
      // strain model.
      return;
    }
    Generalized_Shkl(model_record, results, x, write_long, final_cycle);
  } else if (it.Str == Size_Strain::Harmonic_Strain) {
    Ten_Strain_Coefficients(model_record, results, x, write_long, final_cycle, true);
  }
  if (model) Strain_Mixing(model_record, results, x, write_long, final_cycle);
}

// ---------------------------------------------------------------------------
// Special reflections
// ---------------------------------------------------------------------------

void Special_Reflections(Model_Type& model, const Reflections_Type& reflections, Results_State_Type& results, const Section_Context& x) {
  // The count belongs to this phase in this pattern. Zero or a negative number means no section at
  // all, not even its header.
  const std::int32_t ns = model.Phase_Pattern_Data(x.phase, x.pattern).Items.Nsp_Ref;
  if (ns <= 0) return;
  orvl::Unit_Write(Out_Unit, "(/,/,A,/,A,A)", " => Parameters of special reflections selected by the user:",
                   "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma",
                   "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma");
  // Blocks of five slots per reflection, after those of the lower-numbered phases.
  std::int32_t before = 0;
  // Reflections of lower-numbered phases in the same pattern occupy the first blocks. Negative
  // counts are taken as 0 so that they cannot move the start backwards.
  for (std::int32_t p = 1; p < x.phase; ++p)
    before += std::max(0, model.Phase_Pattern_Data(p, x.pattern).Items.Nsp_Ref);
  // The blocks begin after the larger of the two limits, so they do not overlap the ordinary slots
  // of the phase.
  const std::int32_t base = std::max(model.Phase_Data_Set(x.phase).Items.Last_Slot, Phase_Slot::Further);
  // Both formats take four integers and ten figures, the value and deviation of five slots. For
  // time of flight only the first pair changes, to three decimals.
  const char* format =
      model.Pattern_Data_Set(x.pattern).Items.Uni == X_Unit::Time_Of_Flight ? "(3i4,i5,2f12.3,8f12.5)" : "(3i4,i5,10f12.5)";
  // The index table may be missing or smaller than the phase and pattern numbers. The check is
  // made before any element is read, and the row is still printed, with zero indices, when there
  // is no entry.
  const bool table = reflections.Special_Refl.Allocated() && x.phase <= reflections.Special_Refl.Upper(2) &&
                     x.pattern <= reflections.Special_Refl.Upper(3);
  for (std::int32_t m = 1; m <= ns; ++m) {
    std::array<std::int32_t, 4> hkl{};
    if (table && m <= reflections.Special_Refl.Upper(1))
      for (std::int32_t c = 0; c < 4; ++c)
        hkl[static_cast<std::size_t>(c)] = reflections.Special_Refl(c + 1, m, x.phase, x.pattern);
    std::vector<std::int32_t> slots;
    // With a base of 100 and five reflections in lower phases, the second reflection of this phase
    // uses 100 + 5 * (5 + 2 - 1) + j, that is slots 131 to 135. The cap keeps slot numbers from
    // exceeding MPAR.
    for (std::int32_t j = 1; j <= 5; ++j) slots.push_back(std::min(base + 5 * (before + m - 1) + j, MPAR));
    orvl::Unit_Write(Out_Unit, format, hkl, x.Pairs(model, results, slots));
  }
}

}  // namespace

// Writes the broadening sections of one phase in their fixed order and leaves the model's
// parameters as they are. Each section decides for itself whether it applies and handles both
// flags. The multi-axial orientation is not part of this call; it has its own entry point because
// it corrects parameters.
void Broadening_Listings(Model_Type& model, const Reflections_Type& reflections, Results_State_Type& results,
                         std::int32_t pattern, std::int32_t phase, bool write_long, bool final_cycle) {
  const Section_Context x{pattern, phase};
  const auto& it = model.Phase_Data_Set(phase).Items;
  if (it.Sol != 0) Additional_Shifts(model, results, x, write_long, final_cycle);
  if (Has_Additional_Strain(it.Strain_Model)) Additional_Strain(model, results, x, write_long, final_cycle);
  Size_Sections(model, results, x, write_long, final_cycle);
  Strain_Sections(model, results, x, write_long, final_cycle);
  Generalized_Size(model, results, x, write_long, final_cycle);
  // This section writes only to the output listing, so it needs the long-output flag and has no
  // part in the summary.
  if (write_long) Special_Reflections(model, reflections, results, x);
}

}  // namespace ks
