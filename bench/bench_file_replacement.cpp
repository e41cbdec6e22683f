// Replacing a file of 4 KiB whole through the one writer of the suite, unsynced as the
// listings and streams are, at a name in the working folder, at a path eight folders deep
// and through a link to a file at the end of such a path (each component of which the writer
// looks at once). The floor of each is the least a replacement costs at the same path, in
// this program: a temporary made with mkstemp beside the file, written, and renamed over it,
// with no look at what lies on the way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/text/file_replacement.hpp"

namespace {

namespace fs = std::filesystem;

const std::string Text(4096, 'x');

/// The bench's folder, with "d1/.../d8/deep.out" and a link "linked.out" to that file.
const fs::path& Folder() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("orvl_bench_file_replacement_" + std::to_string(::getpid()));
    fs::create_directories(d / "d1/d2/d3/d4/d5/d6/d7/d8");
    std::ofstream(d / "d1/d2/d3/d4/d5/d6/d7/d8/deep.out") << "old\n";
    fs::create_symlink(d / "d1/d2/d3/d4/d5/d6/d7/d8/deep.out", d / "linked.out");
    std::ofstream(d / "plain.out") << "old\n";
    return d;
  }();
  return dir;
}

const char* Path_Of(int which) {
  static const std::string plain = (Folder() / "plain.out").string(),
                           deep = (Folder() / "d1/d2/d3/d4/d5/d6/d7/d8/deep.out").string(),
                           linked = (Folder() / "linked.out").string();
  return which == 0 ? plain.c_str() : which == 1 ? deep.c_str() : linked.c_str();
}

void BM_File_Replacement(benchmark::State& state) {
  const std::string path = Path_Of(static_cast<int>(state.range(0)));
  std::string error;
  for (auto _ : state) {
    orvl::File_Replacement_Type r;
    bool ok = orvl::Begin_File_Replacement(path, r, error);
    r.Sync = false;
    ok = ok && orvl::Write_Replacement(r, Text, error) && orvl::Finish_File_Replacement(r, error);
    if (!ok) state.SkipWithError(error.c_str());
  }
}

/// The floor: mkstemp beside the file the path ends at, write, rename.
void BM_Floor_Mkstemp_Rename(benchmark::State& state) {
  // The file the path leads to (the link's target for the third).
  const std::string target = fs::canonical(Path_Of(static_cast<int>(state.range(0)))).string();
  for (auto _ : state) {
    std::string name = target + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0 || ::write(fd, Text.data(), Text.size()) != static_cast<ssize_t>(Text.size()) || ::close(fd) != 0 ||
        std::rename(name.c_str(), target.c_str()) != 0)
      state.SkipWithError("the floor's write failed");
  }
}

}  // namespace

// 0: a name in the folder, 1: eight folders deep, 2: through a link to the file eight deep.
BENCHMARK(BM_File_Replacement)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Floor_Mkstemp_Rename)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
