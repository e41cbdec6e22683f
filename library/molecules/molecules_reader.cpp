// molecules_reader.cpp
// The reader of "MOLE" and "MOLEX" blocks: header, placement in the crystal,
// the T, L and S tensors and the atom lines with their optional code lines,
// from lines held in memory or from an open unit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "library/molecules/molecule_block_lines.hpp"
#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/number_words.hpp"

namespace orvl {

namespace {

constexpr std::size_t Buffer_Length = 150;
constexpr int32_t Word_Slots = 10;
constexpr std::size_t Word_Length = 20;
constexpr int32_t Max_Atom_Numbers = 8;

constexpr std::string_view Message_Ran_Out = "Error reading Molecule information! ";
constexpr std::string_view Message_Unknown_Kind = "Coordinates Type for Molecule Unknown! ";

/// A molecule of more atoms than this cannot be meant; no memory is claimed for one.
constexpr int32_t Max_Molecule_Atoms = 1000000;
/// Counts up to this are allocated as announced, whatever follows.
constexpr int32_t Small_Molecule = 4096;

/// Where the lines of a block come from, and the texts that differ by form.
struct Block_Source {
  std::function<bool(std::string&)> fetch;  // the next raw line; false when there is none
  std::function<int64_t()> lines_left;      // lines that can still be fetched (a bound)
  std::function<long()> line_number;        // the number of the line fetched last, when known
  Molecule_Block_Lines_Type* block_lines = nullptr;  // where the block's lines are noted, when asked
  std::string_view not_found;
  std::string_view bad_header;
  bool ran_out = false;                     // a fetch found no more lines
};

using molecules_detail::Read_Numbers;
using Numbers = molecules_detail::Line_Numbers;

/// The text of `line` up to its first "!".
std::string Without_Comment(const std::string& line) { return line.substr(0, line.find('!')); }

/// The next line of the source, left-adjusted and cut to the buffer length.
bool Fetch(Block_Source& source, std::string& buffer) {
  std::string raw;
  if (!source.fetch(raw)) return false;
  buffer = Trim_Text(Adjust_Left(raw)).substr(0, Buffer_Length);
  return true;
}

/// The next line that is not a comment, with its comment tail dropped.
bool Fetch_Data(Block_Source& source, std::string& buffer) {
  do {
    if (!Fetch(source, buffer)) return false;
  } while (!buffer.empty() && buffer[0] == '!');
  buffer = Without_Comment(buffer);
  return true;
}

std::vector<std::string> Words_Of(const std::string& text, int32_t& count) {
  std::vector<std::string> words(Word_Slots);
  Split_Words(text, words, count, Word_Length);
  return words;
}

std::string Name_Of(const Molecule_Type& m) { return Trim_Text(m.Molecule_Name); }

/// False, with the error set, when a number read is NaN or beyond single precision: the
/// frames, tensors and blocks written from it would hold NaN.
bool Finite_Numbers(const Numbers& n, const Molecule_Type& m) {
  for (int32_t k = 0; k < n.count; ++k)
    if (!std::isfinite(n.real[static_cast<std::size_t>(k)])) {
      Set_Molecules_Error("A number of the molecule " + Name_Of(m) + " is not finite (NaN or beyond 3.4e38)");
      return false;
    }
  return true;
}

/// False, with the error set as Finite_Numbers sets it, when a word of `text` is a number
/// that is not finite, which the number readers refuse: said as such, not as a word that
/// is no number.
bool Finite_Words(std::string_view text, const Molecule_Type& m) {
  if (First_Non_Finite_Word(text).empty()) return true;
  Set_Molecules_Error("A number of the molecule " + Name_Of(m) + " is not finite (NaN or beyond 3.4e38)");
  return false;
}

/// Reads `count` numbers of the next data line into `values`; false with the error
/// set (`message` and the molecule's name, or the ran-out message) otherwise.
template <std::size_t N>
bool Read_Exact_Line(Block_Source& source, std::string& buffer, const Molecule_Type& m, std::string_view message,
                     std::array<float, N>& values) {
  if (!Fetch_Data(source, buffer)) {
    Set_Molecules_Error(Message_Ran_Out);
    return false;
  }
  if (!Finite_Words(buffer, m)) return false;
  const Numbers n = Read_Numbers(buffer);
  if (n.count != static_cast<int32_t>(N)) {
    Set_Molecules_Error(std::string(message) + Name_Of(m));
    return false;
  }
  if (!Finite_Numbers(n, m)) return false;
  for (std::size_t k = 0; k < N; ++k) values[k] = n.real[k];
  return true;
}

bool Read_Header(Block_Source& source, std::string& buffer, Molecule_Type& m, bool& placed) {
  do {
    if (!Fetch(source, buffer)) {
      Set_Molecules_Error(source.not_found);
      return false;
    }
  } while (Upper_Case(buffer.substr(0, 4)) != "MOLE");
  placed = Upper_Case(buffer.substr(0, 5)) == "MOLEX";

  const std::string header = Without_Comment(buffer);
  int32_t count = 0;
  const std::vector<std::string> words = Words_Of(header, count);
  if (count != 4) {
    Set_Molecules_Error(source.bad_header);
    return false;
  }
  int32_t n_atoms = 0;
  if (List_Read(words[1], n_atoms) != Iostat_OK || n_atoms < 1) {
    Set_Molecules_Error("Error reading the number of atoms in a molecule: " + Trim_Text(header));
    return false;
  }
  const char kind = Upper_Case(words[3].substr(0, 1)).c_str()[0];
  const bool known_kind = kind == 'C' || kind == 'F' || kind == 'S' || kind == 'Z';
  // Every atom takes a line: a large count beyond the lines left would run out of them
  // anyway, and is refused before any memory is claimed for it.
  if (n_atoms > Small_Molecule && (n_atoms > Max_Molecule_Atoms || n_atoms > source.lines_left())) {
    if (!known_kind) {
      Set_Molecules_Error(Message_Unknown_Kind);
    } else {
      source.ran_out = true;
      Set_Molecules_Error(Message_Ran_Out);
    }
    return false;
  }
  Init_Molecule(m, n_atoms);
  m.Molecule_Name = Trim_Text(words[2]);
  if (!known_kind) {
    Set_Molecules_Error(Message_Unknown_Kind);
    return false;
  }
  m.Coordinates_Type = std::string(1, kind);
  return true;
}

/// Numbers of three words joined by blanks; true when exactly three are read.
bool Three_Numbers(const std::vector<std::string>& words, std::size_t from, Mol_Vector& v) {
  const Numbers n = Read_Numbers(words[from] + "   " + words[from + 1] + "   " + words[from + 2]);
  if (n.count != 3) return false;
  v = {n.real[0], n.real[1], n.real[2]};
  return true;
}

bool Read_Placement(Block_Source& source, std::string& buffer, Molecule_Type& m) {
  if (!Fetch_Data(source, buffer)) {
    Set_Molecules_Error(Message_Ran_Out);
    return false;
  }
  if (source.block_lines) source.block_lines->Placement = source.line_number();
  const std::string position_message = "Error reading the position and angles of the molecule: ";
  int32_t count = 0;
  const std::vector<std::string> words = Words_Of(buffer, count);
  if (!Finite_Words(buffer, m)) return false;
  if (count != 8 || !Three_Numbers(words, 0, m.Centre) || !Three_Numbers(words, 3, m.Orient_Angles)) {
    Set_Molecules_Error(position_message + Name_Of(m));
    return false;
  }
  for (const Mol_Vector& v : {m.Centre, m.Orient_Angles})
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
      return Finite_Numbers(Numbers{{v[0], v[1], v[2]}, {0, 0, 0}, 3}, m);
  m.Angle_Convention = Upper_Case(Adjust_Left(words[6])).substr(0, 1);
  m.TLS_Kind = Trim_Text(Upper_Case(Adjust_Left(words[7])).substr(0, Molecule_TLS_Kind_Length));

  std::array<float, 6> codes{};
  if (!Read_Exact_Line(source, buffer, m, position_message, codes)) return false;
  m.Centre_Codes = {codes[0], codes[1], codes[2]};
  m.Orient_Codes = {codes[3], codes[4], codes[5]};
  m.In_Crystal = true;
  if (m.Angle_Convention != "E") m.Angle_Convention = "P";
  Set_Euler_Matrix(m.Angle_Convention, m.Orient_Angles[0], m.Orient_Angles[1], m.Orient_Angles[2],
                   m.Orient_Matrix);
  m.Orient_Matrix_Set = true;
  return true;
}

bool Read_Tensors(Block_Source& source, std::string& buffer, Molecule_Type& m) {
  const std::string kind = Pad_Text(m.TLS_Kind, Molecule_TLS_Kind_Length);
  if (kind[0] == 'T') {
    if (!Read_Exact_Line(source, buffer, m, "Error reading the tensor T of the molecule: ", m.T_Tensor)) return false;
    if (!Read_Exact_Line(source, buffer, m, "Error reading the codes of tensor T of the molecule: ", m.T_Codes))
      return false;
  }
  if (kind[1] == 'L') {
    if (!Read_Exact_Line(source, buffer, m, "Error reading the tensor L of the molecule: ", m.L_Tensor)) return false;
    if (!Read_Exact_Line(source, buffer, m, "Error reading the codes of the tensor L of the molecule: ", m.L_Codes))
      return false;
  }
  if (kind[2] == 'S') {
    std::array<float, 9> s{};
    if (!Read_Exact_Line(source, buffer, m, "Error reading the tensor S of the molecule: ", s)) return false;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) m.S_Tensor[i][j] = s[3 * i + j];
    if (!Read_Exact_Line(source, buffer, m, "Error reading the code of tensor S of the molecule: ", s)) return false;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) m.S_Codes[i][j] = s[3 * i + j];
  }
  return true;
}

/// True when the reference atoms of atom `i` all point to earlier atoms and are
/// as many as a Z-matrix needs at that place.
bool Connectivity_Holds(int32_t i, const Mol_Int_Vector& c) {
  if (i <= c[0] || i <= c[1] || i <= c[2]) return false;
  if (i == 3 && (c[0] == 0 || c[1] == 0)) return false;
  if (i >= 4 && (c[0] == 0 || c[1] == 0 || c[2] == 0)) return false;
  return true;
}

bool Read_Atom(Block_Source& source, std::string& buffer, Molecule_Type& m, int32_t i) {
  if (!Fetch_Data(source, buffer)) {
    Set_Molecules_Error(Message_Ran_Out);
    return false;
  }
  if (source.block_lines) source.block_lines->Atoms.push_back(source.line_number());
  const std::size_t k = Slot(i);
  std::string word;
  int32_t remaining = 0;
  Cut_First_Word(buffer, remaining, word);
  m.Atom_Name[k] = Trim_Text(word).substr(0, Molecule_Atom_Name_Length);
  Cut_First_Word(buffer, remaining, word);
  m.Atom_Species[k] = Trim_Text(word).substr(0, Molecule_Species_Length);

  std::string rest = Trim_Text(Adjust_Left(buffer));
  bool codes_follow = false;
  if (!rest.empty()) {
    const std::size_t blank = rest.rfind(' ');
    const std::string last_word = blank == std::string::npos ? rest : rest.substr(blank + 1);
    if (Upper_Case(last_word.substr(0, 4)) == "VARY") {
      if (blank == std::string::npos) {
        Set_Molecules_Error("Error reading Molecule information (II)! ");
        return false;
      }
      codes_follow = true;
      rest = Trim_Text(rest.substr(0, blank));
    }
  }

  if (!Finite_Words(rest, m)) return false;
  const Numbers n = Read_Numbers(rest);
  if (n.count > Max_Atom_Numbers) {
    Set_Molecules_Error("Error reading the atoms in the molecule: " + Name_Of(m));
    return false;
  }
  // A word that is no number, or coordinates short of three, would leave the atom at
  // coordinates the line does not give (a blank line stays an atom at the origin).
  const bool blank = m.Atom_Name[k].empty() && rest.empty();
  if (Text_Error() || (n.count < 3 && !blank)) {
    Set_Molecules_Error("Error reading the atom " + Trim_Text(m.Atom_Name[k]) + " of the molecule " + Name_Of(m) +
                        (Text_Error()
                             ? ": " + Not_A_Number_Text({}, First_Non_Number_Word(rest, Number_Rule::Getnum).Word)
                             : std::string(": its three coordinates are not there")));
    return false;
  }
  if (!Finite_Numbers(n, m)) return false;
  m.Atom_Coords[k] = {n.r(1), n.r(2), n.r(3)};
  m.Atom_Connect[k] = {n.i(4), n.i(5), n.i(6)};
  m.Atom_Biso[k] = n.count >= 7 ? n.r(7) : 0.5f;
  m.Atom_Occ[k] = n.count >= 8 ? n.r(8) : 1.0f;

  const bool zmatrix = m.Coordinates_Type == "Z";
  Mol_Int_Vector& c = m.Atom_Connect[k];
  if (zmatrix && i == 2 && c[0] == 0 && c[1] == 0 && c[2] == 0) c[0] = 1;
  if (!Connectivity_Holds(i, c)) {
    if (zmatrix) {
      Set_Molecules_Error("The Z-matrix connectivity is wrong: " + rest);
      return false;
    }
    m.Connectivity_Ok = false;
  }

  m.Atom_Coord_Codes[k] = {};
  m.Atom_Biso_Code[k] = 0.0f;
  m.Atom_Occ_Code[k] = 0.0f;
  if (!codes_follow) return true;

  const std::string codes_message = "Error reading the refinement codes of atoms in the molecule: ";
  if (!Fetch_Data(source, buffer)) {
    Set_Molecules_Error(codes_message + Name_Of(m));
    return false;
  }
  if (!Finite_Words(buffer, m)) return false;
  const Numbers codes = Read_Numbers(buffer);
  if (codes.count != 3 && codes.count != 5) {
    Set_Molecules_Error(codes_message + Name_Of(m));
    return false;
  }
  if (!Finite_Numbers(codes, m)) return false;
  m.Atom_Coord_Codes[k] = {codes.r(1), codes.r(2), codes.r(3)};
  if (codes.count == 5) {
    m.Atom_Biso_Code[k] = codes.r(4);
    m.Atom_Occ_Code[k] = codes.r(5);
  }
  return true;
}

void Read_Block(Block_Source& source, Molecule_Type& m) {
  m = Molecule_Type{};
  Clear_Molecules_Error();
  std::string buffer;
  bool placed = false;
  if (!Read_Header(source, buffer, m, placed)) return;
  if (placed && (!Read_Placement(source, buffer, m) || !Read_Tensors(source, buffer, m))) return;
  m.Connectivity_Ok = true;
  for (int32_t i = 1; i <= m.N_Atoms; ++i)
    if (!Read_Atom(source, buffer, m, i)) return;
}

}  // namespace

void Read_Molecule_Lines(const std::vector<std::string>& lines, int32_t& line_index, int32_t last_line,
                         Molecule_Type& molecule) {
  const Line_Range range(lines, line_index, last_line);
  const int32_t last = range.Last();
  int32_t current = std::max(line_index, 1) - 1;  // the line fetched last
  Block_Source source;
  source.not_found = "Not found Molecule";
  source.bad_header = "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ";
  source.fetch = [&](std::string& line) {
    if (current >= last) {
      source.ran_out = true;
      return false;
    }
    ++current;
    line = range[current];
    return true;
  };
  source.lines_left = [&] { return static_cast<int64_t>(last) - current; };
  Read_Block(source, molecule);
  line_index = source.ran_out ? (last_line < INT32_MAX ? last_line + 1 : last_line) : current;
}

void Read_Molecule_File(int32_t unit, Molecule_Type& molecule) {
  Molecule_Block_Lines_Type block_lines;
  Read_Molecule_File(unit, molecule, block_lines);
}

void Read_Molecule_File(int32_t unit, Molecule_Type& molecule, Molecule_Block_Lines_Type& block_lines) {
  block_lines = Molecule_Block_Lines_Type{};
  Block_Source source;
  source.line_number = [unit] { return Unit_Record_Number(unit); };
  source.block_lines = &block_lines;
  source.not_found = "Molecule not found in file! ";
  source.bad_header = "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! ";
  source.fetch = [unit](std::string& line) { return Read_Record(unit, line) == Iostat_OK; };
  source.lines_left = [] { return static_cast<int64_t>(Max_Molecule_Atoms); };
  Read_Block(source, molecule);
}

}  // namespace orvl
