// cell_listing.hpp
// What the two windowed symmetry calculators (quillon and halvero) share: the listing
// text that each command rebuilds and shows in the output field of the main dialog, the
// "Metrics Data" command and its listing of a cell's metrics, and the reading of the
// setting field and of numbers typed into fields.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "library/metrics/cell_metrics.hpp"

namespace ql {

/// Fields of the main dialog (102) that both calculators give the same role.
inline constexpr int32_t Main_Dialog = 102;
inline constexpr int32_t Output_Field = 1036;
inline constexpr int32_t Setting_Field = 1043;
inline constexpr int32_t Cell_Axes_Field = 1045;
inline constexpr int32_t Cell_Angles_Field = 1048;
inline constexpr int32_t Orbit_Field = 1042;

/// The setting that leaves a group or a cell as it is.
inline constexpr std::string_view Identity_Setting = "a,b,c;0,0,0";
/// Carriage return and line feed: the line end of the output field.
inline constexpr std::string_view Line_End = "\r\n";

/// The listing of a calculator: rebuilt by each command and shown in the output field.
struct Listing_Type {
  std::string Text;           ///< trailing blanks carry no meaning; never longer than Capacity
  std::size_t Capacity = 0;   ///< characters the program keeps (290000 quillon, 65500 halvero)
  bool Echo = false;          ///< each listing shown is also written to the standard output
};

/// The listing becomes `text`, cut at the capacity.
void Start_Listing(Listing_Type& listing, std::string_view text);
/// Appends a line: the text without its trailing blanks, the line without its trailing
/// blanks, then CR LF; what passes the capacity is cut.
void Append_Line(Listing_Type& listing, std::string_view line);
/// Puts the listing, trailing blanks removed, into the output field (and on the standard
/// output when it echoes).
void Show_Listing(const Listing_Type& listing);

/// Appends a line of an operator listing: after CR LF when the text is not blank, with
/// no line end of its own.
void Append_Operator_Line(Listing_Type& listing, std::string_view line);
/// The symbol of the symmetry element of an operator text (x,y,z form): the library's
/// element symbol with its location when the operator is a proper one, else its refusal.
std::string Element_Symbol(std::string_view op_text);
/// "SymmOp" and `number` in 4 columns, ":", the operator text from column 14 and
/// "Symbol: " with the symbol from column 45 (overwriting a longer operator text).
std::string Operator_Line(int32_t number, std::string_view op_text, std::string_view symbol);
/// `label`, `number` in 3 columns, three blanks and the vector as fractions "(1/2,1/2,0)".
std::string Vector_Line(std::string_view label, int32_t number, const std::array<float, 3>& vector);

/// The cell of the last "Metrics Data", the cell in the typed setting, and that setting.
struct Cell_Work_Type {
  orvl::Cell_Type Cell;
  orvl::Cell_Type New_Cell;
  std::array<std::array<float, 3>, 3> Setting_Matrix{};
  std::array<float, 3> Setting_Origin{};
};

/// The listing of everything the cell record knows: parameters, volumes, metric tensors,
/// the Cartesian frame, the orthogonalisation and Busing-Levy matrices.
void List_Cell_Metrics(const orvl::Cell_Type& cell, Listing_Type& listing);

/// The "Metrics Data" button: reads the cell fields and the setting, builds the cell (in
/// the typed setting when it is not the identity), lists it and shows the listing. An
/// empty axes field gives "The unit cell parameters must be given" when `axes_required`,
/// else nothing. Returns true when the listing was made.
bool Metrics_Data_Command(Cell_Work_Type& work, Listing_Type& listing, bool axes_required);

/// Opens the main window, titled `title`, at (20, 125), 80 per cent of the screen wide and
/// high, with dialog 102 as its content: `read_only` fields cannot be typed into, `texts`
/// are the fields' first texts. False when the kit refuses.
bool Open_Calculator_Window(const std::string& title, std::span<const int32_t> read_only,
                            std::span<const std::pair<int32_t, std::string_view>> texts);

/// The setting field without blanks; an empty field is given the identity setting first.
std::string Setting_From_Field();
/// True when the first 11 characters of a setting text are the identity setting.
bool Is_Identity_Setting(std::string_view setting);

/// Reads values.size() reals from `text` as a list-directed read does (blanks or commas
/// between them); false when a value is no number or too few are given.
bool Read_Reals(std::string_view text, std::span<float> values);

}  // namespace ql
