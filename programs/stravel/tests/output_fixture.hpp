// output_fixture.hpp
// Shared pieces of the tests of stravel's output writers: a small stacking model handed
// to the engine as a run hands it, files written through a unit and read back as lines.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "programs/stravel/stravel_outputs.hpp"

namespace stravel_test {

using namespace stravel;

/// A scratch folder of its own for each test, removed afterwards.
class Output_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("stravel_out_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    Fresh_Run();
  }
  /// A new run record whose console is the test's.
  void Fresh_Run() {
    run_ = std::make_unique<Stravel_Run_Type>();
    run_->console = &console_;
    run_->engine.console = &console_;
  }
  void TearDown() override {
    orvl::Close_All_Units();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  /// The model of one layer type of one atom stacked recursively over infinitely many
  /// layers, with a simulated powder pattern.
  void One_Layer_Model() {
    Stacking_Model_Type& m = run_->model;
    RESET_STACKING_MODEL(m);
    m.svl_title = "One layer";
    m.radiation_type = X_RAY;
    m.lambda1 = 1.5406f;
    m.lambda2 = 1.5444f;
    m.ratio = 0.5f;
    m.broadening_type = PSEUDO_VOIGT;
    m.u = 0.1f;
    m.v = -0.036f;
    m.w = 0.009f;
    m.x = 0.5f;
    m.Dg = 5000.0f;
    m.Dl = 5000.0f;
    m.trim_origin = true;
    m.cell_a = 2.46f;
    m.cell_b = 2.46f;
    m.cell_c = 6.7f;
    m.cell_gamma = static_cast<float>(120.0 * run_->engine.DEG2RAD);
    m.laue_symbol = "6/MMM";
    m.laue_symmetry = 10;
    m.n_layers = 1;
    m.n_distinct_layers = 1;
    m.n_layer_lines = 1;
    m.layer_defined(1) = 1;
    m.layer_equiv(1) = 1;
    m.layer_map(1) = 1;
    m.layer_symmetry(1) = CENTROSYMMETRIC;
    m.atoms_in_layer(1) = 1;
    m.atom_name(1, 1) = "C   ";
    m.atom_number(1, 1) = 1;
    m.atom_pos(1, 1) = {0.0f, 0.0f, 0.25f};
    m.atom_biso(1, 1) = 1.0f;
    m.atom_occ(1, 1) = 1.0f;
    m.recursive_stacking = true;
    m.infinite_stacking = true;
    m.trans_alpha(1, 1) = 1.0f;
    m.trans_vec(1, 1) = {0.0f, 0.0f, 1.0f};
    m.run_mode = SIMULATION_RUN;
    m.pattern_type = POWDER_PATTERN;
    m.th2_min_deg = 10.0f;
    m.th2_max_deg = 100.0f;
    m.th2_step_deg = 0.02f;
    m.Scale_Factor = 1.0f;
    m.Bckg_Level = 100.0f;
  }

  /// The model handed to the engine as a run hands it (atom positions times 2 pi).
  void To_Engine() {
    COPY_MODEL_TO_ENGINE(run_->model, run_->engine);
    SCALE_LAYER_ATOMS(run_->engine);
  }

  /// Writes the .svl file of the run's model and returns its lines.
  std::vector<std::string> Write_Svl(const std::string& name = "model.svl") {
    EXPECT_EQ(orvl::Open_Unit(27, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
    WRITE_SVL_FILE(*run_, 27);
    EXPECT_EQ(orvl::Close_Unit(27), orvl::Iostat_OK);
    return Lines(name);
  }

  static std::vector<std::string> Lines(const std::string& name) {
    std::vector<std::string> lines;
    EXPECT_TRUE(orvl::Read_Text_File(name, lines)) << name;
    return lines;
  }

  static std::string Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  /// Index of the first line equal to `line`, or -1.
  static int Find(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }

  std::filesystem::path dir_, old_;
  std::ostringstream console_;
  std::unique_ptr<Stravel_Run_Type> run_;
};

}  // namespace stravel_test
