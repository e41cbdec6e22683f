// small_services.cpp
// Small services of the engine: the test for a sharp first reflection along a rod, the
// test of two numbers for an integer ratio and the console notice that frames the
// writing of a spectrum file.
#include <cmath>

#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

bool IS_SHARP_ROD(Layer_Engine_State& st, int32_t h, int32_t k, double step) {
  double l = 0.0;
  bool ok = true;
  double I0 = PNTINT(st, h, k, l, ok);
  if (!ok) return false;
  while (I0 < 1e-4) {
    l += step;
    const double arg = st.wavelength / 2.0 * std::sqrt(Q2_At(st, h, k, l));
    if (!(arg < 1.0)) return false;
    I0 = PNTINT(st, h, k, l, ok);
    if (!ok) return false;
  }
  const double theta = detail::Theta_At(st, h, k, l);
  const double theta2 = theta + std::min(st.d_theta, st.th2_max / 2.0 - theta);
  const double l2 = l + 0.01 * detail::L_At_Theta(st, h, k, theta2);
  const double I2 = PNTINT(st, h, k, l2, ok);
  if (!ok) return false;
  return 2.0 * I2 < I0;
}

bool IS_INTEGER_RATIO(double& a, double b, bool& flag) {
  if (b == 0.0) {
    flag = false;
    return false;
  }
  if (a == 0.0) {
    a = b;
    return true;
  }
  const double r = b / a;
  return std::abs(std::round(r) - r) <= 0.001 * r;
}

void WRITE_SPECTRUM_NOTICE(Layer_Engine_State& st, const std::string& name) {
  detail::Say(st, " Writing spectrum data to file '" + detail::First_Word(name) + "'. . .");
  detail::Say(st, " Spectrum written.");
  detail::Say(st, "");
}

}  // namespace stravel
