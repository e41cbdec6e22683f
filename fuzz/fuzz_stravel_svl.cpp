// Fuzz target: the .svl input file of the stacking-fault program, read whole (sections,
// keywords, codes lines, fractions, sequences, tables) with its codes numbered and named,
// and a model read goes on into the engine: its reciprocal constants and the search of the
// index limits of the intensity threshold (without its intensity samples), which halves the
// wavelength until the limits reach 2 and so ran without end on a wavelength of 1e308.
// A stop of the reader (a full list of refined quantities) ends the input; an index outside
// a table of the model is a fault and ends the run as a crash.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>

#include "fuzz/fuzz_input.hpp"
#include "programs/stravel/engine/layer_engine.hpp"
#include "programs/stravel/stacking_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    std::cout.setstate(std::ios::failbit);
    return true;
  }();
  (void)quiet;
  auto model = std::make_unique<stravel::Stacking_Model_Type>();
  bool ok = false;
  try {
    stravel::READ_SVL_LINES(*model, "fuzz.svl", orvl_fuzz::Lines_Of(data, size), ok);
  } catch (const stravel::Stravel_Stop&) {
  }
  if (!ok) return 0;
  auto engine = std::make_unique<stravel::Layer_Engine_State>();
  stravel::COPY_MODEL_TO_ENGINE(*model, *engine);
  stravel::RECIP_CONSTANTS(*engine);
  engine->n_trials = 0;
  bool limits = true;
  stravel::THRESH(*engine, limits);
  if (limits && (engine->h_max < 2 || engine->k_max < 2 || engine->h_max > 10 || engine->k_max > 10)) __builtin_trap();
  return 0;
}
