// svl_instrument_structure.cpp
// The INSTRUMENTAL and STRUCTURAL sections of the .svl file.
#include <cmath>

#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/cell_parameters_range.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/stravel/svl_grammar.hpp"

namespace stravel {

using namespace svl;

namespace {

// Reads the radiation, wavelength, aberration and profile data into the model, then the cell, Laue
// symmetry, layer count, layer width and average-cell data. In both readers Next_Keyword moves the
// line counter, an if chain picks the branch for the keyword, and a branch that owns a following
// line advances the same counter past it. Refinable values go to a named member and to glb_value,
// and their refinement codes, from the line below, to glb_code. Local flags note the required
// keywords and are checked after the loop, so the keywords may stand in any order. A failure ends
// the reader at once and leaves in the model what was stored before it.
constexpr float Deg_To_Rad = 0.017453292519943295f;

/// The Laue-symmetry words of SYMM and their codes.
struct Laue_Word {
  // Compared whole with the first word after SYMM, which is already in upper case, so an entry
  // must be in capitals and hold no blank.
  const char* word;
  int32_t code;
};
// Entries begin alike, so only a whole-word match works: a prefix test would take 4/MMM for 4/M as
// well. The two 2/M words have separate codes, and UNKNOWN has -1, outside the run from 1 to 11.
constexpr std::array<Laue_Word, 12> Laue_Words = {{{"-1", 1},
                                                   {"2/M(1)", 2},
                                                   {"2/M(2)", 3},
                                                   {"MMM", 4},
                                                   {"-3", 5},
                                                   {"-3M", 6},
                                                   {"4/M", 7},
                                                   {"4/MMM", 8},
                                                   {"6/M", 9},
                                                   {"6/MMM", 10},
                                                   {"AXIAL", 11},
                                                   {"UNKNOWN", -1}}};

/// Reads `count` values of the profile line into the global entries, then its codes line.
bool Read_Profile(Stacking_Model_Type& m, int32_t& n, const std::string& rest, int32_t kind) {
  const std::string values_error = kind == PSEUDO_VOIGT ? "ERROR reading Pseudo-Voigt instruction"
                                                        : "ERROR reading Gaussian/Lorentzian instruction";
  const std::string codes_error = kind == PSEUDO_VOIGT
                                      ? "ERROR reading the refinement codes of the Pseudo-Voigt instruction"
                                      : "ERROR reading the refinement codes of the Gaussian/Lorentzian instruction";
  float u = 0, v = 0, w = 0, x = 0, a = 0, b = 0;
  // The values go to locals first, so a line that cannot be read leaves the profile in the model
  // as it was. Pseudo-Voigt needs six values, the other two kinds five; the fifth is then Dg for a
  // Gaussian and Dl for a Lorentzian.
  bool read = kind == PSEUDO_VOIGT ? Read_Values(rest, u, v, w, x, a, b) : Read_Values(rest, u, v, w, x, a);
  if (!read) return Fail(m, values_error);
  m.u = u, m.v = v, m.w = w, m.x = x;
  if (kind == PSEUDO_VOIGT) {
    m.Dg = a, m.Dl = b;
  } else if (kind == GAUSSIAN_UVW) {
    // A Gaussian line gives no Dl, so it is set to this constant, which also reaches glb_value
    // below.
    m.Dg = a, m.Dl = 100000.0f;
  } else {
    m.Dl = a, m.Dg = 100000.0f;
  }
  m.broadening_type = kind;
  // TRIM stands after the values: the list read stops once its targets are filled, and Holds then
  // finds the word in the rest of the line.
  if (Holds(rest, "TRIM")) m.trim_origin = true;
  m.glb_value(G_U) = m.u, m.glb_value(G_V) = m.v, m.glb_value(G_W) = m.w, m.glb_value(G_X) = m.x;
  m.glb_value(G_DG) = m.Dg, m.glb_value(G_DL) = m.Dl;
  std::array<float, 6> c{};
  const int32_t nc = kind == PSEUDO_VOIGT ? 6 : 5;
  // n is the caller's loop counter, taken by reference. Advancing it here consumes the codes line,
  // which the keyword loop would otherwise read as a keyword.
  if (!Read_Codes(m, ++n, c.data(), nc)) return Fail(m, codes_error);
  // Relies on G_U, G_V, G_W and G_X being consecutive and in the order of the codes on the line.
  for (int32_t k = 0; k < 4; ++k) m.glb_code(G_U + k) = c[static_cast<size_t>(k)];
  if (kind == PSEUDO_VOIGT) {
    m.glb_code(G_DG) = c[4], m.glb_code(G_DL) = c[5];
  } else if (kind == GAUSSIAN_UVW) {
    // The fifth code belongs to the width the line gave; the width set to the constant has no code
    // on the line.
    m.glb_code(G_DG) = c[4];
  } else {
    m.glb_code(G_DL) = c[4];
  }
  return true;
}

}  // namespace

// Needs a radiation type, a wavelength and one profile; ABERRATIONS is optional. A keyword given
// twice is read twice and the later line wins. Other keywords are passed over silently here,
// whereas Read_Structural_Section warns about them.
bool Read_Instrumental_Section(Stacking_Model_Type& m) {
  // The parameter vector and both counters are emptied before the first line, so nothing from an
  // earlier read stays in them. The structural reader does not reset them.
  m.lsq_vector = orvl::LSQ_Parameter_Vector_Type();
  m.n_refined = 0;
  m.n_named = 0;
  bool radiation = false, wavelength = false, profile = false;
  int32_t first = 0, last = 0;
  Section_Range(m, INSTRUMENTAL, first, last);
  std::string p, key, rest;
  // n starts one line early because Next_Keyword advances before it reads. The loop header has no
  // increment of its own, since the branches also move n past their codes lines.
  for (int32_t n = first - 1; Next_Keyword(m, n, last, p, key, rest);) {
    if (key == "RADIATION") {
      if (Holds(rest, "X-RAY")) m.radiation_type = X_RAY;
      else if (Holds(rest, "NEUTRON")) m.radiation_type = NEUTRON;
      else if (Holds(rest, "ELECTRON")) m.radiation_type = ELECTRON;
      else return Fail(m, "ERROR reading radiation type");
      radiation = true;
    } else if (key == "WAVELENGTH") {
      float l1 = 0, l2 = 0, r = 0;
      // Read as they stand: the range check below names what is wrong with the values.
      auto read = [&](auto&... targets) { return orvl::List_Read(rest, targets...) == orvl::Iostat_OK; };
      // Tries three values, then two, then one. With "1.5405 1.5443" the second try succeeds and
      // the line is refused, because a second wavelength needs its ratio. With "1.5405" alone
      // lambda2 and ratio keep what the model held, and the check below covers them too.
      if (read(l1, l2, r)) {
        m.lambda1 = l1, m.lambda2 = l2, m.ratio = r;
      } else if (read(l1, l2)) {
        return Fail(m, "ERROR reading ratio");
      } else if (read(l1)) {
        m.lambda1 = l1;
      } else {
        return Fail(m, "ERROR reading wavelength instruction");
      }
      // The threshold search divides by the wavelength until the indices reach 2.
      if (!(m.lambda1 > 0.0f && m.lambda1 <= orvl::Max_Wavelength) || !(m.lambda2 >= 0.0f && m.lambda2 <= orvl::Max_Wavelength) ||
          !std::isfinite(m.ratio))
        return Fail(m, "ERROR: the wavelengths of WAVELENGTH must be above 0 (the second may be 0) and at most " +
                           std::to_string(static_cast<int>(orvl::Max_Wavelength)) + " angstrom, the ratio a number");
      wavelength = true;
    } else if (key == "ABERRATIONS") {
      float z = 0, c = 0, s = 0;
      if (!Read_Values(rest, z, c, s)) return Fail(m, "ERROR reading instrumental aberrations");
      m.zero = z, m.sycos = c, m.sysin = s;
      m.glb_value(G_ZERO) = z, m.glb_value(G_SYCOS) = c, m.glb_value(G_SYSIN) = s;
      std::array<float, 3> codes{};
      if (!Read_Codes(m, ++n, codes.data(), 3))
        return Fail(m, "ERROR reading the refinement codes of the instrumental aberrations");
      m.glb_code(G_ZERO) = codes[0], m.glb_code(G_SYCOS) = codes[1], m.glb_code(G_SYSIN) = codes[2];
      // The flag is on when a value differs from zero or when one has a code: values 0 0 0 with a
      // code of 1 still set it, as refinement can move them away from zero. Absolute values keep
      // 0.05 and -0.05 from cancelling.
      m.corr_flag = std::fabs(z) + std::fabs(c) + std::fabs(s) > 1.0e-4f ||
                    std::fabs(codes[0]) + std::fabs(codes[1]) + std::fabs(codes[2]) > 0.1f;
    } else if (key == "PSEUDO-VOIGT") {
      // Read_Profile has already set the failure, so its message is passed on and not replaced.
      if (!Read_Profile(m, n, rest, PSEUDO_VOIGT)) return false;
      profile = true;
    } else if (key == "GAUSSIAN") {
      if (!Read_Profile(m, n, rest, GAUSSIAN_UVW)) return false;
      profile = true;
    } else if (key == "LORENTZIAN") {
      if (!Read_Profile(m, n, rest, LORENTZIAN_UVW)) return false;
      profile = true;
    }
  }
  if (!(radiation && wavelength && profile))
    return Fail(m, "ERROR: Radiation type, wavelength or UVW parameters missing!");
  return true;
}

// CELL, SYMM, NLAYERS and LWIDTH are required; the space group, the average cell and the VTL
// commands are optional. An unknown keyword gives only a warning on the console and reading goes
// on.
bool Read_Structural_Section(Stacking_Model_Type& m) {
  m.n_vtl_cmd = 0;
  m.vtl_cmd.clear();
  m.finite_width = false;
  bool cell = false, symm = false, nlayers = false, lwidth = false;
  int32_t first = 0, last = 0;
  Section_Range(m, STRUCTURAL, first, last);
  std::string p, key, rest;
  for (int32_t n = first - 1; Next_Keyword(m, n, last, p, key, rest);) {
    if (key == "CELL") {
      float a = 0, b = 0, c = 0, g = 0;
      if (!Read_Values(rest, a, b, c, g)) return Fail(m, "ERROR reading cell parameters");
      // The threshold search and the index limits divide by the cell: it must be one.
      if (const std::string fault = orvl::Cell_Parameters_Fault({a, b, c}, {90.0f, 90.0f, g}); !fault.empty())
        return Fail(m, "ERROR: the " + fault);
      // The angle is held in two units: cell_gamma in radians, G_CELL_GAMMA in degrees as in the
      // file. An angle of 120 gives about 2.0944 in the first and 120 in the second, so code that
      // copies one to the other must convert.
      m.cell_a = a, m.cell_b = b, m.cell_c = c, m.cell_gamma = g * Deg_To_Rad;
      m.glb_value(G_CELL_A) = a, m.glb_value(G_CELL_B) = b, m.glb_value(G_CELL_C) = c, m.glb_value(G_CELL_GAMMA) = g;
      std::array<float, 4> codes{};
      if (!Read_Codes(m, ++n, codes.data(), 4))
        return Fail(m, "ERROR reading the refinement codes of the cell parameters");
      for (int32_t k = 0; k < 4; ++k) m.glb_code(G_CELL_A + k) = codes[static_cast<size_t>(k)];
      cell = true;
    } else if (key == "SYMM") {
      if (rest.empty()) return Fail(m, "ERROR reading the SYMM instruction");
      const size_t b = rest.find(' ');
      const std::string word = rest.substr(0, b);
      m.laue_symbol = word.substr(0, Max_Svl_Line);
      float tol = 1.0f;
      // The tolerance is optional. A failed read may have touched tol, so it is set to 1 again;
      // the scaling below then gives 0.01, while a value of 5 gives 0.05.
      if (b == std::string::npos || !Read_Values(std::string_view(rest).substr(b), tol)) tol = 1.0f;
      m.symm_tolerance = tol * 0.01f;
      for (const Laue_Word& w : Laue_Words)
        if (word == w.word) m.laue_symmetry = w.code;
      symm = true;
    } else if (key == "NLAYERS") {
      int32_t k = 0;
      if (!Read_Values(rest, k)) return Fail(m, "ERROR reading number of layer types");
      if (k == 0) return Fail(m, "ERROR reading number of layer types. It can not be zero.");
      // The per-layer tables hold 20 layer types; a negative count would size nothing.
      if (k < 0) return Fail(m, "ERROR reading number of layer types. It can not be negative.");
      if (k > Max_Layer_Types) return Fail(m, "ERROR reading number of layer types. At most 20 layer types are allowed.");
      // This is the declared count. Read_Layer_Section later compares it with the number of LAYER
      // lines it found.
      m.n_layers = k;
      nlayers = true;
    } else if (key == "LWIDTH") {
      if (Holds(rest, "INFINITE")) {
        // INFINITE has no codes line, so n stays here; the branch with two widths consumes one.
        m.finite_width = false;
      } else {
        float a = 0, b = 0;
        const bool read = Read_Values(rest, a, b);
        if (read) m.diameter_a = a, m.diameter_b = b;
        m.glb_value(G_DIAMETER_A) = m.diameter_a, m.glb_value(G_DIAMETER_B) = m.diameter_b;
        m.finite_width = true;
        if (m.diameter_a == 0.0f || m.diameter_b == 0.0f || !read) {
          if (m.diameter_a == 0.0f || m.diameter_b == 0.0f)
            return Fail(m, "ERROR reading layer width parameters: width along a or b cannot be zero");
          return Fail(m, "ERROR reading layer width parameters");
        }
        std::array<float, 2> codes{};
        if (!Read_Codes(m, ++n, codes.data(), 2))
          return Fail(m, "ERROR reading the refinement codes of layer width parameters");
        m.glb_code(G_DIAMETER_A) = codes[0], m.glb_code(G_DIAMETER_B) = codes[1];
      }
      lwidth = true;
    } else if (key == "SPGR") {
      // Taken from the file line because rest is in upper case and the symbol needs its own case.
      // "SPGR P 63/m m c ! note" loses its first 4 characters, then the text from "!" on, and ends
      // as "P 63/m m c".
      std::string raw = Left_Adjusted(Line(m, n));
      std::string symbol = Left_Adjusted(raw.substr(std::min<size_t>(4, raw.size())));
      symbol = symbol.substr(0, 20);
      const size_t bang = symbol.find('!');
      if (bang != std::string::npos) symbol = symbol.substr(0, bang);
      symbol = orvl::Trim_Text(symbol);
      orvl::Set_SpaceGroup(symbol, m.aver_spg);
      // An empty symbol is refused on its own account, whatever Set_SpaceGroup makes of it.
      if (orvl::Symmetry_Error() || symbol.empty()) return Fail(m, "Error in space group symbol: " + symbol);
      m.aver_spg_symbol = symbol;
      m.spgr_given = true;
    } else if (key == "AVERCELL") {
      float a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0;
      if (!Read_Values(rest, a, b, c, al, be, ga)) return Fail(m, "ERROR reading average cell parameters");
      m.aver_cellpar = {a, b, c};
      m.aver_cellang = {al, be, ga};
      orvl::Set_Cell_Metrics(m.aver_cellpar, m.aver_cellang, m.aver_cell);
      if (orvl::Cell_Error()) return Fail(m, "ERROR reading average cell parameters");
      m.avercell_given = true;
    } else if (key == "CALCAVERCELL") {
      Console(" => An average cell will be calculated at the end of the refinement.");
      int32_t k = 0;
      const std::string count_error = "ERROR reading the number of transition vectors for calculating the average cell";
      if (!Read_Values(rest, k)) return Fail(m, count_error);
      // The sequence holds 32 entries with the closing repeat of the first one.
      if (k < 1 || k > Max_Aver_Sequence - 1) return Fail(m, count_error + " (1 to 31)");
      m.n_aver_layers = k;
      // q looks ahead for the list while n stays on the keyword; n takes the value of q only after
      // the list is stored, so the loop resumes below it.
      int32_t q = n + 1;
      while (q <= m.svl_nlines && Left_Adjusted(Line(m, q)).compare(0, 1, "!") == 0) ++q;
      std::vector<int32_t> seq(static_cast<size_t>(k), 0);
      if (q > m.svl_nlines || !Read_Values(Line(m, q), seq))
        return Fail(m, "ERROR reading the transition vectors for calculating the average cell");
      for (int32_t s = 1; s <= k; ++s) m.aver_layer_seq(s) = seq[static_cast<size_t>(s - 1)];
      // Repeats the first entry to close the sequence: "1 2 3" is stored as 1 2 3 1, which gives
      // the three steps 1-2, 2-3 and 3-1. This extra entry is why k stops one short of
      // Max_Aver_Sequence.
      m.aver_layer_seq(k + 1) = seq[0];
      m.calc_avercell = true;
      n = q;
    } else if (key == "VTL_CMD") {
      ++m.n_vtl_cmd;
      if (Holds(rest, "SEQ")) m.vtl_seq = true;
      const std::string raw = Left_Adjusted(Line(m, n));
      // The command keeps the case of the file, unlike rest. The 7 is the length of the keyword,
      // and the text is cut to 180 characters. One entry is added per line, so n_vtl_cmd matches
      // the size of the list.
      m.vtl_cmd.push_back(Left_Adjusted(raw.substr(std::min<size_t>(7, raw.size()))).substr(0, 180));
    } else {
      Console(" => WARNING! Unknown keyword: " + key);
    }
  }
  if (!(cell && symm && nlayers && lwidth))
    return Fail(m, "ERROR: cell parameters, Laue symmetry, number of layer types, or layers width missing!");
  return true;
}

}  // namespace stravel
