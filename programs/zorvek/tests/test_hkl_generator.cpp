// Tests of the reflection generator: its reflections against cctbx miller sets and
// spglib groups (a fixture written by tools/zorvek/make_hklgen_reference.py), the
// positions in every X space, the input dialog, and window 156 with its sliders.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "kit/dialogs.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/zorvek/tests/mouse_test_support.hpp"

namespace {

using zv_test::Recorded;

// One reflection line of a group in the fixture. The index is whichever member of the form the
// reference lists, so tests compare it by symmetry equivalence and not by equal h, k, l.
struct Ref_Row {
  int h, k, l;
  double d;
  int mult;
};
struct Ref_Group {
  std::string symbol, system;
  int number = 0;
  std::array<float, 6> cell{};
  std::vector<Ref_Row> rows;
};
// One reflection with its position in each X space, so that a single row serves all five cases of
// PositionsInEveryXSpace.
struct Ref_Space_Row {
  int h, k, l;
  double d, tth, tof, q, s;
};

struct Reference {
  std::vector<Ref_Group> groups;
  std::vector<Ref_Space_Row> spaces;
};

// Cuts at each c and keeps blanks as they are: "a||b" gives "a", "" and "b". A closing separator
// adds no empty last part ("a|" gives "a" alone), and an empty text gives no parts.
std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string w; std::getline(in, w, c);) out.push_back(w);
  return out;
}

// Parses the fixture on the first call and hands every test the same constant object. A file that
// can't be opened gives empty lists and no error, which is why the tests assert the number of
// groups or rows before looping over them.
const Reference& Fixture() {
  static const Reference ref = [] {
    Reference r;
    std::ifstream in(std::string(ORVL_TEST_DATA) + "/hklgen_cctbx.ref");
    bool spaces = false;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("group ", 0) == 0) {
        // After the six characters of "group " come symbol, number, crystal system and the six
        // cell values, parted by '|'. Parts aren't trimmed, so blanks around a '|' would become
        // part of the symbol or system compared later.
        const auto f = Split(line.substr(6), '|');
        Ref_Group g;
        g.symbol = f[0];
        g.number = std::stoi(f[1]);
        g.system = f[2];
        std::istringstream c(f[3]);
        for (float& v : g.cell) c >> v;
        r.groups.push_back(g);
      } else if (line.rfind("spaces ", 0) == 0) {
        // This is never switched back, so every later line of numbers counts as a space row. The
        // groups must therefore all stand before this section in the file.
        spaces = true;
      } else if (spaces) {
        std::istringstream w(line);
        Ref_Space_Row s{};
        w >> s.h >> s.k >> s.l >> s.d >> s.tth >> s.tof >> s.q >> s.s;
        r.spaces.push_back(s);
      } else {
        std::istringstream w(line);
        Ref_Row row{};
        w >> row.h >> row.k >> row.l >> row.d >> row.mult;
        // A reflection belongs to the group line last read; back() needs at least one group, so
        // none may come before the first "group " line.
        r.groups.back().rows.push_back(row);
      }
    }
    return r;
  }();
  return ref;
}

constexpr float Lambda = 1.54056f;

class Generator : public ::testing::Test {
 protected:
  void SetUp() override { z_ = std::make_unique<zv::Zorvek_Type>(); }
  void TearDown() override { kit::Close_Kit(); }
  /// Profile 1 over 2theta 10..80 in the present space `space` and the plot window x1..x2.
  void Prepare(const std::string& space, float x1, float x2, std::vector<std::string> script = {}) {
    zv_test::Start(*z_, std::move(script));
    // 701 points make 700 steps, so the last point falls on x2: for 10 to 80 the step is 0.1.
    // MarkTopFromProfileOneAndTheLastPointBeyondIt relies on that step.
    zv_test::Make_Profile(*z_, 1, x1, (x2 - x1) / 700.0f, 701, [](float) { return 500.0f; });
    zv::Slot_Pattern(z_->Store, 1).conv_const[0] = Lambda;
    z_->Plot.xspace = space;
    z_->Limits.XminPlot = x1;
    z_->Limits.XmaxPlot = x2;
  }
  // Fills the generator's inputs directly, as the input dialog would otherwise do, and runs it on
  // the window set by Prepare, which must come first. The ASSERT leaves only this helper; the
  // calling test goes on after a failure.
  void Generate(const std::string& symbol, const std::array<float, 6>& cell) {
    zv::HKLGen_Type& g = z_->HKLGen;
    orvl::Space_Group_Type group;
    orvl::Set_SpaceGroup(symbol, group);
    g.HKLGen_SpGr = orvl::Trim_Text(group.HM_Symbol);
    g.HKLGen_CrystSys = orvl::Trim_Text(group.Crystal_System);
    g.HKLGen_Cell = cell;
    // Starts as true, so a generation that never sets the flag fails as well.
    bool err = true;
    std::string msg;
    zv::Generate_HKLGen_Refl(*z_, err, msg);
    ASSERT_FALSE(err) << msg;
  }
  std::unique_ptr<zv::Zorvek_Type> z_;
};

TEST_F(Generator, ReflectionsOfEveryCrystalSystemAgreeWithCctbx) {
  ASSERT_EQ(Fixture().groups.size(), 13u);
  for (const Ref_Group& g : Fixture().groups) {
    SCOPED_TRACE(g.symbol);
    orvl::Space_Group_Type group;
    orvl::Set_SpaceGroup(g.symbol, group);
    EXPECT_EQ(group.Number, g.number);  // spglib's group of the same symbol
    EXPECT_EQ(orvl::Trim_Text(group.Crystal_System), g.system);
    Prepare("2theta", 10.0f, 80.0f);
    Generate(g.symbol, g.cell);
    const auto& out = z_->Plot.HKLGen_Refl;
    // Equal counts, together with the one-to-one matching below, prove that nothing is missing and
    // nothing is extra.
    ASSERT_EQ(z_->Plot.HKLGen_NRefl, static_cast<int32_t>(g.rows.size()));
    // Each of cctbx's forms is generated once, at its d-spacing, by an equivalent index.
    std::vector<bool> used(out.size());
    // Bragg's law turns the reference d into 2theta: for d = 3.2563, asin(1.54056 / 6.5126) is
    // 13.68 degrees, so the mark is expected at 27.37.
    for (const Ref_Row& r : g.rows) {
      const double tth = 2.0 * std::asin(Lambda / (2.0 * r.d)) * 180.0 / M_PI;
      bool found = false;
      for (std::size_t i = 0; i < out.size() && !found; ++i) {
        // A mark already matched is skipped, so different forms at one d-spacing, such as 300 and
        // 221 of a cubic cell, each need a mark of their own.
        if (used[i] || std::abs(out[i].x - tth) > 2e-3) continue;
        std::istringstream w(out[i].label);
        orvl::Hkl_Vector h{};
        w >> h[0] >> h[1] >> h[2];
        if (orvl::Hkl_Equiv(h, {r.h, r.k, r.l}, group, true)) found = used[i] = true;
      }
      EXPECT_TRUE(found) << r.h << " " << r.k << " " << r.l << " d " << r.d;
    }
  }
}

TEST_F(Generator, AbsencesOfTheFaceCentredCell) {
  Prepare("2theta", 10.0f, 80.0f);
  Generate("F m -3 m", {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f});
  for (const zv::HKLGen_Refl_Type& r : z_->Plot.HKLGen_Refl) {
    std::istringstream w(r.label);
    int h, k, l;
    w >> h >> k >> l;
    // If h + k and k + l are even, h + l is even too, so this says that h, k and l are all even or
    // all odd. A negative odd sum gives -1 and is still caught.
    EXPECT_TRUE((h + k) % 2 == 0 && (k + l) % 2 == 0) << r.label;
    EXPECT_EQ(r.label[0], ' ');
  }
  EXPECT_EQ(z_->Plot.HKLGen_Refl.front().label, " 1 1 1");
}

struct Space_Case {
  const char* space;
  float dtt2;
};

// The window is built from the reference positions themselves, so each X space must yield the same
// eight reflections at its own values.
TEST_F(Generator, PositionsInEveryXSpace) {
  const auto& rows = Fixture().spaces;
  ASSERT_EQ(rows.size(), 8u);
  for (const Space_Case& c : {Space_Case{"2theta", 0.0f}, Space_Case{"TOF", -3.5f}, Space_Case{"d-space", 0.0f},
                              Space_Case{"q-space", 0.0f}, Space_Case{"s-space", 0.0f}}) {
    SCOPED_TRACE(c.space);
    const auto value = [&](const Ref_Space_Row& r) {
      const std::string s = c.space;
      return s == "2theta" ? r.tth : s == "TOF" ? r.tof : s == "d-space" ? r.d : s == "q-space" ? r.q : r.s;
    };
    // Searches for both ends because the order of the rows turns round between spaces: d falls
    // where 2theta and q rise.
    double lo = 1e30, hi = -1e30;
    for (const auto& r : rows) lo = std::min(lo, value(r)), hi = std::max(hi, value(r));
    // The margin keeps the outermost marks off the window's edge without admitting a ninth. With
    // 111 and 420 as the ends, the d window is about 1.221 to 3.296, and 422 at 1.151 stays
    // outside.
    const double margin = (hi - lo) * 0.02;
    Prepare(c.space, static_cast<float>(lo - margin), static_cast<float>(hi + margin));
    // Must follow Prepare, which puts the wavelength into the first constant. A dtt2 other than 0
    // marks the TOF case, where that constant is 6000 instead.
    zv::Slot_Pattern(z_->Store, 1).conv_const = {c.dtt2 != 0.0f ? 6000.0f : Lambda, c.dtt2, 0.0f, 0.0f, 0.0f};
    Generate("F m -3 m", {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f});
    ASSERT_EQ(z_->Plot.HKLGen_NRefl, 8);
    for (const auto& r : rows) {
      bool found = false;
      // The relative part allows for the size of the numbers: a position near 20000 may be off by
      // about 0.4, a d near 3 by only 0.00016.
      for (const auto& e : z_->Plot.HKLGen_Refl) found = found || std::abs(e.x - value(r)) <= 2e-5 * std::abs(value(r)) + 1e-4;
      EXPECT_TRUE(found) << r.h << r.k << r.l << " at " << value(r);
    }
  }
}

TEST_F(Generator, RefusalsOfTheGeneration) {
  // A window from 0 with an upper limit below 2 asin(0.5 lambda) has s_min * s_max < 0.0001.
  Prepare("2theta", 0.0f, 1.0f);
  bool err = false;
  std::string msg;
  zv::Generate_HKLGen_Refl(*z_, err, msg);
  EXPECT_TRUE(err);
  EXPECT_EQ(msg, "Error liminf*limsup < 0.0001");
  z_->Limits.XmaxPlot = 0.0f;
  z_->Limits.XminPlot = -5.0f;
  zv::Generate_HKLGen_Refl(*z_, err, msg);
  EXPECT_EQ(msg, "Bad window limits");
  // The limits -5 to 0 are still in place, so this also shows that the X space is refused ahead of
  // the window.
  z_->Plot.xspace = "Energy";
  zv::Generate_HKLGen_Refl(*z_, err, msg);
  EXPECT_EQ(msg, "xspace not permited");
  // Space and limits are made valid again, so that only the negative cell edge is left to refuse.
  z_->Plot.xspace = "2theta";
  z_->Limits.XminPlot = 10.0f;
  z_->Limits.XmaxPlot = 80.0f;
  z_->HKLGen.HKLGen_CrystSys = "Cubic";
  z_->HKLGen.HKLGen_Cell = {-1.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
  zv::Generate_HKLGen_Refl(*z_, err, msg);
  EXPECT_EQ(msg, "Wrong cell parameters");
}

TEST_F(Generator, MarkTopFromProfileOneAndTheLastPointBeyondIt) {
  Prepare("2theta", 10.0f, 80.0f);
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z_->Store, 1);
  // Each intensity equals its point's index, so the top of a mark tells which point it was taken
  // from. The 111 mark at 27.37 lies near point (27.37 - 10) / 0.1 = 174.
  for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] = static_cast<float>(i);
  p.npts = 300;  // the profile ends at 2theta 40
  Generate("F m -3 m", {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f});
  const auto& r = z_->Plot.HKLGen_Refl;
  // The last mark lies near 75 degrees, past the shortened profile, and takes the value of point
  // 299. The y array still holds 701 values, so npts sets the end.
  EXPECT_FLOAT_EQ(r.back().top, 299.0f);
  EXPECT_GT(r.front().top, 100.0f);  // 111 near 27.4 degrees
  EXPECT_LT(r.front().top, 200.0f);
}

struct Input_Case {
  const char* space;
  std::vector<std::string> script;
  bool err;
  const char* message;
};

TEST_F(Generator, InputDialogRefusals) {
  const std::vector<Input_Case> cases{
      {"2theta", {"field 1421 0", "button 1"}, true, "Bad wavelength"},
      {"2theta", {"field 1424  ", "button 1"}, true, "Empty SPGR field"},
      {"2theta", {"field 1424 Q 9 9", "button 1"}, true, "Bad SPGR, unknow CrystalSys"},
      {"2theta", {"button 2"}, true, "Cancelled"},
      {"TOF", {"field 1422 0", "field 1435 0", "button 1"}, true, "Error: if dtt2=0 then dtt1 must be > 0"},
      {"TOF", {"field 1422 0", "field 1435 0.5", "field 1424 F m -3 m", "button 1"}, false, ""},
      {"2theta", {"field 1424 F m -3 m", "button 1"}, false, ""},
      {"Energy", {}, true, "xspace not permitted for this operation"},
  };
  for (const Input_Case& c : cases) {
    SCOPED_TRACE(std::string(c.space) + " " + c.message);
    // SetUp runs once for the whole test, so each case makes its own program state, and the kit is
    // closed at the end of the loop before the next Prepare starts it.
    z_ = std::make_unique<zv::Zorvek_Type>();
    Prepare(c.space, 10.0f, 80.0f, c.script);
    // Starts as the opposite of the expected result, so a flag left untouched fails the case.
    bool err = !c.err;
    std::string msg;
    zv::Read_HKLGen_Input(*z_, err, msg);
    EXPECT_EQ(err, c.err);
    if (c.err) {
      EXPECT_EQ(msg, c.message);
    }
    if (!c.err) {
      EXPECT_EQ(z_->HKLGen.HKLGen_CrystSys, "Cubic");
    }
    kit::Close_Kit();
  }
}

TEST_F(Generator, WindowWithSlidersMovesTheMarks) {
  Prepare("2theta", 10.0f, 80.0f,
          {"menu 40154", "field 1424 F m -3 m", "button 1", "field 1423 5.64", "button 1437 156", "field 1426 20"});
  zv::Plot_ReMake(*z_);
  zv_test::Pump(*z_);
  ASSERT_TRUE(z_->Plot.HKLGen_Open);
  EXPECT_EQ(z_->Plot.PlotMode, "calculation");
  EXPECT_EQ(z_->Plot.CalcTool, 4);
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z_->Store, 1).conv_const[0], Lambda);
  kit::Select_Dialog(zv::Dialog_HKLGen);
  // Cubic: only a's slider and "Fine" box live; b and c follow a.
  for (std::size_t p = 0; p < 6; ++p) {
    // Comparing two truth values checks both ways: slider 0 must be enabled and the other five
    // must not be.
    EXPECT_EQ(kit::Get_Field_State(zv::HKLGen_Sliders[p]) == kit::Field_State::Enabled, p == 0) << p;
    EXPECT_EQ(kit::Get_Field_State(zv::HKLGen_Fine_Boxes[p]) == kit::Field_State::Enabled, p == 0) << p;
  }
  const auto& c = z_->HKLGen.HKLGen_Cell;
  EXPECT_NEAR(c[0], 1.1 * 5.64, 1e-4);
  EXPECT_FLOAT_EQ(c[1], c[0]);
  EXPECT_FLOAT_EQ(c[2], c[0]);
  EXPECT_EQ(kit::Get_Text(zv::HKLGen_CrystSys_Label), "Cubic");
  // The 111 mark moved to the larger cell.
  const double tth = 2.0 * std::asin(Lambda * std::sqrt(3.0) / (2.0 * c[0])) * 180.0 / M_PI;
  // The slider raised a from 5.64 to 6.204, so d of 111 grows to 3.582 and its mark falls from
  // 27.37 to about 24.84 degrees.
  EXPECT_NEAR(z_->Plot.HKLGen_Refl.front().x, tth, 1e-3);
  EXPECT_EQ(z_->Plot.HKLGen_Refl.front().label, " 1 1 1");
}

TEST_F(Generator, FineBoxNarrowsTheSliderAndCloseEndsTheTool) {
  Prepare("2theta", 10.0f, 80.0f,
          {"menu 40154", "field 1424 F m -3 m", "button 1", "button 1437 156", "check 1507 on", "field 1426 40",
           "button 2 156"});
  zv::Plot_ReMake(*z_);
  // The script types no cell edge, so the cell is set here, before Pump works through the script
  // and opens the window.
  z_->HKLGen.HKLGen_Cell = {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f};
  zv_test::Pump(*z_);
  // With the "Fine" box on, slider position 40 adds 40 / 10000 = 0.004 of the edge: 5.64 becomes
  // 5.66256, which the field holds as 5.663.
  EXPECT_FLOAT_EQ(z_->HKLGen.Divisor[0], 10000.0f);
  // The generation reads the cell back from its field, written with three decimals.
  EXPECT_NEAR(z_->HKLGen.HKLGen_Cell[0], 5.64 * 1.004, 6e-4);
  EXPECT_FALSE(z_->Plot.HKLGen_Open);
  EXPECT_EQ(z_->Plot.CalcTool, 0);
  EXPECT_EQ(z_->Plot.PlotMode, "single");
  EXPECT_EQ(z_->Plot.HKLGen_NRefl, 8);  // the marks stay after closing
}

TEST_F(Generator, StopKeepsTheMarksAndChangeTakesANewGroup) {
  Prepare("2theta", 10.0f, 80.0f,
          {"menu 40154", "field 1424 P m -3 m", "button 1", "field 1423 4.1", "button 1437 156", "button 1438 156",
           "button 1441 156", "field 1424 P 63/m m c", "button 1", "field 1427 5.2", "button 1437 156"});
  zv::Plot_ReMake(*z_);
  // Only part of the script is worked through, so the state between Stop and Change can be
  // checked; the later Pump takes the rest.
  zv_test::Pump(*z_, 5);  // started and stopped
  // With a = 4.1, h2 + k2 + l2 may reach 11.7 below 80 degrees: 1, 2, 3, 4, 5, 6, 8, 9, 10 and 11,
  // where 9 counts twice for 300 and 221.
  EXPECT_EQ(z_->Plot.HKLGen_NRefl, 11);  // the primitive cubic cell of the reference
  EXPECT_FALSE(kit::Report_On(kit::Report_Kind::Field_Change));
  kit::Select_Dialog(zv::Dialog_HKLGen);
  EXPECT_EQ(kit::Get_Field_State(zv::HKLGen_Start), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Field_State(zv::HKLGen_Sliders[0]), kit::Field_State::Disabled);
  zv_test::Pump(*z_);  // a hexagonal group: b follows a, gamma 120, a and c free
  EXPECT_EQ(z_->HKLGen.HKLGen_CrystSys, "Hexagonal");
  const auto& c = z_->HKLGen.HKLGen_Cell;
  EXPECT_FLOAT_EQ(c[1], c[0]);
  EXPECT_FLOAT_EQ(c[5], 120.0f);
  EXPECT_NEAR(c[2], 5.2f, 1e-4);
  kit::Select_Dialog(zv::Dialog_HKLGen);
  for (std::size_t p = 0; p < 6; ++p)
    EXPECT_EQ(kit::Get_Field_State(zv::HKLGen_Sliders[p]) == kit::Field_State::Enabled, p == 0 || p == 2) << p;
}

}  // namespace
