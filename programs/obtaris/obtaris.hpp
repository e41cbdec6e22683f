// obtaris.hpp
// obtaris retrieves the raw data files (numors) of the institute's diffractometers from a
// data folder, lists their headers, adds and normalises them into diffraction patterns and
// writes detector images and reciprocal-space volumes. Everything one run keeps lives in one
// Obtaris_Run_Type record, created by the driver and passed by reference to every stage.
//
// - The run settings of one instruction (Run_Settings_Type): part of them is reset before each
//   instruction is parsed (Reset_Instruction_Settings), the rest carries over from one
//   instruction of an instruction file to the next.
// - The program ends only through Finish_Program, which prompts, waits for one console line and
//   throws Obtaris_End to the top of Run_Obtaris; main returns its exit status.
#pragma once
#include <array>
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/text/input_file_stream.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/instrument/instrument.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/patterns/diffraction_patterns.hpp"

namespace obtaris {

inline constexpr int32_t Max_Numor_Blocks = 5;
inline constexpr int32_t Max_Excluded_Detectors = 128;  // detector numbers 1 to 128
inline constexpr int32_t Max_Excluded_Cells = 6400;     // cell numbers 1 to 6400
inline constexpr std::size_t Instrm_Name_Length = 12;   // the instrument-data module's name field
inline constexpr std::size_t Archiver_Command_Length = 80;
inline constexpr int32_t Cadro_Tubes = 128;
inline constexpr int32_t Cadro_Cells = 128;

inline constexpr const char* Default_Archiver_Command = "7z e -y";
inline constexpr const char* Log_File_Name = "obtaris.log";
inline constexpr const char* Finish_Prompt = " => Press <enter> to finish ";

/// The end of the program: Finish_Program throws it after the prompt; Run_Obtaris returns
/// its status (0 after a run without errors, 1 after any error).
using Obtaris_End = orvl::Program_Stop;

/// The settings of one instruction, in the order of their table. Texts are ordinary strings,
/// cut to their field widths where they are stored. Tables indexed by a detector or cell
/// number are 0-based: use Detector_Index / Cell_Index.
struct Run_Settings_Type {
  // Reset before each parse.
  std::string instrm_name;        // up to Instrm_Name_Length characters, as typed
  bool powder_instrm = true;
  int32_t n_blocks = 0;
  std::array<int32_t, Max_Numor_Blocks> numor_first{};
  std::array<int32_t, Max_Numor_Blocks> numor_last{};
  int32_t numor_step = 1;
  bool skip_multiples = false;
  int32_t skip_step = 0;
  std::string data_dir;           // ends with the folder separator once set
  std::string calib_file;
  std::string file_code;          // as given, whole: the outputs are named after it
  bool info_only = false;
  bool add_numors = false;
  float add_dT = 0.0f;
  int32_t out_format = 1;
  bool out_format_given = false;
  int32_t year = 0;
  int32_t cycle = 0;
  bool year_cycle_ok = false;
  float norm_value = -1.0f;       // -1: no normalisation
  bool label_temperature = false;
  int32_t detector_scan = 0;      // 0: none
  bool version_flag = false;

  // Kept from one instruction to the next.
  float norm_signed = 0.0f;
  float zero_shift = 0.0f;
  int32_t add_block_size = 0;
  float tth_min = 0.0f;
  float tth_max = 0.0f;
  bool tth_min_given = false;
  bool tth_max_given = false;
  bool calib_angles = false;
  bool permute_alphas = false;
  float cell_percent = 100.0f;
  std::string ub_file;            // as given, whole
  orvl::Matrix_3<float> ub_matrix{};
  float ub_wavelength = 0.0f;
  bool ub_from_file = false;
  bool wave_from_file = false;
  std::vector<bool> excluded_detector = std::vector<bool>(Max_Excluded_Detectors, false);
  std::vector<bool> excluded_cell = std::vector<bool>(Max_Excluded_Cells, false);
};

/// Index into excluded_detector of detector number d (1 to 128).
inline std::size_t Detector_Index(int32_t d) { return static_cast<std::size_t>(d - 1); }
/// Index into excluded_cell of cell number c (1 to 6400).
inline std::size_t Cell_Index(int32_t c) { return static_cast<std::size_t>(c - 1); }

/// State of the reciprocal-volume stage of the single-crystal instruments (single precision).
struct Hkl_Volume_State_Type {
  std::array<float, 6> direct_cell{};      // a, b, c, alpha, beta, gamma
  std::array<float, 6> reciprocal_cell{};  // a*, b*, c*, alpha*, beta*, gamma*
  std::array<float, 3> hkl_low{};
  std::array<float, 3> hkl_high{};
  std::array<float, 3> hmin{};
  std::array<float, 3> hmax{};
  std::array<int32_t, 3> divisions{};      // nh, nk, nl
  std::array<float, 3> step{};
};

/// Everything a run of obtaris keeps.
struct Obtaris_Run_Type {
  Run_Settings_Type Run_Settings;

  // Command line and instruction file.
  std::string Command_Line;
  std::string Instruction_Line;
  std::string instruction_file;
  int32_t processed_lines = 0;
  int32_t Instruction_File_Line = 0;   // physical lines read from the instruction file
  int32_t Instruction_First_Line = 0;  // the line the instruction read last begins at
  bool First_Instruction = true;
  bool Instruction_File_Mode = false;
  orvl::Input_File_Stream Instructions;

  // Screen, console and log. Screen and Console are the standard streams unless a test
  // gives others; the log "obtaris.log" is opened once, in the working folder.
  std::ostream* Screen = nullptr;
  std::istream* Console = nullptr;
  std::unique_ptr<orvl::Rewritten_File> Log;  // open while Log_Open
  bool Log_Open = false;
  int32_t Error_Count = 0;   // error messages shown; any makes the exit status non-zero

  // Processor time at program start and at the start of the current instruction.
  float Cpu_Start = 0.0f;
  float Cpu_Instruction = 0.0f;

  // Numor retrieval.
  std::string Archiver_Command = Default_Archiver_Command;
  std::vector<orvl::Powder_Numor_Type> Powder_Numors;
  std::vector<orvl::SXTAL_Numor_Type> SXTAL_Numors;
  int32_t N_Numors = 0;                 // N: numors read, records 1 to N
  std::vector<bool> Numor_Status;       // record holds a copy extracted from ".Z"
  std::vector<std::string> Numor_Files; // the files of the instruction's numors read in place
  bool data_in_working_folder = false;

  // Header information file of -inf.
  std::unique_ptr<orvl::Rewritten_File> Info_File;  // open while Info_File_Open
  bool Info_File_Open = false;
  int32_t Walk_First = 0;
  int32_t Walk_Last = 0;

  // Grouping, adding and output files.
  std::vector<int32_t> numor_group;     // N entries, 0 = no output file
  std::vector<bool> active_in_group;    // N entries
  std::vector<float> group_temperature; // N entries
  int32_t N_Groups = 0;                 // G
  std::string Output_Name;
  std::string Previous_Name;
  std::unique_ptr<orvl::Rewritten_File> Buffer_File;  // open while Buffer_File_Open
  bool Buffer_File_Open = false;
  orvl::Diffraction_Pattern_Type Pattern;
  orvl::Detector_Calibration_Type Calibration;
  bool Calibration_Read = false;

  // High-resolution powder image: efficiency (1.0) and cell mask (true) per cell and tube,
  // [cell - 1][tube - 1], and the cosines of the cells' vertical angles.
  std::vector<std::vector<float>> Cadro_Efficiency =
      std::vector<std::vector<float>>(Cadro_Cells, std::vector<float>(Cadro_Tubes, 1.0f));
  std::vector<std::vector<bool>> Cadro_Mask =
      std::vector<std::vector<bool>>(Cadro_Cells, std::vector<bool>(Cadro_Tubes, true));
  std::array<float, Cadro_Cells> Cadro_Cos_Gamma{};

  // Reciprocal-volume stage.
  Hkl_Volume_State_Type Hkl_Volume;
};

// ---------------------------------------------------------------------------------------------
// Driver, messages and the end of the program (driver.cpp)
// ---------------------------------------------------------------------------------------------
/// The whole program from its arguments (without the program's name); returns the exit status.
int Run_Obtaris(Obtaris_Run_Type& run, const std::vector<std::string>& arguments);
/// Writes an empty line and the prompt, reads one console line (end of input ends the wait)
/// and throws Obtaris_End: status 1 when `failed` or any error was shown, else 0.
[[noreturn]] void Finish_Program(Obtaris_Run_Type& run, bool failed = false);
/// A line on the screen.
void Screen_Line(Obtaris_Run_Type& run, const std::string& text);
/// A line in the log (nothing while the log is not open).
void Log_Line(Obtaris_Run_Type& run, const std::string& text);
/// " => Message Error: " and the trimmed message on the screen; counts the error.
void Error_Message(Obtaris_Run_Type& run, const std::string& message);
/// The same line for a warning: the run goes on and the exit status is not changed.
void Warning_Message(Obtaris_Run_Type& run, const std::string& message);
/// Processor time of the process in seconds.
float Cpu_Seconds();

// ---------------------------------------------------------------------------------------------
// Command line and instruction file (command_line.cpp), usage text (usage.cpp)
// ---------------------------------------------------------------------------------------------
/// The command line of the arguments: joined with blanks; a value holding a blank or a "-"
/// (an argument not starting with "-") is put in double quotes, as it was typed.
std::string Join_Arguments(const std::vector<std::string>& arguments);
/// The settings before each parse: the per-instruction fields get their defaults.
void Reset_Instruction_Settings(Run_Settings_Type& settings);
/// Parses one complete command line into run.Run_Settings; error 0 accepted, 1 rejected.
void Process_Command_Line(Obtaris_Run_Type& run, const std::string& line, int32_t& error);
/// A folder or file typed with either separator, in the platform's form.
std::string Platform_Path(std::string path);
/// Reads the next instruction of the instruction file into run.Command_Line (blank at the end
/// of the list).
void Read_Instruction(Obtaris_Run_Type& run);
/// The 71 lines of the usage text.
const std::vector<std::string>& Usage_Lines();
void Write_Usage(Obtaris_Run_Type& run);
/// The reader key of the instrument-data module for an instrument name (blank for none).
std::string Reader_Key(const std::string& instrm_name);

// ---------------------------------------------------------------------------------------------
// Numor location, extraction and reading (numors.cpp), header information file (info_file.cpp)
// ---------------------------------------------------------------------------------------------
/// Sets the archiver command (trimmed, at most 80 characters); none given: "7z e -y".
void Set_Archiver_Command(Obtaris_Run_Type& run, std::optional<std::string> command = std::nullopt);
/// Walks the numors of the instruction, extracting and reading them into records 1 to N.
void Read_Instruction_Numors(Obtaris_Run_Type& run);
/// The six-character name of a numor: its number with leading zeros.
std::string Numor_Name(int32_t numor);
/// The header information file of -inf: "info_data_<instrument>.inf".
std::string Info_File_Name(const Run_Settings_Type& s);
void Open_Info_File(Obtaris_Run_Type& run);
void Write_Info_Header(Obtaris_Run_Type& run);
/// The line of one numor read into record `record` (1 to N), short when the read failed.
void Write_Info_Numor_Line(Obtaris_Run_Type& run, int32_t record, bool read_failed);
void Close_Info_File(Obtaris_Run_Type& run);
/// " => Message Error: " and the message in the information file (nothing when it is closed).
void Info_Error_Line(Obtaris_Run_Type& run, const std::string& message);

// ---------------------------------------------------------------------------------------------
// Grouping, adding and output files; reciprocal volume; high-resolution image and its vertical
// integration. Their bodies live in the output stages' own sources.
// ---------------------------------------------------------------------------------------------
/// Assigns the N numors read to output groups (numor_group, N_Groups) and writes the log lines.
void Group_Numors(Obtaris_Run_Type& run);
/// The buffer file (more than five groups) and, group by group, the summation and the pattern
/// file, or the hand-over of all numors to the single-crystal stage.
void Write_Group_Files(Obtaris_Run_Type& run);
/// Maps every pixel of every frame of the numors into an hkl grid and writes the volume file.
void Construct_HKL_Volume(Obtaris_Run_Type& run, std::vector<orvl::SXTAL_Numor_Type>& numors, int32_t n);
/// The image of the active numors on a common two-theta grid ("cadro.bin") and its vertical
/// integration into `pattern`; errors through the instrument-data module's error state.
void Cadro_Vertical_Integration(Obtaris_Run_Type& run, const std::vector<orvl::Powder_Numor_Type>& numors,
                                int32_t n, const std::vector<bool>& active,
                                const std::vector<bool>& excluded_detector, orvl::Diffraction_Pattern_Type& pattern,
                                std::optional<float> norm = std::nullopt, std::optional<float> percent = std::nullopt,
                                const orvl::Detector_Calibration_Type* calibration = nullptr);

}  // namespace obtaris
