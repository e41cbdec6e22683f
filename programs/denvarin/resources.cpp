// resources.cpp
// The launcher's twelve button pictures, drawn: a normal and a pressed picture of each
// calculator's emblem (the pressed one darker and shifted, as a button pushed in).
#include <cmath>
#include <functional>

#include "kit/graphics.hpp"
#include "programs/denvarin/launcher.hpp"

namespace dn {

namespace {

using Emblem = std::function<void()>;

// Like the other emblems, it relies on Picture having set the colour and a 48-unit square, whose
// middle is (24, 24).
void Symmetry() {
  // A hexagon with its three mirror lines.
  std::vector<double> x, y;
  for (int k = 0; k < 6; ++k) {
    x.push_back(24 + 14 * std::cos(k * M_PI / 3));
    y.push_back(24 + 14 * std::sin(k * M_PI / 3));
  }
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Polygon(x, y);
  // Corners k and k + 3 lie opposite each other, as (38, 24) and (10, 24) for k = 0, so three
  // lines join all six.
  for (int k = 0; k < 3; ++k) kit::Line(x[static_cast<std::size_t>(k)], y[static_cast<std::size_t>(k)],
                                        x[static_cast<std::size_t>(k + 3)], y[static_cast<std::size_t>(k + 3)]);
}

void Reciprocal() {
  kit::Set_Fill(kit::Fill_Kind::Solid);
  // Each row is shifted 4 units against the one below, giving an oblique lattice; the middle
  // point, the origin, is larger.
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) kit::Circle(24 + 11 * i + 4 * j, 24 + 11 * j, i == 0 && j == 0 ? 3.0 : 2.0);
}

void Powder() {
  std::vector<double> x, y;
  for (int k = 0; k <= 36; ++k) {
    const double t = 6 + k;
    const double a = (t - 16) / 1.6, b = (t - 29) / 1.6;
    x.push_back(t);
    // Two Lorentzian peaks stand on a base of 10, centred at t = 16 and 29: at t = 16 the first
    // adds its full 24 and the second about 0.2, giving 34.2.
    y.push_back(10 + 24 / (1 + a * a) + 14 / (1 + b * b));
  }
  kit::Set_Line_Width(2);
  kit::Polyline(x, y);
  kit::Line(6, 8, 42, 8);
}

void Calculator() {
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Rectangle(12, 8, 36, 40);
  kit::Rectangle(15, 30, 33, 37);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  // Keys are 4 units square; the top row ends at 27, below the display's edge at 30.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) kit::Rectangle(15 + 6.5 * i, 11 + 6 * j, 19 + 6.5 * i, 15 + 6 * j);
}

void Menu() {
  kit::Set_Line_Width(3);
  for (int k = 0; k < 4; ++k) kit::Line(12, 14 + 7 * k, 36, 14 + 7 * k);
}

void Magnetic() {
  kit::Set_Line_Width(2);
  kit::Arrow(14, 12, 34, 36, 0.2);
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Circle(24, 24, 17);
}

std::vector<uint8_t> Picture(const Emblem& emblem, int32_t ground, bool pressed) {
  return kit::Drawn_Png(Button_Size, Button_Size, [&] {
    kit::Set_Units(0, 0, Button_Size, Button_Size);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(pressed ? kit::Rgb(90, 90, 90) : kit::Rgb(210, 210, 210));
    kit::Rectangle(0, 0, Button_Size, Button_Size);
    kit::Set_Colour(ground);
    const double inset = pressed ? 3 : 1;
    // Pressed, the ground covers x 3 to 47 and y 1 to 45, leaving a wider dark edge at the left
    // and top.
    kit::Rectangle(inset, 1, Button_Size - 1, Button_Size - inset);
    kit::Set_Colour(kit::Rgb(255, 255, 255));
    // Moving the origin shifts the emblem without scaling it: its middle (24, 24) lands at (26,
    // 22), two units right and down.
    if (pressed) kit::Set_Units(-2, 2, Button_Size - 2, Button_Size + 2);
    emblem();
  });
}

kit::Resources_Type Build_Resources() {
  // Emblems and grounds are matched to Button_Table by index, so the three must keep the same
  // order.
  const Emblem emblems[6] = {Symmetry, Reciprocal, Powder, Calculator, Menu, Magnetic};
  const int32_t grounds[6] = {kit::Rgb(30, 90, 170), kit::Rgb(20, 130, 110), kit::Rgb(170, 80, 30),
                              kit::Rgb(110, 70, 150), kit::Rgb(60, 110, 60), kit::Rgb(160, 40, 60)};
  kit::Resources_Type r;
  for (int k = 0; k < 6; ++k) {
    r.Icons.push_back({std::to_string(Button_Table[k].normal), Picture(emblems[k], grounds[k], false)});
    r.Icons.push_back({std::to_string(Button_Table[k].pressed), Picture(emblems[k], grounds[k], true)});
  }
  return r;
}

}  // namespace

const kit::Resources_Type& Denvarin_Resources() {
  // Built on the first call and kept for later ones, so that first call must come after the kit
  // has started.
  static const kit::Resources_Type resources = Build_Resources();
  return resources;
}

}  // namespace dn
