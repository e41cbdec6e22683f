// detection.cpp
// Peak, satellite and background detection on slot 1 over the plotted range, and the
// fit peaks prepared from the peak list.
#include "programs/zorvek/profiles/detection.hpp"

#include <algorithm>
#include <cmath>

#include "kit/dialogs.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/zorvek/profiles/peak_search.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using kit::Field;
using kit::Field_Kind;

kit::Field_Resource Real(int32_t id, const char* caption) {
  kit::Field_Resource f = Field(id, Field_Kind::Real, caption);
  f.Format = "F10.4";
  return f;
}

kit::Field_Resource Iterations() {
  kit::Field_Resource f = Field(Detect_Iterations, Field_Kind::Spin, ": Iterations");
  f.Min = 0;
  f.Max = 100;
  return f;
}

/// The parameter dialog `dialog` with the present parameters; false, with `message`
/// "Cancelled", when it is left otherwise than with OK.
bool Parameter_Dialog(Peak_Search_Type& s, int32_t dialog, std::string& message) {
  const bool peaks = dialog == Dialog_Peak_Detection;
  kit::Load_Dialog(dialog);
  if (peaks) {
    kit::Put_Real(Detect_Peak_Threshold, s.peak_threshold);
    kit::Put_Real(Detect_Shoulder_Threshold, s.shoulder_threshold);
    kit::Put_Radio(s.Peak_Type >= 2 && s.Peak_Type <= 4 ? Detect_Single + s.Peak_Type - 1 : Detect_Single);
  }
  kit::Put_Real(Detect_Bkg_Threshold, s.bkg_threshold);
  kit::Put_Integer(Detect_Iterations, s.Smooth_Iterations);
  if (kit::Show_Modal(dialog) != kit::Id_Ok) {
    kit::Unload_Dialog(dialog);
    message = "Cancelled";
    return false;
  }
  // A field that does not read as a number keeps the value it had.
  if (peaks) {
    kit::Get_Real(Detect_Peak_Threshold, s.peak_threshold);
    kit::Get_Real(Detect_Shoulder_Threshold, s.shoulder_threshold);
    const int32_t button = kit::Get_Radio(Detect_Single);
    if (button >= Detect_Single && button <= Detect_Single + 3) s.Peak_Type = button - Detect_Single + 1;
  }
  kit::Get_Real(Detect_Bkg_Threshold, s.bkg_threshold);
  kit::Get_Integer(Detect_Iterations, s.Smooth_Iterations);
  kit::Unload_Dialog(dialog);
  return true;
}

/// The wavelengths of the constant-wavelength fit from the peak type.
void Set_Fit_Wavelengths(Zorvek_Type& z) {
  const Peak_Type_Lines l = Lines_Of_Peak_Type(z.Search.Peak_Type, Slot_Pattern(z.Store, 1).conv_const[0]);
  z.Fit.CW_Lambda1 = l.lambda1;
  z.Fit.CW_Lambda2 = l.lambda2;
  z.Fit.CW_Ka_Ratio = l.ratio;
}

/// The steps every detection shares: a loaded pattern, the parameter dialog (then the
/// wavelengths of the peak type when `wavelengths`), the search on slot 1 over the plotted
/// range and the capacity of the table it fills. False with `message` at the first refusal.
bool Dialog_And_Search(Zorvek_Type& z, int32_t dialog, bool wavelengths, const char* mode, int32_t capacity,
                       const char* too_many, Pattern_Search_Result& r, bool& failed, std::string& message) {
  failed = true;
  message.clear();
  if (z.Store.N_Profiles < 1) {
    message = "No profile has been loaded: there is no pattern to search";
    return false;
  }
  if (!Parameter_Dialog(z.Search, dialog, message)) return false;
  if (wavelengths) Set_Fit_Wavelengths(z);
  // The search's file has a fixed name: one this window did not write is replaced only when
  // the user agrees, and the search goes on without it otherwise.
  Search_Pattern_Peaks(z.Search, Slot_Pattern(z.Store, 1), z.Limits.XminPlot, z.Limits.XmaxPlot, mode, r,
                       [&z](const std::string& file, std::string_view what) {
                         return kit::May_Write_File(z.Written, file, kit::Written_Name::Program, what);
                       });
  if (z.Search.Search_Error) {
    message = z.Search.Search_Error_Text;
    return false;
  }
  if (r.n > capacity) {
    message = too_many;
    return false;
  }
  return true;
}

/// Dialog 148, the wavelengths and the peak search, then the copy into the peak list that
/// keeps no two peaks within three abscissa steps.
void Detect_Peaks(Zorvek_Type& z, bool& failed, std::string& message) {
  Pattern_Search_Result r;
  if (!Dialog_And_Search(z, Dialog_Peak_Detection, true, " ", Max_Peaks, "Maximum number of peaks reached!", r, failed,
                         message))
    return;
  const float spacing = 3.0f * Slot_Pattern(z.Store, 1).step;
  Peak_Tables_Type& t = z.Tables;
  float last = 0.0f;
  int32_t count = 0;
  for (int32_t k = 0; k < r.n; ++k) {
    const float x = r.positions[static_cast<std::size_t>(k)];
    if (!(std::fabs(last - x) > spacing)) continue;
    float* e = &t.Peaks[static_cast<std::size_t>(3 * count++)];
    e[0] = x;
    e[1] = r.values[static_cast<std::size_t>(k)];
    e[2] = r.backgrounds[static_cast<std::size_t>(k)];
    last = x;
  }
  t.N_Peaks = count;
  failed = false;
}

/// The plotted abscissa `x` located in slot 1 (clamped to its points), with its intensity.
float Intensity_At(const orvl::Diffraction_Pattern_Type& p, float x) {
  const int32_t n = std::min<int32_t>(p.npts, static_cast<int32_t>(p.y.size()));
  if (n < 1) return 0.0f;
  const int32_t i = std::clamp(orvl::Locate_In_Sorted(p.x, n, x), 1, n);
  return p.y[static_cast<std::size_t>(i - 1)];
}

/// The fitted range from the background points, or the plotted range with two background
/// points at its ends; the ends are marked for the fitting overlay.
void Fit_Range(Zorvek_Type& z) {
  Fit_Setup_Type& f = z.Fit;
  Peak_Tables_Type& t = z.Tables;
  const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(z.Store, 1);
  if (t.N_Bgr_Points != 0) {
    const int32_t n = std::clamp(t.N_Bgr_Points, 1, Max_Bgr_Points);
    f.Fit_X_Init = t.Bgr_Points[0];
    f.Fit_Y_Init = t.Bgr_Points[1];
    f.Fit_X_Fin = t.Bgr_Points[static_cast<std::size_t>(2 * (n - 1))];
    f.Fit_Y_Fin = t.Bgr_Points[static_cast<std::size_t>(2 * (n - 1) + 1)];
  } else {
    f.Fit_X_Init = z.Limits.XminPlot;
    f.Fit_X_Fin = z.Limits.XmaxPlot;
    f.Fit_Y_Init = Intensity_At(p, f.Fit_X_Init);
    f.Fit_Y_Fin = Intensity_At(p, f.Fit_X_Fin);
    t.N_Bgr_Points = 2;
    t.Bgr_Points[0] = f.Fit_X_Init;
    t.Bgr_Points[1] = f.Fit_Y_Init;
    t.Bgr_Points[2] = f.Fit_X_Fin;
    t.Bgr_Points[3] = f.Fit_Y_Fin;
  }
  f.Fit_Xmin = f.Fit_X_Init;
  f.Fit_Bmin = f.Fit_Y_Init;
  f.Fit_Xmax = f.Fit_X_Fin;
  f.Fit_Bmax = f.Fit_Y_Fin;
  f.Fit_MinSet = f.Fit_MaxSet = true;
}

}  // namespace

std::vector<kit::Dialog_Resource> Detection_Dialog_Resources() {
  kit::Dialog_Resource peaks{Dialog_Peak_Detection, "Peaks detection condition", 360, 300, {}};
  peaks.Fields = {Real(Detect_Peak_Threshold, ": peak_threshold"), Real(Detect_Shoulder_Threshold, ": shoulder_threshold"),
                  Real(Detect_Bkg_Threshold, ": bkg_threshold"), Iterations(),
                  Field(Detect_Peak_Type_Group, Field_Kind::Group_Box, "Peak type")};
  const char* types[4] = {"Single peaks", "doublets: (Cu-Ka)", "doublets: (Mo-Ka)", "doublets: (Co-Ka)"};
  for (int32_t i = 0; i < 4; ++i) {
    kit::Field_Resource f = kit::Inside(Detect_Peak_Type_Group, Field(Detect_Single + i, Field_Kind::Radio, types[i]));
    f.Group = 1;
    peaks.Fields.push_back(f);
  }
  peaks.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  peaks.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  kit::Dialog_Resource background{Dialog_Background_Detection, "Background detect condition", 320, 160, {}};
  background.Fields = {Real(Detect_Bkg_Threshold, ": bkg_threshold"), Iterations(),
                       Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"),
                       Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  return {peaks, background};
}

void Auto_Peak_Detection(Zorvek_Type& z, bool& failed, std::string& message) { Detect_Peaks(z, failed, message); }

void Auto_Satellite_Detection(Zorvek_Type& z, bool& failed, std::string& message) {
  Pattern_Search_Result r;
  if (!Dialog_And_Search(z, Dialog_Peak_Detection, false, "satellites", Max_Peaks, "Maximum number of peaks reached!", r,
                         failed, message))
    return;
  Peak_Tables_Type& t = z.Tables;
  for (int32_t k = 0; k < r.n; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    t.Peaks[3 * i] = r.positions[i];
    t.Peaks[3 * i + 1] = r.values[i];
    t.Peaks[3 * i + 2] = r.backgrounds[i];
  }
  t.N_Peaks = r.n;
  failed = false;
}

void Auto_Background_Detection(Zorvek_Type& z, bool& failed, std::string& message) {
  Pattern_Search_Result r;
  if (!Dialog_And_Search(z, Dialog_Background_Detection, false, "background", Max_Bgr_Points,
                         "Max num. points for background", r, failed, message))
    return;
  Peak_Tables_Type& t = z.Tables;
  for (int32_t k = 0; k < r.n; ++k) {
    t.Bgr_Points[static_cast<std::size_t>(2 * k)] = r.positions[static_cast<std::size_t>(k)];
    t.Bgr_Points[static_cast<std::size_t>(2 * k + 1)] = r.values[static_cast<std::size_t>(k)];
  }
  t.N_Bgr_Points = r.n;
  failed = false;
}

void Auto_Detect_Fit_Peaks(Zorvek_Type& z) {
  if (z.Store.N_Profiles < 1) {
    Error_Message("No profile has been loaded: there is no pattern to fit");
    return;
  }
  Fit_Setup_Type& f = z.Fit;
  Peak_Tables_Type& t = z.Tables;
  Fit_Range(z);
  if (t.N_Peaks <= 0) {
    bool failed = true;
    std::string message;
    Detect_Peaks(z, failed, message);
    if (failed) {
      Show_Refusal(orvl::Message_Within(message, 80));
      return;
    }
  }
  if (t.N_Peaks > Max_Peaks) {
    Info_Message("The maximum number of peaks to fit was reached!");
    t.N_Peaks = Max_Peaks;
  }
  const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(z.Store, 1);
  // The width estimate takes only the points that carry a sigma; a refinement profile
  // carries none, so its widths are estimated on its observed points alone.
  orvl::Diffraction_Pattern_Type observed;
  const bool no_sigma = p.sigma.size() < std::min(p.x.size(), p.y.size());
  if (no_sigma) {
    observed.x = p.x;
    observed.y = p.y;
    observed.sigma.assign(p.y.size(), 1.0f);
    observed.npts = p.npts;
  }
  const orvl::Diffraction_Pattern_Type& widths_of = no_sigma ? observed : p;
  if (t.N_Peaks > 0) {
    const float step = p.step > 0.0f ? p.step : (p.x.size() >= 2 ? p.x[1] - p.x[0] : 0.0f);
    const float half_range = 10.0f * step;
    const std::string var = orvl::Trim_Text(orvl::Lower_Case(p.scat_var));
    for (int32_t i = 0; i < t.N_Peaks; ++i) {
      Fit_Peak_Type& fp = f.Fit_Peaks[static_cast<std::size_t>(i)];
      const float* e = &t.Peaks[static_cast<std::size_t>(3 * i)];
      fp.position = e[0];
      fp.intensity = e[1];
      fp.mark_a = true;
      if (var != "2theta" && var != "tof") continue;
      const float w = orvl::Estimate_Peak_FWHM(widths_of, e[0], e[1], e[2], half_range);
      fp.width = w;
      fp.mark_b = true;
      fp.aux1 = var == "2theta" ? e[0] - w / 2.0f : 0.0f;
      fp.aux2 = var == "2theta" ? (e[1] - e[2]) / 2.0f + e[2] : 0.0f;
    }
    f.Npeak = t.N_Peaks;
  }
  // Peaks whose width was not found take the mean of the widths that were.
  float sum = 0.0f;
  int32_t m = 0;
  for (int32_t i = 0; i < f.Npeak; ++i)
    if (f.Fit_Peaks[static_cast<std::size_t>(i)].width > 0.0f) sum += f.Fit_Peaks[static_cast<std::size_t>(i)].width, ++m;
  for (int32_t i = 0; i < f.Npeak; ++i)
    if (!(f.Fit_Peaks[static_cast<std::size_t>(i)].width > 0.0f))
      f.Fit_Peaks[static_cast<std::size_t>(i)].width = sum / static_cast<float>(std::max(m, 1));
}

}  // namespace zv
