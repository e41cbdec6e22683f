// hkl_utilities_conditions.cpp
// Reflection conditions of a space group found from its absences (integral,
// zonal, serial), their reports and the extinction search, the text of the
// reciprocal asymmetric unit and the structure-factor listing of a list.
#include <algorithm>
#include <climits>
#include <functional>

#include "library/reflections/hkl_utilities.hpp"
#include "library/reflections/hkl_utilities_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace hkl_detail;

namespace {

// Works out which reflection conditions a space group obeys by testing small index sets for
// systematic absence, and prints the matching rows of the table below. Three scans cover the
// integral, zonal and serial rows; each generates the reflections that would break a condition and
// asks whether the group extinguishes them all, and a Report object turns the answers into text.
// Row numbers in the scans are 1-based positions in this table, so moving a text changes what a
// scan reports. The rest prints the asymmetric-unit text of a Laue class, through a buffer shared
// by the module, and lists observed and calculated structure factors.
constexpr std::string_view Condition_Texts[Reflection_Conditions_Count] = {
    "(h k l)    h+k=2n : xy0 centred face (C)",
    "(h k l)    k+l=2n : 0yz centred face (A)",
    "(h k l)    h+l=2n : x0z centred face (B)",
    "(h k l)  h+k+l=2n : body centred (I)",
    "(h k l)  h,k,l same parity: all-face centred (F)",
    "(h k l) -h+k+l=3n : rhombohedrally centred (R)",
    "(  0  k  l)     k=2n : (100) glide plane with b/2 translation (b)",
    "(  0  k  l)     l=2n : (100) glide plane with c/2 translation (c)",
    "(  0  k  l)   k+l=2n : (100) glide plane with b/2 + c/2 translations (n)",
    "(  0  k  l)   k+l=4n : (100) glide plane with b/4 +- c/4 translations (d)",
    "(  h  0  l)     h=2n : (010) glide plane with a/2 translation (a)",
    "(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)",
    "(  h  0  l)   l+h=2n : (010) glide plane with c/2 + a/2 translations (n)",
    "(  h  0  l)   l+h=4n : (010) glide plane with c/4 +- a/4 translations (d)",
    "(  h  k  0)     h=2n : (001) glide plane with a/2 translation (a)",
    "(  h  k  0)     k=2n : (001) glide plane with b/2 translation (b)",
    "(  h  k  0)   h+k=2n : (001) glide plane with a/2 + b/2 translations (n)",
    "(  h  k  0)   h+k=4n : (001) glide plane with a/4 +- b/4 translations (d)",
    "(  h  -h   0 l) l=2n : (11-20) glide plane with c/2 translation (c)",
    "(  0   k  -k l) l=2n : (-2110) glide plane with c/2 translation (c)",
    "( -h   0   h l) l=2n : (1-210) glide plane with c/2 translation (c)",
    "(  h   h -2h l) l=2n : (1-100) glide plane with c/2 translation (c)",
    "(-2h   h   h l) l=2n : (01-10) glide plane with c/2 translation (c)",
    "(  h -2h   h l) l=2n : (-1010) glide plane with c/2 translation (c)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  h  l)  2h+l=4n : (1-10) glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h -h  l)     l=2n : (110)  glide plane with c/2 translation (c,n)",
    "(  h -h  l)  2h+l=4n : (110)  glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  k)  2k+h=4n : (01-1) glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k -k)     h=2n : (011)  glide plane with a/2 translation (a,n)",
    "(  h  k -k)  2k+h=4n : (011)  glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  k  h)  2h+k=4n : (-101) glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "( -h  k  h)     k=2n : (101)  glide plane with b/2 translation (b,n)",
    "( -h  k  h)  2h+k=4n : (101)  glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "(h 0 0)      h=2n : screw axis // [100] with  a/2 translation (21)",
    "(h 0 0)      h=2n : screw axis // [100] with 2a/4 translation (42)",
    "(h 0 0)      h=4n : screw axis // [100] with  a/4 translation (41)",
    "(h 0 0)      h=4n : screw axis // [100] with 3a/4 translation (43)",
    "(0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)",
    "(0 k 0)      k=2n : screw axis // [010] with 2b/4 translation (42)",
    "(0 k 0)      k=4n : screw axis // [010] with  b/4 translation (41)",
    "(0 k 0)      k=4n : screw axis // [010] with 3b/4 translation (43)",
    "(0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)",
    "(0 0 l)      l=2n : screw axis // [00l] with 2c/4 translation (42)",
    "(0 0 l)      l=4n : screw axis // [00l] with  c/4 translation (41)",
    "(0 0 l)      l=4n : screw axis // [00l] with 3c/4 translation (43)",
    "(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with  c/3 translation (31)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/3 translation (32)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/6 translation (62)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 4c/6 translation (64)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)",
};

// The bound fixes the cost of a scan: 13 values per index give 13 * 13 * 13 = 2197 triples for one
// integral condition and 169 pairs for one zone.
constexpr int32_t Cube = 6;  // indices run from -6 to 6

/// True when the set V is not empty and every member is absent; V is given by a
/// generator that calls its argument with each member.
bool All_Absent(const Space_Group_Type& group, const std::function<void(const std::function<void(Hkl_Vector)>&)>& v) {
  // The generator passes in just the reflections that break a condition, so the condition holds
  // when the two counters end equal.
  int64_t tested = 0, absent = 0;
  v([&](Hkl_Vector h) {
    ++tested;
    if (Is_Hkl_Absent(h, group)) ++absent;
  });
  // An empty set would also give equal counters, 0 and 0; asking for tested > 0 keeps it from
  // counting as a condition that holds.
  return tested > 0 && tested == absent;
}

// The remainder keeps the sign of the value, as in -3 % 2 = -1, so the test compares with 0 and
// not with 1. Zero is a multiple of every modulus, which keeps (0, 0, 0) out of the zone and axis
// sets.
bool Not_Multiple(int32_t value, int32_t modulus) { return value % modulus != 0; }

/// A zone of two free indices p, q in -6..6, the tested combination and its modulus.
struct Zone_Row {
  // 1-based row of Condition_Texts that is reported when the condition holds.
  int32_t row;
  // Plain function pointers, so the lambdas stored here and in `combination` must not capture
  // anything. This one maps the free pair to a full index triple.
  Hkl_Vector (*zone)(int32_t p, int32_t q);
  int32_t (*combination)(int32_t p, int32_t q);
  int32_t modulus;
};

// Visits the zone reflections whose combination is not a multiple of the modulus. For row 29, zone
// (p, p, q) with 2p+q and modulus 4, the pair (1, 0) gives 2 and so (1, 1, 0) must be absent,
// while (1, 2) gives 4 and is not tested.
bool Zone_Holds(const Space_Group_Type& group, const Zone_Row& z) {
  return All_Absent(group, [&](const std::function<void(Hkl_Vector)>& visit) {
    for (int32_t p = -Cube; p <= Cube; ++p)
      for (int32_t q = -Cube; q <= Cube; ++q)
        if (Not_Multiple(z.combination(p, q), z.modulus)) visit(z.zone(p, q));
  });
}

/// The axis reflections (i, 0, 0), (0, i, 0) or (0, 0, i) with i not a multiple of `modulus`.
bool Axis_Holds(const Space_Group_Type& group, std::size_t axis, int32_t modulus) {
  // Modulus 2 tests i = ±1, ±3, ±5 and modulus 4 adds ±2 and ±6. The set for 4 contains the set
  // for 2, so an axis that passes with 4 passes with 2 as well.
  return All_Absent(group, [&](const std::function<void(Hkl_Vector)>& visit) {
    for (int32_t i = -Cube; i <= Cube; ++i) {
      if (!Not_Multiple(i, modulus)) continue;
      Hkl_Vector h{0, 0, 0};
      h[axis] = i;
      visit(h);
    }
  });
}

// Case-sensitive prefix test. A text shorter than the name gives a shorter substring and compares
// unequal, so an empty text is no special case.
bool Starts_With(std::string_view text, std::string_view name) { return text.substr(0, name.size()) == name; }

// Compares prefixes, so trailing blanks or further words in Crystal_System do not matter. A system
// matching none of the names leaves the rows behind this gate untested.
bool System_Is(const Space_Group_Type& g, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (Starts_With(g.Crystal_System, n)) return true;
  return false;
}

// Decides by the first letter of the lattice symbol and not by the crystal system; the empty check
// must come before the indexing.
bool Hexagonal_Family(const Space_Group_Type& g) { return !g.Lattice_Symbol.empty() && g.Lattice_Symbol[0] == 'h'; }
// Being a prefix test, this accepts 6/mmm as well as 6/m.
bool Laue_6m(const Space_Group_Type& g) { return Starts_With(g.Laue_Class, "6/m"); }

/// Writes one heading of a report: blank line, title, hyphens, blank line.
void Write_Heading(int32_t unit, std::string_view title, std::size_t hyphens) {
  Unit_List_Write(unit, " ");
  Unit_List_Write(unit, title);
  Unit_List_Write(unit, std::string(hyphens, '-'));
  Unit_List_Write(unit, " ");
}

// Row 7 starts with "     # 7: ", the number right-aligned in two places, followed by the
// condition text padded to its fixed length.
void Write_Condition(int32_t unit, int32_t row) {
  // The public table is used once it is long enough to hold the row; until then the built-in text
  // is used, so a scan called directly works before Set_Reflection_Conditions has run.
  Unit_Write(unit, "(a,i2,a,a)", "     #", row, ": ", Pad_Text(Reflection_Conditions.size() >= static_cast<std::size_t>(row)
                                                                ? Reflection_Conditions[Slot(row)]
                                                                : std::string(Condition_Texts[Slot(row)]),
                                                            Reflection_Condition_Length));
}

/// Collects the rows that hold and writes the report when a unit is given.
class Report {
 public:
  // The heading is written on construction, so the object must exist before the first call of
  // Holds. Without a unit the whole report stays silent.
  Report(std::optional<int32_t> unit, std::string_view title, std::size_t hyphens, std::string_view closing)
      : unit_(unit), closing_(closing) {
    if (unit_) Write_Heading(*unit_, title, hyphens);
  }
  void Holds(int32_t row) {
    any_ = true;
    if (unit_) Write_Condition(*unit_, row);
  }
  // The closing line is written when the scan function returns, because only then is it known that
  // no row held. Keep a single object per report and pass it by reference: a copy would run this
  // destructor a second time.
  ~Report() {
    if (unit_ && !any_) Unit_List_Write(*unit_, closing_);
  }

 private:
  std::optional<int32_t> unit_;
  // A view and not a copy, so its text must outlive the report; the scans here pass string
  // literals.
  std::string_view closing_;
  bool any_ = false;
};

// ---------------------------------------------------------------------------
// Module buffer of the asymmetric-unit text
// ---------------------------------------------------------------------------
std::string Asu_Buffer(120, ' ');

struct Asu_Text {
  std::string_view laue;
  std::string_view text;
};

// Looked up by exact class name, so the order of the rows is free but the spelling matters: "-3m"
// and "-31m" are separate entries.
constexpr Asu_Text Asu_Texts[] = {
    {"-1", "hkl: l >=0    hk0: h >=0    0k0: k >=0"},
    {"2/m", "hkl: k >=0, l >=0   hk0: h >=0"},  // unique axis b
    {"mmm", "hkl: h >=0, k >=0, l >=0"},
    {"4/m", "hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0"},
    {"4/mmm", "hkl: h >=0, k >=0, l >=0 and h >=k"},
    {"-3", "hkl: h+k>0, l>0    hk0: h>0, k>=0"},
    {"-3m", "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0"},
    {"-31m", "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0"},
    {"6/m", "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0"},
    {"6/mmm", "hkl: h >=0, k >=0, l >=0 with h >=k"},
    {"m-3", "hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k"},
    {"m-3m", "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l"},
};
// Monoclinic variants for unique axes c and a. They have no class name of their own and are
// reached through the setting of a numbered group.
constexpr std::string_view Asu_Text_2m_C = "hkl: k >=0, l >=0   h0l: h >=0";
constexpr std::string_view Asu_Text_2m_A = "hkl: h >=0, l >=0   0kl: l >=0";

// Returns an empty view for an unknown class, which Write_Asu_Hkl_Text takes as its error signal.
// The views point at constant literals and stay valid after the return.
std::string_view Asu_Text_Of_Class(std::string_view laue) {
  if (laue == "-3m1") laue = "-3m";  // the class name of the groups without a number
  for (const Asu_Text& t : Asu_Texts)
    if (t.laue == laue) return t.text;
  return {};
}

std::string_view Asu_Text_Of_Number(int32_t n, std::string_view setting) {
  // The group number selects a Laue test, and each case passes on the class name spelled as in
  // Asu_Texts; a misspelled name would give an empty text without an error.
  switch (Laue_Test_Of_Number(n)) {
    case Laue_Test::Triclinic: return Asu_Text_Of_Class("-1");
    case Laue_Test::Monoclinic: {
      // A setting naming no axis takes the text of unique axis b, as the asymmetric
      // unit itself does.
      const char axis = Unique_Axis_Letter(setting, true);
      if (axis == 'c') return Asu_Text_2m_C;
      if (axis == 'a') return Asu_Text_2m_A;
      return Asu_Text_Of_Class("2/m");
    }
    case Laue_Test::Orthorhombic: return Asu_Text_Of_Class("mmm");
    case Laue_Test::Tetragonal_4m: return Asu_Text_Of_Class("4/m");
    case Laue_Test::Tetragonal_4mmm: return Asu_Text_Of_Class("4/mmm");
    case Laue_Test::Trigonal_3: return Asu_Text_Of_Class("-3");
    case Laue_Test::Trigonal_3m: return Asu_Text_Of_Class("-3m");
    case Laue_Test::Trigonal_31m: return Asu_Text_Of_Class("-31m");
    case Laue_Test::Hexagonal_6m: return Asu_Text_Of_Class("6/m");
    case Laue_Test::Hexagonal_6mmm: return Asu_Text_Of_Class("6/mmm");
    case Laue_Test::Cubic_m3: return Asu_Text_Of_Class("m-3");
    case Laue_Test::Cubic_m3m: return Asu_Text_Of_Class("m-3m");
    case Laue_Test::None: break;
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// Reflection conditions
// ---------------------------------------------------------------------------
void Set_Reflection_Conditions() {
  // Assigning replaces the whole table, so a repeated call restores the built-in texts and does
  // not append to them.
  Reflection_Conditions.assign(std::begin(Condition_Texts), std::end(Condition_Texts));
  for (std::string& t : Reflection_Conditions) t = Pad_Text(t, Reflection_Condition_Length);
}

// Runs the six centring tests over the whole index cube. The conditions overlap: an F lattice
// passes row 5 and also rows 1, 2 and 3, since an odd h+k, k+l or h+l already means mixed parity.
void Integral_Conditions(const Space_Group_Type& group, std::optional<int32_t> unit) {
  Report report(unit, " >>> Integral reflections conditions for centred lattices:", 58,
                "     =====>>> no general reflection condition");
  using Test = bool (*)(int32_t, int32_t, int32_t);
  // The entries follow rows 1 to 6 of Condition_Texts. Each returns true for a reflection that
  // breaks its condition: for row 6, (1, 0, 0) gives -1 and is tested, while (1, 0, 1) gives 0 and
  // is left out.
  static constexpr Test tests[6] = {
      [](int32_t h, int32_t k, int32_t) { return (h + k) % 2 != 0; },
      [](int32_t, int32_t k, int32_t l) { return (k + l) % 2 != 0; },
      [](int32_t h, int32_t, int32_t l) { return (h + l) % 2 != 0; },
      [](int32_t h, int32_t k, int32_t l) { return (h + k + l) % 2 != 0; },
      [](int32_t h, int32_t k, int32_t l) {
        // Parity is compared with 0 because an odd negative index leaves -1. Mixed parity is what
        // remains when the indices are neither all even nor all odd.
        const bool even = h % 2 == 0 && k % 2 == 0 && l % 2 == 0;
        const bool odd = h % 2 != 0 && k % 2 != 0 && l % 2 != 0;
        return !even && !odd;
      },
      [](int32_t h, int32_t k, int32_t l) { return (-h + k + l) % 3 != 0; },
  };
  for (int32_t row = 1; row <= 6; ++row) {
    const Test violates = tests[Slot(row)];
    const bool holds = All_Absent(group, [&](const std::function<void(Hkl_Vector)>& visit) {
      for (int32_t h = -Cube; h <= Cube; ++h)
        for (int32_t k = -Cube; k <= Cube; ++k)
          for (int32_t l = -Cube; l <= Cube; ++l)
            if (violates(h, k, l)) visit({h, k, l});
    });
    if (holds) report.Holds(row);
  }
}

// Tests rows 7 to 39 from a table that pairs each zone with the crystal systems it applies to.
// Several rows share a zone and a combination and differ in their gate or their text.
void Glide_Planes_Conditions(const Space_Group_Type& group, std::optional<int32_t> unit) {
  using Z = Hkl_Vector (*)(int32_t, int32_t);
  using C = int32_t (*)(int32_t, int32_t);
  // The zone lambdas turn the pair (p, q) into a triple and are named after its pattern, with m
  // for a minus sign: h_mh_l gives (p, -p, q).
  const Z zero_h = [](int32_t p, int32_t q) { return Hkl_Vector{0, p, q}; };
  const Z zero_k = [](int32_t p, int32_t q) { return Hkl_Vector{p, 0, q}; };
  const Z zero_l = [](int32_t p, int32_t q) { return Hkl_Vector{p, q, 0}; };
  const Z h_mh_l = [](int32_t p, int32_t q) { return Hkl_Vector{p, -p, q}; };
  const Z h_h_l = [](int32_t p, int32_t q) { return Hkl_Vector{p, p, q}; };
  const Z m2k_k_l = [](int32_t p, int32_t q) { return Hkl_Vector{-2 * p, p, q}; };
  const Z h_m2h_l = [](int32_t p, int32_t q) { return Hkl_Vector{p, -2 * p, q}; };
  const Z h_k_k = [](int32_t p, int32_t q) { return Hkl_Vector{p, q, q}; };
  const Z h_k_h = [](int32_t p, int32_t q) { return Hkl_Vector{p, q, p}; };
  const Z h_k_mk = [](int32_t p, int32_t q) { return Hkl_Vector{p, q, -q}; };
  const Z mh_k_h = [](int32_t p, int32_t q) { return Hkl_Vector{-p, q, p}; };
  // The combinations work on the pair and not on the triple. For h_k_k the pair is (h, k), so
  // twice_second yields 2k+h; for h_k_h, twice_first yields 2h+k.
  const C first = [](int32_t p, int32_t) { return p; };
  const C second = [](int32_t, int32_t q) { return q; };
  const C sum = [](int32_t p, int32_t q) { return p + q; };
  const C twice_first = [](int32_t p, int32_t q) { return 2 * p + q; };
  const C twice_second = [](int32_t p, int32_t q) { return 2 * q + p; };

  // The names of the flags are the initials of the systems they admit.
  const bool mtoc = System_Is(group, {"Monoclinic", "Tetragonal", "Orthorhombic", "Cubic"});
  const bool oc = System_Is(group, {"Orthorhombic", "Cubic"});
  const bool tc = System_Is(group, {"Tetragonal", "Cubic"});
  const bool c = System_Is(group, {"Cubic"});
  const bool hex = Hexagonal_Family(group);
  struct Gated {
    Zone_Row zone;
    bool enabled;
  };
  // Rows 25 to 27 are tested in every system. In tetragonal and cubic groups row 28 repeats the
  // test of row 25, and in cubic groups rows 32 and 36 repeat 26 and 27, so both numbers of such a
  // pair are reported when it holds.
  const Gated rows[] = {
      {{7, zero_h, first, 2}, mtoc},      {{8, zero_h, second, 2}, mtoc},     {{9, zero_h, sum, 2}, mtoc},
      {{10, zero_h, sum, 4}, oc},         {{11, zero_k, first, 2}, mtoc},     {{12, zero_k, second, 2}, mtoc},
      {{13, zero_k, sum, 2}, mtoc},       {{14, zero_k, sum, 4}, oc},         {{15, zero_l, first, 2}, mtoc},
      {{16, zero_l, second, 2}, mtoc},    {{17, zero_l, sum, 2}, mtoc},       {{18, zero_l, sum, 4}, oc},
      {{19, h_mh_l, second, 2}, hex},     {{20, zero_h, second, 2}, hex},     {{21, zero_k, second, 2}, hex},
      {{22, h_h_l, second, 2}, hex},      {{23, m2k_k_l, second, 2}, hex},    {{24, h_m2h_l, second, 2}, hex},
      {{25, h_h_l, second, 2}, true},     {{26, h_k_k, first, 2}, true},      {{27, h_k_h, second, 2}, true},
      {{28, h_h_l, second, 2}, tc},       {{29, h_h_l, twice_first, 4}, tc},  {{30, h_mh_l, second, 2}, tc},
      {{31, h_mh_l, twice_first, 4}, tc}, {{32, h_k_k, first, 2}, c},         {{33, h_k_k, twice_second, 4}, c},
      {{34, h_k_mk, first, 2}, c},        {{35, h_k_mk, twice_second, 4}, c}, {{36, h_k_h, second, 2}, c},
      {{37, h_k_h, twice_first, 4}, c},   {{38, mh_k_h, second, 2}, c},       {{39, mh_k_h, twice_first, 4}, c},
  };
  Report report(unit, " >>> Zonal reflections conditions for glide planes:", 51,
                "     =====>>> no zonal reflection condition");
  // The gate is read first, so a zone foreign to the crystal system costs no scan. Table order is
  // also the order of the printed rows.
  for (const Gated& r : rows)
    if (r.enabled && Zone_Holds(group, r.zone)) report.Holds(r.zone.row);
}

// Tests rows 40 to 58 on the three axes. Unlike the glide rows, these are written out one by one,
// because several screw axes can share one condition.
void Screw_Axes_Conditions(const Space_Group_Type& group, std::optional<int32_t> unit) {
  Report report(unit, " >>> Serial reflections conditions for screw axes:", 51,
                "     =====>>> no serial reflection condition");
  const bool motc = System_Is(group, {"Monoclinic", "Orthorhombic", "Tetragonal", "Cubic"});
  const bool cubic = System_Is(group, {"Cubic"});
  const bool moc = System_Is(group, {"Monoclinic", "Orthorhombic", "Cubic"});
  const bool ct = System_Is(group, {"Cubic", "Tetragonal"});
  const bool hex = Hexagonal_Family(group);
  // Reports two neighbouring rows from one test: axes such as 41 and 43, or 31 and 32, give the
  // same absences and cannot be told apart by them.
  auto pair = [&](int32_t row) {
    report.Holds(row);
    report.Holds(row + 1);
  };
  if (motc && Axis_Holds(group, 0, 2)) report.Holds(40);
  if (cubic && Axis_Holds(group, 0, 2)) report.Holds(41);
  // The 4n test does not replace the 2n test: a cubic group with a 41 axis along a reports rows
  // 40, 41, 42 and 43.
  if (cubic && Axis_Holds(group, 0, 4)) pair(42);
  if (motc && Axis_Holds(group, 1, 2)) report.Holds(44);
  if (cubic && Axis_Holds(group, 1, 2)) report.Holds(45);
  if (cubic && Axis_Holds(group, 1, 4)) pair(46);
  // Tetragonal is missing from this gate, so along c it is covered by row 49 alone, while a cubic
  // group reports both 48 and 49.
  if (moc && Axis_Holds(group, 2, 2)) report.Holds(48);
  if (ct && Axis_Holds(group, 2, 2)) report.Holds(49);
  if (ct && Axis_Holds(group, 2, 4)) pair(50);
  if (hex && Axis_Holds(group, 2, 2)) report.Holds(52);
  // l=3n fits 31 and 32 in any group of the hexagonal family; 62 and 64 need a sixfold axis and
  // are added only for a Laue class starting with 6/m.
  if (hex && Axis_Holds(group, 2, 3)) {
    pair(53);
    if (Laue_6m(group)) pair(55);
  }
  // If l=6n holds, the 2n and 3n tests above have passed too, so a 61 axis lists rows 52 to 58
  // together.
  if (hex && Laue_6m(group) && Axis_Holds(group, 2, 6)) pair(57);
}

void Write_Reflection_Conditions(const Space_Group_Type& group, std::optional<int32_t> unit) {
  // Fills the public table on first use. The flag stops later calls from overwriting texts that
  // are already in place.
  if (!Reflection_Conditions_Set) {
    Set_Reflection_Conditions();
    Reflection_Conditions_Set = true;
  }
  Integral_Conditions(group, unit);
  Glide_Planes_Conditions(group, unit);
  Screw_Axes_Conditions(group, unit);
}

void Search_Extinctions(const Space_Group_Type& group, int32_t& num_lines, std::vector<std::string>& lines,
                        std::size_t length) {
  num_lines = 0;
  // Blanks the lines the caller already holds, so entries beyond num_lines read as blanks and keep
  // no text from an earlier search.
  for (std::string& l : lines) l.assign(length, ' ');
  if (!Reflection_Conditions_Set) {
    Set_Reflection_Conditions();
    Reflection_Conditions_Set = true;
  }
  // The reports are written to an anonymous scratch file and read back: no file of the
  // working folder is created, overwritten or removed.
  int32_t unit = -1;
  // Starting from -1 lets the next check notice that no unit was found.
  Find_Free_Unit(unit);
  // On failure the caller gets num_lines = 0 and blank lines; no error is set here.
  if (unit < 0 || Open_Unit(unit, "", Unit_Status::Scratch, Unit_Action::Readwrite) != Iostat_OK) return;
  Integral_Conditions(group, unit);
  Glide_Planes_Conditions(group, unit);
  Screw_Axes_Conditions(group, unit);
  // Writing leaves the unit at its end, so it must be rewound before reading. All three reports
  // are complete by now, since each closing line is written as its scan returns.
  Rewind_Unit(unit);
  std::string line;
  while (Read_Record(unit, line) == Iostat_OK) {
    const std::string text = Pad_Text(Trim_Text(Pad_Text(line, 132)), length);
    // Existing entries are filled first and the vector grows only when they run out: with 5
    // entries and 8 records, 3 are appended. The vector is not shortened when there are fewer
    // records.
    if (static_cast<std::size_t>(num_lines) < lines.size()) {
      lines[static_cast<std::size_t>(num_lines)] = text;
    } else {
      lines.push_back(text);
    }
    ++num_lines;
  }
  Close_Unit(unit, true);
}

// ---------------------------------------------------------------------------
// Texts and listings
// ---------------------------------------------------------------------------
void Write_Asu_Hkl_Text(const Space_Group_Type& group, std::optional<int32_t> unit) {
  // Fills exactly the first 10 of the 120 characters: 2 before the class, 5 for the class and 3
  // after it. The text takes the other 110, so the buffer keeps its length only while these widths
  // agree.
  Asu_Buffer.replace(0, 10, " [" + Pad_Text(group.Laue_Class, 5) + "]  ");
  std::string_view text;
  // A tabulated number takes precedence, since its setting also tells the unique axis of a
  // monoclinic group. Other groups go by the Laue class name alone.
  if (group.Number >= 1 && group.Number <= 230) {
    text = Asu_Text_Of_Number(group.Number, group.Setting_Choice);
  } else {
    text = Asu_Text_Of_Class(Trim_Text(Pad_Text(group.Laue_Class, 5)));
    if (text.empty()) {
      // An unknown class sets the error and returns before anything is written to the unit, though
      // the buffer already carries the new class name.
      Set_Hkl_Error(" SpaceGroup Laue Wrong");
      return;
    }
  }
  Asu_Buffer.replace(10, 110, Pad_Text(text, 110));
  const int32_t u = unit.value_or(Std_Output_Unit);
  Unit_Write(u, "(a)", " => Reciprocal Asymmetric Unit ");
  Unit_Write(u, "(a,a)", "   ", Asu_Buffer);
}

void Write_Hkl_SF_List(const Hkl_List_Type& list, std::optional<int32_t> unit, std::optional<std::string_view> radiation) {
  const int32_t u = unit.value_or(Std_Output_Unit);
  // Accepts all capitals or all small letters; a mixed spelling such as "Nuc" gets the X-ray
  // title, as does a missing argument.
  const bool neutrons = radiation && (Pad_Text(*radiation, 3) == "NUC" || Pad_Text(*radiation, 3) == "nuc");
  // The two leading blank lines depend on the argument being given, not on its value.
  if (radiation) {
    Write_Record(u, "");
    Write_Record(u, "");
  }
  if (neutrons) {
    Write_Record(u, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
    // 51 equals the length of the title without its indent, and 49 does the same for the X-ray
    // title; change them together with the titles.
    Write_Record(u, "    " + std::string(51, '='));
  } else {
    Write_Record(u, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    Write_Record(u, "    " + std::string(49, '='));
  }
  // The negative case is cut off before the cast, which would otherwise turn -1 into a huge count.
  // NRef = 10 with 8 stored records prints 8 rows.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(list.NRef, 0)), list.Ref.size());
  // Each maximum starts at the smallest integer and each minimum at the largest, so the first
  // reflection replaces both, even when its indices are all negative.
  Hkl_Vector hmax{INT32_MIN, INT32_MIN, INT32_MIN}, hmin{INT32_MAX, INT32_MAX, INT32_MAX};
  for (const Hkl_Refl_Type& r : list.Ref)
    for (std::size_t i = 0; i < 3; ++i) {
      hmax[i] = std::max(hmax[i], r.H[i]);
      hmin[i] = std::min(hmin[i], r.H[i]);
    }
  Write_Record(u, "");
  Write_Record(u, "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta");
  Write_Record(u, "");
  for (std::size_t i = 0; i < n; ++i) {
    const Hkl_Refl_Type& r = list.Ref[i];
    // The last column is computed here as Fo - Fc and is negative where the calculated value is
    // the larger one.
    Unit_Write(u, "(3i4,i5,5f12.5)", r.H[0], r.H[1], r.H[2], r.Mult, r.S, r.Fo, r.SFo, r.Fc, r.Fo - r.Fc);
  }
  Write_Record(u, " ");
  Write_Record(u, " ");
  Unit_Write(u, "(a,i6)", " => Number of Reflections: ", list.NRef);
  Unit_Write(u, "(a,i4,3x,a,i4,3x,a,i4)", " => H_max: ", hmax[0], " K_max: ", hmax[1], " L_max: ", hmax[2]);
  Unit_Write(u, "(a,i4,3x,a,i4,3x,a,i4)", " => H_min: ", hmin[0], " K_min: ", hmin[1], " L_min: ", hmin[2]);
  Write_Record(u, " ");
}

}  // namespace orvl
