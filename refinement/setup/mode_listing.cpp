// mode_listing.cpp
// The listing of the symmetry modes of a |Jbt| = 6 phase after its atom table: every
// displacive, magnetic and occupational mode record and every amplitude, with a warning for
// each record whose atom label is not an atom of the phase (such a record moves nothing).
#include <algorithm>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/phase_listing_internal.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks::phase_listing_detail {

namespace {

using orvl::Fortran_Write;

// The symmetry-mode listing of one phase is built here and sent line by line to the set-up
// listing. LIST_SYMMETRY_MODES takes the displacive, magnetic and occupational groups in turn; in
// each group it prints the records, then the warnings for unknown atom labels, then the
// amplitudes. The three groups share one run of amplitude slots in the phase parameters, so each
// group starts where the counts of the earlier ones end. The model is only read, and a record with
// an unknown label is reported but not removed.
void Out(const std::string& text) { Setup_List_Line(text); }

// Searches the atoms of this phase alone: they lie at off + 1 to off + NATM(phase) in the atom
// table shared by the phases. Both labels are brought to width 6 before the comparison, so
// trailing blanks make no difference. A phase without atoms gives false for any label.
bool Label_In_Phase(Model_Type& model, std::int32_t phase, const std::string& label) {
  const std::int32_t off = First_Atom(model, phase);
  const std::string l = Padded(label, 6);
  for (std::int32_t i = 1; i <= model.NATM(phase); ++i)
    if (Padded(model.Atom_Data_Set(off + i).Label, 6) == l) return true;
  return false;
}

/// The record as the listing writes it: number, labels and vector (or occupation function).
std::string Record_Text(std::int32_t nm, const std::string& atm, const std::string& irrep) {
  // The number takes 8 columns and the labels 6 and 12, which keeps the records under the column
  // titles. Callers append the numeric part, so one prefix serves all three kinds of mode.
  return Fortran_Write("(i8,8x,a,8x,a,2x)", nm, Padded(atm, 6), Padded(irrep, 12));
}

/// Warns of each record whose atom is not in the asymmetric unit.
template <class Records, class Values>
void Check_Labels(Model_Type& model, const Messages_Type& messages, std::int32_t phase, const Records& records, const char* title, Values values) {
  // The template accepts any record type with Nm, Atm and Irrep; the numbers that differ between
  // types come from the values callable. Several records with the same unknown label give one
  // warning each.
  for (const auto& r : records) {
    if (Label_In_Phase(model, phase, r.Atm)) continue;
    const std::string label = Padded(r.Atm, 6);
    Out("");
    Out(title);
    Out(Record_Text(r.Nm, r.Atm, r.Irrep) + values(r));
    Out("  The atom label " + label + " is not in the asymmetric unit! ");
    // The listing shows the whole record, while the message channel gets only the label.
    WRITE_MESSAGE(messages, "  W A R N I N G! The atom label " + label + " is not in the asymmetric unit! ");
  }
}

/// Amplitudes first + 1 .. first + count of the phase under their heading.
void Amplitudes(Model_Type& model, std::int32_t phase, const char* title, std::int32_t first, std::int32_t count) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Out("");
  Out(title);
  Out(Fortran_Write("(a,i4)", "       Number of independent modes: ", count));
  Out("");
  Out("   Amplitude_Name         Amplitude_value      Refinement_code     ");
  // The second test keeps the slot within the MPAR parameters of a phase. The heading above still
  // shows the full count when this test ends the loop early.
  for (std::int32_t k = first + 1; k <= first + count && Phase_Slot::Further + k <= MPAR; ++k) {
    const std::int32_t slot = Phase_Slot::Further + k;
    const Param_Slot_Type& s = model.PHASE_PARAMS(phase, slot, 1);
    // Slots count from 1 and Further_Names from 0, hence slot - 1. Value and code come from the
    // same slot as the name.
    Out(Fortran_Write("(6x,a,3x,f14.6,10x,f10.4)", Padded(d.Further_Names[static_cast<std::size_t>(slot - 1)], 14),
                      s.Value, s.Code));
  }
}

// Holds the texts that differ between displacive and magnetic modes, so that Vector_Modes can
// print both.
struct Vector_Kind {
  const char* title;
  const char* count;
  const char* columns;
  const char* warning;
  const char* amplitudes;
};

// The first argument is the number of amplitudes that come before this group, not the index of its
// first one: Amplitudes starts at first + 1.
void Vector_Modes(Model_Type& model, const Messages_Type& messages, std::int32_t phase, const std::vector<V_Mode_Line_Type>& list, const Vector_Kind& k,
                  std::int32_t first, std::int32_t count) {
  Out("");
  Out(k.title);
  Out(Fortran_Write("(a,i4)", k.count, static_cast<std::int32_t>(list.size())));
  Out("");
  Out(k.columns);
  // Shared by the listing and the warnings, so a reported record shows its vector exactly as in
  // the table above it.
  const auto vector = [](const V_Mode_Line_Type& v) { return Fortran_Write("(3f10.6)", v.Vx, v.Vy, v.Vz); };
  for (const V_Mode_Line_Type& v : list)
    Out(Record_Text(v.Nm, v.Atm, v.Irrep) + vector(v) + Fortran_Write("(f12.6)", v.Coeff));
  Check_Labels(model, messages, phase, list, k.warning, vector);
  Amplitudes(model, phase, k.amplitudes, first, count);
}

}  // namespace

void LIST_SYMMETRY_MODES(Model_Type& model, const Messages_Type& messages, std::int32_t phase) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = d.Items;
  // A negative count is taken as zero, otherwise it would move the first slot of the later groups
  // backwards. With 4 displacive and 3 magnetic modes the amplitudes are 1 to 4 and 5 to 7, and
  // the occupational ones start at 8.
  const std::int32_t na = std::max(it.N_Modes, 0);
  const std::int32_t nma = std::max(it.N_Mag_Modes, 0);
  Vector_Modes(model, messages, phase, d.V_MODES,
               {" ==>  Polarisation Vectors of Symmetry Modes for each atom ", "      Number of vector modes: ",
                " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff",
                "  W A R N I N G! The following polarisation vector contribution not applied ",
                " ==>   Amplitudes of Symmetry Modes  "},
               0, na);
  // Only this kind of phase prints its magnetic group. The occupational offset below still counts
  // nma for other kinds.
  if (it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes)
    Vector_Modes(model, messages, phase, d.M_MODES,
                 {" ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ",
                  "      Number of magnetic vector modes: ",
                  " NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff",
                  "  W A R N I N G! The following basis vector contribution not applied ",
                  " ==>   Amplitudes of Magnetic Symmetry Modes  "},
                 na, nma);
  // The amplitude count decides here, not the length of O_MODES: without occupational amplitudes
  // their records are not listed either.
  if (d.N_Occ_Modes < 1) return;
  Out("");
  Out(" ==>  Basis Vectors of Occupational Symmetry Modes for each atom ");
  Out(Fortran_Write("(a,i4)", "      Number of occuparion scalar modes: ", static_cast<std::int32_t>(d.O_MODES.size())));
  Out(" NumMode    Atom_Label    Mode_label              Occ_funct");
  for (const O_Mode_Line_Type& o : d.O_MODES) Out(Record_Text(o.Nm, o.Atm, o.Irrep) + Fortran_Write("(f12.6)", o.Coeff));
  Check_Labels(model, messages, phase, d.O_MODES, "  W A R N I N G! The following basis function contribution not applied ",
               [](const O_Mode_Line_Type& o) { return Fortran_Write("(f10.6)", o.Coeff); });
  Amplitudes(model, phase, " ==>   Amplitudes of Occupational Modes  ", na + nma, d.N_Occ_Modes);
}

}  // namespace ks::phase_listing_detail
