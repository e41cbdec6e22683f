// view_geometry.cpp
// Coordinates, resampling and the extended atom list of the map view.
#include "programs/mirandel/view_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "kit/menus.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/mirandel/mirandel_ids.hpp"
#include "library/text/text_lines.hpp"

namespace mv {
namespace {

// The position in this list is the key: Save_Menu_States and Restore_Menu_States both pair entry k
// with saved_menu_enabled[k], so that array needs a slot for each entry here, and the order must
// not change between a save and its restore.
constexpr std::array<int32_t, 5> Saved_Items = {Cmd_Edit_Menu, Cmd_Plot, Cmd_Save, Cmd_Print_File,
                                                Cmd_Fourier_Program};
constexpr std::size_t Max_Enl_Line = 150;
// Upper limit for the bond count of one entry. It keeps the writes into ext_bonded bounded while
// Read_Extended_Atoms fills it.
constexpr int32_t Max_Bonded = 10;

// The limit itself also becomes 0. A NaN fails the comparison and passes through unchanged.
float Snap(float v) { return std::fabs(v) <= Snap_Tolerance ? 0.0f : v; }

// Each component is snapped, which matters for the periodic searches: a fractional -0.00001 left
// by rounding would be wrapped by Into_Cell to about 0.99999, at the far end of the cell, whereas
// a snapped 0 stays at the first grid point.
Vec3 Times(const orvl::Cell_Matrix& a, const Vec3& x) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i) r[i] = Snap(a[i][0] * x[0] + a[i][1] * x[1] + a[i][2] * x[2]);
  return r;
}

float Radians(float a) { return a * std::numbers::pi_v<float> / 180.0f; }

/// The fractional part of x + 10: a periodic coordinate brought into 0 .. 1.
float Into_Cell(float x) { return (x + 10.0f) - std::floor(x + 10.0f); }

/// A grid interval along one axis: lower index (from 1), fraction, upper index (wrapped).
struct Interval {
  int32_t lo = 1, hi = 2;
  float f = 0.0f;
};

/// The interval of the oblique-layer search: starts are the fractional parts of (k-1)/n.
Interval Layer_Interval(float c, int32_t n) {
  const float g = 1.0f / static_cast<float>(n);
  Interval r;
  // With n = 4 and c = 0.3 the spacing is 0.25; k = 1 ends at 0.25 and fails, k = 2 covers 0.25 to
  // 0.5, so lo = 2, f = 0.2 and hi = 3.
  for (int32_t k = 1; k <= n; ++k) {
    const float s0 = (k - 1) * g;
    const float start = s0 - std::floor(s0);
    // The range test is open at its lower end, so c = 0 is accepted through the tolerance test. A
    // c on a later grid point is normally taken by the interval before it with f = 1, which
    // interpolates to the same value.
    if (std::fabs(start - c) <= Snap_Tolerance || (start < c && c <= start + g)) {
      r.lo = k;
      r.f = (c - start) / g;
      break;
    }
  }
  // The map repeats, so the point after the last is the first: for n = 4, lo = 4 gives hi = 1.
  // With a single point both indices are 1.
  r.hi = r.lo + 1 > n ? 1 : r.lo + 1;
  return r;
}

/// The interval of the plane search: plain starts (k-1)/n up to k = n.
Interval Plane_Interval(float c, int32_t n) {
  const float g = 1.0f / static_cast<float>(n);
  Interval r;
  // A coordinate at the origin needs no search: the defaults lo = 1 and f = 0 already describe it,
  // and only hi is still worked out below.
  if (std::fabs(c) > Snap_Tolerance) {
    for (int32_t k = 1; k <= n; ++k) {
      const float start = (k - 1) * g;
      if (std::fabs(start - c) <= Snap_Tolerance || (start < c && c <= start + g)) {
        r.lo = k;
        r.f = Snap((c - start) / g);
        break;
      }
    }
  }
  r.hi = r.lo + 1 > n ? 1 : r.lo + 1;
  return r;
}

// fu runs along the first index and fv along the second, so f01 is the corner at fu = 0, fv = 1.
// Corners 0, 1, 2, 3 with both fractions 0.5 give 0.5 + 0.5 * 2 = 1.5.
float Bilinear(float fu, float fv, float f00, float f01, float f10, float f11) {
  return f00 + fv * (f01 - f00) + fu * ((f10 - f00) + fv * (f11 - f01 - f10 + f00));
}


/// The cell of a grid axis searched from `first` by `spacing` over n points.
std::optional<std::pair<int32_t, float>> Grid_Cell(float p, float first, float spacing, int32_t n) {
  if (spacing == 0.0f) return std::nullopt;
  // Stops at n - 1 because the caller also reads point i + 1. For first = 0, spacing = 0.5, n = 5
  // and p = 1.2 the third interval, 1.0 to 1.5, matches and the result is index 3 with fraction
  // 0.4.
  for (int32_t i = 1; i <= n - 1; ++i) {
    const float c = first + (i - 1) * spacing;
    if (std::fabs(p - c) <= Snap_Tolerance || (c <= p && p <= c + spacing)) return std::pair{i, (p - c) / spacing};
  }
  return std::nullopt;
}

// Leading blanks before the '!' are allowed. An empty line is not a comment; Read_Extended_Atoms
// tests for it separately and refuses it.
bool Comment_Line(const std::string& line) {
  const auto k = line.find_first_not_of(" \t\r");
  return k != std::string::npos && line[k] == '!';
}

bool Blank_Line(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

std::array<int, 3> Section_Axes(int32_t dir) {
  switch (dir) {
    case 2: return {1, 2, 0};
    case 3: return {2, 0, 1};
    // Any direction other than 2 or 3 is treated as direction 1. The three results are cyclic
    // permutations, so the axes stay right-handed.
    default: return {0, 1, 2};
  }
}

void Save_Menu_States(Mirandel_Type& m) {
  // The flags hold "enabled" while the menu calls work with "greyed", hence the negation here and
  // again on restoring.
  for (std::size_t k = 0; k < Saved_Items.size(); ++k) m.view.saved_menu_enabled[k] = !kit::Item_Greyed(Saved_Items[k]);
}

void Restore_Menu_States(const Mirandel_Type& m) {
  for (std::size_t k = 0; k < Saved_Items.size(); ++k) kit::Grey_Item(Saved_Items[k], !m.view.saved_menu_enabled[k]);
}

Vec3 Frac_To_Cart_Map(const orvl::Cell_Type& cell, const Vec3& x) { return Times(cell.Cr_Orth_cel, x); }
Vec3 Cart_To_Frac_Map(const orvl::Cell_Type& cell, const Vec3& c) { return Times(cell.Orth_Cr_cel, c); }

// For theta = 90 and phi = 0 the offset direction (0, 0, 1) becomes (1, 0, 0), so the plane then
// faces along x. The result is not snapped.
Vec3 Plane_To_Cart(const Graphics_Parameters& g, const Vec3& p) {
  const float ct = std::cos(Radians(g.plane_theta)), st = std::sin(Radians(g.plane_theta));
  const float cp = std::cos(Radians(g.plane_phi)), sp = std::sin(Radians(g.plane_phi));
  // My(theta) first, then the rotation about Z by phi.
  const Vec3 a{ct * p[0] + st * p[2], p[1], -st * p[0] + ct * p[2]};
  return {cp * a[0] - sp * a[1], sp * a[0] + cp * a[1], a[2]};
}

// The inverse of Plane_To_Cart: the phi turn is undone first, then the theta turn. A change to the
// angle convention has to be made in both, and in Plane_Normal.
Vec3 Cart_To_Plane(const Graphics_Parameters& g, const Vec3& c) {
  const float ct = std::cos(Radians(g.plane_theta)), st = std::sin(Radians(g.plane_theta));
  const float cp = std::cos(Radians(g.plane_phi)), sp = std::sin(Radians(g.plane_phi));
  const Vec3 a{cp * c[0] + sp * c[1], -sp * c[0] + cp * c[1], c[2]};
  return {ct * a[0] - st * a[2], a[1], st * a[0] + ct * a[2]};
}

// This is Plane_To_Cart applied to (0, 0, 1), written out and snapped so that a plane along an
// axis has exact zeros.
Vec3 Plane_Normal(const Graphics_Parameters& g) {
  const float st = std::sin(Radians(g.plane_theta));
  return {Snap(std::cos(Radians(g.plane_phi)) * st), Snap(std::sin(Radians(g.plane_phi)) * st),
          Snap(std::cos(Radians(g.plane_theta)))};
}

// The sign convention shows at a = 90: (0, 1, 0) goes to (0, 0, -1).
Vec3 Rotate_X(const Vec3& v, float a) {
  const float c = std::cos(Radians(a)), s = std::sin(Radians(a));
  return {v[0], c * v[1] + s * v[2], -s * v[1] + c * v[2]};
}
Vec3 Rotate_Y(const Vec3& v, float a) {
  const float c = std::cos(Radians(a)), s = std::sin(Radians(a));
  return {c * v[0] - s * v[2], v[1], s * v[0] + c * v[2]};
}
Vec3 Rotate_Z(const Vec3& v, float a) {
  const float c = std::cos(Radians(a)), s = std::sin(Radians(a));
  return {c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]};
}

int32_t Depth_Colour(float p, float q, float r) {
  // Equal depths would divide by zero, and a non-finite p has no valid conversion to an integer;
  // both get the near shade.
  if (r == q || !std::isfinite(p)) return 95;
  // Linear between the two ends: p = q gives 95, p = r gives 83 and the midpoint gives 89. The
  // inner clamp comes before the cast so that a very distant point cannot overflow the integer.
  const float v = ((p - q) * 83.0f - (p - r) * 95.0f) / (r - q);
  // Depths beyond the far plane keep the farthest shade rather than leaving the
  // 83 .. 95 ramp of the palette.
  return std::clamp(static_cast<int32_t>(std::clamp(v, 0.0f, 95.0f)), 83, 95);
}

std::optional<float> Section_Value_At(const Mirandel_Type& m, float p, float q) {
  const Graphics_Parameters& g = m.view;
  // Interpolation needs two points along each axis, and S must really hold the whole grid before
  // S_At is used.
  if (g.s_nu < 2 || g.s_nv < 2 || g.S.size() < static_cast<std::size_t>(g.s_nu) * g.s_nv) return std::nullopt;
  float u0, v0, du, dv;
  // Origin and step must match those with which S was filled: the plane box in 49 steps as in
  // Fill_Plane_Section, the half steps from the plot corner as in Add_Oblique_Layer, otherwise the
  // plain section grid.
  if (g.plane_on) {
    u0 = g.plane_box[0];
    v0 = g.plane_box[2];
    du = std::fabs(g.plane_box[1] - g.plane_box[0]) / 49.0f;
    dv = std::fabs(g.plane_box[3] - g.plane_box[2]) / 49.0f;
  } else if (m.map.oblique[static_cast<std::size_t>(std::clamp(g.section_dir, 1, 3) - 1)]) {
    u0 = g.plot_x_min;
    v0 = g.plot_y_min;
    du = g.half_step_x;
    dv = g.half_step_y;
  } else {
    u0 = g.sec_u_min;
    v0 = g.sec_v_min;
    du = g.step_u;
    dv = g.step_v;
  }
  const auto cu = Grid_Cell(p, u0, du, g.s_nu);
  const auto cv = Grid_Cell(q, v0, dv, g.s_nv);
  if (!cu || !cv) return std::nullopt;
  const auto [i, fu] = *cu;
  const auto [j, fv] = *cv;
  return Bilinear(fu, fv, g.S_At(i, j), g.S_At(i, j + 1), g.S_At(i + 1, j), g.S_At(i + 1, j + 1));
}

void Clear_Section_Grid(Graphics_Parameters& g, int32_t nu, int32_t nv) {
  g.s_nu = std::max(nu, 0);
  g.s_nv = std::max(nv, 0);
  // Assigning, not just resizing, also zeroes a grid whose size is unchanged, so sums from an
  // earlier section do not carry over.
  g.S.assign(static_cast<std::size_t>(g.s_nu) * static_cast<std::size_t>(g.s_nv), 0.0f);
}

void Add_Oblique_Layer(Mirandel_Type& m, int32_t l) {
  Graphics_Parameters& g = m.view;
  const auto ax = Section_Axes(g.section_dir);
  const auto& ext = m.map.rho.Extent;
  const int32_t nu = ext[ax[0]], nv = ext[ax[1]], nw = ext[ax[2]];
  if (nu < 1 || nv < 1 || nw < 1) return;
  // Layer nw + 1 is the periodic repeat of layer 1. With nw = 10, l = 11 reads the densities of
  // layer 1, while the corner below still uses l itself and so lies one step above layer 10.
  const int32_t lw = std::clamp(l == nw + 1 ? 1 : l, 1, nw);
  Vec3 corner{};
  corner[ax[0]] = g.sec_u_min;
  corner[ax[1]] = g.sec_v_min;
  corner[ax[2]] = (l - 1) * g.step_w + g.sec_w_min;
  // One Cartesian height, taken from the layer's corner, serves for every point of the grid.
  const float normal = Frac_To_Cart_Map(m.input.cell, corner)[ax[2]];
  for (int32_t j = 1; j <= g.s_nv; ++j) {
    for (int32_t i = 1; i <= g.s_nu; ++i) {
      Vec3 c{};
      c[ax[0]] = g.plot_x_min + (i - 1) * g.half_step_x;
      c[ax[1]] = g.plot_y_min + (j - 1) * g.half_step_y;
      c[ax[2]] = normal;
      // Only the two in-plane fractions are used afterwards; the third index is fixed at lw.
      const Vec3 f = Cart_To_Frac_Map(m.input.cell, c);
      const Interval a = Layer_Interval(Into_Cell(f[ax[0]]), nu);
      const Interval b = Layer_Interval(Into_Cell(f[ax[1]]), nv);
      auto at = [&](int32_t iu, int32_t iv) {
        std::array<int32_t, 3> idx{};
        idx[ax[0]] = iu;
        idx[ax[1]] = iv;
        idx[ax[2]] = lw;
        return m.map.rho(idx[0], idx[1], idx[2]);
      };
      const float v = Bilinear(a.f, b.f, at(a.lo, b.lo), at(a.lo, b.hi), at(a.hi, b.lo), at(a.hi, b.hi));
      // The sign test is made on the interpolated value, and an exact 0 counts as positive.
      // Without any of the three flags nothing is added.
      if (g.sum_all || (g.sum_positive && v >= 0.0f) || (g.sum_negative && v < 0.0f)) g.S_At(i, j) += v;
    }
  }
}

void Fill_Plane_Section(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  const auto& ext = m.map.rho.Extent;
  if (ext[0] < 1 || ext[1] < 1 || ext[2] < 1) return;
  // A grid that already has 50 x 50 points is not cleared but added to, so a caller wanting a
  // fresh section must call Clear_Section_Grid first.
  if (g.s_nu != 50 || g.s_nv != 50) Clear_Section_Grid(g, 50, 50);
  // The signs of the typed limits are ignored: offset 2 with limits 1 and 1 sums from 1 to 3, in
  // eleven offsets 0.2 apart.
  const float d1 = g.sum_on ? g.plane_offset - std::fabs(g.sum_from_typed) : g.plane_offset;
  const float d2 = g.sum_on ? g.plane_offset + std::fabs(g.sum_to_typed) : g.plane_offset;
  float dd = std::fabs(d2 - d1) / 10.0f;
  // For a single offset the step of 1 carries the second pass beyond d2, so the loop ends after
  // one layer.
  if (dd <= Snap_Tolerance) dd = 1.0f;
  float hs = std::fabs(g.plane_box[1] - g.plane_box[0]) / 49.0f;
  float hr = std::fabs(g.plane_box[3] - g.plane_box[2]) / 49.0f;
  if (hs <= Snap_Tolerance) hs = 1.0f;
  if (hr <= Snap_Tolerance) hr = 1.0f;
  for (int32_t k = 1; k <= 11; ++k) {
    const float d = d1 + (k - 1) * dd;
    // A little room for the rounding of the eleventh step onto d2.
    if (d > d2 + 1.0e-5f * std::max(1.0f, std::fabs(d2))) break;
    for (int32_t j = 1; j <= 50; ++j) {
      for (int32_t i = 1; i <= 50; ++i) {
        const Vec3 c = Plane_To_Cart(g, {g.plane_box[0] + (i - 1) * hs, g.plane_box[2] + (j - 1) * hr, d});
        const Vec3 f = Cart_To_Frac_Map(m.input.cell, c);
        const Interval x = Plane_Interval(Into_Cell(f[0]), ext[0]);
        const Interval y = Plane_Interval(Into_Cell(f[1]), ext[1]);
        const Interval z = Plane_Interval(Into_Cell(f[2]), ext[2]);
        const auto& r = m.map.rho;
        // The layers are summed, not averaged, so the values grow with the number of offsets. The
        // corner values are passed with z varying fastest.
        g.S_At(i, j) += orvl::Trilinear_Interpolation(
            x.f, y.f, z.f, r(x.lo, y.lo, z.lo), r(x.lo, y.lo, z.hi), r(x.lo, y.hi, z.lo), r(x.lo, y.hi, z.hi),
            r(x.hi, y.lo, z.lo), r(x.hi, y.lo, z.hi), r(x.hi, y.hi, z.lo), r(x.hi, y.hi, z.hi));
      }
    }
  }
}

bool Read_Extended_Atoms(Mirandel_Type& m) {
  const std::string name = orvl::Trim_Text(m.input.code) + ".enl";
  orvl::Input_File_Stream in(name);
  if (!in) {
    // No file of extended atoms is none to draw; one that is there but could not be read is said.
    if (!orvl::Input_File_Problem(name).empty()) return true;
    m.front.failure = in.Fault();
    return false;
  }
  std::vector<std::string> lines;
  for (std::string line; orvl::Get_Text_Line(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // Fewer than two lines cannot hold a comment and an entry; the current list is kept and the call
  // succeeds.
  if (lines.size() < 2) return true;
  // One line is set aside for the comment, so a file of 6 lines gives room for 5 entries.
  const int32_t n_ext = static_cast<int32_t>(lines.size()) - 1;
  // Entries are collected here and moved into the view only after every line has passed, so a
  // refusal halfway changes nothing there.
  std::vector<Extended_Atom_Type> list(static_cast<std::size_t>(n_ext));
  auto refuse = [&](std::size_t line, const std::string& why) {
    m.front.failure = name + ", line " + std::to_string(line + 1) + ": " + why;
    return false;
  };
  std::vector<float> vet;
  std::vector<int32_t> ivet;
  int32_t entry = 0;
  const orvl::Atom_Site_List_Type& atoms = Drawn_Atoms(m);
  const int32_t n_atoms = std::max(atoms.Atom_Count, 0);
  const auto n_ops = static_cast<int32_t>(m.map.space_group.Sym_Ops.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (Comment_Line(line)) continue;
    if (line.size() > Max_Enl_Line) return refuse(k, "the line is longer than 150 characters");
    if (Blank_Line(line)) return refuse(k, "a blank line where an atom entry is expected");
    if (entry == n_ext) return refuse(k, "more atom entries than the file has room for (it needs a comment line)");
    int32_t iv = 0;
    orvl::GETNUM(line, vet, ivet, iv);
    // Three integers are the minimum: an atom without bonds still gives its count as 0.
    if (orvl::Text_Error() || iv < 3)
      return refuse(k, "expected the atom, the operator, the bond count and the bonded entries");
    Extended_Atom_Type& e = list[static_cast<std::size_t>(entry)];
    const int32_t atom = ivet[0], op = ivet[1], count = ivet[2];
    if (atom < 1 || atom > n_atoms) return refuse(k, "atom number " + std::to_string(atom) + " is not in the atom list");
    if (op < 1 || op > n_ops) return refuse(k, "operator number " + std::to_string(op) + " is not in the space group");
    if (count < 0 || count > Max_Bonded) return refuse(k, "the bond count must lie in 0 .. 10");
    // A line "4 2 2 7 9" holds five numbers: atom 4, operator 2, count 2, then entries 7 and 9.
    if (iv != 3 + count) return refuse(k, "the line holds " + std::to_string(iv - 3) + " bonded entries for a count of " +
                                             std::to_string(count));
    e.ext_atom = atom;
    e.ext_bonded_count = count;
    for (int32_t b = 0; b < count; ++b) {
      const int32_t to = ivet[static_cast<std::size_t>(3 + b)];
      // Bonds point to entries of this list, not to atoms, and may name one further down the file;
      // hence the check against n_ext and not against the entries read so far.
      if (to < 1 || to > n_ext) return refuse(k, "bonded entry " + std::to_string(to) + " is not in the list");
      e.ext_bonded[static_cast<std::size_t>(b)] = to;
    }
    const auto& pos = atoms.Atoms[orvl::Slot(atom)].Pos;
    const orvl::Real_Vector_3 x =
        orvl::Apply_Sym_Op(m.map.space_group.Sym_Ops[orvl::Slot(op)], orvl::Real_Vector_3{pos[0], pos[1], pos[2]});
    e.ext_frac = {x[0], x[1], x[2]};
    ++entry;
  }
  m.view.ext = std::move(list);
  m.view.n_ext = n_ext;
  // Centring works on m.view.ext, so it has to follow the move above.
  Centre_Extended_Atoms(m);
  m.view.iso_has_atoms = true;
  return true;
}

void Centre_Extended_Atoms(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (g.ext.empty()) return;
  Vec3 centre{};
  for (auto& e : g.ext) {
    // Positions are recomputed from the fractions on each call, so any rotation applied earlier to
    // ext_cart is dropped.
    e.ext_cart = Frac_To_Cart_Map(m.input.cell, e.ext_frac);
    for (int a = 0; a < 3; ++a) centre[a] += e.ext_cart[a];
  }
  for (auto& c : centre) c /= static_cast<float>(g.ext.size());
  g.iso_centre = centre;
  float x1 = 1e30f, x2 = -1e30f, y1 = 1e30f, y2 = -1e30f;
  // A second pass is needed because the centroid is known only once all atoms have been summed.
  for (auto& e : g.ext) {
    for (int a = 0; a < 3; ++a) e.ext_cart[a] -= centre[a];
    x1 = std::min(x1, e.ext_cart[0]);
    x2 = std::max(x2, e.ext_cart[0]);
    y1 = std::min(y1, e.ext_cart[1]);
    y2 = std::max(y2, e.ext_cart[1]);
  }
  // A margin of a fifth of the width goes on each side: atoms from -1 to 4 give a box from -2 to
  // 5.
  g.plot_x_min = x1 - 0.2f * std::fabs(x2 - x1);
  g.plot_x_max = x2 + 0.2f * std::fabs(x2 - x1);
  g.plot_y_min = y1 - 0.2f * std::fabs(y2 - y1);
  g.plot_y_max = y2 + 0.2f * std::fabs(y2 - y1);
}

void Apply_View_Rotation(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  // The point is multiplied as a row vector from the left of the matrix, and r holds the result
  // because all three old components are needed until the end. The turn is made in place, so a
  // second call turns the points again.
  auto turn = [&](Vec3& p) {
    Vec3 r{};
    for (int a = 0; a < 3; ++a) r[a] = p[0] * g.rotation[0][a] + p[1] * g.rotation[1][a] + p[2] * g.rotation[2][a];
    p = r;
  };
  if (g.iso_has_atoms)
    for (auto& e : g.ext) turn(e.ext_cart);
  // A negative mesh_count counts as 0, and a count beyond the stored mesh is cut to its size.
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(g.mesh_count, 0)), g.mesh.size());
  for (std::size_t k = 0; k < n; ++k) turn(g.mesh[k].pos);
}

}  // namespace mv
