// brimsel.hpp
// The rigid-body converter brimsel: the molecules of a QKD file, each placed in the frame of
// its three xyz_frame points, converted between the fractional, Cartesian, spherical and
// Z-matrix descriptions and written as rigid-body blocks for the refinement program's control
// file (.tpcr), with a listing of the cell and of every molecule. Everything a run keeps lives
// in one Brimsel_Run_Type record, created by the driver and passed by reference.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/molecules/molecule_block_lines.hpp"
#include "library/molecules/molecules.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/program_stop.hpp"

namespace brimsel {

/// A fatal error of the run: its message (naming the file and line where there is one), for
/// the screen; main turns it into a non-zero exit status.
using Brimsel_Error = orvl::Program_Stop;

inline constexpr std::size_t Line_Length = 132;

/// Failure codes of a framed molecule: the description whose conversion failed.
inline constexpr int32_t No_Failure = 0;
inline constexpr int32_t Fractional_Failed = 1;
inline constexpr int32_t Spherical_Failed = 2;
inline constexpr int32_t Cartesian_Failed = 3;
inline constexpr int32_t Zmatrix_Failed = 4;

/// The three points P1, P2, P3 (fractional) of an xyz_frame instruction.
using Frame_Points_Type = std::array<orvl::Mol_Vector, 3>;

/// What the conversions of one molecule gave: the code of the first description whose
/// conversion failed (0 when none), which descriptions failed (indexed by the codes 1 to 4)
/// and the error texts of the failed conversions, in the order they ran.
struct Conversion_Outcome_Type {
  int32_t Failure_Code = No_Failure;
  std::array<bool, 5> Failed{};
  std::vector<std::string> Error_Texts;
};

struct Brimsel_Run_Type {
  std::string Input_Name;                       // the QKD file
  std::string Output_Name;                      // the .tpcr file
  bool Name_Error = false;                      // no usable input name: nothing is read
  int32_t Molecule_Count = 0;
  std::vector<orvl::Molecule_Type> Molecules;   // molecule k is Molecules[k - 1]
  std::vector<bool> Frame_Flag;                 // a valid xyz_frame instruction was read
  std::vector<Frame_Points_Type> Frame_Points;  // P1, P2, P3 of that instruction
  bool Cell_Flag = false;                       // a cell line was accepted
  orvl::Cell_Type Cell;                         // Cartesian frame "A"
  int32_t Molecule_Errors = 0;                  // molecules whose conversion reported an error

  // Where the molecules, their frame instructions and the cell stood in the input file
  // (line numbers from 1, 0 when unknown), for the messages that refuse a value.
  std::vector<orvl::Molecule_Block_Lines_Type> Block_Lines;
  std::vector<long> Frame_Lines;
  long Cell_Line = 0;

  int32_t Input_Unit = -1;                      // connected units, -1 when closed
  int32_t Output_Unit = -1;

  // The four descriptions of the molecule being converted.
  orvl::Molecule_Type Fractional;
  orvl::Molecule_Type Cartesian;
  orvl::Molecule_Type Spherical;
  orvl::Molecule_Type Zmatrix;
};

// Driver and input.
/// Fills the names from the command-line arguments (the program name excluded); with none,
/// asks for both on `screen` and reads them from `keyboard` (the end of the input gives a
/// blank name). Sets the name error for more than two arguments or a blank input name.
void Get_File_Names(Brimsel_Run_Type& run, const std::vector<std::string>& args, std::ostream& screen,
                    std::istream& keyboard);
/// The output name made from a name: the text after the first full stop of its file name
/// (its folders aside) replaced by "tpcr", or ".tpcr" appended when that holds none.
std::string Tpcr_Name(const std::string& name);
/// Opens the input file (throws Brimsel_Error naming it when it cannot be opened) and the
/// output file, which replaces any file of its name only when it is closed whole.
void Open_Files(Brimsel_Run_Type& run);
/// Reads the molecules with their xyz_frame instructions, then the cell line, from the open
/// input file, and closes it. Console notes name the file and line of what is not used; a
/// line that no reader takes (a NUL byte, a decimal comma, data past column 132) or a
/// molecule block that cannot be read throws Brimsel_Error naming the file and line.
void Read_Molecules_And_Cell(Brimsel_Run_Type& run, std::ostream& screen);
/// The same scan of input lines already connected to `unit` (the fuzz target's entry).
void Scan_Input_Unit(Brimsel_Run_Type& run, int32_t unit, std::ostream& screen);
/// Header of the output file and the console summary.
void Write_Header(const Brimsel_Run_Type& run);
void Write_Summary(const Brimsel_Run_Type& run, std::ostream& screen);
/// Closes the input and output files if they are still open; the output file then takes
/// the place of any earlier one (throws Brimsel_Error naming it when it cannot be written).
void Close_Files(Brimsel_Run_Type& run);
/// The whole run: names, files, both passes, checks, header, summary, processing and final
/// message. Returns the exit status: 1 after " => No cell given! ... program interrupted!" or
/// when a molecule reported an error (the molecules are still converted and written as far
/// as they can be), else 0. Throws Brimsel_Error on a fatal error; an earlier output file
/// then stays as it was.
int Run_Brimsel(Brimsel_Run_Type& run, const std::vector<std::string>& args, std::ostream& screen,
                 std::istream& keyboard);

// Frames and conversions.
/// For every molecule: placed in its frame and converted four ways with its rigid-body
/// blocks, or only converted and listed when it has no frame instruction.
void Transform_Molecules(Brimsel_Run_Type& run, std::ostream& screen);
/// The conversions of a framed molecule by its coordinate kind, into the four descriptions.
Conversion_Outcome_Type Convert_Framed_Molecule(Brimsel_Run_Type& run, orvl::Molecule_Type& molecule);

// Fields of the output.
using orvl::Field_Type;
/// The fields an atom's values are written in: its three coordinates, Biso and occupancy,
/// and whether its refinement codes are listed too.
struct Atom_Fields_Type {
  std::array<Field_Type, 3> Coordinates;
  Field_Type Scalars;
  bool Codes = false;
};
/// "file <input>, line <n>" (without the line when it is 0).
std::string Input_Place(const Brimsel_Run_Type& run, long line);
/// The same for the xyz_frame instruction of molecule `i`.
std::string Frame_Place(const Brimsel_Run_Type& run, int32_t i);
/// Throws Brimsel_Error, naming `where`, when `value` is not finite or does not fit `field`.
void Check_Field(const std::string& where, const std::string& what, float value, Field_Type field);
/// Checks the atoms of `m`, a description of molecule `i`, against `fields`; a value that
/// does not fit names the input line of its atom.
void Check_Atom_Fields(const Brimsel_Run_Type& run, int32_t i, const orvl::Molecule_Type& m, const char* description,
                       const Atom_Fields_Type& fields);
/// "fractional", "Cartesian", "spherical" or "Z-matrix", by the coordinate kind of `m`.
const char* Description_Name(const orvl::Molecule_Type& m);
/// Lists `m`, a description of molecule `i`, on the output file once every value of it
/// fits its field of the listing (throws Brimsel_Error otherwise).
void List_Molecule(const Brimsel_Run_Type& run, int32_t i, const orvl::Molecule_Type& m);

// Block writer.
/// The spherical, Cartesian and Z-matrix blocks of the current descriptions on the output
/// file, each left out when its description failed; no block at all, with a line saying
/// why, when the fractional description (the x, y, z columns) failed or does not hold the
/// block's atoms.
void Write_Rigid_Body_Blocks(const Brimsel_Run_Type& run, int32_t molecule_number,
                             const Conversion_Outcome_Type& outcome);

}  // namespace brimsel
