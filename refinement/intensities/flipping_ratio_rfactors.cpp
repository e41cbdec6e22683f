// flipping_ratio_rfactors.cpp
// What the R-factor routine does differently for polarised-neutron flipping ratios: the
// listing heading and lines of every reflection, the flipping-ratio .hkl file, and the
// agreement factors RFlip, RFlipW, R(1-Flip), R(1-Flip)W, Chi2(I+/I-) and R_Mag.
#include <algorithm>
#include <cmath>

#include "library/text/file_units.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/intensities/intensity_rfactors_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks::rfact {
namespace {

// Reports one flipping-ratio phase in three steps that share the listing unit Out_Unit: a heading,
// one line per reflection, and a closing block of agreement factors. Heading and lines also go to
// the reflection file on unit Hkl when the pattern asks for squared factors. The sums in the block
// arrive ready in the arguments; here they are only turned into percentages and printed. The
// maximum-entropy form of the pattern widens the listing and adds R_Mag.
constexpr int Hkl = 10;
constexpr float Mag_Length = 0.269542f;  // magnetic scattering length per Bohr magneton, 10^-12 cm

// Drops the record when the unit is not connected and ignores the write status, so callers need
// not check whether a file is open.
template <class... A>
void To(int unit, std::string_view format, const A&... v) {
  if (orvl::Unit_Is_Connected(unit)) (void)orvl::Unit_Write(unit, format, v...);
}

// Heading, reflection lines and R_Mag all ask this one test, which keeps the column titles in step
// with the values printed under them.
bool Mem_Listing(const Model_Type& model, const Call_Type& call) {
  return Form_Of(model.Pattern_Data_Set(call.Pattern).Items.Fou) == Fourier_Form::Maximum_Entropy;
}

/// Denominators of RFlip and RFlipW are at least 1; the others are used as they are, and
/// a zero one gives 0.
float Percent(double num, double den) { return den != 0.0 ? static_cast<float>(100.0 * num / den) : 0.0f; }

}  // namespace

// Has to run before Flipping_Lines: it is the step that opens unit Hkl, and lines sent to an
// unconnected unit are silently lost.
void Flipping_Heading(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                      const Call_Type& call) {
  if (Mem_Listing(model, call))
    To(Out_Unit, "(A,/,A,A)", " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm, Mag(Obs) in uB:",
       "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)      Mag(A)      Mag(B)",
       "   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb  q2=sin^2(alpha)  Mag(Obs)     Sig(Mag)      Sol.(+)        Sol.(-)");
  else
    To(Out_Unit, "(A,/,A,A)", " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm:",
       "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)",
       "      Mag(A)      Mag(B)   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)");
  // The listing heading is already out by now; only the reflection file depends on this choice,
  // and Flipping_Lines repeats the same test.
  if (model.Pattern_Data_Set(call.Pattern).Items.Hkl != Reflection_File::Squared_Factors) return;
  // The final output may have opened the file for the pattern already: its records stay.
  if (!orvl::Unit_Is_Connected(Hkl))
    (void)Open_Output(Run_File_Code::Reflections, {model, main_state, messages, call.Pattern}, read_state, main_state);
  // Titles follow the record written in Flipping_Lines: no ivk column, and Mag(Obs) with Sig(Mag)
  // at the end whichever form the listing takes.
  To(Hkl, "(A,/,A,A)", " => Flipping Ratios (I+/I-):",
     "   h   k   l   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)",
     "      Mag(A)      Mag(B)   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)    Mag(Obs)  Sig(Mag)");
}

// Prints the reflection in slot g.Slot of the pattern. The value order is fixed by the titles in
// Flipping_Heading, so a column changed here must be changed there too.
void Flipping_Lines(const Model_Type& model, const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                    const Call_Type& call, const Group_End_Type& g, float d_flip, const Flip_Amplitude_Type& a) {
  const std::int32_t p = call.Pattern, i = g.Slot;
  // The ten values run from (I+/I-)obs to (Ypm) in heading order. For these phases FF holds the
  // calculated ratio, GGI and CCI the nuclear parts, HALFL and HALFG the extinction factors Yp and
  // Ym, and CORR holds Ypm. ASFA and BSFA are scaled by Mag_Length to share the unit of the
  // nuclear parts.
  const std::array<float, 10> reals{g.Fobs,
                                    reflections.FF(i, p),
                                    d_flip,
                                    profile_work.GGI(i, p),
                                    profile_work.CCI(i, p),
                                    Mag_Length * reflections.ASFA(i, p),
                                    Mag_Length * reflections.BSFA(i, p),
                                    profile_work.HALFL(i, p),
                                    profile_work.HALFG(i, p),
                                    reflections.CORR(i, p)};
  const auto [h, k, l] = g.H;
  const std::int32_t code = reflections.ICOD(i, p);
  // The long form ends in six values: Stl, GAM (the q2 column), the observed magnetic amplitude
  // with its sigma, then the two solutions from Aux_Arr. The short form stops after GAM.
  if (Mem_Listing(model, call))
    To(Out_Unit, "(4I4,I6,10F12.4,A,6F14.5)", h, k, l, g.Ivk, code, reals, g.Marker, g.Stl, profile_work.GAM(i, p),
       a.Mag_Obs, a.Sig_Mag, profile_work.Aux_Arr(1, i), profile_work.Aux_Arr(2, i));
  else
    To(Out_Unit, "(4I4,I6,10F12.4,A,2F14.5)", h, k, l, g.Ivk, code, reals, g.Marker, g.Stl, profile_work.GAM(i, p));
  if (model.Pattern_Data_Set(p).Items.Hkl == Reflection_File::Squared_Factors)
    To(Hkl, "(3I4,I6,10F12.4,A,4F14.5)", h, k, l, code, reals, g.Marker, g.Stl, profile_work.GAM(i, p), a.Mag_Obs,
       a.Sig_Mag);
}

// Turns the accumulated sums into percentages once, then sends the same numbers to the
// destinations that call.Mode selects.
void Flipping_Block(const Model_Type& model, const Reflections_Type& reflections, const Messages_Type& messages,
                    const Call_Type& call, const Flip_Sums_Type& s) {
  if (call.Mode == 2) return;
  const auto& d = reflections.INT_FILE_DATA(call.Phase, call.Pattern);
  // SumF2 serves as the sum of |Flipobs|. With Sum_Abs_D = 0.4 and SumF2 = 0.5 the divisor becomes
  // 1, giving 40 and not 80.
  const float rflip = Percent(s.Sum_Abs_D, std::max(1.0, static_cast<double>(d.SumF2)));
  // The ratio of weighted squares is rooted before scaling: Sum_wD2 = 4 over SumF2w = 400 gives
  // 100 x sqrt(0.01) = 10.
  const float rflipw = 100.0f * std::sqrt(static_cast<float>(s.Sum_wD2 / std::max(1.0, static_cast<double>(d.SumF2w))));
  const float r1 = Percent(s.Sum_Abs_D, d.Sum_Flip_Dev);
  // Same numerator as RFlipW, but measured against the departure of the observed ratios from 1; a
  // zero sum yields 0 instead of a division by zero.
  const float r1w = s.Sum_w1R2 != 0.0 ? 100.0f * std::sqrt(static_cast<float>(s.Sum_wD2 / s.Sum_w1R2)) : 0.0f;
  const float rmub = model.Phase_Pattern_Data(call.Phase, call.Pattern).Items.Rmub;
  const auto block = [&](int unit) {
    To(unit, "(A,I3)", " => Phase:", call.Phase);
    To(unit, "(A,G11.4)", " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = ", rflip);
    To(unit, "(A,G11.4)", " =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     = ", rflipw);
    To(unit, "(A,G11.4)", " =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    = ", r1);
    To(unit, "(A,G11.4)", " =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) = ", r1w);
    To(unit, "(A,G11.4)", " =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  = ", s.Chi2);
    To(unit, "(A,I6,A,F6.2,A)", " =>  N_eff Reflect.: ", s.N_Eff, " with Rflip >", rmub, " sigma");
  };
  // Mode 0 sends a short form through the messages and the full block to the listing, then
  // returns, so neither Sum_Unit nor R_Mag is reached.
  if (call.Mode == 0) {
    WRITE_MESSAGE_NUM(messages, " => Phase:", call.Phase, 0.0f, 1);
    WRITE_MESSAGE_NUM(messages, " =>    R(Flip)   -factor : ", 0, rflip, 2);
    WRITE_MESSAGE_NUM(messages, " =>    R(Flip)W  -factor : ", 0, rflipw, 2);
    WRITE_MESSAGE_NUM(messages, " =>    R(1-Flip) -factor : ", 0, r1, 2);
    WRITE_MESSAGE_NUM(messages, " =>    R(1-Flip)W-factor : ", 0, r1w, 2);
    WRITE_MESSAGE_NUM(messages, " =>    Chi2(I+/I-)       : ", 0, s.Chi2, 2);
    WRITE_MESSAGE_NUM(messages, " =>    N_eff Reflections : ", s.N_Eff, rmub, 3, "* sigma < Int");
    block(Out_Unit);
    return;
  }
  block(Sum_Unit);
  block(Out_Unit);
  // R_Mag needs the maximum-entropy form; Percent returns 0 when no observed amplitude was summed.
  if (!Mem_Listing(model, call)) return;
  const float rmag = Percent(s.R_Mag_Num, s.R_Mag_Den);
  const char* text = " =>    R_Mag-factor      = 100 x      Sum(||Fmag(obs)|-|Fmag(cal)||)/Sum(|Fmag(obs)|)    =";
  To(Sum_Unit, "(A,G11.4)", text, rmag);
  To(Out_Unit, "(A,G11.4)", text, rmag);
  WRITE_MESSAGE_NUM(messages, " =>    R_Mag-factor(%)   : ", 0, rmag, 2);
}

}  // namespace ks::rfact
