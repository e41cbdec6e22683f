// cost_functions.cpp
// The general cost function of the structure optimiser and its twelve terms. A trial vector
// that differs from the previous one in exactly one parameter takes the incremental path:
// only what the moved atom affects is recomputed (its structure-factor terms, the restraints
// it takes part in, its coordination entries).
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/tavrin/tavrin.hpp"

namespace tavrin {

using namespace orvl;

namespace {

/// Which path this call takes and, on the incremental one, the moved atom (from 1) and
/// whether its moved parameter is a position.
struct Path {
  // Both false and an atom of 0 stand for a full evaluation. General_Cost_Function then hands 0 to
  // the restraint sums, which read it as "recompute all".
  bool incremental = false;
  int32_t atom = 0;
  // Picks the kind of structure-factor update: "CO" when true, "TH" when false. It has no effect
  // on the full path.
  bool position = true;
};

// Atom numbers run from 1 and Slot turns them into vector indices. No range check is made here, so
// a restraint must name an existing atom, which Check_Cost_Normalisers tests beforehand.
Atom_Vector Atom_Position(const Tavrin_Run_Type& run, int32_t atom) {
  return run.Atm.Atoms[Slot(atom)].Pos;
}

/// Position of an atom under a symmetry code: operator n of the group, then the translation.
Atom_Vector Symmetry_Position(const Tavrin_Run_Type& run, int32_t atom, const std::string& code) {
  int32_t n = 1;
  Real_Vector_3 t{};
  Read_Symmetry_Code(code, n, t);
  // The operator acts on the current position, so the symmetry image follows when its parent atom
  // moves. The translation must come after the operator, since a rotation would otherwise turn it
  // too.
  const Real_Vector_3 x = Apply_Sym_Op(run.SpG.Sym_Ops[Slot(n)], Atom_Position(run, atom));
  return {x[0] + t[0], x[1] + t[1], x[2] + t[2]};
}

// Multiplies the fractional coordinates by the orthogonalisation matrix, row by column. The
// torsion needs this because it works on Cartesian points, while the angle stays fractional and
// passes the metric instead.
Atom_Vector Cartesian(const Cell_Type& cell, const Atom_Vector& x) {
  Atom_Vector c{};
  for (std::size_t i = 0; i < 3; ++i)
    c[i] = cell.Cr_Orth_cel[i][0] * x[0] + cell.Cr_Orth_cel[i][1] * x[1] + cell.Cr_Orth_cel[i][2] * x[2];
  return c;
}

template <std::size_t N>
bool Contains(const std::array<int32_t, N>& atoms, int32_t a) {
  for (int32_t x : atoms)
    if (x == a) return true;
  return false;
}

// Stores the result in the restraint itself. Restraint_Sum relies on that: a later incremental
// call reuses Dcalc for the restraints without the moved atom.
void Distance_Calc(const Tavrin_Run_Type& run, Distance_Restraint_Type& r) {
  r.Dcalc = Distance_Fractional(Atom_Position(run, r.Atoms[0]), Symmetry_Position(run, r.Atoms[1], r.Sym_Code),
                                run.Cell);
}

// The second atom is the apex: both vectors start there. They are differences of fractional
// coordinates, so lengths and angle are right only with the metric of the current cell.
void Angle_Calc(const Tavrin_Run_Type& run, Angle_Restraint_Type& r) {
  const Atom_Vector x1 = Atom_Position(run, r.Atoms[0]);
  const Atom_Vector x2 = Symmetry_Position(run, r.Atoms[1], r.Sym_Codes[0]);
  const Atom_Vector x3 = Symmetry_Position(run, r.Atoms[2], r.Sym_Codes[1]);
  const Atom_Vector u = {x1[0] - x2[0], x1[1] - x2[1], x1[2] - x2[2]};
  const Atom_Vector v = {x3[0] - x2[0], x3[1] - x2[1], x3[2] - x2[2]};
  r.Ang_Calc = Angle_Between_Vectors(u, v, &run.Metric);
}

// The first atom is taken as it stands in the list and the other three through their symmetry
// codes, so code i belongs to atom i + 1.
void Torsion_Calc(const Tavrin_Run_Type& run, Torsion_Restraint_Type& r) {
  const Atom_Vector p1 = Cartesian(run.Cell, Atom_Position(run, r.Atoms[0]));
  const Atom_Vector p2 = Cartesian(run.Cell, Symmetry_Position(run, r.Atoms[1], r.Sym_Codes[0]));
  const Atom_Vector p3 = Cartesian(run.Cell, Symmetry_Position(run, r.Atoms[2], r.Sym_Codes[1]));
  const Atom_Vector p4 = Cartesian(run.Cell, Symmetry_Position(run, r.Atoms[3], r.Sym_Codes[2]));
  r.Ang_Calc = Torsion_Angle(p1, p2, p3, p4);
}

/// The sum over a restraint list, recomputing every restraint (atom 0) or only those of
/// the given atom.
template <class R, class Calc, class Obs, class Value>
float Restraint_Sum(const Tavrin_Run_Type& run, std::vector<R>& list, int32_t n, int32_t atom, Calc calc, Obs obs,
                    Value value) {
  // The sum covers the whole list even when one atom moved, so both paths give the complete term
  // and not a difference to add to the last one.
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    R& r = list[static_cast<std::size_t>(i)];
    // Restraints that don't hold the moved atom keep the calculated value of an earlier call. An
    // incremental call therefore needs a full one before it, or it would add up values that were
    // never computed.
    if (atom == 0 || Contains(r.Atoms, atom)) calc(run, r);
    const float d = obs(r) - value(r);
    // Squared deviation in units of Sigma: observed 2.00, calculated 2.10 and Sigma 0.05 give
    // (-0.10)^2 / 0.05^2 = 4. A zero Sigma would divide by zero, so Check_Cost_Normalisers refuses
    // it for active terms.
    sum += d * d / (r.Sigma * r.Sigma);
  }
  return sum;
}

float Distances(Tavrin_Run_Type& run, int32_t atom) {
  return Restraint_Sum(
      run, Distance_Restraints, N_Distance_Restraints, atom, Distance_Calc,
      [](const Distance_Restraint_Type& r) { return r.Dobs; }, [](const Distance_Restraint_Type& r) { return r.Dcalc; });
}

float Angles(Tavrin_Run_Type& run, int32_t atom) {
  return Restraint_Sum(
      run, Angle_Restraints, N_Angle_Restraints, atom, Angle_Calc,
      [](const Angle_Restraint_Type& r) { return r.Ang_Obs; }, [](const Angle_Restraint_Type& r) { return r.Ang_Calc; });
}

float Torsions(Tavrin_Run_Type& run, int32_t atom) {
  return Restraint_Sum(
      run, Torsion_Restraints, N_Torsion_Restraints, atom, Torsion_Calc,
      [](const Torsion_Restraint_Type& r) { return r.Ang_Obs; },
      [](const Torsion_Restraint_Type& r) { return r.Ang_Calc; });
}

/// The structure-factor step of the intensity and profile terms.
void Structure_Factor_Step(Tavrin_Run_Type& run, const Path& path, float wavelength) {
  if (path.incremental) {
    // The update takes a list of moved atoms. Here it has one entry, which matches the count of 1
    // passed below.
    run.Moved_Atom[0] = path.atom;
    // A displacement or occupancy parameter changes the thermal terms of the atom, a
    // position its symmetry sums: each is updated by its own kind.
    Modify_SF(run.SF_Work, run.Obs_Reflections, run.Atm, run.SpG, run.Moved_Atom, 1, path.position ? "CO" : "TH",
              run.CostFunctPars.Radiation);
  } else {
    Structure_Factors(run.SF_Work, run.Atm, run.SpG, run.Obs_Reflections, run.CostFunctPars.Radiation, wavelength);
  }
}

// The flag lets the bond-valence or Coulomb term and the anti-bump term share one neighbour update
// per cost evaluation. The caller must start each evaluation with it false, or the terms would see
// the neighbours of the previous trial.
void Coordination_Step(Tavrin_Run_Type& run, const Path& path, bool& done) {
  if (done) return;
  const CostFunctPars_Type& cf = run.CostFunctPars;
  if (path.incremental)
    Set_Coordination_Info_Atom(path.atom, cf.Max_Coor, cf.Dmax, run.Cell, run.SpG, run.Atm);
  else
    Set_Coordination_Info(cf.Max_Coor, cf.Dmax, run.Cell, run.SpG, run.Atm);
  done = true;
}

/// The scale between observed values and a sum of calculated ones.
float Scale_Of(float sum_obs, float sum_calc) { return sum_calc <= 1.0e-7f ? 1.0f : sum_obs / sum_calc; }

/// Scale of the structure-factor moduli: Sum_Obs over the sum of |Fc|.
float Modulus_Scale(const Tavrin_Run_Type& run) {
  // When the sum of moduli is 1.0e-7 or less, Scale_Of returns 1, so a structure with no
  // calculated intensity gives a finite cost.
  float s = 0.0f;
  for (const Hkl_Refl_Type& r : run.Obs_Reflections.Ref) s += std::fabs(r.Fc);
  return Scale_Of(run.Sum_Obs, s);
}

/// Whether refinable parameter k (from 1) is a position of its atom.
bool Is_Position(const Atom_Site_Type& a, int32_t k) {
  // Parameter numbers start at 1, so a position code of 0 never matches.
  return a.Pos_Code[0] == k || a.Pos_Code[1] == k || a.Pos_Code[2] == k;
}

// Stores the trial vector, decides the path and moves the atoms. The span must hold at least
// Refinable_Count values.
Path Choose_Path(Tavrin_Run_Type& run, std::span<const float> v) {
  const auto n = static_cast<std::size_t>(std::max(Refinable_Count, 0));
  // The shifts must be taken before the next loop overwrites the stored values, as they compare
  // this trial with the previous one.
  for (std::size_t i = 0; i < n; ++i) Refinable_Shifts[i] = v[i] - Refinable_Values[i];
  for (std::size_t i = 0; i < n; ++i) Refinable_Values[i] = v[i];
  int32_t changed = 0;
  std::size_t k = 0;
  float largest = -1.0f;
  for (std::size_t i = 0; i < Refinable_Shifts.size(); ++i) {
    const float a = std::fabs(Refinable_Shifts[i]);
    // Smaller shifts count as no move. With shifts 0, 0.02 and 0, one parameter changed and k
    // becomes 1, which is parameter number 2.
    if (a > 1.0e-5f) ++changed;
    if (a > largest) {
      largest = a;
      k = i;
    }
  }
  Path path;
  // No change at all also takes the full path: a repeated vector is evaluated from scratch. With
  // one change, k is the moved parameter, because it has the largest shift.
  if (changed == 1) {
    path.incremental = true;
    path.atom = Refinable_Owners[k];
    path.position = Is_Position(run.Atm.Atoms[Slot(path.atom)], static_cast<int32_t>(k + 1));
    Set_Atoms_From_Refinable_Vector(run.Atm);
  } else {
    Set_Atoms_From_Refinable_Vector(run.Atm, "V");
  }
  return path;
}

// Makes two passes over the points: the first finds the total calculated profile at the old scale,
// the second compares the points at the new one. The updated run.Scale stays for the next
// evaluation.
float Profile_Value(Tavrin_Run_Type& run) {
  Profile_List_Type& prof = run.Profile_Points;
  const std::vector<Hkl_Refl_Type>& refs = run.Obs_Reflections.Ref;
  auto calc = [&](const Profile_Point_Type& p, float scale) {
    float y = 0.0f;
    // The contributing reflections are consecutive from Ref1, which counts from 1. Each adds its
    // profile factor times the scaled square of Fc.
    for (int32_t c = 0; c < p.NContrib; ++c) {
      const float fc = refs[Slot(p.Ref1 + c)].Fc;
      y += p.Contrib[static_cast<std::size_t>(c)] * scale * fc * fc;
    }
    return y;
  };
  float total = 0.0f;
  for (int32_t i = 0; i < prof.N_Points; ++i) total += calc(prof.Points[static_cast<std::size_t>(i)], run.Scale);
  // All calculated intensities zero: there is no scale to renormalise.
  if (total > 0.0f) run.Scale = run.Profile_Yobs_Sum / total * run.Scale;
  float sum = 0.0f;
  for (int32_t i = 0; i < prof.N_Points; ++i) {
    Profile_Point_Type& p = prof.Points[static_cast<std::size_t>(i)];
    // The fitted point is kept in the list. It must be computed after the rescaling, because Ycal
    // enters the difference and, in variance mode 2, the weight.
    p.Ycal = calc(p, run.Scale);
    const float d = p.Yobs - p.Ycal;
    if (!run.Weighted_Profile) {
      sum += std::fabs(d);
      continue;
    }
    // Here w is a variance and divides the squared difference. Modes other than 1 and 2 use the
    // point's own Var.
    float w = p.Var;
    if (run.Variance_Mode == 1) w = run.Mean_Variance;
    if (run.Variance_Mode == 2) {
      // The variance follows a mean that leans to the calculated value. Yobs 90 and Ycal 105 give
      // m = 100, so w = 400 + Var; with Var 50 the point adds 225 / 450 = 0.5.
      const float m = (p.Yobs + 2.0f * p.Ycal) / 3.0f;
      w = 0.04f * m * m + p.Var;
    }
    sum += d * d / w;
  }
  if (!run.Weighted_Profile) return 100.0f * sum / run.Profile_Yobs_Sum;
  // The divisor is points minus free parameters and must be above zero, which
  // Check_Cost_Normalisers ensures when a profile term is on.
  return sum / static_cast<float>(prof.N_Points - Refinable_Count);
}

}  // namespace

// Compares Fo directly with the scaled square of Fc, so Fo must hold squared values for this term.
// For Fo 100 and 50, Fc 10 and 5 and Sum_Obs 150, the scale is 150 / 125 = 1.2 and the cost 100 *
// 40 / 150 = 26.7.
void Cost_F2obs_F2cal(Tavrin_Run_Type& run, float& cost) {
  float s = 0.0f;
  for (const Hkl_Refl_Type& r : run.Obs_Reflections.Ref) s += r.Fc * r.Fc;
  run.Scale = Scale_Of(run.Sum_Obs, s);
  float d = 0.0f;
  for (const Hkl_Refl_Type& r : run.Obs_Reflections.Ref) d += std::fabs(r.Fo - run.Scale * r.Fc * r.Fc);
  cost = 100.0f * d / run.Sum_Obs;
}

// Here Fo is compared with Fc to the first power, so it must hold moduli.
void Cost_Fobs_Fcal(Tavrin_Run_Type& run, float& cost) {
  run.Scale = Modulus_Scale(run);
  float d = 0.0f;
  for (const Hkl_Refl_Type& r : run.Obs_Reflections.Ref) d += std::fabs(r.Fo - run.Scale * r.Fc);
  cost = 100.0f * d / run.Sum_Obs;
}

void Cost_Dis_Restr(Tavrin_Run_Type& run, float& cost) { cost = Distances(run, 0); }
void Cost_Dis_Restr_Atom(Tavrin_Run_Type& run, int32_t atom, float& cost) { cost = Distances(run, atom); }
void Cost_Ang_Restr(Tavrin_Run_Type& run, float& cost) { cost = Angles(run, 0); }
void Cost_Ang_Restr_Atom(Tavrin_Run_Type& run, int32_t atom, float& cost) { cost = Angles(run, atom); }
void Cost_Tor_Restr(Tavrin_Run_Type& run, float& cost) { cost = Torsions(run, 0); }
void Cost_Tor_Restr_Atom(Tavrin_Run_Type& run, int32_t atom, float& cost) { cost = Torsions(run, atom); }

// Reflections observed together are compared as a group: their Fc are summed before the difference
// is taken, so errors inside one group can cancel. Refl_Index counts from 1.
void Cost_FoFc_Powder(Tavrin_Run_Type& run, float& cost) {
  run.Scale = Modulus_Scale(run);
  float d = 0.0f;
  for (int32_t g = 0; g < run.Obs_Groups.N_Groups; ++g) {
    const Obs_Group_Type& grp = run.Obs_Groups.Groups[static_cast<std::size_t>(g)];
    float gcal = 0.0f;
    for (int32_t m = 0; m < grp.Nref; ++m) gcal += run.Obs_Reflections.Ref[Slot(grp.Refl_Index[static_cast<std::size_t>(m)])].Fc;
    d += std::fabs(grp.Gobs - run.Scale * gcal);
  }
  cost = 100.0f * d / run.Sum_Obs;
}

// Extra[3] is the expected coordination number and Extra[2] the calculated one; atoms expecting
// less than 0.001 don't count. Expected 6 and 4 against 5.5 and 4.2 differ by 0.7, and a scale of
// 100 / 10 gives a cost of 7.
void Cost_Coordination(Tavrin_Run_Type& run, float& cost) {
  float s = 0.0f;
  for (const Atom_Site_Type& a : run.Ac_BVS.Atom)
    if (a.Extra[3] >= 0.001f) s += std::fabs(a.Extra[3] - a.Extra[2]);
  cost = run.CostFunctPars.Coord_Scale * s;
}

void Cost_Anti_Bump(Tavrin_Run_Type& run, float& cost) {
  const CostFunctPars_Type& cf = run.CostFunctPars;
  const Coordination_Info_Type& ci = Coordination_Info;
  cost = 0.0f;
  // Bounded by both the atom list and the neighbour table, so a shorter table isn't read past its
  // end.
  const int32_t n = std::min<int32_t>(run.Ac_BVS.Natoms, static_cast<int32_t>(ci.Neighbour_Count.size()));
  for (int32_t i = 0; i < n; ++i) {
    // Symbols are padded to two characters because Read_Anti_Bump stores the species that way; "O"
    // would not equal "O ".
    const std::string si = Pad_Text(run.Ac_BVS.Atom[static_cast<std::size_t>(i)].Chem_Symbol, 2);
    for (int32_t j = 0; j < ci.Neighbour_Count[static_cast<std::size_t>(i)]; ++j) {
      const int32_t nb = ci.Neighbour_Atom(j, i);
      const std::string sj = Pad_Text(run.Atm.Atoms[Slot(nb)].Chem_Symbol, 2);
      const float d = ci.Neighbour_Distance(j, i);
      for (int32_t k = 0; k < cf.N_AntiBump; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        // Each atom's symbol may match either species of the relation, so the order in which the
        // input names them doesn't matter.
        const bool i_in = si == cf.AB_Species1[kk] || si == cf.AB_Species2[kk];
        const bool j_in = sj == cf.AB_Species1[kk] || sj == cf.AB_Species2[kk];
        // The penalty grows smoothly and has no cut at Dmin. For Dmin 3 and power 2, a distance of
        // 2.5 adds 1.44, 3 adds 1 and 6 still adds 0.25.
        if (i_in && j_in) cost += std::pow(cf.AB_Dmin[kk] / d, static_cast<float>(cf.AB_Power[kk]));
      }
    }
  }
}

void Cost_Powder_Profile(Tavrin_Run_Type& run, float& cost) { cost = Profile_Value(run); }

void General_Cost_Function(Tavrin_Run_Type& run, std::span<const float> v, float& cost) {
  CostFunctPars_Type& cf = run.CostFunctPars;
  // Must come first: it moves the atoms to the trial vector, and every term below reads them.
  const Path path = Choose_Path(run, v);
  cost = 0.0f;
  bool coordination = false;
  auto on = [&](int32_t k) { return cf.Active[static_cast<std::size_t>(k)] != 0; };
  // Term_Cost keeps the value without its weight, for the final listing, while the weighted value
  // goes into the total. Values 20 and 8 with weights 0.75 and 0.25 give 17.
  auto add = [&](int32_t k, float value) {
    cf.Term_Cost[static_cast<std::size_t>(k)] = value;
    cost += cf.Weight[static_cast<std::size_t>(k)] * value;
  };
  float value = 0.0f;
  // A term of the structure factors: their step (once per term), then the term itself.
  auto sf_term = [&](int32_t k, float wavelength, void (*term)(Tavrin_Run_Type&, float&)) {
    if (!on(k)) return;
    Structure_Factor_Step(run, path, wavelength);
    term(run, value);
    add(k, value);
  };
  sf_term(C_F2obs_F2cal, cf.Wavelength, Cost_F2obs_F2cal);
  sf_term(C_Fobs_Fcal, cf.Wavelength, Cost_Fobs_Fcal);
  if (on(C_Dis_Restr)) add(C_Dis_Restr, Distances(run, path.incremental ? path.atom : 0));
  if (on(C_Ang_Restr)) add(C_Ang_Restr, Angles(run, path.incremental ? path.atom : 0));
  if (on(C_Tor_Restr)) add(C_Tor_Restr, Torsions(run, path.incremental ? path.atom : 0));
  // With the Coulomb term on, its evaluation gives the bond-valence part too: it is counted once.
  if (on(C_Bond_Valence) && !on(C_Coulomb)) {
    Coordination_Step(run, path, coordination);
    Cost_BVS(run.Ac_BVS, value);
    add(C_Bond_Valence, value);
  }
  // Both parts are added even if the bond-valence term itself is off; its weight then comes from
  // the first number after "bvs_coulomb".
  if (on(C_Coulomb)) {
    Coordination_Step(run, path, coordination);
    float erep = 0.0f;
    Cost_BVS_CoulombRep(run.Ac_BVS, value, erep);
    add(C_Bond_Valence, value);
    add(C_Coulomb, erep);
  }
  // This term passes run.Lambda_Obs where the other structure-factor terms pass cf.Wavelength. The
  // wavelength is used on the full path only.
  sf_term(C_FoFc_Powder, run.Lambda_Obs, Cost_FoFc_Powder);
  if (on(C_Coordination)) {
    Cost_Coordination(run, value);
    add(C_Coordination, value);
  }
  if (on(C_Anti_Bump)) {
    Coordination_Step(run, path, coordination);
    Cost_Anti_Bump(run, value);
    add(C_Anti_Bump, value);
  }
  // Both profile terms call the same function. Whether it returns the percentage or the weighted
  // sum depends on run.Weighted_Profile, not on the term.
  sf_term(C_Powder_Profile, cf.Wavelength, Cost_Powder_Profile);
  sf_term(C_Powder_WProfile, cf.Wavelength, Cost_Powder_Profile);
}

}  // namespace tavrin
