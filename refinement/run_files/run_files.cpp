// run_files.cpp
// The run-file opener and its table of option codes.
#include "refinement/run_files/run_files.hpp"

#include <algorithm>
#include <utility>
#include <filesystem>
#include <system_error>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;
using orvl::Unit_Action;
using orvl::Unit_Position;
using orvl::Unit_Status;

bool Pattern_In_Table(std::int32_t n) { return n >= 1 && n <= NPATT; }

/// The pieces of file names of one call, each without trailing blanks.
struct Name_Pieces {
  std::string code, data, sfx, ph, ext;
};

std::string Pattern_Suffix_Of(const Main_State_Type& main_state, std::int32_t n) {
  if (!main_state.MULTI_PATTERN_NAMING) return "";
  return n >= 1 ? "_" + std::to_string(n) : "_";
}

Name_Pieces Pieces_Of_Call(const Model_Type& model, const Main_State_Type& main_state, std::int32_t n, std::int32_t k) {
  Name_Pieces p;
  p.code = orvl::Trim_Text(model.JOB_CODE);
  if (n != 0 && Pattern_In_Table(n)) {
    p.data = orvl::Trim_Text(model.Pattern_Data_Set(n).Data_File);
    p.ext = orvl::Trim_Text(model.Pattern_Data_Set(n).Data_File_Ext);
  }
  p.sfx = Pattern_Suffix_Of(main_state, n);
  if (k >= 1) p.ph = std::to_string(k);
  return p;
}

}  // namespace

std::string Profile_File_Name(const Model_Type& model, const Main_State_Type& main_state, std::int32_t p,
                              std::int32_t phase) {
  return orvl::Trim_Text(model.JOB_CODE) + Pattern_Suffix_Of(main_state, p) + (phase >= 1 ? std::to_string(phase) : "") +
         ".prf";
}

std::string Grace_File_Name(const Model_Type& model, std::int32_t p) {
  return orvl::Trim_Text(model.JOB_CODE) + (model.NPATTERNS < 2 ? "" : "_" + std::to_string(p)) + ".agr";
}

std::string Viewer_File_Name(const Model_Type& model, std::int32_t ph) {
  return orvl::Trim_Text(model.JOB_CODE) + std::to_string(ph) + ".vtl";
}

std::string Profile_Cif_Name(const Model_Type& model, std::int32_t p) {
  const std::string& data = p == 0 ? model.JOB_CODE : Pattern_In_Table(p) ? model.Pattern_Data_Set(p).Data_File : "";
  return orvl::Trim_Text(data) + "_prof.cif";
}

namespace {

std::string Code_Of(const Model_Type& model) { return orvl::Trim_Text(model.JOB_CODE); }

}  // namespace

std::array<std::string, 2> Plot_File_Names(const Model_Type& model, std::int32_t p) {
  const std::string base = Code_Of(model) + (model.NPATTERNS != 1 ? "_" + std::to_string(p) : "");
  return {base + ".pl1", base + ".pl2"};
}

std::string Calculated_Pattern_File_Name(const Model_Type& model, std::int32_t p) {
  return (Pattern_In_Table(p) ? orvl::Trim_Text(model.Pattern_Data_Set(p).Data_File) : std::string()) + ".calc";
}

std::string Sequential_Summary_File_Name(const Model_Type& model) { return Code_Of(model) + ".seq"; }
std::string Bad_Reflections_File_Name(const Model_Type& model) { return Code_Of(model) + "_bad_refl.hkl"; }
std::string Calculated_Intensity_File_Name(const Model_Type& model) { return Code_Of(model) + ".int"; }
std::string Merged_Coefficients_File_Name(const Model_Type& model) { return Code_Of(model) + ".mrg"; }

std::string Merged_Intensity_File_Name(const Model_Type& model, std::int32_t ph, std::int32_t p) {
  return Code_Of(model) + "_" + std::to_string(ph) + "_" + std::to_string(p) + "_merged.int";
}

std::string Merged_Listing_File_Name(const Model_Type& model, std::int32_t ph, std::int32_t p) {
  return Code_Of(model) + "_" + std::to_string(ph) + "_" + std::to_string(p) + ".mrg";
}

std::string Magnetic_Domain_File_Name(const Model_Type& model) { return Code_Of(model) + "_mdom.hkl"; }

std::string Orientation_File_Name(const Model_Type& model, std::int32_t ph) {
  return Code_Of(model) + std::to_string(ph % 10) + ".ort";
}

std::string Annealing_Log_File_Name(const Model_Type& model) { return Code_Of(model) + ".anl"; }
std::string Annealing_Configurations_File_Name(const Model_Type& model) { return Code_Of(model) + ".cfg"; }
std::string Annealing_Frames_File_Name(const Model_Type& model) { return Code_Of(model) + ".snl"; }

std::string Kept_Configuration_File_Name(const Model_Type& model, std::int32_t k) {
  return Code_Of(model) + ".so" + std::to_string(k);
}

std::string Mem_File_Base(const Model_Type& model, std::int32_t ph) {
  return Code_Of(model) + "_dys_" + orvl::Fortran_Write("(I2.2)", ph);
}

std::string Magnetic_Cif_File_Name(const Model_Type& model, std::int32_t ph) {
  return Code_Of(model) + std::to_string(ph) + ".mcif";
}

std::string Vesta_File_Name(const Model_Type& model, std::optional<std::int32_t> ph, std::string_view base) {
  return (base.empty() ? Code_Of(model) : orvl::Trim_Text(base)) + (ph ? std::to_string(*ph) : std::string()) + ".vesta";
}

std::string Parent_Cif_File_Name(const Model_Type& model) { return Code_Of(model) + "_parent.cif"; }

std::string Structure_File_Name(const Model_Type& model, std::int32_t ph) {
  return Distance_File_Base(model, ph) + ".qkd";
}

std::string Mode_Viewer_File_Name(const Model_Type& model, std::int32_t ph, std::int32_t i) {
  return Code_Of(model) + "_" + std::to_string(ph) + "_mode_" + std::to_string(i) + ".vtl";
}

std::string Representation_Viewer_File_Name(const Model_Type& model, std::int32_t ph, std::string_view label) {
  return Code_Of(model) + "_" + std::to_string(ph) + "_Irrep_" + std::string(label) + ".vtl";
}

std::string Representation_Base(const Model_Type& model, std::string_view label) {
  return Code_Of(model) + "_Irrep_" + std::string(label);
}

std::string Domain_Viewer_File_Name(const Model_Type& model, std::int32_t ph, std::int32_t k) {
  return Code_Of(model) + "_ph" + std::to_string(ph) + "_dom" + std::to_string(k) + ".vtl";
}

std::string Distance_File_Base(const Model_Type& model, std::int32_t ph) { return Code_Of(model) + "_" + std::to_string(ph); }

std::string Restraints_File_Name(const Model_Type& model, std::int32_t ph) {
  const std::string file = "ORVL_Restraints_" + std::to_string(ph) + ".tpcr";
  const fs::path folder = fs::path(Code_Of(model)).parent_path();
  return folder.empty() ? file : (folder / file).string();
}

std::string Size_Strain_File_Base(const Model_Type& model, std::int32_t ph, bool size) {
  return Code_Of(model) + (size ? "_size_" : "_strain_") + std::to_string(ph);
}

std::string Density_Fourier_File_Name(const Model_Type& model) { return Density_Map_Base(model) + ".fou"; }
std::string Density_Map_Base(const Model_Type& model) { return Code_Of(model) + "_dens"; }
std::string Grouped_Reflections_File_Name(const Model_Type& model) { return Code_Of(model) + ".pow"; }
std::string Grouped_Template_File_Name(const Model_Type& model) { return Code_Of(model) + ".cdr"; }

std::string Log_File_Name(const Model_Type& model, const Main_State_Type& main_state, bool series) {
  std::string code = orvl::Trim_Text(CODEFIL(model, main_state, 0));
  if (!series) {
    const std::size_t dot = code.rfind('.'), slash = code.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) code.resize(dot);
  }
  return code + ".log";
}

std::vector<std::string> Run_Data_Files(const Model_Type& model, const Main_State_Type& main_state) {
  std::vector<std::string> data;
  for (std::int32_t i = 1; i <= std::clamp(model.NPATTERNS, 1, NPATT); ++i)
    data.push_back(static_cast<std::size_t>(i) <= main_state.RUN_DATA_FILES.size()
                       ? main_state.RUN_DATA_FILES[static_cast<std::size_t>(i - 1)]
                       : orvl::Trim_Text(CODEFIL(model, main_state, i)));
  return data;
}

std::string Weight_File_Name(const Model_Type& model, std::int32_t p) {
  std::error_code ec;
  const std::string own = orvl::Trim_Text(model.Pattern_Data_Set(p).Data_File) + ".wgt";
  return fs::is_regular_file(own, ec) ? own : "corr_var.wgt";
}

std::string Pattern_Pair_File_Name(const Model_Type& model, std::int32_t p, std::int32_t r, std::string_view ext) {
  const bool one_digit = p >= 0 && p <= 9 && r >= 0 && r <= 9;
  const std::string layout = one_digit ? "(2I1)" : "(2I2.2)";
  return orvl::Trim_Text(model.JOB_CODE) + "_" + orvl::Fortran_Write(layout, p, r) + std::string(ext);
}

std::string Mstf_File_Name(const std::string& code, std::int32_t phase, std::int32_t pattern) {
  return orvl::Trim_Text(orvl::Remove_Blanks(orvl::Fortran_Write("(a,2(i3,a))", code + "_ph", phase, "_pat", pattern, ".mstf")));
}

std::string FINAL_CIF_NAME(const Model_Type& model, const Main_State_Type& main_state, std::int32_t pattern) {
  const std::string code = orvl::Trim_Text(CODEFIL(model, main_state, 0));
  if (model.RUN_ITEMS.Cry != Run_Job::Profile) return code + ".cif";
  const std::string base = Names_Structure_Files_By_Data(model.RUN_ITEMS.Rpa) ? orvl::Trim_Text(CODEFIL(model, main_state, pattern)) : code;
  if (model.NPATTERNS <= 1) return base + ".cif";
  return base + "_" + std::to_string(pattern) + ".cif";
}

std::string Spr_File_Name(const Model_Type& model, std::int32_t n) {
  const auto base = [&model](std::int32_t m) {
    const std::string given = orvl::Trim_Text(model.Pattern_Data_Set(m).SPR_File);
    return given.empty() ? orvl::Trim_Text(model.JOB_CODE) : given;
  };
  const auto full = [](const std::string& b) {
    return std::filesystem::path(b).filename().string().find('.') != std::string::npos ? b : b + ".spr";
  };
  const std::string mine = base(n);
  for (std::int32_t m = 1; m < n; ++m) {
    const auto& it = model.Pattern_Data_Set(m).Items;
    if (it.PATTERN_REFINED != 0 && it.Ipr == Intensity_Output::Profile_File_Job && full(base(m)) == full(mine))
      return full(mine + "_" + std::to_string(n));
  }
  return full(mine);
}

std::vector<std::pair<std::string, std::string>> Series_Result_Copies(const Model_Type& model, const Main_State_Type& main_state,
                                                                  const std::string& code, const std::vector<std::string>& data) {
  std::vector<std::pair<std::string, std::string>> copies;
  if (data.empty()) return copies;
  const auto patterns = static_cast<std::int32_t>(data.size());
  const auto data_of = [&data](std::int32_t i) { return data[static_cast<std::size_t>(i - 1)]; };
  const std::int32_t phases = std::clamp(model.NPHASE, 0, NPHT);
  if (main_state.SEQ_SAVE_PRF) {
    if (model.SEQ_MULTI_PATTERN)
      for (std::int32_t i = 1; i <= patterns; ++i) copies.emplace_back(code + "_" + std::to_string(i) + ".prf", data_of(i) + ".prf");
    else
      copies.emplace_back(code + ".prf", data_of(1) + ".prf");
  }
  for (std::int32_t j = 1; j <= phases; ++j) {
    const std::string ph = std::to_string(j);
    if (main_state.SEQ_SAVE_HKL) {
      if (model.SEQ_MULTI_PATTERN)
        for (std::int32_t i = 1; i <= patterns; ++i)
          copies.emplace_back(code + ph + "_" + std::to_string(i) + ".hkl", data_of(i) + "_" + ph + ".hkl");
      else
        copies.emplace_back(code + ph + ".hkl", data_of(1) + "_" + ph + ".hkl");
    }
    if (main_state.SEQ_SAVE_MIC) {
      copies.emplace_back(code + ph + ".mic", data_of(1) + "_" + ph + ".mic");
      copies.emplace_back(code + "_strain_" + ph + ".str", data_of(1) + "_strain_" + ph + ".str");
      copies.emplace_back(code + "_size_" + ph + ".siz", data_of(1) + "_size_" + ph + ".siz");
    }
    if (main_state.SEQ_SAVE_DIS) copies.emplace_back(code + "_" + ph + ".dis", data_of(1) + "_" + ph + ".dis");
  }
  return copies;
}


namespace {

std::string Unit_I2(std::int32_t unit) { return orvl::Fortran_Write("(i2)", unit); }

bool Exists(const std::string& name) { return Existing_File_Name(name).has_value(); }

/// What an open of one name gave: the file opened, no file to open, a file there that could
/// not be read whole (Fortran_Io_Message names it and the reason), or a file there that could
/// not be opened (it may not be read, no descriptor is left: orvl::Open_Failure_Text adds the
/// reason to the caller's words). Either of the last two ends a search of names: the next
/// would read another file, or this one again.
enum class Tried { Opened, Not_Opened, Unreadable, Refused };

/// Tries to open `name` on CURRENT_UNIT; an existing file asked for (status old) is looked
/// up with Existing_File_Name. CURRENT_FILE_NAME is the name tried, or the one that opened.
Tried Try_Open(Main_State_Type& main_state, const std::string& name, Unit_Status status, Unit_Action action,
               Unit_Position position = Unit_Position::Asis) {
  main_state.CURRENT_FILE_NAME = name;
  std::string path = name;
  if (status == Unit_Status::Old) {
    const auto found = Existing_File_Name(name);
    if (!found) {
      // A name that is there but is no file (a FIFO, a device) is said to be what it is, and
      // a link that leads nowhere, where it leads.
      if (const std::string problem = orvl::Input_File_Problem(name); problem != orvl::Missing_Input_Text)
        orvl::Set_Fortran_Io_Message("Cannot open file \"" + name + "\": " + problem);
      else if (const std::string link = orvl::Input_File_Refusal(name, problem); link != problem)
        orvl::Set_Fortran_Io_Message(link);
      return Tried::Not_Opened;
    }
    path = *found;
  }
  orvl::Set_Fortran_Io_Message("");
  const int ios = orvl::Open_Unit(main_state.CURRENT_UNIT, path, status, action, position);
  if (ios != orvl::Iostat_OK) {
    main_state.CURRENT_FILE_NAME = path;
    if (ios == orvl::Iostat_System) return Tried::Unreadable;
    return status == Unit_Status::Old ? Tried::Refused : Tried::Not_Opened;
  }
  main_state.CURRENT_FILE_NAME = path;
  return Tried::Opened;
}

/// The error of a file found that could not be read whole: its name and the reason.
void Unreadable_File(Read_State_Type& read_state) { Set_PCR_Error(read_state, " => " + orvl::Fortran_Io_Message()); }

/// The error of a file there that could not be opened: the opener's `words` and the reason.
void Refused_File(Read_State_Type& read_state, const std::string& words) {
  Set_PCR_Error(read_state, orvl::Open_Failure_Text(orvl::Iostat_Open, words));
}

/// Opens the first of `names` that opens; on failure the general message names the last.
void Open_First(Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t unit, const std::vector<std::string>& names, Unit_Status status,
                Unit_Action action) {
  main_state.CURRENT_UNIT = unit;
  for (const auto& name : names) {
    const Tried tried = Try_Open(main_state, name, status, action);
    if (tried == Tried::Opened) return;
    if (tried == Tried::Unreadable || tried == Tried::Refused) break;
  }
  OPEN_ERROR_MSG(read_state, main_state, unit);
}

/// An output file that grows from run to run: appended to when it exists, created otherwise.
void Open_Appending(Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t unit, const std::string& name) {
  main_state.CURRENT_UNIT = unit;
  const Tried tried = fs::exists(name)
                          ? Try_Open(main_state, name, Unit_Status::Old, Unit_Action::Write, Unit_Position::Append)
                          : Try_Open(main_state, name, Unit_Status::Unknown, Unit_Action::Write, Unit_Position::Append);
  if (tried != Tried::Opened) OPEN_ERROR_MSG(read_state, main_state, unit);
}

void Open_Data_File(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t n, const Name_Pieces& p) {
  main_state.CURRENT_UNIT = 4;
  const auto open_with = [&](const std::string& ext) {
    if (Pattern_In_Table(n)) DATA_FILE_EXT(model, main_state, n) = ext;
    return Try_Open(main_state, p.data + ext, Unit_Status::Old, Unit_Action::Read, Unit_Position::Rewind);
  };
  Tried tried = open_with(p.ext.empty() ? std::string(".dat") : p.ext);
  for (const char* ext : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"})
    if (tried == Tried::Not_Opened) tried = open_with(ext);
  if (tried == Tried::Unreadable) return Unreadable_File(read_state);
  if (tried == Tried::Opened && Pattern_In_Table(n)) return;
  const std::string words = " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" +
                            (p.data.empty() ? std::string(" ") : p.data) + " Unit:" + Unit_I2(4);
  if (tried == Tried::Refused) return Refused_File(read_state, words + ": " + main_state.CURRENT_FILE_NAME);
  Set_PCR_Error(read_state, words);
}

void Open_Reflection_File(Main_State_Type& main_state, Read_State_Type& read_state, const std::vector<std::string>& names,
                          const Name_Pieces& p) {
  main_state.CURRENT_UNIT = 15;
  main_state.HKL_OUT_NAMING = false;
  const std::string words = " => Error opening a (hkl)-file: " + p.code + p.ph + ".hkl" + "," + "hkl" + p.ph + ".hkl" +
                            "," + p.data + p.sfx + ".int" + " Unit:" + Unit_I2(15);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Every name after the first is a fallback, which the file of code 10 then keeps clear of.
    main_state.HKL_OUT_NAMING = i > 0;
    const Tried tried = Try_Open(main_state, names[i], Unit_Status::Old, Unit_Action::Readwrite);
    if (tried == Tried::Opened) return;
    if (tried == Tried::Unreadable) return Unreadable_File(read_state);
    // A file there that could not be opened is named, with the reason.
    if (tried == Tried::Refused) return Refused_File(read_state, words + ": " + main_state.CURRENT_FILE_NAME);
  }
  Set_PCR_Error(read_state, words);
}

void Open_Background_File(Read_State_Type& read, Main_State_Type& main_state, const std::vector<std::string>& names) {
  main_state.CURRENT_UNIT = 12;
  const std::string& first = names[0];
  const std::string& second = names[1];
  Tried tried = Tried::Not_Opened;
  if (Exists(first))
    tried = Try_Open(main_state, first, Unit_Status::Old, Unit_Action::Read);
  else if (Exists(second))
    tried = Try_Open(main_state, second, Unit_Status::Old, Unit_Action::Read);
  if (tried == Tried::Unreadable) return Unreadable_File(read);
  const std::string words = " => Error opening a BAC-file: " + first + "   - or - " + second;
  if (tried == Tried::Refused) return Refused_File(read, words);
  if (tried != Tried::Opened) Set_PCR_Error(read, words);
}

}  // namespace

std::string& CODEFIL(Model_Type& model, Main_State_Type& main_state, std::int32_t n) {
  if (n == 0) return model.JOB_CODE;
  if (!Pattern_In_Table(n)) return main_state.No_Name = "";
  return model.Pattern_Data_Set(n).Data_File;
}

std::string CODEFIL(const Model_Type& model, const Main_State_Type&, std::int32_t n) {
  if (n == 0) return model.JOB_CODE;
  return Pattern_In_Table(n) ? model.Pattern_Data_Set(n).Data_File : std::string();
}

std::string& DATA_FILE_EXT(Model_Type& model, Main_State_Type& main_state, std::int32_t n) {
  if (!Pattern_In_Table(n)) return main_state.No_Ext = "";
  return model.Pattern_Data_Set(n).Data_File_Ext;
}

std::string& RESOLUTION_FILE(Model_Type& model, Main_State_Type& main_state, std::int32_t n) {
  if (!Pattern_In_Table(n)) return main_state.No_Name = "";
  return model.Pattern_Data_Set(n).Resolution_File;
}

std::string RESOLUTION_FILE(const Model_Type& model, const Main_State_Type&, std::int32_t n) {
  return Pattern_In_Table(n) ? model.Pattern_Data_Set(n).Resolution_File : std::string();
}

std::optional<std::string> Existing_File_Name(std::string_view given) {
  std::error_code ec;
  const std::string name = orvl::Trim_Text(given);
  if (name.empty()) return std::nullopt;
  if (fs::is_regular_file(name, ec)) return name;
  std::string slashed = name;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (fs::is_regular_file(slashed, ec)) return slashed;
  const fs::path p(slashed);
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string wanted = orvl::Lower_Case(p.filename().string());
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (orvl::Lower_Case(it->path().filename().string()) == wanted)
      return p.has_parent_path() ? (folder / it->path().filename()).string() : it->path().filename().string();
  }
  return std::nullopt;
}

void OPEN_ERROR_MSG(Read_State_Type& read_state, const Main_State_Type& main_state, std::int32_t unit) {
  // The opener's reason follows, when it gave one for this file (the link refused and
  // where it leads, what a name that is no file is, the system's reason).
  const std::string name = orvl::Trim_Text(main_state.CURRENT_FILE_NAME);
  const std::string& reason = orvl::Fortran_Io_Message();
  Set_PCR_Error(read_state, " => Error opening file: " + name + " Unit:" + Unit_I2(unit) +
                                (!name.empty() && reason.find(name) != std::string::npos ? "\n => " + reason : ""));
}

namespace {

/// How the opener opens the file of a code.
enum class Opening {
  First_Name,            // the first of the names that opens, on the unit, with the status and action
  Appending,             // appended to when it exists, created otherwise
  Control,               // the control file, read and kept open, with the digest of its bytes
  Listings,              // the listing (.out) on unit 7, then the summary (.sum) on unit 8
  Background_Rewritten,  // the .bac file of the final output, made when missing
  Background_Read,       // the .bac file read, the second name only when the first is not there
  Reflection_Input,      // the reflections read, the later names as fallbacks (HKL_OUT_NAMING)
  Resolution,            // the resolution file, with its own message
  Data,                  // the data file: its extensions tried in turn (a model to change)
  Pattern_Suffixes,      // nothing opened: the suffix of the patterns switched on
  None,                  // a file its writer opens itself: an illegal option here
};

/// The opener's entry of a code: the names of its file in the order tried, and how it opens.
struct Opener_Entry_Type {
  std::vector<std::string> Names;
  Opening How = Opening::None;
  std::int32_t Unit = 0;
  Unit_Status Status = Unit_Status::Replace;
  Unit_Action Action = Unit_Action::Write;
};

/// The table of the opener's codes, one case per code.
Opener_Entry_Type Entry_Of(const Model_Type& model, const Main_State_Type& main_state, Run_File_Code code, std::int32_t n,
                           std::int32_t k, bool alternative) {
  using C = Run_File_Code;
  const Name_Pieces p = Pieces_Of_Call(model, main_state, n, k);
  const std::string& c = p.code;
  const auto W = Unit_Action::Write;
  const auto R = Unit_Action::Read;
  const auto RW = Unit_Action::Readwrite;
  const auto OLD = Unit_Status::Old;
  const auto NEW = Unit_Status::Replace;
  const auto first = [](std::vector<std::string> names, std::int32_t unit, Unit_Status status, Unit_Action action) {
    return Opener_Entry_Type{std::move(names), Opening::First_Name, unit, status, action};
  };
  switch (code) {
    case C::Background_File: return {{c + p.sfx + ".bac", p.data + ".bac"}, Opening::Background_Rewritten, 12};
    case C::Background: return {{c + p.sfx + ".bac", p.data + ".bac"}, Opening::Background_Read, 12};
    case C::Control_From_New: return {{c + ".new"}, Opening::Control, Pcr_Unit};
    case C::Control: return {{c + ".pcr"}, Opening::Control, Pcr_Unit};
    case C::Listings: return {{c + ".out", c + ".sum"}, Opening::Listings};
    case C::Symmetry: return first({c + ".sym"}, 3, NEW, W);
    case C::Record: return {{c + ".rpa"}, Opening::Appending, 2};
    case C::Reflection_Input: {
      const bool integrated = Pattern_In_Table(n) && model.INTEGRATED_DATA(n);
      return {{integrated ? p.data + p.ext : c + p.ph + p.sfx + ".hkl", p.data + p.sfx + ".int", "hkl" + p.ph + p.sfx + ".hkl",
               c + p.ph + p.sfx + ".int"},
              Opening::Reflection_Input, 15};
    }
    case C::Fourier: return first({c + p.sfx + (alternative ? ".msf" : ".fou")}, 9, NEW, RW);
    case C::Reflections: return first({c + p.sfx + ".hkl"}, 10, NEW, W);
    case C::Saved_Reflections: return {{c + ".sav"}, Opening::Appending, 11};
    case C::Phase_Reflections_Out:
      return first({Phase_Hkl_File_Name(model, main_state, n, k, main_state.HKL_OUT_NAMING)}, 16, NEW, W);
    case C::Profile: return first({Profile_File_Name(model, main_state, n, (k <= -2 && k >= -16) ? -k : 0)}, 17, NEW, W);
    case C::Resolution:
      return {{Pattern_In_Table(n) ? orvl::Trim_Text(model.Pattern_Data_Set(n).Resolution_File) : std::string()},
              Opening::Resolution, 13};
    case C::Simulated_Pattern: return first({c + ".sim"}, 14, NEW, W);
    case C::Structure_Plot: return first({c + p.ph + ".sch"}, 18, NEW, W);
    case C::New_Control: return first({c + ".new"}, 19, NEW, W);
    case C::Fourier_Program_Input: return first({n == 0 ? c + ".ins" : c + p.sfx + ".inp"}, 21, NEW, W);
    case C::Atoms: return first({c + p.ph + ".atm"}, 22, NEW, W);
    case C::Phase_Reflections: return first({c + p.ph + p.sfx + ".sub"}, 23, NEW, W);
    case C::Numerical_Profile: return first({c + ".shp", "global.shp"}, 24, OLD, R);
    case C::Correction: return first({c + p.sfx + ".cor", "cor" + p.sfx + ".cor"}, 25, OLD, R);
    case C::Grouped_Intensities: return first({c + p.ph + (n <= 1 ? std::string() : p.sfx) + "_cltr.int"}, 26, NEW, W);
    case C::Microstructure: return first({c + p.ph + p.sfx + ".mic"}, 29, NEW, W);
    case C::Flipping_Reflections: return first({c + ".spf"}, 31, NEW, W);
    case C::Flipping_Instructions: return first({"edma.input"}, 32, NEW, W);
    // The data file's names are the pattern reader's to give.
    case C::Data: return {{}, Opening::Data, 4};
    case C::Pattern_Suffixes: return {{}, Opening::Pattern_Suffixes};
    case C::Log:
    case C::Variance_Tables:
    case C::Wavelength_Histogram:
    case C::Laue_Corrections:
    case C::Domain_Contributions:
    case C::Orientations:
    case C::Cycle_Viewers:
    case C::Annealing_Logs:
    case C::Annealing_Frames:
    case C::Annealing_Viewer:
    case C::Kept_Configurations:
    case C::Anomalous_Pairs:
    case C::Mode_Structures:
    case C::Domain_Viewers:
    case C::Tof_Resolution_Table:
    case C::Merged_Coefficients:
    case C::Calculated_Pattern:
    case C::Density_Files:
    case C::Magnetic_Cif:
    case C::Phase_Vesta:
    case C::Phase_Viewer:
    case C::Structure_Distances:
    case C::Distance_Cif:
    case C::Restraints:
    case C::Bond_Valence_Summary:
    case C::Mem_Files:
    case C::Fixed_Intensities:
    case C::Grouped_Pattern:
    case C::Integrated_Profile:
    case C::Calculated_Intensities:
    case C::Bad_Reflections:
    case C::Merged_Intensities:
    case C::Size_Strain_Files:
    case C::Profile_Decomposition:
    case C::Magnetic_Structure_Factors:
    case C::Structure_Files:
    case C::Sequential_Summary:
    case C::Series_Copies:
      return {};
  }
  return {};
}

}  // namespace

std::vector<std::string> Option_File_Names(const Model_Type& model, const Main_State_Type& main_state, Run_File_Code code,
                                           std::int32_t n, std::int32_t k, bool alternative) {
  return Entry_Of(model, main_state, code, n, k, alternative).Names;
}

std::string Phase_Hkl_File_Name(const Model_Type& model, const Main_State_Type& main_state, std::int32_t n, std::int32_t k,
                                bool hkl_out) {
  const Name_Pieces p = Pieces_Of_Call(model, main_state, n, k);
  return (hkl_out ? std::string("hkl_out") : p.code) + p.ph + p.sfx + ".hkl";
}

std::optional<std::string> First_Existing_File(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (auto found = Existing_File_Name(name)) return found;
  return std::nullopt;
}

namespace {

/// The opener's call for every code but Data.
void Open_By_Code(const Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, Run_File_Code code,
                  std::int32_t n, std::int32_t k, bool alternative) {
  const Opener_Entry_Type e = Entry_Of(model, main_state, code, n, k, alternative);
  if (e.How == Opening::Pattern_Suffixes) {
    main_state.MULTI_PATTERN_NAMING = true;
    return;
  }
  main_state.PATTERN_SUFFIX = Pattern_Suffix_Of(main_state, n);
  const std::vector<std::string>& names = e.Names;
  switch (e.How) {
    case Opening::First_Name: return Open_First(read_state, main_state, e.Unit, names, e.Status, e.Action);
    case Opening::Appending: return Open_Appending(read_state, main_state, e.Unit, names[0]);
    case Opening::Background_Rewritten:
      main_state.CURRENT_UNIT = e.Unit;
      for (const std::string& name : names) {
        const Tried tried = Try_Open(main_state, name, Unit_Status::Unknown, Unit_Action::Readwrite);
        if (tried == Tried::Opened) return;
        if (tried == Tried::Unreadable) return Unreadable_File(read_state);
      }
      return Refused_File(read_state, " => Error opening a BAC-file: " + names[1]);
    case Opening::Control:
      Open_First(read_state, main_state, e.Unit, names, Unit_Status::Old, Unit_Action::Readwrite);
      // The refined model replaces the control file only while it holds what the run read:
      // the digest of its bytes tells a save that a file system of whole seconds hides.
      if (orvl::Unit_Is_Connected(e.Unit)) (void)orvl::Keep_Unit_File_Digest(e.Unit);
      return;
    case Opening::Listings:
      // The listing is tested like the summary: a run that cannot write its listing
      // ends with the opener's message instead of an unreported failure.
      Open_First(read_state, main_state, 7, {names[0]}, Unit_Status::Replace, Unit_Action::Write);
      if (read_state.PCR_Error) return;
      // Both replace the last run's only once the run knows it can write its results: the
      // run driver follows them from there on (Follow_Unit).
      return Open_First(read_state, main_state, 8, {names[1]}, Unit_Status::Replace, Unit_Action::Write);
    case Opening::Reflection_Input:
      return Open_Reflection_File(main_state, read_state, names, Pieces_Of_Call(model, main_state, n, k));
    case Opening::Background_Read: return Open_Background_File(read_state, main_state, names);
    case Opening::Resolution:
      main_state.CURRENT_UNIT = e.Unit;
      switch (Try_Open(main_state, names[0], Unit_Status::Old, Unit_Action::Read)) {
        case Tried::Opened: return;
        case Tried::Unreadable: return Unreadable_File(read_state);
        case Tried::Refused: return Refused_File(read_state, "Error opening Instrumental Resolution File: " + names[0]);
        case Tried::Not_Opened: return Set_PCR_Error(read_state, "Error opening Instrumental Resolution File: " + names[0]);
      }
      return;
    // The data file's open writes the extension it found into the model (the overload of a
    // model to change); the other files are opened by their writers.
    case Opening::Data:
    case Opening::Pattern_Suffixes:
    case Opening::None: break;
  }
  Set_PCR_Error(read_state, orvl::Trim_Text(orvl::Fortran_Write("(a,i4)", " => Illegal option nopf:", Code_Number(code))));
}

}  // namespace

void OPEN_FILE_BY_CODE(const Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, Run_File_Code code,
                       std::int32_t n, std::int32_t k, bool alternative) {
  Open_By_Code(model, read_state, main_state, code, n, k, alternative);
}

void OPEN_FILE_BY_CODE(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, Run_File_Code code,
                       std::int32_t n, std::int32_t k, bool alternative) {
  if (code != Run_File_Code::Data) return Open_By_Code(model, read_state, main_state, code, n, k, alternative);
  main_state.PATTERN_SUFFIX = Pattern_Suffix_Of(main_state, n);
  Open_Data_File(model, read_state, main_state, n, Pieces_Of_Call(model, main_state, n, k));
}

}  // namespace ks
