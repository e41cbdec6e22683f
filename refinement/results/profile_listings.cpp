// profile_listings.cpp
// The sections of a phase's profile parameters in one pattern after a cycle, in the order
// of the cycle listing: vectors and cell, the long profile listing (or the scale factors,
// domain fractions and extinction of integrated data), the summary and its records, the
// phase-dependent shifts, then the orientation and broadening sections.
#include "refinement/results/profile_listings.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/run_files/run_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"

namespace ks {

namespace {

// Reads the stored parameter itself, addressed by phase, slot and pattern. Slots count from 1, as
// the index arithmetic in Shift and Sigma shows.
float Value(Model_Type& model, std::int32_t phase, std::int32_t s, std::int32_t pattern) {
  return model.PHASE_PARAMS(phase, s, pattern).Value;
}
// PROFILE_SHIFT and PROFILE_SIGMA are indexed by slot alone and carry no phase or pattern, so they
// must still hold the results of the phase being listed when a section is written. A slot of 0
// would wrap to a huge index in the cast.
float Shift(Results_State_Type& results, std::int32_t s) { return results.PROFILE_SHIFT[static_cast<std::size_t>(s - 1)]; }
float Sigma(Results_State_Type& results, std::int32_t s) { return results.PROFILE_SIGMA[static_cast<std::size_t>(s - 1)]; }

/// Value, shift and deviation (`long_form`) or value and deviation of each slot.
std::vector<float> Items_Of(Model_Type& model, Results_State_Type& results, std::int32_t phase, std::int32_t pattern,
                            std::initializer_list<std::int32_t> slots, bool long_form) {
  // The items of one slot stay together: three slots give v1 s1 d1 v2 s2 d2 v3 s3 d3 in the long
  // form and v1 d1 v2 d2 v3 d3 in the short one. The formats rely on this, with a 3F or 2F field
  // group for each slot.
  std::vector<float> v;
  for (std::int32_t s : slots) {
    v.push_back(Value(model, phase, s, pattern));
    if (long_form) v.push_back(Shift(results, s));
    v.push_back(Sigma(results, s));
  }
  return v;
}

// One format with slashes expands to several records, and each is written to the unit on its own.
void Write_Items(int unit, std::string_view format, const std::vector<orvl::Fortran_Item>& items) {
  for (const auto& r : orvl::Fortran_Write_Records_Items(format, items)) orvl::Write_Record(unit, r);
}

// ---------------------------------------------------------------------------
// Profile parameters of a phase (not integrated data)
// ---------------------------------------------------------------------------

struct Profile_Texts_Type {
  // The four pieces make one format only when joined: this one opens the outer parenthesis and
  // Size closes it, so none of them can be used alone.
  const char* First;
  const char* Rest;    ///< texts after the first up to and with X and Y
  const char* Strain;  ///< left out when Str is not 0
  const char* Size;
};

// Each repeat count equals the number of slots that Profile_Values supplies for that group: 1
// overall factor, 3 widths, 6 cell quantities, 2 orientation, 4 asymmetry and 2 for X and Y.
// Changing a count here without changing the values moves every later number under a wrong title.
constexpr const char* Long_Rest_CW =
    "' => Overall tem. factor: ',3f12.6/"
    "' => Halfwidth parameters: ',/,3(5X,3F12.6,/),"
    "' => Cell parameters: ',/,6(4x,3F12.6,/),"
    "' => Preferred orientation: ',/,2(5X,3F12.6,/),"
    "' => Asymmetry parameters: ',/,4(5X,3F12.6,/),"
    "' => X and Y parameters: ',/,2(5X,3F12.6,/),";
// The group sizes are the same as in the constant-wavelength text (1, 3, 6, 2, 4, 2), which is why
// one value list serves both and only the titles differ.
constexpr const char* Long_Rest_TOF =
    "' => Overall tem. factor: ',3f12.6/"
    "' => T.O.F. FWHM: sig2,sig1,sig0: ',/,3(5X,3F12.6,/),"
    "' => Cell parameters: ',/,6(4x,3F12.6,/),"
    "' => Preferred orientation: ',/,2(5X,3F12.6,/),"
    "' => T.O.F. shape a0,b0,a1,b1/kappa: ',/,4(5X,3F12.6,/),"
    "' => Xtof and Ytof parameters: ',/,2(5X,3F12.6,/),";

// Used when the strain group is printed. Apart from that group, it differs from the next layout
// only in the width of the shape line, F10.6 here against F12.6 there.
constexpr Profile_Texts_Type Long_CW_Str0 = {
    "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F10.6/", Long_Rest_CW,
    "' => Strain parameters: ',/,3(5x,3F12.6,/),", "' => Size   parameters (G,L): ',2(/5x,3F12.6) )"};
// The strain text can be empty because this layout is chosen only when the strain flag is false,
// and Joined then skips that piece anyway.
constexpr Profile_Texts_Type Long_CW_Str = {
    "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F12.6/", Long_Rest_CW, "",
    "' => Size   parameters (G,L): ',2(/5x,3F12.6) )"};
constexpr Profile_Texts_Type Long_TOF = {
    "(/' => Overall scale factor: ',3F16.9/' => T.O.F. extinct. parameter : ',3F12.6/", Long_Rest_TOF,
    "' => Strain parameters s2,s1,s0: ',/,3(5X,3F12.6,/),", "' => Size   parameters z1,z0: ',2(/5X,3F12.6) )"};

// There is no cell group here, since the summary prints the cell through
// Summarize_Cell_And_Vectors. The first slot of a group follows its title, which takes 27
// characters, and 27X sets the remaining slots under it: the halfwidths take one titled line and
// two continuation lines.
constexpr Profile_Texts_Type Short_CW = {
    "(' => overall scale factor : ',2F16.9/,' => Eta(p-v) or m(p-vii) : ',2F10.5/,",
    "' => Overall tem. factor  : ',2F10.5/,"
    "' => Halfwidth parameters : ',2F10.5/2(27X,2F10.5,/),"
    "' => Preferred orientation: ',2F10.5/27X,2F10.5/,"
    "' => Asymmetry parameters : ',2F10.5/3(27X,2F10.5,/),"
    "' => X and y parameters   : ',2F10.5/27X,2F10.5/,",
    "' => Strain parameters    : ',2F10.5/2(27X,2F10.5,/),", "' => Size parameters (G,L): ',2F10.5/27X,2F10.5)"};
// Follows the constant-wavelength summary group by group with the same number of values in each,
// so the two can be exchanged without touching Profile_Values.
constexpr Profile_Texts_Type Short_TOF = {
    "(' => Overall scale factor : ',2F16.9/,' => T.O.F. extinction    : ',2F10.5/,",
    "' => Overall tem. factor  : ',2F10.5/,"
    "' => T.O.F. FWHM sig-2,1,0: ',2F10.5/2(27X,2F10.5,/),"
    "' => Preferred orientation: ',2F10.5/27X,2F10.5/,"
    "' => T.O.F.   a0,b0,a1,b1 : ',2F10.5/3(27X,2F10.5,/),"
    "' => Xtof and ytof params : ',2F10.5/27X,2F10.5/,",
    "' => Strain par. s2,s1,s0 : ',2F10.5/2(27X,2F10.5/),", "' => Size parameters z1,z0: ',2F10.5/27X,2F10.5)"};

// The strain flag must be the one given to Profile_Values. If they disagree, the format and the
// list differ by three slots (nine numbers long, six short) and the size values land in the strain
// fields or the reverse.
std::string Joined(const Profile_Texts_Type& t, bool strain) {
  return std::string(t.First) + t.Rest + (strain ? t.Strain : "") + t.Size;
}

/// The values of the listed groups in their order; the cell triplets (long form only)
/// come from the cell step, the strain group only when Str is 0.
std::vector<float> Profile_Values(Model_Type& model, Results_State_Type& results, std::int32_t phase, std::int32_t pattern, bool long_form,
                                  bool strain) {
  // The order of the pushes is the order of the titles in the formats. With strain the long list
  // has 75 numbers: 18 for these six slots, 18 for the cell, 6, 12 and 6 for the next three
  // groups, 9 for strain and 6 for size. The short list has 38, or 32 without strain.
  std::vector<float> v = Items_Of(
      model, results, phase, pattern,
      {Phase_Slot::Scale, Phase_Slot::Shape1, Phase_Slot::Bov, Phase_Slot::U, Phase_Slot::V, Phase_Slot::W}, long_form);
  // The cell cannot be read through Items_Of like the other groups, because its profile slots hold
  // the metric coefficients and not lengths and angles.
  if (long_form)
    for (std::size_t i = 0; i < 6; ++i) {
      v.push_back(results.PROFILE_CELL.Value[i]);
      v.push_back(results.PROFILE_CELL.Shift[i]);
      v.push_back(results.PROFILE_CELL.Sigma[i]);
    }
  // Appends one group with the same long or short choice as the rest, so the number of items per
  // slot cannot vary within the list.
  const auto add = [&](std::initializer_list<std::int32_t> slots) {
    const auto w = Items_Of(model, results, phase, pattern, slots, long_form);
    v.insert(v.end(), w.begin(), w.end());
  };
  add({Phase_Slot::Pref1, Phase_Slot::Pref2});
  add({Phase_Slot::Asy1, Phase_Slot::Asy2, Phase_Slot::Asy3, Phase_Slot::Asy4});
  add({Phase_Slot::X, Phase_Slot::Y});
  if (strain) add({Phase_Slot::Str1, Phase_Slot::Str2, Phase_Slot::Str3});
  add({Phase_Slot::GauSiz, Phase_Slot::LorSiz});
  return v;
}

void Long_Profile(Model_Type& model, Results_State_Type& results, std::int32_t pattern, std::int32_t phase) {
  const bool tof = model.Pattern_Data_Set(pattern).Items.Uni == X_Unit::Time_Of_Flight;
  const bool strain = model.Phase_Data_Set(phase).Items.Str == Size_Strain::Models;
  // Time-of-flight data need a single layout for both cases, since Joined drops its strain piece
  // when the flag is false.
  const Profile_Texts_Type& t = tof ? Long_TOF : (strain ? Long_CW_Str0 : Long_CW_Str);
  orvl::Unit_Write(Out_Unit, Joined(t, strain), Profile_Values(model, results, phase, pattern, true, strain));
  // The split pseudo-Voigt and time-of-flight sections below belong to the case where the strain
  // group is printed; for any other Str the listing ends here.
  if (!strain) return;
  // These parameters are written separately because the common value list does not contain them.
  // The five slots fill the five repeats of the format, one line each.
  if (model.Phase_Pattern_Data(phase, pattern).Items.Npr == Peak_Shape::Split_Pseudo_Voigt)
    orvl::Unit_Write(
        Out_Unit, "(' => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ',5(/5X,3F12.6))",
        Items_Of(model, results, phase, pattern,
                 {Phase_Slot::Ur, Phase_Slot::Vr, Phase_Slot::Wr, Phase_Slot::Etar0, Phase_Slot::Xr}, true));
  if (tof)
    orvl::Unit_Write(
        Out_Unit,
        "(/' => T.O.F. FWHM: GAM2,GAM1,GAM0: ',/,3(5X,3F12.6,/),' => STRAIN PARAMETER  LSTR : ',/,"
        "(5X,3F12.6,/) )",
        Items_Of(model, results, phase, pattern, {Phase_Slot::Gam2, Phase_Slot::Gam1, Phase_Slot::Gam0, Phase_Slot::LStr}, true));
}

/// The pair of slots 41 and 42 is a parameter of the shape (Shp1, Shp2 or S_L, D_L): the
/// tripled pseudo-Voigt and every code from the TCH pseudo-Voigt on.
bool Shape_Pair(const Model_Type& model, std::int32_t pattern, std::int32_t phase) {
  // The second test compares the order of the enumeration, so a shape added after the TCH
  // pseudo-Voigt is taken to use this pair without any change here, and reordering the codes
  // changes the result.
  const Peak_Shape shape = model.Phase_Pattern_Data(phase, pattern).Items.Npr;
  return shape == Peak_Shape::Tripled_Pseudo_Voigt || shape >= Peak_Shape::TCH_Pseudo_Voigt;
}

/// Second-wavelength widths and further shape (or absorption) parameters.
void Profile_Extras(Model_Type& model, Results_State_Type& results, std::int32_t pattern, std::int32_t phase, bool long_form) {
  const auto& pat = model.Pattern_Data_Set(pattern).Items;
  const Peak_Shape shape = model.Phase_Pattern_Data(phase, pattern).Items.Npr;
  // This test stands apart from the shape test below, so the second-wavelength widths are listed
  // for every peak shape.
  if (pat.Ratio_Sign == 1) {
    const auto v = Items_Of(model, results, phase, pattern, {Phase_Slot::U2, Phase_Slot::V2, Phase_Slot::W2}, long_form);
    if (long_form)
      orvl::Unit_Write(Out_Unit, "(A,3(/,5X,3F8.5))", " => U,V,W for Lambda(2): ", v);
    else
      orvl::Unit_Write(Sum_Unit, "(A,/,3(27X,2F10.5,/),/)", " => U,V,W for Lambda(2)  : ", v);
  }
  // The exit comes after the widths on purpose of order: a shape without the pair still gets the
  // block above, and only the pair is left out.
  if (!Shape_Pair(model, pattern, phase)) return;
  const auto v = Items_Of(model, results, phase, pattern, {Phase_Slot::S_L, Phase_Slot::D_L}, long_form);
  if (long_form) {
    // The time-of-flight test comes first and wins over the shape: a TCH code in such a pattern is
    // titled as absorption, not as S_L and D_L. The slots printed are the same two in every case,
    // only the title changes.
    const char* label = pat.Uni == X_Unit::Time_Of_Flight                              ? " => Absorption parameters: "
                        : shape == Peak_Shape::TCH_Pseudo_Voigt ? " => Further shape parameters (S_L and D_L): "
                                                                : " => Further shape parameters : ";
    orvl::Unit_Write(Out_Unit, "(A,2(/,5X,3F10.6))", label, v);
  } else {
    orvl::Unit_Write(Sum_Unit, "(/,A,/,2(27X,2F10.5,/),/)",
                     pat.Uni == X_Unit::Time_Of_Flight ? " => Absorption parameters: " : " => Add. shape parameters: ", v);
  }
}

void Short_Profile(Model_Type& model, Results_State_Type& results, std::int32_t pattern, std::int32_t phase) {
  const bool tof = model.Pattern_Data_Set(pattern).Items.Uni == X_Unit::Time_Of_Flight;
  const bool strain = model.Phase_Data_Set(phase).Items.Str == Size_Strain::Models;
  // Value and deviation only, with the same strain flag for the format and the list, as in the
  // long listing.
  orvl::Unit_Write(Sum_Unit, Joined(tof ? Short_TOF : Short_CW, strain),
                   Profile_Values(model, results, phase, pattern, false, strain));
  if (strain) {
    if (model.Phase_Pattern_Data(phase, pattern).Items.Npr == Peak_Shape::Split_Pseudo_Voigt)
      orvl::Unit_Write(
          Sum_Unit, "(' => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ',5(/27X,2F10.5) )",
          Items_Of(model, results, phase, pattern,
                   {Phase_Slot::Ur, Phase_Slot::Vr, Phase_Slot::Wr, Phase_Slot::Etar0, Phase_Slot::Xr}, false));
    if (tof)
      orvl::Unit_Write(Sum_Unit,
                       "(/' => T.O.F. FWHM gam-2,1,0: ',2F10.5/2(27X,2F10.5/),' => Strain parameter LSTR: ',2F10.5 )",
                       Items_Of(model, results, phase, pattern,
                                {Phase_Slot::Gam2, Phase_Slot::Gam1, Phase_Slot::Gam0, Phase_Slot::LStr}, false));
  }
  // The caller reaches this function only in the final cycle, so the record file receives these
  // lines once the summary above has been written.
  if (!Writes_Record_File(model.RUN_ITEMS.Rpa)) return;
  // With Str not 0 the values end after XYPA: the record block closes on a bare "STRA ".
  std::vector<float> records = Profile_Values(model, results, phase, pattern, false, strain);
  // Without strain the list has 32 numbers and its last four are the size pair. They would be
  // printed in the STRA fields, so they are cut. The remaining 28 fill SCAL to XYPA exactly (2 + 2
  // + 2 + 6 + 4 + 8 + 4), and output stops at the first field without a value, after the text of
  // its label.
  if (!strain) records.resize(records.size() - 4);
  orvl::Unit_Write(Rpa_Unit,
                   "('SCAL ',2F14.9/, 'SHAP ',2F9.5/,'BOVE ',2F9.4/, 'HUVW ',6F9.4/, 'PREF ',4F9.4/, "
                   "'ASYM ',8F9.4/,'XYPA ',4F9.4/, 'STRA ',6F9.4/,'SIZE ',4F9.4)",
                   records);
}

void Phase_Shift_Listing(Model_Type& model, Results_State_Type& results, std::int32_t pattern, std::int32_t phase, bool write_long, bool final_cycle) {
  if (model.Phase_Pattern_Data(phase, pattern).Items.Ph_Shift == 0) return;
  static constexpr const char* Title = " =>  Phase-dependent shift parameters ";
  static constexpr const char* Names[] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
  // The first pass serves the cycle listing and the second the summary. Each has its own flag, so
  // a call may write both, one or neither.
  for (int pass = 0; pass < 2; ++pass) {
    const bool long_form = pass == 0;
    if (long_form ? !write_long : !final_cycle) continue;
    const int unit = long_form ? Out_Unit : Sum_Unit;
    orvl::Unit_Write(unit, "(/,/,A)", Title);
    // Reaches the three shifts by counting on from Zero_ph, which requires their slots to be
    // consecutive and in the order of Names.
    for (std::int32_t i = 0; i < 3; ++i)
      orvl::Unit_Write(unit, long_form ? "(A,3F14.6)" : "(A,2F14.6)", Names[i],
                       Items_Of(model, results, phase, pattern, {Phase_Slot::Zero_ph + i}, long_form));
  }
}

// ---------------------------------------------------------------------------
// Scale factors, domain fractions and extinction of integrated data
// ---------------------------------------------------------------------------

/// Fractions 1 .. 24 with their deviations: 1 .. n - 1 from their slots, n closing the sum.
struct Fraction_Table_Type {
  // Fraction j is kept at index j - 1. Entries beyond the number of domains stay 0.
  std::array<float, 24> Value{};
  std::array<float, 24> Sigma{};
};

std::int32_t Domains(Model_Type& model, std::int32_t phase) {
  // Bounds the count to the 24 entries of the table and of the slot list, so a negative count acts
  // as no domains and a larger one as 24. The callers index with n - 1 and rely on this.
  return std::clamp(model.Phase_Data_Set(phase).Items.N_Domains, 0, 24);
}

Fraction_Table_Type Fraction_Table(Model_Type& model, Results_State_Type& results, std::int32_t pattern, std::int32_t phase) {
  Fraction_Table_Type t;
  const std::int32_t n = Domains(model, phase);
  // Without domains there is no closing fraction, and the index n - 1 used below would be invalid.
  if (n == 0) return t;
  float sum = 0.0f, var = 0.0f;
  // Index 0 of Scale_Factors is the scale factor itself, so fraction j is read at index j and
  // stored at j - 1. The loop stops before n because the last fraction has no slot of its own.
  // With one domain it does not run, and that fraction becomes 1 with deviation 0.
  for (std::int32_t j = 1; j < n; ++j) {
    const std::int32_t s = Phase_Slot::Scale_Factors[static_cast<std::size_t>(j)];
    t.Value[static_cast<std::size_t>(j - 1)] = Value(model, phase, s, pattern);
    t.Sigma[static_cast<std::size_t>(j - 1)] = Sigma(results, s);
    sum += Value(model, phase, s, pattern);
    var += Sigma(results, s) * Sigma(results, s);
  }
  // For three domains with 0.5 and 0.3 in their slots, the third is 1 - 0.8 = 0.2. With deviations
  // 0.03 and 0.04 its own is the square root of 0.0009 + 0.0016, which is 0.05; the sum of squares
  // takes no correlation between the fractions into account.
  t.Value[static_cast<std::size_t>(n - 1)] = 1.0f - sum;
  t.Sigma[static_cast<std::size_t>(n - 1)] = std::sqrt(var);
  return t;
}

/// A block of labelled triplets (or pairs): each entry is "     " and its slot's items.
void Labelled_Block(Model_Type& model, Results_State_Type& results, int unit, const std::string& format, const char* title, std::int32_t pattern,
                    std::int32_t phase, const std::vector<std::int32_t>& slots, bool long_form) {
  std::vector<float> values;
  for (std::int32_t s : slots) {
    const auto w = Items_Of(model, results, phase, pattern, {s}, long_form);
    values.insert(values.end(), w.begin(), w.end());
  }
  // The format alternates a text field with numbers, so the items must too: the title, then a
  // blank label and the numbers of each slot in turn.
  std::vector<orvl::Fortran_Item> items = orvl::Fortran_Items(title);
  // Must equal the number of items that Items_Of returns for one slot. In the long form, slot
  // index 2 then reads values 6, 7 and 8.
  const std::size_t per = long_form ? 3 : 2;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    auto head = orvl::Fortran_Items("     ");
    items.insert(items.end(), head.begin(), head.end());
    for (std::size_t q = 0; q < per; ++q) {
      auto f = orvl::Fortran_Items(values[i * per + q]);
      items.insert(items.end(), f.begin(), f.end());
    }
  }
  Write_Items(unit, format, items);
}

/// Slots of entries first .. last (1-based) of the 24 scale-factor slots.
std::vector<std::int32_t> Scale_Slots(std::size_t first, std::size_t last) {
  // Turns an inclusive range counted from 1 into a half-open iterator range: 2 to 6 takes indices
  // 1 to 5, five slots. The last entry must not exceed 24.
  return {Phase_Slot::Scale_Factors.begin() + static_cast<std::ptrdiff_t>(first - 1),
          Phase_Slot::Scale_Factors.begin() + static_cast<std::ptrdiff_t>(last)};
}

// The numbers in these titles are fraction numbers, one less than the slot entries printed under
// them: entries 7 to 12 are fractions 6 to 11.
constexpr const char* Fraction_Titles[] = {" => Domain Fractions ( 6:11): ", " => Domain Fractions (12:17): ",
                                           " => Domain Fractions (18:23): "};
constexpr const char* Scale_Titles[] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                        " => Scale factors (13:18): ", " => Scale factors (19:24): "};

void Scale_Factor_Lines(Model_Type& model, Results_State_Type& results, int unit, std::int32_t pattern, std::int32_t phase, bool long_form) {
  const std::string f = long_form ? "(/,A,/,6(A,3F16.6,/))" : "(/,A,/,6(A,2F16.6,/))";
  const std::int32_t num = model.Phase_Pattern_Data(phase, pattern).Items.Num_ScaleFact;
  // The first block is written whatever the count is, even 0, and each further one when the count
  // goes past the blocks before it. Blocks are always complete: a count of 7 prints entries 1 to
  // 12.
  for (std::size_t b = 0; b < 4; ++b)
    if (b == 0 || num > static_cast<std::int32_t>(6 * b))
      Labelled_Block(model, results, unit, f, Scale_Titles[b], pattern, phase, Scale_Slots(6 * b + 1, 6 * b + 6), long_form);
}

std::vector<std::int32_t> Extinction_Slots() {
  return {Phase_Slot::Extinction_Line.begin(), Phase_Slot::Extinction_Line.end()};
}

// The table is needed here only for the closing fraction; the others are read from their slots
// again, because the table holds no shifts.
void Long_Scales(Model_Type& model, Results_State_Type& results, std::int32_t pattern, std::int32_t phase, const Fraction_Table_Type& table) {
  const std::int32_t n = Domains(model, phase);
  if (n != 0) {
    orvl::Unit_Write(Out_Unit, "(/,A,3F16.6,/)",
                     " => Scale factor : ", Items_Of(model, results, phase, pattern, {Phase_Slot::Scale}, true));
    // Fraction j is entry j + 1 of the 24 slots (the first is the scale factor).
    Labelled_Block(model, results, Out_Unit, "(/,A,/,5(A,3F16.6,/))", " => Domain Fractions ( 1: 5): ", pattern, phase,
                   Scale_Slots(2, 6), true);
    // The limit is strict because fraction n is not in a slot. With n = 6 the five fractions above
    // are all the free ones and no block follows; n = 7 adds the block for 6 to 11, printed in
    // full.
    for (std::size_t b = 0; b < 3; ++b)
      if (n > static_cast<std::int32_t>(6 * (b + 1)))
        Labelled_Block(model, results, Out_Unit, "(/,A,/,6(A,3F16.6,/))", Fraction_Titles[b], pattern, phase,
                       Scale_Slots(6 * b + 7, 6 * b + 12), true);
    // The closing fraction is derived and not refined, so it has no shift and the line shows only
    // value and deviation.
    orvl::Unit_Write(Out_Unit, "(A,I2,A,2F16.6,/)", " => Domain Fraction  ( ", n, "): ",
                     table.Value[static_cast<std::size_t>(n - 1)], table.Sigma[static_cast<std::size_t>(n - 1)]);
  } else {
    Scale_Factor_Lines(model, results, Out_Unit, pattern, phase, true);
  }
  Labelled_Block(model, results, Out_Unit, "(/,A,/,7(A,3F16.6,/))", " => Extinction Parameters: ", pattern, phase,
                 Extinction_Slots(), true);
  // The half-wavelength parameter is listed for every abscissa kind except Laue.
  if (model.Pattern_Data_Set(pattern).Items.Uni != X_Unit::Laue) {
    orvl::Unit_Write(Out_Unit, "(/,A)", " => Lambda/2 param: ");
    orvl::Unit_Write(Out_Unit, "(A,3F16.6)", "      ",
                     Items_Of(model, results, phase, pattern, {Phase_Slot::X_Lambda_Half}, true));
  }
}

void Summary_Scales(Model_Type& model, Results_State_Type& results, std::int32_t pattern, std::int32_t phase, const Fraction_Table_Type& table) {
  orvl::Unit_Write(Sum_Unit, "(/,A,/,/)", " ==> OVERALL PARAMETERS:");
  const std::int32_t n = Domains(model, phase);
  if (n != 0) {
    orvl::Unit_Write(Sum_Unit, "(/,A,2F16.6,/)",
                     " => Scale factor           : ", Items_Of(model, results, phase, pattern, {Phase_Slot::Scale}, false));
    // Taking the values from the table gives exactly n lines with the closing fraction among them,
    // where the cycle listing prints whole blocks and adds that fraction separately.
    for (std::int32_t k = 1; k <= n; ++k)
      orvl::Unit_Write(Sum_Unit, "(A,I2,A,2F16.6)", " => Domain fraction ( ", k, "):  ",
                       table.Value[static_cast<std::size_t>(k - 1)], table.Sigma[static_cast<std::size_t>(k - 1)]);
  } else {
    Scale_Factor_Lines(model, results, Sum_Unit, pattern, phase, false);
  }
  Labelled_Block(model, results, Sum_Unit, "(/,A,/,7(A,2F16.6,/))", " => Extinction parameters: ", pattern, phase,
                 Extinction_Slots(), false);
}

}  // namespace

// Updates first and lists afterwards. The vectors and the cell are brought up to date on every
// call that passes the range check, whatever the two flags say; write_long then selects the
// sections for the cycle listing and final_cycle those for the summary and its records. Integrated
// data take the scale and extinction sections in place of the profile ones.
void PROFILE_LISTINGS(Model_Type& model, const Reflections_Type& reflections, Cycle_Setup_Type& cycle_setup,
                      Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                      Codes_State_Type& codes, Results_State_Type& results, std::int32_t pattern, std::int32_t phase,
                      std::int32_t& n_out_of_limits, bool write_long, bool final_cycle, Recorded_Flags& recorded) {
  // Pattern and phase count from 1. A number outside the limits returns before anything is read,
  // leaving n_out_of_limits and recorded as they were.
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  Update_Propagation_Vectors(model, lsq, cycle, codes, results, pattern, phase, n_out_of_limits, recorded);
  // Has to come before the listings, because Long_Profile prints the direct cell, shifts and
  // deviations from PROFILE_CELL and not from the slots.
  Update_Cell(model, cycle_setup, lsq, messages, codes, results, pattern, phase);
  const bool integrated = Is_Integrated_List(model.Phase_Pattern_Data(phase, pattern).Items.Irf);
  // Computed once so that the cycle listing and the summary show the same closing fraction. For
  // other data an all-zero table stands in and is not used.
  const Fraction_Table_Type table = integrated ? Fraction_Table(model, results, pattern, phase) : Fraction_Table_Type{};
  if (write_long) {
    if (integrated) {
      Long_Scales(model, results, pattern, phase, table);
    } else {
      Long_Profile(model, results, pattern, phase);
      Profile_Extras(model, results, pattern, phase, true);
    }
    // Outside the branch, so the cycle listing shows the vectors for integrated data as well,
    // while the summary below writes cell and vectors only for profile data.
    List_Propagation_Vectors(model, results, phase);
  }
  if (final_cycle) {
    if (integrated) {
      Summary_Scales(model, results, pattern, phase, table);
    } else {
      // Precedes Short_Profile, whose layout has no cell, so the summary and the record file
      // receive cell and vectors ahead of the profile parameters.
      Summarize_Cell_And_Vectors(model, results, phase);
      Short_Profile(model, results, pattern, phase);
      Profile_Extras(model, results, pattern, phase, false);
    }
  }
  Phase_Shift_Listing(model, results, pattern, phase, write_long, final_cycle);
  // Called without testing the two flags, since this step also adjusts the fractions and must do
  // so in cycles that list nothing. The flags are passed on and concern only its output.
  if (Is_Multi_Axial(model.Pattern_Data_Set(pattern).Items.Nor))
    Multi_Axial_Results(model, cycle, messages, codes, results, pattern, phase, write_long, final_cycle);
  Broadening_Listings(model, reflections, results, pattern, phase, write_long, final_cycle);
}

}  // namespace ks
