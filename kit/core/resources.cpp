// kit/core/resources.cpp
// Builders of resource entries.
#include "kit/resources.hpp"

#include <algorithm>
#include <iterator>

namespace kit {

// The texts are taken by value and moved into the entry, so a caller that passes temporaries
// causes no further copy. Items stays empty, unlike in an entry from Popup_Item.
Menu_Item_Resource Command_Item(int32_t command, std::string text, std::string help, bool checked, bool greyed) {
  Menu_Item_Resource item;
  item.Command = command;
  item.Text = std::move(text);
  item.Help = std::move(help);
  item.Checked = checked;
  item.Greyed = greyed;
  return item;
}

// Command, Help and the two flags keep the defaults of the record. The nested entries have the
// same type, so a popup can hold further popups.
Menu_Item_Resource Popup_Item(std::string text, std::vector<Menu_Item_Resource> items) {
  Menu_Item_Resource item;
  item.Text = std::move(text);
  item.Items = std::move(items);
  return item;
}

Menu_Item_Resource Separator_Item() { return {}; }

Field_Resource Field(int32_t id, Field_Kind kind, std::string caption) {
  Field_Resource f;
  f.Id = id;
  f.Kind = kind;
  f.Caption = std::move(caption);
  return f;
}

Grid_Column_Resource Column(std::string label, Cell_Kind kind, std::string format, std::vector<std::string> items) {
  Grid_Column_Resource c;
  c.Label = std::move(label);
  c.Kind = kind;
  c.Format = std::move(format);
  c.Items = std::move(items);
  return c;
}

// Works on its own copy of the field and hands that back, so calls nest: Inside(7, Placed(f, 2, 0,
// 1, 3)) gives row 2, column 0, one row by three columns, in container 7.
Field_Resource Placed(Field_Resource field, int32_t row, int32_t column, int32_t row_span, int32_t column_span) {
  field.Cell = {row, column, row_span, column_span};
  return field;
}

Field_Resource Inside(int32_t group, Field_Resource field) {
  field.Container = group;
  return field;
}

// The titles travel in Items, beside the page ids in Pages.
Field_Resource Tab_Pages(int32_t id, std::vector<int32_t> pages, std::vector<std::string> titles) {
  Field_Resource f = Field(id, Field_Kind::Tabs);
  f.Pages = std::move(pages);
  f.Items = std::move(titles);
  return f;
}

bool Png_Size(const std::vector<uint8_t>& png, int32_t& width, int32_t& height) {
  // The signature, then the IHDR chunk: length 13, "IHDR", width and height big-endian.
  static constexpr uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 24 bytes reach just past the height: 8 of signature, 4 of length, 4 of chunk name, 4 of width,
  // 4 of height. The size is tested first, so the reads after it stay inside the vector.
  if (png.size() < 24 || !std::equal(std::begin(signature), std::end(signature), png.begin()) ||
      std::string(png.begin() + 12, png.begin() + 16) != "IHDR")
    return false;
  // Each byte is widened before its shift. Bytes 00 00 01 40 give 256 + 64 = 320.
  auto word = [&](std::size_t at) {
    return static_cast<int32_t>((uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                                (uint32_t{png[at + 2]} << 8) | uint32_t{png[at + 3]});
  };
  width = word(16);
  height = word(20);
  return true;
}

bool Bmp_Size(const std::vector<uint8_t>& bmp, int32_t& width, int32_t& height) {
  // "BM", the file header of 14 bytes, then an information header of at least 12 bytes:
  // its size, then width and height, little-endian (16-bit in the oldest header of 12).
  if (bmp.size() < 26 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  // Goes from the last byte down, so bytes 40 01 give 0x01, then 0x0140 = 320.
  auto word = [&](std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | bmp[at + static_cast<std::size_t>(i)];
    return v;
  };
  const uint32_t header = word(14, 4);
  if (header == 12) {
    width = static_cast<int32_t>(word(18, 2));
    height = static_cast<int32_t>(word(20, 2));
  } else if (header >= 40 && bmp.size() >= 26) {
    width = static_cast<int32_t>(word(18, 4));
    // A negative height marks rows stored from the top down; only its size matters here, so -200
    // gives 200.
    const auto h = static_cast<int32_t>(word(22, 4));
    height = h < 0 ? -h : h;
  } else {
    return false;
  }
  return width > 0 && height > 0;
}

}  // namespace kit
