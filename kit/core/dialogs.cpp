// kit/core/dialogs.cpp
// Dialogs from resources: loading, showing (modal with its own loop, modeless,
// semi-modeless), fields read and written by id, and how a dialog ended.
#include "kit/dialogs.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/core/kit_state.hpp"
#include "kit/resources.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/text_utilities.hpp"

namespace kit {

namespace {
using detail::Dialog_Record;
using detail::Field_Record;
using detail::Kit;
using detail::Kit_Type;

// Only blanks and tabs are cut, so "  a b " gives "a b" and a line end stays. The early return for
// text with nothing else in it is needed because substr would throw on npos.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Limits count only when Min is below Max. Equal limits such as 0 and 0, or reversed ones, mean
// the field is unbounded.
bool Has_Range(const Field_Record& f) { return f.Resource.Min < f.Resource.Max; }

// Removes `dialog` from the blocking list, wherever it is.
void Unblock(Kit_Type& kit, int32_t dialog) {
  kit.Model.Blocking.erase(std::remove(kit.Model.Blocking.begin(), kit.Model.Blocking.end(), dialog), kit.Model.Blocking.end());
}

// The record and the blocking list are brought up to date before the backend is notified, so a
// backend that looks at the model on the notice finds the dialog already shown.
void Show(Kit_Type& kit, Dialog_Record& d, Show_Mode mode, int32_t x, int32_t y) {
  d.Mode = mode;
  detail::Mark_Shown(kit, d, true);
  if (mode != Show_Mode::Modeless) {
    // A dialog shown again is first taken out, so it stands once in the list and moves to its end,
    // the place of the latest blocking dialog.
    Unblock(kit, d.Id);
    kit.Model.Blocking.push_back(d.Id);
  }
  // The value of the mode is the index into this table, so the words must stay in the order of the
  // Show_Mode values.
  static constexpr const char* modes[] = {"modal", "modeless", "semi-modeless"};
  detail::Notify(Change_Kind::Dialog_Shown, d.Id, x, y, modes[static_cast<int>(mode)]);
}

// A linear search by id. The pointer leads into the model's resource list and is null when no
// dialog has that id.
const Dialog_Resource* Find_Resource(const Kit_Type& kit, int32_t dialog) {
  const auto& all = kit.Model.Resources.Dialogs;
  const auto it = std::find_if(all.begin(), all.end(), [&](const Dialog_Resource& d) { return d.Id == dialog; });
  return it == all.end() ? nullptr : &*it;
}

Field_Record Make_Field(const Field_Resource& r, const Kit_Type& kit) {
  Field_Record f;
  f.Resource = r;
  f.Items = r.Items;
  // Tabs without captions of their own take the titles of their page dialogs. The result of
  // Find_Resource is used without a null test, so each page id must have a resource; Load_Dialog
  // runs Check_Layout before it gets here.
  if (r.Kind == Field_Kind::Tabs && !r.Pages.empty() && r.Items.empty()) {
    for (int32_t page : r.Pages) f.Items.push_back(Find_Resource(kit, page)->Title);
  }
  // Choices count from 1 and 0 means none, so tabs start with their first page in front.
  if (r.Kind == Field_Kind::Tabs && !f.Items.empty()) f.Option = 1;
  // One state for each page dialog. Paged_Tabs takes its upper limit from the size of this list,
  // so it must match Resource.Pages.
  f.Page_States.assign(r.Pages.size(), Field_State::Enabled);
  if (r.Kind == Field_Kind::Label || r.Kind == Field_Kind::Push_Button || r.Kind == Field_Kind::Check ||
      r.Kind == Field_Kind::Radio || r.Kind == Field_Kind::Group_Box)
    f.Text = r.Caption;
  if (r.Kind == Field_Kind::Grid) {
    f.Grid.Columns = r.Columns;
    f.Grid.Column_States.assign(r.Columns.size(), Field_State::Enabled);
    // A negative row count is raised to 0 first, since the cast to an unsigned size would turn it
    // into a huge number. Each row gets one cell per column.
    f.Grid.Rows.assign(static_cast<std::size_t>(std::max(r.Rows, 0)),
                       std::vector<detail::Cell_Record>(r.Columns.size()));
    f.Grid.Row_Labels.assign(f.Grid.Rows.size(), "");
  }
  return f;
}

// The record of dialog resource `r` and of its tab pages (a checked layout), into `made`
// in the order of their pages; the pages list is filled in the root's record.
void Make_Records(const Kit_Type& kit, const Dialog_Resource& r, int32_t owner, int32_t owner_field,
                  std::vector<Dialog_Record>& made) {
  Dialog_Record d;
  d.Id = r.Id;
  d.Title = r.Title;
  d.Owner = owner;
  d.Owner_Field = owner_field;
  // Measure_Dialog fills this map by field id, and the loop below reads the width and height of
  // each field from it.
  std::map<int32_t, detail::Size_Type> sizes;
  const detail::Size_Type content = detail::Measure_Dialog(kit.Model.Resources, r, sizes);
  for (const Field_Resource& f : r.Fields) {
    Field_Record record = Make_Field(f, kit);
    record.Width = sizes[f.Id].Width;
    record.Height = sizes[f.Id].Height;
    // Records are keyed by field id, so ids must be unique within one dialog; a second field with
    // the same id would replace the first.
    d.Fields[f.Id] = std::move(record);
  }
  // Only the root dialog is fitted to the screen, which also decides whether it scrolls. A tab
  // page keeps its measured size because it lies inside its owner.
  if (owner == 0) {
    const detail::Size_Type fit =
        detail::Fit_Screen(content, r, kit.Backend.Screen_Width, kit.Backend.Screen_Height, d.Scrolls);
    d.Width = fit.Width;
    d.Height = fit.Height;
  } else {
    d.Width = content.Width;
    d.Height = content.Height;
  }
  // The record goes in before its pages are made, so the root is at index 0 and an owner precedes
  // its pages. Load_Dialog counts on the root being first.
  made.push_back(std::move(d));
  const int32_t id = r.Id;
  for (const Field_Resource& f : r.Fields) {
    // The owner handed down is the dialog that directly holds the tab field. For tabs inside a
    // page that is the page, not the root.
    for (int32_t page : f.Pages) Make_Records(kit, *Find_Resource(kit, page), id, f.Id, made);
  }
}

// Drops dialog `dialog` and its pages from the model.
void Drop_Records(Kit_Type& kit, int32_t dialog) {
  const Dialog_Record* d = detail::Find_Dialog(dialog);
  if (!d) return;
  // The page list is copied before anything is erased, so the loop does not depend on the record
  // that `d` points to.
  for (int32_t page : std::vector<int32_t>(d->Pages)) kit.Model.Dialogs.erase(page);
  kit.Model.Dialogs.erase(dialog);
  // The second test catches a selected tab page that has just gone with its dialog. Selection 0
  // stands for none.
  if (kit.Selected_Dialog == dialog || !detail::Find_Dialog(kit.Selected_Dialog)) kit.Selected_Dialog = 0;
}

// Field `field` of the selected dialog (or its page), about to be changed by the program:
// the backend is told, and shows it when it next brings its widgets up to date.
Field_Record* Changing(int32_t field) {
  // The notice carries the id of the dialog that really holds the field, which may be a tab page
  // of the selected one. It goes out before the caller stores anything, so it is sent even if the
  // caller then refuses the value.
  Dialog_Record* holder = nullptr;
  Field_Record* f = detail::Find_Field(field, &holder);
  if (f) detail::Notify(Change_Kind::Field_Value, holder->Id, field, 0, "");
  return f;
}

// Finds a tab field and checks a page number counted from 1. With three page dialogs 1 to 3 pass,
// and callers index with page - 1. Tabs that have captions but no page dialogs fail for any
// number.
Field_Record* Paged_Tabs(int32_t field, int32_t page) {
  Clear_Kit_Error();
  Field_Record* f = Changing(field);
  if (!f) return nullptr;
  if (page < 1 || page > static_cast<int32_t>(f->Page_States.size())) {
    Set_Kit_Error("field " + std::to_string(field) + " has no tab page " + std::to_string(page) + " of its own");
    return nullptr;
  }
  return f;
}

// The message names the selected dialog, even when the field lies on one of its tab pages.
void Field_Error(int32_t field, const std::string& what) {
  Set_Kit_Error("field " + std::to_string(field) + " of dialog " + std::to_string(Kit().Selected_Dialog) +
                ": " + what);
}
}  // namespace

namespace detail {
// The pointer leads to the model's own record, not a copy. Drop_Records ends its life, so it must
// not be kept across a load or unload.
Dialog_Record* Find_Dialog(int32_t dialog) {
  Kit_Type& kit = Kit();
  const auto it = kit.Model.Dialogs.find(dialog);
  return it == kit.Model.Dialogs.end() ? nullptr : &it->second;
}

// Looks in the given dialog alone: tab pages are not searched and no error is set, unlike the
// overload that works on the selected dialog.
Field_Record* Find_Field(int32_t dialog, int32_t field) {
  Dialog_Record* d = Find_Dialog(dialog);
  if (!d) return nullptr;
  const auto it = d->Fields.find(field);
  return it == d->Fields.end() ? nullptr : &it->second;
}

Field_Record* Find_Field(int32_t field, Dialog_Record** holder) {
  // An earlier error is wiped on entry, so after a lookup the error state speaks of this lookup
  // only.
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  Dialog_Record* d = Find_Dialog(kit.Selected_Dialog);
  if (!d) {
    Field_Error(field, "no such field");
    return nullptr;
  }
  // A field of the selected dialog itself wins over fields with the same id on its pages; the
  // pages are searched only when it has none.
  Dialog_Record* at = d->Fields.count(field) ? d : nullptr;
  if (!at) {
    for (int32_t page : d->Pages) {
      Dialog_Record* p = Find_Dialog(page);
      if (!p || !p->Fields.count(field)) continue;
      // The search goes on after the first hit to find a second one. If pages 101 and 102 both
      // hold field 5, the call fails until one of those pages is selected with Select_Dialog.
      if (at) {
        Field_Error(field, "dialogs " + std::to_string(at->Id) + " and " + std::to_string(page) +
                               " hold it: select the tab page");
        return nullptr;
      }
      at = p;
    }
  }
  if (!at) {
    Field_Error(field, "no such field");
    return nullptr;
  }
  // The holder is written only on success, so callers must test the returned pointer before using
  // it.
  if (holder) *holder = at;
  return &at->Fields.at(field);
}

void Mark_Shown(Kit_Type& kit, Dialog_Record& d, bool shown) {
  d.Shown = shown;
  // A fresh number on each showing orders the dialogs by when they were last shown. Hiding leaves
  // the number alone, and the pages below take the same flag and number as their root.
  if (shown) d.Shown_Order = ++kit.Show_Count;
  for (int32_t page : d.Pages) {
    if (Dialog_Record* p = Find_Dialog(page)) {
      p->Shown = shown;
      p->Shown_Order = d.Shown_Order;
    }
  }
}

// Finds which dialog holds a field without regard to the selection. The root comes first, then the
// page in front on its tabs, then the first page that has the field; 0 means nobody holds it.
int32_t Holder_Of(const Kit_Type& kit, int32_t root, int32_t field) {
  const auto r = kit.Model.Dialogs.find(root);
  if (r == kit.Model.Dialogs.end()) return 0;
  if (r->second.Fields.count(field)) return root;
  int32_t any = 0;
  for (int32_t page : r->second.Pages) {
    const auto p = kit.Model.Dialogs.find(page);
    if (p == kit.Model.Dialogs.end() || !p->second.Fields.count(field)) continue;
    // The page in front on its tab field.
    const auto owner = kit.Model.Dialogs.find(p->second.Owner);
    if (owner != kit.Model.Dialogs.end()) {
      const auto tabs = owner->second.Fields.find(p->second.Owner_Field);
      if (tabs != owner->second.Fields.end()) {
        const auto& pages = tabs->second.Resource.Pages;
        const auto at = std::find(pages.begin(), pages.end(), page);
        // The list index counts from 0 and Option from 1: the page at index 1 is in front when
        // Option is 2.
        if (at != pages.end() && at - pages.begin() + 1 == tabs->second.Option) return page;
      }
    }
    // Remembered as a fallback, while the loop goes on in case a later page is the one in front.
    if (!any) any = page;
  }
  return any;
}

std::string Format_Real(double value, const std::string& format) {
  // "F10.4", "E12.5", "ES12.5", "G12.5": the letter chooses fixed, exponent or general
  // notation, the digits after the point the decimals; the width pads on the left, and
  // the padding is trimmed. Written with a point whatever the locale.
  const std::string f = Trim(format);
  // Without a format the value is written in general notation with precision 10.
  if (f.empty()) return orvl::C_Real_Text(value, 'g', 10);
  const char letter = orvl::Upper_Char(f[0]);
  const auto point = f.find('.');
  // The number after the point is read up to the first character that is not a digit: "F10.4"
  // gives 4, and "F8", having no point, gives 0.
  const int decimals = point == std::string::npos ? 0 : std::atoi(f.c_str() + point + 1);
  if (letter == 'G' && std::isfinite(value)) {
    // General editing keeps its significant digits, trailing zeros included ("G12.4" writes
    // 1 as "1.000"): fixed notation with `decimals` significant digits when the value,
    // rounded to them, lies in [0.1, 10^decimals); exponent notation otherwise.
    const int digits = decimals > 0 ? decimals : 1;
    // Zero has no useful exponent, so it is handled apart: "G12.4" writes it as "0.000".
    if (value == 0.0) return orvl::C_Real_Text(value, 'f', digits - 1);
    const std::string e = orvl::C_Real_Text(value, 'E', digits - 1);
    // The exponent is read from the rounded text, not computed from the value, because rounding
    // can raise it. With "G12.4", 9.9999 becomes 1.000E+01, so the exponent is 1 and the result is
    // "10.00".
    const int exponent = std::atoi(e.c_str() + e.find('E') + 1);
    // With four digits, 0.5 has exponent -1 and is written "0.5000", while 123456 has exponent 5
    // and stays "1.235E+05".
    if (exponent < -1 || exponent >= digits) return e;
    // A value with no decimals left keeps its point ("%#.0f").
    std::string text = orvl::C_Real_Text(value, 'f', digits - 1 - exponent);
    // With four digits, 1234 has exponent 3 and no decimals left, so it becomes "1234.".
    if (text.find('.') == std::string::npos) text += '.';
    return text;
  }
  // G gets here only for infinities and NaN. "ES" counts as E because only the first letter is
  // looked at, and an unknown letter falls back to fixed notation.
  return orvl::C_Real_Text(value, letter == 'E' ? 'E' : letter == 'G' ? 'G' : 'f', decimals);
}

bool Parse_Integer(const std::string& text, int64_t& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not reset it on success, so an old value must
  // be cleared first.
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  // The whole text must be used up: "12x" and "1 2" fail. `value` is written only on success.
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

bool Parse_Real(const std::string& text, double& value) {
  std::string t = Trim(text);
  // Fortran's exponent letter D is accepted as E.
  std::replace_if(t.begin(), t.end(), [](char c) { return c == 'd' || c == 'D'; }, 'E');
  if (t.empty()) return false;
  double v = 0.0;
  // Infinities and NaN are refused, so callers can compare the result with limits. `value` keeps
  // its old content on failure.
  if (!orvl::Read_C_Real(t, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}
}  // namespace detail

// Builds and checks all the new records before touching the old ones, so a load that fails leaves
// a dialog loaded earlier, and the selection, as they were.
bool Load_Dialog(int32_t dialog) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  const Dialog_Resource* resource = Find_Resource(kit, dialog);
  if (!resource) {
    Set_Kit_Error("no dialog resource " + std::to_string(dialog));
    return false;
  }
  if (const std::string fault = detail::Check_Layout(kit.Model.Resources, *resource); !fault.empty()) {
    Set_Kit_Error(fault);
    return false;
  }
  // An id now in use as a tab page cannot also become a root, since its record belongs to the
  // dialog that owns it.
  if (const Dialog_Record* old = detail::Find_Dialog(dialog); old && old->Owner != 0) {
    Set_Kit_Error("dialog " + std::to_string(dialog) + " is a tab page of dialog " + std::to_string(old->Owner));
    return false;
  }
  std::vector<Dialog_Record> made;
  Make_Records(kit, *resource, 0, 0, made);
  // Starts at 1 because index 0 is the root. A page that is loaded already is accepted only if it
  // belongs to this same dialog, which is the case on a reload.
  for (std::size_t i = 1; i < made.size(); ++i) {
    const Dialog_Record* other = detail::Find_Dialog(made[i].Id);
    if (other && Root_Dialog(made[i].Id) != dialog) {
      Set_Kit_Error("dialog " + std::to_string(made[i].Id) + ", a tab page of dialog " + std::to_string(dialog) +
                    ", is loaded already");
      return false;
    }
    // The root lists all pages in one flat list, pages of nested tabs included, so searching,
    // showing and dropping need no recursion.
    made.front().Pages.push_back(made[i].Id);
  }
  // This must come before the drop, because the Shown flag goes with the old record.
  if (const Dialog_Record* old = detail::Find_Dialog(dialog); old && old->Shown) Unblock(kit, dialog);
  // Dropping first also removes pages that the old layout had and the new one lacks.
  Drop_Records(kit, dialog);
  for (Dialog_Record& d : made) {
    // The id is copied out before the record is moved into the map.
    const int32_t id = d.Id;
    kit.Model.Dialogs[id] = std::move(d);
  }
  // Set last, since Drop_Records may just have reset the selection to 0.
  kit.Selected_Dialog = dialog;
  return true;
}

void Unload_Dialog(int32_t dialog) {
  Kit_Type& kit = Kit();
  const Dialog_Record* d = detail::Find_Dialog(dialog);
  if (!d) return;
  if (d->Owner != 0) {
    // A page goes with its dialog.
    Set_Kit_Error("dialog " + std::to_string(dialog) + " is a tab page of dialog " + std::to_string(d->Owner));
    return;
  }
  // Hidden while the record still exists, so the blocking list is cleared and the backend gets its
  // Dialog_Hidden notice.
  if (d->Shown) Hide_Dialog(dialog);
  Drop_Records(kit, dialog);
}

int32_t Owner_Dialog(int32_t dialog) { return Root_Dialog(dialog); }

void Set_Page_State(int32_t field, int32_t page, Field_State state) {
  if (Field_Record* f = Paged_Tabs(field, page)) {
    f->Page_States[static_cast<std::size_t>(page - 1)] = state;
    detail::Notify(Change_Kind::Field_Value, Selected_Dialog(), field, 0, "");
  }
}

// A failed lookup also answers Hidden; the error state tells it from a page that is really hidden.
Field_State Get_Page_State(int32_t field, int32_t page) {
  const Field_Record* f = Paged_Tabs(field, page);
  return f ? f->Page_States[static_cast<std::size_t>(page - 1)] : Field_State::Hidden;
}

int32_t Page_Dialog(int32_t field, int32_t page) {
  const Field_Record* f = Paged_Tabs(field, page);
  return f ? f->Resource.Pages[static_cast<std::size_t>(page - 1)] : 0;
}

// All three results are written in any case: zero sizes and no scrolling stand for a dialog that
// is not loaded.
void Dialog_Size(int32_t dialog, int32_t& width, int32_t& height, bool& scrolls) {
  const Dialog_Record* d = detail::Find_Dialog(dialog);
  width = d ? d->Width : 0;
  height = d ? d->Height : 0;
  scrolls = d && d->Scrolls;
}

bool Dialog_Loaded(int32_t dialog) { return detail::Find_Dialog(dialog) != nullptr; }

namespace {

/// Whether the user enters something in a field of this kind (a label, a box, a button or
/// a picture holds only what the program puts there).
bool Takes_Input(Field_Kind kind) {
  // There is no default case, so a compiler's switch warnings can point out a new kind that has
  // not been sorted here. The last return serves values outside the enumerators.
  switch (kind) {
    case Field_Kind::Text:
    case Field_Kind::Integer:
    case Field_Kind::Real:
    case Field_Kind::Check:
    case Field_Kind::Radio:
    case Field_Kind::Combo:
    case Field_Kind::List:
    case Field_Kind::Spin:
    case Field_Kind::Track_Bar:
    case Field_Kind::Tree:
    case Field_Kind::Grid: return true;
    case Field_Kind::Label:
    case Field_Kind::Progress:
    case Field_Kind::Tabs:
    case Field_Kind::Picture:
    case Field_Kind::Push_Button:
    case Field_Kind::Group_Box: return false;
  }
  return false;
}

// Field 12 with text "abc", checked and with option 3, gives 12, abc, 1 and 3 with tabs between
// them.
std::string Entry_Text(int32_t field, const std::string& text, bool check, int32_t option) {
  return std::to_string(field) + '\t' + text + '\t' + (check ? '1' : '0') + '\t' + std::to_string(option);
}

}  // namespace

// Gives the input fields as lines of text, the dialog itself first and then its pages. Fields in
// `left_out` are skipped by id wherever they lie, and a dialog that is not loaded gives an empty
// list.
std::vector<std::string> Dialog_Contents(int32_t dialog, const std::vector<int32_t>& left_out) {
  std::vector<std::string> contents;
  const Dialog_Record* d = detail::Find_Dialog(dialog);
  if (!d) return contents;
  std::vector<int32_t> dialogs{dialog};
  dialogs.insert(dialogs.end(), d->Pages.begin(), d->Pages.end());
  for (int32_t id : dialogs) {
    const Dialog_Record* page = detail::Find_Dialog(id);
    if (!page) continue;
    for (const auto& [field, f] : page->Fields) {
      if (!Takes_Input(f.Resource.Kind) || std::find(left_out.begin(), left_out.end(), field) != left_out.end()) continue;
      contents.push_back(Entry_Text(field, f.Text, f.Check, f.Option));
      // Items are added to the field's own entry, so a changed list changes that entry and not the
      // number of entries.
      for (const std::string& item : f.Items) contents.back() += '\t' + item;
      for (std::size_t r = 0; r < f.Grid.Rows.size(); ++r)
        for (std::size_t c = 0; c < f.Grid.Rows[r].size(); ++c) {
          const detail::Cell_Record& cell = f.Grid.Rows[r][c];
          // Each grid cell gets an entry of its own after the field's, marked with row and column
          // counted from 1: the second cell of the first row is "1,2".
          contents.push_back(Entry_Text(field, std::to_string(r + 1) + ',' + std::to_string(c + 1) + '\t' + cell.Text,
                                        cell.Check, cell.Option));
        }
    }
  }
  return contents;
}

void Set_Dialog_Title(int32_t dialog, const std::string& title) {
  Clear_Kit_Error();
  Dialog_Record* d = detail::Find_Dialog(dialog);
  if (!d) {
    Set_Kit_Error("dialog " + std::to_string(dialog) + " is not loaded");
    return;
  }
  // Only the record changes, not the resource, so loading the dialog again brings back the
  // resource's title.
  d->Title = title;
  detail::Notify(Change_Kind::Title, dialog, 0, 0, title);
}

std::string Dialog_Title(int32_t dialog) {
  const Dialog_Record* d = detail::Find_Dialog(dialog);
  return d ? d->Title : std::string();
}

// Tab pages can be selected too, which is how a field id held by several pages is reached. A
// failed call keeps the previous selection.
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
  // Modal is refused because this call returns at once, while a modal dialog needs the message
  // loop of Show_Modal. The null test comes first here and in the message below, since the other
  // tests read the record.
  if (!d || mode == Show_Mode::Modal || d->Owner != 0) {
    Set_Kit_Error(!d                 ? "dialog " + std::to_string(dialog) + " is not loaded"
                  : d->Owner != 0    ? "dialog " + std::to_string(dialog) + " is a tab page, shown with its dialog"
                                     : std::string("a modal dialog is shown with Show_Modal"));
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
  if (!d || d->Owner != 0) {
    Set_Kit_Error("dialog " + std::to_string(dialog) + (d ? " is a tab page, shown with its dialog" : " is not loaded"));
    kit.Dialog_Result = Id_Cancel;
    return Id_Cancel;
  }
  Show(kit, *d, Show_Mode::Modal, x, y);
  // However the loop is left (a script that ran out throws), the dialog goes away.
  struct Hide_On_Exit {
    int32_t Id;
    ~Hide_On_Exit() {
      // By the time the scope ends the kit may be closed or the dialog unloaded by a handler, so
      // both are checked. If it was hidden already, Hide_Dialog does nothing.
      if (detail::Kit_Or_Null() && Dialog_Loaded(Id)) Hide_Dialog(Id);
    }
  } hide{dialog};
  int32_t result = 0;
  while (result == 0) {
    Message_Type m;
    Wait_Message(m);
    // A message from a tab page leads to the root as well, so buttons on pages count as the
    // dialog's own. For other windows the handler's answer is ignored and cannot end the loop.
    if (Root_Dialog(m.Window) != dialog) {
      // Expose, resize and timer messages of other windows still reach the program.
      if (on_message) on_message(m);
      continue;
    }
    // OK and Cancel end the dialog without asking the handler.
    if (m.Kind == Message_Kind::Push_Button && (m.Value == Id_Ok || m.Value == Id_Cancel)) {
      result = m.Value;
    } else if (m.Kind == Message_Kind::Close_Request) {
      result = Id_Cancel;
    } else if (on_message && on_message(m)) {
      // When the handler returns true, a button gives its own id as the result and any other
      // message gives Id_Ok. The loop runs while the result is 0, so a button with id 0 would not
      // end it.
      result = m.Kind == Message_Kind::Push_Button ? m.Value : Id_Ok;
    }
  }
  // Overwrites whatever a handler stored with Set_Dialog_Result during the loop. An exception
  // skips this line and leaves the stored result alone.
  kit.Dialog_Result = result;
  return result;
}

void Hide_Dialog(int32_t dialog) {
  Kit_Type& kit = Kit();
  Dialog_Record* d = detail::Find_Dialog(dialog);
  // Hiding twice sends no second notice, and a tab page cannot be hidden by itself because it
  // follows its root.
  if (!d || !d->Shown || d->Owner != 0) return;
  detail::Mark_Shown(kit, *d, false);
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
  if (Field_Record* f = Changing(field)) f->State = state;
}

Field_State Get_Field_State(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  // Hidden also stands for a field that was not found; Find_Field has then set the error state.
  return f ? f->State : Field_State::Hidden;
}

void Set_Field_Colour(int32_t field, int32_t foreground, int32_t background) {
  if (Field_Record* f = Changing(field)) {
    f->Foreground = foreground;
    f->Background = background;
  }
}

void Put_Text(int32_t field, const std::string& text) {
  // The text is stored without checking it against the field's kind or limits; Get_Integer and
  // Get_Real do that when the value is read.
  if (Field_Record* f = Changing(field)) f->Text = text;
}

std::string Get_Text(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? f->Text : "";
}

void Put_Integer(int32_t field, int64_t value) {
  if (Field_Record* f = Changing(field)) f->Text = std::to_string(value);
}

// Reads the field's text anew on each call. `value` changes only when the text is an integer
// within the limits; otherwise the error state says why not.
bool Get_Integer(int32_t field, int64_t& value) {
  Clear_Kit_Error();
  const Field_Record* f = detail::Find_Field(field);
  if (!f) return false;
  int64_t v = 0;
  if (!detail::Parse_Integer(f->Text, v)) {
    Field_Error(field, "\"" + f->Text + "\" is not an integer");
    return false;
  }
  // Both limits are allowed values: with 1 to 10, 10 passes and 11 fails.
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
  // The 64-bit overload has checked the field's own limits, but a field without limits can still
  // hold a number such as 2147483648, which does not fit here.
  if (v < INT32_MIN || v > INT32_MAX) {
    Field_Error(field, std::to_string(v) + " is too large");
    return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

void Put_Real(int32_t field, double value, const std::string& format) {
  if (Field_Record* f = Changing(field))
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
  // As with integers, limits apply only when the lower one is below the upper one, and both ends
  // are allowed.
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

// Changes the limits in the loaded record only, so a reload restores those of the resource. The
// present text is not checked again, and min equal to or above max removes the limits.
void Set_Range(int32_t field, int32_t min, int32_t max) {
  if (Field_Record* f = Changing(field)) {
    f->Resource.Min = min;
    f->Resource.Max = max;
  }
}

void Set_Real_Range(int32_t field, double min, double max) {
  if (Field_Record* f = Changing(field)) {
    f->Resource.Real_Min = min;
    f->Resource.Real_Max = max;
  }
}

// Computes the text after `steps` steps up, or down when negative, without touching a field. Text
// that is not a number starts from the lower limit, or from 0 when there are no limits.
std::string Stepped_Real_Text(const Field_Resource& r, const std::string& text, int32_t steps, bool large) {
  const bool bounded = r.Real_Min < r.Real_Max;
  double v = bounded ? r.Real_Min : 0.0;
  if (!detail::Parse_Real(text, v)) v = bounded ? r.Real_Min : 0.0;
  // The large step is used only when it is positive; otherwise a large move falls back to the
  // normal step.
  const double step = large && r.Real_Large_Step > 0.0 ? r.Real_Large_Step : r.Real_Step;
  v += static_cast<double>(steps) * step;
  // Sums of tenths leave a residue (0.1 + 0.2): the value is rounded to six digits
  // below the step's last one.
  if (step > 0.0 && std::isfinite(v)) {
    // For a step of 0.1 the power is 1 + 6, so the scale is 10^7: 0.30000000000000004 becomes
    // 3000000 when scaled and rounded, then 0.3.
    const double scale = std::pow(10.0, std::ceil(-std::log10(step)) + 6.0);
    // Doubles hold whole numbers exactly only up to about 9.0e15, so larger scaled values are left
    // unrounded.
    if (std::fabs(v) * scale < 1.0e15) v = std::round(v * scale) / scale;
  }
  // Clamping comes after rounding, so rounding cannot carry the result past a limit.
  if (bounded) v = std::clamp(v, r.Real_Min, r.Real_Max);
  return detail::Format_Real(v, r.Format);
}

void Put_Check(int32_t field, bool checked) {
  if (Field_Record* f = Changing(field)) f->Check = checked;
}

bool Get_Check(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f && f->Check;
}

// Checks one radio button and clears the others of its group. The group is taken within the dialog
// or page that holds the field, so the same group number on another page is not affected.
void Put_Radio(int32_t field) {
  Dialog_Record* d = nullptr;
  Field_Record* f = detail::Find_Field(field, &d);
  if (!f) return;
  for (auto& [id, other] : d->Fields) {
    // Buttons already in the right state are passed over, so only those that change are notified.
    if (other.Resource.Kind == Field_Kind::Radio && other.Resource.Group == f->Resource.Group && other.Check != (id == field)) {
      other.Check = id == field;
      detail::Notify(Change_Kind::Field_Value, d->Id, id, 0, "");
    }
  }
}

// Any button of the group can be given; the answer is the id of the checked one, or 0 when none
// is.
int32_t Get_Radio(int32_t field) {
  Dialog_Record* d = nullptr;
  const Field_Record* f = detail::Find_Field(field, &d);
  if (!f) return 0;
  for (const auto& [id, other] : d->Fields) {
    if (other.Resource.Kind == Field_Kind::Radio && other.Resource.Group == f->Resource.Group && other.Check)
      return id;
  }
  return 0;
}

void Put_Items(int32_t field, const std::vector<std::string>& items) {
  if (Field_Record* f = Changing(field)) {
    // Tabs with page dialogs need exactly one caption per page. The test comes before the
    // assignment, so a wrong count leaves the old captions in place.
    if (!f->Resource.Pages.empty() && items.size() != f->Resource.Pages.size()) {
      Field_Error(field, "has " + std::to_string(f->Resource.Pages.size()) + " pages, not " +
                             std::to_string(items.size()));
      return;
    }
    f->Items = items;
    // A choice past the end of the new list becomes none: with three items, 4 turns into 0. A
    // choice of 2 stays 2, even if another text now stands there.
    if (f->Option > static_cast<int32_t>(items.size())) f->Option = 0;
  }
}

std::vector<std::string> Get_Items(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? f->Items : std::vector<std::string>{};
}

void Put_Option(int32_t field, int32_t choice) {
  Clear_Kit_Error();
  Field_Record* f = Changing(field);
  if (!f) return;
  // 0 is allowed and means no choice; items count from 1 to the size of the list.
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

// The page in front is kept in Option like any other choice, and Holder_Of reads it from there.
void Put_Tab(int32_t field, int32_t page) { Put_Option(field, page); }
int32_t Get_Tab(int32_t field) { return Get_Option(field); }

void Put_Picture(int32_t field, const std::string& icon) {
  Clear_Kit_Error();
  Field_Record* f = Changing(field);
  if (!f) return;
  const auto& icons = Kit().Model.Resources.Icons;
  if (std::none_of(icons.begin(), icons.end(), [&](const Icon_Resource& i) { return i.Name == icon; })) {
    Field_Error(field, "no icon " + icon);
    return;
  }
  f->Text = icon;
  // Drops the bytes of a picture set earlier from a file or from memory, so that they do not stay
  // beside the icon's name.
  f->Picture_File.clear();
}

namespace {

/// Shows `bytes` in the picture field `f` under `name`; false, with the error state naming
/// `what`, when they hold neither a PNG nor a BMP picture.
bool Show_Picture(Field_Record& f, std::vector<uint8_t> bytes, const std::string& name, const std::string& what) {
  int32_t width = 0, height = 0;
  // The sizes serve only to recognise the format and are not kept. Nothing is stored until the
  // test passes, so a refused picture leaves the old one in place.
  if (!Png_Size(bytes, width, height) && !Bmp_Size(bytes, width, height)) {
    Set_Kit_Error(what + " is neither a PNG nor a BMP picture");
    return false;
  }
  f.Text = name;
  f.Picture_File = std::move(bytes);
  return true;
}

}  // namespace

bool Put_Picture_File(int32_t field, const std::string& path) {
  Clear_Kit_Error();
  Field_Record* f = Changing(field);
  if (!f) return false;
  std::string text;
  const bool read = orvl::Read_Whole_File(path, text);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // An empty file counts as unread too. `read` tells the cases apart: when reading itself failed,
  // Unread_File_Text supplies the message.
  if (bytes.empty()) {
    Set_Kit_Error(read ? "cannot read the picture file " + path : orvl::Unread_File_Text(path, "cannot read the picture file " + path));
    return false;
  }
  return Show_Picture(*f, std::move(bytes), path, "the picture file " + path);
}

bool Put_Picture_Bytes(int32_t field, std::vector<uint8_t> bytes, const std::string& name) {
  Clear_Kit_Error();
  Field_Record* f = Changing(field);
  return f && Show_Picture(*f, std::move(bytes), name, "the picture " + name);
}

// The name is kept in the field's text: an icon name, a file path, or the name given with the
// bytes.
std::string Get_Picture(int32_t field) { return Get_Text(field); }

// Nodes are numbered from 1 in the order they are added, and parent 0 means the top level. The
// first call returns 1; adding below 1 then returns 2. A parent must exist already, so its number
// is lower than its children's.
int32_t Tree_Add(int32_t field, int32_t parent, const std::string& text) {
  Clear_Kit_Error();
  Field_Record* f = Changing(field);
  if (!f) return 0;
  if (parent < 0 || parent > static_cast<int32_t>(f->Nodes.size())) {
    Field_Error(field, "no tree node " + std::to_string(parent));
    return 0;
  }
  f->Nodes.push_back({parent, text});
  return static_cast<int32_t>(f->Nodes.size());
}

void Tree_Clear(int32_t field) {
  if (Field_Record* f = Changing(field)) {
    f->Nodes.clear();
    // The selection is a node number, which means nothing once the nodes are gone.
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

// 0 is the answer for a top-level node and also for a number outside the tree.
int32_t Tree_Parent(int32_t field, int32_t node) {
  const Field_Record* f = detail::Find_Field(field);
  if (!f || node < 1 || node > static_cast<int32_t>(f->Nodes.size())) return 0;
  return f->Nodes[static_cast<std::size_t>(node - 1)].Parent;
}

void Tree_Select(int32_t field, int32_t node) {
  Field_Record* f = Changing(field);
  // Node 0 clears the selection. A number outside the tree is ignored and sets no error, unlike
  // Put_Option, which checks against the items and reports it.
  if (f && node >= 0 && node <= static_cast<int32_t>(f->Nodes.size())) f->Option = node;
}

int32_t Tree_Selected(int32_t field) {
  const Field_Record* f = detail::Find_Field(field);
  return f ? f->Option : 0;
}

}  // namespace kit
