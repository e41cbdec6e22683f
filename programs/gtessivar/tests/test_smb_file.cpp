// Tests of the front's .smb file: what the dialog writes reads back in tessivar to the
// same run state and loads back into the dialog unchanged; the reader's rules and its
// refusals; the names of the code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/gtessivar/gtessivar.hpp"
#include "programs/tessivar/tessivar.hpp"
#include "kit/program_messages.hpp"

namespace gtessivar {
namespace {

namespace fs = std::filesystem;

/// tessivar's input stage on `lines`, with a scratch listing.
void Tessivar_Input(tessivar::Tessivar_Run_Type& run, const std::vector<std::string>& lines) {
  const fs::path listing = fs::temp_directory_path() / ("gtessivar_" + std::to_string(::getpid()) + ".qnr");
  run.Input_File_Name = "front.smb";
  run.Lines = lines;
  run.Lun = orvl::Find_Free_Unit_Number();
  orvl::Open_Unit(run.Lun, listing.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  try {
    tessivar::Process_Input(run);
  } catch (...) {
    orvl::Close_Unit(run.Lun);
    throw;
  }
  orvl::Close_Unit(run.Lun);
  fs::remove(listing);
}

Gui_Input_Type Example_Input() {
  Gui_Input_Type in;
  in.Title = "Pnma, one atom on the 4c site (x,1/4,z), k = 0";
  in.Group_Text = "P n m a";
  in.BZ_Label = "GM";
  in.Polar = 0;
  in.Atoms = {{"Fe1", {0.2f, 0.25f, 0.4f}, {}}};
  return in;
}

std::vector<std::string> Lines_Of(Gui_Input_Type in) {
  Gui_State_Type s;
  s.Input = std::move(in);
  std::vector<std::string> screen;
  return Smb_Lines(s, screen);
}

TEST(SmbFile, LinesOfTheExample) {
  Gui_Input_Type in = Example_Input();
  in.Short_Output = 0;
  in.Kvec = {0.5f, 0, 0.5f};
  in.BZ_Label = "X";
  in.Atoms = {{"Fe1", {0.125f, 0.25f, 0}, {}}};
  const std::vector<std::string> expected = {"TITLE Pnma, one atom on the 4c site (x,1/4,z), k = 0", "SPGR  P n m a",
                                             "KVEC   0.5000  0.0000  0.5000 X ", "BASIR AXIAL",
                                             "ATOM Fe1  Fe1   0.12500  0.25000  0.00000"};
  EXPECT_EQ(Lines_Of(in), expected);
}

// Every file the dialog writes: tessivar reads the same title, group, k, options and
// sites, and the front reads back the same input.
TEST(SmbFile, RoundTripThroughTessivarAndTheDialog) {
  std::vector<Gui_Input_Type> cases;
  cases.push_back(Example_Input());
  Gui_Input_Type gen = Example_Input();
  gen.Group_Text = "x,y,z;-x,-y,-z;-x+1/2,-y,z+1/2";
  gen.Polar = 1;
  gen.Atoms_In_Cell = 1;
  gen.Kvec = {0.5f, 0, 0};
  gen.BZ_Label = "X ";
  gen.Atoms = {{"Mn10a", {0.1f, 0.2f, 0.3f}, {}}, {"O1", {0.5f, 0.25f, 0.75f}, {}}};
  cases.push_back(gen);
  // Sublattices of two sites, one of them with more than nine: labels of five and more characters.
  Gui_Input_Type subl = Example_Input();
  subl.Group_Text = "P 4/m m m";
  subl.Explicit_Sublattices = 1;
  subl.Short_Output = 0;
  subl.Atoms.clear();
  // The sixteen images of (x, y, z) in 4/mmm.
  const float x = 0.1f, y = 0.2f, z = 0.3f;
  const std::vector<std::array<float, 3>> images = {
      {x, y, z},  {-x, -y, z},  {-y, x, z},  {y, -x, z},  {-x, y, -z},  {x, -y, -z},  {y, x, -z},  {-y, -x, -z},
      {-x, -y, -z}, {x, y, -z}, {y, -x, -z}, {-y, x, -z}, {x, -y, z}, {-x, y, z}, {-y, -x, z}, {y, x, z}};
  for (std::size_t i = 0; i < images.size(); ++i) subl.Atoms.push_back({"Fe_" + std::to_string(i + 1), images[i], {}});
  subl.Atoms.push_back({"Mn_1", {0.5f, 0.5f, 0.5f}, {}});
  cases.push_back(subl);
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const Gui_Input_Type& in = cases[c];
    ASSERT_TRUE(Input_Problems(in).empty());
    const std::vector<std::string> lines = Lines_Of(in);
    Gui_Input_Type back;
    std::string message;
    ASSERT_TRUE(Read_Smb_Lines(lines, "front.smb", back, message)) << message;
    EXPECT_EQ(back, in);
    tessivar::Tessivar_Run_Type run;
    Tessivar_Input(run, lines);
    EXPECT_EQ(run.Title, in.Title);
    if (in.Group_Text.find(',') != std::string::npos) EXPECT_EQ(run.Generators_Text, in.Group_Text);
    else EXPECT_EQ(run.Space_Group_Symbol, in.Group_Text);
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(run.Kvec[static_cast<std::size_t>(j)], in.Kvec[static_cast<std::size_t>(j)]);
    EXPECT_EQ(orvl::Strip_Text(run.BZ_Label), orvl::Strip_Text(in.BZ_Label));
    EXPECT_EQ(run.Polar_Vectors, in.Polar);
    EXPECT_EQ(run.Cell_Option, in.Atoms_In_Cell == 1 ? 0 : 1);
    EXPECT_EQ(run.Full_Output, in.Short_Output == 0);
    // The sites and their first sublattices, as tessivar labels them.
    std::vector<std::pair<std::string, std::array<float, 3>>> read;
    for (int32_t s = 1; s <= run.N_Sites; ++s) {
      const tessivar::Site_Type& site = run.Site_Table[static_cast<std::size_t>(s - 1)];
      const int32_t n = in.Explicit_Sublattices == 1 ? site.Site_N_Sublattices : 1;
      for (int32_t l = 0; l < n; ++l)
        read.push_back({orvl::Trim_Text(site.Sublattice_Label[static_cast<std::size_t>(l)]),
                        site.Sublattice_Pos[static_cast<std::size_t>(l)]});
    }
    ASSERT_EQ(read.size(), in.Atoms.size());
    for (std::size_t a = 0; a < read.size(); ++a) {
      const std::string label = in.Explicit_Sublattices == 1 ? in.Atoms[a].Label : in.Atoms[a].Label + "_1";
      EXPECT_EQ(read[a].first, label);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(read[a].second[static_cast<std::size_t>(j)], in.Atoms[a].Pos[static_cast<std::size_t>(j)], 1e-5f);
    }
  }
}

TEST(SmbFile, ReaderRules) {
  Gui_Input_Type in = Example_Input();
  in.Kvec = {0.25f, 0, 0};
  std::string message;
  // A KVEC line without a label gives the k that tessivar takes, and the end of its last
  // number as label; a lower-case axial keeps polar vectors; no SHORT_OUTPUT line unticks
  // short output.
  ASSERT_TRUE(Read_Smb_Lines({"TITLE t", "GEN  x,y,z;-x,-y,z", "KVEC 0.5 0 0", "BASIR axial", "FULL_GROUP_IR 1 1 1",
                              "SG_SYMM: x,y,z", "IRREPR#1(GM1+):    1"},
                             "f.smb", in, message))
      << message;
  EXPECT_EQ(in.Kvec, (std::array<float, 3>{0.5f, 0, 0}));
  EXPECT_EQ(in.BZ_Label, "0 ");
  EXPECT_EQ(in.Polar, 1);
  EXPECT_EQ(in.Short_Output, 0);
  EXPECT_EQ(in.Full_PIR, 1);
  EXPECT_EQ(in.Group_Text, "x,y,z;-x,-y,z");
  EXPECT_TRUE(in.Atoms.empty());
  // More atoms than the dialog holds are refused, naming the file and the line.
  std::vector<std::string> many = {"SPGR P 1"};
  for (int i = 0; i <= Max_Atoms; ++i) many.push_back("ATOM A" + std::to_string(i) + " A 0.1 0.2 0.3");
  EXPECT_FALSE(Read_Smb_Lines(many, "many.smb", in, message));
  EXPECT_EQ(message, " => Error in line 252 of many.smb: more than 250 atoms");
  EXPECT_EQ(in.Group_Text, "x,y,z;-x,-y,z");  // left as it was
  EXPECT_FALSE(Read_Smb_Lines({"SUBL Fe 2", "At   0.1 0.2 0.3"}, "s.smb", in, message));
  EXPECT_EQ(message, " => Error in line 3 of s.smb: the file ends before sublattice 2 of site Fe");
}

// Every number of the examples, damaged ("0.5x", "0.9.5", "abc"), is refused by the front
// naming the file and the line, as tessivar refuses it.
TEST(SmbFile, EveryNumberIsReadWholeOrTheFileIsRefusedAtItsLine) {
  for (const char* file : {"pnma_4c_x.smb", "pnma_4c_k0.smb"}) {
    std::ifstream in(fs::path(TESSIVAR_EXAMPLES_DIR) / file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = file;
    EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                  name, text, "^\\s*(GEN)", 0,
                  [&](const std::string& t) {
                    Gui_Input_Type input;
                    damaged_numbers_test::Reading_Type r;
                    r.Refused = !Read_Smb_Lines(damaged_numbers_test::Lines_Of(t), name, input, r.Message);
                    std::vector<std::string> screen;
                    Gui_State_Type state;
                    state.Input = input;
                    for (const std::string& line : Smb_Lines(state, screen)) r.Result += line + "\n";
                    return r;
                  }),
              10)
        << file;
  }
}

// A file that tessivar refuses is refused by the front at the same line with the same
// message, so that its dialog never shows (nor saves) what tessivar would not run.
TEST(SmbFile, TessivarAndTheFrontRefuseTheSameLines) {
  const std::vector<std::string> head = {"TITLE  Pnma", "SPGR P n m a", "KVEC 0.5 0.0 0.0  X", "BASIR AXIAL"};
  struct Case {
    std::vector<std::string> Lines;  // after `head`, or the whole file when `Whole`
    bool Whole;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {{"TITLE  Pnma", "SPGR P n m a", "KVEC O.5 0.0 0.0  X", "BASIR AXIAL", "ATOM Fe1  Fe  0.2000 0.2500 0.4000"},
       true, "Error in line 3 of front.smb: KVEC needs three components of k"},
      {{"ATOM Fe1  Fe  0.2000 0.25"}, false, "Error in line 5 of front.smb: ATOM needs a label, a species and three"},
      {{"SUBL Fe 2", "At   0.1 0.2 0.3", "At   0.1 x 0.3"}, false,
       "Error in line 7 of front.smb: sublattice 2 of site Fe needs three coordinates from column 5"},
      {{"SUBL Fe two"}, false, "Error in line 5 of front.smb: SUBL needs a label and the number of sublattices"},
      {{"TITLE t", "SPGR P 1", "KVEC 1e6 0 0 X"}, true,
       "Error in line 3 of front.smb: the component of k 1e+06 cannot be written"},
      {{"LITTLE_GROUP 1 1 1", "Op: x,y,z", "Mat: a"}, false, "Error reading Mat: a\n(line 7 of front.smb: 1 numbers"},
      {{"FULL_GROUP_IR 1 1 1", "SG_SYMM: x,y,z"}, false,
       "Error in line 6 of front.smb: the block of representations ends before the amplitude lines"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.Whole ? c.Lines : head;
    if (!c.Whole) lines.insert(lines.end(), c.Lines.begin(), c.Lines.end());
    SCOPED_TRACE(lines.back());
    std::string console;
    try {
      tessivar::Tessivar_Run_Type run;
      Tessivar_Input(run, lines);
    } catch (const tessivar::Tessivar_Error& e) {
      console = e.what();
    }
    Gui_Input_Type in = Example_Input();
    std::string message;
    EXPECT_FALSE(Read_Smb_Lines(lines, "front.smb", in, message));
    EXPECT_EQ(message, console);
    EXPECT_EQ(kit::Console_Message_Text(message).rfind(c.Message, 0), 0u) << message;
    EXPECT_EQ(in, Example_Input());  // left as it was
  }
}

TEST(SmbFile, InputThatTessivarWouldReadOtherwiseIsRefused) {
  struct Case {
    int32_t Explicit;
    std::vector<std::string> Labels;
    std::string Problem;
  };
  const std::vector<Case> cases = {
      {0, {"Fe123"}, ""},
      {0, {"Fe1234"}, "The label of atom #1 (Fe1234) is longer than 5 characters"},
      {0, {"Fe 1"}, "The label of atom #1 must be one word"},
      {1, {"Fe_1", "Fe_10"}, ""},
      {1, {"Fe1234_1"}, "The site name of atom #1 (Fe1234) must be one word of at most 5 characters"},
  };
  for (const Case& c : cases) {
    Gui_Input_Type in = Example_Input();
    in.Explicit_Sublattices = c.Explicit;
    in.Atoms.clear();
    for (const std::string& l : c.Labels) in.Atoms.push_back({l, {}, {}});
    const std::vector<std::string> p = Input_Problems(in);
    EXPECT_EQ(p.empty() ? "" : p[0], c.Problem) << c.Labels[0];
  }
  Gui_Input_Type in = Example_Input();
  in.Explicit_Sublattices = 1;
  in.Atoms.assign(49, {"Fe_1", {}, {}});
  EXPECT_EQ(Input_Problems(in), std::vector<std::string>{"The site Fe has more than 48 sublattices"});
}

/// The file `lines` read as the dialog reads it, the input edited by `edit`, and written.
std::vector<std::string> Rewritten(const std::vector<std::string>& lines, const std::function<void(Gui_Input_Type&)>& edit) {
  Gui_State_Type s;
  std::string message;
  EXPECT_TRUE(Read_Smb_Lines(lines, "in.smb", s.Input, message)) << message;
  s.Read_Lines = lines;
  s.Read_Input = s.Input;
  edit(s.Input);
  std::vector<std::string> screen;
  return Smb_Lines(s, screen);
}

/// `lines` with line `at` (from 1) replaced by `by` (several lines, or none).
std::vector<std::string> With(std::vector<std::string> lines, std::size_t at, const std::vector<std::string>& by) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at - 1));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at - 1), by.begin(), by.end());
  return lines;
}

// A file read is written back line for line: what the dialog does not hold (comments, a
// second KVEC line, a keyword of its own, a block typed by hand) stays, and an edit changes
// only the lines of the value edited.
TEST(SmbFile, AFileReadKeepsItsLinesAndAnEditChangesOnlyItsOwn) {
  std::vector<std::string> file;
  std::ifstream in(fs::path(GTESSIVAR_DATA) / "two_vectors.smb");
  for (std::string l; std::getline(in, l);) file.push_back(l);
  ASSERT_EQ(file.size(), 8u);
  ASSERT_EQ(file[7].rfind("ATOM Fe1", 0), 0u);
  const std::vector<std::string> subl = {"TITLE s", "SHORT_OUTPUT", "SPGR  P 4/m m m", "KVEC 0 0 0 GM", "BASIR",
                                         "# sites", "SUBL Fe 2", "At   0.1 0.2 0.3", "At  -0.1 -0.2 0.3"};
  const std::vector<std::string> block = {"TITLE b", "SPGR  P 1", "KVEC 0 0 0 GM", "BASIR", "FULL_GROUP_IR 1 1 1",
                                          "SG_SYMM: x,y,z", "IRREPR#1(GM1+):    1", "ATOM Fe1 Fe 0 0 0"};
  std::vector<std::string> own_block = block;
  own_block[4] = "LITTLE_GROUP 1 1 1";
  struct Case {
    const char* What;
    std::vector<std::string> File;
    std::function<void(Gui_Input_Type&)> Edit;
    std::vector<std::string> Expected;
  };
  const std::vector<Case> cases = {
      {"no edit", file, [](Gui_Input_Type&) {}, file},
      {"the title", file, [](Gui_Input_Type& in) { in.Title = "New title"; }, With(file, 2, {"TITLE New title"})},
      {"k, which is that of the last KVEC line", file, [](Gui_Input_Type& in) { in.Kvec[0] = 0.25f; },
       With(file, 5, {"KVEC   0.2500  0.0000  0.0000 X "})},
      {"short output ticked", file, [](Gui_Input_Type& in) { in.Short_Output = 1; },
       With(file, 3, {"SHORT_OUTPUT", "SPGR  P n m a"})},
      {"polar vectors", file, [](Gui_Input_Type& in) { in.Polar = 1; }, With(file, 6, {"BASIR"})},
      {"a coordinate, the species kept", file, [](Gui_Input_Type& in) { in.Atoms[0].Pos[0] = 0.3f; },
       With(file, 8, {"ATOM Fe1  Fe    0.30000  0.25000  0.40000"})},
      {"an atom added", file,
       [](Gui_Input_Type& in) { in.Atoms.push_back({"O1", {0.5f, 0, 0}, {}}); },
       With(file, 8, {file[7], "ATOM O1   O1    0.50000  0.00000  0.00000"})},
      {"the atom taken away", file, [](Gui_Input_Type& in) { in.Atoms.clear(); }, With(file, 8, {})},
      {"the block of the tables asked for, which are missing", file, [](Gui_Input_Type& in) { in.Full_PIR = 1; },
       With(file, 8,
            {"! Warning! The writing of the Irreps from the database PIR_data failed! ",
             " => Error: The tables of irreps /Databases/PIR_data.txt cannot be opened", file[7]})},
      {"a sublattice moved", subl, [](Gui_Input_Type& in) { in.Atoms[1].Pos[2] = -0.3f; },
       With(subl, 9, {"At    -0.10000 -0.20000 -0.30000"})},
      {"short output unticked", subl, [](Gui_Input_Type& in) { in.Short_Output = 0; }, With(subl, 2, {})},
      {"a site renamed", subl, [](Gui_Input_Type& in) { in.Atoms[0].Label = in.Atoms[1].Label = "Co_1"; },
       With(With(With(subl, 9, {}), 8, {}), 7,
            {"SUBL Co       2", "At     0.10000  0.20000  0.30000", "At    -0.10000 -0.20000  0.30000"})},
      {"the block of the tables no longer asked for", block, [](Gui_Input_Type& in) { in.Full_PIR = 0; },
       With(With(With(block, 7, {}), 6, {}), 5, {})},
      {"the group of a block typed by hand", own_block, [](Gui_Input_Type& in) { in.Group_Text = "P -1"; },
       With(own_block, 2, {"SPGR  P -1"})},
      {"a group for a file without one: before k", {"TITLE t", "KVEC 0 0 0 GM", "BASIR"},
       [](Gui_Input_Type& in) { in.Group_Text = "P 2/m"; }, {"TITLE t", "SPGR  P 2/m", "KVEC 0 0 0 GM", "BASIR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Rewritten(c.File, c.Edit), c.Expected);
  }
}

TEST(SmbFile, CodesFromTheCommandLineAndTheFileDialog) {
  std::string path, code;
  Code_From_Argument("/d/data.old.smb", '/', path, code);
  EXPECT_EQ(path, "/d/data");
  EXPECT_EQ(code, "data");
  Code_From_Chosen_Name("/d/data.old.smb", '/', path, code);
  EXPECT_EQ(path, "/d/data.old");
  EXPECT_EQ(code, "data.old");
  Code_From_Argument("nodot", '/', path, code);
  EXPECT_EQ(path, "");
  EXPECT_EQ(code, "");
  // A path from another folder: the dots of its folders are no extension.
  Code_From_Argument("../my.runs/data.old.smb", '/', path, code);
  EXPECT_EQ(path, "../my.runs/data");
  EXPECT_EQ(code, "data");
  Code_From_Argument("../my.runs/nodot", '/', path, code);
  EXPECT_EQ(path, "");
  Code_From_Chosen_Name("/my.dir/file", '/', path, code);
  EXPECT_EQ(path, "/my.dir/file");
  EXPECT_EQ(code, "file");
}

}  // namespace
}  // namespace gtessivar
