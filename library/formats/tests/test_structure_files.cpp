// Tests of the structure-file helpers: lines of a file, the error state, and the phases a file holds.
#include "structure_files_test_support.hpp"

#include <cerrno>
#include <cstring>

#include "library/text/tests/failing_reads.hpp"

namespace orvl {
namespace {

using namespace formats_test;
using namespace std::string_literals;


TEST(FormatsError, ResetBlanksTheMessage) {
  Set_Formats_Error("x");
  Clear_Formats_Error();
  EXPECT_FALSE(Formats_Error());
  EXPECT_EQ(Formats_Error_Text(), std::string(150, ' '));
}

TEST(LoadFileLines, MissingAndEmptyFilesContainNothing) {
  File_Lines_Type f;
  f.Line_Count = 3;
  f.Text_Lines = {"a", "b", "c"};
  Clear_Formats_Error();
  Load_File_Lines("/nonexistent/orvl.qkd", f);
  EXPECT_TRUE(Formats_Error());
  EXPECT_EQ(Message(), "The file /nonexistent/orvl.qkd contains nothing");
  EXPECT_EQ(f.Line_Count, 0);
  EXPECT_TRUE(f.Text_Lines.empty());

  Temp_File empty("empty.qkd");
  Clear_Formats_Error();
  Load_File_Lines(empty.Name(), f);
  EXPECT_TRUE(Formats_Error());
}

// A file that is there but cannot be opened (it may not be read, the disk failed, no
// descriptor is left) holds something: it is said with its reason, by the line readers and
// by the CIF reader alike.
TEST(LoadFileLines, UnopenedFileIsNotEmpty) {
  Temp_File qkd("held.qkd", "TITLE held\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\nATOM Na NA 0 0 0 1.0\n");
  Temp_File cif("held.cif", "data_x\n_cell_length_a 5.64\n");
  for (const int error : {EACCES, EIO, EMFILE}) {
    const std::string reason = std::strerror(error);
    EXPECT_EQ(failing_reads::With_Failing_Opens(error, [&] {
                File_Lines_Type f;
                Clear_Formats_Error();
                Load_File_Lines(qkd.Name(), f);
                return std::to_string(Formats_Error()) + "|" + Message() + "|" + std::to_string(f.Line_Count);
              }),
              "1|Cannot open file \"" + qkd.Name() + "\": " + reason + "|0");
    EXPECT_EQ(failing_reads::With_Failing_Opens(error, [&] {
                Cell_Type cell;
                Space_Group_Type group;
                Atom_Site_List_Type atoms;
                Readn_Set_Crystal_Structure(cif.Name(), cell, group, atoms, "CIF");
                return std::to_string(Formats_Error()) + "|" + Message();
              }),
              "1|Cannot open file \"" + cif.Name() + "\": " + reason);
  }
}

TEST(LoadFileLines, KeepsLinesCutAt256AndRefusesWhatTheCutWouldLose) {
  // A comment beyond column 256 is cut; a line whose data run past it is refused at its
  // line, as is a line holding a NUL byte.
  Temp_File file("long.qkd", "first\r\n" + std::string(200, 'x') + " ! " + std::string(300, 'c') + "\n");
  File_Lines_Type f;
  Clear_Formats_Error();
  Load_File_Lines(file.Name(), f);
  ASSERT_FALSE(Formats_Error());
  ASSERT_EQ(f.Line_Count, 2);
  EXPECT_EQ(f.Text_Lines[0], "first");
  EXPECT_EQ(f.Text_Lines[1].size(), 256u);
  for (const std::string& line : {std::string(300, 'x'), "DFIX 1.0\0 0.2 S O"s}) {
    Temp_File bad("bad.qkd", "first\n" + line + "\nlast\n");
    Clear_Formats_Error();
    Load_File_Lines(bad.Name(), f);
    EXPECT_TRUE(Formats_Error());
    EXPECT_TRUE(Formats_Error_Text().starts_with(" => Line 2: it holds ")) << Formats_Error_Text();
    EXPECT_NE(Formats_Error_Text().find(line.size() == 300 ? "300 characters," : "a NUL byte at column 9"),
              std::string::npos)
        << Formats_Error_Text();
    // A message longer than the text keeps the end of the file's name.
    EXPECT_TRUE(Trim_Text(Formats_Error_Text()).ends_with("bad.qkd)")) << Formats_Error_Text();
  }
}

TEST(LoadFileLines, SplitsTheRecordsAsAUnitReadsThem) {
  // CR LF and LF ends, empty records, a tab, and records that end with a CR alone.
  Temp_File file("records.qkd", std::string("a\tb\r\n\n c\r\n\r\n\rd\r"));
  File_Lines_Type f;
  Clear_Formats_Error();
  Load_File_Lines(file.Name(), f);
  ASSERT_FALSE(Formats_Error());
  EXPECT_EQ(f.Text_Lines, (std::vector<std::string>{"a\tb", "", " c", "", "", "d"}));
  EXPECT_EQ(f.Line_Count, 6);
}

TEST(LocateCIFPhases, SkipsTheGlobalBlock) {
  Temp_File file("phases.cif", Join({"data_global", "_journal_name_full ?", "data_first", "_cell_length_a 5",
                                     "# data_comment", " data_second", "_cell_length_a 6"}));
  int32_t count = 0;
  std::vector<std::string> names;
  std::vector<Phase_Range> ranges;
  Locate_CIF_Phases(file.Name(), count, names, ranges);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(count, 2);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ranges[0], (Phase_Range{3, 5}));
  EXPECT_EQ(ranges[1], (Phase_Range{6, 7}));

  Locate_File_Phases(file.Name(), count, names, ranges);
  EXPECT_EQ(count, 2);
}

TEST(LocateCIFPhases, CountsTheBlocksTheReaderReads) {
  // Blocks of each file; the cell length a of each phase the reader reads.
  const std::vector<std::pair<Lines, std::vector<float>>> cases = {
      {{"data_global"}, {5.0f}},                                   // a lone global block holds the structure
      {{"data_a"}, {5.0f}},
      {{"data_global", "data_a", "data_b"}, {5.0f, 6.0f}},
      {{"data_a", "data_global", "data_b"}, {5.0f, 6.0f}},         // a global block between two is no phase
      {{"DATA_a", "  data_b"}, {5.0f, 6.0f}},                      // any case, indented
  };
  for (const auto& [heads, lengths] : cases) {
    Lines lines;
    float a = 5.0f;
    for (const std::string& head : heads) {
      lines.push_back(head);
      if (head.find("global") != std::string::npos && heads.size() > 1) continue;
      lines.insert(lines.end(), {"_cell_length_a " + std::to_string(a), "_cell_length_b 7", "_cell_length_c 8",
                                 "_symmetry_space_group_name_H-M 'P 1'",
                                 "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                 "_atom_site_fract_z", "A 0 0 0"});
      a += 1.0f;
    }
    Temp_File file("blocks.cif", Join(lines));
    int32_t count = 0;
    std::vector<std::string> names;
    std::vector<Phase_Range> ranges;
    Locate_CIF_Phases(file.Name(), count, names, ranges);
    ASSERT_EQ(count, static_cast<int32_t>(lengths.size())) << heads[0];
    for (int32_t phase = 1; phase <= count; ++phase) {
      Cell_Type cell;
      Space_Group_Type group;
      Atom_Site_List_Type atoms;
      Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF", phase);
      ASSERT_FALSE(Formats_Error()) << heads[0] << " " << phase << Message();
      EXPECT_FLOAT_EQ(cell.Cell_Len[0], lengths[Slot(phase)]) << heads[0] << " " << phase;
    }
  }
}


TEST(LocatePCRPhases, TwoPhasesOfASinglePatternFile) {
  Temp_File file("two.pcr", Join(Two_Phase_PCR));
  int32_t count = 0;
  std::vector<std::string> names;
  std::vector<Phase_Range> ranges;
  Locate_File_Phases(file.Name(), count, names, ranges);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(count, 2);
  EXPECT_EQ(names[0], "Silicon");
  EXPECT_EQ(ranges[0], (Phase_Range{7, 24}));
  EXPECT_EQ(ranges[1], (Phase_Range{25, 33}));
}

TEST(LocatePhases, Failures) {
  int32_t count = 0;
  std::vector<std::string> names;
  std::vector<Phase_Range> ranges;
  Locate_File_Phases("no_extension", count, names, ranges);
  EXPECT_EQ(Message(), "No extension was found in the name of the file!");
  Locate_File_Phases("file.txt", count, names, ranges);
  EXPECT_EQ(Message(), "Extension for this file not valid!");
  Locate_CIF_Phases("/nonexistent/x.cif", count, names, ranges);
  EXPECT_EQ(Message(), "No lines were readen for /nonexistent/x.cif !!");

  Lines three = Two_Phase_PCR;
  three[2] = "   0   5   3   0   0   0   0   0";
  Temp_File file("three.pcr", Join(three));
  Locate_PCR_Phases(file.Name(), count, names, ranges);
  EXPECT_EQ(Message(), " Locating Phases failed in this PCR. Please, check it!");
  EXPECT_EQ(count, 2);
  // The phases found so far all run to the end of the file.
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], (Phase_Range{7, 33}));
  EXPECT_EQ(ranges[1], (Phase_Range{25, 33}));

  Temp_File none("none.pcr", Join({"COMM", "! nothing"}));
  Locate_PCR_Phases(none.Name(), count, names, ranges);
  EXPECT_EQ(Message(), " No Phase information was found in this PCR file. Please, check it!");
  EXPECT_EQ(count, 0);
}


}  // namespace
}  // namespace orvl
