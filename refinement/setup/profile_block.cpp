// profile_block.cpp
// The profile-parameter block of the run set-up: the heading, cell volume and
// absorption coefficients of each pattern, the fix-ups of values and codes, the value
// lines of constant-wavelength and time-of-flight patterns, the scale, domain and
// extinction lines of phases handled through scale factors, and the hand-over to the
// listings of codes, size, strain, shift and cell.
#include "refinement/setup/profile_block.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/profile/geometric_factor.hpp"

namespace ks {

namespace {

/// Smallest code magnitude that counts as refined.
constexpr float Refined_Code = 1.0e-7f;
/// Value given to a negative X or Y of the pseudo-Voigt function.
constexpr float Positive_Width = 0.001f;

// The reference leads into the model itself: the routines below that alter a value or a code
// through it change what later listings print and what the refinement uses.
Param_Slot_Type& Slot(Model_Type& model, std::int32_t phase, std::int32_t slot, std::int32_t pattern) {
  return model.PHASE_PARAMS(phase, slot, pattern);
}

/// Which half of a slot a listing shows: its value or its refinement code.
using Slot_Field = float Param_Slot_Type::*;
// These member pointers let one routine print either half of a slot. The same field has to go both
// to the routine that collects the numbers and to the one that prints them, since it also selects
// the number format.
constexpr Slot_Field Value_Field = &Param_Slot_Type::Value;
constexpr Slot_Field Code_Field = &Param_Slot_Type::Code;

// The numbers come out in the order of `slots`, which need not be ascending: {14, 35, 36, 37} puts
// four scattered slots on one line.
std::vector<float> Values_Of(Model_Type& model, std::int32_t phase, std::int32_t pattern,
                             const std::vector<std::int32_t>& slots, Slot_Field field = Value_Field) {
  std::vector<float> v;
  for (std::int32_t s : slots) v.push_back(Slot(model, phase, s, pattern).*field);
  return v;
}

std::vector<float> Range_Of(Model_Type& model, std::int32_t phase, std::int32_t pattern, std::int32_t first,
                            std::int32_t last, Slot_Field field = Value_Field) {
  // Both ends are included, so slots 13 to 19 give seven numbers; a `last` below `first` gives an
  // empty list.
  std::vector<float> v;
  for (std::int32_t s = first; s <= last; ++s) v.push_back(Slot(model, phase, s, pattern).*field);
  return v;
}

/// The edit descriptor of `n` values (g14.6) or codes (f14.2) of one line.
std::string Numbers_Format(std::size_t n, Slot_Field field) {
  // Three values give "(3g14.6)" and three codes "(3f14.2)". The count must be at least 1, as a
  // repeat count of zero is no valid descriptor; both callers test for an empty list first.
  return "(" + std::to_string(n) + (field == Code_Field ? "f14.2)" : "g14.6)");
}

/// A label followed by its values (or codes) on the same line.
void Value_Line(std::string_view label, const std::vector<float>& v, Slot_Field field = Value_Field) {
  std::string line(label);
  // An empty list leaves the label standing alone on its line.
  if (!v.empty()) line += orvl::Fortran_Write(Numbers_Format(v.size(), field), v);
  Setup_List_Line(line);
}

/// A line of values or codes alone.
void Numbers_Line(const std::vector<float>& v, Slot_Field field) {
  Setup_List_Line(v.empty() ? std::string() : orvl::Fortran_Write(Numbers_Format(v.size(), field), v));
}

// The cell is the one kept for this phase in this pattern, not the parameter slots 6 to 11, which
// supply the codes of the cell.
std::array<float, 6> Direct_Cell(const Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  return model.Phase_Pattern_Data(phase, pattern).Pattern_Cell;
}

// The answer selects the heading, the value lines and the code lines in three separate places. All
// of them ask here, so that the values and codes of a phase are interpreted in the same way.
bool Scale_Branch(const Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  const Reflection_List irf = model.Phase_Pattern_Data(phase, pattern).Items.Irf;
  return irf == Reflection_List::Integrated || irf == Reflection_List::Integrated_Partial || model.RUN_ITEMS.Cry == Run_Job::Single_Crystal;
}

float Cell_Volume(const std::array<float, 6>& c) {
  const float ca = orvl::Cos_Deg_sp(c[3]), cb = orvl::Cos_Deg_sp(c[4]), cg = orvl::Cos_Deg_sp(c[5]);
  // The volume is abc * sqrt(r), with the angles in degrees in elements 3 to 5. For a = b = 3, c =
  // 5 and angles 90, 90, 120, r = 1 - 0.25 = 0.75 and the volume is 45 * 0.866 = 38.97. Three
  // angles of 120 degrees are flat: r = 1 - 0.75 - 0.25 = 0, and the result is 0.
  const float r = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // A cell whose angles admit no solid gives no volume rather than a NaN.
  return r > 0.0f ? c[0] * c[1] * c[2] * std::sqrt(r) : 0.0f;
}

// ---------------------------------------------------------------------------
// Steps of one pattern
// ---------------------------------------------------------------------------

void Heading(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  Setup_List_Line(" ");
  const std::string_view text = Scale_Branch(model, phase, pattern)
                                    ? " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:"
                                    : " =>-------> PROFILE PARAMETERS FOR PATTERN:";
  Setup_List_Line(orvl::Fortran_Write("(a,i3)", std::string(text), pattern));
}

void Cylindrical_Absorption(const Model_Type& model, Profile_State_Type& profile, std::int32_t phase, std::int32_t pattern) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pattern).Items;
  const Peak_Shape shape = model.Phase_Pattern_Data(phase, pattern).Items.Npr;
  // The coefficients are prepared only for a time-of-flight pattern whose peak shape has a shape
  // line and whose absorption option is 2 or 4. The routine is handed half of the pattern's
  // Lambda, not Lambda itself.
  if (it.Uni == X_Unit::Time_Of_Flight && Has_Shape_Line(shape) && (it.Iabscor == 2 || it.Iabscor == 4))
    CYL_ABSORPTION_COEFF(profile, 0.5f * model.GLOBAL_PARAMS(Global_Slot::Lambda, pattern).Value);
}

void Fix_Stored_Intensity_Scale(Model_Type& model_record, const Messages_Type& messages, std::int32_t phase, std::int32_t pattern) {
  const Phase_Kind model = Model_Of(model_record.Phase_Data_Set(phase).Items.Jbt);
  float& code = Slot(model_record, phase, Phase_Slot::Scale, pattern).Code;
  // With fixed stored intensities the scale may not be refined, so a live code is cleared and the
  // user is told. A code below Refined_Code in magnitude already counts as fixed and causes no
  // message. This has to run before LIST_PROFILE_CODES, which then shows the code as 0.
  if (model == Phase_Kind::Profile_Matching_Fixed && std::fabs(code) >= Refined_Code) {
    WRITE_MESSAGE_NUM(messages, " Scale factor fixed for phase:", phase, 0.0f, 1);
    code = 0.0f;
  }
}

/// The domain fractions (or their codes) of a phase with N_Domains domains, in their
/// listing order.
std::vector<float> Domain_Fractions(Model_Type& model, std::int32_t phase, std::int32_t pattern, std::int32_t ndom,
                                    Slot_Field field) {
  std::vector<float> v;
  // The loop starts at 1, because entry 0 of the scale-factor slots is not a fraction and the
  // callers print the scale on its own line. A phase with n domains therefore has n - 1 fractions:
  // 5 domains give 4 numbers. The second bound keeps k inside the slot table.
  for (std::int32_t k = 1; k < ndom && k < static_cast<std::int32_t>(Phase_Slot::Scale_Factors.size()); ++k)
    v.push_back(Slot(model, phase, Phase_Slot::Scale_Factors[static_cast<std::size_t>(k)], pattern).*field);
  return v;
}

/// The fraction lines of N_Domains domains: one line below 7 domains, six to a line up to
/// 24 domains, none beyond.
void Domain_Fraction_Lines(Model_Type& model, std::int32_t phase, std::int32_t pattern, std::int32_t ndom,
                           Slot_Field field) {
  const std::vector<float> f = Domain_Fractions(model, phase, pattern, ndom, field);
  // Six domains have five fractions, which is why the label of the short form ends at 5 while the
  // first label of the long form ends at 6.
  if (ndom < 7) {
    Value_Line(" => Domain Fractions ( 1: 5): ", f, field);
  } else if (ndom <= 24) {
    static constexpr std::array<std::string_view, 4> Labels{
        " => Domain Fractions ( 1: 6): ", "                     ( 7:12): ", "                     (13:18): ",
        "                     (19:24): "};
    // For 10 domains there are 9 fractions, so 9 / 6 + 1 = 2 lines: the first takes fractions 0 to
    // 5 and the second 6 to 8, its end cut back to the size of the list.
    const std::size_t lines = std::min<std::size_t>(f.size() / 6 + 1, Labels.size());
    for (std::size_t l = 0; l < lines; ++l) {
      const std::size_t a = std::min(f.size(), 6 * l), b = std::min(f.size(), 6 * l + 6);
      Value_Line(Labels[l],
                 std::vector<float>(f.begin() + static_cast<std::ptrdiff_t>(a), f.begin() + static_cast<std::ptrdiff_t>(b)),
                 field);
    }
  }
}

/// The scale-factor lines of a phase without domains: the first six, and six more for each
/// further six twin scale factors.
void Scale_Factor_Lines(Model_Type& model, std::int32_t phase, std::int32_t pattern,
                        const std::array<std::string_view, 4>& labels, Slot_Field field) {
  const std::int32_t nsc = model.Phase_Pattern_Data(phase, pattern).Items.Num_ScaleFact;
  const auto& sf = Phase_Slot::Scale_Factors;
  for (std::size_t l = 0; l < labels.size(); ++l) {
    // The first line is printed for any count. Line l needs more than 6 * l scale factors: 6 stop
    // after the first line, 7 open the second. A line that is opened shows all six of its slots,
    // including those beyond the count.
    if (l > 0 && nsc <= static_cast<std::int32_t>(6 * l)) break;
    std::vector<float> v;
    for (std::size_t k = 6 * l; k < 6 * l + 6; ++k) v.push_back(Slot(model, phase, sf[k], pattern).*field);
    Value_Line(labels[l], v, field);
  }
}

void Scale_Domain_Lines(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  const std::int32_t ndom = model.Phase_Data_Set(phase).Items.N_Domains;
  if (ndom != 0) {
    Setup_List_Line(" ==> Scale and Domain Fractions:");
    Value_Line(" => Scale factor : ", Values_Of(model, phase, pattern, {Phase_Slot::Scale}));
    Domain_Fraction_Lines(model, phase, pattern, ndom, Value_Field);
  } else {
    Scale_Factor_Lines(model, phase, pattern,
                       {" => Scale factors ( 1: 6) : ", " => Scale factors ( 7:12) :", " => Scale factors (13:18) :",
                        " => Scale factors (19:24) :"},
                       Value_Field);
  }
  // In this branch slots 13 to 19 are read as extinction parameters. The profile tables below give
  // the same slots other meanings, such as preferred orientation, X and Y or strain, so a phase
  // must be listed through the branch that Scale_Branch selects.
  Value_Line(" => Extinction  parameters: ", Range_Of(model, phase, pattern, 13, 19));
  const auto cell = Direct_Cell(model, phase, pattern);
  Value_Line(" => Direct cell parameters: ", std::vector<float>(cell.begin(), cell.end()));
  Value_Line(" => Lambda/2    parameters: ", Values_Of(model, phase, pattern, {Phase_Slot::X_Lambda_Half}));
}

void Fix_Pref1(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  Param_Slot_Type& s = Slot(model, phase, Phase_Slot::Pref1, pattern);
  // A March-Dollase ratio of 1 means no preferred orientation, with a correction of 1 for every
  // reflection. A refined ratio is moved just off that point, to 0.999, before it is listed. A
  // ratio whose code is below 0.2 in magnitude stays exactly as it was read.
  if (model.Pattern_Data_Set(pattern).Items.Nor == Orientation_Model::March_Dollase && std::fabs(s.Code) >= 0.2f &&
      std::fabs(s.Value - 1.0f) < 1.0e-5f)
    s.Value = 0.999f;
}

/// One value line: its label and the slots it lists; no slots stands for the six direct
/// cell constants.
struct Value_Line_Type {
  std::string_view Label;
  std::vector<std::int32_t> Slots;
};

// The empty list must be defined above the tables: they copy it while they are initialised, and
// objects of one source file are initialised in the order of their definitions.
const std::vector<std::int32_t> Cell_Constants{};

// The table serves both the value lines and, through Constant_Wavelength_Codes, the code lines, so
// a changed slot or label shows up in both. The order of the rows is the order of the listing. The
// strain row has to begin with Str1, by which the code listing recognises it.
const Value_Line_Type Constant_Wavelength_Table[] = {
    {" => Overall scale factor: ", {1}},
    {" => ETA (p-Voigt) OR M (Pearson VII): ", {17}},
    {" => Overall temperature factor: ", {2}},
    {" => Halfwidth U,V,W: ", {3, 4, 5}},
    {" => X and Y parameters: ", {15, 16}},
    {" => Direct cell parameters: ", Cell_Constants},
    {" => Preferred orientation parameters: ", {12, 13}},
    {" => Asymmetry parameters     : ", {14, 35, 36, 37}},
    {" => Strain parameters        : ", {18, 19, 20}},
    {" => Size   parameters        : ", {34, 51}},
};

// Time-of-flight patterns reuse the slots of the constant-wavelength parameters with other
// meanings: slot 17 is the extinction here and the mixing or shape parameter there. The codes have
// a table of their own, which needs the same slots in the same rows and names the cell slots 6 to
// 11 outright.
const Value_Line_Type Time_Of_Flight_Table[] = {
    {" => Overall scale factor: ", {1}},
    {" => T.O.F. Extinction parameter: ", {17}},
    {" => Overall temperature factor: ", {2}},
    {" => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ", {3, 4, 5}},
    {" => T.O.F. <Unused> Xt,Yt parameters: ", {15, 16}},
    {" => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ", {34, 51}},
    {" => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", {46, 47, 48}},
    {" => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ", {49, 50}},
    {" => Direct cell parameters: ", Cell_Constants},
    {" => Preferred orientation parameters: ", {12, 13}},
    {" => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ", {14, 35, 36, 37}},
    {" => Strain parameters s2,s1,s0: ", {18, 19, 20}},
};

// N is deduced from the array passed in, so a row added to a table is listed without any count to
// update.
template <std::size_t N>
void Value_Lines(Model_Type& model, std::int32_t phase, std::int32_t pattern, const Value_Line_Type (&table)[N]) {
  const auto cell = Direct_Cell(model, phase, pattern);
  for (const Value_Line_Type& l : table)
    Value_Line(l.Label, l.Slots.empty() ? std::vector<float>(cell.begin(), cell.end())
                                            : Values_Of(model, phase, pattern, l.Slots));
}

/// Attribution of the thermal-neutron terms of profile function 10, with its colon.
constexpr std::string_view Thermal_Attribution = " (thermal-neutron pulse formulation):";

void Time_Of_Flight_Lines(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  Value_Lines(model, phase, pattern, Time_Of_Flight_Table);
  // Slots 60 to 63 are listed only for this peak shape, as one more line after the common table.
  if (model.Phase_Pattern_Data(phase, pattern).Items.Npr == Peak_Shape::Back_To_Back_Crossover)
    Value_Line(" => Thermal alpha0t,beta0t,alpha1t,beta1t" + std::string(Thermal_Attribution),
               Range_Of(model, phase, pattern, 60, 63));
}

// These lines follow the common table and show the slots that have a meaning only for certain peak
// shapes. Slots 41 and 42 are the left and right Par of the split function, but S_L and D_L where
// axial divergence is treated.
void Shape_Lines(Model_Type& model, const Messages_Type& messages, std::int32_t phase, std::int32_t pattern) {
  const Peak_Shape shape = model.Phase_Pattern_Data(phase, pattern).Items.Npr;
  const X_Unit uni = model.Pattern_Data_Set(pattern).Items.Uni;
  if (shape == Peak_Shape::Split_Pseudo_Voigt) {
    Value_Line(" => Split pV right halfwidth parameters Ur,Vr,Wr: ", Values_Of(model, phase, pattern, {46, 47, 48}));
    Value_Line(" => Split pV right EtaR0 and Xr parameters: ", Values_Of(model, phase, pattern, {49, 50}));
    Value_Line(" => Left and right Par (FWHM ~ Par/tanT):", Values_Of(model, phase, pattern, {41, 42}));
  } else if (shape == Peak_Shape::Tripled_Pseudo_Voigt) {
    Value_Line(" => Further shape parameters :", Values_Of(model, phase, pattern, {41, 42}));
  } else if (shape == Peak_Shape::Pseudo_Voigt_Axial || (shape == Peak_Shape::TCH_Pseudo_Voigt && uni == X_Unit::Two_Theta)) {
    Value_Line(" => Further shape parameters (S_L and D_L):", Values_Of(model, phase, pattern, {41, 42}));
    Setup_List_Line("    S_L is source width/detector distance");
    Setup_List_Line("    D_L is detector width/detector distance");
  }
  // What follows is no listing but a check of the input, and it concerns only the
  // Thompson-Cox-Hastings function.
  if (shape != Peak_Shape::TCH_Pseudo_Voigt) return;
  float& x = Slot(model, phase, Phase_Slot::X, pattern).Value;
  float& y = Slot(model, phase, Phase_Slot::Y, pattern).Value;
  // Only negative widths are replaced: X = -0.02 becomes 0.001, while X = 0 stays 0. The value
  // lines were printed earlier, so the listing shows the number as it was read and the message
  // announces the replacement.
  if (x < 0.0f || y < 0.0f) {
    WRITE_MESSAGE(messages, " Input X and/or Y parameters negative!");
    WRITE_MESSAGE(messages, "                (value fixed at 0.001)");
    if (x < 0.0f) x = Positive_Width;
    if (y < 0.0f) y = Positive_Width;
  }
}

void Multi_Axial_Lines(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  if (!Is_Multi_Axial(model.Pattern_Data_Set(pattern).Items.Nor)) return;
  const Phase_Pattern_Type& pp = model.Phase_Pattern_Data(phase, pattern);
  Setup_List_Line(orvl::Fortran_Write("(a,2i4)", " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)",
                                pp.Items.naxes, pp.Items.N_Int_steps));
  Setup_List_Line("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
  // The limit keeps the loop inside the axis array, while the title line above prints the count as
  // stored. Axis 1 takes its ratio and fraction from slots 85 and 86, axis 2 from 87 and 88.
  const std::int32_t naxes = std::clamp(pp.Items.naxes, 0, N_PO_AXES);
  for (std::int32_t n = 1; n <= naxes; ++n) {
    const auto& ax = pp.PO_Axis[static_cast<std::size_t>(n - 1)];
    // Axis n keeps its ratio and fraction in slots 83 + 2n and 84 + 2n of the store.
    const Param_Slot_Type& r = Slot(model, phase, Phase_Slot::MD_r + 2 * n, pattern);
    const Param_Slot_Type& f = Slot(model, phase, Phase_Slot::Fraction + 2 * n, pattern);
    Setup_List_Line(orvl::Fortran_Write("(3f6.2,2(f12.5,f10.2))", ax[0], ax[1], ax[2], r.Value, r.Code, f.Value, f.Code));
  }
}

// The transposed matrix is stored beside the original, so any change to the cell calls for this
// copy to be repeated as a whole; otherwise the work matrices would describe two different cells.
void Copy_Work_Matrices(const Model_Type& model, Cycle_Setup_Type& cycle_setup, std::int32_t phase) {
  const orvl::Cell_Type& c = model.Phase_Data_Set(phase).Cell;
  Phase_Work_Matrices_Type& w = cycle_setup.PHASE_WORK_MATRICES(phase);
  w.Cr_Orth = c.Cr_Orth_cel;
  w.Orth_Cr = c.Orth_Cr_cel;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) w.Orth_Cr_T[i][j] = c.Orth_Cr_cel[j][i];
}

// The order of the steps matters. The volume and the corrected scale code come first, then the
// values, then the codes, which show those corrections, and last the size, strain, shift and cell
// listings. `first` is passed on to the cell listing alone.
void Phase_Pattern_Block(Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages,
                         Read_State_Type& read_state, Profile_State_Type& profile, std::int32_t phase,
                         std::int32_t pattern, bool first) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pattern).Items;
  const Phase_Items_Type& ph = model.Phase_Data_Set(phase).Items;
  Heading(model, phase, pattern);
  cycle_setup.CELL_VOL(phase, pattern)[0] = Cell_Volume(Direct_Cell(model, phase, pattern));
  // The sigmas are reset together with the new volume, so none are carried over from earlier use
  // of the record.
  cycle_setup.CELL_SIGMA(phase, pattern) = {};
  Cylindrical_Absorption(model, profile, phase, pattern);
  Fix_Stored_Intensity_Scale(model, messages, phase, pattern);
  // A phase handled through scale factors skips the profile branch as a whole, including its
  // adjustments of the March-Dollase ratio and of negative X and Y.
  if (Scale_Branch(model, phase, pattern)) {
    Scale_Domain_Lines(model, phase, pattern);
  } else {
    Fix_Pref1(model, phase, pattern);
    if (it.Uni == X_Unit::Time_Of_Flight)
      Time_Of_Flight_Lines(model, phase, pattern);
    else
      Value_Lines(model, phase, pattern, Constant_Wavelength_Table);
    // A Ratio_Sign of 1 means that the second wavelength has its own U, V and W in slots 43 to 45;
    // SET_UVW_LAMBDA makes the same test when it fills the work array.
    if (it.Ratio_Sign == 1) Value_Line(" => U2,V2,W2 for lambda(2) :", Values_Of(model, phase, pattern, {43, 44, 45}));
    Shape_Lines(model, messages, phase, pattern);
    Multi_Axial_Lines(model, phase, pattern);
  }
  LIST_PROFILE_CODES(model, phase, pattern);
  // The strain listing is nested inside the size test: a phase with another kind of Str gets
  // neither of them, even when a strain model is set.
  if (ph.Str == Size_Strain::Models || ph.Str == Size_Strain::Laue_Strain) {
    PROFILE_SIZE_LISTING(model, phase, pattern);
    if (ph.Strain_Model != Special_Strain::None) PROFILE_STRAIN_LISTING(model, phase, pattern);
  }
  if (ph.ModS != Shift_Model::None) PROFILE_SHIFT_LISTING(model, phase, pattern);
  PROFILE_CELL_LISTING(model, read_state, phase, pattern, first);
  // The matrices are copied after the cell listing, which may write to the model, so they reflect
  // the cell as that call leaves it. They belong to the phase, and each further pattern simply
  // copies them again.
  Copy_Work_Matrices(model, cycle_setup, phase);
}

// ---------------------------------------------------------------------------
// Refinement codes of the profile parameters
// ---------------------------------------------------------------------------

const Value_Line_Type Time_Of_Flight_Code_Table[] = {
    {" => Codeword - Overall scale factor: ", {1}},
    {" => Codeword  - T.O.F. Extinction parameter: ", {17}},
    {" => Codeword  - Overall temperature factor: ", {2}},
    {" => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ", {3, 4, 5}},
    {" => Codewords - T.O.F. <Unused> Xt,Yt parameters: ", {15, 16}},
    {" => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ", {34, 51}},
    {" => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", {46, 47, 48}},
    {" => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ", {49, 50}},
    {" => Codewords - Direct cell parameters: ", {6, 7, 8, 9, 10, 11}},
    {" => Codewords - Preferred orientation parameters: ", {12, 13}},
    {" => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ", {14, 35, 36, 37}},
    {" => Codewords - Strain parameters s2,s1,s0: ", {18, 19, 20}},
};

// The layout mirrors Scale_Domain_Lines with the other half of the same slots, so each code stands
// in the column of its value. A slot added to one of the two must be added to the other.
void Scale_Extinction_Codes(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  const std::int32_t ndom = model.Phase_Data_Set(phase).Items.N_Domains;
  if (ndom != 0) {
    Setup_List_Line(" ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:");
    Value_Line(" => Scale factor : ", Values_Of(model, phase, pattern, {Phase_Slot::Scale}, Code_Field), Code_Field);
    Domain_Fraction_Lines(model, phase, pattern, ndom, Code_Field);
  } else {
    Setup_List_Line(orvl::Fortran_Write("(a,i3)", " ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern ", pattern));
    Scale_Factor_Lines(model, phase, pattern,
                       {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ", " => Scale factors (13:18): ",
                        " => Scale factors (19:24): "},
                       Code_Field);
  }
  Value_Line(" => Extinction parameters: ", Range_Of(model, phase, pattern, 13, 19, Code_Field), Code_Field);
}

void Constant_Wavelength_Codes(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  // The strain line shows the codes of Str1 to Str3 only when the slots hold them, not
  // generalised coefficients.
  const bool plain_strain = model.Phase_Data_Set(phase).Items.Str == Size_Strain::Models;
  for (const Value_Line_Type& l : Constant_Wavelength_Table) {
    std::vector<float> codes;
    // The empty slot list stands for the cell here as well, but the codes come from the parameter
    // slots Cell_a to Cell_gamma, because the cell record of the pattern holds values only.
    if (l.Slots.empty())
      codes = Range_Of(model, phase, pattern, Phase_Slot::Cell_a, Phase_Slot::Cell_gamma, Code_Field);
    else if (l.Slots.front() == Phase_Slot::Str1 && !plain_strain)
      codes = {0.0f, 0.0f, 0.0f};
    else
      codes = Values_Of(model, phase, pattern, l.Slots, Code_Field);
    Value_Line(l.Label, codes, Code_Field);
  }
}

// The wavelength type picks the main table, and the lines for the second wavelength and the split
// or tripled functions are added after it. Unlike Shape_Lines, this routine changes no slot, so it
// can be called again to list the current codes.
void Profile_Codes(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  const Peak_Shape shape = model.Phase_Pattern_Data(phase, pattern).Items.Npr;
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pattern).Items;
  Setup_List_Line(orvl::Fortran_Write("(a,i3)", " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#", pattern));
  if (it.Uni == X_Unit::Time_Of_Flight) {
    for (const Value_Line_Type& l : Time_Of_Flight_Code_Table)
      Value_Line(l.Label, Values_Of(model, phase, pattern, l.Slots, Code_Field), Code_Field);
    if (shape == Peak_Shape::Back_To_Back_Crossover)
      Value_Line(" => Codewords - Thermal alpha0t,beta0t,alpha1t,beta1t" + std::string(Thermal_Attribution),
                 Range_Of(model, phase, pattern, 60, 63, Code_Field), Code_Field);
  } else {
    Constant_Wavelength_Codes(model, phase, pattern);
  }
  if (it.Ratio_Sign == 1)
    Value_Line(" => CU2,CV2,CW2 for lambda(2) :", Values_Of(model, phase, pattern, {43, 44, 45}, Code_Field), Code_Field);
  if (shape == Peak_Shape::Split_Pseudo_Voigt) {
    Value_Line(" => Split pV right halfwidth parameters CUr,CVr,CWr: ",
               Values_Of(model, phase, pattern, {46, 47, 48}, Code_Field), Code_Field);
    Value_Line(" => Split pV right CEtaR0 and CXr parameters: ", Values_Of(model, phase, pattern, {49, 50}, Code_Field),
               Code_Field);
    Value_Line(" => Left and right CPar (FWHM~Par/TanT):", Values_Of(model, phase, pattern, {41, 42}, Code_Field),
               Code_Field);
  } else if (shape == Peak_Shape::Tripled_Pseudo_Voigt) {
    Value_Line(" => Further shape parameters :", Values_Of(model, phase, pattern, {41, 42}, Code_Field), Code_Field);
  }
}

/// Values and, on the next line, codes of slots `first` to `last`.
void Values_And_Codes(Model_Type& model, std::int32_t phase, std::int32_t pattern, std::int32_t first, std::int32_t last) {
  Numbers_Line(Range_Of(model, phase, pattern, first, last), Value_Field);
  Numbers_Line(Range_Of(model, phase, pattern, first, last, Code_Field), Code_Field);
}

/// Keeps the `count` amplitudes from slot `first` within [-limit, limit].
void Clamp_Amplitudes(Model_Type& model, std::int32_t phase, std::int32_t pattern, std::int32_t first, std::int32_t count,
                      float limit) {
  // The loop also stops at MPAR, the last slot of the store, if the count would lead beyond it.
  // `limit` must not be negative, since std::clamp needs its lower bound not to exceed the upper
  // one. With a limit of 0.5 an amplitude of -0.8 becomes -0.5 and 0.3 is kept.
  for (std::int32_t s = first; s < first + count && s <= MPAR; ++s) {
    float& v = Slot(model, phase, s, pattern).Value;
    v = std::clamp(v, -limit, limit);
  }
}

/// The interval line of one kind of symmetry modes and the clamping of their amplitudes.
void Mode_Limits(Model_Type& model, std::int32_t phase, std::int32_t pattern, std::string_view kind, bool limited,
                 float limit, std::int32_t first, std::int32_t count) {
  // Without a limit the amplitudes are left untouched and `limit` is not read.
  if (!limited) {
    Setup_List_Line(" => Amplitudes of " + std::string(kind) + "not constrained ");
    return;
  }
  Setup_List_Line(orvl::Fortran_Write("(a,2f10.4,a)", " => Amplitudes of " + std::string(kind) + "limited to interval: (",
                                      -limit, limit, " )"));
  if (count > 0) Clamp_Amplitudes(model, phase, pattern, first, count, limit);
}

void Further_Parameters(Model_Type& model_record, std::int32_t phase, std::int32_t pattern) {
  const Phase_Data_Type& d = model_record.Phase_Data_Set(phase);
  const Phase_Items_Type& ph = d.Items;
  // Furth decides whether there is anything to list, but only the rigid-body branch uses it as a
  // count; the symmetry modes have counts of their own.
  if (ph.Furth == 0) return;
  const Phase_Kind model = Model_Of(ph.Jbt);
  if (model == Phase_Kind::Rigid_Body) {
    Setup_List_Line(" => TLS parameters : ");
    // The upper bound is the number of slots left after Further, so the last slot read is at most
    // MPAR.
    const std::int32_t n = std::clamp(ph.Furth, 0, MPAR - Phase_Slot::Further);
    for (std::int32_t j = 1; j <= n; ++j) {
      const Param_Slot_Type& s = Slot(model_record, phase, Phase_Slot::Further + j, pattern);
      // The names are indexed by slot number less one, as the slots count from 1: parameter j = 1
      // sits in slot Further + 1 and has its name at index Further.
      const std::string& name = d.Further_Names[static_cast<std::size_t>(Phase_Slot::Further + j - 1)];
      Setup_List_Line(orvl::Fortran_Write("(a,g14.6,f14.2)", orvl::Pad_Text(name, 14), s.Value, s.Code));
    }
  } else if (model == Phase_Kind::Symmetry_Modes) {
    const std::int32_t first = Phase_Slot::Further + 1;
    // A negative count is treated as none. This also protects the magnetic modes, whose first slot
    // is found by adding this number.
    const std::int32_t n = std::max(ph.N_Modes, 0);
    Mode_Limits(model_record, phase, pattern, "symmetry modes ", ph.Modes_Limited != 0, ph.Max_Amplitude, first, n);
    // The magnetic modes follow directly after the others. With 4 symmetry modes, those occupy
    // Further + 1 to Further + 4, and the magnetic ones begin at Further + 5 with a limit of their
    // own.
    if (ph.Jbt == Phase_Kind::Magnetic_Symmetry_Modes)
      Mode_Limits(model_record, phase, pattern, "magnetic symmetry modes ", ph.Mag_Modes_Limited != 0, ph.Mag_Max_Amplitude,
                  first + n, std::max(ph.N_Mag_Modes, 0));
  }
}

/// One label line of quartic coefficients and the number of coefficients it names.
struct Coefficient_Line_Type {
  std::string_view Label;
  std::int32_t Count;
};

/// The label lines of the quartic strain coefficients of Strain-Model `model`; none for a
/// model without them.
std::vector<Coefficient_Line_Type> Quartic_Strain_Lines(Laue_Class model) {
  using L = Laue_Class;
  // Labels and counts describe how the coefficients lie in consecutive slots: their order is the
  // storage order, and each count must equal the number of names in its label. The counts add up
  // to 15 for triclinic, 9 for monoclinic, 6 for orthorhombic, 4 for tetragonal and rhombohedral,
  // 3 for trigonal and hexagonal, and 2 for cubic.
  switch (model) {
    case L::Triclinic:
      return {{"    S_400         S_040         S_004         S_220         S_202", 5},
              {"        S_022         S_211         S_121         S_112         S_310", 5},
              {"        S_301         S_130         S_103         S_013         S_031", 5}};
    case L::Monoclinic_B:
      return {{"    S_400         S_040         S_004         S_220         S_202", 5},
              {"        S_022         S_121         S_301         S_103", 4}};
    case L::Monoclinic_C:
      return {{"        S_400         S_040         S_004         S_220         S_202", 5},
              {"        S_022         S_112         S_310         S_130", 4}};
    case L::Orthorhombic: return {{"       S_400        S_040        S_004        S_220        S_202        S_022", 6}};
    case L::Tetragonal_Low:
    case L::Tetragonal_High: return {{"        S_400         S_004         S_220         S_202", 4}};
    case L::Rhombohedral_Low:
    case L::Rhombohedral_High: return {{"        S_400         S_004         S_112         S_211", 4}};
    case L::Trigonal_Low:
    case L::Trigonal_3m1:
    case L::Trigonal_31m:
    case L::Hexagonal_Low:
    case L::Hexagonal_High: return {{"        S_400         S_004         S_112", 3}};
    case L::Cubic_Low:
    case L::Cubic_High: return {{"        S_400         S_220", 2}};
    case L::None: break;
  }
  return {};
}

void Generalised_Strain(Model_Type& model_record, std::int32_t phase, std::int32_t pattern) {
  const Laue_Class model = model_record.Phase_Data_Set(phase).Items.Strain_Laue;
  // Without a Laue class the coefficients have no names to print, so the ten slots 18 to 27 go out
  // in two groups of five, each with its values above its codes.
  if (model == Laue_Class::None) {
    Setup_List_Line(" => Generalized Strain parameters and codes");
    Values_And_Codes(model_record, phase, pattern, 18, 22);
    Values_And_Codes(model_record, phase, pattern, 23, 27);
    return;
  }
  Setup_List_Line(" ");
  Setup_List_Line(" ");
  // The title names the class of the code's magnitude.
  const std::string_view symbol = Laue_Class_Symbol(static_cast<Laue_Class>(std::abs(Code_Number(model))));
  Setup_List_Line(" => Generalized S_HKL Strain parameters and codes for Laue Class " + std::string(symbol));
  // `slot` moves on by the count of each label line. In the triclinic case the three lines start
  // at Str1, Str1 + 5 and Str1 + 10, so a wrong count would shift every coefficient after it under
  // the wrong name.
  std::int32_t slot = Phase_Slot::Str1;
  for (const Coefficient_Line_Type& l : Quartic_Strain_Lines(model)) {
    Setup_List_Line(l.Label);
    Values_And_Codes(model_record, phase, pattern, slot, slot + l.Count - 1);
    slot += l.Count;
  }
}

void Generalised_Size(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  Setup_List_Line(" ");
  Setup_List_Line(" ");
  Setup_List_Line(" => Generalized Size parameters and codes");
  Setup_List_Line(" ");
  Setup_List_Line(" ");
  // The six size coefficients begin at slot 51, which the common profile tables also list as the
  // second size parameter.
  Values_And_Codes(model, phase, pattern, 51, 56);
}

/// Generalised strain and size by Str: 0 neither, 2 the size, 1 or negative the strain,
/// 3 and above the strain and then the size.
void Generalised_Strain_Size(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  const Size_Strain str = model.Phase_Data_Set(phase).Items.Str;
  // With plain models the strain and size slots were already shown with their codes by the common
  // tables, so nothing is added here.
  if (str == Size_Strain::Models) return;
  if (str != Size_Strain::Quadratic_Size) Generalised_Strain(model, phase, pattern);
  if (Lists_Generalised_Size(str)) Generalised_Size(model, phase, pattern);
}

}  // namespace

// The numbers are checked before the model is touched, and a pattern to which the phase does not
// contribute prints nothing. Both branches are followed by the additional strain, the further
// parameters and the generalised coefficients, each of which decides from the phase's own switches
// whether it has lines. Apart from amplitudes brought back within their limits by
// Further_Parameters, the call only reads the model.
void LIST_PROFILE_CODES(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return;
  if (model.Phase_Pattern_Data(phase, pattern).Items.Contribution == 0) return;
  const Phase_Items_Type& ph = model.Phase_Data_Set(phase).Items;
  if (Scale_Branch(model, phase, pattern))
    Scale_Extinction_Codes(model, phase, pattern);
  else
    Profile_Codes(model, phase, pattern);
  if (Has_Additional_Strain(ph.Strain_Model)) {
    // The five values in slots 21 to 25 are followed by their codes on a line of their own,
    // without a label.
    Value_Line(" => Additional strain parameters and codes: ", Range_Of(model, phase, pattern, 21, 25));
    Numbers_Line(Range_Of(model, phase, pattern, 21, 25, Code_Field), Code_Field);
  }
  Further_Parameters(model, phase, pattern);
  Generalised_Strain_Size(model, phase, pattern);
  // Both conditions are needed: the phase must have a strain model, and the peak shape must be one
  // with a line for the Lorentzian share of that strain.
  if (Has_Strain_Model(ph) &&
      Has_Strain_Mixing_Line(model.Phase_Pattern_Data(phase, pattern).Items.Npr)) {
    Setup_List_Line(" =>  Lorentzian strain coeff.+ code ");
    const Param_Slot_Type& s = Slot(model, phase, Phase_Slot::Strain_Lorentzian, pattern);
    Setup_List_Line(orvl::Fortran_Write("(g14.6,f14.2)", s.Value, s.Code));
  }
}

// This makes the volume formula available outside the file; an impossible set of angles gives 0
// here too.
float Cell_Volume_Of(const std::array<float, 6>& cell) { return Cell_Volume(cell); }

void PROFILE_BLOCK(Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages,
                   Read_State_Type& read_state, Profile_State_Type& profile, std::int32_t phase) {
  if (phase < 1 || phase > NPHT) return;
  // `first` stays true until a pattern with a contribution has been handled. If the phase
  // contributes to patterns 2 and 3 but not to 1, pattern 2 is listed as the first.
  bool first = true;
  // The number of patterns is cut to NPATT, the bound that LIST_PROFILE_CODES also applies.
  const std::int32_t np = std::min(model.NPATTERNS, NPATT);
  for (std::int32_t p = 1; p <= np; ++p) {
    if (model.Phase_Pattern_Data(phase, p).Items.Contribution == 0) continue;
    Phase_Pattern_Block(model, cycle_setup, messages, read_state, profile, phase, p, first);
    first = false;
  }
}

// The results are copies, so a later change to U, V or W reaches the work array only when this is
// called again. The array has no phase index: a call for another phase overwrites the values of
// the same pattern.
void SET_UVW_LAMBDA(Model_Type& model, Profile_Work_Type& profile_work, std::int32_t phase, std::int32_t pattern) {
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return;
  const bool own = model.Pattern_Data_Set(pattern).Items.Ratio_Sign == 1;
  for (std::int32_t k = 0; k < 3; ++k) {
    profile_work.UVW_LAMBDA(1 + k, pattern) = Slot(model, phase, Phase_Slot::U + k, pattern).Value;
    // Rows 1 to 3 hold U, V and W of the first wavelength and rows 4 to 6 those of the second.
    // Without separate parameters the first set is repeated, so a reader of rows 4 to 6 need not
    // know which case applies: with U = 0.1 and no set of its own, rows 1 and 4 both hold 0.1.
    profile_work.UVW_LAMBDA(4 + k, pattern) = Slot(model, phase, (own ? Phase_Slot::U2 : Phase_Slot::U) + k, pattern).Value;
  }
}


}  // namespace ks
