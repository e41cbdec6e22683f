// init_values.cpp
// Default values of the refinement model, set before the first job line is read.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"

namespace ks {

namespace {

/// Group 1 and the run items: counts, switches, output flags.
void Init_Run_Items(Model_Type& model) {
  Run_Items_Type kept;
  kept.Title = model.RUN_ITEMS.Title;
  kept.PREVIOUS_CHI2 = model.RUN_ITEMS.PREVIOUS_CHI2;
  kept.PREVIOUS_CHI2_READ = model.RUN_ITEMS.PREVIOUS_CHI2_READ;
  kept.SINGLE_PATTERN_LAYOUT = model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT;
  model.RUN_ITEMS = std::move(kept);
  model.RUN_ITEMS.Pcr = 1;
  model.RUN_ITEMS.NCY = 1;
  model.RUN_ITEMS.Eps = 0.1f;
  model.RUN_ITEMS.R_at = model.RUN_ITEMS.R_an = model.RUN_ITEMS.R_pr = model.RUN_ITEMS.R_gl = 1.0f;
  model.RUN_ITEMS.PLOT_PATTERN = 1;
  for (auto& s : model.RUN_ITEMS.Shapes) s = Shape_Record_Type{};
  model.NPHASE = 1;
  model.NPAR_REFINED = 0;
  model.Maximum_Lcode = 0;
  model.CODES_SPLIT = false;
}

/// A pattern record with the default values of groups 2, 4 and 6, made once.
const Pattern_Data_Type& Default_Pattern() {
  static const auto fresh = [] {
    auto d = std::make_unique<Pattern_Data_Type>();
    Pattern_Items_Type& it = d->Items;
    it.Ioc = Reflection_Output::Integrated;
    it.Job = Data_Job::X_Ray_Calculation;
    it.Npr = Peak_Shape::TCH_Pseudo_Voigt;
    it.Prf = Profile_File::Basic;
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
void Init_Patterns(Model_Type& model) {
  static_assert(decltype(model.Pattern_Data_Set)::Slot_Size == 1, "a slot is one pattern record");
  auto& table = model.Pattern_Data_Set.Elements;
  Pattern_Data_Type& unused = table.Prototype();
  Reset_Pattern(unused);
  table.Release_Slots([&](Pattern_Data_Type* d) {
    if (Layout_Items(*d) == Layout_Items(unused)) return true;
    Reset_Pattern(*d);
    return false;
  });
  Pattern_Items_Type& first = model.Pattern_Data_Set(1).Items;
  first.Lambda1 = 1.54056f;
  first.Lambda2 = 1.54439f;
  first.Lambda_Weight = {1.0f, 0.5f};
  model.INTEGRATED_DATA.Reset();
  model.NEUTRON_LIKE.Reset();
  model.GLOBAL_PARAMS.Reset();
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
void Init_Phases(Model_Type& model) {
  // Every phase record to the default one: the records of the phases in use are kept for
  // the phases of the next file.
  auto& phases = model.Phase_Data_Set.Elements;
  phases.Prototype() = Default_Phase();
  phases.Release_Slots([](Phase_Data_Type*) { return true; });
  model.NATM.Reset();
  model.Phase_Pattern_Data.Reset();
  model.Phase_Pattern_Data(1, 1).Items.Jtyp = Data_Job::X_Ray_Calculation;
  model.Atom_Data_Set.Reset();
  model.Atom_Pattern_Items.Reset();
  model.ATOM_PARAMS.Reset();
  model.KVEC_PARAMS.Reset();
  model.MAGDOM_PARAMS.Reset();
}

/// Group 5: the profile table and the work arrays that exist.
void Init_Tables(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq) {
  model.PHASE_PARAMS.Reset();
  model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 0.001f;
  model.PHASE_PARAMS(1, Phase_Slot::U, 1).Value = 0.004133f;
  model.PHASE_PARAMS(1, Phase_Slot::V, 1).Value = -0.007618f;
  model.PHASE_PARAMS(1, Phase_Slot::W, 1).Value = 0.006255f;
  model.PHASE_PARAMS(1, Phase_Slot::X, 1).Value = 0.018961f;
  // Texts to blanks, the rest to zero; an absent array has nothing to clear.
  const auto zero = [](auto&... a) { (a.Clear(), ...); };
  zero(lsq.NAMPAR, reflections.extraSXinfo);
  zero(lsq.VL_Ch, reflections.SPEC_REF, reflections.Mhv, reflections.Code_ph, lsq.ILI, lsq.NUMPAR,
       lsq.JPOUT, lsq.IANA, reflections.IREFS, reflections.MLT, reflections.ICOD, reflections.IHKL, patterns.IWW);
  zero(lsq.SHF, lsq.VLIM1, lsq.VLIM2, lsq.DERIV, lsq.DVX, lsq.VX, lsq.VALX,
       lsq.SVALX, lsq.RJAC, profile_work.TANN, profile_work.TANN2, profile_work.HSS, lsq.DERSTO,
       lsq.SOLUC, reflections.FF, reflections.FHASEN, profile_work.HALFL, profile_work.HALFG, profile_work.GAM, profile_work.GGI,
       profile_work.CCI, profile_work.ALFI, profile_work.BETI, profile_work.SL_I, profile_work.DL_I, reflections.ASFA, reflections.BSFA,
       reflections.FOBS, reflections.SIGM, reflections.CORR, reflections.REFS, patterns.TXV);
}

}  // namespace

void INIT_VALUES(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq) {
  Init_Run_Items(model);
  Init_Patterns(model);
  Init_Phases(model);
  Init_Tables(model, patterns, reflections, profile_work, lsq);
}

}  // namespace ks
