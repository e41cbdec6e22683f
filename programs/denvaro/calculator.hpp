// calculator.hpp
// The console calculator denvaro: its run record (log file and the state the screens
// share), the console dialogue every menu and screen follows, and the principal menu.
// Every read reports the end of the input; the menus then leave one after the other,
// so that a script that ends anywhere closes the log and ends the run normally.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fortran_format.hpp"

namespace dv {

/// What lives for the whole run and is passed to every menu and screen.
struct Calculator_Type {
  int32_t Log_Unit = 11;      // unit of Denvaro.log
  bool Log_Open = false;      // false when the log could not be opened: nothing is logged
  bool Input_Ended = false;   // the console input has ended: every menu leaves
  bool Write_Failed = false;  // a file of the run could not be opened or written: the exit status is 1

  // The current structure, read from a file in the atomistic area.
  bool Structure_Read = false;        // true once a file has been read without error
  orvl::Cell_Type Structure_Cell;
  orvl::Space_Group_Type Structure_SpG;
  orvl::Atom_Site_List_Type Structure_Atoms;
  float Total_Positive_Charge = 0.0f;  // multiplicity x charge over the atoms of charge > 0.01
  float Total_Negative_Charge = 0.0f;  // multiplicity x |charge| over the others (a positive number)

  // The current cell of the geometry screens.
  orvl::Cell_Type Current_Cell;
  bool Cell_Given = false;
  char Cartesian_Frame = 'A';         // passed to Set_Cell_Metrics with the cell

  // The files the session reads: its answers, then each structure file read.
  std::vector<std::string> Read_Files{orvl::Standard_Input_Name};
};

/// Clears the console (the ANSI sequence; no shell is started).
void Clear_Screen();
/// One line on the screen, exactly as given.
void Screen(std::string_view line);
/// Several lines on the screen.
void Screen(std::initializer_list<std::string_view> lines);
/// One line in the log file (nothing when it is not open).
void Log(const Calculator_Type& calc, std::string_view line);
void Log(const Calculator_Type& calc, std::initializer_list<std::string_view> lines);
/// The same line on the screen, then in the log file.
void Screen_And_Log(const Calculator_Type& calc, std::string_view line);
/// Writes `text` without ending the line.
void Prompt(std::string_view text);

/// The length of an answer taken whole, as a file name is: a name cut short would be another
/// file.
inline constexpr std::size_t Whole_Answer = std::string::npos;

/// Reads one console line into `answer`, cut to `length` characters and without trailing
/// blanks. False at the end of the input (`Input_Ended` is then set).
bool Read_Answer(Calculator_Type& calc, std::size_t length, std::string& answer);
/// Prompt, then Read_Answer; the answer left-adjusted.
bool Ask(Calculator_Type& calc, std::string_view prompt, std::size_t length, std::string& answer);
/// An empty line, " => Press <enter> to continue ..." and a line read and ignored.
bool Wait(Calculator_Type& calc);
bool Wait(Calculator_Type& calc, std::string_view message);

/// Writes `prompt` and reads `values.size()` numbers in free format (blanks or commas,
/// over as many lines as they need). Text that is not a number gives a message and the
/// question again. False at the end of the input.
bool Ask_Numbers(Calculator_Type& calc, std::string_view prompt, std::span<double> values);
bool Ask_Integers(Calculator_Type& calc, std::string_view prompt, std::span<int32_t> values);
/// The same for any list of variables (integers and reals mixed).
bool Ask_Values(Calculator_Type& calc, std::string_view prompt, std::span<const orvl::Fortran_Target> targets);

/// True, with the refusal on the screen and the run's status a failure, when the file `name`
/// that a screen is to write is one that the session reads (its answers, a structure file):
/// it is not written.
bool Output_Refused(Calculator_Type& calc, const std::string& name);

/// Shows the text of a library error as one line, trailing blanks removed, and waits.
bool Show_Error(Calculator_Type& calc, std::string_view text);

/// Builds `cell` from typed parameters; the message that refuses them (the cell module's,
/// or the edge or angle that no cell has, such as a negative length), empty when the cell
/// stands.
std::string Typed_Cell(const orvl::Cell_Vector& lengths, const orvl::Cell_Vector& angles, orvl::Cell_Type& cell,
                       std::string_view frame = "");

/// Opens Denvaro.log for appending and writes its header; a log that cannot be opened is
/// reported once and the run goes on without it.
void Open_Log(Calculator_Type& calc);
/// The principal menu until the user leaves it or the input ends, then the closing wait.
/// Returns the exit status: 1 when a file of the session could not be opened or written.
int Calculator_Main(Calculator_Type& calc);

}  // namespace dv
