// pattern_gsas.cpp
// The GSAS pattern reader: one bank of a GSAS file (heading lines, a BANK line, then
// fixed-column data records) into the point arrays of one pattern. Consecutive patterns
// that name the same file read its banks in turn.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks {

namespace {

using namespace pattern_detail;

// Turns one bank of a GSAS data file into abscissae, intensities and variances, starting from the
// BANK line that announces it. The items of that line are kept in the shared reader state and
// choose one of three record layouts, whose reader fills the point arrays and sets the range, step
// and number of points. The line must be found and decoded first, since it says how many points to
// ask the records for. When the records end early, the number of points shrinks to those given,
// and what is derived from it follows. Banks with ESD or ALT records are then cut to the
// time-of-flight limits.
std::string Word_8(std::string_view item) { return orvl::Pad_Text(item.substr(0, 8), 8); }

// Items of the BANK line: columns 5 to 80 split at blanks.
std::vector<std::string> Bank_Items(const std::string& line) {
  std::vector<std::string> items;
  // Padding to 80 makes a short line yield blanks here. Columns counts from 1, so the four letters
  // of BANK are left out and the first item is the bank number.
  const std::string cols = Columns(orvl::Pad_Text(line, 80), 5, 80);
  std::size_t i = 0;
  while (i < cols.size()) {
    while (i < cols.size() && cols[i] == ' ') ++i;
    if (i >= cols.size()) break;
    const std::size_t j = cols.find(' ', i);
    items.push_back(cols.substr(i, j == std::string::npos ? std::string::npos : j - i));
    // An item that runs to the last column has no blank after it; moving i to the end stops the
    // outer loop.
    i = j == std::string::npos ? cols.size() : j;
  }
  return items;
}

// Leaves the BANK line and its number in the state, with the file standing at the first data
// record. The number is kept because later warnings quote it after the reading has moved on.
void Find_Bank_Line(const Patterns_Type& patterns, Messages_Type& messages, Pattern_Input_State_Type& pattern_input) {
  std::string line;
  // The file is still open from the pattern before, whose reader stopped after its last record or
  // stepped back over a line that was none. The next line is therefore taken as the BANK line,
  // with no heading to skip.
  if (patterns.KEEP_OPEN) {
    if (!Next_Line(line)) Stop_In_File(messages, " => Error in the input GSAS-file: BANK not found!");
    pattern_input.gsas.Bank_Line = line;
    pattern_input.gsas.Bank_Line_Number = Line_Number();
    return;
  }
  Listing(" => Heading of GSAS file:");
  // In a newly opened file the BANK line must be among the first seven lines; each line read on
  // the way is echoed in the listing.
  for (int k = 0; k < 7; ++k) {
    if (!Next_Line(line)) break;
    Listing("    " + orvl::Trim_Text(line));
    if (Starts_With(line, "BANK")) {
      pattern_input.gsas.Bank_Line = line;
      pattern_input.gsas.Bank_Line_Number = Line_Number();
      return;
    }
  }
  Stop_In_File(messages, " => Error in the input GSAS-file: BANK not found!");
}

/// The points of a bank whose records `r` gave: the bank's count when they gave all of it;
/// otherwise those they gave, said with the count of the BANK line and where the records
/// ended. A bank that gives none is refused: no point of it is the file's.
std::int32_t Points_Given(Messages_Type& messages, const Pattern_Input_State_Type& pattern_input,
                          const Record_Groups_Type& r, std::int32_t count) {
  // A count of 0 also returns here, so an empty bank is accepted as such; the refusal below
  // concerns a BANK line that promises points when the records give none.
  if (r.Groups >= count) return count;
  const auto got = static_cast<std::int32_t>(r.Groups);
  using End = Record_Groups_Type::End_Kind;
  std::string where;
  switch (r.End) {
    case End::All_Read: break;
    case End::End_Of_File: where = "the end of the file"; break;
    case End::Other_Line: where = "line " + std::to_string(r.End_Line) + ": " + r.End_Text.substr(0, 40); break;
    case End::Short_Record: where = "line " + std::to_string(r.End_Line) + ", a record cut short"; break;
  }
  const std::string bank = "its BANK line (line " + std::to_string(pattern_input.gsas.Bank_Line_Number) + ": " +
                           orvl::Trim_Text(pattern_input.gsas.Bank_Line).substr(0, 60) + ") gives " +
                           std::to_string(count) + " points";
  const std::string file = orvl::Unit_File_Name(DATA_UNIT);
  if (got == 0) Stop(messages, " => The GSAS bank of the data file " + file + " holds no point: " + bank + ", the records end at " + where);
  // With 2000 points on the BANK line and records for 1990, the run goes on with 1990 after this
  // warning.
  Say(messages, " => Warning: data file " + file + ": " + bank + ", the data " + std::to_string(got) +
                    " points, which end at " + where);
  return got;
}

template <class T>
void Read_Item(Messages_Type& messages, const std::string& item, T& value) {
  if (orvl::List_Read(item, value) != orvl::Iostat_OK)
    Stop_In_File(messages, " => Error in the input GSAS-file: unreadable item in the BANK line: " + item);
}

// Reads counts on a constant grid. The BANK line gives only start and step, so each abscissa is
// computed: coefficients 1000 and 5 with div 100 give a start of 10 and a step of 0.05.
void Standard_Data(Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                   const Pattern_Input_State_Type& pattern_input, std::int32_t p, float div) {
  auto& it = model.Pattern_Data_Set(p).Items;
  it.CONST_STEP = 1;
  if (pattern_input.gsas.BINTYP != "CONST   ") Stop_In_File(messages, " => Only BINTYP=CONST is allowed for standard data");
  it.Thmin = pattern_input.gsas.COEFFS[0] / div;
  it.Step = pattern_input.gsas.COEFFS[1] / div;
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  if (Is_Negative_Job(it.Job)) {
    auto t = orvl::Fortran_Targets(Column(patterns.Y, p, 1, it.NPTS));
    // These records hold counts alone, so every weight is 1 and the division below leaves the
    // variance equal to the count.
    for (auto& w : patterns.IWW.Slot(p)) w = 1;
    it.NPTS = Points_Given(messages, pattern_input, Read_Record_Groups("(10f8.0)", t, 1, 10, 8), it.NPTS);
  } else {
    const auto t = Pairs(patterns.IWW, patterns.Y, p, 1, it.NPTS);
    // Each group is two targets in 8 columns, the i2 field going to IWW and the f6.0 field to Y,
    // ten groups to a record. A last record filled to column 43 gives (43 + 7) / 8 = 6 points.
    it.NPTS = Points_Given(messages, pattern_input, Read_Record_Groups("(10(i2,f6.0))", t, 2, 10, 8), it.NPTS);
  }
  // Thmax is computed again because NPTS may have dropped: from 10 by 0.05, 2000 points end at
  // 109.95 but 1990 end at 109.45.
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  Check_Read_Intensities(patterns, messages, p, it.NPTS);
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    // A blank i2 field reads as 0, which must become 1 before it divides the count below.
    if (patterns.IWW(i, p) == 0) patterns.IWW(i, p) = 1;
    if (!(patterns.Y(i, p) > 1.0e-5f)) patterns.Y(i, p) = 1.0f;
    // The floor of 1 on the count keeps this variance above 0. A count of 400 with IWW 4 gets the
    // variance 100.
    patterns.VAR(i, p) = patterns.Y(i, p) / static_cast<float>(patterns.IWW(i, p));
    patterns.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
  }
  it.VAR_RATIO = 1.0f;
}

// The mean of the variance-to-intensity ratios summed by the callers; with no points it is 1,
// which avoids a division by zero.
float Mean_Ratio(std::int32_t n, double sum) {
  return n > 0 ? static_cast<float>(sum / n) : 1.0f;
}

void Esd_Data(Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, const Pattern_Input_State_Type& pattern_input, std::int32_t p, float div) {
  auto& it = model.Pattern_Data_Set(p).Items;
  if (pattern_input.gsas.BINTYP != "CONST   ") Stop_In_File(messages, " => Only BINTYP=CONST is allowed for ESD data");
  it.Thmin = pattern_input.gsas.COEFFS[0] / div;
  it.Step = pattern_input.gsas.COEFFS[1] / div;
  it.CONST_STEP = 1;
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  // VAR first receives the standard deviations as read and holds variances only after the squaring
  // in the loop. A record has five pairs of 16 columns each.
  const auto t = Pairs(patterns.Y, patterns.VAR, p, 1, it.NPTS);
  it.NPTS = Points_Given(messages, pattern_input, Read_Record_Groups("(10f8.0)", t, 2, 5, 16), it.NPTS);
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  double sum = 0.0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    patterns.VAR(i, p) *= patterns.VAR(i, p);
    patterns.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
    // The ratio needs the squared value, so it follows the squaring. The bound 0.001 keeps a zero
    // or negative intensity from dividing: Y 100 with deviation 10 adds 100 / 100 = 1.
    sum += patterns.VAR(i, p) / std::max(patterns.Y(i, p), 0.001f);
  }
  it.VAR_RATIO = Mean_Ratio(it.NPTS, sum);
}

// Reads triplets of abscissa, intensity and deviation, so the abscissae come from the file and not
// from the start and step. For RALF, intensities become densities per unit of time of flight; for
// CONST they stay as read.
void Alt_Data(Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
              const Pattern_Input_State_Type& pattern_input, std::int32_t p, std::int32_t nchan) {
  // A bin of the variable binning needs the triplet after it as its upper edge.
  auto& it = model.Pattern_Data_Set(p).Items;
  const bool ralf = pattern_input.gsas.BINTYP == "RALF    ";
  if (!ralf && pattern_input.gsas.BINTYP != "CONST   ")
    Stop_In_File(messages, " => Only BINTYP=RALF or CONST is allowed for ALT data");
  if (ralf) {
    it.CONST_STEP = 0;
    for (const char* l : {" => Input Data for format RALF are internally modified",
                          " => The format of the triplets TOF,Y,Sigma is read as",
                          "                FMT = 4(F8.0,F7.4,F5.4)", "    The input TOF is divided by 32 and then ",
                          "    Intensities and Standard deviations are trasformed as:",
                          "          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))",
                          "          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))"})
      Listing(l);
  }
  std::vector<orvl::Fortran_Target> t;
  // The targets must be added in the order of the fields in the format, since the reader fills
  // them one after another.
  for (std::int32_t i = 1; i <= nchan; ++i) {
    orvl::fortran_detail::Add(t, patterns.TXV(i, p));
    orvl::fortran_detail::Add(t, patterns.Y(i, p));
    orvl::fortran_detail::Add(t, patterns.VAR(i, p));
  }
  // Four triplets of 20 columns make a record. From here on nchan counts the triplets really read,
  // so the loops below touch no unfilled slot.
  nchan = Points_Given(messages, pattern_input, Read_Record_Groups("(4(f8.0,f7.4,f5.2))", t, 3, 4, 20), nchan);
  for (std::int32_t i = 1; i <= nchan; ++i) patterns.TXV(i, p) /= 32.0f;
  double sum = 0.0;
  if (!ralf) {
    it.CONST_STEP = 1;
    for (std::int32_t i = 1; i <= nchan; ++i) {
      patterns.VAR(i, p) *= patterns.VAR(i, p);
      sum += patterns.VAR(i, p) / std::max(patterns.Y(i, p), 0.001f);
    }
    it.VAR_RATIO = Mean_Ratio(nchan, sum);
    it.Thmin = pattern_input.gsas.COEFFS[0];
    it.Step = pattern_input.gsas.COEFFS[1];
    it.NPTS = nchan;
  } else {
    for (std::int32_t i = 1; i < nchan; ++i) {
      // The width uses abscissae already divided by 32. Raw values 32000 and 32320 become 1000 and
      // 1010, a width of 10; an intensity of 5 then becomes 500, and a deviation of 0.1 becomes
      // 10, stored as variance 100.
      const float d = patterns.TXV(i + 1, p) - patterns.TXV(i, p);
      patterns.Y(i, p) = 1000.0f * patterns.Y(i, p) / d;
      const float s = 1000.0f * patterns.VAR(i, p) / d;
      patterns.VAR(i, p) = s * s;
      sum += patterns.VAR(i, p) / std::max(patterns.Y(i, p), 0.001f);
    }
    it.VAR_RATIO = Mean_Ratio(nchan, sum);
    // The last triplet only closes the bin before it and is not a point. The bound at 0 covers an
    // empty bank, where nchan - 1 would be negative.
    it.NPTS = std::max(0, nchan - 1);
    it.Thmin = pattern_input.gsas.COEFFS[0] / 32.0f;
    it.Step = pattern_input.gsas.COEFFS[1] / 32.0f;
  }
  // Points are numbered from 1, so with none there is no last abscissa to take and Thmax stays as
  // it was.
  if (it.NPTS > 0) it.Thmax = patterns.TXV(it.NPTS, p);
}

// Keeps the points whose abscissae lie within the TOFRG limits of the pattern.
void Cut_Range(Model_Type& model, Patterns_Type& patterns, std::int32_t p) {
  auto& it = model.Pattern_Data_Set(p).Items;
  const float low = it.TOFRG[0], high = it.TOFRG[1];
  // The cut applies only when both limits are above 1; otherwise the whole bank is kept.
  if (!(low > 1.0f && high > 1.0f)) return;
  std::int32_t kept = 0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (patterns.TXV(i, p) < low) continue;
    // Leaving the loop here relies on increasing abscissae: after the first one above the limit,
    // no later point is looked at.
    if (patterns.TXV(i, p) > high) break;
    ++kept;
    // Moving points down in place is sound because kept never exceeds i. With limits 1000 to 1020,
    // abscissae 990, 1000, 1010, 1030 leave points 2 and 3 as 1 and 2. IWW needs no move, as ESD
    // and ALT banks leave it at 1 throughout.
    patterns.TXV(kept, p) = patterns.TXV(i, p);
    patterns.Y(kept, p) = patterns.Y(i, p);
    patterns.VAR(kept, p) = patterns.VAR(i, p);
  }
  it.NPTS = kept;
  // With no point kept the range keeps the values of the bank line.
  if (kept > 0) {
    it.Thmin = patterns.TXV(1, p);
    it.Thmax = patterns.TXV(kept, p);
  }
}

}  // namespace

void READ_GSAS_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                    Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = model.Pattern_Data_Set(p).Items;
  Find_Bank_Line(patterns, messages, pattern_input);
  const std::vector<std::string> items = Bank_Items(pattern_input.gsas.Bank_Line);
  const auto n = items.size();
  Listing_Fmt("(a,i4)", " => Number of items read in BANK line: ", static_cast<std::int32_t>(n));
  std::int32_t ibank = 0, nchan = 0, nrec = 0;
  // The state outlives a bank, so without this reset a BANK line of fewer than nine items would
  // take the type of the bank before.
  pattern_input.gsas.DATTYP = "STD     ";
  if (n >= 1) Read_Item(messages, items[0], ibank);
  if (n >= 2) Read_Item(messages, items[1], nchan);
  // NREC is only listed; the readers stop by the number of points, not of records.
  if (n >= 3) Read_Item(messages, items[2], nrec);
  // Word_8 cuts or pads to eight characters, the form the readers compare with: CONST gains three
  // blanks.
  if (n >= 4) pattern_input.gsas.BINTYP = Word_8(items[3]);
  for (std::size_t k = 0; k < 4; ++k)
    if (n >= 5 + k) Read_Item(messages, items[4 + k], pattern_input.gsas.COEFFS[k]);
  if (n >= 9) pattern_input.gsas.DATTYP = Word_8(items[8]);
  Listing_Fmt("(a,3i8)", " -> IBANK,NCHAN,NREC: ", ibank, nchan, nrec);
  Listing(" -> BINTYP          : " + pattern_input.gsas.BINTYP);
  Listing_Fmt("(a,4f14.4)", " -> COEFFS          : ", pattern_input.gsas.COEFFS);
  Listing(" -> DATTYP          : " + pattern_input.gsas.DATTYP);
  // The bank is refused before any of its records is stored.
  if (nchan < 0) Stop_In_File(messages, " => Error in the input GSAS-file: negative number of points in the BANK line");
  // The readers store straight into the point arrays by this count, so it must be held to MaxPOINT
  // before they run.
  Check_Points(limits, messages, nchan);
  // A bank of another type (FXYE, FXY, ...) holds no records of these layouts: read as
  // one, its abscissae and counts would be the file's other columns.
  const std::string type = orvl::Trim_Text(pattern_input.gsas.DATTYP);
  if (type != "STD" && type != "ESD" && type != "ALT")
    Stop_In_File(messages, " => The GSAS bank of this BANK line is of the type " + type +
                               ", which is not read: only STD, ESD and ALT banks are (" +
                               orvl::Trim_Text(pattern_input.gsas.Bank_Line).substr(0, 60) + ")");
  // The STD and ESD readers size their list of targets from NPTS, so it must be set before they
  // are called.
  it.NPTS = nchan;
  const float div = !Is_Negative_Job(it.Job) ? 100.0f : 1.0f;
  if (pattern_input.gsas.DATTYP == "STD     ") {
    Standard_Data(model, patterns, messages, pattern_input, p, div);
    return;
  }
  if (pattern_input.gsas.DATTYP == "ESD     ")
    Esd_Data(model, patterns, messages, pattern_input, p, div);
  else
    Alt_Data(model, patterns, messages, pattern_input, p, nchan);
  Cut_Range(model, patterns, p);
}

}  // namespace ks
