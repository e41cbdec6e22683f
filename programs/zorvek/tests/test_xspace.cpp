// Tests of the X space: conversions against numpy's values, whole chains of conversions,
// excluded regions and marks, the admission of new patterns, and the menus and legends.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "kit/menus.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

using orvl::Diffraction_Pattern_Type;
using zv::Profile_Info_Type;

// The four y arrays start at 100, 10, 200 and 300 and rise by one per point, so a value tells both
// its array and its original index: the third point has y 102, sigma 12, ycalc 202 and bgr 302. An
// array left behind when x is reordered therefore shows up at once. c1 and c2 become the first two
// conversion constants.
Diffraction_Pattern_Type Pattern(std::vector<float> x, const std::string& scat_var, float c1, float c2 = 0.0f) {
  Diffraction_Pattern_Type p;
  p.scat_var = scat_var;
  p.npts = static_cast<int32_t>(x.size());
  p.x = x;
  for (std::size_t i = 0; i < x.size(); ++i) {
    p.y.push_back(100.0f + static_cast<float>(i));
    p.sigma.push_back(10.0f + static_cast<float>(i));
    p.ycalc.push_back(200.0f + static_cast<float>(i));
    p.bgr.push_back(300.0f + static_cast<float>(i));
  }
  p.alloc_x = p.alloc_y = p.alloc_sigma = p.alloc_ycalc = p.alloc_bgr = true;
  p.conv_const[0] = c1;
  p.conv_const[1] = c2;
  return p;
}

TEST(XSpaceTable, ConversionsMatchNumpy) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/xspace_table.txt");
  ASSERT_TRUE(in);
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string kind;
    double a = 0, b = 0, v = 0, expected = 0;
    s >> kind >> a >> b >> v >> expected;
    // Each row is converted as a pattern of one point, with a and b as its constants, so no
    // reordering can hide a wrong value.
    Diffraction_Pattern_Type p = Pattern({static_cast<float>(v)}, "x", static_cast<float>(a), static_cast<float>(b));
    Profile_Info_Type info;
    zv::Conversion_Report r;
    if (kind == "2theta_d") r = zv::Convert_2Theta_D(p, info);
    else if (kind == "d_2theta") r = zv::Convert_D_2Theta(p, info);
    else if (kind == "tof_d") r = zv::Convert_TOF_D(p, info);
    else if (kind == "d_tof") r = zv::Convert_D_TOF(p, info);
    else if (kind == "d_q") r = zv::Convert_D_Q(p, info);
    else if (kind == "d_s") r = zv::Convert_D_S(p, info);
    else if (kind == "s_q") r = zv::Convert_S_Q(p, info);
    else if (kind == "q_s") r = zv::Convert_Q_S(p, info);
    else FAIL() << kind;
    ASSERT_TRUE(r.ok) << line;
    // The absolute term keeps the test meaningful for expected values near 0, where a relative
    // tolerance alone would vanish. An expected 100 allows 2.01e-4.
    EXPECT_NEAR(p.x[0], expected, 2e-6 * std::fabs(expected) + 1e-6) << line;
    ++rows;
  }
  // The fixed count catches a table that is cut short or a loop that stops early; it must change
  // with the number of rows in the data file.
  EXPECT_EQ(rows, 93);
}

// The expected values follow T = c1 d + c2 d². In the last case c1² + 4 c2 T = 1e6 - 8e6 is
// negative, so the result is empty.
TEST(XSpace, TofRootsAndTheLinearCase) {
  // 1000 * 2 + 10 * 4 = 2040, so the quadratic root is exactly 2.
  EXPECT_FLOAT_EQ(*zv::TOF_To_D(2040.0f, 1000.0f, 10.0f), 2.0f);
  // 1.0005 is 10005 / 10000, the linear result. The full root would be 1, so this pins that a c2
  // this small beside c1 is left out.
  EXPECT_FLOAT_EQ(*zv::TOF_To_D(10005.0f, 10000.0f, 5.0f), 1.0005f);
  EXPECT_FLOAT_EQ(*zv::TOF_To_D(5000.0f, 5000.0f, 0.0f), 1.0f);
  // No real d: the root of a negative number is never taken.
  EXPECT_FALSE(zv::TOF_To_D(200000.0f, 1000.0f, -10.0f).has_value());
}

// Each test gets a fresh state z. Tests call Load or Start first, then change the space through
// Convert or Set_XSpace_Menus.
class XSpace_Kit : public ::testing::Test {
 protected:
  // Runs even when a fatal assertion ends the test body early, so the next test can start the kit
  // again.
  void TearDown() override { kit::Close_Kit(); }
  /// Loads `pats` into the store as the profiles of `space`.
  void Load(std::vector<Diffraction_Pattern_Type> pats, const std::string& space, std::vector<std::string> script = {}) {
    zv_test::Start(z, std::move(script));
    for (std::size_t i = 0; i < pats.size(); ++i) {
      // Slots count from 1, so the raised count is also the number of the slot to fill. The names
      // p1.dat, p2.dat and so on are what the messages quote.
      ++z.Store.N_Profiles;
      zv::Slot_Pattern(z.Store, z.Store.N_Profiles) = pats[i];
      zv::Slot_Info(z.Store, z.Store.N_Profiles).file_name = "p" + std::to_string(i + 1) + ".dat";
    }
    // Comes after Start, which opens the window whose menu is set here, and makes `space` the
    // starting point of the next conversion.
    zv::Set_XSpace_Menus(z, space);
  }
  void Convert(const std::string& target, bool expect_ok = true) {
    bool err = false;
    std::string msg;
    zv::Convert_XSpace(z, target, err, msg);
    // A failed ASSERT leaves only this helper: the calling test goes on, and last_message keeps
    // its earlier text.
    ASSERT_EQ(err, !expect_ok) << target << ": " << msg;
    last_message = msg;
  }
  zv::Zorvek_Type z;
  std::string last_message;
};

TEST_F(XSpace_Kit, RoundTripKeepsEveryPointArrayAligned) {
  Load({Pattern({10.0f, 20.0f, 35.0f, 60.0f, 110.0f}, "2theta", 1.5406f)}, "2theta");
  // A copy, not a reference, because the conversions overwrite the slot.
  const Diffraction_Pattern_Type before = zv::Slot_Pattern(z.Store, 1);
  // The chain crosses d-space, where the order of the points reverses, in the middle as well as at
  // the start, and ends in the space it began in.
  for (const char* t : {"d-space", "q-space", "s-space", "q-space", "d-space", "2theta"}) {
    Convert(t);
    EXPECT_EQ(z.Plot.xspace, t);
    const Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, 1);
    // x rises in every space, and every array moves with it.
    EXPECT_TRUE(std::is_sorted(p.x.begin(), p.x.end())) << t;
    // y rises in the original order, so a falling y means the points are now reversed. With five
    // points, i = 0 is then compared with j = 4.
    const bool reversed = p.y.front() > p.y.back();
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      const std::size_t j = reversed ? p.x.size() - 1 - i : i;
      EXPECT_EQ(p.y[i], before.y[j]);
      EXPECT_EQ(p.sigma[i], before.sigma[j]);
      EXPECT_EQ(p.ycalc[i], before.ycalc[j]);
      EXPECT_EQ(p.bgr[i], before.bgr[j]);
    }
    EXPECT_EQ(p.xmin, p.x.front());
    EXPECT_EQ(p.xmax, p.x.back());
  }
  const Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, 1);
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    // Six conversions in single precision add up rounding, hence the relative tolerance; y is only
    // moved, never recomputed, and must match exactly.
    EXPECT_NEAR(p.x[i], before.x[i], 2e-5f * before.x[i]);
    EXPECT_EQ(p.y[i], before.y[i]);
  }
}

TEST_F(XSpace_Kit, RefusalsLeaveEverythingUnchanged) {
  Load({Pattern({10.0f, 20.0f}, "2theta", 1.5406f)}, "2theta");
  struct Case {
    const char* target;
    const char* message;
  };
  for (const Case& c : {Case{"2theta", "Same xspace..."},
                        Case{"TOF", "Fault in Zorvek: Impossible to convert 2theta -> TOF"},
                        Case{"x-space", "Unknown Xspace target"}}) {
    Convert(c.target, false);
    EXPECT_EQ(last_message, c.message);
    EXPECT_EQ(zv::Slot_Pattern(z.Store, 1).x[0], 10.0f);
  }
  // Changes only the present space, not the loaded profile, to reach the refusals that depend on
  // the space.
  zv::Set_XSpace_Menus(z, "mono");
  Convert("s-space", false);
  EXPECT_EQ(last_message, "Conversion not posible");
  Convert("d-space", false);
  EXPECT_EQ(last_message, "Conversion not possible");
  zv::Set_XSpace_Menus(z, "Energy");
  Convert("q-space", false);
  EXPECT_EQ(last_message, "Zorvek in unknown xspace  : Energy");
  zv::Set_XSpace_Menus(z, "d-space");
  // With this flag set, the way back to the measured variable is refused.
  z.Plot.diff_scat_var = true;
  Convert("2theta", false);
  EXPECT_EQ(last_message, "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin.");
}

TEST_F(XSpace_Kit, ExcludedRegionsAndMarksWithoutPlaceAreDropped) {
  Diffraction_Pattern_Type p = Pattern({0.0f, 10.0f, 20.0f}, "2theta", 1.5406f);
  // The scripted answer closes the box that reports the deleted region.
  Load({p}, "2theta", {"answer ok"});
  Profile_Info_Type& info = zv::Slot_Info(z.Store, 1);
  // Region 1 starts at angle 0, which has no finite d, and is dropped; region 2, from 5 to 10
  // degrees, survives.
  info.n_excluded = 2;
  info.excl_min[0] = 0.0f;
  info.excl_max[0] = 5.0f;
  info.excl_min[1] = 5.0f;
  info.excl_max[1] = 10.0f;
  // The mark at -1 has no d and goes; the one at 15 stays. Its code and label must go with it, as
  // the arrays are parallel.
  info.n_reflections = 2;
  info.refl_position = {-1.0f, 15.0f};
  info.refl_phase = {1, 2};
  info.refl_code = {11, 22};
  info.refl_kindex = {0, 0};
  info.refl_label = {"a", "b"};
  Convert("d-space");
  const Diffraction_Pattern_Type& q = zv::Slot_Pattern(z.Store, 1);
  const Profile_Info_Type& i = zv::Slot_Info(z.Store, 1);
  // The angle 0 of point 1 takes the d of point 2; reversed, it is the last point.
  EXPECT_EQ(q.x[2], q.x[1]);
  EXPECT_TRUE(std::isfinite(q.x[2]));
  ASSERT_EQ(i.n_excluded, 1);
  // The ends swap because d falls as the angle rises: 10 degrees gives the lower end, about 8.84,
  // and 5 degrees the upper, about 17.66. The sine takes half of 2theta.
  EXPECT_FLOAT_EQ(i.excl_min[0], 1.5406f / (2.0f * std::sin(5.0f * 0.0174532925f)));
  EXPECT_FLOAT_EQ(i.excl_max[0], 1.5406f / (2.0f * std::sin(2.5f * 0.0174532925f)));
  ASSERT_EQ(i.n_reflections, 1);
  EXPECT_EQ(i.refl_code, std::vector<int32_t>{22});
  EXPECT_EQ(i.refl_label, std::vector<std::string>{"b"});
  EXPECT_TRUE(zv_test::Recorded(
      "box exclamation|Error Message|The excluded region No.   1 of\rp1.dat contains an invalid value.\rThis excluded "
      "region will be deleted -> ok"));
}

// Profile 2 has only negative angles, so no point can lend its d to the others. The refusal must
// come before any profile is changed.
TEST_F(XSpace_Kit, ProfileWithoutAnyPlaceRefusesTheWholeConversion) {
  Load({Pattern({1.0f, 2.0f}, "2theta", 1.5406f), Pattern({-2.0f, -1.0f}, "2theta", 1.5406f)}, "2theta");
  Convert("d-space", false);
  EXPECT_NE(last_message.find("p2.dat"), std::string::npos) << last_message;
  EXPECT_EQ(zv::Slot_Pattern(z.Store, 1).x[0], 1.0f);  // profile 1 was not converted either
  EXPECT_EQ(z.Plot.xspace, "2theta");
}

TEST_F(XSpace_Kit, WavelengthDialogHasOneRowPerProfile) {
  // Two profiles lack a wavelength and the third has 1.0. One typed value followed by button 1328
  // reaches all three, replacing the 1.0 too.
  Load({Pattern({10.0f, 20.0f}, "2theta", 0.0f), Pattern({10.0f, 20.0f}, "2theta", 0.0f),
        Pattern({10.0f, 20.0f}, "2theta", 1.0f)},
       "2theta", {"field 1327 1.5406", "button 1328", "button 1"});
  Convert("d-space");
  for (int32_t k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(zv::Slot_Pattern(z.Store, k).conv_const[0], 1.5406f);
  // Index 1 holds the 10 degree point, since the order is reversed in d.
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z.Store, 1).x[1], 1.5406f / (2.0f * std::sin(5.0f * 0.0174532925f)));
}

TEST_F(XSpace_Kit, CancelledWavelengthDialogConvertsNothing) {
  Load({Pattern({10.0f, 20.0f}, "2theta", 0.0f)}, "2theta", {"button 2"});
  Convert("q-space", false);
  EXPECT_EQ(last_message, "Conversion of xspace cancelled");
  EXPECT_EQ(z.Plot.xspace, "2theta");
}

struct Admission_Case {
  const char* present;
  const char* file;
  bool accepted;
  const char* message;
};

TEST_F(XSpace_Kit, NewPatternIsAcceptedConvertedOrRefused) {
  // Each row pairs the present space with the variable of a new file. Messages are compared whole,
  // including line breaks and trailing blanks.
  const Admission_Case cases[] = {
      {"----", "mono", true, "noerror"},
      {"----", "d-space", false, "Unknown scattering variable: d-space"},
      {"2theta", "2theta", true, "noerror"},
      {"2theta", "TOF", false,
       "Present space: 2theta, file in TOF,\rIt is not possible to merge different scattering variables "},
      {"TOF", "mono", false, "Present Space: TOF, file type Integrated Intensity,\rconversion of xspace is not permitted"},
      {"mono", "mono", false,
       "Present space: Integrated Intensity, file type Integrated Intensity,\ronly one profile of type Integrated "
       "Intensity can be plotted at same time"},
      {"d-space", "Lambda", false,
       "Present Space: d-spacing, file type: General Abcisa,\rIt is not possible to merge different x-spaces"},
      {"r.l.u.", "Time", false,
       "Present Space: r.l.u., file type General Abcisa \rIt is not possible to merge different x-spaces"},
      {"Energy", "2theta", false,
       "Present space: Energy, file in 2Theta,\rIt is not possible to merge different x-spaces"},
      {"Energy", "Energy", true, "noerror"},
      {"q-space", "", false, "Unknown scattering variable: "},
      {"nowhere", "2theta", false, "Zorvek in unknown X-space "},
  };
  zv_test::Start(z, {});
  for (const Admission_Case& c : cases) {
    // Set directly, without the menus, so that even a space unknown to the program can be tried.
    z.Plot.xspace = c.present;
    Diffraction_Pattern_Type p = Pattern({1.0f, 2.0f}, c.file, 1.54f);
    Profile_Info_Type info;
    // Starts true so that an accepted pattern proves the call clears it.
    bool err = true;
    std::string msg;
    zv::Check_XSpace_Compatibility(z, p, info, err, msg);
    EXPECT_EQ(err, !c.accepted) << c.present << " / " << c.file;
    EXPECT_EQ(msg, c.message) << c.present << " / " << c.file;
  }
}

TEST_F(XSpace_Kit, PatternJoiningQSpaceAsksForItsWavelength) {
  // The first two script lines answer the wavelength dialog of the 2theta pattern; the last
  // cancels the dialog of the TOF pattern further down.
  Load({}, "q-space", {"field 1314 1.5406", "button 1", "button 2"});
  Diffraction_Pattern_Type p = Pattern({10.0f, 20.0f}, "2theta", 0.0f);
  Profile_Info_Type info;
  info.file_name = "new.dat";
  bool err = true;
  std::string msg;
  zv::Check_XSpace_Compatibility(z, p, info, err, msg);
  ASSERT_FALSE(err) << msg;
  EXPECT_FLOAT_EQ(p.conv_const[0], 1.5406f);
  // 2theta = 20 gives d = 1.5406 / (2 sin 10°), about 4.436, and Q = 2 pi / d, about 1.416. Q
  // rises with the angle, so the point keeps index 1.
  EXPECT_FLOAT_EQ(p.x[1], static_cast<float>(6.283185307179586 / (1.5406 / (2 * std::sin(10.0 * M_PI / 180)))));
  EXPECT_EQ(p.scat_var, "2theta");  // the file keeps its own variable
  EXPECT_EQ(z.Plot.xspace, "q-space");
  Diffraction_Pattern_Type t = Pattern({1000.0f, 2000.0f}, "TOF", 0.0f);
  err = true;
  zv::Check_XSpace_Compatibility(z, t, info, err, msg);
  EXPECT_TRUE(err);
  EXPECT_EQ(msg, "Load profile cancelled");
}

TEST_F(XSpace_Kit, MenusAndLegendsFollowTheSpace) {
  zv_test::Start(z, {});
  zv::Set_XSpace_Menus(z, "q-space");
  EXPECT_TRUE(kit::Item_Checked(40089));
  EXPECT_FALSE(kit::Item_Greyed(40017));
  EXPECT_FALSE(kit::Item_Greyed(40081));
  EXPECT_TRUE(kit::Item_Greyed(40087));
  EXPECT_TRUE(kit::Item_Greyed(40088));
  EXPECT_EQ(z.Plot.xlegend, "Q (\xC3\x85-1)");  // UTF-8, drawn as it is
  // The second call must also undo the first: the check mark of q-space goes and item 40088 opens.
  zv::Set_XSpace_Menus(z, "TOF");
  EXPECT_EQ(z.Plot.xlegend, "TOF (\xC2\xB5sec)");
  EXPECT_FALSE(kit::Item_Checked(40089));
  EXPECT_FALSE(kit::Item_Greyed(40088));
  const std::string prf = "PRF", y = "my y", x = "my x";
  // The optional texts are passed as pointers, and a null or omitted one leaves the default
  // legend. "PRF" adds the factor to the Distance legend.
  zv::Set_XSpace_Menus(z, "Distance", &prf);
  EXPECT_EQ(z.Plot.ylegend, "G(R) x 1000");
  zv::Set_XSpace_Menus(z, "Distance");
  EXPECT_EQ(z.Plot.ylegend, "G(R)");
  zv::Set_XSpace_Menus(z, "Time", nullptr, &x, &y);
  EXPECT_EQ(z.Plot.xlegend, "my x");
  EXPECT_EQ(z.Plot.ylegend, "my y");
  zv::Set_XSpace_Menus(z, "2theta", nullptr, &x, &y);
  EXPECT_EQ(z.Plot.ylegend, "Intensity (arb. units)");  // no y text in the measured spaces
  // In this space none of the listed items is checked and the conversion targets are greyed.
  zv::Set_XSpace_Menus(z, "mono");
  for (int32_t c : {40042, 40043, 40017, 40089, 40081}) EXPECT_FALSE(kit::Item_Checked(c));
  for (int32_t c : {40017, 40089, 40081, 40087, 40088}) EXPECT_TRUE(kit::Item_Greyed(c));
}

}  // namespace
