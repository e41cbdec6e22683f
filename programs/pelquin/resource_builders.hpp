// resource_builders.hpp
// Builders of the fields that the editor's dialog resources are made of, so that the
// resource files read as tables: radio buttons of a group, spin fields with their range,
// real fields with their format and range, push buttons, check boxes, lists, grids and
// dialogs.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/resources.hpp"

namespace pelquin {

/// A radio button of `group`, in the group box `box` (0: none).
inline kit::Field_Resource Radio(std::int32_t id, const char* text, std::int32_t group, std::int32_t box = 0) {
  kit::Field_Resource f = kit::Field(id, kit::Field_Kind::Radio, text);
  f.Group = group;
  f.Container = box;
  return f;
}

inline kit::Field_Resource Spin(std::int32_t id, const char* caption, std::int32_t min, std::int32_t max) {
  kit::Field_Resource f = kit::Field(id, kit::Field_Kind::Spin, caption);
  f.Min = min;
  f.Max = max;
  return f;
}

/// A real field written with `format`; bounded when min < max.
inline kit::Field_Resource Real(std::int32_t id, const char* caption, const char* format, double min = 0.0,
                                double max = 0.0) {
  kit::Field_Resource f = kit::Field(id, kit::Field_Kind::Real, caption);
  f.Format = format;
  f.Real_Min = min;
  f.Real_Max = max;
  return f;
}

inline kit::Field_Resource Button(std::int32_t id, const char* text) {
  return kit::Field(id, kit::Field_Kind::Push_Button, text);
}

inline kit::Field_Resource Check(std::int32_t id, const char* text) {
  return kit::Field(id, kit::Field_Kind::Check, text);
}

inline kit::Field_Resource Combo(std::int32_t id, const char* caption, std::vector<std::string> items) {
  kit::Field_Resource f = kit::Field(id, kit::Field_Kind::Combo, caption);
  f.Items = std::move(items);
  return f;
}

/// A grid of `columns` with `rows` rows.
inline kit::Field_Resource Grid(std::int32_t id, const char* caption, std::vector<kit::Grid_Column_Resource> columns,
                                std::int32_t rows) {
  kit::Field_Resource g = kit::Field(id, kit::Field_Kind::Grid, caption);
  g.Columns = std::move(columns);
  g.Rows = rows;
  return g;
}

/// Grid columns of a value (in `format`, `width` wide) and its refine box for each title.
inline std::vector<kit::Grid_Column_Resource> Pair_Columns(const std::vector<std::string>& titles, const char* format,
                                                           std::int32_t width) {
  std::vector<kit::Grid_Column_Resource> c;
  for (const std::string& t : titles) {
    c.push_back(kit::Column(t, kit::Cell_Kind::Real, format));
    c.back().Width = width;
    c.push_back(kit::Column("", kit::Cell_Kind::Check));
    c.back().Width = 2;
  }
  return c;
}

inline std::vector<kit::Field_Resource> Ok_Cancel() {
  return {Button(kit::Id_Ok, "OK"), Button(kit::Id_Cancel, "Cancel")};
}

inline void Append(std::vector<kit::Field_Resource>& to, const std::vector<kit::Field_Resource>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

/// A dialog of `fields`; `width` 0 lets the kit size it.
inline kit::Dialog_Resource Dialog(std::int32_t id, const char* title, std::vector<kit::Field_Resource> fields,
                                   std::int32_t width = 0) {
  kit::Dialog_Resource d;
  d.Id = id;
  d.Title = title;
  d.Fields = std::move(fields);
  d.Width = width;
  return d;
}

}  // namespace pelquin
