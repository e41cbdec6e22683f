// Reading CIF files as structures: the library's reader side by side with gemmi's
// C++ reader on the same files (Debian's libavogadro-data, some 500 minerals, elements
// and zeolites; the small fixtures of the formats tests when it is absent). Each
// iteration reads every file from disk into a cell, a space group and the atom sites
// (once more with nothing kept from an earlier iteration, and once more in a new process
// of this program, where nothing is known yet: the first build of every group, the first
// derivation of its Wyckoff positions; with the start of an empty process as the floor):
// ours with Readn_Set_Crystal_Structure, gemmi with cif::read_file,
// make_small_structure_from_block and the operations of the group it finds.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"

#ifdef ORVL_HAVE_GEMMI
#include <gemmi/cif.hpp>
#include <gemmi/smcif.hpp>
#endif

namespace {

const std::vector<std::string>& CIF_Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> list;
    std::error_code ec;
    for (const char* dir : {"/usr/share/avogadro2/crystals", ORVL_SOURCE_DIR "/library/formats/tests/data/cif_cases"}) {
      if (!std::filesystem::is_directory(dir, ec)) continue;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
        if (entry.path().extension() == ".cif") list.push_back(entry.path().string());
      if (!list.empty()) break;
    }
    std::sort(list.begin(), list.end());
    return list;
  }();
  return files;
}

/// Every file read with the library's reader; the count of sites and operators read.
int64_t Read_Every_File(const std::vector<std::string>& files) {
  int64_t sites = 0;
  for (const std::string& file : files) {
    orvl::Cell_Type cell;
    orvl::Space_Group_Type group;
    orvl::Atom_Site_List_Type atoms;
    orvl::Readn_Set_Crystal_Structure(file, cell, group, atoms, "CIF");
    sites += atoms.Atom_Count + group.Multiplicity;
  }
  return sites;
}

void BM_Ours_Read_CIF_Files(benchmark::State& state) {
  const auto& files = CIF_Files();
  int64_t sites = 0;
  for (auto _ : state) sites += Read_Every_File(files);
  benchmark::DoNotOptimize(sites);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_Ours_Read_CIF_Files)->Unit(benchmark::kMillisecond);

// The same with nothing kept from an earlier iteration (the groups and site
// multiplicities the readers keep, forgotten before each): every file read once, as a
// program reads a set of files, the groups of one file serving the next ones only.
void BM_Ours_Read_CIF_Files_Once(benchmark::State& state) {
  const auto& files = CIF_Files();
  int64_t sites = 0;
  for (auto _ : state) {
    state.PauseTiming();
    orvl::formats_internal::Forget_Kept_Groups();
    state.ResumeTiming();
    sites += Read_Every_File(files);
  }
  benchmark::DoNotOptimize(sites);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_Ours_Read_CIF_Files_Once)->Unit(benchmark::kMillisecond);

// The same with the lines of every file held in memory: the reader without the file input.
void BM_Ours_Read_CIF_Lines(benchmark::State& state) {
  const auto& files = CIF_Files();
  std::vector<orvl::File_Lines_Type> held(files.size());
  for (std::size_t k = 0; k < files.size(); ++k) orvl::Load_File_Lines(files[k], held[k]);
  int64_t sites = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < files.size(); ++k) {
      orvl::Cell_Type cell;
      orvl::Space_Group_Type group;
      orvl::Atom_Site_List_Type atoms;
      orvl::Readn_Set_Crystal_Structure(files[k], cell, group, atoms, "CIF", std::nullopt, nullptr, &held[k]);
      sites += atoms.Atom_Count + group.Multiplicity;
    }
  }
  benchmark::DoNotOptimize(sites);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_Ours_Read_CIF_Lines)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_GEMMI
/// Every file read with gemmi; the count of sites and operators read.
int64_t Gemmi_Read_Every_File(const std::vector<std::string>& files) {
  int64_t sites = 0;
  for (const std::string& file : files) {
    try {
      const gemmi::cif::Document doc = gemmi::cif::read_file(file);
      const gemmi::SmallStructure st = gemmi::make_small_structure_from_block(doc.blocks.at(0));
      sites += static_cast<int64_t>(st.sites.size());
      if (const gemmi::SpaceGroup* sg = st.find_spacegroup()) sites += sg->operations().order();
    } catch (const std::exception&) {
      // A file gemmi refuses counts as read.
    }
  }
  return sites;
}

void BM_Gemmi_Read_CIF_Files(benchmark::State& state) {
  const auto& files = CIF_Files();
  int64_t sites = 0;
  for (auto _ : state) sites += Gemmi_Read_Every_File(files);
  benchmark::DoNotOptimize(sites);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_Gemmi_Read_CIF_Files)->Unit(benchmark::kMillisecond);
#endif

// A pass in a new process of this program: the reader as a program meets a set of files,
// with nothing built yet. The child reads the files once and ends; the empty child is the
// cost of starting a process, the floor of the other two.
constexpr std::string_view Child_Flag = "--read-files-once=";

void Run_Child(benchmark::State& state, const char* what) {
  const std::string flag = std::string(Child_Flag) + what;
  char* const args[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(flag.c_str()), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) {
      state.SkipWithError("the child process could not be started");
      return;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the child process failed");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(CIF_Files().size()));
}

void BM_Empty_New_Process(benchmark::State& state) { Run_Child(state, "none"); }
BENCHMARK(BM_Empty_New_Process)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Ours_Read_CIF_Files_New_Process(benchmark::State& state) { Run_Child(state, "ours"); }
BENCHMARK(BM_Ours_Read_CIF_Files_New_Process)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ORVL_HAVE_GEMMI
void BM_Gemmi_Read_CIF_Files_New_Process(benchmark::State& state) { Run_Child(state, "gemmi"); }
BENCHMARK(BM_Gemmi_Read_CIF_Files_New_Process)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv) {
  // A child of the new-process cases: one pass, and the exit status says it ran.
  if (argc == 2 && std::string_view(argv[1]).starts_with(Child_Flag)) {
    const std::string_view what = std::string_view(argv[1]).substr(Child_Flag.size());
    if (what == "none") return 0;
    if (what == "ours") return Read_Every_File(CIF_Files()) >= 0 ? 0 : 1;
#ifdef ORVL_HAVE_GEMMI
    if (what == "gemmi") return Gemmi_Read_Every_File(CIF_Files()) >= 0 ? 0 : 1;
#endif
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
