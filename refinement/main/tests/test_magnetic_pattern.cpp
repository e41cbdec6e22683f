// A magnetic powder pattern computed by ks2k without refining: the MnO-type antiferromagnet
// of data/magnetic_mno (Fourier components on k = (1/2,1/2,1/2)) against the pattern of
// the independent reference tools/magnetic_sf/magnetic_sf_oracle.py, which sums the moments
// of the explicit magnetic supercell; and its magnetic structure-factor file and magnetic
// reflection list against their pinned layouts and the intensities of the listing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

class MagneticPattern : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ks_magnetic_mno_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* f : {"mno.pcr", "mno.dat"})
      fs::copy_file(src_ / f, dir_ / f, fs::copy_options::overwrite_existing);
    const std::string cmd = "cd '" + dir_.string() + "' && '" KS2K_EXE "' mno > mno.log 2>&1";
    const int status = std::system(cmd.c_str());
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void TearDown() override { fs::remove_all(dir_); }

  const fs::path src_ = fs::path(ORVL_TEST_DATA) / "magnetic_mno";
  fs::path dir_;
  int status_ = -1;
};

TEST_F(MagneticPattern, AgreesWithTheReferencePatternAtEveryPoint) {
  ASSERT_EQ(status_, 0) << Read(dir_ / "mno.log");
  std::vector<double> ref;
  {
    std::ifstream in(src_ / "mno_oracle.xy");
    for (std::string l; std::getline(in, l);) {
      if (l.empty() || l[0] == '#') continue;
      double x, y;
      std::istringstream(l) >> x >> y;
      ref.push_back(y);
    }
  }
  const std::vector<std::string> prf = Lines(Read(dir_ / "mno.prf"));
  std::size_t first = 0;
  while (first < prf.size() && prf[first].rfind(" 2Theta", 0) != 0) ++first;
  ASSERT_LT(first + ref.size(), prf.size() + 1);
  double peak = 0.0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    double x, yobs, ycal;
    std::istringstream(prf[first + 1 + i]) >> x >> yobs >> ycal;
    EXPECT_NEAR(x, 10.0 + 0.05 * static_cast<double>(i), 1e-4);
    // Within 1e-4 relative, beyond half a unit of the last decimal that the file prints.
    EXPECT_NEAR(ycal, ref[i], 1e-4 * std::fabs(ref[i]) + 5.0001e-5) << "point " << i + 1 << " at " << x;
    peak = std::max(peak, ycal);
  }
  EXPECT_GT(peak, 80.0);  // the pattern is there: the strongest peak, (1/2,1/2,1/2)
}

TEST_F(MagneticPattern, StructureFactorFileAndReflectionListKeepTheirLayouts) {
  ASSERT_EQ(status_, 0) << Read(dir_ / "mno.log");
  const std::vector<std::string> mstf = Lines(Read(dir_ / "mno_ph1_pat1.mstf"));
  EXPECT_EQ(mstf, Lines(Read(src_ / "mno_ph1_pat1.mstf")));
  ASSERT_GT(mstf.size(), 6u);
  EXPECT_EQ(mstf[3].size(), 191u);
  EXPECT_EQ(mstf[4].size(), 205u);
  // |M_perp|^2 of the first record is the intensity of (1/2,1/2,1/2).
  std::istringstream rec(mstf[5]);
  int h, k, l, n;
  double q[3], m[6], mp[6];
  rec >> h >> k >> l >> n >> q[0] >> q[1] >> q[2];
  for (double& v : m) rec >> v;
  for (double& v : mp) rec >> v;
  double perp = 0.0;
  for (double v : mp) perp += v * v;
  EXPECT_NEAR(perp, 20.556581771, 2e-4);
  EXPECT_EQ(Lines(Read(dir_ / "mno1.hkl")), Lines(Read(src_ / "mno1.hkl")));
}

TEST_F(MagneticPattern, MergedLinesOfTheReflectionListCarryTheSquaredStructureFactorPerReflection) {
  ASSERT_EQ(status_, 0) << Read(dir_ / "mno.log");
  // The reflections of the listing: h k l n -> (Mult, 2theta, Icalc).
  struct Listed {
    int Mult = 0;
    std::string Position;
    double Icalc = 0.0;
  };
  using Key = std::tuple<int, int, int, int>;
  std::map<Key, Listed> listed;
  std::map<std::string, int> listed_mult;  // summed multiplicity at each position
  bool in_list = false;
  for (const std::string& l : Lines(Read(dir_ / "mno.out"))) {
    if (l.find("IVK  Mult") != std::string::npos) in_list = true;
    if (!in_list) continue;
    std::istringstream rec(l);
    std::vector<std::string> f;
    for (std::string w; rec >> w;) f.push_back(w);
    if (f.size() != 18 || f[0].find_first_not_of("0123456789") != std::string::npos) continue;
    const Listed r{std::stoi(f[6]), f[9], std::stod(f[10])};
    listed[{std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5])}] = r;
    listed_mult[r.Position] += r.Mult;
  }
  ASSERT_EQ(listed.size(), 17u);
  // The lines of the list, each with the listing's entry of its own indices.
  std::map<std::string, int> line_mult;
  std::map<std::string, std::vector<double>> per_intensity;  // Mult(refl) F2calc / Icalc(refl)
  std::map<std::string, std::vector<double>> tolerance;
  std::size_t merged = 0;
  const std::vector<std::string> hkl = Lines(Read(dir_ / "mno1.hkl"));
  ASSERT_GT(hkl.size(), 6u);
  for (std::size_t i = 6; i < hkl.size(); ++i) {
    std::istringstream rec(hkl[i]);
    int h, k, l, n, mult;
    double obs, calc;
    ASSERT_TRUE(rec >> h >> k >> l >> n >> mult >> obs >> calc) << hkl[i];
    const auto it = listed.find({h, k, l, n});
    if (hkl[i].find("Excluded from RF2") != std::string::npos && it == listed.end()) continue;  // beyond the pattern
    ASSERT_NE(it, listed.end()) << hkl[i];
    const Listed& r = it->second;
    line_mult[r.Position] += mult;
    if (mult > r.Mult) ++merged;
    // Intensities of one decimal: only those large enough to compare.
    if (r.Icalc < 1.0) continue;
    per_intensity[r.Position].push_back(r.Mult * calc / r.Icalc);
    tolerance[r.Position].push_back(0.05 / r.Icalc + 0.0005 / calc);
  }
  EXPECT_GE(merged, 5u);  // the list does merge equivalent reflections
  // The lines at a position hold all its reflections once...
  EXPECT_EQ(line_mult, listed_mult);
  // ...and each line's F2 is that of one of its reflections, so that Mult * F2 is the line's
  // share of the intensity at that position, as for a line of a single reflection.
  std::size_t compared = 0;
  for (const auto& [position, q] : per_intensity)
    for (std::size_t j = 1; j < q.size(); ++j, ++compared)
      EXPECT_NEAR(q[j], q[0], (tolerance[position][0] + tolerance[position][j]) * q[0])
          << "line " << j + 1 << " at 2theta " << position;
  EXPECT_GE(compared, 3u);
}

}  // namespace
