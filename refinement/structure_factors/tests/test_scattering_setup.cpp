// The species slots of a pattern from the built-in tables, and the listing of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/scattering/scattering_tables.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

/// The built-in tables filled and the listing (unit 7) open on a file of its own.
class ScattSetup : public ::testing::Test {
 protected:
  // A reference to the shared run record, not a copy: what a test writes there outlasts the
  // fixture object, so the store test below clears the slots it used before it ends.
  Run_Type& run = test::Test_Run();
  // The four tables have to be filled before a test runs, because the tests look up symbols,
  // dispersion terms, scattering lengths and magnetic coefficients in them. The listing is opened
  // last, and if that fails the fatal assertion keeps the test body from running.
  void SetUp() override {
    orvl::Set_Xray_Form_Table();
    orvl::Set_Anomalous_Scattering_Table();
    orvl::Set_Chem_Info();
    orvl::Set_Magnetic_Form_Table();
    // The process id and the test name go into the file name, so tests running at the same time in
    // separate processes do not overwrite each other's listing.
    listing_ = fs::temp_directory_path() / ("ks_scatt_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".out");
    ASSERT_EQ(orvl::Open_Unit(7, listing_.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
  }
  // The unit is closed before its file is removed, and the next test opens unit 7 again on another
  // path.
  void TearDown() override {
    orvl::Close_Unit(7);
    fs::remove(listing_);
  }
  std::vector<std::string> Listing() {
    // The unit is still open for writing when most tests read the listing, so buffered lines must
    // reach the file first or the last ones would be missing.
    orvl::Flush_Unit(7);
    std::vector<std::string> lines;
    orvl::Read_Text_File(listing_.string(), lines);
    return lines;
  }
  // Species is left at its default here. The slot numbers are results that Set_Scatt_Factors
  // writes into the atoms, which is why the tests read them from the vector after the call.
  static Sf_Atom_Type Atom(const std::string& typ, const std::string& label, std::int32_t n_t = 0) {
    Sf_Atom_Type a;
    a.Typ = typ;
    a.Label = label;
    a.N_t = n_t;
    return a;
  }
  fs::path listing_;
  Species_Slots_Type slots_;
};

TEST_F(ScattSetup, XraySlotsFromTheTableWithTheAnomalousTermsOfTheColumn) {
  // Fe+3 and FE+3 differ in case alone and must share slot 1, so three atoms give two species.
  // X-ray symbols are kept in lower case and padded to four characters, hence "o" with three
  // blanks.
  std::vector<Sf_Atom_Type> atoms = {Atom("Fe+3", "Fe1"), Atom("FE+3", "Fe2"), Atom("O", "O1")};
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, atoms, Kind_Of(0), false, 0, 3, 0);
  EXPECT_EQ(slots_.NUM_SPECIES, 2);
  EXPECT_EQ(atoms[0].Species[0], 1);
  EXPECT_EQ(atoms[1].Species[0], 1);
  EXPECT_EQ(atoms[2].Species[0], 2);
  EXPECT_EQ(slots_.Symbol(1), "fe+3");
  EXPECT_EQ(slots_.Symbol(2), "o   ");
  EXPECT_EQ(slots_.Coef(1)[10], 26.0f);
  // The eleven coefficients are four pairs A, B, then C, f(0) and Z. At s = 0 each exponential is
  // 1, so f(0) at index 9 is the sum of the four A at the even indices and C at index 8.
  const auto& c = slots_.Coef(1);
  EXPECT_FLOAT_EQ(c[9], c[0] + c[2] + c[4] + c[6] + c[8]);
  // The column argument 3 counts from one, so it selects index 2 of the dispersion entry of atomic
  // number 26.
  EXPECT_EQ(slots_.Fp(1), orvl::Dispersion_Entry(26).Dfp[2]);
  EXPECT_EQ(slots_.Fpp(1), orvl::Dispersion_Entry(26).Dfpp[2]);
  const auto lines = Listing();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], " => Scattering coefficients from internal table");
  EXPECT_EQ(lines[3], " => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
  // The listed row holds eleven coefficients followed by f' and f'', the thirteen values of the
  // 13f9.4 format. The symbol is listed in upper case although the slot keeps it in lower case.
  std::vector<float> v(c.begin(), c.begin() + 11);
  v.push_back(slots_.Fp(1));
  v.push_back(slots_.Fpp(1));
  EXPECT_EQ(lines[5], " FE+3 " + orvl::Fortran_Write("(13f9.4)", v));
}

TEST_F(ScattSetup, XrayCoefficientsAreThoseOfTheInternationalTables) {
  // cctbx's it1992 coefficients, pinned in the structure-factor fixture.
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/structure_factors_cctbx.txt");
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key, sym;
    w >> key >> sym;
    // Species lines with nine zeros in a row carry no X-ray coefficients to compare and are passed
    // over, as are lines with any other keyword.
    if (key != "species" || line.find(" 0 0 0 0 0 0 0 0 0 ") != std::string::npos) continue;
    std::vector<Sf_Atom_Type> atoms = {Atom(sym, sym + "1")};
    // Fresh slots for each line keep the species under test in slot 1, whatever came before it.
    Species_Slots_Type s;
    Set_Scatt_Factors((ks::test::Test_Run()).Messages, s, atoms, Kind_Of(0), false, 0, 3, 0);
    for (std::size_t i = 0; i < 9; ++i) {
      float ref;
      w >> ref;
      // The tolerance is relative above 1 and absolute below it: a reference of 20 allows 2e-3,
      // one of 0.2 allows 1e-4.
      EXPECT_NEAR(s.Coef(1)[i], ref, 1e-4f * std::max(1.0f, std::abs(ref))) << sym << " " << i + 1;
    }
    ++checked;
  }
  // Without this count a missing or empty reference file would pass, since the loop would check
  // nothing.
  EXPECT_GE(checked, 4);
}

TEST_F(ScattSetup, UserSlotsComeFirstAndAreMatchedLikeAnyOther) {
  // The user symbol is written in the stored form, lower case and padded, so that the atom type Fe
  // matches it. The 99 marks the slot: it would be lost if the table values were written over a
  // user slot.
  slots_.Symbol(1) = "fe  ";
  slots_.Coef(1)[8] = 99.0f;
  std::vector<Sf_Atom_Type> atoms = {Atom("Fe", "Fe1"), Atom("Co", "Co1")};
  // Two slots are reserved although the second has no symbol. Co is therefore numbered from 3, and
  // NUM_SPECIES counts the reserved slots too.
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, atoms, Kind_Of(0), false, 2, 1, 0);
  EXPECT_EQ(atoms[0].Species[0], 1);
  EXPECT_EQ(atoms[1].Species[0], 3);  // after the two reserved slots
  EXPECT_EQ(slots_.Coef(1)[8], 99.0f);
  EXPECT_EQ(slots_.NUM_SPECIES, 3);
}

TEST_F(ScattSetup, MagneticSymbolsGiveTheirChemicalKey) {
  // The leading M and the charge digit are dropped for the chemical key, MV3 to v and MFE3 to fe.
  // The X-ray call stores it in lower case, the neutron call below in upper case.
  std::vector<Sf_Atom_Type> atoms = {Atom("MV3", "V1", 1), Atom("MFE3", "Fe1", 1)};
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, atoms, Kind_Of(10), false, 0, 3, 0);
  EXPECT_EQ(slots_.Symbol(1), "v   ");
  EXPECT_EQ(slots_.Symbol(2), "fe  ");
  Species_Slots_Type n;
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, n, atoms, Kind_Of(10), false, 0, 3, 1);
  EXPECT_EQ(n.Symbol(1), "V   ");
  EXPECT_EQ(n.Symbol(2), "FE  ");
}

TEST_F(ScattSetup, NeutronLengthsAndTheMagneticPassOfACombinedPhase) {
  // MFE3 opens slot 1 as FE, O takes slot 2, Fe3+ stays a symbol of its own in slot 3, and FE
  // finds slot 1 again.
  std::vector<Sf_Atom_Type> atoms = {Atom("MFE3", "Fe1", 1), Atom("O", "O1", 0), Atom("Fe3+", "Fe2"), Atom("FE", "Fe3")};
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, atoms, Kind_Of(10), false, 0, 3, 1);
  EXPECT_EQ(slots_.Symbol(1), "FE  ");
  EXPECT_EQ(slots_.Symbol(2), "O   ");
  EXPECT_EQ(slots_.Symbol(3), "Fe3+");
  EXPECT_EQ(atoms[3].Species[0], 1);  // "FE" is the slot of the magnetic iron
  float fe = 0;
  orvl::Get_Neutron_Scatt_Length("FE", fe);
  // For neutrons the scattering length is kept in Fp. Slots 1 and 3 have different symbols but
  // carry the same iron length.
  EXPECT_EQ(slots_.Fp(1), fe);
  EXPECT_EQ(slots_.Fp(3), fe);
  // Magnetic pass: the oxygen finds its nuclear slot, MFE3 gets a slot with <j0>.
  EXPECT_EQ(atoms[1].Species[1], 2);
  // Magnetic slots are numbered on after the three nuclear ones, so MFE3 gets 4, and its Fp stays
  // zero because the length belongs to slot 1.
  EXPECT_EQ(slots_.Symbol(4), "MFE3");
  EXPECT_EQ(atoms[0].Species[1], 4);
  const auto& j0 = orvl::Magnetic_Form_Entry(orvl::Magnetic_Form, orvl::Magnetic_Form_Position("MFE3"));
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(slots_.Coef(4)[i], j0.Coeff[i]);
  EXPECT_EQ(slots_.Fp(4), 0.0f);
  const auto lines = Listing();
  EXPECT_NE(std::find(lines.begin(), lines.end(), " FE   " + orvl::Fortran_Write("(f8.4)", fe)), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " => Magnetic form-factor coeff. (A,a,B,b,C,c,D)"), lines.end());
}

TEST_F(ScattSetup, PurelyMagneticPhaseFillsOnlyTheMagneticColumn) {
  std::vector<Sf_Atom_Type> atoms = {Atom("MMN2", "Mn1", 1)};
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, atoms, Kind_Of(1), false, 0, 3, 3);
  // With job type 3 there is no nuclear pass: the first column stays at 0, the magnetic slot is
  // number 1 and no scattering lengths are listed.
  EXPECT_EQ(atoms[0].Species[0], 0);
  EXPECT_EQ(atoms[0].Species[1], 1);
  const auto lines = Listing();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), " => Scattering lengths:"), lines.end());
}

TEST_F(ScattSetup, ObjectAtoms) {
  // X-ray: a label whose chemical key is not in the table gives an empty slot with f' = 1.
  std::vector<Sf_Atom_Type> atoms = {Atom("SPHS", "O1a"), Atom("CYLI", "Fe9")};
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, atoms, Kind_Of(0), false, 0, 3, 0);
  EXPECT_EQ(atoms[0].Species[0], -1);
  EXPECT_EQ(slots_.Coef(1)[0], 0.0f);
  EXPECT_EQ(slots_.Fp(1), 1.0f);
  EXPECT_EQ(atoms[1].Species[0], -2);
  EXPECT_EQ(slots_.Symbol(2), "fe  ");
  EXPECT_EQ(slots_.Coef(2)[10], 26.0f);
  auto lines = Listing();
  const auto sphs = std::find(lines.begin(), lines.end(), " SPHS   Form-factor of an user-supplied object");
  ASSERT_NE(sphs, lines.end());
  EXPECT_EQ(*(sphs + 1), " CYLI   Form-factor of an user-supplied object");
  EXPECT_EQ(*(sphs + 2), " => X-ray chemical Species form-factor associated to the object:");
  // Electrons: plain atoms get no anomalous terms, an object's species keeps them.
  Species_Slots_Type e;
  std::vector<Sf_Atom_Type> more = {Atom("Fe", "Fe1"), Atom("SPHS", "Fe2")};
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, e, more, Kind_Of(0), false, 0, 3, 4);
  EXPECT_EQ(e.Fp(1), 0.0f);
  EXPECT_EQ(e.Fpp(1), 0.0f);
  EXPECT_EQ(more[1].Species[0], -1);  // the object's species is the slot "fe"
  // Neutrons: all fifteen keywords are objects.
  Species_Slots_Type n;
  std::vector<Sf_Atom_Type> neutron = {Atom("DIPO", "Mn1")};
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, n, neutron, Kind_Of(0), false, 0, 3, 1);
  EXPECT_EQ(neutron[0].Species[0], -1);
  EXPECT_EQ(n.Symbol(1), "MN  ");
}

TEST_F(ScattSetup, MultipoleObjectTakesAllRadialIntegrals) {
  // The label Fe3a with N_t = 1 leads to MFE3. The radial integrals lie one after another in
  // blocks of seven, so the second starts at index 7 and the third at index 14.
  std::vector<Sf_Atom_Type> atoms = {Atom("MPOL", "Fe3a", 1)};
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, atoms, Kind_Of(1), false, 0, 3, 1);
  ASSERT_EQ(atoms[0].Species[1], -1);
  EXPECT_EQ(slots_.Symbol(1), "MFE3");
  const int t = orvl::Magnetic_Form_Position("MFE3");
  EXPECT_EQ(slots_.Coef(1)[7], orvl::Magnetic_Form_Entry(orvl::Magnetic_j2, t).Coeff[0]);
  EXPECT_EQ(slots_.Coef(1)[14], orvl::Magnetic_Form_Entry(orvl::Magnetic_j4, t).Coeff[0]);
}

TEST_F(ScattSetup, NothingButTheHeadersForAPhaseWithoutAtoms) {
  // The two reserved user slots do not count when there are no atoms: NUM_SPECIES stays 0 and just
  // the five header lines are listed.
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, {}, Kind_Of(0), false, 2, 3, 0);
  EXPECT_EQ(slots_.NUM_SPECIES, 0);
  EXPECT_EQ(Listing().size(), 5u);
}

TEST_F(ScattSetup, ThirtySpeciesAreAcceptedTheThirtyFirstEndsTheRun) {
  std::vector<Sf_Atom_Type> atoms;
  for (int z = 1; z <= 31; ++z) atoms.push_back(Atom(orvl::Xray_Coeff_Entry(z).Label, "X"));
  // The span covers the first 30 of the 31 atoms, so the accepted and the refused call differ by a
  // single species.
  std::span<Sf_Atom_Type> thirty(atoms.data(), 30);
  Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, thirty, Kind_Of(0), false, 0, 3, 0);
  EXPECT_EQ(slots_.NUM_SPECIES, 30);
  Species_Slots_Type s;
  const test::Stop_Type stop = test::Stop_With_Messages([&] { Set_Scatt_Factors((ks::test::Test_Run()).Messages, s, atoms, Kind_Of(0), false, 0, 3, 0); });
  EXPECT_EQ(stop.Status, 1);
  EXPECT_EQ(stop.Messages, " => Maximum number of chemical species: 30\n" + Species_Limit_Note() +
                               "\n =>  Too many chemical species\n");
  EXPECT_NE(Species_Limit_Note().find("raise it in refinement/dims/release_limits.hpp"), std::string::npos);
}

TEST_F(ScattSetup, SpeciesNotFoundEndTheRunWithTheirMessage) {
  struct Case {
    const char* typ;
    std::int32_t jtyp;
    const char* message;
  };
  // X-ray symbols have the sign before the digit, so Fe+3 is found and Fe3+ is not. Object
  // keywords are matched in upper case, so sphs is looked up as an ordinary symbol and fails.
  const Case cases[] = {
      {"Fe3+", 0, " => Scattering coefficients NOT FOUND for * Fe3+ *"},
      {"sphs", 0, " => Scattering coefficients NOT FOUND for * sphs *"},
      {"O2-", 1, " => Scattering length NOT FOUND for *O2-  *"},
  };
  for (const auto& c : cases) {
    // The message is listed too (the stop closes the listing: it is opened for each case).
    ASSERT_EQ(orvl::Open_Unit(7, listing_.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
    std::vector<Sf_Atom_Type> atoms = {Atom(c.typ, "Q1")};
    const test::Stop_Type stop =
        test::Stop_With_Messages([&] { Set_Scatt_Factors((ks::test::Test_Run()).Messages, slots_, atoms, Kind_Of(0), false, 0, 3, c.jtyp); });
    EXPECT_EQ(stop.Status, 1) << c.typ;
    EXPECT_NE(stop.Messages.find(std::string(c.message) + "\n"), std::string::npos) << stop.Messages;
    const auto lines = Listing();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << c.typ;
  }
}

TEST_F(ScattSetup, StoreRoutineGivesTheAtomsOfAPhaseTheirSlots) {
  // Phase 1 owns one atom, which puts the two atoms of phase 2 at positions 2 and 3 of the shared
  // atom arrays. Their slots are read back from column 1 of pattern 2.
  run.Model.NATM(1) = 1;
  run.Model.NATM(2) = 2;
  run.Model.Atom_Data_Set(2).Typ = "Fe+3";
  run.Model.Atom_Data_Set(3).Typ = "O";
  run.Structure_Factors.SPECIES_SLOTS(2) = Species_Slots_Type{};
  SET_SCATT_FACTORS(run.Model, run.Messages, run.Structure_Factors, 2, 2, 2, 0, 3, 0);
  EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(2).NUM_SPECIES, 2);
  EXPECT_EQ(run.Model.Atom_Pattern_Items(2, 1, 2).I, 1);
  EXPECT_EQ(run.Model.Atom_Pattern_Items(3, 1, 2).I, 2);
  float f = 0.0f;
  // A table of one point gives its value at any abscissa, so 4.5 at x = 10 shows that the store
  // routine reached slot 1 of pattern 2.
  run.Structure_Factors.SPECIES_SLOTS(2).Tab_N(1) = 1;
  run.Structure_Factors.SPECIES_SLOTS(2).Coef(1)[0] = 4.5f;
  INTERP_FF_TABLE(run.Structure_Factors, 2, 10.0f, 1, f);
  EXPECT_EQ(f, 4.5f);
  run.Structure_Factors.SPECIES_SLOTS(2).Symbol(3) = "MN";
  FIND_SCATT_COEFF(run.Messages, run.Structure_Factors, 3, 2);
  EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(2).Coef(3)[10], 25.0f);
  run.Structure_Factors.SPECIES_SLOTS(2) = Species_Slots_Type{};
}

TEST_F(ScattSetup, CoefficientsOfAUserSlotFromTheTable) {
  slots_.Symbol(2) = "FE+2";
  // The preset f' has to survive the lookup, which fills the coefficients and folds the symbol to
  // lower case but leaves Fp alone.
  slots_.Fp(2) = 1.5f;
  Find_Scatt_Coeff(ks::test::Test_Run().Messages, slots_, 2);
  EXPECT_EQ(slots_.Symbol(2), "fe+2");
  EXPECT_EQ(slots_.Coef(2)[10], 26.0f);
  EXPECT_EQ(slots_.Fp(2), 1.5f);
  slots_.Symbol(3) = "Xx";
  EXPECT_TRUE(test::Stops([&] { Find_Scatt_Coeff(ks::test::Test_Run().Messages, slots_, 3); }));
}

}  // namespace
}  // namespace ks
