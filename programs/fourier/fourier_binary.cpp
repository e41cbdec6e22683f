// fourier_binary.cpp
// The sections of the binary map file and its writer.
#include "programs/fourier/fourier_binary.hpp"

#include <fstream>

#include "library/atoms/structure_geometry.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/console_io.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/rewritten_file.hpp"
#include "programs/fourier/fourier_peaks.hpp"
#include "programs/fourier/fourier_run.hpp"
#include "programs/fourier/fourier_steps.hpp"

namespace fr {

void Write_Binary_Map_Sections(const Fourier_Job& job, std::ostream& out) {
  orvl::byte_stream::Field_Writer w(out);
  w.Text(job.title, 80);
  w.Text(Release, 5);
  orvl::Write_Bin_Cell(job.cell, out);
  orvl::Write_Bin_SpaceGroup(job.spg, out);
  orvl::Write_Binary_Atom_List(job.atoms, out);
  // Files.
  w.Text(job.input_file, 150);
  w.Text(job.bin_file, 150);
  w.Text(job.refl_file, 150);
  w.Text(job.atom_file, 150);
  const Reflection_Columns& c = job.col;
  for (int32_t v : {c.h, c.k, c.l, c.fo, c.fc, c.sf, c.ph, c.a, c.b}) w.Int(v);
  w.Int(job.list_state);
  w.Real(job.dist_min);
  w.Real(job.dist_max);
  w.Real(job.dist_third);
  // Variables.
  w.Real(job.f000);
  w.Real(job.scale);
  w.Int(job.synth_type);
  w.Real(job.smin);
  w.Real(job.smax);
  w.Real(job.sig_cut);
  w.Int(job.has_scan ? job.npeaks : 0);
  // Grid.
  w.Int(job.nx);
  w.Int(job.ny);
  w.Int(job.nz);
  w.Real(job.rho_min);
  w.Real(job.rho_max);
  w.Reals(job.x_range);
  w.Reals(job.y_range);
  w.Reals(job.z_range);
  w.Reals(job.step);
  // Statistics and the map.
  w.Real(job.rho_mean);
  w.Real(job.rho_sigma);
  w.Reals(std::span<const float>(job.rho.Values));
  if (job.has_scan && job.npeaks > 0) {
    orvl::Atom_Site_List_Type both;
    orvl::Expand_Atom_List_By_Distance(job.cell, job.atoms, job.npeaks, job.peaks, job.spg, both);
    orvl::Write_Binary_Atom_List(both, out);
  }
}

void Write_Binary_Map(Fourier_Job& job) {
  job.ierr = 0;
  orvl::Rewritten_File file(job.bin_file);
  // The message says why: the system's reason, or the refusal of the output helper.
  const auto why = [&file] { return " (" + file.Why() + ")"; };
  if (!file.Is_Open()) {
    Step_Fail(job, "Opening the Binary File: " + orvl::Trim_Text(job.bin_file) + why());
    return;
  }
  Write_Binary_Map_Sections(job, file.Stream());
  // A write that fails after the opening (a full disk) is an error as well.
  if (!file.Close()) {
    Step_Fail(job, "Writing the Binary File: " + orvl::Trim_Text(job.bin_file) + why());
  }
}

}  // namespace fr
