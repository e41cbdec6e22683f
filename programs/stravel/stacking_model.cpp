// stacking_model.cpp
// The model's reset, the refinement codes and the copy of the model into the engine.
#include "programs/stravel/stacking_model.hpp"

#include <cmath>
#include <cstdlib>

#include "library/text/fixed_text.hpp"

namespace stravel {

// Splits a code of the form 10 * number + multiplier, whose sign belongs to the multiplier: 21
// gives number 2 and multiplier 1, while -20.5 gives number 2 and multiplier -0.5. The number
// comes out non-negative and is stored in 16 bits, so it must not exceed 32767.
Refinement_Code_Type Decompose_Code(float code) {
  Refinement_Code_Type r;
  const float a = std::fabs(code);
  const auto n = static_cast<int32_t>(a / 10.0f);
  r.number = static_cast<int16_t>(n);
  const float m = a - 10.0f * static_cast<float>(n);
  r.multiplier = code < 0.0f ? -m : m;
  return r;
}

float Compose_Code(int32_t number, float multiplier) {
  if (number == 0) return 0.0f;
  const float c = 10.0f * static_cast<float>(std::abs(number)) + std::fabs(multiplier);
  return multiplier < 0.0f ? -c : c;
}

float& Stacking_Model_Type::Bgr_Patt_Y(int32_t i, int32_t k) {
  if (i < 1 || i > bgr_patt_points) Stop_Outside_Engine_Table("bgr_patt_y (point)", i, 1, bgr_patt_points);
  if (k < 1 || k > n_bgr_patt) Stop_Outside_Engine_Table("bgr_patt_y (pattern)", k, 1, n_bgr_patt);
  // Both indices start at 1 and the points of one pattern lie side by side. With 100 points, point
  // 3 of pattern 2 is element 2 + 1 * 100 = 102. The product is formed in 64 bits so that large
  // tables do not overflow it. The stride is bgr_patt_points, so changing that value without
  // refilling the table shifts the later patterns.
  return bgr_patt_y[static_cast<size_t>((i - 1) + static_cast<int64_t>(k - 1) * bgr_patt_points)];
}

// Clears the tables and flags listed here and nothing else. Scalars such as n_layers and the cell
// keep their values, so a caller reusing a model has to set them itself.
void RESET_STACKING_MODEL(Stacking_Model_Type& m) {
  m.atom_name.Fill("    ");
  m.atom_number.Fill(0);
  m.atom_pos.Fill(Vector3f{});
  m.atom_biso.Fill(0.0f);
  m.atom_occ.Fill(0.0f);
  m.layer_map.Fill(0);
  m.layer_symmetry.Fill(0);
  m.atoms_in_layer.Fill(0);
  m.layer_defined.Fill(0);
  m.layer_equiv.Fill(0);
  m.explicit_seq.Fill(0);
  m.trans_alpha.Fill(0.0f);
  m.trans_vec.Fill(Vector3f{});
  for (auto* t : {&m.trans_fw11, &m.trans_fw22, &m.trans_fw33, &m.trans_fw12, &m.trans_fw13, &m.trans_fw23})
    t->Fill(0.0f);
  m.cheb_coeff.Fill(0.0f);
  m.bgr_patt_file.Fill("");
  m.bgr_patt_hkl.Fill("");
  m.bgr_patt_scale.Fill(0.0f);
  m.n_named = 0;
  // These four arrays share one index and must keep the same length, Max_Named; n_named tells how
  // much of them is in use.
  m.refined_name.assign(Max_Named, std::string());
  m.refined_value.assign(Max_Named, 0.0f);
  m.refined_code.assign(Max_Named, 0);
  m.refined_mult.assign(Max_Named, 0.0f);
  m.par_value.clear();
  m.trim_origin = false;
  m.finite_width = false;
  m.explicit_stacking = false;
  m.recursive_stacking = false;
  m.infinite_stacking = false;
  m.max_atoms_per_layer = Max_Layer_Atoms;
}

// One-way copy: later changes to the model do not reach the engine until this runs again.
// Coordinates and the cell angle are copied with no change of unit, so any scaling belongs after
// this call, and a second call undoes it.
void COPY_MODEL_TO_ENGINE(const Stacking_Model_Type& m, Layer_Engine_State& e) {
  e.title = m.svl_title;
  e.radiation = m.radiation_type;
  e.wavelength = m.lambda1;
  e.wavelength2 = m.lambda2;
  e.wavelength_ratio = m.ratio;
  e.broadening = m.broadening_type;
  e.U = m.u;
  e.V = m.v;
  e.W = m.w;
  e.x = m.x;
  e.Dg = m.Dg;
  e.Dl = m.Dl;
  e.trim_origin = m.trim_origin;
  e.cell_a = m.cell_a;
  e.cell_b = m.cell_b;
  e.cell_c = m.cell_c;
  e.cell_gamma = m.cell_gamma;
  e.finite_width = m.finite_width;
  e.width_a = m.diameter_a;
  e.width_b = m.diameter_b;
  e.point_group = orvl::Pad_Text(m.laue_symbol, 12);
  e.symmetry_code = m.laue_symmetry;
  e.symmetry_tolerance = m.symm_tolerance;
  e.n_layer_types = m.n_layers;
  e.n_unique_layers = m.n_distinct_layers;
  // Cleared first so that a smaller model leaves no entries of a larger one behind. Atom entries
  // beyond n_atoms(d) are not cleared, so loops over atoms must stop at that count.
  e.unique_layer.Fill(0);
  e.n_atoms.Fill(0);
  e.layer_symmetry.Fill(0);
  for (int32_t i = 1; i <= m.n_layers; ++i) e.unique_layer(i) = m.layer_map(i);
  // Atoms are stored per distinct layer and reached from a layer type through unique_layer, so
  // types that share a structure share one set of atoms.
  for (int32_t d = 1; d <= m.n_distinct_layers; ++d) {
    e.n_atoms(d) = m.atoms_in_layer(d);
    e.layer_symmetry(d) = m.layer_symmetry(d);
    for (int32_t a = 1; a <= m.atoms_in_layer(d); ++a) {
      e.atom_name(a, d) = m.atom_name(a, d);
      e.atom_number(a, d) = m.atom_number(a, d);
      const Vector3f& p = m.atom_pos(a, d);
      e.atom_pos(a, d) = {p[0], p[1], p[2]};
      e.atom_B(a, d) = m.atom_biso(a, d);
      e.atom_occ(a, d) = m.atom_occ(a, d);
    }
  }
  // Runs over the full tables rather than up to n_layers, which overwrites the transitions of
  // types an earlier model had.
  for (int32_t i = 1; i <= Max_Layer_Types; ++i)
    for (int32_t j = 1; j <= Max_Layer_Types; ++j) {
      e.alpha(j, i) = m.trans_alpha(j, i);
      const Vector3f& r = m.trans_vec(j, i);
      e.stack_vector(j, i) = {r[0], r[1], r[2]};
      e.C11(j, i) = m.trans_fw11(j, i);
      e.C22(j, i) = m.trans_fw22(j, i);
      e.C33(j, i) = m.trans_fw33(j, i);
      e.C12(j, i) = m.trans_fw12(j, i);
      e.C13(j, i) = m.trans_fw13(j, i);
      e.C23(j, i) = m.trans_fw23(j, i);
    }
  e.recursive_stacking = m.recursive_stacking;
  e.explicit_stacking = m.explicit_stacking;
  e.random_sequence = m.sequence_to_generate;
  e.infinite_thickness = m.infinite_stacking;
  e.l_cnt = m.num_layers;
  for (int32_t k = 1; k <= Max_Sequence; ++k) e.layer_sequence(k) = m.explicit_seq(k);

  e.calculation_kind = m.pattern_type;
  e.th2_min = m.th2_min;
  e.th2_max = m.th2_max;
  e.d_theta = m.d_theta;
  e.n_points = m.n_points;
  e.i_plane = m.i_plane;
  e.loglin = m.loglin;
  e.l_upper = m.l_upper;
  e.brightness = m.brightness;

  Front_End_Settings& f = e.front;
  f.replace_files = m.replace_files;
  f.unbroaden = m.unbroaden;
  f.adapt_quad = m.adapt_quad;
  f.streaks.clear();
  // The bound is taken from h_streak alone, so the other four streak arrays must be at least as
  // long. Clearing the list first keeps repeated copies from piling up.
  for (int32_t s = 0; s < m.n_streaks && s < static_cast<int32_t>(m.h_streak.size()); ++s) {
    Streak_Type t;
    t.h_streak = m.h_streak[static_cast<size_t>(s)];
    t.k_streak = m.k_streak[static_cast<size_t>(s)];
    t.l0_streak = m.l0_streak[static_cast<size_t>(s)];
    t.l1_streak = m.l1_streak[static_cast<size_t>(s)];
    t.dl_streak = m.dl_streak[static_cast<size_t>(s)];
    f.streaks.push_back(t);
  }
  f.streak_start = m.streak_start;
  f.random_requested = m.random_seq;
  f.semirandom_requested = m.semirandom_seq;
  f.calculation_run = m.run_mode;
  f.optimizer_name = m.local_opt.method;
  f.mxfun = m.local_opt.mxfun;
  f.iout = m.local_opt.iout;
  f.eps = m.local_opt.eps;
  f.acc = m.local_opt.acc;
  f.boxp = m.lsq_control.constr;
  f.boxp_value = m.lsq_boxp;
  f.corrmax = m.lsq_control.corrmax;
  f.maxfun = m.lsq_control.ncyc;
  f.nprint = m.lsq_control.nprint;
  f.tol = m.lsq_control.tol;
  f.data_file = m.pattern_file;
  f.data_format = m.pattern_format;
  f.excluded_regions.clear();
  for (int32_t r = 1; r <= m.n_excluded; ++r) f.excluded_regions.push_back({m.excl_low(r), m.excl_high(r)});
  f.scale_factor = m.Scale_Factor;
  f.background_level = m.Bckg_Level;
  f.recompute_spectrum = m.refinement.ref_group_struct != 0;
  f.evaluation_count = m.refinement.n_evaluations;
}

}  // namespace stravel
