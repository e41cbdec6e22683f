// output_files.cpp
// The output stage of obtaris: the numors read are put into output groups (one per numor,
// blocks of a fixed size, temperature intervals or all in one), each group is summed into a
// pattern through the instrument-data module with the instrument's calibration and the chosen
// normalisation, and written under its name in one of three layouts, listed in a buffer file
// when there are more than five. The high-resolution instrument goes through its detector
// image, the single-crystal instruments through their reciprocal volume.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/obtaris/cadro_image.hpp"
#include "programs/obtaris/hkl_volume.hpp"
#include "programs/obtaris/output_files.hpp"

namespace obtaris {
namespace {

/// Above this value a normalisation value is used.
constexpr float Least_Norm_Value = 0.01f;
/// More groups than this get a buffer file.
constexpr int32_t Groups_Without_Buffer = 5;
/// The temperature intervals tried before the grouping gives up (a range far wider than the
/// interval, or one that single precision cannot step through).
constexpr int64_t Max_Temperature_Intervals = 1000000;

std::size_t At(int32_t i) { return static_cast<std::size_t>(i - 1); }

std::string Six_Digits(int32_t v) { return orvl::Fortran_Write("(i6.6)", v); }

int32_t Numor_Number(const Obtaris_Run_Type& run, int32_t record) {
  return run.Run_Settings.powder_instrm ? run.Powder_Numors[At(record)].Numor : run.SXTAL_Numors[At(record)].Numor;
}

float Sample_Temperature(const Obtaris_Run_Type& run, int32_t record) {
  return run.Run_Settings.powder_instrm ? run.Powder_Numors[At(record)].Conditions[2]
                                        : run.SXTAL_Numors[At(record)].Conditions[2];
}

/// An error on the screen (counted) and in the log.
void Report_Error(Obtaris_Run_Type& run, const std::string& message) {
  Error_Message(run, message);
  Log_Line(run, " => Message Error: " + orvl::Trim_Text(message));
}

void Screen_And_Log(Obtaris_Run_Type& run, const std::string& text) {
  Screen_Line(run, text);
  Log_Line(run, text);
}

// ------------------------------------------------------------------------------------------
// Grouping
// ------------------------------------------------------------------------------------------
void Group_By_Blocks(Obtaris_Run_Type& run, int32_t n) {
  const int32_t size = run.Run_Settings.add_block_size;
  int32_t k = 1;
  for (int32_t i = 1; i <= n; ++i) {
    run.numor_group[At(i)] = k;
    if (i % size == 0) ++k;
  }
  run.N_Groups = n / size;
  Log_Line(run, " => Number of files to be created by adding: " + orvl::Fortran_Write("(i6)", size) +
                    " numors at a time:" + orvl::Fortran_Write("(i6)", run.N_Groups));
}

/// Groups by open temperature intervals of half-width dT centred at Tmin, Tmin + 2 dT, ...;
/// the program ends with the list when a numor falls in none.
void Group_By_Temperature(Obtaris_Run_Type& run, int32_t n) {
  const float dt = run.Run_Settings.add_dT;
  float t_min = Sample_Temperature(run, 1), t_max = t_min;
  for (int32_t i = 2; i <= n; ++i) {
    t_min = std::min(t_min, Sample_Temperature(run, i));
    t_max = std::max(t_max, Sample_Temperature(run, i));
  }
  Log_Line(run, "");
  Log_Line(run, " => Adding numors by dT range: " + orvl::Fortran_Write("(f8.4)", dt) + " K");
  Log_Line(run, "");
  const float upper = t_max + 2.0f * dt;
  int32_t k = 1;
  float centre = t_min;
  for (int64_t tried = 0; centre + dt < upper && tried < Max_Temperature_Intervals; ++tried) {
    bool filled = false;
    for (int32_t i = 1; i <= n; ++i) {
      const float t = Sample_Temperature(run, i);
      if (std::fabs(t - centre) < dt) {
        run.numor_group[At(i)] = k;
        run.group_temperature[At(i)] = t;
        filled = true;
      }
    }
    const float next = centre + 2.0f * dt;
    if (next == centre) break;  // no progress in single precision
    centre = next;
    if (filled) ++k;
  }
  run.N_Groups = k - 1;
  for (int32_t i = 1; i <= n; ++i)
    Log_Line(run, "      Numor: " + Six_Digits(Numor_Number(run, i)) + "  Interval: " +
                      orvl::Fortran_Write("(i5)", run.numor_group[At(i)]) + " Temperature(K): " +
                      orvl::Fortran_Write("(f8.3)", run.group_temperature[At(i)]));
  if (std::find(run.numor_group.begin(), run.numor_group.end(), 0) == run.numor_group.end()) return;
  Error_Message(run, "Some Numors weren't selected to be added in a particular range");
  Log_Line(run, "");
  Log_Line(run,
           " => WARNING! Some Numors weren't selected to be added in a particular range (check the following list!)");
  for (int32_t i = 1; i <= n; ++i)
    Screen_And_Log(run, "    Numor: " + Six_Digits(Numor_Number(run, i)) + "  Interval: " +
                            orvl::Fortran_Write("(i5)", run.numor_group[At(i)]));
  Finish_Program(run, true);
}

// ------------------------------------------------------------------------------------------
// Summation of one group
// ------------------------------------------------------------------------------------------
/// What the summation of a group led to.
enum class Summed { Pattern, Failed, Instruction_Ends };

std::optional<float> Norm_Value(const Run_Settings_Type& s) {
  return s.norm_value > Least_Norm_Value ? std::optional<float>(s.norm_value) : std::nullopt;
}

/// Reads the calibration file of the instrument when one is given; the screen and the log
/// name it when `announce`. An unreadable file is reported and the group summed without it.
void Read_Calibration(Obtaris_Run_Type& run, bool announce) {
  const Run_Settings_Type& s = run.Run_Settings;
  run.Calibration_Read = false;
  if (orvl::Len_Trim(s.calib_file) == 0) return;
  orvl::Read_Calibration_File(orvl::Trim_Text(s.calib_file), orvl::Trim_Text(s.instrm_name), run.Calibration);
  if (orvl::Instrument_Error()) {
    Report_Error(run, orvl::Instrument_Error_Text());
    return;
  }
  run.Calibration_Read = true;
  if (announce) {
    const std::string text = " => Calibration file: " + orvl::Trim_Text(s.calib_file);
    Screen_Line(run, text);
    Log_Line(run, "");
    Log_Line(run, text);
  }
}

const orvl::Detector_Calibration_Type* Calibration_Of(const Obtaris_Run_Type& run) {
  return run.Calibration_Read ? &run.Calibration : nullptr;
}

/// The single-crystal instruments: orientation and detector set, then the reciprocal volume
/// of all the numors read.
void Sum_Single_Crystal(Obtaris_Run_Type& run, const std::string& instrument) {
  const Run_Settings_Type& s = run.Run_Settings;
  Screen_Line(run, " => Now we have to construct I(qh,qk,ql)");
  const orvl::SXTAL_Numor_Type& first = run.SXTAL_Numors.front();
  if (s.ub_from_file)
    orvl::Update_Current_Instrm_UB(s.wave_from_file ? s.ub_wavelength : first.Wave, s.ub_matrix);
  else
    orvl::Update_Current_Instrm_UB(first.Wave, first.UB);
  if (instrument == "ISTREL")
    orvl::Set_PSD_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  else
    orvl::Set_PSD_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  Construct_HKL_Volume(run, run.SXTAL_Numors, run.N_Numors);
}

Summed Sum_Group(Obtaris_Run_Type& run) {
  const Run_Settings_Type& s = run.Run_Settings;
  const std::string instrument = orvl::Upper_Case(orvl::Trim_Text(s.instrm_name));
  const int32_t n = run.N_Numors;
  if (instrument == "BELSK" || instrument == "DOVEX") {
    Read_Calibration(run, true);
    const orvl::Detector_Calibration_Type* cal = Calibration_Of(run);
    const std::optional<float> norm =
        s.norm_value > Least_Norm_Value ? std::optional<float>(s.norm_signed) : std::nullopt;
    const bool angles = cal != nullptr && s.calib_angles;
    const bool permute = cal != nullptr && !s.calib_angles && s.permute_alphas;
    orvl::Adding_Numors_Diffpattern(run.Powder_Numors, n, run.active_in_group, run.Pattern, norm, std::nullopt, cal,
                                    angles, permute);
  } else if (instrument == "ABREL" || instrument == "ESKOR") {
    Read_Calibration(run, false);
    const std::optional<int32_t> detector =
        instrument == "ESKOR" && s.detector_scan > 0 ? std::optional<int32_t>(s.detector_scan) : std::nullopt;
    orvl::Adding_Numors_Diffpattern(run.Powder_Numors, n, run.active_in_group, run.Pattern, Norm_Value(s), detector,
                                    Calibration_Of(run));
  } else if (instrument == "CADRO") {
    Read_Calibration(run, false);
    if (const std::string why =
            run.Calibration_Read ? Write_Cadro_Calibration_Image(run.Calibration, Cadro_Calibration_Image_File) : "";
        !why.empty())
      Report_Error(run, std::string(" Error writing the calibration image: ") + Cadro_Calibration_Image_File + " (" +
                            why + ")");
    Cadro_Vertical_Integration(run, run.Powder_Numors, n, run.active_in_group, s.excluded_detector, run.Pattern,
                               Norm_Value(s), s.cell_percent, Calibration_Of(run));
  } else if (instrument == "FENLO" || instrument == "GAVRO" || instrument == "ISTREL") {
    Sum_Single_Crystal(run, instrument);
    return Summed::Instruction_Ends;
  } else {
    Screen_Line(run, " => Not yet implemented");
    return Summed::Instruction_Ends;
  }
  if (!orvl::Instrument_Error()) return Summed::Pattern;
  Report_Error(run, orvl::Instrument_Error_Text());
  return Summed::Failed;
}

// ------------------------------------------------------------------------------------------
// Writing one group's pattern
// ------------------------------------------------------------------------------------------
/// The zero shift, the default limits (the summed pattern's, before the shift) and the writer
/// of the chosen layout. False when the writer failed.
bool Write_Pattern(Obtaris_Run_Type& run, const std::string& name) {
  Run_Settings_Type& s = run.Run_Settings;
  orvl::Diffraction_Pattern_Type& pat = run.Pattern;
  for (float& x : pat.x) x += s.zero_shift;
  if (!s.tth_min_given) s.tth_min = pat.xmin;
  if (!s.tth_max_given) s.tth_max = pat.xmax;
  // The cell exclusions cover the first 6400 points; a longer pattern keeps its others.
  std::vector<bool> excluded = s.excluded_cell;
  if (excluded.size() < pat.x.size()) excluded.resize(pat.x.size(), false);
  switch (s.out_format) {
    case 0:
      orvl::Write_Pattern_Free_Format(name, pat, &excluded, s.tth_min, s.tth_max);
      break;
    case 1:
      orvl::Write_Pattern_XYDATA(name, pat, &excluded, s.tth_min, s.tth_max);
      break;
    case 2:
      orvl::Write_Pattern_Counts_Format(name, pat, &excluded, s.tth_min, s.tth_max);
      break;
    default:
      return false;  // no layout of that code: nothing is written
  }
  if (!orvl::Patterns_Error()) return true;
  // The opener's own words follow, when the file could not be opened: the link refused and
  // where it leads, or the system's reason.
  const std::string& why = orvl::Fortran_Io_Message();
  Report_Error(run, orvl::Trim_Text(orvl::Patterns_Error_Text()) +
                        (why.find(name) != std::string::npos ? " (" + why + ")" : std::string()));
  return false;
}

/// The files the instruction writes, its group files, its buffer file and the image or volume
/// files of its instrument, are looked at before the first: one that is a file the program
/// reads (a numor read in the working folder, the instruction file, the UB-matrix or the
/// calibration file, through a link) is refused, naming both, and the instruction writes none
/// of them. True when the instruction is refused so.
bool Group_File_Refused(Obtaris_Run_Type& run) {
  std::vector<std::string> names;
  run.Previous_Name.clear();
  for (int32_t k = 1; k <= run.N_Groups; ++k) {
    const auto first = std::find(run.numor_group.begin(), run.numor_group.end(), k);
    if (first != run.numor_group.end())
      names.push_back(Output_File_Name(run, k, static_cast<int32_t>(first - run.numor_group.begin()) + 1));
  }
  names.push_back(orvl::Trim_Text(run.Run_Settings.file_code) + ".buf");
  const std::string instrument = orvl::Upper_Case(orvl::Trim_Text(run.Run_Settings.instrm_name));
  if (instrument == "CADRO") {
    names.push_back(Cadro_Image_File);
    names.push_back(Cadro_Calibration_Image_File);
  }
  if ((instrument == "FENLO" || instrument == "GAVRO" || instrument == "ISTREL") && run.N_Numors >= 1 &&
      static_cast<std::size_t>(run.N_Numors) <= run.SXTAL_Numors.size())
    names.push_back(Hkl_Volume_File_Name(run.SXTAL_Numors.front().Numor, run.SXTAL_Numors[At(run.N_Numors)].Numor));
  const std::string refused = orvl::Input_Output_Refusal(names, Instruction_Inputs(run));
  if (refused.empty()) return false;
  Report_Error(run, refused);
  Screen_And_Log(run, " => No file of this instruction is written");
  return true;
}

}  // namespace

std::vector<std::string> Instruction_Inputs(const Obtaris_Run_Type& run) {
  std::vector<std::string> read = run.Numor_Files;
  if (run.Instruction_File_Mode) read.push_back(run.instruction_file);
  const Run_Settings_Type& s = run.Run_Settings;
  if (orvl::Len_Trim(s.ub_file) > 0) read.push_back(Platform_Path(s.ub_file));
  if (orvl::Len_Trim(s.calib_file) > 0) read.push_back(orvl::Trim_Text(s.calib_file));
  return read;
}

namespace {

void Open_Buffer_File(Obtaris_Run_Type& run) {
  const std::string code = orvl::Trim_Text(run.Run_Settings.file_code);
  if (run.Buffer_File_Open) (void)run.Buffer_File->Close();
  run.Buffer_File = std::make_unique<orvl::Rewritten_File>(code + ".buf");
  run.Buffer_File_Open = run.Buffer_File->Is_Open();
  if (!run.Buffer_File_Open) {
    Report_Error(run, " The buffer file " + code + ".buf cannot be created: " + run.Buffer_File->Error());
    return;
  }
  Log_Line(run, "");
  Log_Line(run, " => The buffer file: " + code + ".buf  has been created");
  Log_Line(run, "");
}

}  // namespace

std::string Output_File_Name(Obtaris_Run_Type& run, int32_t group, int32_t record) {
  const Run_Settings_Type& s = run.Run_Settings;
  const std::string code = orvl::Trim_Text(s.file_code);
  std::string name;
  if (s.label_temperature) {
    name = code + "_" + Six_Digits(Numor_Number(run, record)) + "_" +
           orvl::Fortran_Write("(f6.1)", Sample_Temperature(run, record)) + "K";
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name[dot] = 'p';
    name = orvl::Trim_Text(orvl::Remove_Blanks(name));
    if (name == run.Previous_Name) name += "p";
    run.Previous_Name = name;
  } else if (s.add_numors) {
    name = code + "_" + orvl::Fortran_Write("(i4.4)", group);
  } else {
    name = code + "_" + Six_Digits(Numor_Number(run, record));
  }
  if (s.detector_scan > 0) name += "_Det_" + orvl::Fortran_Write("(i3.3)", s.detector_scan);
  if (!s.out_format_given || s.out_format == 1)
    name += ".xys";
  else if (s.out_format == 0 || s.out_format == 2)
    name += ".dat";
  return orvl::Trim_Text(name);
}

std::string Write_Cadro_Calibration_Image(const orvl::Detector_Calibration_Type& calibration, const std::string& path) {
  orvl::Rewritten_File out_file(path);
  std::ostream& out = out_file.Stream();
  if (!out_file.Is_Open()) return out_file.Why();
  orvl::byte_stream::Put_Int32(out, Cadro_Cells);
  orvl::byte_stream::Put_Int32(out, Cadro_Tubes);
  for (std::size_t t = 0; t < static_cast<std::size_t>(Cadro_Tubes); ++t)
    for (std::size_t c = 0; c < static_cast<std::size_t>(Cadro_Cells); ++c) {
      const bool held = c < calibration.active.size() && t < calibration.active[c].size() &&
                        c < calibration.efficiency.size() && t < calibration.efficiency[c].size();
      const int32_t v = held && calibration.active[c][t] ? orvl::Nint(1000.0f * calibration.efficiency[c][t]) : 0;
      orvl::byte_stream::Put_Int32(out, v);
    }
  return out_file.Close() ? std::string() : out_file.Why();
}

void Group_Numors(Obtaris_Run_Type& run) {
  const Run_Settings_Type& s = run.Run_Settings;
  const int32_t n = run.N_Numors;
  const auto size = static_cast<std::size_t>(std::max(n, 0));
  run.numor_group.assign(size, 0);
  run.active_in_group.assign(size, false);
  run.group_temperature.assign(size, 0.0f);
  run.N_Groups = 0;
  Log_Line(run, " => Allocated arrays for: " + orvl::Fortran_Write("(i6)", n) + " numors");
  if (!s.add_numors) {
    for (int32_t i = 1; i <= n; ++i) run.numor_group[At(i)] = i;
    run.N_Groups = n;
  } else if (s.add_block_size > 0) {
    Group_By_Blocks(run, n);
  } else if (s.add_dT > 0.0f) {
    if (n > 0) Group_By_Temperature(run, n);
  } else {
    std::fill(run.numor_group.begin(), run.numor_group.end(), 1);
    Log_Line(run, " => All Numors have been added in a single file");
    run.N_Groups = 1;
  }
}

void Write_Group_Files(Obtaris_Run_Type& run) {
  const int32_t n = run.N_Numors;
  if (Group_File_Refused(run)) return;
  run.Previous_Name.clear();
  if (run.N_Groups > Groups_Without_Buffer) Open_Buffer_File(run);
  for (int32_t k = 1; k <= run.N_Groups; ++k) {
    const auto first = std::find(run.numor_group.begin(), run.numor_group.end(), k);
    if (first == run.numor_group.end()) continue;
    const int32_t record = static_cast<int32_t>(first - run.numor_group.begin()) + 1;
    run.Output_Name = Output_File_Name(run, k, record);
    for (int32_t i = 1; i <= n; ++i) run.active_in_group[At(i)] = run.numor_group[At(i)] == k;

    const Summed summed = Sum_Group(run);
    if (summed == Summed::Instruction_Ends) return;
    if (summed == Summed::Failed) {
      Screen_And_Log(run, " => The file " + run.Output_Name + " is not written");
      continue;
    }
    Screen_And_Log(run, " => Writing file: " + run.Output_Name);
    // The buffer file lists only the files written; one that could not be written (a full
    // disk) keeps its earlier text, and so does the buffer file, which would name it.
    if (Write_Pattern(run, run.Output_Name)) {
      if (run.Buffer_File_Open) run.Buffer_File->Stream() << run.Output_Name << '\n';
    } else if (run.Buffer_File_Open) {
      run.Buffer_File->Abandon();
      run.Buffer_File_Open = false;
      Screen_And_Log(run, " => The buffer file " + orvl::Trim_Text(run.Run_Settings.file_code) +
                              ".buf is not written: the file " + run.Output_Name + " it lists could not be written");
    }
  }
}

}  // namespace obtaris
