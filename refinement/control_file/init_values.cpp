// init_values.cpp
// Default values of the refinement model, set before the first job line is read.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"

namespace ks {

namespace {

/// Group 1 and the run items: counts, switches, output flags.
void Init_Run_Items(Run_Type& run) {
  Run_Items_Type kept;
  kept.Title = run.Store.RUN_ITEMS.Title;
  kept.PREVIOUS_CHI2 = run.Store.RUN_ITEMS.PREVIOUS_CHI2;
  kept.SINGLE_PATTERN_LAYOUT = run.Store.RUN_ITEMS.SINGLE_PATTERN_LAYOUT;
  run.Store.RUN_ITEMS = std::move(kept);
  run.Store.RUN_ITEMS.Pcr = 1;
  run.Store.RUN_ITEMS.NCY = 1;
  run.Store.RUN_ITEMS.Eps = 0.1f;
  run.Store.RUN_ITEMS.R_at = run.Store.RUN_ITEMS.R_an = run.Store.RUN_ITEMS.R_pr = run.Store.RUN_ITEMS.R_gl = 1.0f;
  run.Store.RUN_ITEMS.PLOT_PATTERN = 1;
  for (auto& s : run.Store.RUN_ITEMS.Shapes) s = Shape_Record_Type{};
  run.Store.NPHASE = 1;
  run.Store.NPAR_REFINED = 0;
  run.Store.Maximum_Lcode = 0;
  run.Store.CODES_SPLIT = false;
}

/// A pattern record with the default values of groups 2, 4 and 6, made once.
const Pattern_Data_Type& Default_Pattern() {
  static const auto fresh = [] {
    auto d = std::make_unique<Pattern_Data_Type>();
    Pattern_Items_Type& it = d->Items;
    it.Ioc = 1;
    it.Job = Data_Job::X_Ray_Calculation;
    it.Npr = Peak_Shape::TCH_Pseudo_Voigt;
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
    for (auto& t : d->Setup_Tables) t.fill(1.0f);
    return d;
  }();
  return *fresh;
}

/// What the layout lines read into a pattern record before the defaults are set, and stays.
struct Layout_Items {
  const std::string& Data_File;
  const std::string& Data_File_Ext;
  std::int32_t Refined;
  std::uint32_t Weight_Bits;  ///< W_PAT, bit for bit

  explicit Layout_Items(const Pattern_Data_Type& d)
      : Data_File(d.Data_File),
        Data_File_Ext(d.Data_File_Ext),
        Refined(d.Items.PATTERN_REFINED),
        Weight_Bits(std::bit_cast<std::uint32_t>(d.Items.W_PAT)) {}
  bool operator==(const Layout_Items& o) const {
    return Refined == o.Refined && Weight_Bits == o.Weight_Bits && Data_File == o.Data_File &&
           Data_File_Ext == o.Data_File_Ext;
  }
};

/// Sets `d` to the default pattern record, keeping what the layout lines read.
void Reset_Pattern(Pattern_Data_Type& d) {
  const std::int32_t refined = d.Items.PATTERN_REFINED;
  const float weight = d.Items.W_PAT;
  std::string file = std::move(d.Data_File);
  std::string ext = std::move(d.Data_File_Ext);
  d = Default_Pattern();
  d.Data_File = std::move(file);
  d.Data_File_Ext = std::move(ext);
  d.Items.PATTERN_REFINED = refined;
  d.Items.W_PAT = weight;
}

/// Groups 2, 4 and 6 for the pattern slots; what the layout lines read stays. The value of
/// the slots not in use is set back, and a slot in use whose layout items are that value's
/// is given up (it holds that value again); the others are set back in place. The large
/// tables are set back at the cost of the entries in use (Fixed_Table::Reset).
void Init_Patterns(Run_Type& run) {
  static_assert(decltype(run.Store.Pattern_Data_Set)::Slot_Size == 1, "a slot is one pattern record");
  auto& table = run.Store.Pattern_Data_Set.Elements;
  Pattern_Data_Type& unused = table.Prototype();
  Reset_Pattern(unused);
  table.Release_Slots([&](Pattern_Data_Type* d) {
    if (Layout_Items(*d) == Layout_Items(unused)) return true;
    Reset_Pattern(*d);
    return false;
  });
  Pattern_Items_Type& first = run.Store.Pattern_Data_Set(1).Items;
  first.Lambda1 = 1.54056f;
  first.Lambda2 = 1.54439f;
  first.Lambda_Weight = {1.0f, 0.5f};
  run.Store.INTEGRATED_DATA.Reset();
  run.Store.NEUTRON_LIKE.Reset();
  run.Store.GLOBAL_PARAMS.Reset();
}

/// A phase record with the default values of groups 3 and 4, made once.
const Phase_Data_Type& Default_Phase() {
  static const auto fresh = [] {
    auto d = std::make_unique<Phase_Data_Type>();
    d->Items.Last_Slot = Phase_Slot::Further;
    d->Items.Max_Amplitude = 2.0f;
    d->Items.Hkl_Phase = 1;
    d->Items.Max_dst = 2.5f;
    d->Items.Unit_Value = 1.0f;
    return d;
  }();
  return *fresh;
}

/// Groups 3 and 4 for the phases, the phase-pattern items and the atoms.
void Init_Phases(Run_Type& run) {
  // Every phase record to the default one: the records of the phases in use are kept for
  // the phases of the next file.
  auto& phases = run.Store.Phase_Data_Set.Elements;
  phases.Prototype() = Default_Phase();
  phases.Release_Slots([](Phase_Data_Type*) { return true; });
  run.Store.NATM.Reset();
  run.Store.Phase_Pattern_Data.Reset();
  run.Store.Phase_Pattern_Data(1, 1).Items.Jtyp = 2;
  run.Store.Atom_Data_Set.Reset();
  run.Store.Atom_Pattern_Items.Reset();
  run.Store.ATOM_PARAMS.Reset();
  run.Store.KVEC_PARAMS.Reset();
  run.Store.MAGDOM_PARAMS.Reset();
}

/// Group 5: the profile table and the work arrays that exist.
void Init_Tables(Run_Type& run) {
  run.Store.PHASE_PARAMS.Reset();
  run.Store.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 0.001f;
  run.Store.PHASE_PARAMS(1, Phase_Slot::U, 1).Value = 0.004133f;
  run.Store.PHASE_PARAMS(1, Phase_Slot::V, 1).Value = -0.007618f;
  run.Store.PHASE_PARAMS(1, Phase_Slot::W, 1).Value = 0.006255f;
  run.Store.PHASE_PARAMS(1, Phase_Slot::X, 1).Value = 0.018961f;
  // Texts to blanks, the rest to zero; an absent array has nothing to clear.
  const auto zero = [](auto&... a) { (a.Clear(), ...); };
  zero(run.Store.NAMPAR, run.Store.extraSXinfo);
  zero(run.Store.VL_Ch, run.Store.SPEC_REF, run.Store.Mhv, run.Store.Code_ph, run.Store.ILI, run.Store.NUMPAR,
       run.Store.JPOUT, run.Store.IANA, run.Store.IREFS, run.Store.MLT, run.Store.ICOD, run.Store.IHKL, run.Store.IWW);
  zero(run.Store.SHF, run.Store.VLIM1, run.Store.VLIM2, run.Store.DERIV, run.Store.DVX, run.Store.VX, run.Store.VALX,
       run.Store.SVALX, run.Store.RJAC, run.Store.TANN, run.Store.TANN2, run.Store.HSS, run.Store.DERSTO,
       run.Store.SOLUC, run.Store.FF, run.Store.FHASEN, run.Store.HALFL, run.Store.HALFG, run.Store.GAM, run.Store.GGI,
       run.Store.CCI, run.Store.ALFI, run.Store.BETI, run.Store.SL_I, run.Store.DL_I, run.Store.ASFA, run.Store.BSFA,
       run.Store.FOBS, run.Store.SIGM, run.Store.CORR, run.Store.REFS, run.Store.TXV);
}

}  // namespace

void INIT_VALUES(Run_Type& run) {
  Init_Run_Items(run);
  Init_Patterns(run);
  Init_Phases(run);
  Init_Tables(run);
}

}  // namespace ks
