// torvane.hpp
// The formal-charges program torvane: the formal charges of the atoms of one structure (QKD or
// CIF file) or of every structure of a buffer file, by bond valence, written as the .fch report,
// the _fch.qkd file with the instructions of a bond-valence-energy map for the bond-valence
// program, and in buffer mode "qkd_buffer.buf", the list of the _fch.qkd files written.
// Everything a run keeps lives in one Torvane_Run_Type record, created by the driver and passed
// by reference.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/program_stop.hpp"

namespace torvane {

/// A fatal error of the run: its message for the screen; `finished_in_error` adds the empty
/// line and " => PROGRAM TORVANE finished in error!" after it. main turns it into a non-zero
/// exit status after the finish routine.
orvl::Program_Stop Torvane_Error(const std::string& message, bool finished_in_error);

inline constexpr std::size_t Extension_Length = 6;
inline constexpr std::size_t Species_Length = 6;
inline constexpr std::size_t Command_Line_Length = 132;
inline constexpr const char* Buffer_Output_Name = "qkd_buffer.buf";
inline constexpr float Charge_Tolerance = 0.002f;
/// The most atoms in the cell (the sum of the multiplicities) whose charges are searched.
inline constexpr int64_t Max_Cell_Atoms = 5000;

struct Torvane_Run_Type {
  // The structure being treated.
  orvl::Cell_Type Cell;
  orvl::Space_Group_Type SpG;
  orvl::Atom_Site_List_Type A;
  orvl::File_Lines_Type Cif_Lines;       // the lines of a CIF file; count 0 before each structure

  std::string Code;                      // file name without extension, as typed (may hold a folder)
  std::string Output_Name;               // name of the output files, without extension
  std::string Extension;                 // extension typed with the code (progress line only)
  std::string Species_Argument;          // mobile ion given on the command line, blank when none
  std::string Species;                   // mobile ion of the map of the structure
  std::string Structure_File;            // the file the structure was read from

  bool File_Given = false;
  bool Buffer_Mode = false;
  bool SoftBVS = false;
  bool Wait_At_End = false;

  int32_t Treated_Files = 0;
  double Cpu_Start = 0.0;                // seconds

  // Oxidation numbers of a CIF file: distinct scattering symbols and their charges.
  std::vector<std::string> Symbols;
  std::vector<float> Symbol_Charges;

  // Buffer mode.
  std::string Buffer_Name;
  int32_t Buffer_Unit = -1;              // the buffer file read
  int32_t Buffer_Out_Unit = -1;          // "qkd_buffer.buf"
  long Buffer_Line = 0;                  // number of the buffer line read last
};

/// One line of a buffer file split into the code (the text before its last "."), the
/// extension (from that "." on, 6 characters at most) and the output name (the code without
/// its folder: the text after the last "/" or "\").
struct Buffer_Entry_Type {
  std::string Code;
  std::string Extension;
  std::string Output_Name;
};

/// The arguments after the program name.
void Decode_Arguments(Torvane_Run_Type& run, const std::vector<std::string>& args);
Buffer_Entry_Type Split_Buffer_Line(const std::string& line);
/// Reads the next structure line of the open buffer file into the run (code, extension,
/// output name); blank lines are passed over. False at the end of the file.
bool Next_Buffer_Entry(Torvane_Run_Type& run);
/// A path typed on any system as this one opens it: "\" separators become "/".
std::string Native_Path(const std::string& path);

/// The charges of the atoms from the "_atom_type_oxidation_number" rows of the kept CIF lines.
/// Returns where a charge begins as a number but is none ("6x", "6.9."): "line <n>: the
/// oxidation number <word> is not a number"; blank when each reads (a row without a number,
/// "?" or ".", gives 0).
std::string Set_Cif_Charges(Torvane_Run_Type& run);
/// The mobile ion of the map chosen from the atoms when none is given ("Li+1", "O-2").
std::string Map_Species(const orvl::Atom_Site_List_Type& atoms);
/// The _fch.qkd file on an open unit: the structure with its charges and the map instructions.
void Write_Fch_Qkd(const Torvane_Run_Type& run, int32_t unit);

/// One structure: read, charges, .fch and _fch.qkd (and its line of "qkd_buffer.buf").
void Treat_Structure(Torvane_Run_Type& run, std::ostream& screen);
/// The banner, the arguments and the loop over the structures, with the closing totals.
/// Throws Torvane_Error at the first error; the files already written stay as they are.
void Run_Torvane(Torvane_Run_Type& run, const std::vector<std::string>& args, std::ostream& screen,
                 std::istream& keyboard);
/// The wait at the end, only when the first argument carried an extension; it ends at the
/// end of the input too.
void Finish(const Torvane_Run_Type& run, std::ostream& screen, std::istream& keyboard);
/// Closes the buffer files if they are open.
void Close_Buffer_Files(Torvane_Run_Type& run);

}  // namespace torvane
