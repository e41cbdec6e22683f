// hkl_generator.cpp
// The reflection generator: its input dialog, the generation of the reflections of a
// trial cell and group in the present X space, and its modeless window with a slider per
// cell parameter whose moves regenerate the marks.
#include "programs/zorvek/shell/hkl_generator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using kit::Field_Kind;

/// Which of a, b, c, alpha, beta, gamma are free in each crystal system, in the order of
/// the library's crystal-system texts; the free ones have editable fields and live sliders.
/// Index of a crystal-system text among the seven, -1 for any other text.
int32_t System_Index(const std::string& text) { return orvl::Crystal_System_Index(text); }

/// Whether parameter p is free in crystal system `system` (an index of System_Index).
bool Free_Parameter(int32_t system, std::size_t p) {
  // The index is tested first, so an unknown system (-1) never reaches the table and has no free
  // parameter.
  return system >= 0 && orvl::Free_Cell_Parameters(orvl::Crystal_System_Texts[static_cast<std::size_t>(system)])[p];
}

/// The cell coupled as the crystal system wants it: the fixed parameters follow a (and c).
void Constrain_Cell(int32_t system, std::array<float, 6>& c) {
  // With an unknown system the cell is left as it came.
  if (system >= 0) orvl::Impose_Cell_Constraints(orvl::Crystal_System_Texts[static_cast<std::size_t>(system)], c);
}

// Shows the stored cell in the window. Generate_HKLGen_Refl reads the free parameters back from
// these fields, so a value changed in the state has to be put here before the next generation or
// it is overwritten by the old one.
void Put_Cell_Fields(const HKLGen_Type& g) {
  kit::Select_Dialog(Dialog_HKLGen);
  for (std::size_t i = 0; i < 6; ++i) kit::Put_Real(HKLGen_Cell_Fields[i], g.HKLGen_Cell[i], "F10.3");
}

// Writes the same reach on both sides of slider p, with a minus on the left and a plus on the
// right.
void Put_Range_Labels(std::size_t p, const std::string& reach) {
  kit::Put_Text(HKLGen_Left_Labels[p], "-" + reach);
  kit::Put_Text(HKLGen_Right_Labels[p], "+" + reach);
}

/// s = sin(theta)/lambda at abscissa x of the present X space; false for another space.
bool S_Of_Abscissa(const std::string& space, float x, float lambda, float dtt1, float dtt2, float& s) {
  const double pi = std::numbers::pi;
  if (space == "2theta") {
    // Bragg's law with x as the full angle in degrees: x = 60 and lambda = 1.5 give sin(30) / 1.5
    // = 0.3333.
    s = orvl::Sin_Deg_sp(x / 2.0f) / lambda;
  } else if (space == "TOF") {
    // With dtt2 practically zero the time is dtt1 * d, so s = 1 / (2d) becomes dtt1 / (2x). The
    // quadratic solution below would divide by zero here.
    if (std::abs(dtt2) <= 1e-20f) {
      s = dtt1 / (2.0f * x);
    } else {
      // Solves x = dtt1 * d + dtt2 * d * d for d, in double precision because the difference of
      // root and dtt1 can be small. With dtt1 = 3, dtt2 = 1 and x = 4 the root is 5, d is 1 and s
      // is 0.5.
      const double root = std::sqrt(static_cast<double>(dtt1) * dtt1 + 4.0 * dtt2 * x);
      double d = (root - dtt1) / (2.0 * dtt2);
      // When the first solution is not positive the other one is tried, since a spacing d must be
      // positive. With dtt1 = 1, dtt2 = -1 and x = -2 the first gives -1 and the second 2.
      if (!(d > 0.0)) d = -(root + dtt1) / (2.0 * dtt2);
      s = static_cast<float>(1.0 / (2.0 * d));
    }
  } else if (space == "d-space") {
    s = 1.0f / (2.0f * x);
  } else if (space == "q-space") {
    // q is 4 pi sin(theta)/lambda, hence 4 pi s.
    s = static_cast<float>(x / (4.0 * pi));
  } else if (space == "s-space") {
    // The abscissa here is 1/d, which is twice s.
    s = x / 2.0f;
  } else {
    return false;
  }
  return true;
}

/// The abscissa of s in the present X space (a space S_Of_Abscissa accepts).
float Abscissa_Of_S(const std::string& space, float s, float lambda, float dtt1, float dtt2) {
  const double pi = std::numbers::pi;
  // Inverse of the 2theta case above: asin gives theta in radians, and 360 / pi both doubles it
  // and turns it into degrees. With lambda = 1.5 and s = 0.3333 this gives back 60.
  if (space == "2theta") return static_cast<float>(std::asin(static_cast<double>(lambda) * s) * 360.0 / pi);
  // The same time formula with d = 1 / (2s) put in: for dtt1 = 3, dtt2 = 1 and s = 0.5 it gives 3
  // + 1 = 4.
  if (space == "TOF") return dtt1 / (2.0f * s) + dtt2 / (4.0f * s * s);
  if (space == "d-space") return 1.0f / (2.0f * s);
  if (space == "q-space") return static_cast<float>(4.0 * pi * s);
  // What remains is taken as s-space without a test, so the space must have passed S_Of_Abscissa
  // first.
  return 2.0f * s;
}

// The number is written in a wide field and stripped of its blanks, so that the labels hold
// indices of varying width without padding.
std::string Index_Text(int32_t i) { return orvl::Strip_Text(orvl::Fortran_Write("(I8)", i)); }

/// Sliders and "Fine" boxes of the free parameters enabled, the others read-only.
void Enable_Sliders(int32_t system) {
  for (std::size_t p = 0; p < 6; ++p) {
    const bool on = Free_Parameter(system, p);
    kit::Set_Field_State(HKLGen_Sliders[p], on ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
    kit::Set_Field_State(HKLGen_Fine_Boxes[p], on ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
  }
}

// Goes from the stopped to the running state. The generation comes first, so that a refused cell
// or window leaves the dialog stopped with its fields still editable.
void Start_Generation(Zorvek_Type& z) {
  HKLGen_Type& g = z.HKLGen;
  bool err = true;
  std::string errmess;
  Generate_HKLGen_Refl(z, err, errmess);
  if (err) {
    Error_Message(orvl::Trim_Text(errmess));
    return;
  }
  // Slider and "Fine" box changes reach Ihand_WinHKLGen as field-change messages; their reporting
  // is on while the generator runs and is switched off again by Stop and Close.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  Plot_Draw_Mode(z);
  kit::Select_Dialog(Dialog_HKLGen);
  // The generation has just stored the constrained cell, which becomes the reference for the
  // sliders. All of them go to 0, the position that means a factor of exactly 1.
  g.Base = g.HKLGen_Cell;
  for (int32_t s : HKLGen_Sliders) kit::Put_Integer(s, 0);
  Enable_Sliders(System_Index(g.HKLGen_CrystSys));
  // While running, the cell is changed through the sliders, so typed values are locked out until
  // Stop.
  for (int32_t f : HKLGen_Cell_Fields) kit::Set_Field_State(f, kit::Field_State::Read_Only);
  kit::Set_Field_State(HKLGen_Start, kit::Field_State::Disabled);
  kit::Set_Field_State(HKLGen_Stop, kit::Field_State::Enabled);
  kit::Set_Field_State(HKLGen_Change, kit::Field_State::Disabled);
  Put_Cell_Fields(g);
}

/// Slider p moved to position n: the parameter and those coupled to it, then the marks.
void Slider_Moved(Zorvek_Type& z, std::size_t p) {
  HKLGen_Type& g = z.HKLGen;
  const int32_t system = System_Index(g.HKLGen_CrystSys);
  // The slider of a coupled parameter is ignored; its value follows from the free ones.
  if (!Free_Parameter(system, p)) return;
  kit::Select_Dialog(Dialog_HKLGen);
  int32_t n = 0;
  if (!kit::Get_Integer(HKLGen_Sliders[p], n)) return;
  // The position scales Base and not the present value, so successive moves do not add up and
  // position 0 brings the starting value back. With Base 5, divisor 200 and n = 20 the parameter
  // is 1.1 * 5 = 5.5; with the fine divisor 10000 it is 5.01.
  g.HKLGen_Cell[p] = (static_cast<float>(n) / g.Divisor[p] + 1.0f) * g.Base[p];
  // The field has to be written before the generation below, which takes the free parameters from
  // the fields.
  kit::Put_Real(HKLGen_Cell_Fields[p], g.HKLGen_Cell[p], "F10.3");
  if (p == 0 && system >= 3) {
    // b (and in the cubic system c) follow a, with their sliders.
    const std::size_t last = system == 6 ? 2 : 1;
    // The coupled lengths take the value of a itself instead of scaling their own Base, so they
    // stay equal to it; their sliders are moved to the same position for display.
    for (std::size_t q = 1; q <= last; ++q) {
      g.HKLGen_Cell[q] = g.HKLGen_Cell[0];
      kit::Put_Real(HKLGen_Cell_Fields[q], g.HKLGen_Cell[q], "F10.3");
      kit::Put_Integer(HKLGen_Sliders[q], n);
    }
  }
  bool err = true;
  std::string errmess;
  Generate_HKLGen_Refl(z, err, errmess);  // a failure keeps the marks of before
  Plot_Draw_Mode(z);
}

void Fine_Toggled(Zorvek_Type& z, std::size_t p) {
  HKLGen_Type& g = z.HKLGen;
  kit::Select_Dialog(Dialog_HKLGen);
  // The present value becomes the new reference and the slider returns to 0, so changing the step
  // never makes the cell jump. A parameter dragged from 5 to 5.5 goes on from 5.5.
  g.Base[p] = g.HKLGen_Cell[p];
  kit::Put_Integer(HKLGen_Sliders[p], 0);
  const bool length = p < 3;
  if (kit::Get_Check(HKLGen_Fine_Boxes[p])) {
    // One slider step is then 1/10000 of a length or 1/2000 of an angle, against 1/200 for both in
    // the coarse setting.
    g.Divisor[p] = length ? 10000.0f : 2000.0f;
    Put_Range_Labels(p, length ? "1%" : "5%");
  } else {
    g.Divisor[p] = 200.0f;
    Put_Range_Labels(p, "50%");
  }
}

// Serves both the Close button and the window's close request. The open flag is dropped and the
// tool set back to 0 before the redraw, so that the plot is drawn for the closed state.
void Close_HKLGen(Zorvek_Type& z) {
  if (kit::Dialog_Loaded(Dialog_HKLGen)) kit::Unload_Dialog(Dialog_HKLGen);
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  z.Plot.HKLGen_Open = false;
  Set_Calculation_Tool(z, 0);
  Set_Mode_single(z);
  Plot_Draw_Mode(z);
}

// Builds a real-valued field whose entry is bounded by lo and hi, in the format that
// Put_Cell_Fields also uses.
kit::Field_Resource Real_Field(int32_t id, const std::string& caption, double lo, double hi) {
  kit::Field_Resource f = kit::Field(id, Field_Kind::Real, caption);
  f.Format = "F10.3";
  f.Real_Min = lo;
  f.Real_Max = hi;
  return f;
}

}  // namespace

void Read_HKLGen_Input(Zorvek_Type& z, bool& err, std::string& errmess) {
  // Failure is preset, so that each early return below only has to supply its message.
  err = true;
  HKLGen_Type& g = z.HKLGen;
  const std::string space = orvl::Trim_Text(z.Plot.xspace);
  const bool two_theta = space == "2theta", tof = space == "TOF";
  // These spaces are accepted, but no constants are asked for: the abscissa converts to s without
  // them.
  const bool converted = space == "d-space" || space == "q-space" || space == "s-space";
  if (!two_theta && !tof && !converted) {
    errmess = "xspace not permitted for this operation";
    return;
  }
  // A reference to the first pattern itself: constants accepted below are stored there, and
  // Generate_HKLGen_Refl reads them from there.
  orvl::Diffraction_Pattern_Type& p1 = Slot_Pattern(z.Store, 1);
  if (!kit::Load_Dialog(Dialog_HKLGen_Input)) {
    errmess = "The dialog of the reflection generator cannot be loaded";
    return;
  }
  kit::Put_Text(HKLGen_Input_SpGr, orvl::Trim_Text(g.HKLGen_SpGr));
  const auto state = [](int32_t f, bool on) {
    kit::Set_Field_State(f, on ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  };
  // The present X space decides which constants can be edited; the radio buttons merely show it,
  // and the user cannot switch to the other space.
  state(HKLGen_Radio_2Theta, two_theta);
  state(HKLGen_Input_Lambda, two_theta);
  state(HKLGen_Radio_TOF, tof);
  state(HKLGen_Input_Dtt1, tof);
  state(HKLGen_Input_Dtt2, tof);
  // For a converted pattern the constants of its original scattering variable are still displayed,
  // in fields that stay disabled.
  const std::string origin = orvl::Trim_Text(p1.scat_var);
  if (two_theta) kit::Put_Radio(HKLGen_Radio_2Theta);
  if (tof) kit::Put_Radio(HKLGen_Radio_TOF);
  if (two_theta || (converted && origin == "2theta")) kit::Put_Real(HKLGen_Input_Lambda, p1.conv_const[0], "F10.5");
  if (tof || (converted && origin == "TOF")) {
    kit::Put_Real(HKLGen_Input_Dtt1, p1.conv_const[0], "F10.4");
    kit::Put_Real(HKLGen_Input_Dtt2, p1.conv_const[1], "F10.4");
  }
  if (kit::Show_Modal(Dialog_HKLGen_Input) != kit::Id_Ok) {
    kit::Unload_Dialog(Dialog_HKLGen_Input);
    errmess = "Cancelled";
    return;
  }
  kit::Select_Dialog(Dialog_HKLGen_Input);
  // The symbol is fetched while the dialog is still loaded and is tested after unloading; it is
  // cut to 30 characters.
  const std::string symbol = orvl::Strip_Text(kit::Get_Text(HKLGen_Input_SpGr)).substr(0, 30);
  if (two_theta) {
    float lambda = 0.0f;
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!kit::Get_Real(HKLGen_Input_Lambda, lambda) || !(lambda > 0.0f)) {
      kit::Unload_Dialog(Dialog_HKLGen_Input);
      errmess = "Bad wavelength";
      return;
    }
    p1.conv_const[0] = lambda;
  } else if (tof) {
    float dtt1 = 0.0f, dtt2 = 0.0f;
    const bool read = kit::Get_Real(HKLGen_Input_Dtt1, dtt1) && kit::Get_Real(HKLGen_Input_Dtt2, dtt2);
    // Without a quadratic term d is x / dtt1, which needs a positive dtt1. With a nonzero dtt2 the
    // sign of dtt1 is left open. An unreadable field is refused with the same message.
    if (!read || (std::abs(dtt2) <= 1e-20f && !(dtt1 > 0.0f))) {
      kit::Unload_Dialog(Dialog_HKLGen_Input);
      errmess = "Error: if dtt2=0 then dtt1 must be > 0";
      return;
    }
    p1.conv_const[0] = dtt1;
    p1.conv_const[1] = dtt2;
  }
  kit::Unload_Dialog(Dialog_HKLGen_Input);
  if (symbol.empty()) {
    errmess = "Empty SPGR field";
    return;
  }
  orvl::Space_Group_Type group;
  orvl::Set_SpaceGroup(symbol, group);
  // A symbol the library rejects yields an empty system text, for which System_Index gives -1, so
  // one test below covers bad symbols and unknown systems.
  g.HKLGen_CrystSys = orvl::Symmetry_Error() ? std::string() : orvl::Trim_Text(group.Crystal_System);
  if (System_Index(g.HKLGen_CrystSys) < 0) {
    errmess = "Bad SPGR, unknow CrystalSys";
    return;
  }
  // The library's own spelling of the symbol replaces what was typed, and later generations start
  // from it.
  g.HKLGen_SpGr = orvl::Trim_Text(group.HM_Symbol);
  err = false;
}

// Puts the window into its stopped state after opening, Stop or a successful Change. It is the
// counterpart of Start_Generation: Start and Change become available, while Stop, the sliders and
// the "Fine" boxes do not.
void Reset_HKLGen_Dialog(Zorvek_Type& z) {
  HKLGen_Type& g = z.HKLGen;
  kit::Select_Dialog(Dialog_HKLGen);
  kit::Set_Field_State(HKLGen_Start, kit::Field_State::Enabled);
  kit::Set_Field_State(HKLGen_Stop, kit::Field_State::Disabled);
  kit::Set_Field_State(HKLGen_Change, kit::Field_State::Enabled);
  kit::Put_Text(HKLGen_SpGr_Label, orvl::Trim_Text(g.HKLGen_SpGr));
  kit::Put_Text(HKLGen_CrystSys_Label, orvl::Trim_Text(g.HKLGen_CrystSys));
  for (std::size_t p = 0; p < 6; ++p) {
    kit::Set_Field_State(HKLGen_Sliders[p], kit::Field_State::Disabled);
    kit::Set_Field_State(HKLGen_Fine_Boxes[p], kit::Field_State::Read_Only);
  }
  const int32_t system = System_Index(g.HKLGen_CrystSys);
  if (system >= 0) {
    // The stored cell is constrained before it is shown, so the read-only fields already hold the
    // values that follow from the free ones.
    Constrain_Cell(system, g.HKLGen_Cell);
    for (std::size_t p = 0; p < 6; ++p)
      kit::Set_Field_State(HKLGen_Cell_Fields[p], Free_Parameter(system, p)
                                                      ? kit::Field_State::Enabled
                                                      : kit::Field_State::Read_Only);
  }
  Put_Cell_Fields(g);
}

void Generate_HKLGen_Refl(Zorvek_Type& z, bool& err, std::string& errmess) {
  err = true;
  errmess.clear();
  HKLGen_Type& g = z.HKLGen;
  const Plot_Limits_Type& l = z.Limits;
  const orvl::Diffraction_Pattern_Type& p1 = Slot_Pattern(z.Store, 1);
  const std::string space = orvl::Trim_Text(z.Plot.xspace);
  // The first constant has two readings, wavelength for 2theta and dtt1 for time of flight. Both
  // names are filled, and the X space decides which one enters the formulas.
  const float lambda = p1.conv_const[0], dtt1 = p1.conv_const[0], dtt2 = p1.conv_const[1];
  float s_min = 0.0f, s_max = 0.0f;
  // Time and d fall as s grows: the upper abscissa gives the lower s.
  const bool falling = space == "TOF" || space == "d-space";
  if (!S_Of_Abscissa(space, falling ? l.XmaxPlot : l.XminPlot, lambda, dtt1, dtt2, s_min) ||
      !S_Of_Abscissa(space, falling ? l.XminPlot : l.XmaxPlot, lambda, dtt1, dtt2, s_max)) {
    errmess = "xspace not permited";
    return;
  }
  // Refused when neither limit is positive; a lower limit of zero or less on its own is repaired
  // in the next step.
  if (!(s_min > 0.0f) && !(s_max > 0.0f)) {
    errmess = "Bad window limits";
    return;
  }
  // A window that begins at or near zero gets a small positive lower limit, so that the conversion
  // back to the abscissa does not divide by zero.
  if (!(s_min > 0.0001f)) s_min = 0.0002f;
  // The negated form also refuses a NaN in s_max, such as the time-of-flight root gives for a
  // negative radicand. With s_min raised to 0.0002 the product reaches 0.0001 once s_max is about
  // 0.5.
  if (!(s_max * s_min >= 0.0001f)) {
    errmess = "Error liminf*limsup < 0.0001";
    return;
  }
  const int32_t system = System_Index(g.HKLGen_CrystSys);
  // Works on a copy, so that a cell with a zero or negative parameter is refused before it reaches
  // the stored one.
  std::array<float, 6> cell = g.HKLGen_Cell;
  if (system >= 0 && kit::Dialog_Loaded(Dialog_HKLGen)) {
    kit::Select_Dialog(Dialog_HKLGen);
    // The fields count for the free parameters only; the constraint below derives the rest,
    // whatever their fields show.
    for (std::size_t p = 0; p < 6; ++p)
      if (Free_Parameter(system, p)) kit::Get_Real(HKLGen_Cell_Fields[p], cell[p]);
  }
  Constrain_Cell(system, cell);
  if (std::any_of(cell.begin(), cell.end(), [](float v) { return !(v > 0.0f); })) {
    errmess = "Wrong cell parameters";
    return;
  }
  g.HKLGen_Cell = cell;
  orvl::Space_Group_Type group;
  // The group is built anew from its symbol on every call, since the state keeps the texts and not
  // the operators.
  orvl::Set_SpaceGroup(orvl::Trim_Text(g.HKLGen_SpGr), group);
  g.HKLGen_CrystSys = orvl::Trim_Text(group.Crystal_System);
  orvl::Cell_Type metrics;
  orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, metrics);
  // Both libraries report through error flags, so these must be read before the metrics or the
  // group are used. A group without operators is refused as well.
  if (orvl::Cell_Error() || orvl::Symmetry_Error() || group.Multiplicity < 1) {
    errmess = "Wrong cell parameters";
    return;
  }
  // The estimate is taken a little beyond s_max, and at least 16 places are reserved, which leaves
  // room in small cells where few reflections are expected.
  int32_t size = std::max(orvl::Estimate_Num_Refl(s_max + 0.2f, metrics.Dir_Vol, std::nullopt, group.Multiplicity), 16);
  std::vector<orvl::Hkl_Refl_Short_Type> list;
  int32_t n = 0;
  // The estimate sizes the list; a list it cannot hold is generated again in a larger one
  // rather than cut.
  for (int32_t attempt = 0; attempt < 8; ++attempt) {
    list.assign(static_cast<std::size_t>(size), {});
    bool complete = true;
    orvl::Gen_Hkl_Arrays(metrics, group, true, s_min, s_max, "s", n, list, false, &complete);
    if (complete) break;
    // The size doubles after each incomplete attempt: a list starting at 16 would have 2048 places
    // in the eighth and last one.
    size *= 2;
  }
  std::vector<HKLGen_Refl_Type>& out = z.Plot.HKLGen_Refl;
  out.assign(static_cast<std::size_t>(std::max(n, 0)), {});
  // The search range is limited by both the declared point count and the stored abscissas, so a
  // count that is too large or negative cannot lead outside the vector.
  const std::span<const float> x1(p1.x.data(), std::min(p1.x.size(), static_cast<std::size_t>(std::max(p1.npts, 0))));
  const int32_t npts = static_cast<int32_t>(x1.size());
  for (int32_t i = 0; i < n; ++i) {
    const orvl::Hkl_Refl_Short_Type& r = list[static_cast<std::size_t>(i)];
    HKLGen_Refl_Type& e = out[static_cast<std::size_t>(i)];
    // Each index is preceded by a blank, so that (1, 0, -2) becomes " 1 0 -2".
    e.label = " " + Index_Text(r.H[0]) + " " + Index_Text(r.H[1]) + " " + Index_Text(r.H[2]);
    e.x = Abscissa_Of_S(space, r.S, lambda, dtt1, dtt2);
    // The position counts from 1, hence the j - 1 below. A mark that falls on no stored point gets
    // a top of 0.
    const int32_t j = orvl::Locate_In_Sorted(x1, npts, e.x);
    e.top = j >= 1 && static_cast<std::size_t>(j) <= p1.y.size() ? p1.y[static_cast<std::size_t>(j - 1)] : 0.0f;
  }
  // The count is written together with the list at the very end. The refusals above return before
  // either is touched, which is how Slider_Moved keeps the earlier marks after a failure.
  z.Plot.HKLGen_NRefl = n;
  err = false;
}

void Ihand_WinHKLGen(Zorvek_Type& z, const kit::Message_Type& m) {
  // Messages that still arrive after the window has been unloaded are dropped.
  if (!kit::Dialog_Loaded(Dialog_HKLGen)) return;
  if (m.Kind == kit::Message_Kind::Close_Request) {
    Close_HKLGen(z);
    return;
  }
  if (m.Kind == kit::Message_Kind::Push_Button) {
    switch (m.Value) {
      case HKLGen_Close: Close_HKLGen(z); return;
      case HKLGen_Start: Start_Generation(z); return;
      case HKLGen_Stop:
        Reset_HKLGen_Dialog(z);
        kit::Set_Report(kit::Report_Kind::Field_Change, false);
        Plot_Draw_Mode(z);
        return;
      case HKLGen_Change: {
        bool err = true;
        std::string errmess;
        // The button is enabled in the stopped state only. A refused or cancelled input leaves the
        // window as it was, while an accepted one resets it to show the new group and its
        // constraints.
        Read_HKLGen_Input(z, err, errmess);
        if (err)
          Show_Refusal(errmess);
        else
          Reset_HKLGen_Dialog(z);
        return;
      }
      default: return;
    }
  }
  // Field-change messages carry two field numbers; those in which they differ are ignored, and the
  // rest are matched against the sliders and "Fine" boxes.
  if (m.Kind != kit::Message_Kind::Field_Changed || m.Value != m.Value2) return;
  for (std::size_t p = 0; p < 6; ++p) {
    if (m.Value == HKLGen_Sliders[p]) return Slider_Moved(z, p);
    if (m.Value == HKLGen_Fine_Boxes[p]) return Fine_Toggled(z, p);
  }
}

void Open_HKLGen(Zorvek_Type& z) {
  bool err = true;
  std::string errmess;
  Read_HKLGen_Input(z, err, errmess);
  if (err) {
    Show_Refusal(errmess);
    return;
  }
  // A window that is already open is kept, so its marks, slider positions and divisors are not
  // reset here.
  if (z.Plot.HKLGen_Open) return;
  HKLGen_Type& g = z.HKLGen;
  z.Plot.HKLGen_NRefl = 0;
  z.Plot.HKLGen_Refl.clear();
  Set_Calculation_Tool(z, 4);
  if (!kit::Load_Dialog(Dialog_HKLGen)) return;
  // The generator's state outlives the window, so divisors left from an earlier session are set
  // back to the coarse step to agree with the unticked boxes.
  for (std::size_t p = 0; p < 6; ++p) {
    Put_Range_Labels(p, "50%");
    kit::Put_Check(HKLGen_Fine_Boxes[p], false);
    g.Divisor[p] = 200.0f;
  }
  Reset_HKLGen_Dialog(z);
  Put_Cell_Fields(g);
  kit::Show_Dialog(Dialog_HKLGen, kit::Show_Mode::Modeless);
  // The flag is raised last, so a dialog that failed to load is not taken for an open one;
  // Close_HKLGen lowers it again.
  z.Plot.HKLGen_Open = true;
}

std::vector<kit::Dialog_Resource> HKLGen_Dialog_Resources() {
  kit::Dialog_Resource w{Dialog_HKLGen, "HKL Gen", 560, 420, {}};
  w.Fields.push_back(kit::Placed(kit::Field(1071, Field_Kind::Label, "Space group :"), 1, 1));
  w.Fields.push_back(kit::Placed(kit::Field(HKLGen_SpGr_Label, Field_Kind::Label, "---"), 1, 2, 1, 2));
  w.Fields.push_back(kit::Placed(kit::Field(HKLGen_Change, Field_Kind::Push_Button, "Change"), 1, 5));
  w.Fields.push_back(kit::Placed(kit::Field(1072, Field_Kind::Label, "Crystal system :"), 2, 1));
  w.Fields.push_back(kit::Placed(kit::Field(HKLGen_CrystSys_Label, Field_Kind::Label, "---"), 2, 2, 1, 2));
  w.Fields.push_back(kit::Placed(kit::Field(1055, Field_Kind::Group_Box, "Cell parameters"), 3, 1, 7, 6));
  const std::array<const char*, 6> names{"a", "b", "c", "alpha", "beta", "gamma"};
  w.Fields.push_back(kit::Inside(1055, kit::Placed(kit::Field(1073, Field_Kind::Label, "Fine"), 1, 6)));
  for (std::size_t p = 0; p < 6; ++p) {
    // Row 1 of the group box holds the "Fine" heading, so a stands in row 2 and gamma in row 7.
    const int32_t row = static_cast<int32_t>(p) + 2;
    const bool length = p < 3;
    w.Fields.push_back(kit::Inside(
        1055, kit::Placed(Real_Field(HKLGen_Cell_Fields[p], names[p], length ? 0.00001 : 0.0, length ? 1000.0 : 180.0),
                          row, 1)));
    // The range texts given here are placeholders that Open_HKLGen overwrites before the window is
    // shown.
    w.Fields.push_back(kit::Inside(1055, kit::Placed(kit::Field(HKLGen_Left_Labels[p], Field_Kind::Label, "-40%"), row, 2)));
    kit::Field_Resource slider = kit::Field(HKLGen_Sliders[p], Field_Kind::Track_Bar, "0");
    slider.Min = -40;
    slider.Max = 40;
    w.Fields.push_back(kit::Inside(1055, kit::Placed(slider, row, 3)));
    w.Fields.push_back(kit::Inside(1055, kit::Placed(kit::Field(HKLGen_Right_Labels[p], Field_Kind::Label, "+40%"), row, 4)));
    w.Fields.push_back(kit::Inside(1055, kit::Placed(kit::Field(HKLGen_Fine_Boxes[p], Field_Kind::Check, ""), row, 6)));
  }
  w.Fields.push_back(kit::Field(HKLGen_Start, Field_Kind::Push_Button, "Start HKL Gen"));
  w.Fields.push_back(kit::Field(HKLGen_Stop, Field_Kind::Push_Button, "Stop HKL Gen"));
  w.Fields.push_back(kit::Field(HKLGen_Close, Field_Kind::Push_Button, "Close"));

  kit::Dialog_Resource in{Dialog_HKLGen_Input, "HKL Gen", 380, 260, {}};
  in.Fields.push_back(kit::Field(HKLGen_Input_SpGr, Field_Kind::Text, "Sp. group"));
  in.Fields.push_back(kit::Field(1001, Field_Kind::Group_Box, "X space"));
  for (const auto& [id, caption] : {std::pair{HKLGen_Radio_2Theta, "2theta"}, std::pair{HKLGen_Radio_TOF, "TOF"}}) {
    in.Fields.push_back(kit::Inside(1001, kit::Field(id, Field_Kind::Radio, caption)));
    // Both radio buttons share one group, so that selecting one clears the other.
    in.Fields.back().Group = 1;
  }
  for (const auto& [id, caption] : {std::pair{HKLGen_Input_Lambda, ": Wavelength"},
                                    std::pair{HKLGen_Input_Dtt1, ": dtt1"}, std::pair{HKLGen_Input_Dtt2, ": dtt2"}}) {
    kit::Field_Resource f = kit::Field(id, Field_Kind::Real, caption);
    f.Format = "F10.4";
    in.Fields.push_back(f);
  }
  in.Fields.push_back(kit::Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  in.Fields.push_back(kit::Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return {w, in};
}

}  // namespace zv
