// fourier_peaks.cpp
// The peaks table of a Fourier map, shared by the listing, the binary map file and the
// windowed front.
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/fourier/fourier_peaks.hpp"

namespace fr {

void Write_Peaks_List(const Fourier_Job& job, int32_t unit) {
  (void)orvl::Unit_Write(unit, "(7X,A,I5)", "Number of Peaks = ", job.npeaks);
  (void)orvl::Write_Record(unit, " ");
  (void)orvl::Write_Record(unit, "       Peak    x/a       y/b       z/c      Occ      Density");
  (void)orvl::Write_Record(unit, " ");
  for (int32_t p = 0; p < job.npeaks; ++p)
    (void)orvl::Unit_Write(unit, "(A11,5F10.4)", "Pk_" + std::to_string(p + 1), job.peaks(0, p), job.peaks(1, p),
                           job.peaks(2, p), job.peaks(3, p), job.peaks(4, p));
}

}  // namespace fr
