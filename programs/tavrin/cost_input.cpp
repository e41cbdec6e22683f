// cost_input.cpp
// The cost-function instructions of the input file: which terms take part and with which
// weights, the neighbour limit, wavelength, radiation, expected coordination numbers,
// anti-bump relations and species tolerance; the bond-valence list they need; the listings
// of the selection and of the final costs.
#include <cmath>
#include <optional>

#include "library/atoms/structure_geometry.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tavrin/tavrin.hpp"

namespace tavrin {

using namespace orvl;

namespace {

/// A line as the instructions are recognised: left-adjusted, cut to 132 characters and
/// lower-cased, without its comment.
std::string Instruction_Text(const std::string& line) {
  // Adjusting comes before cutting, so leading blanks don't use up the 132 characters, and the
  // columns counted later start at the keyword. "  OPTI Dis-Restr 2.0 ! x" becomes "opti dis-restr
  // 2.0".
  std::string t = Trim_Text(Lower_Case(Adjust_Left(line).substr(0, std::min<std::size_t>(line.size(), 132))));
  std::size_t bang = t.find('!');
  if (bang != std::string::npos) t = Trim_Text(t.substr(0, bang));
  return t;
}

// Columns count from 1: column 5 of "dmax 4.0" gives " 4.0". A line that is too short yields an
// empty string, where substr alone could throw.
std::string From_Column(const std::string& t, std::size_t column) {
  return t.size() >= column ? t.substr(column - 1) : std::string();
}

// Only records the error; it doesn't stop anything, so callers return after it. A later failure
// replaces the message of an earlier one.
void Cost_Failure(Tavrin_Run_Type& run, const std::string& message) {
  run.Cost_Error = true;
  run.Cost_Error_Mess = Trim_Text(Message_Within(message, Cost_Error_Mess_Length));
}

/// Names of the terms on an "opti" line, in the order they are searched.
struct Opti_Name {
  // Written in lower case, because it is searched in text that Instruction_Text has lowered.
  const char* name;
  int32_t term;
};
// "bvs_coulomb" must stay after "bond-valence". A name missing from the line clears its weight,
// and the Coulomb entry then writes the bond-valence weight; in the other order that weight would
// be wiped out.
constexpr Opti_Name Opti_Names[] = {
    {"f2obs-f2cal", C_F2obs_F2cal}, {"fobs-fcal", C_Fobs_Fcal},         {"fofc-powder", C_FoFc_Powder},
    {"dis-restr", C_Dis_Restr},     {"ang-restr", C_Ang_Restr},         {"tor-restr", C_Tor_Restr},
    {"bond-valence", C_Bond_Valence}, {"bvs_coulomb", C_Coulomb},       {"coordination", C_Coordination},
    {"anti_bump", C_Anti_Bump},     {"powder_profile", C_Powder_Profile}, {"powder_wprofile", C_Powder_WProfile},
};

/// Position of `name` in `text` as a whole term name: "powder_profile" is not found inside
/// "powder_wprofile" and "fobs-fcal" is not found inside "f2obs-f2cal".
std::size_t Find_Term(const std::string& text, const std::string& name) {
  for (std::size_t p = text.find(name); p != std::string::npos; p = text.find(name, p + 1)) {
    // A hit in the middle of a longer word is passed over and the search goes on one character
    // further.
    const bool starts = p == 0 || text[p - 1] == ' ' || text[p - 1] == ',';
    if (starts) return p;
  }
  return std::string::npos;
}

// Each "opti" line sets or clears every term in the table, so a second line replaces the first and
// doesn't add to it.
void Read_Opti_Line(Tavrin_Run_Type& run, const std::string& text, bool coordination_given) {
  CostFunctPars_Type& cf = run.CostFunctPars;
  for (const Opti_Name& o : Opti_Names) {
    const std::string name = o.name;
    const std::size_t p = Find_Term(text, name);
    const auto k = static_cast<std::size_t>(o.term);
    if (p == std::string::npos) {
      cf.Active[k] = 0;
      cf.Weight[k] = 0.0f;
      continue;
    }
    // The weight is read from what follows the name, up to the end of the line. In "opti dis-restr
    // 2.0 ang-restr" the first term gets 2 and the second, with nothing after it, gets 1.
    const std::string rest = text.substr(p + name.size());
    if (o.term == C_Coulomb) {
      float w5 = 0.0f, w6 = 0.0f;
      // Both weights must be readable; if either is missing, both become 1.
      if (List_Read(rest, w5, w6) != Iostat_OK) w5 = w6 = 1.0f;
      cf.Active[k] = 1;
      // Sets the weight without switching the bond-valence term on. General_Cost_Function adds
      // that part whenever the Coulomb term is active.
      cf.Weight[C_Bond_Valence] = w5;
      cf.Weight[k] = w6;
      continue;
    }
    // The term compares with expected coordination numbers, so without a "coor" line read earlier
    // it is switched off even though it was named.
    if (o.term == C_Coordination && !coordination_given) {
      cf.Active[k] = 0;
      cf.Weight[k] = 0.0f;
      continue;
    }
    float w = 0.0f;
    if (List_Read(rest, w) != Iostat_OK) w = 1.0f;
    cf.Active[k] = 1;
    cf.Weight[k] = w;
    if (o.term == C_Coordination) {
      float sum = 0.0f;
      for (const Atom_Site_Type& a : run.Atm.Atoms) sum += a.Extra[3];
      // Turns the summed deviations into a percentage of the summed expected numbers: expected 6
      // and 4 give a scale of 10.
      cf.Coord_Scale = 100.0f / sum;
    }
  }
}

// Goes through the lines twice: once to count the relations and size the arrays, once to read
// them. The keyword includes its blank, six characters in all, so values start at column 7.
void Read_Anti_Bump(Tavrin_Run_Type& run, const File_Lines_Type& lines) {
  CostFunctPars_Type& cf = run.CostFunctPars;
  int32_t count = 0;
  for (const std::string& line : lines.Text_Lines)
    if (Lower_Case(Adjust_Left(line)).compare(0, 6, "damin ") == 0) ++count;
  cf.N_AntiBump = 0;
  if (count <= 0) return;
  cf.AB_Species1.assign(static_cast<std::size_t>(count), "  ");
  cf.AB_Species2.assign(static_cast<std::size_t>(count), "  ");
  cf.AB_Dmin.assign(static_cast<std::size_t>(count), 0.0f);
  cf.AB_Power.assign(static_cast<std::size_t>(count), 0);
  int32_t n = 0;
  for (const std::string& line : lines.Text_Lines) {
    // The species are read from the line in its original case, since Cost_Anti_Bump compares them
    // exactly with the atoms' chemical symbols. Only the keyword test uses lower case.
    const std::string left = Adjust_Left(line);
    if (Lower_Case(left).compare(0, 6, "damin ") != 0) continue;
    std::string s1, s2;
    float dmin = 0.0f;
    int32_t power = 0;
    // An unreadable line is skipped before n advances, so the good relations stay contiguous. If
    // the second of three fails, slots 0 and 1 are filled and N_AntiBump becomes 2.
    if (List_Read(From_Column(left, 7), s1, s2, dmin, power) != Iostat_OK) continue;
    const auto k = static_cast<std::size_t>(n++);
    cf.AB_Species1[k] = Pad_Text(s1, 2);
    cf.AB_Species2[k] = Pad_Text(s2, 2);
    cf.AB_Dmin[k] = dmin;
    cf.AB_Power[k] = power;
  }
  if (n < count) Write_Record(6, " " + std::string(" => Warning: some anti-bump relations are badly written! "));
  // Counts the relations actually read. The arrays may be longer, so loops must stop at this
  // number and not at the array size.
  cf.N_AntiBump = n;
}

// In angstrom. The failure message in Set_Bond_Valence_List spells out the 10, so the two must be
// changed together.
constexpr float Dmax_Limit = 10.0f;

// Prepares what the bond-valence, Coulomb and anti-bump terms share: a copy of the atoms, the
// species list and the neighbour tables. Each step returns on failure, because the next ones build
// on it.
void Set_Bond_Valence_List(Tavrin_Run_Type& run, std::optional<float> tol) {
  CostFunctPars_Type& cf = run.CostFunctPars;
  if (run.Atm.Atom_Count <= 0) {
    Cost_Failure(run, " Fatal Error: 0 atoms! => Atom-list must be allocated before calling Readn_Set_CostFunctPars");
    return;
  }
  Allocate_BVS_Atom_List(run.Atm.Atom_Count, run.Ac_BVS);
  // The copies take Extra[3] along, so the "coor" lines must have been read by now for the
  // expected coordination numbers to reach this list.
  for (int32_t i = 0; i < run.Atm.Atom_Count; ++i)
    run.Ac_BVS.Atom[static_cast<std::size_t>(i)] = run.Atm.Atoms[static_cast<std::size_t>(i)];
  if (!Species_List_From_Atoms(run.Ac_BVS, run.SpG.Multiplicity, tol)) {
    Cost_Failure(run, Bond_Valence_Error_Text());
    return;
  }
  // The neighbour tables grow with the cube of the distance limit.
  if (!(cf.Dmax > 0.0f && cf.Dmax <= Dmax_Limit)) {
    // The test is written as a negated range so that a NaN, which fails any comparison, is refused
    // as well.
    Cost_Failure(run, " => The neighbour distance DMAX must lie above 0 and not above 10 angstrom");
    return;
  }
  // The tables are allocated for this Dmax, and Coordination_Step searches with the same value. A
  // larger Dmax set later would need a new allocation.
  Allocate_Coordination_Info(run.Atm.Atom_Count, run.SpG.Multiplicity, cf.Dmax, cf.Max_Coor);
  // The anti-bump term needs just neighbours and distances, so with it alone no bond-valence
  // parameters are looked up and none can be reported as missing.
  if (cf.Active[C_Bond_Valence] != 0 || cf.Active[C_Coulomb] != 0) {
    Set_Table_d0_b(run.Ac_BVS);
    if (Bond_Valence_Error()) Cost_Failure(run, Bond_Valence_Error_Text());
  }
}

/// The text of each term's line in the listings (k = 6 has two lines of its own).
std::string Term_Text(int32_t k, bool final_listing) {
  // The case numbers are the term indices that the listings pass as k, so renumbering the terms
  // means changing them here too.
  switch (k) {
    case 0: return "  => Cost(F2obs-F2cal): Optimization of C0=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: ";
    case 1: return "  => Cost(Fobs-Fcal): Optimization of C1=Sum|Fobs-Fcal|/Sum|Fobs|, with weight: ";
    case 2: return "  => Cost(dis-restr): Optimization of C2=Sum{w(dobs-dcal)^2}, w=1/var(d),with weight: ";
    case 3: return "  => Cost(Ang-restr): Optimization of C3=Sum{w(Ang_obs-Ang_cal)^2}, w=1/var(Ang),with weight: ";
    case 4: return "  => Cost(Tor-restr): Optimization of C4=Sum{w(Tor_obs-Tor_cal)^2}, w=1/var(Tor),with weight: ";
    case 5: return "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}, with weight: ";
    case 7: return "  => Cost(FoFc-Powder): Optimization of C7=Sum|Gobs-Sum(Fcal)|/Sum|Gobs|, with weight: ";
    case 8: return "  => Cost(Coordination): Optimization of C8=Sum|Coord-Efcn|/Sum|Coord|, with weight: ";
    case 9: return "  => Cost(Anti_Bump): Optimization of C9=Sum{(dmin/d)**power}, with weight: ";
    case 10: return "  => Cost(Powder_Profile): Optimization of C10=Sum{|yiobs-yicalc|/|yiobs|}, with weight: ";
    case 11:
      return final_listing
                 ? "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}, with weight: "
                 : "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}=Chi2, with weight: ";
    // Index 6 ends up here and gives an empty text; the listings handle the Coulomb term before
    // they ask for it.
    default: return {};
  }
}

/// A listing title framed by lines of "=" as long as the title.
void Listing_Title(int32_t unit, const std::string& title) {
  Write_Record(unit, "");
  Write_Record(unit, std::string(title.size(), '='));
  Write_Record(unit, title);
  Write_Record(unit, std::string(title.size(), '='));
  Write_Record(unit, "");
}

constexpr const char* Coulomb_Text = "  => Cost(Coulomb): Optimization of C6=Sum{qi qj/dij},          with weight: ";

}  // namespace

// Lines are handled in the order of the input, so the order matters where one instruction relies
// on another. Success or failure is left in run.Cost_Error, which the caller has to look at.
void Readn_Set_CostFunctPars(Tavrin_Run_Type& run, const File_Lines_Type& lines) {
  CostFunctPars_Type& cf = run.CostFunctPars;
  run.Cost_Error = false;
  run.Cost_Error_Mess.clear();
  // Terms, weights and Dmax start afresh on each call. Wavelength and radiation are not reset here
  // and keep their earlier values unless a line changes them.
  cf.Active.fill(0);
  cf.Weight.fill(0.0f);
  cf.Dmax = 3.2f;
  Read_Anti_Bump(run, lines);

  bool coordination_given = false;
  // Stays empty without a readable "tol" line, so the species list can tell "not given" from a
  // tolerance of 0.
  std::optional<float> tol;
  for (const std::string& line : lines.Text_Lines) {
    const std::string t = Instruction_Text(line);
    if (t.empty() || t[0] == '!' || t[0] == '#') continue;
    // The key is exactly four characters, which is why "tol " carries its blank. Longer keywords
    // are recognised by their first four letters.
    const std::string key = t.substr(0, 4);
    if (key == "coor") {
      const int32_t n = run.Atm.Atom_Count;
      std::vector<float> coord(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
      const std::vector<Fortran_Target> targets = Fortran_Targets(coord);
      // The numbers start at column 13, one per atom in list order. It is all or nothing: "coor 6
      // 4" has nothing at column 13, so the read fails and every atom gets 0.
      const bool ok = n > 0 && List_Read_Targets(From_Column(t, 13), targets) == Iostat_OK;
      for (int32_t i = 0; i < n; ++i)
        run.Atm.Atoms[static_cast<std::size_t>(i)].Extra[3] = ok ? coord[static_cast<std::size_t>(i)] : 0.0f;
      coordination_given = ok;
    } else if (key == "opti") {
      // Passes on whether a good "coor" line came before this one; a later one can't bring the
      // coordination term back.
      Read_Opti_Line(run, t, coordination_given);
    } else if (key == "dmax") {
      float v = 0.0f;
      // An unreadable value leaves the default or the last good value in force. The range is
      // checked later, and only if the neighbour tables are needed.
      if (List_Read(From_Column(t, 5), v) == Iostat_OK) cf.Dmax = v;
    } else if (key == "tol ") {
      float v = 0.0f;
      if (List_Read(From_Column(t, 5), v) == Iostat_OK) tol = v;
    } else if (key == "wave") {
      float v = 0.0f;
      if (List_Read(From_Column(t, 5), v) == Iostat_OK) cf.Wavelength = v;
    } else if (key == "radi") {
      // Any other text after the keyword leaves the radiation as it was.
      if (t.find("xra") != std::string::npos || t.find("x-ra") != std::string::npos)
        cf.Radiation = "XRA";
      else if (t.find("elect") != std::string::npos)
        cf.Radiation = "ELE";
    }
  }

  // The sum also holds the bond-valence weight given with "bvs_coulomb", so that part takes its
  // share in the normalisation.
  float sum = 0.0f;
  for (float w : cf.Weight) sum += w;
  // With no term on there is nothing to minimise: refuse it rather than divide by 0.
  if (!(sum > 0.0f)) {
    Cost_Failure(run, " => No cost function term selected with a positive weight: provide an OPTI line");
    return;
  }
  // After this the weights add up to 1, so only their ratios matter in the input: 3 and 1 become
  // 0.75 and 0.25. The listings show these normalised weights.
  for (float& w : cf.Weight) w /= sum;

  if (cf.Active[C_Bond_Valence] != 0 || cf.Active[C_Coulomb] != 0 || cf.Active[C_Anti_Bump] != 0)
    Set_Bond_Valence_List(run, tol);
}

void Write_CostFunctPars(const Tavrin_Run_Type& run, int32_t unit) {
  const CostFunctPars_Type& cf = run.CostFunctPars;
  Listing_Title(unit, "= Cost functions to be minimized =");
  const bool both = cf.Active[C_Bond_Valence] == 1 && cf.Active[C_Coulomb] == 1;
  for (int32_t k = 0; k < N_Cost_Terms; ++k) {
    if (cf.Active[static_cast<std::size_t>(k)] != 1) continue;
    // With the Coulomb term on, its line carries the bond-valence weight: C5 is listed once.
    if (k == C_Bond_Valence && both) continue;
    // Two lines are written whether or not the bond-valence term was named as well, since the
    // Coulomb evaluation always gives both parts.
    if (k == C_Coulomb) {
      Write_Record(unit, Fortran_Write("(a,f8.4)", Term_Text(5, false), cf.Weight[C_Bond_Valence]));
      Write_Record(unit, Fortran_Write("(a,f8.4)", Coulomb_Text, cf.Weight[C_Coulomb]));
      continue;
    }
    Write_Record(unit, Fortran_Write("(a,f8.4)", Term_Text(k, false), cf.Weight[static_cast<std::size_t>(k)]));
  }
}

// The costs are those left in Term_Cost by the last General_Cost_Function call, without their
// weights. The solution to be listed must therefore be the last one evaluated.
void Write_FinalCost(const Tavrin_Run_Type& run, int32_t unit) {
  const CostFunctPars_Type& cf = run.CostFunctPars;
  Listing_Title(unit, "= Final Cost of minimized functions =");
  const bool both = cf.Active[C_Bond_Valence] == 1 && cf.Active[C_Coulomb] == 1;
  auto line = [&](const std::string& text, int32_t weight_term, int32_t cost_term) {
    Write_Record(unit, Fortran_Write("(a,f8.4,a,f12.4)", text, cf.Weight[static_cast<std::size_t>(weight_term)],
                                     "  Final Cost: ", cf.Term_Cost[static_cast<std::size_t>(cost_term)]));
  };
  for (int32_t k = 0; k < N_Cost_Terms; ++k) {
    if (cf.Active[static_cast<std::size_t>(k)] != 1) continue;
    if (k == C_Bond_Valence && both) continue;
    if (k == C_Coulomb) {
      line(Term_Text(5, true), C_Bond_Valence, C_Bond_Valence);
      line(Coulomb_Text, C_Coulomb, C_Coulomb);
      continue;
    }
    line(Term_Text(k, true), k, k);
    if (k == C_Coordination)
      for (const Atom_Site_Type& a : run.Ac_BVS.Atom) {
        // Uses the same limit as Cost_Coordination, so the atoms listed are the ones that entered
        // the cost.
        if (a.Extra[3] < 0.001f) continue;
        Write_Record(unit, Fortran_Write("(a,a20,2f8.4)", "  Obs-Calc Coordination for Atom ", Pad_Text(a.Label, 20),
                                         a.Extra[3], a.Extra[2]));
      }
    if (k >= C_Coordination) Write_Record(unit, "");
  }
}

// Tests the divisors and index ranges that the cost functions use unchecked, so it belongs after
// the input and observations are set and before the first evaluation. It clears Cost_Error at the
// start, so an error from reading the instructions must be dealt with first.
void Check_Cost_Normalisers(Tavrin_Run_Type& run) {
  const CostFunctPars_Type& cf = run.CostFunctPars;
  run.Cost_Error = false;
  auto on = [&](int32_t k) { return cf.Active[static_cast<std::size_t>(k)] != 0; };
  bool any = false;
  for (int32_t k = 0; k < N_Cost_Terms; ++k) any = any || on(k);
  if (!any) {
    Cost_Failure(run, " => No cost function term is left to minimize");
    return;
  }
  // These three terms divide by Sum_Obs. The negated comparison refuses a NaN as well as zero.
  if ((on(C_F2obs_F2cal) || on(C_Fobs_Fcal) || on(C_FoFc_Powder)) && !(std::fabs(run.Sum_Obs) > 0.0f)) {
    Cost_Failure(run, " => The sum of the observations (Sum_Obs) is zero: the intensity terms cannot be normalised");
    return;
  }
  if (on(C_Powder_Profile) || on(C_Powder_WProfile)) {
    // Only the unweighted result is divided by the observed sum; the weighted one is divided by
    // the degrees of freedom, tested further down.
    if (!run.Weighted_Profile && !(std::fabs(run.Profile_Yobs_Sum) > 0.0f)) {
      Cost_Failure(run, " => The sum of the observed profile (Profile_Yobs_Sum) is zero");
      return;
    }
    // The profile factors refer to the reflections by number.
    const auto points = std::min<std::size_t>(static_cast<std::size_t>(std::max(run.Profile_Points.N_Points, 0)),
                                               run.Profile_Points.Points.size());
    // The loop is limited by the stated count and the real list size, so a count that is too large
    // doesn't read past the end.
    for (int32_t i = 0; i < static_cast<int32_t>(points); ++i) {
      const Profile_Point_Type& p = run.Profile_Points.Points[static_cast<std::size_t>(i)];
      // Points without contributions are passed over, as their range is not used. Profile_Value
      // steps by NContrib from Ref1, so this test relies on Ref2 being Ref1 + NContrib - 1.
      if (p.NContrib > 0 && (p.Ref1 < 1 || p.Ref2 > run.Obs_Reflections.NRef)) {
        Cost_Failure(run, " => Profile point " + std::to_string(i + 1) + " refers to reflections " +
                              std::to_string(p.Ref1) + " to " + std::to_string(p.Ref2) + " of " +
                              std::to_string(run.Obs_Reflections.NRef));
        return;
      }
    }
    // Equality is refused too: 20 points and 20 parameters would make the divisor of the weighted
    // sum 0.
    if (run.Weighted_Profile && run.Profile_Points.N_Points <= Refinable_Count) {
      Cost_Failure(run, " => The number of profile points (N_Points) does not exceed the number of free "
                        "parameters (N_Refinable)");
      return;
    }
  }
  // Returns the number, from 1, of the first restraint with a zero or NaN Sigma, and 0 if there is
  // none. That number goes straight into the message.
  auto zero_sigma = [](const auto& list, int32_t n) {
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(list.size()); ++i)
      if (!(std::fabs(list[static_cast<std::size_t>(i)].Sigma) > 0.0f)) return i + 1;
    return 0;
  };
  // All three lists are scanned while this table is built, but a bad entry counts only if its term
  // is on.
  const struct {
    int32_t term;
    int32_t zero;
    const char* kind;
  } restraints[] = {{C_Dis_Restr, zero_sigma(Distance_Restraints, N_Distance_Restraints), "distance"},
                    {C_Ang_Restr, zero_sigma(Angle_Restraints, N_Angle_Restraints), "angle"},
                    {C_Tor_Restr, zero_sigma(Torsion_Restraints, N_Torsion_Restraints), "torsion"}};
  for (const auto& r : restraints)
    if (on(r.term) && r.zero > 0) {
      Cost_Failure(run, std::string(" => Zero Sigma in ") + r.kind + " restraint number " + std::to_string(r.zero));
      return;
    }
  // The restraint geometry takes its atoms and symmetry operators by number.
  auto bad_code = [&](const auto& list, int32_t n) {
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(list.size()); ++i) {
      const auto& r = list[static_cast<std::size_t>(i)];
      for (int32_t a : r.Atoms)
        if (a < 1 || a > run.Atm.Atom_Count) return i + 1;
      // Distance restraints have a single code and the other kinds an array of them. The choice is
      // made at compile time, so one lambda serves the three types.
      auto codes = [&r]() {
        if constexpr (requires { r.Sym_Code; })
          return std::vector<std::string>{r.Sym_Code};
        else
          return std::vector<std::string>(r.Sym_Codes.begin(), r.Sym_Codes.end());
      }();
      for (const std::string& code : codes) {
        int32_t op = 1;
        Real_Vector_3 t{};
        Read_Symmetry_Code(code, op, t);
        // The operator number must fit both the multiplicity and the stored operators, because
        // Symmetry_Position uses it as an index without a test of its own.
        if (op < 1 || op > run.SpG.Multiplicity || op > static_cast<int32_t>(run.SpG.Sym_Ops.size())) return i + 1;
      }
    }
    return 0;
  };
  const struct {
    int32_t term;
    int32_t bad;
    const char* kind;
  } geometry[] = {{C_Dis_Restr, bad_code(Distance_Restraints, N_Distance_Restraints), "distance"},
                  {C_Ang_Restr, bad_code(Angle_Restraints, N_Angle_Restraints), "angle"},
                  {C_Tor_Restr, bad_code(Torsion_Restraints, N_Torsion_Restraints), "torsion"}};
  for (const auto& g : geometry)
    if (on(g.term) && g.bad > 0) {
      Cost_Failure(run, std::string(" => The ") + g.kind + " restraint number " + std::to_string(g.bad) +
                            " names an atom or a symmetry operator that the structure does not have");
      return;
    }
}

}  // namespace tavrin
