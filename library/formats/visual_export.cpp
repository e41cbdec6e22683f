// visual_export.cpp
// VTK structured grids, binary volumetric grids and PDB files for outside viewers.
#include "library/formats/visual_export.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

using byte_stream::Put_Float;
using byte_stream::Put_Int32;
using byte_stream::Put_Text;

/// The writer of `name` could not open it (`what` "opening") or write it whole ("writing"):
/// the refusal of the output helper when it refused the name (a FIFO that no program reads, a
/// link of another user), which names the file and says why, else "Error <what> the file:
/// <name> (<the system's reason>)".
void Set_Export_Error(const Rewritten_File& file, std::string_view what, const std::string& name) {
  if (file.Reason().empty() && file.Error().starts_with("Refused to "))
    Set_Visual_Export_Error(file.Error());
  else
    Set_Visual_Export_Error("Error " + std::string(what) + " the file: " + name + " (" + file.Why() + ")");
}

/// Puts the file of an export in place; a write, sync, close or rename that failed sets the
/// error naming the file and the reason, and the earlier file stays.
bool Finish_Export(Rewritten_File& file, const std::string& name) {
  if (file.Close()) return true;
  Set_Export_Error(file, "writing", name);
  return false;
}

void Put_Values(std::ostream& out, std::span<const float> v) { byte_stream::Put_Floats(out, v); }
void Put_Values(std::ostream& out, std::span<const double> v) { byte_stream::Put_Doubles(out, v); }

int32_t Extent(int32_t n) { return std::max(n, 0); }

/// An integer as the XML text writes it: its decimal digits without blanks.
std::string Xml_Integer(int64_t n) { return Trim_Text(Remove_Blanks(List_Write(n))); }

/// Cartesian coordinates of a fractional position.
Cell_Vector To_Cartesian(const Cell_Matrix& c, const Cell_Vector& x) {
  Cell_Vector r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = c[i][0] * x[0] + c[i][1] * x[1] + c[i][2] * x[2];
  return r;
}

/// The n values of a grid, zeros for any its array lacks, in blocks.
template <class T>
void Put_Grid_Values(std::ostream& out, const Grid_3D_Type<T>& grid, std::size_t n) {
  const std::size_t held = std::min(n, grid.Values.size());
  Put_Values(out, std::span<const T>(grid.Values.data(), held));
  const std::vector<T> zeros(std::min<std::size_t>(n - held, 8192), T{});
  for (std::size_t left = n - held; left > 0; left -= std::min(left, zeros.size()))
    Put_Values(out, std::span<const T>(zeros.data(), std::min(left, zeros.size())));
}

template <class T>
bool Write_Grid(const Grid_3D_Type<T>& grid, const Cell_Type& cell, std::string_view title,
                const std::string& file_name, std::string_view kind) {
  const bool periodic = Trim_Text(kind) == "P" || Trim_Text(kind) == "p";
  const std::string name = Grid_Map_File_Name(file_name, kind);
  Rewritten_File file(name);
  std::ostream& out = file.Stream();
  if (!file.Is_Open()) {
    Set_Export_Error(file, "opening", name);
    return false;
  }
  const int32_t nx = Extent(grid.Nx), ny = Extent(grid.Ny), nz = Extent(grid.Nz);
  const std::size_t n = grid.Node_Count();
  for (int32_t v : {3, 0, 0, 0}) Put_Int32(out, v);
  Put_Text(out, title, 79);
  out.put('\n');
  for (int32_t v : {periodic ? 1 : 0, 0, 1, 3, nx, ny, nz, static_cast<int32_t>(n)}) Put_Int32(out, v);
  for (float v : cell.Cell_Len) Put_Float(out, v);
  for (float v : cell.Cell_Ang) Put_Float(out, v);
  Put_Grid_Values(out, grid, n);
  return Finish_Export(file, name);
}

}  // namespace

std::string VTS_File_Name(const std::string& File_Name) { return Trim_Text(File_Name) + ".vts"; }

std::string Grid_Map_File_Name(const std::string& File_Name, std::string_view Grid_Kind) {
  const bool periodic = Trim_Text(Grid_Kind) == "P" || Trim_Text(Grid_Kind) == "p";
  return Trim_Text(File_Name) + (periodic ? ".pgrid" : ".ggrid");
}

std::string PDB_File_Name(const std::string& File_Name) { return Trim_Text(File_Name) + ".pdb"; }

bool Write_VTS_Grid(const Grid_3D_Type<float>& grid, const Cell_Type& cell, float xmin, float xmax, float ymin,
                    float ymax, float zmin, float zmax, const std::string& File_Name) {
  const std::string name = VTS_File_Name(File_Name);
  Rewritten_File file(name);
  std::ostream& out = file.Stream();
  if (!file.Is_Open()) {
    Set_Export_Error(file, "opening", name);
    return false;
  }
  const int32_t nx = Extent(grid.Nx), ny = Extent(grid.Ny), nz = Extent(grid.Nz);
  const auto n = static_cast<int64_t>(grid.Node_Count());
  const std::string extent = Xml_Integer(0) + " " + Xml_Integer(nx - 1) + " " + Xml_Integer(0) + " " +
                             Xml_Integer(ny - 1) + " " + Xml_Integer(0) + " " + Xml_Integer(nz - 1);
  out << "<?xml version=\"1.0\"?>\n"
      << "<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">\n"
      << "<StructuredGrid WholeExtent=\"" << extent << "\">\n"
      << "<Piece Extent=\"" << extent << "\">\n"
      << "<Points>\n"
      << "<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" Name=\"points\" format=\"appended\"/>\n"
      << "</Points>\n"
      << "<PointData scalars=\"density\">\n"
      << "<DataArray NumberOfComponents=\"1\" offset=\"" << Xml_Integer(12 * n + 4)
      << "\" type=\"Float32\" Name=\"density\" format=\"appended\"/>\n"
      << "</PointData>\n"
      << "</Piece>\n"
      << "</StructuredGrid>\n"
      << "<AppendedData encoding=\"raw\">\n"
      << "_";
  Put_Int32(out, static_cast<int32_t>(12 * n));
  const float dx = nx > 0 ? (xmax - xmin) / static_cast<float>(nx) : 0.0f;
  const float dy = ny > 0 ? (ymax - ymin) / static_cast<float>(ny) : 0.0f;
  const float dz = nz > 0 ? (zmax - zmin) / static_cast<float>(nz) : 0.0f;
  // The points a row of the first index at a time, written in blocks. Each Cartesian
  // coordinate is c0 x + c1 y + c2 z summed in that order, as To_Cartesian sums it; the
  // terms of y and z are those of the row.
  const Cell_Matrix& c = cell.Cr_Orth_cel;
  std::vector<float> xs(static_cast<std::size_t>(nx)), points;
  for (int32_t i = 1; i <= nx; ++i) xs[static_cast<std::size_t>(i - 1)] = xmin + static_cast<float>(i - 1) * dx;
  points.reserve(3 * static_cast<std::size_t>(nx) + 12288);
  for (int32_t k = 1; k <= nz; ++k)
    for (int32_t j = 1; j <= ny; ++j) {
      const float y = ymin + static_cast<float>(j - 1) * dy, z = zmin + static_cast<float>(k - 1) * dz;
      const std::array<float, 3> ty{c[0][1] * y, c[1][1] * y, c[2][1] * y}, tz{c[0][2] * z, c[1][2] * z, c[2][2] * z};
      const std::size_t at = points.size();
      points.resize(at + 3 * xs.size());
      float* row = points.data() + at;
      for (std::size_t i = 0; i < xs.size(); ++i)
        for (std::size_t r = 0; r < 3; ++r) row[3 * i + r] = c[r][0] * xs[i] + ty[r] + tz[r];
      if (points.size() >= 12288) {
        byte_stream::Put_Floats(out, points);
        points.clear();
      }
    }
  byte_stream::Put_Floats(out, points);
  Put_Int32(out, static_cast<int32_t>(4 * n));
  Put_Grid_Values(out, grid, static_cast<std::size_t>(n));
  out << "\n</AppendedData>\n</VTKFile>\n";
  return Finish_Export(file, name);
}

bool Write_Grid_Map(const Grid_3D_Type<float>& grid, const Cell_Type& cell, std::string_view Grid_Title,
                    const std::string& File_Name, std::string_view Grid_Kind) {
  return Write_Grid(grid, cell, Grid_Title, File_Name, Grid_Kind);
}

bool Write_Grid_Map(const Grid_3D_Type<double>& grid, const Cell_Type& cell, std::string_view Grid_Title,
                    const std::string& File_Name, std::string_view Grid_Kind) {
  return Write_Grid(grid, cell, Grid_Title, File_Name, Grid_Kind);
}

bool Write_PDB_File(const Cell_Type& cell, const Space_Group_Type& group, const Atom_Site_List_Type& atoms,
                    const std::string& File_Name) {
  const std::string name = PDB_File_Name(File_Name);
  Rewritten_File file(name);
  if (!file.Is_Open()) {
    Set_Export_Error(file, "opening", name);
    return false;
  }
  const auto Line = [&file](std::string_view text) { file.Stream() << text << '\n'; };
  const int32_t m = std::min<int32_t>(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
  const std::string symbol = Trim_Text(group.HM_Symbol).substr(0, 11);
  Line("TITLE     pdb (protein data bank) file generated by ORANVEL");
  Line(Fortran_Write("(a,3f9.3,3f7.2,a11,i4)", "CRYST1", cell.Cell_Len, cell.Cell_Ang,
                     Adjust_Right(Pad_Text(symbol, 11)), m));
  Line("ORIGX1      1.000000  0.000000  0.000000        0.00000");
  Line("ORIGX2      0.000000  1.000000  0.000000        0.00000");
  Line("ORIGX3      0.000000  0.000000  1.000000        0.00000");
  for (int32_t r = 1; r <= 3; ++r)
    Line(Fortran_Write("(a,i1,4x,3f10.6,5x,f10.5)", "SCALE", r, cell.Orth_Cr_cel[Slot(r)], 0.0f));

  int32_t serial = 0;
  const auto n_atoms = std::min<std::size_t>(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
  std::vector<Cell_Vector> positions;
  for (std::size_t a = 0; a < n_atoms; ++a) {
    const Atom_Site_Type& atom = atoms.Atoms[a];
    positions.assign(1, Reduce_Mod_One(atom.Pos));
    for (int32_t j = 2; j <= m; ++j) {
      const Cell_Vector q = Reduce_Mod_One(Apply_Sym_Op(group.Sym_Ops[Slot(j)], positions[0]));
      const bool known = std::any_of(positions.begin(), positions.end(), [&q](const Cell_Vector& r) {
        return std::fabs(q[0] - r[0]) + std::fabs(q[1] - r[1]) + std::fabs(q[2] - r[2]) < 1.0e-6f;
      });
      if (!known) positions.push_back(q);
    }
    const std::string symbol_field = Adjust_Right(Pad_Text(Trim_Text(atom.Chem_Symbol), 5));
    for (const Cell_Vector& p : positions) {
      ++serial;
      Line(Fortran_Write("(a,i5,a,14x,3f8.3,2f6.2,10x,a)", "ATOM  ", serial, symbol_field,
                         To_Cartesian(cell.Cr_Orth_cel, p), 1.0f, 0.0f, Pad_Text(atom.Chem_Symbol, 2)));
    }
  }
  // A file that did not all reach the disk is an error, as one that could not be opened.
  return Finish_Export(file, name);
}

}  // namespace orvl
