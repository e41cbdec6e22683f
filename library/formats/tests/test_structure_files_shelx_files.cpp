// The SHELX reader on files as SHELXL and SHELXT write them (several FVAR and SFAC cards, the
// long SFAC form, codes on every value, peaks before and after END) and as fragment data bases
// and hand-made files hold them (FRAG ... FEND, atom cards without occupancy or U), site by
// site against the atoms cctbx reads from them (tools/shelx_files/make_shelx_table.py).
#include "structure_files_test_support.hpp"

namespace orvl {
namespace {

using namespace formats_test;

const std::string Shelx_Data = std::string(ORVL_TEST_DATA) + "/shelx_files/";

struct Site_Row {
  std::string label, element;
  std::array<float, 3> x{};
  float occupancy = 0;
  std::vector<float> u;  // U, or U11 U22 U33 U12 U13 U23
};

std::map<std::string, std::vector<Site_Row>> Pinned_Sites() {
  std::map<std::string, std::vector<Site_Row>> out;
  std::ifstream in(Shelx_Data + "iotbx_reference.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, '|');) f.push_back(part);
    Site_Row r{f.at(1), f.at(2), {}, std::stof(f.at(4)), {}};
    std::stringstream x(f.at(3)), u(f.at(5));
    x >> r.x[0] >> r.x[1] >> r.x[2];
    for (float v; u >> v;) r.u.push_back(v);
    out[f.at(0)].push_back(r);
  }
  return out;
}

class SHELXFiles : public Phase_Records {
 protected:
  /// Reads the file of the table as the programs read a SHELX file.
  void Read(const std::string& file) {
    Clear_Formats_Error();
    Readn_Set_Crystal_Structure(Shelx_Data + file, cell, group, atoms, "SHX");
  }
};

TEST_F(SHELXFiles, SiteBySiteAsCctbxReadsThem) {
  const auto pinned = Pinned_Sites();
  ASSERT_EQ(pinned.size(), 4u);
  std::size_t compared = 0;
  for (const auto& [file, sites] : pinned) {
    SCOPED_TRACE(file);
    Read(file);
    ASSERT_FALSE(Formats_Error()) << Message();
    ASSERT_EQ(atoms.Atom_Count, static_cast<int32_t>(sites.size()));
    for (std::size_t k = 0; k < sites.size(); ++k) {
      const Site_Row& ref = sites[k];
      const Atom_Site_Type& a = atoms.Atoms[k];
      SCOPED_TRACE(ref.label);
      EXPECT_EQ(Trim_Text(a.Label), ref.label.substr(0, 4));
      EXPECT_EQ(Upper_Case(Trim_Text(a.Chem_Symbol)), Upper_Case(ref.element));
      for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(a.Pos[c], ref.x[c], 1e-5f) << "coordinate " << c;
      EXPECT_NEAR(a.Occ, ref.occupancy, 1e-5f);
      if (ref.u.size() == 6) {
        ASSERT_EQ(a.Thermal_Kind, "aniso");
        const Tensor_Six u = Beta_To_U(a.Aniso, cell);
        for (std::size_t c = 0; c < 6; ++c) EXPECT_NEAR(u[c], ref.u[c], 1e-5f) << "U " << c;
      } else {
        EXPECT_NEAR(a.Ueq, ref.u.at(0), 1e-5f);
      }
      ++compared;
    }
  }
  std::printf("SHELX sites compared with cctbx: %zu\n", compared);
}

TEST_F(SHELXFiles, ThePeaksAndTheLinesAfterEndAreSaid) {
  const std::vector<std::pair<std::string, std::string>> said = {
      {"shelxl_two_fvar_cards.res", " => Passed over 3 difference-map peaks (Q1 ...) and 5 lines after END (line 33): no atoms"},
      {"shelxt_peaks_before_end.res", " => Passed over 2 difference-map peaks (Q1 ...): no atoms"},
      {"fragment_and_short_cards.ins",
       " => Passed over 6 lines of a fragment between FRAG and FEND (lines 9 to 16): no atoms"},
  };
  for (const auto& [file, text] : said) {
    Read(file);
    ASSERT_FALSE(Formats_Error()) << Message();
    EXPECT_EQ(Trim_Text(Formats_Warning_Text()), text) << file;
  }
}

TEST_F(ReadSHELXPhase, FragmentsArePassedOverAndAFragmentWithoutFendIsRefused) {
  // Two fragments, a peak and a line after END: each said once, no fragment atom read; a
  // short card takes SHELXL's occupancy and U, and so B = 8 pi^2 0.05.
  Lines lines = {"TITL f", "CELL 0.7 5 6 7 90 90 90", "LATT -1", "SFAC C", "FRAG 17 1 1 1 90 90 90",
                 "C1 1 1.2 0.0 0.0", "FEND", "C9 1 0.1 0.2 0.3", "FRAG 18 1 1 1 90 90 90", "C1 1 1.2 0.0 0.0",
                 "C2 1 0.6 1.0 0.0", "FEND", "Q1 1 0.5 0.5 0.5 11.0 0.05 1.2", "END", "C8 1 0.1 0.1 0.1"};
  Clear_Formats_Error();
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(Trim_Text(atoms.Atoms[0].Label), "C9");
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Ueq, 0.05f);
  EXPECT_NEAR(atoms.Atoms[0].Biso, 3.94784f, 1e-5f);
  EXPECT_EQ(Trim_Text(Formats_Warning_Text()),
            " => Passed over 1 difference-map peak (Q1), 3 lines of 2 fragments between FRAG and FEND (lines 5 to 12)"
            " and 1 line after END (line 14): no atoms");
  // A FRAG that no FEND closes would take the atoms after it: refused at its line.
  for (const auto& [tail, said] : std::vector<std::pair<Lines, std::string>>{
           {{"C2 1 0.6 1.0 0.0", "END"}, " => The FRAG card is not closed by a FEND card before END at line 5"},
           {{"C2 1 0.6 1.0 0.0"}, " => The FRAG card is not closed by a FEND card before the end of the file at line 5"}}) {
    Lines open = {"TITL f", "CELL 0.7 5 6 7 90 90 90", "LATT -1", "SFAC C", "FRAG 17 1 1 1 90 90 90"};
    open.insert(open.end(), tail.begin(), tail.end());
    Clear_Formats_Error();
    Read_SHELX_Phase(open, Count(open), cell, group, atoms);
    EXPECT_EQ(Message(), said);
    EXPECT_EQ(atoms.Atom_Count, 0);
  }
}

TEST_F(ReadSHELXPhase, CodesAndFreeVariablesOfEveryValue) {
  // Each coded value of a site, with the free variables 1.0 0.6 0.3: the coordinate, the
  // occupancy and the U read.
  const std::vector<std::tuple<std::string, std::array<float, 3>, float, float>> cases = {
      {"C1 1 10.25 0.2 0.3 11.0 10.02", {0.25f, 0.2f, 0.3f}, 1.0f, 0.02f},
      {"C1 1 -10.25 0.2 0.3 11.0 0.02", {-0.25f, 0.2f, 0.3f}, 1.0f, 0.02f},
      {"C1 1 21.0 0.5 0.3 -21.0 31.0", {0.6f, 0.5f, 0.3f}, 0.4f, 0.3f},
      {"C1 1 0.1 20.5 -30.5 10.5 -31.0", {0.1f, 0.3f, 0.35f}, 0.5f, 0.7f},
      {"C1 1 0.1 0.2 0.3 9.5 0.02", {0.1f, 0.2f, 0.3f}, -0.5f, 0.02f},
      {"C1 1 0.1 0.2 0.3 20.0 -10.02", {0.1f, 0.2f, 0.3f}, 0.0f, -0.02f},
  };
  for (const auto& [card, x, occupancy, u] : cases) {
    Lines lines = {"TITL codes", "CELL 0.71073 5 6 7 90 90 90", "LATT -1", "SFAC C", "FVAR 1.0 0.6", "FVAR 0.3", card,
                   "END"};
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << card << ": " << Message();
    ASSERT_EQ(atoms.Atom_Count, 1) << card;
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(atoms.Atoms[0].Pos[c], x[c], 1e-6f) << card;
    EXPECT_NEAR(atoms.Atoms[0].Occ, occupancy, 1e-6f) << card;
    EXPECT_NEAR(atoms.Atoms[0].Ueq, u, 1e-6f) << card;
  }
  // A value that names a free variable no FVAR card gives is refused, naming the atom, the
  // value, the variable and the line.
  for (const auto& [card, said] : std::vector<std::pair<std::string, std::string>>{
           {"C1 1 0.1 0.2 0.3 41.0 0.02", " => Atom C1: the occupancy 41.0000 names the free variable 4, but the FVAR cards give 3 at line 7"},
           {"C1 1 0.1 0.2 0.3 11.0 -51.0", " => Atom C1: the U -51.0000 names the free variable 5, but the FVAR cards give 3 at line 7"},
           {"C1 1 45.5 0.2 0.3 11.0 0.02", " => Atom C1: the x 45.5000 names the free variable 5, but the FVAR cards give 3 at line 7"}}) {
    Lines lines = {"TITL codes", "CELL 0.71073 5 6 7 90 90 90", "LATT -1", "SFAC C", "FVAR 1.0 0.6", "FVAR 0.3", card,
                   "END"};
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_EQ(Message(), said) << card;
    EXPECT_EQ(atoms.Atom_Count, 0) << card;
  }
  // Without an FVAR card the one free variable is the scale: a second is no variable.
  Lines lines = {"TITL codes", "CELL 0.71073 5 6 7 90 90 90", "LATT -1", "SFAC C", "C1 1 0.1 0.2 0.3 21.0 0.02"};
  Clear_Formats_Error();
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " => Atom C1: the occupancy 21.0000 names the free variable 2, but the FVAR cards give 1 at line 5");
}

TEST(SHELXInstructions, EverySfacAndFvarCard) {
  const Lines lines = {"TITL x",
                       "CELL 0.7 5 5 5 90 90 90",
                       "SFAC C H",
                       "SFAC FE 11.7695 5.5981 7.3573 0.2650 3.5222 15.3535 2.3045 76.8805 =",
                       "  1.0369 0.3463 0.8444 0.0 1.305 55.85",
                       "SFAC N O",
                       "UNIT 8 16 1 2 4",
                       "FVAR 1.0 0.1 0.2 0.3 0.4 0.5 0.6",
                       "FVAR 0.7 0.8 0.9 0.95 0.99 0.999 0.9999",
                       "FVAR 0.5 0.25"};
  int32_t start = 1, count = 0;
  std::vector<std::string> names;
  std::vector<float> amounts;
  Get_SHELX_Content(lines, start, Count(lines), count, names, &amounts);
  EXPECT_EQ(names, (std::vector<std::string>{"C", "H", "FE", "N", "O"}));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(start, 7);  // the UNIT card, read after the last SFAC card
  EXPECT_EQ(amounts, (std::vector<float>{8, 16, 1, 2, 4}));
  std::vector<float> fv;
  Get_SHELX_Free_Variables(lines, start, Count(lines), count, fv);
  ASSERT_EQ(count, 16);
  EXPECT_FLOAT_EQ(fv[7], 0.7f);
  EXPECT_FLOAT_EQ(fv[15], 0.25f);
  EXPECT_EQ(start, 8);
}

}  // namespace
}  // namespace orvl
