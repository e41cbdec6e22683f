// global_results.cpp
// The global parameters of a pattern after a cycle: the shifts of its 400 slots, refined
// wavelengths copied into the pattern, the microabsorption guards, and the listing of the
// zero point, wavelength, microabsorption and calibration constants; the background and
// the Laue sections follow through their own routines.
#include <initializer_list>
#include <string>
#include <string_view>

#include "library/text/file_units.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/global_sections.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// Returns the slot in the model itself, not a copy, so an assignment through the result changes
// the model. Slot numbers k start at 1.
Param_Slot_Type& G(Model_Type& model, std::int32_t k, std::int32_t p) { return model.GLOBAL_PARAMS(k, p); }

// Moves each global slot of pattern p by its relaxed shift (factor R_gl) and keeps the shift and
// standard deviation in w under the slot's own number. The guards later subtract w.Shift to undo a
// step, and the listings read w beside the values already moved.
void Shift_Slots(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                 std::int32_t p, Global_Work_Type& w, std::int32_t& n, Recorded_Flags& recorded) {
  for (std::int32_t k = 1; k <= NGL; ++k) {
    const Shift_Carrier_Type s = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Global, k, p});
    const Shift_Sigma_Type moved = Shift_Carrier(model, lsq, cycle, codes, s, model.RUN_ITEMS.R_gl, n, recorded);
    w.Shift[k] = moved.Shift;
    w.Sigma[k] = moved.Sigma;
  }
}

// Only a refined slot (Number not 0) with a positive value reaches the pattern; otherwise the
// pattern keeps the numbers it has. A refined wavelength is written to both Lambda1 and Lambda2,
// so a slot value of 1.5 leaves both at 1.5.
void Copy_Wavelengths(Model_Type& model, std::int32_t p) {
  auto& it = model.Pattern_Data_Set(p).Items;
  const auto& lambda = G(model, Global_Slot::Lambda, p);
  if (lambda.Number != 0 && lambda.Value > 0.0f) it.Lambda1 = it.Lambda2 = lambda.Value;
  const auto& ratio = G(model, Global_Slot::Ratio, p);
  if (ratio.Number != 0 && ratio.Value > 0.0f) it.Lambda_Weight[1] = ratio.Value;
}

// The one test for whether a pattern uses the microabsorption slots. It decides the guards and
// their table in the listing as well as the lines in the summary and the record file, so these
// stay in agreement.
bool Microabsorption(const Model_Type& model, std::int32_t p) {
  const std::int32_t more = model.Pattern_Data_Set(p).Items.MORE;
  return more == 1 || more == 3;
}

/// Puts slot k back to its value before the shift and halves its multiplier; the slot stays
/// there, out of the normal equations, while the solved shift would carry it out of its
/// range again (P0 lies in [0, 1], the other two are not negative).
void Back_To_Previous(Model_Type& model, Cycle_State_Type& cycle, Codes_State_Type& codes, std::int32_t p, std::int32_t k, const Global_Work_Type& w) {
  // The subtraction relies on w.Shift being the step that was just added to this slot. Since w is
  // not changed, the listing still shows the rejected shift and its deviation beside the restored
  // value.
  auto& s = G(model, k, p);
  s.Value -= w.Shift[k];
  s.Code *= 0.5f;
  Hold_Carrier(model, cycle, codes, {Refined_Slot_Type::Table::Global, k, p}, model.RUN_ITEMS.R_gl, 0.0f,
               k == Global_Slot::P0 ? 1.0f : Unbounded);
}

// Runs after the slots were shifted and before the summary is written, so that the summary and the
// records show restored values. The checks and their warnings in .out do not depend on `listed`;
// only the table at the end does.
void Microabsorption_Guards(Model_Type& model, Cycle_State_Type& cycle, const Messages_Type& messages,
                            Codes_State_Type& codes, std::int32_t p, const Global_Work_Type& w, bool listed) {
  // Only P0 has an upper limit, and exactly 1 is accepted. Example: 0.95 with a shift of 0.10
  // gives 1.05, which is above 1, so P0 goes back to 0.95 while the table still lists the shift
  // 0.10.
  if (G(model, Global_Slot::P0, p).Value > 1.0f) {
    Back_To_Previous(model, cycle, codes, p, Global_Slot::P0, w);
    WRITE_MESSAGE(messages, " Warning! Microabsorption parameter P0 > 1, fixed to previous value !");
    orvl::Unit_Write(Out_Unit, "(/,A,/,A)", " ----> Warning! Microabsorption parameter P0 >1 !",
                     "       Program is fixing P0 to previous value (s.d. unreliable)");
  }
  for (std::int32_t k : {Global_Slot::P0, Global_Slot::Cp, Global_Slot::Tau}) {
    // Zero is an accepted value; only a strictly negative one is put back.
    if (!(G(model, k, p).Value < 0.0f)) continue;
    Back_To_Previous(model, cycle, codes, p, k, w);
    WRITE_MESSAGE(messages, " Warning! Some microabsorption parameter < 0");
    WRITE_MESSAGE(messages, " Program is fixing such parameters to previous values! ");
    orvl::Unit_Write(Out_Unit, "(/,A,/,A)", " ----> Warning! Some microabsorption parameter is negative!",
                     "    Program is fixing such parameters to previous values (s.d. unreliables)");
    break;
  }
  if (!listed) return;
  orvl::Unit_Write(Out_Unit, "(/,A)", " => Microabsorption parameters ==> ");
  // Walks the slot numbers from P0 up to Tau, so the table depends on P0, Cp and Tau being
  // numbered in a row.
  for (std::int32_t k = Global_Slot::P0; k <= Global_Slot::Tau; ++k)
    orvl::Unit_Write(Out_Unit, "(TR1,3F12.5)", G(model, k, p).Value, w.Shift[k], w.Sigma[k]);
  orvl::Write_Record(Out_Unit, "");
}

// Lists value, shift and deviation. The zero point is listed whether refined or not, the
// wavelength and the ratio only when their slots are refined.
void Calibration_Out(Model_Type& model, std::int32_t p, const Global_Work_Type& w) {
  const auto v = [&](std::int32_t k) { return G(model, k, p).Value; };
  orvl::Unit_Write(Out_Unit, "(/,A,3F10.4)", " => Zero-point: ", v(Global_Slot::Zero), w.Shift[Global_Slot::Zero],
                   w.Sigma[Global_Slot::Zero]);
  if (G(model, Global_Slot::Lambda, p).Number != 0)
    orvl::Unit_Write(Out_Unit, "(A,3F10.6)", " => Refined wavelength: ", v(Global_Slot::Lambda),
                     w.Shift[Global_Slot::Lambda], w.Sigma[Global_Slot::Lambda]);
  if (G(model, Global_Slot::Ratio, p).Number != 0)
    orvl::Unit_Write(Out_Unit, "(A,3F10.6)", " => Refined ratio(Lamba2/Lambda1): ", v(Global_Slot::Ratio),
                     w.Shift[Global_Slot::Ratio], w.Sigma[Global_Slot::Ratio]);
}

// Called in the final cycle only. The lines give value and deviation without the shift, first for
// .sum and then, when the run keeps a record file, for .rpa.
void Calibration_Sum(Model_Type& model, std::int32_t p, const Global_Work_Type& w) {
  const auto v = [&](std::int32_t k) { return G(model, k, p).Value; };
  const bool lambda = G(model, Global_Slot::Lambda, p).Number != 0;
  orvl::Unit_Write(Sum_Unit, "(/,A,2F10.4)", " => Zero-point: ", v(Global_Slot::Zero), w.Sigma[Global_Slot::Zero]);
  if (lambda)
    orvl::Unit_Write(Sum_Unit, "(A,2F10.6)", " => Refined wavelength: ", v(Global_Slot::Lambda),
                     w.Sigma[Global_Slot::Lambda]);
  if (G(model, Global_Slot::Ratio, p).Number != 0)
    orvl::Unit_Write(Sum_Unit, "(A,2F10.6)", " => Refined ratio(Lamba2/Lambda1): ", v(Global_Slot::Ratio),
                     w.Sigma[Global_Slot::Ratio]);
  const bool micro = Microabsorption(model, p);
  if (micro) {
    orvl::Unit_Write(Sum_Unit, "(/,A)", " => Microabsorption parameters ==> ");
    for (std::int32_t k = Global_Slot::P0; k <= Global_Slot::Tau; ++k)
      orvl::Unit_Write(Sum_Unit, "(TR29,2F12.5)", v(k), w.Sigma[k]);
    orvl::Write_Record(Sum_Unit, "");
  }
  // Everything below belongs to the record file; the summary is complete at this point.
  if (!Writes_Record_File(model.RUN_ITEMS.Rpa)) return;
  orvl::Unit_Write(Rpa_Unit, "(A,2F10.5)", "ZERO ", v(Global_Slot::Zero), w.Sigma[Global_Slot::Zero]);
  if (lambda) orvl::Unit_Write(Rpa_Unit, "(A,2F10.5)", "LAMB ", v(Global_Slot::Lambda), w.Sigma[Global_Slot::Lambda]);
  // Value and deviation alternate, in the order P0, Cp, Tau.
  if (micro)
    orvl::Unit_Write(Rpa_Unit, "(A,6F10.5)", "MICR ", v(Global_Slot::P0), w.Sigma[Global_Slot::P0], v(Global_Slot::Cp),
                     w.Sigma[Global_Slot::Cp], v(Global_Slot::Tau), w.Sigma[Global_Slot::Tau]);
}

/// Lines of slots first .. first + texts - 1 with their texts: (v, d, s) in .out, (v, s) in
/// .sum, the first line of each after an empty line when `gap`.
void Constant_Lines(Model_Type& model, std::int32_t p, const Global_Work_Type& w, std::int32_t first,
                    std::initializer_list<std::string_view> texts, const char* out_field, const char* sum_field,
                    bool gap, bool listed, bool final) {
  // k advances with the texts, so their order must follow the slot numbers: two texts starting at
  // slot `first` label slots first and first + 1.
  std::int32_t k = first;
  for (std::string_view t : texts) {
    const bool lead = gap && k == first;
    // The format is put together from this head and the field: "3F10.2" becomes "(/,A,3F10.2)" for
    // a leading line with a gap and "(A,3F10.2)" for the others.
    const std::string head = lead ? "(/,A," : "(A,";
    if (listed) orvl::Unit_Write(Out_Unit, head + out_field + ")", t, G(model, k, p).Value, w.Shift[k], w.Sigma[k]);
    if (final) orvl::Unit_Write(Sum_Unit, head + sum_field + ")", t, G(model, k, p).Value, w.Sigma[k]);
    ++k;
  }
}

// Besides listing, this refreshes the total constants of time-of-flight and energy patterns. It
// therefore has to run in every cycle, after the shifts, even when `listed` and `final` are both
// false.
void Calibration_By_Unit(Model_Type& model, std::int32_t p, const Global_Work_Type& w, bool listed, bool final) {
  auto& it = model.Pattern_Data_Set(p).Items;
  const auto v = [&](std::int32_t k) { return G(model, k, p).Value; };
  if (it.Uni == X_Unit::Time_Of_Flight) {
    Constant_Lines(model, p, w, Global_Slot::Dtt1,
                   {" => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):", " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):"}, "3F10.2",
                   "2F10.2", true, listed, final);
    // The slot holds a correction to the constant of the IRF: a slot value of 5 on an IRF value of
    // 7000 gives a total of 7005. The sum is formed anew from both parts, so repeated calls do not
    // accumulate.
    it.Dtt1_Total = v(Global_Slot::Dtt1) + it.IRF_Dtt1;
    it.Dtt2_Total = v(Global_Slot::Dtt2) + it.IRF_Dtt2;
    // For other peak shapes the thermal slots are neither listed nor added into totals.
    if (it.Npr != Peak_Shape::Back_To_Back_Crossover) return;
    // Five texts cover the five consecutive slots from Zerot on. Of these, only Dtt1t and Dtt2t
    // have totals to refresh below.
    Constant_Lines(model, p, w, Global_Slot::Zerot,
                   {" => T.O.F.- Zero-Thermal component      :", " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):",
                    " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):", " => T.O.F.- X-cross-over (in 1/dsp)     :",
                    " => T.O.F.- Width of cross-over in  dsp :"},
                   "3F10.4", "2F10.4", false, listed, final);
    it.Dtt1t_Total = v(Global_Slot::Dtt1t) + it.IRF_Dtt1t;
    it.Dtt2t_Total = v(Global_Slot::Dtt2t) + it.IRF_Dtt2t;
  } else if (it.Uni == X_Unit::Energy) {
    // An energy pattern uses the same two slots and the same total fields as time of flight, with
    // its own labels and more decimals.
    Constant_Lines(model, p, w, Global_Slot::Dtt1,
                   {" => Energy-StE1 (       Eo=StE1*s       ):", " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):"},
                   "3F12.5", "2F12.5", true, listed, final);
    it.Dtt1_Total = v(Global_Slot::Dtt1) + it.IRF_Dtt1;
    it.Dtt2_Total = v(Global_Slot::Dtt2) + it.IRF_Dtt2;
  } else {
    // Reached for units other than time of flight and energy; Laue patterns have returned in the
    // caller. The label of the cosine term depends on the radiation, while the slot and its value
    // are the same in both cases.
    const char* first = model.NEUTRON_LIKE(p) ? " => Cos(2theta)-shift parameter : " : " => Cos( theta)-shift parameter : ";
    if (listed) {
      orvl::Unit_Write(Out_Unit, "(/,A,3F8.4)", first, v(Global_Slot::SyCos), w.Shift[Global_Slot::SyCos],
                       w.Sigma[Global_Slot::SyCos]);
      orvl::Unit_Write(Out_Unit, "(A,3F8.4)", " => Sin(2theta)-shift parameter : ", v(Global_Slot::SySin),
                       w.Shift[Global_Slot::SySin], w.Sigma[Global_Slot::SySin]);
    }
    if (final) {
      orvl::Unit_Write(Sum_Unit, "(A,2F8.4)", first, v(Global_Slot::SyCos), w.Sigma[Global_Slot::SyCos]);
      orvl::Unit_Write(Sum_Unit, "(A,2F8.4)", " => Sin(2theta)-shift parameter : ", v(Global_Slot::SySin),
                       w.Sigma[Global_Slot::SySin]);
    }
  }
}

}  // namespace

void GLOBAL_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                    Codes_State_Type& codes, std::int32_t pattern, std::int32_t& n, bool listed, bool final,
                    Recorded_Flags& recorded) {
  Global_Work_Type w;
  // Has to come first: it fills w and moves the values that every later step copies, guards or
  // lists.
  Shift_Slots(model, lsq, cycle, codes, pattern, w, n, recorded);
  if (listed) orvl::Unit_Write(Out_Unit, "(/,A,I3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", pattern);
  if (final) orvl::Unit_Write(Sum_Unit, "(/,A,I3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", pattern);
  // The slots have taken their shifts by now, but a Laue pattern skips the wavelength copy, the
  // guards, the background and the calibration below.
  if (model.Pattern_Data_Set(pattern).Items.Uni == X_Unit::Laue) {
    // Slots 9 and 13 of a Laue pattern are coefficients, not a wavelength and a ratio.
    Laue_Sections(model, pattern, w, listed, final);
    return;
  }
  Copy_Wavelengths(model, pattern);
  if (listed) Calibration_Out(model, pattern, w);
  // Stands between the two calibration listings: its table follows the zero point in .out, and the
  // summary after it must read the values the guards have restored.
  if (Microabsorption(model, pattern)) Microabsorption_Guards(model, cycle, messages, codes, pattern, w, listed);
  if (final) Calibration_Sum(model, pattern, w);
  Background_Sections(model, cycle, codes, pattern, w, listed, final);
  // Called without a test on the flags because the totals are needed in unlisted cycles too.
  Calibration_By_Unit(model, pattern, w, listed, final);
}

}  // namespace ks
