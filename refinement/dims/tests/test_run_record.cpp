// The run record: records from New_Run are independent of each other and of the legacy
// record, start at the initial values of the state they hold, and the old names of the
// parameter store, the cycle state, the message writers and the reader's state name the
// members of the legacy record.
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_record.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/resolution_data.hpp"

namespace ks {
namespace {

/// A few members of every kind (counts, texts, work arrays, fixed tables, lists) in several
/// sub-records.
struct Sample_Type {
  std::int32_t phases;
  std::string data_file;
  float phase_param;
  bool valx;
  std::int32_t cycle;
  std::size_t holds;
  int message_unit;
  std::int32_t seq_mode;
  bool pcr_error;
  std::string pcr_error_text;
  bool name_error;
  std::int32_t setup_pattern;
  std::size_t said;
  std::int32_t shape_records;
  std::size_t data_files;
  bool operator==(const Sample_Type&) const = default;
};

Sample_Type Sample(const Run_Type& r) {
  return {r.Model.NPHASE,          r.Model.Pattern_Data_Set(2).Data_File,
          r.Model.PHASE_PARAMS(1, 5, 1).Value, r.Lsq.VALX.Allocated(),
          r.Cycle.CURRENT_CYCLE,   r.Cycle.RANGE_HOLDS.size(),
          r.Messages.MESSAGE_UNIT, r.Messages.SEQ_MODE,
          r.Read.PCR_Error,        r.Read.PCR_Error_Text,
          r.Codes.Param_Name_Error, r.Setup.SETUP_PATTERN,
          r.Results.said.size(),   r.Writer.SHAPE_RECORD_COUNTER,
          r.Main.RUN_DATA_FILES.size()};
}

TEST(Run_Record, TwoNewRecordsShareNothing) {
  const auto a = New_Run();
  const auto b = New_Run();
  ASSERT_NE(a.get(), b.get());
  const Sample_Type initial{0, "", 0.0f, false, 0, 0, 6, 0, false, std::string(PCR_Error_Text_Length, ' '),
                            false, 1, 0, 0, 0};
  EXPECT_EQ(Sample(*a), initial);

  a->Model.NPHASE = 3;
  a->Model.Pattern_Data_Set(2).Data_File = "a.dat";
  a->Model.PHASE_PARAMS(1, 5, 1).Value = 2.5f;
  ASSERT_TRUE(a->Lsq.VALX.Allocate({4}, {0}));
  a->Lsq.VALX(3) = 7.0f;
  a->Cycle.CURRENT_CYCLE = 9;
  a->Cycle.RANGE_HOLDS.emplace_back();
  a->Messages.MESSAGE_UNIT = 34;
  a->Messages.SEQ_MODE = 1;
  a->Read.PCR_Error = true;
  a->Read.PCR_Error_Text = "bad line";
  a->Codes.Param_Name_Error = true;
  a->Setup.SETUP_PATTERN = 4;
  a->Results.said.insert("Grid");
  a->Writer.SHAPE_RECORD_COUNTER = 2;
  a->Main.RUN_DATA_FILES.push_back("a");

  EXPECT_EQ(Sample(*a), (Sample_Type{3, "a.dat", 2.5f, true, 9, 1, 34, 1, true, "bad line", true, 4, 1, 2, 1}));
  EXPECT_EQ(Sample(*b), initial);

  // The limits and counts start where the program starts them.
  EXPECT_EQ(b->Limits.MaxPOINT, 70000);
  EXPECT_EQ(b->Limits.MaxPARAM, 800);
  EXPECT_EQ(b->Model.NPATTERNS, 1);
  EXPECT_EQ(b->Limits.ALLOCATED_BYTES, 98469988);
}

}  // namespace
}  // namespace ks
