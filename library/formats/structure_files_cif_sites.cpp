// structure_files_cif_sites.cpp
// The check that a CIF block gives each of its atoms once. Two rows of one element at one
// position (their coordinates equal to whole cells, closer than the copies of one atom may
// stand) are one atom given twice when they carry the same label, or when the occupancies
// of that element's rows there sum beyond one atom; rows of different elements at one
// position (a mixed site), and rows of one element under other labels whose occupancies make
// one atom at most (a split site), are kept. A row that stands on the image of an earlier row
// of its element under another operator of the group counts as a row on the same position.
// A block that gives atoms twice so may list every atom of the cell: it does when each row's
// images under the group are rows of its element and occupancy. There the images are
// dropped, which is said (the group makes its copies); a block that reads both ways keeps its
// rows, which is said too. A block that lists the whole orbit of some rows only drops the
// images of those, when the rows left then give each atom once. The rows are found through a hash of their positions by element
// and by a grid of cells no narrower than the distance: a position is compared with the rows
// that fall in the grid cells it may reach only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl::formats_internal {

namespace {

/// The occupancy of one element's rows on a site beyond which they hold more than one atom:
/// the rounding of written occupancies (0.667 + 0.334) stays below it.
constexpr double One_Atom_Occupancy = 1.01;
/// Two rows' occupancies closer than the rounding of written ones are one occupancy.
bool Same_Occupancy(double a, double b) { return std::fabs(a - b) <= One_Atom_Occupancy - 1.0; }
/// A squared distance beyond every one compared.
constexpr double Far = std::numeric_limits<double>::infinity();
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
  /// The squared distance (A^2) from y (in the cell, or any copy of it) to p, or Far when it
  /// is Special_Position_Distance or more: a difference along an axis beyond the distance's
  /// reach rules the pair out before the metric is worked out.
  double Squared_Distance(const std::array<double, 3>& y, const Placed_Row& p) const {
    std::array<double, 3> d{};
    for (std::size_t i = 0; i < 3; ++i) {
      d[i] = Nearest_Difference(y[i], p.x[i]);
      if (std::fabs(d[i]) > reach[i]) return Far;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) sum += d[i] * cell.GD[i][j] * d[j];
    return sum < Special_Position_Distance * Special_Position_Distance ? sum : Far;
  }
  /// Calls visit(row, squared distance) for the rows placed of `element` closer than
  /// Special_Position_Distance to x (in the cell, or any copy of it) until it returns true:
  /// the rows one by one while they are few, else those of the grid cells of x and of its
  /// neighbours that x's reach crosses.
  template <class Visit>
  void Each_Near(const std::array<double, 3>& x, int32_t element, Visit visit) const {
    if (!Any_Of(element)) return;
    const auto near = [&](const Placed_Row& p) {
      if (p.element != element) return false;
      const double d = Squared_Distance(x, p);
      return d < Far && visit(p, d);
    };
    if (!gridded) {
      for (const Placed_Row& p : rows)
        if (near(p)) return;
      return;
    }
    std::array<std::array<int64_t, 2>, 3> span{};
    std::array<int64_t, 3> at{};
    for (std::size_t i = 0; i < 3; ++i) {
      at[i] = grid.Index(x[i], i);
      const double n = static_cast<double>(grid.n[i]);
      const bool low = !(x[i] - reach[i] >= static_cast<double>(at[i]) / n);
      const bool high = !(x[i] + reach[i] < static_cast<double>(at[i] + 1) / n);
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
            if (near(placed)) return;
        }
  }
  /// The first row placed of `element` closer than Special_Position_Distance to x, or -1.
  int32_t Near(const std::array<double, 3>& x, int32_t element) const {
    int32_t found = -1;
    Each_Near(x, element, [&](const Placed_Row& p, double) {
      found = p.row;
      return true;
    });
    return found;
  }
};

/// An earlier row on whose image under the operators of the group (other than the
/// identity) a position stands, with the operator's number; row -1 when none does.
struct Image_Match {
  int32_t row = -1;
  int32_t op = 0;
};

}  // namespace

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

namespace {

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

/// A row of the block as the check compares it: its element (by number), its position in
/// the cell and its share of an atom on its site (the site occupancy, as the structure keeps
/// it).
struct Block_Row {
  int32_t element = 0;
  std::array<double, 3> x{};
  double occupancy = 0.0;
};

/// What a reading of a block's rows found: whether it gives each atom once, else why not;
/// and whether a row stands on the image of an earlier row of its element.
struct Rows_Reading {
  bool once = true;
  std::string refusal;
  bool images = false;
};

/// The rows `order` (in file order) read as the block's asymmetric unit: each compared with
/// the earlier rows of its element, on the same position or on an image of one. Rows there
/// make one site, whose occupancies sum to one atom at most, each under a label of its own.
Rows_Reading Read_As_Asymmetric_Unit(const std::vector<Block_Row>& rows, const std::vector<std::size_t>& order,
                                     const Atom_Site_List_Type& atoms, const std::vector<int32_t>& lines,
                                     const Space_Group_Type& group, const Kept_Group_Sites& kept, const Cell_Type& cell) {
  Rows_Reading reading;
  Placed_Rows placed(cell, Special_Position_Distance);
  placed.rows.reserve(order.size());
  // The site of each row (its first row, from 0) and the atoms the element holds there.
  std::vector<int32_t> site_of(rows.size(), -1);
  std::vector<double> held(rows.size(), 0.0);
  // Asked for when a row first meets earlier rows of its element.
  std::shared_ptr<const std::vector<First_Row_Operators>> by_first_row;
  for (const std::size_t r : order) {
    const Block_Row& row = rows[r];
    int32_t same = placed.Near(row.x, row.element);
    bool image = false;
    if (same < 0 && placed.Any_Of(row.element)) {
      if (!by_first_row) by_first_row = kept.By_First_Row();
      same = Image_Of_Earlier_Row(placed, group, *by_first_row, row.x, row.element).row;
      image = same >= 0;
    }
    if (same < 0) {
      site_of[r] = static_cast<int32_t>(r);
      held[r] = row.occupancy;
      placed.Place(static_cast<int32_t>(r), row.x, row.element);
      continue;
    }
    reading.images = reading.images || image;
    const auto earlier = static_cast<std::size_t>(same);
    const auto site = static_cast<std::size_t>(site_of[earlier]);
    site_of[r] = static_cast<int32_t>(site);
    held[site] += row.occupancy;
    const bool before = lines[r] < lines[earlier];
    const std::string pair = " => Lines " + std::to_string(std::min(lines[r], lines[earlier])) + " and " +
                             std::to_string(std::max(lines[r], lines[earlier])) + ": ";
    const std::string first = Trim_Text(atoms.Atoms[before ? r : earlier].Label);
    const std::string second = Trim_Text(atoms.Atoms[before ? earlier : r].Label);
    const std::string where = Site_Text(row.x) + (image ? " and its images" : "");
    if (first == second) {
      reading.refusal = pair + "the atom " + first + " is given twice, on one site " + where;
    } else if (held[site] > One_Atom_Occupancy) {
      reading.refusal = pair + first + " and " + second + " put " + Occupancy_Text(held[site]) + " atoms of " +
                        Trim_Text(atoms.Atoms[r].Chem_Symbol) + " on one site " + where + ": an atom given twice";
    }
    if (!reading.refusal.empty()) {
      reading.once = false;
      return reading;
    }
    placed.Place(static_cast<int32_t>(r), row.x, row.element);
  }
  return reading;
}

/// The rows that stand on images of one row of a block that lists every atom of the cell.
struct Images_Of_Row {
  std::size_t kept = 0;
  int32_t op = 0;  // an operator that takes the kept row onto the first of them
  std::vector<std::size_t> rows;
  bool whole_orbit = true;  // every position of the kept row's orbit holds one of them
};

/// The operator of lowest number but the identity that takes the position x (in the cell)
/// onto the row p, closer than Special_Position_Distance; 1 when none does.
int32_t Operator_Onto(const Placed_Rows& placed, const Space_Group_Type& group, const std::array<double, 3>& x,
                      const Placed_Row& p) {
  const int32_t n = std::min(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
  for (int32_t k = 2; k <= n; ++k)
    if (placed.Squared_Distance(In_Cell(Operator_Image(group.Sym_Ops[Slot(k)], x)), p) < Far) return k;
  return 1;
}

/// The rows `order` (in file order) read as a listing of every atom of the cell: each row
/// that is no image of an earlier one takes, at each position of its orbit under the group,
/// the nearest row of its element and occupancy not yet taken: one, or as many as its
/// settling put on its position (the copies of an atom written just off its special
/// position, which such a listing gives one by one). False when a position of a row's orbit
/// holds no row of its element and occupancy: the block is no listing of the whole cell; the
/// images of the other rows are still found, each marked as listing its whole orbit or not.
bool Read_As_Whole_Cell(const std::vector<Block_Row>& rows, const std::vector<std::size_t>& order,
                        const std::vector<int32_t>& copies, const Atom_Site_List_Type& atoms,
                        const std::vector<int32_t>& lines, const Space_Group_Type& group, const Cell_Type& cell,
                        std::vector<Images_Of_Row>& images) {
  Placed_Rows placed(cell, Special_Position_Distance);
  placed.rows.reserve(order.size());
  for (const std::size_t r : order) placed.Place(static_cast<int32_t>(r), rows[r].x, rows[r].element);
  std::vector<bool> taken(rows.size(), false);
  // The positions of an orbit as the multiplicity counts them.
  const Tolerance_Guard guard(Site_Tolerance);
  int32_t mult = 0;
  std::vector<Real_Vector_3> orbit;
  bool whole = true;
  for (const std::size_t r : order) {
    if (taken[r]) continue;
    taken[r] = true;
    const Block_Row& row = rows[r];
    Images_Of_Row of_row{r, 0, {}};
    Site_Orbit(atoms.Atoms[r].Pos, group, mult, orbit);
    for (std::size_t point = 0; point < orbit.size(); ++point) {
      const std::array<double, 3> y = In_Cell({orbit[point][0], orbit[point][1], orbit[point][2]});
      // The row itself stands on the first position.
      bool held = point == 0;
      for (int32_t wanted = std::max(copies[r], 1) - (point == 0 ? 1 : 0); wanted > 0; --wanted) {
        int32_t nearest = -1;
        double shortest = Far;
        placed.Each_Near(y, row.element, [&](const Placed_Row& p, double distance) {
          const auto j = static_cast<std::size_t>(p.row);
          if (!Same_Occupancy(rows[j].occupancy, row.occupancy)) return false;
          held = true;
          if (!taken[j] && distance < shortest) {
            nearest = p.row;
            shortest = distance;
          }
          return false;
        });
        if (nearest < 0) break;
        taken[static_cast<std::size_t>(nearest)] = true;
        of_row.rows.push_back(static_cast<std::size_t>(nearest));
      }
      of_row.whole_orbit = of_row.whole_orbit && held;
    }
    whole = whole && of_row.whole_orbit;
    if (of_row.rows.empty()) continue;
    std::sort(of_row.rows.begin(), of_row.rows.end(), [&](std::size_t a, std::size_t b) { return lines[a] < lines[b]; });
    const std::size_t first = of_row.rows.front();
    of_row.op = Operator_Onto(placed, group, row.x, {static_cast<int32_t>(first), rows[first].element, rows[first].x});
    images.push_back(std::move(of_row));
  }
  return whole;
}

/// The note that the rows `d.rows` stand on images of row `d.kept`, with what came of them
/// (`outcome`: ": the same atom, dropped").
std::string Images_Note(const Atom_Site_List_Type& atoms, const std::vector<int32_t>& lines, const Space_Group_Type& group,
                        const Images_Of_Row& d, std::string_view outcome) {
  constexpr std::size_t Named_Rows = 6;
  const auto label = [&](std::size_t r) { return Trim_Text(atoms.Atoms[r].Label); };
  const std::string kept = label(d.kept) + " (line " + std::to_string(lines[d.kept]) + ")";
  if (d.rows.size() == 1) {
    const std::size_t r = d.rows[0];
    return " => Line " + std::to_string(lines[r]) + ": " + label(r) + " stands on the image of " + kept + " by " +
           Trim_Text(group.Op_Texts[Slot(d.op)]) + std::string(outcome);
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
  return " => Lines " + numbers + ": " + labels + " stand on images of " + kept + " under the operators of the group" +
         std::string(outcome);
}

/// Says the notes of the rows the block keeps (all when `dropped` is empty), in file order.
void Say_Row_Notes(const CIF_Site_Rows& block, const std::vector<std::size_t>& order, const std::vector<bool>& dropped) {
  for (const std::size_t r : order)
    if (r < block.notes.size() && !block.notes[r].empty() && (dropped.empty() || !dropped[r]))
      Set_Formats_Warning(block.notes[r]);
}

}  // namespace

bool Sites_Given_Once(Atom_Site_List_Type& atoms, CIF_Site_Rows& block, const Space_Group_Type& group,
                      const Cell_Type& cell) {
  std::vector<int32_t>& lines = block.lines;
  const std::size_t count = std::min(atoms.Atoms.size(), lines.size());
  const std::vector<std::size_t> order = In_File_Order(lines, count);
  if (count < 2) {
    Say_Row_Notes(block, order, {});
    return true;
  }
  const double general = static_cast<double>(General_Multiplicity(group));
  // The elements by number (their symbols alike but for the case of their letters): the
  // grid's keys tell them apart.
  std::vector<std::string_view> elements;
  const auto same_element = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper_Char(x) == Upper_Char(y); });
  };
  std::vector<Block_Row> rows(count);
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
  const Kept_Group_Sites kept_sites(group);
  const Rows_Reading written = Read_As_Asymmetric_Unit(rows, order, atoms, lines, group, kept_sites, cell);
  if (written.once && !written.images) {
    Say_Row_Notes(block, order, {});
    return true;
  }
  std::vector<int32_t> copies = block.copies;
  copies.resize(count, 1);
  std::vector<Images_Of_Row> images;
  const bool whole = Read_As_Whole_Cell(rows, order, copies, atoms, lines, group, cell, images) && !images.empty();
  std::sort(images.begin(), images.end(),
            [&](const Images_Of_Row& a, const Images_Of_Row& b) { return lines[a.kept] < lines[b.kept]; });
  if (written.once) {
    // Split sites on images of each other, or a listing of the whole cell: the rows are kept.
    Say_Row_Notes(block, order, {});
    if (whole)
      for (const Images_Of_Row& d : images)
        Set_Formats_Warning(Images_Note(atoms, lines, group, d,
                                        ": kept as a split site, the block read as its asymmetric unit, though it also "
                                        "lists every atom of the cell"));
    return true;
  }
  // A listing of the whole cell drops every image. A block that lists the whole orbit of
  // some rows and not of others (an atom expanded to the cell beside atoms that are not)
  // drops the images of those rows alone, where the rows left then give each atom once;
  // else it gives an atom twice.
  std::vector<Images_Of_Row> dropping;
  for (const Images_Of_Row& d : images)
    if (d.whole_orbit) dropping.push_back(d);
  const auto refuse = [&](const std::string& refusal, const std::vector<bool>& notes_dropped) {
    Say_Row_Notes(block, order, notes_dropped);
    Set_Formats_Error(refusal);
    return false;
  };
  if (dropping.empty()) return refuse(written.refusal, {});
  std::vector<bool> dropped(count, false);
  for (const Images_Of_Row& d : dropping)
    for (const std::size_t r : d.rows) dropped[r] = true;
  std::vector<std::size_t> kept_order;
  for (const std::size_t r : order)
    if (!dropped[r]) kept_order.push_back(r);
  const Rows_Reading kept = Read_As_Asymmetric_Unit(rows, kept_order, atoms, lines, group, kept_sites, cell);
  if (!kept.once) return refuse(kept.refusal, dropped);
  Say_Row_Notes(block, order, dropped);
  for (const Images_Of_Row& d : dropping)
    Set_Formats_Warning(Images_Note(atoms, lines, group, d, ": the same atom, dropped"));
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
