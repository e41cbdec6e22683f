// The builder's command line: modes, output root, resolution number and the invocation
// messages.
#include "programs/tervaln/command_line.hpp"

#include <gtest/gtest.h>

namespace tv {
namespace {

// One command line with its expected result. Mode and root are compared only when no message comes
// back, so in the refused rows they are mere fillers, such as the "nacl" beside
// Bad_Irf_Number_Message.
struct Case {
  std::vector<std::string> args;
  Builder_Mode mode;
  const char* root;
  const char* message;
};

TEST(Command_Line, Modes_Roots_And_Messages) {
  // Only the end of the last path part decides the mode, and only that is cut off for the root:
  // "x.buf.cif" is a CIF with root "x.buf", while "data.cif.d/nacl" is refused. Case counts too,
  // as "NACL.CIF" is refused.
  const Case cases[] = {
      {{"nacl.cif"}, Builder_Mode::Cif, "nacl", ""},
      {{"list.buf"}, Builder_Mode::Phase_List, "list", ""},
      {{"runs/a.cif.d/nacl.cif"}, Builder_Mode::Cif, "runs/a.cif.d/nacl", ""},
      {{"my.buf.d/x.cif"}, Builder_Mode::Cif, "my.buf.d/x", ""},
      {{"sets.cif/list.buf"}, Builder_Mode::Phase_List, "sets.cif/list", ""},
      {{"x.buf.cif"}, Builder_Mode::Cif, "x.buf", ""},
      {{"nacl.txt"}, Builder_Mode::Cif, "", Invocation_Message},
      {{"NACL.CIF"}, Builder_Mode::Cif, "", Invocation_Message},
      {{"data.cif.d/nacl"}, Builder_Mode::Cif, "", Invocation_Message},
      {{}, Builder_Mode::Cif, "", Invocation_Message},
      {{"nacl.cif", "x"}, Builder_Mode::Cif, "nacl", Bad_Irf_Number_Message},
  };
  for (const auto& c : cases) {
    const auto got = Read_Command_Line(c.args);
    // The row without arguments has no args[0] to name in a failure.
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(got.Message, c.message) << what;
    if (got.Message.empty()) {
      EXPECT_EQ(got.Mode, c.mode) << what;
      EXPECT_EQ(got.Root, c.root) << what;
    }
  }
}

TEST(Command_Line, Resolution_Number_And_File) {
  auto c = Read_Command_Line({"nacl.cif", "4", "inst.irf"});
  EXPECT_EQ(c.Message, "");
  EXPECT_EQ(c.Resolution_Number, 4);
  EXPECT_EQ(c.Resolution_File, "inst.irf");
  c = Read_Command_Line({"nacl.cif", "4"});
  EXPECT_EQ(c.Resolution_Number, 4);
  // The number may stand without a file; the file name is then empty.
  EXPECT_EQ(c.Resolution_File, "");
  c = Read_Command_Line({"nacl.cif"});
  EXPECT_EQ(c.Resolution_Number, 0);
}

TEST(Command_Line, Input_File_Takes_The_Rest_Of_The_Line) {
  auto c = Read_Command_Line({"-file", "a.tvpcr", "x"});
  EXPECT_EQ(c.Mode, Builder_Mode::Input_File);
  // The arguments after "-file" are joined with one blank, so a name containing a blank need not
  // be quoted.
  EXPECT_EQ(c.Input_Name, "a.tvpcr x");
  c = Read_Command_Line({"nacl.cif", "-file", "  b.tvpcr"});
  EXPECT_EQ(c.Mode, Builder_Mode::Input_File);
  // "-file" also counts behind another argument: "nacl.cif" does not choose the mode here, and the
  // leading blanks of the name are trimmed.
  EXPECT_EQ(c.Input_Name, "b.tvpcr");
  // "-file" with nothing after it is no input-file request.
  c = Read_Command_Line({"-file"});
  EXPECT_EQ(c.Message, Invocation_Message);
}

// Names longer than 256 characters (deep folders) are kept whole: a path cut short names
// another file, or none.
TEST(Command_Line, LongNamesAreKeptWhole) {
  std::string folder;
  // Five parts of 60 letters and a slash make 5 x 61 = 305 characters, so each name built on this
  // folder is past 256 before its file name begins.
  for (const char fill : {'a', 'b', 'c', 'd', 'e'}) folder += std::string(60, fill) + "/";
  // The root and the resolution file are checked in one call, as both are long here.
  const auto cif = Read_Command_Line({folder + "nacl.cif", "1", folder + "res.irf"});
  EXPECT_EQ(cif.Message, "");
  EXPECT_EQ(cif.Root, folder + "nacl");
  EXPECT_EQ(cif.Resolution_File, folder + "res.irf");
  const auto file = Read_Command_Line({"-file", folder + "input.tvl"});
  EXPECT_EQ(file.Mode, Builder_Mode::Input_File);
  EXPECT_EQ(file.Input_Name, folder + "input.tvl");
}

}  // namespace
}  // namespace tv
