// laue_rfactors.cpp
// Agreement of the Laue observations of one phase in one pattern: RF2, RF2w, RF and
// Chi2(Intens) with their fundamental and satellite parts; in the final pass the listing of
// every entry with its correction and wavelength, the sorted list for plotting, the worst
// reflections, the Fourier coefficients and the file of the last correction factors.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_output.hpp"
#include "refinement/intensities/intensity_weights.hpp"
#include "refinement/intensities/laue_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

using namespace laue_detail;

// Compares observed with calculated Laue intensities for one phase and forms the agreement
// factors. Run walks the entries from the highest index down, adds up calculated intensities until
// an entry with a non-negative observation closes the group, and collects weighted and unweighted
// sums. Factors turns the sums into percentages and Chi2, and Summaries reports them. Mode 0 gives
// the short report of a cycle, mode 1 adds the listings and files, and mode 2 computes without a
// summary. FF, CORR and the magnetic part in BK must have been filled by the intensity calculation
// beforehand.
constexpr int Fourier_Unit = 9;
constexpr int Prf_Unit = 17;
constexpr int Bad_Unit = 77;
constexpr const char* Summary_Format =
    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    RF  -factor : ',g10.3/"
    "' =>    Chi2(Intens): ',g10.3)";
constexpr const char* Model_Line = " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2";

// Does nothing when the unit is not connected, so callers can write to an optional file without
// testing for it.
template <class... A>
void Out(int unit, std::string_view format, const A&... args) {
  if (orvl::Unit_Is_Connected(unit)) orvl::Unit_Write(unit, format, args...);
}

// A zero denominator gives 0, so a phase without used observations reports factors of 0 instead of
// infinities.
float Ratio(double num, double den) { return den != 0.0 ? static_cast<float>(num / den) : 0.0f; }

/// Sums of the used observations: 0 all, 1 fundamental, 2 satellite.
struct Part_Sums_Type {
  // Held in double precision because many terms of very different size are added: the differences
  // of sqrt(I) and of I, and the weighted squares of the difference and of the observation.
  double dF = 0, dI = 0, wD2 = 0, wFo2 = 0;
};

struct Fourier_Row_Type {
  std::array<std::int32_t, 3> H{};
  float Fcalc = 0, Fobs = 0, Sigma = 0, Phase = 0, A = 0, B = 0, Stl = 0;
};

struct Sorted_Row_Type {
  // The fourth index is the number of the propagation vector.
  std::array<std::int32_t, 4> H{};
  float Stl = 0, Iobs = 0, Gsum = 0, Sigma = 0, Dif_Sig = 0;
  std::string Text;
};

class Laue_Rfactor_Pass {
 public:
  // The sums and the point counter start empty here and are not cleared by Run, so an object
  // serves for one call.
  Laue_Rfactor_Pass(Run_Type& run, std::int32_t p, std::int32_t ph, std::int32_t mode, std::int32_t cycle)
      : run(run),
        p_(p),
        ph_(ph),
        mode_(mode),
        cycle_(cycle),
        it_(run.Model.Pattern_Data_Set(p).Items),
        pp_(run.Model.Phase_Pattern_Data(ph, p).Items),
        st_(run.Reflections.INT_FILE_DATA(ph, p)),
        nvk_(run.Model.Phase_Data_Set(ph).Items.Nvk) {}

  void Run() {
    Domain_Fractions();
    const Block_Type b = Phase_Block(run.Limits, run.Reflections, p_, ph_);
    // Mode 1 leaves the value alone, because it needs the maximum of an earlier mode 0 call as the
    // threshold of the bad-reflection list.
    if (mode_ == 0) run.Intensities.Largest_Dif_Sig = 0.0f;
    // Cleared before the final setup, so a file that cannot be opened leaves zeros and not the
    // values of an earlier call.
    run.Intensities.INT_WEIGHTED_FOBS2(ph_, p_) = {};
    if (mode_ == 1 && !Final_Setup()) return;
    Entries(b);
    for (std::size_t k = 0; k < 3; ++k)
      run.Intensities.INT_WEIGHTED_FOBS2(ph_, p_)[k] = static_cast<float>(sums_[k].wFo2);
    if (mode_ == 1 && Writes_Profile_File(it_.Prf)) Write_Sorted();
    if (it_.Ls2 == Cycle_Output::Plot && !Is_Negative_Intensity_Output(it_.Ipr) && p_ == run.Model.RUN_ITEMS.PLOT_PATTERN) {
      // The plotted points replace the pattern's point count before the hook runs. Entries has put
      // them in Y, YC and TXV at 1..points_.
      run.Model.Pattern_Data_Set(p_).Items.NPTS = points_;
      CYCLE_HOOK(cycle_);
    }
    if (mode_ == 1) Close_Final_Files();
    Factors();
    Summaries();
  }

 private:
  void Domain_Fractions() {
    const std::int32_t N = std::clamp(run.Model.Phase_Data_Set(ph_).Items.N_Domains, 0, 24);
    scale1_ = 0.0f;
    // Without domains Fractions is left as it is, and Scale takes its other branch.
    if (N == 0) return;
    for (std::int32_t d = 1; d <= 23; ++d)
      run.Intensities.Fractions[static_cast<std::size_t>(d)] =
          run.Model.PHASE_PARAMS(ph_, Phase_Slot::Scale_Factors[static_cast<std::size_t>(d)], p_).Value;
    run.Intensities.Fractions[0] = 0.0f;
    float s = 1.0f;
    // The last fraction is not a free parameter but what the others leave of 1: with N = 3 and
    // fractions 0.5 and 0.3 the third is 0.2. It overwrites whatever the loop above loaded at
    // place N.
    for (std::int32_t d = 1; d < N; ++d) s -= run.Intensities.Fractions[static_cast<std::size_t>(d)];
    run.Intensities.Fractions[static_cast<std::size_t>(N)] = s;
    scale1_ = run.Model.PHASE_PARAMS(ph_, Phase_Slot::Scale, p_).Value;
  }

  float Scale(std::int32_t code) const {
    const std::int32_t c = std::min(std::abs(code), 24);
    // With domains, the code selects a fraction of one common scale: scale 2 and fraction 0.3 give
    // 0.6. The sign is dropped, so the code -1 of a possibly magnetic reflection counts as 1, and
    // code 0 meets the fraction 0.
    if (run.Model.Phase_Data_Set(ph_).Items.N_Domains != 0)
      return scale1_ * run.Intensities.Fractions[static_cast<std::size_t>(c)];
    const std::int32_t s = Scale_Slot(code);
    return s == 0 ? 0.0f : run.Model.PHASE_PARAMS(ph_, s, p_).Value;
  }

  // Reads what Keep_Magnetic_Part in laue_intensities.cpp stored. A position outside the array
  // gives 0, in step with the write, which is skipped there.
  float Magnetic_F2(std::int32_t i) const {
    const std::int32_t q = run.Limits.MaxPOINT - run.Limits.MaxREFLX + i;
    return q >= 1 && q <= run.Patterns.BK.Extent(0) ? run.Patterns.BK(q, p_) : 0.0f;
  }

  // False makes Run return at once, before any sums or factors are formed.
  bool Final_Setup() {
    const Output_Place_Type at{run.Model, run.Main, run.Messages, p_, ph_};
    if (const Output_Open prf = Open_Output(Run_File_Code::Integrated_Profile, at, run.Read, run.Main); prf != Output_Open::Not_Asked) {
      if (prf == Output_Open::Failed) {
        WRITE_MESSAGE_STOP(run.Messages, orvl::Trim_Text(run.Read.PCR_Error_Text), 1);
        return false;
      }
      // Copied at once, since CURRENT_UNIT is shared by the run; the later writes and the closing
      // use this copy.
      prf_unit_ = run.Main.CURRENT_UNIT;
      const std::string& title = run.Model.RUN_ITEMS.Title;
      // A title that begins with COMM loses those four letters; either way the text ends at the
      // title's 150th character.
      const std::string t = title.rfind("COMM", 0) == 0 ? title.substr(std::min<std::size_t>(4, title.size()), 146)
                                                        : title.substr(0, std::min<std::size_t>(150, title.size()));
      Out(prf_unit_, "(A)", orvl::Trim_Text(t));
      Out(prf_unit_, "(A,A)", " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv",
          "        Additional information            ");
    }
    if (Form_Of(it_.Fou) == Fourier_Form::Coefficients || Form_Of(it_.Fou) == Fourier_Form::Shelx)
      Out(Fourier_Unit, "(A,I3,1X,A30)", " Phase No.: ", ph_, run.Model.Phase_Data_Set(ph_).Name);
    Out(Out_Unit, "(A,/,A,A)", Model_Line, "   h   k   l ivk   cod      Iobs         Ical       Ical(mag)",
        "     Dif/sig  Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda ");
    if (Output_Asked(Run_File_Code::Bad_Reflections, at)) {
      const std::string job = orvl::Trim_Text(run.Model.JOB_CODE);
      const std::string name = Bad_Reflections_File_Name(run.Model);
      if (orvl::Open_Unit(Bad_Unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
        WRITE_MESSAGE_STOP(run.Messages, " => Error opening file: " + name + Unit_Failure_Reason_Text(), 1);
        return false;
      }
      Out(Bad_Unit, "(A,/,A)", "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
          "  ------------------------------------------------------------");
      Out(Bad_Unit, "(A,A)", "  => PCR-file:", job + ".pcr");
      Out(Bad_Unit, "(A,/,A)", "  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2",
          "   h   k   l ivk   cod       Iobs          Ical       Dif/sig   ");
    }
    return true;
  }

  std::string Info_Text(std::int32_t i) const { return "  " + orvl::Trim_Text(run.Reflections.extraSXinfo(i, p_).View()); }

  void Entries(const Block_Type& b) {
    double gsum = 0.0;
    // Index of the first entry of the open group, 0 while none is open. Entries run downwards, so
    // this is the highest index of the group.
    std::int32_t first = 0;
    for (std::int32_t i = b.Last; i >= b.First; --i) {
      const std::array<std::int32_t, 3> h = Unpack(run.Reflections.IREFS(i, p_));
      const std::int32_t ivk = run.Reflections.IHKL(i, p_), c = run.Reflections.ICOD(i, p_);
      const float sc = Scale(c);
      float ical = 0.0f, imag = 0.0f;
      std::string flag = " Excl";
      if (c != 0) {
        // An excluded entry skips this block and adds 0 to the group, but its observation can
        // still close it.
        ical = sc * run.Reflections.FF(i, p_) * run.Reflections.CORR(i, p_);
        imag = sc * Magnetic_F2(i) * run.Reflections.CORR(i, p_);
        flag = "     ";
        // This job has no measured data to compare: the calculated value takes the place of the
        // observation and stays in FOBS after the pass.
        if (run.Model.RUN_ITEMS.Cry == Run_Job::Single_Crystal) run.Reflections.FOBS(i, p_) = ical;
      }
      gsum += ical;
      const float stl = run.Reflections.REFS(i, Refl_Col::Stl, p_), lambda = run.Reflections.REFS(i, Refl_Col::Wavelength, p_);
      // A negative observation marks an entry that shares the next one. Observations -1, -1, 250
      // at indices 10, 9 and 8 form one group with first = 10, and 250 is compared with the sum of
      // the three.
      if (run.Reflections.FOBS(i, p_) < 0.0f) {
        if (mode_ == 1)
          Out(Out_Unit, "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5,A)", h[0], h[1], h[2], ivk, c, ical, imag,
              run.Reflections.CORR(i, p_), flag, stl, lambda, Info_Text(i));
        if (first == 0) first = i;
        continue;
      }
      const float fo = run.Reflections.FOBS(i, p_), sigma = run.Reflections.SIGM(i, p_);
      const auto G = static_cast<float>(gsum);
      // For an unused observation D becomes 0 below, so these stand-by values of v and q give a
      // difference of exactly 0 without dividing by zero.
      float D = fo - G, v = 1.0e20f, q = 1.0f;
      flag = " Excl";
      const bool used = fo >= pp_.Rmub * sigma && c != 0;
      if (used) {
        // The point limit guards the plot arrays only; observations beyond it still enter the
        // sums.
        if (it_.Ls2 == Cycle_Output::Plot && !Is_Negative_Intensity_Output(it_.Ipr) && points_ < run.Limits.MaxPOINT) {
          ++points_;
          run.Patterns.Y(points_, p_) = fo;
          run.Patterns.YC(points_, p_) = G;
          run.Patterns.TXV(points_, p_) = stl;
        }
        Weight(fo, G, sigma, stl, v, q);
        // The entry that closes the group decides its part: a group that mixes both kinds counts
        // as a whole under the vector number of its last entry.
        const std::size_t part = ivk == 0 ? 1 : 2;
        for (std::size_t k : {std::size_t{0}, part}) {
          sums_[k].dF += std::fabs(std::sqrt(std::max(fo, 0.0f)) - std::sqrt(std::fabs(G)));
          sums_[k].dI += std::fabs(D);
          sums_[k].wD2 += q * double(D) * D / v;
          sums_[k].wFo2 += q * double(fo) * fo / v;
        }
        flag = "     ";
      } else {
        D = 0.0f;
      }
      // The difference in units of its weighted standard deviation: D = 6, q = 1 and v = 4 give 3.
      const float dif_sig = D * std::sqrt(q / v);
      if (mode_ == 0) run.Intensities.Largest_Dif_Sig = std::max(run.Intensities.Largest_Dif_Sig, std::fabs(dif_sig));
      if (mode_ == 1) Group_Outputs(i, first == 0 ? i : first, h, ivk, c, ical, imag, dif_sig, flag, G, used);
      // Reset after unused observations as well, otherwise their calculated intensity would be
      // added to the next group.
      gsum = 0.0;
      first = 0;
    }
  }

  void Weight(float fo, float G, float sigma, float s, float& v, float& q) const {
    const auto [var, qw] = intensity_detail::Agreement_Variance(run.Model, run.Patterns, run.Reflections, run.Intensities, p_, ph_, fo, G, sigma, s);
    v = static_cast<float>(var);
    q = static_cast<float>(qw);
  }

  void Group_Outputs(std::int32_t i, std::int32_t first, const std::array<std::int32_t, 3>& h, std::int32_t ivk,
                     std::int32_t c, float ical, float imag, float dif_sig, const std::string& flag, float G, bool used) {
    const float fo = run.Reflections.FOBS(i, p_), sigma = run.Reflections.SIGM(i, p_), stl = run.Reflections.REFS(i, Refl_Col::Stl, p_);
    // Indices, correction and Ical are those of the closing entry alone, while Dif/sig belongs to
    // the whole group; the two agree directly only for a group of one.
    Out(Out_Unit, "(4I4,I6,2F13.4,2F14.4,F12.5,A,2F14.5)", h[0], h[1], h[2], ivk, c, fo, ical, imag, dif_sig,
        run.Reflections.CORR(i, p_), flag, stl, run.Reflections.REFS(i, Refl_Col::Wavelength, p_));
    if (Writes_Profile_File(it_.Prf) && used)
      sorted_.push_back({{h[0], h[1], h[2], ivk}, stl, fo, G, sigma, dif_sig, Info_Text(i)});
    // With a largest value of 5, the reflections beyond 3 in either direction are listed.
    if (orvl::Unit_Is_Connected(Bad_Unit) && std::fabs(dif_sig) > 0.6f * run.Intensities.Largest_Dif_Sig)
      Out(Bad_Unit, "(4I4,I6,2F13.4,F14.4)", h[0], h[1], h[2], ivk, c, fo, ical, dif_sig);
    if (Writes_Fourier_File(it_.Fou) && run.Model.RUN_ITEMS.Cry != Run_Job::Profile) Fourier_Rows(i, first, G);
  }

  /// The rows of the group first..i (visited downwards) on the Fourier file. A group holds any
  /// number of rows. An observation of zero intensity takes sigma(F) = sqrt(sigma(I) / (scale *
  /// Corr)) of each entry, the limit that does not divide by the intensity.
  void Fourier_Rows(std::int32_t i, std::int32_t first, float G) {
    const float fo = run.Reflections.FOBS(i, p_), sigma = run.Reflections.SIGM(i, p_);
    // All rows of a group share this factor, which divides the observation in proportion to the
    // calculated parts: an observation of 441 against G = 400 gives 1.05, and a row with Fcalc =
    // 10 gets Fobs = 10.5. A G that is not positive gives 1.
    const float ci = G > 0.0f ? std::sqrt(std::max(fo, 0.0f) / G) : 1.0f;
    std::vector<Fourier_Row_Type> rows;
    for (std::int32_t j = first; j >= i; --j) {
      if (run.Reflections.ICOD(j, p_) == 0) {
        if (!rows.empty()) {
          rows.back().Fcalc = 0.0f;
          rows.back().Sigma = 1.0f;
        }
        continue;
      }
      Fourier_Row_Type r;
      r.H = Unpack(run.Reflections.IREFS(j, p_));
      r.Fcalc = std::sqrt(std::max(run.Reflections.FF(j, p_), 0.0f));
      r.Fobs = ci * r.Fcalc;
      // FHASEN is in radians, the file takes degrees.
      r.Phase = run.Reflections.FHASEN(j, p_) * 57.29578f;
      r.A = run.Reflections.ASFA(j, p_);
      r.B = run.Reflections.BSFA(j, p_);
      r.Stl = run.Reflections.REFS(j, Refl_Col::Stl, p_);
      const float sc_corr = Scale(run.Reflections.ICOD(j, p_)) * run.Reflections.CORR(j, p_);
      float s_f = 0.0f;
      if (fo > 0.0f) {
        const float c0 = ci * sigma / (2.0f * fo);
        s_f = sc_corr != 0.0f ? c0 / sc_corr : 0.0f;
      } else if (sc_corr > 0.0f) {
        s_f = std::sqrt(std::max(sigma, 0.0f) / sc_corr);
      }
      // Sigma is held at 0.1 % of Fobs or more: an Fobs of 50 gets at least 0.05.
      r.Sigma = std::max(0.001f * r.Fobs, s_f);
      rows.push_back(r);
    }
    // Written only after the group is complete, because an entry visited later can still change
    // the last row collected.
    for (const Fourier_Row_Type& r : rows) {
      const auto& h = r.H;
      switch (Form_Of(it_.Fou)) {
        case Fourier_Form::Coefficients: Out(Fourier_Unit, "(3I5,4F10.4)", h[0], h[1], h[2], r.Fcalc, r.Phase, r.Fobs, r.Sigma); break;
        case Fourier_Form::Shelx: Out(Fourier_Unit, "(3I4,2F8.2)", h[0], h[1], h[2], r.Fobs, r.Sigma); break;
        case Fourier_Form::Components: Out(Fourier_Unit, "(3I4,3F10.4,F8.5)", h[0], h[1], h[2], r.A, r.B, r.Fobs, r.Stl); break;
        case Fourier_Form::Density: Out(Fourier_Unit, "(3I4,3F12.4)", h[0], h[1], h[2], r.Fobs, r.Fcalc, r.Phase); break;
        case Fourier_Form::Merged:
          Out(Fourier_Unit, "(3I4,5F14.6)", h[0], h[1], h[2], r.Fcalc, r.Phase, r.Fobs, r.Sigma, r.Stl);
          break;
        // These forms get no rows from this routine.
        case Fourier_Form::None:
        case Fourier_Form::Maximum_Entropy:
        case Fourier_Form::Charge_Flipping:
        case Fourier_Form::Other: break;
      }
    }
  }

  void Write_Sorted() {
    std::vector<float> keys;
    for (const auto& r : sorted_) keys.push_back(r.Stl);
    std::vector<std::int32_t> index;
    const auto n = static_cast<std::int32_t>(keys.size());
    if (n > 0) orvl::SORT(std::span<const float>(keys), n, index);
    for (std::int32_t k = 0; k < n; ++k) {
      // SORT delivers positions counted from 1, hence the subtraction for the vector.
      const Sorted_Row_Type& r = sorted_[static_cast<std::size_t>(index[static_cast<std::size_t>(k)] - 1)];
      Out(prf_unit_, "(F12.5,4F12.2,3I4,I5,A)", r.Stl, r.Iobs, r.Gsum, r.Sigma, r.Dif_Sig, r.H[0], r.H[1], r.H[2],
          r.H[3], r.Text);
    }
  }

  /// Closes the files of the final pass and merges the equivalent reflections: the Fourier
  /// file after the last phase, the observed intensities of a magnetic phase that asks for it.
  void Close_Final_Files() {
    // The Fourier file collects the rows of successive phases, so it is merged and closed only
    // with the last one.
    if (ph_ == run.Model.NPHASE && Output_Asked(Run_File_Code::Merged_Coefficients, {run.Model, run.Main, run.Messages, p_})) {
      if (orvl::Unit_Is_Connected(Fourier_Unit)) {
        // Flushed first, so that rows still in the buffer are in the file when the merge begins.
        Flush_Output_Unit(run.Messages, Fourier_Unit);
        MERGE_FOU_EQUIVALENTS(run.Model, run.Messages, run.Intensities, Fourier_Unit, 1);
      }
      Close_Output_Unit(run.Messages, Fourier_Unit);
    }
    Close_Output_Unit(run.Messages, Bad_Unit);
    if (Writes_Profile_File(it_.Prf) && prf_unit_ != 0) Close_Output_Unit(run.Messages, prf_unit_);
    // After an intensity error the stored values are incomplete, and the merge of the magnetic
    // phase is left out.
    if (!run.Intensities.Intensities_Error &&
        Output_Asked(Run_File_Code::Merged_Intensities, {run.Model, run.Main, run.Messages, p_, ph_})) {
      float rf = 0.0f;
      MERGE_MAG_EQUIVALENTS(run.Limits, run.Model, run.Reflections, run.Messages, run.Intensities, p_, ph_, rf);
    }
  }

  void Factors() {
    // At least 1, so that Chi2 stays finite when parameters outnumber observations: 12
    // observations and 15 parameters give 1, not -3.
    const std::int32_t dof = std::max<std::int32_t>(1, st_.Nobserv - run.Cycle_Setup.NPAR_ATOMS(ph_));
    rf2w_ = 100.0f * std::sqrt(std::max(0.0f, Ratio(sums_[0].wD2, sums_[0].wFo2)));
    chi2_ = Ratio(sums_[0].wD2, dof);
    // The denominators SumF and SumF2 come from the statistics of the phase's data, not from the
    // sums of this pass.
    rf_ = 100.0f * Ratio(sums_[0].dF, st_.SumF);
    rf2_ = 100.0f * Ratio(sums_[0].dI, st_.SumF2);
    run.Intensities.INT_PHASE_CHI2(p_, ph_) = chi2_;
    run.Intensities.INT_PHASE_WD2(p_, ph_) = static_cast<float>(sums_[0].wD2);
    run.Cycle.RBRAGG_CURRENT(ph_, p_) = rf2_;
    // Feeds back into the phase's statistics. A Chi2 of 0.1 or less, as with no used observations,
    // would give a factor near zero, so 1 is stored instead.
    st_.Variance_Factor = chi2_ > 0.1f ? chi2_ : 1.0f;
    if (nvk_ != 0) {
      const auto part = [&](const Part_Sums_Type& s, float sum_f, float sum_f2) {
        // Written as a negated comparison so that a NaN is caught too; a part with almost no
        // observed sum reports three zeros.
        if (!(sum_f > 1.0f)) return std::array<float, 3>{};
        return std::array<float, 3>{100.0f * Ratio(s.dI, sum_f2), 100.0f * Ratio(s.dF, sum_f),
                                    100.0f * std::sqrt(std::max(0.0f, Ratio(s.wD2, s.wFo2)))};
      };
      // Both arrays hold RF2, RF and RF2w in this order, and Summaries picks them by index.
      fund_ = part(sums_[1], st_.SumF_Nuc, st_.SumF2_Nuc);
      sat_ = part(sums_[2], st_.SumF_Mag, st_.SumF2_Mag);
    }
  }

  void Summaries() {
    // The factors have already been stored in the run by this point; mode 2 only leaves out the
    // report.
    if (mode_ == 2) return;
    if (mode_ == 0) {
      WRITE_MESSAGE_NUM(run.Messages, " => Phase:", ph_, 0.0f, 1);
      WRITE_MESSAGE_NUM(run.Messages, " =>    RF2 -factor : ", 0, rf2_, 2);
      WRITE_MESSAGE_NUM(run.Messages, " =>    RF2w-factor : ", 0, rf2w_, 2);
      WRITE_MESSAGE_NUM(run.Messages, " =>    RF  -factor : ", 0, rf_, 2);
      WRITE_MESSAGE_NUM(run.Messages, " =>    Chi2(Intens): ", 0, chi2_, 2);
      Out(Out_Unit, Summary_Format, ph_, rf2_, rf2w_, rf_, chi2_);
      if (nvk_ != 0) {
        WRITE_MESSAGE_NUM(run.Messages, " => RF2-satellites : ", 0, sat_[0], 2);
        WRITE_MESSAGE_NUM(run.Messages, " => RF -satellites : ", 0, sat_[1], 2);
      }
      return;
    }
    for (int unit : {Out_Unit, Sum_Unit}) {
      Out(unit, "(/,A)", "     -----------------------------------------------------");
      Out(unit, "(A,I3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", p_);
      Out(unit, "(A)", "     -----------------------------------------------------");
    }
    for (int unit : {Sum_Unit, Out_Unit}) Out(unit, Summary_Format, ph_, rf2_, rf2w_, rf_, chi2_);
    if (nvk_ != 0) {
      for (int unit : {Sum_Unit, Out_Unit}) {
        Out(unit, "(A,G10.3)", " =>    RF2 - fundamental reflections: ", fund_[0]);
        Out(unit, "(A,G10.3)", " =>    RF  - fundamental reflections: ", fund_[1]);
        Out(unit, "(A,G10.3)", " =>    RF2w- fundamental reflections: ", fund_[2]);
      }
      for (int unit : {Sum_Unit, Out_Unit}) {
        Out(unit, "(A,G10.3)", " =>    RF2 - satellite   reflections: ", sat_[0]);
        Out(unit, "(A,G10.3)", " =>    RF  - satellite   reflections: ", sat_[1]);
        Out(unit, "(A,G10.3)", " =>    RF2w- satellite   reflections: ", sat_[2]);
      }
    }
    // Modes 0 and 2 have returned above, so the ordinary cycles do not write this file.
    Correction_File();
  }

  void Correction_File() {
    const std::optional<std::string> name =
        Output_Name(Run_File_Code::Laue_Corrections, {run.Model, run.Main, run.Messages, p_});
    if (!name) return;
    const int unit = orvl::Find_Free_Unit_Number();
    if (unit < 0 || orvl::Open_Unit(unit, *name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
      WRITE_MESSAGE_STOP(run.Messages, " => Error opening file: " + *name + Unit_Failure_Reason_Text(), 1);
      return;
    }
    // The count is held within the storage, and a list that was not allocated gives a file with
    // the heading alone.
    const std::int32_t n = run.Laue.LCORR_LAMBDA.Allocated()
                               ? std::clamp<std::int32_t>(run.Laue.N_LCORR, 0,
                                                          static_cast<std::int32_t>(run.Laue.LCORR_LAMBDA.Extent(0)))
                               : 0;
    std::vector<std::int32_t> index;
    if (n > 0) orvl::SORT(std::span<const float>(&run.Laue.LCORR_LAMBDA(1), static_cast<std::size_t>(n)), n, index);
    orvl::Unit_Write(unit, "(A)", "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
    for (std::int32_t m = 0; m < n; ++m) {
      // Used without subtracting 1, unlike in Write_Sorted: the correction arrays count from 1, as
      // the sorted positions do.
      const std::int32_t k = index[static_cast<std::size_t>(m)];
      orvl::Unit_Write(unit, "(3I4,5F12.5)", run.Laue.LCORR_HKL(1, k), run.Laue.LCORR_HKL(2, k),
                       run.Laue.LCORR_HKL(3, k), run.Laue.LCORR_LAMBDA(k), run.Laue.LCORR_FLUX(k),
                       run.Laue.LCORR_ABS(k), run.Laue.LCORR_EFF(k), run.Laue.LCORR_EXT(k));
    }
    Close_Output_Unit(run.Messages, unit);
  }

  Run_Type& run;
  std::int32_t p_, ph_, mode_, cycle_;
  const Pattern_Items_Type& it_;
  const Phase_Pattern_Items_Type& pp_;
  // Not const like its neighbours, because Factors writes the variance factor back through it.
  Int_File_Data_Type& st_;
  std::int32_t nvk_;
  float scale1_ = 0.0f;
  std::int32_t points_ = 0;
  // 0 means that no profile file was opened in this pass; Close_Final_Files tests for it.
  int prf_unit_ = 0;
  std::array<Part_Sums_Type, 3> sums_{};
  std::vector<Sorted_Row_Type> sorted_;
  float rf2_ = 0, rf2w_ = 0, rf_ = 0, chi2_ = 0;
  std::array<float, 3> fund_{}, sat_{};
};

}  // namespace

void RFACT_LAUE_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t phase, std::int32_t mode, std::int32_t q) {
  // Numbers out of range or missing observations end the call silently, before the constructor
  // binds its references into the tables.
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT || !run.Reflections.FOBS.Allocated()) return;
  Laue_Rfactor_Pass(run, pattern, phase, mode, q).Run();
}

}  // namespace ks
