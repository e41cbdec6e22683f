// pattern_range.cpp
// The abscissa of a powder pattern in the listing: its range and number of points, the
// coefficients that turn d-spacings into times of flight or energies, and the
// microabsorption parameters.
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/setup/pattern_range.hpp"
#include "refinement/setup/run_listing_lines.hpp"

namespace ks {

namespace {

/// A text followed by the value of a global slot and its refinement code.
std::string Slot_Line(const Model_Type& model, std::string_view text, std::int32_t slot, std::int32_t p) {
  // Value and code share one line in fixed fields of 12 and 8 characters. A value of 2.5 with code
  // 21 ends the line as "     2.50000   21.00", so lines whose texts have equal length keep their
  // columns aligned.
  const Param_Slot_Type& s = model.GLOBAL_PARAMS(slot, p);
  return orvl::Fortran_Write("(a,f12.5,f8.2)", text, s.Value, s.Code);
}

}  // namespace

// The unit of the abscissa selects the wording and the field widths. Times of flight get f12.4,
// which has room for seven digits before the point, against five in the f10.4 of energies and
// angles. The last branch takes every unit that is neither time of flight nor energy, and it alone
// prints the step.
void LIST_PATTERN_RANGE(const Model_Type& model, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  if (it.Uni == X_Unit::Time_Of_Flight) {
    Setup_Summary_First(" ==> T.O.F. range, and number of points:");
    Setup_Summary_First(orvl::Fortran_Write("(a,f12.4,a,f12.4,a,i7)", "    TOFmin: ", it.Thmin, "  TOFmax: ", it.Thmax,
                                            "    No. of points: ", it.NPTS));
  } else if (it.Uni == X_Unit::Energy) {
    Setup_Summary_First(" ==> Energy range, and number of points:");
    Setup_Summary_First(orvl::Fortran_Write("(a,f10.4,a,f10.4,a,i7)", "   Emin: ", it.Thmin, "  Emax: ", it.Thmax,
                                            "    No. of points: ", it.NPTS));
  } else {
    Setup_Summary_First(" ==> Angular range, step and number of points:");
    Setup_Summary_First(orvl::Fortran_Write("(a,f10.4,a,f10.4,a,f10.6,a,i7)", "     2Thmin: ", it.Thmin, "  2Thmax: ",
                                            it.Thmax, "  Step: ", it.Step, "  No. of points: ", it.NPTS));
  }
}

// A pattern whose unit is neither energy nor time of flight has no d-spacing conversion to list,
// so it passes both branches and prints nothing.
void LIST_CONVERSION_COEFFICIENTS(const Model_Type& model, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  // Formatted ahead of the branches because both of them end a line with this same angle.
  const std::string angle = orvl::Fortran_Write("(f12.5)", it.Bank_Angle);
  if (it.Uni == X_Unit::Energy) {
    Setup_List_Line(Slot_Line(model, " =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ", Global_Slot::Dtt1, p));
    Setup_List_Line(Slot_Line(model, " =>    s=1/d to Energy(Kev) coefficient dtt2 and code: ", Global_Slot::Dtt2, p));
    Setup_List_Line(" => X-rays Energy Dispersive 2theta detector angle: " + angle);
  } else if (it.Uni == X_Unit::Time_Of_Flight) {
    Setup_List_Line(Slot_Line(model, " => D-spacing to T.O.F. coefficient dtt1 and code: ", Global_Slot::Dtt1, p));
    Setup_List_Line(Slot_Line(model, " => D-spacing to T.O.F. coefficient dtt2 and code: ", Global_Slot::Dtt2, p));
    Setup_List_Line(" => T.O.F. 2theta average detector angle      : " + angle);
    // The five slots below are listed for this one peak shape only. Other time-of-flight shapes
    // stop here, after dtt1, dtt2 and the angle.
    if (it.Npr != Peak_Shape::Back_To_Back_Crossover) return;
    Setup_List_Line(Slot_Line(model, " => T.O.F. Zero for Thermal spectrum and code : ", Global_Slot::Zerot, p));
    Setup_List_Line(Slot_Line(model, " => D-spacing to T.O.F. coefficient 1 and code: ", Global_Slot::Dtt1t, p));
    Setup_List_Line(Slot_Line(model, " => D-spacing to T.O.F. coefficient 2 and code: ", Global_Slot::Dtt2t, p));
    Setup_List_Line(Slot_Line(model, " => Cross-over position in s=1/d      and code: ", Global_Slot::X_Cross, p));
    Setup_List_Line(Slot_Line(model, " => Width of the cross-over region    and code: ", Global_Slot::Width, p));
  }
}

void LIST_MICROABSORPTION(const Model_Type& model, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  // Both tests must pass before anything is printed: MORE has to be 1 or 3, and the geometry given
  // by Ilo has to be a low-angle one.
  if (it.MORE != 1 && it.MORE != 3) return;
  if (!Has_Low_Angle_Geometry(it.Ilo)) return;
  // This heading goes to the summary unit alone, while the parameter values below go through
  // Setup_List_Line.
  Setup_Write_Line(SETUP_SUMMARY_UNIT, " => Microabsorption is refined");
  const auto& p0 = model.GLOBAL_PARAMS(Global_Slot::P0, p);
  const auto& cp = model.GLOBAL_PARAMS(Global_Slot::Cp, p);
  const auto& tau = model.GLOBAL_PARAMS(Global_Slot::Tau, p);
  // The group (f10.5,f8.2) is repeated three times, so the arguments must alternate value and code
  // in the order P0, Cp, Tau. Swapping two of them would still print, but under the wrong name.
  Setup_List_Line(orvl::Fortran_Write("(a,3(f10.5,f8.2))", " => Microabsorption parameters P0,Cp,Tau: ", p0.Value,
                                      p0.Code, cp.Value, cp.Code, tau.Value, tau.Code));
}

}  // namespace ks
