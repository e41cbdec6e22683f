// output_fault_support.hpp
// What the tests of the programs use to make their outputs fail as a user's would: a device
// node that takes nothing (as /dev/full, but made by the test in its own folder), a small
// file system that is full, a FIFO that a reader waits on, and a run of a program with its
// exit status and screen (or one sent a signal while it waits for its console).
#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace output_fault_test {

namespace fs = std::filesystem;

/// Makes at `path` a character device that refuses every write with "No space left on
/// device" (the kernel's full device, 1,7). False where the process may not make or open one.
inline bool Make_Full_Device(const fs::path& path) {
  if (::geteuid() != 0 || ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return false;
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

/// Makes at `path` a character device of the kernel's memory devices (3: takes everything, as
/// /dev/null; 7: takes nothing, as /dev/full). False where the process may not make one.
inline bool Make_Memory_Device(const fs::path& path, unsigned minor) {
  return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

/// Gives `path` (a link itself, not what it leads to) to the user and group `id`, as a file
/// or link another user left in a shared folder. False where the process may not.
inline bool Give_Away(const fs::path& path, unsigned id = 65534) { return ::lchown(path.c_str(), id, id) == 0; }

/// A folder in which nothing can be created, renamed or removed while the record lives,
/// also for root: immutable where the process may set that (root on ext4, tmpfs...), else
/// without write permission (which root ignores: Made() is then false).
class Unwritable_Folder {
 public:
  explicit Unwritable_Folder(const fs::path& folder) : folder_(folder) {
    if (::geteuid() == 0) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
      }
      if (fd >= 0) ::close(fd);
      made_ = immutable_;
    } else {
      fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      made_ = true;
    }
  }
  ~Unwritable_Folder() {
    if (immutable_) {
      const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    } else if (made_) {
      fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
    }
  }
  Unwritable_Folder(const Unwritable_Folder&) = delete;
  Unwritable_Folder& operator=(const Unwritable_Folder&) = delete;
  bool Made() const { return made_; }

 private:
  fs::path folder_;
  bool immutable_ = false;
  bool made_ = false;
};

/// A group of the process other than its own (any group for root, else one it belongs to),
/// or -1 when it has none.
inline gid_t Other_Group() {
  if (::geteuid() == 0) return ::getegid() == 100 ? 101 : 100;
  gid_t groups[256];
  const int n = ::getgroups(256, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] != ::getegid()) return groups[i];
  return static_cast<gid_t>(-1);
}

/// Gives `folder` another group of the process with the setgid bit, so that a file made in
/// it gets that group, not the process's own. False where the process has no other group.
inline bool Make_Setgid_Folder(const fs::path& folder) {
  const gid_t other = Other_Group();
  struct stat st {};
  return other != static_cast<gid_t>(-1) && ::chown(folder.c_str(), static_cast<uid_t>(-1), other) == 0 &&
         ::stat(folder.c_str(), &st) == 0 && ::chmod(folder.c_str(), (st.st_mode & 07777) | S_ISGID) == 0;
}

/// The group and permissions of `path`, or {-1, 0} when it cannot be looked at.
inline std::pair<gid_t, mode_t> Group_And_Mode(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {static_cast<gid_t>(-1), 0};
  return {st.st_gid, st.st_mode & 07777};
}

/// Makes `link` a symbolic link to a full device made beside it as "<link>.full-device".
inline bool Link_To_Full_Device(const fs::path& link) {
  const fs::path device = link.string() + ".full-device";
  if (!Make_Full_Device(device)) return false;
  fs::create_symlink(device, link);
  return true;
}

/// A file system of 64 KiB (or `size`) mounted on `folder` for the life of the record (where
/// the process may mount one), which Fill() fills to the last byte.
class Small_File_System {
 public:
  explicit Small_File_System(const fs::path& folder, const std::string& size = "64k") : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~Small_File_System() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  Small_File_System(const Small_File_System&) = delete;
  Small_File_System& operator=(const Small_File_System&) = delete;
  bool Mounted() const { return mounted_; }
  /// Takes what space is left with a file of its own.
  void Fill() const {
    const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

/// The program `name` where the path or the system's own folders (/usr/sbin, /sbin) hold it,
/// or "" when it is nowhere.
inline std::string Program_Path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
  return {};
}

/// Runs `words` (the program first), without a shell, its output thrown away; its exit status,
/// or -1 when it could not be started or did not end by itself.
inline int Run_Quietly(const std::vector<std::string>& words) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) ::_exit(126);
    for (int fd : {0, 1, 2}) ::dup2(null, fd);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A FAT file system of 16 MiB mounted on `folder` through FUSE for the life of the record:
/// an image beside the folder made by mkfs.vfat (dosfstools) and mounted by fusefat, on
/// which the calls that set a file's mode or owner fail with "Function not implemented", as
/// on a FAT disk that a user mounts so. Where it cannot be made (not root, no /dev/fuse, no
/// mkfs.vfat or fusefat), Mounted() is false and Reason() says why.
class Fat_File_System {
 public:
  explicit Fat_File_System(const fs::path& folder) : folder_(folder), image_(folder.string() + ".img") {
    const std::string mkfs = Program_Path("mkfs.vfat"), fusefat = Program_Path("fusefat");
    if (::geteuid() != 0) {
      reason_ = "mounting a FAT file system through FUSE needs root";
    } else if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      reason_ = "no /dev/fuse on this machine";
    } else if (mkfs.empty() || fusefat.empty()) {
      reason_ = "mkfs.vfat (dosfstools) or fusefat is not installed";
    } else {
      fs::create_directories(folder);
      std::ofstream(image_).close();
      fs::resize_file(image_, std::uintmax_t{16} << 20);
      mounted_ = Run_Quietly({mkfs, image_.string()}) == 0 &&
                 Run_Quietly({fusefat, "-o", "rw+", image_.string(), folder.string()}) == 0 && Is_Fat();
      if (!mounted_) reason_ = "mkfs.vfat or fusefat failed here (no FUSE mount could be made)";
    }
  }
  ~Fat_File_System() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove(image_, ec);
  }
  Fat_File_System(const Fat_File_System&) = delete;
  Fat_File_System& operator=(const Fat_File_System&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  const fs::path& Folder() const { return folder_; }

 private:
  /// The folder is the root of another file system now, one that keeps no modes.
  bool Is_Fat() const {
    struct stat here {}, above {};
    return ::stat(folder_.c_str(), &here) == 0 && ::stat(folder_.parent_path().c_str(), &above) == 0 &&
           here.st_dev != above.st_dev;
  }
  fs::path folder_, image_;
  std::string reason_;
  bool mounted_ = false;
};

/// Reads in a thread of its own what writers put through the FIFO `path` until Stop(); a
/// reader is on the FIFO from the moment the record is made, as a program that takes an
/// output through a pipe would be, and stays there after each writer has gone (the record
/// holds the FIFO open for writing too, so that a writer's close is no end of the reading).
class Fifo_Reader {
 public:
  explicit Fifo_Reader(const fs::path& path)
      : reader_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
        holder_(reader_ >= 0 ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC) : -1),
        thread_([this] { Read(); }) {}
  ~Fifo_Reader() { (void)Stop(); }
  Fifo_Reader(const Fifo_Reader&) = delete;
  Fifo_Reader& operator=(const Fifo_Reader&) = delete;
  /// Ends the reading once every writer has gone and gives all that was read.
  std::string Stop() {
    if (!thread_.joinable()) return text_;
    if (holder_ >= 0) ::close(holder_);
    holder_ = -1;
    thread_.join();
    if (reader_ >= 0) ::close(reader_);
    reader_ = -1;
    return text_;
  }

 private:
  void Read() {
    if (reader_ < 0) return;
    const int flags = ::fcntl(reader_, F_GETFL);
    if (flags < 0 || ::fcntl(reader_, F_SETFL, flags & ~O_NONBLOCK) != 0) return;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader_, buffer, sizeof buffer)) != 0;) {
      if (n > 0) text_.append(buffer, static_cast<std::size_t>(n));
      else if (errno != EINTR) break;
    }
  }
  int reader_ = -1, holder_ = -1;
  std::string text_;
  std::thread thread_;  // last: it starts once the rest is made
};

/// Makes a FIFO at `path` with a reader waiting on it.
inline std::unique_ptr<Fifo_Reader> Fifo_With_Reader(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) return nullptr;
  return std::make_unique<Fifo_Reader>(path);
}

/// True for the name of a temporary file that a replacement makes beside its target.
inline bool Is_Temporary_Name(const std::string& name) { return name.rfind(".oranvel-", 0) == 0; }

inline std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::set<std::string> Names_In(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

/// Runs `program` with `args` in `folder`, its standard input `input` (a path, or a name
/// in the folder), its screen and error stream in `screen`; the exit status (-1 when it did
/// not exit).
inline int Run_In(const fs::path& folder, const std::string& program, const std::string& args, const fs::path& screen,
                  const std::string& input = "/dev/null") {
  const std::string cmd = "cd '" + folder.string() + "' && '" + program + "' " + args + " < '" + input + "' > '" +
                          screen.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// What Run_With_File_Limit gives: the exit status (128 and the signal's number when a
/// signal ended the program, as a shell says it; -1 when the run could not be waited for) and
/// the screen.
struct Limited_Run_Type {
  int Status = -1;
  std::string Screen;
};

/// Runs `program` with the words of `args` in `folder`, its standard input `input` (a path,
/// or a name in the folder), as on a disk that fills once a file holds `limit` bytes: no
/// file it writes may grow beyond that (a write past it fails with "File too large", as one
/// on a full disk fails with "No space left on device"). The program starts as a shell's
/// `ulimit -f` starts it, with SIGXFSZ at its default action: keeping the signal from ending
/// it is the program's own business. The screen is read through a pipe, which the limit does
/// not touch.
inline Limited_Run_Type Run_With_File_Limit(const fs::path& folder, const std::string& program, const std::string& args,
                                            std::size_t limit, const std::string& input = "/dev/null") {
  Limited_Run_Type r;
  std::vector<std::string> words{program};
  std::istringstream in(args);
  for (std::string w; in >> w;) words.push_back(w);
  int screen[2];
  if (::pipe(screen) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::chdir(folder.c_str()) == 0 ? ::open(input.c_str(), O_RDONLY) : -1;
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 0);
    ::dup2(screen[1], 1);
    ::dup2(screen[1], 2);
    ::close(fd);
    ::close(screen[0]);
    ::close(screen[1]);
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit most{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (::setrlimit(RLIMIT_FSIZE, &most) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(screen[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(screen[0], buffer, sizeof buffer)) > 0;) r.Screen.append(buffer, static_cast<std::size_t>(n));
  ::close(screen[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return r;
}

/// What Run_Then_Signal gives: the status as waitpid gives it, the screen, and whether the
/// signal was sent.
struct Signalled_Run_Type {
  int Status = 0;
  std::string Screen;
  bool Sent = false;
};

/// Runs `program` with `args` in `folder`, its standard input a pipe that stays open (a
/// console that nobody answers) and its screen a pipe, and sends it `sig` once the screen
/// shows `when`. A run that writes nothing for `quiet_seconds` is killed.
inline Signalled_Run_Type Run_Then_Signal(const fs::path& folder, const std::string& program,
                                          const std::vector<std::string>& args, const std::string& when, int sig,
                                          int quiet_seconds = 300) {
  Signalled_Run_Type r;
  int input[2], screen[2];
  if (::pipe(input) != 0) return r;
  if (::pipe(screen) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return r;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::dup2(input[0], 0);
    ::dup2(screen[1], 1);
    ::dup2(screen[1], 2);
    for (int fd : {input[0], input[1], screen[0], screen[1]}) ::close(fd);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(screen[1]);
  for (;;) {
    pollfd p{screen[0], POLLIN, 0};
    // A bound on a run that hangs, never reached by one that works.
    if (::poll(&p, 1, quiet_seconds * 1000) <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(screen[0], buffer, sizeof buffer);
    if (n <= 0) break;
    r.Screen.append(buffer, static_cast<std::size_t>(n));
    if (!r.Sent && r.Screen.find(when) != std::string::npos) {
      ::kill(pid, sig);
      r.Sent = true;
    }
  }
  ::close(screen[0]);
  ::close(input[1]);
  ::waitpid(pid, &r.Status, 0);
  return r;
}

}  // namespace output_fault_test
