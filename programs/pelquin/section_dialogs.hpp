// section_dialogs.hpp
// The section dialogs of the editor that edit the refinement: the general information and
// the simulated-annealing options, the refinement hub with its pattern and phase pages,
// the atoms of a phase, the profile parameters of a phase in a pattern, and the
// constraints that share one parameter number between refined values. Each dialog loads
// its resource, fills it from the model, serves its own messages (field and tab changes
// reported only while it is open), writes back on OK and unloads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/dims/model.hpp"

namespace pelquin {

// ---- resources ----
inline constexpr std::int32_t Dialog_General_Info = 103, Dialog_Annealing = 146, Dialog_Refinement_Hub = 104,
                              Dialog_Vectors = 170, Dialog_Microabsorption = 132, Dialog_Atoms = 174,
                              Dialog_Profile = 200, Page_Fwhm = 143, Page_Asymmetry = 266, Page_Orientation = 287,
                              Dialog_Constraint_Definitions = 129, Dialog_Parameter_Choice = 246;
/// The pages of the pattern tabs (patterns 1 to 7) and of the phase tabs (phases 1 to 8).
inline constexpr std::int32_t Pattern_Pages[7] = {124, 125, 151, 272, 273, 274, 275};
inline constexpr std::int32_t Phase_Pages[8] = {263, 262, 264, 290, 298, 306, 314, 322};
/// The pages of the constraint kinds, and their parameter trees: pattern, atom, profile and
/// propagation-vector parameters.
inline constexpr std::int32_t Page_Global_Constraints = 279, Page_Atom_Constraints = 285,
                              Page_Profile_Constraints = 284, Page_Vector_Constraints = 281;
inline constexpr std::int32_t Constraint_Pages[4] = {Page_Global_Constraints, Page_Atom_Constraints,
                                                     Page_Profile_Constraints, Page_Vector_Constraints};
inline constexpr std::int32_t Constraint_Trees[4] = {
    constraints_fields::Id_Global_Tree, constraints_fields::Id_Atom_Tree, constraints_fields::Id_Profile_Tree,
    constraints_fields::Id_Vector_Tree};
/// Phase pages of the hub; the editor's other dialogs take up to 16 phases.
inline constexpr std::int32_t Hub_Phases = 8;

// Common buttons of the refinement dialogs.
inline constexpr std::int32_t Id_Refine_All = 1342, Id_Fix_All = 1343;

/// The resources of the section dialogs, added to the editor's resources.
std::vector<kit::Dialog_Resource> Section_Dialog_Resources();
/// Builders of the fields of the section dialogs' resources.
kit::Field_Resource Spin_Resource(std::int32_t id, const char* caption, std::int32_t min, std::int32_t max);
/// A grid of value and refine-box pairs titled `titles`, with `rows` rows.
kit::Field_Resource Pair_Grid_Resource(std::int32_t id, const char* caption, const std::vector<std::string>& titles,
                                       std::int32_t rows, const char* format = "F10.5");
kit::Field_Resource Button_Resource(std::int32_t id, const char* text);
/// A dialog of `fields` followed by OK and Cancel.
kit::Dialog_Resource Ok_Cancel_Dialog(std::int32_t id, const char* title, std::vector<kit::Field_Resource> fields);

// ---- helpers shared by the dialogs (section_common.cpp) ----
void Set_Enabled(std::int32_t field, bool on);
void Set_Cell_Enabled(std::int32_t grid, std::int32_t column, std::int32_t row, bool on);
/// " Phase " and the phase number in a field of `width` characters, right-aligned.
std::string Number_Field(std::int32_t n, std::size_t width);
/// Switches the field- and tab-change reports on for the life of the object, and back to
/// what they were when it ends.
class Dialog_Reports {
 public:
  Dialog_Reports();
  ~Dialog_Reports();
  Dialog_Reports(const Dialog_Reports&) = delete;
  Dialog_Reports& operator=(const Dialog_Reports&) = delete;

 private:
  bool field_, tab_;
};
/// Waits for the next message of `dialog` or of its pages, the dialog then selected; false
/// when the user closes it.
bool Next_Message_Of(std::int32_t dialog, kit::Message_Type& m);
/// Reads the real of a value cell; false (the kit's error state set) when the cell is empty
/// or holds no number.
bool Read_Cell(std::int32_t grid, std::int32_t column, std::int32_t row, float& value);
/// Reads value and refine box of the pair at `column` into a model slot.
bool Read_Refinable(std::int32_t grid, std::int32_t column, std::int32_t row, ks::Param_Slot_Type& slot);
/// Shows a model slot in the pair at `column`.
void Put_Slot(const Pelquin_Type& e, std::int32_t grid, std::int32_t column, std::int32_t row,
              const ks::Param_Slot_Type& slot, const std::string& format);
/// "Refine All" and "Fix All": every readable value of the odd columns 1..`columns` of
/// rows 1..`rows` rewritten with the status, display only.
void Mark_Columns(std::int32_t grid, std::int32_t columns, std::int32_t rows, const std::string& status,
                  const std::string& format, std::int32_t first_column = 1);
/// The atom number in the global list of the first atom of phase `p`.
std::int32_t First_Atom(const ks::Model_Type& model, std::int32_t p);
/// The code word a parameter name stands for; nullptr when the name does not decode.
ks::Param_Slot_Type* Slot_Of_Name(Pelquin_Type& e, const std::string& name);

// ---- general information and simulated annealing (general_dialog.cpp) ----
void Dialog_General(Pelquin_Type& e);

// ---- refinement hub and its pages (refinement_dialog.cpp) ----
void Dialog_Refinement(Pelquin_Type& e);
/// The hub's state while it is open: its current pattern and phase.
struct Hub_State_Type {
  std::int32_t Pattern = 0;
  std::int32_t Phase = 0;
};
void Show_Pattern_Page(Pelquin_Type& e, std::int32_t n);
void Show_Phase_Page(Pelquin_Type& e, std::int32_t p);

// ---- atoms (atoms_dialog.cpp) ----
/// The counts of the layout of the second and third atom grids: anisotropic atoms, atoms
/// with form-factor coefficients, and "SASH" atoms among those.
struct Atom_Counts_Type {
  std::int32_t A = 0, F = 0, S = 0;
  bool operator==(const Atom_Counts_Type&) const = default;
};
void Dialog_RefPhaAtm1(Pelquin_Type& e, std::int32_t p);
Atom_Counts_Type Load_Atoms_Grids(Pelquin_Type& e, std::int32_t p, std::int32_t first);
/// The count field, the atom grid `atoms` (label, species, position, B and occupancy, thermal
/// kind, bond-valence species) and the grid `aniso` of anisotropic and form-factor parameters
/// filled from phase `p` whose first atom is `first`; their counts.
Atom_Counts_Type Load_Atom_Rows(Pelquin_Type& e, std::int32_t atoms, std::int32_t aniso, std::int32_t p,
                                std::int32_t first);
/// Atoms phase `p` may hold, so that no phase takes the model's list past its size.
std::int32_t Atom_Limit(const ks::Model_Type& model, std::int32_t p);
/// Makes phase `p` hold `n` atoms: the atoms of the later phases move with the change,
/// new atoms are empty; false when the list would exceed its size.
bool Resize_Phase_Atoms(ks::Model_Type& model, std::int32_t p, std::int32_t n);
/// Whether an atom holds a shape record: a "SASH" atom whose form factor is special (the
/// control file gives its harmonics after its form-factor lines).
bool Holds_Shape(const ks::Atom_Data_Type& a);
/// The shape record an atom uses: the atoms that hold one take the records in the order of
/// the model's list. -1 when the atom has none.
std::int32_t Shape_Record_Of(const ks::Model_Type& model, std::int32_t atom);
/// "Atom #" and the atom's number in three characters: the row label of the atom grids.
std::string Atom_Row_Label(std::int32_t i);
/// The B cell (column 9) of row i of an atom grid by the row's thermal option: locked at 0
/// with its box cleared for an anisotropic atom (option 2), editable for isotropic ones.
void Lock_B_Cell(std::int32_t grid, std::int32_t i, std::int32_t option);
/// Columns, kinds and headers of a grid of anisotropic and form-factor parameters for the
/// counts `c` (28 columns when some atom has form-factor coefficients, 14 otherwise).
void Layout_Aniso_Grid(std::int32_t grid, const Atom_Counts_Type& c, bool at_opening);
/// Row `row` of such a grid from atom `atom` of the model (0: a new atom, fixed zeros): its
/// six betas, or its fourteen form-factor coefficients when `form`.
void Fill_Aniso_Grid_Row(const Pelquin_Type& e, std::int32_t grid, std::int32_t row, std::int32_t number,
                         std::int32_t atom, bool form);

// ---- profile parameters (profile_dialog.cpp) ----
void Dialog_RefPhaPatProfile(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern);

// ---- constraints (constraints_dialog.cpp) ----
/// One group of the constraint trees: the head parameter and the others sharing its number.
struct Constraint_Node_Type {
  std::int32_t Identifier = 0;  ///< the group's position in its list, from 1
  std::string Label;            ///< 50 characters
  std::int32_t Child_Count = 0;
  std::vector<std::int32_t> Child_Identifiers;  ///< position of each member, from 1
  std::vector<std::string> Child_Labels;        ///< 50 characters each
  bool operator==(const Constraint_Node_Type&) const = default;
};
/// The constraint dialog's lists: per kind the groups, and where each node of a tree stands.
struct Constraint_Lists_Type {
  std::int32_t Capacity = 0;  ///< refined parameters of the model
  std::vector<Constraint_Node_Type> Groups[4];
  /// Per kind and tree node (from 1): {group, member}, member 0 for a head.
  std::vector<std::pair<std::int32_t, std::int32_t>> Nodes[4];
  bool Modified = false;
};
/// The kind (0..3) of a key "glb", "xl", "par", "nvk" (first two letters, any case); -1.
std::int32_t Constraint_Kind(const std::string& key);
/// Fills the groups of the kind of `key` from the model: one group per parameter number
/// carried by two or more code words, headed by the code word its name stands for, with
/// every other carrier as a member.
void Load_Constraint_Groups(Pelquin_Type& e, Constraint_Lists_Type& lists, const std::string& key);
/// The same routine under the names the trees' builders go by.
inline void BUILD_CONSTRAINT_GROUP(Pelquin_Type& e, Constraint_Lists_Type& lists, const std::string& key) {
  Load_Constraint_Groups(e, lists, key);
}
/// Appends to group `g` of the kind the other code words that carry parameter number `n`.
void ADD_CONSTRAINT_CHILDREN(Pelquin_Type& e, Constraint_Lists_Type& lists, std::int32_t kind, std::int32_t g,
                             std::int32_t n);
/// The model numbered for the dialog: vectors -k halved, symmetry constraints, numbers, code
/// words composed, names; the number of refined parameters.
std::int32_t Number_Model_Parameters(Pelquin_Type& e);
void Dialog_Constraints(Pelquin_Type& e);
/// Label of a head ("Factor:" at column 30) and of a member (column 28).
std::string Head_Label(const std::string& name, float factor);
std::string Member_Label(const std::string& name, float factor);
/// The parameter name of a label: its text before "Factor:", trimmed.
std::string Label_Name(const std::string& label);

}  // namespace pelquin
