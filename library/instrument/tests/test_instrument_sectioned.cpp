// Tests of the information listing of sectioned numors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/instrument/tests/instrument_test_support.hpp"

namespace orvl {
namespace {

// Checks the listing that Write_Numor_Information produces for a sectioned numor, line by line.
// Section builds one named list of values and Numor a record with just the sample section filled;
// the tests add further sections and catch the output through Captured. Which sections are printed
// depends on the instrument name, while the first nine lines are the same for each instrument
// tested here.
template <class T>
Numor_Section_Type<T> Section(std::vector<std::string> names, std::vector<T> values) {
  Numor_Section_Type<T> s;
  // The number comes from the values, so a section may have fewer names than values, as the counts
  // below do.
  s.count = static_cast<int32_t>(values.size());
  s.names = std::move(names);
  s.values = std::move(values);
  return s;
}

Sectioned_Numor_Type Numor(std::string instrument) {
  Sectioned_Numor_Type n;
  n.numor = 1234;
  n.instrument = instrument;
  n.exp_name = "exp-7";
  n.date = "12-Mar-24 10:15:00";
  // The second entry has a blank name, which the sample section still prints, as ": no name".
  n.sample_info = Section<std::string>({"Sample", "   "}, {"LaMnO3 powder", "no name"});
  return n;
}

TEST(InstrumentSectioned, OtherInstrumentsListTheSampleOnly) {
  const auto out = Captured([](int u) { Write_Numor_Information(Numor("Somex"), u); });
  const std::vector<std::string> expected{"#### Numor Information ####",
                                          "Numor: 001234",
                                          "Instrument: Somex" + std::string(32, ' ') + "Date: 12-Mar-24 10:15:00",
                                          "Experimental Name: exp-7",
                                          " ",
                                          "#---- Sample Information ----#",
                                          "Sample: LaMnO3 powder",
                                          ": no name",
                                          " "};
  EXPECT_EQ(out, expected);
  // The label takes 12 characters, the name 5 and the blanks 32, so the date starts at offset 49.
  EXPECT_EQ(out[2].find("Date: "), 49u);
}

TEST(InstrumentSectioned, DovexListsEverySection) {
  Sectioned_Numor_Type n = Numor("Dovex");
  n.optics_reactor = Section<float>({"Wavelength", " "}, {2.52f, 9.0f});
  n.sample_status = Section<float>({"Temperature"}, {1.5e-3f});
  // For this instrument the listing gives how many counts there are, 4, and not the counts
  // themselves.
  n.counts_info = Section<int32_t>({" N. of Counts"}, {5, 7, 9, 11});
  const auto out = Captured([&](int u) { Write_Numor_Information(n, u); });
  // After the nine common lines come one filled section, four empty ones at two lines each and two
  // more filled ones, 26 lines in all.
  ASSERT_EQ(out.size(), 9u + 3 + 2 + 2 + 2 + 2 + 3 + 3);  // empty sections: heading and blank line
  EXPECT_EQ(out[9], "#---- Diffractometer Optics and Reactor Parameters ----#");
  EXPECT_EQ(out[10], "Wavelength:   2.5200000    ");  // the entry with a blank name is left out
  EXPECT_EQ(out[11], " ");
  EXPECT_EQ(out[18], "#---- Data Acquisition Parameters ----#");
  // A value this small takes the exponent form with a leading zero, whereas 2.52 above is printed
  // plainly with blanks in place of the exponent.
  EXPECT_EQ(out[21], "Temperature:  0.15000000E-02");
  EXPECT_EQ(out[24], " N. of Counts:        4");
  EXPECT_EQ(out.back(), " ");
}

TEST(InstrumentSectioned, BelskListsFlagsParametersAndCounts) {
  Sectioned_Numor_Type n = Numor("Belsk");
  n.acquisition_flags = Section<int32_t>({"Flag"}, {3});
  n.acquisition_params = Section<float>({"Preset"}, {100.0f});
  // The three values are scaled differently: 120 is printed as it is, 60000 is divided by 60000 to
  // give 1.000, and 2500 is divided by 1000 to give 2.500.
  n.counts_info = Section<int32_t>({"Counts", "Time", "Monitor"}, {120, 60000, 2500});
  auto out = Captured([&](int u) { Write_Numor_Information(n, u); });
  const std::vector<std::string> tail(out.begin() + 9, out.end());
  const std::vector<std::string> expected{"#---- Data Acquisition Flags ----#",
                                          "Flag:      3",
                                          " ",
                                          "#---- Data Acquisition Parameters ----#",
                                          "Preset:       100.0    ",
                                          " ",
                                          "#---- Counts Information ----#",
                                          "Counts:       120.0    ",
                                          "Time:       1.000    ",
                                          "Monitor:       2.500    ",
                                          " "};
  EXPECT_EQ(tail, expected);
  n.counts_info = Section<int32_t>({"Counts"}, {120});  // fewer than three: blanks and zeros
  out = Captured([&](int u) { Write_Numor_Information(n, u); });
  // The last line is blank, so the one before it is the third entry, printed without a name and
  // with zero.
  EXPECT_EQ(out[out.size() - 2], ":       0.000    ");
}

}  // namespace
}  // namespace orvl
