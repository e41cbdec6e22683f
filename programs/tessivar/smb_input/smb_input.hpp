// smb_input.hpp
// The reader of tessivar's input file (a .smb keyword file, or a QKD file with the same
// keywords): the keyword lines in file order with what each gives, and the block of listed
// representations, every number checked. tessivar runs on what it gives and the windowed
// front fills its dialog from it, so that both take a file the same way and refuse the same
// files at the same line.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "library/numerics/geometry_3d.hpp"
#include "library/text/field_fit.hpp"

namespace tessivar {

inline constexpr int32_t Max_Group_Operators = 48;
inline constexpr int32_t Max_Irreps = 24;
inline constexpr int32_t Max_Irrep_Dim = 48;
inline constexpr int32_t Max_Sublattices = 48;
inline constexpr std::size_t Operator_Text_Length = 40;
/// Characters of a site label that are kept (ATOM and SUBL lines).
inline constexpr std::size_t Site_Label_Length = 5;
/// The field the listing writes the components of k in (F8.5).
inline constexpr orvl::Field_Type Kvec_Field{8, 5};

enum class Smb_Keyword { Title, Short_Output, Spgr, Gen, Kvec, Basir, Atom, Subl };

/// One keyword line and what it gives.
struct Smb_Line_Type {
  Smb_Keyword Keyword = Smb_Keyword::Title;
  int32_t Line = 0;                  // from 1
  std::string Text;                  // TITLE, SPGR, GEN: the value; KVEC: the label (2 characters)
  std::array<float, 3> Kvec{};       // KVEC, components near simple fractions made exact
  bool Axial = false;                // BASIR: "AXI" in the line
  bool In_Cell = false;              // BASIR: "CEL" in the line
  std::string Label;                 // ATOM, SUBL: the site label
  std::string Species;               // ATOM: the species, as written
  std::vector<orvl::Real_Vector_3> Positions;  // ATOM: the site; SUBL: sublattice i at [i - 1]
};

/// One operator of the block: its text, its matrices, and the matrices of the
/// representations for it (irrep j at [j - 1], d x d values row after row; phases in turns,
/// empty for a real representation).
struct Smb_Block_Operator_Type {
  std::string Text;
  orvl::Int_Matrix_3x3 Rot{};
  orvl::Real_Vector_3 Trans{};
  std::vector<std::vector<float>> Modulus, Phase;
};

/// The block of listed representations (the last one of the file).
struct Smb_Block_Type {
  std::string Keyword;     // LITTLE_GROUP, FULL_GROUP_IR or EXTENDED_LITTLE_GROUP; blank for none
  int32_t Line = 0;        // of the keyword
  int32_t Last_Line = 0;   // of the block's last operator or phase line
  std::vector<int32_t> Dims;  // as read: negative for a complex representation
  std::vector<Smb_Block_Operator_Type> Operators;
};

struct Smb_Input_Type {
  std::vector<std::string> Lines;  // left-adjusted, without trailing blanks or carriage returns
  std::vector<Smb_Line_Type> Keyword_Lines;
  Smb_Block_Type Block;
  std::vector<std::string> Echo;   // the block's operator and phase lines as the screen shows them
};

/// Reads the lines of the input file `file`; false with `message` naming the file and the
/// line at the first line that cannot be taken (what was read up to there stays in `input`).
bool Read_Smb_Input(const std::vector<std::string>& lines, const std::string& file, Smb_Input_Type& input,
                    std::string& message);

/// " => Error in line <line> of <file>: <what>".
std::string Line_Error_Text(const std::string& file, int32_t line, const std::string& what);

/// The words of a free-format text, separated by blanks, tabs or commas.
std::vector<std::string> Input_Words(const std::string& text);
/// The numbers of a free-format text; false at a word that is not a number of single precision.
bool Read_Reals(const std::string& text, std::vector<double>& out);

}  // namespace tessivar
