// peak_commands.hpp
// The main window's commands of the peak, background and fitting tools that this build
// serves: the tools switched on and off, the automatic detections, the insert and delete
// modes of the mouse, the peak files loaded, the start of a fit, and the exports of the
// background points and of the shown pattern.
#pragma once
#include <cstdint>

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Cmd_Fit_Enable = 40095, Cmd_Fit_Disable = 40099, Cmd_Fit_Detect = 40194,
                         Cmd_Fit_Load_Pik = 40224, Cmd_Peaks_Enable = 40096, Cmd_Peaks_Disable = 40097,
                         Cmd_Peaks_Detect = 40092, Cmd_Satellites_Detect = 40180, Cmd_Peaks_Clear = 40147,
                         Cmd_Backg_Enable = 40138, Cmd_Backg_Disable = 40139, Cmd_Backg_Detect = 40159,
                         Cmd_Backg_Clear = 40148, Cmd_Fit_Clear = 40146, Cmd_Fit_Start = 40150,
                         Cmd_Peak_Insert = 40093, Cmd_Peak_Delete = 40094, Cmd_Backg_Insert = 40144,
                         Cmd_Backg_Delete = 40145;

/// Serves `command` when it is one of these; false otherwise.
bool Peak_Command(Zorvek_Type& z, int32_t command);

/// The fitting run of "Start/Repeat Refinement" (from its first step, which may choose the
/// peaks to fit) or of a loaded peak file (from its second): the dialog and the fit of the
/// kind of profile 1's scattering variable.
void Fitting_Run(Zorvek_Type& z, bool choose_peaks);

}  // namespace zv
