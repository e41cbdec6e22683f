// pattern_sections.cpp
// The four places of the control file that describe each pattern: the instrument block
// (Laue or single-crystal sets, constant wavelength, time of flight or energy) with its
// VARY and FIX lines; background points and excluded regions; additional scattering
// factors; and the zero and instrumental lines, micro-absorption, background profiles and
// background coefficients.
#include <algorithm>
#include <cmath>
#include <span>

#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {

namespace {

// Appends to the shared Pcr_Lines_Type the lines that depend on a pattern rather than on a phase.
// Each of the four public functions walks the patterns from 1 to NPATTERNS and skips those that
// have no lines of its sort; the helpers above them write one block for one pattern k. Settings
// and texts come from Pattern_Data_Set(k), refinable numbers and their codes from
// GLOBAL_PARAMS(slot, k). Many formats rely on slots being consecutive, so the slot order is part
// of the layout. Some steps also store signs or the bank angle back into the model before printing
// them.
Pattern_Items_Type& Pat(Model_Type& model, std::int32_t k) { return model.Pattern_Data_Set(k).Items; }

// Collects n consecutive slots of pattern k, from first to first + n - 1, as values or, with codes
// set, as refinement codes. With n = 0 the result is empty. The slot range is not checked here, so
// the caller has to choose one that lies inside the table.
std::vector<float> Values(Model_Type& model, std::int32_t k, std::int32_t first, std::int32_t n, bool codes = false) {
  std::vector<float> v;
  for (std::int32_t s = first; s < first + n; ++s)
    v.push_back(codes ? model.GLOBAL_PARAMS(s, k).Code : model.GLOBAL_PARAMS(s, k).Value);
  return v;
}

/// The kept VARY line ("!" before it) and FIX line of a pattern.
void Write_Commands(Model_Type& model, Pcr_Lines_Type& out, std::int32_t k) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  if (d.Items.Vary_Present) {
    // The "!" is a record of its own, not a prefix: the VARY line follows it on the next line. The
    // FIX line below gets no such separator, and either line may appear without the other.
    out.Text("!");
    out.Trimmed(d.Vary_Line);
  }
  if (d.Items.Fix_Present) out.Trimmed(d.Fix_Line);
}

// Writes the block of a Laue pattern in a fixed order: settings, intensity files, VARY and FIX
// lines, incident spectrum, absorption, detector efficiency. Inc_Spect, Abs_Model and Det_Eff are
// printed in the settings line and then choose the optional tables further down, so a change to
// one of these branches must keep agreeing with the printed number.
void Write_Laue_Block(Model_Type& model, Pcr_Lines_Type& out, std::int32_t k) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(k);
  const Pattern_Items_Type& p = d.Items;
  // The choice affects just the two heading lines. The settings line after them has the same
  // format in both cases, and its three zeros are what marks the single-crystal form.
  if (p.Inc_Spect == 0 && p.Abs_Model == 0 && p.Det_Eff == 0) {
    out.Text("!   Information about Monochromatic multiphasic single crystals");
    out.Text("! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  } else {
    out.Text("!   Information about Laue patterns");
    out.Text("! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  }
  out.Write("(4I10,3F17.5)", p.Laue_Sets, p.Inc_Spect, p.Abs_Model, p.Det_Eff, p.Thmin, p.Thmax, p.Delta_SinTL);
  out.Text("!   List of Intensity files:");
  for (const auto& f : d.Laue_Files) out.Text("     " + orvl::Trim_Text(f));
  if (p.Vary_Present) {
    out.Text("!");
    out.Trimmed(d.Vary_Line);
  }
  // Here a "!" line also follows the FIX line, which Write_Commands does not do; that is why this
  // block writes the two lines itself.
  if (p.Fix_Present) {
    out.Trimmed(d.Fix_Line);
    out.Text("!");
  }
  // Inc_Spect is both a mode and a count: 0 writes nothing, 1 the Chebychev coefficients, 2 the
  // name of a histogram file, and a larger number is the number of histogram points. With 5, for
  // example, five lines of wavelength, flux and code follow, so a histogram given in place has at
  // least three points.
  if (p.Inc_Spect == 1) {
    out.Text("!");
    out.Text("! Chebychev coefficients for modelling the incident spectrum (up to 60 values) ");
    out.Text("! Codes are hidden, for refining use: VARY flux_n (max: VARY flux_60)");
    out.Text("!   Lambda_min     Lambda_max    Lambda_norm");
    out.Write("(3F15.5)", p.Lambda_min, p.Lambda_max, p.Lambda_norm);
    out.Text("!");
    // The full set of 60 coefficients is written, zeros included, six to a line and so on ten
    // lines. Their codes are not printed, as the heading says.
    out.Write("(6F12.5)", Values(model, k, Global_Slot::Laue_Spectrum + 1, 60));
  } else if (p.Inc_Spect == 2) {
    out.Text("! The incident spectrum is fixed and stored in the file below");
    out.Text("W_HISTOGRAM  " + orvl::Trim_Text(d.Histogram_File));
    out.Text("!");
  } else if (p.Inc_Spect != 0) {
    out.Text("!");
    out.Text("! Histogram coefficients for interpolating the incident spectrum ");
    out.Text("!    Wavelength         Flux             Code");
    // The count is bounded twice besides Inc_Spect itself: NGL less the base slot keeps the slot
    // number within the global parameters, and IBACP keeps j within the position table.
    for (std::int32_t j = 1; j <= std::min({p.Inc_Spect, NGL - Global_Slot::Laue_Spectrum, IBACP}); ++j) {
      const Param_Slot_Type& s = model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + j, k);
      // The wavelengths of the histogram are held in Background_Position, which is indexed from 1
      // here as it is for background points.
      out.Write("(2F15.5,F15.2)", d.Background_Position[static_cast<std::size_t>(j)], s.Value, s.Code);
    }
  }
  // Model 1 prints four exponential coefficients with their codes, then two sets of twelve
  // Chebychev coefficients without codes. Model 2 uses the same Laue_Absorption slots but takes
  // six of them, with codes. Other numbers write no absorption lines.
  if (p.Abs_Model == 1) {
    out.Text("!");
    out.Text("! Coefficients for modelling the absorption correction");
    out.Text("! A, B, C, D coefficients (exponential) and codes");
    out.Write("(4F12.5)", Values(model, k, Global_Slot::Laue_Absorption + 1, 4));
    out.Write("(4F12.2)", Values(model, k, Global_Slot::Laue_Absorption + 1, 4, true));
    out.Text("! Absorption Chebychev coefficients for horizontal variable ");
    out.Text("! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)");
    out.Write("(6F12.5)", Values(model, k, Global_Slot::Laue_Abs_Horizontal + 1, 12));
    out.Text("! Absorption Chebychev coefficients for vertical variable ");
    out.Write("(6F12.5)", Values(model, k, Global_Slot::Laue_Abs_Vertical + 1, 12));
    out.Text("!");
  } else if (p.Abs_Model == 2) {
    out.Text("!");
    out.Text("! Absorption Coefficients for pseudo-spherical correction ");
    out.Write("(6F12.5)", Values(model, k, Global_Slot::Laue_Absorption + 1, 6));
    out.Write("(6F12.2)", Values(model, k, Global_Slot::Laue_Absorption + 1, 6, true));
  }
  // Twelve coefficients go out as two lines of six, slots +1 to +6 and +7 to +12. Codes are left
  // out, and the extra heading for X-ray jobs changes no number.
  if (p.Det_Eff == 1) {
    out.Text("!");
    out.Text("! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)");
    if (Is_X_Ray_Job(p.Job)) out.Text("! The First coefficient is the synchrotron polarisation: rho ");
    out.Write("(6F12.5)", Values(model, k, Global_Slot::Laue_Efficiency + 1, 6));
    out.Write("(6F12.5)", Values(model, k, Global_Slot::Laue_Efficiency + 7, 6));
  }
}

// Writes the instrument line of a constant-wavelength pattern and its commands. The ratio printed
// in the third column is Lambda_Weight[1], whose sign the caller has already set from Ratio_Sign,
// so this has to run after that step.
void Write_Wavelength_Line(Model_Type& model, Pcr_Lines_Type& out, std::int32_t k) {
  Pattern_Items_Type& p = Pat(model, k);
  // This line has no Iabscor column; the value 4 is carried by a negative muR instead. Taking
  // -fabs makes the step repeatable: 0.5 becomes -0.5, and a second write leaves it at -0.5 where
  // a plain negation would flip it back. The sign stays in the model.
  if (p.Iabscor == 4) p.muR[0] = -std::fabs(p.muR[0]);
  out.Write("(a,a,i2)", "! Lambda1  Lambda2    Ratio",
            "    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#", k);
  out.Write("(2F9.6,F9.5,F9.3,3F8.4,F8.2,1X,F9.4,F8.4)", p.Lambda1, p.Lambda2, p.Lambda_Weight[1], p.Bkpos, p.Wdt,
            p.Cthm, p.muR[0], p.AsyLim, p.Rpolarz, p.muR[1]);
  Write_Commands(model, out, k);
  out.Text("!");
}

// The line of a time-of-flight or energy pattern prints Iabscor in a column of its own, so no sign
// of another value has to carry it and the model is left unchanged.
void Write_Flight_Line(Model_Type& model, Pcr_Lines_Type& out, std::int32_t k) {
  const Pattern_Items_Type& p = Pat(model, k);
  out.Write("(a,i3)", "!  Bkpos        Wdt    Iabscor for Pattern#", k);
  out.Write("(F12.3,F8.2,I6)", p.Bkpos, p.Wdt, p.Iabscor);
  Write_Commands(model, out, k);
}

/// A pair of lines: six values, then their six codes.
void Coefficient_Pair(Model_Type& model, Pcr_Lines_Type& out, std::int32_t k, std::int32_t first) {
  out.Write("(6F12.3)", Values(model, k, first, 6));
  out.Write("(6F12.2)", Values(model, k, first, 6, true));
}

// Picks the heading text in a first switch and the layout in a second. Models given by points, and
// Fourier filtering, write nothing here, although the heading string is still built. A new
// background model needs a case in both switches; without one in the second it leaves no
// coefficient lines at all.
void Write_Background_Coefficients(Model_Type& model_record, Pcr_Lines_Type& out, std::int32_t k) {
  const Background_Model model = Pat(model_record, k).Bkg_Model;
  const char* label = " ";
  switch (model) {
    case Background_Model::Polynomial: label = "  (Polynomial of 6th degree)"; break;
    case Background_Model::Debye_Polynomial: label = "  (Debye-like + Polynomial of 6th degree)"; break;
    case Background_Model::Polynomial_12: label = "  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)"; break;
    case Background_Model::Cosine_Series: label = "  (Fourier cosine series, up to 18 coefficients)"; break;
    case Background_Model::Chebychev: label = "  (Chebychev polynomials, up to 24 coefficients)"; break;
    case Background_Model::File:
    case Background_Model::Linear_Points:
    case Background_Model::Fourier_Filtering:
    case Background_Model::Spline_Points: break;
  }
  // The label is trimmed at its end only, so its two leading blanks still separate it from the
  // pattern number.
  const std::string heading = orvl::Fortran_Write("(a,i3,a)", "!   Background coefficients/codes  for Pattern#", k,
                                                  orvl::Trim_Text(label));
  // Background coefficient j in slot Background_Point + j: lines of six from 1, 7, 13 and 19.
  const std::int32_t first = Global_Slot::Background_First;
  switch (model) {
    case Background_Model::Polynomial:
    case Background_Model::Debye_Polynomial:
    case Background_Model::Polynomial_12:
      out.Text(heading);
      // The first pair holds coefficients 1 to 6 for the three models of this case. The
      // twelve-term polynomial goes on with 7 to 12, while the Debye model skips those and
      // continues with 13 to 18 and 19 to 24 under a second heading. Moving an offset would attach
      // values to the wrong coefficients.
      Coefficient_Pair(model_record, out, k, first);
      if (model == Background_Model::Polynomial_12) Coefficient_Pair(model_record, out, k, first + 6);
      if (model == Background_Model::Debye_Polynomial) {
        out.Write("(a,i3)", "!  Additional background coefficients/codes for Pattern#", k);
        Coefficient_Pair(model_record, out, k, first + 12);
        Coefficient_Pair(model_record, out, k, first + 18);
      }
      break;
    case Background_Model::Cosine_Series:
    case Background_Model::Chebychev:
      out.Text("!");
      out.Text(heading);
      // Three pairs cover coefficients 1 to 18: line = 2 starts at first + 12, which is
      // coefficient 13. Chebychev adds a fourth pair for 19 to 24, which completes its 24.
      for (std::int32_t line = 0; line < 3; ++line) Coefficient_Pair(model_record, out, k, first + 6 * line);
      if (model == Background_Model::Chebychev) Coefficient_Pair(model_record, out, k, first + 18);
      break;
    case Background_Model::File:
      out.Write("(a,i3)", "!   Background Tranf_coefficients/codes for Pattern#", k);
      // The slash in the format ends the record, so four values stand on one line and their four
      // codes on the next.
      out.Write("(4F14.5,/,4F14.5)", Values(model_record, k, first, 4), Values(model_record, k, first, 4, true));
      break;
    case Background_Model::Linear_Points:
    case Background_Model::Fourier_Filtering:
    case Background_Model::Spline_Points: break;
  }
}

/// The zero line of a time-of-flight or energy pattern. The reader takes the code of the
/// bank value and MORE after the bank value, so both are written there.
void Write_Flight_Zero(Model_Type& model, const Profile_Work_Type& profile_work, Pcr_Lines_Type& out, std::int32_t k) {
  Pattern_Items_Type& p = Pat(model, k);
  // With a resolution file, the irf numbers are the base values and the parameter slots hold the
  // shifts that are refined. The two are added just for the lines that start with "!".
  const Resolution_Data_Type& irf = profile_work.RESOLUTION_DATA(k);
  const auto v = [&](std::int32_t s) { return model.GLOBAL_PARAMS(s, k).Value; };
  // The Lambda slot of such a pattern carries the bank angle. It is refreshed here because the
  // data line below prints the angle through this slot; without the step a stale number could go
  // into the file. The code of the slot is not touched.
  model.GLOBAL_PARAMS(Global_Slot::Lambda, k).Value = p.Bank_Angle;
  const bool flight = p.Uni == X_Unit::Time_Of_Flight;
  // These lines show base plus shift for the user, and the data line further down prints the shift
  // alone. With Zero_i = 2.0 and a shift of 0.5, the "!" line shows 2.50000 and the zero column
  // 0.500. The crossover form has no Dtt2 here, and an energy pattern shows its StE1 and StE2 from
  // the Dtt1 and Dtt2 slots.
  if (flight && p.Res == Resolution_Kind::Tof_Dtt2) {
    out.Text("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)");
    out.Write("(A,4F14.5)", "!", irf.Zero_i + v(Global_Slot::Zero), irf.Dtt1_i + v(Global_Slot::Dtt1),
              irf.Dtt2_i + v(Global_Slot::Dtt2), irf.TwoThetaBank);
  } else if (flight && p.Res == Resolution_Kind::Tof_Crossover) {
    out.Text("! Zero_i+SHF      Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
    out.Write("(A,3F14.5)", "!", irf.Zero_i + v(Global_Slot::Zero), irf.Dtt1_i + v(Global_Slot::Dtt1),
              irf.TwoThetaBank);
  } else if (!flight && Has_Resolution_File(p.Res)) {
    out.Text("!    Zero_i+SHF    StE1_i+SHF    StE2_i+SHF    TwoThetaBank (Only shifts are refined)");
    out.Write("(A,4F14.5)", "!", irf.Zero_i + v(Global_Slot::Zero), irf.Dtt1_i + v(Global_Slot::Dtt1),
              irf.Dtt2_i + v(Global_Slot::Dtt2), irf.TwoThetaBank);
  }
  const Param_Slot_Type& zero = model.GLOBAL_PARAMS(Global_Slot::Zero, k);
  const Param_Slot_Type& dtt1 = model.GLOBAL_PARAMS(Global_Slot::Dtt1, k);
  const Param_Slot_Type& dtt2 = model.GLOBAL_PARAMS(Global_Slot::Dtt2, k);
  const Param_Slot_Type& bank = model.GLOBAL_PARAMS(Global_Slot::Lambda, k);
  // Both units print the same nine items in the same columns: three value and code pairs, the bank
  // angle with its code, and MORE. They differ in the headings and in the first three values,
  // which have three decimals for time of flight and five for energy.
  if (flight) {
    out.Write("(a,a,i2)", "!    Zero    Code      Dtt1    Code", "      Dtt2    Code   2ThetaBank  -> Patt#", k);
    out.Write("(3(F10.3,f8.2),f10.3,f8.2,i4)", zero.Value, zero.Code, dtt1.Value, dtt1.Code, dtt2.Value, dtt2.Code,
              bank.Value, bank.Code, p.MORE);
  } else {
    out.Write("(a,a,i2)", "!    Zero    Code      StE1    Code", "      StE2    Code    2ThetaBank  -> Patt#", k);
    out.Write("(3(F10.5,f8.2),f10.3,f8.2,i4)", zero.Value, zero.Code, dtt1.Value, dtt1.Code, dtt2.Value, dtt2.Code,
              bank.Value, bank.Code, p.MORE);
  }
  // The thermal lines depend on the peak shape, not on the resolution kind; the kind just decides
  // whether the "!" line with the sums comes first.
  if (flight && Shape_Row(p.Npr).Thermal_Lines) {
    if (p.Res == Resolution_Kind::Tof_Crossover) {
      out.Text("! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
      out.Write("(A,5F14.5)", "!", irf.Zerot_i + v(Global_Slot::Zerot), irf.Dtt1t_i + v(Global_Slot::Dtt1t),
                irf.Dtt2t_i + v(Global_Slot::Dtt2t), irf.xcross_i + v(Global_Slot::X_Cross),
                irf.wcross_i + v(Global_Slot::Width));
    }
    out.Text("!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
    // Values walks five slots from Zerot, so Zerot, Dtt1t, Dtt2t, X_Cross and Width must stay
    // consecutive and in this order to match the heading.
    out.Write("(5F14.4,/,5F14.2)", Values(model, k, Global_Slot::Zerot, 5), Values(model, k, Global_Slot::Zerot, 5, true));
  }
}

}  // namespace

// Chooses the instrument block of each pattern by its unit. A Laue pattern gets its block in any
// kind of run, even with integrated data; the other units get a line just in a profile run and
// when their data are not integrated.
void Write_Pattern_Instrument_Blocks(Model_Type& model, Pcr_Lines_Type& out) {
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    Pattern_Items_Type& p = Pat(model, k);
    if (model.INTEGRATED_DATA(k) && p.Uni != X_Unit::Laue) continue;
    // The ratio is stored as negative when Ratio_Sign is 1, and -fabs keeps it so on repeated
    // writes. The step stands before the test of the run kind, so it also takes effect on patterns
    // for which that test then skips the line.
    if (p.Ratio_Sign == 1) p.Lambda_Weight[1] = -std::fabs(p.Lambda_Weight[1]);
    if (model.RUN_ITEMS.Cry != Run_Job::Profile && p.Uni != X_Unit::Laue) continue;
    // The last branch takes whatever unit is left, so a new unit would be written as constant
    // wavelength unless it gets a branch of its own.
    if (p.Uni == X_Unit::Laue)
      Write_Laue_Block(model, out, k);
    else if (p.Uni == X_Unit::Time_Of_Flight || p.Uni == X_Unit::Energy)
      Write_Flight_Line(model, out, k);
    else
      Write_Wavelength_Line(model, out, k);
  }
}

// Writes the background points and then the excluded regions of each pattern that is not
// integrated, and nothing at all outside a profile run. The two parts are independent: a pattern
// without points may still have regions.
void Write_Background_Points_And_Regions(const Model_Type& model, Pcr_Lines_Type& out) {
  if (model.RUN_ITEMS.Cry != Run_Job::Profile) return;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    // The reader takes no background lines for a pattern of integrated intensities.
    if (model.INTEGRATED_DATA(k)) continue;
    const Pattern_Data_Type& d = model.Pattern_Data_Set(k);
    // The sign of the count tells whether codes go with the points and its size is the number of
    // points: -10 means ten points without codes. Clamping to both limits keeps that sign while
    // holding the index inside the tables.
    const std::int32_t nba = std::clamp(Background_Code(d.Items), -IBACP, IBACP);
    if (Has_Background_Points(d.Items.Bkg_Model)) {
      out.Write("(a,i3)", "!2Theta/TOF/E(Kev)   Background  for Pattern#", k);
      // Points of a negative count go without codes, unless a point is refined: the reader
      // takes a code after each point, so a refined one would otherwise be lost.
      bool codes = nba > 0;
      for (std::int32_t j = 1; j <= std::abs(nba); ++j)
        codes = codes || model.GLOBAL_PARAMS(Global_Slot::Background_Point + j, k).Code != 0.0f;
      for (std::int32_t j = 1; j <= std::abs(nba); ++j) {
        const Param_Slot_Type& s = model.GLOBAL_PARAMS(Global_Slot::Background_Point + j, k);
        const float x = d.Background_Position[static_cast<std::size_t>(j)];
        if (!codes)
          out.Write("(2(1X,F14.4))", x, s.Value);
        else
          out.Write("(2(1X,F14.4),F14.2)", x, s.Value, s.Code);
      }
      out.Text("! ");
    }
    // Excluded_Low and Excluded_High are indexed from 0, unlike Background_Position above, and
    // IEXCL bounds the number of lines.
    if (d.Items.Nex >= 1) {
      out.Write("(a,i3)", "! Excluded regions (LowT  HighT) for Pattern#", k);
      for (std::int32_t j = 0; j < std::min(d.Items.Nex, IEXCL); ++j)
        out.Write("(2F12.2)", d.Excluded_Low[static_cast<std::size_t>(j)], d.Excluded_High[static_cast<std::size_t>(j)]);
      out.Text("! ");
    }
  }
}

// Writes the additional scattering factors of each pattern, whatever the run kind and even for
// integrated data. The sign of Nsc sets the form for the whole pattern: positive for coefficients,
// negative for tables of pairs, and its size is the number of entries.
void Write_Scattering_Factors(const Model_Type& model, Pcr_Lines_Type& out) {
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    const Pattern_Data_Type& d = model.Pattern_Data_Set(k);
    const std::int32_t nsc = d.Items.Nsc;
    if (nsc == 0) continue;
    const bool neutrons = Is_Neutron_Job(d.Items.Job);
    out.Write("(a,i3)", "! Additional scattering factors for Pattern#", k);
    for (std::int32_t j = 1; j <= std::abs(nsc) && j <= N_SCATTERING; ++j) {
      const auto e = static_cast<std::size_t>(j - 1);
      const std::int32_t kind = d.Scattering_Kind[e];
      // The name is padded to four characters so that the values after it keep their columns.
      out.Write("(a,1x,f10.5,1x,f10.5,i4)", orvl::Pad_Text(d.Scattering_Name[e], 4), d.Scattering_Value_1[e],
                d.Scattering_Value_2[e], kind);
      // The reader ends an entry of kind 0 of neutron data, and every entry of kind 2, here.
      if (kind == 2 || (kind == 0 && neutrons)) continue;
      const auto& xs = d.Scattering_Table_X[e];
      if (nsc > 0) {
        // The value pairs that came before the coefficients, then the coefficients; the
        // reader takes a line whose third value is not 0 as the coefficient line.
        for (std::int32_t pair = 0; pair < d.Scattering_Count[e] && pair < N_SCATTERING_PAIRS; ++pair)
          out.Write("(2F12.5)", d.Scattering_Pair_1[static_cast<std::size_t>(pair)],
                    d.Scattering_Pair_2[static_cast<std::size_t>(pair)]);
        // With a third value of 0 the coefficient line would be taken for one more value pair.
        // Refuse just records the feature and keeps the first one met; the loop goes on, and the
        // refusal is what stops the file from being written.
        if (std::fabs(xs[2]) < 1.0e-5f) out.Refuse("An additional scattering factor whose third coefficient is 0");
        out.Write("(8(F12.5,1X),F12.5)", std::span<const float>(xs.data(), 9));
      } else {
        // In this form Scattering_Count is the length of the table, not the number of pairs before
        // a coefficient line. The -100.0 line closes a table that is shorter than N_FORM - 1
        // pairs.
        const std::int32_t n = std::min(d.Scattering_Count[e], N_FORM - 1);
        for (std::int32_t i = 0; i < n; ++i)
          out.Write("(F8.3,1X,F12.5)", xs[static_cast<std::size_t>(i)], d.Scattering_Table_Y[e][static_cast<std::size_t>(i)]);
        // A full table ends without the end line: the reader stops after its last pair.
        if (n < N_FORM - 1) out.Text("  -100.0");
      }
    }
  }
}

// Writes for each profile pattern the zero line, then the optional micro-absorption, additional
// profiles and Fourier window, and last the background coefficients. The zero line prints MORE,
// which announces the two blocks after it, so this order has to hold.
void Write_Pattern_Refinement_Lines(Model_Type& model, const Profile_Work_Type& profile_work, Pcr_Lines_Type& out) {
  if (model.RUN_ITEMS.Cry != Run_Job::Profile) return;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    if (model.INTEGRATED_DATA(k)) continue;
    Pattern_Data_Type& d = model.Pattern_Data_Set(k);
    Pattern_Items_Type& p = d.Items;
    out.Text("!");
    const auto s = [&](std::int32_t slot) -> const Param_Slot_Type& { return model.GLOBAL_PARAMS(slot, k); };
    if (p.Uni == X_Unit::Time_Of_Flight || p.Uni == X_Unit::Energy) {
      Write_Flight_Zero(model, profile_work, out, k);
    } else {
      // Any other unit is read as a constant-wavelength zero line.
      const Param_Slot_Type &zero = s(Global_Slot::Zero), &sycos = s(Global_Slot::SyCos),
                            &sysin = s(Global_Slot::SySin), &lambda = s(Global_Slot::Lambda);
      out.Write("(a,a,i2)", "!  Zero    Code    SyCos    Code   SySin", "    Code  Lambda     Code MORE ->Patt#", k);
      out.Write("(3(F9.5,f7.1),f9.6,f8.2,i4)", zero.Value, zero.Code, sycos.Value, sycos.Code, sysin.Value, sysin.Code,
                lambda.Value, lambda.Code, p.MORE);
    }
    // MORE works as two switches in one number: 1 asks for micro-absorption, 2 for additional
    // profiles, 3 for both in this order, and 0 for neither.
    if (p.MORE == 1 || p.MORE == 3) {
      const Param_Slot_Type &p0 = s(Global_Slot::P0), &cp = s(Global_Slot::Cp), &tau = s(Global_Slot::Tau);
      out.Text("!");
      out.Write("(a,i3)", "! Microabsorption coefficients for Pattern#", k);
      out.Text("!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
      out.Write("(3(F8.4,F8.2))", p0.Value, p0.Code, cp.Value, cp.Code, tau.Value, tau.Code);
    }
    if (p.MORE == 2 || p.MORE == 3) {
      // The clamped count is the one printed, so the number in the line agrees with the values and
      // codes that follow. With n = 0 the value list is empty and the line holds the count alone.
      const std::int32_t n = std::clamp(p.N_Add_Profiles, 0, N_ADD_PROFILES);
      out.Text("!");
      out.Write("(a,i3)", "! Number and coefficients of profiles contributing to background of Pattern#", k);
      out.Write("(I4,10F12.4)", n, Values(model, k, Global_Slot::Add_Background + 1, n));
      // Without profiles the codes line holds one 0: the reader always reads that line.
      out.Write("(4X,10F12.4)",
                n > 0 ? Values(model, k, Global_Slot::Add_Background + 1, n, true) : std::vector<float>{0.0f});
      // The first code decides for the whole line: if it is blank, neither the heading nor any
      // code is written.
      if (n > 0 && !orvl::Trim_Text(d.Add_Profile_Codes[0]).empty()) {
        out.Text("! Codes of files containing additional background profiles");
        // One line of codes: the reader takes them from a single line.
        std::vector<std::string> codes;
        for (std::int32_t j = 0; j < n; ++j)
          codes.push_back(orvl::Trim_Text(d.Add_Profile_Codes[static_cast<std::size_t>(j)]) + "  ");
        // A10 sets a shorter text to the right of its field, so the two blanks added to each code
        // keep it off the next one. The code bg1 gives five blanks, bg1 and two blanks, after the
        // four of 4X.
        out.Write("(10(4X,A10))", codes);
      }
    }
    // Fourier filtering has a window in place of coefficients, and the call below adds no lines
    // for that model.
    if (p.Bkg_Model == Background_Model::Fourier_Filtering) {
      out.Text("!");
      out.Write("(F10.2,A,I3)", p.Fourier_Window, "    Window for Fourier filtering for Pattern#", k);
    }
    Write_Background_Coefficients(model, out, k);
  }
}

}  // namespace ks
