// Local Cartesian frames from four atoms against numpy cross products (pinned), and the
// warning and unit matrix of every information text that cannot give a frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/setup/local_axes.hpp"

namespace ks {
namespace {

// Builds local Cartesian frames from an information text, two vector numbers followed by four atom
// labels, and checks both outcomes of the call. Texts that can be used must return true, leave no
// warning and reproduce the pinned matrices; the others must return false, with the unit matrix
// and two warning lines. Both tests take their atoms and monoclinic cell from the same small
// phase, so a change to its coordinates or cell invalidates the pinned matrices.
struct Phase_Atoms {
  std::vector<std::string> Labels{"Cu1", "O1", "O2", "O3"};
  std::vector<std::array<float, 3>> X{{0.1f, 0.2f, 0.3f}, {0.35f, 0.12f, 0.41f}, {0.05f, 0.44f, 0.28f},
                                      {-0.12f, 0.25f, 0.09f}};
  orvl::Cell_Type Cell;
  Phase_Atoms() {
    const double be = 104.5 * 3.14159265358979323846 / 180.0;
    // The third column keeps the length 7.2 because cos² + sin² = 1. With 104.5 degrees its first
    // component is negative, about -1.80, and its last about 6.97, so a swapped row and column
    // would show.
    Cell.Cr_Orth_cel = {{{5.1f, 0.0f, static_cast<float>(7.2 * std::cos(be))},
                         {0.0f, 6.3f, 0.0f},
                         {0.0f, 0.0f, static_cast<float>(7.2 * std::sin(be))}}};
  }
};

TEST(LocalAxes, FramesFromFourAtomsMatchCrossProducts) {
  Phase_Atoms ph;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/local_axes.txt");
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string v1, v2, a1, a2, a3, a4;
    s >> v1 >> v2 >> a1 >> a2 >> a3 >> a4;
    orvl::Cell_Matrix m{};
    std::vector<std::string> warning;
    ASSERT_TRUE(LOCAL_AXES_FROM_ATOMS(ph.Labels, ph.X, ph.Cell, v1 + " " + v2 + " " + a1 + " " + a2 + " " + a3 + " " + a4,
                                      m, warning))
        << line;
    EXPECT_TRUE(warning.empty());
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        // Nine numbers follow the labels on each data line, read row by row in the order of this
        // double loop.
        double expected = 0;
        s >> expected;
        EXPECT_NEAR(m[i][j], expected, 2e-6) << line << " " << i << j;
      }
    ++checked;
  }
  // A data file that does not open gives no lines and so no failed comparison; the count catches
  // that.
  EXPECT_EQ(checked, 4);
}

TEST(LocalAxes, UnusableInformationGivesTheUnitMatrixAndAWarning) {
  Phase_Atoms ph;
  const orvl::Cell_Matrix unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // In order: equal vector numbers, numbers below and above 1 to 3, Cu1 twice in a row, the same
  // two atoms repeated, the unlisted label O9, two labels missing, and a vector number that is not
  // a number.
  for (const char* info : {"1 1 Cu1 O1 O2 O3", "0 2 Cu1 O1 O2 O3", "4 2 Cu1 O1 O2 O3", "1 2 Cu1 Cu1 O2 O3",
                           "1 2 Cu1 O1 Cu1 O1", "1 2 Cu1 O9 O2 O3", "1 2 Cu1 O1", "x 2 Cu1 O1 O2 O3"}) {
    // Starts as all zeros, so the comparison with the unit matrix passes only if the failing call
    // writes it.
    orvl::Cell_Matrix m{};
    std::vector<std::string> warning;
    EXPECT_FALSE(LOCAL_AXES_FROM_ATOMS(ph.Labels, ph.X, ph.Cell, info, m, warning)) << info;
    EXPECT_EQ(m, unit) << info;
    ASSERT_EQ(warning.size(), 2u);
    EXPECT_EQ(warning[0], "  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
    EXPECT_EQ(warning[1], std::string("     The input line is:") + info +
                              " -> The rotation matrix is fixed to be the unit matrix");
  }
}

}  // namespace
}  // namespace ks
