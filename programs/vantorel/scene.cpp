// programs/vantorel/scene.cpp
// The OpenGL side of the viewer: the one-time state, one frame of the whole scene (cell,
// axes, atoms, bonds) under a parallel projection turned by the view quaternion, and the
// translation and zoom steps of the mouse.
#include <algorithm>
#include <cmath>

#include "programs/vantorel/vantorel.hpp"

namespace vt {

void Reset_View_Matrices(Viewer_Type& v) {
  v.View.Rotation_Matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void Init_GL_Scene(Viewer_Type& v) {
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  v.View.Pan_Offset = {0, 0};
  v.View.Zoom_Factor = 1.0f;
  Reset_View_Matrices(v);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glEnable(GL_NORMALIZE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  v.Gl_On = true;
  v.Axes_Font_Made = kit::Make_GL_Font(102, 0.1);
  // What was read before the view existed is compiled now: the glyphs, the cell, and every
  // object's list in the next frame.
  if (!v.Atoms.Objects.empty()) Make_Atom_Sphere_List(v);
  if (!v.Bonds.Rules.empty()) Make_Bond_Cylinder_List(v);
  Make_Cell_Lists(v);
  v.Frame.Cell_Changed = true;
}

void Draw_Cell(Viewer_Type& v) {
  if (!v.Frame.View_Cell || v.Frame.View_Cell->Hidden) return;
  const View_Cell_Type& c = *v.Frame.View_Cell;
  glDisable(GL_LIGHTING);
  glLineWidth(c.Line_Width);
  glColor4fv(c.Colour.data());
  if (c.Multiple) {
    if (!v.Frame.Box_Limits) Set_Default_Box(v);
    const Box_Type b = *v.Frame.Box_Limits;
    const Cell_Range_Type ri = Cell_Range(b[0], b[1], 0, -1), rj = Cell_Range(b[2], b[3], 0, -1),
                          rk = Cell_Range(b[4], b[5], 0, -1);
    for (int i = ri.First; i <= ri.Last; ++i)
      for (int j = rj.First; j <= rj.Last; ++j)
        for (int k = rk.First; k <= rk.Last; ++k) {
          const Vec3 t = Frac_To_Cart(v.Frame, {static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
          glPushMatrix();
          glTranslatef(t[0], t[1], t[2]);
          glCallList(c.Cell_List);
          glPopMatrix();
        }
  } else {
    glCallList(c.Cell_List);
  }
  glEnable(GL_LIGHTING);
}

void Draw_Axes(Viewer_Type& v) {
  if (!v.Frame.View_Axes || v.Frame.View_Axes->Hidden) return;
  const Vec3 p = Frac_To_Cart(v.Frame, v.Frame.View_Axes->Position);
  glPushMatrix();
  glTranslatef(p[0], p[1], p[2]);
  glCallList(v.Frame.View_Axes->Axes_List);
  glPopMatrix();
}

double Scene_Half_Width(const Crystal_Frame_Type& f) {
  double reach = f.Scene_Size;
  if (!f.Box_Limits) return reach;
  // The farthest corner of the box from its centre, turned any way the view may turn it.
  const Box_Type& b = *f.Box_Limits;
  for (int k = 0; k < 8; ++k) {
    const Vec3 p = Frac_To_Cart(f, {b[(k & 1) ? 1 : 0], b[(k & 2) ? 3 : 2], b[(k & 4) ? 5 : 4]});
    double r2 = 0.0;
    for (int i = 0; i < 3; ++i) r2 += static_cast<double>(p[i] - f.Box_Centre[i]) * (p[i] - f.Box_Centre[i]);
    reach = std::max(reach, std::sqrt(r2));
  }
  return reach;
}

void Draw_Scene(Viewer_Type& v) {
  View_State_Type& s = v.View;
  glClearColor(s.Background_Colour[0], s.Background_Colour[1], s.Background_Colour[2], s.Background_Colour[3]);
  glMaterialfv(GL_FRONT, GL_SPECULAR, s.Specular_Colour.data());
  glMateriali(GL_FRONT, GL_SHININESS, s.Shininess);
  // A square viewport (the picture is never distorted) on the smaller side of the field,
  // centred in it, so that the whole scene shows whatever the field's shape.
  const int32_t small = std::min(s.Width, s.Height);
  glViewport(s.Pan_Offset[0] + (s.Width - small) / 2, s.Pan_Offset[1] + (s.Height - small) / 2, small, small);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double d = static_cast<double>(s.Zoom_Factor) * Scene_Half_Width(v.Frame);
  const double depth = static_cast<double>(10.0f * s.Zoom_Factor) * v.Frame.Scene_Size;
  glOrtho(-d, d, -d, d, -depth, depth);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLightfv(GL_LIGHT0, GL_AMBIENT, s.Ambient_Colour.data());
  glLightfv(GL_LIGHT0, GL_DIFFUSE, s.Lamp_Colour.data());
  glLightfv(GL_LIGHT0, GL_POSITION, s.Lamp_Position.data());
  const Vec3 c = v.Frame.Box_Centre;
  glTranslatef(-c[0], -c[1], -c[2]);
  glPushMatrix();
  glTranslatef(c[0], c[1], c[2]);
  glMultMatrixf(s.Rotation_Matrix.data());
  glTranslatef(-c[0], -c[1], -c[2]);
  if (!v.Molecule_Mode) {
    Draw_Cell(v);
    Draw_Axes(v);
  }
  Draw_Atoms(v);
  Draw_Bonds(v);
  Draw_Moments(v);
  Draw_Polyhedra(v);
  glPopMatrix();
  kit::Swap_GL_Buffers();
  v.Frame.Group_Changed = v.Frame.Box_Changed = v.Frame.Cell_Changed = false;
}

void Pan_View(Viewer_Type& v, int32_t previous_x, int32_t previous_y, int32_t x, int32_t y) {
  v.View.Pan_Offset[0] += x - previous_x;
  v.View.Pan_Offset[1] += previous_y - y;
}

void Zoom_View(Viewer_Type& v, float factor) {
  v.View.Zoom_Factor = std::clamp(v.View.Zoom_Factor * factor, Zoom_Min, Zoom_Max);
}

}  // namespace vt
