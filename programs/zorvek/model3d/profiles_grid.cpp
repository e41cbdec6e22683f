// profiles_grid.cpp
// The loaded patterns on a common abscissa, as the 3-D views take them, and the 5-point
// Savitzky-Golay smoothing of a line of values.
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "programs/zorvek/model3d/model3d.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

void Prepare_Profiles_Grid(Zorvek_Type& z, bool& err, std::string& errmess) {
  err = false;
  errmess.clear();
  Profiles_Grid_Type& g = z.Grid;
  const int32_t m = z.Store.N_Profiles;
  if (m < 4) {
    err = true;
    errmess = "Data points along Y < 4";
    return;
  }
  const orvl::Diffraction_Pattern_Type& first = z.Store.Profiles[0];
  const int32_t n = first.npts;
  if (n < 10 || first.x.size() < static_cast<std::size_t>(n)) {
    err = true;
    errmess = "Data points along X < 10";
    return;
  }
  bool temperatures = true;
  for (int32_t j = 0; j < m; ++j) {
    const orvl::Diffraction_Pattern_Type& p = z.Store.Profiles[static_cast<std::size_t>(j)];
    if (p.npts != n || p.x.size() < static_cast<std::size_t>(n) || p.y.size() < static_cast<std::size_t>(n)) {
      err = true;
      errmess = "X-values of different patterns are not equal ";
      return;
    }
    for (int32_t i = 0; i < n; ++i)
      if (std::fabs(p.x[static_cast<std::size_t>(i)] - first.x[static_cast<std::size_t>(i)]) >
          1.0e-4f * std::max(1.0f, std::fabs(first.x[static_cast<std::size_t>(i)]))) {
        err = true;
        errmess = "X-values of different patterns are not equal ";
        return;
      }
    temperatures = temperatures && p.tsamp > 0.0f;
  }
  g.N = n;
  g.M = m;
  g.X.assign(first.x.begin(), first.x.begin() + n);
  g.I.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(m), 0.0f);
  g.L.assign(static_cast<std::size_t>(m), 0.0f);
  for (int32_t j = 0; j < m; ++j) {
    const orvl::Diffraction_Pattern_Type& p = z.Store.Profiles[static_cast<std::size_t>(j)];
    std::copy(p.y.begin(), p.y.begin() + n, g.I.begin() + static_cast<std::ptrdiff_t>(j) * n);
    g.L[static_cast<std::size_t>(j)] = temperatures ? p.tsamp : static_cast<float>(j + 1);
  }
  g.X_Title = orvl::Trim_Text(z.Plot.xlegend).empty() ? orvl::Trim_Text(first.legend_x) : orvl::Trim_Text(z.Plot.xlegend);
  g.Y_Title = temperatures ? "Temperature" : "Patterns";
}

}  // namespace zv
