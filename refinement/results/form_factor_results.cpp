// form_factor_results.cpp
// Atoms described by refinable form-factor coefficients after a cycle: the update of their
// coefficient slots with a guard against runaway shifts, the listing of the coefficients
// and betas, and the magnetic moment that the leading coefficients of the model give.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

constexpr std::int32_t First_Slot = Atom_Slot::Beta11;        // 13
constexpr std::int32_t Last_Beta = Atom_Slot::Beta23;         // 18
constexpr std::int32_t F1 = Atom_Slot::Form_Factor + 1;       // 19
constexpr std::int32_t Multipole_First = 33;
constexpr std::int32_t Multipole_Last = 50;
/// A relaxed shift larger than this is taken as a diverging coefficient.
constexpr float Crazy_Shift = 10.0f;

/// Shift and standard deviation of each slot of the atom being listed; index 0 unused.
struct Slot_Work_Type {
  std::array<float, NAT_P + 1> Shift{};
  std::array<float, NAT_P + 1> Sigma{};
};

float V(Model_Type& model, std::int32_t atom, std::int32_t s) { return model.ATOM_PARAMS(atom, s).Value; }

void Write_Headers(bool listed, bool final) {
  const char* title = "Form-Factor Parameters and ADPs:";
  if (listed) {
    orvl::Unit_Write(Out_Unit, "(/,TR1,A,/)", "=>", title);
    orvl::Unit_Write(Out_Unit, "(/,TR1,A)",
                     "Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..");
    orvl::Unit_Write(Out_Unit, "(/,TR1,A,/)",
                     "Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23");
  }
  if (!final) return;
  orvl::Unit_Write(Sum_Unit, "(/,TR1,A,A,/)", "=>", title);
  for (const char* line : {"Atom        f1        f2        f3        f4        f5        f6        f7",
                           "           sf1       sf2       sf3       sf4       sf5       sf6       sf7",
                           "            f8        f9       f10       f11       f12       f13       f14",
                           "           sf8       sf9      sf10      sf11      sf12      sf13      sf14",
                           "         bet11     bet22     bet33     bet12     bet13     bet23",
                           "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23"})
    orvl::Unit_Write(Sum_Unit, "(A)", line);
}

void Warn_Crazy(const Messages_Type& messages) {
  WRITE_MESSAGE(messages, " Warning! A form-factor parameter is undergoing a crazy variation!");
  WRITE_MESSAGE(messages, " Program is fixing such parameter to its previous value! ");
  orvl::Unit_Write(Out_Unit, "(/,A,/,A)", " ----> Warning! Some form-factor parameter is undergoing a crazy variation!",
                   "       Program is fixing such parameter to its previous value (s.d. unreliable)");
}

/// Slots 13 .. 68 of one atom. The betas (13 .. 18) took their shift in the betas block of
/// the atom section, which runs for every phase with form-factor atoms: here they are only
/// listed, so that a beta is not shifted twice in one cycle.
void Update_Slots(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Messages_Type& messages,
                  Codes_State_Type& codes, std::int32_t atom, Slot_Work_Type& w, bool betas_moved, std::int32_t& n,
                  Recorded_Flags& recorded) {
  for (std::int32_t s = First_Slot; s <= NAT_P; ++s) {
    const Shift_Carrier_Type slot = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Atom, atom, s});
    Shift_Sigma_Type moved = Quantity_Shift(lsq, slot.Number, slot.Multiplier, model.RUN_ITEMS.R_an);
    const bool beta = s <= Last_Beta;
    if (!(beta && betas_moved)) {
      if (std::fabs(moved.Shift) > Crazy_Shift) {
        moved = Shift_Sigma_Type{};
        Warn_Crazy(messages);
        // Kept where it is, out of the normal equations, while its solved shift stays crazy.
        Hold_At_Bound(model, cycle, slot.Number, slot.Value, model.RUN_ITEMS.R_an * slot.Multiplier, slot.Value - Crazy_Shift,
                      slot.Value + Crazy_Shift);
      }
      Add_Quantity_Shift(model, lsq, cycle, codes, slot.Value, slot.Number, slot.Multiplier, moved.Shift, n);
      Record_Carrier(lsq, codes, recorded, slot.Where, slot.Number, slot.Multiplier, slot.Value, moved);
    }
    w.Shift[s] = moved.Shift;
    w.Sigma[s] = moved.Sigma;
  }
}

std::vector<float> Triples(Model_Type& model, std::int32_t atom, const Slot_Work_Type& w, std::int32_t first,
                           std::int32_t last) {
  std::vector<float> t;
  for (std::int32_t s = first; s <= last; ++s) {
    t.push_back(V(model, atom, s));
    t.push_back(w.Shift[s]);
    t.push_back(w.Sigma[s]);
  }
  return t;
}

/// Values of slots first .. last, then their standard deviations, block by block of `width`.
std::vector<float> Values_Then_Sigmas(Model_Type& model, std::int32_t atom, const Slot_Work_Type& w, std::int32_t first,
                                      std::int32_t last, std::int32_t width) {
  std::vector<float> t;
  for (std::int32_t b = first; b <= last; b += width) {
    const std::int32_t e = std::min(last, b + width - 1);
    for (std::int32_t s = b; s <= e; ++s) t.push_back(V(model, atom, s));
    for (std::int32_t s = b; s <= e; ++s) t.push_back(w.Sigma[s]);
  }
  return t;
}

void List_Atom(Model_Type& model_record, std::int32_t atom, const Slot_Work_Type& w, bool listed, bool final) {
  const auto& a = model_record.Atom_Data_Set(atom);
  const std::string label = orvl::Pad_Text(a.Label, 6);
  const std::string model = orvl::Pad_Text(a.Typ, 4);
  if (listed)
    orvl::Unit_Write(Out_Unit, "(TR1,A,6F12.6,/,6(TR7,6F12.6,/))", label, Triples(model_record, atom, w, First_Slot, F1 + 13));
  if (final)
    orvl::Unit_Write(Sum_Unit, "(TR1,A,7(TR1,F9.5),/,3(TR7,7(TR1,F9.5),/))", label,
                     Values_Then_Sigmas(model_record, atom, w, F1, F1 + 13, 7));
  const bool single = model == "DIPO" || model == "DISP" || model == "HXAP" || model == "QUAD";
  const bool multipole = model == "MULT";
  float moment = V(model_record, atom, F1), sigma = w.Sigma[F1];
  if (multipole) {
    // The deviation of the multipole moment is the plain sum of the two deviations.
    moment += V(model_record, atom, F1 + 2);
    sigma += w.Sigma[F1 + 2];
    if (listed) orvl::Unit_Write(Out_Unit, "(9(TR5,6F12.6,/))", Triples(model_record, atom, w, Multipole_First, Multipole_Last));
    if (final)
      orvl::Unit_Write(Sum_Unit, "(4(TR5,7(TR1,F9.5),/),2(TR5,4(TR1,F9.5),/))",
                       Values_Then_Sigmas(model_record, atom, w, Multipole_First, Multipole_Last, 7));
  }
  if (a.Items.N_t == 5) {
    if (listed)
      orvl::Unit_Write(Out_Unit, "(TR1,A,6F12.6,/,6(TR7,6F12.6,/))", label,
                       Triples(model_record, atom, w, First_Slot, Last_Beta));
    if (final)
      orvl::Unit_Write(Sum_Unit, "(TR1,A,6(TR1,F9.5),/,3(TR5,6(TR1,F9.5),/))", label,
                       Values_Then_Sigmas(model_record, atom, w, First_Slot, Last_Beta, 6));
  }
  if (!single && !multipole) return;
  const char* layout = "(TR8,A,F10.4,A,F10.4,A,/)";
  if (listed) orvl::Unit_Write(Out_Unit, layout, "Magnetic Moment: ", moment, " (+/- ", sigma, ") Bohr magnetons");
  if (final) orvl::Unit_Write(Sum_Unit, layout, "Magnetic Moment: ", moment, " (+/- ", sigma, ") Bohr magnetons");
}

}  // namespace

void FORM_FACTOR_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Messages_Type& messages,
                         Codes_State_Type& codes, std::int32_t phase, std::int32_t& n, bool listed, bool final,
                         Recorded_Flags& recorded) {
  Write_Headers(listed, final);
  const bool rigid = model.Phase_Data_Set(phase).Items.Jbt == Phase_Kind::Rigid_Body;
  const bool betas_moved = Any_Pattern_Active(model);
  const std::int32_t o = Atom_Offset(model, phase);
  for (std::int32_t a = o + 1; a <= o + model.NATM(phase) && a <= NATS; ++a) {
    if (rigid && model.Atom_Data_Set(a).Items.N_t < 4) continue;
    Slot_Work_Type w;
    Update_Slots(model, lsq, cycle, messages, codes, a, w, betas_moved, n, recorded);
    List_Atom(model, a, w, listed, final);
  }
}

}  // namespace ks
