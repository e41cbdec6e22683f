// geometry_twins.cpp
// Twin laws: reading the keyword lines of a law, listing it, and completing
// its matrices into the transformations of the domains' indices.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/atoms/structure_geometry.hpp"
#include "library/instrument/diffractometer_geometry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {
namespace {

// Reads a twin law from keyword lines, prints it and turns the input matrices into transformations
// of (hkl) with their inverses. Reading and completing are separate steps: Read_Twin_Law passes
// lines to Read_Twin_Line, which stores the matrices as typed, and Write_Twin_Law converts them in
// place while listing, according to the kind. A law of kind 1, 2 or 3 that has been read but not
// written therefore still holds raw input. Kind 4 is complete after reading, because its matrices
// are rotations. Failures go to the diffractometer-geometry error state, which both public
// routines clear on entry.
constexpr std::size_t Twin_Name_Length = 80;
constexpr std::size_t Twin_Line_Length = 132;

// One keyword line: false (error state set) when its values cannot be read.
bool Read_Twin_Line(std::string line, Twin_Law_Type& twin, int32_t& n, bool& finished) {
  // The cut comes before the left adjustment, so leading blanks use up part of the 132 characters:
  // a line indented by 10 keeps at most 122 characters of content.
  line = Adjust_Left(line.substr(0, std::min(line.size(), Twin_Line_Length)));
  // Keywords are eight characters long, so the size test also keeps both substr calls below in
  // range. TWIN_end has exactly eight and just passes, with empty values.
  if (line.empty() || line[0] == '!' || line[0] == '#' || line.size() < 8) return true;
  const std::string key = line.substr(0, 8);
  const std::string values = line.substr(8);
  if (key == "TWIN_nam") {
    twin.twin_name = Pad_Text(values, Twin_Name_Length);
  } else if (key == "TWIN_typ") {
    int32_t kind = 0;
    if (List_Read(values, kind) != Iostat_OK) {
      Set_Diffractometer_Geometry_Error(" => Error reading the TWIN law file, item: TWIN_typ");
      return false;
    }
    if (kind < 1 || kind > 4) {
      Set_Diffractometer_Geometry_Error(" => Illegal TWIN_typ: It should be 1, 2, 3 or 4!");
      return false;
    }
    twin.twin_kind = kind;
    // Slot 0 keeps the identity that Read_Twin_Law filled in, and the next matrix goes to slot 1.
    // TWIN_typ 4 has to precede the matrices, since it resets the count: after two matrices n
    // would drop from 2 to 1 and the next one would replace the second.
    if (kind == 4) n = 1;  // domain 1 is the reference, the identity
  } else if (key == "TWIN_rot" || key == "TWIN_uma" || key == "TWIN_mat") {
    // The test precedes any indexing with n. For kind 4 the reference domain takes one of the
    // slots.
    if (n >= Max_Twin_Domains) {
      Set_Diffractometer_Geometry_Error(" => Error: more than 48 twin domains, item: " + key);
      return false;
    }
    const std::size_t d = static_cast<std::size_t>(n);
    int ios = Iostat_OK;
    if (key == "TWIN_rot") {
      // Values are read into locals first, so a line that fails leaves the slot as it was.
      Geometry_Vector axis{};
      float angle = 0.0f;
      ios = List_Read(values, axis, angle);
      if (ios == Iostat_OK) {
        twin.twin_axis[d] = axis;
        twin.twin_angle[d] = angle;
        twin.twin_mat[d] = Rotation_Matrix_Axis(axis, angle);
        // The inverse of a rotation is its transpose, so no cofactor inversion is needed here.
        twin.twin_inv[d] = Transposed(twin.twin_mat[d]);
      }
    } else if (key == "TWIN_uma") {
      Geometry_Vector angles{};
      ios = List_Read(values, angles);
      if (ios == Iostat_OK) {
        Rotation_Matrix_XYZ(angles, twin.twin_mat[d]);
        twin.twin_inv[d] = Transposed(twin.twin_mat[d]);
        // The axis and angle are recovered from the matrix because the kind 4 listing prints them
        // for each domain, whichever keyword gave the rotation.
        Get_Axis_Angle_From_Rotation(twin.twin_mat[d], twin.twin_axis[d], twin.twin_angle[d]);
      }
    } else {
      Geometry_Matrix m{};
      ios = List_Read(values, m);
      if (ios == Iostat_OK) {
        twin.twin_mat[d] = m;
        // A matrix typed in need not be a rotation, so it gets a general inverse; the axis and
        // angle of the slot are not set.
        twin.twin_inv[d] = Invert_3x3_Cofactor(m);
      }
    }
    if (ios != Iostat_OK) {
      Set_Diffractometer_Geometry_Error(" => Error reading the TWIN law file, item: " + key);
      return false;
    }
    ++n;
  } else if (key == "TWIN_end") {
    finished = true;
  }
  return true;
}

void Write_Rows(int32_t unit, std::string_view lead, const Geometry_Matrix& m) {
  for (const auto& row : m) Unit_Write(unit, "(a,3f10.5)", std::string(lead), row);
}

// A kind outside 1 to 4 writes nothing, not even the type line.
void Write_Description(int32_t unit, int32_t kind) {
  static const std::vector<std::string> kind1{
      "         The domains contributing to an observation have indices",
      "         obtained from the input (h,k,l) by multiplying the vector",
      "         (hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}",
      "         The domains contributing to each observation are those that",
      "         give integer indices (hkl)n after applying the matrix P.",
      "         The new indices are (hkl)n."};
  static const std::vector<std::string> kind2{
      "         The input indices are given w.r.t. the super-lattice. It is",
      "         supposed that a sub-lattice exist and the orientation of the",
      "         superlattice could have different orientational domains.",
      "         Each domain is entered as a matrix relating the superlattice",
      "         direct cell to the parent sub-lattice."};
  static const std::vector<std::string> kind3{
      "         The input indices correspond to the first domain. The orientation",
      "         of the first domain with respect to a cartesian frame is given",
      "         by the user as well as for the other domains.",
      "         Each domain is given by the orientation in the Cartesian frame",
      "         of each cell parameter a, b, c. Only the direction is needed."};
  static const std::vector<std::string> kind4{
      "         The input indices correspond to the first domain. The orientation",
      "         of the n-domain (n/=1) is obtained by a rotation matrix for which",
      "         only the direction in the Busing-Levy cartesian frame attached to the",
      "         crystal and the value of the angle are given. The program calculates",
      "         the Cartesian vectors  z1(n)= U R(n) B h for h indices corresponding to",
      "         all equivalent reflections plus those that have a close value of",
      "         d-spacing. If |z1(n)-z1(1)| < delta the corresponding indices may",
      "         contribute to the total intensity."};
  const std::vector<std::string>* lines = nullptr;
  std::size_t width = 0;
  switch (kind) {
    case 1: lines = &kind1; width = 70; break;
    case 2: lines = &kind2; width = 71; break;
    case 3: lines = &kind3; width = 75; break;
    case 4: lines = &kind4; width = 81; break;
    default: return;
  }
  Write_Record(unit, " => Type of the twin-law:  TWIN_typ=" + std::to_string(kind) + " ");
  for (std::size_t i = 0; i < lines->size(); ++i) {
    // The last line of kind 3 has its own width, 76 instead of 75. Taking the maximum with the
    // text's length keeps the requested width from falling below the text.
    const std::size_t w = (kind == 3 && i + 1 == lines->size()) ? 76 : width;
    Write_Record(unit, Pad_Text((*lines)[i], std::max(w, (*lines)[i].size())));
  }
}

// Kind 3: the Cartesian axes of each domain's cell from the directions given,
// then the index transformation of domain 1 into domain n, (GR D1 Dn^-1 GD)^T.
void Complete_Cartesian_Domains(Twin_Law_Type& twin, const Cell_Type& cell) {
  // Each row is a direction of any length, rescaled to the cell length of its axis: (3,0,4) has
  // norm 5, so with a cell length of 10 it becomes (6,0,8). A zero row stays zero, which avoids
  // dividing by zero.
  const auto axes = [&](const Geometry_Matrix& rows) {
    Geometry_Matrix d{};
    for (std::size_t i = 0; i < 3; ++i) {
      const float len = Norm(rows[i]);
      for (std::size_t j = 0; j < 3; ++j) d[i][j] = len > 0.0f ? rows[i][j] / len * cell.Cell_Len[i] : 0.0f;
    }
    return d;
  };
  // Taken before the loop, whose first pass overwrites slot 0; later domains would otherwise be
  // related to the transformed matrix instead of the input axes.
  const Geometry_Matrix d1 = axes(twin.twin_mat[0]);
  for (int32_t n = 0; n < twin.num_domains; ++n) {
    const std::size_t k = static_cast<std::size_t>(n);
    const Geometry_Matrix dn = axes(twin.twin_mat[k]);
    twin.twin_mat[k] = Transposed(Multiply(cell.GR, Multiply(d1, Multiply(Invert_3x3_Cofactor(dn), cell.GD))));
    twin.twin_inv[k] = Invert_3x3_Cofactor(twin.twin_mat[k]);
  }
}

}  // namespace

std::string Twin_Law_Type::Pad_Twin_Name(std::string_view name) { return Pad_Text(name, Twin_Name_Length); }

// A given unit takes precedence over lines; with neither, the law has no domains and is accepted.
// ok becomes true only at the very end, so every early return leaves it false.
void Read_Twin_Law(Twin_Law_Type& twin, bool& ok, std::optional<int32_t> unit, const File_Lines_Type* lines) {
  Clear_Diffractometer_Geometry_Error();
  ok = false;
  twin.twin_name = Twin_Law_Type::Pad_Twin_Name(" No-name ");
  twin.twin_kind = 0;
  // Gives domain 1 of kind 4 its identity matrix, which no keyword line supplies.
  twin.twin_mat.fill(Identity_3x3_sp);
  int32_t n = 0;
  bool finished = false;
  if (unit) {
    std::string line;
    // Reading stops right after TWIN_end, leaving later records of the unit unread; the end of the
    // file also ends the law. The record number serves the error message and counts from the first
    // record read here.
    for (int32_t record = 1; !finished; ++record) {
      const int ios = Read_Record(*unit, line);
      if (ios == Iostat_End) break;
      if (ios != Iostat_OK) {
        Set_Diffractometer_Geometry_Error(
            Fortran_Write("(a,i5)", " => Error reading in the input file, at line: ", record));
        twin.num_domains = n;
        return;
      }
      if (!Read_Twin_Line(line, twin, n, finished)) return;
    }
  } else if (lines != nullptr) {
    // Bounded by both the declared count and the lines really held; a negative count reads
    // nothing.
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(lines->Line_Count, 0)), lines->Text_Lines.size());
    for (std::size_t i = 0; i < count && !finished; ++i)
      if (!Read_Twin_Line(lines->Text_Lines[i], twin, n, finished)) return;
  }
  twin.num_domains = n;
  // The kind may be missing while there are fewer than two domains: one TWIN_mat without TWIN_typ
  // is accepted with kind 0, two are refused.
  if (twin.twin_kind != 0 || n < 2) {
    ok = true;
  } else {
    Set_Diffractometer_Geometry_Error(" => Error: The type of twin is unknown! TWIN_typ not given!");
  }
}

// Changes the law as well as listing it. For kind 3 call it once per reading, because the
// directions are replaced by index transformations and a second call would take those for
// directions.
void Write_Twin_Law(Twin_Law_Type& twin, int32_t unit, const Cell_Type* cell) {
  Clear_Diffractometer_Geometry_Error();
  const int32_t domains = std::clamp(twin.num_domains, 0, Max_Twin_Domains);
  Write_Record(unit, " ");
  Write_Record(unit, "    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS");
  Write_Record(unit, "    ------------------------------------------");
  Write_Record(unit, " ");
  Write_Record(unit, " => Name of the twin-law: " + Trim_Text(twin.twin_name));
  Write_Description(unit, twin.twin_kind);
  Unit_Write(unit, "(a,i3)", " => Number of matrices describing the twin-law: ", twin.num_domains);
  if (twin.twin_kind == 4) {
    // Starts at 2 because domain 1 is the identity reference. This kind returns early, its
    // matrices and inverses having been set while reading.
    for (int32_t n = 2; n <= domains; ++n) {
      const std::size_t k = static_cast<std::size_t>(n - 1);
      Write_Record(unit, " ");
      Unit_Write(unit, "(a,i3)", " => Input axis and angle for domain Number: ", n);
      Unit_Write(unit, "(a,3f10.5,a,f10.5)", "            [uvw]=[", twin.twin_axis[k], "]   ang=", twin.twin_angle[k]);
      Write_Record(unit, "    Rotation matrix: ");
      Write_Rows(unit, "                   ", twin.twin_mat[k]);
    }
    return;
  }
  if (twin.twin_kind < 1 || twin.twin_kind > 3) return;
  for (int32_t n = 1; n <= domains; ++n) {
    Unit_Write(unit, "(a,i3)", " => Input matrix for domain Number: ", n);
    Write_Rows(unit, "                   ", twin.twin_mat[static_cast<std::size_t>(n - 1)]);
  }
  // Complete_Cartesian_Domains loops up to num_domains, so the clamped value must be stored before
  // it runs.
  twin.num_domains = domains;
  switch (twin.twin_kind) {
    case 1:
      for (int32_t n = 0; n < domains; ++n)
        twin.twin_inv[static_cast<std::size_t>(n)] = Invert_3x3_Cofactor(twin.twin_mat[static_cast<std::size_t>(n)]);
      break;
    case 2: {
      // Inverted before the loop because the first pass turns slot 0 into the identity. With
      // diag(2,2,2) first and diag(4,2,2) second, domain 2 becomes diag(2,1,1) and its inverse
      // diag(0.5,1,1).
      const Geometry_Matrix p = Invert_3x3_Cofactor(twin.twin_mat[0]);
      for (int32_t n = 0; n < domains; ++n) {
        const std::size_t k = static_cast<std::size_t>(n);
        twin.twin_mat[k] = Multiply(twin.twin_mat[k], p);
        twin.twin_inv[k] = Invert_3x3_Cofactor(twin.twin_mat[k]);
      }
      break;
    }
    default:
      // By now the heading and the input matrices are already written; without a cell the matrices
      // stay as input and the final section is left out.
      if (cell == nullptr) {
        Set_Diffractometer_Geometry_Error(" => Error: fow TWIN_typ=3, cell must be given!");
        return;
      }
      Complete_Cartesian_Domains(twin, *cell);
      break;
  }
  Write_Record(unit, " => Final direct and inverse matrices acting on (hkl): ");
  for (int32_t n = 1; n <= domains; ++n) {
    const std::size_t k = static_cast<std::size_t>(n - 1);
    Unit_Write(unit, "(a,i3)", " => Matrices for domain Number: ", n);
    // Each output line pairs row i of the direct matrix with row i of its inverse.
    for (std::size_t i = 0; i < 3; ++i)
      Unit_Write(unit, "(a,3f10.5,a,3f10.5)", "         ", twin.twin_mat[k][i], "     ", twin.twin_inv[k][i]);
  }
}

}  // namespace orvl
