// pattern_dialogs.cpp
// The dialogs of one pattern, opened from the patterns dialog with the current pattern:
// its data file and format, kind of data and wavelengths, scattering variable, range and
// peak shape; its geometry, resolution file and corrections; its user scattering sets; its
// background type and excluded regions. Each writes into the model on OK (the geometry
// combo also as it changes).
#include <algorithm>
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/messages.hpp"
#include "kit/program_messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "programs/pelquin/shape_choices.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/resolution_file.hpp"

namespace pelquin {

namespace {

// Title handed to the kit's file selector by Choose_File, so the browse buttons of the data file,
// resolution file and background dialogs all open under this one title.
constexpr const char* Input_Files_Title = "Kestrane Input Files";
// Background colour of the count fields whose value decides how many grid rows or sets are read,
// written as red, green and blue bytes.
constexpr std::int32_t Yellow = 0xFFFF00;

/// " Pattern n " of the titles of the per-pattern dialogs.
std::string Pattern_Title(std::int32_t i) { return "Pattern " + std::to_string(i) + " "; }

/// Radio button and code of one choice of a radio group or combo box.
struct Choice {
  // Usually a control identifier of the dialog; in Geometry_Items it is the position of an entry
  // in a combo box instead. Zero can't be used here, because Control_Of returns 0 for "not found".
  std::int32_t Control;
  // The number behind the model's enumeration, converted with Code_Number on the way in and with a
  // static_cast on the way out.
  std::int32_t Code;
};

/// The control of `code` in `table`, 0 for none.
template <std::size_t N>
std::int32_t Control_Of(const Choice (&table)[N], std::int32_t code) {
  // The search is linear and the first match wins, so a table should hold a code once. Code 12 in
  // Format_Choices gives Id_Format_Gsas, while code 20 runs off the end and gives 0.
  for (const Choice& c : table)
    if (c.Code == code) return c.Control;
  return 0;
}

/// The code of the selected radio button of `table`; false when none of them is selected.
template <std::size_t N>
bool Selected_Code(const Choice (&table)[N], std::int32_t& code) {
  // The first entry of the table stands for its whole group when the kit is asked which button is
  // on, so the entries of one table must belong to one radio group on the selected page.
  const std::int32_t radio = kit::Get_Radio(table[0].Control);
  for (const Choice& c : table)
    if (c.Control == radio) {
      // The output is written only on a match. When nothing matches, `code` keeps what it held,
      // which is why callers test the result before they cast it into the model.
      code = c.Code;
      return true;
    }
  return false;
}

// Turns on the button that belongs to a model code. A code without an entry changes no button, so
// a later Selected_Code reads whatever the dialog had on before.
template <std::size_t N>
void Select_Radio(const Choice (&table)[N], std::int32_t code) {
  if (const std::int32_t control = Control_Of(table, code)) kit::Put_Radio(control);
}

/// A file chosen in the kit's selector, with `ext` appended when it has no dot; blank when
/// the choice is cancelled.
std::string Choose_File(const std::string& filter, const std::string& start, const std::string& ext) {
  // One request serves all the browse buttons; they differ in filter, starting name and default
  // extension.
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = Input_Files_Title;
  request.Filter = filter;
  request.Name = start;
  const std::vector<std::string> chosen = kit::Ask_File(request);
  // An empty list means that nothing was chosen, and the blank string passes that on. The test
  // must come before front(), which is undefined on an empty vector.
  if (chosen.empty()) return "";
  std::string name = chosen.front();
  if (name.find('.') == std::string::npos) name += ext;
  return name;
}

// ---- data file, kind of data, range and peak shape ----

using namespace pattern_fields;
// Position of the numerical shape in the shape combo box. It comes from the same function that
// positions the model's shape, so the comparisons below stay right if the list of shapes is
// reordered.
constexpr std::int32_t Numerical_Item = Choice_Of_Shape(ks::Peak_Shape::Numerical);

// The rows follow the buttons and not the codes, which are looked up by value and may be negative,
// as -4 is. The first row also names the radio group for Selected_Code.
constexpr Choice Format_Choices[] = {
    {Id_Format_Abrel_Old, 1},      {Id_Format_Abrel, 6},     {Id_Format_Belsk_Old, 2},   {Id_Format_Belsk, 3},
    {Id_Format_Eskor, 7},          {Id_Format_Psi, 8},       {Id_Format_Free, 0},        {Id_Format_Two_Axis, 5},
    {Id_Format_Gsas, 12},          {Id_Format_Socabim, 9},   {Id_Format_Brookhaven, 4},  {Id_Format_Dbws, -4},
    {Id_Format_Variable_Time, 11}, {Id_Format_Xy_Sigma, 10}, {Id_Format_Xcelerator, 13}, {Id_Format_Isis, 14}};
// The two time-of-flight jobs have negative codes: -1 for the refinement and -3 for the
// calculation, beside 1 and 3 for the other neutron jobs.
constexpr Choice Job_Choices[] = {{Id_Job_Xray, 0},
                                  {Id_Job_Neutron, 1},
                                  {Id_Job_Neutron_Tof, -1},
                                  {Id_Job_Xray_Calculation, 2},
                                  {Id_Job_Neutron_Calculation, 3},
                                  {Id_Job_Neutron_Tof_Calculation, -3}};
// These codes 0, 1 and 2 are also the row numbers of the label table in Unit_Labels, so the two
// have to be changed together.
constexpr Choice Unit_Choices[] = {{Id_Two_Theta, 0}, {Id_Tof_Unit, 1}, {Id_Energy, 2}};

// Opens or closes the wavelength fields together with the anode list. It leaves Page_Job selected,
// so a caller that goes on with another page has to select that page again.
void Wavelength_Fields(bool on) {
  kit::Select_Dialog(Page_Job);
  for (std::int32_t f : {Id_Lambda1, Id_Lambda2, Id_Ratio, Id_Anode}) Set_Enabled(f, on);
}

// Writes the model's wavelengths to the selected page, which must be Page_Job. It fills the fields
// on opening and also brings the model's values back when the anode list returns to its first
// entry. The ratio is shown without its sign.
void Show_Wavelengths(const ks::Pattern_Items_Type& it) {
  kit::Put_Real(Id_Lambda1, it.Lambda1, "F9.6");
  kit::Put_Real(Id_Lambda2, it.Lambda2, "F9.6");
  kit::Put_Real(Id_Ratio, std::fabs(it.Lambda_Weight[1]), "F8.4");
}

// Gives the range fields and the two fields beside them a common lower limit of 0 and the upper
// limit that suits the unit: 360 for two-theta, 1.0e16 for the others. Page_Range_Shape must be
// selected.
void Range_Limits(double high) {
  for (std::int32_t f : {Id_Thmin, Id_Thmax, Id_Step, Id_Wdt, Id_Psd}) kit::Set_Real_Range(f, 0.0, high);
}

// `unit` indexes the label table without a check, so it must be 0, 1 or 2. The opening code tests
// the model's value first, and the message loop passes constants.
void Unit_Labels(std::int32_t unit) {
  static const char* const labels[3][2] = {{"Theta_min:", "Theta_max:"}, {"TOF_min:", "TOF_max:"}, {"E_min:", "E_max:"}};
  kit::Put_Text(Id_Min_Label, labels[unit][0]);
  kit::Put_Text(Id_Max_Label, labels[unit][1]);
}

/// The name and extension of a data-file text: before and from its last dot in the file
/// name (a dot in a folder name does not count).
void Store_Data_File(ks::Pattern_Data_Type& d, const std::string& typed) {
  // Trimming comes first so that blanks around the typed text end up neither in the name nor in
  // the extension. For "runs.a/sample" the last dot stands before the last separator and no
  // extension is split off; "runs.a/sample.dat" gives "runs.a/sample" and ".dat".
  const std::string text = orvl::Trim_Text(typed);
  const auto sep = text.find_last_of("/\\");
  const auto dot = text.rfind('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
    d.Data_File = text.substr(0, dot);
    // Six characters including the dot, just enough for ".xrdml", the longest extension that the
    // dialog looks for by itself; anything longer is cut.
    d.Data_File_Ext = text.substr(dot, 6);
  } else {
    // Without an extension the name changes and the extension stays.
    d.Data_File = text;
  }
}

// Copies the pages into the model, selecting each page before its fields are read. A group without
// a selected button leaves its model value alone. The result is true on every path, so OK closes
// this dialog.
bool Store_Data_Dialog(Pelquin_Type& e, std::int32_t i) {
  ks::Model_Type& model = e.Run->Model;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(i);
  ks::Pattern_Items_Type& it = d.Items;
  kit::Select_Dialog(Page_Data_File);
  Store_Data_File(d, kit::Get_Text(Id_File_Name));
  std::int32_t code = 0;
  if (Selected_Code(Format_Choices, code)) it.Ins = static_cast<ks::Data_Format>(code);
  kit::Select_Dialog(Page_Job);
  if (Selected_Code(Job_Choices, code)) it.Job = static_cast<ks::Data_Job>(code);
  if (model.RUN_ITEMS.Cry == ks::Run_Job::Profile && it.Uni == ks::X_Unit::Two_Theta) {
    // The three numbers are read into locals that start from the model's values, and are copied
    // only when all three reads succeed. One unreadable field therefore can't leave a new
    // wavelength beside an old ratio.
    float l1 = it.Lambda1, l2 = it.Lambda2, ratio = it.Lambda_Weight[1];
    if (kit::Get_Real(Id_Lambda1, l1) && kit::Get_Real(Id_Lambda2, l2) && kit::Get_Real(Id_Ratio, ratio)) {
      it.Lambda1 = l1;
      it.Lambda2 = l2;
      it.Lambda_Weight[1] = ratio;
      it.Ratio_Sign = 0;
    }
  }
  kit::Select_Dialog(Page_Range_Shape);
  if (Selected_Code(Unit_Choices, code)) {
    it.Uni = static_cast<ks::X_Unit>(code);
    // The field is open for two-theta only, so with time of flight or energy the model keeps its
    // PSD value.
    if (code == 0) kit::Get_Real(Id_Psd, it.PSD);
  }
  kit::Get_Real(Id_Thmin, it.Thmin);
  kit::Get_Real(Id_Thmax, it.Thmax);
  kit::Get_Real(Id_Step, it.Step);
  // With a job other than profiles the field is never filled: the model keeps its value.
  if (model.RUN_ITEMS.Cry == ks::Run_Job::Profile) kit::Get_Real(Id_Wdt, it.Wdt);
  // The combo position is turned back into a shape through the shared table of shapes. A position
  // without a row gives a null pointer, and then Npr stays as it was.
  const std::int32_t item = kit::Get_Option(Id_Shape);
  if (const ks::Peak_Shape_Row* row = Shape_At_Choice(item)) it.Npr = row->Shape;
  // Clears the error state that a failed read above may have left, so that it isn't taken for an
  // error of the next dialog.
  kit::Clear_Kit_Error();
  return true;
}

}  // namespace

// Finds the anode whose Kalpha1 line agrees with `lambda1`, as a number from 1 to 7, or 0 when
// none does. The small extra term in the tolerance allows for float rounding at its edge: a
// difference of 0.00008 matches, one of 0.0002 does not.
std::int32_t Anode_Of(float lambda1) {
  const auto near = [&](std::int32_t k) { return std::fabs(ANODE_WAVELENGTHS[k - 1].Kalpha1 - lambda1) <= 1.0e-4f + 1.0e-7f; };
  // Entry 7 is tested ahead of the others, so it wins when its wavelength also lies within the
  // tolerance of one of them.
  if (near(7)) return 7;
  std::int32_t found = 0;
  // There is no early exit, so if several of the first six entries match, the one with the highest
  // number is returned.
  for (std::int32_t k = 1; k <= 6; ++k)
    if (near(k)) found = k;
  return found;
}

// Fills the pages from the model, then handles messages until OK, Cancel or the end of the
// messages. The model is read-only here through `it`; the values are written by Store_Data_Dialog
// on OK. Patterns count from 1, and a number outside the model's range returns before any dialog
// is loaded.
void Dialog_PatDataFile(Pelquin_Type& e, std::int32_t& i) {
  ks::Model_Type& model = e.Run->Model;
  if (i < 1 || i > model.NPATTERNS) return;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(i);
  const ks::Pattern_Items_Type& it = d.Items;
  const bool profile = model.RUN_ITEMS.Cry == ks::Run_Job::Profile;
  kit::Load_Dialog(Dialog_Profile_Data);
  kit::Set_Dialog_Title(Dialog_Profile_Data, "Profile Data Information: " + Pattern_Title(i));
  const std::string code = orvl::Trim_Text(e.State.Code);
  std::string ext;
  // The first extension in the list that exists on disk wins: with both a .csv and an .xrdml file
  // beside the code name, `ext` becomes ".csv". It stays blank without a code name or without such
  // a file.
  for (const char* x : {".dat", ".csv", ".xrdml"})
    if (ext.empty() && !code.empty() && kit::File_Attributes(code + x).Exists) ext = x;
  kit::Select_Dialog(Page_Data_File);
  // In the single-pattern layout the data file goes by the code name, so the text is built from
  // that and not from the stored name. Otherwise the two stored parts are joined again, the
  // reverse of Store_Data_File.
  std::string shown = model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT ? code + ext
                                                         : orvl::Trim_Text(d.Data_File) + orvl::Trim_Text(d.Data_File_Ext);
  kit::Put_Text(Id_File_Name, shown);
  Select_Radio(Format_Choices, ks::Code_Number(it.Ins));
  kit::Select_Dialog(Page_Job);
  Select_Radio(Job_Choices, ks::Code_Number(it.Job));
  // Wavelengths apply only to profile jobs in two-theta. This is the same condition under which
  // Store_Data_Dialog reads them, so fields left unfilled here aren't read there.
  if (!profile || it.Uni != ks::X_Unit::Two_Theta) {
    Wavelength_Fields(false);
  } else {
    Show_Wavelengths(it);
    // The first entry of the list stands for no known anode, hence the shift by one: Anode_Of
    // giving 0 selects entry 1, and 7 selects entry 8. The Id_Anode message below undoes the
    // shift.
    kit::Put_Option(Id_Anode, Anode_Of(it.Lambda1) + 1);
  }
  kit::Select_Dialog(Page_Range_Shape);
  const std::int32_t unit = ks::Code_Number(it.Uni);
  Range_Limits(unit == 0 ? 360.0 : 1.0e16);
  // Guards the index into the label table. A unit code outside 0 to 2 leaves the buttons and
  // labels as the dialog was loaded.
  if (unit >= 0 && unit <= 2) {
    Select_Radio(Unit_Choices, unit);
    Unit_Labels(unit);
  }
  if (unit == 0) kit::Put_Real(Id_Psd, it.PSD, "F8.3");
  else Set_Enabled(Id_Psd, false);
  kit::Put_Real(Id_Thmin, it.Thmin, "F11.4");
  kit::Put_Real(Id_Thmax, it.Thmax, "F11.4");
  kit::Put_Real(Id_Step, it.Step, "F11.4");
  // Filled for profile jobs only, in step with Store_Data_Dialog, which skips this field for other
  // jobs.
  if (profile) kit::Put_Real(Id_Wdt, it.Wdt, "F8.4");
  else Set_Enabled(Id_Wdt, false);
  // The two choices of shape file matter only for the numerical shape. They start closed and are
  // opened below, or by a change in the shape list.
  Set_Enabled(Id_Codefil_Shp, false);
  Set_Enabled(Id_Global_Shp, false);
  const std::int32_t shape = Choice_Of_Shape(it.Npr);
  // A shape without an entry in the list gives 0, and the list is then left alone.
  if (shape != 0) kit::Put_Option(Id_Shape, shape);
  if (shape == Numerical_Item) {
    Set_Enabled(Id_Codefil_Shp, true);
    Set_Enabled(Id_Global_Shp, true);
    // A .shp file named after the code takes precedence over the global one when it exists on
    // disk.
    kit::Put_Radio(kit::File_Attributes(code + ".shp").Exists ? Id_Codefil_Shp : Id_Global_Shp);
  }
  // The code above leaves one of the pages selected; the dialog that holds them has to be the
  // selected one when it is shown and whenever messages are awaited.
  kit::Select_Dialog(Dialog_Profile_Data);
  kit::Show_Dialog(Dialog_Profile_Data, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  // The loop ends on OK, on Cancel, or when Next_Message_Of returns false. In the last case
  // nothing has been stored, just as with Cancel.
  for (bool open = true; open && Next_Message_Of(Dialog_Profile_Data, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      switch (m.Value) {
        case Id_Two_Theta:
          kit::Select_Dialog(Page_Range_Shape);
          Unit_Labels(0);
          Set_Enabled(Id_Psd, true);
          Range_Limits(360.0);
          // Passing `profile` keeps the wavelengths closed for other jobs even in two-theta. This
          // call goes last because it switches to Page_Job, while the calls before it need
          // Page_Range_Shape.
          Wavelength_Fields(profile);
          break;
        case Id_Tof_Unit:
        case Id_Energy:
          kit::Select_Dialog(Page_Range_Shape);
          Unit_Labels(m.Value == Id_Tof_Unit ? 1 : 2);
          Set_Enabled(Id_Psd, false);
          Range_Limits(1.0e16);
          // Wavelengths have no use on a time-of-flight or energy axis, whatever the job. As in
          // the case above, the switch to Page_Job makes this the last step.
          Wavelength_Fields(false);
          break;
        case Id_Anode: {
          kit::Select_Dialog(Page_Job);
          // Undoes the shift of the list: entry 1 gives 0, no anode, and entry 3 gives anode 2,
          // whose wavelengths stand at index 1 of the table.
          const std::int32_t k = kit::Get_Option(Id_Anode) - 1;
          if (k >= 1 && k <= 7) {
            kit::Put_Real(Id_Lambda1, ANODE_WAVELENGTHS[k - 1].Kalpha1, "F9.6");
            kit::Put_Real(Id_Lambda2, ANODE_WAVELENGTHS[k - 1].Kalpha2, "F9.6");
            // A listed anode has its Kalpha1 and Kalpha2 lines filled in with this fixed intensity
            // ratio of one half. The user can still edit all three fields before OK.
            kit::Put_Real(Id_Ratio, 0.5, "F8.4");
          } else {
            // Without a known anode the fields return to the model's wavelengths, which are still
            // those from before the dialog, since nothing is written until OK.
            Show_Wavelengths(it);
          }
          break;
        }
        case Id_Shape: {
          kit::Select_Dialog(Page_Range_Shape);
          // The file choices open only while the numerical shape is selected, following the list
          // as it changes.
          const bool numerical = kit::Get_Option(Id_Shape) == Numerical_Item;
          Set_Enabled(Id_Codefil_Shp, numerical);
          Set_Enabled(Id_Global_Shp, numerical);
          break;
        }
        default: break;
      }
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case Id_File_Browse: {
          // The selector starts at the name now shown, or in the selector folder when there is
          // none, and completes a name without a dot with the extension found on disk or ".dat".
          const std::string name =
              Choose_File("Name of Profile Data|*.dat;*.csv;*.xrdml|", shown.empty() ? Selector_Folder(e) : shown,
                          ext.empty() ? ".dat" : ext);
          if (!name.empty()) {
            // Remembering the choice makes the next browse start from it. A cancelled selector
            // gives a blank name and leaves both the text and this variable as they were.
            shown = name;
            kit::Select_Dialog(Page_Data_File);
            kit::Put_Text(Id_File_Name, shown);
          }
          break;
        }
        case Id_Help: Show_Help_Page(e, "dialog_patdatafile.htm"); break;
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok: open = !Store_Data_Dialog(e, i); break;
        default: break;
      }
    }
    // The handlers above leave a page selected, so the parent dialog is selected again before the
    // next message is awaited. After closing there is no need for it.
    if (open) kit::Select_Dialog(Dialog_Profile_Data);
  }
  kit::Unload_Dialog(Dialog_Profile_Data);
}

// ---- geometry, resolution file and corrections ----

namespace {

// The polarisation and mosaic texts share one label, because the same field holds either number
// depending on the geometry.
constexpr const char* Synchrotron_Label = "Polarisation factor (Synchroton):";
constexpr const char* Mosaic_Label = "Fraction of mosaic-crystal(transmission):";

// The first number is the position in the geometry combo box, counted from 1, and not a control
// identifier. Positions and codes differ: position 3 stands for code -1 and position 4 for code 2.
constexpr Choice Geometry_Items[] = {{1, 0}, {2, 1}, {3, -1}, {4, 2}, {5, 3}};
// Id_Irf_None has to stay apart from the rest: the message loop closes the file name for it and
// opens the name for any other button of this table.
constexpr Choice Resolution_Choices[] = {{Id_Irf_None, 0}, {Id_Irf_1, 1},      {Id_Irf_2, 2},   {Id_Irf_3, 3},
                                         {Id_Irf_4, 4},    {Id_Irf_Table, -1}, {Id_Irf_Tof, 5}, {Id_Irf_Tof_D, 6}};
constexpr Choice Correction_Choices[] = {
    {Id_Correction_None, 0}, {Id_Correction_Linear, 1}, {Id_Correction_Empirical, 2}};
constexpr Choice Orientation_Choices[] = {
    {Id_Orientation_Toraya, 0}, {Id_Orientation_March, 1}, {Id_Orientation_Multiaxial, 2}, {Id_Orientation_Numeric, 3}};

/// The instrumental profile parameters that a resolution file supplies, as runs of slots of
/// the phase-and-pattern table: U V W, Asy1 X Y, the Lorentzian strain with GauSiz and
/// Asy2-Asy4, D_L with U2 V2 W2 and Ur Vr Wr (the Lorentzian terms of time of flight), and
/// the time-of-flight decay terms.
constexpr std::pair<std::int32_t, std::int32_t> Instrumental_Slots[] = {{3, 5}, {14, 16}, {33, 37}, {42, 48}, {60, 63}};

// Opens or closes the name of the resolution file and its browse button as a pair. Page_Irf must
// be selected before the call.
void Irf_Name_Fields(bool on) {
  Set_Enabled(Id_Irf_File, on);
  Set_Enabled(Id_File_Browse, on);
}

/// False, with the message shown and the dialog left open, when a resolution function is
/// chosen without a file.
bool Store_Geometry(Pelquin_Type& e, std::int32_t i, bool rpolarz_shown) {
  ks::Run_Type& run = *e.Run;
  ks::Model_Type& model = run.Model;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(i);
  ks::Pattern_Items_Type& it = d.Items;
  // Read before any page is selected, because the combo box sits on the parent dialog. The message
  // loop makes sure that this dialog is the selected one when OK arrives.
  const std::int32_t item = kit::Get_Option(Id_Geometry_Combo);
  for (const Choice& c : Geometry_Items)
    if (c.Control == item) it.Ilo = static_cast<ks::Pattern_Geometry>(c.Code);
  kit::Select_Dialog(Page_Irf);
  std::int32_t res = 0;
  const bool chosen = Selected_Code(Resolution_Choices, res);
  if (chosen) it.Res = static_cast<ks::Resolution_Kind>(res);
  // The file name counts only for a kind that needs a file. For the other kinds the stored name
  // isn't touched, and the checks that follow are skipped.
  const bool resolution = chosen && ks::Has_Resolution_File(it.Res);
  if (resolution) d.Resolution_File = orvl::Trim_Text(kit::Get_Text(Id_Irf_File));
  if (resolution && d.Resolution_File.empty()) {
    kit::Error_Message("Filename for IRF is neccessary");
    return false;
  }
  // Only a new pattern file has its resolution file read at this point.
  if (resolution && e.State.PCR_IS_NEW) {
    // Clearing first makes sure that the error tested after the read comes from this file and not
    // from an earlier one.
    ks::Clear_Read_State(run.Read);
    ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, i);
    if (run.Read.PCR_Error) {
      // The file stays named; what it could not give is said.
      kit::Error_Message(orvl::Trim_Text(run.Read.PCR_Error_Text));
      ks::Clear_Read_State(run.Read);
      return false;
    }
    // Runs over all the phase slots up to NPHT, used or not, but only for pattern `i`. Both ends
    // of a run are included, so {3, 5} clears slots 3, 4 and 5. Only the values become zero; the
    // other members of a parameter are left alone.
    for (std::int32_t ph = 1; ph <= ks::NPHT; ++ph)
      for (const auto& [first, last] : Instrumental_Slots)
        for (std::int32_t k = first; k <= last; ++k) model.PHASE_PARAMS(ph, k, i).Value = 0.0f;
  }
  // Reached only when the resolution file, if one is needed, has a name and was read without error
  // where it had to be read.
  kit::Select_Dialog(Page_Corrections);
  std::int32_t code = 0;
  if (Selected_Code(Correction_Choices, code)) it.Cor = static_cast<ks::Correction_File>(code);
  if (Selected_Code(Orientation_Choices, code)) it.Nor = static_cast<ks::Orientation_Model>(code);
  // The field is filled and open only in two-theta, so it is read under the same condition;
  // otherwise the model keeps its value.
  if (it.Uni == ks::X_Unit::Two_Theta) kit::Get_Real(Id_Sent0, it.Sent0);
  if (model.RUN_ITEMS.Cry == ks::Run_Job::Profile) {
    kit::Get_Real(Id_Cthm, it.Cthm);
    kit::Get_Real(Id_MuR, it.muR[0]);
    kit::Get_Real(Id_AsyLim, it.AsyLim);
    // A field never filled would store its initial value: the model keeps its own.
    if (rpolarz_shown) kit::Get_Real(Id_Rpolarz, it.Rpolarz);
  }
  if (it.Uni != ks::X_Unit::Two_Theta) {
    // List positions 1 to 4 stand for codes 0 to 3. A position outside that span, such as 0 for no
    // selection, leaves the model's code alone.
    const std::int32_t absorption = kit::Get_Option(Id_Iabscor);
    if (absorption >= 1 && absorption <= 4) it.Iabscor = absorption - 1;
  }
  kit::Clear_Kit_Error();
  return true;
}

}  // namespace

// Opens the geometry dialog for pattern `i`, counted from 1. Unlike the data-file dialog it holds
// the items by writable reference, because a change of geometry goes into the model at once in
// profile jobs; Cancel does not take that change back.
void Dialog_PatGeometry(Pelquin_Type& e, std::int32_t& i) {
  ks::Model_Type& model = e.Run->Model;
  if (i < 1 || i > model.NPATTERNS) return;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(i);
  ks::Pattern_Items_Type& it = d.Items;
  const bool profile = model.RUN_ITEMS.Cry == ks::Run_Job::Profile;
  const bool two_theta = it.Uni == ks::X_Unit::Two_Theta;
  kit::Load_Dialog(Dialog_Geometry);
  kit::Set_Dialog_Title(Dialog_Geometry, "Pattern Diffraction Geometry Information: " + Pattern_Title(i));
  // Serves as a starting position for this data format. The next line replaces it when the model's
  // geometry has an entry in the list.
  if (it.Ins == ks::Data_Format::Xy_Sigma) kit::Put_Option(Id_Geometry_Combo, 5);
  if (const std::int32_t item = Control_Of(Geometry_Items, ks::Code_Number(it.Ilo))) kit::Put_Option(Id_Geometry_Combo, item);
  kit::Select_Dialog(Page_Irf);
  Select_Radio(Resolution_Choices, ks::Code_Number(it.Res));
  // The name is shown only for a kind that uses a file and has a button here. For a kind without a
  // file, the field and its browse button are closed.
  if (!ks::Has_Resolution_File(it.Res)) Irf_Name_Fields(false);
  else if (Control_Of(Resolution_Choices, ks::Code_Number(it.Res)) != 0) kit::Put_Text(Id_Irf_File, orvl::Trim_Text(d.Resolution_File));
  // The two time-of-flight functions make no sense on a two-theta axis. On the other axes shape 9
  // closes one of them and shape 10 closes the other, while other shapes leave both open.
  if (two_theta) {
    Set_Enabled(Id_Irf_Tof, false);
    Set_Enabled(Id_Irf_Tof_D, false);
  } else {
    if (it.Npr == ks::Shape_Of(9)) Set_Enabled(Id_Irf_Tof_D, false);
    if (it.Npr == ks::Shape_Of(10)) Set_Enabled(Id_Irf_Tof, false);
  }
  kit::Select_Dialog(Page_Corrections);
  kit::Set_Real_Range(Id_Sent0, 0.0, 360.0);
  kit::Set_Real_Range(Id_AsyLim, 0.0, 360.0);
  Select_Radio(Correction_Choices, ks::Code_Number(it.Cor));
  Select_Radio(Orientation_Choices, ks::Code_Number(it.Nor));
  if (two_theta) kit::Put_Real(Id_Sent0, it.Sent0, "F8.3");
  else Set_Enabled(Id_Sent0, false);
  // Records whether the shared polarisation or mosaic field was filled, so that Store_Geometry
  // reads it only then.
  bool rpolarz_shown = false;
  if (!profile) {
    for (std::int32_t f : {Id_Rpolarz, Id_Cthm, Id_MuR, Id_AsyLim}) Set_Enabled(f, false);
  } else {
    if (it.Ilo == ks::Pattern_Geometry::Transmission) {
      kit::Put_Real(Id_Rpolarz, it.Rpolarz, "F9.4");
      rpolarz_shown = true;
    } else if (it.Ilo == ks::Pattern_Geometry::Synchrotron) {
      // Only the synchrotron case sets the label on opening; for transmission the text that the
      // dialog was loaded with stays.
      kit::Put_Text(Id_Rpolarz_Label, Synchrotron_Label);
      kit::Put_Real(Id_Rpolarz, it.Rpolarz);
      rpolarz_shown = true;
    } else {
      Set_Enabled(Id_Rpolarz, false);
    }
    kit::Put_Real(Id_Cthm, it.Cthm, "F8.4");
    kit::Put_Real(Id_MuR, it.muR[0], "F8.4");
    kit::Put_Real(Id_AsyLim, it.AsyLim, "F8.2");
  }
  if (!two_theta) {
    // The list counts from 1 and the code from 0, so code 2 selects entry 3. Store_Geometry takes
    // the 1 away again. A code outside 0 to 3 selects nothing.
    if (it.Iabscor >= 0 && it.Iabscor <= 3) kit::Put_Option(Id_Iabscor, it.Iabscor + 1);
  } else {
    Set_Enabled(Id_Iabscor, false);
  }
  kit::Select_Dialog(Dialog_Geometry);
  kit::Show_Dialog(Dialog_Geometry, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Geometry, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      // Tested ahead of the table search below, which would also find this button and open the
      // file name.
      if (m.Value == Id_Irf_None) {
        kit::Select_Dialog(Page_Irf);
        Irf_Name_Fields(false);
      } else if (std::any_of(std::begin(Resolution_Choices), std::end(Resolution_Choices),
                             [&](const Choice& c) { return c.Control == m.Value; })) {
        kit::Select_Dialog(Page_Irf);
        Irf_Name_Fields(true);
      } else if (m.Value == Id_Geometry_Combo && profile) {
        const std::int32_t item = kit::Get_Option(Id_Geometry_Combo);
        // Written straight into the model, without waiting for OK. Store_Geometry reads the combo
        // box again, which covers the jobs for which this branch isn't taken.
        for (const Choice& c : Geometry_Items)
          if (c.Control == item) it.Ilo = static_cast<ks::Pattern_Geometry>(c.Code);
        kit::Select_Dialog(Page_Corrections);
        // Entry 5 is the synchrotron geometry; the other entries show the mosaic text.
        kit::Put_Text(Id_Rpolarz_Label, item == 5 ? Synchrotron_Label : Mosaic_Label);
      }
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case Id_File_Browse: {
          const std::string name = Choose_File("Instrumental Resolution File|*.irf|", Selector_Folder(e), ".irf");
          kit::Select_Dialog(Page_Irf);
          kit::Put_Text(Id_Irf_File, name);
          break;
        }
        case Id_Help: Show_Help_Page(e, "dialog_patgeometry.htm"); break;
        case kit::Id_Cancel: open = false; break;
        // Store_Geometry returns false after showing its message, and the dialog then stays open
        // so that the user can correct the file name.
        case kit::Id_Ok: open = !Store_Geometry(e, i, rpolarz_shown); break;
        default: break;
      }
    }
    if (open) kit::Select_Dialog(Dialog_Geometry);
  }
  kit::Unload_Dialog(Dialog_Geometry);
}

// ---- user scattering sets ----

namespace {

constexpr const char* Scatter_Format = "F12.5";
/// The abscissa that ends the points of a tabulated form factor.
constexpr float Table_End = -100.0f;

// Puts one scattering number into a grid cell, so that both grids use the same format.
void Put_Number(std::int32_t grid, std::int32_t column, std::int32_t row, float v) {
  kit::Put_Cell_Real(grid, column, row, v, Scatter_Format);
}

// Empties the columns `from` to `to` of one row, both ends included. With `from` beyond `to` it
// does nothing, which happens for a set with nine coefficients: 4 + 9 = 13 lies past column 12.
void Clear_Cells(std::int32_t grid, std::int32_t from, std::int32_t to, std::int32_t row) {
  for (std::int32_t c = from; c <= to; ++c) kit::Put_Cell_Text(grid, c, row, "");
}

/// Cells of a row filled from column 1 up to the first empty one.
std::int32_t Filled_Cells(std::int32_t grid, std::int32_t row, std::int32_t columns) {
  std::int32_t n = 0;
  while (n < columns && !orvl::Trim_Text(kit::Get_Cell_Text(grid, n + 1, row)).empty()) ++n;
  // Counting stops at the first gap: with columns 1, 2 and 4 filled the result is 2. The result
  // never exceeds `columns`.
  return n;
}

// Reads one cell as a number. Text that isn't a number, an infinity and a not-a-number all count
// as 0, so the caller needs no error path. The kit's error state is cleared on both sides, which
// keeps one bad cell from affecting the next read.
float Cell_Value(std::int32_t grid, std::int32_t column, std::int32_t row) {
  double v = 0.0;
  kit::Clear_Kit_Error();
  if (!kit::Get_Cell_Real(grid, column, row, v) || !std::isfinite(v)) v = 0.0;
  kit::Clear_Kit_Error();
  return static_cast<float>(v);
}

/// The tabulated sets of grid 1194 into slots from `slot` on; the number stored.
std::int32_t Store_Tabulated(ks::Pattern_Data_Type& d, std::int32_t slot, std::int32_t wanted) {
  const std::int32_t rows = kit::Grid_Rows(Id_Tabulated_Grid);
  std::int32_t stored = 0;
  std::int32_t row = 1;
  // Three limits apply: the number of sets asked for, the rows of the grid, and the slots left in
  // the model's arrays. When a limit stops the loop early, the returned number is less than
  // `wanted`, and Store_Scattering reports that.
  while (stored < wanted && row <= rows && slot + stored < ks::N_SCATTERING) {
    // A set begins at a row with a label in column 1. Rows without one ahead of the first set are
    // passed over.
    if (orvl::Trim_Text(kit::Get_Cell_Text(Id_Tabulated_Grid, 1, row)).empty()) {
      ++row;
      continue;
    }
    const auto e = static_cast<std::size_t>(slot + stored);
    // The label keeps at most four characters; the same limit holds for the analytic sets.
    d.Scattering_Name[e] = orvl::Trim_Text(kit::Get_Cell_Text(Id_Tabulated_Grid, 1, row)).substr(0, 4);
    d.Scattering_Value_1[e] = Cell_Value(Id_Tabulated_Grid, 2, row);
    d.Scattering_Value_2[e] = Cell_Value(Id_Tabulated_Grid, 3, row);
    d.Scattering_Kind[e] = 0;
    std::int32_t n = 0;
    // The points run to the row before the next label or to the last row with a point.
    for (std::int32_t r = row; r <= rows && n < ks::N_FORM - 1; ++r) {
      // The label row can carry the first point itself. With labels in rows 1 and 4, rows 1 to 3
      // belong to the first set and row 4 ends it.
      if (r > row && !orvl::Trim_Text(kit::Get_Cell_Text(Id_Tabulated_Grid, 1, r)).empty()) break;
      // A row without an abscissa is skipped and takes no place, so the stored points stay
      // contiguous even when the grid has gaps.
      if (orvl::Trim_Text(kit::Get_Cell_Text(Id_Tabulated_Grid, 4, r)).empty()) continue;
      d.Scattering_Table_X[e][static_cast<std::size_t>(n)] = Cell_Value(Id_Tabulated_Grid, 4, r);
      d.Scattering_Table_Y[e][static_cast<std::size_t>(n)] = Cell_Value(Id_Tabulated_Grid, 5, r);
      ++n;
    }
    // The loop above stops one short of N_FORM, which leaves room for this end mark. With three
    // points they occupy indices 0 to 2, the mark goes to index 3, and the count is 3 without it.
    d.Scattering_Table_X[e][static_cast<std::size_t>(n)] = Table_End;
    d.Scattering_Table_Y[e][static_cast<std::size_t>(n)] = 0.0f;
    d.Scattering_Count[e] = n;
    ++stored;
    // Moves on to the next labelled row, past the points just read.
    ++row;
    while (row <= rows && orvl::Trim_Text(kit::Get_Cell_Text(Id_Tabulated_Grid, 1, row)).empty()) ++row;
  }
  return stored;
}

// Stores the analytic sets first and the tabulated sets in the slots after them, then writes the
// signed number of sets. False leaves the dialog open.
bool Store_Scattering(ks::Pattern_Data_Type& d) {
  std::int32_t rows = 0, tabulated = 0;
  kit::Get_Integer(Id_Analytic_Rows, rows);
  kit::Get_Integer(Id_Tabulated_Sets, tabulated);
  // The typed counts are limited before use: analytic rows to the grid and to the arrays,
  // tabulated sets to what the analytic rows leave free. Together they can't exceed N_SCATTERING.
  rows = std::clamp(rows, 0, std::min(kit::Grid_Rows(Id_Analytic_Grid), ks::N_SCATTERING));
  tabulated = std::clamp(tabulated, 0, ks::N_SCATTERING - rows);
  std::int32_t slot = 0;
  for (std::int32_t r = 1; r <= rows; ++r) {
    // The number of filled cells decides the form of a set: 2 is a name and one value, 3 adds a
    // second value, 10 adds seven coefficients to those three, and 12 adds nine. Both 2 and 12
    // give kind 0.
    const std::int32_t cells = Filled_Cells(Id_Analytic_Grid, r, 12);
    std::int32_t kind = 0, coefficients = 0;
    switch (cells) {
      case 2: kind = 0; break;
      case 3: kind = 2; break;
      case 10: kind = 1, coefficients = 7; break;
      case 12: kind = 0, coefficients = 9; break;
      // `continue` belongs to the loop over the rows, so a row with another number of cells is
      // reported and passed over without taking a slot.
      default: kit::Error_Message("Format is incompatible"); continue;
    }
    // The slot advances only for an accepted row, which keeps the stored sets contiguous: if row 2
    // of 3 is refused, row 3 goes into index 1.
    const auto e = static_cast<std::size_t>(slot++);
    d.Scattering_Name[e] = orvl::Trim_Text(kit::Get_Cell_Text(Id_Analytic_Grid, 1, r)).substr(0, 4);
    d.Scattering_Value_1[e] = Cell_Value(Id_Analytic_Grid, 2, r);
    d.Scattering_Value_2[e] = cells >= 3 ? Cell_Value(Id_Analytic_Grid, 3, r) : 0.0f;
    d.Scattering_Kind[e] = kind;
    // An analytic set has no table points; its coefficients use the front of the array that holds
    // the abscissas of a tabulated set.
    d.Scattering_Count[e] = 0;
    for (std::int32_t k = 0; k < coefficients; ++k)
      d.Scattering_Table_X[e][static_cast<std::size_t>(k)] = Cell_Value(Id_Analytic_Grid, 4 + k, r);
  }
  // Too few labelled sets in the grid stops the storing here, before the numbers of sets below are
  // changed.
  if (tabulated >= 1 && Store_Tabulated(d, slot, tabulated) < tabulated) {
    kit::Error_Message("Input values are incorrect");
    return false;
  }
  // The sign tells whether tabulated sets are among the total: 3 analytic and 2 tabulated sets
  // give -5, and 3 analytic sets alone give 3. N_Scattering holds the total without a sign.
  d.Items.Nsc = tabulated >= 1 ? -(slot + tabulated) : slot;
  d.Items.N_Scattering = slot + tabulated;
  return true;
}

}  // namespace

// Spreads the pattern's sets over an analytic and a tabulated grid, keeps each grid open only
// while its box is ticked and its count is above zero, and leaves the way back to Store_Scattering
// on OK. A pattern number outside the model returns at once.
void Dialog_PatScatterForm(Pelquin_Type& e, std::int32_t& i) {
  ks::Model_Type& model = e.Run->Model;
  if (i < 1 || i > model.NPATTERNS) return;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(i);
  const bool neutrons = ks::Is_Neutron_Job(d.Items.Job);
  kit::Load_Dialog(Dialog_Scattering_Sets);
  kit::Set_Dialog_Title(Dialog_Scattering_Sets, "User given Scattering Sets: " + Pattern_Title(i));
  for (std::int32_t f : {Id_Analytic_Rows, Id_Tabulated_Sets}) {
    kit::Set_Field_Colour(f, -1, Yellow);
    kit::Set_Range(f, 0, 60);
  }
  // The sign of Nsc only marks tabulated sets, so the magnitude is the count; it is limited to the
  // size of the arrays that the loop below indexes.
  const std::int32_t sets = std::min(std::abs(d.Items.Nsc), ks::N_SCATTERING);
  kit::Put_Integer(Id_Total_Sets, sets);
  // The total is for information and can't be typed; it follows from the two counts when the sets
  // are stored.
  Set_Enabled(Id_Total_Sets, false);
  std::int32_t analytic = 0, table_sets = 0, table_rows = 0;
  kit::Set_Grid_Rows(Id_Analytic_Grid, 60);
  kit::Set_Grid_Rows(Id_Tabulated_Grid, 600);
  for (std::int32_t k = 0; k < sets; ++k) {
    const auto e_ = static_cast<std::size_t>(k);
    const std::int32_t kind = d.Scattering_Kind[e_];
    const auto& x = d.Scattering_Table_X[e_];
    const bool table = kind == 0 && !neutrons && std::fabs(x[2]) <= 0.001f;
    if (!table) {
      const std::int32_t r = ++analytic;
      kit::Put_Cell_Text(Id_Analytic_Grid, 1, r, orvl::Trim_Text(d.Scattering_Name[e_]));
      Put_Number(Id_Analytic_Grid, 2, r, d.Scattering_Value_1[e_]);
      std::int32_t coefficients = 0;
      // These counts have to agree with the numbers of cells in Store_Scattering: 3 + 7 = 10 for
      // kind 1 and 3 + 9 = 12 for kind 0.
      if (kind == 1) coefficients = 7;
      else if (kind == 0 && !neutrons) coefficients = 9;
      // A neutron set of kind 0 shows a name and one value. Columns 3 to 12 must really be empty,
      // because Store_Scattering recognises this form by its two filled cells.
      if (kind == 0 && neutrons) Clear_Cells(Id_Analytic_Grid, 3, 12, r);
      else Put_Number(Id_Analytic_Grid, 3, r, d.Scattering_Value_2[e_]);
      for (std::int32_t c = 0; c < coefficients; ++c) Put_Number(Id_Analytic_Grid, 4 + c, r, x[static_cast<std::size_t>(c)]);
      if (!(kind == 0 && neutrons)) Clear_Cells(Id_Analytic_Grid, 4 + coefficients, 12, r);
    } else {
      ++table_sets;
      const std::int32_t n = std::clamp(d.Scattering_Count[e_], 1, ks::N_FORM);
      // The grid was given 600 rows, so filling stops there however many points are left.
      for (std::int32_t p = 0; p < n && table_rows < 600; ++p) {
        const std::int32_t r = ++table_rows;
        if (p == 0) {
          kit::Put_Cell_Text(Id_Tabulated_Grid, 1, r, orvl::Trim_Text(d.Scattering_Name[e_]));
          Put_Number(Id_Tabulated_Grid, 2, r, d.Scattering_Value_1[e_]);
          Put_Number(Id_Tabulated_Grid, 3, r, d.Scattering_Value_2[e_]);
        } else {
          // Only the first row of a set has a label. The later rows need an empty column 1, since
          // a label there would start a new set in Store_Tabulated.
          Clear_Cells(Id_Tabulated_Grid, 1, 3, r);
        }
        Put_Number(Id_Tabulated_Grid, 4, r, x[static_cast<std::size_t>(p)]);
        Put_Number(Id_Tabulated_Grid, 5, r, d.Scattering_Table_Y[e_][static_cast<std::size_t>(p)]);
      }
    }
  }
  // A grid without sets starts closed together with its count; ticking its box opens the count,
  // and a count above zero opens the grid.
  if (analytic > 0) {
    kit::Put_Check(Id_Analytic, true);
  } else {
    Set_Enabled(Id_Analytic_Rows, false);
    Set_Enabled(Id_Analytic_Grid, false);
  }
  if (table_sets > 0) {
    kit::Put_Check(Id_Tabulated, true);
  } else {
    Set_Enabled(Id_Tabulated_Sets, false);
    Set_Enabled(Id_Tabulated_Grid, false);
  }
  kit::Put_Integer(Id_Analytic_Rows, analytic);
  kit::Put_Integer(Id_Tabulated_Sets, table_sets);
  kit::Show_Dialog(Dialog_Scattering_Sets, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Scattering_Sets, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      std::int32_t n = 0;
      if (m.Value == Id_Analytic_Rows || m.Value == Id_Tabulated_Sets) {
        kit::Get_Integer(m.Value, n);
        // The grid opens as soon as its count rises above zero. `n` starts at 0, so a count that
        // can't be read normally keeps the grid closed.
        Set_Enabled(m.Value == Id_Analytic_Rows ? Id_Analytic_Grid : Id_Tabulated_Grid, n > 0);
      } else if (m.Value == Id_Analytic || m.Value == Id_Tabulated) {
        const bool on = kit::Get_Check(m.Value);
        const std::int32_t count = m.Value == Id_Analytic ? Id_Analytic_Rows : Id_Tabulated_Sets;
        const std::int32_t grid = m.Value == Id_Analytic ? Id_Analytic_Grid : Id_Tabulated_Grid;
        Set_Enabled(count, on);
        kit::Get_Integer(count, n);
        // Ticking the box alone isn't enough: the grid also needs a count above zero, which is
        // read again here since it may date from before the box was cleared.
        Set_Enabled(grid, on && n > 0);
      }
      // A count that is still being typed may fail to read; its error is dropped instead of being
      // carried to the next message.
      kit::Clear_Kit_Error();
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case Id_Help: Show_Help_Page(e, "dialog_patscatterform.htm"); break;
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok: open = !Store_Scattering(d); break;
        default: break;
      }
    }
  }
  kit::Unload_Dialog(Dialog_Scattering_Sets);
}

// ---- background type and excluded regions ----

namespace {

// Used to tell a change of the background type from changes in the other fields of the dialog.
constexpr std::int32_t Background_Radios[] = {Id_Polynomial, Id_Polynomial_12, Id_Debye,  Id_Cosine,   Id_Fourier,
                                              Id_File,       Id_Linear,        Id_Splines, Id_Chebychev};

// Gives the button for a signed background code, the counterpart of Background_Choice. The 0 after
// the switch means no button, and the caller then selects none.
std::int32_t Background_Radio(std::int32_t nba) {
  using B = ks::Background_Model;
  switch (ks::Background_Model_Of(nba)) {
    case B::Polynomial: return Id_Polynomial;
    case B::File: return Id_File;
    case B::Linear_Points: return Id_Linear;
    case B::Debye_Polynomial: return Id_Debye;
    case B::Fourier_Filtering: return Id_Fourier;
    case B::Polynomial_12: return Id_Polynomial_12;
    case B::Cosine_Series: return Id_Cosine;
    case B::Chebychev: return Id_Chebychev;
    case B::Spline_Points: return Id_Splines;
  }
  return 0;
}

/// The signed background code the selected button gives, from the current one `nba`.
std::int32_t Background_Choice(std::int32_t radio, std::int32_t nba) {
  using B = ks::Background_Model;
  // The model type behind the current code is needed for the two point types, where the code
  // itself carries the number of points.
  const B model = ks::Background_Model_Of(nba);
  switch (radio) {
    case Id_Polynomial: return ks::Code_Number(B::Polynomial);
    case Id_Polynomial_12: return ks::Code_Number(B::Polynomial_12);
    case Id_Debye: return ks::Code_Number(B::Debye_Polynomial);
    case Id_Cosine: return ks::Code_Number(B::Cosine_Series);
    case Id_Fourier: return ks::Code_Number(B::Fourier_Filtering);
    case Id_File: return ks::Code_Number(B::File);
    case Id_Chebychev: return ks::Code_Number(B::Chebychev);
    case Id_Linear: return model == B::Linear_Points ? nba : 10;   // an existing count of points stays
    // Spline points carry their count as a negative number: a code of -14 that already means
    // splines is kept, and any other type starts with -10.
    case Id_Splines: return model == B::Spline_Points ? nba : -10;
    // With no known button selected the current code is returned, so storing it changes nothing.
    default: return nba;
  }
}

// Sets the number of rows and then labels them; rows that a larger count adds get their labels
// here too.
void Region_Rows(std::int32_t n) {
  kit::Set_Grid_Rows(Id_Regions, n);
  for (std::int32_t r = 1; r <= n; ++r) kit::Set_Row_Label(Id_Regions, r, "Region " + std::to_string(r));
}

bool Store_Regions(ks::Pattern_Data_Type& d) {
  std::int32_t n = 0;
  if (!kit::Get_Integer(Id_Region_Count, n)) {
    kit::Error_Message(kit::Kit_Error_Text());
    return false;
  }
  d.Items.Nex = n;
  // Without regions there are no cells to read, and the grid is closed in that case.
  if (n == 0) return true;
  // Lower limits come from column 1 and upper limits from column 2. Grid rows count from 1 and the
  // arrays from 0, so row 1 goes to index 0.
  for (std::int32_t column = 1; column <= 2; ++column) {
    auto& limits = column == 1 ? d.Excluded_Low : d.Excluded_High;
    for (std::int32_t r = 1; r <= n; ++r) {
      float v = 0.0f;
      if (!Read_Cell(Id_Regions, column, r, v)) {
        kit::Error_Message("Cells are undefined. Please check it!");
        return false;
      }
      limits[static_cast<std::size_t>(r - 1)] = v;
    }
  }
  return true;
}

}  // namespace

// Shows the background type of pattern `i` and opens only the fields that this type uses. The file
// name belongs to the file type and the window to Fourier filtering; the other types use neither.
void Dialog_PatBackground(Pelquin_Type& e, std::int32_t& i) {
  ks::Model_Type& model = e.Run->Model;
  if (i < 1 || i > model.NPATTERNS) return;
  ks::Pattern_Items_Type& it = model.Pattern_Data_Set(i).Items;
  kit::Load_Dialog(Dialog_Background);
  kit::Set_Real_Range(Id_Window, 0.0, 100000.0);
  // All three start closed, and the current type opens its own below. The message loop keeps to
  // the same rule when another button is selected.
  for (std::int32_t f : {Id_Window, Id_Background_File, Id_File_Browse}) Set_Enabled(f, false);
  kit::Put_Real(Id_Bkpos, it.Bkpos, "F10.3");
  const std::int32_t nba = ks::Background_Code(it);
  if (const std::int32_t radio = Background_Radio(nba)) kit::Put_Radio(radio);
  if (ks::Background_Model_Of(nba) == ks::Background_Model::File) {
    Set_Enabled(Id_Background_File, true);
    Set_Enabled(Id_File_Browse, true);
  } else if (ks::Background_Model_Of(nba) == ks::Background_Model::Fourier_Filtering) {
    Set_Enabled(Id_Window, true);
    kit::Put_Real(Id_Window, it.Fourier_Window, "F10.2");
  }
  kit::Show_Dialog(Dialog_Background, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Background, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      // Changes in fields other than the type buttons are ignored; `continue` goes straight to the
      // next message.
      if (std::find(std::begin(Background_Radios), std::end(Background_Radios), m.Value) == std::end(Background_Radios))
        continue;
      // All three are set on each change of type, so the fields of the type just left close
      // without having to remember which one it was.
      Set_Enabled(Id_Window, m.Value == Id_Fourier);
      Set_Enabled(Id_Background_File, m.Value == Id_File);
      Set_Enabled(Id_File_Browse, m.Value == Id_File);
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case Id_File_Browse:
          kit::Put_Text(Id_Background_File, Choose_File("Name of Background Data File|*.bac|", Selector_Folder(e), ".bac"));
          break;
        case Id_Help: Show_Help_Page(e, "dialog_patbackground.htm"); break;
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok: {
          kit::Get_Real(Id_Bkpos, it.Bkpos);
          const std::int32_t radio = kit::Get_Radio(Id_Polynomial);
          // The window is filled on opening only for Fourier filtering, so it is read only for
          // that type; otherwise the model keeps its value.
          if (radio == Id_Fourier) kit::Get_Real(Id_Window, it.Fourier_Window);
          // The current code is passed along so that an existing number of points survives when
          // the type stays the same.
          ks::Set_Background_Code(it, Background_Choice(radio, ks::Background_Code(it)));
          kit::Clear_Kit_Error();
          open = false;
          break;
        }
        default: break;
      }
    }
  }
  kit::Unload_Dialog(Dialog_Background);
}

// Shows the excluded regions of pattern `i` in a grid with as many rows as the count field says.
// The limits go into the model through Store_Regions on OK, and the dialog stays open when that
// returns false.
void Dialog_PatExcludeReg(Pelquin_Type& e, std::int32_t& i) {
  ks::Model_Type& model = e.Run->Model;
  if (i < 1 || i > model.NPATTERNS) return;
  ks::Pattern_Data_Type& d = model.Pattern_Data_Set(i);
  kit::Load_Dialog(Dialog_Excluded);
  kit::Set_Field_Colour(Id_Region_Count, -1, Yellow);
  kit::Set_Range(Id_Region_Count, 0, 25);
  kit::Set_Dialog_Title(Dialog_Excluded, "Exclude Regions: " + Pattern_Title(i));
  // The stored count is limited to the size of the limit arrays before it is used to index them.
  const std::int32_t n = std::clamp(d.Items.Nex, 0, ks::IEXCL);
  kit::Put_Integer(Id_Region_Count, n);
  if (n == 0) {
    Set_Enabled(Id_Regions, false);
  } else {
    Region_Rows(n);
    for (std::int32_t r = 1; r <= n; ++r) {
      kit::Put_Cell_Real(Id_Regions, 1, r, d.Excluded_Low[static_cast<std::size_t>(r - 1)], "F12.2");
      kit::Put_Cell_Real(Id_Regions, 2, r, d.Excluded_High[static_cast<std::size_t>(r - 1)], "F12.2");
    }
  }
  kit::Show_Dialog(Dialog_Excluded, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Excluded, m);) {
    if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == Id_Region_Count) {
      std::int32_t count = 0;
      // While the count can't be read, for instance when the field is empty during typing, the
      // grid keeps its present rows.
      if (!kit::Get_Integer(Id_Region_Count, count)) continue;
      Set_Enabled(Id_Regions, count > 0);
      // A count of 0 only closes the grid; its rows stay as they are until a count above zero sets
      // them again.
      if (count > 0) Region_Rows(count);
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      switch (m.Value) {
        case Id_Help: Show_Help_Page(e, "dialog_patexcludereg.htm"); break;
        case kit::Id_Cancel: open = false; break;
        case kit::Id_Ok: open = !Store_Regions(d); break;
        default: break;
      }
    }
  }
  kit::Unload_Dialog(Dialog_Excluded);
}

}  // namespace pelquin
