// structure_files.hpp
// Structure files in and out: the readers of the library's keyword files (QKD:
// cell, atoms, space group, job description, molecules), of CIF data blocks, of
// SHELX .ins/.res files and of the phases of refinement control files, each
// filling a Cell_Type, a Space_Group_Type and an Atom_Site_List_Type; the entry
// points that read a whole file with the reader of its kind; the lists of the
// phases of multi-phase files; and the writers of QKD files, CIF files (with the
// journal submission forms and the powder-profile template) and SHELX
// instruction files.
//
// Conventions:
// - Files are read once into working lines of 132 characters; readers get the
//   lines (line k is entry Slot(k)) and their count, and see nothing beyond
//   column 132. Line numbers, phase numbers and atom numbers count from 1.
// - Texts are ordinary strings holding at most their field length; trailing
//   blanks are insignificant.
// - Failing routines set Formats_Error() and Formats_Error_Text() and return
//   normally; each routine says whether it clears the state on entry. Bad input
//   never stops the program.
// - Module storage (error state, warning, the name of the file being read) is each
//   thread's own (thread_local).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/math/error_state.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/molecules/molecules.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Error state, file lines and phase lists
// ---------------------------------------------------------------------------
// The text is blank-padded to 150 characters; longer messages are cut.
inline constexpr std::size_t Formats_Error_Text_Length = 150;
inline thread_local Error_Record_Type Formats_Error_Record{Formats_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Formats_Error() { return Formats_Error_Record.Flag; }
inline const std::string& Formats_Error_Text() { return Formats_Error_Record.Text; }
inline void Set_Formats_Error(std::string_view message) { Formats_Error_Record.Set(message); }
inline void Clear_Formats_Error() { Formats_Error_Record.Clear(); }

/// Set by a reader that read the file but met something in it that it did not follow
/// (a CIF symbol that disagrees with the file's operator loop) or that the reading leaves out
/// (the other structure blocks of a CIF file); cleared by that reader and by
/// Readn_Set_Crystal_Structure. Its text is kept whole.
inline thread_local Error_Record_Type Formats_Warning_Record{0, Error_Text_Rule::Whole};
inline bool Formats_Warning() { return Formats_Warning_Record.Flag; }
inline const std::string& Formats_Warning_Text() { return Formats_Warning_Record.Text; }
inline void Clear_Formats_Warning() { Formats_Warning_Record.Clear(); }
/// Sets the warning with the message, after the one the same reading gave already (";"
/// between them).
void Set_Formats_Warning(std::string_view message);

/// Length of the lines kept by Load_File_Lines and of the readers' working lines.
inline constexpr std::size_t File_Line_Length = 256;
inline constexpr std::size_t Working_Line_Length = 132;
/// Length of the working lines of a CIF: a CIF line holds up to 2048 characters (a loop may
/// stand on one), and the CIF reader reads its items from where they stand on the line.
inline constexpr std::size_t CIF_Working_Line_Length = 2048;

/// The lines of a text file held in memory (Line_Count entries, each cut at 256).
struct File_Lines_Type {
  int32_t Line_Count = 0;
  std::vector<std::string> Text_Lines;
};

/// Frees `lines` and fills it with the lines of the file; false for a missing or empty file,
/// which sets the error state (the state is not cleared on entry).
bool Load_File_Lines(const std::string& file_name, File_Lines_Type& lines);

/// First (index 0) and last (index 1) line of one phase of a file.
using Phase_Range = std::array<int32_t, 2>;

/// Phases (data blocks) of a CIF or control file, chosen by the file's extension;
/// the name and range vectors are given one entry per phase found.
/// These three clear the error state on entry.
void Locate_File_Phases(const std::string& file_name, int32_t& count, std::vector<std::string>& names,
                        std::vector<Phase_Range>& ranges);
/// Data blocks of a CIF file: each from its "data_" line to the line before the next.
void Locate_CIF_Phases(const std::string& file_name, int32_t& count, std::vector<std::string>& names,
                       std::vector<Phase_Range>& ranges);
/// Phases of a refinement control file: each from its name line to the line before the next.
void Locate_PCR_Phases(const std::string& file_name, int32_t& count, std::vector<std::string>& names,
                       std::vector<Phase_Range>& ranges);

// ---------------------------------------------------------------------------
// Job description of QKD files
// ---------------------------------------------------------------------------
/// A pair of limits.
struct Value_Limits {
  float Low = 0.0f;
  float High = 0.0f;
};

/// The job and its patterns as a QKD file describes them; pattern k is entry Slot(k)
/// of every per-pattern array.
struct Job_Information_Type {
  std::string Job_Title;                    // 120 characters
  int32_t Phase_Count = 0;
  int32_t Pattern_Count = 0;
  int32_t Command_Count = 0;
  std::vector<std::string> Pattern_Kind;    // 16: XRAY_2THE, NEUT_2THE, XRAY_SXTA, NEUT_SXTA, NEUT_TOF, XRAY_ENER
  std::vector<std::string> Phase_Label;     // 128
  std::vector<std::string> Command_Text;    // 128
  std::vector<Value_Limits> Limits_Stl;     // sin(theta)/lambda
  std::vector<Value_Limits> Limits_Q;       // 4 pi sin(theta)/lambda
  std::vector<Value_Limits> Limits_D;       // d-spacing
  std::vector<Value_Limits> Limits_Two_Theta;  // degrees
  std::vector<Value_Limits> Limits_Energy;
  std::vector<Value_Limits> Limits_Tof;
  std::vector<Value_Limits> Wavelengths;    // lambda1 (Low) and lambda2 (High)
  std::vector<float> Wavelength_Ratio;
  std::vector<float> Conversion_C1;         // time of flight: linear term; energy: E d
  std::vector<float> Conversion_C2;         // time of flight: quadratic term
};

/// The TITLE, NPATT, PHASE_, CMDL and PATT_ lines of lines first..last into `job`.
/// Does not touch the error state.
void Read_QKD_Job_Information(const std::vector<std::string>& lines, int32_t first, int32_t last,
                              Job_Information_Type& job);

// ---------------------------------------------------------------------------
// QKD keyword lines (every routine clears the error state on entry)
// ---------------------------------------------------------------------------
using Cell_Parameters = std::array<float, 6>;  // a, b, c, alpha, beta, gamma

/// "CELL a b c alpha beta gamma" of one line.
void Read_QKD_Cell_Line(std::string_view line, Cell_Parameters& cell);
/// The first CELL line of lines first..last (exactly six numbers).
void Read_QKD_Cell(const std::vector<std::string>& lines, int32_t first, int32_t last, Cell_Parameters& cell);
/// The first CELL line of the range, numbers with standard deviations, as a whole cell
/// in the Cartesian frame `car_type` ("A" when absent). On failure the cell is untouched.
void Read_QKD_Cell_With_Sigmas(const std::vector<std::string>& lines, int32_t first, int32_t last, Cell_Type& cell,
                               std::optional<std::string_view> car_type = std::nullopt);
/// "ATOM label species x y z [Biso [Occ [Moment [Charge]]]] [# info]" into a fresh atom.
void Read_QKD_Atom_Line(std::string_view line, Atom_Site_Type& atom);
/// "U_IJ|B_IJ|BETA t11 t22 t33 t12 t13 t23" into the atom's anisotropic values of
/// `kind` ("u_ij", "b_ij" or "beta").
void Read_QKD_Aniso_Line(std::string_view line, Atom_Site_Type& atom, std::string_view kind);
/// WAVE: two wavelengths and their ratio (1.54056, 1.54056, 0 without one).
void Read_QKD_Wavelength(const std::vector<std::string>& lines, int32_t first, int32_t last, float& lambda1,
                         float& lambda2, float& ratio);
/// RNGSL: the sin(theta)/lambda range (0 to 1 without one).
void Read_QKD_Stl_Range(const std::vector<std::string>& lines, int32_t first, int32_t last, float& low,
                        float& high);
/// The text after SPGR (SUBG with `subgroup`), or else after SPACEG, cut to `symbol_length`.
void Read_QKD_Space_Group_Symbol(const std::vector<std::string>& lines, int32_t first, int32_t last,
                                 std::string& symbol, bool subgroup = false, std::size_t symbol_length = 20);
/// TRANS as twelve numbers (three matrix rows, then the origin) or as a setting text
/// such as "a,b,c;0,0,0".
void Read_QKD_Transformation(const std::vector<std::string>& lines, int32_t first, int32_t last,
                             Cell_Matrix& matrix, Cell_Vector& origin);

// ---------------------------------------------------------------------------
// Phases of QKD files
// ---------------------------------------------------------------------------
/// Phase `phase` (1 when absent; the lines from its "phase_" line to the next one)
/// into the records; the job description too when `job` is given.
void Read_QKD_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                    Space_Group_Type& group, Atom_Site_List_Type& atoms,
                    std::optional<std::string_view> car_type = std::nullopt,
                    std::optional<int32_t> phase = std::nullopt, Job_Information_Type* job = nullptr);
/// The ATOM lines of lines first..last (with their anisotropic lines) into the list,
/// from its first record on; Atom_Count becomes the number read without error.
void Read_QKD_Atom_Block(const std::vector<std::string>& lines, int32_t first, int32_t last,
                         Atom_Site_List_Type& atoms);

/// The ATOM lines of lines first..last as labelled points (labels and positions);
/// lines that cannot be read are skipped.
void Read_QKD_Atom_Points(const std::vector<std::string>& lines, int32_t first, int32_t last,
                          Point_List_Type& points);

// ---------------------------------------------------------------------------
// Species of atoms
// ---------------------------------------------------------------------------
/// The element an atom of chemical symbol `symbol` stands for, as every program of the
/// suite takes it: water "Wa" (any case) is oxygen, and a symbol that begins with "K" is
/// potassium unless it is krypton ("Kr"); any other symbol as it is, trimmed.
std::string Species_Element(std::string_view symbol);
/// The scattering symbol of an atom whose species word is `type` and whose element is
/// `element`: the word (cut to 4 characters) when it names an element or an ion of one
/// ("Fe", "Fe3+", "O2-", "D"), else the element ("Co0", "Wat", "C1a").
std::string Species_Scattering_Symbol(std::string_view type, std::string_view element);

// ---------------------------------------------------------------------------
// Whole structure files
// ---------------------------------------------------------------------------
/// Reads the file (or the lines already in `file_lines` when it holds any) with the
/// reader of `mode`: "CIF", "PCR", "SHX" (SHELX .ins/.res), anything else QKD. The job
/// record is filled from QKD files only. Clears the error state and the warning on entry.
void Readn_Set_Crystal_Structure(const std::string& file_name, Cell_Type& cell, Space_Group_Type& group,
                                 Atom_Site_List_Type& atoms, std::optional<std::string_view> mode = std::nullopt,
                                 std::optional<int32_t> phase = std::nullopt, Job_Information_Type* job = nullptr,
                                 File_Lines_Type* file_lines = nullptr,
                                 std::optional<std::string_view> car_type = std::nullopt);

/// A structure read with a group in a setting that is not tabulated, moved to the
/// tabulated setting of its group that differs from it by the origin alone: every atom
/// shifted, the group rebuilt from the table. Returns the sentence that says so; empty,
/// with nothing changed, when the group is tabulated or no such setting exists.
std::string Move_To_Tabulated_Origin(Space_Group_Type& group, Atom_Site_List_Type& atoms);

/// A structure read with a group in a setting that is not tabulated, moved to the
/// tabulated setting of its group: by its origin alone (Move_To_Tabulated_Origin), or, when
/// its operators are those of a tabulated group in another cell (the primitive cell of a
/// centred group, say), by one transformation of the cell, the coordinates and the
/// anisotropic displacement parameters. Returns the sentence that says so; empty, with
/// nothing changed, when the group is tabulated or no such setting exists.
std::string Move_To_Tabulated_Setting(Cell_Type& cell, Space_Group_Type& group, Atom_Site_List_Type& atoms);

/// The MOLE and MOLEX blocks (with their XYZ_FRAME lines) of one QKD phase into the
/// crystal's molecules; a phase without them leaves the crystal unchanged.
void Read_QKD_Molecules(const std::vector<std::string>& lines, int32_t n_lines, Molecular_Crystal_Type& crystal,
                        std::optional<int32_t> phase = std::nullopt);
/// Readn_Set_Crystal_Structure for a molecular crystal: free atoms from every kind of
/// file, molecules from QKD files.
void Readn_Set_Molecular_Crystal(const std::string& file_name, Molecular_Crystal_Type& crystal,
                                 std::optional<std::string_view> mode = std::nullopt,
                                 std::optional<int32_t> phase = std::nullopt, Job_Information_Type* job = nullptr,
                                 File_Lines_Type* file_lines = nullptr,
                                 std::optional<std::string_view> car_type = std::nullopt);

// ---------------------------------------------------------------------------
// CIF reader (the item readers search lines start..end; `start` moves to the line
// of the item found)
// ---------------------------------------------------------------------------
/// _cell_length_a .. _cell_angle_gamma, each searched from `start` (defaults 1, 1, 1,
/// 90, 90, 90 and standard deviations 0).
void Get_CIF_Cell_Items(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell);
void Get_CIF_Cell_Items(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell,
                        Cell_Parameters& sigmas);
/// _diffrn_radiation_wavelength (0.71073 without one).
void Get_CIF_Wavelength(const std::vector<std::string>& lines, int32_t& start, int32_t end, float& wavelength);
/// _diffrn_ambient_pressure in GPa (0 and 1e-5 without one).
void Get_CIF_Pressure(const std::vector<std::string>& lines, int32_t& start, int32_t end, float& pressure,
                      float& sigma);
/// _diffrn_ambient_temperature (298 and 1 without one).
void Get_CIF_Temperature(const std::vector<std::string>& lines, int32_t& start, int32_t end, float& temperature,
                         float& sigma);
/// _cell_formula_units_Z (0 without one).
void Get_CIF_Z(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& z);
/// _chemical_name_common, else _chemical_name_systematic.
void Get_CIF_Chemical_Name(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& name);
/// _publ_section_title.
void Get_CIF_Title(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& title);
/// The element symbols and amounts of _chemical_formula_sum (at most 15).
void Get_CIF_Formula(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                     std::vector<std::string>& symbols);
void Get_CIF_Formula(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                     std::vector<std::string>& symbols, std::vector<float>& amounts);
/// _symmetry_space_group_name_Hall, else _space_group_name_Hall (in quotes).
void Get_CIF_Hall_Symbol(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& symbol);
/// _symmetry_space_group_name_H-M, else _space_group_name_H-M_alt (in quotes), with
/// its setting suffix normalised ("R -3 m H" gives "R -3 m"); the value is first cut to
/// `symbol_length` characters.
void Get_CIF_HM_Symbol(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& symbol,
                       std::size_t symbol_length = 80);
/// The quoted operator texts of the symmetry loop, up to the first blank line.
void Get_CIF_Symmetry_Operators(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                                std::vector<std::string>& operators);
/// The atoms of the atom-site loops with the U values of the anisotropic loop.
/// Clears the error state on entry and sets it when the loop has no coordinates or no rows.
void Get_CIF_Atom_Sites(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                        Atom_Site_List_Type& atoms);
/// Data block `phase` (1 when absent) as a structure; a file of several structure blocks
/// names the block read and the blocks left in Formats_Warning(). The error state is
/// cleared on entry.
void Read_CIF_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                    Space_Group_Type& group, Atom_Site_List_Type& atoms,
                    std::optional<std::string_view> car_type = std::nullopt,
                    std::optional<int32_t> phase = std::nullopt);

// ---------------------------------------------------------------------------
// SHELX reader (the instruction readers search lines start..end)
// ---------------------------------------------------------------------------
/// The text after TITL.
void Get_SHELX_Title(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& title);
/// CELL (wavelength and six parameters) and ZERR (Z and six standard deviations).
void Get_SHELX_Cell(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell,
                    Cell_Parameters* sigmas = nullptr, float* wavelength = nullptr, int32_t* z = nullptr);
/// The LATT code (1 without one).
void Get_SHELX_Lattice(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& code);
/// The texts of the SYMM instructions.
void Get_SHELX_Symmetry(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                        std::vector<std::string>& texts);
/// The SFAC names and, when asked for, the UNIT numbers.
void Get_SHELX_Content(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                       std::vector<std::string>& names, std::vector<float>* amounts = nullptr);
/// The FVAR values (count 1 and every value 1 without one).
void Get_SHELX_Free_Variables(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                              std::vector<float>& values);
/// The atom lines of lines start..end, with fixed parameters, free-variable
/// occupancies and riding U values decoded.
void Get_SHELX_Atoms(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t n_free_variables,
                     const std::vector<float>& free_variables, const std::vector<std::string>& sfac_names,
                     const Cell_Type& cell, Atom_Site_List_Type& atoms);
/// The structure of a SHELX file.
void Read_SHELX_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                      Space_Group_Type& group, Atom_Site_List_Type& atoms,
                      std::optional<std::string_view> car_type = std::nullopt);

// ---------------------------------------------------------------------------
// Phases of refinement control files
// ---------------------------------------------------------------------------
/// Phase `phase` (1 when absent) of a control file: its cell, space group and atoms.
void Read_PCR_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                    Space_Group_Type& group, Atom_Site_List_Type& atoms,
                    std::optional<std::string_view> car_type = std::nullopt,
                    std::optional<int32_t> phase = std::nullopt);

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------
/// The structure as a CIF file: form 0 the single-crystal submission form, 1 the powder
/// submission form, 2 the structural data alone. A file that cannot be written is a
/// fatal error: the input/output message on the error stream, then Fatal_Library_Error.
void Write_CIF_Submission_Form(const std::string& File_Name, int32_t Form_Code, std::string_view Block_Name,
                               const Cell_Type& Cell, const Space_Group_Type& Space_Group,
                               const Atom_Site_List_Type& Atom_List);
/// The template of the CIF block of a powder profile (block id 0: unknown).
void Write_CIF_Powder_Profile(const std::string& File_Name, int32_t Block_Id);

/// A QKD file on an open unit: header, cell, space group and atoms.
void Write_QKD(int32_t unit, const Cell_Type& cell, const Space_Group_Type& group, const Atom_Site_List_Type& atoms,
               std::optional<std::string_view> title = std::nullopt);
/// The same for a molecular crystal: header, then free atoms and MOLEX blocks.
void Write_QKD(int32_t unit, const Molecular_Crystal_Type& crystal, std::optional<std::string_view> title = std::nullopt);
/// The atom block alone; with a cell the anisotropic values are also given converted.
void Write_QKD_Atoms(const Atom_Site_List_Type& atoms, int32_t unit = 6, const Cell_Type* cell = nullptr);
/// The atom block of the crystal's free atoms.
void Write_QKD_Atoms(const Molecular_Crystal_Type& crystal, int32_t unit = 6);
/// The free atoms (nothing when there are none), then one MOLEX block per molecule.
void Write_QKD_Atoms_Molecules(const Molecular_Crystal_Type& crystal, int32_t unit = 6);

/// A SHELX instruction file: job 0 Patterson, 1 direct methods, 2 refinement (with
/// the atoms), any other no job lines. A file that cannot be opened sets the error state.
void Write_SHELX_Template(const std::string& File_Name, int32_t Job_Code, std::string_view Title, float Wavelength,
                          int32_t Z_Formula, const Cell_Type& cell, const Space_Group_Type& group,
                          const Atom_Site_List_Type& atoms);

}  // namespace orvl
