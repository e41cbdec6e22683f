// Tests of the counter-bank, NLS and GSAS readers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Read_With;
using pattern_test::Scratch;

namespace {

// Passes the bank code through to the reader, which Read_File's callback has no argument for. An
// absent code asks for bank 1, as the message for a file holding just bank 2 shows.
void Read_Gsas(const std::string& path, Diffraction_Pattern_Type& pat, std::optional<std::string_view> code) {
  pattern_test::Read_File(path, pat, [&](int u, Diffraction_Pattern_Type& p) { Read_Pattern_Gsas(u, p, code); });
}

}  // namespace

TEST(CounterPairs, ReadsUpToTheMarker) {
  for (const char* name : {"counter_pairs.dat", "counter_pairs_crlf.dat"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Counter_Pairs, Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.title, "Counter bank test pattern");
    EXPECT_EQ(pat.npts, 2990);
    EXPECT_EQ(pat.monitor, 2000.0f);
    // The last abscissa follows from the count: 2989 steps of 0.05 after 5.0 give 154.45.
    EXPECT_FLOAT_EQ(pat.xmax, 5.0f + 2989 * 0.05f);
    // Factor m1/m2 = 2: 100 counts over 4 counters give 50; over 0 counters (taken as 1) 200.
    EXPECT_FLOAT_EQ(pat.sigma[0], 50.0f);
    EXPECT_FLOAT_EQ(pat.sigma[1], 200.0f);
    // The counter number is stored as read, 0 here, although the variance is computed as if it
    // were 1.
    EXPECT_EQ(pat.n_contrib[0], 0);
    EXPECT_EQ(pat.ymax, 398.0f);
  }
}

TEST(CounterPairs, Failures) {
  // One pattern serves all the failing reads, so each call has to replace the message of the one
  // before.
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Counter_Pairs, Data("counter_pairs_truncated.dat"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, check your instr parameter!");
  // Step 40: nint(0.45) = 0 lines.
  Read_With(Read_Pattern_Counter_Pairs,
            Scratch("cp_step40.dat", "t\n                  40.000\n   5.000\n    1000    1000\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, Number of points negative or zero!");
  Read_With(Read_Pattern_Counter_Pairs,
            Scratch("cp_step0.dat", "t\n                   0.000\n   5.000\n    1000       0\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, Number of points negative or zero!");
  // The file ends before the marker.
  Read_With(Read_Pattern_Counter_Pairs,
            Scratch("cp_nomarker.dat", "t\n                   1.000\n   5.000\n    1000       0\n 1   100\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, check your instr parameter!");
}

TEST(CounterPairs, OldLayout) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Old_Counter_Pairs, Data("old_counter_pairs.dat"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 101);
  // The layout has no title line, so the reader supplies a fixed text.
  EXPECT_EQ(pat.title, " No title: data format -> old Abrel");
  EXPECT_FLOAT_EQ(pat.sigma[100], 150.0f);
  // The range 10 to 20 in steps of 0.1 promises 101 points, but the file holds a single pair.
  Read_With(Read_Pattern_Old_Counter_Pairs, Scratch("old_short.dat", "10 0.1 20\n 1 100\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, check your instr parameter!");
  // A range that runs backwards gives a negative count, (10 - 20) / 0.1 + 1 = -99, and is refused
  // before any data are read.
  Read_With(Read_Pattern_Old_Counter_Pairs, Scratch("old_neg.dat", "20 0.1 10\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, Number of points negative or zero!");
}

TEST(Nls, BlocksAndVariances) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Nls, Data("nls.dat"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The first line is taken over as it stands, with its comment sign.
  EXPECT_EQ(pat.title, "! Synchrotron NLS pattern");
  EXPECT_EQ(pat.npts, 101);
  EXPECT_EQ(pat.y[89], 1089.0f);
  // Indices 89 and 90 lie on either side of a change in the data: an intensity of 0 gets the
  // variance 1, so that a weight of one over the variance stays finite.
  EXPECT_EQ(pat.y[90], 0.0f);
  EXPECT_EQ(pat.sigma[90], 1.0f);
  EXPECT_EQ(pat.sigma[0], 9.0f);
  EXPECT_EQ(pat.sigma[1], 1.0f);  // a standard deviation of 0 after the first point
  Read_With(Read_Pattern_Nls, Data("nls_only_comments.dat"), pat);
  EXPECT_EQ(Error_Text(), " Error in  Intensity file, check your instr parameter!");
  // The digit at the end of the message tells the two failures apart: 2 when the file ends before
  // the data are complete, 1 for a word that is not a number.
  Read_With(Read_Pattern_Nls, Scratch("nls_cut.dat", "0 1 100\n   1.0\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in (NLS) Intensity file, check your instr parameter!2");
  Read_With(Read_Pattern_Nls, Scratch("nls_bad.dat", "0 1 100\n   1.0   abc\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in (NLS) Intensity file, check your instr parameter!1");
}

TEST(Gsas, BanksAndLayouts) {
  for (const char* name : {"gsas_banks.gsa", "gsas_banks_crlf.gsa"}) {
    Diffraction_Pattern_Type pat;
    // The same pattern object is filled from three banks in turn, so the count, the grid and the
    // flags of one bank must not linger in the next.
    Read_Gsas(Data(name), pat, std::nullopt);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.title, "GSAS test file");
    EXPECT_EQ(pat.npts, 25);
    EXPECT_FLOAT_EQ(pat.xmin, 10.0f);
    EXPECT_FLOAT_EQ(pat.step, 0.05f);
    EXPECT_TRUE(pat.const_step);
    EXPECT_EQ(pat.sigma[0], 400.0f);  // counter 0 taken as 1
    EXPECT_EQ(pat.sigma[1], 200.5f);
    EXPECT_EQ(pat.y[24], 424.0f);

    // The number at the end of the code picks the bank, and the reader has to pass over the banks
    // before it.
    Read_Gsas(Data(name), pat, "TOF2");
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.npts, 10);
    EXPECT_FLOAT_EQ(pat.xmin, 5000.0f);
    EXPECT_EQ(pat.y[9], 109.0f);
    EXPECT_EQ(pat.sigma[9], 9.0f);

    Read_Gsas(Data(name), pat, "TOF3");
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.npts, 7);
    // The steps of this bank vary, so its abscissae have to be taken from x and can't be rebuilt
    // from xmin and step.
    EXPECT_FALSE(pat.const_step);
    EXPECT_FLOAT_EQ(pat.x[0], 100.0f);
    EXPECT_FLOAT_EQ(pat.y[0], 1000.0f * 50.0f / 11.0f);
  }
}

TEST(Gsas, Failures) {
  Diffraction_Pattern_Type pat;
  // The digit of the code reappears in the message as the bank that was looked for.
  Read_Gsas(Data("gsas_banks.gsa"), pat, "TOF7");
  EXPECT_EQ(Error_Text(), " Error in Intensity file, BANK number:  7 not found!");
  Read_Gsas(Scratch("gsas_bank2.gsa", "t\nBANK 2 10 1 CONST 100 5 0 0 STD\n"), pat, std::nullopt);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, BANK number:  1 not found!");
  // Seven lines stand before the BANK line, which is too many: the search stops without reaching
  // it, and the message differs from that for a wrong bank number.
  Read_Gsas(Scratch("gsas_nobank.gsa", "1\n2\n3\n4\n5\n6\n7\nBANK 1 10\n"), pat, std::nullopt);
  EXPECT_EQ(Error_Text(), " => Error in the input GSAS-file: BANK not found!");
  // The binning type and the data type are checked as a pair: RALF is refused with ESD but allowed
  // with ALT, while LOG6 is refused with ALT.
  Read_Gsas(Scratch("gsas_esd.gsa", "t\nBANK 1 10 1 RALF 100 5 0 0 ESD\n"), pat, std::nullopt);
  EXPECT_EQ(Error_Text(), " => Only BINTYP=CONST is allowed for ESD data");
  Read_Gsas(Scratch("gsas_alt.gsa", "t\nBANK 1 10 1 LOG6 100 5 0 0 ALT\n"), pat, std::nullopt);
  EXPECT_EQ(Error_Text(), " =>  Only BINTYP=RALF or CONST is allowed for ALT data");
  // A channel count of zero is refused before any record is read.
  Read_Gsas(Scratch("gsas_nchan.gsa", "t\nBANK 1 0 1 CONST 100 5 0 0 STD\n"), pat, std::nullopt);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, check your instr parameter!");
  // A bank that ends early has no points for the rest of its count: it is refused, naming
  // the file, the BANK line and both numbers.
  const std::string shorter = Scratch("gsas_short.gsa", "t\nBANK 1 30 1 CONST 100 5 0 0 STD\n 1   100 1   200\n");
  Read_Gsas(shorter, pat, std::nullopt);
  EXPECT_EQ(Error_Text(), " GSAS bank cut short: its records give 2 of the 30 points of the BANK line at line 2 (BANK 1 30 1 "
                          "...) of " + shorter);
  // The two points that were read are not handed out; the count goes back to zero.
  EXPECT_EQ(pat.npts, 0);
}

TEST(Gsas, BanksOfEveryTypeAndCutShortAsWritten) {
  // The banks of tools/patterns/make_gsas_banks.py: those a BANK line counts in full give
  // their points; one cut short, or of a type not read, is refused. Bank 1 is read as
  // constant-wavelength data, bank 2 as time of flight (the abscissae then in the file's
  // units, so only the counts are compared).
  std::ifstream in(Data("gsas/gsas_points.txt"));
  // A missing or empty table would let the loop pass without a single check, so the rows are
  // counted and compared at the end.
  std::size_t rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Counting comes before the branches that continue, so refused and cut banks are included in
    // the total.
    ++rows;
    std::vector<std::string> f;
    std::stringstream s(line);
    // The fields are separated by bars. They are read with at(), so a row that is too short throws
    // and can't be read past its end.
    for (std::string part; std::getline(s, part, '|');) f.push_back(part);
    // Adds the row to each failure message of this turn, since the line number alone would not
    // tell which bank failed.
    SCOPED_TRACE(line);
    Diffraction_Pattern_Type pat;
    const bool second = f.at(1) == "2";
    Read_Gsas(Data("gsas/" + f.at(0)), pat, second ? std::optional<std::string_view>("TOF2") : std::nullopt);
    // In a refused row the field after the verdict names the bank type expected in the message.
    if (f.at(2) == "refused") {
      EXPECT_NE(Error_Text().find("GSAS bank of the type " + f.at(3) + ", which is not read"), std::string::npos) << Error_Text();
      continue;
    }
    // These two fields are the points the records give and the points the BANK line announces.
    // They are compared as text, so equal counts must be written alike in the table.
    if (f.at(2) != f.at(3)) {
      EXPECT_NE(Error_Text().find("its records give " + f.at(2) + " of the " + f.at(3) + " points"), std::string::npos)
          << Error_Text();
      EXPECT_EQ(pat.npts, 0);
      continue;
    }
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    ASSERT_EQ(pat.npts, std::stoi(f.at(2)));
    if (!second) {
      EXPECT_NEAR(pat.x[0], std::stof(f.at(4)), 1e-3f);
      EXPECT_NEAR(pat.x[static_cast<std::size_t>(pat.npts - 1)], std::stof(f.at(5)), 1e-3f);
    }
    // The sums are kept in double precision, because adding many floats in single precision could
    // drift by more than the tolerance.
    double sum_y = 0, sum_var = 0;
    for (std::int32_t i = 0; i < pat.npts; ++i) {
      sum_y += pat.y[static_cast<std::size_t>(i)];
      sum_var += pat.sigma[static_cast<std::size_t>(i)];
    }
    // The tolerance is relative to the sum, one part in a million, so it fits small and large
    // banks alike.
    EXPECT_NEAR(sum_y, std::stod(f.at(6)), 1e-6 * sum_y);
    EXPECT_NEAR(sum_var, std::stod(f.at(7)), 1e-6 * sum_var);
  }
  EXPECT_EQ(rows, 9u);
}
