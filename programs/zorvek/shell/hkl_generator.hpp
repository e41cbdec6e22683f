// hkl_generator.hpp
// The reflection generator of the main window: the reflections of a trial cell and space
// group in the present X space, shown as marks and tuned with sliders in window 156.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_HKLGen = 156, Dialog_HKLGen_Input = 157;
// Window 156.
inline constexpr int32_t HKLGen_SpGr_Label = 1439, HKLGen_CrystSys_Label = 1440, HKLGen_Change = 1441,
                         HKLGen_Start = 1437, HKLGen_Stop = 1438, HKLGen_Close = 2;
/// Fields, sliders, "Fine" boxes and the left and right range labels of a, b, c, alpha, beta, gamma.
inline constexpr std::array<int32_t, 6> HKLGen_Cell_Fields{1423, 1425, 1427, 1429, 1432, 1433};
inline constexpr std::array<int32_t, 6> HKLGen_Sliders{1426, 1428, 1430, 1431, 1434, 1436};
inline constexpr std::array<int32_t, 6> HKLGen_Fine_Boxes{1507, 1508, 1510, 1509, 1511, 1512};
inline constexpr std::array<int32_t, 6> HKLGen_Left_Labels{1513, 1514, 1516, 1515, 1518, 1517};
inline constexpr std::array<int32_t, 6> HKLGen_Right_Labels{1524, 1523, 1522, 1521, 1520, 1519};
// Dialog 157.
inline constexpr int32_t HKLGen_Input_SpGr = 1424, HKLGen_Radio_2Theta = 1020, HKLGen_Radio_TOF = 1021,
                         HKLGen_Input_Lambda = 1421, HKLGen_Input_Dtt1 = 1422, HKLGen_Input_Dtt2 = 1435;

/// The generator's own state for the run; the generated list and its count stand in the
/// plot state, which the redraw reads.
struct HKLGen_Type {
  std::string HKLGen_SpGr = "P b m n";  // 30
  std::string HKLGen_CrystSys;          // 30
  std::array<float, 6> HKLGen_Cell{5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
  std::array<float, 6> Base{};          ///< the cell the sliders scale
  std::array<float, 6> Divisor{200.0f, 200.0f, 200.0f, 200.0f, 200.0f, 200.0f};
};

/// The input dialog of the generator (space group, wavelength or time-of-flight
/// constants); err true with "Cancelled" or a refusal in errmess.
void Read_HKLGen_Input(Zorvek_Type& z, bool& err, std::string& errmess);
/// Fills the generated list from the cell fields of window 156 and the plot limits.
void Generate_HKLGen_Refl(Zorvek_Type& z, bool& err, std::string& errmess);
/// Window 156 in its stopped state, the cell constrained by its crystal system.
void Reset_HKLGen_Dialog(Zorvek_Type& z);
/// Handler of window 156: its buttons, sliders and "Fine" boxes.
void Ihand_WinHKLGen(Zorvek_Type& z, const kit::Message_Type& m);
/// Menu command "HKL Gen": the input dialog, then window 156 opened when it is not.
void Open_HKLGen(Zorvek_Type& z);

/// Dialogs 156 and 157.
std::vector<kit::Dialog_Resource> HKLGen_Dialog_Resources();

}  // namespace zv
