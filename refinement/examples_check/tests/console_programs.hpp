// console_programs.hpp
// The console programs of the suite as the tests of their outputs and inputs run them: each
// on its example, how it is started there, the file it reads and the files the run writes.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace console_programs {

/// A program, its example, how it is run there and the files the run reads and writes.
struct Program_Type {
  const char* Name;
  const char* Exe;
  const char* Example;
  std::string Arguments;
  std::string Input;  // the standard input, a file of the example, or ""
  std::vector<std::string> Outputs;
  std::vector<std::string> Appended = {};  // the outputs among them that grow from run to run
  std::string Read = "";                    // the file of the example the run reads first, or ""
  std::vector<std::string> Followed = {};   // the listings in place as they grow, from their first text on the disk
};

inline const std::vector<Program_Type>& Programs() {
  static const std::vector<Program_Type> programs{
      {"ks2k", KS2K_EXE, "pbso4_xray", "pbso4", "", {"pbso4.out", "pbso4.sum", "pbso4.prf", "pbso4.pcr"}, {}, "pbso4.pcr",
       {"pbso4.out", "pbso4.sum"}},
      {"fourier", FOURIER_EXE, "fourier", "pyrite", "", {"pyrite.fout", "pyrite.bin", "pyrite.pks", "pyrite.pgrid"}, {},
       "pyrite.inp"},
      {"sorbanel", SORBANEL_EXE, "sorbanel", "nickel calcp", "", {"nickel_pdf.out", "nickel.prf"}, {}, "nickel.qkd"},
      {"tavrin", TAVRIN_EXE, "tavrin", "sns", "", {"sns.out", "sns_sol.qkd"}, {}, "sns.qkd", {"sns.out"}},
      {"denvaro", DENVARO_EXE, "denvaro", "", "p21c.script", {"Denvaro.log", "p21c_unique.hkl"}, {"Denvaro.log"}},
      {"obtaris", OBTARIS_EXE, "obtaris", "-fil run_belsk", "", {"obtaris.log", "belsk.buf", "belsk_001001.xys"}, {},
       "run_belsk"},
      {"stravel", STRAVEL_EXE, "stravel", "fcc_ideal.svl", "", {"fcc_ideal.out", "fcc_ideal.dat"}, {}, "fcc_ideal.svl",
       {"fcc_ideal.out"}},
      {"tessivar", TESSIVAR_EXE, "tessivar", "pnma_4c_x", "", {"pnma_4c_x.ks", "pnma_4c_x.qnr"}, {}, "pnma_4c_x.smb"},
      {"torvane", TORVANE_EXE, "torvane", "pbso4", "", {"pbso4.fch", "pbso4_fch.qkd"}, {}, "pbso4.qkd"},
      {"brimsel", BRIMSEL_EXE, "brimsel", "so4", "", {"so4.tpcr"}, {}, "so4.qkd"},
      {"sorvane", SORVANE_EXE, "sorvane", "pyrite", "", {"pyrite.out", "pyrite.int"}, {}, "pyrite.red"},
      {"dunvarel", DUNVAREL_EXE, "dunvarel", "incommensurate_i", "", {"incommensurate_i.kup"}, {}, "incommensurate_i.sat"},
      {"pellmor", PELLMOR_EXE, "pellmor", "", "pellmor.in", {"pellmor_results.txt"}},
      {"tervaln", TERVALN_EXE, "builder", "nacl.cif", "", {"nacl.pcr"}, {}, "nacl.cif"},
  };
  return programs;
}

/// The name of a sweep of `p` on its example, as a test is named: "<program>_<example>", every
/// character but letters and digits made "_".
inline std::string Sweep_Name(const Program_Type& p) {
  std::string name = std::string(p.Name) + "_" + p.Example;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

/// Whether `name` is a listing of a run of `p`, the record that says what the run did: the
/// files the programs name so, and the ones that grow in place or from run to run.
inline bool Is_Listing(const Program_Type& p, const std::string& name) {
  const std::string ext = std::filesystem::path(name).extension().string();
  return ext == ".out" || ext == ".sum" || ext == ".log" || ext == ".fout" ||
         std::find(p.Followed.begin(), p.Followed.end(), name) != p.Followed.end() ||
         std::find(p.Appended.begin(), p.Appended.end(), name) != p.Appended.end();
}

/// The first `shown` of `faults`, a line each, and how many more there are: what a sweep that
/// failed lists.
inline std::string Listed_Faults(const std::vector<std::string>& faults, std::size_t shown = 40) {
  std::string listed;
  for (std::size_t i = 0; i < faults.size() && i < shown; ++i) listed += "\n  " + faults[i];
  if (faults.size() > shown) listed += "\n  ... and " + std::to_string(faults.size() - shown) + " more";
  return listed;
}

/// Lays out the example of `p` in `root`/work, anything in `root` removed first; the work
/// folder, with `ec` set when the example could not be copied.
inline std::filesystem::path Lay_Out_Example(const std::filesystem::path& root, const Program_Type& p,
                                             std::error_code& ec) {
  namespace fs = std::filesystem;
  const fs::path work = root / "work";
  fs::remove_all(root, ec);
  fs::create_directories(work, ec);
  fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / p.Example, work, fs::copy_options::recursive, ec);
  return work;
}

/// The program of the table named `name` in `p`, run with `arguments` instead of its own,
/// and its example laid out in `root`/work, that folder in `work`; false when the table has
/// no such program or the example could not be copied.
inline bool Lay_Out_Run(const std::filesystem::path& root, const std::string& name, const std::string& arguments,
                        Program_Type& p, std::filesystem::path& work) {
  for (const Program_Type& q : Programs()) {
    if (name != q.Name) continue;
    p = q;
    p.Arguments = arguments;
    std::error_code ec;
    work = Lay_Out_Example(root, p, ec);
    return !ec;
  }
  return false;
}

/// The text of each output of `p` in `work` before a run: the example's own file, or an
/// earlier text that the test writes there.
inline std::map<std::string, std::string> Earlier_Outputs(const std::filesystem::path& work, const Program_Type& p) {
  std::map<std::string, std::string> earlier;
  for (const std::string& n : p.Outputs) {
    if (!std::filesystem::exists(work / n)) std::ofstream(work / n) << "earlier text of " << n << "\n";
    std::ifstream in(work / n, std::ios::binary);
    earlier[n].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return earlier;
}

/// Runs `p` in `work` as a shell starts it (its words from Arguments, its standard input its
/// Input or /dev/null), its standard output and error stream on `screen` unless `setup`,
/// which runs in the child just before the program starts, sets them otherwise (a closed
/// screen, a limit); with `started`, told the child's process once it runs, the caller can
/// act on the run before it is waited for. The status as waitpid gives it; -1 when the
/// program could not be started or waited for.
template <class Setup, class Started>
int Run_Program(const Program_Type& p, const std::filesystem::path& work, const std::filesystem::path& screen,
                Setup setup, Started started) {
  std::vector<std::string> words{p.Exe};
  std::istringstream in(p.Arguments);
  for (std::string w; in >> w;) words.push_back(w);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string input = p.Input.empty() ? "/dev/null" : p.Input;
    const int fd = ::chdir(work.c_str()) == 0 ? ::open(input.c_str(), O_RDONLY) : -1;
    const int out = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || out < 0) ::_exit(126);
    ::dup2(fd, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    setup();
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(p.Exe, argv.data());
    ::_exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  if (!started(pid, status)) return status;
  return ::waitpid(pid, &status, 0) == pid ? status : -1;
}

/// The same, the run waited for at once.
template <class Setup>
int Run_Program(const Program_Type& p, const std::filesystem::path& work, const std::filesystem::path& screen,
                Setup setup) {
  return Run_Program(p, work, screen, setup, [](pid_t, int&) { return true; });
}

}  // namespace console_programs
