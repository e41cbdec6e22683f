// intensity_rfactors.cpp
// RFACT_INT_INTENS: the agreement of the observed and calculated integrated intensities of
// one phase in one monochromatic pattern. Every call recomputes the sums from the stored
// values; mode 0 lists the R-factor block after a cycle, mode 1 (final output) lists every
// reflection and writes the bad-reflection file and the reflection files, mode 2 only sums.
#include <algorithm>
#include <cmath>
#include <complex>
#include <tuple>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_rfactors_internal.hpp"
#include "refinement/intensities/intensity_weights.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

using rfact::Call_Type;
using rfact::Group_End_Type;

// A listing record is dropped without an error when Out_Unit is not connected, and the status of
// the write is discarded, so callers need no check of their own.
template <class... A>
void Out(std::string_view format, const A&... v) {
  if (orvl::Unit_Is_Connected(Out_Unit)) (void)orvl::Unit_Write(Out_Unit, format, v...);
}
// Same rule as Out, for the summary unit: an unconnected unit makes the call do nothing.
template <class... A>
void Sum(std::string_view format, const A&... v) {
  if (orvl::Unit_Is_Connected(Sum_Unit)) (void)orvl::Unit_Write(Sum_Unit, format, v...);
}
// The loop of RFACT_INT_INTENS calls this without testing whether the bad-reflection file was
// asked for; the connection test here is what drops the lines when the unit is not connected.
template <class... A>
void Bad(std::string_view format, const A&... v) {
  if (orvl::Unit_Is_Connected(Bad_Refl_Unit)) (void)orvl::Unit_Write(Bad_Refl_Unit, format, v...);
}

/// Sums over the observed groups: all reflections, fundamental ones and satellites.
struct Part_Sums {
  // dF adds |sqrt(Fobs) - sqrt(|Gsum|)|, dI adds |Fobs - Gsum|, wD2 the weighted squared
  // differences and wFo2 the weighted squared observations. For flipping data wFo2 takes (Fobs -
  // 1)^2 instead of Fobs^2.
  double dF = 0.0, dI = 0.0, wD2 = 0.0, wFo2 = 0.0;
};
struct Sums_Type {
  std::array<Part_Sums, 3> Part;  ///< 0 all, 1 fundamental, 2 satellite
  // Number of groups that passed the Rmub*sigma test with a nonzero code; each counts once,
  // however many slots it has.
  std::int32_t N_Eff = 0;
  // Points stored in the observed and calculated profile arrays; stops at MaxPOINT and becomes
  // NPTS of the pattern.
  std::int32_t Points = 0;
  // Filled only in the final mode, for flipping data with the maximum-entropy Fourier form;
  // otherwise both stay 0.
  double R_Mag_Num = 0.0, R_Mag_Den = 0.0;
};

// Fills the fractions that Scale_Of_Code reads by domain number, so it must run before the first
// slot is calculated. Without domains it returns with the array untouched, and Scale_Of_Code then
// does not read it. Entry 0 is 0, which gives code 0 no intensity.
void Set_Domain_Fractions(const Model_Type& model, Intensities_State_Type& intensities, const Call_Type& call) {
  const std::int32_t s = std::min(model.Phase_Data_Set(call.Phase).Items.N_Domains, 24);
  if (s <= 0) return;
  intensities.Domain_Fraction[0] = 0.0f;
  // Domain k takes its fraction from the parameter of code k + 1, so domains 1 to 23 use codes 2
  // to 24.
  for (std::int32_t k = 1; k <= 23; ++k)
    intensities.Domain_Fraction[static_cast<std::size_t>(k)] =
        model.PHASE_PARAMS(call.Phase, Scale_Factor_Slot(k + 1), call.Pattern).Value;
  // The last domain has no free fraction: it gets what the others leave, replacing the value read
  // above. With 3 domains and fractions 0.5 and 0.3, entry 3 becomes 0.2; with a single domain the
  // loop does not run and entry 1 is 1.
  float rest = 1.0f;
  for (std::int32_t k = 1; k < s; ++k) rest -= intensities.Domain_Fraction[static_cast<std::size_t>(k)];
  intensities.Domain_Fraction[static_cast<std::size_t>(s)] = rest;
}

// Codes beyond 24 have slot 0, which must not be used as a parameter index, so they give a scale
// of 0 and the reflection contributes nothing.
float Slot_Scale(const Model_Type& model, const Call_Type& call, std::int32_t code) {
  const std::int32_t slot = Scale_Factor_Slot(code);
  return slot == 0 ? 0.0f : model.PHASE_PARAMS(call.Phase, slot, call.Pattern).Value;
}

/// The six reals of the magnetic structure factor and of the magnetic interaction vector.
struct Magnetic_Vectors {
  // Both arrays alternate real and imaginary parts over x, y, z: component j has its real part at
  // 2j and its imaginary part at 2j + 1, the order of the listing columns.
  std::array<float, 6> Ms{}, Miv{};
};

Magnetic_Vectors Magnetic_Of(const Model_Type& model, const Reflections_Type& reflections, const Call_Type& call,
                             std::int32_t i, const std::array<float, 3>& hr, float stl) {
  Magnetic_Vectors v;
  const auto& cell = model.Phase_Data_Set(call.Phase).Cell;
  const std::array<double, 3> u{stl * hr[0], stl * hr[1], stl * hr[2]};
  std::array<double, 3> e{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) e[r] += cell.GR[r][c] * u[c];
  std::array<std::complex<double>, 3> m{};
  std::complex<double> p{};
  for (int j = 0; j < 3; ++j) {
    const std::complex<double> ms = reflections.Mhv(j + 1, i, call.Pattern);
    v.Ms[2 * j] = static_cast<float>(ms.real());
    v.Ms[2 * j + 1] = static_cast<float>(ms.imag());
    // A zero cell length is replaced by 1 only for this division, which keeps it finite; the
    // multiplication back below uses the stored length, so that component of Miv becomes 0.
    const double a = cell.Cell_Len[j] != 0.0f ? cell.Cell_Len[j] : 1.0;
    m[j] = ms / a;
    p += m[j] * u[j];
  }
  for (int j = 0; j < 3; ++j) {
    const std::complex<double> miv = (m[j] - p * e[j]) * static_cast<double>(cell.Cell_Len[j]);
    v.Miv[2 * j] = static_cast<float>(miv.real());
    v.Miv[2 * j + 1] = static_cast<float>(miv.imag());
  }
  return v;
}

std::string Extra_Text(const Reflections_Type& reflections, std::int32_t i, std::int32_t pattern) {
  return "  " + reflections.extraSXinfo(i, pattern).Text();
}

// The cluster types are tested before the flipping flag, so a cluster phase gets its own heading
// in either case. Twinned data fall through to the last heading. The column titles have to stay in
// step with the formats in Listing_Lines.
void Listing_Heading(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                     const Call_Type& call) {
  const char* ms = "    RMsFx       IMsFx       RMsFy       IMsFy       RMsFz       IMsFz";
  const char* miv = "         RMiVx       IMiVx       RMiVy       IMiVy       RMiVz       IMiVz";
  if (call.iPow == Integrated_Data::Powder_Clusters)
    Out("(A,/,A,A,A,A)", " => Ical= scale*j*LP*Corr*F2  (C.W.)",
        "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)",
        "      Dif/sig        F2cal(Nuc+Mag)        jLP     Sinthet/lamb", ms, miv);
  else if (call.iPow == Integrated_Data::Powder_Clusters_Tof)
    Out("(A,/,A,A,A,A)", " => Ical=  j*F2  (T.O.F.)", "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)",
        "      Dif/sig        F2cal(Nuc+Mag)        j      Sinthet/lamb", ms, miv);
  else if (call.Flipping)
    rfact::Flipping_Heading(model, messages, read_state, main_state, call);
  else
    Out("(A,/,A,A,A,A)", " => F2cal= scale*Corr*F2", "   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)",
        "     Dif/sig   Extinction(y)      Sinthet/lamb  Lambda/2-Contr", ms, miv);
}

/// Opens the list of the reflections that disagree most and writes its heading; false, with
/// the error of the intensities naming the file and the reason, when it cannot be opened.
bool Open_Bad_Reflections(const Model_Type& model, Intensities_State_Type& intensities) {
  // Trimmed so that the ".pcr" appended in the heading follows the name directly.
  const std::string code = orvl::Trim_Text(model.JOB_CODE);
  const std::string name = Bad_Reflections_File_Name(model);
  if (orvl::Open_Unit(Bad_Refl_Unit, name, orvl::Unit_Status::Unknown, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    intensities.Intensities_Error = true;
    intensities.Intensities_Error_Text = " Error opening file: " + name + Unit_Failure_Reason_Text();
    return false;
  }
  // The 0.60 in this text is the factor that RFACT_INT_INTENS applies to Largest_D_Sigma when it
  // selects the lines; change both together.
  Bad("(A,/,A)", "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
      "  ------------------------------------------------------------");
  Bad("(A,A)", "  => PCR-file:", code + ".pcr");
  Bad("(A,/,A)", "  => F2cal= scale*Corr*F2", "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ");
  return true;
}

/// Values of one calculated slot: its intensity, magnetic part and λ/2 contribution.
struct Slot_Values {
  // These zeros are what an excluded slot returns, so it adds nothing to the sum of its group.
  float G = 0.0f, Gmag = 0.0f, L2 = 0.0f;
  // Five blanks, the same width as " Excl", which keeps the columns after the marker aligned.
  std::string Marker = "     ";
};

// Carried by reference through all slots of one call: J counts the partners met so far and
// therefore locates the next one. It starts at 0 for each call.
struct Half_Lambda {
  bool Active = false;
  float X = 0.0f;
  std::int32_t J = 0;
};

// Computes G = scale * correction * FF plus the λ/2 part. It must run exactly once per slot and
// from the highest slot down, because it advances half.J, and for one job type it also overwrites
// the observed value.
Slot_Values Calculate_Slot(const Limits_Type& limits, const Model_Type& model, const Patterns_Type& patterns,
                           Reflections_Type& reflections, const Intensities_State_Type& intensities,
                           const Call_Type& call, std::int32_t i, Half_Lambda& half) {
  Slot_Values v;
  const std::int32_t code = reflections.ICOD(i, call.Pattern);
  float sc = rfact::Scale_Of_Code(model, intensities, call, code);
  // Code 0 excludes the reflection, unless the λ/2 contribution is active: then the slot is still
  // calculated, with its scale taken from |IWW|. An IWW of -3, for example, selects the scale
  // factor of code 3.
  if (code == 0) {
    if (!half.Active) {
      v.Marker = " Excl";
      return v;
    }
    sc = Slot_Scale(model, call, std::abs(patterns.IWW(i, call.Pattern)));
  }
  const std::int32_t p = call.Pattern;
  // A calculated flipping ratio is compared as it is, as the cycle fits it.
  const float corr = call.Ratio && code != 0 ? 1.0f : reflections.CORR(i, p);
  // A slot with code 0 in a ratio phase keeps its scale and correction, since the ratio is not
  // what is calculated for it.
  if (call.Ratio && code != 0) sc = 1.0f;
  // The partners lie below all phases, one for every reflection the calculation gave one.
  if (half.Active && patterns.IWW(i, p) != 0) {
    // Only slots with a nonzero IWW have a partner, so the counter must not move for the others or
    // every later partner would be misplaced.
    ++half.J;
    // Partners run downwards from just below the slots of all phases: with MaxREFLX 1000 and All
    // 200, the first is slot 799 and the second 798. An index below 1 leaves L2 at 0.
    const std::int64_t r2 = std::int64_t{limits.MaxREFLX} - call.Range.All - half.J;
    if (r2 >= 1)
      v.L2 = sc * half.X * reflections.CORR(static_cast<std::int32_t>(r2), p) *
             reflections.FF(static_cast<std::int32_t>(r2), p);
  }
  v.G = sc * corr * reflections.FF(i, p) + v.L2;
  // The magnetic part is kept in the last MaxREFLX entries of BK. With MaxPOINT 5000 and MaxREFLX
  // 1000, slot 1 maps to 4001 and slot 1000 to 5000; an index outside the array leaves Gmag at 0.
  const std::int64_t b = std::int64_t{limits.MaxPOINT} - limits.MaxREFLX + i;
  if (b >= 1 && b <= limits.MaxPOINT)
    v.Gmag = sc * patterns.BK(static_cast<std::int32_t>(b), p) * reflections.CORR(i, p);
  // For this job the calculated value replaces the observed one. The caller has to read FOBS after
  // this call, not before, to compare with the new value.
  if (model.RUN_ITEMS.Cry == Run_Job::Single_Crystal) reflections.FOBS(i, p) = v.G;
  return v;
}

/// The listing line(s) of a slot in the final mode (powder clusters and F^2 data).
void Listing_Lines(const Reflections_Type& reflections, const Call_Type& call, std::int32_t i, const Slot_Values& v,
                   const Magnetic_Vectors& mv, const std::array<std::int32_t, 3>& h, bool member,
                   const Group_End_Type* g) {
  // g may be null only for a member line of cluster or twinned data; the last branch and the
  // group-end lines read it without a test.
  const std::int32_t p = call.Pattern, ivk = reflections.IHKL(i, p);
  const float stl = reflections.REFS(i, Refl_Col::Stl, p);
  const std::string text = Extra_Text(reflections, i, p);
  if (Is_Peak_Clusters(call.iPow)) {
    // The line of a group end is the member line without the text.
    const std::string f = "(4I4,I6,13X,F13.4,F14.4,20X,2F14.4,F14.5,2X,6F12.5,2X,6F12.5";
    // The format text is left without its closing parenthesis so that a member can add the text
    // field and a group end can close it at once.
    if (member)
      Out(f + ",2X,A)", h[0], h[1], h[2], ivk, reflections.MLT(i, p), v.G, v.Gmag, reflections.FF(i, p),
          reflections.CORR(i, p), stl, mv.Ms, mv.Miv, text);
    else
      Out(f + ")", h[0], h[1], h[2], ivk, reflections.MLT(i, p), v.G, v.Gmag, reflections.FF(i, p), reflections.CORR(i, p),
          stl, mv.Ms, mv.Miv);
    // The first line leaves the observed and difference columns blank, because they belong to the
    // whole group; this second line fills them with the observed value, the group sum and the
    // weighted difference.
    if (!member) Out("(22X,2F13.4,14X,F14.4,A)", g->Fobs, g->Gsum, g->D_Sigma, g->Marker);
  } else if (call.iPow == Integrated_Data::Twinned) {
    const std::string f = "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5";
    if (member)
      Out(f + ",2X,A)", h[0], h[1], h[2], ivk, reflections.ICOD(i, p), v.G, v.Gmag, reflections.CORR(i, p), v.Marker, stl,
          v.L2, mv.Ms, mv.Miv, text);
    else
      Out(f + ")", h[0], h[1], h[2], ivk, reflections.ICOD(i, p), v.G, v.Gmag, reflections.CORR(i, p), g->Marker, stl, v.L2,
          mv.Ms, mv.Miv);
    // No marker here, unlike the cluster case: the twinned format already prints it on the line
    // above.
    if (!member) Out("(22X,2F13.4,14X,F14.4)", g->Fobs, g->Gsum, g->D_Sigma);
  } else {
    // Each reflection is its own group here, so the observed value and the difference fit on the
    // same line.
    Out("(4I4,I6,2F13.4,2F14.4,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5)", h[0], h[1], h[2], ivk, reflections.ICOD(i, p),
        reflections.FOBS(i, p), v.G, v.Gmag, g->D_Sigma, reflections.CORR(i, p), g->Marker, stl, v.L2, mv.Ms, mv.Miv);
  }
}

// All values are percentages except Chi2, which is a plain ratio.
struct Factors_Type {
  float RF2 = 0, RF = 0, RF2w = 0, Chi2 = 0;
  std::array<float, 3> Fund{}, Sat{};  ///< RF2, RF, RF2w
};

// The quotient is formed in double and only then narrowed to float.
float Ratio(double num, double den) { return den != 0.0 ? static_cast<float>(num / den) : 0.0f; }

// RF2 and RF divide sums of this call by the totals stored with the intensity data, while RF2w
// uses only sums of this call. A dI of 5 over a SumF2 of 200 gives 2.5 %; a wD2 of 4 over a wFo2
// of 400 gives sqrt(0.01), or 10 %.
Factors_Type Factors(Reflections_Type& reflections, Cycle_Setup_Type& cycle_setup, const Call_Type& call, const Sums_Type& s) {
  const auto& d = reflections.INT_FILE_DATA(call.Phase, call.Pattern);
  Factors_Type f;
  // A zero denominator (no observation) gives 0 rather than a division by zero.
  f.RF2 = 100.0f * Ratio(s.Part[0].dI, d.SumF2);
  f.RF = 100.0f * Ratio(s.Part[0].dF, d.SumF);
  f.RF2w = 100.0f * std::sqrt(std::max(0.0f, Ratio(s.Part[0].wD2, s.Part[0].wFo2)));
  // Degrees of freedom are Nobserv less the parameters of the phase, never below 1: 50
  // observations and 12 parameters divide by 38, but 10 observations and 12 parameters divide by
  // 1.
  f.Chi2 = Ratio(s.Part[0].wD2, std::max<std::int32_t>(1, d.Nobserv - cycle_setup.NPAR_ATOMS(call.Phase)));
  const auto part = [&](const Part_Sums& ps, float sum_f, float sum_f2) {
    // A part whose sum of amplitudes does not exceed 1 counts as absent and reports three zeros;
    // the negated form also sends a NaN sum this way.
    if (!(sum_f > 1.0f)) return std::array<float, 3>{};
    return std::array<float, 3>{100.0f * Ratio(ps.dI, sum_f2), 100.0f * Ratio(ps.dF, sum_f),
                                100.0f * std::sqrt(std::max(0.0f, Ratio(ps.wD2, ps.wFo2)))};
  };
  f.Fund = part(s.Part[1], d.SumF_Nuc, d.SumF2_Nuc);
  f.Sat = part(s.Part[2], d.SumF_Mag, d.SumF2_Mag);
  return f;
}

// The fields expect RF2, RF2w, RF and Chi2 in that order, which differs from the member order of
// Factors_Type; Block must pass them to match.
constexpr const char* Single_Block =
    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ "
    "' =>    RF  -factor : ',g10.3/' =>    Chi2(Intens): ',g10.3/' =>  N_eff Reflect.: ',i6,"
    "' with I >',f6.2,' sigma')";
// Has no RF line, so it takes one value fewer than Single_Block.
constexpr const char* Cluster_Block =
    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ "
    "' =>    Chi2(Intens): ',g10.3/' =>  N_eff Reflect.: ',i6,' with I >',f6.2,' sigma')";

// The writer is a parameter so that the listing and the summary receive the same text from one
// place.
template <class W>
void Block(Model_Type& model, const Call_Type& call, const Factors_Type& f, std::int32_t n_eff, W write) {
  const float rmub = model.Phase_Pattern_Data(call.Phase, call.Pattern).Items.Rmub;
  if (Is_Peak_Clusters(call.iPow))
    write(Cluster_Block, call.Phase, f.RF2, f.RF2w, f.Chi2, n_eff, rmub);
  else
    write(Single_Block, call.Phase, f.RF2, f.RF2w, f.RF, f.Chi2, n_eff, rmub);
}

template <class W>
void Satellite_Lines(const Factors_Type& f, W write) {
  write("(A,G10.3)", " =>    RF2 - fundamental reflections: ", f.Fund[0]);
  write("(A,G10.3)", " =>    RF  - fundamental reflections: ", f.Fund[1]);
  write("(A,G10.3)", " =>    RF2w- fundamental reflections: ", f.Fund[2]);
  write("(A,G10.3)", " =>    RF2 - satellite   reflections: ", f.Sat[0]);
  write("(A,G10.3)", " =>    RF  - satellite   reflections: ", f.Sat[1]);
  write("(A,G10.3)", " =>    RF2w- satellite   reflections: ", f.Sat[2]);
}

// Mode 2 writes nothing, mode 0 reports to the messages and the listing, and mode 1 to the summary
// and the listing. Flipping data leave through their own block in modes 0 and 1.
void R_Factor_Output(Model_Type& model, const Reflections_Type& reflections, const Messages_Type& messages,
                     const Call_Type& call, const Factors_Type& f, const Sums_Type& s) {
  if (call.Mode == 2) return;
  // Out and Sum are function templates and cannot be passed as arguments; these generic lambdas
  // wrap them for Block and Satellite_Lines.
  const auto out = [](std::string_view fmt, const auto&... v) { Out(fmt, v...); };
  const auto sum = [](std::string_view fmt, const auto&... v) { Sum(fmt, v...); };
  const float rmub = model.Phase_Pattern_Data(call.Phase, call.Pattern).Items.Rmub;
  if (call.Mode == 1) {
    const char* dashes = "     -----------------------------------------------------";
    Out("(/,A)", dashes);
    Out("(A,I3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", call.Pattern);
    Out("(A)", dashes);
    Sum("(/,A)", dashes);
    Sum("(A,I3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", call.Pattern);
    Sum("(A)", dashes);
  }
  if (call.Flipping) {
    rfact::Flip_Sums_Type fs;
    fs.Sum_Abs_D = s.Part[0].dI;
    fs.Sum_wD2 = s.Part[0].wD2;
    // For flipping data wFo2 was summed from (Fobs - 1)^2, so it is the denominator the flipping
    // factors need, not a sum of squared intensities.
    fs.Sum_w1R2 = s.Part[0].wFo2;
    fs.N_Eff = s.N_Eff;
    fs.Chi2 = f.Chi2;
    fs.R_Mag_Num = s.R_Mag_Num;
    fs.R_Mag_Den = s.R_Mag_Den;
    rfact::Flipping_Block(model, reflections, messages, call, fs);
    return;
  }
  // Satellites need at least one propagation vector; cluster data get no split lines even when
  // they have one.
  const bool satellites = call.Nvk > 0 && !Is_Peak_Clusters(call.iPow);
  if (call.Mode == 0) {
    WRITE_MESSAGE_NUM(messages, " => Phase:", call.Phase, 0.0f, 1);
    WRITE_MESSAGE_NUM(messages, " =>    RF2 -factor : ", 0, f.RF2, 2);
    WRITE_MESSAGE_NUM(messages, " =>    RF2w-factor : ", 0, f.RF2w, 2);
    if (!Is_Peak_Clusters(call.iPow)) WRITE_MESSAGE_NUM(messages, " =>    RF  -factor : ", 0, f.RF, 2);
    WRITE_MESSAGE_NUM(messages, " =>    Chi2(Intens): ", 0, f.Chi2, 2);
    WRITE_MESSAGE_NUM(messages, " =>  N_eff Reflect.: ", s.N_Eff, rmub, 3, "* sigma < Int");
    Block(model, call, f, s.N_Eff, out);
    if (satellites) {
      WRITE_MESSAGE_NUM(messages, " => RF2-satellites : ", 0, f.Sat[0], 2);
      WRITE_MESSAGE_NUM(messages, " => RF -satellites : ", 0, f.Sat[1], 2);
    }
    return;
  }
  Block(model, call, f, s.N_Eff, sum);
  Block(model, call, f, s.N_Eff, out);
  if (satellites) {
    Satellite_Lines(f, sum);
    Satellite_Lines(f, out);
  }
}

}  // namespace

namespace rfact {
float Scale_Of_Code(const Model_Type& model, const Intensities_State_Type& intensities, const Call_Type& call, std::int32_t code) {
  // The sign of the code does not matter for the scale. With Scale 2.0 and a fraction of 0.3 for
  // domain 2, codes 2 and -2 both give 0.6.
  const std::int32_t c = std::abs(code);
  if (model.Phase_Data_Set(call.Phase).Items.N_Domains > 0)
    return model.PHASE_PARAMS(call.Phase, Phase_Slot::Scale, call.Pattern).Value *
           (c <= 24 ? intensities.Domain_Fraction[static_cast<std::size_t>(c)] : 0.0f);
  return Slot_Scale(model, call, c);
}
}  // namespace rfact

float LARGEST_INT_D_SIGMA(const Intensities_State_Type& intensities) { return intensities.Largest_D_Sigma; }

// Walks the slots of the phase from the highest down, adding calculated intensities until a slot
// ends the group, then compares the sum with that slot's observed value and adds to the sums. The
// factors are stored and printed after the loop, so a return on a file error leaves the stored
// factors of an earlier call in place.
void RFACT_INT_INTENS(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                      Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                      Cycle_Setup_Type& cycle_setup, Cycle_State_Type& cycle, Messages_Type& messages,
                      Read_State_Type& read_state, const Structure_Factors_State_Type& structure_factors,
                      Intensities_State_Type& intensities, Export_State_Type& export_state, Main_State_Type& main_state,
                      std::int32_t pattern, std::int32_t phase, std::int32_t mode, std::int32_t q) {
  Clear_Intensities_Error(intensities);
  // An invalid pattern or phase returns quietly, with the error state already cleared.
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  Call_Type call;
  call.Pattern = pattern;
  call.Phase = phase;
  call.Mode = mode;
  call.Range = Int_Reflection_Range(limits, model, reflections, pattern, phase);
  call.Flipping = reflections.INT_FILE_DATA(phase, pattern).Itypdata == 2;
  call.Ratio = intensity_detail::Is_Flipping_Phase(model, reflections, pattern, phase);
  const auto& pp = model.Phase_Pattern_Data(phase, pattern).Items;
  const auto& it = model.Pattern_Data_Set(pattern).Items;
  call.iPow = pp.INT_DATA_TYPE;
  call.Nvk = std::clamp(model.Phase_Data_Set(phase).Items.Nvk, 0, N_EQ);
  Set_Domain_Fractions(model, intensities, call);
  // Cleared before any early return, so a failed call leaves zeros here and not the sums of an
  // earlier call.
  intensities.INT_WEIGHTED_FOBS2(phase, pattern) = {};
  // Only mode 0 resets this value. The final mode needs the maximum of the preceding mode 0 call
  // as its threshold for the bad-reflection list.
  if (mode == 0) intensities.Largest_D_Sigma = 0.0f;
  const bool final_mode = mode == 1;
  const bool bad_file = final_mode && Output_Asked(Run_File_Code::Bad_Reflections, {model, main_state, messages, pattern, phase});
  if (final_mode) {
    if (!rfact::Reflection_Files_Open(limits, model, reflections, messages, read_state, structure_factors, intensities,
                                      export_state, main_state, call))
      return;
    Listing_Heading(model, messages, read_state, main_state, call);
    if (bad_file && !Open_Bad_Reflections(model, intensities)) return;
  }
  const auto& x_half = model.PHASE_PARAMS(phase, Phase_Slot::X_Lambda_Half, pattern);
  // A value of 0 still activates the contribution when Number or Code is set, so the partners are
  // calculated even before the parameter has moved from 0.
  Half_Lambda half{x_half.Value > 0.0001f || x_half.Number != 0 || x_half.Code != 0.0f, x_half.Value, 0};
  Sums_Type s;
  double gsum = 0.0;
  // 0 means that no group is open; otherwise it holds the group's highest slot.
  std::int32_t first = 0;
  const bool pseudo = it.Ls2 == Cycle_Output::Plot && !Is_Negative_Intensity_Output(it.Ipr);
  // The order matters twice: a group's end is its lowest slot, and the λ/2 partners are counted
  // downwards. An empty range, with Last below First, skips the loop.
  for (std::int32_t i = call.Range.Last; i >= call.Range.First; --i) {
    const auto h = Unpacked_Hkl(reflections.IREFS(i, pattern));
    const std::int32_t ivk = reflections.IHKL(i, pattern);
    const auto hr = Real_Indices(model, phase, h, ivk);
    const Slot_Values v = Calculate_Slot(limits, model, patterns, reflections, intensities, call, i, half);
    gsum += v.G;
    const float stl = reflections.REFS(i, Refl_Col::Stl, pattern);
    const Magnetic_Vectors mv = final_mode ? Magnetic_Of(model, reflections, call, i, hr, stl) : Magnetic_Vectors{};
    if (first == 0) first = i;
    // A negative observed value marks a member whose group goes on. For observed values -1, -1,
    // 120 and calculated 30, 40, 45, the third slot compares 120 with 115. For single-crystal data
    // a negative value is a measurement, so each slot ends its own group.
    if (reflections.FOBS(i, pattern) < 0.0f && call.iPow != Integrated_Data::Single_Crystal) {
      if (final_mode) Listing_Lines(reflections, call, i, v, mv, h, true, nullptr);
      continue;
    }
    Group_End_Type g;
    g.First = first;
    g.Slot = i;
    g.H = h;
    g.Ivk = ivk;
    g.Fobs = reflections.FOBS(i, pattern);
    g.Sigma = reflections.SIGM(i, pattern);
    g.Gsum = static_cast<float>(gsum);
    g.Stl = stl;
    g.Marker = " Excl";
    // The placeholder variance and weight remain for a group that is not observed; its difference
    // is set to 0 below, so D_Sigma is 0 too.
    double d = g.Fobs - gsum, var = 1.0e20, qw = 1.0;
    // With Rmub 3 and sigma 2, an observed 5 lies below 6 and is left out. The code is that of the
    // ending slot, and code 0 excludes the group even when a λ/2 contribution was calculated for
    // it.
    g.Observed = g.Fobs >= pp.Rmub * g.Sigma && reflections.ICOD(i, pattern) != 0;
    if (g.Observed) {
      ++s.N_Eff;
      // Groups beyond MaxPOINT are missing from the plotted points but still enter the sums.
      if (pseudo && s.Points < limits.MaxPOINT) {
        ++s.Points;
        patterns.Y(s.Points, pattern) = g.Fobs;
        patterns.YC(s.Points, pattern) = g.Gsum;
        patterns.TXV(s.Points, pattern) = stl;
      }
      // The ending slot decides for the whole group: ivk 0 is fundamental, anything else a
      // satellite.
      const std::size_t part = ivk == 0 ? 1 : 2;
      std::tie(var, qw) = intensity_detail::Agreement_Variance(model, patterns, reflections, intensities, pattern, phase, g.Fobs, gsum, g.Sigma, stl);
      // A negative observed value counts as amplitude 0, while a negative calculated sum enters by
      // its absolute value; both keep the square roots real.
      const double dfo = std::fabs(std::sqrt(std::max(0.0, static_cast<double>(g.Fobs))) - std::sqrt(std::fabs(gsum)));
      // A flipping ratio of 1 means no magnetic signal, so its size is measured from 1: a ratio of
      // 1.2 contributes 0.04, not 1.44.
      const double fo2 = call.Flipping ? (g.Fobs - 1.0) * (g.Fobs - 1.0) : static_cast<double>(g.Fobs) * g.Fobs;
      // Since part is 1 or 2, each group is added once to the total and once to its own part.
      for (std::size_t k : {std::size_t{0}, part}) {
        s.Part[k].dF += dfo;
        s.Part[k].dI += std::fabs(d);
        s.Part[k].wD2 += qw * d * d / var;
        s.Part[k].wFo2 += qw * fo2 / var;
      }
      g.Marker = "     ";
    } else {
      d = 0.0;
    }
    // Keeps the sign of observed minus calculated: a difference of 5 with weight 1 and variance 4
    // gives 2.5.
    g.D_Sigma = static_cast<float>(d * std::sqrt(qw / var));
    if (mode == 0 && std::fabs(g.D_Sigma) > intensities.Largest_D_Sigma)
      intensities.Largest_D_Sigma = std::fabs(g.D_Sigma);
    if (final_mode) {
      // Runs before the listing lines because Flipping_Lines needs the amplitudes it returns.
      const rfact::Flip_Amplitude_Type amp = rfact::Reflection_Files_Group(model, reflections, profile_work, intensities, call, g);
      // These magnetic sums take every group of the phase, including those that failed the
      // observed test.
      if (call.Flipping && Form_Of(model.Pattern_Data_Set(pattern).Items.Fou) == Fourier_Form::Maximum_Entropy) {
        s.R_Mag_Num += std::fabs(std::fabs(profile_work.ALFI(i, pattern)) - std::fabs(reflections.ASFA(i, pattern)));
        s.R_Mag_Den += std::fabs(profile_work.ALFI(i, pattern));
      }
      float d_bad = g.D_Sigma;
      if (call.Flipping && call.iPow == Integrated_Data::Single_Crystal) {
        // Flipping lines use the plain difference from FF over sigma, not the weighted D_Sigma;
        // the floor on sigma prevents a division by zero.
        d_bad = (g.Fobs - reflections.FF(i, pattern)) / std::max(g.Sigma, 0.00001f);
        rfact::Flipping_Lines(model, reflections, profile_work, call, g, d_bad, amp);
      } else {
        Listing_Lines(reflections, call, i, v, mv, h, false, &g);
      }
      // If the largest difference was 5, reflections beyond 3 are listed. The strict comparison
      // keeps out a difference of 0 when the largest is 0 as well.
      if (call.iPow == Integrated_Data::Single_Crystal && std::fabs(d_bad) > 0.6f * intensities.Largest_D_Sigma)
        Bad("(4I4,I6,2F13.4,F14.4)", h[0], h[1], h[2], ivk, reflections.ICOD(i, pattern), g.Fobs, v.G, d_bad);
    }
    // Without this reset the next group would start with the intensity of this one.
    gsum = 0.0;
    first = 0;
  }
  auto& w = intensities.INT_WEIGHTED_FOBS2(phase, pattern);
  for (std::size_t k = 0; k < 3; ++k) w[k] = static_cast<float>(s.Part[k].wFo2);
  // Has to follow the loop, because the sorted profile listing needs the entries of all groups.
  if (final_mode) rfact::Reflection_Files_Close(limits, model, reflections, messages, intensities, main_state, call);
  if (pseudo && pattern == model.RUN_ITEMS.PLOT_PATTERN) {
    // The point count is set before the hook is called, so the hook finds it matching the points
    // stored above.
    model.Pattern_Data_Set(pattern).Items.NPTS = s.Points;
    CYCLE_HOOK(q);
  }
  if (final_mode) {
    Close_Output_Unit(messages, Bad_Refl_Unit);
    // An error at this point ends the call before any factor is stored or printed.
    if (intensities.Intensities_Error) return;
  }
  const Factors_Type f = Factors(reflections, cycle_setup, call, s);
  // INT_PHASE_CHI2 and INT_PHASE_WD2 are indexed by pattern, then phase; INT_WEIGHTED_FOBS2 and
  // RBRAGG_CURRENT by phase, then pattern.
  intensities.INT_PHASE_CHI2(pattern, phase) = f.Chi2;
  intensities.INT_PHASE_WD2(pattern, phase) = static_cast<float>(s.Part[0].wD2);
  cycle.RBRAGG_CURRENT(phase, pattern) = f.RF2;
  R_Factor_Output(model, reflections, messages, call, f, s);
  // Does not depend on the mode: whenever the output is asked for, the file is written, after the
  // factors have been reported.
  if (Output_Asked(Run_File_Code::Calculated_Intensities, {model, main_state, messages, pattern, phase}))
    WRITE_CALCULATED_INT_FILE(limits, model, reflections, profile_work, messages, intensities, pattern, phase);
}

}  // namespace ks
