// section_atoms.cpp
// Atoms in the slab of the shown section.
#include "programs/mirandel/section_atoms.hpp"

#include <algorithm>
#include <cmath>

#include "kit/graphics.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/mirandel/section_drawing.hpp"
#include "programs/mirandel/view_geometry.hpp"

namespace mv {
namespace {

constexpr float Widen = 1.0e-4f;

const std::array<float, 2>& Range(const Map_Data& map, int axis) {
  return axis == 0 ? map.x_range : axis == 1 ? map.y_range : map.z_range;
}

int32_t Nint(float x) { return static_cast<int32_t>(std::lround(x)); }

/// Both ends are widened: an atom one grid step below the section, whose coordinates
/// come out of the expansion a rounding below the end, is in the slab as the one above is.
bool Within(float x, float lo, float hi) { return x >= lo - Widen && x <= hi + Widen; }

int32_t Colour_Of(float d) {
  if (std::fabs(d) <= Snap_Tolerance) return Atom_On_Entry;
  return d > 0.0f ? Atom_Above_Entry : Atom_Below_Entry;
}

bool Is_Peak(const std::string& label) {
  const std::string t = orvl::Adjust_Left(label);
  return orvl::Upper_Case(t.substr(0, std::min<std::size_t>(t.size(), 2))) == "PK";
}

}  // namespace

std::vector<Section_Atom_Type> Atoms_In_Section(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (!g.cell_atoms_built) {
    orvl::Expand_Atom_List_To_Cell(m.map.space_group, Drawn_Atoms(m), g.cell_atoms, true);
    g.cell_atoms_built = true;
  }
  std::vector<Section_Atom_Type> out;
  const auto ax = Section_Axes(g.section_dir);
  const bool oblique = !g.plane_on && m.map.oblique[static_cast<std::size_t>(std::clamp(g.section_dir, 1, 3) - 1)];
  // The slab: low and high ends per fractional axis (layer sections) and the translations.
  std::array<float, 3> lo{}, hi{};
  std::array<int32_t, 3> t_lo{-1, -1, -1}, t_hi{1, 1, 1};
  const float w = static_cast<float>(Current_Layer(g) - 1) * g.step_w + g.sec_w_min;
  if (!g.plane_on) {
    lo[ax[0]] = g.sec_u_min, hi[ax[0]] = g.sec_u_max;
    lo[ax[1]] = g.sec_v_min, hi[ax[1]] = g.sec_v_max;
    if (g.sum_on) {
      lo[ax[2]] = std::min(g.sum_from_typed, g.sum_to_typed);
      hi[ax[2]] = std::max(g.sum_from_typed, g.sum_to_typed);
    } else {
      lo[ax[2]] = w - g.step_w;
      hi[ax[2]] = w + g.step_w;
    }
    for (int a = 0; a < 3; ++a) {
      const auto& r = Range(m.map, a);
      t_lo[a] = Nint(r[0]) - 1;
      t_hi[a] = Nint(r[1]);
    }
  }
  const auto& box = g.plane_box;
  const float s_lo = std::min(box[0], box[1]), s_hi = std::max(box[0], box[1]);
  const float r_lo = std::min(box[2], box[3]), r_hi = std::max(box[2], box[3]);
  const int32_t count = std::min<int32_t>(g.cell_atoms.Atom_Count, static_cast<int32_t>(g.cell_atoms.Atoms.size()));
  for (int32_t n = 0; n < count; ++n) {
    const orvl::Atom_Site_Type& atom = g.cell_atoms.Atoms[static_cast<std::size_t>(n)];
    if (!g.peaks_on && Is_Peak(atom.Label)) continue;
    for (int32_t i = t_lo[0]; i <= t_hi[0]; ++i)
      for (int32_t j = t_lo[1]; j <= t_hi[1]; ++j)
        for (int32_t k = t_lo[2]; k <= t_hi[2]; ++k) {
          const Vec3 f{static_cast<float>(atom.Pos[0] + i), static_cast<float>(atom.Pos[1] + j),
                       static_cast<float>(atom.Pos[2] + k)};
          Section_Atom_Type mark;
          mark.label = orvl::Trim_Text(atom.Label.substr(0, std::min<std::size_t>(atom.Label.size(), 20)));
          if (g.plane_on) {
            const Vec3 p = Cart_To_Plane(g, Frac_To_Cart_Map(m.input.cell, f));
            if (!Within(p[0], s_lo, s_hi) || !Within(p[1], r_lo, r_hi) ||
                !Within(p[2], g.plane_offset - 0.1f, g.plane_offset + 0.1f))
              continue;
            mark.p = p[0], mark.q = p[1];
            mark.d = p[2] - g.plane_offset;
          } else {
            bool in = true;
            for (int a = 0; a < 3 && in; ++a) in = Within(f[a], lo[a], hi[a]);
            if (!in) continue;
            if (oblique) {
              const Vec3 c = Frac_To_Cart_Map(m.input.cell, f);
              mark.p = c[ax[0]], mark.q = c[ax[1]];
            } else {
              mark.p = f[ax[0]], mark.q = f[ax[1]];
            }
            mark.d = f[ax[2]] - w;
          }
          mark.colour = Colour_Of(mark.d);
          out.push_back(mark);
        }
  }
  return out;
}

void Draw_Atoms_In_Section(Mirandel_Type& m) {
  const std::vector<Section_Atom_Type> marks = Atoms_In_Section(m);
  if (marks.empty()) return;
  const kit::Point_Type a = kit::Pixels_To_User(0, 0), b = kit::Pixels_To_User(15, 0);
  const double radius = std::fabs(b.X - a.X);
  const kit::Text_Style_Type saved = kit::Current_Text_Style();
  kit::Text_Style_Type label = saved;
  label.Align = kit::Text_Align::Centre;
  // Atoms on the edges of the map box are drawn whole, over the frame.
  kit::Set_Clipping(false);
  for (const Section_Atom_Type& s : marks) {
    kit::Set_Palette_Colour(s.colour);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Circle(s.p, s.q, radius);
    kit::Set_Fill(kit::Fill_Kind::Hollow);
  }
  kit::Set_Text_Style(label);
  kit::Set_Palette_Colour(120);
  // Labels after every disc, so that no disc hides the label of a neighbour; the baseline
  // a third of the text height below the atom centres the label on it.
  const auto& u = m.view.last_units;
  const double drop = label.Height * (u[3] - u[1]) / 3.0;
  for (const Section_Atom_Type& s : marks) kit::Text(s.p, s.q - drop, s.label);
  kit::Set_Text_Style(saved);
}

}  // namespace mv
