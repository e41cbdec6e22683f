// test_control_file_head.cpp
// The head of a control file as the refinement reads it: the title, the comment lines, and
// the layout line after them. A title or a comment that holds "NPATT" or a job is no head.
#include "refinement/dims/control_file_head.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ks::Data_Job;

TEST(Control_File_Head, ReadsTheLayoutLineAfterTheTitleAndTheComments) {
  struct Case {
    std::vector<std::string> lines;
    bool read;
    bool multi;
    std::optional<int> job;
    bool names_data_or_reads_none;
  };
  const std::vector<Case> cases{
      // The multi-pattern layout, in the spellings the refinement takes.
      {{"COMM x", "NPATT 2 1 1", "W_PAT 1 1"}, true, true, std::nullopt, true},
      {{"COMM x", "! comment", "   npatt 2 1 1"}, true, true, std::nullopt, true},
      {{"COMM x", "\tNPATT 2"}, true, true, std::nullopt, true},
      {{"COMM x", "! a", "! b", "! c", "! d", "! e", "NPATT 2"}, true, true, std::nullopt, true},
      // The single-pattern layout: the layout line is the job line.
      {{"COMM x", "!Job Npr Nph", "   0   5   1"}, true, false, 0, false},
      {{"COMM x", "  -1   5   1"}, true, false, -1, false},
      {{"COMM x", "!Job Npr Nph", "   2   5   1"}, true, false, 2, true},
      {{"COMM x", "!Job Npr Nph", "  -2   5   1"}, true, false, -2, true},
      {{"COMM x", "   3   5   1"}, true, false, 3, true},
      {{"COMM x", "  -3   5   1"}, true, false, -3, true},
      {{"COMM x", "   4   5   1"}, true, false, 4, false},  // measured electrons
      {{"COMM x", "  -4   5   1"}, true, false, -4, false},
      // A keyword in the title or in a comment is no layout.
      {{"COMM NPATT test", "   0   5   1"}, true, false, 0, false},
      {{"NPATT", "   1   5   1"}, true, false, 1, false},
      {{"COMM x", "! NPATT 2 was tried", "   0   5   1"}, true, false, 0, false},
      {{"COMM x", "!Job Npr Nph", "! 3 5 1", "   1   5   1"}, true, false, 1, false},
      {{"COMM x", "   1   5   1 ! NPATT"}, true, false, 1, false},
      // A job line that does not read, and files that end before a layout line.
      {{"COMM x", "   "}, true, false, std::nullopt, false},
      {{"COMM x", "job 3"}, true, false, std::nullopt, false},
      {{"COMM x", "!Job Npr Nph"}, false, false, std::nullopt, false},
      {{"COMM x"}, false, false, std::nullopt, false},
      {{}, false, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::string shown = c.lines.empty() ? "(empty)" : c.lines.back();
    const ks::Control_File_Head_Type head = ks::Control_File_Head(c.lines);
    EXPECT_EQ(head.Read, c.read) << shown;
    EXPECT_EQ(head.Multi_Pattern, c.multi) << shown;
    EXPECT_EQ(head.Job.has_value(), c.job.has_value()) << shown;
    if (head.Job && c.job) {
      EXPECT_EQ(static_cast<int>(*head.Job), *c.job) << shown;
    }
    EXPECT_EQ(ks::Names_Its_Data_Or_Reads_None(head), c.names_data_or_reads_none) << shown;
  }
}

TEST(Control_File_Head, AFileThatCannotBeReadHasNoHead) {
  const ks::Control_File_Head_Type head = ks::Read_Control_File_Head("no such folder/no such file.pcr");
  EXPECT_FALSE(head.Read);
  EXPECT_FALSE(ks::Names_Its_Data_Or_Reads_None(head));
}

}  // namespace
