// queries.cpp
// The interactive services of the engine: the intensity integrated over an interval of
// l on a rod, and the intensity and intermediate quantities at single points. Both end
// at the end of the console input.
#include <cmath>
#include <istream>

#include "library/text/console_io.hpp"
#include "programs/stravel/engine/engine_internal.hpp"
#include "library/text/text_lines.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {

/// Writes the prompt and reads one answer line; false at the end of the input.
bool Ask(Layer_Engine_State& st, const std::string& prompt, std::string& answer) {
  if (!prompt.empty()) Say(st, prompt);
  if (!orvl::Get_Answer_Line(*st.console_input, answer)) return false;
  // Input typed or piped with CR LF endings leaves the CR on the answer. Removing it lets a blank
  // line arrive as an empty string, which the y/n test in POINT depends on.
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return true;
}

/// Asks for one integer until it reads; false at the end of the input.
bool Ask_Integer(Layer_Engine_State& st, const std::string& prompt, int32_t& value) {
  std::string answer;
  for (;;) {
    if (!Ask(st, prompt, answer)) return false;
    // An answer that does not read as an integer brings the same prompt again, so only the end of
    // the input leaves the loop without a value.
    if (orvl::List_Read(answer, value) == orvl::Iostat_OK) return true;
  }
}

/// The integral of one pass from la to lb on the rod (h, k), in steps of 0.001 degree
/// of theta; false when the integrator fails.
bool Integrate_Pass(Layer_Engine_State& st, L_Integrator FN, int32_t h, int32_t k, double la, double lb,
                    double& total) {
  PREPARE_HK_TERMS(st, h, k);
  const double ta = detail::Theta_At(st, h, k, la), tb = detail::Theta_At(st, h, k, lb);
  const double dt = 0.001 * st.DEG2RAD;
  // The step count rounds up the tail of the range or leaves it to the last step. A span of 2.3
  // steps gives 3.3, hence 3 steps, and the minimum in the loop cuts the third to 0.3 of a step so
  // that it ends on tb.
  const int64_t n = detail::Nint((tb - 1e-14 - ta) / dt + 1.0);
  double l_prev = la;
  for (int64_t j = 0; j < n; ++j) {
    const double tj = ta + j * dt;
    const double d = std::min(dt, tb - tj);
    const double l_next = detail::L_At_Theta(st, h, k, tj + d);
    bool ok = true;
    double v = FN(st, h, k, l_prev, l_next, ok);
    if (!ok) return false;
    // The polarisation is taken outside the integral, at the middle angle of the step, which
    // treats it as constant over 0.001 degree. No Lorentz factor or multiplicity enters here,
    // unlike in GETSPC.
    if (st.radiation == X_RAY) v *= detail::Polarisation(tj + d / 2.0);
    // The total is added to, not set, so that two passes can share it. The caller must start it at
    // zero, and a failed pass leaves a partial sum in it.
    total += v;
    l_prev = l_next;
  }
  return true;
}

}  // namespace

// The end of the input returns with ok unchanged, while a failing integrator sets it to false. The
// caller must therefore pass ok as true and look at the stream itself to notice the end.
void INTEGRATE_L_INTERVAL(Layer_Engine_State& st, L_Integrator FN, bool& ok) {
  int32_t h = 0, k = 0;
  double l0 = 0.0, l1 = 0.0;
  // From 1/d = 2 sin(theta) / wavelength, 1/d squared cannot exceed this value. A wavelength of
  // 1.5 gives 1.78; beyond it no angle exists for the conversion between l and theta.
  const double limit = 4.0 / (st.wavelength * st.wavelength);
  for (;;) {
    std::string answer;
    if (!Ask(st, " Enter h, k, l0, l1: ", answer)) return;
    if (orvl::List_Read(answer, h, k, l0, l1) != orvl::Iostat_OK) continue;
    if (l1 == l0) {
      Say(st, " Illegal input: l1 equals l0");
      continue;
    }
    // The product is also zero when one end lies exactly on the origin, so 0 to 2 is refused as
    // well as -1 to 2.
    if (h == 0 && k == 0 && st.radiation == ELECTRON && l0 * l1 <= 0.0) {
      Say(st, " Cannot integrate across the origin for electron radiation");
      Say(st, " Re-enter. . . ");
      continue;
    }
    bool beyond = false;
    for (double l : {l0, l1})
      if (Q2_At(st, h, k, l) > limit) {
        Say_Format(st, "(1x,i3,i3,g12.5,a)", h, k, l, " exceeds 180 degree scattering angle!");
        beyond = true;
      }
    if (!beyond) break;
  }
  double total = 0.0;
  bool fine = true;
  // The angle does not distinguish l from -l, so a pass needs limits that are not negative and
  // that rise. An interval below zero is taken on the inverted rod: (1, 0) from -1 to -3 becomes
  // (-1, 0) from 1 to 3. This relies on equal intensity at opposite points.
  if (l0 <= 0.0 && l1 <= 0.0) {
    fine = Integrate_Pass(st, FN, -h, -k, std::min(-l0, -l1), std::max(-l0, -l1), total);
  } else if (std::min(l0, l1) < 0.0) {
    // An interval across l = 0 is split there, because theta falls towards that point and rises
    // after it. From -1 to 2 the passes are (-h, -k) from 0 to 1 and (h, k) from 0 to 2, and the
    // second is skipped if the first fails.
    const double neg = std::min(l0, l1), pos = std::max(l0, l1);
    fine = Integrate_Pass(st, FN, -h, -k, 0.0, -neg, total) && Integrate_Pass(st, FN, h, k, 0.0, pos, total);
  } else {
    fine = Integrate_Pass(st, FN, h, k, std::min(l0, l1), std::max(l0, l1), total);
  }
  if (!fine) {
    ok = false;
    return;
  }
  Say_Format(st, "(1x,a,g15.8)", "Integrated intensity = ", total);
}

void ASK_L_INTERVALS(Layer_Engine_State& st, bool& ok) {
  for (;;) {
    Say(st, " ");
    Say(st, " INTEGRATING INTENSITY IN AN INTERVAL ALONG l. . .");
    int32_t choice = 0;
    if (!Ask_Integer(st, " Enter 1 for adaptive quadrature.", choice)) return;
    INTEGRATE_L_INTERVAL(st, choice == 1 ? AGLQ16 : GLQ16, ok);
    // With ok still true, the state of the stream is what tells an ended input from a finished
    // interval.
    if (!ok || !*st.console_input) return;
    int32_t again = 0;
    if (!Ask_Integer(st, " Enter 1 to integrate another interval.", again) || again != 1) return;
  }
}

void POINT(Layer_Engine_State& st, bool& ok) {
  for (;;) {
    Say(st, " ");
    int32_t h = 0, k = 0;
    double l = 0.0;
    std::string answer;
    if (!Ask(st, " Enter h, k, l : ", answer)) return;
    if (orvl::List_Read(answer, h, k, l) != orvl::Iostat_OK) continue;
    const double Q2 = Q2_At(st, h, k, l);
    if (Q2 < 0.0) {
      Say_Format(st, "(1x,a,g12.5)", "ERROR: In POINT(), 1/d**2 = ", Q2);
      ok = false;
      return;
    }
    if (Q2 > 4.0 / (st.wavelength * st.wavelength)) {
      Say_Format(st, "(1x,i3,i3,g12.5,a)", h, k, l, " exceeds 180 degree scattering angle!");
      Say(st, " Re-enter. . . ");
      continue;
    }
    // A point needs a margin around the origin, not just a test for l = 0: values of 1/d squared
    // up to 1e-4 are refused.
    if (st.radiation == ELECTRON && h == 0 && k == 0 && Q2 <= 1e-4) {
      Say(st, " Cannot integrate across the origin for electron radiation");
      Say(st, " Re-enter. . .");
      continue;
    }
    PREPARE_HK_TERMS(st, h, k);
    Layer_Vector f("f", 1, Max_Layer_Types), psi("psi", 1, Max_Layer_Types);
    LAYER_FORM_FACTORS(st, f, Q2, l);
    double I = 0.0;
    Complex A;
    if (st.recursive_stacking) {
      BUILD_STACK_MATRIX(st, h, k, l);
      if (st.infinite_thickness) {
        // GET_S takes psi already filled with minus the form factors and its contents afterwards
        // are what is printed below. GET_S2 is handed psi without this filling.
        for (int32_t i = 1; i <= st.n_layer_types; ++i) psi(i) = -f(i);
        ok = GET_S(st, f, psi, h, k, l);
      } else {
        ok = GET_S2(st, f, psi, h, k, l);
      }
      if (!ok) return;
      I = INTENS(st, f, h, k, l, ok);
      if (!ok) return;
    } else {
      A = detail::Sequence_Amplitude(st, f, h, k, l);
      I = INTEN2(st, f, h, k, l, ok);
    }
    // The range test above keeps the argument of the arcsine at 1 or less. For a wavelength of 1.5
    // and Q2 = 0.25 it is 0.375, which gives a 2theta of about 44.05 degrees.
    const double two_theta = 2.0 * std::asin(st.wavelength * std::sqrt(Q2) / 2.0);
    if (st.radiation == X_RAY) I *= detail::Polarisation(two_theta / 2.0);
    Say_Format(st, "(1x,a,g12.5,a)", "2theta = ", two_theta * st.RAD2DEG, " degrees");
    // At the origin the spacing would be a division by zero, so the line is left out.
    if (Q2 > 0.0) Say_Format(st, "(1x,a,g12.5)", "d = ", 1.0 / std::sqrt(Q2));
    Say_Format(st, "(1x,a,g12.5)", "1/d = ", std::sqrt(Q2));
    Say(st, " ");
    Say(st, " Layer scattering factors");
    for (int32_t i = 1; i <= st.n_layer_types; ++i)
      Say_Format(st, "(1x,a,i2,a,g14.7,a,g14.7,a)", "f(", i, ") = (", f(i).real(), ",", f(i).imag(), ")");
    Say(st, " ");
    if (st.recursive_stacking) {
      Say(st, " Average scattered wavefunctions");
      for (int32_t i = 1; i <= st.n_layer_types; ++i)
        Say_Format(st, "(1x,a,i2,a,g14.7,a,g14.7,a)", "psi(", i, ") = (", psi(i).real(), ",", psi(i).imag(), ")");
    } else {
      Say_Format(st, "(1x,a,a,g14.7,a,g14.7,a)", "Crystal wavefunction", " psi = (", A.real(), ",", A.imag(), ")");
    }
    Say(st, " ");
    Say_Format(st, "(1x,a,2i3,g12.5,a,g14.7)", "Intensity at ", h, k, l, " = ", I);
    if (!Ask(st, "Another point? (y/n)", answer)) return;
    if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) return;
  }
}

}  // namespace stravel
