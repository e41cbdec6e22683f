// scratch_root.hpp
// The folder that holds a test process's scratch folders. It is made by mkdtemp in the
// system's temporary folder, so that no other run (of this user or of another, whose process
// once had the same number) holds it, and it goes with all it holds when the process that
// made it ends, so that no run leaves its scratch behind.
//
//   const fs::path dir = scratch_root::Scratch_Root() / ("mirandel_" + name);
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace scratch_root {

/// The scratch folder of this process: "orvl_tests_XXXXXX" in the temporary folder, made at
/// its first use and removed at the end of the process that made it (a child forked from it
/// that ends through exit() leaves it to its parent).
inline const std::filesystem::path& Scratch_Root() {
  struct Root {
    std::filesystem::path Path;
    pid_t Owner = ::getpid();
    Root() {
      std::string name = (std::filesystem::temp_directory_path() / "orvl_tests_XXXXXX").string();
      if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("no scratch folder can be made in " + name);
      Path = name;
    }
    ~Root() {
      if (::getpid() != Owner) return;
      namespace fs = std::filesystem;
      std::error_code ec;
      // A test may leave a folder it made read-only: it is opened again to be emptied.
      for (auto e = fs::recursive_directory_iterator(Path, ec); !ec && e != fs::recursive_directory_iterator();
           e.increment(ec))
        if (!e->is_symlink(ec)) fs::permissions(e->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(Path, ec);
    }
  };
  static const Root root;
  return root.Path;
}

}  // namespace scratch_root
