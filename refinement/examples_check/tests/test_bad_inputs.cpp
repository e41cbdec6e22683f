// Runs ks2k on variants of the bundled examples as a user might make them by mistake: each
// bad input ends with the expected exit status and a message that names what is wrong, and a
// refused run leaves the control file byte for byte as it was; each neighbour that must still
// run runs, and a control file that a run rewrote reads back in the next run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "listing_values.hpp"

namespace {

namespace fs = std::filesystem;
using examples_test::Read;

/// A copy of an example in a folder of its own, with the edits of a case.
class Job_Folder {
 public:
  Job_Folder(const fs::path& dir, const std::string& example, std::string job) : dir_(dir), job_(std::move(job)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(fs::path(KS_EXAMPLES_DIR) / example))
      fs::copy_file(e.path(), dir_ / e.path().filename());
    // Few cycles: the runs that must go on need not converge.
    Replace(job_ + ".pcr", "\n 20  0.10", "\n  3  0.10", false);
  }
  const fs::path& Dir() const { return dir_; }
  const std::string& Job() const { return job_; }
  std::string Text(const std::string& file) const { return Read(dir_ / file); }
  void Write(const std::string& file, const std::string& text) const {
    std::ofstream(dir_ / file, std::ios::binary) << text;
  }
  /// Replaces the first `from` of the file by `to`; the case fails when there is none.
  void Replace(const std::string& file, const std::string& from, const std::string& to, bool needed = true) const {
    std::string t = Text(file);
    const auto at = t.find(from);
    if (at == std::string::npos) {
      if (needed) ADD_FAILURE() << file << " holds no '" << from << "'";
      return;
    }
    Write(file, t.replace(at, from.size(), to));
  }
  /// Replaces line n (from 1) of the file.
  void Set_Line(const std::string& file, std::size_t n, const std::string& line) const {
    auto lines = Lines(file);
    ASSERT_LT(n - 1, lines.size());
    lines[n - 1] = line;
    Write_Lines(file, lines);
  }
  /// Keeps the first `bytes` bytes of the file.
  void Cut(const std::string& file, std::size_t bytes) const { Write(file, Text(file).substr(0, bytes)); }
  std::vector<std::string> Lines(const std::string& file) const {
    std::vector<std::string> lines;
    std::stringstream in(Text(file));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  void Write_Lines(const std::string& file, const std::vector<std::string>& lines) const {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    Write(file, t);
  }
  /// Runs the program on the job; its exit status, the screen output in job.log.
  int Run() const {
    const std::string cmd = "cd '" + dir_.string() + "' && '" KS2K_EXE "' " + job_ + " > " + job_ + ".log 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Log() const { return Text(job_ + ".log"); }

 private:
  fs::path dir_;
  std::string job_;
};

struct Bad_Input {
  const char* name;
  const char* example;  ///< folder of examples/
  const char* job;
  std::function<void(const Job_Folder&)> change;
  int status;           ///< expected exit status
  const char* message;  ///< the message, as it begins, expected on the screen
  const char* where;    ///< the place it names (the file and the line), or nullptr
};

void PrintTo(const Bad_Input& c, std::ostream* os) { *os << c.name; }

const char* const Pb = "pbso4_xray";
const char* const Al = "corundum_silicon_neutron";
const char* const Sp = "spinel_tof_neutron";
const char* const Py = "pyrite_single_crystal_neutron";

/// The spinel pattern in the free layout: the range heading, then the counts.
void Spinel_Free_Layout(const Job_Folder& f, const std::string& heading) {
  std::string counts;
  int n = 0;
  for (const auto& l : f.Lines("spinel.dat")) {
    std::stringstream in(l);
    double x = 0, y = 0;
    if (l.empty() || !(in >> x >> y)) continue;
    counts += std::to_string(static_cast<long>(y)) + (++n % 10 == 0 ? "\n" : " ");
  }
  f.Write("spinel.dat", heading + "\n" + counts + "\n");
  f.Replace("spinel.pcr", "   0   0   1   0   1   0   0   0   0   3  10", "   0   0   1   0   1   0   0   0   0   3   0");
}

/// The example pbso4 under the job name `job`: its control and data files renamed.
void Rename_Pbso4(const Job_Folder& f, const std::string& job) {
  for (const char* ext : {".pcr", ".dat"}) fs::rename(f.Dir() / ("pbso4" + std::string(ext)), f.Dir() / (job + ext));
  f.Replace(job + ".pcr", "\n 20  0.10", "\n  3  0.10", false);
}

/// Job names of 250 characters, whose viewer file (the job, the phase number, ".vtl") has
/// the 255 a name may have, and of 251.
const std::string& Job_Of_250() {
  static const std::string job(250, 'j');
  return job;
}
const std::string& Job_Of_251() {
  static const std::string job(251, 'j');
  return job;
}

const std::vector<Bad_Input>& Bad_Input_Cases() {
  static const std::vector<Bad_Input> cases = {
      // A job whose files the run would write after the control file could not all be
      // named: refused before anything is written.
      {"job_name_251", Pb, Job_Of_251().c_str(), [](const Job_Folder& f) { Rename_Pbso4(f, f.Job()); }, 1,
       "The name of the file ", "that the run would write has 256 characters, more than the 255"},
      {"job_name_250", Pb, Job_Of_250().c_str(), [](const Job_Folder& f) { Rename_Pbso4(f, f.Job()); }, 0, nullptr,
       nullptr},
      // Values beyond their fields of the control file: the run goes on, and the file it
      // writes reads back (checked below for every case of status 0).
      {"cycles_1000", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "\n  3  0.10", "\n1000  0.10"); }, 0,
       nullptr, nullptr},
      {"cycles_999", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "\n  3  0.10", "\n999  0.10"); }, 0, nullptr,
       nullptr},
      {"background_1e8", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "    384.0000 ", "    1.0E8 "); }, 0,
       nullptr, nullptr},
      {"bkpos_1e6", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "  65.000 20.0000", "  1.0E6 20.0000"); },
       0, nullptr, nullptr},
      {"wdt_1000", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "  65.000 20.0000", "  65.000 1000.0"); },
       0, nullptr, nullptr},
      // The refined-parameter count: within the limit and equal to the codes, or 0.
      {"count_2e9", Pb, "pbso4",
       [](const Job_Folder& f) { f.Replace("pbso4.pcr", "      30    !Number", "2000000000    !Number"); }, 1,
       "The number of refined parameters, 2000000000, must be 0 to the maximum number of parameters, 800",
       "line:     14"},
      {"count_5000000", Pb, "pbso4",
       [](const Job_Folder& f) { f.Replace("pbso4.pcr", "      30    !Number", " 5000000    !Number"); }, 1,
       "The number of refined parameters, 5000000, must be 0 to", "line:     14"},
      {"count_5", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "      30    !Number", "       5    !Number"); },
       1, "The number of refined parameters, 5, differs from the highest parameter number of the codes, 30", "line:     14"},
      {"count_40", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "      30    !Number", "      40    !Number"); },
       1, "The number of refined parameters, 40, differs from the highest parameter number of the codes, 30", "line:     14"},
      {"count_-7", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "      30    !Number", "      -7    !Number"); },
       1, "The number of refined parameters, -7, must be 0 to", "line:     14"},
      {"count_0", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "      30    !Number", "       0    !Number"); },
       0, "Warning: the number of refined parameters is 0 (line 14): no parameter is refined", nullptr},
      // Codes past the last parameter.
      {"code_9991", Pb, "pbso4",
       [](const Job_Folder& f) { f.Replace("pbso4.pcr", "                 61.00     0.00    71.00", "               9991.00     0.00    71.00"); },
       1, "Error in a code:      9991.00 (field 1)", "line:     32"},
      {"code_1e12", Pb, "pbso4",
       [](const Job_Folder& f) { f.Replace("pbso4.pcr", "                 61.00     0.00    71.00", "                 1e12     0.00    71.00"); },
       1, "Error in a code:   1.0000E+12 (field 1)", "line:     32"},
      // Profile functions.
      {"phase_npr_99", Pb, "pbso4",
       [](const Job_Folder& f) { f.Replace("pbso4.pcr", "1213.040    0   5   0", "1213.040    0  99   0"); }, 1,
       "Illegal profile function request: Npr 99 of phase  1", "line:     27"},
      {"pattern_npr_99", Pb, "pbso4", [](const Job_Folder& f) { f.Replace("pbso4.pcr", "\n   0   5   1   0", "\n   0  99   1   0"); },
       0, "Warning: the profile function (Npr) 99 of pattern  1 is not known; phase  1 uses its own, 5", nullptr},
      {"tof_npr_99", Sp, "spinel", [](const Job_Folder& f) { f.Replace("spinel.pcr", "\n  -1   9   1", "\n  -1  99   1"); }, 0,
       "Warning: the profile function (Npr) 99 of pattern  1 has no time-of-flight form; 9 is used", nullptr},
      // The points of a pattern: numbers, in increasing order, times of flight above 0.
      {"free_nan", Al, "al2o3_si", [](const Job_Folder& f) { f.Set_Line("al2o3_si.dat", 10, "     NaN     328     321     348     292     334     316     306     344     347"); }, 1,
       "The intensity of point 71 (field 1) is not a number", "al2o3_si.dat, at line 10"},
      {"free_1e300", Al, "al2o3_si", [](const Job_Folder& f) { f.Set_Line("al2o3_si.dat", 10, "   1e300     328     321     348     292     334     316     306     344     347"); }, 1,
       "The intensity of point 71 (field 1) is not a number or beyond the range of a real", "al2o3_si.dat, at line 10"},
      {"free_cut", Al, "al2o3_si", [](const Job_Folder& f) { f.Cut("al2o3_si.dat", 19000); }, 1,
       "The file ends after 2323 of the 2401 intensities of its range", "al2o3_si.dat, at line 235"},
      {"xy_swapped", Pb, "pbso4",
       [](const Job_Folder& f) {
         auto l = f.Lines("pbso4.dat");
         std::swap(l[99], l[100]);
         f.Write_Lines("pbso4.dat", l);
       },
       1, "The 2theta of this point, 13.7200, is not above that of the point before, 13.7600", "pbso4.dat, at line 101"},
      {"xy_reversed", Pb, "pbso4",
       [](const Job_Folder& f) {
         auto l = f.Lines("pbso4.dat");
         std::reverse(l.begin() + 6, l.end());
         f.Write_Lines("pbso4.dat", l);
       },
       1, "The 2theta of this point, 119.960, is not above that of the point before, 120.000", "pbso4.dat, at line 8"},
      {"xy_cut_in_a_number", Pb, "pbso4", [](const Job_Folder& f) { f.Cut("pbso4.dat", 30000); }, 1,
       "The file ends inside this line: its sigma (field 3) is missing", "pbso4.dat, at line 910"},
      {"xy_without_last_line_end", Pb, "pbso4",
       [](const Job_Folder& f) {
         const std::string t = f.Text("pbso4.dat");
         f.Write("pbso4.dat", t.substr(0, t.size() - 1));
       },
       0, nullptr, nullptr},
      // Intensities that the sums of the fit cannot hold are refused at their line: a square
      // beyond the range of a real, and a point that would leave all others below the
      // rounding of the sums.
      {"xy_intensity_1e20", Pb, "pbso4",
       [](const Job_Folder& f) { f.Replace("pbso4.dat", "   21.7200       430.0    20.736", "   21.7200      1.0E20    20.736"); },
       1, "The intensity of this point, 0.100000E+21, is beyond +-0.920000E+19", "pbso4.dat, at line 300"},
      {"xy_intensity_1e10", Pb, "pbso4",
       [](const Job_Folder& f) { f.Replace("pbso4.dat", "   21.7200       430.0    20.736", "   21.7200      1.0E10    20.736"); },
       1, "The intensity of this point, 0.100000E+11, is beyond what the sums of the fit can hold", "pbso4.dat, at line 300"},
      {"xy_sigma_0", Pb, "pbso4",
       [](const Job_Folder& f) {
         f.Replace("pbso4.dat", "   10.0400       450.0    21.213", "   10.0400       450.0     0.000");
         f.Replace("pbso4.dat", "   10.0800       448.0    21.166", "   10.0800       448.0   -21.166");
       },
       0, "Warning: data file pbso4.dat, line 8: sigma 0.00000 is not above 0; the point gets the variance 1.00000", nullptr},
      {"tof_point_at_0", Sp, "spinel", [](const Job_Folder& f) { f.Replace("spinel.dat", "\n   4000.00 ", "\n      0.00 "); },
       1, "The time of flight of this point, 0.00000, is not above 0", "spinel.dat, at line 7"},
      {"tof_range_reversed", Sp, "spinel", [](const Job_Folder& f) { Spinel_Free_Layout(f, "19800.0 -4.0 4000.0"); }, 1,
       "The range runs from", "spinel.dat, at line 1"},
      {"tof_step_0", Sp, "spinel", [](const Job_Folder& f) { Spinel_Free_Layout(f, "4000.0 0.0 19800.0"); }, 1,
       "its step must be above 0 and its end not below its start", "spinel.dat, at line 1"},
      {"tof_negative_times", Sp, "spinel", [](const Job_Folder& f) { Spinel_Free_Layout(f, "-4000.0 4.0 11800.0"); }, 1,
       "The time of flight of this point, -4000.00, is not above 0", "spinel.dat, point 1"},
      {"tof_free_layout", Sp, "spinel", [](const Job_Folder& f) { Spinel_Free_Layout(f, "4000.0 4.0 19800.0"); }, 0, nullptr,
       nullptr},
      {"tof_calculation_reversed", Sp, "spinel",
       [](const Job_Folder& f) {
         f.Replace("spinel.pcr", "\n  -1   9   1", "\n  -3   9   1");
         f.Replace("spinel.pcr", "   4000.0000   4.000000  19800.0000", "  19800.0000   4.000000   4000.0000");
       },
       1, "The calculated pattern  1 needs a positive step and Thmax above Thmin", nullptr},
      // A pattern with more reflections than the dimension file allows: the message names
      // the limit, its value and the line of the file that raises it.
      {"reflections_beyond_maxreflx", Pb, "pbso4",
       [](const Job_Folder& f) {
         f.Write("kestrane.dim",
                 "MaxPOINT  = 70000     ! Maximum number of data points per pattern\n"
                 "MaxREFLX  = 300       ! Maximum number of reflections\n"
                 "MaxPARAM  = 800       ! Maximum number of free parameters\n"
                 "MaxOVERL  = 2024      ! Maximum number of reflections contributing to a point\n");
       },
       1, " Too many reflections     300\n => The limit is MaxREFLX = 300 (reflections of one pattern): raise it on line 2 of "
          "the dimension file kestrane.dim",
       nullptr},
      // A pattern whose points and reflections together pass the point limit: the message
      // names the counts, the limit and the line of the file that raises it.
      {"points_beyond_maxpoint", Pb, "pbso4",
       [](const Job_Folder& f) {
         f.Write("kestrane.dim",
                 "MaxPOINT  = 2800      ! Maximum number of data points per pattern\n"
                 "MaxREFLX  = 20000     ! Maximum number of reflections\n"
                 "MaxPARAM  = 800       ! Maximum number of free parameters\n"
                 "MaxOVERL  = 2024      ! Maximum number of reflections contributing to a point\n");
       },
       1, " Too many reflections or too many points: pattern 1 has 2751 points and 578 reflections, 3329 together, and "
          "they must stay below MaxPOINT = 2800\n => The limit is MaxPOINT = 2800 (points of one pattern): raise it on "
          "line 1 of the dimension file kestrane.dim",
       nullptr},
      // Integrated intensities.
      {"int_nan", Py, "pyrite", [](const Job_Folder& f) { f.Replace("pyrite.int", "     138.622", "         NaN"); }, 1,
       "The F^2 of this reflection is not a number", "pyrite.int, at line 4"},
      {"int_cut", Py, "pyrite",
       [](const Job_Folder& f) {
         const std::string t = f.Text("pyrite.int");
         f.Write("pyrite.int", t.substr(0, t.size() - 12));
       },
       1, "The integrated intensity file ends inside this reflection line", "pyrite.int, at line 82"},
      {"int_lambda_0", Py, "pyrite", [](const Job_Folder& f) { f.Replace("pyrite.int", "  0.8400   0   0", "  0.0000   0   0"); }, 1,
       "The wavelength (Lambda, field 1) of the integrated intensity file is not above 0", "pyrite.int, at line 3"},
      {"int_sigma_0", Py, "pyrite",
       [](const Job_Folder& f) {
         f.Replace("pyrite.int", "     138.622       3.860", "     138.622       0.000");
         f.Replace("pyrite.int", "     290.563       6.515", "     290.563      -6.515");
       },
       0, "Warning: pyrite.int, line 4: the sigma 0.0000 of reflection (1 1 1) is below 1e-8; it is taken as 2.0000", nullptr},
  };
  return cases;
}

class Bad_Inputs : public ::testing::TestWithParam<Bad_Input> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ks_bad_input_" + std::to_string(::getpid()) + "_" + GetParam().name);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_P(Bad_Inputs, EndWithTheirStatusAndMessageAndKeepTheControlFile) {
  const Bad_Input& c = GetParam();
  const Job_Folder f(root_ / "run", c.example, c.job);
  c.change(f);
  const std::string pcr = f.Job() + ".pcr";
  const std::string before = f.Text(pcr);
  const int status = f.Run();
  const std::string log = f.Log();
  ASSERT_EQ(status, c.status) << log;
  if (c.message) {
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
  if (c.where) {
    EXPECT_NE(log.find(c.where), std::string::npos) << log;
  }
  if (status != 0) {
    EXPECT_EQ(f.Text(pcr), before) << "a refused run changed " << pcr;
    return;
  }
  // The control file that the run wrote reads back and runs again.
  const std::string written = f.Text(pcr);
  EXPECT_NE(written, before);
  EXPECT_EQ(written.find("***"), std::string::npos) << written;
  EXPECT_EQ(f.Run(), 0) << f.Log();
}

INSTANTIATE_TEST_SUITE_P(Cases, Bad_Inputs, ::testing::ValuesIn(Bad_Input_Cases()),
                         [](const ::testing::TestParamInfo<Bad_Input>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = 'm';
                           return n;
                         });

}  // namespace
