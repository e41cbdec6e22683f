// fit_output.cpp
// Listings, final parameters, resolution table and observed/calculated file of the fits.
#include "programs/zorvek/profiles/fit_output.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/zorvek/profiles/fit_models.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace zv {

namespace {

// Turns the state of a fit into text: the listing headers, the final parameters with standard
// deviations, the rows of a resolution table and the observed and calculated intensities.
// Parameters are read from z.Fit.Fit_Vector by number, so the offsets here must match the layout
// of the fit models: globals, background heights, peak blocks. Final_Lines writes both kinds of
// fit through a caller's `write` function, and the Show functions point it at the Info Window,
// which is then moved off the plot. Brent_Root serves the resolution table, where it solves two
// relations in turn for the Gaussian and Lorentzian widths.
template <class... A>
std::string W(std::string_view format, const A&... a) {
  return orvl::Fortran_Write(format, a...);
}

float Value(const orvl::LSQ_Parameter_Vector_Type& v, int32_t k) { return Par(v, k); }
int32_t Flag(const orvl::LSQ_Parameter_Vector_Type& v, int32_t k) { return v.code[static_cast<std::size_t>(k - 1)]; }
float Sigma(const orvl::LSQ_Parameter_Vector_Type& v, int32_t k) { return v.sigma[static_cast<std::size_t>(k - 1)]; }

/// The value(sigma) text of parameter k, trimmed, scaled by `scale`.
std::string V_S(const orvl::LSQ_Parameter_Vector_Type& v, int32_t k, float scale = 1.0f, std::size_t length = 150) {
  std::string text;
  // Value and sigma take the same factor, so the relative error shown is that of the fit.
  orvl::SetNum_Std(Value(v, k) * scale, Sigma(v, k) * scale, text, length);
  return orvl::Trim_Text(text);
}

/// The same right-adjusted in 18 characters.
std::string V_S18(const orvl::LSQ_Parameter_Vector_Type& v, int32_t k, float scale = 1.0f) {
  const std::string t = V_S(v, k, scale, 18);
  // Longer text is cut to 18 characters so that the columns after it stay in line.
  return t.size() >= 18 ? t.substr(0, 18) : std::string(18 - t.size(), ' ') + t;
}

// Points are stored in pairs with the abscissa first: point 3 is at entry 4.
float Bgr_X(const Zorvek_Type& z, int32_t i) { return z.Tables.Bgr_Points[static_cast<std::size_t>(2 * (i - 1))]; }

std::string Title_Line(const Zorvek_Type& z) {
  return " => TITLE: " + orvl::Pad_Text(z.Store.Profiles[0].title, 180);
}

/// The intensity scale of the listings: 10000 over the largest fitted intensity when it is
/// larger, else 1; with the lines that announce it.
float Intensity_Scale(const orvl::LSQ_Parameter_Vector_Type& v, int32_t first, int32_t per_peak, int32_t n,
                      const std::function<void(const std::string&)>& write) {
  // Starting from 10000 makes smaller intensities keep the scale 1. A largest value of 50000 gives
  // 0.2 and is listed as 10000. `first + 1` is the intensity, the second parameter of each block.
  float largest = 10000.0f;
  for (int32_t j = 0; j < n; ++j) largest = std::max(largest, Value(v, first + 1 + per_peak * j));
  if (!(largest > 10000.0f)) return 1.0f;
  const float s = 10000.0f / largest;
  write(" ");
  write(W("(a,f12.7)", "  Scale factor applied to all integrated intensities:", s));
  write(" ");
  return s;
}

/// Room the windows take beside the client areas that the kit reports: the main window's
/// menu, tool and status bars, the title over the Info Window's lines, a border at the sides.
constexpr int32_t Bars = 90, Info_Title = 32, Border = 8;
/// The lines the Info Window keeps at the least (some ten), and the plot's least height;
/// on a screen too small for both, the plot keeps three fifths of the room.
constexpr int32_t Least_Lines = 160, Least_Plot = 300;

}  // namespace

// Tries the places in order: right of the main window, left of it, then underneath, where the main
// window may first be moved up and made lower. Nothing moves when the Info Window does not exist,
// its position cannot be read, or it already stands clear of the plot.
void Keep_Info_Window_Off_The_Plot() {
  const int32_t info = kit::Info_Window();
  int32_t mx = 0, my = 0, ix = 0, iy = 0;
  if (info < 0 || !kit::Window_Exists(info) || !kit::Window_Position(kit::Main_Window, mx, my) ||
      !kit::Window_Position(info, ix, iy))
    return;
  const int32_t sw = kit::Screen_Width(), sh = kit::Screen_Height();
  int32_t mw = kit::Window_Width(kit::Main_Window), mh = kit::Window_Height(kit::Main_Window);
  const int32_t iw = std::min(kit::Window_Width(info), std::max(1, sw - 2 * Border));
  int32_t ih = kit::Window_Height(info);
  // Overlap of the two rectangles, each widened by its title, bars or border, because the kit
  // reports client areas.
  const bool covers = ix + iw + Border > mx && ix - Border < mx + mw && iy + ih + Border > my &&
                      iy - Info_Title < my + mh + Bars;
  if (!covers) return;
  // Beside the plot the window keeps its height on the screen as far as it can; the inner maximum
  // keeps the upper limit from falling below the lower one on a low screen.
  const int32_t y_beside = std::clamp(iy, Info_Title, std::max(Info_Title, sh - ih - Border));
  // Two borders between the windows and one at the screen's edge: with mx = 100, mw = 1200 and iw
  // = 500 the space needed is 1824, which fits a width of 1920, and the window goes to x = 1316.
  if (mx + mw + 3 * Border + iw <= sw) {
    kit::Place_Window(info, mx + mw + 2 * Border, y_beside, iw, ih);
    return;
  }
  if (mx - 3 * Border - iw >= 0) {
    kit::Place_Window(info, mx - 2 * Border - iw, y_beside, iw, ih);
    return;
  }
  // Captures by reference, so each call uses the current my and mh; the steps below depend on this
  // after the main window has moved or shrunk.
  const auto room_under = [&] { return sh - (my + mh + Bars + Info_Title + Border); };
  const int32_t lines = std::min(ih, Least_Lines);
  if (room_under() < lines) {
    // The kit keeps the window's title, menu and toolbars on the screen.
    kit::Place_Window(kit::Main_Window, mx, 0, mw, mh);
    (void)kit::Window_Position(kit::Main_Window, mx, my);
    // The kit may place the window otherwise than asked, so position and size are read back before
    // computing with them.
    mw = kit::Window_Width(kit::Main_Window);
    mh = kit::Window_Height(kit::Main_Window);
    const int32_t room = sh - (my + Bars + Info_Title + Border);  // for the plot and the lines
    // Takes from the plot just the height that the lines lack, down to the least plot height. On a
    // screen 768 high with my = 30, mh = 600 and lines = 160, the room underneath is 8, so the
    // plot gives up 152 and becomes 448; the floor is min(300, 608 * 3 / 5) = 300.
    const int32_t plot = std::max(mh - (lines - room_under()), std::min(Least_Plot, room * 3 / 5));
    // If moving up already made enough room, `plot` is not below mh and the size stays.
    if (plot < mh) {
      kit::Place_Window(kit::Main_Window, mx, my, mw, std::max(1, plot));
      (void)kit::Window_Position(kit::Main_Window, mx, my);
      mh = kit::Window_Height(kit::Main_Window);
    }
  }
  // The Info Window may get lower here but not higher than it was.
  ih = std::clamp(room_under(), 1, ih);
  kit::Place_Window(info, std::clamp(ix, Border, std::max(Border, sw - iw - Border)),
                    my + mh + Bars + Info_Title, iw, ih);
}

std::vector<std::string> CW_Out_Header(const Zorvek_Type& z, int32_t used_peaks) {
  // The header shows whatever the vector holds at the time of the call. Final_Lines prints from
  // the same vector, so starting values have to be listed before results replace them.
  const Fit_Setup_Type& f = z.Fit;
  const orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  std::vector<std::string> out{" ",
                               " ",
                               "            ------------------------------------ ",
                               "     --- PROGRAM: Lorvanx (Embedded in Zorvek-2006 ---",
                               "                (version 5.0 November - 2015) ",
                               "            ------------------------------------ ",
                               "",
                               Title_Line(z),
                               "",
                               " => 2Theta range, peaks and cycles read ",
                               W("(a,1x,f12.6)", " => 2Theta(init)    :", f.Fit_X_Init),
                               W("(a,1x,f12.6)", " => 2Theta(fin )    :", f.Fit_X_Fin),
                               W("(a,1x,i5)", " => Number of peaks :", used_peaks),
                               W("(a,1x,i5)", " => Number of background points :", f.Nbac),
                               W("(a,1x,i5)", " => Number of cycles:", f.Fit_Control.ncyc),
                               W("(a,2f14.6)", " => Wave (A)               :", f.CW_Lambda1, f.CW_Lambda2),
                               "",
                               " => Global parameters                 Flag"};
  const char* globals[3] = {" => Kalph2/Kalph1 ratio    :", " => Asymmetry parameter S_L:",
                            " => Asymmetry parameter D_L:"};
  for (int32_t k = 1; k <= 3; ++k) out.push_back(W("(a,f14.6,i3)", globals[k - 1], Value(v, k), Flag(v, k)));
  for (const char* l : {"", "      Profile Parameters for Pseudo-Voigt", "        pV(x) = ETA* L(x) + (1-ETA)* G(x)",
                        "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT", "    ETA  = Eta0 + X * 2T ", ""})
    out.push_back(l);
  const char* profile[6] = {" => Parameter  U           :", " => Parameter  V           :",
                            " => Parameter  W           :", " => Parameter  Z           :",
                            " => Parameter Eta0         :", " => Parameter  X           :"};
  for (int32_t k = 4; k <= 9; ++k) out.push_back(W("(a,f14.6,i3)", profile[k - 4], Value(v, k), Flag(v, k)));
  out.push_back("");
  out.push_back(" => Background parameters");
  out.push_back("      Scatt. Variable     Background  Flag");
  // Background height i follows the nine globals, at parameter 9 + i.
  for (int32_t i = 1; i <= f.Nbac; ++i) out.push_back(W("(2f18.4,i4)", Bgr_X(z, i), Value(v, 9 + i), Flag(v, 9 + i)));
  out.push_back("");
  out.push_back("      Position      Intensity      D-Gamma         D-Eta          Flags");
  out.push_back("");
  for (int32_t j = 1; j <= used_peaks; ++j) {
    // First parameter of peak j: with 5 background points peak 2 starts at 5 + 10 + 4 = 19.
    // `used_peaks` comes from the caller and must not exceed the peaks in the vector.
    const int32_t at = f.Nbac + 10 + 4 * (j - 1);
    // Intensities are printed as they are here; the scaling to 10000 belongs to the final lines.
    out.push_back(W("(f14.6,f14.2,2f14.6,5x,4i3)", Value(v, at), Value(v, at + 1), Value(v, at + 2),
                    Value(v, at + 3), Flag(v, at), Flag(v, at + 1), Flag(v, at + 2), Flag(v, at + 3)));
  }
  out.push_back("");
  out.push_back(W("(a,i4)", " => Total number of refined parameters: ", f.Fit_Control.nfree_par));
  out.push_back("");
  return out;
}

std::vector<std::string> TOF_Out_Header(const Zorvek_Type& z, int32_t used_peaks) {
  const Fit_Setup_Type& f = z.Fit;
  const orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  std::vector<std::string> out{" ",
                               "            ------------------------------------ ",
                               "                  --- PROGRAM: Mordaxe ---",
                               "                 (version 4.0 June - 2015) ",
                               "            ------------------------------------ ",
                               "",
                               Title_Line(z),
                               "",
                               " => TOF range, peaks and cycles read ",
                               W("(a,f14.3)", " => TOF(init)       : ", f.Fit_X_Init),
                               W("(a,f14.3)", " => TOF(fin )       : ", f.Fit_X_Fin),
                               W("(a,i5)", " => Number of peaks : ", used_peaks),
                               W("(a,i5)", " => Number of background points : ", f.Nbac),
                               W("(a,i5)", " => Number of cycles: ", f.Fit_Control.ncyc),
                               "",
                               " => Global parameters          Flag"};
  const char* globals[6] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                            " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
  for (int32_t k = 1; k <= 6; ++k) out.push_back(W("(a,f14.6,i3)", globals[k - 1], Value(v, k), Flag(v, k)));
  out.push_back("");
  out.push_back(" => Background parameters");
  out.push_back("      Scatt. Variable     Background  Flag");
  // With six globals in this model the heights start at parameter 7.
  for (int32_t i = 1; i <= f.Nbac; ++i) out.push_back(W("(2f18.4,i4)", Bgr_X(z, i), Value(v, 6 + i), Flag(v, 6 + i)));
  out.push_back("");
  out.push_back(
      "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
  out.push_back("");
  for (int32_t k = 1; k <= used_peaks; ++k) {
    // Blocks of six: with 5 background points peak 2 starts at 5 + 7 + 6 = 18.
    const int32_t at = f.Nbac + 7 + 6 * (k - 1);
    out.push_back(W("(f14.6,f14.2,4f14.6,5x,6i2)", Value(v, at), Value(v, at + 1), Value(v, at + 2), Value(v, at + 3),
                    Value(v, at + 4), Value(v, at + 5), Flag(v, at), Flag(v, at + 1), Flag(v, at + 2),
                    Flag(v, at + 3), Flag(v, at + 4), Flag(v, at + 5)));
  }
  out.push_back("");
  out.push_back(W("(a,i4)", " => Total number of refined parameters: ", f.Fit_Control.nfree_par));
  out.push_back("");
  return out;
}

namespace {

/// The final parameters of a fit: the global profile parameters under their labels, the
/// background points, then one row per used peak of `stride` parameters from `first` (the
/// intensity, the second, on the listing's scale).
void Final_Lines(const Zorvek_Type& z, const std::function<void(const std::string&)>& write,
                 std::initializer_list<const char*> labels, const char* background_header, int32_t used_peaks,
                 int32_t stride, const char* reflection_header) {
  const Fit_Setup_Type& f = z.Fit;
  const orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  for (const char* l : {"  ----------------------------------------", "  Final parameters and Standard Deviations",
                        "  ----------------------------------------", "  ", "  Global Profile Parameters:  "})
    write(l);
  int32_t k = 0;
  // The labels also count the globals: nine for constant wavelength, six for time of flight.
  // Adding or dropping one moves the parameter numbers of the background and of the peaks below.
  for (const char* label : labels) write(label + V_S(v, ++k));
  const int32_t globals = k;
  write(" ");
  write("  Background Parameters:");
  write(background_header);
  for (int32_t i = 1; i <= f.Nbac; ++i) write(W("(f14.4)", Bgr_X(z, i)) + "   " + V_S(v, globals + i));
  // With 5 background points this is 15 for constant wavelength and 12 for time of flight.
  const int32_t first = f.Nbac + globals + 1;
  // Called before the table heading because it writes the announcement of the scale itself.
  const float s = Intensity_Scale(v, first, stride, used_peaks, write);
  write(" ");
  write("  Reflection Parameters:");
  write(reflection_header);
  for (int32_t j = 0; j < used_peaks; ++j) {
    const int32_t at = first + stride * j;
    std::string row;
    // The second parameter of each block is the intensity, and it alone takes the scale, together
    // with its sigma.
    for (int32_t q = 0; q < stride; ++q) row += q == 1 ? V_S18(v, at + q, s) : V_S18(v, at + q);
    write(row);
  }
}

}  // namespace

void CW_Final_Lines(const Zorvek_Type& z, const std::function<void(const std::string&)>& write) {
  // The labels follow the parameter order 1 to 9, and the stride of 4 matches position, intensity,
  // width shift and eta shift.
  Final_Lines(z, write,
              {"Kalph2/Kalph1 ratio: ", "Asymmetry-1(S_L)   : ", "Asymmetry-2(D_L)   : ", "  U-Caglioti       : ",
               "  V-Caglioti       : ", "  W-Caglioti       : ", "  Z-(Z/cosTheta)   : ", "  Eta0(PV-function): ",
               "X(Eta=Eta0+X 2Theta: "},
              "       2Theta        Background ", CW_Used_Peaks(z.Fit.Fit_Vector, z.Fit.Nbac), 4,
              "            2Theta         Intensity        Shift-FWHM         Shift-Eta");
}

void TOF_Final_Lines(const Zorvek_Type& z, const std::function<void(const std::string&)>& write) {
  // Six labels for parameters 1 to 6 and a stride of 6, in the order position, intensity, sigma,
  // alpha, beta and eta shifts.
  Final_Lines(z, write,
              {"     Global-Alpha  : ", "     Global-Beta   : ", "        Sig-2      : ", "        Sig-1      : ",
               "        Sig-0      : ", "  Eta (PV-function): "},
              "        TOF        Background ", TOF_Used_Peaks(z.Fit.Fit_Vector, z.Fit.Nbac), 6,
              "         TOF-Bragg         Intensity       Shift-sigma       Shift-alpha        Shift-beta         Shift-eta");
}

void Show_CW_Final_Parameters(Zorvek_Type& z) {
  z.Fit.Fit_Done = true;
  CW_Final_Lines(z, [](const std::string& l) { kit::Write_Scroll_Text(orvl::Trim_Text(l)); });
  // Comes after the writing, since it does nothing while there is no Info Window.
  Keep_Info_Window_Off_The_Plot();
}

void Show_TOF_Final_Parameters(Zorvek_Type& z) {
  z.Fit.Fit_Done = true;
  TOF_Final_Lines(z, [](const std::string& l) { kit::Write_Scroll_Text(orvl::Trim_Text(l)); });
  Keep_Info_Window_Off_The_Plot();
}

// Finds a zero of f between a and b by interpolation, with bisection where that does not converge
// well. In the loop b is the best estimate, a the one before it, and c the end where f has the
// other sign. `bracketed` is false when f has the same sign at both ends; the search still runs
// and returns a number, so the flag tells whether it is a root. After 100 rounds the latest b is
// returned.
double Brent_Root(const std::function<double(double)>& f, double a, double b, double tolerance, bool& bracketed) {
  constexpr double Eps = 3.0e-8;
  constexpr int Max_Iterations = 100;
  double fa = f(a), fb = f(b);
  bracketed = !((fa > 0.0 && fb > 0.0) || (fa < 0.0 && fb < 0.0));
  double c = b, fc = fb, d = b - a, e = d;
  for (int iter = 0; iter < Max_Iterations; ++iter) {
    // When b and c have come to the same side of the zero, a takes over as the far end, which
    // restores the bracket. The start with c = b passes through here as well.
    if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    // Swaps so that b has the smaller residual, which makes it the value to return.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b, b = c, c = a;
      fa = fb, fb = fc, fc = fa;
    }
    const double tol1 = 2.0 * Eps * std::fabs(b) + 0.5 * tolerance;
    const double xm = 0.5 * (c - b);
    // Ends when half the bracket is below the tolerance or the residual itself is below Eps.
    if (tol1 > std::fabs(xm) || std::fabs(fb) < Eps) return b;
    // Interpolation is tried while the step before last was large enough and the residual is
    // shrinking.
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      // Inverse quadratic interpolation (secant when only two points differ).
      const double s = fb / fa;
      double p, q;
      if (a == c) {
        // Secant step: with f = 2 at a = 0 and f = -1 at b = 1, s = -0.5 and xm = -0.5 give p =
        // 0.5 and q = 1.5; after the sign change below d = -1/3, and b moves to 2/3.
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        const double qq = fa / fc, r = fb / fc;
        p = s * (2.0 * xm * qq * (qq - r) - (b - a) * (r - 1.0));
        q = (qq - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q;
      p = std::fabs(p);
      const double min1 = 3.0 * xm * q - std::fabs(tol1 * q), min2 = std::fabs(e * q);
      // Accepts the step if it stays within about three quarters of the way to c and is shorter
      // than half the step before last; otherwise the bracket is halved.
      if (2.0 * p < std::min(min1, min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // A step below the tolerance is replaced by one of that size towards c, so that each round
    // moves b noticeably.
    b += std::fabs(d) > tol1 ? d : (xm >= 0.0 ? tol1 : -tol1);
    fb = f(b);
  }
  return b;
}

// q is the Lorentzian width over the total width. The three coefficients add up to 1, so q from 0
// to 1 covers eta from 0 to 1; eta = 0.5 gives q of about 0.422.
double TCH_Eta_Residual(double q, double eta_target) {
  return eta_target - (1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q);
}

// The fifth power of the total width is a mixture of hg and hl. With hl between 0 and h_target the
// residual is not negative at hg = 0 and not positive at hg = h_target, which brackets the root
// for Brent_Root.
double TCH_HG_Residual(double hg, double h_target, double hl) {
  const double s = std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                   4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5);
  return h_target - std::pow(s, 0.2);
}

std::vector<std::string> IRF_Table_Header(int32_t used_peaks) {
  // The second line announces the number of rows, so exactly `used_peaks` rows have to follow.
  return {"! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L",
          W("(5x,i3,a)", used_peaks, "    <<<< Include number of points in the following list")};
}

std::string IRF_Table_Row(float tth, float h, float eta, float s_l, float d_l) {
  // A width near zero or a fraction outside 0 to 1 has no such split. Asterisks fill both width
  // columns, so the row still counts and the columns stay in place.
  if (h < 1.0e-6f || eta > 1.0f || eta < 0.0f)
    return W("(1x,f12.6,1x,2a,2f12.6)", tth, "    ******", "    ******", s_l, d_l);
  // A Gaussian peak: all of its width is Gaussian (the root of the mixing relation is q = 0,
  // at the end of the bracket), so that the table of a Gaussian fit is one the refinement reads.
  if (eta < 1.0e-6f) return W("(1x,f12.6,1x,4f12.6)", tth, h, 0.0f, s_l, d_l);
  bool bracketed = false;
  // The order matters: the fraction gives q and with it hl, and hg is then the Gaussian width that
  // brings the total back to h.
  const double q = Brent_Root([&](double x) { return TCH_Eta_Residual(x, eta); }, 0.0, 1.0, 1.0e-6, bracketed);
  const double hl = q * h;
  const double hg = Brent_Root([&](double x) { return TCH_HG_Residual(x, h, hl); }, 0.0, h, 1.0e-6, bracketed);
  return W("(1x,f12.6,1x,4f12.6)", tth, static_cast<float>(hg), static_cast<float>(hl), s_l, d_l);
}

std::vector<std::string> Obs_Calc_Lines(const Zorvek_Type& z) {
  const Profile_Store_Type& s = z.Store;
  const orvl::Diffraction_Pattern_Type& p = s.Profiles[0];
  std::vector<std::string> out;
  // The shortest array limits the rows, so a pattern without calculated values gives no lines.
  const int32_t npts = std::min<int32_t>({p.npts, static_cast<int32_t>(p.x.size()), static_cast<int32_t>(p.y.size()),
                                          static_cast<int32_t>(p.ycalc.size())});
  for (int32_t k = 0; k < npts; ++k) {
    const std::size_t e = static_cast<std::size_t>(k);
    std::string line = W("(f12.4,2f12.2)", p.x[e], p.y[e], p.ycalc[e]);
    // Observed intensities of slots 2 to 16 are appended as extra columns. They are matched by
    // point number, not by abscissa, and a shorter pattern is filled up with 0.
    for (int32_t q = 2; q <= s.N_Profiles && q <= 16; ++q) {
      const orvl::Diffraction_Pattern_Type& pq = s.Profiles[static_cast<std::size_t>(q - 1)];
      line += W("(f12.2)", e < pq.y.size() ? pq.y[e] : 0.0f);
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace zv
