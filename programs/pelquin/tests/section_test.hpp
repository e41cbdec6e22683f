// section_test.hpp
// The fixture of the tests of the section dialogs: a bundled example copied and read by the
// refinement program's reader, the editor run on a script that then saves and leaves, and
// the saved file read back; and the numbering of the refinement program.
#pragma once
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "programs/pelquin/tests/editor_test.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_record.hpp"

namespace section_test {

using namespace pelquin_test;
using namespace pelquin;
namespace AS = ks::Atom_Slot;
namespace PS = ks::Phase_Slot;

/// The script that saves and leaves the editor.
inline const std::vector<std::string> Save_And_Exit = {"menu 40008", "menu 40005"};

inline std::vector<std::string> Script(std::vector<std::string> lines, bool save = true) {
  if (save) lines.insert(lines.end(), Save_And_Exit.begin(), Save_And_Exit.end());
  return lines;
}

class Section_Dialogs : public Editor_Test {
 protected:
  /// The example copied, its original read by the refinement program's reader.
  void Example(const std::string& folder, const std::string& code) {
    Copy_Example(folder);
    code_ = code;
    std::string m;
    original_ = Read_As_Ks2k(code, m);
    ASSERT_EQ(original_->Read.LINE_READ_STATUS, 0) << m;
  }
  /// The saved file read back.
  std::unique_ptr<ks::Run_Type> Saved() {
    std::string m;
    auto run = Read_As_Ks2k(code_, m);
    EXPECT_EQ(run->Read.LINE_READ_STATUS, 0) << m << Read_All(code_ + ".pcr");
    return run;
  }
  bool Edit(std::vector<std::string> script) { return Run({"pelquin", code_ + ".pcr"}, Script(std::move(script))); }
  std::string code_;
  std::unique_ptr<ks::Run_Type> original_;
};

inline bool Refined(const ks::Param_Slot_Type& s) { return std::fabs(s.Code) > 0.0f; }

/// The parameter numbers the refinement program gives the slots of `run`.
inline void Number_As_Ks2k(ks::Run_Type& run) {
  ks::Clear_Read_State(run.Read);
  run.Model.RUN_ITEMS.Aut = true;
  ks::ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
}

}  // namespace section_test
