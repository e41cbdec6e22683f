// The cell-metrics listing that quillon and halvero share, from the "Metrics Data" command:
// every number against numpy's metrics of the same cells (tools/quillon/
// make_cell_metrics_reference.py), and the layout of the listing.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "programs/quillon/quillon.hpp"
#include "programs/quillon/tests/calculator_test_support.hpp"

namespace {

using namespace ql_test;

/// The numbers of a listing line, with the decimals each was written with.
std::vector<std::pair<double, int>> Numbers(const std::string& line) {
  // A decimal point is required, so plain integers and a field filled with stars give no value.
  // The group in brackets catches the digits after the point, and its length is the number of
  // decimals: "0.01562500" gives 0.015625 with 8.
  static const std::regex number(R"(-?\d+\.(\d+))");
  std::vector<std::pair<double, int>> values;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
    values.emplace_back(std::stod(it->str()), static_cast<int>((*it)[1].length()));
  return values;
}

// The metrics command works from the typed cell and setting, so these tests start the kit and the
// window but never read the magnetic data base.
class Cell_Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start_Kit(kit::Headless_Backend({}, "test.script"), {"quillon"});
    kit::Use_Resources(ql::Quillon_Resources());
    ql::Open_Quillon_Window(q);
  }
  void TearDown() override { kit::Close_Kit(); }
  // Types the cell and the setting, runs the command and returns the lines of the output. The
  // dialog is selected first because Put_Text writes to the selected one. The check is an EXPECT
  // since a gtest ASSERT cannot stand in a function that returns a value.
  std::vector<std::string> List(const std::string& axes, const std::string& angles, const std::string& setting) {
    kit::Select_Dialog(ql::Main_Dialog);
    kit::Put_Text(ql::Cell_Axes_Field, axes);
    kit::Put_Text(ql::Cell_Angles_Field, angles);
    kit::Put_Text(ql::Setting_Field, setting);
    EXPECT_TRUE(ql::Metrics_Data_Command(q.Cell, q.Output, true));
    return Listing_Lines(q.Output.Text);
  }
  ql::Quillon_Type q;
};

TEST_F(Cell_Listing, EveryNumberIsThatOfNumpy) {
  const auto cells = Fixture_Lines(fs::path(ORVL_TEST_DATA) / "cell_metrics_reference.txt", "");
  ASSERT_EQ(cells.size(), 6u);
  for (const auto& c : cells) {
    SCOPED_TRACE(c[0] + " " + c[1]);
    std::istringstream given(c[0]);
    std::string a, b, cc, al, be, ga;
    given >> a >> b >> cc >> al >> be >> ga;
    // Axes are joined by blanks and angles by commas, so both separators are read. The fixture
    // holds just the axes of the setting, and the zero origin is added here.
    const std::vector<std::string> lines = List(a + " " + b + " " + cc, al + "," + be + "," + ga, c[1] + ";0,0,0");
    ASSERT_EQ(lines.size(), 28u);
    std::vector<double> wanted;
    std::istringstream in(c[2]);
    for (double v; in >> v;) wanted.push_back(v);
    // 14 is two sets of six cell parameters and two volumes; 6 * 9 is the six 3x3 matrices, 68
    // numbers in all.
    ASSERT_EQ(wanted.size(), 14u + 6u * 9u);
    // The listing's numbers in the order of the fixture: parameters, volumes, then the
    // pairs of matrices row by row.
    std::vector<std::pair<double, int>> ordered;
    for (const int i : {1, 2, 6, 7})
      for (const auto& v : Numbers(lines[static_cast<std::size_t>(i)])) ordered.push_back(v);
    for (const int i : {3, 8})
      for (const auto& v : Numbers(lines[static_cast<std::size_t>(i)])) ordered.push_back(v);
    // These are the first rows of the three matrix pairs. A printed row holds three numbers of the
    // left matrix and three of the right, so the two are gathered apart and appended one whole
    // matrix after the other.
    for (const int first : {12, 19, 25}) {
      std::vector<std::pair<double, int>> left, right;
      for (int r = 0; r < 3; ++r) {
        const auto row = Numbers(lines[static_cast<std::size_t>(first + r)]);
        ASSERT_EQ(row.size(), 6u);
        left.insert(left.end(), row.begin(), row.begin() + 3);
        right.insert(right.end(), row.begin() + 3, row.end());
      }
      ordered.insert(ordered.end(), left.begin(), left.end());
      ordered.insert(ordered.end(), right.begin(), right.end());
    }
    ASSERT_EQ(ordered.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      // Rounding to the printed decimals may move a value by half a unit of the last one, and a
      // relative 2e-6 is added for the arithmetic. For 64 with 4 decimals the limit is 0.00005 +
      // 0.000128 = 0.000178.
      const double half_unit = 0.5 * std::pow(10.0, -ordered[i].second);
      EXPECT_NEAR(ordered[i].first, wanted[i], half_unit + 2e-6 * std::max(1.0, std::fabs(wanted[i]))) << i;
    }
  }
}

TEST_F(Cell_Listing, ListsACubicCellInItsLayout) {
  const std::vector<std::string> lines = List("4 4 4", "90 90 90", "a,b,c;0,0,0");
  const std::vector<std::string> want = {
      " => Direct cell parameters:",
      "         a =       4.0000      b =       4.0000      c =       4.0000",
      "     alpha =       90.000   beta =       90.000  gamma =       90.000",
      "                        Direct Cell Volume =      64.0000",
      "",
      " => Reciprocal cell parameters:",
      "         a*=     0.250000      b*=     0.250000      c*=     0.250000",
      "     alpha*=       90.000   beta*=       90.000  gamma*=       90.000",
      "                    Reciprocal Cell Volume =   0.01562500",
      "",
      " => Direct and Reciprocal Metric Tensors:",
      "                   GD                                       GR",
      "     16.0000      0.0000      0.0000          0.062500    0.000000    0.000000",
      "      0.0000     16.0000      0.0000          0.000000    0.062500    0.000000",
      "      0.0000      0.0000     16.0000          0.000000    0.000000    0.062500",
      "",
      " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z",
      "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix",
      "              Cr_Orth_cel                               Orth_Cr_cel",
  };
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]) << i;
  EXPECT_EQ(lines[24], "                BL_M                                      BL_Minv");
  // Listing_Lines drops a closing CR LF, so the end of the listing is checked on the text itself.
  EXPECT_EQ(q.Output.Text.substr(q.Output.Text.size() - 2), "\r\n");
  // A volume of 10^8 does not fit its field.
  const std::vector<std::string> huge = List("464.1589 464.1589 464.1589", "90 90 90", "a,b,c;0,0,0");
  // 464.1589 cubed is just above 10^8, which with 4 decimals takes 14 characters. The field has
  // 12, and like a Fortran field it is filled with stars.
  EXPECT_EQ(huge[3], "                        Direct Cell Volume = ************");
}

}  // namespace
