// Tests of the exact groups of any dimension: operators and their records, symbols read
// and written (with the refusals of malformed symbols), generator lists, closure,
// reduction and the group constructors.
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

// ---------------------------------------------------------------------------
// Records and elementary operations
// ---------------------------------------------------------------------------
TEST_F(Rational_Groups, AllocationGivesTheIdentityAndSetsTheWorkMatrix) {
  SYMM_OPER_TYPE op;
  // The record is given a time inversion of -1 first, so the later check for 1 shows that
  // allocation overwrites old contents and does not just rely on default values.
  op.Time_Inv = -1;
  Allocate_Symm_Oper(4, op);
  Expect_Rows(op.Matrix, {{Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)},
                          {Q(0), Q(0), Q(0), Q(1)}});
  EXPECT_EQ(op.Time_Inv, 1);
  EXPECT_EQ(op.Rot_Det, 1);
  EXPECT_EQ(Identity_Matrix.Rows, 4);
  GROUP_TYPE g;
  Allocate_Group(5, 3, g);
  EXPECT_EQ(g.Multip, 3);
  EXPECT_EQ(g.Op_Dim, 5);
  ASSERT_EQ(g.Op.size(), 3u);
  EXPECT_EQ(g.Op[2].Matrix.Rows, 5);
  EXPECT_EQ(g.Op_Symb.size(), 3u);
  // A negative count gives an empty list. The group still holds the three operators of the
  // previous call, so this also shows that reallocation drops them.
  Allocate_Group(4, -2, g);
  EXPECT_TRUE(g.Op.empty());
}

TEST_F(Rational_Groups, EqualityComparesTimeInversionAndMatrixOnly) {
  SYMM_OPER_TYPE a = Op("-x,y,z+1/2,1");
  SYMM_OPER_TYPE b = a;
  // The determinant is a derived field. Making it disagree with the matrix on purpose shows that
  // equality does not look at it.
  b.Rot_Det = -b.Rot_Det;
  EXPECT_TRUE(Equal_Symm_Oper(a, b));
  b.Time_Inv = -1;
  EXPECT_FALSE(Equal_Symm_Oper(a, b));
  // 2/4 and 1/2 are one value.
  SYMM_OPER_TYPE c = a;
  // Indices count from zero, so element (2,3) is the translation of the third component, the 1/2
  // of "z+1/2".
  c.Matrix(2, 3) = Q(2, 4);
  EXPECT_TRUE(Equal_Symm_Oper(a, c));
  // Operands of different size, here 4x4 against 5x5, compare as unequal; four components need a
  // matrix of dimension 5 because of the translation column.
  EXPECT_FALSE(Equal_Symm_Oper(a, Op("-x1,x2,x3+1/2,x4")));
}

TEST_F(Rational_Groups, ProductsKeepTranslationsInTheUnitInterval) {
  const SYMM_OPER_TYPE t = Op("x+1/2,y,z");
  SYMM_OPER_TYPE id;
  Allocate_Symm_Oper(4, id);
  // Applied twice, x+1/2 gives x+1, and the whole cell translation is reduced to 0, which leaves
  // the identity. Without that reduction a centring translation would generate endless new
  // operators in a closure.
  EXPECT_TRUE(Equal_Symm_Oper(Multiply_Symm_Oper(t, t), id));
  // -x+1/3 after x+2/3: the translation -1/3 becomes 2/3.
  const SYMM_OPER_TYPE p = Multiply_Symm_Oper(Op("-x+1/3,y,z"), Op("x+2/3,y,z"));
  // The result also fixes the order of the factors: the right operand acts first. The other order
  // would give (-x+1/3)+2/3 = -x+1, whose translation reduces to 0.
  EXPECT_TRUE(orvl::Rational_Equal(p.Matrix(0, 3), Q(2, 3)));
  // Large denominators stay exact.
  const SYMM_OPER_TYPE big = Multiply_Symm_Oper(Op("x+1/1009,y,z"), Op("x+1/1013,y,z"));
  // 1/1009 + 1/1013 = (1013 + 1009)/(1009*1013) = 2022/1022117, a fraction that a rounding to
  // small denominators would lose.
  EXPECT_TRUE(orvl::Rational_Equal(big.Matrix(0, 3), Q(2022, 1009 * 1013)));
  const SYMM_OPER_TYPE m = Multiply_Symm_Oper(Op("-x,-y,-z,-1"), Op("-x,y,z,-1"));
  // Both factors have time inversion -1 and determinant -1, so both signs multiply to +1; the
  // product is x,-y,-z.
  EXPECT_EQ(m.Time_Inv, 1);
  EXPECT_EQ(m.Rot_Det, 1);
}

TEST_F(Rational_Groups, SortingIsStableAndDescending) {
  std::vector<SYMM_OPER_TYPE> ops = {Op("x,y,z,1"), Op("-x,y,z,-1"), Op("x,-y,z,1"), Op("x,y,-z,-1")};
  const std::vector<SYMM_OPER_TYPE> original = ops;
  Sort_Oper(4, ops, "tim");
  // The time inversions are 1, -1, 1, -1, so the positions come out as 0, 2, 1, 3: the +1
  // operators first, and each pair in its former order.
  EXPECT_TRUE(Equal_Symm_Oper(ops[0], original[0]));
  EXPECT_TRUE(Equal_Symm_Oper(ops[1], original[2]));
  EXPECT_TRUE(Equal_Symm_Oper(ops[2], original[1]));
  EXPECT_TRUE(Equal_Symm_Oper(ops[3], original[3]));
  // Any other key sorts by the determinant sign.
  ops = {Op("x,y,z"), Op("-x,y,z"), Op("-x,-y,z"), Op("x,y,-z")};
  // The determinants are +1, -1, +1, -1, which gives the same expected order 0, 2, 1, 3. The copy
  // is needed because the sort works in place.
  const std::vector<SYMM_OPER_TYPE> by_det = ops;
  Sort_Oper(4, ops, "det");
  EXPECT_TRUE(Equal_Symm_Oper(ops[0], by_det[0]));
  EXPECT_TRUE(Equal_Symm_Oper(ops[1], by_det[2]));
  EXPECT_TRUE(Equal_Symm_Oper(ops[2], by_det[1]));
  EXPECT_TRUE(Equal_Symm_Oper(ops[3], by_det[3]));
}

// Stands for any record that extends SPG_TYPE. The extra field has a value other than zero so that
// a reset reaching it would show.
struct Superspace_Like : SPG_TYPE {
  int Own_Field = 7;
};

TEST_F(Rational_Groups, InitGroupResetsByTheExactRecordType) {
  SPG_TYPE fresh;
  EXPECT_EQ(fresh.Centred, 0);
  // A record that was only constructed holds null characters here, while Init_Group writes blanks,
  // so the two states differ when compared as strings.
  EXPECT_EQ(fresh.Lattice_Symbol, std::string(3, '\0'));
  EXPECT_TRUE(fresh.Space_Group_Symbol.empty());

  // A centred group with an inversion at the origin leaves values other than the initial ones in
  // the record, for instance Centred 2 and Num_Lat 1, so the checks below see a real reset.
  SPG_TYPE g = Build("x+1/2,y+1/2,z;-x,-y,-z");
  Init_Group(g);
  EXPECT_EQ(g.Multip, 0);
  EXPECT_EQ(g.Op_Dim, 0);
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.Anti_Centred, 1);
  EXPECT_EQ(g.Num_Lat, 0);
  EXPECT_EQ(g.NumOps, 0);
  EXPECT_EQ(g.Lattice_Symbol, "   ");
  EXPECT_EQ(g.Point_Group, std::string(31, ' '));
  EXPECT_EQ(g.Generators_List, std::string(53, ' '));
  EXPECT_FALSE(g.Centre_coord.empty());  // positions are left as they were

  Superspace_Like s;
  // This group has NumOps 1, whereas a full reset would give 0. The check below can therefore tell
  // the partial reset of a derived record from the full one.
  Group_Constructor_Str("x+1/2,y+1/2,z;-x,-y,-z", s);
  Init_Group(s);
  EXPECT_EQ(s.Multip, 0);
  EXPECT_EQ(s.NumOps, 1);  // only Multip and Op_Dim of an extension are reset
  EXPECT_EQ(s.Own_Field, 7);
}

TEST_F(Rational_Groups, InitSetsTheSharedToleranceAndTheOrderLimit) {
  // An error is raised on purpose so that its removal by the initialisation can be seen.
  Set_Rational_Groups_Error("something failed");
  Init_Rational_Groups();
  EXPECT_FALSE(Rational_Groups_Error());
  // The error text has a fixed length of 256 and is padded with blanks, so a cleared text is not
  // an empty string. The helper Message trims it for the other tests.
  EXPECT_EQ(Rational_Groups_Error_Text(), std::string(256, ' '));
  EXPECT_FLOAT_EQ(orvl::Get_Tolerance_sp(), 0.001f);
  // Both values are shared state that outlives this test; the fixture puts the order limit and the
  // tolerance back in TearDown.
  Init_Rational_Groups(100, 0.02f);
  EXPECT_EQ(Max_Group_Order, 100);
  EXPECT_FLOAT_EQ(orvl::Get_Tolerance_sp(), 0.02f);
  Init_Rational_Groups();
  EXPECT_EQ(Max_Group_Order, 100);  // kept when not given
}

TEST_F(Rational_Groups, TranslationsReduceExactly) {
  Rational_Matrix_Type m(4, 4);
  m(0, 3) = Q(7, 4);
  m(1, 3) = Q(-1, 4);
  m(2, 3) = Q(-2);
  // The corner element lies in the last column but belongs to no translation. Reducing it like the
  // others would turn 1 into 0 and spoil the matrix, so it has to stay 1.
  m(3, 3) = Q(1);
  Reduce_Translations(m);
  Rational_Matrix_Type unreduced(4, 4);
  unreduced(0, 3) = Q(0, 2);
  unreduced(1, 3) = Q(4, 2);
  // -2/4 is -1/2, and adding one cell gives 1/2. The values 0/2 and 4/2 above are whole numbers
  // and reduce to 0.
  unreduced(2, 3) = Q(-2, 4);
  Reduce_Translations(unreduced);
  EXPECT_TRUE(orvl::Rational_Equal(unreduced(0, 3), Q(0)));
  EXPECT_TRUE(orvl::Rational_Equal(unreduced(1, 3), Q(0)));
  EXPECT_TRUE(orvl::Rational_Equal(unreduced(2, 3), Q(1, 2)));
  // As written in a symbol.
  EXPECT_TRUE(orvl::Rational_Equal(Mat("x+0/2,y+2/2,z-2/4", 4)(0, 3), Q(0)));
  EXPECT_TRUE(orvl::Rational_Equal(Mat("x+0/2,y+2/2,z-2/4", 4)(1, 3), Q(0)));
  // 7/4 - 1 and -1/4 + 1 both give 3/4, and -2 gives 0: the result lies in the interval from 0 up
  // to but not including 1, also for negative input.
  EXPECT_TRUE(orvl::Rational_Equal(m(0, 3), Q(3, 4)));
  EXPECT_TRUE(orvl::Rational_Equal(m(1, 3), Q(3, 4)));
  EXPECT_TRUE(orvl::Rational_Equal(m(2, 3), Q(0)));
  EXPECT_TRUE(orvl::Rational_Equal(m(3, 3), Q(1)));
}

TEST_F(Rational_Groups, PredicatesOfTranslationsInversionsAndLatticeVectors) {
  EXPECT_TRUE(Is_Translation_Oper(Op("x+1/2,y+1/2,z")));
  // The same translation combined with time inversion does not count as a pure translation; the
  // reduction counts such operators apart, as anti-translations.
  EXPECT_FALSE(Is_Translation_Oper(Op("x+1/2,y+1/2,z,-1")));
  // The translation part plays no role here: an inversion whose centre lies away from the origin,
  // at x = 1/4, is still an inversion.
  EXPECT_TRUE(Is_Inversion_Oper(Op("-x+1/2,-y,-z")));
  EXPECT_FALSE(Is_Inversion_Oper(Op("-x,-y,z")));
  // Each column of this matrix is one centring vector, and the last argument of the predicate
  // tells how many columns are in use.
  Rational_Matrix_Type t(3, 1);
  t(0, 0) = Q(1, 2);
  t(1, 0) = Q(1, 2);
  const std::vector<RATIONAL> v = {Q(1, 2), Q(1, 2), Q(0)};
  EXPECT_TRUE(Is_Rational_Lattice_Vector(v, t, 1));
  // With a count of 0 the stored column is ignored, and 1/2,1/2,0 is no whole-number vector.
  // Whole-number vectors, as in the next check, need no centring at all.
  EXPECT_FALSE(Is_Rational_Lattice_Vector(v, t, 0));
  EXPECT_TRUE(Is_Rational_Lattice_Vector({Q(1), Q(-2), Q(0)}, t, 0));
}

// ---------------------------------------------------------------------------
// Symbols
// ---------------------------------------------------------------------------
TEST_F(Rational_Groups, SymbolsAreReadIntoExactMatrices) {
  // Starting from 0, which is no valid time inversion, shows that the reader stores 1 when the
  // symbol has no time item.
  std::int32_t time = 0;
  Expect_Rows(Mat("-x,y,z+1/2", 4, &time),
              {{Q(-1), Q(0), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(1, 2)}, {Q(0), Q(0), Q(0), Q(1)}});
  EXPECT_EQ(time, 1);
  Mat("-x,y,z+1/2,-1", 4, &time);
  EXPECT_EQ(time, -1);
  EXPECT_FALSE(Rational_Groups_Error());
  // Dimension 5 means four components, so the fifth item is read as the time inversion and the 1/2
  // of the fourth component lands in row 3, column 4.
  const Rational_Matrix_Type n = Mat("x1,x2,x3,x4+1/2,-1", 5, &time);
  EXPECT_FALSE(Rational_Groups_Error());
  EXPECT_TRUE(orvl::Rational_Equal(n(3, 4), Q(1, 2)));
  EXPECT_EQ(time, -1);
  EXPECT_TRUE(orvl::Rational_Equal(Mat("x,y,z-1/4", 4)(2, 3), Q(3, 4)));
  EXPECT_TRUE(orvl::Rational_Equal(Mat("x,y,z+1", 4)(2, 3), Q(0)));
  Expect_Rows(Mat("x+y,y,z", 4), {{Q(1), Q(1), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)},
                                  {Q(0), Q(0), Q(0), Q(1)}});
  EXPECT_TRUE(orvl::Rational_Equal(Mat("2x,y,z", 4)(0, 0), Q(2)));
  EXPECT_TRUE(orvl::Rational_Equal(Mat("x/2,y,z", 4)(0, 0), Q(1, 2)));
  EXPECT_TRUE(orvl::Rational_Equal(Mat("-x/3,y,z", 4)(0, 0), Q(-1, 3)));
  EXPECT_TRUE(orvl::Rational_Equal(Mat("2x/3,y,z", 4)(0, 0), Q(2, 3)));
  // The fraction is the whole coefficient: "-1/2x" means -1/2 times x, the same value that "-x/2"
  // gives.
  EXPECT_TRUE(orvl::Rational_Equal(Mat("-1/2x,y,z", 4)(0, 0), Q(-1, 2)));
  // Blanks are ignored, and the constant may stand before the letter.
  EXPECT_TRUE(orvl::Rational_Equal(Mat(" 1/2 - x , y , z ", 4)(0, 3), Q(1, 2)));
  // x10 is not taken for x1.
  const Rational_Matrix_Type ten = Mat("x1,x2,x3,x4,x5,x6,x7,x8,x9,-x10", 11);
  EXPECT_FALSE(Rational_Groups_Error()) << Message();
  EXPECT_TRUE(orvl::Rational_Equal(ten(9, 9), Q(-1)));
  EXPECT_TRUE(orvl::Rational_Equal(ten(0, 0), Q(1)));
  // In the a,b,c form each component fills one row, as with x,y,z, and the origin after the
  // semicolon goes into the translation column.
  Expect_Rows(Mat("a+b,-a+b,c;1/2,0,0", 4), {{Q(1), Q(1), Q(0), Q(1, 2)}, {Q(-1), Q(1), Q(0), Q(0)},
                                              {Q(0), Q(0), Q(1), Q(0)}, {Q(0), Q(0), Q(0), Q(1)}});
  // The origin is reduced like any translation, so -1/4 becomes 3/4.
  EXPECT_TRUE(orvl::Rational_Equal(Mat("a,b,c;-1/4,0,0", 4)(0, 3), Q(3, 4)));
  // A change of setting without its origin part is no error and gives the zero matrix.
  const Rational_Matrix_Type zero = Mat("a,b,c", 4);
  EXPECT_FALSE(Rational_Groups_Error());
  EXPECT_TRUE(std::all_of(zero.Elements.begin(), zero.Elements.end(), [](const RATIONAL& x) { return x.Numerator == 0; }));
}

// One case: the symbol, the matrix dimension it is read with, and the beginning of the message
// expected.
struct Refusal {
  std::string Symbol;
  std::int32_t Dimension;
  std::string Message;
};

// Each malformed symbol is refused with its message and nothing is read past the symbol.
TEST_F(Rational_Groups, MalformedSymbolsAreRefused) {
  // For dimension d a symbol may have d-2 commas, or d-1 when a time item follows. With d = 4 this
  // allows 2 or 3, so "x,y" with 1 comma and "x,y,z,t,u" with 4 are refused, and the message gives
  // the comma count and d-1.
  const std::vector<Refusal> cases = {
      {"x,y", 4, "Error in the dimension of the symbol operator: x,y  1  3 for n_commas and dimension"},
      {"x,y,z,t,u", 4, "Error in the dimension of the symbol operator: x,y,z,t,u  4  3 for n_commas and dimension"},
      {std::string(400, ','), 4, "Error in the dimension of the symbol operator: " + std::string(400, ',')},
      {"x", 4, "Error in the dimension of the symbol operator: x  0  3 for n_commas and dimension"},
      {"", 4, "Error in the dimension of the symbol operator:   0  3 for n_commas and dimension"},
      {"x,x,z", 4, "Error in the symbol of the operator: Missing ( y )"},
      {"x,y,0", 4, "Error in the symbol of the operator: Missing ( z )"},
      {"x,y,z,1.0", 4, "Error in the symbol of the operator: symbol '.' is forbidden!"},
      {"x=y,y,z", 4, "Error in the symbol of the operator: symbol '=' is forbidden!"},
      {"x;y,y,z", 4, "Error in the symbol of the operator: symbol ';' is forbidden!"},
      {"x,y,z+a", 4, "Error in the symbol of the operator: unreadable term ( +a )"},
      {"x,y,z+", 4, "Error in the symbol of the operator: unreadable term ( + )"},
      {"x3,y,z", 4, "Error in the symbol of the operator: unreadable term ( x3 )"},
      {"x/0,y,z", 4, "Error in the symbol of the operator: unreadable term ( x/0 )"},
      {"x,y,9999999999z", 4, "Error in the symbol of the operator: unreadable term ( 9999999999z )"},
      {"x+y+z+x+y,y,z", 4, "Error in the symbol of the operator: too many terms in ( x+y+z+x+y )"},
      {"x,y,z,a", 4, "Error in the symbol of the operator: wrong time-inversion item ( a )"},
      {"x+z,y,x+z", 4, "Error in Get_Mat_From_Symb_Op. The matrix of the operator is singular! -> det=0"},
      {"a,b,c;0,0", 4, "Error in the origin coordinates"},
      {"a,b,c;0.5,0,0", 4, "Error in the origin coordinates"},
      {"a,b,c;1/2,0,0,0", 4, "Error in the origin coordinates"},
      {"x,y,z", 13, "Error in the dimension of the symbol operator: x,y,z (the operator matrix must be square"},
  };
  for (const Refusal& c : cases) {
    // The matrix returned is not looked at; the outcome of a refusal is the error state.
    Mat(c.Symbol, c.Dimension);
    EXPECT_TRUE(Rational_Groups_Error()) << c.Symbol;
    // The expected text is compared as a prefix, so a case may leave out the end of its message.
    // It is cut at 256 characters because the stored text is, which matters for the symbol of 400
    // commas; a message shorter than expected still fails.
    EXPECT_EQ(Message().substr(0, std::min(Message().size(), c.Message.size())), c.Message.substr(0, 256))
        << c.Symbol;
  }
  // Symbols without any comma have no dimension.
  Symm_Oper_From_Symb("xyz");
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Error in Symm_Oper_From_Symb. The symbol has no comma: ( xyz )");
  SPG_TYPE g;
  Group_Constructor_Str("xyz;-x,-y,-z", g);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Error in Get_Generators_From_Str. The symbol has no comma: ( xyz )");
  // The first generator is valid and the second is not. The reader's own message reaches the
  // caller and replaces the error left by the previous call, and no operator is kept in the group.
  Group_Constructor_Str("-x,-y,-z;x+a,y,z", g);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Error in the symbol of the operator: unreadable term ( +a )");
  EXPECT_EQ(g.Multip, 0);
  Group_Constructor_Gen({"-x,-y,-z", "yz"}, g);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Error in Check_Generators. The symbol has no comma: ( yz )");
  std::string many;
  // Each copy adds one separator, which makes 200, above the limit of 192. The separators are what
  // counts, although all the copies name one and the same generator.
  for (int i = 0; i < 200; ++i) many += "-x,-y,-z;";
  Group_Constructor_Str(many, g);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Error in Get_Generators_From_Str. More than 192 separators ';' in the list of generators");
}

TEST_F(Rational_Groups, SingularSymbolsAlsoListTheMatrix) {
  // The listing goes to standard output and not into the error text, so the stream has to be
  // captured before the symbol is read and the capture ended before the comparison.
  testing::internal::CaptureStdout();
  Mat("x+z,y,x+z", 4);
  const std::string out = testing::internal::GetCapturedStdout();
  // The whole 4x4 matrix is listed, translation column included. Its first and third rows are
  // equal, hence the zero determinant.
  EXPECT_EQ(out, " The matrix of the operator is singular!\n"
                 "      1       0       1       0 \n"
                 "      0       1       0       0 \n"
                 "      1       0       1       0 \n"
                 "      0       0       0       1 \n");
}

TEST_F(Rational_Groups, SymbolsAreWrittenInTheThreeStyles) {
  Rational_Matrix_Type id(4, 4);
  // Just the diagonal is set; the texts expected below rely on the other elements of a new matrix
  // being zero.
  for (int i = 0; i < 4; ++i) id(i, i) = Q(1);
  EXPECT_EQ(Get_Symb_From_Rational_Mat(id, "xyz", 1), "x,y,z,1");
  // Without the third argument no time item is written, which differs from writing the value 1.
  EXPECT_EQ(Get_Symb_From_Rational_Mat(id), "x,y,z");
  id(0, 3) = Q(1, 2);
  EXPECT_EQ(Get_Symb_From_Rational_Mat(id, "abc"), "a,b,c;1/2,0,0");
  // Blanks after the style code are ignored, and the a,b,c style has no place for a time item, so
  // the argument leaves no trace.
  EXPECT_EQ(Get_Symb_From_Rational_Mat(id, "abc  ", 1), "a,b,c;1/2,0,0");
  Rational_Matrix_Type id5(5, 5);
  for (int i = 0; i < 5; ++i) id5(i, i) = Q(1);
  EXPECT_EQ(Get_Symb_From_Rational_Mat(id5, "x1x2x3", 1), "x1,x2,x3,x4,1");
  // The code must match as a whole: "x1x2x3x4" is not taken for "x1x2x3" and falls back to the
  // letters x,y,z,t.
  EXPECT_EQ(Get_Symb_From_Rational_Mat(id5, "x1x2x3x4", -1), "x,y,z,t,-1");
  Rational_Matrix_Type m = id;
  m(0, 0) = Q(-1, 2);
  m(0, 3) = Q(1, 3);
  m(1, 1) = Q(13, 2);
  m(2, 2) = Q(-3, 2);
  m(2, 0) = Q(2, 4);
  // The writer does not reduce translations, so -1/4 stays -1/4 in the text, while the reader
  // would store 3/4.
  m(2, 3) = Q(-1, 4);
  // The numerator stands before the letter and is left out when it is 1, and the denominator
  // follows the letter: 13/2 gives "13y/2", -1/2 gives "-x/2", and 2/4 gives "x/2".
  EXPECT_EQ(Get_Symb_From_Rational_Mat(m, "xyz"), "-x/2+1/3,13y/2,x/2-3z/2-1/4");
  m(1, 0) = Q(-2);
  m(1, 1) = Q(0);
  m(1, 2) = Q(3);
  EXPECT_EQ(Get_Symb_From_Rational_Mat(m, "xyz"), "-x/2+1/3,-2x+3z,x/2-3z/2-1/4");
  // Long components are written whole.
  SYMM_OPER_TYPE long_op = Op("-x1+x2-x3+x4+1/2,x2,x3,x4,x5,-1");
  EXPECT_EQ(Get_Symb_From_Oper(long_op, "x1x2x3"), "-x1+x2-x3+x4+1/2,x2,x3,x4,x5,-1");
  // Unlike the matrix writer, this one adds the time item by default, even though the symbol read
  // had none.
  EXPECT_EQ(Get_Symb_From_Oper(Op("-x,-y,-z")), "-x,-y,-z,1");
}

TEST_F(Rational_Groups, OperatorsFromSymbolsCarryDimensionAndDeterminant) {
  const SYMM_OPER_TYPE a = Op("-x,-y,-z,1");
  EXPECT_EQ(a.Matrix.Rows, 4);
  EXPECT_EQ(a.Rot_Det, -1);
  EXPECT_EQ(Op("x1,x2,x3,x4,-1").Matrix.Rows, 5);
  EXPECT_EQ(Op("x1,x2,x3,x4,-1").Time_Inv, -1);
  EXPECT_EQ(Op("x1,x2,x3,x4").Matrix.Rows, 5);
  // The comma count alone does not settle the dimension: "x1,x2,x3,x4" and "-x,-y,-z,1" both have
  // three commas but give 5 and 4. A last item without a letter is a time inversion and adds no
  // component.
  EXPECT_EQ(Get_Dimension_From_Symb_Op("x1,x2,x3,x4,-1"), 5);
  EXPECT_EQ(Get_Dimension_From_Symb_Op("x1,x2,x3,x4"), 5);
  EXPECT_EQ(Get_Dimension_From_Symb_Op("-x,-y,-z,1"), 4);
  EXPECT_EQ(Get_Dimension_From_Symb_Op("xyz"), 0);
  Rational_Matrix_Type m = {{Q(1), Q(2)}, {Q(3), Q(4)}};
  // 1*4 - 2*3 = -2.
  EXPECT_TRUE(orvl::Rational_Equal(Rational_Det_Expansion(m), Q(-2)));
  // The determinant of an empty matrix is defined as 0 here, not as the value 1 of the usual
  // convention.
  EXPECT_TRUE(orvl::Rational_Equal(Rational_Det_Expansion(Rational_Matrix_Type()), Q(0)));
}

// ---------------------------------------------------------------------------
// Generator lists
// ---------------------------------------------------------------------------
TEST_F(Rational_Groups, GeneratorTextsAreSplitWithTheirDimension) {
  std::int32_t d = 0, n = 0;
  std::vector<std::string> gen;
  Get_Generators_From_Str("x1,x2,x3,x4+1/2;-x1,-x2,-x3,-x4", d, n, gen);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(n, 2);
  // A separator at the end opens no further, empty generator.
  Get_Generators_From_Str("x1,x2,x3,x4+1/2;-x1,-x2,-x3,-x4;", d, n, gen);
  EXPECT_EQ(n, 2);
  Get_Generators_From_Str("-x,-y,-z", d, n, gen);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(d, 4);
  Get_Generators_From_Str("-x,y,z,t,-1;x+1/2,y,z,t", d, n, gen);
  EXPECT_EQ(d, 5);
  ASSERT_EQ(gen.size(), 2u);
  // The generator written without a time item comes back with ",1" added, next to one that carries
  // -1.
  EXPECT_EQ(gen[1], "x+1/2,y,z,t,1");
}

TEST_F(Rational_Groups, GeneratorChecksDropIdentityAndRepetitions) {
  std::vector<std::string> out;
  // Of the four texts one remains: the identity, the empty text and the second copy of the
  // inversion are dropped without an error.
  Check_Generators({"x,y,z,t", "-x,-y,-z,-t", "", "-x,-y,-z,-t"}, out);
  EXPECT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(out, std::vector<std::string>{"-x,-y,-z,-t"});
  // The matrices are equal but the time inversions differ, so these are two different generators.
  Check_Generators({"-x,y,z,1", "-x,y,z,-1"}, out);
  EXPECT_EQ(out.size(), 2u);
  Check_Generators({"x,y,z", "x,y"}, out);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Error in Check_Generators. Generators of different dimensions.");
  EXPECT_TRUE(out.empty());
  // The same two symbols in the other order give another message: the first one has dimension 3,
  // counting the translation column, and fails the minimum of 4 before any comparison with the
  // second.
  Check_Generators({"x,y", "x,y,z"}, out);
  EXPECT_EQ(Message(), "Error in Check_Generators. Dimension must be at least 4 (3+1)");
  // A symbol is kept whole, however long: cut to 40 characters it named another operator.
  Check_Generators({"x1+1/2,x2+1/2,x3+1/2,x4+1/2,x5+1/2,x6+1/2,-1"}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "x1+1/2,x2+1/2,x3+1/2,x4+1/2,x5+1/2,x6+1/2,-1");
  Check_Generators({"x,y,z", "-x,-y,-z", "-x,-y,-q"}, out);
  EXPECT_TRUE(Rational_Groups_Error());
}

TEST_F(Rational_Groups, MagneticGroupsInSettingsWithLongOperatorTextsAreBuiltWhole) {
  // P 4_2/m' with the 2-fold of P 4_2/m' 2_1 2 ... in the basis (a+b, 2a+3b+c, a+b+c) with
  // the origin at (1/3,1/4,1/6): the 4-fold reads 42 characters and the 2-fold 40. Each
  // time-inverted operator ends in ",-1", which a cut at 40 characters loses ("wrong
  // time-inversion item"), and a cut inside the third component reads as another operator.
  const std::vector<std::string> standard{"-y,x,z+1/2,-1", "-x,-y,-z,-1", "x+1/2,-y+1/2,-z,1"};
  const std::vector<std::string> other{"-3x-9y-4z+1/4,2x+5y+2z+2/3,-2x-4y-z+5/6,-1", "-x+1/2,-y+1/6,-z+1/2,-1",
                                       "3x+8y+4z+1/3,-2x-5y-2z+1/2,2x+4y+z+1/6,1"};
  std::vector<std::string> out;
  Check_Generators(other, out);
  ASSERT_FALSE(Rational_Groups_Error()) << Message();
  // The texts come back unchanged, neither shortened nor rewritten in another form.
  EXPECT_EQ(out, other);
  SPG_TYPE a, b, c;
  Group_Constructor_Gen(standard, a);
  ASSERT_FALSE(Rational_Groups_Error()) << Message();
  Group_Constructor_Gen(other, b);
  ASSERT_FALSE(Rational_Groups_Error()) << Message();
  Group_Constructor_Str(other[0] + ";" + other[1] + ";" + other[2], c);
  ASSERT_FALSE(Rational_Groups_Error()) << Message();
  EXPECT_EQ(b.Multip, a.Multip);
  EXPECT_EQ(c.Multip, a.Multip);
  EXPECT_EQ(b.NumOps, a.NumOps);
  EXPECT_EQ(b.MagType, a.MagType);
  std::int32_t inverted_a = 0, inverted_b = 0;
  // The comparison adds 1 for each time-inverted operator. Such counts do not depend on the basis,
  // whereas the operators themselves differ between the two settings and cannot be compared one by
  // one.
  for (std::int32_t i = 0; i < a.Multip; ++i) inverted_a += a.Op[static_cast<std::size_t>(i)].Time_Inv < 0;
  for (std::int32_t i = 0; i < b.Multip; ++i) inverted_b += b.Op[static_cast<std::size_t>(i)].Time_Inv < 0;
  EXPECT_EQ(inverted_b, inverted_a);
  // Its subgroups, built from its own operator symbols, are those of the standard setting.
  std::vector<SPG_TYPE> sub_a(64), sub_b(64);
  std::int32_t n_a = 0, n_b = 0;
  Get_SubGroups(a, sub_a, n_a);
  ASSERT_FALSE(Rational_Groups_Error()) << Message();
  Get_SubGroups(b, sub_b, n_b);
  ASSERT_FALSE(Rational_Groups_Error()) << Message();
  EXPECT_EQ(n_b, n_a);
  // Equal counts would also be met by two empty results, so more than one subgroup is required.
  EXPECT_GT(n_a, 1);
}

// ---------------------------------------------------------------------------
// Closure
// ---------------------------------------------------------------------------

TEST_F(Rational_Groups, ClosureFindsTheWholeGroupAndItsTable) {
  std::int32_t order = 0;
  orvl::Int_Matrix_Type table;
  auto ops = Work_List(16, {});
  // The first argument counts the operators already in the list, with the identity at its head: 1
  // without generators, 2 with one generator. The size of the list is the room for the closure.
  Generate_Group_From_Gens(1, ops, order, &table);
  EXPECT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(order, 1);
  EXPECT_EQ(table.Rows, 1);
  EXPECT_EQ(table(0, 0), 1);

  ops = Work_List(16, {"-y,x,z,t"});
  Generate_Group_From_Gens(2, ops, order, &table);
  EXPECT_FALSE(Rational_Groups_Error());
  ASSERT_EQ(order, 4);
  // Table entries number the operators from 1, although the indices start at 0. The second
  // operator g is the 4-fold rotation, and its row holds g*1, g*g, g*g^2 and g*g^3, that is
  // operators 2, 3 and 4 and then the identity, 1.
  EXPECT_EQ((std::vector<int>{table(1, 0), table(1, 1), table(1, 2), table(1, 3)}), (std::vector<int>{2, 3, 4, 1}));

  // This generator differs from the identity in its time inversion alone and must still count as a
  // second operator.
  ops = Work_List(16, {"x,y,z,-1"});
  Generate_Group_From_Gens(2, ops, order, nullptr);
  EXPECT_EQ(order, 2);

  ops = Work_List(16, {"x+1/2,y+1/2,z,t"});
  Generate_Group_From_Gens(2, ops, order, nullptr);
  EXPECT_EQ(order, 2);

  ops = Work_List(16, {"x,y,z"});
  // With no operators at all the order is 0, and the table of the earlier closure, which had four
  // rows, is emptied.
  Generate_Group_From_Gens(0, ops, order, &table);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(table.Rows, 0);
}

// A generator that is not an isometry is refused before any product: its powers grow
// without bound (and their determinants overflow).
TEST_F(Rational_Groups, ClosureRefusesAGeneratorThatIsNotAnIsometry) {
  std::int32_t order = 0;
  // The first three have determinants 5, 2 and -3 instead of +1 or -1. The last has determinant
  // -1, but its time item is 5.
  for (const char* gen : {"5x,y,z,t", "x+y,y,2z,t", "-x,y,3z,t", "x,-y,z,t,+5"}) {
    auto ops = Work_List(64, {"-y,x,z,t", gen});
    Generate_Group_From_Gens(3, ops, order, nullptr);
    EXPECT_TRUE(Rational_Groups_Error()) << gen;
    // The order stays at the count passed in. The refused generator is number 3, counted from 1
    // with the identity first and the 4-fold rotation second.
    EXPECT_EQ(order, 3) << gen;
    EXPECT_NE(Rational_Groups_Error_Text().find("The generator   3 is not a symmetry operation"), std::string::npos)
        << Rational_Groups_Error_Text();
  }
}

// A full list is an overflow: the largest group closed is one smaller than the list.
TEST_F(Rational_Groups, AGroupAsLargeAsTheListIsAnOverflow) {
  std::int32_t order = 0;
  auto ops = Work_List(4, {"-y,x,z"});
  Generate_Group_From_Gens(2, ops, order, nullptr);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Max_Order (    4) reached! The provided generators may not form a group!");
  EXPECT_EQ(order, 4);
  // One place more is enough: the four powers of the rotation fit in a list of five.
  ops = Work_List(5, {"-y,x,z"});
  Generate_Group_From_Gens(2, ops, order, nullptr);
  EXPECT_FALSE(Rational_Groups_Error());
  ops = Work_List(3, {"-y,x,z"});
  orvl::Int_Matrix_Type table;
  Generate_Group_From_Gens(2, ops, order, &table);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(order, 3);
  // After an overflow the table still takes the size of the operators held, here 3.
  EXPECT_EQ(table.Rows, 3);
  // A shear has no finite order.
  ops = Work_List(64, {"x+y,y,z"});
  Generate_Group_From_Gens(2, ops, order, nullptr);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Max_Order (   64) reached! The provided generators may not form a group!");
}

TEST_F(Rational_Groups, MaxGroupOrderSizesTheConstructorsWorkLists) {
  Init_Rational_Groups(4);
  SPG_TYPE g = Build("-y,x,z");
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Max_Order (    4) reached! The provided generators may not form a group!");
  EXPECT_EQ(g.Multip, 0);
  // The generator text is recorded even though the closure failed and the group has no operators.
  EXPECT_EQ(g.Generators_List, "-y,x,z");
  Init_Rational_Groups(5);
  g = Build("-y,x,z");
  EXPECT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(g.Multip, 4);
  // A limit of 1 has room for the identity but not for a generator; with the limit 0 further down
  // there is no room even for the identity.
  Init_Rational_Groups(1);
  g = Build("-x,-y,-z");
  EXPECT_TRUE(Rational_Groups_Error());
  Init_Rational_Groups(0);
  g = Build("x,y,z");
  EXPECT_TRUE(Rational_Groups_Error());
}

// ---------------------------------------------------------------------------
// Reduction and constructors
// ---------------------------------------------------------------------------
TEST_F(Rational_Groups, ReductionOfSmallGroups) {
  SPG_TYPE g = Build("x1,x2,x3,x4");
  EXPECT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(g.Multip, 1);
  EXPECT_EQ(g.NumOps, 1);
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.MagType, 1);
  // The identity is dropped from the generators, so the list is empty although the group is valid
  // with one operator.
  EXPECT_EQ(g.Generators_List, "");

  g = Build("x1+1/2,x2+1/2,x3,x4;-x1,-x2,-x3,-x4");
  EXPECT_FALSE(Rational_Groups_Error()) << Message();
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Op_Dim, 5);
  EXPECT_EQ(g.Generators_List, "x1+1/2,x2+1/2,x3,x4;-x1,-x2,-x3,-x4");
  // The four operators factor as NumOps * Centred * (Num_Lat + 1) = 1 * 2 * 2. Num_Lat leaves out
  // the zero translation.
  EXPECT_EQ(g.NumOps, 1);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Num_Lat, 1);
  // The order is fixed: the representatives, then their products with the inversion, then the same
  // block again with the centring translation added.
  EXPECT_EQ(g.Op_Symb, (std::vector<std::string>{"x,y,z,t,1", "-x,-y,-z,-t,1", "x+1/2,y+1/2,z,t,1",
                                                   "-x+1/2,-y+1/2,-z,-t,1"}));
  EXPECT_EQ(Build("x1+1/2,x2+1/2,x3,x4;-x1,-x2,-x3,-x4;").Generators_List, g.Generators_List);

  // Of the two inversions of a centred group the one at the origin is the centre.
  g = Build("-x+1/2,-y,-z;x+1/2,y,z");
  EXPECT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Op_Symb[1], "-x,-y,-z,1");

  g = Build("-x+1/2,-y,-z");
  // Centred is 1 without an inversion, 2 with one at the origin, and 0 when the centre lies
  // elsewhere. Here x = -x+1/2 puts it at x = 1/4, half the translation.
  EXPECT_EQ(g.Centred, 0);
  ASSERT_EQ(g.Centre_coord.size(), 3u);
  EXPECT_TRUE(orvl::Rational_Equal(g.Centre_coord[0], Q(1, 4)));
}

TEST_F(Rational_Groups, ReductionOfMagneticGroups) {
  // Grey group: time inversion alone is an operator.
  SPG_TYPE g = Build("-x,-y,z,1;x,y,z,-1");
  EXPECT_FALSE(Rational_Groups_Error()) << Message();
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.MagType, 2);
  EXPECT_EQ(g.NumOps, 2);
  EXPECT_EQ(g.Num_aLat, 1);
  for (std::int32_t i = 0; i < g.NumOps; ++i) EXPECT_EQ(g.Op[static_cast<std::size_t>(i)].Time_Inv, 1);
  for (std::int32_t i = 0; i < 2; ++i) {
    SYMM_OPER_TYPE t = g.Op[static_cast<std::size_t>(i)];
    // The second half of the list repeats the first with time inverted: operator i+2 is operator i
    // with Time_Inv -1.
    t.Time_Inv = -1;
    EXPECT_TRUE(Equal_Symm_Oper(g.Op[static_cast<std::size_t>(i + 2)], t));
  }
  // Black-and-white group with an anti-translation.
  g = Build("-x,-y,z,1;x+1/2,y,z,-1");
  EXPECT_EQ(g.MagType, 4);
  EXPECT_EQ(g.Num_aLat, 1);
  EXPECT_TRUE(orvl::Rational_Equal(g.Anti_Translations(0, 0), Q(1, 2)));
  // Operators with time inversion only.
  g = Build("-x,-y,z,-1;-x,-y,-z,1");
  EXPECT_EQ(g.MagType, 3);
  // The inversion is present without time inversion, so it does not make the group anti-centred.
  // Anti_Centred uses the codes of Centred, as the next two groups show with 2 and 0.
  EXPECT_EQ(g.Anti_Centred, 1);
  g = Build("-x,-y,-z,-1");
  EXPECT_EQ(g.Anti_Centred, 2);
  g = Build("-x+1/2,-y,-z,-1");
  EXPECT_EQ(g.Anti_Centred, 0);
  EXPECT_TRUE(orvl::Rational_Equal(g.Anti_Centre_coord[0], Q(1, 4)));
}

TEST_F(Rational_Groups, AListThatIsNotClosedIsReported) {
  // The product -x+1/2,-y,z is absent from the list. The reduction is called directly because a
  // constructor would close the list first.
  std::vector<SYMM_OPER_TYPE> ops = Work_List(3, {"x+1/2,y,z", "-x,-y,z"});
  Group_Reduction_Type r;
  Reduce_Group_Table(3, ops, r);
  EXPECT_TRUE(Rational_Groups_Error());
  // Two representatives times two translations make 4, which does not agree with the 3 operators
  // given. The partial result is still filled in.
  EXPECT_EQ(Message(), " Warning! Multip=   3 Calculated Multip:    4");
  EXPECT_EQ(r.Num_Lat, 1);
  EXPECT_EQ(r.NumOps, 2);
}

TEST_F(Rational_Groups, ConstructorsWriteSymbolsInTheLettersAsked) {
  SPG_TYPE g = Build("-x1,-x2,x3,x4+1/2", "xyz  ");
  // The letters follow the style code and not the input: x4 is read and t is written. Blanks after
  // the code are ignored here as well.
  EXPECT_EQ(g.Op_Symb[1], "-x,-y,z,t+1/2,1");
  g = Build("-x1,-x2,x3,x4+1/2", "x1x2x3");
  EXPECT_EQ(g.Op_Symb[1], "-x1,-x2,x3,x4+1/2,1");
  SPG_TYPE a;
  Group_Constructor_Gen({"-x,-y,z", "x,-y,-z"}, a);
  EXPECT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(a.Multip, 4);
  EXPECT_EQ(a.Generators_List, "-x,-y,z;x,-y,-z");
  Group_Constructor_Gen({"x,y,z", "", "x,y,z"}, a);
  EXPECT_FALSE(Rational_Groups_Error());
  // All the texts are dropped, yet the result is the group of the identity with dimension 4, not
  // an error.
  EXPECT_EQ(a.Multip, 1);
  EXPECT_EQ(a.Op_Dim, 4);
  Group_Constructor_Gen({"x,y", "-x,-y,-z"}, a);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(a.Multip, 0);
  EXPECT_EQ(a.Generators_List, std::string(53, ' '));  // stopped before any operator was formed
}


}  // namespace
}  // namespace ks
