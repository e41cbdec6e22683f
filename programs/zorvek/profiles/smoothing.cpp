// smoothing.cpp
// The five-point and the Fourier filters, their dialog, and the zone peak search.
#include "programs/zorvek/profiles/smoothing.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "library/numerics/fft.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/profiles/profile_arithmetic.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using Field_Kind = kit::Field_Kind;
constexpr char CR = '\r';

}  // namespace

// The weights -3, 12, 17, 12, -3 over 35 add up to 1, so a constant stretch keeps its level. A
// lone 35 among zeros becomes 17, with 12 beside it and -3 two points away, so results can go
// below zero.
void Smooth_Savitzky_Golay_5(Strided<float> y, int32_t n) {
  if (n < 5) return;
  // The results go to t first because the neighbouring points still need the unsmoothed values;
  // writing into y inside the loop would feed smoothed points into the next ones.
  std::vector<float> t(static_cast<std::size_t>(n));
  for (int32_t j = 1; j <= n; ++j) t[static_cast<std::size_t>(j - 1)] = y(j);
  for (int32_t j = 3; j <= n - 2; ++j)
    t[static_cast<std::size_t>(j - 1)] =
        (12.0f * (y(j - 1) + y(j + 1)) + (-3.0f * y(j - 2) + 17.0f * y(j) - 3.0f * y(j + 2))) / 35.0f;
  for (int32_t j = 3; j <= n - 2; ++j) y(j) = t[static_cast<std::size_t>(j - 1)];
}

bool Complex_FFT(std::span<float> data, int32_t nn, int32_t direction) {
  if (nn < 1 || data.size() < 2 * static_cast<std::size_t>(nn)) return false;
  if (nn == 1) return true;
  std::span<std::complex<float>> c(reinterpret_cast<std::complex<float>*>(data.data()), static_cast<std::size_t>(nn));
  int32_t status = 0;
  // The library's forward transform has exp(-2 pi i jk/N); its inverse exp(+...) scaled by 1/N.
  orvl::Fft_Core(c, direction > 0 ? "INV" : "", status);
  if (status != 0) return false;
  // Undoes the 1/N of the library's inverse so that both directions are unscaled; Real_FFT and the
  // factor 2 in Fourier_Smooth_Curve count on that.
  if (direction > 0)
    for (std::complex<float>& v : c) v *= static_cast<float>(nn);
  return true;
}

// Direction 1 transforms first and splits afterwards; other values merge the packed spectrum first
// and then transform back. If that last transform fails the data are already changed, so a caller
// that needs them must pass a copy, as Fourier_Smooth_Curve does.
bool Real_FFT(std::span<float> data, int32_t n, int32_t direction) {
  if (n < 2 || data.size() < static_cast<std::size_t>(n)) return false;
  // The n/2 complex transform of the values taken in pairs, split into the transform of
  // the real sequence with a double-precision recurrence of the rotation factors.
  const auto d = [&data](int32_t i) -> float& { return data[static_cast<std::size_t>(i - 1)]; };
  double theta = 3.141592653589793 / static_cast<double>(n / 2);
  const double c1 = 0.5;
  double c2 = 0.0;
  if (direction == 1) {
    c2 = -0.5;
    if (!Complex_FFT(data, n / 2, 1)) return false;
  } else {
    c2 = 0.5;
    theta = -theta;
  }
  // wpr is cos(theta) - 1 written as -2 sin^2(theta / 2), which avoids the digits lost in
  // subtracting nearly equal numbers when theta is small.
  const double wtemp0 = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp0 * wtemp0, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  const int32_t n2p3 = n + 3;
  // Rewrites a bin and its mirror bin together. With n = 8 the loop runs once, on elements 3, 4
  // and 7, 8; the middle pair 5, 6 is skipped because the split would leave it as it is.
  for (int32_t i = 2; i <= n / 4; ++i) {
    const int32_t i1 = i + i - 1, i2 = 1 + i1, i3 = n2p3 - i2, i4 = 1 + i3;
    const double h1r = c1 * (d(i1) + d(i3)), h1i = c1 * (d(i2) - d(i4));
    const double h2r = -c2 * (d(i2) + d(i4)), h2i = c2 * (d(i1) - d(i3));
    d(i1) = static_cast<float>(h1r + wr * h2r - wi * h2i);
    d(i2) = static_cast<float>(h1i + wr * h2i + wi * h2r);
    d(i3) = static_cast<float>(h1r - wr * h2r + wi * h2i);
    d(i4) = static_cast<float>(-h1i + wr * h2i + wi * h2r);
    // wt keeps the old wr, which the line for wi still needs.
    const double wt = wr;
    wr = wt * wpr - wi * wpi + wr;
    wi = wi * wpr + wt * wpi + wi;
  }
  // The terms 0 and n/2 are both real and share the first pair. The values 1, 2 become 3, -1
  // forward, and backward 0.5 * (3 - 1) = 1 and 0.5 * (3 + 1) = 2. h saves d(1), which is
  // overwritten before d(2) is computed.
  const float h = d(1);
  if (direction == 1) {
    d(1) = h + d(2);
    d(2) = h - d(2);
    return true;
  }
  d(1) = static_cast<float>(c1 * (h + d(2)));
  d(2) = static_cast<float>(c1 * (h - d(2)));
  return Complex_FFT(data, n / 2, -1);
}

bool Fourier_Smooth_Curve(std::span<float> y, int32_t n, float window) {
  n = std::min<int32_t>(n, static_cast<int32_t>(y.size()));
  if (n < 2) return true;  // no neighbour to take the ends from: left as it is
  // m is the smallest power of two that reaches the target, and the transform length is half of
  // it, with room for the curve and a window of zeros. For n = 1000 and a window of 5 the target
  // is 2010, m is 2048 and l is 1024.
  int64_t m = 2;
  const int64_t target = static_cast<int64_t>(2.0 * n + 2.0 * window);
  while (m < target) m *= 2;
  const int64_t l = m / 2;
  // Real_FFT hands L / 2 complex values to the library, hence twice its maximum length.
  if (l > 2 * int64_t{orvl::Fft_Max_Length}) return false;
  std::vector<float> w(static_cast<std::size_t>(m), 0.0f);
  std::copy(y.begin(), y.begin() + n, w.begin());
  const int32_t L = static_cast<int32_t>(l);
  std::span<float> work(w.data(), static_cast<std::size_t>(L));
  if (!Real_FFT(work, L, 1)) return false;
  // The packed spectrum divided by L, with the gains of the window.
  const float scale = 1.0f / static_cast<float>(L);
  const double p = window, mm = static_cast<double>(m);
  w[0] *= scale;
  w[1] *= scale * static_cast<float>(std::max(0.0, 1.0 - 0.25 * p * p));
  // The gain 1 - (window * k / m)^2 falls as k grows. With a window of 5 and m = 2048 it is about
  // 0.003 at k = 409 and 0 at k = 410, and cut holds it at zero from there on. A wider window cuts
  // off earlier and smooths more.
  bool cut = false;
  for (int32_t k = 1; k < L / 2; ++k) {
    double g = 0.0;
    if (!cut) {
      const double r = p * k / mm;
      g = std::max(0.0, 1.0 - r * r);
      if (g <= static_cast<double>(L) * 1.0e-8) cut = true;
    }
    w[static_cast<std::size_t>(2 * k)] *= scale * static_cast<float>(g);
    w[static_cast<std::size_t>(2 * k + 1)] *= scale * static_cast<float>(g);
  }
  if (!Real_FFT(work, L, -1)) return false;
  // The inverse returns L / 2 times the sequence and the spectrum was divided by L, so the factor
  // 2 restores the scale.
  for (int32_t j = 2; j <= n - 1; ++j) y[static_cast<std::size_t>(j - 1)] = 2.0f * w[static_cast<std::size_t>(j - 1)];
  // The end points, where the zero padding would disturb the filtered curve most, repeat their
  // inner neighbours instead.
  y[0] = y[1];
  y[static_cast<std::size_t>(n - 1)] = y[static_cast<std::size_t>(n - 2)];
  return true;
}

// Looks for places where the derivative of a smoothed copy turns from positive to zero or below,
// drops those that do not stand out from the noise, and takes position and height from the
// unsmoothed points. New peaks go after those already listed; x must be ascending.
void Find_Peaks_In_Zone(Zorvek_Type& z, int32_t k, float xlow, float xhigh, bool& err, std::string& errmess) {
  // Set first so that the early returns report a failure; it is cleared at the very end.
  err = true;
  const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(z.Store, k);
  const int32_t n = std::min({p.npts, static_cast<int32_t>(p.x.size()), static_cast<int32_t>(p.y.size())});
  if (n < 1 || xlow > p.x[static_cast<std::size_t>(n - 1)] || xhigh < p.x[0]) {
    errmess = "Zone of peak detection out of range";
    return;
  }
  const auto x = [&p](int32_t i) { return p.x[static_cast<std::size_t>(i - 1)]; };
  const auto y = [&p](int32_t i) { return p.y[static_cast<std::size_t>(i - 1)]; };
  int32_t i1 = 1, i2 = n;
  while (i1 <= n && x(i1) < xlow) ++i1;
  while (i2 >= 1 && x(i2) > xhigh) --i2;
  if (i2 - i1 < 9) {
    errmess = "Number of points < 10";
    return;
  }
  // The whole pattern is smoothed, so points near the zone limits use their true neighbours, and
  // the stored intensities stay as they are.
  std::vector<float> b(p.y.begin(), p.y.begin() + n);
  Smooth_Savitzky_Golay_5(b);
  Smooth_Savitzky_Golay_5(b);
  const auto B = [&b](int32_t i) { return b[static_cast<std::size_t>(i - 1)]; };
  std::vector<float> d = b;
  // This is a difference per point, not per unit of x; the search below needs just its sign.
  for (int32_t i = i1 + 3; i <= i2 - 2; ++i)
    d[static_cast<std::size_t>(i - 1)] = (8.0f * (B(i + 1) - B(i - 1)) + B(i - 2) - B(i + 2)) / 12.0f;
  const auto D = [&d](int32_t i) { return d[static_cast<std::size_t>(i - 1)]; };
  Peak_Tables_Type& t = z.Tables;
  // D(i + 1) is read up to i = i2 - 2, within the zone's points.
  for (int32_t i = i1 + 3; i <= i2 - 2 && i + 2 <= n; ++i) {
    if (!(D(i) > 0.0f && D(i + 1) <= 0.0f)) continue;
    const float s = B(i - 2) + B(i - 1) + B(i) + B(i + 1) + B(i + 2);
    // 2.5 times the two outer points estimates the background under all five, and the excess must
    // be above sqrt(s). 10, 20, 30, 20, 10 gives 40 against 9.5 and passes; 20, 20, 21, 20, 20
    // gives 1 against 10 and is dropped. A negative s gives NaN, which fails the comparison and is
    // dropped too.
    if (!(std::sqrt(s) < s - 2.5f * (B(i - 2) + B(i + 2)))) continue;
    // Peaks already added stay in the list although err is true.
    if (t.N_Peaks >= Max_Peaks) {
      errmess = "Max num. peaks";
      return;
    }
    // Smoothing can move the maximum slightly, so the raw intensities decide between i and i + 1.
    const bool next = y(i + 1) > y(i) && y(i + 1) > y(i + 2);
    const std::size_t e = static_cast<std::size_t>(t.N_Peaks);
    t.Peaks[3 * e] = next ? x(i + 1) : x(i);
    t.Peaks[3 * e + 1] = next ? y(i + 1) : y(i);
    ++t.N_Peaks;
  }
  err = false;
}

// ---------------------------------------------------------------------------
// The commands and their dialog
// ---------------------------------------------------------------------------

namespace {

// A window of 0 means that the field gave no integer; Smooth_Fourier refuses it.
struct Smoothing_Choice {
  bool all = false;
  bool new_profile = false;
  bool efficiency = false;
  int32_t window = 5;
};

/// Dialog 140 with the prompt of the command; false on Cancel.
bool Smoothing_Dialog(Zorvek_Type& z, bool fourier, Smoothing_Choice& choice) {
  if (!kit::Load_Dialog(Dialog_Smoothing)) return false;
  kit::Put_Text(Smooth_Prompt, fourier ? "No. points for Fourier window" : "Select order polynomial");
  const bool single = orvl::Trim_Text(z.Plot.PlotMode) == "single";
  for (int32_t f : {Smooth_First, Smooth_All})
    kit::Set_Field_State(f, single ? kit::Field_State::Disabled : kit::Field_State::Enabled);
  kit::Put_Radio(Smooth_First);
  kit::Put_Integer(Smooth_Window, 5);
  if (!fourier) {
    kit::Set_Field_State(Smooth_Window, kit::Field_State::Disabled);
    kit::Set_Field_State(Smooth_Efficiency, kit::Field_State::Disabled);
  }
  // A new profile is a copy of profile 1, so its box is open only while the first profile is
  // selected.
  const auto state_of_new = [] {
    kit::Set_Field_State(Smooth_New_Profile, kit::Get_Radio(Smooth_First) == Smooth_First ? kit::Field_State::Enabled
                                                                                           : kit::Field_State::Disabled);
  };
  state_of_new();
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  const int32_t button = kit::Show_Modal(Dialog_Smoothing, [&](const kit::Message_Type& m) {
    if (m.Kind == kit::Message_Kind::Expose && m.Window == kit::Main_Window) Plot_Restore_Bitmap(z);
    if (m.Kind == kit::Message_Kind::Field_Changed && m.Window == Dialog_Smoothing) state_of_new();
    return false;
  });
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  // The fields are read before the dialog is unloaded, after Cancel as well; the callers then
  // ignore the choice. A tick in the new-profile box does not count when all profiles are chosen.
  choice.all = kit::Get_Radio(Smooth_First) == Smooth_All;
  choice.new_profile = !choice.all && kit::Get_Check(Smooth_New_Profile);
  choice.efficiency = kit::Get_Check(Smooth_Efficiency);
  int32_t w = 5;
  choice.window = kit::Get_Integer(Smooth_Window, w) ? w : 0;
  kit::Unload_Dialog(Dialog_Smoothing);
  return button == kit::Id_Ok;
}

std::string Kind_Of(Zorvek_Type& z, int32_t k) { return orvl::Trim_Text(Slot_Info(z.Store, k).kind); }

/// The new profile "<smoothing>" copied from profile 1; its number, or 0 (shown) when the
/// store is full.
int32_t New_Smoothed_Profile(Zorvek_Type& z) {
  std::string errmess;
  if (!Append_Copy(z, 1, errmess)) {
    Error_Message(errmess);
    return 0;
  }
  // The copy was appended, so it is the last profile. Its kind "SMOO" is one that Smooth_Fourier
  // accepts.
  const int32_t n = z.Store.N_Profiles;
  Slot_Info(z.Store, n).kind = orvl::Pad_Text("SMOO", 10);
  Slot_Info(z.Store, n).file_name = orvl::Pad_Text("<smoothing>", Info_Name_Length);
  return n;
}

// A view into the store, so the filters change the profile itself. A negative npts gives an empty
// view, and one beyond the array is cut to its size.
std::span<float> Intensities(Zorvek_Type& z, int32_t k) {
  orvl::Diffraction_Pattern_Type& p = Slot_Pattern(z.Store, k);
  return std::span<float>(p.y.data(), std::min(p.y.size(), static_cast<std::size_t>(std::max(p.npts, 0))));
}

void Fourier_Of(Zorvek_Type& z, int32_t k, float window) {
  const std::span<float> y = Intensities(z, k);
  if (!Fourier_Smooth_Curve(y, static_cast<int32_t>(y.size()), window))
    Error_Message("Profile " + orvl::Trim_Text(Slot_Info(z.Store, k).file_name) + CR +
                  "has too many points for the Fourier transform. It is left unchanged");
}

}  // namespace

void Smooth_Polynomial(Zorvek_Type& z) {
  Smoothing_Choice c;
  if (z.Store.N_Profiles < 1 || !Smoothing_Dialog(z, false, c)) return;
  if (!c.all) {
    if (Refinement_Kind(Slot_Info(z.Store, 1))) {
      Error_Message("Operation not permitted over this profile type");
      return;
    }
    const int32_t k = c.new_profile ? New_Smoothed_Profile(z) : 1;
    if (k > 0) Smooth_Savitzky_Golay_5(Intensities(z, k));
    return;
  }
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) {
    if (Refinement_Kind(Slot_Info(z.Store, k))) {
      Error_Message("Profile " + orvl::Trim_Text(Slot_Info(z.Store, k).file_name) + CR +
                    "is of PRF type. It will be ignored");
      continue;
    }
    Smooth_Savitzky_Golay_5(Intensities(z, k));
  }
}

void Smooth_Fourier(Zorvek_Type& z) {
  Smoothing_Choice c;
  if (z.Store.N_Profiles < 1 || !Smoothing_Dialog(z, true, c)) return;
  // Checked before a profile is copied or changed.
  if (c.window < 1 || c.window > 250) {
    Error_Message("Incorrect value of parameter ");
    return;
  }
  const float p = static_cast<float>(c.window);
  // Narrower than Smooth_Polynomial, which refuses just the profiles that Refinement_Kind reports.
  const auto data_kind = [&z](int32_t k) { return Kind_Of(z, k) == "DATA" || Kind_Of(z, k) == "SMOO"; };
  if (c.all) {
    for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) {
      if (!data_kind(k)) {
        Error_Message("Profile " + orvl::Trim_Text(Slot_Info(z.Store, k).file_name) + CR +
                      "is not of DATA type. It will be ignored");
        continue;
      }
      Fourier_Of(z, k, p);
    }
    return;
  }
  if (!data_kind(1)) {
    Error_Message("Operation not permitted over this profile type");
    return;
  }
  // The raw values are overwritten here, so the efficiency box has no effect on this path.
  if (!c.new_profile) {
    Fourier_Of(z, 1, p);
    return;
  }
  const int32_t n = New_Smoothed_Profile(z);
  if (n == 0) return;
  Fourier_Of(z, n, p);
  if (!c.efficiency) return;
  // Raw over smoothed intensities, point by point, as the efficiency correction reads them.
  const std::span<float> raw = Intensities(z, 1), smooth = Intensities(z, n);
  std::vector<Efficiency_Record_Type> records;
  for (std::size_t i = 0; i < raw.size() && i < smooth.size(); ++i)
    records.push_back({static_cast<int32_t>(i + 1), 0.0f, smooth[i] > 0.0f ? raw[i] / smooth[i] : 1.0f});
  std::string failure;
  if (!kit::May_Write_File(z.Written, Efficiency_File_Name, kit::Written_Name::Program, "efficiency file")) return;
  if (!Write_Efficiency_File(Efficiency_File_Name, records, failure)) Error_Message(failure);
}

// Both commands share this dialog; Smoothing_Dialog replaces the label text with the prompt of the
// command.
std::vector<kit::Dialog_Resource> Smoothing_Dialog_Resources() {
  kit::Dialog_Resource d{Dialog_Smoothing, "Smoothing / filtering", 380, 260, {}};
  d.Fields.push_back(kit::Field(Smooth_Prompt, Field_Kind::Label, "Select order polynomial"));
  kit::Field_Resource window = kit::Field(Smooth_Window, Field_Kind::Spin, "");
  d.Fields.push_back(window);
  d.Fields.push_back(kit::Field(1001, Field_Kind::Group_Box, "Apply over"));
  d.Fields.push_back(kit::Inside(1001, kit::Field(Smooth_First, Field_Kind::Radio, "First profile")));
  d.Fields.push_back(kit::Inside(1001, kit::Field(Smooth_All, Field_Kind::Radio, "All profiles")));
  d.Fields.push_back(kit::Field(Smooth_New_Profile, Field_Kind::Check, "Create a new smoothed profile"));
  d.Fields.push_back(kit::Field(Smooth_Efficiency, Field_Kind::Check, "Efficiency file: Raw/Smoothed"));
  d.Fields.push_back(kit::Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(kit::Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return {d};
}

}  // namespace zv
