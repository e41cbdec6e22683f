// programs/vantorel/bonds.cpp
// Bonds: the search of all bonds between two sets of atom objects within a distance
// window, and the bond rules (BOND between labels, CONN between species) that keep the
// bonds they found and draw them as two-coloured cylinders in every cell of the box.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "library/text/fixed_text.hpp"
#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

/// One bond found for atom i: the second atom j, position p of i, translation t (0-26,
/// t1 slowest) and position q of j. Sorted, they come in the order of the plain loops over
/// j, p, t1, t2, t3 and q.
struct Found_Bond {
  int32_t j, p, t, q;
  // The grid hands out partners bin by bin, so sorting is what gives a fixed order and brings the
  // bonds to one atom j together.
  bool operator<(const Found_Bond& o) const {
    if (j != o.j) return j < o.j;
    if (p != o.p) return p < o.p;
    if (t != o.t) return t < o.t;
    return q < o.q;
  }
};

// One periodic image of a second atom: its Cartesian point, the index j of the atom, the index q
// of its position and the translation number t.
struct Image_Point {
  Vec3 Cart;
  int32_t j, q, t;
};

// Reads t as three base-3 digits, each less 1: 0 gives (-1, -1, -1), 13 gives (0, 0, 0) and 14
// gives (0, 0, 1).
Vec3 Translation(int32_t t) {
  return {static_cast<float>(t / 9 - 1), static_cast<float>((t / 3) % 3 - 1), static_cast<float>(t % 3 - 1)};
}

bool Finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

/// The images of every position of the second atoms in the 27 cells around the reference
/// cell, binned on a grid whose step is not below the largest distance sought, so that all
/// partners of a point lie in its own bin and the 26 around it.
class Image_Grid {
 public:
  Image_Grid(const Crystal_Frame_Type& frame, const std::vector<Atom_Object_Type>& atoms, float reach) {
    for (int32_t j = 0; j < static_cast<int32_t>(atoms.size()); ++j) {
      const auto& positions = atoms[static_cast<std::size_t>(j)].Positions;
      for (int32_t q = 0; q < static_cast<int32_t>(positions.size()); ++q)
        for (int32_t t = 0; t < 27; ++t) {
          const Vec3 s = Translation(t), f = positions[static_cast<std::size_t>(q)];
          const Vec3 c = Frac_To_Cart(frame, {f[0] + s[0], f[1] + s[1], f[2] + s[2]});
          // A point that is not finite has no bin and would spoil the limits of the grid, so it is
          // left out.
          if (Finite(c)) points_.push_back({c, j, q, t});
        }
    }
    if (points_.empty()) return;
    lo_ = hi_ = points_.front().Cart;
    for (const Image_Point& p : points_)
      for (int k = 0; k < 3; ++k) lo_[k] = std::min(lo_[k], p.Cart[k]), hi_[k] = std::max(hi_[k], p.Cart[k]);
    // Keep the grid no larger than a few bins per point: a tiny window only costs time.
    step_ = std::max(reach, 1e-3f);
    // Enlarging the step is harmless to the search, because bins wider than the reach still keep
    // all partners within one bin of a point. With 27 points the loop ends once there are at most
    // 172 bins.
    for (;;) {
      long long cells = 1;
      for (int k = 0; k < 3; ++k) {
        // An extent of 10 with a step of 3 gives 4 bins. The cap at a million keeps both the
        // conversion to int32_t and the product of the three counts in range.
        n_[k] = static_cast<int32_t>(std::min<double>((hi_[k] - lo_[k]) / step_, 1e6)) + 1;
        cells *= n_[k];
      }
      if (cells <= 4LL * static_cast<long long>(points_.size()) + 64) break;
      step_ *= 1.5f;
    }
    for (std::size_t i = 0; i < points_.size(); ++i) bins_[Key(Bin(points_[i].Cart))].push_back(i);
  }

  template <class Visit>
  void Near(const Vec3& x, const Visit& visit) const {
    // Visits candidates only: points in the neighbouring bins can be farther away than the reach,
    // so the visitor has to measure the distance itself.
    if (points_.empty() || !Finite(x)) return;
    const std::array<int32_t, 3> b = Bin(x);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const std::array<int32_t, 3> c{b[0] + dx, b[1] + dy, b[2] + dz};
          const auto it = bins_.find(Key(c));
          if (it == bins_.end()) continue;
          for (std::size_t i : it->second) visit(points_[i]);
        }
  }

 private:
  std::array<int32_t, 3> Bin(const Vec3& c) const {
    std::array<int32_t, 3> b{};
    for (int k = 0; k < 3; ++k) {
      const double f = std::floor((static_cast<double>(c[k]) - lo_[k]) / step_);
      // Clamping before the conversion avoids an integer overflow for far points. The limits lie
      // two bins outside the grid on purpose: a far point placed at -2 searches -3 to -1 and so
      // never reaches the occupied bin 0.
      b[k] = static_cast<int32_t>(std::clamp(f, -2.0, static_cast<double>(n_[k]) + 1.0));
    }
    return b;
  }
  long long Key(const std::array<int32_t, 3>& b) const {
    // A lookup may ask for indices from -3 to n + 2. The stride of n + 4 makes those outside the
    // grid fall on unoccupied slots: n + 2 becomes slot -2 of the next row, which holds no point.
    return (static_cast<long long>(b[0]) * (n_[1] + 4) + b[1]) * (n_[2] + 4) + b[2];
  }
  std::vector<Image_Point> points_;
  Vec3 lo_{}, hi_{};
  float step_ = 1.0f;
  std::array<int32_t, 3> n_{1, 1, 1};
  // Occupied bins only, each with the indices of its entries in points_.
  std::unordered_map<long long, std::vector<std::size_t>> bins_;
};

void Release_Rule(Bond_Rule_Type& r, bool gl_on) {
  // Without OpenGL the name is merely forgotten.
  if (r.List != 0 && gl_on) glDeleteLists(r.List, 1);
  r.List = 0;
}

void Add_Rule(Viewer_Type& v, const std::string& first, const std::string& second, float dmin, float dmax,
              float radius, bool hidden, const std::optional<Rgba>& colour, bool by_species) {
  std::vector<Atom_Object_Type> a, b;
  const bool found_a = by_species ? Atoms_Of_Species(v, first, a) : Atoms_Of_Label(v, first, a);
  const bool found_b = by_species ? Atoms_Of_Species(v, second, b) : Atoms_Of_Label(v, second, b);
  // Both names must match at least one atom, or no rule is stored. A rule whose atoms exist but
  // have no bond in the window is kept, with no groups.
  if (!found_a || !found_b) return;
  std::vector<Bond_Group_Type> groups;
  Search_Bonds(v.Frame, a, b, dmin, dmax, groups, by_species, colour);
  if (v.Bonds.Rules.empty() && v.Glyphs.Bond_Cylinder == 0) Make_Bond_Cylinder_List(v);
  Bond_Rule_Type& r = v.Bonds.Rules.emplace_back();
  r.Radius = radius;
  // Species names are padded to 10 as well, the width with which Bond_Groups_Of_Name compares.
  r.First_Name = orvl::Pad_Text(first, 10);
  r.Second_Name = orvl::Pad_Text(second, 10);
  r.Min_Distance = dmin;
  r.Max_Distance = dmax;
  r.By_Species = by_species;
  r.Colour_Given = colour.has_value();
  if (colour) r.Colour = *colour;
  r.Groups = std::move(groups);
  r.Hidden = hidden;
  // The list of the rule comes first, because the master list skips rules whose List is 0.
  Make_Bond_Rule_List(v, r);
  Make_Bonds_Master_List(v);
}

void Half_Bond(const Vec3& from, const Vec3& angles, float radius, const Rgba& colour, GLuint cylinder) {
  glPushMatrix();
  glTranslatef(from[0], from[1], from[2]);
  // OpenGL applies these calls to the cylinder from the last to the first: it is scaled along x,
  // tilted about y, turned about z and then moved to its start. The tilt is negated because a
  // positive turn about y takes the x axis towards -z.
  glRotatef(angles[1], 0, 0, 1);
  glRotatef(-angles[2], 0, 1, 0);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
  // angles[0] is the full bond length, so each half is stretched to half of it: a bond of 2 gives
  // two pieces of 1.
  glScalef(angles[0] / 2.0f, radius, radius);
  glCallList(cylinder);
  glPopMatrix();
}

}  // namespace

void Search_Bonds(const Crystal_Frame_Type& frame, const std::vector<Atom_Object_Type>& first,
                  const std::vector<Atom_Object_Type>& second, float dmin, float dmax,
                  std::vector<Bond_Group_Type>& groups, bool by_species, const std::optional<Rgba>& colour) {
  groups.clear();
  // Written as negated comparisons so that a NaN limit is refused too.
  if (first.empty() || second.empty() || !(dmax >= dmin) || !(dmax > 0.01f)) return;
  // Only the first atoms are compared, so each set must hold atoms of one label or one species, as
  // the look-ups return them.
  const bool same_set = by_species ? first.front().Species == second.front().Species
                                   : first.front().Label == second.front().Label;
  // The margin of 0.01 covers rounding between the binned points and the distance measured later.
  // An infinite limit becomes the largest float, which puts all points in one bin.
  const Image_Grid grid(frame, second, std::isfinite(dmax) ? dmax + 0.01f : std::numeric_limits<float>::max());
  std::vector<Found_Bond> found;
  for (int32_t i = 0; i < static_cast<int32_t>(first.size()); ++i) {
    const Atom_Object_Type& ai = first[static_cast<std::size_t>(i)];
    found.clear();
    for (int32_t p = 0; p < static_cast<int32_t>(ai.Positions.size()); ++p) {
      const Vec3 P = ai.Positions[static_cast<std::size_t>(p)];
      grid.Near(Frac_To_Cart(frame, P), [&](const Image_Point& img) {
        // Within one set each pair of atoms would turn up twice, so only j up to i is kept: atom 2
        // takes partners 0, 1 and 2, atom 0 only itself.
        if (same_set && img.j > i) return;
        const Atom_Object_Type& aj = second[static_cast<std::size_t>(img.j)];
        const Vec3 own{ai.Position[0] - aj.Position[0], ai.Position[1] - aj.Position[1], ai.Position[2] - aj.Position[2]};
        // Compares the stored fractional positions, so the same site is recognised even when the
        // two atoms come from different sets.
        const bool same_atom = Vector_Length(own) <= 0.01f;
        // The same halving for the positions of one atom: with two positions, p = 1 keeps q = 0
        // and 1, while p = 0 keeps only q = 0.
        if (same_atom && img.q > p) return;
        // The distance as the plain loop measures it: P - Q - t in fractions, then in Angstrom.
        const Vec3 Q = aj.Positions[static_cast<std::size_t>(img.q)], t = Translation(img.t);
        const Vec3 d_frac{P[0] - Q[0] - t[0], P[1] - Q[1] - t[1], P[2] - Q[2] - t[2]};
        const double d = Vector_Length(Frac_To_Cart(frame, d_frac));
        // Both ends of the window are included. The last test drops the atom paired with itself at
        // zero distance, whatever dmin is.
        if (static_cast<double>(dmin) <= d && d <= static_cast<double>(dmax) && d > 0.01) found.push_back({img.j, p, img.t, img.q});
      });
    }
    std::sort(found.begin(), found.end());
    for (std::size_t k = 0; k < found.size(); ++k) {
      const Atom_Object_Type& aj = second[static_cast<std::size_t>(found[k].j)];
      // Each pair of atoms gets one group, which carries the two colours for all its segments.
      // Sorted partners 0, 0, 2 give two groups, with two segments and one.
      if (k == 0 || found[k].j != found[k - 1].j) {
        Bond_Group_Type& g = groups.emplace_back();
        g.First_Colour = colour ? *colour : ai.Colour;
        g.Second_Colour = colour ? *colour : aj.Colour;
      }
      const Vec3 P = ai.Positions[static_cast<std::size_t>(found[k].p)];
      const Vec3 Q = aj.Positions[static_cast<std::size_t>(found[k].q)], t = Translation(found[k].t);
      // Both ends are stored as fractions, the second with its cell translation added, so the
      // drawing code can shift a segment by whole cells and follow a changed cell.
      groups.back().Segments.push_back({P[0], P[1], P[2], Q[0] + t[0], Q[1] + t[1], Q[2] + t[2]});
    }
  }
}

void Add_Bond_Rule(Viewer_Type& v, const std::string& first, const std::string& second, float dmin, float dmax,
                   float radius, bool hidden, const std::optional<Rgba>& colour) {
  Add_Rule(v, first, second, dmin, dmax, radius, hidden, colour, false);
}

void Add_Conn_Rule(Viewer_Type& v, const std::string& first, const std::string& second, float dmin, float dmax,
                   float radius, bool hidden, const std::optional<Rgba>& colour) {
  // Padding comes before the cut so that a short name also has two characters: "O" becomes "O "
  // and "Fe3+" becomes "Fe", the form in which atoms store their species.
  Add_Rule(v, orvl::Pad_Text(first, 2).substr(0, 2), orvl::Pad_Text(second, 2).substr(0, 2), dmin, dmax, radius,
           hidden, colour, true);
}

void Make_Bond_Rule_List(Viewer_Type& v, Bond_Rule_Type& rule) {
  if (!v.Frame.Box_Limits) Set_Default_Box(v);
  if (!v.Gl_On) return;
  if (rule.List == 0) rule.List = glGenLists(1);
  const Box_Type b = *v.Frame.Box_Limits;
  glNewList(rule.List, GL_COMPILE);
  const Cell_Range_Type ri = Cell_Range(b[0], b[1], -1, 0), rj = Cell_Range(b[2], b[3], -1, 0),
                        rk = Cell_Range(b[4], b[5], -1, 0);
  for (const Bond_Group_Type& g : rule.Groups)
    for (int i = ri.First; i <= ri.Last; ++i)
      for (int j = rj.First; j <= rj.Last; ++j)
        for (int k = rk.First; k <= rk.Last; ++k)
          for (const auto& s : g.Segments) {
            const Vec3 p1{i + s[0], j + s[1], k + s[2]}, p2{i + s[3], j + s[4], k + s[5]};
            // A bond is drawn whole or not at all: both ends must lie in the box. Coinciding ends
            // are passed over because they have no direction.
            if (!Inside_Box(v, p1) || !Inside_Box(v, p2) || p1 == p2) continue;
            const Vec3 c1 = Frac_To_Cart(v.Frame, p1), c2 = Frac_To_Cart(v.Frame, p2);
            // The midpoint is taken in Cartesian coordinates; the second half starts there and
            // shares the direction of the first.
            const Vec3 m{(c1[0] + c2[0]) / 2.0f, (c1[1] + c2[1]) / 2.0f, (c1[2] + c2[2]) / 2.0f};
            const Vec3 angles = Direction_Angles({c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]});
            Half_Bond(c1, angles, rule.Radius, g.First_Colour, v.Glyphs.Bond_Cylinder);
            Half_Bond(m, angles, rule.Radius, g.Second_Colour, v.Glyphs.Bond_Cylinder);
          }
  glEndList();
}

// As with atoms, hidden rules are left out at compile time, so each change of Hidden has to be
// followed by this call.
void Make_Bonds_Master_List(Viewer_Type& v) {
  if (v.Bonds.Rules.empty() || !v.Gl_On) return;
  if (v.Bonds.Master == 0) v.Bonds.Master = glGenLists(1);
  glNewList(v.Bonds.Master, GL_COMPILE);
  for (const Bond_Rule_Type& r : v.Bonds.Rules)
    if (!r.Hidden && r.List != 0) glCallList(r.List);
  glEndList();
}

void Delete_Bond_Rule(Viewer_Type& v, int32_t n) {
  if (n < 1 || n > static_cast<int32_t>(v.Bonds.Rules.size())) return;
  Release_Rule(v.Bonds.Rules[static_cast<std::size_t>(n - 1)], v.Gl_On);
  // Rules after the deleted one move down by one number.
  v.Bonds.Rules.erase(v.Bonds.Rules.begin() + (n - 1));
  // As for atoms: the master list must not keep calling a freed name.
  if (v.Bonds.Rules.empty()) {
    if (v.Bonds.Master != 0 && v.Gl_On) {
      glNewList(v.Bonds.Master, GL_COMPILE);
      glEndList();
    }
  } else {
    Make_Bonds_Master_List(v);
  }
}

void Delete_All_Bond_Rules(Viewer_Type& v) {
  for (Bond_Rule_Type& r : v.Bonds.Rules) Release_Rule(r, v.Gl_On);
  v.Bonds.Rules.clear();
  if (v.Bonds.Master != 0 && v.Gl_On) glDeleteLists(v.Bonds.Master, 1);
  v.Bonds.Master = 0;
}

void Set_Bonds_Hidden(Viewer_Type& v, bool hidden) {
  for (Bond_Rule_Type& r : v.Bonds.Rules) r.Hidden = hidden;
  Make_Bonds_Master_List(v);
}

void Draw_Bonds(Viewer_Type& v) {
  const bool changed = v.Frame.Box_Changed || v.Frame.Cell_Changed || v.Frame.Group_Changed;
  // The bonds are not searched again here: the stored segments are placed anew in the current box
  // and cell.
  if (changed)
    for (Bond_Rule_Type& r : v.Bonds.Rules) Make_Bond_Rule_List(v, r);
  if (changed || (v.Bonds.Master == 0 && !v.Bonds.Rules.empty())) Make_Bonds_Master_List(v);
  if (v.Bonds.Master != 0) glCallList(v.Bonds.Master);
}

std::vector<std::string> Bond_Rule_Names(const Viewer_Type& v) {
  std::vector<std::string> names;
  for (const Bond_Rule_Type& r : v.Bonds.Rules)
    names.push_back(orvl::Pad_Text(orvl::Trim_Text(r.First_Name) + "--" + orvl::Trim_Text(r.Second_Name), 22));
  // Comes last so that entry n, counted from 1, is rule n of Get_Bond_Rule and Delete_Bond_Rule.
  names.push_back(orvl::Pad_Text("-New bond-", 22));
  return names;
}

Bond_Rule_Fields_Type Get_Bond_Rule(const Viewer_Type& v, int32_t n) {
  Bond_Rule_Fields_Type f;
  if (n < 1 || n > static_cast<int32_t>(v.Bonds.Rules.size())) return f;
  const Bond_Rule_Type& r = v.Bonds.Rules[static_cast<std::size_t>(n - 1)];
  // A rule that found no bond has no group to take a colour from: white, as a new rule.
  const Rgba c = r.Groups.empty() ? Rgba{1.0f, 1.0f, 1.0f, 1.0f} : r.Groups.front().First_Colour;
  return {r.First_Name, r.Second_Name, r.Min_Distance, r.Max_Distance, r.Radius, r.By_Species, r.Colour_Given,
          r.Hidden, c};
}

bool Bond_Groups_Of_Name(const Viewer_Type& v, const std::string& name, std::vector<Bond_Group_Type>& groups) {
  groups.clear();
  const std::string key = orvl::Pad_Text(name, 10);
  bool any = false;
  for (const Bond_Rule_Type& r : v.Bonds.Rules) {
    // Only the first name of a rule is matched, and a rule joining a name to itself is passed
    // over: "C1--O1" answers to "C1" but not to "O1", and "C1--C1" to neither.
    if (r.First_Name != key || r.Second_Name == key || !(r.Min_Distance < v.Largest_Conn_Distance)) continue;
    // Set by a matching rule, not by its bonds, so the result can be true while groups is still
    // empty.
    any = true;
    groups.insert(groups.end(), r.Groups.begin(), r.Groups.end());
  }
  return any;
}

}  // namespace vt
