// Gridding of scattered points against scipy's linear griddata, and its awkward inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "kit/presentation.hpp"

namespace {

// Checks Grid_Points against values stored in a fixture, and against a plane that linear
// interpolation must reproduce. The fixture has one record per line, told apart by its first word:
// p for a point, g for the grid's size and limits, v for one expected node. The expected nodes
// must come in the order of Grid_Type::Z, along x first.
TEST(Presentation_Gridding, LinearOverTheTriangulationAgreesWithScipy) {
  std::ifstream in(std::string(KIT_PG_FIXTURES) + "/gridding.txt");
  ASSERT_TRUE(in);
  std::vector<double> x, y, z, expected;
  int32_t nx = 0, ny = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "p") {
      double a, b, c;
      s >> a >> b >> c;
      x.push_back(a);
      y.push_back(b);
      z.push_back(c);
    } else if (kind == "g") {
      s >> nx >> ny >> x1 >> x2 >> y1 >> y2;
    } else if (kind == "v") {
      std::string v;
      s >> v;
      expected.push_back(v == "nan" ? std::nan("") : std::stod(v));
    }
  }
  ASSERT_EQ(expected.size(), static_cast<size_t>(nx) * ny);
  const kit::pg::Grid_Type g = kit::pg::Grid_Points(x, y, z, nx, ny, x1, x2, y1, y2, -999.0);
  ASSERT_EQ(g.Z.size(), expected.size());
  int32_t inside = 0;
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    // A nan in the fixture marks a node without a value, where the grid must hold exactly the
    // no-data value.
    if (std::isnan(expected[k])) {
      EXPECT_EQ(g.Z[k], -999.0);
    } else {
      EXPECT_NEAR(g.Z[k], expected[k], 1e-9);
      ++inside;
    }
  }
  // Without this, a fixture with no usable values would pass, as the loop would have nothing to
  // compare.
  EXPECT_GT(inside, 100);
}

TEST(Presentation_Gridding, PlanesAreReproducedAndBadPointsLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Corners of a square, a repeated point, a point without a value: z = 2x - y + 1.
  const std::vector<double> x = {0, 4, 4, 0, 2, 4, 1};
  const std::vector<double> y = {0, 0, 2, 2, 1, 0, 1};
  // The repeated point (4, 0) carries 100 where the plane has 9, so the test fails unless the
  // first of the two is kept.
  const std::vector<double> z = {1, 9, 7, -1, 4, 100, nan};
  const kit::pg::Grid_Type g = kit::pg::Grid_Points(x, y, z, 5, 3, 0, 4, 0, 2);
  for (int32_t j = 0; j < 3; ++j) {
    for (int32_t i = 0; i < 5; ++i) EXPECT_NEAR(g.Z[j * 5 + i], 2.0 * i - j + 1, 1e-12) << i << " " << j;
  }
  // Too few, collinear, or a grid of no size: all no-data, never a crash.
  EXPECT_EQ(kit::pg::Grid_Points({0, 1}, {0, 1}, {1, 2}, 3, 3, 0, 1, 0, 1, -5).Z, std::vector<double>(9, -5));
  // These points lie on a diagonal, so they have an extent in both x and y and get as far as the
  // triangulation, which finds no triangle.
  EXPECT_EQ(kit::pg::Grid_Points({0, 1, 2}, {0, 1, 2}, {1, 2, 3}, 3, 3, 0, 2, 0, 2, -5).Z,
            std::vector<double>(9, -5));
  EXPECT_TRUE(kit::pg::Grid_Points(x, y, z, 0, 4, 0, 1, 0, 1).Z.empty());
}

}  // namespace
