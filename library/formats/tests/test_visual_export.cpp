// Tests of the grid and PDB exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "library/formats/visual_export.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {
namespace {

/// A scratch name of the running test and process, so that tests run side by side never share one.
std::string Temp_Base(const std::string& name) {
  // GoogleTest returns null here when no test is running, hence the fallback owner "none".
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string owner = test ? std::string(test->test_suite_name()) + "_" + test->name() : "none";
  // The result has no extension: the exporters append their own, so a test must add the same one
  // when it reads or removes the file.
  return (std::filesystem::temp_directory_path() /
          ("orvl_export_" + owner + "_" + std::to_string(getpid()) + "_" + name)).string();
}

// Binary mode keeps every byte, so the offsets the tests compute hold. A file that cannot be
// opened gives an empty string, which the size checks of the callers then catch.
std::string Read_Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Line ends are dropped. On a .vts file only the leading lines are meaningful, because the raw
// block after the header may itself hold newline bytes.
std::vector<std::string> Read_Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

// Builds the integer from its highest byte down, so the file is read as little-endian whatever the
// host. The bytes 20 01 00 00 (hex) give 0x120 = 288. The caller must ensure that at + 3 lies
// inside the string.
int32_t Int_At(const std::string& bytes, std::size_t at) {
  uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  return static_cast<int32_t>(u);
}

// Copies the bit pattern rather than converting the number, so the float is the one stored in the
// file.
float Float_At(const std::string& bytes, std::size_t at) {
  const int32_t i = Int_At(bytes, at);
  float f;
  std::memcpy(&f, &i, 4);
  return f;
}

Cell_Type Cell_Of(float a, float b, float c, float alpha = 90, float beta = 90, float gamma = 90) {
  Cell_Type cell;
  Set_Cell_Metrics({a, b, c}, {alpha, beta, gamma}, cell, "A");
  return cell;
}

/// A structure of one sodium atom at the origin of `cell`, in P -1.
struct Structure_Type {
  Cell_Type Cell;
  Space_Group_Type Group;
  Atom_Site_List_Type Atoms;
};

// The inversion of P -1 maps the origin onto itself, so the PDB writer finds the second position
// already known and writes a single ATOM record.
Structure_Type Sodium_At_The_Origin(const Cell_Type& cell) {
  Structure_Type s{cell, {}, {}};
  Set_SpaceGroup("P -1", s.Group);
  Allocate_Atom_List(1, s.Atoms);
  s.Atoms.Atoms[0].Chem_Symbol = "Na";
  return s;
}

TEST(WriteVTSGrid, HeaderOffsetsAndAppendedData) {
  // With unequal sizes, swapped axes would show in the extents. Each of the 24 values equals its
  // own index, so a shifted block would show too.
  Grid_3D_Type<float> grid(2, 3, 4);
  for (std::size_t i = 0; i < grid.Values.size(); ++i) grid.Values[i] = static_cast<float>(i);
  const Cell_Type cell = Cell_Of(2, 3, 4);
  const std::string base = Temp_Base("grid");
  Write_VTS_Grid(grid, cell, 0, 1, 0, 1, 0, 1, base);
  const std::string bytes = Read_Bytes(base + ".vts");
  const std::vector<std::string> lines = Read_Lines(base + ".vts");
  // The header takes 13 lines and the underscore opens the 14th; the assertion stops the test
  // before a shorter file is indexed out of range.
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\"?>");
  EXPECT_EQ(lines[1], "<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">");
  // Extents are inclusive node indices, so sizes 2, 3 and 4 end at 1, 2 and 3.
  EXPECT_EQ(lines[2], "<StructuredGrid WholeExtent=\"0 1 0 2 0 3\">");
  EXPECT_EQ(lines[3], "<Piece Extent=\"0 1 0 2 0 3\">");
  // The density block follows the points block: 24 nodes x 12 bytes + 4 bytes of length = 292.
  EXPECT_EQ(lines[8],
            "<DataArray NumberOfComponents=\"1\" offset=\"292\" type=\"Float32\" Name=\"density\" format=\"appended\"/>");
  // Offsets in the header count from the byte just after the underscore.
  const std::size_t start = bytes.find("encoding=\"raw\">\n_") + std::strlen("encoding=\"raw\">\n_");
  EXPECT_EQ(Int_At(bytes, start), 288);
  // Node (2, 1, 1) is one step of a/2 along x.
  EXPECT_FLOAT_EQ(Float_At(bytes, start + 4 + 12), 1.0f);
  // The length word of the densities, 24 x 4 = 96; the values start 4 bytes later, at 296, and end
  // at 392.
  EXPECT_EQ(Int_At(bytes, start + 292), 96);
  EXPECT_FLOAT_EQ(Float_At(bytes, start + 296 + 4 * 23), 23.0f);
  EXPECT_EQ(bytes.substr(start + 392), "\n</AppendedData>\n</VTKFile>\n");
  std::filesystem::remove(base + ".vts");
}

TEST(WriteVTSGrid, EmptyGridAndUnopenableFile) {
  const std::string base = Temp_Base("empty");
  // A zero size leaves no nodes: its inclusive extent ends at -1, and the densities start right
  // after the length word of the empty points block, at 12 x 0 + 4 = 4.
  Write_VTS_Grid(Grid_3D_Type<float>(0, 2, 2), Cell_Of(1, 1, 1), 0, 1, 0, 1, 0, 1, base);
  const std::vector<std::string> lines = Read_Lines(base + ".vts");
  EXPECT_EQ(lines[2], "<StructuredGrid WholeExtent=\"0 -1 0 1 0 1\">");
  EXPECT_NE(lines[8].find("offset=\"4\""), std::string::npos);
  std::filesystem::remove(base + ".vts");

  // The error state is shared by all exports, so it is cleared first; otherwise an earlier failure
  // could satisfy the checks.
  Clear_Visual_Export_Error();
  Write_VTS_Grid(Grid_3D_Type<float>(1, 1, 1), Cell_Of(1, 1, 1), 0, 1, 0, 1, 0, 1, "/nonexistent/dir/g");
  EXPECT_TRUE(Visual_Export_Error());
  EXPECT_EQ(Visual_Export_Error_Text(), "Error opening the file: /nonexistent/dir/g.vts (No such file or directory)");
}

TEST(WriteGridMap, LayoutOfPeriodicAndGeneralGrids) {
  const Cell_Type cell = Cell_Of(5, 6, 7, 90, 100, 90);
  Grid_3D_Type<float> grid(2, 2, 1);
  grid(2, 1, 1) = 3.5f;
  const std::string base = Temp_Base("map");
  // The title is longer than its field on purpose, to show the cut at 79 characters, and the
  // lower-case kind must still choose .pgrid.
  Write_Grid_Map(grid, cell, std::string(100, 't'), base, "p");
  const std::string bytes = Read_Bytes(base + ".pgrid");
  // Four integers (16), title and newline (80), eight integers (32) and six cell floats (24) make
  // 152 bytes; the four float values add 16.
  ASSERT_EQ(bytes.size(), 152u + 16u);
  EXPECT_EQ(Int_At(bytes, 0), 3);
  EXPECT_EQ(bytes.substr(16, 79), std::string(79, 't'));
  EXPECT_EQ(bytes[95], '\n');
  EXPECT_EQ(Int_At(bytes, 96), 1);
  EXPECT_EQ(Int_At(bytes, 108), 3);
  EXPECT_EQ(Int_At(bytes, 112), 2);
  EXPECT_EQ(Int_At(bytes, 124), 4);
  // The cell starts at byte 128 with a, b, c and then the angles, so c is at 136 and beta at 144.
  EXPECT_FLOAT_EQ(Float_At(bytes, 136), 7.0f);
  EXPECT_FLOAT_EQ(Float_At(bytes, 144), 100.0f);
  // Node (2, 1, 1) is the second value, as the first index runs fastest: 152 + 4 = 156.
  EXPECT_FLOAT_EQ(Float_At(bytes, 156), 3.5f);
  std::filesystem::remove(base + ".pgrid");

  // Only a lone P or p selects the periodic form. A longer word or a leading blank falls through
  // to the general one.
  for (std::string_view kind : {"G", "Periodic", " P"}) {
    Write_Grid_Map(Grid_3D_Type<double>(4, 4, 4), cell, "", base, kind);
    const std::string general = Read_Bytes(base + ".ggrid");
    ASSERT_EQ(general.size(), 152u + 8u * 64u) << kind;
    EXPECT_EQ(Int_At(general, 96), 0);
    EXPECT_EQ(general.substr(16, 79), std::string(79, ' '));
    std::filesystem::remove(base + ".ggrid");
  }
}

TEST(WritePDBFile, RecordsOfTheCellAndEveryPositionOfTheAtoms) {
  const Cell_Type cell = Cell_Of(10, 10, 10);
  Space_Group_Type group;
  Set_SpaceGroup("P 21 21 21", group);
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(2, atoms);
  atoms.Atoms[0].Chem_Symbol = "Fe";
  atoms.Atoms[0].Pos = {0.1f, 0.2f, 0.3f};
  atoms.Atoms[1].Chem_Symbol = "O";
  atoms.Atoms[1].Pos = {1.0f, -0.25f, 0.5f};
  const std::string base = Temp_Base("structure");
  Write_PDB_File(cell, group, atoms, base);
  const std::vector<std::string> lines = Read_Lines(base + ".pdb");
  // Eight header records, then four positions for each of the two atoms.
  ASSERT_EQ(lines.size(), 8u + 8u);
  EXPECT_EQ(lines[0], "TITLE     pdb (protein data bank) file generated by ORANVEL");
  EXPECT_EQ(lines[1], "CRYST1   10.000   10.000   10.000  90.00  90.00  90.00 P 21 21 21   4");
  EXPECT_EQ(lines[2], "ORIGX1      1.000000  0.000000  0.000000        0.00000");
  EXPECT_EQ(lines[5].substr(0, 20), "SCALE1      0.100000");
  EXPECT_EQ(lines[5].substr(40), "        0.00000");
  EXPECT_EQ(lines[7].substr(30, 10), "  0.100000");
  EXPECT_EQ(lines[8], "ATOM      1   Fe                 1.000   2.000   3.000  1.00  0.00          Fe");
  // Positions are reduced modulo one before use: 1.0 becomes 0 and -0.25 becomes 0.75, which is
  // 7.5 along a 10 edge. The serial runs on from the four Fe records instead of restarting per
  // atom.
  EXPECT_EQ(lines[12].substr(0, 54), "ATOM      5    O                 0.000   7.500   5.000");
  EXPECT_EQ(lines.back().substr(0, 11), "ATOM      8");
  std::filesystem::remove(base + ".pdb");
}

TEST(WritePDBFile, SpecialPositionsAndEmptyLists) {
  // An oblique beta gives the cell matrices an off-diagonal term, so a transposed matrix would not
  // pass the SCALE checks below.
  const Structure_Type s = Sodium_At_The_Origin(Cell_Of(5, 6, 7, 90, 95, 90));
  const Cell_Type& cell = s.Cell;
  const Space_Group_Type& group = s.Group;
  const Atom_Site_List_Type& atoms = s.Atoms;
  const std::string base = Temp_Base("special");
  Write_PDB_File(cell, group, atoms, base);
  std::vector<std::string> lines = Read_Lines(base + ".pdb");
  ASSERT_EQ(lines.size(), 9u);
  // fractional = S x Cartesian: the SCALE rows are those of Orth_Cr_cel.
  EXPECT_EQ(lines[5].substr(10, 10), Fortran_Write("(f10.6)", cell.Orth_Cr_cel[0][0]));
  EXPECT_EQ(lines[5].substr(30, 10), Fortran_Write("(f10.6)", cell.Orth_Cr_cel[0][2]));
  // Writes over the file of the previous call; with no atoms just the eight header records remain.
  Write_PDB_File(cell, group, Atom_Site_List_Type{}, base);
  lines = Read_Lines(base + ".pdb");
  EXPECT_EQ(lines.size(), 8u);
  std::filesystem::remove(base + ".pdb");

  Clear_Visual_Export_Error();
  Write_PDB_File(cell, group, atoms, "/nonexistent/dir/s");
  EXPECT_TRUE(Visual_Export_Error());
  EXPECT_EQ(Visual_Export_Error_Text(), "Error opening the file: /nonexistent/dir/s.pdb (No such file or directory)");
}

// Each export whose text does not all reach its file (a link to the full device) sets the
// error with the file and the reason, as one that cannot be opened does.
TEST(VisualExports, AWriteThatFailsIsReportedWithTheFileAndTheReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const Structure_Type s = Sodium_At_The_Origin(Cell_Of(5, 5, 5));
  const Cell_Type& cell = s.Cell;
  const Grid_3D_Type<float> grid(4, 4, 4);
  const struct {
    // Must equal the extension the exporter appends, since the link is made at that path before
    // the call.
    const char* Extension;
    // The bool the exporters return is discarded here; the test looks at the error state alone.
    std::function<void(const std::string&)> Write;
  } cases[] = {
      {".vts", [&](const std::string& b) { Write_VTS_Grid(grid, cell, 0, 1, 0, 1, 0, 1, b); }},
      {".pgrid", [&](const std::string& b) { Write_Grid_Map(grid, cell, "map", b, "P"); }},
      {".ggrid", [&](const std::string& b) { Write_Grid_Map(Grid_3D_Type<double>(2, 2, 2), cell, "map", b, "G"); }},
      {".pdb", [&](const std::string& b) { Write_PDB_File(cell, s.Group, s.Atoms, b); }},
  };
  // A short name: the message is cut at its 132 characters.
  const std::string base = (std::filesystem::temp_directory_path() / ("vx" + std::to_string(getpid()))).string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Extension);
    // Creating a symbolic link throws if the path exists, so a leftover of an earlier run goes
    // first.
    std::filesystem::remove(base + c.Extension);
    // Opening through the link succeeds, and the device then refuses the data for lack of space,
    // so the "writing" message is reached and not the "opening" one.
    std::filesystem::create_symlink("/dev/full", base + c.Extension);
    // Cleared for each case, so that the error of one exporter cannot pass for that of the next.
    Clear_Visual_Export_Error();
    c.Write(base);
    EXPECT_TRUE(Visual_Export_Error());
    EXPECT_EQ(Trim_Text(Visual_Export_Error_Text()),
              "Error writing the file: " + base + c.Extension + " (No space left on device)");
    // Removes the link itself, not the device it points to.
    std::filesystem::remove(base + c.Extension);
  }
}

}  // namespace
}  // namespace orvl
