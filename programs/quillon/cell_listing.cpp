// cell_listing.cpp
// The listing text of the calculators, the cell-metrics listing and the "Metrics Data"
// command they share.
#include "programs/quillon/cell_listing.hpp"

#include <iostream>

#include "kit/dialogs.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "kit/program_messages.hpp"

namespace ql {

using namespace orvl;

namespace {

// Keeps the rule that Text is never longer than Capacity. Each function here that changes the text
// calls this last. It cuts by character count, so the last line kept may be partial. Capacity
// starts at 0, which would cut everything away, so the owner sets it before the first listing.
void Cut_To_Capacity(Listing_Type& listing) {
  if (listing.Text.size() > listing.Capacity) listing.Text.resize(listing.Capacity);
}

/// Row i of two matrices side by side, each in its own format, six blanks between them.
std::string Matrix_Rows(const Cell_Matrix& left, std::string_view left_format, const Cell_Matrix& right,
                        std::string_view right_format, std::size_t i) {
  // Three f12 numbers fill 36 columns and the gap adds 6, so the right matrix starts at column 43
  // on each row.
  return Fortran_Write(left_format, left[i][0], left[i][1], left[i][2]) + "      " +
         Fortran_Write(right_format, right[i][0], right[i][1], right[i][2]);
}

void Append_Rows(Listing_Type& listing, const Cell_Matrix& left, std::string_view left_format,
                 const Cell_Matrix& right, std::string_view right_format) {
  for (std::size_t i = 0; i < 3; ++i) Append_Line(listing, Matrix_Rows(left, left_format, right, right_format, i));
}

/// Three reals of a dialog field; `empty` is set when the field holds nothing.
bool Read_Field_Reals(int32_t field, std::array<float, 3>& values, bool& empty) {
  // False covers both an empty field and unreadable numbers. The caller looks at `empty` to tell
  // them apart, because only the second is always worth a message.
  const std::string text = kit::Get_Text(field);
  empty = Len_Trim(text) == 0;
  return !empty && Read_Reals(text, values);
}

}  // namespace

void Start_Listing(Listing_Type& listing, std::string_view text) {
  // Only the text is replaced. Capacity and Echo last for the whole run.
  listing.Text.assign(text);
  Cut_To_Capacity(listing);
}

void Append_Line(Listing_Type& listing, std::string_view line) {
  // The line end goes after the line and nothing goes before it, so the text must already end with
  // CR LF or the new line joins the previous one. A blank `line` adds just CR LF, which is how the
  // listings make their empty lines.
  listing.Text.resize(Len_Trim(listing.Text));
  listing.Text += Trim_Text(line);
  listing.Text += Line_End;
  Cut_To_Capacity(listing);
}

void Show_Listing(const Listing_Type& listing) {
  const std::string shown = Trim_Text(listing.Text);
  kit::Put_Text(Output_Field, shown);
  // Operator listings have no line end after their last line, so one is added for the standard
  // output. Text that already ends in a line feed gets no second one.
  if (listing.Echo) std::cout << shown << (shown.empty() || shown.back() != '\n' ? "\n" : "") << std::flush;
}

void Append_Operator_Line(Listing_Type& listing, std::string_view line) {
  // The line end is written before the new line, not after it as in Append_Line. After a heading
  // that ends with two line ends, the first operator therefore stands below two empty lines.
  if (Len_Trim(listing.Text) > 0) {
    listing.Text.resize(Len_Trim(listing.Text));
    listing.Text += Line_End;
  }
  // This matters when the text holds only blanks: the branch above is skipped, and the blanks are
  // dropped here so that the line starts the text.
  listing.Text.resize(Len_Trim(listing.Text));
  listing.Text += Trim_Text(line);
  Cut_To_Capacity(listing);
}

std::string Element_Symbol(std::string_view op_text) {
  bool proper = false;
  std::string symbol;
  // For an operator that is not proper, `symbol` keeps what this call wrote. For a proper one, the
  // next call replaces it with the full symbol.
  Generator_Element_Symbol(op_text, proper, symbol);
  if (proper) Symmetry_Symbol_From_Text(op_text, symbol);
  return Trim_Text(Pad_Text(symbol, 80));
}

std::string Operator_Line(int32_t number, std::string_view op_text, std::string_view symbol) {
  // Number 3 gives "SymmOp   3:" in columns 1 to 11. The operator text then has columns 14 to 44,
  // 31 characters, before the symbol begins. A number above 9999 does not fit i4 and prints as
  // asterisks.
  return Fortran_Write("(a,i4,a,t14,a,t45,a)", "SymmOp", number, ":", Trim_Text(op_text),
                       "Symbol: " + Trim_Text(symbol));
}

std::string Vector_Line(std::string_view label, int32_t number, const std::array<float, 3>& vector) {
  std::string fraction;
  Fraction_Vector_Text_TwoDigit(vector, fraction);
  // With the label "   Anti-centring vector # " and number 1, the line ends in "#   1
  // (1/2,1/2,0)".
  return Fortran_Write("(a,i3,a)", label, number, "   " + Trim_Text(fraction));
}

void List_Cell_Metrics(const Cell_Type& c, Listing_Type& listing) {
  // The first line brings its own CR LF, since Start_Listing adds none and the next Append_Line
  // would otherwise continue on the same line.
  Start_Listing(listing, std::string(" => Direct cell parameters:") + std::string(Line_End));
  const auto line = [&listing](const std::string& text) { Append_Line(listing, text); };
  line(Fortran_Write("(a,f12.4,a,f12.4,a,f12.4)", "         a = ", c.Cell_Len[0], "      b = ", c.Cell_Len[1],
                     "      c = ", c.Cell_Len[2]));
  line(Fortran_Write("(a,f12.3,a,f12.3,a,f12.3)", "     alpha = ", c.Cell_Ang[0], "   beta = ", c.Cell_Ang[1],
                     "  gamma = ", c.Cell_Ang[2]));
  line(Fortran_Write("(a,f12.4)", "                        Direct Cell Volume = ", c.Dir_Vol));
  line("");
  line(" => Reciprocal cell parameters:");
  line(Fortran_Write("(a,f12.6,a,f12.6,a,f12.6)", "         a*= ", c.Rec_Len[0], "      b*= ", c.Rec_Len[1],
                     "      c*= ", c.Rec_Len[2]));
  line(Fortran_Write("(a,f12.3,a,f12.3,a,f12.3)", "     alpha*= ", c.Rec_Ang[0], "   beta*= ", c.Rec_Ang[1],
                     "  gamma*= ", c.Rec_Ang[2]));
  line(Fortran_Write("(a,f12.8)", "                    Reciprocal Cell Volume = ", c.Rec_Vol));
  line("");
  line(" => Direct and Reciprocal Metric Tensors:");
  line("                   GD                                       GR");
  // The reciprocal side gets six decimals because its values are small where the direct ones are
  // large: for orthogonal axes, 100 on the left has the inverse 0.01 on the right. The B-matrix
  // rows below swap the two formats for the same reason.
  Append_Rows(listing, c.GD, "(3f12.4)", c.GR, "(3f12.6)");
  line("");
  // Only "A" selects the first text. Any other value of CarType is described as z // c.
  line(Trim_Text(c.CarType) == "A" ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y"
                                   : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z");
  line("     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  line("              Cr_Orth_cel                               Orth_Cr_cel");
  Append_Rows(listing, c.Cr_Orth_cel, "(3f12.4)", c.Orth_Cr_cel, "(3f12.6)");
  line("");
  line("     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  line("                BL_M                                      BL_Minv");
  Append_Rows(listing, c.BL_M, "(3f12.6)", c.BL_Minv, "(3f12.4)");
  Show_Listing(listing);
}

// Checks run in the order axes, angles, cell, setting. A failure in the first three returns false
// before the listing is touched, so the output field keeps what it showed.
bool Metrics_Data_Command(Cell_Work_Type& work, Listing_Type& listing, bool axes_required) {
  std::array<float, 3> axes{}, angles{};
  bool empty = false;
  if (!Read_Field_Reals(Cell_Axes_Field, axes, empty)) {
    if (!empty) kit::Error_Message("Bad unit cell parameters!");
    else if (axes_required) kit::Error_Message("The unit cell parameters must be given");
    return false;
  }
  if (!Read_Field_Reals(Cell_Angles_Field, angles, empty)) {
    // An empty angles field ends the command without a message, whatever `axes_required` says.
    if (!empty) kit::Error_Message("Bad unit cell angles!");
    return false;
  }
  Set_Cell_Metrics(axes, angles, work.Cell);
  if (Cell_Error()) {
    kit::Error_Message(Trim_Text(Cell_Error_Text()));
    return false;
  }
  const std::string setting = Setting_From_Field();
  // With the identity setting the cell is listed as typed, and Setting_Matrix, Setting_Origin and
  // New_Cell keep their earlier values.
  if (!Is_Identity_Setting(setting)) {
    Get_Transformation_From_Text(setting, work.Setting_Matrix, work.Setting_Origin);
    // A setting that cannot be read or applied does not stop the command: after the message, the
    // cell as typed is listed and the result is true.
    if (Text_Error()) {
      kit::Error_Message(Trim_Text(Text_Error_Text()));
    } else {
      // The origin of the setting does not move a cell.
      Change_Setting_Cell(work.Cell, work.Setting_Matrix, work.New_Cell);
      // The transformed cell is built in New_Cell and copied only on success, so a failed change
      // leaves the typed cell in work.Cell.
      if (Cell_Error()) kit::Error_Message(Trim_Text(Cell_Error_Text()));
      else work.Cell = work.New_Cell;
    }
  }
  List_Cell_Metrics(work.Cell, listing);
  return true;
}

bool Open_Calculator_Window(const std::string& title, std::span<const int32_t> read_only,
                            std::span<const std::pair<int32_t, std::string_view>> texts) {
  kit::Window_Layout layout;
  layout.Title = title;
  layout.X = 20;
  layout.Y = 125;
  // The multiplication comes first because 4 / 5 alone is 0 in integers. A screen 1920 wide gives
  // 7680 / 5 = 1536.
  layout.Width = kit::Screen_Width() * 4 / 5;
  layout.Height = kit::Screen_Height() * 4 / 5;
  layout.Style = kit::Style_Min_Max;
  // The dialog is loaded only once the window is open. It must be loaded before its fields are set
  // below, and it becomes the window's content last, already filled in.
  if (!kit::Open_Main_Window(layout) || !kit::Load_Dialog(Main_Dialog)) return false;
  for (const int32_t field : read_only) kit::Set_Field_State(field, kit::Field_State::Read_Only);
  for (const auto& [field, text] : texts) kit::Put_Text(field, std::string(text));
  return kit::Set_Window_Content(kit::Main_Window, Main_Dialog);
}

std::string Setting_From_Field() {
  std::string setting = kit::Get_Text(Setting_Field);
  if (Len_Trim(setting) == 0) {
    // The identity is also written back to the field, so the user sees which setting was used.
    kit::Put_Text(Setting_Field, std::string(Identity_Setting));
    setting = Identity_Setting;
  }
  // Removing the blanks lets "a, b, c; 0, 0, 0" match the identity text, which is compared
  // character by character.
  return Trim_Text(Remove_Blanks(setting));
}

bool Is_Identity_Setting(std::string_view setting) {
  // A shorter text such as "a,b,c" is compared whole and does not match, so it goes on to the
  // transformation reader.
  return setting.substr(0, Identity_Setting.size()) == Identity_Setting;
}

bool Read_Reals(std::string_view text, std::span<float> values) {
  return List_Read(text, values) == Iostat_OK;
}

}  // namespace ql
