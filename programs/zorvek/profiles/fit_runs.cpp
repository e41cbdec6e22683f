// fit_runs.cpp
// Parameter dialogs and runs of the constant-wavelength and time-of-flight profile fits.
#include "programs/zorvek/profiles/fit_runs.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/numerics/axial_divergence.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/unit_write_failure.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/profiles/fit_models.hpp"
#include "programs/zorvek/profiles/fit_output.hpp"
#include "programs/zorvek/profiles/pik_file.hpp"
#include "programs/zorvek/profiles/refinement_start.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace zv {

namespace {

using kit::Cell_Kind;
using kit::Field;
using kit::Field_Kind;

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------

kit::Field_Resource Grid(int32_t id, const char* caption, std::vector<kit::Grid_Column_Resource> columns,
                         int32_t rows) {
  // Rows is the number of rows the grid opens with. The background and peak grids are resized with
  // Set_Grid_Rows once a dialog knows its counts, while the one-row grids keep this value.
  kit::Field_Resource f = Field(id, Field_Kind::Grid, caption);
  f.Columns = std::move(columns);
  f.Rows = rows;
  return f;
}

// The format is a Fortran edit descriptor: "F14.5" gives a field 14 characters wide with 5
// decimals.
kit::Grid_Column_Resource Real_Column(const char* label, const char* format) {
  return kit::Column(label, Cell_Kind::Real, format);
}
/// A column of boxes, as wide as its box and its title: the grids of a fit show all their
/// columns on a screen of 1024 pixels.
kit::Grid_Column_Resource Box_Column(const char* label = "Ref") {
  kit::Grid_Column_Resource c = kit::Column(label, Cell_Kind::Check);
  c.Width = 4;
  return c;
}

/// Value and refine box, for each label.
std::vector<kit::Grid_Column_Resource> Value_Box_Columns(std::initializer_list<const char*> labels,
                                                         const char* format) {
  std::vector<kit::Grid_Column_Resource> c;
  // Label k, counted from 0, gets its value in column 2k + 1 and its box in column 2k + 2, so six
  // labels make twelve columns. Read_Pairs and Put_Pairs compute their columns from this layout,
  // and an extra column here would shift what they read.
  for (const char* l : labels) {
    c.push_back(Real_Column(l, format));
    c.push_back(Box_Column());
  }
  return c;
}

kit::Field_Resource Button(int32_t id, const char* caption) { return Field(id, Field_Kind::Push_Button, caption); }

// Both dialogs build their cycle count here, each with its own id, so the limits 0 to 1000 hold
// for either kind of fit.
kit::Field_Resource Cycles_Field(int32_t id) {
  kit::Field_Resource f = Field(id, Field_Kind::Spin, "Number of Cycles:");
  f.Min = 0;
  f.Max = 1000;
  return f;
}

// The order of the columns is a contract: Fit_Parameters_Dialog_CW, its button handler and the
// readers address cells by column number, not by label. A column put in or moved here has to be
// followed there.
kit::Dialog_Resource CW_Dialog() {
  kit::Dialog_Resource d{Dialog_CW_Fit, "Starting parameters for CWL data profile fitting procedure", 900, 700, {}};
  d.Fields.push_back(Cycles_Field(CW_Cycles));
  d.Fields.push_back(Field(CW_Radio_Group, Field_Kind::Group_Box, "IRF / IPC File"));
  const std::pair<int32_t, const char*> radios[3] = {
      {CW_Radio_None, "None"}, {CW_Radio_Irf, "Create .IRF File"}, {CW_Radio_Ipc, "Create .IPC File"}};
  for (const auto& [id, text] : radios) {
    kit::Field_Resource r = kit::Inside(CW_Radio_Group, Field(id, Field_Kind::Radio, text));
    // The three radios share one group, and the dialog asks for the chosen one by naming the first
    // of them, CW_Radio_None.
    r.Group = 1;
    d.Fields.push_back(r);
  }
  d.Fields.push_back(Field(CW_Irf_Name, Field_Kind::Text, "IRF  File"));
  d.Fields.push_back(Button(Fit_Load_Irf, "Load IRF file"));
  d.Fields.push_back(Grid(CW_Grid_Bgr, "Background Information",
                          {Real_Column("2Theta", "F14.5"), Real_Column("Background", "F14.2"), Box_Column()}, 2));
  d.Fields.push_back(Grid(CW_Grid_Wave, "Wavelength",
                          {Real_Column("Lambda1", "F14.6"), Real_Column("Lambda2", "F14.6"),
                           Real_Column("Ratio", "F14.6"), Box_Column()},
                          1));
  // The order U, V, W, Z, Eta0, X is also that of Fit_Global_Values and of parameters 4 to 9 of
  // the fit vector.
  d.Fields.push_back(Grid(CW_Grid_Profile, "General Profile Parameters",
                          Value_Box_Columns({"U", "V", "W", "Z", "Eta0", "X"}, "F14.5"), 1));
  d.Fields.push_back(Grid(CW_Grid_Asym, "Asymmetry Parameters", Value_Box_Columns({"S_L", "D_L"}, "F14.5"), 1));
  // Column 1 is the use box. Quantity q, counted from 0, then has its value in column 2 + 2q and
  // its refine box in column 3 + 2q, which gives nine columns for the four quantities of a peak.
  std::vector<kit::Grid_Column_Resource> peaks{Box_Column("Use"), Real_Column("2Theta", "F14.4"),
                                               Box_Column(), Real_Column("Intensity", "F14.3"), Box_Column(),
                                               Real_Column("Shift-FWHM", "F14.5"), Box_Column(),
                                               Real_Column("Shift-Eta", "F14.5"), Box_Column()};
  d.Fields.push_back(Grid(CW_Grid_Peaks, "Peaks Parameters", std::move(peaks), 5));
  for (const auto& [id, text] :
       std::initializer_list<std::pair<int32_t, const char*>>{{CW_Nullify_Shifts, "Nullify all Shifts"},
                                                              {CW_Fix_Shifts, "Fix all Shifts"},
                                                              {Fit_Vary_Bgr, "Vary all backg. points"},
                                                              {Fit_Fix_Bgr, "Fix all backg. points"},
                                                              {CW_Vary_Pos, "Vary all 2Theta_Positions"},
                                                              {CW_Fix_Pos, "Fix all 2Theta_Positions"},
                                                              {CW_Vary_Fwhm, "Vary all Shift-FWHM"},
                                                              {CW_Fix_Fwhm, "Fix all Shift-FWHM"},
                                                              {CW_Vary_Eta, "Vary all Shift-ETA"},
                                                              {CW_Fix_Eta, "Fix all Shift-ETA"}})
    d.Fields.push_back(Button(id, text));
  d.Fields.push_back(Field(Fit_Save_Calc, Field_Kind::Check, "Save Calculated Pattern"));
  d.Fields.push_back(Field(Fit_Plot_Peaks, Field_Kind::Check, "Plot Individual Peaks"));
  d.Fields.push_back(Button(kit::Id_Ok, "OK/Start Refinement"));
  d.Fields.push_back(Button(kit::Id_Cancel, "Cancel"));
  return d;
}

// As in the constant-wavelength dialog, cells are later addressed by column number. Alpha, Beta,
// Sig_2, Sig_1, Sig_0 and Eta stand in the order of Fit_Global_Values, which here are parameters 1
// to 6 of the vector.
kit::Dialog_Resource TOF_Dialog() {
  kit::Dialog_Resource d{Dialog_TOF_Fit, "Starting parameters for TOF data profile fitting procedure", 1000, 700, {}};
  d.Fields.push_back(Cycles_Field(TOF_Cycles));
  d.Fields.push_back(Field(TOF_Irf_Name, Field_Kind::Text, "IRF  File"));
  d.Fields.push_back(Button(Fit_Load_Irf, "Load IRF file"));
  kit::Field_Resource coeff = Field(TOF_D2TOF, Field_Kind::Real, "d to TOF Coeff:");
  coeff.Format = "F14.3";
  d.Fields.push_back(coeff);
  d.Fields.push_back(Grid(TOF_Grid_Bgr, "Background Information",
                          {Real_Column("TOF", "F14.4"), Real_Column("Background", "F14.2"), Box_Column()}, 2));
  d.Fields.push_back(Grid(TOF_Grid_Global, "Global Profile Parameters",
                          Value_Box_Columns({"Alpha", "Beta", "Sig_2", "Sig_1", "Sig_0", "Eta"}, "F14.5"), 1));
  std::vector<kit::Grid_Column_Resource> peaks{Box_Column("Use"),
                                               Real_Column("TOF_Position", "F14.5"), Box_Column(),
                                               Real_Column("Intensity", "F16.3"), Box_Column()};
  // These four pairs take columns 6 to 13, after the use box, position and intensity. The buttons
  // that fix or nullify shifts rely on it: values in 6, 8, 10, 12 and boxes in 7, 9, 11, 13.
  for (const char* l : {"Shift Sigma", "Shift Alpha", "Shift Beta", "Shift Eta"}) {
    peaks.push_back(Real_Column(l, "F14.5"));
    peaks.push_back(Box_Column());
  }
  d.Fields.push_back(Grid(TOF_Grid_Peaks, "Peaks Parameters", std::move(peaks), 5));
  for (const auto& [id, text] :
       std::initializer_list<std::pair<int32_t, const char*>>{{Fit_Vary_Bgr, "Vary all backg. points"},
                                                              {Fit_Fix_Bgr, "Fix all backg. points"},
                                                              {TOF_Vary_Pos, "Vary all TOF_Positions"},
                                                              {TOF_Fix_Pos, "Fix all TOF_Positions"},
                                                              {TOF_Vary_Sigma, "Vary all Shift-Sigma"},
                                                              {TOF_Fix_Sigma, "Fix all Shift-Sigma"},
                                                              {TOF_Fix_Shifts, "Fix all Shifts"},
                                                              {TOF_Nullify_Shifts, "Nullify all Shifts"},
                                                              {TOF_Fix_All, "Fix All Parameters"}})
    d.Fields.push_back(Button(id, text));
  d.Fields.push_back(Field(Fit_Plot_Peaks, Field_Kind::Check, "Plot Individual Peaks"));
  d.Fields.push_back(Field(Fit_Save_Calc, Field_Kind::Check, "Save Calculated Pattern"));
  d.Fields.push_back(Button(kit::Id_Ok, "OK/Start Refinement"));
  d.Fields.push_back(Button(kit::Id_Cancel, "Cancel"));
  return d;
}

// ---------------------------------------------------------------------------
// Dialog helpers
// ---------------------------------------------------------------------------

float& Bgr_X(Peak_Tables_Type& t, int32_t i) { return t.Bgr_Points[static_cast<std::size_t>(2 * (i - 1))]; }
// The points lie flat as x, y pairs and i counts from 1: point 3 has its abscissa at index 4 and
// its height at index 5.
float& Bgr_Y(Peak_Tables_Type& t, int32_t i) { return t.Bgr_Points[static_cast<std::size_t>(2 * (i - 1) + 1)]; }
// The refine flag of background point i, counted from 1 like the points themselves; the flags
// stand apart from the x, y pairs.
int32_t& Bgr_Code(Fit_Setup_Type& f, int32_t i) { return f.Bgr_Codes[static_cast<std::size_t>(i - 1)]; }
// Peak numbers run from 1 as in the dialog rows and the parameter vector. An index of 0 would wrap
// to a huge unsigned value, so j must be at least 1.
Fit_Peak_Type& Peak(Fit_Setup_Type& f, int32_t j) { return f.Fit_Peaks[static_cast<std::size_t>(j - 1)]; }

void Put_Real_Cell(int32_t grid, int32_t column, int32_t row, float value, const char* format) {
  kit::Put_Cell_Real(grid, column, row, value, format);
}

/// Reads a real cell; false when it does not hold a number (the value is then unchanged).
bool Get_Real_Cell(int32_t grid, int32_t column, int32_t row, float& value) {
  double v = 0.0;
  // Infinite and NaN entries count as unreadable, so they do not reach the parameter vector
  // through a cell.
  if (!kit::Get_Cell_Real(grid, column, row, v) || !std::isfinite(v)) return false;
  value = static_cast<float>(v);
  return true;
}

// The 1 or 0 made here serves as refine code and as the use flag of a peak. Count_Free later
// counts the codes that are not 0.
int32_t Box(int32_t grid, int32_t column, int32_t row) { return kit::Get_Cell_Check(grid, column, row) ? 1 : 0; }

/// One row of value/box pairs (columns 1, 3, ... and 2, 4, ...); false at an unreadable value.
bool Read_Pairs(int32_t grid, std::span<float> values, std::span<int32_t> codes) {
  // The loop stops at the first bad cell with the earlier entries already overwritten. That is why
  // the dialogs pass local arrays and copy them into the fit setup only after a true result.
  for (std::size_t k = 0; k < values.size(); ++k) {
    const int32_t column = static_cast<int32_t>(2 * k + 1);
    if (!Get_Real_Cell(grid, column, 1, values[k])) return false;
    codes[k] = Box(grid, column + 1, 1);
  }
  return true;
}

// The counterpart of Read_Pairs for the same one-row layout. A box is ticked only for a code of
// exactly 1.
void Put_Pairs(int32_t grid, std::span<const float> values, std::span<const int32_t> codes, const char* format) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    const int32_t column = static_cast<int32_t>(2 * k + 1);
    Put_Real_Cell(grid, column, 1, values[k], format);
    kit::Put_Cell_Check(grid, column + 1, 1, codes[k] == 1);
  }
}

/// Every box of `column` in rows 1..rows on or off.
void Set_Boxes(int32_t grid, int32_t column, int32_t rows, bool on) {
  // Only the cells change here. The codes in the fit setup follow when the dialog is accepted and
  // the grids are read back.
  for (int32_t r = 1; r <= rows; ++r) kit::Put_Cell_Check(grid, column, r, on);
}

/// Rows n + 1 .. 5 of a peak grid with fewer than five peaks cannot be edited.
void Lock_Spare_Rows(int32_t grid, int32_t n, int32_t columns) {
  // With 3 peaks, rows 4 and 5 are locked; with 5 or more the loop does not run. The peak grids
  // are given at least five rows, so the rows addressed here exist.
  for (int32_t r = n + 1; r <= 5; ++r)
    for (int32_t c = 1; c <= columns; ++c) kit::Set_Cell_State(grid, c, r, kit::Field_State::Read_Only);
}

// Needs the background prepared first, since f.Nbac sets both the number of rows and the points
// copied. The abscissa format differs between the two dialogs and is passed in.
void Fill_Background_Grid(Zorvek_Type& z, int32_t grid, const char* format_x) {
  Fit_Setup_Type& f = z.Fit;
  kit::Set_Grid_Rows(grid, std::max(f.Nbac, 2));
  for (int32_t i = 1; i <= f.Nbac; ++i) {
    Put_Real_Cell(grid, 1, i, Bgr_X(z.Tables, i), format_x);
    Put_Real_Cell(grid, 2, i, Bgr_Y(z.Tables, i), "F14.2");
    kit::Put_Cell_Check(grid, 3, i, Bgr_Code(f, i) == 1);
  }
}

/// The background rows into the table and the vector (heights at `offset` + i).
void Read_Background_Grid(Zorvek_Type& z, int32_t grid, int32_t offset) {
  Fit_Setup_Type& f = z.Fit;
  orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  for (int32_t i = 1; i <= f.Nbac; ++i) {
    // The cells are read straight into the table, and the height is not looked at when the
    // abscissa fails. What could not be read keeps its earlier table value.
    const bool ok = Get_Real_Cell(grid, 1, i, Bgr_X(z.Tables, i)) && Get_Real_Cell(grid, 2, i, Bgr_Y(z.Tables, i));
    if (!ok) {
      Error_Message(orvl::Fortran_Write("(a,i4,a)", " Error in the Background parameters on line: ", i, "!"));
      // The point stays in the fit with the height the table holds, but fixed. Dropping it would
      // shift the parameters behind it, because the peak blocks start right after f.Nbac heights.
      Bgr_Code(f, i) = 0;
    } else {
      Bgr_Code(f, i) = Box(grid, 3, i);
    }
    // With the constant-wavelength offset of 9, point 1 becomes parameter 10; with the
    // time-of-flight offset of 6, it becomes parameter 7.
    Par(v, offset + i) = Bgr_Y(z.Tables, i);
    Code(v, offset + i) = static_cast<int16_t>(Bgr_Code(f, i));
  }
}

/// The "Load IRF file" button: the chosen name in `name_field` and the file read into the
/// program's resolution data; false when nothing was read.
bool Load_IRF(Zorvek_Type& z, int32_t name_field, const std::string& title) {
  const std::vector<std::string> chosen =
      kit::Ask_File({kit::File_Mode::Open, title, "Instrumental Resolution Files|*.irf|", kit::Current_Folder(), false});
  // An empty list means that no file was chosen. The name field is then blanked and the resolution
  // data stay as they were.
  if (chosen.empty()) {
    kit::Put_Text(name_field, " ");
    return false;
  }
  const std::string name = chosen.front();
  kit::Put_Text(name_field, name);
  if (orvl::Trim_Text(name).empty()) return false;
  int32_t status = 0;
  std::string message;
  // The file is read into z.IRF_Data. The callers look at its has_ flags afterwards and take over
  // only the groups of values the file supplied.
  Read_IRF_File(z.IRF_Data, name, status, message);
  if (status != 0) {
    Error_Message(message);
    return false;
  }
  return true;
}

// The runs size the vector from this count, so it has to match the number of peak blocks the
// dialog laid down. Both go by the same use flags over the same Npeak peaks.
int32_t Count_Used(const Fit_Setup_Type& f) {
  int32_t n = 0;
  for (int32_t j = 0; j < std::clamp(f.Npeak, 0, Max_Peaks); ++j) n += f.Fit_Peaks[static_cast<std::size_t>(j)].use > 0;
  return n;
}

/// The checks before either dialog: background points and peaks there are.
bool Fit_Inputs_Present(Zorvek_Type& z) {
  if (z.Tables.N_Bgr_Points < 1) {
    Error_Message("ERROR: The background line is not yet selected!");
    return false;
  }
  // A filled peak table sets the number of peaks, cut to Max_Peaks. With an empty table an Npeak
  // already in the fit setup is kept, so a fit can go on from peaks that are not in the table.
  if (z.Tables.N_Peaks != 0) z.Fit.Npeak = std::clamp(z.Tables.N_Peaks, 0, Max_Peaks);
  if (z.Fit.Npeak == 0) {
    Error_Message("ERROR: No peak has been selected!");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The runs
// ---------------------------------------------------------------------------

/// The parts in which the two runs differ.
struct Run_Kind {
  // Selects the model in Fit_Residuals, and in the shared steps what differs beyond the parameter
  // layout: the background flag of the plot, the message box and the meaning of a peak's last
  // parameters.
  Fit_Model_Kind model;
  int32_t bgr_offset;  ///< height of background point i is parameter bgr_offset + i
  int32_t globals;     ///< parameters before the background
  // Length of the block of one used peak. Constant wavelength has position, intensity, FWHM shift
  // and eta shift; time of flight has position, intensity and the shifts of sigma, alpha, beta and
  // eta.
  int32_t per_peak;
  const char* allocation_message;
};

// Parameter 1 is the wavelength ratio, 2 and 3 the asymmetry, 4 to 9 the profile values. With 5
// background points the heights are parameters 10 to 14, the first peak is 15 to 18 and the second
// starts at 19.
constexpr Run_Kind CW_Run{Fit_Model_Kind::Constant_Wavelength, 9, 9, 4,
                          "Error allocating Space for Fitting Procedure!"};
// Parameters 1 to 6 are the global profile values. With 5 background points the heights are
// parameters 7 to 11, the first peak is 12 to 17 and the second starts at 18.
constexpr Run_Kind TOF_Run{Fit_Model_Kind::Time_Of_Flight, 6, 6, 6,
                           "Error allocating Space for TOF Fitting Procedure!"};

// Used for the line breaks of the message box after a fit; the listing is written record by record
// and does not need it.
std::string Line_End(const Zorvek_Type& z) { return z.Config.OpSystem == "WIND" ? "\r\n" : "\n"; }

/// Writes `lines` on `unit`.
void Write_Lines(int32_t unit, const std::vector<std::string>& lines) {
  // The result of each write is dropped on purpose: Close_Output reports a file that did not
  // receive all its text, so one message covers the whole listing.
  for (const std::string& l : lines) (void)orvl::Write_Record(unit, l);
}

/// True, with the refusal said, when one of `outputs` of a fit is one of the profile files
/// loaded (a pattern that is the fit's listing, its obs-calc file or its peak file, through
/// a link): the fit is not run and writes nothing.
bool Fit_Files_Refused(Zorvek_Type& z, const std::vector<std::string>& outputs) {
  // The full path of each loaded slot is put together so that it can be compared with the names
  // the fit would write. A slot without a folder is taken by its bare name.
  std::vector<std::string> loaded;
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) {
    const Profile_Info_Type& info = Slot_Info(z.Store, k);
    const std::string folder = orvl::Trim_Text(info.file_path), name = orvl::Trim_Text(info.file_name);
    loaded.push_back(folder.empty() ? name : (std::filesystem::path(folder) / name).string());
  }
  const std::string refused = orvl::Input_Output_Refusal(outputs, loaded);
  // An empty text means there is no clash. Otherwise the text is itself the message for the user.
  if (refused.empty()) return false;
  Error_Message(refused);
  return true;
}

/// The rule of a write for each result file of a fit (a name and what it is), asked before the
/// fit starts: a file of that name that this window did not write is replaced only when the
/// user agrees. False, with nothing written, at the first one refused.
bool May_Write_Fit_Files(Zorvek_Type& z, const std::vector<std::pair<std::string, std::string_view>>& files) {
  // An empty name stands for a file this fit will not write and is passed over without a question.
  // The runs use this for the observed/calculated file when neither its curves nor the calculated
  // pattern are wanted.
  for (const auto& [file, what] : files)
    if (!file.empty() && !kit::May_Write_File(z.Written, file, kit::Written_Name::Program, what)) return false;
  return true;
}

/// Opens `path` on a free unit (replaced, or appended to when `append`); -1 with an error
/// message when it cannot be opened.
int32_t Open_Output(const std::string& path, bool append) {
  const int32_t unit = orvl::Find_Free_Unit_Number();
  if (unit < 0) {
    Error_Message("No free file unit for " + path);
    return -1;
  }
  // Replace starts the file afresh, as for a listing. Unknown with Append keeps what is there and
  // writes behind it, as for the resolution table that gathers rows from several fits.
  const int status = orvl::Open_Unit(unit, path, append ? orvl::Unit_Status::Unknown : orvl::Unit_Status::Replace,
                                     orvl::Unit_Action::Write,
                                     append ? orvl::Unit_Position::Append : orvl::Unit_Position::Asis);
  if (status != orvl::Iostat_OK) {
    Error_Message("Unable to open the file " + path + orvl::Unit_Failure_Reason_Text());
    return -1;
  }
  return unit;
}

/// Closes `unit` (none when negative); false, with an error message naming the file and the
/// reason, when what was written did not all reach it (the file that was there stays).
bool Close_Output(int32_t& unit) {
  // The unit is set to -1 after the first close, so a second call does nothing and returns true.
  // The runs depend on this: they close the listing once more after Fit_And_Report, which may or
  // may not have closed it.
  if (unit < 0) return true;
  const bool closed = orvl::Close_Unit(unit) == orvl::Iostat_OK;
  if (!closed) Error_Message(orvl::Trim_Text(orvl::Fortran_Io_Message()));
  unit = -1;
  return closed;
}

/// The observations of the fitted range (strictly inside it), with sigma and weights;
/// false when the arrays cannot be had.
bool Fill_Observations(Zorvek_Type& z, std::vector<float>& weights) {
  Fit_Setup_Type& f = z.Fit;
  const orvl::Diffraction_Pattern_Type& p = z.Store.Profiles[0];
  // The stated number of points is cut to the shorter of the x and y arrays, so the loop cannot
  // read past either of them.
  const int32_t npts = std::min<int32_t>(p.npts, static_cast<int32_t>(std::min(p.x.size(), p.y.size())));
  orvl::LSQ_Observations_Type& o = f.Fit_Observations;
  try {
    o.x.clear(), o.y_obs.clear(), o.weight.clear(), o.y_calc.clear(), weights.clear();
    z.Fit_Model.Sigma.clear();
    for (int32_t k = 0; k < npts; ++k) {
      const std::size_t e = static_cast<std::size_t>(k);
      // Points lying exactly on the range ends are left out. Set_Calculated_Profile and
      // Individual_Peaks repeat this same test to pair fitted values with pattern points by
      // counting; a change to one of the three would shift the curves against the pattern.
      if (!(f.Fit_X_Init < p.x[e] && p.x[e] < f.Fit_X_Fin)) continue;
      const float s2 = e < p.sigma.size() ? p.sigma[e] : 0.0f;
      // The pattern holds either sigmas or variances. A stored variance of 400 becomes sigma 20
      // and a weight of 1/400 = 0.0025; a negative variance is taken as 0 before the root.
      float sigma = p.sigma_is_variance ? std::sqrt(std::max(s2, 0.0f)) : s2;
      // Written as a negated comparison so that NaN is caught along with zero, tiny and negative
      // values. Such a point, or one with no sigma stored, gets sigma 10 and weight 0.01 instead
      // of a division by zero.
      if (!(sigma >= 1.0e-5f)) sigma = 10.0f;
      o.x.push_back(p.x[e]);
      o.y_obs.push_back(p.y[e]);
      o.y_calc.push_back(0.0f);
      o.weight.push_back(1.0f / (sigma * sigma));
      // A second copy of the weights, handed to Write_Marquardt_Final_Report apart from the
      // observations.
      weights.push_back(1.0f / (sigma * sigma));
      z.Fit_Model.Sigma.push_back(sigma);
    }
    o.nobs = static_cast<int32_t>(o.x.size());
    // One background value for each observation, zero at first. CW_Peak_Curve reads it with the
    // index of the observation, so its length must equal the number of observations.
    z.Fit_Model.CW_Point_Background.assign(o.x.size(), 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

/// Runs the driver, again as long as the user wants while it has not converged.
void Fit_Until_Accepted(Zorvek_Type& z, const Run_Kind& kind, std::string& message) {
  Fit_Setup_Type& f = z.Fit;
  Fit_Model_Type& m = z.Fit_Model;
  // The driver knows nothing of the fit's own types. This lambda holds them by reference and
  // passes them to Fit_Residuals together with the driver's trial values.
  const orvl::LM_Der_Model model = [&](int32_t mm, int32_t n, std::span<const float> x, std::span<float> fvec,
                                       orvl::Real_Matrix_Type& fjac, int32_t& iflag) {
    Fit_Residuals(kind.model, m, f.Fit_Vector, f.Fit_Observations, f.Fit_Control, mm, n, x, fvec, fjac, iflag);
    // The window stays painted while the fit holds the program's one thread.
    if (iflag == 1) kit::Serve_Repaints();
  };
  // A large starting value keeps the first round from looking stalled: an ordinary chi2 differs
  // from it by far more than the tolerance.
  float previous = 1.0e8f;
  for (;;) {
    // The message is a fixed field of 256 blanks, refilled for each round so that no text of the
    // round before remains. Fit_And_Report later cuts it by position.
    message.assign(256, ' ');
    orvl::LM_DER(model, f.Fit_Observations.nobs, f.Fit_Control, f.Fit_Vector, f.Chi2, true, message);
    // Ends without a question on convergence or when another round no longer moves chi2. With a
    // tolerance of 1e-5, a chi2 of 3.2 followed by 3.200005 stops here, while 3.2 followed by 3.1
    // asks again.
    if (f.Fit_Control.converged || std::fabs(previous - f.Chi2) <= f.Fit_Control.tol) return;
    previous = f.Chi2;
    kit::Question_Message("Convergence not reached!. Do you want continue?");
    // After Yes the loop calls the driver again with the same vector, which is not reset in
    // between, so the new round goes on from where the last one stopped.
    if (kit::Dialog_Result() != static_cast<int32_t>(kit::Box_Answer::Yes)) return;
  }
}

/// The plot of the fitted range: limits, the difference curve under it and one row of
/// peak marks, every peak of the vector marked.
void Set_Fit_Plot(Zorvek_Type& z, const Run_Kind& kind, int32_t used) {
  Fit_Setup_Type& f = z.Fit;
  const orvl::LSQ_Observations_Type& o = f.Fit_Observations;
  float ymin = 0.0f, ymax = 0.0f;
  for (int32_t i = 0; i < o.nobs; ++i) {
    const float a = o.y_obs[static_cast<std::size_t>(i)], b = o.y_calc[static_cast<std::size_t>(i)];
    // The limits start from the first observation and not from 0, so a pattern lying between 1000
    // and 5000 is not squeezed by an empty range below it.
    if (i == 0) ymin = ymax = a;
    ymin = std::min({ymin, a, b});
    ymax = std::max({ymax, a, b});
  }
  // Everything below is a fraction of the span r. With values from 100 to 1100, r is 1000: the
  // plot runs from -200 to 1150, the base of the marks is at -40, and the space under the curves
  // holds the marks and the difference curve.
  const float r = ymax - ymin;
  Plot_Limits_Type& l = z.Limits;
  l.XminPlot = f.Fit_X_Init;
  l.XmaxPlot = f.Fit_X_Fin;
  l.YminPlot = l.YminPRF = ymin - 0.3f * r;
  l.YmaxPlot = ymax + 0.05f * r;
  l.YbaseRefl = ymin - 0.14f * r;
  l.HeightRefl = 0.14f * r;
  l.NphasePRF = 1;
  l.ReflMarkTop[0] = 0.09f * r;
  l.ReflMarkBottom[0] = 0.055f * r;
  Plot_State_Type& p = z.Plot;
  p.ShowYcalc = p.ShowYdiff = p.ShowRefl = true;
  // The constant-wavelength plot switches the background off; a time-of-flight fit leaves that
  // switch as the user had it.
  if (kind.model == Fit_Model_Kind::Constant_Wavelength) p.ShowBackg = false;
  z.Store.PRF_In_Main = true;
  z.Store.Main_PRF_Slot = 1;
  Profile_Info_Type& info = z.Store.Profiles_Info[0];
  info.n_phases = 1;
  info.n_reflections = used;
  const std::size_t n = static_cast<std::size_t>(used);
  // All five arrays get the same length, one entry for each used peak, replacing the marks of
  // whatever was loaded or fitted before.
  info.refl_phase.assign(n, 1);
  info.refl_code.assign(n, 0);
  info.refl_kindex.assign(n, 0);
  info.refl_position.assign(n, 0.0f);
  info.refl_label.assign(n, std::string());
  // First parameter of the first peak block: with 5 background points this is 15 for constant
  // wavelength and 12 for time of flight. The position leads each block, so stepping by per_peak
  // goes from position to position.
  const int32_t first = f.Nbac + kind.globals + 1;
  for (int32_t j = 1; j <= used; ++j) {
    info.refl_label[static_cast<std::size_t>(j - 1)] = orvl::Fortran_Write("(a,i4)", "Peak #", j);
    info.refl_position[static_cast<std::size_t>(j - 1)] = Par(f.Fit_Vector, first + kind.per_peak * (j - 1));
  }
}

/// The calculated profile of slot 1: the fit inside the range, the observations outside.
void Set_Calculated_Profile(Zorvek_Type& z) {
  Fit_Setup_Type& f = z.Fit;
  orvl::Diffraction_Pattern_Type& p = z.Store.Profiles[0];
  const std::size_t npts = static_cast<std::size_t>(std::max(0, std::min<int32_t>(p.npts, static_cast<int32_t>(p.y.size()))));
  // The array is only made longer, never cut, so entries beyond the usable points survive.
  p.ycalc.resize(std::max(p.ycalc.size(), npts));
  std::size_t i = 0;
  for (std::size_t k = 0; k < npts; ++k) {
    const bool inside = k < p.x.size() && f.Fit_X_Init < p.x[k] && p.x[k] < f.Fit_X_Fin;
    // The index i moves on only at points inside the range, in step with the order in which
    // Fill_Observations collected them. Outside, the observed value is used, which makes the
    // difference zero there.
    p.ycalc[k] = inside && i < f.Fit_Observations.y_calc.size() ? f.Fit_Observations.y_calc[i++] : p.y[k];
  }
  p.has_ycalc = true;
}

/// The refined background back into the table and the range ends; the peak blocks back into
/// the used entries of the fit peak table.
void Copy_Back(Zorvek_Type& z, const Run_Kind& kind) {
  Fit_Setup_Type& f = z.Fit;
  const orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  // The heights go back into the table that the next dialog shows and the peak file is written
  // from. The first and last of them are also the heights at the two ends of the range.
  for (int32_t i = 1; i <= f.Nbac; ++i) Bgr_Y(z.Tables, i) = Par(v, kind.bgr_offset + i);
  f.Fit_Y_Init = Par(v, kind.bgr_offset + 1);
  f.Fit_Y_Fin = Par(v, kind.bgr_offset + f.Nbac);
  f.Fit_Result_Ready = true;
  z.Plot.FitDone = true;
  int32_t at = f.Nbac + kind.globals + 1;
  for (int32_t j = 1; j <= std::clamp(f.Npeak, 0, Max_Peaks); ++j) {
    Fit_Peak_Type& p = Peak(f, j);
    // Unused peaks have no block in the vector, so they are skipped without moving `at`. If peaks
    // 1 and 3 of three are used, the second block belongs to peak 3. The use flags must therefore
    // be those the vector was filled with.
    if (p.use == 0) continue;
    p.position = Par(v, at);
    p.intensity = Par(v, at + 1);
    // After a fit this field holds a shift against the global width law, of the FWHM or of sigma,
    // and no longer the whole width a detection gives.
    p.width = Par(v, at + 2);
    if (kind.model == Fit_Model_Kind::Constant_Wavelength) {
      p.shift_eta = Par(v, at + 3);
    } else {
      // In time of flight aux1 and aux2 carry the shifts of alpha and beta, which moves the eta
      // shift to the sixth place of the block.
      p.aux1 = Par(v, at + 3);
      p.aux2 = Par(v, at + 4);
      p.shift_eta = Par(v, at + 5);
    }
    at += kind.per_peak;
  }
}

/// The curve of peak j (from 1) alone over the background of the fit, one value per
/// observation of the fitted range.
using Peak_Curve = std::function<void(int32_t j, std::vector<double>& y)>;

/// Individual curves of each used peak (at most 15) in slots 2.., on the background of the
/// fit, when they are asked for; then the observed/calculated file, written with them or
/// when the calculated pattern is to be saved.
/// Whether Individual_Peaks writes the observed/calculated file after a fit of `used` peaks.
bool Writes_Obs_Calc(const Fit_Setup_Type& f, int32_t used) { return (f.Plot_Peaks && used >= 1 && used <= 15) || f.Save_Calc; }

// Runs after Set_Calculated_Profile, because the file written at the end takes its calculated
// column from slot 1. The curve function hides the kind of fit: it fills one value for each
// observation, and this routine places the values in the pattern slots.
void Individual_Peaks(Zorvek_Type& z, int32_t used, const Peak_Curve& curve) {
  Fit_Setup_Type& f = z.Fit;
  Profile_Store_Type& s = z.Store;
  // The count falls back to the fitted pattern alone, so curves of an earlier fit are no longer
  // drawn when this one asks for none.
  s.N_Profiles = 1;
  if (f.Plot_Peaks && used <= 15) {
    // Slot 1 stays the fitted pattern and peak j goes to slot j + 1, so 15 peaks need 16 slots.
    s.N_Profiles = used + 1;
    const orvl::Diffraction_Pattern_Type& p1 = s.Profiles[0];
    const std::size_t nobs = static_cast<std::size_t>(std::max(f.Fit_Observations.nobs, 0));
    std::vector<double> y(nobs);
    for (int32_t j = 1; j <= used; ++j) {
      y.assign(nobs, 0.0);
      curve(j, y);
      orvl::Diffraction_Pattern_Type& pj = Slot_Pattern(s, j + 1);
      Clear_Profile_Pattern(pj);
      Copy_Profile_Pattern(p1, pj);
      Slot_Info(s, j + 1).file_name = orvl::Fortran_Write("(a,i2)", "Peak_number: ", j);
      std::size_t i = 0;
      for (std::size_t k = 0; k < pj.y.size() && k < pj.x.size(); ++k) {
        // The same strict range test as in Fill_Observations, so the y values meet their own
        // points. Points outside the range keep what the copy of slot 1 gave them.
        if (!(f.Fit_X_Init < pj.x[k] && pj.x[k] < f.Fit_X_Fin) || i >= nobs) continue;
        pj.y[k] = static_cast<float>(y[i++]);
      }
    }
  }
  // The runs put the same question before the fit when they ask leave to write the file. Testing
  // it differently here could write a file the user was not asked about.
  if (!Writes_Obs_Calc(f, used)) return;
  std::string why;
  if (!orvl::Replace_File(Obs_Calc_File, Obs_Calc_Lines(z), why)) {
    Error_Message("Unable to write " + std::string(Obs_Calc_File) + ": " + why);
    return;
  }
  const std::string line = " => Observed and calculated pattern saved in " + std::string(Obs_Calc_File);
  std::cout << line << std::endl;
  kit::Write_Scroll_Text(line);
}

/// Constant wavelength: the two lines of each peak by their fitted widths.
Peak_Curve CW_Peak_Curve(Zorvek_Type& z) {
  // The returned function holds z by reference and reads the state the fit left. It has to be used
  // while z lives and before the vector is laid out anew.
  return [&z](int32_t j, std::vector<double>& y) {
    Fit_Setup_Type& f = z.Fit;
    Fit_Model_Type& m = z.Fit_Model;
    const orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
    // Modes 1 and 3 have a second wavelength. In the other modes the second line is neither
    // computed nor added.
    const bool doublet = m.CW_Wave_Mode == 1 || m.CW_Wave_Mode == 3;
    const std::vector<float>& x = f.Fit_Observations.x;
    const int32_t nobs = f.Fit_Observations.nobs;
    std::vector<float> P1(x.size()), P2(x.size());
    const CW_Peak_Cache_Type& c = m.CW_Peak_Cache[static_cast<std::size_t>(j - 1)];
    // The position stands at Nbac + 10 + 4(j - 1): with 5 background points, peak 2 is at
    // parameter 19. Widths, eta and intensities of the two lines come from the model's peak cache,
    // which is indexed from 0.
    const float pos = Par(v, f.Nbac + 10 + 4 * (j - 1));
    orvl::Asym_Axial_Divergence_Alt(nobs, x, P1, pos, c.eta1, c.fwhm1, Par(v, 2), Par(v, 3));
    if (doublet) orvl::Asym_Axial_Divergence_Alt(nobs, x, P2, c.pos2, c.eta2, c.fwhm2, Par(v, 2), Par(v, 3));
    for (std::size_t i = 0; i < y.size() && i < x.size(); ++i) {
      // The profile is scaled by the intensity of its line and set on the background of that
      // observation, so the curve can be drawn over the pattern as it is.
      y[i] = static_cast<double>(c.int1) * P1[i] + m.CW_Point_Background[i];
      if (doublet) y[i] += static_cast<double>(c.int2) * P2[i];
    }
  };
}

/// Time of flight: the model of the fit with the intensities of the other peaks put to zero.
Peak_Curve TOF_Peak_Curve(Zorvek_Type& z) {
  return [&z](int32_t j, std::vector<double>& y) {
    Fit_Setup_Type& f = z.Fit;
    Fit_Model_Type& m = z.Fit_Model;
    // The intensities are put to zero in a copy, so the fitted vector stays intact for the
    // copy-back and the peak file. Background and global values remain in the copy, which is why
    // the curve stands on the background.
    orvl::LSQ_Parameter_Vector_Type alone = f.Fit_Vector;
    const int32_t peaks = TOF_Used_Peaks(alone, m.Nbac);
    for (int32_t k = 1; k <= peaks; ++k)
      if (k != j) Par(alone, m.TOF_First_Peak + 6 * (k - 1) + 1) = 0.0f;
    const std::vector<float>& x = f.Fit_Observations.x;
    for (std::size_t i = 0; i < y.size() && i < x.size(); ++i) {
      float yi = 0.0f;
      // The model counts observations from 1, hence the added 1. The result is single precision,
      // as in the fit, and is widened for the caller.
      TOF_Profile_Point(m, static_cast<int32_t>(i) + 1, x[i], yi, alone, false);
      y[i] = yi;
    }
    // The peak cache back to the fitted vector.
    TOF_Refresh_Cache(m, f.Fit_Vector, false);
  };
}

/// The steps both runs share, from the observations to the copy-back; `listing` is the
/// open .out unit, `final_listing` the listing of the Info Window, `after_report` writes what
/// follows a listing that reached its file (the resolution file). False when nothing was
/// fitted (the listing keeps its echo).
bool Fit_And_Report(Zorvek_Type& z, const Run_Kind& kind, int32_t& listing, int32_t& error,
                    const std::function<void()>& final_listing, const std::function<void()>& after_report) {
  Fit_Setup_Type& f = z.Fit;
  std::vector<float> weights;
  // The observations are filled before the driver runs and their weights are kept here until the
  // final report. When memory fails nothing is fitted, and `error` tells the caller's caller as
  // well.
  if (!Fill_Observations(z, weights)) {
    Error_Message(kind.allocation_message);
    error = 1;
    return false;
  }
  std::string message;
  Fit_Until_Accepted(z, kind, message);
  const std::string end = Line_End(z);
  // The driver's text is cut at fixed places: the first 26 characters, then the rest from position
  // 30. The size test keeps substr from throwing on a short message.
  const std::string head = message.substr(0, 26);
  const std::string tail = orvl::Trim_Text(message.size() > 30 ? message.substr(30) : std::string());
  const std::string chi2_line = orvl::Fortran_Write("(a,f15.5)", " => Final   Chi2:", f.Chi2);
  // Constant wavelength shows the driver's text whole and then the chi2 line; time of flight
  // breaks the text in two lines. The NaN test below searches this same text.
  const std::string box = kind.model == Fit_Model_Kind::Constant_Wavelength
                              ? orvl::Trim_Text(message) + end + chi2_line
                              : head + end + tail + end + chi2_line;
  kit::Info_Message(orvl::Message_Within(box, 256));
  // A fit that ran into NaN leaves nothing behind but its echo: the starting values, the
  // plot and the peak files stay as they were.
  if (box.find("NaN") != std::string::npos || std::isnan(f.Chi2)) {
    kit::Info_Message(
        "NaN has been detected, the initial parameters are surely wrong! Re-start with less peaks or new parameters "
        "....");
    return false;
  }
  std::cout << " => " << head << "\n => " << tail << "\n";
  // The parameters are listed before the chi2 line.
  final_listing();
  std::cout << chi2_line << std::endl;
  (void)orvl::Write_Record(listing, chi2_line);
  const orvl::LSQ_Observations_Type& o = f.Fit_Observations;
  // The report goes to the listing while its unit is still open; the close below decides whether
  // the files that depend on it may follow.
  orvl::Write_Marquardt_Final_Report(f.Chi2, 0.0f, o.nobs, o.x, o.y_obs, o.y_calc, weights, listing, f.Fit_Control,
                                     f.Fit_Vector);
  // A listing that could not be written (said by its close) is no ground for the files that
  // come of it: the fit is shown all the same.
  if (Close_Output(listing)) after_report();
  // Done whether or not the listing reached its file, since the plot and the observed/calculated
  // file both need the calculated profile of slot 1.
  Set_Calculated_Profile(z);
  return true;
}

/// The vector's count and free parameters, from the flags 1..np.
void Count_Free(Fit_Setup_Type& f, int32_t np) {
  // The count covers the whole layout: with 5 background points and 2 used peaks, np is 22 for
  // constant wavelength and 23 for time of flight. Parameters behind np may still hold values of
  // an earlier, larger fit and are not counted.
  f.Fit_Vector.count = np;
  f.Fit_Vector.numbered_codes = false;
  int32_t n = 0;
  // Codes are plain flags at this stage, so any that is not 0 is one free parameter. A caller that
  // wants to force a parameter fixed must clear its code before this count.
  for (int32_t k = 1; k <= np; ++k) n += f.Fit_Vector.code[static_cast<std::size_t>(k - 1)] != 0;
  f.Fit_Control.nfree_par = n;
}

// Puts back what an earlier run left in the control data. The tolerance is also the one
// Fit_Until_Accepted uses to decide that chi2 has stopped moving.
void Reset_Run(Fit_Setup_Type& f) {
  f.Chi2 = 0.0f;
  f.Fit_Control.converged = false;
  f.Fit_Control.corrmax = 70;
  f.Fit_Control.tol = 1.0e-5f;
}

/// The model's copy of the fit's background abscissae.
void Set_Model_Background(Zorvek_Type& z) {
  // Called after a run has set the first and last abscissa to the range ends, because the model
  // works on this copy and does not see later changes to the table.
  Fit_Model_Type& m = z.Fit_Model;
  m.Nbac = z.Fit.Nbac;
  m.Bgr_X.assign(static_cast<std::size_t>(std::max(m.Nbac, 0)), 0.0f);
  for (int32_t i = 1; i <= m.Nbac; ++i) m.Bgr_X[static_cast<std::size_t>(i - 1)] = Bgr_X(z.Tables, i);
  // The driver's progress lines reach the console and the Info Window through this function.
  m.Progress = Show_Fit_Progress;
}

/// Whether the peak table holds what a detection found (heights and whole widths) rather
/// than what a peak file or a fit gave (integrated intensities and width shifts).
bool Detected_Peaks(const Fit_Setup_Type& f) { return !f.Pik_Loaded && !f.Fit_Done; }

/// The starting values that the fit has not been given, from the profile: its wavelengths
/// and, for the profile file of a refinement, the wavelength ratio and the resolution of
/// the control file beside it.
void Take_Profile_Start(Zorvek_Type& z) {
  Fit_Setup_Type& f = z.Fit;
  const orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(z.Store, 1);
  const Profile_Info_Type& info = Slot_Info(z.Store, 1);
  // The negated comparison treats NaN like a missing wavelength. What the user or an earlier fit
  // has set above 0 is not replaced from the pattern.
  const bool no_wave = !(f.CW_Lambda1 > 0.0f);
  if (no_wave && pat.conv_const[0] > 0.0f) {
    f.CW_Lambda1 = pat.conv_const[0];
    // A pattern with one wavelength gets it twice, which the dialog reads as a single line, with
    // ratio 1. Two different ones, such as 1.5406 and 1.5444, start with ratio 0.5.
    f.CW_Lambda2 = pat.conv_const[1] > 0.0f ? pat.conv_const[1] : pat.conv_const[0];
    f.CW_Ka_Ratio = std::fabs(f.CW_Lambda2 - f.CW_Lambda1) < 1.0e-6f ? 1.0f : 0.5f;
  }
  // All six values at zero is taken to mean that none has been given. A single value that is not
  // zero keeps the whole row as it stands.
  const bool no_widths = std::all_of(f.Fit_Global_Values.begin(), f.Fit_Global_Values.end(),
                                     [](float x) { return x == 0.0f; });
  // The control file is looked for only beside a PRF profile, and only when it could supply
  // something: the ratio if the wavelength was missing, or the widths if they were missing and the
  // peaks come from a detection.
  if (orvl::Trim_Text(info.kind) != "PRF" || !(no_wave || (no_widths && Detected_Peaks(f)))) return;
  const std::string folder = orvl::Trim_Text(info.file_path);
  const std::string prf = folder.empty() ? orvl::Trim_Text(info.file_name)
                                         : (std::filesystem::path(folder) / orvl::Trim_Text(info.file_name)).string();
  const std::string pcr = Control_File_Of_Profile(prf);
  if (pcr.empty()) return;
  Refinement_Start_Type start;
  std::string why;
  if (!Read_Refinement_Start(pcr, start, why)) {
    Error_Message(why + ": the fit starts without its values");
    return;
  }
  // The ratio is accepted only when the control file's first wavelength agrees within 1e-4 with
  // the one taken from the pattern, so that it is not mixed with another radiation.
  if (no_wave && start.has_wave && std::fabs(start.lambda1 - f.CW_Lambda1) < 1.0e-4f) f.CW_Ka_Ratio = start.ratio;
  if (no_widths && Detected_Peaks(f) && start.has_widths) {
    // Index 3, the Z term, is left alone. Eta0 goes to index 4 and its slope to index 5, following
    // the order of the dialog's columns.
    f.Fit_Global_Values[0] = start.u, f.Fit_Global_Values[1] = start.v, f.Fit_Global_Values[2] = start.w;
    if (start.has_eta) f.Fit_Global_Values[4] = start.eta0, f.Fit_Global_Values[5] = start.eta_slope;
  }
}

/// The FWHM shift of a detected peak: its whole width less that of the starting width law
/// (U, V, W, Z) at its position.
float Detected_Width_Shift(const Fit_Setup_Type& f, const Fit_Peak_Type& p) {
  // The law is sqrt(U t^2 + V t + W) + Z / cos(theta) with t = tan(theta), where theta is half the
  // position in radians. With W = 0.04 and the others 0, a detected width of 0.25 gives a shift of
  // 0.25 - 0.2 = 0.05.
  const auto& g = f.Fit_Global_Values;
  const double theta = 0.5 * p.position * std::acos(-1.0) / 180.0, t = std::tan(theta);
  const double h2 = (g[0] * t + g[1]) * t + g[2];
  // A negative sum under the root counts as zero width instead of giving NaN. With all global
  // values at 0 the shift is the whole detected width.
  return static_cast<float>(p.width - (h2 > 0.0 ? std::sqrt(h2) : 0.0) - g[3] / std::cos(theta));
}

}  // namespace

std::vector<kit::Dialog_Resource> Fit_Dialog_Resources() { return {CW_Dialog(), TOF_Dialog()}; }

void Prepare_Fit_Background(Zorvek_Type& z) {
  Fit_Setup_Type& f = z.Fit;
  Peak_Tables_Type& t = z.Tables;
  // More than two points are taken as the user's own line: the range of the fit becomes that from
  // the first to the last point, and points beyond Max_Bgr_Points are cut off.
  if (t.N_Bgr_Points > 2) {
    f.Nbac = std::min(t.N_Bgr_Points, Max_Bgr_Points);
    f.Fit_X_Init = Bgr_X(t, 1), f.Fit_Y_Init = Bgr_Y(t, 1);
    f.Fit_X_Fin = Bgr_X(t, f.Nbac), f.Fit_Y_Fin = Bgr_Y(t, f.Nbac);
    return;
  }
  // Otherwise a line is built from the range ends and every second peak. With 5 peaks, v is 2 and
  // Nbac is 4: points 2 and 3 come from peaks 1 and 3, points 1 and 4 from the ends of the range.
  const int32_t npeaks = std::clamp(t.N_Peaks, 0, Max_Peaks);
  const int32_t v = npeaks / 2;
  f.Nbac = v + 2;
  Bgr_X(t, 1) = f.Fit_X_Init, Bgr_Y(t, 1) = f.Fit_Y_Init;
  for (int32_t i = 2, k = 1; i <= v + 1 && k <= npeaks; ++i, k += 2) {
    // The peak table holds three numbers for each peak; the first gives the abscissa and the third
    // the height of the background point.
    Bgr_X(t, i) = t.Peaks[static_cast<std::size_t>(3 * (k - 1))];
    Bgr_Y(t, i) = t.Peaks[static_cast<std::size_t>(3 * (k - 1) + 2)];
  }
  Bgr_X(t, v + 2) = f.Fit_X_Fin, Bgr_Y(t, v + 2) = f.Fit_Y_Fin;
  // With the count stored, a later call finds a built line of more than two points and takes it as
  // given, with whatever the dialog changed in it. A line of just two points is built again from
  // the range ends.
  t.N_Bgr_Points = f.Nbac;
}

// ---------------------------------------------------------------------------
// Constant wavelength
// ---------------------------------------------------------------------------

void Show_Fit_Progress(const std::string& line) {
  // The model calls this through its Progress member while the fit runs, so besides reporting the
  // line it also lets the window repaint.
  std::cout << line << std::endl;
  kit::Write_Scroll_Text(line);
  // The window the first line opens stands off the plot while the fit runs, not only after.
  Keep_Info_Window_Off_The_Plot();
  kit::Serve_Repaints();
}

void Fit_Parameters_Dialog_CW(Zorvek_Type& z, bool& cancelled) {
  // Stays true on every early return, whether by missing input, Cancel or a refused entry; the
  // last line alone clears it. A caller that sees false has a complete parameter vector.
  cancelled = true;
  if (!Fit_Inputs_Present(z)) return;
  Fit_Setup_Type& f = z.Fit;
  orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  // The integration tables are built once for the program, and the flag keeps later dialogs from
  // repeating the work.
  if (!orvl::GL_Tables_Set) orvl::Set_Gauss_Legendre_Tables();
  kit::Load_Dialog(Dialog_CW_Fit);
  kit::Put_Integer(CW_Cycles, f.Dialog_Cycles);
  // The choice of a resolution file is not remembered: each dialog opens with None, so a table is
  // added to only when it was asked for this time.
  kit::Put_Radio(CW_Radio_None);
  f.Irf_Output = f.Ipc_Output = false;
  // Has to come before the grid is filled, since it settles the number of points and, with a given
  // line, the range of the fit.
  Prepare_Fit_Background(z);
  Fill_Background_Grid(z, CW_Grid_Bgr, "F14.5");
  // Comes before the cells are filled, and above all before the peaks: the shift shown for a
  // detected peak is its width less the width law, so the law must have its starting values first.
  Take_Profile_Start(z);
  const float wave[3] = {f.CW_Lambda1, f.CW_Lambda2, f.CW_Ka_Ratio};
  for (int32_t c = 1; c <= 3; ++c) Put_Real_Cell(CW_Grid_Wave, c, 1, wave[c - 1], "F14.6");
  kit::Put_Cell_Check(CW_Grid_Wave, 4, 1, f.CW_Ka_Ratio_Code == 1);
  Put_Pairs(CW_Grid_Profile, f.Fit_Global_Values, f.Fit_Global_Codes, "F14.5");
  Put_Pairs(CW_Grid_Asym, f.CW_Asym, f.CW_Asym_Codes, "F14.5");
  kit::Set_Grid_Rows(CW_Grid_Peaks, std::max(f.Npeak, 5));
  for (int32_t j = 1; j <= f.Npeak; ++j) {
    const Fit_Peak_Type& p = Peak(f, j);
    const bool detected = Detected_Peaks(f);
    // A detected peak carries a height, and the fit needs an integrated intensity: height times
    // width times a fixed factor. A height of 1000 with a width of 0.2 gives about 321.29. Peaks
    // from a file or an earlier fit already hold intensities.
    const float intensity = detected ? p.intensity * 1.6064467f * p.width : p.intensity;
    kit::Put_Cell_Check(CW_Grid_Peaks, 1, j, p.use == 1);
    const float values[4] = {p.position, intensity, detected ? Detected_Width_Shift(f, p) : p.width, p.shift_eta};
    const char* formats[4] = {"F14.4", "F14.3", "F14.5", "F14.5"};
    for (int32_t q = 0; q < 4; ++q) {
      Put_Real_Cell(CW_Grid_Peaks, 2 + 2 * q, j, values[q], formats[q]);
      kit::Put_Cell_Check(CW_Grid_Peaks, 3 + 2 * q, j, p.codes[static_cast<std::size_t>(q)] == 1);
    }
  }
  Lock_Spare_Rows(CW_Grid_Peaks, f.Npeak, 9);
  // The buttons work on the open dialog. Most of them change cells alone, which count only once OK
  // is pressed; a loaded resolution file also goes straight into the fit setup and stays there
  // after Cancel.
  const auto on_button = [&](const kit::Message_Type& m) {
    if (m.Kind != kit::Message_Kind::Push_Button) return false;
    switch (m.Value) {
      case Fit_Load_Irf:
        if (Load_IRF(z, CW_Irf_Name, "Load an instrumental resolution file")) {
          const IRF_Data_Type& irf = z.IRF_Data;
          if (irf.has_wave == 1) {
            f.CW_Lambda1 = irf.wave[0], f.CW_Lambda2 = irf.wave[1], f.CW_Ka_Ratio = irf.wave[2];
            for (int32_t c = 1; c <= 3; ++c) Put_Real_Cell(CW_Grid_Wave, c, 1, irf.wave[static_cast<std::size_t>(c - 1)], "F14.6");
          }
          if (irf.has_asym == 1) {
            f.CW_Asym = irf.asym;
            Put_Pairs(CW_Grid_Asym, f.CW_Asym, f.CW_Asym_Codes, "F14.5");
          }
          if (irf.has_six == 1) {
            // The six numbers stand in the order U, V, W, X, Eta0, Z.
            const auto& six = irf.six[0];
            // The fourth and the last number change places on the way into the order of the
            // dialog. Only the first set of six is used.
            f.Fit_Global_Values = {six[0], six[1], six[2], six[5], six[4], six[3]};
            Put_Pairs(CW_Grid_Profile, f.Fit_Global_Values, f.Fit_Global_Codes, "F14.5");
          }
        }
        return false;
      case CW_Nullify_Shifts:
        for (int32_t j = 1; j <= f.Npeak; ++j) {
          Put_Real_Cell(CW_Grid_Peaks, 6, j, 0.0f, "F14.5");
          Put_Real_Cell(CW_Grid_Peaks, 8, j, 0.0f, "F14.5");
        }
        return false;
      case CW_Fix_Shifts:
        Set_Boxes(CW_Grid_Peaks, 7, f.Npeak, false);
        Set_Boxes(CW_Grid_Peaks, 9, f.Npeak, false);
        return false;
      case Fit_Vary_Bgr:
      // Both buttons of a pair share one case: the comparison is true for the Vary button, which
      // ticks the boxes, and false for the Fix button, which clears them.
      case Fit_Fix_Bgr: Set_Boxes(CW_Grid_Bgr, 3, f.Nbac, m.Value == Fit_Vary_Bgr); return false;
      case CW_Vary_Pos:
      case CW_Fix_Pos: Set_Boxes(CW_Grid_Peaks, 3, f.Npeak, m.Value == CW_Vary_Pos); return false;
      case CW_Vary_Fwhm:
      case CW_Fix_Fwhm: Set_Boxes(CW_Grid_Peaks, 7, f.Npeak, m.Value == CW_Vary_Fwhm); return false;
      case CW_Vary_Eta:
      case CW_Fix_Eta: Set_Boxes(CW_Grid_Peaks, 9, f.Npeak, m.Value == CW_Vary_Eta); return false;
      default: return false;
    }
  };
  if (kit::Show_Modal(Dialog_CW_Fit, on_button) != kit::Id_Ok) {
    kit::Unload_Dialog(Dialog_CW_Fit);
    return;
  }
  int32_t cycles = f.Dialog_Cycles;
  // A cycle count that cannot be read leaves the previous one in force.
  if (kit::Get_Integer(CW_Cycles, cycles)) f.Dialog_Cycles = cycles;
  f.Fit_Control.ncyc = f.Dialog_Cycles;
  const int32_t radio = kit::Get_Radio(CW_Radio_None);
  f.Irf_Output = radio == CW_Radio_Irf;
  f.Ipc_Output = radio == CW_Radio_Ipc;
  f.Plot_Peaks = kit::Get_Check(Fit_Plot_Peaks);
  f.Save_Calc = kit::Get_Check(Fit_Save_Calc);
  // The offset 9 puts point i at parameter 9 + i, right after the nine global parameters; it must
  // agree with CW_Run.bgr_offset.
  Read_Background_Grid(z, CW_Grid_Bgr, 9);
  // Returns nothing, so that a check can leave the function with `return refuse(...)`. `cancelled`
  // is still true then, and the dialog is unloaded.
  const auto refuse = [&](const char* text) {
    Error_Message(text);
    kit::Unload_Dialog(Dialog_CW_Fit);
  };
  // Read into locals so that a bad cell or a wavelength of 0 leaves the stored wavelengths
  // unchanged.
  float l1 = f.CW_Lambda1, l2 = f.CW_Lambda2, ratio = f.CW_Ka_Ratio;
  if (!Get_Real_Cell(CW_Grid_Wave, 1, 1, l1) || !Get_Real_Cell(CW_Grid_Wave, 2, 1, l2) ||
      !Get_Real_Cell(CW_Grid_Wave, 3, 1, ratio))
    return refuse(" Error in the wavelength fields!");
  // Every peak position of the fit stands on the wavelengths: none can be fitted without them.
  if (!(l1 > 0.0f) || !(l2 > 0.0f))
    return refuse(" The wavelengths Lambda1 and Lambda2 must be above 0 (give that of the pattern twice for one line)!");
  f.CW_Lambda1 = l1, f.CW_Lambda2 = l2, f.CW_Ka_Ratio = ratio;
  f.CW_Ka_Ratio_Code = Box(CW_Grid_Wave, 4, 1);
  Par(v, 1) = ratio;
  Code(v, 1) = static_cast<int16_t>(f.CW_Ka_Ratio_Code);
  // Wavelengths closer than 1e-6 are one line: mode 0 with ratio 1. Otherwise the mode is 1 and
  // the ratio is Lambda2 over Lambda1, for instance 1.5444 / 1.5406 = 1.00247.
  if (std::fabs(l1 - l2) < 1.0e-6f) {
    f.CW_Wave_Mode = 0;
    f.CW_Lambda_Ratio = 1.0f;
  } else {
    f.CW_Wave_Mode = 1;
    f.CW_Lambda_Ratio = l2 / l1;
  }
  std::array<float, 6> globals{};
  std::array<int32_t, 6> gcodes{};
  if (!Read_Pairs(CW_Grid_Profile, globals, gcodes)) return refuse(" Errors in the Profiles parameters!");
  f.Fit_Global_Values = globals, f.Fit_Global_Codes = gcodes;
  for (int32_t k = 0; k < 6; ++k) {
    // Parameters 4 to 9, behind the wavelength ratio and the two asymmetry values. The dialog
    // order is kept, so U is parameter 4 and X is parameter 9.
    Par(v, 4 + k) = globals[static_cast<std::size_t>(k)];
    Code(v, 4 + k) = static_cast<int16_t>(gcodes[static_cast<std::size_t>(k)]);
  }
  std::array<float, 2> asym{};
  std::array<int32_t, 2> acodes{};
  if (!Read_Pairs(CW_Grid_Asym, asym, acodes)) return refuse(" Errors in the Asymmetry parameters!");
  f.CW_Asym = asym, f.CW_Asym_Codes = acodes;
  for (int32_t k = 0; k < 2; ++k) {
    Par(v, 2 + k) = asym[static_cast<std::size_t>(k)];
    Code(v, 2 + k) = static_cast<int16_t>(acodes[static_cast<std::size_t>(k)]);
  }
  for (int32_t j = 1; j <= f.Npeak; ++j) {
    Fit_Peak_Type& p = Peak(f, j);
    float values[4] = {p.position, p.intensity, p.width, p.shift_eta};
    bool ok = true;
    // A row is taken whole or not at all: the values go to the peak only when all four cells were
    // read.
    for (int32_t q = 0; q < 4 && ok; ++q) ok = Get_Real_Cell(CW_Grid_Peaks, 2 + 2 * q, j, values[q]);
    if (!ok) {
      Error_Message(orvl::Fortran_Write("(a,i4,a)", " Error in the Peak parameters on line: ", j, "!"));
      // A bad row costs only its own peak. It is taken out of the fit and its codes are cleared,
      // while the other rows are read as usual.
      p.use = 0;
      for (int32_t q = 0; q < 4; ++q) p.codes[static_cast<std::size_t>(q)] = 0;
      continue;
    }
    p.position = values[0], p.intensity = values[1], p.width = values[2], p.shift_eta = values[3];
    p.use = Box(CW_Grid_Peaks, 1, j);
    for (int32_t q = 0; q < 4; ++q) p.codes[static_cast<std::size_t>(q)] = Box(CW_Grid_Peaks, 3 + 2 * q, j);
  }
  int32_t at = f.Nbac + 10, used = 0;
  // The used peaks are packed without gaps from parameter Nbac + 10. The loop ends when a whole
  // block of four would no longer fit in the vector.
  for (int32_t j = 1; j <= f.Npeak && at + 3 <= orvl::LSQ_Capacity; ++j) {
    const Fit_Peak_Type& p = Peak(f, j);
    if (p.use == 0) continue;
    const float values[4] = {p.position, p.intensity, p.width, p.shift_eta};
    for (int32_t q = 0; q < 4; ++q) {
      Par(v, at + q) = values[q];
      Code(v, at + q) = static_cast<int16_t>(p.codes[static_cast<std::size_t>(q)]);
    }
    at += 4;
    ++used;
  }
  v.numbered_codes = false;
  Set_CW_Parameter_Names(v, f.Nbac, used);
  kit::Unload_Dialog(Dialog_CW_Fit);
  cancelled = false;
}

void Run_CW_Profile_Fit(Zorvek_Type& z, const std::string& file_name, int32_t& error) {
  error = 0;
  Fit_Setup_Type& f = z.Fit;
  Fit_Model_Type& m = z.Fit_Model;
  orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  Reset_Run(f);
  const int32_t used = Count_Used(f);
  // The outer background points are moved onto the ends of the range, so that the background line
  // spans the observations even if the first or last abscissa was edited in the dialog.
  Bgr_X(z.Tables, 1) = f.Fit_X_Init;
  Bgr_X(z.Tables, f.Nbac) = f.Fit_X_Fin;
  const std::string base = Fit_Base_Name(file_name);
  std::string unused;
  // The name is worked out before the fit so that the questions about existing files come now and
  // not after a long refinement.
  const std::string peak_file = CW_Peak_File_Name(f, z.Tables, file_name, unused);
  if (Fit_Files_Refused(z, {base + "_pf.irf", base + "_pf.out", Obs_Calc_File, peak_file}) ||
      !May_Write_Fit_Files(z, {{base + "_pf.out", "fit listing"},
                               {Writes_Obs_Calc(f, used) ? Obs_Calc_File : "", "observed and calculated pattern"},
                               {peak_file, "peak file"}})) {
    error = 1;
    return;
  }
  // Nine global parameters, the background heights and four for each used peak: with 5 points and
  // 2 peaks, 5 + 8 + 9 = 22.
  const int32_t np = f.Nbac + 4 * used + 9;
  if (f.CW_Wave_Mode == 0 || f.CW_Wave_Mode == 2) {
    // Without a second line the ratio has no effect on the curve. It is put to 0 and fixed before
    // the free parameters are counted, because a free parameter without influence would make the
    // least-squares matrix singular.
    Par(v, 1) = 0.0f;
    Code(v, 1) = 0;
  }
  Count_Free(f, np);
  // Asymmetry counts as on when S_L and D_L together reach 1e-5, and D_L below that limit is
  // treated as exactly 0. S_L = 0.02 with D_L = 0 gives both flags true.
  m.Asym_On = Par(v, 2) + Par(v, 3) >= 1.0e-5f;
  m.Asym_DL_Off = Par(v, 3) <= 1.0e-5f;
  if (m.Asym_DL_Off) Par(v, 3) = 0.0f;
  m.CW_Wave_Mode = f.CW_Wave_Mode;
  m.CW_Lambda_Ratio = f.CW_Lambda_Ratio;
  Set_Model_Background(z);
  int32_t listing = Open_Output(base + "_pf.out", false);
  if (listing < 0) {
    error = 1;
    return;
  }
  // The echo of the input is written before the fit starts, so a fit that fails still leaves a
  // listing of what it was given.
  Write_Lines(listing, CW_Out_Header(z, used));
  // The resolution file takes the rows of a fit whose listing was written: begun (its heading,
  // when it is new) with its rows, never before, so that no heading without rows takes its name.
  const auto irf_rows = [&] {
    if (!f.Irf_Output) return;
    const std::string irf_name = base + "_pf.irf";
    std::error_code ec;
    // Asked before the file is opened, since opening creates it. An existing table gets rows
    // appended; a new one gets its heading first.
    const bool exists = std::filesystem::exists(irf_name, ec);
    int32_t irf = Open_Output(irf_name, exists);
    if (irf < 0) return;
    if (!exists) Write_Lines(irf, IRF_Table_Header(used));
    // The rows stop at the size of the model's peak cache, where the widths and eta of the first
    // line are kept. The position comes from the fitted vector.
    for (int32_t j = 1; j <= std::min(used, Max_Fit_Model_Peaks); ++j) {
      const CW_Peak_Cache_Type& c = m.CW_Peak_Cache[static_cast<std::size_t>(j - 1)];
      (void)orvl::Write_Record(irf, IRF_Table_Row(Par(v, f.Nbac + 10 + 4 * (j - 1)), c.fwhm1, c.eta1, Par(v, 2),
                                                  Par(v, 3)));
    }
    Close_Output(irf);
  };
  const bool fitted = Fit_And_Report(z, CW_Run, listing, error, [&] { Show_CW_Final_Parameters(z); }, irf_rows);
  // Nothing is left to do when the listing was closed inside; the call matters for the fits that
  // ended early, whose listing is still open here.
  Close_Output(listing);
  if (!fitted) return;
  // The order counts: this sets the limits, and Individual_Peaks then sets the number of profiles,
  // both of which the plot call takes.
  Set_Fit_Plot(z, CW_Run, used);
  Individual_Peaks(z, used, CW_Peak_Curve(z));
  plot_graph2d(z, z.Store.N_Profiles, f.Fit_X_Init, f.Fit_X_Fin, z.Limits.YminPlot, z.Limits.YmaxPlot);
  // The refined ratio, asymmetry and profile values return to the setup by the same numbering that
  // filled the vector. They become the starting values of the next dialog.
  f.CW_Ka_Ratio = Par(v, 1);
  f.CW_Asym = {Par(v, 2), Par(v, 3)};
  for (int32_t k = 0; k < 6; ++k) f.Fit_Global_Values[static_cast<std::size_t>(k)] = Par(v, 4 + k);
  // Comes before the peak file, which is written from the setup and the tables and would otherwise
  // hold the starting values.
  Copy_Back(z, CW_Run);
  std::string written, message;
  if (!Write_CW_Peak_File(f, z.Tables, file_name, z.Store.Profiles[0].title, f.Chi2, written, message))
    Error_Message(message);
}

// ---------------------------------------------------------------------------
// Time of flight
// ---------------------------------------------------------------------------

void Fit_Parameters_Dialog_TOF(Zorvek_Type& z, bool& cancelled) {
  // As in the constant-wavelength dialog, this stays true on each early return and is cleared at
  // the very end.
  cancelled = true;
  if (!Fit_Inputs_Present(z)) return;
  Fit_Setup_Type& f = z.Fit;
  orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  kit::Load_Dialog(Dialog_TOF_Fit);
  kit::Put_Integer(TOF_Cycles, f.Dialog_Cycles);
  kit::Put_Real(TOF_D2TOF, f.D2TOF_Coeff, "F14.3");
  Prepare_Fit_Background(z);
  // Done once for a newly found set of peaks; the flag is cleared below, so values the user has
  // edited are not estimated again the next time.
  if (f.New_Fit_Peaks) {
    f.D2TOF_Coeff = 5000.0f;
    double widths = 0.0;
    for (int32_t j = 1; j <= f.Npeak; ++j) widths += Peak(f, j).width;
    // 2.35482 is the ratio of FWHM to sigma of a Gaussian. With a range of 10000 the scale is
    // 10000 / 23548.2 = 0.42466, and a mean width of 20 gives Sig_1 = 0.18034 * 20 = 3.61. An
    // empty range gives 0 instead of a division by zero.
    const double range = 2.35482 * (static_cast<double>(f.Fit_X_Fin) - f.Fit_X_Init);
    const double scale = range != 0.0 ? 10000.0 / range : 0.0;
    f.Fit_Global_Values[3] = static_cast<float>(scale * scale * widths / f.Npeak);
    f.Fit_Global_Codes[3] = 1;
    for (Fit_Peak_Type& p : f.Fit_Peaks) {
      // The detected widths now live in Sig_1. From here on the field means a shift of sigma, so
      // it starts at 0 and fixed; left in place, the width would be counted twice.
      p.width = 0.0f;
      p.codes[2] = 0;
    }
    f.New_Fit_Peaks = false;
  }
  // All background heights are offered as free each time the dialog opens, whatever was chosen in
  // the last one.
  f.Bgr_Codes.fill(1);
  // Alpha and Beta must not start at zero; values under 1e-4, negative ones included, are replaced
  // by 0.7 and 0.3.
  if (f.Fit_Global_Values[0] < 1.0e-4f) f.Fit_Global_Values[0] = 0.7f;
  if (f.Fit_Global_Values[1] < 1.0e-4f) f.Fit_Global_Values[1] = 0.3f;
  Fill_Background_Grid(z, TOF_Grid_Bgr, "F14.4");
  Put_Pairs(TOF_Grid_Global, f.Fit_Global_Values, f.Fit_Global_Codes, "F14.5");
  kit::Set_Grid_Rows(TOF_Grid_Peaks, std::max(f.Npeak, 5));
  for (int32_t j = 1; j <= f.Npeak; ++j) {
    const Fit_Peak_Type& p = Peak(f, j);
    kit::Put_Cell_Check(TOF_Grid_Peaks, 1, j, p.use == 1);
    // The order is that of the columns and of the six parameters of a block. Value q is in column
    // 2 + 2q and its box in column 3 + 2q.
    const float values[6] = {p.position, p.intensity, p.width, p.aux1, p.aux2, p.shift_eta};
    for (int32_t q = 0; q < 6; ++q) {
      Put_Real_Cell(TOF_Grid_Peaks, 2 + 2 * q, j, values[q], q == 1 ? "F16.3" : "F14.5");
      kit::Put_Cell_Check(TOF_Grid_Peaks, 3 + 2 * q, j, p.codes[static_cast<std::size_t>(q)] == 1);
    }
  }
  Lock_Spare_Rows(TOF_Grid_Peaks, f.Npeak, 13);
  const auto on_button = [&](const kit::Message_Type& m) {
    if (m.Kind != kit::Message_Kind::Push_Button) return false;
    switch (m.Value) {
      case Fit_Load_Irf:
        if (Load_IRF(z, TOF_Irf_Name, "Zorvek: TOF Fitting Procedure")) {
          const IRF_Data_Type& irf = z.IRF_Data;
          auto& g = f.Fit_Global_Values;
          if (irf.has_d2tof == 1) {
            f.D2TOF_Coeff = irf.d2tof[0];
            kit::Put_Real(TOF_D2TOF, f.D2TOF_Coeff, "F14.3");
          }
          // The global row runs Sig_2, Sig_1, Sig_0 from index 2 on, in the order in which the
          // three numbers are taken from the file.
          if (irf.has_sigma == 1) g[2] = irf.sigma[0], g[3] = irf.sigma[1], g[4] = irf.sigma[2];
          if (irf.has_alfbe == 1) g[0] = irf.alfbe[2], g[1] = irf.alfbe[1];
          // When a file has both groups, this one is applied last and its Alpha and Beta stand.
          if (irf.has_alfbt == 1) g[0] = irf.alfbt[2], g[1] = irf.alfbt[1];
          Put_Pairs(TOF_Grid_Global, g, f.Fit_Global_Codes, "F14.5");
        }
        return false;
      case Fit_Vary_Bgr:
      case Fit_Fix_Bgr: Set_Boxes(TOF_Grid_Bgr, 3, f.Nbac, m.Value == Fit_Vary_Bgr); return false;
      case TOF_Vary_Pos:
      case TOF_Fix_Pos: Set_Boxes(TOF_Grid_Peaks, 3, f.Npeak, m.Value == TOF_Vary_Pos); return false;
      case TOF_Vary_Sigma:
      case TOF_Fix_Sigma: Set_Boxes(TOF_Grid_Peaks, 7, f.Npeak, m.Value == TOF_Vary_Sigma); return false;
      case TOF_Fix_Shifts:
        for (int32_t c : {7, 9, 11, 13}) Set_Boxes(TOF_Grid_Peaks, c, f.Npeak, false);
        return false;
      case TOF_Nullify_Shifts:
        for (int32_t j = 1; j <= f.Npeak; ++j)
          for (int32_t c : {6, 8, 10, 12}) Put_Real_Cell(TOF_Grid_Peaks, c, j, 0.0f, "F14.5");
        return false;
      case TOF_Fix_All:
        Set_Boxes(TOF_Grid_Bgr, 3, f.Nbac, false);
        for (int32_t c : {3, 5, 7, 9, 11, 13}) Set_Boxes(TOF_Grid_Peaks, c, f.Npeak, false);
        return false;
      default: return false;
    }
  };
  // An unreadable global row keeps the dialog open for correction.
  for (;;) {
    if (kit::Show_Modal(Dialog_TOF_Fit, on_button) != kit::Id_Ok) {
      // Leaves with `cancelled` still true. Changes made while the dialog was being prepared, such
      // as the estimated Sig_1, remain in the setup.
      kit::Unload_Dialog(Dialog_TOF_Fit);
      return;
    }
    int32_t cycles = f.Dialog_Cycles;
    if (kit::Get_Integer(TOF_Cycles, cycles)) f.Dialog_Cycles = cycles;
    f.Fit_Control.ncyc = f.Dialog_Cycles;
    float coeff = f.D2TOF_Coeff;
    if (kit::Get_Real(TOF_D2TOF, coeff)) f.D2TOF_Coeff = coeff;
    // A coefficient below 10, or NaN, is taken as missing and replaced by 6000.
    if (!(f.D2TOF_Coeff >= 10.0f)) f.D2TOF_Coeff = 6000.0f;
    f.Plot_Peaks = kit::Get_Check(Fit_Plot_Peaks);
    f.Save_Calc = kit::Get_Check(Fit_Save_Calc);
    // The offset 6 must agree with TOF_Run.bgr_offset: point i becomes parameter 6 + i. When the
    // dialog is shown again for correction, the rows are simply read once more.
    Read_Background_Grid(z, TOF_Grid_Bgr, 6);
    // Copies are read into, so a row that fails halfway leaves the stored values whole for the
    // next pass.
    std::array<float, 6> globals = f.Fit_Global_Values;
    std::array<int32_t, 6> gcodes = f.Fit_Global_Codes;
    if (Read_Pairs(TOF_Grid_Global, globals, gcodes)) {
      f.Fit_Global_Values = globals, f.Fit_Global_Codes = gcodes;
      break;
    }
    Error_Message("Profiles values were undefined! Please check it!");
  }
  // The values go to parameters 1 to 6 only after the loop has accepted the row.
  for (int32_t k = 0; k < 6; ++k) {
    Par(v, 1 + k) = f.Fit_Global_Values[static_cast<std::size_t>(k)];
    Code(v, 1 + k) = static_cast<int16_t>(f.Fit_Global_Codes[static_cast<std::size_t>(k)]);
  }
  for (int32_t j = 1; j <= f.Npeak; ++j) {
    Fit_Peak_Type& p = Peak(f, j);
    float values[6] = {p.position, p.intensity, p.width, p.aux1, p.aux2, p.shift_eta};
    bool ok = true;
    for (int32_t q = 0; q < 6 && ok; ++q) ok = Get_Real_Cell(TOF_Grid_Peaks, 2 + 2 * q, j, values[q]);
    if (!ok) {
      Error_Message(orvl::Fortran_Write("(a,i4,a)", " Error in the Peak parameters on line: ", j, "!"));
      // The peak is left out of the fit, and the rest of the grid is still read.
      p.use = 0;
      p.codes.fill(0);
      continue;
    }
    p.position = values[0], p.intensity = values[1], p.width = values[2];
    p.aux1 = values[3], p.aux2 = values[4], p.shift_eta = values[5];
    p.use = Box(TOF_Grid_Peaks, 1, j);
    for (int32_t q = 0; q < 6; ++q) p.codes[static_cast<std::size_t>(q)] = Box(TOF_Grid_Peaks, 3 + 2 * q, j);
  }
  int32_t at = f.Nbac + 7, used = 0;
  // Used peaks are packed from parameter Nbac + 7 in blocks of six. The loop stops when a whole
  // block would pass the end of the vector.
  for (int32_t j = 1; j <= f.Npeak && at + 5 <= orvl::LSQ_Capacity; ++j) {
    const Fit_Peak_Type& p = Peak(f, j);
    if (p.use == 0) continue;
    const float values[6] = {p.position, p.intensity, p.width, p.aux1, p.aux2, p.shift_eta};
    for (int32_t q = 0; q < 6; ++q) {
      Par(v, at + q) = values[q];
      Code(v, at + q) = static_cast<int16_t>(p.codes[static_cast<std::size_t>(q)]);
    }
    at += 6;
    ++used;
  }
  v.numbered_codes = false;
  Set_TOF_Parameter_Names(v, f.Nbac, used);
  kit::Unload_Dialog(Dialog_TOF_Fit);
  cancelled = false;
}

void Run_TOF_Profile_Fit(Zorvek_Type& z, const std::string& file_name, int32_t& error) {
  error = 0;
  Fit_Setup_Type& f = z.Fit;
  Fit_Model_Type& m = z.Fit_Model;
  Reset_Run(f);
  const int32_t used = Count_Used(f);
  // The outer background points take the range ends before Set_Model_Background copies the
  // abscissae for the model.
  Bgr_X(z.Tables, 1) = f.Fit_X_Init;
  Bgr_X(z.Tables, f.Nbac) = f.Fit_X_Fin;
  const std::string base = Fit_Base_Name(file_name);
  // The peak file of the run takes a name no file has yet.
  if (Fit_Files_Refused(z, {base + "_pf.out", Obs_Calc_File}) ||
      !May_Write_Fit_Files(z, {{base + "_pf.out", "fit listing"},
                               {Writes_Obs_Calc(f, used) ? Obs_Calc_File : "", "observed and calculated pattern"}})) {
    error = 1;
    return;
  }
  // Opened only after the checks above have passed, because opening it replaces an earlier
  // listing.
  int32_t listing = Open_Output(base + "_pf.out", false);
  if (listing < 0) {
    error = 1;
    return;
  }
  // With 5 background points and 2 used peaks this is 6 + 5 + 12 = 23 parameters.
  Count_Free(f, 6 + f.Nbac + 6 * used);
  Write_Lines(listing, TOF_Out_Header(z, used));
  m.D2TOF_Coeff = f.D2TOF_Coeff;
  Set_Model_Background(z);
  // No resolution table belongs to this kind of fit, so the step after the report is empty.
  const bool fitted = Fit_And_Report(z, TOF_Run, listing, error, [&] { Show_TOF_Final_Parameters(z); }, [] {});
  Close_Output(listing);
  if (!fitted) return;
  // From here the steps follow the constant-wavelength run: limits, single curves, plot,
  // copy-back, and last the peak file with the refined values.
  Set_Fit_Plot(z, TOF_Run, used);
  Individual_Peaks(z, used, TOF_Peak_Curve(z));
  plot_graph2d(z, z.Store.N_Profiles, f.Fit_X_Init, f.Fit_X_Fin, z.Limits.YminPlot, z.Limits.YmaxPlot);
  // Parameters 1 to 6 return to the global row in the order the dialog put them in.
  for (int32_t k = 0; k < 6; ++k) f.Fit_Global_Values[static_cast<std::size_t>(k)] = Par(f.Fit_Vector, 1 + k);
  Copy_Back(z, TOF_Run);
  std::string written, message;
  if (!Write_TOF_Peak_File(f, z.Tables, file_name, z.Store.Profiles[0].title, f.Chi2, written, message))
    Error_Message(message);
}

}  // namespace zv
