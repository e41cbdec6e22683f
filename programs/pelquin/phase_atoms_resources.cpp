// phase_atoms_resources.cpp
// The resources of the atom dialogs of the special phases as data: magnetic atoms (178),
// rigid-body atoms (167), conical structures (183), nuclear and magnetic atoms (185) and
// symmetry-mode atoms (115).
#include <string>

#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"

namespace pelquin {

namespace {

using kit::Cell_Kind;
using kit::Column;
using kit::Field;
using kit::Field_Kind;

// Appends at the right end, so the order of the calls is the order of the columns. A width of 0
// means that none was asked for and leaves the width that Column gave.
void Add_Column(kit::Field_Resource& g, const std::string& title, Cell_Kind kind, const char* format = "",
                std::int32_t width = 0, std::vector<std::string> items = {}) {
  // The item list came in by value, so it can be moved on without a second copy; it must not be
  // read after this line.
  g.Columns.push_back(Column(title, kind, format, std::move(items)));
  // back() is the column pushed just above, so this has to follow the push.
  if (width > 0) g.Columns.back().Width = width;
}

/// Value and refine-box pairs appended to a grid.
void Add_Pairs(kit::Field_Resource& g, const std::vector<std::string>& titles, const char* format = "F10.5") {
  // The columns alternate, value first and tick box second. On an empty grid title k, counted from
  // 0, lands in column 2k + 1 and its box in column 2k + 2: of X, Y, Z, B, Occ the B is k = 3, so
  // columns 7 and 8, and the five titles make ten columns.
  for (const std::string& t : titles) {
    Add_Column(g, t, Cell_Kind::Real, format, 10);
    // The box has no title of its own; its place directly right of the value is what ties the two
    // together, so no column may be put between them.
    Add_Column(g, "", Cell_Kind::Check, "", 2);
  }
}

// Common start of the grids here: a field of the grid kind with no columns yet, which the caller
// then adds from left to right.
kit::Field_Resource Grid(std::int32_t id, const char* caption = "") {
  kit::Field_Resource g = Field(id, Field_Kind::Grid, caption);
  // The resource describes columns alone, so the grid starts without rows.
  g.Rows = 0;
  return g;
}

/// Label and species of an atom, the columns every atom grid starts with.
kit::Field_Resource Atom_Grid(std::int32_t id, const char* species, bool magnetic, const char* caption = "") {
  kit::Field_Resource g = Grid(id, caption);
  Add_Column(g, "Label", Cell_Kind::Text, "", 6);
  Add_Column(g, species, Cell_Kind::Text, "", 6);
  // These two columns sit before the coordinates and shift them: X is column 3 without them and
  // column 5 with them, and the grid has 12 or 14 columns in total. Code that addresses cells by
  // column number must allow for this.
  if (magnetic) {
    Add_Column(g, "Mag. Rot.", Cell_Kind::Integer, "", 9);
    Add_Column(g, "Prog. Vec.", Cell_Kind::Integer, "", 10);
  }
  Add_Pairs(g, {"X", "Y", "Z", "B", "Occ"});
  return g;
}

// The first six titles carry two names because the same cells serve two readings, B11 to B23 or F1
// to F6. The loop adds F7 to F14, which gives 14 titles, or 28 columns once Add_Pairs has put a
// box beside each.
std::vector<std::string> Aniso_Titles() {
  std::vector<std::string> t = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) t.push_back("F" + std::to_string(k));
  return t;
}

// Works on its own copy and hands it back, so a builder can set the width in the same expression
// that makes the dialog.
kit::Dialog_Resource Wide(kit::Dialog_Resource d, std::int32_t width) {
  d.Width = width;
  return d;
}

// Three grids under one atom count: the shared atom columns in their magnetic form, the moment
// components and the further parameters. The last two have no label column, so a row is tied to
// its atom by its position.
kit::Dialog_Resource Magnetic_Atoms_Dialog() {
  kit::Field_Resource magnetic = Grid(magnetic_atoms_fields::Id_Moments);
  Add_Pairs(magnetic, {"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"});
  kit::Field_Resource other = Grid(magnetic_atoms_fields::Id_Other);
  // MPhase closes this grid as it does the moments grid, but at another place: the tenth pair
  // here, columns 19 and 20, against the seventh there, columns 13 and 14.
  Add_Pairs(other, {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "MPhase"});
  return Wide(
      Ok_Cancel_Dialog(Dialog_Magnetic_Atoms, "Atoms Information",
                       {Spin_Resource(magnetic_atoms_fields::Id_Count, "Number of Atoms:", 0, 500),
                        Atom_Grid(magnetic_atoms_fields::Id_Atoms, "Ntyp", true),
                        Field(magnetic_atoms_fields::Id_Magnetic_Label, Field_Kind::Label, "Magnetic Parameters"),
                        magnetic, Field(magnetic_atoms_fields::Id_Other_Label, Field_Kind::Label, "Other Parameters"),
                        other, Button_Resource(magnetic_atoms_fields::Id_Refine_Positions, "Refine Positions"),
                        Button_Resource(magnetic_atoms_fields::Id_Refine_Biso, "Refine B_iso"),
                        Button_Resource(Id_Fix_All, "Fix All")}),
      1240);
}

// Free atoms and rigid blocks have separate counts, each from 0 to 500. The third grid, for the
// internal coordinates, has no count field of its own in this dialog.
kit::Dialog_Resource Rigid_Atoms_Dialog() {
  kit::Field_Resource blocks = Grid(rigid_atoms_fields::Id_Blocks);
  Add_Column(blocks, "Name", Cell_Kind::Text, "", 6);
  Add_Column(blocks, "N. Atoms", Cell_Kind::Integer, "", 9);
  // The six pairs follow the two plain columns, so X is column 3 and the grid ends at column 14.
  Add_Pairs(blocks, {"X", "Y", "Z", "Theta", "Phi", "Chi"});
  kit::Field_Resource internal = Grid(rigid_atoms_fields::Id_Internal, "Internal Coordinates");
  Add_Column(internal, "Type", Cell_Kind::Text, "", 5);
  Add_Pairs(internal, {"R", "Theta", "Phi", "B", "Occ"});
  // N is a plain integer without a tick box. It comes after the five pairs, as column 12.
  Add_Column(internal, "N", Cell_Kind::Integer, "", 4);
  return Wide(
      Ok_Cancel_Dialog(Dialog_Rigid_Atoms, "Atoms Information",
                       {Spin_Resource(rigid_atoms_fields::Id_Free_Count, "Number of free Atoms:", 0, 500),
                        Atom_Grid(rigid_atoms_fields::Id_Free, "Ntyp", false),
                        Spin_Resource(rigid_atoms_fields::Id_Block_Count, "Number of rigid blocks:", 0, 500), blocks,
                        Field(rigid_atoms_fields::Id_Z_Matrix, Field_Kind::Check, "Z Matrix Representation"), internal,
                        Button_Resource(rigid_atoms_fields::Id_Refine_Positions, "Refine Positions"),
                        Button_Resource(rigid_atoms_fields::Id_Refine_Biso, "Refine B_iso"),
                        Button_Resource(Id_Fix_All, "Fix All")}),
      1180);
}

// The atom grid bears its own caption here, where the magnetic and the nuclear dialogs put label
// fields above their parameter grids.
kit::Dialog_Resource Conical_Atoms_Dialog() {
  kit::Field_Resource cone = Grid(conical_atoms_fields::Id_Cone);
  Add_Pairs(cone, {"Moment", "Beta", "Phase", "Cone (Phi)", "Cone (Theta)"});
  return Wide(Ok_Cancel_Dialog(Dialog_Conical_Atoms, "Atoms Information",
                               {Spin_Resource(conical_atoms_fields::Id_Count, "Number of Atoms:", 0, 500),
                                Atom_Grid(conical_atoms_fields::Id_Atoms, "NTyp", false, "List of Atoms"), cone,
                                Button_Resource(conical_atoms_fields::Id_Refine_Positions, "Refine Positions"),
                                Button_Resource(conical_atoms_fields::Id_Refine_Biso, "Refine B_iso"),
                                Button_Resource(Id_Fix_All, "Fix All")}),
              1000);
}

kit::Dialog_Resource Nuclear_Magnetic_Atoms_Dialog() {
  kit::Field_Resource atoms = Atom_Grid(nuclear_magnetic_atoms_fields::Id_Atoms, "Ntyp", true);
  // Added after the 14 columns of the magnetic atom grid, so that the shared columns keep their
  // numbers; this one is column 15 and Species is 16. The order of the items is the order in which
  // the list offers them, so a new item in the middle would renumber those after it.
  Add_Column(atoms, "Therm. Fact.", Cell_Kind::List, "", 16,
             {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"});
  Add_Column(atoms, "Species", Cell_Kind::Integer, "", 7);
  kit::Field_Resource magnetic = Grid(nuclear_magnetic_atoms_fields::Id_Moments);
  Add_Pairs(magnetic, {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]", "MPhase"});
  kit::Field_Resource aniso = Grid(nuclear_magnetic_atoms_fields::Id_Aniso);
  Add_Pairs(aniso, Aniso_Titles());
  return Wide(Ok_Cancel_Dialog(
                  Dialog_Nuclear_Magnetic_Atoms, "Atoms Information",
                  {Spin_Resource(nuclear_magnetic_atoms_fields::Id_Count, "Number of Atoms:", 0, 500), atoms,
                   Field(nuclear_magnetic_atoms_fields::Id_Magnetic_Label, Field_Kind::Label, "Magnetic Parameters"),
                   magnetic, Field(1352, Field_Kind::Label, "Anisotropic Thermal Factors / Form Factors"), aniso,
                   Button_Resource(nuclear_magnetic_atoms_fields::Id_Refine_Positions, "Refine Positions"),
                   Button_Resource(nuclear_magnetic_atoms_fields::Id_Refine_Biso, "Refine B_iso"),
                   Button_Resource(nuclear_magnetic_atoms_fields::Id_Refine_Baniso, "Refine B_aniso"),
                   Button_Resource(Id_Fix_All, "Fix All")}),
              1320);
}

kit::Dialog_Resource Mode_Atoms_Dialog() {
  kit::Field_Resource atoms = Atom_Grid(mode_atoms_fields::Id_Atoms, "Ntyp", false, "List of Atoms");
  // The atom grid has no magnetic columns here, so the list is column 13 and Species 14. Its four
  // items are not those of the nuclear and magnetic dialog: Anisotropic is second here and third
  // there, so an item number cannot be carried from one to the other.
  Add_Column(atoms, "Therm. Fact.", Cell_Kind::List, "", 14,
             {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"});
  Add_Column(atoms, "Species", Cell_Kind::Integer, "", 7);
  kit::Field_Resource aniso = Grid(mode_atoms_fields::Id_Aniso, "Anisotropic Thermal Factors / Form Factors");
  Add_Pairs(aniso, Aniso_Titles());
  kit::Field_Resource vectors = Grid(mode_atoms_fields::Id_Vectors);
  Add_Column(vectors, "Mode Number", Cell_Kind::Integer, "", 12);
  Add_Column(vectors, "Atom Label", Cell_Kind::Text, "", 11);
  Add_Column(vectors, "Irrep Label", Cell_Kind::Text, "", 12);
  // Plain values without tick boxes, which is why Add_Pairs is not used: after the three leading
  // columns, Vx to Coefficient are columns 4 to 7.
  for (const char* t : {"Vx", "Vy", "Vz", "Coefficient"}) Add_Column(vectors, t, Cell_Kind::Real, "F11.6", 11);
  kit::Field_Resource modes = Grid(mode_atoms_fields::Id_Modes);
  Add_Column(modes, "Label Amplitude", Cell_Kind::Text, "", 16);
  // A value and its box built by hand, because Add_Pairs fixes the width at 10 and this value
  // needs 11 for its F11.6 format.
  Add_Column(modes, "Amplitude", Cell_Kind::Real, "F11.6", 11);
  Add_Column(modes, "", Cell_Kind::Check, "", 2);
  Add_Column(modes, "VTL Output", Cell_Kind::Integer, "", 11);
  // The limit on the modes is the number of parameter slots from Further up to MPAR, so it follows
  // those constants when they change. Two buttons read "Fix All"; they differ by id, Id_Fix_All
  // and, beside the mode amplitudes, Id_Fix_Modes.
  return Wide(
      Ok_Cancel_Dialog(
          Dialog_Mode_Atoms, "Atoms information (Symmetry Modes)",
          {Spin_Resource(mode_atoms_fields::Id_Count, "Number of Atoms:", 0, 500), atoms, aniso,
           Spin_Resource(mode_atoms_fields::Id_Vector_Count, "Number of Polarisation Vectors", 0, 10000), vectors,
           Spin_Resource(mode_atoms_fields::Id_Mode_Count, "Number of Symmetry Modes", 0,
                         ks::MPAR - ks::Phase_Slot::Further),
           modes, Button_Resource(mode_atoms_fields::Id_Refine_Biso, "Refine B_iso"),
           Button_Resource(mode_atoms_fields::Id_Refine_Baniso, "Refine B_aniso"),
           Button_Resource(Id_Fix_All, "Fix All"),
           Button_Resource(mode_atoms_fields::Id_Refine_Modes, "Refine Mode Amplitudes"),
           Button_Resource(mode_atoms_fields::Id_Fix_Modes, "Fix All")}),
      1240);
}

}  // namespace

// Builds the five resources anew at each call and returns them by value, so a caller may change
// its copies freely.
std::vector<kit::Dialog_Resource> Phase_Atoms_Dialog_Resources() {
  return {Magnetic_Atoms_Dialog(), Rigid_Atoms_Dialog(), Conical_Atoms_Dialog(), Nuclear_Magnetic_Atoms_Dialog(),
          Mode_Atoms_Dialog()};
}

}  // namespace pelquin
