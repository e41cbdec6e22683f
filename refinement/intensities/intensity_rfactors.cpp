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
#include "refinement/dims/cycle_state.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_rfactors_internal.hpp"
#include "refinement/intensities/intensity_weights.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

using rfact::Call_Type;
using rfact::Group_End_Type;

template <class... A>
void Out(std::string_view format, const A&... v) {
  if (orvl::Unit_Is_Connected(Out_Unit)) (void)orvl::Unit_Write(Out_Unit, format, v...);
}
template <class... A>
void Sum(std::string_view format, const A&... v) {
  if (orvl::Unit_Is_Connected(Sum_Unit)) (void)orvl::Unit_Write(Sum_Unit, format, v...);
}
template <class... A>
void Bad(std::string_view format, const A&... v) {
  if (orvl::Unit_Is_Connected(Bad_Refl_Unit)) (void)orvl::Unit_Write(Bad_Refl_Unit, format, v...);
}

/// Sums over the observed groups: all reflections, fundamental ones and satellites.
struct Part_Sums {
  double dF = 0.0, dI = 0.0, wD2 = 0.0, wFo2 = 0.0;
};
struct Sums_Type {
  std::array<Part_Sums, 3> Part;  ///< 0 all, 1 fundamental, 2 satellite
  std::int32_t N_Eff = 0;
  std::int32_t Points = 0;
  double R_Mag_Num = 0.0, R_Mag_Den = 0.0;
};

void Set_Domain_Fractions(Store_Type& store, Intensities_State_Type& intensities, const Call_Type& call) {
  const std::int32_t s = std::min(store.Phase_Data_Set(call.Phase).Items.N_Domains, 24);
  if (s <= 0) return;
  intensities.Domain_Fraction[0] = 0.0f;
  for (std::int32_t k = 1; k <= 23; ++k)
    intensities.Domain_Fraction[static_cast<std::size_t>(k)] =
        store.PHASE_PARAMS(call.Phase, Scale_Factor_Slot(k + 1), call.Pattern).Value;
  float rest = 1.0f;
  for (std::int32_t k = 1; k < s; ++k) rest -= intensities.Domain_Fraction[static_cast<std::size_t>(k)];
  intensities.Domain_Fraction[static_cast<std::size_t>(s)] = rest;
}

float Slot_Scale(Store_Type& store, const Call_Type& call, std::int32_t code) {
  const std::int32_t slot = Scale_Factor_Slot(code);
  return slot == 0 ? 0.0f : store.PHASE_PARAMS(call.Phase, slot, call.Pattern).Value;
}

/// The six reals of the magnetic structure factor and of the magnetic interaction vector.
struct Magnetic_Vectors {
  std::array<float, 6> Ms{}, Miv{};
};

Magnetic_Vectors Magnetic_Of(Store_Type& store, const Call_Type& call, std::int32_t i, const std::array<float, 3>& hr,
                             float stl) {
  Magnetic_Vectors v;
  const auto& cell = store.Phase_Data_Set(call.Phase).Cell;
  const std::array<double, 3> u{stl * hr[0], stl * hr[1], stl * hr[2]};
  std::array<double, 3> e{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) e[r] += cell.GR[r][c] * u[c];
  std::array<std::complex<double>, 3> m{};
  std::complex<double> p{};
  for (int j = 0; j < 3; ++j) {
    const std::complex<double> ms = store.Mhv(j + 1, i, call.Pattern);
    v.Ms[2 * j] = static_cast<float>(ms.real());
    v.Ms[2 * j + 1] = static_cast<float>(ms.imag());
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

std::string Extra_Text(Store_Type& store, std::int32_t i, std::int32_t pattern) {
  return "  " + store.extraSXinfo(i, pattern).Text();
}

void Listing_Heading(Run_Type& run, const Call_Type& call) {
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
    rfact::Flipping_Heading(run, call);
  else
    Out("(A,/,A,A,A,A)", " => F2cal= scale*Corr*F2", "   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)",
        "     Dif/sig   Extinction(y)      Sinthet/lamb  Lambda/2-Contr", ms, miv);
}

void Open_Bad_Reflections(Store_Type& store) {
  const std::string code = orvl::Trim_Text(store.JOB_CODE);
  if (orvl::Open_Unit(Bad_Refl_Unit, code + "_bad_refl.hkl", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write) !=
      orvl::Iostat_OK)
    return;
  Bad("(A,/,A)", "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
      "  ------------------------------------------------------------");
  Bad("(A,A)", "  => PCR-file:", code + ".pcr");
  Bad("(A,/,A)", "  => F2cal= scale*Corr*F2", "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ");
}

/// Values of one calculated slot: its intensity, magnetic part and λ/2 contribution.
struct Slot_Values {
  float G = 0.0f, Gmag = 0.0f, L2 = 0.0f;
  std::string Marker = "     ";
};

struct Half_Lambda {
  bool Active = false;
  float X = 0.0f;
  std::int32_t J = 0;
};

Slot_Values Calculate_Slot(Run_Type& run, const Call_Type& call, std::int32_t i, Half_Lambda& half) {
  Slot_Values v;
  const std::int32_t code = run.Store.ICOD(i, call.Pattern);
  float sc = rfact::Scale_Of_Code(run, call, code);
  if (code == 0) {
    if (!half.Active) {
      v.Marker = " Excl";
      return v;
    }
    sc = Slot_Scale(run.Store, call, std::abs(run.Store.IWW(i, call.Pattern)));
  }
  const std::int32_t p = call.Pattern;
  // A calculated flipping ratio is compared as it is, as the cycle fits it.
  const float corr = call.Ratio && code != 0 ? 1.0f : run.Store.CORR(i, p);
  if (call.Ratio && code != 0) sc = 1.0f;
  // The partners lie below all phases, one for every reflection the calculation gave one.
  if (half.Active && run.Store.IWW(i, p) != 0) {
    ++half.J;
    const std::int64_t r2 = std::int64_t{run.Store.MaxREFLX} - call.Range.All - half.J;
    if (r2 >= 1)
      v.L2 = sc * half.X * run.Store.CORR(static_cast<std::int32_t>(r2), p) *
             run.Store.FF(static_cast<std::int32_t>(r2), p);
  }
  v.G = sc * corr * run.Store.FF(i, p) + v.L2;
  const std::int64_t b = std::int64_t{run.Store.MaxPOINT} - run.Store.MaxREFLX + i;
  if (b >= 1 && b <= run.Store.MaxPOINT)
    v.Gmag = sc * run.Store.BK(static_cast<std::int32_t>(b), p) * run.Store.CORR(i, p);
  if (run.Store.RUN_ITEMS.Cry == Run_Job::Single_Crystal) run.Store.FOBS(i, p) = v.G;
  return v;
}

/// The listing line(s) of a slot in the final mode (powder clusters and F^2 data).
void Listing_Lines(Store_Type& store, const Call_Type& call, std::int32_t i, const Slot_Values& v,
                   const Magnetic_Vectors& mv, const std::array<std::int32_t, 3>& h, bool member,
                   const Group_End_Type* g) {
  const std::int32_t p = call.Pattern, ivk = store.IHKL(i, p);
  const float stl = store.REFS(i, Refl_Col::Stl, p);
  const std::string text = Extra_Text(store, i, p);
  if (Is_Peak_Clusters(call.iPow)) {
    // The line of a group end is the member line without the text.
    const std::string f = "(4I4,I6,13X,F13.4,F14.4,20X,2F14.4,F14.5,2X,6F12.5,2X,6F12.5";
    if (member)
      Out(f + ",2X,A)", h[0], h[1], h[2], ivk, store.MLT(i, p), v.G, v.Gmag, store.FF(i, p),
          store.CORR(i, p), stl, mv.Ms, mv.Miv, text);
    else
      Out(f + ")", h[0], h[1], h[2], ivk, store.MLT(i, p), v.G, v.Gmag, store.FF(i, p), store.CORR(i, p),
          stl, mv.Ms, mv.Miv);
    if (!member) Out("(22X,2F13.4,14X,F14.4,A)", g->Fobs, g->Gsum, g->D_Sigma, g->Marker);
  } else if (call.iPow == Integrated_Data::Twinned) {
    const std::string f = "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5";
    if (member)
      Out(f + ",2X,A)", h[0], h[1], h[2], ivk, store.ICOD(i, p), v.G, v.Gmag, store.CORR(i, p), v.Marker, stl,
          v.L2, mv.Ms, mv.Miv, text);
    else
      Out(f + ")", h[0], h[1], h[2], ivk, store.ICOD(i, p), v.G, v.Gmag, store.CORR(i, p), g->Marker, stl, v.L2,
          mv.Ms, mv.Miv);
    if (!member) Out("(22X,2F13.4,14X,F14.4)", g->Fobs, g->Gsum, g->D_Sigma);
  } else {
    Out("(4I4,I6,2F13.4,2F14.4,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5)", h[0], h[1], h[2], ivk, store.ICOD(i, p),
        store.FOBS(i, p), v.G, v.Gmag, g->D_Sigma, store.CORR(i, p), g->Marker, stl, v.L2, mv.Ms, mv.Miv);
  }
}

struct Factors_Type {
  float RF2 = 0, RF = 0, RF2w = 0, Chi2 = 0;
  std::array<float, 3> Fund{}, Sat{};  ///< RF2, RF, RF2w
};

float Ratio(double num, double den) { return den != 0.0 ? static_cast<float>(num / den) : 0.0f; }

Factors_Type Factors(Store_Type& store, const Call_Type& call, const Sums_Type& s) {
  const auto& d = store.INT_FILE_DATA(call.Phase, call.Pattern);
  Factors_Type f;
  // A zero denominator (no observation) gives 0 rather than a division by zero.
  f.RF2 = 100.0f * Ratio(s.Part[0].dI, d.SumF2);
  f.RF = 100.0f * Ratio(s.Part[0].dF, d.SumF);
  f.RF2w = 100.0f * std::sqrt(std::max(0.0f, Ratio(s.Part[0].wD2, s.Part[0].wFo2)));
  f.Chi2 = Ratio(s.Part[0].wD2, std::max<std::int32_t>(1, d.Nobserv - store.NPAR_ATOMS(call.Phase)));
  const auto part = [&](const Part_Sums& ps, float sum_f, float sum_f2) {
    if (!(sum_f > 1.0f)) return std::array<float, 3>{};
    return std::array<float, 3>{100.0f * Ratio(ps.dI, sum_f2), 100.0f * Ratio(ps.dF, sum_f),
                                100.0f * std::sqrt(std::max(0.0f, Ratio(ps.wD2, ps.wFo2)))};
  };
  f.Fund = part(s.Part[1], d.SumF_Nuc, d.SumF2_Nuc);
  f.Sat = part(s.Part[2], d.SumF_Mag, d.SumF2_Mag);
  return f;
}

constexpr const char* Single_Block =
    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ "
    "' =>    RF  -factor : ',g10.3/' =>    Chi2(Intens): ',g10.3/' =>  N_eff Reflect.: ',i6,"
    "' with I >',f6.2,' sigma')";
constexpr const char* Cluster_Block =
    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ "
    "' =>    Chi2(Intens): ',g10.3/' =>  N_eff Reflect.: ',i6,' with I >',f6.2,' sigma')";

template <class W>
void Block(Store_Type& store, const Call_Type& call, const Factors_Type& f, std::int32_t n_eff, W write) {
  const float rmub = store.Phase_Pattern_Data(call.Phase, call.Pattern).Items.Rmub;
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

void R_Factor_Output(Run_Type& run, const Call_Type& call, const Factors_Type& f, const Sums_Type& s) {
  if (call.Mode == 2) return;
  const auto out = [](std::string_view fmt, const auto&... v) { Out(fmt, v...); };
  const auto sum = [](std::string_view fmt, const auto&... v) { Sum(fmt, v...); };
  const float rmub = run.Store.Phase_Pattern_Data(call.Phase, call.Pattern).Items.Rmub;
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
    fs.Sum_w1R2 = s.Part[0].wFo2;
    fs.N_Eff = s.N_Eff;
    fs.Chi2 = f.Chi2;
    fs.R_Mag_Num = s.R_Mag_Num;
    fs.R_Mag_Den = s.R_Mag_Den;
    rfact::Flipping_Block(run, call, fs);
    return;
  }
  const bool satellites = call.Nvk > 0 && !Is_Peak_Clusters(call.iPow);
  if (call.Mode == 0) {
    WRITE_MESSAGE_NUM(run.Messages, " => Phase:", call.Phase, 0.0f, 1);
    WRITE_MESSAGE_NUM(run.Messages, " =>    RF2 -factor : ", 0, f.RF2, 2);
    WRITE_MESSAGE_NUM(run.Messages, " =>    RF2w-factor : ", 0, f.RF2w, 2);
    if (!Is_Peak_Clusters(call.iPow)) WRITE_MESSAGE_NUM(run.Messages, " =>    RF  -factor : ", 0, f.RF, 2);
    WRITE_MESSAGE_NUM(run.Messages, " =>    Chi2(Intens): ", 0, f.Chi2, 2);
    WRITE_MESSAGE_NUM(run.Messages, " =>  N_eff Reflect.: ", s.N_Eff, rmub, 3, "* sigma < Int");
    Block(run.Store, call, f, s.N_Eff, out);
    if (satellites) {
      WRITE_MESSAGE_NUM(run.Messages, " => RF2-satellites : ", 0, f.Sat[0], 2);
      WRITE_MESSAGE_NUM(run.Messages, " => RF -satellites : ", 0, f.Sat[1], 2);
    }
    return;
  }
  Block(run.Store, call, f, s.N_Eff, sum);
  Block(run.Store, call, f, s.N_Eff, out);
  if (satellites) {
    Satellite_Lines(f, sum);
    Satellite_Lines(f, out);
  }
}

}  // namespace

namespace rfact {
float Scale_Of_Code(Run_Type& run, const Call_Type& call, std::int32_t code) {
  const std::int32_t c = std::abs(code);
  if (run.Store.Phase_Data_Set(call.Phase).Items.N_Domains > 0)
    return run.Store.PHASE_PARAMS(call.Phase, Phase_Slot::Scale, call.Pattern).Value *
           (c <= 24 ? run.Intensities.Domain_Fraction[static_cast<std::size_t>(c)] : 0.0f);
  return Slot_Scale(run.Store, call, c);
}
}  // namespace rfact

float LARGEST_INT_D_SIGMA(Intensities_State_Type& intensities) { return intensities.Largest_D_Sigma; }

void RFACT_INT_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t phase, std::int32_t mode, std::int32_t q) {
  Clear_Intensities_Error(run.Intensities);
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  Call_Type call;
  call.Pattern = pattern;
  call.Phase = phase;
  call.Mode = mode;
  call.Range = Int_Reflection_Range(run.Store, pattern, phase);
  call.Flipping = run.Store.INT_FILE_DATA(phase, pattern).Itypdata == 2;
  call.Ratio = intensity_detail::Is_Flipping_Phase(run.Store, pattern, phase);
  const auto& pp = run.Store.Phase_Pattern_Data(phase, pattern).Items;
  const auto& it = run.Store.Pattern_Data_Set(pattern).Items;
  call.iPow = pp.INT_DATA_TYPE;
  call.Nvk = std::clamp(run.Store.Phase_Data_Set(phase).Items.Nvk, 0, N_EQ);
  Set_Domain_Fractions(run.Store, run.Intensities, call);
  run.Intensities.INT_WEIGHTED_FOBS2(phase, pattern) = {};
  if (mode == 0) run.Intensities.Largest_D_Sigma = 0.0f;
  const bool final_mode = mode == 1;
  const bool bad_file = final_mode && run.Store.RUN_ITEMS.Cry != Run_Job::Single_Crystal;
  if (final_mode) {
    if (!rfact::Reflection_Files_Open(run, call)) return;
    Listing_Heading(run, call);
    if (bad_file) Open_Bad_Reflections(run.Store);
  }
  const auto& x_half = run.Store.PHASE_PARAMS(phase, Phase_Slot::X_Lambda_Half, pattern);
  Half_Lambda half{x_half.Value > 0.0001f || x_half.Number != 0 || x_half.Code != 0.0f, x_half.Value, 0};
  Sums_Type s;
  double gsum = 0.0;
  std::int32_t first = 0;
  const bool pseudo = it.Ls2 == 4 && !Is_Negative_Intensity_Output(it.Ipr);
  for (std::int32_t i = call.Range.Last; i >= call.Range.First; --i) {
    const auto h = Unpacked_Hkl(run.Store.IREFS(i, pattern));
    const std::int32_t ivk = run.Store.IHKL(i, pattern);
    const auto hr = Real_Indices(run.Store, phase, h, ivk);
    const Slot_Values v = Calculate_Slot(run, call, i, half);
    gsum += v.G;
    const float stl = run.Store.REFS(i, Refl_Col::Stl, pattern);
    const Magnetic_Vectors mv = final_mode ? Magnetic_Of(run.Store, call, i, hr, stl) : Magnetic_Vectors{};
    if (first == 0) first = i;
    if (run.Store.FOBS(i, pattern) < 0.0f && call.iPow != Integrated_Data::Single_Crystal) {
      if (final_mode) Listing_Lines(run.Store, call, i, v, mv, h, true, nullptr);
      continue;
    }
    Group_End_Type g;
    g.First = first;
    g.Slot = i;
    g.H = h;
    g.Ivk = ivk;
    g.Fobs = run.Store.FOBS(i, pattern);
    g.Sigma = run.Store.SIGM(i, pattern);
    g.Gsum = static_cast<float>(gsum);
    g.Stl = stl;
    g.Marker = " Excl";
    double d = g.Fobs - gsum, var = 1.0e20, qw = 1.0;
    g.Observed = g.Fobs >= pp.Rmub * g.Sigma && run.Store.ICOD(i, pattern) != 0;
    if (g.Observed) {
      ++s.N_Eff;
      if (pseudo && s.Points < run.Store.MaxPOINT) {
        ++s.Points;
        run.Store.Y(s.Points, pattern) = g.Fobs;
        run.Store.YC(s.Points, pattern) = g.Gsum;
        run.Store.TXV(s.Points, pattern) = stl;
      }
      const std::size_t part = ivk == 0 ? 1 : 2;
      std::tie(var, qw) = intensity_detail::Agreement_Variance(run, pattern, phase, g.Fobs, gsum, g.Sigma, stl);
      const double dfo = std::fabs(std::sqrt(std::max(0.0, static_cast<double>(g.Fobs))) - std::sqrt(std::fabs(gsum)));
      const double fo2 = call.Flipping ? (g.Fobs - 1.0) * (g.Fobs - 1.0) : static_cast<double>(g.Fobs) * g.Fobs;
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
    g.D_Sigma = static_cast<float>(d * std::sqrt(qw / var));
    if (mode == 0 && std::fabs(g.D_Sigma) > run.Intensities.Largest_D_Sigma)
      run.Intensities.Largest_D_Sigma = std::fabs(g.D_Sigma);
    if (final_mode) {
      const rfact::Flip_Amplitude_Type amp = rfact::Reflection_Files_Group(run, call, g);
      if (call.Flipping && Form_Of(run.Store.Pattern_Data_Set(pattern).Items.Fou) == Fourier_Form::Maximum_Entropy) {
        s.R_Mag_Num += std::fabs(std::fabs(run.Store.ALFI(i, pattern)) - std::fabs(run.Store.ASFA(i, pattern)));
        s.R_Mag_Den += std::fabs(run.Store.ALFI(i, pattern));
      }
      float d_bad = g.D_Sigma;
      if (call.Flipping && call.iPow == Integrated_Data::Single_Crystal) {
        d_bad = (g.Fobs - run.Store.FF(i, pattern)) / std::max(g.Sigma, 0.00001f);
        rfact::Flipping_Lines(run.Store, call, g, d_bad, amp);
      } else {
        Listing_Lines(run.Store, call, i, v, mv, h, false, &g);
      }
      if (call.iPow == Integrated_Data::Single_Crystal && std::fabs(d_bad) > 0.6f * run.Intensities.Largest_D_Sigma)
        Bad("(4I4,I6,2F13.4,F14.4)", h[0], h[1], h[2], ivk, run.Store.ICOD(i, pattern), g.Fobs, v.G, d_bad);
    }
    gsum = 0.0;
    first = 0;
  }
  auto& w = run.Intensities.INT_WEIGHTED_FOBS2(phase, pattern);
  for (std::size_t k = 0; k < 3; ++k) w[k] = static_cast<float>(s.Part[k].wFo2);
  if (final_mode) rfact::Reflection_Files_Close(run, call);
  if (pseudo && pattern == run.Store.RUN_ITEMS.PLOT_PATTERN) {
    run.Store.Pattern_Data_Set(pattern).Items.NPTS = s.Points;
    CYCLE_HOOK(q);
  }
  if (final_mode) {
    Close_Output_Unit(run.Messages, Bad_Refl_Unit);
    if (run.Intensities.Intensities_Error) return;
  }
  const Factors_Type f = Factors(run.Store, call, s);
  run.Intensities.INT_PHASE_CHI2(pattern, phase) = f.Chi2;
  run.Cycle.RBRAGG_CURRENT(phase, pattern) = f.RF2;
  R_Factor_Output(run, call, f, s);
  if (run.Store.RUN_ITEMS.Cry == Run_Job::Single_Crystal) WRITE_CALCULATED_INT_FILE(run, pattern, phase);
}

}  // namespace ks
