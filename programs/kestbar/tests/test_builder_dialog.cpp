// Tests of the builder dialog (its input file, the builder started on it, and that file read
// by the real builder into a control file that the refinement program reads) and of the
// buffer-file dialog.
#include <gtest/gtest.h>

#include <cstdlib>

#include "programs/kestbar/builder_dialog.hpp"
#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/commands.hpp"
#include "programs/kestbar/tests/kestbar_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using kb_test::Read_Lines;
using Words = std::vector<std::string>;

TEST(Builder_Input, LinesOfTheFile) {
  kb::Builder_Form_Type form;
  form.phase_source = "phases.buf";
  form.patterns[0] = {"a.dat", "a.irf", 0, 1, 1, 1};
  EXPECT_EQ(kb::Builder_Input_Lines(form),
            (Words{"phases.buf", "NPATT  1", "!                        IRF-Type    JobType", "IRF_FILE: a.irf     1     0",
                   "!                        Instrm     Integ. Int.", "DAT_FILE: a.dat     0     0"}));
  // Rows 1 and 3 filled: two blocks, of rows 1 and 2; row 2 repeats the job of row 1.
  form.patterns[0].radiation = 3;
  form.patterns[2] = {"c.dat", "", 10, 0, 2, 2};
  const Words lines = kb::Builder_Input_Lines(form);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "NPATT  2");
  EXPECT_EQ(lines[3], "IRF_FILE: a.irf     1    -1");
  EXPECT_EQ(lines[7], "IRF_FILE:      0    -1");
  EXPECT_EQ(lines[9], "DAT_FILE:      0    -1");
  // No pattern at all: one block with empty names.
  EXPECT_EQ(kb::Builder_Input_Lines(kb::Builder_Form_Type{}).size(), 6u);
}

TEST(Builder_Input, NamesOfTheInputAndTheControlFile) {
  EXPECT_EQ(kb::Builder_Input_Name("phases.buf"), "phases.tvpcr");
  EXPECT_EQ(kb::Builder_Input_Name("C:\\my.dir\\phases"), "C:\\my.tvpcr");
  EXPECT_EQ(kb::Builder_Input_Name(""), "tvpcr");
  EXPECT_EQ(kb::Builder_Output_Name("phases.buf"), "phases.pcr");
  EXPECT_EQ(kb::Builder_Output_Name("model.pcr"), "model_new.pcr");
  EXPECT_EQ(kb::Builder_Output_Name("model.PCR"), "model.pcr");
  EXPECT_EQ(kb::Builder_Output_Name("phases"), "");
}

TEST(Builder_Dialog, WritesTheInputFileThatTheBuilderAndTheRefinementProgramRead) {
  kb_test::Sandbox box("builder");
  box.Stub("xterm");
  fs::copy_file(fs::path(KB_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  const std::string dat = box.File("nacl.dat", {""});
  kb::Kestbar_Type kb;
  // No code: "Tervaln" opens the dialog. "No Path" keeps the chosen data file's name only.
  kb_test::Start(kb, {"field 1056 nacl.cif", "radio 1123", "button 1059", "file " + dat, "radio 1060",
                      "radio 1065", "button 1", "button 1124", "button 2"});
  kb.Toolbar_Settings.prefix = "xterm -e";
  kb.Toolbar_Settings.editor = "gedit";
  box.Stub("gedit");
  kb::Toolbar_Command(kb, kb::Cmd_Tervaln);
  EXPECT_EQ(Read_Lines("nacl.tvpcr"),
            (Words{"nacl.cif", "NPATT  1", "!                        IRF-Type    JobType", "IRF_FILE:      0     0",
                   "!                        Instrm     Integ. Int.", "DAT_FILE: nacl.dat     0     0"}));
  const Words started = box.Started(2);
  EXPECT_NE(std::find(started.begin(), started.end(), "xterm|" + box.path().string() + "|-e|" + fs::read_symlink("/proc/self/exe").string() +
                                                         "|--kit-console-hold|tervaln|-file|nacl.tvpcr"),
            started.end())
      << started.size() << (started.empty() ? "" : started[0]);
  EXPECT_NE(std::find(started.begin(), started.end(), "gedit|" + box.path().string() + "|nacl.pcr"), started.end());
  EXPECT_EQ(kb.Builder_Form.patterns[0].pattern_file, "nacl.dat");
  kit::Close_Kit();

  // The real builder on that file, then the refinement program on its control file.
  ASSERT_EQ(std::system((std::string("'") + TERVALN_EXE + "' -file nacl.tvpcr < /dev/null > tervaln.screen 2>&1").c_str()),
            0);
  ASSERT_TRUE(fs::exists("nacl.pcr"));
  std::system((std::string("'") + KS2K_EXE + "' nacl < /dev/null > ks2k.screen 2>&1").c_str());
  std::string screen;
  for (const std::string& l : Read_Lines("ks2k.screen")) screen += l + "\n";
  EXPECT_NE(screen.find(" => Reading intensity file of pattern  1"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Error reading the PCR file"), std::string::npos) << screen;
}

// The builder input file is named after the phase source, a name the user did not give: one
// there that the window did not write (of an earlier session, or the user's) is replaced only
// after a question, No writes nothing and says so; once the window wrote it, Save replaces it
// again without a question. With no phase source nothing is written (no file "tvpcr").
TEST(Builder_Dialog, TheInputFileIsAskedAboutBeforeItReplacesOneTheWindowDidNotWrite) {
  kb_test::Sandbox box("builder_asks");
  fs::copy_file(fs::path(KB_EXAMPLES_DIR) / "builder" / "nacl.cif", "nacl.cif");
  box.File("nacl.tvpcr", {"the user's builder input"});
  kb::Kestbar_Type kb;
  kb_test::Start(kb, {"button 1108", "answer ok", "field 1056 nacl.cif", "button 1108", "answer no", "answer ok",
                      "button 1108", "answer yes", "button 1108", "button 2"});
  kb::Toolbar_Command(kb, kb::Cmd_Tervaln);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_FALSE(fs::exists("tvpcr"));
  EXPECT_TRUE(kb_test::Recorded("box exclamation|Error Message|No phase source is given (a buffer file, or any file "
                                "holding atoms): the builder input file, named after it, was not written -> ok"));
  EXPECT_TRUE(kb_test::Recorded("box exclamation|kestbar|The builder input file nacl.tvpcr exists already.\r\nReplace "
                                "it? -> no"));
  EXPECT_TRUE(kb_test::Recorded("box information|Information Message|Nothing was written: nacl.tvpcr is left as it is "
                                "on disk. -> ok"));
  EXPECT_TRUE(kb_test::Recorded("box exclamation|kestbar|The builder input file nacl.tvpcr exists already.\r\nReplace "
                                "it? -> yes"));
  EXPECT_EQ(Read_Lines("nacl.tvpcr").front(), "nacl.cif");
  kit::Close_Kit();
}

// The buffer file goes to the name the dialog shows: one there that the window did not write is
// replaced only after a question.
TEST(Buffer_File, AFileOfTheNameShownIsAskedAboutBeforeItIsReplaced) {
  kb_test::Sandbox box("buffer_asks");
  fs::create_directories("d");
  box.File("d/a.dat");
  const std::string d = (box.path() / "d").string();
  box.File("data_buffer_file.buf", {"the user's list"});
  kb::Kestbar_Type kb;
  kb_test::Start(kb, {"button 1118", "folder " + d, "answer ok", "field 1119 *.dat", "radio 1061", "button 1126",
                      "answer no", "answer ok", "button 1126", "answer yes", "answer ok", "button 1126", "answer ok",
                      "button 1127"});
  kb::Toolbar_Command(kb, kb::Cmd_Buffer_File);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_TRUE(kb_test::Recorded("box exclamation|kestbar|The buffer file data_buffer_file.buf exists already.\r\n"
                                "Replace it? -> no"));
  EXPECT_EQ(Read_Lines("data_buffer_file.buf"), (Words{"a.dat"}));
  kit::Close_Kit();
}

TEST(Buffer_File, NamesOfTheFolderThatMatchThePatterns) {
  kb_test::Sandbox box("buffer");
  fs::create_directories("d");
  for (const char* f : {"d/b.dat", "d/a.dat", "d/c.xy", "d/e.txt"}) box.File(f);
  const std::string d = (box.path() / "d").string();
  EXPECT_EQ(kb::Buffer_Lines(d, {"*.dat", "*.xy"}, true, '/'), (Words{d + "/a.dat", d + "/b.dat", d + "/c.xy"}));
  EXPECT_EQ(kb::Buffer_Lines(d + "/", {"*.dat", "*.xy"}, false, '/'), (Words{"a.dat", "b.dat", "c.xy"}));
  EXPECT_EQ(kb::Buffer_Lines(d, {}, true, '/'), Words{});

  // Through the dialog: the folder changed to d/, the file still written in the working folder.
  kb::Kestbar_Type kb;
  kb_test::Start(kb, {"button 1118", "folder " + d, "answer ok", "field 1119 *.dat   *.xy", "radio 1061",
                      "button 1126", "answer ok",
                      // Eleven patterns: said, nothing written.
                      "field 1120 eleven.buf", "field 1119 1 2 3 4 5 6 7 8 9 10 11", "button 1126", "answer ok",
                      "button 1127"});
  kb::Toolbar_Command(kb, kb::Cmd_Buffer_File);
  EXPECT_TRUE(kb_test::Recorded("box information|Info about Buffer File|Selected PATH: " + d + " -> ok"));
  EXPECT_EQ(Read_Lines("data_buffer_file.buf"), (Words{"a.dat", "b.dat", "c.xy"}));
  EXPECT_TRUE(kb_test::Recorded("box information|Info about Buffer File|The file: data_buffer_file.buf has been "
                                "created with    3 items -> ok"));
  EXPECT_TRUE(kb_test::Recorded("box exclamation|Error Message|At most 10 patterns can be given: the buffer file was not "
                                "created -> ok"));
  EXPECT_FALSE(fs::exists("eleven.buf"));
  kit::Close_Kit();
}

// Outside inputs: the CIF files of a folder of Debian's libavogadro-data in a buffer file made
// by the dialog, which the real builder reads as its list of phases.
TEST(Buffer_File, OutsideCifFilesBecomeThePhasesOfTheBuilder) {
  const fs::path folder = "/usr/share/avogadro2/crystals/carbonates";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  std::size_t cifs = 0;
  for (const auto& e : fs::directory_iterator(folder)) cifs += e.path().extension() == ".cif";
  ASSERT_GT(cifs, 0u);
  kb_test::Sandbox box("outside");
  kb::Kestbar_Type kb;
  kb_test::Start(kb, {"button 1118", "folder " + folder.string(), "answer ok", "field 1119 *.cif",
                      "field 1120 carbonates.buf", "button 1126", "answer ok", "button 1127"});
  kb::Toolbar_Command(kb, kb::Cmd_Buffer_File);
  kit::Close_Kit();
  const Words lines = Read_Lines("carbonates.buf");
  ASSERT_EQ(lines.size(), cifs);
  for (const std::string& l : lines) EXPECT_EQ(fs::path(l).parent_path(), folder) << l;
  kb.Builder_Form.phase_source = "carbonates.buf";
  kb.Builder_Form.patterns[0] = {"carbonates.dat", "", 0, 0, 1, 1};
  ASSERT_TRUE(kb::Write_Builder_Input(kb));
  box.File("carbonates.dat", {""});
  ASSERT_EQ(std::system((std::string("'") + TERVALN_EXE + "' -file carbonates.tvpcr < /dev/null > tervaln.screen 2>&1").c_str()),
            0);
  std::size_t phases = 0;
  for (const std::string& l : Read_Lines("carbonates.pcr")) phases += l.find("Data for PHASE number") != std::string::npos;
  EXPECT_EQ(phases, cifs);
}

}  // namespace
