// programs/vantorel/element_colours.cpp
// Default colour and sphere radius of the chemical species hydrogen to radon, for atoms
// that give neither of their own.
#include "programs/vantorel/element_colours.hpp"

#include <array>
#include <string_view>

namespace vt {
namespace {

// Lookups by symbol go through Row_Of, which scans a constant table from the top and falls back to
// a grey row when nothing matches, so colour and radius have a result for whatever text comes in.
// Lookup by atomic number skips the scan and indexes the same table directly, which is why the
// order of the rows matters. No state is kept between calls.
struct Species_Row {
  std::string_view Symbol;
  float Red, Green, Blue, Radius;
};

// In the order of the atomic numbers; alpha is 1 in every row.
constexpr std::array<Species_Row, Species_Count> Rows = {{
    {"H", 0.80f, 0.80f, 0.80f, 0.37f},
    {"He", 0.80f, 0.80f, 0.80f, 0.32f},
    {"Li", 0.80f, 0.20f, 0.45f, 0.90f},
    {"Be", 0.10f, 0.50f, 0.65f, 0.50f},
    {"B", 0.40f, 0.90f, 0.25f, 0.32f},
    {"C", 0.60f, 0.60f, 0.60f, 0.77f},
    {"N", 0.20f, 0.70f, 0.20f, 0.75f},
    {"O", 0.80f, 0.10f, 0.10f, 1.26f},
    {"F", 0.23f, 0.23f, 0.89f, 1.18f},
    {"Ne", 0.50f, 0.50f, 0.50f, 0.38f},
    {"Na", 0.70f, 0.70f, 0.15f, 1.21f},
    {"Mg", 0.70f, 0.00f, 0.74f, 0.86f},
    {"Al", 0.00f, 0.40f, 0.94f, 0.60f},
    {"Si", 0.50f, 0.50f, 0.24f, 1.11f},
    {"P", 0.00f, 0.56f, 0.14f, 1.06f},
    {"S", 0.90f, 0.90f, 0.05f, 1.84f},
    {"Cl", 0.05f, 0.90f, 0.10f, 1.67f},
    {"Ar", 0.50f, 0.50f, 0.50f, 0.71f},
    {"K", 0.10f, 0.70f, 0.23f, 1.52f},
    {"Ca", 0.75f, 0.10f, 0.74f, 1.20f},
    {"Sc", 0.78f, 0.98f, 0.24f, 0.95f},
    {"Ti", 0.28f, 0.38f, 0.48f, 0.74f},
    {"V", 0.68f, 0.22f, 0.11f, 0.81f},
    {"Cr", 0.18f, 0.45f, 0.87f, 0.75f},
    {"Mn", 0.68f, 0.07f, 0.68f, 0.81f},
    {"Fe", 0.62f, 0.31f, 0.01f, 0.75f},
    {"Co", 0.78f, 0.18f, 0.28f, 0.78f},
    {"Ni", 0.28f, 0.68f, 0.81f, 0.70f},
    {"Cu", 0.05f, 0.05f, 0.59f, 0.70f},
    {"Zn", 0.85f, 0.15f, 0.59f, 0.88f},
    {"Ga", 0.05f, 0.15f, 0.49f, 0.69f},
    {"Ge", 0.45f, 0.45f, 0.49f, 1.22f},
    {"As", 0.75f, 0.75f, 0.79f, 1.19f},
    {"Se", 0.95f, 0.15f, 0.59f, 1.98f},
    {"Br", 0.45f, 0.75f, 0.19f, 1.95f},
    {"Kr", 0.95f, 0.65f, 0.89f, 0.88f},
    {"Rb", 0.55f, 0.05f, 0.59f, 1.70f},
    {"Sr", 0.75f, 0.65f, 0.29f, 1.35f},
    {"Y", 0.85f, 0.65f, 0.59f, 1.09f},
    {"Zr", 0.95f, 0.15f, 0.89f, 0.86f},
    {"Nb", 0.15f, 0.35f, 0.59f, 0.82f},
    {"Mo", 0.45f, 0.55f, 0.39f, 0.78f},
    {"Tc", 0.45f, 0.15f, 0.69f, 0.72f},
    {"Ru", 0.35f, 0.95f, 0.19f, 0.76f},
    {"Rh", 0.75f, 0.15f, 0.19f, 0.74f},
    {"Pd", 0.85f, 0.15f, 0.39f, 0.90f},
    {"Ag", 0.95f, 0.15f, 0.79f, 1.08f},
    {"Cd", 0.05f, 0.15f, 0.89f, 1.09f},
    {"In", 0.05f, 0.65f, 0.79f, 0.94f},
    {"Sn", 0.05f, 0.85f, 0.49f, 1.41f},
    {"Sb", 0.25f, 0.85f, 0.79f, 1.38f},
    {"Te", 0.15f, 0.45f, 0.39f, 2.21f},
    {"I", 0.75f, 0.85f, 0.19f, 2.06f},
    {"Xe", 0.05f, 0.45f, 0.59f, 1.08f},
    {"Cs", 0.15f, 0.35f, 0.59f, 1.85f},
    {"Ba", 0.65f, 0.65f, 0.59f, 1.52f},
    {"La", 0.85f, 0.05f, 0.89f, 1.40f},
    {"Ce", 0.95f, 0.05f, 0.29f, 1.30f},
    {"Pr", 0.05f, 0.95f, 0.59f, 1.20f},
    {"Nd", 0.15f, 0.15f, 0.89f, 1.18f},
    {"Pm", 0.45f, 0.45f, 0.59f, 1.17f},
    {"Sm", 0.25f, 0.85f, 0.09f, 1.15f},
    {"Eu", 0.85f, 0.15f, 0.59f, 1.25f},
    {"Gd", 0.15f, 0.75f, 0.19f, 1.13f},
    {"Tb", 0.55f, 0.55f, 0.59f, 1.12f},
    {"Dy", 0.85f, 0.85f, 0.06f, 1.10f},
    {"Ho", 0.35f, 0.45f, 0.59f, 1.10f},
    {"Er", 0.45f, 0.75f, 0.59f, 1.08f},
    {"Tm", 0.75f, 0.15f, 0.09f, 1.07f},
    {"Yb", 0.12f, 0.65f, 0.49f, 1.15f},
    {"Lu", 0.85f, 0.85f, 0.59f, 1.05f},
    {"Hf", 0.95f, 0.35f, 0.69f, 0.85f},
    {"Ta", 0.55f, 0.15f, 0.59f, 0.83f},
    {"W", 0.75f, 0.95f, 0.79f, 0.76f},
    {"Re", 0.55f, 0.45f, 0.59f, 0.72f},
    {"Os", 0.85f, 0.95f, 0.59f, 0.70f},
    {"Ir", 0.05f, 0.05f, 0.59f, 0.76f},
    {"Pt", 0.55f, 0.05f, 0.59f, 0.82f},
    {"Au", 0.55f, 0.45f, 0.59f, 1.00f},
    {"Hg", 0.45f, 0.45f, 0.59f, 1.16f},
    {"Tl", 0.15f, 0.05f, 0.59f, 1.48f},
    {"Pb", 0.05f, 0.75f, 0.59f, 1.33f},
    {"Bi", 0.85f, 0.65f, 0.59f, 1.46f},
    {"Po", 0.35f, 0.35f, 0.59f, 1.08f},
    {"At", 0.15f, 0.65f, 0.89f, 0.76f},
    {"Rn", 0.35f, 0.35f, 0.59f, 1.20f},
}};

// Stands apart from Rows, so no atomic number reaches it; it serves failed symbol lookups alone.
constexpr Species_Row Default_Row{"", 0.5f, 0.5f, 0.5f, 1.0f};

// Changes ASCII a to z and returns other characters as they are, without consulting the locale.
// Row_Of applies it to the table's second letter, not to the caller's text.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A one-letter symbol matches as the letter and a blank; a two-letter one as "Fe" or "FE".
const Species_Row& Row_Of(std::string_view species) {
  // A missing character counts as a blank, so "O" and "O " give the same pair, and empty text
  // becomes two blanks, which match no row. Characters after the second are not read: "Fe3" finds
  // iron.
  const char first = species.size() > 0 ? species[0] : ' ';
  const char second = species.size() > 1 ? species[1] : ' ';
  for (const Species_Row& row : Rows) {
    // The first letter must match in case, so "fe" ends at Default_Row. Indexing [0] relies on
    // each row having a symbol; if Species_Count is raised, the new rows must be filled in too.
    if (first != row.Symbol[0]) continue;
    // Requiring the blank keeps one-letter species from claiming longer text: "CO" passes over the
    // C row and matches Co through Upper, while "O2" matches nothing.
    if (row.Symbol.size() == 1 ? second == ' ' : (second == row.Symbol[1] || second == Upper(row.Symbol[1])))
      return row;
  }
  // Rows and Default_Row both have static lifetime, so the returned reference stays valid after
  // the call.
  return Default_Row;
}

}  // namespace

Rgba Species_Colour(std::string_view species) {
  const Species_Row& r = Row_Of(species);
  return {r.Red, r.Green, r.Blue, 1.0f};
}

float Species_Radius(std::string_view species) { return Row_Of(species).Radius; }

std::string_view Species_Symbol(int32_t atomic_number) {
  // The range is tested before the subtraction, because 0 would become -1 and then a huge index
  // after the cast.
  if (atomic_number < 1 || atomic_number > Species_Count) return {};
  // Row 0 holds atomic number 1, so 26 reads Rows[25], "Fe". The view points at a string literal
  // and does not expire.
  return Rows[static_cast<std::size_t>(atomic_number - 1)].Symbol;
}

}  // namespace vt
