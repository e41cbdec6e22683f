// path_names.hpp
// File paths as users type them: joined with '/', split into folder and name at the last
// '/' or '\' (files named on other systems keep their folders), and the extension of the
// name.
#pragma once
#include <string>
#include <string_view>

namespace orvl {

/// A path split at its last separator: `folder` ends with that separator ("" when there
/// is none), `name` is the rest.
struct Path_Parts {
  std::string folder;
  std::string name;
};

/// `folder` and `name` joined with one '/' (none added when `folder` is empty or already
/// ends with '/' or '\'; `name` alone when `folder` is empty).
std::string Join_Path(std::string_view folder, std::string_view name);
/// Splits `path` at its last '/' or '\'.
Path_Parts Split_Path(std::string_view path);
/// The name of `path` from its last '.' to its end (".xrdml"), "" without a '.' in the name.
std::string Path_Extension(std::string_view path);

}  // namespace orvl
