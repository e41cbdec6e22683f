// file_replacement.cpp
// What a path is decides how it is replaced. The path is walked one component at a time from
// a folder descriptor, each component looked at once and without following it; a link is
// followed only after its owner is checked, so that no link the user did not trust is ever
// passed, part way along the path or at its end. The folder of the file is held open while
// the replacement lasts: the temporary file is created in it exclusively and renamed there,
// so that the folder cannot be swapped for another between the check and the write, and a
// device or other special file is opened without O_CREAT, so that nothing is ever created
// where the path did not name a regular file.
#include "library/text/file_replacement.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>

namespace orvl {

namespace {

namespace fs = std::filesystem;

std::string Reason(int code) { return std::generic_category().message(code); }

// The reason of the last failed open of this thread, for File_Replacement_Type::Failure.
thread_local int Last_Open_Failure = 0;

std::string Opening_Error(const std::string& path, int code) {
  Last_Open_Failure = code;
  return "Error opening file: " + path + " (" + Reason(code) + ")";
}

std::string Writing_Error(const std::string& path, int code) {
  return "Error writing file: " + path + " (" + Reason(code) + ")";
}

std::string Refusal(const std::string& link, const std::string& target, const std::string& why) {
  return "Refused to write file: " + link + " (a link to " + target + ", " + why + ")";
}

/// The most links one path may pass, as the kernel allows.
constexpr int Max_Links = 40;

/// A folder held open by descriptor (O_PATH): closed when the holder ends or takes another.
class Folder_Handle {
 public:
  Folder_Handle() = default;
  explicit Folder_Handle(int fd) : fd_(fd) {}
  Folder_Handle(Folder_Handle&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Folder_Handle& operator=(Folder_Handle&& o) noexcept {
    if (this != &o) Reset(std::exchange(o.fd_, -1));
    return *this;
  }
  Folder_Handle(const Folder_Handle&) = delete;
  Folder_Handle& operator=(const Folder_Handle&) = delete;
  ~Folder_Handle() { Reset(); }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

int Open_Folder(int at, const char* name) { return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC); }

/// A walk along a path: the folder reached, held open, and that folder as a path without
/// links (relative to the working folder when the walk started there), for the messages and
/// the target's name.
struct Walk_Type {
  Folder_Handle At;
  std::string Shown;
  int Links = 0;  // links passed so far
  bool Through_Link = false;
};

/// `shown` followed by `part` (a name or ".."): the folder one step further, as a path.
std::string Step(const std::string& shown, const std::string& part) {
  if (part != "..") return shown.empty() ? part : shown == "/" ? "/" + part : shown + "/" + part;
  if (shown.empty() || shown == ".." || shown.ends_with("/..")) return shown.empty() ? ".." : shown + "/..";
  if (shown == "/") return shown;
  return std::filesystem::path(shown).parent_path().string();
}

/// A link is followed only when the user running the program made it, or root did: a link
/// that another user could plant in a shared folder never leads a write anywhere.
bool Trusted_Link(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

/// What a link held open by `fd` (O_PATH, not followed) leads to; false with `code`.
bool Link_Text(int fd, std::string& text, int& code) {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlinkat(fd, "", buffer.data(), buffer.size());
  if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) {
    code = n < 0 ? errno : ENAMETOOLONG;
    return false;
  }
  text.assign(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

/// The outcome of a step of a walk: done, refused (the message is set), or the reason why
/// a component could not be passed.
constexpr int Walk_Refused = -1;

int Descend(Walk_Type& w, const fs::path& folder, const std::string& path, std::string& error);

/// Passes the link `name` of the walk's folder, held open by `fd`, and reads where it leads:
/// refused unless trusted. `named`: the link is the one the path names, not one on the way.
int Pass_Link(Walk_Type& w, const std::string& name, int fd, const struct stat& st, bool named, const std::string& path,
              std::string& error, std::string& text) {
  int code = 0;
  if (!Link_Text(fd, text, code)) return code;
  if (!Trusted_Link(st)) {
    error = named ? "Refused to write file: " + path + " (a link of another user, to " + text + ")"
                  : "Refused to write file: " + path + " (on the way to it, " + Step(w.Shown, name) +
                        " is a link of another user, to " + text + ")";
    return Walk_Refused;
  }
  if (++w.Links > Max_Links) return ELOOP;
  w.Through_Link = true;
  return 0;
}

/// Walks `folder` (the folders of a path or of a link's text) from the walk's folder, or
/// from the root when it is absolute; every link on the way is checked before it is passed.
int Descend(Walk_Type& w, const fs::path& folder, const std::string& path, std::string& error) {
  if (folder.is_absolute()) {
    w.At.Reset(Open_Folder(AT_FDCWD, "/"));
    if (w.At.Get() < 0) return errno;
    w.Shown = "/";
  }
  for (const fs::path& piece : folder.relative_path()) {
    const std::string part = piece.string();
    if (part.empty() || part == ".") continue;
    // A folder opens as one at once; anything else (a link above all) is looked at.
    Folder_Handle next(::openat(w.At.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (next.Get() >= 0) {
      w.At = std::move(next);
      w.Shown = Step(w.Shown, part);
      continue;
    }
    if (errno != ENOTDIR) return errno;
    next.Reset(::openat(w.At.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (next.Get() < 0 || ::fstat(next.Get(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) {
      std::string text;
      if (const int code = Pass_Link(w, part, next.Get(), st, false, path, error, text); code != 0) return code;
      if (const int code = Descend(w, fs::path(text), path, error); code != 0) return code;
      continue;
    }
    // What is neither a folder nor a link cannot be passed (a folder swapped in since the
    // first look is refused too).
    return ENOTDIR;
  }
  return 0;
}

/// The name a path ends in, or "" when it names a folder ("dir/", ".", "..").
std::string Last_Name(const fs::path& p) {
  const std::string name = p.filename().string();
  return name == "." || name == ".." ? std::string() : name;
}

/// Starts a walk in the working folder.
bool Start_Walk(Walk_Type& w, const std::string& path, std::string& error) {
  w.At.Reset(Open_Folder(AT_FDCWD, "."));
  if (w.At.Get() >= 0) return true;
  error = Opening_Error(path, errno);
  return false;
}

/// How `path` is to be replaced: the folder and name of the file that takes the text,
/// whether it is written in place, and its status when it exists.
struct Plan_Type {
  Walk_Type Folder;
  std::string Name;
  std::string Target;
  bool In_Place = false;
  bool Exists = false;
  bool Dangling_Link = false;  // the path is a link that leads nowhere yet
  struct stat Status {};
};

/// The target's path: as given while no link was passed, else without links.
std::string Target_Of(const Walk_Type& w, const std::string& name, const std::string& path) {
  return w.Through_Link ? Step(w.Shown, name) : path;
}

/// The plan ends at the file `name` of the walk's folder, which is there with `status`.
void Plan_Existing(Plan_Type& plan, Walk_Type& w, const std::string& name, const struct stat& status) {
  plan.Target = Step(w.Shown, name);
  plan.Folder = std::move(w);
  plan.Name = name;
  plan.Exists = true;
  plan.Status = status;
}

/// A link to a regular file: its target, when the user running the program owns it and may
/// write its folder.
bool Plan_Link_Target(const std::string& path, Walk_Type& w, const std::string& name, const struct stat& status,
                      Plan_Type& plan, std::string& error) {
  const std::string target = Step(w.Shown, name);
  if (status.st_uid != ::geteuid()) {
    error = Refusal(path, target, "which belongs to another user");
    return false;
  }
  if (::faccessat(w.At.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    error = Refusal(path, target, "in the folder " + (w.Shown.empty() ? std::string(".") : w.Shown) +
                                      ", which may not be written");
    return false;
  }
  Plan_Existing(plan, w, name, status);
  return true;
}

/// Follows the link `plan.Name` of `plan.Folder` (its status `own`) to its end, each link and
/// each folder link on the way checked as it is met. A link that leads nowhere leaves the plan
/// on the link itself.
bool Plan_Through_Link(const std::string& path, const struct stat& own, Plan_Type& plan, std::string& error) {
  Walk_Type w;
  w.At.Reset(::fcntl(plan.Folder.At.Get(), F_DUPFD_CLOEXEC, 0));
  w.Shown = plan.Folder.Shown;
  w.Links = plan.Folder.Links;
  std::string name = plan.Name;
  struct stat st = own;
  for (bool named = true; S_ISLNK(st.st_mode); named = false) {
    Folder_Handle link(w.At.Get() < 0 ? -1 : ::openat(w.At.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    std::string text;
    int code = link.Get() < 0 ? errno : Pass_Link(w, name, link.Get(), st, named, path, error, text);
    const fs::path to(text);
    if (code == 0) code = Descend(w, to.parent_path(), path, error);
    if (code == 0) {
      name = Last_Name(to);
      if (name.empty()) code = EISDIR;
    }
    if (code == 0 && ::fstatat(w.At.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) code = errno;
    if (code == ENOENT) {
      // A link that leads nowhere yet is replaced itself, by a file in its own folder.
      plan.Dangling_Link = true;
      return true;
    }
    if (code == Walk_Refused) return false;
    if (code != 0) {
      error = Opening_Error(path, code);
      return false;
    }
  }
  if (S_ISDIR(st.st_mode)) {
    error = Opening_Error(path, EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    Plan_Existing(plan, w, name, st);
    plan.In_Place = true;
    return true;
  }
  return Plan_Link_Target(path, w, name, st, plan, error);
}

bool Plan_Replacement(const std::string& path, Plan_Type& plan, std::string& error) {
  const fs::path given(path);
  plan.Name = Last_Name(given);
  if (path.empty()) {
    error = Opening_Error(path, ENOENT);
    return false;
  }
  if (!given.is_absolute() && !Start_Walk(plan.Folder, path, error)) return false;
  const int code = Descend(plan.Folder, given.parent_path(), path, error);
  if (code == Walk_Refused) return false;
  if (code == 0 && plan.Name.empty()) {
    error = Opening_Error(path, EISDIR);
    return false;
  }
  struct stat own {};
  if (code != 0 || ::fstatat(plan.Folder.At.Get(), plan.Name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
    const int reason = code != 0 ? code : errno;
    plan.Target = Target_Of(plan.Folder, plan.Name, path);
    if (reason == ENOENT && code == 0) return true;
    error = Opening_Error(path, reason);
    return false;
  }
  plan.Target = Target_Of(plan.Folder, plan.Name, path);
  if (!S_ISLNK(own.st_mode)) {
    if (S_ISDIR(own.st_mode)) {
      error = Opening_Error(path, EISDIR);
      return false;
    }
    plan.Exists = true;
    plan.Status = own;
    plan.In_Place = !S_ISREG(own.st_mode);
    return true;
  }
  return Plan_Through_Link(path, own, plan, error);
}

/// The permissions of a new file: those the umask leaves of rw-rw-rw-.
mode_t New_File_Mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

/// Takes the plan's folder and target name into `r`, whose folder it then is.
void Take_Folder(File_Replacement_Type& r, Plan_Type& plan) {
  r.Target = plan.Target;
  r.Name = plan.Name;
  r.Folder = plan.Folder.At.Release();
}

/// "Refused to write file: <path> (<why>)": an output that no file can be written to.
std::string Output_Refusal(const std::string& path, const std::string& why) {
  return "Refused to write file: " + path + " (" + why + ")";
}

inline constexpr const char* Unread_Fifo = "a FIFO that no program reads: its text would wait for ever";

/// A FIFO that Check_Output_File found a reader on: the descriptor it opened then, held
/// until the FIFO is written, so that the reader does not see the end of its text before the
/// text comes, and the run's record that holds it, which lets it go when it ends.
struct Held_Fifo_Type {
  int Descriptor = -1;
  const Output_Holds_Type* Holds = nullptr;
};

/// The FIFOs held by the runs of the process, found by the file (device and inode) that the
/// write opens: a write deep in a run has no record of the run to look in.
struct Held_Fifos_Type {
  std::mutex Lock;
  std::map<std::pair<dev_t, ino_t>, Held_Fifo_Type> Held;
};
Held_Fifos_Type& Held_Fifos() {
  static Held_Fifos_Type held;
  return held;
}

/// The descriptor held for the FIFO `st`, taken from its holder; -1 when none is held.
int Take_Held_Fifo(const struct stat& st) {
  Held_Fifos_Type& h = Held_Fifos();
  const std::lock_guard<std::mutex> lock(h.Lock);
  const auto it = h.Held.find({st.st_dev, st.st_ino});
  if (it == h.Held.end()) return -1;
  const int fd = it->second.Descriptor;
  h.Held.erase(it);
  return fd;
}

/// Holds `fd`, open on the FIFO `st`, for `holds`; a FIFO held already keeps its first.
void Hold_Fifo(const struct stat& st, int fd, const Output_Holds_Type& holds) {
  Held_Fifos_Type& h = Held_Fifos();
  const std::lock_guard<std::mutex> lock(h.Lock);
  const auto [it, added] = h.Held.emplace(std::make_pair(st.st_dev, st.st_ino), Held_Fifo_Type{fd, &holds});
  if (!added) ::close(fd);
}

/// Opens the special file `name` of `folder` for writing without waiting: a FIFO that no
/// program reads fails with ENXIO at once, and a device is not waited on for a line.
int Open_Special_Now(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int code = errno;
    ::close(fd);
    errno = code;
    return -1;
  }
  return fd;
}

/// A special file opened as it is: never created, never truncated, never waited on, and
/// refused when it has become a regular file since it was looked at.
bool Open_In_Place(File_Replacement_Type& r, std::string& error) {
  struct stat now {};
  int fd = ::fstatat(r.Folder, r.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISFIFO(now.st_mode)
               ? Take_Held_Fifo(now)
               : -1;
  if (S_ISSOCK(now.st_mode)) {
    error = Output_Refusal(r.Path, "a socket, not a file");
    return false;
  }
  if (fd < 0) fd = Open_Special_Now(r.Folder, r.Name);
  if (fd < 0) {
    error = errno == ENXIO && S_ISFIFO(now.st_mode) ? Output_Refusal(r.Path, Unread_Fifo) : Opening_Error(r.Path, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
    ::close(fd);
    error = Opening_Error(r.Path, EAGAIN);
    return false;
  }
  r.Descriptor = fd;
  return true;
}

/// The start of the names of the temporary files of the file `name`: ".oranvel-", a tag of
/// eight hexadecimal digits made from the name, and "-". The process that makes one follows
/// in its name, then a few letters drawn at random.
std::string Temporary_Prefix(const std::string& name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(hash));
  return std::string(".oranvel-") + tag + "-";
}

/// True while the process `pid` runs (or may run: one of another user).
bool Process_Runs(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

/// The names in `folder` (read from its start) of the temporaries that `prefix` begins whose
/// process no longer runs: what killed runs left.
std::vector<std::string> Names_Of_Ended_Processes(DIR* folder, const std::string& prefix) {
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(folder)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    pid_t pid = 0;
    const auto [end, code] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (code != std::errc() || end == rest.data() || *end != '-' || Process_Runs(pid)) continue;
    stale.emplace_back(name);
  }
  return stale;
}

/// Removes from the folder of `r` the temporary files of its target that a process which no
/// longer runs left behind (a run killed before it could remove them). A file is removed only
/// when its name is that of a temporary of this target, its process has ended, it is a
/// regular file of the user running the program with no other name (never a link), and no
/// process holds it open for writing (each replacement holds a lock on its temporary).
void Remove_Stale_Temporaries(const File_Replacement_Type& r) {
  const int fd = ::openat(r.Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    ::close(fd);
    return;
  }
  const std::vector<std::string> stale = Names_Of_Ended_Processes(folder, Temporary_Prefix(r.Name));
  for (const std::string& name : stale) {
    const int file = ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) continue;
    struct stat st {}, now {};
    if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
        ::flock(file, LOCK_EX | LOCK_NB) == 0 && ::fstatat(fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      ::unlinkat(fd, name.c_str(), 0);
    ::close(file);
  }
  ::closedir(folder);
}

/// Six letters drawn at random, the end of the name of a temporary file.
std::string Random_Letters() {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 draw{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string six;
  for (int i = 0; i < 6; ++i) six += letters[pick(draw)];
  return six;
}

/// Makes something of a free name: `prefix`, the process number, "-" and six random letters,
/// by `create` (given the name; an openat with O_EXCL or a mkdirat, failing with EEXIST where
/// the name is taken). Gives what `create` gave, with the name in `name`; or -1 with errno
/// set, when it failed otherwise or a hundred names were taken (EEXIST).
template <class Create>
int Create_Under_Free_Name(const std::string& prefix, Create&& create, std::string& name) {
  const std::string own = prefix + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tried = own + Random_Letters();
    const int result = create(tried.c_str());
    if (result >= 0) {
      name = std::move(tried);
      return result;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

/// A new file of a free name in the folder of `r`, created exclusively: the name is the same
/// few characters whatever the target's, so that any name the target may have can be written,
/// and says whose temporary it is (see Temporary_Prefix). It is locked while it is open, so
/// that a later write of the same file, which removes what killed runs left, leaves it be.
int Create_Temporary(File_Replacement_Type& r) {
  const auto create = [&](const char* name) {
    return ::openat(r.Folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  };
  const int fd = Create_Under_Free_Name(Temporary_Prefix(r.Name), create, r.Temporary);
  if (fd >= 0) (void)::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

/// Why no temporary file could be made beside `r.Target`: a folder that may not be written
/// (its permissions, an immutable folder, a read-only file system) is named as what refused
/// (kept in r.Failure_Folder), not the file, which may well be writable itself.
std::string Temporary_Error(File_Replacement_Type& r, int code) {
  if (code != EACCES && code != EPERM && code != EROFS) return Opening_Error(r.Path, code);
  std::error_code ec;
  fs::path folder = fs::path(r.Target).parent_path();
  fs::path shown = folder.empty() ? fs::current_path(ec) : fs::absolute(folder, ec).lexically_normal();
  if (!ec && shown.has_parent_path() && shown.filename().empty()) shown = shown.parent_path();
  r.Failure_Folder = (ec || shown.empty() ? (folder.empty() ? fs::path(".") : folder) : shown).string();
  Last_Open_Failure = code;
  return "Error opening file: " + r.Path + " (its folder " + r.Failure_Folder + " may not be written: " +
         Reason(code) + ")";
}

/// A failure of the call that sets a file's mode which says only that the file system cannot
/// keep modes (FAT, a FAT through FUSE, some network file systems: "Function not implemented",
/// "Operation not permitted", "Operation not supported"): the file then has what that file
/// system gives every file, and the write goes on.
bool Modes_Not_Kept(int code) { return code == ENOSYS || code == EPERM || code == ENOTSUP || code == EOPNOTSUPP; }

bool Open_Temporary(File_Replacement_Type& r, const Plan_Type& plan, std::string& error) {
  Remove_Stale_Temporaries(r);
  const int fd = Create_Temporary(r);
  if (fd < 0) {
    error = Temporary_Error(r, errno);
    return false;
  }
  // The new file takes the place of the old one with its owner, group and permissions,
  // set always: a folder with the setgid bit gives a new file the folder's group, which
  // may let others read it. Where the process may not give the owner, it still gives the
  // group when it may; a new file gets the umask's permissions. A file system that cannot
  // keep them (Modes_Not_Kept) takes the file with the modes it gives.
  mode_t mode = New_File_Mode();
  if (plan.Exists) {
    mode = plan.Status.st_mode & 07777;
    if (::fchown(fd, plan.Status.st_uid, plan.Status.st_gid) != 0)
      (void)!::fchown(fd, static_cast<uid_t>(-1), plan.Status.st_gid);
  }
  if (::fchmod(fd, mode) != 0 && !Modes_Not_Kept(errno)) {
    const int code = errno;
    ::close(fd);
    ::unlinkat(r.Folder, r.Temporary.c_str(), 0);
    r.Temporary.clear();
    error = Opening_Error(r.Path, code);
    return false;
  }
  r.Descriptor = fd;
  return true;
}

/// A regular file appended to in place: created when there is none, and only ever the file
/// that was planned, with no other name.
bool Open_For_Append(File_Replacement_Type& r, const Plan_Type& plan, std::string& error) {
  const std::string refused = "Refused to append to file: " + r.Path + " (a file with other names, which would all change)";
  if (plan.Exists && plan.Status.st_nlink > 1) {
    error = refused;
    return false;
  }
  const int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (plan.Exists ? 0 : O_CREAT | O_EXCL);
  const int fd = ::openat(r.Folder, r.Name.c_str(), flags, 0666);
  if (fd < 0) {
    error = Opening_Error(r.Path, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (plan.Exists && (st.st_dev != plan.Status.st_dev || st.st_ino != plan.Status.st_ino))) {
    ::close(fd);
    error = Opening_Error(r.Path, EAGAIN);  // changed since it was looked at
    return false;
  }
  if (st.st_nlink > 1) {
    ::close(fd);
    error = refused;
    return false;
  }
  r.Descriptor = fd;
  return true;
}

/// Closes the folder of `r`.
void Release_Folder(File_Replacement_Type& r) {
  if (r.Folder >= 0) ::close(r.Folder);
  r.Folder = -1;
}

/// Plans `path` and opens what its text goes to: in place for a special file, a temporary
/// for a file written whole, the file itself for one appended to.
bool Begin_Writing(const std::string& path, bool append, File_Replacement_Type& r, std::string& error) {
  Abandon_File_Replacement(r);
  r = File_Replacement_Type{};
  r.Path = path;
  r.Sync = !append;
  Last_Open_Failure = 0;
  Plan_Type plan;
  bool begun = Plan_Replacement(path, plan, error);
  if (begun) {
    Take_Folder(r, plan);
    // A dangling link holds nothing to append to: a new file takes its place when finished.
    begun = plan.In_Place                   ? Open_In_Place(r, error)
            : !append || plan.Dangling_Link ? Open_Temporary(r, plan, error)
                                            : Open_For_Append(r, plan, error);
  }
  if (!begun) {
    r.Failure = Last_Open_Failure;
    Release_Folder(r);
  }
  return begun;
}

}  // namespace

bool Begin_File_Replacement(const std::string& path, File_Replacement_Type& r, std::string& error) {
  return Begin_Writing(path, false, r, error);
}

Output_Holds_Type::~Output_Holds_Type() {
  Held_Fifos_Type& h = Held_Fifos();
  const std::lock_guard<std::mutex> lock(h.Lock);
  for (auto it = h.Held.begin(); it != h.Held.end();) {
    if (it->second.Holds != this) {
      ++it;
      continue;
    }
    ::close(it->second.Descriptor);
    it = h.Held.erase(it);
  }
}

bool Check_Output_File(const std::string& path, Output_Holds_Type& holds, std::string& error) {
  Last_Open_Failure = 0;
  Plan_Type plan;
  std::string planned;
  if (!Plan_Replacement(path, plan, planned)) {
    // A folder and a name too long are known now; a link refused, or a folder that cannot be
    // reached, the write itself reports as it always does.
    if (Last_Open_Failure != EISDIR && Last_Open_Failure != ENAMETOOLONG) return true;
    error = planned;
    return false;
  }
  if (!plan.Exists || !plan.In_Place) return true;
  const struct stat& st = plan.Status;
  if (S_ISSOCK(st.st_mode)) {
    error = Output_Refusal(path, "a socket, not a file");
    return false;
  }
  if (!S_ISFIFO(st.st_mode)) return true;  // a device is written into
  const int fd = Open_Special_Now(plan.Folder.At.Get(), plan.Name);
  if (fd < 0) {
    error = errno == ENXIO ? Output_Refusal(path, Unread_Fifo) : Opening_Error(path, errno);
    return false;
  }
  Hold_Fifo(st, fd, holds);
  return true;
}

std::string Input_Output_Refusal(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
  // The file each name leads to, links followed: a link or another name of an input is the
  // input all the same.
  const auto file_of = [](const std::string& name, struct stat& st) {
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  std::vector<std::pair<const std::string*, struct stat>> read;
  for (const std::string& input : inputs)
    if (struct stat st {}; file_of(input, st)) read.emplace_back(&input, st);
  for (const std::string& output : outputs) {
    struct stat st {};
    if (!file_of(output, st)) continue;
    for (const auto& [input, was] : read)
      if (was.st_dev == st.st_dev && was.st_ino == st.st_ino)
        return Output_Refusal(output, "it is the input " + *input + " of the run, whose text would be lost");
  }
  return {};
}

bool Check_Output_Files(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                        Output_Holds_Type& holds, std::string& error) {
  if (std::string refusal = Input_Output_Refusal(outputs, inputs); !refusal.empty()) {
    error = std::move(refusal);
    return false;
  }
  for (const std::string& path : outputs)
    if (!Check_Output_File(path, holds, error)) return false;
  return true;
}

bool Begin_File_Append(const std::string& path, File_Replacement_Type& r, std::string& error) {
  return Begin_Writing(path, true, r, error);
}

bool Write_Replacement(File_Replacement_Type& r, std::string_view text, std::string& error) {
  int failure = r.Descriptor < 0 ? EBADF : 0;
  for (std::size_t done = 0; failure == 0 && done < text.size();) {
    const ssize_t n = ::write(r.Descriptor, text.data() + done, text.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n == 0)
      failure = EIO;  // no progress: never loop on it
    else if (errno != EINTR)
      failure = errno;
  }
  if (failure == 0) return true;
  error = Writing_Error(r.Path, failure);
  Abandon_File_Replacement(r);
  r.Failure = failure;
  return false;
}

bool Write_Replacement(File_Replacement_Type& r, const std::vector<std::string>& lines, std::string& error) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  return Write_Replacement(r, text, error);
}

bool Finish_File_Replacement(File_Replacement_Type& r, std::string& error) {
  // The new text is on the disk before it takes the name: a crash after the rename never
  // leaves an empty or partial file where the earlier one was.
  if (!Sync_File_Replacement(r, error)) return false;
  int failure = ::close(r.Descriptor) != 0 ? errno : 0;
  r.Descriptor = -1;
  if (!r.Temporary.empty()) {
    if (failure == 0 && ::renameat(r.Folder, r.Temporary.c_str(), r.Folder, r.Name.c_str()) != 0) failure = errno;
    if (failure != 0) ::unlinkat(r.Folder, r.Temporary.c_str(), 0);
    r.Temporary.clear();
  }
  Release_Folder(r);
  if (failure == 0) return true;
  error = Writing_Error(r.Path, failure);
  r.Failure = failure;
  return false;
}

bool Sync_File_Replacement(File_Replacement_Type& r, std::string& error) {
  if (r.Descriptor < 0) {
    error = Writing_Error(r.Path, EBADF);
    r.Failure = EBADF;
    return false;
  }
  if (r.Temporary.empty() || !r.Sync) return true;
  if (::fsync(r.Descriptor) == 0) {
    r.Sync = false;  // done: the finish renames at once
    return true;
  }
  const int failure = errno;
  error = Writing_Error(r.Path, failure);
  Abandon_File_Replacement(r);
  r.Failure = failure;
  return false;
}

bool Publish_File_Replacement(File_Replacement_Type& r, std::string& error) {
  if (!Sync_File_Replacement(r, error)) return false;
  if (r.Temporary.empty()) return true;
  if (::renameat(r.Folder, r.Temporary.c_str(), r.Folder, r.Name.c_str()) == 0) {
    r.Temporary.clear();
    return true;
  }
  // The replacement stays as it was, its temporary file still its own: a folder that
  // refused the name for a moment lets the temporary go when the caller abandons it.
  const int failure = errno;
  error = Writing_Error(r.Path, failure);
  r.Failure = failure;
  return false;
}

namespace {

/// The file `name` of `folder` opened to be read, never followed (a link is no file read),
/// never waited on; -1 when none can be opened.
int Open_Named(int folder, const std::string& name) {
  return ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

/// Whether the file `name` of `folder` is the file that `is_read` accepts; a file that cannot
/// be opened to tell is not, with `unopened` the reason (kept in the replacement's Failure).
bool Holds_File_Read(int folder, const std::string& name, const std::function<bool(int)>& is_read, int& unopened) {
  const int fd = Open_Named(folder, name);
  if (fd < 0) {
    unopened = errno;
    return false;
  }
  const bool same = is_read(fd);
  ::close(fd);
  return same;
}

/// Whether `name` of `folder` is the file `st` describes (the same device and inode).
bool Holds(int folder, const std::string& name, const struct stat& st) {
  struct stat now {};
  return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
         now.st_ino == st.st_ino;
}

/// True for the reasons a file system gives for a kind of rename it does not make.
bool Not_Made_Here(int code) { return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP; }

/// Renames `from` to `to` in `folder` only while nothing has the name `to`: 0, EEXIST when
/// something has it, or the reason of the failure. Where the file system renames only over
/// a name, the file is linked to the name (which fails where one is) and its old name
/// removed; where it has no links either, the name is looked at right before the rename.
/// `from` is a name of this program's own that no other program uses.
int Move_Into_Free_Name(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!Not_Made_Here(errno)) return errno;
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  struct stat there {};
  if (::fstatat(folder, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

/// The way of a file system that cannot exchange two names: the file under the target's name
/// is moved aside, under a name that no cleaning of temporary files removes (a run killed
/// then leaves it there), and looked at. The file read gives the name to the new file, unless
/// a save took it meanwhile; another file (a save since the read) goes back to its name,
/// unless a later save holds it. For a moment the name holds nothing, never a file written
/// over.
Replacement_Outcome Replace_Through_Aside(File_Replacement_Type& r, const std::function<bool(int)>& is_read,
                                          const Replacement_Seam_Type& seam, int& failure) {
  const std::string aside = Temporary_Prefix(r.Name) + "read-" + std::to_string(::getpid()) + "-" + Random_Letters();
  if (::renameat2(r.Folder, r.Name.c_str(), r.Folder, aside.c_str(), RENAME_NOREPLACE) != 0 &&
      (!Not_Made_Here(errno) || ::renameat(r.Folder, r.Name.c_str(), r.Folder, aside.c_str()) != 0)) {
    if (errno == ENOENT) return Replacement_Outcome::Kept;  // the file read was removed
    failure = errno;
    return Replacement_Outcome::Failed;
  }
  const bool read = Holds_File_Read(r.Folder, aside, is_read, r.Failure);
  if (seam.Name_Free) seam.Name_Free();
  const int code = Move_Into_Free_Name(r.Folder, read ? r.Temporary : aside, r.Name);
  if (read && code == 0) {
    ::unlinkat(r.Folder, aside.c_str(), 0);
    return Replacement_Outcome::Replaced;
  }
  if (code == 0) return Replacement_Outcome::Kept;
  if (code == EEXIST) {
    // A save took the name while it was free: it is newer than what was moved aside.
    ::unlinkat(r.Folder, aside.c_str(), 0);
    return Replacement_Outcome::Kept;
  }
  // The name could not be given: the file read goes back to it (a save kept aside stays
  // there, under its name, and the failure says so).
  failure = code;
  if (read && Move_Into_Free_Name(r.Folder, aside, r.Name) == EEXIST) ::unlinkat(r.Folder, aside.c_str(), 0);
  return Replacement_Outcome::Failed;
}

/// The new file and the file under the target's name exchange their names in one step; what
/// came out is looked at, and when it is not the file read the names are exchanged back.
Replacement_Outcome Replace_By_Exchange(File_Replacement_Type& r, const std::function<bool(int)>& is_read,
                                        const Replacement_Seam_Type& seam, int& failure) {
  if (::renameat2(r.Folder, r.Temporary.c_str(), r.Folder, r.Name.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) return Replacement_Outcome::Kept;  // the file read was removed
    if (Not_Made_Here(errno)) return Replace_Through_Aside(r, is_read, seam, failure);
    failure = errno;
    return Replacement_Outcome::Failed;
  }
  if (Holds_File_Read(r.Folder, r.Temporary, is_read, r.Failure)) {
    ::unlinkat(r.Folder, r.Temporary.c_str(), 0);
    return Replacement_Outcome::Replaced;
  }
  if (::renameat2(r.Folder, r.Temporary.c_str(), r.Folder, r.Name.c_str(), RENAME_EXCHANGE) == 0)
    return Replacement_Outcome::Kept;
  failure = errno;
  return Replacement_Outcome::Failed;
}

}  // namespace

Replacement_Outcome Finish_Replacement_Of_File_Read(File_Replacement_Type& r, const std::function<bool(int)>& is_read,
                                                    std::string& error, const Replacement_Seam_Type& seam) {
  if (r.Descriptor >= 0 && r.Temporary.empty())
    return Finish_File_Replacement(r, error) ? Replacement_Outcome::Replaced : Replacement_Outcome::Failed;
  if (!Sync_File_Replacement(r, error)) return Replacement_Outcome::Failed;
  int failure = 0;
  struct stat mine {};
  if (::fstat(r.Descriptor, &mine) != 0) failure = errno;
  if (::close(r.Descriptor) != 0 && failure == 0) failure = errno;
  r.Descriptor = -1;
  Replacement_Outcome outcome = Replacement_Outcome::Failed;
  bool swapped = false;
  if (failure == 0) {
    if (seam.Before_Swap) seam.Before_Swap();
    swapped = true;
    outcome = seam.Without_Exchange ? Replace_Through_Aside(r, is_read, seam, failure)
                                    : Replace_By_Exchange(r, is_read, seam, failure);
  }
  // The new text is dropped wherever it stands, unless it took the name; once the names were
  // swapped, a file of anyone else under the temporary's name (a save that could not be
  // given back) stays.
  if (!r.Temporary.empty() && outcome != Replacement_Outcome::Replaced && (!swapped || Holds(r.Folder, r.Temporary, mine)))
    ::unlinkat(r.Folder, r.Temporary.c_str(), 0);
  r.Temporary.clear();
  Release_Folder(r);
  if (outcome == Replacement_Outcome::Failed) {
    error = Writing_Error(r.Path, failure);
    r.Failure = failure;
  }
  return outcome;
}

bool File_Is_Read_Only(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (::geteuid() == 0) return (st.st_mode & S_IWUSR) == 0;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

void Abandon_File_Replacement(File_Replacement_Type& r) {
  if (r.Descriptor >= 0) ::close(r.Descriptor);
  r.Descriptor = -1;
  if (!r.Temporary.empty()) ::unlinkat(r.Folder, r.Temporary.c_str(), 0);
  r.Temporary.clear();
  Release_Folder(r);
}

namespace {

/// Removes the folder `name` of `parent` and what it holds, when it is a folder of the user
/// running the program (never a link); what it holds is removed without following a link.
void Remove_Own_Folder(int parent, const std::string& name) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return;
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* folder = ::fdopendir(fd)) {
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* e = ::readdir(folder)) {
      const std::string entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      struct stat in {};
      entries.emplace_back(entry, ::fstatat(fd, entry.c_str(), &in, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(in.st_mode));
    }
    for (const auto& [entry, is_folder] : entries) {
      if (is_folder) Remove_Own_Folder(fd, entry);
      else ::unlinkat(fd, entry.c_str(), 0);
    }
    ::closedir(folder);
  } else {
    ::close(fd);
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

/// The folder that holds `given` ("." for a bare name) in `parent`, opened for reading: its
/// descriptor, or -1 with errno set.
int Open_Parent_Folder(const fs::path& given, fs::path& parent) {
  parent = given.parent_path().empty() ? fs::path(".") : given.parent_path();
  return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::string Make_Temporary_Folder(const std::string& path, std::string& error) {
  const fs::path given(path);
  fs::path parent;
  const std::string prefix = Temporary_Prefix(given.filename().string());
  const int fd = Open_Parent_Folder(given, parent);
  if (fd < 0) {
    error = "Cannot make a temporary folder in " + parent.string() + ": " + Reason(errno);
    return {};
  }
  if (DIR* folder = ::fdopendir(::dup(fd))) {
    for (const std::string& name : Names_Of_Ended_Processes(folder, prefix)) Remove_Own_Folder(fd, name);
    ::closedir(folder);
  }
  std::string name;
  const auto create = [&](const char* tried) { return ::mkdirat(fd, tried, 0700); };
  const int made = Create_Under_Free_Name(prefix, create, name);
  const int code = errno;
  ::close(fd);
  if (made == 0) return (parent / name).string();
  error = "Cannot make a temporary folder in " + parent.string() + ": " + Reason(code);
  return {};
}

void Remove_Temporary_Folder(const std::string& folder) {
  const fs::path given(folder);
  fs::path parent;
  const int fd = Open_Parent_Folder(given, parent);
  if (fd < 0) return;
  Remove_Own_Folder(fd, given.filename().string());
  ::close(fd);
}

bool Replace_File(const std::string& path, std::string_view text, std::string& error) {
  File_Replacement_Type r;
  return Begin_File_Replacement(path, r, error) && Write_Replacement(r, text, error) &&
         Finish_File_Replacement(r, error);
}

bool Replace_File(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  File_Replacement_Type r;
  return Begin_File_Replacement(path, r, error) && Write_Replacement(r, lines, error) &&
         Finish_File_Replacement(r, error);
}

bool Begin_Replacing_Text(const std::string& path, Replacing_Text_Type& out, std::string& error) {
  out.Text.str("");
  return Begin_File_Replacement(path, out.File, error);
}

bool Commit_Replacing_Text(Replacing_Text_Type& out, std::string& error) {
  return Write_Replacement(out.File, out.Text.view(), error) && Finish_File_Replacement(out.File, error);
}

}  // namespace orvl
