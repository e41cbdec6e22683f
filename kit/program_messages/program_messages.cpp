// kit/program_messages/program_messages.cpp
// The message boxes of the windowed programs, their framed records on a unit, and the
// Info Window.
#include "kit/program_messages.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace kit {
namespace {

constexpr std::size_t Title_Width = 80;
const char* const Info_Window_Title = "Info Window";

// The module's state: the titles of the last question and stop boxes and the Info
// Window. Like the kit's own state it belongs to the one windowed process and its one
// thread; the routines take no context because every windowed program calls them by name.
struct Module_State {
  std::string Question_Title = std::string(Title_Width, ' ');
  std::string Stop_Title = std::string(Title_Width, ' ');
  int32_t Info_Window = -1;
  std::size_t Widest_Line = 0;  // of the Info Window, in characters
};
Module_State State;

/// One record of the framed layout: one blank, then the item.
void Write_Item(int32_t unit, std::string_view item) {
  std::string record = " ";
  record += item;
  (void)orvl::Write_Record(unit, record);
}

std::string Title_Of(std::optional<std::string_view> title) {
  return orvl::Pad_Text(title ? *title : std::string_view{}, Title_Width);
}

const char* Icon_Word(kit::Box_Icon icon) {
  switch (icon) {
    case kit::Box_Icon::Information: return "information";
    case kit::Box_Icon::Question: return "question";
    case kit::Box_Icon::Exclamation: return "exclamation";
    case kit::Box_Icon::Stop: return "stop";
    case kit::Box_Icon::None: break;
  }
  return "none";
}

kit::Box_Answer Preselected(const kit::Box_Request& request) {
  const bool yes_no = request.Buttons == kit::Box_Buttons::Yes_No || request.Buttons == kit::Box_Buttons::Yes_No_Cancel;
  if (request.Default_Button == 2) return yes_no ? kit::Box_Answer::No : kit::Box_Answer::Cancel;
  if (request.Default_Button == 3) return kit::Box_Answer::Cancel;
  return yes_no ? kit::Box_Answer::Yes : kit::Box_Answer::Ok;
}

kit::Box_Answer Logged_Box(const kit::Box_Request& request) {
  std::fprintf(stderr, "box %s|%s|%s\n", Icon_Word(request.Icon), request.Title.c_str(), request.Text.c_str());
  std::fflush(stderr);
  const kit::Box_Answer answer = Preselected(request);
  if (kit::Kit_Started()) kit::Set_Dialog_Result(static_cast<int32_t>(answer));
  return answer;
}

bool Info_Window_Open() {
  return State.Info_Window >= 0 && kit::Window_Exists(State.Info_Window) &&
         kit::Window_Title(State.Info_Window) == Info_Window_Title && kit::Is_Text_Window(State.Info_Window);
}

/// Room kept around the program's window for its frame, menu, tool and status bars, and
/// above and below the Info Window for its own frame (a title, a border).
constexpr int32_t Frame_Side = 12, Frame_Top = 40, Frame_Bottom = 90;
constexpr int32_t Info_Top = 32, Info_Bottom = 8;
/// The narrowest Info Window that the placement tries, beside the kit's default width.
constexpr int32_t Narrow_Width = 360;

int64_t Overlap(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mx, int32_t my, int32_t mw, int32_t mh) {
  const int64_t dx = std::max(0, std::min(x + w, mx + mw) - std::max(x, mx));
  const int64_t dy = std::max(0, std::min(y + h, my + mh) - std::max(y, my));
  return dx * dy;
}

/// How much of the program's window (ax, ay, aw, ah) the rectangle (x, y, w, h) hides; its
/// upper half counts twice: it holds the window's menu and toolbars, and a plot's title and
/// legend.
int64_t Hidden(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ax, int32_t ay, int32_t aw, int32_t ah) {
  const int32_t upper = ah / 2;
  return Overlap(x, y, w, h, ax, ay, aw, ah) + Overlap(x, y, w, h, ax, ay, aw, upper);
}

/// How much of the controls of the program's window, in the screen's pixels (the window's
/// client area at mx, my), the rectangle (x, y, w, h) hides.
int64_t Controls_Hidden(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mx, int32_t my,
                        const std::vector<kit::Control_Place>& controls) {
  int64_t hidden = 0;
  for (const kit::Control_Place& c : controls) hidden += Overlap(x, y, w, h, mx + c.X, my + c.Y, c.Width, c.Height);
  return hidden;
}

/// The Info Window's place for each of `widths`: beside the program's window (right, left,
/// below, above) or, where none is free, at a corner of the screen beside it; within the
/// screen, where it hides the least of the window's controls (its fields and buttons), then
/// the least of the window. The first width and place of those that hide the least are
/// taken. Where each of them hides a control, narrower widths down to `narrowest` are tried
/// too, and one is taken only where it hides less of the controls: a user must reach the
/// buttons and fields of a form while its report is shown.
void Place_Info_Window(kit::Window_Layout& layout, const std::vector<int32_t>& widths, int32_t narrowest) {
  int32_t mx = 0, my = 0;
  if (!kit::Window_Position(kit::Main_Window, mx, my)) return;
  const int32_t sw = kit::Screen_Width(), sh = kit::Screen_Height();
  const int32_t h = std::min(layout.Height, sh);
  // The program's window with its frame and bars.
  const int32_t ax = mx - Frame_Side, ay = my - Frame_Top;
  const int32_t aw = kit::Window_Width(kit::Main_Window) + 2 * Frame_Side;
  const int32_t ah = kit::Window_Height(kit::Main_Window) + Frame_Top + Frame_Bottom;
  const std::vector<kit::Control_Place> controls = kit::Window_Controls(kit::Main_Window);
  std::vector<int32_t> tried = widths;
  constexpr int32_t Width_Step = 40;
  if (!controls.empty() && !widths.empty() && narrowest < widths.front()) {
    for (int32_t w = widths.front() - Width_Step; w > narrowest; w -= Width_Step) tried.push_back(w);
    tried.push_back(narrowest);
  }
  int64_t best_controls = -1, best = -1;
  for (std::size_t i = 0; i < tried.size(); ++i) {
    const int32_t w = tried[i];
    // A narrower width must hide less of the controls than every wider one; its own places
    // are then weighed as the others.
    const bool narrower = i >= widths.size();
    const int64_t wider_controls = best_controls;
    const int32_t right = ax + aw + Frame_Side, left = ax - w - Frame_Side;
    const int32_t below = ay + ah + Info_Top, above = ay - h - Info_Bottom;
    const int32_t top = 0, bottom = sh;  // clamped to the screen's edges below
    const std::array<std::array<int32_t, 2>, 8> places{{{right, ay + Frame_Top},
                                                        {left, ay + Frame_Top},
                                                        {ax, below},
                                                        {ax, above},
                                                        {right, bottom},
                                                        {left, bottom},
                                                        {right, top},
                                                        {left, top}}};
    for (const auto& p : places) {
      const int32_t x = std::clamp(p[0], Frame_Side, std::max(Frame_Side, sw - w - Frame_Side));
      const int32_t y = std::clamp(p[1], Info_Top, std::max(Info_Top, sh - h - Info_Bottom));
      const int32_t fx = x - Frame_Side, fy = y - Info_Top, fw = w + 2 * Frame_Side, fh = h + Info_Top + Info_Bottom;
      const int64_t on_controls = Controls_Hidden(fx, fy, fw, fh, mx, my, controls);
      const int64_t hidden = Hidden(fx, fy, fw, fh, ax, ay, aw, ah);
      if (best >= 0) {
        if (narrower && on_controls >= wider_controls) continue;
        const bool this_width = !narrower || layout.Width == w;
        if (this_width && (on_controls > best_controls || (on_controls == best_controls && hidden >= best))) continue;
      }
      best_controls = on_controls;
      best = hidden;
      layout.X = x;
      layout.Y = y;
      layout.Width = w;
    }
    if (best_controls == 0 && narrower) break;
  }
}

/// The widest an Info Window may be: the screen less its frame.
int32_t Widest_Info_Window() { return std::max(kit::Screen_Width() - 2 * Frame_Side, Narrow_Width); }

/// The width that shows a line of `columns` characters whole, up to the screen's.
int32_t Info_Width_For(std::size_t columns) {
  return std::min(kit::Text_Pane_Width(static_cast<int32_t>(std::min<std::size_t>(columns, 100000))),
                  Widest_Info_Window());
}

void Open_Info_Window(int32_t kind, std::size_t columns) {
  kit::Window_Layout layout;
  layout.Title = Info_Window_Title;
  layout.Height = static_cast<int32_t>(std::lround(kit::Screen_Height() / 2.0));
  // The kit's default width, or a narrower one where that hides less, never narrower than
  // the first line needs.
  const int32_t least = Info_Width_For(columns), sw = kit::Screen_Width();
  Place_Info_Window(layout, {std::max(sw / 2, least), std::max(std::min(Narrow_Width, sw / 2), least)},
                    std::max(std::min(Narrow_Width, sw / 2), least));
  State.Info_Window = kit::Open_Child_Window(layout);
  State.Widest_Line = columns;
  if (State.Info_Window < 0) return;
  // Kind 1 lets the user edit the lines; every other kind keeps them read-only, so that a
  // line scrolled into the window is never lost for want of a pane.
  if (!kit::Make_Text_Pane(State.Info_Window, "", kind != 1)) State.Info_Window = -1;
}

/// A line wider than the Info Window shows widens it to the line (up to the screen's width),
/// placed again where it hides the least of the program's window.
void Widen_Info_Window(std::size_t columns) {
  if (columns <= State.Widest_Line) return;
  State.Widest_Line = columns;
  const int32_t width = Info_Width_For(columns);
  if (width <= kit::Window_Width(State.Info_Window)) return;
  kit::Window_Layout layout;
  layout.Width = width;
  layout.Height = kit::Window_Height(State.Info_Window);
  if (!kit::Window_Position(State.Info_Window, layout.X, layout.Y)) return;
  // Never narrower than it is.
  Place_Info_Window(layout, {width}, kit::Window_Width(State.Info_Window));
  kit::Place_Window(State.Info_Window, layout.X, layout.Y, layout.Width, layout.Height);
}

}  // namespace

kit::Box_Answer Show_Message_Box(const kit::Box_Request& request, bool unattended_ok) {
  if (!kit::Kit_Started()) return Logged_Box(request);
  try {
    return kit::Message_Box(request);
  } catch (const kit::Kit_Failure&) {
    if (!unattended_ok || kit::Headless_Lines_Left() != 0) throw;
    return Logged_Box(request);
  }
}

void Stop_Window_Program(const std::string& message) {
  (void)orvl::Close_All_Units();
  std::fflush(stdout);
  throw Window_Stop(message, 1);
}

void Info_Message(std::string_view text, std::optional<int32_t> unit) {
  Show_Message_Box({kit::Box_Buttons::Ok, kit::Box_Icon::Information, std::string(text), "Information Message", 1});
  if (!unit) return;
  Write_Item(*unit, " ");
  Write_Item(*unit, " " + orvl::Trim_Text(text));
  Write_Item(*unit, " ");
}

void Question_Message(std::string_view text, std::optional<std::string_view> title) {
  State.Question_Title = Title_Of(title);
  Show_Message_Box({kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, std::string(text),
                    orvl::Trim_Text(State.Question_Title), 1});
}

void Write_Scroll_Text(std::string_view text, int32_t kind) {
  const std::string line = orvl::Trim_Text(text);
  if (!Info_Window_Open()) Open_Info_Window(kind, line.size());
  if (State.Info_Window < 0) return;
  Widen_Info_Window(line.size());
  kit::Select_Window(State.Info_Window);
  kit::Insert_Text(State.Info_Window, kit::Text_Length(State.Info_Window), line + "\n");
  if (kit::Window_Exists(kit::Main_Window)) kit::Select_Window(kit::Main_Window);
}

void Close_Scroll_Window() {
  if (Info_Window_Open()) kit::Close_Window(State.Info_Window);
  State.Info_Window = -1;
}

void Warning_Message(std::string_view text, std::optional<int32_t> unit) {
  Show_Message_Box({kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, std::string(text), "Warning Message", 1});
  if (!unit) return;
  Write_Item(*unit, "****");
  Write_Item(*unit, "**** WARNING: " + orvl::Trim_Text(text));
  Write_Item(*unit, "****");
}

void Stop_Message(std::string_view text, std::optional<std::string_view> title) {
  State.Stop_Title = Title_Of(title);
  Show_Message_Box(
      {kit::Box_Buttons::Yes_No, kit::Box_Icon::Stop, std::string(text), orvl::Trim_Text(State.Stop_Title), 1});
}

void Error_Message(std::string_view text, std::optional<int32_t> unit, std::optional<std::string_view> routine,
                   bool stop) {
  Show_Message_Box({kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, std::string(text), "Error Message", 1}, stop);
  if (unit) {
    Write_Item(*unit, "****");
    Write_Item(*unit, "**** ERROR: " + orvl::Trim_Text(text));
    Write_Item(*unit, "****");
    Write_Item(*unit, " ");
    if (routine) Write_Item(*unit, "**** Subroutine: " + orvl::Trim_Text(*routine));
  }
  if (!stop) return;
  if (unit) {
    (void)orvl::Write_Record(*unit, "");
    Write_Item(*unit, "**** The Program Will Stop Here.");
  }
  Stop_Window_Program(orvl::Trim_Text(text));
}

const std::string& Question_Title() { return State.Question_Title; }
const std::string& Stop_Title() { return State.Stop_Title; }
int32_t Info_Window() { return Info_Window_Open() ? State.Info_Window : -1; }

std::string Console_Message_Text(std::string_view screen) {
  std::string box;
  std::size_t start = 0;
  while (start <= screen.size()) {
    const std::size_t end = std::min(screen.find('\n', start), screen.size());
    std::string line = orvl::Strip_Text(std::string(screen.substr(start, end - start)));
    if (line.rfind("=> ", 0) == 0) line.erase(0, 3);
    if (!line.empty()) box += (box.empty() ? "" : "\n") + line;
    start = end + 1;
  }
  return box;
}

std::string Child_Reason(const Run_Result& run) { return Console_Message_Text(Last_Lines(run.Output, Child_Reason_Lines)); }

}  // namespace kit
