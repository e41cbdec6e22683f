// Superspace groups and reflections against reference values pinned by
// tools/superspace/make_superspace_references.py: operators of ordinary groups (cctbx) and of
// magnetic groups (spglib), main-reflection absences (cctbx), satellites, multiplicities and
// the powder merge (numpy), parent and common groups (cctbx groups of the same operators).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"
#include "refinement/superspace/tests/rational_groups_test_support.hpp"
#include "refinement/superspace/tests/magnetic_data_base_groups.hpp"

namespace ks {
namespace {

using test_support::Split;
using Rows = std::vector<std::vector<std::string>>;

// Recomputes groups and reflection lists and compares them with the rows of
// superspace_references.txt. The first field of a row names its kind, References selects the rows
// of one kind, and the other fields hold the inputs followed by the expected values. Operators
// from either side are turned into sets of text keys with reduced translations, so neither their
// order nor a whole lattice translation affects the comparison. A kind without rows is reported as
// a failure, because a loop over nothing would otherwise pass.
Rows References(const std::string& kind) {
  Rows out;
  for (auto& row : test_support::Fixture("superspace_references.txt"))
    if (row.at(0) == kind) out.push_back(row);
  EXPECT_FALSE(out.empty()) << kind;
  return out;
}

std::vector<float> Numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<float> v;
  for (float x; in >> x;) v.push_back(x);
  return v;
}

// Expects three lengths and three angles; at() throws on a shorter field instead of reading past
// the end.
orvl::Cell_Type Cell(const std::string& s) {
  const std::vector<float> v = Numbers(s);
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({v.at(0), v.at(1), v.at(2)}, {v.at(3), v.at(4), v.at(5)}, cell);
  return cell;
}

/// An operator as a text key: its matrix with translations in [0, 1) and its time inversion.
std::string Key(SYMM_OPER_TYPE op) {
  // The operator is taken by value, so the reduction leaves the group unchanged. Without it x+3/2
  // and x+1/2 would give different keys for the same operator.
  Reduce_Translations(op.Matrix);
  return Get_Symb_From_Rational_Mat(op.Matrix, "xyz", op.Time_Inv);
}

// Parses a list of operators separated by ';' and passes each through the same Key as the computed
// groups, so differences of spelling between the two sources vanish.
std::set<std::string> Keys(const std::string& symbols) {
  std::set<std::string> keys;
  for (const std::string& s : Split(symbols, ";")) keys.insert(Key(Symm_Oper_From_Symb(s)));
  return keys;
}

std::set<std::string> Keys(const SPG_TYPE& g) {
  std::set<std::string> keys;
  for (std::int32_t i = 0; i < g.Multip; ++i) keys.insert(Key(g.Op[static_cast<std::size_t>(i)]));
  return keys;
}

/// Operators of a three-dimensional group record as keys of real rotations and translations.
std::set<std::string> Keys(const orvl::Space_Group_Type& g) {
  std::set<std::string> keys;
  for (std::int32_t i = 0; i < g.Multiplicity; ++i) {
    const orvl::Sym_Op_Type& op = g.Sym_Ops[static_cast<std::size_t>(i)];
    std::string k;
    for (const auto& row : op.Rotation)
      for (std::int32_t v : row) k += std::to_string(v) + " ";
    for (float t : op.Translation) {
      // The inner fmod keeps the sign of a negative translation; adding 1 and reducing again
      // brings it into [0, 1). For example -0.25 becomes 0.75, and 1.25 becomes 0.25.
      const double r = std::fmod(std::fmod(static_cast<double>(t), 1.0) + 1.0, 1.0);
      char buf[16];
      // Rounding to four decimals absorbs float noise, so a third reads 0.3333 on both sides. A
      // value above 0.99995 would print as 1.0000 and miss its equal 0.0000, hence it is written
      // as zero.
      std::snprintf(buf, sizeof buf, "%.4f ", r > 0.99995 ? 0.0 : r);
      k += buf;
    }
    keys.insert(k);
  }
  return keys;
}

orvl::Space_Group_Type From_Symbols(const std::string& symbols) {
  const std::vector<std::string> list = Split(symbols, ";");
  orvl::Space_Group_Type g;
  // The blank symbol leaves the group to be defined by the operators in the list. The span only
  // views that list, so the list has to stay alive during the call.
  orvl::Set_SpaceGroup(" ", g, std::span<const std::string>(list), static_cast<std::int32_t>(list.size()), "FIX");
  return g;
}

SUPERSPACEGROUP_TYPE From_Keywords(const std::vector<std::string>& lines) {
  // An error left by an earlier row would otherwise be blamed on this one by the check after the
  // call.
  Clear_Superspace_Groups_Error();
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_Keywords(std::string(ORVL_TEST_DATA) + "/ssg_database", lines, g);
  // The message quotes lines[0], so callers must pass at least one line.
  EXPECT_FALSE(Superspace_Groups_Error()) << lines[0] << ": " << Superspace_Groups_Error_Text();
  return g;
}

TEST(Superspace_References, SpaceGroupOperatorsAgreeWithCctbx) {
  for (const auto& row : References("SPGR")) {
    // Field 1 is the symbol and field 2 the operators expected for it.
    const SUPERSPACEGROUP_TYPE g = From_Keywords({"SPGR " + row.at(1)});
    EXPECT_EQ(Keys(g), Keys(row.at(2))) << row.at(1);
  }
}

TEST(Superspace_References, MagneticGroupOperatorsAgreeWithSpglib) {
  // Kept for the whole loop, since each row looks up another magnetic symbol.
  const Kestrane_Scope kestrane(ORVL_SOURCE_DIR);
  for (const auto& row : References("SHUBGR")) {
    const SUPERSPACEGROUP_TYPE g = From_Keywords({"SHUBGR " + row.at(1)});
    EXPECT_EQ(Keys(g), Keys(row.at(2))) << row.at(1);
  }
}

// Field 2 is the cell, field 3 the sin(theta)/lambda limit, and fields 4 and 5 are the counts
// before and after merging equivalents. The first count depends on the absences alone; the second
// also on the equivalence of reflections.
TEST(Superspace_References, MainReflectionAbsencesAgreeWithCctbx) {
  for (const auto& row : References("MAIN")) {
    const SUPERSPACEGROUP_TYPE g = From_Keywords({"SPGR " + row.at(1)});
    const orvl::Cell_Type cell = Cell(row.at(2));
    const float smax = std::stof(row.at(3));
    SREFLECT_LIST_TYPE all;
    Gen_SSG_Reflection_List(cell, smax, all, false, nullptr, false, &g);
    EXPECT_EQ(all.Num_Refs, std::stoi(row.at(4))) << row.at(1);
    std::int32_t n = 0;
    std::vector<SREFLECT_TYPE> merged;
    // The final true asks for the powder merge, which keeps one reflection from each set of
    // equivalents.
    Gen_SSG_Reflections(cell, smax, n, merged, false, nullptr, false, &g, true);
    EXPECT_EQ(n, std::stoi(row.at(5))) << row.at(1);
  }
}

// Fields 1 to 6 are inputs: group number, cell, modulation vector, limit for main reflections,
// limit for satellites and q-coefficients. Fields 7 to 10 are expected: the unmerged count, the
// merged count, the sum of multiplicities and the count of each harmonic set.
TEST(Superspace_References, SatellitesMultiplicitiesAndMergeAgreeWithARecount) {
  for (const auto& row : References("SATELLITES")) {
    const SUPERSPACEGROUP_TYPE g = From_Keywords({"SSG_NUM " + row.at(1)});
    const orvl::Cell_Type cell = Cell(row.at(2));
    const std::vector<float> q = Numbers(row.at(3));
    const std::vector<float> sets = Numbers(row.at(6));
    MODULATION_VECTORS_TYPE m;
    // One vector, with one coefficient set for each number in field 6. The tables must have their
    // size before the loops below write into them.
    Allocate_Modulation_Vectors(1, static_cast<std::int32_t>(sets.size()), m);
    for (std::int32_t i = 0; i < 3; ++i) m.Vectors(i, 0) = q.at(static_cast<std::size_t>(i));
    m.Sintl_Max[0] = std::stof(row.at(5));
    for (std::size_t j = 0; j < sets.size(); ++j) m.Q_Coeff(0, static_cast<std::int32_t>(j)) = static_cast<std::int32_t>(sets[j]);
    const float smax = std::stof(row.at(4));

    SREFLECT_LIST_TYPE all;
    Gen_SSG_Reflection_List(cell, smax, all, false, &m, false, &g);
    EXPECT_EQ(all.Num_Refs, std::stoi(row.at(7))) << row.at(1);
    const std::vector<float> per_set = Numbers(row.at(10));
    for (std::size_t j = 0; j < per_set.size(); ++j) {
      std::int32_t count = 0;
      // Harmonic_Set numbers the coefficient sets from 1, so column j of Q_Coeff is compared as j
      // + 1. Main reflections carry 0 and enter none of these counts.
      for (const SREFLECT_TYPE& r : all.Refs) count += r.Harmonic_Set == static_cast<std::int32_t>(j + 1) ? 1 : 0;
      EXPECT_EQ(count, static_cast<std::int32_t>(per_set[j])) << row.at(1) << " set " << j + 1;
    }
    std::int32_t n = 0;
    std::vector<SREFLECT_TYPE> merged;
    Gen_SSG_Reflections(cell, smax, n, merged, false, &m, false, &g, true);
    EXPECT_EQ(n, std::stoi(row.at(8))) << row.at(1);
    std::int32_t sum = 0;
    // The sum weights each merged reflection by its number of equivalents, so a wrong multiplicity
    // shows even when the merged count is right.
    for (const SREFLECT_TYPE& r : merged) sum += r.Multiplicity;
    EXPECT_EQ(sum, std::stoi(row.at(9))) << row.at(1);
  }
}

TEST(Superspace_References, ParentGroupsAgreeWithCctbx) {
  for (const auto& row : References("PARENT")) {
    SUPERSPACEGROUP_TYPE ssg;
    Group_Constructor_Str(row.at(1), ssg);
    ASSERT_FALSE(Rational_Groups_Error()) << Rational_Groups_Error_Text();
    orvl::Space_Group_Type parent;
    Get_Parent_SpaceGroup(ssg, parent);
    ASSERT_FALSE(Rational_Groups_Error()) << Rational_Groups_Error_Text();
    // The reference operators go through From_Symbols, so both sides are space-group records and
    // use the same real-valued keys.
    EXPECT_EQ(Keys(parent), Keys(From_Symbols(row.at(2)))) << row.at(1);
  }
}

TEST(Superspace_References, CommonGroupsAgreeWithCctbx) {
  for (const auto& row : References("COMMON")) {
    std::vector<orvl::Space_Group_Type> groups(2);
    orvl::Set_SpaceGroup(row.at(1), groups[0]);
    orvl::Set_SpaceGroup(row.at(2), groups[1]);
    orvl::Space_Group_Type common;
    // The capture keeps the lines about discarded operators out of the test output. It must be
    // closed in each pass, as gtest does not allow a second capture while one is open.
    testing::internal::CaptureStdout();
    Common_SpaceGroup(groups, common);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Keys(common), Keys(From_Symbols(row.at(3)))) << row.at(1) << " / " << row.at(2);
  }
}

}  // namespace
}  // namespace ks
