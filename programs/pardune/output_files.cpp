// output_files.cpp
// The two files of a calculation: the calculated pattern, in the x-y layout that the
// plotting program opens by its extension (a "!" title line and a "!" line with the range,
// then 2theta and intensity plus background on each line), and the listing Base + ".powder".

#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/pardune/pardune.hpp"
#include "kit/program_messages.hpp"

namespace pd {

namespace {

// These lines go unchanged to the head of each listing, one record per string; the leading blanks
// are what centre them.
const std::vector<std::string> Banner = {
    "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------",
    "                     ---- Version 0.1 April-2009----",
    "    ***********************************************************************",
    "    * Calculates powder diffraction patterns from a *.QKD or a *.CIF file *",
    "    ***********************************************************************",
    "                            (Tamsen- April 2009 )"};

/// Says that `name` cannot be written and why (`reason`, which the one output rule gives
/// naming the file).
void Cannot_Write(const std::string& name, const std::string& reason) {
  kit::Error_Message("The file " + name + " cannot be written: " + reason);
}

}  // namespace

// The error box has already been shown when this returns false, so a caller only has to pass the
// failure on or set its status.
bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
  std::string error;
  if (orvl::Replace_File(path, lines, error)) return true;
  Cannot_Write(path, error);
  return false;
}

// Needs a finished calculation in `p.Calc`. The background is added only to the printed values and
// the stored intensities stay without it, so writing the same pattern twice does not add it twice.
bool Write_Pattern_File(Pardune_Type& p) {
  const orvl::Diffraction_Pattern_Type& pat = p.Calc.Calc_Pattern;
  std::vector<std::string> lines;
  // The two extra places are for the "!" lines ahead of the points.
  lines.reserve(static_cast<std::size_t>(pat.npts) + 2);
  lines.push_back("!" + orvl::Trim_Text(pat.title));
  // The range line ends at the last point really on the grid, which can lie below Thmax: from 1 to
  // 2 in steps of 0.3 there are int(3.33 + 1.02) = 4 points, ending at 1.9. An empty pattern has
  // no last point to index, so `xmax` stands in.
  const float last = pat.npts > 0 ? pat.x[static_cast<std::size_t>(pat.npts - 1)] : pat.xmax;
  lines.push_back("!" + orvl::Fortran_Write("(3f10.4)", pat.xmin, pat.step, last));
  for (int32_t i = 0; i < pat.npts; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    lines.push_back(orvl::Fortran_Write("(f10.4,f16.4)", pat.x[k], pat.y[k] + p.Background));
  }
  // `Work_Dir` is not joined to the name here, so a relative name is resolved against the current
  // folder.
  return Write_Text_File(orvl::Trim_Text(p.Pattern_File), lines);
}

// The listing goes through a numbered unit rather than `Write_Text_File` because the library's
// cell, symmetry, atom and reflection writers print to a unit, and sharing it keeps their blocks
// in order with the lines written here.
bool Write_Listing(Pardune_Type& p) {
  const std::string name = Listing_Name(p);
  const int u = orvl::Find_Free_Unit_Number();
  if (u < 0) {
    Cannot_Write(name, "no file unit is free");
    return false;
  }
  // Replace discards an earlier listing of the same name. After a failed open there is no unit to
  // close, so the function just reports and returns.
  if (orvl::Open_Unit(u, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    Cannot_Write(name, orvl::Fortran_Io_Message());
    return false;
  }
  const Calculation_Type& c = p.Calc;
  const Pattern_Conditions_Type& k = p.Conditions;
  const auto line = [u](const std::string& text) { (void)orvl::Write_Record(u, text); };
  line("");
  line("");
  for (const std::string& b : Banner) line(b);
  line("");
  orvl::Write_Cell_Info(p.Cell, u);
  orvl::Write_SpaceGroup_Info(p.SpG, u);
  // The cell printed above is the one from the input; this block adds the enlarged cell, and gives
  // the displacement box both in angstroms and as fractions of the original cell.
  if (p.Supercell_On) {
    line("");
    line(" -- SUPERCELL Calculations, atoms randomly generated around ideal positions");
    line(" -- The Effective Space Group after atom ramdomization is 'P 1' ");
    line(" -- Box side for atom generation in angstroms: " + orvl::Fortran_Write("(f8.4)", p.Random_Distortion));
    line("    Morsavel : " + orvl::Fortran_Write("(i3,a,i3,a,i3)", p.Supercell[0], " x ", p.Supercell[1], " x ",
                                                  p.Supercell[2]));
    line("    Fractional (Subcell) Box Values for atom generation: " +
         orvl::Fortran_Write("(3f9.5)", c.Bx, c.By, c.Bz));
    orvl::Write_Cell_Info(c.Super_Cell, u);
    line("");
    line("    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... ");
  }
  // These are the atoms the calculation used, not the input list in `p.Atoms`.
  orvl::Write_Atom_List(c.Calc_Atoms, 0, u);
  line(" ");
  line(" ");
  line("");
  line(k.Job == Job_Kind::Neutrons ? " => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"
                  : " => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN ");
  line(" => Resolution parameters UVWX: " + orvl::Fortran_Write("(4f10.5)", k.U, k.V, k.W, k.X));
  line(" => Lambda: " + orvl::Fortran_Write("(f10.5)", k.Lambda));
  line(" => Background level: " + orvl::Fortran_Write("(f10.5)", p.Background) + " counts");
  line(" => Lorentzian and Gaussian sizes: " + orvl::Fortran_Write("(2f10.2)", k.Ls, k.Gs));
  line(" => 2Theta range and step: " + orvl::Fortran_Write("(3f10.5)", k.Thmin, k.Step, k.Thmax));
  // The limit reaches 10 degrees past Thmax: for 140 degrees and 1.56 angstroms it is sin(75
  // degrees) / 1.56 = 0.61918.
  line(" => Maximum sin(Theta)/Lambda (for generating reflections): " + orvl::Fortran_Write("(f10.5)", p.Sintl_Max));
  if (p.Save_Reflections) orvl::Write_StrFactor_List(u, c.Reflections, k.Job == Job_Kind::Neutrons ? "NUC" : "XRA");
  // Output still buffered may fail only at the close, so the listing counts as written only once
  // this succeeds.
  if (orvl::Close_Unit(u) != orvl::Iostat_OK) {
    Cannot_Write(name, orvl::Fortran_Io_Message());
    return false;
  }
  return true;
}

}  // namespace pd
