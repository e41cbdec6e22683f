// kit/core/dialogs.cpp
// Dialogs from resources: loading, showing (modal with its own loop, modeless,
// semi-modeless), fields read and written by id, and how a dialog ended.
#include "kit/dialogs.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/core/kit_state.hpp"

namespace kit {

namespace {
using detail::Dialog_Record;
using detail::Field_Record;
using detail::Kit;
using detail::Kit_Type;

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool Has_Range(const Field_Record& f) { return f.Resource.Min < f.Resource.Max; }

// Removes `dialog` from the blocking list, wherever it is.
void Unblock(Kit_Type& kit, int32_t dialog) {
  kit.Blocking.erase(std::remove(kit.Blocking.begin(), kit.Blocking.end(), dialog), kit.Blocking.end());
}

void Show(Kit_Type& kit, Dialog_Record& d, Show_Mode mode, int32_t x, int32_t y) {
  d.Shown = true;
  d.Mode = mode;
  d.Shown_Order = ++kit.Show_Count;
  if (mode != Show_Mode::Modeless) {
    Unblock(kit, d.Id);
    kit.Blocking.push_back(d.Id);
  }
  static constexpr const char* modes[] = {"modal", "modeless", "semi-modeless"};
  detail::Notify(Change_Kind::Dialog_Shown, d.Id, x, y, modes[static_cast<int>(mode)]);
}

void Field_Error(int32_t field, const std::string& what) {
  Set_Kit_Error("field " + std::to_string(field) + " of dialog " + std::to_string(Kit().Selected_Dialog) +
                ": " + what);
}
}  // namespace

namespace detail {
Dialog_Record* Find_Dialog(int32_t dialog) {
  Kit_Type& kit = Kit();
  const auto it = kit.Dialogs.find(dialog);
  return it == kit.Dialogs.end() ? nullptr : &it->second;
}

Field_Record* Find_Field(int32_t dialog, int32_t field) {
  Dialog_Record* d = Find_Dialog(dialog);
  if (!d) return nullptr;
  const auto it = d->Fields.find(field);
  return it == d->Fields.end() ? nullptr : &it->second;
}

Field_Record* Find_Field(int32_t field) {
  Clear_Kit_Error();
  Field_Record* f = Find_Field(Kit().Selected_Dialog, field);
  if (!f) Field_Error(field, "no such field");
  return f;
}

std::string Format_Real(double value, const std::string& format) {
  // "F10.4", "E12.5", "ES12.5", "G12.5": the letter chooses fixed, exponent or general
  // notation, the digits after the point the decimals; the width pads on the left.
  const std::string f = Trim(format);
  char text[128];
  if (f.empty()) {
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
  std::size_t pos = (f.size() > 1 && (f[1] == 'S' || f[1] == 's')) ? 2 : 1;
  const int width = std::atoi(f.c_str() + pos);
  const auto point = f.find('.');
  const int decimals = point == std::string::npos ? 0 : std::atoi(f.c_str() + point + 1);
  const char* conversion = letter == 'E' ? "%*.*E" : letter == 'G' ? "%*.*G" : "%*.*f";
  std::snprintf(text, sizeof text, conversion, width, decimals, value);
  return Trim(text);
}

bool Parse_Integer(const std::string& text, int64_t& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

bool Parse_Real(const std::string& text, double& value) {
  std::string t = Trim(text);
  // Fortran's exponent letter D is accepted as E.
  std::replace_if(t.begin(), t.end(), [](char c) { return c == 'd' || c == 'D'; }, 'E');
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}
}  // namespace detail

bool Load_Dialog(int32_t dialog) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  const auto& all = kit.Resources.Dialogs;
  const auto it = std::find_if(all.begin(), all.end(), [&](const Dialog_Resource& d) { return d.Id == dialog; });
  if (it == all.end()) {
    Set_Kit_Error("no dialog resource " + std::to_string(dialog));
    return false;
  }
  Dialog_Record d;
  d.Id = dialog;
  d.Title = it->Title;
  for (const Field_Resource& r : it->Fields) {
    Field_Record f;
    f.Resource = r;
    f.Items = r.Items;
    if (r.Kind == Field_Kind::Tabs && !r.Items.empty()) f.Option = 1;
    if (r.Kind == Field_Kind::Label || r.Kind == Field_Kind::Push_Button || r.Kind == Field_Kind::Check ||
        r.Kind == Field_Kind::Radio || r.Kind == Field_Kind::Group_Box)
      f.Text = r.Caption;
    if (r.Kind == Field_Kind::Grid) {
      f.Grid.Columns = r.Columns;
      f.Grid.Column_States.assign(r.Columns.size(), Field_State::Enabled);
      f.Grid.Rows.assign(static_cast<std::size_t>(std::max(r.Rows, 0)),
                         std::vector<detail::Cell_Record>(r.Columns.size()));
      f.Grid.Row_Labels.assign(f.Grid.Rows.size(), "");
    }
    d.Fields[r.Id] = std::move(f);
  }
  if (Dialog_Record* old = detail::Find_Dialog(dialog); old && old->Shown) Unblock(kit, dialog);
  kit.Dialogs[dialog] = std::move(d);
  kit.Selected_Dialog = dialog;
  return true;
}

void Unload_Dialog(int32_t dialog) {
  Kit_Type& kit = Kit();
  if (Dialog_Loaded(dialog) && Dialog_Shown(dialog)) Hide_Dialog(dialog);
  kit.Dialogs.erase(dialog);
  if (kit.Selected_Dialog == dialog) kit.Selected_Dialog = 0;
}

bool Dialog_Loaded(int32_t dialog) { return detail::Find_Dialog(dialog) != nullptr; }

bool Select_Dialog(int32_t dialog) {
  Clear_Kit_Error();
  if (!detail::Find_Dialog(dialog)) {
    Set_Kit_Error("dialog " + std::to_string(dialog) + " is not loaded");
    return false;
  }
  Kit().Selected_Dialog = dialog;
  return true;
}

int32_t Selected_Dialog() { return Kit().Selected_Dialog; }

bool Show_Dialog(int32_t dialog, Show_Mode mode, int32_t x, int32_t y) {
  Clear_Kit_Error();
  Dialog_Record* d = detail::Find_Dialog(dialog);
  if (!d || mode == Show_Mode::Modal) {
    Set_Kit_Error(d ? "a modal dialog is shown with Show_Modal"
                    : "dialog " + std::to_string(dialog) + " is not loaded");
    return false;
  }
  Show(Kit(), *d, mode, x, y);
  return true;
}

int32_t Show_Modal(int32_t dialog, const std::function<bool(const Message_Type&)>& on_message, int32_t x,
                   int32_t y) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  Dialog_Record* d = detail::Find_Dialog(dialog);
  if (!d) {
    Set_Kit_Error("dialog " + std::to_string(dialog) + " is not loaded");
    kit.Dialog_Result = Id_Cancel;
    return Id_Cancel;
  }
  Show(kit, *d, Show_Mode::Modal, x, y);
  // However the loop is left (a script that ran out throws), the dialog goes away.
  struct Hide_On_Exit {
    int32_t Id;
    ~Hide_On_Exit() {
      if (detail::Kit_Or_Null() && Dialog_Loaded(Id)) Hide_Dialog(Id);
    }
  } hide{dialog};
  int32_t result = 0;
  while (result == 0) {
    Message_Type m;
    Wait_Message(m);
    if (m.Window != dialog) {
      // Expose, resize and timer messages of other windows still reach the program.
      if (on_message) on_message(m);
      continue;
    }
    if (m.Kind == Message_Kind::Push_Button && (m.Value == Id_Ok || m.Value == Id_Cancel)) {
      result = m.Value;
    } else if (m.Kind == Message_Kind::Close_Request) {
      result = Id_Cancel;
    } else if (on_message && on_message(m)) {
      result = m.Kind == Message_Kind::Push_Button ? m.Value : Id_Ok;
    }
  }
  kit.Dialog_Result = result;
  return result;
}

void Hide_Dialog(int32_t dialog) {
  Kit_Type& kit = Kit();
  Dialog_Record* d = detail::Find_Dialog(dialog);
  if (!d || !d->Shown) return;
  d->Shown = false;
  Unblock(kit, dialog);
  detail::Notify(Change_Kind::Dialog_Hidden, dialog, 0, 0, "");
}

bool Dialog_Shown(int32_t dialog) {
  const Dialog_Record* d = detail::Find_Dialog(dialog);
  return d && d->Shown;
}

int32_t Dialog_Result() { return Kit().Dialog_Result; }
void Set_Dialog_Result(int32_t result) { Kit().Dialog_Result = result; }

void Set_Field_State(int32_t field, Field_State state) {
  if (Field_Record* f = detail::Find_Field(field)) f->State = state;
}

Field_State Get_Field_State(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? f->State : Field_State::Hidden;
}

void Set_Field_Colour(int32_t field, int32_t foreground, int32_t background) {
  if (Field_Record* f = detail::Find_Field(field)) {
    f->Foreground = foreground;
    f->Background = background;
  }
}

void Put_Text(int32_t field, const std::string& text) {
  if (Field_Record* f = detail::Find_Field(field)) f->Text = text;
}

std::string Get_Text(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? f->Text : "";
}

void Put_Integer(int32_t field, int64_t value) {
  if (Field_Record* f = detail::Find_Field(field)) f->Text = std::to_string(value);
}

bool Get_Integer(int32_t field, int64_t& value) {
  Clear_Kit_Error();
  const Field_Record* f = detail::Find_Field(field);
  if (!f) return false;
  int64_t v = 0;
  if (!detail::Parse_Integer(f->Text, v)) {
    Field_Error(field, "\"" + f->Text + "\" is not an integer");
    return false;
  }
  if (Has_Range(*f) && (v < f->Resource.Min || v > f->Resource.Max)) {
    Field_Error(field, std::to_string(v) + " is outside " + std::to_string(f->Resource.Min) + " to " +
                           std::to_string(f->Resource.Max));
    return false;
  }
  value = v;
  return true;
}

bool Get_Integer(int32_t field, int32_t& value) {
  int64_t v = 0;
  if (!Get_Integer(field, v)) return false;
  if (v < INT32_MIN || v > INT32_MAX) {
    Field_Error(field, std::to_string(v) + " is too large");
    return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

void Put_Real(int32_t field, double value, const std::string& format) {
  if (Field_Record* f = detail::Find_Field(field))
    f->Text = detail::Format_Real(value, format.empty() ? f->Resource.Format : format);
}

bool Get_Real(int32_t field, double& value) {
  Clear_Kit_Error();
  const Field_Record* f = detail::Find_Field(field);
  if (!f) return false;
  double v = 0.0;
  if (!detail::Parse_Real(f->Text, v)) {
    Field_Error(field, "\"" + f->Text + "\" is not a number");
    return false;
  }
  if (f->Resource.Real_Min < f->Resource.Real_Max && (v < f->Resource.Real_Min || v > f->Resource.Real_Max)) {
    Field_Error(field, f->Text + " is outside " + detail::Format_Real(f->Resource.Real_Min, "") + " to " +
                           detail::Format_Real(f->Resource.Real_Max, ""));
    return false;
  }
  value = v;
  return true;
}

bool Get_Real(int32_t field, float& value) {
  double v = 0.0;
  if (!Get_Real(field, v)) return false;
  value = static_cast<float>(v);
  return true;
}

void Set_Range(int32_t field, int32_t min, int32_t max) {
  if (Field_Record* f = detail::Find_Field(field)) {
    f->Resource.Min = min;
    f->Resource.Max = max;
  }
}

void Set_Real_Range(int32_t field, double min, double max) {
  if (Field_Record* f = detail::Find_Field(field)) {
    f->Resource.Real_Min = min;
    f->Resource.Real_Max = max;
  }
}

void Put_Check(int32_t field, bool checked) {
  if (Field_Record* f = detail::Find_Field(field)) f->Check = checked;
}

bool Get_Check(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f && f->Check;
}

void Put_Radio(int32_t field) {
  Field_Record* f = detail::Find_Field(field);
  if (!f) return;
  for (auto& [id, other] : Kit().Dialogs[Kit().Selected_Dialog].Fields) {
    if (other.Resource.Kind == Field_Kind::Radio && other.Resource.Group == f->Resource.Group)
      other.Check = id == field;
  }
}

int32_t Get_Radio(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  if (!f) return 0;
  for (const auto& [id, other] : Kit().Dialogs[Kit().Selected_Dialog].Fields) {
    if (other.Resource.Kind == Field_Kind::Radio && other.Resource.Group == f->Resource.Group && other.Check)
      return id;
  }
  return 0;
}

void Put_Items(int32_t field, const std::vector<std::string>& items) {
  if (Field_Record* f = detail::Find_Field(field)) {
    f->Items = items;
    if (f->Option > static_cast<int32_t>(items.size())) f->Option = 0;
  }
}

std::vector<std::string> Get_Items(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? f->Items : std::vector<std::string>{};
}

void Put_Option(int32_t field, int32_t choice) {
  Clear_Kit_Error();
  Field_Record* f = detail::Find_Field(field);
  if (!f) return;
  if (choice < 0 || choice > static_cast<int32_t>(f->Items.size())) {
    Field_Error(field, "no choice " + std::to_string(choice));
    return;
  }
  f->Option = choice;
}

int32_t Get_Option(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? f->Option : 0;
}

void Put_Tab(int32_t field, int32_t page) { Put_Option(field, page); }
int32_t Get_Tab(int32_t field) { return Get_Option(field); }

void Put_Picture(int32_t field, const std::string& icon) {
  Clear_Kit_Error();
  Field_Record* f = detail::Find_Field(field);
  if (!f) return;
  const auto& icons = Kit().Resources.Icons;
  if (std::none_of(icons.begin(), icons.end(), [&](const Icon_Resource& i) { return i.Name == icon; })) {
    Field_Error(field, "no icon " + icon);
    return;
  }
  f->Text = icon;
}

std::string Get_Picture(int32_t field) { return Get_Text(field); }

int32_t Tree_Add(int32_t field, int32_t parent, const std::string& text) {
  Clear_Kit_Error();
  Field_Record* f = detail::Find_Field(field);
  if (!f) return 0;
  if (parent < 0 || parent > static_cast<int32_t>(f->Nodes.size())) {
    Field_Error(field, "no tree node " + std::to_string(parent));
    return 0;
  }
  f->Nodes.push_back({parent, text});
  return static_cast<int32_t>(f->Nodes.size());
}

void Tree_Clear(int32_t field) {
  if (Field_Record* f = detail::Find_Field(field)) {
    f->Nodes.clear();
    f->Option = 0;
  }
}

int32_t Tree_Count(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? static_cast<int32_t>(f->Nodes.size()) : 0;
}

std::string Tree_Text(int32_t field, int32_t node) {
  const Field_Record* f = detail::Find_Field(field);
  if (!f || node < 1 || node > static_cast<int32_t>(f->Nodes.size())) return "";
  return f->Nodes[static_cast<std::size_t>(node - 1)].Text;
}

int32_t Tree_Parent(int32_t field, int32_t node) {
  const Field_Record* f = detail::Find_Field(field);
  if (!f || node < 1 || node > static_cast<int32_t>(f->Nodes.size())) return 0;
  return f->Nodes[static_cast<std::size_t>(node - 1)].Parent;
}

void Tree_Select(int32_t field, int32_t node) {
  Field_Record* f = detail::Find_Field(field);
  if (f && node >= 0 && node <= static_cast<int32_t>(f->Nodes.size())) f->Option = node;
}

int32_t Tree_Selected(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? f->Option : 0;
}

}  // namespace kit
