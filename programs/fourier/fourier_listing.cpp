// fourier_listing.cpp
// The report sections of the Fourier listing: files, cell, space group, the FFT block
// with the map statistics, atoms, peaks, the atoms of the unit cell, the structure
// factors read and the distances between atoms and peaks.
#include <filesystem>
#include <string>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/fourier/fourier_peaks.hpp"
#include "programs/fourier/fourier_run.hpp"
#include "programs/fourier/fourier_steps.hpp"

namespace fr {
namespace {

// The write status is dropped, so a failed record does not stop the report; the run looks at its
// listing once more when Close_Job_Files closes the unit.
void Line(int32_t unit, const std::string& text) { (void)orvl::Write_Record(unit, text); }

/// The title of the section headers and the closing box.
std::string Title_Box(const std::string& title) {
  // A title of up to 72 characters is kept whole; one of 90 becomes its first 72 and "... ", 76 in
  // all. Either is then padded to 80, of which the closing box of Write_End_Of_Run shows the first
  // 63.
  std::string t = orvl::Trim_Text(title);
  if (t.size() > 72) t = t.substr(0, 72) + "... ";
  return orvl::Pad_Text(t.substr(0, std::min<std::size_t>(t.size(), 76)), 80);
}

// Reads job.title_box, which Write_Fourier_Listing must have set before the first section.
void Header(const Fourier_Job& job, int32_t unit, const std::string& name) {
  Line(unit, " !----");
  Line(unit, std::string(" !----  FOURIER  PROGRAM ") + Version_Text);
  Line(unit, " !----     " + name);
  Line(unit, " !----  " + orvl::Trim_Text(job.title_box));
  Line(unit, " !----");
  Line(unit, " ");
}

// A blank name is answered before the file system is asked.
bool Exists(const std::string& name) { return !orvl::Trim_Text(name).empty() && std::filesystem::exists(name); }

// Inputs and the listing are named only when they are found on disk, since refl_file holds a
// derived name even when no such file was given. The binary map and the peaks go by their request
// flags instead: the binary map is written in the step after the listing and may not exist yet.
void Files(const Fourier_Job& job, int32_t unit) {
  const auto file = [&](const char* label, const std::string& name) {
    Line(unit, std::string(7, ' ') + label + orvl::Trim_Text(name));
  };
  if (Exists(job.input_file)) file("  Input Data:  ", job.input_file);
  if (Exists(job.output_file)) file(" Output Data:  ", job.output_file);
  if (Exists(job.refl_file)) file(" HKL- F Data:  ", job.refl_file);
  if (Exists(job.atom_file)) file("   Atom Data:  ", job.atom_file);
  if (job.write_bin) file(" Binary Data:  ", job.bin_file);
  if (job.has_scan) file("  Peaks Data:  ", job.peaks_file);
  Line(unit, " ");
}

// The texts are all 15 characters wide. The default branch serves Fourier_AB and would also take
// any value outside the enumeration.
const char* Synthesis_Name(int32_t kind) {
  switch (kind) {
    case Fourier_Fo: return "Fourier Fo     ";
    case Fourier_Fc: return "Fourier Fc     ";
    case Difference: return "Differ. (Fo-Fc)";
    case Patterson_Fo: return "Patterson (Fo) ";
    case Patterson_Fc: return "Patterson (Fc) ";
    default: return "Fourier (A,B)  ";
  }
}

void Fft_Block(const Fourier_Job& job, int32_t unit) {
  // The grid step is the reciprocal of the number of points, 64 points printing as 0.016; a
  // dimension of 0 gives 0 rather than a division by zero.
  const auto inv = [](int32_t n) { return n > 0 ? 1.0f / static_cast<float>(n) : 0.0f; };
  Line(unit, std::string(7, ' ') + "Type: " + Synthesis_Name(job.synth_type));
  Line(unit, " ");
  (void)orvl::Unit_Write(unit, "(7X,A,I4,T40,A,F6.3)", "Grid Dimensions:    Nx = ", job.nx, "Dx = ", inv(job.nx));
  (void)orvl::Unit_Write(unit, "(T28,A,I4,T40,A,F6.3)", "Ny = ", job.ny, "Dy = ", inv(job.ny));
  (void)orvl::Unit_Write(unit, "(T28,A,I4,T40,A,F6.3)", "Nz = ", job.nz, "Dz = ", inv(job.nz));
  Line(unit, " ");
  (void)orvl::Unit_Write(unit, "(7X,A,I8,A)", "Reflections used: ", job.nref_used,
                         " of " + std::to_string(job.refl.size()) + " read");
  // What the map leaves out of the reflections read, and the columns they were read from,
  // so that a file misread in another layout shows here.
  const auto number = [](const char* format, float x) { return orvl::Strip_Text(orvl::Fortran_Write(format, x)); };
  // The two "Not used" lines appear only when their count is above 0. A reflection counted here
  // lies beyond the limits, whereas nref_weak counts those within them that fall under the sigma
  // cut.
  if (job.nref_outside > 0)
    (void)orvl::Unit_Write(unit, "(7X,A,I8,A)", "Not used:         ", job.nref_outside,
                           " beyond the sin(theta)/lambda limits " + number("(f8.5)", job.smin) + " to " +
                               number("(f8.5)", job.smax));
  if (job.nref_weak > 0)
    (void)orvl::Unit_Write(unit, "(7X,A,I8,A)", "Not used:         ", job.nref_weak,
                           " of Fobs below " + number("(f8.3)", job.sig_cut) + " x Sigma");
  // With use_mem the run calls Read_Mem_Map in place of Calc_Fourier_Map, so the map does not come
  // from the reflection columns and they are not printed.
  if (!job.use_mem)
    Line(unit, std::string(7, ' ') + "Reflection columns: " + Layout_Text(job.col) +
                   (job.col == Default_Reflection_Columns ? " (the default layout)" : ""));
  Line(unit, " ");
  (void)orvl::Unit_Write(unit, "(T28,A,I4,5X,A,I4,5X)", "H max = ", job.hmax, "H min = ", job.hmin);
  (void)orvl::Unit_Write(unit, "(T28,A,I4,5X,A,I4,5X)", "K max = ", job.kmax, "K min = ", job.kmin);
  (void)orvl::Unit_Write(unit, "(T28,A,I4,5X,A,I4,5X)", "L max = ", job.lmax, "L min = ", job.lmin);
  Line(unit, " ");
  (void)orvl::Unit_Write(unit, "(7X,A,F10.3,T38,A,F10.3)", "F000 = ", job.f000, "Scale = ", job.scale);
  Line(unit, " ");
  (void)orvl::Unit_Write(unit, "(7X,A,F12.3,T38,A,F12.3)", "Density Max: ", job.rho_max, "Density Min: ", job.rho_min);
  (void)orvl::Unit_Write(unit, "(7X,A,F12.3,T38,A,F12.3)", "Average Den: ", job.rho_mean, "  Sigma Den: ",
                         job.rho_sigma);
  Line(unit, " ");
}

// Goes through the whole of job.refl without testing the limits or the sigma cut, so reflections
// left out of the map are listed as well.
void Reflection_Table(const Fourier_Job& job, int32_t unit) {
  Line(unit, "");
  Line(unit, "  LIST OF HKL AND STRUCTURE FACTORS READ FROM " + orvl::Trim_Text(job.refl_file));
  Line(unit, "  " + std::string(69, '=') + " ");
  Line(unit, "");
  Line(unit, "        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda");
  for (const Fourier_Reflection& r : job.refl)
    (void)orvl::Unit_Write(unit, "(5X,3I4,3X,2F14.5,F14.3,F16.5)", r.h, r.k, r.l, r.fobs, r.fcal, r.phase, r.stl);
  Line(unit, "");
  Line(unit, "");
  Line(unit, "");
}

// Atoms and peaks are first merged into one list, which is printed and then handed to the distance
// calculation, so both parts of the section speak of the same sites. The block runs even when
// there are no peaks.
void Distance_Block(const Fourier_Job& job, int32_t unit) {
  Line(unit, " ");
  orvl::Atom_Site_List_Type both;
  orvl::Expand_Atom_List_By_Distance(job.cell, job.atoms, job.npeaks, job.peaks, job.spg, both);
  Line(unit, "   In the following list <Chem> corresponds to the number of the peak that ");
  Line(unit, "   is close to a given atom, or to ** when no atom is close to the found peak");
  orvl::Write_Atom_List(both, 0, unit);
  Line(unit, " ");
  orvl::Calc_Distances_And_Angles(job.dist_max, job.dist_third, job.cell, job.spg, both, unit);
  // The error state is that of the calculation just made, so it must be read before another
  // geometry call. It ends in a warning on the listing only: job.ierr is left alone and the run
  // can still finish OK.
  if (orvl::Structure_Geometry_Error()) {
    Line(unit, "");
    Line(unit, orvl::Pad_Text(orvl::Structure_Geometry_Error_Text(), 150));
    Line(unit, " WARNING: Further distance calculations suppressed! ");
  }
  Line(unit, " ");
}

}  // namespace

namespace {

/// What of the map the listing cannot write: a density (f12.3) or a peak value (f10.4)
/// beyond its field; empty when everything fits.
std::string Map_Values_Fault(const Fourier_Job& job) {
  // An f12.3 field has room for eight digits before the point, or seven and a minus sign, so a
  // density of 123456789 would be refused.
  const std::pair<const char*, float> densities[] = {{"maximum density", job.rho_max}, {"minimum density", job.rho_min},
                                                     {"mean density", job.rho_mean}, {"density sigma", job.rho_sigma}};
  for (const auto& [what, value] : densities)
    if (std::string overflow = orvl::Field_Overflow_Text(what, value, {12, 3}); !overflow.empty()) return overflow;
  // Rows 0 to 2 of a peak are its coordinates, row 3 the occupancy and row 4 the density, the
  // order Write_Peaks_List prints them in. All five share f10.4, which holds five digits before
  // the point, or four after a minus sign. With no peaks the loop does nothing.
  for (int32_t p = 0; p < job.npeaks; ++p)
    for (int32_t c = 0; c < 5; ++c)
      if (std::string overflow = orvl::Field_Overflow_Text(c < 3 ? "peak coordinate" : c == 3 ? "peak occupancy" : "peak density",
                                                           job.peaks(c, p), {10, 4});
          !overflow.empty())
        return overflow;
  return {};
}

}  // namespace

// The values are checked before the first section is written, so a refused map leaves the reason
// on the listing and no half-filled report. Step_Fail then keeps Run_Fourier from going on to the
// binary map.
void Write_Fourier_Listing(Fourier_Job& job, int32_t unit) {
  if (const std::string fault = Map_Values_Fault(job); !fault.empty()) {
    Step_Fail(job, "The map of the reflections of " + orvl::Trim_Text(job.refl_file) + " cannot be listed: " + fault);
    return;
  }
  // Kept in the job and not in a local because Header reads it for each section and
  // Write_End_Of_Run prints it after this function has returned.
  job.title_box = Title_Box(job.title);
  Header(job, unit, "Files Information");
  Files(job, unit);
  Header(job, unit, "Cell parameters Information");
  orvl::Write_Cell_Info(job.cell, unit);
  Header(job, unit, "Space Group Information");
  orvl::Write_SpaceGroup_Info(job.spg, unit);
  Header(job, unit, "FFT Information");
  Fft_Block(job, unit);
  if (job.atoms.Atom_Count > 0) {
    Header(job, unit, "Atoms Information");
    orvl::Write_Atom_List(job.atoms, 0, unit);
    Line(unit, " ");
  }
  if (job.npeaks > 0) {
    Header(job, unit, "Scan Peaks Information");
    Write_Peaks_List(job, unit);
    Line(unit, " ");
  }
  // list_state is used as two bits: 1 asks for the atoms, 2 for the distances, and 3 passes both
  // this test and the one at the end.
  if ((job.list_state & 1) && job.atoms.Atom_Count > 0) {
    Header(job, unit, "Atoms List in the Unit Cell");
    orvl::Atom_Site_List_Type cell_atoms;
    // The expanded atoms go to a list of their own, as job.atoms is still needed for the distances
    // below and for the structure file written after the steps.
    orvl::Expand_Atom_List_To_Cell(job.spg, job.atoms, cell_atoms, true);
    orvl::Write_Atom_List(cell_atoms, 0, unit);
    Line(unit, " ");
  }
  if (job.list_sf) {
    Header(job, unit, "Structure factors list in the reflections file");
    Reflection_Table(job, unit);
  }
  // Unlike the atom list, this section depends on the request alone and not on the number of
  // atoms.
  if (job.list_state & 2) {
    Header(job, unit, "List of Distance/Angles (Atoms - Peaks)");
    Distance_Block(job, unit);
  }
}

}  // namespace fr
