// structure_files_cif_sites.cpp
// The check that a CIF block gives each of its atoms once: two rows of one element at one
// position (their coordinates equal to whole cells, closer than the copies of one atom may
// stand) are one atom given twice when they carry the same label, or when the occupancies
// of that element's rows there sum beyond one atom. Rows of different elements at one
// position (a mixed site), and rows of one element under other labels whose occupancies make
// one atom at most (a split site), are kept. A row that stands on the image of an earlier
// row of its element under another operator of the group, as in files that list every atom
// of the cell, is that atom again: with the same occupancy it is dropped, which is said
// (the group makes its copies); with another its occupancy counts on the earlier row's
// sites as a split site's does. The rows are found through a hash of their positions by
// element and by a grid of cells no narrower than the distance: a position is compared with
// the rows that fall in the grid cells it may reach only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

/// A fractional coordinate reduced to 0 <= x < 1.
double In_Cell(double x) {
  const double y = x - std::floor(x);
  return y >= 1.0 ? 0.0 : y;
}

/// The fractional coordinates reduced to 0 <= x < 1.
std::array<double, 3> In_Cell(const std::array<double, 3>& x) { return {In_Cell(x[0]), In_Cell(x[1]), In_Cell(x[2])}; }

/// The difference of two coordinates of the cell (each 0 <= x < 1) taken to its nearest
/// lattice copy: within half a cell, without a call to the mathematical library, since the
/// check makes it for every pair of a row's images and the rows of its element.
double Nearest_Difference(double a, double b) {
  const double d = a - b;
  return d > 0.5 ? d - 1.0 : (d < -0.5 ? d + 1.0 : d);
}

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

std::string Site_Text(const std::array<double, 3>& x) {
  std::string text = "(";
  for (std::size_t i = 0; i < 3; ++i) text += (i ? "," : "") + Strip_Text(Fortran_Write("(f8.4)", x[i]));
  return text + ")";
}

std::string Occupancy_Text(double occupancy) { return Strip_Text(Fortran_Write("(f6.3)", occupancy)); }

/// Rows of a block compared one by one at most: past them the grid's look-ups of the few
/// near cost less than the comparisons.
constexpr std::size_t Rows_Compared_Directly = 64;

/// A row placed: its number (from 0), its element and its position in the cell.
struct Placed_Row {
  int32_t row = 0;
  int32_t element = 0;
  std::array<double, 3> x{};
};

/// The rows placed so far: one by one while they are few, then also in the grid by cell and
/// element; and the first coordinates of each element's rows, sorted.
struct Placed_Rows {
  const Cell_Type& cell;
  Site_Grid grid;
  /// The fractional reach of the distance along each axis.
  std::array<double, 3> reach{};
  std::vector<Placed_Row> rows;
  std::vector<int32_t> count_of_element;
  bool gridded = false;
  std::unordered_map<uint64_t, std::vector<Placed_Row>> cells;
  /// Most positions are farther than the reach from every row of an element along the first
  /// axis alone.
  std::vector<std::vector<double>> first_of_element;

  Placed_Rows(const Cell_Type& c, double distance) : cell(c), grid(c, distance) {
    for (std::size_t i = 0; i < 3; ++i) reach[i] = distance * c.Rec_Len[i];
  }
  void Grid(const Placed_Row& p) {
    cells[grid.Key(grid.Index(p.x[0], 0), grid.Index(p.x[1], 1), grid.Index(p.x[2], 2), p.element)].push_back(p);
  }
  /// Places a row; the grid takes the rows once they are more than are compared directly.
  void Place(int32_t row, const std::array<double, 3>& x, int32_t element) {
    const auto e = static_cast<std::size_t>(element);
    if (count_of_element.size() <= e) {
      count_of_element.resize(e + 1, 0);
      first_of_element.resize(e + 1);
    }
    ++count_of_element[e];
    std::vector<double>& first = first_of_element[e];
    first.insert(std::upper_bound(first.begin(), first.end(), x[0]), x[0]);
    rows.push_back({row, element, x});
    if (gridded) {
      Grid(rows.back());
    } else if (rows.size() > Rows_Compared_Directly) {
      gridded = true;
      for (const Placed_Row& p : rows) Grid(p);
    }
  }
  bool Any_Of(int32_t element) const {
    return static_cast<std::size_t>(element) < count_of_element.size() && count_of_element[static_cast<std::size_t>(element)] > 0;
  }
  /// Whether a row of `element` may stand closer than the distance to a position whose first
  /// coordinate (in the cell) is x0: false when every row is farther along the first axis
  /// alone (in either of the cells on each side).
  bool May_Be_Near(double x0, int32_t element) const {
    const std::vector<double>& first = first_of_element[static_cast<std::size_t>(element)];
    const auto any_within = [&](double low, double high) {
      const auto it = std::lower_bound(first.begin(), first.end(), low);
      return it != first.end() && *it <= high;
    };
    const double low = x0 - reach[0], high = x0 + reach[0];
    return any_within(low, high) || (low < 0.0 && any_within(low + 1.0, high + 1.0)) ||
           (high >= 1.0 && any_within(low - 1.0, high - 1.0));
  }
  /// True when y (in the cell, or any copy of it) stands closer than
  /// Special_Position_Distance to p: a difference along an axis beyond the distance's reach
  /// rules the pair out before the metric is worked out.
  bool Close(const std::array<double, 3>& y, const Placed_Row& p) const {
    std::array<double, 3> d{};
    for (std::size_t i = 0; i < 3; ++i) {
      d[i] = Nearest_Difference(y[i], p.x[i]);
      if (std::fabs(d[i]) > reach[i]) return false;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) sum += d[i] * cell.GD[i][j] * d[j];
    return sum < Special_Position_Distance * Special_Position_Distance;
  }
  /// The first row placed of `element` closer than Special_Position_Distance to x (in the
  /// cell, or any copy of it), or -1: the rows one by one while they are few, else those of
  /// the grid cells of x and of its neighbours that x's reach crosses.
  int32_t Near(const std::array<double, 3>& x, int32_t element) const {
    if (!Any_Of(element)) return -1;
    if (!gridded) {
      for (const Placed_Row& p : rows)
        if (p.element == element && Close(x, p)) return p.row;
      return -1;
    }
    const std::array<double, 3>& y = x;
    std::array<std::array<int64_t, 2>, 3> span{};
    std::array<int64_t, 3> at{};
    for (std::size_t i = 0; i < 3; ++i) {
      at[i] = grid.Index(y[i], i);
      const double n = static_cast<double>(grid.n[i]);
      const bool low = !(y[i] - reach[i] >= static_cast<double>(at[i]) / n);
      const bool high = !(y[i] + reach[i] < static_cast<double>(at[i] + 1) / n);
      // Around a grid of one or two cells the neighbours on both sides are one cell.
      if (grid.n[i] == 1) span[i] = {0, 0};
      else if (grid.n[i] == 2) span[i] = {0, low || high ? 1 : 0};
      else span[i] = {low ? -1 : 0, high ? 1 : 0};
    }
    for (int64_t di = span[0][0]; di <= span[0][1]; ++di)
      for (int64_t dj = span[1][0]; dj <= span[1][1]; ++dj)
        for (int64_t dk = span[2][0]; dk <= span[2][1]; ++dk) {
          const auto it = cells.find(grid.Key(at[0] + di, at[1] + dj, at[2] + dk, element));
          if (it == cells.end()) continue;
          for (const Placed_Row& placed : it->second)
            if (Close(y, placed)) return placed.row;
        }
    return -1;
  }
};

/// An earlier row on whose image under the operators of the group (other than the
/// identity) a position stands, with the operator's number; row -1 when none does.
struct Image_Match {
  int32_t row = -1;
  int32_t op = 0;
};

/// Operators of the group but the identity that share the first row of their rotation and
/// the first coordinate of their translation (in the cell): the first coordinate of an image
/// is worked out once for all of them, by the first (in a cubic F group, 12 kinds of 191).
struct First_Row_Operators {
  std::vector<int32_t> ops;  ///< their numbers, ascending
};

std::vector<First_Row_Operators> Operators_By_First_Row(const Space_Group_Type& group) {
  // Two translations that differ by less than the rounding of their single precision are one
  // (far below the reach of the check, which the operators of a kind share).
  constexpr double Same_Translation = 1e-5;
  std::vector<First_Row_Operators> by_row;
  std::vector<std::pair<std::array<int32_t, 3>, double>> row_of_kind;  // rotation row, translation
  const int32_t ops = std::min(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
  for (int32_t k = 2; k <= ops; ++k) {
    const Sym_Op_Type& op = group.Sym_Ops[Slot(k)];
    const std::array<int32_t, 3>& rotation = op.Rotation[0];
    const double translation = In_Cell(static_cast<double>(op.Translation[0]));
    const auto it = std::find_if(row_of_kind.begin(), row_of_kind.end(), [&](const auto& f) {
      return f.first == rotation && std::fabs(Nearest_Difference(f.second, translation)) < Same_Translation;
    });
    const auto kind = static_cast<std::size_t>(it - row_of_kind.begin());
    if (kind == row_of_kind.size()) {
      row_of_kind.emplace_back(rotation, translation);
      by_row.emplace_back();
    }
    by_row[kind].ops.push_back(k);
  }
  return by_row;
}

/// The earlier row of `element` on whose image by the operators `by_row` x stands, by the
/// operator of lowest number that puts it there; row -1 when none does. The images of x are
/// those of the earlier rows by the inverse operators: the group holds both.
Image_Match Image_Of_Earlier_Row(const Placed_Rows& placed, const Space_Group_Type& group,
                                 const std::vector<First_Row_Operators>& by_row, const std::array<double, 3>& x,
                                 int32_t element) {
  if (!placed.Any_Of(element)) return {};
  Image_Match match;
  for (const First_Row_Operators& f : by_row) {
    // The image's first coordinate alone rules out most operators.
    const double y0 = In_Cell(Operator_Image_Component(group.Sym_Ops[Slot(f.ops.front())], x, 0));
    if (!placed.May_Be_Near(y0, element)) continue;
    for (const int32_t k : f.ops) {
      if (match.row >= 0 && k > match.op) break;
      const int32_t row = placed.Near(In_Cell(Operator_Image(group.Sym_Ops[Slot(k)], x)), element);
      if (row >= 0) {
        match = {row, k};
        break;
      }
    }
  }
  return match;
}

/// The rows of the block in the order of their lines, rows of one line (a one-line loop)
/// in the order of the list.
std::vector<std::size_t> In_File_Order(const std::vector<int32_t>& lines, std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t r = 0; r < count; ++r) order[r] = r;
  if (std::is_sorted(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count))) return order;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a] < lines[b]; });
  return order;
}

/// The rows dropped as images of one earlier row.
struct Images_Dropped {
  std::size_t kept = 0;
  int32_t op = 0;                  // the operator of the first one
  std::vector<std::size_t> rows;
};

/// The note that the rows `d.rows` stand on images of row `d.kept` and are dropped.
std::string Images_Note(const Atom_Site_List_Type& atoms, const std::vector<int32_t>& lines, const Space_Group_Type& group,
                        const Images_Dropped& d) {
  constexpr std::size_t Named_Rows = 6;
  const auto label = [&](std::size_t r) { return Trim_Text(atoms.Atoms[r].Label); };
  const std::string kept = label(d.kept) + " (line " + std::to_string(lines[d.kept]) + ")";
  if (d.rows.size() == 1) {
    const std::size_t r = d.rows[0];
    return " => Line " + std::to_string(lines[r]) + ": " + label(r) + " stands on the image of " + kept + " by " +
           Trim_Text(group.Op_Texts[Slot(d.op)]) + ": the same atom, dropped";
  }
  std::string numbers, labels;
  const std::size_t named = std::min(d.rows.size(), Named_Rows);
  for (std::size_t k = 0; k < named; ++k) {
    const std::string joint = k == 0 ? "" : (k + 1 == named && named == d.rows.size() ? " and " : ", ");
    numbers += joint + std::to_string(lines[d.rows[k]]);
    labels += joint + label(d.rows[k]);
  }
  if (named < d.rows.size()) {
    const std::string more = " and " + std::to_string(d.rows.size() - named) + " more";
    numbers += more;
    labels += more;
  }
  return " => Lines " + numbers + ": " + labels + " stand on images of " + kept +
         " under the operators of the group: the same atom, dropped";
}

}  // namespace

bool Sites_Given_Once(Atom_Site_List_Type& atoms, std::vector<int32_t>& lines, const Space_Group_Type& group,
                      const Cell_Type& cell) {
  const std::size_t count = std::min(atoms.Atoms.size(), lines.size());
  if (count < 2) return true;
  const double general = static_cast<double>(General_Multiplicity(group));
  // The elements by number (their symbols alike but for the case of their letters): the
  // grid's keys tell them apart.
  std::vector<std::string_view> elements;
  const auto same_element = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper_Char(x) == Upper_Char(y); });
  };
  Placed_Rows placed(cell, Special_Position_Distance);
  placed.rows.reserve(count);
  // The rows of each site (its first row, from 0) and the atoms the element holds there.
  std::vector<int32_t> site_of(count, -1);
  std::vector<double> held(count, 0.0);
  std::vector<double> occupancy_of(count, 0.0);
  std::vector<bool> dropped(count, false);
  std::vector<Images_Dropped> images;
  // Made when a row first meets earlier rows of its element.
  std::vector<First_Row_Operators> by_first_row;
  bool by_first_row_made = false;
  for (const std::size_t r : In_File_Order(lines, count)) {
    const Atom_Site_Type& atom = atoms.Atoms[r];
    const std::string_view element = std::string_view(atom.Chem_Symbol).substr(0, Len_Trim(atom.Chem_Symbol));
    const auto found =
        std::find_if(elements.begin(), elements.end(), [&](std::string_view known) { return same_element(known, element); });
    const auto e = static_cast<int32_t>(found - elements.begin());
    if (found == elements.end()) elements.push_back(element);
    const std::array<double, 3> x = In_Cell({atom.Pos[0], atom.Pos[1], atom.Pos[2]});
    // The row's share of an atom on its site: the site occupancy, as the structure keeps it.
    const double occupancy = atom.Mult > 0 ? static_cast<double>(atom.Occ) * general / atom.Mult : 0.0;
    occupancy_of[r] = occupancy;
    int32_t same = placed.Near(x, e);
    bool image = false;
    if (same < 0) {
      if (!by_first_row_made && placed.Any_Of(e)) {
        by_first_row = Operators_By_First_Row(group);
        by_first_row_made = true;
      }
      const Image_Match match = Image_Of_Earlier_Row(placed, group, by_first_row, x, e);
      same = match.row;
      image = same >= 0;
      if (image && std::fabs(occupancy - occupancy_of[static_cast<std::size_t>(same)]) <= One_Atom_Occupancy - 1.0) {
        dropped[r] = true;
        const auto kept = static_cast<std::size_t>(same);
        auto it = std::find_if(images.begin(), images.end(), [&](const Images_Dropped& d) { return d.kept == kept; });
        if (it == images.end()) it = images.insert(images.end(), Images_Dropped{kept, match.op, {}});
        it->rows.push_back(r);
        continue;
      }
    }
    if (same >= 0) {
      const Atom_Site_Type& other = atoms.Atoms[static_cast<std::size_t>(same)];
      const int32_t site = site_of[static_cast<std::size_t>(same)];
      site_of[r] = site;
      held[static_cast<std::size_t>(site)] += occupancy;
      const int32_t first_line = std::min(lines[r], lines[static_cast<std::size_t>(same)]);
      const int32_t second_line = std::max(lines[r], lines[static_cast<std::size_t>(same)]);
      const std::string first = Trim_Text(lines[r] < lines[static_cast<std::size_t>(same)] ? atom.Label : other.Label);
      const std::string second = Trim_Text(lines[r] < lines[static_cast<std::size_t>(same)] ? other.Label : atom.Label);
      if (!image && Trim_Text(atom.Label) == Trim_Text(other.Label)) {
        Set_Formats_Error(" => Lines " + std::to_string(first_line) + " and " + std::to_string(second_line) + ": the atom " +
                          first + " is given twice, on one site " + Site_Text(x));
        return false;
      }
      if (held[static_cast<std::size_t>(site)] > One_Atom_Occupancy) {
        Set_Formats_Error(" => Lines " + std::to_string(first_line) + " and " + std::to_string(second_line) + ": " + first +
                          " and " + second + " put " + Occupancy_Text(held[static_cast<std::size_t>(site)]) + " atoms of " +
                          Trim_Text(atom.Chem_Symbol) + " on one site " + Site_Text(x) +
                          (image ? " and its images" : "") + ": an atom given twice");
        return false;
      }
    } else {
      site_of[r] = static_cast<int32_t>(r);
      held[r] = occupancy;
    }
    placed.Place(static_cast<int32_t>(r), x, e);
  }
  if (images.empty()) return true;
  std::sort(images.begin(), images.end(),
            [&](const Images_Dropped& a, const Images_Dropped& b) { return lines[a.kept] < lines[b.kept]; });
  for (const Images_Dropped& d : images) Add_Formats_Warning(Images_Note(atoms, lines, group, d));
  std::size_t to = 0;
  for (std::size_t r = 0; r < count; ++r) {
    if (dropped[r]) continue;
    if (to != r) {
      atoms.Atoms[to] = std::move(atoms.Atoms[r]);
      lines[to] = lines[r];
    }
    ++to;
  }
  atoms.Atoms.resize(to);
  lines.resize(to);
  atoms.Atom_Count = static_cast<int32_t>(to);
  return true;
}

}  // namespace orvl::formats_internal
