// A console program ended by SIGTERM while it runs leaves its listing in place, as ks2k does:
// tavrin and stravel, run on their examples, are sent the signal as soon as the first part of
// their listing has reached the disk; the listing then holds what the run had written of it
// under its own name, not only in a hidden temporary file beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;

/// The bytes of the run's listing `listing` in `work` under its own name: 0 while it holds the
/// earlier text `earlier` (its size), or is not there. The temporary files beside it are not
/// counted: another output of the run written whole may pass a buffer's worth while the
/// listing's own text is still on its way to its name.
std::uintmax_t Listing_Bytes(const fs::path& work, const std::string& listing, const std::string& earlier) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(work / listing, ec);
  return ec || size == earlier.size() ? 0 : size;
}

TEST(Killed_Listing, AProgramEndedBySigtermLeavesItsListingInPlace) {
  const fs::path root = fs::temp_directory_path() / ("ks_killed_listing_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  int killed = 0;
  for (const auto& p : console_programs::Programs()) {
    const std::string name = p.Name;
    if (name != "tavrin" && name != "stravel") continue;
    SCOPED_TRACE(name);
    const std::string listing = p.Outputs.front();
    std::error_code ec;
    const fs::path work = console_programs::Lay_Out_Example(root, p, ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string earlier = console_programs::Earlier_Outputs(work, p)[listing];
    // The signal goes once the first of the listing is on the disk under its name (a buffer's
    // worth): a listing put in place only at its close never is while the run goes on.
    const int status = console_programs::Run_Program(
        p, work, root / "screen.txt", [] {},
        [&](pid_t pid, int& ended) {
          while (::waitpid(pid, &ended, WNOHANG) != pid) {
            if (Listing_Bytes(work, listing, earlier) >= 4096) {
              ::kill(pid, SIGTERM);
              return true;
            }
            sched_yield();
          }
          return false;
        });
    // A run that ended before the signal came has its listing whole; one that the signal
    // ended leaves what it had written.
    if (WIFSIGNALED(status)) ++killed;
    const std::string now = oft::File_Text(work / listing);
    EXPECT_NE(now, earlier) << "the run's text is under the listing's name";
    EXPECT_GE(now.size(), 4096u);
    // Another output written whole that the signal caught half-way (the viewer file that
    // tavrin rewrites at each temperature) may leave its temporary, which the next write of that
    // file removes; the listing's own text is never there in hiding.
    for (const auto& e : fs::directory_iterator(work)) {
      if (!oft::Is_Temporary_Name(e.path().filename().string()) || e.file_size() == 0) continue;
      EXPECT_NE(oft::File_Text(e.path()).substr(0, 256), now.substr(0, 256))
          << e.path().filename() << ": the listing's text is under its own name";
    }
  }
  EXPECT_GT(killed, 0) << "no run was still going when its listing reached the disk";
  fs::remove_all(root);
}

}  // namespace
