// path_names.cpp
// Joining and splitting typed file paths, whether a path is too long to name a file, and the
// note on where a data base was sought.
#include "library/text/path_names.hpp"

#include "library/text/program_stop.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvl {

namespace {
bool Is_Separator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string Join_Path(std::string_view folder, std::string_view name) {
  std::string p(folder);
  if (!p.empty() && !Is_Separator(p.back())) p += '/';
  p += name;
  return p;
}

Path_Parts Split_Path(std::string_view path) {
  // Either separator counts, whichever comes last. The cut falls just after it, so folder followed
  // by name gives back the path unchanged: "a/b.x" gives "a/" and "b.x", and "a/" gives an empty
  // name.
  const std::size_t at = path.find_last_of("/\\");
  if (at == std::string_view::npos) return {std::string(), std::string(path)};
  return {std::string(path.substr(0, at + 1)), std::string(path.substr(at + 1))};
}

std::string Path_Extension(std::string_view path) {
  // Splitting first keeps a dot in a folder name out of the search: "run.1/job" has no extension.
  const std::string name = Split_Path(path).name;
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string Shown_File_Name(std::string_view path) {
  if (path.empty()) return {};
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  // Without a readable working folder there is nothing to compare with, so the path stays as
  // typed.
  if (ec) return std::string(path);
  // Normalising works on the text alone: "." and ".." are folded without following symbolic links.
  // The working folder gets the same treatment below, so the two compare in one spelling.
  const std::filesystem::path file = std::filesystem::absolute(std::string(path), ec).lexically_normal();
  if (ec || !file.has_filename()) return std::string(path);
  return file.parent_path() == here.lexically_normal() ? file.filename().string() : file.string();
}

std::string Naming_The_File(std::string_view message, std::string_view name) {
  if (name.empty() || message.find(name) != std::string_view::npos) return std::string(message);
  return std::string(message) + " (file " + std::string(name) + ")";
}

namespace {
/// The value of KESTRANE without trailing blanks, empty when it is not set.
std::string Kestrane_Value() {
  const char* env = std::getenv("KESTRANE");
  // A std::string must not be built from a null pointer, which getenv returns for an unset
  // variable.
  std::string value = env != nullptr ? env : "";
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}
}  // namespace

std::string Database_Lookup_Note(std::string_view path) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(std::string(path)).parent_path();
  // A bare file name has an empty parent, so "." stands in for the working folder. In /home/u it
  // becomes "/home/u/." and normalises to "/home/u/"; the loop below drops that last separator but
  // keeps a lone "/".
  const std::filesystem::path absolute = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
  std::string where = (ec ? folder : absolute.lexically_normal()).string();
  while (where.size() > 1 && Is_Separator(where.back())) where.pop_back();
  const std::string value = Kestrane_Value();
  // A value of blanks only has been trimmed to nothing and counts as not set.
  if (value.empty())
    return "looked for in " + where +
           "; the environment variable KESTRANE (the installation folder that holds Databases) is not set";
  return "looked for in " + where + "; KESTRANE is " + value;
}

std::string Kestrane_Note() {
  const std::string value = Kestrane_Value();
  return value.empty() ? "KESTRANE is not set" : "KESTRANE is " + value;
}

std::string Given_Name_Refusal(std::string_view name, std::string_view what, std::string_view program, int argument) {
  const std::string said(what);
  if (name.empty()) return said + " on the command line (argument " + std::to_string(argument) + ") is empty";
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // The empty name has returned above, so front() and back() are valid here.
  const bool lead = blank(name.front()), trail = blank(name.back());
  if (!lead && !trail) return {};
  return said + " \"" + std::string(name) + "\" on the command line " + (lead ? "begins" : "ends") + " with a blank: " +
         std::string(program) +
         " takes a name as it is given and cannot tell it from the name without the blank; give the name without it "
         "(rename the file)";
}

std::string Input_Output_Names_Refusal(const std::vector<std::string>& names, std::string_view program) {
  constexpr std::string_view what[] = {"The input file name", "The output file name"};
  for (std::size_t k = 0; k < names.size() && k < 2; ++k) {
    // Only the output name may be empty; an empty input name goes on to be refused.
    if (k > 0 && names[k].empty()) continue;
    if (std::string refusal = Given_Name_Refusal(names[k], what[k], program, static_cast<int>(k + 1)); !refusal.empty())
      return refusal;
  }
  return {};
}

std::string File_Name_Length_Problem(std::string_view path) {
  // PATH_MAX counts the terminating null, NAME_MAX does not: hence ">=" here and ">" for each
  // part.
  bool too_long = path.size() >= PATH_MAX;
  // For "ab/c" the parts run 0 to 2 and 3 to 4; start then becomes 5, past the size of 4, and the
  // loop ends.
  for (std::size_t start = 0; !too_long && start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    too_long = end - start > NAME_MAX;
    start = end + 1;
  }
  return too_long ? std::generic_category().message(ENAMETOOLONG) : std::string();
}

void Refuse_Names_Too_Long(const std::vector<std::string>& words, std::string_view prefix) {
  // Every word is tested, whether or not it is meant as a file name, and the first one too long
  // ends the run.
  for (const std::string& word : words) {
    const std::string problem = File_Name_Length_Problem(word);
    if (!problem.empty()) throw Program_Stop(std::string(prefix) + "Error opening file: " + word + " (" + problem + ")");
  }
}

}  // namespace orvl
