// kit/demo/demo.hpp
// The kit's test program: a main window with a menu, a toolbar and a status bar, a log
// pane, a settings dialog of every field kind with a grid and a tree, a nested modal
// note, selectors, boxes, and a stub program started with and without waiting.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"

namespace kit_demo {

// Commands of the main menu.
inline constexpr int32_t Main_Menu = 30001;
inline constexpr int32_t Main_Toolbar = 31001;
inline constexpr int32_t Cmd_Open = 40001;
inline constexpr int32_t Cmd_Save = 40002;
inline constexpr int32_t Cmd_Settings = 40003;
inline constexpr int32_t Cmd_View_3D = 40004;
inline constexpr int32_t Cmd_Exit = 40009;
inline constexpr int32_t Cmd_Run_Wait = 40011;
inline constexpr int32_t Cmd_Run_Start = 40012;
inline constexpr int32_t Cmd_Run_Missing = 40013;
inline constexpr int32_t Cmd_Fail = 40014;
inline constexpr int32_t Cmd_Normal = 40021;
inline constexpr int32_t Cmd_Expert = 40022;
inline constexpr int32_t Cmd_Help = 40031;

// The settings dialog and its fields.
inline constexpr int32_t Settings = 3001;
inline constexpr int32_t Note = 3002;
enum Settings_Field : int32_t {
  Title_Field = 1101, Cycles_Field, Weight_Field, Refine_Field, Xray_Field, Neutron_Field, Shape_Field,
  Phases_Field, Order_Field, Smooth_Field, Progress_Field, Pages_Field, Picture_Field, Model_Field,
  Atoms_Field, Note_Button, Note_Text = 1201
};

// The 3-D view: a modeless dialog whose picture field carries an OpenGL view.
inline constexpr int32_t View_3D = 3003;
enum View_Field : int32_t { View_Picture = 1301, View_Save = 1302, View_Close = 1303 };
inline constexpr int32_t View_Width = 360, View_Height = 270;

kit::Resources_Type Demo_Resources();

/// Adds to the kit's 3-D model a cube of half side `half` (six quads of four corners each)
/// and a sphere of
/// `stacks` x `slices` facets (triangles at the poles), facets counter-clockwise seen from
/// outside.
void Add_Cube(const std::array<float, 3>& centre, float half, int32_t material);
void Add_Sphere(const std::array<float, 3>& centre, float radius, int32_t stacks, int32_t slices, int32_t material);

struct Demo_Result {
  int32_t Status = 0;
  std::string Log;   ///< the text of the log pane when the program left
};

/// Runs the program on the kit already started; arguments: "--stub PATH" the stub
/// program, "--out FOLDER" where its output goes.
Demo_Result Run_Demo(const std::vector<std::string>& arguments);

}  // namespace kit_demo
