// instrument_powder_numors.cpp
// Powder numors: the choice of reader by instrument, and the readers of the
// K3P counter bank, the K3R multidetector and the frame-wise K5R files.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/instrument/numor_reading_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

using namespace numor_detail;

// Copies a run of consecutive reals from the F block read last, where F counts from 1. With first
// 46 and count 5, F(46) to F(50) go to Conditions[0] to [4], so count must not exceed the size of
// Conditions.
void Conditions_From(Powder_Numor_Type& numor, int32_t first, int32_t count) {
  for (int32_t k = 0; k < count; ++k) numor.Conditions[static_cast<std::size_t>(k)] = F(first + k);
}

// Sizes the record can take: none negative, the cells within the module's limit.
bool Sizes_Fit(Powder_Numor_Type& numor) {
  // The tests run in order: the signs first, then the limit of 1000 angles, so that Num_Angles + 4
  // stays small. The products are formed in 64 bits because two valid 32-bit sizes can overflow
  // when multiplied. The 4 covers the largest number of extra rows a reader here asks for beside
  // its angles.
  const bool fit = numor.Num_Pixels >= 0 && numor.Num_Frames >= 0 && numor.Num_Angles >= 0 &&
                   numor.Num_Angles <= 1000 &&
                   int64_t{numor.Num_Pixels} * int64_t{numor.Num_Frames} <= Max_Numor_Cells &&
                   int64_t{numor.Num_Angles + 4} * int64_t{numor.Num_Frames} <= Max_Numor_Cells;
  if (!fit)
    Set_Instrument_Error(" The sizes of numor " + Six_Digits(numor.Numor) + " (pixels, frames, angles) are not valid");
  return fit;
}

// Makes zeroed tables indexed [frame][cell] and [frame][row]. Call it after Sizes_Fit has passed,
// since a negative size cast to size_t would become a huge allocation.
void Allocate_Tables(Powder_Numor_Type& numor, int32_t rows) {
  const auto frames = static_cast<std::size_t>(numor.Num_Frames);
  numor.Counts.assign(frames, std::vector<float>(static_cast<std::size_t>(numor.Num_Pixels), 0.0f));
  numor.Step_Params.assign(frames, std::vector<float>(static_cast<std::size_t>(rows), 0.0f));
}

// Restores Header_Only_Mode on every way out of Read_Powder_Numor.
class Header_Only_Scope {
 public:
  // With `on` false neither the constructor nor the destructor touches the shared flag, so a mode
  // the caller has set directly stays in force.
  explicit Header_Only_Scope(bool on) : on_(on) {
    if (on_) Header_Only_Mode = true;
  }
  ~Header_Only_Scope() {
    if (on_) Header_Only_Mode = false;
  }
  // Copying is barred because the destructor of a copy would switch the mode off while the first
  // scope is still in use.
  Header_Only_Scope(const Header_Only_Scope&) = delete;
  Header_Only_Scope& operator=(const Header_Only_Scope&) = delete;

 private:
  bool on_;
};

}  // namespace

// Deletes the file only when `path` is, character for character, the recorded name of the
// extracted copy, so a user's own numor is left in place. The error_code form reports a failed
// removal without throwing, and the record is cleared in either case.
void Remove_Extracted_Numor(const std::string& path) {
  if (Extracted_Numor_File.empty() || path != Extracted_Numor_File) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  Extracted_Numor_File.clear();
}

// Picks the reader from the instrument name. The record and the error state are reset before the
// arguments are tested, so a blank name gives back an empty record with no error.
void Read_Powder_Numor(const std::string& file_name, std::string_view instrument, Powder_Numor_Type& numor,
                       bool header_only) {
  numor = Powder_Numor_Type{};
  Clear_Instrument_Error();
  if (Len_Trim(file_name) == 0 || Len_Trim(instrument) == 0) return;
  // Leading blanks go first, then at most four characters are kept. " k8" gives "K8", while
  // "K3Range" gives "K3RA" and matches no reader, because the key is compared whole.
  std::string key = Upper_Case(Adjust_Left(instrument)).substr(0, std::min<std::size_t>(4, instrument.size()));
  key = Trim_Text(key);
  // A compressed file has the extension ".Z"; a folder may hold any name.
  if (Is_Compressed_Name(file_name)) {
    Set_Instrument_Error(" Numor file is compressed. Please uncompress the numor before to use this routine");
    return;
  }
  // Must stand before the dispatch, as the readers look at Header_Only_Mode themselves. It lasts
  // until the function ends, however the reader ends.
  const Header_Only_Scope scope(header_only);
  const std::string path = Trim_Text(file_name);
  if (key == "K3P") {
    Read_Numor_K3P(path, numor);
  } else if (key == "K3R") {
    Read_Numor_K3R(path, numor);
  } else if (key == "K5R") {
    Read_Numor_K5R(path, numor);
  } else if (key == "K8") {
    Read_Numor_K8(path, numor);
  } else if (key == "K74") {
    Read_Numor_K74(path, numor);
  } else {
    Set_Instrument_Error(" Not Implemented for the Powder Instrument name: " + Trim_Text(instrument));
  }
  // Reached after each branch, including a reader that stopped on an error and an unknown
  // instrument, so an extracted copy does not stay on disk.
  Remove_Extracted_Numor(path);
}

void Read_Numor_K5R(const std::string& file_name, Powder_Numor_Type& numor) {
  std::vector<std::string> lines;
  if (!Start_Reader(file_name, "K5R", numor, lines, "This numor does not correspond to K5R Format", true)) return;
  std::string text;
  numor.Numor = Read_R(lines);
  Read_Header_Texts(lines, numor, 32);
  // Offsets here count from 0: the title comes from the first 60 characters and the scan type from
  // the eight that start at offset 72.
  if (Read_A(lines, 2, text) >= 1) {
    numor.Title = Pad_Text(Trim_Text(text.substr(0, 60)), 32);
    numor.Scan_Type = text.substr(72, 8);
  }
  Read_I(lines, 1);
  if (Int_Count() > 0) Take_Scan_Integers(numor);
  Read_F(lines, 1);
  if (Real_Count() > 0) {
    numor.Wave = F(18);
    numor.Scans = {F(36), F(37), F(38)};
    Conditions_From(numor, 46, 5);
  }
  // The sizes come from the file, so they are tested before they decide allocations and loop
  // limits.
  if (!Sizes_Fit(numor)) return;
  Allocate_Tables(numor, numor.Num_Angles + 3);
  // Both totals are built up in the frame loop and have to start from zero.
  numor.Time = numor.Monitor = 0.0f;
  for (int32_t f = 1; f <= numor.Num_Frames; ++f) {
    Read_F(lines, f + 1);
    // A frame has exactly three leading reals and one for each angle, so 2 angles need 5 values.
    // The test keeps the F(4 + a) reads below inside the block.
    if (Real_Count() == 0 || Real_Count() != numor.Num_Angles + 3) {
      Set_Instrument_Error("Problem reading Time, Monitor, Counts, Angles parameters in Frame: " + std::to_string(f) +
                           " Numor:" + Six_Digits(numor.Numor));
      return;
    }
    auto& step = numor.Step_Params[static_cast<std::size_t>(f - 1)];
    // Row 0 is the time, stored in the file in thousandths: 5000 becomes 5. Rows 1 and 2 are kept
    // unscaled, and the angles from row 3 on are scaled like the time.
    step[0] = 0.001f * F(1);
    step[1] = F(2);
    step[2] = F(3);
    for (int32_t a = 0; a < numor.Num_Angles; ++a) step[static_cast<std::size_t>(3 + a)] = 0.001f * F(4 + a);
    numor.Time += step[0];
    numor.Monitor += step[1];
    // Header-only reading stops after the parameters of frame 1, so Time and Monitor then hold the
    // values of that frame, not the total and the mean.
    if (Header_Only_Mode) return;
    Read_I(lines, f + 1);
    if (Instrument_Error()) return;
    // The row of counts was sized from the header, so a block of any other length is refused
    // before it is copied.
    if (Int_Count() != numor.Num_Pixels) {
      Set_Instrument_Error("Problem reading Counts in Frame: " + std::to_string(f));
      return;
    }
    auto& counts = numor.Counts[static_cast<std::size_t>(f - 1)];
    for (int32_t c = 0; c < numor.Num_Pixels; ++c) counts[static_cast<std::size_t>(c)] = static_cast<float>(I(c + 1));
  }
  // Time stays a sum over the frames while Monitor becomes a mean: monitors of 100, 200 and 300
  // give 200. With no frames the division is skipped.
  if (numor.Num_Frames > 0) numor.Monitor /= static_cast<float>(numor.Num_Frames);  // the mean per frame
}

void Read_Numor_K3P(const std::string& file_name, Powder_Numor_Type& numor) {
  numor = Powder_Numor_Type{};
  Clear_Instrument_Error();
  std::vector<std::string> lines;
  if (!Load_Numor_Text(file_name, "K3P", lines)) return;
  if (NBlocks_Numor != Signature{1, 2, 1, 1, 2, 0, 0}) {
    Set_Instrument_Error("This numor does not correspond with K3P Format");
    return;
  }
  numor.Numor = Read_R(lines);
  Read_Header_Texts(lines, numor, 32);
  // The block signature alone cannot settle the format, since one of the K3R layouts has the same
  // one. The instrument name in the header decides.
  if (Upper_Case(numor.Instrm).find("K3P") == std::string::npos) {
    Set_Instrument_Error("This numor does not correspond with K3P Format");
    return;
  }
  Read_I(lines, 1);
  if (Int_Count() > 0) {
    numor.Principal_Angle = I(4);
    numor.Num_Angles = I(5);
    numor.Num_Frames = I(7);
    numor.Num_Pixels = I(24);
  }
  Read_F(lines, 1);
  if (Real_Count() > 0) {
    numor.Scan_Type = Pad_Text("2theta", 8);
    numor.Wave = F(18);
    Conditions_From(numor, 46, 5);
  }
  // Header-only reading leaves before the size test, so the sizes are returned as the file gives
  // them and no tables are made.
  if (Header_Only_Mode || !Sizes_Fit(numor)) return;
  Allocate_Tables(numor, numor.Num_Angles + 2);
  Read_I(lines, 2);
  if (Int_Count() == 0 || Instrument_Error()) return;  // no counts, or a file cut inside them
  // A frame holds the monitor, the time, the angles and the cells, as the header sizes it.
  const int32_t frame = numor.Num_Pixels + numor.Num_Angles + 2;
  // With 400 cells, 1 angle and 25 frames the block must hold 403 * 25 = 10075 integers. The
  // product is taken in 64 bits, and the match keeps every index in the loop below within the
  // block.
  if (int64_t{Int_Count()} != int64_t{numor.Num_Frames} * frame) {
    Set_Instrument_Error("Counts problems in Numor format for K3P Instrument");
    return;
  }
  float monitor = 0.0f;
  for (int32_t f = 0; f < numor.Num_Frames; ++f) {
    // b is the number of integers ahead of this frame. For the second frame of 403 integers b is
    // 403: the monitor is I(404), the time I(405), the angle I(406) and the first cell I(407).
    const int32_t b = frame * f;
    auto& step = numor.Step_Params[static_cast<std::size_t>(f)];
    // The file puts the monitor before the time, but the table has the time in row 0, as in the
    // other readers, hence the crossed indexes.
    step[0] = 0.001f * static_cast<float>(I(b + 2));
    step[1] = static_cast<float>(I(b + 1));
    // Only the first angle is stored. Row 2 does not exist when Num_Angles is 0, since the table
    // has Num_Angles + 2 rows.
    if (numor.Num_Angles > 0) step[2] = 0.001f * static_cast<float>(I(b + 3));
    auto& counts = numor.Counts[static_cast<std::size_t>(f)];
    for (int32_t c = 1; c <= numor.Num_Pixels; ++c)
      counts[static_cast<std::size_t>(c - 1)] = static_cast<float>(I(b + numor.Num_Angles + 2 + c));
    numor.Time += step[0];
    monitor += step[1];
  }
  // The division gives the mean monitor per frame, while Time has been summed.
  if (numor.Num_Frames > 0) numor.Monitor = monitor / static_cast<float>(numor.Num_Frames);
}

void Read_Numor_K3R(const std::string& file_name, Powder_Numor_Type& numor) {
  numor = Powder_Numor_Type{};
  Clear_Instrument_Error();
  std::vector<std::string> lines;
  if (!Load_Numor_Text(file_name, "K3R", lines)) return;
  int32_t layout = 0;
  if (NBlocks_Numor == Signature{1, 2, 1, 2, 2, 0, 0}) layout = 1;
  else if (NBlocks_Numor == Signature{1, 2, 1, 1, 2, 0, 0}) layout = 2;
  else if (NBlocks_Numor == Signature{1, 2, 1, 2, 1, 0, 0}) layout = 3;
  if (layout == 0) {
    Set_Instrument_Error("This numor does not correspond with K3R Format");
    return;
  }
  Init_Powder_Numor(numor);
  numor.Scan_Type = Pad_Text("2theta", 8);
  numor.Num_Frames = 1;
  numor.Numor = Read_R(lines);
  // Depends on the numor number, so Read_R must come first. Numor 102576 gets 0.2 and numor 102577
  // gets 0.1.
  numor.Scans[1] = numor.Numor < 102577 ? 0.2f : 0.1f;
  Read_Header_Texts(lines, numor, 32);
  Read_I(lines, 1);
  if (Int_Count() > 0) {
    if (layout == 1) {
      numor.Principal_Angle = I(4);
      numor.Num_Angles = I(5);
      numor.Calc_Angle_Type = I(9);
      numor.Num_Pixels = I(24);
      for (int32_t k = 0; k < 7; ++k) numor.Desc_Ints[static_cast<std::size_t>(k)] = I(25 + k);
    } else {
      // Layouts 2 and 3 take no sizes from this block; their cell count follows later from the
      // length of the block of counts.
      numor.Desc_Ints[0] = I(8);
    }
  }
  Read_F(lines, 1);
  if (Real_Count() > 0) {
    numor.Wave = F(18);
    if (layout == 1) {
      Conditions_From(numor, 46, 5);
      numor.Scans[0] = F(7);
    } else if (layout == 2) {
      Conditions_From(numor, 46, 3);
    } else {
      numor.Monitor = F(1);
      numor.Time = F(2);
      numor.Scans[0] = F(3);
      Conditions_From(numor, 15, 3);
    }
  }
  if (layout == 1) {
    if (!Sizes_Fit(numor)) return;
    // Four rows more than the angles, so step[0] to step[3] exist even when Num_Angles is 0.
    Allocate_Tables(numor, numor.Num_Angles + 4);
    numor.Monitor = numor.Time = 0.0f;
    Read_F(lines, 2);
    if (Real_Count() == 0) {
      Set_Instrument_Error("Problem reading Time, Monitor, Counts, Angles parameters in Numor:" +
                           Six_Digits(numor.Numor));
      return;
    }
    // Time, monitor, counts, then the angles in thousandths; values past the rows are not kept.
    auto& step = numor.Step_Params[0];
    // The lesser of the two lengths bounds the copy: a short block leaves the last rows at zero.
    // F(1) = 60000 becomes 60, F(2) and F(3) are kept as they are, and F(4) = 12500 becomes 12.5.
    for (int32_t k = 1; k <= std::min<int32_t>(Real_Count(), static_cast<int32_t>(step.size())); ++k)
      step[static_cast<std::size_t>(k - 1)] = (k == 1 || k > 3) ? 0.001f * F(k) : F(k);
    numor.Time = step[0];
    numor.Monitor = step.size() > 1 ? step[1] : 0.0f;
    if (Header_Only_Mode) return;
    Read_I(lines, 2);
    if (Instrument_Error()) return;
    if (Int_Count() != numor.Num_Pixels) {
      Set_Instrument_Error("Problem reading Counts in Numor:" + Six_Digits(numor.Numor));
      return;
    }
    for (int32_t c = 0; c < numor.Num_Pixels; ++c) numor.Counts[0][static_cast<std::size_t>(c)] = static_cast<float>(I(c + 1));
    return;
  }
  // The two layouts below append their single row with push_back, so the table must be empty for
  // that row to be Counts[0].
  numor.Counts.clear();
  if (layout == 2) {
    Read_I(lines, 2);
    if (Int_Count() == 0 || Instrument_Error()) return;
    // Three integers come before the cells: a block of 1603 holds 1600 cells, the first in I(4).
    numor.Num_Pixels = Int_Count() - 3;
    numor.Monitor = static_cast<float>(I(1));
    numor.Time = 0.001f * static_cast<float>(I(2));
    numor.Scans[0] = 0.001f * static_cast<float>(I(3));
    // A block with no more than the three leading integers gives a cell count below 1, which must
    // not reach the vector size below.
    if (Header_Only_Mode || numor.Num_Pixels < 1) return;
    std::vector<float> counts(static_cast<std::size_t>(numor.Num_Pixels));
    for (int32_t c = 0; c < numor.Num_Pixels; ++c) counts[static_cast<std::size_t>(c)] = static_cast<float>(I(c + 4));
    numor.Counts.push_back(std::move(counts));
    return;
  }
  Read_F(lines, 2);
  if (Real_Count() == 0 || Instrument_Error()) return;
  // Here the whole block is counts with nothing in front. It is read in header-only mode too,
  // because its length is the only source of Num_Pixels.
  numor.Num_Pixels = Real_Count();
  if (Header_Only_Mode) return;
  numor.Counts.push_back(Block_Real_Values);
}

namespace {

// 1-based position of `what` in `text`, 0 when absent.
std::size_t Position(const std::string& text, std::string_view what) {
  const std::size_t p = text.find(what);
  return p == std::string::npos ? 0 : p + 1;
}

// Characters a to b (from 1) of `text`, "" when b < a; blanks past the end.
std::string Characters(const std::string& text, std::size_t a, std::size_t b) {
  // The positions are unsigned, so without this test b - a + 1 could wrap to a huge length.
  // Callers rely on the empty result when an end marker stands before its start.
  if (b < a || a < 1) return {};
  return Pad_Text(text, b).substr(a - 1, b - a + 1);
}

// The first steps of both K74 readers: the record reset, the file read, its block signature tested.
template <class Numor>
bool Start_K74(const std::string& file_name, Numor& numor, std::vector<std::string>& lines) {
  // A template so that the powder record and the labelled record share the same opening steps.
  numor = Numor{};
  Clear_Instrument_Error();
  if (!Load_Numor_Text(file_name, "K74", lines)) {
    Set_Instrument_Error(" Problems trying to read the numor for K74 Instrument in file " + Trim_Text(file_name));
    return false;
  }
  if (NBlocks_Numor == Signature{1, 2, 1, 6, 0, 1, 0}) return true;
  Set_Instrument_Error("This numor: " + Trim_Text(file_name) + " does not correspond with K74 Format");
  return false;
}

// Skips the four characters of the instrument name, then joins 10 characters, three blanks and 18
// characters, 31 in all, padded to 32.
std::string Header_Of(const std::string& text) { return Pad_Text(text.substr(4, 10) + "   " + text.substr(14, 18), 32); }

// The K74 title: the sample, "--" and the title of the experiment texts.
std::string K74_Title(const std::string& text) {
  std::string title;
  if (const std::size_t i = Position(text, "Title :"); i >= 1) {
    const std::size_t j = Position(text, "Local");
    // i + 7 is the character after the label and j - 2 leaves out the one just before "Local". In
    // "Title :ABC Local" i is 1 and j is 12, so characters 8 to 10 give "ABC". Testing j >= 2
    // keeps the unsigned subtraction from wrapping.
    if (j >= 2) title = Characters(text, i + 7, j - 2);
  }
  if (const std::size_t k = Position(text, "SAMPLE             :"); k >= 1) {
    const std::size_t l = Position(text, "Experimentalist");
    const std::string sample = l >= 2 ? Characters(text, k + 20, l - 2) : std::string();
    title = Trim_Text(sample) + "--" + Trim_Text(title);
  }
  // The sample stands first, so a long text loses the end of the experiment title. Without a
  // sample label the title is returned alone, with no "--".
  return Pad_Text(title.substr(0, std::min<std::size_t>(title.size(), 32)), 32);
}

// The K74 text of an A block in 1024 characters and its count.
int32_t Read_A_Long(const std::vector<std::string>& lines, int32_t i, std::string& text) {
  // Starts at 0 because callers take a count of 1 or more as the sign that `text` can be used.
  int32_t chars = 0;
  const auto b = Block(Block_A, i);
  Keeping_First_Failure([&] { Read_Block_A(lines, b[0], b[1], chars, text, 1024); });
  return chars;
}

// The values of the F block read last, named by its text lines 2 on (five
// names of 16 columns a line).
Labelled_Reals_Type Labelled_F() {
  // Works on the shared block buffers, so it must be called straight after the Read_F for the
  // block wanted.
  Labelled_Reals_Type set;
  if (NBlock_Real_Values < 1) return set;
  set.Count = NBlock_Real_Values;
  set.Values = Block_Real_Values;
  // One blank name is made for each value, so values beyond the names in the text keep a blank one
  // and the two lists stay the same length.
  set.Names.assign(set.Values.size(), std::string(40, ' '));
  std::size_t v = 0;
  for (std::size_t t = 1; t < Block_Text_Lines.size(); ++t)
    for (std::size_t f = 0; f < 5 && v < set.Names.size(); ++f, ++v)
      set.Names[v] = Pad_Text(Pad_Text(Block_Text_Lines[t], 80).substr(16 * f, 16), 40);
  return set;
}

// Entries "name: value" of the long experiment text, separated by TABs.
Labelled_Texts_Type Experiment_Entries(std::string rest) {
  Labelled_Texts_Type set;
  std::replace(rest.begin(), rest.end(), '\n', ' ');  // the joins of the block's data lines
  // Each pass removes one piece and its TAB, and the last piece empties `rest`, so the loop ends.
  // Trailing TABs and blanks add no entry if Len_Trim counts them as blank.
  while (Len_Trim(rest) > 0) {
    const std::size_t tab = rest.find('\t');
    std::string piece = rest.substr(0, tab);
    rest = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
    // The cut to 80 characters covers name and value together, so a long name leaves less room for
    // the value.
    if (piece.size() > 80) piece.resize(80);
    const std::size_t colon = piece.find(':');
    // Only the first colon divides: "Time: 10:30" gives the name "Time" and a value that keeps
    // "10:30". A piece without a colon gets a blank name and goes whole into the value.
    set.Names.push_back(Pad_Text(colon == std::string::npos ? std::string() : piece.substr(0, colon), 40));
    set.Values.push_back(Trim_Text(colon == std::string::npos ? piece : piece.substr(colon + 1)));
  }
  set.Count = static_cast<int32_t>(set.Names.size());
  return set;
}

}  // namespace

void Read_Numor_K8(const std::string& file_name, Powder_Numor_Type& numor) {
  std::vector<std::string> lines;
  if (!Start_Reader(file_name, "K8", numor, lines, "This numor does not correspond with K8 Format", true)) return;
  std::string text;
  constexpr int32_t cells = 64, banks = 9;
  numor.Num_Pixels = cells;
  numor.Num_Frames = banks;
  numor.Counts.assign(banks, std::vector<float>(cells, 0.0f));
  numor.Step_Params.assign(banks, std::vector<float>(9, 0.0f));
  numor.Numor = Read_R(lines);
  if (Read_A(lines, 1, text) >= 1) {
    numor.Instrm = Pad_Text(Upper_Case(text.substr(0, 4)), 12);
    numor.Header = Header_Of(text);
  }
  if (Read_A(lines, 2, text) >= 1) {
    // The search respects case, so "Title" is not found inside "Subtitle". The title is the text
    // between the two words, after its colon; if "Subtitle" is absent the part is empty and Title
    // is left alone.
    if (const std::size_t i = Position(text, "Title"); i >= 1) {
      const std::size_t j = Position(text, "Subtitle");
      const std::string part = j >= 1 ? Adjust_Left(Characters(text, i + 5, j - 1)) : std::string();
      if (const std::size_t c = Position(part, ":"); c >= 1)
        numor.Title = Pad_Text(Trim_Text(Characters(Pad_Text(part, 80), c + 1, 80)).substr(0, 32), 32);
    }
    numor.Scan_Type = "2Theta  ";
  }
  Read_F(lines, 1);
  if (NBlock_Real_Values >= 1) {
    numor.Monitor = F(1);
    numor.Time = F(2);
    numor.Wave = F(5);
    numor.Scans[0] = F(12);
    // Frame 1: time, monitor and the 2theta of the first cell; the further
    // values of the block have no row of their own.
    numor.Step_Params[0][0] = F(2);
    numor.Step_Params[0][1] = F(1);
    numor.Step_Params[0][2] = F(11);
  }
  Read_F(lines, 2);
  if (NBlock_Real_Values >= 1) {
    // The block gives these three in the reverse of the order in which the record keeps them.
    numor.Conditions[2] = F(1);
    numor.Conditions[1] = F(2);
    numor.Conditions[0] = F(3);
  }
  if (Header_Only_Mode) return;
  for (int32_t b = 1; b <= banks; ++b) {
    Read_I(lines, b);
    // Both counts must be 64 before I(1) to I(64) are copied. Banks already read stay in the
    // record when a later one fails.
    if (NBlock_Int_Values != cells || Int_Count() != cells) {
      Set_Instrument_Error("Problem reading Counts for Detector " + std::to_string(b) + " for K8 Instrument");
      return;
    }
    if (Instrument_Error()) return;  // a bank cut short at the end of the file
    for (int32_t k = 0; k < cells; ++k)
      numor.Counts[static_cast<std::size_t>(b - 1)][static_cast<std::size_t>(k)] = static_cast<float>(I(k + 1));
  }
}

// Takes header values from F blocks 1, 5 and 6 and the counts from the J block. Num_Pixels is not
// known from the header, so it is filled in only when the counts are read.
void Read_Numor_K74(const std::string& file_name, Powder_Numor_Type& numor) {
  std::vector<std::string> lines;
  if (!Start_K74(file_name, numor, lines)) return;
  Init_Powder_Numor(numor);
  numor.Scan_Type = "2theta  ";
  numor.Num_Frames = 1;
  numor.Numor = Read_R(lines);
  std::string text;
  if (Read_A_Long(lines, 1, text) >= 1) {
    numor.Instrm = Pad_Text(text.substr(0, 4), 12);
    numor.Header = Header_Of(text);
  }
  if (Read_A_Long(lines, 2, text) >= 1) numor.Title = K74_Title(text);
  Read_F(lines, 1);
  if (NBlock_Real_Values >= 1) numor.Wave = F(4);
  // F() looks at the block read last, so the wanted values of one block are copied before the next
  // Read_F.
  Read_F(lines, 5);
  if (NBlock_Real_Values >= 1) {
    numor.Monitor = F(51);
    numor.Time = F(52);
  }
  Read_F(lines, 6);
  if (NBlock_Real_Values >= 1) {
    numor.Conditions[0] = F(2);
    numor.Conditions[1] = F(3);
    numor.Conditions[2] = F(4);
    numor.Scans[0] = F(5);
  }
  if (Header_Only_Mode) return;
  const auto j = Block(Block_J, 1);
  Keeping_First_Failure([&] { Read_Block_J(lines, j[0], j[1]); });
  if (Instrument_Error()) return;
  const int32_t n = Int_Count();
  numor.Num_Pixels = n;
  // Leaves before the division below, which needs at least one cell.
  if (n < 1) return;  // no cells: no step
  // A range of 160 is shared evenly among the cells: 3200 cells give a step of 0.05.
  numor.Scans[1] = 160.0f / static_cast<float>(n);
  numor.Counts.assign(1, std::vector<float>(Block_Int_Values.begin(), Block_Int_Values.end()));
}

// Keeps the blocks as named lists in place of picking out single values. It does not look at
// Header_Only_Mode, so the counts are read in that mode too.
void Read_Labelled_Numor_K74(const std::string& file_name, Labelled_Numor_Type& numor) {
  std::vector<std::string> lines;
  if (!Start_K74(file_name, numor, lines)) return;
  numor.Numor = Read_R(lines);
  std::string text;
  if (Read_A_Long(lines, 1, text) >= 1) {
    numor.Instrument = text.substr(0, 4);
    numor.Header_1 = text.substr(4, 10);
    numor.Header_2 = Pad_Text(text.substr(14, 18), 20);
  }
  const int32_t c = Read_A_Long(lines, 2, text);
  // A text of up to 80 characters is taken as a bare title: four fixed names are made and only the
  // first gets a value. A longer text is split into its own entries, and Title is then not set.
  if (c >= 1 && c <= 80) {
    numor.Experiment.Count = 4;
    for (const char* name : {"Name", "Local Contact", "Experimentalist", "Proposal Number"}) {
      numor.Experiment.Names.push_back(Pad_Text(name, 40));
      numor.Experiment.Values.push_back(std::string());
    }
    numor.Title = Trim_Text(text.substr(0, 80));
    numor.Experiment.Values[0] = numor.Title;
  } else if (c > 80) {
    numor.Experiment = Experiment_Entries(text.substr(0, Len_Trim(text)));
  }
  // The pointers let one loop fill six separate members; block k goes to sets[k - 1].
  Labelled_Reals_Type* sets[6] = {&numor.F_Block_1, &numor.F_Block_2, &numor.F_Block_3,
                                  &numor.F_Block_4, &numor.F_Block_5, &numor.F_Block_6};
  for (int32_t k = 1; k <= 6; ++k) {
    Read_F(lines, k);
    *sets[k - 1] = Labelled_F();
  }
  const auto j = Block(Block_J, 1);
  Keeping_First_Failure([&] { Read_Block_J(lines, j[0], j[1]); });
  if (NBlock_Int_Values >= 1) {
    numor.J_Block.Count = NBlock_Int_Values;
    // One name stands for the whole list of counts, so Count gives the length of Values and not of
    // Names.
    numor.J_Block.Names = {Pad_Text(" N. of Counts", 40)};
    numor.J_Block.Values = Block_Int_Values;
  }
}

}  // namespace orvl
