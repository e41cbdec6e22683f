// preferences_dialog.cpp
// Dialog 115: the pages, their filling from the preferences, the field changes and
// buttons that edit the working copy, and "Apply", which writes it back and redraws.
#include "programs/zorvek/shell/preferences_dialog.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/plot_limits.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using kit::Field;
using kit::Field_Kind;
using kit::Field_Resource;
using Strings = std::vector<std::string>;

constexpr char CR = '\r';

// Option lists of the pages.
const Strings Line_Styles{"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
// These lists have no "-None-" entry, unlike Line_Styles, so the two kinds convert differently.
// Here option 1 is style 0 (Solid) and the shift is 1. For the profiles, option 1 is style -1 (no
// line), option 2 is style 0 and the shift is 2. Adding or reordering an entry in either list
// changes what the stored style numbers mean.
const Strings PRF_Line_Styles{"Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
// The option number is the stored width itself, so the width fields are put and read without any
// shift.
const Strings Widths{"1", "2", "3", "4", "5"};
// Marker types are stored as the option number, so 1 means "-none-" and 2 means "circle". There is
// no 0 in this numbering.
const Strings Markers{"-none-", "circle", "custom1", "custom2", "custom3", "custom4", "custom5", "custom6"};
const Strings Positions{"-none-", "Left", "Centre", "Right"};
const Strings Y_Positions{"-none-",    "Top/Vert",  "Top/Rot-",  "Top/Rot+",  "Cent/Vert",
                          "Cent/Rot-", "Cent/Rot+", "Bott/Vert", "Bott/Rot-", "Bott/Rot+"};
const Strings Fonts{"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const Strings Type_Styles{"Normal", "Bold", "Italic", "Underline", "Opaque", "B+I", "B+I+U", "I+U", "B+U"};
const Strings Legend_Positions{"No leyend", "In left", "In right", "Out right"};
const Strings Contour_Types{"Line base - fine", "Line base - gross", "Fill base - granulated", "Fill base - smooth",
                            "Fill custom - granulated"};
// Option k stands for 4 * k colours; the fill and the change handler convert by this factor
// instead of reading the texts, so the entries must stay consecutive multiples of 4.
const Strings Granularities{"4", "8", "12", "16", "20"};
const Strings Surface_Types{"Graduated contouring, smooth shading", "Uniform colour", "Graduated colour", "Variable"};

// Puts a neutral entry in front of a list for the "All" row of the Profiles page. Option 1 then
// means that nothing was chosen, and each real item sits one place further down than in the plain
// list.
Strings With_Head(const std::string& head, const Strings& items) {
  Strings out{head};
  out.insert(out.end(), items.begin(), items.end());
  return out;
}

// Controls of the Graph 2D page: the title, the two axis labels and the legend.
struct Text_Row_Type {
  // Control numbers of one text row. The row's position in the table is also its index in the
  // Text_ arrays of the preferences: 0 title, 1 X label, 2 Y label. Rows may not be reordered on
  // their own.
  int32_t position, font, style, size, button, swatch;
};
constexpr std::array<Text_Row_Type, 3> Text_Rows{{{1080, 1079, 1081, 1088, 1078, 1077},
                                                  {1085, 1086, 1087, 1296, 1084, 1083},
                                                  {1091, 1092, 1093, 1298, 1090, 1292}}};
constexpr int32_t Legend_Pos = 1302, Legend_Font = 1303, Legend_Style = 1295, Legend_Size = 1297;
struct Scale_Row_Type {
  // The order of members differs from Text_Row_Type, with the format last and no position, so
  // initialisers cannot be copied from one table to the other.
  int32_t font, style, size, button, swatch, format;
};
constexpr std::array<Scale_Row_Type, 2> Scale_Rows{{{1294, 1099, 1100, 1096, 1095, 1098},
                                                    {1104, 1105, 1304, 1102, 1101, 1103}}};
constexpr int32_t G2D_Back_Button = 1059, G2D_Back = 1057, G2D_Fore_Button = 1060, G2D_Fore = 1058;
constexpr int32_t G2D_Title_Single = 1301, G2D_Title_Multi = 1283;

// The rows of the Profiles page.
struct Profile_Row_Type {
  // Control numbers of one profile. `match` is the box that ties the marker colour to the line
  // colour; while it is ticked, the marker button is disabled and the marker takes whatever colour
  // the line gets.
  int32_t line_button, line_swatch, style, width, marker_button, marker_swatch, marker, marker_size, match;
};
// The numbers follow no regular step, so they are looked up here and not computed. Row i edits
// ProfileStyle[i], and the page labels it i + 1.
constexpr std::array<Profile_Row_Type, 12> Profile_Rows{{
    {1187, 1107, 1108, 1109, 1199, 1110, 1213, 1082, 1114}, {1191, 1115, 1205, 1209, 1200, 1116, 1214, 1089, 1117},
    {1195, 1118, 1206, 1210, 1201, 1119, 1215, 1094, 1120}, {1196, 1121, 1122, 1123, 1202, 1124, 1216, 1097, 1125},
    {1197, 1126, 1207, 1211, 1203, 1127, 1217, 1106, 1128}, {1198, 1129, 1208, 1212, 1204, 1130, 1131, 1132, 1133},
    {1139, 1134, 1135, 1136, 1140, 1137, 1218, 1138, 1141}, {1143, 1142, 1144, 1145, 1147, 1182, 1148, 1149, 1150},
    {1152, 1151, 1153, 1154, 1156, 1146, 1157, 1158, 1159}, {1161, 1160, 1162, 1163, 1165, 1155, 1166, 1167, 1168},
    {1170, 1169, 1171, 1172, 1174, 1164, 1175, 1176, 1177}, {1179, 1178, 1180, 1181, 1183, 1173, 1184, 1185, 1186},
}};
constexpr int32_t All_Line_Colour = 1188, All_Style = 1189, All_Width = 1190, All_Marker_Colour = 1192,
                  All_Marker = 1193;

// The PRF page.
constexpr int32_t PRF_Slot = 1240, PRF_File = 1241;
constexpr int32_t Ycalc_Button = 1255, Ycalc_Swatch = 1251, Ycalc_Style = 1243, Ycalc_Width = 1242,
                  Ycalc_Marker = 1244, Ycalc_Size = 1194;
constexpr int32_t Ydiff_Button = 1254, Ydiff_Swatch = 1250, Ydiff_Style = 1249, Ydiff_Width = 1248,
                  Ydiff_Marker = 1247, Ydiff_Size = 1245;
constexpr int32_t Refl_Button = 1256, Refl_Swatch = 1252, Refl_Width = 1253, Refl_Live = 1260;
constexpr int32_t Excl_Show_Box = 1394, Excl_Button = 1398, Excl_Swatch = 1399, Excl_Match = 1396,
                  Excl_Sides = 1395, Hide_Negative_Box = 1397;

// The other pages.
constexpr int32_t G3D_Title = 1284, G3D_Back_Button = 1074, G3D_Back = 1073, G3D_Type = 1223;
constexpr int32_t QV_Back_Button = 1071, QV_Back = 1069, QV_Fore_Button = 1072, QV_Fore = 1070;
constexpr int32_t Surf_Title = 1287, Surf_Type = 1222;
constexpr std::array<std::pair<int32_t, int32_t>, 4> Surf_Colours{{{1065, 1061}, {1066, 1062}, {1067, 1063}, {1068, 1064}}};
constexpr int32_t Contour_Title = 1286, Contour_Type = 1281, Contour_Levels = 1484, Contour_Granularity = 1442,
                  Contour_Palette_A = 1506, Saturation_Box = 1740, Saturation_Field = 1741;
constexpr std::array<std::pair<int32_t, int32_t>, 4> Contour_Colours{
    {{1277, 1273}, {1278, 1274}, {1279, 1275}, {1280, 1276}}};
// The custom colours are the one group addressed by arithmetic: colour i has swatch 1444 + i and
// button 1464 + i for i = 0..19. The swatches end at 1463, right before the first button, and the
// buttons end at 1483, right before Contour_Levels, so the block cannot grow past 20 without new
// numbers.
constexpr int32_t Custom_Button_1 = 1464, Custom_Swatch_1 = 1444;
// Labels of the pages that carry no value.
constexpr int32_t QV_Page_Label = 1900, Yobs_Label = 1901;

// The environment page: field, selector button, selector title (blank: a folder), the
// preference's length.
struct Environment_Row_Type {
  // A `button` of 0 means the row has no selector and its text can only be typed. `value` is a
  // pointer to a member of Config_Type, which lets the same loop fill, check and store texts that
  // are separate members there. `length` is the longest text accepted.
  int32_t field, button;
  const char* label;
  const char* title;
  std::size_t length;
  std::string Config_Type::*value;
};
const std::array<Environment_Row_Type, 9> Environment_Rows{{
    {1232, 1237, "Path Kestrane", "Select Kestrane Directory", 512, &Config_Type::Kestrane_Dir},
    {1563, 1564, "Kestrane exe", "Select Kestrane Executable file", 30, &Config_Type::Exe_Refinement},
    {1233, 1238, "Text editor", "Select text editor program", 200, &Config_Type::Editor_Exe},
    {1234, 1239, "Web navigator", "Select web navigator program", 200, &Config_Type::Browser_Exe},
    {1387, 1388, "PDF reader", "Select PDF reader program", 200, &Config_Type::PDFViewer_Exe},
    {1389, 1390, "CIF viewer", "Select CIF viewer program", 200, &Config_Type::CIFViewer_Exe},
    {1391, 1392, "PS viewer", "Select PS viewer program", 200, &Config_Type::PSViewer_Exe},
    {1645, 1646, "Compression", "Select Compression program", 200, &Config_Type::Compress_Exe},
    {1576, 0, "Prefix command for invoking console programs", "", 30, &Config_Type::Console_Prefix},
}};
constexpr int32_t Save_Context_Box = 1235, Internal_Editor_Box = 1236;

/// A colour of the preferences (red + 256 green + 65536 blue) as the kit takes it.
int32_t Kit_Colour(int32_t c) { return ((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255); }
// The inverse of Kit_Colour: both swap the lowest and the third byte, keep the middle one and drop
// the bits above. Pure red is 255 in the preferences and 16711680 for the kit, and passing
// 16711680 through here gives 255 again. A colour that skips one of the two conversions shows red
// and blue exchanged.
int32_t Pref_Colour(int32_t rgb) { return ((rgb >> 16) & 255) | (rgb & 0xFF00) | ((rgb & 255) << 16); }

/// Every colour control: button, swatch and the colour it edits in the working copy.
struct Colour_Control_Type {
  int32_t button, swatch;
  // Returns a reference into whichever preferences it is given, so one entry serves both for
  // reading the colour to paint and for storing a newly chosen one.
  std::function<int32_t&(Preferences_Type&)> colour;
};

// Builds the table once, at the first call, and returns that same object afterwards. Painting, the
// button search and the swatch test all go through it, so a new colour control needs only an entry
// here besides its place on a page. The lambdas outlive the loops that make them and therefore
// capture the index or member pointer by value.
const std::vector<Colour_Control_Type>& Colour_Controls() {
  static const std::vector<Colour_Control_Type> controls = [] {
    std::vector<Colour_Control_Type> c;
    for (std::size_t i = 0; i < Text_Rows.size(); ++i)
      c.push_back({Text_Rows[i].button, Text_Rows[i].swatch, [i](Preferences_Type& p) -> int32_t& { return p.Text_Colour[i]; }});
    for (std::size_t i = 0; i < Scale_Rows.size(); ++i)
      c.push_back({Scale_Rows[i].button, Scale_Rows[i].swatch, [i](Preferences_Type& p) -> int32_t& { return p.Scale_Colour[i]; }});
    c.push_back({G2D_Back_Button, G2D_Back, [](Preferences_Type& p) -> int32_t& { return p.Graph2D_BackColour; }});
    c.push_back({G2D_Fore_Button, G2D_Fore, [](Preferences_Type& p) -> int32_t& { return p.Graph2D_ForeColour; }});
    c.push_back({G3D_Back_Button, G3D_Back, [](Preferences_Type& p) -> int32_t& { return p.Graph3D_BackColour; }});
    c.push_back({QV_Back_Button, QV_Back, [](Preferences_Type& p) -> int32_t& { return p.QV_BackColour; }});
    c.push_back({QV_Fore_Button, QV_Fore, [](Preferences_Type& p) -> int32_t& { return p.QV_ForeColour; }});
    // The order must be that of Surf_Colours, since the two are joined by index; the captions in
    // Surface_Page follow the same order. The contour members below are tied to Contour_Colours in
    // the same way.
    const std::array<int32_t Preferences_Type::*, 4> surf{&Preferences_Type::Surf_BackColour, &Preferences_Type::Surf_LatticeColour,
                                                           &Preferences_Type::Surf_MinZColour, &Preferences_Type::Surf_MaxZColour};
    for (std::size_t i = 0; i < surf.size(); ++i)
      c.push_back({Surf_Colours[i].first, Surf_Colours[i].second,
                   [m = surf[i]](Preferences_Type& p) -> int32_t& { return p.*m; }});
    const std::array<int32_t Preferences_Type::*, 4> contour{
        &Preferences_Type::Contour_BackColour, &Preferences_Type::Contour_ForeColour,
        &Preferences_Type::Contour_MinZColour, &Preferences_Type::Contour_MaxZColour};
    for (std::size_t i = 0; i < contour.size(); ++i)
      c.push_back({Contour_Colours[i].first, Contour_Colours[i].second,
                   [m = contour[i]](Preferences_Type& p) -> int32_t& { return p.*m; }});
    for (int32_t i = 0; i < 20; ++i)
      c.push_back({Custom_Button_1 + i, Custom_Swatch_1 + i,
                   [i](Preferences_Type& p) -> int32_t& { return p.Contour_Palette[static_cast<std::size_t>(i)]; }});
    c.push_back({Ycalc_Button, Ycalc_Swatch, [](Preferences_Type& p) -> int32_t& { return p.Ycalc_Colour; }});
    c.push_back({Ydiff_Button, Ydiff_Swatch, [](Preferences_Type& p) -> int32_t& { return p.Ydiff_Colour; }});
    c.push_back({Refl_Button, Refl_Swatch, [](Preferences_Type& p) -> int32_t& { return p.Refl_Colour; }});
    c.push_back({Excl_Button, Excl_Swatch, [](Preferences_Type& p) -> int32_t& { return p.Excl_Colour; }});
    // Two entries per profile, one for the line and one for the marker. The rule that a matched
    // marker follows its line is not part of the table; Colour_Button and Fill_Profile_Row apply
    // it.
    for (std::size_t i = 0; i < Profile_Rows.size(); ++i) {
      c.push_back({Profile_Rows[i].line_button, Profile_Rows[i].line_swatch,
                   [i](Preferences_Type& p) -> int32_t& { return p.ProfileStyle[i].line_colour; }});
      c.push_back({Profile_Rows[i].marker_button, Profile_Rows[i].marker_swatch,
                   [i](Preferences_Type& p) -> int32_t& { return p.ProfileStyle[i].marker_colour; }});
    }
    return c;
  }();
  return controls;
}

// ---------------------------------------------------------------------------
// The resource, page by page
// ---------------------------------------------------------------------------

Field_Resource List(int32_t id, const Strings& items, const std::string& caption = "") {
  Field_Resource f = Field(id, Field_Kind::Combo, caption);
  f.Items = items;
  return f;
}

// The default range 0..999 serves the size fields; the contour levels pass their own limits, 3 to
// 50.
Field_Resource Spin(int32_t id, const std::string& caption, int32_t min = 0, int32_t max = 999) {
  Field_Resource f = Field(id, Field_Kind::Spin, caption);
  f.Min = min;
  f.Max = max;
  return f;
}

/// A swatch (a text field painted in the colour) and the button that changes it; the
/// button names its item, as the kit lays the buttons out in a row of their own.
void Colour_Pair(std::vector<Field_Resource>& f, int32_t button, int32_t swatch, const std::string& caption,
                 const std::string& button_word = "Color") {
  // Adds two fields, swatch first and button second. The row counts given to Rows must therefore
  // count two cells for each colour.
  f.push_back(Field(swatch, Field_Kind::Text, caption));
  f.push_back(Field(button, Field_Kind::Push_Button, button_word + " " + caption));
}

/// Places the fields of a page in rows: `counts` fields in each row from the first, the
/// fields after them one a row.
std::vector<Field_Resource> Rows(std::vector<Field_Resource> f, const std::vector<int32_t>& counts) {
  // `next` runs through the fields while `row` counts up from 1. Five fields with counts {2, 1}
  // get the cells (1,1), (1,2), (2,1), (3,1) and (4,1). A count larger than what is left places
  // the remaining fields and stops, so a last row may be short. Fields are matched to rows purely
  // by their order, so adding one to a page shifts all those after it unless the counts are
  // changed too.
  std::size_t next = 0;
  int32_t row = 1;
  for (int32_t count : counts) {
    for (int32_t column = 1; column <= count && next < f.size(); ++column) f[next++].Cell = {row, column, 1, 1};
    ++row;
  }
  for (; next < f.size(); ++next) f[next].Cell = {row++, 1, 1, 1};
  return f;
}

std::vector<Field_Resource> Graph2D_Page() {
  std::vector<Field_Resource> f;
  const char* names[] = {"Title", "Label X", "Label Y"};
  for (std::size_t i = 0; i < Text_Rows.size(); ++i) {
    const Text_Row_Type& r = Text_Rows[i];
    // The Y label has its own list, with vertical and rotated choices, so the same position number
    // means something different there than for the title and the X label.
    f.push_back(List(r.position, i == 2 ? Y_Positions : Positions, names[i]));
    f.push_back(List(r.font, Fonts));
    f.push_back(List(r.style, Type_Styles));
    f.push_back(Spin(r.size, "Size"));
    Colour_Pair(f, r.button, r.swatch, names[i]);
  }
  f.push_back(List(Legend_Pos, Legend_Positions, "Legend"));
  f.push_back(List(Legend_Font, Fonts));
  f.push_back(List(Legend_Style, Type_Styles));
  f.push_back(Spin(Legend_Size, "Size"));
  const char* scales[] = {"Scale X", "Scale Y"};
  for (std::size_t i = 0; i < Scale_Rows.size(); ++i) {
    const Scale_Row_Type& r = Scale_Rows[i];
    // The format lists are created without items, and Fill_Plot_Pages disables them.
    f.push_back(List(r.format, {}, std::string(scales[i]) + " Format"));
    f.push_back(List(r.font, Fonts));
    f.push_back(List(r.style, Type_Styles));
    f.push_back(Spin(r.size, "Size"));
    Colour_Pair(f, r.button, r.swatch, scales[i]);
  }
  Colour_Pair(f, G2D_Back_Button, G2D_Back, "Background");
  Colour_Pair(f, G2D_Fore_Button, G2D_Fore, "Foreground");
  f.push_back(Field(G2D_Title_Single, Field_Kind::Text, "Single"));
  f.push_back(Field(G2D_Title_Multi, Field_Kind::Text, "Multi"));
  // Each text row takes six cells: position, font, style, size, swatch and button. The legend has
  // four because it has no colour, a scale has six with the format in place of the position, and
  // the two colour pairs share a row of four.
  return Rows(f, {6, 6, 6, 4, 6, 6, 4, 2});
}

std::vector<Field_Resource> Graph3D_Page() {
  std::vector<Field_Resource> f;
  f.push_back(Field(G3D_Title, Field_Kind::Text, "Plot 3D"));
  f.push_back(List(G3D_Type, {}, "Type"));
  Colour_Pair(f, G3D_Back_Button, G3D_Back, "Background");
  return Rows(f, {1, 1, 2});
}

std::vector<Field_Resource> QuickView_Page() {
  std::vector<Field_Resource> f;
  f.push_back(Field(QV_Page_Label, Field_Kind::Label, "Windowd QuickView PRF"));
  Colour_Pair(f, QV_Back_Button, QV_Back, "Background");
  Colour_Pair(f, QV_Fore_Button, QV_Fore, "Foreground");
  return Rows(f, {1, 2, 2});
}

/// The head of the surface and contour pages: title, type and four colours.
std::vector<Field_Resource> Title_Type_Colours(int32_t title, const std::string& title_caption, int32_t type,
                                               const Strings& types, const std::string& type_caption,
                                               const std::array<std::pair<int32_t, int32_t>, 4>& colours,
                                               const std::array<const char*, 4>& names) {
  std::vector<Field_Resource> f;
  f.push_back(Field(title, Field_Kind::Text, title_caption));
  f.push_back(List(type, types, type_caption));
  for (std::size_t i = 0; i < colours.size(); ++i) Colour_Pair(f, colours[i].first, colours[i].second, names[i]);
  // Title and type stand alone, then the four colour pairs take eight cells, two pairs to a row.
  return Rows(f, {1, 1, 4, 4});
}

std::vector<Field_Resource> Surface_Page() {
  return Title_Type_Colours(Surf_Title, "Plot 3D Surface", Surf_Type, Surface_Types, "Type graph", Surf_Colours,
                            {"Background", "Lattice", "Minimum Z", "Maximum Z"});
}

std::vector<Field_Resource> Profiles_Page() {
  std::vector<Field_Resource> f;
  for (std::size_t i = 0; i < Profile_Rows.size(); ++i) {
    const Profile_Row_Type& r = Profile_Rows[i];
    Colour_Pair(f, r.line_button, r.line_swatch, "Profile " + std::to_string(i + 1));
    f.push_back(List(r.style, Line_Styles));
    f.push_back(List(r.width, Widths, "Pitch"));
    Colour_Pair(f, r.marker_button, r.marker_swatch, "Marker " + std::to_string(i + 1));
    f.push_back(List(r.marker, Markers));
    f.push_back(Spin(r.marker_size, "Size"));
    f.push_back(Field(r.match, Field_Kind::Check, "Match"));
  }
  f.push_back(Field(All_Line_Colour, Field_Kind::Push_Button, "Same color"));
  f.push_back(List(All_Style, With_Head("------", Line_Styles), "All"));
  f.push_back(List(All_Width, With_Head("---", Widths)));
  f.push_back(Field(All_Marker_Colour, Field_Kind::Push_Button, "Same color"));
  f.push_back(List(All_Marker, With_Head("--------", Markers)));
  // A profile row has nine cells: two colour pairs, style, width, marker, size and match. The
  // count 9 is repeated once more for the thirteenth row, which holds the five "All" controls and
  // ends early.
  return Rows(f, std::vector<int32_t>(Profile_Rows.size() + 1, 9));
}

std::vector<Field_Resource> PRF_Page() {
  std::vector<Field_Resource> f;
  f.push_back(Field(PRF_Slot, Field_Kind::Label));
  f.push_back(Field(PRF_File, Field_Kind::Label));
  f.push_back(Field(Yobs_Label, Field_Kind::Label, "Yobs"));
  Colour_Pair(f, Ycalc_Button, Ycalc_Swatch, "Ycalc", "Change");
  f.push_back(List(Ycalc_Style, PRF_Line_Styles));
  f.push_back(List(Ycalc_Width, Widths, "Pitch"));
  f.push_back(List(Ycalc_Marker, Markers));
  f.push_back(Spin(Ycalc_Size, "Size"));
  Colour_Pair(f, Ydiff_Button, Ydiff_Swatch, "Ydif", "Change");
  f.push_back(List(Ydiff_Style, PRF_Line_Styles));
  f.push_back(List(Ydiff_Width, Widths, "Pitch"));
  f.push_back(List(Ydiff_Marker, Markers));
  f.push_back(Spin(Ydiff_Size, "Size"));
  Colour_Pair(f, Refl_Button, Refl_Swatch, "Reflexions", "Change");
  f.push_back(List(Refl_Width, Widths, "Pitch"));
  f.push_back(Field(Refl_Live, Field_Kind::Check, "Enable Live mode  Reflexions"));
  f.push_back(Field(Excl_Show_Box, Field_Kind::Check, "Show exclude regions"));
  Colour_Pair(f, Excl_Button, Excl_Swatch, "Exclude regions", "Change");
  f.push_back(Field(Excl_Match, Field_Kind::Check, "Match color with foreground"));
  f.push_back(Field(Excl_Sides, Field_Kind::Check, "Ignore exclude region at sides"));
  f.push_back(Field(Hide_Negative_Box, Field_Kind::Check, "Hide negative values"));
  // The counts follow the pushes above: slot and file, the Yobs label, six cells each for Ycalc
  // and Ydiff, three for the reflections, then the boxes one to a row, except for the colour pair
  // of the excluded regions.
  return Rows(f, {2, 1, 6, 6, 3, 1, 1, 2, 1, 1, 1});
}

std::vector<Field_Resource> Environment_Page() {
  std::vector<Field_Resource> f;
  for (const Environment_Row_Type& r : Environment_Rows) {
    f.push_back(Field(r.field, Field_Kind::Text, r.label));
    if (r.button != 0) f.push_back(Field(r.button, Field_Kind::Push_Button, "Search..."));
  }
  f.push_back(Field(Save_Context_Box, Field_Kind::Check, "Always save context"));
  f.push_back(Field(Internal_Editor_Box, Field_Kind::Check, "Use internal text editor"));
  // Eight environment rows have a field and a button. The console prefix has no button and so
  // takes one cell, and the two boxes share the last row.
  return Rows(f, {2, 2, 2, 2, 2, 2, 2, 2, 1, 2});
}

std::vector<Field_Resource> Contour_Page() {
  std::vector<Field_Resource> f =
      Title_Type_Colours(Contour_Title, "Plot 2D contour", Contour_Type, Contour_Types, "Type", Contour_Colours,
                         {"Background", "Foreground", "Minimum Z", "Maximum Z"});
  f.push_back(Spin(Contour_Levels, "# Levels", 3, 50));
  f.push_back(List(Contour_Granularity, Granularities, "Granularity"));
  // Twenty pairs make forty cells, which are the five rows of 8 in the counts below. They exist
  // whatever the granularity; Paint_Contour_Colours disables the ones not in use.
  for (int32_t i = 0; i < 20; ++i)
    Colour_Pair(f, Custom_Button_1 + i, Custom_Swatch_1 + i, std::to_string(i + 1), "C");
  f.push_back(Field(Contour_Palette_A, Field_Kind::Push_Button, "Palette A"));
  f.push_back(Field(Saturation_Box, Field_Kind::Check, "Apply Saturation Value"));
  Field_Resource v = Field(Saturation_Field, Field_Kind::Real, "Saturation Value (counts)");
  v.Format = "F12.1";
  f.push_back(v);
  // The title, the type, the four colours, levels and granularity, the custom colours
  // four to a row.
  std::vector<Field_Resource> placed = Rows(f, {1, 1, 4, 4, 2, 8, 8, 8, 8, 8, 1, 2});
  return placed;
}

// The position in this list matters: Preferences_Dialog_Resources joins entry p to
// Preference_Page_Dialogs[p], and the tab pages are made in this order. The Page_ numbers used to
// open or disable a page have to agree with it.
const std::vector<std::pair<std::string, std::vector<Field_Resource>>>& Pages() {
  static const std::vector<std::pair<std::string, std::vector<Field_Resource>>> pages{
      {"Graph 2D", Graph2D_Page()},       {"Graph 3D", Graph3D_Page()}, {"QuickView", QuickView_Page()},
      {"3D surface", Surface_Page()},     {"Profiles", Profiles_Page()}, {"PRF", PRF_Page()},
      {"Environment", Environment_Page()}, {"Graph 2D contour", Contour_Page()}};
  return pages;
}

// ---------------------------------------------------------------------------
// The open dialog
// ---------------------------------------------------------------------------

struct Dialog_State_Type {
  // `z` is the live program state, while `w` is a copy that Exit discards. Colours, line styles,
  // widths and a few types are edited in `w`. Titles, fonts, sizes and markers stay in their
  // controls until Apply reads them. The environment selectors and the boxes for the internal
  // editor and saved context change `z` at once.
  Zorvek_Type& z;
  Preferences_Type w;              ///< the working copy
  int32_t page = 1;
  bool profile_pages = true;
};

bool Is_Swatch(int32_t field) {
  return std::any_of(Colour_Controls().begin(), Colour_Controls().end(),
                     [field](const Colour_Control_Type& c) { return c.swatch == field; });
}

/// A field of any page enabled or disabled (a swatch shows its colour and takes no typing).
void Enable(Dialog_State_Type&, int32_t field, bool on) {
  // Disabling comes first, so a swatch can still be switched off. A swatch that is switched on
  // becomes read-only, which is why callers can use this for any field without checking its kind.
  kit::Set_Field_State(field, !on ? kit::Field_State::Disabled
                              : Is_Swatch(field) ? kit::Field_State::Read_Only
                                                 : kit::Field_State::Enabled);
}

/// Brings page `page` to the front.
void Show_Page(Dialog_State_Type& s, int32_t page) {
  s.page = page;
  kit::Put_Tab(Pref_Tabs, page);
}

void Paint(int32_t swatch, int32_t colour) { kit::Set_Field_Colour(swatch, -1, Kit_Colour(colour)); }

/// The number of custom contour colours shown: 4..20, a multiple of 4.
int32_t Fill_Colour_Count(int32_t n) { return std::clamp(n, 4, 20) / 4 * 4; }

/// The "C" buttons and swatches of the custom contour colours for the present number.
void Paint_Contour_Colours(Dialog_State_Type& s) {
  const int32_t n = s.w.Contour_NColours;
  // Runs over all 20 and not just the first n, so that lowering the number disables and greys the
  // colours no longer used, and raising it brings them back with the values still kept in the
  // palette.
  for (int32_t i = 0; i < 20; ++i) {
    Enable(s, Custom_Button_1 + i, i < n);
    if (i < n)
      Paint(Custom_Swatch_1 + i, s.w.Contour_Palette[static_cast<std::size_t>(i)]);
    else
      Paint(Custom_Swatch_1 + i, RGB(192, 192, 192));
  }
}

void Paint_Swatches(Dialog_State_Type& s) {
  for (const Colour_Control_Type& c : Colour_Controls()) {
    // The custom swatches are left to Paint_Contour_Colours, which knows how many are in use.
    // Painting them here from the palette would show colour in swatches that should be grey.
    const bool custom = c.swatch >= Custom_Swatch_1 && c.swatch < Custom_Swatch_1 + 20;
    if (!custom) Paint(c.swatch, c.colour(s.w));
  }
  Paint_Contour_Colours(s);
}

// Shows row i of the working copy, and also changes it: when match is set, the marker colour is
// overwritten with the line colour. Swatches are not painted here, so a caller that may have
// changed a colour has to call Paint_Swatches afterwards.
void Fill_Profile_Row(Dialog_State_Type& s, std::size_t i) {
  const Profile_Row_Type& r = Profile_Rows[i];
  Profile_Style_Type& p = s.w.ProfileStyle[i];
  // Style -1 (no line) becomes option 1, "-None-", and style 0 becomes option 2, "Solid".
  // Field_Change takes the 2 off again. Without a line the width has no effect, so its list is
  // disabled below.
  kit::Put_Option(r.style, p.line_style + 2);
  kit::Put_Option(r.width, p.line_width);
  Enable(s, r.width, p.line_style != -1);
  kit::Put_Check(r.match, p.match);
  Enable(s, r.marker_button, !p.match);
  if (p.match) p.marker_colour = p.line_colour;
  kit::Put_Option(r.marker, p.marker_type);
  kit::Put_Integer(r.marker_size, p.marker_size);
}

void Fill_Profiles_Page(Dialog_State_Type& s) {
  for (std::size_t i = 0; i < Profile_Rows.size(); ++i) Fill_Profile_Row(s, i);
  // The three "All" lists go back to their neutral head, which Field_Change takes as no request.
  kit::Put_Option(All_Style, 1);
  kit::Put_Option(All_Width, 1);
  kit::Put_Option(All_Marker, 1);
}

/// The PRF page: the profile file shown and the PRF preferences.
void PutFieldSubD_Pref_PRF(Dialog_State_Type& s) {
  Zorvek_Type& z = s.z;
  const Preferences_Type& w = s.w;
  // Fields taken from `w` are those whose changes Field_Change records there; fields taken from
  // `p` are read back from their controls by Apply. Fill_All copies `p` into `w` just before this
  // runs, so both sources describe the same settings.
  const Preferences_Type& p = z.Plot.Prefs;
  if (z.Store.PRF_In_Main) {
    const int32_t k = z.Store.Main_PRF_Slot;
    // Slots count from 1, so 0 means that no slot is set. That contradicts PRF_In_Main, as does a
    // slot beyond the number of loaded profiles, and both raise a fault before Slot_Info is called
    // with the number.
    if (k == 0) throw Zorvek_Fault("Fault: /vkz_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive=0");
    if (k > z.Store.N_Profiles)
      throw Zorvek_Fault("Fault: /vkz_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive>nperfiles");
    kit::Put_Text(PRF_File, Slot_Info(z.Store, k).file_name);
    kit::Put_Text(PRF_Slot, orvl::Fortran_Write("(i5)", k));
    // For a profile of kind "MONO" the line styles and widths of Ycalc and Ydiff cannot be
    // changed; the markers and colours stay open.
    const bool mono = orvl::Trim_Text(Slot_Info(z.Store, k).kind) == "MONO";
    for (int32_t f : {Ycalc_Style, Ycalc_Width, Ydiff_Style, Ydiff_Width}) Enable(s, f, !mono);
  } else {
    kit::Put_Text(PRF_File, "--- No file PRF loaded --");
    kit::Put_Text(PRF_Slot, "---");
  }
  // Adds 1 because PRF_Line_Styles starts with "Solid": style 0 is option 1.
  kit::Put_Option(Ycalc_Style, w.Ycalc_LineStyle + 1);
  kit::Put_Option(Ydiff_Style, w.Ydiff_LineStyle + 1);
  kit::Put_Option(Ycalc_Width, w.Ycalc_LineWidth);
  kit::Put_Option(Ydiff_Width, w.Ydiff_LineWidth);
  kit::Put_Option(Refl_Width, w.Refl_LineWidth);
  kit::Put_Option(Ycalc_Marker, p.Ycalc_Marker);
  kit::Put_Option(Ydiff_Marker, p.Ydiff_Marker);
  kit::Put_Integer(Ycalc_Size, p.Ycalc_MarkerSize);
  kit::Put_Integer(Ydiff_Size, p.Ydiff_MarkerSize);
  kit::Put_Check(Refl_Live, w.Refl_LiveMode);
  kit::Put_Check(Excl_Show_Box, p.Excl_Show);
  kit::Put_Check(Excl_Match, p.Excl_MatchFore);
  kit::Put_Check(Excl_Sides, p.Excl_IgnoreSides);
  kit::Put_Check(Hide_Negative_Box, p.Hide_Negative);
  Enable(s, Excl_Button, !p.Excl_MatchFore);
}

void Fill_Contour_Page(Dialog_State_Type& s) {
  Preferences_Type& w = s.w;
  kit::Put_Text(Contour_Title, w.Contour_Title);
  kit::Put_Option(Contour_Type, w.Contour_Type);
  // Out-of-range values are corrected in the working copy as well as on the page. The number of
  // colours is rounded down to a multiple of 4, so 10 becomes 8 and shows as option 2 of the
  // granularity, while 1 becomes 4 and 30 becomes 20.
  w.Contour_Levels = std::clamp(w.Contour_Levels, 3, 50);
  kit::Put_Integer(Contour_Levels, w.Contour_Levels);
  w.Contour_NColours = Fill_Colour_Count(w.Contour_NColours);
  kit::Put_Option(Contour_Granularity, w.Contour_NColours / 4);
  kit::Put_Check(Saturation_Box, w.Saturation_Apply);
  if (w.Saturation_Apply) kit::Put_Real(Saturation_Field, w.Saturation_Value);
  Paint_Contour_Colours(s);
}

void Fill_Environment_Page(Dialog_State_Type& s) {
  const Config_Type& c = s.z.Config;
  for (const Environment_Row_Type& r : Environment_Rows) kit::Put_Text(r.field, orvl::Trim_Text(c.*r.value));
  kit::Put_Check(Save_Context_Box, s.z.Plot.Prefs.Save_Context);
  const bool internal = s.z.Plot.Prefs.Internal_Editor;
  kit::Put_Check(Internal_Editor_Box, internal);
  // 1233 and 1238 are the text editor's field and its selector button in Environment_Rows; they
  // have no use while the internal editor is chosen.
  Enable(s, 1233, !internal);
  Enable(s, 1238, !internal);
}

void Fill_Plot_Pages(Dialog_State_Type& s) {
  const Preferences_Type& p = s.z.Plot.Prefs;
  for (std::size_t i = 0; i < Text_Rows.size(); ++i) {
    kit::Put_Option(Text_Rows[i].position, p.Text_Position[i]);
    kit::Put_Option(Text_Rows[i].font, p.Text_Font[i]);
    kit::Put_Option(Text_Rows[i].style, p.Text_Style[i]);
    kit::Put_Integer(Text_Rows[i].size, p.Text_Size[i]);
  }
  kit::Put_Option(Legend_Pos, p.Legend_Position);
  kit::Put_Option(Legend_Font, p.Legend_Font);
  kit::Put_Option(Legend_Style, p.Legend_Style);
  kit::Put_Integer(Legend_Size, p.Legend_Size);
  for (std::size_t i = 0; i < Scale_Rows.size(); ++i) {
    kit::Put_Option(Scale_Rows[i].font, p.Scale_Font[i]);
    kit::Put_Option(Scale_Rows[i].style, p.Scale_Style[i]);
    kit::Put_Integer(Scale_Rows[i].size, p.Scale_Size[i]);
    Enable(s, Scale_Rows[i].format, false);
  }
  kit::Put_Text(G2D_Title_Single, p.Title_Single);
  kit::Put_Text(G2D_Title_Multi, p.Title_Multi);
  kit::Put_Text(G3D_Title, p.Graph3D_Title);
  Enable(s, G3D_Type, false);
  kit::Put_Text(Surf_Title, p.Surf_Title);
  kit::Put_Option(Surf_Type, s.w.Surf_Type);
}

/// Copies the preferences into the working copy and fills every page.
void Fill_All(Dialog_State_Type& s) {
  // The copy comes first because the filling functions read `w`, and any edits not yet applied are
  // lost here. The swatches are painted last, since the filling can still change marker colours
  // and the number of contour colours.
  s.w = s.z.Plot.Prefs;
  Fill_Environment_Page(s);
  Fill_Profiles_Page(s);
  PutFieldSubD_Pref_PRF(s);
  Fill_Contour_Page(s);
  Fill_Plot_Pages(s);
  Paint_Swatches(s);
}

int32_t Option(int32_t field) { return kit::Get_Option(field); }

// Returns the number in the field, or `fallback` when the kit cannot deliver one. Apply passes the
// present preference, so an unreadable entry leaves the old value in place.
int32_t Integer(int32_t field, int32_t fallback) {
  int32_t v = fallback;
  return kit::Get_Integer(field, v) ? v : fallback;
}

/// A text for a preference of `length` characters; false with a message naming the
/// field when it is longer (a path cut short would name another file).
bool Fits(const Environment_Row_Type& r, const std::string& text) {
  // A text of exactly the allowed length passes. For the executable of the second row, 30
  // characters are accepted and 31 are refused with the message.
  if (text.size() <= r.length) return true;
  Error_Message(std::string("The text of \"") + r.label + "\" is longer than " + std::to_string(r.length) +
                " characters:" + CR + text);
  return false;
}

// Merges two sources into the live preferences: the values recorded in the working copy, and the
// controls whose changes are not recorded there. A new preference has to be taken from the side
// that really holds the user's change. This changes the program state in memory and redraws;
// writing a file is left to the save buttons.
void Apply(Dialog_State_Type& s) {
  Zorvek_Type& z = s.z;
  Preferences_Type& p = z.Plot.Prefs;
  const Preferences_Type& w = s.w;
  for (std::size_t i = 0; i < Profile_Rows.size(); ++i) {
    Profile_Style_Type& r = p.ProfileStyle[i];
    // The marker type and size of a single profile are read from the controls, because
    // Field_Change does not record changes to them. A choice in the "All" marker list arrives the
    // same way, since the refilled rows already show it.
    r.marker_type = Option(Profile_Rows[i].marker);
    r.marker_size = Integer(Profile_Rows[i].marker_size, r.marker_size);
    r.line_colour = w.ProfileStyle[i].line_colour;
    r.line_style = w.ProfileStyle[i].line_style;
    r.line_width = w.ProfileStyle[i].line_width;
    r.marker_colour = w.ProfileStyle[i].marker_colour;
    r.match = w.ProfileStyle[i].match;
  }
  // Titles are cut silently at their limit, unlike the environment texts, which are refused when
  // too long.
  p.Title_Single = kit::Get_Text(G2D_Title_Single).substr(0, 50);
  p.Title_Multi = kit::Get_Text(G2D_Title_Multi).substr(0, 50);
  for (std::size_t i = 0; i < Text_Rows.size(); ++i) {
    p.Text_Position[i] = Option(Text_Rows[i].position);
    p.Text_Font[i] = Option(Text_Rows[i].font);
    p.Text_Style[i] = Option(Text_Rows[i].style);
    p.Text_Size[i] = Integer(Text_Rows[i].size, p.Text_Size[i]);
    p.Text_Colour[i] = w.Text_Colour[i];
  }
  p.Legend_Position = Option(Legend_Pos);
  p.Legend_Font = Option(Legend_Font);
  p.Legend_Style = Option(Legend_Style);
  p.Legend_Size = Integer(Legend_Size, p.Legend_Size);
  for (std::size_t i = 0; i < Scale_Rows.size(); ++i) {
    p.Scale_Font[i] = Option(Scale_Rows[i].font);
    p.Scale_Style[i] = Option(Scale_Rows[i].style);
    p.Scale_Size[i] = Integer(Scale_Rows[i].size, p.Scale_Size[i]);
    p.Scale_Colour[i] = w.Scale_Colour[i];
  }
  p.Graph2D_BackColour = w.Graph2D_BackColour;
  p.Graph2D_ForeColour = w.Graph2D_ForeColour;
  // PRF page
  p.Ycalc_Marker = Option(Ycalc_Marker);
  p.Ydiff_Marker = Option(Ydiff_Marker);
  p.Ycalc_MarkerSize = Integer(Ycalc_Size, p.Ycalc_MarkerSize);
  p.Ydiff_MarkerSize = Integer(Ydiff_Size, p.Ydiff_MarkerSize);
  p.Ycalc_Colour = w.Ycalc_Colour;
  p.Ydiff_Colour = w.Ydiff_Colour;
  p.Refl_Colour = w.Refl_Colour;
  p.Ycalc_LineStyle = w.Ycalc_LineStyle;
  p.Ydiff_LineStyle = w.Ydiff_LineStyle;
  p.Ycalc_LineWidth = w.Ycalc_LineWidth;
  p.Ydiff_LineWidth = w.Ydiff_LineWidth;
  p.Refl_LineWidth = w.Refl_LineWidth;
  p.Refl_LiveMode = w.Refl_LiveMode;
  p.Excl_Show = kit::Get_Check(Excl_Show_Box);
  p.Excl_MatchFore = kit::Get_Check(Excl_Match);
  p.Excl_IgnoreSides = kit::Get_Check(Excl_Sides);
  p.Hide_Negative = kit::Get_Check(Hide_Negative_Box);
  p.Excl_Colour = w.Excl_Colour;
  // QuickView and Graph 3D
  p.QV_BackColour = w.QV_BackColour;
  p.QV_ForeColour = w.QV_ForeColour;
  p.Graph3D_Title = kit::Get_Text(G3D_Title).substr(0, 150);
  p.Graph3D_BackColour = w.Graph3D_BackColour;
  // Contour
  float saturation = p.Saturation_Value;
  const bool apply = kit::Get_Check(Saturation_Box);
  // If the box is ticked but the value cannot be read, the previous saturation value is kept. With
  // the box clear the stored value is left alone, so it is there again when saturation is switched
  // on later.
  if (apply && !kit::Get_Real(Saturation_Field, saturation)) saturation = p.Saturation_Value;
  p.Saturation_Apply = apply;
  if (apply) p.Saturation_Value = saturation;
  // The typed title is cut to 180 characters before the saturation note is added, so the stored
  // title can be longer than that. It runs after Saturation_Value is settled because the note
  // quotes that number.
  p.Contour_Title = Saturation_Title(kit::Get_Text(Contour_Title).substr(0, 180), apply, p.Saturation_Value);
  if (apply) kit::Put_Text(Contour_Title, p.Contour_Title);
  p.Contour_BackColour = w.Contour_BackColour;
  p.Contour_ForeColour = w.Contour_ForeColour;
  p.Contour_MinZColour = w.Contour_MinZColour;
  p.Contour_MaxZColour = w.Contour_MaxZColour;
  p.Contour_Type = w.Contour_Type;
  p.Contour_NColours = w.Contour_NColours;
  p.Contour_Palette = w.Contour_Palette;
  p.Contour_Levels = Integer(Contour_Levels, p.Contour_Levels);
  // Surface
  p.Surf_Title = kit::Get_Text(Surf_Title).substr(0, 150);
  p.Surf_BackColour = w.Surf_BackColour;
  p.Surf_LatticeColour = w.Surf_LatticeColour;
  p.Surf_MinZColour = w.Surf_MinZColour;
  p.Surf_MaxZColour = w.Surf_MaxZColour;
  p.Surf_Type = w.Surf_Type;
  // Environment
  for (const Environment_Row_Type& r : Environment_Rows) {
    const std::string text = orvl::Trim_Text(kit::Get_Text(r.field));
    // A text that is too long is reported and leaves the old value in the configuration; the
    // remaining rows are still stored.
    if (Fits(r, text)) z.Config.*r.value = text;
  }
  // An open QuickView window is drawn again with its stored full limits so that it shows the new
  // colours and styles.
  if (z.Plot.QV_Open) {
    const std::array<float, 4>& l = z.QV.QV_FullLimits;
    Plot_WinQVPRF(z, l[0], l[1], l[2], l[3]);
  }
  // The range of the profiles is worked out anew before the main plot is drawn. The dialog is
  // selected again around the redraw so that later kit calls address its fields.
  Calc_Profiles_Range(z);
  kit::Select_Dialog(Dialog_Preferences);
  Plot_Draw_Mode(z);
  kit::Select_Dialog(Dialog_Preferences);
}

// Records a changed control in the working copy and adjusts the controls that depend on it. The
// loop looks for a control of a profile row; the switch serves the others. A row's number matches
// no case, so it ends in the default branch. Controls handled in neither place keep their value
// themselves until Apply reads it.
void Field_Change(Dialog_State_Type& s, int32_t field) {
  Preferences_Type& w = s.w;
  for (std::size_t i = 0; i < Profile_Rows.size(); ++i) {
    const Profile_Row_Type& r = Profile_Rows[i];
    Profile_Style_Type& p = w.ProfileStyle[i];
    if (field == r.style) {
      // Undoes the shift of Fill_Profile_Row: option 1 gives -1 (no line), option 2 gives 0
      // (Solid).
      p.line_style = Option(r.style) - 2;
      Enable(s, r.width, p.line_style != -1);
    } else if (field == r.width) {
      p.line_width = Option(r.width);
    } else if (field == r.match) {
      p.match = kit::Get_Check(r.match);
      Enable(s, r.marker_button, !p.match);
      if (p.match) p.marker_colour = p.line_colour;
      Paint_Swatches(s);
    }
  }
  // Applies one change to all the profiles and refills each row at once, so the controls and the
  // working copy agree.
  const auto every_row = [&](auto change) {
    for (std::size_t i = 0; i < Profile_Rows.size(); ++i) {
      change(w.ProfileStyle[i]);
      Fill_Profile_Row(s, i);
    }
  };
  switch (field) {
    case All_Style:
      // Option 1 is the neutral head and is ignored, which also makes the reset to 1 below
      // harmless if it is reported as a change. The shift is 3, one more than for a single row
      // because of the head: option 2 ("-None-") gives -1 and option 3 ("Solid") gives 0.
      if (const int32_t k = Option(All_Style); k > 1) {
        every_row([k](Profile_Style_Type& p) { p.line_style = k - 3; });
        kit::Put_Option(All_Style, 1);
        for (const Profile_Row_Type& r : Profile_Rows) Enable(s, r.width, k != 2);
        Enable(s, All_Width, k != 2);
      }
      return;
    case All_Width:
      // The head shifts the list by one, so option 2 is width 1 and option 6 is width 5. The
      // marker list below is shifted the same way.
      if (const int32_t k = Option(All_Width); k > 1) {
        every_row([k](Profile_Style_Type& p) { p.line_width = k - 1; });
        kit::Put_Option(All_Width, 1);
      }
      return;
    case All_Marker:
      if (const int32_t k = Option(All_Marker); k > 1) {
        every_row([k](Profile_Style_Type& p) { p.marker_type = k - 1; });
        kit::Put_Option(All_Marker, 1);
      }
      return;
    case Ycalc_Style: w.Ycalc_LineStyle = Option(Ycalc_Style) - 1; return;
    case Ydiff_Style: w.Ydiff_LineStyle = Option(Ydiff_Style) - 1; return;
    case Ycalc_Width: w.Ycalc_LineWidth = Option(Ycalc_Width); return;
    case Ydiff_Width: w.Ydiff_LineWidth = Option(Ydiff_Width); return;
    case Refl_Width: w.Refl_LineWidth = Option(Refl_Width); return;
    case Refl_Live: w.Refl_LiveMode = kit::Get_Check(Refl_Live); return;
    case Excl_Match: {
      const bool on = kit::Get_Check(Excl_Match);
      Enable(s, Excl_Button, !on);
      // The foreground colour is copied once here; a later change of the foreground reaches the
      // excluded regions through Colour_Button.
      if (on) w.Excl_Colour = w.Graph2D_ForeColour;
      Paint_Swatches(s);
      return;
    }
    case Contour_Type: w.Contour_Type = Option(Contour_Type); return;
    case Contour_Granularity:
      // Option 3 gives 12 colours. The palette itself is not touched, so colours beyond the new
      // number are kept.
      w.Contour_NColours = 4 * Option(Contour_Granularity);
      Paint_Contour_Colours(s);
      return;
    case Surf_Type:
      w.Surf_Type = Option(Surf_Type);
      Paint_Swatches(s);
      return;
    case Internal_Editor_Box: {
      const bool on = kit::Get_Check(Internal_Editor_Box);
      // Goes straight into the live preferences without waiting for Apply, as the saved-context
      // box does below. Leaving the dialog does not undo it.
      s.z.Plot.Prefs.Internal_Editor = on;
      Enable(s, 1233, !on);
      Enable(s, 1238, !on);
      return;
    }
    case Save_Context_Box: s.z.Plot.Prefs.Save_Context = kit::Get_Check(Save_Context_Box); return;
    default: return;
  }
}

// Converts to the kit's byte order for the colour dialog and back for the result. An empty result
// means that no colour was chosen, and callers then leave the old one. The preferences dialog is
// selected again either way.
std::optional<int32_t> Choose_Colour(int32_t colour) {
  const std::optional<int32_t> chosen = kit::Ask_Colour(Kit_Colour(colour));
  kit::Select_Dialog(Dialog_Preferences);
  if (!chosen) return std::nullopt;
  return Pref_Colour(*chosen);
}

/// A colour button of a page; false when `button` is none.
bool Colour_Button(Dialog_State_Type& s, int32_t button) {
  Preferences_Type& w = s.w;
  // The colour dialog starts from the first profile's line colour. Profiles with match set take
  // the new colour for their marker too, which keeps line and marker equal.
  if (button == All_Line_Colour) {
    if (const auto c = Choose_Colour(w.ProfileStyle[0].line_colour))
      for (Profile_Style_Type& p : w.ProfileStyle) {
        p.line_colour = *c;
        if (p.match) p.marker_colour = *c;
      }
  } else if (button == All_Marker_Colour) {
    // Profiles with match set are passed over, because their marker must keep the colour of the
    // line.
    if (const auto c = Choose_Colour(w.ProfileStyle[0].marker_colour))
      for (Profile_Style_Type& p : w.ProfileStyle)
        if (!p.match) p.marker_colour = *c;
  } else if (button == Contour_Palette_A) {
    // The palette returned has as many entries as colours in use, so with 8 colours the first 8
    // are replaced and the other 12 stay as they were.
    const std::vector<int32_t> palette = Palette_A(w.Contour_NColours);
    std::copy(palette.begin(), palette.end(), w.Contour_Palette.begin());
  } else {
    const auto it = std::find_if(Colour_Controls().begin(), Colour_Controls().end(),
                                 [button](const Colour_Control_Type& c) { return c.button == button; });
    // Tells Push_Button that this is no colour button, so that it goes on to the environment
    // selectors and the general buttons.
    if (it == Colour_Controls().end()) return false;
    const auto c = Choose_Colour(it->colour(w));
    if (c) {
      it->colour(w) = *c;
      // A new line colour also goes to the marker of the same profile when match is set. Marker
      // buttons need no such step.
      for (std::size_t i = 0; i < Profile_Rows.size(); ++i)
        if (button == Profile_Rows[i].line_button && w.ProfileStyle[i].match) w.ProfileStyle[i].marker_colour = *c;
      // The box itself is asked, not the working copy, since Field_Change does not record the tick
      // there.
      if (button == G2D_Fore_Button && kit::Get_Check(Excl_Match)) w.Excl_Colour = *c;
    }
  }
  Paint_Swatches(s);
  return true;
}

/// An environment selector; false when `button` is none.
bool Environment_Button(Dialog_State_Type& s, int32_t button) {
  // The row without a selector has button 0, so 0 is excluded and cannot match it.
  const auto it = std::find_if(Environment_Rows.begin(), Environment_Rows.end(),
                               [button](const Environment_Row_Type& r) { return r.button == button && button != 0; });
  if (it == Environment_Rows.end()) return false;
  // Refers to the live configuration, so an accepted choice counts at once and Exit does not take
  // it back.
  std::string& value = s.z.Config.*it->value;
  std::string chosen;
  // Field 1232 holds a directory and gets the folder dialog; the other rows ask for a file. Both
  // start from the present value.
  if (it->field == 1232) {
    const std::optional<std::string> folder = kit::Ask_Folder(it->title, orvl::Trim_Text(value));
    if (folder) chosen = *folder;
  } else {
    const std::string filter = it->field == 1563 ? "Input executable Kestrane File |*.exe;*|" : "Programs files|*.exe;*|";
    const std::vector<std::string> files =
        kit::Ask_File({kit::File_Mode::Open, it->title, filter, orvl::Trim_Text(value), false});
    if (!files.empty()) chosen = files.front();
  }
  kit::Select_Dialog(Dialog_Preferences);
  // Nothing chosen, or a text too long for the row, leaves the old value. The result is still true
  // because the button was recognised.
  if (chosen.empty() || !Fits(*it, chosen)) return true;
  value = chosen;
  kit::Put_Text(it->field, chosen);
  return true;
}

// Passes the live state, not the working copy, so edits that have not been applied are not
// included. `err` starts as true, so the save counts as failed unless the call clears it.
void Save_File(Dialog_State_Type& s, const std::string& location) {
  bool err = true;
  std::string errmess;
  Write_Preferences_File(s.z, location, err, errmess);
  if (err) Error_Message("Trouble saving preferences! Check file!");
  kit::Select_Dialog(Dialog_Preferences);
}

void Load_Local(Dialog_State_Type& s) {
  Zorvek_Type& z = s.z;
  const std::string path = kit::Current_Folder() + z.Config.DirSep + orvl::Trim_Text(z.Config.setfilename);
  std::error_code ec;
  // The error_code form returns false instead of throwing when the path cannot be examined, so
  // that case gets the same message as a missing file.
  if (!std::filesystem::is_regular_file(path, ec)) {
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, "ERROR: Local preferences file not found",
                     "Loading preferences file");
    kit::Select_Dialog(Dialog_Preferences);
    return;
  }
  bool err = true;
  std::string errmess;
  Read_Preferences_File(z, path, err, errmess);
  if (err) {
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation,
                     std::string("ERROR: Reading local preferences file.") + CR + orvl::Trim_Text(errmess) + CR +
                         "The preferences default will be restore",
                     "Loading preferences file");
    // After a failed read the preferences are set up again by Init_Plot_Colours, so the pages
    // below are not filled from a half-read file.
    Init_Plot_Colours(z.Plot.Prefs);
  }
  kit::Select_Dialog(Dialog_Preferences);
  // Refills the pages from what was loaded, which drops unapplied edits, and then redraws the main
  // plot with it.
  Fill_All(s);
  Plot_Draw_Mode(z);
  kit::Select_Dialog(Dialog_Preferences);
}

void Push_Button(Dialog_State_Type& s, int32_t button) {
  // The two helpers return true once they have served the button, even when the user cancelled, so
  // the switch sees just the save, load and apply buttons. Exit is handled by the message loop and
  // does not arrive here.
  if (Colour_Button(s, button) || Environment_Button(s, button)) return;
  switch (button) {
    case Pref_Save_Global: Save_File(s, "global"); return;
    case Pref_Save_Local: Save_File(s, "local"); return;
    case Pref_Load_Local: Load_Local(s); return;
    case Pref_Apply: Apply(s); return;
    default: return;
  }
}

}  // namespace

// Picks the page that suits the present plot. In "single" mode with a PRF loaded this is the PRF
// page, without one the Graph 2D page. An unknown mode gives page 1, and an open QuickView window
// overrides all of these.
int32_t First_Preferences_Page(const std::string& mode, bool prf_loaded, bool quick_view_open) {
  int32_t page = 1;
  if (mode == "none") page = Page_Environment;
  else if (mode == "single" || mode == "multi" || mode == "multi_log") page = prf_loaded ? Page_PRF : Page_Graph2D;
  else if (mode == "graph2dcontour" || mode == "graph2dcontour_log") page = Page_Contour;
  else if (mode == "graph3d") page = Page_Graph3D;
  else if (mode == "graph3dsurf") page = Page_Surface;
  return quick_view_open ? Page_QuickView : page;
}

// Must stay in step with First_Preferences_Page: the modes refused here are ones for which that
// function does not pick the PRF page, so the dialog does not open on a disabled page.
bool Profile_Pages_Enabled(const std::string& mode) {
  return mode != "graph2dcontour" && mode != "graph2dcontour_log" && mode != "graph3d" && mode != "graph3dsurf";
}

// Keeps at most one saturation note at the end of a title. "Map" with value 1500 becomes "Map
// (Saturation:   1500.0 )", the number filling nine characters. Applying 200 to that replaces the
// number instead of adding a second note, and switching saturation off gives "Map" again. Text
// typed after the mark is lost in both cases, because everything from there on is replaced or
// removed.
std::string Saturation_Title(const std::string& title_text, bool apply, float value) {
  static const std::string Mark = "(Saturation:";
  const std::string title = orvl::Trim_Text(title_text);
  const std::size_t at = title.find(Mark);
  if (!apply) return at == std::string::npos ? title : orvl::Trim_Text(title.substr(0, at));
  const std::string tail = orvl::Fortran_Write("(f9.1)", value) + " )";
  if (at != std::string::npos) return title.substr(0, at + Mark.size()) + tail;
  return title + " " + Mark + tail;
}

// Returns exactly Fill_Colour_Count(n) colours, so 10 gives the list of 8. That count can only be
// 4, 8, 12, 16 or 20, which leaves 20 for the default branch. Colour_Button copies the result over
// the front of the palette and relies on it having no more than 20 entries.
std::vector<int32_t> Palette_A(int32_t n) {
  const std::vector<int32_t> p16{RGB(255, 255, 255), RGB(255, 255, 162), RGB(255, 255, 0), RGB(212, 255, 0),
                                 RGB(150, 255, 0),   RGB(0, 255, 0),     RGB(0, 192, 64),  RGB(0, 128, 128),
                                 RGB(200, 193, 255), RGB(0, 169, 255),   RGB(0, 0, 255),   RGB(100, 0, 115),
                                 RGB(170, 0, 153),   RGB(255, 0, 137),   RGB(100, 0, 115), RGB(255, 0, 0)};
  switch (Fill_Colour_Count(n)) {
    case 4: return {RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)};
    case 8:
      return {RGB(255, 255, 192), RGB(255, 255, 0), RGB(192, 255, 0), RGB(0, 255, 0),
              RGB(0, 128, 128),   RGB(0, 0, 255),   RGB(128, 0, 128), RGB(255, 0, 0)};
    case 12:
      return {RGB(255, 255, 255), RGB(255, 255, 162), RGB(255, 255, 0), RGB(212, 255, 0),
              RGB(150, 255, 0),   RGB(0, 255, 0),     RGB(0, 192, 64),  RGB(0, 128, 128),
              RGB(0, 0, 255),     RGB(64, 0, 192),    RGB(128, 0, 128), RGB(255, 0, 0)};
    case 16: return p16;
    default: {
      std::vector<int32_t> p20 = p16;
      p20.insert(p20.end(), {RGB(170, 0, 153), RGB(255, 0, 137), RGB(100, 0, 115), RGB(255, 0, 0)});
      return p20;
    }
  }
}

// Makes one dialog per page and then the outer dialog, whose tab control refers to the pages by
// number. Page p takes its number from Preference_Page_Dialogs[p], so that array needs an entry
// for each page, in the same order.
std::vector<kit::Dialog_Resource> Preferences_Dialog_Resources() {
  std::vector<kit::Dialog_Resource> all;
  std::vector<int32_t> ids;
  std::vector<std::string> titles;
  for (std::size_t p = 0; p < Pages().size(); ++p) {
    const auto& [title, fields] = Pages()[p];
    all.push_back({Preference_Page_Dialogs[p], title, 0, 0, fields});
    ids.push_back(Preference_Page_Dialogs[p]);
    titles.push_back(title);
  }
  kit::Dialog_Resource d{Dialog_Preferences, "Preferences", 760, 560, {}};
  d.Fields.push_back(kit::Tab_Pages(Pref_Tabs, ids, titles));
  d.Fields.push_back(Field(Pref_Apply, Field_Kind::Push_Button, "Apply"));
  d.Fields.push_back(Field(Pref_Exit, Field_Kind::Push_Button, "Exit"));
  d.Fields.push_back(Field(Pref_Save_Global, Field_Kind::Push_Button, "Save global preferences"));
  d.Fields.push_back(Field(Pref_Save_Local, Field_Kind::Push_Button, "Save local pref."));
  d.Fields.push_back(Field(Pref_Load_Local, Field_Kind::Push_Button, "Load local pref."));
  all.push_back(std::move(d));
  return all;
}

void Preferences_Dialog(Zorvek_Type& z) {
  // If the dialog cannot be loaded, nothing has been changed yet and there is nothing to undo.
  if (!kit::Load_Dialog(Dialog_Preferences)) return;
  Dialog_State_Type s{z, z.Plot.Prefs, 1, true};
  const std::string mode = orvl::Trim_Text(z.Plot.PlotMode);
  // Switching a swatch on through Enable makes it read-only, so it can show its colour without
  // accepting text.
  for (const Colour_Control_Type& c : Colour_Controls()) Enable(s, c.swatch, true);
  Fill_All(s);
  kit::Show_Dialog(Dialog_Preferences, kit::Show_Mode::Semi_Modeless);
  s.profile_pages = Profile_Pages_Enabled(mode);
  // The profile pages cannot be chosen in the contour, 3-D and surface modes.
  for (int32_t page : {Page_Profiles, Page_PRF})
    kit::Set_Page_State(Pref_Tabs, page, s.profile_pages ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  Show_Page(s, First_Preferences_Page(mode, z.Store.PRF_In_Main, z.Plot.QV_Open));
  // The earlier report settings are remembered and put back at the end, because the loop below
  // needs both kinds of report and other code may rely on its own setting. Leave the loop with
  // break, not return, so that the restore and the unloading still run.
  const bool field_reports = kit::Report_On(kit::Report_Kind::Field_Change);
  const bool tab_reports = kit::Report_On(kit::Report_Kind::Tab_Change);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Set_Report(kit::Report_Kind::Tab_Change, true);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    // Handled before the owner test, so that uncovering a window other than this dialog also gets
    // its picture restored. The swatches are painted again as well, and the dialog is selected
    // once more afterwards.
    if (m.Kind == kit::Message_Kind::Expose) {
      Paint_Swatches(s);
      Plot_Restore_Bitmap(z);
      kit::Select_Dialog(Dialog_Preferences);
      continue;
    }
    // Other messages from windows that do not belong to this dialog are dropped while it is open.
    if (kit::Owner_Dialog(m.Window) != Dialog_Preferences) continue;
    kit::Select_Dialog(Dialog_Preferences);
    // Closing the window and pressing Exit end the loop alike: neither applies anything, and the
    // working copy goes away with `s`.
    if (m.Kind == kit::Message_Kind::Close_Request) break;
    if (m.Kind == kit::Message_Kind::Push_Button) {
      if (m.Value == Pref_Exit) break;
      Push_Button(s, m.Value);
    } else if (m.Kind == kit::Message_Kind::Tab_Changed && m.Value == Pref_Tabs) {
      s.page = m.Value2;
    } else if (m.Kind == kit::Message_Kind::Field_Changed) {
      Field_Change(s, m.Value);
    }
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, field_reports);
  kit::Set_Report(kit::Report_Kind::Tab_Change, tab_reports);
  kit::Unload_Dialog(Dialog_Preferences);
}

}  // namespace zv
