// Magnetic structures: the store of the magnetic symmetry, the magnetic atoms built from
// it, the moments in every cell of the box against a numpy transcription, their arrows and
// envelopes on the offscreen view, and the text list of the moments.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

using vt::Vec3;
using vt_test::Viewer_GL;

// Reads the whole file through its stream buffer. A file that cannot be opened gives an empty
// string and no failure here, so a wrong name shows only in the checks of the calling test.
std::string Data_File(const std::string& name) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The total moment (along the axes) of every site image in the box, keyed by site and cell.
struct Image_Moment {
  // Site is the position stored in the atom, without the cell translation. Only Site and Cell
  // together tell one image from another.
  Vec3 Site;
  std::array<int32_t, 3> Cell;
  // Moment holds components along the cell axes, Cartesian the same vector in Cartesian axes.
  // Keeping both lets a fault in the axis conversion be told from one in the moment itself.
  Vec3 Moment, Cartesian;
};

// Walks the stored sites and, for each, the translations that Site_Translations returns. A site
// without translations adds no entry, so the result can be shorter than the site list, or empty.
std::vector<Image_Moment> Viewer_Moments(vt::Viewer_Type& v, const vt::Mag_Atom_Object_Type& a) {
  std::vector<Image_Moment> out;
  const auto u = vt::Direction_Matrix(v);
  for (std::size_t i = 0; i < a.Sites.size(); ++i)
    for (const auto& n : vt::Site_Translations(v, a.Sites[i])) {
      // Must start at zero for every image, because the Fourier components are summed into it.
      Vec3 m{};
      for (const auto& c : a.Components) {
        // The site index i goes along with the translation n because a component holds separate
        // coefficients for each stored site.
        const Vec3 x = vt::Component_Moment(v, a, c, i, n);
        for (int k = 0; k < 3; ++k) m[k] += x[k];
      }
      // The conversion is linear, so it is applied once to the finished sum instead of to each
      // component.
      out.push_back({a.Sites[i], n, m, vt::Direction_Times(u, m)});
    }
  return out;
}

// Picks the reference rows whose first column is the structure name; the next four columns are
// site, cell, moment along the axes and Cartesian moment. An unknown name gives an empty list and
// no error, which the caller has to check for.
std::vector<Image_Moment> Fixture(const std::string& name) {
  std::vector<Image_Moment> out;
  for (const auto& row : vt_test::Reference_Rows("magnetic_moments.txt")) {
    if (row[0] != name) continue;
    const auto s = vt_test::Floats(row[1]), n = vt_test::Floats(row[2]), m = vt_test::Floats(row[3]),
               c = vt_test::Floats(row[4]);
    out.push_back({{s[0], s[1], s[2]},
                   {static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2])},
                   {m[0], m[1], m[2]},
                   {c[0], c[1], c[2]}});
  }
  return out;
}

// EXPECT and not ASSERT, so one call reports every component that is off, and the test goes on.
void Expect_Near(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << what << " component " << k;
}

// ---- The store ----

TEST_F(Viewer_GL, TheStoreKeepsVectorsAndRefusesNumbersWithoutAVector) {
  vt::Set_Magnetic_Symmetry(M(), "  I", {{0.5f, 0, 0}}, {"x,y,z", "-x,-y,-z"}, {{"u,v,w,0.0"}}, -2);
  // A reference, not a copy: the checks below read the store as each later call leaves it.
  const auto& ms = M().Magnetic_Symmetry;
  EXPECT_TRUE(ms.Lattice_Set);
  EXPECT_EQ(ms.Lattice, 'I');
  EXPECT_EQ(ms.Sets, 0);  // a count below 0 is 0
  ASSERT_EQ(ms.Sym_Op_Texts.size(), 2u);
  // Operator texts are kept at a fixed width of 80 characters, so they compare equal to a short
  // literal only after trimming or cutting.
  EXPECT_EQ(ms.Sym_Op_Texts[0].size(), 80u);
  EXPECT_TRUE(ms.MSym_Op_Texts[0].empty());
  vt::Set_Magnetic_Symmetry(M(), "P", {{0.5f, 0, 0}}, {"x,y,z"}, {{"u,v,w,0.0", "-u,-v,-w,0.0"}}, 2);
  EXPECT_EQ(ms.MSym_Op_Texts[0][1].substr(0, 12), "-u,-v,-w,0.0");
  // Setting vector 0 or n + 1 changes nothing; deleting them says so and changes nothing.
  for (int32_t k : {0, 2}) {
    // With one vector stored, 0 and 2 are the nearest numbers on either side of the valid range 1
    // to 1.
    vt::Set_Propagation_Vector(M(), k, {9, 9, 9});
    EXPECT_EQ(ms.K_Vectors, (std::vector<Vec3>{{0.5f, 0, 0}}));
    EXPECT_EQ(vt::Delete_Propagation_Vector(M(), k),
              "There is no propagation vector " + std::to_string(k) + ": the vectors are numbered 1 to 1");
    EXPECT_EQ(ms.K_Vectors.size(), 1u);
  }
  vt::Set_Propagation_Vector(M(), 1, {0, 0.5f, 0});
  EXPECT_EQ(ms.K_Vectors[0], (Vec3{0, 0.5f, 0}));
  EXPECT_EQ(vt::Delete_Propagation_Vector(M(), 1), "");
  EXPECT_TRUE(ms.K_Vectors.empty());
  // The empty list has a message of its own, since a range of 1 to 0 would make no sense to the
  // reader.
  EXPECT_EQ(vt::Delete_Propagation_Vector(M(), 1), "There is no propagation vector to delete");
  vt::Add_Propagation_Vector(M(), {0.25f, 0, 0});
  EXPECT_EQ(ms.K_Vectors.size(), 1u);
  vt::Clear_Magnetic_Symmetry(M());
  EXPECT_FALSE(ms.Lattice_Set);
  EXPECT_TRUE(ms.Sym_Op_Texts.empty() && ms.K_Vectors.empty());
}

// ---- Magnetic atoms ----

vt::Fourier_Component_Input_Type Component(int32_t k, int32_t set, Vec3 re, Vec3 im, float phase) {
  // Vector and set numbers count from 1. Real and imaginary parts are given along the cell axes,
  // the phase in turns, and the colour is opaque red unless a test changes it.
  return {k, set, re, im, phase, {1, 0, 0, 1}};
}

TEST_F(Viewer_GL, OneOperatorWithAMagneticPhaseAndAnAtomBroughtIntoTheCell) {
  vt::Set_Magnetic_Symmetry(M(), "P", {{0.5f, 0.25f, 0}}, {"x,y,z"}, {{"u,v,w,0.25"}}, 1);
  // Add_Magnetic_Atom reports through its return value: an empty string means the atom was stored,
  // other text says why it was not.
  const std::string refusal =
      vt::Add_Magnetic_Atom(M(), "Fe1", "Fe", {1.25f, 0.5f, 0.0f}, {Component(1, 1, {1, 2, 0}, {0, 0, 3}, 0.1f)}, 1.0f,
                            false, false);
  ASSERT_EQ(refusal, "");
  const vt::Mag_Atom_Object_Type& a = M().Magnetic_Atoms.Objects.at(0);
  // Labels are padded with blanks to 10 characters.
  EXPECT_EQ(a.Label, "Fe1       ");
  ASSERT_EQ(a.Sites.size(), 1u);
  Expect_Near(a.Sites[0], {0.25f, 0.5f, 0.0f}, 1e-6f, "site");
  // The phase loses kx = 0.5 for the shift by -1 along a.
  EXPECT_NEAR(a.Components[0].Phase, 0.1f - 0.5f, 1e-6f);
  // S times exp(-2 pi i 0.25) = -i S.
  const auto& s = a.Components[0].Site_Components[0];
  // The input is S = (1, 2, 3i). Multiplied by -i it becomes (-i, -2i, 3), so the third component
  // turns from imaginary to real.
  EXPECT_NEAR(s[0].real(), 0.0f, 1e-6f);
  EXPECT_NEAR(s[0].imag(), -1.0f, 1e-6f);
  EXPECT_NEAR(s[1].imag(), -2.0f, 1e-6f);
  EXPECT_NEAR(s[2].real(), 3.0f, 1e-6f);
  // The moment at the stored site in cell n is that of the given position in cell n - (1,0,0).
  const auto moment_given = [&](const std::array<int32_t, 3>& n) {
    // The angle is 2 pi (k.n' + 0.1 + 0.25) with n' = n - (1,0,0), and the moment is the real part
    // of S exp(-i w). That gives cosines for the real parts of S and a sine for the imaginary one.
    // In cell (0,0,0) the sum is -0.5 + 0.35 = -0.15 turns, and the moment is about (0.588, 1.176,
    // -2.427).
    const float w = 2.0f * std::numbers::pi_v<float> * (0.5f * (n[0] - 1) + 0.25f * n[1] + 0.1f + 0.25f);
    return Vec3{1 * std::cos(w), 2 * std::cos(w), 3 * std::sin(w)};
  };
  for (const std::array<int32_t, 3> n : {std::array<int32_t, 3>{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 2, 0}})
    Expect_Near(vt::Component_Moment(M(), a, a.Components[0], 0, n), moment_given(n), 2e-5f, "moment");
}

TEST_F(Viewer_GL, NoOperatorGivesNoSiteAndACentredLatticeDoublesThem) {
  vt::Set_Magnetic_Symmetry(M(), "P", {{0.5f, 0, 0}}, {}, {}, 0);
  // Without operators the atom is still accepted and stored; it merely has no sites.
  ASSERT_EQ(vt::Add_Magnetic_Atom(M(), "A", "Fe", {0.1f, 0.1f, 0.1f}, {Component(1, 1, {1, 0, 0}, {}, 0)}, 1, false,
                                  false),
            "");
  EXPECT_TRUE(M().Magnetic_Atoms.Objects[0].Sites.empty());
  vt::Set_Magnetic_Symmetry(M(), "C", {{0.5f, 0, 0}}, {"x,y,z", "-x,-y,-z"}, {{"u,v,w,0.0"}, {"u,v,w,0.0"}}, 1);
  ASSERT_EQ(vt::Add_Magnetic_Atom(M(), "B", "Fe", {0.1f, 0.2f, 0.3f}, {Component(1, 1, {1, 0, 0}, {}, 0)}, 1, false,
                                  false),
            "");
  // Index 1, because setting a new magnetic symmetry leaves the atom added before it in the list.
  const auto& b = M().Magnetic_Atoms.Objects[1];
  // Two operators times two lattice translations. Both operators come first without centring, then
  // both with (1/2, 1/2, 0) added, each result brought back into the cell: (0.9, 0.8, 0.7) becomes
  // (1.4, 1.3, 0.7) and then (0.4, 0.3, 0.7).
  ASSERT_EQ(b.Sites.size(), 4u);
  Expect_Near(b.Sites[1], {0.9f, 0.8f, 0.7f}, 1e-6f, "second operator");
  Expect_Near(b.Sites[2], {0.6f, 0.7f, 0.3f}, 1e-6f, "centred first");
  Expect_Near(b.Sites[3], {0.4f, 0.3f, 0.7f}, 1e-6f, "centred second");
  // k.T = 0.5 x 0.5 for the centring: the factor exp(-i pi / 2) = -i.
  EXPECT_NEAR(b.Components[0].Site_Components[2][0].imag(), -1.0f, 1e-6f);
  // The second operator shifts -0.1 by +1: k.T = 0.5, a factor -1.
  EXPECT_NEAR(b.Components[0].Site_Components[1][0].real(), -1.0f, 1e-6f);
}

TEST_F(Viewer_GL, ComponentsOutsideTheCountsAddNothingAndSaySo) {
  vt::Set_Magnetic_Symmetry(M(), "P", {{0.5f, 0, 0}}, {"x,y,z"}, {{"u,v,w,0.0"}}, 1);
  struct Case {
    int32_t k, set;
    const char* text;
  };
  // The cases take the number just above the count and the number 0, once for the vector and once
  // for the operator set.
  for (const Case& c : {Case{2, 1, "propagation vector 2 but 1 are given"}, Case{0, 1, "propagation vector 0 but 1"},
                        Case{1, 2, "magnetic-operator set 2 but 1 are given"}, Case{1, 0, "magnetic-operator set 0"}}) {
    // The first component is valid on purpose: one bad component must refuse the whole atom, and
    // the message must count components from 1.
    const std::string r = vt::Add_Magnetic_Atom(
        M(), "Fe1", "Fe", {0, 0, 0}, {Component(1, 1, {1, 0, 0}, {}, 0), Component(c.k, c.set, {1, 0, 0}, {}, 0)}, 1,
        false, false);
    // A search and not an equality, because the case texts are only the beginnings of the
    // messages.
    EXPECT_NE(r.find("magnetic atom Fe1, Fourier component 2 refers to " + std::string(c.text)), std::string::npos)
        << r;
    EXPECT_TRUE(M().Magnetic_Atoms.Objects.empty());
  }
}

TEST_F(Viewer_GL, EnvelopeSettings) {
  vt::Set_Magnetic_Symmetry(M(), "P", {{0, 0, 0.25f}}, {"x,y,z"}, {{"u,v,w,0.0"}}, 1);
  // S = (1, -i, 0) has real and imaginary parts of equal length at right angles, so the moment
  // turns on a circle as the phase advances.
  auto c = Component(1, 1, {1, 0, 0}, {0, -1, 0}, 0);
  c.Colour = {0.2f, 0.4f, 0.6f, 1.0f};
  vt::Envelope_Input_Type e;
  e.Edge = true;  // no envelope: no outline either
  vt::Add_Magnetic_Atom(M(), "A", "Fe", {0, 0, 0}, {c}, 2.0f, false, true, e);
  e.Envelope = true;
  vt::Add_Magnetic_Atom(M(), "B", "Fe", {0, 0, 0}, {c}, 2.0f, false, true, e);
  const auto& o = M().Magnetic_Atoms.Objects;
  EXPECT_FALSE(o[0].Envelope);
  EXPECT_FALSE(o[0].Edge);
  // With the envelope off the component's colour is not taken over, and the default stays.
  EXPECT_EQ(o[0].Envelope_Colour, (vt::Rgba{0.4f, 0.4f, 0.0f, 0.5f}));
  EXPECT_TRUE(o[1].Envelope && o[1].Edge);
  // An envelope without a colour of its own takes red, green and blue from the component, but an
  // opacity of 0.5 instead of the component's 1.
  EXPECT_EQ(o[1].Envelope_Colour, (vt::Rgba{0.2f, 0.4f, 0.6f, 0.5f}));
  EXPECT_EQ(o[1].Edge_Colour, (vt::Rgba{0, 0, 0, 1}));
  EXPECT_EQ(o[1].Edge_Width, 2.0f);
  EXPECT_EQ(o[1].Lists_Reserved, 3);  // arrows, envelope and outline of one site
  // The helix of k = (0, 0, 1/4): its envelope is the circle of radius 0.5 x scale in a-b.
  for (float t : {0.0f, 0.125f, 0.3f, 0.75f}) {
    const Vec3 p = vt::Envelope_Point(M(), o[1], 0, t);
    // The radius is 0.5 times the scale 2, that is 1, whichever phase t is asked for.
    EXPECT_NEAR(vt::Vector_Length(p), 1.0f, 1e-5f);
    EXPECT_NEAR(p[2], 0.0f, 1e-6f);
  }
  // The moment in cell n is (cos(pi nc / 2), -sin(pi nc / 2), 0).
  for (int32_t nc = -1; nc <= 2; ++nc)
    Expect_Near(vt::Component_Moment(M(), o[1], o[1].Components[0], 0, {0, 0, nc}),
                {std::cos(std::numbers::pi_v<float> * nc / 2), -std::sin(std::numbers::pi_v<float> * nc / 2), 0}, 1e-6f,
                "helix");
}

TEST_F(Viewer_GL, AVectorDeletedLaterGivesNoMoment) {
  vt::Set_Magnetic_Symmetry(M(), "P", {{0.5f, 0, 0}}, {"x,y,z"}, {{"u,v,w,0.0"}}, 1);
  vt::Add_Magnetic_Atom(M(), "A", "Fe", {0, 0, 0}, {Component(1, 1, {1, 0, 0}, {}, 0)}, 1, false, false);
  EXPECT_EQ(vt::Delete_Propagation_Vector(M(), 1), "");
  const auto& a = M().Magnetic_Atoms.Objects[0];
  // With the vector present, cell (1,0,0) would have k.n = 0.5 and a moment of -1 along a. The
  // exact zero therefore shows that the component is skipped, and not that its cosine vanishes.
  EXPECT_EQ(vt::Component_Moment(M(), a, a.Components[0], 0, {1, 0, 0}), (Vec3{0, 0, 0}));
  vt::Draw_Scene(M());  // draws without the vector
}

// ---- Against the numpy transcription ----

class Moment_Fixture : public Viewer_GL, public ::testing::WithParamInterface<const char*> {};

TEST_P(Moment_Fixture, EveryImageInTheBoxHasTheMomentOfTheTranscription) {
  const std::string name = GetParam();
  vt::Read_Viewer_Text(M(), "moments_" + name + ".vtl", Data_File("moments_" + name + ".vtl"));
  EXPECT_TRUE(M().Reader_Messages.empty());
  ASSERT_EQ(M().Magnetic_Atoms.Objects.size(), 1u);
  const auto got = Viewer_Moments(M(), M().Magnetic_Atoms.Objects[0]);
  const auto want = Fixture(name);
  // An empty reference list would let the loop below pass without comparing anything.
  ASSERT_FALSE(want.empty());
  // Equal counts, together with a match for each reference image, also rule out surplus images in
  // the viewer.
  ASSERT_EQ(got.size(), want.size());
  // Sites are matched by position: the order of the centring translations is the builder's.
  for (const Image_Moment& w : want) {
    // The cell has to match exactly, as the phase depends on it; the site only within 1e-4.
    const auto it = std::find_if(got.begin(), got.end(), [&](const Image_Moment& g) {
      return vt_test::Periodic_Difference(g.Site, w.Site) < 1e-4f && g.Cell == w.Cell;
    });
    // ASSERT is needed because the iterator is dereferenced on the next lines.
    ASSERT_NE(it, got.end()) << name << " site " << w.Site[0] << " " << w.Site[1] << " " << w.Site[2];
    Expect_Near(it->Moment, w.Moment, 2e-4f, name + " axial");
    Expect_Near(it->Cartesian, w.Cartesian, 2e-4f, name + " Cartesian");
  }
}

// Each name selects both a moments_<name>.vtl file and the rows of that name in
// magnetic_moments.txt; a new structure needs both.
INSTANTIATE_TEST_SUITE_P(Structures, Moment_Fixture, ::testing::Values("sine", "helix", "mno"));

TEST_F(Viewer_GL, TheHelixKeepsItsLengthAndTurnsByTwoPiKFromCellToCell) {
  vt::Read_Viewer_Text(M(), "h.vtl", Data_File("moments_helix.vtl"));
  const auto got = Viewer_Moments(M(), M().Magnetic_Atoms.Objects.at(0));
  const float k = M().Magnetic_Symmetry.K_Vectors.at(0)[2];
  int pairs = 0;
  for (const Image_Moment& a : got) {
    EXPECT_NEAR(vt::Vector_Length(a.Cartesian), 1.5f, 1e-5f);
    for (const Image_Moment& b : got) {
      // Pairs each image with the same site one cell further along c. Exact comparison of the
      // sites is sound, since both values are copies of one stored position.
      if (a.Site != b.Site || b.Cell != std::array<int32_t, 3>{a.Cell[0], a.Cell[1], a.Cell[2] + 1}) continue;
      const Vec3 &p = a.Cartesian, &q = b.Cartesian;
      // The z part of the cross product and the dot product give the signed angle from p to q,
      // between -pi and pi. The comparison thus holds only while k stays below half a turn in
      // size; k = 0.25 would give -pi/2.
      const float angle = std::atan2(p[0] * q[1] - p[1] * q[0], p[0] * q[0] + p[1] * q[1]);
      EXPECT_NEAR(angle, -2.0f * std::numbers::pi_v<float> * k, 1e-5f);
      ++pairs;
    }
  }
  // Guards against a box of a single cell along c, where no pair would be compared.
  EXPECT_GT(pairs, 0);
}

// ---- Drawing ----

class Moment_Scene : public Viewer_GL {
 protected:
  // Draws a fresh frame before counting, so a change of the model made just before the call is in
  // the picture.
  int Count_Red() {
    vt::Draw_Scene(M());
    const kit::Image_Type f = kit::Read_GL_Frame();
    int n = 0;
    for (uint32_t p : f.Pixels) {
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      // Red must lead green and blue by more than 60, which leaves out grey of whatever brightness
      // but keeps shaded red: (130, 60, 60) counts, (130, 75, 60) does not.
      if (r > 100 && r > g + 60 && r > b + 60) ++n;
    }
    return n;
  }
};

TEST_F(Moment_Scene, ArrowsAreDrawnAndHiddenAndABoxChangeRecompilesThem) {
  // Replaces what the data file has before SPACEG by a cell line with NODISPLAY. The file must
  // contain SPACEG: otherwise find returns npos and substr throws.
  vt::Read_Viewer_Text(M(), "mno.vtl",
                       "CELL 4.4 4.4 4.4 90 90 90 NODISPLAY\n" + Data_File("moments_mno.vtl").substr(
                                                                   Data_File("moments_mno.vtl").find("SPACEG")));
  // Anything else drawn in red would spoil the counts of 0 below, so the view axes are hidden too.
  M().Frame.View_Axes->Hidden = true;
  // The Mn atom object of the MATOM line is drawn too: hide it, only the red arrows stay.
  vt::Set_Atoms_Hidden(M(), true);
  const int all = Count_Red();
  EXPECT_GT(all, 200);
  vt::Set_Magnetic_Atoms_Hidden(M(), true);
  EXPECT_EQ(Count_Red(), 0);
  vt::Set_Magnetic_Atoms_Hidden(M(), false);
  // Exact equality is meant: showing the arrows again must restore the same picture.
  EXPECT_EQ(Count_Red(), all);
  // A box that holds no site: the arrows are compiled again, and none is left.
  vt::Set_Box_Limits(M(), 0.2f, 0.3f, 0.2f, 0.3f, 0.2f, 0.3f);
  EXPECT_EQ(Count_Red(), 0);
  vt::Set_Box_Limits(M(), -0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f);
  // Only more than 0 is asked for, because this box around the origin need not hold as many arrows
  // as the first.
  EXPECT_GT(Count_Red(), 0);
}

TEST_F(Moment_Scene, HiddenStateOnAnEmptyListMakesNoMasterList) {
  vt::Set_Magnetic_Atoms_Hidden(M(), true);
  // 0 is no OpenGL display list; hiding an empty set must not create one.
  EXPECT_EQ(M().Magnetic_Atoms.Master, 0u);
}

// ---- The text list ----

TEST_F(Viewer_GL, TheMomentListLaysOutEveryImage) {
  std::ostringstream empty;
  vt::Write_Moment_List(M(), empty);
  EXPECT_EQ(empty.str(), "No moments found\n");
  // The box admits Fe1 in cells 0 and 1 along a. With k = (0.5, 0, 0) the moment changes sign
  // between them, and its length is sqrt(1.5 x 1.5 + 2 x 2) = 2.5 in both. Fe2 has y = 0.75,
  // outside 0 to 0.5 whatever whole number is added.
  vt::Read_Viewer_Text(M(), "l.vtl",
                       "CELL 4 4 4 90 90 90\nBOX 0 1 0 0.5 0 0.5\n{\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                       "MATOM Fe1 Fe 0 0 0\nSKP 1 1 1.5 0 2 0 0 0 0\nMATOM Fe2 Fe 0.5 0.75 0.5\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  std::ostringstream out;
  vt::Write_Moment_List(M(), out);
  // The operator field is 80 wide, 5 characters of text and 75 blanks, after the keyword and its
  // blank.
  const std::string pad80_symm = "SYMM x,y,z" + std::string(75, ' ');
  const std::string blank30 = std::string(30, ' '), blank46 = std::string(46, ' '), blank56 = std::string(56, ' ');
  const std::string cell0 = "(   0,   0,   0)" + std::string(64, ' '), cell1 = "(   1,   0,   0)" + std::string(64, ' ');
  // In cell 1 the component line shows -0.000, zero times a negative factor, while the total shows
  // 0.000, as a sum starting at +0 stays +0 when -0 is added. Signs and trailing blanks count,
  // since the whole text is compared.
  const std::string expected =
      " \n"  // no lattice symbol: the list starts with the blank line
      " Magnetic k-vectors :\n"
      "   0.500   0.000   0.000\n"
      " \n"
      " Symmetry operations :\n" +
      pad80_symm + "\n" + "u,v,w,0.0" + std::string(71, ' ') + "\n" + " \n" + "Atom : Fe1       Fe\n" +
      std::string(84, '-') + "\n" +
      "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n" +
      "    0.000    0.000    0.000\n" + blank30 + cell0 + "\n" + blank46 + "    1    1    1.500    0.000    2.000\n" +
      blank56 + std::string(36, '-') + "\n" + blank56 + "    1.500    0.000    2.000    2.500\n" + blank30 + cell1 +
      "\n" + blank46 + "    1    1   -1.500   -0.000   -2.000\n" + blank56 + std::string(36, '-') + "\n" + blank56 +
      "   -1.500    0.000   -2.000    2.500\n" + "Atom : Fe2       Fe\n" + std::string(84, '-') + "\n" +
      "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n" +
      "    0.500    0.750    0.500\n";  // outside the box in every cell: its coordinates alone
  EXPECT_EQ(out.str(), expected);
}

// ---- Reading the magnetic block ----

TEST_F(Viewer_GL, OperatorListFormsAndACentricLattice) {
  // The minus sign in LATTICE -P asks for the inversion partners, and mx,-my,mz is the other
  // accepted spelling of u,-v,w.
  const std::string text =
      "CELL 5 5 5 90 90 90\n"
      "{\n"
      "LATTICE -P\n"
      "K 0 0 0\n"
      "1 x,y,z u,v,w\n"
      "2 -x,y,-z mx,-my,mz\n"
      "MATOM Co Co 0.1 0.2 0.3\n"
      "SKP 1 1 1 0 0 0 0 0 0\n"
      "}\n";
  vt::Read_Viewer_Text(M(), "ops.vtl", text);
  EXPECT_TRUE(M().Reader_Messages.empty());
  const auto& ms = M().Magnetic_Symmetry;
  ASSERT_EQ(ms.Sym_Op_Texts.size(), 4u);  // the two, then their partners (-R, -t)
  EXPECT_EQ(vt_test::Trim(ms.Sym_Op_Texts[2]), "-x,-y,-z");
  EXPECT_EQ(vt_test::Trim(ms.MSym_Op_Texts[1][0]), "u,-v,w,0.0");
  // The partner keeps the magnetic operator of its original, because a moment is an axial vector
  // and inversion leaves it unchanged.
  EXPECT_EQ(vt_test::Trim(ms.MSym_Op_Texts[3][0]), "u,-v,w,0.0");
  ASSERT_EQ(M().Magnetic_Atoms.Objects.size(), 1u);
  EXPECT_EQ(M().Magnetic_Atoms.Objects[0].Sites.size(), 4u);
  // The time-reversal form: det(R) t R with no translation.
  vt::Read_Viewer_Text(M(), "tr.vtl",
                       "{\nSHUB\n1 x,y,z +1\n2 -x,-y,z -1\n3 -x,-y,-z 1\nMATOM Co Co 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  ASSERT_EQ(ms.MSym_Op_Texts.size(), 3u);
  EXPECT_EQ(vt_test::Trim(ms.MSym_Op_Texts[0][0]), "u,v,w,0.0");
  // For -x,-y,z the determinant is +1 and the time reversal -1, so the matrix changes sign to
  // u,v,-w. For the inversion on the next line, determinant -1 times R = -1 gives u,v,w.
  EXPECT_EQ(vt_test::Trim(ms.MSym_Op_Texts[1][0]), "u,v,-w,0.0");
  EXPECT_EQ(vt_test::Trim(ms.MSym_Op_Texts[2][0]), "u,v,w,0.0");
  // No K line: the component names a vector that does not exist, and the reading says so.
  ASSERT_EQ(M().Reader_Messages.size(), 1u);
  // The line named is that of the MATOM, not of the SKP line that holds the vector number.
  EXPECT_EQ(M().Reader_Messages[0],
            "tr.vtl, line 6: magnetic atom Co, Fourier component 1 refers to propagation vector 1 but 0 are given; "
            "the atom is not shown");
}

TEST_F(Viewer_GL, SkpLinesColoursEnvelopesAndBadLines) {
  const std::string text =
      "CELL 4 5 6 90 90 90\n"
      "{\n"
      "LATTICE P\n"
      "K 0.5 0.5\n"  // kz not read: 0
      "SYMM x,y,z\n"
      "MSYM u,v,w,0.0\n"
      "SCALE 2\n"
      "MATOM Fe1 Fe 0 0 0 GROUP ENVELOP ENVELOPCOL 0.1 0.2 0.3 0.4 EDGE EDGECOL 1 1 0 RADIUS 3\n"
      "SKP 1 1 1(1) 0 0 0 0 0 0 COLOR 0 1 0 1\n"
      "SKP 1 1 0 1 0 0 0 0 0.5 COLOR 0 0 1 1\n"
      "SKP x 1 0 0 0\n"
      "MATOM Fe2 Fe 0 0 0\n"
      "MATOM Fe3 Fe 0.5 0 0 SPHERICAL\n"
      "SKP 1 1 2 90 90 0 0 0 0\n"
      "}\n";
  vt::Read_Viewer_Text(M(), "skp.vtl", text);
  // Only the malformed SKP line is reported; Fe2, which is dropped as well, leaves no message.
  ASSERT_EQ(M().Reader_Messages.size(), 1u);
  EXPECT_EQ(M().Reader_Messages[0],
            "skp.vtl, line 11: an SKP line begins with the numbers of its propagation vector and operator set; the "
            "line is not used");
  EXPECT_EQ(M().Magnetic_Symmetry.K_Vectors[0], (Vec3{0.5f, 0.5f, 0.0f}));
  const auto& o = M().Magnetic_Atoms.Objects;
  ASSERT_EQ(o.size(), 2u);  // Fe2 has no SKP line: it is lost
  EXPECT_EQ(vt_test::Trim(o[0].Label), "Fe1");
  EXPECT_TRUE(o[0].Group && o[0].Envelope && o[0].Edge);
  EXPECT_EQ(o[0].Scale, 2.0f);
  EXPECT_EQ(o[0].Envelope_Colour, (vt::Rgba{0.1f, 0.2f, 0.3f, 0.4f}));
  // EDGECOL is given three numbers here, and the opacity is filled in as 1.
  EXPECT_EQ(o[0].Edge_Colour, (vt::Rgba{1, 1, 0, 1}));
  EXPECT_EQ(o[0].Edge_Width, 3.0f);
  ASSERT_EQ(o[0].Components.size(), 2u);
  EXPECT_EQ(o[0].Components[0].Colour, (vt::Rgba{0, 1, 0, 1}));
  EXPECT_EQ(o[0].Components[1].Colour, (vt::Rgba{0, 0, 1, 1}));
  // The bracketed uncertainty in 1(1) is dropped and the value read is 1.
  EXPECT_EQ(o[0].Components[0].S[0], std::complex<float>(1, 0));
  EXPECT_EQ(o[0].Components[1].Phase, 0.5f);
  // The scale and the group flag hold for one atom only.
  EXPECT_EQ(o[1].Scale, 1.0f);
  EXPECT_FALSE(o[1].Group);
  // Spherical: modulus 2, azimuth 90, polar 90: 2 Angstrom along y, that is along b.
  const auto& s = o[1].Components[0].S;
  // Modulus 2 with both angles at 90 gives (2 sin 90 cos 90, 2 sin 90 sin 90, 2 cos 90) = (0, 2,
  // 0). The cell edge b = 5 does not enter, as components are lengths along the axes and not
  // fractions of them.
  EXPECT_NEAR(s[0].real(), 0.0f, 1e-6f);
  EXPECT_NEAR(s[1].real(), 2.0f, 1e-5f);
  EXPECT_NEAR(s[2].real(), 0.0f, 1e-6f);
}

}  // namespace
