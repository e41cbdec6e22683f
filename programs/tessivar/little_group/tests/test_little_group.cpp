// Tests of the little-group engine: the complex reduction, the closure by cosets, and the
// irreps of little groups for a table of groups and propagation vectors, checked by their
// own algebra (sum of squared dimensions, orthogonality of characters, products of matrices
// against the product of the operators with the lattice translation they differ by).
#include "programs/tessivar/little_group/little_group.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace tessivar {
namespace {

using cf = std::complex<float>;

// "x+1/2,-y,z" as a Seitz matrix (translation in 24ths).
Seitz_Matrix Parse_Op(const std::string& text) {
  std::array<std::array<int32_t, 3>, 3> rot{};
  std::array<int32_t, 3> t24{};
  int row = 0;
  std::size_t i = 0;
  while (i <= text.size() && row < 3) {
    int sign = 1;
    double value = 0.0;
    bool have_number = false;
    for (; i < text.size() && text[i] != ','; ++i) {
      const char ch = text[i];
      if (ch == '+') sign = 1;
      else if (ch == '-') sign = -1;
      else if (ch == 'x' || ch == 'y' || ch == 'z') {
        rot[row][ch - 'x'] += sign;
        sign = 1;
      } else if (std::isdigit(static_cast<unsigned char>(ch))) {
        std::size_t used = 0;
        const double num = std::stod(text.substr(i), &used);
        i += used;
        double den = 1.0;
        if (i < text.size() && text[i] == '/') {
          ++i;
          den = std::stod(text.substr(i), &used);
          i += used;
        }
        value += sign * num / den;
        have_number = true;
        sign = 1;
        --i;
      }
    }
    t24[row] = have_number ? static_cast<int32_t>(std::lround(value * 24.0)) : 0;
    ++row;
    ++i;
  }
  return Seitz_From(rot, t24);
}

struct Chain_Type {
  Operator_List Gk = Make_Operator_List("Gk", 1, 50);
  Numbered_Table<int32_t, 1> L{"Gen_Start", {0}, {8}};
  int32_t Ngen = 0, N = 1;
};

Chain_Type Build_Chain(const std::vector<std::string>& gens) {
  Chain_Type c;
  c.Gk(1) = Seitz_Identity();
  c.L(0) = 1;
  int32_t count = 2;
  for (const auto& g : gens) {
    const int32_t start = count;
    Add_Generator_Cosets(c.Gk, Parse_Op(g), count, start);
    EXPECT_GT(count, start) << g << " adds nothing";
    c.L(++c.Ngen) = start;
  }
  c.N = count - 1;
  return c;
}

cf Entry(const Little_Group_Work_Type& w, int a, int b, int l, int e, int s) {
  return std::polar(w.Irrep_Mod(a, b, l, e, s), w.Irrep_Phase(a, b, l, e, s) * float(M_PI) / 12.0f);
}
cf Character(const Little_Group_Work_Type& w, int l, int e, int s) {
  return std::polar(w.Char_Mod(l, e, s), w.Char_Phase(l, e, s) * float(M_PI) / 12.0f);
}

struct Irreps_Case {
  std::string name;
  std::vector<std::string> gens;
  std::array<float, 3> k;
  int32_t order;
  std::vector<int32_t> dims;  // expected dimensions in increasing order (empty: not checked)
};

class Little_Group_Cases : public ::testing::TestWithParam<Irreps_Case> {};

TEST_P(Little_Group_Cases, IrrepsSatisfyTheirAlgebra) {
  const Irreps_Case& tc = GetParam();
  Chain_Type c = Build_Chain(tc.gens);
  ASSERT_EQ(c.N, tc.order);
  Little_Group_Work_Type w;
  int32_t reached = 0, set = 0;
  Little_Group_Irreps(w, tc.k, c.L, std::max(c.Ngen, 1), c.N, c.Ngen, c.Gk, reached, set);
  ASSERT_EQ(reached, c.N);
  const int32_t n = w.Num_Irreps(set);
  std::vector<int32_t> dims;
  int32_t sum_sq = 0;
  for (int l = 1; l <= n; ++l) {
    dims.push_back(w.Irrep_Dim(l, set));
    sum_sq += dims.back() * dims.back();
  }
  EXPECT_EQ(sum_sq, c.N);
  if (!tc.dims.empty()) {
    std::vector<int32_t> sorted = dims;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, tc.dims);
  }
  const float tol = 2e-3f;
  // Characters are traces, and are orthogonal.
  for (int l = 1; l <= n; ++l)
    for (int e = 1; e <= c.N; ++e) {
      cf tr = 0.0f;
      for (int a = 1; a <= dims[l - 1]; ++a) tr += Entry(w, a, a, l, e, set);
      EXPECT_LT(std::abs(tr - Character(w, l, e, set)), tol) << "irrep " << l << " element " << e;
    }
  for (int l = 1; l <= n; ++l)
    for (int m = 1; m <= n; ++m) {
      cf sum = 0.0f;
      for (int e = 1; e <= c.N; ++e) sum += Character(w, l, e, set) * std::conj(Character(w, m, e, set));
      EXPECT_LT(std::abs(sum - cf(l == m ? float(c.N) : 0.0f)), 1e-2f) << l << " " << m;
    }
  // D(a) D(b) = D(c) exp(2 pi i k.(t_ab - t_c)), c the element with the rotation of ab.
  Operator_List prod = Make_Operator_List("product", 1, 1);
  for (int a = 1; a <= c.N; ++a)
    for (int b = 1; b <= c.N; ++b) {
      Op4_Product(c.Gk, a, c.Gk, b, prod, 1);
      int ce = 0;
      for (int e = 1; e <= c.N; ++e)
        if (Op_Block_Equal(3, prod, 1, c.Gk, e)) ce = e;
      ASSERT_GT(ce, 0);
      double x = 0.0;
      for (int j = 1; j <= 3; ++j) x += double(prod(1).Trans(j) - c.Gk(ce).Trans(j)) * tc.k[j - 1];
      const cf phase = std::polar(1.0f, float(x * M_PI / 12.0));
      for (int l = 1; l <= n; ++l) {
        const int d = dims[l - 1];
        for (int i = 1; i <= d; ++i)
          for (int j = 1; j <= d; ++j) {
            cf ab = 0.0f;
            for (int q = 1; q <= d; ++q) ab += Entry(w, i, q, l, a, set) * Entry(w, q, j, l, b, set);
            ASSERT_LT(std::abs(ab - Entry(w, i, j, l, ce, set) * phase), tol)
                << tc.name << " irrep " << l << " elements " << a << " x " << b;
          }
      }
    }
}

const std::vector<std::string> Pnma_Gens = {"-x+1/2,-y,z+1/2", "-x,y+1/2,-z", "-x,-y,-z"};
const std::vector<std::string> Pm3m_Gens = {"-x,-y,z", "-x,y,-z", "z,x,y", "y,x,-z", "-x,-y,-z"};
const std::vector<std::string> P6mmm_Gens = {"-x,-y,z", "-y,x-y,z", "y,x,-z", "-x,-y,-z"};
const std::vector<std::string> P42mnm_Gens = {"-x,-y,z", "-y+1/2,x+1/2,z+1/2", "y,x,-z", "-x,-y,-z"};
const std::vector<std::string> P63mmc_Gens = {"-x,-y,z+1/2", "-y,x-y,z", "y,x,-z", "-x,-y,-z"};
const std::vector<std::string> Fd3m_Gens = {"-x+3/4,-y+1/4,z+1/2", "-x+1/4,y+1/2,-z+3/4", "z,x,y",
                                            "y+3/4,x+1/4,-z+1/2", "-x,-y,-z"};

INSTANTIATE_TEST_SUITE_P(
    Groups, Little_Group_Cases,
    ::testing::Values(
        Irreps_Case{"P1_general", {}, {0.1f, 0.2f, 0.3f}, 1, {1}},
        Irreps_Case{"Pm1_Gamma", {"-x,-y,-z"}, {0, 0, 0}, 2, {1, 1}},
        Irreps_Case{"P21_Z", {"-x,-y,z+1/2"}, {0, 0, 0.5f}, 2, {1, 1}},
        Irreps_Case{"Pnma_Gamma", Pnma_Gens, {0, 0, 0}, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
        Irreps_Case{"Pnma_X", Pnma_Gens, {0.5f, 0, 0}, 8, {2, 2}},
        Irreps_Case{"Pnma_S", Pnma_Gens, {0.5f, 0.5f, 0}, 8, {2, 2}},
        Irreps_Case{"Pnma_R", Pnma_Gens, {0.5f, 0.5f, 0.5f}, 8, {2, 2}},
        Irreps_Case{"Pnma_Sigma", {"x+1/2,-y+1/2,-z+1/2", "x,-y+1/2,z"}, {0.3f, 0, 0}, 4, {1, 1, 1, 1}},
        Irreps_Case{"Pnma_Delta", {"-x,y+1/2,-z", "-x+1/2,y+1/2,z+1/2"}, {0, 0.37f, 0}, 4, {1, 1, 1, 1}},
        Irreps_Case{"Pm3m_Gamma", Pm3m_Gens, {0, 0, 0}, 48, {1, 1, 1, 1, 2, 2, 3, 3, 3, 3}},
        Irreps_Case{"Pm3m_R", Pm3m_Gens, {0.5f, 0.5f, 0.5f}, 48, {1, 1, 1, 1, 2, 2, 3, 3, 3, 3}},
        Irreps_Case{"P6mmm_Gamma", P6mmm_Gens, {0, 0, 0}, 24, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
        Irreps_Case{"P42mnm_Gamma", P42mnm_Gens, {0, 0, 0}, 16, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2}},
        Irreps_Case{"P42mnm_Z", P42mnm_Gens, {0, 0, 0.5f}, 16, {}},
        Irreps_Case{"P63mmc_Gamma", P63mmc_Gens, {0, 0, 0}, 24, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
        Irreps_Case{"P63mmc_A", P63mmc_Gens, {0, 0, 0.5f}, 24, {}},
        Irreps_Case{"P63cm_Delta", {"-x,-y,z+1/2", "-y,x-y,z", "-y,-x,z+1/2"}, {0, 0, 0.3f}, 12, {1, 1, 1, 1, 2, 2}},
        Irreps_Case{"Fd3m_Gamma", Fd3m_Gens, {0, 0, 0}, 48, {1, 1, 1, 1, 2, 2, 3, 3, 3, 3}}),
    [](const auto& info) { return info.param.name; });

TEST(LittleGroupIrreps, OneScrewAxisGivesTheSquareRootsOfItsSquare) {
  // g = 2_1 along z at k = (0,0,1/2): g^2 = t(0,0,1), phase 12/24, so D(g) = +-exp(2 pi i 12/48).
  Chain_Type c = Build_Chain({"-x,-y,z+1/2"});
  Little_Group_Work_Type w;
  int32_t reached = 0, set = 0;
  Little_Group_Irreps(w, {0, 0, 0.5f}, c.L, 1, c.N, 1, c.Gk, reached, set);
  EXPECT_EQ(set, 2);
  ASSERT_EQ(w.Num_Irreps(set), 2);
  EXPECT_LT(std::abs(Entry(w, 1, 1, 1, 2, set) - cf(0, 1)), 1e-5f);
  EXPECT_LT(std::abs(Entry(w, 1, 1, 2, 2, set) - cf(0, -1)), 1e-5f);
}

TEST(LittleGroupIrreps, TrivialGroupAndFinalSet) {
  Chain_Type c = Build_Chain({});
  Little_Group_Work_Type w;
  int32_t reached = 0, set = 0;
  Little_Group_Irreps(w, {0.1f, 0.2f, 0.3f}, c.L, 1, 1, 0, c.Gk, reached, set);
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(set, 1);
  EXPECT_EQ(w.Num_Irreps(1), 1);
  // Two generators end in set 1, three in set 2.
  for (int ngen : {2, 3}) {
    Chain_Type c2 = Build_Chain(std::vector<std::string>(Pnma_Gens.begin(), Pnma_Gens.begin() + ngen));
    Little_Group_Work_Type w2;
    Little_Group_Irreps(w2, {0, 0, 0}, c2.L, ngen, c2.N, ngen, c2.Gk, reached, set);
    EXPECT_EQ(set, ngen == 2 ? 1 : 2);
  }
}

TEST(LittleGroupIrreps, InducedIrrepHasOneBlockPerBlockRow) {
  Chain_Type c = Build_Chain(Pnma_Gens);
  Little_Group_Work_Type w;
  int32_t reached = 0, set = 0;
  Little_Group_Irreps(w, {0.5f, 0, 0}, c.L, 3, c.N, 3, c.Gk, reached, set);
  // At X the first irrep of order 4 is induced at step 2 (set 1 after two steps): elements
  // outside the subgroup of order 2 have character 0.
  for (int l = 1; l <= w.Num_Irreps(set); ++l)
    for (int e = 1; e <= c.N; ++e) {
      int blocks = 0;
      for (int a = 1; a <= 2; ++a) blocks += w.Irrep_Mod(a, a, l, e, set) > 1e-4f ? 1 : 0;
      EXPECT_TRUE(blocks == 0 || blocks == 2) << l << " " << e;
    }
}

TEST(LittleGroupIrreps, RefusesAChainThatIsNotAGroup) {
  Chain_Type c = Build_Chain(Pnma_Gens);
  // Damage the list: the conjugate of an element of H is no longer found.
  c.Gk(2) = Parse_Op("y,x,z");
  Little_Group_Work_Type w;
  int32_t reached = 0, set = 0;
  EXPECT_THROW(Little_Group_Irreps(w, {0, 0, 0}, c.L, 3, c.N, 3, c.Gk, reached, set), Tessivar_Error);
  // A step of index 4 is refused.
  Chain_Type c4 = Build_Chain({"-y,x,z"});
  EXPECT_EQ(c4.N, 4);
  EXPECT_THROW(Little_Group_Irreps(w, {0, 0, 0}, c4.L, 1, c4.N, 1, c4.Gk, reached, set), Tessivar_Error);
}

TEST(SeitzOperators, CosetsComeInTheOrderOfTheSubgroup) {
  Chain_Type c = Build_Chain({"-x+1/2,-y,z+1/2", "-x,y+1/2,-z"});
  ASSERT_EQ(c.N, 4);
  Operator_List p = Make_Operator_List("p", 1, 1);
  for (int w = 1; w <= 2; ++w) {
    Op4_Product(c.Gk, 3, c.Gk, w, p, 1);
    EXPECT_EQ(p(1).M, c.Gk(2 + w).M);
  }
  // A generator whose rotation is present leaves the count alone.
  int32_t count = 5;
  Add_Generator_Cosets(c.Gk, Parse_Op("-x+1/2,-y+1/2,z"), count, 5);
  EXPECT_EQ(count, 5);
  // The full cubic group closes at 48 elements without disturbing the identity.
  Chain_Type full = Build_Chain(Pm3m_Gens);
  EXPECT_EQ(full.N, 48);
  EXPECT_EQ(full.Gk(1).M, Seitz_Identity().M);
}

TEST(SeitzOperators, PhaseOfTranslations) {
  Operator_List a = Make_Operator_List("a", 1, 2);
  a(1) = Parse_Op("x+1,y,z");
  a(2) = Seitz_Identity();
  EXPECT_FLOAT_EQ(Phase_K_Dot_T({0.5f, 0, 0}, a, 1, a, 2), 12.0f);
  EXPECT_FLOAT_EQ(Phase_K_Dot_T({0.5f, 0, 0}, a, 2, a, 1), 12.0f);
  EXPECT_FLOAT_EQ(Phase_K_Dot_T({1.0f, 0, 0}, a, 1, a, 2), 0.0f);
  EXPECT_NEAR(Phase_K_Dot_T({0.999999f, 0, 0}, a, 1, a, 2), 0.0f, 1e-6f);
}

TEST(PolarForm, PhaseOfEveryQuadrantAndOfSmallModuli) {
  struct Case { float r, phase; };
  for (Case c : {Case{1.0f, 0.0f}, Case{1.0f, 6.0f}, Case{2.0f, 12.0f}, Case{1.0f, 18.0f},
                 Case{1e-3f, 18.0f}, Case{1e-4f, 15.0f}, Case{3e-5f, 21.0f}}) {
    const cf z = std::polar(c.r, c.phase * float(M_PI) / 12.0f);
    float r = 0, ph = 0;
    Polar_Form_24(z, r, ph);
    EXPECT_NEAR(r, c.r, 1e-5f * c.r);
    EXPECT_NEAR(ph, c.phase, 1e-3f) << c.r;
  }
  float r = 1, ph = 1;
  Polar_Form_24(cf(0, 0), r, ph);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(ph, 0.0f);
}

TEST(ComplexEchelon, PivotsScalesAndNullVector) {
  Little_Group_Work_Type w;
  auto& A = w.Elim_Matrix;
  // Rows: a row of zeros, two equal scaled candidates, and a small entry alone in its row.
  A(1, 1) = 0.0f; A(1, 2) = 0.0f; A(1, 3) = 0.0f;
  A(2, 1) = 2.0f; A(2, 2) = 2.0f; A(2, 3) = 0.0f;
  A(3, 1) = 1.0f; A(3, 2) = cf(0, 1); A(3, 3) = 0.0f;
  A(4, 1) = 0.0f; A(4, 2) = 0.0f; A(4, 3) = 1e-5f;
  int32_t rank = 0;
  Complex_Row_Echelon(w, 4, 3, rank);
  EXPECT_EQ(rank, 3);
  EXPECT_EQ(w.Row_Scale(4 - 0), 1.0);  // the zero row was moved to the bottom with its scale 1
  EXPECT_EQ(w.Pivot_Col(1), 1);
  EXPECT_EQ(A(1, 1), cf(1, 0));
  EXPECT_EQ(A(1, 2), cf(0, 0));  // cleared by back substitution of column 2

  // A column whose best scaled modulus is 9e-7 gets no pivot; with N = D = 1 the null
  // vector is (-1).
  Little_Group_Work_Type v;
  v.Elim_Matrix(1, 1) = 0.0f;
  Complex_Row_Echelon(v, 1, 1, rank);
  EXPECT_EQ(rank, 0);
  Complex_Null_Space(v, 1, rank, 1);
  EXPECT_EQ(v.Elim_Matrix(1, 1), cf(-1, 0));
  Little_Group_Work_Type u;
  u.Elim_Matrix(1, 1) = 9e-7f;
  u.Elim_Matrix(1, 2) = 1.0f;
  u.Elim_Matrix(2, 1) = 0.0f;
  u.Elim_Matrix(2, 2) = 1.0f;
  Complex_Row_Echelon(u, 2, 2, rank);
  EXPECT_EQ(rank, 1);
  EXPECT_EQ(u.Pivot_Col(1), 2);
}

TEST(ComplexEchelon, NullVectorOfARank3System) {
  // x1 + x2 = 0, x2 - i x3 = 0, x3 + x4 = 0: null vector proportional to (-i, i, 1, -1)
  // up to the sign convention (-1 at the free column 4).
  Little_Group_Work_Type w;
  auto& A = w.Elim_Matrix;
  A(1, 1) = 1.0f; A(1, 2) = 1.0f;
  A(2, 2) = 1.0f; A(2, 3) = cf(0, -1);
  A(3, 3) = 1.0f; A(3, 4) = 1.0f;
  int32_t rank = 0;
  Complex_Row_Echelon(w, 3, 4, rank);
  ASSERT_EQ(rank, 3);
  Complex_Null_Space(w, 4, rank, 2);
  cf x[4] = {w.Null_Basis(1, 1), w.Null_Basis(2, 1), w.Null_Basis(3, 1), w.Null_Basis(4, 1)};
  EXPECT_EQ(x[3], cf(-1, 0));
  EXPECT_LT(std::abs(x[0] + x[1]), 1e-6f);
  EXPECT_LT(std::abs(x[1] - cf(0, 1) * x[2]), 1e-6f);
  EXPECT_LT(std::abs(x[2] + x[3]), 1e-6f);
  // Normalised over its first two components (the first row of U).
  const float nu = std::sqrt(std::norm(x[0]) + std::norm(x[1]));
  EXPECT_LT(std::abs(A(2, 2) - x[3] / nu), 1e-6f);
  // Full rank: no null vector.
  Little_Group_Work_Type f;
  f.Elim_Matrix(1, 1) = 1.0f;
  Complex_Row_Echelon(f, 1, 1, rank);
  EXPECT_THROW(Complex_Null_Space(f, 1, rank, 1), Tessivar_Error);
}

TEST(NumberedTable, SubscriptsOutsideTheirRangeNameTheTable) {
  Little_Group_Work_Type w;
  try {
    w.Irrep_Dim(13, 1) = 1;
    FAIL();
  } catch (const Tessivar_Error& e) {
    EXPECT_NE(std::string(e.what()).find("Irrep_Dim"), std::string::npos);
  }
  int32_t rank = 0;
  EXPECT_THROW(Complex_Row_Echelon(w, 46, 9, rank), Tessivar_Error);
}

}  // namespace
}  // namespace tessivar
