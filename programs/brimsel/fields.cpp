// fields.cpp
// What brimsel writes must fit its fields: a value that would come out as asterisks (or as
// NaN) in the listing or in a rigid-body block stops the run before it is written, naming
// the input line that gave it, so that no block a user pastes into a control file holds a
// value that cannot be read back.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/molecules/molecules.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/field_fit.hpp"
#include "programs/brimsel/brimsel.hpp"

namespace brimsel {

using namespace orvl;

namespace {

constexpr double Deg_To_Rad = 0.017453292519943295;

/// The fields of one record kind, as the listing of a molecule writes them.
constexpr Field_Type Listing_Coordinate{10, 5};  // the atom table (12.5) and the mean of its atoms (10.5)
constexpr Field_Type Listing_Scalar{12, 5};      // Biso, Occ and the atoms' codes
constexpr Field_Type Placement_Field{11, 5};     // centre, angles, codes and tensors of a placed molecule
constexpr Field_Type Radians_Field{9, 5};        // the angles again, in radians

std::string Molecule_Name(const Molecule_Type& m) { return Trim_Text(m.Molecule_Name); }

/// The molecule `i` as read (its description `m` when the run holds no such molecule).
const Molecule_Type& Source_Molecule(const Brimsel_Run_Type& run, int32_t i, const Molecule_Type& m) {
  const auto k = static_cast<std::size_t>(i - 1);
  return i >= 1 && k < run.Molecules.size() ? run.Molecules[k] : m;
}

/// The lines of molecule `i`'s block, empty when they are not known.
const Molecule_Block_Lines_Type& Block_Lines_Of(const Brimsel_Run_Type& run, int32_t i) {
  static const Molecule_Block_Lines_Type none;
  const auto k = static_cast<std::size_t>(i - 1);
  return i >= 1 && k < run.Block_Lines.size() ? run.Block_Lines[k] : none;
}

/// Where an atom's values came from: its line of the input file, when it is known.
std::string Atom_Place(const Brimsel_Run_Type& run, int32_t i, std::size_t k, const Molecule_Type& m) {
  const auto& lines = Block_Lines_Of(run, i).Atoms;
  const std::string label = k < m.Atom_Name.size() ? Trim_Text(m.Atom_Name[k]) : std::to_string(k + 1);
  return Input_Place(run, k < lines.size() ? lines[k] : 0) + " (atom " + label + " of molecule " + Molecule_Name(m) + ")";
}

}  // namespace

std::string Frame_Place(const Brimsel_Run_Type& run, int32_t i) {
  const auto k = static_cast<std::size_t>(i - 1);
  return Input_Place(run, i >= 1 && k < run.Frame_Lines.size() ? run.Frame_Lines[k] : 0);
}

std::string Input_Place(const Brimsel_Run_Type& run, long line) {
  std::string where = "file " + Trim_Text(run.Input_Name);
  if (line > 0) where += ", line " + std::to_string(line);
  return where;
}

void Check_Field(const std::string& where, const std::string& what, float value, Field_Type field) {
  if (const std::string overflow = Field_Overflow_Text(what, value, field); !overflow.empty())
    throw Brimsel_Error(" => " + where + ": " + overflow);
}

void Check_Atom_Fields(const Brimsel_Run_Type& run, int32_t i, const Molecule_Type& m, const char* description,
                       const Atom_Fields_Type& fields) {
  const std::size_t n = std::min({m.Atom_Coords.size(), m.Atom_Biso.size(), m.Atom_Occ.size(),
                                  static_cast<std::size_t>(std::max(m.N_Atoms, 0))});
  const Molecule_Type& source = Source_Molecule(run, i, m);
  for (std::size_t k = 0; k < n; ++k) {
    const std::string where = Atom_Place(run, i, k, source);
    for (std::size_t c = 0; c < 3; ++c)
      Check_Field(where, std::string(description) + " coordinate", m.Atom_Coords[k][c], fields.Coordinates[c]);
    Check_Field(where, "Biso", m.Atom_Biso[k], fields.Scalars);
    Check_Field(where, "occupancy", m.Atom_Occ[k], fields.Scalars);
    // The connectivity is written in 4 columns, in the listing and in the Z-matrix block.
    if (k < m.Atom_Connect.size())
      for (int32_t c : m.Atom_Connect[k])
        if (const std::string overflow = Integer_Field_Overflow_Text("connectivity", c, 4); !overflow.empty())
          throw Brimsel_Error(" => " + where + ": " + overflow);
    if (!fields.Codes) continue;
    if (k < m.Atom_Coord_Codes.size())
      for (float code : m.Atom_Coord_Codes[k]) Check_Field(where, "refinement code", code, Listing_Scalar);
    if (k < m.Atom_Biso_Code.size()) Check_Field(where, "refinement code", m.Atom_Biso_Code[k], Listing_Scalar);
    if (k < m.Atom_Occ_Code.size()) Check_Field(where, "refinement code", m.Atom_Occ_Code[k], Listing_Scalar);
  }
}

namespace {

/// Every value the listing of `m` writes: the atom table, the mean of its atoms, and the
/// placement and tensors of a placed molecule.
void Check_Listing_Fields(const Brimsel_Run_Type& run, int32_t i, const Molecule_Type& m, const char* description) {
  Check_Atom_Fields(run, i, m, description,
                    {{Listing_Coordinate, Listing_Coordinate, Listing_Coordinate}, Listing_Scalar, m.In_Crystal});
  if (!m.In_Crystal) return;
  const std::string where = Input_Place(run, Block_Lines_Of(run, i).Placement) + " (placement of molecule " +
                            Molecule_Name(Source_Molecule(run, i, m)) + ")";
  for (std::size_t c = 0; c < 3; ++c) {
    Check_Field(where, "centre coordinate", m.Centre[c], Placement_Field);
    Check_Field(where, "orientation angle", m.Orient_Angles[c], Placement_Field);
    Check_Field(where, "orientation angle in radians", static_cast<float>(m.Orient_Angles[c] * Deg_To_Rad),
                Radians_Field);
    Check_Field(where, "refinement code", m.Centre_Codes[c], Placement_Field);
    Check_Field(where, "refinement code", m.Orient_Codes[c], Placement_Field);
  }
  const std::string tls = Pad_Text(m.TLS_Kind, Molecule_TLS_Kind_Length);
  for (std::size_t c = 0; c < 6; ++c) {
    if (tls[0] == 'T') Check_Field(where, "T-tensor element", m.T_Tensor[c], Placement_Field);
    if (tls[0] == 'T') Check_Field(where, "refinement code", m.T_Codes[c], Placement_Field);
    if (tls[1] == 'L') Check_Field(where, "L-tensor element", m.L_Tensor[c], Placement_Field);
    if (tls[1] == 'L') Check_Field(where, "refinement code", m.L_Codes[c], Placement_Field);
  }
  if (tls[2] == 'S')
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) {
        Check_Field(where, "S-tensor element", m.S_Tensor[r][c], Placement_Field);
        Check_Field(where, "refinement code", m.S_Codes[r][c], Placement_Field);
      }
}

}  // namespace

const char* Description_Name(const Molecule_Type& m) {
  const std::string kind = Trim_Text(m.Coordinates_Type);
  if (kind == "F") return "fractional";
  if (kind == "C") return "Cartesian";
  if (kind == "S") return "spherical";
  if (kind == "Z") return "Z-matrix";
  return "molecule";
}

void List_Molecule(const Brimsel_Run_Type& run, int32_t i, const Molecule_Type& m) {
  Check_Listing_Fields(run, i, m, Description_Name(m));
  Write_Molecule(m, run.Output_Unit);
}

}  // namespace brimsel
