// detection.hpp
// The detection commands of the main window: the search of peaks, satellite peaks and
// background points on the pattern of slot 1 over the plotted range, with their parameter
// dialogs, and the preparation of the fit peaks for the profile fitting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Peak_Detection = 148, Dialog_Background_Detection = 149;
inline constexpr int32_t Detect_Peak_Threshold = 1356, Detect_Shoulder_Threshold = 1357,
                         Detect_Bkg_Threshold = 1358, Detect_Iterations = 1359, Detect_Peak_Type_Group = 1001,
                         Detect_Single = 1020;  ///< 1020..1023: Peak_Type 1..4

/// Dialogs 148 "Peaks detection condition" and 149 "Background detect condition".
std::vector<kit::Dialog_Resource> Detection_Dialog_Resources();

/// Replaces the peak list by the peaks found over the plotted range (no two within three
/// steps); `failed` stays true with `message` ("Cancelled" when the dialog was left).
void Auto_Peak_Detection(Zorvek_Type& z, bool& failed, std::string& message);
/// The same with the satellite peaks that the calculated profile leaves.
void Auto_Satellite_Detection(Zorvek_Type& z, bool& failed, std::string& message);
/// Replaces the background points by those found over the plotted range.
void Auto_Background_Detection(Zorvek_Type& z, bool& failed, std::string& message);
/// The fitted range from the background points (or the plotted range), the peaks detected
/// when the list is empty, and the fit peaks with their widths; reports by itself.
void Auto_Detect_Fit_Peaks(Zorvek_Type& z);

}  // namespace zv
