// profile_arithmetic.hpp
// Arithmetic on whole profiles of the store: the sum, the mean and the difference as new
// profiles, the per-profile shift and multiplier (with their totals saved as an efficiency
// file), and the point-by-point efficiency correction read from such a file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Sum_Average = 141, Sum_Prompt = 1338, Sum_Grid = 1331;
inline constexpr int32_t Dialog_Difference = 139, Difference_A = 1226, Difference_B = 1227;
inline constexpr int32_t Dialog_Multiply = 159, Multiply_Grid = 1527, Multiply_Shift = 1530, Multiply_Factor = 1531,
                         Multiply_Norm_Value = 1666, Multiply_Set_Shift = 1528, Multiply_Set_Factor = 1529,
                         Multiply_Normalize = 1665, Multiply_Apply = 1532, Multiply_Save = 1534, Multiply_Close = 1533;
inline constexpr int32_t Cmd_Summation = 40100, Cmd_Average = 40123, Cmd_Difference = 40101, Cmd_Multiply = 40162,
                         Cmd_Efficiency = 40163;
/// The efficiency file the program writes, in the current folder.
inline constexpr const char* Efficiency_File_Name = "zorvek-2006.eff";

/// Totals of the shifts added and the multipliers applied to each profile number in this
/// run (1..Max_Profiles); nothing resets them.
struct Arithmetic_Type {
  std::vector<float> Shift_Totals = std::vector<float>(Max_Profiles, 0.0f);
  std::vector<float> Multiplier_Totals = std::vector<float>(Max_Profiles, 1.0f);
};

/// One record of an efficiency file: the index, the abscissa correction, the efficiency.
struct Efficiency_Record_Type {
  int32_t index = 0;
  float correction = 0.0f;
  float efficiency = 1.0f;
};

/// Writes `records` in the efficiency layout (I5, 2F14.5) to `path`, replacing it; false
/// with the reason in `errmess` (naming the file) when it cannot be written whole.
bool Write_Efficiency_File(const std::string& path, const std::vector<Efficiency_Record_Type>& records,
                           std::string& errmess);

/// The store's kinds of profile that arithmetic leaves alone.
bool Refinement_Kind(const Profile_Info_Type& info);

/// Appends to the store the sum (mode 0) or the mean (any other mode) of the profiles
/// `chosen` (numbers from 1, ascending), as dialog 141's OK does; err and errmess as the
/// menu dispatch expects.
void Combine_Profiles(Zorvek_Type& z, int32_t mode, const std::vector<int32_t>& chosen, bool& err,
                      std::string& errmess);
/// Appends profile a minus profile b.
void Subtract_Profiles(Zorvek_Type& z, int32_t a, int32_t b, bool& err, std::string& errmess);
/// x + shift, y * factor (variances by its square) on profile k, and the totals.
void Shift_Multiply_Profile(Zorvek_Type& z, int32_t k, float shift, float factor);
/// Corrects every profile by the efficiency file `path`: errmess names what refused it.
void Correct_By_Efficiency_File(Zorvek_Type& z, const std::string& path, bool& err, std::string& errmess);

void Sum_Average_Profiles(Zorvek_Type& z, int32_t mode, bool& err, std::string& errmess);
void Difference_Profiles(Zorvek_Type& z, bool& err, std::string& errmess);
void Multiply_Shift_Normalize(Zorvek_Type& z, bool& err, std::string& errmess);
void Apply_Efficiency_Correction(Zorvek_Type& z, bool& err, std::string& errmess);

/// The smallest and largest of y(1..npts), the largest single-precision magnitude (and its
/// negative) without points.
void Intensity_Range(orvl::Diffraction_Pattern_Type& pat);
/// Appends a copy of profile `source` as the new last profile; false with the store-full
/// message in errmess when all slots are in use.
bool Append_Copy(Zorvek_Type& z, int32_t source, std::string& errmess);

std::vector<kit::Dialog_Resource> Arithmetic_Dialog_Resources();

}  // namespace zv
