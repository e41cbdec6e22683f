// Every reader of the structure files that takes operator texts refuses a damaged one at its
// line, naming the file and the field that does not read, and reads each sound spelling of
// an operator as the plain one: the SYMM cards of SHELX files, the symmetry loops of CIF
// files, the magnetic operations and centrings of magnetic CIF files (through the structure
// reader and the magnetic one) and the GEN and SYMM lines of QKD files.
#include <functional>

#include "library/magnetic/magnetic_structure_files.hpp"
#include "structure_files_test_support.hpp"

namespace orvl {
namespace {

using namespace formats_test;

/// What a reader made of a file: whether it refused it, its message and a text of what it
/// read (the operators, the atoms).
struct Operator_Reading {
  bool Refused = false;
  std::string Message;
  std::string Result;
};

std::string Operator_Key(const Int_Matrix_3x3& r, const Real_Vector_3& t) {
  std::string key;
  for (const auto& row : r)
    for (const int32_t e : row) key += std::to_string(e) + " ";
  for (const float x : t) key += std::to_string(std::lround(12.0 * (x - std::floor(x + 1.0e-4)))) + " ";
  return key;
}

std::string Result_Of(const Space_Group_Type& g, const Atom_Site_List_Type& atoms) {
  std::vector<std::string> keys;
  for (int32_t k = 0; k < g.Multiplicity && static_cast<std::size_t>(k) < g.Sym_Ops.size(); ++k)
    keys.push_back(Operator_Key(g.Sym_Ops[static_cast<std::size_t>(k)].Rotation,
                                g.Sym_Ops[static_cast<std::size_t>(k)].Translation));
  std::sort(keys.begin(), keys.end());
  std::string text = std::to_string(g.Multiplicity) + ":";
  for (const std::string& k : keys) text += k + "|";
  for (const Atom_Site_Type& a : atoms.Atoms)
    text += a.Label + " " + std::to_string(a.Mult) + " " + std::to_string(a.Pos[0]) + ";";
  return text;
}

Operator_Reading Structure_Reading(const std::string& path, const std::string& mode) {
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Clear_Formats_Error();
  Clear_Symmetry_Error();
  Readn_Set_Crystal_Structure(path, cell, group, atoms, mode);
  return {Formats_Error() || group.Multiplicity == 0, Trim_Text(Formats_Error_Text()), Result_Of(group, atoms)};
}

Operator_Reading Magnetic_Reading(const std::string& path) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_Site_List_Type atoms;
  Read_Magnetic_CIF_File(path, cell, g, atoms);
  std::vector<std::string> keys;
  for (std::size_t k = 0; k < g.Sym_Ops.size(); ++k)
    keys.push_back(Operator_Key(g.Sym_Ops[k].Rotation, g.Sym_Ops[k].Translation) +
                   std::to_string(static_cast<int>(g.MSym_Ops[k].Phase)));
  std::sort(keys.begin(), keys.end());
  std::string text = std::to_string(g.Multiplicity) + ":";
  for (const std::string& k : keys) text += k + "|";
  for (const Magnetic_Atom_Site_Type& a : atoms.Atoms) text += a.Label + " " + std::to_string(a.Mult) + ";";
  return {Magnetic_Symmetry_Error(), Trim_Text(Magnetic_Symmetry_Error_Text()), text};
}

/// One reader of operator texts: a file in which "@" stands for the operator under test,
/// the operator the file holds there, and its other sound spellings.
struct Operator_Reader_Case {
  std::string Name;
  std::string Extension;
  Lines Template;
  std::string Plain;
  std::vector<std::string> Spellings;
  std::function<Operator_Reading(const std::string&)> Read;
};

// The last spelled out beyond the 40 characters to which a QKD text was once cut, and read as
// the operator of its first 40 (z+1 for z+1/2).
const std::vector<std::string> Screw_Spellings = {"-X,1/2+Y,1/2-Z", "-x, y+1/2, -z+1/2", "-x,+y+0.5,-z+.5",
                                                  "-x,1/2+y,+1/2-z", "-x,y+1/2+0,-z+1/2",
                                                  "-x   ,   y   +   0.50000   ,   -z   +   0.50000"};
const std::vector<std::string> Centring_Spellings = {"1/2+X,1/2+Y,Z", "x+0.5, y+.5, +z", "+x+1/2,+y+1/2,+1*z"};

const Lines Magnetic_Atoms = {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                              "_atom_site_fract_y", "_atom_site_fract_z", "Fe1 Fe 0.1 0.2 0.3"};

Lines Magnetic_File(const Lines& operations, const Lines& centrings) {
  Lines lines = {"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7", "_cell_angle_alpha 90",
                 "_cell_angle_beta 100", "_cell_angle_gamma 90", "loop_", "_space_group_symop.magn_id",
                 "_space_group_symop.magn_operation_xyz"};
  lines.insert(lines.end(), operations.begin(), operations.end());
  if (!centrings.empty()) {
    lines.insert(lines.end(), {"loop_", "_space_group_symop.magn_centering_id", "_space_group_symop.magn_centering_xyz"});
    lines.insert(lines.end(), centrings.begin(), centrings.end());
  }
  lines.insert(lines.end(), Magnetic_Atoms.begin(), Magnetic_Atoms.end());
  return lines;
}

std::vector<Operator_Reader_Case> Operator_Readers() {
  const auto structure = [](const std::string& mode) {
    return [mode](const std::string& path) { return Structure_Reading(path, mode); };
  };
  const Lines screw_ops = {"1 x,y,z,+1", "2 -x,-y,-z,+1", "3 '@,-1'", "4 x,-y+1/2,z+1/2,-1"};
  const Lines centred_ops = {"1 x,y,z,+1", "2 -x,-y,-z,+1"};
  const Lines centrings = {"1 x,y,z,+1", "2 '@,+1'"};
  return {
      {"SHELX SYMM", ".res",
       {"TITL operators", "CELL 0.71073 5.0 6.0 7.0 90 100 90", "LATT 1", "SYMM @", "SFAC C", "UNIT 4",
        "C1 1 0.1 0.2 0.3 11.0 0.02", "END"},
       "-x,y+1/2,-z+1/2", Screw_Spellings, structure("SHX")},
      {"CIF symmetry loop", ".cif",
       {"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7", "_cell_angle_beta 100", "loop_",
        "_space_group_symop_operation_xyz", "'x,y,z'", "'-x,-y,-z'", "'@'", "'x,-y+1/2,z+1/2'", "loop_",
        "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "C1 0.1 0.2 0.3"},
       "-x,y+1/2,-z+1/2", Screw_Spellings, structure("CIF")},
      {"magnetic operations, structure reader", ".mcif", Magnetic_File(screw_ops, {}), "-x,y+1/2,-z+1/2",
       Screw_Spellings, structure("CIF")},
      {"magnetic operations, magnetic reader", ".mcif", Magnetic_File(screw_ops, {}), "-x,y+1/2,-z+1/2",
       Screw_Spellings, Magnetic_Reading},
      {"magnetic centrings, structure reader", ".mcif", Magnetic_File(centred_ops, centrings), "x+1/2,y+1/2,z",
       Centring_Spellings, structure("CIF")},
      {"magnetic centrings, magnetic reader", ".mcif", Magnetic_File(centred_ops, centrings), "x+1/2,y+1/2,z",
       Centring_Spellings, Magnetic_Reading},
      {"QKD GEN", ".qkd",
       {"TITLE operators", "CELL 5 6 7 90 100 90", "GEN -x,-y,-z", "GEN @", "ATOM C1 C 0.1 0.2 0.3 0.5 1.0"},
       "-x,y+1/2,-z+1/2", Screw_Spellings, structure("QKD")},
      {"QKD SYMM", ".qkd",
       {"TITLE operators", "CELL 5 6 7 90 100 90", "SYMM x,y,z", "SYMM -x,-y,-z", "SYMM @", "SYMM x,-y+1/2,z+1/2",
        "ATOM C1 C 0.1 0.2 0.3 0.5 1.0"},
       "-x,y+1/2,-z+1/2", Screw_Spellings, structure("QKD")},
  };
}

/// The damaged forms of an operator: its third field written as a hand or a tool damages
/// one, a fourth field added (or a comma after the third, which opens one), the third left
/// out.
std::vector<std::string> Damaged_Operators(const std::string& plain) {
  const std::string head = plain.substr(0, plain.rfind(',') + 1);
  std::vector<std::string> damaged;
  for (const char* field : {"abc/2-z", "1x/2-z", "1e/2-z", "-z+3/--1", "--z+1/2", "-z+1/2+", "-z1/2", "-z+1/2.5",
                            "-z+1.2.3", "1/2z", "-z+1/0"})
    damaged.push_back(head + field);
  damaged.push_back(plain + ",-x");
  damaged.push_back(plain + ",");
  damaged.push_back(plain.substr(0, plain.rfind(',')));
  return damaged;
}

class Operator_Texts : public ::testing::Test {
 protected:
  // A short folder: the messages name the whole path within their 150 characters.
  std::filesystem::path folder_ = std::filesystem::temp_directory_path() / ("ops_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  /// Writes the file of `c` with `op` in place of its "@"; returns its path and sets the
  /// number of the line that holds the operator.
  std::string Write(const Operator_Reader_Case& c, const std::string& op, int32_t& line) {
    const std::string path = (folder_ / ("ops" + c.Extension)).string();
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < c.Template.size(); ++i) {
      std::string l = c.Template[i];
      if (const std::size_t at = l.find('@'); at != std::string::npos) {
        l.replace(at, 1, op);
        line = static_cast<int32_t>(i + 1);
      }
      out << l << "\n";
    }
    return path;
  }
};

TEST_F(Operator_Texts, EveryDamagedOperatorIsRefusedAtItsLineAndEverySoundSpellingReadAsThePlainOne) {
  int32_t refusals = 0;
  for (const Operator_Reader_Case& c : Operator_Readers()) {
    SCOPED_TRACE(c.Name);
    int32_t line = 0;
    const std::string path = Write(c, c.Plain, line);
    const Operator_Reading plain = c.Read(path);
    ASSERT_FALSE(plain.Refused) << plain.Message;
    for (const std::string& spelling : c.Spellings) {
      const Operator_Reading r = c.Read(Write(c, spelling, line));
      EXPECT_FALSE(r.Refused) << spelling << ": " << r.Message;
      EXPECT_EQ(r.Result, plain.Result) << spelling;
    }
    for (const std::string& op : Damaged_Operators(c.Plain)) {
      const Operator_Reading r = c.Read(Write(c, op, line));
      EXPECT_TRUE(r.Refused) << op << " read as " << r.Result;
      EXPECT_NE(r.Message.find(path), std::string::npos) << op << ": names the file: " << r.Message;
      EXPECT_NE(r.Message.find("line " + std::to_string(line)), std::string::npos)
          << op << ": names the line: " << r.Message;
      EXPECT_NE(r.Message.find(Read_Operator_Text(op).Field), std::string::npos)
          << op << ": names the field: " << r.Message;
      refusals += r.Refused;
    }
  }
  EXPECT_EQ(refusals, 8 * 14);
}

// The readers read each operator text once, keeping nothing of it: a sound text read again
// reads as the first time, leaving the symmetry error state as it found it, and a damaged
// one is refused each time it is met, at its line, however often the sound texts beside it
// were read.
TEST(Operator_Text_Reading, ASoundTextReadsAgainAndADamagedOneIsRefusedEachTime) {
  formats_internal::Forget_Kept_Groups();
  for (int32_t pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    Int_Matrix_3x3 r{};
    Real_Vector_3 t{};
    Read_Sym_Op_Text("x,y,q", 1, r, t, false);
    ASSERT_TRUE(Symmetry_Error());
    const std::string symmetry_text = Symmetry_Error_Text();
    const std::optional<Sym_Op_Type> op = formats_internal::Operator_Of_Text("-x,1/2+y,-z", "SYMM", 7);
    ASSERT_TRUE(op.has_value());
    EXPECT_EQ(op->Rotation, (Int_Matrix_3x3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
    EXPECT_EQ(op->Translation, (Real_Vector_3{0.0f, 0.5f, 0.0f}));
    EXPECT_TRUE(Symmetry_Error());
    EXPECT_EQ(Symmetry_Error_Text(), symmetry_text);
    Clear_Formats_Error();
    EXPECT_FALSE(formats_internal::Operator_Of_Text("-x,1/2+y,abc/2-z", "SYMM", 9).has_value());
    EXPECT_TRUE(Formats_Error());
    EXPECT_NE(Formats_Error_Text().find("abc/2-z"), std::string::npos) << Formats_Error_Text();
    EXPECT_NE(Formats_Error_Text().find("line 9"), std::string::npos) << Formats_Error_Text();
    Clear_Formats_Error();
    Clear_Symmetry_Error();
  }
}

}  // namespace
}  // namespace orvl
