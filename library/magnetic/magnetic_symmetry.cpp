// magnetic_symmetry.cpp
// The magnetic space-group and magnetic-structure records, the module's error state,
// and the helpers shared by the other sources of the module.
#include "library/magnetic/magnetic_symmetry.hpp"

#include <algorithm>

#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/error_state.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group) {
  group.Shubnikov_Number = 0;
  group.BNS_Number.clear();
  group.OG_Number.clear();
  group.BNS_Symbol.clear();
  group.OG_Symbol.clear();
  group.Group_Kind = 0;
  group.Parent_Number = 0;
  group.Parent_Symbol.clear();
  group.Standard_Setting = false;
  // This flag and Mag_Cell get the opposite of their member initializers (false and true), so a
  // group reset here differs from a freshly constructed one.
  group.Mcif_Notation = true;
  group.Mag_Cell = false;
  group.Moment_Constraints = false;
  group.Trn_To_Parent.clear();
  group.Trn_From_Parent.clear();
  group.Trn_To_Standard.clear();
  group.Trn_From_Standard.clear();
  // The operator lists keep their old entries, so until a builder refills them their sizes need
  // not match this count.
  group.Multiplicity = 0;
  group.Reserved_Count = 0;
  group.N_Kvec = 0;
}

namespace {

// Zeroing the basis functions takes a few microseconds; a thread team is formed only
// for tables far larger than this record's.
constexpr std::size_t Min_Parallel_Zeroing = std::size_t{1} << 20;

// Treats the nested arrays as one contiguous run of complex numbers starting at the first
// component. The run has 4 x 48 x 12 x 3 = 6912 entries, below Min_Parallel_Zeroing, so the loop
// stays on the calling thread.
void Zero_Basis_Functions(MagSymm_k_Type& s) {
  std::complex<float>* data = s.Basis_Functions[0][0][0].data();
  const std::size_t n = sizeof(s.Basis_Functions) / sizeof(std::complex<float>);
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(n);
#pragma omp parallel for schedule(static) if (n >= Min_Parallel_Zeroing)
  for (std::ptrdiff_t i = 0; i < count; ++i) data[i] = std::complex<float>(0.0f, 0.0f);
}

}  // namespace

void INIT_MAGSYMM_K_TYPE(MagSymm_k_Type& s) {
  s.Model_Name = "Unnamed Model";
  s.Moment_Frame = "Crystal_Frame";
  s.BNS_Number.clear();
  s.OG_Number.clear();
  s.BNS_Symbol.clear();
  s.OG_Symbol.clear();
  s.Group_Kind = 0;
  s.Parent_Number = 0;
  s.Parent_Symbol.clear();
  s.Lattice_Symbol = "P";
  s.N_Irreps = 0;
  s.Irrep_Dim.fill(0);
  s.Small_Irrep_Dim.fill(0);
  s.Irrep_Modes_Number.fill(0);
  s.Irrep_Id.fill(std::string());
  s.Irrep_Direction_Type.fill(std::string());
  s.Irrep_Action.fill(std::string());
  s.N_MSym = 0;
  s.Centrosymmetry = 1;
  s.Mag_Centrosymmetry = 1;
  s.N_Kvec = 0;
  s.Kvec = {};
  // The one vector counted is the zero translation, which the next line supplies by clearing the
  // array.
  s.N_Lattice_Vectors = 1;
  s.Lattice_Vectors = {};
  s.N_Ops = 0;
  s.Multiplicity = 0;
  s.N_Basis.fill(0);
  s.Basis_Is_Imag = {};
  Zero_Basis_Functions(s);
}

// Only lower-case x, y and z are rewritten; signs, digits, commas and upper-case letters pass
// through. For example, "x, -y, z" becomes "mx,-my,mz" with mcif and "u,-v,w" without.
std::string Xyz_To_Moment_Text(std::string_view text, bool mcif) {
  std::string out;
  for (char c : text.substr(0, Len_Trim(text))) {
    if (c == ' ') continue;
    if (c == 'x' || c == 'y' || c == 'z') {
      if (mcif) {
        out += 'm';
        out += c;
      } else {
        // The offset from 'x' carries over to 'u', so 'y' (offset 1) gives 'v'.
        out += static_cast<char>('u' + (c - 'x'));
      }
    } else {
      out += c;
    }
  }
  return out;
}

namespace magnetic_detail {

// A moment is an axial vector, so the determinant enters besides the time-inversion sign. For the
// inversion with phase 1 the factor is -1, and the result is the identity: the moment is
// unchanged.
Int_Matrix_3x3 Moment_Rotation(const Int_Matrix_3x3& R, int32_t phase) { return Scaled(R, phase * Determ_3x3I(R)); }

Int_Matrix_3x3 Scaled(const Int_Matrix_3x3& R, int32_t f) {
  Int_Matrix_3x3 m{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = f * R[i][j];
  return m;
}

Int_Matrix_3x3 Negated(const Int_Matrix_3x3& R) { return Scaled(R, -1); }

float Abs_Sum(const Real_Vector_3& v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

void Magnetic_Op_Texts(const Int_Matrix_3x3& R, const Int_Matrix_3x3& M, const Real_Vector_3& t, bool mcif,
                       std::string& position, std::string& moment) {
  std::string text;
  MagSym_Op_To_Text(R, M, t, text, mcif);
  if (mcif) {
    // position part, blank, moment part, blank, sign
    const std::size_t b1 = text.find(' ');
    // Without a blank b1 is npos, and the whole text becomes the position while the moment stays
    // empty.
    position = text.substr(0, b1);
    moment.clear();
    if (b1 != std::string::npos) {
      const std::size_t b2 = text.find(' ', b1 + 1);
      // In "x,y,z mx,my,mz +1" b1 is 5 and b2 is 14, so 8 characters are taken.
      moment = text.substr(b1 + 1, b2 == std::string::npos ? std::string::npos : b2 - b1 - 1);
    }
  } else {
    // "(" position ";" moment ")"
    const std::size_t semi = text.find(';');
    const std::size_t close = Len_Trim(text);
    position = semi == std::string::npos ? text.substr(1) : text.substr(1, semi - 1);
    // For "(x,y,z;u,v,w)" semi is 6 and close is 13, giving the 5 characters "u,v,w". The test on
    // close keeps the unsigned subtraction from wrapping.
    moment = semi == std::string::npos || close < semi + 2 ? std::string() : text.substr(semi + 1, close - semi - 2);
  }
  position = Cut(position, Mag_Op_Text_Length);
  moment = Cut(moment, Mag_Op_Text_Length);
}

// Sets Centred to 2 for an inversion at the origin, 0 for inversions found only elsewhere, and 1
// for none. Inversions combined with time inversion do not count.
void Set_Centring_Code(Magnetic_Space_Group_Type& g, int32_t n) {
  g.Centred = 1;
  int32_t remembered = 0;
  // Limits the scan to the shorter list, since each step reads both at the same position.
  n = std::min(n, static_cast<int32_t>(std::min(g.Sym_Ops.size(), g.MSym_Ops.size())));
  for (int32_t i = 1; i <= n; ++i) {
    const Sym_Op_Type& op = g.Sym_Ops[Slot(i)];
    if (op.Rotation != Minus_Identity_3 || g.MSym_Ops[Slot(i)].Phase <= 0.0f) continue;
    if (Abs_Sum(op.Translation) < 0.001f) {
      g.Centred = 2;
      // An inversion at the origin overrides one found earlier elsewhere, so the result does not
      // depend on which comes first.
      break;
    }
    g.Centred = 0;
    // Of several inversions away from the origin, the last one supplies the centre.
    remembered = i;
  }
  g.Centrosymmetry_Text = "Non-Centrosymmetric";
  if (g.Centred == 0) {
    g.Centrosymmetry_Text = "Centrosymmetric, -1 not @the origin ";
    const Real_Vector_3& t = g.Sym_Ops[Slot(remembered)].Translation;
    // The fixed point of -x + t is t/2: a translation of (1/2, 0, 0) puts the centre at (1/4, 0,
    // 0). In the other two cases Centre_Coord keeps its previous value.
    g.Centre_Coord = {0.5f * t[0], 0.5f * t[1], 0.5f * t[2]};
  } else if (g.Centred == 2) {
    g.Centrosymmetry_Text = "Centrosymmetric, -1@the origin ";
  }
}

// Leading blanks go before the cut, so they do not use up any of the n characters.
std::string Field(std::string_view s, std::size_t n) { return Trim_Text(Cut(Adjust_Left(s), n)); }

}  // namespace magnetic_detail
}  // namespace orvl
