// fuzz_scratch.hpp
// The scratch folder of a fuzz target: one folder per process, in memory where it can be, made
// on first use and removed with all it holds when the process ends, so that the files a
// target writes for its readers do not stay behind.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace orvl_fuzz {

/// Where scratch folders go: a file system in memory when the system has one that may be
/// written (/dev/shm), else the temporary folder. Every input is written to a file and read
/// back; on a disk, the journal of that write would cost more than the input.
inline std::filesystem::path Scratch_Root() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

/// The folder of this process, made when first asked for.
inline const std::filesystem::path& Scratch_Folder() {
  struct Folder {
    std::filesystem::path path = Scratch_Root() / ("orvl_fuzz_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

/// Writes the fuzzer's bytes to the file `path`; false when it cannot be written whole.
inline bool Write_Input(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

/// The working folder moved to `folder` for the life of the record, then back: the fuzzer
/// names its corpus relative to the folder it was started in.
struct Working_Folder {
  std::filesystem::path before = std::filesystem::current_path();
  explicit Working_Folder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
  ~Working_Folder() { std::filesystem::current_path(before); }
  Working_Folder(const Working_Folder&) = delete;
  Working_Folder& operator=(const Working_Folder&) = delete;
};

/// The fuzzer's arguments with its artifact paths made absolute against the folder it was
/// started in (that folder when none is given), for LLVMFuzzerInitialize of a target that
/// works in another folder: a crash or a time-out is written while that folder is current.
inline void Absolute_Artifact_Paths(int* argc, char*** argv) {
  const std::filesystem::path start = std::filesystem::current_path();
  const auto absolute = [&](std::string_view path) {
    return path.empty() || path.front() == '/' ? std::string(path) : (start / path).string();
  };
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  bool prefix_given = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path="})
      if (a.rfind(flag, 0) == 0) {
        a = std::string(flag) + absolute(std::string_view(a).substr(flag.size()));
        prefix_given = prefix_given || flag[1] == 'a';
      }
    args.push_back(a);
  }
  if (!prefix_given) args.push_back("-artifact_prefix=" + (start / "").string());
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

/// A file of the scratch folder.
inline std::string Scratch_File(std::string_view name) { return (Scratch_Folder() / name).string(); }

}  // namespace orvl_fuzz
