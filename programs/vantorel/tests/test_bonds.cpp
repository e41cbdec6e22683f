// Bond search against gemmi's neighbour search and against the plain loops over every pair
// of positions and translations, and the bond rules built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "library/text/fixed_text.hpp"
#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

using vt::Vec3;
using vt_test::Viewer_GL;

/// The search written as the plain loops: pairs of objects (i, j <= i for one set), each
/// position p of i, the 27 translations t1 slowest, each position q of j (q <= p for one
/// atom); pairs without a bond give no group.
std::vector<vt::Bond_Group_Type> Plain_Search(const vt::Crystal_Frame_Type& f, const std::vector<vt::Atom_Object_Type>& a,
                                              const std::vector<vt::Atom_Object_Type>& b, float dmin, float dmax,
                                              bool same_set) {
  std::vector<vt::Bond_Group_Type> groups;
  // For one set, j stops at i, so each pair of objects is taken once: 5 atoms give 15 pairs, each
  // atom with itself included. `b` must then hold the same atoms as `a`, since its size is not
  // looked at.
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < (same_set ? i + 1 : b.size()); ++j) {
      vt::Bond_Group_Type g{a[i].Colour, b[j].Colour, {}};
      const Vec3 own{a[i].Position[0] - b[j].Position[0], a[i].Position[1] - b[j].Position[1],
                     a[i].Position[2] - b[j].Position[2]};
      // The atoms count as one when their listed positions lie within 0.01 in cell fractions,
      // whatever their indices, so a duplicate entry is caught too. Then q stops at p: positions 2
      // and 0 meet once, not again as 0 and 2. For q == p both t and -t are still tried, so a bond
      // to the atom's own translated copy appears twice.
      const bool same_atom = vt::Vector_Length(own) <= 0.01f;
      // Only the adjacent cells are tried, which suffices while the window stays short against the
      // cell. The longest window used with these loops ends at 3.4, and the shortest edge drawn is
      // 4.2.
      for (std::size_t p = 0; p < a[i].Positions.size(); ++p)
        for (int t1 = -1; t1 <= 1; ++t1)
          for (int t2 = -1; t2 <= 1; ++t2)
            for (int t3 = -1; t3 <= 1; ++t3)
              for (std::size_t q = 0; q < (same_atom ? p + 1 : b[j].Positions.size()); ++q) {
                const Vec3 P = a[i].Positions[p], Q = b[j].Positions[q];
                // The translation belongs to Q, so v is P - (Q + t), and the segment stored below
                // must end at Q + t to have this same length.
                const Vec3 v{P[0] - Q[0] - t1, P[1] - Q[1] - t2, P[2] - Q[2] - t3};
                const double d = vt::Vector_Length(vt::Frac_To_Cart(f, v));
                // Both ends of the window are included. The last test drops a position paired with
                // itself, which a window starting at 0 would otherwise let in.
                if (dmin <= d && d <= dmax && d > 0.01)
                  g.Segments.push_back({P[0], P[1], P[2], Q[0] + t1, Q[1] + t2, Q[2] + t3});
              }
      if (!g.Segments.empty()) groups.push_back(g);
    }
  return groups;
}

// Segments are compared in order and with exact float equality, so the plain loops have to form
// their end points by the same arithmetic as the search. The size check comes first because the
// loop indexes `b` by the size of `a`; when it fails, only this helper returns and the calling
// test goes on.
void Expect_Same_Groups(const std::vector<vt::Bond_Group_Type>& a, const std::vector<vt::Bond_Group_Type>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].First_Colour, b[k].First_Colour);
    EXPECT_EQ(a[k].Second_Colour, b[k].Second_Colour);
    EXPECT_EQ(a[k].Segments, b[k].Segments) << "group " << k;
  }
}

std::unique_ptr<orvl::Space_Group_Type> Group(const char* symbol) {
  auto g = std::make_unique<orvl::Space_Group_Type>();
  orvl::Set_SpaceGroup(symbol, *g);
  return g;
}

// The colour is taken from the species, which lets a test tell from a group's two colours which
// species it joins.
vt::Atom_Object_Type Atom(const char* label, const char* species, const Vec3& x, const orvl::Space_Group_Type& g) {
  vt::Atom_Object_Type a;
  vt::Fill_Atom_Object(label, species, x, 0.5f, 1.0f, vt::Species_Colour(species), g, false, a);
  return a;
}

vt::Crystal_Frame_Type Cell(float a, float b, float c, float al, float be, float ga) {
  vt::Viewer_Type v;  // no OpenGL: only the matrices
  vt::Set_Cell(v, {a, b, c}, {al, be, ga});
  // A member of a local object is not moved by a plain return, hence the explicit move.
  return std::move(v.Frame);
}

TEST(Bond_Search, PerovskiteOctahedron) {
  const auto pm3m = Group("P m -3 m");
  const vt::Crystal_Frame_Type f = Cell(3.9f, 3.9f, 3.9f, 90, 90, 90);
  const std::vector<vt::Atom_Object_Type> ti{Atom("Ti1", "Ti", {0, 0, 0}, *pm3m)}, o{Atom("O1", "O", {0.5f, 0, 0}, *pm3m)};
  std::vector<vt::Bond_Group_Type> groups;
  // Ti-O is half the edge, 3.9 / 2 = 1.95, inside the window. The single Ti position meets each of
  // the 3 O positions in two cells, which makes the 6 segments.
  vt::Search_Bonds(f, ti, o, 1.8f, 2.1f, groups, false, std::nullopt);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].Segments.size(), 6u);
  EXPECT_EQ(groups[0].First_Colour, vt::Species_Colour("Ti"));
  EXPECT_EQ(groups[0].Second_Colour, vt::Species_Colour("O "));
  // A window starting at 0 never bonds a position with itself; a colour goes to both ends.
  vt::Search_Bonds(f, o, o, 0.0f, 2.8f, groups, false, vt::Rgba{1, 0, 1, 1});
  // The vector still held the Ti-O group before this call, so a count of one also shows that a
  // search replaces old results instead of adding to them.
  ASSERT_EQ(groups.size(), 1u);
  for (const auto& s : groups[0].Segments) EXPECT_FALSE(s[0] == s[3] && s[1] == s[4] && s[2] == s[5]);
  EXPECT_EQ(groups[0].Second_Colour, (vt::Rgba{1, 0, 1, 1}));
  // O-O edges of the octahedra at 2.758 A: each of the 3 positions has 8, each found once.
  EXPECT_EQ(groups[0].Segments.size(), 3u * 8u / 2u);
  // No bond in the window: no group.
  vt::Search_Bonds(f, ti, o, 5.0f, 5.1f, groups, false, std::nullopt);
  EXPECT_TRUE(groups.empty());
}

// Per site of the cell, the partners within the window and their distances as gemmi finds them.
TEST(Bond_Search, NeighboursAgreeWithGemmi) {
  struct Structure {
    vt::Crystal_Frame_Type frame;
    std::unique_ptr<orvl::Space_Group_Type> group;
    std::vector<vt::Atom_Object_Type> atoms;
  };
  std::map<std::string, Structure> structures;
  structures["spinel"] = {Cell(8.083156f, 8.083156f, 8.083156f, 90, 90, 90), Group("F d -3 m"), {}};
  // The reference outlives the later insertion of "monoclinic", because a std::map does not move
  // its elements. The group has to be in place before the atoms, which are built from it.
  auto& sp = structures["spinel"];
  sp.atoms = {Atom("Mg", "Mg", {0.125f, 0.125f, 0.125f}, *sp.group), Atom("Al", "Al", {0.5f, 0.5f, 0.5f}, *sp.group),
              Atom("O", "O", {0.26248f, 0.26248f, 0.26248f}, *sp.group)};
  structures["monoclinic"] = {Cell(5.1f, 6.3f, 7.2f, 90, 103.5f, 90), Group("P 21/c"), {}};
  auto& mo = structures["monoclinic"];
  mo.atoms = {Atom("Fe", "Fe", {0.11f, 0.23f, 0.37f}, *mo.group), Atom("O", "O", {0.31f, 0.07f, 0.21f}, *mo.group),
              Atom("O2", "O", {0.71f, 0.41f, 0.09f}, *mo.group)};
  int sites = 0;
  for (const auto& row : vt_test::Reference_Rows("bonds.txt")) {
    Structure& s = structures.at(vt_test::Trim(row[0]));
    const std::string centre = vt_test::Trim(row[1]), partner = vt_test::Trim(row[2]);
    const auto window = vt_test::Floats(row[3]), site = vt_test::Floats(row[4]);
    const std::size_t count = static_cast<std::size_t>(std::stoi(row[5]));
    // A site without partners may have no seventh field; it then expects no distances.
    std::vector<float> expected = vt_test::Floats(row.size() > 6 ? row[6] : "");
    std::vector<vt::Atom_Object_Type> first, second;
    for (const auto& a : s.atoms) {
      if (vt_test::Trim(a.Species) == centre) first.push_back(a);
      if (vt_test::Trim(a.Species) == partner) second.push_back(a);
    }
    std::vector<vt::Bond_Group_Type> groups;
    vt::Search_Bonds(s.frame, first, second, window[0], window[1], groups, true, std::nullopt);
    // Only segments that start at the row's site are kept, compared modulo whole cells. Lifting
    // all three coordinates by 0.0001 shifts a position by about 0.00017, still under the 3e-4
    // limit.
    std::vector<float> found;
    for (const auto& g : groups)
      for (const auto& seg : g.Segments)
        if (vt_test::Periodic_Difference({seg[0], seg[1], seg[2]}, {site[0], site[1], site[2]}) < 3e-4f)
          found.push_back(vt::Vector_Length(vt::Frac_To_Cart(s.frame, {seg[3] - seg[0], seg[4] - seg[1], seg[5] - seg[2]})));
    // The distances are compared one by one, so the rows must list theirs in ascending order. In
    // the spinel cell 0.0001 of the edge is about 0.0008, within the tolerance of 1.5e-3.
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.size(), count) << row[0] << " " << centre << " at " << row[4];
    // Positions on zero are lifted to 0.0001 for drawing: distances may move by 0.0001 of an edge.
    for (std::size_t k = 0; k < count; ++k) EXPECT_NEAR(found[k], expected[k], 1.5e-3) << row[0] << " " << centre;
    ++sites;
  }
  // Guards against a short or empty reference file, with which the loop would pass without
  // checking much.
  EXPECT_EQ(sites, 60);
}

// On random structures the binned search gives exactly what the plain loops give, in their order.
TEST(Bond_Search, SameBondsInTheSameOrderAsThePlainLoops) {
  // One seeded generator runs through all the groups, so an extra draw anywhere changes every
  // structure after it.
  std::mt19937 rng(150);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const char* groups_[] = {"P 1", "P 21/c", "C m c m", "I 41/a m d", "P -3"};
  for (const char* symbol : groups_) {
    const auto g = Group(symbol);
    // The edges are drawn without regard to the symmetry. That does no harm here, as both searches
    // work on the same frame and the same positions; the 97 and 120 degree angles bring in skewed
    // cells.
    const vt::Crystal_Frame_Type f = Cell(4.2f + 3 * u(rng), 5.1f + 2 * u(rng), 6.0f + 2 * u(rng), 90,
                                          std::string(symbol) == "P 21/c" ? 97.0f : 90.0f,
                                          std::string(symbol) == "P -3" ? 120.0f : 90.0f);
    std::vector<vt::Atom_Object_Type> a, b;
    for (int k = 0; k < 4; ++k) a.push_back(Atom("A", "Si", {u(rng), u(rng), u(rng)}, *g));
    // The first O atom shares the label "A" with the Si atoms. The plain loops never read labels,
    // so a search that took equal labels for the same atom would differ from them.
    for (int k = 0; k < 3; ++k) b.push_back(Atom(k == 0 ? "A" : "B", "O", {u(rng), u(rng), u(rng)}, *g));
    a.push_back(a.front());  // the same atom twice: q <= p holds between them
    std::vector<vt::Bond_Group_Type> mine;
    vt::Search_Bonds(f, a, b, 0.5f, 3.4f, mine, true, std::nullopt);
    Expect_Same_Groups(mine, Plain_Search(f, a, b, 0.5f, 3.4f, false));
    vt::Search_Bonds(f, a, a, 0.0f, 3.0f, mine, true, std::nullopt);
    Expect_Same_Groups(mine, Plain_Search(f, a, a, 0.0f, 3.0f, true));
  }
}

TEST_F(Viewer_GL, BondRulesNeedAtomsAtBothEndsAndListTheirNames) {
  vt::Set_Cell(M(), {3.9f, 3.9f, 3.9f}, {90, 90, 90});
  vt::Set_Group_From_Symbol(M(), "P m -3 m");
  vt::Add_Atom(M(), "Ti1", "Ti", {0, 0, 0}, 0.5f, 1, false, std::nullopt);
  vt::Add_Atom(M(), "O1", "O", {0.5f, 0, 0}, 0.5f, 1, false, std::nullopt);
  EXPECT_EQ(vt::Bond_Rule_Names(M()), (std::vector<std::string>{orvl::Pad_Text("-New bond-", 22)}));
  // No atom is called X9, so the rule is dropped and the list stays empty.
  vt::Add_Bond_Rule(M(), "Ti1", "X9", 1.8f, 2.1f, 1, false, std::nullopt);
  EXPECT_TRUE(M().Bonds.Rules.empty());
  // Set before any rule exists: the rule added next must still come out shown.
  vt::Set_Bonds_Hidden(M(), true);
  vt::Add_Bond_Rule(M(), "Ti1", "O1", 1.8f, 2.1f, 1, false, std::nullopt);
  vt::Add_Conn_Rule(M(), "O", "O", 0.0f, 2.8f, 0.5f, true, vt::Rgba{1, 1, 0, 1});
  ASSERT_EQ(M().Bonds.Rules.size(), 2u);
  EXPECT_FALSE(M().Bonds.Rules[0].Hidden);
  EXPECT_TRUE(M().Bonds.Rules[1].By_Species);
  EXPECT_EQ(vt::Bond_Rule_Names(M())[0], orvl::Pad_Text("Ti1--O1", 22));
  EXPECT_EQ(vt::Bond_Rule_Names(M())[1], orvl::Pad_Text("O--O", 22));
  // Rules are numbered from 1 here, so 2 reads Rules[1], the O--O rule.
  const vt::Bond_Rule_Fields_Type conn = vt::Get_Bond_Rule(M(), 2);
  EXPECT_TRUE(conn.Colour_Given);
  EXPECT_EQ(conn.Colour, (vt::Rgba{1, 1, 0, 1}));
  // One past the last rule gives the default fields instead of failing.
  const vt::Bond_Rule_Fields_Type none = vt::Get_Bond_Rule(M(), 3);
  EXPECT_EQ(none.First_Name, "???");
  EXPECT_EQ(none.Max_Distance, 2.0f);
  EXPECT_TRUE(none.By_Species);
  std::vector<vt::Bond_Group_Type> groups;
  EXPECT_TRUE(vt::Bond_Groups_Of_Name(M(), "Ti1", groups));
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_FALSE(vt::Bond_Groups_Of_Name(M(), "O", groups));  // O--O ends where it starts
  vt::Delete_Bond_Rule(M(), 1);
  ASSERT_EQ(M().Bonds.Rules.size(), 1u);
  vt::Delete_All_Bond_Rules(M());
  EXPECT_EQ(M().Bonds.Master, 0u);
}

}  // namespace
