// refined_names.cpp
// The named list of refined quantities: built from the three code tables, and the way
// back from a list of values into the model and the engine's copy of it, by name.
//
// Names end in two numbers: layer, atom and transition numbers of two digits each; an
// atom number from 100 on takes three digits, the layer keeping the last two, so that
// every name reads back to the quantity it was built from.
#include <cmath>
#include <string_view>

#include "library/text/fortran_format.hpp"
#include "programs/stravel/stacking_model.hpp"

namespace stravel {

namespace {

// The position of a prefix is the quantity's index in the value, code and number arrays.
// APPLY_PARAMETERS writes to the same positions as literal numbers (Biso 3, Occ 4, alpha 0, tx to
// tz 1 to 3, FW_ 4 to 9), so the order here and the numbers there must change together.
constexpr std::array<const char*, Atom_Quantities> Atom_Prefix = {"pos_x", "pos_y", "pos_z", "Biso", "Occ"};
constexpr std::array<const char*, Trans_Quantities> Trans_Prefix = {"alpha", "tx",    "ty",    "tz",    "FW_11",
                                                                    "FW_22", "FW_33", "FW_12", "FW_31", "FW_23"};

std::string Two_Digits(int32_t n) { return orvl::Fortran_Write("(i2.2)", n); }

// Adds one entry to the parallel lists, which share the index j; the check for a full list comes
// before anything is written. The code number p counts from 1 and must lie within par_value. When
// several quantities share p, par_value keeps the value of the one appended last.
void Append(Stacking_Model_Type& m, const std::string& name, float value, int32_t p, float mult) {
  if (m.n_named >= Max_Named)
    throw Stravel_Stop(" => ERROR: more than 300 refined quantities; the list of refined parameters is full");
  const auto j = static_cast<size_t>(m.n_named++);
  m.refined_name[j] = name.substr(0, 20);
  m.refined_value[j] = value;
  m.refined_code[j] = p;
  m.refined_mult[j] = mult;
  m.par_value[static_cast<size_t>(p - 1)] = value;
}

/// The two numbers at the end of a name after its prefix: the first all digits but the
/// last two, the second the last two. False when the tail is not such a number pair.
bool Two_Numbers(std::string_view name, size_t prefix, int32_t& first, int32_t& second) {
  // The prefix is capped at the length of the name because substr throws when it starts past the
  // end.
  std::string_view tail = name.substr(std::min(prefix, name.size()));
  while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
  if (tail.size() < 4) return false;
  for (char c : tail)
    if (c < '0' || c > '9') return false;
  first = std::stoi(std::string(tail.substr(0, tail.size() - 2)));
  second = std::stoi(std::string(tail.substr(tail.size() - 2)));
  return true;
}

// A name shorter than the word gives a shorter piece and so compares unequal, without a length
// check.
bool Begins(std::string_view name, std::string_view word) { return name.substr(0, word.size()) == word; }

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// The index q counts from 0 and is not checked, while atom and layer count from 1. Atom 7 of layer
// 2 with q = 0 gives "pos_x0702"; atom 100 of layer 3 gives "pos_x10003".
std::string Atom_Quantity_Name(int32_t q, int32_t a, int32_t l) {
  return std::string(Atom_Prefix[static_cast<size_t>(q)]) + (a < 100 ? Two_Digits(a) : std::to_string(a)) +
         Two_Digits(l);
}

// The name carries i before j, whereas the transition tables are indexed (j, i); reader and writer
// of the names both have to make that swap.
std::string Trans_Quantity_Name(int32_t q, int32_t i, int32_t j) {
  return std::string(Trans_Prefix[static_cast<size_t>(q)]) + Two_Digits(i) + Two_Digits(j);
}

// Rebuilds all lists from scratch, so earlier entries do not survive a second call. Each number p
// with no quantity of its own gets no name and leaves 0 in par_value.
void NAME_REFINED_PARAMETERS(Stacking_Model_Type& m, int32_t n_refined) {
  m.n_named = 0;
  m.refined_name.assign(Max_Named, std::string());
  m.refined_value.assign(Max_Named, 0.0f);
  m.refined_code.assign(Max_Named, 0);
  m.refined_mult.assign(Max_Named, 0.0f);
  m.par_value.assign(static_cast<size_t>(std::max(n_refined, 0)), 0.0f);
  // Running over the code numbers outermost sorts the list by p and puts quantities that share a
  // number next to each other: global ones first, then atoms, then transitions.
  for (int32_t p = 1; p <= n_refined; ++p) {
    for (int32_t e = 1; e <= m.n_global; ++e) {
      if (m.glb_num(e) != p) continue;
      std::string name;
      // Global entries lie in three consecutive blocks: the named ones, n_cheb Chebyshev
      // coefficients and the background scales. With n_cheb = 6, the entry 8 places after the
      // named ones becomes "Bkg_Scale_02".
      if (e <= N_Named_Globals) name = Global_Names[static_cast<size_t>(e - 1)];
      else if (e <= N_Named_Globals + m.n_cheb) name = "ChebCoeff_" + Two_Digits(e - N_Named_Globals);
      else name = "Bkg_Scale_" + Two_Digits(e - N_Named_Globals - m.n_cheb);
      Append(m, name, m.glb_value(e), p, m.glb_code(e));
    }
    for (int32_t l = 1; l <= m.n_distinct_layers; ++l)
      for (int32_t a = 1; a <= m.atoms_in_layer(l); ++a)
        for (int32_t q = 0; q < Atom_Quantities; ++q)
          if (m.atom_num(a, l)[static_cast<size_t>(q)] == p)
            Append(m, Atom_Quantity_Name(q, a, l), m.atom_value(a, l)[static_cast<size_t>(q)], p,
                   m.atom_code(a, l)[static_cast<size_t>(q)]);
    for (int32_t i = 1; i <= m.n_layers; ++i)
      for (int32_t j = 1; j <= m.n_layers; ++j)
        for (int32_t q = 0; q < Trans_Quantities; ++q)
          if (m.trans_num(j, i)[static_cast<size_t>(q)] == p)
            Append(m, Trans_Quantity_Name(q, i, j), m.trans_value(j, i)[static_cast<size_t>(q)], p,
                   m.trans_code(j, i)[static_cast<size_t>(q)]);
  }
}

// Entry j of `values` belongs to name j of the list, so NAME_REFINED_PARAMETERS must have built it
// first. The shorter of the two lists ends the loop. A value goes to the model's working field, to
// the model's table of values and, where the engine has a counterpart, to the engine; all copies
// must be set together to stay in step. A name that matches no branch changes nothing.
void APPLY_PARAMETERS(Stacking_Model_Type& m, Layer_Engine_State& e, const std::vector<float>& values) {
  const double two_pi = e.TWO_PI;
  for (int32_t j = 1; j <= m.n_named && j <= static_cast<int32_t>(values.size()); ++j) {
    const float v = values[static_cast<size_t>(j - 1)];
    const std::string n = Trimmed(m.refined_name[static_cast<size_t>(j - 1)]);
    // Updates the table copy of a global quantity with the current value; the branches below add
    // the working fields.
    auto global = [&](Global_Entry g) { m.glb_value(g) = v; };
    int32_t a = 0, b = 0;
    if (n == "Scale_Factor") {
      m.Scale_Factor = v, e.front.scale_factor = v, global(G_SCALE);
    } else if (n == "U") {
      m.u = v, e.U = v, global(G_U);
    } else if (n == "V") {
      m.v = v, e.V = v, global(G_V);
    } else if (n == "W") {
      m.w = v, e.W = v, global(G_W);
    } else if (n == "x") {
      m.x = v, e.x = v, global(G_X);
    } else if (n == "Dg") {
      m.Dg = v, e.Dg = v, global(G_DG);
    } else if (n == "Dl") {
      m.Dl = v, e.Dl = v, global(G_DL);
    } else if (n == "cell_a") {
      m.cell_a = v, e.cell_a = v, global(G_CELL_A);
    } else if (n == "cell_b") {
      m.cell_b = v, e.cell_b = v, global(G_CELL_B);
    } else if (n == "cell_c") {
      m.cell_c = v, e.cell_c = v, global(G_CELL_C);
    } else if (n == "num_layers") {
      m.num_layers = v, e.l_cnt = v, global(G_NUM_LAYERS);
    } else if (n == "diameter_a") {
      m.diameter_a = v, e.width_a = v, global(G_DIAMETER_A);
    } else if (n == "diameter_b") {
      m.diameter_b = v, e.width_b = v, global(G_DIAMETER_B);
    } else if (n == "zero_shift") {
      m.zero = v, global(G_ZERO);
    } else if (n == "sycos") {
      m.sycos = v, global(G_SYCOS);
    } else if (n == "sysin") {
      m.sysin = v, global(G_SYSIN);
    } else if (Begins(n, "cell_gamma")) {
      // The value comes in degrees: 120 is stored as about 2.0944 radians in the model and the
      // engine, while the table of values keeps the 120.
      m.cell_gamma = static_cast<float>(v * e.PI / 180.0);
      e.cell_gamma = v * e.PI / 180.0;
      global(G_CELL_GAMMA);
    } else if (Begins(n, "ChebCoeff_") || Begins(n, "Bkg_Scale_")) {
      int32_t k = 0;
      // Both prefixes are 10 characters long, so the number starts at index 10: "ChebCoeff_03"
      // gives k = 3. If the number cannot be read, this entry is skipped and the loop goes on.
      if (orvl::Fortran_Read(n.substr(std::min<size_t>(10, n.size())), "(i2)", k) != orvl::Iostat_OK) continue;
      if (Begins(n, "ChebCoeff_")) {
        m.cheb_coeff(k) = v;
        m.glb_value(N_Named_Globals + k) = v;
      } else {
        m.bgr_patt_scale(k) = v;
        m.glb_value(N_Named_Globals + m.n_cheb + k) = v;
      }
    } else if (Begins(n, "pos_") && n.size() > 5 && Two_Numbers(n, 5, a, b)) {
      // The letter at index 4 chooses the coordinate, x to z giving 0 to 2. A letter before x
      // wraps to a huge unsigned number, so the single test for c > 2 rejects it as well.
      const auto c = static_cast<size_t>(n[4] - 'x');
      if (c > 2) continue;
      m.atom_pos(a, b)[c] = v;
      m.atom_value(a, b)[c] = v;
      // The engine holds positions multiplied by two pi: 0.25 in the model is about 1.5708 there.
      e.atom_pos(a, b)[c] = v * two_pi;
    } else if (Begins(n, "Biso") && Two_Numbers(n, 4, a, b)) {
      m.atom_biso(a, b) = v, m.atom_value(a, b)[3] = v, e.atom_B(a, b) = v;
    } else if (Begins(n, "Occ") && Two_Numbers(n, 3, a, b)) {
      m.atom_occ(a, b) = v, m.atom_value(a, b)[4] = v, e.atom_occ(a, b) = v;
    } else if (Begins(n, "alpha") && Two_Numbers(n, 5, a, b)) {
      // The first number of the name is i and the second j, so the tables are addressed as (b, a):
      // "alpha0102" sets element (2, 1).
      m.trans_alpha(b, a) = v, m.trans_value(b, a)[0] = v, e.alpha(b, a) = v;
    } else if (n.size() > 2 && n[0] == 't' && n[1] >= 'x' && n[1] <= 'z' && Two_Numbers(n, 2, a, b)) {
      const auto c = static_cast<size_t>(n[1] - 'x');
      // The three components follow alpha in the table of values, hence 1 + c: "ty" has c = 1 and
      // goes to position 2.
      m.trans_vec(b, a)[c] = v, m.trans_value(b, a)[1 + c] = v, e.stack_vector(b, a)[c] = v;
    } else if (Begins(n, "FW_") && Two_Numbers(n, 5, a, b)) {
      const std::string which = n.substr(3, 2);
      // Ties the two digits of an FW_ name to its model table, its engine table and its position
      // in the table of values. Pointers to members let one loop serve all six.
      struct Fw {
        const char* word;
        Table2<float> Stacking_Model_Type::*model;
        Table2<double> Layer_Engine_State::*engine;
        size_t q;
      };
      // The name with "31" belongs to the fields written 13 in both the model and the engine. The
      // last column must follow the order of Trans_Prefix.
      static const std::array<Fw, 6> fws = {{{"11", &Stacking_Model_Type::trans_fw11, &Layer_Engine_State::C11, 4},
                                              {"22", &Stacking_Model_Type::trans_fw22, &Layer_Engine_State::C22, 5},
                                              {"33", &Stacking_Model_Type::trans_fw33, &Layer_Engine_State::C33, 6},
                                              {"12", &Stacking_Model_Type::trans_fw12, &Layer_Engine_State::C12, 7},
                                              {"31", &Stacking_Model_Type::trans_fw13, &Layer_Engine_State::C13, 8},
                                              {"23", &Stacking_Model_Type::trans_fw23, &Layer_Engine_State::C23, 9}}};
      for (const Fw& f : fws)
        if (which == f.word) {
          (m.*f.model)(b, a) = v;
          (e.*f.engine)(b, a) = v;
          m.trans_value(b, a)[f.q] = v;
        }
    }
  }
}

}  // namespace stravel
