// Tests of numors summed into patterns, against sums worked by hand.
#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// The trim drops the trailing blanks but keeps a leading one, so the expected texts below that
// begin with a blank must keep it.
std::string Message() { return Trim_Text(Instrument_Error_Text()); }

// Builds a one-frame numor. The default wavelength of 1.5 lets the numors of a list be added to
// each other unless a test changes it.
Powder_Numor_Type Psd_Numor(int32_t number, std::vector<float> counts, float monitor, float time, float wave = 1.5f) {
  Powder_Numor_Type n;
  Init_Powder_Numor(n);
  n.Numor = number;
  n.Instrm = Pad_Text("K3R", 12);
  n.Title = Pad_Text("sample " + std::to_string(number), 32);
  n.Header = Pad_Text("head", 32);
  // The size has to be read before `counts` is moved into the frame table below; after the move
  // the vector no longer holds a dependable size.
  n.Num_Pixels = static_cast<int32_t>(counts.size());
  n.Num_Frames = 1;
  n.Counts = {std::move(counts)};
  n.Monitor = monitor;
  n.Time = time;
  n.Wave = wave;
  // The first value is the start angle and the second the step, so three cells lie at 5.0, 5.1 and
  // 5.2.
  n.Scans = {5.0f, 0.1f, 0.0f};
  n.Conditions = {300.0f, 0.0f, 295.0f, 0.0f, 0.0f};
  return n;
}

// A K8 numor: every cell counting `counts`, the first cell at a0.
Powder_Numor_Type K8_Numor(int32_t number, float a0, float counts, float monitor) {
  Powder_Numor_Type n;
  n.Numor = number;
  n.Instrm = Pad_Text("k8", 12);
  n.Num_Pixels = 64;
  n.Num_Frames = 9;
  n.Counts.assign(9, std::vector<float>(64, counts));
  n.Step_Params.assign(9, std::vector<float>(9, 0.0f));
  // Entry 1 holds the monitor and entry 2 the angle of the first cell. The other eight frames keep
  // their zeros.
  n.Step_Params[0] = {60.0f, monitor, a0, 0, 0, 0, 0, 0, 0};
  n.Monitor = monitor;
  n.Time = 60.0f;
  n.Wave = 0.7f;
  return n;
}

TEST(NumorSummation, PositionSensitiveNumorsAddCellByCell) {
  // Numor 2 is switched off in the first sum, and its 9s, monitor of 5 and time of 1 would show in
  // the totals if it leaked in. Numor 3 has a wavelength of 1.55 against 1.5, which is still close
  // enough to be added.
  const std::vector<Powder_Numor_Type> numors{Psd_Numor(1, {1, 2, 3}, 1.0e6f, 60.0f),
                                              Psd_Numor(2, {9, 9, 9}, 5.0f, 1.0f),
                                              Psd_Numor(3, {4, 5, 6}, 2.0e6f, 120.0f, 1.55f)};
  Powder_Numor_Type sum;
  Adding_Numors_PSD_Numors(numors, 3, {true, false, true}, sum);
  ASSERT_FALSE(Instrument_Error()) << Message();
  // Numors 1 and 3 give 1 + 4, 2 + 5 and 3 + 6.
  EXPECT_EQ(sum.Counts[0], (std::vector<float>{5, 7, 9}));
  EXPECT_FLOAT_EQ(sum.Monitor, 3.0e6f);
  EXPECT_FLOAT_EQ(sum.Time, 180.0f);
  EXPECT_EQ(Trim_Text(sum.Title), "sample 1");
  EXPECT_EQ(sum.Conditions[2], 295.0f);
  // With a calibration each count is divided by its cell's efficiency.
  Detector_Calibration_Type cal;
  cal.efficiency = {{0.5f, 2.0f, 0.0f}};
  // The same `sum` is passed again and must start afresh. The totals 5 and 7 become 5 / 0.5 = 10
  // and 7 / 2 = 3.5.
  Adding_Numors_PSD_Numors(numors, 3, {true, false, true}, sum, &cal);
  EXPECT_EQ(sum.Counts[0], (std::vector<float>{10, 3.5f, 0}));  // a zero efficiency adds nothing
  Adding_Numors_PSD_Numors(numors, 3, {true, true, true}, sum);
  EXPECT_FALSE(Instrument_Error());
  auto far = numors;
  // A difference of 0.2 from the first numor is refused, where 0.05 was accepted above.
  far[2].Wave = 1.7f;
  Adding_Numors_PSD_Numors(far, 3, {true, false, true}, sum);
  EXPECT_EQ(Message(), "Impossible to add the numors selected. Not all Numors have the same Wavelength!");
  // A refused sum leaves no counts behind, so the result of the previous call cannot be mistaken
  // for a new one.
  EXPECT_TRUE(sum.Counts.empty());
  // Starting again from `numors` restores the wavelength, which leaves the start angle as the sole
  // reason for the next refusal.
  far = numors;
  far[2].Scans[0] = 5.2f;
  Adding_Numors_PSD_Numors(far, 3, {true, false, true}, sum);
  EXPECT_EQ(Message(), "Impossible to add the numors selected. Not all Numors have the same initial Angle!");
  Adding_Numors_PSD_Numors(numors, 0, {}, sum);
  EXPECT_EQ(Message(), " Number of Numors in the List was zero!");
}

TEST(NumorSummation, NumorToPatternAndItsNormalisation) {
  const Powder_Numor_Type n = Psd_Numor(7, {10, 20, 30}, 1.0e6f, 120.0f);
  Diffraction_Pattern_Type pat;
  Numor_To_Diffpattern(n, pat);
  ASSERT_EQ(pat.npts, 3);
  EXPECT_EQ(pat.x, (std::vector<float>{5.0f, 5.1f, 5.2f}));
  // `sigma` holds the variance, which for unscaled counts equals the counts themselves.
  EXPECT_EQ(pat.sigma, (std::vector<float>{10, 20, 30}));
  EXPECT_FLOAT_EQ(pat.norm_monitor, 1.0e6f);
  EXPECT_EQ(pat.title, "sample 7, Instr: K3R, Header:head");
  EXPECT_EQ(pat.probe_kind, "neutrons_cw");
  EXPECT_FLOAT_EQ(pat.conv_const[0], 1.5f);
  // A negative normalisation is a time in seconds. The factor is 60 / 120 = 0.5, so the monitor
  // and counts are halved while the variances take its square: 10 x 0.25 = 2.5.
  Numor_To_Diffpattern(n, pat, -60.0f);  // 60 of the 120 seconds
  EXPECT_FLOAT_EQ(pat.norm_monitor, 5.0e5f);
  EXPECT_EQ(pat.y, (std::vector<float>{5, 10, 15}));
  EXPECT_EQ(pat.sigma, (std::vector<float>{2.5f, 5, 7.5f}));
  EXPECT_EQ(pat.ymax, 15.0f);
  // A positive normalisation is a monitor. The factor is 2.0e6 / 1.0e6 = 2, which doubles the
  // counts and multiplies the variances by 4.
  Numor_To_Diffpattern(n, pat, 2.0e6f);
  EXPECT_EQ(pat.y, (std::vector<float>{20, 40, 60}));
  EXPECT_EQ(pat.sigma, (std::vector<float>{40, 80, 120}));
  Numor_To_Diffpattern(n, pat, 0.0f);
  EXPECT_EQ(pat.y, (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(pat.norm_monitor, 0.0f);
  // Clearing first ensures that the message checked next comes from the call with the zero
  // monitor.
  Clear_Instrument_Error();
  Numor_To_Diffpattern(Psd_Numor(8, {10, 20, 30}, 0.0f, 120.0f), pat, 1.0e6f);  // no monitor to scale by
  EXPECT_EQ(Message(), " Numor 000008 has a zero monitor: the pattern is not normalised");
  EXPECT_EQ(pat.y, (std::vector<float>{10, 20, 30}));
  // Calibrated positions and order: the Dovex fixture orders its cells 2, 3, 1.
  Detector_Calibration_Type cal;
  Read_Calibration_File(std::string(ORVL_TEST_DATA) + "/dovex_calibration.dat", "Dovex", cal);
  ASSERT_FALSE(Instrument_Error());
  // With this flag the pattern takes both the positions and the cell order of the calibration:
  // counts 10, 20, 30 read in the order 2, 3, 1 give 20, 30, 10. `xmin` still comes from the
  // scan's start angle, not from the first calibrated position.
  Numor_To_Diffpattern(n, pat, std::nullopt, &cal, true);
  EXPECT_EQ(pat.x, (std::vector<float>{6, 7, 8}));
  EXPECT_EQ(pat.y, (std::vector<float>{20, 30, 10}));
  EXPECT_EQ(pat.xmin, 5.0f);
  // The last flag alone reorders the counts and leaves the angles of the scan in place.
  Numor_To_Diffpattern(n, pat, std::nullopt, &cal, false, true);
  EXPECT_EQ(pat.x, (std::vector<float>{5.0f, 5.1f, 5.2f}));
  EXPECT_EQ(pat.y, (std::vector<float>{20, 30, 10}));
  Numor_To_Diffpattern(n, pat, std::nullopt, &cal);  // a calibration alone changes nothing
  EXPECT_EQ(pat.y, (std::vector<float>{10, 20, 30}));
}

TEST(NumorSummation, K8BanksOnTheGrid) {
  std::vector<Powder_Numor_Type> numors{K8_Numor(1, 10.0f, 100.0f, 1000.0f)};
  Diffraction_Pattern_Type pat;
  Adding_Numors_Diffpattern(numors, 1, {true}, pat);
  ASSERT_FALSE(Instrument_Error()) << Message();
  // The banks start 15 degrees apart and span 63 steps each, so the ninth ends at 10 + 120 + 7.875
  // = 137.875.
  ASSERT_EQ(pat.npts, 1024);  // 10 to 137.875 by 0.125
  EXPECT_FLOAT_EQ(pat.step, 0.125f);
  EXPECT_FLOAT_EQ(pat.x[1023], 137.875f);
  EXPECT_FLOAT_EQ(pat.y[0], 100.0f);
  EXPECT_FLOAT_EQ(pat.sigma[0], 100.0f);  // w v with w = 1
  EXPECT_EQ(pat.n_contrib[63], 1);
  EXPECT_EQ(pat.n_contrib[64], 0);  // the gap between banks 1 and 2
  EXPECT_EQ(pat.y[64], 0.0f);
  // A grid point that no cell reaches has a count of 0 but a variance of 1, so `n_contrib` is what
  // tells it from a measured zero.
  EXPECT_EQ(pat.sigma[64], 1.0f);
  // `K8_Numor` sets neither title nor header, hence the leading comma. The numor numbers are
  // right-adjusted in seven characters.
  EXPECT_EQ(pat.title, ", Instr: k8, Header:  Numors added from       1 to       1");
  // Two numors of equal counts and monitors: the same value, half the variance.
  numors.push_back(K8_Numor(2, 10.0f, 100.0f, 1000.0f));
  Adding_Numors_Diffpattern(numors, 2, {true, true}, pat);
  EXPECT_FLOAT_EQ(pat.y[10], 100.0f);
  // The mean of two values of variance 100 has variance (100 + 100) / 4 = 50.
  EXPECT_FLOAT_EQ(pat.sigma[10], 50.0f);
  EXPECT_EQ(pat.n_contrib[10], 2);
  EXPECT_FLOAT_EQ(pat.count_time, 120.0f);
  // A monitor twice as large counts half as much per monitor.
  numors[1] = K8_Numor(2, 10.0f, 100.0f, 2000.0f);
  Adding_Numors_Diffpattern(numors, 2, {true, true}, pat);
  // The second numor is scaled to the monitor of the first: 100 x 1000 / 2000 = 50, and the mean
  // of 100 and 50 is 75.
  EXPECT_FLOAT_EQ(pat.y[10], 75.0f);
  EXPECT_FLOAT_EQ(pat.sigma[10], (100.0f + 0.5f * 50.0f) / 4.0f);
  // One bank only.
  Adding_Numors_Diffpattern(numors, 1, {true}, pat, std::nullopt, 3);
  EXPECT_EQ(pat.npts, 1024);
  EXPECT_EQ(pat.n_contrib[0], 0);
  EXPECT_EQ(pat.n_contrib[240], 1);  // 10 + 30 degrees
  // A numor without monitor is left out, the others kept.
  numors[1].Monitor = 0.0f;
  Adding_Numors_Diffpattern(numors, 2, {true, true}, pat);
  // Here the error state accompanies a usable result: the pattern is still filled from the first
  // numor.
  EXPECT_EQ(Message(), " Numor 000002 has a zero monitor: it is left out of the sum");
  EXPECT_EQ(pat.n_contrib[10], 1);
  EXPECT_FLOAT_EQ(pat.y[10], 100.0f);
}

TEST(NumorSummation, K3PCountersOnTheStepOfTheFirstNumor) {
  Powder_Numor_Type n;
  n.Numor = 31;
  n.Instrm = Pad_Text("K3P", 12);
  n.Num_Pixels = 2;
  n.Num_Frames = 4;
  for (int f = 0; f < 4; ++f) {
    n.Step_Params.push_back({1.0f, 500.0f, 20.0f + 0.05f * static_cast<float>(f), 0.0f});
    n.Counts.push_back({100.0f + 10.0f * static_cast<float>(f), 50.0f});
  }
  Diffraction_Pattern_Type pat;
  Adding_Numors_Diffpattern({n}, 1, {true}, pat);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_NEAR(pat.step, 0.05f, 1e-6f);
  EXPECT_FLOAT_EQ(pat.xmin, 14.0f);  // counter 2 lies 6 degrees below counter 1
  EXPECT_FLOAT_EQ(pat.monitor, 500.0f);
  const std::size_t last = pat.x.size() - 1;
  EXPECT_NEAR(pat.x[last], 20.15f, 1e-4f);
  EXPECT_NEAR(pat.y[last], 130.0f, 0.05f);  // raw counts, no monitor normalisation
  EXPECT_NEAR(pat.y[1], 50.0f, 1e-3f);
  // Index 10 lies at 14.5 degrees, in the gap between the ranges of the two counters.
  EXPECT_EQ(pat.n_contrib[10], 0);
  // The tables still hold four frames, so it is `Num_Frames` that decides how many are used.
  n.Num_Frames = 1;  // one frame: no step
  Adding_Numors_Diffpattern({n}, 1, {true}, pat);
  EXPECT_EQ(Message(), " Numor 000031 has no step between its first two frames");
}

TEST(NumorSummation, DispatcherChecksAndTitleLine) {
  Diffraction_Pattern_Type pat;
  Adding_Numors_Diffpattern({}, 0, {}, pat);
  EXPECT_EQ(Message(), " Number of Numors in the List was zero!");
  Powder_Numor_Type k5r = Psd_Numor(12345678, {1}, 1, 1);
  Adding_Numors_Diffpattern({k5r}, 1, {false}, pat);
  EXPECT_EQ(Message(), " Number of active Numors in the List was zero!");
  k5r.Instrm = Pad_Text("K5R", 12);
  Adding_Numors_Diffpattern({k5r}, 1, {true}, pat);
  // This instrument name passes the checks without an error but yields an empty pattern; the title
  // line is written all the same.
  EXPECT_FALSE(Instrument_Error());
  EXPECT_EQ(pat.npts, 0);
  // An eight-digit number does not fit the seven-character field and is shown as asterisks.
  EXPECT_EQ(pat.title, "  Numors added from ******* to *******");
  k5r.Instrm = std::string(12, ' ');
  Adding_Numors_Diffpattern({k5r}, 1, {true}, pat);
  EXPECT_EQ(Message(), " The Instrument name for the first active numor was empty!");
  const std::vector<Powder_Numor_Type> psd{Psd_Numor(101, {1, 2}, 10, 1), Psd_Numor(102, {3, 4}, 10, 1)};
  Adding_Numors_Diffpattern(psd, 2, {true, true}, pat);
  EXPECT_EQ(pat.y, (std::vector<float>{4, 6}));
  EXPECT_EQ(pat.title, "sample 101, Instr: K3R, Header:head  Numors added from     101 to     102");
}

TEST(NumorSummation, ParallelLoopsGiveTheSerialNumbers) {
  std::vector<Powder_Numor_Type> numors;
  for (int k = 0; k < 4; ++k) {
    Powder_Numor_Type n = K8_Numor(k + 1, 10.0f + 0.03f * static_cast<float>(k), 0.0f, 1000.0f + 10.0f * k);
    // Counts that differ from cell to cell make a contribution added at the wrong place visible in
    // the comparison.
    for (int b = 0; b < 9; ++b)
      for (int j = 0; j < 64; ++j) n.Counts[b][j] = static_cast<float>((b * 64 + j * 7 + k * 3) % 97);
    numors.push_back(n);
  }
  Detector_Calibration_Type cal;
  cal.det_position.assign(9, 0.01f);
  cal.efficiency.assign(64, std::vector<float>(9, 0.9f));
  cal.active.assign(64, std::vector<bool>(9, true));
  // The K8 tables are indexed by cell, then bank, so this switches off the sixth cell of the third
  // bank. The K3P tables below hold one row with a value per counter.
  cal.active[5][2] = false;
  Powder_Numor_Type k3p;
  k3p.Numor = 9;
  k3p.Instrm = Pad_Text("K3P", 12);
  k3p.Num_Pixels = 3;
  k3p.Num_Frames = 40;
  for (int f = 0; f < 40; ++f) {
    k3p.Step_Params.push_back({1.0f, 400.0f + f, 30.0f + 0.1f * static_cast<float>(f)});
    k3p.Counts.push_back({static_cast<float>(f % 7), static_cast<float>(f % 5), static_cast<float>(f % 3)});
  }
  Detector_Calibration_Type k3p_cal;
  k3p_cal.det_position = {0.5f, -6.0f, -12.0f};
  k3p_cal.efficiency = {{1.0f, 0.8f, 1.2f}};
  k3p_cal.active = {{true, true, true}};
  // The thread setting outlives this test, so it is saved here and put back before the first
  // assertion that could end the test early.
  const int threads = omp_get_max_threads();
  Diffraction_Pattern_Type serial_k8, parallel_k8, serial_k3p, parallel_k3p;
  omp_set_num_threads(1);
  Adding_Numors_Diffpattern(numors, 4, {true, true, true, true}, serial_k8, std::nullopt, std::nullopt, &cal);
  Adding_Numors_Diffpattern({k3p}, 1, {true}, serial_k3p, 1000.0f, std::nullopt, &k3p_cal);
  // At least four threads are requested, even where the default is one, so that the second run
  // differs from the serial one.
  omp_set_num_threads(std::max(threads, 4));
  Adding_Numors_Diffpattern(numors, 4, {true, true, true, true}, parallel_k8, std::nullopt, std::nullopt, &cal);
  Adding_Numors_Diffpattern({k3p}, 1, {true}, parallel_k3p, 1000.0f, std::nullopt, &k3p_cal);
  omp_set_num_threads(threads);
  // Two empty patterns would compare equal, so the size is checked first.
  ASSERT_GT(serial_k8.npts, 1000);
  // The comparison is exact, without tolerance. Float addition depends on its order, so a parallel
  // loop must add the contributions to a point in a way that does not vary with the number of
  // threads.
  EXPECT_EQ(serial_k8.y, parallel_k8.y);
  EXPECT_EQ(serial_k8.sigma, parallel_k8.sigma);
  ASSERT_GT(serial_k3p.npts, 10);
  EXPECT_EQ(serial_k3p.y, parallel_k3p.y);
  EXPECT_EQ(serial_k3p.sigma, parallel_k3p.sigma);
}

}  // namespace
}  // namespace orvl
