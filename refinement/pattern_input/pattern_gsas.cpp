// pattern_gsas.cpp
// The GSAS pattern reader: one bank of a GSAS file (heading lines, a BANK line, then
// fixed-column data records) into the point arrays of one pattern. Consecutive patterns
// that name the same file read its banks in turn.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks {

namespace {

using namespace pattern_detail;

std::string Word_8(std::string_view item) { return orvl::Pad_Text(item.substr(0, 8), 8); }

// Items of the BANK line: columns 5 to 80 split at blanks.
std::vector<std::string> Bank_Items(const std::string& line) {
  std::vector<std::string> items;
  const std::string cols = Columns(orvl::Pad_Text(line, 80), 5, 80);
  std::size_t i = 0;
  while (i < cols.size()) {
    while (i < cols.size() && cols[i] == ' ') ++i;
    if (i >= cols.size()) break;
    const std::size_t j = cols.find(' ', i);
    items.push_back(cols.substr(i, j == std::string::npos ? std::string::npos : j - i));
    i = j == std::string::npos ? cols.size() : j;
  }
  return items;
}

void Find_Bank_Line(Run_Type& run) {
  std::string line;
  if (run.Store.KEEP_OPEN) {
    if (!Next_Line(line)) Stop_In_File(run.Messages, " => Error in the input GSAS-file: BANK not found!");
    run.Pattern_Input.gsas.Bank_Line = line;
    return;
  }
  Listing(" => Heading of GSAS file:");
  for (int k = 0; k < 7; ++k) {
    if (!Next_Line(line)) break;
    Listing("    " + orvl::Trim_Text(line));
    if (Starts_With(line, "BANK")) {
      run.Pattern_Input.gsas.Bank_Line = line;
      return;
    }
  }
  Stop_In_File(run.Messages, " => Error in the input GSAS-file: BANK not found!");
}

template <class T>
void Read_Item(Messages_Type& messages, const std::string& item, T& value) {
  if (orvl::List_Read(item, value) != orvl::Iostat_OK)
    Stop_In_File(messages, " => Error in the input GSAS-file: unreadable item in the BANK line: " + item);
}

void Standard_Data(Run_Type& run, std::int32_t p, float div) {
  auto& it = run.Store.Pattern_Data_Set(p).Items;
  it.CONST_STEP = 1;
  if (run.Pattern_Input.gsas.BINTYP != "CONST   ") Stop_In_File(run.Messages, " => Only BINTYP=CONST is allowed for standard data");
  it.Thmin = run.Pattern_Input.gsas.COEFFS[0] / div;
  it.Step = run.Pattern_Input.gsas.COEFFS[1] / div;
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  if (Is_Negative_Job(it.Job)) {
    auto t = orvl::Fortran_Targets(Column(run.Store.Y, p, 1, it.NPTS));
    (void)Read_Record_Groups("(10f8.0)", t, 1, 10, false);
    for (auto& w : run.Store.IWW.Slot(p)) w = 1;
  } else {
    const auto t = Pairs(run.Store.IWW, run.Store.Y, p, 1, it.NPTS);
    (void)Read_Record_Groups("(10(i2,f6.0))", t, 2, 10, true);
  }
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (run.Store.IWW(i, p) == 0) run.Store.IWW(i, p) = 1;
    if (!(run.Store.Y(i, p) > 1.0e-5f)) run.Store.Y(i, p) = 1.0f;
    run.Store.VAR(i, p) = run.Store.Y(i, p) / static_cast<float>(run.Store.IWW(i, p));
    run.Store.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
  }
  it.VAR_RATIO = 1.0f;
}

float Mean_Ratio(std::int32_t n, double sum) {
  return n > 0 ? static_cast<float>(sum / n) : 1.0f;
}

void Esd_Data(Run_Type& run, std::int32_t p, float div) {
  auto& it = run.Store.Pattern_Data_Set(p).Items;
  if (run.Pattern_Input.gsas.BINTYP != "CONST   ") Stop_In_File(run.Messages, " => Only BINTYP=CONST is allowed for ESD data");
  it.Thmin = run.Pattern_Input.gsas.COEFFS[0] / div;
  it.Step = run.Pattern_Input.gsas.COEFFS[1] / div;
  it.CONST_STEP = 1;
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  const auto t = Pairs(run.Store.Y, run.Store.VAR, p, 1, it.NPTS);
  (void)Read_Record_Groups("(10f8.0)", t, 2, 5, true);
  double sum = 0.0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    run.Store.VAR(i, p) *= run.Store.VAR(i, p);
    run.Store.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
    sum += run.Store.VAR(i, p) / std::max(run.Store.Y(i, p), 0.001f);
  }
  it.VAR_RATIO = Mean_Ratio(it.NPTS, sum);
}

void Alt_Data(Run_Type& run, std::int32_t p, std::int32_t nchan) {
  auto& it = run.Store.Pattern_Data_Set(p).Items;
  const bool ralf = run.Pattern_Input.gsas.BINTYP == "RALF    ";
  if (!ralf && run.Pattern_Input.gsas.BINTYP != "CONST   ")
    Stop_In_File(run.Messages, " => Only BINTYP=RALF or CONST is allowed for ALT data");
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
  for (std::int32_t i = 1; i <= nchan; ++i) {
    orvl::fortran_detail::Add(t, run.Store.TXV(i, p));
    orvl::fortran_detail::Add(t, run.Store.Y(i, p));
    orvl::fortran_detail::Add(t, run.Store.VAR(i, p));
  }
  (void)Read_Record_Groups("(4(f8.0,f7.4,f5.2))", t, 3, 4, true);
  for (std::int32_t i = 1; i <= nchan; ++i) run.Store.TXV(i, p) /= 32.0f;
  double sum = 0.0;
  if (!ralf) {
    it.CONST_STEP = 1;
    for (std::int32_t i = 1; i <= nchan; ++i) {
      run.Store.VAR(i, p) *= run.Store.VAR(i, p);
      sum += run.Store.VAR(i, p) / std::max(run.Store.Y(i, p), 0.001f);
    }
    it.VAR_RATIO = Mean_Ratio(nchan, sum);
    it.Thmin = run.Pattern_Input.gsas.COEFFS[0];
    it.Step = run.Pattern_Input.gsas.COEFFS[1];
    it.NPTS = nchan;
  } else {
    for (std::int32_t i = 1; i < nchan; ++i) {
      const float d = run.Store.TXV(i + 1, p) - run.Store.TXV(i, p);
      run.Store.Y(i, p) = 1000.0f * run.Store.Y(i, p) / d;
      const float s = 1000.0f * run.Store.VAR(i, p) / d;
      run.Store.VAR(i, p) = s * s;
      sum += run.Store.VAR(i, p) / std::max(run.Store.Y(i, p), 0.001f);
    }
    it.VAR_RATIO = Mean_Ratio(nchan, sum);
    it.NPTS = std::max(0, nchan - 1);
    it.Thmin = run.Pattern_Input.gsas.COEFFS[0] / 32.0f;
    it.Step = run.Pattern_Input.gsas.COEFFS[1] / 32.0f;
  }
  if (it.NPTS > 0) it.Thmax = run.Store.TXV(it.NPTS, p);
}

// Keeps the points whose abscissae lie within the TOFRG limits of the pattern.
void Cut_Range(Store_Type& store, std::int32_t p) {
  auto& it = store.Pattern_Data_Set(p).Items;
  const float low = it.TOFRG[0], high = it.TOFRG[1];
  if (!(low > 1.0f && high > 1.0f)) return;
  std::int32_t kept = 0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (store.TXV(i, p) < low) continue;
    if (store.TXV(i, p) > high) break;
    ++kept;
    store.TXV(kept, p) = store.TXV(i, p);
    store.Y(kept, p) = store.Y(i, p);
    store.VAR(kept, p) = store.VAR(i, p);
  }
  it.NPTS = kept;
  // With no point kept the range keeps the values of the bank line.
  if (kept > 0) {
    it.Thmin = store.TXV(1, p);
    it.Thmax = store.TXV(kept, p);
  }
}

}  // namespace

void READ_GSAS_DATA(Run_Type& run, std::int32_t p) {
  auto& it = run.Store.Pattern_Data_Set(p).Items;
  Find_Bank_Line(run);
  const std::vector<std::string> items = Bank_Items(run.Pattern_Input.gsas.Bank_Line);
  const auto n = items.size();
  Listing_Fmt("(a,i4)", " => Number of items read in BANK line: ", static_cast<std::int32_t>(n));
  std::int32_t ibank = 0, nchan = 0, nrec = 0;
  run.Pattern_Input.gsas.DATTYP = "STD     ";
  if (n >= 1) Read_Item(run.Messages, items[0], ibank);
  if (n >= 2) Read_Item(run.Messages, items[1], nchan);
  if (n >= 3) Read_Item(run.Messages, items[2], nrec);
  if (n >= 4) run.Pattern_Input.gsas.BINTYP = Word_8(items[3]);
  for (std::size_t k = 0; k < 4; ++k)
    if (n >= 5 + k) Read_Item(run.Messages, items[4 + k], run.Pattern_Input.gsas.COEFFS[k]);
  if (n >= 9) run.Pattern_Input.gsas.DATTYP = Word_8(items[8]);
  Listing_Fmt("(a,3i8)", " -> IBANK,NCHAN,NREC: ", ibank, nchan, nrec);
  Listing(" -> BINTYP          : " + run.Pattern_Input.gsas.BINTYP);
  Listing_Fmt("(a,4f14.4)", " -> COEFFS          : ", run.Pattern_Input.gsas.COEFFS);
  Listing(" -> DATTYP          : " + run.Pattern_Input.gsas.DATTYP);
  // The bank is refused before any of its records is stored.
  if (nchan < 0) Stop_In_File(run.Messages, " => Error in the input GSAS-file: negative number of points in the BANK line");
  Check_Points(run, nchan);
  it.NPTS = nchan;
  const float div = !Is_Negative_Job(it.Job) ? 100.0f : 1.0f;
  if (run.Pattern_Input.gsas.DATTYP == "STD     ") {
    Standard_Data(run, p, div);
    return;
  }
  if (run.Pattern_Input.gsas.DATTYP == "ESD     ")
    Esd_Data(run, p, div);
  else if (run.Pattern_Input.gsas.DATTYP == "ALT     ")
    Alt_Data(run, p, nchan);
  Cut_Range(run.Store, p);
}

}  // namespace ks
