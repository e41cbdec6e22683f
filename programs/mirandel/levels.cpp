// levels.cpp
// The contour levels, their colour sets and line styles, and their dialogs.
#include "programs/mirandel/levels.hpp"

#include <algorithm>
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "kit/selectors.hpp"
#include "programs/mirandel/isosurface.hpp"
#include "programs/mirandel/map_view.hpp"
#include "programs/mirandel/mirandel_ids.hpp"

namespace mv {
namespace {

/// The built-in colour sets of the levels (red, green, blue), levels 1 to 20.
constexpr std::array<std::array<std::array<int32_t, 3>, 20>, 2> Level_Sets = {{
    {{{128, 255, 255}, {55, 255, 255}, {0, 255, 255}, {181, 218, 255}, {77, 166, 255}, {6, 131, 255}, {153, 153, 255},
      {94, 94, 255}, {0, 0, 249}, {0, 0, 170}, {231, 81, 16}, {241, 107, 50}, {255, 128, 0}, {255, 152, 49},
      {230, 169, 9}, {247, 189, 36}, {249, 205, 89}, {206, 191, 2}, {251, 232, 2}, {254, 240, 73}}},
    {{{68, 120, 57}, {73, 150, 57}, {76, 186, 54}, {44, 252, 3}, {166, 163, 72}, {199, 194, 55}, {224, 218, 33},
      {250, 242, 0}, {120, 48, 6}, {158, 67, 14}, {214, 91, 19}, {250, 144, 82}, {238, 167, 242}, {223, 99, 230},
      {226, 50, 235}, {242, 3, 255}, {31, 95, 115}, {37, 132, 161}, {18, 161, 204}, {3, 204, 255}}},
}};

// A level outside 1 to 20 is clamped before it becomes an index, so level 0 reads element 0 and
// level 25 reads element 19; no caller can run past the 20-entry tables.
constexpr std::size_t At(int32_t k) { return static_cast<std::size_t>(std::clamp(k, 1, 20) - 1); }

int32_t Pack(const std::array<int32_t, 3>& c) { return kit::Rgb(c[0], c[1], c[2]); }

// Red sits in the low byte and blue in the third, the reverse of the chooser's order; this has to
// match the way kit::Rgb packs a colour.
std::array<int32_t, 3> Unpack(int32_t c) { return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}; }

/// The unit of the sigma bounds; a flat map (sigma 0) shows them as densities.
float Sigma_Unit(const Map_Data& map) { return map.rho_sigma > 0.0f ? map.rho_sigma : 1.0f; }

// The level settings that Cancel has to bring back. Colour set and line styles are not among them,
// so what the nested dialogs change outlives a Cancel of the levels dialog.
struct Level_Copy {
  int32_t n_levels;
  float rho_min, rho_max, sigma_min, sigma_max;
  bool by_sigma, set;
};

// The values fill Level_Copy by position, so their order must follow the order of its members.
Level_Copy Keep(const Graphics_Parameters& g) {
  return {g.n_levels, g.level_rho_min, g.level_rho_max, g.level_sigma_min, g.level_sigma_max, g.levels_by_sigma,
          g.levels_set};
}

void Put_Back(Graphics_Parameters& g, const Level_Copy& c) {
  g.n_levels = c.n_levels;
  g.level_rho_min = c.rho_min, g.level_rho_max = c.rho_max;
  g.level_sigma_min = c.sigma_min, g.level_sigma_max = c.sigma_max;
  g.levels_by_sigma = c.by_sigma;
  g.levels_set = c.set;
}

/// The bounds of the chosen kind, with their increment over the levels.
void Show_Bounds(const Mirandel_Type& m, bool by_sigma, int32_t n) {
  const Graphics_Parameters& g = m.view;
  const float unit = Sigma_Unit(m.map);
  const float lo = by_sigma ? g.level_sigma_min / unit : g.level_rho_min;
  const float hi = by_sigma ? g.level_sigma_max / unit : g.level_rho_max;
  kit::Put_Real(Levels_Min_Field, lo, "F10.4");
  kit::Put_Real(Levels_Max_Field, hi, "F10.4");
  // The count is raised to at least 1 so that the division is defined. Bounds 1.0 and 3.0 with 4
  // levels show an increment of 0.5, and fabs keeps it positive when the bounds are reversed.
  kit::Put_Real(Levels_Step_Field, std::fabs(hi - lo) / static_cast<float>(std::max(n, 1)), "F10.4");
}

std::pair<float, float> Box_Range(const Map_Data& map) {
  const auto& v = map.rho_box.Values;
  // minmax_element on an empty array gives end iterators that must not be dereferenced, so without
  // a box the stored range of the map stands in.
  if (v.empty()) return {map.rho_min, map.rho_max};
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return {*lo, *hi};
}

}  // namespace

int32_t Chooser_Colour(int32_t packed) {
  // Swaps the outer bytes: red 255, green 128, blue 0 is 0x0080FF packed and becomes 0xFF8000 for
  // the chooser.
  const auto c = Unpack(packed);
  return (c[0] << 16) | (c[1] << 8) | c[2];
}

int32_t Packed_Colour(int32_t chooser) {
  return kit::Rgb((chooser >> 16) & 0xFF, (chooser >> 8) & 0xFF, chooser & 0xFF);
}

const std::array<int32_t, 3>& Built_In_Level_Colour(int32_t set, int32_t k) {
  // Any set number other than 2 falls back to the first built-in table.
  return Level_Sets[set == 2 ? 1 : 0][At(k)];
}

int32_t Level_Colour(const Graphics_Parameters& g, int32_t k) {
  return g.colour_set == 3 ? Pack(g.user_colour[At(k)]) : Pack(Built_In_Level_Colour(g.colour_set, k));
}

void Put_Level_Palette(const Graphics_Parameters& g) {
  for (int32_t k = 1; k <= 20; ++k) kit::Define_Palette_Colour(First_Level_Entry + k - 1, Level_Colour(g, k));
}

bool Install_Level_Colours(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  // The set is chosen before the palette is filled, because Put_Level_Palette reads it through
  // Level_Colour.
  g.colour_set = 1;
  // A style holds palette entry, line type and width in that order. Level 5 gets entry 201, type 0
  // and width 1.
  for (int32_t k = 1; k <= 20; ++k) g.level_style[At(k)] = {First_Level_Entry + k - 1, 0, 1};
  Put_Level_Palette(g);
  return true;
}

void Levels_Dialog(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (g.view_mode == 4) {
    Isosurface_Level_Dialog(m);
    return;
  }
  if (!kit::Load_Dialog(Levels_Dialog_Id)) return;
  // Until levels have been accepted once, both pairs of bounds start from the data range. The
  // sigma bounds are held in density units too and are divided by sigma only for display, so the
  // same numbers serve both.
  if (!g.levels_set) {
    const auto [lo, hi] = Box_Range(m.map);
    g.level_rho_min = g.level_sigma_min = lo;
    g.level_rho_max = g.level_sigma_max = hi;
  }
  // Taken after the defaults are filled in. A Cancel therefore leaves levels_set false, and the
  // next opening derives the range afresh from the current map.
  const Level_Copy kept = Keep(g);
  kit::Put_Integer(Levels_Count_Field, std::clamp(g.n_levels, 1, 20));
  kit::Put_Radio(g.levels_by_sigma ? Levels_Sigma_Radio : Levels_Density_Radio);
  Show_Bounds(m, g.levels_by_sigma, g.n_levels);
  if (g.view_mode != 1) kit::Set_Field_State(Levels_Style_Button, kit::Field_State::Disabled);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  auto serve = [&](const kit::Message_Type& msg) {
    if (msg.Window != Levels_Dialog_Id) return false;
    if (msg.Kind == kit::Message_Kind::Field_Changed &&
        (msg.Value == Levels_Density_Radio || msg.Value == Levels_Sigma_Radio)) {
      kit::Put_Integer(Levels_Count_Field, std::clamp(g.n_levels, 1, 20));
      // Switching the kind of bounds shows the stored bounds of that kind again, replacing
      // whatever had been typed in the fields.
      Show_Bounds(m, msg.Value == Levels_Sigma_Radio, g.n_levels);
    } else if (msg.Kind == kit::Message_Kind::Push_Button && msg.Value == Levels_Colours_Button) {
      Level_Colours_Dialog(m);
      // The nested dialog selected itself, so this one is selected again before its fields are
      // used.
      kit::Select_Dialog(Levels_Dialog_Id);
    } else if (msg.Kind == kit::Message_Kind::Push_Button && msg.Value == Levels_Style_Button) {
      Level_Styles_Dialog(m);
      kit::Select_Dialog(Levels_Dialog_Id);
    }
    return false;
  };
  for (;;) {
    const int32_t answer = kit::Show_Modal(Levels_Dialog_Id, serve);
    kit::Select_Dialog(Levels_Dialog_Id);
    // Every answer but OK counts as a cancel and restores the copy.
    if (answer != kit::Id_Ok) {
      Put_Back(g, kept);
      break;
    }
    int32_t n = 0;
    float lo = 0.0f, hi = 0.0f;
    // A field that does not read as a number keeps the dialog open.
    if (!kit::Get_Integer(Levels_Count_Field, n) || !kit::Get_Real(Levels_Min_Field, lo) ||
        !kit::Get_Real(Levels_Max_Field, hi) || !std::isfinite(lo) || !std::isfinite(hi))
      continue;
    g.n_levels = std::clamp(n, 1, 20);
    if (kit::Get_Radio(Levels_Sigma_Radio) == Levels_Sigma_Radio) {
      const float unit = Sigma_Unit(m.map);
      // Typed multiples become densities: with a sigma of 0.5, an entry of 2 is stored as 1.0 and
      // shown as 2 the next time. Show_Bounds must divide by the same unit.
      g.level_sigma_min = lo * unit;
      g.level_sigma_max = hi * unit;
      g.levels_by_sigma = true;
    } else {
      g.level_rho_min = lo;
      g.level_rho_max = hi;
      g.levels_by_sigma = false;
    }
    g.levels_set = true;
    break;
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  kit::Unload_Dialog(Levels_Dialog_Id);
  // Needed after a Cancel as well, since the colour and style dialogs may already have changed
  // what is drawn.
  Redraw_View(m);
}

void Level_Colours_Dialog(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (!kit::Load_Dialog(Colours_Dialog_Id)) return;
  kit::Put_Picture(Set_1_Picture, "colour_set_1");
  kit::Put_Picture(Set_2_Picture, "colour_set_2");
  kit::Put_Radio(g.colour_set == 2 ? Set_2_Radio : g.colour_set == 3 ? Set_User_Radio : Set_1_Radio);
  // Colours are edited in a copy, and the view's own user colours change only on OK with the user
  // set chosen.
  std::array<std::array<int32_t, 3>, 20> edited = g.user_colour;
  auto paint = [&](int32_t k) {
    kit::Set_Field_Colour(First_Colour_Field + k - 1, -1, Chooser_Colour(Pack(edited[At(k)])));
  };
  if (g.user_colours_set)
    for (int32_t k = 1; k <= 20; ++k) paint(k);
  bool was_edited = false;
  auto serve = [&](const kit::Message_Type& msg) {
    if (msg.Window != Colours_Dialog_Id || msg.Kind != kit::Message_Kind::Push_Button) return false;
    // The colour buttons have consecutive ids, so the offset from the first gives the level; other
    // buttons fall outside 1 to 20 and are ignored, as are colour buttons while a built-in set is
    // selected.
    const int32_t k = msg.Value - First_Colour_Field + 1;
    if (k < 1 || k > 20 || kit::Get_Radio(Set_User_Radio) != Set_User_Radio) return false;
    if (const auto c = kit::Ask_Colour(Chooser_Colour(Pack(edited[At(k)])))) {
      edited[At(k)] = Unpack(Packed_Colour(*c));
      kit::Select_Dialog(Colours_Dialog_Id);
      paint(k);
      was_edited = true;
    }
    return false;
  };
  const int32_t answer = kit::Show_Modal(Colours_Dialog_Id, serve);
  kit::Select_Dialog(Colours_Dialog_Id);
  if (answer == kit::Id_Ok) {
    const int32_t radio = kit::Get_Radio(Set_1_Radio);
    const int32_t set = radio == Set_2_Radio ? 2 : radio == Set_User_Radio ? 3 : 1;
    const bool changed = set != g.colour_set;
    g.colour_set = set;
    // Choosing the user set for the first time stores the colours even if none was edited, which
    // marks them as set and lets the next opening paint them.
    if (set == 3 && (changed || was_edited)) {
      g.user_colour = edited;
      g.user_colours_set = true;
    }
    Put_Level_Palette(g);
    // Any change of the set is kept in the settings file, so Quit offers to save it.
    if (changed || (set == 3 && was_edited)) m.front.settings_changed = true;
  }
  kit::Unload_Dialog(Colours_Dialog_Id);
}

void Level_Styles_Dialog(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (!kit::Load_Dialog(Styles_Dialog_Id)) return;
  kit::Set_Range(Style_Level_Field, 1, 20);
  kit::Set_Range(Style_Width_Field, 1, 5);
  kit::Put_Integer(Style_Level_Field, 1);
  kit::Put_Integer(Style_Width_Field, std::clamp(g.level_style[0][2], 1, 5));
  kit::Put_Radio(Style_Radios[static_cast<std::size_t>(std::clamp(g.level_style[0][1], 1, 4) - 1)]);
  // (width, type) stored per level by OK and Finish; 0 is nothing stored.
  std::array<std::array<int32_t, 2>, 20> table{};
  // Notes the present fields in the table without touching the view. Unreadable numbers or a level
  // outside 1 to 20 store nothing, and a second entry for the same level replaces the first.
  auto store = [&] {
    int32_t level = 0, width = 0;
    if (!kit::Get_Integer(Style_Level_Field, level) || !kit::Get_Integer(Style_Width_Field, width)) return;
    if (level < 1 || level > 20) return;
    const int32_t radio = kit::Get_Radio(Style_Radios[0]);
    // Type 0 remains when no radio button matches, and the final loop then leaves the level's type
    // as it was.
    int32_t type = 0;
    for (std::size_t t = 0; t < Style_Radios.size(); ++t)
      if (radio == Style_Radios[t]) type = static_cast<int32_t>(t) + 1;
    table[At(level)] = {std::clamp(width, 1, 5), type};
  };
  for (;;) {
    const int32_t answer = kit::Show_Modal(Styles_Dialog_Id, [](const kit::Message_Type& msg) {
      return msg.Window == Styles_Dialog_Id && msg.Kind == kit::Message_Kind::Push_Button &&
             msg.Value == Style_Finish_Button;
    });
    kit::Select_Dialog(Styles_Dialog_Id);
    // OK stores one level and shows the dialog again for the next. Finish stores the present
    // fields and ends; any other answer ends without storing them, yet levels already stored by OK
    // are still applied below.
    if (answer == kit::Id_Ok) {
      store();
      continue;
    }
    if (answer == Style_Finish_Button) store();
    break;
  }
  kit::Unload_Dialog(Styles_Dialog_Id);
  for (std::size_t k = 0; k < 20; ++k) {
    auto& style = g.level_style[k];
    // Only a stored value that differs is written, so storing width 2 for a level that already has
    // width 2 does not mark the settings as changed.
    if (table[k][0] > 0 && table[k][0] != style[2]) {
      style[2] = table[k][0];
      m.front.settings_changed = true;
    }
    if (table[k][1] > 0 && table[k][1] != style[1]) {
      style[1] = table[k][1];
      m.front.settings_changed = true;
    }
  }
}

}  // namespace mv
