// model_dialogs.hpp
// The refinement sub-dialogs of the model beside the atoms and the profile: the background
// of a pattern (points or coefficients), its instrumental parameters, and per phase and
// pattern the integrated-intensity scales and extinction, the further parameters, the
// hkl-dependent peak shifts and the size and strain broadening; with the titles that the
// general formulations of shifts, strain and size take by Laue class.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "programs/pelquin/pelquin.hpp"

namespace pelquin {

// ---- resources ----
inline constexpr std::int32_t Dialog_Background_Points = 127, Dialog_Background_Coefficients = 128,
                              Dialog_Instrument = 131, Dialog_Further = 172, Dialog_Intensities = 194,
                              Dialog_Microstructure = 198, Dialog_Shifts = 199;
// Pages of the shift dialog: axis, rules, general formulation.
inline constexpr std::int32_t Page_Shift_Axis = 130, Page_Shift_Rules = 207, Page_Shift_General = 261;
// Pages of the size and strain dialog: strain and size, and their model pages.
inline constexpr std::int32_t Page_Strain = 210, Page_Size = 134, Page_Axial = 169, Page_More_Strain = 244,
                              Page_Quartic = 269, Page_Platelet = 205, Page_Size_Rules = 265,
                              Page_Harmonics = 280, Page_General_Size = 286;
// Grids and lists of the Laue-class pages.
inline constexpr std::int32_t Id_Shift_Class = 1284, Id_Shift_General = 1412, Id_Strain_Class = 1392,
                              Id_Strain_Quartic = 1402, Id_Size_Class = 1393, Id_Size_Harmonics = 1391;

/// The dialogs of this file, added to the editor's resources.
std::vector<kit::Dialog_Resource> Model_Dialog_Resources();

// ---- parameter titles by Laue class (laue_labels.cpp) ----
/// One row of a Laue-class table: the class code, its item in the class list (from 1), the
/// grid's columns and the parameter names in the order of their slots; the quadratic terms
/// of a shift class come first (`Quadratic` of them).
struct Laue_Labels_Type {
  std::int32_t Code;
  std::int32_t Item;
  std::int32_t Columns;
  std::int32_t Quadratic;
  std::vector<std::string> Names;
};
/// The rows for a shift model `ModS`, a strain class and a harmonic `Size-Model`; nullptr
/// for any other code.
const Laue_Labels_Type* Shift_Labels_Of(std::int32_t code);
const Laue_Labels_Type* Strain_Labels_Of(std::int32_t code);
const Laue_Labels_Type* Harmonic_Labels_Of(std::int32_t code);
/// The items of the three class lists.
const std::vector<std::string>& Shift_Class_Items();
const std::vector<std::string>& Strain_Class_Items();
const std::vector<std::string>& Harmonic_Class_Items();
/// The code of an item (from 1) of each class list; 0 when it has none.
std::int32_t Shift_Code_Of_Item(std::int32_t item);
std::int32_t Strain_Code_Of_Item(std::int32_t item);
std::int32_t Harmonic_Code_Of_Item(std::int32_t item);
/// Column count and titles of the general grids of the current page for a class code
/// (grid 1412, 1402 with list 1392, 1391 with list 1393); any other code changes nothing.
void Set_Shift_Labels(std::int32_t code);
void Set_Strain_Labels(std::int32_t code);
void Set_Harmonic_Labels(std::int32_t code);

/// What a refinement sub-dialog does with its messages: field changes, OK (true closes it),
/// Refine All and Fix All with their status, its other push buttons, and its help page.
struct Dialog_Handlers_Type {
  std::function<void(const kit::Message_Type&)> Field;
  std::function<bool()> Ok;
  std::function<void(const std::string&)> Mark;
  std::function<void(std::int32_t)> Button;
  std::string Help;
};
/// Shows the loaded and filled `dialog`, serves its messages (field changes reported while
/// it is open) until OK succeeds, Cancel or its close button, and unloads it.
void Serve_Dialog(Pelquin_Type& e, std::int32_t dialog, const Dialog_Handlers_Type& handlers);

// ---- the dialogs ----
void Dialog_RefPatBackPoints(Pelquin_Type& e, std::int32_t n);
void Dialog_RefPatBackground(Pelquin_Type& e, std::int32_t n);
void Dialog_RefPatInstrum(Pelquin_Type& e, std::int32_t n);
void Dialog_RefPhaPatIntensities(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern);
void Dialog_RefPhaPatFurther(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern);
void Dialog_RefPhaPatShifts(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern);
void Dialog_RefPhaPatMicrostruct(Pelquin_Type& e, std::int32_t phase, std::int32_t pattern);

/// The points of a background file: lines of two numbers (position, height) or three (and
/// the height's code), "!" comments and other lines skipped. `cubic` is set when a line had
/// three numbers. False, with `message` naming the file and line, when the file holds more
/// than `limit` points; nothing is returned then.
struct Background_Point_Type {
  float Position = 0.0f, Height = 0.0f, Code = 0.0f;
};
bool Read_Background_File(const std::string& path, std::size_t limit, std::vector<Background_Point_Type>& points,
                          bool& cubic, std::string& message);

}  // namespace pelquin
