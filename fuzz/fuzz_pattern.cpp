// Fuzz target of one pattern reader: the bytes are the data file of two patterns that name
// the same file (so the second reads on where the first stopped, as banks of one file do),
// read in the layout FUZZ_INSTR with the extension FUZZ_EXT. A fatal input error ends the
// reading of that input only: the run's messages go to a screen that drops them, and its
// stop throws the error, as in a windowed front, so that one run of the fuzzer reads many
// inputs.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input.hpp"
#include "fuzz/fuzz_scratch.hpp"

#ifndef FUZZ_INSTR
#define FUZZ_INSTR 0
#endif
#ifndef FUZZ_EXT
#define FUZZ_EXT ".dat"
#endif

namespace {

const std::string& Base_Name() {
  static const std::string base = orvl_fuzz::Scratch_File("fuzz_pattern");
  return base;
}

/// The run record the inputs are read into: one for the fuzzer's process, as a run has one.
ks::Run_Type& Run() {
  static const std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  return *run;
}

/// The screen of the run: messages and prompts are dropped, an answer is an empty line.
void Drop_Line(const ks::Messages_Type&, const std::string&) {}
void Empty_Answer(ks::Messages_Type&, std::string& text) { text.clear(); }

/// The listing, discarded; a fatal stop closes it with every unit.
void Open_Listing() {
  if (!orvl::Unit_Is_Connected(ks::LISTING_UNIT))
    orvl::Open_Unit(ks::LISTING_UNIT, "/dev/null", orvl::Unit_Status::Old, orvl::Unit_Action::Write);
}

void Set_Up_Once() {
  static bool done = false;
  if (done) return;
  done = true;
  ks::Screen_Routines_Type screen;
  screen.Write_Line = Drop_Line;
  screen.Read_Line = Empty_Answer;
  ks::Set_Screen_Routines(screen);
  Run().Limits.MaxPOINT = 2000;  // small, so that the point limit is reached
  Run().Model.NPATTERNS = 2;
  ks::ALLOCATE_WORK_ARRAYS(Run().Limits, Run().Model, Run().Patterns, Run().Reflections, Run().Profile_Work, Run().Lsq);
}

// The layout of this input: FUZZ_INSTR, or for the families of layouts one chosen by the
// first byte.
std::int32_t Layout_Of(const uint8_t* data, std::size_t size) {
  const int b = size > 0 ? data[0] : 0;
#if FUZZ_INSTR == 100
  static const std::int32_t blocks[] = {4, -4, 5, 8, 11};
  return blocks[b % 5];
#elif FUZZ_INSTR == 101
  static const std::int32_t numors[] = {1, 2, 3, 6, 7};
  return numors[b % 5];
#else
  (void)b;
  return FUZZ_INSTR;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Set_Up_Once();
  Open_Listing();
  const std::string path = Base_Name() + FUZZ_EXT;
  if (!orvl_fuzz::Write_Input(path, data, size)) return 0;
  const std::int32_t instr = Layout_Of(data, size);
  ks::Run_Type& run = Run();
  for (std::int32_t p = 1; p <= 2; ++p) {
    auto& d = run.Model.Pattern_Data_Set(p);
    d.Items = ks::Pattern_Items_Type{};
    d.Items.Ins = static_cast<ks::Data_Format>(instr);
    d.Items.Job = size > 1 && (data[1] & 1) ? ks::Data_Job::Neutrons_Tof : ks::Data_Job::X_Rays;
    d.Data_File = Base_Name();
    d.Data_File_Ext = FUZZ_EXT;
  }
  run.Patterns.KEEP_OPEN = false;
  run.Pattern_Input.RALF_FLAG = false;
  run.Pattern_Input.DATT_INDEX = 1;
  try {
    ks::READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ks::READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 2);
  } catch (const ks::Fatal_Error&) {
  }
  orvl::Close_Unit(ks::DATA_UNIT);
  run.Patterns.KEEP_OPEN = false;
  return 0;
}
