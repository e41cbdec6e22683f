// crystallographic_symmetry_similar.cpp
// The subgroup of a space group that stays crystallographic in a new basis: the
// operators whose transformed rotations are integral and whose translations the
// crystal system admits, rebuilt with the centring of the new cell into a group with
// integer rotations.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

/// Translation components admitted for operators of a crystal system: 0 or within [lower, upper].
struct Translation_Window {
  float lower = 0.0f;
  float upper = 1.0f;
  bool Passes(const Real_Vector_3& t) const {
    return std::all_of(t.begin(), t.end(), [&](float c) { return c == 0.0f || (lower <= c && c <= upper); });
  }
};

constexpr Translation_Window Any_Window{0.0f, 1.0f};
constexpr Translation_Window Half_Window{0.5f, 0.5f};
constexpr Translation_Window Quarter_Window{0.25f, 0.75f};
constexpr Translation_Window Sixth_Window{1.0f / 6.0f, 5.0f / 6.0f};

Translation_Window Window_Of_System(const std::string& system, char letter) {
  if (system == "Triclinic") return Any_Window;
  if (system == "Monoclinic") return Half_Window;
  if (system == "Orthorhombic") return letter == 'F' ? Quarter_Window : Half_Window;
  if (system == "Tetragonal" || system == "Cubic") return Quarter_Window;
  if (system == "Rhombohedral" || system == "Hexagonal" || system == "Trigonal") return Sixth_Window;
  return Half_Window;
}

Translation_Window Window_Of_System(int32_t system, char letter) {
  switch (system) {
    case 1: return Any_Window;
    case 2: return Half_Window;
    case 3: return letter == 'F' ? Quarter_Window : Half_Window;
    case 4: case 7: return Quarter_Window;
    case 5: case 6: return Sixth_Window;
    default: return Any_Window;
  }
}

std::vector<std::string> Centring_Generators(char letter) {
  switch (letter) {
    case 'A': return {"x,y+1/2,z+1/2"};
    case 'B': return {"x+1/2,y,z+1/2"};
    case 'C': return {"x+1/2,y+1/2,z"};
    case 'I': return {"x+1/2,y+1/2,z+1/2"};
    case 'F': return {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"};
    case 'R': return {"x+2/3,y+1/3,z+1/3"};
    default: return {};
  }
}

/// The components of an operator text: up to the first comma, between, after the last.
std::array<std::string, 3> Components(const std::string& text) {
  const std::size_t first = text.find(','), last = text.rfind(',');
  if (first == std::string::npos) return {text, "", ""};
  return {text.substr(0, first), text.substr(first + 1, last > first ? last - first - 1 : 0),
          last > first ? text.substr(last + 1) : std::string()};
}

bool Contains_Any(const std::string& s, std::string_view letters) { return s.find_first_of(letters) != std::string::npos; }

/// True when the generator mixes axes that the crystal system J keeps apart.
bool Mixes_Axes(const std::string& text, int32_t j) {
  const auto c = Components(text);
  if (j >= 1 && j <= 3) return Contains_Any(c[0], "yz") || Contains_Any(c[1], "xz") || Contains_Any(c[2], "xy");
  if (j >= 4 && j <= 6) return Contains_Any(c[0], "z") || Contains_Any(c[1], "z") || Contains_Any(c[2], "xy");
  return false;
}

/// The lattice letter of the new cell from its candidate centring translations.
char Lattice_Of_Candidates(const Real_Matrix_3x3& p_inv, const Space_Group_Type& spg, int32_t n_det) {
  std::vector<Real_Vector_3> candidates = Centring_Candidates(p_inv, spg, n_det, n_det >= 2);
  int32_t count = static_cast<int32_t>(candidates.size());
  std::string letter;
  Lattice_Type_From_Centring(count, candidates, letter);
  // A set of no recognised kind is named by the standard vectors it holds.
  if (letter == "Z") Lattice_Letter_From_Vectors(count, candidates, letter);
  return letter.empty() ? 'P' : letter[0];
}

/// The generators of the operators of SpG that stay crystallographic in the new basis.
std::vector<std::string> Compatible_Generators(const Space_Group_Type& spg, const Real_Matrix_3x3& p,
                                               const Real_Matrix_3x3& p_inv, const Real_Vector_3& origin,
                                               char letter) {
  std::vector<std::string> gens = Centring_Generators(letter);
  const Translation_Window first = Window_Of_System(spg.Crystal_System, letter);
  const int32_t num_ops = std::min(spg.Num_Ops, static_cast<int32_t>(spg.Sym_Ops.size()));
  for (int32_t k = 2; k <= num_ops; ++k) {
    const Sym_Op_Type& op = spg.Sym_Ops[Slot(k)];
    const Real_Matrix_3x3 r = Multiply(Multiply(p_inv, To_Real(op.Rotation)), p);
    Int_Matrix_3x3 ri{};
    bool unit_entries = true;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        ri[i][j] = Nint(r[i][j]);
        if (std::abs(ri[i][j]) > 1) unit_entries = false;
      }
    const Real_Vector_3 t = New_Translation(p_inv, op, origin);
    if (!unit_entries || !Is_Integral_Matrix(Real_Matrix_Type(r)) || !first.Passes(t)) continue;
    std::string text;
    Sym_Op_To_Text(ri, t, text, 40);
    gens.push_back(text);
  }

  std::vector<Int_Matrix_3x3> rotations(gens.size());
  for (std::size_t i = 0; i < gens.size(); ++i) Read_Sym_Op_Text(gens[i], 1, rotations[i]);
  int32_t j = 1;
  std::string family;
  Crystal_System_Of_Rotations(static_cast<int32_t>(rotations.size()), rotations, j, family);
  const Translation_Window second = Window_Of_System(j, letter);
  std::vector<std::string> kept;
  for (const auto& g : gens) {
    Int_Matrix_3x3 r;
    Real_Vector_3 t;
    Read_Sym_Op_Text(g, 1, r, t);
    if (second.Passes(t) && !Mixes_Axes(g, j)) kept.push_back(g);
  }

  if (spg.Centric_Code != 1 && static_cast<std::size_t>(num_ops) < spg.Sym_Ops.size()) {
    const Sym_Op_Type& inversion = spg.Sym_Ops[static_cast<std::size_t>(num_ops)];
    Real_Vector_3 t = New_Translation(p_inv, inversion, origin);
    if (Is_Lattice_Vector(t, std::string(1, letter))) t = {0, 0, 0};
    if (second.Passes(t)) {
      std::string text;
      Sym_Op_To_Text(Negated(Identity_3x3()), t, text, 40);
      kept.push_back(text);
    }
  }
  return kept;
}

/// True when an operator of the group is a translation that is no lattice translation.
bool Has_Foreign_Translation(const Space_Group_Type& g) {
  const int32_t n = std::min(g.Multiplicity, static_cast<int32_t>(g.Sym_Ops.size()));
  for (int32_t i = 1; i <= n; ++i) {
    std::string s;
    Symmetry_Symbol_Of_Op(g.Sym_Ops[Slot(i)], s);
    if (Adjust_Left(s).rfind('t', 0) == 0 && !Is_Lattice_Vector(g.Sym_Ops[Slot(i)].Translation, g.Lattice_Letter))
      return true;
  }
  return false;
}

}  // namespace

void similar_SG(const Real_Matrix_3x3& M, const Real_Vector_3& Origin, const Space_Group_Type& SpG,
                Space_Group_Type& SpG_New, std::optional<std::string_view> Convention,
                std::optional<std::string_view> Lattice) {
  SpG_New = Space_Group_Type{};
  Symmetry_Error_Record.Flag = false;
  std::string text;
  Setting_Change_Text(M, Origin, text, Convention, 80);
  const std::string hm_compact = Trim_Text(Remove_Blanks(SpG.HM_Symbol));
  const Real_Matrix_3x3 p = Basis_Matrix(M, Convention);
  const float whole_det = std::trunc(Determ_3x3R(M));
  Real_Matrix_3x3 p_inv;
  int32_t ifail = 0;
  Invert_Matrix_3x3(p, p_inv, ifail);
  if (ifail != 0) {
    Set_Symmetry_Error("Inversion Matrix Failed on: similar_SG");
    return;
  }
  // A cell with more lattice points than the candidate list holds cannot be searched.
  const bool search = whole_det >= 2.0f && !(Lattice && !Lattice->empty());
  if (search && !Centring_Search_Fits(SpG, whole_det)) {
    Set_Symmetry_Error(" The new cell has too many lattice points for the centring search on: similar_SG");
    return;
  }
  const int32_t n_det = search ? static_cast<int32_t>(whole_det) : 0;
  const char letter = (Lattice && !Lattice->empty()) ? (*Lattice)[0] : Lattice_Of_Candidates(p_inv, SpG, n_det);

  std::vector<std::string> gens = Compatible_Generators(SpG, p, p_inv, Origin, letter);
  while (true) {
    Set_SpaceGroup(" ", SpG_New, gens, static_cast<int32_t>(gens.size()), "GEN");
    // Generators that close on a translation that is no lattice vector: the builder
    // refuses them, or the group holds such a translation. The last one is dropped.
    const bool not_closed = Symmetry_Error() && Symmetry_Error_Text() == Not_Closed_Text;
    if (gens.empty() || (!not_closed && (SpG_New.Multiplicity == 0 || !Has_Foreign_Translation(SpG_New)))) break;
    gens.pop_back();
  }

  const std::string from = "From(" + hm_compact + ")" + (Lattice ? " Lat:" + std::string(*Lattice) : std::string());
  SpG_New.HM_Symbol = Trim_Text(from.substr(0, std::min<std::size_t>(from.size(), 20)));
  // A failed rebuild keeps the error of the builder.
  if (!Symmetry_Error()) {
    Identify_Setting_From_Operators(SpG_New);
    // The tabulated symbol is spelled as every built group spells it ("P 1 21/n 1").
    if (!Symmetry_Error()) SpG_New.HM_Symbol = Lower_After_First(SpG_New.HM_Symbol);
  }
  SpG_New.Setting_Type = text;
}

}  // namespace orvl
