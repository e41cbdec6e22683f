// structure_plot_file.cpp
// WRITE_STRUCTURE_PLOT_FILE: the refined structure of a phase as the keyword file of a
// crystal-structure drawing program. Jvi = 1 gives the layout with explicit operators and
// centring translations, Jvi = 2 the one with the space-group symbol and fixed settings.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

// Writes one phase's cell, symmetry and atoms as keyword records, in one of two layouts that share
// the same output unit. WRITE_STRUCTURE_PLOT_FILE opens the output, finds where the phase's atoms
// lie in the run-wide atom list, picks the layout and closes the unit. Both layouts take the cell
// from Cell_Of and the lattice from Lattice_Of; the first spells out operators and centring
// translations, the second gives the symbol and splits the atom labels. Neither layout opens or
// closes the unit itself.
constexpr int Sch_Unit = 18;

/// Centring translations of lattice types 1 (P, never written) to 5 (I).
constexpr std::array<std::string_view, 5> Centring_Texts{"X, Y, Z            ", "X, 1/2+Y, 1/2+Z    ",
                                                         "1/2+X, Y, 1/2+Z    ", "1/2+X, 1/2+Y, Z    ",
                                                         "1/2+X, 1/2+Y, 1/2+Z"};

// The defaults describe a primitive lattice, whose count of 1 means there is no centring
// translation to write.
struct Lattice_Type {
  std::int32_t Index = 1;  ///< 1 P .. 8 Z
  std::int32_t Count = 1;  ///< centring translations, the null one included
  std::string Letter;      ///< blank when the symbol names no lattice
};

/// The lattice of the phase's space-group symbol; a symbol without a known lattice letter
/// counts as primitive without a letter.
Lattice_Type Lattice_Of(const std::string& symbol) {
  // The call leaves its result in library-wide variables, so the error flag and the current
  // lattice values must be read straight after it, before another symbol is analysed.
  orvl::Lattice_Centring_Vectors(symbol);
  if (orvl::Symmetry_Error()) return {1, 1, " "};
  return {orvl::Current_Lattice_Index, orvl::Current_Num_Lattice, orvl::Current_Lattice_Letter};
}

// Prefers the cell stored with the phase for pattern 1, and falls back on the six consecutive cell
// parameters of that pattern. Only the first edge is tested: a value of 0 or less means the stored
// cell is not used.
std::array<float, 6> Cell_Of(const Model_Type& model, std::int32_t ph) {
  const auto& own = model.Phase_Pattern_Data(ph, 1).Pattern_Cell;
  if (own[0] > 0.0f) return own;
  std::array<float, 6> c{};
  for (std::int32_t k = 0; k < 6; ++k)
    c[static_cast<std::size_t>(k)] = model.PHASE_PARAMS(ph, Phase_Slot::Cell + k, 1).Value;
  return c;
}

// Gives one string per character, since the 20A1 format takes a separate item for each column.
// Short symbols are padded with blanks to 20.
std::vector<std::string> Symbol_Characters(const std::string& symbol) {
  const std::string s = orvl::Pad_Text(symbol, 20);
  std::vector<std::string> c;
  for (char ch : s) c.emplace_back(1, ch);
  return c;
}

/// The element and number parts of a label as the drawing program reads them: from the
/// first four characters, the number beginning at the first digit in position 2 or 3, or
/// " 1" when neither is a digit.
std::pair<std::string, std::string> Split_Label(const std::string& label) {
  // Padding to four characters makes the fixed positions below valid for short labels: "O1" gives
  // "O" and "1" with two blanks, "Fe12" gives "Fe" and "12", and "Si" gives "Si" and " 1".
  const std::string c = orvl::Pad_Text(label, 4).substr(0, 4);
  // The cast matters because isdigit is undefined for negative char values.
  const auto digit = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; };
  // Position 2 is tested before position 3, so "O12" splits after the O and not after "O1".
  if (digit(c[1])) return {c.substr(0, 1), c.substr(1, 3)};
  if (digit(c[2])) return {c.substr(0, 2), c.substr(2, 2)};
  return {c.substr(0, 2), " 1"};
}

void Layout_1(Model_Type& model, std::int32_t ph, std::int32_t first, std::int32_t nat) {
  const auto& d = model.Phase_Data_Set(ph);
  const std::array<float, 6> c = Cell_Of(model, ph);
  (void)orvl::Unit_Write(Sch_Unit, "(A,A70)", "TITL ", orvl::Pad_Text(d.Name, 164).substr(0, 70));
  (void)orvl::Unit_Write(Sch_Unit, "(A,20A1)", "Remark: ", Symbol_Characters(d.Space_Group_Symbol));
  (void)orvl::Unit_Write(Sch_Unit, "(A,6F10.4)", "CELL ", c[0], c[1], c[2], c[3], c[4], c[5]);
  // A phase without atoms still gets one blank record where its ATOM lines would stand.
  if (nat == 0) {
    (void)orvl::Write_Record(Sch_Unit, "");
  } else {
    // Atoms are numbered through all phases, so with first = 3 and nat = 2 this writes atoms 4 and
    // 5.
    for (std::int32_t g = first + 1; g <= first + nat; ++g)
      (void)orvl::Unit_Write(Sch_Unit, "(A,1X,A,1X,3F10.5)", "ATOM",
                             orvl::Pad_Text(model.Atom_Data_Set(g).Label, 6),
                             model.ATOM_PARAMS(g, Atom_Slot::X).Value, model.ATOM_PARAMS(g, Atom_Slot::Y).Value,
                             model.ATOM_PARAMS(g, Atom_Slot::Z).Value);
  }
  const auto& group = d.Space_Group;
  // The operator count is held within the stored list, so a larger Num_Ops cannot index past its
  // end.
  const std::int32_t nsym = std::clamp(group.Num_Ops, 0, static_cast<std::int32_t>(group.Sym_Ops.size()));
  for (std::int32_t k = 0; k < nsym; ++k) {
    // Each of the three rows is written as its translation followed by its three rotation
    // elements, matching the repeated F12.6,3I4 group.
    const auto& op = group.Sym_Ops[static_cast<std::size_t>(k)];
    (void)orvl::Unit_Write(Sch_Unit, "(A,3(F12.6,3I4))", "SYMM ", op.Translation[0], op.Rotation[0][0], op.Rotation[0][1],
                           op.Rotation[0][2], op.Translation[1], op.Rotation[1][0], op.Rotation[1][1], op.Rotation[1][2],
                           op.Translation[2], op.Rotation[2][0], op.Rotation[2][1], op.Rotation[2][2]);
  }
  // For centric code 2 the inversion is written as a duplication, moved by one cell along each
  // axis.
  if (group.Centric_Code == 2) (void)orvl::Write_Record(Sch_Unit, "DUPL  1-X,1-Y,1-Z");
  const Lattice_Type lattice = Lattice_Of(d.Space_Group_Symbol);
  // A count of 1 covers both a primitive lattice and a symbol whose lattice was not recognised;
  // neither gets centring lines.
  if (lattice.Count != 1) {
    const auto dupl = [](std::string_view t) { (void)orvl::Unit_Write(Sch_Unit, "(A,A)", "DUPL ", std::string(t)); };
    if (lattice.Index >= 2 && lattice.Index <= 5) {
      // The table starts at 0 and the lattice index at 1, so index 5 takes entry 4, the
      // body-centring translation.
      dupl(Centring_Texts[static_cast<std::size_t>(lattice.Index - 1)]);
    } else if (lattice.Index == 6) {
      // The two non-null rhombohedral translations in hexagonal axes, obverse setting.
      dupl("1/3+X, 2/3+Y, 2/3+Z");
      dupl("2/3+X, 1/3+Y, 1/3+Z");
    } else if (lattice.Index == 7) {
      // Face centring is the A, B and C translations together, entries 1 to 3 of the table; entry
      // 0 is the identity and is skipped.
      for (std::size_t t = 1; t <= 3; ++t) dupl(Centring_Texts[t]);
    }
  }
  (void)orvl::Write_Record(Sch_Unit, "BOX    0.05  0.05  0.05");
  (void)orvl::Write_Record(Sch_Unit, "ADD");
  (void)orvl::Write_Record(Sch_Unit, "END");
}

void Layout_2(Model_Type& model, std::int32_t ph, std::int32_t first, std::int32_t nat) {
  const auto& d = model.Phase_Data_Set(ph);
  const std::array<float, 6> c = Cell_Of(model, ph);
  // The title ends with the lattice letter of the phase's own symbol.
  (void)orvl::Unit_Write(Sch_Unit, "(A,A70,3X,A)", "TITL ", orvl::Pad_Text(d.Name, 164).substr(0, 70),
                         Lattice_Of(d.Space_Group_Symbol).Letter);
  (void)orvl::Unit_Write(Sch_Unit, "(A,6F10.4)", "CELL ", c[0], c[1], c[2], c[3], c[4], c[5]);
  (void)orvl::Unit_Write(Sch_Unit, "(A,20A1)", "SPGR ", Symbol_Characters(d.Space_Group_Symbol));
  // These settings are the same for every phase; the atom records follow the END line in this
  // layout.
  for (std::string_view line : {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1",
                                "TETR 109 10 1.7 0.36", "SHAD -1 ", "BZRR 3.25 !Put here the correct information",
                                "PARA 1 1 1 1 1 1 1 3.3", "END"})
    (void)orvl::Write_Record(Sch_Unit, line);
  for (std::int32_t g = first + 1; g <= first + nat; ++g) {
    const auto [element, number] = Split_Label(model.Atom_Data_Set(g).Label);
    (void)orvl::Unit_Write(Sch_Unit, "(A,1X,A,3F10.5)", element, number, model.ATOM_PARAMS(g, Atom_Slot::X).Value,
                           model.ATOM_PARAMS(g, Atom_Slot::Y).Value, model.ATOM_PARAMS(g, Atom_Slot::Z).Value);
  }
}

}  // namespace

void WRITE_STRUCTURE_PLOT_FILE(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                               Main_State_Type& main_state, std::int32_t pattern, std::int32_t ph) {
  // The phase number indexes the model arrays below, so one out of range returns before an output
  // is opened.
  if (ph < 1 || ph > NPHT) return;
  if (Open_Output(Run_File_Code::Structure_Plot, {model, main_state, messages, pattern, ph}, read_state, main_state) !=
      Output_Open::Opened)
    return;
  // Counts the atoms of all lower phases, taking a negative count as 0, so the phase's own atoms
  // start at first + 1.
  std::int32_t first = 0;
  for (std::int32_t k = 1; k < ph; ++k) first += std::max(model.NATM(k), 0);
  // Keeps first + nat within NATS. The inner max stops the upper limit from falling below 0, which
  // std::clamp does not allow.
  const std::int32_t nat = std::clamp(model.NATM(ph), 0, std::max(NATS - first, 0));
  // Any other Jvi value that reaches this point gets the layout with explicit operators.
  if (model.Phase_Data_Set(ph).Items.Jvi == Phase_Files::Structure_Plot_Symbol)
    Layout_2(model, ph, first, nat);
  else
    Layout_1(model, ph, first, nat);
  Close_Output_Unit(messages, Sch_Unit);
}

}  // namespace ks
