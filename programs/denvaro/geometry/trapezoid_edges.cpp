// trapezoid_edges.cpp
// The four edges of a quadrilateral crystal face (hkl) indexed from three measured angles:
// the short lattice directions of the face, the pairs of them that show a measured angle,
// and the closed sets of four edges whose angles all match, the best by an R-factor.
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

constexpr std::string_view Title = "          Indexing edges of trapezoids";
constexpr std::string_view Rule = " ===============================================";

struct Face_Request {
  Cell_Int_Vector Face{};
  std::array<float, 4> Obs{};  // Obs[k]: the angle between edge k+1 and edge k+2 (edge 5 is edge 1)
  float N_Max = 0.0f;
  float Tolerance = 1.0f;
};

// One pair of edge directions (positions in the edge list) and the number of its angle.
struct Edge_Pair {
  int32_t First = 0, Second = 0;
  int32_t K = 0;  // 1 to 4
};

// Two edges of a solution (positions in the edge list).
using Edges = std::array<int32_t, 2>;

// Best_Pairs[k] and Best_Cal[k] both belong to observed angle Obs[k], and Write_Best relies on
// that shared order. Best_R starts far above the percentages expected here, so the first closed
// set becomes the best one. Solutions counts every closed set, while Equivalent counts further
// sets that tie with the current best.
struct Search_State {
  int32_t Solutions = 0;
  float Best_R = 999999.0f;
  int32_t Best_Number = 0;
  int32_t Equivalent = 0;
  std::array<Edges, 4> Best_Pairs{};
  std::array<float, 4> Best_Cal{};
};

// Read means that the face, the angles, the length limit and the tolerance are all filled in. Any
// other answer ends the pass before a search starts, so a half-filled request is not used.
Indices_Answer Ask_Face(Calculator_Type& calc, Face_Request& r) {
  Indices_Answer got = Ask_Nonzero_Indices(calc, " => Enter the (hkl) indices of plane (<cr> for exit): ", r.Face,
                                           " -> The plane (0 0 0) does not exist ... retry!");
  if (got != Indices_Answer::Read) return got;
  for (int32_t k = 1; k <= 3; ++k)
    if (!Ask_Edge_Angle(calc, k, k + 1, r.Obs[static_cast<std::size_t>(k - 1)])) return Indices_Answer::Leave;
  // The angles of a quadrilateral add up to 360 degrees, so the fourth is derived instead of
  // asked: 80, 100 and 95 give 85. An error in a measured angle therefore passes into this one
  // too.
  r.Obs[3] = 360.0f - r.Obs[0] - r.Obs[1] - r.Obs[2];
  got = Ask_Positive_Limit(calc, " => Enter the maximun distance in angstrom for n_uvw (<cr> for exit): ", "n_max",
                           " -> Error in n_max ... retry!", r.N_Max);
  if (got != Indices_Answer::Read) return got;
  return Ask_Angular_Tolerance(calc, r.Tolerance) ? Indices_Answer::Read : Indices_Answer::Leave;
}

// Takes two positions in the list, counted from 0 and below Nvec, and returns the angle in degrees
// from the stored Cartesian components and lengths.
class Edge_Angles {
 public:
  explicit Edge_Angles(const Plane_Vector_List& list) : list_(list) {}
  float operator()(int32_t i, int32_t j) const {
    const auto at = [](int32_t n) { return static_cast<std::size_t>(n); };
    return Angle_Cart_Vectors(list_.Vec_Cart[at(i)], list_.Vec_Length[at(i)], list_.Vec_Cart[at(j)],
                              list_.Vec_Length[at(j)]);
  }

 private:
  // Held by reference, so the list must outlive this object and keep its order while positions are
  // in use.
  const Plane_Vector_List& list_;
};

// Every pair of directions whose angle matches an observed angle, once, under the first it matches.
std::vector<Edge_Pair> Matching_Pairs(const Plane_Vector_List& list, const Face_Request& r) {
  const Edge_Angles angle(list);
  std::vector<Edge_Pair> pairs;
  // Starting j at i + 1 visits each unordered pair once. A list of no or one vector gives no
  // pairs, and the search then ends without a solution.
  for (int32_t i = 0; i + 1 < list.Nvec; ++i)
    for (int32_t j = i + 1; j < list.Nvec; ++j) {
      // The comparison below is strict: with an observed 80 and a tolerance of 1, an angle of 80.6
      // matches, but one exactly 1 degree away does not.
      const float a = angle(i, j);
      for (int32_t k = 1; k <= 4; ++k)
        if (std::fabs(a - r.Obs[static_cast<std::size_t>(k - 1)]) < r.Tolerance) {
          // The directions of the list are all different: the pair can only have been
          // recorded under an earlier angle of this same loop.
          pairs.push_back({i, j, k});
          break;
        }
    }
  return pairs;
}

std::string Edge_Pair_Text(const Plane_Vector_List& list, const Edges& e) {
  const auto at = [](int32_t n) { return static_cast<std::size_t>(n); };
  return Indices_Text(list.Vec_Uvw[at(e[0])], "(3i3)") + " --- " + Indices_Text(list.Vec_Uvw[at(e[1])], "(3i3)");
}

// The number printed is the current count in Solutions, so the caller must have counted the set
// and stored its R-factor, pairs and angles before calling. The R-factor stands on the first line,
// beside the pair of angle 1.
void Write_Solution(const Calculator_Type& calc, const Plane_Vector_List& list, const Search_State& s) {
  std::vector<std::string> lines{" ", "   Sol# " + Fortran_Write("(i5)", s.Solutions) + "    " +
                                          Edge_Pair_Text(list, s.Best_Pairs[0]) + Fortran_Write("(f10.3)", s.Best_Cal[0]) +
                                          "   R-factor(%)=" + Fortran_Write("(f7.3)", s.Best_R)};
  for (std::size_t k = 1; k < 4; ++k)
    lines.push_back(std::string(17, ' ') + Edge_Pair_Text(list, s.Best_Pairs[k]) + Fortran_Write("(f10.3)", s.Best_Cal[k]));
  for (const auto& l : lines) Screen(l);
  for (const auto& l : lines) Log(calc, l);
}

// The closed sets of four edges from a pair of the first angle and one of the third.
void Search_Solutions(const Calculator_Type& calc, const Plane_Vector_List& list, const std::vector<Edge_Pair>& pairs,
                      const Face_Request& r, Search_State& s) {
  const Edge_Angles angle(list);
  const auto& obs = r.Obs;
  const float tol = r.Tolerance;
  const auto near = [tol](float x, float o) { return std::fabs(x - o) < tol; };
  // Angles 1 and 3 lie opposite each other in the quadrilateral, so a pair for each supplies all
  // four edges. What remains is to find which edge of one pair meets which edge of the other at
  // angles 2 and 4.
  for (const Edge_Pair& start : pairs) {
    if (start.K != 1) continue;
    const int32_t e1 = start.First, e2 = start.Second;
    const float c1 = angle(e1, e2);
    for (const Edge_Pair& p : pairs) {
      if (p.K != 3) continue;
      const int32_t a = p.First, b = p.Second;
      // Direction a must adjoin either e1 or e2, at angle 2 or at angle 4, which makes the four
      // cases below. Once a is placed, b has to adjoin the other edge at the remaining angle.
      const float x = angle(e1, a), y = angle(e2, a);
      const float c3 = angle(a, b);
      float c2 = 0.0f, c4 = 0.0f;
      bool closes = false;
      std::array<Edges, 4> edges{};
      // With observed angles 80, 100, 95 and 85 and a tolerance of 1, x = 100.4 places a beside e1
      // at angle 2; the set closes if b and e2 then make an angle within 1 of 85. The first case
      // that holds decides, so one combination of pairs yields at most one solution.
      if (near(x, obs[1])) {
        c2 = x;
        c4 = angle(b, e2);
        closes = near(c4, obs[3]);
        // Each case orders its pairs by the number of the angle they show, not by the order in
        // which they were found, so that they line up with c1 to c4.
        edges = {{{e1, e2}, {e1, a}, {a, b}, {e2, b}}};
      } else if (near(x, obs[3])) {
        c4 = x;
        c2 = angle(b, e2);
        closes = near(c2, obs[1]);
        edges = {{{e1, e2}, {e2, b}, {a, b}, {e1, a}}};
      } else if (near(y, obs[1])) {
        c2 = y;
        c4 = angle(b, e1);
        closes = near(c4, obs[3]);
        edges = {{{e1, e2}, {e2, a}, {a, b}, {e1, b}}};
      } else if (near(y, obs[3])) {
        c4 = y;
        c2 = angle(b, e1);
        closes = near(c2, obs[1]);
        edges = {{{e1, e2}, {e1, b}, {a, b}, {e2, a}}};
      }
      if (!closes) continue;
      ++s.Solutions;
      const float sum = std::fabs(c1 - obs[0]) + std::fabs(c3 - obs[2]) + std::fabs(c2 - obs[1]) + std::fabs(c4 - obs[3]);
      // The summed deviations are given as a percentage of the full 360 degrees: 0.5 + 0.2 + 0.4 +
      // 0.7 = 1.8 gives 0.5.
      const float rf = sum * 100.0f / 360.0f;
      // The margin of 0.001 keeps rounding noise from passing for an improvement. With a best of
      // 0.500, a set at 0.4995 counts as equivalent and leaves the best unchanged, whereas 0.498
      // replaces it and restarts the count of equivalents.
      if (rf < s.Best_R - 0.001f) {
        s.Best_R = rf;
        s.Best_Number = s.Solutions;
        s.Equivalent = 0;
        s.Best_Pairs = edges;
        s.Best_Cal = {c1, c2, c3, c4};
        // Written at each improvement, so the output shows a falling series of R-factors whose
        // last entry is the best; ties and worse sets are merely counted.
        Write_Solution(calc, list, s);
      } else if (std::fabs(rf - s.Best_R) < 0.001f) {
        // Reversing all four directions leaves every angle unchanged, and the vector list runs
        // over both signs, so ties are to be expected.
        ++s.Equivalent;
      }
    }
  }
}

// Needs at least one solution, since before that the stored pairs are all position 0. In the
// fourth row the observed angle is the derived one.
void Write_Best(const Calculator_Type& calc, const Plane_Vector_List& list, const Face_Request& r,
                const Search_State& s) {
  const std::vector<std::string> lines{
      " ",
      " -> The best solution is that of number: " + Fortran_Write("(i3)", s.Best_Number) + " of R-Factor(%)=" +
          Fortran_Write("(f7.3)", s.Best_R),
      "    and " + Fortran_Write("(i2)", s.Equivalent) + " additional equivalent solutions",
      " ",
      "           u  v  w  ---  u  v  w   Angle(Obs)  Angle(Cal)    Obs-Cal",
      " "};
  for (const auto& l : lines) Screen(l);
  for (const auto& l : lines) Log(calc, l);
  for (std::size_t k = 0; k < 4; ++k)
    Screen_And_Log(calc, std::string(9, ' ') + Edge_Pair_Text(list, s.Best_Pairs[k]) +
                             Fortran_Write("(3f12.3)", r.Obs[k], s.Best_Cal[k], r.Obs[k] - s.Best_Cal[k]));
}

}  // namespace

// Each pass asks for a face, lists its short lattice vectors, pairs them by observed angle and
// joins the pairs into closed sets. The request, list and search state are local to the pass, so
// nothing carries over to the next face.
void Menu_Geom_Trapezoid_Edges(Calculator_Type& calc) {
  Cell_Screen_Passes(calc, {" ", "        GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", Title, Rule, " ", " "}, [&calc] {
    Face_Request r;
    if (const Indices_Answer got = Ask_Face(calc, r); got != Indices_Answer::Read) return got;
    Zone_Axis_Type zone;
    Plane_Vector_List list;
    // The callback reads zone by reference, so the basis vectors are reported from what the call
    // has put there, and nothing is logged when found is false.
    const Indices_Answer built = Plane_Vectors_Of(calc, r.Face, r.N_Max, true, zone, list, [&](bool found) {
      if (!found) return;
      Log(calc, {" ", Title, Rule, " "});
      const std::string basis[] = {" ", "    Basis vector-a1: [" + Indices_Text(zone.Basis_1, "(3i4)") + " ]",
                                   "    Basis vector-a2: [" + Indices_Text(zone.Basis_2, "(3i4)") + " ]"};
      for (const auto& l : basis) Log(calc, l);
      for (const auto& l : basis) Screen(l);
    });
    if (built != Indices_Answer::Read) return built;
    const std::vector<Edge_Pair> pairs = Matching_Pairs(list, r);
    Search_State s;
    Search_Solutions(calc, list, pairs, r, s);
    if (s.Solutions == 0) {
      Screen(" => NO solution! ... increase tolerance?");
    } else {
      Write_Best(calc, list, r, s);
      Screen(" ");
    }
    return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
  });
}

}  // namespace dv
