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

// Working values of the reader (Gsas_State of pattern_input_state.hpp); BINTYP and COEFFS
// keep what an earlier bank gave them.
// Transition: an alias of the legacy run record; removed once every area takes the record.
Gsas_State& gsas = Legacy_Run().Pattern_Input.gsas;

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

void Find_Bank_Line() {
  std::string line;
  if (KEEP_OPEN) {
    if (!Next_Line(line)) Stop_In_File(" => Error in the input GSAS-file: BANK not found!");
    gsas.Bank_Line = line;
    return;
  }
  Listing(" => Heading of GSAS file:");
  for (int k = 0; k < 7; ++k) {
    if (!Next_Line(line)) break;
    Listing("    " + orvl::Trim_Text(line));
    if (Starts_With(line, "BANK")) {
      gsas.Bank_Line = line;
      return;
    }
  }
  Stop_In_File(" => Error in the input GSAS-file: BANK not found!");
}

template <class T>
void Read_Item(const std::string& item, T& value) {
  if (orvl::List_Read(item, value) != orvl::Iostat_OK)
    Stop_In_File(" => Error in the input GSAS-file: unreadable item in the BANK line: " + item);
}

void Standard_Data(std::int32_t p, float div) {
  auto& it = Pattern_Data_Set(p).Items;
  it.CONST_STEP = 1;
  if (gsas.BINTYP != "CONST   ") Stop_In_File(" => Only BINTYP=CONST is allowed for standard data");
  it.Thmin = gsas.COEFFS[0] / div;
  it.Step = gsas.COEFFS[1] / div;
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  if (it.Job < 0) {
    auto t = orvl::Fortran_Targets(Column(Y, p, 1, it.NPTS));
    (void)Read_Record_Groups("(10f8.0)", t, 1, 10, false);
    for (auto& w : IWW.Slot(p)) w = 1;
  } else {
    const auto t = Pairs(IWW, Y, p, 1, it.NPTS);
    (void)Read_Record_Groups("(10(i2,f6.0))", t, 2, 10, true);
  }
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (IWW(i, p) == 0) IWW(i, p) = 1;
    if (!(Y(i, p) > 1.0e-5f)) Y(i, p) = 1.0f;
    VAR(i, p) = Y(i, p) / static_cast<float>(IWW(i, p));
    TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
  }
  it.VAR_RATIO = 1.0f;
}

float Mean_Ratio(std::int32_t n, double sum) {
  return n > 0 ? static_cast<float>(sum / n) : 1.0f;
}

void Esd_Data(std::int32_t p, float div) {
  auto& it = Pattern_Data_Set(p).Items;
  if (gsas.BINTYP != "CONST   ") Stop_In_File(" => Only BINTYP=CONST is allowed for ESD data");
  it.Thmin = gsas.COEFFS[0] / div;
  it.Step = gsas.COEFFS[1] / div;
  it.CONST_STEP = 1;
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  const auto t = Pairs(Y, VAR, p, 1, it.NPTS);
  (void)Read_Record_Groups("(10f8.0)", t, 2, 5, true);
  double sum = 0.0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    VAR(i, p) *= VAR(i, p);
    TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
    sum += VAR(i, p) / std::max(Y(i, p), 0.001f);
  }
  it.VAR_RATIO = Mean_Ratio(it.NPTS, sum);
}

void Alt_Data(std::int32_t p, std::int32_t nchan) {
  auto& it = Pattern_Data_Set(p).Items;
  const bool ralf = gsas.BINTYP == "RALF    ";
  if (!ralf && gsas.BINTYP != "CONST   ") Stop_In_File(" => Only BINTYP=RALF or CONST is allowed for ALT data");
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
    orvl::fortran_detail::Add(t, TXV(i, p));
    orvl::fortran_detail::Add(t, Y(i, p));
    orvl::fortran_detail::Add(t, VAR(i, p));
  }
  (void)Read_Record_Groups("(4(f8.0,f7.4,f5.2))", t, 3, 4, true);
  for (std::int32_t i = 1; i <= nchan; ++i) TXV(i, p) /= 32.0f;
  double sum = 0.0;
  if (!ralf) {
    it.CONST_STEP = 1;
    for (std::int32_t i = 1; i <= nchan; ++i) {
      VAR(i, p) *= VAR(i, p);
      sum += VAR(i, p) / std::max(Y(i, p), 0.001f);
    }
    it.VAR_RATIO = Mean_Ratio(nchan, sum);
    it.Thmin = gsas.COEFFS[0];
    it.Step = gsas.COEFFS[1];
    it.NPTS = nchan;
  } else {
    for (std::int32_t i = 1; i < nchan; ++i) {
      const float d = TXV(i + 1, p) - TXV(i, p);
      Y(i, p) = 1000.0f * Y(i, p) / d;
      const float s = 1000.0f * VAR(i, p) / d;
      VAR(i, p) = s * s;
      sum += VAR(i, p) / std::max(Y(i, p), 0.001f);
    }
    it.VAR_RATIO = Mean_Ratio(nchan, sum);
    it.NPTS = std::max(0, nchan - 1);
    it.Thmin = gsas.COEFFS[0] / 32.0f;
    it.Step = gsas.COEFFS[1] / 32.0f;
  }
  if (it.NPTS > 0) it.Thmax = TXV(it.NPTS, p);
}

// Keeps the points whose abscissae lie within the TOFRG limits of the pattern.
void Cut_Range(std::int32_t p) {
  auto& it = Pattern_Data_Set(p).Items;
  const float low = it.TOFRG[0], high = it.TOFRG[1];
  if (!(low > 1.0f && high > 1.0f)) return;
  std::int32_t kept = 0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (TXV(i, p) < low) continue;
    if (TXV(i, p) > high) break;
    ++kept;
    TXV(kept, p) = TXV(i, p);
    Y(kept, p) = Y(i, p);
    VAR(kept, p) = VAR(i, p);
  }
  it.NPTS = kept;
  // With no point kept the range keeps the values of the bank line.
  if (kept > 0) {
    it.Thmin = TXV(1, p);
    it.Thmax = TXV(kept, p);
  }
}

}  // namespace

void READ_GSAS_DATA(std::int32_t p) {
  auto& it = Pattern_Data_Set(p).Items;
  Find_Bank_Line();
  const std::vector<std::string> items = Bank_Items(gsas.Bank_Line);
  const auto n = items.size();
  Listing_Fmt("(a,i4)", " => Number of items read in BANK line: ", static_cast<std::int32_t>(n));
  std::int32_t ibank = 0, nchan = 0, nrec = 0;
  gsas.DATTYP = "STD     ";
  if (n >= 1) Read_Item(items[0], ibank);
  if (n >= 2) Read_Item(items[1], nchan);
  if (n >= 3) Read_Item(items[2], nrec);
  if (n >= 4) gsas.BINTYP = Word_8(items[3]);
  for (std::size_t k = 0; k < 4; ++k)
    if (n >= 5 + k) Read_Item(items[4 + k], gsas.COEFFS[k]);
  if (n >= 9) gsas.DATTYP = Word_8(items[8]);
  Listing_Fmt("(a,3i8)", " -> IBANK,NCHAN,NREC: ", ibank, nchan, nrec);
  Listing(" -> BINTYP          : " + gsas.BINTYP);
  Listing_Fmt("(a,4f14.4)", " -> COEFFS          : ", gsas.COEFFS);
  Listing(" -> DATTYP          : " + gsas.DATTYP);
  // The bank is refused before any of its records is stored.
  if (nchan < 0) Stop_In_File(" => Error in the input GSAS-file: negative number of points in the BANK line");
  Check_Points(nchan);
  it.NPTS = nchan;
  const float div = it.Job >= 0 ? 100.0f : 1.0f;
  if (gsas.DATTYP == "STD     ") {
    Standard_Data(p, div);
    return;
  }
  if (gsas.DATTYP == "ESD     ")
    Esd_Data(p, div);
  else if (gsas.DATTYP == "ALT     ")
    Alt_Data(p, nchan);
  Cut_Range(p);
}

}  // namespace ks
