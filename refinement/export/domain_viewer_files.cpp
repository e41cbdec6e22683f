// domain_viewer_files.cpp
// Structure-viewer files of the magnetic domains of a phase: one file per domain, holding
// the magnetic block of the phase with positions and moments carried through the domain's
// operation.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "library/math/matrix_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/export/atom_coordinates.hpp"
#include "refinement/export/export_support.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/viewer_file_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

using V3 = std::array<float, 3>;

/// The lines of the file of domain n (from 1) of the phase's domain record.
Export_Lines_Type Domain_File(Model_Type& model, const Results_State_Type& results, std::int32_t phase, const Magdom_Record_Type& rec, std::int32_t n) {
  // The atom range and the domain index come from different places: the atoms from the phase's
  // block in the global atom list, the rotation and translation from the domain record, and n must
  // not exceed the record's arrays, which the caller ensures.
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  Export_Lines_Type out;
  out.Line("(a,i2)", "!   FILE for Vantorel: Magnetic Domain #", n);
  out.Text("!Title: " + orvl::Trim_Text(orvl::Upper_Case(orvl::Pad_Text(pd.Name, 164).substr(0, 132))));
  const std::string symbol = orvl::Pad_Text(pd.Space_Group_Symbol, 20);
  out.Text("SPACEG " + symbol);
  std::string tail, box;
  Viewer_Cell_Text_And_Box(orvl::Upper_Case(pd.Cell_Info), tail, box);
  const std::array<float, 6> cell = Viewer_Cell(model, phase);
  out.Line("(a,3f12.6,3f9.4,2x,a)", "CELL ", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], tail);
  out.Text(box);
  out.Text(" ");
  out.Text("{");
  // The lattice letter is the first character of the padded symbol, so an empty symbol gives a
  // blank letter and the line keeps its form.
  out.Text("LATTICE " + symbol.substr(0, 1));
  for (const auto& l : Propagation_Vector_Lines(model, phase)) out.Text(l);
  // With basis functions or without magnetic operators, the identity pair stands alone, and each
  // listed atom then stands for itself.
  if (it.Isy == Symmetry_Input::Basis_Functions || it.Ireps == 0) {
    out.Text("SYMM  x,y,z");
    out.Text("MSYM  u,v,w,0.0");
  } else {
    for (const auto& l : Magnetic_Operator_Lines(model, phase, -1, false)) out.Text(l);
  }
  // Domains count from 1 and the record's arrays from 0, so domain 1 reads element 0 of both
  // Rotation and Translation.
  const std::size_t d = static_cast<std::size_t>(n - 1);
  const Matrix_3 R = orvl::Matrix_Cast<float>(rec.Rotation[d]);
  const V3 t = rec.Translation[d];
  // Operations that act on moments alone (given without a translation part) leave the
  // positions where they are.
  const bool move = rec.Crystallographic;
  const std::int32_t off = Atoms_Before_Phase(model, phase);
  // The count is cut to the room left after the offset, so that off + nat stays within NATS. With
  // off = 10 and NATM = 5 the loop visits atoms 11 to 15; a negative NATM gives no atoms.
  const std::int32_t nat = std::clamp(model.NATM(phase), 0, NATS - std::clamp(off, 0, NATS));
  // Declared outside the loop, unlike options, so text that one atom leaves here is still present
  // when the next atom is handled.
  std::string envelope;
  std::int32_t nth = 0;
  for (std::int32_t a = off + 1; a <= off + nat; ++a) {
    const Atom_Data_Type& atom = model.Atom_Data_Set(a);
    // Counts the atoms with N_t of 1 or 3 up to and including this one. Atom_Moment_Components
    // receives the running count, so this step must come before the moment is formed.
    if (atom.Items.N_t == 1 || atom.Items.N_t == 3) ++nth;
    std::string options;
    Magnetic_Atom_Options(atom.Remark, options, envelope);
    V3 x{model.ATOM_PARAMS(a, Atom_Slot::X).Value, model.ATOM_PARAMS(a, Atom_Slot::Y).Value,
         model.ATOM_PARAMS(a, Atom_Slot::Z).Value};
    // The operator gets a copy of x because x also receives the result; reading and writing one
    // array could mix old and new coordinates.
    if (move) APPLY_OPERATOR(R, V3(x), x, t, 1);
    const Moment_Components_Type m =
        it.Isy == Symmetry_Input::Basis_Functions ? Basis_Moment_Components(model, phase, a, 1) : Atom_Moment_Components(model, results, phase, a, nth, -1);
    V3 re{}, im{};
    // Moments turn with the domain even when the positions stay. They are vectors and not points,
    // so no translation is given here.
    APPLY_OPERATOR(R, m.R, re, {}, 0);
    APPLY_OPERATOR(R, m.I, im, {}, 0);
    out.Text(Matom_Line(orvl::Pad_Text(atom.Label, 6), Viewer_Atom_Symbol(atom.Typ, true), x, envelope));
    // The sign of Vek is dropped and zero becomes 1: -2 gives 2 and 0 gives 1.
    out.Text(Skp_Line(std::max(std::abs(atom.Items.Vek), 1), atom.Items.Mag, re, im,
                      model.ATOM_PARAMS(a, Atom_Slot::MagPh).Value, options));
  }
  out.Text("}");
  return out;
}

}  // namespace

// Writes the domains in order, each file being opened, written and closed before the next. The
// first failure ends the loop, and the files finished before it stay on disk.
void WRITE_DOMAIN_VTL(Model_Type& model, Messages_Type& messages, const Results_State_Type& results,
                      Export_State_Type& export_state, const Main_State_Type& main_state, std::int32_t phase) {
  if (phase < 1 || phase > NPHT) {
    Export_Failure(messages, export_state, orvl::Fortran_Write("(a,i0)", " => No viewer files of magnetic domains for phase number ", phase));
    return;
  }
  // Twin domains are domains of the crystal, not of the magnetic structure alone: their row
  // asks for no file.
  if (!Output_Asked(Run_File_Code::Domain_Viewers, {model, main_state, messages, 0, phase})) return;
  const Magdom_Record_Type& rec = model.MAGDOM_PARAMS(model.Phase_Data_Set(phase).Items.Magdom_Set);
  // The bound protects the record's arrays, and a record without domains leaves the loop with
  // nothing to write.
  const std::int32_t n = std::min(rec.N_Domains, N_MAGDOM_DOMAINS);
  for (std::int32_t k = 1; k <= n; ++k) {
    const std::string name = Domain_Viewer_File_Name(model, phase, k);
    const Export_Lines_Type lines = Domain_File(model, results, phase, rec, k);
    const int unit = Open_Export_File(messages, export_state, name);
    if (unit < 0) return;
    // A failing Write has already closed the unit, so the return must not be preceded by another
    // close.
    if (!lines.Write(messages, export_state, unit, name)) return;
    Close_Export_File(messages, export_state, unit, name);
    // Close_Export_File returns nothing, so its failure is seen through the error flag.
    if (export_state.Export_Error) return;
  }
}

}  // namespace ks
