// Tests of dialogs: loading and showing in each mode, nested modal loops, field kinds
// read back, field states, failed reads, and of grid fields.
#include <algorithm>
#include <fstream>

#include "kit/grids.hpp"
#include "kit/messages.hpp"

#include "kit_fixture.hpp"

namespace {
using namespace kit_test;
using kit::Message_Kind;
using kit::Message_Type;

class Kit_Dialogs : public Kit_Test {};

TEST_F(Kit_Dialogs, LoadSelectAndUnload) {
  Start({});
  EXPECT_FALSE(kit::Load_Dialog(9999));
  // A later call that succeeds clears the error state, so it has to be read straight after the
  // call it is about.
  EXPECT_TRUE(kit::Kit_Error());
  ASSERT_TRUE(kit::Load_Dialog(Form));
  // Loading also selects. Field calls such as Get_Text name no dialog and work on the selected
  // one, which is why the next line can read the label at once.
  EXPECT_EQ(kit::Selected_Dialog(), Form);
  EXPECT_EQ(kit::Get_Text(F_Label), "Name");
  ASSERT_TRUE(kit::Load_Dialog(Small));
  EXPECT_TRUE(kit::Select_Dialog(Form));
  // Small is still loaded and does hold field 2001, yet the call fails: the search does not go
  // past the selected dialog, here Form.
  kit::Put_Text(2001, "not in this dialog");
  EXPECT_TRUE(kit::Kit_Error());
  kit::Unload_Dialog(Form);
  EXPECT_FALSE(kit::Dialog_Loaded(Form));
  EXPECT_FALSE(kit::Select_Dialog(Form));
}

TEST_F(Kit_Dialogs, TitleSetAtRunTimeIsShownAndRecorded) {
  Start({});
  kit::Set_Dialog_Title(Form, "not loaded");
  EXPECT_TRUE(kit::Kit_Error());
  ASSERT_TRUE(kit::Load_Dialog(Form));
  const std::string resource_title = kit::Dialog_Title(Form);
  // The two spaces are deliberate: both the title read back and the recorded line must keep them
  // unchanged.
  kit::Set_Dialog_Title(Form, "Atoms: Phase  2");
  EXPECT_FALSE(kit::Kit_Error());
  EXPECT_EQ(kit::Dialog_Title(Form), "Atoms: Phase  2");
  const auto& r = kit::Headless_Record();
  EXPECT_NE(std::find(r.begin(), r.end(), "title " + std::to_string(Form) + " Atoms: Phase  2"), r.end());
  // A new load starts from the resource again.
  kit::Unload_Dialog(Form);
  ASSERT_TRUE(kit::Load_Dialog(Form));
  EXPECT_EQ(kit::Dialog_Title(Form), resource_title);
  // A dialog that is not loaded has an empty title.
  EXPECT_EQ(kit::Dialog_Title(9999), "");
}

// The arrows of a real spinner: its step, the page keys' large step (the step when none),
// its bounds and format; a text that is no number steps from the lower bound.
TEST(Kit_Real_Spinner, StepsKeepTheFormatTheBoundsAndTheStepsDigits) {
  // The stepping works on the field's resource and a text alone, so no kit is started and the
  // fixture is not needed.
  kit::Field_Resource r = kit::Field(1, kit::Field_Kind::Real, "Radius");
  r.Format = "F8.3";
  r.Real_Min = 0.0;
  r.Real_Max = 10.0;
  r.Real_Step = 0.1;
  r.Real_Large_Step = 0.5;
  const struct {
    const char* text;
    int32_t steps;
    bool large;
    const char* stepped;
  } cases[] = {{"1.000", 1, false, "1.100"}, {"1.000", -3, true, "0.000"}, {"9.95", 2, false, "10.000"},
               {"2", 2, true, "3.000"},    {"abc", 2, false, "0.200"},  {"", -1, false, "0.000"},
               {"4.25", 0, false, "4.250"}};
  // Clamping comes after the whole move: 1.000 less three large steps is -0.5, shown as 0.000, and
  // 9.95 plus 0.2 is 10.15, shown as 10.000. Zero steps still rewrite the text, so 4.25 becomes
  // 4.250.
  for (const auto& c : cases)
    EXPECT_EQ(kit::Stepped_Real_Text(r, c.text, c.steps, c.large), c.stepped) << c.text << " " << c.steps;
  // Unbounded, no large step, shortest format: three tenths are 0.3, not 0.30000000000000004.
  r.Real_Min = r.Real_Max = 0.0;
  r.Real_Large_Step = 0.0;
  r.Format.clear();
  EXPECT_EQ(kit::Stepped_Real_Text(r, "0", 3, false), "0.3");
  // The result below zero also shows that equal limits of 0 mean no limits; taken as a range they
  // would hold the text at 0.
  EXPECT_EQ(kit::Stepped_Real_Text(r, "0", -2, true), "-0.2");
}

// The scripted arrows reach the spinner as the user's change; a field without a step
// refuses them.
TEST_F(Kit_Dialogs, ScriptedStepsChangeOnlyARealSpinner) {
  kit::Resources_Type r = Test_Resources();
  r.Dialogs[0].Fields[3].Real_Step = 0.25;  // F_Real: F8.3 in 0..10
  // From 2.0, three steps of 0.25 give 2.750. The second line asks for large steps, but the field
  // has none, so two plain steps lead to 2.250. Field 1003 is an integer field and is refused;
  // button 1 is OK and ends the modal loop.
  Start({"step 1004 3", "step 1004 -2 large", "step 1003 1", "button 1"});
  // Start has already installed the unchanged resources. The altered copy has to replace them
  // before the dialog is loaded, or the field would have no step.
  kit::Use_Resources(r);
  ASSERT_TRUE(kit::Load_Dialog(Form));
  kit::Put_Real(F_Real, 2.0);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  std::vector<std::string> seen;
  kit::Show_Modal(Form, [&](const Message_Type& m) {
    if (m.Kind == Message_Kind::Field_Changed) seen.push_back(kit::Get_Text(m.Value));
    return false;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"2.750", "2.250"}));
  const auto& rec = kit::Headless_Record();
  EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const std::string& l) {
    return l.rfind("dropped", 0) == 0 && l.find("no real spinner") != std::string::npos;
  }));
}

TEST_F(Kit_Dialogs, EveryFieldKindIsWrittenAndReadBack) {
  Start({});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  kit::Put_Text(F_Text, "LaMnO3");
  EXPECT_EQ(kit::Get_Text(F_Text), "LaMnO3");
  kit::Put_Integer(F_Integer, 42);
  int32_t i = 0;
  EXPECT_TRUE(kit::Get_Integer(F_Integer, i));
  EXPECT_EQ(i, 42);
  // The field holds the formatted text, not the number: digits beyond the format are lost, and the
  // result is not padded to the format's width of 8.
  kit::Put_Real(F_Real, 1.23456);
  EXPECT_EQ(kit::Get_Text(F_Real), "1.235");  // the field's own format F8.3
  // A format given in the call overrides the field's own for that one write.
  kit::Put_Real(F_Real, 0.000123, "E12.4");
  EXPECT_EQ(kit::Get_Text(F_Real), "1.2300E-04");
  double x = 0;
  EXPECT_TRUE(kit::Get_Real(F_Real, x));
  EXPECT_DOUBLE_EQ(x, 1.23e-4);
  // General editing keeps its significant digits, trailing zeros too, as a Fortran G edit does.
  const struct {
    double value;
    const char* text;
  } general[] = {{1.0, "1.000"},         {0.0, "0.000"},       {0.5, "0.5000"},    {-12.5, "-12.50"},
                 {999.96, "1000."},      {9999.6, "1.000E+04"}, {0.09996, "9.996E-02"}, {0.099996, "0.1000"},
                 {123456.0, "1.235E+05"}};
  // Fixed or exponent form is chosen after rounding to four digits. 999.96 becomes 1000. and stays
  // fixed, while 9999.6 would need five digits before the point and turns into 1.000E+04. In the
  // same way 0.099996 rounds up to 0.1000, but 0.09996 stays below 0.1 and takes an exponent.
  // Several values lie outside the field's 0..10: writing does not apply the range, reading does.
  for (const auto& g : general) {
    kit::Put_Real(F_Real, g.value, "G12.4");
    EXPECT_EQ(kit::Get_Text(F_Real), g.text) << g.value;
  }
  kit::Put_Check(F_Check, true);
  EXPECT_TRUE(kit::Get_Check(F_Check));
  kit::Put_Radio(F_Radio_B);
  kit::Put_Radio(F_Other_Radio);
  // Any button of a group may be asked; the answer is the chosen button of that group, not the
  // state of the one named.
  EXPECT_EQ(kit::Get_Radio(F_Radio_A), F_Radio_B);
  EXPECT_EQ(kit::Get_Radio(F_Other_Radio), F_Other_Radio);
  kit::Put_Radio(F_Radio_A);
  EXPECT_EQ(kit::Get_Radio(F_Radio_B), F_Radio_A);
  EXPECT_EQ(kit::Get_Radio(F_Other_Radio), F_Other_Radio);  // another group is untouched
  kit::Put_Option(F_Combo, 3);
  EXPECT_EQ(kit::Get_Option(F_Combo), 3);
  // Options count from 1 and the combo has three, so 4 is refused and the earlier choice stands.
  kit::Put_Option(F_Combo, 4);
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_EQ(kit::Get_Option(F_Combo), 3);
  kit::Put_Items(F_List, {"a", "b", "c"});
  kit::Put_Option(F_List, 3);
  kit::Put_Items(F_List, {"a"});
  // Option 0 means nothing is chosen; the third item no longer exists in the shorter list.
  EXPECT_EQ(kit::Get_Option(F_List), 0);  // the choice went with its item
  kit::Put_Integer(F_Spin, 7);
  kit::Put_Integer(F_Track, 55);
  kit::Put_Integer(F_Progress, 100);
  EXPECT_TRUE(kit::Get_Integer(F_Spin, i) && i == 7);
  EXPECT_TRUE(kit::Get_Integer(F_Track, i) && i == 55);
  EXPECT_EQ(kit::Get_Tab(F_Tabs), 1);
  kit::Put_Tab(F_Tabs, 2);
  EXPECT_EQ(kit::Get_Tab(F_Tabs), 2);
  kit::Put_Picture(F_Picture, "open");
  EXPECT_EQ(kit::Get_Picture(F_Picture), "open");
  // An unknown icon name sets the error and leaves the picture that was there.
  kit::Put_Picture(F_Picture, "missing");
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_EQ(kit::Get_Picture(F_Picture), "open");
}

TEST_F(Kit_Dialogs, PictureFieldsShowPngAndBmpFiles) {
  Start({});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  const std::string dir = ::testing::TempDir();
  const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the returned path is used.
    std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    return dir + name;
  };
  const std::string png = write("kit_picture.png", Png_Header(8));
  // A BMP of 5 x 3 pixels stored top-down (negative height), with the information header of 40 bytes.
  std::vector<uint8_t> bmp(54, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 5;
  // The height is -3 as a little-endian 32-bit number in two's complement. The sign only tells the
  // row order, so the size read from it has to be 3.
  bmp[22] = 0xFD, bmp[23] = 0xFF, bmp[24] = 0xFF, bmp[25] = 0xFF;
  const std::string bmp_file = write("kit_picture.bmp", bmp);
  const std::string text = write("kit_picture.txt", {'n', 'o', ' ', 'p', 'i', 'c'});
  int32_t w = 0, h = 0;
  EXPECT_TRUE(kit::Bmp_Size(bmp, w, h));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_TRUE(kit::Put_Picture_File(F_Picture, png));
  EXPECT_EQ(kit::Get_Picture(F_Picture), png);
  EXPECT_TRUE(kit::Put_Picture_File(F_Picture, bmp_file));
  EXPECT_EQ(kit::Get_Picture(F_Picture), bmp_file);
  EXPECT_FALSE(kit::Put_Picture_File(F_Picture, text));
  // The message has to name the file, so that a user can tell which one was refused.
  EXPECT_NE(kit::Kit_Error_Text().find(text), std::string::npos) << kit::Kit_Error_Text();
  EXPECT_FALSE(kit::Put_Picture_File(F_Picture, dir + "kit_missing.png"));
  EXPECT_NE(kit::Kit_Error_Text().find("kit_missing.png"), std::string::npos);
  // Neither the refused text file nor the missing file has replaced the bitmap shown before.
  EXPECT_EQ(kit::Get_Picture(F_Picture), bmp_file);
  kit::Put_Picture(F_Picture, "open");
  EXPECT_EQ(kit::Get_Picture(F_Picture), "open");
  // Going back to a named icon also empties the stored file bytes; otherwise the field would hold
  // two pictures at once.
  EXPECT_TRUE(kit::Model_Dialog(Form)->Fields.at(F_Picture).Picture_File.empty());
  // A picture made in memory goes to the field without a file; bytes of no picture are refused.
  EXPECT_TRUE(kit::Put_Picture_Bytes(F_Picture, Png_Header(8), "drawn.png"));
  EXPECT_EQ(kit::Get_Picture(F_Picture), "drawn.png");
  // The bytes are kept unchanged, and the given name takes the place of a path in Get_Picture.
  EXPECT_EQ(kit::Model_Dialog(Form)->Fields.at(F_Picture).Picture_File, Png_Header(8));
  EXPECT_FALSE(kit::Put_Picture_Bytes(F_Picture, {'n', 'o'}, "scribble"));
  EXPECT_EQ(kit::Kit_Error_Text(), "the picture scribble is neither a PNG nor a BMP picture");
  EXPECT_EQ(kit::Get_Picture(F_Picture), "drawn.png");
}

TEST_F(Kit_Dialogs, AGridChangeTellsItsCell) {
  // A cell is named by column first, then row: this line writes 1.5 into column 3 of row 2. The
  // second line changes a plain field, for comparison.
  Start_With_Window({"cell " + std::to_string(F_Grid) + " 3 2 1.5", "field " + std::to_string(F_Text) + " x"});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  ASSERT_TRUE(kit::Show_Dialog(Form, kit::Show_Mode::Modeless));
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Field_Changed);
  EXPECT_EQ(m.Value, F_Grid);
  EXPECT_EQ(m.Column, 3);
  EXPECT_EQ(m.Row, 2);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, F_Text);
  // The same message object is used again, so the zeros show that each wait overwrites the cell of
  // the message before.
  EXPECT_EQ(m.Column, 0);
  EXPECT_EQ(m.Row, 0);
}

TEST_F(Kit_Dialogs, FailedReadsSetTheErrorStateAndKeepTheValue) {
  Start({});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  // Each text is read both as an integer and as a real.
  struct Case {
    int32_t Field;
    std::string Text;
    bool Integer_Ok;
    bool Real_Ok;
  };
  // The refusals have different causes: 0 and 801 leave the range 1..800, 21 the spinner's 0..20
  // and 12.0 the real field's 0..10, while 1e999 is too large for a double. Blanks around a number
  // are accepted, and so is the Fortran exponent letter d in 2.5d0.
  const std::vector<Case> cases = {
      {F_Integer, "12", true, true},   {F_Integer, " 12 ", true, true}, {F_Integer, "12a", false, false},
      {F_Integer, "", false, false},   {F_Integer, "0", false, true},   {F_Integer, "801", false, true},
      {F_Real, "2.5", false, true},    {F_Real, "2.5d0", false, true},  {F_Real, "12.0", false, false},
      {F_Real, "nan", false, false},   {F_Real, "1e999", false, false}, {F_Spin, "21", false, true},
  };
  for (const Case& c : cases) {
    kit::Put_Text(c.Field, c.Text);
    // No text in the table yields -7, so finding it afterwards proves that the failed read did not
    // write to the variable.
    int64_t i = -7;
    EXPECT_EQ(kit::Get_Integer(c.Field, i), c.Integer_Ok) << c.Text;
    EXPECT_EQ(kit::Kit_Error(), !c.Integer_Ok) << c.Text;
    if (!c.Integer_Ok) {
      EXPECT_EQ(i, -7);
    }
    double x = -7;
    const bool real_ok = kit::Get_Real(c.Field, x);
    // Real_Ok is compared for the real field alone; for the other kinds only the rule that a
    // failed read keeps the variable is checked.
    if (c.Field == F_Real) {
      EXPECT_EQ(real_ok, c.Real_Ok) << c.Text;
    }
    if (!real_ok) {
      EXPECT_EQ(x, -7);
    }
  }
  kit::Set_Range(F_Integer, 0, 0);  // no range: any integer
  kit::Put_Text(F_Integer, "-5");
  int32_t i = 0;
  EXPECT_TRUE(kit::Get_Integer(F_Integer, i));
  // With the field's range gone, the limit is the caller's variable: 99999999999 does not fit in
  // 32 bits, whose largest value is 2147483647, and is refused rather than cut off.
  kit::Put_Text(F_Integer, "99999999999");
  EXPECT_FALSE(kit::Get_Integer(F_Integer, i));
}

TEST_F(Kit_Dialogs, TreeNodes) {
  Start({"node 1015 3", "node 1015 9"});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  // Nodes are numbered from 1 in the order added, and parent 0 stands for the top level. That
  // makes the phase node 1, the atoms node 2 and La1 node 3, the number the script selects.
  const int32_t phase = kit::Tree_Add(F_Tree, 0, "Phase 1");
  const int32_t atoms = kit::Tree_Add(F_Tree, phase, "Atoms");
  EXPECT_EQ(kit::Tree_Add(F_Tree, atoms, "La1"), 3);
  // Parent 9 does not exist, so nothing is added and 0 comes back, which is no node's number; the
  // count below stays at 3.
  EXPECT_EQ(kit::Tree_Add(F_Tree, 9, "orphan"), 0);
  EXPECT_EQ(kit::Tree_Count(F_Tree), 3);
  EXPECT_EQ(kit::Tree_Parent(F_Tree, 3), atoms);
  EXPECT_EQ(kit::Tree_Text(F_Tree, 2), "Atoms");
  kit::Show_Dialog(Form, kit::Show_Mode::Modeless);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Field_Changed);
  EXPECT_EQ(kit::Tree_Selected(F_Tree), 3);
  // This wait drops the script's second line and then finds no more lines. A headless wait with
  // nothing left to deliver throws instead of blocking, so a test cannot hang.
  EXPECT_THROW(kit::Wait_Message(m), kit::Kit_Failure);
  EXPECT_TRUE(Recorded("dropped test.script:2: tree 1015 has no node 9"));
  kit::Tree_Clear(F_Tree);
  EXPECT_EQ(kit::Tree_Count(F_Tree), 0);
  EXPECT_EQ(kit::Tree_Selected(F_Tree), 0);
}

TEST_F(Kit_Dialogs, ModelessFieldEventsReachTheProgramsLoop) {
  Start_With_Window({"field 1002 Fe2O3", "check 1005 on", "radio 1007", "option 1008 2", "tab 1013 3",
                     "field 1002 hidden change", "button 1017"});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  ASSERT_TRUE(kit::Show_Dialog(Form, kit::Show_Mode::Modeless, 10, 20));
  EXPECT_TRUE(Recorded("dialog 3001 shown modeless"));
  // Field and tab changes are reported on request only, each kind by its own switch.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Set_Report(kit::Report_Kind::Tab_Change, true);
  Message_Type m;
  for (int32_t field : {F_Text, F_Check, F_Radio_B, F_Combo}) {
    kit::Wait_Message(m);
    EXPECT_EQ(m.Kind, Message_Kind::Field_Changed);
    EXPECT_EQ(m.Window, Form);
    EXPECT_EQ(m.Value, field);
  }
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Tab_Changed);
  // Value2 carries the number of the page now in front, counted from 1.
  EXPECT_EQ(m.Value2, 3);
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  kit::Wait_Message(m);  // the text change is kept but not reported
  EXPECT_EQ(m.Kind, Message_Kind::Push_Button);
  // The values are read through the dialog, not taken from the messages, and show that each
  // scripted change was stored.
  kit::Select_Dialog(Form);
  EXPECT_EQ(kit::Get_Text(F_Text), "hidden change");
  EXPECT_TRUE(kit::Get_Check(F_Check));
  EXPECT_EQ(kit::Get_Radio(F_Radio_A), F_Radio_B);
  EXPECT_EQ(kit::Get_Option(F_Combo), 2);
  EXPECT_EQ(kit::Get_Tab(F_Tabs), 3);
}

TEST_F(Kit_Dialogs, DisabledFieldsAndHiddenDialogsRefuseTheUser) {
  Start_With_Window({"field 1002 typed", "button 1017", "field 2001 x", "menu 40001"});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  kit::Show_Dialog(Form, kit::Show_Mode::Modeless);
  kit::Set_Field_State(F_Text, kit::Field_State::Disabled);
  kit::Set_Field_State(F_Apply, kit::Field_State::Read_Only);
  kit::Set_Field_Colour(F_Text, 0xFF0000, -1);
  EXPECT_EQ(kit::Get_Field_State(F_Text), kit::Field_State::Disabled);
  Message_Type m;
  // One wait goes through all four script lines: the first three are dropped with a reason each,
  // and the menu command is the first that becomes a message.
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Command);
  EXPECT_EQ(kit::Get_Text(F_Text), "");
  EXPECT_TRUE(Recorded("dropped test.script:1: field 1002 is not enabled"));
  // Read-only is enough to stop a button, although the state is not Disabled.
  EXPECT_TRUE(Recorded("dropped test.script:2: button 1017 cannot be pressed"));
  // Field 2001 belongs to Small, which this test never loads.
  EXPECT_TRUE(Recorded("dropped test.script:3: no dialog shown for field 2001"));
}

TEST_F(Kit_Dialogs, ModalDialogServesItselfAndNests) {
  // The outer form is modal; its Apply button opens the small dialog modal inside it.
  Start_With_Window({"menu 40001", "field 1003 12", "button 1017", "field 2001 inner", "menu 40001", "button 1",
                     "field 1004 2.5", "close", "button 2"});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  ASSERT_TRUE(kit::Load_Dialog(Small));
  Message_Type m;
  // This takes the first script line before any dialog is shown; the modal loops use up the rest.
  kit::Wait_Message(m);
  ASSERT_EQ(m.Value, 40001);
  std::string inner_text;
  int32_t inner_result = -1;
  const int32_t result = kit::Show_Modal(Form, [&](const Message_Type& msg) {
    if (msg.Kind == Message_Kind::Push_Button && msg.Value == F_Apply) {
      inner_result = kit::Show_Modal(Small);
      // A hidden dialog stays loaded and can still be read, but only while selected. Form is
      // selected again afterwards, so that field calls reach the outer dialog.
      kit::Select_Dialog(Small);
      inner_text = kit::Get_Text(2001);
      kit::Select_Dialog(Form);
    }
    // Returning false keeps the loop going; OK, Cancel and a close request end it without the
    // handler's help.
    return false;
  });
  EXPECT_EQ(inner_result, kit::Id_Ok);
  EXPECT_EQ(inner_text, "inner");
  EXPECT_EQ(result, kit::Id_Cancel);  // closed by the close request
  EXPECT_EQ(kit::Dialog_Result(), kit::Id_Cancel);
  EXPECT_FALSE(kit::Dialog_Shown(Form));
  kit::Select_Dialog(Form);
  int32_t i = 0;
  EXPECT_TRUE(kit::Get_Integer(F_Integer, i));
  EXPECT_EQ(i, 12);
  // Text typed by the user stays as typed: it is not rewritten to 2.500 by the field's format, as
  // a Put_Real would do.
  EXPECT_EQ(kit::Get_Text(F_Real), "2.5");
  // The menu command while the small dialog was in front never reached anyone.
  EXPECT_TRUE(Recorded_Prefix("dropped test.script:5: dialog 3002 is in front"));
  EXPECT_EQ(kit::Headless_Lines_Left(), 1);
}

TEST_F(Kit_Dialogs, ModalLoopEndsWhenTheHandlerSaysSo) {
  Start_With_Window({"window 0", "expose", "timer 5", "button 1017"});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  kit::Start_Timer(5, 100);
  std::vector<Message_Kind> others;
  // True ends the loop only for a message of the dialog itself, and the result is then the field
  // pressed, here F_Apply. Messages of other windows pass through the handler as well, but its
  // answer to them is ignored.
  const int32_t result = kit::Show_Modal(Form, [&](const Message_Type& m) {
    if (m.Window != Form) {
      others.push_back(m.Kind);
      return true;  // cannot end the dialog
    }
    return m.Value == F_Apply;
  });
  EXPECT_EQ(result, F_Apply);
  // Exactly two entries: the script's first line, "window 0", brings no message of its own.
  EXPECT_EQ(others, (std::vector<Message_Kind>{Message_Kind::Expose, Message_Kind::Timer}));
}

// The script is empty, so the first wait inside the modal loop throws. The dialog has to be hidden
// while the exception passes through, or it would stay in front and block the other windows.
TEST_F(Kit_Dialogs, AModalDialogLeftByAFailureIsHidden) {
  Start_With_Window({});
  ASSERT_TRUE(kit::Load_Dialog(Small));
  EXPECT_THROW(kit::Show_Modal(Small), kit::Kit_Failure);
  EXPECT_FALSE(kit::Dialog_Shown(Small));
}

TEST_F(Kit_Dialogs, SemiModelessBlocksOtherWindowsUntilHidden) {
  Start_With_Window({"menu 40001", "button 1", "menu 40001"});
  ASSERT_TRUE(kit::Load_Dialog(Small));
  ASSERT_TRUE(kit::Show_Dialog(Small, kit::Show_Mode::Semi_Modeless));
  // The dialog is already shown; the refused request leaves it as it was, and the next message
  // still comes from it.
  EXPECT_FALSE(kit::Show_Dialog(Small, kit::Show_Mode::Modal));
  Message_Type m;
  // The first menu line is dropped because Small blocks the main window, so the first message is
  // the press of OK.
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Push_Button);
  EXPECT_EQ(m.Window, Small);
  // Outside a modal loop, OK does not hide the dialog. Only this call lifts the block and lets the
  // second menu command through.
  kit::Hide_Dialog(Small);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Command);
}

class Kit_Grids : public Kit_Test {};

// A kit on a headless backend of a screen of `width` x `height`, with the test resources
// and the paged dialog of `fields` fields on `pages` pages.
void Start_Paged(std::vector<std::string> lines, int32_t width, int32_t height, int32_t fields, int32_t pages) {
  kit::Backend_Type b = kit::Headless_Backend(std::move(lines), "paged.script");
  // The screen size has to be set before the backend is moved into Start_Kit, since the layout is
  // measured against it.
  b.Screen_Width = width;
  b.Screen_Height = height;
  kit::Start_Kit(std::move(b), {"test"});
  kit::Resources_Type r = Test_Resources();
  Add_Paged_Dialog(r, fields, pages);
  kit::Use_Resources(r);
}

TEST_F(Kit_Dialogs, TwoHundredFieldsOnTabPagesFitTheScreen) {
  struct Case {
    int32_t Width, Height, Pages;
    bool Scrolls;
  } cases[] = {{1024, 768, 8, false}, {1600, 1000, 8, false}, {1024, 768, 1, true}, {640, 480, 8, true}};
  // Eight pages hold 25 fields each, that is 13 rows of two, and fit a height of 768. A single
  // page needs 100 rows and has to scroll, as do the eight pages at a height of 480. Whatever the
  // case, the dialog must stay within the screen.
  for (const Case& c : cases) {
    Start_Paged({}, c.Width, c.Height, 200, c.Pages);
    ASSERT_TRUE(kit::Load_Dialog(Paged)) << kit::Kit_Error_Text();
    int32_t width = 0, height = 0;
    bool scrolls = false;
    kit::Dialog_Size(Paged, width, height, scrolls);
    EXPECT_LE(width, c.Width) << c.Width << " x " << c.Height << ", " << c.Pages << " pages";
    EXPECT_LE(height, c.Height) << c.Width << " x " << c.Height << ", " << c.Pages << " pages";
    EXPECT_GE(width, 600) << "at least the size asked";
    EXPECT_EQ(scrolls, c.Scrolls) << c.Width << " x " << c.Height << ", " << c.Pages << " pages";
    // Each case starts a kit with another screen, so the one before has to be closed first.
    kit::Close_Kit();
  }
}

TEST_F(Kit_Dialogs, TabPagesAreDialogsOfTheirOwn) {
  // 30 fields on 3 pages put 5001-5010 on page 1 and 5011-5020 on page 2. The script types on page
  // 1, turns to page 2, ticks the check box there, tries the disabled page 3 and presses OK.
  Start_Paged({"field 5001 1.5", "tab 3190 2", "check 4999 on", "tab 3190 3", "button 1"}, 1280, 1024, 30, 3);
  ASSERT_TRUE(kit::Load_Dialog(Paged));
  // Loading the dialog loads its pages too; each can be selected by its own number and names the
  // dialog as its owner.
  EXPECT_TRUE(kit::Dialog_Loaded(Paged + 2));
  EXPECT_EQ(kit::Owner_Dialog(Paged + 2), Paged);
  EXPECT_EQ(kit::Owner_Dialog(Paged), Paged);
  // The tabs take their titles from the page dialogs, as Tab_Pages was given none.
  EXPECT_EQ(kit::Get_Items(Paged_Tabs), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
  EXPECT_EQ(kit::Page_Dialog(Paged_Tabs, 2), Paged + 2);
  // A field on one page only is reached through the dialog; one on every page is not.
  kit::Put_Real(5011, 2.5);
  EXPECT_FALSE(kit::Kit_Error());
  // Field 4999 exists three times, so the number alone does not say which page is meant. The call
  // fails instead of picking one.
  kit::Put_Check(On_Every_Page, true);
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_NE(kit::Kit_Error_Text().find("select the tab page"), std::string::npos) << kit::Kit_Error_Text();
  ASSERT_TRUE(kit::Select_Dialog(Paged + 2));
  EXPECT_EQ(kit::Get_Text(5011), "2.5");
  kit::Set_Page_State(Paged_Tabs, 3, kit::Field_State::Disabled);  // through the dialog's page 2
  EXPECT_TRUE(kit::Kit_Error()) << "page 2 has no tab field";
  kit::Select_Dialog(Paged);
  kit::Set_Page_State(Paged_Tabs, 3, kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Page_State(Paged_Tabs, 3), kit::Field_State::Disabled);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Set_Report(kit::Report_Kind::Tab_Change, true);
  std::vector<Message_Type> seen;
  const int32_t result = kit::Show_Modal(Paged, [&](const Message_Type& m) {
    seen.push_back(m);
    return false;
  });
  EXPECT_EQ(result, kit::Id_Ok);
  // The field of page 1 reports its page; the tab change its dialog; page 3 stays shut.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].Kind, Message_Kind::Field_Changed);
  EXPECT_EQ(seen[0].Window, Paged + 1);
  EXPECT_EQ(seen[1].Kind, Message_Kind::Tab_Changed);
  EXPECT_EQ(seen[1].Window, Paged);
  EXPECT_EQ(seen[1].Value2, 2);
  EXPECT_EQ(seen[2].Window, Paged + 2) << "the check box of the page in front";
  EXPECT_TRUE(Recorded_Prefix("dropped paged.script:4: page 3 of field 3190 is not enabled"));
  kit::Select_Dialog(Paged + 1);
  double v = 0;
  EXPECT_TRUE(kit::Get_Real(5001, v));
  EXPECT_EQ(v, 1.5);
  // Both pages have a field 4999, but each keeps its own value: the script's tick went to page 2,
  // which was in front, and page 1 stays unticked.
  kit::Select_Dialog(Paged + 2);
  EXPECT_TRUE(kit::Get_Check(On_Every_Page));
  kit::Select_Dialog(Paged + 1);
  EXPECT_FALSE(kit::Get_Check(On_Every_Page));
  // A page goes with its dialog, and is no dialog of its own meanwhile.
  EXPECT_FALSE(kit::Show_Dialog(Paged + 1, kit::Show_Mode::Modeless));
  kit::Unload_Dialog(Paged);
  EXPECT_FALSE(kit::Dialog_Loaded(Paged + 1));
}

TEST_F(Kit_Dialogs, FaultyLayoutsAreRefusedWithTheirReason) {
  using kit::Field_Kind;
  const auto text = [](int32_t id) { return kit::Field(id, Field_Kind::Text, "x"); };
  // Says is a piece of the expected error text. It makes sure that a layout is refused for its own
  // fault and not for some other one.
  struct Case {
    const char* Why;
    std::vector<kit::Field_Resource> Fields;
    const char* Says;
  } cases[] = {
      {"two fields in one cell", {kit::Placed(text(1), 1, 1), kit::Placed(text(2), 1, 1, 1, 2)}, "share a cell"},
      {"a span of none", {kit::Placed(text(1), 1, 1, 0, 1)}, "no cell"},
      {"a column of none", {kit::Placed(text(1), 2, 0)}, "no cell"},
      {"a row past the largest", {kit::Placed(text(1), 100000, 1)}, "no cell"},
      {"held by a text field", {text(1), kit::Inside(1, text(2))}, "no group box"},
      {"held by nothing", {kit::Inside(77, text(2))}, "no group box"},
      {"a group in itself",
       {kit::Inside(2, kit::Field(1, Field_Kind::Group_Box, "a")), kit::Inside(1, kit::Field(2, Field_Kind::Group_Box, "b"))},
       "itself"},
      {"a page that is no dialog", {kit::Tab_Pages(1, {9876})}, "no dialog resource"},
      {"a page of itself", {kit::Tab_Pages(1, {7001})}, "tab page of itself"},
      {"titles and pages that differ", {kit::Tab_Pages(1, {Small}, {"a", "b"})}, "titles"},
      {"pages on a text field", {[&] { auto f = text(1); f.Pages = {Small}; return f; }()}, "no tab field"},
  };
  for (const Case& c : cases) {
    // A fresh kit for each case keeps an error or a dialog of the case before from reaching this
    // one.
    Start({});
    kit::Resources_Type r = Test_Resources();
    r.Dialogs.push_back({7001, "Faulty", 0, 0, c.Fields});
    kit::Use_Resources(r);
    EXPECT_FALSE(kit::Load_Dialog(7001)) << c.Why;
    EXPECT_NE(kit::Kit_Error_Text().find(c.Says), std::string::npos) << c.Why << ": " << kit::Kit_Error_Text();
    // A refused load must leave nothing behind under the dialog's number.
    EXPECT_FALSE(kit::Dialog_Loaded(7001)) << c.Why;
    kit::Close_Kit();
  }
}

TEST_F(Kit_Grids, RowsColumnsLabelsAndCellsAtRunTime) {
  Start({});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  EXPECT_EQ(kit::Grid_Rows(F_Grid), 3);
  EXPECT_EQ(kit::Grid_Columns(F_Grid), 5);
  ASSERT_TRUE(kit::Set_Grid_Rows(F_Grid, 800));
  // One row above the limit is refused and the grid keeps its 800 rows; it is not cut down to the
  // limit.
  EXPECT_FALSE(kit::Set_Grid_Rows(F_Grid, kit::Max_Grid_Rows + 1));
  EXPECT_EQ(kit::Grid_Rows(F_Grid), 800);
  kit::Set_Row_Label(F_Grid, 800, "Atom 800");
  EXPECT_EQ(kit::Row_Label(F_Grid, 800), "Atom 800");
  EXPECT_EQ(kit::Column_Label(F_Grid, 3), "X");
  kit::Set_Column_Label(F_Grid, 3, "x/a");
  EXPECT_EQ(kit::Column_Label(F_Grid, 3), "x/a");

  // Cells are addressed by column, then row, both from 1. Row 800 is the last one, so these calls
  // also test the upper edge.
  kit::Put_Cell_Text(F_Grid, 1, 800, "O1");
  kit::Put_Cell_Integer(F_Grid, 2, 800, 4);
  kit::Put_Cell_Real(F_Grid, 3, 800, 0.123456);
  kit::Put_Cell_Check(F_Grid, 4, 800, true);
  kit::Put_Cell_Option(F_Grid, 5, 800, 2);
  EXPECT_EQ(kit::Get_Cell_Text(F_Grid, 1, 800), "O1");
  int64_t n = 0;
  EXPECT_TRUE(kit::Get_Cell_Integer(F_Grid, 2, 800, n));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(kit::Get_Cell_Text(F_Grid, 3, 800), "0.1235");  // the column's format F8.4
  double x = 0;
  EXPECT_TRUE(kit::Get_Cell_Real(F_Grid, 3, 800, x));
  // The cell keeps the formatted text, so reading gives 0.1235 and not the 0.123456 that was put.
  EXPECT_DOUBLE_EQ(x, 0.1235);
  EXPECT_TRUE(kit::Get_Cell_Check(F_Grid, 4, 800));
  EXPECT_EQ(kit::Get_Cell_Option(F_Grid, 5, 800), 2);
  // The list column has the three items a, b and c, so option 4 is refused.
  kit::Put_Cell_Option(F_Grid, 5, 800, 4);
  EXPECT_TRUE(kit::Kit_Error());

  EXPECT_FALSE(kit::Get_Cell_Integer(F_Grid, 1, 800, n));  // "O1"
  EXPECT_TRUE(kit::Kit_Error());
  // Reading outside the grid gives an empty text, the same as an empty cell; only the error state
  // tells the two apart.
  EXPECT_EQ(kit::Get_Cell_Text(F_Grid, 1, 801), "");
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_EQ(kit::Get_Cell_Text(F_Grid, 6, 1), "");
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_EQ(kit::Grid_Rows(F_Text), 0);  // not a grid
  EXPECT_TRUE(kit::Kit_Error());

  ASSERT_TRUE(kit::Set_Grid_Rows(F_Grid, 2));
  ASSERT_TRUE(kit::Set_Grid_Columns(F_Grid, 6));
  // The column was just added, and its kind is set before a check value is put into it.
  kit::Set_Column_Kind(F_Grid, 6, kit::Cell_Kind::Check);
  kit::Put_Cell_Check(F_Grid, 6, 2, true);
  EXPECT_TRUE(kit::Get_Cell_Check(F_Grid, 6, 2));
}

TEST_F(Kit_Grids, ReadOnlyCellsColumnsAndColours) {
  Start_With_Window({"cell 1016 1 1 La1", "cell 1016 2 3 7", "cell 1016 4 2 on", "cell 1016 5 2 3",
                     "cell 1016 1 9 out", "cell 1016 2 5 new row"});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  // Only the script is held back by this state in the lines below: "cell 1016 2 3 7" names column
  // 2 and is dropped.
  kit::Set_Column_State(F_Grid, 2, kit::Field_State::Read_Only);
  kit::Set_Cell_Colour(F_Grid, 1, 1, -1, 0xFFFF00);
  EXPECT_EQ(kit::Cell_Background(F_Grid, 1, 1), 0xFFFF00);
  kit::Show_Dialog(Form, kit::Show_Mode::Modeless);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  Message_Type m;
  // Three messages come from the first four script lines, because the second aims at the read-only
  // column.
  for (int i = 0; i < 3; ++i) {
    kit::Wait_Message(m);
    EXPECT_EQ(m.Kind, Message_Kind::Field_Changed);
    EXPECT_EQ(m.Value, F_Grid);
  }
  kit::Select_Dialog(Form);
  // The rows must grow before the next wait: the last script line names row 5, which exists by
  // then, so it is the column's state that refuses it.
  kit::Set_Grid_Rows(F_Grid, 5);  // the new rows are read-only in column 2 too
  EXPECT_EQ(kit::Get_Cell_State(F_Grid, 2, 5), kit::Field_State::Read_Only);
  // This wait drops the last two lines, one for row 9 of a grid of five rows and one for the
  // read-only column, and throws as the script is used up.
  EXPECT_THROW(kit::Wait_Message(m), kit::Kit_Failure);
  EXPECT_EQ(kit::Get_Cell_Text(F_Grid, 1, 1), "La1");
  EXPECT_EQ(kit::Get_Cell_Text(F_Grid, 2, 3), "");
  EXPECT_TRUE(kit::Get_Cell_Check(F_Grid, 4, 2));
  EXPECT_EQ(kit::Get_Cell_Option(F_Grid, 5, 2), 3);
  EXPECT_TRUE(Recorded("dropped test.script:2: grid 1016 has no editable cell 2,3"));
  EXPECT_TRUE(Recorded("dropped test.script:5: grid 1016 has no editable cell 1,9"));
  EXPECT_TRUE(Recorded("dropped test.script:6: grid 1016 has no editable cell 2,5"));
}

}  // namespace
