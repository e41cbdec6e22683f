// programs/vantorel/glyphs.cpp
// The four glyphs every object is drawn with, as display lists built from GLU quadrics:
// the atom sphere, the bond cylinder (x from 0 to 1), the moment arrow and the axis arrow
// (both of length 1 along x), and the settings that trade their detail against speed.
#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

// Compiles each glyph into a display list whose name is kept in the viewer's glyph settings, so a
// change of shape or detail recompiles under the same name and lists that call it pick up the new
// form. Begin_Glyph and End_Glyph bracket each compilation and must be paired. The settings hold
// active detail values beside saved ones: fast mode overwrites the active set, and full quality
// copies the saved set back. Without a GL context the setters still store their values, but
// nothing is compiled.
struct Arrow_Shape {
  float Displacement;
  double Base_Radius, Shaft_Radius, Shaft_Length, Head_Radius;
  int32_t Slices, Stacks;
};

/// Opens `list` (made on first use) for compiling with a fresh smooth, filled quadric.
GLUquadric* Begin_Glyph(GLuint& list) {
  if (list == 0) list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  return q;
}

// The list records the vertices the quadric emitted, not the quadric itself, so it can be deleted
// here.
void End_Glyph(GLUquadric* q) {
  gluDeleteQuadric(q);
  glEndList();
}

void Compile_Arrow(GLuint& list, const Arrow_Shape& s) {
  GLUquadric* q = Begin_Glyph(list);
  glPushMatrix();
  glTranslatef(s.Displacement, 0, 0);
  glPushMatrix();
  // GLU builds along +z; this turn lays the shape along +x. The displacement was issued before it
  // and therefore shifts along x.
  glRotatef(90, 0, 1, 0);
  // A disk's normal points to +z by default. Flipping it makes the tail cap, and later the back of
  // the head, face away from the tip.
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0, s.Base_Radius, s.Slices, s.Stacks);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluCylinder(q, s.Shaft_Radius, s.Shaft_Radius, s.Shaft_Length, s.Slices, s.Stacks);
  glTranslatef(0, 0, static_cast<float>(s.Shaft_Length));
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0, s.Head_Radius, s.Slices, s.Stacks);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  // The head takes what the shaft leaves of the unit length: a shaft of 0.7 gives a head of 0.3.
  gluCylinder(q, s.Head_Radius, 0.005, 1.0 - s.Shaft_Length, s.Slices, s.Stacks);
  glPopMatrix();
  glPopMatrix();
  End_Glyph(q);
}

// The axis arrow is left out because its detail is constant and does not follow the settings.
void Rebuild_Detail_Glyphs(Viewer_Type& v) {
  Make_Atom_Sphere_List(v);
  Make_Moment_Arrow_List(v);
  Make_Bond_Cylinder_List(v);
}

}  // namespace

void Make_Axis_Arrow_List(Viewer_Type& v) {
  if (!v.Gl_On) return;
  Compile_Arrow(v.Glyphs.Axis_Arrow, {-0.5f, 0.05, 0.07, 0.7, 0.27, 15, 1});
}

void Make_Bond_Cylinder_List(Viewer_Type& v) {
  if (!v.Gl_On) return;
  Glyph_Settings_Type& g = v.Glyphs;
  GLUquadric* q = Begin_Glyph(g.Bond_Cylinder);
  glPushMatrix();
  glRotatef(90, 0, 1, 0);
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0, g.Cylinder_Radius, g.Cylinder_Slices, g.Cylinder_Stacks);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  // Length is fixed at 1, while the radius and detail come from the settings.
  gluCylinder(q, g.Cylinder_Radius, g.Cylinder_Radius, 1.0, g.Cylinder_Slices, g.Cylinder_Stacks);
  glTranslatef(0, 0, 1);
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0, g.Cylinder_Radius, g.Cylinder_Slices, g.Cylinder_Stacks);
  glPopMatrix();
  End_Glyph(q);
}

void Make_Moment_Arrow_List(Viewer_Type& v) {
  if (!v.Gl_On) return;
  const Glyph_Settings_Type& g = v.Glyphs;
  // The shaft radius is passed twice so that the tail cap has the same width as the shaft.
  Compile_Arrow(v.Glyphs.Moment_Arrow, {g.Arrow_Displacement, g.Arrow_Shaft_Radius, g.Arrow_Shaft_Radius,
                                        g.Arrow_Shaft_Length, g.Arrow_Head_Radius, g.Arrow_Slices, g.Arrow_Stacks});
}

void Make_Atom_Sphere_List(Viewer_Type& v) {
  if (!v.Gl_On) return;
  Glyph_Settings_Type& g = v.Glyphs;
  GLUquadric* q = Begin_Glyph(g.Atom_Sphere);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluSphere(q, g.Sphere_Radius, g.Sphere_Subdivisions, g.Sphere_Subdivisions);
  End_Glyph(q);
}

void Set_Glyph_Quality_Full(Viewer_Type& v) {
  Glyph_Settings_Type& g = v.Glyphs;
  g.Sphere_Subdivisions = g.Saved_Sphere;
  g.Cylinder_Slices = g.Saved_Cylinder_Slices;
  g.Cylinder_Stacks = g.Saved_Cylinder_Stacks;
  g.Arrow_Slices = g.Saved_Arrow_Slices;
  g.Arrow_Stacks = g.Saved_Arrow_Stacks;
  Rebuild_Detail_Glyphs(v);
}

void Set_Glyph_Quality_Fast(Viewer_Type& v) {
  Glyph_Settings_Type& g = v.Glyphs;
  // The saved values are left alone, which is what lets Set_Glyph_Quality_Full undo this. Two
  // slices reduce the cylinder to a flat strip.
  g.Arrow_Slices = 6;
  g.Arrow_Stacks = 1;
  g.Cylinder_Slices = 2;
  g.Cylinder_Stacks = 1;
  g.Sphere_Subdivisions = 6;
  Rebuild_Detail_Glyphs(v);
}

void Set_Glyph_Subdivisions(Viewer_Type& v, int32_t n) {
  if (n < 6 || n > 60) return;
  Glyph_Settings_Type& g = v.Glyphs;
  // Active and saved values change together, so the choice survives a later switch to fast and
  // back. Restoring the stacks below also ends fast mode if it was on.
  g.Sphere_Subdivisions = g.Saved_Sphere = n;
  g.Cylinder_Slices = g.Saved_Cylinder_Slices = n;
  g.Arrow_Slices = g.Saved_Arrow_Slices = n;
  g.Cylinder_Stacks = g.Saved_Cylinder_Stacks;
  g.Arrow_Stacks = g.Saved_Arrow_Stacks;
  Rebuild_Detail_Glyphs(v);
}

void Set_Arrow_Shaft_Radius(Viewer_Type& v, int32_t n) {
  if (n < 5) return;
  // n counts hundredths: 12 gives a radius of 0.12.
  v.Glyphs.Arrow_Shaft_Radius = n / 100.0;
  Make_Moment_Arrow_List(v);
}

void Set_Arrow_Head_Radius(Viewer_Type& v, int32_t n) {
  // The head may equal the shaft but not be thinner: with a shaft of 0.10, n = 8 is ignored and n
  // = 10 is accepted.
  if (n < 5 || n / 100.0 < v.Glyphs.Arrow_Shaft_Radius) return;
  v.Glyphs.Arrow_Head_Radius = n / 100.0;
  Make_Moment_Arrow_List(v);
}

void Set_Arrow_Head_Length(Viewer_Type& v, int32_t n) {
  if (n < 5 || n > 95) return;
  // n is the head's share in percent, stored as the shaft's remainder: 30 gives a shaft of 0.7.
  // The limits leave both parts some length.
  v.Glyphs.Arrow_Shaft_Length = (100 - n) / 100.0;
  Make_Moment_Arrow_List(v);
}

}  // namespace vt
