// output_files.cpp
// The result files of the PDF program: pairs file, calculated G(r), observed-calculated
// comparison, VESTA file of the first phase and the selection of sharpened pairs. Every
// number has a field of its own with at least one blank before it, so that the files read
// back as columns.
#include <algorithm>
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/math/error_state.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

/// A result file written whole on a free unit: it takes the place of the earlier file only
/// when Close() finds that all of its text reached the disk; a run that stops before drops it,
/// the earlier file staying as it was. `failure` is the message of the stop when it cannot be
/// opened (the output helper's words, with the reason, follow it).
class Out_File {
 public:
  Out_File(const std::string& name, std::string failure) : failure_(std::move(failure)) {
    unit_ = Find_Free_Unit_Number();
    if (unit_ < 0) STOP_PROGRAM(failure_);
    if (Open_Replacing_Unit(unit_, name) != Iostat_OK) {
      unit_ = -1;
      STOP_PROGRAM(failure_, Fortran_Io_Message());
    }
  }
  ~Out_File() {
    // A unit is still held here only when Close() was not reached, so the unfinished text is
    // dropped. The status is ignored because a destructor has no good way to report it.
    if (unit_ >= 0) (void)Close_Unit(unit_, true);
  }
  // Two copies would hold the same unit number and both close it, so the object has one owner.
  Out_File(const Out_File&) = delete;
  Out_File& operator=(const Out_File&) = delete;
  void Line(std::string_view text) const { Write_Record(unit_, text); }
  template <class... A>
  void Format(std::string_view format, const A&... args) const {
    Unit_Write(unit_, format, args...);
  }
  /// Closes the file; one whose text did not all reach it (a full disk) stops the run with
  /// the file and the reason, not with the message of a failed open.
  void Close() {
    const int ios = Close_Unit(unit_);
    // The unit is given up before the status is looked at, so the destructor does not close the
    // same unit a second time, whether or not the stop below follows.
    unit_ = -1;
    if (ios != Iostat_OK) STOP_PROGRAM(Fortran_Io_Message());
  }
  int32_t Unit() const { return unit_; }

 private:
  // A negative value means that no file is held, and the destructor then does nothing.
  int32_t unit_ = -1;
  std::string failure_;
};

// Labels are compared after this cut, so two that differ only beyond character n count as the
// same.
std::string Cut(std::string_view s, std::size_t n) { return Trim_Text(s.substr(0, std::min(s.size(), n))); }

/// The label of the asymmetric atom a super-cell atom comes from.
std::string Parent_Label(const std::string& label) {
  // The last 11 characters are taken as the suffix of the super-cell atom: a label of 13
  // characters gives its first 2. One of 11 or fewer gives an empty text, which matches no
  // labelled atom.
  const std::string t = Trim_Text(label);
  return t.size() >= 11 ? t.substr(0, t.size() - 11) : std::string();
}

// With "EXPONENT" the factor depends on the distance: Sharpf = 1 and r = 2 give 1 - exp(-2) =
// 0.865, and r = 0 gives 0. Any other model name gives Sharpf itself at each r. The value is used
// for the listing; it does not decide which pairs are marked.
float Sharpening_Factor(const Sorbanel_Model_Type& model, std::size_t s, float r) {
  const PDF_Phase_Type& ph = model.Phases[s];
  return Trim_Text(model.Sharp_Model[s]) == "EXPONENT" ? 1.0f - std::exp(-ph.Sharpf * r) : ph.Sharpf;
}

// The fractional difference b - a is turned into Cartesian components by the cell matrix before
// its length is taken. No lattice translation is tried, so this is the distance between the two
// positions as given, not to the nearest image.
float Cartesian_Distance(const Cell_Type& cell, const Atom_Vector& a, const Atom_Vector& b) {
  Atom_Vector y{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) y[i] += cell.Cr_Orth_cel[i][k] * (b[k] - a[k]);
  return std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
}

}  // namespace

void Write_Pairs_File(Sorbanel_Model_Type& model, int32_t p, int32_t q, const std::string* file_name) {
  const PDF_Phase_Type& ph = Phase_Of(model, q);
  // A null file_name selects the pairs file named in the phase.
  const std::string name = file_name ? *file_name : Trim_Text(ph.Pairfile);
  Out_File f(name, "Error opening the file: " + name + " ... Check if the file is already opened in another process!");
  const Pair_Table_Type& table = Pair_Table_Of(model, p, q);
  // The histograms are not selected by p and q, unlike the table above, so they must be those of
  // this pattern and phase at the time of the call.
  const std::vector<Pair_Histogram_Type>& hist = model.Pairs_PDF.Histograms;
  // The number of kinds comes from the histograms but also indexes the table, which needs at least
  // as many labels and weights and twice as many Pair_Scatt values.
  const auto kinds = static_cast<int32_t>(hist.size());
  f.Line("# List of generated pairs for given compound of formula: " + Trim_Text(ph.Formula));
  f.Format("(a,i5)", "# Number of different kind of pairs: ", kinds);
  f.Line("# Number of distances for each kind: ");
  for (int32_t k = 1; k <= kinds; ++k)
    f.Format("(i8,6x,a)", hist[Slot(k)].Count, Trim_Text(Table_Entry(table.Pair_Label, k, "Pair_Label")));
  for (int32_t k = 1; k <= kinds; ++k) {
    const std::size_t t = Slot(k);
    f.Line("# Label      bi          bj           amp");
    // The label is padded to 8 characters but a longer one keeps its full length. Pair_Scatt holds
    // two values per kind, side by side: the first kind uses entries 0 and 1, the second 2 and 3.
    f.Format("(2x,a,2(1x,f12.6),1x,f12.6)", Pad_Text(table.Pair_Label[t], std::max<std::size_t>(8, table.Pair_Label[t].size())),
             table.Pair_Scatt[2 * t], table.Pair_Scatt[2 * t + 1], table.Pair_Weight[t]);
    f.Line("#   Num   Rij         fwhm        mult");
    const Pair_Histogram_Type& h = hist[t];
    for (int32_t j = 1; j <= h.Count; ++j)
      f.Format("(i6,2(1x,f12.6),1x,i5)", j, h.Distance[Slot(j)], h.FWHM[Slot(j)], h.Multiplicity[Slot(j)]);
  }
  f.Close();
}

/// Stops the run, before `file_name` is opened, when a value of a G(r) column does not fit
/// the field it would be written in.
void Check_Column(const std::vector<float>& values, std::size_t n, const char* what, Field_Type field,
                  const std::string& file_name) {
  // A column shorter than n is checked as far as it goes. The message gets a capital T in place of
  // its first character and counts the points from 1.
  for (std::size_t k = 0; k < std::min(n, values.size()); ++k)
    if (const std::string overflow = Field_Overflow_Text(what, values[k], field); !overflow.empty())
      STOP_PROGRAM("T" + overflow.substr(1) + " (file " + Trim_Text(file_name) + ", point " + std::to_string(k + 1) + ")");
}

void Write_Calculated_GR(const PDF_Pattern_Type& pattern, const std::string& file_name) {
  {
    // A negative Npts is raised to 0 before the cast, which would otherwise make it a huge count.
    // The shortest array sets the limit: Npts = 100 with an empty Gcalc gives n = 0.
    const auto n = std::min({static_cast<std::size_t>(std::max(pattern.Npts, 0)), pattern.R.size(),
                             pattern.Gcalc.size(), pattern.Sigma.size()});
    // These widths and decimals must stay equal to those of the format that writes the points
    // below, or the check would pass values that do not fit.
    Check_Column(pattern.R, n, "distance", {12, 5}, file_name);
    Check_Column(pattern.Gcalc, n, "calculated G(r)", {13, 6}, file_name);
    Check_Column(pattern.Sigma, n, "sigma of G(r)", {13, 6}, file_name);
  }
  Out_File f(file_name, "Error opening the file: " + file_name);
  f.Line("XYDATA");
  f.Line("TITLE Calculated PDF(r) for ''");
  f.Line("Scattering variable: Distance");
  f.Line("# R           Gcalc(R)");
  // Must give the same count as in the check above, so that no point is written unchecked. With n
  // = 0 the file still gets its heading and a zero NPOINTS.
  const auto n = std::min({static_cast<std::size_t>(std::max(pattern.Npts, 0)), pattern.R.size(), pattern.Gcalc.size(),
                           pattern.Sigma.size()});
  f.Format("(a,i6)", "NPOINTS: ", static_cast<int32_t>(n));
  f.Line("Legend_X    Distance");
  f.Line("Legend_Y      G(R)");
  // Sigma goes out as the third column, after r and the calculated value.
  for (std::size_t k = 0; k < n; ++k) f.Format("(2x,f12.5,2(1x,f13.6))", pattern.R[k], pattern.Gcalc[k], pattern.Sigma[k]);
  f.Close();
}

void Write_PDF_Prf(Sorbanel_Model_Type& model, const PDF_Pattern_Type& pattern, const std::string& base_name) {
  // A name with ".prf" anywhere in it is used unchanged; otherwise the extension is added, so
  // "run" becomes "run.prf".
  const std::string name = base_name.find(".prf") != std::string::npos ? base_name : Trim_Text(base_name) + ".prf";
  {
    const auto n = std::min({static_cast<std::size_t>(std::max(pattern.Npts, 0)), pattern.R.size(), pattern.Gobs.size(),
                             pattern.Sigma.size(), pattern.Gcalc.size()});
    // The fields here are narrower than in Write_Calculated_GR and follow this file's own point
    // format; change both together.
    Check_Column(pattern.R, n, "distance", {10, 5}, name);
    Check_Column(pattern.Gobs, n, "observed G(r)", {12, 6}, name);
    Check_Column(pattern.Sigma, n, "sigma of G(r)", {12, 6}, name);
    Check_Column(pattern.Gcalc, n, "calculated G(r)", {12, 6}, name);
  }
  Out_File f(name, "Error opening the file: " + name);
  f.Line("Title: Observed-Calculated PDF(r) for " + Trim_Text(pattern.Datafile));
  f.Line("# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)");
  for (const PDF_Phase_Type& ph : model.Phases)
    f.Line("Pairs file for phase '" + Trim_Text(ph.Title) + "' : " + Trim_Text(ph.Pairfile));
  // The points that have values: a pattern of a calculation that was not computed has none.
  const auto n = std::min({static_cast<std::size_t>(std::max(pattern.Npts, 0)), pattern.R.size(), pattern.Gobs.size(),
                           pattern.Sigma.size(), pattern.Gcalc.size()});
  f.Format("(a,i6)", "NPOINTS: ", static_cast<int32_t>(n));
  f.Line("Legend_X    Distance(Angstroms)");
  f.Line("Legend_Y      G(R)");
  for (std::size_t k = 0; k < n; ++k)
    f.Format("(2x,f10.5,3(1x,f12.6))", pattern.R[k], pattern.Gobs[k], pattern.Sigma[k], pattern.Gcalc[k]);
  f.Close();
}

// The VTL commands are sorted into a drawing box, bonds and polyhedra first, and the file is
// opened only once their numbers are accepted. The atoms themselves are not written: VESTA imports
// them from a CIF file.
void Write_PDF_Vesta(Sorbanel_Model_Type& model) {
  const std::string name = Trim_Text(model.Output_Code) + ".vesta";
  // Upper limit for the bond list and for the polyhedron list; a negative atom count is taken as
  // 0.
  const auto n_atoms = static_cast<std::size_t>(std::max(Table_Entry(model.Phase_Atoms, 1, "Phase_Atoms").Atom_Count, 0));
  std::vector<std::string> bonds, poly;
  std::string bound;
  bool box = false;
  for (const std::string& cmd : model.VTL_Commands) {
    // Keywords are searched in the upper-case copy, but the text after them is cut from the
    // original, since the case of atom symbols must be kept.
    const std::string up = Upper_Case(cmd);
    // The first BOX command wins and later ones are ignored.
    if (const std::size_t p = up.find("BOX"); !box && p != std::string::npos) {
      box = true;
      bound = Trim_Text(cmd.substr(p + 3));
    }
    if (const std::size_t p = up.find("CONN"); p != std::string::npos) {
      // "CONN Ti O 0 2.1" is split into the first atom "Ti", the second "O" and the remainder "0
      // 2.1". The first atom is padded to two characters because the SBOND loop reads it back from
      // the first two characters of the entry. A command holding both CONN and POLY is taken as
      // CONN.
      std::string rest = Adjust_Left(cmd.substr(p + 4));
      const std::size_t blank = rest.find(' ');
      const std::string a = Pad_Text(rest.substr(0, blank), 2);
      rest = blank == std::string::npos ? std::string() : Strip_Text(rest.substr(blank));
      const std::size_t b2 = rest.find(' ');
      bonds.push_back(a + "  " + rest.substr(0, b2 == std::string::npos ? rest.size() : b2 + 1) + "  " +
                      (b2 == std::string::npos ? std::string() : rest.substr(b2 + 1)));
    } else if (const std::size_t q = up.find("POLY"); q != std::string::npos) {
      poly.push_back(Pad_Text(Adjust_Left(cmd.substr(q + 4)), 2));
    }
  }
  // The bond and polyhedron lists have one place per atom of the phase.
  if (bonds.size() > n_atoms || poly.size() > n_atoms)
    STOP_PROGRAM("Too many CONN or POLY commands in VTL_CMD lines: at most one of each per atom of phase 1 (" +
                 std::to_string(n_atoms) + ")");
  Out_File f(name, "Error opening the file: " + name);
  f.Line("#VESTA_FORMAT_VERSION 3.1.9");
  f.Line(" ");
  f.Line(" ");
  f.Line("CRYSTAL");
  f.Line("TITLE");
  f.Line("  " + Trim_Text(Phase_Of(model, 1).Title));
  f.Line(" ");
  f.Line("IMPORT_STRUCTURE");
  // The CIF file shares the output code and must exist when VESTA opens this one; it is not made
  // here.
  f.Line(Trim_Text(model.Output_Code) + ".cif");
  f.Line(" ");
  f.Line(" ");
  f.Line("BOUND");
  // Without a BOX text the range is -0.1 to 1.1 on each axis, a little more than one cell, so that
  // atoms at both 0 and 1 are drawn.
  f.Line(Len_Trim(bound) == 0 ? std::string("    -0.1      1.1      -0.1      1.1      -0.1     1.1 ") : bound);
  f.Line("  0   0   0   0  0");
  f.Line("SBOND");
  for (std::size_t n = 0; n < bonds.size(); ++n) {
    const std::string a = Trim_Text(bonds[n].substr(0, 2));
    // The third flag is 1 when the bond's first atom also has a POLY command: with "POLY Ti", a
    // Ti-O bond ends in 0 1 1 0 1.
    const int32_t in_poly = std::any_of(poly.begin(), poly.end(), [&](const std::string& s) { return Trim_Text(s) == a; }) ? 1 : 0;
    f.Format("(i3,a,5i3)", static_cast<int32_t>(n + 1), "  " + Trim_Text(bonds[n]), 0, 1, in_poly, 0, 1);
  }
  // The line of zeros ends the bond list and is needed even when there are no bonds.
  f.Line("  0 0 0 0");
  f.Line(" ");
  f.Line("STYLE");
  f.Line("MODEL   2  1  0");
  f.Line("SURFS   0  1  1");
  f.Line("SECTS  96  0");
  f.Format("(a,i1)", "POLYS  ", poly.empty() ? 0 : 1);
  f.Close();
}

// Takes each pair of atoms once, with i < j, so 4 atoms give 6 distances and a single atom gives
// none. The three lists run in parallel, and label1 belongs to the atom that comes first in the
// phase.
void List_Intra_Distances(Sorbanel_Model_Type& model, int32_t phase, int32_t& count, std::vector<float>& distances,
                          std::vector<std::string>& label1, std::vector<std::string>& label2) {
  const Atom_Site_List_Type& atoms = Table_Entry(model.Phase_Atoms, phase, "Phase_Atoms");
  const Cell_Type& cell = model.Phase_Cell[Slot(phase)];
  distances.clear();
  label1.clear();
  label2.clear();
  for (int32_t i = 1; i < atoms.Atom_Count; ++i)
    for (int32_t j = i + 1; j <= atoms.Atom_Count; ++j) {
      distances.push_back(Distance_Fractional(atoms.Atoms[Slot(i)].Pos, atoms.Atoms[Slot(j)].Pos, cell));
      label1.push_back(Pad_Text(atoms.Atoms[Slot(i)].Label, 20));
      label2.push_back(Pad_Text(atoms.Atoms[Slot(j)].Label, 20));
    }
  count = static_cast<int32_t>(distances.size());
}

void Write_Sharpened_Distances(Sorbanel_Model_Type& model, const std::string& output_code, bool listing) {
  // Marks of an earlier call are discarded. The tables are rebuilt whether or not a listing is
  // wanted; without one, f stays empty.
  model.Sharp_Pair_Table.assign(static_cast<std::size_t>(model.N_Phases), {});
  std::optional<Out_File> f;
  if (listing) {
    const std::string name = Trim_Text(output_code) + "_dist_sharp.out";
    f.emplace(name, "Error opening the file: " + name);
    f->Line(" DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED");
    f->Line(" =================================================");
  }
  static constexpr std::array<const char*, 3> mode_names = {"Restr_Dist", "Intra_Dist", "All_Dist  "};
  // Counts the phases that have restraints, not the restraints.
  int32_t any_restraints = 0;
  for (int32_t n : model.N_Distance_Restraints) any_restraints += n > 0 ? 1 : 0;
  // The restraints of all phases lie in one list, phase after phase. With 3 in phase 1 and 2 in
  // phase 2, the second phase starts at offset 3 and uses entries 4 and 5.
  std::size_t block_start = 0;
  for (int32_t d = 1; d <= model.N_Phases; ++d) {
    const std::size_t s = Slot(d);
    const Atom_Site_List_Type& asym = model.Phase_Atoms[s];
    const Atom_Site_List_Type& super = model.Supercell_Atoms[s];
    const Cell_Type& cell = model.Phase_Cell[s];
    const auto n_asym = static_cast<std::size_t>(asym.Atom_Count);
    std::vector<bool>& table = model.Sharp_Pair_Table[s];
    // One row per super-cell atom o, one column per asymmetric atom m, at o * n_asym + m: with 4
    // asymmetric atoms, o = 2 and m = 1 is entry 9. All start unmarked and stay so for a mode
    // other than 1 to 3.
    table.assign(super.Atoms.size() * n_asym, false);
    const int32_t c = model.Sharp_Distances[s];
    const int32_t n_restr = model.N_Distance_Restraints[s];
    const std::size_t block = block_start;
    // Advanced before the mode is looked at, so that the restraints of a phase in another mode are
    // still stepped over.
    block_start += static_cast<std::size_t>(std::max(n_restr, 0));
    // Modes 1 and 2 consider only super-cell atoms with operator number 1; mode 3 does not ask.
    auto qualifying = [&](std::size_t o) { return model.Supercell_Operator[s][o] == 1; };
    auto header = [&](std::string_view columns) {
      if (!f) return;
      // The index c - 1 holds because the header is called only from the branches where c is 1, 2
      // or 3.
      f->Line(std::string("Mode  :") + mode_names[static_cast<std::size_t>(c - 1)]);
      f->Line("Model :" + model.Sharp_Model[s]);
      f->Line(columns);
    };
    // The test is over all phases: a phase without restraints still gets its heading when another
    // has some, but marks nothing.
    if (c == 1 && any_restraints > 0) {
      header("   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij");
      int32_t running = 0;
      for (std::size_t m = 0; m < n_asym; ++m)
        for (std::size_t o = 0; o < super.Atoms.size(); ++o) {
          if (!qualifying(o)) continue;
          const float r = Cartesian_Distance(cell, asym.Atoms[m].Pos, super.Atoms[o].Pos);
          const std::string lm = Cut(asym.Atoms[m].Label, 10), lo = Cut(Parent_Label(super.Atoms[o].Label), 10);
          for (int32_t k = 1; k <= n_restr; ++k) {
            const PDF_Distance_Restraint& dr = Table_Entry(model.Distance_Restraints, static_cast<int64_t>(block) + k, "Distance_Restraints");
            const std::string l1 = Trim_Text(Table_Entry(asym.Atoms, dr.P[0], "restraint atoms").Label);
            const std::string l2 = Trim_Text(Table_Entry(asym.Atoms, dr.P[1], "restraint atoms").Label);
            // Both labels must match in this order, and the distance must lie less than 0.5 from
            // the restraint: for 1.54, r = 1.90 passes and r = 2.10 does not.
            if (l1 != lm || l2 != lo || std::fabs(dr.Obs - r) >= 0.5f) continue;
            // There is no break after a match, so a pair that meets two restraints is listed twice
            // under its own running numbers; the mark is simply set again.
            ++running;
            table[o * n_asym + m] = true;
            if (f)
              f->Format("(6i8,a,2f10.4,a,f10.5)", running, k, static_cast<int32_t>(m + 1), static_cast<int32_t>(o + 1), dr.P[0],
                        dr.P[1], std::string(8, ' ') + Pad_Text(lm, 10) + "  " + Pad_Text(lo, 10), dr.Obs, r,
                        "  Sharpening Factor:", Sharpening_Factor(model, s, r));
          }
        }
    } else if (c == 2) {
      header("   Ndist   Num(i)  Num(j)   Atm(i)-Lab   Atm(j)-Lab    Intra_Dist     rij");
      int32_t count = 0;
      std::vector<float> dist;
      std::vector<std::string> l1, l2;
      // The reference distances within the phase; the super-cell pairs below are compared with
      // them by label and length.
      List_Intra_Distances(model, d, count, dist, l1, l2);
      for (std::size_t t = 0; t < n_asym; ++t)
        for (std::size_t o = 0; o < super.Atoms.size(); ++o) {
          if (!qualifying(o)) continue;
          const float r = Distance_Fractional(asym.Atoms[t].Pos, super.Atoms[o].Pos, cell);
          const std::string lt = Cut(asym.Atoms[t].Label, 10), lo = Cut(Parent_Label(super.Atoms[o].Label), 10);
          for (std::size_t k = 0; k < dist.size(); ++k) {
            if (Cut(l1[k], 10) != lt || Cut(l2[k], 10) != lo || std::fabs(dist[k] - r) >= 0.5f) continue;
            table[o * n_asym + t] = true;
            if (f)
              f->Format("(3i8,a,2f10.4,a,2f10.4)", static_cast<int32_t>(k + 1), static_cast<int32_t>(t + 1),
                        static_cast<int32_t>(o + 1), std::string(7, ' ') + Pad_Text(lt, 10) + "  " + Pad_Text(lo, 10),
                        dist[k], r, "  Sharpening Factor:", Sharpening_Factor(model, s, r));
            // One match settles the mark, so each pair is listed at most once, with the number of
            // the first distance that fits.
            break;
          }
        }
    } else if (c == 3) {
      header("All interatomic distances are affected by the sharpening factor");
      std::fill(table.begin(), table.end(), true);
    }
  }
  // The listing takes its final place only here; a stop in the loops above leaves an earlier one
  // as it was.
  if (f) f->Close();
}

}  // namespace sorbanel
