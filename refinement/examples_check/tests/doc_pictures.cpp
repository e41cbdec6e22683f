// The pictures of docs/ are what the build draws: docs/pictures/make_pictures.sh makes them
// anew from the bundled examples (each refined by ks2k and pictured by its program, played
// headless), and every picture it makes must match the committed one of the same name,
// which a page of docs/ shows. The headless drawing (cairo in the DejaVu fonts, Mesa's
// software OpenGL, ghostscript and librsvg for the two vector exports) gives the same pixels
// on every machine with the same packages; the comparison allows a little antialiasing
// before it calls two pictures different.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/gfx/tests/gfx_fixture.hpp"
#include "refinement/examples_check/tests/page_shell.hpp"

namespace {

namespace fs = std::filesystem;

using page_shell::Read;

/// The PNG files of `folder`, by name.
std::set<std::string> Pictures_In(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".png") names.insert(e.path().filename().string());
  return names;
}

/// How far two pictures of one size lie apart: the mean difference of their channels and
/// the share of their pixels of which a channel differs by more than an antialiased edge does.
struct Distance_Type {
  double Mean = 255.0;
  double Differing = 1.0;
};

Distance_Type Distance(const kit::Image_Type& a, const kit::Image_Type& b) {
  Distance_Type d;
  if (a.Width != b.Width || a.Height != b.Height || a.Pixels.empty()) return d;
  d.Mean = gfx_test::Mean_Difference(a, b);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i)
    for (const int shift : {0, 8, 16}) {
      const int u = static_cast<int>((a.Pixels[i] >> shift) & 0xFF), v = static_cast<int>((b.Pixels[i] >> shift) & 0xFF);
      if (std::abs(u - v) > 48) {
        ++differing;
        break;
      }
    }
  d.Differing = static_cast<double>(differing) / static_cast<double>(a.Pixels.size());
  return d;
}

/// Two pictures show the same: at most one pixel in a thousand differs beyond antialiasing.
bool Same_Picture(const Distance_Type& d) { return d.Mean < 0.5 && d.Differing < 0.001; }

/// Runs docs/pictures/make_pictures.sh into `out` with the build's programs on the PATH and
/// a home and temporary folder of the test; its output goes to `log`. The exit status.
int Make_Pictures(const fs::path& out, const fs::path& log, const fs::path& scratch) {
  fs::create_directories(scratch / "home");
  return page_shell::Run_Shell(fs::path(ORVL_SOURCE_DIR) / "docs" / "pictures" / "make_pictures.sh", {out.string()}, log,
                               {"PATH=" + std::string(ORVL_BIN_DIR) + ":/usr/bin:/bin", "HOME=" + (scratch / "home").string(),
                                "TMPDIR=" + scratch.string(), "LANG=C"});
}

class Doc_Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "doc_pictures_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    scratch_ = tmpl;
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(scratch_);
  }
  fs::path scratch_;
};

const char* const Refresh = "refresh them with: PATH=$PWD/build/release/bin:$PATH sh docs/pictures/make_pictures.sh";

TEST_F(Doc_Pictures, TheCommittedPicturesAreWhatTheBuildDrawsFromTheExamples) {
  const fs::path committed = fs::path(ORVL_SOURCE_DIR) / "docs" / "pictures", made = scratch_ / "made";
  const int status = Make_Pictures(made, scratch_ / "make_pictures.log", scratch_);
  ASSERT_EQ(status, 0) << "make_pictures.sh failed:\n" << Read(scratch_ / "make_pictures.log");
  const std::set<std::string> drawn = Pictures_In(made), kept = Pictures_In(committed);
  ASSERT_GE(drawn.size(), 8u);
  EXPECT_EQ(drawn, kept) << "the pictures made and those of docs/pictures differ in their names; " << Refresh;
  for (const std::string& name : drawn) {
    if (!kept.count(name)) continue;
    const kit::Image_Type now = gfx_test::Read_Png((made / name).string()), then = gfx_test::Read_Png((committed / name).string());
    ASSERT_GT(now.Width, 0) << name << " made unreadable";
    ASSERT_GT(then.Width, 0) << name << " of docs/pictures unreadable";
    const Distance_Type d = Distance(now, then);
    EXPECT_TRUE(Same_Picture(d)) << name << ": " << now.Width << "x" << now.Height << " drawn, " << then.Width << "x"
                                 << then.Height << " committed; mean difference " << d.Mean << ", pixels differing "
                                 << 100.0 * d.Differing << " % (the new one is in " << made.string() << "); " << Refresh;
  }
}

// Every committed picture is shown by a page of docs/, and its name says which: a picture
// no page shows is no part of the documentation.
TEST_F(Doc_Pictures, EveryCommittedPictureIsShownByAPage) {
  const fs::path docs = fs::path(ORVL_SOURCE_DIR) / "docs";
  std::string pages;
  for (const fs::directory_entry& e : fs::directory_iterator(docs))
    if (e.is_regular_file() && e.path().extension() == ".md") pages += Read(e.path());
  const std::set<std::string> kept = Pictures_In(docs / "pictures");
  EXPECT_FALSE(kept.empty());
  for (const std::string& name : kept) EXPECT_NE(pages.find("(pictures/" + name + ")"), std::string::npos) << name;
}

// The comparison takes a picture as itself and tells another fit from it: the PbSO4 model one
// cycle from its start from the refined one, the MnO fit from the PbSO4 fit.
TEST_F(Doc_Pictures, TheComparisonTellsAnotherFitFromTheSame) {
  const fs::path committed = fs::path(ORVL_SOURCE_DIR) / "docs" / "pictures";
  const kit::Image_Type fit = gfx_test::Read_Png((committed / "pbso4_fit_zoom.png").string());
  const kit::Image_Type start = gfx_test::Read_Png((committed / "pbso4_start.png").string());
  ASSERT_GT(fit.Width, 0);
  EXPECT_TRUE(Same_Picture(Distance(fit, fit)));
  EXPECT_FALSE(Same_Picture(Distance(fit, start))) << "the fit one cycle from the start against the refined fit";
  const kit::Image_Type mno = gfx_test::Read_Png((committed / "mno_fit.png").string());
  EXPECT_FALSE(Same_Picture(Distance(gfx_test::Read_Png((committed / "pbso4_fit.png").string()), mno)));
}

}  // namespace
