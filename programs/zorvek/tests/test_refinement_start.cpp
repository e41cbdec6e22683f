// Tests of the starting values of the profile fit taken from a control file: every number
// of the example's control file damaged in turn.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/zorvek/profiles/refinement_start.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

// Every number of the example's control file, damaged ("0.5x", "0.9.5", "abc"), is refused
// naming the file and the line, or is a number the fit does not take: a wavelength or a
// width that does not read never leaves the fit with the other values alone.
TEST(Refinement_Start, EveryNumberOfTheExampleIsReadWholeOrTheFileIsRefusedAtItsLine) {
  zv_test::Scratch scratch("refinement_start");
  std::ifstream in(std::string(ZV_EXAMPLES_DIR) + "/zorvek/pbso4_excluded.pcr");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string file = (scratch.path() / "pbso4.pcr").string();
  EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                file, text, "^(PbSO4|P n m a)", 0,
                [&](const std::string& t) {
                  std::ofstream(file, std::ios::binary) << t;
                  zv::Refinement_Start_Type s;
                  damaged_numbers_test::Reading_Type r;
                  r.Refused = !zv::Read_Refinement_Start(file, s, r.Message);
                  std::ostringstream out;
                  out << s.has_wave << ' ' << s.lambda1 << ' ' << s.lambda2 << ' ' << s.ratio << ' ' << s.has_widths
                      << ' ' << s.u << ' ' << s.v << ' ' << s.w << ' ' << s.has_eta << ' ' << s.eta0 << ' '
                      << s.eta_slope;
                  r.Result = out.str();
                  return r;
                }),
            10);
}

}  // namespace
