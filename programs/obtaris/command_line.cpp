// command_line.cpp
// The command line of obtaris: the line made of the process's arguments, the instructions of an
// instruction file (-fil), and the parse of one instruction into the run settings, switch by
// switch.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/byte_order_mark.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/system_utilities.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/obtaris/obtaris.hpp"
#include "library/text/text_lines.hpp"

namespace obtaris {
namespace {

constexpr int32_t Max_Split_Positions = 50;
constexpr std::size_t Switch_Length = 10;
constexpr int32_t Max_Numor_Number = 999999;  // the numor name has six digits

/// The numbers GETNUM reads from a text.
struct Numbers {
  std::vector<float> real;
  std::vector<int32_t> integer;
  int32_t count = 0;
};

Numbers Read_Numbers(const std::string& text) {
  Numbers n;
  orvl::GETNUM(text, n.real, n.integer, n.count);
  return n;
}

bool Is_Number_Piece(const std::string& piece) { return Read_Numbers(piece).count >= 1; }

/// The text without a double quote as its first character and one as its last non-blank
/// character, left-adjusted and trimmed.
std::string Unquote(const std::string& value) {
  std::string v = orvl::Strip_Text(value);
  if (!v.empty() && v.front() == '"') v.erase(0, 1);
  if (!v.empty() && v.back() == '"') v.pop_back();
  return orvl::Strip_Text(v);
}

bool File_Exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

/// One piece of the line: the switch and its value, and the piece as the line held it.
struct Piece {
  std::string text;
  std::string key;
  std::string value;
  std::size_t end = 0;  // position in the line after the piece
};

/// The pieces of the line, split at every "-" outside double quotes. A piece that is a number
/// follows the switch before it as part of that switch's value ("-zer -0.5"), except after
/// -num, whose skip step is such a piece ("-num 100 200 -3").
bool Split_Pieces(Obtaris_Run_Type& run, const std::string& line, std::vector<Piece>& pieces) {
  std::vector<int32_t> positions;
  int32_t count = 0;
  orvl::Get_Char_Positions(line, '-', positions, count);
  if (count == 0) {
    Error_Message(run, "Not valid arguments on the command line");
    return false;
  }
  if (count > Max_Split_Positions) {
    Error_Message(run, "Too many arguments on the command line: at most 50 \"-\" may stand outside double quotes");
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    const std::size_t start = static_cast<std::size_t>(positions[static_cast<std::size_t>(i)] - 1);
    const std::size_t stop =
        i + 1 < count ? static_cast<std::size_t>(positions[static_cast<std::size_t>(i) + 1] - 1) : line.size();
    const std::string text = orvl::Strip_Text(std::string_view(line).substr(start, stop - start));
    const bool number = Is_Number_Piece(text);
    if (number && !pieces.empty() && pieces.back().key != "-num") {
      Piece& previous = pieces.back();
      previous.value = orvl::Strip_Text(previous.value + " " + text);
      previous.text = orvl::Strip_Text(previous.text + " " + text);
      previous.end = stop;
      continue;
    }
    Piece p;
    p.text = text;
    p.end = stop;
    if (!number) {
      std::string rest = text;
      std::string word;
      int32_t remaining = 0;
      orvl::Cut_First_Word(rest, remaining, word);
      p.key = orvl::Lower_Case(orvl::Trim_Text(word.substr(0, std::min(word.size(), Switch_Length))));
      p.value = orvl::Strip_Text(rest);
    }
    pieces.push_back(std::move(p));
  }
  return true;
}

bool Is_One_Of(const std::string& upper, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return upper == n; });
}

bool Set_Instrument(Run_Settings_Type& s, const std::string& value) {
  if (value.empty()) return false;
  s.instrm_name = orvl::Trim_Text(value.substr(0, std::min(value.size(), Instrm_Name_Length)));
  const std::string upper = orvl::Upper_Case(s.instrm_name);
  if (Is_One_Of(upper, {"ABREL", "BELSK", "CADRO", "ESKOR", "DOVEX"})) s.powder_instrm = true;
  if (Is_One_Of(upper, {"FENLO", "GAVRO", "ISTREL"})) s.powder_instrm = false;
  return true;
}

bool Numors_Valid(const Run_Settings_Type& s) {
  for (int32_t k = 0; k < s.n_blocks; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (s.numor_first[i] < 1 || s.numor_last[i] < 1 || s.numor_last[i] > Max_Numor_Number) return false;
  }
  return true;
}

bool Set_Numors(Obtaris_Run_Type& run, const Piece& piece, const std::string& line) {
  Run_Settings_Type& s = run.Run_Settings;
  const Numbers n = Read_Numbers(piece.value);
  // A word that is not a number ("-num 1001 nan") would end the list there without a word.
  if (orvl::Text_Error()) {
    Error_Message(run, "Numors numbers are not valid: " + orvl::Strip_Text(piece.value));
    return false;
  }
  const auto pair = [&](int32_t block, int32_t a, int32_t b) {
    s.numor_first[static_cast<std::size_t>(block)] = std::min(a, b);
    s.numor_last[static_cast<std::size_t>(block)] = std::max(a, b);
  };
  if (n.count == 0) return false;
  if (n.count > 10) return true;  // too many numbers: the switch sets nothing
  if (n.count == 5 || n.count == 7 || n.count == 9) {
    Error_Message(run, "The number of blocks for Numors are wrong!");
    return false;
  }
  if (n.count == 1) {
    s.n_blocks = 1;
    pair(0, n.integer[0], n.integer[0]);
  } else if (n.count == 2) {
    s.n_blocks = 1;
    pair(0, n.integer[0], n.integer[1]);
    // A negative number after the range is the step of the numors to skip.
    std::string rest = piece.end < line.size() ? line.substr(piece.end) : std::string();
    std::string word;
    int32_t remaining = 0;
    orvl::Cut_First_Word(rest, remaining, word);
    const Numbers skip = Read_Numbers(word);
    if (skip.count == 1) {
      s.skip_multiples = true;
      s.skip_step = std::abs(skip.integer[0]);
    }
  } else if (n.count == 3) {
    s.n_blocks = 1;
    pair(0, n.integer[0], n.integer[1]);
    s.numor_step = n.integer[2];
  } else {
    s.n_blocks = n.count / 2;
    for (int32_t k = 0; k < s.n_blocks; ++k) pair(k, n.integer[static_cast<std::size_t>(2 * k)],
                                                  n.integer[static_cast<std::size_t>(2 * k + 1)]);
  }
  if (!Numors_Valid(s)) {
    Error_Message(run, "Numors numbers are not valid!");
    return false;
  }
  // The walk moves by the step: a step below 1 would never reach the last numor.
  if (s.numor_step < 1 || (s.skip_multiples && s.skip_step < 1)) {
    Error_Message(run, "The step between Numors should be a positive number!");
    return false;
  }
  return true;
}

bool Set_Folder(Obtaris_Run_Type& run, const std::string& value) {
  std::string folder = Platform_Path(Unquote(value));
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (!orvl::Directory_Exists(folder)) {
    Error_Message(run, "  The Directory " + folder + "  doesn't exist!");
    return false;
  }
  run.Run_Settings.data_dir = folder;
  orvl::Set_Instrm_Directory(folder);
  return true;
}

/// Three rows of three numbers, each row from a fresh line, then an optional wavelength line.
void Read_Ub_File(Obtaris_Run_Type& run) {
  Run_Settings_Type& s = run.Run_Settings;
  const std::string name = Platform_Path(s.ub_file);
  if (!File_Exists(name)) {
    Warning_Message(run, "  The UB-matrix file does not exist!, Numor UB-matrix will be used ... ");
    return;
  }
  orvl::Input_File_Stream in(name);
  if (!in) {
    // A file that is there but could not be read is no file to do without.
    Error_Message(run, " " + in.Fault());
    Finish_Program(run, true);
  }
  std::string text;
  int32_t line_number = 0;
  const auto next_line = [&]() {
    if (!orvl::Get_Text_Line(in, text)) return false;
    ++line_number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (line_number == 1 && text.starts_with(orvl::Byte_Order_Mark)) text.erase(0, orvl::Byte_Order_Mark.size());
    // A line that holds a NUL byte or a decimal comma is no row of the matrix.
    return orvl::Text_Line_Problem(text).empty();
  };
  orvl::Matrix_3<float> ub{};
  for (std::size_t row = 0; row < 3; ++row) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (!next_line() || orvl::List_Read(text, a, b, c) != orvl::Iostat_OK) {
      Warning_Message(run, "  Error reading the UB-matrix!, Numor UB-matrix will be used ... ");
      Warning_Message(run, "  in file " + name + ", line " + std::to_string(line_number == 0 ? 1 : line_number));
      s.ub_from_file = false;
      return;
    }
    ub[row] = {a, b, c};
  }
  s.ub_matrix = ub;
  float wave = 0.0f;
  if (next_line() && orvl::List_Read(text, wave) == orvl::Iostat_OK) {
    s.ub_wavelength = wave;
    s.wave_from_file = true;
  }
  s.ub_from_file = true;
}

bool Set_Adding(Obtaris_Run_Type& run, const std::string& value) {
  Run_Settings_Type& s = run.Run_Settings;
  if (value.empty()) {
    s.add_numors = true;
    return true;
  }
  const char kind = value.front();
  const Numbers n = Read_Numbers(value.substr(1));
  if (kind == 'T' || kind == 't') {
    if (n.count != 1) {
      Error_Message(run, "The correct format for 'add' is: -add T dT ");
      return false;
    }
    s.add_dT = std::max(0.01f, n.real[0]);
    s.add_numors = true;
    return true;
  }
  if (kind == 'N' || kind == 'n') {
    if (n.count != 1) {
      Error_Message(run, "The correct format for 'add' is: -add N n ");
      return false;
    }
    s.add_block_size = n.integer[0] > 0 ? n.integer[0] : 1;
    s.add_numors = true;
    return true;
  }
  Error_Message(run, "The correct format for 'add' is: -add T dT  or -add N n");
  return false;
}

/// Marks the numbers of the value in `table` (numbers from 1); a number outside the table
/// rejects the line.
bool Mark_Excluded(Obtaris_Run_Type& run, const Numbers& n, std::vector<bool>& table, const char* what) {
  const auto size = static_cast<int32_t>(table.size());
  for (int32_t k = 0; k < n.count; ++k) {
    const int32_t number = n.integer[static_cast<std::size_t>(k)];
    if (number < 1 || number > size) {
      Error_Message(run, std::string("The ") + what + " numbers to be excluded must be 1 to " + std::to_string(size) +
                             ": " + std::to_string(number));
      return false;
    }
  }
  for (int32_t k = 0; k < n.count; ++k) table[static_cast<std::size_t>(n.integer[static_cast<std::size_t>(k)] - 1)] = true;
  return true;
}

/// The one number of a switch that needs exactly one (as a real and as an integer); the
/// message (when any) otherwise.
bool One_Number(Obtaris_Run_Type& run, const std::string& value, float& x, int32_t& i, const char* message = nullptr) {
  const Numbers n = Read_Numbers(value);
  if (n.count != 1) {
    if (message) Error_Message(run, message);
    return false;
  }
  // A value beyond single precision (or NaN) would carry NaN into every written pattern.
  if (!std::isfinite(n.real[0])) {
    Error_Message(run, "The value " + orvl::Trim_Text(value) + " is not a finite number!");
    return false;
  }
  x = n.real[0];
  i = n.integer[0];
  return true;
}

/// The switch of one piece and its value; false rejects the line.
bool Apply_Switch(Obtaris_Run_Type& run, const Piece& p, const std::string& line) {
  Run_Settings_Type& s = run.Run_Settings;
  const std::string& k = p.key;
  const std::string& v = p.value;
  float x = 0.0f;
  int32_t i = 0;
  if (k == "-inf") {
    s.info_only = true;
  } else if (k == "-ins") {
    return Set_Instrument(s, v);
  } else if (k == "-num") {
    return Set_Numors(run, p, line);
  } else if (k == "-dir") {
    return Set_Folder(run, v);
  } else if (k == "-mat") {
    const std::string file = Unquote(v);
    s.ub_file = file.empty() ? std::string("ubfrom.raf") : file;
    Read_Ub_File(run);
  } else if (k == "-ver") {
    s.version_flag = true;
  } else if (k == "-add") {
    return Set_Adding(run, v);
  } else if (k == "-cal") {
    s.calib_file = Platform_Path(Unquote(v));
    if (!File_Exists(s.calib_file)) {
      Error_Message(run, "  The calibration file is not found in " + s.calib_file);
      return false;
    }
  } else if (k == "-zer") {
    if (!One_Number(run, v, x, i)) return false;
    s.zero_shift = x;
  } else if (k == "-ang") {
    s.calib_angles = true;
  } else if (k == "-prm") {
    s.permute_alphas = true;
  } else if (k == "-fmt") {
    if (!One_Number(run, v, x, i, "Code not valid for Output Format!")) return false;
    s.out_format_given = true;
    s.out_format = i;
  } else if (k == "-yc") {
    const Numbers n = Read_Numbers(v);
    if (n.count != 2) return false;
    s.year = n.integer[0];
    s.cycle = n.integer[1];
    s.year_cycle_ok = s.year >= 1973 && s.cycle >= 1 && s.cycle <= 6;
  } else if (k == "-dex") {
    const Numbers n = Read_Numbers(v);
    if (n.count < 2) return false;
    return Mark_Excluded(run, n, s.excluded_detector, "detector");
  } else if (k == "-cex") {
    const Numbers n = Read_Numbers(v);
    if (n.count < 1) return false;
    return Mark_Excluded(run, n, s.excluded_cell, "cell");
  } else if (k == "-cod") {
    if (v.empty()) {
      Error_Message(run, "The Codefile is empty!");
      return false;
    }
    s.file_code = Unquote(v);
  } else if (k == "-nor") {
    if (!One_Number(run, v, x, i, "A value for Monitor normalization should be given!")) return false;
    s.norm_value = x;
    s.norm_signed = x;
  } else if (k == "-tor") {
    if (!One_Number(run, v, x, i, "A value for Time normalization should be given!")) return false;
    s.norm_value = x;
    s.norm_signed = -x;
  } else if (k == "-xmin") {
    if (!One_Number(run, v, x, i, "A value for minimum two-theta should be given!")) return false;
    s.tth_min = x;
    s.tth_min_given = true;
    Screen_Line(run, " => Minimum Twotheta output: " + orvl::Fortran_Write("(f8.3)", x) + " degrees");
  } else if (k == "-xmax") {
    if (!One_Number(run, v, x, i, "A value for maximum two-theta should be given!")) return false;
    s.tth_max = x;
    s.tth_max_given = true;
    Screen_Line(run, " => Maximum Twotheta output: " + orvl::Fortran_Write("(f8.3)", x) + " degrees");
  } else if (k == "-per") {
    if (!One_Number(run, v, x, i,
                    "The instruction -per needs a value for percentage of contributing vertical cells for Cadro!"))
      return false;
    s.cell_percent = x;
  } else if (k == "-lab") {
    if (v.empty() || (v.front() != 'T' && v.front() != 't')) {
      Error_Message(run, "At the moment the only option is -label T");
      return false;
    }
    s.label_temperature = true;
  } else if (k == "-det") {
    if (!One_Number(run, v, x, i, "Need the number of detector!")) return false;
    s.detector_scan = i;
  } else {
    Error_Message(run, " Command line: " + p.text);
    return false;
  }
  return true;
}

/// The final checks of a parsed line.
bool Check_Settings(Obtaris_Run_Type& run) {
  Run_Settings_Type& s = run.Run_Settings;
  if (orvl::Len_Trim(s.instrm_name) == 0) {
    Error_Message(run, "Instrument name was not provided!");
    return false;
  }
  if (s.n_blocks == 0) {
    Error_Message(run, "No numors were written!");
    return false;
  }
  if (orvl::Len_Trim(s.data_dir) == 0) {
    Error_Message(run, "Directory Data for Numors for Windows System have to be written!");
    return false;
  }
  if (orvl::Len_Trim(s.file_code) == 0) s.file_code = orvl::Trim_Text(s.instrm_name);
  return true;
}

/// The next physical line of the instruction file (without its line end), false at the end.
bool Next_Instruction_Line(Obtaris_Run_Type& run) {
  if (!orvl::Get_Text_Line(run.Instructions, run.Instruction_Line)) return false;
  ++run.Instruction_File_Line;
  if (!run.Instruction_Line.empty() && run.Instruction_Line.back() == '\r') run.Instruction_Line.pop_back();
  // A byte-order mark that an editor put at the start of the file is no part of its text.
  if (run.Instruction_File_Line == 1 && run.Instruction_Line.starts_with(orvl::Byte_Order_Mark))
    run.Instruction_Line.erase(0, orvl::Byte_Order_Mark.size());
  // A NUL byte would cut a name or a number of the line, a decimal comma split a number.
  if (const std::string problem = orvl::Text_Line_Problem(run.Instruction_Line); !problem.empty()) {
    Error_Message(run, "Line " + std::to_string(run.Instruction_File_Line) + " of the instruction file " +
                           orvl::Trim_Text(run.instruction_file) + " cannot be read: " + problem);
    Finish_Program(run, true);
  }
  return true;
}

}  // namespace

std::string Join_Arguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& a : arguments) {
    if (!line.empty()) line += ' ';
    // The shell has taken away the quotes that kept a folder such as "/data/my-folder" or
    // "my data" one value: they are put back, so that the line splits as it was typed. An
    // argument that starts with "-" is a switch or a negative number and stays as it is.
    const bool value_with_dash = a.size() > 1 && a.front() != '-' && a.find('-', 1) != std::string::npos;
    const bool quote = (a.find(' ') != std::string::npos || value_with_dash) && a.find('"') == std::string::npos;
    line += quote ? "\"" + a + "\"" : a;
  }
  return line;
}

void Reset_Instruction_Settings(Run_Settings_Type& s) {
  const Run_Settings_Type d;
  s.instrm_name = d.instrm_name;
  s.powder_instrm = d.powder_instrm;
  s.n_blocks = d.n_blocks;
  s.numor_first = d.numor_first;
  s.numor_last = d.numor_last;
  s.numor_step = d.numor_step;
  s.skip_multiples = d.skip_multiples;
  s.skip_step = d.skip_step;
  s.data_dir = d.data_dir;
  s.calib_file = d.calib_file;
  s.file_code = d.file_code;
  s.info_only = d.info_only;
  s.add_numors = d.add_numors;
  s.add_dT = d.add_dT;
  s.out_format = d.out_format;
  s.out_format_given = d.out_format_given;
  s.year = d.year;
  s.cycle = d.cycle;
  s.year_cycle_ok = d.year_cycle_ok;
  s.norm_value = d.norm_value;
  s.label_temperature = d.label_temperature;
  s.detector_scan = d.detector_scan;
  s.version_flag = d.version_flag;
}

std::string Platform_Path(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

void Process_Command_Line(Obtaris_Run_Type& run, const std::string& line, int32_t& error) {
  error = 0;
  Reset_Instruction_Settings(run.Run_Settings);
  std::vector<Piece> pieces;
  if (!Split_Pieces(run, line, pieces)) {
    error = 1;
    return;
  }
  for (const Piece& p : pieces) {
    if (p.key.empty()) continue;  // a number after -num: the skip step, read with -num
    if (!Apply_Switch(run, p, line)) {
      error = 1;
      return;
    }
  }
  if (!Check_Settings(run)) error = 1;
}

void Read_Instruction(Obtaris_Run_Type& run) {
  run.Instruction_First_Line = run.Instruction_File_Line + 1;
  for (;;) {
    const bool read = Next_Instruction_Line(run);
    ++run.processed_lines;
    if (!read) {
      --run.processed_lines;
      if (run.First_Instruction) {
        Error_Message(run, " Problems reading the instructions to run the program!");
        run.Instructions.close();
        Finish_Program(run, true);
      }
      run.Command_Line.clear();
      return;
    }
    const std::string text = orvl::Strip_Text(run.Instruction_Line);
    const bool comment = !text.empty() && (text.front() == '!' || text.front() == '#');
    // Comments and blank lines before the first instruction head the file: the list starts
    // after them. Past it, either ends the list.
    if (run.First_Instruction && orvl::Len_Trim(run.Command_Line) == 0 && (comment || text.empty())) {
      --run.processed_lines;
      run.Instruction_First_Line = run.Instruction_File_Line + 1;
      continue;
    }
    if (comment) {
      --run.processed_lines;
      run.Command_Line.clear();
      return;
    }
    if (const auto amp = text.find('&'); amp != std::string::npos) {
      --run.processed_lines;
      run.Command_Line = orvl::Strip_Text(orvl::Trim_Text(run.Command_Line) + " " + orvl::Trim_Text(text.substr(0, amp)));
      continue;
    }
    run.Command_Line = orvl::Strip_Text(orvl::Trim_Text(run.Command_Line) + " " + text);
    return;
  }
}

std::string Reader_Key(const std::string& instrm_name) {
  const std::string key = orvl::Numor_Reader_Key(instrm_name);
  return key.empty() ? orvl::Upper_Case(orvl::Strip_Text(instrm_name)) : key;
}

}  // namespace obtaris
