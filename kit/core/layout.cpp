// kit/core/layout.cpp
// The layout of a dialog from its resource: the checks of its cells, group boxes and tab
// pages, and the size it takes. The sizes are the kit's own measure of a field (a line of
// text in a common dialog font); a backend lays the same table out with its own widgets, and
// both keep a dialog within the screen.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "kit/core/kit_state.hpp"

namespace kit::detail {

namespace {

// The measure: an average character, a line, the spacing between cells and the margin of a
// container, in pixels.
constexpr int32_t Char_Width = 7;
constexpr int32_t Line_Height = 28;
constexpr int32_t Spacing = 6;
constexpr int32_t Margin = 9;
constexpr int32_t Group_Title = 18;  // a group box's title above its frame
constexpr int32_t Tab_Bar = 30;
constexpr int32_t Scroll_Bar = 16;
constexpr int32_t Largest_Cell = 1000;  // rows, columns and spans

int32_t Text_Width(const std::string& text) { return static_cast<int32_t>(text.size()) * Char_Width; }

const Dialog_Resource* Find_Resource(const Resources_Type& all, int32_t id) {
  for (const Dialog_Resource& d : all.Dialogs) {
    if (d.Id == id) return &d;
  }
  return nullptr;
}

bool Is_Frame(const Dialog_Resource& d, const Field_Resource& f) {
  return f.Kind == Field_Kind::Group_Box &&
         std::any_of(d.Fields.begin(), d.Fields.end(), [&](const Field_Resource& o) { return o.Container == f.Id; });
}

struct Measurer {
  const Resources_Type& All;
  std::map<int32_t, Size_Type>& Fields;

  // The field alone, without its caption.
  Size_Type Bare(const Dialog_Resource& d, const Field_Resource& f) {
    switch (f.Kind) {
      case Field_Kind::Label: return {Text_Width(f.Caption) + 4, 22};
      case Field_Kind::Check:
      case Field_Kind::Radio: return {Text_Width(f.Caption) + 28, 22};
      case Field_Kind::Push_Button: return {std::max(80, Text_Width(f.Caption) + 24), 30};
      case Field_Kind::Text:
      case Field_Kind::Integer:
      case Field_Kind::Real: return {150, Line_Height};
      case Field_Kind::Spin: return {90, Line_Height};
      case Field_Kind::Combo: {
        int32_t widest = 60;
        for (const std::string& item : f.Items) widest = std::max(widest, Text_Width(item));
        return {widest + 40, Line_Height};
      }
      case Field_Kind::List: return {160, 90};
      case Field_Kind::Track_Bar:
      case Field_Kind::Progress: return {150, 24};
      case Field_Kind::Picture: return {f.Width > 0 ? f.Width : 36, f.Height > 0 ? f.Height : 36};
      case Field_Kind::Tree: return {200, 120};
      case Field_Kind::Grid: {
        int32_t width = 40;
        // A column is as wide as its resource asks, and never narrower than its header.
        for (const Grid_Column_Resource& c : f.Columns)
          width += std::max({c.Width, static_cast<int32_t>(c.Label.size()), 4}) * Char_Width + 12;
        return {width, 150};
      }
      case Field_Kind::Tabs: {
        Size_Type page{Text_Width("Page") * static_cast<int32_t>(std::max<std::size_t>(f.Items.size(), 1)), 0};
        for (int32_t p : f.Pages) {
          if (const Dialog_Resource* r = Find_Resource(All, p)) {
            const Size_Type s = Container(*r, 0);
            page.Width = std::max(page.Width, s.Width);
            page.Height = std::max(page.Height, s.Height);
          }
        }
        int32_t titles = 0;
        for (const std::string& t : f.Items) titles += Text_Width(t) + 24;
        if (f.Pages.empty()) return {std::max(titles, 100), Tab_Bar};
        return {std::max(page.Width, titles) + 4, page.Height + Tab_Bar + 4};
      }
      case Field_Kind::Group_Box: {
        if (!Is_Frame(d, f)) return {Text_Width(f.Caption) + 4, 22};
        const Size_Type inner = Container(d, f.Id);
        return {std::max(inner.Width, Text_Width(f.Caption) + 24), inner.Height + Group_Title};
      }
    }
    return {0, 0};
  }

  // The field with its caption beside it, as it stands in a placed cell.
  Size_Type Whole(const Dialog_Resource& d, const Field_Resource& f) {
    Size_Type s = Bare(d, f);
    Fields[f.Id] = s;
    if (Has_Caption(f.Kind) && !f.Caption.empty()) {
      s.Width += Text_Width(f.Caption) + Spacing;
      s.Height = std::max(s.Height, 22);
    }
    return s;
  }

  // Widths (or heights) of the columns (rows) that hold `cells`: single spans first, then
  // each wider span shares what it lacks evenly among its columns.
  struct Span {
    int32_t First, Count, Size;
  };
  static int32_t Track_Total(std::vector<Span> spans) {
    std::vector<int32_t> track;
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.Count < b.Count; });
    for (const Span& s : spans) {
      if (static_cast<int32_t>(track.size()) < s.First + s.Count) track.resize(static_cast<std::size_t>(s.First + s.Count), 0);
      int32_t have = Spacing * (s.Count - 1);
      for (int32_t i = 0; i < s.Count; ++i) have += track[static_cast<std::size_t>(s.First + i)];
      if (have >= s.Size) continue;
      const int32_t lack = s.Size - have;
      for (int32_t i = 0; i < s.Count; ++i)
        track[static_cast<std::size_t>(s.First + i)] += lack / s.Count + (i < lack % s.Count ? 1 : 0);
    }
    int32_t total = 0, used = 0;
    for (int32_t t : track) {
      total += t;
      if (t > 0) ++used;
    }
    return total + Spacing * std::max(used - 1, 0);
  }

  // The size of the fields of container `container` (0: the dialog or page itself), the
  // bottom row of push buttons included, margins included.
  Size_Type Container(const Dialog_Resource& d, int32_t container) {
    std::vector<Span> columns, rows;
    int32_t flow_caption = 0, flow_field = 0, flow_height = 0, flow_rows = 0;
    int32_t buttons_width = 0, buttons = 0;
    for (const Field_Resource& f : d.Fields) {
      if (f.Container != container) continue;
      if (f.Cell.Row > 0) {
        const Size_Type s = Whole(d, f);
        columns.push_back({f.Cell.Column - 1, f.Cell.Column_Span, s.Width});
        rows.push_back({f.Cell.Row - 1, f.Cell.Row_Span, s.Height});
        continue;
      }
      const Size_Type s = Bare(d, f);
      Fields[f.Id] = s;
      if (f.Kind == Field_Kind::Push_Button) {
        buttons_width += s.Width + (buttons > 0 ? Spacing : 0);
        ++buttons;
        continue;
      }
      const bool captioned = Has_Caption(f.Kind) && !f.Caption.empty();
      if (captioned) flow_caption = std::max(flow_caption, Text_Width(f.Caption));
      flow_field = std::max(flow_field, s.Width);
      flow_height += std::max(s.Height, captioned ? 22 : 0);
      ++flow_rows;
    }
    const int32_t grid_width = Track_Total(columns), grid_height = Track_Total(rows);
    const int32_t flow_width = flow_rows ? flow_caption + (flow_caption ? Spacing : 0) + flow_field : 0;
    Size_Type s;
    s.Width = std::max({grid_width, flow_width, buttons_width}) + 2 * Margin;
    int32_t parts = 0;
    for (int32_t h : {grid_height, flow_rows ? flow_height + Spacing * (flow_rows - 1) : 0, buttons ? 30 : 0}) {
      if (h <= 0) continue;
      s.Height += h + (parts++ > 0 ? Spacing : 0);
    }
    s.Height += 2 * Margin;
    return s;
  }
};

std::string Check_Cells(const Dialog_Resource& d) {
  const std::string where = "dialog " + std::to_string(d.Id) + ": ";
  std::map<int32_t, const Field_Resource*> by_id;
  for (const Field_Resource& f : d.Fields) by_id[f.Id] = &f;
  for (const Field_Resource& f : d.Fields) {
    const std::string field = where + "field " + std::to_string(f.Id);
    const Cell_Resource& c = f.Cell;
    if (c.Row < 0 || c.Row > Largest_Cell || (c.Row > 0 && (c.Column < 1 || c.Column > Largest_Cell || c.Row_Span < 1 ||
                                                             c.Row_Span > Largest_Cell || c.Column_Span < 1 ||
                                                             c.Column_Span > Largest_Cell)))
      return field + " has no cell at row " + std::to_string(c.Row) + ", column " + std::to_string(c.Column) +
             " spanning " + std::to_string(c.Row_Span) + " x " + std::to_string(c.Column_Span);
    if (f.Container != 0) {
      const auto holder = by_id.find(f.Container);
      if (holder == by_id.end() || holder->second->Kind != Field_Kind::Group_Box)
        return field + " is held by " + std::to_string(f.Container) + ", which is no group box of the dialog";
      // Group boxes within group boxes, but none within itself.
      int32_t up = f.Container;
      for (std::size_t steps = 0; up != 0; ++steps) {
        if (up == f.Id || steps > d.Fields.size()) return field + " is held by itself through its group boxes";
        const auto it = by_id.find(up);
        up = it == by_id.end() ? 0 : it->second->Container;
      }
    }
    if (f.Kind != Field_Kind::Tabs && !f.Pages.empty()) return field + " has pages but is no tab field";
    if (!f.Pages.empty() && !f.Items.empty() && f.Items.size() != f.Pages.size())
      return field + " has " + std::to_string(f.Pages.size()) + " pages but " + std::to_string(f.Items.size()) +
             " titles";
  }
  // Two placed fields of one container never share a cell.
  for (std::size_t i = 0; i < d.Fields.size(); ++i) {
    const Field_Resource& a = d.Fields[i];
    if (a.Cell.Row <= 0) continue;
    for (std::size_t j = i + 1; j < d.Fields.size(); ++j) {
      const Field_Resource& b = d.Fields[j];
      if (b.Cell.Row <= 0 || b.Container != a.Container) continue;
      const bool rows = a.Cell.Row < b.Cell.Row + b.Cell.Row_Span && b.Cell.Row < a.Cell.Row + a.Cell.Row_Span;
      const bool cols = a.Cell.Column < b.Cell.Column + b.Cell.Column_Span &&
                        b.Cell.Column < a.Cell.Column + a.Cell.Column_Span;
      if (rows && cols)
        return where + "fields " + std::to_string(a.Id) + " and " + std::to_string(b.Id) + " share a cell";
    }
  }
  return "";
}

std::string Check_Pages(const Resources_Type& all, const Dialog_Resource& d, std::vector<int32_t>& path,
                        std::set<int32_t>& seen) {
  if (std::find(path.begin(), path.end(), d.Id) != path.end())
    return "dialog " + std::to_string(d.Id) + " is a tab page of itself";
  if (std::string error = Check_Cells(d); !error.empty()) return error;
  path.push_back(d.Id);
  for (const Field_Resource& f : d.Fields) {
    for (int32_t page : f.Pages) {
      const Dialog_Resource* r = Find_Resource(all, page);
      if (!r)
        return "dialog " + std::to_string(d.Id) + ": tab field " + std::to_string(f.Id) + " shows dialog " +
               std::to_string(page) + ", which is no dialog resource";
      if (std::find(path.begin(), path.end(), page) == path.end() && !seen.insert(page).second)
        return "dialog " + std::to_string(page) + " is shown on two tab pages of dialog " + std::to_string(path.front());
      if (std::string error = Check_Pages(all, *r, path, seen); !error.empty()) return error;
    }
  }
  path.pop_back();
  return "";
}

}  // namespace

std::string Check_Layout(const Resources_Type& all, const Dialog_Resource& d) {
  std::vector<int32_t> path;
  std::set<int32_t> seen;
  return Check_Pages(all, d, path, seen);
}

Size_Type Measure_Dialog(const Resources_Type& all, const Dialog_Resource& d, std::map<int32_t, Size_Type>& fields) {
  Measurer m{all, fields};
  return m.Container(d, 0);
}

Size_Type Fit_Screen(Size_Type content, const Dialog_Resource& d, int32_t screen_width, int32_t screen_height,
                     bool& scrolls) {
  // The window's frame and title take a little of the screen.
  const int32_t room_width = std::max(screen_width - 16, 100), room_height = std::max(screen_height - 48, 100);
  scrolls = content.Width > room_width || content.Height > room_height;
  Size_Type s{std::max(content.Width, d.Width), std::max(content.Height, d.Height)};
  if (scrolls) {
    // The scroll bars take their room from the dialog, up to the screen.
    if (content.Height > room_height) s.Width += Scroll_Bar;
    if (content.Width > room_width) s.Height += Scroll_Bar;
  }
  return {std::min(s.Width, room_width), std::min(s.Height, room_height)};
}

}  // namespace kit::detail
