// Density maps: statistics and interpolation against numpy and scipy, the peak search
// against scipy's maximum filter merged by the cctbx operators, iso-surfaces against
// skimage's marching cubes, the cube table against the edges each case cuts, and the
// refusals of out-of-range arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "library/atoms/structure_geometry.hpp"
#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using atoms_test::Make_Cell;
using atoms_test::Make_Group;

/// A fixture file without its comment lines, as a stream of words.
std::istringstream Fixture(const std::string& name) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::string line, text;
  while (std::getline(in, line))
    if (line.empty() || line[0] != '#') text += line + "\n";
  return std::istringstream(text);
}

Map_Array_Type Read_Map(std::istream& in) {
  int32_t nx = 0, ny = 0, nz = 0;
  in >> nx >> ny >> nz;
  Map_Array_Type m(nx, ny, nz);
  for (float& v : m.Values) in >> v;
  EXPECT_TRUE(in.good());
  return m;
}

std::string Error_Text() { return Trim_Text(Maps_Error_Text()); }

// ---------------------------------------------------------------------------
// Statistics and interpolation
// ---------------------------------------------------------------------------
// A map's storage leaves only resize(n) unset, for writers that fill it whole: every
// other way of making it sets the values, even where the allocator hands out a block
// that was just freed full of NaN.
TEST(MapArray, MadeWithAValueHoldsItOverFreedMemory) {
  constexpr std::size_t n = 6 * 5 * 4;
  const auto freed_nan = [] {
    std::vector<std::vector<float>> junk(4);
    for (std::vector<float>& j : junk) {
      j.assign(n, std::numeric_limits<float>::quiet_NaN());
      asm volatile("" : : "r"(j.data()) : "memory");
    }
  };
  const auto all_equal = [](const auto& v, float want) {
    return v.size() == n && std::all_of(v.begin(), v.end(), [&](float x) { return std::bit_cast<uint32_t>(x) ==
                                                                             std::bit_cast<uint32_t>(want); });
  };
  freed_nan();
  EXPECT_TRUE(all_equal(Map_Array_Type(6, 5, 4).Values, 0.0f));
  freed_nan();
  EXPECT_TRUE(all_equal(Map_Array_Type(6, 5, 4, -2.5f).Values, -2.5f));
  freed_nan();
  EXPECT_TRUE(all_equal(Overwrite_Vector<float>(n, 0.0f), 0.0f));
  freed_nan();
  {
    Overwrite_Vector<float> v;
    v.resize(n, 0.0f);
    EXPECT_TRUE(all_equal(v, 0.0f));
  }
  freed_nan();
  {
    Overwrite_Vector<float> v;
    v.assign(n, 1.0f);
    EXPECT_TRUE(all_equal(v, 1.0f));
    v.resize(2 * n, 3.0f);
    EXPECT_TRUE(std::all_of(v.begin() + n, v.end(), [](float x) { return x == 3.0f; }));
  }
  // Copies and moves keep the values.
  Map_Array_Type a(6, 5, 4, 7.0f);
  Map_Array_Type b = a;
  EXPECT_TRUE(all_equal(b.Values, 7.0f));
  Map_Array_Type c = std::move(b);
  EXPECT_TRUE(all_equal(c.Values, 7.0f));
}

TEST(MapStatistics, AgreesWithNumpy) {
  auto in = Fixture("stats_map.txt");
  const Map_Array_Type rho = Read_Map(in);
  double mx, mn, mean, sd;
  in >> mx >> mn >> mean >> sd;
  float fmx = 0, fmn = 0, fav = 0, fsd = 0;
  Map_Statistics(rho, fmx, fmn, fav, fsd);
  EXPECT_FALSE(Maps_Error());
  EXPECT_EQ(fmx, static_cast<float>(mx));
  EXPECT_EQ(fmn, static_cast<float>(mn));
  EXPECT_NEAR(fav, mean, 1e-5 * std::max(1.0, std::fabs(mean)));
  EXPECT_NEAR(fsd, sd, 1e-4 * sd);
}

// The sums are taken in double precision: mean and deviation are those of a long-double
// sum rounded to single precision (within one unit of the last place), whatever the
// shape; the extremes are those of the values taken in turn, also with zeros of both
// signs and with sides that are not multiples of the lanes.
TEST(MapStatistics, SumsInDoublePrecisionAndExtremesInTurn) {
  for (const auto& e : {std::array<int32_t, 3>{17, 5, 33}, std::array<int32_t, 3>{32, 16, 48},
                        std::array<int32_t, 3>{1, 40, 3}, std::array<int32_t, 3>{3, 2, 1}}) {
    Map_Array_Type rho(e[0], e[1], e[2]);
    uint32_t state = 12345u + static_cast<uint32_t>(e[0]);
    for (float& v : rho.Values) {
      state = state * 1664525u + 1013904223u;
      v = static_cast<float>(state >> 8) / 16777216.0f * 20.0f - 7.0f;
    }
    for (const bool zeros : {false, true}) {
      if (zeros)
        for (std::size_t p = 0; p < rho.Values.size(); ++p) rho.Values[p] = (p % 3 == 0) ? -0.0f : 0.0f;
      long double sum = 0.0L, sum2 = 0.0L;
      float big = rho.Values[0], small = rho.Values[0];
      for (const float v : rho.Values) {
        sum += v;
        sum2 += static_cast<long double>(v) * v;
        big = std::max(big, v);
        small = std::min(small, v);
      }
      const long double count = static_cast<long double>(rho.Values.size());
      const long double mean = sum / count, variance = sum2 / count - mean * mean;
      float mx = 0, mn = 0, av = 0, sd = 0;
      Map_Statistics(rho, mx, mn, av, sd);
      EXPECT_FLOAT_EQ(av, static_cast<float>(mean)) << e[0] << " " << e[1] << " " << e[2];
      EXPECT_EQ(std::bit_cast<uint32_t>(mx), std::bit_cast<uint32_t>(big));
      EXPECT_EQ(std::bit_cast<uint32_t>(mn), std::bit_cast<uint32_t>(small));
      EXPECT_FLOAT_EQ(sd, variance > 1.0e-4L ? static_cast<float>(std::sqrt(variance)) : 0.0f);
    }
  }
}

// A running sum in single precision drifts on a map of millions of points: 128^3 values
// 0.1 would give a mean of 0.0983 and a deviation of 0.012. A constant map has its value
// as mean and no deviation at any size.
TEST(MapStatistics, LargeConstantMapKeepsItsMean) {
  const Map_Array_Type rho(128, 128, 128, 0.1f);
  float mx = 0, mn = 0, av = 0, sd = 1;
  Map_Statistics(rho, mx, mn, av, sd);
  EXPECT_EQ(mx, 0.1f);
  EXPECT_EQ(mn, 0.1f);
  EXPECT_EQ(av, 0.1f);
  EXPECT_EQ(sd, 0.0f);
}

TEST(MapStatistics, FlatMapsHaveNoDeviation) {
  float mx, mn, av, sd;
  Map_Array_Type constant(4, 3, 2, 2.5f);
  Map_Statistics(constant, mx, mn, av, sd);
  EXPECT_EQ(mx, 2.5f);
  EXPECT_EQ(mn, 2.5f);
  EXPECT_EQ(av, 2.5f);
  EXPECT_EQ(sd, 0.0f);
  // Variations of +-0.005 give a variance below 1e-4, where cancellation could also
  // make it negative: the deviation is 0, not a square root of a negative number.
  Map_Array_Type nearly(4, 4, 4, 1000.0f);
  for (std::size_t p = 0; p < nearly.Values.size(); ++p) nearly.Values[p] += (p % 2 ? 0.005f : -0.005f);
  Map_Statistics(nearly, mx, mn, av, sd);
  EXPECT_EQ(sd, 0.0f);
}

// Sums taken over the values of a map in pieces (each but the last a multiple of eight
// values) give the statistics of the whole map bit for bit: random values, a NaN, zeros
// of both signs (where the extremes are taken one after the other), for pieces of 8 to
// the whole map and a short last one.
TEST(MapStatistics, SumsInPiecesAreThoseOfTheWholeMap) {
  std::mt19937 rng(5);
  std::normal_distribution<float> g(3.0f, 2.0f);
  for (const int what : {0, 1, 2}) {
    Map_Array_Type rho(13, 10, 7);
    for (float& v : rho.Values) v = what == 2 ? 0.0f : g(rng);
    if (what == 1) rho.Values[333] = std::numeric_limits<float>::quiet_NaN();
    if (what == 2) rho.Values[17] = -0.0f;
    float want[4] = {}, got[4] = {};
    Map_Statistics(rho, want[0], want[1], want[2], want[3]);
    // The sums pinned: value p in lane p mod 8, the lanes added in order.
    double lane_s[8] = {}, lane_q[8] = {};
    for (std::size_t p = 0; p < rho.Values.size(); ++p) {
      lane_s[p % 8] += rho.Values[p];
      lane_q[p % 8] += static_cast<double>(rho.Values[p]) * rho.Values[p];
    }
    double sum = 0.0, sum2 = 0.0;
    for (int l = 0; l < 8; ++l) {
      sum += lane_s[l];
      sum2 += lane_q[l];
    }
    const double count = static_cast<double>(rho.Values.size()), mean = sum / count;
    EXPECT_EQ(std::bit_cast<uint32_t>(want[2]), std::bit_cast<uint32_t>(static_cast<float>(mean))) << what;
    const double variance = sum2 / count - mean * mean;
    if (what == 0) {
      EXPECT_EQ(want[3], static_cast<float>(std::sqrt(variance)));
    }
    for (const std::size_t piece : {std::size_t{8}, std::size_t{96}, std::size_t{120}, rho.Values.size()}) {
      Map_Sums sums;
      for (std::size_t p = 0; p < rho.Values.size(); p += piece)
        sums.Add(rho.Values.data() + p, std::min(piece, rho.Values.size() - p));
      sums.Finish(rho, got[0], got[1], got[2], got[3]);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i])) << what << " " << piece << " " << i;
    }
  }
}

TEST(MapStatistics, EmptyExtentIsAnErrorUntilTheNextGoodMap) {
  float mx = 7, mn = 7, av = 7, sd = 7;
  Map_Statistics(Map_Array_Type(3, 0, 2), mx, mn, av, sd);
  EXPECT_TRUE(Maps_Error());
  EXPECT_EQ(Error_Text(), "Some dimension on Rho is zero");
  EXPECT_EQ(Maps_Error_Text().size(), 150u);
  EXPECT_EQ(mx, 7.0f);
  EXPECT_EQ(sd, 7.0f);
  Map_Statistics(Map_Array_Type(1, 1, 1, 3.0f), mx, mn, av, sd);
  EXPECT_FALSE(Maps_Error());
  EXPECT_EQ(mx, 3.0f);
}

/// The eight corners around fractional point p of a periodic map, and the fractions.
struct Cube_Around {
  std::array<int32_t, 3> lo{}, hi{};
  std::array<float, 3> t{};
};
Cube_Around Around(const Map_Array_Type& m, const std::array<double, 3>& p) {
  Cube_Around c;
  for (int a = 0; a < 3; ++a) {
    const double u = p[a] * m.Extent[a];
    const double f = std::floor(u);
    const int32_t n = m.Extent[a];
    const int32_t i = static_cast<int32_t>(((static_cast<int64_t>(f) % n) + n) % n) + 1;
    c.lo[a] = i;
    c.hi[a] = i == n ? 1 : i + 1;
    c.t[a] = static_cast<float>(u - f);
  }
  return c;
}

TEST(Interpolation, TrilinearAgreesWithScipy) {
  auto in = Fixture("stats_map.txt");
  const Map_Array_Type m = Read_Map(in);
  double skip;
  for (int n = 0; n < 4; ++n) in >> skip;
  int32_t count = 0;
  in >> count;
  ASSERT_GT(count, 0);
  for (int32_t n = 0; n < count; ++n) {
    std::array<double, 3> p{};
    double want = 0;
    in >> p[0] >> p[1] >> p[2] >> want;
    const Cube_Around c = Around(m, p);
    const auto v = [&](int a, int b, int d) {
      return m(a ? c.hi[0] : c.lo[0], b ? c.hi[1] : c.lo[1], d ? c.hi[2] : c.lo[2]);
    };
    const float got = Trilinear_Interpolation(c.t[0], c.t[1], c.t[2], v(0, 0, 0), v(0, 0, 1), v(0, 1, 0), v(0, 1, 1),
                                              v(1, 0, 0), v(1, 0, 1), v(1, 1, 0), v(1, 1, 1));
    EXPECT_NEAR(got, want, 2e-5) << "point " << n;
  }
}

TEST(Interpolation, BilinearAndSectionsAgreeWithScipy) {
  auto in = Fixture("stats_map.txt");
  const Map_Array_Type m = Read_Map(in);
  std::string line;
  double skip;
  for (int n = 0; n < 4; ++n) in >> skip;
  int32_t count = 0;
  in >> count;
  for (int32_t n = 0; n < count * 4; ++n) in >> skip;
  in >> count;
  ASSERT_GT(count, 0);
  for (int32_t n = 0; n < count; ++n) {
    double x, y, want;
    in >> x >> y >> want;
    const Cube_Around c = Around(m, {x, y, 0.0});
    const float got = Bilinear_Interpolation(c.t[0], c.t[1], m(c.lo[0], c.lo[1], 1), m(c.lo[0], c.hi[1], 1),
                                             m(c.hi[0], c.lo[1], 1), m(c.hi[0], c.hi[1], 1));
    EXPECT_NEAR(got, want, 2e-5) << "point " << n;
    // The first sample of a section at layer 1 normal to z is the same point.
    Real_Matrix_Type s;
    Map_Section(m, m.Extent, 1, 1, {static_cast<float>(x), static_cast<float>(y), 0.9f, 0.9f}, 2, 2, s);
    ASSERT_FALSE(Maps_Error());
    EXPECT_NEAR(s(0, 0), want, 2e-5) << "section at point " << n;
  }
}

TEST(Interpolation, CornersAndZeroCrossing) {
  EXPECT_EQ(Bilinear_Interpolation(0, 0, 1, 2, 3, 4), 1.0f);
  EXPECT_EQ(Bilinear_Interpolation(1, 0, 1, 2, 3, 4), 3.0f);
  EXPECT_EQ(Bilinear_Interpolation(0, 1, 1, 2, 3, 4), 2.0f);
  EXPECT_EQ(Bilinear_Interpolation(1, 1, 1, 2, 3, 4), 4.0f);
  EXPECT_EQ(Trilinear_Interpolation(1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8), 5.0f);
  EXPECT_EQ(Trilinear_Interpolation(0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8), 2.0f);
  EXPECT_EQ(Trilinear_Interpolation(1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8), 8.0f);
  EXPECT_EQ(Linear_Interpolation(0.25f, 4.0f, 8.0f), 5.0f);
  const std::vector<float> f{-1.0f, 1.0f}, x{1.0f, 3.0f};
  EXPECT_EQ(Zero_Crossing(1, 2, f, x), 2.0f);
}

// ---------------------------------------------------------------------------
// Peak search
// ---------------------------------------------------------------------------
struct Peak_Fixture {
  Cell_Type Cell;
  Space_Group_Type Group;
  Map_Array_Type Map;
  std::vector<std::array<float, 4>> Orbits;
};

Peak_Fixture Read_Peaks() {
  auto in = Fixture("peaks_p21c.txt");
  Peak_Fixture f;
  float a, b, c, al, be, ga;
  in >> a >> b >> c >> al >> be >> ga;
  f.Cell = Make_Cell(a, b, c, al, be, ga);
  std::string symbol;
  std::getline(in >> std::ws, symbol);
  f.Group = Make_Group(symbol);
  f.Map = Read_Map(in);
  int32_t n = 0;
  in >> n;
  f.Orbits.resize(static_cast<std::size_t>(n));
  for (auto& o : f.Orbits) in >> o[0] >> o[1] >> o[2] >> o[3];
  return f;
}

/// The shortest distance between p and the images of q.
float Orbit_Distance(const Peak_Fixture& f, const Real_Vector_3& p, const Real_Vector_3& q) {
  float best = 1e30f;
  for (int32_t m = 0; m < f.Group.Multiplicity; ++m) {
    Real_Vector_3 x = Apply_Sym_Op(f.Group.Sym_Ops[static_cast<std::size_t>(m)], q);
    for (int a = 0; a < 3; ++a) x[a] -= std::round(x[a] - p[a]);
    best = std::min(best, Distance_Fractional(x, p, f.Cell));
  }
  return best;
}

TEST(SearchPeaks, AgreesWithTheMaximumFilterAndTheOrbits) {
  const Peak_Fixture f = Read_Peaks();
  const int32_t want = static_cast<int32_t>(f.Orbits.size());
  Real_Matrix_Type list(5, want + 3, 9.0f);
  int32_t n = want;
  SEARCH_PEAKS(f.Map, f.Group, f.Cell, n, list);
  EXPECT_FALSE(Maps_Error());
  ASSERT_EQ(n, want);
  for (int32_t p = 0; p < n; ++p) {
    const Real_Vector_3 x{list(0, p), list(1, p), list(2, p)};
    // Highest first, each in the asymmetric unit, one per orbit, within a grid step
    // of the grid maximum of its orbit (the fit refines the position).
    EXPECT_EQ(list(3, p), f.Orbits[static_cast<std::size_t>(p)][3]) << "peak " << p;
    const auto& o = f.Orbits[static_cast<std::size_t>(p)];
    EXPECT_LT(Orbit_Distance(f, x, {o[0], o[1], o[2]}), 0.3f) << "peak " << p;
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(x[a], f.Group.Asym_Unit[0][a]) << "peak " << p;
      EXPECT_LE(x[a], f.Group.Asym_Unit[1][a] + 1e-5f) << "peak " << p;
    }
    EXPECT_EQ(list(4, p), 0.0f);
  }
  for (int32_t p = n; p < list.Columns; ++p)
    for (int r = 0; r < 5; ++r) EXPECT_EQ(list(r, p), 0.0f);
}

TEST(SearchPeaks, AbsoluteValuesFindTheHoleOfADifferenceMap) {
  Peak_Fixture f = Read_Peaks();
  for (float& v : f.Map.Values) v = -v;
  Real_Matrix_Type list(4, 3);
  int32_t n = 2;
  SEARCH_PEAKS(f.Map, f.Group, f.Cell, n, list);
  EXPECT_EQ(n, 0);  // all values negative: nothing without the option
  n = 2;
  SEARCH_PEAKS(f.Map, f.Group, f.Cell, n, list, true);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list(3, 0), -f.Orbits[0][3]);
  EXPECT_EQ(list(3, 1), -f.Orbits[1][3]);
}

TEST(SearchPeaks, IsolatedMaximumAtTheOriginAndPlateaus) {
  const Cell_Type cell = Make_Cell(5, 5, 5);
  const Space_Group_Type p1 = Make_Group("P 1");
  Map_Array_Type m(10, 10, 10);
  m(1, 1, 1) = 4.0f;
  for (auto [i, j, k] : std::vector<std::tuple<int, int, int>>{{2, 1, 1}, {10, 1, 1}, {1, 2, 1}, {1, 10, 1},
                                                               {1, 1, 2}, {1, 1, 10}})
    m(i, j, k) = 1.0f;
  // A plateau of two equal face neighbours: only the first in scan order is kept.
  m(5, 6, 6) = 2.0f;
  m(6, 6, 6) = 2.0f;
  Real_Matrix_Type list(4, 5);
  int32_t n = 5;
  SEARCH_PEAKS(m, p1, cell, n, list);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list(0, 0), 0.0f);
  EXPECT_EQ(list(1, 0), 0.0f);
  EXPECT_EQ(list(2, 0), 0.0f);
  EXPECT_EQ(list(3, 0), 4.0f);
  EXPECT_EQ(list(3, 1), 2.0f);
  EXPECT_NEAR(list(1, 1), 0.5f, 1e-6f);
  EXPECT_LT(list(0, 1), 0.45f);  // from grid point 5, pulled toward its equal neighbour
  EXPECT_GT(list(0, 1), 0.4f);
  Map_Array_Type zero(6, 6, 6);
  n = 3;
  SEARCH_PEAKS(zero, p1, cell, n, list);
  EXPECT_EQ(n, 0);
}

TEST(SearchPeaks, RefusesArgumentsOutsideTheList) {
  const Cell_Type cell = Make_Cell(5, 5, 5);
  const Space_Group_Type p1 = Make_Group("P 1");
  Map_Array_Type m(6, 6, 6);
  m(2, 2, 2) = 1.0f;
  struct Case {
    int32_t rows, columns, wanted;
  };
  for (const Case& c : {Case{4, 2, 3}, Case{3, 5, 2}, Case{4, 5, 0}, Case{4, 5, -1}}) {
    Real_Matrix_Type list(c.rows, c.columns, 5.0f);
    int32_t n = c.wanted;
    SEARCH_PEAKS(m, p1, cell, n, list);
    EXPECT_TRUE(Maps_Error()) << c.rows << " " << c.columns << " " << c.wanted;
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list(0, 0), 5.0f);  // nothing written
  }
  Real_Matrix_Type list(4, 2);
  int32_t n = 2;
  SEARCH_PEAKS(m, Space_Group_Type{}, cell, n, list);
  EXPECT_TRUE(Maps_Error());
  // A full list takes no further peak.
  n = 2;
  Add_Unique_Peak({0.5f, 0.5f, 0.5f, 1.0f}, p1, cell, n, list);
  EXPECT_TRUE(Maps_Error());
  EXPECT_EQ(n, 2);
}

TEST(SearchPeaks, UniquePeaksAcrossSymmetry) {
  const Cell_Type cell = Make_Cell(6, 6, 6);
  const Space_Group_Type g = Make_Group("P -1");
  Real_Matrix_Type list(4, 4);
  int32_t n = 0;
  Add_Unique_Peak({0.2f, 0.3f, 0.1f, 5.0f}, g, cell, n, list);
  Add_Unique_Peak({0.8f, 0.7f, 0.9f, 4.0f}, g, cell, n, list);   // its inverse
  Add_Unique_Peak({0.22f, 0.31f, 0.1f, 3.0f}, g, cell, n, list);  // 0.13 A away
  EXPECT_EQ(n, 1);
  Add_Unique_Peak({0.25f, 0.3f, 0.1f, 3.0f}, g, cell, n, list);   // 0.30 A away
  EXPECT_EQ(n, 2);
}

// ---------------------------------------------------------------------------
// Extended maps, sections, contours
// ---------------------------------------------------------------------------
Map_Array_Type Ramp_Map(int32_t nx, int32_t ny, int32_t nz) {
  Map_Array_Type m(nx, ny, nz);
  for (int32_t k = 1; k <= nz; ++k)
    for (int32_t j = 1; j <= ny; ++j)
      for (int32_t i = 1; i <= nx; ++i) m(i, j, k) = static_cast<float>(i + 10 * j + 100 * k);
  return m;
}

TEST(ExtendedMap, UnitCellBoxIsAPeriodicCopy) {
  const Map_Array_Type m = Ramp_Map(4, 3, 5);
  for (const auto& box : {std::array<float, 6>{0, 1, 0, 1, 0, 1}, std::array<float, 6>{-1e-6f, 1.000001f, 0, 1, 0, 1}}) {
    Map_Array_Type e;
    LOAD_EXTENDEDMAP(m, m.Extent, box, e);
    ASSERT_EQ(e.Extent, (std::array<int32_t, 3>{5, 4, 6}));
    for (int32_t k = 1; k <= 6; ++k)
      for (int32_t j = 1; j <= 4; ++j)
        for (int32_t i = 1; i <= 5; ++i)
          EXPECT_EQ(e(i, j, k), m(i == 5 ? 1 : i, j == 4 ? 1 : j, k == 6 ? 1 : k));
  }
}

TEST(ExtendedMap, HalfCellShiftGivesMapValues) {
  const Map_Array_Type m = Ramp_Map(4, 3, 5);
  Map_Array_Type e;
  LOAD_EXTENDEDMAP(m, m.Extent, {0.5f, 1.5f, 0, 1, 0, 1}, e);
  for (int32_t k = 1; k <= 5; ++k)
    for (int32_t j = 1; j <= 3; ++j)
      for (int32_t i = 1; i <= 5; ++i) {
        const int32_t src = (i - 1 + 2) % 4 + 1;
        EXPECT_NEAR(e(i, j, k), m(src, j, k), 1e-3f) << i << " " << j << " " << k;
      }
}

TEST(ExtendedMap, RefusesBoxesBeyondOneFold) {
  const Map_Array_Type m = Ramp_Map(4, 3, 5);
  Map_Array_Type e;
  Clear_Maps_Error();
  LOAD_EXTENDEDMAP(m, m.Extent, {-1.5f, 0.5f, 0, 1, 0, 1}, e);
  EXPECT_TRUE(Maps_Error());
  EXPECT_EQ(e.Size(), 0u);
  Clear_Maps_Error();
  LOAD_EXTENDEDMAP(m, {5, 3, 5}, {0, 1, 0, 1, 0, 1}, e);  // grid beyond the array
  EXPECT_TRUE(Maps_Error());
}

TEST(MapSection, LayersAxesAndLimits) {
  const Map_Array_Type m = Ramp_Map(4, 3, 5);
  Real_Matrix_Type s;
  Clear_Maps_Error();
  Map_Section(m, m.Extent, 1, 6, {0, 0, 1, 1}, 5, 4, s);  // layer nz+1 is layer 1
  ASSERT_FALSE(Maps_Error());
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(s(i, j), m(i + 1, j + 1, 1), 1e-3f);
  EXPECT_EQ(s(4, 0), s(0, 0));  // frac(1) is 0: the last column samples u = 0 again
  Map_Section(m, m.Extent, 2, 2, {0, 0, 1, 1}, 4, 6, s);  // u along y, v along z, layer x = 2
  for (int32_t j = 0; j < 5; ++j)
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(s(i, j), m(2, i + 1, j + 1), 1e-3f);
  Map_Section(m, m.Extent, 3, 3, {0, 0, 1, 1}, 6, 5, s);  // u along z, v along x, layer y = 3
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 5; ++i) EXPECT_NEAR(s(i, j), m(j + 1, 3, i + 1), 1e-3f);
  for (auto [axis, nu, nv] : std::vector<std::tuple<int, int, int>>{{0, 4, 4}, {4, 4, 4}, {1, 1, 4}, {1, 4, 1}}) {
    Clear_Maps_Error();
    Real_Matrix_Type t;
    Map_Section(m, m.Extent, axis, 1, {0, 0, 1, 1}, nu, nv, t);
    EXPECT_TRUE(Maps_Error()) << axis << " " << nu << " " << nv;
    EXPECT_EQ(t.Elements.size(), 0u);
  }
}

/// Value of the CONREC triangles of d at a point on one of their sides: a rectangle
/// side or a half-diagonal to the centre, interpolated linearly; NaN when the point is
/// on none.
float On_Triangle_Side(const Real_Matrix_Type& d, const std::vector<float>& x, const std::vector<float>& y, float px,
                       float py) {
  for (std::size_t i = 0; i + 1 < x.size(); ++i)
    for (std::size_t j = 0; j + 1 < y.size(); ++j) {
      const std::array<std::array<float, 3>, 5> v{{
          {0.5f * (x[i] + x[i + 1]), 0.5f * (y[j] + y[j + 1]),
           0.25f * (d(i, j) + d(i + 1, j) + d(i + 1, j + 1) + d(i, j + 1))},
          {x[i], y[j], d(i, j)},
          {x[i + 1], y[j], d(i + 1, j)},
          {x[i + 1], y[j + 1], d(i + 1, j + 1)},
          {x[i], y[j + 1], d(i, j + 1)},
      }};
      const std::array<std::array<int, 2>, 8> sides{{{1, 2}, {2, 3}, {3, 4}, {4, 1}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}};
      for (const auto& sd : sides) {
        const auto& a = v[static_cast<std::size_t>(sd[0])];
        const auto& b = v[static_cast<std::size_t>(sd[1])];
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const float len2 = dx * dx + dy * dy;
        const float t = ((px - a[0]) * dx + (py - a[1]) * dy) / len2;
        const float ex = a[0] + t * dx - px, ey = a[1] + t * dy - py;
        if (t >= -1e-5f && t <= 1 + 1e-5f && ex * ex + ey * ey < 1e-10f) return a[2] + t * (b[2] - a[2]);
      }
    }
  return std::nanf("");
}

TEST(ContourSegments, EveryEndLiesOnItsLevel) {
  auto in = Fixture("stats_map.txt");
  const Map_Array_Type m = Read_Map(in);
  Real_Matrix_Type d(m.Extent[0], m.Extent[1]);
  std::vector<float> x(static_cast<std::size_t>(m.Extent[0])), y(static_cast<std::size_t>(m.Extent[1]));
  for (int32_t i = 0; i < m.Extent[0]; ++i) x[static_cast<std::size_t>(i)] = 0.3f * static_cast<float>(i);
  for (int32_t j = 0; j < m.Extent[1]; ++j) y[static_cast<std::size_t>(j)] = 0.5f * static_cast<float>(j) - 1.0f;
  for (int32_t j = 0; j < m.Extent[1]; ++j)
    for (int32_t i = 0; i < m.Extent[0]; ++i) d(i, j) = m(i + 1, j + 1, 3);
  const std::vector<float> levels{-1.0f, -0.25f, 0.0f, 0.5f, 1.2f};
  Real_Matrix_Type seg;
  int32_t npoints = 0;
  Clear_Maps_Error();
  Contour_Segments(d, 1, m.Extent[0], 1, m.Extent[1], x, y, levels, npoints, seg);
  ASSERT_FALSE(Maps_Error());
  ASSERT_GT(npoints, 40);
  EXPECT_EQ(npoints % 2, 0);
  std::set<int> seen;
  for (int32_t p = 0; p < npoints; ++p) {
    const int level = static_cast<int>(seg(2, p));
    ASSERT_GE(level, 1);
    ASSERT_LE(level, 5);
    seen.insert(level);
    const float v = On_Triangle_Side(d, x, y, seg(0, p), seg(1, p));
    ASSERT_FALSE(std::isnan(v)) << "point " << p;
    EXPECT_NEAR(v, levels[static_cast<std::size_t>(level - 1)], 1e-4f) << "point " << p;
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(ContourSegments, StraightLineAcrossASquare) {
  Real_Matrix_Type d(2, 2);
  d(0, 0) = 0;
  d(0, 1) = 0;
  d(1, 0) = 1;
  d(1, 1) = 1;
  const std::vector<float> x{0, 1}, y{0, 1}, level{0.5f};
  Real_Matrix_Type seg;
  int32_t n = 0;
  Contour_Segments(d, 1, 2, 1, 2, x, y, level, n, seg);
  ASSERT_GT(n, 0);
  for (int32_t p = 0; p < n; ++p) {
    EXPECT_NEAR(seg(0, p), 0.5f, 1e-6f);
    EXPECT_EQ(seg(2, p), 1.0f);
  }
  // No room beyond 499998 points: nothing is stored and the count stays.
  n = 499999;
  Contour_Segments(d, 1, 2, 1, 2, x, y, level, n, seg);
  EXPECT_EQ(n, 499999);
}

TEST(ContourSegments, RefusesDecreasingLevelsAndMismatchedArrays) {
  Real_Matrix_Type d(3, 3, 1.0f), seg;
  const std::vector<float> x{0, 1, 2}, y{0, 1, 2}, down{0.8f, 0.2f}, up{0.2f};
  int32_t n = 0;
  Clear_Maps_Error();
  Contour_Segments(d, 1, 3, 1, 3, x, y, down, n, seg);
  EXPECT_TRUE(Maps_Error());
  Clear_Maps_Error();
  Contour_Segments(d, 1, 4, 1, 3, x, y, up, n, seg);
  EXPECT_TRUE(Maps_Error());
  EXPECT_EQ(n, 0);
}

// ---------------------------------------------------------------------------
// Iso-surfaces
// ---------------------------------------------------------------------------
constexpr std::array<std::array<int, 2>, 12> Edge_Corners{
    {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}}};

std::set<int32_t> Cut_Edges(int32_t h) {
  const auto bits = Cube_Case_Corners(h);
  std::set<int32_t> cut;
  for (int32_t e = 0; e < 12; ++e)
    if (bits[static_cast<std::size_t>(Edge_Corners[e][0])] != bits[static_cast<std::size_t>(Edge_Corners[e][1])])
      cut.insert(e + 1);
  return cut;
}

TEST(CubeTable, EveryRecordCutsTheEdgesOfItsCase) {
  Set_Cube_Case_Table();
  ASSERT_EQ(Cube_Case_Table.size(), 256u);
  for (int32_t h = 0; h < 256; ++h) {
    const Cube_Case_Record& r = Cube_Case_Table[static_cast<std::size_t>(h)];
    if (h >= 128) {
      EXPECT_EQ(r.Class, h == 255 ? 0 : 1) << h;
    }
    const int32_t used = r.Groups * Polygon_Group_Size(r.Class);
    ASSERT_LE(used, 12) << h;
    std::set<int32_t> edges(r.Edges.begin(), r.Edges.begin() + used);
    EXPECT_EQ(edges, Cut_Edges(h)) << "case " << h;
    for (int32_t n = used; n < 12; ++n) EXPECT_EQ(r.Edges[static_cast<std::size_t>(n)], 0) << h;
  }
  // Rows of the triangle half as published.
  const auto tris = [](int32_t h) {
    const Cube_Case_Record& r = Cube_Case_Table[static_cast<std::size_t>(h)];
    std::vector<int32_t> v(r.Edges.begin(), r.Edges.begin() + 3 * r.Groups);
    return v;
  };
  EXPECT_EQ(tris(131), (std::vector<int32_t>{2, 4, 10, 4, 9, 10, 7, 8, 11}));
  EXPECT_EQ(tris(228), (std::vector<int32_t>{2, 3, 5, 2, 5, 8, 2, 5, 10, 3, 8, 11}));
  EXPECT_EQ(tris(254), (std::vector<int32_t>{1, 4, 9}));
  const Cube_Case_Record& r27 = Cube_Case_Table[27];
  EXPECT_EQ(r27.Class, 5);
  EXPECT_EQ(r27.Groups, 2);
  EXPECT_EQ(std::vector<int32_t>(r27.Edges.begin(), r27.Edges.begin() + 8),
            (std::vector<int32_t>{2, 5, 10, 3, 8, 11, 3, 5}));
}

TEST(CubeTable, IndexFoldsAndEdgePoints) {
  const std::array<int32_t, 8> one{1, 0, 0, 0, 0, 0, 0, 0}, seven{0, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(Cube_Case_Index(one, false), 1);
  EXPECT_EQ(Cube_Case_Index(one, true), 254);
  EXPECT_EQ(Cube_Case_Index(seven, false), 1);
  EXPECT_EQ(Cube_Case_Index(seven, true), 254);
  EXPECT_EQ(Cube_Case_Corners(131), (std::array<int32_t, 8>{1, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(Cube_Edge_Point(12), (std::array<float, 3>{1.0f, 1.0f, 0.5f}));
  EXPECT_EQ(Cube_Edge_Point(13), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  std::array<float, 8> c{0, 1, 2, 3, 4, 5, 6, 7};
  // Edge 4 joins corners 3 (y = 1) and 0 (y = 0): the fraction runs from corner 0.
  EXPECT_EQ(Cube_Edge_Point_Interpolated(4, 0.75f, c), (std::array<float, 3>{0.0f, 0.25f, 0.0f}));
  EXPECT_EQ(Cube_Edge_Point_Interpolated(9, 1.0f, c), (std::array<float, 3>{0.0f, 0.0f, 0.25f}));
  c[1] = 0.000001f;
  EXPECT_EQ(Cube_Edge_Point_Interpolated(1, 0.0f, c), (std::array<float, 3>{0.5f, 0.0f, 0.0f}));
}

/// The grid edge (i, j, k from 1 and axis 1..3) whose midpoint is a mesh point.
std::tuple<int, int, int, int> Edge_Of(const Map_Grid& g, float x, float y, float z) {
  const std::array<float, 3> p{x * g[0], y * g[1], z * g[2]};
  std::array<int, 3> idx{};
  int axis = 0;
  for (int a = 0; a < 3; ++a) {
    const float f = p[a] - std::floor(p[a] + 1e-3f);
    if (std::fabs(f - 0.5f) < 1e-3f) axis = a + 1;
    const int i = static_cast<int>(std::floor(p[a] + 1e-3f));
    idx[a] = ((i % g[a]) + g[a]) % g[a] + 1;
  }
  return {idx[0], idx[1], idx[2], axis};
}

TEST(IsoSurface, AgreesWithSkimage) {
  auto in = Fixture("iso_map.txt");
  const Map_Array_Type m = Read_Map(in);
  float level = 0;
  double area = 0;
  int32_t ncut = 0;
  in >> level >> area >> ncut;
  std::set<std::tuple<int, int, int, int>> cut;
  for (int32_t n = 0; n < ncut; ++n) {
    int i, j, k, a;
    in >> i >> j >> k >> a;
    cut.insert({i, j, k, a});
  }
  // Cube origins 1..n along each axis: every cube of the cell once.
  const Map_Grid& g = m.Extent;
  const std::array<float, 6> box{2.0f / g[0], (g[0] - 1.0f) / g[0], 2.0f / g[1],
                                 (g[1] - 1.0f) / g[1], 2.0f / g[2], (g[2] - 1.0f) / g[2]};
  const std::vector<float> levels{level};
  std::vector<int32_t> counts;
  Real_Matrix_Type pts;
  Clear_Maps_Error();
  Build_Isosurface_Mesh(m, g, levels, "TR", counts, pts, box);
  ASSERT_FALSE(Maps_Error());
  ASSERT_EQ(counts.size(), 1u);
  ASSERT_EQ(counts[0] % 3, 0);
  std::set<std::tuple<int, int, int, int>> ours;
  double our_area = 0;
  for (int32_t p = 0; p < counts[0]; p += 3) {
    std::array<std::array<double, 3>, 3> v{};
    for (int q = 0; q < 3; ++q) {
      ours.insert(Edge_Of(g, pts(0, p + q), pts(1, p + q), pts(2, p + q)));
      for (int a = 0; a < 3; ++a) v[q][a] = pts(a, p + q);
      EXPECT_EQ(pts(3, p + q), 1.0f);
    }
    const std::array<double, 3> u{v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
    const std::array<double, 3> w{v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
    const std::array<double, 3> c{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    our_area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  }
  EXPECT_EQ(ours, cut);
  EXPECT_NEAR(our_area, area, 0.01 * area);
  // The mixed mode cuts the same edges.
  Build_Isosurface_Mesh(m, g, levels, "TT", counts, pts, box);
  std::set<std::tuple<int, int, int, int>> mixed;
  for (int32_t p = 0; p < counts[0]; ++p) mixed.insert(Edge_Of(g, pts(0, p), pts(1, p), pts(2, p)));
  EXPECT_EQ(mixed, cut);
}

// A periodic Gaussian blob on the cell's corner: its density lies on both sides of
// every face, and a box about the corner takes the cubes that wrap round the cell. The
// surface is closed (every triangle side is shared by exactly two triangles), its
// vertices lie within half a grid step of the analytic radius, and their centroid is
// the blob's centre.
TEST(IsoSurface, BlobAcrossTheCellCornerGivesAClosedSurfaceAboutItsCentre) {
  constexpr int32_t n = 24;
  constexpr double sigma = 0.06, level = 0.5;  // in fractions of the cell
  Map_Array_Type m(n, n, n);
  for (int32_t k = 1; k <= n; ++k)
    for (int32_t j = 1; j <= n; ++j)
      for (int32_t i = 1; i <= n; ++i) {
        // Periodic distance of grid point (i, j, k) from the origin, nearest image.
        double r2 = 0;
        for (int32_t q : {i, j, k}) {
          double f = (q - 1.0) / n;
          f -= std::round(f);
          r2 += f * f;
        }
        m(i, j, k) = static_cast<float>(std::exp(-r2 / (2 * sigma * sigma)));
      }
  const double radius = sigma * std::sqrt(2 * std::log(1 / level));
  const std::vector<float> levels{static_cast<float>(level)};
  std::vector<int32_t> counts;
  Real_Matrix_Type pts;
  Clear_Maps_Error();
  Build_Isosurface_Mesh(m, m.Extent, levels, "TR", counts, pts, std::array<float, 6>{-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f});
  ASSERT_FALSE(Maps_Error());
  ASSERT_GT(counts[0], 0);
  ASSERT_EQ(counts[0] % 3, 0);
  // Points on half grid steps: keyed as integers of 2n steps per cell.
  const auto key = [&](int32_t p) {
    std::array<int64_t, 3> c{};
    for (int a = 0; a < 3; ++a) c[a] = std::llround(pts(a, p) * 2 * n);
    return c;
  };
  std::map<std::pair<std::array<int64_t, 3>, std::array<int64_t, 3>>, int> sides;
  std::set<std::array<int64_t, 3>> vertices;
  for (int32_t p = 0; p < counts[0]; p += 3)
    for (int q = 0; q < 3; ++q) {
      auto u = key(p + q), v = key(p + (q + 1) % 3);
      vertices.insert(u);
      if (v < u) std::swap(u, v);
      ++sides[{u, v}];
    }
  for (const auto& [side, uses] : sides) EXPECT_EQ(uses, 2);
  std::array<double, 3> centroid{};
  for (const auto& v : vertices) {
    double r2 = 0;
    for (int a = 0; a < 3; ++a) {
      const double f = static_cast<double>(v[a]) / (2 * n);
      centroid[a] += f / static_cast<double>(vertices.size());
      r2 += f * f;
    }
    EXPECT_NEAR(std::sqrt(r2), radius, 0.5 / n);
  }
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(centroid[a], 0.0, 1e-9) << a;
}

// A box beyond the grid points a 4-byte index counts, or one that is not a number, is refused
// with the error state and no mesh; a box that reaches across many cells is meshed.
TEST(IsoSurface, ABoxBeyondTheIndexRangeIsRefused) {
  Map_Array_Type m(10, 10, 10);
  m(5, 6, 7) = 1.0f;
  std::vector<int32_t> counts;
  Real_Matrix_Type pts;
  const std::vector<float> one{0.5f};
  for (const float far : {1.0e12f, -1.0e9f, std::numeric_limits<float>::quiet_NaN()}) {
    Clear_Maps_Error();
    Build_Isosurface_Mesh(m, m.Extent, one, "TT", counts, pts, std::array<float, 6>{0.0f, far, 0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Maps_Error()) << far;
    EXPECT_EQ(counts, (std::vector<int32_t>{0})) << far;
  }
  Clear_Maps_Error();
  Build_Isosurface_Mesh(m, m.Extent, one, "TT", counts, pts, std::array<float, 6>{-1.0f, 2.0f, 0.0f, 1.0f, 0.0f, 1.0f});
  EXPECT_FALSE(Maps_Error());
  EXPECT_EQ(counts, (std::vector<int32_t>{72}));  // the point in each of three cells along x
}

TEST(IsoSurface, SinglePointAndLevelsAndModes) {
  Map_Array_Type m(10, 10, 10);
  m(5, 6, 7) = 1.0f;
  std::vector<int32_t> counts;
  Real_Matrix_Type pts;
  const std::vector<float> one{0.5f};
  Clear_Maps_Error();
  Build_Isosurface_Mesh(m, m.Extent, one, "TT", counts, pts);
  ASSERT_EQ(counts, (std::vector<int32_t>{24}));
  for (int32_t p = 0; p < 24; ++p) {
    EXPECT_EQ(pts(3, p), 1.0f);
    // Each point is the midpoint of an edge that touches the point (5, 6, 7).
    const float dx = pts(0, p) * 10 - 4, dy = pts(1, p) * 10 - 5, dz = pts(2, p) * 10 - 6;
    EXPECT_NEAR(std::fabs(dx) + std::fabs(dy) + std::fabs(dz), 0.5f, 1e-5f) << p;
  }
  Build_Isosurface_Mesh(m, m.Extent, one, "tr", counts, pts);
  EXPECT_EQ(counts[0], 24);
  const std::vector<float> two{0.5f, 2.0f};
  Build_Isosurface_Mesh(m, m.Extent, two, "Tr", counts, pts);
  EXPECT_EQ(counts, (std::vector<int32_t>{24, 0}));
  Map_Array_Type flat(6, 6, 6, 1.0f);
  const std::vector<float> levels{0.5f, 1.0f, 1.5f};
  Build_Isosurface_Mesh(flat, flat.Extent, levels, "TT", counts, pts);
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0}));
  // A box given with its limits in either order.
  std::vector<int32_t> c1, c2;
  Build_Isosurface_Mesh(m, m.Extent, one, "TT", c1, pts, std::array<float, 6>{0.5f, 0.25f, 0, 1, 0, 1});
  Build_Isosurface_Mesh(m, m.Extent, one, "TT", c2, pts, std::array<float, 6>{0.25f, 0.5f, 0, 1, 0, 1});
  EXPECT_EQ(c1, c2);
  EXPECT_FALSE(Maps_Error());
}

TEST(IsoSurface, OverflowKeepsWhatFitsAndTheScanGoesOn) {
  Map_Array_Type m(40, 40, 40);
  for (int32_t k = 1; k <= 40; ++k)
    for (int32_t j = 1; j <= 40; ++j)
      for (int32_t i = 1; i <= 40; ++i) m(i, j, k) = static_cast<float>((i + j + k) % 2);
  std::vector<int32_t> counts;
  Real_Matrix_Type pts;
  const std::vector<float> one{0.5f};
  Clear_Maps_Error();
  Build_Isosurface_Mesh(m, m.Extent, one, "TT", counts, pts);
  EXPECT_TRUE(Maps_Error());
  EXPECT_EQ(Error_Text(), "The number of points (ntr+3) is higher than Max_Points: 500000!");
  EXPECT_LE(counts[0], Max_Points);
  EXPECT_GT(counts[0], Max_Points - 3);
}

TEST(IsoSurface, RefusesAGridBeyondTheArrayAndAZeroStep) {
  Map_Array_Type m(4, 4, 4);
  std::vector<int32_t> counts;
  Real_Matrix_Type pts;
  const std::vector<float> one{0.5f};
  Clear_Maps_Error();
  Build_Isosurface_Mesh(m, {5, 4, 4}, one, "TT", counts, pts);
  EXPECT_TRUE(Maps_Error());
  Clear_Maps_Error();
  Build_Isosurface_Mesh(m, m.Extent, one, "TT", counts, pts, std::nullopt, std::array<int32_t, 3>{1, 0, 1});
  EXPECT_TRUE(Maps_Error());
}

}  // namespace
}  // namespace orvl
