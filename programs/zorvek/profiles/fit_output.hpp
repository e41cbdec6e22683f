// fit_output.hpp
// What the embedded profile fits leave behind: the listing "_pf.out" (banner, echo of the
// input, final chi2 and the least-squares report), the final listing in the Info Window,
// the resolution table "_pf.irf" of the Gaussian and Lorentzian widths of each fitted
// constant-wavelength peak, and the observed/calculated file of the individual peaks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {

struct Zorvek_Type;

/// The pattern file's name up to the last "." of its own name (the whole trimmed name when
/// there is no "." after its first character): the base of every file a fit writes.
std::string Fit_Base_Name(const std::string& file_name);

/// Lines of the banner and echo of the constant-wavelength listing, before the fit.
std::vector<std::string> CW_Out_Header(const Zorvek_Type& z, int32_t used_peaks);
/// Lines of the banner and echo of the time-of-flight listing, before the fit.
std::vector<std::string> TOF_Out_Header(const Zorvek_Type& z, int32_t used_peaks);

/// The final listing of a constant-wavelength fit, one line a call to `write`.
void CW_Final_Lines(const Zorvek_Type& z, const std::function<void(const std::string&)>& write);
/// The final listing of a time-of-flight fit.
void TOF_Final_Lines(const Zorvek_Type& z, const std::function<void(const std::string&)>& write);
/// The Info Window with the fit's lines, moved off the plot (and its legend, inside the
/// frame) where it covers any of it: beside the main window where the screen has room for
/// its width, else under it; the main window goes up to the top of the screen for that and,
/// where even so there is no room for ten lines, gives up height.
void Keep_Info_Window_Off_The_Plot();
/// Both listings into the Info Window; each sets the listing's flag first.
void Show_CW_Final_Parameters(Zorvek_Type& z);
void Show_TOF_Final_Parameters(Zorvek_Type& z);

/// Brent's root of f on [a, b] with `tolerance`; `bracketed` is false when f(a) and f(b)
/// have the same strict sign (the search runs anyway).
double Brent_Root(const std::function<double(double)>& f, double a, double b, double tolerance, bool& bracketed);
/// Residuals of the Thompson-Cox-Hastings relations: eta from q = HL/H, and H from HG, HL.
double TCH_Eta_Residual(double q, double eta_target);
double TCH_HG_Residual(double hg, double h_target, double hl);

/// The resolution table's first two lines (written when the file is created).
std::vector<std::string> IRF_Table_Header(int32_t used_peaks);
/// The row of one fitted peak of FWHM `h` and Lorentzian fraction `eta` at 2theta `tth`.
std::string IRF_Table_Row(float tth, float h, float eta, float s_l, float d_l);

/// The observed/calculated file of a fit, in the current folder.
inline constexpr const char* Obs_Calc_File = "lorvanx_obscalc.xyy";
/// The lines of that file: x, y, ycalc of slot 1 and y of slots 2..N_Profiles.
std::vector<std::string> Obs_Calc_Lines(const Zorvek_Type& z);

}  // namespace zv
