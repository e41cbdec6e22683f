// setup_checks.cpp
// Rules and checks of the run set-up around and after the phases: the job rules of a phase
// in a pattern, the annealing limits of rigid-body angles in radians, the listing of limits, search set-up and
// varied parameters, and the hole, zero-count, capacity and flipping-ratio checks.
#include "refinement/setup/setup_checks.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/rigid_bodies/rigid_body_angles.hpp"
#include "refinement/setup/cell_setup.hpp"
#include "refinement/setup/run_listing_lines.hpp"
#include "refinement/setup/setup.hpp"

namespace ks {

namespace {

constexpr double Degrees_To_Radians = 0.017453292519943295;

bool Failed(Read_State_Type& read) { return read.PCR_Error || read.LINE_READ_STATUS > 0; }

/// Number of parameter limits read, within the capacity of the limit arrays.
std::int32_t Limit_Count(const Limits_Type& limits, const Model_Type& model, const Lsq_Work_Type& lsq) {
  if (!lsq.ILI.Allocated()) return 0;
  return std::clamp(model.RUN_ITEMS.Nre, 0, limits.MaxPARAM);
}

/// A parameter number that indexes the per-parameter arrays.
bool Parameter_Ok(const Limits_Type& limits, const Lsq_Work_Type& lsq, std::int32_t n) {
  return n >= 1 && n <= limits.MaxPARAM && lsq.VLIM1.Allocated();
}

/// The atoms of phase k follow those of the phases before it: the first and last atom.
std::pair<std::int32_t, std::int32_t> Atom_Range(const Model_Type& model, std::int32_t k) {
  std::int32_t first = 1;
  for (std::int32_t j = 1; j < k; ++j) first += model.NATM(j);
  return {first, std::min(first + model.NATM(k) - 1, NATS)};
}

void List_Limits(const Limits_Type& limits, const Model_Type& model, const Lsq_Work_Type& lsq) {
  const std::int32_t n = Limit_Count(limits, model, lsq);
  if (n < 1) return;
  Setup_List_Line("");
  Setup_List_Line(" => The following parameter limits have been read:");
  Setup_List_Line("");
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t p = lsq.ILI(i);
    const float low = Parameter_Ok(limits, lsq, p) ? lsq.VLIM1(p) : 0.0f,
                high = Parameter_Ok(limits, lsq, p) ? lsq.VLIM2(p) : 0.0f;
    Setup_List_Line(orvl::Fortran_Write("(a,i4,a,2f10.4,a,f10.4,i5)", "  -> Parameter no.: ", p, " Limits: ", low, high,
                                        " Step for SA & BoundaryCond: ", lsq.DVX(i), lsq.JPOUT(i)));
  }
}

/// Limits of refined cell constants become limits of the internal metric parameters.
void Internal_Cell_Limits(const Limits_Type& limits, const Model_Type& model, Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Read_State_Type& read_state) {
  const std::int32_t n = Limit_Count(limits, model, lsq);
  // Only limits on refined cell constants have a metric form to take.
  bool cell_limit = false;
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    for (std::int32_t k = 1; k <= model.NPHASE; ++k)
      for (std::int32_t c = 0; c < 6; ++c) {
        const std::int32_t number = model.PHASE_PARAMS(k, Phase_Slot::Cell_a + c, p).Number;
        for (std::int32_t i = 1; i <= n && number != 0; ++i) cell_limit = cell_limit || lsq.ILI(i) == number;
      }
  if (!cell_limit) return;
  std::int32_t changed = 0;
  CELL_LIMITS_TO_METRIC(limits, model, cycle_setup, lsq, read_state, changed);
  if (changed == 0 || Failed(read_state)) return;
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    for (std::int32_t k = 1; k <= model.NPHASE; ++k)
      for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t c = 0; c < 6; ++c) {
          const std::int32_t number = lsq.ILI(i);
          if (model.PHASE_PARAMS(k, Phase_Slot::Cell_a + c, p).Number != number || !Parameter_Ok(limits, lsq, number))
            continue;
          Setup_List_Line(orvl::Fortran_Write("(a,i4,a,2f12.5)", "  -> Modified internal limit for cell parameter no.: ",
                                              number, " Limits: ", lsq.VLIM1(number), lsq.VLIM2(number)));
        }
}

void Search_Setup(const Model_Type& model) {
  const Run_Items_Type& r = model.RUN_ITEMS;
  if (r.Cry == Run_Job::Montecarlo) {
    Setup_List_Line("");
    Setup_List_Line(orvl::Fortran_Write("(a,i7,a,i4,a)", "  => A number of ", r.NCyclM, " random configurations will be tested on ",
                                        r.Num_Ref, " observations"));
    Setup_List_Line(orvl::Fortran_Write("(a,i3,a)", "     The best ", r.Nsolu, " solutions will be printed"));
    if (r.Nscalef != 0) Setup_List_Line("     The scale factor will be calculated automatically");
    return;
  }
  if (r.Cry != Run_Job::Annealing) return;
  Setup_List_Line("");
  Setup_List_Line("  => SIMULATED ANNELING PARAMETERS    ");
  Setup_List_Line("");
  Setup_List_Line(orvl::Fortran_Write("(a,f9.5)", "  => The Initial temperature for SA is    :", r.T_ini));
  Setup_List_Line(orvl::Fortran_Write("(a,f9.3)", "  => The annealing parameter        is    :", r.Anneal));
  Setup_List_Line(orvl::Fortran_Write("(a,f9.5)", "  => The minimun accepted conf.(%)  is    :", r.Accept));
  Setup_List_Line(orvl::Fortran_Write("(a,i9)", "  => The maximum number of temperatures is:", r.NumTemps));
  Setup_List_Line(r.InitConf != 0 ? "  => The initial configuration is read from PCR file"
                                  : "  => The initial configuration is selected at random");
  Setup_List_Line(orvl::Fortran_Write("(a,i7,a,i4,a)", "  => A number of ", r.NCyclM, " cycles/temperature will be performed on ",
                                      r.Num_Ref, " observations"));
  Setup_List_Line(orvl::Fortran_Write("(a,i7,a)", "  => A number of ", r.NumThCyc,
                                      " thermalization cycles will be performed before taking averages"));
  Setup_List_Line(orvl::Fortran_Write("(a,i3,a)", "     The best ", r.Nsolu, " solutions will be printed"));
  if (r.ISwap != 0) Setup_List_Line("  => Swaping of coordinates are allowed in this SAn run");
  if (r.Var_Real_Imag != 0) {
    std::string list;
    const std::int32_t n = std::clamp(r.Var_Real_Imag, 0, static_cast<std::int32_t>(r.Switch_Coefficients.size()));
    for (std::int32_t j = 0; j < n; ++j) list += orvl::Fortran_Write("(i4)", r.Switch_Coefficients[static_cast<std::size_t>(j)]);
    Setup_List_Line(" => Coefficients allowed to switch Real/Imaginary:" + list);
  }
  Setup_List_Line(r.Nscalef != 0 ? "     The scale factor will be calculated automatically"
                                 : "     The scale factor is fixed (or in the parameter set)");
  Setup_List_Line(r.NAlgor != 0 ? "     The steps in parameter space are fixed by user"
                                : "     The Corana Algorithm is selected (variable steps)");
}

/// In an integrated-intensity job the names of phase 1 drop their phase suffix.
void Shorten_Phase_Names(Lsq_Work_Type& lsq, std::int32_t n) {
  for (std::int32_t p = 1; p <= n; ++p) {
    std::string name = lsq.NAMPAR(p).Text();
    const std::size_t at = name.rfind("_ph1");
    if (at == std::string::npos) continue;
    std::string s = orvl::Pad_Text(name.substr(0, at), 20);
    const std::string head = orvl::Trim_Text(s.substr(0, 8));
    s.replace(0, 8, std::string(8 - head.size(), ' ') + head);
    lsq.NAMPAR(p).Set(s);
  }
}

/// The cell constants of every phase in every pattern become the values of their parameters:
/// a parameter that the cells of several phases or patterns share takes those of the cell it
/// is named after (`named`, Naming_Slots), as the cycles list it.
void Cell_Values_To_Valx(const Limits_Type& limits, const Model_Type& model, Lsq_Work_Type& lsq,
                         const std::vector<std::optional<Refined_Slot_Type>>& named) {
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    for (std::int32_t k = 1; k <= model.NPHASE; ++k) {
      const std::int32_t laue =
          orvl::Laue_Class_Number(orvl::Trim_Text(model.Phase_Data_Set(k).Space_Group.Laue_Class));
      const bool hexagonal = laue >= 8 && laue <= 12;
      const auto& cell = model.Phase_Pattern_Data(k, p).Pattern_Cell;
      for (std::int32_t c = 0; c < 6; ++c) {
        if (hexagonal && c != 0 && c != 2) continue;
        const std::int32_t number = model.PHASE_PARAMS(k, Phase_Slot::Cell_a + c, p).Number;
        const bool own = number < 1 || static_cast<std::size_t>(number) > named.size() ||
                         Is_Named_Cell(named[static_cast<std::size_t>(number - 1)], k, p);
        if (own && Parameter_Ok(limits, lsq, number) && lsq.VALX.Allocated())
          lsq.VALX(number) = cell[static_cast<std::size_t>(c)];
      }
    }
}

/// A parameter that only negative multipliers carry starts from the value of the slot it is
/// named after, as the cycles list it: the numbering takes values from positive multipliers
/// only, and would list it at 0.
void Values_Of_Negative_Carriers(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, std::int32_t n,
                                 const std::vector<std::optional<Refined_Slot_Type>>& named) {
  for (std::int32_t k = 1; k <= n; ++k) {
    const std::optional<Refined_Slot_Type>& slot = named[static_cast<std::size_t>(k - 1)];
    if (slot && Refined_Multiplier(model, *slot) <= 0.0f && Parameter_Ok(limits, lsq, k) && lsq.VALX.Allocated())
      lsq.VALX(k) = Refined_Value(model, *slot);
  }
}

void Varied_Parameters(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq) {
  const std::int32_t n = std::min(model.NPAR_REFINED, limits.MaxPARAM);
  if (n < 1 || !lsq.NAMPAR.Allocated()) return;
  SET_PARAM_NAMES(limits, model, lsq, n);
  if (model.RUN_ITEMS.Cry != Run_Job::Profile) Shorten_Phase_Names(lsq, n);
  const std::vector<std::optional<Refined_Slot_Type>> named = Naming_Slots(model, n);
  Values_Of_Negative_Carriers(limits, model, lsq, n, named);
  Cell_Values_To_Valx(limits, model, lsq, named);
  Setup_List_Line("");
  constexpr std::string_view rule = "     --------------------------------------------------------------";
  Setup_List_Line(rule);
  Setup_List_Line("      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:");
  Setup_List_Line(rule);
  Setup_List_Line("");
  for (std::int32_t p = 1; p <= n; ++p)
    Setup_List_Line(orvl::Fortran_Write("(5x,a,i4,a,a,e18.8)", " ->  Parameter number ", p, "   -> Symbolic Name: ",
                                        std::string(lsq.NAMPAR(p).View()), lsq.VALX(p)));
}

// ---------------------------------------------------------------------------
// Final checks
// ---------------------------------------------------------------------------

/// Where the hole check first found each parameter number.
enum class Found : std::uint8_t { Nowhere, Pattern, Phase, Atom, Vector, Domain };

/// Marks in `first` (by parameter number) the first table that holds each number, in the
/// order of the search, and counts in NPAR_ATOMS the numbers first found among a phase's atoms.
void Locate_Parameters(Model_Type& model, Cycle_Setup_Type& cycle_setup, std::vector<Found>& first, std::vector<std::int32_t>& atom_phase) {
  const auto n = static_cast<std::int32_t>(first.size()) - 1;
  const auto mark = [&](std::int32_t number, Found where, std::int32_t phase = 0) {
    if (number < 1 || number > n || first[static_cast<std::size_t>(number)] != Found::Nowhere) return;
    first[static_cast<std::size_t>(number)] = where;
    atom_phase[static_cast<std::size_t>(number)] = phase;
  };
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    for (std::int32_t s = 1; s <= NGL; ++s) mark(model.GLOBAL_PARAMS(s, p).Number, Found::Pattern);
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p)
    for (std::int32_t k = 1; k <= model.NPHASE; ++k)
      for (std::int32_t s = 1; s <= MPAR; ++s) mark(model.PHASE_PARAMS(k, s, p).Number, Found::Phase);
  for (std::int32_t k = 1; k <= model.NPHASE; ++k) {
    const auto [a0, a1] = Atom_Range(model, k);
    for (std::int32_t a = a0; a <= a1; ++a)
      for (std::int32_t s = 1; s <= NAT_P; ++s) mark(model.ATOM_PARAMS(a, s).Number, Found::Atom, k);
  }
  for (std::int32_t k = 1; k <= model.NPHASE; ++k)
    for (std::int32_t v = 1; v <= std::min(model.Phase_Data_Set(k).Items.Nvk, N_EQ); ++v)
      for (std::int32_t c = 1; c <= 3; ++c) mark(model.KVEC_PARAMS(k, v, c).Number, Found::Vector);
  for (std::int32_t k = 1; k <= model.NPHASE; ++k) {
    const std::int32_t set = model.Phase_Data_Set(k).Items.Magdom_Set;
    if (set < 1 || set > N_MAGDOM_RECORDS) continue;
    const Magdom_Record_Type& m = model.MAGDOM_PARAMS(set);
    for (std::int32_t d = 0; d < std::clamp(m.N_Domains, 0, N_MAGDOM_DOMAINS); ++d)
      for (std::size_t kind = 0; kind < 2; ++kind) {
        // The numbers are kept as reals; a whole number matches its parameter.
        const float x = m.Number[kind][static_cast<std::size_t>(d)];
        const auto number = static_cast<std::int32_t>(std::lround(x));
        if (static_cast<float>(number) == x) mark(number, Found::Domain);
      }
  }
  for (std::int32_t q = 1; q <= n; ++q)
    if (first[static_cast<std::size_t>(q)] == Found::Atom)
      ++cycle_setup.NPAR_ATOMS(atom_phase[static_cast<std::size_t>(q)]);
}

void Hole_Check(const Limits_Type& limits, Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages, Main_State_Type& main_state) {
  for (std::int32_t k = 1; k <= NPHT; ++k) cycle_setup.NPAR_ATOMS(k) = 0;
  // The parameters are numbered within the normal equations, which hold MaxPARAM.
  const std::int32_t n = std::clamp(model.NPAR_REFINED, 0, limits.MaxPARAM);
  std::vector<Found> first(static_cast<std::size_t>(n) + 1, Found::Nowhere);
  std::vector<std::int32_t> atom_phase(first.size(), 0);
  Locate_Parameters(model, cycle_setup, first, atom_phase);
  // Every hole is named up to a count; the rest are counted in one line.
  constexpr std::int32_t named = 20;
  std::int32_t holes = 0, last = 0;
  for (std::int32_t p = 1; p <= n; ++p) {
    if (first[static_cast<std::size_t>(p)] != Found::Nowhere) continue;
    last = p;
    if (++holes > named) continue;
    WRITE_MESSAGE_NUM(messages, " => Hole in the matrix!, missing element:", p, 0.0f, 1);
    Setup_List_Line(orvl::Fortran_Write("(a,i3,a)", " => Hole in the matrix!, element ", p, "in the Normal matrix is missing"));
  }
  if (holes > named) {
    const std::string rest = orvl::Fortran_Write("(a,i0,a,i0)", " => ... and ", holes - named,
                                                 " more missing elements, the last: ", last);
    WRITE_MESSAGE(messages, rest);
    Setup_List_Line(rest);
  }
  // A hole is a number that no code the run takes carries: a code the run does not take (in
  // the block of a phase for a pattern it does not contribute to), or else most often a code
  // written twice where the next number was meant.
  if (holes > 0) {
    const std::string file = orvl::Unit_Is_Connected(Pcr_Unit) ? orvl::Unit_File_Name(Pcr_Unit) : orvl::Trim_Text(CODEFIL(model, main_state, 0)) + ".pcr";
    const std::string untaken = Codes_Not_Taken(model);
    if (!untaken.empty())
      Setup_Stop(messages, " Hole(s) in the Normal Matrix: no code of " + file +
                               " that the run takes numbers the parameters above. It takes no code of a phase in a pattern"
                               " the phase does not contribute to: " + untaken);
    Setup_Stop(messages, " Hole(s) in the Normal Matrix: no code of " + file +
                        " numbers the parameters above (is a code repeated where the next number was meant?)");
  }
}

void Zero_Counts(const Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns) {
  if (!patterns.VAR.Allocated() || !patterns.Y.Allocated() || !patterns.TXV.Allocated()) return;
  for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
    if (model.INTEGRATED_DATA(p)) continue;
    const std::int32_t npts = std::min(model.Pattern_Data_Set(p).Items.NPTS, limits.MaxPOINT);
    for (std::int32_t i = 1; i <= npts; ++i) {
      if (patterns.VAR(i, p) > 1.0e-6f) continue;
      Setup_List_Line(orvl::Fortran_Write("(a,i7,a,f14.4,a)", " => Zero counts at step no.", i, " at 2theta/TOF/E(KeV): ",
                                          patterns.TXV(i, p), "  Intensity fixed to 1.0 and variance to 1E6"));
      patterns.Y(i, p) = 1.0f;
      patterns.VAR(i, p) = 1.0e6f;
    }
  }
}

/// Multiplies the value of a refined slot by `f`.
void Rescale(Param_Slot_Type& s, float f) {
  if (s.Number != 0) s.Value *= f;
}

/// Brings the parameters of phase k in pattern n closer to the flipping ratios observed.
void Rescale_Phase(Model_Type& model, std::int32_t k, std::int32_t n, float f) {
  const Phase_Kind kind = model.Phase_Data_Set(k).Items.Jbt;
  if (model.PHASE_PARAMS(k, Phase_Slot::Scale, n).Number != 0 || model.NPAR_REFINED == 0) {
    if (Model_Of(kind) == Phase_Kind::Magnetic) return;
    for (std::int32_t s : Phase_Slot::Scale_Factors) Rescale(model.PHASE_PARAMS(k, s, n), f);
    return;
  }
  // The moment components of the atoms: both triples, or the first component of each.
  constexpr std::int32_t m1 = Atom_Slot::Moment_1, m2 = Atom_Slot::Moment_2;
  std::vector<std::int32_t> columns;
  if (kind == Phase_Kind::Magnetic || kind == Phase_Kind::Crystal_Magnetic) columns = {m1, m1 + 1, m1 + 2, m2, m2 + 1, m2 + 2};
  if (kind == Phase_Kind::Magnetic_Spherical || kind == Phase_Kind::Crystal_Magnetic_Spherical) columns = {m1, m2};
  const float g = std::sqrt(f);
  const auto [a0, a1] = Atom_Range(model, k);
  for (std::int32_t a = a0; a <= a1; ++a) {
    const std::int32_t nt = model.Atom_Data_Set(a).Items.N_t;
    if (nt != 1 && nt != 3) continue;
    for (std::int32_t c : columns) Rescale(model.ATOM_PARAMS(a, c), g);
  }
}

bool Any_Domains(const Model_Type& model) {
  for (std::int32_t k = 1; k <= model.NPHASE; ++k)
    if (model.Phase_Data_Set(k).Items.N_Domains != 0) return true;
  return false;
}

void Flipping_Ratio_Start(Run_Type& run, std::int32_t n) {
  Fixed_Table<float, NPHT> f("flipping ratios");
  for (std::int32_t k = 1; k <= NPHT; ++k) f(k) = 1.0f;
  Clear_Intensities_Error(run.Intensities);
  SIM_FLIPPING_RATIOS(run, n, f);
  if (run.Intensities.Intensities_Error) Set_PCR_Error(run.Read, " =>" + run.Intensities.Intensities_Error_Text);
  if (Failed(run.Read)) return;
  for (std::int32_t k = 1; k <= run.Model.NPHASE; ++k) {
    if (run.Model.Phase_Pattern_Data(k, n).Items.Irf != Reflection_List::Integrated) continue;
    // A factor of 0 or less means no usable reflection: there is nothing to scale by.
    if (f(k) <= 0.0f || !(std::fabs(f(k) - 1.0f) * 100.0f > 50.0f)) continue;
    Rescale_Phase(run.Model, k, n, f(k));
  }
}

void Pattern_Checks(Run_Type& run, std::int32_t n) {
  bool flipping = false;
  std::int64_t reflections = 0;
  for (std::int32_t k = 1; k <= run.Model.NPHASE; ++k) {
    Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(k, n).Items;
    // A fixed-scale profile-matching phase always takes its intensities from a file.
    if (Model_Of(run.Model.Phase_Data_Set(k).Items.Jbt) == Phase_Kind::Profile_Matching_Fixed && pp.Irf != Reflection_List::File_Intensities)
      pp.Irf = Reflection_List::File_Intensities;
    // Only a file of flipping ratios makes a flipping-ratio phase: F^2 data have nothing to simulate.
    if (pp.Irf == Reflection_List::Integrated && run.Model.RUN_ITEMS.Cry != Run_Job::Single_Crystal &&
        run.Reflections.INT_FILE_DATA(k, n).Itypdata == 2)
      flipping = true;
    reflections += std::int64_t{run.Reflections.NREF(k, n)} + run.Reflections.NREF_INT(k, n);
  }
  const std::int64_t points = run.Model.Pattern_Data_Set(n).Items.NPTS;
  if (points >= std::int64_t{run.Limits.MaxPOINT} - reflections) {
    // The points of the pattern and its reflections share the work arrays of MaxPOINT rows.
    const std::string said = " Too many reflections or too many points: pattern " + std::to_string(n) + " has " +
                             std::to_string(points) + " points and " + std::to_string(reflections) + " reflections, " +
                             std::to_string(points + reflections) + " together, and they must stay below MaxPOINT = " +
                             std::to_string(run.Limits.MaxPOINT);
    const std::string note = Dim_Limit_Note(Dim_Limit::MaxPOINT, run.Limits.MaxPOINT);
    Setup_List_Line(said);
    Setup_List_Line(note);
    WRITE_MESSAGE(run.Messages, said);
    WRITE_MESSAGE(run.Messages, note);
    Setup_Stop(run.Messages, " Too many reflections or too many points! ");
  }
  if (flipping && !Any_Domains(run.Model) && run.Model.NPATTERNS == 1 && run.Model.Pattern_Data_Set(n).Items.Uni != X_Unit::Laue)
    Flipping_Ratio_Start(run, n);
}

}  // namespace

void WRITE_PHASE_JOB_RULES(const Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages, std::int32_t k, std::int32_t n) {
  const Phase_Kind kind = model.Phase_Data_Set(k).Items.Jbt;
  const Reflection_List irf = model.Phase_Pattern_Data(k, n).Items.Irf;
  // Called for the profile-matching kinds only, whose code is never 0: its sign tells the input.
  const auto input_line = [&] {
    Setup_List_Line(Is_Negative(kind) ? " => Input data if irf=2: F(H)^2"
                                      : " => Input data if irf=2: Integrated Intensities");
  };
  if (Model_Of(kind) == Phase_Kind::Profile_Matching_Fixed) {
    Setup_List_Line(" => Profile Matching (fixed scale)");
    Setup_Write_Line(SETUP_SUMMARY_UNIT, orvl::Fortran_Write("(a,i2)", " => Profile Matching (fixed scale) for phase:", k));
    cycle_setup.DIVERGENCE_STOP = false;
    input_line();
  }
  if (Model_Of(kind) == Phase_Kind::Profile_Matching_Variable) {
    Setup_List_Line(" => Profile Matching (variable scale)");
    Setup_Write_Line(SETUP_SUMMARY_UNIT, orvl::Fortran_Write("(a,i2)", " => Profile Matching (variable scale) for phase:", k));
    input_line();
    if (irf != Reflection_List::File_Intensities) {
      WRITE_MESSAGE_NUM(messages, "  Illegal JBT and IRF for phase:", k, 0.0f, 1);
      WRITE_MESSAGE(messages, "  If ABS(JBT)=3 then IRF must be = 2");
      Setup_Stop(messages, " Illegal JBT and IRF ");
    }
  }
  if (irf == Reflection_List::File_Structure_Factors) Setup_List_Line(" => Reflection list & partial structure factors read from file");
}

void Rigid_Body_Limits_To_Radians(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, std::int32_t offset, std::int32_t nat) {
  if (model.RUN_ITEMS.Cry != Run_Job::Annealing) return;
  const std::int32_t last = std::min(offset + nat, NATS);
  // A limit is an angle's when its parameter refines a slot that the reader turned into radians.
  const auto angular = [&](std::int32_t p) {
    for (std::int32_t row = std::max(offset + 1, 1); row <= last; ++row)
      for (std::int32_t slot : Rigid_Atom_Degree_Slots(model, row))
        if (model.ATOM_PARAMS(row, slot).Number == p) return true;
    return false;
  };
  const auto radians = [](float& x) { x = static_cast<float>(x * Degrees_To_Radians); };
  const std::int32_t n = Limit_Count(limits, model, lsq);
  bool named = false;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t p = lsq.ILI(i);
    if (lsq.VL_Ch(i) || !Parameter_Ok(limits, lsq, p) || !angular(p)) continue;
    lsq.VL_Ch(i) = true;
    radians(lsq.VLIM1(p));
    radians(lsq.VLIM2(p));
    radians(lsq.DVX(i));
    std::string name;
    if (lsq.NAMPAR.Allocated()) {
      // The names are given once the phases are listed; give them now for the warning.
      if (!named) SET_PARAM_NAMES(limits, model, lsq, std::min(model.NPAR_REFINED, limits.MaxPARAM));
      named = true;
      name = lsq.NAMPAR(p).Text();
    }
    Setup_List_Line("               WARNING! (Angular parameters changed internally to radians: ");
    Setup_List_Line(orvl::Fortran_Write("(15x,a,a,3f10.4)", "Limits and step for Simulated Annealing: ", name,
                                        lsq.VLIM1(p), lsq.VLIM2(p), lsq.DVX(i)));
  }
}

void WRITE_PARAMETER_SETUP(const Limits_Type& limits, Model_Type& model, Cycle_Setup_Type& cycle_setup,
                           Lsq_Work_Type& lsq, const Messages_Type& messages, Read_State_Type& read_state) {
  CHECK_FIXED_PHASES(model);
  List_Limits(limits, model, lsq);
  Internal_Cell_Limits(limits, model, cycle_setup, lsq, read_state);
  if (Failed(read_state)) return;
  Search_Setup(model);
  Varied_Parameters(limits, model, lsq);
  if (Failed(read_state)) return;
  Setup_List_Line("  ");
  WRITE_MESSAGE(messages, " => End of preliminary calculations !");
}

void FINAL_SETUP_CHECKS(Run_Type& run) {
  if (Setup_Ends_Early(run.Model)) return;
  if (Is_Least_Squares(run.Model.RUN_ITEMS.Cry)) Hole_Check(run.Limits, run.Model, run.Cycle_Setup, run.Messages, run.Main);
  if (run.Model.RUN_ITEMS.Cry == Run_Job::Profile) Zero_Counts(run.Limits, run.Model, run.Patterns);
  for (std::int32_t n = 1; n <= run.Model.NPATTERNS; ++n) {
    Pattern_Checks(run, n);
    if (Failed(run.Read)) return;
  }
}

}  // namespace ks
