// output_names.cpp
// Names of the output files of a run: the input's stem with an extension, numbered
// until a free name is found unless existing files are to be replaced.
#include <filesystem>

#include "programs/stravel/engine/layer_engine.hpp"

namespace stravel {

namespace {
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
constexpr int32_t Last_Number = 999;
}  // namespace

void MAKE_OUTPUT_NAME(const std::string& in_name, std::string& out_name, const std::string& ext, bool& ok,
                      bool replace) {
  ok = false;
  const size_t length = out_name.size();
  std::string name = Trimmed(in_name);
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string e = Trimmed(ext);
  auto store = [&](const std::string& s) {
    out_name = s;
    if (length > 0) out_name.resize(length, ' ');
  };
  if (replace) {
    store(stem + e);
    ok = true;
    return;
  }
  // The numbered names end at 999: when all are taken the search fails rather than
  // going on for ever.
  for (int32_t n = 1; n <= Last_Number; ++n) {
    const std::string candidate = stem + "_" + std::to_string(n) + e;
    std::error_code ec;
    if (!std::filesystem::exists(candidate, ec)) {
      store(candidate);
      ok = true;
      return;
    }
  }
  store("");
}

std::string Sadp_File_Name(bool replace_files, const std::string& file_stem, const std::string& infile) {
  if (!replace_files) return Trimmed(file_stem) + ".sadp";
  std::string name;
  bool ok = true;
  MAKE_OUTPUT_NAME(infile, name, ".sadp", ok, true);
  return name;
}

}  // namespace stravel
