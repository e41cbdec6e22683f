// failing_calls.hpp
// A launcher that runs a program and makes one of the calls that put a file on the disk fail
// as a full or broken disk would: the Nth write, sync, close, rename or create of a regular
// file (counting every thread and child of the program), with the reason given.
//
// The program runs traced (ptrace) under a seccomp filter that stops it at each such call
// only: the C library's own writes (the buffers of a stream) are seen as well as a program's
// own. A call is counted when it is on a regular file: a write, a sync or a close on a
// descriptor of one (a close only where it was open for writing), a rename of one, and an
// open that may create one (O_CREAT, O_TMPFILE); the terminal, pipes, /dev/null, /proc and
// the file the run's screen goes to are not counted. The counted call is failed by making its
// number none (-1) before it runs, the kernel then giving the value of the return register,
// which the launcher sets to the error.
//
//   const auto run = failing_calls::Run_Failing(program, work, screen, 7, ENOSPC, std::chrono::seconds(60));
//   run.Status, run.Calls (what was counted), run.Failed (7 when the run came to it)
//
// Run_Failing_Reads makes a read fail instead, as a disk or a network mount that times out
// would: the Nth read of one file (read, pread, readv, preadv), counted as the calls come,
// whatever the size each asks for. The file is told by its device and inode, whatever name
// it has when it is read (a control file swapped aside by its replacement is still it). Or
// the Nth open of one file (open, openat, openat2, whatever its flags), as a file that may
// not be read (EACCES), a disk that fails (EIO) or a process out of descriptors (EMFILE)
// fails it; the file is told by the device and inode its name leads to.
//
// Run_Signalled sends a signal instead of failing a call: at the Nth counted call (of
// Run_Failing's kinds) the run is sent the signal, which it meets as that call returns (a
// SIGKILL ends it before the call is made), as a user's Ctrl-C, a batch system's SIGTERM or
// kill -9 would at that moment.
#pragma once
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console_programs.hpp"

namespace failing_calls {

namespace fs = std::filesystem;

/// The longest a console run of a sweep may take, sanitizers included, before it counts as
/// hanging.
inline constexpr std::chrono::seconds Run_Bound{180};

/// The calls that can be made to fail.
enum class Call_Kind { Write, Sync, Close, Rename, Create, Read, Open, Signal_Action };

inline const char* Kind_Name(Call_Kind k) {
  switch (k) {
    case Call_Kind::Write: return "write";
    case Call_Kind::Sync: return "fsync";
    case Call_Kind::Close: return "close";
    case Call_Kind::Rename: return "rename";
    case Call_Kind::Create: return "create";
    case Call_Kind::Read: return "read";
    case Call_Kind::Open: return "open";
    case Call_Kind::Signal_Action: return "sigaction";
  }
  return "?";
}

/// A counted call: its kind and the file it was on (for a rename the new name, the old in
/// From; for a create the name opened, or the folder of an O_TMPFILE; for an open of an input
/// the name opened).
struct Call_Type {
  Call_Kind Kind = Call_Kind::Write;
  std::string Path;
  std::string From;
  /// For a read or an open of an input: the file, by its device and inode.
  dev_t Device = 0;
  ino_t Inode = 0;
};

/// A traced run: why it could not be traced ("" when it was), its status as waitpid gives it,
/// whether it outlived its bound (and was killed), the calls counted in order, and the number
/// (from 1) of the one made to fail, 0 when the run did not come to it.
struct Traced_Run_Type {
  std::string Refusal;
  int Status = -1;
  bool Timed_Out = false;
  std::vector<Call_Type> Calls;
  std::size_t Failed = 0;
};

/// The names a traced child opens (in vain: no file can be there) to end the count of its
/// calls (End_Trace_Here), or to pause it and take it up again.
inline constexpr const char* Trace_End_Name = "/dev/null/oranvel-trace-ends-here";
inline constexpr const char* Trace_Pause_Name = "/dev/null/oranvel-trace-pauses-here";
inline constexpr const char* Trace_Resume_Name = "/dev/null/oranvel-trace-resumes-here";

namespace detail {

/// The flags of an open that may create a file: O_CREAT, and the bit of O_TMPFILE that is
/// not O_DIRECTORY.
inline constexpr unsigned Creating_Flags = O_CREAT | (O_TMPFILE & ~O_DIRECTORY);

/// The filter: a call of interest goes to the tracer; an open only when it may create a file.
/// With `actions`, a change of a signal's action too (a sweep of signals sends one just after).
inline std::vector<sock_filter> Filter(bool actions = false) {
  std::vector<sock_filter> f{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  if (actions) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigaction, 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  }
  for (const unsigned nr : {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2, SYS_fsync, SYS_fdatasync,
                            SYS_close, SYS_rename, SYS_renameat, SYS_renameat2, SYS_creat, SYS_openat2}) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  }
  // open(path, flags), openat(dirfd, path, flags): the low word of the flags (little-endian).
  for (const auto& [nr, arg] : {std::pair<unsigned, unsigned>{SYS_open, 1}, {SYS_openat, 2}}) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 4));
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * arg)));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, Creating_Flags, 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return f;
}

/// The filter of a sweep of the inputs: every read of a descriptor and every open goes to the
/// tracer.
inline std::vector<sock_filter> Read_Filter() {
  std::vector<sock_filter> f{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const unsigned nr : {SYS_read, SYS_pread64, SYS_readv, SYS_preadv, SYS_preadv2, SYS_open, SYS_openat, SYS_openat2}) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  }
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return f;
}

inline std::string Link_Text(const std::string& link) {
  char buffer[4096];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

/// The text of the tracee's string at `address`, read page by page (a page past its end may
/// not be mapped).
inline std::string Tracee_Text(pid_t tid, unsigned long long address) {
  std::string text;
  constexpr unsigned long long page = 4096;
  while (text.size() < 8192) {
    char buffer[page];
    const std::size_t want = page - address % page;
    iovec local{buffer, want}, remote{reinterpret_cast<void*>(address), want};
    const ssize_t n = ::process_vm_readv(tid, &local, 1, &remote, 1, 0);
    if (n <= 0) break;
    const std::string_view got(buffer, static_cast<std::size_t>(n));
    const std::size_t end = got.find('\0');
    text.append(got.substr(0, end));
    if (end != std::string_view::npos) break;
    address += static_cast<unsigned long long>(n);
  }
  return text;
}

/// What the tracer knows of the run: the file its screen goes to, and the count so far.
struct Tracer_Type {
  struct stat Screen {};
  std::size_t Fail_At = 0;
  int Error = 0;
  Traced_Run_Type* Run = nullptr;
  std::size_t Count = 0;
  /// A disk that stays full: once the call made to fail has failed, every later write fails
  /// with the same reason (the creates, syncs, closes and renames go on as on a full disk).
  bool Stays_Full = false;
  /// A signal sent to the run (to the thread of its process `Target` that makes the call) at
  /// call Fail_At, which is then made, not failed; 0: the call is failed.
  int Signal = 0;
  pid_t Target = 0;
  /// Only the calls of the process `Target` itself count, not those of the programs it starts.
  bool Own_Calls_Only = false;

  /// Whether the thread `tid` is one of the process `Target`.
  bool Of_Target(pid_t tid) const {
    std::ifstream status("/proc/" + std::to_string(tid) + "/status");
    for (std::string word; status >> word;)
      if (word == "Tgid:") {
        pid_t group = 0;
        status >> group;
        return group == Target;
      }
    return false;
  }
  /// A sweep of the inputs: the opens are counted as opens of the files they lead to (not as
  /// creates), beside the reads.
  bool Inputs = false;
  /// In a sweep of the inputs, the one file whose calls of the kind `Input_Kind` (its reads, or
  /// its opens) are counted (none: every regular file's reads and opens).
  bool Reads_Of_One = false;
  Call_Kind Input_Kind = Call_Kind::Read;
  dev_t Read_Device = 0;
  ino_t Read_Inode = 0;
  /// The one file told by its path (without links) instead, for a file that is not there yet
  /// when the trace begins (a child that lays out its folder first); "": by its inode.
  std::string Read_Path;

  /// Whether a call of `kind` on the file `st`, of the path `path`, is counted in a sweep of
  /// the inputs.
  bool Input_Counted(Call_Kind kind, const struct stat& st, const std::string& path) const {
    if (!Reads_Of_One) return true;
    if (kind != Input_Kind) return false;
    if (!Read_Path.empty()) {
      std::error_code ec;
      return fs::weakly_canonical(path, ec).string() == Read_Path;
    }
    return st.st_dev == Read_Device && st.st_ino == Read_Inode;
  }

  /// The regular file that `fd` of the tracee reads (not the screen): its name and inode.
  bool Read_File(pid_t tid, unsigned long long fd, Call_Type& call) const {
    struct stat st {};
    if (!Regular_Fd(tid, fd, call.Path) || ::stat(Fd_Link(tid, fd).c_str(), &st) != 0) return false;
    call.Device = st.st_dev;
    call.Inode = st.st_ino;
    return Input_Counted(Call_Kind::Read, st, call.Path);
  }
  /// The open of `path` (as the tracee names it, resolved) in a sweep of the inputs: counted
  /// when it leads to a regular file that is counted.
  bool Opened_File(Call_Type& call) const {
    call.Kind = Call_Kind::Open;
    struct stat st {};
    if (Special_Place(call.Path) || ::stat(call.Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    call.Device = st.st_dev;
    call.Inode = st.st_ino;
    return Input_Counted(Call_Kind::Open, st, call.Path);
  }

  std::string Fd_Link(pid_t tid, unsigned long long fd) const {
    return "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(fd);
  }
  /// The regular file that `fd` of the tracee is open on (not the screen), with `path` its name.
  bool Regular_Fd(pid_t tid, unsigned long long fd, std::string& path) const {
    struct stat st {};
    const std::string link = Fd_Link(tid, fd);
    if (::stat(link.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_dev == Screen.st_dev && st.st_ino == Screen.st_ino) return false;
    path = Link_Text(link);
    return !path.starts_with("/proc/");
  }
  /// Whether `fd` of the tracee is open for writing.
  static bool Written_Fd(pid_t tid, unsigned long long fd) {
    std::ifstream info("/proc/" + std::to_string(tid) + "/fdinfo/" + std::to_string(fd));
    for (std::string word; info >> word;)
      if (word == "flags:") {
        unsigned long flags = 0;
        info >> std::oct >> flags;
        return (flags & O_ACCMODE) != O_RDONLY;
      }
    return false;
  }
  /// `name` as the tracee means it, relative to its folder `dirfd` (or its working folder).
  std::string Resolved(pid_t tid, long long register_value, const std::string& name) const {
    if (name.starts_with("/")) return name;
    // The folder's descriptor is an int: the register may hold it without its sign (AT_FDCWD).
    const int dirfd = static_cast<int>(register_value);
    const std::string base = dirfd == AT_FDCWD ? Link_Text("/proc/" + std::to_string(tid) + "/cwd")
                                               : Link_Text(Fd_Link(tid, static_cast<unsigned long long>(dirfd)));
    return base + "/" + name;
  }
  static bool Special_Place(const std::string& path) {
    return path.starts_with("/proc/") || path.starts_with("/sys/") || path.starts_with("/dev/");
  }
  /// A create of `path`: counted unless it is something there already that is no regular file.
  static bool Creates_File(const std::string& path) {
    struct stat st {};
    return !Special_Place(path) && (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
  }

  /// Whether the child asked the count to end (End_Trace_Here), or to pause: no call counts
  /// then.
  bool Ended = false, Paused = false;

  /// The call the tracee `tid` is stopped at, when it is one that counts.
  bool Counted(pid_t tid, const user_regs_struct& r, Call_Type& call) {
    const auto a0 = r.rdi, a1 = r.rsi, a2 = r.rdx, a3 = r.r10;
    if (Inputs && r.orig_rax == SYS_openat) {
      const std::string name = Tracee_Text(tid, a1);
      if (name == Trace_End_Name) Ended = true;
      if (name == Trace_Pause_Name) Paused = true;
      if (name == Trace_Resume_Name) Paused = false;
    }
    if (Ended || Paused) return false;
    switch (r.orig_rax) {
      case SYS_write:
      case SYS_pwrite64:
      case SYS_writev:
      case SYS_pwritev:
      case SYS_pwritev2: call.Kind = Call_Kind::Write; return Regular_Fd(tid, a0, call.Path);
      case SYS_fsync:
      case SYS_fdatasync: call.Kind = Call_Kind::Sync; return Regular_Fd(tid, a0, call.Path);
      case SYS_close: call.Kind = Call_Kind::Close; return Regular_Fd(tid, a0, call.Path) && Written_Fd(tid, a0);
      case SYS_rename:
      case SYS_renameat:
      case SYS_renameat2: {
        call.Kind = Call_Kind::Rename;
        const bool at = r.orig_rax != SYS_rename;
        call.From = Resolved(tid, at ? static_cast<long long>(a0) : AT_FDCWD, Tracee_Text(tid, at ? a1 : a0));
        call.Path = Resolved(tid, at ? static_cast<long long>(a2) : AT_FDCWD, Tracee_Text(tid, at ? a3 : a1));
        struct stat st {};
        return ::lstat(call.From.c_str(), &st) == 0 && S_ISREG(st.st_mode);
      }
      case SYS_open:
      case SYS_creat:
        call.Kind = Call_Kind::Create;
        call.Path = Resolved(tid, AT_FDCWD, Tracee_Text(tid, a0));
        if (Inputs) return r.orig_rax == SYS_open && Opened_File(call);
        return Creates_File(call.Path);
      case SYS_openat:
        call.Kind = Call_Kind::Create;
        call.Path = Resolved(tid, static_cast<long long>(a0), Tracee_Text(tid, a1));
        if (Inputs) return Opened_File(call);
        return Creates_File(call.Path);
      case SYS_openat2: {
        if (Inputs) {
          call.Path = Resolved(tid, static_cast<long long>(a0), Tracee_Text(tid, a1));
          return Opened_File(call);
        }
        open_how how{};
        iovec local{&how, sizeof how}, remote{reinterpret_cast<void*>(a2), sizeof how};
        if (::process_vm_readv(tid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof how) ||
            (how.flags & Creating_Flags) == 0)
          return false;
        call.Kind = Call_Kind::Create;
        call.Path = Resolved(tid, static_cast<long long>(a0), Tracee_Text(tid, a1));
        return Creates_File(call.Path);
      }
      case SYS_read:
      case SYS_pread64:
      case SYS_readv:
      case SYS_preadv:
      case SYS_preadv2:
        call.Kind = Call_Kind::Read;
        return Read_File(tid, a0, call);
      case SYS_rt_sigaction:
        // A change of the action (not a look at it) of a signal that a run may be sent.
        call.Kind = Call_Kind::Signal_Action;
        call.Path = "signal " + std::to_string(a0);
        return a1 != 0;
      default: return false;
    }
  }

  /// At the seccomp stop of `tid`: counts the call, and fails it when it is the one.
  void Stopped_At_Call(pid_t tid) {
    user_regs_struct r{};
    if (::ptrace(PTRACE_GETREGS, tid, nullptr, &r) != 0) return;
    if (Own_Calls_Only && tid != Target && !Of_Target(tid)) return;
    Call_Type call;
    if (!Counted(tid, r, call)) return;
    Run->Calls.push_back(call);
    const bool full = Stays_Full && Run->Failed != 0 && call.Kind == Call_Kind::Write;
    if (++Count != Fail_At && !full) return;
    if (Signal != 0) {
      // Sent to the thread that makes the call, which meets it as the call returns: a signal
      // sent to the process would go to another of its threads, this one being stopped,
      // and the run could end before that one, also stopped by the trace, had met it.
      if (::syscall(SYS_tgkill, Target, tid, Signal) == 0) Run->Failed = Count;
      return;
    }
    r.orig_rax = static_cast<unsigned long long>(-1);
    r.rax = static_cast<unsigned long long>(-static_cast<long long>(Error));
    if (::ptrace(PTRACE_SETREGS, tid, nullptr, &r) == 0 && !full) Run->Failed = Count;
  }
};

/// Follows the tracee `pid` and every thread and child it makes until all have ended; the
/// status of `pid` itself.
inline int Follow(pid_t pid, Tracer_Type& tracer) {
  std::set<pid_t> live{pid};
  int status = -1;
  while (!live.empty()) {
    int st = 0;
    const pid_t t = ::waitpid(-1, &st, __WALL);
    if (t < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFEXITED(st) || WIFSIGNALED(st)) {
      live.erase(t);
      if (t == pid) status = st;
      continue;
    }
    if (!WIFSTOPPED(st)) continue;
    live.insert(t);
    const int signal = WSTOPSIG(st), event = st >> 16;
    int deliver = 0;
    if (event == PTRACE_EVENT_SECCOMP)
      tracer.Stopped_At_Call(t);
    else if (event == 0 && signal != SIGSTOP && signal != (SIGTRAP | 0x80))
      deliver = signal;  // a signal of the program's own (SIGSTOP: the first stop of a new thread)
    ::ptrace(PTRACE_CONT, t, nullptr, deliver);
  }
  return status;
}

/// Kills the run `pid` once `bound` has passed, unless the run ended first.
class Watchdog {
 public:
  Watchdog(pid_t pid, std::chrono::seconds bound)
      : thread_([this, pid, bound] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ended_cv_.wait_for(lock, bound, [this] { return ended_; })) {
            fired_ = true;
            ::kill(pid, SIGKILL);
          }
        }) {}
  ~Watchdog() { End(); }
  /// Ends the watch; true when it had killed the run.
  bool End() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    ended_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  bool fired_ = false;
  std::thread thread_;
};

/// In the traced process: asks to be traced, stops for the tracer to set its options, then
/// puts `filter` in place, from which on its calls of interest are counted. A process that
/// may not be traced ends with status 125.
inline void Trace_Me(std::vector<sock_filter> filter) {
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // The tracer sets its options at this stop, before the filter hands it the first call.
  if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
  ::raise(SIGSTOP);
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    ::_exit(125);
}

/// In the tracer: waits for the first stop of `pid` (its Trace_Me), sets the options of the
/// trace and follows it to its end, `status` its status as waitpid gives it.
inline void Follow_Traced(pid_t pid, const fs::path& screen, Tracer_Type& tracer, std::chrono::seconds bound,
                          Traced_Run_Type& run, int& status) {
  int st = 0;
  if (::waitpid(pid, &st, __WALL) != pid || !WIFSTOPPED(st)) {
    run.Refusal = "the program could not be traced (ptrace is not permitted here)";
    status = st;
    return;
  }
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                       PTRACE_O_TRACEEXEC | PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL;
  if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, options) != 0) {
    run.Refusal = "the options of the trace cannot be set here";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, __WALL);
    return;
  }
  ::stat(screen.c_str(), &tracer.Screen);
  tracer.Target = pid;
  Watchdog watchdog(pid, bound);
  ::ptrace(PTRACE_CONT, pid, nullptr, 0);
  status = Follow(pid, tracer);
  run.Timed_Out = watchdog.End();
}

/// Runs `p` in `work` under `filter`, traced by `tracer`, which fills `run`.
inline void Run_Traced(const console_programs::Program_Type& p, const fs::path& work, const fs::path& screen,
                       std::vector<sock_filter> filter, Tracer_Type& tracer, Traced_Run_Type& run,
                       std::chrono::seconds bound) {
  tracer.Run = &run;
  const auto setup = [&filter] { Trace_Me(filter); };
  const auto started = [&](pid_t pid, int& status) {
    Follow_Traced(pid, screen, tracer, bound, run, status);
    return false;
  };
  run.Status = console_programs::Run_Program(p, work, screen, setup, started);
  if (run.Refusal.empty() && WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 125 && run.Calls.empty())
    run.Refusal = "the program could not be traced (ptrace or seccomp is not permitted here)";
}

}  // namespace detail

/// Runs `p` in `work` as console_programs::Run_Program does, its screen in `screen`, and makes
/// the `fail_at`-th call counted (from 1; 0: none) fail with `error`. A run that has not ended
/// after `bound` is killed (Timed_Out). Refusal says why the run could not be traced. With
/// `stays_full`, every write after the failed call fails with `error` too (a disk that
/// stays full).
inline Traced_Run_Type Run_Failing(const console_programs::Program_Type& p, const fs::path& work, const fs::path& screen,
                                   std::size_t fail_at, int error,
                                   std::chrono::seconds bound, bool stays_full = false) {
  Traced_Run_Type run;
  detail::Tracer_Type tracer;
  tracer.Fail_At = fail_at;
  tracer.Error = error;
  tracer.Stays_Full = stays_full;
  detail::Run_Traced(p, work, screen, detail::Filter(), tracer, run, bound);
  return run;
}

/// The same, with `signal` sent to the run at the `at`-th call counted (from 1; 0: none) in
/// place of a failure, the changes of a signal's action counted beside the calls on files
/// (Signal_Action); Failed is the call at which it was sent, 0 when the run made fewer.
inline Traced_Run_Type Run_Signalled(const console_programs::Program_Type& p, const fs::path& work,
                                     const fs::path& screen, std::size_t at, int signal, std::chrono::seconds bound) {
  Traced_Run_Type run;
  detail::Tracer_Type tracer;
  tracer.Fail_At = at;
  tracer.Signal = signal;
  detail::Run_Traced(p, work, screen, detail::Filter(true), tracer, run, bound);
  return run;
}

namespace detail {

/// A tracer of the inputs: the `fail_at`-th call of `kind` (a read or an open) of the regular
/// file `path` fails with `error`; with `path` "", none fails and every read and open of a
/// regular file is counted.
inline Tracer_Type Input_Tracer(const std::string& path, Call_Kind kind, std::size_t fail_at, int error) {
  Tracer_Type tracer;
  tracer.Inputs = true;
  tracer.Fail_At = path.empty() ? 0 : fail_at;
  tracer.Error = error;
  tracer.Input_Kind = kind;
  struct stat target {};
  tracer.Reads_Of_One = !path.empty();
  if (tracer.Reads_Of_One && ::stat(path.c_str(), &target) == 0) {
    tracer.Read_Device = target.st_dev;
    tracer.Read_Inode = target.st_ino;
  }
  return tracer;
}

}  // namespace detail

/// The same with the inputs: the `fail_at`-th call of `kind` (from 1), a read or an open, of
/// the regular file `path` (the file there when the run starts, whatever its name when it is
/// read; for an open, the file its name leads to) fails with `error`, and only those calls of
/// that file are counted. With `path` "", every read and every open of a regular file is
/// counted (Calls, in order, with the inode of each file) and none fails: the run that tells
/// which files a program reads, how often, and how often it opens each.
inline Traced_Run_Type Run_Failing_Reads(const console_programs::Program_Type& p, const fs::path& work,
                                         const fs::path& screen, const std::string& path, std::size_t fail_at,
                                         int error, std::chrono::seconds bound, Call_Kind kind = Call_Kind::Read) {
  Traced_Run_Type run;
  detail::Tracer_Type tracer = detail::Input_Tracer(path, kind, fail_at, error);
  detail::Run_Traced(p, work, screen, detail::Read_Filter(), tracer, run, bound);
  return run;
}

// ---------------------------------------------------------------------------------------
// A part of the test's own program, run in a child of it and traced from where it asks
// ---------------------------------------------------------------------------------------

/// Starts counting (and failing) the calls of the process that calls it, a child that
/// Run_Failing_Child runs: what the child did before (its own set-up) is not counted.
inline void Trace_From_Here() { detail::Trace_Me(detail::Filter()); }
/// The same for a child that Run_Failing_Input_Child runs: its reads and opens are counted.
inline void Trace_Inputs_From_Here() { detail::Trace_Me(detail::Read_Filter()); }
/// Ends the count of the reads and opens of a child traced from Trace_Inputs_From_Here: what
/// it reads after (its own look at what the program left) neither counts nor fails.
inline void End_Trace_Here() { (void)::openat(AT_FDCWD, Trace_End_Name, O_RDONLY | O_CLOEXEC); }
/// Pauses that count, and takes it up again (what the child reads meanwhile, for itself, is
/// not counted). Outside a trace they do nothing.
inline void Pause_Trace_Here() { (void)::openat(AT_FDCWD, Trace_Pause_Name, O_RDONLY | O_CLOEXEC); }
inline void Resume_Trace_Here() { (void)::openat(AT_FDCWD, Trace_Resume_Name, O_RDONLY | O_CLOEXEC); }

namespace detail {

/// Runs `body` in a child of the test's process, its screen on `screen`, traced by `tracer`.
inline Traced_Run_Type Run_Traced_Child(const std::function<int()>& body, const fs::path& screen, Tracer_Type& tracer,
                                        std::chrono::seconds bound) {
  Traced_Run_Type run;
  tracer.Run = &run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) ::_exit(126);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::_exit(body());
  }
  if (pid < 0) {
    run.Refusal = "no child process could be made";
    return run;
  }
  Follow_Traced(pid, screen, tracer, bound, run, run.Status);
  if (run.Refusal.empty() && WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 125 && run.Calls.empty())
    run.Refusal = "the child could not be traced (ptrace or seccomp is not permitted here)";
  return run;
}

}  // namespace detail

/// Runs `body` in a child of the test's process, its standard output and error on `screen`,
/// and makes the `fail_at`-th call counted from the child's Trace_From_Here on fail as
/// Run_Failing does; `body` must call Trace_From_Here, and its result is the child's exit
/// status. Status is the child's status as waitpid gives it.
inline Traced_Run_Type Run_Failing_Child(const std::function<int()>& body, const fs::path& screen, std::size_t fail_at,
                                         int error, std::chrono::seconds bound, bool stays_full = false) {
  detail::Tracer_Type tracer;
  tracer.Fail_At = fail_at;
  tracer.Error = error;
  tracer.Stays_Full = stays_full;
  return detail::Run_Traced_Child(body, screen, tracer, bound);
}

/// The same with the inputs, as Run_Failing_Reads fails them, the file told by its path
/// (without links: the child lays out its files once it runs), and the calls of the child
/// alone counted, not those of the programs it starts: `body` must call
/// Trace_Inputs_From_Here.
inline Traced_Run_Type Run_Failing_Input_Child(const std::function<int()>& body, const fs::path& screen,
                                               const std::string& path, Call_Kind kind, std::size_t fail_at, int error,
                                               std::chrono::seconds bound) {
  detail::Tracer_Type tracer = detail::Input_Tracer("", kind, fail_at, error);
  tracer.Fail_At = fail_at;
  tracer.Reads_Of_One = !path.empty();
  std::error_code ec;
  tracer.Read_Path = path.empty() ? std::string() : fs::weakly_canonical(path, ec).string();
  tracer.Own_Calls_Only = true;
  return detail::Run_Traced_Child(body, screen, tracer, bound);
}

// ---------------------------------------------------------------------------------------
// The order of a file's last calls
// ---------------------------------------------------------------------------------------

/// The files renamed into place before all of them reached the disk, in the calls of a run:
/// a temporary (`is_temporary` of its name) renamed over its target with no sync of it since
/// it was made, or with the file still written (a write, sync or close on the target after
/// the rename, before it is replaced again). The call `failed` (from 1; 0: none), made to
/// fail, did not happen; targets that `in_place` names are put in place while they are
/// written, by design (a listing that grows in place).
inline std::vector<std::string> Renamed_Before_Done(const std::vector<Call_Type>& calls, std::size_t failed,
                                                    const std::function<bool(const std::string&)>& is_temporary,
                                                    const std::function<bool(const std::string&)>& in_place) {
  std::vector<std::string> faults;
  std::set<std::string> synced;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (i + 1 == failed) continue;  // a sync that failed synced nothing
    const Call_Type& c = calls[i];
    if (c.Kind == Call_Kind::Create) synced.erase(c.Path);
    if (c.Kind == Call_Kind::Sync) synced.insert(c.Path);
    if (c.Kind != Call_Kind::Rename || !is_temporary(fs::path(c.From).filename().string())) continue;
    const std::string target = fs::path(c.Path).filename().string();
    if (in_place(target)) continue;
    if (!synced.count(c.From))
      faults.push_back(target + " is renamed into place without a sync (call " + std::to_string(i + 1) + ")");
    for (std::size_t j = i + 1; j < calls.size(); ++j) {
      if (calls[j].Path != c.Path) continue;
      if (calls[j].Kind == Call_Kind::Rename || calls[j].Kind == Call_Kind::Create) break;
      faults.push_back(target + " is renamed into place (call " + std::to_string(i + 1) + ") before its " +
                       Kind_Name(calls[j].Kind) + " (call " + std::to_string(j + 1) + ")");
      break;
    }
  }
  return faults;
}

}  // namespace failing_calls
