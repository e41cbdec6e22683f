// input_echo.cpp
// The program banner and the account, in the run's listing, of everything the input
// defined: model, instrument, stacking, transitions and calculation settings.
#include <cmath>
#include <ostream>

#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

using detail::Say;

namespace {

// Writes the input back as fixed-column text, section by section, to the stream it is given.
// WRITE_INPUT_ECHO is the entry point: it writes the title, counts, cell and layer widths itself,
// then calls the Echo_ functions for instrument, layers, stacking, transitions and calculation.
// These read the shared engine record and assign nothing in it. The one result handed back is the
// average composition, which Echo_Layers adds up and WRITE_INPUT_ECHO prints. Columns line up
// because Pad both fills short text with blanks and cuts long text to the width.
// WRITE_PROGRAM_HEADER stands apart and needs no engine record.
std::string Pad(std::string s, size_t width) {
  s.resize(std::max(width, s.size()), ' ');
  return s.substr(0, width);
}

// Aligns to the right by adding blanks in front. Unlike Pad it does not cut: text of the full
// width or longer comes back whole.
std::string Right(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// The format is a Fortran edit list, so the arguments must match its descriptors in number, order
// and kind. The line end is added here and does not belong in the format.
template <class... A>
void Line(std::ostream& out, std::string_view format, const A&... args) {
  out << orvl::Fortran_Write(format, args...) << '\n';
}

void Text(std::ostream& out, const std::string& s) { out << s << '\n'; }

// An unknown code gives an empty name instead of an error, so the listing line then ends after its
// label.
const char* Radiation_Name(int32_t r) {
  switch (r) {
    case X_RAY: return "X-RAY";
    case NEUTRON: return "NEUTRON";
    case ELECTRON: return "ELECTRON";
    default: return "";
  }
}

// The FWHM and UVW variants of a shape share one name; the parameter lines that Echo_Instrument
// writes next tell them apart.
const char* Broadening_Name(int32_t b) {
  switch (b) {
    case NO_BROADENING: return "NONE";
    case GAUSSIAN_FWHM:
    case GAUSSIAN_UVW: return "GAUSSIAN";
    case LORENTZIAN_FWHM:
    case LORENTZIAN_UVW: return "LORENTZIAN";
    case PSEUDO_VOIGT: return "PSEUDO-VOIGT";
    default: return "";
  }
}

// Writes the radiation, wavelengths and symmetry first, then only those broadening parameters that
// the chosen kind uses.
void Echo_Instrument(Layer_Engine_State& st, std::ostream& out) {
  Text(out, Pad(std::string(" radiation type = ") + Radiation_Name(st.radiation), 81));
  Line(out, "(1x,a,3g12.5)", "Wavelength lambda = ", st.wavelength, st.wavelength2, st.wavelength_ratio);
  Text(out, " Diffraction point group symmetry specified = " + Pad(st.point_group, 12));
  Text(out, Pad(std::string(" Instrumental broadening to be simulated = ") + Broadening_Name(st.broadening), 81));
  // The two FWHM kinds print a single width, the two UVW kinds print U, V and W, and pseudo-Voigt
  // prints six values. With no broadening, or an unknown kind, no parameter line is written.
  switch (st.broadening) {
    case GAUSSIAN_FWHM:
    case LORENTZIAN_FWHM: Line(out, "(1x,a,g12.5)", "Full width half-maximum = ", st.fwhm); break;
    case PSEUDO_VOIGT:
      Text(out, " Pseudo-Voigt parameters:   u,       v,       w,       x,      Dg,          Dl");
      Line(out, "(21x,4(2x,f7.3),2(4x,f9.3))", st.U, st.V, st.W, st.x, st.Dg, st.Dl);
      break;
    case GAUSSIAN_UVW:
    case LORENTZIAN_UVW:
      Text(out, st.broadening == GAUSSIAN_UVW ? " Gaussian parameters:      u,       v,       w"
                                              : " Lorentzian parameters:    u,       v,       w");
      Line(out, "(21x,3(2x,f7.3))", st.U, st.V, st.W);
      break;
    default: break;
  }
  // Whether the origin is trimmed is reported only when broadening is applied.
  if (st.broadening != NO_BROADENING)
    Text(out, st.trim_origin ? " Intensity near origin will be ignored" : " Intensity near origin will be included");
}

// Here k is the atom and j the unique layer, the same index order as in the atom tables. The
// scattering data are looked up through the atom's type, so atoms of one type repeat the same
// numbers.
void Echo_Atom(Layer_Engine_State& st, std::ostream& out, int32_t k, int32_t j) {
  Text(out, " ");
  Line(out, "(1x,a,i3,a,i2,a,a,a)", "ATOM number", st.atom_number(k, j), " in layer", j, " is '",
       Pad(st.atom_name(k, j), 4), "'");
  Text(out, "    x_rel        y_rel        z_rel          DW          Occ");
  const Vector3& p = st.atom_pos(k, j);
  Line(out, "(1x,5g13.5)", p[0], p[1], p[2], st.atom_B(k, j), st.atom_occ(k, j));
  const int32_t t = st.atom_type(k, j);
  const auto& c = st.xray_coeff(t);
  // Only the data for the radiation in use are listed. The nine X-ray coefficients are split 5 and
  // 4 over two lines, and the electron case adds Z to the second, since its scattering factor is
  // built from both.
  switch (st.radiation) {
    case X_RAY:
      Text(out, " X-ray scattering factor data Ai, Bi");
      Line(out, "(1x,5g13.5)", c[0], c[1], c[2], c[3], c[4]);
      Line(out, "(1x,4g13.5)", c[5], c[6], c[7], c[8]);
      break;
    case NEUTRON:
      Text(out, " Neutron scattering factor data");
      Line(out, "(1x,g13.5)", st.neutron_length(t));
      break;
    case ELECTRON:
      Text(out, " Electron scattering factor data Ai, Bi and Z");
      Line(out, "(1x,5g13.5)", c[0], c[1], c[2], c[3], c[4]);
      Line(out, "(1x,4g13.5,i4)", c[5], c[6], c[7], c[8], st.electron_Z(t));
      break;
    default: Text(out, " ERROR: Illegal radiation type in DUMP"); break;
  }
}

// First lists which unique layer each layer type stands for, then describes each unique layer once
// with its composition and atoms. Sums are added to average without clearing it, so the caller
// must pass it zeroed.
void Echo_Layers(Layer_Engine_State& st, std::ostream& out, std::array<double, Max_Atom_Types + 1>& average) {
  Text(out, " ");
  for (int32_t i = 1; i <= st.n_layer_types; ++i) {
    Line(out, "(1x,a,i4,a,i4)", "LAYER ", i, " is equivalent to fundamental LAYER ", st.unique_layer(i));
    Line(out, "(1x,a,g12.5)", "   Existence probability = ", st.existence_prob(i));
  }
  Text(out, " ");
  for (int32_t j = 1; j <= st.n_unique_layers; ++j) {
    Line(out, "(1x,a,i4)", "fundamental LAYER ", j);
    const bool centro = st.layer_symmetry(j) == CENTROSYMMETRIC;
    Text(out, Pad(std::string(" symmetry = ") + (centro ? "CENTROSYMMETRIC" : "NONE"), 81));
    Text(out, " LAYER composition is:");
    // Declared inside the loop so that each layer starts from zero amounts.
    std::array<double, Max_Atom_Types + 1> composition{};
    int32_t m = 0;
    for (int32_t k = 1; k <= st.n_atoms(j); ++k) {
      const int32_t t = st.atom_type(k, j);
      // A centrosymmetric layer lists half of its atoms, so each counts twice: two listed atoms of
      // one type with occupancy 0.5 give 0.5 * 2 + 0.5 * 2 = 2.00.
      composition[static_cast<size_t>(t)] += st.atom_occ(k, j) * (centro ? 2.0 : 1.0);
      // Keeps the highest type number met in this layer, which ends the composition list. A lower
      // type that the layer lacks is still listed, with 0.00; a layer without atoms leaves m at 0
      // and lists nothing.
      m = std::max(m, t);
    }
    for (int32_t t = 1; t <= m; ++t) {
      Line(out, "(23x,a,a,f7.2)", Pad(st.type_name(t), 4), ":", composition[static_cast<size_t>(t)]);
      if (j <= st.n_layer_types) average[static_cast<size_t>(t)] += st.existence_prob(j) * composition[static_cast<size_t>(t)];
    }
    Text(out, " ");
    for (int32_t k = 1; k <= st.n_atoms(j); ++k) Echo_Atom(st, out, k, j);
    Text(out, " ");
  }
}

// Recursive stacking is tested first, so the explicit sequence is listed only when that flag is
// off. With neither flag set, just the heading appears.
void Echo_Stacking(Layer_Engine_State& st, std::ostream& out) {
  Text(out, " ");
  Text(out, " STACKING");
  const int32_t n = detail::Layer_Count(st);
  if (st.recursive_stacking) {
    Text(out, " Stacking is to be treated RECURSIVELY by Stravel.");
    if (st.infinite_thickness)
      Text(out, " Number of layers along the fault direction is INFINITE");
    else
      Line(out, "(1x,a,i5,a)", "There are ", n, " layers along the fault direction");
  } else if (st.explicit_stacking) {
    // The random request is tested before the semirandom one and wins if both are set; a sequence
    // with neither request is reported as the user's own.
    Text(out, st.front.random_requested       ? " Sequencing is defined RANDOMLY by Stravel."
              : st.front.semirandom_requested ? " Sequencing is defined SEMIRANDOMLY by Stravel."
                                              : " Sequencing is defined EXPLICITLY by the user.");
    Line(out, "(1x,a,i4,a)", "Sequence for ", n, " layers is:");
    // Breaks the sequence into rows of 25 layers. For n = 60 the rows start at 1, 26 and 51, and
    // std::min cuts the last one to 10 entries.
    for (int32_t s = 1; s <= n; s += 25) {
      std::string line = " ";
      for (int32_t m = s; m <= std::min(n, s + 24); ++m) line += orvl::Fortran_Write("(i3)", st.layer_sequence(m));
      Text(out, line);
    }
  }
}

// Writes two tables over all pairs of layer types, one with probabilities and stacking vectors and
// one with the six uncertainty factors. An empty column row separates the blocks of different i.
void Echo_Transitions(Layer_Engine_State& st, std::ostream& out) {
  const int32_t n = st.n_layer_types;
  Text(out, " ");
  Text(out, " ");
  Text(out, " TRANSITIONS");
  Text(out, " Layer stacking probabilities and stacking vectors.");
  Text(out, "   i  j |   alpha_ij      Rx_ij        Ry_ij        Rz_ij");
  Text(out, "   -----|-------------------------------------------------");
  for (int32_t i = 1; i <= n; ++i) {
    Text(out, "        |");
    for (int32_t j = 1; j <= n; ++j) {
      // The tables take the destination layer first: the row printed as i, j is the step from i to
      // j and is read at (j, i). Swapping the indices would list the reverse step.
      const Vector3& R = st.stack_vector(j, i);
      Line(out, "(1x,2i3,a,4(1x,g12.5))", i, j, " |", st.alpha(j, i), R[0], R[1], R[2]);
    }
  }
  Text(out, " ");
  Text(out, " Anisotropic Layer stacking 'UNCERTAINTY' FACTORS.");
  Text(out, "   i  j |     C11      C22      C33      C12      C13      C23");
  Text(out, "   -----|-------------------------------------------------------");
  for (int32_t i = 1; i <= n; ++i) {
    Text(out, "        |");
    for (int32_t j = 1; j <= n; ++j)
      Line(out, "(1x,2i3,a,6(1x,f8.3))", i, j, " |", st.C11(j, i), st.C22(j, i), st.C33(j, i), st.C12(j, i),
           st.C13(j, i), st.C23(j, i));
  }
}

// The run code picks the section: 0 is a simulation, 3 a local optimizer and 4 the LMA refinement.
// Only the last two also list the experimental data.
void Echo_Calculation(Layer_Engine_State& st, std::ostream& out) {
  const Front_End_Settings& f = st.front;
  Text(out, " ");
  Text(out, " ");
  Text(out, " CALCULATION  ");
  switch (f.calculation_run) {
    case 0:
      Text(out, " SIMULATION");
      // The kind of simulation decides the line: powder range, streaks, or, for whatever is
      // neither of these, the selected area pattern.
      if (st.calculation_kind == POWDER_CALCULATION) {
        Text(out, " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level");
        Line(out, "(a,3f10.4,a,g14.5,a,f10.4)", "POWDER", st.th2_min, st.th2_max, st.d_theta, "    ScaleF ",
             f.scale_factor, "   Bckg_Level ", f.background_level);
      } else if (st.calculation_kind == STREAK_CALCULATION) {
        Text(out, " ! Streaks: h, k, l0, l1, dl");
        // Writes one line per requested streak, in stored order; an empty list leaves only the
        // caption.
        for (const Streak_Type& s : f.streaks)
          Line(out, "(a,2i4,2f10.4,f10.5)", "STREAK", s.h_streak, s.k_streak, s.l0_streak, s.l1_streak, s.dl_streak);
      } else {
        Text(out, " !Selected Area Diffraction Pattern:: i_plane, l_upper, loglin, brightness");
        Line(out, "(a,i7,f11.4,i7,f10.4)", "SADP", st.i_plane, st.l_upper, st.loglin, st.brightness);
      }
      break;
    case 3:
      Text(out, " LOCAL_OPTIMIZER   " + Pad(f.optimizer_name, 20));
      Line(out, "(a,i4)", " MXFUN  ", f.mxfun);
      Line(out, "(a,f10.4)", " EPS  ", f.eps);
      Line(out, "(a,i2)", " IOUT  ", f.iout);
      Line(out, "(a,f10.7)", " ACC  ", f.acc);
      break;
    case 4:
      Text(out, " LMA");
      // BOXP is optional, so its line appears only when the flag says a value was given.
      if (f.boxp) Line(out, "(a,f5.2)", " BOXP    ", f.boxp_value);
      Line(out, "(a,i4)", " CORRMAX    ", f.corrmax);
      Line(out, "(a,i4)", " MAXFUN     ", f.maxfun);
      Line(out, "(a,f10.4)", " TOL     ", f.tol);
      Line(out, "(a,i2)", " Nprint     ", f.nprint);
      break;
    // This message goes through Say and not to out, and the function carries on; no settings are
    // listed for such a run.
    default: Say(st, orvl::List_Write("ERROR writing *.dmp file: Problem with calculation section")); break;
  }
  Text(out, " ");
  Text(out, " ");
  if (f.calculation_run == 3 || f.calculation_run == 4) {
    Text(out, "  ");
    Text(out, " EXPERIMENTAL");
    Text(out, " FILE  " + Pad(f.data_file, 20));
    // The count is written before the limits, one pair per line; without excluded regions the
    // keyword is left out as well.
    if (!f.excluded_regions.empty()) {
      Line(out, "(a,i2)", " EXCLUDED_REGIONS  ", static_cast<int32_t>(f.excluded_regions.size()));
      for (const auto& r : f.excluded_regions) Line(out, "(2f10.4)", r[0], r[1]);
    }
    Text(out, " FFORMAT  " + Pad(f.data_format, 20));
  }
}

}  // namespace

// Prints a block 55 characters wide. The rule is one blank plus 54 underscores, and the two
// literals that do not go through Pad are spaced by hand to the same width.
void WRITE_PROGRAM_HEADER(std::ostream& out) {
  const std::string rule = " " + std::string(54, '_');
  const std::string blank(55, ' ');
  // The size must match the list: with fewer entries than 21, the rest would be empty strings and
  // print as extra blank lines.
  const std::string lines[21] = {
      rule,
      blank,
      Pad(std::string(15, ' ') + "_______ Stravel 2018 _______", 55),
      rule,
      rule,
      blank,
      Pad("        A computer program based on Orvenda for", 55),
      "          refining faulted layered structures          ",
      blank,
      Pad("        Orvenda, the layer-diffraction program:", 55),
      Pad("           by the authors of its publication", 55),
      blank,
      Pad("        Stravel, the refinement program:", 55),
      Pad("           its first author (its university)", 55),
      Pad("           its second author (its laboratory)", 55),
      Pad("           its third author (its institute)", 55),
      Pad("           its fourth author (its university)", 55),
      Pad("           its fifth author (its laboratory)", 55),
      blank,
      "                [version: October 2018]                ",
      rule,
  };
  for (const std::string& l : lines) out << l << '\n';
  out << '\n' << '\n';
}

// Calls the section writers in listing order. The unnamed flag is left as the caller set it.
void WRITE_INPUT_ECHO(Layer_Engine_State& st, const std::string& infile, std::ostream& out, bool& /*ok*/) {
  const std::string hyphens = " " + std::string(69, '-');
  // Works on a copy because trailing blanks are stripped from it; a name made only of blanks
  // becomes empty.
  std::string name = infile;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  Text(out, " ");
  Text(out, hyphens);
  Text(out, " Writing input data parameter read in file " + name);
  Text(out, hyphens);
  Text(out, " ");
  Text(out, "TITLE:");
  Text(out, Pad(st.title, 132));
  // Right-aligning the three labels to 40 puts their numbers in one column: "Number of layers = "
  // has 19 characters and gets 21 blanks in front.
  Text(out, " " + Right("Number of layers = ", 40) + orvl::Fortran_Write("(i4)", st.n_layer_types));
  Text(out, " " + Right("Number of unique layers = ", 40) + orvl::Fortran_Write("(i4)", st.n_unique_layers));
  Text(out, " " + Right("Number of different atom types = ", 40) + orvl::Fortran_Write("(i4)", st.n_atom_types));
  // The angle is held in radians and converted to degrees only for printing.
  Line(out, "(a,3f12.6,f12.2)", " cell_a,      cell_b,      cell_c,      cell_gamma ", st.cell_a, st.cell_b, st.cell_c,
       st.cell_gamma * st.RAD2DEG);
  if (st.finite_width) {
    // A width of 10000 or more gets no line.
    if (st.width_a < 10000.0) {
      Line(out, "(1x,a,a,a,f9.2,a)", "layer characteristic ", "width along a", " = ", st.width_a, " Angstroms");
      if (st.width_b < 10000.0)
        Line(out, "(1x,a,a,a,f9.2,a)", "layer characteristic ", "width along b", " = ", st.width_b, " Angstroms");
    }
  } else {
    // The same sentence is sent twice, once through Say and once to the listing.
    Say(st, " => Layers are to be treated as having infinite lateral width.");
    Text(out, " Layers are to be treated as having infinite lateral width.");
  }
  Echo_Instrument(st, out);
  // Must be zeroed here and filled by Echo_Layers before the average composition is printed below.
  std::array<double, Max_Atom_Types + 1> average{};
  Echo_Layers(st, out, average);
  // The average is weighted with existence probabilities, which describe statistical stacking, so
  // it is left out when an explicit sequence is given.
  if (!st.explicit_stacking) {
    Text(out, " ");
    Text(out, " Average crystal composition is:");
    // The amounts are divided by their total to give fractions: 2 and 6 print as 0.2500 and
    // 0.7500. A total of zero prints zeros and avoids the division.
    double sum = 0.0;
    for (int32_t t = 1; t <= st.n_atom_types; ++t) sum += average[static_cast<size_t>(t)];
    for (int32_t t = 1; t <= st.n_atom_types; ++t)
      Line(out, "(23x,a,a,f7.4)", Pad(st.type_name(t), 4), ":", sum != 0.0 ? average[static_cast<size_t>(t)] / sum : 0.0);
    Text(out, " ");
  }
  Echo_Stacking(st, out);
  Echo_Transitions(st, out);
  Echo_Calculation(st, out);
}

}  // namespace stravel
