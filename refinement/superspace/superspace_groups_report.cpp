// superspace_groups_report.cpp
// The report of a superspace group on a text unit: its labels and numbers, centre, the
// modulation vectors and q-coefficients of its phase, centring vectors and operators.
#include <algorithm>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

namespace {

inline constexpr std::size_t Centre_Text_Length = 81;
// A line of the centring table holds two of these halves, 100 characters in all.
inline constexpr std::size_t Half_Line_Length = 50;
inline constexpr std::size_t Translation_Text_Length = 40;

// Right-justified in three columns, so that the numbers line up below each other.
std::string I3(std::int32_t v) { return orvl::Fortran_Write("(i3)", v); }

}  // namespace

// Writes the report from top to bottom, one record per line, and changes nothing in the group. The
// long form adds the centring vectors and lists Multip operators instead of the reduced NumOps.
// With matrix_symbols the operator texts are built from the matrices instead of taken from
// Op_Symb. A null modulation leaves out the section on vectors and q-coefficients.
void Write_SSG_Info(const SUPERSPACEGROUP_TYPE& group, int unit, bool long_form, bool matrix_symbols,
                    const MODULATION_VECTORS_TYPE* modulation) {
  const auto w = [unit](const std::string& s) { orvl::Write_Record(unit, s); };
  const auto t = [](const std::string& s) { return orvl::Trim_Text(s); };
  const std::string letters = matrix_symbols ? "x1x2x3" : "xyz";
  const std::int32_t d = group.Num_Q_Vectors;

  w("");
  w("        Information on SuperSpace Group: ");
  w("        ------------------------------- ");
  w("");
  w(" =>   Number of Space group: " + t(group.SSG_Number_Label));
  w(" => SuperSpace Group Symbol: " + t(group.SSG_Symbol));
  w(" =>    Bravais Class Symbol: " + t(group.Bravais_Class_Symbol));
  w(" =>      Parent Space Group: " + t(group.Parent_Group_Symbol));
  w(" =>             Point group: " + t(group.Point_Group));
  w("                 Laue class: " + t(group.Laue_Class));
  // The two transformations are printed only for a group that is not in its standard setting.
  if (!group.Standard_Setting) {
    w(" =>     Transf. from Parent: " + t(group.Transf_From_Parent));
    w(" =>     Transf. to Standard: " + t(group.Transf_To_Standard));
  }
  w(" =>           Magnetic Type: " + I3(group.MagType));
  w(" =>          Centrosymmetry: " + t(group.Centrosymmetry));
  // Only the first character is shown. An empty text, a blank or a null character leaves the field
  // empty, which keeps a null byte out of the output.
  const char letter = group.Lattice_Symbol.empty() ? ' ' : group.Lattice_Symbol[0];
  w(" =>         Bravais Lattice: " + std::string("  ") + (letter == ' ' || letter == '\0' ? "" : std::string(1, letter)));
  w(" => Number of  Parent Group: " + I3(group.Parent_Group_Number));
  w(" => Number of Bravais Class: " + I3(group.Bravais_Class_Number));
  w(" => Number of q-vectors (d): " + I3(d));
  w(" =>   # of Centring Vectors: " + I3(std::max(group.Num_Lat, 0)));
  w(" => # Anti-Centring Vectors: " + I3(group.Num_aLat));
  w(" =>  Reduced Number of S.O.: " + I3(group.NumOps));
  w(" =>    General multiplicity: " + I3(group.Multip));

  // The centre is written only for Centred equal to 0. The test for an empty list protects
  // texts[0].
  if (group.Centred == 0 && !group.Centre_coord.empty()) {
    // The label with the first coordinate, then the coordinates two by two.
    std::vector<std::string> texts;
    for (const RATIONAL& x : group.Centre_coord) texts.push_back(orvl::Pad_Text(orvl::Rational_To_Text(x), Centre_Text_Length));
    w(" =>               Centre at: " + texts[0]);
    // Four coordinates give the first on the label line, then the second and third together, then
    // the fourth alone.
    for (std::size_t i = 1; i < texts.size(); i += 2) w(texts[i] + (i + 1 < texts.size() ? texts[i + 1] : ""));
  }

  // Both a modulation record and at least one q-vector in the group are needed.
  if (modulation && d > 0) {
    const MODULATION_VECTORS_TYPE& m = *modulation;
    w(" => List Modulation vectors: " + I3(m.Num_Vectors));
    w("    n      kx        ky        kz     nharm   sintl-max");
    for (std::int32_t i = 0; i < m.Num_Vectors && i < m.Vectors.Columns; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // A vector without its own harmonic count or limit is still listed, with zeros in those
      // columns.
      w(orvl::Fortran_Write("(i5,3f10.5,i8,f12.5)", i + 1, m.Vectors(0, i), m.Vectors(1, i), m.Vectors(2, i),
                            k < m.Nharm.size() ? m.Nharm[k] : 0, k < m.Sintl_Max.size() ? m.Sintl_Max[k] : 0.0F));
    }
    if (m.Num_Q_Coeff > 0) {
      w(" => List of q_coefficients (Harmonics): " + I3(m.Num_Q_Coeff));
      for (std::int32_t j = 0; j < m.Num_Q_Coeff && j < m.Q_Coeff.Columns; ++j) {
        std::string line = "    q_" + orvl::Fortran_Write("(i2.2)", j + 1) + "  [";
        // The number of columns comes from the q-vectors of the group, and rows missing from the
        // table print as 0. The first set with coefficients 1 and -1 reads q_01  [ 1-1 ].
        for (std::int32_t v = 0; v < d; ++v) line += orvl::Fortran_Write("(i2)", v < m.Q_Coeff.Rows ? m.Q_Coeff(v, j) : 0);
        w(line + " ]");
      }
    }
    w(" ");
  }

  // The heading prints Num_Lat, but the loop reads no more columns than the table has.
  const std::int32_t n_lat = std::min(group.Num_Lat, group.Centring_Translations.Columns);
  if (long_form && group.Num_Lat >= 1) {
    w(" =>        Centring vectors: " + I3(group.Num_Lat));
    // Two vectors share a row: three vectors give 1 + 3 / 2 = 2 rows, the second half filled. An
    // even count leaves a blank last row.
    const std::size_t rows = 1 + static_cast<std::size_t>(group.Num_Lat / 2);
    std::vector<std::string> table(rows, std::string(2 * Half_Line_Length, ' '));
    for (std::int32_t j = 0; j < n_lat; ++j) {
      std::string half = " => Latt(" + orvl::Fortran_Write("(i2)", j + 1) + "): ";
      for (std::int32_t i = 0; i < group.Centring_Translations.Rows; ++i)
        half += t(orvl::Pad_Text(orvl::Rational_To_Text(group.Centring_Translations(i, j)), Translation_Text_Length)) + " ";
      const auto row = static_cast<std::size_t>(j / 2);
      // Vectors with even j go to the left half and the others to the right. Replacing a padded
      // half keeps the right one at its fixed column.
      table[row].replace(j % 2 == 0 ? 0 : Half_Line_Length, Half_Line_Length, orvl::Pad_Text(half, Half_Line_Length));
    }
    for (const std::string& line : table) w(line);
  }

  // The cap at the size of Op keeps the loop inside the list when a count is larger than the
  // operators stored.
  const std::int32_t count = std::min(long_form ? group.Multip : group.NumOps, static_cast<std::int32_t>(group.Op.size()));
  for (std::int32_t k = 0; k < count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // The matrix form also takes the operator's time inversion. In the other form an operator
    // without a stored text is still listed, with its number alone.
    const std::string symbol =
        matrix_symbols ? Get_Symb_From_Rational_Mat(group.Op[i].Matrix, letters, group.Op[i].Time_Inv)
                       : (i < group.Op_Symb.size() ? group.Op_Symb[i] : std::string());
    // The symbol is cut to 100 characters before trimming.
    w("  Operator # " + I3(k + 1) + "  " + t(symbol.substr(0, std::min<std::size_t>(symbol.size(), 100))));
  }
}

}  // namespace ks
