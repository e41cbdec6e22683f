// run_control.cpp
// The run-control listing: output options, data format, radiation and instrument lines,
// cycles, relaxation factors, background points and excluded regions, and the scattering
// data supplied for each pattern, which are prepared here into the pattern's species slots.
#include <algorithm>
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/setup/run_conditions.hpp"
#include "refinement/setup/run_control.hpp"
#include "refinement/setup/run_listing_lines.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

namespace {

// Tells only whether the pattern holds profile data; whether the run is a profile job is tested
// separately where it matters.
bool Powder_Pattern(const Model_Type& model, std::int32_t p) { return !model.INTEGRATED_DATA(p); }

void Output_Options(const Model_Type& model, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  if (it.Ipr != Intensity_Output::None) Setup_List_Line(" => Output Obs and Calc intensities on last cycle");
  List_Plot_Output(model, p);
  if (Writes_Profile_File(it.Prf)) Setup_List_Line(" => Generate file *.PRF for plot");
  if (it.Ioc != Reflection_Output::None) Setup_List_Line(" => Output Integrated Intensities");
  if (it.Ls1 != 0) Setup_List_Line(" => Print reflection list");
}

// Returns null in two different cases: for known readers that have no line, and for codes outside
// the enumerators. The caller separates them with Is_Known_Data_Format and appends the pattern
// number to the text.
const char* Data_Format_Text(Data_Format ins) {
  using F = Data_Format;
  switch (ins) {
    case F::Free: return " => Data supplied in free format for pattern:";
    case F::Abrel: return " => Data in Abrel,Cadro (Velduin) format for pattern:";
    case F::Belsk: return " => Data in Belsk(Velduin) format, Step=0.2 in 2theta for pattern:";
    case F::Multidetector: return " => Data in Belsk,Dovex format for pattern:";
    case F::Synchrotron:
    case F::Synchrotron_Blocks: return " => Data in BNBL(Synchrotron) format for pattern:";
    case F::Two_Axis: return " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:";
    case F::Numor_Summed: return " => Data in Abrel,Cadro format as prepared by Abrel(Cadro)SUM for pattern:";
    case F::Numor_Triplets: return " => Data in Eskor,Faltin format for pattern:";
    case F::Intensity_Sigma_Blocks: return " => Data in DMC format at Wurenlingen for pattern:";
    case F::Uxd: return " => UXD data from Socabim Eva-2 Software for pattern:";
    case F::Xy_Sigma: return " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:";
    case F::Variable_Time:
    case F::Variable_Time_Normalised: return " => Variable time data collection (format as LHPM) for pattern:";
    case F::Gsas: return " => Data read from GSAS file for pattern:";
    // The set-up lists no line of its own for these readers.
    case F::Panalytical:
    case F::Isis_Banks:
    case F::Isis_Banks_Alt: return nullptr;
  }
  // Reached only by a value that matches no enumerator above, since the switch has no default.
  return nullptr;
}

/// Wavelengths, monochromator, asymmetry limit and absorption of a 2theta pattern.
void Radiation_Lines(const Pattern_Items_Type& it) {
  Setup_Both_Lines(orvl::Fortran_Write("(a,2f8.5)", " => Wavelengths: ", it.Lambda1, it.Lambda2));
  Setup_List_Line(orvl::Fortran_Write("(a,f8.4)", " => Alpha2/Alpha1 ratio: ", it.Lambda_Weight[1]));
  if (it.Ratio_Sign == 1) Setup_List_Line(" => Different U,V,W parameters for Lambda(2) will be read");
  Setup_Both_Lines(orvl::Fortran_Write("(a,f8.4)", " => Cos(Monochromator angle)= ", it.Cthm));
  if (it.Ins == Data_Format::Synchrotron) Setup_Both_Lines(orvl::Fortran_Write("(a,f8.4)", " => Polarization= ", it.Rpolarz));
  Setup_List_Line(
      orvl::Fortran_Write("(a,f8.3,a)", " => Asymmetry correction for angles lower than ", it.AsyLim, " degrees"));
  Setup_Both_Lines(orvl::Fortran_Write("(a,2f8.4)", " => Absorption correction (AC), muR-eff = ", it.muR[0], it.muR[1]));
  // A first muR value of 1.0e-6 or less counts as no absorption, so no correction formula is named
  // even if Iabscor holds a code.
  if (it.muR[0] <= 1.0e-6f) return;
  // Only codes 1, 2 and 4 have a text; with another code the muR values stand alone in the
  // listing.
  switch (it.Iabscor) {
    case 1: Setup_Both_Lines(" => AC : Transmission geometry (STOE)"); break;
    case 2: Setup_Both_Lines(" => AC : Cylinder Debye-Scherrer (Hewat formula)"); break;
    case 4: Setup_Both_Lines(" => AC : Cylinder Debye-Scherrer (Lobanov & Alte da Veiga formula)"); break;
    default: break;
  }
}

// Not a pure listing step: for a run with one phase it stores Ls3 = 0 in the model, so code that
// reads the item later finds the merged list switched off too.
void Data_Format_And_Instrument(Model_Type& model, std::int32_t p) {
  Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  // A null text for a known reader lists nothing. For an unknown code one line goes to the
  // summary, and this method carries on with the remaining lines.
  if (const char* text = Data_Format_Text(it.Ins))
    Setup_Both_Lines(orvl::Fortran_Write("(a,i3)", text, p));
  else if (!Is_Known_Data_Format(it.Ins))  // the readers with no line of their own read valid codes
    Setup_Write_Line(SETUP_SUMMARY_UNIT, orvl::Fortran_Write("(a,i3)", " => Invalid instr parameter for pattern:", p));
  // One phase has no merged list of several phases to print.
  if (model.NPHASE == 1) it.Ls3 = 0;
  if (it.Ls3 != 0) Setup_List_Line(" => Print merged reflection list");
  if (it.Ls2 == Cycle_Output::Corrected_Points) Setup_List_Line(" => Print corrected data");
  if (Plots_Each_Cycle(it.Ls2)) Setup_List_Line(" => Plot pattern at each cycle");
  if (it.Ana == Refinement_Analysis::At_End) Setup_Write_Line(SETUP_SUMMARY_UNIT, " => Analysis of refinement at the end");
  // The comparison rests on the order of the X_Unit enumerators: a new abscissa placed before
  // Time_Of_Flight would be given the wavelength lines.
  if (it.Uni < X_Unit::Time_Of_Flight)  // 2theta, and the codes below it that name no abscissa
    Radiation_Lines(it);
  else
    Setup_Both_Lines(orvl::Fortran_Write("(a,i3)", " => Absorption correction type:", it.Iabscor));
  Setup_Both_Lines(orvl::Fortran_Write("(a,f8.3)", " => Base of peaks: 2.0*HW*", it.Wdt));
}

void Cycles_And_Relaxation(Model_Type& model) {
  Run_Items_Type& r = model.RUN_ITEMS;
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    // Only measured data and electrons (measured or calculated) are refined over cycles.
    const Data_Job job = model.Pattern_Data_Set(p).Items.Job;
    // One pattern is enough to cut the whole run to one cycle: with NCY = 10 and two patterns, one
    // measured and one a calculation that is not for electrons, NCY becomes 1. The second half of
    // the test depends on the job alone, so an integrated job without least squares also gets one
    // cycle.
    if ((!Is_Measured(job) && !Is_Electron_Job(job)) || (!Is_Least_Squares(r.Cry) && Is_Integrated_Job(r.Cry))) r.NCY = 1;
  }
  Setup_List_Line("");
  // Listed after the loop, so that the number shown is the one now stored in the model.
  Setup_List_Line(orvl::Fortran_Write("(a,i4)", " => Number of cycles: ", r.NCY));
  Setup_List_Line(" => Relaxation factors ==>");
  Setup_List_Line(orvl::Fortran_Write("(a,f5.2)", "    for coordinates: ", r.R_at));
  Setup_List_Line(orvl::Fortran_Write("(a,f5.2)", " => for anisotropic temperature factors: ", r.R_an));
  if (r.Cry == Run_Job::Profile) {
    Setup_List_Line(orvl::Fortran_Write("(a,f5.2)", " => for halfwidth/strain/size parameters: ", r.R_pr));
    Setup_List_Line(orvl::Fortran_Write("(a,f5.2)", " => for lattice constants and propagation vectors: ", r.R_gl));
  }
  if (Is_Least_Squares(r.Cry)) Setup_List_Line(orvl::Fortran_Write("(a,f6.1)", " => EPS-value for convergence: ", r.Eps));
}

void Low_Angle_Scale(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  // The radiation flag must already have been set by WRITE_RUN_CONDITIONS; while it is 0 the line
  // is not written. The method only reports the scaling and changes nothing.
  if (it.Sent0 > 0.0f && Has_Low_Angle_Geometry(it.Ilo) && cycle_setup.RADIATION_FLAG(p) == 1)
    Setup_List_Line(orvl::Fortran_Write(
        "(a,f8.3)", " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=", it.Sent0));
}

/// The patterns whose background is given by points (interpolated between them).
bool Background_Points(const Pattern_Items_Type& it) { return Has_Background_Points(it.Bkg_Model); }

// Lists the points and regions and, for a refined background, also changes the model: points
// inside excluded regions lose their refinement code.
void Background_And_Excluded_Regions(Model_Type& model, std::int32_t p) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  const Pattern_Items_Type& it = d.Items;
  // The count is held to IBACP before it indexes positions and parameter slots. Models without
  // points get 0, so the fixing loop below does nothing for them.
  const std::int32_t points = Background_Points(it) ? std::min(it.Nba, IBACP) : 0;
  // Points count from 1 in both places: point 3 has its position in element 3 and its height in
  // slot Background_Point + 3. The excluded regions count from 0.
  const auto position = [&](std::int32_t j) { return d.Background_Position[static_cast<std::size_t>(j)]; };
  // Lists of as many points as a spline takes at least are listed, whichever the model.
  if (Background_Points(it) && it.Nba >= Min_Spline_Points && !Background_From_File(model, p)) {
    Setup_List_Line(" => Background ==> ");
    Setup_List_Line("    Position   Intensity");
    // The codes printed are those held before the fixing loop below clears some of them. With the
    // two steps exchanged, the table would no longer show which points were meant to be refined.
    for (std::int32_t j = 1; j <= std::min(it.Nba, IBACP); ++j) {
      const Param_Slot_Type& s = model.GLOBAL_PARAMS(Global_Slot::Background_Point + j, p);
      Setup_List_Line(orvl::Fortran_Write("(3f12.2)", position(j), s.Value, s.Code));
    }
    Setup_List_Line("");
  }
  if (it.Nex < 1) return;
  const std::int32_t nex = std::min(it.Nex, IEXCL);
  // Both limits belong to the region: with a region from 10.0 to 12.0, a point at 12.0 is excluded
  // and one at 12.1 is not. Overlapping regions make no difference, as the first match decides.
  const auto excluded = [&](float x) {
    for (std::int32_t r = 0; r < nex; ++r) {
      const auto i = static_cast<std::size_t>(r);
      if (d.Excluded_Low[i] <= x && x <= d.Excluded_High[i]) return true;
    }
    return false;
  };
  // The loop runs on the limited count and not on the condition of the table, so points are fixed
  // even when the list was too short to be printed above.
  if (it.BKG_REFINED != 0)
    for (std::int32_t j = 1; j <= points; ++j) {
      Param_Slot_Type& s = model.GLOBAL_PARAMS(Global_Slot::Background_Point + j, p);
      if (!excluded(position(j))) continue;
      // Code 0 marks the height as fixed; its value is kept.
      s.Code = 0.0f;
      Setup_List_Line(orvl::Fortran_Write("(a,f12.2,a,f12.2)", " => Background height fixed to", s.Value,
                                          " at point (in excluded region): ", position(j)));
    }
  Setup_List_Line("");
  Setup_List_Line(orvl::Fortran_Write("(a,i3)", " => Excluded regions for Pattern#", p));
  Setup_List_Line("    From     to");
  for (std::int32_t r = 0; r < nex; ++r)
    Setup_List_Line(orvl::Fortran_Write("(2f12.4)", d.Excluded_Low[static_cast<std::size_t>(r)],
                                        d.Excluded_High[static_cast<std::size_t>(r)]));
}

/// Copies the supplied species of pattern `p` into its species slots (1 to n): symbol,
/// anomalous values, coefficients or tables; type 2 takes the built-in coefficients.
void Prepare_Species(const Model_Type& model, const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t p, std::int32_t n) {
  // Slot k, counted from 1, takes entry k - 1 of the supplied lists. The caller must keep n within
  // the arrays, which Species_Lines does by limiting it to N_SPE.
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  Species_Slots_Type& slots = structure_factors.SPECIES_SLOTS(p);
  for (std::int32_t k = 1; k <= n; ++k) {
    const auto e = static_cast<std::size_t>(k - 1);
    slots.Symbol(k) = d.Scattering_Name[e];
    slots.Fp(k) = d.Scattering_Value_1[e];
    slots.Fpp(k) = d.Scattering_Value_2[e];
    // Coefficients and table are cleared before either is filled, so a short table leaves no
    // remains of an earlier set-up behind it.
    slots.Coef(k) = {};
    slots.Tab_X(k) = {};
    slots.Tab_N(k) = 0;
    // A negative Nsc holds for the whole pattern, whatever the Scattering_Kind of each species.
    // The abscissae go to Tab_X and the factors to Coef, so the meaning of Coef depends on whether
    // tables are in use.
    if (d.Items.Nsc < 0) {
      // A count below 0 becomes 0 and one above N_FORM is cut to it, before it decides how many
      // values are copied.
      const std::int32_t m = std::clamp(d.Scattering_Count[e], 0, N_FORM);
      slots.Tab_N(k) = m;
      std::copy_n(d.Scattering_Table_X[e].begin(), m, slots.Tab_X(k).begin());
      std::copy_n(d.Scattering_Table_Y[e].begin(), m, slots.Coef(k).begin());
    } else if (d.Scattering_Kind[e] == 2) {
      // The call is given the slot and pattern numbers, not the name, so the symbol has to be
      // stored in the slot beforehand.
      FIND_SCATT_COEFF(messages, structure_factors, k, p);
    } else {
      // Without tables, Scattering_Table_X holds the nine coefficients themselves, not abscissae.
      std::copy_n(d.Scattering_Table_X[e].begin(), 9, slots.Coef(k).begin());
    }
  }
  // The maximum keeps a larger count that the slots already hold; this step never lowers it.
  slots.NUM_SPECIES = std::max(slots.NUM_SPECIES, n);
}

void Species_Lines(Model_Type& model, const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t p) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  const Pattern_Items_Type& it = d.Items;
  const std::int32_t n = std::min(std::abs(it.Nsc), N_SPE);
  // The slots are filled before anything is listed, because the lines below take their values from
  // the slots. It also makes this method a preparation step that cannot be left out with the
  // listing.
  Prepare_Species(model, messages, structure_factors, p, n);
  Species_Slots_Type& slots = structure_factors.SPECIES_SLOTS(p);
  std::int32_t kinds = 0;
  // The sum is 0 when all species have kind 0. Kinds 0, 0 and 2 give 2, and all three species are
  // then listed as scattering factors, even for neutrons.
  for (std::int32_t k = 0; k < n; ++k) kinds += d.Scattering_Kind[static_cast<std::size_t>(k)];
  if (Is_Neutron_Job(it.Job) && kinds == 0) {
    Setup_List_Line(" => Scattering lengths (real & imaginary parts) ==>");
    for (std::int32_t k = 1; k <= n; ++k) {
      Setup_List_Line(orvl::Fortran_Write("(a,a,a,2f10.6)", "    For ", slots.Symbol(k), " ", slots.Fp(k), slots.Fpp(k)));
      // The lengths stay in Fp and Fpp; clearing Coef removes what Prepare_Species put there.
      slots.Coef(k) = {};
    }
    return;
  }
  Setup_List_Line(" => Scattering factors ==>");
  if (it.Nsc < 0) {
    Setup_List_Line("");
    Setup_List_Line("     *(Tables for Linear Interpolation)*");
    Setup_List_Line("");
    for (std::int32_t k = 1; k <= n; ++k) {
      Setup_List_Line(
          orvl::Fortran_Write("(a,a,a,f10.6,a,f10.6)", " => For ", slots.Symbol(k), " Dfp=", slots.Fp(k), " Dfpp=", slots.Fpp(k)));
      Setup_List_Line(" =>  R*=1000/d       F(R*)   ");
      Setup_List_Line("");
      // Tab_N is the count already limited by Prepare_Species. Table entries count from 0, whereas
      // species count from 1.
      for (std::int32_t j = 0; j < slots.Tab_N(k); ++j) {
        const auto i = static_cast<std::size_t>(j);
        Setup_List_Line(orvl::Fortran_Write("(4x,f10.5,4x,f10.5)", slots.Tab_X(k)[i], slots.Coef(k)[i]));
      }
      Setup_List_Line("");
    }
    return;
  }
  if (Is_Electron_Job(it.Job)) {
    Setup_List_Line(" => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2");
    Setup_List_Line("    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
    // The anomalous values are zeroed before the loop that lists them, so Dfp and Dfpp appear as
    // 0. Only the slots change; the values supplied in the pattern record stay as they were.
    for (std::int32_t k = 1; k <= n; ++k) slots.Fp(k) = slots.Fpp(k) = 0.0f;
  }
  for (std::int32_t k = 1; k <= n; ++k) {
    Setup_List_Line(
        orvl::Fortran_Write("(a,a,a,f10.6,a,f10.6)", " -> For ", slots.Symbol(k), " Dfp=", slots.Fp(k), " Dfpp=", slots.Fpp(k)));
    const auto& c = slots.Coef(k);
    Setup_List_Line(orvl::Fortran_Write("(a,9f10.6)", "    Coefficients: ", c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                                        c[7], c[8]));
  }
}

}  // namespace

void WRITE_KEYWORD_RECORDS(Model_Type& model, Messages_Type& messages) { WRITE_RPA_HEADER(model, messages); }

// Each section loops over the patterns anew, so the listing is grouped by subject and not by
// pattern. Several steps also alter the model or fill the species slots, so the call does more
// than write text.
void WRITE_RUN_CONTROL(Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Messages_Type& messages, Structure_Factors_State_Type& structure_factors) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  if (r.Cry == Run_Job::Profile)
    for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
      if (Powder_Pattern(model, p)) Output_Options(model, p);
  // A correlation takes a pair of parameters, so no matrix is announced when fewer than two are
  // refined.
  if (Matrix_Row(r.Mat).Correlations && model.NPAR_REFINED >= 2) Setup_List_Line(" => Output Correlation Matrix");
  if (r.Pcr != 0) Setup_List_Line(" => Generate new input file *.PCR");
  if (r.Cry == Run_Job::Profile)
    for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
      if (Powder_Pattern(model, p)) Data_Format_And_Instrument(model, p);
  // Called once and for every job, since the cycles and relaxation factors belong to the run and
  // not to a pattern.
  Cycles_And_Relaxation(model);
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    if (Powder_Pattern(model, p)) Low_Angle_Scale(model, cycle_setup, p);
  if (r.Cry == Run_Job::Profile)
    for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
      if (Powder_Pattern(model, p)) Background_And_Excluded_Regions(model, p);
  // Integrated patterns and jobs other than profile runs are included, because the species slots
  // are filled here. With Nsc = 0 nothing was supplied, and this section leaves the slots of that
  // pattern untouched.
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    if (model.Pattern_Data_Set(p).Items.Nsc != 0) Species_Lines(model, messages, structure_factors, p);
}

}  // namespace ks
