// model_kinds.hpp
// The profile function codes (Npr) and the phase job codes (Jbt) as enumerations. The
// item records keep the integers the control file holds and the listings print; code that
// decides by them converts the stored value here (Shape_Of, Kind_Of) and compares named
// values, or asks one of the predicates below for the groups of values that go together.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "refinement/dims/phase_slots.hpp"

namespace ks {

/// The number a code stands for in the files and listings: an enumeration's stored value,
/// any other value as it is. Only the reader, the writer and the listings look at it.
template <class T>
constexpr decltype(auto) Code_Number(const T& v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<std::underlying_type_t<T>>(v);
  else
    return (v);
}

// ----------------------------------------------------------------------------
// Profile functions (Npr of a pattern, and of a phase in a pattern)
// ----------------------------------------------------------------------------

/// The peak shapes, one line each in the order of their codes: the first line is code 0 and
/// each line is one more, so that the order alone gives the codes. Nothing else declares a shape:
/// the enumeration Peak_Shape and the check below are made from these lines, so a line that is
/// not KS_PEAK_SHAPE(Name) (a code given by hand, a second name for a code) stops the build. A
/// new shape is a new line before the end of the list, its row in Peak_Shape_Rows (which also
/// places it in the editor's lists of shapes) and its row of the profile's shape table
/// (Shape_Profile_Rows): the count of codes then outnumbers the rows of each table until it has
/// its row, and the build stops; the switches over the shapes warn until each says what it does.
/// The comments of the list are of the /* */ kind, since a // comment would take the line's
/// continuation with it.
// clang-format off
#define KS_PEAK_SHAPES(KS_PEAK_SHAPE)                                                                                   \
  KS_PEAK_SHAPE(Gaussian)                 /*  0: Gaussian */                                                            \
  KS_PEAK_SHAPE(Lorentzian)               /*  1: Lorentzian */                                                          \
  KS_PEAK_SHAPE(Modified_Lorentzian)      /*  2: modified Lorentzian: Pearson VII with m = 2 */                         \
  KS_PEAK_SHAPE(Intermediate_Lorentzian)  /*  3: intermediate Lorentzian: Pearson VII with m = 1.5 */                   \
  KS_PEAK_SHAPE(Tripled_Pseudo_Voigt)     /*  4: three pseudo-Voigt lines D = Shp1 tan(theta) apart, one eta */         \
  KS_PEAK_SHAPE(Pseudo_Voigt)             /*  5: pseudo-Voigt, eta = eta0 + X 2theta */                                 \
  KS_PEAK_SHAPE(Pearson_VII)              /*  6: Pearson VII, m = m0 + 100 X/2theta + 10000 Y/2theta^2 */               \
  KS_PEAK_SHAPE(TCH_Pseudo_Voigt)         /*  7: TCH pseudo-Voigt with axial divergence (time of flight: without) */    \
  KS_PEAK_SHAPE(Numerical)                /*  8: numerical profile tabulated in the .shp file */                        \
  KS_PEAK_SHAPE(Back_To_Back)             /*  9: time of flight: back-to-back exponentials convoluted with a pV */      \
  KS_PEAK_SHAPE(Back_To_Back_Crossover)   /* 10: the same over the cross-over of the epithermal and thermal spectra */  \
  KS_PEAK_SHAPE(Split_Pseudo_Voigt)       /* 11: split pseudo-Voigt: own width and eta on each side of the peak */      \
  KS_PEAK_SHAPE(Pseudo_Voigt_Axial)       /* 12: pseudo-Voigt (eta as for 5) with axial divergence */                   \
  KS_PEAK_SHAPE(Back_To_Back_Moderator)   /* 13: time of flight: back-to-back exponentials with the moderator term */
// clang-format on

/// The peak-shape function of a profile code, one enumerator per line of KS_PEAK_SHAPES and then
/// Count, which is not a shape but the number of codes (one past the last). Codes outside 0 to
/// Last_Peak_Shape keep their value and match no shape (the profile refuses them as an illegal
/// request). The enumerators are those of KS_PEAK_SHAPE_ENUMERATORS, which the checks below read
/// as they read the list: an enumerator typed in beside the list's stops the build. The
/// enumeration is declared by KS_PEAK_SHAPE_ENUMERATION, which holds its braces and stops the
/// build when it is given anything but those enumerators (one typed in before or after them).
#define KS_PEAK_SHAPE_ENUMERATORS(KS_PEAK_SHAPE) KS_PEAK_SHAPES(KS_PEAK_SHAPE) Count
#define KS_PEAK_SHAPE_ENUMERATOR(name) name,
#define KS_PEAK_SHAPE_STRING(...) KS_PEAK_SHAPE_STRING_OF(__VA_ARGS__)
#define KS_PEAK_SHAPE_STRING_OF(...) #__VA_ARGS__
#define KS_PEAK_SHAPE_ENUMERATION(...)                                                                           \
  enum class Peak_Shape : std::int32_t { __VA_ARGS__ };                                                         \
  static_assert(std::string_view(KS_PEAK_SHAPE_STRING(__VA_ARGS__)) ==                                          \
                    std::string_view(KS_PEAK_SHAPE_STRING(KS_PEAK_SHAPE_ENUMERATORS(KS_PEAK_SHAPE_ENUMERATOR))), \
                "Peak_Shape holds the enumerators of KS_PEAK_SHAPES and then Count: none is typed in beside them")
KS_PEAK_SHAPE_ENUMERATION(KS_PEAK_SHAPE_ENUMERATORS(KS_PEAK_SHAPE_ENUMERATOR));
#undef KS_PEAK_SHAPE_ENUMERATION
#undef KS_PEAK_SHAPE_ENUMERATOR

/// Whether `text`, the lines of KS_PEAK_SHAPES as KS_PEAK_SHAPE_TEXT writes them, is "[Name]"
/// groups and blanks alone: a line of any other form leaves something else in it.
constexpr bool Is_Peak_Shape_List(std::string_view text) {
  std::size_t i = 0;
  const auto blank = [&] { while (i < text.size() && text[i] == ' ') ++i; };
  const auto name_char = [](char c) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  for (blank(); i < text.size(); blank()) {
    if (text[i++] != '[' || i >= text.size() || !name_char(text[i])) return false;
    while (i < text.size() && name_char(text[i])) ++i;
    if (i >= text.size() || text[i++] != ']') return false;
  }
  return true;
}

/// Whether `text`, the enumerators of Peak_Shape as KS_PEAK_SHAPE_TEXT writes them, is the list's
/// "[Name]" groups followed by Count alone: an enumerator typed in beside them leaves something else.
constexpr bool Is_Peak_Shape_Enumerators(std::string_view text) {
  constexpr std::string_view last = "Count";
  if (text.size() < last.size() || text.substr(text.size() - last.size()) != last) return false;
  const std::string_view list = text.substr(0, text.size() - last.size());
  return (list.empty() || list.back() == ' ') && Is_Peak_Shape_List(list);
}
#define KS_PEAK_SHAPE_TEXT(name) [name]
static_assert(Is_Peak_Shape_List(KS_PEAK_SHAPE_STRING(KS_PEAK_SHAPES(KS_PEAK_SHAPE_TEXT))),
              "each line of KS_PEAK_SHAPES is KS_PEAK_SHAPE(Name) and nothing else: the order of the lines gives the "
              "codes, none is given by hand");
static_assert(Is_Peak_Shape_Enumerators(KS_PEAK_SHAPE_STRING(KS_PEAK_SHAPE_ENUMERATORS(KS_PEAK_SHAPE_TEXT))),
              "the enumerators of Peak_Shape are the lines of KS_PEAK_SHAPES and then Count: none is typed in by hand");
#undef KS_PEAK_SHAPE_STRING_OF
#undef KS_PEAK_SHAPE_STRING
#undef KS_PEAK_SHAPE_TEXT
#define KS_PEAK_SHAPE_ONE(name) +1
static_assert(static_cast<std::int32_t>(Peak_Shape::Count) == 0 KS_PEAK_SHAPES(KS_PEAK_SHAPE_ONE),
              "Peak_Shape has one enumerator per line of KS_PEAK_SHAPES and then Count");
#undef KS_PEAK_SHAPE_ONE

/// The number of rows of each shape table.
inline constexpr std::size_t Peak_Shape_Count = static_cast<std::size_t>(Peak_Shape::Count);

/// The shape of the highest code: the shape tables hold a row for every code from 0 to it.
inline constexpr Peak_Shape Last_Peak_Shape = static_cast<Peak_Shape>(Peak_Shape_Count - 1);

/// The shape of a profile code as the control file gives it (the reader's and the tests' conversion).
constexpr Peak_Shape Shape_Of(std::int32_t npr) { return static_cast<Peak_Shape>(npr); }

/// The lines a listing gives of a shape: up to eight texts, the unused ones empty.
using Shape_Listing_Lines = std::array<std::string_view, 8>;

/// One value column of the editor's shape grid: its title and the slot it shows.
struct Shape_Editor_Column {
  std::string_view Title;  ///< empty: no column
  std::int32_t Slot = 0;   ///< Phase_Slot
};

/// What the editor's profile dialog shows of a shape.
struct Shape_Editor_Layout {
  /// The value columns of the shape grid of a constant-wavelength pattern, in order.
  std::array<Shape_Editor_Column, 4> Columns;
  /// The grid's spare columns are titled blank and locked; false: the shape shows no value
  /// and the grid keeps its template titles.
  bool Titled;
  /// Time of flight: the shape grid shows the absorption values Abs1, Abs2 (slots 41, 42).
  bool Tof_Absorption;
};

/// How the editor's lists of peak shapes offer a shape. The list of a pattern (a phase in a
/// pattern shows the same list) has every shape; the profile list of a resolution file has the
/// shapes it names, in the same order.
struct Shape_Editor_Choice {
  std::int32_t Item;                      ///< its item (from 1) in the list of a pattern
  std::string_view Text;                  ///< its text there
  std::string_view Resolution_Text = {};  ///< its text in the resolution file's list; empty: Text
  bool Resolution = true;                 ///< the resolution file's list has it
  bool Phase = true;                      ///< a phase in a pattern may choose it: its item stores the code
};

/// Everything the reader, the writer, the listings, the parameter names and the editor need of
/// one peak shape. The profile keeps the value-and-derivative function and the shape-values function of
/// each shape in a table of its own (Shape_Profile_Row in refinement/profile/peak_shapes.hpp),
/// row for row with this one.
struct Peak_Shape_Row {
  Peak_Shape Shape;
  std::string_view Name;
  bool Shape_Parameter;     ///< Shape1 (eta or m) is read, refined and listed
  bool Linear_Eta;          ///< eta = Shape1 + X 2theta (+ Z H): the pseudo-Voigt forms
  bool Split;               ///< own width and eta on each side of the peak (U-left, Etar0, ...)
  bool Axial_Divergence;    ///< the kernel carries S_L and D_L (Gauss-Legendre tables)
  bool Back_To_Back;        ///< a back-to-back exponential kernel of time of flight
  bool Time_Of_Flight_Form; ///< the shape serves time-of-flight patterns
  bool Strain_Mixing_Line;  ///< the profile block gives the Lorentzian part of the strain (slot 33)
  bool Shape_Line;          ///< the profile block has the line of Shp1 and Shp2 (slots 41, 42)
  std::string_view Shape1_Name;    ///< the name of the refined Shape1 of a constant-wavelength pattern
  Shape_Listing_Lines Listing;     ///< the lines of the set-up listing after the shape's number
  Shape_Listing_Lines Tof_Listing; ///< the same for a time-of-flight pattern (none: Listing)
  bool Listing_Axial_Lines;        ///< the axial-divergence lines follow Listing
  Shape_Editor_Layout Editor;      ///< what the editor's profile dialog shows of the shape
  Shape_Editor_Choice Choice = {}; ///< where and how the editor's lists of shapes offer it
  // How the control file lays out the rest of the shape's profile block (few shapes differ;
  // a row that says nothing has the common layout).
  bool Eta_From_Widths = false;        ///< eta comes from the widths: Shape1 reads as 0
  bool Positive_Eta0 = false;          ///< Shape1 (eta0) reads as at least 1e-5
  bool Asymmetry_Axial_Fields = false; ///< S_L and D_L close the asymmetry line (eight fields, not six)
  bool Thermal_Lines = false;          ///< time of flight: the cross-over line of the pattern, the thermal line of the phase
  bool Moderator_Kappa = false;        ///< time of flight: the last field of the asymmetry line is Kappa, not beta1
  bool Axial_Shape_Line = false;       ///< the line of Shp1 and Shp2 holds S_L and D_L
  /// Time of flight: the stored peak position is the observed one (the shape's own zero and
  /// d-spacing terms are in it), so the decomposition adds no zero shift of the pattern.
  bool Tof_Position_Placed = false;
};

inline constexpr Shape_Listing_Lines Pseudo_Voigt_Listing{
    " => Pseudo-Voigt function (ETA variable)", "                 X-parameter correspond to: ETA=ETA0+X*2theta",
    "                       pV(x)= ETA*L(x)+(1-ETA)*G(x)"};
inline constexpr Shape_Listing_Lines Back_To_Back_Listing{
    " => T.O.F Profile Function #1 ", "    Decay double Exponential convoluted with pseudo-Voigt:",
    "    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ",
    "                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  "};

// clang-format off
namespace shape_editor {
namespace PS = Phase_Slot;
inline constexpr Shape_Editor_Layout None{{}, true, false};
inline constexpr Shape_Editor_Layout Shp{{{{"Shp1", PS::Shp1}, {"Shp2", PS::Shp2}}}, true, true};
inline constexpr Shape_Editor_Layout Eta{{{{"Eta_0", PS::Shape1}, {"X", PS::X}}}, true, false};
}  // namespace shape_editor

/// One row per shape, in the order of their codes. The table takes its size from its rows, so
/// that a row left out stops the build below instead of standing as a row of zeros.
inline constexpr auto Peak_Shape_Rows = std::to_array<Peak_Shape_Row>({
  // shape                          name                    Shp1   linear split  axial  b2b    tof    strain shpline
  {Peak_Shape::Gaussian,            "Gaussian",             false, false, false, false, false, false, false, false, "", {}, {}, false,
   shape_editor::None, {2, "Gaussian"}},
  {Peak_Shape::Lorentzian,          "Lorentzian",           false, false, false, false, false, false, false, false, "", {}, {}, false,
   shape_editor::None, {1, "Cauchy (Lorentzian)"}},
  {Peak_Shape::Modified_Lorentzian, "Modified Lorentzian",  false, false, false, false, false, false, false, false, "", {}, {}, false,
   shape_editor::None, {3, "Modified 1 Lorentzian"}},
  {Peak_Shape::Intermediate_Lorentzian, "Intermediate Lorentzian", false, false, false, false, false, false, false, false, "", {}, {}, false,
   shape_editor::None, {4, "Modified 2 Lorentzian"}},
  {Peak_Shape::Tripled_Pseudo_Voigt, "Tripled pseudo-Voigt", true, false, false, false, false, false, false, true, "",
   {" => Tripled pseudo-Voigt function (ETA unique)", "      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ",
    "          D = Shp1*tan(theta)      ", "      pV(x) = ETA*L(x)+(1-ETA)*G(x)"}, {}, false,
   {{{{"Eta_0", Phase_Slot::Shape1}, {"X", Phase_Slot::X}, {"Y", Phase_Slot::Y}, {"Shp1", Phase_Slot::Shp1}}}, true, true},
   {11, "Tripled pseudo-Voigt"}},
  {Peak_Shape::Pseudo_Voigt,        "Pseudo-Voigt",         true,  true,  false, false, false, false, false, false, "EtaPV",
   Pseudo_Voigt_Listing, {}, false, shape_editor::Eta, {7, "Pseudo-Voigt"},
   /* eta from widths */ false, /* positive eta0 */ true},
  {Peak_Shape::Pearson_VII,         "Pearson VII",          true,  false, false, false, false, false, false, false, "MPears",
   {" => Normalized Pearson VII (m exponent variable)", "                 X and Y parameters correspond to:",
    "                m=m0+100*X/2theta+10000*Y/2theta**2 "}, {}, false,
   {{{{"m_0", Phase_Slot::Shape1}, {"X", Phase_Slot::X}, {"Y", Phase_Slot::Y}}}, true, false},
   {6, "Pearson VII"}},
  {Peak_Shape::TCH_Pseudo_Voigt,    "TCH pseudo-Voigt",     true,  false, false, true,  false, true,  true,  false, "",
   {" => T-C-H Pseudo-Voigt function "},
   {" => T-C-H Pseudo-Voigt function for Time-of-flight",
    "    This function is supposedly appropriate for pulse-shaping TOF machines "}, true,
   {{{{"X", Phase_Slot::X}, {"Y", Phase_Slot::Y}, {"SZ", Phase_Slot::LorSiz}}}, true, false},
   {10, "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry"},
   /* eta from widths */ true, /* positive eta0 */ false, /* S_L, D_L on the asymmetry line */ true},
  {Peak_Shape::Numerical,           "Numerical",            true,  false, false, false, false, false, true,  true,  "",
   {" => Numerical profile provided by user in file GLOBAL.SHP"}, {}, false, shape_editor::Shp,
   {5, "Numerical profile"}},
  {Peak_Shape::Back_To_Back,        "Back-to-back",         true,  false, false, false, true,  true,  true,  true,  "",
   Back_To_Back_Listing, {}, false, shape_editor::Shp,
   {.Item = 12, .Text = "T.O.F. p-Voigt * B-t-B exponential",
    .Resolution_Text = "T.O.F. pseudo-Voigt * Exponential function"}},
  {Peak_Shape::Back_To_Back_Crossover, "Back-to-back cross-over", true, false, false, false, true, true, true, true, "",
   Back_To_Back_Listing, {}, false, shape_editor::Shp,
   {.Item = 13, .Text = "T.O.F. p-Voigt * B-t-B exponential (tof vs d-sp J. Tarvik)",
    .Resolution_Text = "T.O.F. pseudo-Voigt * D-Spacing"},
   /* eta from widths */ false, /* positive eta0 */ false, /* S_L, D_L on the asymmetry line */ false, /* thermal lines */ true,
   /* Kappa */ false, /* S_L, D_L on the shape line */ false, /* position placed */ true},
  {Peak_Shape::Split_Pseudo_Voigt,  "Split pseudo-Voigt",   true,  true,  true,  false, false, false, true,  true,  "",
   {" => Split pseudo-Voigt function ", "    For x<=0 eta and FWHM (H) are different than for x>0",
    "     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)", "     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)",
    "   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}",
    "   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)"}, {}, false,
   {{{{"Eta_0l", Phase_Slot::Shape1}, {"X_l", Phase_Slot::X}, {"Eta_0r", Phase_Slot::Etar0}, {"X_r ", Phase_Slot::Xr}}}, true, true},
   {9, "Split pseudo-Voigt"}},
  {Peak_Shape::Pseudo_Voigt_Axial,  "Pseudo-Voigt with axial divergence", true, true, false, true, false, false, true, true, "EtaPV",
   Pseudo_Voigt_Listing, {}, true, {shape_editor::Eta.Columns, true, true},
   {8, "Pseudo-Voigt * Axial divergence asymmetry"},
   /* eta from widths */ false, /* positive eta0 */ false, /* S_L, D_L on the asymmetry line */ false, /* thermal lines */ false,
   /* Kappa */ false, /* S_L, D_L on the shape line */ true},
  {Peak_Shape::Back_To_Back_Moderator, "Back-to-back with moderator", true, false, false, false, true, true, true, true, "",
   {" => T.O.F Profile Function #3 ", "    Ikeda-Carpenter function convoluted with pseudo-Voigt:",
    "    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  "}, {}, false, {{}, false, true},
   {.Item = 14, .Text = "T.O.F. Ikeda-Carpenter * pVoigt", .Resolution = false, .Phase = false},
   /* eta from widths */ false, /* positive eta0 */ false, /* S_L, D_L on the asymmetry line */ false, /* thermal lines */ false,
   /* Kappa */ true},
});
// clang-format on

static_assert(Peak_Shape_Rows.size() == Peak_Shape_Count,
              "Peak_Shape_Rows holds a row for every code from 0 to Last_Peak_Shape");

/// The rows stand in the order of their codes, one for every code from 0 to Last_Peak_Shape.
constexpr bool Rows_In_Code_Order() {
  for (std::size_t i = 0; i < Peak_Shape_Rows.size(); ++i)
    if (static_cast<std::size_t>(Peak_Shape_Rows[i].Shape) != i) return false;
  return true;
}
static_assert(Rows_In_Code_Order(), "Peak_Shape_Rows holds the row of code i at position i");

/// The editor's list of shapes shows each shape at an item of its own, items 1 to Peak_Shape_Count.
constexpr bool Choice_Items_Each_Once() {
  std::array<bool, Peak_Shape_Count + 1> taken{};
  for (const Peak_Shape_Row& r : Peak_Shape_Rows) {
    const std::int32_t k = r.Choice.Item;
    if (k < 1 || k > static_cast<std::int32_t>(Peak_Shape_Count) || taken[static_cast<std::size_t>(k)]) return false;
    taken[static_cast<std::size_t>(k)] = true;
  }
  return true;
}
static_assert(Choice_Items_Each_Once(),
              "every row of Peak_Shape_Rows has an item of its own in the editor's list of shapes");

/// A code that no row names. Above the known codes it reads and writes the widest profile block
/// (as a file written for a later shape has it) and the editor shows its absorption values; a
/// negative code the narrowest. It has no listing and no profile: the profile refuses it, and the
/// editor shows no shape value of it.
inline constexpr Peak_Shape_Row Unknown_Shape_Above{Peak_Shape{}, "", true, false, false, false, false, false, true, true, "", {}, {}, false,
                                                    {{}, false, true}};
inline constexpr Peak_Shape_Row Unknown_Shape_Below{Peak_Shape{}, "", false, false, false, false, false, false, false, false, "", {}, {}, false,
                                                    {{}, false, false}};

/// The position of the row of shape `s` in Peak_Shape_Rows, or -1 for a code no row names.
/// Constant expressions ask by position: a build that keeps null-pointer checks (the
/// sanitizers') cannot fold the comparison of a row's address with null.
constexpr std::int64_t Shape_Row_Index(Peak_Shape s) {
  // The rows stand in the order of their codes: the row of a code is found at once.
  const auto i = static_cast<std::int64_t>(s);
  if (i >= 0 && i < static_cast<std::int64_t>(Peak_Shape_Rows.size()) && Peak_Shape_Rows[static_cast<std::size_t>(i)].Shape == s)
    return i;
  for (std::size_t k = 0; k < Peak_Shape_Rows.size(); ++k)
    if (Peak_Shape_Rows[k].Shape == s) return static_cast<std::int64_t>(k);
  return -1;
}

/// The row of shape `s`, or null for a code no row names.
constexpr const Peak_Shape_Row* Find_Shape_Row(Peak_Shape s) {
  const std::int64_t i = Shape_Row_Index(s);
  return i < 0 ? nullptr : &Peak_Shape_Rows[static_cast<std::size_t>(i)];
}

/// The row of shape `s`; a code no row names gets the row of unknown codes of its sign.
constexpr const Peak_Shape_Row& Shape_Row(Peak_Shape s) {
  const std::int64_t i = Shape_Row_Index(s);
  if (i >= 0) return Peak_Shape_Rows[static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(s) < 0 ? Unknown_Shape_Below : Unknown_Shape_Above;
}

/// Time of flight: the stored peak position of the shape is the observed one (the cross-over).
constexpr bool Has_Placed_Tof_Position(Peak_Shape s) { return Shape_Row(s).Tof_Position_Placed; }

/// The codes the profile knows: those a row names.
constexpr bool Is_Known_Shape(Peak_Shape s) { return Shape_Row_Index(s) >= 0; }

/// The shapes whose kernel carries the axial-divergence asymmetry (S_L, D_L; Gauss-Legendre tables).
constexpr bool Has_Axial_Divergence(Peak_Shape s) { return Shape_Row(s).Axial_Divergence; }

/// The back-to-back exponential kernels of time of flight (alpha and beta per reflection).
constexpr bool Is_Back_To_Back(Peak_Shape s) { return Shape_Row(s).Back_To_Back; }

/// The shapes with a time-of-flight form: the back-to-back kernels and the TCH pseudo-Voigt.
constexpr bool Has_Time_Of_Flight_Form(Peak_Shape s) { return Shape_Row(s).Time_Of_Flight_Form; }

/// The shapes whose eta is Shape1 + X 2theta (+ Z H).
constexpr bool Linear_Eta(Peak_Shape s) { return Shape_Row(s).Linear_Eta; }

/// The shapes without a shape parameter (Shape1): Gaussian, Lorentzian and the two Pearson VII
/// of fixed m (and the negative codes, which the profile refuses).
constexpr bool Without_Shape_Parameter(Peak_Shape s) { return !Shape_Row(s).Shape_Parameter; }

/// The shapes whose profile block gives the Lorentzian part of the strain (slot 33) after the
/// strain lines.
constexpr bool Has_Strain_Mixing_Line(Peak_Shape s) { return Shape_Row(s).Strain_Mixing_Line; }

/// The shapes whose profile block has the line of Shp1 and Shp2 (slots 41, 42).
constexpr bool Has_Shape_Line(Peak_Shape s) { return Shape_Row(s).Shape_Line; }

/// The Npr of a phase's pattern line that gives no profile function of its own: the phase
/// takes the pattern's. A phase line cannot select the Gaussian by its code: 0 always means
/// the pattern's function.
inline constexpr Peak_Shape Npr_None = Peak_Shape::Gaussian;

/// The profile function of a phase in a pattern: its own, or the pattern's when it gives none.
constexpr Peak_Shape Phase_Npr(Peak_Shape phase_npr, Peak_Shape pattern_npr) {
  return phase_npr != Npr_None ? phase_npr : pattern_npr;
}

// ----------------------------------------------------------------------------
// Symmetry input of a phase (Isy)
// ----------------------------------------------------------------------------

/// How a phase gives its symmetry. Other codes keep their value and match no enumerator.
enum class Symmetry_Input : std::int32_t {
  Symbol = 0,                ///< the space-group symbol
  Operators = 1,             ///< the operators as matrices (with their magnetic or displacement matrices)
  Magnetic_Operators = -1,   ///< the operators with the magnetic rotation matrices
  Magnetic_Group = 2,        ///< the operators of a magnetic (Shubnikov) group
  Basis_Functions = -2,      ///< basis functions of irreducible representations
};

// ----------------------------------------------------------------------------
// Phase kinds (Jbt of a phase)
// ----------------------------------------------------------------------------

/// The model of a phase by its job code. The magnitude selects the model; for magnetic
/// moments a negative code gives their spherical form, for profile matching it says that
/// the intensities read are F(H)^2. The positive enumerators also name the model whatever
/// the sign, as Model_Of gives it. Other codes keep their value and match no enumerator.
enum class Phase_Kind : std::int32_t {
  /// crystal structure
  Crystal = 0,
  /// magnetic structure, moments along the cell axes (or basis-function coefficients)
  Magnetic = 1,
  /// magnetic structure, spherical moments
  Magnetic_Spherical = -1,
  /// profile matching with fixed scale; the intensities read are integrated intensities
  Profile_Matching_Fixed = 2,
  /// profile matching with fixed scale; the intensities read are F(H)^2
  Profile_Matching_Fixed_F2 = -2,
  /// profile matching with variable scale; integrated intensities
  Profile_Matching_Variable = 3,
  /// profile matching with variable scale; F(H)^2
  Profile_Matching_Variable_F2 = -3,
  /// rigid bodies
  Rigid_Body = 4,
  /// rigid bodies, code given negative: read as 4, but no intensity routine of its own
  Rigid_Body_Negative = -4,
  /// conical magnetic structure
  Conical = 5,
  /// conical magnetic structure, code given negative: its atom slots are named as in other phases
  Conical_Negative = -5,
  /// structure described by symmetry modes
  Symmetry_Modes = 6,
  /// symmetry modes with magnetic modes
  Magnetic_Symmetry_Modes = -6,
  /// modulated (superspace) structure, moments along the cell axes
  Modulated = 7,
  /// modulated (superspace) structure, spherical moments
  Modulated_Spherical = -7,
  /// crystal and magnetic structure, moments along the cell axes
  Crystal_Magnetic = 10,
  /// crystal and magnetic structure, spherical moments
  Crystal_Magnetic_Spherical = -10,
  /// modulated crystal and magnetic structure
  Modulated_Crystal_Magnetic = 15,
  /// modulated crystal and magnetic structure, spherical moments
  Modulated_Crystal_Magnetic_Spherical = -15,
};

/// The kind of a job code as the control file gives it (the reader's and the tests' conversion).
constexpr Phase_Kind Kind_Of(std::int32_t jbt) { return static_cast<Phase_Kind>(jbt); }

/// The model of a kind whatever its sign (|Jbt|): Magnetic_Symmetry_Modes gives Symmetry_Modes.
constexpr Phase_Kind Model_Of(Phase_Kind k) {
  const std::int32_t v = static_cast<std::int32_t>(k);
  return static_cast<Phase_Kind>(v < 0 ? -v : v);
}

/// The code was given negative (spherical moments, F(H)^2, magnetic modes).
constexpr bool Is_Negative(Phase_Kind k) { return static_cast<std::int32_t>(k) < 0; }

/// The code was given positive: neither negative nor the crystal structure's 0.
constexpr bool Is_Positive(Phase_Kind k) { return static_cast<std::int32_t>(k) > 0; }


/// The magnetic models of the phase line, |Jbt| 1, 5, 10 or 15 (symmetry-mode and modulated
/// phases carry their moments in models of their own).
constexpr bool Is_Magnetic(Phase_Kind k) {
  const Phase_Kind m = Model_Of(k);
  return m == Phase_Kind::Magnetic || m == Phase_Kind::Conical || m == Phase_Kind::Crystal_Magnetic ||
         m == Phase_Kind::Modulated_Crystal_Magnetic;
}

/// The magnetic models without a nuclear part, |Jbt| 1 or 5.
constexpr bool Is_Magnetic_Only(Phase_Kind k) {
  return Model_Of(k) == Phase_Kind::Magnetic || Model_Of(k) == Phase_Kind::Conical;
}

/// The phases whose symmetry lines give a magnetic or superspace group, and whose atoms carry
/// the nuclear and the magnetic part in one list: |Jbt| 10 with Isy = 2, the magnetic symmetry
/// modes and the modulated phases.
constexpr bool Has_Magnetic_Group(Phase_Kind k, Symmetry_Input isy) {
  return (Model_Of(k) == Phase_Kind::Crystal_Magnetic && isy == Symmetry_Input::Magnetic_Group) || k == Phase_Kind::Magnetic_Symmetry_Modes ||
         Model_Of(k) == Phase_Kind::Modulated;
}

/// The kinds whose reflections the space group's absences remove (codes 0, 4 and 10, not
/// their negatives): crystal, rigid-body and crystal-plus-magnetic structures.
constexpr bool Has_Group_Absences(Phase_Kind k) {
  return k == Phase_Kind::Crystal || k == Phase_Kind::Rigid_Body || k == Phase_Kind::Crystal_Magnetic;
}

/// Profile matching, fixed or variable scale (|Jbt| 2 or 3): the intensities are not computed
/// from atoms.
constexpr bool Is_Profile_Matching(Phase_Kind k) {
  return Model_Of(k) == Phase_Kind::Profile_Matching_Fixed || Model_Of(k) == Phase_Kind::Profile_Matching_Variable;
}

// ----------------------------------------------------------------------------
// Abscissa of a pattern (Uni)
// ----------------------------------------------------------------------------

/// The abscissa of a pattern's points. Other codes keep their value and match no enumerator.
enum class X_Unit : std::int32_t {
  Two_Theta = 0,       ///< scattering angle 2theta in degrees
  Time_Of_Flight = 1,  ///< time of flight in microseconds
  Energy = 2,          ///< energy in keV (energy-dispersive data)
  Q_Value = 3,         ///< momentum transfer Q
  S_Value = 4,         ///< S = 1/d
  Laue = 10,           ///< single-crystal intensities of a Laue pattern, by sin(theta)/lambda
};

/// The abscissas of a fixed-angle detector, time of flight and energy: their peak positions
/// follow Dtt1 and Dtt2 rather than a wavelength.
constexpr bool Is_Dispersive(X_Unit u) { return u == X_Unit::Time_Of_Flight || u == X_Unit::Energy; }

/// The unit of a profile listing's range line: ten characters, blank for codes without one.
constexpr const char* X_Unit_Label(X_Unit u) {
  switch (u) {
    case X_Unit::Two_Theta: return "  2theta  ";
    case X_Unit::Time_Of_Flight: return " T.O.F. us";
    case X_Unit::Energy: return "Energy Kev";
    case X_Unit::Q_Value: return "  Q-value ";
    case X_Unit::S_Value: return "  S-value ";
    case X_Unit::Laue: break;
  }
  return "          ";
}

// ----------------------------------------------------------------------------
// Job of the run (Cry of the job line)
// ----------------------------------------------------------------------------

/// What the run does with its model. The magnitude selects the job; a negative code keeps
/// it (a search that starts from the values read, a grid instead of random trials). Other
/// codes keep their value and match no enumerator.
enum class Run_Job : std::int32_t {
  Profile = 0,                  ///< least squares on powder profiles
  Integrated = 1,               ///< least squares on integrated intensities
  Integrated_Negative = -1,     ///< the same, code given negative
  Montecarlo = 2,               ///< Monte-Carlo search of starting configurations
  Grid_Search = -2,             ///< the same search over a grid
  Annealing = 3,                ///< simulated annealing
  Annealing_Negative = -3,      ///< simulated annealing, code given negative
  Single_Crystal = 4,           ///< simulation of single-crystal intensities or flipping ratios
  Single_Crystal_Negative = -4, ///< the same, code given negative
};

/// The job whatever the sign of its code (|Cry|).
constexpr Run_Job Job_Of(Run_Job j) {
  const std::int32_t v = static_cast<std::int32_t>(j);
  return static_cast<Run_Job>(v < 0 ? -v : v);
}

/// The least-squares jobs, |Cry| below 2: the only ones that form derivatives.
constexpr bool Is_Least_Squares(Run_Job j) {
  return Job_Of(j) == Run_Job::Profile || Job_Of(j) == Run_Job::Integrated;
}

/// The searches of starting configurations, |Cry| 2.
constexpr bool Is_Montecarlo(Run_Job j) { return Job_Of(j) == Run_Job::Montecarlo; }

/// Simulated annealing, |Cry| 3.
constexpr bool Is_Annealing(Run_Job j) { return Job_Of(j) == Run_Job::Annealing; }

/// Simulation of single-crystal data, |Cry| 4.
constexpr bool Is_Single_Crystal_Simulation(Run_Job j) { return Job_Of(j) == Run_Job::Single_Crystal; }

/// A job on integrated intensities rather than profiles: every positive code of Cry.
constexpr bool Is_Integrated_Job(Run_Job j) { return static_cast<std::int32_t>(j) > 0; }

// ----------------------------------------------------------------------------
// Data of a single-crystal calculation (itypd of the Cry 4 line)
// ----------------------------------------------------------------------------

/// What a single-crystal calculation (Cry 4) gives. Other codes keep their value and match
/// no enumerator: they calculate intensities, as 0 and 1 do.
enum class Crystal_Calculation : std::int32_t {
  Squared_Structure_Factors = 0,  ///< F^2
  Structure_Factors = 1,          ///< F
  Flipping_Ratios = 2,            ///< the flipping ratios R = I+/I- of polarised neutrons
};

/// The calculation gives flipping ratios (itypd 2), and the density of their magnetisation.
constexpr bool Gives_Flipping_Ratios(Crystal_Calculation c) { return c == Crystal_Calculation::Flipping_Ratios; }

// ----------------------------------------------------------------------------
// Convergence rule of the run (Dum of the job line)
// ----------------------------------------------------------------------------

/// What the job line's Dum asks of the cycles and the final output. Other codes keep their
/// value and match no enumerator: as every code but 0 they randomise calculated patterns.
enum class Convergence_Rule : std::int32_t {
  None = 0,                ///< the convergence criterion applies
  Profile_Matching = 1,    ///< the criterion is not applied (profile matching); also set when Uij become betas
  Stop_On_Divergence = 2,  ///< a cycle whose chi-square does not decrease stops the run
  Bragg_Excluded = 3,      ///< the Bragg R-factors leave out the reflections at the limits of excluded regions
};

/// The rule of a Dum code as the control file gives it (the reader's and the tests' conversion).
constexpr Convergence_Rule Rule_Of(std::int32_t dum) { return static_cast<Convergence_Rule>(dum); }

/// Everything the cycles, the final output and the reader need of one rule.
struct Convergence_Rule_Row {
  Convergence_Rule Code;
  bool Stops_On_Divergence;   ///< a chi-square that does not decrease is a divergence that ends the run
  bool Randomised_Patterns;   ///< a calculated pattern is written with Poisson noise (.sim)
  bool Excluded_Peak_Range;   ///< each pattern's Dum_Factor is 1: its peak range Wdt counts at excluded regions
};

// clang-format off
/// One row per rule.
inline constexpr std::array<Convergence_Rule_Row, 4> Convergence_Rule_Rows{{
  // code                                  divergence noise  peak range
  {Convergence_Rule::None,                false,      false, false},
  {Convergence_Rule::Profile_Matching,    false,      true,  false},
  {Convergence_Rule::Stop_On_Divergence,  true,       true,  false},
  {Convergence_Rule::Bragg_Excluded,      false,      true,  true},
}};
// clang-format on

/// The row of rule `r`; a code no row names randomises calculated patterns and asks nothing else.
constexpr Convergence_Rule_Row Rule_Row(Convergence_Rule r) {
  for (const Convergence_Rule_Row& row : Convergence_Rule_Rows)
    if (row.Code == r) return row;
  return {r, false, true, false};
}

/// A cycle whose chi-square does not decrease ends the run (Dum 2).
constexpr bool Stops_On_Divergence(Convergence_Rule r) { return Rule_Row(r).Stops_On_Divergence; }

/// A calculated pattern is randomised with Poisson noise and written to the .sim file (Dum not 0).
constexpr bool Randomises_Calculated_Patterns(Convergence_Rule r) { return Rule_Row(r).Randomised_Patterns; }

/// The patterns' peak range counts at the excluded regions (Dum 3).
constexpr bool Counts_Excluded_Peak_Range(Convergence_Rule r) { return Rule_Row(r).Excluded_Peak_Range; }

// ----------------------------------------------------------------------------
// Normal-matrix output of the run (Mat of the output line)
// ----------------------------------------------------------------------------

/// What the listing gives of the normal matrix (Mat). Other codes keep their value and match
/// no enumerator: as every code but 0 they list the correlations.
enum class Matrix_Output : std::int32_t {
  None = 0,          ///< nothing
  Correlations = 1,  ///< the correlations above 50 % at the end of the run
  Diagonal = 2,      ///< the same, and the diagonal of the normal matrix before inversion at every cycle
  Whole_Matrix = 3,  ///< the correlations, the normal matrix and vector at every cycle and their inverse at the end
};

/// The output of a Mat code as the control file gives it (the reader's and the tests' conversion).
constexpr Matrix_Output Matrix_Output_Of(std::int32_t mat) { return static_cast<Matrix_Output>(mat); }

/// Everything the cycles, the set-up listing and the final output need of one matrix output.
struct Matrix_Output_Row {
  Matrix_Output Code;
  bool Diagonal_Each_Cycle;  ///< the diagonal of the normal matrix before inversion, every cycle
  bool Matrix_Each_Cycle;    ///< the normal matrix and vector before the restraints and before inversion, every cycle
  bool Correlations;         ///< the correlations above 50 % at the end (and the set-up line that says so)
  bool Inverse;              ///< the inverse of the normal matrix and the final shifts at the end
};

// clang-format off
/// One row per matrix output.
inline constexpr std::array<Matrix_Output_Row, 4> Matrix_Output_Rows{{
  // code                        diagonal matrix correlations inverse
  {Matrix_Output::None,          false,   false, false,       false},
  {Matrix_Output::Correlations,  false,   false, true,        false},
  {Matrix_Output::Diagonal,      true,    false, true,        false},
  {Matrix_Output::Whole_Matrix,  false,   true,  true,        true},
}};
// clang-format on

/// The row of output `m`; a code no row names lists the correlations and nothing else.
constexpr Matrix_Output_Row Matrix_Row(Matrix_Output m) {
  for (const Matrix_Output_Row& row : Matrix_Output_Rows)
    if (row.Code == m) return row;
  return {m, false, false, true, false};
}

/// The prints of the normal matrix during a cycle, in the order the cycle makes them.
enum class Matrix_Print : std::int32_t {
  Before_Restraints,  ///< the matrix and vector before the restraints are applied (Mat 3)
  Diagonal,           ///< the diagonal before inversion (Mat 2)
  Before_Inversion,   ///< the matrix and vector after the restraints, before inversion (Mat 3)
};

/// Whether output `m` asks for print `p` at every cycle.
constexpr bool Prints_Each_Cycle(Matrix_Output m, Matrix_Print p) {
  switch (p) {
    case Matrix_Print::Diagonal: return Matrix_Row(m).Diagonal_Each_Cycle;
    case Matrix_Print::Before_Restraints:
    case Matrix_Print::Before_Inversion: return Matrix_Row(m).Matrix_Each_Cycle;
  }
  return false;
}

// ----------------------------------------------------------------------------
// Data of a pattern (Job of the job line)
// ----------------------------------------------------------------------------

/// The radiation of a pattern and whether its points are measured or only calculated; a
/// negative code gives neutrons their time-of-flight form (and electrons their calculation).
/// Other codes keep their value and match no enumerator.
enum class Data_Job : std::int32_t {
  X_Rays = 0,                   ///< measured X-ray pattern
  Neutrons = 1,                 ///< measured constant-wavelength neutron pattern
  X_Ray_Calculation = 2,        ///< X-ray pattern calculated only
  Neutron_Calculation = 3,      ///< neutron pattern calculated only
  Electrons = 4,                ///< measured electron pattern
  Neutrons_Tof = -1,            ///< measured time-of-flight neutron pattern
  Neutron_Tof_Calculation = -3, ///< time-of-flight neutron pattern calculated only
  Electron_Calculation = -4,    ///< electron pattern calculated only
};

/// The code's value, for the few rules that go by its magnitude.
constexpr std::int32_t Job_Magnitude(Data_Job j) {
  const std::int32_t v = static_cast<std::int32_t>(j);
  return v < 0 ? -v : v;
}

/// Measured points (|Job| below 2): observations that can be refined against.
constexpr bool Is_Measured(Data_Job j) { return Job_Magnitude(j) < 2; }

/// Neutrons, measured or calculated, constant wavelength or time of flight (|Job| 1 or 3).
constexpr bool Is_Neutron_Job(Data_Job j) { return Job_Magnitude(j) == 1 || Job_Magnitude(j) == 3; }

/// X-rays, measured or calculated (Job 0 or 2).
constexpr bool Is_X_Ray_Job(Data_Job j) { return j == Data_Job::X_Rays || j == Data_Job::X_Ray_Calculation; }

/// A pattern that is calculated only (|Job| above 1, electrons measured excepted).
constexpr bool Is_Calculation(Data_Job j) { return !Is_Measured(j) && j != Data_Job::Electrons; }

/// The codes of the job line that name a kind of data (|Job| up to 4).
constexpr bool Is_Known_Job(Data_Job j) { return Job_Magnitude(j) <= 4; }

/// A negative code: time-of-flight neutrons (and electrons calculated).
constexpr bool Is_Negative_Job(Data_Job j) { return static_cast<std::int32_t>(j) < 0; }

/// Electrons, measured or calculated (|Job| 4): form factors by the Mott-Bethe formula.
constexpr bool Is_Electron_Job(Data_Job j) { return Job_Magnitude(j) == 4; }

/// The radiations of atomic form factors and a wavelength: X-rays and electrons (|Job| 0, 2, 4).
constexpr bool Is_X_Ray_Or_Electron_Job(Data_Job j) {
  return Job_Magnitude(j) == 0 || Job_Magnitude(j) == 2 || Is_Electron_Job(j);
}

/// A pattern whose points are only calculated, electrons included (|Job| above 1).
constexpr bool Is_Calculated_Pattern(Data_Job j) { return !Is_Measured(j); }

// ----------------------------------------------------------------------------
// Preferred orientation of a pattern (Nor)
// ----------------------------------------------------------------------------

/// The preferred-orientation function of a pattern. Other codes keep their value and match
/// no enumerator: the texture factor refuses them.
enum class Orientation_Model : std::int32_t {
  Exponential = 0,         ///< the exponential (Rietveld-Toraya) function of Pref1, Pref2
  March_Dollase = 1,       ///< the March-Dollase function of Pref1, Pref2
  Multi_Axial = 2,         ///< March-Dollase on up to five axes with their fractions
  Multi_Axial_Wright = 3,  ///< the multi-axial form with Wright's azimuthal average
};

/// One of the four functions above.
constexpr bool Is_Known_Orientation(Orientation_Model m) {
  switch (m) {
    case Orientation_Model::Exponential:
    case Orientation_Model::March_Dollase:
    case Orientation_Model::Multi_Axial:
    case Orientation_Model::Multi_Axial_Wright: return true;
  }
  return false;
}

/// The two multi-axial functions: their axes, ratios and fractions follow the phase's lines.
constexpr bool Is_Multi_Axial(Orientation_Model m) {
  return m == Orientation_Model::Multi_Axial || m == Orientation_Model::Multi_Axial_Wright;
}

/// The functions of Pref1 and Pref2 alone, and the negative codes that the texture factor
/// treats as they are when both parameters are zero and fixed.
constexpr bool Uses_Pref_Parameters(Orientation_Model m) {
  switch (m) {
    case Orientation_Model::Exponential:
    case Orientation_Model::March_Dollase: return true;
    case Orientation_Model::Multi_Axial:
    case Orientation_Model::Multi_Axial_Wright: return false;
  }
  return static_cast<std::int32_t>(m) < 0;
}

// ----------------------------------------------------------------------------
// Format of a pattern's data file (Ins)
// ----------------------------------------------------------------------------

/// The layout of a pattern's data file. Other codes keep their value and match no
/// enumerator: the reader refuses them.
enum class Data_Format : std::int32_t {
  Free = 0,                      ///< free format: range line, then the counts
  Abrel = 1,                     ///< the two-axis numor layout with its header
  Belsk = 2,                     ///< the fixed-step multidetector layout, step 0.2
  Multidetector = 3,             ///< the multidetector layout with counts and monitors
  Synchrotron = 4,               ///< synchrotron points, with the polarisation of the beam
  Synchrotron_Blocks = -4,       ///< synchrotron points in blocks
  Two_Axis = 5,                  ///< the general two-axis layout
  Numor_Summed = 6,              ///< the summed two-axis numors
  Numor_Triplets = 7,            ///< angle, count, sigma triplets
  Intensity_Sigma_Blocks = 8,    ///< blocks of counts followed by blocks of sigmas
  Uxd = 9,                       ///< the UXD file of a diffractometer's software
  Xy_Sigma = 10,                 ///< x, y and optional sigma per line
  Variable_Time = 11,            ///< variable counting times
  Variable_Time_Normalised = -11,  ///< variable counting times, calculated pattern rescaled by the counts
  Gsas = 12,                     ///< the GSAS data file
  Panalytical = 13,              ///< the diffractometer's XML file
  Isis_Banks = 14,               ///< the banks of a time-of-flight file
  Isis_Banks_Alt = -14,          ///< the same banks, read by the same reader
};

/// A code that names one of the layouts above.
constexpr bool Is_Known_Data_Format(Data_Format f) {
  using F = Data_Format;
  switch (f) {
    case F::Free: case F::Abrel: case F::Belsk: case F::Multidetector: case F::Synchrotron:
    case F::Synchrotron_Blocks: case F::Two_Axis: case F::Numor_Summed: case F::Numor_Triplets:
    case F::Intensity_Sigma_Blocks: case F::Uxd: case F::Xy_Sigma: case F::Variable_Time:
    case F::Variable_Time_Normalised: case F::Gsas: case F::Panalytical: case F::Isis_Banks:
    case F::Isis_Banks_Alt: return true;
  }
  return false;
}

// ----------------------------------------------------------------------------
// Geometry of a pattern (Ilo)
// ----------------------------------------------------------------------------

/// The diffraction geometry of a pattern: its Lorentz-polarisation and absorption terms.
/// Other codes keep their value and match no enumerator.
enum class Pattern_Geometry : std::int32_t {
  Bragg_Brentano = 0,             ///< Bragg-Brentano (X-rays) or Debye-Scherrer (neutrons)
  No_Correction = -1,             ///< Lorentz-polarisation not applied: the profile is LP-corrected
  Flat_Plate_Psd = 1,             ///< flat plate with a position-sensitive detector (PSD)
  Transmission = 2,               ///< transmission through a flat sample
  Debye_Scherrer = -2,            ///< Debye-Scherrer geometry of X-rays
  Synchrotron = 3,                ///< synchrotron Debye-Scherrer geometry
  Transmission_Psd = 4,           ///< transmission through a flat sample inclined by PSD
  Multilayer = 5,                 ///< a sample of layers, one phase each
  Multilayer_Monochromator = 6,   ///< the same, polarised by the monochromator
};

/// The Debye-Scherrer geometries of X-rays: synchrotron and laboratory (Ilo 3 or -2).
constexpr bool Is_Debye_Scherrer_Geometry(Pattern_Geometry g) {
  return g == Pattern_Geometry::Synchrotron || g == Pattern_Geometry::Debye_Scherrer;
}

/// The multilayer samples, whose absorption goes by the layers of the phases (Ilo 5 or 6).
constexpr bool Is_Multilayer_Geometry(Pattern_Geometry g) {
  return g == Pattern_Geometry::Multilayer || g == Pattern_Geometry::Multilayer_Monochromator;
}

/// The reflection geometries with a low-angle scale and a microabsorption listing: Bragg-Brentano,
/// synchrotron and no correction (Ilo 0, 3, -1).
constexpr bool Has_Low_Angle_Geometry(Pattern_Geometry g) {
  return g == Pattern_Geometry::Bragg_Brentano || g == Pattern_Geometry::Synchrotron || g == Pattern_Geometry::No_Correction;
}

// ----------------------------------------------------------------------------
// Weighting scheme (Iwg), intensity-correction file (Cor), size and strain (Str)
// ----------------------------------------------------------------------------

/// The weights of a pattern's observations. Other codes keep their value and match no
/// enumerator (they weigh as the variance does where a rule names none).
enum class Weight_Scheme : std::int32_t {
  Variance = 0,    ///< w = 1/variance of the observation
  Calculated = 1,  ///< maximum likelihood: the calculated variance (integrated data: the mean variance)
  Unit = 2,        ///< unit weights (integrated data: the variance with a share of the intensity)
  Function = 3,    ///< the weighting function of the pattern's WGHT lines
};

/// The file of intensity corrections of a pattern. Other codes keep their value.
enum class Correction_File : std::int32_t {
  None = 0,   ///< no correction file
  Table = 1,  ///< a table of corrections, interpolated linearly
  Model = 2,  ///< a model of the correction (COR_MODE, COR_TYPE)
};

/// The size and strain models of a phase. Other codes keep their value and select nothing.
/// Str says what the Strain-Model of the phase's scale line names: a special strain model
/// (Models) or, for every other code, the Laue class of the strain coefficients.
enum class Size_Strain : std::int32_t {
  Models = 0,                       ///< the special strain models of Strain-Model
  Laue_Strain = 1,                  ///< quartic-form strain of the Laue class
  Laue_Strain_Quadratic_Size = -1,  ///< the same with a quadratic-form size
  Quadratic_Size = 2,               ///< quadratic-form size
  Quadratic_Size_Cell_Strain = 3,   ///< quadratic-form size and the strain of the cell's variances
  Harmonic_Strain = 4,              ///< spherical-harmonics strain of the Laue class
};

/// Strain-Model names a special strain model (Str 0), not a Laue class.
constexpr bool Selects_Special_Strain(Size_Strain s) { return s == Size_Strain::Models; }

/// The strain coefficients of a Laue class (or, without one, the twelve general ones) follow
/// the size lines: Str 1, -1 and 4.
constexpr bool Has_Laue_Strain(Size_Strain s) {
  switch (s) {
    case Size_Strain::Laue_Strain:
    case Size_Strain::Laue_Strain_Quadratic_Size:
    case Size_Strain::Harmonic_Strain: return true;
    case Size_Strain::Models:
    case Size_Strain::Quadratic_Size:
    case Size_Strain::Quadratic_Size_Cell_Strain: return false;
  }
  return false;
}

/// The quadratic form of the size takes the place of the size models (Str 2 and 3): the size
/// lines of Size-Model are not read. Codes above the known ones count as these.
constexpr bool Quadratic_Size_Replaces_Models(Size_Strain s) {
  switch (s) {
    case Size_Strain::Quadratic_Size:
    case Size_Strain::Quadratic_Size_Cell_Strain: return true;
    case Size_Strain::Models:
    case Size_Strain::Laue_Strain:
    case Size_Strain::Laue_Strain_Quadratic_Size:
    case Size_Strain::Harmonic_Strain: return false;
  }
  return Code_Number(s) > Code_Number(Size_Strain::Harmonic_Strain);
}

/// The set-up lists the generalised size coefficients: Str 2, 3, 4 and the codes above.
constexpr bool Lists_Generalised_Size(Size_Strain s) {
  switch (s) {
    case Size_Strain::Quadratic_Size:
    case Size_Strain::Quadratic_Size_Cell_Strain:
    case Size_Strain::Harmonic_Strain: return true;
    case Size_Strain::Models:
    case Size_Strain::Laue_Strain:
    case Size_Strain::Laue_Strain_Quadratic_Size: return false;
  }
  return Code_Number(s) > Code_Number(Size_Strain::Harmonic_Strain);
}

/// The special strain models of a phase whose Str is 0 (Strain-Model of its scale line).
/// Other codes keep their value and select no model.
enum class Special_Strain : std::int32_t {
  None = 0,                 ///< no special strain model
  Tetragonal_Orthorhombic = 1,  ///< orthorhombic strain in a tetragonal lattice, |h^2 - k^2|
  Along_A = 2,              ///< strain along the a axis
  Monoclinic_110 = 3,       ///< strain along [110] of a P112/m lattice
  Monoclinic_110_1m10 = 4,  ///< strain along [110] and [1-10] of a P112/m lattice
  Orthorhombic_AB = 5,      ///< strain along a and b of an orthorhombic lattice, with their correlation
  Orthorhombic_ABC = 6,     ///< strain along a, b and c, corr(a,b) = corr(a,c) = -1, corr(b,c) = 0
  Uniaxial = 7,             ///< strain along the axis [S1,S2,S3] of the strain-axis line
  Hexagonal = 8,            ///< variances of the hexagonal metric A m^2 + C l^2
  LaNi5 = 9,                ///< four parameters of LaNi5-like compounds
  Orthogonal = 10,          ///< variances and correlations of an orthogonal metric
  Monoclinic = 11,          ///< variances and correlations of a monoclinic metric (2-fold axis along c)
};

/// The special models with five additional strain parameters from Str4 (9 to 11).
constexpr bool Has_Additional_Strain(Special_Strain m) {
  switch (m) {
    case Special_Strain::LaNi5:
    case Special_Strain::Orthogonal:
    case Special_Strain::Monoclinic: return true;
    case Special_Strain::None:
    case Special_Strain::Tetragonal_Orthorhombic:
    case Special_Strain::Along_A:
    case Special_Strain::Monoclinic_110:
    case Special_Strain::Monoclinic_110_1m10:
    case Special_Strain::Orthorhombic_AB:
    case Special_Strain::Orthorhombic_ABC:
    case Special_Strain::Uniaxial:
    case Special_Strain::Hexagonal: return false;
  }
  // The reader takes the additional line for every code from 9 up.
  return Code_Number(m) > Code_Number(Special_Strain::Monoclinic);
}

/// The Laue class of the strain coefficients of a phase whose Str is not 0 (Strain-Model of
/// its scale line). Other codes keep their value and select no class.
enum class Laue_Class : std::int32_t {
  None = 0,              ///< no class: the twelve general strain parameters
  Triclinic = 1,         ///< -1
  Monoclinic_B = 2,      ///< 2/m, b unique
  Monoclinic_C = -2,     ///< 2/m, c unique
  Orthorhombic = 3,      ///< mmm
  Tetragonal_Low = 4,    ///< 4/m
  Tetragonal_High = 5,   ///< 4/mmm
  Rhombohedral_Low = 6,  ///< -3, rhombohedral axes
  Rhombohedral_High = 7, ///< -3m, rhombohedral axes
  Trigonal_Low = 8,      ///< -3, hexagonal axes
  Trigonal_3m1 = 9,      ///< -3m1
  Trigonal_31m = 10,     ///< -31m
  Hexagonal_Low = 11,    ///< 6/m
  Hexagonal_High = 12,   ///< 6/mmm
  Cubic_Low = 13,        ///< m3
  Cubic_High = 14,       ///< m3m
};

/// The classes the strain coefficients know (every enumerator but None).
constexpr bool Is_Known_Laue_Class(Laue_Class c) {
  switch (c) {
    case Laue_Class::None: return false;
    case Laue_Class::Triclinic:
    case Laue_Class::Monoclinic_B:
    case Laue_Class::Monoclinic_C:
    case Laue_Class::Orthorhombic:
    case Laue_Class::Tetragonal_Low:
    case Laue_Class::Tetragonal_High:
    case Laue_Class::Rhombohedral_Low:
    case Laue_Class::Rhombohedral_High:
    case Laue_Class::Trigonal_Low:
    case Laue_Class::Trigonal_3m1:
    case Laue_Class::Trigonal_31m:
    case Laue_Class::Hexagonal_Low:
    case Laue_Class::Hexagonal_High:
    case Laue_Class::Cubic_Low:
    case Laue_Class::Cubic_High: return true;
  }
  return false;
}

/// The symbol of a Laue class in the set-up listing (five characters; blank for no class).
constexpr std::string_view Laue_Class_Symbol(Laue_Class c) {
  switch (c) {
    case Laue_Class::None: break;
    case Laue_Class::Triclinic: return " -1  ";
    case Laue_Class::Monoclinic_B:
    case Laue_Class::Monoclinic_C: return " 2/m ";
    case Laue_Class::Orthorhombic: return " mmm ";
    case Laue_Class::Tetragonal_Low: return " 4/m ";
    case Laue_Class::Tetragonal_High: return "4/mmm";
    case Laue_Class::Rhombohedral_Low: return " -3 R";
    case Laue_Class::Rhombohedral_High: return "-3m R";
    case Laue_Class::Trigonal_Low: return " -3  ";
    case Laue_Class::Trigonal_3m1: return " -3m1";
    case Laue_Class::Trigonal_31m: return " -31m";
    case Laue_Class::Hexagonal_Low: return " 6/m ";
    case Laue_Class::Hexagonal_High: return "6/mmm";
    case Laue_Class::Cubic_Low: return " m3  ";
    case Laue_Class::Cubic_High: return " m3m ";
  }
  return "     ";
}

/// The size models of a phase (Size-Model of its half-width line). Other codes keep their
/// value: -10 to -13 and the codes outside -14 to 22 (30 aside) broaden every reflection.
enum class Size_Broadening : std::int32_t {
  None = 0,              ///< no size model
  Platelet = 1,          ///< platelets: Y + e cos(Phi), Phi the angle to the size axis
  Needle = -1,           ///< needles: Y + e sin(Phi)
  Only_00l = 2,          ///< only 00l reflections broadened
  Only_0k0 = 3,          ///< only 0k0
  Only_h00 = 4,          ///< only h00
  Only_hk0 = 5,          ///< only hk0 with h, k not 0
  Only_h0l = 6,          ///< only h0l with h, l not 0
  Only_0kl = 7,          ///< only 0kl with k, l not 0
  Only_Satellites = 8,   ///< only satellites
  Odd_h_Odd_k = 9,       ///< only h = 2n+1, k = 2m+1
  Even_h0l = 10,         ///< only h0l with h + l = 2n
  Unequal_h_k = 11,      ///< only h <> k
  Odd_h = 12,            ///< only h = 2n+1
  Even_h_Odd_k = 13,     ///< only h = 2n, k = 2m+1
  Odd_hk_Odd_l = 14,     ///< only (h or k odd) and l odd
  Mixed_Parity = -14,    ///< all but the reflections of one parity (antiphase domains)
  Conditions_2 = -2,     ///< the first 2 reflection conditions of the size lines
  Conditions_3 = -3,
  Conditions_4 = -4,
  Conditions_5 = -5,
  Conditions_6 = -6,
  Conditions_7 = -7,
  Conditions_8 = -8,
  Conditions_9 = -9,
  Harmonics_Monoclinic = 15,   ///< spherical harmonics of 2/m, b unique, to 4th order
  Harmonics_Trigonal_3m = 16,  ///< spherical harmonics of -3m, hexagonal axes, to 6th order
  Harmonics_Cubic = 17,        ///< cubic harmonics to 8th order
  Harmonics_Orthorhombic = 18, ///< spherical harmonics of mmm to 4th order
  Harmonics_Hexagonal = 19,    ///< spherical harmonics of 6/m and 6/mmm to 6th order
  Harmonics_Trigonal_3 = 20,   ///< spherical harmonics of -3, hexagonal axes, to 4th order
  Harmonics_Tetragonal = 21,   ///< spherical harmonics of 4/m and 4/mmm to 6th order
  Harmonics_Triclinic = 22,    ///< spherical harmonics of -1 to 2nd order
  Quadratic = 30,              ///< the quadratic form of the size, as Str 2 gives it
};

/// What a size model broadens by: the one switch over the size models; the predicates below
/// ask it, so that a new model is placed here or the build fails.
enum class Size_Model_Form : std::int32_t {
  None,        ///< no size broadening
  Axis,        ///< by the angle to the size axis
  Selective,   ///< a fixed class of reflections
  Conditions,  ///< the reflection conditions of the size lines
  Harmonics,   ///< spherical or cubic harmonics
  Quadratic,   ///< the quadratic form of the size
  Uniform,     ///< every reflection alike (the codes no model names)
};

constexpr Size_Model_Form Form_Of(Size_Broadening m) {
  switch (m) {
    case Size_Broadening::None: return Size_Model_Form::None;
    case Size_Broadening::Platelet:
    case Size_Broadening::Needle: return Size_Model_Form::Axis;
    case Size_Broadening::Only_00l:
    case Size_Broadening::Only_0k0:
    case Size_Broadening::Only_h00:
    case Size_Broadening::Only_hk0:
    case Size_Broadening::Only_h0l:
    case Size_Broadening::Only_0kl:
    case Size_Broadening::Only_Satellites:
    case Size_Broadening::Odd_h_Odd_k:
    case Size_Broadening::Even_h0l:
    case Size_Broadening::Unequal_h_k:
    case Size_Broadening::Odd_h:
    case Size_Broadening::Even_h_Odd_k:
    case Size_Broadening::Odd_hk_Odd_l:
    case Size_Broadening::Mixed_Parity: return Size_Model_Form::Selective;
    case Size_Broadening::Conditions_2:
    case Size_Broadening::Conditions_3:
    case Size_Broadening::Conditions_4:
    case Size_Broadening::Conditions_5:
    case Size_Broadening::Conditions_6:
    case Size_Broadening::Conditions_7:
    case Size_Broadening::Conditions_8:
    case Size_Broadening::Conditions_9: return Size_Model_Form::Conditions;
    case Size_Broadening::Harmonics_Monoclinic:
    case Size_Broadening::Harmonics_Trigonal_3m:
    case Size_Broadening::Harmonics_Cubic:
    case Size_Broadening::Harmonics_Orthorhombic:
    case Size_Broadening::Harmonics_Hexagonal:
    case Size_Broadening::Harmonics_Trigonal_3:
    case Size_Broadening::Harmonics_Tetragonal:
    case Size_Broadening::Harmonics_Triclinic: return Size_Model_Form::Harmonics;
    case Size_Broadening::Quadratic: return Size_Model_Form::Quadratic;
  }
  return Size_Model_Form::Uniform;
}

/// The reflection conditions a size model reads and uses: 2 to 9, or 0.
constexpr std::int32_t Size_Condition_Count(Size_Broadening m) {
  return Form_Of(m) == Size_Model_Form::Conditions ? -Code_Number(m) : 0;
}

/// The size models of the size axis: platelets and needles.
constexpr bool Has_Size_Axis(Size_Broadening m) { return Form_Of(m) == Size_Model_Form::Axis; }

/// The size models of spherical (or cubic) harmonics, 15 to 22.
constexpr bool Is_Size_Harmonics(Size_Broadening m) { return Form_Of(m) == Size_Model_Form::Harmonics; }

/// The quadratic form of the size: Str 2 or 3, or Size-Model 30.
constexpr bool Has_Quadratic_Size(Size_Strain s, Size_Broadening m) {
  return s == Size_Strain::Quadratic_Size || s == Size_Strain::Quadratic_Size_Cell_Strain ||
         Form_Of(m) == Size_Model_Form::Quadratic;
}

// ----------------------------------------------------------------------------
// Peak shifts of a phase (ModS)
// ----------------------------------------------------------------------------

/// The hkl-dependent shift models of a phase (ModS of its shift line). Other codes keep
/// their value and shift nothing.
enum class Shift_Model : std::int32_t {
  None = 0,              ///< no shift model
  Cos_Axis = 1,          ///< Shift1 cos(Phi), Phi the angle to the shift axis
  Sin_Axis = -1,         ///< Shift1 sin(Phi)
  Coefficient_File = 2,  ///< Shift1 tan(theta) times a coefficient of each reflection read from a file
  Conditions_2 = -2,     ///< the first 2 reflection conditions of the shift lines
  Conditions_3 = -3,
  Conditions_4 = -4,
  Conditions_5 = -5,
  Conditions_6 = -6,
  Conditions_7 = -7,
  Conditions_8 = -8,
  Conditions_9 = -9,
  Conditions_10 = -10,
  General_Triclinic = 101,  ///< quadratic and quartic shift forms of Laue class -1
  General_Monoclinic_B = 102,  ///< quadratic and quartic shift forms of Laue class 2/m, b unique
  General_Orthorhombic = 103,  ///< quadratic and quartic shift forms of Laue class mmm
  General_Tetragonal_Low = 104,  ///< quadratic and quartic shift forms of Laue class 4/m
  General_Tetragonal_High = 105,  ///< quadratic and quartic shift forms of Laue class 4/mmm
  General_Rhombohedral_Low = 106,  ///< quadratic and quartic shift forms of Laue class -3 R
  General_Rhombohedral_High = 107,  ///< quadratic and quartic shift forms of Laue class -3m R
  General_Trigonal_Low = 108,  ///< quadratic and quartic shift forms of Laue class -3 H
  General_Trigonal_3m1 = 109,  ///< quadratic and quartic shift forms of Laue class -3m1
  General_Trigonal_31m = 110,  ///< quadratic and quartic shift forms of Laue class -31m
  General_Hexagonal_Low = 111,  ///< quadratic and quartic shift forms of Laue class 6/m
  General_Hexagonal_High = 112,  ///< quadratic and quartic shift forms of Laue class 6/mmm
  General_Cubic_Low = 113,  ///< quadratic and quartic shift forms of Laue class m3
  General_Cubic_High = 114,  ///< quadratic and quartic shift forms of Laue class m3m
  General_Monoclinic_C = -102,  ///< quadratic and quartic shift forms of Laue class 2/m, c unique
};

/// What a shift model shifts by: the one switch over the shift models.
enum class Shift_Model_Form : std::int32_t { None, Axis, File, Conditions, General, Unknown };

constexpr Shift_Model_Form Form_Of(Shift_Model m) {
  using S = Shift_Model;
  switch (m) {
    case S::None: return Shift_Model_Form::None;
    case S::Cos_Axis:
    case S::Sin_Axis: return Shift_Model_Form::Axis;
    case S::Coefficient_File: return Shift_Model_Form::File;
    case S::Conditions_2: case S::Conditions_3: case S::Conditions_4: case S::Conditions_5: case S::Conditions_6:
    case S::Conditions_7: case S::Conditions_8: case S::Conditions_9:
    case S::Conditions_10: return Shift_Model_Form::Conditions;
    case S::General_Triclinic:
    case S::General_Monoclinic_B:
    case S::General_Orthorhombic:
    case S::General_Tetragonal_Low:
    case S::General_Tetragonal_High:
    case S::General_Rhombohedral_Low:
    case S::General_Rhombohedral_High:
    case S::General_Trigonal_Low:
    case S::General_Trigonal_3m1:
    case S::General_Trigonal_31m:
    case S::General_Hexagonal_Low:
    case S::General_Hexagonal_High:
    case S::General_Cubic_Low:
    case S::General_Cubic_High:
    case S::General_Monoclinic_C: return Shift_Model_Form::General;
  }
  return Shift_Model_Form::Unknown;
}

/// The reflection conditions of a shift model: 2 to 10, or 0.
constexpr std::int32_t Shift_Condition_Count(Shift_Model m) {
  return Form_Of(m) == Shift_Model_Form::Conditions ? -Code_Number(m) : 0;
}

/// The model of the first n reflection conditions of the shift lines (n from 2 to 10): the
/// inverse of Shift_Condition_Count.
constexpr Shift_Model Conditions_Shift_Model(std::int32_t n) { return static_cast<Shift_Model>(-n); }

/// The shift model of a code as the control file and the editor's class list give it.
constexpr Shift_Model Shift_Model_Of(std::int32_t mods) { return static_cast<Shift_Model>(mods); }

/// Whether the shift slots of a phase are named as the quadratic and quartic terms of a
/// general model. The reader keeps any code, and every code of magnitude 100 or more names
/// them so, whether or not it is one of the general models.
constexpr bool Has_General_Shift_Names(Shift_Model m) {
  const std::int32_t code = Code_Number(m);
  return code >= 100 || code <= -100;
}

/// The Laue class of a general shift model (None for the other models).
constexpr Laue_Class Shift_Laue_Class(Shift_Model m) {
  if (Form_Of(m) != Shift_Model_Form::General) return Laue_Class::None;
  if (m == Shift_Model::General_Monoclinic_C) return Laue_Class::Monoclinic_C;
  return static_cast<Laue_Class>(Code_Number(m) - 100);
}

// ----------------------------------------------------------------------------
// Background of a pattern (the sign and the magnitude of Nba)
// ----------------------------------------------------------------------------

/// The background model of a pattern, named by the signed code of the job line. The
/// pattern keeps it beside the count Nba (the magnitude of the code: the number of points of
/// the two point models). Every code falls in one model.
enum class Background_Model : std::int32_t {
  Polynomial = 0,          ///< 0: polynomial of 6th degree
  File = 1,                ///< 1: a background file transformed by four coefficients
  Linear_Points = 2,       ///< n >= 2: linear interpolation between n points
  Debye_Polynomial = -1,   ///< -1: Debye-like terms and a polynomial
  Fourier_Filtering = -2,  ///< -2: adjusted by Fourier filtering (from the .bac file)
  Polynomial_12 = -3,      ///< -3: 12-terms polynomial, with a file part when a .bac file is given
  Cosine_Series = -4,      ///< -4: 12/18-terms cosine Fourier series
  Chebychev = -5,          ///< -5: 24-terms Chebychev polynomials
  Spline_Points = -6,      ///< -n, n >= 6: cubic splines between n points
};

/// The fewest points of the spline model: a negative code of smaller magnitude names a series.
inline constexpr std::int32_t Min_Spline_Points = 6;

/// The model of a signed background code of the job line.
constexpr Background_Model Background_Model_Of(std::int32_t nba) {
  if (nba >= 2) return Background_Model::Linear_Points;
  if (nba <= -Min_Spline_Points) return Background_Model::Spline_Points;
  return static_cast<Background_Model>(nba);
}

/// The models whose code was given negative (the sign the job line writes back).
constexpr bool Is_Negative_Background(Background_Model m) { return static_cast<std::int32_t>(m) < 0; }

/// The models given by points (position, height, code), Nba of them.
constexpr bool Has_Background_Points(Background_Model m) {
  return m == Background_Model::Linear_Points || m == Background_Model::Spline_Points;
}

/// The models of a polynomial or series, recomputed at every cycle from their coefficients.
constexpr bool Is_Polynomial_Background(Background_Model m) {
  return m == Background_Model::Polynomial || m == Background_Model::Debye_Polynomial ||
         m == Background_Model::Polynomial_12 || m == Background_Model::Cosine_Series ||
         m == Background_Model::Chebychev;
}

// ----------------------------------------------------------------------------
// Resolution function of a pattern (Res)
// ----------------------------------------------------------------------------

/// The instrumental resolution file of a pattern and how it gives the widths. Other codes
/// keep their value: they name a file read with the keywords of the pattern's x unit.
enum class Resolution_Kind : std::int32_t {
  None = 0,                  ///< no resolution file
  Widths_Eta = -1,           ///< U V W eta0 eta1 of each wavelength
  Widths_Linear = 1,         ///< keywords; energy: HL = X En + Y + Z; time of flight: the bank value
  Widths_Quadratic = 2,      ///< keywords; energy: HL = X En^2 + Y En + Z
  Widths_Quadratic_Alt = 3,  ///< the same law of the energy widths
  Tabulated = 4,             ///< tabulated Gaussian and Lorentzian widths (energy: the S2ENRG line)
  Tof_Dtt2 = 5,              ///< time of flight: Zero, Dtt1 and Dtt2 of the bank
  Tof_Crossover = 6,         ///< time of flight over the epithermal-thermal cross-over
  Tabulated_Axial = 8,       ///< tabulated widths with S_L and D_L
};

/// A resolution file is named (Res not 0).
constexpr bool Has_Resolution_File(Resolution_Kind r) { return r != Resolution_Kind::None; }

/// The widths are tabulated points of the file (Res 4 and 8), not keyword lines.
constexpr bool Has_Tabulated_Widths(Resolution_Kind r) {
  return r == Resolution_Kind::Tabulated || r == Resolution_Kind::Tabulated_Axial;
}

/// The file gives instrumental widths of constant wavelength or energy (Res -1 to 4 and 8).
constexpr bool Gives_Constant_Wavelength_Widths(Resolution_Kind r) {
  switch (r) {
    case Resolution_Kind::Widths_Eta:
    case Resolution_Kind::Widths_Linear:
    case Resolution_Kind::Widths_Quadratic:
    case Resolution_Kind::Widths_Quadratic_Alt:
    case Resolution_Kind::Tabulated:
    case Resolution_Kind::Tabulated_Axial: return true;
    case Resolution_Kind::None:
    case Resolution_Kind::Tof_Dtt2:
    case Resolution_Kind::Tof_Crossover: return false;
  }
  return false;
}

/// The file gives the time-of-flight bank value (Res 1, 5 and 6).
constexpr bool Gives_Bank_Value(Resolution_Kind r) {
  return r == Resolution_Kind::Widths_Linear || r == Resolution_Kind::Tof_Dtt2 || r == Resolution_Kind::Tof_Crossover;
}

// ----------------------------------------------------------------------------
// Output files of the run (Rpa)
// ----------------------------------------------------------------------------

/// The files of the run that the output flag of the control file asks for (Rpa). A positive
/// code writes the keyword record file (.rpa); the negative ones the structure files (CIF and
/// VESTA) or the summary of a sequential run (.seq). Other codes keep their value: above 2 they
/// write the record file alone, below -5 they append to the sequential summary.
enum class Run_Output : std::int32_t {
  None = 0,                        ///< no file of its own
  Records = 1,                     ///< the keyword record file (.rpa)
  Saved_Reflections = 2,           ///< the record file and the list of reflections within limits (.sav)
  Structure_Files = -1,            ///< the CIF and VESTA files, named by the job code
  Summary = -2,                    ///< the sequential summary (.seq), appended to
  Summary_Fresh = -3,              ///< the same, started afresh by the first refinement of the process
  Summary_Structure_Files = -4,    ///< the summary appended to, and the CIF files named by the data files
  Summary_Structure_Files_Fresh = -5,  ///< the same with the summary started afresh
};

/// The output code as the control file gives it (the reader's and the tests' conversion).
constexpr Run_Output Output_Of(std::int32_t rpa) { return static_cast<Run_Output>(rpa); }

/// How the final structure files of a code are named.
enum class Structure_Files_Name : std::int32_t {
  None,       ///< no structure file
  Job_Code,   ///< {code}.cif, {code}_n.cif
  Data_File,  ///< {data}.cif, {data}_n.cif: one set per refinement of a sequence
};

/// How a code opens the sequential summary.
enum class Summary_Mode : std::int32_t {
  None,    ///< no summary
  Append,  ///< appended to, created when missing
  Fresh,   ///< replaced by the first refinement of the process, appended to by the later ones
};

/// Everything the run, the reader and the writer need of one output code.
struct Run_Output_Row {
  Run_Output Code;
  bool Records;            ///< the keyword record file (.rpa) is opened and written
  bool Saved_Reflections;  ///< the list of reflections within the pattern's limits (.sav)
  Structure_Files_Name Structure;  ///< the final CIF and VESTA files (phase angles kept)
  Summary_Mode Summary;    ///< the sequential summary (.seq)
  Run_Output Appending;    ///< the code once the summary exists: what the control file is written with
  Run_Output In_Sequence;  ///< the code a sequential run gives it
};

// clang-format off
/// One row per output code.
inline constexpr std::array<Run_Output_Row, 8> Run_Output_Rows{{
  // code                                      records sav    structure files                  summary
  {Run_Output::None,                          false, false, Structure_Files_Name::None,      Summary_Mode::None,
   Run_Output::None, Run_Output::Summary},
  {Run_Output::Records,                       true,  false, Structure_Files_Name::None,      Summary_Mode::None,
   Run_Output::Records, Run_Output::Records},
  {Run_Output::Saved_Reflections,             true,  true,  Structure_Files_Name::None,      Summary_Mode::None,
   Run_Output::Saved_Reflections, Run_Output::Saved_Reflections},
  {Run_Output::Structure_Files,               false, false, Structure_Files_Name::Job_Code,  Summary_Mode::None,
   Run_Output::Structure_Files, Run_Output::Summary_Structure_Files},
  {Run_Output::Summary,                       false, false, Structure_Files_Name::None,      Summary_Mode::Append,
   Run_Output::Summary, Run_Output::Summary},
  {Run_Output::Summary_Fresh,                 false, false, Structure_Files_Name::None,      Summary_Mode::Fresh,
   Run_Output::Summary, Run_Output::Summary_Fresh},
  {Run_Output::Summary_Structure_Files,       false, false, Structure_Files_Name::Data_File, Summary_Mode::Append,
   Run_Output::Summary_Structure_Files, Run_Output::Summary_Structure_Files},
  {Run_Output::Summary_Structure_Files_Fresh, false, false, Structure_Files_Name::Data_File, Summary_Mode::Fresh,
   Run_Output::Summary, Run_Output::Summary_Structure_Files_Fresh},
}};
// clang-format on

/// The row of a code that no row names: above the known codes the record file alone, below
/// them the sequential summary appended to. Such a code keeps its value everywhere.
constexpr Run_Output_Row Unknown_Output_Row(Run_Output o) {
  const bool above = static_cast<std::int32_t>(o) > 0;
  return {o, above, false, Structure_Files_Name::None, above ? Summary_Mode::None : Summary_Mode::Append, o, o};
}

/// The row of output code `o`.
constexpr Run_Output_Row Output_Row(Run_Output o) {
  for (const Run_Output_Row& r : Run_Output_Rows)
    if (r.Code == o) return r;
  return Unknown_Output_Row(o);
}

/// The keyword record file (.rpa) is opened and written: every positive code.
constexpr bool Writes_Record_File(Run_Output o) { return Output_Row(o).Records; }

/// The list of reflections within the limits of each pattern (.sav) is written (Rpa 2).
constexpr bool Writes_Saved_Reflections(Run_Output o) { return Output_Row(o).Saved_Reflections; }

/// The final structure files (CIF and VESTA) are written, and so the phase angles of the
/// reflections kept (Rpa -1, -4, -5).
constexpr bool Writes_Structure_Files(Run_Output o) {
  return Output_Row(o).Structure != Structure_Files_Name::None;
}

/// The structure files are named by the data files, one set per refinement (Rpa -4, -5).
constexpr bool Names_Structure_Files_By_Data(Run_Output o) {
  return Output_Row(o).Structure == Structure_Files_Name::Data_File;
}

/// The sequential summary (.seq) is written (Rpa below -1).
constexpr bool Writes_Sequential_Summary(Run_Output o) { return Output_Row(o).Summary != Summary_Mode::None; }

/// The sequential summary is started afresh (Rpa -3, -5).
constexpr bool Starts_Summary_Afresh(Run_Output o) { return Output_Row(o).Summary == Summary_Mode::Fresh; }

/// The code was given negative: the structure files or the sequential summary.
constexpr bool Is_Negative_Output(Run_Output o) { return Code_Number(o) < 0; }

// ----------------------------------------------------------------------------
// Output flags of a pattern (Ipr, Ls2, Prf, Hkl, Fou)
// ----------------------------------------------------------------------------

/// What a pattern shows or writes while the cycles run (Ls2). Other codes keep their value
/// and ask for none of these.
enum class Cycle_Output : std::int32_t {
  None = 0,
  Corrected_Points = 1,    ///< the corrected data listed point by point
  Plot = 4,                ///< the pattern plotted after each cycle (a pseudo-pattern of intensities)
  Plot_Run_Control = -4,   ///< the same, and the windowed program reads its run-control file
  Viewer_Files = 5,        ///< the structure-viewer files written after each cycle
  Annealing_Frames = 6,    ///< the annealing's frames written to the .snl file
};

/// The pattern is plotted after each cycle (|Ls2| 4).
constexpr bool Plots_Each_Cycle(Cycle_Output o) { return o == Cycle_Output::Plot || o == Cycle_Output::Plot_Run_Control; }

/// The annealing writes its viewer file after each temperature (Ls2 4, 5).
constexpr bool Shows_Annealing_Viewer(Cycle_Output o) { return o == Cycle_Output::Plot || o == Cycle_Output::Viewer_Files; }

/// What the pattern writes of its observed and calculated intensities (Ipr). Other codes
/// keep their value; a negative one names no file, a positive one writes the phase files.
enum class Intensity_Output : std::int32_t {
  None = 0,                     ///< nothing
  Listing = 1,                  ///< observed and calculated intensities listed on the last cycle
  Phase_Files = 2,              ///< also a file of each phase's contribution (with the variance)
  Phase_Files_Background = 3,   ///< the same with the background added to the variance
  Profile_File_Job = -1,        ///< a profile-intensity (.spr) file named by the job code
  Profile_File_Named = -2,      ///< a profile-intensity (.spr) file named on its own line
};

/// The pattern's integrated intensities come from a profile-intensity (.spr) file (Ipr -1, -2).
constexpr bool Has_Profile_Intensity_File(Intensity_Output i) {
  switch (i) {
    case Intensity_Output::Profile_File_Job:
    case Intensity_Output::Profile_File_Named: return true;
    case Intensity_Output::None:
    case Intensity_Output::Listing:
    case Intensity_Output::Phase_Files:
    case Intensity_Output::Phase_Files_Background: return false;
  }
  return false;
}

/// The code was given negative (the .spr codes and the negative codes without a meaning):
/// the plots and pseudo-patterns of integrated intensities leave such a pattern bare.
constexpr bool Is_Negative_Intensity_Output(Intensity_Output i) { return Code_Number(i) < 0; }

/// The final output writes a file of each phase's contribution (Ipr 2, 3 and the codes above).
constexpr bool Writes_Phase_Files(Intensity_Output i) {
  switch (i) {
    case Intensity_Output::Phase_Files:
    case Intensity_Output::Phase_Files_Background: return true;
    case Intensity_Output::None:
    case Intensity_Output::Listing:
    case Intensity_Output::Profile_File_Job:
    case Intensity_Output::Profile_File_Named: return false;
  }
  return Code_Number(i) > Code_Number(Intensity_Output::Phase_Files_Background);
}

/// The plot file of a pattern (Prf). Other codes keep their value and write nothing.
enum class Profile_File : std::int32_t {
  None = 0,                 ///< no plot file
  Basic = 1,                ///< the .prf file of the basic layout
  Igor = 2,                 ///< a file for Igor
  Standard = 3,             ///< the .prf file of the plotting program
  Standard_Abscissae = -3,  ///< the same with the abscissa of every point (no constant step)
  Format_4 = 4,             ///< a plot file of layout 4
  Format_5 = 5,             ///< a plot file of layout 5
  Format_6 = 6,             ///< a plot file of layout 6
  Grace = 7,                ///< a Grace (.agr) file
};

/// A plot file is asked for (Prf not 0).
constexpr bool Writes_Profile_File(Profile_File f) { return f != Profile_File::None; }

/// A code that names a plot file (every enumerator but None).
constexpr bool Is_Known_Profile_File(Profile_File f) {
  switch (f) {
    case Profile_File::None: return false;
    case Profile_File::Basic:
    case Profile_File::Igor:
    case Profile_File::Standard:
    case Profile_File::Standard_Abscissae:
    case Profile_File::Format_4:
    case Profile_File::Format_5:
    case Profile_File::Format_6:
    case Profile_File::Grace: return true;
  }
  return false;
}

/// The .prf file of the plotting program, with or without the abscissae (Prf 3, -3).
constexpr bool Is_Standard_Profile_File(Profile_File f) {
  return f == Profile_File::Standard || f == Profile_File::Standard_Abscissae;
}

/// The reflection file of a pattern (Hkl). Other codes keep their value and write no record.
enum class Reflection_File : std::int32_t {
  None = 0,                     ///< no reflection file
  Intensities = 1,              ///< h, k, l, multiplicity, intensities (all reflections with observed data)
  Squared_Factors = 2,          ///< h, k, l, multiplicity, sin(theta)/lambda, FWHM, F2 and its sigma
  Squared_Factors_Short = -2,   ///< h, k, l, FWHM and F2
  Structure_Factors = 3,        ///< h, k, l, multiplicity, real and imaginary F, intensity, code
  Structure_Factors_Negative = -3,  ///< the same, code given negative
  Integrated_Input = 4,         ///< a file of integrated intensities to be read back
  Integrated_Input_Vectors = 5, ///< the same with the propagation vectors
  Domain_Contributions = 10,    ///< no .hkl file: the magnetic domains' contributions on cycle 1
};

/// The .hkl file is opened and written (Hkl neither 0 nor 10).
constexpr bool Writes_Hkl_File(Reflection_File f) {
  return f != Reflection_File::None && f != Reflection_File::Domain_Contributions;
}

/// What the Fourier reflection file of a pattern holds (Fou). A negative code takes the
/// observed moduli scaled to the calculated ones. Other codes keep their value and write no
/// record.
enum class Fourier_Output : std::int32_t {
  None = 0,                        ///< no Fourier file
  Coefficients = 1,                ///< h, k, l, Fc, phase, Fo, sigma (.fou)
  Coefficients_Negative = -1,      ///< the same with the scaled moduli
  Shelx = 2,                       ///< the SHELX reflection and instruction files
  Shelx_Negative = -2,             ///< the same with the scaled moduli
  Components = 3,                  ///< h, k, l, A, B, Fo, sin(theta)/lambda
  Components_Negative = -3,        ///< the same, code given negative
  Density = 4,                     ///< Fo, |F| and phase for the Fourier program's density
  Density_Negative = -4,           ///< the same, code given negative
  Merged = 5,                      ///< the Fourier file of merged equivalent reflections
  Merged_Negative = -5,            ///< the same, code given negative
  Maximum_Entropy = 6,             ///< the maximum-entropy data and preferences files
  Maximum_Entropy_Negative = -6,   ///< Fo, |F| and phase, as for Density
  Charge_Flipping = 7,             ///< the charge-flipping and EDMA inputs
  Charge_Flipping_Negative = -7,   ///< the same, code given negative
};

/// The kind of a Fourier file, whatever the sign of its code (|Fou|).
enum class Fourier_Form : std::int32_t { None, Coefficients, Shelx, Components, Density, Merged, Maximum_Entropy, Charge_Flipping, Other };

/// The kind of Fourier file a code asks for.
constexpr Fourier_Form Form_Of(Fourier_Output f) {
  switch (f) {
    case Fourier_Output::None: return Fourier_Form::None;
    case Fourier_Output::Coefficients:
    case Fourier_Output::Coefficients_Negative: return Fourier_Form::Coefficients;
    case Fourier_Output::Shelx:
    case Fourier_Output::Shelx_Negative: return Fourier_Form::Shelx;
    case Fourier_Output::Components:
    case Fourier_Output::Components_Negative: return Fourier_Form::Components;
    case Fourier_Output::Density:
    case Fourier_Output::Density_Negative: return Fourier_Form::Density;
    case Fourier_Output::Merged:
    case Fourier_Output::Merged_Negative: return Fourier_Form::Merged;
    case Fourier_Output::Maximum_Entropy:
    case Fourier_Output::Maximum_Entropy_Negative: return Fourier_Form::Maximum_Entropy;
    case Fourier_Output::Charge_Flipping:
    case Fourier_Output::Charge_Flipping_Negative: return Fourier_Form::Charge_Flipping;
  }
  return Fourier_Form::Other;
}

/// A Fourier file is asked for (Fou not 0): the phase angles are kept.
constexpr bool Writes_Fourier_File(Fourier_Output f) { return f != Fourier_Output::None; }

/// The code was given negative.
constexpr bool Is_Negative_Fourier(Fourier_Output f) { return Code_Number(f) < 0; }

/// What the final listing gives of each reflection (Ioc). Other codes keep their value: a
/// code above 2 lists as 2, a negative one as 1.
enum class Reflection_Output : std::int32_t {
  None = 0,               ///< no list of integrated intensities
  Integrated = 1,         ///< the integrated intensities of the reflections
  Second_Wavelength = 2,  ///< also the reflections of the second wavelength
};

/// The reflections of the second wavelength are listed too (Ioc 2 and the codes above).
constexpr bool Lists_Second_Wavelength(Reflection_Output o) {
  switch (o) {
    case Reflection_Output::Second_Wavelength: return true;
    case Reflection_Output::None:
    case Reflection_Output::Integrated: return false;
  }
  return Code_Number(o) > Code_Number(Reflection_Output::Second_Wavelength);
}

/// The analysis of the refinement at the end (Ana). Other codes keep their value: they ask
/// for the analysis without its set-up line.
enum class Refinement_Analysis : std::int32_t {
  None = 0,    ///< no analysis
  At_End = 1,  ///< the analysis of the refinement at the end
};

/// The role of a pattern in the anomalous-difference files (Anm). Other codes keep their
/// value and take no part.
enum class Anomalous_Pattern : std::int32_t {
  None = 0,                  ///< no anomalous-difference file
  Reference = -1,            ///< the reference the others are compared with
  Difference = 1,            ///< the anomalous difference pattern against the reference
  Simulated_Difference = 2,  ///< the simulated anomalous difference pattern against the reference
};

// ----------------------------------------------------------------------------
// Integrated intensities of a phase in a pattern (INT_DATA_TYPE)
// ----------------------------------------------------------------------------

/// What the integrated intensities of a phase in a pattern are. Other codes keep their value
/// and count as powder intensities of peak clusters.
enum class Integrated_Data : std::int32_t {
  Single_Crystal = 0,    ///< single-crystal F^2
  Twinned = 1,           ///< F^2 from a powder or a twinned crystal
  Twinned_Negative = -1, ///< the same, code given negative
  Powder_Clusters = 2,   ///< powder intensities of peak clusters
  Powder_Clusters_Tof = -2,  ///< powder F^2 of peak clusters (time of flight)
};

/// F^2 of separate reflections (single crystal or twinned, |INT_DATA_TYPE| below 2): the
/// intensity of a reflection is A^2 + B^2, not a sum over its cluster.
constexpr bool Is_Separate_Reflections(Integrated_Data d) {
  switch (d) {
    case Integrated_Data::Single_Crystal:
    case Integrated_Data::Twinned:
    case Integrated_Data::Twinned_Negative: return true;
    case Integrated_Data::Powder_Clusters:
    case Integrated_Data::Powder_Clusters_Tof: return false;
  }
  return false;
}

/// Intensities of peak clusters, of constant wavelength or time of flight (|INT_DATA_TYPE| 2).
constexpr bool Is_Peak_Clusters(Integrated_Data d) {
  return d == Integrated_Data::Powder_Clusters || d == Integrated_Data::Powder_Clusters_Tof;
}

// ----------------------------------------------------------------------------
// Magnetic model of a phase (Hel)
// ----------------------------------------------------------------------------

/// How the magnetic moments of a phase are described (Hel). Other codes keep their value and
/// are the plain description.
enum class Helix_Model : std::int32_t {
  Plain = 0,          ///< the Fourier coefficients as given
  Perpendicular = 1,  ///< Fourier coefficients with u.v = 0: the imaginary part made perpendicular
  Multi_Helix = 2,    ///< multi-helical structure in real space (Mr, Mi, Chi, Phi, Theta)
};

// ----------------------------------------------------------------------------
// Files of a phase (Jvi)
// ----------------------------------------------------------------------------

/// The files a phase writes of its own beside the run's (Jvi). Other codes keep their value
/// and write none of them.
enum class Phase_Files : std::int32_t {
  None = 0,
  Structure_Plot_Operators = 1,   ///< structure-plot file listing the operators (Schakal layout)
  Structure_Plot_Symbol = 2,      ///< structure-plot file giving the symbol (STRUPLO layout)
  Size_Strain = 5,                ///< the size (.siz) and strain (.str) files
  Size_Strain_Negative = -5,      ///< the same, the code given negative
  Groups_Intensities = 11,        ///< overlapped reflections grouped, Obs = j LP F^2
  Groups_Amplitudes = -11,        ///< overlapped reflections grouped, Obs = |F|
  Groups_Pattern = 12,            ///< the groups as a .cdr template and .pow reflections
  Groups_Pattern_Widths = -12,    ///< the same with the peak widths
};

/// The files of a code as the control file gives it (the reader's and the tests' conversion).
constexpr Phase_Files Phase_Files_Of(std::int32_t jvi) { return static_cast<Phase_Files>(jvi); }

/// What a phase writes of its atoms and their distances (Jdi): every code but 0 writes the
/// atom-coordinate file. Other codes keep their value and write that file alone.
enum class Phase_Geometry : std::int32_t {
  None = 0,                       ///< no file of the atoms
  Atoms = 1,                      ///< the atom-coordinate file
  Atoms_Moment_Lines = -1,        ///< the same, the moments of each atom on MK_P lines
  Multiple_Cell = 2,              ///< the atoms completed in the multiple cell, its matrix in the IT convention
  Multiple_Cell_Transposed = -2,  ///< the same, the matrix given as the transpose of the IT convention
  Distances = 3,                  ///< also the distances, angles and restraints of the phase (QKD file)
  Bond_Valences = 4,              ///< also the distances and bond valences, without the restraints
};

/// The geometry of a code as the control file gives it (the reader's and the tests' conversion).
constexpr Phase_Geometry Phase_Geometry_Of(std::int32_t jdi) { return static_cast<Phase_Geometry>(jdi); }

/// The atom-coordinate file of the phase is written (Jdi not 0).
constexpr bool Writes_Atom_File(Phase_Geometry g) { return g != Phase_Geometry::None; }

/// The distances of the phase are computed and its distance line read (Jdi 3, 4).
constexpr bool Computes_Distances(Phase_Geometry g) {
  return g == Phase_Geometry::Distances || g == Phase_Geometry::Bond_Valences;
}

/// The atoms are completed in the multiple cell of the phase's transformation (|Jdi| 2).
constexpr bool Uses_Multiple_Cell(Phase_Geometry g) {
  return g == Phase_Geometry::Multiple_Cell || g == Phase_Geometry::Multiple_Cell_Transposed;
}

/// The atom-coordinate file in its plain layouts (|Jdi| 1).
constexpr bool Writes_Plain_Atoms(Phase_Geometry g) {
  return g == Phase_Geometry::Atoms || g == Phase_Geometry::Atoms_Moment_Lines;
}

/// The phase writes a structure-plot file instead of its structure-viewer file (Jvi 1, 2).
constexpr bool Writes_Structure_Plot(Phase_Files f) {
  return f == Phase_Files::Structure_Plot_Operators || f == Phase_Files::Structure_Plot_Symbol;
}

/// The size and strain files of the phase are written (|Jvi| 5).
constexpr bool Writes_Size_Strain_Files(Phase_Files f) {
  return f == Phase_Files::Size_Strain || f == Phase_Files::Size_Strain_Negative;
}

/// The overlapped reflections of the phase are grouped and written (|Jvi| 11, 12).
constexpr bool Writes_Grouped_Intensities(Phase_Files f) {
  return f == Phase_Files::Groups_Intensities || f == Phase_Files::Groups_Amplitudes ||
         f == Phase_Files::Groups_Pattern || f == Phase_Files::Groups_Pattern_Widths;
}

/// The groups are written as a pattern template with its reflections (|Jvi| 12), not as an
/// integrated-intensity file (|Jvi| 11).
constexpr bool Groups_As_Pattern(Phase_Files f) {
  return f == Phase_Files::Groups_Pattern || f == Phase_Files::Groups_Pattern_Widths;
}

/// The Laue classes of hexagonal axes (-3 H to 6/mmm).
constexpr bool Has_Hexagonal_Axes(Laue_Class c) {
  switch (c) {
    case Laue_Class::Trigonal_Low:
    case Laue_Class::Trigonal_3m1:
    case Laue_Class::Trigonal_31m:
    case Laue_Class::Hexagonal_Low:
    case Laue_Class::Hexagonal_High: return true;
    case Laue_Class::None:
    case Laue_Class::Triclinic:
    case Laue_Class::Monoclinic_B:
    case Laue_Class::Monoclinic_C:
    case Laue_Class::Orthorhombic:
    case Laue_Class::Tetragonal_Low:
    case Laue_Class::Tetragonal_High:
    case Laue_Class::Rhombohedral_Low:
    case Laue_Class::Rhombohedral_High:
    case Laue_Class::Cubic_Low:
    case Laue_Class::Cubic_High: return false;
  }
  return false;
}

/// The Laue classes of rhombohedral axes (-3 R, -3m R).
constexpr bool Has_Rhombohedral_Axes(Laue_Class c) {
  return c == Laue_Class::Rhombohedral_Low || c == Laue_Class::Rhombohedral_High;
}

/// The trigonal and hexagonal Laue classes, on rhombohedral or hexagonal axes (-3 R to 6/mmm).
constexpr bool Is_Trigonal_Or_Hexagonal(Laue_Class c) { return Has_Rhombohedral_Axes(c) || Has_Hexagonal_Axes(c); }

// ----------------------------------------------------------------------------
// Plot output of a pattern (Ppl)
// ----------------------------------------------------------------------------

/// The plot output of a pattern. Other codes keep their value and write nothing.
enum class Plot_Output : std::int32_t {
  None = 0,                        ///< no plot output
  Line_Printer = 1,                ///< line-printer plot
  Background_File = 2,             ///< the background in the .bac file
  Difference_File = 3,             ///< the difference curve in the .bac file
  Difference_Plus_Background = 4,  ///< the zero-corrected difference plus background in the .bac file
};

/// The plot outputs that write the .bac file.
constexpr bool Writes_Background_File(Plot_Output p) {
  return p == Plot_Output::Background_File || p == Plot_Output::Difference_File ||
         p == Plot_Output::Difference_Plus_Background;
}

// ----------------------------------------------------------------------------
// Reflection list of a phase in a pattern (Irf)

// ----------------------------------------------------------------------------

/// Where the reflections of a phase in a pattern come from. Other codes keep their value
/// and match no enumerator.
enum class Reflection_List : std::int32_t {
  Generated = 0,                  ///< generated from the space-group symbol
  Generated_Satellites = -1,      ///< the same with the satellites of the propagation vectors
  File_Multiplicities = 1,        ///< h, k, l and multiplicity read from a file
  File_Intensities = 2,           ///< the same with an intensity
  File_Structure_Factors = 3,     ///< the same with the real and imaginary structure factor
  Integrated = 4,                 ///< integrated intensities (or flipping ratios) read from a file
  Integrated_Partial = -4,        ///< the same with partial structure factors
};

/// Integrated intensities of a file, |Irf| 4.
constexpr bool Is_Integrated_List(Reflection_List r) {
  return r == Reflection_List::Integrated || r == Reflection_List::Integrated_Partial;
}

/// A code given negative: satellites generated, partial structure factors read.
constexpr bool Is_Negative_List(Reflection_List r) { return static_cast<std::int32_t>(r) < 0; }

/// The list whatever the sign of its code (|Irf|).
constexpr Reflection_List List_Of(Reflection_List r) {
  const std::int32_t v = static_cast<std::int32_t>(r);
  return static_cast<Reflection_List>(v < 0 ? -v : v);
}

}  // namespace ks
