// launcher.cpp
// Drawing and mouse service of the calculators launcher.
#include "programs/denvarin/launcher.hpp"

#include <cmath>

#include "kit/graphics.hpp"
#include "kit/processes.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "kit/program_messages.hpp"

namespace dn {

namespace {

/// NINT of the single-precision product, halves away from zero.
int32_t Nint(float f, int32_t w) { return static_cast<int32_t>(std::lround(f * static_cast<float>(w))); }

/// Units of the window in pixels, y upwards: pixel row p is unit H - p.
void Pixel_Units(int32_t w, int32_t h) {
  // Area is set again because Draw_Launcher shares the window between this scale and the 0 to 1
  // scale of its heading.
  kit::Set_Area(0, 0, 1, 1);
  kit::Set_Units(0, 0, w, h);
}

// Button squares are kept with y downwards, so both edges are flipped here: with h = 500, y = 125
// and size 48 the picture spans units 327 to 375.
void Put_Bitmap(const Launcher_Button& b, const std::string& bitmap, int32_t h) {
  kit::Draw_Resource_Bitmap(bitmap, b.x, h - b.y - b.size, b.x + b.size, h - b.y);
}

}  // namespace

// Odd buttons fall in the left column, even ones in the right, two to a row. In a 680 x 500 window
// button 4 gets x = 68 + 340 = 408 and y = 125 + 80 = 205. The row step stays 80 pixels at any
// height, leaving 32 between squares of 48.
void Button_Position(int32_t n, int32_t width, int32_t height, int32_t& x, int32_t& y) {
  x = Nint(0.1f, width) + (n % 2 == 0 ? Nint(0.5f, width) : 0);
  const int32_t row = (n - 1) / 2;
  y = Nint(0.25f, height) + 80 * row;
}

void Detect_System(Denvarin_Type& d) { d.Separator = kit::Path_Separator(); }

// Needs Detect_System first, since d.Separator is one of the characters searched for. Element 0 is
// the program itself, so the first real argument is element 1.
void Take_Start_Folder(Denvarin_Type& d, const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return;
  const std::string& name = arguments[1];
  const std::size_t sep = name.find_last_of(std::string("/\\") + d.Separator);
  // The separator is kept in the folder, so "/a.dat" gives "/" and not an empty name; a bare file
  // name leaves the current folder as it is.
  if (sep != std::string::npos) kit::Change_Folder(name.substr(0, sep + 1));
}

bool Open_Launcher_Window() {
  kit::Window_Layout layout;
  layout.Title = "Programs for Crystallographic Calculations";
  layout.X = 20;
  layout.Y = 125;
  layout.Width = 680;
  layout.Height = 500;
  layout.Style = kit::Style_Min_Max;
  return kit::Open_Main_Window(layout);
}

// Repaints everything and recomputes the button squares from the present window size, so that
// after a resize Button_At tests the same squares that are seen.
void Draw_Launcher(Denvarin_Type& d) {
  const int32_t w = kit::Window_Width(kit::Main_Window), h = kit::Window_Height(kit::Main_Window);
  kit::Draw_On_Window(kit::Main_Window);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  // Heading positions and sizes are fractions of the window; Pixel_Units replaces this scale
  // before the buttons are drawn.
  kit::Set_Area(0, 0, 1, 1);
  kit::Set_Units(0, 0, 1, 1);
  kit::Text_Style_Type heading;
  heading.Font = 103;
  heading.Bold = true;
  heading.Italic = true;
  // Smaller than the kit sizes of the original resources, so that the heading fits the
  // window's width with the kit's fonts.
  heading.Width = 0.016;
  heading.Height = 0.05;
  heading.Align = kit::Text_Align::Centre;
  kit::Set_Text_Style(heading);
  kit::Set_Colour(kit::Rgb(0, 191, 191));
  kit::Text(0.5, 0.9, "Programs for Crystallographic Calculations");
  for (int32_t n = 1; n <= 6; ++n) {
    Launcher_Button& b = d.Buttons[static_cast<std::size_t>(n - 1)];
    const Button_Row& row = Button_Table[n - 1];
    // The decimal resource number is the icon's name, the same text under which Build_Resources
    // stores the picture.
    if (b.normal_bitmap.empty()) b.normal_bitmap = std::to_string(row.normal);
    if (b.pressed_bitmap.empty()) b.pressed_bitmap = std::to_string(row.pressed);
    Button_Position(n, w, h, b.x, b.y);
    b.size = Button_Size;
    b.label = row.label;
    b.program = row.program;
    b.console = row.console;
  }
  // Set once the entries are filled: until then Draw_Button, Button_At and Button_Words treat
  // every number as out of range.
  d.Used = 6;
  kit::Text_Style_Type label;
  label.Font = 101;
  label.Bold = true;
  label.Width = 0.012;
  label.Height = 0.025;
  label.Align = kit::Text_Align::Left;
  kit::Set_Text_Style(label);
  kit::Set_Colour(kit::Rgb(0, 0, 191));
  Pixel_Units(w, h);
  for (int32_t n = 1; n <= d.Used; ++n) {
    const Launcher_Button& b = d.Buttons[static_cast<std::size_t>(n - 1)];
    Put_Bitmap(b, b.normal_bitmap, h);
    // The label starts 4 pixels right of the square, at half its height.
    kit::Text(b.x + b.size + 4, h - (b.y + b.size / 2), b.label);
  }
  kit::Set_Colour("Blue");
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  const Launcher_Button& first = d.Buttons[0];
  // The frame follows the first button: at 680 x 500, with the button at (68, 125), it runs from x
  // = 58 to 622 and from 15 units above the bottom up to 390.
  kit::Rectangle(first.x - 10, h - (first.y - 15), w - first.x + 10, 15);
}

// Repaints one square only, from the position the last Draw_Launcher stored; a number outside 1 to
// Used draws nothing.
void Draw_Button(const Denvarin_Type& d, int32_t n, int32_t state) {
  if (n < 1 || n > d.Used) return;
  const int32_t w = kit::Window_Width(kit::Main_Window), h = kit::Window_Height(kit::Main_Window);
  kit::Draw_On_Window(kit::Main_Window);
  Pixel_Units(w, h);
  const Launcher_Button& b = d.Buttons[static_cast<std::size_t>(n - 1)];
  Put_Bitmap(b, state == 1 ? b.pressed_bitmap : b.normal_bitmap, h);
}

// An ordinary program gives a single word, its path; a console program's path is combined with the
// words of the terminal command. An unused number gives an empty list.
std::vector<std::string> Button_Words(const Denvarin_Type& d, int32_t n) {
  if (n < 1 || n > d.Used) return {};
  const Launcher_Button& b = d.Buttons[static_cast<std::size_t>(n - 1)];
  const std::vector<std::string> program{kit::Program_Beside_Self(b.program)};
  if (!b.console) return program;
  std::vector<std::string> terminal;
  kit::Split_Command(kit::Default_Terminal, terminal);
  return kit::Console_Words(terminal, program);
}

void Start_Button_Program(const Denvarin_Type& d, int32_t n) {
  if (n < 1 || n > d.Used) return;
  kit::Run_Request request;
  request.Arguments = Button_Words(d, n);
  const kit::Run_Result run = kit::Run_Program(request);
  // A failed start is only reported to the user; the launcher keeps running.
  if (!run.Started) kit::Error_Message(run.Message);
}

// Takes window pixels with y downwards, as the squares are stored, so no flip is needed. With both
// borders counted, a square at x = 68 answers for 68 to 116.
int32_t Button_At(const Denvarin_Type& d, int32_t x, int32_t y) {
  for (int32_t n = 1; n <= d.Used; ++n) {
    const Launcher_Button& b = d.Buttons[static_cast<std::size_t>(n - 1)];
    if (b.x <= x && x <= b.x + b.size && b.y <= y && y <= b.y + b.size) return n;
  }
  return 0;
}

bool Launcher_Message(Denvarin_Type& d, const kit::Message_Type& m) {
  switch (m.Kind) {
    case kit::Message_Kind::Press:
      if (m.Value != kit::Button_Left) break;
      // A press beside the buttons stores 0, which makes the following release do nothing.
      d.Selected = Button_At(d, m.Pixel_X, m.Pixel_Y);
      if (d.Selected > 0) Draw_Button(d, d.Selected, 1);
      break;
    case kit::Message_Kind::Release: {
      // Only a left release on the button that was pressed starts its program; any left
      // release ends the press, so that a later click elsewhere starts nothing.
      if (m.Value != kit::Button_Left || d.Selected == 0) break;
      const int32_t pressed = d.Selected;
      d.Selected = 0;
      // The normal picture comes back wherever the release falls, even when no program is started.
      Draw_Button(d, pressed, 0);
      if (Button_At(d, m.Pixel_X, m.Pixel_Y) == pressed) Start_Button_Program(d, pressed);
      break;
    }
    case kit::Message_Kind::Expose:
    case kit::Message_Kind::Resize: Draw_Launcher(d); break;
    // Only a close request for the main window gives false and so ends Launcher_Loop.
    case kit::Message_Kind::Close_Request: return m.Window != kit::Main_Window;
    default: break;
  }
  return true;
}

void Launcher_Loop(Denvarin_Type& d) {
  d.Buttons = {};
  d.Used = 0;
  d.Selected = 0;
  // The first drawing fills the button table, so it must come before any mouse message is served.
  Draw_Launcher(d);
  // Programs start on the release of the mouse button, so its messages are requested before the
  // loop waits for one.
  kit::Set_Report(kit::Report_Kind::Release, true);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (!Launcher_Message(d, m)) return;
  }
}

// The start folder is taken before the window opens; if opening fails the result is 1 and there is
// no window to close.
int Launcher_Main(Denvarin_Type& d, const std::vector<std::string>& arguments) {
  Detect_System(d);
  Take_Start_Folder(d, arguments);
  if (!Open_Launcher_Window()) return 1;
  Launcher_Loop(d);
  kit::Close_Window(kit::Main_Window);
  return 0;
}

}  // namespace dn
