// Tests of the sets of measured streaks (joined and split again) and of the background
// patterns with their hkl files, their refusals included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "programs/stravel/stravel_run.hpp"
#include "refinement/dims/run_record.hpp"

namespace stravel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory, named from the process id and the running test, so parallel
// processes and neighbouring tests don't share files. The name comes from current_test_info(),
// which is null outside a running test, so a Scratch must be built inside a test body.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("stravel-test-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before its path is returned.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
};

/// A free-format streak file of n points from l = 0 in steps of 0.01.
std::string Streak_Text(int n) {
  std::string s = "! streak\n0.0 0.01 " + std::to_string(0.01 * (n - 1)) + "\n";
  // Point i holds 100 + i, so a value tells its place in its own streak and every streak starts
  // again at 100.
  for (int i = 0; i < n; ++i) s += std::to_string(100 + i) + (i % 10 == 9 ? "\n" : " ");
  return s + "\n";
}

std::unique_ptr<Stravel_Run_Type> New_Run() { return std::make_unique<Stravel_Run_Type>(); }

TEST(Streaks, JoinsThreeStreaksAndSplitsThemAgain) {
  Scratch s;
  auto run = New_Run();
  Stacking_Model_Type& m = run->model;
  m.n_streaks = 3;
  m.pattern_format = "FREE";
  m.streak_file = {s.Write("a.dat", Streak_Text(101)), s.Write("b.dat", Streak_Text(201)),
                   s.Write("c.dat", Streak_Text(51))};
  m.h_streak = {0, 1, 1};
  m.k_streak = {0, 0, 1};
  // The three per-streak vectors get one entry per streak before the join; the zeros in l1 and dl
  // are replaced by what the file headers give.
  m.l0_streak.assign(3, 0.0f);
  m.l1_streak.assign(3, 0.0f);
  m.dl_streak.assign(3, 0.0);
  JOIN_STREAK_PATTERNS(*run);
  // Starts count from 1: 1, then 1 + 101 = 102, then 102 + 201 = 303. The extra last entry is the
  // last joined point, 101 + 201 + 51 = 353, not one past it.
  EXPECT_EQ(m.streak_start, (std::vector<int32_t>{1, 102, 303, 353}));
  EXPECT_EQ(run->pattern.npts, 353);
  // Index 101 is point 102, the first of the second streak, hence 100 again.
  EXPECT_FLOAT_EQ(run->pattern.y[101], 100.0f);
  EXPECT_FLOAT_EQ(m.l1_streak[1], 2.0f);
  EXPECT_NEAR(m.dl_streak[2], 0.01, 1e-6);
  run->pattern.ycalc.assign(353, 0.0f);
  // Index 302 is point 303, where the third streak starts, so the split must hand this value back
  // as the first ycalc of the third record.
  run->pattern.ycalc[302] = 7.0f;
  SPLIT_STREAK_PATTERNS(*run);
  ASSERT_EQ(run->streak_records.size(), 3u);
  EXPECT_EQ(run->streak_records[0].npts, 101);
  EXPECT_EQ(run->streak_records[1].npts, 201);
  EXPECT_EQ(run->streak_records[2].npts, 51);
  EXPECT_FLOAT_EQ(run->streak_records[2].ycalc[0], 7.0f);
}

TEST(Streaks, RefusesAStreakFileThatGivesNoStreak) {
  Scratch s;
  auto run = New_Run();
  run->model.n_streaks = 1;
  run->model.pattern_format = "FREE";
  run->model.streak_file = {(s.dir / "missing.dat").string()};
  run->model.l0_streak.assign(1, 0.0f);
  run->model.l1_streak.assign(1, 0.0f);
  run->model.dl_streak.assign(1, 0.0);
  std::ostringstream out;
  run->console = &out;
  EXPECT_THROW(JOIN_STREAK_PATTERNS(*run), Stravel_Stop);
}

TEST(Streaks, NamesTheProfileFileOfEachStreak) {
  EXPECT_EQ(Streak_File_Suffix(1, 0, 2), "_1_0_2");
  EXPECT_EQ(Streak_File_Suffix(1, 0, 10), "_1_0_10");
  // h or k outside 0 to 9 keep all their digits instead of an asterisk.
  EXPECT_EQ(Streak_File_Suffix(-1, 12, 3), "_-1_12_3");
}

/// A run whose measured pattern has n points and whose background patterns are `files`.
std::unique_ptr<Stravel_Run_Type> Background_Run(int n, const std::vector<std::pair<std::string, std::string>>& files) {
  auto run = New_Run();
  Stacking_Model_Type& m = run->model;
  m.n_bgr_patt = static_cast<int32_t>(files.size());
  for (size_t k = 0; k < files.size(); ++k) {
    // The name arrays count from 1, the vector from 0. An empty hkl name stands for a pattern
    // without a reflection list.
    m.bgr_patt_file(static_cast<int32_t>(k + 1)) = files[k].first;
    m.bgr_patt_hkl(static_cast<int32_t>(k + 1)) = files[k].second;
  }
  m.bgr_patt_points = n;
  m.bgr_patt_y.assign(static_cast<size_t>(n) * files.size(), 0.0f);
  return run;
}

// Three header lines come before the reflections; the last number of a row is the position
// expected back in bgr_hkl_pos.
const char* Hkl_Text = "header 1\nheader 2\nheader 3\n 1 0 0 6 12.5 20.25\n 1 1 0 12 3.5 28.75\n";

TEST(BackgroundPatterns, ReadsPatternsAndTheHklFileOfOnlyOne) {
  Scratch s;
  std::string values = "10 0.1 11\n";
  // Eleven values, eight to a line, make the reader carry on over a line end. Their number fits
  // the header: from 10 to 11 in steps of 0.1.
  for (int i = 1; i <= 11; ++i) values += std::to_string(i) + (i % 8 == 0 ? "\n" : " ");
  const std::string p = s.Write("p.dat", values), h = s.Write("p.hkl", Hkl_Text);
  auto run = Background_Run(11, {{p, ""}, {p, h}, {p, ""}});
  std::ostringstream out;
  run->console = &out;
  READ_BACKGROUND_PATTERNS(*run);
  const Stacking_Model_Type& m = run->model;
  EXPECT_EQ(m.bgr_hkl_rows, 2);
  EXPECT_EQ(m.bgr_nhkl, (std::vector<int32_t>{0, 2, 0}));
  // Each pattern takes bgr_hkl_rows places, so the second pattern starts at index 2 and its second
  // reflection, 1 1 0, is at 2 + 1.
  EXPECT_EQ(m.bgr_hkl[2 + 1][1], 1);
  EXPECT_FLOAT_EQ(m.bgr_hkl_pos[2 + 1], 28.75f);
  EXPECT_FLOAT_EQ(run->model.Bgr_Patt_Y(11, 3), 11.0f);
}

TEST(BackgroundPatterns, TakesNoReflectionFromAHeaderOnlyFileAndWarnsOfTrailingBlankLines) {
  Scratch s;
  const std::string p = s.Write("p.dat", "0 1 2\n5 6 7\n");
  // The added text leaves one empty line and one of spaces after the two reflections; they bring a
  // warning but don't raise the count.
  const std::string h0 = s.Write("h0.hkl", "a\nb\nc\n"), h1 = s.Write("h1.hkl", std::string(Hkl_Text) + "\n   \n");
  auto run = Background_Run(3, {{p, h0}, {p, h1}});
  std::ostringstream out;
  run->console = &out;
  READ_BACKGROUND_PATTERNS(*run);
  EXPECT_EQ(run->model.bgr_nhkl, (std::vector<int32_t>{0, 2}));
  EXPECT_NE(out.str().find("blank lines at the end of"), std::string::npos);
}

TEST(BackgroundPatterns, RefusesMissingShortAndMalformedFilesNamingThem) {
  Scratch s;
  const std::string good = s.Write("good.dat", "0 1 2\n5 6 7\n");
  const std::string shorter = s.Write("short.dat", "0 1 2\n5 6\n");
  const std::string word = s.Write("word.dat", "0 1 2\n5 x 7\n");
  const std::string bad_hkl = s.Write("bad.hkl", "a\nb\nc\n1 0 0 6 12.5 20\n1 1 zero 12 3.5 28\n");
  // A decimal comma read as two numbers, a NUL byte cutting one.
  const std::string comma = s.Write("comma.dat", "0 1 2\n5 6,5 7\n");
  // The length 15 is given because a plain C string would end at the NUL. The octal escape takes
  // three digits, so the 5 after it is a character of its own.
  const std::string nul = s.Write("nul.dat", std::string("0 1 2\n5 6.\0005 7\n", 15));
  const std::string comma_hkl = s.Write("comma.hkl", "a\nb\nc\n1 0 0 6 12,5 20\n");
  struct Case {
    std::string pattern, hkl, message;
  };
  const Case cases[] = {
      {(s.dir / "none.dat").string(), "", "none.dat: the file doesn't exist"},
      {shorter, "", "short.dat: it holds 2 intensities for the 3 points"},
      {word, "", "word.dat, line 2: x is not a number"},
      {comma, "", "comma.dat, line 2: the number 6,5 at column 3 is written with a decimal comma"},
      {nul, "", "nul.dat, line 2: it holds a NUL byte at column 5"},
      {good, comma_hkl, "comma.hkl, line 4: the number 12,5 at column 9 is written with a decimal comma"},
      {good, bad_hkl, "bad.hkl, line 5"},
      {good, (s.dir / "none.hkl").string(), "none.hkl: the file doesn't exist"},
  };
  for (const Case& c : cases) {
    // A new run for each case keeps a stopped read from leaving state for the next.
    auto run = Background_Run(3, {{c.pattern, c.hkl}});
    std::ostringstream out;
    run->console = &out;
    try {
      READ_BACKGROUND_PATTERNS(*run);
      // Reached only when the read returns without a stop; the failure is recorded and the
      // remaining cases still run.
      ADD_FAILURE() << "no stop for " << c.message;
    } catch (const Stravel_Stop& stop) {
      EXPECT_NE(std::string(stop.what()).find(c.message), std::string::npos) << stop.what();
    }
  }
}

}  // namespace
}  // namespace stravel
