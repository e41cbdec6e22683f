// builder_model.hpp
// What the builder puts into the refinement model: the pattern settings of its modes, one
// phase per structure file, and the profile settings and resolution files of the patterns.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/tervaln/builder_input.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace tv {

/// Atoms of all phases together that the model holds.
inline constexpr std::int32_t Max_Builder_Atoms = 830;

/// The pattern settings of CIF and phase-list modes: one pattern, data file root + ".dat",
/// resolution type `res` and resolution file `irf_file` for it.
void Set_Single_Pattern(ks::Run_Type& run, const std::string& root, std::int32_t res, const std::string& irf_file);

/// The patterns of a builder input file and the settings of input-file mode.
void Set_Input_Patterns(ks::Run_Type& run, const Builder_Input_Type& input);

/// The title line: "COMM  Phases extracted from file: " and the title source, 150 characters.
void Set_Title(ks::Model_Type& model, const std::string& title_source);

/// Phase `n` of the model from the structure file `file`: name, atoms, cell of the phase in
/// every pattern of the model, space-group symbol. A group in a setting that is not
/// tabulated is moved to the tabulated origin of its group, or else written out as its
/// operators; the warnings of the reader and what was done are written to `out`. On
/// failure the error is set, naming the file, and the phase's fields are left as they were.
void EXTRACT_PHASE(ks::Run_Type& run, std::int32_t n, const std::string& file, Builder_Error_Type& error,
                   std::ostream& out);

/// The cell and the group of a phase as the structure file gave them.
struct Phase_Cell_Group_Type {
  orvl::Cell_Type Cell;
  orvl::Space_Group_Type Group;
};
/// EXTRACT_PHASE that also keeps the phase's cell and group in `kept` (untouched on failure).
void EXTRACT_PHASE(ks::Run_Type& run, std::int32_t n, const std::string& file, Builder_Error_Type& error,
                   std::ostream& out, Phase_Cell_Group_Type& kept);

/// Writes a warning to `out` for each pattern whose range, as the control file will give
/// it, holds more reflections of the phases than MaxREFLX allows (both lines of a doublet
/// counted, as the refinement program stores them), or more calculated points than
/// MaxPOINT: the limits in force are those of the dimension file that the refinement
/// program would read here. The warning names the limit and where to raise it.
void Warn_Range_Beyond_Limits(ks::Run_Type& run, const std::vector<Phase_Cell_Group_Type>& phases, std::ostream& out);

/// Writes a warning to `out` when the atoms of the phases hold more chemical species than
/// the refinement program takes (N_SPE, each pattern holding those of every phase), naming
/// the limit and where to raise it.
void Warn_Species_Beyond_Limit(const ks::Run_Type& run, std::ostream& out);

/// The profile settings of every pattern for the phases of the model, and its resolution
/// file when the pattern names one. False, with the two error lines written to `out`, when
/// a resolution file cannot be read.
bool Set_Profiles_And_Resolution(ks::Run_Type& run, std::ostream& out);

}  // namespace tv
