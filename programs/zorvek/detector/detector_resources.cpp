// detector_resources.cpp
// Dialogs and toolbar of the detector mode: the numor dialog of the left pane, the
// reading progress, the typed UB matrix and the toolbar of the graphics pane.
#include "kit/graphics.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/shell/toolbar_icons.hpp"

namespace zv {

namespace {

using kit::Field;
using kit::Field_Kind;
using kit::Inside;
using kit::Placed;

// Builds the dialog and toolbar descriptions of the detector mode as plain data, with no window
// opened and no event handled here. Each dialog function fills a local resource with fields, and
// Detector_Dialog_Resources returns the three dialogs together. Field makes one control from an
// id, a kind and a caption, Inside ties a control to the group box with the given id, and Placed
// gives it a row. Spin makes a number field from 0 up to 2147483647, the largest int32_t, so a
// negative numor is outside its limits.
kit::Field_Resource Spin(int32_t id, const std::string& caption) {
  kit::Field_Resource f = Field(id, Field_Kind::Spin, caption);
  f.Min = 0;
  f.Max = 2147483647;
  return f;
}

kit::Dialog_Resource Numor_Dialog() {
  kit::Dialog_Resource d{Dialog_Det2D, "", 340, 640, {}};
  auto& f = d.Fields;
  // Fields that need more than an id, kind and caption are completed as local variables first.
  // push_back stores a copy, so a later change to the local would not reach the dialog, and a
  // reference kept to a stored element could dangle once the vector grows.
  kit::Field_Resource instrument = Field(Det2D_Instrument_Combo, Field_Kind::Combo, "Instrument:");
  instrument.Items = {"*** Select Instrument ***", "Cadro", "Fenlo", "Fenlonew", "Gavro", "Istrel", "Vorsk", "2D_MATRIX"};
  f.push_back(instrument);
  f.push_back(Field(Det2D_Load_Settings, Field_Kind::Check, "Load instrument settings"));
  f.push_back(Field(Det2D_Instrument_File, Field_Kind::Text, "Instrument file:"));
  f.push_back(Field(Det2D_Instrument_Button, Field_Kind::Push_Button, "..."));
  // 1700 and 1701 are written as plain numbers because they only link a group box with its
  // members: the first argument of Inside must repeat the id of the box.
  f.push_back(Field(1700, Field_Kind::Group_Box, "Data Directory"));
  // Takes no caption of its own, since the title of the surrounding box already tells what it
  // holds.
  f.push_back(Inside(1700, Field(Det2D_Dir_Text, Field_Kind::Text)));
  f.push_back(Inside(1700, Field(Det2D_Dir_Button, Field_Kind::Push_Button, "...")));
  f.push_back(Field(1701, Field_Kind::Group_Box, "Searching by Numor (VELDUIN)"));
  f.push_back(Inside(1701, Field(Det2D_Search_Numor, Field_Kind::Integer, "Numor:")));
  f.push_back(Inside(1701, Field(Det2D_Year, Field_Kind::Combo, "Year:")));
  kit::Field_Resource cycle = Field(Det2D_Cycle, Field_Kind::Combo, "Cycle:");
  cycle.Items = {"1", "2", "3", "4", "5", "6", "7", "---"};
  f.push_back(Inside(1701, cycle));
  f.push_back(Inside(1701, Field(Det2D_Search, Field_Kind::Push_Button, "Search")));
  f.push_back(Field(Det2D_Numor_Initial, Field_Kind::Integer, "Numor initial:"));
  f.push_back(Field(Det2D_Numor_Final, Field_Kind::Integer, "Numor final:"));
  f.push_back(Spin(Det2D_Read_From, "Read Numors from:"));
  f.push_back(Spin(Det2D_Read_To, "to:"));
  f.push_back(Field(Det2D_Read_Button, Field_Kind::Push_Button, "Read"));
  f.push_back(Field(Det2D_Indicator, Field_Kind::Label, " "));
  f.push_back(Field(Det2D_UB_Button, Field_Kind::Push_Button, "Read UB-matrix"));
  kit::Field_Resource space = Field(Det2D_Space, Field_Kind::Combo, "View:");
  space.Items = {"Detector Space", "Reciprocal Space"};
  f.push_back(space);
  kit::Field_Resource h = Field(Det2D_View_H, Field_Kind::Radio, "H-View");
  // The three view buttons carry the same group number, which marks them as alternatives to one
  // another. A fourth view would need it too.
  h.Group = 1;
  kit::Field_Resource k = Field(Det2D_View_K, Field_Kind::Radio, "K-View");
  k.Group = 1;
  kit::Field_Resource l = Field(Det2D_View_L, Field_Kind::Radio, "L-View");
  l.Group = 1;
  f.push_back(h);
  f.push_back(k);
  f.push_back(l);
  f.push_back(Field(Det2D_Accept_View, Field_Kind::Push_Button, "Accept View"));
  f.push_back(Field(Det2D_Projection_Button, Field_Kind::Push_Button, "Projection"));
  f.push_back(Field(Det2D_First_Numor, Field_Kind::Push_Button, "|<"));
  // The captions "<" and ">" occur twice, here for numors and further down for frames, so these
  // buttons can be told apart by id only.
  f.push_back(Field(Det2D_Prev_Numor, Field_Kind::Push_Button, "<"));
  f.push_back(Field(Det2D_Next_Numor, Field_Kind::Push_Button, ">"));
  f.push_back(Field(Det2D_Last_Numor, Field_Kind::Push_Button, ">|"));
  f.push_back(Field(Det2D_Display_Numor, Field_Kind::Integer, "Display Numor"));
  f.push_back(Field(Det2D_First_Frame, Field_Kind::Push_Button, "<<"));
  f.push_back(Field(Det2D_Prev_Frame, Field_Kind::Push_Button, "<"));
  f.push_back(Field(Det2D_Next_Frame, Field_Kind::Push_Button, ">"));
  f.push_back(Field(Det2D_Last_Frame, Field_Kind::Push_Button, ">>"));
  f.push_back(Field(Det2D_Brightest, Field_Kind::Push_Button, "^"));
  f.push_back(Field(Det2D_Display_Frame, Field_Kind::Integer, "Display Frames"));
  f.push_back(Field(Det2D_Header, Field_Kind::Text, "Header:"));
  f.push_back(Field(Det2D_Title, Field_Kind::Text, "Title:"));
  f.push_back(Field(Det2D_Reflection, Field_Kind::Text, "Reflection:"));
  f.push_back(Field(Det2D_Angles, Field_Kind::Text, "Angles:"));
  f.push_back(Field(Det2D_Frames_Count, Field_Kind::Integer, "N. Frames:"));
  f.push_back(Field(Det2D_Wavelength, Field_Kind::Real, "Wavelength:"));
  f.push_back(Field(Det2D_Scan_Type, Field_Kind::Text, "Scan Type:"));
  f.push_back(Field(Det2D_Preferences, Field_Kind::Push_Button, "Preferences"));
  // The frame and numor buttons stand in rows of their own.
  int32_t row = 0;
  // Rows are numbered in the order of the push_back calls, so moving a call moves the control.
  // Members of a group box are skipped and use up no number: the instrument combo gets row 1, the
  // Data Directory box row 5, the numor search box row 6 and "Numor initial:" row 7. The loop runs
  // over references because Placed returns the changed field, which has to be stored back.
  for (kit::Field_Resource& x : f) {
    if (x.Container != 0) continue;
    x = Placed(x, ++row, 1);
  }
  return d;
}

kit::Dialog_Resource Reading_Dialog() {
  kit::Dialog_Resource d{Dialog_Det2D_Reading, "Reading Numors...", 320, 90, {}};
  d.Fields.push_back(Field(Det2D_Progress, Field_Kind::Progress, "Reading Numors..."));
  return d;
}

kit::Dialog_Resource UB_Dialog() {
  kit::Dialog_Resource d{Dialog_Det2D_UB, "Reading UB-Matrix", 420, 260, {}};
  // The label ids go on from the group box numbers of the numor dialog, so no number is used twice
  // in these dialogs.
  d.Fields.push_back(Field(1702, Field_Kind::Label,
                           "The Busing-Levy UB matrix: its columns are the Cartesian components of a*, b* and c*."));
  d.Fields.push_back(Field(1703, Field_Kind::Label, "Type the three rows, or paste them from an editor."));
  kit::Field_Resource text = Field(Det2D_UB_Field, Field_Kind::Text);
  // The matrix is entered as three rows in this one field, which therefore has to accept line
  // breaks.
  text.Multi_Line = true;
  d.Fields.push_back(text);
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

}  // namespace

// Builds all three descriptions afresh at each call, so a caller may change its list without
// affecting later ones.
std::vector<kit::Dialog_Resource> Detector_Dialog_Resources() { return {Numor_Dialog(), Reading_Dialog(), UB_Dialog()}; }

// Entries with id 0 and no texts stand between groups of buttons: two plots, two further plots,
// three intensity scales and two selection tools. A new button belongs inside its group, on the
// right side of these entries.
kit::Toolbar_Resource Detector_Toolbar_Resource() {
  return {Det2D_Toolbar,
          {{Cmd_Det2D_Contour, "det2d_contour", "Contour Plot"},
           {Cmd_Det2D_Omega, "det2d_omega", "Omega Scan"},
           {0, "", ""},
           {Cmd_Det2D_Cross_Section, "det2d_cut", "Cross Section Plot"},
           {Cmd_Det2D_3D, "det2d_3d", "3D Plot"},
           {0, "", ""},
           {Cmd_Det2D_Linear, "det2d_linear", "Linear intensity scale"},
           {Cmd_Det2D_Log, "det2d_log", "Logarithimic intensity scale"},
           {Cmd_Det2D_Root, "det2d_root", "Root square intensity scale"},
           {0, "", ""},
           {Cmd_Det2D_Rectangle, "det2d_rectangle", "rectangle select"},
           {Cmd_Det2D_Line, "det2d_line", "line select"}}};
}

std::vector<kit::Icon_Resource> Detector_Toolbar_Icons() { return Detector_Icons(); }

}  // namespace zv
