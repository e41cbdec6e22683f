// The bundled examples end to end: each is read as the viewer opens it, its spots are
// made, and the cell search finds the known cell of the script's cctbx model (its
// spglib Niggli cell among the reduced ones) with a UB matrix that indexes every true
// spot; the electron-diffraction planes get the model's zone axes.
#include <cmath>
#include <map>

#include "library/numerics/geometry_3d.hpp"
#include "programs/rivelo/tests/rivelo_test_support.hpp"

namespace rivelo {
namespace {

/// The entries of search_reference.txt that begin with `prefix`.
std::vector<std::vector<double>> Reference(const std::string& prefix) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : test::Reference_Lines("search_reference.txt"))
    if (line.rfind(prefix + " ", 0) == 0) rows.push_back(test::Numbers_Of(line.substr(prefix.size())));
  return rows;
}

Mat3 Matrix_Of(const std::vector<double>& v) {
  Mat3 m{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = static_cast<float>(v[3 * i + j]);
  return m;
}

class Examples : public test::Viewer_Test {
 protected:
  void Open(const std::string& name) {
    model_.Input_File = std::string(RV_EXAMPLES_DIR) + "/" + name;
    Read_Viewer_File(model_);
    ASSERT_EQ(model_.Read_Status, 0) << console_.str();
    ASSERT_NE(model_.Dif_Geom, Geom_None);
    if (model_.Have_ED_Planes)
      Make_ED_Spots(model_, model_.ED_Planes, model_.N_ED_Planes, model_.D_Min);
    else
      Make_Angle_Spots(model_);
    Build_Cell_Axes(model_);
    ASSERT_GT(model_.N_Spots, 0);
  }
  /// The UB matrix of the listing.
  Mat3 Listed_UB() const {
    const auto lines = Console_Lines();
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
      if (lines[i].rfind(" Best UB-matrix: ", 0) == 0) {
        std::vector<double> v;
        for (std::size_t k = 0; k < 3; ++k)
          for (double x : test::Numbers_Of(lines[i + k].substr(17))) v.push_back(x);
        return Matrix_Of(v);
      }
    ADD_FAILURE() << "no UB matrix listed";
    return {};
  }
  /// True when a listed Niggli cell has the lengths of `niggli` and its angles or their
  /// supplements: near 90 degrees measured data may give the all-acute form where the
  /// exact cell has the all-obtuse one.
  bool Niggli_Listed(const std::vector<double>& niggli) const {
    for (const std::string& l : Console_Lines()) {
      if (l.rfind("Niggli Cell: ", 0) != 0) continue;
      const auto v = test::Numbers_Of(l.substr(13));
      bool same = true;
      for (std::size_t i = 0; i < 3; ++i) same = same && std::fabs(v[i] - niggli[i]) < 0.03;
      for (std::size_t i = 3; i < 6; ++i)
        same = same && std::fabs(std::fabs(90.0 - v[i]) - std::fabs(90.0 - niggli[i])) < 0.3;
      if (same) return true;
    }
    return false;
  }
  void Expect_Cell(const std::vector<double>& conv) const {
    const orvl::Cell_Type& c = model_.Cells[0];
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c.Cell_Len[i], conv[i], 0.03) << i;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c.Cell_Ang[i], conv[3 + i], 0.3) << i;
  }
  /// P = UB_known^-1 UB_found: integral with determinant +-1 when both index the same lattice.
  static Mat3 Setting_Change(const Mat3& known, const Mat3& found) {
    const Mat3 p = orvl::Multiply(orvl::Invert_3x3_Cofactor(known), found);
    for (const auto& row : p)
      for (float x : row) EXPECT_NEAR(x, std::round(x), 0.02f);
    EXPECT_NEAR(std::fabs(orvl::Determ_3x3R(p)), 1.0f, 0.02f);
    return p;
  }
};

TEST_F(Examples, TheMonoclinicCrystalIsFoundFromItsMeasuredAngles) {
  Open("monoclinic.qkd");
  EXPECT_EQ(model_.Dif_Geom, Geom_Bisecting);
  EXPECT_TRUE(model_.Have_Angles);
  bool ok = false;
  Determine_Unit_Cell(model_, ok);
  ASSERT_TRUE(ok) << console_.str();
  Expect_Cell(Reference("monoclinic conventional")[0]);
  EXPECT_TRUE(Niggli_Listed(Reference("monoclinic niggli")[0])) << console_.str();
  EXPECT_TRUE(Console_Has("        Best Cell: Monoclinic, primitive cell")) << console_.str();

  const Mat3 ub = Listed_UB();
  Setting_Change(Matrix_Of(Reference("monoclinic ub")[0]), ub);
  std::vector<bool> stray(static_cast<std::size_t>(model_.N_Spots), false);
  const std::vector<double> strays = Reference("monoclinic strays")[0];
  for (double s : strays) stray[static_cast<std::size_t>(s) - 1] = true;
  // Every true spot is indexed: its indices by the listed UB are whole within 0.1.
  const Mat3 to_hkl = orvl::Invert_3x3_Cofactor(ub);
  int32_t indexed = 0;
  for (std::size_t s = 0; s < stray.size(); ++s) {
    const std::array<float, 5>& v = model_.Spot_Val[s];
    const Vec3 h = orvl::Multiply(to_hkl, Vec3{v[0], v[1], v[2]});
    bool whole = true;
    for (std::size_t i = 0; i < 3; ++i) {
      whole = whole && std::fabs(h[i] - std::round(h[i])) < 0.1f;
      if (!stray[s]) {
        EXPECT_EQ(model_.Spot_Hkl[s][i], static_cast<int32_t>(std::lround(h[i]))) << "spot " << s + 1;
      }
    }
    if (!stray[s]) {
      EXPECT_TRUE(whole) << "spot " << s + 1;
    }
    indexed += whole;
  }
  EXPECT_EQ(indexed, model_.N_Spots - 3);
}

TEST_F(Examples, TheElectronDiffractionPlanesGetTheirZoneAxes) {
  Open("ed_planes.qkd");
  EXPECT_TRUE(model_.Have_ED_Planes);
  EXPECT_EQ(model_.Dif_Geom, Geom_ED_Planes);
  ASSERT_EQ(model_.N_ED_Planes, 6);
  EXPECT_FLOAT_EQ(model_.Ang_Tol, 2.0f);
  bool ok = false;
  const std::vector<Plane_Grid_Row> rows = Calculate_Cell_From_Planes(model_, ok);
  ASSERT_TRUE(ok) << console_.str();
  ASSERT_EQ(rows.size(), 6u);
  Expect_Cell(Reference("ed conventional")[0]);
  EXPECT_TRUE(Niggli_Listed(Reference("ed niggli")[0]));
  const Mat3 p = Setting_Change(Matrix_Of(Reference("ed ub")[0]), Listed_UB());

  // The zone of each plane, from its line of the file (matched by its lengths and tilt).
  std::ifstream eld(std::string(RV_EXAMPLES_DIR) + "/ed_planes.eld");
  std::vector<std::pair<std::vector<double>, Hkl_Vector>> lines;
  for (std::string l; std::getline(eld, l);) {
    const std::size_t zone = l.find("zone [");
    if (zone == std::string::npos) continue;
    const auto v = test::Numbers_Of(l.substr(0, l.find('P')));
    const auto z = test::Numbers_Of(l.substr(zone + 6, l.find(']') - zone - 6));
    lines.push_back({v, {int32_t(z[0]), int32_t(z[1]), int32_t(z[2])}});
  }
  ASSERT_EQ(lines.size(), 6u);
  for (int32_t k = 0; k < model_.N_ED_Planes; ++k) {
    const ED_Plane& plane = model_.ED_Planes[static_cast<std::size_t>(k)];
    const Hkl_Vector* known = nullptr;
    for (const auto& [v, z] : lines)
      if (std::fabs(v[1] - plane.U2) < 1e-4 && std::fabs(v[3] - plane.Ref_Angle) < 1e-3) known = &z;
    ASSERT_NE(known, nullptr) << k;
    // The found axis is parallel to P^T times the known one.
    const Vec3 kz{float((*known)[0]), float((*known)[1]), float((*known)[2])};
    const Vec3 want = orvl::Multiply(orvl::Transposed(p), kz);
    const Hkl_Vector& found = model_.ED_Zone_Axes[static_cast<std::size_t>(k)];
    const Vec3 fz{float(found[0]), float(found[1]), float(found[2])};
    const Vec3 cross = orvl::Cross(want, fz);
    EXPECT_NEAR(orvl::Norm(cross), 0.0f, 1e-4) << "plane " << k + 1;
    EXPECT_GT(orvl::Norm(fz), 0.5f);
    EXPECT_EQ(rows[static_cast<std::size_t>(k)].Plane, k + 1);
    EXPECT_EQ(rows[static_cast<std::size_t>(k)].Zone_Text,
              orvl::Fortran_Write("(a,3i4,a)", "[", found[0], found[1], found[2], "]"));
  }
}

TEST_F(Examples, ThePlaneSearchFindsTheElectronDiffractionCellToo) {
  Open("ed_planes.qkd");
  bool ok = false;
  Determine_Unit_Cell_Planes(model_, ok);
  ASSERT_TRUE(ok) << console_.str();
  EXPECT_NEAR(model_.Cells[0].Dir_Vol, 5.4 * 7.1 * 8.6, 1.0);
  int32_t plane_lines = 0;
  for (const std::string& l : Console_Lines()) plane_lines += l.rfind("  Reciprocal plane #", 0) == 0;
  EXPECT_EQ(plane_lines, 6);
}

}  // namespace
}  // namespace rivelo
