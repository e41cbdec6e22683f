// structure_files_cif_sites.cpp
// The check that a CIF block gives each of its atoms once: two rows of one element at one
// position (their coordinates equal to whole cells, closer than the copies of one atom may
// stand) are one atom given twice when they carry the same label, or when the occupancies
// of that element's rows there sum beyond one atom. Rows of different elements at one
// position (a mixed site), and rows of one element under other labels whose occupancies make
// one atom at most (a split site), are kept; so are rows that give the images of one atom
// under the group's operators, as files that list every atom of the cell do (the group then
// multiplies each of them alike). The rows are found through a hash of their positions by
// element and by a grid of cells no narrower than the distance: a row is compared with the
// rows that fall in the cells around it only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl::formats_internal {

namespace {

/// The occupancy of one element's rows on a site beyond which they hold more than one atom:
/// the rounding of written occupancies (0.667 + 0.334) stays below it.
constexpr double One_Atom_Occupancy = 1.01;
/// Cells of the grid along one axis at most: a finer grid would only cost room.
constexpr int64_t Most_Grid_Cells = 1024;
/// Rows up to which the check compares every pair: fewer comparisons than the grid's
/// look-ups of the cells around each row cost.
constexpr std::size_t Rows_Compared_In_Pairs = 64;

/// The fractional coordinates reduced to 0 <= x < 1.
std::array<double, 3> In_Cell(const std::array<double, 3>& x) {
  std::array<double, 3> y{};
  for (std::size_t i = 0; i < 3; ++i) {
    y[i] = x[i] - std::floor(x[i]);
    if (y[i] >= 1.0) y[i] = 0.0;
  }
  return y;
}

/// Whether two positions of the cell stand closer than a distance, each difference taken to
/// its nearest lattice copy: a difference along an axis beyond what the distance can make
/// there (the distance times the reciprocal length) rules a pair out before the metric is
/// worked out.
struct Near_Test {
  const Cell_Type& cell;
  double reach = 0.0;
  std::array<double, 3> most{};

  Near_Test(const Cell_Type& c, double distance) : cell(c), reach(distance) {
    for (std::size_t i = 0; i < 3; ++i) most[i] = distance * cell.Rec_Len[i];
  }
  bool operator()(const std::array<double, 3>& a, const std::array<double, 3>& b) const {
    std::array<double, 3> d{};
    for (std::size_t i = 0; i < 3; ++i) {
      d[i] = a[i] - b[i];
      d[i] -= std::nearbyint(d[i]);
      if (std::fabs(d[i]) > most[i]) return false;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) sum += d[i] * cell.GD[i][j] * d[j];
    return sum < reach * reach;
  }
};

/// The grid over the cell: along each axis cells at least as wide as the fractional
/// difference a distance `reach` can make (reach times the reciprocal length), so that
/// positions closer than `reach` fall in the same cell or in neighbouring ones.
struct Site_Grid {
  std::array<int64_t, 3> n{1, 1, 1};

  Site_Grid(const Cell_Type& cell, double reach) {
    for (std::size_t i = 0; i < 3; ++i) {
      const double width = reach * cell.Rec_Len[i];
      n[i] = width > 0.0 && std::isfinite(width) ? std::clamp<int64_t>(static_cast<int64_t>(1.0 / width), 1, Most_Grid_Cells) : 1;
    }
  }
  int64_t Index(double x, std::size_t axis) const { return std::min(static_cast<int64_t>(x * static_cast<double>(n[axis])), n[axis] - 1); }
  /// The key of cell (i, j, k), each taken around the grid, for the element `element`.
  uint64_t Key(int64_t i, int64_t j, int64_t k, int32_t element) const {
    const auto wrap = [](int64_t v, int64_t m) { return static_cast<uint64_t>(((v % m) + m) % m); };
    return ((wrap(i, n[0]) * static_cast<uint64_t>(n[1]) + wrap(j, n[1])) * static_cast<uint64_t>(n[2]) + wrap(k, n[2])) *
               4096u + static_cast<uint64_t>(element % 4096);
  }
};

/// A row of the block as the check sees it.
struct Row_Site {
  int32_t element = 0;
  std::array<double, 3> x{};
  double occupancy = 0.0;
};

std::string Site_Text(const std::array<double, 3>& x) {
  std::string text = "(";
  for (std::size_t i = 0; i < 3; ++i) text += (i ? "," : "") + Strip_Text(Fortran_Write("(f8.4)", x[i]));
  return text + ")";
}

std::string Occupancy_Text(double occupancy) { return Strip_Text(Fortran_Write("(f6.3)", occupancy)); }

}  // namespace

bool Sites_Given_Once(const Atom_Site_List_Type& atoms, const std::vector<int32_t>& lines, const Space_Group_Type& group,
                      const Cell_Type& cell) {
  const std::size_t count = std::min(atoms.Atoms.size(), lines.size());
  if (count < 2) return true;
  const double general = static_cast<double>(General_Multiplicity(group));
  // The rows by element (the element's number among the block's, its symbols alike but for
  // the case of their letters), position in the cell and share of an atom on its site (the site occupancy,
  // as the structure keeps it).
  std::vector<std::string_view> elements;
  const auto same_element = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper_Char(x) == Upper_Char(y); });
  };
  std::vector<Row_Site> rows(count);
  for (std::size_t r = 0; r < count; ++r) {
    const Atom_Site_Type& atom = atoms.Atoms[r];
    const std::string_view element = std::string_view(atom.Chem_Symbol).substr(0, Len_Trim(atom.Chem_Symbol));
    const auto found =
        std::find_if(elements.begin(), elements.end(), [&](std::string_view known) { return same_element(known, element); });
    rows[r].element = static_cast<int32_t>(found - elements.begin());
    if (found == elements.end()) elements.push_back(element);
    rows[r].x = In_Cell({atom.Pos[0], atom.Pos[1], atom.Pos[2]});
    rows[r].occupancy = atom.Mult > 0 ? static_cast<double>(atom.Occ) * general / atom.Mult : 0.0;
  }
  // A few rows are compared pair by pair; many through the grid, each with the rows of the
  // cells around it. Either way a row meets the first earlier row of its element that stands
  // within the distance.
  const Near_Test near(cell, Special_Position_Distance);
  std::vector<int32_t> first_near(count, -1);
  if (count <= Rows_Compared_In_Pairs) {
    for (std::size_t r = 1; r < count; ++r)
      for (std::size_t q = 0; q < r; ++q)
        if (rows[q].element == rows[r].element && near(rows[q].x, rows[r].x)) {
          first_near[r] = static_cast<int32_t>(q);
          break;
        }
  } else {
    const Site_Grid grid(cell, Special_Position_Distance);
    std::unordered_map<uint64_t, std::vector<int32_t>> cells;
    cells.reserve(count);
    for (std::size_t r = 0; r < count; ++r) {
      const std::array<double, 3>& x = rows[r].x;
      const std::array<int64_t, 3> at{grid.Index(x[0], 0), grid.Index(x[1], 1), grid.Index(x[2], 2)};
      for (int64_t di = -1; di <= 1; ++di)
        for (int64_t dj = -1; dj <= 1; ++dj)
          for (int64_t dk = -1; dk <= 1; ++dk) {
            const auto it = cells.find(grid.Key(at[0] + di, at[1] + dj, at[2] + dk, rows[r].element));
            if (it == cells.end()) continue;
            for (const int32_t q : it->second)
              if ((first_near[r] < 0 || q < first_near[r]) && rows[static_cast<std::size_t>(q)].element == rows[r].element &&
                  near(rows[static_cast<std::size_t>(q)].x, x))
                first_near[r] = q;
          }
      cells[grid.Key(at[0], at[1], at[2], rows[r].element)].push_back(static_cast<int32_t>(r));
    }
  }
  // The rows of each site (its first row, from 0) and the atoms the element holds there.
  std::vector<int32_t> site_of(count, -1);
  std::vector<double> held(count, 0.0);
  for (std::size_t r = 0; r < count; ++r) {
    const int32_t same = first_near[r];
    if (same < 0) {
      site_of[r] = static_cast<int32_t>(r);
      held[r] = rows[r].occupancy;
      continue;
    }
    const Atom_Site_Type& atom = atoms.Atoms[r];
    const Atom_Site_Type& other = atoms.Atoms[static_cast<std::size_t>(same)];
    const int32_t site = site_of[static_cast<std::size_t>(same)];
    site_of[r] = site;
    held[static_cast<std::size_t>(site)] += rows[r].occupancy;
    const bool earlier = lines[r] < lines[static_cast<std::size_t>(same)];
    const int32_t first_line = std::min(lines[r], lines[static_cast<std::size_t>(same)]);
    const int32_t second_line = std::max(lines[r], lines[static_cast<std::size_t>(same)]);
    const std::string first = Trim_Text(earlier ? atom.Label : other.Label);
    const std::string second = Trim_Text(earlier ? other.Label : atom.Label);
    if (Trim_Text(atom.Label) == Trim_Text(other.Label)) {
      Set_Formats_Error(" => Lines " + std::to_string(first_line) + " and " + std::to_string(second_line) + ": the atom " +
                        first + " is given twice, on one site " + Site_Text(rows[r].x));
      return false;
    }
    if (held[static_cast<std::size_t>(site)] > One_Atom_Occupancy) {
      Set_Formats_Error(" => Lines " + std::to_string(first_line) + " and " + std::to_string(second_line) + ": " + first +
                        " and " + second + " put " + Occupancy_Text(held[static_cast<std::size_t>(site)]) + " atoms of " +
                        Trim_Text(atom.Chem_Symbol) + " on one site " + Site_Text(rows[r].x) + ": an atom given twice");
      return false;
    }
  }
  return true;
}

}  // namespace orvl::formats_internal
