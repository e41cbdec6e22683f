// simulated_annealing.cpp
// The simulated annealing of starting models against integrated intensities: for every
// phase whose Irf is +-4 a geometric temperature schedule, at each temperature cycles in
// which every annealing parameter receives one random move accepted by the Metropolis rule,
// a step adjustment per parameter from its acceptance ratio between temperatures, and at the
// end the best configuration put back into the model and the kept ones written as phase
// blocks. The logs (.anl, .cfg, .snl), the viewer file and the listings are written here.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "library/numerics/random_deviates.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/annealing_state.hpp"
#include "refinement/dims/global_search_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/intensities/extinction.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/global_search/annealing.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/global_search/search_items.hpp"
#include "refinement/setup/setup_checks.hpp"
#include "refinement/structure_factors/magnetic_listings.hpp"
#include "refinement/structure_factors/structure_factors.hpp"
#include "refinement/structure_factors/structure_factors_phases.hpp"

namespace ks {
namespace {

// Code in this namespace writes to these two units only after checking that they are connected, so
// a run without a listing or a summary still anneals and simply omits those lines.
constexpr int Listing_Unit = 7;
constexpr int Summary_Unit = 8;
/// Entries shown in the .anl and .cfg lines.
constexpr std::int32_t Log_Entries = 46;
/// exp(-x) is taken as 0 above this argument.
constexpr float Max_Exponent = 88.7228f;

// A unit that is not open drops the text silently, and the status of the write is discarded, so
// trouble with a listing line never stops the annealing.
void Unit_Line(int unit, std::string_view format, const std::string& text) {
  if (orvl::Unit_Is_Connected(unit)) (void)orvl::Unit_Write(unit, format, text);
}

/// A report line to the screen and to the listing and summary (with `format` there).
void Report(Messages_Type& messages, const std::string& text, std::string_view format = "(a)") {
  WRITE_MESSAGE(messages, text);
  Unit_Line(Listing_Unit, format, text);
  Unit_Line(Summary_Unit, format, text);
}

// Nre is bounded by the size of ILI, and the count is 0 when ILI is not allocated. Loops over
// annealing entries take their end from here so that ILI(i) stays in range: Nre = 12 with room for
// 10 gives 10.
std::int32_t Entries(const Model_Type& model, const Lsq_Work_Type& lsq) {
  return lsq.ILI.Allocated() ? static_cast<std::int32_t>(std::clamp<std::int64_t>(model.RUN_ITEMS.Nre, 0, lsq.ILI.Extent(0)))
                           : 0;
}

// The limits are found in two steps: entry i gives the parameter number ILI(i), and that number
// indexes VLIM1 or VLIM2. VX, DVX and JPOUT are read elsewhere with the entry i itself, so the two
// kinds of index must not be mixed.
float Lower(const Lsq_Work_Type& lsq, std::int32_t i) { return lsq.VLIM1(lsq.ILI(i)); }
float Upper(const Lsq_Work_Type& lsq, std::int32_t i) { return lsq.VLIM2(lsq.ILI(i)); }

// Padding before cutting makes the result exactly eight characters long, which keeps the a8
// columns of the logs and listings aligned for short names and long ones.
std::string Name_Field(const Lsq_Work_Type& lsq, std::int32_t i) {
  return orvl::Pad_Text(lsq.NAMPAR(lsq.ILI(i)).Text(), 8).substr(0, 8);
}

/// The working state of the annealing of one phase.
struct Phase_Run_Type {
  // The atoms of the phase are numbers Offset + 1 to Offset + Nat in the arrays shared by all
  // phases.
  std::int32_t Pattern = 1, Phase = 1, Offset = 0, Nat = 0;
  // Reflections are costed downwards from Highest to Lowest, both included. Highest is also the
  // origin of the row numbers in the scattering table, so it must not change once Prepare_Phase
  // has filled that table.
  std::int32_t Highest = 0, Lowest = 0;  ///< annealed reflections
  float Obs_Sum = 0.0f;
  // All five are indexed by entry minus 1. X is the current accepted configuration, V the largest
  // move either way, Corana the strength of the step adjustment, and S1 and S2 the sums of X and
  // of X squared over the counted cycles of one temperature.
  std::vector<float> X, V, Corana, S1, S2;
  // Accepted moves of each entry after the thermalisation cycles; cleared at the end of each
  // temperature, once the steps have been adjusted from it.
  std::vector<std::int32_t> Accepted;
  // C belongs to the last accepted configuration and may rise; C_Best only falls during the moves.
  float C = 0.0f, C_Best = 0.0f, T = 0.0f;
  std::int32_t Evaluations = 0;
};

// An evaluation is not free of side effects. CALC_COST refills FF and, with Nscalef set, rescales
// the phase's scale factors; with plot it also overwrites the pattern's plotting arrays and its
// NPTS. A range that CALC_COST refuses gives a cost of 0.
void Evaluate(Run_Type& run, Phase_Run_Type& r, float& cost, bool plot = false) {
  CALC_COST(run, r.Pattern, r.Phase, r.Offset, r.Highest, r.Lowest, r.Obs_Sum, cost, plot);
}

/// The settings of the annealing, checked before any file is written.
void Check_Settings(Model_Type& model, Lsq_Work_Type& lsq, const Messages_Type& messages, std::int32_t nre) {
  const Run_Items_Type& it = model.RUN_ITEMS;
  // Both counts are tested: the one passed by the caller and the one bounded by the size of ILI,
  // which is what the loops really use. The mean step is later divided by this second count.
  if (nre < 1 || Entries(model, lsq) < 1)
    Fatal_Stop(messages, " => The simulated annealing needs at least one parameter with limits (Nre > 0)");
  // With NCyclM = 20 and NumThCyc = 20 the averages would be divided by m = 20 - 20 = 0. Without
  // any temperature no average is formed, so the test is then skipped.
  if (it.NumTemps >= 1 && it.NCyclM <= it.NumThCyc)
    Fatal_Stop(messages,
               orvl::Fortran_Write("(a,i0,a,i0,a)", " => The annealing cycles per temperature, NCyclM = ", it.NCyclM,
                                   ", must exceed the thermalisation cycles, NumThCyc = ", it.NumThCyc,
                                   ": no cycle would be left for the averages"));
  // The limits, names and kept solutions are later read through ILI(i) without another check, so a
  // number outside those tables has to stop the run here.
  for (std::int32_t i = 1; i <= Entries(model, lsq); ++i)
    if (!search_detail::Number_In_Tables(lsq, lsq.ILI(i)))
      Fatal_Stop(messages, orvl::Fortran_Write("(a,i0,a,i0)", " => Annealing entry ", i,
                                                   " names no refinable parameter: ", lsq.ILI(i)));
}

// ---------------------------------------------------------------------------------------
// Files and listings
// ---------------------------------------------------------------------------------------

void Open_Run_Files(const Output_Place_Type& at) {
  // A file that was asked for but cannot be opened ends the run at once, before any time is spent
  // on the search.
  const auto open = [&](int unit, const std::string& name) {
    if (orvl::Open_Unit(unit, name, orvl::Unit_Status::Unknown, orvl::Unit_Action::Write) != orvl::Iostat_OK)
      Fatal_Stop(at.Messages, " => Error opening the annealing file " + name + Unit_Failure_Reason_Text());
  };
  if (const std::optional<std::string> frames = Output_Name(Run_File_Code::Annealing_Frames, at)) open(SA_FRAME_UNIT, *frames);
  // The listing, then the configurations.
  const std::vector<std::string> logs = Output_Names(Run_File_Code::Annealing_Logs, at);
  // The two logs come as a pair. With any other number of names both units stay closed, and the
  // later writers, which test the connection, skip them.
  if (logs.size() != 2) return;
  open(SA_LOG_UNIT, logs[0]);
  open(SA_CONFIG_UNIT, logs[1]);
  const std::string head = "! Simulated Anneling Run from Kestrane";
  Unit_Line(SA_LOG_UNIT, "(a)", head);
  Unit_Line(SA_CONFIG_UNIT, "(a)", head);
}

/// The observed and calculated groups of the last cost evaluation, on the listing only.
void List_Group_Profile(const Read_State_Type& read) {
  if (!orvl::Unit_Is_Connected(Listing_Unit)) return;
  const std::string dashes(92, '-');
  (void)orvl::Unit_Write(Listing_Unit, "(/,/,a)", dashes);
  (void)orvl::Unit_Write(Listing_Unit, "(a)",
                         "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---");
  (void)orvl::Unit_Write(Listing_Unit, "(a,/,/)", dashes);
  // The cost compares Yobs and Icalc without background. Adding Backg to both leaves their
  // difference unchanged: 120 and 110 over a background of 30 are listed as 150 and 140.
  for (const Profile_Point_Type& g : read.PROFILE_INTENSITIES.Points)
    (void)orvl::Unit_Write(Listing_Unit, "(4f14.5)", g.X, g.Yobs + g.Backg, g.Icalc + g.Backg, g.Backg);
}

void Close_Run_Files(const Messages_Type& messages) {
  for (int unit : {SA_LOG_UNIT, SA_CONFIG_UNIT, SA_FRAME_UNIT})
    if (orvl::Unit_Is_Connected(unit)) Close_Output_Unit(messages, unit);
}

std::vector<std::string> Log_Names(const Model_Type& model, const Lsq_Work_Type& lsq) {
  std::vector<std::string> n;
  // The cap matches the 46 name columns in the header formats; parameters beyond it are annealed
  // and listed but have no column in the logs.
  for (std::int32_t i = 1; i <= std::min(Entries(model, lsq), Log_Entries); ++i) n.push_back(Name_Field(lsq, i));
  return n;
}

// Called once for each annealed phase, so a run with several phases has a fresh set of headings in
// the same files before the lines of each one.
void Write_Phase_Headers(Model_Type& model_record, const Lsq_Work_Type& lsq, const Phase_Run_Type& r) {
  const Phase_Data_Type& ph = model_record.Phase_Data_Set(r.Phase);
  const std::vector<std::string> names = Log_Names(model_record, lsq);
  if (orvl::Unit_Is_Connected(SA_LOG_UNIT)) {
    (void)orvl::Unit_Write(SA_LOG_UNIT, "(a,a30)", "! ", orvl::Pad_Text(ph.Name, 164));
    (void)orvl::Unit_Write(SA_LOG_UNIT, "(a,46(2x,a8))", "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   ",
                           names);
  }
  if (orvl::Unit_Is_Connected(SA_CONFIG_UNIT))
    (void)orvl::Unit_Write(SA_CONFIG_UNIT, "(a,46(2x,a8))", "! NT    Temp   R-optimum", names);
  // The frames file is open when the run asks for it (Open_Run_Files).
  if (!orvl::Unit_Is_Connected(SA_FRAME_UNIT)) return;
  const int u = SA_FRAME_UNIT;
  const Run_Items_Type& it = model_record.RUN_ITEMS;
  (void)orvl::Unit_Write(u, "(a)", "   Kestrane Simulated Annealing for: " + orvl::Trim_Text(it.Title));
  // The product is formed in 64 bits and capped so that it fits the i4 field: 60 temperatures of
  // 200 cycles give 12000, written as 9999. It is written before the first move, so an annealing
  // that stops early leaves fewer frames than announced.
  const std::int64_t frames = std::min<std::int64_t>(static_cast<std::int64_t>(it.NumTemps) * it.NCyclM, 9999);
  (void)orvl::Unit_Write(u, "(a,i4)", "NFRAMES ", static_cast<std::int32_t>(frames));
  const std::array<float, 6> cell = model_record.Phase_Pattern_Data(r.Phase, r.Pattern).Pattern_Cell;
  (void)orvl::Unit_Write(u, "(a,6f12.7)", "CELL ", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  (void)orvl::Unit_Write(u, "(a,a)", "LATT ", orvl::Pad_Text(ph.Space_Group.Lattice_Letter, 1));
  const Phase_Kind model = Model_Of(ph.Items.Jbt);
  if (ph.Items.Jbt == Phase_Kind::Crystal || ph.Items.Jbt == Phase_Kind::Rigid_Body) {
    (void)orvl::Unit_Write(u, "(a)", std::string("Crystal Structure "));
  } else if (Is_Magnetic_Only(model)) {
    (void)orvl::Unit_Write(u, "(a)", std::string("Magnetic Structure "));
    // When the marker is 1 only half of the Nvk vectors are counted and written, so Nvk = 4 gives
    // two Vk lines.
    std::int32_t n = ph.Items.Nvk;
    if (ph.Items.Nvk_Marker == 1) n /= 2;
    (void)orvl::Unit_Write(u, "(a,i3)", "VECK ", n);
    for (std::int32_t k = 1; k <= std::min(n, N_EQ); ++k)
      (void)orvl::Unit_Write(u, "(a,i1,a,3f9.5)", "Vk_", k, " ", model_record.KVEC_PARAMS(r.Phase, k, 1).Value,
                             model_record.KVEC_PARAMS(r.Phase, k, 2).Value, model_record.KVEC_PARAMS(r.Phase, k, 3).Value);
  }
}

/// One frame of the .snl file: the distinct images of every atom of the phase.
void Write_Frame(const Model_Type& model, Rigid_Bodies_State_Type& rb, const Phase_Run_Type& r) {
  Annealing_State_Type& a = rb.Annealing;
  const int u = SA_FRAME_UNIT;
  (void)orvl::Unit_Write(u, "(a)", std::string("   "));
  const Phase_Data_Type& ph = model.Phase_Data_Set(r.Phase);
  for (std::int32_t j = 1; j <= r.Nat; ++j) {
    const std::int32_t atom = r.Offset + j;
    const Atom_Data_Type& d = model.Atom_Data_Set(atom);
    std::string label(16, ' ');
    // Only the first frame carries the species and atom labels. Later frames print 16 blanks in
    // the same columns, so the order of the atoms must stay the same from frame to frame.
    if (a.First_Frame) label = orvl::Pad_Text(d.Typ, 4).substr(0, 4) + "  " + orvl::Pad_Text(d.Label, 6).substr(0, 6);
    const orvl::Real_Vector_3 x{model.ATOM_PARAMS(atom, Atom_Slot::X).Value,
                                model.ATOM_PARAMS(atom, Atom_Slot::Y).Value,
                                model.ATOM_PARAMS(atom, Atom_Slot::Z).Value};
    std::int32_t mult = 0;
    std::vector<orvl::Real_Vector_3> orbit;
    orvl::Site_Orbit(x, ph.Space_Group, mult, orbit);
    // 192 is the largest number of general positions per cell of a space group, so a full orbit
    // still fits.
    for (std::size_t k = 0; k < std::min<std::size_t>(orbit.size(), 192); ++k)
      (void)orvl::Unit_Write(u, "(3f14.8,10x,a)", static_cast<float>(orbit[k][0]), static_cast<float>(orbit[k][1]),
                             static_cast<float>(orbit[k][2]), label);
  }
  // The flag lives in the shared annealing state and not in the phase's working state, so it is
  // still cleared when the next cycle asks for a frame.
  a.First_Frame = false;
}

/// The viewer output after a cycle, by the phase kind and Ls2.
void Write_Cycle_Viewer(Run_Type& run, const Phase_Run_Type& r) {
  const Output_Place_Type at{run.Model, run.Main, run.Messages, r.Pattern, r.Phase};
  const Phase_Kind model = Model_Of(run.Model.Phase_Data_Set(r.Phase).Items.Jbt);
  const bool crystal = model == Phase_Kind::Crystal || model == Phase_Kind::Rigid_Body;
  const bool modes = model == Phase_Kind::Symmetry_Modes;
  // The frames file takes precedence: when it is asked for, this function returns without touching
  // the viewer file, even for a phase kind that has no frame to write.
  if (Output_Asked(Run_File_Code::Annealing_Frames, at)) {
    if (!orvl::Unit_Is_Connected(SA_FRAME_UNIT)) return;
    if (crystal) Write_Frame(run.Model, run.Rigid_Bodies, r);
    else if (Is_Magnetic_Only(model) || model == Phase_Kind::Crystal_Magnetic)
      WRITE_SA_MAG_STRUCTURE(run.Model, run.Rigid_Bodies, r.Phase, r.Offset, SA_FRAME_UNIT);
    return;
  }
  const std::optional<std::string> viewer = Output_Name(Run_File_Code::Annealing_Viewer, at);
  if (!viewer) return;
  // WRITE_VTL receives 0 for a crystal or rigid-body phase, -1 for a purely magnetic one and -10
  // for a crystal and magnetic one. Symmetry modes have their own writer and do not use the
  // number; any other kind leaves before a file is opened.
  std::int32_t mode = 0;
  if (crystal) mode = 0;
  else if (Is_Magnetic_Only(model)) mode = -1;
  else if (model == Phase_Kind::Crystal_Magnetic) mode = -10;
  else if (!modes) return;
  // The viewer follows the run, each frame written whole (synced and closed before it takes
  // the name). A frame that cannot be written leaves the last one in place and ends the
  // frames: the annealing goes on, and the run ends as failed, saying why.
  std::string& failure = run.Main.FOLLOWED_FILE_FAILURE;
  // The text doubles as a flag: once one frame has failed, no further one is tried, so the message
  // appears once and not after every cycle.
  if (!failure.empty()) return;
  const std::string& name = *viewer;
  if (orvl::Open_Unit(SA_VIEWER_UNIT, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    failure = " => Error opening file: " + name + Unit_Failure_Reason_Text();
    WRITE_MESSAGE(run.Messages, failure);
    return;
  }
  if (modes) WRITE_SA_MODE_STRUCTURE(run.Model, r.Phase);
  else WRITE_VTL(run, 1, 0, SA_VIEWER_UNIT, mode);
  // The flag is reset after every frame, so whatever the writer left in it does not carry over
  // into later exports.
  run.Export.Export_Error = false;
  // Buffered output may fail only when it is flushed, so the status of the close decides whether
  // the frame counts as written.
  if (orvl::Close_Unit(SA_VIEWER_UNIT) != orvl::Iostat_OK) {
    failure = " => Error writing file: " + name + Unit_Failure_Reason_Text();
    WRITE_MESSAGE(run.Messages, failure);
  }
}

// Needs r.C and r.X, so it may run only after the first evaluation of the starting configuration.
void Write_Start_Report(const Model_Type& model, const Lsq_Work_Type& lsq, Messages_Type& messages, const Phase_Run_Type& r) {
  const std::string banner = " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****";
  WRITE_MESSAGE(messages, " ");
  WRITE_MESSAGE(messages, banner);
  WRITE_MESSAGE(messages, " ");
  Unit_Line(Listing_Unit, "(/,a,/)", banner);
  Unit_Line(Summary_Unit, "(/,a,/)", banner);
  Report(messages, orvl::Fortran_Write("(a,f8.2)", " => Initial configuration cost: ", r.C));
  Report(messages, " => Initial configuration state vector: ");
  for (const std::string& l : SA_Block_Lines(model, lsq, {r.X})) Report(messages, l);
}

void Write_Temperature_Report(const Model_Type& model, const Lsq_Work_Type& lsq, Messages_Type& messages,
                              const Rigid_Bodies_State_Type& rigid_bodies, const Phase_Run_Type& r, std::int32_t nt,
                              float acc, float step, float mean_c, float mean_dc, float cp,
                              const std::vector<float>& mean, const std::vector<float>& sigma) {
  const std::string& label = rigid_bodies.Annealing.Cost_Label;
  const std::string line = orvl::Fortran_Write("(a,i4,4(a,f8.4))", " => NT:", nt, " Temp:", r.T, " (%Acc):", acc,
                                               "  <Step>:", step, "  " + label + ":", mean_c);
  WRITE_MESSAGE(messages, line);
  Unit_Line(Listing_Unit, "(/,a)", line);
  Unit_Line(Summary_Unit, "(/,a)", line);
  Report(messages, orvl::Fortran_Write("(a,f10.4,a,e14.5,a,i10)", "   Abs|R-F|:", mean_dc, "     Cp:", cp,
                                  "     Num-RF-Evaluations: ", r.Evaluations));
  const std::string avg = " => Average value of parameters, sigmas and steps:";
  Unit_Line(Listing_Unit, "(a)", avg);
  Unit_Line(Summary_Unit, "(a)", avg);
  // Three rows are printed under each block of names: the averages, their sigmas and the steps in
  // force during this temperature. The steps are adjusted only after this report.
  for (const std::string& l : SA_Block_Lines(model, lsq, {mean, sigma, r.V})) Report(messages, l);
  if (!orvl::Unit_Is_Connected(SA_LOG_UNIT)) return;
  // The order follows the headings of the log: temperature, mean cost, acceptance, mean step and
  // Cp. These 5 values and at most 46 averages fill the 51 fields of the format.
  std::vector<float> v{r.T, mean_c, acc, step, cp};
  for (std::int32_t i = 0; i < std::min<std::int32_t>(Log_Entries, static_cast<std::int32_t>(mean.size())); ++i)
    v.push_back(mean[static_cast<std::size_t>(i)]);
  (void)orvl::Unit_Write(SA_LOG_UNIT, "(i4,51f10.4)", nt, v);
}

// Writes the current configuration at the end of the cycle's parameter moves, which may cost more
// than the best one found so far. Switch moves of the same cycle come later and show up only in
// the next line.
void Write_Cycle_Line(const Phase_Run_Type& r, std::int32_t nt) {
  if (!orvl::Unit_Is_Connected(SA_CONFIG_UNIT)) return;
  std::vector<float> v{r.T, r.C};
  for (std::size_t i = 0; i < std::min<std::size_t>(Log_Entries, r.X.size()); ++i) v.push_back(r.X[i]);
  (void)orvl::Unit_Write(SA_CONFIG_UNIT, "(i4,51f10.4)", nt, v);
}

void Write_Best_Configurations(Model_Type& model, Lsq_Work_Type& lsq, Messages_Type& messages,
                               Rigid_Bodies_State_Type& rigid_bodies, const Phase_Run_Type& r) {
  const std::string head = "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:";
  WRITE_MESSAGE(messages, " ");
  WRITE_MESSAGE_NUM(messages, head, r.Phase, 0.0f, 1);
  for (int unit : {Listing_Unit, Summary_Unit})
    if (orvl::Unit_Is_Connected(unit)) (void)orvl::Unit_Write(unit, "(/,5x,a,i3,/)", head, r.Phase);
  std::string line = " -> Configuration parameters (       reflections):";
  const std::string n = orvl::Fortran_Write("(i6)", model.RUN_ITEMS.Num_Ref);
  // Position 30 is the first blank after the bracket. Six of the seven blanks are overwritten,
  // which leaves one before the word: 250 becomes "(   250 reflections):".
  line.replace(30, 6, n.substr(0, 6));
  WRITE_MESSAGE(messages, line);
  Unit_Line(Listing_Unit, "(a,/)", line);
  Unit_Line(Summary_Unit, "(a,/)", line);
  const std::string label = orvl::Trim_Text(rigid_bodies.Annealing.Cost_Label);
  const Global_Search_State_Type& g = rigid_bodies.Search;
  for (std::int32_t k = 1; k <= Kept_Ranks(model, messages, rigid_bodies); ++k) {
    WRITE_MESSAGE(messages, "   ");
    const float v = g.RF2[static_cast<std::size_t>(k - 1)];
    WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i2,a,f8.3,a)", " Sol#:", k, " " + label + ": ", v, " :: "));
    for (int unit : {Summary_Unit, Listing_Unit})
      if (orvl::Unit_Is_Connected(unit))
        (void)orvl::Unit_Write(unit, "(/,a,i2,a,f8.3,a)", " Sol#:", k, " " + label + ": ", v, " :: ");
    std::vector<float> kept;
    // SOLUC is indexed by parameter number and rank, while SA_Block_Lines expects values in entry
    // order, so the solution is gathered through ILI first. The rank counts from 1 here but from 0
    // in RF2.
    for (std::int32_t i = 1; i <= Entries(model, lsq); ++i) kept.push_back(lsq.SOLUC(lsq.ILI(i), k));
    for (const std::string& l : SA_Block_Lines(model, lsq, {kept})) Report(messages, l);
  }
}

// ---------------------------------------------------------------------------------------
// The annealing of one phase
// ---------------------------------------------------------------------------------------

/// Steps 1-8 of a phase: range, scattering factors and the observed sum.
void Prepare_Phase(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                   Lsq_Work_Type& lsq, const Messages_Type& messages,
                   const Structure_Factors_State_Type& structure_factors, Main_State_Type& main_state,
                   Phase_Run_Type& r) {
  const intensity_detail::Phase_Range_Type range = intensity_detail::Phase_Range(limits, reflections, r.Pattern, r.Phase);
  const std::int32_t n = std::max(range.Last - range.First + 1, 0);
  // The scattering table takes one row for each atom and reflection, so 50 atoms and 400
  // reflections need 20000 rows. The product is compared in 64 bits because it could overflow a
  // 32-bit integer.
  if (static_cast<std::int64_t>(r.Nat) * n > limits.MaxPOINT) {
    WRITE_MESSAGE_NUM(messages, "W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =", r.Nat * n,
                      0.0f, 1);
    WRITE_MESSAGE_STOP(messages, " To overcome this problem increase MaxPOINT above NATM x NREF in kestrane.dim", 1);
  }
  r.Highest = range.Last;
  // The whole range of the phase is tabulated, even if fewer reflections are annealed, because
  // Anneal_Phase costs the best configuration down to range.First at the end.
  Fill_SA_Scattering_Table(model, patterns, reflections, lsq, structure_factors, main_state, r.Pattern, r.Phase, r.Offset, range.Last, range.First);
  // This is a reference into the model, so the corrected count is the one printed with the best
  // configurations and the one a later phase starts from. With 120 reflections numbered 1 to 120,
  // Num_Ref = 0 becomes 120 and Lowest is 1, while Num_Ref = 50 gives Lowest = 71.
  std::int32_t& num_ref = model.RUN_ITEMS.Num_Ref;
  if (num_ref == 0 || num_ref > n) num_ref = n;
  r.Lowest = r.Highest - num_ref + 1;
  const float rmub = model.Phase_Pattern_Data(r.Phase, r.Pattern).Items.Rmub;
  r.Obs_Sum = 0.0f;
  for (std::int32_t q = r.Highest; q >= r.Lowest; --q) {
    const float f = reflections.FOBS(q, r.Pattern);
    // Weak observations stay out of the sum: with Rmub = 3 and a sigma of 2, an intensity of 5 is
    // left out and one of 7 is added. Negative values are left out as well; CALC_COST carries the
    // calculated intensity of such reflections on to the next observed one.
    if (f >= rmub * reflections.SIGM(q, r.Pattern) && f > 0.0f) r.Obs_Sum += f;
  }
}

void Initial_Configuration(Model_Type& model, Lsq_Work_Type& lsq, const Messages_Type& messages, Rigid_Bodies_State_Type& rigid_bodies, Phase_Run_Type& r) {
  const std::int32_t nre = Entries(model, lsq);
  const Run_Items_Type& it = model.RUN_ITEMS;
  r.V.assign(static_cast<std::size_t>(nre), 0.0f);
  for (std::int32_t i = 1; i <= nre; ++i) {
    float& v = r.V[static_cast<std::size_t>(i - 1)];
    // With NAlgor 0 and no VX above 0.01 the first step spans the whole interval, so limits 0 and
    // 1 give V = 1; otherwise it is the step held in DVX. The negated comparison also sends a NaN
    // in VX to the whole interval.
    v = it.NAlgor == 0 && !(lsq.VX(i) > 0.01f) ? Upper(lsq, i) - Lower(lsq, i) : lsq.DVX(i);
  }
  r.Corana.assign(static_cast<std::size_t>(nre), 2.0f);
  r.Accepted.assign(static_cast<std::size_t>(nre), 0);
  if (it.InitConf == 1) r.X = Read_SA_Configuration(model, lsq, r.Pattern, r.Phase, r.Offset, r.Nat);
  else r.X = Random_SA_Configuration(model, lsq, r.Pattern, r.Phase, r.Offset, r.Nat);
  // The slot tables tell SHIFT_SA_PARAMETER which model values each entry moves, so they have to
  // exist before the first temperature.
  Build_SA_Slot_Tables(model, lsq, messages, rigid_bodies, r.Pattern, r.Phase, r.Offset, r.Nat);
}

/// The Metropolis rule for a cost change dc at temperature t.
bool Metropolis(float dc, float t) {
  // A cost that falls or stays equal is accepted without drawing a random number. The random
  // sequence therefore depends on the path taken, and an added or removed draw changes every later
  // move of a seeded run.
  if (dc <= 0.0f) return true;
  const float q = dc / t;
  // For dc = 2 at t = 4, q is 0.5 and the move passes with probability 0.607. A NaN cost fails
  // both comparisons, gets p = 0 and is rejected. The temperature must be positive.
  const float p = q <= Max_Exponent ? std::exp(-q) : 0.0f;
  return orvl::Random_Uniform() < p;
}

void Normalise_Domains(Model_Type& model, std::int32_t phase) {
  const std::int32_t set = model.Phase_Data_Set(phase).Items.Magdom_Set;
  if (set < 1 || set > N_MAGDOM_RECORDS) return;
  Magdom_Record_Type& d = model.MAGDOM_PARAMS(set);
  const std::int32_t nd = std::clamp(d.N_Domains, 0, N_MAGDOM_DOMAINS);
  float sum = 0.0f;
  for (std::int32_t j = 0; j < nd; ++j) sum += d.Population[0][static_cast<std::size_t>(j)] + d.Population[1][static_cast<std::size_t>(j)];
  // A zero sum leaves the populations as they are and avoids a division by zero. It also covers nd
  // = 0, so the loop below never divides by a zero nd.
  if (sum == 0.0f) return;
  // One index runs over both rows of populations: with nd = 3, m = 4 is row 4 / 3 = 1 and domain 4
  // % 3 = 1.
  const std::int32_t n = 2 * nd;
  // Each slot is its own: the same numbers with or without threads.
#pragma omp parallel for schedule(static)
  for (std::int32_t m = 0; m < n; ++m)
    d.Population[static_cast<std::size_t>(m / nd)][static_cast<std::size_t>(m % nd)] /= sum;
}

struct Temperature_Sums_Type {
  std::int32_t Accepted = 0, Switches = 0;
  // Sums over accepted trials after thermalisation, in double precision because Cp is the
  // difference of two averages that may be nearly equal.
  double C = 0.0, Abs_Dc = 0.0, Dc = 0.0, Dc2 = 0.0;
  // Set by every trial, also by rejected ones and during thermalisation; it stands in for the sums
  // when a temperature accepts nothing.
  float Last_Dc = 0.0f;
};

/// One trial of the model as it now stands: an evaluation of the cost and the Metropolis
/// rule; an accepted trial becomes the current cost (and the best when it is lower) and,
/// after the thermalisation cycles, counts in the statistics of the temperature.
bool Trial(Run_Type& run, Phase_Run_Type& r, std::int32_t cycle, Temperature_Sums_Type& t) {
  ++run.Cycle.CURRENT_CYCLE;
  ++r.Evaluations;
  float c = 0.0f;
  Evaluate(run, r, c);
  const float dc = c - r.C;
  t.Last_Dc = dc;
  // On rejection the model still holds the trial values. The caller must undo its own change,
  // since only it knows what was moved.
  if (!Metropolis(dc, r.T)) return false;
  r.C = c;
  // The best configuration is stored even during thermalisation; only the statistics wait for
  // those cycles to pass. The comparison is strict, so a trial that merely equals the best does
  // not replace it.
  if (c < r.C_Best) {
    r.C_Best = c;
    STORE_BEST_CONFIG(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, r.Pattern, 1, r.Evaluations, r.Phase, r.Offset, r.Nat, c, 0);
  }
  if (cycle > run.Model.RUN_ITEMS.NumThCyc) {
    ++t.Accepted;
    t.C += c;
    t.Abs_Dc += std::fabs(dc);
    t.Dc += dc;
    // The cast comes before the product so that the square is formed in double precision.
    t.Dc2 += static_cast<double>(dc) * dc;
  }
  return true;
}

/// The switch moves of the real/imaginary choice of the basis-function coefficients.
void Switch_Moves(Run_Type& run, Phase_Run_Type& r, std::int32_t cycle, Temperature_Sums_Type& t) {
  Run_Items_Type& it = run.Model.RUN_ITEMS;
  Annealing_State_Type& a = run.Rigid_Bodies.Annealing;
  // Once the acceptance of switches has dropped below the threshold tested in Temperature, the
  // flags keep their last values and no evaluations are spent on them.
  if (it.Var_Real_Imag == 0 || a.Switch_Frozen) return;
  Phase_Data_Type& ph = run.Model.Phase_Data_Set(r.Phase);
  for (std::int32_t j = 0; j < std::min(std::abs(it.Var_Real_Imag), 12); ++j) {
    const std::int32_t q = it.Switch_Coefficients[static_cast<std::size_t>(j)];
    if (q < 1 || q > NBASIS) continue;
    std::int32_t& flag = ph.Basis_Imaginary[static_cast<std::size_t>(q - 1)];
    const std::int32_t old = flag;
    // Rounding a uniform deviate gives 0 or 1 with equal chance: 0.3 becomes 0 and 0.7 becomes 1.
    // The draw may repeat the old flag; the trial is then evaluated like any other and counts as a
    // switch when accepted.
    flag = static_cast<std::int32_t>(std::lround(orvl::Random_Uniform()));
    // Trial leaves a rejected change in place, so the old flag is put back here. An accepted
    // switch after thermalisation is counted twice over, in Switches and, inside Trial, among the
    // accepted moves.
    if (!Trial(run, r, cycle, t)) flag = old;
    else if (cycle > it.NumThCyc) ++t.Switches;
  }
}

/// One temperature: its cycles of moves; returns true when the phase's annealing ends.
bool Temperature(Run_Type& run, Phase_Run_Type& r, std::int32_t nt) {
  Run_Items_Type& it = run.Model.RUN_ITEMS;
  Annealing_State_Type& a = run.Rigid_Bodies.Annealing;
  const std::int32_t nre = Entries(run.Model, run.Lsq);
  // The cooling comes first, which is why Anneal_Phase starts from T_ini / Anneal: with T_ini = 8
  // and Anneal = 0.9 the start is 8.889 and the first temperature is 8 again.
  r.T *= it.Anneal;
  r.S1.assign(static_cast<std::size_t>(nre), 0.0f);
  r.S2.assign(static_cast<std::size_t>(nre), 0.0f);
  Temperature_Sums_Type t;
  for (std::int32_t cycle = 1; cycle <= it.NCyclM; ++cycle) {
    // The position is handed on from one entry to the next within a cycle, so the entries must be
    // visited in order from 1, and the position starts afresh in every cycle.
    std::int32_t position = nre + 1;
    for (std::int32_t i = 1; i <= nre; ++i) {
      const auto u = static_cast<std::size_t>(i - 1);
      const float lo = Lower(run.Lsq, i), hi = Upper(run.Lsq, i);
      // The move is uniform within V on either side: from X = 0.5 with V = 0.2, a deviate of 0.75
      // gives 0.5 + 0.5 * 0.2 = 0.6.
      float trial = r.X[u] + (2.0f * orvl::Random_Uniform() - 1.0f) * r.V[u];
      // JPOUT = 0 holds the trial at the limit it has crossed. Any other value treats the interval
      // as periodic, so with limits 0 and 1 a trial of 1.1 becomes 0.1 and one of -0.1 becomes
      // 0.9. One shift is enough as long as V is not larger than the interval.
      if (run.Lsq.JPOUT(i) == 0) {
        trial = std::min(std::max(trial, lo), hi);
      } else {
        if (trial < lo) trial += hi - lo;
        if (trial > hi) trial -= hi - lo;
      }
      float delta = trial - r.X[u];
      bool changed = false;
      // The position before the move is kept because a rejected move has to be undone from the
      // same place.
      const std::int32_t start = position;
      const std::int32_t count = a.SA_SLOT_COUNT[u];
      SHIFT_SA_PARAMETER(run.Model, run.Messages, r.Pattern, r.Phase, i, position, count, a.SA_ATOM_SLOTS, a.SA_PHASE_SLOTS,
                         a.SA_DOMAIN_SLOTS, delta, changed);
      // When the call reports a change, the trial is rebuilt from delta as the call left it, so
      // that r.X matches what was applied to the model and not what was first drawn.
      if (changed) trial = r.X[u] + delta;
      if (Trial(run, r, cycle, t)) {
        r.X[u] = trial;
        if (cycle > it.NumThCyc) ++r.Accepted[u];
      } else {
        // The undo applies the opposite of delta as it stands after the first call, including any
        // change made there. r.X has not been touched, so it describes the model again afterwards.
        float back = -delta;
        std::int32_t again = start;
        SHIFT_SA_PARAMETER(run.Model, run.Messages, r.Pattern, r.Phase, i, again, count, a.SA_ATOM_SLOTS, a.SA_PHASE_SLOTS,
                           a.SA_DOMAIN_SLOTS, back, changed);
      }
    }
    Write_Cycle_Line(r, nt);
    Write_Cycle_Viewer(run, r);
    if (cycle > it.NumThCyc)
      for (std::size_t u = 0; u < static_cast<std::size_t>(nre); ++u) {
        // The current value enters once per cycle whether or not its last move was accepted, so a
        // configuration that persists weighs more in the average.
        r.S1[u] += r.X[u];
        r.S2[u] += r.X[u] * r.X[u];
      }
    Switch_Moves(run, r, cycle, t);
    // The temperature's statistics need all its cycles: an interrupt ends the annealing of the
    // phase here, at its best configuration so far.
    if (Search_Interrupted(run.Messages, "temperature " + std::to_string(nt) + ", cycle " + std::to_string(cycle) + " of " +
                                             std::to_string(it.NCyclM)))
      return true;
  }
  // Statistics of the temperature (m > 0 is checked at set-up).
  const std::int32_t m = it.NCyclM - it.NumThCyc;
  // The number of parameter moves after thermalisation: 10 entries and 15 counted cycles give 150,
  // so 45 accepted trials make 30 percent.
  const float N = static_cast<float>(nre) * static_cast<float>(m);
  const float acc = 100.0f * static_cast<float>(t.Accepted) / N;
  // Below 5 percent accepted switches, the choice of real or imaginary coefficients is fixed from
  // here on. The flag sits in the shared annealing state, so it outlasts this temperature.
  if (100.0f * static_cast<float>(t.Switches) / N < 5.0f) a.Switch_Frozen = true;
  double divisor = t.Accepted;
  // With nothing accepted the averages would be 0 / 0. The current cost and the last cost change
  // then serve as a single sample, which makes the variance, and with it Cp, zero.
  if (t.Accepted == 0) {
    t.C = r.C;
    t.Abs_Dc = std::fabs(t.Last_Dc);
    t.Dc = t.Last_Dc;
    t.Dc2 = static_cast<double>(t.Last_Dc) * t.Last_Dc;
    divisor = 1.0;
  }
  const float mean_c = static_cast<float>(t.C / divisor), mean_dc = static_cast<float>(t.Abs_Dc / divisor);
  const double md = t.Dc / divisor;
  // Cp is the variance of the accepted cost changes divided by the square of the temperature:
  // changes of 1 and 3 have a mean square of 5 and a mean of 2, so the variance is 1 and at T = 2
  // Cp is 0.25.
  const float cp = static_cast<float>((t.Dc2 / divisor - md * md) / (static_cast<double>(r.T) * r.T));
  std::vector<float> mean(static_cast<std::size_t>(nre)), sigma(static_cast<std::size_t>(nre));
  float step = 0.0f;
  for (std::size_t u = 0; u < static_cast<std::size_t>(nre); ++u) {
    mean[u] = r.S1[u] / static_cast<float>(m);
    // Rounding can make the variance of a nearly constant parameter slightly negative; the
    // absolute value keeps the square root defined.
    sigma[u] = std::sqrt(std::fabs(r.S2[u] / static_cast<float>(m) - mean[u] * mean[u]));
    step += r.V[u];
  }
  step /= static_cast<float>(nre);
  Write_Temperature_Report(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, r, nt, acc, step, mean_c, mean_dc, cp, mean, sigma);
  for (std::int32_t i = 1; i <= nre; ++i) {
    const std::int32_t c = run.Lsq.ILI(i);
    if (c < run.Lsq.VALX.Extent(0)) run.Lsq.VALX(c) = mean[static_cast<std::size_t>(i - 1)];
    if (c < run.Lsq.SVALX.Extent(0)) run.Lsq.SVALX(c) = sigma[static_cast<std::size_t>(i - 1)];
  }
  if (run.Model.Pattern_Data_Set(r.Pattern).Items.Ls2 == Cycle_Output::Plot) {
    float c = 0.0f;
    // This extra evaluation only fills the plotting arrays, so it has to precede the hook. Its
    // cost is dropped: neither r.C nor the count of evaluations changes.
    Evaluate(run, r, c, true);
    CYCLE_HOOK(nt);
  }
  // The annealing of the phase ends when the percentage of accepted trials is at or below Accept.
  // For NAlgor 0 and 1 the same number also serves as the lower bound of the mean step; other
  // algorithms keep their steps unchanged.
  bool stop = acc - it.Accept <= 0.0f;
  if (!stop && (it.NAlgor == 0 || it.NAlgor == 1)) {
    if (step < it.Accept) {
      stop = true;
    } else {
      for (std::int32_t i = 1; i <= nre; ++i) {
        const auto u = static_cast<std::size_t>(i - 1);
        const float ratio = static_cast<float>(r.Accepted[u]) / static_cast<float>(m);
        // The aim is an acceptance between 0.4 and 0.6, where the step stays as it is. With the
        // constant at 2, a ratio of 0.8 doubles the step and 1.0 triples it, while 0.2 halves it
        // and 0 divides it by three.
        if (ratio > 0.6f) r.V[u] *= 1.0f + r.Corana[u] * (ratio - 0.6f) / 0.4f;
        else if (ratio < 0.4f) r.V[u] /= 1.0f + r.Corana[u] * (0.4f - ratio) / 0.4f;
        // A step wider than the interval gains nothing for a clamped parameter and would break the
        // single wrap of a periodic one.
        r.V[u] = std::min(r.V[u], Upper(run.Lsq, i) - Lower(run.Lsq, i));
      }
    }
  }
  if (!stop) Normalise_Domains(run.Model, r.Phase);
  // The counts belong to one temperature, so they are cleared only after the step adjustment has
  // used them.
  std::fill(r.Accepted.begin(), r.Accepted.end(), 0);
  return stop;
}

void Anneal_Phase(Run_Type& run, Phase_Run_Type& r) {
  Model_Type& model = run.Model;
  Reflections_Type& reflections = run.Reflections;
  Annealing_State_Type& a = run.Rigid_Bodies.Annealing;
  // The reader holds the rigid-body angles in radians: their limits and steps follow.
  if (Model_Of(model.Phase_Data_Set(r.Phase).Items.Jbt) == Phase_Kind::Rigid_Body)
    Rigid_Body_Limits_To_Radians(run.Limits, run.Model, run.Lsq, r.Offset, r.Nat);
  Write_Phase_Headers(run.Model, run.Lsq, r);
  // This has to come before the first evaluation, which needs the range, the observed sum and the
  // scattering table set here.
  Prepare_Phase(run.Limits, run.Model, run.Patterns, run.Reflections, run.Lsq, run.Messages, run.Structure_Factors, run.Main, r);
  Reset_Kept_List(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, KEPT_EMPTY_ANNEALING);
  Initial_Configuration(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, r);
  run.Cycle.CURRENT_CYCLE = 1;
  Evaluate(run, r, r.C);
  r.C_Best = r.C;
  // The starting configuration enters the kept list before any move, so a search that never
  // improves on it still has a configuration to restore.
  STORE_BEST_CONFIG(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, r.Pattern, 1, 1, r.Phase, r.Offset, r.Nat, r.C, 0);
  Write_Start_Report(run.Model, run.Lsq, run.Messages, r);
  const Run_Items_Type& it = model.RUN_ITEMS;
  r.T = it.T_ini / it.Anneal;
  // The first evaluation is not counted, so the number in the reports is that of the trial moves
  // alone.
  r.Evaluations = 0;
  for (std::int32_t nt = 1; nt <= it.NumTemps; ++nt)
    if (Temperature(run, r, nt)) break;
  // The phase ends at its best configuration, costed over all its reflections.
  if (Kept_Ranks(run.Model, run.Messages, run.Rigid_Bodies) >= 1) RESTORE_BEST_CONFIG(run.Model, run.Lsq, r.Pattern, r.Phase, r.Offset, r.Nat);
  ++run.Cycle.CURRENT_CYCLE;
  // The range is asked for again because r.Lowest may cover only the Num_Ref annealed reflections.
  // This last cost runs down to range.First and is scaled by SumF2 instead of r.Obs_Sum, so it can
  // differ from the cost listed for the same configuration.
  const intensity_detail::Phase_Range_Type range = intensity_detail::Phase_Range(run.Limits, run.Reflections, r.Pattern, r.Phase);
  float c = 0.0f;
  CALC_COST(run, r.Pattern, r.Phase, r.Offset, r.Highest, range.First, reflections.INT_FILE_DATA(r.Phase, r.Pattern).SumF2, c);
  r.C = c;
  run.Cycle.RBRAGG_CURRENT(r.Phase, r.Pattern) = c;
  Write_Best_Configurations(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, r);
  if (Is_Negative(model.Phase_Data_Set(r.Phase).Items.Jbt))
    LIST_MAG_FOURIER_COEFF(run.Model, run.Codes, run.Lsq, run.Structure_Factors, r.Pattern, r.Phase, r.Offset);
  (void)a;
}

}  // namespace

std::vector<std::string> SA_Block_Lines(const Model_Type& model, const Lsq_Work_Type& lsq, const std::vector<std::vector<float>>& rows) {
  std::vector<std::string> lines;
  const std::int32_t nre = Entries(model, lsq);
  // Entries are printed eight to a block: 10 entries make one block of 8 and one of 2, and with
  // three rows of values each block takes five lines.
  for (std::int32_t b = 0; b * 8 < nre; ++b) {
    std::vector<std::string> names;
    std::vector<std::int32_t> numbers;
    for (std::int32_t i = 8 * b + 1; i <= std::min(8 * b + 8, nre); ++i) {
      names.push_back(Name_Field(lsq, i));
      numbers.push_back(lsq.ILI(i));
    }
    lines.push_back(orvl::Fortran_Write("(2x,8(1x,a8))", names));
    lines.push_back(orvl::Fortran_Write("(2x,8i9)", numbers));
    for (const std::vector<float>& row : rows) {
      std::vector<float> v;
      // A row shorter than the number of entries is filled up with zeros, so the columns stay
      // under their names.
      for (std::int32_t i = 8 * b + 1; i <= std::min(8 * b + 8, nre); ++i)
        v.push_back(static_cast<std::size_t>(i) <= row.size() ? row[static_cast<std::size_t>(i - 1)] : 0.0f);
      lines.push_back(orvl::Fortran_Write("(2x,8f9.4)", v));
    }
  }
  return lines;
}

void Fill_SA_Scattering_Table(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                              Lsq_Work_Type& lsq, const Structure_Factors_State_Type& structure_factors,
                              Main_State_Type& main_state, std::int32_t pattern, std::int32_t phase,
                              std::int32_t offset, std::int32_t highest, std::int32_t lowest) {
  // The atom count is cut so that offset + j cannot pass NATS, whatever NATM holds.
  const std::int32_t K = pattern, nat = std::clamp(model.NATM(phase), 0, NATS - std::clamp(offset, 0, NATS));
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(phase, K).Items;
  const Species_Slots_Type& sl = structure_factors.SPECIES_SLOTS(K);
  const std::int32_t nsc = model.Pattern_Data_Set(K).Items.Nsc;
  const intensity_detail::Metric_Type g = intensity_detail::Phase_Metric(model, K, phase);
  for (std::int32_t r = highest; r >= lowest; --r) {
    const intensity_detail::Reflection_Geometry_Type x = intensity_detail::Reflection_Geometry(model, reflections, K, r, phase, g);
    const float s2 = x.S2;
    // In time-of-flight data the wavelength differs from one reflection to the next, so it is read
    // from the reflection; other data share the wavelength of the phase and pattern.
    const float lambda = pp.Jtyp == Data_Job::Neutrons_Tof ? reflections.REFS(r, Refl_Col::Wavelength, K) : pp.Lambda;
    // CALC_COST repeats this call for single-crystal data only, so for all other data it is made
    // here, once per reflection, and not again at each trial.
    EXTINCTION_CORR(model, reflections, lsq, main_state, K, r, phase, x.H, s2, lambda);
    for (std::int32_t j = 1; j <= nat; ++j) {
      const std::int32_t atom = offset + j;
      // Rows run downwards from the highest reflection, with its atoms side by side: for highest =
      // 100 and 5 atoms, atom 3 of reflection 98 is row 2 * 5 + 3 = 13. CALC_COST passes its own
      // first reflection as the origin, so it must equal this highest.
      const std::int64_t row = static_cast<std::int64_t>(highest - r) * nat + j;
      if (row < 1 || row > patterns.VAR.Extent(0)) continue;
      const std::int32_t c = model.Atom_Pattern_Items(atom, 1, K).I;
      float f = 0.0f;
      if (c >= 1 && c <= N_SPE) {
        // A negative Nsc gives the number of species that may use a table. A species beyond that
        // number, or one whose table is empty, takes the analytic factor instead.
        if (nsc < 0 && c <= -nsc && sl.Tab_N(c) > 0) {
          INTERP_FF_TABLE(structure_factors, K, 2000.0f * std::sqrt(s2), c, f);
          f += sl.Fp(c);
          // Electron data need the X-ray factor converted by a formula of the Mott-Bethe form, the
          // difference divided by s2. The conversion replaces f, so Fp has to be added before it.
          if (Is_Electron_Job(pp.Jtyp)) f = 0.023934f * (sl.Coef(c)[10] - f) / s2;
        } else {
          f = sf_detail::Analytic_Factor(sl, c, s2, pp.Jtyp);
        }
      }
      // Column 1 is written even when the atom has no valid species, so a zero replaces whatever
      // an earlier use left in the row. Column 2 is left alone for atoms without a magnetic
      // species.
      patterns.VAR(row, 1) = f;
      const std::int32_t m = std::abs(model.Atom_Pattern_Items(atom, 2, K).I);
      if (m < 1 || m > N_SPE) continue;
      float fm = 0.0f;
      if (nsc < 0 && m <= -nsc) {
        INTERP_FF_TABLE(structure_factors, K, 2000.0f * std::sqrt(s2), m, fm);
      } else {
        const auto& q = sl.Coef(m);
        // The analytic magnetic factor is a sum of three Gaussians in s2 plus a constant.
        fm = q[0] * std::exp(-q[1] * s2) + q[2] * std::exp(-q[3] * s2) + q[4] * std::exp(-q[5] * s2) + q[6];
      }
      patterns.VAR(row, 2) = fm;
    }
  }
}

void SIMULATED_ANNEALING(Run_Type& run, std::int32_t pattern, std::int32_t nre) {
  Model_Type& model = run.Model;
  Reflections_Type& reflections = run.Reflections;
  Lsq_Work_Type& lsq = run.Lsq;
  Annealing_State_Type& a = run.Rigid_Bodies.Annealing;
  // A pattern number out of range falls back to the first pattern without a message.
  if (pattern < 1 || pattern > NPATT) pattern = 1;
  Check_Settings(run.Model, run.Lsq, run.Messages, nre);
  // The generator is seeded once for the run, so the phases share one random sequence and the
  // moves of a phase depend on the phases annealed before it.
  SET_RANDOM_SEED(model.RUN_ITEMS.Seed_Random);
  const bool grouped = Has_Profile_Intensity_File(model.Pattern_Data_Set(pattern).Items.Ipr);
  a.Cost_Label = grouped ? "<Rp-Factor(y)> " : "<R-factor(F2)> ";
  Open_Run_Files({run.Model, run.Main, run.Messages, pattern, 0});
  std::int32_t offset = 0;
  std::vector<float> steps;
  for (std::int32_t ph = 1; ph <= std::clamp(model.NPHASE, 0, NPHT); ++ph) {
    const std::int32_t nat = std::clamp(model.NATM(ph), 0, NATS - offset);
    if (reflections.INT_FILE_DATA(ph, pattern).Itypdata == 2) a.Cost_Label = "<R-factor(Flip)>";
    // This test comes last because CALC_COST returns a reduced chi-square whenever Accept_Negative
    // is set, whatever the kind of data.
    if (model.RUN_ITEMS.Accept_Negative) a.Cost_Label = "<Chi-squared>  ";
    if (Is_Integrated_List(model.Phase_Pattern_Data(ph, pattern).Items.Irf)) {
      Phase_Run_Type r;
      r.Pattern = pattern;
      r.Phase = ph;
      r.Offset = offset;
      r.Nat = nat;
      Anneal_Phase(run, r);
      // Only the steps outlive the phase's working state; the next annealed phase replaces them.
      steps = r.V;
    }
    // The offset advances for skipped phases too, since their atoms occupy places in the shared
    // arrays.
    offset += nat;
    // An interrupted annealing ends with the phase it was in.
    if (Interrupt_Signal() != 0) break;
  }
  // The store keeps the final steps of the last annealed phase; each phase started from
  // the steps of the control file.
  for (std::size_t i = 0; i < steps.size(); ++i) lsq.DVX(static_cast<std::int32_t>(i + 1)) = steps[i];
  Close_Run_Files(run.Messages);
  WRITE_CONFIGS(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, run.Main, pattern);
  // The group values listed are those left by the final evaluation in Anneal_Phase, made after the
  // best configuration was restored.
  if (grouped) List_Group_Profile(run.Read);
}

}  // namespace ks
