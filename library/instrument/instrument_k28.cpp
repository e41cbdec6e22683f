// instrument_k28.cpp
// The frame files of the two-dimensional K28 detectors: a header of numor
// blocks, then one frame per scan step, each starting with an S separator.
// The file is read line by line, one frame in memory at a time, and every
// frame ends where the next one starts, whatever its length. A read of the file that
// fails ends its reading, naming the file and the reason.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/instrument/numor_reading_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/text_lines.hpp"

namespace orvl {
namespace {

using namespace numor_detail;

bool Frame_Separator(const std::string& line) { return Numor_Block_Kind(line) == Block_S; }

// The lines of a frame file, read one at a time from its start.
class Frame_Lines {
 public:
  explicit Frame_Lines(const std::string& name) : name_(name), in_(name) {}

  // The next line cut to 80 characters (line ends of either kind removed); false at the
  // end of the file, or after a read that failed (the error state then says so).
  bool Next(std::string& line) {
    if (!orvl::Get_Text_Line(in_, line)) {
      if (in_.bad() && !failed_) Set_Instrument_Error(" " + Read_Failure_Text(name_, errno));
      failed_ = failed_ || in_.bad();
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > Numor_Line_Length) line.resize(Numor_Line_Length);
    return true;
  }
  // True once a read of the file failed: what was read of it is not the file.
  bool Failed() const { return failed_; }

 private:
  std::string name_;
  std::ifstream in_;
  bool failed_ = false;
};

bool File_Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

// The header lines and the length of the first frame; false with the error state set.
bool Measure(const std::string& name, int32_t& header_lines, int32_t& frame_lines) {
  header_lines = 0;
  frame_lines = 1;
  Frame_Lines in(name);
  std::string line;
  bool separator = false;
  while (in.Next(line) && !(separator = Frame_Separator(line))) ++header_lines;
  if (in.Failed()) return false;
  if (header_lines == 0) {
    Set_Instrument_Error(" " + name + " has no header.");
    return false;
  }
  while (separator && in.Next(line) && !Frame_Separator(line)) ++frame_lines;
  if (in.Failed()) return false;
  if (frame_lines == 1) {
    Set_Instrument_Error(" " + name + " has no frame.");
    return false;
  }
  return true;
}

void Frame_Error(std::string_view what, int32_t frame, int32_t numor, bool with_numor) {
  const std::string f = Trim_Text(Adjust_Left(Fortran_Write("(i5)", frame)));
  Set_Instrument_Error(std::string(what) + f + (with_numor ? ", Numor:" + Six_Digits(numor) : std::string()));
}

// The header of the frame file into the record; false with the error state set.
bool Read_Header(const std::string& name, SXTAL_Numor_Type& numor) {
  if (!Measure(name, numor.Num_Header_Lines, numor.Num_Frame_Lines)) return false;
  Frame_Lines in(name);
  std::vector<std::string> lines;
  std::string line;
  for (int32_t i = 0; i < numor.Num_Header_Lines && in.Next(line); ++i) lines.push_back(line);
  if (in.Failed()) return false;
  const int32_t n = static_cast<int32_t>(lines.size());
  Count_Numor_Blocks(lines, n);
  Locate_Numor_Blocks(lines, n);
  std::string text;
  Read_A(lines, 1, text);
  if (text.substr(0, 4).find("K28") == std::string::npos) {
    Set_Instrument_Error("This numor does not match with K28 Format");
    return false;
  }
  numor.Numor = Read_R(lines);
  if (Read_A(lines, 1, text) >= 1) Take_Instrument_Header(text, numor);
  if (Read_A(lines, 2, text) >= 1) {
    numor.Title = text.substr(0, 60);
    numor.Scan_Type = text.substr(72, 8);
  }
  Read_I(lines, 1);
  if (Int_Count() >= 1) {
    Take_Scan_Integers(numor);
  }
  Read_F(lines, 1);
  if (Real_Count() >= 1) Take_SXTAL_Reals(numor);
  return true;
}

// Frame f (lines of its own block text) into column s; false with the error state set.
bool Store_Frame(const std::vector<std::string>& lines, int32_t f, std::size_t s, SXTAL_Numor_Type& numor) {
  const int32_t n = static_cast<int32_t>(lines.size());
  Count_Numor_Blocks(lines, n);
  Locate_Numor_Blocks(lines, n);
  Read_F(lines, 1);
  const int32_t m = NBlock_Real_Values;
  if (m <= 0 || m != numor.Num_Angles + 3) {
    Frame_Error("Problem reading Time, Monitor, Counts, Angles parameters in the Frame: ", f, numor.Numor, true);
    return false;
  }
  auto& column = numor.Step_Params[s];
  for (int32_t k = 1; k <= m && static_cast<std::size_t>(k) <= column.size(); ++k)
    column[static_cast<std::size_t>(k - 1)] = (k == 2 || k == 3) ? F(k) : 0.001f * F(k);
  Read_I(lines, 1);
  if (NBlock_Int_Values != numor.Num_Pixels || Int_Count() != numor.Num_Pixels) {
    Frame_Error("Problem reading Counts in the Frame: ", f, numor.Numor, false);
    return false;
  }
  for (int32_t c = 0; c < numor.Num_Pixels; ++c)
    numor.Counts[s][static_cast<std::size_t>(c)] = static_cast<float>(I(c + 1));
  return true;
}

}  // namespace

void Count_Header_Frame_Lines(const std::string& file_name, int32_t& header_lines, int32_t& frame_lines) {
  Clear_Instrument_Error();
  header_lines = 0;
  frame_lines = 1;
  const std::string name = Trim_Text(file_name);
  if (!File_Exists(name)) {
    Set_Instrument_Error(" The file " + name + " does not exist.");
    return;
  }
  Measure(name, header_lines, frame_lines);
}

void Read_Numor_K28(const std::string& file_name, SXTAL_Numor_Type& numor, const std::vector<int32_t>* frames) {
  Clear_Instrument_Error();
  const std::string name = Trim_Text(file_name);
  if (!File_Exists(name)) {
    Set_Instrument_Error(" The file " + name + " does not exist.");
    return;
  }
  if (Trim_Text(numor.File_Name) != name) {
    Init_SXTAL_Numor(numor);
    numor.File_Name = Pad_Text(name, 512);
    if (!Read_Header(name, numor)) return;
  }
  if (Header_Only_Mode) return;
  numor.Selected_Frames.clear();
  // Each frame takes lines of the file: a header that counts more frames than the file has
  // bytes cannot be read, and would only size the tables.
  std::error_code size_error;
  const std::uintmax_t bytes = std::filesystem::file_size(name, size_error);
  if (size_error || static_cast<std::uintmax_t>(std::max(numor.Num_Frames, 0)) > bytes) {
    Set_Instrument_Error(" The sizes of numor " + Six_Digits(numor.Numor) + " (pixels, frames) are not valid");
    return;
  }
  std::vector<int32_t> selection;
  if (frames != nullptr) {
    for (const int32_t f : *frames)
      if (f >= 1 && f <= numor.Num_Frames) selection.push_back(f);
    if (selection.empty()) {
      Set_Instrument_Error(" Invalid frames selection.");
      return;
    }
  } else {
    for (int32_t f = 1; f <= numor.Num_Frames; ++f) selection.push_back(f);
  }
  const std::size_t count = selection.size();
  const int32_t pixels = std::max(numor.Num_Pixels, 0), rows = std::max(numor.Num_Angles + 3, 0);
  if (int64_t{pixels} * static_cast<int64_t>(count) > Max_Numor_Cells ||
      int64_t{rows} * static_cast<int64_t>(count) > Max_Numor_Cells) {
    Set_Instrument_Error(" The sizes of numor " + Six_Digits(numor.Numor) + " (pixels, frames) are not valid");
    return;
  }
  numor.Selected_Frames = selection;
  numor.Counts.assign(count, std::vector<float>(static_cast<std::size_t>(pixels), 0.0f));
  numor.Step_Params.assign(count, std::vector<float>(static_cast<std::size_t>(rows), 0.0f));
  if (selection.empty()) return;  // a numor without frames
  // One pass over the frames: each frame read is stored in every column that selects it.
  const int32_t last = *std::max_element(selection.begin(), selection.end());
  Frame_Lines in(name);
  std::string line;
  for (int32_t i = 0; i < numor.Num_Header_Lines; ++i) in.Next(line);
  bool more = in.Next(line);
  int32_t f = 1;
  for (; f <= last && more; ++f) {
    std::vector<std::string> frame{line};
    while ((more = in.Next(line)) && !Frame_Separator(line)) frame.push_back(line);
    // A frame cut by a failed read is no frame.
    if (in.Failed()) return;
    for (std::size_t s = 0; s < count; ++s)
      if (selection[s] == f && !Store_Frame(frame, f, s, numor)) return;
  }
  if (in.Failed()) return;
  // A selected frame the file does not hold: the file ends before it.
  if (f <= last) Frame_Error("Problem reading Time, Monitor, Counts, Angles parameters in the Frame: ", f, numor.Numor, true);
}

}  // namespace orvl
