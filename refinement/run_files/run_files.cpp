// run_files.cpp
// The run-file opener and its table of option codes.
#include "refinement/run_files/run_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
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

Name_Pieces Pieces_Of_Call(Model_Type& model, Main_State_Type& main_state, std::int32_t n, std::int32_t k) {
  Name_Pieces p;
  p.code = orvl::Trim_Text(model.JOB_CODE);
  if (n != 0 && Pattern_In_Table(n)) {
    p.data = orvl::Trim_Text(CODEFIL(model, main_state, n));
    p.ext = orvl::Trim_Text(DATA_FILE_EXT(model, main_state, n));
  }
  p.sfx = main_state.PATTERN_SUFFIX;
  if (k >= 1) p.ph = std::to_string(k);
  return p;
}

std::string Pattern_Suffix_Of(const Main_State_Type& main_state, std::int32_t n) {
  if (!main_state.MULTI_PATTERN_NAMING) return "";
  return n >= 1 ? "_" + std::to_string(n) : "_";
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

std::string Unit_I2(std::int32_t unit) { return orvl::Fortran_Write("(i2)", unit); }

bool Exists(const std::string& name) { return Existing_File_Name(name).has_value(); }

/// Tries to open `name` on CURRENT_UNIT; an existing file asked for (status old) is looked
/// up with Existing_File_Name. CURRENT_FILE_NAME is the name tried, or the one that opened.
bool Try_Open(Main_State_Type& main_state, const std::string& name, Unit_Status status, Unit_Action action,
              Unit_Position position = Unit_Position::Asis) {
  main_state.CURRENT_FILE_NAME = name;
  std::string path = name;
  if (status == Unit_Status::Old) {
    const auto found = Existing_File_Name(name);
    if (!found) {
      // A name that is there but is no file (a FIFO, a device) is said to be what it is.
      if (const std::string problem = orvl::Input_File_Problem(name); problem != orvl::Missing_Input_Text)
        orvl::Set_Fortran_Io_Message("Cannot open file \"" + name + "\": " + problem);
      return false;
    }
    path = *found;
  }
  orvl::Set_Fortran_Io_Message("");
  if (orvl::Open_Unit(main_state.CURRENT_UNIT, path, status, action, position) != orvl::Iostat_OK) return false;
  main_state.CURRENT_FILE_NAME = path;
  return true;
}

/// Opens the first of `names` that opens; on failure the general message names the last.
void Open_First(Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t unit, const std::vector<std::string>& names, Unit_Status status,
                Unit_Action action) {
  main_state.CURRENT_UNIT = unit;
  for (const auto& name : names)
    if (Try_Open(main_state, name, status, action)) return;
  OPEN_ERROR_MSG(read_state, main_state, unit);
}

/// An output file that grows from run to run: appended to when it exists, created otherwise.
void Open_Appending(Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t unit, const std::string& name) {
  main_state.CURRENT_UNIT = unit;
  const bool ok = fs::exists(name) ? Try_Open(main_state, name, Unit_Status::Old, Unit_Action::Write, Unit_Position::Append)
                                   : Try_Open(main_state, name, Unit_Status::Unknown, Unit_Action::Write, Unit_Position::Append);
  if (!ok) OPEN_ERROR_MSG(read_state, main_state, unit);
}

void Open_Data_File(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t n, const Name_Pieces& p) {
  main_state.CURRENT_UNIT = 4;
  const auto open_with = [&](const std::string& ext) {
    if (Pattern_In_Table(n)) DATA_FILE_EXT(model, main_state, n) = ext;
    return Try_Open(main_state, p.data + ext, Unit_Status::Old, Unit_Action::Read, Unit_Position::Rewind);
  };
  bool ok = open_with(p.ext.empty() ? std::string(".dat") : p.ext);
  for (const char* ext : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"})
    if (!ok) ok = open_with(ext);
  if (ok && Pattern_In_Table(n)) return;
  Set_PCR_Error(read_state, " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" +
                (p.data.empty() ? std::string(" ") : p.data) + " Unit:" + Unit_I2(4));
}

void Open_Reflection_File(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t n, const Name_Pieces& p) {
  main_state.CURRENT_UNIT = 15;
  main_state.HKL_OUT_NAMING = false;
  const bool integrated = Pattern_In_Table(n) && model.INTEGRATED_DATA(n);
  const auto old_rw = [&model, &read_state, &main_state](const std::string& name) {
    return Try_Open(main_state, name, Unit_Status::Old, Unit_Action::Readwrite);
  };
  if (old_rw(integrated ? p.data + p.ext : p.code + p.ph + p.sfx + ".hkl")) return;
  main_state.HKL_OUT_NAMING = true;
  if (old_rw(p.data + p.sfx + ".int") || old_rw("hkl" + p.ph + p.sfx + ".hkl") ||
      old_rw(p.code + p.ph + p.sfx + ".int"))
    return;
  Set_PCR_Error(read_state, " => Error opening a (hkl)-file: " + p.code + p.ph + ".hkl" + "," + "hkl" + p.ph + ".hkl" + "," +
                p.data + p.sfx + ".int" + " Unit:" + Unit_I2(15));
}

void Open_Background_File(Read_State_Type& read, Main_State_Type& main_state, const Name_Pieces& p) {
  main_state.CURRENT_UNIT = 12;
  const std::string first = p.code + p.sfx + ".bac", second = p.data + ".bac";
  bool ok = false;
  if (Exists(first))
    ok = Try_Open(main_state, first, Unit_Status::Old, Unit_Action::Read);
  else if (Exists(second))
    ok = Try_Open(main_state, second, Unit_Status::Old, Unit_Action::Read);
  if (!ok) Set_PCR_Error(read, " => Error opening a BAC-file: " + first + "   - or - " + second);
}

}  // namespace

std::string& CODEFIL(Model_Type& model, Main_State_Type& main_state, std::int32_t n) {
  if (n == 0) return model.JOB_CODE;
  if (!Pattern_In_Table(n)) return main_state.No_Name = "";
  return model.Pattern_Data_Set(n).Data_File;
}

std::string& DATA_FILE_EXT(Model_Type& model, Main_State_Type& main_state, std::int32_t n) {
  if (!Pattern_In_Table(n)) return main_state.No_Ext = "";
  return model.Pattern_Data_Set(n).Data_File_Ext;
}

std::string& RESOLUTION_FILE(Model_Type& model, Main_State_Type& main_state, std::int32_t n) {
  if (!Pattern_In_Table(n)) return main_state.No_Name = "";
  return model.Pattern_Data_Set(n).Resolution_File;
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

void OPEN_FILE_BY_CODE(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t nopf,
                       std::int32_t n, std::int32_t k, bool alternative) {
  if (nopf == 1000) {
    main_state.MULTI_PATTERN_NAMING = true;
    return;
  }
  main_state.PATTERN_SUFFIX = Pattern_Suffix_Of(main_state, n);
  const Name_Pieces p = Pieces_Of_Call(model, main_state, n, k);
  const auto& c = p.code;
  const auto W = Unit_Action::Write;
  const auto R = Unit_Action::Read;
  const auto RW = Unit_Action::Readwrite;
  const auto OLD = Unit_Status::Old;
  const auto NEW = Unit_Status::Replace;
  switch (nopf) {
    case -12:
      main_state.CURRENT_UNIT = 12;
      if (!Try_Open(main_state, c + p.sfx + ".bac", Unit_Status::Unknown, RW) &&
          !Try_Open(main_state, p.data + ".bac", Unit_Status::Unknown, RW))
        Set_PCR_Error(read_state, " => Error opening a BAC-file: " + p.data + ".bac");
      return;
    case -1:
    case 1:
      Open_First(read_state, main_state, 1, {c + (nopf == 1 ? ".pcr" : ".new")}, OLD, RW);
      // The refined model replaces the control file only while it holds what the run read:
      // the digest of its bytes tells a save that a file system of whole seconds hides.
      if (orvl::Unit_Is_Connected(1)) (void)orvl::Keep_Unit_File_Digest(1);
      return;
    case 2:
      // The listing is tested like the summary: a run that cannot write its listing
      // ends with the opener's message instead of an unreported failure.
      Open_First(read_state, main_state, 7, {c + ".out"}, NEW, W);
      if (read_state.PCR_Error) return;
      // Both replace the last run's only once the run knows it can write its results: the
      // run driver follows them from there on (Follow_Unit).
      return Open_First(read_state, main_state, 8, {c + ".sum"}, NEW, W);
    case 3: return Open_First(read_state, main_state, 3, {c + ".sym"}, NEW, W);
    case 4: return Open_Appending(read_state, main_state, 2, c + ".rpa");
    case 5: return Open_Data_File(model, read_state, main_state, n, p);
    case 6: return Open_Reflection_File(model, read_state, main_state, n, p);
    case 7: return Open_First(read_state, main_state, 9, {c + p.sfx + (alternative ? ".msf" : ".fou")}, NEW, RW);
    case 8: return Open_First(read_state, main_state, 10, {c + p.sfx + ".hkl"}, NEW, W);
    case 9: return Open_Appending(read_state, main_state, 11, c + ".sav");
    case 10:
      return Open_First(read_state, main_state, 16, {(main_state.HKL_OUT_NAMING ? std::string("hkl_out") : c) + p.ph + p.sfx + ".hkl"}, NEW, W);
    case 11: {
      const std::int32_t phase = (k <= -2 && k >= -16) ? -k : 0;
      return Open_First(read_state, main_state, 17, {Profile_File_Name(model, main_state, n, phase)}, NEW, W);
    }
    case 12: return Open_Background_File(read_state, main_state, p);
    case 13:
      main_state.CURRENT_UNIT = 13;
      if (!Try_Open(main_state, orvl::Trim_Text(RESOLUTION_FILE(model, main_state, n)), OLD, R))
        Set_PCR_Error(read_state, "Error opening Instrumental Resolution File: " + orvl::Trim_Text(RESOLUTION_FILE(model, main_state, n)));
      return;
    case 14: return Open_First(read_state, main_state, 14, {c + ".sim"}, NEW, W);
    case 15: return Open_First(read_state, main_state, 18, {c + p.ph + ".sch"}, NEW, W);
    case 16: return Open_First(read_state, main_state, 19, {c + ".new"}, NEW, W);
    case 17: return Open_First(read_state, main_state, 21, {n == 0 ? c + ".ins" : c + p.sfx + ".inp"}, NEW, W);
    case 18: return Open_First(read_state, main_state, 22, {c + p.ph + ".atm"}, NEW, W);
    case 19: return Open_First(read_state, main_state, 23, {c + p.ph + p.sfx + ".sub"}, NEW, W);
    case 20: return Open_First(read_state, main_state, 24, {c + ".shp", "global.shp"}, OLD, R);
    case 21: return Open_First(read_state, main_state, 25, {c + p.sfx + ".cor", "cor" + p.sfx + ".cor"}, OLD, R);
    case 22: return Open_First(read_state, main_state, 26, {c + p.ph + (n <= 1 ? std::string() : p.sfx) + "_cltr.int"}, NEW, W);
    case 24: return Open_First(read_state, main_state, 29, {c + p.ph + p.sfx + ".mic"}, NEW, W);
    case 25: return Open_First(read_state, main_state, 31, {c + ".spf"}, NEW, W);
    case 26: return Open_First(read_state, main_state, 32, {"edma.input"}, NEW, W);
    default: Set_PCR_Error(read_state, orvl::Trim_Text(orvl::Fortran_Write("(a,i4)", " => Illegal option nopf:", nopf)));
  }
}

}  // namespace ks
