// Tests of the engine's outputs: file names, the selected-area pattern and its image
// file, streaks, the banner and input echo, the interactive queries and the small
// services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "programs/stravel/engine/tests/engine_fixture.hpp"

namespace stravel {
namespace {

namespace fs = std::filesystem;

/// A private folder of the test, made current while it lives.
struct Scratch_Folder {
  // `old` is initialised before the constructor body changes the folder, so it holds the folder to
  // go back to. The process id in `dir` keeps test programs that run at the same time apart; tests
  // of one process reuse the same path, so two of these objects must not live at once.
  fs::path old = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("stravel_engine_" + std::to_string(::getpid()));
  Scratch_Folder() {
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  // The working folder is restored first, so that the process does not stand inside the tree being
  // deleted. The error_code overload of remove_all reports a failure without throwing, which
  // matters in a destructor.
  ~Scratch_Folder() {
    fs::current_path(old);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The temporary stream is closed at the end of the statement, so the file exists on disk when the
// function returns.
void Touch(const std::string& name) { std::ofstream(name) << "x"; }

TEST(OutputNames, NumberedUntilFree) {
  Scratch_Folder scratch;
  struct Case {
    const char* in;
    std::vector<const char*> existing;
    bool replace;
    const char* out;
  };
  // Without `replace` the first free number is taken: with _1 and _2 present the result is _3.
  // With it the plain name is used although layers.out exists. Just the last extension is cut
  // (a.b.svl gives a.b), a name without one is kept whole, and trailing blanks are ignored.
  const Case cases[] = {
      {"layers.svl", {}, false, "layers_1.out"},
      {"layers.svl", {"layers_1.out", "layers_2.out"}, false, "layers_3.out"},
      {"a.b.svl", {}, false, "a.b_1.out"},
      {"model", {}, false, "model_1.out"},
      {"layers.svl  ", {"layers.out"}, true, "layers.out"},
  };
  for (const Case& c : cases) {
    for (const char* e : c.existing) Touch(e);
    // The name comes back in a blank-padded field whose length must stay 31, so the comparison
    // below cuts it at the first blank.
    std::string out(31, ' ');
    bool ok = false;
    MAKE_OUTPUT_NAME(c.in, out, ".out", ok, c.replace);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.size(), 31u);
    EXPECT_EQ(out.substr(0, out.find(' ')), c.out) << c.in;
    // The files of one case would otherwise shift the numbers expected by the next.
    for (const char* e : c.existing) fs::remove(e);
  }
  for (int n = 1; n <= 999; ++n) Touch("full_" + std::to_string(n) + ".out");
  std::string out;
  bool ok = true;
  MAKE_OUTPUT_NAME("full.svl", out, ".out", ok);
  EXPECT_FALSE(ok);  // every numbered name is taken: the search ends
}

/// A one-layer stacking with a random in-plane offset: diffuse rods with intensity
/// between the spots.
void Sadp_Model(Layer_Engine_State& st, std::ostringstream& out, bool mirror) {
  st.console = &out;
  testing::One_Atom_Layer(st, 2, 2.5, 2.0);
  st.wavelength = 1.0;
  testing::Neutron_Scatterer(st, 1.0);
  // Both columns i are equal, so the next layer does not depend on the one below, and each column
  // sums to 0.7 + 0.3 = 1.
  for (int32_t i = 1; i <= 2; ++i) {
    st.alpha(1, i) = 0.7;
    st.alpha(2, i) = 0.3;
    st.stack_vector(1, i) = {2.0 / 3.0, 1.0 / 3.0, 1.0};
    st.stack_vector(2, i) = {1.0 / 3.0, 2.0 / 3.0, 1.0};
  }
  st.symmetry_code = mirror ? 2 : 1;
  // A fatal assertion in a helper returns from the helper alone: the calling test goes on, with
  // the fields below left unset.
  ASSERT_TRUE(testing::Set_Up(st));
  st.i_plane = 1;
  st.l_upper = 3.0;
  st.loglin = 0;
  st.brightness = 1.0;
}

TEST(SelectedArea, FileSizesOfBothLayoutsAndDepths) {
  Scratch_Folder scratch;
  struct Case {
    bool mirror;
    int32_t depth;
    uintmax_t size;
  };
  // At 16 bits the mirrored file takes 255 * 512 + 1024 = 131584 bytes, 512 more than the 256 *
  // 256 * 2 = 131072 of the unmirrored one. At 8 bits both take 65536.
  for (const Case& c : {Case{false, 16, 256u * 256 * 2}, Case{true, 16, 255u * 512 + 1024},
                        Case{true, 8, 256u * 256}, Case{false, 8, 256u * 256}}) {
    Layer_Engine_State st;
    std::ostringstream out;
    Sadp_Model(st, out, c.mirror);
    EXPECT_EQ(st.mirror_l, c.mirror);
    st.sadp_bit_depth = c.depth;
    st.front.file_stem = "pattern";
    std::string name;
    bool ok = false;
    WRITE_SADP_FILE(st, "pattern.svl", name, ok);
    ASSERT_TRUE(ok) << out.str();
    EXPECT_EQ(name, "pattern.sadp");
    EXPECT_EQ(fs::file_size("pattern.sadp"), c.size) << c.mirror << c.depth;
    EXPECT_EQ(st.sadp_row_length, c.mirror ? 128 : 256);
    // No pixel exceeds the largest value.
    std::ifstream file("pattern.sadp", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    int32_t top = 0;
    // A 16-bit pixel is stored high byte first: the bytes 1 and 2 give 1 * 256 + 2 = 258. The
    // bound i + 1 keeps the second byte of a pair inside the vector.
    for (size_t i = 0; i + 1 < bytes.size(); i += (c.depth == 16 ? 2 : 1))
      top = std::max<int32_t>(top, c.depth == 16 ? bytes[i] * 256 + bytes[i + 1] : bytes[i]);
    EXPECT_LE(top, st.sadp_max_value);
    // An empty picture would also pass the upper limit, so some pixel must be above zero.
    EXPECT_GT(top, 0);
  }
}

TEST(SelectedArea, UpperBoundBeyondTheSphereAndUnwritableFile) {
  Layer_Engine_State st;
  std::ostringstream out;
  Sadp_Model(st, out, true);
  // At wavelength 1 the sphere ends at 1/d = 2. Since 1/d is l/2 on this rod, that is l = 4, the
  // bound that the reduced value must stay below.
  double l_upper = 10.0;  // 1/d = 5 > 2/lambda
  int32_t hk_lim = 0;
  bool ok = false;
  // l_upper is passed as a variable because GETSAD writes the reduced bound back into it.
  GETSAD(st, GLQ16, 1, l_upper, hk_lim, "x.svl", ok);
  EXPECT_NE(out.str().find(" Upper bound exceeds 180 degrees!\n Upper bound reduced to "), std::string::npos);
  EXPECT_LT(l_upper, 4.0);
  st.front.file_stem = "/no/such/folder/pattern";
  std::string name;
  WRITE_SADP_FILE(st, "x.svl", name, ok);
  EXPECT_FALSE(ok);
  // The file and the reason.
  const std::string said = out.str();
  const std::size_t at = said.find(" ERROR: the SADP file '/no/such/folder/pattern.sadp' cannot be created: ");
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_NE(said.find("No such file or directory", at), std::string::npos) << said;
}

/// Two streaks on one rod, the second run downwards with a step of the wrong sign.
void Streak_Model(Layer_Engine_State& st, std::ostringstream& out, Radiation_Kind radiation) {
  // The coefficients set below let one model serve X-ray, electron and neutron runs; the radiation
  // chosen here replaces that of the base model.
  Sadp_Model(st, out, false);
  st.radiation = radiation;
  st.n_atom_types = 1;
  st.xray_coeff(1) = {10.0, 5.0, 5.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
  st.electron_Z(1) = 29;
  st.U = 0.02;
  st.V = -0.01;
  st.W = 0.01;
  st.x = 0.01f;
  st.Dg = 1000.0f;
  st.Dl = 1000.0f;
  st.front.streaks = {{1, 0, 0.0f, 1.0f, 0.01}, {0, 0, 1.0f, -1.0f, 0.05}};
  // The first streak has 1/0.01 + 1 = 101 points, at 1 to 101, and the second 2/0.05 + 1 = 41, at
  // 102 to 142. The last entry is the final point itself, not one past it.
  st.front.streak_start = {1, 102, 142};  // the front end's p(1..n+1): 101 and 41 points
  st.n_points = 142;
}

TEST(Streaks, EachStreakIsBroadenedOnItsOwn) {
  Layer_Engine_State st;
  std::ostringstream out;
  Streak_Model(st, out, ELECTRON);
  bool ok = true;
  CALC_STREAK_PROFILE(st, "s.svl", "s.out", ok);
  ASSERT_TRUE(ok) << out.str();
  EXPECT_NE(out.str().find(" => l0 is greater than l1. -ve dl assumed"), std::string::npos);
  EXPECT_NE(out.str().find(" => Cannot scan the origin with electron radiation\n => Origin will be skipped."),
            std::string::npos);
  // The second streak's points 20 and 21 end and begin at the origin: skipped.
  EXPECT_EQ(st.spectrum(102 + 19), 0.0);
  EXPECT_EQ(st.spectrum(102 + 20), 0.0);
  EXPECT_GT(st.spectrum(102 + 18), 0.0);
  EXPECT_GT(st.spectrum(102 + 21), 0.0);
  // Broadening the first streak alone gives the same first range: point 102 of the
  // second streak takes no part in it.
  Layer_Engine_State alone;
  std::ostringstream out2;
  Streak_Model(alone, out2, ELECTRON);
  alone.front.streaks.resize(1);
  // The ranges and n_points must shrink together with the list of streaks.
  alone.front.streak_start = {1, 101};
  alone.n_points = 101;
  CALC_STREAK_PROFILE(alone, "s.svl", "s.out", ok);
  for (int32_t i = 1; i <= 101; ++i) EXPECT_NEAR(st.broadened_spectrum(i), alone.broadened_spectrum(i), 1e-12) << i;
}

TEST(Streaks, UnbroadenedAndZeroStep) {
  Layer_Engine_State st;
  std::ostringstream out;
  Streak_Model(st, out, X_RAY);
  st.front.unbroaden = true;
  st.front.streaks = {{1, 1, 0.0f, 2.0f, 0.0}};
  // The ranges set by Streak_Model belong to the two streaks just replaced and would not fit this
  // one.
  st.front.streak_start.clear();
  bool ok = true;
  CALC_STREAK_PROFILE(st, "s.svl", "s.out", ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(out.str().find(" => Illegal zero value of dl entered\n => A value of    0.00400 is assumed"), std::string::npos);
  // The assumed step of 0.004 over a length of 2 gives 2/0.004 + 1 = 501 points. Equality is exact
  // because no broadening may touch the values.
  for (int32_t i = 1; i <= 501; ++i) EXPECT_EQ(st.broadened_spectrum(i), st.spectrum(i));
  EXPECT_GT(st.spectrum(501), 0.0);
  st.front.streaks = {{1, 1, 0.5f, 0.5f, 0.1}};
  INTEGRATE_STREAKS(st, AGLQ16, "s", ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.str().find(" => Illegal input: l0 equals l1\n => ERROR encountered in streak integration at l =    0.50000"),
            std::string::npos);
}

TEST(Streaks, StepsBeyondTheLimitingSphereStoreZero) {
  Layer_Engine_State st;
  std::ostringstream out;
  Streak_Model(st, out, NEUTRON);
  // The steps start at l = 1.0, 1.5 and so on up to 6.0, which makes 11 points: point 2 lies
  // inside the sphere and point 11 far outside.
  st.front.streaks = {{1, 0, 1.0f, 6.0f, 0.5}};  // 1/d^2 passes 4 at l of about 3.9
  st.front.streak_start.clear();
  bool ok = true;
  INTEGRATE_STREAKS(st, GLQ16, "s", ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(out.str().find(" exceeds 180 degree scattering angle!"), std::string::npos);
  EXPECT_EQ(st.spectrum(11), 0.0);
  EXPECT_EQ(st.streak_angle(11), 180.0f);
  EXPECT_GT(st.spectrum(2), 0.0);
}

TEST(Reports, BannerAndEcho) {
  std::ostringstream banner;
  WRITE_PROGRAM_HEADER(banner);
  std::istringstream lines(banner.str());
  std::string line;
  int32_t count = 0;
  // The banner ends at its first empty line, so any text after that is not counted.
  while (std::getline(lines, line) && !line.empty()) {
    EXPECT_EQ(line.size(), 55u) << line;
    ++count;
  }
  EXPECT_EQ(count, 21);
  Layer_Engine_State st;
  std::ostringstream out, listing;
  Sadp_Model(st, out, false);
  st.type_name(1) = "CU  ";
  st.n_unique_layers = 2;
  st.unique_layer(2) = 2;
  st.n_atoms(2) = 1;
  st.atom_type(1, 2) = 1;
  st.atom_name(1, 2) = "Cu";
  st.atom_occ(1, 2) = 0.5;
  st.layer_symmetry(2) = CENTROSYMMETRIC;
  st.finite_width = true;
  st.width_a = 20000.0;
  st.width_b = 300.0;
  st.broadening = GAUSSIAN_UVW;
  // The angle is held in radians and echoed in degrees: 2 pi / 3 appears as 120.00.
  st.cell_gamma = 2.0 * testing::Pi / 3.0;
  bool ok = true;
  // The trailing blanks of the file name must not reach the echo, where the line break follows the
  // name directly.
  WRITE_INPUT_ECHO(st, "model.svl   ", listing, ok);
  const std::string s = listing.str();
  EXPECT_NE(s.find(" Writing input data parameter read in file model.svl\n"), std::string::npos);
  EXPECT_EQ(s.find("width along"), std::string::npos);
  EXPECT_NE(s.find("                    Number of layers =    2"), std::string::npos);
  EXPECT_NE(s.find("      120.00\n"), std::string::npos);
  EXPECT_NE(s.find("GAUSSIAN"), std::string::npos);
  EXPECT_NE(s.find(" Gaussian parameters:      u,       v,       w"), std::string::npos);
  EXPECT_NE(s.find("                       CU  :   1.00\n"), std::string::npos);  // 2 x 0.5, centrosymmetric
  EXPECT_NE(s.find(" Average crystal composition is:"), std::string::npos);
  // An explicit sequence of 30 layers: 25 numbers on the first line, no average.
  st.recursive_stacking = false;
  st.explicit_stacking = true;
  st.l_cnt = 30.0f;
  for (int32_t i = 1; i <= 30; ++i) st.layer_sequence(i) = 1 + i % 2;
  std::ostringstream seq;
  WRITE_INPUT_ECHO(st, "model.svl", seq, ok);
  EXPECT_NE(seq.str().find(" Sequence for   30 layers is:\n   2  1  2  1  2  1  2  1  2  1  2  1  2  1  2  1  2  1  2  1  2  1  2  1  2\n   1  2  1  2  1\n"),
            std::string::npos)
      << seq.str();
  EXPECT_EQ(seq.str().find("Average crystal composition"), std::string::npos);
}

TEST(Queries, PointsAndIntervalsEndAtTheEndOfInput) {
  Layer_Engine_State st;
  std::ostringstream out;
  Sadp_Model(st, out, false);
  st.radiation = ELECTRON;
  st.xray_coeff(1) = {10.0, 5.0, 5.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
  st.electron_Z(1) = 29;
  // The origin and l = 9 (1/d above 4.5, the limit being 2) are refused and asked again without a
  // Y or n between them. After an accepted point, Y asks for another and n ends. On the rod (0, 0)
  // l = 0.7 is allowed, since it is away from the origin.
  std::istringstream in("0 0 0\n1 0 9\n1 0 0.5\nY\n0 0 0.7\nn\n");
  st.console_input = &in;
  bool ok = true;
  POINT(st, ok);
  EXPECT_TRUE(ok);
  const std::string s = out.str();
  EXPECT_NE(s.find(" Cannot integrate across the origin for electron radiation\n Re-enter. . ."), std::string::npos);
  EXPECT_NE(s.find(" exceeds 180 degree scattering angle!\n Re-enter. . . "), std::string::npos);
  EXPECT_NE(s.find(" Intensity at   1  0 0.50000     = "), std::string::npos) << s;
  EXPECT_NE(s.find(" Intensity at   0  0 0.70000     = "), std::string::npos);
  EXPECT_NE(s.find(" Average scattered wavefunctions"), std::string::npos);
  // Cut input ends the dialogue without a hang.
  std::istringstream cut("1 0");
  // The input stops before l is given, so the reader has to notice the end of the stream and not
  // keep asking.
  st.console_input = &cut;
  POINT(st, ok);
  // l0 = -1, l1 = 2 on (1, 0) is the sum of (-1, 0) over [0, 1] and (1, 0) over [0, 2].
  st.radiation = NEUTRON;
  // The sum holds because the scattering length is real: the intensity at (h, k, l) equals that at
  // (-h, -k, -l), so the part of (1, 0) from -1 to 0 matches (-1, 0) from 0 to 1.
  std::istringstream intervals("2\n1 0 -1 2\n1\n2\n-1 0 0 1\n1\n2\n1 0 0 2\n0\n");
  st.console_input = &intervals;
  // The text of the point queries is dropped so that the totals read below come from the intervals
  // alone.
  out.str("");
  ASK_L_INTERVALS(st, ok);
  EXPECT_TRUE(ok);
  std::vector<double> totals;
  std::istringstream report(out.str());
  std::string line;
  // The lead text is 24 characters long, so substr(24) starts at the number.
  while (std::getline(report, line))
    if (line.rfind(" Integrated intensity = ", 0) == 0) totals.push_back(std::stod(line.substr(24)));
  ASSERT_EQ(totals.size(), 3u) << out.str();
  EXPECT_NEAR(totals[0], totals[1] + totals[2], 1e-6 * totals[0]);
}

TEST(SmallServices, IntegerRatioSharpRodAndNotice) {
  double a = 0.0;
  bool flag = true;
  // The order of the calls matters: while `a` is zero the first value is stored in it as the base.
  // Then 7.5 / 2.5 = 3 is accepted, 6.0 / 2.5 = 2.4 is refused, and so is a zero value.
  EXPECT_TRUE(IS_INTEGER_RATIO(a, 2.5, flag));
  EXPECT_EQ(a, 2.5);
  EXPECT_TRUE(IS_INTEGER_RATIO(a, 7.5, flag));
  EXPECT_FALSE(IS_INTEGER_RATIO(a, 6.0, flag));
  EXPECT_FALSE(IS_INTEGER_RATIO(a, 0.0, flag));
  EXPECT_FALSE(flag);
  Layer_Engine_State st;
  std::ostringstream out;
  Sadp_Model(st, out, false);
  st.th2_max = 170.0 * st.DEG2RAD;
  st.d_theta = 0.01 * st.DEG2RAD;
  st.neutron_length(1) = 0.0;  // no intensity anywhere
  EXPECT_FALSE(IS_SHARP_ROD(st, 1, 0, 0.05));
  testing::Fcc_Model(st);
  st.neutron_length(1) = 1.0;
  st.atom_pos(1, 1) = {0.0, 0.0, 0.0};
  // The model has been replaced since the last set-up, so the derived quantities have to be
  // computed again before the rod is scanned.
  ASSERT_TRUE(testing::Set_Up(st));
  // With hardly any damping the fcc peak at l = 1/3 of the rod (1, 0) is sharp and its
  // tails stay below the search threshold.
  st.damping.Fill(0.99999);
  EXPECT_TRUE(IS_SHARP_ROD(st, 1, 0, 1.0 / 3.0));
  // The name is cut at the first blank, so the trailing x must not show in the notice.
  WRITE_SPECTRUM_NOTICE(st, "spectrum.dat  x");
  EXPECT_NE(out.str().find(" Writing spectrum data to file 'spectrum.dat'. . .\n Spectrum written.\n\n"), std::string::npos);
}

}  // namespace
}  // namespace stravel
