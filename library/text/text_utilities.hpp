// text_utilities.hpp
// The text helpers of the whole library: case and blanks, words, substrings,
// numbers and value(std) numbers in text, keyword readers over blocks of lines,
// the free-format line reader FindFMT with its field templates, symbol rows and
// setting texts read into matrices, and fractions and matrices written as texts.
//
// Texts follow the fixed-length conventions of the system's files: only the
// blank (code 32) counts as a blank, trailing blanks are insignificant, and
// positions handed to callers count from 1. Where a routine works "in place" on
// a line, the line keeps its length (its declared length in the files' sense).
// Numbers read from or written to texts are single precision, as the files are.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"

namespace orvl {

// ----------------------------------------------------------------------------
// Error state of the module
// ----------------------------------------------------------------------------
// Set by the readers of words, numbers, keywords and symbols; each routine says
// whether it clears the state on entry. The message is kept blank-padded to its
// fixed length of 150 characters, all blank when there is no error.
inline constexpr std::size_t Text_Error_Text_Length = 150;
inline thread_local Error_Record_Type Text_Error_Record{Text_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Text_Error() { return Text_Error_Record.Flag; }
inline const std::string& Text_Error_Text() { return Text_Error_Record.Text; }
inline void Set_Text_Error(std::string_view message) { Text_Error_Record.Set(message); }
inline void Clear_Text_Error() { Text_Error_Record.Clear(); }

// ----------------------------------------------------------------------------
// Case and blanks
// ----------------------------------------------------------------------------
/// `c` turned into A-Z when it is a-z, any other character as it is: the same in every
/// locale, where the C library's toupper follows the user's (under Turkish it leaves i as i).
constexpr char Upper_Char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
/// `c` turned into a-z when it is A-Z, any other character as it is, in every locale.
constexpr char Lower_Char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
/// `text` with a-z turned into A-Z (other characters unchanged).
std::string Upper_Case(std::string_view text);
/// `text` with A-Z turned into a-z (other characters unchanged).
std::string Lower_Case(std::string_view text);
void Upper_Case_In_Place(std::string& text);
void Lower_Case_In_Place(std::string& text);
/// The non-blank characters of `text` in order, blank-padded to its trimmed length.
std::string Remove_Blanks(std::string_view text);

// ----------------------------------------------------------------------------
// Words
// ----------------------------------------------------------------------------
/// Cuts the first blank-delimited word off `line` (which keeps its length, left-adjusted).
/// `remaining` receives the trimmed length of what is left, `word` the word and
/// `word_length` its length; the overloads without them simply do not report them.
void Cut_First_Word(std::string& line);
void Cut_First_Word(std::string& line, int32_t& remaining);
void Cut_First_Word(std::string& line, int32_t& remaining, std::string& word);
void Cut_First_Word(std::string& line, int32_t& remaining, std::string& word, int32_t& word_length);

/// Splits `line` into blank-separated words, a double-quoted group being one word
/// without its quotes, into DIRE (its capacity is DIRE.size()), from its first element.
/// Each stored word is cut or blank-padded to `word_length`; 0 keeps the words whole.
/// Clears the error state; sets it for unbalanced quotes or more words than DIRE holds
/// (the count is then the capacity plus one).
void Split_Words(std::string_view line, std::vector<std::string>& DIRE, int32_t& count,
                 std::size_t word_length = 0);

// ----------------------------------------------------------------------------
// Positions and substrings
// ----------------------------------------------------------------------------
/// Positions (from 1) of `c` in `text`, characters inside double-quoted groups skipped.
void Get_Char_Positions(std::string_view text, char c, std::vector<int32_t>& positions, int32_t& count);
/// Start positions (from 1) of every occurrence of the trimmed `substring`, overlaps included.
void Get_Substring_Positions(std::string_view text, std::string_view substring,
                             std::vector<int32_t>& positions, int32_t& count);
/// Number of non-overlapping occurrences of the trimmed `substring` in the trimmed text.
int32_t Count_Substring(std::string_view text, std::string_view substring);
/// The trimmed text before the last occurrence of the trimmed `substring`, blank-padded to
/// the trimmed length of `text`; the whole trimmed text when the substring does not occur.
std::string Text_Before_Last(std::string_view text, std::string_view substring);
/// Replaces every occurrence of `old_text` in `text` by `new_text`; `warning` is empty
/// unless a piece of the text was too long for the splitting mode.
void Replace_Substring(std::string& text, std::string_view old_text, std::string_view new_text,
                       std::string& warning);

// ----------------------------------------------------------------------------
// Sets and units
// ----------------------------------------------------------------------------
/// True when the counts agree and each of the first n1 texts of `set1` equals one of the
/// first n2 texts of `set2` (texts compare as fixed fields: trailing blanks do not count).
bool Equal_String_Sets(const std::vector<std::string>& set1, int32_t n1,
                       const std::vector<std::string>& set2, int32_t n2);
/// The lowest unconnected file unit from 7 to 499, or -1 when all are connected.
void Find_Free_Unit(int32_t& unit);

// ----------------------------------------------------------------------------
// Numbers in text
// ----------------------------------------------------------------------------
/// Reads every blank-separated word of `line` as a number, stored both as a real and as
/// an integer at the same index. Every element the arrays already have is zeroed first;
/// they grow when the line holds more numbers. Clears the error state, sets it on a bad word.
void GETNUM(std::string_view line, std::vector<float>& vet, std::vector<int32_t>& ivet, int32_t& iv);
/// GETNUM of a line that should hold one number: true, with its real, when it holds
/// exactly one and reads without error; the error state as GETNUM leaves it.
bool Read_One_Getnum_Number(std::string_view line, float& value);
/// Reads every word of `line` as value or value(std), up to a "!" or "#" comment.
/// Arrays as in GETNUM. Clears the error state, sets it on failure.
void Get_Values_With_Std(std::string_view line, std::vector<float>& vet1, std::vector<float>& vet2,
                         int32_t& iv);
/// The value(std) text of `value` and `std_dev`, such as " 1.235(2)", at most
/// `text_length` characters. Sets the error state for a negative deviation, never clears it.
void SetNum_Std(float value, float std_dev, std::string& text, std::size_t text_length = 40);
/// 40 characters holding `value` right-justified in the first `width` (1 to 40) characters.
std::string Real_To_Text(float value, int32_t width);
/// Number of character columns of a record written with a numeric edit format such as
/// "(3F10.4,2X,I5)". Sets the error state for an illegal format, never clears it.
void NumCol_from_NumFmt(std::string_view format, int32_t& n_col);

// ----------------------------------------------------------------------------
// Files of lines and keyword readers
// ----------------------------------------------------------------------------
/// Number of lines of the file (0 when it does not exist). A file whose read fails gives 0
/// and sets the error state, naming the file and the reason ("Read error on file "x":
/// Input/output error"): its lines are not counted as if it ended there. The state is
/// cleared on entry.
void Count_File_Lines(const std::string& filename, int32_t& n);
/// Number of lines before the first one that begins (after leading blanks, in any case)
/// with the trimmed `end_text`; a failed read as above.
void Count_File_Lines(const std::string& filename, int32_t& n, std::string_view end_text);
/// The first n lines of the file into lines[0..n-1] (the vector grows to n when shorter).
/// Clears the error state; sets it when the file does not exist, has fewer lines or could
/// not be read (naming the file and the reason).
void Read_File_Lines(const std::string& filename, int32_t n, std::vector<std::string>& lines);

// The keyword readers search lines `first` to `last` (numbers from 1, the last one cut
// to the number of lines) for `keyword`, in any case; lines whose first non-blank
// character is "!" or `comment` are skipped. At a hit, `first` becomes the number of the
// line found, and what follows the word holding the keyword is the rest they read.

/// The rest after the keyword (blank when not found); the error state is not touched.
void Read_Keyword_Text(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                       std::string_view keyword, std::string& text, char comment = ' ');
/// The rest after the keyword.
void Read_Keyword_Text_Values(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                              std::string_view keyword, std::string& text, char comment = ' ');
/// The rest after the keyword and the numbers GETNUM reads from it (which sets the error
/// state when the rest begins with a word).
void Read_Keyword_Text_Values(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                              std::string_view keyword, std::string& text, std::vector<float>& vet,
                              std::vector<int32_t>& ivet, int32_t& iv, char comment = ' ');
/// The numbers after the keyword, read by GETNUM; `first` moves only when they read without error.
void Read_Keyword_Values(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                         std::string_view keyword, std::vector<float>& vet, std::vector<int32_t>& ivet,
                         int32_t& iv, char comment = ' ');
/// As above, and `text` receives the rest after the keyword.
void Read_Keyword_Values(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                         std::string_view keyword, std::vector<float>& vet, std::vector<int32_t>& ivet,
                         int32_t& iv, char comment, std::string& text);
/// The number of the line at which the readers above find the keyword (0 when none):
/// the line a caller names when the numbers after it are refused.
int32_t Find_Keyword_Line(const std::vector<std::string>& lines, int32_t first, int32_t last,
                          std::string_view keyword, char comment = ' ');
/// The value(std) words after the keyword, read as Get_Values_With_Std reads a line.
void Read_Keyword_Values_Std(const std::vector<std::string>& lines, int32_t& first, int32_t last,
                             std::string_view keyword, std::vector<float>& vet1, std::vector<float>& vet2,
                             int32_t& iv, char comment = ' ');
/// The lines of `lines` whose first word begins with `keyword` (in any case, after their
/// leading blanks), each at its place, and every other line blank. The readers above, given
/// them, find a keyword of a file whose keywords open their lines only where it opens one:
/// never in a title, a value or a name that holds it ("TITLE rock salt cell").
std::vector<std::string> Lines_Opened_By(const std::vector<std::string>& lines, std::string_view keyword);

// ----------------------------------------------------------------------------
// Free-format line reader
// ----------------------------------------------------------------------------
// FindFMT reads the next data line of a unit and builds the edit format that reads
// it field by field from a template: I an integer, F a real, 1-9 and A-E a word of at
// most 1-9 and 10-14 characters ('IFF3' and '12  3.5 -0.25 abc' give
// '(i2,f5.0,f6.0,tr1,a3)'). Its state is public: callers test the error code after
// each call and print the message lines themselves.
inline constexpr int32_t FindFMT_Max_Messages = 5;
inline constexpr std::size_t FindFMT_Message_Length = 132;
inline thread_local int32_t FindFMT_Error_Code = 0;
/// Number of the input line read last, comment and blank lines counted.
inline thread_local int32_t FindFMT_Line_Number = 0;
inline thread_local int32_t FindFMT_Message_Count = 0;
/// The message lines, filled from the first, each blank-padded to 132 characters.
inline thread_local std::array<std::string, FindFMT_Max_Messages> FindFMT_Messages = {
    std::string(FindFMT_Message_Length, ' '), std::string(FindFMT_Message_Length, ' '),
    std::string(FindFMT_Message_Length, ' '), std::string(FindFMT_Message_Length, ' '),
    std::string(FindFMT_Message_Length, ' ')};

/// Reads the next line that is neither blank nor a comment ("!" or "#") from `unit`
/// into `line` (left-adjusted), or uses `line` as given when `unit` is 0 or negative,
/// and builds its format for `field_template`. A positive `echo_unit` receives every
/// line read. `format_length` is the room for the format (error 9 beyond it).
void FindFMT(int32_t unit, std::string& line, std::string_view field_template, std::string& format,
             int32_t echo_unit = 0, std::size_t format_length = 512);
/// Sets the line number to `first_line`, the message count to 0 and the messages to blanks.
void FindFMT_Reset(int32_t first_line = 0);
/// Adds `n_lines` read elsewhere to the line number.
void FindFMT_Count_Lines(int32_t n_lines);
/// Turns FindFMT_Error_Code into message lines: its text, the line quoted and a pointer
/// to `position` (from 1) under it.
void Build_FindFMT_Messages(std::string_view line, int32_t position);

// ----------------------------------------------------------------------------
// Symbol and setting texts
// ----------------------------------------------------------------------------
/// The coefficient a text such as "-1/4", "2", "+" or "" (1) stands for. Sets the error
/// state on an unreadable text (value 0), never clears it.
void Get_Symbol_Coefficient(std::string_view text, float& value);
/// Coefficients of the three `symbols` in one component such as "x-y+1/2" (constants are
/// ignored). Sets the error state on failure, never clears it.
void Get_Symbol_Row(std::string_view text, std::array<float, 3>& row, const std::array<char, 3>& symbols);
/// Row i of `matrix` from component i of a text such as "x-y,x,z+1/2". Clears the error state.
void Get_Symbol_Matrix(std::string_view text, std::array<std::array<float, 3>, 3>& matrix,
                       const std::array<char, 3>& symbols);
/// Matrix and origin shift of a setting text such as "a+b,b,c;1/2,0,0" (or origin first),
/// with the symbols a, b, c and the separator ";". Clears the error state.
void Get_Transformation_From_Text(std::string_view text, std::array<std::array<float, 3>, 3>& matrix,
                                  std::array<float, 3>& origin);
/// As above with the caller's three symbols and separator in `code`.
void Get_Transformation_From_Text(std::string_view text, std::array<std::array<float, 3>, 3>& matrix,
                                  std::array<float, 3>& origin, const std::array<char, 4>& code);
/// The text after the last occurrence of `separator` (the whole text without one).
void Get_Text_After_Separator(std::string_view text, std::string_view separator, std::string& result);
/// The text before the last path separator (the whole text without one).
void Get_Directory_Part(std::string_view text, std::string& result);
/// The extension of the file name in `text` from its last point, the point included unless
/// `with_dot` is false; blank when the name has no point.
void Get_File_Extension(std::string_view text, std::string& result, bool with_dot = true);

// ----------------------------------------------------------------------------
// Fraction and matrix texts
// ----------------------------------------------------------------------------
// Integrality and fractions are decided with the single-precision tolerance of the
// general-mathematics module.

/// A signed short text of `value`: "+1", "0", "-3", "+1/2", "-2/3" (one-digit fractions)
/// or "+0.123", "-0.1234".
void Fraction_Text_OneDigit(float value, std::string& text);
/// As above with fractions n/d up to 24/24: "+5/12", "-13/24", "+19/2", "+0.0400".
void Fraction_Text_TwoDigit(float value, std::string& text);
/// "(1/2,-1/4,1)": the components as Fraction_Text_OneDigit writes them, without plus signs.
void Fraction_Vector_Text_OneDigit(const std::array<float, 3>& vector, std::string& text);
/// "(2/3,1/3,1/12)": the components as Fraction_Text_TwoDigit writes them, without plus signs.
void Fraction_Vector_Text_TwoDigit(const std::array<float, 3>& vector, std::string& text);
/// The matrix as three comma-separated components of `symbols`, such as "a+b,-a,2c"
/// (row i is component i): the text Get_Symbol_Matrix reads back.
void Matrix_Rows_To_Text(const std::array<std::array<float, 3>, 3>& matrix, std::string& text,
                         const std::array<char, 3>& symbols);

}  // namespace orvl
