// instrument_sxtal_numors.cpp
// Single-crystal numors: the choice of reader by instrument, and the readers
// of the K6, K23 and K27 block files (a header, then per frame its time,
// monitor, counts and angles and the counts of every pixel).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/instrument/numor_reading_internal.hpp"

namespace orvl {
namespace {

using namespace numor_detail;

// Reads single-crystal numors and chooses the reader by instrument name. K6, K23 and K27 share
// Read_Family, which takes the header blocks first and then, for each frame, one real block and
// one integer block; K28 goes to a reader of its own. The block values live in shared state that
// the next read replaces, so each block must be used before another of its kind is read. Failures
// are reported through the error state, and a numor may then be only partly filled.
enum class Family { K6, K23, K27 };

struct Family_Traits {
  const char* code;
  bool point_detector_test;
};

// The code serves both to recognise the file and to word the messages; the flag turns on the
// refusal of point-detector numors.
Family_Traits Traits(Family f) {
  switch (f) {
    case Family::K6: return {"K6", false};
    case Family::K23: return {"K23", true};
    default: return {"K27", true};
  }
}

std::string Frame_Text(int32_t frame) { return Trim_Text(Adjust_Left(Fortran_Write("(i5)", frame))); }

void Frame_Values_Error(int32_t frame, int32_t numor) {
  Set_Instrument_Error("Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " + Frame_Text(frame) +
                       ", Numor:" + Six_Digits(numor));
}

// Stores F values 1..m of the block read last in a frame column: time and
// angles in thousandths; values past the column are not kept.
void Store_Frame_Values(std::vector<float>& column, int32_t m) {
  // Values 2 and 3, monitor and counts, are kept as they are. A block of 12500, 3000, 450, 20250
  // is stored as 12.5, 3000, 450, 20.25.
  for (int32_t k = 1; k <= m && static_cast<std::size_t>(k) <= column.size(); ++k)
    column[static_cast<std::size_t>(k - 1)] = (k == 2 || k == 3) ? F(k) : 0.001f * F(k);
}

// The counts of the I block read last into frame i; false (error state set)
// when they are not one per pixel.
bool Store_Frame_Counts(SXTAL_Numor_Type& numor, int32_t i) {
  // A file cut inside the counts, or a block header that does not read: refused at its line.
  if (Instrument_Error()) return false;
  if (NBlock_Int_Values != numor.Num_Pixels || Int_Count() != numor.Num_Pixels) {
    Set_Instrument_Error("Problem reading Counts in the Frame: " + Frame_Text(i));
    return false;
  }
  auto& counts = numor.Counts[static_cast<std::size_t>(i - 1)];
  for (int32_t c = 0; c < numor.Num_Pixels; ++c) counts[static_cast<std::size_t>(c)] = static_cast<float>(I(c + 1));
  return true;
}

void Read_Family(const std::string& file_name, SXTAL_Numor_Type& numor, Family family) {
  const Family_Traits t = Traits(family);
  std::vector<std::string> lines;
  // Loads the whole file into lines and locates its blocks; the reads below depend on that.
  if (!Start_Reader(file_name, t.code, numor, lines, std::string("This numor does not correspond with ") + t.code + " Format",
                    false))
    return;
  std::string text;
  numor.Numor = Read_R(lines);
  if (Read_A(lines, 1, text) >= 1) Take_Instrument_Header(text, numor);
  if (Read_A(lines, 2, text) >= 1) {
    numor.Title = text.substr(0, 60);
    // Relies on the text being padded to 80 characters, as substr throws when its start lies past
    // the end.
    numor.Scan_Type = text.substr(72, 8);
    if (Len_Trim(numor.Scan_Type) == 0) numor.Scan_Type = "q-scan  ";
  }
  Read_I(lines, 1);
  if (Int_Count() >= 1) {
    // Tested before the scan integers are taken, so a refused numor keeps its default sizes.
    if (t.point_detector_test && I(2) != 2) {
      Set_Instrument_Error(std::string("This numor was made using Point detector in the ") + t.code + " Instrument");
      return;
    }
    Take_Scan_Integers(numor);
  }
  Read_F(lines, 1);
  if (Real_Count() >= 1) Take_SXTAL_Reals(numor);
  // Header-only reading stops before the size check and the allocation, so no storage is set up
  // for frames.
  if (Header_Only_Mode) return;
  const int32_t pixels = std::max(numor.Num_Pixels, 0), frames = std::max(numor.Num_Frames, 0);
  // Time, monitor and counts come before the angles: a scan with 4 angles has columns of 7 rows.
  const int32_t rows = std::max(numor.Num_Angles + 3, 0);
  // Multiplied in 64 bits, as sizes from a damaged header, such as 100000 by 100000, would
  // overflow int32_t and could slip under the limit.
  if (int64_t{pixels} * frames > Max_Numor_Cells || int64_t{rows} * frames > Max_Numor_Cells) {
    Set_Instrument_Error(" The sizes of numor " + Six_Digits(numor.Numor) + " (pixels, frames, angles) are not valid");
    return;
  }
  numor.Counts.assign(static_cast<std::size_t>(frames), std::vector<float>(static_cast<std::size_t>(pixels), 0.0f));
  numor.Step_Params.assign(static_cast<std::size_t>(frames), std::vector<float>(static_cast<std::size_t>(rows), 0.0f));
  bool q_scan = false;
  for (int32_t i = 1; i <= numor.Num_Frames; ++i) {
    // Block 1 of each kind belongs to the header, so frame 1 is read from F 2 and I 2.
    Read_F(lines, i + 1);
    const int32_t m = NBlock_Real_Values;
    auto& column = numor.Step_Params[static_cast<std::size_t>(i - 1)];
    if (family == Family::K27) {
      // K27 needs exactly one value for each row, while the other two accept any block of four
      // values or more.
      if (m != numor.Num_Angles + 3) {
        Frame_Values_Error(i, numor.Numor);
        return;
      }
      Store_Frame_Values(column, m);
    } else if (m >= 1 && m <= 3) {
      Frame_Values_Error(i, numor.Numor);
      return;
    } else if (m >= 4) {
      Store_Frame_Values(column, m);
      // Six values or more mean at least three angles for the frame; one such frame marks the
      // whole scan.
      q_scan = q_scan || m >= 6;
    }
    Read_I(lines, i + 1);
    if (!Store_Frame_Counts(numor, i)) return;
  }
  // Set after the loop, so it replaces the scan type read from the header.
  if (q_scan && family != Family::K27) numor.Scan_Type = "q-scan  ";
}

}  // namespace

void Read_Numor_K6(const std::string& file_name, SXTAL_Numor_Type& numor) { Read_Family(file_name, numor, Family::K6); }
void Read_Numor_K23(const std::string& file_name, SXTAL_Numor_Type& numor) {
  Read_Family(file_name, numor, Family::K23);
}
void Read_Numor_K27(const std::string& file_name, SXTAL_Numor_Type& numor) {
  Read_Family(file_name, numor, Family::K27);
}

void Read_SXTAL_Numor(const std::string& file_name, std::string_view instrument, SXTAL_Numor_Type& numor,
                      bool header_only, const std::vector<int32_t>* frames) {
  Clear_Instrument_Error();
  if (Len_Trim(file_name) == 0 || Len_Trim(instrument) == 0) return;
  const std::string key = Trim_Text(Upper_Case(Adjust_Left(instrument)));
  if (Is_Compressed_Name(file_name)) {
    Set_Instrument_Error(" Numor file is compressed. Please uncompress the numor before to use this routine");
    return;
  }
  // The readers look at this shared flag and take no argument for it. Every branch below has to
  // reach the reset, so an early return added between them would leave later reads in header-only
  // mode.
  if (header_only) Header_Only_Mode = true;
  const std::string path = Trim_Text(file_name);
  if (key == "K6") {
    Read_Numor_K6(path, numor);
  } else if (key == "K23") {
    Read_Numor_K23(path, numor);
  } else if (key == "K27") {
    Read_Numor_K27(path, numor);
  } else if (key == "K28" || key == "K28_HB") {
    std::printf(" => Reading ASCII files\n");
    Read_Numor_K28(path, numor, frames);
  } else {
    Set_Instrument_Error(" Not Implemented for the SXTAL Instrument name: " + Trim_Text(instrument));
  }
  // Reset only if it was set here, so a mode the caller had already switched on stays.
  if (header_only) Header_Only_Mode = false;
  // Comes after the readers, which still need the file, and runs also when reading failed.
  Remove_Extracted_Numor(path);
}

}  // namespace orvl
