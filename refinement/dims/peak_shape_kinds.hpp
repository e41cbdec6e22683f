// peak_shape_kinds.hpp
// Peak shapes: the profile function codes (Npr) of a pattern and of a phase in a pattern,
// their table of rows and the layout of the peak-shape editor.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "refinement/dims/phase_slots.hpp"

namespace ks {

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

}  // namespace ks
