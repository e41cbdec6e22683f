// zone_plane_angles.cpp
// The lattice planes of a zone [uvw] down to a d-spacing, the angles between every two of
// them, and the pairs whose face angle shows one of a set of measured inter-face angles.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/denvaro/geometry/geometry_menu.hpp"
#include "programs/denvaro/geometry/plane_vectors.hpp"

namespace dv {

using namespace orvl;

namespace {

constexpr std::string_view Title = "      Zone axis: list of zone planes and angles, special angles";
constexpr std::string_view Rule = " ====================================================================";
constexpr std::string_view Match_Rule = "    ============    ============     ==============     ================";

struct Zone_Request {
  Cell_Int_Vector Axis{};
  std::vector<float> Special;  // the measured angles, none when the count was not positive
  // Asked for only when there are special angles; without them no comparison takes place and the
  // default has no effect.
  float Tolerance = 1.0f;
  float Dmin = 0.0f;
};

// One pair of planes whose face angle shows special angle K (positions from 0).
struct Angle_Match {
  float Face_Angle = 0.0f;
  int32_t I = 0, J = 0, K = 0;
};

// Appends to Special, so it expects a fresh request. An empty line at the count leaves the screen,
// while an unreadable count shows an error and, after the wait, starts the pass again.
Indices_Answer Ask_Zone(Calculator_Type& calc, Zone_Request& r) {
  Indices_Answer got = Ask_Nonzero_Indices(calc, " => Enter the [uvw] indices of direction (<cr> for exit): ", r.Axis,
                                           " -> The zone axis [0 0 0] is no direction ... retry!");
  if (got != Indices_Answer::Read) return got;
  std::string line;
  if (!Ask(calc, " => Enter the number of special inter-face angles to match (<cr> for exit): ", 80, line) ||
      line.empty())
    return Indices_Answer::Leave;
  int32_t n_angles = 0;
  if (!Line_Values(line, Fortran_Targets(n_angles))) {
    Screen(" -> Error in n_angles ... retry!");
    return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
  }
  // Zero or a negative count is accepted and means that only the table of all pairs is wanted; the
  // tolerance question is then skipped as well.
  if (n_angles > 0) {
    for (int32_t k = 1; k <= n_angles; ++k) {
      std::array<double, 1> value{};
      if (!Ask_Numbers(calc, " => Enter the special angle : " + Fortran_Write("(i2)", k) + ": ", value))
        return Indices_Answer::Leave;
      r.Special.push_back(static_cast<float>(value[0]));
    }
    if (!Ask_Angular_Tolerance(calc, r.Tolerance)) return Indices_Answer::Leave;
  }
  return Ask_Positive_Limit(calc, " => Enter the minimum d-spacing of planes (<cr> for exit): ", "dmin",
                            " -> Error in dmin ... retry!", r.Dmin);
}

std::string Two_Planes(const Plane_Vector_List& list, int32_t i, int32_t j) {
  return "    " + Indices_Text(list.Vec_Uvw[static_cast<std::size_t>(i)], "(3i4)") + "    " +
         Indices_Text(list.Vec_Uvw[static_cast<std::size_t>(j)], "(3i4)");
}

// Every pair of planes with its angles; the matches with the special angles, in the order found.
std::vector<Angle_Match> List_Pairs(const Calculator_Type& calc, const Plane_Vector_List& list, const Zone_Request& r) {
  std::vector<Angle_Match> matches;
  // Each unordered pair is taken once. A plane and its opposite, such as (1 0 0) and (-1 0 0), are
  // separate entries; their normals are 180 degrees apart, so their face angle is 0.
  for (int32_t i = 0; i + 1 < list.Nvec; ++i)
    for (int32_t j = i + 1; j < list.Nvec; ++j) {
      const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
      const float normal = Angle_Cart_Vectors(list.Vec_Cart[ui], list.Vec_Length[ui], list.Vec_Cart[uj], list.Vec_Length[uj]);
      // The vectors are plane normals, and the angle between two faces is the supplement of the
      // angle between their normals. For (1 0 0) and (0 1 0) of a hexagonal cell the normals make
      // 60 degrees and the faces 120. Special angles are compared with the face angle, not the
      // normal angle.
      const float face = 180.0f - normal;
      Screen_And_Log(calc, Two_Planes(list, i, j) + "      " + Fortran_Write("(f10.4)", normal) + "      " +
                               Fortran_Write("(f10.4)", face));
      // One pair can show several special angles: one match for each.
      for (std::size_t k = 0; k < r.Special.size(); ++k)
        if (std::fabs(face - r.Special[k]) < r.Tolerance) matches.push_back({face, i, j, static_cast<int32_t>(k)});
    }
  return matches;
}

// Rows follow the order of the pair table, not that of the special angles. The heading appears
// even when nothing matched, leaving an empty table.
void List_Matches(const Calculator_Type& calc, const Plane_Vector_List& list, const Zone_Request& r,
                  const std::vector<Angle_Match>& matches) {
  const std::initializer_list<std::string_view> heading{" ", "    Special angles to compare with calculations", Match_Rule,
                                                        "    Face indices    Face indices     Observed Angle     Calculated Angle",
                                                        Match_Rule};
  Screen(heading);
  Log(calc, heading);
  for (const Angle_Match& m : matches)
    Screen_And_Log(calc, Two_Planes(list, m.I, m.J) + "       " +
                             Fortran_Write("(f10.4)", r.Special[static_cast<std::size_t>(m.K)]) + "       " +
                             Fortran_Write("(f10.4)", m.Face_Angle));
}

}  // namespace

// Each pass asks for the zone, builds its planes, writes the table of all pairs and, if special
// angles were given, the table of matches. Any answer other than Read goes straight back to
// Cell_Screen_Passes.
void Menu_Geom_Zone_Special_Angles(Calculator_Type& calc) {
  Cell_Screen_Passes(calc, {" ", "                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", Title, Rule, " ", " "}, [&calc] {
    Zone_Request r;
    if (const Indices_Answer got = Ask_Zone(calc, r); got != Indices_Answer::Read) return got;
    Zone_Axis_Type zone;
    Plane_Vector_List list;
    // The false asks for reciprocal vectors, so the limit is a smallest d-spacing: a dmin of 0.5
    // angstrom admits vectors up to 2 1/angstrom long. Lowering dmin lengthens the list, and the
    // number of pairs grows roughly with its square.
    const Indices_Answer built = Plane_Vectors_Of(calc, r.Axis, r.Dmin, false, zone, list, [&](bool found) {
      if (found) Log(calc, {" ", Title, Rule, " "});
    });
    if (built != Indices_Answer::Read) return built;
    const std::initializer_list<std::string_view> heading{
        "    Face indices    Face indices     Normal Angle     Face Angle",
        "    ============    ============     ============     =========="};
    // The heading has to go out before List_Pairs, which writes its rows while it collects the
    // matches.
    Log(calc, heading);
    Screen(heading);
    const std::vector<Angle_Match> matches = List_Pairs(calc, list, r);
    if (!r.Special.empty()) List_Matches(calc, list, r, matches);
    Screen(" ");
    return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
  });
}

}  // namespace dv
