// restraint_results.cpp
// The restraints of a cycle: distance and angle restraints of each phase with their sums
// beside the profile sum, the general linear restraints of the run with their equations,
// and the global user-weighted Chi2 line that closes the cycle.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// Prints the restraint part of a cycle's results and works out the few figures that are not
// already stored. The observed and calculated values and their sums are read from the model and
// the cycle state, so they must be filled before these calls. Each section is written through
// To_Listings, which runs the same writer for .out, .sum, both or neither. The phase blocks share
// Restraint_Summary, and the linear section uses the same two helpers for the data sum S2 and for
// the ratio to it. Nothing here changes a parameter.
constexpr float Reference_Base = 1000000.0f;

/// The units a section goes to: .out when listed, .sum when final.
template <class F>
void To_Listings(bool listed, bool final, F&& write) {
  // The writer may run twice, once per unit, so it must only write. A counter or sum changed
  // inside it would be counted double in a final listed cycle.
  if (listed) write(Out_Unit);
  if (final) write(Sum_Unit);
}

// Six columns for each atom label keep the numbers after it aligned from line to line.
std::string Label(const std::string& s) { return orvl::Pad_Text(s, 6); }

/// The texts of one kind of restraint.
struct Restraint_Texts_Type {
  // The members follow the order in which they are printed: Head opens the block, and the others
  // label the lines that Restraint_Summary writes after the last restraint.
  const char* Head;
  const char* Sum_Name;
  const char* Weighted;
  const char* Sm;
  const char* S2;
  const char* Rms;
};

constexpr Restraint_Texts_Type Distance_Texts = {
    " => Distance  restraints:      Dobs     Dcalc  diff/sigma", " => Restraints(dist):",
    "         Sum{W(Dobs-Dcal)**2}/", "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =", "    S2=      Sum{w(yobs-ycal)**2} =",
    "   Rms=Sqrt{Sum[Dobs-Dcal]**2/"};
constexpr Restraint_Texts_Type Angle_Texts = {
    " => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    ", " => Restraints(Angles):",
    "         Sum{W(Angobs-Angcal)**2}/", "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =",
    "    S2=      Sum{w(yobs-ycal)**2}     =", "   Rms=Sqrt{Sum[Angobs-Angcal]**2/"};

void Restraint_Summary(const Cycle_State_Type& cycle, int u, const Restraint_Texts_Type& t, const Restraint_Figures_Type& f) {
  // Weighted is printed as the sum divided by Count, so multiplying by Count restores the full sum
  // before Chi2 weights it. With Chi2 = 2, Count = 4 and Weighted = 1.5, SM is 12.
  const float sm = cycle.GLOBAL_CHI2 * static_cast<float>(f.Count) * f.Weighted;
  orvl::Unit_Write(u, "(/,A,/,A,I3,A,G12.3,TR4,A,A,/,A,G12.3,/,A,G12.3)", t.Sum_Name, t.Weighted, f.Count, " =",
                   f.Weighted, " SM/S2 =", Ratio_To_Data_Sum(cycle, sm), t.Sm, sm, Data_Sum_Label(cycle, t.S2),
                   Restraint_Data_Sum(cycle));
  orvl::Unit_Write(u, "(A,I3,A,F10.4)", t.Rms, f.Count, "}=", f.Rms);
}

void Distance_Block(const Model_Type& model, const Cycle_State_Type& cycle, std::int32_t g, bool listed, bool final) {
  const auto& ph = model.Phase_Data_Set(g);
  // The count is capped at NCONST, the bound kept for the restraints of one phase, so the loop
  // cannot run past it whatever count the model carries.
  const std::int32_t dis = std::min(ph.Items.Dis, NCONST);
  To_Listings(listed, final, [&](int u) {
    orvl::Unit_Write(u, "(/,A,/)", Distance_Texts.Head);
    for (std::int32_t j = 1; j <= dis; ++j) {
      // Restraints are numbered from 1, as in DISTANCE_CALC(j, g), while the vector starts at 0;
      // hence j - 1 here and j for the calculated value.
      const auto& r = ph.Soft_Distance[static_cast<std::size_t>(j - 1)];
      const float calc = cycle.DISTANCE_CALC(j, g);
      // The last column is the misfit in units of the restraint's own sigma, signed as observed
      // minus calculated: 1.54 against 1.50 with sigma 0.02 gives 2.
      orvl::Unit_Write(u, "(A,A,A,A,A,2F10.5,F12.5)", "    (", Label(r.Label[0]), " - ", Label(r.Label[1]),
                       "):       ", r.Distance, calc, (r.Distance - calc) / r.Sigma);
    }
    Restraint_Summary(cycle, u, Distance_Texts, cycle.DISTANCE_FIGURES(g));
  });
}

void Angle_Block(const Model_Type& model, const Cycle_State_Type& cycle, std::int32_t g, bool listed, bool final) {
  const auto& ph = model.Phase_Data_Set(g);
  const std::int32_t ang = std::min(ph.Items.Ang, NCONST);
  To_Listings(listed, final, [&](int u) {
    orvl::Unit_Write(u, "(/,A,/)", Angle_Texts.Head);
    for (std::int32_t j = 1; j <= ang; ++j) {
      const auto& r = ph.Soft_Angle[static_cast<std::size_t>(j - 1)];
      const float calc = cycle.ANGLE_CALC(j, g);
      // The group 3(A,A) takes the three labels, each with the text in front of it. The format and
      // the argument list must change together.
      orvl::Unit_Write(u, "(3(A,A),A,2F10.2,F12.5)", "    (", Label(r.Label[0]), " - ", Label(r.Label[1]), " - ",
                       Label(r.Label[2]), "):", r.Angle, calc, (r.Angle - calc) / r.Sigma);
    }
    Restraint_Summary(cycle, u, Angle_Texts, cycle.ANGLE_FIGURES(g));
  });
}

/// Value of parameter k before this cycle's shift; 0 for a number the run does not hold.
float Value_Before_Shift(const Lsq_Work_Type& lsq, std::int32_t k) {
  // The test on k comes before the array is read, since a restraint may name a number outside 1 ..
  // Upper(0). Such a term is still printed, with the value 0.
  if (k < 1 || !lsq.VALX.Allocated() || k > lsq.VALX.Upper(0)) return 0.0f;
  // VALX is recorded after the shift and DVX holds the shift recorded with it, so both must belong
  // to the same cycle for the difference to mean anything.
  return lsq.VALX(k) - lsq.DVX(k);
}

/// The observed value of a restraint: a value above 1000000 names the parameter whose new
/// value is the observation. A name outside the parameters of the run keeps the value as given.
float Observed(Lsq_Work_Type& lsq, const Linear_Restraint_Type& r) {
  // Exactly 1000000 is still an ordinary value, because the parameter numbers start at 1. The
  // negated test also returns a NaN unchanged.
  if (!(r.Value > Reference_Base)) return r.Value;
  // 1000007 names parameter 7. A float holds whole numbers of this size exactly, and rounding
  // absorbs a small fraction in the given value.
  const long k = std::lround(static_cast<double>(r.Value) - Reference_Base);
  if (k < 1 || !lsq.VALX.Allocated() || k > lsq.VALX.Upper(0)) return r.Value;
  return lsq.VALX(static_cast<std::int32_t>(k));
}

std::string Equation_Line(const Lsq_Work_Type& lsq, std::int32_t i, const Linear_Restraint_Type& r, float obs, float calc) {
  // The count is held to 0 .. 10 before it indexes the coefficient and parameter arrays and before
  // it becomes the repeat count of the layout.
  const std::int32_t m = std::clamp(r.Count, 0, 10);
  std::vector<orvl::Fortran_Item> items = orvl::Fortran_Items("    - Equation#", i, " -> ");
  for (std::int32_t t = 0; t < m; ++t) {
    const auto more = orvl::Fortran_Items(r.Coefficient[static_cast<std::size_t>(t)], "*",
                                          Value_Before_Shift(lsq, r.Parameter[static_cast<std::size_t>(t)]), "+");
    items.insert(items.end(), more.begin(), more.end());
  }
  // The repeat count is written into the layout: three terms give 3(f10.5,a,f10.5,a), one group
  // for the four items that each pass of the loop adds. With no terms the group is left out, since
  // a Fortran repeat count must be positive.
  const std::string layout = m > 0 ? "(a,i2,a," + orvl::Fortran_Write("(I2)", m) + "(f10.5,a,f10.5,a))" : "(a,i2,a)";
  const auto records = orvl::Fortran_Write_Records_Items(layout, items);
  std::string text = orvl::Pad_Text(records.empty() ? std::string() : records.front(), 256);
  const std::size_t last = orvl::Len_Trim(text);
  const std::string tail = orvl::Fortran_Write("(A,F10.5,A,F10.5)", " = ", calc, "        Obs:", obs);
  // Each term ends in "+", so the last character of a sum is a plus with nothing after it. Cutting
  // at last - 1 removes it, and the calculated and observed values follow directly.
  text = text.substr(0, last > 0 ? last - 1 : 0) + tail;
  return orvl::Trim_Text(text.substr(0, 256));
}

/// The term of S2 of each kind of data, as the labels name it.
constexpr std::string_view Profile_Term = "Sum{w(yobs-ycal)**2}";
constexpr std::string_view Intensity_Term = "Sum{w(Fobs^2-Fcal^2)**2}";

}  // namespace

// S2 joins the profile and the intensity contributions. Every ratio and S2 line of this output
// takes it from here, so they all compare with the same sum.
float Restraint_Data_Sum(const Cycle_State_Type& cycle) { return cycle.CHI2_POWDER_SUM + cycle.CHI2_INTENSITY_SUM; }

// Rewrites the S2 label so that it names the data really summed. A label without the profile term,
// or a cycle without intensities, gets its label back unchanged.
std::string Data_Sum_Label(const Cycle_State_Type& cycle, std::string_view profile_label) {
  std::string label(profile_label);
  const std::size_t at = label.find(Profile_Term);
  if (at == std::string::npos || !cycle.CHI2_HAS_INTENSITIES) return label;
  const std::string term = cycle.CHI2_HAS_PROFILES ? std::string(Profile_Term) + "+" + std::string(Intensity_Term)
                                                   : std::string(Intensity_Term);
  // The longer term takes the blanks before it, one kept after "S2=".
  std::size_t blanks = 0;
  while (at > blanks + 1 && label[at - blanks - 1] == ' ' && label[at - blanks - 2] == ' ') ++blanks;
  // The profile term has 20 characters and the intensity term 24, so intensities alone need 4 more
  // columns and both kinds joined by "+" need 25.
  const std::size_t grow = term.size() - Profile_Term.size();
  // With six blanks after "S2=", five may be used. Intensities alone take 4 of them and the "="
  // stays in its column; both kinds take all 5 and the rest of the line moves right by 20.
  const std::size_t taken = std::min(blanks, grow);
  return label.substr(0, at - taken) + term + label.substr(at + Profile_Term.size());
}

std::string Ratio_To_Data_Sum(const Cycle_State_Type& cycle, float sum) {
  const float s2 = Restraint_Data_Sum(cycle);
  // A zero, negative or NaN sum is caught before the division, and the caller prints this text in
  // place of a number.
  if (!(s2 > 0.0f)) return "  none: S2 is 0";
  const float ratio = sum / s2;
  // A very small S2 can push the quotient beyond the range of a float; the infinity is replaced by
  // a text as well.
  if (!std::isfinite(ratio)) return "  none: beyond a real";
  return orvl::Fortran_Write("(F12.5)", ratio);
}

void RESTRAINT_RESULTS(const Model_Type& model, const Cycle_State_Type& cycle, std::int32_t phase, bool listed, bool final) {
  const auto& it = model.Phase_Data_Set(phase).Items;
  // A phase without restraints of a kind gets neither heading nor summary for it, so the mean over
  // zero restraints is not printed.
  if (it.Dis != 0) Distance_Block(model, cycle, phase, listed, final);
  if (it.Ang != 0) Angle_Block(model, cycle, phase, listed, final);
}

void LINEAR_RESTRAINT_RESULTS(const Model_Type& model, Lsq_Work_Type& lsq, const Cycle_State_Type& cycle, bool listed, bool final) {
  // At most 30 restraints are handled, and the same capped number divides the sum further down, so
  // the listing and the mean agree.
  const std::int32_t nli = std::min(model.RUN_ITEMS.NLI, 30);
  if (nli < 1) return;
  // The single restraints and their equations go to .out only; .sum receives just the closing
  // sums.
  if (listed) {
    orvl::Unit_Write(Out_Unit, "(/,/,A,/)", " ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm");
    for (std::int32_t i = 1; i <= nli; ++i) {
      const auto& r = model.RUN_ITEMS.Linear_Restraints[static_cast<std::size_t>(i - 1)];
      const float obs = Observed(lsq, r);
      const float calc = cycle.LINEAR_CALC(i);
      const std::string id = "    Indentifier: \"" + orvl::Trim_Text(r.Identifier) + "\"    ";
      orvl::Unit_Write(Out_Unit, "(A,2F10.5,F12.5)", id, obs, calc, (obs - calc) / r.Sigma);
      orvl::Write_Record(Out_Unit, Equation_Line(lsq, i, r, obs, calc));
    }
  }
  // LR already contains the factor Chi2, so it goes undivided into the LR/S2 ratio and the LR
  // line. Only the per-restraint figure has the factor removed: LR = 12 with Chi2 = 2 and three
  // restraints prints 2.
  const float lr = cycle.LINEAR_RESTRAINT_SUM;
  // The sum without its weight Chi2; a Chi2 of 0 leaves the restraints' own sum.
  const float per_restraint = (cycle.GLOBAL_CHI2 > 0.0f ? lr / cycle.GLOBAL_CHI2 : cycle.LINEAR_RESTRAINT_SQUARES) /
                              static_cast<float>(nli);
  To_Listings(listed, final, [&](int u) {
    orvl::Unit_Write(u, "(/,A,/,A,I3,A,G12.3,TR4,A,A)", " => Sum Restraints(linear):", "         Sum{W(Vobs-Vcal)**2}/",
                     nli, " =", per_restraint, " LR/S2 =", Ratio_To_Data_Sum(cycle, lr));
    orvl::Unit_Write(u, "(A,G12.3)", "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =", lr);
    orvl::Unit_Write(u, "(A,G12.3)", Data_Sum_Label(cycle, "    S2=      Sum{w(yobs-ycal)**2} ="), Restraint_Data_Sum(cycle));
  });
}

void GLOBAL_CHI2_RESULTS(const Cycle_State_Type& cycle, const Messages_Type& messages, std::int32_t, bool listed, bool final) {
  const char* text = " => Global user-weigthed Chi2 (Bragg contrib.): ";
  To_Listings(listed, final, [&](int u) { orvl::Unit_Write(u, "(/,A,G10.3)", text, cycle.GLOBAL_CHI2); });
  // The message is sent on every call, even when neither listing is written.
  WRITE_MESSAGE_NUM(messages, text, 0, cycle.GLOBAL_CHI2, 2);
}

}  // namespace ks
