// qkd_distances.cpp
// WRITE_QKD_DISTANCES: a refined phase handed to the library's crystal-structure tools. The
// phase is written as a QKD structure file with the instructions of the distance program,
// read back through the library's structure reader, and its distances and angles are
// listed in the .dis file, with the bond-geometry CIF and the restraints file that the
// control file can take. A phase whose bond-valence switch is on also gets the
// bond-valence sums, distortions and instability indices of its ions in the .dis file and
// a summary file beside it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/formats/structure_files.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/export/cif_files.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

/// The value(std) text of a value and its deviation, without its trailing blanks.
std::string Value_Text(float value, float sigma) {
  std::string t;
  orvl::SetNum_Std(value, std::fabs(sigma), t);
  return orvl::Trim_Text(t);
}

std::string Upper(std::string s) {
  for (auto& c : s) c = orvl::Upper_Char(c);
  return s;
}

void Fatal(Export_State_Type& export_state, const std::string& text) {
  export_state.Export_Error = true;
  export_state.Export_Error_Text = orvl::Message_Within(text, 150);
}

/// A line of the run's listing, when it is open.
void Listing(const std::string& line) {
  if (orvl::Unit_Is_Connected(Out_Unit)) (void)orvl::Write_Record(Out_Unit, line);
}

std::int32_t Atoms_Before(Model_Type& model, std::int32_t phase) {
  std::int32_t n = 0;
  for (std::int32_t k = 1; k < phase; ++k) n += model.NATM(k);
  return n;
}

/// Cell parameter k (1..6) of the phase in pattern 1 and its deviation, that of the phase's
/// own cell when the parameter is refined.
std::pair<float, float> Cell_Parameter(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, std::int32_t phase,
                                       std::int32_t k) {
  const auto& slot = model.PHASE_PARAMS(phase, Phase_Slot::Cell + k - 1, 1);
  const auto& own = model.Phase_Pattern_Data(phase, 1).Pattern_Cell;
  const auto& cell = model.Phase_Data_Set(phase).Cell;
  float v = own[0] > 0.0f ? own[static_cast<std::size_t>(k - 1)] : slot.Value;
  if (!(v > 0.0f)) v = k <= 3 ? cell.Cell_Len[static_cast<std::size_t>(k - 1)] : cell.Cell_Ang[static_cast<std::size_t>(k - 4)];
  return {v, cif_export::Cell_Sigma(model, cycle_setup, phase, k, 1)};
}

/// One atom line: label in columns 6-11, the species over columns 11-14, the five values
/// from columns 17, 31, 45, 59 and 73.
std::string Atom_Line(Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq, std::int32_t phase,
                      std::int32_t g, bool bvs) {
  std::string line = "Atom " + orvl::Pad_Text(model.Atom_Data_Set(g).Label, 6) + " ";
  line.replace(10, 2, orvl::Pad_Text(Bond_Valence_Species(model, phase, g, bvs), 4));
  const std::array<std::int32_t, 5> slots{Atom_Slot::X, Atom_Slot::Y, Atom_Slot::Z, Atom_Slot::Biso, Atom_Slot::Occ};
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const Estimate_Type e = Slot_Estimate(model, codes, lsq, model.ATOM_PARAMS(g, slots[s]));
    line = orvl::Pad_Text(line, 16 + 14 * s) + Value_Text(e.Value, e.Sigma);
  }
  return line;
}

/// Step 3: the QKD structure file of the phase.
bool Write_Structure_File(Model_Type& model, const Codes_State_Type& codes, const Cycle_Setup_Type& cycle_setup,
                          const Lsq_Work_Type& lsq, const Messages_Type& messages,
                          Export_State_Type& export_state, std::int32_t phase, const std::string& name, bool bvs) {
  const auto& d = model.Phase_Data_Set(phase);
  const auto& it = d.Items;
  std::vector<std::string> l;
  l.push_back("!");
  l.push_back("Title " + orvl::Trim_Text(" QKD-file generated from Kestrane for phase: " + d.Name));
  l.push_back("!");
  std::string cell = "Cell  ";
  for (std::int32_t k = 1; k <= 6; ++k) {
    const auto [v, sigma] = Cell_Parameter(model, cycle_setup, phase, k);
    cell += " " + Value_Text(v, sigma);
  }
  l.push_back(cell);
  l.push_back("!");
  const std::string symbol = orvl::Trim_Text(d.Space_Group_Symbol);
  if (symbol.empty() || Upper(symbol).find("UNKNOWN") != std::string::npos) {
    const auto& g = d.Space_Group;
    for (std::int32_t k = 0; k < std::min<std::int32_t>(g.Multiplicity, static_cast<std::int32_t>(g.Op_Texts.size())); ++k)
      l.push_back("Symm  " + orvl::Trim_Text(g.Op_Texts[static_cast<std::size_t>(k)]));
  } else {
    l.push_back("SpGR  " + symbol);
  }
  l.push_back("!");
  const std::int32_t nat = std::clamp(model.NATM(phase), 0, NATS);
  if (nat > 0) {
    l.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    const std::int32_t first = Atoms_Before(model, phase);
    for (std::int32_t g = first + 1; g <= std::min(first + nat, NATS); ++g) l.push_back(Atom_Line(model, codes, lsq, phase, g, bvs));
    l.push_back("!");
  }
  l.push_back("!   Valdrin instructions ");
  if (it.Jdi != Phase_Geometry::Bond_Valences) {
    l.push_back("DISTANCE ");
    l.push_back("RESTRAINTS ");
  }
  l.push_back(orvl::Fortran_Write("(A,2F8.4)", "DMAX ", it.Max_dst, it.Max_ang));
  l.push_back(orvl::Fortran_Write("(A,F8.4)", "TOL  ", it.Tolerance));

  const int unit = orvl::Find_Free_Unit_Number();
  if (unit < 0 || orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    Fatal(export_state, " Error opening the structure file: " + name + Unit_Failure_Reason_Text());
    return false;
  }
  for (const auto& s : l) (void)orvl::Write_Record(unit, s);
  Close_Output_Unit(messages, unit);
  return true;
}

void Banner(Model_Type& model, Messages_Type& messages, int unit, const orvl::File_Lines_Type& lines) {
  const auto w = [unit](std::string_view s) { (void)orvl::Write_Record(unit, s); };
  w("");
  w("");
  w("                      ==============================");
  w("                      ====== PROGRAM VALDRIN ======");
  w("                      ==============================");
  w("    ***********************************************************************");
  w("    * Distances, angles and Bond-Valence Sums from  *.qkd or *.cif files  *");
  w("    ***********************************************************************");
  w("            (Tamsen - Velduin, version: February 2010, bound to Kestrane )");
  w("");
  w("");
  w(" => Content of the Kestrane generated QKD file: ");
  w("");
  const std::int32_t n = std::min<std::int32_t>(lines.Line_Count, static_cast<std::int32_t>(lines.Text_Lines.size()));
  for (std::int32_t k = 0; k < n; ++k) w(orvl::Trim_Text("         " + lines.Text_Lines[static_cast<std::size_t>(k)]));
  w("");
  (void)orvl::Unit_Write(unit, "(A,I9,F10.3)", " => PARVAL (Numfile/Temperature): ", messages.SEQ_COUNT + 1,
                         model.Pattern_Data_Set(1).Items.TSAMP);
  w("");
}

/// Step 8: the bond-valence list of the atoms read back, its species with the phase's
/// tolerance and the pair tables; false with the module's error state set on a failure.
/// The occupancies of the control file carry the factor multiplicity / general
/// multiplicity: the chemical occupancies are taken relative to the first atom.
bool Bond_Valence_Setup(const orvl::Atom_Site_List_Type& atoms, const orvl::Space_Group_Type& group, float tolerance,
                        orvl::BVS_Atom_List_Type& bv) {
  orvl::Allocate_BVS_Atom_List(atoms.Atom_Count, bv);
  const std::size_t n = std::min(bv.Atom.size(), atoms.Atoms.size());
  std::copy_n(atoms.Atoms.begin(), n, bv.Atom.begin());
  return orvl::Species_List_From_Atoms(bv, group.Multiplicity, tolerance) && orvl::Set_Table_d0_b(bv);
}

void Write_Distances(Model_Type& model, const Codes_State_Type& codes, const Cycle_Setup_Type& cycle_setup,
                     const Lsq_Work_Type& lsq, Messages_Type& messages,
                     Export_State_Type& export_state, const Output_Place_Type& at) {
  const std::int32_t phase = at.Phase;
  const auto& d = model.Phase_Data_Set(phase);
  const auto& it = d.Items;
  const bool bvs = Computes_Bond_Valences(d);
  // The structure file, then the distances.
  const std::vector<std::string> files = Output_Names(Run_File_Code::Structure_Distances, at);
  if (files.size() != 2) return;
  const std::string base = Distance_File_Base(model, phase);
  const std::optional<std::string> restraints = Output_Name(Run_File_Code::Restraints, at);
  const std::string& qkd = files[0];

  if (Model_Of(it.Jbt) != Phase_Kind::Symmetry_Modes && !Write_Structure_File(model, codes, cycle_setup, lsq, messages, export_state, phase, qkd, bvs)) return;

  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
  orvl::File_Lines_Type lines;
  orvl::Readn_Set_Crystal_Structure(qkd, cell, group, atoms, "QKD", std::nullopt, nullptr, &lines);
  if (orvl::Formats_Error()) {
    const std::string text = orvl::Trim_Text(orvl::Formats_Error_Text());
    WRITE_MESSAGE(messages, text);
    Listing("");
    Listing(" => " + text);
    Listing(" => PROGRAM VALDRIN finished in error!");
    Listing("");
    return;
  }

  const std::string& dis_name = files[1];
  const int dis = orvl::Find_Free_Unit_Number();
  if (dis < 0 ||
      orvl::Open_Unit(dis, dis_name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    const std::string reason = Unit_Failure_Reason_Text();
    Listing(" => Error opening the file: " + base + ".dis," +
            " probably there are two instances of the program running simultaneuously");
    Listing(" => No calculation of distances/angles/BVS have been performed ");
    // The run has not written a result it was asked for: it fails, saying which and why.
    Fatal(export_state, " => Error opening the file: " + dis_name + reason);
    return;
  }
  int cif = -1;
  if (const std::optional<std::string> distance_cif = Output_Name(Run_File_Code::Distance_Cif, at)) {
    cif = orvl::Find_Free_Unit_Number();
    const std::string& cif_name = *distance_cif;
    if (cif < 0 ||
        orvl::Open_Unit(cif, cif_name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
      const std::string reason = Unit_Failure_Reason_Text();
      orvl::Close_Unit(dis);
      Fatal(export_state, " Error opening the bond-geometry CIF file: " + cif_name + reason);
      return;
    }
  }

  Banner(model, messages, dis, lines);
  orvl::Write_Cell_Info(cell, dis);
  orvl::Write_SpaceGroup_Info(group, dis, true);
  orvl::Write_Atom_List(atoms, 0, dis);

  orvl::BVS_Atom_List_Type bv;
  if (bvs && !Bond_Valence_Setup(atoms, group, it.Tolerance, bv)) {
    (void)orvl::Write_Record(dis, orvl::Trim_Text(orvl::Bond_Valence_Error_Text()));
    (void)orvl::Write_Record(dis, "");
    (void)orvl::Write_Record(dis, " => PROGRAM VALDRIN finished in error!");
    Close_Output_Unit(messages, dis);
    if (cif >= 0) Close_Output_Unit(messages, cif);
    return;
  }

  if (restraints) {
    const int r = orvl::Find_Free_Unit_Number();
    orvl::Write_Distance_Angle_Restraints(it.Max_dst, it.Max_ang, cell, group, atoms, dis, r,
                                          cif >= 0 ? std::optional<std::int32_t>(cif) : std::nullopt, *restraints);
  } else {
    orvl::Write_Distance_Angle_Restraints(it.Max_dst, it.Max_ang, cell, group, atoms);
  }
  if (orvl::Structure_Geometry_Error()) {
    const std::string text = orvl::Trim_Text(orvl::Structure_Geometry_Error_Text());
    (void)orvl::Write_Record(dis, "");
    (void)orvl::Write_Record(dis, text);
    WRITE_MESSAGE(messages, text);
  }
  // The sums go to the distances and to the summary that the row of the summary names
  // (<base>_sum.bvs, as Calc_BVS names it after the base).
  if (Output_Asked(Run_File_Code::Bond_Valence_Summary, at)) {
    orvl::Calc_BVS(bv, dis, false, std::nullopt, base);
    if (orvl::Bond_Valence_Error()) {
      (void)orvl::Write_Record(dis, "");
      (void)orvl::Write_Record(dis, orvl::Trim_Text(orvl::Bond_Valence_Error_Text()));
    }
  }
  if (bvs) orvl::Deallocate_BVS_Atom_List(bv);
  Close_Output_Unit(messages, dis);
  if (cif >= 0) Close_Output_Unit(messages, cif);
}

}  // namespace

std::string Bond_Valence_Species(const Model_Type& model, std::int32_t phase, std::int32_t g, bool bvs) {
  const auto& d = model.Phase_Data_Set(phase);
  const std::string type = model.Atom_Data_Set(g).Typ;
  if (!bvs) return type;
  const std::int32_t i = model.Atom_Data_Set(g).Items.Spc, c = d.Items.N_cations;
  if (i >= 1 && i <= std::min(c, 30)) return d.Cation_Names[static_cast<std::size_t>(i - 1)];
  if (i > c && i - c <= std::min(d.Items.N_anions, 30)) return d.Anion_Names[static_cast<std::size_t>(i - c - 1)];
  return type;
}

void WRITE_QKD_DISTANCES(Model_Type& model, const Codes_State_Type& codes, const Cycle_Setup_Type& cycle_setup,
                         const Lsq_Work_Type& lsq, Messages_Type& messages,
                         Export_State_Type& export_state, const Main_State_Type& main_state, std::int32_t pattern,
                         std::int32_t phase) {
  if (phase < 1 || phase > std::min(model.NPHASE, NPHT)) return;
  orvl::Set_Tolerance_sp(0.001f);
  Write_Distances(model, codes, cycle_setup, lsq, messages, export_state, {model, main_state, messages, pattern, phase});
  orvl::Reset_Tolerance_sp();
}

}  // namespace ks
