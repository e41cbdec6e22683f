// detector_dialog.cpp
// The numor dialog of the detector mode: the instrument, the data directory and its
// listing, the search of a numor, the reading of a range of numors, the typed UB matrix,
// stepping through numors and frames, the viewing axis and the projection.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/instrument/diffractometer_geometry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

namespace fs = std::filesystem;

// Enable_Numor_Fields switches these controls as one group: off when the range to read is edited,
// on after a reading without error. Later code switches them in pairs: 2023 and 2017 go off at the
// first numor, 2019 and 2021 at the last, 2022 and 2016 at the first frame, 2018 and 2020 at the
// last.
constexpr std::array<int32_t, 18> Numor_Info_Fields{2023, 2017, 2019, 2021, 1585, 2022, 2016, 2018, 2020,
                                                    2024, 1586, 1587, 1588, 1641, 1589, 1596, 1591, 1590};

// Rows are picked by position: combo item n, counted from 1, is row n - 1, so the rows must keep
// the order of the combo. Name becomes d.Instrument, from which the reader and the geometry are
// chosen. A row with Detector false ends the selection before any directory is listed.
struct Instrument_Row {
  const char* Item;
  const char* Name;
  int32_t NX, NY;
  bool Detector;
};
// The instruments of combo 1577, in its order.
constexpr std::array<Instrument_Row, 8> Instruments{{{"*** Select Instrument ***", "", 0, 0, false},
                                                     {"Cadro", "Cadro", 3200, 128, true},
                                                     {"Fenlo", "Fenlo", 32, 32, true},
                                                     {"Fenlonew", "Fenlo", 128, 128, true},
                                                     {"Gavro", "Gavro", 32, 32, true},
                                                     {"Istrel", "Istrel", 640, 256, true},
                                                     {"Vorsk", "Vorsk", 0, 0, false},
                                                     {"2D_MATRIX", "2DMatrix", 0, 0, false}}};

// Names holds the accepted spellings, because Show_Numor_Info compares them exactly, case
// included. The numbers are handed to Set_PSD_Geometry in the order in which they stand here.
struct Geometry_Row {
  std::vector<const char*> Names;
  float Distance, Size1, Size2;
  int32_t Pixels1, Pixels2, Kind;
};

// The rows are built at the first call and live until the program ends, so the returned reference
// stays valid.
const std::vector<Geometry_Row>& Geometries() {
  static const std::vector<Geometry_Row> rows{
      {{"fenlo", "Fenlo", "gavro", "Gavro"}, 488.0f, 2.0f, 2.0f, 32, 32, 2},
      {{"fenlonew", "FENLONEW", "Fenlonew"}, 488.0f, 1.0f, 1.0f, 128, 128, 2},
      {{"istrel", "Istrel"}, 760.0f, 2.5f, 1.56f, 640, 256, 3}};
  return rows;
}

// No dialog is passed, so Dialog_Det2D must be the selected dialog when this is called.
void Enable(std::initializer_list<int32_t> fields, bool on) {
  for (int32_t f : fields) kit::Set_Field_State(f, on ? kit::Field_State::Enabled : kit::Field_State::Disabled);
}

// CurNumor counts from 1 and 0 stands for no numor, hence the null result. The pointer leads into
// d.Numors and must not be kept across a new reading, which allocates and resizes that list.
const orvl::SXTAL_Numor_Type* Shown_Numor(const Det2D_State_Type& d) {
  if (d.CurNumor < 1 || static_cast<std::size_t>(d.CurNumor) > d.Numors.size()) return nullptr;
  return &d.Numors[static_cast<std::size_t>(d.CurNumor - 1)];
}

// Starts from the numor's fixed angles and replaces those that the scan moves by the values of the
// current frame. The array is printed backwards, so a q-scan, which fills it with entries 6, 5, 4,
// 3 of the step row, shows them as 3, 4, 5, 6. An entry the row does not have is shown as 0.
std::string Angle_Line(const Det2D_State_Type& d, const orvl::SXTAL_Numor_Type& n) {
  std::array<float, 4> a{n.Angles[0], n.Angles[1], n.Angles[2], n.Angles[3]};
  const std::string scan = orvl::Trim_Text(n.Scan_Type);
  // A frame number of 0 or less is read as frame 1, so the subtraction cannot wrap round in the
  // unsigned index.
  const std::size_t f = static_cast<std::size_t>(std::max(d.CurFrame, 1) - 1);
  const std::vector<float>* row = f < n.Step_Params.size() ? &n.Step_Params[f] : nullptr;
  const auto value = [&](std::size_t k) { return row && row->size() > k ? (*row)[k] : 0.0f; };
  if (scan == "omega") a[2] = value(3);
  else if (scan == "phi") a[0] = value(3);
  else if (scan == "q-scan") a = {value(6), value(5), value(4), value(3)};
  return orvl::Fortran_Write("(4f12.4)", a[3], a[2], a[1], a[0]);
}

void Close_Side_Windows(Det2D_State_Type& d) {
  Close_Det2D_Cut_Window(d);
  Close_Det2D_Surface_Window(d);
}

// Green after a reading without error, red as soon as either end of the range is edited.
void Set_Indicator(bool green) {
  kit::Set_Field_Colour(Det2D_Indicator, -1, green ? 0x00FF00 : 0xFF0000);
}

// L is tested before K, and H is what remains. Plane_Of and Build_Reciprocal_Image test in the
// same order, which keeps the frame count equal to the number of slices the image can show.
int32_t Frames_Along_View(const Det2D_State_Type& d) { return d.ViewL ? d.NL : (d.ViewK ? d.NK : d.NH); }

// Sets all three flags each time so that just one is true. The axis legends test ViewH while the
// image tests ViewL and ViewK, and they agree only under this rule. With any other radio value the
// former axis stays.
void Read_View_Radio(Det2D_State_Type& d) {
  switch (kit::Get_Radio(Det2D_View_H)) {
    case 1: d.ViewH = true, d.ViewK = false, d.ViewL = false; break;
    case 2: d.ViewH = false, d.ViewK = true, d.ViewL = false; break;
    case 3: d.ViewH = false, d.ViewK = false, d.ViewL = true; break;
    default: break;
  }
}

// ---- Buttons of the reading half ----

void Choose_Directory(Zorvek_Type& z) {
  const std::optional<std::string> dir = kit::Ask_Folder("Select Data Directory", kit::Get_Text(Det2D_Dir_Text));
  // A cancelled choice leaves the directory, the listing and the fields as they were.
  if (!dir) return;
  orvl::Set_Instrm_Directory(*dir);
  if (orvl::Instrument_Error()) Error_Message(orvl::Instrument_Error_Text());
  kit::Select_Dialog(Dialog_Det2D);
  kit::Put_Text(Det2D_Dir_Text, orvl::Trim_Text(orvl::Instrm_Directory));
  List_Data_Directory(z, false);
}

// Looks for the file of one numor and, when it is found, makes its folder the data directory and
// its number both ends of the range to read. Nothing is read yet; that waits for the read button.
void Search_Numor(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  int32_t numor = 0;
  kit::Get_Integer(Det2D_Search_Numor, numor);
  const int32_t year_item = kit::Get_Option(Det2D_Year), cycle_item = kit::Get_Option(Det2D_Cycle);
  std::optional<int32_t> year, cycle;
  // Item 1 of the year list means no year, just as an item outside 1 to 7 means no cycle below.
  if (year_item > 1 && static_cast<std::size_t>(year_item) <= d.Years.size()) {
    const std::string& t = d.Years[static_cast<std::size_t>(year_item - 1)];
    // Only the third and fourth characters are used, so "2014" gives 14. The entries must carry
    // digits there, since std::stoi throws otherwise.
    year = std::stoi(t.substr(2, 2));
  }
  if (cycle_item >= 1 && cycle_item <= 7) cycle = cycle_item;
  // The two narrow the search only together: both given or neither. A year without a cycle, or the
  // reverse, is turned back before the search starts.
  if (year.has_value() != cycle.has_value() || (year && *year <= 0)) {
    Info_Message("Please, Select a Year and the Reactor cycle on the respective list!!");
    return;
  }
  orvl::Init_Instrm_Data_Directories();
  std::string path;
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  orvl::Locate_Numor_File(numor, orvl::Trim_Text(d.Instrument), path, year, cycle);
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  kit::Select_Dialog(Dialog_Det2D);
  // An empty path is the sign that the numor was not found. Year item 1 and cycle item 8 then put
  // both lists back to no choice, so the next search is not narrowed.
  if (orvl::Trim_Text(path).empty()) {
    Error_Message("Given Numor not found! Please check it!");
    kit::Put_Integer(Det2D_Search_Numor, 1);
    kit::Put_Option(Det2D_Year, 1);
    kit::Put_Option(Det2D_Cycle, 8);
    return;
  }
  const std::string p = orvl::Trim_Text(path);
  const std::size_t cut = p.find_last_of("/\\");
  // The separator stays at the end, so "/data/141/012345" gives "/data/141/". Read_Numors joins
  // directory and file name with nothing between them.
  orvl::Set_Instrm_Directory(cut == std::string::npos ? std::string() : p.substr(0, cut + 1));
  kit::Put_Text(Det2D_Dir_Text, orvl::Trim_Text(orvl::Instrm_Directory));
  // Listing with keep set leaves the range fields alone; they are then set to the numor found,
  // after the listing has given them their limits.
  List_Data_Directory(z, true);
  kit::Put_Integer(Det2D_Read_From, numor);
  kit::Put_Integer(Det2D_Read_To, numor);
}

// Fills the library's current instrument from the chosen file. The sizes and the name reach the
// detector state only when Set_Det2D_Image_Size runs with LoadSettings on. The file name is shown
// only if the reading gave no error.
void Choose_Instrument_File() {
  kit::File_Request r;
  r.Title = "Open instrument file";
  r.Filter = "all files|*.*|";
  const std::vector<std::string> names = kit::Ask_File(r);
  if (names.empty()) return;
  orvl::Read_Current_Instrm(names.front());
  kit::Select_Dialog(Dialog_Det2D);
  if (orvl::Instrument_Error()) {
    Error_Message(orvl::Instrument_Error_Text());
    return;
  }
  kit::Put_Text(Det2D_Instrument_File, orvl::Trim_Text(names.front()));
}

// Reads the listed files whose number lies in the range, in the order of their names, into
// d.Numors, and stops at the first error. After success it shows the first numor of the list at
// its brightest frame, with the view settings put back to their starting values. It needs a
// listing by List_Data_Directory and a pixel size from Set_Det2D_Image_Size.
void Read_Numors(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  kit::Get_Integer(Det2D_Read_From, d.ReadFrom);
  kit::Get_Integer(Det2D_Read_To, d.ReadTo);
  // Taken in 64 bits so that two far ends cannot overflow. Equal ends give 1; a range typed
  // backwards gives 0 or less and is refused.
  const int64_t count = int64_t{d.ReadTo} - d.ReadFrom + 1;
  if (count <= 0) {
    Info_Message("No Numors for allocating are present!!!");
    return;
  }
  // The product is zero when the chosen instrument has no image size, as with the rows of 0 by 0
  // pixels.
  if (d.PixelsPerFrame <= 0) {
    Info_Message("Pixels by Frame is zero!!!");
    return;
  }
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  // Room for every listed file of the range, however many carry the same number.
  int32_t matching = 0;
  // This test must pick the same files as the one in the reading loop, because the room allocated
  // from this count is indexed there without a further check.
  for (int32_t i = 0; i < d.FileCount; ++i) {
    const int32_t n = d.FileNumbers[static_cast<std::size_t>(i)];
    if (n >= 1 && n >= d.ReadFrom && n <= d.ReadTo) ++matching;
  }
  // For the range 100 to 109 with four files present this gives 4. The files "0123" and "123" both
  // carry number 123: a range of that one numor gives a count of 1 here, while the allocation
  // below takes the larger value, 2, and both fit.
  d.NumorCount = static_cast<int32_t>(std::min<int64_t>(count, std::max<int64_t>(matching, 1)));
  orvl::Allocate_SXTAL_Numors(std::max(d.NumorCount, matching), 0, 0, 0, d.Numors);
  kit::Load_Dialog(Dialog_Det2D_Reading);
  kit::Show_Dialog(Dialog_Det2D_Reading, kit::Show_Mode::Semi_Modeless);
  kit::Select_Dialog(Dialog_Det2D_Reading);
  // The bar keeps a valid range of 1 to 1 even if no file matches.
  kit::Set_Range(Det2D_Progress, 1, std::max(matching, 1));
  const std::string reader = Det2D_Reader_Name(orvl::Trim_Text(d.Instrument));
  int32_t k = 0;
  bool failed = false;
  for (int32_t i = 0; i < d.FileCount && !failed; ++i) {
    const int32_t n = d.FileNumbers[static_cast<std::size_t>(i)];
    if (n < 1 || n < d.ReadFrom || n > d.ReadTo) continue;
    ++k;
    const std::string path = orvl::Trim_Text(orvl::Instrm_Directory) + orvl::Trim_Text(d.FileNames[static_cast<std::size_t>(i)]);
    orvl::Read_SXTAL_Numor(path, reader, d.Numors[static_cast<std::size_t>(k - 1)]);
    kit::Put_Integer(Det2D_Progress, k);
    if (orvl::Instrument_Error()) {
      // The reader names the line; the numor read is named here.
      Info_Message(path + ": " + orvl::Trim_Text(orvl::Instrument_Error_Text()));
      failed = true;
    }
  }
  if (!failed) d.NumorsRead = true;
  kit::Unload_Dialog(Dialog_Det2D_Reading);
  kit::Select_Dialog(Dialog_Det2D);
  // The list is cut to the entries taken. With none, NumorNo is 0, Locate_Numor_In_List finds
  // nothing in the empty list, and the method leaves before anything is drawn.
  d.NumorCount = k;
  d.Numors.resize(static_cast<std::size_t>(k));
  d.NumorNo = k >= 1 ? d.Numors.front().Numor : 0;
  kit::Set_Range(Det2D_Display_Numor, d.ReadFrom, d.ReadTo);
  // A listing serves one reading. Editing either end of the range lists the directory again and so
  // prepares the next one.
  d.FileNumbers.clear();
  d.FileNames.clear();
  d.FileCount = 0;
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  if (failed) return;
  Set_Indicator(true);
  Enable_Numor_Fields(true);
  // Must come before the brightest frame is sought, since it sets CurNumor, on which that search
  // depends, and puts CurFrame to 1.
  Locate_Numor_In_List(d, d.NumorNo);
  if (d.CurNumor == 0) return;
  kit::Attach_Toolbar(d.Panes[1], Det2D_Toolbar);
  d.CurFrame = Det2D_Brightest_Frame(d);
  kit::Select_Dialog(Dialog_Det2D);
  kit::Put_Integer(Det2D_Display_Numor, d.NumorNo);
  Enable({2023, 2017}, false);
  kit::Put_Integer(Det2D_Display_Frame, d.CurFrame);
  Enable({2022, 2016}, false);
  Enable({1648, 1653, 1654}, true);
  // Each state value is set beside the marks of its menu items, because the marks do not follow
  // the state by themselves. A new starting value here needs its mark changed as well.
  d.ViewKind = 0;
  kit::Check_Item(Cmd_Det2D_Contour, true);
  kit::Check_Item(Cmd_Det2D_Omega, false);
  d.Tool = 0;
  kit::Check_Item(Cmd_Det2D_Cross_Section, false);
  kit::Check_Item(Cmd_Det2D_3D, false);
  d.LineSelect = 0;
  kit::Check_Item(Cmd_Det2D_Rectangle, true);
  kit::Check_Item(Cmd_Det2D_Line, false);
  d.IntensityScale = 0;
  kit::Check_Item(Cmd_Det2D_Linear, true);
  kit::Check_Item(Cmd_Det2D_Log, false);
  kit::Check_Item(Cmd_Det2D_Root, false);
  Show_Numor_Info(d);
  Redraw_Detector_View(z);
}

// The field opens with the typed matrix if there is one, else with that of the shown numor, else
// with the text of the last time. Only OK takes the text over.
void UB_Dialog(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  // Used only to write the rows. Read_Det2D_UB_Text accepts both kinds of line end.
  d.LineEnd = orvl::Trim_Text(z.Config.OpSystem) == "WIND" ? "\r\n" : "\n";
  kit::Load_Dialog(Dialog_Det2D_UB);
  kit::Select_Dialog(Dialog_Det2D_UB);
  const orvl::SXTAL_Numor_Type* n = Shown_Numor(d);
  if (d.UBRead) d.UBText = Det2D_UB_Text(d.UB, d.LineEnd);
  else if (d.NumorsRead && n) d.UBText = Det2D_UB_Text(n->UB, d.LineEnd);
  kit::Put_Text(Det2D_UB_Field, d.UBText);
  kit::Show_Modal(Dialog_Det2D_UB);
  if (kit::Dialog_Result() == kit::Id_Ok) {
    kit::Select_Dialog(Dialog_Det2D_UB);
    // Three rows of 30 characters with two line ends of at most 2 make 94, so the cut at 256
    // leaves room for numbers typed more widely.
    d.UBText = kit::Get_Text(Det2D_UB_Field).substr(0, 256);
    // UBRead is raised only when all three rows could be read. From then on Show_Numor_Info passes
    // d.UB to the library in place of the numor's own matrix.
    if (!Read_Det2D_UB_Text(d, d.UBText)) Info_Message(" Error reading the UB-Matrix");
    else d.UBRead = true;
  }
  kit::Unload_Dialog(Dialog_Det2D_UB);
  kit::Select_Dialog(Dialog_Det2D);
}

// ---- Stepping ----

void Step_Numor(Zorvek_Type& z, int32_t button) {
  // Steps go by numor number and not by place in the list, so numbers of the range that were not
  // loaded have to be passed over. Locate_Numor_In_List turns each number tried into CurNumor, or
  // into 0.
  Det2D_State_Type& d = z.Det2D;
  if (button == Det2D_First_Numor) {
    d.NumorNo = d.ReadFrom;
    Enable({2023, 2017}, false);
    Enable({2019, 2021}, true);
    Locate_Numor_In_List(d, d.NumorNo);
  } else if (button == Det2D_Last_Numor) {
    d.NumorNo = d.ReadTo;
    Enable({2023, 2017}, true);
    Enable({2019, 2021}, false);
    Locate_Numor_In_List(d, d.NumorNo);
  } else {
    const bool back = button == Det2D_Prev_Numor;
    int32_t failures = 0;
    // Going forward from 105 with 106 and 107 not loaded, two tries fail and the third stops at
    // 108. At the end of the range the number is held there by the clamp, so the count of failures
    // is what ends the loop if that numor is not loaded either.
    for (;;) {
      d.NumorNo = back ? std::max(d.NumorNo - 1, d.ReadFrom) : std::min(d.NumorNo + 1, d.ReadTo);
      if (back && d.NumorNo == d.ReadFrom) Enable({2023, 2017}, false), Enable({2019, 2021}, true);
      // One step inside the far end both directions are possible again, so all four buttons come
      // back. The forward case below does the same at ReadFrom + 1.
      if (back && d.NumorNo == d.ReadTo - 1) Enable({2023, 2017, 2019, 2021}, true);
      if (!back && d.NumorNo == d.ReadTo) Enable({2019, 2021}, false), Enable({2017, 2023}, true);
      if (!back && d.NumorNo == d.ReadFrom + 1) Enable({2023, 2017, 2019, 2021}, true);
      Locate_Numor_In_List(d, d.NumorNo);
      if (d.CurNumor > 0) break;
      // After eleven failures in a row the number goes to the end of the range in the direction of
      // the step, and that numor is looked up once more.
      if (++failures >= 11) {
        Error_Message("Searched Numor is not loaded in the list, change the range and re-start reading!");
        d.NumorNo = back ? d.ReadFrom : d.ReadTo;
        Locate_Numor_In_List(d, d.NumorNo);
        break;
      }
    }
  }
  kit::Select_Dialog(Dialog_Det2D);
  kit::Put_Integer(Det2D_Display_Numor, d.NumorNo);
  // The number stays on show, but without a loaded numor the picture and its side windows are left
  // as they are.
  if (d.CurNumor == 0) return;
  d.CurFrame = Det2D_Brightest_Frame(d);
  Update_Frame_Controls(d);
  Show_Numor_Info(d);
  Close_Side_Windows(d);
  Redraw_Detector_View(z);
}

void Step_Frame(Zorvek_Type& z, int32_t button) {
  Det2D_State_Type& d = z.Det2D;
  switch (button) {
    case Det2D_First_Frame: d.CurFrame = 1; break;
    case Det2D_Prev_Frame: d.CurFrame = std::max(d.CurFrame - 1, 1); break;
    // The outer limit matters when NFrames is 0, as after a grid that could not be built: the
    // frame then stays at 1 instead of falling to 0.
    case Det2D_Next_Frame: d.CurFrame = std::max(1, std::min(d.CurFrame + 1, d.NFrames)); break;
    default: d.CurFrame = std::max(1, d.NFrames); break;
  }
  Update_Frame_Controls(d);
  Close_Side_Windows(d);
  Redraw_Detector_View(z);
}

// In reciprocal space the brightest cell of the whole grid is found, and the frame is its position
// on the viewing axis: a cell at h 3, k 7, l 2 viewed along K gives frame 7. In detector space the
// numor's frames are searched.
void Brightest(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  if (d.Reciprocal) {
    float best = -std::numeric_limits<float>::infinity();
    std::array<int32_t, 3> at{1, 1, 1};
    const std::size_t nh = static_cast<std::size_t>(std::max(d.NH, 0)), nk = static_cast<std::size_t>(std::max(d.NK, 0));
    for (int32_t l = 1; l <= d.NL; ++l)
      for (int32_t k = 1; k <= d.NK; ++k)
        for (int32_t h = 1; h <= d.NH; ++h) {
          // h runs fastest, then k, then l. With 10 by 5 cells in h and k, the cell 1, 1, 2 has
          // index 50. Build_Reciprocal_Image reads the volume in the same order.
          const std::size_t i = static_cast<std::size_t>(h - 1) + nh * (static_cast<std::size_t>(k - 1) + nk * static_cast<std::size_t>(l - 1));
          // Only a greater value replaces the best, so among equal cells the first in storage
          // order wins.
          if (i < d.Volume.size() && d.Volume[i] > best) best = d.Volume[i], at = {h, k, l};
        }
    d.CurFrame = d.ViewL ? at[2] : (d.ViewK ? at[1] : at[0]);
  } else {
    d.CurFrame = Det2D_Brightest_Frame(d);
  }
  Update_Frame_Controls(d);
  Close_Side_Windows(d);
  Redraw_Detector_View(z);
}

void Accept_View(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  Read_View_Radio(d);
  d.NFrames = Frames_Along_View(d);
  d.CurFrame = 1;
  kit::Put_Integer(Det2D_Display_Frame, 1);
  kit::Put_Integer(Det2D_Frames_Count, d.NFrames);
  // A projection sums over the viewing axis and leaves no frame to step to, so the frame controls
  // go off. Otherwise the view starts at frame 1, where 2016 alone is off.
  if (d.Projection) {
    Enable({2022, 2016, 2018, 2020, 2024}, false);
  } else {
    Enable({2016}, false);
    Enable({2022, 2018, 2020, 2024}, true);
  }
  Redraw_Detector_View(z);
}

// A projection counts as a single frame. On the way back the frame count is taken again from the
// grid axis or from the numor, because it was overwritten with 1.
void Toggle_Projection(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  d.Projection = !d.Projection;
  if (d.Reciprocal) Read_View_Radio(d);
  d.CurFrame = 1;
  if (d.Projection) {
    d.NFrames = 1;
    Enable({2022, 2016, 2018, 2020}, false);
  } else {
    const orvl::SXTAL_Numor_Type* n = Shown_Numor(d);
    d.NFrames = d.Reciprocal ? Frames_Along_View(d) : (n ? n->Num_Frames : 0);
    Enable({2016}, false);
    Enable({2022, 2018, 2020, 2024}, true);
  }
  kit::Put_Integer(Det2D_Display_Frame, d.CurFrame);
  kit::Put_Integer(Det2D_Frames_Count, d.NFrames);
  Redraw_Detector_View(z);
}

}  // namespace

// Expects the name without padding, while d.Instrument is padded to 12 characters, so the caller
// trims it first. A name without a case of its own is returned unchanged.
std::string Det2D_Reader_Name(const std::string& instrument) {
  // The instrument-data library reads the frames of each detector with the reader of
  // its family.
  if (instrument == "Fenlo" || instrument == "Fenlonew") return "K6";
  if (instrument == "Gavro") return "K23";
  if (instrument == "Istrel") return "K28";
  return instrument;
}

// ---- Fields ----

void Set_Det2D_Image_Size(Det2D_State_Type& d) {
  // With LoadSettings on, the sizes and the name of the loaded instrument replace those just taken
  // from the combo row. Code that needs the instrument name must therefore read it after this
  // call.
  if (d.LoadSettings) {
    d.NPixX = orvl::Current_Instrument.num_horiz_pixels;
    d.NPixY = orvl::Current_Instrument.num_vert_pixels;
    d.Instrument = orvl::Pad_Text(orvl::Current_Instrument.name, 12);
    d.HasDetector = d.NPixX > 0 && d.NPixY > 0;
  }
  d.PixelsPerFrame = d.NPixX * d.NPixY;
  d.ImageLimits = {1.0f, static_cast<float>(d.NPixX), 1.0f, static_cast<float>(d.NPixY)};
  // An instrument without a size keeps the former axes and image, but its PixelsPerFrame of 0
  // makes Read_Numors refuse to start.
  if (d.PixelsPerFrame <= 0) return;
  d.AxisX.resize(static_cast<std::size_t>(d.NPixX));
  d.AxisY.resize(static_cast<std::size_t>(d.NPixY));
  // The axes hold pixel numbers from 1, matching ImageLimits, so a 32 pixel side runs from 1 to
  // 32.
  for (int32_t i = 0; i < d.NPixX; ++i) d.AxisX[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  for (int32_t j = 0; j < d.NPixY; ++j) d.AxisY[static_cast<std::size_t>(j)] = static_cast<float>(j + 1);
  d.Image_NX = d.NPixX;
  d.Image_NY = d.NPixY;
  d.Image.assign(static_cast<std::size_t>(d.PixelsPerFrame), 0.0f);
}

// Fills FileNames and FileNumbers, in which one index means the same file, and gives the range
// fields their limits. With keep set, the two ends of the range are not rewritten; callers use it
// when the user or a search has just set them.
void List_Data_Directory(Zorvek_Type& z, bool keep) {
  Det2D_State_Type& d = z.Det2D;
  const std::string dir = orvl::Trim_Text(orvl::Instrm_Directory);
  if (dir.empty()) return;
  std::error_code ec;
  // The working folder stays: the numors are read from the data directory as it is named,
  // which may be relative to it.
  std::vector<std::string> names;
  // The error code stands in for exceptions: a directory that cannot be opened ends the loop at
  // once and counts as an empty one.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  // Directory iteration has no fixed order. The sorting settles the order in which the numors are
  // read and which file is the middle one below.
  std::sort(names.begin(), names.end());
  // Set before the empty case returns, because the loops over the listing are bounded by FileCount
  // and not by the vectors, which are not cleared there.
  d.FileCount = static_cast<int32_t>(names.size());
  kit::Select_Dialog(Dialog_Det2D);
  if (names.empty()) {
    kit::Put_Integer(Det2D_Numor_Initial, 0);
    kit::Put_Integer(Det2D_Numor_Final, 0);
    return;
  }
  d.FileNames.clear();
  d.FileNumbers.clear();
  int32_t smallest = std::numeric_limits<int32_t>::max(), largest = -1;
  for (const std::string& n : names) {
    d.FileNames.push_back(n.substr(0, 60));
    int32_t v = -1;
    // A name counts only if it consists of digits and blanks: "012345" gives 12345, "12a" gives
    // -1. The -1 is stored as well, to keep the two lists in step, and Read_Numors passes over
    // numbers below 1.
    if (orvl::List_Read(n, v) != orvl::Iostat_OK || n.find_first_not_of("0123456789 ") != std::string::npos) v = -1;
    d.FileNumbers.push_back(v);
    if (v > 0) smallest = std::min(smallest, v);
    largest = std::max(largest, v);
  }
  kit::Put_Integer(Det2D_Numor_Initial, smallest);
  kit::Put_Integer(Det2D_Numor_Final, largest);
  if (largest > 0) {
    Enable({1582, 1583, 1584}, true);
    kit::Set_Range(Det2D_Read_From, smallest, largest);
    kit::Set_Range(Det2D_Read_To, smallest, largest);
  }
  // The proposed range runs from the smallest number to that of the middle file: with ten files
  // this is index 4, the fifth.
  if (!keep) {
    kit::Put_Integer(Det2D_Read_From, smallest);
    // The file in the middle of the list; the first one of a list of one.
    const std::size_t mid = static_cast<std::size_t>(std::max(d.FileCount / 2, 1) - 1);
    kit::Put_Integer(Det2D_Read_To, d.FileNumbers[mid]);
  }
}

void Ihand_Det2D_Fields(Zorvek_Type& z, const kit::Message_Type& m) {
  Det2D_State_Type& d = z.Det2D;
  if (m.Value != m.Value2) return;
  kit::Select_Dialog(Dialog_Det2D);
  switch (m.Value) {
    case Det2D_Instrument_Combo: {
      const int32_t item = kit::Get_Option(Det2D_Instrument_Combo);
      if (item < 1 || item > static_cast<int32_t>(Instruments.size())) return;
      const Instrument_Row& r = Instruments[static_cast<std::size_t>(item - 1)];
      d.Instrument = orvl::Pad_Text(r.Name, 12);
      d.NPixX = r.NX, d.NPixY = r.NY, d.HasDetector = r.Detector;
      // Runs before the directory is set, since loaded settings may change d.Instrument,
      // HasDetector and the sizes, all of which are used below.
      Set_Det2D_Image_Size(d);
      if (!d.HasDetector) return;
      Enable({1620, 1626, 1627, 1628, 1579, 1578}, true);
      orvl::Set_Instrm_Directory(std::nullopt, orvl::Trim_Text(d.Instrument));
      if (orvl::Instrument_Error())
        Error_Message(orvl::Trim_Text(orvl::Instrument_Error_Text()) + " An instrument file should be given!");
      kit::Select_Dialog(Dialog_Det2D);
      kit::Put_Text(Det2D_Dir_Text, orvl::Trim_Text(orvl::Instrm_Directory));
      List_Data_Directory(z, false);
      return;
    }
    case Det2D_Read_From:
    case Det2D_Read_To:
      // An edited range no longer describes the numors in memory, so the indicator turns red and
      // the numor controls go off. The directory is listed again because a reading empties the
      // list, and keep leaves the typed range in place.
      Set_Indicator(false);
      Enable({1584}, true);
      List_Data_Directory(z, true);
      Enable_Numor_Fields(false);
      return;
    case Det2D_Space: {
      const int32_t item = kit::Get_Option(Det2D_Space);
      if (item == 1) {
        d.ImageLimits = {1.0f, static_cast<float>(d.NPixX), 1.0f, static_cast<float>(d.NPixY)};
        d.Reciprocal = d.Projection = d.GridReady = false;
        d.PixelsPerFrame = d.NPixX * d.NPixY;
        // The reciprocal view has put its own axes, image and limits into the state. They must be
        // rebuilt in pixels before a detector frame is drawn again.
        Set_Det2D_Image_Size(d);
        const orvl::SXTAL_Numor_Type* n = Shown_Numor(d);
        d.NFrames = n ? n->Num_Frames : 0;
        // The upper bound is held at 1 or more because std::clamp requires it not to lie below the
        // lower one.
        d.CurFrame = std::clamp(d.CurFrame, 1, std::max(d.NFrames, 1));
        kit::Select_Dialog(Dialog_Det2D);
        Enable({2023, 2017, 2019, 2021, 2024, 2022, 2018, 2020}, true);
        Enable({1649, 1650, 1651, 1652}, false);
        Enable({1653}, true);
        kit::Put_Integer(Det2D_Frames_Count, d.NFrames);
      } else if (item == 2) {
        d.Reciprocal = true;
        d.Projection = false;
        if (d.NumorsRead) {
          std::string message;
          if (Build_Reciprocal_Grid(d, message)) {
            d.CurFrame = 1;
            d.GridReady = true;
            d.NFrames = Frames_Along_View(d);
          } else {
            Error_Message(message);
            // Empties the grid, so that Build_Reciprocal_Image finds none and gives an image of 0
            // by 0 in place of a stale one.
            d.NH = d.NK = d.NL = 0;
            d.Volume.clear();
            d.GridReady = false;
            d.NFrames = 0;
            d.CurFrame = 1;
          }
          kit::Select_Dialog(Dialog_Det2D);
          kit::Put_Integer(Det2D_Frames_Count, d.NFrames);
        }
        Enable({1649, 1650, 1651, 1652, 1653}, true);
        Enable({2023, 2017, 2019, 2021}, false);
        Enable({1579, 1578}, true);
        kit::Put_Integer(Det2D_Display_Frame, d.CurFrame);
      } else {
        d.Reciprocal = false;
        return;
      }
      if (d.NumorsRead && d.CurNumor > 0) Redraw_Detector_View(z);
      return;
    }
    case Det2D_Load_Settings:
      d.LoadSettings = kit::Get_Check(Det2D_Load_Settings);
      Enable({1657, 1658}, d.LoadSettings);
      return;
    default: return;
  }
}

// ---- Buttons ----

void Numor_Dialog_Buttons(Zorvek_Type& z, int32_t button) {
  // The guards keep the stepping methods from running without data: numors are stepped only if
  // some are loaded, frames only if one is shown.
  Det2D_State_Type& d = z.Det2D;
  kit::Select_Dialog(Dialog_Det2D);
  switch (button) {
    case Det2D_Dir_Button: Choose_Directory(z); return;
    case Det2D_Search: Search_Numor(z); return;
    case Det2D_Instrument_Button: Choose_Instrument_File(); return;
    case Det2D_Read_Button: Read_Numors(z); return;
    case Det2D_UB_Button: UB_Dialog(z); return;
    case Det2D_First_Numor:
    case Det2D_Prev_Numor:
    case Det2D_Next_Numor:
    case Det2D_Last_Numor:
      if (!d.Numors.empty()) Step_Numor(z, button);
      return;
    case Det2D_First_Frame:
    case Det2D_Prev_Frame:
    case Det2D_Next_Frame:
    case Det2D_Last_Frame:
      if (d.CurNumor > 0) Step_Frame(z, button);
      return;
    case Det2D_Brightest:
      if (d.CurNumor > 0) Brightest(z);
      return;
    case Det2D_Accept_View: Accept_View(z); return;
    case Det2D_Projection_Button: Toggle_Projection(z); return;
    case Det2D_Preferences:
      z.Plot.PlotMode = "graph_2dcontour";
      Preferences_Dialog(z);
      if (d.Drawn && d.CurNumor > 0) Redraw_Detector_View(z);
      return;
    default: return;
  }
}

// Writes one matrix row per line, three numbers of 10 characters each, with no line end after the
// last row. Read_Det2D_UB_Text relies on this form.
std::string Det2D_UB_Text(const orvl::Matrix_3<float>& ub, const std::string& line_end) {
  std::string t;
  for (std::size_t r = 0; r < 3; ++r) {
    if (r > 0) t += line_end;
    t += orvl::Fortran_Write("(3f10.6)", ub[r][0], ub[r][1], ub[r][2]);
  }
  return t;
}

// Splits the text at its first and last line end characters. For "a\r\nb\r\nc" the middle part
// comes out as "\nb\r", and its leftover characters are turned into blanks before the numbers are
// read. The text must not end with a line end, or the third row would be empty.
bool Read_Det2D_UB_Text(Det2D_State_Type& d, const std::string& text) {
  const std::size_t i1 = text.find_first_of("\r\n"), i2 = text.find_last_of("\r\n");
  std::array<std::string, 3> rows{};
  if (i1 == std::string::npos) {
    rows[0] = text;
  } else {
    rows[0] = text.substr(0, i1);
    rows[1] = text.substr(i1 + 1, i2 > i1 ? i2 - i1 - 1 : 0);
    rows[2] = text.substr(i2 + 1);
  }
  bool ok = true;
  for (std::size_t r = 0; r < 3; ++r) {
    std::string row = rows[r];
    std::replace(row.begin(), row.end(), '\r', ' ');
    std::replace(row.begin(), row.end(), '\n', ' ');
    float a = 0, b = 0, c = 0;
    if (orvl::List_Read(row, a, b, c) == orvl::Iostat_OK) d.UB[r] = {a, b, c};
    else ok = false;
  }
  return ok;
}

// Turns a numor number into its place in the list, counted from 1. Of several entries with one
// number the first is taken. If none is found only CurNumor changes, to 0, while the frame and
// frame count keep their values; callers test CurNumor afterwards.
void Locate_Numor_In_List(Det2D_State_Type& d, int32_t numor) {
  d.CurNumor = 0;
  for (std::size_t i = 0; i < d.Numors.size(); ++i)
    if (d.Numors[i].Numor == numor) {
      d.CurNumor = static_cast<int32_t>(i + 1);
      break;
    }
  if (d.CurNumor == 0) return;
  const int32_t frames = d.Numors[static_cast<std::size_t>(d.CurNumor - 1)].Num_Frames;
  kit::Select_Dialog(Dialog_Det2D);
  kit::Set_Range(Det2D_Display_Frame, 1, std::max(frames, 1));
  d.CurFrame = 1;
  d.NFrames = frames;
}

void Update_Frame_Controls(Det2D_State_Type& d) {
  // The omega scan and a projection have no current frame, so the controls stay as the code that
  // chose that view left them.
  if (d.ViewKind == 1 || d.Projection) return;
  kit::Select_Dialog(Dialog_Det2D);
  if (d.CurFrame == 1) {
    Enable({2022, 2016}, false);
    Enable({2018, 2020}, true);
  } else if (d.CurFrame == d.NFrames) {
    Enable({2022, 2016}, true);
    Enable({2018, 2020}, false);
  } else {
    Enable({2022, 2016, 2018, 2020}, true);
  }
  kit::Put_Integer(Det2D_Display_Frame, d.CurFrame);
  // In reciprocal space a frame is a plane of the grid, to which no setting angles belong.
  if (d.Reciprocal) return;
  if (const orvl::SXTAL_Numor_Type* n = Shown_Numor(d)) kit::Put_Text(Det2D_Angles, Angle_Line(d, *n));
}

void Enable_Numor_Fields(bool on) {
  kit::Select_Dialog(Dialog_Det2D);
  for (int32_t f : Numor_Info_Fields) kit::Set_Field_State(f, on ? kit::Field_State::Enabled : kit::Field_State::Disabled);
}

// Judges a frame by its highest single pixel, not by its sum. Equal maxima give the earliest
// frame, and without a shown numor the answer is 1, so the result can always serve as CurFrame.
int32_t Det2D_Brightest_Frame(const Det2D_State_Type& d) {
  const orvl::SXTAL_Numor_Type* n = Shown_Numor(d);
  if (!n) return 1;
  float best = -std::numeric_limits<float>::infinity();
  int32_t frame = 1;
  for (std::size_t f = 0; f < n->Counts.size() && static_cast<int32_t>(f) < n->Num_Frames; ++f)
    for (float v : n->Counts[f])
      if (v > best) best = v, frame = static_cast<int32_t>(f + 1);
  return frame;
}

// Besides filling the fields, this hands the wavelength, the UB matrix and the detector geometry
// of the shown numor to the library, so it has to run whenever CurNumor changes.
void Show_Numor_Info(Det2D_State_Type& d) {
  const orvl::SXTAL_Numor_Type* n = Shown_Numor(d);
  if (!n) return;
  kit::Select_Dialog(Dialog_Det2D);
  kit::Put_Text(Det2D_Header, orvl::Trim_Text(n->Header));
  kit::Put_Text(Det2D_Title, orvl::Trim_Text(n->Title));
  if (orvl::Trim_Text(n->Scan_Type) == "q-scan") {
    kit::Put_Text(Det2D_Reflection, " => Q-scan: (" + orvl::Fortran_Write("(3f5.1)", n->HKL_Min[0], n->HKL_Min[1], n->HKL_Min[2]) +
                                        ") --> (" + orvl::Fortran_Write("(3f5.1)", n->HKL_Max[0], n->HKL_Max[1], n->HKL_Max[2]) + ")");
  } else {
    // Rounds where a plain cast would cut: an index stored as 1.9999 is shown as 2, not 1.
    const auto r = [](float v) { return static_cast<int32_t>(std::lround(v)); };
    kit::Put_Text(Det2D_Reflection,
                  " ===> hkl: (" + orvl::Fortran_Write("(3i4)", r(n->HKL_Min[0]), r(n->HKL_Min[1]), r(n->HKL_Min[2])) + ")");
  }
  if (d.Reciprocal) {
    kit::Put_Integer(Det2D_Frames_Count, d.NFrames);
  } else {
    kit::Put_Text(Det2D_Angles, Angle_Line(d, *n));
    kit::Put_Integer(Det2D_Frames_Count, n->Num_Frames);
    kit::Put_Real(Det2D_Wavelength, n->Wave, "F8.4");
    kit::Put_Text(Det2D_Scan_Type, orvl::Trim_Text(n->Scan_Type));
  }
  if (!d.HasDetector) return;
  orvl::Update_Current_Instrm_UB(n->Wave, d.UBRead ? d.UB : n->UB);
  // Loaded settings bring their own geometry, so the built-in rows are used only without them.
  if (d.LoadSettings) {
    orvl::Set_PSD_Geometry();
    return;
  }
  const std::string name = orvl::Trim_Text(d.Instrument);
  for (const Geometry_Row& g : Geometries())
    for (const char* n2 : g.Names)
      if (name == n2) {
        orvl::Set_PSD_Geometry(g.Distance, g.Size1, g.Size2, g.Pixels1, g.Pixels2, g.Kind);
        return;
      }
  // A name found in no row gets the same values as the first row.
  orvl::Set_PSD_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
}

}  // namespace zv
