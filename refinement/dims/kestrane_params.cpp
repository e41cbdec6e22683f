// kestrane_params.cpp
// The dimension file kestrane.dim: four run-time limits, one a line, each the first
// integer between the line's first "=" and its first "!".
#include "refinement/dims/kestrane_params.hpp"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

constexpr int Dim_Unit = 99;
constexpr const char* Dim_File_Name = "kestrane.dim";
constexpr std::size_t Dim_Record_Length = 80;

/// One line of the file: the limit it sets, its value when the line cannot be read, and
/// the two warnings written then.
struct Dim_Line {
  std::int32_t Limits_Type::*limit;
  std::int32_t unreadable_value;
  const char* warning;
  const char* adopted;
};

const std::array<Dim_Line, 4>& Dim_Lines() {
  static const std::array<Dim_Line, 4> lines{{
      {&Limits_Type::MaxPOINT, 70000, "=>       WARNING: error reading MaxPOINT in file kestrane.dim",
       "                  Standard value MaxPOINT = 70000 adopted"},
      {&Limits_Type::MaxREFLX, 20000, "=>       WARNING: error reading MaxREFLX  in file kestrane.dim",
       "                  Standard value MaxREFLX = 20000 adopted"},
      {&Limits_Type::MaxPARAM, 500, "=>       WARNING: error reading MaxPARAM  in file kestrane.dim",
       "                  Standard value MaxPARAM = 500 adopted"},
      {&Limits_Type::MaxOVERL, 2024, "=>       WARNING: error reading MaxOVERL  in file kestrane.dim",
       "                  Standard value MaxOVERL = 2024 adopted"},
  }};
  return lines;
}

/// The values taken when no dimension file is used.
void Set_Standard_Limits(Limits_Type& limits) {
  const Dim_Limits_Type standard;
  limits.MaxPOINT = standard.MaxPOINT;
  limits.MaxREFLX = standard.MaxREFLX;
  limits.MaxPARAM = limits.MaxPARAM_Default;
  limits.MaxOVERL = standard.MaxOVERL;
}

bool Is_File(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

/// `name` in the directory `dir`, joined with the system's separator; a separator of
/// either kind that ends `dir` (a user may have typed either) is replaced by it.
std::string File_In_Directory(std::string dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/' || dir.back() == '\\') dir.pop_back();
  return dir + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

/// The limit given by one line: the first integer, read list-directed, of the text between
/// the first "=" (or the start of the line) and the first "!" of the line's first 80
/// characters. Nothing when that text is empty or holds no 32-bit integer first.
std::optional<std::int32_t> Limit_Of_Line(std::string_view record) {
  const std::string_view line = record.substr(0, Dim_Record_Length);
  const std::size_t eq = line.find('=');
  const std::size_t bang = line.find('!');
  if (bang == std::string_view::npos) return std::nullopt;
  const std::size_t from = eq == std::string_view::npos ? 0 : eq + 1;
  if (bang <= from) return std::nullopt;
  // A null value ("," or "/") would leave the target as it was: the sentinel shows it,
  // and values beyond 32 bits are refused with it.
  std::int64_t value = std::numeric_limits<std::int64_t>::min();
  if (orvl::List_Read(line.substr(from, bang - from), value) != orvl::Iostat_OK) return std::nullopt;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::string> Dim_File_Path() {
  if (Is_File(Dim_File_Name)) return std::string(Dim_File_Name);
  const char* env = std::getenv("KESTRANE");
  const std::string dir = env ? orvl::Trim_Text(env) : std::string();
  const std::string path = File_In_Directory(dir, Dim_File_Name);
  if (Is_File(path)) return path;
  return std::nullopt;
}

std::string Dim_Limit_Note(Dim_Limit limit, std::int32_t value) {
  struct Limit_Words {
    const char* name;
    const char* bounds;
  };
  static constexpr std::array<Limit_Words, 4> words{{{"MaxPOINT", "points of one pattern"},
                                                     {"MaxREFLX", "reflections of one pattern"},
                                                     {"MaxPARAM", "free parameters of the run"},
                                                     {"MaxOVERL", "reflections contributing to one point"}}};
  const auto line = static_cast<std::size_t>(limit);
  const Limit_Words& w = words[line];
  const std::string head = std::string(" => The limit is ") + w.name + " = " + std::to_string(value) + " (" + w.bounds +
                           "): raise it on line " + std::to_string(line + 1) + " of ";
  if (const auto path = Dim_File_Path()) return head + "the dimension file " + *path;
  return head + "a dimension file kestrane.dim in the working directory or in the folder named by KESTRANE";
}

std::string Species_Limit_Note() {
  return " => The limit is N_SPE = " + std::to_string(N_SPE) +
         " (chemical species of one pattern, all phases together): no dimension file holds it; raise it in "
         "refinement/dims/release_limits.hpp and build the suite again";
}

void READ_DIM_FILE(Limits_Type& limits, const Messages_Type& messages) {
  const auto path = Dim_File_Path();
  if (!path) {
    Set_Standard_Limits(limits);
    return;
  }
  const int ios = orvl::Open_Unit(Dim_Unit, *path, orvl::Unit_Status::Old, orvl::Unit_Action::Read);
  // A dimension file that is there but could not be read is no file to do without.
  if (ios == orvl::Iostat_System) Fatal_Stop(messages, " => " + orvl::Fortran_Io_Message());
  if (ios != orvl::Iostat_OK) {
    WRITE_MESSAGE(messages, "=>       WARNING: error opening file kestrane.dim");
    WRITE_MESSAGE(messages, "                  Standard dimensions are adopted");
    orvl::Close_Unit(Dim_Unit);
    Set_Standard_Limits(limits);
    return;
  }
  // A file that ends early leaves its missing lines unreadable, as a bad line is.
  bool at_end = false;
  for (const Dim_Line& d : Dim_Lines()) {
    std::string record;
    std::optional<std::int32_t> value;
    if (!at_end) {
      at_end = orvl::Read_Record(Dim_Unit, record) != orvl::Iostat_OK;
      if (!at_end) value = Limit_Of_Line(record);
    }
    if (value) {
      limits.*d.limit = *value;
    } else {
      WRITE_MESSAGE(messages, d.warning);
      WRITE_MESSAGE(messages, d.adopted);
      limits.*d.limit = d.unreadable_value;
    }
  }
  orvl::Close_Unit(Dim_Unit);
}

}  // namespace ks
