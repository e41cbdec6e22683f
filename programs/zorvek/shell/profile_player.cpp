// profile_player.cpp
// The profile player and its panel.
#include "programs/zorvek/shell/profile_player.hpp"

#include <algorithm>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Steps through the loaded profiles by setting their show flags and redrawing the plot.
// Profile_Player runs the message loop, and timer ticks and the step button both end in Move,
// which picks the next profile, sets its flag and calls Display. The position and the options live
// in one Player_Type, while the flags and styles changed on the way belong to the shared program
// state. Restore_On_Exit must therefore be built before the first change to them.
struct Player_Type {
  int32_t k = 1;
  bool playing = false;
  bool repeat = true, reverse = false, keep = false;
  int32_t speed = 10;
};

/// Puts the show flags and styles back on every way out of the panel.
class Restore_On_Exit {
 public:
  // Copies the flags and styles at construction, so it has to run before Clear_Flags and before
  // the styles are made uniform.
  explicit Restore_On_Exit(Zorvek_Type& z)
      : z_(z), flags_(z.Store.Profile_Shown), styles_(z.Plot.Prefs.ProfileStyle) {}
  ~Restore_On_Exit() {
    kit::Set_Report(kit::Report_Kind::Field_Change, false);
    // The timer stops before the panel is unloaded. The loaded test covers the return taken when
    // Load_Dialog fails, where just the styles need putting back.
    kit::Stop_Timer(Player_Timer);
    if (kit::Dialog_Loaded(Dialog_Player)) kit::Unload_Dialog(Dialog_Player);
    z_.Store.Profile_Shown = flags_;
    z_.Plot.Prefs.ProfileStyle = styles_;
  }
  // A copy would run the destructor a second time and write the saved state back twice.
  Restore_On_Exit(const Restore_On_Exit&) = delete;
  Restore_On_Exit& operator=(const Restore_On_Exit&) = delete;

 private:
  Zorvek_Type& z_;
  std::vector<bool> flags_;
  std::array<Profile_Style_Type, 12> styles_;
};

void Clear_Flags(Zorvek_Type& z) { std::fill(z.Store.Profile_Shown.begin(), z.Store.Profile_Shown.end(), false); }

void Display(Zorvek_Type& z, const Player_Type& p, bool opening) {
  kit::Select_Dialog(Dialog_Player);
  kit::Put_Integer(Player_Progress, p.k);
  kit::Put_Text(Player_File, orvl::Trim_Text(Slot_Info(z.Store, p.k).file_name));
  kit::Put_Text(Player_Title, orvl::Trim_Text(Slot_Pattern(z.Store, p.k).title));
  const float t = Slot_Pattern(z.Store, p.k).tsamp;
  if (t > 0.0001f) kit::Put_Text(Player_Temperature, Player_Temperature_Text(t, opening));
  Plot_Draw_Mode(z);
  // Plotting may change the current selection, so the panel is selected again for the field calls
  // that follow.
  kit::Select_Dialog(Dialog_Player);
}

// Play and Step go together: while the timer runs, neither can be pressed, so manual steps do not
// mix with ticks.
void Enable_Play(bool enabled) {
  for (int32_t f : {Player_Play, Player_Step})
    kit::Set_Field_State(f, enabled ? kit::Field_State::Enabled : kit::Field_State::Disabled);
}

void Stop_Playing(Player_Type& p) {
  Enable_Play(true);
  kit::Stop_Timer(Player_Timer);
  p.playing = false;
}

/// One profile on, by the step button or the timer.
void Move(Zorvek_Type& z, Player_Type& p, bool from_timer) {
  const int32_t n = z.Store.N_Profiles;
  // The ends swap with the direction. With 5 profiles in reverse, last is 1 and first is 5, so a
  // move from 3 goes to 2 and a move from 1 wraps to 5 when repeating.
  const int32_t last = p.reverse ? 1 : n, first = p.reverse ? n : 1;
  if (p.k == last) {
    if (p.repeat) {
      p.k = first;
      // A wrap clears the flags even when profiles are kept, so the accumulated picture starts
      // again with one profile.
      Clear_Flags(z);
    } else if (from_timer) {
      // Without repeat, a tick at the end stops the timer and the same profile is drawn again; a
      // manual step there also stays where it is.
      Stop_Playing(p);
    }
  } else {
    p.k += p.reverse ? -1 : 1;
  }
  if (!p.keep) Clear_Flags(z);
  Slot_Flag(z.Store.Profile_Shown, p.k) = true;
  Display(z, p, false);
}

}  // namespace

// Speed 10 gives 1000 ms and speed 3 gives 3333 ms. The lower bound of 1 keeps a zero from
// dividing and yields 10000 ms.
int32_t Player_Period(int32_t speed) { return 10000 / std::max(speed, 1); }

std::string Player_Temperature_Text(float t, bool opening) {
  // For 300 K at opening this gives "  300.00 K      26.84 C", each number filling eight columns.
  return orvl::Fortran_Write("(f8.2)", t) + (opening ? " K   " : " K    ") + orvl::Fortran_Write("(f8.2)", t - 273.16f) +
         " C";
}

void Profile_Player(Zorvek_Type& z) {
  const int32_t n = z.Store.N_Profiles;
  if (n < 1) return;
  Restore_On_Exit restore(z);
  auto& styles = z.Plot.Prefs.ProfileStyle;
  // Entry 0 is the style shared by all while playing; the others are overwritten here and come
  // back from the saved copy.
  std::fill(styles.begin() + 1, styles.end(), styles[0]);
  if (!kit::Load_Dialog(Dialog_Player)) return;
  kit::Put_Picture(Player_Play, "play");
  kit::Put_Picture(Player_Pause, "pause");
  kit::Put_Picture(Player_First, "first");
  kit::Put_Picture(Player_Step, "step");
  kit::Put_Picture(Player_Close, "stop");
  kit::Set_Range(Player_Progress, 1, n);
  kit::Show_Dialog(Dialog_Player, kit::Show_Mode::Semi_Modeless);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  Player_Type p;
  Clear_Flags(z);
  Slot_Flag(z.Store.Profile_Shown, 1) = true;
  kit::Select_Dialog(Dialog_Player);
  kit::Put_Integer(Player_Speed, p.speed);
  kit::Put_Check(Player_Repeat, true);
  kit::Put_Check(Player_Reverse, false);
  kit::Put_Check(Player_Keep, false);
  Display(z, p, true);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    kit::Select_Dialog(Dialog_Player);
    if (m.Kind == kit::Message_Kind::Expose) {
      Plot_Restore_Bitmap(z);
    } else if (m.Kind == kit::Message_Kind::Timer && m.Value == Player_Timer && p.playing) {
      // A tick queued before the timer stopped is dropped.
      Move(z, p, true);
    } else if (m.Kind == kit::Message_Kind::Close_Request && m.Window == Dialog_Player) {
      return;
    } else if (m.Kind == kit::Message_Kind::Field_Changed && m.Window == Dialog_Player) {
      if (m.Value == Player_Repeat) p.repeat = kit::Get_Check(Player_Repeat);
      if (m.Value == Player_Reverse) p.reverse = kit::Get_Check(Player_Reverse);
      if (m.Value == Player_Keep) p.keep = kit::Get_Check(Player_Keep);
      // The new speed is read even when paused, for the next Play to use; a running timer is
      // restarted at once with the new period.
      if (m.Value == Player_Speed && kit::Get_Integer(Player_Speed, p.speed) && p.playing)
        kit::Start_Timer(Player_Timer, Player_Period(p.speed));
    } else if (m.Kind == kit::Message_Kind::Push_Button && m.Window == Dialog_Player) {
      switch (m.Value) {
        case Player_Play:
          Enable_Play(false);
          kit::Start_Timer(Player_Timer, Player_Period(p.speed));
          p.playing = true;
          break;
        case Player_Pause: Stop_Playing(p); break;
        case Player_First:
          Enable_Play(true);
          kit::Stop_Timer(Player_Timer);
          // First goes to profile 1 in either direction and stops playing; with keep on, the
          // profiles already shown stay visible.
          p.k = 1;
          if (!p.keep) Clear_Flags(z);
          Slot_Flag(z.Store.Profile_Shown, 1) = true;
          Display(z, p, false);
          p.playing = false;
          break;
        case Player_Step: Move(z, p, false); break;
        case Player_Close:
        case kit::Id_Cancel: return;
        default: break;
      }
    }
  }
}

}  // namespace zv
