// isosurface.cpp
// The iso-surface view: mesh, drawing in depth order, dialogs and mouse turns.
#include "programs/mirandel/isosurface.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "kit/windows.hpp"
#include "library/maps/maps_calculations.hpp"
#include "programs/mirandel/mirandel_ids.hpp"
#include "programs/mirandel/view_geometry.hpp"
#include "kit/program_messages.hpp"

namespace mv {
namespace {

// Thirteen entries hold the ramp. The far end has the lower number, so a brighter shade means a
// higher entry.
constexpr int32_t Near_Entry = 95, Far_Entry = 83;

// The group code travels as a float in the mesh records, so it is rounded: 2.9999 gives 3, where a
// plain cast would give 2.
int32_t Group_Code(float code) { return static_cast<int32_t>(std::lround(code)); }

/// A ramp from a dim far shade to a bright near one in the depth entries 83 .. 95.
void Put_Depth_Palette() {
  for (int32_t e = Far_Entry; e <= Near_Entry; ++e) {
    // Runs from 0 at entry 83 to 1 at entry 95. Entry 89 has t = 0.5 and gets the colour (163,
    // 133, 70).
    const double t = static_cast<double>(e - Far_Entry) / (Near_Entry - Far_Entry);
    auto mix = [&](int32_t far, int32_t near) { return static_cast<int32_t>(std::lround(far + t * (near - far))); };
    kit::Define_Palette_Colour(e, kit::Rgb(mix(70, 255), mix(30, 235), mix(10, 130)));
  }
}

// Turns the stored coordinates in place, so successive turns add up. The rows of `rotation` take
// the same turn, which keeps the total orientation on record for a mesh that is built anew.
void Turn_All(Graphics_Parameters& g, Vec3 (*turn)(const Vec3&, float), float a) {
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(g.mesh_count, 0)), g.mesh.size());
  for (std::size_t k = 0; k < n; ++k) g.mesh[k].pos = turn(g.mesh[k].pos, a);
  if (g.iso_has_atoms)
    for (auto& e : g.ext) e.ext_cart = turn(e.ext_cart, a);
  for (auto& row : g.rotation) row = turn(row, a);
}

// Relies on `mesh_count` not exceeding the size of `mesh`; Build_Raw_Mesh sets both to the same
// number.
void Shift_Mesh(Graphics_Parameters& g, const Vec3& by) {
  for (int32_t k = 0; k < g.mesh_count; ++k)
    for (int a = 0; a < 3; ++a) g.mesh[static_cast<std::size_t>(k)].pos[a] -= by[a];
}

/// The mesh at the current level, in Cartesian coordinates, not yet centred. Returns
/// the mean position of the records that lie in the box (the whole cell without one),
/// its limits rounded to the grid. The builder adds cubes beyond the box, two grid
/// steps below it and one above, so the mean of every record would sit half a grid
/// step low along each axis; within the rounded limits the cubes on both sides of each
/// face are in the mesh, and the surface of a symmetric map is centred on the box.
Vec3 Build_Raw_Mesh(Mirandel_Type& m, bool in_box) {
  Graphics_Parameters& g = m.view;
  // The level is given in sigmas above the mean: with a mean of 0.1, a sigma of 0.5 and
  // `iso_sigma` 2, the surface lies at 1.1.
  const float level = g.iso_sigma * m.map.rho_sigma + m.map.rho_mean;
  std::vector<int32_t> counts;
  orvl::Real_Matrix_Type points;
  const std::array<float, 1> levels{level};
  // Emptied before the test for a map, so that without one the old surface is gone and the centre
  // returned is zero.
  g.mesh_count = 0;
  g.mesh.clear();
  if (m.map.rho.Values.empty()) return {};
  orvl::Build_Isosurface_Mesh(m.map.rho, m.map.rho.Extent, levels, "TT", counts, points,
                              in_box ? std::optional<std::array<float, 6>>(g.iso_box) : std::nullopt);
  // A full mesh stops at the builder's capacity: what was filled is drawn.
  const int32_t n = counts.empty() ? 0 : std::clamp(counts[0], 0, points.Columns);
  std::array<float, 3> lo{0.0f, 0.0f, 0.0f}, hi{1.0f, 1.0f, 1.0f};
  for (std::size_t a = 0; a < 3; ++a) {
    const float fn = static_cast<float>(m.map.rho.Extent[a]);
    if (in_box) {
      // The box holds two ends for each axis, at 2a and 2a + 1, and they may come in either order.
      lo[a] = std::min(g.iso_box[2 * a], g.iso_box[2 * a + 1]);
      hi[a] = std::max(g.iso_box[2 * a], g.iso_box[2 * a + 1]);
    }
    // Records lie on whole and half grid steps: a quarter step of slack keeps the faces.
    lo[a] = (std::round(lo[a] * fn) - 0.25f) / fn;
    // With 40 grid steps and a box from 0.11 to 0.39, the ends round to steps 4 and 16, and the
    // limits become 3.75 / 40 = 0.09375 and 16.25 / 40 = 0.40625.
    hi[a] = (std::round(hi[a] * fn) + 0.25f) / fn;
  }
  g.mesh.assign(static_cast<std::size_t>(n), {});
  double sum[3] = {0, 0, 0};
  int64_t inside = 0;
  for (int32_t k = 0; k < n; ++k) {
    Mesh_Record_Type& r = g.mesh[static_cast<std::size_t>(k)];
    // Each column of `points` is one record: three fractional coordinates, then the group code.
    const Vec3 frac{points(0, k), points(1, k), points(2, k)};
    r.pos = Frac_To_Cart_Map(m.input.cell, frac);
    r.group = points(3, k);
    bool in = true;
    for (std::size_t a = 0; a < 3; ++a) in = in && frac[a] >= lo[a] && frac[a] <= hi[a];
    // A record outside the limits is left out of the mean only; it stays in the mesh and is drawn.
    if (!in) continue;
    ++inside;
    for (std::size_t a = 0; a < 3; ++a) sum[a] += r.pos[a];
  }
  g.mesh_count = n;
  // Stays zero when no record lies inside, and the shift by it then leaves the mesh where it is.
  Vec3 centre{};
  if (inside > 0)
    for (std::size_t a = 0; a < 3; ++a) centre[a] = static_cast<float>(sum[a] / static_cast<double>(inside));
  return centre;
}

/// Sets the plot box to the x and y extent of the extended atoms.
void Plot_Box_From_Atoms(Graphics_Parameters& g) {
  if (g.ext.empty()) return;
  float x1 = 1e30f, x2 = -1e30f, y1 = 1e30f, y2 = -1e30f;
  for (const auto& e : g.ext) {
    x1 = std::min(x1, e.ext_cart[0]), x2 = std::max(x2, e.ext_cart[0]);
    y1 = std::min(y1, e.ext_cart[1]), y2 = std::max(y2, e.ext_cart[1]);
  }
  g.plot_x_min = x1, g.plot_x_max = x2, g.plot_y_min = y1, g.plot_y_max = y2;
}

// With atoms, or once the box dialog has fixed the view, the plot box stays as it is; otherwise it
// follows the mesh with a fifth of its span added on each side.
void Set_Box_Unless_Kept(Mirandel_Type& m) {
  if (!m.view.iso_keep_box && !m.view.iso_has_atoms) Plot_Box_From_Mesh(m, 0.2f);
}

}  // namespace

// A code outside 1 to 6 gives 0, which the drawing takes as "no group starts here".
int32_t Mesh_Group_Size(int32_t code) { return code >= 1 && code <= 6 ? orvl::Polygon_Group_Size(code) : 0; }

// Leaves the mesh centred but unturned, whatever `rotation` holds. With atoms, the mesh is shifted
// by the `iso_centre` that stands after Centre_Extended_Atoms, so that call must come before the
// shift; without atoms, the mesh's own mean is the centre.
void Build_Mesh(Mirandel_Type& m, bool in_box) {
  Graphics_Parameters& g = m.view;
  const Vec3 mesh_centre = Build_Raw_Mesh(m, in_box);
  if (g.iso_has_atoms) {
    Centre_Extended_Atoms(m);
  } else {
    g.iso_centre = mesh_centre;
  }
  Shift_Mesh(g, g.iso_centre);
}

void Plot_Box_From_Mesh(Mirandel_Type& m, float margin) {
  Graphics_Parameters& g = m.view;
  if (g.mesh_count <= 0) return;
  float x1 = 1e30f, x2 = -1e30f, y1 = 1e30f, y2 = -1e30f;
  for (int32_t k = 0; k < g.mesh_count; ++k) {
    const auto& p = g.mesh[static_cast<std::size_t>(k)].pos;
    x1 = std::min(x1, p[0]), x2 = std::max(x2, p[0]);
    y1 = std::min(y1, p[1]), y2 = std::max(y2, p[1]);
  }
  // The margin is a fraction of the span: 0.2 on a span of 10 adds 2 at each end, 14 in all.
  const float wx = margin * std::fabs(x2 - x1), wy = margin * std::fabs(y2 - y1);
  g.plot_x_min = x1 - wx, g.plot_x_max = x2 + wx;
  g.plot_y_min = y1 - wy, g.plot_y_max = y2 + wy;
}

void Set_Isosurface_View(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  // Choosing the view again while it is shown changes nothing, so the present turn and zoom
  // survive.
  if (g.view_mode == 4) return;
  g.view_mode = 4;
  kit::Check_Item(Cmd_Contour_2d, false);
  kit::Check_Item(Cmd_Fill_Contour_2d, false);
  kit::Check_Item(Cmd_Contour_3d, false);
  kit::Check_Item(Cmd_Isosurface, true);
  for (int32_t c : Mode_4_Greyed) kit::Grey_Item(c, true);
  kit::Set_Status_Text(kit::Main_Window, 1, " ");
  // A failure to read the atoms is shown and its text cleared, but the surface is still built and
  // drawn.
  if (!Read_Extended_Atoms(m)) {
    kit::Error_Message(m.front.failure);
    m.front.failure.clear();
  }
  Build_Mesh(m);
  Set_Box_Unless_Kept(m);
  // The mesh has just been built unturned, so the recorded orientation starts again from the
  // identity.
  g.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  kit::Set_Report(kit::Report_Kind::Move, true);
  kit::Set_Report(kit::Report_Kind::Release, true);
  Draw_Isosurface(m);
}

// Draws on whichever target is current; the caller selects the bitmap or the window first. `width`
// and `height` must be those of that target for the proportions to hold.
void Draw_Isosurface_Picture(Mirandel_Type& m, int32_t width, int32_t height) {
  Graphics_Parameters& g = m.view;
  kit::Clear_Target(g.background);
  Put_Depth_Palette();
  // The plot box fills as much of the window as its proportions allow.
  const double W = std::max(width, 1), H = std::max(height, 1);
  const double bw = std::max(double(g.plot_x_max) - g.plot_x_min, 1e-6);
  const double bh = std::max(double(g.plot_y_max) - g.plot_y_min, 1e-6);
  // One scale serves both axes. A box of 10 by 10 in a window of 800 by 600 gets min(72, 54) = 54,
  // and so covers 0.1625 to 0.8375 across and 0.05 to 0.95 down.
  const double s = std::min(0.9 * W / bw, 0.9 * H / bh);
  const double hw = bw * s * 0.5 / W, hh = bh * s * 0.5 / H;
  // Kept as fractions of the window, because Drag_Isosurface measures the mouse movement against
  // this area.
  g.last_area = {0.5 - hw, 0.5 - hh, 0.5 + hw, 0.5 + hh};
  g.last_units = {g.plot_x_min, g.plot_y_min, g.plot_x_max, g.plot_y_max};
  kit::Set_Area(g.last_area[0], g.last_area[1], g.last_area[2], g.last_area[3]);
  kit::Set_Units(g.last_units[0], g.last_units[1], g.last_units[2], g.last_units[3]);
  kit::Set_Colour(g.foreground);
  // The bonds are drawn before the polygons, so the surface covers them.
  if (g.iso_has_atoms) {
    std::vector<std::size_t> order(g.ext.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return g.ext[a].ext_cart[2] < g.ext[b].ext_cart[2]; });
    for (std::size_t a : order) {
      const auto& e = g.ext[a];
      for (int32_t b = 0; b < std::clamp(e.ext_bonded_count, 0, 10); ++b) {
        // Bonded atoms are numbered from 1; a number outside the list is skipped.
        const int32_t to = e.ext_bonded[static_cast<std::size_t>(b)];
        if (to < 1 || to > static_cast<int32_t>(g.ext.size())) continue;
        const auto& f = g.ext[static_cast<std::size_t>(to - 1)];
        // A bond is drawn from its end with the smaller z, so one listed at both ends is not drawn
        // twice unless the two depths are equal.
        if (f.ext_cart[2] < e.ext_cart[2]) continue;
        kit::Line(e.ext_cart[0], e.ext_cart[1], f.ext_cart[0], f.ext_cart[1]);
      }
    }
  }
  // The groups of the mesh, each with its first record and its depth.
  struct Group_Ref {
    // `first` is an index into the mesh counted from 0.
    int32_t first, size;
    float depth;
  };
  std::vector<Group_Ref> groups;
  float z_near = 1e30f, z_far = -1e30f;
  for (int32_t k = 0; k < g.mesh_count; ++k) {
    z_near = std::min(z_near, g.mesh[static_cast<std::size_t>(k)].pos[2]);
    z_far = std::max(z_far, g.mesh[static_cast<std::size_t>(k)].pos[2]);
  }
  for (int32_t k = 0; k < g.mesh_count;) {
    const int32_t size = Mesh_Group_Size(Group_Code(g.mesh[static_cast<std::size_t>(k)].group));
    // An unknown code, or a group that would run past the last record, moves the walk on by a
    // single record, so a bad record cannot stall the loop or cause a read beyond the mesh.
    if (size == 0 || k + size > g.mesh_count) {
      ++k;
      continue;
    }
    double z = 0.0;
    // The depth used for sorting is the mean z of all records of the group, while the shade is
    // taken from the first record alone.
    for (int32_t r = 0; r < size; ++r) z += g.mesh[static_cast<std::size_t>(k + r)].pos[2];
    groups.push_back({k, size, static_cast<float>(z / size)});
    k += size;
  }
  // Painted from the far side (largest z) to the near one, so that near polygons cover
  // the far ones behind them.
  std::stable_sort(groups.begin(), groups.end(), [](const Group_Ref& a, const Group_Ref& b) { return a.depth > b.depth; });
  kit::Set_Fill(kit::Fill_Kind::Solid);
  for (const Group_Ref& grp : groups) {
    // Records are counted from 1 within the group, so rec(1) is the record at `first`.
    const auto rec = [&](int32_t r) -> const Vec3& { return g.mesh[static_cast<std::size_t>(grp.first + r - 1)].pos; };
    kit::Set_Palette_Colour(Depth_Colour(rec(1)[2], z_near, z_far));
    auto poly = [&](int32_t from, int32_t n) {
      std::vector<double> x, y;
      for (int32_t r = from; r < from + n; ++r) x.push_back(rec(r)[0]), y.push_back(rec(r)[1]);
      kit::Polygon(x, y);
    };
    // The cases read up to record 3, 4, 7, 10, 4 and 7 for codes 1 to 6. The sizes from
    // Mesh_Group_Size must cover these, or a case would read into the next group. Codes 5 and 6
    // end with a line from the last triangle's third corner to one more record.
    switch (Group_Code(g.mesh[static_cast<std::size_t>(grp.first)].group)) {
      case 1: poly(1, 3); break;
      case 2: poly(1, 4); break;
      case 3: poly(1, 3), poly(4, 4); break;
      case 4: poly(1, 3), poly(4, 3), poly(7, 4); break;
      case 5: poly(1, 3), kit::Line(rec(3)[0], rec(3)[1], rec(4)[0], rec(4)[1]); break;
      case 6: poly(1, 3), poly(4, 3), kit::Line(rec(6)[0], rec(6)[1], rec(7)[0], rec(7)[1]); break;
      default: break;
    }
  }
  kit::Set_Palette_Colour(120);
}

// The picture is composed on a bitmap and copied over in one step; if no bitmap can be had, it is
// drawn straight on the window.
void Draw_Isosurface(Mirandel_Type& m) {
  const int32_t w = kit::Window_Width(kit::Main_Window), h = kit::Window_Height(kit::Main_Window);
  const int32_t bitmap = kit::Create_Bitmap(kit::Main_Window);
  if (bitmap > 0 && kit::Draw_On_Bitmap(bitmap)) {
    Draw_Isosurface_Picture(m, w, h);
    kit::Draw_On_Window(kit::Main_Window);
    kit::Copy_Bitmap(bitmap, kit::Main_Window);
    kit::Destroy_Bitmap(bitmap);
  } else {
    kit::Draw_On_Window(kit::Main_Window);
    Draw_Isosurface_Picture(m, w, h);
  }
}

void Isosurface_Level_Dialog(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (!kit::Load_Dialog(Iso_Level_Dialog)) return;
  kit::Put_Real(Iso_Sigma_Field, g.iso_sigma, "F4.1");
  const int32_t answer = kit::Show_Modal(Iso_Level_Dialog);
  kit::Select_Dialog(Iso_Level_Dialog);
  float value = g.iso_sigma;
  // The field is read only after OK; Cancel, an unreadable number or one that is not finite leaves
  // the level unchanged.
  const bool read = answer == kit::Id_Ok && kit::Get_Real(Iso_Sigma_Field, value) && std::isfinite(value);
  kit::Unload_Dialog(Iso_Level_Dialog);
  if (!read || std::fabs(value - g.iso_sigma) < 1.0e-4f) return;
  g.iso_sigma = value;
  Build_Mesh(m);
  Set_Box_Unless_Kept(m);
  // Comes after the plot box is set, so that a box fitted to the mesh is measured on the unturned
  // surface.
  Apply_View_Rotation(m);
  Draw_Isosurface(m);
}

void Isosurface_Box_Dialog(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (!kit::Load_Dialog(Iso_Box_Dialog)) return;
  for (int32_t f : Iso_Centre_Fields) kit::Put_Real(f, 0.0, "F8.4");
  kit::Put_Real(Iso_Range_Field, 3.0, "F4.2");
  Vec3 centre{};
  float range = 3.0f;
  bool ok = false;
  // The dialog returns until all four numbers are usable or the user leaves it without OK.
  for (;;) {
    if (kit::Show_Modal(Iso_Box_Dialog) != kit::Id_Ok) break;
    kit::Select_Dialog(Iso_Box_Dialog);
    bool read = kit::Get_Real(Iso_Range_Field, range) && std::isfinite(range) && range > 0.0f;
    // `read` stands last in the condition, so every centre field is still read after an earlier
    // one has failed.
    for (int a = 0; a < 3; ++a) read = kit::Get_Real(Iso_Centre_Fields[a], centre[a]) && std::isfinite(centre[a]) && read;
    if (read) {
      ok = true;
      break;
    }
  }
  kit::Unload_Dialog(Iso_Box_Dialog);
  if (!ok) return;
  const auto& len = m.input.cell.Cell_Len;
  for (int a = 0; a < 3; ++a) {
    // The range is a full length along each axis, turned into a fraction of the cell: 3 on an axis
    // of 10 gives a half of 0.15, so a centre at 0.5 gives 0.35 to 0.65.
    const float half = len[a] > 0.0f ? 0.5f * range / len[a] : 0.0f;
    g.iso_box[2 * a] = centre[a] - half;
    g.iso_box[2 * a + 1] = centre[a] + half;
  }
  // Later level changes then leave the plot box alone, until Initialize_Isosurface clears the
  // flag.
  g.iso_keep_box = true;
  const Vec3 point = Frac_To_Cart_Map(m.input.cell, centre);
  if (g.iso_has_atoms && !g.ext.empty()) {
    Vec3 lo = g.ext.front().ext_frac, hi = lo;
    for (auto& e : g.ext) {
      // Computed afresh from the fractional position, which drops earlier turns and zooms of the
      // atoms.
      e.ext_cart = Frac_To_Cart_Map(m.input.cell, e.ext_frac);
      for (int a = 0; a < 3; ++a) {
        e.ext_cart[a] -= point[a];
        lo[a] = std::min(lo[a], e.ext_frac[a]);
        hi[a] = std::max(hi[a], e.ext_frac[a]);
      }
    }
    g.iso_centre = point;
    // With atoms, their extent replaces the box made from the range; of the dialog's numbers only
    // the centre then counts.
    g.iso_box = {lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]};
    // The returned mean is not used here: mesh and atoms must shift by the same point to stay in
    // register.
    Build_Raw_Mesh(m, true);
    Shift_Mesh(g, point);
    Plot_Box_From_Atoms(g);
  } else {
    g.iso_centre = Build_Raw_Mesh(m, true);
    Shift_Mesh(g, g.iso_centre);
    Plot_Box_From_Mesh(m, 0.0f);
  }
  Draw_Isosurface(m);
}

void Initialize_Isosurface(Mirandel_Type& m) {
  // Cleared first, since Set_Box_Unless_Kept would otherwise keep the box of the dialog.
  m.view.iso_keep_box = false;
  Build_Mesh(m);
  Set_Box_Unless_Kept(m);
  Draw_Isosurface(m);
}

void Drag_Isosurface(Mirandel_Type& m, double dx, double dy) {
  Graphics_Parameters& g = m.view;
  const double aw = g.last_area[2] - g.last_area[0], ah = g.last_area[3] - g.last_area[1];
  // 45 degrees for a drag across the whole plot box.
  const float a = aw > 0.0 ? static_cast<float>(45.0 * dx / aw) : 0.0f;
  const float b = ah > 0.0 ? static_cast<float>(45.0 * dy / ah) : 0.0f;
  if (g.mouse_button == kit::Button_Left) {
    if (dx != 0.0) Turn_All(g, Rotate_Y, a);
    if (dy != 0.0) Turn_All(g, Rotate_X, -b);
  } else if (g.mouse_button == kit::Button_Right) {
    if (dx != 0.0) Turn_All(g, Rotate_Z, -a);
    if (dy != 0.0) {
      // The zoom step depends on the sign of `dy` alone, not its size. It scales the coordinates
      // while the plot box stands, and is not recorded in `rotation`, so a rebuilt mesh starts
      // without it.
      const float f = dy > 0.0 ? 1.05f : 0.95f;
      for (int32_t k = 0; k < g.mesh_count; ++k)
        for (auto& c : g.mesh[static_cast<std::size_t>(k)].pos) c *= f;
      for (auto& e : g.ext)
        for (auto& c : e.ext_cart) c *= f;
    }
  } else {
    // With neither button there is nothing to change, so the redraw is skipped.
    return;
  }
  Draw_Isosurface(m);
}

}  // namespace mv
