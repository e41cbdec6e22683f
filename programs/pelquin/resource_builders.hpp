// resource_builders.hpp
// Builders of the fields that the editor's dialog resources are made of, so that the
// resource files read as tables: radio buttons of a group, spin fields with their range,
// real fields with their format and range, push buttons.
#pragma once
#include <cstdint>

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

}  // namespace pelquin
