// launcher.hpp
// The calculators launcher denvarin: a window of six picture buttons, each starting one of
// the suite's crystallographic calculators, drawn with the kit and served by the mouse.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"

namespace dn {

/// One picture button: its bitmaps (icon resources), label, square and program.
struct Launcher_Button {
  std::string normal_bitmap;   ///< icon resource shown normally; blank until loaded
  std::string pressed_bitmap;  ///< shown while the button is pressed
  std::string label;
  int32_t x = 0;  ///< top-left corner of the square, window pixels (y downwards)
  int32_t y = 0;
  int32_t size = 0;
  std::string program;  ///< a bare executable name
  bool console = false;  ///< run in a terminal
};

inline constexpr int32_t Max_Buttons = 10;
inline constexpr int32_t Button_Size = 48;

struct Denvarin_Type {
  std::array<Launcher_Button, Max_Buttons> Buttons;
  int32_t Used = 0;      ///< buttons 1 to Used are in use
  char Separator = '/';
  int32_t Selected = 0;  ///< the pressed button, 0 none
};

/// The six buttons' labels, programs and bitmap resources, in table order; a console
/// program (one that asks its questions on standard input) runs in a terminal.
struct Button_Row {
  const char* label;
  const char* program;
  int32_t normal;
  int32_t pressed;
  bool console = false;
};
inline constexpr Button_Row Button_Table[6] = {
    {"Symmetry procedures", "halvero", 2001, 2003}, {"Reciprocal Space", "rivelo", 2002, 2004},
    {"Powder Pattern", "pardune", 2005, 2006},      {"Ombrevar", "ombrevar", 2007, 2008},
    {"Menu-Denvaro", "denvaro", 2009, 2010, true},  {"Magnetic Symmetry", "quillon", 2012, 2013},
};

/// The whole program: folder of the argument, window, loop.
int Launcher_Main(Denvarin_Type& d, const std::vector<std::string>& arguments);
void Detect_System(Denvarin_Type& d);
/// The current folder becomes the folder of the first argument, when it names one.
void Take_Start_Folder(Denvarin_Type& d, const std::vector<std::string>& arguments);
bool Open_Launcher_Window();
void Draw_Launcher(Denvarin_Type& d);
/// Draws button `n` (from 1) normal (state 0) or pressed (1).
void Draw_Button(const Denvarin_Type& d, int32_t n, int32_t state);
/// Starts the program of button `n` (from 1), not waited for: found beside this program
/// (or in the build tree), else on PATH; a console program in a terminal.
void Start_Button_Program(const Denvarin_Type& d, int32_t n);
/// The words with which the program of button `n` is started.
std::vector<std::string> Button_Words(const Denvarin_Type& d, int32_t n);
/// The button (from 1) whose square holds pixel (x, y), borders included; 0 none.
int32_t Button_At(const Denvarin_Type& d, int32_t x, int32_t y);
/// Serves one message; false when the window is to close.
bool Launcher_Message(Denvarin_Type& d, const kit::Message_Type& m);
void Launcher_Loop(Denvarin_Type& d);
/// The square of button `n` (from 1) in a window of `width` x `height` pixels.
void Button_Position(int32_t n, int32_t width, int32_t height, int32_t& x, int32_t& y);

/// The launcher's resources: the twelve button pictures.
const kit::Resources_Type& Denvarin_Resources();

}  // namespace dn
