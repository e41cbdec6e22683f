// Tests of the control-file life cycle, driven headless: every bundled example read and
// written unedited, written again unchanged, and read back by the refinement program's reader
// to the model it reads from the original; the summary in the status bar; the check for
// changes on disk; Close, Save As, errors of the reader, files that are missing or hold more
// patterns than the editor handles.
#include <cmath>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/tests/editor_test.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/writer/control_file_writer.hpp"

namespace {

using namespace pelquin_test;
using namespace pelquin;
using namespace std::string_literals;

struct Example_Case {
  const char* folder;
  const char* code;
};

class Round_Trip : public Editor_Test, public ::testing::WithParamInterface<Example_Case> {};

TEST_P(Round_Trip, SavedUneditedTwiceTheSameAndReadToTheSameModel) {
  const Example_Case& c = GetParam();
  Copy_Example(c.folder);
  fs::copy_file(scratch_ / (std::string(c.code) + ".pcr"), scratch_ / "original.pcr");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = c.code;
  Open_Pcr_File(*e_);
  ASSERT_FALSE(e_->State.Code.empty()) << Record_Text();
  // Save writes nothing over an unedited model's file: the writer is asked directly.
  const std::string file = (scratch_ / (std::string(c.code) + ".pcr")).string();
  ASSERT_TRUE(Write_Model(*e_, file)) << Record_Text();
  const std::string first = Read_All(file);
  Save_Pcr_File(*e_);
  ASSERT_TRUE(e_->State.PCR_SAVED) << Record_Text();
  EXPECT_EQ(Read_All(file), first);
  // Open again and write: still the same bytes.
  Open_Pcr_File(*e_);
  ASSERT_TRUE(Write_Model(*e_, file)) << Record_Text();
  EXPECT_EQ(Read_All(file), first);
  std::string m1, m2;
  const auto original = Read_As_Ks2k("original", m1);
  const auto saved = Read_As_Ks2k(c.code, m2);
  ASSERT_EQ(original->Read.LINE_READ_STATUS, 0) << m1;
  ASSERT_EQ(saved->Read.LINE_READ_STATUS, 0) << m2 << first;
  EXPECT_EQ(First_Value_Difference(*original, *saved), "") << first;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Round_Trip,
    ::testing::Values(Example_Case{"pbso4_xray", "pbso4"}, Example_Case{"antiferromagnet_mno_neutron", "mno"},
                      Example_Case{"corundum_silicon_neutron", "al2o3_si"}, Example_Case{"ferromagnet_flipping_ratios", "fe"},
                      Example_Case{"kso4_rigid_body_neutron", "kso4"}, Example_Case{"mnf2_magnetic_modes_neutron", "mnf2"},
                      Example_Case{"modulated_moment_neutron", "fe8"}, Example_Case{"pbso4_modes_xray", "pbso4m"},
                      Example_Case{"pyrite_montecarlo_search", "pyrite"},
                      Example_Case{"pyrite_simulated_annealing", "pyrite"},
                      Example_Case{"pyrite_single_crystal_neutron", "pyrite"}, Example_Case{"spinel_tof_neutron", "spinel"},
                      Example_Case{"zorvek", "pbso4_excluded"}),
    [](const ::testing::TestParamInfo<Example_Case>& i) { return std::string(i.param.folder); });

class Life_Cycle : public Editor_Test {};

TEST_F(Life_Cycle, StartWithoutAFileLeavesAnEmptyEditor) {
  EXPECT_FALSE(Run({"pelquin"}, {"expose"})) << failure_;
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), " ");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), "Profiles:  0");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 3), "Phases:  0");
  // The clock with two digits each: 16:07:29, not 16: 7:29.
  const std::string clock = kit::Status_Text(kit::Main_Window, 5);
  ASSERT_EQ(clock.size(), 8u) << clock;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(clock[i]))) << clock;
  EXPECT_EQ(clock[2], ':');
  EXPECT_EQ(clock[5], ':');
  EXPECT_EQ(kit::Window_Title(kit::Main_Window), "Editor of PCR Files");
  EXPECT_EQ(kit::Model_Window(kit::Main_Window)->Toolbars, std::vector<std::int32_t>{Toolbar_Main});
  for (std::int32_t c : {Cmd_Close, Cmd_Save, Cmd_Run, Cmd_Pcr, Cmd_Out}) EXPECT_TRUE(kit::Item_Greyed(c)) << c;
  for (std::int32_t c : {Cmd_New, Cmd_Open, Cmd_Cif, Cmd_Simple_Template}) EXPECT_FALSE(kit::Item_Greyed(c)) << c;
  EXPECT_TRUE(kit::Item_Greyed(Cmd_First_Tool));
  kit::Select_Dialog(Dialog_Main);
  EXPECT_EQ(kit::Get_Field_State(Id_Phases), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Picture(Id_Picture), Default_Picture);
}

// The clock of the status bar goes on by a timer of its own, whether or not the user does
// anything: each tick shows the time again.
TEST_F(Life_Cycle, TheClockGoesOnByItsTimer) {
  EXPECT_FALSE(Run({"pelquin"}, {"timer " + std::to_string(Clock_Timer), "timer " + std::to_string(Clock_Timer)}))
      << failure_;
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_TRUE(kit::Timer_Running(Clock_Timer));
  const auto& record = kit::Headless_Record();
  EXPECT_GE(std::count_if(record.begin(), record.end(),
                          [](const std::string& l) { return l.starts_with("status 0 5 "); }),
            3)
      << Record_Text();
}

TEST_F(Life_Cycle, TheFileOfTheCommandLineWithItsPictureAndViewCommands) {
  Copy_Example("pbso4_xray");
  fs::copy_file(scratch_ / "pbso4.dat", scratch_ / "pbso4_1.sum");
  // Both pictures: the PNG is shown.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                    0, 0, 0, 4, 0, 0, 0, 3, 8, 2, 0, 0, 0};
  Write_All("pbso4.png", std::string(png.begin(), png.end()));
  Write_All("pbso4.bmp", "BM");
  // Named by a path: its folder becomes the current one.
  fs::create_directories(scratch_ / "elsewhere");
  fs::current_path(scratch_ / "elsewhere");
  EXPECT_FALSE(Run({"pelquin", "../pbso4.pcr"}, {"expose"})) << failure_;
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), "pbso4");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), "Profiles:  1");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 3), "Phases:  1");
  EXPECT_FALSE(kit::Item_Greyed(Cmd_Pcr));
  EXPECT_FALSE(kit::Item_Greyed(Cmd_Dat));
  EXPECT_FALSE(kit::Item_Greyed(Cmd_Sum));  // pbso4_1.sum matches pbso4*.sum
  EXPECT_TRUE(kit::Item_Greyed(Cmd_Hkl));
  kit::Select_Dialog(Dialog_Main);
  EXPECT_EQ(kit::Get_Field_State(Id_Phases), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Picture(Id_Picture), "pbso4.png");
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

TEST_F(Life_Cycle, CommandLineCodes) {
  struct Case {
    const char* argument;
    const char* code;
  };
  fs::create_directories(scratch_ / "data");
  const std::string data = (scratch_ / "data").string();
  for (const Case& c : {Case{"data/run1.pcr", "run1"}, Case{"run1", "run1"}, Case{"abc.x.pcr", "abc"},
                        Case{"data\\win.pcr", "win"}}) {
    fs::current_path(scratch_);
    Start_Kit({"pelquin", c.argument}, {});
    Read_Command_Line(*e_);
    EXPECT_EQ(e_->State.Code, c.code) << c.argument;
    kit::Close_Kit();
  }
}

// A path whose folder is not there names no file of the folder where the editor started,
// though one there has that name: the file is not found, and nothing is opened over it.
TEST_F(Life_Cycle, APathThroughAFolderThatIsNotThereOpensNoFileOfTheStartingFolder) {
  Copy_Example("pbso4_xray");
  EXPECT_FALSE(Run({"pelquin", "no/such/folder/pbso4.pcr"}, {"answer ok"})) << failure_;
  EXPECT_TRUE(Recorded("Error Message|The required input file wasn't found: no/such/folder/pbso4.pcr"))
      << Record_Text();
  EXPECT_EQ(e_->State.Code, "") << Record_Text();
}

TEST_F(Life_Cycle, AMissingFileIsSaidAndTheCodeCleared) {
  EXPECT_FALSE(Run({"pelquin", "nothing.pcr"}, {"answer ok"})) << failure_;
  EXPECT_TRUE(Recorded("Error Message|The required input file wasn't found")) << Record_Text();
  EXPECT_EQ(e_->State.Code, "") << Record_Text();
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), " ");
}

TEST_F(Life_Cycle, AFileThatDoesNotReadLeavesAnEmptyEditorAndTheFileAsItWas) {
  Copy_Example("pbso4_xray");
  std::string text = Read_All("pbso4.pcr");
  const auto at = text.find("P n m a");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 7, "Q q q q");
  Write_All("pbso4.pcr", text);
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"answer ok", "menu 40041"})) << failure_;
  EXPECT_TRUE(Recorded("Error Message|")) << Record_Text();
  EXPECT_EQ(e_->State.Code, "");
  EXPECT_TRUE(kit::Item_Greyed(Cmd_Save));
  // Close after the failed read wrote nothing over the file.
  EXPECT_EQ(Read_All("pbso4.pcr"), text);
}

// An unedited model is not written again over its file by Save or Close: the file keeps
// every byte (its Ls2 of 0 too, which the reader takes as 4 for the pattern plotted).
TEST_F(Life_Cycle, SaveAndCloseOfAnUneditedModelWriteNothing) {
  Copy_Example("pbso4_xray");
  const std::string original = Read_All("pbso4.pcr");
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"menu 40008", "menu 40041"})) << failure_;
  EXPECT_EQ(Read_All("pbso4.pcr"), original);
  EXPECT_FALSE(Recorded("Do you want to save")) << Record_Text();
  EXPECT_EQ(e_->State.Code, "");
}

// New, Open, Reload and Close ask before they drop an edit: Cancel (and Escape) keeps the
// model with its edit, No drops it, Yes saves it first. A refused Open keeps the model.
TEST_F(Life_Cycle, EveryCommandThatDropsAnEditAsksFirst) {
  const std::string question = "Do you want to save the last modifications?";
  const std::vector<std::string> edit = {"button 1002", "field 1023 Edited title", "button 1"};
  struct Case {
    const char* name;
    std::vector<std::string> script;  // after the edit
    const char* title;                // of the model afterwards, blank: no model
    const char* code;                 // of the editor afterwards
    bool file_edited;
  };
  const std::string bad = (scratch_ / "bad.pcr").string();
  const std::vector<Case> cases = {
      {"Close, Cancel", {"menu 40041", "answer cancel"}, "COMM Edited title", "pbso4", false},
      {"Close, Escape", {"menu 40041", "answer escape"}, "COMM Edited title", "pbso4", false},
      {"Close, No", {"menu 40041", "answer no"}, "", "", false},
      {"Close, Yes", {"menu 40041", "answer yes"}, "", "", true},
      {"New, Cancel", {"menu 40006", "answer cancel"}, "COMM Edited title", "pbso4", false},
      {"New, No", {"menu 40006", "answer no"}, "COMM", "", false},
      {"Reload, Cancel", {"menu 40036", "answer cancel"}, "COMM Edited title", "pbso4", false},
      {"Reload, No", {"menu 40036", "answer no"}, "PbSO4 (anglesite), Cu Ka1/Ka2 X-rays, simulated", "pbso4",
       false},
      {"Open, Cancel", {"menu 40007", "answer cancel"}, "COMM Edited title", "pbso4", false},
      {"Open refused", {"menu 40007", "answer no", "file " + bad, "answer ok"}, "COMM Edited title", "pbso4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Copy_Example("pbso4_xray");
    Write_All("bad.pcr", "data_nacl\n_cell_length_a 5.6402\n");
    const std::string original = Read_All("pbso4.pcr");
    std::vector<std::string> script = edit;
    script.insert(script.end(), c.script.begin(), c.script.end());
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, script)) << failure_;
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_TRUE(Recorded(question)) << Record_Text();
    const ks::Model_Type& model = e_->Run->Model;
    if (*c.title == '\0') {
      EXPECT_EQ(model.NPHASE, 0);
    } else {
      EXPECT_EQ(orvl::Trim_Text(model.RUN_ITEMS.Title), c.title);
    }
    EXPECT_EQ(fs::path(e_->State.Code).filename().string(), c.code);
    if (c.file_edited) {
      std::string m;
      EXPECT_EQ(orvl::Trim_Text(Read_As_Ks2k("pbso4", m)->Model.RUN_ITEMS.Title), "COMM Edited title") << m;
    } else {
      EXPECT_EQ(Read_All("pbso4.pcr"), original);
    }
    kit::Close_Kit();
  }
}

// Files that are no control files are refused naming the file and the line: the open model
// stays, with the section buttons and its edit, and Exit asks about the edit.
TEST_F(Life_Cycle, AFileRefusedByOpenKeepsTheModel) {
  struct Case {
    const char* name;
    std::string text;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"a CIF", "data_nacl\n_cell_length_a 5.6402\n", "line:      2"},
      {"an empty file", "", "first line"},
      {"a binary file", "\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0"s, "bad.pcr cannot be read: it holds a NUL byte at column 8, which no text holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Copy_Example("pbso4_xray");
    Write_All("bad.pcr", c.text);
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1002", "field 1023 Edited title", "button 1", "menu 40007",
                                                "answer no", "file " + (scratch_ / "bad.pcr").string(), "answer ok",
                                                "menu 40005", "answer cancel"}))
        << failure_;
    EXPECT_TRUE(Recorded("Error Message|")) << Record_Text();
    EXPECT_TRUE(Recorded("bad.pcr")) << Record_Text();
    EXPECT_TRUE(Recorded(c.said)) << Record_Text();
    // No byte of the binary file reaches the box.
    for (const std::string& l : kit::Headless_Record())
      EXPECT_EQ(l.find('\x7f'), std::string::npos) << l;
    EXPECT_EQ(fs::path(e_->State.Code).filename().string(), "pbso4");
    EXPECT_EQ(e_->Run->Model.NPHASE, 1);
    EXPECT_EQ(orvl::Trim_Text(e_->Run->Model.RUN_ITEMS.Title), "COMM Edited title");
    EXPECT_EQ(kit::Status_Text(kit::Main_Window, 3), "Phases:  1");
    kit::Select_Dialog(Dialog_Main);
    EXPECT_EQ(kit::Get_Field_State(Id_Phases), kit::Field_State::Enabled);
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    kit::Close_Kit();
  }
}

// A file refused by Open or by an import, chosen in another folder (which the selector makes
// the current one) by a name relative to the folder left, leaves the model with its own file:
// Save writes the edit there, nothing beside the refused file.
TEST_F(Life_Cycle, AFileRefusedInAnotherFolderLeavesTheModelItsOwnFile) {
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    std::vector<std::string> choose;  // the command, the selector's answer and the refusal's OK
  };
  const std::vector<Case> cases = {
      {"a CIF named .pcr", "bad/cif_as.pcr", "data_nacl\n_cell_length_a 5.6402\n",
       {"menu 40007", "answer no", "file bad/cif_as.pcr", "answer ok"}},
      {"an empty file", "bad/empty.pcr", "", {"menu 40007", "answer no", "file bad/empty.pcr", "answer ok"}},
      {"a binary file", "bad/binary.pcr", "\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0"s,
       {"menu 40007", "answer no", "file bad/binary.pcr", "answer ok"}},
      // An import refused opens no template; one refused in the template is cancelled there.
      {"a CIF without atoms", "bad/broken.cif", "data_x\n_cell_length_a 4\n",
       {"menu 40015", "answer no", "file bad/broken.cif", "answer ok"}},
      {"an empty keyword file", "bad/empty.cfl", "",
       {"menu 40018", "answer no", "button 1456", "file bad/empty.cfl", "answer ok", "button 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Copy_Example("pbso4_xray");
    fs::create_directories("bad");
    Write_All(c.file, c.text);
    std::vector<std::string> script = {"button 1002", "field 1023 Edited title", "button 1"};
    script.insert(script.end(), c.choose.begin(), c.choose.end());
    script.push_back("menu 40008");
    EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, script)) << failure_;
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_TRUE(Recorded("Error Message|")) << Record_Text();
    EXPECT_EQ(fs::current_path(), scratch_);
    fs::current_path(scratch_);
    EXPECT_FALSE(fs::exists(scratch_ / "bad" / "pbso4.pcr"));
    EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), "pbso4");
    std::string m;
    EXPECT_EQ(orvl::Trim_Text(Read_As_Ks2k("pbso4", m)->Model.RUN_ITEMS.Title), "COMM Edited title") << m;
    EXPECT_FALSE(Unsaved_Edits(*e_));
    kit::Close_Kit();
    fs::remove_all("bad");
  }
}

// Every write of the model over its own file asks first when the file changed on disk since
// it was read: No writes nothing, says so and keeps the edit unsaved, so that Close and Exit
// keep the window; Yes writes it.
TEST_F(Life_Cycle, AWriteOverAFileChangedOnDiskAsksAndNoKeepsTheEdit) {
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {"answer no", "answer ok", "answer yes", "answer no", "answer ok", "answer yes"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  e_->Run->Model.RUN_ITEMS.Title = "COMM Edited title";
  const std::string newer = Read_All("pbso4.pcr") + "! a line of another program\n";
  Write_All("pbso4.pcr", newer);
  Save_Pcr_File(*e_);
  EXPECT_TRUE(Recorded("pbso4.pcr was changed on disk since the model shown was read or saved: another program "
                       "changed it"))
      << Record_Text();
  EXPECT_TRUE(Recorded("Nothing was written: " + (scratch_ / "pbso4.pcr").string() + " is left as it is on disk"))
      << Record_Text();
  EXPECT_EQ(Read_All("pbso4.pcr"), newer);
  EXPECT_TRUE(Unsaved_Edits(*e_));
  // Close: Yes to saving, No to writing over the newer file: the window keeps the model.
  Close_Pcr_File(*e_);
  EXPECT_EQ(Read_All("pbso4.pcr"), newer);
  EXPECT_EQ(fs::path(e_->State.Code).filename(), "pbso4");
  EXPECT_EQ(orvl::Trim_Text(e_->Run->Model.RUN_ITEMS.Title), "COMM Edited title");
  Save_Pcr_File(*e_);
  std::string m;
  EXPECT_EQ(orvl::Trim_Text(Read_As_Ks2k("pbso4", m)->Model.RUN_ITEMS.Title), "COMM Edited title") << m;
  EXPECT_FALSE(Unsaved_Edits(*e_));
  EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
}

TEST_F(Life_Cycle, SaveAsCancelledWritesUnderTheOldCode) {
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {"cancel", "file copy.pcr"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  e_->Run->Model.RUN_ITEMS.Title = "As cancelled";
  Save_Pcr_File_As(*e_);
  EXPECT_EQ(Read_All("pbso4.pcr").substr(0, 12), "As cancelled");
  EXPECT_FALSE(e_->State.PCR_SAVED);
  Save_Pcr_File_As(*e_);
  EXPECT_EQ(Read_All("copy.pcr").substr(0, 12), "As cancelled");
  EXPECT_EQ(fs::path(e_->State.Code).filename(), "copy");
}

TEST_F(Life_Cycle, StampsOfChangesOnDisk) {
  using S = std::array<std::int32_t, 7>;
  const S stored = {100, 2026, 12, 30, 12, 0, 0};
  struct Case {
    S now;
    bool changed;
  };
  for (const Case& c : {Case{{100, 2026, 12, 30, 12, 0, 1}, true}, Case{{100, 2026, 12, 30, 11, 59, 59}, false},
                        Case{{101, 2026, 12, 30, 12, 0, 0}, true}, Case{{100, 2026, 12, 30, 12, 0, 0}, false},
                        Case{{0, 2027, 1, 1, 0, 0, 0}, false}, Case{{100, 2027, 1, 1, 0, 0, 0}, true},
                        Case{{100, 2025, 12, 31, 23, 0, 0}, false}})
    EXPECT_EQ(Stamp_Changed(stored, c.now), c.changed) << c.now[0] << " " << c.now[5] << ":" << c.now[6];
  EXPECT_FALSE(Stamp_Changed(S{}, S{100, 2026, 1, 1, 0, 0, 0}));
}

TEST_F(Life_Cycle, AChangeOnDiskIsAskedOnceAndAnOlderCopyNotAtAll) {
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {"answer no"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  Check_Pcr_Changed(*e_);  // nothing changed: no question (the script has no answer for one)
  const auto stamp = fs::last_write_time("pbso4.pcr");
  fs::last_write_time("pbso4.pcr", stamp + std::chrono::seconds(5));
  Check_Pcr_Changed(*e_);
  EXPECT_TRUE(Recorded("The PCR File was modified by external program")) << Record_Text();
  Check_Pcr_Changed(*e_);  // the same change is not asked again
  fs::last_write_time("pbso4.pcr", stamp - std::chrono::seconds(60));
  Check_Pcr_Changed(*e_);  // an older copy: no question
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

TEST_F(Life_Cycle, MoreThanSevenPatternsAreRefused) {
  Copy_Example("pbso4_xray");
  // A control file of eight patterns, made from pbso4 by the refinement program's writer.
  {
    std::string m;
    auto run = Read_As_Ks2k("pbso4", m);
    ASSERT_EQ(run->Read.LINE_READ_STATUS, 0) << m;
    for (std::int32_t k = 1; k < 8; ++k) {
      ASSERT_TRUE(ks::COPY_PATTERN(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages, 1));
      run->Model.NPATTERNS += 1;
    }
    run->Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = false;
    for (std::int32_t k = 1; k <= 8; ++k) {
      run->Model.Pattern_Data_Set(k).Data_File = "pbso4";
      run->Model.Pattern_Data_Set(k).Data_File_Ext = ".dat";
    }
    run->Model.JOB_CODE = "eight";
    run->Model.RUN_ITEMS.Pcr = 1;
    ks::WRITE_PCR(*run);
    ASSERT_FALSE(run->Read.PCR_Error) << run->Read.PCR_Error_Text;
  }
  std::string m;
  ASSERT_EQ(Read_As_Ks2k("eight", m)->Model.NPATTERNS, 8) << m;
  const std::string text = Read_All("eight.pcr");
  Start_Kit({"pelquin"}, {"answer ok"});
  e_->State.Code = "eight";
  Open_Pcr_File(*e_);
  EXPECT_TRUE(Recorded("holds 8 patterns: the editor handles at most 7")) << Record_Text();
  EXPECT_EQ(e_->State.Code, "");
  EXPECT_EQ(e_->Run->Model.NPATTERNS, 0);
  EXPECT_EQ(Read_All("eight.pcr"), text);
}

TEST_F(Life_Cycle, NewGivesAnEmptyModelWithTheDefaultPicture) {
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40006"})) << failure_;
  EXPECT_TRUE(e_->State.PCR_IS_NEW);
  EXPECT_EQ(e_->Run->Model.RUN_ITEMS.Title.substr(0, 5), "COMM ");
  EXPECT_EQ(e_->Run->Model.NPATTERNS, 0);
  EXPECT_TRUE(e_->Run->Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  EXPECT_FALSE(kit::Item_Greyed(Cmd_Save));
  kit::Select_Dialog(Dialog_Main);
  EXPECT_EQ(kit::Get_Field_State(Id_General), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Picture(Id_Picture), Default_Picture);
}


TEST_F(Life_Cycle, VectorsGivenNegativeAreWrittenNegativeAndKeptWithTheirOpposites) {
  Copy_Example("antiferromagnet_mno_neutron");
  std::string text = Read_All("mno.pcr");
  const std::string line = "   1   0   0 0.0 0.0 1.0   1   0   1   0   0         0.000      1   5   0";
  const auto at = text.find(line);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, line.size(), "   1   0   0 0.0 0.0 1.0   1   0   1   0   0         0.000     -1   5   0");
  const std::string k = "   0.5000000   0.5000000   0.5000000";
  text.replace(text.find(k), k.size(), "   0.1000000   0.2000000   0.3000000");
  Write_All("mno.pcr", text);
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "mno";
  Open_Pcr_File(*e_);
  ASSERT_EQ(e_->State.Code, "mno") << Record_Text();
  const auto& it = e_->Run->Model.Phase_Data_Set(2).Items;
  ASSERT_EQ(it.Nvk, 2);
  EXPECT_FLOAT_EQ(e_->Run->Model.KVEC_PARAMS(2, 2, 3).Value, -0.3f);
  Save_Pcr_File(*e_);
  EXPECT_EQ(it.Nvk, 2);
  EXPECT_FLOAT_EQ(e_->Run->Model.KVEC_PARAMS(2, 2, 3).Value, -0.3f);
  const std::string saved = Read_All("mno.pcr");
  // In the classical layout of the file, kept, the phase line ends with Nvk, Npr and More.
  EXPECT_NE(saved.find("  -1   5   0\n"), std::string::npos) << saved;
  std::string m;
  const auto back = Read_As_Ks2k("mno", m);
  ASSERT_EQ(back->Read.LINE_READ_STATUS, 0) << m << saved;
  EXPECT_EQ(back->Model.Phase_Data_Set(2).Items.Nvk, 2);
  EXPECT_EQ(back->Model.Phase_Data_Set(2).Items.Nvk_Marker, 1);
}

TEST_F(Life_Cycle, AboutBoxAndTheCommandsNotBuilt) {
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40021", "button 1", "menu 40038", "answer ok", "menu 40006", "button 1004",
                                 "button 2"}))
      << failure_;
  EXPECT_TRUE(Recorded("dialog 102 shown")) << Record_Text();
  EXPECT_TRUE(Recorded("Sorry! This option is under construction!")) << Record_Text();
  EXPECT_TRUE(Recorded("dialog 107 shown")) << Record_Text();
}

}  // namespace

namespace {

using namespace pelquin_test;
using namespace pelquin;

class Exit_Question : public Editor_Test {};

// Exit, File > Exit and the window's close ask before they drop edits that are not saved:
// No ends the editor with the file as it was, Yes saves first; Cancel, Escape and a save
// that does not happen keep the editor open. Without edits, or after they were saved,
// nothing is asked.
TEST_F(Exit_Question, EditsThatAreNotSavedAreAskedAbout) {
  const std::string question = "box question|pelquin|Do you want to save the last modifications?";
  const std::vector<std::string> edit = {"button 1002", "field 1023 Anglesite, edited", "button 1"};
  struct Case {
    const char* name;
    std::vector<std::string> script;  // after the file was opened
    bool asked, ended;
    const char* title;  // of the file afterwards; blank: as it was
  };
  std::vector<Case> cases = {
      {"no edit", {"menu 40005"}, false, true, ""},
      {"dialog cancelled", {"button 1002", "field 1023 Not kept", "button 2", "menu 40012"}, false, true, ""},
      {"edit, Exit, No", {"menu 40005", "answer no"}, true, true, ""},
      {"edit, File Exit, Yes", {"menu 40012", "answer yes"}, true, true, "COMM Anglesite, edited"},
      {"edit, close, No", {"close", "answer no"}, true, true, ""},
      {"edit, Save, Exit", {"menu 40008", "menu 40005"}, false, true, "COMM Anglesite, edited"},
      // Cancel, Escape and the question closed by its frame keep the editor with the edit.
      {"edit, Exit, Cancel", {"menu 40005", "answer cancel"}, true, false, ""},
      {"edit, close, Escape", {"close", "answer escape"}, true, false, ""},
      {"edit, File Exit, question closed", {"menu 40012", "answer close"}, true, false, ""},
  };
  for (std::size_t i = 2; i < cases.size(); ++i) cases[i].script.insert(cases[i].script.begin(), edit.begin(), edit.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Copy_Example("pbso4_xray");
    const std::string original = Read_All("pbso4.pcr");
    EXPECT_EQ(Run({"pelquin", "pbso4.pcr"}, c.script), c.ended) << failure_ << Record_Text();
    EXPECT_EQ(Recorded(question), c.asked) << Record_Text();
    if (!c.ended) {
      EXPECT_EQ(orvl::Trim_Text(e_->Run->Model.RUN_ITEMS.Title), "COMM Anglesite, edited");
    }
    if (*c.title == '\0') {
      EXPECT_EQ(Read_All("pbso4.pcr"), original);
    } else {
      std::string m;
      EXPECT_EQ(orvl::Trim_Text(Read_As_Ks2k("pbso4", m)->Model.RUN_ITEMS.Title), c.title) << m;
    }
    kit::Close_Kit();
  }
}

// A model made by the template and never saved is asked about too; Yes with its save
// cancelled keeps the editor open with the model.
TEST_F(Exit_Question, ANewModelWhoseSaveIsCancelledKeepsTheEditorOpen) {
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40018", "button 1", "menu 40005", "answer yes", "cancel"})) << failure_;
  EXPECT_TRUE(Recorded("box question|pelquin|Do you want to save the last modifications? -> yes")) << Record_Text();
  EXPECT_EQ(e_->Run->Model.NPHASE, 1);
  kit::Close_Kit();
  EXPECT_TRUE(Run({"pelquin"}, {"menu 40018", "button 1", "menu 40005", "answer yes", "file " + (scratch_ / "made.pcr").string()}))
      << failure_ << Record_Text();
  EXPECT_TRUE(fs::exists("made.pcr"));
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

}  // namespace

namespace {

using namespace pelquin_test;
using namespace pelquin;

class New_Model : public Editor_Test {};

/// PbSO4 (P n m a) built in a new model: a pattern of pseudo-Voigt peaks, a phase, its five
/// atoms, then the refine boxes of the Biso of Pb, the scale, the cell a, b, c, U, V, W and
/// Eta, the background d0 to d3 and the zero ticked; the model saved as `saved_as`.
std::vector<std::string> PbSO4_From_Scratch(const std::string& saved_as) {
  std::vector<std::string> s = {"menu 40006", "button 1004", "button 1138", "button 1022", "tab 1441 3", "option 1107 7", "button 1",
                                "button 1", "button 1005", "button 1138",
                                "field 1239 PbSO4", "button 1232", "field 1233 P n m a", "button 1", "button 1",
                                "button 1030", "button 1034", "field 1356 5", "button 1", "answer ok"};
  const char* atoms[5][6] = {{"Pb", "PB", "0.1819", "0.25", "0.1610", "1.8"},
                             {"S", "S", "0.0594", "0.25", "0.6901", "1.0"},
                             {"O1", "O", "0.9142", "0.25", "0.5891", "2.2"},
                             {"O2", "O", "0.1875", "0.25", "0.5492", "2.0"},
                             {"O3", "O", "0.0871", "0.0212", "0.8146", "1.7"}};
  for (std::int32_t r = 1; r <= 5; ++r) {
    const auto row = " " + std::to_string(r) + " ";
    const char* const* a = atoms[r - 1];
    for (const auto& [column, value] : std::vector<std::pair<int, const char*>>{
             {1, a[0]}, {2, a[1]}, {3, a[2]}, {5, a[3]}, {7, a[4]}, {9, a[5]}, {11, r == 5 ? "1.0" : "0.5"}})
      s.push_back("cell 1353 " + std::to_string(column) + row + value);
  }
  s.push_back("cell 1353 10 1 on");
  s.push_back("button 1");
  for (const char* line : {"button 1271", "cell 1266 1 1 0.00075", "cell 1266 2 1 on", "cell 1378 1 1 8.48",
                           "cell 1378 2 1 on", "cell 1378 3 1 5.40", "cell 1378 4 1 on", "cell 1378 5 1 6.96",
                           "cell 1378 6 1 on", "cell 1378 7 1 90", "cell 1378 9 1 90", "cell 1378 11 1 90",
                           "cell 1381 2 1 on", "cell 1381 4 1 on", "cell 1381 6 1 on", "cell 1380 2 1 on", "button 1",
                           "button 1125", "cell 1106 1 1 380", "cell 1106 2 1 on", "cell 1106 4 1 on", "cell 1106 6 1 on",
                           "cell 1106 8 1 on", "button 1", "button 1127", "cell 1415 2 1 on", "button 1", "button 1",
                           "menu 40008"})
    s.push_back(line);
  s.push_back("file " + saved_as);
  return s;
}

// What a new model shows ticked is what its file refines: the refinement program reads one
// parameter for each box ticked, none lost by the save.
TEST_F(New_Model, SavedWithEveryRefineBoxTicked) {
  EXPECT_FALSE(Run({"pelquin"}, PbSO4_From_Scratch((scratch_ / "made.pcr").string()))) << failure_;
  // The one box: the atoms' count raised before their cells were filled.
  const auto& record = kit::Headless_Record();
  EXPECT_EQ(std::count_if(record.begin(), record.end(),
                          [](const std::string& l) { return l.find("Error Message") != std::string::npos; }),
            1)
      << Record_Text();
  const std::string text = Read_All("made.pcr");
  std::string m;
  const auto made = Read_As_Ks2k("made", m);
  ASSERT_EQ(made->Read.LINE_READ_STATUS, 0) << m << text;
  const ks::Model_Type& model = made->Model;
  ASSERT_EQ(model.NPHASE, 1);
  ASSERT_EQ(model.NATM(1), 5);
  namespace PS = ks::Phase_Slot;
  namespace GS = ks::Global_Slot;
  const auto refined = [](const ks::Param_Slot_Type& s) { return std::fabs(s.Code) >= 10.0f; };
  for (std::int32_t slot : {PS::Scale, PS::Cell, PS::Cell + 1, PS::Cell + 2, PS::U, PS::V, PS::W, PS::Shape1})
    EXPECT_TRUE(refined(model.PHASE_PARAMS(1, slot, 1))) << "phase slot " << slot << "\n" << text;
  for (std::int32_t k = 0; k < 4; ++k)
    EXPECT_TRUE(refined(model.GLOBAL_PARAMS(GS::Background_First + k, 1))) << "background " << k << "\n" << text;
  EXPECT_TRUE(refined(model.GLOBAL_PARAMS(GS::Zero, 1))) << text;
  EXPECT_TRUE(refined(model.ATOM_PARAMS(1, ks::Atom_Slot::Biso))) << text;
  EXPECT_NE(text.find("      14    !Number of refined parameters"), std::string::npos) << text;
  // The name chosen shows in the status bar.
  EXPECT_EQ(fs::path(kit::Status_Text(kit::Main_Window, 1)).filename().string(), "made");
  // The editor still shows them ticked.
  EXPECT_EQ(Code_Status(*e_->Run, e_->Run->Model.PHASE_PARAMS(1, PS::Scale, 1).Code), Status_Refined);
  EXPECT_EQ(Code_Status(*e_->Run, e_->Run->Model.GLOBAL_PARAMS(GS::Zero, 1).Code), Status_Refined);
}

}  // namespace
