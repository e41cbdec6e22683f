// programs/vantorel/hull.cpp
// Convex hull of a small point set (the neighbours of one polyhedron centre), built
// incrementally: a double-sided seed triangle, then every other point in turn removes the
// faces it sees and closes the hole with a cone of triangles from itself to the horizon.
// The hull is drawn into the display list the caller has open.
#include <cmath>
#include <iterator>

#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

// Turns a list of points into linked vertices, edges and triangles, then draws the triangles and,
// on request, the edges where the surface bends. Build finds a seed and walks the vertices as a
// ring; for each one Add_Point marks the visible faces and builds the cone, and Clean_Up must
// follow before the next point, since it removes what was marked and resets the per-point fields.
// The corner order of a face carries its outward direction, which both the visibility test and the
// normals rely on.
Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

/// (a - p) . ((b - p) x (c - p)) of face f with corners a, b, c: negative when p sees the face.
float Volume(const Hull_Face& f, const Vec3& p) {
  // For corners (0,0,0), (1,0,0), (0,1,0) and p = (0,0,1) the result is -1: p lies on the side
  // from which the corners run counter-clockwise, so it sees the face. A point in the face's plane
  // gives 0.
  const Vec3 a = Minus(f.Corners[0]->Position, p), b = Minus(f.Corners[1]->Position, p),
             c = Minus(f.Corners[2]->Position, p);
  return a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

bool Collinear(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 n = Cross(Minus(b, a), Minus(c, a));
  // The tolerance is absolute and applies to a product of two lengths, so it depends on the scale
  // of the coordinates. Coincident points also count as collinear.
  return std::fabs(n[0]) < 1e-4f && std::fabs(n[1]) < 1e-4f && std::fabs(n[2]) < 1e-4f;
}

/// The vertex list walked as a ring.
std::list<Hull_Vertex>::iterator Following(std::list<Hull_Vertex>& l, std::list<Hull_Vertex>::iterator it) {
  ++it;
  return it == l.end() ? l.begin() : it;
}

// Vertices, edges and faces refer to one another by raw address, so their containers must keep
// elements in place while others are added or erased, as std::list does.
class Hull_Builder {
 public:
  explicit Hull_Builder(Hull_Type& hull) : h_(hull) {}

  void Build(const std::vector<Vec3>& points);

 private:
  Hull_Edge* New_Edge() { return &h_.Edges.emplace_back(); }

  // With a template the new face takes over its three edges in reverse order instead of making new
  // ones, and their ends are rewritten for the new corners. That is how the two sides of the seed
  // come to share edges.
  Hull_Face* New_Face(Hull_Vertex* a, Hull_Vertex* b, Hull_Vertex* c, const Hull_Face* templ) {
    std::array<Hull_Edge*, 3> e{};
    if (templ)
      e = {templ->Edges[2], templ->Edges[1], templ->Edges[0]};
    else
      e = {New_Edge(), New_Edge(), New_Edge()};
    e[0]->Ends = {a, b};
    e[1]->Ends = {b, c};
    e[2]->Ends = {c, a};
    Hull_Face& f = h_.Faces.emplace_back();
    f.Edges = e;
    f.Corners = {a, b, c};
    for (Hull_Edge* x : e) x->Faces[0] = &f;
    return &f;
  }

  /// The face on horizon edge e towards p, running through e as the visible face it replaces.
  Hull_Face* Cone_Face(Hull_Edge* e, Hull_Vertex* p) {
    std::array<Hull_Edge*, 2> g{};
    for (int i = 0; i < 2; ++i) {
      Hull_Vertex* end = e->Ends[static_cast<std::size_t>(i)];
      // Two horizon edges meet at each horizon vertex. The first to arrive makes the cone edge and
      // the second finds it here, so the neighbouring cone faces share one edge.
      if (!end->Cone_Edge) {
        end->Cone_Edge = New_Edge();
        end->Cone_Edge->Ends = {end, p};
      }
      g[static_cast<std::size_t>(i)] = end->Cone_Edge;
    }
    Hull_Face& f = h_.Faces.emplace_back();
    f.Edges = {e, g[0], g[1]};
    const Hull_Face* fv = e->Faces[0] && e->Faces[0]->Visible ? e->Faces[0] : e->Faces[1];
    std::size_t k = 0;
    while (k < 2 && fv->Corners[k] != e->Ends[0]) ++k;
    // If the visible face ran from Ends[0] to Ends[1], the new face does too, so the hidden
    // neighbour still meets this edge in the opposite direction. Otherwise the two ends are
    // exchanged. The edge swap keeps Edges in step with Corners.
    if (fv->Corners[(k + 1) % 3] == e->Ends[1]) {
      f.Corners = {e->Ends[0], e->Ends[1], p};
      std::swap(f.Edges[1], f.Edges[2]);
    } else {
      f.Corners = {e->Ends[1], e->Ends[0], p};
    }
    for (Hull_Edge* x : g) (x->Faces[0] ? x->Faces[1] : x->Faces[0]) = &f;
    return &f;
  }

  void Add_Point(Hull_Vertex& p) {
    bool any = false;
    for (Hull_Face& f : h_.Faces)
      if (Volume(f, p.Position) < 0.0f) f.Visible = any = true;
    // A point that sees no face is inside the hull or on its surface; unmarked, it is erased by
    // the Clean_Up that follows.
    if (!any) {
      p.On_Hull = false;
      return;
    }
    const auto seen = [](const Hull_Face* f) { return f && f->Visible; };
    // Edges appended here are cone edges; their faces are new and not visible.
    for (auto it = h_.Edges.begin(); it != h_.Edges.end(); ++it) {
      // An edge between two visible faces lies inside the region to be removed, while one with a
      // single visible face is on the horizon. The new face is parked in New_Face until Clean_Up
      // puts it in the visible face's place.
      const bool v0 = seen(it->Faces[0]), v1 = seen(it->Faces[1]);
      if (v0 && v1)
        it->Removed = true;
      else if (v0 || v1)
        it->New_Face = Cone_Face(&*it, &p);
    }
  }

  void Clean_Up(std::list<Hull_Vertex>::iterator& next) {
    // This swap has to come before faces are erased, as it uses Visible to tell which of the two
    // sides to replace.
    for (Hull_Edge& e : h_.Edges) {
      if (e.New_Face) {
        (e.Faces[0] && e.Faces[0]->Visible ? e.Faces[0] : e.Faces[1]) = e.New_Face;
        e.New_Face = nullptr;
      }
    }
    for (auto it = h_.Edges.begin(); it != h_.Edges.end();) {
      if (!it->Removed) {
        ++it;
        continue;
      }
      // Faces still holding this edge get a null slot, so the face loop below does not follow a
      // dangling pointer.
      for (Hull_Face* f : it->Faces)
        if (f)
          for (Hull_Edge*& slot : f->Edges)
            if (slot == &*it) slot = nullptr;
      it = h_.Edges.erase(it);
    }
    for (auto it = h_.Faces.begin(); it != h_.Faces.end();) {
      if (!it->Visible) {
        ++it;
        continue;
      }
      for (Hull_Edge* e : it->Edges)
        if (e)
          for (Hull_Face*& slot : e->Faces)
            if (slot == &*it) slot = nullptr;
      it = h_.Faces.erase(it);
    }
    // A vertex is on the hull exactly when a surviving edge ends at it, so the marks are rebuilt
    // from the edges.
    for (Hull_Edge& e : h_.Edges)
      for (Hull_Vertex* end : e.Ends) end->On_Hull = true, end->Cone_Edge = nullptr;
    for (auto it = h_.Vertices.begin(); it != h_.Vertices.end();) {
      // Vertices not yet processed have no edges and must be kept. If the one erased is the
      // caller's next, next moves on, wrapping to the head, so that the walk in Build holds a
      // valid iterator.
      if (it->Processed && !it->On_Hull) {
        const bool was_next = it == next;
        it = h_.Vertices.erase(it);
        if (was_next) next = it == h_.Vertices.end() ? h_.Vertices.begin() : it;
      } else {
        ++it;
      }
    }
    for (Hull_Vertex& x : h_.Vertices) x.On_Hull = false, x.Cone_Edge = nullptr;
  }

  Hull_Type& h_;
};

void Hull_Builder::Build(const std::vector<Vec3>& points) {
  h_.Edges.clear();
  h_.Faces.clear();
  h_.Vertices.clear();
  h_.Error = false;
  if (points.size() < 4) {
    h_.Error = true;
    h_.Error_Text = " At least 4 points are required for 3D convex Hull";
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    Hull_Vertex& x = h_.Vertices.emplace_back();
    x.Position = points[i];
    // Index is the 1-based position in the input, which stays readable after vertices have been
    // reordered or erased.
    x.Index = static_cast<int32_t>(i + 1);
  }
  if (h_.Error) return;

  auto& l = h_.Vertices;
  auto s1 = l.begin();
  // Tries successive triples around the ring; arriving back at the start means none of them spans
  // a plane.
  while (Collinear(s1->Position, Following(l, s1)->Position, Following(l, Following(l, s1))->Position)) {
    s1 = Following(l, s1);
    if (s1 == l.begin()) {
      h_.Error = true;
      h_.Error_Text = "All points are colinear.";
      return;
    }
  }
  const auto s2 = Following(l, s1), s3 = Following(l, s2);
  s1->Processed = s2->Processed = s3->Processed = true;
  Hull_Face* f0 = New_Face(&*s1, &*s2, &*s3, nullptr);
  Hull_Face* f1 = New_Face(&*s3, &*s2, &*s1, f0);
  // Both faces hold the same three edges, so after the two loops each edge has f1 and f0 as its
  // sides.
  for (Hull_Edge* e : f0->Edges) e->Faces[1] = f1;
  for (Hull_Edge* e : f1->Edges) e->Faces[1] = f0;

  // The first point added must lie off the seed's plane: one within it would have a volume near 0
  // against both faces and could be discarded as interior.
  auto s4 = Following(l, s3);
  bool coplanar = false;
  while (std::fabs(Volume(*f0, s4->Position)) <= 1e-5f) {
    s4 = Following(l, s4);
    if (s4 == s1) {
      coplanar = true;
      // Unlike the earlier errors this one does not return: the seed triangle stays in the hull
      // and the loop below still runs.
      h_.Error = true;
      h_.Error_Text = "The Hull is coplanar.";
      break;
    }
  }
  // The fourth point, off the seed's plane, heads the list: it is added first.
  if (!coplanar) l.splice(l.end(), l, l.begin(), s4);

  auto v = l.begin();
  do {
    // Taken before the point is added, because Clean_Up may erase v itself.
    auto next = Following(l, v);
    if (!v->Processed) {
      v->Processed = true;
      Add_Point(*v);
      Clean_Up(next);
    }
    v = next;
  } while (v != l.begin());
}

}  // namespace

void Build_Hull(Hull_Type& hull, const std::vector<Vec3>& points) { Hull_Builder(hull).Build(points); }

Vec3 Hull_Face_Normal(const Hull_Face& f) {
  const Vec3 &c1 = f.Corners[0]->Position, &c2 = f.Corners[1]->Position, &c3 = f.Corners[2]->Position;
  // Not of unit length: the length is twice the triangle's area. The direction is outward, towards
  // points for which Volume is negative.
  return Cross(Minus(c2, c1), Minus(c3, c2));
}

std::vector<const Hull_Edge*> Hull_Outline_Edges(const Hull_Type& hull) {
  std::vector<const Hull_Edge*> out;
  for (const Hull_Edge& e : hull.Edges) {
    if (!e.Faces[0] || !e.Faces[1]) continue;
    const Vec3 u0 = Unit_Vector(Hull_Face_Normal(*e.Faces[0])), u1 = Unit_Vector(Hull_Face_Normal(*e.Faces[1]));
    // Nearly equal unit normals mean the edge merely divides a flat face, so it is skipped. A
    // cube's hull has 18 edges, of which 12 are returned, without the six diagonals.
    if (std::fabs(u0[0] - u1[0]) > 0.01f || std::fabs(u0[1] - u1[1]) > 0.01f || std::fabs(u0[2] - u1[2]) > 0.01f)
      out.push_back(&e);
  }
  return out;
}

void chull3D(Hull_Type& hull, const std::vector<Vec3>& points, const Rgba& colour, bool show_edges,
             const Vec3& edge_colour, float edge_width) {
  Build_Hull(hull, points);
  // Too few or collinear points leave no faces, and nothing is drawn.
  if (hull.Faces.empty()) return;
  for (const Hull_Face& f : hull.Faces) {
    const Vec3 n = Hull_Face_Normal(f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
    glBegin(GL_TRIANGLES);
    glNormal3fv(n.data());
    for (const Hull_Vertex* c : f.Corners) glVertex3fv(c->Position.data());
    glEnd();
  }
  if (!show_edges) return;
  glPushAttrib(GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT | GL_ACCUM_BUFFER_BIT |
               GL_POLYGON_STIPPLE_BIT);
  // With lighting on, the lines would take the material colour instead of edge_colour. The pushed
  // lighting group restores the switch at glPopAttrib.
  glDisable(GL_LIGHTING);
  glLineWidth(edge_width);
  glColor3fv(edge_colour.data());
  for (const Hull_Edge* e : Hull_Outline_Edges(hull)) {
    glBegin(GL_LINES);
    glVertex3fv(e->Ends[0]->Position.data());
    glVertex3fv(e->Ends[1]->Position.data());
    glEnd();
  }
  glPopAttrib();
}

}  // namespace vt
