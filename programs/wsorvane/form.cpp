// form.cpp
// The instruction form, the content of the main window: the record shown in its fields,
// taken back with the checks of every numeric field, and kept consistent while the user
// edits (twin fields, domain rows, the K-vector and its domains box).
#include <algorithm>
#include <charconv>
#include <span>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/wsorvane/wsorvane.hpp"
#include "kit/program_messages.hpp"

namespace wsorvane {
namespace {

// The domain grid never shrinks below this many rows. Rows beyond the domain count stay in view,
// blank and disabled.
constexpr int32_t Shown_Domain_Rows = 3;
// Fields switched on and off together with the twin box. Id_Twin itself is not among them, so the
// user can always tick it again.
const int32_t Twin_Fields[] = {Id_Twin_Name, Id_Diffractometer, Id_Twin_Type, Id_Twin_Space_Group,
                               Id_N_Domains, Id_Domains,        Id_Ub,        Id_Ub_Trf};

// The cut comes before the trim, so blanks left at the end by the cut are dropped, and blanks in
// front count towards the n characters.
std::string Cut(const std::string& s, std::size_t n) { return orvl::Trim_Text(s.substr(0, std::min(s.size(), n))); }

/// The numbers as a field shows them: each in the shortest text that reads back to it, one
/// blank between, so that a row of numbers (the six cell parameters) stands whole in its field
/// and no digit is lost to a fixed number of decimals.
std::string Short_Numbers(std::span<const float> values) {
  std::string text;
  for (float v : values) {
    char buffer[32];
    // Without a format argument to_chars picks the shortest text that reads back to the same
    // float, so 10.5 and 90 give "10.5 90". Any float fits in 32 characters, and as no terminating
    // null is written, the end is taken from the returned pointer.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (!text.empty()) text += ' ';
    text.append(buffer, written.ptr);
  }
  return text;
}

std::string Domain_Text(const Twin_Domain_Type& d) {
  // The axis comes first and the angle last, the order in which Take_Twin reads them. The count of
  // numbers tells the two kinds of row apart: four for a rotation, nine for a matrix.
  const std::array<float, 4> rotation = {d.Axis[0], d.Axis[1], d.Axis[2], d.Angle};
  return d.Rotation ? Short_Numbers(rotation) : Short_Numbers(d.Matrix);
}

void Twin_Fields_State(kit::Field_State state) {
  for (int32_t f : Twin_Fields) kit::Set_Field_State(f, state);
}

/// Rows 1 to n labelled and enabled, rows n + 1 to 3 blank and disabled.
void Domain_Rows(int32_t n) {
  // With n = 2, rows 1 and 2 are labelled and row 3 is blanked. With n = 5 the second loop does
  // not run, and the grid must already have five rows.
  for (int32_t d = 1; d <= n; ++d) {
    kit::Set_Row_Label(Id_Domains, d, "Domain " + std::to_string(d));
    kit::Set_Cell_State(Id_Domains, 1, d, kit::Field_State::Enabled);
  }
  for (int32_t d = n + 1; d <= Shown_Domain_Rows; ++d) {
    kit::Set_Row_Label(Id_Domains, d, "");
    kit::Set_Cell_State(Id_Domains, 1, d, kit::Field_State::Disabled);
  }
}

void Enable_Save_And_Run() {
  kit::Grey_Item(Cmd_Save, false);
  kit::Grey_Item(Cmd_Run, false);
}

/// A field of nine numbers row by row: blank gives zeros (and false in `given`), nine
/// numbers the matrix; any other count is an error.
bool Take_Matrix(int32_t field, Matrix_9& m, bool& given) {
  const std::string text = kit::Get_Text(field);
  given = false;
  if (orvl::Strip_Text(text).empty()) {
    m = Matrix_9{};
    return true;
  }
  std::vector<float> v;
  // The count must be exactly nine before the copy, which would otherwise run past the end of the
  // matrix or fill only part of it. On a wrong count `m` keeps its old numbers while `given` is
  // already false.
  if (Count_Numbers(text, v) != 9) return false;
  std::copy(v.begin(), v.end(), m.begin());
  given = true;
  return true;
}

// Shows the message and records the failure in Front_Status. It returns false in every case, so
// that a bool function can report and leave in one statement; Get_Instructions_From_Form returns
// nothing, and there the status alone carries the failure.
bool Stop(Front_State_Type& s, const std::string& message) {
  kit::Error_Message(message);
  s.Front_Status = Status_Input_Error;
  return false;
}

// Reads the twin fields straight into the record and stops at the first bad one, so values taken
// before the failure stay changed. Twin_Given is set to true only after every check has passed.
bool Take_Twin(Front_State_Type& s) {
  Red_Instructions_Type& r = s.Red_Instructions;
  r.Twin_Name = Cut(kit::Get_Text(Id_Twin_Name), 80);
  r.Diffractometer = Cut(kit::Get_Text(Id_Diffractometer), 20);
  const std::string spg = orvl::Strip_Text(kit::Get_Text(Id_Twin_Space_Group));
  r.Twin_Spg_Given = !spg.empty();
  if (r.Twin_Spg_Given) r.Twin_Space_Group = Cut(spg, 40);
  r.Twin_Type = std::clamp(kit::Get_Option(Id_Twin_Type), 1, Max_Twin_Type);
  int32_t n = r.N_Domains;
  // A count that cannot be read falls back on the one in the record. It is assigned again because
  // the failed call may have altered `n`.
  if (!kit::Get_Integer(Id_N_Domains, n)) n = r.N_Domains;
  n = std::clamp(n, 0, Max_Twin_Domains);
  // The room for domains depends on the twin type, so the type has to be taken from the form
  // before this test.
  if (n > Domain_Room(r.Twin_Type)) return Stop(s, "Twin type 4 takes at most 23 domains!");
  for (int32_t d = 1; d <= n; ++d) {
    const std::string text = kit::Get_Cell_Text(Id_Domains, 1, d);
    // A fresh domain for each row keeps a matrix or rotation from the row before, or from the old
    // record, out of this one.
    Twin_Domain_Type dom;
    std::vector<float> v;
    if (orvl::Strip_Text(text).empty()) {
      // a blank row is a zero matrix
    } else if (const int32_t count = Count_Numbers(text, v); count == 9) {
      std::copy(v.begin(), v.end(), dom.Matrix.begin());
    } else if (count == 4) {  // axis and angle of a rotation
      // A row "0 0 1 90" becomes a rotation with axis 0 0 1 and angle 90.
      dom.Rotation = true;
      dom.Axis = {v[0], v[1], v[2]};
      dom.Angle = v[3];
    } else {
      return Stop(s, "Bad TWIN Matrix parameters! (Domain " + std::to_string(d) + ")");
    }
    r.Domains[static_cast<std::size_t>(d - 1)] = dom;
  }
  // The count is stored only after every row was read, so a bad row leaves the old count in place.
  r.N_Domains = n;
  r.Ub_Given = false;
  if (!Take_Matrix(Id_Ub, r.Ub, r.Ub_Given)) return Stop(s, "Bad UB Matrix parameters!");
  r.Twin_Trf_Given = false;
  if (!Take_Matrix(Id_Ub_Trf, r.Twin_Trf, r.Twin_Trf_Given)) return Stop(s, "Bad UB-Tranf Vector parameters!");
  r.Twin_Given = true;
  return true;
}

}  // namespace

// Fills the form from the record without changing the record. The order matters in the twin part:
// the fields are first enabled as a group, then the domain grid is narrowed to the rows in use.
void Put_Instructions_In_Form(Front_State_Type& s) {
  const Red_Instructions_Type& r = s.Red_Instructions;
  using orvl::Trim_Text;
  kit::Select_Dialog(Dialog_Form);
  kit::Put_Text(Id_Code, Trim_Text(s.Code));
  kit::Put_Text(Id_Title, Trim_Text(r.Title));
  kit::Put_Check(Id_Powder, r.Powder_Output);
  const auto& c = r.Cell;
  kit::Put_Text(Id_Cell, r.Cell_Given ? Short_Numbers(c) : "");
  kit::Put_Text(Id_Space_Group, Trim_Text(r.Space_Group));
  kit::Put_Real(Id_Wave, r.Wave_Given ? r.Wave : 1.0, "F12.5");
  kit::Put_Text(Id_Reflection_File, Trim_Text(r.Reflection_File));
  // Options count from 1 and format codes from 0, so code 0 selects option 1.
  // Get_Instructions_From_Form takes the 1 off again.
  kit::Put_Option(Id_Format, std::clamp(r.Format_Code, 0, Max_Format_Code) + 1);
  const auto& t = r.Trans;
  kit::Put_Text(Id_Trans, r.Trans_Given ? Short_Numbers(t) : "");
  kit::Put_Check(Id_Friedel, r.Friedel_Law);
  kit::Put_Real(Id_Scale, r.Scale_Given ? r.Scale : 1.0, "G12.4");
  const auto& k = r.Kvec;
  kit::Put_Text(Id_Kvec, r.Kvec_Given ? Short_Numbers(k) : "");
  // There are three cases: averaging off clears the box, averaging on with a K-vector ticks it,
  // and averaging on without a K-vector leaves the box as it stands.
  if (!r.Average_K_Domains) kit::Put_Check(Id_Average_K, false);
  else if (r.Kvec_Given) kit::Put_Check(Id_Average_K, true);
  const int32_t n = std::clamp(r.N_Domains, 0, Max_Twin_Domains);
  // The rows are set before the twin test, so the grid has its size even when the twin part is
  // off.
  kit::Set_Grid_Rows(Id_Domains, std::max(Shown_Domain_Rows, n));
  if (!r.Twin_Given) {
    kit::Put_Check(Id_Twin, false);
    Twin_Fields_State(kit::Field_State::Disabled);
    return;
  }
  kit::Put_Check(Id_Twin, true);
  Twin_Fields_State(kit::Field_State::Enabled);
  kit::Put_Text(Id_Twin_Name, Trim_Text(r.Twin_Name));
  kit::Put_Text(Id_Diffractometer, Trim_Text(r.Diffractometer));
  kit::Put_Option(Id_Twin_Type, std::clamp(r.Twin_Type, 1, Max_Twin_Type));
  if (r.Twin_Spg_Given) kit::Put_Text(Id_Twin_Space_Group, Trim_Text(r.Twin_Space_Group));
  if (r.Ub_Given) kit::Put_Text(Id_Ub, Short_Numbers(r.Ub));
  if (r.Twin_Trf_Given) kit::Put_Text(Id_Ub_Trf, Short_Numbers(r.Twin_Trf));
  kit::Put_Integer(Id_N_Domains, n);
  // Without domains the grid is disabled again, since the group call above has just enabled it
  // with the other twin fields.
  if (n == 0) {
    kit::Set_Field_State(Id_Domains, kit::Field_State::Disabled);
    return;
  }
  for (int32_t d = 1; d <= n; ++d) kit::Put_Cell_Text(Id_Domains, 1, d, Domain_Text(r.Domains[static_cast<std::size_t>(d - 1)]));
  Domain_Rows(n);
}

// Takes the fields in a fixed order and leaves at the first bad one. Fields read before it are
// already in the record, so Front_Status has to be looked at before the record is used.
void Get_Instructions_From_Form(Front_State_Type& s) {
  Red_Instructions_Type& r = s.Red_Instructions;
  kit::Select_Dialog(Dialog_Form);
  s.Code = orvl::Trim_Text(kit::Get_Text(Id_Code));
  r.Title = Cut(kit::Get_Text(Id_Title), 80);
  r.Powder_Output = kit::Get_Check(Id_Powder);
  std::vector<float> v;
  // The cell is compulsory: a blank field has no branch of its own here, unlike the transformation
  // and the K-vector, where blank simply means not given.
  if (Count_Numbers(kit::Get_Text(Id_Cell), v) != 6) {
    r.Cell_Given = false;
    Stop(s, "Bad Cell Parameters were introduced!");
    return;
  }
  std::copy(v.begin(), v.end(), r.Cell.begin());
  r.Cell_Given = true;
  r.Space_Group = Cut(kit::Get_Text(Id_Space_Group), 60);
  r.Wave_Given = kit::Get_Real(Id_Wave, r.Wave);
  r.Reflection_File = orvl::Trim_Text(kit::Get_Text(Id_Reflection_File));
  r.Format_Code = std::clamp(kit::Get_Option(Id_Format) - 1, 0, Max_Format_Code);
  const std::string trans = kit::Get_Text(Id_Trans);
  // Blank clears only the flag. The old numbers stay in r.Trans, so the flag must be tested before
  // they are used.
  if (orvl::Strip_Text(trans).empty()) {
    r.Trans_Given = false;
  } else if (Count_Numbers(trans, v) == 9) {
    std::copy(v.begin(), v.end(), r.Trans.begin());
    r.Trans_Given = true;
  } else {
    r.Trans_Given = false;
    Stop(s, "Incorrect Transformation Matrix!");
    return;
  }
  r.Friedel_Law = kit::Get_Check(Id_Friedel);
  r.Scale_Given = kit::Get_Real(Id_Scale, r.Scale);
  const std::string kvec = kit::Get_Text(Id_Kvec);
  if (orvl::Strip_Text(kvec).empty()) {
    r.Kvec_Given = false;
  } else if (Count_Numbers(kvec, v) == 3) {
    std::copy(v.begin(), v.end(), r.Kvec.begin());
    r.Kvec_Given = true;
    // The averaging box is read only together with a valid K-vector. With a blank field the record
    // keeps its former setting.
    r.Average_K_Domains = kit::Get_Check(Id_Average_K);
  } else {
    r.Kvec_Given = false;
    Stop(s, "Incorrect Propagation Vector!");
    return;
  }
  // Clearing the twin box drops only the flag. Names, domains and matrices stay in the record, and
  // Form_Field_Changed uses the kept domain count when the box is ticked again.
  if (!kit::Get_Check(Id_Twin)) {
    r.Twin_Given = false;
    return;
  }
  // The result can be ignored, because Stop has already recorded a failure in the status.
  Take_Twin(s);
}

void Form_Field_Changed(Front_State_Type& s, int32_t field, int32_t focus) {
  Red_Instructions_Type& r = s.Red_Instructions;
  kit::Select_Dialog(Dialog_Form);
  std::vector<float> v;
  // This comes before the focus test, so the flag follows the K-vector even when the field changes
  // without having the focus. The averaging box below relies on it.
  if (field == Id_Kvec) r.Kvec_Given = Count_Numbers(kit::Get_Text(Id_Kvec), v) == 3;
  Enable_Save_And_Run();
  // Only a change in the field that has the focus goes on to adjust other fields.
  if (field != focus) return;
  if (field == Id_Average_K) {
    // A tick without a valid K-vector is taken back at once.
    if (!(kit::Get_Check(Id_Average_K) && r.Kvec_Given)) kit::Put_Check(Id_Average_K, false);
  } else if (field == Id_Twin) {
    if (kit::Get_Check(Id_Twin)) {
      Twin_Fields_State(kit::Field_State::Enabled);
      Domain_Rows(std::min(r.N_Domains, Max_Twin_Domains));
    } else {
      Twin_Fields_State(kit::Field_State::Disabled);
    }
  } else if (field == Id_N_Domains) {
    int32_t m = 0;
    // A count that cannot be read, such as a field just emptied, leaves the rows and the record
    // alone.
    if (!kit::Get_Integer(Id_N_Domains, m)) return;
    m = std::clamp(m, 0, Max_Twin_Domains);
    const int32_t n = std::clamp(r.N_Domains, 0, Max_Twin_Domains);
    if (n == 0 && m == 0) return;
    // Rows given up below the third keep no text: they are blank again when counted back.
    for (int32_t d = m + 1; d <= std::min(n, Shown_Domain_Rows); ++d) kit::Put_Cell_Text(Id_Domains, 1, d, "");
    // Going from 5 domains to 2 blanks row 3 in the loop above, and rows 4 and 5 go when the grid
    // shrinks to its minimum of three.
    kit::Set_Grid_Rows(Id_Domains, std::max(Shown_Domain_Rows, m));
    // The grid was disabled as a whole if there were no domains before, so it is enabled before
    // its rows get their own states.
    if (m > 0) kit::Set_Field_State(Id_Domains, kit::Field_State::Enabled);
    Domain_Rows(m);
    // The count is stored at once, since the next change takes it as the old count when choosing
    // which rows to blank.
    r.N_Domains = m;
  }
}

void Browse_Reflection_File(Front_State_Type&) {
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = "Select Reflections Files";
  request.Filter = "Reflection Files (*.hkl, *.int)|*.hkl;*.int|All Files|*|";
  const std::vector<std::string> chosen = kit::Ask_File(request);
  // An empty answer means no file was chosen; the field keeps its text, and Save and Run are not
  // enabled.
  if (chosen.empty()) return;
  kit::Select_Dialog(Dialog_Form);
  kit::Put_Text(Id_Reflection_File, chosen[0]);
  Enable_Save_And_Run();
}

}  // namespace wsorvane
