// mouse_behavior.hpp
// The mouse modes of the main window: the ordinary pointer (coordinates, zoom band,
// spectral-line cursors, clicks of the calculation tools, pointed patterns), the drawing
// of an excluded region, the peak and background edits at the pointer, the drag of the
// view and the scaling and shifting of chosen profiles, and the search of the reflection
// marks under the pointer with their highlight and label box.
//
// Pointer positions come from the kit in graphics units of the window (0 to 1 across its
// drawing area, upwards) and are kept so; user units are those of the picture drawn last.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/graphics.hpp"
#include "kit/messages.hpp"

namespace zv {

struct Zorvek_Type;

/// Most reflections listed under the pointer by one search.
inline constexpr int32_t Max_Pointed = 28;

/// One search of reflection marks under the pointer and what it showed last.
struct Refl_Search_Type {
  std::array<int32_t, Max_Pointed> list{};      ///< indices from 1, ascending; 0 beyond the count
  int32_t count = 0;
  std::array<int32_t, Max_Pointed> previous{};  ///< the list of the previous search
  bool previous_non_empty = false;
  std::array<std::string, Max_Pointed> labels;  ///< texts of the label box, 80 each
};

/// The ordinary pointer of the main window.
struct Root_Mouse_Type {
  int32_t band_state = 0;  ///< 0 idle, 1 a left press is in progress
  double start_x = 0.0, start_y = 0.0, end_x = 0.0, end_y = 0.0;
  bool pointer_inside = false;
  std::string x_text, y_text, n_text, pointed_text;
};

/// The band of an excluded region being drawn.
struct Excl_Mouse_Type {
  int32_t band_state = 0;
  double left = 0.0, right = 0.0;  ///< graphics x of the band's edges
  float press_y = 0.0f;            ///< pointer ordinate at the press, user units
};

struct Drag_Mouse_Type {
  bool dragging = false;
  float prev_x = 0.0f, prev_y = 0.0f;
};

/// The scaling of abscissae or intensities by a drawn arrow.
struct Scale_Mouse_Type {
  bool pointer_inside = false;
  int32_t held = 0;
  bool ref_chosen = false;
  double ref_x = 0.0, ref_y = 0.0, end_x = 0.0, end_y = 0.0;  ///< user units of the picture drawn last
  float prev_end = 0.0f;
  bool ref_positive = false;
};

struct Offset_Mouse_Type {
  bool pointer_inside = false;
  int32_t held = 0;
  double start_x = 0.0, start_y = 0.0, end_x = 0.0, end_y = 0.0;
};

/// Every mouse mode's state, kept between messages for the run.
struct Mouse_State_Type {
  Root_Mouse_Type Root;
  Excl_Mouse_Type Excl;
  Drag_Mouse_Type Drag;
  Scale_Mouse_Type Scale_X, Scale_Y;
  Offset_Mouse_Type Offset;
  Refl_Search_Type PRF_Search, HKLGen_Search;
};

// ---- Shared by the modes ----

/// Drawing in user units of the picture drawn last, within the plot frame.
void Frame_Units(const Zorvek_Type& z);
/// The pointer (graphics units) in user units of the picture drawn last.
kit::Point_Type Pointer_User(const Zorvek_Type& z, double gx, double gy);
/// A point in user units of the picture drawn last, in graphics units.
kit::Point_Type User_Pointer(const Zorvek_Type& z, double x, double y);
/// The point lies within the limits of the picture drawn last, bounds included.
bool Inside_Frame(const Zorvek_Type& z, const kit::Point_Type& p);
/// Status fields 3 and 4: " X= " and " Y= " of the point, or blank.
void Show_Pointer_XY(const kit::Point_Type& p, bool inside);

// ---- The ordinary pointer ----

/// Handler of the main window's pointer messages in modes "single", "multi", "multi_log"
/// with no move mode, and always in mode "calculation".
void MouseMovement_WinRoot(Zorvek_Type& z, const kit::Message_Type& m);
/// 2theta at which lambda2 diffracts from the planes that diffract lambda1 at `tth`.
float Line_Two_Theta(float tth, float lambda1, float lambda2);
/// Fitting range and fit peaks by clicks: the lower end, the upper end, then peaks.
void Select_Fit_Range_Peak(Zorvek_Type& z, float x, float y, bool add, bool remove, bool tof);
/// Appends the reflections `list` (indices from 1 of the PRF profile) to the clipboard dialog.
void Log_Pointed_Reflections(Zorvek_Type& z, int32_t count, const std::array<int32_t, Max_Pointed>& list);
/// The profile whose curve passes nearest above or below (x, y); 0 when none covers x.
void Find_Pointed_Pattern(Zorvek_Type& z, float x, float y, int32_t& k);

// ---- Excluded regions, peaks and background points ----

/// Handler of move mode 2: one excluded region drawn as a band across the plot.
void MouseMovement_SelExclReg(Zorvek_Type& z, const kit::Message_Type& m);
/// A peak inserted at or deleted near (x, y); nothing with both flags or neither.
void Edit_Peak_List(Zorvek_Type& z, float x, float y, bool add, bool remove);
/// A background point inserted at or deleted near (x, y).
void Edit_Background_Points(Zorvek_Type& z, float x, float y, bool add, bool remove);

// ---- Profile transforms ----

void MouseMovement_DragPlot(Zorvek_Type& z, const kit::Message_Type& m);
void MouseMovement_ScaleX(Zorvek_Type& z, const kit::Message_Type& m, const std::vector<int32_t>& sel);
void MouseMovement_ScaleY(Zorvek_Type& z, const kit::Message_Type& m, const std::vector<int32_t>& sel);
void MouseMovement_OffsetAlign(Zorvek_Type& z, const kit::Message_Type& m, const std::vector<int32_t>& sel);

// ---- Reflections under the pointer ----

/// The PRF profile's reflections under (x, y); `changed` when a new non-empty set is
/// pointed, `cleared` when the previous set is gone.
void Search_PRF_Refl(Zorvek_Type& z, float x, float y, bool& changed, bool& cleared, int32_t& count,
                     std::array<int32_t, Max_Pointed>& list);
/// The same for the reflection generator's marks.
void Search_HKLGen_Refl(Zorvek_Type& z, float x, float y, bool& changed, bool& cleared, int32_t& count,
                        std::array<int32_t, Max_Pointed>& list);
/// The reflections (from 1) of `abscissae` within (x - t, x + t), at most Max_Pointed,
/// of those that `keep` accepts; the abscissae need not be sorted.
template <class Keep>
int32_t Pointed_Entries(const std::vector<float>& abscissae, int32_t n, float x, float t, Keep keep,
                        std::array<int32_t, Max_Pointed>& list) {
  list.fill(0);
  int32_t count = 0;
  for (int32_t i = 1; i <= n && count < Max_Pointed; ++i) {
    const float a = abscissae[static_cast<std::size_t>(i - 1)];
    if (x - t < a && a < x + t && keep(i)) list[static_cast<std::size_t>(count++)] = i;
  }
  return count;
}
/// The change rule of both searches for a new list of `count` entries.
void Update_Pointed_Set(Refl_Search_Type& s, int32_t count, const std::array<int32_t, Max_Pointed>& list,
                        bool& changed, bool& cleared);

/// The listed reflections of the PRF profile drawn again in red, thick.
void Highlight_PRF_Reflections(Zorvek_Type& z, int32_t n, const std::array<int32_t, Max_Pointed>& list);
/// The listed marks of the reflection generator drawn again in magenta.
void Highlight_HKLGen_Reflections(Zorvek_Type& z, int32_t n, const std::array<int32_t, Max_Pointed>& list);
/// A raised grey box at (x, y) (plot units) with n lines of text, w characters wide.
void Show_Text_Box(Zorvek_Type& z, float x, float y, int32_t n, int32_t w, const std::vector<std::string>& lines);

}  // namespace zv
