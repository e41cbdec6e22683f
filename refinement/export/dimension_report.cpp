// dimension_report.cpp
#include "refinement/export/dimension_report.hpp"

#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {
namespace {

// Builds the text report of the program's array sizes, first the limits of the current run and
// then those fixed at compile time, and writes it to a unit. Both groups are tables of label,
// value and description that go through one format, so adding a limit takes one table row.
// Dimension_Report_Lines only makes the lines, and WRITE_DIMENSIONS puts them out one record each.
struct Limit_Line {
  const char* label;
  std::int32_t value;
  const char* description;
};

}  // namespace

std::vector<std::string> Dimension_Report_Lines(Limits_Type& limits) {
  // These values are read from the limits at the moment of the call, so the report shows the state
  // at that time and should be made after the limits have been set.
  const Limit_Line run_limits[] = {
      {"    MaxPOINT= ", limits.MaxPOINT, " Max.num. of points(+int. Inten.)/diffraction pattern       "},
      {"    MaxREFLT= ", limits.MaxREFLX, " Max.num. of reflections/diffraction pattern               "},
      {"    MaxPARAM= ", limits.MaxPARAM, " Max.num. of refinable parameters                          "},
      {"    MaxOVERL= ", limits.MaxOVERL, " Max.num. of overlapping reflections                       "},
  };
  // Every label in both tables is 14 characters wide, which puts all numbers in columns 15 to 22.
  // A new label has to be padded to the same width.
  const Limit_Line fixed_limits[] = {
      {"    NPATT   = ", NPATT, " Max.num. of powder diffraction patterns                    "},
      {"    NATS    = ", NATS, " Max.num. of atoms (all kind) in asymmetric unit            "},
      {"    MPAR    = ", MPAR, " Max.num. of non atomic parameters/phase                    "},
      {"    IEXCL   = ", IEXCL, " Max.num. of excluded regions                               "},
      {"    IBACP   = ", IBACP, " Max.num. of background points for interpolation            "},
      {"    NPHT    = ", NPHT, " Max.num. of phases                                         "},
      {"    NMAGM   = ", NMAGM, " Max.num. of rotation-matrices sets for magnetic structure  "},
      {"    NBASIS  = ", NBASIS, " Max.num. of basis functions associated to a single atom    "},
      {"    NIREPS  = ", NIREPS, " Max.num. of irreducible representations to be combined     "},
      {"    N_EQ    = ", N_EQ, " Max.num. of user-supplied symmetry operators/propagation vectors"},
      {"    NGL     = ", NGL, " Max.num. of global parameters/diffraction pattern          "},
      {"    N_LINC  = ", N_LINC, " Max.num. of global linear restraints                        "},
      {"    NAT_P   = ", NAT_P, " Max.num. of atomic parameters per atom                     "},
      {"    NCONST  = ", NCONST, " Max.num. of slack constraints per phase                    "},
      {"    N_SPE   = ", N_SPE, " Max.num. of different chemical species                     "},
      {"    N_FORM  = ", N_FORM, " Max.num. of scattering factor values in a table            "},
      {"    NPR     = ", NPR, " Max.num. of points defining a numerical profile            "},
      {"    INPR    = ", INPR, " Max.num. of different numerical peak shapes                "},
      {"    NPRC    = ", NPRC, " Max.num. of terms in the table for correcting intensities  "},
      {"    NSOL    = ", NSOL, " Max.num. of solutions to be stored in Montecarlo searchs   "},
  };
  const char* const wide_rule = " ------------------------------------------------------------------";
  const char* const narrow_rule = " ----------------------------------------------------------";
  // I8 sets the number right-justified in 8 columns, so 25 appears after six blanks.
  const auto limit = [](const Limit_Line& l) { return orvl::Fortran_Write("(A,I8,A)", l.label, l.value, l.description); };
  // The vector is in print order and its empty strings become the blank lines of the report, so
  // each push below has to stay in sequence.
  std::vector<std::string> lines{"", wide_rule,
                                 orvl::Fortran_Write("(A,I2)", " => Number of bytes for floating point variables:", 4),
                                 " => Dimensions of dynamic allocated arrays in this run of Kestrane:", wide_rule, ""};
  lines.push_back(orvl::Fortran_Write(
      "(A,I9,A)", " => Total approximate array memory (dynamic + static): ", limits.ALLOCATED_BYTES, " bytes"));
  lines.emplace_back();
  for (const Limit_Line& l : run_limits) lines.push_back(limit(l));
  lines.emplace_back();
  lines.emplace_back(narrow_rule);
  lines.push_back(orvl::Fortran_Write("(A,I2)", " => Number of bytes for floating point arrays:", 4));
  lines.emplace_back(" => Dimensions of fixed arrays in this release of Kestrane:");
  lines.emplace_back(narrow_rule);
  lines.emplace_back();
  for (const Limit_Line& l : fixed_limits) lines.push_back(limit(l));
  return lines;
}

void WRITE_DIMENSIONS(Limits_Type& limits, std::int32_t unit) {
  // The unit must already be connected by the caller, since it is neither opened nor closed here.
  for (const std::string& line : Dimension_Report_Lines(limits)) orvl::Write_Record(unit, line);
}

}  // namespace ks
