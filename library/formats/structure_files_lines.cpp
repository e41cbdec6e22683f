// structure_files_lines.cpp
// The module's error state, files held as lines, the phase lists of CIF and
// control files, the helpers every reader shares, and the entry point that
// reads a whole structure file with the reader of its kind.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <memory>
#include <limits>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/text/byte_order_mark.hpp"
#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/math/error_state.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_lines.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

void Set_Formats_Warning(std::string_view message) {
  Error_Record_Type& warning = Formats_Warning_Record;
  if (warning.Flag && !warning.Text.empty()) warning.Text += ";";
  else warning.Text.clear();
  warning.Text += message;
  warning.Flag = true;
}

namespace formats_internal {

std::string Line_Reference(int32_t line) {
  std::string where = " at line " + std::to_string(line);
  if (!Source_File_Name.empty()) where += " of " + Source_File_Name;
  return where;
}

bool Cell_In_Range(const Cell_Vector& lengths, const Cell_Vector& angles, int32_t line) {
  const std::string fault = Cell_Parameters_Fault(lengths, angles);
  if (fault.empty()) return true;
  Set_Formats_Error(" => The " + fault + (line > 0 ? Line_Reference(line) : std::string()));
  return false;
}

namespace {

/// The operator texts this thread has read, each with its operator: the files of a set share
/// most of them, and a text is read once. Emptied when it grows past its bound.
struct Read_Operators {
  /// Texts of a dozen or two characters: mixed eight at a time.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      constexpr uint64_t Mix = 0x9E3779B97F4A7C15ULL;
      uint64_t h = text.size() * Mix;
      std::size_t k = 0;
      for (; k + 8 <= text.size(); k += 8) {
        uint64_t w = 0;
        std::memcpy(&w, text.data() + k, 8);
        h = (h ^ w) * Mix;
        h ^= h >> 29;
      }
      uint64_t w = 0;
      if (k < text.size()) std::memcpy(&w, text.data() + k, text.size() - k);
      h = (h ^ w) * Mix;
      return static_cast<std::size_t>(h ^ (h >> 32));
    }
  };
  static constexpr std::size_t Bound = 4096;
  std::unordered_map<std::string, Read_Operator_Type, Hash, std::equal_to<>> ops;
};

Read_Operators& Operators_Read() {
  thread_local Read_Operators read;
  return read;
}

}  // namespace

void Forget_Read_Operators() { Operators_Read().ops.clear(); }

namespace {

/// Decimals of a translation closer than this to a multiple of 1/12 are that multiple:
/// four decimals (0.3333, 0.6667) lie within 5e-5 of it.
constexpr float Written_Decimal_Tolerance = 1.0e-4f;

}  // namespace

float Rounded(float v) {
  // Below 2^22 the whole part is taken by a conversion, exactly, which costs a few
  // instructions where the call costs a call's worth; other values (and NaN) through
  // std::round.
  const float a = std::fabs(v);
  if (!(a < 4194304.0f)) return std::round(v);
  float whole = static_cast<float>(static_cast<int32_t>(a));
  if (a - whole >= 0.5f) whole += 1.0f;
  return std::copysign(whole, v);
}

std::optional<float> Twelfths_Of_Decimal(float t) {
  const float twelfths = Rounded(12.0f * t);
  if (std::fabs(t - twelfths / 12.0f) > Written_Decimal_Tolerance) return std::nullopt;
  return twelfths / 12.0f;
}

std::optional<Read_Operator_Type> Read_Operator_Of_Text(std::string_view text, std::string_view what, int32_t line) {
  Read_Operators& read = Operators_Read();
  if (const auto known = read.ops.find(text); known != read.ops.end()) return known->second;
  const Operator_Text_Reading_Type reading = Read_Operator_Text(text);
  if (reading.Read()) {
    Read_Operator_Type op{reading.Op};
    op.Word_Fits = Operator_Word(op.Op, op.Word);
    const int32_t det = Determinant(op.Op.Rotation);
    op.Unimodular = det == 1 || det == -1;
    op.Exact_Twelfths = std::all_of(op.Op.Translation.begin(), op.Op.Translation.end(), [](float t) {
      if (t == 0.0f) return true;
      const std::optional<float> twelfths = Twelfths_Of_Decimal(t);
      return twelfths && !(std::fabs(*twelfths - t) > 1.0e-6f);
    });
    if (read.ops.size() >= Read_Operators::Bound) read.ops.clear();
    read.ops.emplace(text, op);
    return op;
  }
  Set_Formats_Error(" => " + std::string(what) + ": " + reading.Refusal + Line_Reference(line));
  return std::nullopt;
}

std::optional<Sym_Op_Type> Operator_Of_Text(std::string_view text, std::string_view what, int32_t line) {
  const std::optional<Read_Operator_Type> read = Read_Operator_Of_Text(text, what, line);
  if (!read) return std::nullopt;
  return read->Op;
}

const std::string& Line_Of(const std::vector<std::string>& lines, int32_t number) {
  static const std::string none;
  if (number < 1 || static_cast<std::size_t>(number) > lines.size()) return none;
  return lines[Slot(number)];
}

char Char_At(std::string_view text, std::size_t position) {
  return position >= 1 && position <= text.size() ? text[position - 1] : ' ';
}

std::string Upper_Head(std::string_view text, std::size_t n) { return Upper_Case(Pad_Text(text, n)); }
std::string Lower_Head(std::string_view text, std::size_t n) { return Lower_Case(Pad_Text(text, n)); }

std::string Columns(std::string_view text, std::size_t from, std::size_t to) {
  if (from < 1) from = 1;
  if (to > text.size()) to = text.size();
  if (to < from) return {};
  return std::string(text.substr(from - 1, to - from + 1));
}

bool Is_Blank(std::string_view text) { return Len_Trim(text) == 0; }

std::string Chem_Symbol_Of(std::string_view word, std::string_view stop_characters) {
  const char first = Char_At(word, 1);
  const char second = Char_At(word, 2);
  std::string symbol = Upper_Case(std::string(1, first));
  if (stop_characters.find(second) == std::string_view::npos) symbol += Lower_Case(std::string(1, second));
  return Trim_Text(symbol);
}

namespace {

bool Is_Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string Element_Of_Label(std::string_view label, const std::vector<std::string>& formula) {
  const std::string text = Trim_Text(Adjust_Left(label));
  std::size_t letters = 0;
  while (letters < text.size() && letters < 2 && Is_Letter(text[letters])) ++letters;
  if (letters == 0) return Chem_Symbol_Of(text, "1234567890+-");
  const std::string one = Upper_Case(text.substr(0, 1));
  const std::string two = letters == 2 ? one + Lower_Case(text.substr(1, 1)) : std::string();
  const auto in_formula = [&](const std::string& s) {
    return std::find(formula.begin(), formula.end(), s) != formula.end();
  };
  const bool two_element = !two.empty() && Is_Element_Symbol(two);
  if (two_element && in_formula(two)) return two;
  if (Is_Element_Symbol(one) && in_formula(one)) return one;
  if (two == "Wa" && !in_formula("W")) return two;
  return two_element ? two : one;
}

std::vector<std::string> Formula_Elements(std::string_view formula) {
  std::vector<std::string> elements;
  for (std::size_t k = 0; k < formula.size(); ++k) {
    if (formula[k] < 'A' || formula[k] > 'Z') continue;
    std::string symbol(1, formula[k]);
    if (k + 1 < formula.size() && formula[k + 1] >= 'a' && formula[k + 1] <= 'z') symbol += formula[++k];
    if (std::find(elements.begin(), elements.end(), symbol) == elements.end()) elements.push_back(symbol);
  }
  return elements;
}

std::vector<std::string> Working_Lines(const std::vector<std::string>& lines, int32_t count) {
  std::vector<std::string> work;
  work.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int32_t i = 1; i <= count; ++i) {
    std::string line = Line_Of(lines, i).substr(0, Working_Line_Length);
    // A tab separates words like a blank, as the formats read here allow it.
    std::replace(line.begin(), line.end(), '\t', ' ');
    work.push_back(std::move(line));
  }
  return work;
}

bool Keyword_Line(const std::vector<std::string>& lines, int32_t i, std::string_view name) {
  const std::string line = Strip_Text(Line_Of(lines, i));
  if (line.empty() || line[0] == '!') return false;
  return Lower_Case(line).find(Lower_Case(Strip_Text(name))) != std::string::npos;
}

/// First line of every "phase_" block and the range of phase `phase`: from its first
/// line to the next one (both included), the last one to the end of the lines.
Phase_Range QKD_Phase_Range(const std::vector<std::string>& lines, int32_t n, int32_t phase) {
  std::vector<int32_t> starts;
  for (int32_t i = 1; i <= n; ++i)
    if (Lower_Head(Line_Of(lines, i), 6) == "phase_") starts.push_back(i);
  if (starts.empty()) starts.push_back(1);
  auto entry = [&](int32_t k) {
    return k >= 1 && static_cast<std::size_t>(k) <= starts.size() ? starts[Slot(k)] : n;
  };
  return {entry(phase), entry(phase + 1)};
}

void Reset_Group_And_Atoms(Space_Group_Type& group, Atom_Site_List_Type& atoms) {
  atoms.Atom_Count = 0;
  atoms.Atoms.clear();
  Clear_Group(group);
}

int32_t General_Multiplicity(const Space_Group_Type& group) { return std::max(group.Multiplicity, 1); }

void Aniso_To_Beta(Atom_Site_Type& atom, const Cell_Type& cell) {
  // The standard deviations are converted with the values, so that both are of the
  // kind the record names (the writers convert them back the same way).
  if (atom.Aniso_Kind == "u_ij") {
    atom.Aniso = U_To_Beta(atom.Aniso, cell);
    atom.Aniso_Sigma = U_To_Beta(atom.Aniso_Sigma, cell);
  } else if (atom.Aniso_Kind == "b_ij") {
    atom.Aniso = B_To_Beta(atom.Aniso, cell);
    atom.Aniso_Sigma = B_To_Beta(atom.Aniso_Sigma, cell);
  }
  atom.Aniso_Kind = "beta";
}

Error_Record_Type Group_From_Operators(std::span<const Sym_Op_Type> ops, std::string_view mode,
                                       Space_Group_Type& group) {
  return Set_SpaceGroup_Kept("", group, ops.first(std::min<std::size_t>(ops.size(), Max_Operator_Texts)), mode);
}

namespace {

/// A symbol split into its text and the setting code of its suffix (1, 2, R or H);
/// an empty code when the symbol carries none.
struct Suffixed_Symbol {
  std::string base;
  std::string code;
};

/// The text with every blank removed.
std::string Packed(std::string_view text) { return Trim_Text(Remove_Blanks(text)); }

bool Is_Setting_Code(const std::string& code) { return code == "1" || code == "2" || code == "R" || code == "H"; }

Suffixed_Symbol Split_Setting_Suffix(const std::string& symbol) {
  const std::size_t colon = symbol.find(':');
  if (colon != std::string::npos) {
    const std::string code = Upper_Case(Packed(symbol.substr(colon + 1)));
    if (Is_Setting_Code(code)) return {Strip_Text(symbol.substr(0, colon)), code};
    return {};
  }
  // "R -3 c R", "R 3 m H": the axes as a last word of a rhombohedral symbol.
  const std::size_t blank = symbol.rfind(' ');
  if (blank == std::string::npos || Upper_Case(symbol.substr(0, 1)) != "R") return {};
  const std::string code = Upper_Case(symbol.substr(blank + 1));
  if (code != "R" && code != "H") return {};
  return {Strip_Text(symbol.substr(0, blank)), code};
}

bool Is_Number_Text(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The tabulated Hermann-Mauguin symbol that `base` with the suffix `code` spells;
/// empty when there is none.
std::string Tabulated_Setting(const std::string& base, const std::string& code) {
  const int32_t row = HM_Setting_Row(base + ":" + code);
  if (row <= 0) return {};
  const std::string symbol = Trim_Text(Spgr_Info_Row(row).HM_Symbol);
  // Only a row of that suffix: ":2" and ":H" are the plain rows, built from the plain symbol.
  return symbol.find(':') == std::string::npos ? std::string() : symbol;
}
}  // namespace

Error_Record_Type Group_From_Symbol(std::string_view symbol, Space_Group_Type& group) {
  const std::string text = Strip_Text(symbol);
  const Suffixed_Symbol s = Split_Setting_Suffix(text);
  // Numbers read their own choice after a colon.
  if (s.code.empty() || s.base.empty() || Is_Number_Text(s.base)) return Set_SpaceGroup_Kept(text, group);
  const std::string tabulated = Tabulated_Setting(s.base, s.code);
  if (tabulated.empty()) return Set_SpaceGroup_Kept(s.base, group);
  return Set_SpaceGroup_Kept(tabulated, group, std::nullopt, "HMS");
}

Error_Record_Type Group_From_Symbol_And_Cell(std::string_view symbol, bool names_axes, const Cell_Parameters& cell,
                                             Space_Group_Type& group) {
  const std::string text = Strip_Text(symbol);
  const bool rhombohedral = !text.empty() && (text[0] == 'R' || text[0] == 'r');
  // A symbol with a change of basis in brackets names its axes by the change.
  const bool changed = text.find('(') != std::string::npos;
  if (rhombohedral && !names_axes && !changed && Split_Setting_Suffix(text).code.empty() && Rhombohedral_Cell(cell)) {
    Error_Record_Type fault = Group_From_Symbol(text + ":R", group);
    if (!fault.Flag && group.Multiplicity > 0) return fault;
  }
  return Group_From_Symbol(text, group);
}

bool Axes_Agree_With_Cell(const Space_Group_Type& group, const Cell_Parameters& cell, std::string_view symbol,
                          int32_t phase, int32_t line) {
  const std::string conflict = Rhombohedral_Axes_Conflict(group, cell);
  if (conflict.empty()) return true;
  const std::string named = Strip_Text(symbol).empty() ? std::string() : " '" + Strip_Text(symbol) + "'";
  Set_Formats_Error(" => Phase " + std::to_string(phase) + ": the space group" + named + " " + conflict +
                    (line > 0 ? " (line " + std::to_string(line) + ")" : std::string()));
  return false;
}

}  // namespace formats_internal

using namespace formats_internal;

std::string Species_Element(std::string_view symbol) {
  const std::string s = Trim_Text(Adjust_Left(symbol));
  if (Upper_Case(s) == "WA") return "O";
  if (!s.empty() && s[0] == 'K' && (s.size() < 2 || s[1] != 'r')) return "K";
  return s;
}

std::string Species_Scattering_Symbol(std::string_view type, std::string_view element) {
  const std::string word = Trim_Text(Adjust_Left(type));
  const std::string normalised = Normalised_Species(word);
  if (Is_Element_Symbol(normalised.substr(0, normalised.find_first_of("+-"))))
    return word.substr(0, Atom_Scat_Length);
  return Trim_Text(element);
}

std::string Move_To_Tabulated_Origin(Space_Group_Type& group, Atom_Site_List_Type& atoms) {
  if (group.Multiplicity < 1 || HM_Setting_Row(group.HM_Symbol) > 0) return {};
  const Origin_Shift_Type found = Tabulated_Origin_Shift(group);
  if (found.Row <= 0) return {};
  Space_Group_Type tabulated;
  if (Set_SpaceGroup_Kept(Trim_Text(Spgr_Info_Row(found.Row).Hall_Symbol), tabulated, std::nullopt, "HAL").Flag ||
      tabulated.Multiplicity != group.Multiplicity)
    return {};
  for (Atom_Site_Type& atom : atoms.Atoms)
    for (std::size_t c = 0; c < 3; ++c) {
      atom.Pos[c] += found.Shift[c];
      if (atom.Pos[c] >= 1.0f) atom.Pos[c] -= 1.0f;
    }
  group = std::move(tabulated);
  std::string shift;
  Vector_Fraction_Text(found.Shift, shift);
  return " => The symmetry operators are those of " + Trim_Text(group.HM_Symbol) +
         " with another origin: the atoms are moved by " + shift + " to its tabulated origin";
}


namespace {

/// How a read of a whole file went: read, not read (no regular file there: the readers then
/// say what the name is), or failed, the file there but not opened or not read whole (the
/// error state then names the file and the reason).
enum class File_Read { Read, Not_Read, Failed };

/// The bytes of a regular file, in a buffer made for them and not zeroed first (every
/// byte kept is read into it).
File_Read Read_File_Bytes(const std::string& file_name, std::unique_ptr<char[]>& bytes, std::size_t& size) {
  // Opened without waiting: a FIFO that nobody writes is refused below, not waited on.
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A name where nothing is, the readers tell; a file there that cannot be opened (it may not
    // be read, the disk failed, no descriptor is left) is said with the reason, never read as
    // a file that holds nothing.
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR) return File_Read::Not_Read;
    Set_Formats_Error(Unopened_File_Text(file_name, code));
    return File_Read::Failed;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return File_Read::Not_Read;
  }
  // The size told is where the reading begins (one byte more, so that the end is met
  // without growing); a file that grows meanwhile is read whole.
  std::size_t capacity = static_cast<std::size_t>(status.st_size) + 1;
  bytes = std::make_unique_for_overwrite<char[]>(capacity);
  size = 0;
  for (;;) {
    if (size == capacity) {
      auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
      std::memcpy(larger.get(), bytes.get(), size);
      bytes = std::move(larger);
      capacity *= 2;
    }
    const ssize_t got = ::read(fd, bytes.get() + size, capacity - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // What was read before the failure is no part of the file to take.
      Set_Formats_Error(Read_Failure_Text(file_name, errno));
      ::close(fd);
      bytes.reset();
      size = 0;
      return File_Read::Failed;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return File_Read::Read;
}

/// The bytes of a regular file as a text, as Read_File_Bytes reads them.
File_Read Read_File_Text(const std::string& file_name, std::string& text) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  const File_Read read = Read_File_Bytes(file_name, bytes, size);
  if (read == File_Read::Read) text.assign(bytes.get(), size);
  return read;
}

/// Each line of `text`, cut to `length`, handed to `add`: the records as a unit reads
/// them, whatever their ends, a byte-order mark at the start dropped.
template <class Add>
void Split_Lines(std::string_view text, std::size_t length, Add add) {
  std::string_view rest = Without_Byte_Order_Mark(text);
  while (!rest.empty()) add(Cut_Text_Line(rest).substr(0, length));
}

/// The lines of a file read whole, each cut to `length`, as Read_File_Bytes reads it.
File_Read Read_Whole_File(const std::string& file_name, std::size_t length, std::vector<std::string>& lines) {
  std::string text;
  const File_Read read = Read_File_Text(file_name, text);
  if (read == File_Read::Read) Split_Lines(text, length, [&](std::string_view line) { lines.emplace_back(line); });
  return read;
}

/// "The file <name> contains nothing", or what the name is when it is there but is no file
/// (a FIFO, a device).
std::string Nothing_Read(const std::string& name) {
  const std::string problem = Input_File_Problem(name);
  if (problem.empty() || problem == Missing_Input_Text) return "The file " + name + " contains nothing";
  return "The file " + name + " cannot be read: " + problem;
}

/// True when the file is read whole rather than through the unit it is connected to.
bool Read_Whole(const std::string& file_name) { return Unit_Of_File(file_name) < 0; }

/// True when the first word of `line` is a title keyword (TITLE, TITL, COMM): its text is
/// the user's own words, not numbers.
bool Title_Line(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && line[first] == ' ') ++first;
  const std::string_view head = line.substr(first, 4);
  const auto is = [&](std::string_view word) {
    return head.size() == word.size() && std::equal(head.begin(), head.end(), word.begin(), [](char a, char b) {
             return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
  };
  return is("TITL") || is("COMM");
}

/// The error state of line `number` (from 1) of the file `name`, which holds `problem`. The
/// line and the problem first: a message longer than the error text keeps them.
void Set_Line_Problem(std::size_t number, const std::string& problem, const std::string& name) {
  Set_Formats_Error(" => Line " + std::to_string(number) + ": " + problem + " (file " + name + ")");
}

/// False, with the error state naming the file and the line, when a line of `lines` holds a
/// NUL byte, holds more than `length` characters (comments aside) or, when `numbers`, a
/// number written with a decimal comma outside a title.
bool Lines_Readable(const std::vector<std::string>& lines, const std::string& name, std::size_t length, bool numbers) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool title = Title_Line(lines[i]);
    const std::string problem = Text_Line_Problem(lines[i], title ? 0 : length, numbers && !title);
    if (problem.empty()) continue;
    Set_Line_Problem(i + 1, problem, name);
    return false;
  }
  return true;
}

/// The lines of a file, each cut to `length` (none when it has none); false, with the error
/// state naming the file and the reason, when a read of it failed.
bool Read_Lines_Cut(const std::string& file_name, std::size_t length, std::vector<std::string>& lines) {
  lines.clear();
  // A file not yet connected to a unit is read in one pass; one that is connected is
  // read as the text utilities read it, from its start, its unit left connected.
  if (Read_Whole(file_name)) {
    const File_Read read = Read_Whole_File(file_name, length, lines);
    if (read != File_Read::Not_Read) return read == File_Read::Read;
  }
  int32_t n = 0;
  Count_File_Lines(file_name, n);
  if (Text_Error()) {
    Set_Formats_Error(Trim_Text(Text_Error_Text()));
    return false;
  }
  if (n <= 0) return true;
  Read_File_Lines(file_name, n, lines);
  if (Text_Error()) {
    Set_Formats_Error(Trim_Text(Text_Error_Text()));
    lines.clear();
    return false;
  }
  lines.resize(static_cast<std::size_t>(n));
  for (auto& line : lines) line = line.substr(0, length);
  return true;
}

}  // namespace

bool formats_internal::Get_Working_Lines(const std::string& file_name, File_Lines_Type* file_lines,
                                         std::vector<std::string>& lines) {
  if (file_lines && file_lines->Line_Count > 0) {
    const Line_Range usable(file_lines->Text_Lines, 1, file_lines->Line_Count);
    lines = Working_Lines(file_lines->Text_Lines, usable.Last());
    return true;
  }
  const std::string name = Trim_Text(file_name);
  // The lines whole: one that holds what the readers cannot take is refused before any is cut.
  if (!Read_Lines_Cut(name, std::string::npos, lines)) return false;
  if (lines.empty()) {
    Set_Formats_Error(Nothing_Read(name));
    return false;
  }
  if (!Lines_Readable(lines, name, Working_Line_Length, true)) {
    lines.clear();
    return false;
  }
  for (std::string& line : lines) {
    if (line.size() > Working_Line_Length) line.resize(Working_Line_Length);
    std::replace(line.begin(), line.end(), '\t', ' ');
  }
  if (file_lines) {
    file_lines->Line_Count = static_cast<int32_t>(lines.size());
    file_lines->Text_Lines = lines;
  }
  return true;
}

formats_internal::Line_Views::Line_Views(const std::vector<std::string>& lines) {
  lines_.reserve(lines.size());
  for (const std::string& line : lines) lines_.emplace_back(line);
}

namespace {

/// Every tab of the n bytes at `text` made a blank. Tabs are rare in these files: the text
/// is searched for them rather than read byte by byte.
void Blank_Tabs(char* text, std::size_t n) {
  char* at = text;
  char* const end = text + n;
  while (at < end) {
    at = static_cast<char*>(std::memchr(at, '\t', static_cast<std::size_t>(end - at)));
    if (at == nullptr) return;
    *at++ = ' ';
  }
}

/// The working text of the lines of a CIF held as strings: each cut to the working length.
void Text_Of_Lines(const std::vector<std::string>& lines, int32_t count, Working_Text& text) {
  std::size_t total = 0;
  for (int32_t i = 1; i <= count; ++i) total += std::min(Line_Of(lines, i).size(), CIF_Working_Line_Length);
  text.bytes = std::make_unique_for_overwrite<char[]>(total);
  text.size = total;
  text.lines = Line_Views();
  text.lines.Reserve(static_cast<std::size_t>(std::max(count, 0)));
  std::size_t from = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const std::string_view line = std::string_view(Line_Of(lines, i)).substr(0, CIF_Working_Line_Length);
    if (!line.empty()) std::memcpy(text.bytes.get() + from, line.data(), line.size());
    text.lines.Add(text.Text().substr(from, line.size()));
    from += line.size();
  }
  Blank_Tabs(text.bytes.get(), text.size);
}

}  // namespace

bool formats_internal::Get_Working_Text(const std::string& file_name, File_Lines_Type* file_lines,
                                        Working_Text& text) {
  if (file_lines && file_lines->Line_Count > 0) {
    const Line_Range usable(file_lines->Text_Lines, 1, file_lines->Line_Count);
    Text_Of_Lines(file_lines->Text_Lines, usable.Last(), text);
    return true;
  }
  const std::string name = Trim_Text(file_name);
  const File_Read whole = Read_Whole(name) ? Read_File_Bytes(name, text.bytes, text.size) : File_Read::Not_Read;
  if (whole == File_Read::Failed) return false;
  if (whole == File_Read::Read) {
    // The text of a CIF may say anything, but no line of it holds a NUL byte.
    const std::string_view all = text.Text();
    if (const std::size_t nul = all.find('\0'); nul != std::string_view::npos) {
      // The line that holds it, counted as the lines are cut, whatever ends them.
      std::string_view rest = all, line;
      std::size_t number = 0;
      while (!rest.empty()) {
        const std::size_t start = all.size() - rest.size();
        line = Cut_Text_Line(rest);
        ++number;
        if (nul < start + line.size()) break;
      }
      Set_Line_Problem(number, Text_Line_Problem(Without_Byte_Order_Mark(line), 0, false), name);
      return false;
    }
    // A tab separates words like a blank; the text is the readers' own, so it is changed
    // in place, before it is cut into lines. The lines of these files hold some 25
    // characters: room for lines of 16 is made at once, so that the list seldom grows.
    Blank_Tabs(text.bytes.get(), text.size);
    Line_Views views;
    views.Reserve(text.size / 16 + 1);
    Split_Lines(text.Text(), CIF_Working_Line_Length, [&](std::string_view line) { views.Add(line); });
    text.lines = std::move(views);
  } else {
    std::vector<std::string> lines;
    if (!Read_Lines_Cut(name, CIF_Working_Line_Length, lines)) return false;
    Text_Of_Lines(lines, static_cast<int32_t>(lines.size()), text);
  }
  if (text.lines.Count() == 0) {
    Set_Formats_Error(Nothing_Read(name));
    return false;
  }
  if (file_lines) {
    file_lines->Line_Count = text.lines.Count();
    file_lines->Text_Lines.clear();
    file_lines->Text_Lines.reserve(static_cast<std::size_t>(text.lines.Count()));
    for (int32_t i = 1; i <= text.lines.Count(); ++i) file_lines->Text_Lines.emplace_back(text.lines[i]);
  }
  return true;
}

namespace {

void Reset_Phase_Table(int32_t& count, std::vector<std::string>& names, std::vector<Phase_Range>& ranges) {
  count = 0;
  names.clear();
  ranges.clear();
}

void Locate_CIF_Blocks(const std::string& file_name, int32_t& count, std::vector<std::string>& names,
                       std::vector<Phase_Range>& ranges) {
  std::vector<std::string> lines;
  if (!Read_Lines_Cut(file_name, 150, lines)) return;
  if (lines.empty()) {
    Set_Formats_Error("No lines were readen for " + Trim_Text(file_name) + " !!");
    return;
  }
  for (const CIF_Block& block : CIF_Data_Blocks(Line_Views(lines), static_cast<int32_t>(lines.size()))) {
    ++count;
    names.push_back(block.name);
    ranges.push_back({block.first, block.last});
  }
}

void Locate_PCR_Blocks(const std::string& file_name, int32_t& count, std::vector<std::string>& names,
                       std::vector<Phase_Range>& ranges) {
  std::vector<std::string> lines;
  if (!Read_Lines_Cut(file_name, 80, lines)) return;
  if (lines.empty()) {
    Set_Formats_Error("No lines were readen for " + Trim_Text(file_name) + " !!");
    return;
  }
  const int32_t n = static_cast<int32_t>(lines.size());
  const PCR_Phases phases = Find_PCR_Phases(lines, n);
  if (phases.no_phase_information) {
    Set_Formats_Error(No_Phase_Information);
    return;
  }
  count = static_cast<int32_t>(phases.first_lines.size());
  names = phases.names;
  // Every phase runs to the end of the file until all announced phases are found; only
  // then does each but the last end one line before the next one begins.
  for (int32_t k = 0; k < count; ++k) {
    const auto next = static_cast<std::size_t>(k + 1);
    const bool bounded = !phases.too_few && next < phases.first_lines.size();
    ranges.push_back({phases.first_lines[static_cast<std::size_t>(k)], bounded ? phases.first_lines[next] - 1 : n});
  }
  if (phases.too_few) Set_Formats_Error(Locating_Phases_Failed);
}

}  // namespace

bool Load_File_Lines(const std::string& file_name, File_Lines_Type& lines) {
  lines = File_Lines_Type{};
  const std::string name = Trim_Text(file_name);
  std::vector<std::string> read;
  if (!Read_Lines_Cut(name, std::string::npos, read)) return false;
  if (read.empty()) {
    Set_Formats_Error(Nothing_Read(name));
    return false;
  }
  // Restraint files and magnetic CIF files alike: the numbers are checked by their readers.
  if (!Lines_Readable(read, name, File_Line_Length, false)) return false;
  for (std::string& line : read)
    if (line.size() > File_Line_Length) line.resize(File_Line_Length);
  lines.Line_Count = static_cast<int32_t>(read.size());
  lines.Text_Lines = std::move(read);
  return true;
}

void Locate_CIF_Phases(const std::string& file_name, int32_t& count, std::vector<std::string>& names,
                       std::vector<Phase_Range>& ranges) {
  Clear_Formats_Error();
  Reset_Phase_Table(count, names, ranges);
  Locate_CIF_Blocks(file_name, count, names, ranges);
}

void Locate_PCR_Phases(const std::string& file_name, int32_t& count, std::vector<std::string>& names,
                       std::vector<Phase_Range>& ranges) {
  Clear_Formats_Error();
  Reset_Phase_Table(count, names, ranges);
  Locate_PCR_Blocks(file_name, count, names, ranges);
}

void Locate_File_Phases(const std::string& file_name, int32_t& count, std::vector<std::string>& names,
                        std::vector<Phase_Range>& ranges) {
  Clear_Formats_Error();
  Reset_Phase_Table(count, names, ranges);
  const std::string name = Trim_Text(file_name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    Set_Formats_Error("No extension was found in the name of the file!");
    return;
  }
  const std::string extension = Upper_Case(name.substr(dot + 1, 3));
  if (extension == "CIF")
    Locate_CIF_Blocks(name, count, names, ranges);
  else if (extension == "PCR")
    Locate_PCR_Blocks(name, count, names, ranges);
  else
    Set_Formats_Error("Extension for this file not valid!");
}

void Readn_Set_Crystal_Structure(const std::string& file_name, Cell_Type& cell, Space_Group_Type& group,
                                 Atom_Site_List_Type& atoms, std::optional<std::string_view> mode,
                                 std::optional<int32_t> phase, Job_Information_Type* job,
                                 File_Lines_Type* file_lines, std::optional<std::string_view> car_type) {
  if (job) *job = Job_Information_Type{};
  Clear_Formats_Error();
  // A warning says what the reading of this file met, never that of a file read before.
  Clear_Formats_Warning();

  const std::string kind = Lower_Head(mode ? *mode : std::string_view(), 3);
  struct Source_Name_Guard {
    ~Source_Name_Guard() { Source_File_Name.clear(); }
  } guard;
  if (kind == "cif") {
    // The CIF reader reads the file's text in place.
    Working_Text text;
    if (!Get_Working_Text(file_name, file_lines, text)) {
      Reset_Group_And_Atoms(group, atoms);
      return;
    }
    Source_File_Name = Trim_Text(file_name);
    Read_CIF_Block(text.lines, text.lines.Count(), cell, group, atoms, car_type, phase);
    return;
  }

  std::vector<std::string> lines;
  // Every reader resets the group and the atoms first: here only a file not read does.
  if (!Get_Working_Lines(file_name, file_lines, lines)) {
    Reset_Group_And_Atoms(group, atoms);
    return;
  }
  const auto n = static_cast<int32_t>(lines.size());

  Source_File_Name = Trim_Text(file_name);
  if (kind == "pcr")
    Read_PCR_Phase(lines, n, cell, group, atoms, car_type, phase);
  else if (kind == "shx")
    Read_SHELX_Phase(lines, n, cell, group, atoms, car_type);
  else
    Read_QKD_Phase(lines, n, cell, group, atoms, car_type, phase, job);
}

}  // namespace orvl
