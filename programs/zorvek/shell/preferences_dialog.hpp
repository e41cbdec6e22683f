// preferences_dialog.hpp
// The preferences dialog 115: a tab control with one page per kind of plot and one for
// the environment, each page a dialog of its own, working on a copy of the drawing preferences that "Apply" writes back,
// with the buttons that save the preferences file globally or locally and load the local
// one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Preferences = 115;
inline constexpr int32_t Pref_Tabs = 1075;
inline constexpr int32_t Pref_Apply = 1, Pref_Exit = 2, Pref_Save_Global = 1076, Pref_Save_Local = 1321,
                         Pref_Load_Local = 1393;

/// Pages of the tab control, from 1.
enum Preference_Page : int32_t {
  Page_Graph2D = 1, Page_Graph3D, Page_QuickView, Page_Surface, Page_Profiles, Page_PRF, Page_Environment,
  Page_Contour
};

/// The page first shown for plot mode `mode` (the quick-view page while that window is
/// open), and whether the profile pages can be chosen.
int32_t First_Preferences_Page(const std::string& mode, bool prf_loaded, bool quick_view_open);
bool Profile_Pages_Enabled(const std::string& mode);

/// The contour title after "Apply": the saturation text "(Saturation: value )" put at its
/// end when `apply`, taken off otherwise.
std::string Saturation_Title(const std::string& title, bool apply, float value);

/// The custom contour colours of "Palette A" for `n` colours (4, 8, 12, 16 or 20).
std::vector<int32_t> Palette_A(int32_t n);

/// The dialogs of the tab pages, in page order.
inline constexpr std::array<int32_t, 8> Preference_Page_Dialogs{111, 112, 113, 114, 116, 117, 118, 125};

/// The dialog's resources: the dialog of each page with its fields, then dialog 115 with
/// the tab field and the buttons.
std::vector<kit::Dialog_Resource> Preferences_Dialog_Resources();

/// Runs the dialog until "Exit" or a close request.
void Preferences_Dialog(Zorvek_Type& z);

}  // namespace zv
