// variance_correction.cpp
// The variance correction of a pattern with weighting scheme 3: a table of corrections
// against a scattering variable (2theta, time of flight, 1/d or 2pi/d), read from the
// data file's ".wgt" file or from "corr_var.wgt", interpolated between the squares of its
// values at every point, with two diagnostic tables of the correction.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/setup/variance_correction.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {

namespace {

constexpr int Weight_Unit = 43;
constexpr std::size_t Header_Length = 120;
constexpr const char* Not_Used = " => WARNING: corrected variances are not used!";

void Line(const std::string& text) { Setup_List_Line(text); }

/// The correction table: abscissae and squared values of the counted lines.
struct Weight_Table_Type {
  std::vector<float> X, V;
  std::int32_t N = 0;
};

/// Reads at most `npts` table lines; a line that is not two numbers ends the table and counts.
Weight_Table_Type Read_Table(std::int32_t npts) {
  Weight_Table_Type t;
  std::string line;
  while (t.N < npts && orvl::Read_Record(Weight_Unit, line) == orvl::Iostat_OK) {
    float x = 0.0f, v = 0.0f;
    const bool ok = orvl::List_Read(line, x, v) == orvl::Iostat_OK;
    ++t.N;
    t.X.push_back(ok ? x : 0.0f);
    t.V.push_back(ok ? v * v : 0.0f);
    if (!ok) break;
  }
  return t;
}

/// The scattering value of point i in the table's variable; false when it has none.
struct Scattering_Value_Type {
  float A = 0.0f, K = 0.0f;  ///< h = x (1 - A) + K * (1/d of the point)
};

bool Scattering_Value(const Model_Type& model, const Patterns_Type& patterns, std::int32_t p, std::int32_t i, const Scattering_Value_Type& s, float& h) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const float x = patterns.TXV(i, p);
  h = x * (1.0f - s.A);
  if (s.K == 0.0f) return it.Uni == X_Unit::Two_Theta || it.Uni == X_Unit::Time_Of_Flight;
  if (it.Uni == X_Unit::Two_Theta) {
    const float zero = model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value;
    if (it.Lambda1 == 0.0f) return false;
    h += s.K * 2.0f * std::sin((x - zero) / 114.59156f) / it.Lambda1;
    return true;
  }
  if (it.Uni == X_Unit::Time_Of_Flight) {
    if (x == 0.0f) return false;
    h += s.K * model.GLOBAL_PARAMS(Global_Slot::Dtt1, p).Value / x;
    return true;
  }
  return false;
}

/// Linear interpolation in the segments 1 .. n-2 of the table, searched forward from `j`.
float Interpolate(const Weight_Table_Type& t, float h, std::size_t& j) {
  const std::size_t n = static_cast<std::size_t>(t.N);
  if (n < 3 || h < t.X[0] || h > t.X[n - 2]) return 0.0f;
  for (std::size_t s = j; s + 2 < n; ++s) {
    if (t.X[s] <= h && h <= t.X[s + 1]) {
      j = s;
      const float dx = t.X[s + 1] - t.X[s];
      return dx != 0.0f ? t.V[s] + (h - t.X[s]) * (t.V[s + 1] - t.V[s]) / dx : t.V[s];
    }
  }
  return 0.0f;
}

}  // namespace

void CORRECT_VARIANCES(const Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns,
                       const Messages_Type& messages, const Main_State_Type& main_state, std::int32_t p,
                       std::int32_t npts) {
  if (p < 1 || p > model.NPATTERNS) return;
  // The table of the corrected variances (test_var.xy), then that of the differences.
  const std::vector<std::string> tables = Output_Names(Run_File_Code::Variance_Tables, {model, main_state, messages, p});
  if (tables.size() != 2) return;
  npts = std::min(npts, limits.MaxPOINT);
  std::error_code ec;
  const std::string name = Weight_File_Name(model, p);
  const int ios = std::filesystem::is_regular_file(name, ec)
                      ? orvl::Open_Unit(Weight_Unit, name, orvl::Unit_Status::Old, orvl::Unit_Action::Read)
                      : orvl::Iostat_Open;
  // A file that is there but could not be read is no file to do without.
  if (ios == orvl::Iostat_System) Setup_Stop(messages, " => " + orvl::Fortran_Io_Message());
  if (ios != orvl::Iostat_OK) {
    Line(" => WARNING: File corr_var.wgt, for correcting variances, not found!");
    Line(Not_Used);
    return;
  }
  std::string header, control;
  std::int32_t code = 0;
  float fact = 0.0f;
  if (orvl::Read_Record(Weight_Unit, header) != orvl::Iostat_OK || orvl::Read_Record(Weight_Unit, control) != orvl::Iostat_OK ||
      orvl::List_Read(control, code, fact) != orvl::Iostat_OK) {
    orvl::Close_Unit(Weight_Unit);
    Line(" => WARNING: error reading file => " + name);
    Line(Not_Used);
    return;
  }
  if (header.size() > Header_Length) header.resize(Header_Length);
  Line(" => File for modifying variances => " + name);
  Line(" => Variances are modified according to Var= Var(statistics) - fact * corr ");
  Line("    Where corr is interpolated between the SQUARES of the given values ");
  Line(" => Header: " + orvl::Trim_Text(header));
  Line(orvl::Fortran_Write("(a,g14.6)", "    Multiplier factor: ", fact));
  const char* const variables[] = {"    Scattering variable: 2Theta ", "    Scattering variable: T.O.F. ",
                                   "    Scattering variable: s=1/d ", "    Scattering variable: Q= 2pi/d "};
  if (code >= 0 && code <= 3) Line(variables[code]);
  const Weight_Table_Type table = Read_Table(npts);
  orvl::Close_Unit(Weight_Unit);
  if (table.N < 6) {
    Line(" => WARNING: too small number of points in file => " + name);
    Line(Not_Used);
    return;
  }
  Scattering_Value_Type s;
  if (code == 2) s = {1.0f, 1.0f};
  if (code == 3) s = {1.0f, 6.2831855f};
  std::vector<float> corr(static_cast<std::size_t>(std::max(npts, 0)), 0.0f);
  std::size_t segment = 0;
  for (std::int32_t i = 1; i <= npts; ++i) {
    float h = 0.0f;
    if (Scattering_Value(model, patterns, p, i, s, h)) corr[static_cast<std::size_t>(i - 1)] = Interpolate(table, h, segment);
  }
  constexpr int Var_Unit = 44, Var2_Unit = 45;
  // The two tables of the correction are results of the run as any other: one that cannot be
  // made stops it, naming the file and the reason.
  for (const auto& [unit, name] : {std::pair{Var_Unit, tables[0]}, {Var2_Unit, tables[1]}})
    if (orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK)
      Fatal_Stop(messages, std::string(" => Error opening file: ") + name + Unit_Failure_Reason_Text());
  for (std::int32_t i = 1; i <= npts; ++i) {
    const float c = corr[static_cast<std::size_t>(i - 1)];
    const float fc = fact * c;
    if (c > 0.0f)
      orvl::Unit_Write(Var2_Unit, "(3(1x,g14.7))", patterns.VAR(i, p) - fc, patterns.TXV(i, p),
                       fc != 0.0f ? patterns.VAR(i, p) / fc : 0.0f);
  }
  for (std::int32_t i = 1; i <= npts; ++i) {
    const float c = corr[static_cast<std::size_t>(i - 1)];
    const float v = patterns.VAR(i, p) / (1.0f + std::fabs(c) / 3.0e7f);
    orvl::Unit_Write(Var_Unit, "(4(1x,g14.7))", patterns.TXV(i, p), patterns.VAR(i, p), c, v);
    patterns.VAR(i, p) = v;
  }
  Close_Output_Unit(messages, Var_Unit);
  Close_Output_Unit(messages, Var2_Unit);
}

}  // namespace ks
