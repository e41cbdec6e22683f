// Tests of the free-atom block reader, the free-atom table, the report and the
// reset of a molecular crystal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/molecules/molecules.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// Trailing blanks are dropped here, so two messages that differ only in their padding compare
// equal through this helper; a check of the padding has to read Molecules_Error_Text itself.
std::string Message() { return Trim_Text(Molecules_Error_Text); }

/// A temporary file of the given text, removed with the object.
struct Temp_File {
  std::filesystem::path path;
  explicit Temp_File(const std::string& text, const std::string& tag = "in") {
    // The name is built from the tag and the process id alone, so two objects with the same tag
    // must not be alive at once in one process: the second would overwrite the file of the first,
    // and the first destructor would remove it.
    path = std::filesystem::temp_directory_path() /
           ("orvl_molecular_crystal_" + tag + "_" + std::to_string(::getpid()) + ".txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a unit opens it.
    std::ofstream(path) << text;
  }
  ~Temp_File() { std::filesystem::remove(path); }
};

struct Read_Result {
  std::vector<Atom_Site_Type> atoms;
  // No test expects -7, so a read that leaves the count unwritten shows up in the checks of n.
  int32_t n = -7;
  std::string next;  // the line after the last one read
};

// Runs the reader on `text` through a real unit, then reads one more record to show where the unit
// was left. The error state is not checked here; callers look at Molecules_Error right after the
// call.
Read_Result Read_Block(const std::string& text, std::size_t records = 4) {
  Temp_File file(text);
  Read_Result r;
  r.atoms.resize(records);
  for (auto& a : r.atoms) Init_Atom(a);
  const int unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, file.path.string(), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  Read_Free_Atom_Block(unit, r.atoms, r.n);
  if (Read_Record(unit, r.next) != Iostat_OK) r.next = "<end>";
  // The unit is closed before Temp_File goes out of scope and removes the file.
  Close_Unit(unit);
  return r;
}

TEST(ReadFreeAtomBlock, ReadsAtomsWithTheirDefaultsAndCodes) {
  // A stale error is planted on purpose: the read has to clear it, or the ASSERT_FALSE below
  // fails.
  Molecules_Error = true;
  const Read_Result r = Read_Block(
      "title\n  atoms 3  ! free atoms\n"
      "Na1 Na 0.1 0.2 0.3 1.5 0.5\n"
      "Chlorine1 Clx 0.4 0.5 0.6 2.0 0.75 vary\n"
      "! a comment before the codes\n"
      "1 2 3 4 5\n"
      "O1 O 0.7 0.8\n"
      "after\n");
  ASSERT_FALSE(Molecules_Error) << Message();
  EXPECT_EQ(r.n, 3);
  EXPECT_EQ(r.atoms[0].Label, "Na1");
  EXPECT_EQ(r.atoms[0].Chem_Symbol, "Na");
  EXPECT_EQ(r.atoms[0].Pos, (Atom_Vector{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(r.atoms[0].Biso, 1.5f);
  EXPECT_EQ(r.atoms[0].Occ, 0.5f);
  EXPECT_EQ(r.atoms[0].Pos_Multiplier, (Atom_Vector{}));
  // The label is cut to six characters, "Chlorine1" to "Chlori", and the symbol to two, "Clx" to
  // "Cl".
  EXPECT_EQ(r.atoms[1].Label, "Chlori");
  EXPECT_EQ(r.atoms[1].Chem_Symbol, "Cl");
  EXPECT_EQ(r.atoms[1].Occ, 0.75f);
  // The comment line between the atom and its codes is skipped; of the codes 1 2 3 4 5 the first
  // three go to the position, the fourth to Biso and the fifth to the occupation.
  EXPECT_EQ(r.atoms[1].Pos_Multiplier, (Atom_Vector{1, 2, 3}));
  EXPECT_EQ(r.atoms[1].Biso_Multiplier, 4.0f);
  EXPECT_EQ(r.atoms[1].Occ_Multiplier, 5.0f);
  // Two numbers are no position.
  EXPECT_EQ(r.atoms[2].Pos, (Atom_Vector{}));
  // Without the later numbers a free atom ends with Biso 0 and occupation 1, whereas Read_Atom
  // gives an atom of a molecule 0.5 and 1.
  EXPECT_EQ(r.atoms[2].Biso, 0.0f);
  EXPECT_EQ(r.atoms[2].Occ, 1.0f);
  EXPECT_EQ(r.next, "after");
  // The block fills three of the four records; the fourth must equal one from an empty text, which
  // holds no atom to store.
  EXPECT_EQ(r.atoms[3], Read_Block("").atoms[3]);  // untouched

  // A count of zero is valid: the header alone is consumed, and the atom line after it is still
  // there for the next read.
  const Read_Result zero = Read_Block("ATOM 0\nNa1 Na 0 0 0\n");
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(zero.n, 0);
  EXPECT_EQ(zero.next, "Na1 Na 0 0 0");
}

TEST(ReadFreeAtomBlock, RefusesWhatItCannotRead) {
  // Read_Block supplies four records by default, which is why the count of 5 is refused for the
  // array size and not for the single atom line that follows.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"title\n", "Atoms Information not found in file!"},
      {"ATOM 2 3\n", "Number of Free atoms not found in file!"},
      {"ATOM\n", "Number of Free atoms not found in file!"},
      {"ATOM 2\nNa1 Na 0 0 0\n", "Free atoms Information was incomplete"},
      {"ATOM 1\nNa1 Na 0 0 0 VARY\n! only comments\n", "Error reading the refinement codes of free atoms"},
      {"ATOM 1\nNa1 Na 0 0 0 VARY\n1 2 3 4\n", "Error reading the refinement codes of free atoms"},
      {"ATOM 5\nNa1 Na 0 0 0\n", "The free atoms array holds 4 records, fewer than the 5 atoms of the block"},
  };
  for (const auto& [text, message] : cases) {
    const Read_Result r = Read_Block(text);
    EXPECT_TRUE(Molecules_Error) << text;
    EXPECT_EQ(Message(), message) << text;
  }
  // The two code messages differ by their trailing blank.
  Read_Block("ATOM 1\nNa1 Na 0 0 0 VARY\n");
  // The trimmed message has 48 characters, so 50 are taken here to include two blanks, and 51
  // below to include three.
  EXPECT_EQ(Molecules_Error_Text.substr(0, 50), "Error reading the refinement codes of free atoms  ");
  Read_Block("ATOM 1\nNa1 Na 0 0 0 VARY\n1 2\n");
  EXPECT_EQ(Molecules_Error_Text.substr(0, 51), "Error reading the refinement codes of free atoms   ");
  EXPECT_EQ(Trim_Text(Molecules_Error_Text).size(), 48u);
}

// Collects what `write` puts on a unit as lines. The Temp_File only supplies a path and the
// removal; the unit is closed before the file is read back, so that the whole text is there.
std::vector<std::string> Output_Of(const std::function<void(int)>& write) {
  Temp_File file("", "out");
  const int unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, file.path.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  write(unit);
  Close_Unit(unit);
  std::vector<std::string> lines;
  EXPECT_TRUE(Read_Text_File(file.path.string(), lines));
  return lines;
}

TEST(ListFreeAtoms, WritesTheTableUpToTheAtomsHeld) {
  std::vector<Atom_Site_Type> atoms(2);
  for (auto& a : atoms) Init_Atom(a);
  atoms[0].Label = "Na1";
  atoms[0].Chem_Symbol = "Na";
  atoms[0].Pos = {0.1f, 0.2f, 0.3f};
  atoms[0].Occ = 1.0f;
  atoms[0].Biso = 0.5f;
  atoms[1].Label = "AVeryLongLabel12";
  atoms[1].Chem_Symbol = "O";
  const auto lines = Output_Of([&](int unit) { List_Free_Atoms(atoms, 5, unit); });
  // Five lines of heading and one for each of the two atoms held, although a count of 5 is passed;
  // with a count of 0 the five heading lines remain.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], " => Number of Free Atoms:    2");
  EXPECT_EQ(lines[3], "     Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  EXPECT_EQ(lines[4], "    " + std::string(68, '='));
  EXPECT_EQ(lines[5], "    Na1        Na        0.1000     0.2000     0.3000     1.0000     0.5000");
  EXPECT_EQ(lines[6].substr(0, 20), "    AVeryLongLaO l12");  // the tail of a long label shows through
  EXPECT_EQ(Output_Of([&](int unit) { List_Free_Atoms(atoms, 0, unit); }).size(), 5u);
}

TEST(ReportMolecularCrystal, ListsCellGroupFreeAtomsAndMolecules) {
  Molecular_Crystal_Type x;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, x.Cell, "AB");
  Set_SpaceGroup("P -1", x.SpG);
  const auto bare = Output_Of([&](int unit) { Report_Molecular_Crystal(x, unit); });
  ASSERT_GE(bare.size(), 6u);
  EXPECT_EQ(bare[2], "      Molecular Crystal Information  ");
  EXPECT_EQ(bare[3], "      ----------------------------- ");
  EXPECT_EQ(std::count_if(bare.begin(), bare.end(), [](const auto& l) { return l.find("MOLECULE") != l.npos; }), 0);

  Reset_Molecular_Crystal(x, 1, 2);
  // Cell and group are set again after the reset, so that both reports describe the same crystal
  // and differ only through the atoms and molecules.
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, x.Cell, "AB");
  Set_SpaceGroup("P -1", x.SpG);
  x.Free_Atoms[0].Label = "Na1";
  x.Mol[0].Molecule_Name = "first";
  x.Mol[1].Molecule_Name = "second";
  x.N_Mol = 5;   // more than the crystal holds: only those it has are listed
  x.N_Free = 3;
  const auto full = Output_Of([&](int unit) { Report_Molecular_Crystal(x, unit); });
  // The report grows by 34 lines: 8, and 13 for each of the two molecules.
  EXPECT_EQ(full.size(), bare.size() + 2 + 6 + 2 * (2 + 11));
  EXPECT_EQ(std::count(full.begin(), full.end(), " => Number of Free Atoms:    1"), 1);
  EXPECT_EQ(std::count(full.begin(), full.end(), " =>  MOLECULE of name :  second"), 1);
}

TEST(ResetMolecularCrystal, CreatesFreeAtomsAndEmptyMolecules) {
  Molecular_Crystal_Type x;
  x.N_Free = 4;
  x.Free_Atoms.resize(4);
  Reset_Molecular_Crystal(x);
  EXPECT_EQ(x.N_Free, 0);
  EXPECT_EQ(x.N_Mol, 0);
  EXPECT_TRUE(x.Free_Atoms.empty());
  EXPECT_TRUE(x.Mol.empty());
  Reset_Molecular_Crystal(x, 2, 3);
  EXPECT_EQ(x.N_Free, 2);
  EXPECT_EQ(x.N_Mol, 3);
  Atom_Site_Type blank;
  Init_Atom(blank);
  EXPECT_EQ(x.Free_Atoms, (std::vector<Atom_Site_Type>{blank, blank}));
  EXPECT_EQ(x.Mol[2], Molecule_Type{});
  // A negative count acts as zero and empties the list filled above.
  Reset_Molecular_Crystal(x, -1, 0);
  EXPECT_TRUE(x.Free_Atoms.empty());
  EXPECT_TRUE(x.Mol.empty());
}

}  // namespace
}  // namespace orvl
