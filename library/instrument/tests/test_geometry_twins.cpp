// Tests of the twin laws: reading the keyword lines, the refusals, the listing
// and the completed matrices, and the closure of the domains.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/instrument/tests/instrument_test_support.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// Feeds twin-law keyword lines to Read_Twin_Law, from memory or from a temporary file, and checks
// the domains it builds, its refusals and the listing that Write_Twin_Law makes of them. The line
// helper wraps strings as reader input, and matrices are compared within a tolerance. A closure
// helper checks that the domains form a group. Order matters in the tests of types 1, 2 and 3:
// they look at inverses or final matrices after the writer has run on the same law. Failures are
// read from a module-wide error state, which a later success has to clear.
File_Lines_Type Lines(std::vector<std::string> text) {
  File_Lines_Type f;
  f.Line_Count = static_cast<int32_t>(text.size());
  f.Text_Lines = std::move(text);
  return f;
}

// The tolerance is absolute and applies to single elements, which suits rotation matrices, whose
// elements lie between -1 and 1.
bool Near(const Geometry_Matrix& a, const Geometry_Matrix& b, float tol = 1e-5f) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(a[i][j] - b[i][j]) > tol) return false;
  return true;
}

// Every product of two domain matrices, and every inverse, is a domain matrix.
void Expect_Closed(const Twin_Law_Type& t) {
  // A linear search over the first num_domains matrices; entries beyond that count are not
  // consulted.
  const auto member = [&](const Geometry_Matrix& m) {
    for (int32_t n = 0; n < t.num_domains; ++n)
      if (Near(m, t.twin_mat[n])) return true;
    return false;
  };
  // The inverses are looked up from twin_inv, not computed here, so the caller must have them
  // filled for domain 1 too. Products include a domain with itself and both orders of a pair. A
  // law without domains passes, as no loop runs.
  for (int32_t i = 0; i < t.num_domains; ++i) {
    EXPECT_TRUE(member(t.twin_inv[i])) << i;
    for (int32_t j = 0; j < t.num_domains; ++j) EXPECT_TRUE(member(Multiply(t.twin_mat[i], t.twin_mat[j]))) << i << j;
  }
}

// Zero lines are a valid law, not an error. The expected name keeps its leading blank, because
// Trim_Text removes blanks at the end only.
TEST(GeometryTwins, EmptyInputIsALawWithoutDomains) {
  Twin_Law_Type t;
  bool ok = false;
  const File_Lines_Type none = Lines({});
  Read_Twin_Law(t, ok, std::nullopt, &none);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Trim_Text(t.twin_name), " No-name");
  EXPECT_EQ(t.twin_kind, 0);
  EXPECT_EQ(t.num_domains, 0);
}

// Two TWIN_rot lines give three domains, since the identity takes the first place without a line
// of its own. Comment lines and the indented keyword check that the reader skips the former and
// accepts the latter.
TEST(GeometryTwins, RotationTwinMatchesItsClosure) {
  // Matrices from tools/instrument/twin_closure_reference.py.
  const File_Lines_Type law = Lines({"! a threefold about [111]", "  TWIN_nam  Threefold about [111]", "TWIN_typ 4",
                                     "# axis and angle", "TWIN_rot 1 1 1 120", "twin_mat 1 0 0 0 1 0 0 0 1",
                                     "TWIN_rot 1 1 1 240", "TWIN_end", "TWIN_rot 0 0 1 90"});
  Twin_Law_Type t;
  bool ok = false;
  Read_Twin_Law(t, ok, std::nullopt, &law);
  ASSERT_TRUE(ok);
  EXPECT_EQ(t.twin_kind, 4);
  ASSERT_EQ(t.num_domains, 3);  // domain 1 the identity; the lower-case line and all after the end ignored
  EXPECT_EQ(Trim_Text(t.twin_name), "  Threefold about [111]");
  EXPECT_TRUE(Near(t.twin_mat[0], Identity_3x3_sp));
  // Read down the columns, 120 degrees about [111] sends x to y, y to z and z to x. The turn by
  // 240 degrees is the transpose of this matrix.
  EXPECT_TRUE(Near(t.twin_mat[1], {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}));
  EXPECT_TRUE(Near(t.twin_mat[2], {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}));
  EXPECT_EQ(t.twin_angle[2], 240.0f);
  // Expect_Closed looks up the inverse of domain 1 as well, and the writer has not run yet, so the
  // identity is put in by hand.
  t.twin_inv[0] = Identity_3x3_sp;
  Expect_Closed(t);
  const auto out = Captured([&](int unit) { Write_Twin_Law(t, unit); });
  ASSERT_GE(out.size(), 24u);
  EXPECT_EQ(out[1], "    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS");
  EXPECT_EQ(out[4], " => Name of the twin-law:   Threefold about [111]");
  EXPECT_EQ(out[5], " => Type of the twin-law:  TWIN_typ=4 ");
  EXPECT_EQ(out[6].size(), 81u);
  EXPECT_EQ(out[14], " => Number of matrices describing the twin-law:   3");
  EXPECT_EQ(out[16], " => Input axis and angle for domain Number:   2");
  EXPECT_EQ(out[17], "            [uvw]=[   1.00000   1.00000   1.00000]   ang= 120.00000");
  // Rows of rounded rotations; a tiny negative element prints as -0.00000.
  const auto unsigned_zeros = [](std::string s) {
    // Only the sign is overwritten, with a blank, so the column width stays. The loop ends because
    // each pass removes one match.
    for (std::size_t p; (p = s.find("-0.00000")) != std::string::npos;) s[p] = ' ';
    return s;
  };
  EXPECT_EQ(unsigned_zeros(out[19]), "                      0.00000   0.00000   1.00000");
  EXPECT_EQ(unsigned_zeros(out[28]), "                      1.00000   0.00000   0.00000");
  // Fifteen opening lines, then seven for each of domains 2 and 3; the identity gets no block.
  // Domain 2 starts at index 15 with its matrix rows at 19 to 21, so the last row of domain 3 is
  // at 28.
  EXPECT_EQ(out.size(), 15u + 2 * 7);
}

TEST(GeometryTwins, MerohedralTwinFromAFileIsCompletedAndListed) {
  // The process number in the name keeps test runs side by side from sharing a file.
  const std::string path = ::testing::TempDir() + "orvl_twin_law_" + std::to_string(::getpid()) + ".txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    // The lines end in carriage return and line feed, so the reader must not take the carriage
    // return for part of a number.
    std::fputs("TWIN_nam fourfold\r\nTWIN_typ 1\r\nTWIN_mat 1 0 0 0 1 0 0 0 1\r\nTWIN_mat 0 -1 0 1 0 0 0 0 1\r\n"
               "TWIN_mat -1 0 0 0 -1 0 0 0 1\r\nTWIN_mat 0 1 0 -1 0 0 0 0 1\r\n",
               f);
    std::fclose(f);
  }
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, path, Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  Twin_Law_Type t;
  bool ok = false;
  Read_Twin_Law(t, ok, unit);
  Close_Unit(unit);
  // Removed before the assertions on the law, so that a failed read does not leave the file
  // behind.
  std::remove(path.c_str());
  ASSERT_TRUE(ok);
  ASSERT_EQ(t.num_domains, 4);
  EXPECT_TRUE(Near(t.twin_mat[3], {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}));
  const auto out = Captured([&](int u) { Write_Twin_Law(t, u); });
  Expect_Closed(t);
  // Domain 2 is a quarter turn about c and domain 4 the quarter turn back, so one is the inverse
  // of the other.
  EXPECT_TRUE(Near(t.twin_inv[1], t.twin_mat[3]));
  EXPECT_EQ(out[5], " => Type of the twin-law:  TWIN_typ=1 ");
  EXPECT_EQ(out[6], Pad_Text("         The domains contributing to an observation have indices", 70));
  EXPECT_EQ(out[13], " => Input matrix for domain Number:   1");
  // The last block is a heading and three rows, with the matrix on the left and its inverse on the
  // right. For domain 4 the first rows are 0 1 0 and 0 -1 0.
  const std::vector<std::string> tail(out.end() - 4, out.end());
  EXPECT_EQ(tail[0], " => Matrices for domain Number:   4");
  EXPECT_EQ(tail[1], "            0.00000   1.00000   0.00000        0.00000  -1.00000   0.00000");
}

TEST(GeometryTwins, FaultsAreRefusedAndASuccessClearsThem) {
  std::vector<std::string> many{"TWIN_typ 1"};
  // Forty-nine matrices are one more than the 48 domains a law may hold.
  for (int i = 0; i < 49; ++i) many.push_back("TWIN_mat 1 0 0 0 1 0 0 0 1");
  // A type that is absent, unreadable or outside 1 to 4 has to be refused, the first and last with
  // messages of their own. The short lines each lack one number: TWIN_rot takes four, TWIN_uma
  // three and TWIN_mat nine.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 0 1 0 1 0 0 0 0 1"},
       " => Error: The type of twin is unknown! TWIN_typ not given!"},
      {{"TWIN_typ x"}, " => Error reading the TWIN law file, item: TWIN_typ"},
      {{"TWIN_typ"}, " => Error reading the TWIN law file, item: TWIN_typ"},
      {{"TWIN_typ 5"}, " => Illegal TWIN_typ: It should be 1, 2, 3 or 4!"},
      {{"TWIN_typ 4", "TWIN_rot 1 1 1"}, " => Error reading the TWIN law file, item: TWIN_rot"},
      {{"TWIN_typ 4", "TWIN_uma 10 20"}, " => Error reading the TWIN law file, item: TWIN_uma"},
      {{"TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0"}, " => Error reading the TWIN law file, item: TWIN_mat"},
      {many, " => Error: more than 48 twin domains, item: TWIN_mat"}};
  for (const auto& [text, message] : cases) {
    const File_Lines_Type law = Lines(text);
    Twin_Law_Type t;
    // Starts as true so that the reader has to clear it.
    bool ok = true;
    Read_Twin_Law(t, ok, std::nullopt, &law);
    EXPECT_FALSE(ok) << message;
    EXPECT_TRUE(Diffractometer_Geometry_Error()) << message;
    EXPECT_EQ(Trim_Text(Diffractometer_Geometry_Error_Text()), message);
    EXPECT_EQ(Diffractometer_Geometry_Error_Text().size(), 150u);
    // Even a refused law must keep its count within the limit, since loops over the domains run up
    // to it.
    EXPECT_LE(t.num_domains, Max_Twin_Domains);
  }
  const File_Lines_Type good = Lines({"TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0 1"});
  Twin_Law_Type t;
  bool ok = false;
  Read_Twin_Law(t, ok, std::nullopt, &good);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(Diffractometer_Geometry_Error());  // the stale failure is gone
}

TEST(GeometryTwins, AnglesGiveTheirAxisAndSuperlatticeDomainsStartAtTheIdentity) {
  const File_Lines_Type law = Lines({"TWIN_typ 4", "TWIN_uma 20 -35 50"});
  Twin_Law_Type t;
  bool ok = false;
  Read_Twin_Law(t, ok, std::nullopt, &law);
  ASSERT_TRUE(ok);
  // The axis and angle of the domain's rotation turn back into its matrix.
  EXPECT_TRUE(Near(Rotation_Matrix_Axis(t.twin_axis[1], t.twin_angle[1]), t.twin_mat[1]));
  EXPECT_TRUE(Near(Multiply(t.twin_mat[1], t.twin_inv[1]), Identity_3x3_sp));

  const File_Lines_Type super = Lines({"TWIN_typ 2", "TWIN_mat 2 0 0 0 1 0 0 0 1", "TWIN_mat 0 2 0 -1 0 0 0 0 1"});
  // The object still holds the rotation law, so this read has to replace its domains.
  Read_Twin_Law(t, ok, std::nullopt, &super);
  ASSERT_TRUE(ok);
  Captured([&](int u) { Write_Twin_Law(t, u); });
  EXPECT_TRUE(Near(t.twin_mat[0], Identity_3x3_sp));
  // Each matrix is multiplied from the right by the inverse of the first. With diag(2, 1, 1)
  // first, that halves the first column: the row -1 0 0 becomes -0.5 0 0, while 0 2 0 stays.
  EXPECT_TRUE(Near(t.twin_mat[1], {{{0, 2, 0}, {-0.5f, 0, 0}, {0, 0, 1}}}));
  EXPECT_TRUE(Near(Multiply(t.twin_mat[1], t.twin_inv[1]), Identity_3x3_sp));
}

TEST(GeometryTwins, CartesianDomainsNeedACellAndOnlyTheirDirectionsCount) {
  const File_Lines_Type law = Lines({"TWIN_typ 3", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 3 0 0 0 0.5 0 0 0 7",
                                     "TWIN_mat 0 1 0 -1 0 0 0 0 1"});
  Twin_Law_Type t;
  bool ok = false;
  Read_Twin_Law(t, ok, std::nullopt, &law);
  ASSERT_TRUE(ok);
  // The listing without a cell works on a copy, so the law is still as it was read when the cell
  // is supplied. Reading type 3 succeeds without a cell; the need for one shows first in the
  // writer.
  Twin_Law_Type copy = t;
  Captured([&](int u) { Write_Twin_Law(copy, u); });
  EXPECT_TRUE(Diffractometer_Geometry_Error());
  EXPECT_EQ(Trim_Text(Diffractometer_Geometry_Error_Text()), " => Error: fow TWIN_typ=3, cell must be given!");
  Cell_Type cell;
  Set_Cell_Metrics({4.2f, 4.2f, 9.5f}, {90.0f, 90.0f, 90.0f}, cell);
  Captured([&](int u) { Write_Twin_Law(t, u, &cell); });
  EXPECT_FALSE(Diffractometer_Geometry_Error());
  EXPECT_TRUE(Near(t.twin_mat[0], Identity_3x3_sp));
  EXPECT_TRUE(Near(t.twin_mat[1], Identity_3x3_sp));  // positive multiples of domain 1's axes
  EXPECT_TRUE(Near(t.twin_mat[2], {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}));  // a quarter turn about c
}

}  // namespace
}  // namespace orvl
