// edge_chains.cpp
// The edges of a crystal face (hkl) with any number of edges, indexed from the angles between
// consecutive edges: the pairs of lattice directions of the face that show one of the angles,
// strung into chains, each pair sharing a direction with an open end of the chain and showing
// the next angle around the face.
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

constexpr std::string_view Title = "      Zone axis: list of zone planes and angles";
constexpr std::string_view Rule = " =====================================================";
// Pair numbers on one line of a solution; a longer solution goes on to the next lines.
constexpr std::size_t Pairs_Per_Line = 40;

struct Chain_Request {
  Cell_Int_Vector Face{};
  int32_t Nedges = 0;
  std::vector<float> Edge_Angle;  // Edge_Angle[k]: between edge k+1 and the next one
  float N_Max = 0.0f;
  float Tolerance = 1.0f;

  // The angle x shows edge angle k (from 1) directly or as its supplement.
  bool Matches(float x, int32_t k) const {
    const float e = Edge_Angle[static_cast<std::size_t>(k - 1)];
    return std::fabs(x - e) < Tolerance || std::fabs(180.0f - x - e) < Tolerance;
  }
  // The edge-angle number after k (after the last comes 1).
  int32_t Next(int32_t k) const { return k % Nedges + 1; }
};

// One recorded pair of directions (positions in the direction list), its angle and the
// number (from 1) of the edge angle it was recorded under.
struct Edge_Pair {
  int32_t First = 0, Second = 0;
  float Angle = 0.0f;
  int32_t K = 0;
};

using Solution = std::vector<int32_t>;  // pair numbers from 0, in chain order

Indices_Answer Ask_Face(Calculator_Type& calc, Chain_Request& r) {
  Indices_Answer got = Ask_Nonzero_Indices(calc, " => Enter the indices of plane (<cr> for exit): ", r.Face,
                                           " -> The plane (0 0 0) does not exist ... retry!");
  if (got != Indices_Answer::Read) return got;
  std::string line;
  if (!Ask(calc, " => Enter the number of edges (<cr> for exit): ", 80, line) || line.empty())
    return Indices_Answer::Leave;
  if (!Line_Values(line, Fortran_Targets(r.Nedges))) {
    Screen(" -> Error in nedges ... retry!");
    return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
  }
  for (int32_t k = 1; k <= r.Nedges; ++k) {
    float angle = 0.0f;
    if (!Ask_Edge_Angle(calc, k, k == r.Nedges ? 1 : k + 1, angle)) return Indices_Answer::Leave;
    r.Edge_Angle.push_back(angle);
  }
  got = Ask_Positive_Limit(calc, " => Enter the maximun distance in angstrom for n_uvw (<cr> for exit): ", "n_max",
                           " -> Error in n_max ... retry!", r.N_Max);
  if (got != Indices_Answer::Read) return got;
  return Ask_Angular_Tolerance(calc, r.Tolerance) ? Indices_Answer::Read : Indices_Answer::Leave;
}

std::string Direction_Text(const Plane_Vector_List& list, int32_t i, std::string_view format) {
  return Indices_Text(list.Vec_Uvw[static_cast<std::size_t>(i)], format);
}

// Each pair of directions that shows an edge angle, once, under the first it shows; the rows go
// to the screen only.
std::vector<Edge_Pair> Matching_Pairs(const Plane_Vector_List& list, const Chain_Request& r) {
  std::vector<Edge_Pair> pairs;
  for (int32_t i = 0; i + 1 < list.Nvec; ++i)
    for (int32_t j = i + 1; j < list.Nvec; ++j) {
      const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
      const float a = Angle_Cart_Vectors(list.Vec_Cart[ui], list.Vec_Length[ui], list.Vec_Cart[uj], list.Vec_Length[uj]);
      for (int32_t k = 1; k <= r.Nedges; ++k) {
        if (!r.Matches(a, k)) continue;
        // The directions of the list are all different: the pair can only have been
        // recorded under an earlier angle of this same loop.
        pairs.push_back({i, j, a, k});
        Screen("    " + Direction_Text(list, i, "(3i4)") + "    " + Direction_Text(list, j, "(3i4)") + "      " +
               Fortran_Write("(f10.4)", a) + "      " + Fortran_Write("(f10.4)", 180.0f - a) + "  #" +
               Fortran_Write("(i5)", static_cast<int32_t>(pairs.size())));
        break;
      }
    }
  return pairs;
}

// The chain grown from the starting pair m; a solution when it holds Nedges pairs at the end.
bool Grow_Chain(const std::vector<Edge_Pair>& pairs, std::size_t m, const Chain_Request& r, Solution& chain) {
  const int32_t n = r.Nedges;
  chain.assign(static_cast<std::size_t>(n) + 1, 0);  // chain[L - 1]: element L
  chain[0] = static_cast<int32_t>(m);
  int32_t length = 1;
  int32_t end1 = pairs[m].First, end2 = pairs[m].Second, start_end = end1;
  int32_t c = pairs[m].K;
  for (std::size_t q = 0; q < pairs.size(); ++q) {
    if (q == m) continue;
    const int32_t cc = pairs[q].First, dd = pairs[q].Second;
    const bool c_at_end = cc == end1 || cc == end2, d_at_end = dd == end1 || dd == end2;
    if (!c_at_end && !d_at_end) continue;
    const int32_t next = r.Next(c);
    if (!r.Matches(pairs[q].Angle, next)) continue;
    c = next;
    if (length == 1) {
      start_end = (cc == end2 || dd == end2) ? end1 : end2;
      end1 = end2 = c_at_end ? dd : cc;
    } else if (length == n - 2) {
      end1 = start_end;
    } else if (length == n) {
      // The chain is full: this pair is not taken, and the next one taken fills the last place again.
      length = n - 1;
      continue;
    } else {
      end1 = end2 = d_at_end ? cc : dd;
    }
    ++length;
    if (length > n) break;
    chain[static_cast<std::size_t>(length - 1)] = static_cast<int32_t>(q);
  }
  chain.resize(static_cast<std::size_t>(n));
  return length >= n;
}

std::vector<Solution> Search_Chains(const std::vector<Edge_Pair>& pairs, const Chain_Request& r) {
  std::vector<Solution> solutions;
  Solution chain;
  for (std::size_t m = 0; m < pairs.size(); ++m)
    if (Grow_Chain(pairs, m, r, chain)) solutions.push_back(chain);
  return solutions;
}

// "    Solutions #    s:" and the pair numbers, at most 40 to a line.
std::vector<std::string> Solution_Lines(std::size_t s, const Solution& solution) {
  std::vector<std::string> lines;
  std::string line = "    Solutions #" + Fortran_Write("(i5)", static_cast<int32_t>(s)) + ":";
  const std::size_t indent = line.size();
  for (std::size_t p = 0; p < solution.size(); ++p) {
    if (p > 0 && p % Pairs_Per_Line == 0) {
      lines.push_back(line);
      line = std::string(indent, ' ');
    }
    line += Fortran_Write("(i5)", solution[p] + 1);
  }
  lines.push_back(line);
  return lines;
}

void List_Solutions(const Calculator_Type& calc, const Plane_Vector_List& list, const std::vector<Edge_Pair>& pairs,
                    const std::vector<Solution>& solutions) {
  Screen_And_Log(calc, "");
  Screen_And_Log(calc, "    List of solutions:");
  for (std::size_t s = 0; s < solutions.size(); ++s) {
    for (const auto& l : Solution_Lines(s + 1, solutions[s])) Screen_And_Log(calc, l);
    for (const int32_t p : solutions[s]) {
      const Edge_Pair& e = pairs[static_cast<std::size_t>(p)];
      Screen_And_Log(calc, std::string(16, ' ') + Direction_Text(list, e.First, "(3i3)") + " --- " +
                               Direction_Text(list, e.Second, "(3i3)") + Fortran_Write("(f10.3)", e.Angle));
    }
  }
}

void List_Directions(const Calculator_Type& calc, const Plane_Vector_List& list) {
  Screen_And_Log(calc, "");
  Screen_And_Log(calc, "    Edge indices      n_uvw(Angstroms)");
  for (int32_t i = 0; i < list.Nvec; ++i)
    Screen_And_Log(calc, "    " + Direction_Text(list, i, "(3i4)") + "    " +
                             Fortran_Write("(f10.3)", list.Vec_Length[static_cast<std::size_t>(i)]));
}

}  // namespace

void Menu_Geom_Edge_Chains(Calculator_Type& calc) {
  Cell_Screen_Passes(calc, {" ", "        GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", Title, Rule, " ", " "}, [&calc] {
    Chain_Request r;
    if (const Indices_Answer got = Ask_Face(calc, r); got != Indices_Answer::Read) return got;
    Zone_Axis_Type zone;
    Plane_Vector_List list;
    const Indices_Answer built = Plane_Vectors_Of(calc, r.Face, r.N_Max, true, zone, list, [&](bool found) {
      // The basis goes to the screen also when it is not complete.
      Screen({"  a1: " + Indices_Text(zone.Basis_1, "(3i4)"), "  a2: " + Indices_Text(zone.Basis_2, "(3i4)")});
      if (found) Log(calc, {" ", Title, Rule, " "});
    });
    if (built != Indices_Answer::Read) return built;
    const std::initializer_list<std::string_view> heading{
        "    Edge indices    Edge indices     Normal Angle    Compl. Angle",
        "    ============    ============     ============     ==========="};
    Screen(heading);
    Log(calc, heading);
    const std::vector<Edge_Pair> pairs = Matching_Pairs(list, r);
    List_Solutions(calc, list, pairs, Search_Chains(pairs, r));
    List_Directions(calc, list);
    Screen(" ");
    return Wait(calc) ? Indices_Answer::Again : Indices_Answer::Leave;
  });
}

}  // namespace dv
