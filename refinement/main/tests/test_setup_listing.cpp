// The set-up sections of the listing of a small X-ray powder run, pinned character for
// character: data-file line, run conditions, input/output options, instrument, cycles,
// background points and excluded regions; the angular range; the varied parameters.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The lines of `text` from the first line that begins with `from` to the first line after
/// it that begins with `to`, both included.
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find("\n" + from);
  if (start == std::string::npos) return {};
  const std::size_t last = text.find("\n" + to, start + 1);
  if (last == std::string::npos) return {};
  const std::size_t end = text.find('\n', last + 1);
  return text.substr(start + 1, end - start);
}

TEST(SetupListing, SectionsOfASmallXrayPowderRun) {
  const fs::path dir = fs::temp_directory_path() / ("ks2k_setup_listing_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string data = std::string(ORVL_TEST_DATA) + "/";
  fs::copy_file(data + "pbso4.pcr", dir / "abc.pcr");
  fs::copy_file(data + "pbso4.dat", dir / "abc.dat");
  const std::string cmd = "cd '" + dir.string() + "' && '" + KS2K_EXE + "' abc < /dev/null > screen.txt 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string out = Read_File(dir / "abc.out");
  const std::string got = Section(out, " => DAT file code:", " => Number of Least-Squares parameters varied:") +
                          Section(out, " ==> Angular range", "     2Thmin:") +
                          Section(out, "     -----", "  \n");
  EXPECT_EQ(got, Read_File(data + "pbso4_setup_sections.out")) << out;
  fs::remove_all(dir);
}

}  // namespace
