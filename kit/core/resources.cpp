// kit/core/resources.cpp
// Builders of resource entries.
#include "kit/resources.hpp"

namespace kit {

Menu_Item_Resource Command_Item(int32_t command, std::string text, std::string help, bool checked, bool greyed) {
  Menu_Item_Resource item;
  item.Command = command;
  item.Text = std::move(text);
  item.Help = std::move(help);
  item.Checked = checked;
  item.Greyed = greyed;
  return item;
}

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

}  // namespace kit
