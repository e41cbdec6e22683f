// profile_operations.cpp
// The dialogs of the "Profiles" menu and the transforms of one profile they share with
// the mouse modes.
#include "programs/zorvek/shell/profile_operations.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/selectors.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/plot_limits.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using kit::Field_Kind;
// Runs the dialogs that delete, sort, offset, scale, shift, normalize and focus profiles, and
// builds their resources. Offset and both scalings share one message loop, which collects the
// ticked profiles and hands them to a callback; deletion and sorting loop over Wait_Dialog_Button,
// and the others are modal. Except for deletion and sorting, the outcome comes back in err and
// errmess, and the text counts only when err is true on return. Fields have to be read before
// their dialog is unloaded. Profile slots and grid rows count from 1, the vectors beside them from
// 0.
constexpr char CR = '\r';

std::string Row_Label(int32_t k) { return orvl::Trim_Text(orvl::Fortran_Write("(I4)", k)); }

// PRF and MONO profiles are kept out of the offset and scaling selections: Fill_Selection_Grid
// makes their box read-only and Tick_Selection_Grid passes over them.
bool Locked(Zorvek_Type& z, int32_t k) {
  const std::string kind = orvl::Trim_Text(Slot_Info(z.Store, k).kind);
  return kind == "PRF" || kind == "MONO";
}

// Counts the entries of v that may be visited: npts 500 with 400 stored values gives 400. A
// negative npts is raised to 0 before the cast, which would otherwise turn it into a huge unsigned
// number.
std::size_t Points(const orvl::Diffraction_Pattern_Type& p, const std::vector<float>& v) {
  return std::min(v.size(), static_cast<std::size_t>(std::max(p.npts, 0)));
}

/// xmin..xmax and ymin..ymax from the points; a profile without points gets the empty range.
void Recompute_Range(orvl::Diffraction_Pattern_Type& p) {
  // Starting from inverted extremes lets the first point set both ends without a special case.
  const float huge = std::numeric_limits<float>::max();
  p.xmin = p.ymin = huge;
  p.xmax = p.ymax = -huge;
  for (std::size_t i = 0; i < Points(p, p.x); ++i) {
    p.xmin = std::min(p.xmin, p.x[i]);
    p.xmax = std::max(p.xmax, p.x[i]);
  }
  for (std::size_t i = 0; i < Points(p, p.y); ++i) {
    p.ymin = std::min(p.ymin, p.y[i]);
    p.ymax = std::max(p.ymax, p.y[i]);
  }
}

/// A value field of a scaling dialog.
struct Scale_Fields {
  int32_t dialog, grid, manual;
  // An id of 0 marks an unused entry. The offset dialog has only two values, X and Y, and fills
  // the third place with 0, which Value_Fields_State skips.
  std::array<int32_t, 3> values;  ///< reference, present, new
  // Words put into the refusal texts, as in "No files have been selected for scaling X. Operation
  // cancelled".
  const char* axis;
};
constexpr Scale_Fields Offset_Dialog_Fields{Dialog_Offset_Align, Offset_Grid, Offset_Manual, {Offset_X, Offset_Y, 0},
                                            "offset/align"};
constexpr Scale_Fields Scale_X_Fields{Dialog_Scale_X, Scale_X_Grid, Scale_X_Manual, {1418, 1419, 1420}, "scaling X"};
constexpr Scale_Fields Scale_Y_Fields{Dialog_Scale_Y, Scale_Y_Grid, Scale_Y_Manual, {1413, 1414, 1415}, "scaling Y"};

// In manual mode the callback is not run and the values are not read, so their fields are disabled
// while the box is ticked.
void Value_Fields_State(const Scale_Fields& f, bool manual) {
  for (int32_t v : f.values)
    if (v != 0) kit::Set_Field_State(v, manual ? kit::Field_State::Disabled : kit::Field_State::Enabled);
}

/// The common run of the offset/align and scaling dialogs; `apply` changes the ticked
/// profiles from the value fields and returns a refusal text (blank: done).
template <class Apply>
void Selection_Dialog(Zorvek_Type& z, const Scale_Fields& f, bool& manual, std::vector<int32_t>& sel, bool& err,
                      std::string& errmess, Apply apply) {
  // The results are preset to a cancelled run, so a dialog that fails to load, Cancel and a close
  // request need no handling of their own.
  err = true;
  errmess = "Cancelled";
  manual = true;
  if (!kit::Load_Dialog(f.dialog)) return;
  Fill_Selection_Grid(z, f.grid, true);
  kit::Put_Check(f.manual, true);
  Value_Fields_State(f, true);
  kit::Show_Dialog(f.dialog, kit::Show_Mode::Semi_Modeless);
  // Changes of the manual box reach the loop only as field-change messages. The reporting is
  // switched off again after the loop, on the one path that leaves it.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Expose) {
      Plot_Restore_Bitmap(z);
      continue;
    }
    // Messages of other windows are dropped here; only the repaint above is served whatever its
    // window.
    if (m.Window != f.dialog) continue;
    kit::Select_Dialog(f.dialog);
    if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == f.manual) {
      manual = kit::Get_Check(f.manual);
      Value_Fields_State(f, manual);
      continue;
    }
    const bool closing = m.Kind == kit::Message_Kind::Close_Request;
    if (!closing && m.Kind != kit::Message_Kind::Push_Button) continue;
    // A close request is tested first, because m.Value is a button id only for a push button.
    if (closing || m.Value == kit::Id_Cancel) break;
    if (m.Value == Select_All_Button || m.Value == Deselect_All_Button) {
      Tick_Selection_Grid(z, f.grid, m.Value == Select_All_Button, true);
      continue;
    }
    if (m.Value != kit::Id_Ok) continue;
    // Cleared for now; an empty selection or a refusal by the callback sets it again. In manual
    // mode nothing is applied here: the caller gets manual, sel and err false, while errmess keeps
    // its preset text.
    err = false;
    manual = kit::Get_Check(f.manual);
    const int32_t n = z.Store.N_Profiles;
    // One entry per loaded profile, 1 for ticked and 0 for not: ticks on rows 1 and 3 of 3 give 1,
    // 0, 1. The caller receives this vector as well.
    sel.assign(static_cast<std::size_t>(n), 0);
    for (int32_t k = 1; k <= n; ++k) sel[static_cast<std::size_t>(k - 1)] = kit::Get_Cell_Check(f.grid, 3, k) ? 1 : 0;
    // At least one tick is required in manual mode too.
    if (std::none_of(sel.begin(), sel.end(), [](int32_t s) { return s == 1; })) {
      err = true;
      errmess = std::string("No files have been selected for ") + f.axis + ". Operation cancelled";
    } else if (!manual) {
      // The callback reads the value fields, so it has to run while the dialog is still loaded. An
      // empty text means the profiles were changed.
      errmess = apply(sel);
      err = !errmess.empty();
    }
    // OK ends the dialog even after a refusal; the reason travels back in errmess, and the user
    // has to open the dialog again.
    break;
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  kit::Select_Dialog(f.dialog);
  kit::Unload_Dialog(f.dialog);
}

/// Reads r, p, q of a scaling dialog into the map s x + c that keeps r and takes p to q.
std::string Scale_Map(const Scale_Fields& f, float& s, float& c) {
  float r = 0.0f, p = 0.0f, q = 0.0f;
  // All three fields must give a number; s and c are left untouched on either refusal.
  if (!kit::Get_Real(f.values[0], r) || !kit::Get_Real(f.values[1], p) || !kit::Get_Real(f.values[2], q))
    return std::string("Wrong values for ") + f.axis + ". Operation cancelled";
  // A present value at the reference maps nothing onto the new value: no factor exists.
  if (p == r) return std::string("Present value equal to the reference for ") + f.axis + ". Operation cancelled";
  // With reference 10, present 20 and new 30 the factor is 20 / 10 = 2 and the constant 10 * (20 -
  // 30) / 10 = -10. Then 10 maps to 2 * 10 - 10 = 10, and 20 maps to 30.
  s = (q - r) / (p - r);
  c = r * (p - q) / (p - r);
  return {};
}

template <class Each>
void For_Selected(Zorvek_Type& z, const std::vector<int32_t>& sel, Each each) {
  // Bounded by the profile count and by the length of sel, so a selection shorter than the store
  // leaves the remaining profiles alone.
  for (int32_t k = 1; k <= z.Store.N_Profiles && static_cast<std::size_t>(k) <= sel.size(); ++k)
    if (sel[static_cast<std::size_t>(k - 1)] == 1) each(k);
}

}  // namespace

// Blocks until a button of this dialog is pushed and returns its id. A close request comes back as
// Id_Cancel, so callers handle both alike. The dialog is selected before returning, which lets the
// caller read its fields directly.
int32_t Wait_Dialog_Button(Zorvek_Type& z, int32_t dialog) {
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Expose) {
      Plot_Restore_Bitmap(z);
      continue;
    }
    if (m.Window != dialog) continue;
    kit::Select_Dialog(dialog);
    if (m.Kind == kit::Message_Kind::Close_Request) return kit::Id_Cancel;
    if (m.Kind == kit::Message_Kind::Push_Button) return m.Value;
  }
}

// Writes name, kind and an empty tick into columns 1 to 3. Selection_Dialog reads the tick back
// from column 3, so this order and the column list in the resources have to change together.
void Fill_Selection_Grid(Zorvek_Type& z, int32_t grid, bool lock) {
  const int32_t n = z.Store.N_Profiles;
  kit::Set_Grid_Rows(grid, n);  // one row per loaded profile, however many
  for (int32_t k = 1; k <= n; ++k) {
    kit::Set_Row_Label(grid, k, Row_Label(k));
    kit::Put_Cell_Text(grid, 1, k, orvl::Trim_Text(Slot_Info(z.Store, k).file_name));
    kit::Put_Cell_Text(grid, 2, k, orvl::Trim_Text(Slot_Info(z.Store, k).kind));
    kit::Put_Cell_Check(grid, 3, k, false);
    if (lock && Locked(z, k)) kit::Set_Cell_State(grid, 3, k, kit::Field_State::Read_Only);
  }
}

// With lock, Select all leaves PRF and MONO rows unticked, in step with the boxes the user cannot
// change.
void Tick_Selection_Grid(Zorvek_Type& z, int32_t grid, bool tick, bool lock) {
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k)
    if (!(lock && Locked(z, k))) kit::Put_Cell_Check(grid, 3, k, tick);
}

// Moves a whole profile: points, stored limits and excluded regions. The limits take the same
// offset, so no new scan of the points is needed.
void Offset_Profile(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info, float dx, float dy) {
  for (float& x : pat.x) x += dx;
  for (float& y : pat.y) y += dy;
  pat.xmin += dx;
  pat.xmax += dx;
  pat.ymin += dy;
  pat.ymax += dy;
  // Excluded regions are intervals on x and follow dx only. Clamping the count keeps the index
  // within Max_Excluded entries even if the stored count is negative or too large.
  for (int32_t j = 0; j < std::clamp(info.n_excluded, 0, Max_Excluded); ++j) {
    info.excl_min[static_cast<std::size_t>(j)] += dx;
    info.excl_max[static_cast<std::size_t>(j)] += dx;
  }
}

// Applies x -> s x + c, as worked out by Scale_Map, to the points, the limits and the excluded
// regions, so that each region still covers the same points.
void Scale_Profile_X(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info, float s, float c) {
  for (std::size_t i = 0; i < Points(pat, pat.x); ++i) pat.x[i] = s * pat.x[i] + c;
  pat.xmin = s * pat.xmin + c;
  pat.xmax = s * pat.xmax + c;
  for (int32_t j = 0; j < std::clamp(info.n_excluded, 0, Max_Excluded); ++j) {
    float& lo = info.excl_min[static_cast<std::size_t>(j)];
    float& hi = info.excl_max[static_cast<std::size_t>(j)];
    lo = s * lo + c;
    hi = s * hi + c;
  }
}

// Needs no Profile_Info_Type, unlike the x version, since the excluded regions lie along x.
void Scale_Profile_Y(orvl::Diffraction_Pattern_Type& pat, float s, float c) {
  for (std::size_t i = 0; i < Points(pat, pat.y); ++i) pat.y[i] = s * pat.y[i] + c;
  pat.ymin = s * pat.ymin + c;
  pat.ymax = s * pat.ymax + c;
}

void Delete_Profiles_Dialog(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  // With no profile loaded, or when the dialog cannot be loaded, the call returns without a
  // message.
  if (s.N_Profiles < 1 || !kit::Load_Dialog(Dialog_Delete_Profiles)) return;
  // The count is fixed for the whole dialog: rows, ticks and the final compaction all use this n,
  // and N_Profiles changes only just before the loop is left.
  const int32_t n = s.N_Profiles;
  kit::Set_Grid_Rows(Delete_Grid, n);
  for (int32_t k = 1; k <= n; ++k) {
    kit::Set_Row_Label(Delete_Grid, k, Row_Label(k));
    kit::Put_Cell_Text(Delete_Grid, 1, k, orvl::Trim_Text(Slot_Info(s, k).file_name));
    kit::Put_Cell_Check(Delete_Grid, 2, k, false);
    kit::Put_Cell_Text(Delete_Grid, 3, k, orvl::Trim_Text(Slot_Info(s, k).kind));
    kit::Put_Cell_Text(Delete_Grid, 4, k, orvl::Trim_Text(Slot_Pattern(s, k).scat_var));
    kit::Put_Cell_Text(Delete_Grid, 5, k, orvl::Trim_Text(Slot_Pattern(s, k).title));
  }
  kit::Show_Dialog(Dialog_Delete_Profiles, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    const int32_t button = Wait_Dialog_Button(z, Dialog_Delete_Profiles);
    if (button == kit::Id_Cancel) break;
    if (button == Delete_Select_All || button == Delete_Deselect_All) {
      for (int32_t k = 1; k <= n; ++k) kit::Put_Cell_Check(Delete_Grid, 2, k, button == Delete_Select_All);
      continue;
    }
    if (button != kit::Id_Ok) continue;
    std::vector<bool> del(static_cast<std::size_t>(n));
    std::string names;
    int32_t count = 0;
    // The single = in the condition stores the tick in del and tests it in one step. The names are
    // gathered at the same time for the warning.
    for (int32_t k = 1; k <= n; ++k)
      if ((del[static_cast<std::size_t>(k - 1)] = kit::Get_Cell_Check(Delete_Grid, 2, k))) {
        ++count;
        names += orvl::Trim_Text(Slot_Info(s, k).file_name) + CR;
      }
    // OK without a tick closes the dialog and changes nothing.
    if (count == 0) break;
    if (kit::Message_Box(kit::Box_Buttons::Ok_Cancel, kit::Box_Icon::Exclamation,
                         std::string("The following profiles will be delete:") + CR + CR + names + CR + "Are you sure?",
                         "Warning") != kit::Box_Answer::Ok) {
      // Declining the warning returns to the dialog with the ticks still set, so the choice can be
      // corrected.
      kit::Select_Dialog(Dialog_Delete_Profiles);
      continue;
    }
    // Deleting everything clears the store as a whole and then sets the mode again. The compaction
    // below therefore has at least one profile to keep.
    if (count == n) {
      Clear_All_Profiles(z);
      Set_Mode_calculation(z);
      break;
    }
    // The ticked profiles move to the end, the others keeping their order.
    for (int32_t pass = 0; pass < n; ++pass)
      for (int32_t i = 1; i < n; ++i)
        if (del[static_cast<std::size_t>(i - 1)] && !del[static_cast<std::size_t>(i)]) {
          // Pattern, info and tick have to be swapped together, or a profile would end up with the
          // data of another. With 1 and 3 of four ticked, the first pass turns 1 2 3 4 into 2 1 4
          // 3 and the second into 2 4 1 3: the kept 2 and 4 stay in order.
          Swap_Profile_Pattern(Slot_Pattern(s, i), Slot_Pattern(s, i + 1));
          Swap_Profile_Info(Slot_Info(s, i), Slot_Info(s, i + 1));
          // Elements of vector<bool> are proxy objects rather than bool references, so the static
          // swap of the class is used in place of std::swap.
          std::vector<bool>::swap(del[static_cast<std::size_t>(i - 1)], del[static_cast<std::size_t>(i)]);
        }
    // The ticked profiles now fill the last count slots: with n 4 and count 2 these are 3 and 4.
    // They are cleared before the lower count takes them out of use.
    for (int32_t k = n - count + 1; k <= n; ++k) {
      Clear_Profile_Pattern(Slot_Pattern(s, k));
      Clear_Profile_Info(Slot_Info(s, k));
    }
    s.N_Profiles = n - count;
    break;
  }
  kit::Select_Dialog(Dialog_Delete_Profiles);
  kit::Unload_Dialog(Dialog_Delete_Profiles);
}

// Expects custom to hold at least N_Profiles values, entry k - 1 belonging to row k. It selects
// the dialog itself, because it also runs again after each sort.
void Fill_Sort_Grid(Zorvek_Type& z, const std::vector<float>& custom) {
  Profile_Store_Type& s = z.Store;
  kit::Select_Dialog(Dialog_Sort_Profiles);
  kit::Set_Grid_Rows(Sort_Grid, s.N_Profiles);
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    kit::Set_Row_Label(Sort_Grid, k, Row_Label(k));
    kit::Put_Cell_Text(Sort_Grid, 1, k, orvl::Trim_Text(Slot_Info(s, k).file_name));
    kit::Put_Cell_Text(Sort_Grid, 2, k, orvl::Trim_Text(Slot_Pattern(s, k).title));
    kit::Put_Cell_Real(Sort_Grid, 3, k, Slot_Pattern(s, k).tsamp);
    kit::Put_Cell_Real(Sort_Grid, 4, k, custom[static_cast<std::size_t>(k - 1)]);
  }
}

void Sort_Profiles_Dialog(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  if (!kit::Load_Dialog(Dialog_Sort_Profiles)) return;
  // Default custom keys are the present positions 1, 2, 3 and so on, so only the rows to be moved
  // need a new number. The lambda reads N_Profiles at each call.
  const auto keys_1_to_n = [&s] {
    std::vector<float> c(static_cast<std::size_t>(s.N_Profiles));
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<float>(i + 1);
    return c;
  };
  Fill_Sort_Grid(z, keys_1_to_n());
  // The sort below reads only the temperature or the custom column, so these two choices cannot be
  // picked.
  kit::Set_Field_State(Sort_By_Filename, kit::Field_State::Disabled);
  kit::Set_Field_State(Sort_By_Title, kit::Field_State::Disabled);
  kit::Put_Radio(Sort_By_Temperature);
  kit::Put_Radio(Sort_Ascending);
  kit::Show_Dialog(Dialog_Sort_Profiles, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    const int32_t button = Wait_Dialog_Button(z, Dialog_Sort_Profiles);
    // Both ways out keep the order reached so far, since each Apply has already sorted the store.
    if (button == kit::Id_Ok || button == kit::Id_Cancel) break;
    if (button != Sort_Apply) continue;
    const bool custom = kit::Get_Radio(Sort_By_Custom) == Sort_By_Custom;
    const bool ascending = kit::Get_Radio(Sort_Ascending) == Sort_Ascending;
    std::vector<float> keys(static_cast<std::size_t>(s.N_Profiles));
    // Keys come from the grid and not from the store, so custom values typed by the user count.
    // Column 3 holds the temperature and column 4 the custom key.
    for (int32_t k = 1; k <= s.N_Profiles; ++k) {
      double v = 0.0;
      kit::Get_Cell_Real(Sort_Grid, custom ? 4 : 3, k, v);
      keys[static_cast<std::size_t>(k - 1)] = static_cast<float>(v);
    }
    // The order is passed as 1 for ascending and 2 for descending.
    Sort_Profiles(s, ascending ? 1 : 2, keys);
    // The rows are written again in their new order and the custom column restarts at 1 to n, so
    // typed keys last for one Apply only.
    Fill_Sort_Grid(z, keys_1_to_n());
    Plot_Draw_Mode(z);
  }
  kit::Select_Dialog(Dialog_Sort_Profiles);
  kit::Unload_Dialog(Dialog_Sort_Profiles);
}

// Supplies the shared loop with a callback that reads both offsets before it moves anything. An
// unreadable number thus leaves all profiles as they were.
void Offset_Align_Dialog(Zorvek_Type& z, bool& manual, std::vector<int32_t>& sel, bool& err, std::string& errmess) {
  Selection_Dialog(z, Offset_Dialog_Fields, manual, sel, err, errmess, [&z](const std::vector<int32_t>& chosen) {
    float dx = 0.0f, dy = 0.0f;
    if (!kit::Get_Real(Offset_X, dx) || !kit::Get_Real(Offset_Y, dy))
      return std::string("Wrong values for offset/align. Operation cancelled");
    For_Selected(z, chosen, [&](int32_t k) { Offset_Profile(Slot_Pattern(z.Store, k), Slot_Info(z.Store, k), dx, dy); });
    return std::string();
  });
}

void Scale_X_Dialog(Zorvek_Type& z, bool& manual, std::vector<int32_t>& sel, bool& err, std::string& errmess) {
  Selection_Dialog(z, Scale_X_Fields, manual, sel, err, errmess, [&z](const std::vector<int32_t>& chosen) {
    float s = 1.0f, c = 0.0f;
    // The map is computed once, before the first profile is touched, so a refusal changes none of
    // them and all ticked profiles get the same factor and constant.
    const std::string refused = Scale_Map(Scale_X_Fields, s, c);
    if (refused.empty())
      For_Selected(z, chosen, [&](int32_t k) { Scale_Profile_X(Slot_Pattern(z.Store, k), Slot_Info(z.Store, k), s, c); });
    return refused;
  });
}

// Works like the x version, with the fields and the map of the y axis. Only the pattern is
// changed.
void Scale_Y_Dialog(Zorvek_Type& z, bool& manual, std::vector<int32_t>& sel, bool& err, std::string& errmess) {
  Selection_Dialog(z, Scale_Y_Fields, manual, sel, err, errmess, [&z](const std::vector<int32_t>& chosen) {
    float s = 1.0f, c = 0.0f;
    const std::string refused = Scale_Map(Scale_Y_Fields, s, c);
    if (refused.empty()) For_Selected(z, chosen, [&](int32_t k) { Scale_Profile_Y(Slot_Pattern(z.Store, k), s, c); });
    return refused;
  });
}

// Staggers the profiles: profile k is displaced by k - 1 times the shift, so the first stays in
// place. All loaded profiles take part, without a selection.
void Shift_Profiles_Dialog(Zorvek_Type& z, bool& err, std::string& errmess) {
  err = true;
  Plot_State_Type& p = z.Plot;
  if (z.Store.PRF_In_Main) {
    errmess = "Profile PRF in memory. Operation not permitted";
    return;
  }
  errmess = "Cancelled";
  if (!kit::Load_Dialog(Dialog_Shift_Profiles)) return;
  // Both pairs start with the shift now in force. Only the "New" fields are read back; the "Last"
  // ones show the user what is applied already.
  for (int32_t f : {Shift_X_New, Shift_X_Last}) kit::Put_Real(f, p.ShiftX);
  for (int32_t f : {Shift_Y_New, Shift_Y_Last}) kit::Put_Real(f, p.ShiftY);
  const int32_t result = kit::Show_Modal(Dialog_Shift_Profiles);
  kit::Select_Dialog(Dialog_Shift_Profiles);
  float X = 0.0f, Y = 0.0f;
  // Read before the unload, but judged only after the test for OK, so a bad number in a cancelled
  // dialog is not reported as an error.
  const bool read = kit::Get_Real(Shift_X_New, X) && kit::Get_Real(Shift_Y_New, Y);
  kit::Unload_Dialog(Dialog_Shift_Profiles);
  if (result != kit::Id_Ok) return;
  if (!read) {
    errmess = "Wrong values of the shift. Operation cancelled";
    return;
  }
  // The profiles already carry the former shift, so only the difference is added. Going from 100
  // to 150 in y gives dY 50: profile 3 moves by 2 * 50 = 100, from a total of 200 to 300.
  const float dX = X - p.ShiftX, dY = Y - p.ShiftY;
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) {
    orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(z.Store, k);
    const float f = static_cast<float>(k - 1);
    Offset_Profile(pat, Slot_Info(z.Store, k), f * dX, f * dY);
    // Takes the limits from the moved points, in place of the limits that Offset_Profile carried
    // along.
    Recompute_Range(pat);
  }
  // Stored only once all profiles have moved; the next run takes its difference from these values.
  p.ShiftX = X;
  p.ShiftY = Y;
  err = false;
}

// Scales the y values of each profile to a common monitor. It is refused with a PRF in memory,
// with non-uniform profiles, or when a monitor is below 1.
void Normalize_Monitor_Dialog(Zorvek_Type& z, bool& err, std::string& errmess) {
  err = true;
  Profile_Store_Type& s = z.Store;
  if (s.PRF_In_Main) {
    errmess = "Profile PRF in memory. Operation not permitted";
    return;
  }
  if (!s.Uniform_Profiles) {
    errmess = "Normalization impossible: non-uniform profiles";
    return;
  }
  double sum = 0.0;
  // All monitors are checked before the dialog opens, so that no profile is scaled when a later
  // one would be refused. The check also keeps zero out of the division further down.
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    if (Slot_Pattern(s, k).monitor < 1.0f) {
      errmess = "Normalization impossible: some profile has no valid monitor";
      return;
    }
    sum += Slot_Pattern(s, k).monitor;
  }
  // An empty store gives 1, which avoids a division by zero.
  const float average = std::max(1.0f, s.N_Profiles > 0 ? static_cast<float>(sum / s.N_Profiles) : 1.0f);
  errmess = "Cancelled";
  if (!kit::Load_Dialog(Dialog_Normalize)) return;
  kit::Put_Real(Normalize_Average, average);
  kit::Put_Real(Normalize_Monitor, average);
  const int32_t result = kit::Show_Modal(Dialog_Normalize);
  kit::Select_Dialog(Dialog_Normalize);
  float m = 0.0f;
  // An unreadable entry becomes 0, which the test after OK replaces by the average, as it does
  // with any number below 1.
  if (!kit::Get_Real(Normalize_Monitor, m)) m = 0.0f;
  kit::Unload_Dialog(Dialog_Normalize);
  if (result != kit::Id_Ok) return;
  if (m < 1.0f) m = average;
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(s, k);
    // With monitors 1000 and 3000 and the average 2000 as target, the factors are 2 and about
    // 0.667.
    const float factor = m / pat.monitor;
    for (std::size_t i = 0; i < Points(pat, pat.y); ++i) pat.y[i] *= factor;
    // Only y has changed, but Recompute_Range rebuilds both ranges. The x limits are saved and put
    // back, so that they stay exactly as they were.
    const float xmin = pat.xmin, xmax = pat.xmax;
    Recompute_Range(pat);
    pat.xmin = xmin;
    pat.xmax = xmax;
  }
  err = false;
}

// Sets the limits of the plot window from four typed numbers. It only stores them; the drawing is
// left to the caller.
void Focus_Dialog(Zorvek_Type& z, bool& err, std::string& errmess) {
  err = true;
  errmess = "Cancelled";
  Plot_Limits_Type& l = z.Limits;
  if (!kit::Load_Dialog(Dialog_Focus)) return;
  kit::Put_Real(Focus_Xmin, l.XminPlot);
  kit::Put_Real(Focus_Xmax, l.XmaxPlot);
  kit::Put_Real(Focus_Ymin, l.YminPlot);
  kit::Put_Real(Focus_Ymax, l.YmaxPlot);
  const int32_t result = kit::Show_Modal(Dialog_Focus);
  kit::Select_Dialog(Dialog_Focus);
  // Read in double precision, so that a number too large for a float still arrives intact at the
  // range check below.
  std::array<double, 4> v{};
  const bool read = kit::Get_Real(Focus_Xmin, v[0]) && kit::Get_Real(Focus_Xmax, v[1]) &&
                    kit::Get_Real(Focus_Ymin, v[2]) && kit::Get_Real(Focus_Ymax, v[3]);
  kit::Unload_Dialog(Dialog_Focus);
  if (result != kit::Id_Ok) return;
  // Written as "not greater" so that equal limits, reversed limits and a NaN are all refused.
  if (!read || !(v[1] > v[0]) || !(v[3] > v[2])) {
    errmess = "Wrong limits of the plot window. Operation cancelled";
    return;
  }
  // A range beyond single precision, or too narrow for its numbers, leaves the axes
  // without labels or with labels that run together.
  for (const auto& [axis, lo, hi] : {std::tuple{"X", v[0], v[1]}, std::tuple{"Y", v[2], v[3]}}) {
    if (Axis_Range_Drawable(lo, hi)) continue;
    errmess = std::string("Wrong limits of the plot window: the ") + axis +
              " axis cannot show that range (too narrow for its numbers, or beyond 3.4E+38). Operation cancelled";
    return;
  }
  // Narrowed to float only after both axes have passed, so a refusal leaves the former window
  // complete.
  l.XminPlot = static_cast<float>(v[0]);
  l.XmaxPlot = static_cast<float>(v[1]);
  l.YminPlot = static_cast<float>(v[2]);
  l.YmaxPlot = static_cast<float>(v[3]);
  err = false;
}

// Describes the seven dialogs in code, with small lambdas for the repeated kinds of field. Ids and
// column positions are the link to the functions above: a field that is moved or renumbered here
// has to change there too.
std::vector<kit::Dialog_Resource> Profile_Operation_Dialog_Resources() {
  const auto grid = [](int32_t id, std::vector<kit::Grid_Column_Resource> columns) {
    kit::Field_Resource g = kit::Field(id, Field_Kind::Grid);
    g.Columns = std::move(columns);
    return g;
  };
  const auto text = [](const char* label, int32_t width) {
    kit::Grid_Column_Resource c = kit::Column(label, kit::Cell_Kind::Text);
    c.Width = width;
    return c;
  };
  const auto check = [](const char* label) {
    kit::Grid_Column_Resource c = kit::Column(label, kit::Cell_Kind::Check);
    c.Width = 4;
    return c;
  };
  const auto real = [](int32_t id, const char* caption, const char* format) {
    kit::Field_Resource f = kit::Field(id, Field_Kind::Real, caption);
    f.Format = format;
    return f;
  };
  // Appends the buttons in the order of the list, after the fields already present.
  const auto buttons = [](kit::Dialog_Resource& d, std::vector<std::pair<int32_t, const char*>> list) {
    for (const auto& [id, caption] : list) d.Fields.push_back(kit::Field(id, Field_Kind::Push_Button, caption));
  };
  std::vector<kit::Dialog_Resource> out;
  kit::Dialog_Resource del{Dialog_Delete_Profiles, "Delete profiles", 640, 440, {}};
  del.Fields.push_back(kit::Field(1001, Field_Kind::Group_Box, "Select profiles to delete"));
  // The tick is column 2 here, not 3 as in the selection grids, and Delete_Profiles_Dialog fills
  // and reads the columns by these positions.
  del.Fields.push_back(kit::Inside(1001, grid(Delete_Grid, {text("Filename", 30), check("Del"), text("Type", 8),
                                                            text("Scat Var", 10), text("Title", 40)})));
  buttons(del, {{Delete_Select_All, "Select all"}, {Delete_Deselect_All, "Deselect all"}, {kit::Id_Ok, "OK"},
                {kit::Id_Cancel, "Cancel"}});
  out.push_back(del);

  kit::Dialog_Resource sort{Dialog_Sort_Profiles, "Sorting profiles", 640, 460, {}};
  kit::Grid_Column_Resource temp = kit::Column("Temp", kit::Cell_Kind::Real, "F10.2");
  kit::Grid_Column_Resource key = kit::Column("Custom", kit::Cell_Kind::Real, "F10.2");
  // "Temp" and "Custom" have to stay columns 3 and 4, where Sort_Profiles_Dialog reads its keys.
  sort.Fields.push_back(grid(Sort_Grid, {text("Filename", 30), text("Title", 30), temp, key}));
  sort.Fields.push_back(kit::Field(1002, Field_Kind::Group_Box, "Sorting by"));
  for (const auto& [id, caption] : {std::pair{Sort_By_Filename, "Filename"}, std::pair{Sort_By_Title, "Title"},
                                    std::pair{Sort_By_Temperature, "Temperature"}, std::pair{Sort_By_Custom, "Custom field"}}) {
    sort.Fields.push_back(kit::Inside(1002, kit::Field(id, Field_Kind::Radio, caption)));
    // Sort key and direction belong to different radio groups, 1 and 2, so that picking one does
    // not clear the other.
    sort.Fields.back().Group = 1;
  }
  sort.Fields.push_back(kit::Field(1003, Field_Kind::Group_Box, "Order"));
  for (const auto& [id, caption] : {std::pair{Sort_Ascending, "Ascending"}, std::pair{Sort_Descending, "Descending"}}) {
    sort.Fields.push_back(kit::Inside(1003, kit::Field(id, Field_Kind::Radio, caption)));
    sort.Fields.back().Group = 2;
  }
  // "Return" carries Id_Ok, which ends the sort dialog without a further sort.
  buttons(sort, {{Sort_Apply, "Apply"}, {kit::Id_Ok, "Return"}});
  out.push_back(sort);

  // Common layout of the three dialogs run by Selection_Dialog: the grid with its tick in column
  // 3, the value fields, the manual box and the four buttons.
  const auto selection = [&](int32_t id, const char* title, int32_t g, const char* group, const char* note,
                             std::vector<kit::Field_Resource> values, int32_t manual, const char* manual_text) {
    kit::Dialog_Resource d{id, title, 560, 460, {}};
    d.Fields.push_back(kit::Field(1001, Field_Kind::Group_Box, group));
    d.Fields.push_back(kit::Inside(1001, grid(g, {text("Filename", 30), text("Type", 8), check("Sel")})));
    // The label is added only when there is a note to show.
    if (note[0] != '\0') d.Fields.push_back(kit::Inside(1001, kit::Field(1004, Field_Kind::Label, note)));
    for (kit::Field_Resource& v : values) d.Fields.push_back(v);
    d.Fields.push_back(kit::Field(manual, Field_Kind::Check, manual_text));
    buttons(d, {{Select_All_Button, "Select all"}, {Deselect_All_Button, "Deselect all"}, {kit::Id_Ok, "OK"},
                {kit::Id_Cancel, "Cancel"}});
    return d;
  };
  out.push_back(selection(Dialog_Offset_Align, "Offset/Align profiles", Offset_Grid, "Select profiles to offset/align",
                          "", {real(Offset_X, "Offset X", "F12.4"), real(Offset_Y, "Offset Y", "F12.1")}, Offset_Manual,
                          "Align manually from graphic"));
  // The ids 1418, 1419 and 1420 have to match Scale_X_Fields in the order reference, present, new,
  // because Scale_Map picks them by position. The y dialog is tied to Scale_Y_Fields in the same
  // way.
  out.push_back(selection(Dialog_Scale_X, "Scaling X profiles", Scale_X_Grid, "Select profiles to scaling X axe",
                          "PRF type profiles can't be selected",
                          {real(1418, "X reference (fixe) :", "F12.1"), real(1419, "Present X value :", "F12.1"),
                           real(1420, "New X value :", "F12.1")},
                          Scale_X_Manual, "Scaling X manually from graphic"));
  out.push_back(selection(Dialog_Scale_Y, "Scaling Y profiles", Scale_Y_Grid, "Select profiles to scaling Y axe",
                          "PRF type profiles can't be selected",
                          {real(1413, "Y reference (fixe) :", "F12.1"), real(1414, "Present Y value :", "F12.1"),
                           real(1415, "New Y value :", "F12.1")},
                          Scale_Y_Manual, "Scaling Y manually from graphic"));

  kit::Dialog_Resource shift{Dialog_Shift_Profiles, "Shift profiles", 380, 220, {}};
  shift.Fields.push_back(real(Shift_X_New, "Shift X :", "F12.4"));
  shift.Fields.push_back(real(Shift_Y_New, "Shift Y :", "F12.4"));
  shift.Fields.push_back(real(Shift_X_Last, "Last value X :", "F12.4"));
  shift.Fields.push_back(real(Shift_Y_Last, "Last value Y :", "F12.4"));
  buttons(shift, {{kit::Id_Ok, "OK"}, {kit::Id_Cancel, "Cancel"}});
  out.push_back(shift);

  kit::Dialog_Resource norm{Dialog_Normalize, "Normalize Profiles (Same Monitor)", 380, 180, {}};
  // The average is there for information; Normalize_Monitor_Dialog reads back only the field below
  // it.
  norm.Fields.push_back(real(Normalize_Average, "Average Monitor:", "F14.2"));
  norm.Fields.push_back(real(Normalize_Monitor, "Normalization Monitor:", "F14.2"));
  buttons(norm, {{kit::Id_Ok, "OK"}, {kit::Id_Cancel, "Cancel"}});
  out.push_back(norm);

  // Titled with what it does: Plot > Axis Limits... and Profiles > Focus Profile open it.
  kit::Dialog_Resource focus{Dialog_Focus, "Focus 2D-plot between exact values of (x,y)", 380, 240, {}};
  focus.Fields.push_back(real(Focus_Xmin, "Xmin =", "F12.4"));
  focus.Fields.push_back(real(Focus_Xmax, "Xmax =", "F12.4"));
  focus.Fields.push_back(real(Focus_Ymin, "Ymin", "F12.2"));
  focus.Fields.push_back(real(Focus_Ymax, "Ymax", "F12.2"));
  buttons(focus, {{kit::Id_Ok, "OK"}, {kit::Id_Cancel, "Cancel"}});
  out.push_back(focus);
  return out;
}

}  // namespace zv
