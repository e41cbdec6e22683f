// arguments.cpp
// The command line of torvane (the structure code or the buffer file, the species of the map
// and the SOFTBVS token) and the lines of a buffer file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/torvane/torvane.hpp"
#include "library/text/path_names.hpp"

namespace torvane {

using namespace orvl;

std::string Native_Path(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

void Decode_Arguments(Torvane_Run_Type& run, const std::vector<std::string>& args) {
  if (args.empty()) return;
  // The code is taken whole: a code cut short would be another structure, and one that
  // begins or ends with a blank is refused rather than read as the code without it.
  const std::string first = args[0];
  if (const std::string refusal = Given_Name_Refusal(first, "The job name", "torvane", 1); !refusal.empty())
    throw Torvane_Error(" => " + refusal, false);
  run.File_Given = true;
  run.Code = first;
  // The tests are made in this order, on the argument as typed.
  if (const std::size_t p = first.find(".qkd"); p != std::string::npos) {
    run.Code = first.substr(0, p);
    run.Extension = ".qkd";
    run.Wait_At_End = true;
  }
  if (const std::size_t p = first.find(".cif"); p != std::string::npos) {
    run.Code = first.substr(0, p);
    run.Extension = ".cif";
    run.Wait_At_End = true;
  }
  if (first.find(".buf") != std::string::npos) {
    run.Buffer_Mode = true;
    run.Buffer_Name = first;
    run.Wait_At_End = true;
  }
  if (args.size() < 2) return;
  std::string rest;
  for (std::size_t k = 1; k < args.size(); ++k) rest += (k > 1 ? " " : "") + args[k];
  run.SoftBVS = Upper_Case(rest).find("SOFTBVS") != std::string::npos;
  const std::string second = Pad_Text(args[1], Species_Length);
  const std::string token = Upper_Case(second);
  run.Species_Argument = (token == "SOFTBV" || token == "WAIT  ") ? std::string() : Trim_Text(second);
}

Buffer_Entry_Type Split_Buffer_Line(const std::string& line) {
  Buffer_Entry_Type e;
  const std::string text = Strip_Text(line);
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) return e;  // no code, no extension: neither file exists
  e.Code = text.substr(0, dot);
  e.Extension = text.substr(dot, Extension_Length);
  e.Output_Name = std::filesystem::path(Native_Path(e.Code)).filename().string();
  return e;
}

bool Next_Buffer_Entry(Torvane_Run_Type& run) {
  std::string line;
  do {
    if (Read_Record(run.Buffer_Unit, line) != Iostat_OK) return false;
    ++run.Buffer_Line;
  } while (Strip_Text(line).empty());
  // A NUL byte would end the name of the file there: another file would be read.
  if (const std::string problem = Text_Line_Problem(line, 0, false); !problem.empty())
    throw Torvane_Error(" => Line " + std::to_string(run.Buffer_Line) + " of the buffer file " + run.Buffer_Name +
                            " cannot be read: " + problem,
                        false);
  const Buffer_Entry_Type e = Split_Buffer_Line(line);
  run.Code = e.Code;
  run.Extension = e.Extension;
  run.Output_Name = e.Output_Name;
  return true;
}

void Close_Buffer_Files(Torvane_Run_Type& run) {
  for (int32_t* unit : {&run.Buffer_Unit, &run.Buffer_Out_Unit}) {
    if (*unit >= 0) Close_Unit(*unit);
    *unit = -1;
  }
}

}  // namespace torvane
