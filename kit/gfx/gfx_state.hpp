// kit/gfx/gfx_state.hpp
// The state of the kit's pictures: the drawing state, the pictures of windows and
// bitmaps, the present target and the open hardcopy.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/gfx/gfx_internal.hpp"

namespace kit::gfx {

struct State_Type {
  std::array<double, 4> Area{0.0, 0.0, 1.0, 1.0};
  std::array<double, 4> Units{0.0, 0.0, 1.0, 1.0};
  int32_t Colour = 0;
  Line_Style Style = Line_Style::Solid;
  double Line_Width = 1.0;
  Fill_Kind Fill = Fill_Kind::Solid;
  bool Exclusive_Or = false;
  bool Clip = false;
  Point_Type Pen;
  Text_Style_Type Text;
};

/// A window's or bitmap's picture: its image, the list that drew it, and (windows) the
/// overlay of exclusive-or items shown over it.
struct Picture_Type {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  Display_List List;
  Display_List Overlay;
  void Reset(int32_t width, int32_t height);
  void Draw(const Item_Type& item);
};

struct Hardcopy_Type {
  Export_Format Format = Export_Format::PostScript;
  std::string Path;
  bool Printer = false;
  Export_Options Options;
  int32_t Width = 1, Height = 1;
  Display_List List;
};

enum class Target { Selected, Window, Bitmap };

struct Gfx_Type {
  std::weak_ptr<const int> Token;  // alive while the kit the pictures belong to runs
  State_Type State;
  std::vector<int32_t> Palette;
  std::map<int32_t, Picture_Type> Windows;
  std::map<int32_t, Picture_Type> Bitmaps;
  int32_t Next_Bitmap = 1;
  Target Target_Kind = Target::Selected;
  int32_t Target_Id = 0;
  std::unique_ptr<Hardcopy_Type> Hardcopy;
  std::string Message;
};

/// The graphics of the kit that runs (new when the kit was started again).
Gfx_Type& Gfx();
/// The picture of a window at its present size; null when there is no such window.
Picture_Type* Window_Picture(int32_t window);

}  // namespace kit::gfx
