// model3d.hpp
// The OpenGL 3-D model window of the plotting program: the loaded patterns on a common
// abscissa shown as a lit surface that turns, spins, is printed and saved as a `.w3d`
// model; its light and view dialogs; and the builder of the surface model.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

// ---- The profile grid of the loaded patterns ----

/// Intensities I(i, j) of N points (first index) of M patterns on a common abscissa.
struct Profiles_Grid_Type {
  int32_t N = 0, M = 0;
  std::vector<float> I;       ///< I(i, j) at (i - 1) + (j - 1) N
  std::vector<float> X;       ///< N abscissae
  std::vector<float> L;       ///< M labels: pattern number or temperature
  std::string X_Title;        ///< 40
  std::string Y_Title;        ///< 30: "Patterns" or "Temperature"
};

/// The model's grid from the views' intensity grid (`Prepare_Profiles_Grid` builds it).
void Take_Profiles_Grid(Zorvek_Type& z);

// ---- Resources ----

inline constexpr int32_t Model3D_Menu = 30002;
inline constexpr int32_t Dialog_Model3D_View = 123, Dialog_Model3D_Light = 130, Dialog_Model3D_Scale = 131,
                         Dialog_Model3D_Info = 132;
inline constexpr int32_t Cmd_M3D_Save_As = 40032, Cmd_M3D_Save_W3d = 40223, Cmd_M3D_Print = 40039,
                         Cmd_M3D_Exit = 40041, Cmd_M3D_Render0 = 40050, Cmd_M3D_Light = 40046,
                         Cmd_M3D_View = 40047, Cmd_M3D_Scale = 40062, Cmd_M3D_LowPass = 40061,
                         Cmd_M3D_Colour = 40063, Cmd_M3D_Edge_Colour = 40048, Cmd_M3D_Play_High = 40040,
                         Cmd_M3D_Play_Medium = 40060, Cmd_M3D_Play_Low = 40071, Cmd_M3D_Clockwise = 40073,
                         Cmd_M3D_Anti_Clockwise = 40074, Cmd_M3D_Stop = 40059, Cmd_M3D_Web = 40065,
                         Cmd_M3D_Info = 40078, Cmd_M3D_About = 40066;
kit::Menu_Resource Model3D_Menu_Resource();
std::vector<kit::Dialog_Resource> Model3D_Dialog_Resources();

// ---- The window ----

struct Model3D_State_Type {
  int32_t Window = 0;
  int32_t View = 0;  ///< the OpenGL view of the window
  int32_t Render = 4;
  double Light_Elevation = 45, Light_Rotation = 0, Light_Distance = 12;
  double Eye_Elevation = 22.5, Eye_Rotation = -45, Eye_Distance = 20;
  double Scale_X = 1, Scale_Y = 1, Scale_Z = 1;
  std::array<double, 3> Eye{}, Light{};
  int32_t Int_Eye_Rotation = 0, Int_Eye_Elevation = 0, Int_Eye_Distance = 0, Int_Light_Elevation = 0,
          Int_Light_Rotation = 0;
  // Kept for the run of the program.
  double Animation_Step = 4.0;
  int32_t Model_Colour = 160 + 256 * 50 + 65536 * 192;
  int32_t Edge_Colour = 0;
  std::string W3d_File;       ///< 250
  std::string Hardcopy_File;  ///< 250
  bool Dragging = false;
  double Last_X = 0, Last_Y = 0;
  std::array<double, 4> Units{0, 1, 0, 1};  ///< graphics units x0, x1, y0, y1 of the window
  bool Open = false;
  // Vertex coordinates of the last build.
  std::vector<float> VX, VY, VZ;
};

/// X = d cos(e) sin(r), Y = d sin(e), Z = d cos(e) cos(r), angles in degrees.
std::array<double, 3> Model3D_Position(double elevation, double rotation, double distance);
/// The rotation after one timer tick of `step` degrees.
double Model3D_Spin(double rotation, double step);
/// The `.w3d` name of a chosen file name.
std::string Model3D_W3d_Name(const std::string& name);

void Model3D_Main(Zorvek_Type& z);
/// Serves one message of the window's loop; false once it closed.
bool Model3D_Dispatch(Zorvek_Type& z, const kit::Message_Type& m);
void Redraw_Model3D(Zorvek_Type& z);
void Build_Model3D_Surface(Zorvek_Type& z);
void Smooth_Model3D_Grid(Zorvek_Type& z);
/// The five tick labels of the first (abscissa) or second (pattern) axis, from one end to the other.
std::vector<std::string> Model3D_Axis_Labels(const Profiles_Grid_Type& g, bool first_axis);
/// Draws the tick labels and axis titles into the current view over the model drawn.
void Draw_Model3D_Labels(const Zorvek_Type& z);
void Show_Light_Position(Zorvek_Type& z);
void Show_View_Position(Zorvek_Type& z);
void Light_Position_Dialog(Zorvek_Type& z);
void View_Position_Dialog(Zorvek_Type& z);

}  // namespace zv
