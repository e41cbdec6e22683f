// superspace_from_operators.cpp
// A superspace group from exact generator operators: closure, symbols, centre, centring and
// anti-centring translations and magnetic type; and the default atom-record list.
#include "refinement/superspace_settings/superspace_from_operators.hpp"

#include <algorithm>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace ks {

namespace {

// Closes exact generator matrices into a full group and reads the group's properties off the
// resulting operators; a separate routine fills a list of atom records with defaults.
// Set_SSG_From_Operators checks the generators, closes them in a work array and moves that into
// g.Op. Its later scans then use Rotation_Is to pick out inversions and pure translations, and
// Translations to collect their last columns. A failed check or closure returns before g.Op is
// filled, so the derived fields are valid only when neither error state is set.
inline constexpr std::size_t Style_Length = 15;

using orvl::Rational_From_Int8_Pair;

/// The D x D rotation block of m equals sign times the identity.
bool Rotation_Is(const Rational_Matrix_Type& m, std::int32_t d, std::int64_t sign) {
  // Only the rotation block is compared, and exactly, so an inversion such as -x1+1/2,-x2,-x3,-x4
  // matches sign -1 whatever its translation.
  for (std::int32_t r = 0; r < d; ++r)
    for (std::int32_t c = 0; c < d; ++c)
      if (!orvl::Rational_Equal(m(r, c), Rational_From_Int8_Pair(r == c ? sign : 0, 1))) return false;
  return true;
}

/// The translations (rows 0 .. d-1 of the last column) of the listed operators, one column each.
Rational_Matrix_Type Translations(const std::vector<SYMM_OPER_TYPE>& ops, const std::vector<std::size_t>& which,
                                  std::int32_t d) {
  Rational_Matrix_Type t(d, static_cast<std::int32_t>(which.size()), Rational_From_Int8_Pair(0, 1));
  for (std::size_t k = 0; k < which.size(); ++k)
    for (std::int32_t r = 0; r < d; ++r) t(r, static_cast<std::int32_t>(k)) = ops[which[k]].Matrix(r, d);
  return t;
}

}  // namespace

void Set_SSG_From_Operators(std::int32_t n, const std::vector<SYMM_OPER_TYPE>& gen, SUPERSPACEGROUP_TYPE& g,
                            std::optional<std::string_view> style, orvl::Int_Matrix_Type* table) {
  if (table) *table = orvl::Int_Matrix_Type{};
  // The arrays are emptied before gen is read, so gen must not be g.Op itself.
  g.Op.clear();
  g.Op_Symb.clear();
  g.Centre_coord.clear();
  g.Anti_Centre_coord.clear();
  g.Centring_Translations = Rational_Matrix_Type{};
  g.Anti_Translations = Rational_Matrix_Type{};
  g.Q_Vectors = orvl::Real_Matrix_Type{};
  Clear_Superspace_Groups_Error();
  g.Standard_Setting = false;
  // A negative n counts as 0 and one beyond the list is cut to its size: 5 asked of 3 generators
  // uses 3.
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0)), gen.size());
  if (count == 0 || gen[0].Matrix.Rows < 2) {
    Set_Superspace_Groups_Error(" No generator operator to build the group from");
    return;
  }
  const std::int32_t m = gen[0].Matrix.Rows;
  const std::int32_t d = m - 1;
  // The order counts three space dimensions, the extra ones and the translation column: order 5
  // gives d = 4 and one q-vector.
  g.Num_Q_Vectors = m - 4;
  for (std::size_t i = 0; i < count; ++i)
    if (gen[i].Matrix.Rows != m || gen[i].Matrix.Columns != m) {
      Set_Superspace_Groups_Error(" The generator operators are not all of the order of the first");
      return;
    }

  std::vector<SYMM_OPER_TYPE> work;
  Allocate_Operators(m, Max_Operators_From_Generators, work);
  Allocate_Rational_Work_Matrix(m);
  std::int32_t size = 1;
  bool identity_skipped = false;
  for (std::size_t i = 0; i < count && size < Max_Operators_From_Generators; ++i) {
    // The identity is dropped once; the pure time inversion (the identity matrix with
    // Time_Inv -1) is a generator like any other.
    if (!identity_skipped && gen[i].Time_Inv == 1 && orvl::Rational_Matrices_Equal(gen[i].Matrix, Identity_Matrix)) {
      identity_skipped = true;
      continue;
    }
    // Generators start at slot 1; slot 0 keeps what Allocate_Operators put there, and the scans
    // below skip it as the identity.
    work[static_cast<std::size_t>(size++)] = gen[i];
  }
  std::int32_t order = size;
  Generate_Group_From_Gens(size, work, order, table);
  // On this return g.Op stays empty and Multip keeps its entry value, though Num_Q_Vectors has
  // already changed.
  if (Rational_Groups_Error()) {
    orvl::Write_Record(6, " => ERROR !  " + orvl::Trim_Text(Rational_Groups_Error_Text()));
    return;
  }

  // Cut from the preallocated length to the real order, because every later scan runs to
  // g.Op.size().
  work.resize(static_cast<std::size_t>(order));
  g.Op = std::move(work);
  g.Multip = order;
  g.Op_Dim = m;
  const std::string letters =
      orvl::Trim_Text(orvl::Pad_Text(style.value_or("x1x2x3"), Style_Length));
  g.Op_Symb.resize(g.Op.size());
  for (std::size_t i = 0; i < g.Op.size(); ++i)
    g.Op_Symb[i] = Get_Symb_From_Rational_Mat(g.Op[i].Matrix, letters, g.Op[i].Time_Inv).substr(0, Op_Symb_Length);

  g.Centre_coord.assign(static_cast<std::size_t>(d), Rational_From_Int8_Pair(0, 1));
  // Centred is 1 without a centre, 0 with a centre off the origin and 2 with one at the origin.
  g.Centred = 1;
  g.Centrosymmetry = orvl::Pad_Text("Acentric", Centrosymmetry_Length);
  // The first inversion found decides, as the loop then breaks. A centred group can hold several
  // with different translations, so operator order determines the reported centre.
  for (std::size_t i = 1; i < g.Op.size(); ++i) {
    const SYMM_OPER_TYPE& op = g.Op[i];
    if (!Rotation_Is(op.Matrix, d, -1)) continue;
    bool origin = true;
    for (std::int32_t r = 0; r < d; ++r)
      origin = origin && !orvl::Rational_Not_Equal(op.Matrix(r, d), Rational_From_Int8_Pair(0, 1));
    std::string text;
    if (!origin) {
      if (op.Time_Inv == 1) text = "Centric with centre NOT at origin";
      if (op.Time_Inv == -1) text = "Centre of symmetry NOT at origin associated with time inversion";
      g.Centred = 0;
      // The inversion x -> -x + t leaves x = t/2 fixed, so a translation of 1/2 puts the centre at
      // 1/4.
      for (std::int32_t r = 0; r < d; ++r)
        g.Centre_coord[static_cast<std::size_t>(r)] = orvl::Rational_Divide_Int(op.Matrix(r, d), 2);
    } else {
      if (op.Time_Inv == 1) text = "Centric with centre at origin";
      if (op.Time_Inv == -1) text = "Centre of symmetry at origin associated with time inversion";
      g.Centred = 2;
    }
    // Any other time-inversion value leaves the text as it was.
    if (!text.empty()) g.Centrosymmetry = orvl::Pad_Text(text, Centrosymmetry_Length);
    break;
  }

  std::vector<std::size_t> centring, anti;
  for (std::size_t i = 1; i < g.Op.size(); ++i)
    if (Rotation_Is(g.Op[i].Matrix, d, 1)) (g.Op[i].Time_Inv == 1 ? centring : anti).push_back(i);
  g.Num_Lat = static_cast<std::int32_t>(centring.size());
  g.Num_aLat = static_cast<std::int32_t>(anti.size());
  // Anti-translations force type 4. Otherwise the value on entry matters: 1 stays 1 and anything
  // else becomes 3.
  if (g.Num_aLat > 0) {
    g.MagType = 4;
    g.Anti_Translations = Translations(g.Op, anti, d);
  } else if (g.MagType != 1) {
    g.MagType = 3;
  }
  if (g.Num_Lat > 0) {
    // The symbol needs one character before its first can be overwritten; without centring it
    // keeps its entry value.
    if (g.Lattice_Symbol.empty()) g.Lattice_Symbol.assign(1, ' ');
    g.Lattice_Symbol[0] = 'X';
    g.Centring_Translations = Translations(g.Op, centring, d);
  }
}

void Allocate_Atom_Record_List(std::int32_t n, orvl::Atom_Site_List_Type& list) {
  orvl::Allocate_Atom_List(n, list);
  for (orvl::Atom_Site_Type& a : list.Atoms) {
    // The whole record is reset first, since doing so later would wipe the blank texts set to
    // their fixed lengths below.
    a = orvl::Atom_Site_Type{};
    a.Label.assign(orvl::Atom_Label_Length, ' ');
    a.Chem_Symbol.assign(orvl::Atom_Chem_Length, ' ');
    a.Scat_Symbol.assign(orvl::Atom_Scat_Length, ' ');
    a.Site_Letter = " ";
    a.Aniso_Kind = "beta";
    a.Thermal_Kind = "isotr";
    a.Info.assign(orvl::Atom_Info_Length, ' ');
  }
}

}  // namespace ks
