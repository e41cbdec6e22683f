// crystallographic_symmetry_generators.cpp
// Groups from operators given by a user: the completion of a list of generators to
// the reduced operator set of its group (translations in twelfths), and the lattice,
// centre and crystal system of a complete list of operators.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

/// The largest reduced set the generation keeps: the 48 operations of m-3m, so that a
/// list holding the inversion products still fits.
constexpr std::size_t Generation_Capacity = 48;

/// The centring translations stored for a conventional lattice letter.
std::vector<Real_Vector_3> Stored_Centring(char letter) {
  const float third = 1.0f / 3.0f, two_thirds = 2.0f / 3.0f;
  switch (letter) {
    case 'A': return {{0, 0.5f, 0.5f}};
    case 'B': return {{0.5f, 0, 0.5f}};
    case 'C': return {{0.5f, 0.5f, 0}};
    case 'I': return {{0.5f, 0.5f, 0.5f}};
    case 'R': return {{two_thirds, third, third}, {third, two_thirds, two_thirds}};
    case 'F': return {{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
    default: return {};
  }
}

/// Appends a pure translation to the list; false when the list is full.
bool Append_Translation(std::vector<Real_Vector_3>& list, const Real_Vector_3& t) {
  if (list.size() >= static_cast<std::size_t>(Max_Centring_Vectors) - 1) return false;
  list.push_back(t);
  return true;
}

bool Is_Zero12(const std::array<int32_t, 3>& t) { return Mod12(t) == std::array<int32_t, 3>{}; }

/// True when a translation in twelfths is a lattice translation of the centring `c`.
bool On_Lattice12(const std::array<int32_t, 3>& t, const Centring12& c) {
  const std::array<int32_t, 3> m = Mod12(t);
  if (m == std::array<int32_t, 3>{}) return true;
  return std::any_of(c.Vectors.begin(), c.Vectors.end(), [&](const std::array<int32_t, 3>& v) {
    return Mod12({m[0] - Mod12(v)[0], m[1] - Mod12(v)[1], m[2] - Mod12(v)[2]}) == std::array<int32_t, 3>{};
  });
}

/// The outputs on entry: no crystal system, no inversion, no lattice.
void Reset_Outputs(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index, std::string& lattice_symbol,
                   Real_Vector_3& centre, std::string& lattice_letter) {
  crystal_system = 0;
  centre_code = 1;
  lattice_index = 0;
  lattice_symbol.clear();
  centre = {0, 0, 0};
  lattice_letter.clear();
}

/// The generator checks on the rotations as read: each must be unimodular and of
/// crystallographic order, or the products of the generation would grow without bound.
bool Crystallographic_Generators(std::span<const Int_Matrix_3x3> r, std::span<const Real_Vector_3> t) {
  for (std::size_t k = 0; k < r.size(); ++k) {
    const std::optional<int64_t> d = Checked_Determinant(r[k]);
    if (!d || (*d != 1 && *d != -1)) {
      Set_Symmetry_Error(Not_Unimodular_Text);
      return false;
    }
    if (Crystallographic_Order(r[k]) == 0) {
      std::string text;
      Sym_Op_To_Text(r[k], t[k], text);
      Set_Symmetry_Error(std::string(Generator_Order_Text) + Trim_Text(text));
      return false;
    }
  }
  return true;
}

/// The rhombohedral centrings of hexagonal axes other than the obverse one, in twelfths:
/// the reverse one, and the two of the cell of gamma 60 degrees that the bases a,-b,c and
/// -a,b,c make of the obverse cell. With the three-fold axes that keep them, they are the
/// rhombohedral groups in those settings.
constexpr std::array<std::array<std::array<int32_t, 3>, 2>, 3> Other_Rhombohedral12 = {{
    {{{4, 8, 4}, {8, 4, 8}}},
    {{{4, 4, 8}, {8, 8, 4}}},
    {{{4, 4, 4}, {8, 8, 8}}},
}};

/// True when the list (already completed) is one of the rhombohedral centrings above.
bool Other_Rhombohedral_Centring(const std::vector<Real_Vector_3>& list) {
  if (list.size() != 2 || !Whole_Twelfths(list[0]) || !Whole_Twelfths(list[1])) return false;
  const std::array<int32_t, 3> u = Mod12(Twelfths(list[0])), v = Mod12(Twelfths(list[1]));
  return std::any_of(Other_Rhombohedral12.begin(), Other_Rhombohedral12.end(), [&](const auto& pair) {
    return (u == pair[0] && v == pair[1]) || (u == pair[1] && v == pair[0]);
  });
}

/// True when every rotation maps each centring translation onto a lattice translation. When
/// one does not, the operators and the centring together generate a translation that is not
/// a lattice translation: a 3-fold -y,x-y,z with the centring (2/3,2/3,1/3) makes (1/3,0,1/3).
bool Centring_Kept_By_Rotations(std::span<const Int_Matrix_3x3> rotations, const Centring12& c) {
  for (const Int_Matrix_3x3& r : rotations) {
    if (Is_Zero(r)) continue;
    for (const std::array<int32_t, 3>& v : c.Vectors) {
      std::array<int32_t, 3> w{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) w[i] += r[i][j] * v[j];
      w = Mod12(w);
      if (w == std::array<int32_t, 3>{}) continue;
      if (std::none_of(c.Vectors.begin(), c.Vectors.end(), [&](const auto& u) { return Mod12(u) == w; })) return false;
    }
  }
  return true;
}

/// Room of the search for centring translations made by products: the operators of
/// m-3m on the four points of an F lattice, modulo the typed cell.
constexpr std::size_t Centring_Search_Capacity = 4 * Generation_Capacity;

/// A fraction of the cell in twelfths as it is written: 0, 1/2, 2/3, 5/12.
std::string Twelfth_Text(int32_t k) {
  k = ((k % 12) + 12) % 12;
  if (k == 0) return "0";
  const int32_t d = std::gcd(k, 12);
  return std::to_string(k / d) + "/" + std::to_string(12 / d);
}

/// The message for generators whose products make centring translations that no lattice
/// letter of the settings table holds (R -3 written on axes a, b+c, c): the group closes,
/// but on a lattice that only a conventional cell describes.
std::string Untabulated_Centring_Text(std::vector<std::array<int32_t, 3>> centring) {
  std::sort(centring.begin(), centring.end());
  std::string list;
  for (const auto& v : centring)
    list += (list.empty() ? "(" : " (") + Twelfth_Text(v[0]) + "," + Twelfth_Text(v[1]) + "," + Twelfth_Text(v[2]) + ")";
  return " The centring translations generated, " + list +
         ", are of no tabulated lattice: give the generators in a conventional cell";
}

/// Adds to the generators, as pure translations, the centring translations that their
/// products make when these complete a conventional centring (A, B, C, I, R or F) of the
/// typed cell, or one of the other rhombohedral centrings of hexagonal axes: generators
/// typed without their lattice (F d d 2 as -x,-y,z and x+1/4,-y+1/4,z+1/4) then give their
/// whole group. Products that make any other centring are left for the completion to
/// refuse; that centring, in twelfths, is returned for its message (empty when the products
/// make none, or do not close).
std::vector<std::array<int32_t, 3>> Add_Generated_Centring(std::vector<Int_Matrix_3x3>& r,
                                                           std::vector<Real_Vector_3>& t) {
  std::vector<Seitz12> list{Seitz12{Identity_3x3(), {0, 0, 0}}};
  std::vector<Real_Vector_3> typed;
  const Centring12 primitive = Centring_Of_Letter('P');
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (Is_Zero(r[k]) || !Whole_Twelfths(t[k])) return {};
    const Seitz12 g{r[k], Mod12(Twelfths(t[k]))};
    if (Is_Identity(g.R) && g.T != std::array<int32_t, 3>{}) typed.push_back(Reduced(t[k]));
    if (!In_List12(g, list, primitive)) list.push_back(g);
  }
  if (Close_List12(list, primitive, Centring_Search_Capacity) != Closure_Result::Closed) return {};
  std::vector<Real_Vector_3> lattice = typed;
  for (std::size_t k = 1; k < list.size(); ++k)
    if (Is_Identity(list[k].R)) {
      Real_Vector_3 v{};
      for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(list[k].T[c]) / 12.0f;
      lattice.push_back(v);
    }
  if (lattice.size() == typed.size()) return {};
  int32_t count = static_cast<int32_t>(lattice.size());
  std::string letter;
  Lattice_Type_From_Centring(count, lattice, letter);
  lattice.resize(static_cast<std::size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(lattice.size()))));
  std::vector<Real_Vector_3> centring;
  if (!letter.empty() && std::string_view("ABCIRF").find(letter[0]) != std::string_view::npos)
    centring = Stored_Centring(letter[0]);
  else if (Other_Rhombohedral_Centring(lattice))
    centring = lattice;
  for (const Real_Vector_3& v : centring) {
    r.push_back(Identity_3x3());
    t.push_back(v);
  }
  if (!centring.empty()) return {};
  std::vector<std::array<int32_t, 3>> untabulated;
  for (const Real_Vector_3& v : lattice) untabulated.push_back(Mod12(Twelfths(v)));
  return untabulated;
}

/// Puts the proper operators of a list that holds an inversion first, in their order.
void Proper_Operators_First(std::vector<Seitz12>& list) {
  std::stable_partition(list.begin(), list.end(), [](const Seitz12& s) { return Determinant(s.R) > 0; });
}

}  // namespace

// ---------------------------------------------------------------------------
// Completion of generators
// ---------------------------------------------------------------------------
namespace {

void From_Generators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index, int32_t& num_ops,
                     std::vector<Int_Matrix_3x3>& rotations, std::vector<Real_Vector_3>& translations,
                     std::string& lattice_symbol, Real_Vector_3& centre, int32_t& num_generators,
                     std::string& lattice_letter, int32_t* num_centring, std::vector<Real_Vector_3>* centring) {
  Reset_Outputs(crystal_system, centre_code, lattice_index, lattice_symbol, centre, lattice_letter);
  Current_Num_Lattice = 0;
  Current_Centring_Vectors.fill({0, 0, 0});
  if (centring != nullptr) centring->clear();

  std::size_t n = std::min({static_cast<std::size_t>(std::max(num_ops, 0)), rotations.size(), translations.size()});
  std::vector<Int_Matrix_3x3> r(rotations.begin(), rotations.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<Real_Vector_3> t(translations.begin(), translations.begin() + static_cast<std::ptrdiff_t>(n));
  if (!Crystallographic_Generators(r, t)) return;
  // Every operator but a pure translation enters the generation in twelfths: one that
  // holds none cannot be completed without changing the group.
  for (std::size_t k = 0; k < n; ++k) {
    if (!Is_Identity(r[k]) && !Whole_Twelfths(t[k])) {
      Set_Symmetry_Error(Not_Twelfths_Text("Operators_From_Generators"));
      return;
    }
  }
  // Pure translations typed among the generators state the lattice they are meant on.
  bool lattice_typed = false;
  for (std::size_t k = 0; k < n; ++k)
    lattice_typed = lattice_typed || (Is_Identity(r[k]) && !Is_Zero12(Twelfths(t[k])));
  const std::vector<std::array<int32_t, 3>> untabulated = Add_Generated_Centring(r, t);
  n = r.size();
  // Without a typed lattice, products that close on a centring of no letter make the
  // closure on the lattice of the translations between generators of one rotation (part
  // of that centring, or none of it) fail for want of the rest: that centring is named.
  // Operators that do not keep a typed lattice do not close on it.
  const auto refuse_closure = [&](std::string_view text) {
    Set_Symmetry_Error(untabulated.empty() || lattice_typed ? std::string(text)
                                                            : Untabulated_Centring_Text(untabulated));
  };
  const auto special = [&](std::size_t k) { return Is_Zero(r[k]) || Is_Identity(r[k]) || Is_Minus_Identity(r[k]); };

  // Two operators with the same rotation: the later one becomes the pure translation
  // between them (or the identity when they differ by a whole translation).
  for (std::size_t i = 0; i < n; ++i) {
    if (special(i)) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (special(j) || r[j] != r[i]) continue;
      Real_Vector_3 d{};
      for (int c = 0; c < 3; ++c) d[c] = t[j][c] - t[i][c];
      r[j] = Identity_3x3();
      t[j] = Is_Zero12(Twelfths(d)) ? Real_Vector_3{0, 0, 0} : Reduced(d);
    }
  }

  // Pure translations are centring translations.
  std::vector<Real_Vector_3> pure;
  Lattice_Marks marks;
  std::vector<bool> dropped(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    if (!Is_Identity(r[k])) continue;
    dropped[k] = true;
    const std::array<int32_t, 3> t12 = Mod12(Twelfths(t[k]));
    if (t12 == std::array<int32_t, 3>{}) continue;
    if (!Append_Translation(pure, Reduced(t[k]))) {
      Set_Symmetry_Error(" Too many centring translations among the generators");
      return;
    }
    marks.Mark(t12);
  }

  // Lattice: R together with another centring cannot be.
  if (marks.r && (marks.i || marks.a || marks.b || marks.c)) marks.unrecognised = true;
  char letter = marks.Letter();
  lattice_index = 1;
  if (!marks.unrecognised) {
    // Translations that the letter does not account for make the set unrecognised.
    for (const auto& v : pure)
      if (!Is_Lattice_Vector(v, std::string(1, letter))) marks.unrecognised = true;
  }
  std::vector<Real_Vector_3> stored;
  if (marks.unrecognised) {
    lattice_index = 8;
    int32_t count = static_cast<int32_t>(pure.size());
    std::string recognised;
    Lattice_Type_From_Centring(count, pure, recognised);
    // Translations whose completion does not fit in the room of the current lattice
    // (the zero translation included) form no lattice that can be kept.
    if (count >= Max_Centring_Vectors) {
      Set_Symmetry_Error(" Too many centring translations among the generators");
      return;
    }
    pure.resize(static_cast<std::size_t>(count));
    letter = recognised.empty() ? 'Z' : recognised[0];
    stored = pure;
  } else {
    lattice_index = static_cast<int32_t>(Lattice_Letters.find(letter)) + 1;
    stored = Stored_Centring(letter);
  }
  lattice_letter = std::string(1, letter);
  if (num_centring != nullptr && centring != nullptr) {
    *num_centring = static_cast<int32_t>(stored.size());
    *centring = stored;
  }
  Lattice_Centring_Vectors(lattice_letter, static_cast<int32_t>(pure.size()), pure);
  Centring12 c12 = Centring_Of_Letter(marks.unrecognised ? 'Z' : letter);
  if (marks.unrecognised) {
    for (const auto& v : pure) {
      if (!Whole_Twelfths(v)) {
        Set_Symmetry_Error(Not_Twelfths_Text("Operators_From_Generators"));
        return;
      }
      c12.Vectors.push_back(Mod12(Twelfths(v)));
    }
  }
  if (!Centring_Kept_By_Rotations(r, c12)) {
    refuse_closure(Not_Closed_Text);
    return;
  }

  // Centre of symmetry: the inversion at the origin when one is given, otherwise the
  // last one given. The others are kept to be checked against it after the closure.
  bool inversion_at_origin = false;
  Seitz12 centre_inversion{Negated(Identity_3x3()), {0, 0, 0}};
  std::vector<std::array<int32_t, 3>> given_inversions;
  for (std::size_t k = 0; k < n; ++k) {
    if (dropped[k] || !Is_Minus_Identity(r[k])) continue;
    dropped[k] = true;
    given_inversions.push_back(Mod12(Twelfths(t[k])));
    // An inversion whose translation is a centring translation is the inversion at the
    // origin followed by that translation.
    if (On_Lattice12(Twelfths(t[k]), c12)) {
      centre_code = 2;
      inversion_at_origin = true;
      centre_inversion.T = {0, 0, 0};
    } else if (!inversion_at_origin) {
      centre_code = 0;
      for (int c = 0; c < 3; ++c) centre[c] = 0.5f * t[k][c];
      centre_inversion.T = given_inversions.back();
    }
  }
  std::vector<Seitz12> generators;
  for (std::size_t k = 0; k < n; ++k)
    if (!dropped[k]) generators.push_back({r[k], Mod12(Twelfths(t[k]))});
  num_generators = static_cast<int32_t>(generators.size());
  // The input arrays hold the sorted generators until the list is complete.
  for (std::size_t k = 0; k < generators.size(); ++k) {
    rotations[k] = generators[k].R;
    for (int c = 0; c < 3; ++c) translations[k][c] = static_cast<float>(generators[k].T[c]) / 12.0f;
  }
  num_ops = num_generators;

  // Generation: powers of each generator, then closure under products.
  std::vector<Seitz12> list{Seitz12{Identity_3x3(), {0, 0, 0}}};
  for (const auto& g : generators)
    if (!In_List12(g, list, c12)) list.push_back(g);
  for (const auto& g : generators) {
    const int32_t type = Rotation_Type(g.R);
    const int32_t order = type == -3 ? 6 : type == -1 ? 2 : std::abs(type);
    Seitz12 p{Identity_3x3(), {0, 0, 0}};
    for (int32_t m = 1; m < order; ++m) {
      const std::optional<Seitz12> q = Checked_Product(p, g);
      if (!q) {
        Set_Symmetry_Error(Not_Crystallographic_Text);
        return;
      }
      p = *q;
      p.T = Mod12(p.T);
      Reduce_By_Centring(p.T, c12);
      if (In_List12(p, list, c12)) continue;
      if (list.size() >= Generation_Capacity) {
        refuse_closure(" Dimension of Table exceeded (I)");
        return;
      }
      list.push_back(p);
    }
  }
  switch (Close_List12(list, c12, Generation_Capacity)) {
    case Closure_Result::Closed:
      break;
    case Closure_Result::Too_Many:
      refuse_closure(" Dimension of Table exceeded (II): " + std::to_string(list.size()));
      return;
    case Closure_Result::Not_Crystallographic:
      Set_Symmetry_Error(Not_Crystallographic_Text);
      return;
  }
  if (Has_Pure_Translation(list)) {
    // A closure that makes a lattice no letter holds is no failure to close: say which.
    Set_Symmetry_Error(untabulated.empty() ? std::string(Not_Closed_Text) : Untabulated_Centring_Text(untabulated));
    return;
  }
  if (centre_code != 1 && !Inversion_Normalises(centre_inversion, given_inversions, list, c12)) return;

  // An inversion in the list: the proper operators form the reduced set.
  const auto inversion = std::find_if(list.begin(), list.end(), [](const Seitz12& s) { return Is_Minus_Identity(s.R); });
  std::size_t reduced = list.size();
  if (inversion != list.end()) {
    const Seitz12 inv = *inversion;
    reduced = list.size() / 2;
    if (centre_code == 1) {
      if (inv.T == std::array<int32_t, 3>{}) {
        centre_code = 2;
      } else {
        centre_code = 0;
        for (int c = 0; c < 3; ++c) centre[c] = 0.5f * static_cast<float>(inv.T[c]) / 12.0f;
      }
    }
    Proper_Operators_First(list);
  }
  if (rotations.size() < list.size()) rotations.resize(list.size());
  if (translations.size() < list.size()) translations.resize(list.size());
  for (std::size_t k = 0; k < list.size(); ++k) {
    rotations[k] = list[k].R;
    for (int c = 0; c < 3; ++c) translations[k][c] = static_cast<float>(list[k].T[c]) / 12.0f;
  }
  num_ops = static_cast<int32_t>(reduced);

  std::string family = " ";
  Crystal_System_Of_Rotations(num_ops, rotations, crystal_system, family);
  lattice_symbol = family.substr(0, 1) + Lattice_Letters[Slot(lattice_index)];
}

}  // namespace

void Operators_From_Generators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                               int32_t& num_ops, std::vector<Int_Matrix_3x3>& rotations,
                               std::vector<Real_Vector_3>& translations, std::string& lattice_symbol,
                               Real_Vector_3& centre, int32_t& num_generators, std::string& lattice_letter) {
  From_Generators(crystal_system, centre_code, lattice_index, num_ops, rotations, translations, lattice_symbol,
                  centre, num_generators, lattice_letter, nullptr, nullptr);
}

void Operators_From_Generators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                               int32_t& num_ops, std::vector<Int_Matrix_3x3>& rotations,
                               std::vector<Real_Vector_3>& translations, std::string& lattice_symbol,
                               Real_Vector_3& centre, int32_t& num_generators, std::string& lattice_letter,
                               int32_t& num_centring, std::vector<Real_Vector_3>& centring_vectors) {
  From_Generators(crystal_system, centre_code, lattice_index, num_ops, rotations, translations, lattice_symbol,
                  centre, num_generators, lattice_letter, &num_centring, &centring_vectors);
}

// ---------------------------------------------------------------------------
// Complete lists
// ---------------------------------------------------------------------------
void Lattice_From_Operators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                            int32_t num_ops, std::span<const Int_Matrix_3x3> rotations,
                            std::span<const Real_Vector_3> translations, std::string& lattice_symbol,
                            Real_Vector_3& centre, std::string& lattice_letter,
                            std::optional<std::string_view> given_letter) {
  Reset_Outputs(crystal_system, centre_code, lattice_index, lattice_symbol, centre, lattice_letter);
  if (given_letter) lattice_letter = Trim_Text(given_letter->substr(0, std::min<std::size_t>(given_letter->size(), 1)));
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(num_ops, 0)), rotations.size(), translations.size()});

  std::vector<Real_Vector_3> pure;
  char letter = 'P';
  if (!lattice_letter.empty()) {
    for (std::size_t k = 1; k < n; ++k) {
      if (!Is_Identity(rotations[k])) continue;
      if (!Append_Translation(pure, translations[k])) {
        Set_Symmetry_Error(" Too many pure translations in the list of operators");
        return;
      }
    }
    letter = pure.empty() ? 'P' : 'Z';
  } else {
    Lattice_Marks marks;
    for (std::size_t k = 0; k < n; ++k) {
      if (!Is_Identity(rotations[k])) continue;
      const std::array<int32_t, 3> t12 = Twelfths(translations[k]);
      if (t12 == std::array<int32_t, 3>{}) continue;
      if (!Append_Translation(pure, translations[k])) {
        Set_Symmetry_Error(" Too many pure translations in the list of operators");
        return;
      }
      marks.Mark(t12);
    }
    letter = marks.Letter();
  }
  lattice_index = static_cast<int32_t>(Lattice_Letters.find(letter)) + 1;
  lattice_letter = std::string(1, letter);
  Lattice_Centring_Vectors(lattice_letter, static_cast<int32_t>(pure.size()), pure);

  for (std::size_t k = 0; k < n; ++k) {
    if (!Is_Minus_Identity(rotations[k])) continue;
    if (Twelfths(translations[k]) == std::array<int32_t, 3>{}) {
      centre_code = 2;
      centre = {0, 0, 0};
    } else {
      centre_code = 0;
      for (int c = 0; c < 3; ++c) centre[c] = 0.5f * translations[k][c];
    }
  }
  std::string family = " ";
  Crystal_System_Of_Rotations(static_cast<int32_t>(n), rotations.first(n), crystal_system, family);
  lattice_symbol = family.substr(0, 1) + letter;
}

}  // namespace orvl
