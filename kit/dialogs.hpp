// kit/dialogs.hpp
// Our windowing kit: dialogs from resources. A dialog is loaded, shown modal
// (its own nested loop), modeless or semi-modeless (the program's loop serves it, the
// other windows wait), hidden and unloaded; its fields are read and written by id in the
// selected dialog. A field that does not read as asked sets the kit's error state.
//
// A tab field may show on each page a dialog resource of its own (kit/resources.hpp): its
// pages are loaded, shown, hidden and unloaded with the dialog, and are selected by their
// own ids to address their fields (the fields of a dialog fall through to its pages when
// only one page holds the id). Messages of a page's fields carry the page's id as their
// window; Owner_Dialog gives the dialog it belongs to.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"

namespace kit {

bool Load_Dialog(int32_t dialog);
void Unload_Dialog(int32_t dialog);
bool Dialog_Loaded(int32_t dialog);
/// The dialog that the field calls go to; Load_Dialog selects the dialog it loads.
bool Select_Dialog(int32_t dialog);
int32_t Selected_Dialog();
/// The dialog whose tab field shows page `dialog` (through pages of pages); `dialog` itself
/// when it is no tab page.
int32_t Owner_Dialog(int32_t dialog);
/// The title of a loaded dialog (at load, its resource's); set before the dialog is shown,
/// it is the title its window shows.
void Set_Dialog_Title(int32_t dialog, const std::string& title);
std::string Dialog_Title(int32_t dialog);
/// The size that dialog `dialog` takes as its layout lays it out, never larger than the
/// screen, and whether its fields scroll; zeros when it is not loaded.
void Dialog_Size(int32_t dialog, int32_t& width, int32_t& height, bool& scrolls);

/// What the user can change in the loaded dialog `dialog` and its tab pages, as one value:
/// the text, tick and choice of each field that takes input and each cell of its grids,
/// the fields `left_out` apart. A window compares it with what it showed when its file was
/// last read or written, to tell whether it holds edits that are not saved.
std::vector<std::string> Dialog_Contents(int32_t dialog, const std::vector<int32_t>& left_out = {});

enum class Show_Mode { Modal, Modeless, Semi_Modeless };

/// Shows a modeless or semi-modeless dialog (at x, y when given) and returns at once.
bool Show_Dialog(int32_t dialog, Show_Mode mode, int32_t x = -1, int32_t y = -1);
/// Shows `dialog` modal and serves it until it ends: a push button Id_Ok or Id_Cancel,
/// a close request (as Cancel), or `on_message` returning true for a message of the
/// dialog (push buttons, field and tab changes). The messages of other windows that get
/// through meanwhile (expose, resize, timers) go to `on_message` too, but end nothing.
/// Returns how it ended (Dialog_Result).
int32_t Show_Modal(int32_t dialog, const std::function<bool(const Message_Type&)>& on_message = {},
                   int32_t x = -1, int32_t y = -1);
void Hide_Dialog(int32_t dialog);
bool Dialog_Shown(int32_t dialog);

/// How the last modal dialog, box or selector ended: the push button that closed it
/// (Id_Ok 1, Id_Cancel 2, or the program's button), for boxes a Box_Answer.
int32_t Dialog_Result();
void Set_Dialog_Result(int32_t result);

enum class Field_State { Enabled, Disabled, Read_Only, Hidden };
void Set_Field_State(int32_t field, Field_State state);
Field_State Get_Field_State(int32_t field);
/// Colours as 0xRRGGBB; -1 keeps the kit's colour.
void Set_Field_Colour(int32_t field, int32_t foreground, int32_t background);

void Put_Text(int32_t field, const std::string& text);
std::string Get_Text(int32_t field);
void Put_Integer(int32_t field, int64_t value);
/// False with the error state set when the field does not hold an integer or it lies
/// outside the field's range; `value` is then unchanged.
bool Get_Integer(int32_t field, int64_t& value);
bool Get_Integer(int32_t field, int32_t& value);
/// Writes `value` with `format` ("F10.4", "E12.5"; blank: the field's own format).
void Put_Real(int32_t field, double value, const std::string& format = "");
bool Get_Real(int32_t field, double& value);
bool Get_Real(int32_t field, float& value);
/// Range of an integer, spin, track-bar or progress field.
void Set_Range(int32_t field, int32_t min, int32_t max);
void Set_Real_Range(int32_t field, double min, double max);
/// The text of real spinner `r` after `steps` steps (large ones with `large`) from `text`:
/// the value in the field's format, within its range when it has one; a text that is no
/// number steps from the lower bound (or 0).
std::string Stepped_Real_Text(const Field_Resource& r, const std::string& text, int32_t steps, bool large);

void Put_Check(int32_t field, bool checked);
bool Get_Check(int32_t field);
/// Radio buttons of one group: selects `field`, clearing the others of its group.
void Put_Radio(int32_t field);
/// The selected radio button of the group that holds `field`; 0 when none.
int32_t Get_Radio(int32_t field);

/// Choices of a combo, list or tab field; the selection (from 1, 0 none) stays when it
/// is still in range.
void Put_Items(int32_t field, const std::vector<std::string>& items);
std::vector<std::string> Get_Items(int32_t field);
void Put_Option(int32_t field, int32_t choice);
int32_t Get_Option(int32_t field);
/// Page (from 1) of a tab field; the same as Put_Option/Get_Option.
void Put_Tab(int32_t field, int32_t page);
int32_t Get_Tab(int32_t field);
/// Of a tab field whose pages are dialogs: page `page` (from 1) enabled or disabled (the
/// user cannot choose a page that is not enabled; the program can), and the dialog it shows.
void Set_Page_State(int32_t field, int32_t page, Field_State state);
Field_State Get_Page_State(int32_t field, int32_t page);
int32_t Page_Dialog(int32_t field, int32_t page);

/// Icon resource shown in a picture field or push button.
void Put_Picture(int32_t field, const std::string& icon);
/// The picture of a PNG or BMP file shown in a picture field, scaled to fit the field with
/// its proportions kept. False, with the error state set naming the file and the field
/// left as it was, when the file cannot be read or holds neither kind of picture.
bool Put_Picture_File(int32_t field, const std::string& path);
/// The same for a picture made in memory (PNG or BMP bytes, a drawing of the program's own),
/// which no file holds; `name` is what Get_Picture gives.
bool Put_Picture_Bytes(int32_t field, std::vector<uint8_t> bytes, const std::string& name);
/// The icon or the file name that a picture field shows.
std::string Get_Picture(int32_t field);

/// Tree fields: nodes numbered from 1 in the order added; parent 0 is the root.
int32_t Tree_Add(int32_t field, int32_t parent, const std::string& text);
void Tree_Clear(int32_t field);
int32_t Tree_Count(int32_t field);
std::string Tree_Text(int32_t field, int32_t node);
int32_t Tree_Parent(int32_t field, int32_t node);
void Tree_Select(int32_t field, int32_t node);
int32_t Tree_Selected(int32_t field);

}  // namespace kit
