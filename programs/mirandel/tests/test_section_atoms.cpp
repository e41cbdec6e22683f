// Atoms in the slab of a section: which images are kept, where they are plotted and the
// colour that tells on, above or below the section; peaks only on request.
#include <gtest/gtest.h>

#include <algorithm>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/section_atoms.hpp"
#include "programs/mirandel/section_drawing.hpp"
#include "programs/mirandel/section_plane.hpp"

namespace {

/// A 10 x 10 x 10 map of a cubic P 1 cell of 10 A over the whole cell, with the atoms
/// given as (label, x, y, z).
mv::Mirandel_Type P1_Map(const std::vector<std::tuple<std::string, float, float, float>>& atoms) {
  mv::Mirandel_Type m;
  m.input.nx = m.input.ny = m.input.nz = 10;
  orvl::Set_Cell_Metrics({10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, m.input.cell);
  orvl::Set_SpaceGroup("P 1", m.map.space_group);
  mv::Allocate_Map_Arrays(m);
  m.map.x_range = m.map.y_range = m.map.z_range = {0.0f, 1.0f};
  m.map.step = {0.1f, 0.1f, 0.1f};
  mv::Build_Map_Box(m);
  orvl::Allocate_Atom_List(static_cast<int32_t>(atoms.size()), m.input.atoms);
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    auto& a = m.input.atoms.Atoms[k];
    a.Label = std::get<0>(atoms[k]);
    a.Pos = {std::get<1>(atoms[k]), std::get<2>(atoms[k]), std::get<3>(atoms[k])};
  }
  m.view.atoms_on = true;
  return m;
}

std::vector<mv::Section_Atom_Type> Marks(mv::Mirandel_Type& m) {
  mv::Section_Geometry(m);
  return mv::Atoms_In_Section(m);
}

std::vector<mv::Section_Atom_Type> Of(const std::vector<mv::Section_Atom_Type>& marks, const std::string& label) {
  std::vector<mv::Section_Atom_Type> out;
  std::copy_if(marks.begin(), marks.end(), std::back_inserter(out), [&](const auto& s) { return s.label == label; });
  return out;
}

TEST(Section_Atoms, SlabOfOneGridStepAndTheColourOfTheSide) {
  // The section z = 0.3 (layer 4): one atom on it, one a step above, one a step below,
  // one two steps away.
  mv::Mirandel_Type m = P1_Map({{"On", 0.2f, 0.4f, 0.3f}, {"Up", 0.5f, 0.5f, 0.4f}, {"Down", 0.6f, 0.1f, 0.2f},
                                {"Far", 0.5f, 0.5f, 0.5f}});
  m.view.layer_z = 4;
  const auto marks = Marks(m);
  ASSERT_EQ(Of(marks, "On").size(), 1u);
  EXPECT_EQ(Of(marks, "On")[0].colour, mv::Atom_On_Entry);
  EXPECT_NEAR(Of(marks, "On")[0].p, 0.2f, 1e-5f);
  EXPECT_NEAR(Of(marks, "On")[0].q, 0.4f, 1e-5f);
  ASSERT_EQ(Of(marks, "Up").size(), 1u);
  EXPECT_EQ(Of(marks, "Up")[0].colour, mv::Atom_Above_Entry);
  ASSERT_EQ(Of(marks, "Down").size(), 1u);
  EXPECT_EQ(Of(marks, "Down")[0].colour, mv::Atom_Below_Entry);
  EXPECT_TRUE(Of(marks, "Far").empty());
}

TEST(Section_Atoms, AnAtomAtTheCellEdgeIsDrawnAtBothEnds) {
  mv::Mirandel_Type m = P1_Map({{"Fe", 0.0f, 0.5f, 0.0f}});
  const auto fe = Of(Marks(m), "Fe");
  ASSERT_EQ(fe.size(), 2u);
  std::vector<float> p = {fe[0].p, fe[1].p};
  std::sort(p.begin(), p.end());
  EXPECT_NEAR(p[0], 0.0f, 1e-5f);
  EXPECT_NEAR(p[1], 1.0f, 1e-5f);
}

TEST(Section_Atoms, SectionsOfTheOtherDirectionsPlotTheirOwnAxes) {
  // Direction 2 shows y across and z up at constant x; direction 3 z across and x up.
  mv::Mirandel_Type m = P1_Map({{"A", 0.3f, 0.2f, 0.7f}});
  m.view.section_dir = 2;
  m.view.layer_x = 4;
  auto a = Of(Marks(m), "A");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NEAR(a[0].p, 0.2f, 1e-5f);
  EXPECT_NEAR(a[0].q, 0.7f, 1e-5f);
  m.view.section_dir = 3;
  m.view.layer_y = 3;
  a = Of(Marks(m), "A");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NEAR(a[0].p, 0.7f, 1e-5f);
  EXPECT_NEAR(a[0].q, 0.3f, 1e-5f);
}

TEST(Section_Atoms, PeaksOnlyWhenAsked) {
  mv::Mirandel_Type m = P1_Map({{"pk1", 0.5f, 0.5f, 0.0f}, {"PK2", 0.4f, 0.4f, 0.0f}, {"Pb", 0.3f, 0.3f, 0.0f}});
  auto marks = Marks(m);
  EXPECT_TRUE(Of(marks, "pk1").empty());
  EXPECT_TRUE(Of(marks, "PK2").empty());
  EXPECT_EQ(Of(marks, "Pb").size(), 1u);
  m.view.peaks_on = true;
  marks = Marks(m);
  EXPECT_EQ(Of(marks, "pk1").size(), 1u);
  EXPECT_EQ(Of(marks, "PK2").size(), 1u);
}

TEST(Section_Atoms, ALayerSumWidensTheSlabButColoursByTheCurrentLayer) {
  mv::Mirandel_Type m = P1_Map({{"A", 0.5f, 0.5f, 0.25f}, {"B", 0.5f, 0.2f, 0.45f}, {"C", 0.1f, 0.1f, 0.0f}});
  m.view.sum_on = true;
  m.view.sum_from_typed = 0.2f;
  m.view.sum_to_typed = 0.4f;
  m.view.layer_z = 1;  // z = 0
  const auto marks = Marks(m);
  ASSERT_EQ(Of(marks, "A").size(), 1u);
  EXPECT_EQ(Of(marks, "A")[0].colour, mv::Atom_Above_Entry);
  EXPECT_TRUE(Of(marks, "B").empty());
  EXPECT_TRUE(Of(marks, "C").empty());
}

TEST(Section_Atoms, AtomsOfAPlaneInItsOwnFrame) {
  // The plane through three atoms at z = 0.5 is the plane z = 5 A, seen from above.
  mv::Mirandel_Type m = P1_Map({{"A", 0.2f, 0.2f, 0.5f}, {"B", 0.8f, 0.2f, 0.5f}, {"C", 0.2f, 0.8f, 0.5f},
                                {"D", 0.5f, 0.5f, 0.509f}, {"E", 0.5f, 0.5f, 0.52f}});
  ASSERT_EQ(mv::Set_Plane_Through_Points(m, {{{0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f}, {0.2f, 0.8f, 0.5f}}}, 5.0f),
            mv::Plane_Result::Perpendicular_To_Z);
  // A tilted plane instead: through A, B and a point above C.
  ASSERT_EQ(mv::Set_Plane_Through_Points(m, {{{0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f}, {0.2f, 0.8f, 0.6f}}}, 6.0f),
            mv::Plane_Result::Shown);
  const auto marks = Marks(m);
  ASSERT_EQ(Of(marks, "A").size(), 1u);
  ASSERT_EQ(Of(marks, "B").size(), 1u);
  EXPECT_EQ(Of(marks, "A")[0].colour, mv::Atom_On_Entry);
  // A and B are 6 A apart on the plane.
  EXPECT_NEAR(std::hypot(Of(marks, "A")[0].p - Of(marks, "B")[0].p, Of(marks, "A")[0].q - Of(marks, "B")[0].q), 6.0,
              1e-3);
  EXPECT_TRUE(Of(marks, "C").empty());  // 1 A off the tilted plane
}

}  // namespace
