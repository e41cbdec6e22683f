// program_runs.hpp
// What the tests that run ks2k on small fixtures share: a fresh folder for each test's runs
// (kept after a failure, for a look at what the runs left), the run itself, the text of a
// file, and the end of a long text for the message of a failed expectation.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ks_runs {

inline std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The last lines of a listing, for the message of a failed expectation.
inline std::string Tail(const std::string& text) { return text.size() > 1500 ? text.substr(text.size() - 1500) : text; }

/// Runs ks2k in `dir` on `job` and the data file `data`, the screen going to <job>.log; its
/// exit status, -1 when it did not exit.
inline int Run_Ks2k(const std::filesystem::path& dir, const std::string& job, const std::string& data) {
  const std::string cmd = "cd '" + dir.string() + "' && '" KS2K_EXE "' " + job + " " + data + " > " + job + ".log 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The points of a profile file (.prf): abscissa, observed and calculated intensity, in order.
struct Profile_Points {
  std::vector<double> X, Obs, Calc;
};

inline Profile_Points Points_Of(const std::string& prf) {
  std::istringstream in(prf);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  int n = 0;
  std::istringstream(line) >> n >> n;
  while (std::getline(in, line) && line.find("2Theta") == std::string::npos) {
  }
  Profile_Points p;
  for (int i = 0; i < n && std::getline(in, line); ++i) {
    double x = 0.0, yo = 0.0, yc = 0.0;
    std::istringstream(line) >> x >> yo >> yc;
    p.X.push_back(x);
    p.Obs.push_back(yo);
    p.Calc.push_back(yc);
  }
  return p;
}

/// The chi-square of `calc` against the counts `obs` (weights 1 / counts), over the points
/// less the `fitted` parameters; 0 when no point is left.
inline double Chi2(const std::vector<double>& obs, const std::vector<double>& calc, int fitted) {
  double sum = 0.0;
  for (std::size_t i = 0; i < obs.size() && i < calc.size(); ++i)
    sum += (obs[i] - calc[i]) * (obs[i] - calc[i]) / std::max(obs[i], 1.0);
  const auto left = static_cast<double>(obs.size()) - fitted;
  return left > 0.0 ? sum / left : 0.0;
}

/// A fresh folder for the runs of the test that makes it, named by `prefix`, the process and
/// the test; removed at the end unless the test failed.
class Folder {
 public:
  explicit Folder(const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    root_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root_);
  }
  ~Folder() {
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(root_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace ks_runs
