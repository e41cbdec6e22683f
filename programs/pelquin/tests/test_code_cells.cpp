// Tests of the refinement-code cells: the code words composed and split by one rule (also
// for multipliers of 9.5 and more, where rounding and truncation of |code| / 10 disagree),
// the status of a code among the codes of the model, the value cells with their refine
// boxes in a headless grid, and the lists of names of refined parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/headless.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace pelquin;

struct Code_Case {
  std::int32_t n;
  float m;
  float code;
};

TEST(Code_Words, ComposeAndSplitAreInverseOnATable) {
  const Code_Case cases[] = {
      {0, 0.5f, 0.5f},       {0, 1.0f, 1.0f},        {0, 9.4f, 9.4f},     {0, 9.5f, 9.5f},
      {0, 9.9f, 9.9f},       {1, 9.5f, 19.5f},       {1, 9.6f, 19.6f},    {2, 1.5f, 21.5f},
      {2, -1.5f, -21.5f},    {3, -1.25f, -31.25f},   {5, 0.0f, 50.0f},    {4, -9.5f, -49.5f},
      {100000, 0.5f, 1000000.5f}, {1000000, 1.0f, 10000001.0f}};
  for (const Code_Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_FLOAT_EQ(Compose_Code(c.n, c.m), c.code);
    std::int32_t n = -1;
    float m = 0.0f;
    Split_Code(c.code, n, m);
    EXPECT_EQ(n, c.n);
    EXPECT_NEAR(m, c.m, 1e-4f * std::max(1.0f, std::fabs(c.code)) * 1e-2f + 1e-5f);
  }
}

class Model_Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    e = New_Pelquin();
    ks::Model_Type& model = e->Run->Model;
    model.NPATTERNS = 1;
    model.NPHASE = 1;
    model.NATM(1) = 1;
  }
  float& Atom_Code(std::int32_t slot) { return e->Run->Model.ATOM_PARAMS(1, slot).Code; }
  float& Profile_Code(std::int32_t slot) { return e->Run->Model.PHASE_PARAMS(1, slot, 1).Code; }
  std::unique_ptr<Pelquin_Type> e;
};

TEST_F(Model_Codes, StatusOfCodesWithoutNumbers) {
  for (float c : {0.0f, 0.0009f, -0.001f}) EXPECT_EQ(Code_Status(*e->Run, c), "fixed") << c;
  for (float c : {1.0f, -1.0005f, 5.0f, 9.5f}) EXPECT_EQ(Code_Status(*e->Run, c), "refin") << c;
  EXPECT_EQ(Count_Code_Sharers(*e->Run, 4.0f), -1);
  EXPECT_EQ(Count_Code_Sharers(*e->Run, 9.9f), -1);
}

TEST_F(Model_Codes, SharedNumbersAcrossTables) {
  Atom_Code(ks::Atom_Slot::X) = 21.0f;
  EXPECT_EQ(Code_Status(*e->Run, 21.0f), "refin");
  EXPECT_EQ(Count_Code_Sharers(*e->Run, 21.0f), 0);
  Profile_Code(ks::Phase_Slot::Scale) = -20.5f;
  EXPECT_EQ(Code_Status(*e->Run, 21.0f), "refco");
  EXPECT_EQ(Code_Status(*e->Run, -20.5f), "refco");
  EXPECT_EQ(Count_Code_Sharers(*e->Run, 21.0f), 1);
}

TEST_F(Model_Codes, ClassifyingAndCountingAgreeForLargeMultipliers) {
  // 19.5 is parameter 1 with multiplier 9.5: rounding |code| first would make it 2 and
  // count it with the 21 beside it, while counting found nobody.
  Atom_Code(ks::Atom_Slot::X) = 19.5f;
  Atom_Code(ks::Atom_Slot::Y) = 21.0f;
  EXPECT_EQ(Code_Status(*e->Run, 19.5f), "refin");
  EXPECT_EQ(Count_Code_Sharers(*e->Run, 19.5f), 0);
  Atom_Code(ks::Atom_Slot::Z) = 11.0f;
  EXPECT_EQ(Code_Status(*e->Run, 19.5f), "refco");
  EXPECT_EQ(Count_Code_Sharers(*e->Run, 19.5f), 1);
  EXPECT_EQ(Code_Status(*e->Run, 21.0f), "refin");
}

TEST_F(Model_Codes, NamesOfRefinedParametersByKind) {
  Atom_Code(ks::Atom_Slot::X) = 11.0f;
  Profile_Code(ks::Phase_Slot::Scale) = 21.0f;
  e->Run->Model.Atom_Data_Set(1).Label = "Fe1";
  Build_Refined_Names(*e, "XL");
  ASSERT_EQ(e->Cells.Count_Xl, 1);
  ASSERT_EQ(e->Cells.Names_Xl.size(), 1u);
  EXPECT_EQ(e->Cells.Names_Xl[0].size(), 20u);
  EXPECT_NE(e->Cells.Names_Xl[0].find("Fe1"), std::string::npos) << e->Cells.Names_Xl[0];
  Build_Refined_Names(*e, "par");
  ASSERT_EQ(e->Cells.Count_Pa, 1);
  EXPECT_NE(e->Cells.Names_Pa[0].find("Scale"), std::string::npos) << e->Cells.Names_Pa[0];
  // Nothing of a kind refined: the count is 0 and the list is left as it was.
  e->Cells.Names_Gl = {"kept"};
  Build_Refined_Names(*e, "glb");
  EXPECT_EQ(e->Cells.Count_Gl, 0);
  EXPECT_EQ(e->Cells.Names_Gl, std::vector<std::string>{"kept"});
  Build_Refined_Names(*e, "zz");
  EXPECT_EQ(e->Cells.Count_Nv, 0);
  Free_Refined_Names(*e);
  EXPECT_TRUE(e->Cells.Names_Xl.empty());
}

constexpr std::int32_t Test_Dialog = 500, Test_Grid = 501;

class Grid_Cells : public Model_Codes {
 protected:
  void Start(std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "cells.script"), {"test"});
    kit::Resources_Type r;
    kit::Dialog_Resource d;
    d.Id = Test_Dialog;
    kit::Field_Resource g = kit::Field(Test_Grid, kit::Field_Kind::Grid);
    for (int k = 0; k < 2; ++k) {
      g.Columns.push_back(kit::Column("x", kit::Cell_Kind::Real, "F10.5"));
      g.Columns.push_back(kit::Column("", kit::Cell_Kind::Check));
    }
    g.Rows = 2;
    d.Fields = {g, kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK")};
    r.Dialogs = {d};
    kit::Use_Resources(r);
    kit::Load_Dialog(Test_Dialog);
  }
  void TearDown() override {
    if (kit::Kit_Started()) kit::Close_Kit();
  }
};

TEST_F(Grid_Cells, PutAndGetCodes) {
  Start({});
  Grid_Put_Refinable(Test_Grid, 1, 1, 0.25f, "refin", "(f10.5)");
  EXPECT_EQ(kit::Get_Cell_Text(Test_Grid, 1, 1), "0.25000");
  EXPECT_TRUE(kit::Get_Cell_Check(Test_Grid, 2, 1));
  Grid_Put_Refinable(Test_Grid, 3, 1, 1.5f, "fixed", "(f10.5)");
  EXPECT_FALSE(kit::Get_Cell_Check(Test_Grid, 4, 1));
  struct Get_Case {
    bool checked;
    float before, after;
  };
  for (const Get_Case& c : {Get_Case{false, 41.0f, 0.0f}, Get_Case{true, 0.0f, 1.0f}, Get_Case{true, 41.0f, 41.0f},
                            Get_Case{true, 31.5f, 31.5f}, Get_Case{true, 0.0005f, 1.0f}}) {
    kit::Put_Cell_Check(Test_Grid, 2, 2, c.checked);
    float code = c.before;
    Grid_Get_Code(Test_Grid, 2, 2, code);
    EXPECT_FLOAT_EQ(code, c.after) << c.before;
  }
}

TEST_F(Grid_Cells, AClickOnARefineBoxRecoloursItsValue) {
  // The user ticks the box of row 1 (cell 2,1): the kit tells the cell, and the value to its
  // left turns blue and is written again in the dialog's format.
  Start({"cell 501 2 1 on", "cell 501 1 2 3.5", "cell 501 4 2 off"});
  kit::Show_Dialog(Test_Dialog, kit::Show_Mode::Modeless);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Put_Cell_Real(Test_Grid, 1, 1, 2.0, "F6.2");
  kit::Set_Cell_Colour(Test_Grid, 1, 1, Colour_Fixed, -1);
  kit::Message_Type m;
  kit::Wait_Message(m);
  ASSERT_EQ(m.Kind, kit::Message_Kind::Field_Changed);
  EXPECT_EQ(m.Column, 2);
  EXPECT_EQ(m.Row, 1);
  Grid_Refine_Click(*e, m, Test_Grid, 2, "(f10.5)");
  EXPECT_EQ(kit::Get_Cell_Text(Test_Grid, 1, 1), "2.00000");
  const auto* d = kit::Model_Dialog(Test_Dialog);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Fields.at(Test_Grid).Grid.Rows[0][0].Foreground, Colour_Refined);
  EXPECT_FLOAT_EQ(e->Cells.Click_Code, 1.0f);
  // A change of a value cell (column 1) does nothing.
  kit::Wait_Message(m);
  EXPECT_EQ(m.Column, 1);
  Grid_Refine_Click(*e, m, Test_Grid, 2, "(f10.5)");
  EXPECT_EQ(kit::Get_Cell_Text(Test_Grid, 1, 2), "3.5");
  // Unticking a box over a value that is no number leaves the look as it was.
  kit::Put_Cell_Text(Test_Grid, 3, 2, "abc");
  kit::Wait_Message(m);
  Grid_Refine_Click(*e, m, Test_Grid, 2, "(f10.5)");
  EXPECT_EQ(kit::Get_Cell_Text(Test_Grid, 3, 2), "abc");
  EXPECT_FLOAT_EQ(e->Cells.Click_Code, 0.0f);
}

}  // namespace
