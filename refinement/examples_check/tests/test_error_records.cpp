// Every area keeps its error state in one record (`<Area>_Error_Record`, and a warning beside
// it in `<Area>_Warning_Record`) and is read, set and cleared through its four functions:
// `<Area>_Error()`, `<Area>_Error_Text()`, `Set_<Area>_Error(text)`, `Clear_<Area>_Error()`.
// The headers of the library and of the refinement program are read for the records they
// declare, each with its four functions beside it, and for an error flag kept outside a
// record; every source (tests, benchmarks, fuzz targets and tools included) is read for a
// record named outside the folder of its area, which is a fault naming its file and line but
// in the few places that must take a record whole. The sources of the library are read for a
// call that sets or lowers another area's state, and those of the refinement program and the
// other programs for a call that sets or lowers a library area's: a routine that another area
// calls to learn whether it failed returns its fault, and the caller keeps what it learns in
// its own record.
// And each area's functions store a message at the length and by the rule of its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/formats/structure_files.hpp"
#include "library/formats/visual_export.hpp"
#include "library/instrument/diffractometer_geometry.hpp"
#include "library/instrument/instrument.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/molecules/molecules.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/numerics/random_deviates.hpp"
#include "library/optimisation/optimization_lsq.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "library/rational/rational_arithmetic.hpp"
#include "library/reflections/harmonics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/simulated_annealing/simulated_annealing.hpp"
#include "library/structure_factors/structure_factors.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace {

namespace fs = std::filesystem;

/// A record and the folder of the area that declares it.
struct Record_Row {
  std::string Name;    // Symmetry_Error_Record
  std::string Reader;  // Symmetry_Error
  std::string Folder;  // library/symmetry
  std::string Header;  // library/symmetry/crystallographic_symmetry.hpp
};

/// The sources outside an area that name its record, each with its reason.
struct Allowed_Row {
  const char* File;
  const char* Why;
};

const std::vector<Allowed_Row>& Allowed_Files() {
  static const std::vector<Allowed_Row> rows{
      {"refinement/examples_check/tests/test_error_records.cpp", "the scanner's own cases name records in its texts"},
  };
  return rows;
}

/// The sources of the programs that still set or lower a library area's state, each with its
/// reason; a row whose file no longer does is a fault too, so that the list only shrinks.
const std::vector<Allowed_Row>& Allowed_Writers() {
  static const std::vector<Allowed_Row> rows{
      {"programs/brimsel/transform.cpp",
       "lowers the molecules' state before each conversion of a molecule: no conversion clears it on entry, and "
       "those through Cartesian coordinates take a state left raised for a failure of their first step"},
      {"programs/obtaris/cadro_image.cpp",
       "keeps the faults of its image builder in the instrument's state, where its callers and tests read them"},
      {"programs/sorbanel/input_file.cpp",
       "keeps the faults of its input reader in the formats' state, where its callers and tests read them"},
      {"programs/stravel/svl_reader.cpp",
       "keeps the faults of its reader of fractions in the text state, where its callers and tests read them"},
  };
  return rows;
}

/// The call in `line` of the function `name` (Set_Symmetry_Error, Clear_Symmetry_Error), as a
/// whole word followed by its parenthesis; declarations and definitions (after "void ") are
/// no calls.
bool Calls(std::string_view line, std::string_view name) {
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at > 0 && word(line[at - 1])) || end >= line.size() || line[end] != '(') continue;
    if (at >= 5 && line.substr(at - 5, 5) == "void ") continue;
    return true;
  }
  return false;
}

const std::regex& Record_Declaration() {
  static const std::regex r(R"(^inline (thread_local )?(orvl::)?Error_Record_Type ((\w+)_(Error|Warning))_Record\b)");
  return r;
}

/// An error flag of an area declared by itself, outside a record.
const std::regex& Loose_Flag() {
  static const std::regex r(R"(^inline (thread_local )?bool (\w*(Err|Error|Warn)\w*)\s*[={;])");
  return r;
}

/// True when `name` stands in `line` as a whole word.
bool Names(std::string_view line, std::string_view name) {
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !word(line[at - 1])) && (end == line.size() || !word(line[end]))) return true;
  }
  return false;
}

bool Is_Source(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".inc";
}

std::vector<fs::path> Sources_Under(const fs::path& root, std::initializer_list<const char*> tops) {
  std::vector<fs::path> files;
  for (const char* top : tops) {
    if (!fs::exists(root / top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / top))
      if (e.is_regular_file() && Is_Source(e.path())) files.push_back(e.path());
  }
  return files;
}

/// The records the headers of the library and the refinement program declare; a header that
/// lacks one of a record's four functions, or keeps a flag outside a record, is a fault.
std::vector<Record_Row> Declared_Records(const fs::path& root, std::vector<std::string>& faults) {
  std::vector<Record_Row> records;
  for (const fs::path& path : Sources_Under(root, {"library", "refinement"})) {
    const std::string file = fs::relative(path, root).generic_string();
    if (path.extension() != ".hpp" || file.find("/tests/") != std::string::npos) continue;
    std::ifstream in(path);
    std::string text, line;
    int number = 0;
    std::vector<std::string> readers;
    while (std::getline(in, line)) {
      ++number;
      text += line + "\n";
      std::smatch m;
      if (std::regex_search(line, m, Record_Declaration())) readers.push_back(m[3]);
      if (std::regex_search(line, m, Loose_Flag()))
        faults.push_back(file + ":" + std::to_string(number) + ": the flag " + m[2].str() +
                         " is kept outside a record");
    }
    for (const std::string& reader : readers) {
      // Set_Symmetry_Error, Clear_Symmetry_Error from Symmetry_Error (Formats_Warning alike).
      const std::string functions[] = {"bool " + reader + "()", "const std::string& " + reader + "_Text()",
                                       "void Set_" + reader + "(std::string_view", "void Clear_" + reader + "()"};
      for (const std::string& f : functions)
        if (text.find(f) == std::string::npos) faults.push_back(file + ": the record of " + reader + " has no " + f);
      records.push_back({reader + "_Record", reader, fs::path(file).parent_path().generic_string(), file});
    }
  }
  return records;
}

bool Allowed(const std::string& file) {
  for (const Allowed_Row& row : Allowed_Files())
    if (file == row.File) return true;
  return false;
}

// The scanner's own rules: what a declaration, a loose flag and a named record are.
TEST(Layout, TheScanOfErrorRecordsFindsDeclarationsLooseFlagsAndNames) {
  std::smatch m;
  const std::string declared = "inline thread_local Error_Record_Type Cell_Error_Record{Cell_Error_Text_Length, x};";
  ASSERT_TRUE(std::regex_search(declared, m, Record_Declaration()));
  EXPECT_EQ(m[3], "Cell_Error");
  const std::string warning = "inline thread_local orvl::Error_Record_Type Formats_Warning_Record{0, x};";
  ASSERT_TRUE(std::regex_search(warning, m, Record_Declaration()));
  EXPECT_EQ(m[3], "Formats_Warning");
  for (const char* flag : {"inline thread_local bool Err_Cell = false;", "inline bool LSQ_Error = false;",
                           "inline thread_local bool Warn_SF;"})
    EXPECT_TRUE(std::regex_search(std::string(flag), Loose_Flag())) << flag;
  for (const char* line : {"inline bool Cell_Error() { return Cell_Error_Record.Flag; }",
                           "inline thread_local bool Current_Hexagonal = false;"})
    EXPECT_FALSE(std::regex_search(std::string(line), Loose_Flag())) << line;
  EXPECT_TRUE(Names("  Symmetry_Error_Record.Flag = false;", "Symmetry_Error_Record"));
  EXPECT_TRUE(Names("x = orvl::Symmetry_Error_Record;", "Symmetry_Error_Record"));
  EXPECT_FALSE(Names("  if (Symmetry_Error()) return;", "Symmetry_Error_Record"));
  EXPECT_FALSE(Names("  Magnetic_Symmetry_Error_Record.Clear();", "Symmetry_Error_Record"));
  EXPECT_FALSE(Names("  Symmetry_Error_Records = 2;", "Symmetry_Error_Record"));
  EXPECT_TRUE(Calls("    Clear_Symmetry_Error();", "Clear_Symmetry_Error"));
  EXPECT_TRUE(Calls("  if (x) orvl::Set_Symmetry_Error(\" bad\");", "Set_Symmetry_Error"));
  EXPECT_FALSE(Calls("inline void Clear_Symmetry_Error() { Symmetry_Error_Record.Clear(); }", "Clear_Symmetry_Error"));
  EXPECT_FALSE(Calls("  Clear_Magnetic_Symmetry_Error();", "Clear_Symmetry_Error"));
  EXPECT_FALSE(Calls("  // Clear_Symmetry_Error lowers the flag", "Clear_Symmetry_Error"));
}

// Each area stores a message as it always did: the length of its text and its rule (blank-
// padded, cut, trimmed or kept whole) are those the listings and the messages print; a
// cleared area has a blank text of that length.
TEST(ErrorRecords, EachAreaStoresItsTextAtItsLengthByItsRule) {
  using orvl::Error_Text_Rule;
  struct Row {
    const char* area;
    bool (*flag)();
    const std::string& (*text)();
    void (*set)(std::string_view);
    void (*clear)();
    std::size_t length;
    Error_Text_Rule rule;
  };
  using R = Error_Text_Rule;
  const Row rows[] = {
      {"Atoms", orvl::Atoms_Error, orvl::Atoms_Error_Text, orvl::Set_Atoms_Error, orvl::Clear_Atoms_Error, 150, R::Pad},
      {"Bond_Valence", orvl::Bond_Valence_Error, orvl::Bond_Valence_Error_Text, orvl::Set_Bond_Valence_Error,
       orvl::Clear_Bond_Valence_Error, 150, R::Pad},
      {"Charges", orvl::Charges_Error, orvl::Charges_Error_Text, orvl::Set_Charges_Error, orvl::Clear_Charges_Error,
       150, R::Pad},
      {"Charges warning", orvl::Charges_Warning, orvl::Charges_Warning_Text, orvl::Set_Charges_Warning,
       orvl::Clear_Charges_Warning, 150, R::Pad},
      {"Formats", orvl::Formats_Error, orvl::Formats_Error_Text, orvl::Set_Formats_Error, orvl::Clear_Formats_Error,
       150, R::Pad},
      {"Visual_Export", orvl::Visual_Export_Error, orvl::Visual_Export_Error_Text, orvl::Set_Visual_Export_Error,
       orvl::Clear_Visual_Export_Error, 132, R::Cut},
      {"Diffractometer_Geometry", orvl::Diffractometer_Geometry_Error, orvl::Diffractometer_Geometry_Error_Text,
       orvl::Set_Diffractometer_Geometry_Error, orvl::Clear_Diffractometer_Geometry_Error, 150, R::Pad},
      {"Instrument", orvl::Instrument_Error, orvl::Instrument_Error_Text, orvl::Set_Instrument_Error,
       orvl::Clear_Instrument_Error, 150, R::Pad},
      {"Refinement_Codes", orvl::Refinement_Codes_Error, orvl::Refinement_Codes_Error_Text,
       orvl::Set_Refinement_Codes_Error, orvl::Clear_Refinement_Codes_Error, 150, R::Pad},
      {"Magnetic_Symmetry", orvl::Magnetic_Symmetry_Error, orvl::Magnetic_Symmetry_Error_Text,
       orvl::Set_Magnetic_Symmetry_Error, orvl::Clear_Magnetic_Symmetry_Error, 150, R::Cut},
      {"Magnetic_Symmetry warning", orvl::Magnetic_Symmetry_Warning, orvl::Magnetic_Symmetry_Warning_Text,
       orvl::Set_Magnetic_Symmetry_Warning, orvl::Clear_Magnetic_Symmetry_Warning, 0, R::Whole},
      {"Maps", orvl::Maps_Error, orvl::Maps_Error_Text, orvl::Set_Maps_Error, orvl::Clear_Maps_Error, 150, R::Pad},
      {"Maths", orvl::Maths_Error, orvl::Maths_Error_Text, orvl::Set_Maths_Error, orvl::Clear_Maths_Error, 150, R::Pad},
      {"Cell", orvl::Cell_Error, orvl::Cell_Error_Text, orvl::Set_Cell_Error, orvl::Clear_Cell_Error, 150, R::Cut},
      {"Magnetic_Data", orvl::Magnetic_Data_Error, orvl::Magnetic_Data_Error_Text, orvl::Set_Magnetic_Data_Error,
       orvl::Clear_Magnetic_Data_Error, 256, R::Cut},
      {"Molecules", orvl::Molecules_Error, orvl::Molecules_Error_Text, orvl::Set_Molecules_Error,
       orvl::Clear_Molecules_Error, 150, R::Pad},
      {"Geometry_3D", orvl::Geometry_3D_Error, orvl::Geometry_3D_Error_Text, orvl::Set_Geometry_3D_Error,
       orvl::Clear_Geometry_3D_Error, 150, R::Pad},
      {"Structure_Geometry", orvl::Structure_Geometry_Error, orvl::Structure_Geometry_Error_Text,
       orvl::Set_Structure_Geometry_Error, orvl::Clear_Structure_Geometry_Error, 150, R::Pad},
      {"Random", orvl::Random_Error, orvl::Random_Error_Text, orvl::Set_Random_Error, orvl::Clear_Random_Error, 150,
       R::Pad},
      {"Optimization_LSQ", orvl::Optimization_LSQ_Error, orvl::Optimization_LSQ_Error_Text,
       orvl::Set_Optimization_LSQ_Error, orvl::Clear_Optimization_LSQ_Error, 150, R::Pad},
      {"Patterns", orvl::Patterns_Error, orvl::Patterns_Error_Text, orvl::Set_Patterns_Error,
       orvl::Clear_Patterns_Error, 150, R::Pad},
      {"Rational", orvl::Rational_Error, orvl::Rational_Error_Text, orvl::Set_Rational_Error,
       orvl::Clear_Rational_Error, 132, R::Pad},
      {"Harmonics", orvl::Harmonics_Error, orvl::Harmonics_Error_Text, orvl::Set_Harmonics_Error,
       orvl::Clear_Harmonics_Error, 150, R::Cut},
      {"Hkl", orvl::Hkl_Error, orvl::Hkl_Error_Text, orvl::Set_Hkl_Error, orvl::Clear_Hkl_Error, 150, R::Cut},
      {"SAnn", orvl::SAnn_Error, orvl::SAnn_Error_Text, orvl::Set_SAnn_Error, orvl::Clear_SAnn_Error, 150, R::Whole},
      {"Structure_Factors", orvl::Structure_Factors_Error, orvl::Structure_Factors_Error_Text,
       orvl::Set_Structure_Factors_Error, orvl::Clear_Structure_Factors_Error, 150, R::Pad},
      {"Structure_Factors warning", orvl::Structure_Factors_Warning, orvl::Structure_Factors_Warning_Text,
       orvl::Set_Structure_Factors_Warning, orvl::Clear_Structure_Factors_Warning, 0, R::Whole},
      {"Symmetry", orvl::Symmetry_Error, orvl::Symmetry_Error_Text, orvl::Set_Symmetry_Error,
       orvl::Clear_Symmetry_Error, 150, R::Trim},
      {"Spacegroup_Tables", orvl::Spacegroup_Tables_Error, orvl::Spacegroup_Tables_Error_Text,
       orvl::Set_Spacegroup_Tables_Error, orvl::Clear_Spacegroup_Tables_Error, 150, R::Pad},
      {"Text", orvl::Text_Error, orvl::Text_Error_Text, orvl::Set_Text_Error, orvl::Clear_Text_Error, 150, R::Pad},
      {"Rational_Groups", ks::Rational_Groups_Error, ks::Rational_Groups_Error_Text, ks::Set_Rational_Groups_Error,
       ks::Clear_Rational_Groups_Error, 256, R::Pad},
      {"Superspace_Groups", ks::Superspace_Groups_Error, ks::Superspace_Groups_Error_Text,
       ks::Set_Superspace_Groups_Error, ks::Clear_Superspace_Groups_Error, 180, R::Pad},
      {"Standard_Settings", ks::Standard_Settings_Error, ks::Standard_Settings_Error_Text,
       ks::Set_Standard_Settings_Error, ks::Clear_Standard_Settings_Error, 0, R::Whole},
  };
  const std::string long_message = " => " + std::string(300, 'x');
  for (const Row& r : rows) {
    r.clear();
    EXPECT_FALSE(r.flag()) << r.area;
    EXPECT_EQ(r.text(), std::string(r.length, ' ')) << r.area;
    r.set(" bad  ");
    EXPECT_TRUE(r.flag()) << r.area;
    const std::string short_stored = r.rule == R::Pad    ? " bad" + std::string(r.length - 4, ' ')
                                     : r.rule == R::Trim ? " bad"
                                                         : " bad  ";
    EXPECT_EQ(r.text(), short_stored) << r.area;
    r.set(long_message);
    EXPECT_EQ(r.text(), r.rule == R::Whole ? long_message : long_message.substr(0, r.length)) << r.area;
    r.clear();
    EXPECT_FALSE(r.flag()) << r.area;
    EXPECT_EQ(r.text(), std::string(r.length, ' ')) << r.area;
  }
  // The formats' warning is kept whole and adds a later warning of the same reading to the first.
  orvl::Clear_Formats_Warning();
  orvl::Set_Formats_Warning(" first" + std::string(300, 'x'));
  orvl::Set_Formats_Warning(" second");
  EXPECT_TRUE(orvl::Formats_Warning());
  EXPECT_EQ(orvl::Formats_Warning_Text(), " first" + std::string(300, 'x') + "; second");
  orvl::Clear_Formats_Warning();
  EXPECT_EQ(orvl::Formats_Warning_Text(), "");
}

TEST(Layout, EveryAreasErrorRecordIsReadThroughTheAreasFunctions) {
  const fs::path root = ORVL_SOURCE_DIR;
  std::vector<std::string> faults;
  const std::vector<Record_Row> records = Declared_Records(root, faults);
  // Every area of the library that reports errors and the refinement program's groups and
  // settings.
  EXPECT_GE(records.size(), 31u);
  std::size_t sources = 0;
  for (const fs::path& path :
       Sources_Under(root, {"library", "refinement", "programs", "kit", "bench", "fuzz", "tools"})) {
    const std::string file = fs::relative(path, root).generic_string();
    ++sources;
    if (Allowed(file)) continue;
    std::ifstream in(path);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (line.find("_Record") == std::string::npos) continue;
      for (const Record_Row& r : records)
        if (Names(line, r.Name) && !file.starts_with(r.Folder + "/"))
          faults.push_back(file + ":" + std::to_string(number) + ": " + r.Name + " (of " + r.Header + ", read it by " +
                           r.Reader + "() and " + r.Reader + "_Text()): " + line);
    }
  }
  EXPECT_GT(sources, 1000u);
  std::string listed;
  for (const std::string& f : faults) listed += f + "\n";
  EXPECT_TRUE(faults.empty()) << listed;
  for (const Allowed_Row& row : Allowed_Files())
    EXPECT_TRUE(fs::exists(root / row.File)) << row.File << ": " << row.Why;
}

// No area of the library sets or lowers the state of another: where a routine of one area
// tells another whether it failed, it returns its fault (Read_Operator_Text, the builds of
// Set_SpaceGroup_Kept, Allocate_Diffraction_Pattern, the writers of grids, the species and
// pair tables of the bond valences) or clears its own state on entry, and the caller keeps
// what it learns in its own record. The refinement program and the other programs neither
// set nor lower a library area's state: they test what its routines leave. Their own
// records stay theirs: the refinement program's (Results, Export, Intensities, LSQ, ...),
// which its run driver sets and lowers, and the kit's, which the windowed programs clear
// before the calls whose faults they test together. A call of an area's Set_ or Clear_
// function outside the area, but in the few places named, is a fault naming its file and line.
TEST(Layout, NoLibraryAreaSetsOrLowersAnotherAreasErrorState) {
  const fs::path root = ORVL_SOURCE_DIR;
  std::vector<std::string> ignored;
  const std::vector<Record_Row> records = Declared_Records(root, ignored);
  std::vector<std::string> faults;
  std::size_t sources = 0;
  std::vector<std::string> writers;  // the allowed files that still write a library area's state
  for (const fs::path& path : Sources_Under(root, {"library", "refinement", "programs"})) {
    const std::string file = fs::relative(path, root).generic_string();
    if (file.find("/tests/") != std::string::npos) continue;
    ++sources;
    const bool library = file.starts_with("library/");
    bool allowed = false;
    for (const Allowed_Row& row : Allowed_Writers()) allowed = allowed || file == row.File;
    std::ifstream in(path);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (line.find("Set_") == std::string::npos && line.find("Clear_") == std::string::npos) continue;
      const std::string code = line.substr(0, line.find("//"));
      for (const Record_Row& r : records) {
        // Outside the library only the library's records count: a program's own are its own.
        if (file.starts_with(r.Folder + "/") || (!library && !r.Folder.starts_with("library/"))) continue;
        for (const std::string& f : {"Set_" + r.Reader, "Clear_" + r.Reader}) {
          if (!Calls(code, f)) continue;
          if (allowed) writers.push_back(file);
          else
            faults.push_back(file + ":" + std::to_string(number) + ": " + f + " writes the state of " + r.Header +
                             "; let its routine return its fault or clear its state on entry: " + line);
        }
      }
    }
  }
  EXPECT_GT(sources, 1200u);
  std::string listed;
  for (const std::string& f : faults) listed += f + "\n";
  EXPECT_TRUE(faults.empty()) << listed;
  for (const Allowed_Row& row : Allowed_Writers())
    EXPECT_NE(std::find(writers.begin(), writers.end(), row.File), writers.end())
        << row.File << " no longer writes a library area's state: remove its row (" << row.Why << ")";
}

}  // namespace
