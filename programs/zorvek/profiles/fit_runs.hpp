// fit_runs.hpp
// The interactive side of the embedded profile fitting: the parameter dialogs of the
// constant-wavelength fit (dialog 170) and of the time-of-flight fit (dialog 178), in which
// the user reviews starting values and refine flags, and the runs that fit the first
// profile of the store with the Levenberg-Marquardt driver, report cycle by cycle in the
// Info Window, draw the result, copy the refined values back and write the listing, the
// resolution table and the updated peak file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_CW_Fit = 170, Dialog_TOF_Fit = 178;
// Dialog 170.
inline constexpr int32_t CW_Cycles = 1612, CW_Radio_None = 1621, CW_Radio_Irf = 1622, CW_Radio_Ipc = 1623,
                         CW_Radio_Group = 1620, CW_Grid_Bgr = 1624, CW_Grid_Wave = 1614, CW_Grid_Profile = 1615,
                         CW_Grid_Asym = 1619, CW_Grid_Peaks = 1625, CW_Irf_Name = 1632, Fit_Load_Irf = 1050,
                         CW_Nullify_Shifts = 1726, CW_Fix_Shifts = 1733, Fit_Vary_Bgr = 1718, Fit_Fix_Bgr = 1719,
                         CW_Vary_Pos = 1727, CW_Fix_Pos = 1728, CW_Vary_Fwhm = 1729, CW_Fix_Fwhm = 1730,
                         CW_Vary_Eta = 1731, CW_Fix_Eta = 1732, Fit_Save_Calc = 1737, Fit_Plot_Peaks = 1738;
// Dialog 178.
inline constexpr int32_t TOF_Cycles = 1051, TOF_Irf_Name = 1035, TOF_D2TOF = 1631, TOF_Grid_Bgr = 1052,
                         TOF_Grid_Global = 1053, TOF_Grid_Peaks = 1630, TOF_Vary_Pos = 1723, TOF_Fix_Pos = 1724,
                         TOF_Vary_Sigma = 1720, TOF_Fix_Sigma = 1721, TOF_Fix_Shifts = 1722,
                         TOF_Nullify_Shifts = 1726, TOF_Fix_All = 1725;

/// Dialogs 170 and 178.
std::vector<kit::Dialog_Resource> Fit_Dialog_Resources();

/// One line of a running fit: to the standard output and the Info Window, which it keeps
/// off the plot.
void Show_Fit_Progress(const std::string& line);

/// Dialog 170: the starting values of a constant-wavelength fit into the fit vector;
/// `cancelled` when the user cancelled or nothing can be fitted.
void Fit_Parameters_Dialog_CW(Zorvek_Type& z, bool& cancelled);
/// Fits profile 1 with the vector of dialog 170; `error` 1 when the work arrays could not
/// be had.
void Run_CW_Profile_Fit(Zorvek_Type& z, const std::string& file_name, int32_t& error);

/// Dialog 178: the starting values of a time-of-flight fit into the fit vector.
void Fit_Parameters_Dialog_TOF(Zorvek_Type& z, bool& cancelled);
/// Fits profile 1 with the vector of dialog 178.
void Run_TOF_Profile_Fit(Zorvek_Type& z, const std::string& file_name, int32_t& error);

/// The points of the fit's background: those of the table when it holds more than two,
/// otherwise the range ends with every other detected peak between them.
void Prepare_Fit_Background(Zorvek_Type& z);

}  // namespace zv
