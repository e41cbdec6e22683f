// svl_writer.cpp
// The writer of the .svl input file: the whole stacking model, section by section, in the
// keyword grammar that the .svl reader takes back, with comment lines naming the fields.
// Refined quantities are taken from the engine's copy (atom positions held there
// multiplied by 2 pi); the refinement codes are written in their one-number form, encoded
// from a copy of the model's tables so that writing twice writes the same codes.
#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/stravel/output_writers.hpp"
#include "programs/stravel/stravel_outputs.hpp"

namespace stravel {

namespace {

/// One line of the file.
void Put(int unit, const std::string& line) { orvl::Write_Record(unit, line); }

/// The records of one formatted write.
template <class... A>
void Put_Format(int unit, std::string_view format, const A&... args) {
  // A list longer than its format continues in further records, as in Fortran, and each becomes a
  // line of its own.
  for (const std::string& r : orvl::Fortran_Write_Records(format, args...)) Put(unit, r);
}

// Gives text to be joined with a keyword or other pieces in one line; Put_Format is for lines that
// consist of formatted values alone.
template <class... A>
std::string Format(std::string_view format, const A&... args) {
  return orvl::Fortran_Write(format, args...);
}

/// A model that the file cannot describe: the writing ends with the writers' error state
/// set, so that the caller does not take the incomplete file for a written one.
bool Refuse_Writing(Stravel_Run_Type& run, const std::string& message) {
  run.output_error = true;
  run.output_error_text = orvl::List_Write(message);
  return false;
}

/// The encoded code of global entry e (from 1); 0 beyond the entries in use.
float Global_Code(const Encoded_Codes_Type& codes, int32_t e) {
  if (e < 1 || e > static_cast<int32_t>(codes.global.size())) return 0.0f;
  return codes.global[static_cast<size_t>(e - 1)];
}

// Each line of values is followed by a line with their refinement codes in the same order.
// Aberrations come from the model, broadening from the engine's copy. An unknown broadening type
// returns false after the lines above it have already been written.
bool Write_Instrumental(Stravel_Run_Type& run, const Encoded_Codes_Type& codes, int unit) {
  const Stacking_Model_Type& m = run.model;
  const Layer_Engine_State& e = run.engine;
  Put(unit, "TITLE");
  Put(unit, orvl::Trim_Text(m.svl_title));
  Put(unit, "  ");
  Put(unit, "INSTRUMENTAL  AND  SIZE  BROADENING");
  Put(unit, "!type of radiation");
  Put(unit, m.radiation_type == X_RAY     ? " Radiation      X-RAY"
            : m.radiation_type == NEUTRON ? " Radiation      NEUTRON"
                                          : " Radiation      ELECTRON");
  Put(unit, "!               lambda1    lambda2   ratio ");
  Put(unit, " Wavelength  " + Format("(3f10.4)", m.lambda1, m.lambda2, m.ratio));
  Put(unit, "!instrumental aberrations      zero      sycos     sysin");
  Put(unit, " Aberrations               " + Format("(3f10.4)", m.zero, m.sycos, m.sysin));
  Put_Format(unit, "(25x,3f10.2)", Global_Code(codes, G_ZERO), Global_Code(codes, G_SYCOS),
             Global_Code(codes, G_SYSIN));

  // The three profile shapes share these four values and their codes. Each shape's name below
  // fills 16 characters, which is why the codes start with 16x: every code then ends in the same
  // column as its value. A change to the width of a name has to be made here too.
  const std::string uvwx = Format("(4f12.6)", e.U, e.V, e.W, e.x);
  const std::string code_uvwx = Format("(16x,4f12.2)", Global_Code(codes, G_U), Global_Code(codes, G_V),
                                       Global_Code(codes, G_W), Global_Code(codes, G_X));
  switch (m.broadening_type) {
    case PSEUDO_VOIGT:
      Put(unit, "!instr. broadening       u           v           w           x         Dg         Dl");
      // This shape writes both Dg and Dl, each with its code; the Gaussian writes Dg alone and the
      // Lorentzian Dl alone. The two code columns must follow the same choice.
      Put(unit, " Pseudo-Voigt   " + uvwx + Format("(2f11.2)", e.Dg, e.Dl) + (m.trim_origin ? " TRIM" : ""));
      Put(unit, code_uvwx + Format("(2f11.2)", Global_Code(codes, G_DG), Global_Code(codes, G_DL)));
      break;
    case GAUSSIAN_UVW:
      Put(unit, "!instr. broadening       u           v           w           x         Dg");
      // TRIM stands one blank after the last value, as for the pseudo-Voigt line: glued to
      // the digits it would make the value unreadable.
      Put(unit, "    Gaussian    " + uvwx + Format("(f11.2)", e.Dg) + (m.trim_origin ? " TRIM" : ""));
      Put(unit, code_uvwx + Format("(f11.2)", Global_Code(codes, G_DG)));
      break;
    case LORENTZIAN_UVW:
      Put(unit, "!instr. broadening       u           v           w           x         Dl");
      Put(unit, "   Lorentzian   " + uvwx + Format("(f11.2)", e.Dl) + (m.trim_origin ? " TRIM" : ""));
      Put(unit, code_uvwx + Format("(f11.2)", Global_Code(codes, G_DL)));
      break;
    default:
      return Refuse_Writing(run, "ERROR writing *.slv file: Problem with instrumental parameters!");
  }
  return true;
}

// Writes the cell, symmetry and layer width, then the optional blocks for the average cell, the
// space group and the viewer commands. Those blocks do not exclude one another: each depends on
// its own flag or count.
void Write_Structural(const Stravel_Run_Type& run, const Encoded_Codes_Type& codes, int unit) {
  const Stacking_Model_Type& m = run.model;
  const Layer_Engine_State& e = run.engine;
  Put(unit, "  ");
  Put(unit, " STRUCTURAL  ");
  Put(unit, "!         a            b            c          gamma ");
  // The engine holds gamma in radians and the file takes degrees, so 2.0943951 is written as
  // 120.00. The label is 7 characters wide, matching the 7x of the code line.
  Put(unit, " Cell  " + Format("(3f12.6,f12.2)", e.cell_a, e.cell_b, e.cell_c, e.cell_gamma * e.RAD2DEG));
  Put_Format(unit, "(7x,4f12.2)", Global_Code(codes, G_CELL_A), Global_Code(codes, G_CELL_B),
             Global_Code(codes, G_CELL_C), Global_Code(codes, G_CELL_GAMMA));
  Put(unit, "!Laue symmetry");
  Put(unit, orvl::List_Write("Symm  ", orvl::Pad_Text(e.point_group, 12)));
  Put(unit, "!number of layer types");
  Put(unit, " NLAYERS  " + Format("(i2)", m.n_layers));
  Put(unit, "!layer width");
  // A finite width takes two lines, values and codes. The word Infinite stands alone, with no code
  // line after it, since there is nothing to refine.
  if (m.finite_width) {
    Put(unit, " Lwidth" + Format("(2f10.2)", e.width_a, e.width_b));
    Put_Format(unit, "(2f10.2)", Global_Code(codes, G_DIAMETER_A), Global_Code(codes, G_DIAMETER_B));
  } else {
    Put(unit, " Lwidth  Infinite");
  }
  if (m.calc_avercell) {
    Put(unit, "");
    Put(unit, "!Layers to be stacked to calculate the average cell (for Bragg positions in PRF file)");
    Put(unit, "CalcAverCell " + Format("(i2)", m.n_aver_layers));
    // The whole list on one line: the reader takes it from the line after CalcAverCell.
    std::string list;
    // Built piece by piece because a single format with a fixed repeat count would break a long
    // list into several records.
    for (int32_t k = 1; k <= m.n_aver_layers; ++k) list += Format("(i3)", m.aver_layer_seq(k));
    Put(unit, list);
  }
  if (m.avercell_given) {
    Put(unit, "");
    Put(unit, "!Average cell parameters (for Bragg positions in PRF file) ");
    Put(unit, "AverCell " + Format("(6f12.5)", m.aver_cellpar, m.aver_cellang));
  }
  if (m.spgr_given) {
    Put(unit, "");
    Put(unit, "!Average Space Group (for Bragg positions in PRF file) ");
    Put(unit, "SpGR " + orvl::Trim_Text(m.aver_spg_symbol));
    Put(unit, "");
  }
  // The viewer commands are written whenever there are any, whether or not one of them
  // asks for a sequence, so that none is lost by rewriting the file.
  if (m.n_vtl_cmd > 0) {
    Put(unit, "");
    Put(unit, "!Commands for structural visualization output (files *.cif, *.vesta and *.vtl)");
    Put(unit, "");
    // Bounded by the count and by the size of the vector, so a count that is too large cannot read
    // past the stored commands.
    for (int32_t k = 0; k < m.n_vtl_cmd && k < static_cast<int32_t>(m.vtl_cmd.size()); ++k)
      Put(unit, "VTL_CMD  " + orvl::Trim_Text(m.vtl_cmd[static_cast<size_t>(k)]));
    Put(unit, " ");
  }
}

/// " LAYER" k " =" m with both numbers in the width that k needs.
std::string Equivalent_Layer_Line(int32_t k, int32_t m) {
  // The width follows from k alone, which is enough when m is not above k. Layer 3 equal to 1
  // gives " LAYER 3 = 1"; from layer 10 on both numbers take three places, from 100 on six.
  const char* format = k <= 9 ? "(a,i2,a,i2)" : k <= 99 ? "(a,i3,a,i3)" : "(a,i6,a,i6)";
  return Format(format, " LAYER", k, " =", m);
}

// Two counters run here: k is the layer's number in the file, o its place among the layers that
// have atoms of their own. If layer 2 equals layer 1, layer 3 is k = 3 but o = 2. Symmetry, atoms
// and codes are stored by o, while layer_defined and layer_equiv are asked by k.
void Write_Layers(const Stravel_Run_Type& run, const Encoded_Codes_Type& codes, int unit) {
  const Stacking_Model_Type& m = run.model;
  const Layer_Engine_State& e = run.engine;
  int32_t o = 0;
  for (int32_t k = 1; k <= m.n_layers; ++k) {
    Put(unit, "  ");
    if (!m.layer_defined(k)) {
      Put(unit, Equivalent_Layer_Line(k, m.layer_equiv(k)));
      continue;
    }
    // Advanced after the test for an equivalent layer, because such a layer has no entry in the
    // atom tables. Counting it would shift all later layers to the wrong atoms.
    ++o;
    Put(unit, " LAYER" + Format("(i6)", k));
    Put(unit, "!Layer symmetry   ");
    Put(unit, " LSYM   " + orvl::Pad_Text(m.layer_symmetry(o) == CENTROSYMMETRIC ? "CentroSymmetric" : "None", 80));
    Put(unit, "");
    Put(unit, "!Atom name   number   x         y         z         Biso      Occ  ");
    for (int32_t a = 1; a <= m.atoms_in_layer(o); ++a) {
      const Vector3& p = e.atom_pos(a, o);
      // Dividing by 2 pi brings positions back to cell fractions: 3.14159 in the engine is written
      // as 0.50000. Biso and the occupancy are not scaled there and go out unchanged.
      Put(unit, " Atom " + orvl::Pad_Text(m.atom_name(a, o), 4) +
                    Format("(i9,5f10.5)", m.atom_number(a, o), p[0] / e.TWO_PI, p[1] / e.TWO_PI, p[2] / e.TWO_PI,
                           e.atom_B(a, o), e.atom_occ(a, o)));
      // The 19 blanks cover the label, the padded name and the atom number (6 + 4 + 9), so the
      // five codes stand under the five values.
      Put_Format(unit, "(19x,5f10.2)", codes.atom(a, o));
    }
  }
}

// Explicit stacking is written in one of three forms and returns early; the rest of the function
// is for recursive stacking. If more than one sequence flag is set, semirandom goes before
// specific and specific before random.
void Write_Stacking(const Stravel_Run_Type& run, const Encoded_Codes_Type& codes, int unit) {
  const Stacking_Model_Type& m = run.model;
  Put(unit, "  ");
  Put(unit, " STACKING");
  Put(unit, "!stacking type");
  if (m.explicit_stacking) {
    Put(unit, " EXPLICIT ");
    if (m.semirandom_seq) {
      Put(unit, "!number of layers");
      Put(unit, " SEMIRANDOM " + Format("(f6.1)", m.num_layers));
      Put(unit, " SEQ" + Format("(4i5)", m.seq_start, m.seq_end, m.seq_layer_a, m.seq_layer_b));
    } else if (m.specific_seq) {
      Put(unit, " SPECIFIC");
      // num_layers is a real number, so it is rounded rather than cut: 4.9999 must give 5 layers,
      // not 4.
      const auto n = static_cast<int32_t>(std::lround(m.num_layers));
      std::vector<int32_t> seq;
      for (int32_t k = 1; k <= n && k <= Max_Sequence; ++k) seq.push_back(m.explicit_seq(k));
      // With 25 numbers to a record, a sequence of 60 layers takes three lines of 25, 25 and 10.
      // An empty sequence writes no line.
      if (!seq.empty()) Put_Format(unit, "(25i3)", seq);
    } else if (m.random_seq) {
      Put(unit, "!number of layers");
      Put(unit, " RANDOM " + Format("(f6.1)", m.num_layers));
    }
    return;
  }
  Put(unit, " RECURSIVE");
  Put(unit, "!number of layers");
  if (m.infinite_stacking) {
    Put(unit, " INFINITE");
  } else {
    // The number of layers can be refined, so its code follows on the next line. An infinite stack
    // has neither.
    Put_Format(unit, "(f6.1)", m.num_layers);
    Put_Format(unit, "(f6.1)", Global_Code(codes, G_NUM_LAYERS));
  }
}

/// The table heads and the value of table `t` (0 A .. 9 FW23) for the pair (j, i).
double Table_Value(const Layer_Engine_State& e, int32_t t, int32_t j, int32_t i) {
  // The case numbers must keep the order of the heads in Write_Transitions and of table_given.
  // They differ from the order of the transition codes, where alpha comes first and not fourth.
  // The first index is the layer stacked onto, the second the layer it starts from.
  switch (t) {
    case 0: return e.stack_vector(j, i)[0];
    case 1: return e.stack_vector(j, i)[1];
    case 2: return e.stack_vector(j, i)[2];
    case 3: return e.alpha(j, i);
    case 4: return e.C11(j, i);
    case 5: return e.C22(j, i);
    case 6: return e.C33(j, i);
    case 7: return e.C12(j, i);
    case 8: return e.C13(j, i);
    default: return e.C23(j, i);
  }
}

// Writes the LT and FW lines for each ordered pair of layers, then those tables that the model
// marks as given. The pair lines are written in either case, so the tables repeat values already
// there, with four decimals instead of six.
void Write_Transitions(const Stravel_Run_Type& run, const Encoded_Codes_Type& codes, int unit) {
  const Stacking_Model_Type& m = run.model;
  const Layer_Engine_State& e = run.engine;
  const int32_t n = m.n_layers;
  Put(unit, "  ");
  Put(unit, " TRANSITIONS");
  for (int32_t i = 1; i <= n; ++i) {
    Put(unit, "  ");
    Put(unit, "  ");
    for (int32_t j = 1; j <= n; ++j) {
      // Indexed as (to, from), although the outer loop runs over the starting layer i. Swapping
      // the two would exchange the transitions 1 to 2 and 2 to 1.
      const Trans_Quantity_Array& c = codes.trans(j, i);
      const Vector3& r = e.stack_vector(j, i);
      Put(unit, Format("(a,i2,a,i2)", "!layer ", i, " to layer ", j));
      Put(unit, "LT " + Format("(4f12.6)", e.alpha(j, i), r[0], r[1], r[2]));
      // Codes 0 to 3 belong to alpha and the three vector components, 4 to 9 to the FW terms in
      // the order C11, C22, C33, C12, C13, C23. The first field is 15 wide instead of 12 to make
      // up for the three characters of "LT " and "FW ".
      Put_Format(unit, "(f15.2,3f12.2)", c[0], c[1], c[2], c[3]);
      Put(unit, "FW " + Format("(6f12.6)", e.C11(j, i), e.C22(j, i), e.C33(j, i), e.C12(j, i), e.C13(j, i),
                              e.C23(j, i)));
      Put_Format(unit, "(f15.2,5f12.2)", c[4], c[5], c[6], c[7], c[8], c[9]);
    }
  }
  Put(unit, "  ");
  static const char* const heads[10] = {" TABLE A",    " TABLE B",    " TABLE C",    " TABLE ALPHA", " TABLE FW11",
                                        " TABLE FW22", " TABLE FW33", " TABLE FW12", " TABLE FW13",  " TABLE FW23"};
  for (int32_t t = 0; t < 10; ++t) {
    if (!m.table_given[static_cast<size_t>(t)]) continue;
    Put(unit, heads[t]);
    // The five characters of the head and the three of the number make 8, the width of a table
    // column, so that the column numbers end above their values.
    std::string columns = "! \\TO" + Format("(i3)", 1);
    for (int32_t j = 2; j <= n; ++j) columns += Format("(i8)", j);
    Put(unit, columns);
    Put(unit, t < 3 ? "!FROM\\ " : "!FROM\\");
    for (int32_t i = 1; i <= n; ++i) {
      std::string row;
      // Row i lists the transitions from layer i, one column for each target layer. The row is
      // joined first, so it stays on one line for any number of layers.
      for (int32_t j = 1; j <= n; ++j) row += Format("(f8.4)", Table_Value(e, t, j, i));
      Put(unit, row);
    }
  }
}

// Writes the options of the current run mode and leaves out those of the others. An unknown run
// mode sets the error state and returns false, which also keeps the caller from writing the
// experimental section.
bool Write_Calculation(Stravel_Run_Type& run, int unit) {
  const Stacking_Model_Type& m = run.model;
  Put(unit, " CALCULATION  ");
  switch (m.run_mode) {
    case LOCAL_OPTIMIZER_RUN:
      Put(unit, " LOCAL_OPTIMIZER   " + orvl::Pad_Text(m.local_opt.method, 20));
      Put(unit, " MXFUN  " + Format("(i4)", m.local_opt.mxfun));
      Put(unit, " EPS  " + Format("(f10.4)", m.local_opt.eps));
      Put(unit, " IOUT  " + Format("(i2)", m.local_opt.iout));
      Put(unit, " ACC  " + Format("(f10.7)", m.local_opt.acc));
      break;
    case LMA_RUN:
      Put(unit, " LMA");
      // The BOXP line appears only when the constraint is switched on, so its presence in the file
      // carries the switch as well as the value.
      if (m.lsq_control.constr) Put(unit, " BOXP    " + Format("(f5.2)", m.lsq_boxp));
      Put(unit, " Corrmax    " + Format("(i4)", m.lsq_control.corrmax));
      // The keyword Maxfun carries the field ncyc.
      Put(unit, " Maxfun     " + Format("(i4)", m.lsq_control.ncyc));
      // The g format changes to an exponent for small numbers, so a tolerance such as 0.00001
      // keeps its digits.
      Put(unit, " Tol     " + Format("(g14.6)", m.lsq_control.tol));
      Put(unit, " Nprint     " + Format("(i2)", m.lsq_control.nprint));
      break;
    case SIMULATION_RUN:
      Put(unit, " SIMULATION");
      switch (m.pattern_type) {
        case STREAK_PATTERN: {
          Put(unit, " !Streak calculation: adapt_quad, h_streak, k_streak, l0_streak, l1_streak, dl_streak");
          // One streak is written here, the first of each list. If even one of the five lists is
          // empty, all five values go out as zero, rather than mixing stored values with defaults.
          const bool has = !m.h_streak.empty() && !m.k_streak.empty() && !m.l0_streak.empty() &&
                           !m.l1_streak.empty() && !m.dl_streak.empty();
          Put(unit, "STREAK" + Format("(i2,2i3,2f10.4,f10.4)", m.adapt_quad, has ? m.h_streak[0] : 0,
                                      has ? m.k_streak[0] : 0, has ? m.l0_streak[0] : 0.0f,
                                      has ? m.l1_streak[0] : 0.0f, has ? m.dl_streak[0] : 0.0));
          break;
        }
        case POWDER_PATTERN:
          Put(unit, " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level");
          Put(unit, "POWDER" + Format("(3f10.4,a,g14.5,a,f10.4)", m.th2_min_deg, m.th2_max_deg, m.th2_step_deg,
                                      "    ScaleF ", m.Scale_Factor, "   Bckg_Level ", m.Bckg_Level));
          break;
        case SADP_PATTERN:
          Put(unit, " !Selected Area Diffraction Pattern: i_plane, l_upper, loglin, brightness");
          Put(unit, "SADP" + Format("(i2,f10.4,i2,f10.4)", m.i_plane, m.l_upper, m.loglin, m.brightness));
          break;
        default:
          Put(unit, "Stravel cannot found what to write here. Please, provide CALCULATION section by yourself");
      }
      break;
    default:
      return Refuse_Writing(run, "ERROR writing *.slv file: Problem with calculation section");
  }
  // These two switches do not depend on the run mode, so they follow the switch statement and are
  // written for all three modes.
  if (m.replace_files) {
    Put(unit, "");
    Put(unit, " Replace_Files");
  }
  if (m.unbroaden) Put(unit, " Unbroaden");
  return true;
}

/// A file name in its column of `width` characters; a longer name is written whole, with a
/// blank after it, so that the next run reads the same file.
std::string Name_Field(const std::string& name, std::size_t width) {
  // The test is "less than", so that at least one blank separates the name from what follows: with
  // width 20, a name of 19 characters gets one blank, and one of 20 is written with a blank as
  // character 21.
  return name.size() < width ? orvl::Pad_Text(name, width) : name + " ";
}

// Here the code of the scale factor stands on the same line as its value, unlike the earlier
// sections, where codes have their own line. The block is either a list of streak files or a
// single pattern file, followed by the excluded regions, the file format and the background.
void Write_Experimental(const Stravel_Run_Type& run, const Encoded_Codes_Type& codes, int unit) {
  const Stacking_Model_Type& m = run.model;
  Put(unit, "  ");
  Put(unit, " EXPERIMENTAL");
  Put(unit, "!Filename                    Scale factor     code");
  if (m.multi_streak) {
    Put(unit, "EXPSTREAK" + Format("(i4,f30.10,f12.5)", m.n_streaks, m.Scale_Factor, Global_Code(codes, G_SCALE)));
    for (int32_t i = 0; i < m.n_streaks; ++i) {
      const auto s = static_cast<size_t>(i);
      const std::string file = s < m.streak_file.size() ? m.streak_file[s] : std::string();
      // A streak beyond the end of a list gets a blank name or a zero index, so the number of
      // lines still agrees with the count written on the EXPSTREAK line.
      const int32_t h = s < m.h_streak.size() ? m.h_streak[s] : 0;
      const int32_t k = s < m.k_streak.size() ? m.k_streak[s] : 0;
      Put(unit, Name_Field(file, 31) + Format("(i4,i3)", h, k));
    }
  } else {
    Put(unit, " File  " + Name_Field(m.pattern_file, 20) +
                  Format("(g14.6,f9.2)", m.Scale_Factor, Global_Code(codes, G_SCALE)));
  }
  if (m.n_excluded > 0) {
    Put(unit, " Excluded_Regions  " + Format("(i2)", m.n_excluded));
    // One line for each region, as many as the count just written announces.
    for (int32_t r = 1; r <= m.n_excluded; ++r) Put_Format(unit, "(2f10.4)", m.excl_low(r), m.excl_high(r));
  }
  Put(unit, " Fformat  " + orvl::Pad_Text(m.pattern_format, 20));
  if (m.bgr_interp) {
    Put(unit, "!Linear interpolation");
    Put(unit, " BgrInter    " + Name_Field(m.bgr_file, 20));
  }
  if (m.bgr_cheb) {
    Put(unit, "!Polynomial  Number of coefficients");
    Put(unit, " BgrCheb          " + Format("(i2)", m.n_cheb));
    Put(unit, "!Chebychev Polynomial coefficients");
    std::vector<float> coeff, code;
    for (int32_t k = 1; k <= m.n_cheb; ++k) {
      coeff.push_back(m.cheb_coeff(k));
      // The global table holds the named entries first, then n_cheb polynomial coefficients, then
      // the background scales. With 6 coefficients, coefficient 1 is N_Named_Globals + 1 and the
      // scale of pattern 1 is N_Named_Globals + 7.
      code.push_back(Global_Code(codes, N_Named_Globals + k));
    }
    Put_Format(unit, "(24f12.5)", coeff);
    Put_Format(unit, "(24f12.2)", code);
  }
  Put(unit, "!Number of background patterns");
  Put(unit, " BgrNum " + Format("(i2)", m.n_bgr_patt));
  if (m.bgr_patt) {
    bool any_hkl = false;
    // Affects nothing but the heading comment; the file names themselves are written pattern by
    // pattern below.
    for (int32_t b = 1; b <= Max_Bgr_Patterns; ++b) any_hkl = any_hkl || orvl::Len_Trim(m.bgr_patt_hkl(b)) > 0;
    Put(unit, any_hkl ? "!Pattern file           Filename      Scale factor     code        hkl-file"
                      : "!Pattern file           Filename      Scale factor     code");
    for (int32_t b = 1; b <= m.n_bgr_patt; ++b) {
      Put(unit, " BgrPatt    " + Name_Field(orvl::Strip_Text(m.bgr_patt_file(b)), 20) +
                    Format("(g18.5,f10.2)", m.bgr_patt_scale(b), Global_Code(codes, N_Named_Globals + m.n_cheb + b)) +
                    "    " + orvl::Trim_Text(m.bgr_patt_hkl(b)));
    }
  }
}

}  // namespace

// Joins each number and multiplier, which the reader had split, into one code again. The model is
// const here; the result goes to codes alone. The tables are filled with zeros first, so entries
// beyond the counts in use carry no code.
void ENCODE_REFINEMENT_CODES(const Stacking_Model_Type& m, Encoded_Codes_Type& codes) {
  // Kept between 0 and Max_Global, since a negative count would turn into a huge size in assign.
  const int32_t n_global = std::min(std::max(m.n_global, 0), Max_Global);
  codes.global.assign(static_cast<size_t>(n_global), 0.0f);
  for (int32_t e = 1; e <= n_global; ++e)
    codes.global[static_cast<size_t>(e - 1)] = Compose_Code(m.glb_num(e), m.glb_code(e));
  codes.atom.Fill(Atom_Quantity_Array{});
  for (int32_t d = 1; d <= std::min(m.n_distinct_layers, Max_Layer_Types); ++d)
    for (int32_t a = 1; a <= std::min(m.atoms_in_layer(d), Max_Layer_Atoms); ++a)
      for (int32_t q = 0; q < Atom_Quantities; ++q) {
        const auto s = static_cast<size_t>(q);
        codes.atom(a, d)[s] = Compose_Code(m.atom_num(a, d)[s], m.atom_code(a, d)[s]);
      }
  codes.trans.Fill(Trans_Quantity_Array{});
  const int32_t n = std::min(m.n_layers, Max_Layer_Types);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j)
      for (int32_t q = 0; q < Trans_Quantities; ++q) {
        const auto s = static_cast<size_t>(q);
        codes.trans(j, i)[s] = Compose_Code(m.trans_num(j, i)[s], m.trans_code(j, i)[s]);
      }
}

// The unit must already be open, and it is not closed here. The sections go out in the order in
// which FIND_SVL_SECTIONS looks for their headings; a section moved out of this order would not be
// found again. After an early return the file is incomplete and run.output_error is set.
void WRITE_SVL_FILE(Stravel_Run_Type& run, int unit) {
  Encoded_Codes_Type codes;
  ENCODE_REFINEMENT_CODES(run.model, codes);
  if (!Write_Instrumental(run, codes, unit)) return;
  Write_Structural(run, codes, unit);
  Write_Layers(run, codes, unit);
  Write_Stacking(run, codes, unit);
  Write_Transitions(run, codes, unit);
  if (!Write_Calculation(run, unit)) return;
  // A simulation has no measured pattern, and the reader skips this section for that run mode, so
  // it is left out.
  if (run.model.run_mode == LOCAL_OPTIMIZER_RUN || run.model.run_mode == LMA_RUN)
    Write_Experimental(run, codes, unit);
}

}  // namespace stravel
