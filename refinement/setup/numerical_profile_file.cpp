// numerical_profile_file.cpp
// The numerical-profile file of peak shape 8: a title, the counts of points and profiles
// with the abscissa of each profile, then per point its reduced abscissa and two values
// of each profile; records may run over several lines.
#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/setup/numerical_profile_file.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

// A numerical peak profile is loaded from its file into the table kept in the profile work data.
// READ_NUMERICAL_PROFILE opens the file, checks the counts before it sizes or indexes anything
// with them, and then fills the table point by point. Each read passes through Must_Read, and the
// abscissae and point values also through Must_Be_Finite; both end the run with the file name and
// line number. The flag NUMERICAL_PROFILE_READ is set last and makes later calls return at once.
constexpr int Profile_Unit = 24;

// The unit is closed before the run ends, so a caller must take whatever it needs from the unit
// beforehand.
[[noreturn]] void Stop(Messages_Type& messages, const std::string& text) {
  Setup_List_Line(text);
  orvl::Close_Unit(Profile_Unit);
  Setup_Stop(messages, text);
}

// The file name and line number are fetched while the text is built, before Stop closes the unit.
[[noreturn]] void Stop_At_Line(Messages_Type& messages, const std::string& what) {
  Stop(messages, " => Numerical-profile file " + orvl::Unit_File_Name(Profile_Unit) + ", line " +
       std::to_string(orvl::Unit_Record_Number(Profile_Unit)) + ": " + what);
}

// Tells a file that is too short from a record that cannot be read; what names the item that was
// expected.
void Must_Read(Messages_Type& messages, int status, const std::string& what) {
  if (status == orvl::Iostat_End) Stop_At_Line(messages, "the file ends before " + what);
  if (status != orvl::Iostat_OK) Stop_At_Line(messages, "cannot read " + what);
}

void Must_Be_Finite(Messages_Type& messages, const std::vector<float>& v, const std::string& what) {
  for (float x : v)
    if (!std::isfinite(x)) Stop_At_Line(messages, what + " are not finite numbers");
}

}  // namespace

void READ_NUMERICAL_PROFILE(Model_Type& model, Profile_Work_Type& profile_work, Messages_Type& messages,
                            Read_State_Type& read_state, Main_State_Type& main_state) {
  if (profile_work.NUMERICAL_PROFILE_READ) return;
  OPEN_FILE_BY_CODE(model, read_state, main_state, Run_File_Code::Numerical_Profile, 1, 0);
  if (read_state.PCR_Error) Stop(messages, orvl::Trim_Text(read_state.PCR_Error_Text));
  std::string line;
  Must_Read(messages, orvl::Read_Record(Profile_Unit, line), "its title line");
  Must_Read(messages, orvl::Read_Record(Profile_Unit, line), "the numbers of points and profiles");
  std::int32_t n = 0, m = 0;
  Must_Read(messages, orvl::List_Read(line, n, m), "the numbers of points and profiles");
  // These limits protect the table, which has room for NPR points and INPR profiles.
  if (n > NPR) Stop(messages, " => Too many points in numerical profile!");
  if (n < 1) Stop_At_Line(messages, "the number of points must be at least 1");
  if (m < 1 || m > INPR) Stop_At_Line(messages, "the number of profiles must lie between 1 and " + std::to_string(INPR));
  // The count line goes on with one abscissa per profile, over further lines if need be.
  std::int32_t n2 = 0, m2 = 0;
  std::vector<float> abscissae(static_cast<std::size_t>(m));
  // Reading starts again at the beginning of the line, so n2 and m2 take up the two counts a
  // second time and the abscissae follow. For "200 3 0.1 0.2 0.3" they receive 200 and 3, and the
  // vector the other three numbers.
  std::vector<orvl::Fortran_Target> t = orvl::Fortran_Targets(n2, m2, abscissae);
  const orvl::Record_Source more = [](std::string& next) {
    return orvl::Read_Record(Profile_Unit, next) == orvl::Iostat_OK;
  };
  Must_Read(messages, orvl::List_Read_Targets(line, t, more), "the abscissae of the profiles");
  Must_Be_Finite(messages, abscissae, "the abscissae of the profiles");
  Numerical_Profile_Type& table = profile_work.NUMERICAL_PROFILE;
  // Clears the whole table first, so entries beyond n and m hold their defaults.
  table = Numerical_Profile_Type{};
  table.N_Grid = n;
  table.N_Profiles = m;
  for (std::int32_t h = 0; h < m; ++h) table.Abscissae[static_cast<std::size_t>(h)] = abscissae[static_cast<std::size_t>(h)];
  // One point has its reduced abscissa and two values per profile. With m = 3 that is 7 numbers:
  // element 0 is the abscissa, 1 and 2 belong to the first profile, 5 and 6 to the third.
  std::vector<float> record(static_cast<std::size_t>(1 + 2 * m));
  for (std::int32_t k = 0; k < n; ++k) {
    const std::string what = "the values of point " + std::to_string(k + 1);
    Must_Read(messages, orvl::Unit_List_Read(Profile_Unit, record), what);
    Must_Be_Finite(messages, record, "the values of point " + std::to_string(k + 1));
    const auto kk = static_cast<std::size_t>(k);
    table.Grid[kk] = record[0];
    for (std::int32_t h = 0; h < m; ++h) {
      const auto hh = static_cast<std::size_t>(h);
      table.Values[hh][kk] = record[1 + 2 * hh];
      table.Values_2[hh][kk] = record[2 + 2 * hh];
    }
  }
  orvl::Close_Unit(Profile_Unit);
  // Set only after the last point is stored, since each failure above leaves through Stop.
  profile_work.NUMERICAL_PROFILE_READ = true;
}

}  // namespace ks
