// result_files.cpp
// The result files of the structure optimiser besides its listing and solution files: the
// structure-viewer file rewritten during the annealing, the VESTA file of the final
// structure, the profile file, and the lists of observed and calculated structure factors.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "library/keywords/refinement_keywords.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tavrin/tavrin.hpp"

namespace tavrin {

using namespace orvl;

namespace {

// Entry cuts a command to this length when the files are written, while Check_Viewer_Commands
// refuses a longer one, so raising it in one place without the other would let text be lost
// silently.
constexpr std::size_t Command_Length = 30;
constexpr std::size_t VTL_Commands_Capacity = 10;
constexpr std::size_t VESTA_Commands_Capacity = 30;

/// The commands of a text, split at each ";" (the last one is the text after the last ";").
std::vector<std::string> Split_Commands(const std::string& text) {
  // Empty pieces are kept: "CONN;;POLY" gives three commands and "BOX;" gives two, the last one
  // empty. They count towards the capacities. Only a text that is blank as a whole gives no
  // command at all.
  std::vector<std::string> cmds;
  if (Len_Trim(text) == 0) return cmds;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = text.find(';', start);
    cmds.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return cmds;
}

/// A command as its table entry holds it.
std::string Entry(const std::string& command) { return Adjust_Left(command).substr(0, Command_Length); }

/// " => The file <name> cannot be written" and, on its own line, why (the output helper's
/// words, which name the file and give the reason or the refusal).
std::string Not_Written(const std::string& name, const std::string& why) {
  return " => The file " + name + " cannot be written\n => " + why;
}

/// Opens `name` to be written whole: it takes the place of the earlier file only once closed
/// with all of its text. -1, with `failure` saying why, when it cannot be opened.
int Open_Result(const std::string& name, std::string& failure) {
  // The unit number is tested before the open, so a negative one never reaches
  // Open_Replacing_Unit. The same test picks the reason below, because the I/O message tells
  // something only after an open was tried.
  const int u = Find_Free_Unit_Number();
  if (u >= 0 && Open_Replacing_Unit(u, name) == Iostat_OK) return u;
  failure = Not_Written(name, u < 0 ? "no free unit" : Fortran_Io_Message());
  return -1;
}

/// Closes a result file opened by Open_Result: "" when all of it reached the disk, else why
/// not (the earlier file is then as it was).
std::string Close_Result(int u, const std::string& name) {
  // The close can fail even when every record seemed to be written, so callers must pass this text
  // on rather than drop it.
  return Close_Unit(u) == Iostat_OK ? std::string() : Not_Written(name, Fortran_Io_Message());
}

/// Title lines of the two structure-factor lists.
void Write_List_Title(int32_t unit, std::optional<std::string_view> radiation, const std::string& neutrons,
                      std::size_t neutron_rule, const std::string& xrays, std::size_t xray_rule) {
  // Only the spellings "NUC" and "nuc" choose the neutron title. Any other value, or none, gives
  // the X-ray one, and without a value the two leading blank lines are left out as well.
  const bool nuc = radiation && (*radiation == "NUC" || *radiation == "nuc");
  if (radiation) {
    Write_Record(unit, "");
    Write_Record(unit, "");
  }
  Write_Record(unit, nuc ? neutrons : xrays);
  // The rule counts are the title lengths without their four leading blanks, so a changed title
  // needs a new count: the neutron title of the reflection list has 51 characters, the X-ray one
  // 49.
  Write_Record(unit, "    " + std::string(nuc ? neutron_rule : xray_rule, '='));
}

/// True when `text` holds the six limits of a box, and nothing else: the bound line of the
/// VESTA file is this text as it stands.
bool Box_Limits_Readable(const std::string& text) {
  std::istringstream words(text);
  int count = 0;
  for (std::string w; words >> w; ++count) {
    // Each word must be a finite number by itself. A seventh number is counted too, so it makes
    // the final test fail instead of being ignored.
    double v = 0.0;
    if (!Read_C_Real(w, v) || !std::isfinite(v)) return false;
  }
  return count == 6;
}

}  // namespace

// Returns an empty text when the commands can be used, else the message for the first problem
// found. Nothing in the run is changed.
std::string Check_Viewer_Commands(const Tavrin_Run_Type& run) {
  const std::vector<std::string> cmds = Split_Commands(run.VTL_Commands);
  if (cmds.size() > VTL_Commands_Capacity)
    return " => Too many viewer commands in VTL_CMD: " + std::to_string(cmds.size()) + " given, at most " +
           std::to_string(VTL_Commands_Capacity);
  int32_t conn = 0, poly = 0;
  for (const std::string& c : cmds) {
    // The length is taken without the surrounding blanks, as Entry drops the leading ones before
    // it cuts. A longer command would lose its end in the files, for instance the last limit of a
    // BOX.
    if (Strip_Text(c).size() > Command_Length)
      return " => Viewer command longer than 30 characters in VTL_CMD: " + Strip_Text(c);
    const std::string u = Upper_Case(c);
    if (!First_Non_Finite_Word(c).empty())
      return " => Viewer command with a number that is not finite (NaN or beyond 3.4e38) in VTL_CMD: " + Strip_Text(c);
    // The position found in the upper-case copy is used on the command itself, which works because
    // both have the same length. BOX is found anywhere in the command and in any case, and the
    // limits start right after it.
    if (const std::size_t p = u.find("BOX"); p != std::string::npos && !Box_Limits_Readable(c.substr(p + 3)))
      return " => The BOX viewer command in VTL_CMD needs six numbers (xmin xmax ymin ymax zmin zmax): " +
             Strip_Text(c);
    // CONN is tested first, so a command holding both words counts as CONN, the same choice
    // Write_VESTA_File makes.
    if (u.find("CONN") != std::string::npos)
      ++conn;
    else if (u.find("POLY") != std::string::npos)
      ++poly;
  }
  if (conn > run.Atm.Atom_Count || poly > run.Atm.Atom_Count)
    return " => More CONN or POLY viewer commands than atoms in VTL_CMD";
  return {};
}

void Write_VTL(Tavrin_Run_Type& run, std::string_view viewer_text, std::span<const float>, float cost) {
  // A viewer file that could not be written once is written no more: the annealing goes on,
  // and the run ends as failed (Results).
  if (!run.Viewer_Failure.empty()) return;
  // The text holds the file name and, after ".vtl", the commands: "run.vtl BOX 0 1 0 1 0 1" gives
  // the file "run.vtl" and one command. Without ".vtl" the whole text is the name and there are no
  // commands.
  const std::string text(viewer_text);
  const std::size_t dot = text.find(".vtl");
  const std::string file = dot == std::string::npos ? Trim_Text(text) : text.substr(0, dot + 4);
  const std::string commands = dot == std::string::npos ? std::string() : Adjust_Left(text.substr(dot + 4));
  if (cost < -1.0e30f) Write_Partial(6, "?");
  std::vector<std::string> cmds = Split_Commands(commands);
  // Commands beyond the capacity are dropped here without a message; the guard keeps resize from
  // adding empty ones.
  if (cmds.size() > VTL_Commands_Capacity) cmds.resize(VTL_Commands_Capacity);
  Set_Atoms_From_Refinable_Vector(run.Atm, "V");
  // Viewer_Failure is empty at this point because of the return at the top, so after the open it
  // holds text only if this open failed.
  const int u = Open_Result(file, run.Viewer_Failure);
  if (u >= 0) {
    Write_Record(u, "TITLE  VTL-file generated with Write_VTL");
    Write_Record(u, "SPACEG " + Trim_Text(Pad_Text(run.SpG.HM_Symbol, 20)));
    Write_Record(u, Fortran_Write("(a,3f12.5,3f8.3)", "CELL ", run.Cell.Cell_Len[0], run.Cell.Cell_Len[1],
                                  run.Cell.Cell_Len[2], run.Cell.Cell_Ang[0], run.Cell.Cell_Ang[1], run.Cell.Cell_Ang[2]));
    Write_Record(u, "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 ");
    for (const Atom_Site_Type& a : run.Atm.Atoms)
      Write_Record(u, Fortran_Write("(a,a20,a4,3f12.5,4x,a40)", "Atom ", Pad_Text(a.Label, 20),
                                    Pad_Text(a.Scat_Symbol, 4), a.Pos[0], a.Pos[1], a.Pos[2], Pad_Text(a.Info, 40)));
    for (const std::string& c : cmds) Write_Record(u, Strip_Text(Entry(c)));
    Write_Record(u, "!");
    run.Viewer_Failure = Close_Result(u, file);
  }
  // Failures of the open and of the close both arrive here. The message appears once per run,
  // since later calls return at the top while Viewer_Failure holds text.
  if (run.Viewer_Failure.empty()) return;
  Write_Record(6, run.Viewer_Failure);
  if (run.Listing >= 0) Write_Record(run.Listing, run.Viewer_Failure);
}

std::string Write_VESTA_File(Tavrin_Run_Type& run) {
  const std::string code = Trim_Text(run.File_Code);
  std::string failure;
  const int u = Open_Result(code + ".vesta", failure);
  if (u < 0) return failure;
  // The first four characters of Cif_Title are skipped; a title of four characters or fewer leaves
  // the title line blank.
  const std::string title = run.Cif_Title.size() > 4 ? Strip_Text(run.Cif_Title.substr(4)) : std::string();
  for (const char* l : {"#VESTA_FORMAT_VERSION 3.1.9", "", "", "CRYSTAL", "TITLE"}) Write_Record(u, l);
  Write_Record(u, "  " + title);
  Write_Record(u, "");
  Write_Record(u, "IMPORT_STRUCTURE");
  Write_Record(u, code + "_gen.cif");
  Write_Record(u, "");
  Write_Record(u, "");
  Write_Record(u, "BOUND");
  std::vector<std::string> cmds = Split_Commands(run.VTL_Commands);
  if (cmds.size() > VESTA_Commands_Capacity) cmds.resize(VESTA_Commands_Capacity);
  std::string box;
  // The first BOX command wins and later ones are ignored.
  for (const std::string& c : cmds) {
    const std::string e = Pad_Text(Entry(c), Command_Length);
    const std::size_t p = Upper_Case(e).find("BOX");
    if (p == std::string::npos) continue;
    box = e.substr(p + 3);
    break;
  }
  // The default limits serve both when there is no BOX command and when nothing follows the word
  // BOX.
  Write_Record(u, Len_Trim(box) == 0 ? "    -0.1      1.1      -0.1      1.1      -0.1     1.1 " : Trim_Text(box));
  Write_Record(u, "  0   0   0   0  0");
  Write_Record(u, "SBOND");
  std::vector<std::string> bonds, centres;
  for (const std::string& c : cmds) {
    // Padding to the full length leaves blanks behind a short name, so the two characters taken
    // for a POLY centre are "O " for oxygen, the form the bond species is given below.
    const std::string e = Pad_Text(Entry(c), Command_Length);
    const std::string up = Upper_Case(e);
    if (const std::size_t p = up.find("CONN"); p != std::string::npos) {
      bonds.push_back(Adjust_Left(e.substr(p + 4)));
    } else if (const std::size_t q = up.find("POLY"); q != std::string::npos) {
      centres.push_back(Adjust_Left(e.substr(q + 4)).substr(0, 2));
    }
  }
  for (std::size_t k = 0; k < bonds.size(); ++k) {
    // The species is the first word of the bond, brought to two characters to match the centres.
    // With "CONN Ti O 0 2.2" and "POLY Ti" the species "Ti" is among the centres and the third
    // flag of its line becomes 1; without the POLY command it is 0.
    const std::string species = Pad_Text(bonds[k].substr(0, bonds[k].find(' ')), 2);
    const bool centre = std::find(centres.begin(), centres.end(), species) != centres.end();
    Write_Record(u, Fortran_Write("(i3,a,a,5i3)", static_cast<int32_t>(k + 1), "  ", Trim_Text(bonds[k]), 0, 1,
                                  centre ? 1 : 0, 0, 1));
  }
  Write_Record(u, "  0 0 0 0");
  Write_Record(u, "");
  for (const char* l : {"STYLE", "MODEL   2  1  0", "SURFS   0  1  1", "SECTS  96  0"}) Write_Record(u, l);
  Write_Record(u, Fortran_Write("(a,i1)", "POLYS  ", centres.empty() ? 0 : 1));
  return Close_Result(u, code + ".vesta");
}

std::string Write_Prf_File(const Tavrin_Run_Type& run, const std::string& code) {
  const std::string name = Trim_Text(code) + ".prf";
  std::string failure;
  const int u = Open_Result(name, failure);
  if (u < 0) return failure;
  const Profile_List_Type& prof = run.Profile_Points;
  float ymax = 0.0f, ymin = 0.0f;
  // N_Points bounds the loops, not the size of Points: Read_Profile_Obs lowers the count when it
  // stops early and leaves the array at its full length.
  for (int32_t i = 0; i < prof.N_Points; ++i) {
    const Profile_Point_Type& p = prof.Points[static_cast<std::size_t>(i)];
    // The first point sets both extremes, so a profile lying wholly below zero is not measured
    // against the initial zeros. The maximum covers both curves, the minimum the observed one
    // alone.
    ymax = i == 0 ? std::max(p.Yobs, p.Ycal) : std::max({ymax, p.Yobs, p.Ycal});
    ymin = i == 0 ? p.Yobs : std::min(ymin, p.Yobs);
  }
  // Intensities are divided by ten until the largest is below 1.0e6: a maximum of 2.5e7 gives f =
  // 0.01 and ymax = 250000. From here on ymax is scaled, while ymin is not and still needs the
  // factor.
  float f = 1.0f;
  while (ymax * f >= 1.0e6f) f /= 10.0f;
  ymax *= f;
  // The decimals shrink as the maximum grows, so that it takes at most about seven of the eight
  // columns, leaving one for a sign: 99.99 goes with f8.4, 250000 with f8.0.
  const char* fmt = ymax < 100.0f       ? "(f12.4,4(a,f8.4))"
                    : ymax < 1000.0f    ? "(f12.4,4(a,f8.3))"
                    : ymax < 10000.0f   ? "(f12.4,4(a,f8.2))"
                    : ymax >= 100000.0f ? "(f12.4,4(a,f8.0))"
                                        : "(f12.4,4(a,f8.1))";
  Write_Record(u, " Observed and calculated profiles at the end of Tavro");
  Write_Record(u, Fortran_Write("(i3," + orvl::Apart_Integer_Descriptor(prof.N_Points, 7) + ",5f12.5,i5)", 1, prof.N_Points, run.Lambda_Obs, run.Lambda_Obs, 0.0f, 0.0f, 0.0f,
                                0));
  Write_Record(u, Fortran_Write("(3i6)", run.Obs_Reflections.NRef, 0, 0));
  Write_Record(u, " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
  for (int32_t i = 0; i < prof.N_Points; ++i) {
    const Profile_Point_Type& p = prof.Points[static_cast<std::size_t>(i)];
    // The difference curve is lowered by a quarter of the scaled maximum to lie beneath the
    // profile: with ymax = 800, f = 1, Yobs = 500 and Ycal = 480 the value is 20 - 200 = -180. The
    // last column is the same at every point.
    Write_Record(u, Fortran_Write(fmt, p.X, "\t", f * p.Yobs, "\t", f * p.Ycal, "\t", f * (p.Yobs - p.Ycal) - ymax / 4.0f,
                                  "\t", -f * ymin / 4.0f));
  }
  for (int32_t r = 0; r < run.Obs_Reflections.NRef; ++r) {
    const Hkl_Refl_Type& ref = run.Obs_Reflections.Ref[static_cast<std::size_t>(r)];
    // TwoTheta_Obs can be shorter than the reflection list, as Read_Int_Groups does not fill it;
    // the angle is then written as 0.
    const float tt = static_cast<std::size_t>(r) < run.TwoTheta_Obs.size() ? run.TwoTheta_Obs[static_cast<std::size_t>(r)]
                                                                          : 0.0f;
    Write_Record(u, Fortran_Write("(f12.4,a,a,a,i8,a,a,3i3,a,a,2i3)", tt, "\t", std::string(32, ' '), "\t", 0, "\t",
                                  "(", ref.H[0], ref.H[1], ref.H[2], ")", "\t", 0, 1));
  }
  return Close_Result(u, name);
}

void Write_FoFc_List(const Tavrin_Run_Type& run, int32_t unit, std::optional<std::string_view> radiation) {
  Write_List_Title(unit, radiation, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)", 51,
                   "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)", 49);
  Write_Record(unit, "");
  Write_Record(unit, "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta     Delta/Sigma");
  Write_Record(unit, "");
  const float s = run.Scale;
  // Observations of squared moduli (the F2obs-F2cal term alone) are compared with s Fc^2,
  // as that term compares them: with s Fc the deviations would mix F^2 and F.
  const bool squared = run.CostFunctPars.Active[C_F2obs_F2cal] != 0 && run.CostFunctPars.Active[C_Fobs_Fcal] == 0;
  float sum_delta = 0.0f, sum_fo = 0.0f;
  for (const Hkl_Refl_Type& r : run.Obs_Reflections.Ref) {
    // The deviation is on the scale of the observations, while the |Fobs| column is divided by the
    // scale: with s = 2, Fo = 10 and Fc = 4, not squared, the column shows 5 and the deviation is
    // 2.
    const float delta = r.Fo - s * (squared ? r.Fc * r.Fc : r.Fc);
    sum_delta += std::fabs(delta);
    sum_fo += r.Fo;
    // The floor of 0.0001 keeps a zero sigma from causing a division by zero.
    Write_Record(unit, Fortran_Write("(3i4,i5,6f12.5)", r.H[0], r.H[1], r.H[2], r.Mult, r.S, r.Fo / s, r.SFo, r.Fc,
                                     delta, delta / std::max(r.SFo, 0.0001f)));
  }
  Write_Record(unit, Fortran_Write("(a,f12.5)", "  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} = ",
                                   100.0f * sum_delta / sum_fo));
}

void Write_Gobs_List(Tavrin_Run_Type& run, int32_t unit, std::optional<std::string_view> radiation) {
  Write_List_Title(unit, radiation, "    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS(NEUTRONS)", 67,
                   "    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS(X-RAYS)", 65);
  Write_Record(unit, "");
  Write_Record(unit, "   H   K   L   Mult  SinTh/Lda  |Gobs|/Sc    SGobs/Sc      |Fc|       Delta    Delta/Sigma");
  Write_Record(unit, "");
  float sum_fc = 0.0f;
  for (const Hkl_Refl_Type& r : run.Obs_Reflections.Ref) sum_fc += std::fabs(r.Fc);
  // The scale is computed anew and stored in the run, so it replaces the earlier value for
  // whatever reads it afterwards. Sum_Obs = 500 against a sum of 250 gives 2; when the calculated
  // sum is practically zero, 1 is taken to avoid dividing by it.
  run.Scale = sum_fc <= 1.0e-7f ? 1.0f : run.Sum_Obs / sum_fc;
  const float s = run.Scale;
  float sum_delta = 0.0f, sum_g = 0.0f;
  for (int32_t g = 0; g < run.Obs_Groups.N_Groups; ++g) {
    const Obs_Group_Type& grp = run.Obs_Groups.Groups[static_cast<std::size_t>(g)];
    float gcal = 0.0f;
    for (int32_t m = 0; m < grp.Nref; ++m) {
      // Refl_Index counts from 1, as Read_Int_Groups stores it, hence Slot. Equivalent members may
      // share one entry: its Fc is then added once for each of them, and the indices listed are
      // those of the entry.
      const Hkl_Refl_Type& r = run.Obs_Reflections.Ref[Slot(grp.Refl_Index[static_cast<std::size_t>(m)])];
      gcal += r.Fc;
      Write_Record(unit, Fortran_Write("(3i4,i5,f12.5,24x,f12.5)", r.H[0], r.H[1], r.H[2], r.Mult, r.S, r.Fc));
    }
    // Unlike in Write_FoFc_List, the deviation is on the scale of Fc: Gobs = 10 with s = 2 and
    // members of 3 and 1 gives 5 - 4 = 1.
    const float delta = grp.Gobs / s - gcal;
    sum_delta += std::fabs(delta);
    sum_g += grp.Gobs / s;
    // The 29 blanks span the indices, multiplicity and SinTh/Lda of the member lines (3 x 4 + 5 +
    // 12), which puts the group sum right under the members' Fc.
    Write_Record(unit, Fortran_Write("(29x,5f12.5)", grp.Gobs / s, grp.SGobs / s, gcal, delta,
                                     delta / std::max(grp.SGobs / s, 0.0001f)));
  }
  Write_Record(unit, Fortran_Write("(a,f12.5)", "  =>  R-Factor(%) (Sum {|Gobs-Sum{|Fc|}}/Sum{Gobs} = ",
                                   100.0f * sum_delta / sum_g));
}

}  // namespace tavrin
