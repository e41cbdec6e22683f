// The .svl writer against the .svl reader: a table of models, each written, read back and
// written again, must give the same file; a template built from a CIF file too.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "programs/stravel/output_writers.hpp"
#include "programs/stravel/tests/output_fixture.hpp"

namespace stravel_test {
namespace {

// A model is set up in run_->model, and Round_Trip turns it into text, back into a model and into
// text again. The two helpers hold the parts that more than one row of the table needs; they are
// applied on top of One_Layer_Model.
class Svl_Round_Trip : public Output_Test {
 protected:
  /// Writes the run's model, reads the file into a fresh run, writes that run's model and
  /// returns both files.
  std::pair<std::string, std::string> Round_Trip() {
    To_Engine();
    Write_Svl("first.svl");
    auto again = std::make_unique<Stravel_Run_Type>();
    // Both consoles lead to the fixture's stream, so that the reader's messages can be printed if
    // the read fails.
    again->console = &console_;
    again->engine.console = &console_;
    bool ok = false;
    READ_SVL_FILE(again->model, "first.svl", ok);
    EXPECT_TRUE(ok) << again->model.Err_Svl_Mess << "\n" << console_.str() << Text("first.svl");
    EXPECT_FALSE(again->model.Err_Svl);
    // The first run went through To_Engine before it was written; the fresh one has its engine
    // filled here for the same purpose.
    COPY_MODEL_TO_ENGINE(again->model, again->engine);
    SCALE_LAYER_ATOMS(again->engine);
    // Write_Svl takes no run and writes the one in run_. The fresh run is therefore swapped in for
    // the second file and out again afterwards, so that the caller still finds its own model in
    // run_.
    std::swap(run_, again);
    Write_Svl("second.svl");
    std::swap(run_, again);
    return {Text("first.svl"), Text("second.svl")};
  }


  /// A second, distinct layer type with two atoms, and a third repeating the first.
  void Three_Layer_Types() {
    Stacking_Model_Type& m = run_->model;
    m.n_layers = 3;
    m.n_layer_lines = 3;
    m.n_distinct_layers = 2;
    // Layer 2 has atoms of its own and stands for itself; layer 3 has none and refers to layer 1.
    // These fields must agree with each other and with n_distinct_layers = 2.
    m.layer_defined(2) = 1;
    m.layer_equiv(2) = 2;
    m.layer_map(2) = 2;
    m.layer_defined(3) = 0;
    m.layer_equiv(3) = 1;
    m.layer_map(3) = 1;
    m.layer_symmetry(2) = NONE;
    m.atoms_in_layer(2) = 2;
    m.atom_name(1, 2) = "ZN  ";
    m.atom_number(1, 2) = 1;
    m.atom_pos(1, 2) = {0.33333f, 0.66667f, 0.125f};
    m.atom_biso(1, 2) = 0.5f;
    m.atom_occ(1, 2) = 0.75f;
    m.atom_name(2, 2) = "S12 ";
    m.atom_number(2, 2) = 150;
    // Coordinates outside 0 to 1 must come back as they are: folding -0.5 to 0.5 would make the
    // second file differ.
    m.atom_pos(2, 2) = {-0.5f, 1.25f, 0.0625f};
    m.atom_biso(2, 2) = 1.25f;
    m.atom_occ(2, 2) = 1.0f;
    // i is the layer left and j the one reached. The next layer in the cycle gets 0.7, the same
    // layer 0.3 and the third one 0, so the probabilities out of a layer add up to 1. For i = 3, 3
    // % 3 + 1 = 1, so layer 1 gets the 0.7.
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) {
        m.trans_alpha(j, i) = j == i % 3 + 1 ? 0.7f : (j == i ? 0.3f : 0.0f);
        m.trans_vec(j, i) = {0.3333f * static_cast<float>(j - 1), 0.25f, 1.0f};
        m.trans_fw11(j, i) = 0.01f * static_cast<float>(i);
        m.trans_fw33(j, i) = 0.02f;
        m.trans_fw13(j, i) = -0.005f;
      }
  }

  // The background is left to the caller, who must add one: the reader refuses an experimental
  // section without it.
  void Experimental_Part() {
    Stacking_Model_Type& m = run_->model;
    m.pattern_file = "obs.dat";
    m.pattern_format = "XYSIGMA";
    m.Scale_Factor = 0.125f;
    m.n_excluded = 2;
    m.excl_low(1) = 5.0f;
    m.excl_high(1) = 8.5f;
    m.excl_low(2) = 95.25f;
    m.excl_high(2) = 100.0f;
  }
};

TEST_F(Svl_Round_Trip, ReadsBackWhatItWritesForATableOfModels) {
  const std::vector<std::pair<std::string, std::function<void(Stacking_Model_Type&)>>> models = {
      {"one layer, powder simulation", [](Stacking_Model_Type&) {}},
      {"three layer types, Gaussian, finite width, specific sequence, local optimiser",
       [this](Stacking_Model_Type& m) {
         Three_Layer_Types();
         m.broadening_type = GAUSSIAN_UVW;
         // The Gaussian line has one column after x where the Pseudo-Voigt line has both Dg and
         // Dl, so Dl does not show in the file.
         m.Dl = 100000.0f;
         m.finite_width = true;
         m.diameter_a = 500.0f;
         m.diameter_b = 750.5f;
         m.recursive_stacking = false;
         m.infinite_stacking = false;
         m.explicit_stacking = true;
         m.specific_seq = true;
         m.num_layers = 31.0f;
         // Cycles through 1, 2, 3. The writer puts 25 layers on a line, so 31 of them also check
         // that a sequence is continued on a second line.
         for (int32_t k = 1; k <= 31; ++k) m.explicit_seq(k) = (k - 1) % 3 + 1;
         m.calc_avercell = true;
         m.n_aver_layers = 30;
         for (int32_t k = 1; k <= 30; ++k) m.aver_layer_seq(k) = (k - 1) % 3 + 1;
         // One entry beyond the 30 that the file lists, equal to the first.
         m.aver_layer_seq(31) = 1;
         m.avercell_given = true;
         m.aver_cellpar = {2.46f, 2.46f, 20.1f};
         m.aver_cellang = {90.0f, 90.0f, 120.0f};
         m.spgr_given = true;
         m.aver_spg_symbol = "P 63/m m c";
         // The semicolon and the mixed case of the second command must survive, which a reader
         // that split or capitalised it would spoil.
         m.vtl_cmd = {"BOX -1 2 -1 2 0 1", "CONN Zn S 0.0 2.5; color Zn blue"};
         m.n_vtl_cmd = 2;
         m.run_mode = LOCAL_OPTIMIZER_RUN;
         m.local_opt.method = "SIMPLEX";
         m.local_opt.mxfun = 400;
         m.local_opt.eps = 0.001f;
         m.local_opt.iout = 1;
         m.local_opt.acc = 0.0001f;
         Experimental_Part();
         m.bgr_interp = true;
         m.bgr_file = "BGR.DAT";
         m.bgr_mode = "INTERPOLATION";
         // Codes numbered from 1 without gaps, as the reader numbers them.
         m.glb_num(G_U) = 1;
         m.glb_code(G_U) = 1.0f;
         m.glb_num(G_DIAMETER_B) = 2;
         m.glb_code(G_DIAMETER_B) = -0.5f;
         // The x coordinate and the occupation of one atom share parameter 3 with opposite signs,
         // written as 31 and -31; they must come back as one parameter.
         m.atom_num(2, 2)[0] = 3;
         m.atom_code(2, 2)[0] = 1.0f;
         m.atom_num(2, 2)[4] = 3;
         m.atom_code(2, 2)[4] = -1.0f;
         // Entry 0 is the code of the probability. Both probabilities out of layer 1 hang on
         // parameter 4 with opposite signs, so what one gains the other loses and their sum stays
         // 1.
         m.trans_num(2, 1)[0] = 4;
         m.trans_code(2, 1)[0] = 1.0f;
         m.trans_num(1, 1)[0] = 4;
         m.trans_code(1, 1)[0] = -1.0f;
       }},
      {"Lorentzian, semirandom sequence, tables, LMA with Chebyshev and pattern backgrounds",
       [this](Stacking_Model_Type& m) {
         Three_Layer_Types();
         m.radiation_type = NEUTRON;
         m.zero = -0.0125f;
         m.sycos = 0.01f;
         m.glb_num(G_ZERO) = 1;
         m.glb_code(G_ZERO) = 1.0f;
         m.broadening_type = LORENTZIAN_UVW;
         m.Dg = 100000.0f;
         m.trim_origin = false;
         m.recursive_stacking = false;
         m.infinite_stacking = false;
         m.explicit_stacking = true;
         m.semirandom_seq = true;
         m.num_layers = 200.0f;
         // These fields describe the line SEQ 11 14 1 2: positions 11 to 14 alternate between
         // layers 1 and 2, and the rest of the 200 is left open.
         m.seq_start = 11;
         m.seq_end = 14;
         m.seq_layer_a = 1;
         m.seq_layer_b = 2;
         m.n_seq_lines = 1;
         // The flags select the quantities that are written as tables; entry 3 is TABLE ALPHA.
         for (size_t t : {0, 1, 2, 3, 4, 8}) m.table_given[t] = true;
         m.run_mode = LMA_RUN;
         m.lsq_control.corrmax = 30;
         m.lsq_control.ncyc = 250;
         m.lsq_control.tol = 0.0001f;
         m.lsq_control.nprint = 2;
         m.replace_files = true;
         Experimental_Part();
         m.glb_num(G_SCALE) = 2;
         m.glb_code(G_SCALE) = 1.0f;
         m.bgr_cheb = true;
         m.n_cheb = 3;
         m.cheb_coeff(1) = 120.5f;
         m.cheb_coeff(2) = -3.25f;
         m.cheb_coeff(3) = 0.125f;
         m.bgr_patt = true;
         m.n_bgr_patt = 2;
         m.bgr_patt_file(1) = "Si.dat";
         m.bgr_patt_file(2) = "Al2O3.dat";
         m.bgr_patt_hkl(2) = "Al2O3.hkl";
         m.bgr_patt_scale(1) = 0.5f;
         m.bgr_patt_scale(2) = 12.5f;
         // Behind the named globals come the Chebyshev coefficients and then the pattern scales.
         // With 3 coefficients, offset 2 is the second coefficient and offset 3 + 2 the scale of
         // the second pattern; a different n_cheb would move the scales.
         m.n_global = N_Named_Globals + 3 + 2;
         m.glb_num(N_Named_Globals + 2) = 3;
         m.glb_code(N_Named_Globals + 2) = 1.0f;
         m.glb_num(N_Named_Globals + 3 + 2) = 4;
         m.glb_code(N_Named_Globals + 3 + 2) = 1.0f;
       }},
      {"random sequence, electrons, streak simulation",
       [](Stacking_Model_Type& m) {
         m.radiation_type = ELECTRON;
         m.recursive_stacking = false;
         m.infinite_stacking = false;
         m.explicit_stacking = true;
         m.random_seq = true;
         m.num_layers = 500.0f;
         m.pattern_type = STREAK_PATTERN;
         m.adapt_quad = 1;
         m.n_streaks = 1;
         m.h_streak = {1};
         m.k_streak = {0};
         m.l0_streak = {0.0f};
         m.l1_streak = {5.0f};
         m.dl_streak = {0.01};
         m.unbroaden = true;
       }},
      {"finite recursive stacking, selected-area pattern",
       [](Stacking_Model_Type& m) {
         m.infinite_stacking = false;
         m.num_layers = 120.0f;
         // A finite number of layers can be refined, which INFINITE does not allow for; number 1
         // with multiplier 1 is the code 11.
         m.glb_num(G_NUM_LAYERS) = 1;
         m.glb_code(G_NUM_LAYERS) = 1.0f;
         m.pattern_type = SADP_PATTERN;
         m.i_plane = 2;
         m.l_upper = 3.5;
         m.loglin = 1;
         m.brightness = 2.5;
       }},
      {"measured streaks",
       [](Stacking_Model_Type& m) {
         m.run_mode = LMA_RUN;
         m.lsq_control.corrmax = 50;
         m.lsq_control.ncyc = 100;
         m.lsq_control.tol = 1.0e-5f;
         m.lsq_control.nprint = 0;
         m.multi_streak = true;
         m.n_streaks = 2;
         // Each measured streak has its own file, and the lists below hold one entry per streak,
         // in the same order.
         m.streak_file = {"s10.dat", "s11.dat"};
         m.h_streak = {1, 1};
         m.k_streak = {0, 1};
         m.l0_streak = {0.0f, 0.0f};
         m.l1_streak = {0.0f, 0.0f};
         m.dl_streak = {0.0, 0.0};
         // Three entries for two streaks, one more than in the other lists.
         m.streak_start = {1, 1, 1};
         m.Scale_Factor = 2.5f;
         m.pattern_format = "FREE";
       }},
  };
  for (const auto& [name, change] : models) {
    // Each row starts from a fresh run and the same base model, so its function states just the
    // differences and nothing carries over from the row before.
    Fresh_Run();
    One_Layer_Model();
    change(run_->model);
    const auto [first, second] = Round_Trip();
    // Files are compared, not models, so digits lost when the first file was rounded do not count
    // as a difference.
    EXPECT_EQ(first, second) << name;
  }
}

TEST_F(Svl_Round_Trip, ReadsBackTheTemplateOfACifFile) {
  BUILD_TEMPLATE_FROM_CIF(*run_, std::string(ORVL_TEST_DATA) + "/bi2te3_gemmi.cif", 3, 0.3333f);
  To_Engine();
  Write_Svl("template.svl");
  // Read back, the template holds every atom of the cell; the stacking vectors come back
  // from the tables with their four decimals, and from then on the file stays the same.
  std::string previous = Text("template.svl");
  // Pass 1 turns template.svl into again.svl and pass 2 turns that into third.svl, each through a
  // fresh run.
  for (int pass = 1; pass <= 2; ++pass) {
    Fresh_Run();
    bool ok = false;
    READ_SVL_FILE(run_->model, pass == 1 ? "template.svl" : "again.svl", ok);
    ASSERT_TRUE(ok) << run_->model.Err_Svl_Mess << console_.str();
    int32_t atoms = 0;
    for (int32_t k = 1; k <= run_->model.n_layers; ++k) atoms += run_->model.atoms_in_layer(k);
    // Bi2Te3 has 5 atoms per formula and 3 formulas in its hexagonal cell, 15 atoms in all,
    // however they are divided among the layers.
    EXPECT_EQ(atoms, 15);
    EXPECT_NEAR(run_->model.trans_vec(2, 1)[0], 0.6667f, 1e-6);
    To_Engine();
    Write_Svl(pass == 1 ? "again.svl" : "third.svl");
  }
  // The template itself is left out of the comparison, because its vectors lose digits in the
  // first pass.
  EXPECT_EQ(Text("again.svl"), Text("third.svl"));
}

}  // namespace
}  // namespace stravel_test
