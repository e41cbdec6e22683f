// file_replacement.cpp
// What a path is decides how it is replaced: the path is looked at without following a link
// first, then through it; a temporary file is made with mkstemp beside the file it will
// replace, and a device or other special file is opened without O_CREAT, so that nothing is
// ever created where the path did not name a regular file.
#include "library/text/file_replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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

/// How `path` is to be replaced: the file that takes the text, whether it is written in
/// place, and its status when it exists.
struct Plan_Type {
  std::string Target;
  bool In_Place = false;
  bool Exists = false;
  bool Through_Link = false;  // Target was reached through links from the path
  bool Dangling_Link = false;  // the path is a link that leads nowhere yet
  struct stat Status {};
};

/// A link is followed only when the user running the program made it, or root did: a link
/// that another user could plant in a shared folder never leads a write anywhere.
bool Trusted_Link(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

/// The end of the chain of links that starts at `path` (itself a link), each checked as it
/// is met; false with `error` for a link that is not trusted or a chain that goes round.
bool Follow_Links(const std::string& path, const struct stat& first, std::string& end, std::string& error) {
  fs::path at = path;
  struct stat st = first;
  for (int hops = 0; S_ISLNK(st.st_mode); ++hops) {
    std::error_code ec;
    if (hops == 40) {
      error = Opening_Error(path, ELOOP);
      return false;
    }
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) {
      error = Opening_Error(path, ec.value());
      return false;
    }
    if (!Trusted_Link(st)) {
      error = "Refused to write file: " + path + " (a link of another user, to " + to.string() + ")";
      return false;
    }
    at = to.is_absolute() ? to : at.parent_path() / to;
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        error = Opening_Error(path, errno);
        return false;
      }
      end.clear();  // a link that leads nowhere yet
      return true;
    }
  }
  end = at.string();
  return true;
}

/// A link to a regular file: its target, when the user running the program owns it and may
/// write its folder.
bool Plan_Link_Target(const std::string& path, const std::string& end, const struct stat& status, Plan_Type& plan,
                      std::string& error) {
  std::error_code ec;
  const fs::path target = fs::canonical(end, ec);
  if (ec) {
    error = Opening_Error(path, ec.value());
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    error = Refusal(path, target.string(), "which belongs to another user");
    return false;
  }
  const fs::path folder = target.parent_path();
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = Refusal(path, target.string(), "in the folder " + folder.string() + ", which may not be written");
    return false;
  }
  plan.Target = target.string();
  plan.Exists = true;
  plan.Through_Link = true;
  plan.Status = status;
  return true;
}

bool Plan_Replacement(const std::string& path, Plan_Type& plan, std::string& error) {
  plan = Plan_Type{};
  plan.Target = path;
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0) {
    if (errno == ENOENT) return true;
    error = Opening_Error(path, errno);
    return false;
  }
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
  std::string end;
  if (!Follow_Links(path, own, end, error)) return false;
  // A link that leads nowhere yet is replaced itself, by a file in its own folder.
  if (end.empty()) {
    plan.Dangling_Link = true;
    return true;
  }
  struct stat linked {};
  if (::lstat(end.c_str(), &linked) != 0) {
    error = Opening_Error(path, errno);
    return false;
  }
  if (S_ISDIR(linked.st_mode)) {
    error = Opening_Error(path, EISDIR);
    return false;
  }
  if (!S_ISREG(linked.st_mode)) {
    plan.Target = end;
    plan.Exists = true;
    plan.Through_Link = true;
    plan.Status = linked;
    plan.In_Place = true;
    return true;
  }
  return Plan_Link_Target(path, end, linked, plan, error);
}

/// The permissions of a new file: those the umask leaves of rw-rw-rw-.
mode_t New_File_Mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

/// A special file opened as it is: never created, never truncated, and refused when it has
/// become a regular file since it was looked at.
bool Open_In_Place(File_Replacement_Type& r, std::string& error) {
  const int fd = ::open(r.Target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = Opening_Error(r.Path, errno);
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

bool Open_Temporary(File_Replacement_Type& r, const Plan_Type& plan, std::string& error) {
  std::string name = r.Target + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Opening_Error(r.Path, errno);
    return false;
  }
  // The new file takes the place of the old one with its owner, group and permissions
  // (the owner only where the process may give it; a new file gets the umask's).
  mode_t mode = New_File_Mode();
  if (plan.Exists) {
    mode = plan.Status.st_mode & 07777;
    if (plan.Status.st_uid != ::geteuid() || plan.Status.st_gid != ::getegid())
      (void)!::fchown(fd, plan.Status.st_uid, plan.Status.st_gid);
  }
  if (::fchmod(fd, mode) != 0) {
    const int code = errno;
    ::close(fd);
    ::unlink(name.c_str());
    error = Opening_Error(r.Path, code);
    return false;
  }
  r.Temporary = name;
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
  const int fd = ::open(r.Target.c_str(), flags, 0666);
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
    r.Target = plan.Target;
    // A dangling link holds nothing to append to: a new file takes its place when finished.
    begun = plan.In_Place                   ? Open_In_Place(r, error)
            : !append || plan.Dangling_Link ? Open_Temporary(r, plan, error)
                                            : Open_For_Append(r, plan, error);
  }
  if (!begun) r.Failure = Last_Open_Failure;
  return begun;
}

}  // namespace

bool Begin_File_Replacement(const std::string& path, File_Replacement_Type& r, std::string& error) {
  return Begin_Writing(path, false, r, error);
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
  return false;
}

bool Finish_File_Replacement(File_Replacement_Type& r, std::string& error) {
  if (r.Descriptor < 0) {
    error = Writing_Error(r.Path, EBADF);
    return false;
  }
  int failure = 0;
  if (!r.Temporary.empty() && r.Sync && ::fsync(r.Descriptor) != 0) failure = errno;
  if (::close(r.Descriptor) != 0 && failure == 0) failure = errno;
  r.Descriptor = -1;
  if (!r.Temporary.empty()) {
    if (failure == 0 && ::rename(r.Temporary.c_str(), r.Target.c_str()) != 0) failure = errno;
    if (failure != 0) ::unlink(r.Temporary.c_str());
    r.Temporary.clear();
  }
  if (failure == 0) return true;
  error = Writing_Error(r.Path, failure);
  return false;
}

bool Publish_File_Replacement(File_Replacement_Type& r, std::string& error) {
  if (r.Descriptor < 0) {
    error = Writing_Error(r.Path, EBADF);
    return false;
  }
  if (r.Temporary.empty()) return true;
  int failure = 0;
  if (r.Sync && ::fsync(r.Descriptor) != 0) failure = errno;
  if (failure == 0 && ::rename(r.Temporary.c_str(), r.Target.c_str()) != 0) failure = errno;
  if (failure == 0) {
    r.Temporary.clear();
    return true;
  }
  error = Writing_Error(r.Path, failure);
  Abandon_File_Replacement(r);
  return false;
}

void Abandon_File_Replacement(File_Replacement_Type& r) {
  if (r.Descriptor >= 0) ::close(r.Descriptor);
  r.Descriptor = -1;
  if (!r.Temporary.empty()) ::unlink(r.Temporary.c_str());
  r.Temporary.clear();
}

bool Replace_File(const std::string& path, std::string_view text, std::string& error) {
  File_Replacement_Type r;
  return Begin_File_Replacement(path, r, error) && Write_Replacement(r, text, error) &&
         Finish_File_Replacement(r, error);
}

bool Replace_File(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  return Replace_File(path, text, error);
}

bool Begin_Replacing_Text(const std::string& path, Replacing_Text_Type& out, std::string& error) {
  out.Text.str("");
  return Begin_File_Replacement(path, out.File, error);
}

bool Commit_Replacing_Text(Replacing_Text_Type& out, std::string& error) {
  return Write_Replacement(out.File, out.Text.view(), error) && Finish_File_Replacement(out.File, error);
}

}  // namespace orvl
