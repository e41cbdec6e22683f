// spr_file.cpp
// READ_SPR_FILE: the profile-decomposition file of pattern 1 read back at input, line by
// line in the layout its writer gives it. Any line that does not hold what it must ends the
// reading with a message naming the file and the line.
#include "refinement/control_file/spr_file.hpp"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {
namespace {

/// The file read record by record, with the number of the record read last.
class Spr_Reader {
 public:
  Spr_Reader(Read_State_Type& read, std::string name) : read_(read), name_(std::move(name)) {}
  ~Spr_Reader() {
    if (unit_ > 0) orvl::Close_Unit(unit_);
  }
  Spr_Reader(const Spr_Reader&) = delete;
  Spr_Reader& operator=(const Spr_Reader&) = delete;

  bool Open() {
    unit_ = orvl::Find_Free_Unit_Number();
    const int ios = orvl::Open_Unit(unit_, name_, orvl::Unit_Status::Old, orvl::Unit_Action::Read, orvl::Unit_Position::Rewind);
    if (ios == orvl::Iostat_OK) return true;
    unit_ = -1;
    Set_Read_Error(read_, 100, " " + orvl::Open_Failure_Text(ios, "Error reading the profile intensity file: " + name_));
    return false;
  }
  /// The next record; false, with the message, at the end of the file.
  bool Line(std::string& line, std::string_view what) {
    ++line_;
    if (orvl::Read_Record(unit_, line) == orvl::Iostat_OK) return true;
    return Fail(what);
  }
  /// The targets read list-directed from the next record alone.
  template <class... A>
  bool List(std::string_view what, A&&... targets) {
    std::string line;
    if (!Line(line, what)) return false;
    if (orvl::List_Read(line, std::forward<A>(targets)...) == orvl::Iostat_OK) return true;
    return Fail(what);
  }
  /// The contributions of a point: eight values a record after 24 blank columns.
  bool Contributions(std::vector<float>& v) {
    for (std::size_t first = 0; first < v.size(); first += 8) {
      std::string line;
      if (!Line(line, "the contributions of a point")) return false;
      const std::size_t n = std::min<std::size_t>(8, v.size() - first);
      const std::span<float> part(v.data() + first, n);
      if (orvl::Fortran_Read(line, "(24X,8F12.4)", part) != orvl::Iostat_OK) return Fail("the contributions of a point");
    }
    return true;
  }
  /// The error of the record read last.
  bool Fail(std::string_view what) {
    Set_Read_Error(read_, 100, " Error reading the profile intensity file: " + name_);
    Set_Read_Error(read_, 100, " => " + std::string(what) + " at line " + std::to_string(line_));
    return false;
  }

 private:
  Read_State_Type& read_;
  std::string name_;
  int unit_ = -1;
  long line_ = 0;
};


}  // namespace

std::string Spr_Input_File_Name(const Model_Type& model, std::int32_t pattern) {
  std::string name = orvl::Trim_Text(model.Pattern_Data_Set(pattern).SPR_File);
  if (name.empty()) name = orvl::Trim_Text(model.JOB_CODE);
  if (std::filesystem::path(name).filename().string().find('.') == std::string::npos) name += ".spr";
  return name;
}

void READ_SPR_FILE(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t pattern) {
  read_state.PROFILE_INTENSITIES = Profile_Intensities_Type{};
  if (pattern < 1 || pattern > NPATT) return;
  Spr_Reader in(read_state, Spr_Input_File_Name(model, pattern));
  if (!in.Open()) return;
  std::string line;
  if (!in.Line(line, "the heading line")) return;
  if (!in.Line(line, "the number of points")) return;
  std::int32_t npoi = 0, neff = 0;
  if (orvl::List_Read(line, npoi, neff) != orvl::Iostat_OK || npoi < 0 || neff < 0) {
    in.Fail("the numbers of points and reflections");
    return;
  }
  const std::size_t end = line.find_last_not_of(" \t");
  const std::size_t begin = end == std::string::npos ? 0 : line.find_last_of(" \t", end) + 1;
  const std::string last = end == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
  (void)orvl::List_Read(last, read_state.PROFILE_INTENSITIES.Unit_Of_X);
  auto& r = model.RUN_ITEMS;
  if (r.Num_Ref == 0) r.Num_Ref = neff;
  if (!in.Line(line, "the column headings") || !in.Line(line, "the column headings")) return;
  auto& out = read_state.PROFILE_INTENSITIES;
  out.Points.reserve(static_cast<std::size_t>(std::min(npoi, limits.MaxPOINT)));
  double sigma_sum = 0.0;
  for (std::int32_t i = 1; i <= npoi; ++i) {
    std::int32_t running = 0, point = 0;
    Profile_Point_Type p;
    if (!in.List("the record of a point", running, point, p.NRef1, p.NRef2, p.Yobs, p.Sigma2, p.Ycal, p.Backg, p.X))
      return;
    sigma_sum += p.Sigma2;
    const std::int64_t n = std::int64_t{p.NRef2} - p.NRef1 + 1;
    if (n < 0 || n > std::max(limits.MaxREFLX, 1) || (n > 0 && p.NRef1 < 1)) {
      in.Fail("a range of reflections " + std::to_string(p.NRef1) + " to " + std::to_string(p.NRef2));
      return;
    }
    p.Contribution.assign(static_cast<std::size_t>(n), 0.0f);
    p.Offset_Last = std::max(limits.MaxREFLX - p.NRef2 + 1, 1);
    p.Offset_First = std::max(limits.MaxREFLX - p.NRef1 + 1, 1);
    if (r.Num_Ref < p.NRef2) break;
    out.Total_Yobs += p.Yobs;
    if (!in.Contributions(p.Contribution)) return;
    out.Points.push_back(std::move(p));
  }
  out.Mean_Sigma2 = npoi > 0 ? static_cast<float>(sigma_sum / npoi) : 0.0f;
}

}  // namespace ks
