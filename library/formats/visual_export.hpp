// visual_export.hpp
// Files for outside 3-D viewers: a grid of values over a cell as a VTK XML
// structured grid (.vts) or as a binary periodic or general grid (.pgrid,
// .ggrid), and a structure as a PDB coordinate file with every position its
// atoms occupy in the unit cell.
//
// Binary numbers are little-endian, written field by field without record
// markers. A writer that cannot open or write its file whole sets Visual_Export_Error() and
// Visual_Export_Error_Text() (the file and the reason); nothing in the module clears them. A file
// that could not be written whole keeps its earlier text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/math/error_state.hpp"
#include "library/math/overwrite_vector.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// Error state of the writers: the text holds at most 132 characters; blank when there is
// no error.
inline constexpr std::size_t Visual_Export_Error_Text_Length = 132;
inline thread_local Error_Record_Type Visual_Export_Error_Record{Visual_Export_Error_Text_Length, Error_Text_Rule::Cut};
inline bool Visual_Export_Error() { return Visual_Export_Error_Record.Flag; }
inline const std::string& Visual_Export_Error_Text() { return Visual_Export_Error_Record.Text; }
inline void Set_Visual_Export_Error(std::string_view message) { Visual_Export_Error_Record.Set(message); }
inline void Clear_Visual_Export_Error() { Visual_Export_Error_Record.Clear(); }

/// A three-dimensional grid of values, node (i, j, k) counted from 1, stored with i
/// fastest, then j, then k. Extents below 0 count as 0.
template <class T>
struct Grid_3D_Type {
  int32_t Nx = 0;
  int32_t Ny = 0;
  int32_t Nz = 0;
  Overwrite_Vector<T> Values;  // Nx Ny Nz values

  /// Sized for nx x ny x nz nodes, every value zero.
  Grid_3D_Type() = default;
  Grid_3D_Type(int32_t nx, int32_t ny, int32_t nz)
      : Nx(nx), Ny(ny), Nz(nz), Values(Node_Count(), T{}) {}
  std::size_t Node_Count() const {
    auto e = [](int32_t n) { return static_cast<std::size_t>(n > 0 ? n : 0); };
    return e(Nx) * e(Ny) * e(Nz);
  }
  T& operator()(int32_t i, int32_t j, int32_t k) { return Values[Index(i, j, k)]; }
  const T& operator()(int32_t i, int32_t j, int32_t k) const { return Values[Index(i, j, k)]; }

 private:
  std::size_t Index(int32_t i, int32_t j, int32_t k) const {
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(Nx) * (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(Ny) * static_cast<std::size_t>(k - 1));
  }
};

/// The names the writers below give their files: `File_Name`.vts, .pgrid (Grid_Kind "P" or
/// "p") or .ggrid, and .pdb. Each writer returns whether it wrote its file; one that did
/// not sets the error state, which no writer clears.
std::string VTS_File_Name(const std::string& File_Name);
std::string Grid_Map_File_Name(const std::string& File_Name, std::string_view Grid_Kind);
std::string PDB_File_Name(const std::string& File_Name);

/// `File_Name`.vts: the Cartesian positions of the nodes spread over the fractional box
/// (step = range / number of nodes) and the grid values, both appended as raw binary.
bool Write_VTS_Grid(const Grid_3D_Type<float>& grid, const Cell_Type& cell, float xmin, float xmax, float ymin,
                    float ymax, float zmin, float zmax, const std::string& File_Name);

/// `File_Name`.pgrid (Grid_Kind "P" or "p") or .ggrid: header, cell and the values in
/// array order, as single or double precision reals.
bool Write_Grid_Map(const Grid_3D_Type<float>& grid, const Cell_Type& cell, std::string_view Grid_Title,
                    const std::string& File_Name, std::string_view Grid_Kind);
bool Write_Grid_Map(const Grid_3D_Type<double>& grid, const Cell_Type& cell, std::string_view Grid_Title,
                    const std::string& File_Name, std::string_view Grid_Kind);

/// `File_Name`.pdb: the cell, the orthogonalisation and scale records, and one ATOM
/// record per distinct position of every atom in the unit cell.
bool Write_PDB_File(const Cell_Type& cell, const Space_Group_Type& group, const Atom_Site_List_Type& atoms,
                    const std::string& File_Name);

}  // namespace orvl
