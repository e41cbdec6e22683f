// integrated_intensity_file.cpp
// The reader of the integrated-intensity file of a phase in a pattern: title, run-time
// format, wavelength line, powder and orientation lines, propagation vectors and the
// reflection lines, stored from the top of the pattern's reflection arrays down, with the
// statistics of the observations and the header of the data on the listing.
#include "refinement/setup/integrated_intensity_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "library/reflections/hkl_utilities.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/number_words.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/intensities/intensity_file_statistics.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/setup/counted_lines.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

float BC_GAUSS_A(float c) { return 0.58f + 0.48f * c + 0.24f * c * c; }
float BC_GAUSS_B(float c) { return 0.02f - 0.025f * c; }
float BC_LORENTZ_A(float c) { return 0.025f + 0.285f * c; }
float BC_LORENTZ_B(float c) { return c > 0.0f ? 0.15f - 0.2f * (0.75f - c) * (0.75f - c) : -0.45f * c; }

float POWDER_LPA_FACTOR(Data_Job jtyp, float c_m, float k_pol, float mu_r, float s2, float ct) {
  const float a = std::exp(((0.375f * s2 + 0.0927f) * mu_r - (1.7133f - 0.0368f * s2)) * mu_r);
  float f = a / (2.0f * s2 * ct);
  if (Is_X_Ray_Job(jtyp)) {
    const float c2 = (1.0f - 2.0f * s2) * (1.0f - 2.0f * s2);
    f *= k_pol > 0.0f ? 1.0f - k_pol + k_pol * c2 : 1.0f + c_m * c2;
  }
  return f;
}

namespace {

constexpr int Int_Unit = 15;
constexpr std::size_t Line_Length = 200;
constexpr std::int32_t Max_Code_Index = 127;
// Items of REFS that hold the nuclear structure factor given with a flipping ratio.
constexpr std::int32_t Nuclear_Re_Item = 5;
constexpr std::int32_t Nuclear_Im_Item = 6;

const char* const Extinction_Names[] = {"No correction", "Shelx-like Isotropic", "Becker-Coppens Gaussian",
                                        "Becker-Coppens Lorentzian", "Shelx-like Anisotropic"};

void Line(const std::string& text) { Setup_List_Line(text); }

/// The values of the wavelength line.
struct Header_Type {
  float Lambda = 0.0f;
  std::int32_t Itypdata = 0;
  std::int32_t iPow = 0;
  float Polarp = 0.0f;
  float Polarm = 0.0f;
  std::int32_t UB_mat = 0;
  std::int32_t Extinction = 0;
  std::int32_t Nuclear_SF = 0;
};

/// One reflection line as the format reads it.
struct Record_Type {
  orvl::Hkl_Vector H{};
  std::int32_t Nvk = 0;
  float F2 = 0.0f;
  float Sigma = 0.0f;
  std::int32_t Code = 0;
  std::array<float, 6> Extra{};  ///< L, M, N, O (flipping ratios: up to Q)
};

class Int_File_Reader {
  Run_Type& run;  ///< the run being set up

 public:
  Int_File_Reader(Run_Type& run, std::int32_t pattern, std::int32_t phase)
      : run(run),
        p_(pattern),
        k_(phase),
        pi_(run.Model.Pattern_Data_Set(pattern).Items),
        pd_(run.Model.Phase_Data_Set(phase)),
        ph_(pd_.Items),
        pp_(run.Model.Phase_Pattern_Data(phase, pattern).Items),
        st_(run.Reflections.INT_FILE_DATA(phase, pattern)) {}

  void Run() {
    if (!Set_Up()) return;
    Read_Title_And_Format();
    Read_Wavelength_Line();
    List_Header();
    Read_Powder_Line();
    Read_Orientation();
    List_Type_Of_Data();
    Complete_Format();
    Read_Vectors();
    if (pp_.Dmin_Nuc > 0.001f)
      Line(orvl::Fortran_Write("(a,f8.4,a)", " => Only reflections with d > dmin: ", pp_.Dmin_Nuc,
                               " Angstroms are considered"));
    Read_Reflections();
    Finish();
  }

 private:
  // ---------------------------------------------------------------------------
  // File, lines and stops
  // ---------------------------------------------------------------------------

  /// Step 1: counts of the earlier phases, the statistics cleared, the file opened.
  bool Set_Up() {
    for (std::int32_t q = 1; q < k_; ++q) {
      c_ += run.Reflections.NREF_INT(q, p_);
      m_ += run.Reflections.NREF(q, p_);
    }
    c0_ = c_;
    const float factor = st_.Variance_Factor;
    st_ = Int_File_Data_Type{};
    st_.Variance_Factor = factor;
    run.Reflections.NREF_INT(k_, p_) = 0;
    // The half-wavelength codes go to IWW, a point array: entry MaxREFLX must exist there.
    if (!run.Reflections.IREFS.Allocated() || !run.Patterns.IWW.Allocated() || p_ > run.Reflections.IREFS.Upper(1) ||
        run.Patterns.IWW.Extent(0) < run.Limits.MaxREFLX || run.Reflections.IREFS.Extent(0) < run.Limits.MaxREFLX) {
      Setup_Stop(run.Messages, " => Integrated intensities need MaxREFLX <= MaxPOINT (dimension file) and allocated arrays");
    }
    OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Reflection_Input, p_, k_);
    if (run.Read.PCR_Error) Setup_Stop(run.Messages, orvl::Trim_Text(run.Read.PCR_Error_Text));
    name_ = orvl::Unit_File_Name(Int_Unit);
    file_.Name = name_;
    return true;
  }

  bool Next(std::string& line) { return file_.Next(line); }

  /// The next line whose first non-blank character is not "!" or "#" (blank lines skipped).
  bool Next_Free(std::string& line) {
    while (Next(line)) {
      const std::size_t a = line.find_first_not_of(' ');
      if (a == std::string::npos || line[a] == '!' || line[a] == '#') continue;
      return true;
    }
    return false;
  }

  [[noreturn]] void Stop_At_Line(Messages_Type& messages, const std::string& text) { file_.Stop_At_Line(messages, text); }

  /// A free-format line of `n` reals that must be there.
  void Read_Reals(float* v, std::size_t n, const char* what) {
    std::string line;
    if (!Next_Free(line)) Stop_At_Line(run.Messages, std::string(" Missing ") + what + " in the integrated intensity file");
    std::vector<orvl::Fortran_Target> t;
    for (std::size_t i = 0; i < n; ++i) t.push_back({orvl::Fortran_Target::Kind::Real_Single, v + i});
    if (orvl::List_Read_Targets(line, t) != orvl::Iostat_OK)
      Stop_At_Line(run.Messages, std::string(" Error reading the ") + what + " in the integrated intensity file");
  }

  // ---------------------------------------------------------------------------
  // Heading of the file
  // ---------------------------------------------------------------------------

  void Read_Title_And_Format() {
    std::string line;
    if (Next(line)) title_ = orvl::Trim_Text(line.substr(0, std::min<std::size_t>(line.size(), 120)));
    while (Next(line)) {
      const std::size_t a = line.find_first_not_of(' ');
      if (a == std::string::npos) continue;
      const std::string t = orvl::Trim_Text(line.substr(a, 60));
      if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        format_ = t;
        break;
      }
    }
    if (format_.empty()) Stop_At_Line(run.Messages, "Error reading the format item in the integrated intensity file");
    if (!orvl::Fortran_Format_Valid(format_))
      Stop_At_Line(run.Messages, " Wrong format in the integrated intensity file: " + format_);
  }

  /// Step 4: the first three values must read; the others keep 0 when the line ends early.
  void Read_Wavelength_Line() {
    std::string line;
    if (!Next_Free(line)) Stop_At_Line(run.Messages, " Missing wavelength line in the integrated intensity file");
    Header_Type& h = header_;
    const std::vector<orvl::Fortran_Target> t =
        orvl::Fortran_Targets(h.Lambda, h.Itypdata, h.iPow, h.Polarp, h.Polarm, h.UB_mat, h.Extinction, h.Nuclear_SF);
    // A value of the line that is no number is refused: it would end the values there,
    // those after it keeping 0.
    if (const std::string word = orvl::First_Non_Number_Word(line, orvl::Number_Rule::List_Directed, t.size()).Word;
        !word.empty())
      Stop_At_Line(run.Messages, " " + orvl::Not_A_Number_Text("The value of the wavelength line", word));
    std::size_t n = t.size();
    for (; n >= 3; --n) {
      h = Header_Type{};
      if (orvl::List_Read_Targets(line, std::span(t.data(), n)) == orvl::Iostat_OK) break;
    }
    if (n < 3) Stop_At_Line(run.Messages, " Error reading the wavelength line (Lambda, Itypdata, iPow) of the integrated intensity file");
    // The wavelength (for time-of-flight powder data the sine of the bank angle) gives the
    // angle of every reflection; single-crystal time-of-flight data give theirs per line.
    if ((pp_.Jtyp != Data_Job::Neutrons_Tof || h.iPow == -2) && !(h.Lambda > 0.0f && std::isfinite(h.Lambda)))
      Stop_At_Line(run.Messages, " The wavelength (Lambda, field 1) of the integrated intensity file is not above 0: " +
                   orvl::Strip_Text(orvl::Fortran_Write("(g12.5)", h.Lambda)));
    if (h.Extinction < 0 || h.Extinction > 4) h.Extinction = 0;
    pp_.Lambda = h.Lambda;
    st_.Itypdata = h.Itypdata;
    run.Model.RUN_ITEMS.Polarp = h.Polarp;
    run.Model.RUN_ITEMS.Polarm = h.Polarm;
    run.Reflections.NUCLEAR_SF = h.Nuclear_SF;
    mu_r_ = h.Polarp;
  }

  bool Flipping() const { return header_.Itypdata == 2; }

  void List_Header() {
    if (Flipping()) header_.iPow = 0;
    Line(Flipping() ? " => Header of the Flipping Ratios file:" : " => Header of the Integrated Intensity file:");
    Line(" -> Title: " + title_);
    Line(" -> Format of data: " + format_);
    std::int32_t width = 0;
    orvl::NumCol_from_NumFmt(format_, width);
    data_width_ = std::max(width, 0);
    const float lambda = header_.Lambda;
    if (pp_.Jtyp == Data_Job::Neutrons_Tof && header_.iPow == -2) {
      Line(orvl::Fortran_Write("(a,f10.5)", " -> T.O.F. Powder data, Sin(Theta_BANK) : ", lambda));
    } else if (pp_.Jtyp == Data_Job::Neutrons_Tof) {
      Line(" -> T.O.F. Single Xtal data ");
      const std::int32_t model = std::clamp(ph_.Ext_Model, 0, 4);
      Line(std::string(" -> Extinction correction of type: ") + Extinction_Names[model]);
    } else if (pp_.Jtyp == Data_Job::Electrons) {
      Line(orvl::Fortran_Write("(a,f10.5)", " -> Electron diffraction single crystal data, wavelength (Angstr.): ",
                               lambda));
    } else {
      Line(orvl::Fortran_Write("(a,f10.5)", " -> Wavelength (Angstr.): ", lambda));
      if (header_.iPow == 2) Line(orvl::Fortran_Write("(a,f10.5)", " -> Absorption ( muR   ): ", header_.Polarp));
    }
  }

  /// Step 8: powder data.
  void Read_Powder_Line() {
    if (std::abs(header_.iPow) <= 1) return;
    st_.Itypdata = 0;
    header_.Itypdata = 0;
    if (pp_.Jtyp == Data_Job::X_Rays) {
      std::array<float, 3> v{};
      Read_Reals(v.data(), 3, "X-ray powder line (cos2(2theta_monok), K, muR)");
      c_m_ = v[0];
      k_pol_ = v[1];
      mu_r_ = v[2];
      Line(" -> X-ray Powder data:");
      Line(orvl::Fortran_Write("(a,f10.5)", "                     cos2(2theta_monok)=", c_m_));
      Line(orvl::Fortran_Write("(a,f10.5)", "                  Polarization constant=", k_pol_));
      Line(orvl::Fortran_Write("(a,f10.5)", "             Absorption correction(muR)=", mu_r_));
    } else if (pp_.Jtyp == Data_Job::Neutrons_Tof) {
      run.Reflections.BANK_SIN_THETA(p_) = header_.Lambda;
      run.Model.GLOBAL_PARAMS(Global_Slot::Lambda, p_).Value = 2.0f * header_.Lambda;
    }
  }

  /// Step 9: the rows of the UB matrix.
  void Read_Orientation() {
    if (header_.UB_mat != 1) return;
    Phase_Orientation_Type& o = run.Reflections.PHASE_ORIENTATION(k_);
    for (auto& row : o.UB) Read_Reals(row.data(), 3, "UB matrix");
    o.UB_mat = 1;
  }

  void List_Type_Of_Data() {
    std::string text;
    if (header_.Itypdata == 0)
      text = header_.iPow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)"
                               : " F2 and Sig(F2) have been input";
    else if (header_.Itypdata == 1)
      text = " F and Sig(F) have been converted to F2, Sig(F2)";
    else if (Flipping())
      text = Flipping_Type_Of_Data();
    if (header_.iPow == 2) text = " Powder integrated intensities of peak-clusters (C.W.)";
    if (header_.iPow == -2) text = " Powder F^2 of peak-clusters (T.O.F.)";
    Line(" -> Type of data: " + text);
    pp_.INT_DATA_TYPE = static_cast<Integrated_Data>(header_.iPow);
    if (header_.UB_mat != 1) return;
    const auto& ub = run.Reflections.PHASE_ORIENTATION(k_).UB;
    Line(orvl::Fortran_Write("(a,3f10.6)", " -> Orientation Matrix (UB): ", ub[0]));
    Line(orvl::Fortran_Write("(a,3f10.6)", std::string(29, ' '), ub[1]));
    Line(orvl::Fortran_Write("(a,3f10.6)", std::string(29, ' '), ub[2]));
  }

  /// Step 6 and 11: real items of the format, extended to at least five.
  void Complete_Format() {
    std::int32_t reals = 0;
    for (std::size_t i = 0; i < format_.size(); ++i) {
      if (format_[i] != 'f' && format_[i] != 'F') continue;
      std::size_t b = i;
      while (b > 0 && format_[b - 1] != ',' && format_[b - 1] != '(') --b;
      const std::string repeat = format_.substr(b, i - b);
      std::int32_t r = 1;
      if (!repeat.empty() && orvl::List_Read(repeat, r) != orvl::Iostat_OK) r = 1;
      reals += r > 0 ? r : 1;
    }
    const std::int32_t wanted = Flipping() ? Flipping_Format_Reals() : 5;
    if (reals >= wanted) return;
    format_ = format_.substr(0, format_.size() - 1) + "," + std::to_string(wanted - reals) + "f8.0)";
    WRITE_MESSAGE(run.Messages, !Flipping()                ? " WARNING: For integrated intensity data the program expect to read 3 final real numbers"
                                : header_.Nuclear_SF != 0 ? " WARNING: For flipping ratio data the program expect to read 6 final real numbers"
                                                          : " WARNING: For flipping ratio data the program expect to read 5 final real numbers");
    WRITE_MESSAGE(run.Messages, " WARNING: The format has been changed accordingly to: " + format_);
  }

  /// Step 12: the count line and the vectors, compared with the phase's.
  void Read_Vectors() {
    nvk_ = std::clamp(ph_.Nvk, 0, N_EQ);
    if (nvk_ == 0) return;
    std::string line;
    std::int32_t n = -1;
    if (!Next_Free(line) || orvl::List_Read(line, n) != orvl::Iostat_OK || n != nvk_) {
      file_.Write_Location(run.Messages);
      Setup_Stop(run.Messages, " Wrong number of k-vectors!! ");
    }
    for (std::int32_t j = 1; j <= nvk_; ++j) {
      std::int32_t number = j;
      std::array<float, 3> v{};
      bool ok = Next_Free(line);
      if (ok && orvl::List_Read(line, number, v) != orvl::Iostat_OK) {
        number = j;
        ok = orvl::List_Read(line, v) == orvl::Iostat_OK;
      }
      if (!ok) {
        file_.Write_Location(run.Messages);
        Setup_Stop(run.Messages, " Error reading the k-vectors!! ");
      }
      for (std::int32_t c = 1; c <= 3; ++c)
        if (std::fabs(v[static_cast<std::size_t>(c - 1)] - run.Model.KVEC_PARAMS(k_, j, c).Value) >= 1.0e-4f) {
          WRITE_MESSAGE_NUM(run.Messages, " Difference between read and supplied K-vectors: ", number, 0.0f, 1);
          break;
        }
    }
  }

  // ---------------------------------------------------------------------------
  // Reflection lines
  // ---------------------------------------------------------------------------

  bool Parse(const std::string& text, Record_Type& r) const {
    std::string padded = text.substr(0, std::min(text.size(), Line_Length));
    padded.resize(Line_Length, ' ');
    const bool tof = pp_.Jtyp == Data_Job::Neutrons_Tof;
    std::vector<orvl::Fortran_Target> t = orvl::Fortran_Targets(r.H);
    if (nvk_ > 0) orvl::fortran_detail::Add(t, r.Nvk);
    orvl::fortran_detail::Add(t, r.F2);
    orvl::fortran_detail::Add(t, r.Sigma);
    orvl::fortran_detail::Add(t, r.Code);
    const std::size_t extra = nvk_ == 0 && Flipping() ? (header_.Nuclear_SF != 0 ? 6u : 5u) : tof ? 4u : 3u;
    for (std::size_t i = 0; i < extra; ++i) orvl::fortran_detail::Add(t, r.Extra[i]);
    // A field of a sign or a point alone ("-", "--1") is a damaged number, not 0.
    return orvl::Fortran_Read_Whole_Targets(padded, format_, t) == orvl::Iostat_OK;
  }

  /// Stops at a reflection line that does not read, or that holds a word of a sign or a
  /// point alone ("-", which its columns read as 0): a number of it damaged would end the
  /// list there, losing the reflections after it, or be read as another. A line of no
  /// number (a text after the list) ends the list.
  void Refuse_Damaged_Reflection(const std::string& text, bool read) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    const auto number = [](const std::string& w) {
      double x = 0.0;
      return orvl::List_Read(w, x) == orvl::Iostat_OK && w.find_first_of("/,*") == std::string::npos;
    };
    if (read) {
      for (const std::string& w : words)
        if (w.find_first_not_of("+-.") == std::string::npos)
          Stop_At_Line(run.Messages, " " + orvl::Not_A_Number_Text("The value of the reflection line", w));
      return;
    }
    if (std::none_of(words.begin(), words.end(), number)) return;
    const auto bad = std::find_if_not(words.begin(), words.end(), number);
    Stop_At_Line(run.Messages, " The reflection line does not read with the format " + format_ +
                                   (bad == words.end() ? std::string() : ": " + orvl::Not_A_Number_Text({}, *bad)));
  }

  void Read_Reflections() {
    group_ = &pd_.Space_Group;
    const bool absences_count = Has_Group_Absences(ph_.Jbt);
    const Param_Slot_Type& half = run.Model.PHASE_PARAMS(k_, Phase_Slot::X_Lambda_Half, p_);
    half_wavelength_ = half.Number != 0 || std::fabs(half.Code) > 0.0f || half.Value > 1.0e-4f;
    // A file that ends inside its last line was cut short: a last line shorter than the
    // reflection line before it is not a reflection.
    const long last_line = orvl::Unterminated_Last_Line(file_.Unit);
    std::string text;
    std::size_t length_before = 0;
    while (Next(text)) {
      if (!text.empty() && (text[0] == '!' || text[0] == '#')) continue;
      const std::size_t length = orvl::Len_Trim(text);
      if (file_.Line_Number == last_line && length < length_before)
        Stop_At_Line(run.Messages, " The integrated intensity file ends inside this reflection line: it is cut short ");
      length_before = length;
      Record_Type r;
      const bool read = Parse(text, r);
      Refuse_Damaged_Reflection(text, read);
      if (!read) {
        Warn_Unread_Line();
        break;
      }
      if (r.H == orvl::Hkl_Vector{0, 0, 0} && r.Nvk == 0) break;
      Check_Values(r);
      Keep(r, text, absences_count);
    }
    Warn_Low_Sigmas();
  }

  /// The observation of a reflection and its sigma must be numbers of the range of a real.
  void Check_Values(const Record_Type& r) {
    const char* what = st_.Itypdata == 1 ? "F" : "F^2";
    if (!std::isfinite(r.F2))
      Stop_At_Line(run.Messages, std::string(" The ") + what + " of this reflection is not a number or beyond the range of a real ");
    if (!std::isfinite(r.Sigma))
      Stop_At_Line(run.Messages, std::string(" The sigma of the ") + what + " of this reflection is not a number or beyond the range of a real ");
    for (const float e : r.Extra)
      if (!std::isfinite(e)) Stop_At_Line(run.Messages, " A value after the code of this reflection is not a number or beyond the range of a real ");
  }

  /// Notes a reflection whose sigma, below 1e-8, is replaced by `taken`.
  void Note_Low_Sigma(const Record_Type& r, float taken) {
    if (low_sigma_.size() < Max_Named_Low_Sigma)
      low_sigma_.push_back(" => Warning: " + name_ + ", line " + std::to_string(file_.Line_Number) + ": the sigma " +
                           orvl::Strip_Text(orvl::Fortran_Write("(g12.5)", r.Sigma)) + " of reflection (" +
                           orvl::Fortran_Write("(i0,1x,i0,1x,i0)", r.H) + ") is below 1e-8; it is taken as " +
                           orvl::Strip_Text(orvl::Fortran_Write("(g12.5)", taken)) + " (weight 1/sigma^2 " +
                           orvl::Strip_Text(orvl::Fortran_Write("(g12.5)", 1.0f / (taken * taken))) + ")");
    ++low_sigma_count_;
  }

  void Warn_Low_Sigmas() {
    for (const auto& l : low_sigma_) WRITE_MESSAGE(run.Messages, l);
    const std::int64_t rest = low_sigma_count_ - static_cast<std::int64_t>(low_sigma_.size());
    if (rest > 0) WRITE_MESSAGE(run.Messages, " => Warning: ... and " + std::to_string(rest) + " more reflections with a sigma below 1e-8");
  }

  /// A line that does not read ends the list; the listing and the screen say where.
  void Warn_Unread_Line() {
    const std::string where = " => Reading of reflections ended at line " + std::to_string(file_.Line_Number) + " of file " +
                              name_ + ": the line does not read with the format " + format_;
    Line(where);
    WRITE_MESSAGE(run.Messages, where);
  }

  /// The phase is described by a magnetic space group (not a superspace group).
  bool Shubnikov() const { return ph_.Magnetic_Group != 0 && ph_.Superspace == 0; }

  /// A reflection of a phase with a magnetic space group: tag 2 (nuclear and magnetic), 1
  /// (magnetic only: the nuclear part is extinct) or 0 (nuclear only), by the extinctions of
  /// the group; one that breaks the centring of the lattice is excluded.
  void Tag_By_Magnetic_Group(std::int32_t j, const Record_Type& r, std::int32_t code) {
    const orvl::Magnetic_Space_Group_Type& g = pd_.Magnetic_Group.Group;
    run.Reflections.IHKL(j, p_) = 2;
    run.Reflections.ICOD(j, p_) = code;
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max(g.N_Lattice_Vectors, 0)),
                                                                   g.Lattice_Vectors.size()));
    if (orvl::Is_Hkl_Half_Translation(r.H, g.Lattice_Vectors, n)) {
      Line(orvl::Fortran_Write("(a,3i4,a,i3,a)", " -> Reflection: (", r.H, ")  of domain ", code,
                               " is forbidden (excluded)"));
      run.Reflections.ICOD(j, p_) = 0;
      return;
    }
    const bool nuclear_absent = orvl::Is_Hkl_Absent_MagGroup(r.H, g);
    const bool magnetic_absent = orvl::Is_Mag_Hkl_Absent(r.H, g);
    if (nuclear_absent && !magnetic_absent) {
      run.Reflections.IHKL(j, p_) = 1;
      run.Reflections.ICOD(j, p_) = -code;
    } else if (!nuclear_absent && magnetic_absent) {
      run.Reflections.IHKL(j, p_) = 0;
    }
  }

  void Keep(Record_Type& r, const std::string& text, bool absences_count) {
    for (std::int32_t v : r.H)
      if (std::abs(v) > Max_Code_Index) Stop_At_Line(run.Messages, " Reflection indices beyond 127 in the integrated intensity file");
    if (r.Nvk < 0 || r.Nvk > nvk_) Stop_At_Line(run.Messages, " Wrong k-vector number of a reflection in the integrated intensity file");
    orvl::HklR_Vector c{static_cast<float>(r.H[0]), static_cast<float>(r.H[1]), static_cast<float>(r.H[2])};
    if (r.Nvk > 0)
      for (std::int32_t a = 1; a <= 3; ++a)
        c[static_cast<std::size_t>(a - 1)] += run.Model.KVEC_PARAMS(k_, r.Nvk, a).Value;
    const float s = orvl::HklR_Sinth_Lambda(c, pd_.Cell);
    if (s > 0.0f && pp_.Dmin_Nuc > 0.5f / s) return;
    // The arrays hold the generated reflections of the earlier phases from the bottom: a
    // reflection that would reach them is refused before it is stored.
    if (m_ + c_ + 1 > run.Limits.MaxREFLX) Too_Many();
    ++c_;
    const std::int32_t j = run.Limits.MaxREFLX - c_ + 1;
    const std::int32_t ipow = std::abs(header_.iPow);
    std::int32_t code = r.Code;
    if (ipow == 2 && code == 0)
      code = 1;
    else if (code < 0 || (code > 24 && ipow != 2))
      code = 0;
    run.Reflections.IREFS(j, p_) = Reflection_Code(k_, 1, r.H);
    run.Reflections.FOBS(j, p_) = r.F2;
    run.Reflections.extraSXinfo(j, p_).Set(text.size() > static_cast<std::size_t>(data_width_)
                               ? std::string_view(text).substr(static_cast<std::size_t>(data_width_),
                                                               Line_Length - static_cast<std::size_t>(data_width_))
                               : std::string_view());
    float sigma = r.Sigma;
    if (nvk_ > 0) {
      run.Reflections.IHKL(j, p_) = r.Nvk;
      run.Reflections.ICOD(j, p_) = code;
      if (sigma < 1.0e-8f) {
        sigma = 0.001f;
        Note_Low_Sigma(r, sigma);
      }
      run.Patterns.IWW(j, p_) = 0;
    } else {
      run.Reflections.IHKL(j, p_) = 0;
      run.Reflections.ICOD(j, p_) = code;
      if (Shubnikov()) {
        Tag_By_Magnetic_Group(j, r, code);
      } else if (absences_count && orvl::Is_Hkl_Absent(r.H, *group_)) {
        if (ph_.Mag != 0 || ph_.Ireps != 0) {
          run.Reflections.ICOD(j, p_) = -code;
        } else {
          Line(orvl::Fortran_Write("(a,3i4,a,i3,a)", " -> Reflection: (", r.H, ")  of domain ", code,
                                   " is forbidden (excluded)"));
          run.Reflections.ICOD(j, p_) = 0;
        }
      }
      run.Patterns.IWW(j, p_) = 0;
      if (half_wavelength_) {
        const orvl::Hkl_Vector h2{2 * r.H[0], 2 * r.H[1], 2 * r.H[2]};
        const Phase_Kind kind = ph_.Jbt;
        const bool absent2 = (kind == Phase_Kind::Crystal || kind == Phase_Kind::Crystal_Magnetic) &&
                             orvl::Is_Hkl_Absent(h2, *group_);
        run.Patterns.IWW(j, p_) = absent2 ? 0 : code;
      }
      if (sigma < 1.0e-8f) {
        sigma = 2.0f;
        Note_Low_Sigma(r, sigma);
      }
    }
    run.Reflections.SIGM(j, p_) = sigma;
    Count(j, r);
    run.Reflections.REFS(j, Refl_Col::Stl, p_) = s;
    if (pp_.Irf == Reflection_List::Integrated_Partial) {
      run.Reflections.ASFA(j, p_) = r.Extra[0];
      run.Reflections.BSFA(j, p_) = r.Extra[1];
    }
    if (nvk_ == 0 && run.Reflections.COLLECT_STL_RANGE(p_)) {
      pi_.Thmin = std::min(pi_.Thmin, s);
      pi_.Thmax = std::max(pi_.Thmax, s);
    }
    if (ipow < 2)
      Crystal_Factors(j, r, s);
    else
      Powder_Factors(j, r, s, code);
  }

  /// Step 14.7: the observation statistics before any conversion.
  void Count(std::int32_t j, const Record_Type& r) {
    if (run.Reflections.ICOD(j, p_) == 0) return;
    const float f2 = run.Reflections.FOBS(j, p_), sigma = run.Reflections.SIGM(j, p_);
    if (Flipping()) {
      Count_Flipping_Ratio(f2, sigma);
      return;
    }
    if (f2 < pp_.Rmub * sigma) return;
    intensity_detail::Count_Observation(st_, f2, sigma, nvk_ != 0, r.Nvk != 0);
  }

  /// Step 14.9: factors of single-crystal data.
  void Crystal_Factors(std::int32_t j, const Record_Type& r, float s) {
    const auto& e = r.Extra;
    const float vol = pd_.Cell.Dir_Vol;
    if (pp_.Jtyp == Data_Job::Neutrons_Tof) {
      run.Reflections.REFS(j, Refl_Col::Wavelength, p_) = e[0];
      if (nvk_ == 0) run.Reflections.REFS(j, Refl_Col::Tof_Factor, p_) = e[2];
      const float sin_t = std::sin(0.5f * e[1] * std::numbers::pi_v<float> / 180.0f);
      const float l4 = e[0] * e[0] * e[0] * e[0];
      const float below = vol * vol * sin_t * sin_t;
      if (!(below > 0.0f)) Stop_At_Line(run.Messages, " Error in the list of reflections: 2theta of a T.O.F. reflection is 0");
      run.Reflections.REFS(j, Refl_Col::Extinction_Factor, p_) = 1000.0f * e[3] * l4 / below;
      const float c = orvl::Cos_Deg_sp(e[1]);
      if (ph_.Ext_Model == 2) {
        run.Reflections.REFS(j, Refl_Col::Extinction_A, p_) = BC_GAUSS_A(c);
        run.Reflections.REFS(j, Refl_Col::Extinction_B, p_) = BC_GAUSS_B(c);
      } else if (ph_.Ext_Model == 3) {
        run.Reflections.REFS(j, Refl_Col::Extinction_A, p_) = BC_LORENTZ_A(c);
        run.Reflections.REFS(j, Refl_Col::Extinction_B, p_) = BC_LORENTZ_B(c);
      }
      return;
    }
    if (nvk_ == 0 && Flipping()) {
      Flipping_Ratio_Factors(j, r);
    } else {
      run.Reflections.REFS(j, Refl_Col::Extinction_Factor, p_) = e[0];
      run.Reflections.REFS(j, Refl_Col::Extinction_A, p_) = e[1];
      run.Reflections.REFS(j, Refl_Col::Extinction_B, p_) = e[2];
    }
    if (header_.Extinction == 0 || nvk_ != 0) return;
    const float sn = header_.Lambda * s;
    if (!(sn > 0.0f) || sn >= 1.0f) Sin_Theta_Error(r);
    const float s2t = 2.0f * sn * std::sqrt(1.0f - sn * sn);
    run.Reflections.REFS(j, Refl_Col::Extinction_Factor, p_) =
        2000.0f * header_.Lambda * header_.Lambda * header_.Lambda / (vol * vol * s2t);
    const float c = std::sqrt(std::fabs(1.0f - s2t * s2t));
    if (header_.Extinction == 1) {
      run.Reflections.REFS(j, Refl_Col::Extinction_A, p_) = BC_GAUSS_A(c);
      run.Reflections.REFS(j, Refl_Col::Extinction_B, p_) = BC_GAUSS_B(c);
    } else if (header_.Extinction == 2) {
      run.Reflections.REFS(j, Refl_Col::Extinction_A, p_) = BC_LORENTZ_A(c);
      run.Reflections.REFS(j, Refl_Col::Extinction_B, p_) = BC_LORENTZ_B(c);
    }
  }

  // ---------------------------------------------------------------------------
  // Flipping ratios
  // ---------------------------------------------------------------------------

  /// The type of data of a flipping-ratio file; a beam polarisation of magnitude below
  /// 1e-5 is taken as a full polarisation.
  std::string Flipping_Type_Of_Data() {
    for (float* p : {&header_.Polarp, &header_.Polarm})
      if (std::fabs(*p) < 1.0e-5f) *p = 1.0f;
    run.Model.RUN_ITEMS.Polarp = header_.Polarp;
    run.Model.RUN_ITEMS.Polarm = header_.Polarm;
    return " Flipping Ratios  R= I+/I- have been input";
  }

  /// The real items the format must hold, with the polarisation lines of the listing.
  std::int32_t Flipping_Format_Reals() {
    Line(orvl::Fortran_Write("(a,f8.4)", "   Polarization degree of beam +: ", header_.Polarp));
    Line(orvl::Fortran_Write("(a,f8.4)", "   Polarization degree of beam -: ", header_.Polarm));
    if (header_.Nuclear_SF == 0) return 7;
    Line("   Nuclear structure factors read from input flipping-ratios file ");
    return 8;
  }

  /// A ratio counts when it differs from 1 by n sigma or more.
  void Count_Flipping_Ratio(float R, float sigma) {
    const float dev = std::fabs(R - 1.0f);
    if (pp_.Rmub * sigma > dev) return;
    ++st_.Nobserv;
    st_.SumF2 += R;
    st_.Sum_Flip_Dev += dev;
    st_.Sum_Sigma2 += sigma * sigma;
    if (sigma > 0.0f) {
      st_.SumF2w += (R / sigma) * (R / sigma);
      st_.Sum_Flip_Dev_w += (dev / sigma) * (dev / sigma);
    }
  }

  /// The interaction factor q and the extinction record of a flipping ratio, with the
  /// given nuclear structure factor in items 5 and 6. Without an orientation matrix q is
  /// the line's first value; with one it is 1 - u3^2/|u|^2, u = UB h.
  void Flipping_Ratio_Factors(std::int32_t j, const Record_Type& r) {
    const auto& e = r.Extra;
    const bool nuclear = header_.Nuclear_SF != 0;
    const std::size_t first = header_.UB_mat == 0 ? 1 : 0;
    if (header_.UB_mat == 0) {
      run.Profile_Work.GAM(j, p_) = e[0];
    } else {
      const auto& ub = run.Reflections.PHASE_ORIENTATION(k_).UB;
      std::array<float, 3> u{};
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) u[a] += ub[a][b] * static_cast<float>(r.H[b]);
      const float u2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
      run.Profile_Work.GAM(j, p_) = u2 > 0.0f ? 1.0f - u[2] * u[2] / u2 : 1.0f;
    }
    std::size_t i = first;
    if (nuclear) {
      run.Reflections.REFS(j, Nuclear_Re_Item, p_) = e[i++];
      run.Reflections.REFS(j, Nuclear_Im_Item, p_) = e[i++];
    }
    run.Reflections.REFS(j, Refl_Col::Extinction_Factor, p_) = e[i++];
    run.Reflections.REFS(j, Refl_Col::Extinction_A, p_) = e[i++];
    run.Reflections.REFS(j, Refl_Col::Extinction_B, p_) = e[i];
  }

  /// Step 14.10: powder peak clusters.
  void Powder_Factors(std::int32_t j, const Record_Type& r, float s, std::int32_t code) {
    run.Reflections.ICOD(j, p_) = 1;
    run.Reflections.MLT(j, p_) = nvk_ > 0 ? code : orvl::Hkl_Multiplicity(r.H, *group_, true);
    if (header_.iPow == -2) {
      run.Reflections.REFS(j, Refl_Col::Intensity_Factor, p_) = 1.0f;
      return;
    }
    const float s2 = header_.Lambda * header_.Lambda * s * s;
    if (s2 > 1.0f || !(s2 > 0.0f)) Sin_Theta_Error(r);
    run.Reflections.REFS(j, Refl_Col::Intensity_Factor, p_) = static_cast<float>(run.Reflections.MLT(j, p_)) *
                     POWDER_LPA_FACTOR(pp_.Jtyp, c_m_, k_pol_, mu_r_, s2, std::sqrt(1.0f - s2));
  }

  [[noreturn]] void Sin_Theta_Error(const Record_Type& r) {
    Line(" Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:");
    Line(orvl::Fortran_Write("(a,3i4)", " -> ", r.H));
    Stop_At_Line(run.Messages, " Error in the list of reflections ");
  }

  [[noreturn]] void Too_Many() {
    const std::string note = Dim_Limit_Note(Dim_Limit::MaxREFLX, run.Limits.MaxREFLX);
    Line(orvl::Fortran_Write("(a,i8)", " -> Too many reflections!!! More than :", run.Limits.MaxREFLX));
    Line(note);
    WRITE_MESSAGE_NUM(run.Messages, " Too many reflections, more than :", run.Limits.MaxREFLX, 0.0f, 1);
    WRITE_MESSAGE(run.Messages, note);
    file_.Write_Location(run.Messages);
    Setup_Stop(run.Messages, " Too many reflections ");
  }

  // ---------------------------------------------------------------------------
  // After the list
  // ---------------------------------------------------------------------------

  void Finish() {
    const std::int32_t kept = c_ - c0_;
    run.Reflections.NREF_INT(k_, p_) = kept;
    if (c_ + m_ > run.Limits.MaxREFLX || m_ + c_ + run.Limits.MaxPOINT - run.Limits.MaxREFLX < pi_.NPTS) Too_Many();
    if (kept == 0) {
      orvl::Close_Unit(Int_Unit);
      WRITE_MESSAGE(run.Messages, " No reflection read: Probably the format given in the INT file is wrong");
      WRITE_MESSAGE(run.Messages, " The used format is: " + format_);
      WRITE_MESSAGE(run.Messages, " Remember that, even if not given, the program expect to read four real numbers after  F^2  & "
                    "Sigma(F^2)");
      WRITE_MESSAGE(run.Messages, " In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  "
                    "& Sigma(F^2)");
      WRITE_MESSAGE(run.Messages, " Integrated-intensity file: " + name_);
      Setup_Stop(run.Messages, " Zero reflections!! ");
    }
    Convert();
    orvl::Close_Unit(Int_Unit);
    intensity_detail::Finish_Observation_Sums(st_, pi_.Iwg, nvk_ > 0);
    List_Statistics();
  }

  /// Step 17: F converted to F^2, and the sums of F.
  void Convert() {
    const float n = pp_.Rmub;
    const std::int32_t hi = run.Limits.MaxREFLX - c0_, lo = run.Limits.MaxREFLX - c_ + 1;
    if (st_.Itypdata == 1) {
      st_.SumF = st_.SumF2;
      st_.SumF_Nuc = st_.SumF2_Nuc;
      st_.SumF_Mag = st_.SumF2_Mag;
      st_.SumF2 = st_.SumF2_Nuc = st_.SumF2_Mag = 0.0f;
      st_.SumF2w = st_.SumF2w_Nuc = st_.SumF2w_Mag = 0.0f;
      st_.Sum_Sigma2 = 0.0f;
      const bool scaled = pp_.Rmuc > 0.9f && st_.Variance_Factor > 0.1f;
      for (std::int32_t j = hi; j >= lo; --j) {
        const float f = run.Reflections.FOBS(j, p_);
        if (f >= 0.0f) {
          run.Reflections.FOBS(j, p_) = f * f;
          run.Reflections.SIGM(j, p_) = 2.0f * f * run.Reflections.SIGM(j, p_);
        }
        const float f2 = run.Reflections.FOBS(j, p_), sf2 = run.Reflections.SIGM(j, p_);
        if (run.Reflections.ICOD(j, p_) == 0) continue;
        if (f2 >= n * sf2) {
          float v = pi_.Iwg == Weight_Scheme::Calculated ? 1.0f : sf2 * sf2;
          if (scaled) v *= st_.Variance_Factor;
          const float w = v > 0.0f ? f2 * f2 / v : 0.0f;
          st_.Sum_Sigma2 += sf2 * sf2;
          st_.SumF2 += f2;
          st_.SumF2w += w;
          if (nvk_ == 0) continue;
          (run.Reflections.IHKL(j, p_) == 0 ? st_.SumF2_Nuc : st_.SumF2_Mag) += f2;
          (run.Reflections.IHKL(j, p_) == 0 ? st_.SumF2w_Nuc : st_.SumF2w_Mag) += w;
        } else {
          const Reflection_Code_Parts_Type code = Decode_Reflection_Code(run.Reflections.IREFS(j, p_));
          Line(orvl::Fortran_Write("(a,3i4,a,i3,a,f4.1,a)", " -> Reflection: (", code.H, ")  of domain ",
                                   run.Reflections.ICOD(j, p_), " is excluded because fobs < ", n, "*sigma"));
          run.Reflections.ICOD(j, p_) = 0;
        }
      }
      return;
    }
    if (Flipping()) {
      st_.SumF = st_.Sum_Flip_Dev;
      return;
    }
    for (std::int32_t j = hi; j >= lo; --j) {
      const float f2 = run.Reflections.FOBS(j, p_);
      if (run.Reflections.ICOD(j, p_) == 0 || f2 < n * run.Reflections.SIGM(j, p_)) continue;
      const float f = std::sqrt(std::max(f2, 0.0f));
      st_.SumF += f;
      if (nvk_ > 0) (run.Reflections.IHKL(j, p_) == 0 ? st_.SumF_Nuc : st_.SumF_Mag) += f;
    }
  }

  void List_Statistics() {
    for (const std::string& l :
         intensity_detail::Observation_Statistics_Lines(st_, pp_.Rmub, run.Reflections.NREF_INT(k_, p_), pi_.Iwg, false))
      Line(l);
  }

  std::int32_t p_, k_;
  Pattern_Items_Type& pi_;
  Phase_Data_Type& pd_;
  const Phase_Items_Type& ph_;
  Phase_Pattern_Items_Type& pp_;
  Int_File_Data_Type& st_;
  const orvl::Space_Group_Type* group_ = nullptr;
  std::string name_, title_, format_;
  Counted_Lines_Type file_{Int_Unit, "Integrated-intensity file", "", 0};
  std::int32_t data_width_ = 0;
  Header_Type header_;
  std::int32_t c_ = 0, c0_ = 0, m_ = 0, nvk_ = 0;
  float c_m_ = 0.0f, k_pol_ = 0.0f, mu_r_ = 0.0f;
  bool half_wavelength_ = false;
  static constexpr std::size_t Max_Named_Low_Sigma = 20;
  std::vector<std::string> low_sigma_;  ///< the warnings of the first reflections with a sigma below 1e-8
  std::int64_t low_sigma_count_ = 0;
};

}  // namespace

void READ_INTEGRATED_INTENSITIES(Run_Type& run, std::int32_t pattern, std::int32_t phase) {
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  Int_File_Reader(run, pattern, phase).Run();
}

}  // namespace ks
