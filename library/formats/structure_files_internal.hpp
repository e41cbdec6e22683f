// structure_files_internal.hpp
// Helpers shared by the sources of the structure-file module; not part of its
// interface.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/text/number_words.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl::formats_internal {

/// The structure file that Readn_Set_Crystal_Structure is reading (empty otherwise),
/// named by the messages that point at one of its lines.
inline thread_local std::string Source_File_Name;

/// " at line N", followed by " of <file>" while a named file is read.
std::string Line_Reference(int32_t line);

/// False, with the error state set naming `line` (0: no line), when cell parameters read
/// from a file lie outside the physical range of Cell_Parameters_Fault.
bool Cell_In_Range(const Cell_Vector& lengths, const Cell_Vector& angles, int32_t line);

/// The operator of `text`, read once; nullopt, with the error state set naming the field
/// that does not read, `what` (the keyword or item that gives the operator) and the line,
/// when `text` is no operator text of three fields: a damaged operator ("-x,1/2+y,abc/2-z")
/// would build another group.
std::optional<Sym_Op_Type> Operator_Of_Text(std::string_view text, std::string_view what, int32_t line);

/// std::round's value of v (halves away from zero, the sign kept: -0.3 gives -0), without
/// its call below 2^22.
float Rounded(float v);

/// The multiple of 1/12 nearest t, when t lies within the rounding of written decimals of
/// it (four decimals, 0.3333, 0.6667); nullopt otherwise.
std::optional<float> Twelfths_Of_Decimal(float t);

/// An operator read from its text, with what the reading of a symmetry loop asks of it: its
/// key in one word (Operator_Word), whether its rotation is unimodular (integer, of
/// determinant 1 or -1), and whether each translation is 0 or a multiple of 1/12 already
/// (Twelfths_Of_Decimal leaves it as it is). All kept with the text.
struct Read_Operator_Type {
  Sym_Op_Type Op;
  uint64_t Word = 0;
  bool Word_Fits = false;  // false when the key does not fit in a word
  bool Unimodular = false;
  bool Exact_Twelfths = false;
};

/// Operator_Of_Text with what is kept of the operator.
std::optional<Read_Operator_Type> Read_Operator_Of_Text(std::string_view text, std::string_view what, int32_t line);

/// Empties this thread's operators read from texts (a benchmark's cold start).
void Forget_Read_Operators();

/// Line `number` (from 1) of `lines`; an empty line outside them.
const std::string& Line_Of(const std::vector<std::string>& lines, int32_t number);

/// Character `position` (from 1) of `text`; a blank beyond its end.
char Char_At(std::string_view text, std::size_t position);

/// The first `n` characters of `text`, blank-padded, in upper or lower case.
std::string Upper_Head(std::string_view text, std::size_t n);
std::string Lower_Head(std::string_view text, std::size_t n);

/// Characters `from` to `to` (from 1, both included) of `text`; empty outside it.
std::string Columns(std::string_view text, std::size_t from, std::size_t to);

/// True when the text holds nothing but blanks.
bool Is_Blank(std::string_view text);

/// The element symbol of a species or label: the first character in upper case,
/// followed by the second in lower case unless that one is in `stop_characters`.
std::string Chem_Symbol_Of(std::string_view word, std::string_view stop_characters);

/// The element of an atom label that names no species ("Ca1", "Ob", "C(11)", "Si2a"): the
/// letters up to the first other character, of which two are kept only when they make an
/// element, preferably one of `formula` (the elements of the structure, when known); else
/// the first letter. "Wa" (water) stays: Species_Element takes it for oxygen.
std::string Element_Of_Label(std::string_view label, const std::vector<std::string>& formula);
/// The element symbols of a chemical formula, in order and once each ("Ca2 Al2 Si O7" and
/// "Ca2Al2SiO7" give Ca, Al, Si, O).
std::vector<std::string> Formula_Elements(std::string_view formula);

/// Working lines: each line cut to the working length.
std::vector<std::string> Working_Lines(const std::vector<std::string>& lines, int32_t count);

/// True when line `i` is one the keyword search takes for `name`: not blank, not a
/// "!" comment, and holding the name in any case.
bool Keyword_Line(const std::vector<std::string>& lines, int32_t i, std::string_view name);

/// The range of phase `phase` of QKD lines: from its "phase_" line to the next one
/// (both included), the last phase to the end; a file without "phase_" lines is one
/// phase, and a phase that does not exist is the last line alone.
std::array<int32_t, 2> QKD_Phase_Range(const std::vector<std::string>& lines, int32_t n, int32_t phase);

/// The lines of a text held elsewhere (a file read whole, or a caller's lines), numbered
/// from 1, without a copy of any of them.
class Line_Views {
 public:
  Line_Views() = default;
  /// Views of the whole of each line of `lines`.
  explicit Line_Views(const std::vector<std::string>& lines);
  void Reserve(std::size_t n) { lines_.reserve(n); }
  void Add(std::string_view line) { lines_.push_back(line); }
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  /// The lines in order (line 1 first).
  std::span<const std::string_view> Views() const { return lines_; }
  /// Line `number` (from 1); an empty line outside them.
  std::string_view operator[](int32_t number) const {
    return number >= 1 && number <= Count() ? lines_[static_cast<std::size_t>(number - 1)] : std::string_view();
  }

 private:
  std::vector<std::string_view> lines_;
};

/// The working lines of a structure file held once: the text, tabs made blanks, and its
/// lines, each cut to the working length, as views into it.
struct Working_Text {
  std::unique_ptr<char[]> bytes;  // the text: every byte written before it is read
  std::size_t size = 0;
  Line_Views lines;

  std::string_view Text() const { return {bytes.get(), size}; }
};

/// Get_Working_Lines of a CIF without a string per line: the same messages, the lines cut to
/// CIF's own length (CIF_Working_Line_Length), and `file_lines` filled the same way when it is
/// given empty.
bool Get_Working_Text(const std::string& file_name, File_Lines_Type* file_lines, Working_Text& text);

/// Read_CIF_Phase on lines held as views.
void Read_CIF_Block(const Line_Views& lines, int32_t n_lines, Cell_Type& cell, Space_Group_Type& group,
                    Atom_Site_List_Type& atoms, std::optional<std::string_view> car_type,
                    std::optional<int32_t> phase);

/// The working lines of a structure file: copies of `file_lines` when it holds lines,
/// else the file's lines (then also stored in `file_lines` when given). False, with the
/// error state set, when the file is missing or empty.
bool Get_Working_Lines(const std::string& file_name, File_Lines_Type* file_lines, std::vector<std::string>& lines);

/// The space group record at its default contents, the atom list emptied.
void Reset_Group_And_Atoms(Space_Group_Type& group, Atom_Site_List_Type& atoms);

/// Site multiplicity of `position` in the group, counting distinct images in the cell;
/// kept per thread with the group's operators (those of a lattice given by its vectors
/// aside).
int32_t Multiplicity_Of(const Atom_Vector& position, const Space_Group_Type& group);

/// The kinds of the operators of the group (Settling_Kinds_Of), kept per thread with its
/// site multiplicities: made once for a group, whatever the number of files that name it.
std::shared_ptr<const Settling_Kinds_Type> Kept_Settling_Kinds(const Space_Group_Type& group);

/// An operator as its rotation and its translation in 24ths reduced to 0..23.
using Operator_Key = std::array<int32_t, 12>;
Operator_Key Operator_Key_Of(const Sym_Op_Type& op);
/// The key of an operator in one word, when every rotation element lies in -8..7 (4 bits;
/// the remainders take 5): equal words for equal keys only. False when one does not fit.
bool Operator_Word(const Sym_Op_Type& op, uint64_t& word);
/// The words of the group's operators, sorted, kept per thread with its site
/// multiplicities; nullptr when one does not fit in a word.
std::shared_ptr<const std::vector<uint64_t>> Kept_Operator_Words(const Space_Group_Type& group);

/// Operators of the group but the identity that share the first row of their rotation and
/// the first coordinate of their translation (in the cell): the first coordinate of an image
/// is worked out once for all of them, by the first (in a cubic F group, 12 kinds of 191).
struct First_Row_Operators {
  std::vector<int32_t> ops;  ///< their numbers, ascending
};
std::vector<First_Row_Operators> Operators_By_First_Row(const Space_Group_Type& group);

struct Kept_Sites;

/// What this thread keeps of one group (the multiplicities of its sites, the kinds of its
/// operators, its operators by the first row of their rotations), looked up once for the
/// atoms of a block rather than at each of them. The group stays as it is while it is used.
class Kept_Group_Sites {
 public:
  explicit Kept_Group_Sites(const Space_Group_Type& group);
  /// Multiplicity_Of the position in the group.
  int32_t Multiplicity(const Atom_Vector& position) const;
  /// Kept_Settling_Kinds of the group.
  std::shared_ptr<const Settling_Kinds_Type> Settling_Kinds() const;
  /// Operators_By_First_Row of the group, made once.
  std::shared_ptr<const std::vector<First_Row_Operators>> By_First_Row() const;

 private:
  const Space_Group_Type& group_;
  Kept_Sites* sites_;  // nullptr when the store is full
};

/// General multiplicity of the group, at least 1.
int32_t General_Multiplicity(const Space_Group_Type& group);

/// The transformation that takes a structure whose operators are those of a tabulated
/// group in another cell to the group's tabulated setting: x' = P^-1 x + Shift, the columns
/// of P the new axes in the old cell. Row: the settings-table row reached, -1 when none.
/// Pure_Translations: the operators' translations without rotation that are not whole
/// cells (those of a supercell).
/// Metric: that of the given cell made to keep the operators exactly (the mean of their
/// images R^T G R), and Metric_Departure the largest departure of an image from the given
/// metric, over its largest squared length; Cell_Keeps_Operators false when one departs
/// beyond the precision of a symmetry search (no setting is then sought).
struct Setting_Move_Type {
  int32_t Row = -1;
  std::array<std::array<double, 3>, 3> P{};
  std::array<double, 3> Shift{};
  std::vector<Real_Vector_3> Pure_Translations;
  std::array<std::array<double, 3>, 3> Metric{};
  double Metric_Departure = 0.0;
  bool Cell_Keeps_Operators = true;
};
/// True when the pure translations of a list of operators (translations without rotation
/// that are not whole cells) are not the centring of a tabulated lattice: those of a
/// supercell.
bool Is_Supercell_Translations(const std::vector<Real_Vector_3>& translations);
/// The move of the group of the operators `ops` (every operator, centring included) in
/// the cell of direct metric `metric`: to the primitive cell of the lattice of the pure
/// translations, then to the tabulated cell of at most four lattice points that the
/// operators keep, the standard setting of the group preferred, then the shortest axes.
Setting_Move_Type Find_Tabulated_Setting(std::span<const Sym_Op_Type> ops, const Cell_Matrix& metric);
/// The cell, the atoms (coordinates, anisotropic parameters as betas, multiplicities) and
/// the group moved by `move`; the group is the tabulated one of its row.
void Move_Structure(const Setting_Move_Type& move, Cell_Type& cell, Space_Group_Type& group,
                    Atom_Site_List_Type& atoms);
/// "a'=..., b'=..., c'=...  -> Origin: (...)" of the move.
std::string Setting_Move_Text(const Setting_Move_Type& move);
/// The words that say the cell was made to keep its operators, when it departed from them.
std::string Metric_Departure_Text(const Setting_Move_Type& move);
/// What the move of a structure whose operators are those of `group` (moved) in another
/// cell says.
std::string Another_Cell_Text(const Space_Group_Type& group, const Setting_Move_Type& move);
/// The translations as fractions, the first `shown` of them and how many more.
std::string Translations_Text(const std::vector<Real_Vector_3>& translations, std::size_t shown);

/// Anisotropic values and their standard deviations turned into beta values according
/// to their kind ("u_ij" or "b_ij"), the kind set to "beta" in every case.
void Aniso_To_Beta(Atom_Site_Type& atom, const Cell_Type& cell);

/// The record emptied in place (equal to a new one; the room of its texts is kept).
void Clear_Group(Space_Group_Type& group);

/// Empties this thread's kept groups and site multiplicities (a benchmark's cold start).
void Forget_Kept_Groups();

/// The group of a structure file's operators, read from its texts (at most 192 are
/// taken), in mode "gen" or "fix". These builds and those below return their fault (the
/// symmetry error state the build left, its flag down when the group was built).
Error_Record_Type Group_From_Operators(std::span<const Sym_Op_Type> ops, std::string_view mode,
                                       Space_Group_Type& group);

/// Builds the group from the symbol of a structure file (Hermann-Mauguin or Hall symbol,
/// or a number). A Hermann-Mauguin symbol with a setting suffix, written ":1", ":2",
/// ":R" or ":H" in either case with or without blanks, or a rhombohedral symbol followed
/// by the word R or H ("R -3 c R"), is built as the tabulated setting of that suffix;
/// one not tabulated (":2", ":H" and suffixes of groups without such settings) is the
/// plain symbol, whose default setting is that one. Other texts go to the builder as
/// they are.
Error_Record_Type Group_From_Symbol(std::string_view symbol, Space_Group_Type& group);

/// Group_From_Symbol for a symbol read together with the cell of its structure: a
/// rhombohedral symbol that names no axes (`names_axes` false and no suffix) takes
/// rhombohedral axes from a rhombohedral cell (a = b = c, alpha = beta = gamma, not 90).
Error_Record_Type Group_From_Symbol_And_Cell(std::string_view symbol, bool names_axes, const Cell_Parameters& cell,
                                             Space_Group_Type& group);

/// False, with the error state naming the phase, the symbol and the line (when `line` is
/// positive), when the group and the cell disagree on the axes of a rhombohedral lattice
/// (Rhombohedral_Axes_Conflict).
bool Axes_Agree_With_Cell(const Space_Group_Type& group, const Cell_Parameters& cell, std::string_view symbol,
                          int32_t phase, int32_t line);

/// One data block of a CIF file: its "data_" line, its last line and its name.
struct CIF_Block {
  int32_t first = 0;
  int32_t last = 0;
  std::string name;
};

/// The data blocks that hold structures, in file order: every block but the global
/// ones, or the first global block when the file has no other. A block ends on the
/// line before the next "data_" line (left-adjusted, in any case).
std::vector<CIF_Block> CIF_Data_Blocks(const Line_Views& lines, int32_t n);

/// The rows of a CIF block beside its atoms, as the site check takes them: the line of each
/// row, the note the reading left of it (the move of an atom put on its special position),
/// and how many copies of the atom its settling put on its one position (1 when it stayed):
/// a listing of every atom of the cell gives that many rows there.
struct CIF_Site_Rows {
  std::vector<int32_t> lines;
  std::vector<std::string> notes;
  std::vector<int32_t> copies;
};

/// False, with the error state naming both lines, when two atoms of a CIF block (row k of
/// the file at block.lines[k]) are one atom given twice: atoms of one element whose
/// positions, taken to the same cell, stand closer than Special_Position_Distance, directly
/// or on an image of each other under another operator of `group`, given under the same
/// label or with site occupancies (Occ times the general multiplicity of `group` over Mult)
/// that sum beyond one atom. Atoms of different elements at one position are a mixed site,
/// and atoms of one element under other labels that make one atom at most a split site: both
/// are kept. A block that gives atoms twice so but lists every atom of the cell (each row's
/// images are rows of its element and occupancy) keeps one row of each atom: its images are
/// dropped from `atoms` and `block.lines`, which a note naming the lines says. A block that
/// reads both ways keeps its rows, saying so. The notes of the rows kept are said first.
bool Sites_Given_Once(Atom_Site_List_Type& atoms, CIF_Site_Rows& block, const Space_Group_Type& group,
                      const Cell_Type& cell);

/// Eight pi squared, the factor between U and B.
inline constexpr float Eight_Pi2 = 78.95683f;
inline constexpr float Eight_Pi2_Short = 78.9568f;
/// Operator texts a reader hands to the space-group builder at most.
inline constexpr int32_t Max_Operator_Texts = 192;

}  // namespace orvl::formats_internal

namespace orvl::formats_internal {

/// The phases of a refinement control file as its comment and marker lines give them.
struct PCR_Phases {
  bool no_phase_information = false;        // no announced number of phases, or 0
  bool too_few = false;                     // fewer "Data for PHASE" blocks than announced
  int32_t announced = 0;
  std::vector<int32_t> first_lines;         // name line of each phase found
  std::vector<std::string> names;           // trimmed text of that line
};

/// Layout, number of phases and the name line of each phase of control-file lines.
PCR_Phases Find_PCR_Phases(const std::vector<std::string>& lines, int32_t n_lines);

inline constexpr std::string_view No_Phase_Information =
    " No Phase information was found in this PCR file. Please, check it! ";
inline constexpr std::string_view Locating_Phases_Failed = " Locating Phases failed in this PCR. Please, check it!";

}  // namespace orvl::formats_internal
