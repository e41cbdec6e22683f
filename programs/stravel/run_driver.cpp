// run_driver.cpp
// The run of the stacking-fault program, step by step: the input name, the CIF route, the
// data base, the model and its copy in the engine, the measured data, the engine's set-up
// and symmetry, the run mode and its outputs, and the closing lines.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "library/numerics/random_deviates.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_lines.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/stravel/stravel_outputs.hpp"
#include "programs/stravel/stravel_run.hpp"

namespace stravel {

namespace {

double Cpu_Seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

/// Every line of a text written by an engine report, into the listing.
void Listing_Text(Stravel_Run_Type& run, const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) Listing(run, line);
}

/// Writes the pattern file run.output_name through `writer`: it replaces an earlier file
/// only when written whole; a failure is a stop naming the file.
void Write_Pattern_File(Stravel_Run_Type& run, const std::function<void(std::ostream&)>& writer) {
  orvl::Replacing_Text_Type out;
  std::string why;
  if (!orvl::Begin_Replacing_Text(run.output_name, out, why))
    throw Stravel_Stop(" => ERROR: the file " + run.output_name + " cannot be opened for writing: " + why);
  writer(out.Text);
  if (!orvl::Commit_Replacing_Text(out, why)) throw Stravel_Stop(" => ERROR: " + why);
}

/// Opens a unit on a file that is replaced; a failure is a stop naming the file.
void Open_Replacing(int unit, const std::string& name) {
  if (orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK)
    throw Stravel_Stop(" => ERROR: the file " + name + " cannot be opened for writing: " + orvl::Fortran_Io_Message());
}

/// The CIF route: the template model and its .svl file.
void Convert_Cif(Stravel_Run_Type& run) {
  const auto& args = run.arguments;
  int32_t n = 0;
  float t = 0.0f;
  if (args.size() < 3 || orvl::List_Read(args[1], n) != orvl::Iostat_OK ||
      orvl::List_Read(args[2], t) != orvl::Iostat_OK)
    throw Stravel_Stop(" => ERROR: a CIF file needs the number of layer types and the cutting value: "
                       "stravel file.cif n t");
  const std::string name = orvl::Trim_Text(run.input_name);
  run.output_error = false;
  BUILD_TEMPLATE_FROM_CIF(run, name, n, t);
  Say(run, " => Structure input file is read: " + run.input_name);
  COPY_MODEL_TO_ENGINE(run.model, run.engine);
  // The writer takes the engine's positions, which the engine holds multiplied by 2 pi.
  SCALE_LAYER_ATOMS(run.engine);
  if (run.output_error) throw Stravel_Stop(run.output_error_text);
  const std::string svl = std::filesystem::path(name).replace_extension(".svl").string();
  if (const std::string refused = orvl::Input_Output_Refusal({svl}, {name}); !refused.empty())
    throw Stravel_Stop(" => " + refused);
  if (!Write_Output_File(run, 27, svl, [&] { WRITE_SVL_FILE(run, 27); }))
    throw Stravel_Stop(" => ERROR: the file " + svl + " was not written");
  Say(run, " => Stravel input file is written: " + svl);
}

bool Is_Cif_Name(const std::string& name) {
  return std::filesystem::path(orvl::Trim_Text(name)).extension() == ".cif";
}

/// The files the run reads: the job, the scattering data base, and for a fit the measured
/// patterns, the background and the background patterns with their reflections.
std::vector<std::string> Run_Inputs(const Stravel_Run_Type& run) {
  const Stacking_Model_Type& m = run.model;
  std::vector<std::string> names{orvl::Trim_Text(run.input_name), run.data_base_path};
  if (m.run_mode == SIMULATION_RUN) return names;
  if (m.multi_streak)
    for (int32_t i = 1; i <= m.n_streaks && static_cast<size_t>(i) <= m.streak_file.size(); ++i)
      names.push_back(orvl::Trim_Text(m.streak_file[static_cast<size_t>(i - 1)]));
  else
    names.push_back(orvl::Trim_Text(m.pattern_file));
  if (m.bgr_interp) names.push_back(orvl::Trim_Text(m.bgr_file));
  for (int32_t i = 1; i <= std::min(m.n_bgr_patt, Max_Bgr_Patterns); ++i) {
    names.push_back(orvl::Trim_Text(m.bgr_patt_file(i)));
    names.push_back(orvl::Trim_Text(m.bgr_patt_hkl(i)));
  }
  return names;
}

/// Every file the run writes: its listing, then what its kind of run writes (the simulated
/// pattern, or the fit's profile files and refined model, but for a job of a refined model,
/// which the run rewrites) and the structure files of the sequence.
std::vector<std::string> Run_Outputs(Stravel_Run_Type& run, const std::string& listing) {
  const Stacking_Model_Type& m = run.model;
  std::vector<std::string> names{listing};
  if (m.run_mode == SIMULATION_RUN) {
    if (m.pattern_type == STREAK_PATTERN || m.pattern_type == POWDER_PATTERN) names.push_back(Output_Name_For(run, ".dat"));
    if (m.pattern_type == SADP_PATTERN)
      names.push_back(Sadp_File_Name(m.replace_files, run.output_root, orvl::Trim_Text(run.input_name)));
  } else if (m.run_mode == LMA_RUN) {
    const Refined_Files_Type refined = Refined_File_Names(run);
    names.insert(names.end(), refined.Profiles.begin(), refined.Profiles.end());
    // A job of a refined model (x_new.svl) is refined again in its own file, as a control
    // file is: that file is no input the run must keep.
    if (std::filesystem::path(refined.Model).lexically_normal() !=
        std::filesystem::path(orvl::Trim_Text(run.input_name)).lexically_normal())
      names.push_back(refined.Model);
  }
  if (m.vtl_seq)
    for (const char* extension : {".vtl", "_svl.cif", "_svl.vesta"}) names.push_back(Output_Name_For(run, extension));
  return names;
}

/// The measured pattern, its background and the background patterns.
void Read_Measured_Data(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  Say(run, " => Reading Pattern file=" + orvl::Trim_Text(m.pattern_file));
  if (m.multi_streak) {
    JOIN_STREAK_PATTERNS(run);
  } else {
    run.pattern = orvl::Diffraction_Pattern_Type();
    orvl::Read_Pattern_File(orvl::Trim_Text(m.pattern_file), run.pattern, orvl::Trim_Text(m.pattern_format));
    if (orvl::Patterns_Error()) Say(run, orvl::Trim_Text(orvl::Patterns_Error_Text()));
    // A fit needs measured points: a pattern that could not be read ends the run here.
    if (orvl::Patterns_Error() || run.pattern.npts < 2)
      throw Stravel_Stop(" => ERROR: no measured pattern could be read from " + orvl::Trim_Text(m.pattern_file));
    orvl::Diffraction_Pattern_Type& p = run.pattern;
    p.ycalc.assign(static_cast<size_t>(p.npts), 0.0f);
    if (p.bgr.size() != static_cast<size_t>(p.npts)) p.bgr.assign(static_cast<size_t>(p.npts), 0.0f);
    if (p.sigma.size() != static_cast<size_t>(p.npts)) p.sigma.assign(static_cast<size_t>(p.npts), 1.0f);
    if (m.th2_min <= 1e-7 && m.th2_max <= 1e-7 && m.d_theta <= 1e-7) {
      const double pi = run.engine.PI;
      m.th2_min_deg = p.x.front();
      m.th2_max_deg = p.x.back();
      m.th2_step_deg = p.step;
      if (!(p.step > 0.0f)) throw Stravel_Stop(" => ERROR: the measured pattern has no constant step");
      m.n_points = static_cast<int32_t>(std::llround((m.th2_max_deg - m.th2_min_deg) / m.th2_step_deg + 1.0));
      if (m.n_points > Max_Spectrum)
        throw Stravel_Stop(" => ERROR: the measured pattern " + orvl::Trim_Text(m.pattern_file) +
                           " holds more than 200001 points");
      m.th2_min = m.th2_min_deg * pi / 180.0;
      m.th2_max = m.th2_max_deg * pi / 180.0;
      m.d_theta = 0.5 * m.th2_step_deg * pi / 180.0;
    }
  }
  if (m.bgr_interp) {
    Say(run, " => Reading Background file=" + orvl::Trim_Text(m.bgr_file));
    orvl::READ_BACKGROUND_FILE(orvl::Trim_Text(m.bgr_file), m.bgr_mode, run.pattern);
    if (orvl::Patterns_Error()) Say(run, orvl::Trim_Text(orvl::Patterns_Error_Text()));
  }
  if (m.n_bgr_patt >= 1) {
    m.bgr_patt_points = run.pattern.npts;
    m.bgr_patt_y.assign(static_cast<size_t>(run.pattern.npts) * static_cast<size_t>(m.n_bgr_patt), 0.0f);
    READ_BACKGROUND_PATTERNS(run);
  }
}

/// The engine's set-up of the model; false after a step that failed.
bool Set_Up_Engine(Stravel_Run_Type& run) {
  Layer_Engine_State& e = run.engine;
  const std::string input = orvl::Trim_Text(run.input_name);
  if (!GET_G(e)) return false;
  if (e.explicit_stacking && !GETLAY(e)) return false;
  RECIP_CONSTANTS(e);
  INIT_LAYER_TABLE(e);
  // The symmetry is found from intensities of the set-up model; until then the wedge is
  // the whole circle.
  const int32_t given = e.symmetry_code;
  if (given == -1) e.symmetry_code = 1;
  bool ok = true;
  OPTIMZ(e, ok);
  std::ostringstream echo;
  bool echo_ok = true;
  WRITE_INPUT_ECHO(e, input, echo, echo_ok);
  Listing_Text(run, echo.str());
  CHK_ATOM_OVERLAP(e);
  SCALE_LAYER_ATOMS(e);
  if (!ok) return false;
  if (given == -1) {
    e.symmetry_code = -1;
    const int32_t found = GET_SYM(e, ok);
    if (!ok) return false;
    e.symmetry_code = found;
    run.model.laue_symmetry = found;
    Say(run, " => Diffraction point symmetry is " + e.point_group);
    if (found != 1)
      Say(run, orvl::Fortran_Write("(a,i6)", "    to within a tolerance of one part in ",
                                   static_cast<int32_t>(std::llround(1.0 / e.symmetry_tolerance))));
  } else {
    CHK_SYM(e, ok);
    if (!ok) return false;
  }
  // The wedge of the symmetry now known.
  if (e.symmetry_code != 1) OPTIMZ(e, ok);
  return ok;
}

void Simulate(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  Layer_Engine_State& e = run.engine;
  const std::string input = orvl::Trim_Text(run.input_name);
  Say(run, " => Start simulation");
  if (m.pattern_type == STREAK_PATTERN) {
    Say(run, " => Calculating intensity along a streak");
    bool ok = true;
    CALC_STREAK_PROFILE(e, input, run.output_name, ok);
    run.success = ok;
    run.output_intensity.assign(static_cast<size_t>(m.n_points), 0.0f);
    for (int32_t i = 1; i <= m.n_points; ++i) {
      float& v = run.output_intensity[static_cast<size_t>(i - 1)];
      if (m.logarithm) {
        const double s = m.unbroaden ? e.spectrum(i) : e.broadened_spectrum(i);
        v = s < 1e-7 ? 13.0f : static_cast<float>(std::log10(s) + 20.0);
      } else {
        v = static_cast<float>(1.0e5 * e.broadened_spectrum(i));
      }
    }
    run.output_name = Output_Name_For(run, ".dat");
    if (m.replace_files) run.success = true;
    Say(run, " => Writing the STREAK calculated pattern file: " + run.output_name);
    Write_Pattern_File(run, [&](std::ostream& out) { Write_Streak_Dat_File(run, out); });
  } else if (m.pattern_type == POWDER_PATTERN) {
    Say(run, " => Calculating powder diffraction pattern");
    bool ok = true;
    Set_Engine_Powder_Range(m, e);
    GOSPEC(e, input, run.output_name, ok);
    if (!ok) {
      run.success = false;
      return;
    }
    // The spectrum holds as many bins as the engine's range gives (fewer only when the
    // engine had to widen its step).
    m.n_points = std::min(m.n_points, Powder_Bins(e));
    run.output_intensity.assign(static_cast<size_t>(m.n_points), 0.0f);
    for (int32_t i = 1; i <= m.n_points; ++i) {
      const double mean = m.Bckg_Level + m.Scale_Factor * e.broadened_spectrum(i);
      run.output_intensity[static_cast<size_t>(i - 1)] =
          mean > 0.0 ? static_cast<float>(orvl::Random_Poisson(static_cast<float>(mean))) : 0.0f;
    }
    run.output_name = Output_Name_For(run, ".dat");
    Say(run, " => Writing the calculated Powder Pattern file: " + run.output_name);
    Write_Pattern_File(run, [&](std::ostream& out) { Write_Powder_Dat_File(run, out); });
    run.success = true;
  } else if (m.pattern_type == SADP_PATTERN) {
    bool ok = true;
    std::string name = run.output_name;
    WRITE_SADP_FILE(e, input, name, ok);
    run.success = ok;
  } else {
    Say(run, " => Unknown function type.");
  }
}

/// Phase percentages and the structure files of the sequence.
void Close_Outputs(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  if (m.n_bgr_patt >= 1) {
    Say_Both(run, orvl::Fortran_Write("(a,f8.3,a)", " => Percentage area of Main Phase: ",
                                      m.refinement.phase_percent[15], " %"));
    for (int32_t i = 1; i <= m.n_bgr_patt; ++i)
      Say_Both(run, orvl::Fortran_Write("(a,i2,a,f8.3,a)", "        \"       \"    of Phase #", i, ": ",
                                        m.refinement.phase_percent[static_cast<size_t>(i - 1)], " %"));
  }
  if (m.vtl_seq) {
    run.output_name = Output_Name_For(run, ".vtl");
    Say(run, " => Writing VTL and VESTA files of code: " + orvl::Trim_Text(run.base_name));
    if (!Write_Output_File(run, 28, run.output_name, [&] { WRITE_SEQUENCE_VTL(run, 28); })) run.success = false;
  }
}

}  // namespace

std::string Base_Name_Of(const std::string& input_name) {
  // The file name without its folder is cut, so that a folder such as "./" or "../"
  // keeps its dots; a name without an extension is its own base.
  const std::filesystem::path path(orvl::Trim_Text(input_name));
  std::string file = path.filename().string();
  const size_t n = file.find("_new");
  const size_t dot = file.find('.');
  if (n != std::string::npos) file = file.substr(0, n);
  else if (dot != std::string::npos) file = file.substr(0, dot);
  return (path.parent_path() / file).string();
}

std::string Svl_Failure_Line(const Stravel_Run_Type& run) {
  const Stacking_Model_Type& m = run.model;
  std::string where;
  if (m.svl_line_read > 0) where = " (line " + std::to_string(m.svl_line_read) + ")";
  return " => ERROR in " + orvl::Trim_Text(run.input_name) + where + ": " + orvl::Trim_Text(m.Err_Svl_Mess);
}

bool Job_Lines_Readable(const std::string& name) {
  std::vector<std::string> lines;
  std::error_code ec;
  return std::filesystem::is_regular_file(orvl::Trim_Text(name), ec) && orvl::Read_Text_File(orvl::Trim_Text(name), lines);
}

bool Job_Asks_To_Replace_Files(const std::string& name) {
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(orvl::Trim_Text(name), lines)) return false;
  for (const std::string& l : lines) {
    std::istringstream words(l);
    std::string first;
    if (words >> first && orvl::Upper_Case(first) == "REPLACE_FILES") return true;
  }
  return false;
}

std::string Svl_Input_Name(const std::string& name) {
  // A job named without its extension, as for the other programs of the suite.
  std::error_code ec;
  const std::string with_extension = name + ".svl";
  if (!std::filesystem::is_regular_file(name, ec) && std::filesystem::path(name).extension() != ".svl" &&
      std::filesystem::is_regular_file(with_extension, ec))
    return with_extension;
  return name;
}

std::string Output_Name_For(Stravel_Run_Type& run, const std::string& extension) {
  if (run.model.replace_files) {
    std::string name;
    bool ok = true;
    MAKE_OUTPUT_NAME(run.base_name, name, extension, ok, true);
    return orvl::Trim_Text(name);
  }
  return orvl::Trim_Text(run.output_root) + extension;
}

int32_t Powder_Bins(const Layer_Engine_State& e) {
  if (!(e.d_theta > 0.0)) return 0;
  const double n = (0.5 * e.th2_max - 0.5 * e.th2_min) / e.d_theta + 1.0;
  return static_cast<int32_t>(std::min<double>(n, Max_Spectrum));
}

void Set_Engine_Powder_Range(const Stacking_Model_Type& m, Layer_Engine_State& e) {
  e.th2_min = m.th2_min;
  e.th2_max = m.th2_max + 1.0e-9;
  e.d_theta = m.d_theta;
  e.n_points = m.n_points;
}

void COPY_NEW_SVL_OVER_OLD(const std::string& base_name) {
  const std::string base = orvl::Trim_Text(base_name);
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(base + "_new.svl", lines)) throw Stravel_Stop(" => ERROR: " + orvl::Fortran_Io_Message());
  Open_Replacing(27, base + ".svl");
  for (const std::string& l : lines) orvl::Write_Record(27, l.substr(0, std::min<size_t>(l.size(), 256)));
  if (orvl::Close_Unit(27) != orvl::Iostat_OK) throw Stravel_Stop(" => ERROR: " + orvl::Fortran_Io_Message());
}

void Write_Powder_Dat_File(Stravel_Run_Type& run, std::ostream& out) {
  const Stacking_Model_Type& m = run.model;
  out << orvl::List_Write("!", run.output_name) << '\n';
  out << orvl::Fortran_Write("(3f12.4)", m.th2_min_deg, m.th2_step_deg, m.th2_max_deg) << '\n';
  if (!run.output_intensity.empty()) out << orvl::Fortran_Write("(8f14.2)", run.output_intensity) << '\n';
}

void Write_Streak_Dat_File(Stravel_Run_Type& run, std::ostream& out) {
  const Stacking_Model_Type& m = run.model;
  const int32_t h = m.h_streak.empty() ? 0 : m.h_streak[0], k = m.k_streak.empty() ? 0 : m.k_streak[0];
  out << orvl::Fortran_Write("(a,i3,a,i3,a,a)", "! Title:  Streak: (", h, ",", k, " )  ", orvl::Trim_Text(m.svl_title))
      << '\n';
  out << "! Legend_X  Reciprocal Lattice Units (r.l.u.)\n";
  out << "! Legend_Y  Log(Intensity) (arb. units)\n";
  out << "! Scattering variable: r.l.u.\n";
  out << orvl::Fortran_Write("(a,a,a,i4,a,i4)", "! ", orvl::Trim_Text(run.output_name), "     h = ", h, "  k = ", k)
      << '\n';
  out << orvl::Fortran_Write("(3f10.4)", m.l0_streak.empty() ? 0.0f : m.l0_streak[0],
                             m.dl_streak.empty() ? 0.0 : m.dl_streak[0], m.l1_streak.empty() ? 0.0f : m.l1_streak[0])
      << '\n';
  if (!run.output_intensity.empty()) out << orvl::Fortran_Write("(8f16.5)", run.output_intensity) << '\n';
}

int Run_Stravel(Stravel_Run_Type& run, const std::vector<std::string>& arguments) {
  Stacking_Model_Type& m = run.model;
  Layer_Engine_State& e = run.engine;
  e.console = run.console;
  e.console_input = run.console_input;
  const char* kestrane = std::getenv("KESTRANE");
  run.data_base_path = Scattering_File_Path(kestrane != nullptr ? kestrane : "");
  run.arguments.clear();
  // Names are kept whole: a name cut to a fixed field would open another file.
  run.arguments = arguments;
  run.argument_given = !run.arguments.empty();
  if (run.argument_given) run.input_name = run.arguments[0];
  // A name with a blank at either end would be read as another job's without it.
  if (run.argument_given)
    if (const std::string refusal = orvl::Given_Name_Refusal(run.input_name, "The input file name", "stravel", 1);
        !refusal.empty())
      throw Stravel_Stop(" => " + refusal);
  WRITE_PROGRAM_HEADER(*run.console);

  if (run.argument_given && Is_Cif_Name(run.input_name)) {
    Convert_Cif(run);
    orvl::Mark_Run_Complete();
    run.finish_prompt();
    return 0;
  }
  if (!run.argument_given) {
    *run.console << " => Enter the complete name of the structure input file: " << std::flush;
    std::string line;
    if (!orvl::Get_Answer_Line(*run.console_input, line)) throw Stravel_Stop(" => No input file was given");
    run.input_name = orvl::Trim_Text(orvl::Adjust_Left(line));
  }

  run.input_name = Svl_Input_Name(run.input_name);
  run.cpu_start = Cpu_Seconds();
  orvl::Input_File_Stream data_base(run.data_base_path);
  // A data base that is there but could not be read is named with the reason.
  if (!data_base && orvl::Input_File_Problem(run.data_base_path).empty())
    throw Stravel_Stop(" => ERROR: the scattering-factor data base: " + data_base.Fault());
  if (!data_base)
    throw Stravel_Stop(" => ERROR: the scattering-factor data base " + run.data_base_path + " cannot be opened (" +
                       orvl::Database_Lookup_Note(run.data_base_path) + ")");
  e.scattering_file_path = run.data_base_path;
  run.base_name = Base_Name_Of(run.input_name);

  bool read_ok = true;
  READ_SVL_FILE(m, orvl::Trim_Text(run.input_name), read_ok);
  const std::string failure = m.Err_Svl ? Svl_Failure_Line(run) : std::string();
  // A job that cannot be read at all leaves no listing behind; one whose reading failed
  // names its listing as the job asks, so that failed runs do not pile up numbered listings
  // next to the one a good run replaces.
  if (m.Err_Svl && !Job_Lines_Readable(run.input_name)) throw Stravel_Stop(failure);
  if (m.Err_Svl && !m.replace_files) m.replace_files = Job_Asks_To_Replace_Files(run.input_name);

  bool ok = true;
  std::string listing;
  if (m.replace_files) {
    MAKE_OUTPUT_NAME(run.base_name, listing, ".out", ok, true);
    run.output_root = run.base_name;
  } else {
    MAKE_OUTPUT_NAME(run.base_name, listing, ".out", ok);
    if (!ok) throw Stravel_Stop(" => ERROR: no free numbered name is left for the listing of " + run.base_name);
    listing = orvl::Trim_Text(listing);
    run.output_root = listing.substr(0, listing.size() - 4);
  }
  listing = orvl::Trim_Text(listing);
  // Each file the run will write is looked at before the listing replaces the last one,
  // before any work: one that cannot take an output (a FIFO no program reads, a folder) or
  // that is a file the run reads stops the run at once, with no file of the last run
  // replaced. The FIFOs among them are held for this run alone.
  orvl::Output_Holds_Type holds;
  if (!m.Err_Svl) {
    if (std::string refused; !orvl::Check_Output_Files(Run_Outputs(run, listing), Run_Inputs(run), holds, refused))
      throw Stravel_Stop(" => " + refused);
  }
  Open_Replacing(Listing_Unit, listing);
  // Followed while the run goes (in place from the first of its text on the disk), so that a
  // run killed later leaves what it had written; with nothing written yet it cannot fail.
  (void)orvl::Follow_Unit(Listing_Unit);
  run.listing_name = listing;
  e.front.file_stem = run.output_root;
  {
    std::ostringstream banner;
    WRITE_PROGRAM_HEADER(banner);
    Listing_Text(run, banner.str());
  }

  if (m.Err_Svl) {
    Listing(run, failure);
    throw Stravel_Stop(failure);
  }
  Say(run, " => Structure input file read in");
  COPY_MODEL_TO_ENGINE(m, e);

  bool reached_outputs = false;
  run.success = read_ok;
  if (read_ok) {
    // Bad scattering data end the run: no later step may hide the failure.
    run.success = READ_SCATT_FILE(e, data_base);
    Classify_Refined_Groups(m);
  }
  if (run.success && m.run_mode != SIMULATION_RUN) {
    Read_Measured_Data(run);
    COPY_MODEL_TO_ENGINE(m, e);
  }
  if (run.success) run.success = Set_Up_Engine(run);
  if (run.success) {
    if (m.run_mode == SIMULATION_RUN) {
      Simulate(run);
    } else if (m.run_mode == LMA_RUN) {
      Run_Refinement(run);
    } else {
      Say(run, " => Problems reading mode ");
    }
    Close_Outputs(run);
    reached_outputs = true;
  }

  const bool normal = run.success && reached_outputs;
  Say(run, normal ? " => STRAVEL ended normally...." : " => STRAVEL was terminated abnormally!");
  const double used = Cpu_Seconds() - run.cpu_start;
  const auto minutes = static_cast<int32_t>(used / 60.0);
  const double seconds = (used / 60.0 - minutes) * 60.0;
  Say_Both(run, orvl::Fortran_Write("(a,i4,a,f8.4,a)", " => Total CPU-time: ", minutes, " minutes and ", seconds,
                                    " seconds"));
  run.listing_name.clear();
  const bool listed = orvl::Close_Unit(Listing_Unit) == orvl::Iostat_OK;
  if (!listed) Say(run, " => ERROR: " + orvl::Fortran_Io_Message());
  // Every result is written: an interrupt at the closing prompt does not make the run a failure.
  if (normal && listed) orvl::Mark_Run_Complete();
  run.finish_prompt();
  return normal && listed ? 0 : 1;
}

}  // namespace stravel
