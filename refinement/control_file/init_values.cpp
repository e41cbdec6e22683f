// init_values.cpp
// Default values of the refinement model, set before the first job line is read.
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"

namespace ks {

namespace {

/// Sets every byte of a table of trivially copyable elements to `byte`: 0 for numbers and
/// flags, a blank for fixed texts. One memset instead of a loop over millions of elements.
template <class R>
void Fill_Bytes(R&& range, unsigned char byte = 0) {
  static_assert(std::is_trivially_copyable_v<std::remove_reference_t<decltype(*std::data(range))>>);
  std::memset(static_cast<void*>(std::data(range)), byte, std::size(range) * sizeof(*std::data(range)));
}

template <class A>
void Clear_If_Allocated(A& a, unsigned char byte = 0) {
  if (a.Allocated()) Fill_Bytes(a.Elements(), byte);
}

/// Group 1 and the run items: counts, switches, output flags.
void Init_Run_Items() {
  Run_Items_Type kept;
  kept.Title = RUN_ITEMS.Title;
  kept.PREVIOUS_CHI2 = RUN_ITEMS.PREVIOUS_CHI2;
  kept.SINGLE_PATTERN_LAYOUT = RUN_ITEMS.SINGLE_PATTERN_LAYOUT;
  RUN_ITEMS = std::move(kept);
  RUN_ITEMS.Pcr = 1;
  RUN_ITEMS.NCY = 1;
  RUN_ITEMS.Eps = 0.1f;
  RUN_ITEMS.R_at = RUN_ITEMS.R_an = RUN_ITEMS.R_pr = RUN_ITEMS.R_gl = 1.0f;
  RUN_ITEMS.PLOT_PATTERN = 1;
  for (auto& s : RUN_ITEMS.Shapes) s = Shape_Record_Type{};
  NPHASE = 1;
  NPAR_REFINED = 0;
  Maximum_Lcode = 0;
  CODES_SPLIT = false;
}

/// Groups 2, 4 and 6 for the pattern slots; what the layout lines read stays.
void Init_Patterns() {
  static const auto empty = std::make_unique<Pattern_Data_Type>();
  for (std::int32_t k = 1; k <= NPATT; ++k) {
    Pattern_Data_Type& d = Pattern_Data_Set(k);
    const std::int32_t refined = d.Items.PATTERN_REFINED;
    const float weight = d.Items.W_PAT;
    std::string file = std::move(d.Data_File);
    std::string ext = std::move(d.Data_File_Ext);
    d = *empty;
    d.Data_File = std::move(file);
    d.Data_File_Ext = std::move(ext);
    Pattern_Items_Type& it = d.Items;
    it.PATTERN_REFINED = refined;
    it.W_PAT = weight;
    it.Ioc = 1;
    it.Job = 2;
    it.Npr = 7;
    it.Prf = 1;
    it.Iabscor = 2;
    it.Thmin = 1.0f;
    it.Step = 0.02f;
    it.Thmax = 150.0f;
    it.Bkpos = 40.0f;
    it.Wdt = 8.0f;
    it.Cthm = 0.91f;
    it.Data_Factor = 1.0f;
    it.Setup_Int_1 = 1;
    it.Setup_Int_2 = 1;
    for (auto& t : d.Setup_Tables) t.fill(1.0f);
    if (k == 1) {
      it.Lambda1 = 1.54056f;
      it.Lambda2 = 1.54439f;
      it.Lambda_Weight = {1.0f, 0.5f};
    }
    INTEGRATED_DATA(k) = false;
    NEUTRON_LIKE(k) = false;
  }
  Fill_Bytes(GLOBAL_PARAMS.Elements);
}

/// Groups 3 and 4 for the phases, the phase-pattern items and the atoms.
void Init_Phases() {
  static const auto empty = std::make_unique<Phase_Data_Type>();
  for (std::int32_t p = 1; p <= NPHT; ++p) {
    Phase_Data_Type& d = Phase_Data_Set(p);
    d = *empty;
    d.Items.Last_Slot = Phase_Slot::Further;
    d.Items.Max_Amplitude = 2.0f;
    d.Items.Hkl_Phase = 1;
    d.Items.Max_dst = 2.5f;
    d.Items.Unit_Value = 1.0f;
    for (auto& r : d.Cell_Transformation) r = {};
    NATM(p) = 0;
  }
  for (auto& pp : Phase_Pattern_Data.Elements) pp = Phase_Pattern_Type{};
  Phase_Pattern_Data(1, 1).Items.Jtyp = 2;
  for (auto& a : Atom_Data_Set.Elements) a = Atom_Data_Type{};
  Fill_Bytes(Atom_Pattern_Items.Elements);
  Fill_Bytes(ATOM_PARAMS.Elements);
  Fill_Bytes(KVEC_PARAMS.Elements);
  for (auto& m : MAGDOM_PARAMS.Elements) m = Magdom_Record_Type{};
}

/// Group 5: the profile table and the work arrays that exist.
void Init_Tables() {
  Fill_Bytes(PHASE_PARAMS.Elements);
  PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 0.001f;
  PHASE_PARAMS(1, Phase_Slot::U, 1).Value = 0.004133f;
  PHASE_PARAMS(1, Phase_Slot::V, 1).Value = -0.007618f;
  PHASE_PARAMS(1, Phase_Slot::W, 1).Value = 0.006255f;
  PHASE_PARAMS(1, Phase_Slot::X, 1).Value = 0.018961f;
  static_assert(sizeof(Fixed_Text<20>) == 20 && sizeof(Fixed_Text<60>) == 60);
  Clear_If_Allocated(NAMPAR, ' ');
  Clear_If_Allocated(extraSXinfo, ' ');
  const auto zero = [](auto&... a) { (Clear_If_Allocated(a), ...); };
  zero(VL_Ch, SPEC_REF, Mhv, Code_ph, ILI, NUMPAR, JPOUT, IANA, IREFS, MLT, ICOD, IHKL, IWW);
  zero(SHF, VLIM1, VLIM2, DERIV, DVX, VX, VALX, SVALX, RJAC, TANN, TANN2, HSS, DERSTO, SOLUC, FF, FHASEN, HALFL,
       HALFG, GAM, GGI, CCI, ALFI, BETI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR, REFS, TXV);
}

}  // namespace

void INIT_VALUES() {
  Init_Run_Items();
  Init_Patterns();
  Init_Phases();
  Init_Tables();
}

}  // namespace ks
