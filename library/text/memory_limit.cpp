// memory_limit.cpp
// The address-space limit of the process and the threads it leaves room for
// (memory_limit.hpp).
#include "library/text/memory_limit.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

constexpr std::uint64_t Guard_Bytes = 4096;

/// A stack size as the OpenMP run time reads it: digits, blanks allowed around them, and one
/// unit letter; nothing for a text it would refuse.
std::optional<std::uint64_t> Stack_Setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string_view t(value);
  // The cast matters because isspace is undefined for a negative char, which a byte above 127 can
  // be.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!t.empty() && blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && blank(t.back())) t.remove_suffix(1);
  std::uint64_t n = 0;
  // For an unsigned target from_chars takes no sign and no leading blank, so "-5" is refused, as
  // is a number past 64 bits.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || end == t.data()) return std::nullopt;
  std::string_view unit = t.substr(static_cast<std::size_t>(end - t.data()));
  while (!unit.empty() && blank(unit.front())) unit.remove_prefix(1);
  std::uint64_t scale = 1024;
  if (unit.size() == 1) {
    switch (orvl::Upper_Char(unit[0])) {
      case 'B': scale = 1; break;
      case 'K': scale = 1024; break;
      case 'M': scale = 1024 * 1024; break;
      case 'G': scale = 1024 * 1024 * 1024; break;
      default: return std::nullopt;
    }
  } else if (!unit.empty()) {
    return std::nullopt;
  }
  // Dividing first tests for overflow without causing it. "16 m" passes and gives 16 * 1048576 =
  // 16777216, while zero counts as no setting.
  if (n == 0 || n > UINT64_MAX / scale) return std::nullopt;
  return n * scale;
}

}  // namespace

std::optional<std::uint64_t> Address_Space_Limit() {
  rlimit r{};
  if (::getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(r.rlim_cur);
}

std::uint64_t Address_Space_In_Use() {
  // Read without a stream: this runs among the first constructors of a program, before the
  // library's streams are set up.
  char text[64] = {};
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // A failed read returns -1, which becomes an empty range below, so the parse fails and the
  // result is 0.
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  std::uint64_t pages = 0;
  // The first field of statm is the total virtual size in pages; parsing stops at the blank after
  // it.
  const auto [end, ec] = std::from_chars(text, text + (n > 0 ? n : 0), pages);
  if (ec != std::errc() || end == text) return 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  return pages * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

std::uint64_t Thread_Stack_Size() {
  // A malformed value yields nothing here, so control falls through to the next source just as for
  // an unset variable.
  if (const auto s = Stack_Setting("OMP_STACKSIZE")) return *s;
  if (const auto s = Stack_Setting("GOMP_STACKSIZE")) return *s;
  pthread_attr_t attr;
  std::size_t size = 0;
  if (::pthread_getattr_default_np(&attr) == 0) {
    (void)::pthread_attr_getstacksize(&attr, &size);
    ::pthread_attr_destroy(&attr);
  }
  return size > 0 ? size : 8u * 1024 * 1024;
}

int Threads_Within_Limit(std::uint64_t limit, std::uint64_t in_use, std::uint64_t stack, int offered) {
  if (offered <= 1) return 1;
  // Keeps the unsigned subtraction below from wrapping to a huge remainder.
  if (in_use >= limit) return 1;
  const double left = static_cast<double>(limit - in_use);
  // In double, the second term can go negative when less than the reserve is left. With 40 MiB
  // left the bounds are 10 and 8 MiB, so 8 MiB is the room.
  const double room = std::min(Thread_Stack_Share * left, left - static_cast<double>(Run_Data_Reserve));
  if (room <= 0.0) return 1;
  const double others = room / static_cast<double>(stack + Guard_Bytes);
  // Comparing before the cast keeps the converted value below offered - 1, so it fits an int. With
  // 1 GiB left and 8 MiB stacks, room is 256 MiB and others about 31.98: 64 offered gives 32, 16
  // offered stays 16.
  return others >= static_cast<double>(offered - 1) ? offered : 1 + static_cast<int>(others);
}

std::string Memory_Limit_Text() {
  const auto limit = Address_Space_Limit();
  if (!limit) return {};
  // The division drops any part of a kilobyte.
  return "the address space of the process is limited to " + std::to_string(*limit / 1024) + " kB (ulimit -v)";
}

}  // namespace orvl
