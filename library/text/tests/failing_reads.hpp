// failing_reads.hpp
// A read that fails as a disk or a network mount that times out fails it, for the tests of
// the readers: `body` runs in a child process in which every read of the next file it opens
// fails with "Input/output error" (a seccomp filter on the read of that descriptor). Or an
// open that fails, as one of a file that may not be read (EACCES, for root too), of a disk
// that fails (EIO) or of a process out of descriptors (EMFILE): every open the child makes.
//
//   EXPECT_EQ(failing_reads::With_Failing_Reads([&] { return Read_It(path); }), "...");
//   EXPECT_EQ(failing_reads::With_Failing_Opens(EACCES, [&] { return Read_It(path); }), "...");
#pragma once
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace failing_reads {

/// What `body` returned, run in a child process under `filter` (a process that may not take
/// it ends the child); "child failed" when the child could not run it.
inline std::string In_Filtered_Child(const std::function<std::vector<sock_filter>()>& filter,
                                     const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "child failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    std::vector<sock_filter> f = filter();
    const sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      ::_exit(2);
    const std::string said = body();
    const bool written = ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(ends[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "child failed";
}

/// What `body` returned, run in a child process in which every read of the next file it
/// opens fails with EIO; "child failed" when the child could not run it.
inline std::string With_Failing_Reads(const std::function<std::string()>& body) {
  const auto filter = [] {
    // The descriptor the next open gets: the lowest free one.
    const int next = ::dup(0);
    ::close(next);
    return std::vector<sock_filter>{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_read, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(next), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
  };
  return In_Filtered_Child(filter, body);
}

/// What `body` returned, run in a child process in which every open (open, openat, openat2)
/// fails with `error`; "child failed" when the child could not run it.
inline std::string With_Failing_Opens(int error, const std::function<std::string()>& body) {
  const auto filter = [error] {
    std::vector<sock_filter> f{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const unsigned nr : {SYS_open, SYS_openat, SYS_openat2}) {
      f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
      f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)));
    }
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return f;
  };
  return In_Filtered_Child(filter, body);
}

}  // namespace failing_reads
