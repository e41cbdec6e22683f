// Reading a pattern file of 100,000 points through the one-call reader (Read_Pattern_File):
// an XRDML file (mode "PANALYTICAL") and an XY-sigma file (mode "XYSIGMA"). The floor of
// each is reading the same bytes from the file and converting the same numbers with
// std::from_chars, in this program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/patterns/diffraction_patterns.hpp"

namespace {

constexpr int Points = 100000;

std::string Folder() {
  // The process number in the name keeps two runs at the same time from writing over each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("orvl_bench_pattern_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The base cycles through whole numbers from 1000 to 2999, and the first 4 points of each 997 gain
// 50000. Point 0 gives 51000 and point 10 gives 1370.
float Counts(int i) { return static_cast<float>(1000 + (i * 37) % 2000 + (i % 997 < 4 ? 50000 : 0)); }

const std::string& Xrdml_File() {
  // The static is initialised on the first call only, so the file is written once and later calls
  // just return the path. The stream closes when the lambda returns, so the data is flushed before
  // a reader opens the file.
  static const std::string path = [] {
    const std::string p = Folder() + "/scan.xrdml";
    std::ofstream f(p);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements>\n<xrdMeasurement measurementType=\"Scan\">\n"
         "<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
         "<kBeta unit=\"Angstrom\">1.3922500</kBeta>\n<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
         "<scan>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>5.0000</startPosition>\n"
         "<endPosition>104.9990</endPosition>\n</positions>\n<intensities unit=\"counts\">";
    // The largest count, below 53000, has five digits; the stream's default of six significant
    // digits therefore writes each one in full, without an exponent.
    for (int i = 0; i < Points; ++i) f << (i ? " " : "") << Counts(i);
    f << "</intensities>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
    return p;
  }();
  return path;
}

const std::string& Xy_File() {
  static const std::string path = [] {
    const std::string p = Folder() + "/scan.xys";
    std::ofstream f(p);
    f << "Simulated scan of 100000 points\n! x y sigma\n";
    char line[64];
    for (int i = 0; i < Points; ++i) {
      const float c = Counts(i);
      // Sigma is the square root of the count, so 1000 gives 31.623. A line takes 35 characters,
      // well within the buffer.
      std::snprintf(line, sizeof line, "%10.4f %12.2f %10.3f\n", 5.0 + 0.001 * i, c, std::sqrt(c));
      f << line;
    }
    return p;
  }();
  return path;
}

std::string Bytes_Of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

/// Converts every blank-separated number of `text` from `from` with std::from_chars.
std::size_t Convert_All(const std::string& text, std::size_t from, std::vector<float>& out) {
  // Clearing keeps the capacity, so the space reserved by the caller serves each pass without a
  // new allocation.
  out.clear();
  const char* p = text.data() + from;
  const char* end = text.data() + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    float v = 0.0f;
    // std::from_chars does not skip leading blanks, hence the loop above. It stops at the first
    // character that is not part of the number: "2963</intensities>" yields 2963, and the tag is
    // then dropped as a word on the next turn.
    const auto r = std::from_chars(p, end, v);
    // On failure p has not moved. It stands on a character that is not blank, so the skip below
    // advances at least one step and the outer loop cannot hang.
    if (r.ec != std::errc()) {
      while (p < end && *p != ' ' && *p != '\n') ++p;  // a tag or a word
      continue;
    }
    out.push_back(v);
    p = r.ptr;
  }
  return out.size();
}

void Read_Through(benchmark::State& state, const std::string& path, const char* mode) {
  for (auto _ : state) {
    // A new pattern for each pass means that its storage is allocated within the measured time.
    orvl::Diffraction_Pattern_Type pat;
    orvl::Read_Pattern_File(path, pat, mode);
    // A failed or short read ends the benchmark with an error, so it cannot pass for a fast one.
    if (orvl::Patterns_Error() || pat.npts != Points) state.SkipWithError("pattern not read");
    benchmark::DoNotOptimize(pat.y.data());
  }
  state.SetItemsProcessed(state.iterations() * Points);
}

void Floor(benchmark::State& state, const std::string& path, std::size_t data_from) {
  std::vector<float> values;
  // An XY-sigma line holds three numbers, so the larger of the two files gives 300000 values.
  values.reserve(3 * Points + 16);
  for (auto _ : state) {
    const std::string bytes = Bytes_Of(path);
    benchmark::DoNotOptimize(Convert_All(bytes, data_from, values));
  }
  state.SetItemsProcessed(state.iterations() * Points);
}

void BM_Read_Xrdml(benchmark::State& state) { Read_Through(state, Xrdml_File(), "PANALYTICAL"); }
void BM_Read_Xrdml_Floor(benchmark::State& state) {
  const std::string bytes = Bytes_Of(Xrdml_File());
  // The search is done once, before timing. Starting at the tag leaves the wavelengths and the
  // scan limits of the header unconverted.
  Floor(state, Xrdml_File(), bytes.find("<intensities"));
}
void BM_Read_Xy(benchmark::State& state) { Read_Through(state, Xy_File(), "XYSIGMA"); }
void BM_Read_Xy_Floor(benchmark::State& state) {
  const std::string bytes = Bytes_Of(Xy_File());
  // The offset is that of the "!" line, one past the line break. This leaves out the title, whose
  // 100000 would otherwise be converted as a data value.
  Floor(state, Xy_File(), bytes.find("\n!") + 1);
}

BENCHMARK(BM_Read_Xrdml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Xrdml_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Xy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Xy_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
