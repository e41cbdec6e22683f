// reflection_files.cpp
// The reflection files of the final R-factor call of an integrated-intensity phase: the
// Fourier or maximum-entropy records of every group of reflections, the phase's profile
// file sorted by sin(theta)/lambda, and the merges after the last phase of the pattern.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_rfactors_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks::rfact {
namespace {

// Output unit shared by the phases of a pattern; the close step below keeps it open until the last
// phase.
constexpr int Fourier = 9;
// Phases are stored in radians, while the records and the cosine and sine calls below take
// degrees.
constexpr float Rad_To_Deg = 57.29578f;

/// One record of the Fourier and maximum-entropy files.
struct Record_Type {
  // Miller indices h, k, l, already unpacked.
  std::array<std::int32_t, 3> H{};
  // Phi is in degrees and S is sin(theta)/lambda. A and B are the components of the calculated
  // structure factor, and Sigma belongs to Fo.
  float Fc = 0, Fo = 0, Phi = 0, A = 0, B = 0, S = 0, Sigma = 0;
};

// Writes one formatted line, or does nothing when the unit is zero, negative or not connected.
// Callers can therefore pass a Mem_Unit that was never set. The result of the write is discarded,
// so a failed write goes unreported here.
template <class... A>
void To(int unit, std::string_view format, const A&... v) {
  if (unit > 0 && orvl::Unit_Is_Connected(unit)) (void)orvl::Unit_Write(unit, format, v...);
}

Fourier_Output Fou(Model_Type& model, const Call_Type& call) { return model.Pattern_Data_Set(call.Pattern).Items.Fou; }

// Copies an export error into the intensities state, where the caller of the phase finds it. It
// returns the intensities flag rather than the export flag, so an error recorded there earlier
// also counts as a failure.
bool Failed_Export(Intensities_State_Type& intensities, const Export_State_Type& export_state) {
  if (export_state.Export_Error) {
    intensities.Intensities_Error = true;
    intensities.Intensities_Error_Text = export_state.Export_Error_Text;
  }
  return intensities.Intensities_Error;
}

// Writes one reflection in the layout chosen by the pattern's Fou item. The positive and negative
// variants share a layout except for maximum entropy, where the negative one is built on Fo - Fc.
void Write_Record(Model_Type& model, const Call_Type& call, const Record_Type& r, const std::string& marker) {
  const Fourier_Output fou = Fou(model, call);
  // Only the layouts ending in A carry the marker; the others drop it.
  const std::string text = "    " + marker;
  const float cs = orvl::Cos_Deg_sp(r.Phi), sn = orvl::Sin_Deg_sp(r.Phi);
  const auto [h, k, l] = r.H;
  switch (fou) {
    case Fourier_Output::Coefficients: case Fourier_Output::Coefficients_Negative: To(Fourier, "(3I5,4F10.4)", h, k, l, r.Fc, r.Phi, r.Fo, r.Sigma); break;
    case Fourier_Output::Shelx: case Fourier_Output::Shelx_Negative: To(Fourier, "(3I4,2F8.2)", h, k, l, r.Fo, r.Sigma); break;
    case Fourier_Output::Components: case Fourier_Output::Components_Negative: To(Fourier, "(3I4,3F10.4,F8.5)", h, k, l, r.A, r.B, r.Fo, r.S); break;
    case Fourier_Output::Density: case Fourier_Output::Density_Negative: To(Fourier, "(3I4,3F12.4,A)", h, k, l, r.Fo, r.Fc, r.Phi, text); break;
    case Fourier_Output::Merged: case Fourier_Output::Merged_Negative: To(Fourier, "(3I4,5F14.6,A)", h, k, l, r.Fc, r.Phi, r.Fo, r.Sigma, r.S, text); break;
    case Fourier_Output::Maximum_Entropy:
      if (call.Flipping) {
        // With flipping ratios the amplitude is projected on the real axis: Fo 10 with phase 180
        // is written as -10. The second file has a column for the imaginary part, which is set to
        // zero.
        To(Fourier, "(3I4,2F14.6,A)", h, k, l, r.Fo * cs, r.Sigma, text);
        To(call.Mem_Unit, "(3I4,3F14.6,A)", h, k, l, r.Fo * cs, 0.0f, r.Sigma, text);
      } else {
        // Both files get the same real and imaginary parts: Fo 10 with phase 60 gives 5 and 8.66.
        for (int u : {Fourier, call.Mem_Unit}) To(u, "(3I4,3F14.6,A)", h, k, l, r.Fo * cs, r.Fo * sn, r.Sigma, text);
      }
      break;
    // Difference coefficients with the calculated phase: Fo 12, Fc 10 and phase 90 give the parts
    // 0 and 2. Mem_Unit gets these parts in both cases, while with flipping ratios the Fourier
    // unit gets Fo, Fc and the phase unreduced.
    case Fourier_Output::Maximum_Entropy_Negative:
      if (call.Flipping)
        To(Fourier, "(3I4,4F14.6,A)", h, k, l, r.Fo, r.Fc, r.Phi, r.Sigma, text);
      else
        To(Fourier, "(3I4,3F14.6,A)", h, k, l, (r.Fo - r.Fc) * cs, (r.Fo - r.Fc) * sn, r.Sigma, text);
      To(call.Mem_Unit, "(3I4,3F14.6,A)", h, k, l, (r.Fo - r.Fc) * cs, (r.Fo - r.Fc) * sn, r.Sigma, text);
      break;
    // These kinds write no record.
    case Fourier_Output::None:
    case Fourier_Output::Charge_Flipping:
    case Fourier_Output::Charge_Flipping_Negative: break;
  }
}

/// Records of a group of F^2 or intensity data: every member with a code, scaled to the
/// observation of the group.
void Group_Records(Model_Type& model, Reflections_Type& reflections, const Intensities_State_Type& intensities,
                   const Call_Type& call, const Group_End_Type& g) {
  const std::int32_t p = call.Pattern;
  // Shares the observation among the overlapping members in proportion to their calculated values.
  // Fobs 400 against Gsum 100 gives t = 2, so a member with Fc 5 gets Fo 10. Without a positive
  // calculated sum t is 1 and Fo equals Fc; a negative observation gives 0.
  const double t = g.Gsum > 0.0f ? std::sqrt(std::max(0.0, static_cast<double>(g.Fobs) / g.Gsum)) : 1.0;
  // The group runs downwards from First to Slot, both included, so First must not be below Slot.
  for (std::int32_t m = g.First; m >= g.Slot; --m) {
    if (reflections.ICOD(m, p) == 0) continue;
    Record_Type r;
    r.H = Unpacked_Hkl(reflections.IREFS(m, p));
    // FF holds the squared amplitude; the clamp keeps a negative value out of the square root.
    r.Fc = std::sqrt(std::max(0.0f, reflections.FF(m, p)));
    r.Fo = static_cast<float>(t * r.Fc);
    r.Phi = reflections.FHASEN(m, p) * Rad_To_Deg;
    r.A = reflections.ASFA(m, p);
    r.B = reflections.BSFA(m, p);
    r.S = reflections.REFS(m, Refl_Col::Stl, p);
    const double den = 2.0 * g.Fobs * Scale_Of_Code(model, intensities, call, reflections.ICOD(m, p)) * reflections.CORR(m, p);
    const double sig = den > 0.0 ? g.Sigma * t / den : 0.0;
    // Sigma never falls below a thousandth of Fo, so Fo 10 has at least 0.01.
    r.Sigma = static_cast<float>(std::max(0.001 * r.Fo, sig));
    Write_Record(model, call, r, g.Marker);
  }
}

}  // namespace

// Prepares the files of one phase and records in `call` what was opened, which the group and close
// steps then rely on. A false return means the error is already in the intensities state.
bool Reflection_Files_Open(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                           Messages_Type& messages, Read_State_Type& read_state,
                           const Structure_Factors_State_Type& structure_factors, Intensities_State_Type& intensities,
                           Export_State_Type& export_state, Main_State_Type& main_state, Call_Type& call) {
  const auto& it = model.Pattern_Data_Set(call.Pattern).Items;
  const Output_Place_Type at{model, main_state, messages, call.Pattern, call.Phase};
  if (const Output_Open prf = Open_Output(Run_File_Code::Integrated_Profile, at, read_state, main_state);
      prf != Output_Open::Not_Asked) {
    if (prf == Output_Open::Failed) {
      // The run ends with the opener's message; what was written stays.
      intensities.Intensities_Error = true;
      intensities.Intensities_Error_Text = read_state.PCR_Error_Text;
      return false;
    }
    call.Prf_Open = true;
    // A leading COMM in the title is cut off before it is printed.
    const std::string title = orvl::Pad_Text(model.RUN_ITEMS.Title, 150);
    To(Int_Prf_Unit, "(A)", orvl::Trim_Text(title.compare(0, 4, "COMM") == 0 ? title.substr(4) : title));
    To(Int_Prf_Unit, "(A,A)", " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv",
       "        Additional information            ");
  }
  const Fourier_Form fou = Form_Of(it.Fou);
  if (fou == Fourier_Form::Coefficients || fou == Fourier_Form::Shelx) {
    // These two forms get a heading line per phase; the name is padded to fill its 30-character
    // field.
    To(Fourier, "(A,I3,1X,A30)", " Phase No.: ", call.Phase,
       orvl::Pad_Text(model.Phase_Data_Set(call.Phase).Name, 30));
  } else if (fou == Fourier_Form::Maximum_Entropy) {
    // A stale export error would otherwise be taken for a failure of the calls below.
    Clear_Export_Error(export_state);
    std::int32_t unit = 0;
    WRITE_MEM_INPUT(limits, model, reflections, messages, structure_factors, export_state, call.Phase, call.Pattern, unit);
    if (Failed_Export(intensities, export_state)) return false;
    // The unit is stored only after the error check, so a failed call leaves Mem_Unit as it was.
    call.Mem_Unit = unit;
    WRITE_MEM_PREFS(model, messages, structure_factors, export_state, call.Phase, call.Pattern);
    if (Failed_Export(intensities, export_state)) return false;
  }
  return true;
}

// Handles one finished group: writes its Fourier records at once, but only queues its profile
// line, since those lines are sorted at the end. The returned amplitude is filled only for
// flipping ratios with a Fourier file; otherwise it keeps its defaults.
Flip_Amplitude_Type Reflection_Files_Group(Model_Type& model, Reflections_Type& reflections,
                                           const Profile_Work_Type& profile_work,
                                           const Intensities_State_Type& intensities, Call_Type& call,
                                           const Group_End_Type& g) {
  const std::int32_t p = call.Pattern, i = g.Slot;
  Flip_Amplitude_Type amp;
  const Fourier_Output fou = Fou(model, call);
  if (Writes_Fourier_File(fou)) {
    if (call.Flipping) {
      Record_Type r;
      r.H = g.H;
      r.A = reflections.ASFA(i, p);
      r.B = reflections.BSFA(i, p);
      // The amplitude comes from the components of the group's slot: A 3 and B 4 give Fc 5.
      r.Fc = std::sqrt(r.A * r.A + r.B * r.B);
      r.Phi = reflections.FHASEN(i, p) * Rad_To_Deg;
      r.S = g.Stl;
      r.Fo = r.Fc;
      // A calculated amplitude has no sigma of its own; the observed one (Fou 6) has.
      r.Sigma = Form_Of(fou) == Fourier_Form::Merged ? 1.0e-6f : 0.0f;
      // Maximum entropy replaces the calculated amplitude and its sigma with the values held in
      // the profile work arrays.
      if (Form_Of(fou) == Fourier_Form::Maximum_Entropy) {
        r.Fo = profile_work.ALFI(i, p);
        r.Sigma = profile_work.BETI(i, p);
      }
      // The cosine carries the sign: Fo 2 with phase 180 gives -2.
      amp.Mag_Obs = orvl::Cos_Deg_sp(r.Phi) * r.Fo;
      amp.Sig_Mag = r.Sigma;
      Write_Record(model, call, r, g.Marker);
    } else {
      Group_Records(model, reflections, intensities, call, g);
    }
  }
  if (call.Prf_Open && g.Observed) {
    Call_Type::Prf_Entry e;
    e.Hkl_Ivk = {g.H[0], g.H[1], g.H[2], g.Ivk};
    // The order follows the heading written at opening: sin(theta)/lambda, observed, calculated,
    // sigma, difference over sigma. For flipping ratios the calculated value is read from FF of
    // the slot instead of the group sum.
    e.Values = {g.Stl, g.Fobs, call.Flipping ? reflections.FF(i, p) : g.Gsum, g.Sigma, g.D_Sigma};
    e.Text = "  " + reflections.extraSXinfo(i, p).Text();
    call.Prf.push_back(std::move(e));
  }
  return amp;
}

// Ends one phase: writes the queued profile lines, closes or flushes the units, then runs the
// merges. The Fourier merge waits for the last phase, while the intensity merge is considered for
// each phase.
void Reflection_Files_Close(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                            const Messages_Type& messages, Intensities_State_Type& intensities,
                            const Main_State_Type& main_state, Call_Type& call) {
  const auto& it = model.Pattern_Data_Set(call.Pattern).Items;
  if (call.Prf_Open && !call.Prf.empty()) {
    std::vector<float> keys;
    for (const auto& e : call.Prf) keys.push_back(e.Values[0]);
    std::vector<std::int32_t> index;
    orvl::SORT(keys, static_cast<std::int32_t>(keys.size()), index);
    // Flipping ratios are printed with six decimals instead of two.
    const char* f = call.Flipping ? "(F12.5,4F12.6,3I4,I5,A)" : "(F12.5,4F12.2,3I4,I5,A)";
    for (std::size_t n = 0; n < call.Prf.size(); ++n) {
      // The sort returns positions counted from 1: an index entry of 3 picks Prf[2].
      const auto& e = call.Prf[static_cast<std::size_t>(index[n] - 1)];
      To(Int_Prf_Unit, f, e.Values, e.Hkl_Ivk[0], e.Hkl_Ivk[1], e.Hkl_Ivk[2], e.Hkl_Ivk[3], e.Text);
    }
  }
  const bool last = call.Phase == model.NPHASE;
  if (Form_Of(it.Fou) == Fourier_Form::Maximum_Entropy && last) {
    Close_Output_Unit(messages, Fourier);
    if (call.Mem_Unit > 0) Close_Output_Unit(messages, call.Mem_Unit);
  } else if (call.Mem_Unit > 0) {
    // The unit stays open for later phases, but the records of this one are flushed.
    Flush_Output_Unit(messages, call.Mem_Unit);
  }
  // The connection test matters because the maximum-entropy branch above may already have closed
  // this unit.
  if (last && Output_Asked(Run_File_Code::Merged_Coefficients, {model, main_state, messages, call.Pattern}) &&
      orvl::Unit_Is_Connected(Fourier)) {
    // Flushed first, so that the merge does not start with records still waiting in the buffer.
    Flush_Output_Unit(messages, Fourier);
    MERGE_FOU_EQUIVALENTS(model, messages, intensities, Fourier, 1);
    Close_Output_Unit(messages, Fourier);
  }
  if (call.Prf_Open) Close_Output_Unit(messages, Int_Prf_Unit);
  // An error recorded by any earlier step, the Fourier merge included, skips this merge.
  if (!intensities.Intensities_Error &&
      Output_Asked(Run_File_Code::Merged_Intensities, {model, main_state, messages, call.Pattern, call.Phase})) {
    float rf = 0.0f;
    MERGE_MAG_EQUIVALENTS(limits, model, reflections, messages, intensities, call.Pattern, call.Phase, rf);
  }
}

}  // namespace ks::rfact
