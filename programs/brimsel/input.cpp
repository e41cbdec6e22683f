// input.cpp
// The input side of brimsel: the file names from the command line or the console, the two
// passes over the QKD file (molecule blocks with their xyz_frame instructions, then the cell
// line), the header of the output file, the console summary and the closing of the files.
#include <array>
#include <cmath>
#include <limits>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/molecules/molecules.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/brimsel/brimsel.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_lines.hpp"

namespace brimsel {

using namespace orvl;

namespace {

const std::string Dash_Line = "  " + std::string(70, '-');
const std::string Program_Line = "  PROGRAM BRIMSEL: Conversion of molecules to rigid bodies for Kestrane";
const std::string Version_Line = std::string(18, ' ') + "(O.S.-ORVL, Oranvel Laboratory, December 2004)";
const std::string Blank_Line(18, ' ');

/// The error text of the reader when no further block is in the file: the normal end of the
/// molecule list.
constexpr std::string_view Not_Found_Text = "Molecule not found in file! ";

/// One whole console line; the end of the input gives a blank line.
std::string Ask(const char* prompt, std::ostream& screen, std::istream& keyboard) {
  screen << prompt << std::flush;
  std::string line;
  if (!orvl::Get_Answer_Line(keyboard, line)) line.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Trim_Text(line);
}

/// "file <name>, line <n>" for the notes of the scan.
std::string Where(const Brimsel_Run_Type& run, long line) { return Input_Place(run, line); }

/// Where the file name of a path begins: after its last folder separator.
std::size_t File_Name_Start(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

/// Stops the run at the first line of `unit` that no reader takes: a NUL byte would cut a
/// value, a decimal comma split one, and the scan reads 132 characters of a line. The unit is
/// left at its start.
void Refuse_Unreadable_Lines(const Brimsel_Run_Type& run, int32_t unit) {
  std::string line;
  while (Read_Record(unit, line) == Iostat_OK) {
    const std::string problem = Text_Line_Problem(line, Line_Length);
    if (!problem.empty())
      throw Brimsel_Error(" => The line cannot be read (" + Where(run, Unit_Record_Number(unit)) + "): " + problem);
  }
  Rewind_Unit(unit);
}

/// Stops the run when the first `count` free-format numbers of `text` hold one that is not
/// finite, or a word that is no number ("0.5x", "abc", "0.5.3"): the frames and cells made
/// of it would write NaN into every block, or be left out with the molecules converted in
/// another frame or cell than the file gives.
void Refuse_Bad_Numbers(const Brimsel_Run_Type& run, long line, const std::string& text, std::size_t count,
                        const char* what) {
  if (const std::string w = First_Non_Finite_Word(text); !w.empty())
    throw Brimsel_Error(std::string(" => ") + what + " rejected (" + Where(run, line) + "): the number " + w +
                        " is not finite (NaN or beyond 3.4e38)");
  if (const std::string w = First_Non_Number_Word(text, Number_Rule::List_Directed, count).Word; !w.empty())
    throw Brimsel_Error(std::string(" => ") + what + " rejected (" + Where(run, line) +
                        "): " + Not_A_Number_Text({}, w));
}

/// Reads `N` numbers in free format from `text` (blanks or commas between them; any numbers
/// after them ignored); false when fewer are there or one is not a number.
template <std::size_t N>
bool Read_Free_Numbers(const std::string& text, std::array<float, N>& values) {
  // A null value or a "/" leaves its variable as it was: those stay NaN and count as missing.
  std::array<float, N> v;
  v.fill(std::numeric_limits<float>::quiet_NaN());
  if (List_Read(text, v) != Iostat_OK) return false;
  for (float x : v)
    if (std::isnan(x)) return false;
  values = v;
  return true;
}

/// The next line of `unit` as the scan sees it: cut at 132 characters and left-adjusted.
bool Next_Line(int32_t unit, std::string& adjusted) {
  std::string raw;
  if (Read_Record(unit, raw) != Iostat_OK) return false;
  adjusted = Adjust_Left(Pad_Text(raw, Line_Length));
  return true;
}

/// Characters `from` to 132 (from 1) of a 132-character line.
std::string Columns_From(const std::string& line, std::size_t from) { return line.substr(from - 1); }

/// The lines after molecule `i`: its first valid xyz_frame instruction, up to the start of
/// the next molecule block or the end of the file.
void Scan_For_Frame(Brimsel_Run_Type& run, int32_t unit, std::size_t k, std::ostream& screen) {
  std::string line;
  while (Next_Line(unit, line)) {
    const std::string lower = Lower_Case(line);
    if (lower.compare(0, 9, "xyz_frame") == 0) {
      Refuse_Bad_Numbers(run, Unit_Record_Number(unit), Columns_From(line, 10), 9, "xyz_frame instruction");
      std::array<float, 9> p{};
      if (Read_Free_Numbers(Columns_From(line, 10), p)) {
        run.Frame_Flag[k] = true;
        run.Frame_Lines[k] = Unit_Record_Number(unit);
        run.Frame_Points[k] = {Mol_Vector{p[0], p[1], p[2]}, Mol_Vector{p[3], p[4], p[5]},
                               Mol_Vector{p[6], p[7], p[8]}};
        return;
      }
      screen << " => xyz_frame instruction not used (" << Where(run, Unit_Record_Number(unit))
             << "): nine numbers (P1, P2, P3) expected\n";
    } else if (lower.compare(0, 4, "mole") == 0) {
      Backspace_Unit(unit);
      return;
    }
  }
}

/// First pass: the molecule blocks, each followed by its frame instruction. The list has no
/// bound of its own: every block of the file is read.
void Read_Molecule_Pass(Brimsel_Run_Type& run, int32_t unit, std::ostream& screen) {
  for (int32_t i = 1;; ++i) {
    Molecule_Type molecule;
    Molecule_Block_Lines_Type lines;
    Read_Molecule_File(unit, molecule, lines);
    if (Molecules_Error()) {
      const std::string text = Trim_Text(Molecules_Error_Text());
      if (i == 1) {
        screen << "  Error in read_molecule: " << text << "\n";
        if (text != Trim_Text(Not_Found_Text))
          screen << "  (" << Where(run, Unit_Record_Number(unit)) << ")\n";
      } else if (text != Trim_Text(Not_Found_Text)) {
        // A block that is there but cannot be read stops the run: the molecules after it
        // would be lost, and nothing is written from a file that was not read whole.
        throw Brimsel_Error("  Error in read_molecule: " + text + "\n  (" + Where(run, Unit_Record_Number(unit)) +
                            "): molecule #" + std::to_string(i) + " cannot be read");
      }
      break;
    }
    run.Molecules.push_back(std::move(molecule));
    run.Frame_Flag.push_back(false);
    run.Frame_Points.push_back({});
    run.Block_Lines.push_back(std::move(lines));
    run.Frame_Lines.push_back(0);
    run.Molecule_Count = i;
    Scan_For_Frame(run, unit, static_cast<std::size_t>(i - 1), screen);
  }
}

/// Second pass: every cell line; the last one defines the cell. A line of six numbers that
/// the cell services reject (or that holds a number that is not finite) stops the run: the
/// molecules would otherwise be converted in a cell the user did not give.
void Read_Cell_Pass(Brimsel_Run_Type& run, int32_t unit, std::ostream& screen) {
  Rewind_Unit(unit);
  std::string line;
  while (Next_Line(unit, line)) {
    if (Lower_Case(line).compare(0, 3, "cel") != 0) continue;
    Refuse_Bad_Numbers(run, Unit_Record_Number(unit), Columns_From(line, 5), 6, "Cell line");
    std::array<float, 6> c{};
    if (!Read_Free_Numbers(Columns_From(line, 5), c)) {
      screen << " => Cell line not used (" << Where(run, Unit_Record_Number(unit))
             << "): six numbers (a, b, c, alpha, beta, gamma) expected\n";
      continue;
    }
    Cell_Type cell;
    std::string fault = Cell_Parameters_Fault({c[0], c[1], c[2]}, {c[3], c[4], c[5]});
    if (fault.empty()) {
      Set_Cell_Metrics({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, "A");
      if (Cell_Error()) fault = Trim_Text(Cell_Error_Text());
    }
    if (!fault.empty())
      throw Brimsel_Error(" => Cell line rejected (" + Where(run, Unit_Record_Number(unit)) + "): " + fault);
    run.Cell = cell;
    run.Cell_Flag = true;
    run.Cell_Line = Unit_Record_Number(unit);
  }
}

}  // namespace

std::string Tpcr_Name(const std::string& name) {
  const std::string trimmed = Trim_Text(name);
  const std::size_t dot = trimmed.find('.', File_Name_Start(trimmed));
  if (dot == std::string::npos) return trimmed + ".tpcr";
  return trimmed.substr(0, dot + 1) + "tpcr";
}

void Get_File_Names(Brimsel_Run_Type& run, const std::vector<std::string>& args, std::ostream& screen,
                    std::istream& keyboard) {
  run.Input_Name.clear();
  run.Output_Name.clear();
  run.Name_Error = false;
  if (args.size() > 2) {
    run.Name_Error = true;
    return;
  }
  if (args.empty()) {
    run.Input_Name = Ask(" =>  Input Data File (.qkd ): ", screen, keyboard);
    run.Output_Name = Ask(" => Output Data File (.tpcr): ", screen, keyboard);
  } else {
    // A blank name is no name (below); one with a blank at an end is refused, naming it.
    if (const std::string refusal = Input_Output_Names_Refusal(args, "brimsel");
        !refusal.empty() && !Strip_Text(args[0]).empty())
      throw Brimsel_Error(" => " + refusal);
    run.Input_Name = args[0];
    if (args.size() == 2) run.Output_Name = args[1];
  }
  // The names are taken whole: a name cut short would be another file.
  if (Strip_Text(run.Input_Name).empty()) {
    run.Name_Error = true;
    return;
  }
  if (run.Input_Name.find('.', File_Name_Start(run.Input_Name)) == std::string::npos) run.Input_Name += ".qkd";
  if (Strip_Text(run.Output_Name).empty()) run.Output_Name = run.Input_Name;
  run.Output_Name = Tpcr_Name(run.Output_Name);
}

void Open_Files(Brimsel_Run_Type& run) {
  int32_t unit = Find_Free_Unit_Number();
  if (unit < 0 || Open_Unit(unit, run.Input_Name, Unit_Status::Old, Unit_Action::Read) != Iostat_OK)
    throw Brimsel_Error(" => The input file " + run.Input_Name + " cannot be opened: " + Fortran_Io_Message());
  run.Input_Unit = unit;
  // An output that is the input (`brimsel so4.tpcr`, whose output is named after it, or a
  // link) is refused before anything is written: the file read would be lost.
  Output_Holds_Type holds;
  if (std::string refused; !Check_Output_Files({run.Output_Name}, {run.Input_Name}, holds, refused))
    throw Brimsel_Error(" => " + refused);
  unit = Find_Free_Unit_Number();
  if (unit < 0 || Open_Replacing_Unit(unit, run.Output_Name) != Iostat_OK)
    throw Brimsel_Error(" => The output file " + run.Output_Name + " cannot be created: " + Fortran_Io_Message());
  run.Output_Unit = unit;
}

void Scan_Input_Unit(Brimsel_Run_Type& run, int32_t unit, std::ostream& screen) {
  run.Molecule_Count = 0;
  run.Molecules.clear();
  run.Frame_Flag.clear();
  run.Frame_Points.clear();
  run.Block_Lines.clear();
  run.Frame_Lines.clear();
  run.Cell_Flag = false;
  run.Cell_Line = 0;
  run.Molecule_Errors = 0;
  Refuse_Unreadable_Lines(run, unit);
  Read_Molecule_Pass(run, unit, screen);
  Read_Cell_Pass(run, unit, screen);
}

void Read_Molecules_And_Cell(Brimsel_Run_Type& run, std::ostream& screen) {
  Scan_Input_Unit(run, run.Input_Unit, screen);
  Close_Unit(run.Input_Unit);
  run.Input_Unit = -1;
}

void Write_Header(const Brimsel_Run_Type& run) {
  for (const std::string& line : {Dash_Line, Program_Line, Dash_Line, Version_Line, Blank_Line,
                                  std::string("  Information about the unit cell and reference frames: ")})
    Write_Record(run.Output_Unit, line);
}

void Write_Summary(const Brimsel_Run_Type& run, std::ostream& screen) {
  for (const std::string& line : {Dash_Line, Program_Line, Dash_Line, Version_Line, Blank_Line}) screen << line << "\n";
  screen << Fortran_Write("(a,i2)", " => Number of molecules read: ", run.Molecule_Count) << "\n";
  for (int32_t i = 1; i <= run.Molecule_Count; ++i) {
    const Molecule_Type& m = run.Molecules[static_cast<std::size_t>(i - 1)];
    screen << Fortran_Write("(a,i2,a,a)", "        Name of molecule #", i, ": ", Trim_Text(m.Molecule_Name)) << "\n";
    screen << "        Type of coordinates : " << Trim_Text(m.Coordinates_Type) << "\n";
  }
}

void Close_Files(Brimsel_Run_Type& run) {
  if (run.Input_Unit >= 0) Close_Unit(run.Input_Unit);
  run.Input_Unit = -1;
  if (run.Output_Unit >= 0) {
    const int32_t unit = run.Output_Unit;
    run.Output_Unit = -1;
    if (Close_Unit(unit) != Iostat_OK) throw Brimsel_Error(" => " + Fortran_Io_Message());
  }
}

}  // namespace brimsel
