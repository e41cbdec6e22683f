// symmetry_dialog.cpp
// The symmetry of a phase: given by its space-group symbol alone, by operators typed by the
// user (with the magnetic and displacement matrices of magnetic phases), or by the basis
// functions of irreducible representations. Operators and matrices are kept in the model as
// the lines of the phase's symmetry block ("SYMM", "MSYM", "DSYM", "BASR", "BASI"), which
// the control-file writer writes as they are.
#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/messages.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using Isy_Mode = ks::Symmetry_Input;

using namespace symmetry_fields;
constexpr std::int32_t Yellow = 0xFFFF00;
// Besides being shown to the user, this text marks a refusal without a reason of its own:
// Store_Symmetry compares the reason from Build_Lines with it, and on a match shows an information
// box instead of an error box.
constexpr const char* Undefined = "Symmetry Operators undefined";
/// Upper bound of the count fields: the counts the model can hold are checked on OK.
constexpr std::int32_t Max_Count = 99999;
/// Lines the symmetry block of one phase holds.
constexpr std::int64_t Max_Symmetry_Lines = std::tuple_size_v<decltype(ks::Phase_Data_Type::Symmetry_Lines)>;

// Items 1 to 3 of the mode list stand for the symbol, the typed operators and the basis functions.
// Item_Mode is the inverse, and takes an item outside 2 and 3, such as 0 for no choice, as the
// symbol mode.
std::int32_t Mode_Item(Isy_Mode isy) { return isy == Isy_Mode::Symbol ? 1 : isy == Isy_Mode::Magnetic_Operators ? 2 : 3; }
Isy_Mode Item_Mode(std::int32_t item) {
  return item == 2 ? Isy_Mode::Magnetic_Operators : item == 3 ? Isy_Mode::Basis_Functions : Isy_Mode::Symbol;
}

/// The Laue item of a class number of the library's table (alternative entries above 14
/// are the same classes two places further).
std::int32_t Laue_Item(std::int32_t number) { return number > 14 ? number - 2 : number; }

// A purely magnetic phase gives false here. The callers also ask for Mag == 1 before they show or
// store time-reversal signs.
bool Time_Reversal_Kind(ks::Phase_Kind jbt) {
  return ks::Model_Of(jbt) == ks::Phase_Kind::Crystal_Magnetic || ks::Model_Of(jbt) == ks::Phase_Kind::Modulated_Crystal_Magnetic;
}

/// Cell of operator o (from 1) in the two-column layout of grid 1237: row (o + 1) / 2,
/// columns 1-3 for odd and 4-6 for even operators.
std::int32_t Operator_Row(std::int32_t o) { return (o + 1) / 2; }
// Operator 5 starts at row 3, column 1, and operator 6 at row 3, column 4. From that column on
// come the operator's number, its text (+1) and its time-reversal check (+2).
std::int32_t Operator_Column(std::int32_t o) { return o % 2 == 1 ? 1 : 4; }

// Two operators share a row, so 5 operators need (5 + 1) / 2 = 3 rows; a negative count gives an
// empty grid.
void Operator_Rows(std::int32_t n) {
  kit::Set_Grid_Rows(Id_Operator_Cells, std::max((n + 1) / 2, 0));
}

// Writes the number and the text of operator o, but leaves its time-reversal check alone, which
// Fill_Operators_Page sets.
void Put_Operator(std::int32_t o, const std::string& text) {
  const std::int32_t r = Operator_Row(o), c = Operator_Column(o);
  // The stored block may hold more SYMM lines than the operator count the grid was sized for, so
  // the grid grows when needed.
  if (r > kit::Grid_Rows(Id_Operator_Cells)) kit::Set_Grid_Rows(Id_Operator_Cells, r);
  kit::Put_Cell_Integer(Id_Operator_Cells, c, r, o);
  kit::Put_Cell_Text(Id_Operator_Cells, c + 1, r, orvl::Trim_Text(text));
}

/// A matrix line "text,phase" into the next row of a matrix grid, under operator `o`.
void Put_Matrix(std::int32_t grid, std::int32_t& row, std::int32_t o, const std::string& text) {
  // The caller's counter is advanced before it is used: it starts at 0 and afterwards names the
  // last row filled.
  ++row;
  if (row > kit::Grid_Rows(grid)) kit::Set_Grid_Rows(grid, row);
  kit::Put_Cell_Integer(grid, 1, row, o);
  const std::string t = orvl::Trim_Text(text);
  // The matrix text has commas of its own, so the phase is split off at the last one: "u,v,w,0.25"
  // gives the text "u,v,w" and the phase 0.25.
  const auto comma = t.rfind(',');
  kit::Put_Cell_Text(grid, 2, row, comma == std::string::npos ? t : orvl::Trim_Text(t.substr(0, comma)));
  if (comma != std::string::npos) {
    double phase = 0.0;
    // A phase that cannot be read is not written to its cell; the matrix text beside it is still
    // shown.
    if (orvl::List_Read(std::string_view(t).substr(comma + 1), phase) == orvl::Iostat_OK)
      kit::Put_Cell_Real(grid, 3, row, phase, "F8.3");
  }
}

/// The keyword of a symmetry line and the text after its first blank.
void Split_Line(const std::string& line, std::string& keyword, std::string& rest) {
  // Leading blanks are dropped first, so that an indented line does not give an empty keyword. The
  // keyword is put in upper case for the comparisons in Fill_Stored_Lines; a line with no blank is
  // all keyword and has an empty rest.
  const std::string t = orvl::Adjust_Left(line);
  const auto blank = t.find(' ');
  keyword = orvl::Upper_Case(t.substr(0, blank == std::string::npos ? t.size() : blank));
  rest = blank == std::string::npos ? "" : orvl::Trim_Text(t.substr(blank + 1));
}

// The page has two sources. In symbol mode the operators are worked out from the symbol and
// written here; in the other modes this sets just the counts, checks and grid size, and
// Fill_Stored_Lines puts in the operator texts afterwards.
void Fill_Operators_Page(const ks::Phase_Data_Type& d, const Symmetry_Work_Type& w) {
  const ks::Phase_Items_Type& it = d.Items;
  kit::Select_Dialog(Page_Operators);
  kit::Put_Check(Id_Centric, false);
  kit::Put_Check(Id_Inversion, false);
  kit::Put_Integer(Id_Nsym, 0);
  Operator_Rows(0);
  // All fields start disabled, because the page is filled again when the mode changes; each branch
  // below enables what its mode needs.
  for (std::int32_t f : {Id_Centric, Id_Nsym, Id_Operator_Cells, Id_Inversion, Id_Laue}) Set_Enabled(f, false);
  std::int32_t rows = 0;
  if (w.Isy != Isy_Mode::Symbol) {
    for (std::int32_t f : {Id_Laue, Id_Centric, Id_Nsym}) Set_Enabled(f, true);
    kit::Put_Integer(Id_Nsym, w.Nsym);
    if (w.Nsym > 0) {
      Set_Enabled(Id_Operator_Cells, true);
      Operator_Rows(w.Nsym);
      rows = (w.Nsym + 1) / 2;
    }
    kit::Put_Check(Id_Centric, it.Cen == 2);
    // The operator texts are in columns 2 and 5. They are opened again here because an earlier
    // filling in symbol mode may have left them read-only.
    for (std::int32_t c : {2, 5}) kit::Set_Column_State(Id_Operator_Cells, c, kit::Field_State::Enabled);
    // The list offers the classes by their numbers 1 to 14 (2/m once, as 2).
    if (ks::Is_Known_Laue_Class(it.Laue) && it.Laue != ks::Laue_Class::Monoclinic_C)
      kit::Put_Option(Id_Laue, ks::Code_Number(it.Laue));
  } else {
    orvl::Space_Group_Type g;
    orvl::Set_SpaceGroup(w.Symbol, g);
    // A symbol from which no group can be built leaves the page as reset above: no operators, and
    // the grid disabled.
    if (!orvl::Symmetry_Error()) {
      const std::int32_t laue = Laue_Item(orvl::Laue_Class_Number(g.Laue_Class));
      if (laue >= 1 && laue <= 14) kit::Put_Option(Id_Laue, laue);
      kit::Put_Check(Id_Centric, g.Centric_Code != 1);
      kit::Put_Integer(Id_Nsym, g.Num_Ops);
      Set_Enabled(Id_Operator_Cells, true);
      Operator_Rows(g.Num_Ops);
      rows = (g.Num_Ops + 1) / 2;
      // The second bound keeps the index inside Op_Texts, should the group count more operators
      // than it has texts for.
      for (std::int32_t o = 1; o <= g.Num_Ops && o <= static_cast<std::int32_t>(g.Op_Texts.size()); ++o)
        Put_Operator(o, g.Op_Texts[static_cast<std::size_t>(o - 1)]);
      // These operators follow from the symbol and are not for typing. Columns 3 and 6 may be
      // opened again below, since time reversal is not given by the symbol.
      for (std::int32_t c : {2, 3, 5, 6}) kit::Set_Column_State(Id_Operator_Cells, c, kit::Field_State::Read_Only);
    }
  }
  const bool time_reversal = Time_Reversal_Kind(w.Jbt) && it.Mag == 1;
  // This has to come after both branches, as it has the last word on the check columns: they are
  // open just when the phase has time reversal and the grid has rows.
  for (std::int32_t c : {3, 6})
    kit::Set_Column_State(Id_Operator_Cells, c, time_reversal && rows > 0 ? kit::Field_State::Enabled : kit::Field_State::Read_Only);
  if (!time_reversal) return;
  Set_Enabled(Id_Inversion, true);
  const std::int32_t n = std::min(rows * 2, ks::N_TIME_REVERSAL - 1);
  for (std::int32_t o = 1; o <= n; ++o)
    if (d.Time_Reversal[static_cast<std::size_t>(o - 1)] == -1)
      kit::Put_Cell_Check(Id_Operator_Cells, Operator_Column(o) + 2, Operator_Row(o), true);
  const std::int32_t inversion = std::clamp(w.Nsym, 0, ks::N_TIME_REVERSAL - 1);
  if (it.Cen != 1 && d.Time_Reversal[static_cast<std::size_t>(inversion)] == -1) kit::Put_Check(Id_Inversion, true);
}

void Matrix_Rows(std::int32_t grid, std::int32_t n) {
  kit::Set_Grid_Rows(grid, std::max(n, 0));
}

/// A count of matrices per operator shown in its field, its grid given that many rows per
/// operator.
void Matrix_Count(std::int32_t field, std::int32_t grid, std::int32_t n, std::int32_t nsym) {
  // The count can be edited even when it is 0, so that matrices can be added. The grid then stays
  // as the caller prepared it, disabled and without rows; with 2 matrices and 4 operators it gets
  // 8 rows.
  Set_Enabled(field, true);
  kit::Put_Integer(field, n);
  if (n <= 0) return;
  Set_Enabled(grid, true);
  Matrix_Rows(grid, n * nsym);
}

// The order of the lines carries meaning: a matrix line belongs to the last SYMM line before it,
// whose number is in op. Lines whose keyword does not belong to the mode are passed over.
void Fill_Stored_Lines(const ks::Phase_Data_Type& d, Isy_Mode isy) {
  std::int32_t op = 0, magnetic = 0, displacement = 0, real = 0, imaginary = 0;
  // The stored count is held within the array, so that a wrong count cannot lead to reading past
  // its end.
  const std::int32_t n = std::clamp(d.Items.N_Symmetry_Lines, 0, static_cast<std::int32_t>(d.Symmetry_Lines.size()));
  for (std::int32_t k = 0; k < n; ++k) {
    std::string keyword, rest;
    Split_Line(d.Symmetry_Lines[static_cast<std::size_t>(k)], keyword, rest);
    if (keyword == "SYMM") {
      kit::Select_Dialog(Page_Operators);
      Put_Operator(++op, isy == Isy_Mode::Basis_Functions ? rest.substr(0, 120) : rest);
    } else if (isy == Isy_Mode::Magnetic_Operators && keyword == "MSYM") {
      kit::Select_Dialog(Page_Matrices);
      Put_Matrix(Id_Magnetic_Grid, magnetic, op, rest);
    } else if (isy == Isy_Mode::Magnetic_Operators && keyword == "DSYM") {
      kit::Select_Dialog(Page_Matrices);
      Put_Matrix(Id_Displacement, displacement, op, rest);
    } else if (isy == Isy_Mode::Basis_Functions && (keyword == "BASR" || keyword == "BASI")) {
      kit::Select_Dialog(Page_Irreps);
      std::int32_t& count = keyword == "BASR" ? real : imaginary;
      // Real parts go to the odd rows and imaginary parts to the even ones, each kind with its own
      // counter: the third BASR line goes to row 5 and the third BASI line to row 6, both numbered
      // 3. Build_Lines reads the grid by the same layout.
      const std::int32_t row = 2 * count++ + (keyword == "BASR" ? 1 : 2);
      if (row > kit::Grid_Rows(Id_Basis)) kit::Set_Grid_Rows(Id_Basis, row);
      kit::Put_Cell_Integer(Id_Basis, 1, row, (row + 1) / 2);
      kit::Put_Cell_Text(Id_Basis, 2, row, rest);
    }
  }
}

}  // namespace

// Called once at opening and again on each change of mode or press of the automatic button. Modes
// and counts come from the working copy w, but the operator and matrix texts come from the model's
// stored lines, not from what was typed in the grids. The pages are reset first, then sized, then
// filled.
void Fill_Symmetry_Pages(Pelquin_Type& e, const Symmetry_Work_Type& w) {
  const ks::Phase_Data_Type& d = e.Run->Model.Phase_Data_Set(w.Phase);
  const ks::Phase_Items_Type& it = d.Items;
  kit::Select_Dialog(Dialog_Symmetry);
  // Pages 2 and 3 may still be enabled from the previous mode, so all are disabled before the
  // mode's own are enabled.
  for (std::int32_t page = 1; page <= 3; ++page) kit::Set_Page_State(Id_Tabs, page, kit::Field_State::Disabled);
  kit::Put_Option(Id_Mode, Mode_Item(w.Isy));
  Set_Enabled(Id_Automatic, w.Isy == Isy_Mode::Symbol);
  // An empty symbol is not written, so the field keeps what it shows.
  if (!orvl::Trim_Text(w.Symbol).empty()) kit::Put_Text(Id_Symbol, orvl::Trim_Text(w.Symbol));
  kit::Set_Page_State(Id_Tabs, 1, kit::Field_State::Enabled);
  Fill_Operators_Page(d, w);
  kit::Select_Dialog(Page_Matrices);
  // Matrix_Count enables fields and sizes grids but does not undo either, so both grids are
  // disabled and emptied before it is called.
  for (std::int32_t f : {Id_Magnetic_Count, Id_Magnetic_Grid, Id_Displacement_Count, Id_Displacement}) Set_Enabled(f, false);
  Matrix_Rows(Id_Magnetic_Grid, 0);
  Matrix_Rows(Id_Displacement, 0);
  if (w.Isy == Isy_Mode::Magnetic_Operators) {
    kit::Select_Dialog(Dialog_Symmetry);
    kit::Set_Page_State(Id_Tabs, 2, kit::Field_State::Enabled);
    kit::Select_Dialog(Page_Matrices);
    Matrix_Count(Id_Magnetic_Count, Id_Magnetic_Grid, w.MagMat, w.Nsym);
    if (ks::Model_Of(w.Jbt) == ks::Phase_Kind::Modulated_Crystal_Magnetic) Matrix_Count(Id_Displacement_Count, Id_Displacement, w.DepMat, w.Nsym);
  } else if (w.Isy == Isy_Mode::Basis_Functions) {
    kit::Select_Dialog(Dialog_Symmetry);
    kit::Set_Page_State(Id_Tabs, 3, kit::Field_State::Enabled);
    if (ks::Model_Of(w.Jbt) != ks::Phase_Kind::Magnetic) kit::Set_Page_State(Id_Tabs, 2, kit::Field_State::Enabled);
    kit::Select_Dialog(Page_Irreps);
    kit::Put_Integer(Id_Basis_Count, it.N_Bas);
    // The indicator grid is limited to nine rows, the upper bound that the count field and
    // Store_Symmetry use too.
    const std::int32_t bases = std::clamp(it.N_Bas, 0, 9);
    Matrix_Rows(Id_Indicators, bases);
    for (std::int32_t k = 1; k <= bases; ++k) {
      kit::Put_Cell_Integer(Id_Indicators, 1, k, k);
      // The model counts the indicator from 0 and the list its items from 1; Store_Symmetry takes
      // the 1 off again.
      kit::Put_Cell_Option(Id_Indicators, 2, k, d.Basis_Imaginary[static_cast<std::size_t>(k - 1)] + 1);
    }
    if (ks::Model_Of(w.Jbt) == ks::Phase_Kind::Magnetic) {
      kit::Put_Integer(Id_Irreps, std::abs(w.MagMat));
      // For basis functions the sign of MagMat tells whether the coefficients are complex: -2 is
      // shown as 2 representations with the check set.
      kit::Put_Check(Id_Complex, w.MagMat < 0);
      // Each representation of each operator gets two rows, real and imaginary, even when the
      // check for complex is off: 2 representations and 4 operators make 16 rows.
      Matrix_Rows(Id_Basis, 2 * std::abs(w.MagMat) * w.Nsym);
    } else {
      kit::Select_Dialog(Page_Matrices);
      Matrix_Count(Id_Magnetic_Count, Id_Magnetic_Grid, w.MagMat, w.Nsym);
    }
  }
  // This comes after the grids have been sized, since the sizing above would otherwise act on rows
  // already filled. In symbol mode the operators are already there, from the group.
  if (w.Isy != Isy_Mode::Symbol) Fill_Stored_Lines(d, w.Isy);
  kit::Select_Dialog(Dialog_Symmetry);
}

namespace {

/// The text of operator o of grid 1237; false when its cell is empty.
bool Operator_Text(std::int32_t o, std::string& text) {
  text = orvl::Trim_Text(kit::Get_Cell_Text(Id_Operator_Cells, Operator_Column(o) + 1, Operator_Row(o)));
  return !text.empty();
}

/// "text,phase" of row `row` of a matrix grid; false when a cell is empty or unreadable.
bool Matrix_Line(std::int32_t grid, std::int32_t row, std::string& line) {
  const std::string text = orvl::Trim_Text(kit::Get_Cell_Text(grid, 2, row));
  double phase = 0.0;
  // An error left by an earlier reading would otherwise be taken for a fault of this row.
  kit::Clear_Kit_Error();
  if (text.empty() || !kit::Get_Cell_Real(grid, 3, row, phase) || kit::Kit_Error()) return false;
  // The phase is written with three decimals, whatever was typed: 0.25 becomes 0.250.
  line = text + "," + orvl::Fortran_Write("(f6.3)", static_cast<float>(phase));
  return true;
}

/// False, with `why` naming it, when the operator or matrix `text` of line `line` is not one
/// the refinement program's reader takes.
bool Readable_Line(const std::string& keyword, const std::string& text, std::int32_t o, std::string& why) {
  std::string fault;
  if (keyword == "SYMM") {
    // As the reader of the control file reads it: whole, once.
    const orvl::Operator_Text_Reading_Type reading = orvl::Read_Operator_Text(text, true);
    if (!reading.Read()) fault = reading.Refusal;
  } else {
    // The matrix and its number are thrown away; the reading serves to learn whether the library
    // reports an error. The reader is given the keyword in front of the text, as it stands in a
    // stored line.
    orvl::Int_Matrix_3x3 m{};
    std::int32_t number = 0;
    orvl::Read_MSym_Op_Text(keyword + " " + text, m, number);
    if (orvl::Symmetry_Error()) fault = orvl::Trim_Text(orvl::Symmetry_Error_Text());
  }
  if (fault.empty()) return true;
  why = "The " + keyword + " text " + text + " of operator " + std::to_string(o) + " cannot be read: " + fault;
  return false;
}

/// The symmetry lines the grids give; false with `why` when they cannot all be read or
/// would not fit into the model.
/// False, with `why` naming it, when a basis-function text holds fewer than the three
/// numbers of each of the `bases` atomic basis functions.
bool Readable_Basis(const std::string& keyword, const std::string& text, std::int32_t o, std::int32_t bases,
                    std::string& why) {
  // The numbers are read into v just to see that they are there: 2 basis functions need 6. The
  // targets point at the elements of v, so v must keep its size until the reading is done.
  std::vector<float> v(static_cast<std::size_t>(3 * std::max(bases, 0)), 0.0f);
  auto t = orvl::Fortran_Targets();
  for (float& x : v) t.push_back({orvl::Fortran_Target::Kind::Real_Single, &x});
  if (orvl::List_Read_Targets(text, t) == orvl::Iostat_OK) return true;
  why = "The " + keyword + " text " + text + " of operator " + std::to_string(o) + " does not hold the " +
        std::to_string(3 * bases) + " numbers of " + std::to_string(bases) + " basis functions";
  return false;
}

// Builds the block operator by operator: its SYMM line, then its matrices or basis functions,
// which is the order Fill_Stored_Lines relies on. On false, lines may hold the part built so far,
// so the caller must not store it.
bool Build_Lines(Isy_Mode isy, ks::Phase_Kind jbt, std::int32_t nsym, std::int32_t magmat, std::int32_t depmat,
                 std::int32_t bases, std::vector<std::string>& lines, std::string& why) {
  const bool complex = magmat < 0;
  const std::int32_t irreps = std::abs(magmat);
  std::int64_t count = 0;
  // One SYMM line is counted for each operator besides its matrices: 4 operators with 1 magnetic
  // and 1 displacement matrix make 12 lines. The product is taken in 64 bits, because two counts
  // near Max_Count would overflow 32 bits. Basis functions of a phase that is not purely magnetic
  // give no lines, and the function ends there with success.
  if (isy == Isy_Mode::Magnetic_Operators) count = std::int64_t{nsym} * (magmat + depmat + 1);
  else if (ks::Model_Of(jbt) == ks::Phase_Kind::Magnetic) count = std::int64_t{nsym} * ((complex ? 2 : 1) * irreps + 1);
  else return true;
  // The limits are checked before a cell is read. They also ensure that Store_Symmetry can copy
  // the lines into the model's array without running past its end.
  if (nsym > ks::N_EQ || magmat > ks::NMAGM || depmat > ks::NMAGM || irreps > ks::NIREPS ||
      count > Max_Symmetry_Lines) {
    why = "The symmetry block would hold " + std::to_string(count) + " lines for " + std::to_string(nsym) +
          " operators: a phase holds at most " + std::to_string(Max_Symmetry_Lines) + " lines, " +
          std::to_string(ks::N_EQ) + " operators and " + std::to_string(ks::NMAGM) + " matrices of each kind";
    return false;
  }
  // From here on, a false return that gives no other reason means an empty or unreadable cell.
  why = Undefined;
  // The matrix rows are counted on across the operators: with 2 magnetic matrices each, operator 3
  // takes rows 5 and 6.
  std::int32_t m_row = 0, d_row = 0;
  for (std::int32_t o = 1; o <= nsym; ++o) {
    std::string text;
    // The page is selected anew for each operator, because the matrices or basis functions of the
    // one before left another page selected.
    kit::Select_Dialog(Page_Operators);
    if (!Operator_Text(o, text)) return false;
    if (!Readable_Line("SYMM", text, o, why)) return false;
    why = Undefined;
    lines.push_back("SYMM " + text);
    if (isy == Isy_Mode::Magnetic_Operators) {
      kit::Select_Dialog(Page_Matrices);
      for (std::int32_t k = 0; k < magmat; ++k) {
        if (!Matrix_Line(Id_Magnetic_Grid, ++m_row, text)) return false;
        if (!Readable_Line("MSYM", text, o, why)) return false;
        why = Undefined;
        lines.push_back("MSYM " + text);
      }
      for (std::int32_t k = 0; k < depmat; ++k) {
        if (!Matrix_Line(Id_Displacement, ++d_row, text)) return false;
        if (!Readable_Line("DSYM", text, o, why)) return false;
        why = Undefined;
        lines.push_back("DSYM " + text);
      }
    } else {
      kit::Select_Dialog(Page_Irreps);
      for (std::int32_t k = 0; k < irreps; ++k) {
        // With 2 representations, the second one (k = 1) of operator 2 is at row 2 * (1 * 2 + 1) +
        // 1 = 7, and its imaginary part at row 8.
        const std::int32_t row = 2 * ((o - 1) * irreps + k) + 1;
        text = orvl::Trim_Text(kit::Get_Cell_Text(Id_Basis, 2, row));
        if (text.empty()) return false;
        if (!Readable_Basis("BASR", text, o, bases, why)) return false;
        why = Undefined;
        lines.push_back("BASR " + text);
        if (complex) {
          text = orvl::Trim_Text(kit::Get_Cell_Text(Id_Basis, 2, row + 1));
          if (text.empty()) return false;
          if (!Readable_Basis("BASI", text, o, bases, why)) return false;
          why = Undefined;
          lines.push_back("BASI " + text);
        }
      }
    }
  }
  return true;
}

/// OK: false, with the message shown and the dialog left open, when the grids cannot be read.
bool Store_Symmetry(Pelquin_Type& e, const Symmetry_Work_Type& w, const std::string& opening_symbol) {
  ks::Model_Type& model = e.Run->Model;
  ks::Phase_Data_Type& d = model.Phase_Data_Set(w.Phase);
  ks::Phase_Items_Type& it = d.Items;
  kit::Select_Dialog(Dialog_Symmetry);
  const std::string symbol = orvl::Trim_Text(kit::Get_Text(Id_Symbol)).substr(0, 20);
  const Isy_Mode isy = Item_Mode(kit::Get_Option(Id_Mode));
  // Read everything first: a refusal leaves the model as it was.
  std::int32_t nsym = 0, magmat = 0, depmat = 0, bases = 0;
  // The stored class is the starting value, and it stays when the list has no item chosen.
  ks::Laue_Class laue = it.Laue;
  bool centric = false;
  std::vector<std::string> lines;
  std::vector<std::int32_t> indicators;
  orvl::Space_Group_Type g;
  if (isy == Isy_Mode::Symbol) {
    // The group serves twice: to refuse a symbol that cannot be built, and to give the operator
    // count and centring code stored further down.
    orvl::Set_SpaceGroup(symbol, g);
    if (orvl::Symmetry_Error()) {
      const std::string why = orvl::Trim_Text(orvl::Symmetry_Error_Text());
      kit::Error_Message("The space group " + symbol + " cannot be built: " + why);
      return false;
    }
  } else {
    kit::Select_Dialog(Page_Operators);
    // The items of the list are the class numbers themselves, so the item can be cast directly to
    // the class.
    if (kit::Get_Option(Id_Laue) >= 1) laue = static_cast<ks::Laue_Class>(kit::Get_Option(Id_Laue));
    centric = kit::Get_Check(Id_Centric);
    kit::Get_Integer(Id_Nsym, nsym);
    kit::Select_Dialog(isy == Isy_Mode::Magnetic_Operators || ks::Model_Of(w.Jbt) != ks::Phase_Kind::Magnetic ? Page_Matrices : Page_Irreps);
    if (isy == Isy_Mode::Magnetic_Operators) {
      kit::Get_Integer(Id_Magnetic_Count, magmat);
      if (ks::Model_Of(w.Jbt) == ks::Phase_Kind::Modulated_Crystal_Magnetic) kit::Get_Integer(Id_Displacement_Count, depmat);
    } else {
      kit::Select_Dialog(Page_Irreps);
      kit::Get_Integer(Id_Irreps, magmat);
      if (kit::Get_Check(Id_Complex)) magmat = -magmat;
      kit::Get_Integer(Id_Basis_Count, bases);
      bases = std::clamp(bases, 0, 9);
      // A row with nothing chosen would give -1, which is raised to 0.
      for (std::int32_t k = 1; k <= bases; ++k) indicators.push_back(std::max(kit::Get_Cell_Option(Id_Indicators, 2, k) - 1, 0));
    }
    kit::Clear_Kit_Error();
    std::string why;
    if (!Build_Lines(isy, w.Jbt, nsym, magmat, depmat, bases, lines, why)) {
      if (why == Undefined) kit::Info_Message(why);
      else kit::Error_Message(why);
      return false;
    }
  }
  // The model is changed from here on, and nothing below refuses any more.
  d.Space_Group_Symbol = symbol;
  // A list of reflections held for the old symbol need not suit the new one, so a phase with fixed
  // profile matching goes back to generated reflections in each of the editor's patterns.
  if (symbol != orvl::Trim_Text(opening_symbol) && ks::Model_Of(w.Jbt) == ks::Phase_Kind::Profile_Matching_Fixed)
    for (std::int32_t k = 1; k <= Editor_Patterns; ++k) model.Phase_Pattern_Data(w.Phase, k).Items.Irf = ks::Reflection_List::Generated;
  it.Isy = isy;
  // These counts are cleared first so that the symbol mode, which does not set Ireps or DepMat,
  // leaves none from an earlier mode.
  it.Nsym = 0;
  it.Ireps = 0;
  d.DepMat = 0;
  if (isy == Isy_Mode::Symbol) {
    it.Nsym = g.Num_Ops;
    it.Cen = g.Centric_Code == 1 ? 1 : 2;
  } else {
    it.Laue = laue;
    it.Cen = centric ? 2 : 1;
    it.Nsym = nsym;
    // Ireps has two meanings: the number of magnetic matrices per operator or, for basis
    // functions, the number of representations, negative when complex.
    it.Ireps = magmat;
    d.DepMat = depmat;
    if (!lines.empty() || isy == Isy_Mode::Magnetic_Operators) {
      it.N_Symmetry_Lines = static_cast<std::int32_t>(lines.size());
      for (std::size_t k = 0; k < lines.size(); ++k) d.Symmetry_Lines[k] = lines[k];
    }
    if (isy == Isy_Mode::Basis_Functions) {
      it.N_Bas = bases;
      for (std::int32_t k = 0; k < bases; ++k) d.Basis_Imaginary[static_cast<std::size_t>(k)] = indicators[static_cast<std::size_t>(k)];
    }
  }
  if (Time_Reversal_Kind(w.Jbt) && it.Mag == 1) {
    kit::Select_Dialog(Page_Operators);
    // One entry of the array is kept back for the inversion, which is stored after the operators.
    const std::int32_t n = std::min(it.Nsym, ks::N_TIME_REVERSAL - 1);
    for (std::int32_t o = 1; o <= n; ++o)
      d.Time_Reversal[static_cast<std::size_t>(o - 1)] =
          kit::Get_Cell_Check(Id_Operator_Cells, Operator_Column(o) + 2, Operator_Row(o)) ? -1 : 1;
    // With 4 operators, entries 0 to 3 hold their signs and entry 4 that of the inversion. Cen is
    // 1 when there is no centre, and then no sign is stored for it.
    if (it.Cen != 1) d.Time_Reversal[static_cast<std::size_t>(std::max(n, 0))] = kit::Get_Check(Id_Inversion) ? -1 : 1;
  }
  return true;
}

}  // namespace

// The dialog works on the copy w and on its own fields; the model is written by Store_Symmetry on
// OK, so Cancel leaves it as it was. A phase number outside the model returns at once, with no
// dialog opened.
void Dialog_PhaSymmetry(Pelquin_Type& e, std::int32_t& p, ks::Phase_Kind jbt) {
  ks::Model_Type& model = e.Run->Model;
  if (p < 1 || p > model.NPHASE) return;
  const ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  Symmetry_Work_Type w;
  w.Phase = p;
  w.Jbt = jbt;
  const Isy_Mode isy = d.Items.Isy;
  // A mode that is neither typed operators nor basis functions is shown as the symbol mode.
  w.Isy = isy == Isy_Mode::Magnetic_Operators || isy == Isy_Mode::Basis_Functions ? isy : Isy_Mode::Symbol;
  w.Symbol = orvl::Trim_Text(d.Space_Group_Symbol);
  w.Nsym = d.Items.Nsym;
  w.MagMat = d.Items.Ireps;
  w.DepMat = d.DepMat;
  // Kept unchanged while w.Symbol follows the field, so that a symbol changed since the opening
  // can be recognised, here and in Store_Symmetry.
  const std::string opening_symbol = w.Symbol;
  kit::Load_Dialog(Dialog_Symmetry);
  kit::Set_Field_Colour(Id_Symbol, -1, Yellow);
  for (const auto& [page, fields] : {std::pair{Page_Operators, std::vector<std::int32_t>{Id_Nsym}},
                                     {Page_Matrices, {Id_Magnetic_Count, Id_Displacement_Count}},
                                     {Page_Irreps, {Id_Irreps, Id_Basis_Count}}}) {
    kit::Select_Dialog(page);
    for (std::int32_t f : fields) {
      kit::Set_Field_Colour(f, -1, Yellow);
      kit::Set_Range(f, 0, f == Id_Basis_Count ? 9 : Max_Count);
    }
  }
  Fill_Symmetry_Pages(e, w);
  kit::Show_Dialog(Dialog_Symmetry, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  // Takes the typed symbol and the chosen mode into w before filling the pages. The counts need no
  // reading here, as the handlers below put them into w when they change.
  const auto refill = [&] {
    kit::Select_Dialog(Dialog_Symmetry);
    w.Symbol = orvl::Trim_Text(kit::Get_Text(Id_Symbol));
    w.Isy = Item_Mode(kit::Get_Option(Id_Mode));
    Fill_Symmetry_Pages(e, w);
  };
  for (bool open = true; open && Next_Message_Of(Dialog_Symmetry, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      std::int32_t n = 0;
      switch (m.Value) {
        case Id_Mode:
          refill();
          // A symbol typed since the opening can be turned into its operators at once.
          if (w.Isy == Isy_Mode::Symbol && w.Symbol != opening_symbol) Set_Enabled(Id_Automatic, true);
          break;
        case Id_Nsym:
          kit::Select_Dialog(Page_Operators);
          // A count that cannot be read changes neither the grid nor w.
          if (!kit::Get_Integer(Id_Nsym, n)) break;
          Set_Enabled(Id_Operator_Cells, n >= 1);
          if (n >= 1) Operator_Rows(n);
          // The handlers of the matrix and representation counts multiply by this number to size
          // their grids.
          w.Nsym = n;
          break;
        case Id_Magnetic_Count:
        case Id_Displacement_Count: {
          kit::Select_Dialog(Page_Matrices);
          if (!kit::Get_Integer(m.Value, n)) break;
          const std::int32_t grid = m.Value == Id_Magnetic_Count ? Id_Magnetic_Grid : Id_Displacement;
          Set_Enabled(grid, n >= 1);
          if (n >= 1) Matrix_Rows(grid, n * w.Nsym);
          (m.Value == Id_Magnetic_Count ? w.MagMat : w.DepMat) = n;
          break;
        }
        case Id_Basis_Count:
          kit::Select_Dialog(Page_Irreps);
          if (!kit::Get_Integer(Id_Basis_Count, n)) break;
          Set_Enabled(Id_Indicators, n >= 1);
          if (n >= 1) {
            Matrix_Rows(Id_Indicators, n);
            for (std::int32_t k = 1; k <= n; ++k) kit::Put_Cell_Integer(Id_Indicators, 1, k, k);
          }
          break;
        case Id_Irreps:
          kit::Select_Dialog(Page_Irreps);
          if (!kit::Get_Integer(Id_Irreps, n)) break;
          Set_Enabled(Id_Basis, n >= 1);
          if (n >= 1) Matrix_Rows(Id_Basis, 2 * std::abs(n * w.Nsym));
          w.MagMat = kit::Get_Check(Id_Complex) ? -n : n;
          break;
        case Id_Complex:
          kit::Select_Dialog(Page_Irreps);
          // The absolute value is taken first, so that setting the check twice does not turn the
          // sign back.
          w.MagMat = kit::Get_Check(Id_Complex) ? -std::abs(w.MagMat) : std::abs(w.MagMat);
          break;
        default: break;
      }
      // A count that could not be read leaves its error behind, which must not be seen by the next
      // reading.
      kit::Clear_Kit_Error();
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case Id_Automatic:
          refill();
          // This must follow the refill, which enables the button again in symbol mode.
          Set_Enabled(Id_Automatic, false);
          break;
        case Id_Help: Show_Help_Page(e, "dialog_phasymmetry.htm"); break;
        case kit::Id_Cancel: open = false; break;
        // The dialog closes only when everything was stored; after a refusal it stays open with
        // what was typed.
        case kit::Id_Ok: open = !Store_Symmetry(e, w, opening_symbol); break;
        default: break;
      }
    }
    // The handlers may leave one of the pages selected, so the main dialog is selected again
    // before the next message.
    if (open) kit::Select_Dialog(Dialog_Symmetry);
  }
  kit::Unload_Dialog(Dialog_Symmetry);
}

}  // namespace pelquin
