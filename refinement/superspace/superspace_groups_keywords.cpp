// superspace_groups_keywords.cpp
// The superspace group of a modulated phase from its keyword lines: a generator string or
// list, a number of the superspace data base, or an ordinary or magnetic space-group
// symbol, with the cell and the modulation vectors of the phase when the caller wants them.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

namespace {

inline constexpr std::size_t Scanned_Length = 132;
inline constexpr std::size_t Symbol_Value_Length = 20;
inline constexpr std::size_t Generator_String_Length = 132;
inline constexpr std::size_t Magnetic_Line_Length = 80;
inline constexpr std::size_t Max_Keyword_Generators = 10;

/// The values collected by the scan of the keyword lines.
struct Keyword_Values {
  std::int32_t group_number = 0;
  std::string spg_symbol;
  std::string shubnikov_symbol;
  std::int32_t n_qcoeff = 0;
  std::vector<std::string> generators;  // at most ten
  std::string generator_string;
  std::int32_t n_kvec = 0;
};

/// The text of the value: from the blank after the keyword, leading blanks removed, cut.
std::string Text_Value(std::string_view rest, std::size_t length) {
  return orvl::Trim_Text(orvl::Adjust_Left(rest).substr(0, length));
}

std::string Two_Digits(std::int32_t k) { return orvl::Fortran_Write("(i2)", k); }

/// True when the modulation-vector record holds arrays for d vectors and nq coefficient sets.
bool Modulation_Arrays_Ready(const MODULATION_VECTORS_TYPE& m, std::int32_t d, std::int32_t nq) {
  return d > 0 && nq > 0 && m.Num_Vectors == d && m.Num_Q_Coeff == nq && m.Vectors.Columns == d &&
         m.Q_Coeff.Rows == d && m.Q_Coeff.Columns == nq;
}

/// Scans the lines; false (with Superspace_Groups_Error() set) at the first refusal.
bool Scan_Keywords(const std::vector<std::string>& lines, SUPERSPACEGROUP_TYPE& group, orvl::Cell_Type* cell,
                   MODULATION_VECTORS_TYPE* modvec, Keyword_Values& v) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = lines[i].substr(0, std::min(lines[i].size(), Scanned_Length));
    if (orvl::Len_Trim(line) == 0 || line[0] == '!' || line[0] == '#' || line[0] == ' ') continue;
    const std::size_t blank = line.find(' ');
    const std::string key = orvl::Upper_Case(line.substr(0, blank));
    const std::string_view rest =
        blank == std::string::npos ? std::string_view{} : std::string_view(line).substr(blank);

    if (key == "SSG_NUM") {
      std::int32_t num = 0;
      if (orvl::List_Read(rest, num) != orvl::Iostat_OK) {
        Set_Superspace_Groups_Error(" Error reading the number of the group SSG");
        return false;
      }
      v.group_number = num;
    } else if (key == "SPGR") {
      v.spg_symbol = Text_Value(rest, Symbol_Value_Length);
    } else if (key == "SHUBGR") {
      v.shubnikov_symbol = Text_Value(rest, Symbol_Value_Length);
    } else if (key == "DIMD" || key == "N_KV") {
      std::int32_t d = 0;
      if (orvl::List_Read(rest, d) != orvl::Iostat_OK || d < 0) {
        Set_Superspace_Groups_Error(" The d-value (3+d) was not properly read in the instruction 'DIM  d' !");
        return false;
      }
      // The tables are sized by d: a value beyond the superspace groups' dimension is refused
      // before anything is allocated.
      if (d > Max_SSG_Vectors) {
        Set_Superspace_Groups_Error(" The d-value (3+d) is " + std::to_string(d) + " in the line '" +
                                    orvl::Trim_Text(line) + "': at most " + std::to_string(Max_SSG_Vectors) +
                                    " modulation vectors are allowed !");
        return false;
      }
      group.Num_Q_Vectors = d;
      group.Q_Vectors = orvl::Real_Matrix_Type(3, d, 0.0F);
      v.n_kvec = 0;
      if (modvec && v.n_qcoeff != 0) Allocate_Modulation_Vectors(d, v.n_qcoeff, *modvec);
    } else if (key == "N_QC") {
      std::int32_t nq = 0;
      if (orvl::List_Read(rest, nq) != orvl::Iostat_OK || nq < 0) {
        Set_Superspace_Groups_Error(" The number of Q_coeff was not properly read in the instruction 'DIM  d' !");
        return false;
      }
      // Every coefficient set stands on a line of its own after "Q_COEFF": a count that the lines
      // cannot hold is refused before the record is sized by it.
      if (static_cast<std::size_t>(nq) > lines.size()) {
        Set_Superspace_Groups_Error(" The number of Q_coeff, " + std::to_string(nq) + " in the line '" +
                                    orvl::Trim_Text(line) + "', exceeds the " + std::to_string(lines.size()) +
                                    " lines of the superspace keywords !");
        return false;
      }
      v.n_qcoeff = nq;
      if (modvec && group.Num_Q_Vectors != 0) Allocate_Modulation_Vectors(group.Num_Q_Vectors, nq, *modvec);
    } else if (key == "CELL") {
      if (!cell) continue;
      orvl::Cell_Vector lengths{}, angles{};
      orvl::Cell_Vector l{}, a{};
      if (orvl::List_Read(rest, l[0], l[1], l[2]) == orvl::Iostat_OK) {
        lengths = l;
        orvl::List_Read(rest, l[0], l[1], l[2], a[0], a[1], a[2]);
        angles = a;
      }
      orvl::Set_Cell_Metrics(lengths, angles, *cell);
      if (orvl::Cell_Error()) {
        Set_Superspace_Groups_Error(orvl::Trim_Text(orvl::Cell_Error_Text()));
        return false;
      }
    } else if (key == "KVEC") {
      const std::int32_t k = ++v.n_kvec;
      if (k > group.Num_Q_Vectors) {
        Set_Superspace_Groups_Error(" The number of k-vector exceed the d-value provided in DIM instruction");
        return false;
      }
      const auto col = static_cast<std::size_t>(k - 1) * 3;
      if (modvec) {
        // The record is sized by "DIMD"/"N_KV" together with "N_QC": without both there is
        // no room for the vector.
        if (!Modulation_Arrays_Ready(*modvec, group.Num_Q_Vectors, v.n_qcoeff)) {
          Set_Superspace_Groups_Error(" The k-vector #" + Two_Digits(k) +
                                      "  comes before both instructions 'DIMD  d' (or 'N_KV  d') and 'N_QC  n' !");
          return false;
        }
        float kx = 0, ky = 0, kz = 0, smax = 0;
        std::int32_t nharm = 0;
        if (orvl::List_Read(rest, kx, ky, kz, nharm, smax) != orvl::Iostat_OK) {
          Set_Superspace_Groups_Error(
              " The k-vector #" + Two_Digits(k) +
              "  was not properly read in the instruction 'KVEC  kx ky kz   nharm  sintl-max' !");
          return false;
        }
        modvec->Vectors.Elements[col] = kx;
        modvec->Vectors.Elements[col + 1] = ky;
        modvec->Vectors.Elements[col + 2] = kz;
        modvec->Nharm[static_cast<std::size_t>(k - 1)] = nharm;
        modvec->Sintl_Max[static_cast<std::size_t>(k - 1)] = smax;
        for (std::size_t c = 0; c < 3; ++c) group.Q_Vectors.Elements[col + c] = modvec->Vectors.Elements[col + c];
      } else {
        float kx = 0, ky = 0, kz = 0;
        if (orvl::List_Read(rest, kx, ky, kz) != orvl::Iostat_OK) {
          Set_Superspace_Groups_Error(" The k-vector #" + Two_Digits(k) +
                                      "  was not properly read in the instruction 'KVEC  kx ky kz' !");
          return false;
        }
        group.Q_Vectors.Elements[col] = kx;
        group.Q_Vectors.Elements[col + 1] = ky;
        group.Q_Vectors.Elements[col + 2] = kz;
      }
    } else if (key == "Q_COEFF") {
      if (!modvec) continue;
      const std::int32_t d = group.Num_Q_Vectors;
      if (!Modulation_Arrays_Ready(*modvec, d, v.n_qcoeff)) {
        Set_Superspace_Groups_Error(
            " The instruction 'Q_COEFF' comes before both instructions 'DIMD  d' (or 'N_KV  d') and "
            "'N_QC  n' !");
        return false;
      }
      for (std::int32_t j = 1; j <= v.n_qcoeff; ++j) {
        const std::size_t at = i + static_cast<std::size_t>(j);
        if (at >= lines.size()) {
          Set_Superspace_Groups_Error(" The q_coeff #" + Two_Digits(j) +
                                      "  is missing after the instruction 'Q_COEFF' !");
          return false;
        }
        std::vector<std::int32_t> coeff(static_cast<std::size_t>(d), 0);
        if (orvl::List_Read(lines[at], coeff) != orvl::Iostat_OK) {
          Set_Superspace_Groups_Error(" The q_coeff #" + Two_Digits(j) +
                                      "  was not properly read after the instruction 'Q_COEFF' !");
          return false;
        }
        std::copy(coeff.begin(), coeff.end(),
                  modvec->Q_Coeff.Elements.begin() + static_cast<std::ptrdiff_t>(j - 1) * d);
      }
    } else if (key == "GENR") {
      // The whole symbol as the line gives it: one cut short would be another operator.
      const std::string gen = Text_Value(rest, Scanned_Length);
      if (v.generators.size() < Max_Keyword_Generators) {
        v.generators.push_back(gen);
      } else {
        v.generators.back() = gen;
      }
    } else if (key == "GENERATORS") {
      v.generator_string = Text_Value(rest, Generator_String_Length);
    }
  }
  return true;
}

/// Builds the group by the first route that the values give; false with Superspace_Groups_Error() set.
bool Build_Group(std::string_view db_folder, const Keyword_Values& v, SUPERSPACEGROUP_TYPE& group,
                 std::optional<std::string_view> axis_labels) {
  if (!v.generator_string.empty() || !v.generators.empty()) {
    std::string source;
    if (!v.generator_string.empty()) {
      Group_Constructor_Str(v.generator_string, group);
      source = v.generator_string;
    } else {
      Group_Constructor_Gen(v.generators, group);
      for (const std::string& g : v.generators) source += g + "; ";
    }
    if (Rational_Groups_Error() || Superspace_Groups_Error()) {
      Set_Superspace_Groups_Error(" Error in generating SSG: " + orvl::Trim_Text(Rational_Groups_Error_Text()) +
                                  " from the generators: " + source);
      return false;
    }
    if (group.Centred != 1) group.Centrosymmetry = orvl::Pad_Text("Centrosymmetric", Centrosymmetry_Length);
    group.Num_Q_Vectors = group.Op_Dim - 4;
    return true;
  }
  if (v.group_number != 0) {
    bool ok = true;
    std::string mess;
    Set_SSG_From_Database(db_folder, v.group_number, group, ok, mess, axis_labels);
    if (Superspace_Groups_Error()) {
      // The reader's message whole (the record keeps a cut one), " from the database" before
      // the reason in parentheses that ends it, so that the message still ends with its reason.
      const std::string said = mess.empty() ? orvl::Trim_Text(Superspace_Groups_Error_Text()) : mess;
      const std::size_t reason = said.rfind(" (");
      const bool ends_with_reason = reason != std::string::npos && said.back() == ')';
      const std::string text = ends_with_reason ? said.substr(0, reason) + " from the database" + said.substr(reason)
                                                : said + " from the database";
      Set_Superspace_Groups_Error(orvl::Message_Within(" Error in generating SSG: " + text, Superspace_Groups_Error_Text_Length));
      return false;
    }
    return true;
  }
  if (!v.spg_symbol.empty()) {
    orvl::Space_Group_Type spg;
    orvl::Set_SpaceGroup(v.spg_symbol, spg);
    // A symbol the builder does not know gives no group; the run must not go on with it.
    if (spg.Multiplicity < 1) {
      Set_Superspace_Groups_Error(" Error in generating SSG: " + orvl::Trim_Text(orvl::Symmetry_Error_Text()) +
                                  " from the space-group symbol: " + v.spg_symbol);
      return false;
    }
    Set_SSG_From_SpaceGroup(spg, group);
    return true;
  }
  if (!v.shubnikov_symbol.empty()) {
    const std::vector<std::string> lines = {
        orvl::Pad_Text(v.shubnikov_symbol + "   number:   <--Magnetic Space Group", Magnetic_Line_Length),
        orvl::Pad_Text("Transform to standard:  a,b,c;0,0,0    <--", Magnetic_Line_Length),
        orvl::Pad_Text("Parent Space Group:       IT_number:   <--", Magnetic_Line_Length),
        orvl::Pad_Text("Transform from Parent:  a,b,c;0,0,0    <--", Magnetic_Line_Length)};
    orvl::Magnetic_Space_Group_Type mg;
    orvl::Set_Magnetic_Group_From_Source(lines, 1, 4, mg, "database");
    if (mg.Multiplicity < 1) {
      Set_Superspace_Groups_Error(" Error in generating SSG: " + orvl::Trim_Text(orvl::Magnetic_Symmetry_Error_Text()) +
                                  " from the magnetic space-group symbol: " + v.shubnikov_symbol);
      return false;
    }
    Set_SSG_From_Magnetic_Group(mg, group);
    return true;
  }
  Set_Superspace_Groups_Error(" Error in some of the keywords for generating the group ");
  return false;
}

}  // namespace

void Set_SSG_From_Keywords(std::string_view db_folder, const std::vector<std::string>& lines,
                           SUPERSPACEGROUP_TYPE& group, orvl::Cell_Type* cell, MODULATION_VECTORS_TYPE* modvec,
                           std::optional<std::string_view> axis_labels) {
  if (modvec) *modvec = MODULATION_VECTORS_TYPE{};
  group = SUPERSPACEGROUP_TYPE{};
  Keyword_Values v;
  if (!Scan_Keywords(lines, group, cell, modvec, v)) return;
  if (!Build_Group(db_folder, v, group, axis_labels)) return;

  Identify_Crystallographic_Point_Group(group);
  Identify_Laue_Class(group);
  if (group.Lattice_Symbol.empty()) group.Lattice_Symbol.assign(1, ' ');
  group.Lattice_Symbol[0] = 'P';
  // One centring translation is a centred lattice already (A, B, C or I).
  if (group.Num_Lat >= 1 && group.Centring_Translations.Columns >= group.Num_Lat) {
    std::string letter;
    Get_Lattice_Type(group.Num_Lat, group.Centring_Translations, letter);
    if (!letter.empty()) group.Lattice_Symbol[0] = letter[0];
  }
}

}  // namespace ks
