// profiles_grid.cpp
// The loaded patterns on a common abscissa as the 3-D model takes them: the intensity grid
// that the contour and surface views build, with the model's labels and titles.
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/model3d/model3d.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

void Take_Profiles_Grid(Zorvek_Type& z) {
  const Views_State_Type& v = z.Views;
  Profiles_Grid_Type& g = z.Grid;
  g.N = Grid_Nx(v);
  g.M = Grid_Ny(v);
  g.X = v.GridX;
  g.I = v.GridZ;
  g.L = v.GridY;
  const std::string x_legend = orvl::Trim_Text(z.Plot.xlegend);
  g.X_Title = !x_legend.empty() || z.Store.N_Profiles < 1 ? x_legend : orvl::Trim_Text(z.Store.Profiles[0].legend_x);
  g.Y_Title = v.GridYTitle == "Temperature" ? "Temperature" : "Patterns";
}

}  // namespace zv
