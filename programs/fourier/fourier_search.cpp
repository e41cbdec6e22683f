// fourier_search.cpp
// The peak search of a Fourier map: the library's search on the absolute values (so
// that the holes of a difference map are found too), the site occupancy factor of each
// peak and the peaks file.
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/unit_write_failure.hpp"
#include "programs/fourier/fourier_peaks.hpp"
#include "programs/fourier/fourier_run.hpp"
#include "programs/fourier/fourier_steps.hpp"

namespace fr {

void Search_Map_Peaks(Fourier_Job& job) {
  job.ierr = 0;
  job.peaks = orvl::Real_Matrix_Type();
  job.npeaks = 0;
  // A count below 1 asks for no peak: refused like a count of 0.
  if (job.npeaks_wanted <= 0) {
    Step_Fail(job, job.npeaks_wanted == 0 ? "Number of peaks to found is zero" : "Number of peaks to found is negative");
    return;
  }
  // Peaks are local maxima of the map, at most one a grid point: a larger count asks for a
  // table that no map can fill.
  if (static_cast<std::size_t>(job.npeaks_wanted) > job.rho.Size()) {
    Step_Fail(job, "Scan asks for " + std::to_string(job.npeaks_wanted) + " peaks, more than the " +
                       std::to_string(job.rho.Size()) + " points of the map" + Where(job.input_file, job.scan_line));
    return;
  }
  job.peaks = orvl::Real_Matrix_Type(5, job.npeaks_wanted);
  int32_t n = job.npeaks_wanted;
  orvl::SEARCH_PEAKS(job.rho, job.spg, job.cell, n, job.peaks, true);
  if (orvl::Maps_Error()) {
    Step_Fail(job, orvl::Trim_Text(orvl::Maps_Error_Text()));
    return;
  }
  job.npeaks = n;
  for (int32_t p = 0; p < n; ++p) {
    job.peaks(4, p) = job.peaks(3, p);
    job.peaks(3, p) = orvl::Site_Occ_Factor({job.peaks(0, p), job.peaks(1, p), job.peaks(2, p)}, job.spg);
  }
  const int32_t unit = orvl::Find_Free_Unit_Number();
  if (unit < 0 ||
      orvl::Open_Unit(unit, job.peaks_file, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    Step_Fail(job, "Opening the Peaks Information File: " + orvl::Trim_Text(job.peaks_file) + " (" +
                       (unit < 0 ? std::string("no free unit") : orvl::Fortran_Io_Message()) + ")");
    return;
  }
  Write_Peaks_List(job, unit);
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK) {
    Step_Fail(job, "Writing the Peaks Information File: " + orvl::Trim_Text(job.peaks_file) + " (" +
                       orvl::Unit_Write_Failure_Reason() + ")");
  }
}

}  // namespace fr
