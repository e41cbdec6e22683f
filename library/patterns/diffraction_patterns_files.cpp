// diffraction_patterns_files.cpp
// Reading a pattern file through one call: the file is opened, its name and folder are
// recorded, the mode keyword (or, for PANalytical exports, the extension) chooses the
// reader, and the pattern is labelled with its radiation, scattering variable, legends and
// format text. Multi-bank files are read the same way into an array of patterns.
#include <cmath>
#include <filesystem>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

constexpr std::string_view Intensity_Legend = "Intensity (arb. units)";

std::string Cut(std::string text, std::size_t length) {
  if (text.size() > length) text.resize(length);
  return Trim_Text(text);
}

bool File_Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

/// Clears the error state and opens `name` for reading on a free unit; -1 (error set,
/// `open_error` followed by the name when the file exists but cannot be opened, or the name
/// and the reason when it could not be read) on failure.
int Open_For_Reading(const std::string& name, std::string_view open_error) {
  Clear_Patterns_Error();
  if (!File_Exists(name)) {
    Set_Patterns_Error(" The file " + name + " doesn't exist");
    return -1;
  }
  const int unit = Find_Free_Unit_Number();
  if (const int ios = Open_Unit(unit, name, Unit_Status::Old, Unit_Action::Read); ios != Iostat_OK) {
    Set_Patterns_Error(Open_Failure_Text(ios, std::string(open_error) + name));
    return -1;
  }
  return unit;
}

/// Name and folder of the file in the record: the folder up to and including the last
/// '/' or '\', the current folder "./" when the name has none.
void Record_File_Name(Diffraction_Pattern_Type& pat, const std::string& name) {
  const Path_Parts parts = Split_Path(name);
  pat.filename = Trim_Text(parts.name);
  pat.filepath = parts.folder.empty() ? std::string("./") : parts.folder;
}

/// The upper-case extension of the file's name, first six characters.
std::string Upper_Extension(const std::string& name) { return Upper_Case(Path_Extension(name)).substr(0, 6); }

struct Labels {
  std::string_view probe_kind, scat_var, legend_x;
};
constexpr Labels Neutrons_2theta{"neutrons_cw", "2theta", "2theta(degrees)"};
constexpr Labels Xrays_2theta{"xrays_cw", "2theta", "2theta(degrees)"};

void Label(Diffraction_Pattern_Type& pat, const Labels& l, std::string_view code, std::string_view mode,
           std::optional<bool> const_step) {
  if (!l.probe_kind.empty()) pat.probe_kind = l.probe_kind;
  if (!l.scat_var.empty()) pat.scat_var = l.scat_var;
  if (!l.legend_x.empty()) pat.legend_x = l.legend_x;
  pat.legend_y = Intensity_Legend;
  pat.instr = Cut(std::string(code) + std::string(mode), Pattern_Kind_Length);
  if (const_step) pat.const_step = *const_step;
}

/// The abscissa of the last point, when there is one.
std::optional<float> Last_X(const Diffraction_Pattern_Type& pat) {
  if (pat.npts < 1 || static_cast<std::size_t>(pat.npts) > pat.x.size()) return std::nullopt;
  return pat.x[static_cast<std::size_t>(pat.npts - 1)];
}

}  // namespace

void Read_Pattern_File(const std::string& filename, Diffraction_Pattern_Type& pat, std::optional<std::string_view> mode,
                       std::string* header, bool standard_deviations) {
  const std::string name = Trim_Text(filename);
  const int unit = Open_For_Reading(name, " Error opening the file: ");
  if (unit < 0) return;
  Record_File_Name(pat, name);

  const std::string given = mode ? Trim_Text(*mode) : std::string();
  if (mode) {
    Pattern_Mode_Text = Trim_Text(Upper_Case(given).substr(0, 12));
    if (Pattern_Mode_Text.substr(0, 7) == "GSASTOF") {
      const std::string full = Upper_Case(given);
      Pattern_Tof_Code = full.size() > 7 ? "TOF" + full.substr(7, 1) : "TOF ";
      if (full.size() > 7) Pattern_Mode_Text = "GSASTOF";
    }
  } else {
    Pattern_Mode_Text = "DEFAULT";
  }
  const std::string& m = Pattern_Mode_Text;
  const auto is = [&](std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys)
      if (m == k) return true;
    return false;
  };

  bool labelled = true;
  if (is({"CIF"})) {
    Read_Pattern_Cif(unit, pat);
    Label(pat, {}, "  XY  - ", given, false);
  } else if (is({"BELSK", "DOVEX"})) {
    Read_Pattern_Contrib_Pairs(unit, pat);
    Label(pat, Neutrons_2theta, "  3  - ", given, true);
  } else if (is({"NLS"})) {
    Read_Pattern_Nls(unit, pat);
    Label(pat, Xrays_2theta, "  4  - ", given, true);
  } else if (is({"YARSK"})) {
    Read_Pattern_Counts_Format(unit, pat);
    Label(pat, Neutrons_2theta, "  5  - ", given, true);
  } else if (is({"ABREL", "CADRO", "OMBREL", "ZELMO"})) {
    Read_Pattern_Counter_Pairs(unit, pat);
    Label(pat, Neutrons_2theta, "  6  - ", given, true);
  } else if (is({"ABRELOLD", "CADROOLD", "OLDABREL", "OLDCADRO"})) {
    Read_Pattern_Old_Counter_Pairs(unit, pat);
    Label(pat, Neutrons_2theta, "  1  - ", given, true);
  } else if (is({"DMC", "HRPT"})) {
    Read_Pattern_Dmc(unit, pat);
    Label(pat, Neutrons_2theta, "  8  - ", given, true);
  } else if (is({"SOCABIM"})) {
    Read_Pattern_Uxd(unit, pat);
    Label(pat, Xrays_2theta, "  9  - ", given, true);
  } else if (is({"XYSIGMA"})) {
    // A G(r) file is asked for by a name ending in ".gr", in lower case only.
    const std::size_t dot = name.rfind('.');
    const bool gr = dot != std::string::npos && name.compare(dot, 3, ".gr") == 0;
    Read_Pattern_XYSigma(unit, pat, gr, header);
    pat.probe_kind = "unknown";
    if (Len_Trim(pat.scat_var) == 0) {
      const auto last = Last_X(pat);
      pat.scat_var = last && *last > 180.0f ? "TOF" : "2theta";
    }
    pat.instr = Cut(" 10  - " + given, Pattern_Kind_Length);
  } else if (is({"GSAS"})) {
    Read_Pattern_Gsas(unit, pat);
    Label(pat, {"constant_wavelength", "2theta", "2theta(degrees)"}, " 12  - ", given, std::nullopt);
  } else if (is({"GSASTOF"})) {
    Read_Pattern_Gsas(unit, pat, Pattern_Tof_Code);
    Label(pat, {"neutrons_tof", "TOF", "TOF(micro-seconds)"}, " 12  - ", given, std::nullopt);
  } else if (is({"PANALYTICAL"})) {
    Label(pat, Xrays_2theta, " 13  - ", given, std::nullopt);
    Pattern_File_Extension = Upper_Extension(name);
    const std::string& e = Pattern_File_Extension;
    // Any other extension reads nothing and is no error: the pattern keeps its content.
    if (e == ".CSV") Read_Pattern_Csv(unit, pat);
    else if (e == ".UDF") Read_Pattern_Udf(unit, pat);
    else if (e == ".JCP") Read_Pattern_Jcamp(unit, pat);
    else if (e == ".XRDML") Read_Pattern_Xrdml(unit, pat);
  } else if (is({"TIMEVARIABLE"})) {
    Read_Pattern_Time_Variable(unit, pat);
    Label(pat, Xrays_2theta, " 11  - ", given, std::nullopt);
  } else {
    Pattern_File_Extension = Upper_Extension(name);
    Read_Pattern_Free(unit, pat, Pattern_File_Extension);
    labelled = !Patterns_Error();
    if (labelled) {
      pat.probe_kind = "unknown";
      pat.instr = "  0  - Free format";
      pat.const_step = true;
      if (Len_Trim(pat.legend_y) == 0) pat.legend_y = Intensity_Legend;
      if (Len_Trim(pat.legend_x) == 0) {
        const auto last = Last_X(pat);
        const bool tof = last && *last > 180.0f;
        pat.scat_var = tof ? "TOF" : "2theta";
        pat.legend_x = tof ? "TOF(micro-seconds)" : "2theta(degrees)";
      } else if (Len_Trim(pat.scat_var) == 0) {
        pat.scat_var = "2theta";
      }
    }
  }
  const bool closed = Close_Unit(unit) == Iostat_OK;
  if (!labelled) return;
  // Standard deviations asked for: variances become their square roots (once).
  if (standard_deviations && pat.alloc_sigma && pat.sigma_is_variance) {
    for (float& s : pat.sigma) s = std::sqrt(s);
    pat.sigma_is_variance = false;
  }
  if (!closed) Set_Patterns_Error(" Problems closing the data file: " + name);
}

void Read_Multi_Pattern_File(const std::string& filename, std::span<Diffraction_Pattern_Type> patterns,
                             std::int32_t& n_patterns, std::optional<std::string_view> mode) {
  const std::string name = Trim_Text(filename);
  const int unit = Open_For_Reading(name, " Error opening the file ");
  if (unit < 0) return;
  for (Diffraction_Pattern_Type& p : patterns) Record_File_Name(p, name);
  if (mode) {
    const std::string given = Trim_Text(*mode);
    const std::string m = Upper_Case(given);
    if (m == "ISIS") {
      Read_Pattern_Isis(unit, patterns, n_patterns);
      for (Diffraction_Pattern_Type& p : patterns) {
        p.probe_kind = "neutrons_tof";
        p.scat_var = "TOF";
        p.legend_x = "TOF (micro-seconds)";
        p.legend_y = Intensity_Legend;
        p.instr = Cut(" 14  - " + given, Pattern_Kind_Length);
      }
    } else if (m != "XYSIGMA" && m != "GSAS") {
      Set_Patterns_Error("Invalid Mode");
    }
  }
  if (Close_Unit(unit) != Iostat_OK) Set_Patterns_Error(" Problems closing data file");
}

}  // namespace orvl
