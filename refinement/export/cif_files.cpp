// cif_files.cpp
// The line writer, the value texts and the structural block shared by the CIF writers.
#include "refinement/export/cif_files.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/messages/messages.hpp"

namespace ks::cif_export {
namespace {

// Turns the refined model into CIF text: checked records at the bottom, value(sigma) texts above
// them, and on top the symmetry, cell and atom-site blocks of one phase. Open_Cif_File hands out
// the file record, the block writers send their text through Line, and the first failure clears Ok
// by way of Report, which also fills the run's export error state. Values are taken from the
// model; their deviations come from Slot_Estimate, from the cell sigmas of the last cycle or, for
// symmetry-mode phases, from the mode amplitudes. Phases and atoms count from 1, and the atoms of
// a phase follow directly on those of the phases before it.
constexpr std::size_t Value_Text_Length = 40;
constexpr std::size_t Max_Block_Name = 75;

/// Sets the writers' error state once per file with `what` and the file's name.
void Report(Messages_Type& messages, Export_State_Type& export_state, Cif_File_Type& f, std::string_view what) {
  // Ok doubles as the mark that a failure was already reported: a close that fails after a failed
  // write adds no second message, and the first reason stays in Export_Error_Text.
  if (!f.Ok) return;
  f.Ok = false;
  export_state.Export_Error = true;
  export_state.Export_Error_Text = orvl::Message_Within(" => " + std::string(what) + f.Name + Unit_Failure_Reason_Text(), 150);
  WRITE_MESSAGE(messages, export_state.Export_Error_Text);
}


/// Value and standard deviation of cell parameter k (1..6) of the phase in the pattern: the
/// phase's own cell as the last cycle left it, with its deviation when the parameter is
/// refined and the pattern is refined data. Neither is read from the parameter: one that
/// the cells of several phases share records only one of them.
std::pair<float, float> Cell_Value(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, std::int32_t phase,
                                   std::int32_t k, std::int32_t pattern, bool follow_number) {
  // The six cell parameters sit in consecutive slots, so k = 1 reads slot Cell and k = 6 reads
  // Cell + 5.
  const auto& slot = model.PHASE_PARAMS(phase, Phase_Slot::Cell + k - 1, pattern);
  const auto& cell = model.Phase_Pattern_Data(phase, pattern).Pattern_Cell;
  // The test is on the first cell length whatever k is, so all six values come from the same
  // source: the pattern's cell once it is filled, else the slots.
  const float v = cell[0] > 0.0f ? cell[static_cast<std::size_t>(k - 1)] : slot.Value;
  if (follow_number && Is_Measured(model.Pattern_Data_Set(pattern).Items.Job))
    return {v, Cell_Sigma(model, cycle_setup, phase, k, pattern)};
  return {v, 0.0f};
}

/// The six betas of atom g turned into U, with their standard deviations.
void Aniso_U(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq, std::int32_t phase,
             std::int32_t g, orvl::Tensor_Six& u, orvl::Tensor_Six& s) {
  orvl::Tensor_Six beta{}, sigma{};
  // The six beta slots must stay consecutive from Beta11 and in the order Beta_To_U expects.
  for (std::int32_t k = 0; k < 6; ++k) {
    const Estimate_Type b = Slot_Estimate(model, codes, lsq, model.ATOM_PARAMS(g, Atom_Slot::Beta11 + k));
    beta[static_cast<std::size_t>(k)] = b.Value;
    sigma[static_cast<std::size_t>(k)] = b.Sigma;
  }
  // This is the cell of the phase itself, not the per-pattern cell that Cell_Value reads, so U
  // does not depend on the pattern being written.
  const orvl::Cell_Type& cell = model.Phase_Data_Set(phase).Cell;
  u = orvl::Beta_To_U(beta, cell);
  s = orvl::Beta_To_U(sigma, cell);
}

// This test and the next divide kinds 0 to 5 between them without overlap; Write_Atom_Loops picks
// the source of U and the adp type by them.
bool Anisotropic_Kind(std::int32_t kind) { return kind == 2 || kind == 3 || kind == 5; }
bool Isotropic_Kind(std::int32_t kind) { return kind == 0 || kind == 1 || kind == 4; }

/// The factor m / M / occupancy scale that turns a stored occupancy into a site occupancy;
/// a missing multiplicity or scale counts as 1, so that no value becomes infinite.
float Occupancy_Divisor(const Model_Type& model, std::int32_t phase, std::int32_t g) {
  const std::int32_t m = model.Atom_Data_Set(g).Items.Site_Mult;
  const std::int32_t general = model.Phase_Data_Set(phase).Space_Group.Multiplicity;
  // The cast comes before the division because an integer quotient would be 0 for special
  // positions. With m = 4 and M = 8 the share is 0.5, so a stored occupancy of 0.5 at scale 1
  // becomes 0.5 / 0.5 = 1.
  const float share = (m >= 1 && general >= 1) ? static_cast<float>(m) / static_cast<float>(general) : 1.0f;
  const float scale = model.Phase_Data_Set(phase).Items.Occ_Ref;
  return share * ((std::isfinite(scale) && scale != 0.0f) ? scale : 1.0f);
}

/// Standard deviation of a parameter of an amplitude-driven phase: the square root of the
/// sum of (factor x sigma of amplitude)^2 over the lines `factor` gives a value for.
template <class Lines, class Factor>
float Mode_Sigma(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                 const Phase_Data_Type& ph, std::int32_t phase, const Lines& lines, std::int32_t offset, Factor factor) {
  // Adding squares treats the amplitudes as uncorrelated. Factors 0.3 and 0.4 with amplitude
  // sigmas of 0.01 give sqrt(0.003^2 + 0.004^2) = 0.005.
  double sum = 0.0;
  for (const auto& line : lines) {
    // Lines number their amplitudes within their own group; the offset moves that number into the
    // phase's common count, so offset 8 and Nm 1 mean amplitude 9.
    const std::int32_t k = offset + line.Nm;
    // A number outside the table is passed over before it can be used as an index; on the next
    // line an amplitude whose entry is 0 is passed over as well.
    if (k < 1 || k > static_cast<std::int32_t>(ph.Mode_Amp_Number.size())) continue;
    if (ph.Mode_Amp_Number[static_cast<std::size_t>(k - 1)] == 0) continue;
    const auto f = factor(line);
    // An empty factor means the line belongs to another atom and adds nothing to the sum.
    if (!f) continue;
    const double t = static_cast<double>(*f) * Amplitude_Sigma(model, codes, lsq, phase, k);
    sum += t * t;
  }
  return static_cast<float>(std::sqrt(sum));
}

// Padding both labels to 6 characters makes trailing blanks irrelevant, so a label stored as three
// characters matches the same label stored blank-filled.
bool Same_Label(const std::string& a, const std::string& b) { return orvl::Pad_Text(a, 6) == orvl::Pad_Text(b, 6); }

}  // namespace

// ----------------------------------------------------------------------------
// Line writer
// ----------------------------------------------------------------------------

void Cif_File_Type::Line(std::string_view text) {
  // Callers can write a whole block without testing for errors, because every call after a failure
  // ends here. A default-built record has Ok false and also ends here, before its null Run could
  // be used.
  if (!Ok) return;
  if (orvl::Write_Record(Unit, text) != orvl::Iostat_OK) Report(Run->Messages, Run->Export, *this, "Error writing file: ");
}

void Cif_File_Type::Lines(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) Line(t);
}

void Cif_File_Type::Rule() { Line("#" + std::string(77, '=')); }

// The question mark lands in column 38 for names of up to 36 characters. A longer name still gets
// one blank before it: 40 characters are padded to 41.
void Cif_File_Type::Q38(std::string_view name) { Line(orvl::Pad_Text(name, std::max<std::size_t>(37, name.size() + 1)) + "?"); }

namespace {
/// The name left-justified in 34 characters (and at least one blank), then "?".
std::string Unknown_Item(std::string_view name) {
  return orvl::Pad_Text(name, std::max<std::size_t>(34, name.size() + 1)) + "?";
}
}  // namespace

void Cif_File_Type::Q35(std::string_view name) { Line(Unknown_Item(name)); }

std::string Distance_Item(std::string_view from, std::string_view to) {
  // The prefix has 15 characters, so "src" and "spec" make a name of 23, padded to 34 with the
  // question mark in column 35.
  return Unknown_Item("_pd_instr_dist_" + std::string(from) + "/" + std::string(to));
}

void Cif_File_Type::Text_Field(std::string_view name) {
  Line(name);
  // CIF takes a semicolon in the first column as the start and the end of a text field, so neither
  // line may be indented.
  Line("; ?");
  Line(";");
}

void Cif_File_Type::Item(std::string_view key, std::string_view value) {
  // Nothing is put between key and value, so the key must bring its own trailing blanks. A key of
  // 38 characters shares the line with a value of up to 94; one character more moves the value to
  // the next line, where CIF still reads it as belonging to the key.
  if (key.size() + value.size() <= Max_Cif_Line) {
    Line(std::string(key) + std::string(value));
    return;
  }
  Line(orvl::Trim_Text(key));
  Line(value);
}

void Cif_File_Type::Row(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& p : fields) {
    // The check for an empty line keeps a first field that is itself too long from causing an
    // empty record. Breaking a row is harmless because CIF counts the values of a loop, not its
    // lines. Each field has to carry its own separating blank.
    if (!line.empty() && line.size() + p.size() > Max_Cif_Line) {
      Line(line);
      line.clear();
    }
    line += p;
  }
  if (!line.empty()) Line(line);
}

Cif_File_Type Open_Cif_File(Run_Type& run, const std::string& name, bool append) {
  Cif_File_Type f;
  f.Run = &run;
  f.Name = name;
  f.Ok = true;
  // A unit that already holds this file is closed first and then used again, so this call does not
  // connect one file through two units.
  int unit = orvl::Unit_Of_File(name);
  if (unit >= 0)
    orvl::Close_Unit(unit);
  else
    unit = orvl::Unit_Is_Connected(Cif_Unit) ? orvl::Find_Free_Unit_Number() : Cif_Unit;
  f.Unit = unit;
  // Appending must not use Replace, which would discard the content that is to be continued.
  const auto status = append ? orvl::Unit_Status::Unknown : orvl::Unit_Status::Replace;
  const auto position = append ? orvl::Unit_Position::Append : orvl::Unit_Position::Rewind;
  // A negative unit is tested first, so the open is not tried without a unit. Both cases give the
  // same message and return a record whose Ok is false, to which a caller may still write without
  // effect.
  if (unit < 0 || orvl::Open_Unit(unit, name, status, orvl::Unit_Action::Write, position) != orvl::Iostat_OK)
    Report(run.Messages, run.Export, f, "Error opening file: ");
  return f;
}

void Close_Cif_File(Messages_Type& messages, Export_State_Type& export_state, Cif_File_Type& file) {
  // The connection is tested and not Ok, so a file whose write failed is still closed. Closing a
  // second time does nothing as long as the unit has not been connected again.
  if (file.Unit < 0 || !orvl::Unit_Is_Connected(file.Unit)) return;
  if (orvl::Close_Unit(file.Unit) != orvl::Iostat_OK) Report(messages, export_state, file, "Error writing file: ");
}

void Flush_Cif_File(Messages_Type& messages, Export_State_Type& export_state, Cif_File_Type& file) {
  if (file.Ok && orvl::Flush_Unit(file.Unit) != orvl::Iostat_OK) Report(messages, export_state, file, "Error writing file: ");
}

// ----------------------------------------------------------------------------
// Values
// ----------------------------------------------------------------------------

std::string Value_Text(float value, float sigma) {
  std::string text;
  // A NaN sigma fails the comparison and an infinite one the second test, so SetNum_Std is handed
  // a finite sigma of 0 or more.
  orvl::SetNum_Std(value, (sigma > 0.0f && std::isfinite(sigma)) ? sigma : 0.0f, text, Value_Text_Length);
  return orvl::Trim_Text(text);
}

float Amplitude_Sigma(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                      std::int32_t phase, std::int32_t k) {
  // Amplitude k lives in slot Further + k. Numbers below 1 or past the last slot MPAR give 0
  // instead of a read outside the phase's parameters.
  if (k < 1 || Phase_Slot::Further + k > MPAR) return 0.0f;
  // The last index is fixed at 1: amplitude deviations are read from the slots of pattern 1,
  // whichever pattern is being written.
  return Slot_Estimate(model, codes, lsq, model.PHASE_PARAMS(phase, Phase_Slot::Further + k, 1)).Sigma;
}

std::int32_t Atoms_Before(Model_Type& model, std::int32_t phase) {
  std::int32_t n = 0;
  // Negative counts are taken as 0. With 3 and 5 atoms in phases 1 and 2, phase 3 gets 8, and
  // Write_Atom_Loops starts it at atom 9.
  for (std::int32_t k = 1; k < phase; ++k) n += std::max(model.NATM(k), 0);
  return n;
}

std::string Data_Line(const Model_Type& model, std::int32_t phase) {
  const std::string name = orvl::Adjust_Left(model.Phase_Data_Set(phase).Name);
  // Leading blanks are gone by now, so the word is empty only for a blank name. Without a blank in
  // the name, find returns npos and substr takes all of it: "Iron oxide" gives "Iron", "Iron"
  // stays as it is.
  std::string word = name.substr(0, name.find(' '));
  if (word.empty()) word = "phase_" + std::to_string(phase);
  // CIF allows block names of at most 75 characters.
  return "data_" + word.substr(0, Max_Block_Name);
}

std::string Type_Symbol(const Model_Type& model, std::int32_t phase, std::int32_t g) {
  const auto& atom = model.Atom_Data_Set(g);
  const std::string species = orvl::Pad_Text(atom.Typ, 4);
  const std::string head = orvl::Upper_Case(species.substr(0, 4));
  std::string symbol = species;
  static constexpr std::array<std::string_view, 7> objects = {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT", "MPOL"};
  // These type codes name no element, so the first two characters of the label are used and a
  // digit in second place is blanked: label "C12" gives "C1" and then "C".
  if (std::find(objects.begin(), objects.end(), head) != objects.end()) {
    symbol = orvl::Pad_Text(atom.Label, 2).substr(0, 2);
    if (std::isdigit(static_cast<unsigned char>(symbol[1]))) symbol[1] = ' ';
  }
  const auto& it = model.Phase_Data_Set(phase).Items;
  const std::int32_t kind = atom.Items.N_t;
  // For magnetic phases, kinds 1 and 3 skip the first character of the species, so "MFE3" gives
  // "FE" and finally "Fe". This step comes second and therefore overrides a symbol taken from the
  // label.
  if ((Model_Of(it.Jbt) == Phase_Kind::Crystal_Magnetic || it.Magnetic_Group != 0) && (kind == 1 || kind == 3)) {
    symbol = species.substr(1, 2);
    if (std::isdigit(static_cast<unsigned char>(symbol[1]))) symbol[1] = ' ';
  }
  // The padding guarantees that both characters recased below exist. Anything after them is kept,
  // so "FE3+" becomes "Fe3+".
  symbol = orvl::Pad_Text(symbol, 6);
  symbol[0] = orvl::Upper_Char(symbol[0]);
  symbol[1] = orvl::Lower_Char(symbol[1]);
  return symbol;
}

// ----------------------------------------------------------------------------
// Structural block
// ----------------------------------------------------------------------------

float Cell_Sigma(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, std::int32_t phase, std::int32_t k,
                 std::int32_t pattern) {
  return model.PHASE_PARAMS(phase, Phase_Slot::Cell + k - 1, pattern).Number != 0
             ? cycle_setup.CELL_SIGMA(phase, pattern)[static_cast<std::size_t>(k - 1)]
             : 0.0f;
}

std::array<std::pair<float, float>, 6> Cell_Values(const Model_Type& model, const Cycle_Setup_Type& cycle_setup,
                                                   std::int32_t phase, std::int32_t pattern) {
  // In hexagonal axes only a and c are asked for a deviation of their own; the angles get 0.
  const bool hexagonal = Has_Hexagonal_Axes(model.Phase_Data_Set(phase).Items.Laue);
  std::array<std::pair<float, float>, 6> v;
  for (std::int32_t k = 1; k <= 6; ++k)
    v[static_cast<std::size_t>(k - 1)] = Cell_Value(model, cycle_setup, phase, k, pattern, !hexagonal || k == 1 || k == 3);
  // The copy has to follow the loop, which also fills entry 1 from b's own data. Value and sigma
  // are both copied, so a and b print alike.
  if (hexagonal) v[1] = v[0];
  return v;
}

float Position_Sigma(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                     std::int32_t phase, std::int32_t g, std::int32_t slot, bool mode_sigmas) {
  const Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  const auto& atom = model.Atom_Data_Set(g);
  if (!(mode_sigmas && Model_Of(ph.Items.Jbt) == Phase_Kind::Symmetry_Modes))
    return Slot_Estimate(model, codes, lsq, model.ATOM_PARAMS(g, slot)).Sigma;
  // Displacive amplitudes are numbered first, hence offset 0. A line with Vx 0.5 and Coeff 0.2 has
  // the factor 0.1, so an amplitude sigma of 0.01 adds 0.001 to x.
  return Mode_Sigma(model, codes, lsq, ph, phase, ph.V_MODES, 0, [&](const V_Mode_Line_Type& l) -> std::optional<float> {
    if (!Same_Label(l.Atm, atom.Label)) return std::nullopt;
    // A slot other than X and Y is read as z, so callers must pass one of the three coordinate
    // slots.
    return (slot == Atom_Slot::X ? l.Vx : slot == Atom_Slot::Y ? l.Vy : l.Vz) * l.Coeff;
  });
}

std::pair<float, float> Site_Occupancy(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                                       std::int32_t phase, std::int32_t g, bool mode_sigmas) {
  const Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  const auto& atom = model.Atom_Data_Set(g);
  const Estimate_Type occ = Slot_Estimate(model, codes, lsq, model.ATOM_PARAMS(g, Atom_Slot::Occ));
  const float divisor = Occupancy_Divisor(model, phase, g);
  float sigma = occ.Sigma / divisor;
  if (mode_sigmas && Model_Of(ph.Items.Jbt) == Phase_Kind::Symmetry_Modes && ph.Occ_Mode_Flag) {
    // occupational amplitudes are numbered after the displacive and magnetic ones
    const std::int32_t offset = std::max(ph.Items.N_Modes, 0) + std::max(ph.Items.N_Mag_Modes, 0);
    // With 6 displacive and 2 magnetic modes the first occupational line means amplitude 9. The
    // result replaces the slot's sigma and is divided like the value, so both stay on the
    // site-occupancy scale.
    sigma = Mode_Sigma(model, codes, lsq, ph, phase, ph.O_MODES, offset,
                       [&](const O_Mode_Line_Type& l) -> std::optional<float> {
                         if (!Same_Label(l.Atm, atom.Label)) return std::nullopt;
                         return l.Coeff;
                       }) /
            divisor;
  }
  return {occ.Value / divisor, sigma};
}

std::pair<float, float> Isotropic_U(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                                    std::int32_t g, float overall_b) {
  const auto& b = model.ATOM_PARAMS(g, Atom_Slot::Biso);
  // A refined B is the atom's own, without the overall B; a fixed one has it added.
  if (b.Number != 0) {
    const Estimate_Type e = Slot_Estimate(model, codes, lsq, b);
    return {static_cast<float>(e.Value / Eight_Pi2), static_cast<float>(e.Sigma / Eight_Pi2)};
  }
  // The sum is formed in double before scaling: B = 0.50 with an overall B of 0.29 gives 0.79 /
  // 78.957 = 0.0100. The zero deviation makes Value_Text print the value alone.
  return {static_cast<float>((static_cast<double>(b.Value) + overall_b) / Eight_Pi2), 0.0f};
}

std::pair<float, float> Equivalent_U(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                                     std::int32_t phase, std::int32_t g) {
  orvl::Tensor_Six u{}, s{};
  Aniso_U(model, codes, lsq, phase, g, u, s);
  return {(u[0] + u[1] + u[2]) / 3.0f, (s[0] + s[1] + s[2]) / 3.0f};
}

std::array<std::pair<float, float>, 6> Anisotropic_U(const Model_Type& model, const Codes_State_Type& codes,
                                                     const Lsq_Work_Type& lsq, std::int32_t phase, std::int32_t g) {
  orvl::Tensor_Six u{}, s{};
  Aniso_U(model, codes, lsq, phase, g, u, s);
  std::array<std::pair<float, float>, 6> r;
  // Write_Atom_Loops prints these entries in array order under fixed headings, so the order must
  // remain 11, 22, 33, 12, 13, 23.
  for (std::size_t k = 0; k < 6; ++k) r[k] = {u[k], s[k]};
  return r;
}

void Write_Symmetry_And_Cell(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, Cif_File_Type& f,
                             std::int32_t phase, std::int32_t pattern) {
  const auto& ph = model.Phase_Data_Set(phase);
  const orvl::Space_Group_Type& g = ph.Space_Group;
  f.Item("_symmetry_cell_setting                ", orvl::Trim_Text(g.Crystal_System));
  // The quotes keep a symbol with blanks, such as P n m a, a single CIF value.
  f.Item("_symmetry_space_group_name_H-M       ", "'" + orvl::Trim_Text(g.HM_Symbol) + "'");
  f.Item("_symmetry_space_group_name_Hall      ", "'" + orvl::Trim_Text(g.Hall_Symbol) + "'");
  f.Blank();
  f.Line("loop_");
  f.Line("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // The smaller of the two counts is used, so a multiplicity larger than the list of operator
  // texts does not read past its end.
  const std::int32_t n = std::min<std::int32_t>(g.Multiplicity, static_cast<std::int32_t>(g.Op_Texts.size()));
  for (std::int32_t k = 0; k < n; ++k) f.Line("'" + orvl::Trim_Text(g.Op_Texts[static_cast<std::size_t>(k)]) + "'");
  f.Blank();

  // The keys are matched to Cell_Values by index alone, and their trailing blanks are the
  // separator Item relies on.
  static constexpr std::array<std::string_view, 6> keys = {
      "_cell_length_a                       ", "_cell_length_b                       ",
      "_cell_length_c                       ", "_cell_angle_alpha                    ",
      "_cell_angle_beta                     ", "_cell_angle_gamma                    "};
  const auto values = Cell_Values(model, cycle_setup, phase, pattern);
  for (std::size_t k = 0; k < 6; ++k)
    f.Item(keys[k], orvl::Trim_Text(orvl::Adjust_Left(Value_Text(values[k].first, values[k].second))));
  // The second entry is used as a variance: 0.0004 gives a deviation of 0.02. The absolute value
  // keeps a slightly negative one from turning into NaN.
  const auto& vol = cycle_setup.CELL_VOL(phase, pattern);
  f.Item("_cell_volume                         ",
         orvl::Trim_Text(orvl::Adjust_Left(Value_Text(vol[0], std::sqrt(std::fabs(vol[1]))))));
  f.Line("_cell_formula_units_Z                ?");
  f.Line("_cell_measurement_temperature        ?");
  f.Line("_cell_special_details");
  f.Line("; ?");
  f.Line(";");
}

void Write_Atom_Loops(Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq, Cif_File_Type& f,
                      std::int32_t phase, std::int32_t pattern, const Atom_Loop_Options_Type& options) {
  const std::int32_t first = Atoms_Before(model, phase) + 1;
  // Starting at atom 9, a phase of 4 atoms ends at 12; one without atoms ends at 8, below its
  // start, and returns on the next line. The cap keeps the range within the atom table.
  const std::int32_t last = std::min(first + std::max(model.NATM(phase), 0) - 1, NATS);
  if (last < first) return;  // a loop without rows is not valid CIF
  f.Line("loop_");
  // A loop's values are matched to its headings by position, so the fields pushed into each row
  // below must keep this order.
  f.Lines({"    _atom_site_label", "    _atom_site_fract_x", "    _atom_site_fract_y", "    _atom_site_fract_z",
           "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy", "    _atom_site_adp_type",
           "    _atom_site_type_symbol"});
  const float bov = model.PHASE_PARAMS(phase, Phase_Slot::Bov, pattern).Value;
  const Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  const bool modes = options.Mode_Sigmas && Model_Of(ph.Items.Jbt) == Phase_Kind::Symmetry_Modes;
  bool aniso_rows = false;
  for (std::int32_t g = first; g <= last; ++g) {
    const auto& atom = model.Atom_Data_Set(g);
    const std::int32_t kind = atom.Items.N_t;
    std::vector<std::string> row{" " + orvl::Pad_Text(atom.Label, 6)};
    for (std::int32_t k = Atom_Slot::X; k <= Atom_Slot::Z; ++k)
      row.push_back(" " + Value_Text(model.ATOM_PARAMS(g, k).Value, Position_Sigma(model, codes, lsq, phase, g, k, modes)));
    std::string adp = ".";
    if (Isotropic_Kind(kind)) {
      const auto [u, s] = Isotropic_U(model, codes, lsq, g, options.Add_Overall_B ? bov : 0.0f);
      row.push_back(" " + Value_Text(u, s));
      adp = "Uiso";
    } else if (Anisotropic_Kind(kind)) {
      const auto [u, s] = Equivalent_U(model, codes, lsq, phase, g);
      row.push_back(" " + Value_Text(u, s));
      adp = "Uani";
      // Kind 5 gets an equivalent U in this loop but does not call for the anisotropic one, which
      // lists kinds 2 and 3 only.
      aniso_rows = aniso_rows || kind == 2 || kind == 3;
    }
    const auto [occupancy, occ_sigma] = Site_Occupancy(model, codes, lsq, phase, g, modes);
    row.push_back(" " + Value_Text(occupancy, occ_sigma));
    row.push_back(" " + adp);
    row.push_back(" " + Type_Symbol(model, phase, g));
    f.Row(row);
  }
  // The main loop is complete at this point; only the anisotropic loop is left out.
  if (model.Phase_Data_Set(phase).Items.ATOM_LINE_LEVEL == 0 || !aniso_rows) return;

  f.Blank();
  f.Line("loop_");
  f.Lines({"    _atom_site_aniso_label ", "    _atom_site_aniso_U_11  ", "    _atom_site_aniso_U_22  ",
           "    _atom_site_aniso_U_33  ", "    _atom_site_aniso_U_12  ", "    _atom_site_aniso_U_13  ",
           "    _atom_site_aniso_U_23  ", "    _atom_site_aniso_type_symbol"});
  for (std::int32_t g = first; g <= last; ++g) {
    const std::int32_t kind = model.Atom_Data_Set(g).Items.N_t;
    // This must select the same kinds that set aniso_rows above, or the headings could be written
    // without a row.
    if (kind != 2 && kind != 3) continue;
    std::vector<std::string> row{" " + orvl::Pad_Text(model.Atom_Data_Set(g).Label, 6)};
    for (const auto& [u, s] : Anisotropic_U(model, codes, lsq, phase, g)) row.push_back(" " + Value_Text(u, s));
    row.push_back("  " + Type_Symbol(model, phase, g));
    f.Row(row);
  }
}

void Write_Character_Set_Lines(Cif_File_Type& f) {
  f.Line("# The following lines are used to test the character set of files sent by     ");
  f.Line("# network email or other means. They are not part of the CIF data set.        ");
  f.Line("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
  // The escapes print as one double quote and one backslash; the text is meant to arrive
  // unchanged, so keep every character.
  f.Line("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

}  // namespace ks::cif_export
