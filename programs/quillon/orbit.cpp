// orbit.cpp
// quillon's orbit of an atom with its magnetic moment: the moment is made to obey the
// magnetic site symmetry first, then carried to every position of the orbit.
#include <vector>

#include "kit/dialogs.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/quillon/quillon.hpp"
#include "kit/program_messages.hpp"

namespace ql {

using namespace orvl;

bool List_Magnetic_Orbit(Quillon_Type& q) {
  kit::Select_Dialog(Main_Dialog);
  std::array<float, 6> values{};
  // Six numbers are needed: three coordinates, then three moment components. On failure the
  // function returns before Start_Listing, so the earlier listing stays.
  if (!Read_Reals(Pad_Text(kit::Get_Text(Orbit_Field), 190), values)) {
    kit::Error_Message("The coordinates in (x,y,z)-field are not correct!");
    return false;
  }
  const Real_Vector_3 x{values[0], values[1], values[2]};
  Real_Vector_3 m{values[3], values[4], values[5]};
  int32_t parameters = 1;
  std::array<float, 3> codes{1.0f, 2.0f, 3.0f};
  // `m` is changed in place, so this must run before the orbit is built; otherwise the typed
  // moment would be carried round instead of the allowed one.
  Get_Magnetic_Moment_Codes(x, m, q.Kept_Group, parameters, codes);

  int32_t n = 0;
  std::vector<Real_Vector_3> orbit, moments;
  Magnetic_Atom_Orbit(x, m, q.Kept_Group, n, orbit, moments);
  // The count is held to the limit and to both vector sizes, so Slot(i) stays inside each. With 0
  // only the heading is shown.
  n = std::min({n, Max_Orbit, static_cast<int32_t>(orbit.size()), static_cast<int32_t>(moments.size())});

  Start_Listing(q.Output, std::string(Line_End) +
                              "  Equivalent positions and moments of the atom provided in Orbit of an Atom" +
                              std::string(Line_End) + "  " + std::string(73, '=') + std::string(Line_End) +
                              std::string(Line_End));
  for (int32_t i = 1; i <= n; ++i) {
    const Real_Vector_3& p = orbit[Slot(i)];
    const Real_Vector_3& mi = moments[Slot(i)];
    // 0.25 prints as "  0.250000". A value needing more than ten characters, such as -100, prints
    // as asterisks.
    Append_Line(q.Output,
                Fortran_Write("(i3,a,3f10.6,a,3f10.6)", i, ": ", p[0], p[1], p[2], "  M= ", mi[0], mi[1], mi[2]));
  }
  Show_Listing(q.Output);
  return true;
}

}  // namespace ql
