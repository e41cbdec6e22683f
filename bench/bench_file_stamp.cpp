// The stamp of a file with the digest of its bytes, as a run takes it of its control file when
// it opens it and again before it replaces it, for files of 16 KiB (a control file of a few
// phases), 256 KiB (one of many phases and patterns) and 4 MiB. The floor is the least that
// looking at every byte costs in this program: the file opened, read whole by blocks of the
// same size and closed, with nothing done with the bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/text/file_stamp.hpp"

namespace {

namespace fs = std::filesystem;

/// The bench's folder, removed with what it holds when the program ends.
struct Bench_Folder_Type {
  fs::path Dir = fs::temp_directory_path() / ("orvl_bench_file_stamp_" + std::to_string(::getpid()));
  Bench_Folder_Type() { fs::create_directories(Dir); }
  ~Bench_Folder_Type() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

/// The bench's file of `size` bytes, made at the first call for that size.
std::string File_Of(std::int64_t size) {
  static const Bench_Folder_Type folder;
  const fs::path file = folder.Dir / ("file_" + std::to_string(size));
  if (!fs::exists(file)) {
    std::string text;
    for (std::int64_t i = 0; i < size; ++i) text += static_cast<char>(i % 61 == 60 ? '\n' : 'a' + i % 26);
    std::ofstream(file, std::ios::binary) << text;
  }
  return file.string();
}

void BM_Stamp_Of_File(benchmark::State& state) {
  const std::string file = File_Of(state.range(0));
  for (auto _ : state) {
    const orvl::File_Stamp_Type stamp = orvl::Stamp_Of_File(file);
    if (!stamp.Exists) state.SkipWithError("no stamp");
    benchmark::DoNotOptimize(stamp.Digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

/// The floor: open, read every block, close.
void BM_Floor_Read_Whole_File(benchmark::State& state) {
  const std::string file = File_Of(state.range(0));
  std::array<char, 65536> block{};
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) state.SkipWithError("the file cannot be opened");
    ssize_t total = 0;
    for (ssize_t n; (n = ::pread(fd, block.data(), block.size(), total)) > 0;) total += n;
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Stamp_Of_File)->Arg(16 << 10)->Arg(256 << 10)->Arg(4 << 20);
BENCHMARK(BM_Floor_Read_Whole_File)->Arg(16 << 10)->Arg(256 << 10)->Arg(4 << 20);

BENCHMARK_MAIN();
