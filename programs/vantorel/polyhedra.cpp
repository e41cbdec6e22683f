// programs/vantorel/polyhedra.cpp
// Coordination polyhedra: around every position of the atoms of one label, the convex hull
// of the far ends of the bonds that the bond rules found starting there. One set per POLY
// line; each position keeps one display list of its polyhedron in the reference cell, and
// the set's list calls it in every cell whose copy of the centre lies in the box.
#include <algorithm>

#include "library/text/fixed_text.hpp"
#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

/// Compiles the per-position lists of a polyhedron record (once OpenGL is on).
void Make_Position_Lists(Viewer_Type& v, Polyhedron_Type& p) {
  if (!v.Gl_On) return;
  // Names already present are kept, and new positions start at 0, the mark for not yet compiled.
  p.Lists.resize(p.Centres.size(), 0);
  for (std::size_t k = 0; k < p.Centres.size(); ++k) {
    // A position is compiled once. A later change of its colour or corners does not reach the list
    // unless its name is first released and set back to 0.
    if (p.Lists[k] != 0) continue;
    p.Lists[k] = glGenLists(1);
    glNewList(p.Lists[k], GL_COMPILE);
    // The corners are Cartesian and belong to the reference cell, so the same list serves every
    // cell after a translation.
    chull3D(v.Hull, p.Cartesian_Corners[k], p.Colour, p.Show_Edges, p.Edge_Colour, p.Edge_Width);
    glEndList();
  }
}

/// What a reading before the first frame left uncompiled.
void Make_Missing_Lists(Viewer_Type& v) {
  if (!v.Gl_On) return;
  bool made = false;
  for (Poly_Set_Type& s : v.Polyhedra.Sets) {
    // A set list of 0 marks a set added while OpenGL was off.
    if (s.List != 0) continue;
    // The position lists must come first: Make_Poly_Set_List runs only over names already in Lists
    // and would otherwise record an empty set.
    for (Polyhedron_Type& p : s.Polyhedra) Make_Position_Lists(v, p);
    Make_Poly_Set_List(v, s);
    made = true;
  }
  if (made || (v.Polyhedra.Master == 0 && !v.Polyhedra.Sets.empty())) Make_Poly_Master_List(v);
}

}  // namespace

bool Build_Polyhedra(Viewer_Type& v, const std::string& label, const std::optional<Rgba>& colour, bool show_edges,
                     const Vec3& edge_colour, float edge_width, std::vector<Polyhedron_Type>& polyhedra,
                     std::string& refusal) {
  // Both outputs are emptied first, so that false with an empty refusal means there was nothing to
  // build, and false with a text means that the corner limit was passed.
  polyhedra.clear();
  refusal.clear();
  std::vector<Atom_Object_Type> centres;
  if (!Atoms_Of_Label(v, label, centres)) return false;
  // BOND rules start at the label, CONN rules at the species: both give corners.
  std::vector<Bond_Group_Type> groups, more;
  bool any = Bond_Groups_Of_Name(v, label, groups);
  for (const Atom_Object_Type& a : centres) {
    if (Bond_Groups_Of_Name(v, orvl::Pad_Text(a.Species, 10), more)) {
      any = true;
      groups.insert(groups.end(), more.begin(), more.end());
    }
  }
  if (!any) return false;

  bool found = false;
  std::vector<Vec3> corners;
  for (const Atom_Object_Type& a : centres) {
    Polyhedron_Type& p = polyhedra.emplace_back();
    // The colour of the POLY line wins; without one each polyhedron takes the colour of its own
    // atom.
    p.Colour = colour ? *colour : a.Colour;
    p.Edge_Colour = edge_colour;
    p.Edge_Width = edge_width;
    p.Show_Edges = show_edges;
    p.Centres = a.Positions;
    p.Corners.resize(p.Centres.size());
    p.Cartesian_Corners.resize(p.Centres.size());
    for (std::size_t k = 0; k < p.Centres.size(); ++k) {
      const Vec3& c = p.Centres[k];
      // Each position starts from nothing: corners of an earlier one never carry over.
      corners.clear();
      for (const Bond_Group_Type& g : groups)
        for (const auto& s : g.Segments) {
          // A segment holds its start in s[0] to s[2] and its far end in s[3] to s[5], both
          // fractional. Only segments starting at this centre count, and the small tolerance
          // absorbs rounding in the coordinates.
          if (Vector_Length({s[0] - c[0], s[1] - c[1], s[2] - c[2]}) >= 1e-5f) continue;
          // Tested before the corner is added, so exactly Max_Polyhedron_Corners are accepted and
          // one more refuses the whole label.
          if (corners.size() == Max_Polyhedron_Corners) {
            refusal = "more than " + std::to_string(Max_Polyhedron_Corners) + " corners around one position of " +
                      orvl::Trim_Text(label) + "; no polyhedra are drawn for it";
            // Polyhedra finished for earlier positions are dropped too, so the caller does not
            // receive part of a set.
            polyhedra.clear();
            return false;
          }
          corners.push_back({s[3], s[4], s[5]});
        }
      if (k == 0) p.Corner_Count = static_cast<int32_t>(corners.size());
      if (corners.size() > static_cast<std::size_t>(p.Corner_Count)) corners.resize(static_cast<std::size_t>(p.Corner_Count));
      p.Corners[k] = corners;
      Frac_To_Cart_List(v.Frame, static_cast<int32_t>(corners.size()), corners, p.Cartesian_Corners[k]);
      found = !corners.empty();
    }
  }
  return found;
}

std::string Add_Poly_Set(Viewer_Type& v, const std::string& label, bool hidden, const std::optional<Rgba>& colour,
                         std::optional<bool> show_edges, const std::optional<Vec3>& edge_colour,
                         std::optional<float> edge_width) {
  std::vector<Polyhedron_Type> polyhedra;
  std::string refusal;
  // An empty return does not prove that a set was added: a label without atoms or bonds also comes
  // back without a message.
  if (!Build_Polyhedra(v, label, colour, show_edges.value_or(true), edge_colour.value_or(Vec3{0.0f, 0.0f, 0.0f}),
                       edge_width.value_or(1.0f), polyhedra, refusal))
    return refusal;
  // The set is stored only after the build has succeeded, so a refusal leaves the existing sets
  // untouched.
  Poly_Set_Type& s = v.Polyhedra.Sets.emplace_back();
  s.Label = orvl::Pad_Text(label, 10);
  s.Polyhedra = std::move(polyhedra);
  s.Hidden = hidden;
  // Without OpenGL the set waits with its list at 0 until Make_Missing_Lists compiles it at the
  // first drawing.
  if (v.Gl_On) {
    for (Polyhedron_Type& p : s.Polyhedra) Make_Position_Lists(v, p);
    Make_Poly_Set_List(v, s);
    Make_Poly_Master_List(v);
  }
  return {};
}

void Make_Poly_Set_List(Viewer_Type& v, Poly_Set_Type& set) {
  // Comes before the test for OpenGL, so the box is set even when nothing can be compiled yet.
  if (!v.Frame.Box_Limits) Set_Default_Box(v);
  if (!v.Gl_On) return;
  if (set.List == 0) set.List = glGenLists(1);
  const Box_Type b = *v.Frame.Box_Limits;
  const Cell_Range_Type ri = Cell_Range(b[0], b[1], -1, 0), rj = Cell_Range(b[2], b[3], -1, 0),
                        rk = Cell_Range(b[4], b[5], -1, 0);
  glNewList(set.List, GL_COMPILE);
  for (int i = ri.First; i <= ri.Last; ++i)
    for (int j = rj.First; j <= rj.Last; ++j)
      for (int k = rk.First; k <= rk.Last; ++k)
        for (const Polyhedron_Type& p : set.Polyhedra)
          for (std::size_t q = 0; q < p.Centres.size() && q < p.Lists.size(); ++q) {
            const Vec3& c = p.Centres[q];
            // Only the centre is tested. A polyhedron whose centre lies in the box is drawn whole,
            // even where its corners reach outside.
            if (!Inside_Box(v, {c[0] + i, c[1] + j, c[2] + k})) continue;
            // The cell numbers are converted as a fractional vector, which gives the Cartesian
            // step from the reference cell to this copy.
            const Vec3 t = Frac_To_Cart(v.Frame, {static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
            glPushMatrix();
            glTranslatef(t[0], t[1], t[2]);
            glCallList(p.Lists[q]);
            glPopMatrix();
          }
  glEndList();
}

void Make_Poly_Master_List(Viewer_Type& v) {
  if (v.Polyhedra.Sets.empty() || !v.Gl_On) return;
  if (v.Polyhedra.Master == 0) v.Polyhedra.Master = glGenLists(1);
  glNewList(v.Polyhedra.Master, GL_COMPILE);
  for (const Poly_Set_Type& s : v.Polyhedra.Sets)
    if (!s.Hidden && s.List != 0) glCallList(s.List);
  glEndList();
}

void Draw_Polyhedra(Viewer_Type& v) {
  // Has to run before the master is called, as it may be what creates it.
  Make_Missing_Lists(v);
  // A new box or cell changes which copies are drawn and where, so the set lists are recorded
  // again under the same names.
  if (v.Frame.Box_Changed || v.Frame.Cell_Changed || v.Frame.Group_Changed)
    for (Poly_Set_Type& s : v.Polyhedra.Sets) Make_Poly_Set_List(v, s);
  if (v.Polyhedra.Master != 0) glCallList(v.Polyhedra.Master);
}

void Set_Poly_Sets_Hidden(Viewer_Type& v, bool hidden) {
  // Only the flags change; the set lists stay compiled, and the new master leaves the hidden ones
  // out.
  for (Poly_Set_Type& s : v.Polyhedra.Sets) s.Hidden = hidden;
  Make_Poly_Master_List(v);
}

bool Any_Poly_Set_Shown(const Viewer_Type& v) {
  return std::any_of(v.Polyhedra.Sets.begin(), v.Polyhedra.Sets.end(), [](const Poly_Set_Type& s) { return !s.Hidden; });
}

void Delete_All_Poly_Sets(Viewer_Type& v) {
  for (Poly_Set_Type& s : v.Polyhedra.Sets) {
    if (!v.Gl_On) continue;
    // The names are stored only in the sets and their polyhedra, so they must be released before
    // the sets are cleared.
    if (s.List != 0) glDeleteLists(s.List, 1);
    for (const Polyhedron_Type& p : s.Polyhedra)
      for (GLuint l : p.Lists)
        if (l != 0) glDeleteLists(l, 1);
  }
  v.Polyhedra.Sets.clear();
  if (v.Polyhedra.Master != 0 && v.Gl_On) glDeleteLists(v.Polyhedra.Master, 1);
  // Draw_Polyhedra skips a master of 0, and the next set added gets a fresh one.
  v.Polyhedra.Master = 0;
}

}  // namespace vt
