// magnetic_symmetry.cpp
// The symmetry operators of a phase: taken from the space group built from its symbol, or
// read from the control file as matrices, as Shubnikov operators with time inversion, or as
// operator texts followed by magnetic matrices or by the basis functions of irreducible
// representations; then, for a crystal-plus-magnetic phase whose symbol announces it, the
// time-reversal symbols of the operators.
#include <algorithm>
#include <cmath>
#include <span>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

using namespace pcr;

std::string Phase_No(std::int32_t p) { return orvl::Fortran_Write("(i3)", p); }

/// Phases whose operators come with magnetic matrices (or basis functions): |Jbt| 1, 5, 10
/// and 15, the last with displacement matrices too.
bool Magnetic_Kind(Phase_Kind jbt) { return Is_Magnetic(jbt); }

/// Phases whose operators also carry displacement matrices (DepMat of them): |Jbt| 15.
bool Displacement_Kind(Phase_Kind jbt) { return Model_Of(jbt) == Phase_Kind::Modulated_Crystal_Magnetic; }

/// The centring translations of the lattice letter that starts `symbol` (the origin first).
std::span<const orvl::Real_Vector_3> Centring_Of(std::string_view symbol) {
  const std::string s = orvl::Adjust_Left(symbol);
  switch (s.empty() ? 'P' : orvl::Upper_Char(s[0])) {
    case 'A': return orvl::Centring_Table_A;
    case 'B': return orvl::Centring_Table_B;
    case 'C': return orvl::Centring_Table_C;
    case 'I': return orvl::Centring_Table_I;
    case 'R': return orvl::Centring_Table_R;
    case 'F': return orvl::Centring_Table_F;
    default: return std::span<const orvl::Real_Vector_3>(orvl::Centring_Table_A.data(), 1);
  }
}

std::int32_t Determinant(const orvl::Int_Matrix_3x3& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

orvl::Int_Matrix_3x3 Scaled(const orvl::Int_Matrix_3x3& r, std::int32_t f) {
  orvl::Int_Matrix_3x3 m = r;
  for (auto& row : m)
    for (auto& v : row) v *= f;
  return m;
}

/// The state of one block of operators being read.
struct Block_Type {
  Phase_Data_Type* d = nullptr;
  std::int32_t phase = 0;
  std::vector<orvl::Real_Vector_3> centring;  ///< the centring translations whose copies are dropped
  bool magnetic = false;                          ///< |Jbt| 1, 5, 10 or 15
  bool displacement = false;                      ///< |Jbt| 15: DepMat displacement matrices too
  bool basis = false;                             ///< basis functions of representations
  bool hexagonal = false;
  bool generators = false;      ///< the first line of the block starts with "gen"
  bool integer_third = false;   ///< a third Shubnikov word was read as an integer
  std::int32_t kept = 0;
  /// Each operator of the block as it was read (Read_Operator_Text), which the group is built from.
  std::vector<orvl::Sym_Op_Type> ops;
};

/// Reads the next line of the block, left-adjusted, past comment lines, and keeps it as
/// block text for the writer.
bool Block_Line(Read_State_Type& read, Block_Type& b, std::string& line) {
  if (!Read_Data_Line(read, line)) {
    Content_Error(read, " Missing symmetry operator lines. Phase: " + Phase_No(b.phase), 100, false);
    return false;
  }
  Phase_Items_Type& it = b.d->Items;
  if (it.N_Symmetry_Lines >= static_cast<std::int32_t>(b.d->Symmetry_Lines.size())) {
    Content_Error(read, " Too many lines in the symmetry block of phase" + Phase_No(b.phase));
    return false;
  }
  b.d->Symmetry_Lines[static_cast<std::size_t>(it.N_Symmetry_Lines++)] = line.substr(0, 256);
  return true;
}

/// Reads the rotation and translation of an operator text; false with the message naming
/// the line when the text is not an operator.
bool Operator_From_Text(Read_State_Type& read, const Block_Type& b, const std::string& text, std::int32_t start,
                        orvl::Int_Matrix_3x3& r, orvl::Real_Vector_3& t) {
  // A damaged operator ("x+3/--1", a fourth field) would be read as another one.
  const orvl::Operator_Text_Reading_Type reading = orvl::Read_Operator_Text(
      std::string_view(text).substr(std::min(text.size(), static_cast<std::size_t>(std::max(start, 1) - 1))), true);
  if (reading.Read()) {
    r = reading.Op.Rotation;
    t = reading.Op.Translation;
    return true;
  }
  // A field that does not read is named; the fields read, the rotation has no determinant.
  Content_Error(read, " Error in symmetry operator of phase" + Phase_No(b.phase) + ": " +
                         (reading.Field.empty() ? orvl::Trim_Text(reading.Error) : reading.Refusal));
  return false;
}

/// A moment-operator text ("u,-v,w,0.5" or "msym u,-v,w,0.5"): its matrix and its phase.
bool Moment_From_Text(Read_State_Type& read, const Block_Type& b, const std::string& text, orvl::Int_Matrix_3x3& m,
                      float& phase) {
  std::int32_t number = 0;
  orvl::Read_MSym_Op_Text(text, m, number);
  if (orvl::Symmetry_Error()) {
    Content_Error(read, " Error in magnetic matrix of phase" + Phase_No(b.phase) + ": " +
                           orvl::Trim_Text(orvl::Symmetry_Error_Text()));
    return false;
  }
  phase = 0.0f;
  const std::string t = orvl::Trim_Text(text);
  if (const auto comma = t.rfind(','); comma != std::string::npos) {
    float value = 0.0f;
    if (orvl::List_Read(std::string_view(t).substr(comma + 1), value) == orvl::Iostat_OK) phase = value;
  }
  return true;
}

/// One Shubnikov operator line: the operator and its single magnetic matrix.
bool Shubnikov_Line(Read_State_Type& read, Block_Type& b, const std::string& raw, orvl::Int_Matrix_3x3& r,
                    orvl::Real_Vector_3& t, orvl::Int_Matrix_3x3& m) {
  std::string line = raw.substr(0, raw.find('!'));
  std::vector<std::string> w(5);
  std::int32_t n = 0;
  orvl::Split_Words(line, w, n);
  if (n < 2 || n > 4) {
    Content_Error(read, " Error in Shubnikov operator: " + orvl::Trim_Text(raw) + ", for phase: " + Phase_No(b.phase));
    return false;
  }
  const auto time_inversion_error = [&](const std::string& word) {
    Content_Error(read, " Error Reading the time inversion part of the operator: " + orvl::Trim_Text(word) +
                           "  for phase: " + Phase_No(b.phase));
    return false;
  };
  if (n == 2) {
    const auto comma = w[1].rfind(',');
    std::int32_t ti = 0;
    if (comma == std::string::npos || orvl::List_Read(std::string_view(w[1]).substr(comma + 1), ti) != orvl::Iostat_OK)
      return time_inversion_error(w[1]);
    if (!Operator_From_Text(read, b, w[1].substr(0, comma), 1, r, t)) return false;
    b.ops.push_back({r, t});
    m = Scaled(r, Determinant(r) * ti);
    return true;
  }
  if (!Operator_From_Text(read, b, w[1], 1, r, t)) return false;
  b.ops.push_back({r, t});
  const std::string& third = w[2];
  const std::string low = orvl::Lower_Case(third);
  const bool moment_text = low.find('u') != std::string::npos;
  const bool mx_text = low.find("mx") != std::string::npos;
  if ((moment_text || mx_text) && b.integer_third) {
    // Once the block gives time inversions as integers, the rest of it must too.
    Content_Error(read, " The magnetic part of a Shubnikov operator of phase" + Phase_No(b.phase) +
                           " must be an integer time inversion, as on the lines before it");
    return false;
  }
  float phase = 0.0f;
  if (moment_text) return Moment_From_Text(read, b, third + ",0.0", m, phase);
  if (mx_text) {
    std::string u = third;
    for (char& c : u) {
      switch (c) {
        case 'm': case 'M': c = ' '; break;
        case 'x': case 'X': c = 'u'; break;
        case 'y': case 'Y': c = 'v'; break;
        case 'z': case 'Z': c = 'w'; break;
        default: break;
      }
    }
    return Moment_From_Text(read, b, orvl::Remove_Blanks(u) + ",0.0", m, phase);
  }
  std::int32_t ti = 0;
  if (orvl::List_Read(third, ti) != orvl::Iostat_OK) return time_inversion_error(third);
  b.integer_third = true;
  m = Scaled(r, Determinant(r) * ti);
  return true;
}

/// The basis functions of operator j: one line of N_Bas real 3-vectors per representation,
/// and one of imaginary ones after it when the functions are complex.
bool Basis_Lines(Read_State_Type& read, Block_Type& b, std::int32_t j) {
  Phase_Items_Type& it = b.d->Items;
  const std::int32_t reps = std::abs(it.Ireps);
  for (std::int32_t r = 1; r <= reps; ++r) {
    for (std::int32_t part = 0; part < (it.Ireps < 0 ? 2 : 1); ++part) {
      std::string line;
      if (!Block_Line(read, b, line)) return false;
      std::vector<float> v(static_cast<std::size_t>(3 * it.N_Bas), 0.0f);
      std::string rest = line.size() > 4 ? line.substr(4) : std::string();
      auto t = orvl::Fortran_Targets();
      for (float& x : v) t.push_back({orvl::Fortran_Target::Kind::Real_Single, &x});
      if (orvl::List_Read_Targets(rest, t) != orvl::Iostat_OK) {
        Content_Error(read, std::string(part == 0 ? " Error Reading BASR!" : " Error Reading BASI!") +
                               " ...less Basis Functions than asked. Phase: " + Phase_No(b.phase));
        return false;
      }
      if (!Finite_Fields(read, t)) return false;
      for (std::int32_t f = 1; f <= it.N_Bas; ++f) {
        auto& bf = b.d->Basis_Functions[static_cast<std::size_t>(((j - 1) * reps + r - 1) * it.N_Bas + f - 1)];
        for (std::size_t c = 0; c < 3; ++c) {
          const float x = v[static_cast<std::size_t>(3 * (f - 1)) + c];
          bf[c] = part == 0 ? std::complex<float>(x, bf[c].imag()) : std::complex<float>(bf[c].real(), x);
        }
      }
    }
  }
  return true;
}

/// The nine integers and the phase of a matrix line (9I4, F12.6).
bool Matrix_Line(Read_State_Type& read, orvl::Int_Matrix_3x3& m, float& phase) {
  std::array<std::int32_t, 9> v{};
  if (!Read_Fields(read, "iiiiiiiiif", v, phase)) return false;
  m = {{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}}};
  return true;
}

/// The signed reference index (whole range 1-36) of a magnetic or displacement matrix; a
/// matrix outside the table is reported and gets index 0.
std::int32_t Matrix_Index(const Messages_Type& messages, const orvl::Int_Matrix_3x3& m) {
  std::int32_t ind = 0;
  orvl::Rotation_Indices_In_Reference(m, 1, 36, ind);
  if (orvl::Symmetry_Error()) WRITE_MESSAGE(messages, orvl::Trim_Text(orvl::Symmetry_Error_Text()));
  return ind;
}

/// The matrix-text lines of operator j in a block of texts: DepMat displacement lines (those
/// that begin with DSYM) and MagMat magnetic ones, in either order.
bool Matrix_Text_Lines(Read_State_Type& read, Block_Type& b, std::int32_t j, std::vector<orvl::Int_Matrix_3x3>& magnetic,
                       std::vector<orvl::Int_Matrix_3x3>& displacements) {
  Phase_Data_Type& d = *b.d;
  const std::int32_t nm = std::max(d.Items.Ireps, 0), nd = b.displacement ? d.DepMat : 0;
  for (std::int32_t k = 0; k < nm + nd; ++k) {
    std::string line;
    if (!Block_Line(read, b, line)) return false;
    const bool dsym = orvl::Lower_Case(orvl::Adjust_Left(line)).rfind("dsym", 0) == 0;
    auto& list = dsym ? displacements : magnetic;
    if (static_cast<std::int32_t>(list.size()) >= (dsym ? nd : nm)) {
      Content_Error(read, orvl::Fortran_Write("(a,i3,a,i3,a,i2,a,i2,a)", " Operator", j, " of phase", b.phase,
                                             " needs", nd, " displacement (DSYM) and", nm, " magnetic matrix lines"));
      return false;
    }
    orvl::Int_Matrix_3x3 m{};
    const std::size_t at = list.size();
    float& phase = d.Operator_Matrices[dsym ? 3 : 1][static_cast<std::size_t>(j - 1)][at].R;
    if (!Moment_From_Text(read, b, line, m, phase)) return false;
    list.push_back(m);
  }
  return true;
}

/// Reads operator j of the block (Isy not 0) with its magnetic (and displacement) matrices or
/// basis functions.
bool Read_Operator(const Messages_Type& messages, Read_State_Type& read, Block_Type& b, std::int32_t j, orvl::Int_Matrix_3x3& r, orvl::Real_Vector_3& t) {
  Phase_Data_Type& d = *b.d;
  Phase_Items_Type& it = d.Items;
  const auto u = static_cast<std::size_t>(j - 1);
  std::vector<orvl::Int_Matrix_3x3> matrices, displacements;
  if (it.Isy == Symmetry_Input::Operators) {
    std::array<std::int32_t, 3> a{}, bb{}, c{};
    std::array<float, 3> tr{};
    if (!Read_Fields(read, "iiifiiifiiif", a, tr[0], bb, tr[1], c, tr[2])) return false;
    r = {a, bb, c};
    t = {tr[0], tr[1], tr[2]};
    // The group takes the operator as its text gives it: a translation of the matrix line is
    // the fraction its text writes (0.3333 is 1/3), as for an operator given as a text.
    std::string text;
    orvl::Sym_Op_To_Text(r, t, text, 80);
    b.ops.push_back(orvl::Read_Operator_Text(text).Op);
    // The displacement matrices of the operator come first, then its magnetic ones.
    const std::int32_t nd = b.displacement ? d.DepMat : 0, nm = b.magnetic ? std::max(it.Ireps, 0) : 0;
    for (std::int32_t k = 0; k < nd + nm; ++k) {
      const bool displacement = k < nd;
      orvl::Int_Matrix_3x3 m{};
      float& phase = d.Operator_Matrices[displacement ? 3 : 1][u][static_cast<std::size_t>(displacement ? k : k - nd)].R;
      if (!Matrix_Line(read, m, phase)) return false;
      (displacement ? displacements : matrices).push_back(m);
    }
  } else {
    std::string line;
    if (!Block_Line(read, b, line)) return false;
    if (j == 1) b.generators = orvl::Lower_Case(line.substr(0, 3)) == "gen";
    if (it.Isy == Symmetry_Input::Magnetic_Group) {
      orvl::Int_Matrix_3x3 m{};
      if (!Shubnikov_Line(read, b, line, r, t, m)) return false;
      matrices.push_back(m);
      d.Operator_Matrices[1][u][0].R = 0.0f;
    } else {
      if (!Operator_From_Text(read, b, line, 6, r, t)) return false;
      b.ops.push_back({r, t});
      if (b.basis) {
        if (!Basis_Lines(read, b, j)) return false;
      } else if (b.magnetic) {
        if (!Matrix_Text_Lines(read, b, j, matrices, displacements)) return false;
      }
    }
  }
  if (b.magnetic && !b.basis)
    for (std::size_t k = 0; k < matrices.size(); ++k) d.Operator_Matrices[0][u][k].I = Matrix_Index(messages, matrices[k]);
  for (std::size_t k = 0; k < displacements.size(); ++k)
    d.Operator_Matrices[2][u][k].I = Matrix_Index(messages, displacements[k]);
  return true;
}

/// Steps 5 and 6: drops a centring copy of an earlier operator, else keeps the operator.
void Keep_Operator(const Messages_Type& messages, Block_Type& b, std::int32_t j, const orvl::Int_Matrix_3x3& r,
                   const orvl::Real_Vector_3& t, bool keep_copies) {
  Phase_Data_Type& d = *b.d;
  std::int32_t ind = 0;
  orvl::Rotation_Indices_In_Reference(r, b.hexagonal ? 25 : 1, b.hexagonal ? 36 : 24, ind);
  if (j > 1 && b.centring.size() > 1 && !keep_copies)
    for (std::int32_t i = 0; i < b.kept; ++i) {
      if (d.Operator_Items[0][static_cast<std::size_t>(i)].I != ind) continue;
      for (const auto& c : b.centring) {
        if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f) continue;
        float diff = 0.0f;
        for (std::size_t m = 0; m < 3; ++m) {
          float x = t[m] + c[m];
          if (x >= 1.0f) x -= 1.0f;
          diff += std::fabs(x - d.Operator_Vectors[static_cast<std::size_t>(i) + N_EQ * m].R);
        }
        if (diff < 1.0e-4f) return;
      }
    }
  if (b.kept >= N_EQ) {
    WRITE_MESSAGE(messages, " Warning!!, symmetry op. are possibly wrong!");
    WRITE_MESSAGE(messages, " Please, supply your own symmetry operators");
    return;
  }
  d.Operator_Items[0][static_cast<std::size_t>(b.kept)].I = ind;
  for (std::size_t m = 0; m < 3; ++m) d.Operator_Vectors[static_cast<std::size_t>(b.kept) + N_EQ * m].R = t[m];
  ++b.kept;
}

/// Step 2: the counts line of a block of operators read from the file, with its checks.
bool Read_Counts(const Model_Type& model, Read_State_Type& read, Block_Type& b) {
  Phase_Data_Type& d = *b.d;
  Phase_Items_Type& it = d.Items;
  if (b.displacement) {
    if (!Read_Fields(read, "iiiii", it.Nsym, it.Cen, it.Laue, d.DepMat, it.Ireps)) return false;
    if (d.DepMat < 0 || d.DepMat > NMAGM) {
      Content_Error(read, " The number of displacement matrices (DepMat) must be 0 to 8. Phase: " + Phase_No(b.phase));
      return false;
    }
    // A Shubnikov operator line carries its time inversion only.
    if (it.Isy == Symmetry_Input::Magnetic_Group && d.DepMat != 0) {
      Content_Error(read, " Displacement matrices (DepMat) cannot follow Shubnikov operators (Isy = 2). Phase: " +
                             Phase_No(b.phase));
      return false;
    }
  } else if (it.Isy == Symmetry_Input::Basis_Functions) {
    if (!Read_Fields(read, "iiiii", it.Nsym, it.Cen, it.Laue, it.Ireps, it.N_Bas)) return false;
    if (it.N_Bas < 0 || it.N_Bas > NBASIS) {
      Content_Error(read, " The number of basis functions (N_Bas) must be 0 to 12. Phase: " + Phase_No(b.phase));
      return false;
    }
    std::array<std::int32_t, NBASIS> ind{};
    if (!Read_Fields(read, "iiiiiiiiiiii", ind)) return false;
    d.Basis_Imaginary = {};
    std::copy_n(ind.begin(), it.N_Bas, d.Basis_Imaginary.begin());
  } else {
    if (!Read_Fields(read, "iiii", it.Nsym, it.Cen, it.Laue, it.Ireps)) return false;
  }
  if (it.Nsym < 0 || it.Nsym > N_EQ) {
    Content_Error(read, orvl::Fortran_Write("(a,i0,a,i3)", " Wrong number of symmetry operators: ", it.Nsym,
                                           " (at most 384) Phase: ", b.phase));
    return false;
  }
  it.Cen = std::max(it.Cen, 1);
  if (it.Isy == Symmetry_Input::Magnetic_Group) it.Ireps = 1;
  if (b.basis) {
    std::int32_t before = 0;
    for (std::int32_t p = 1; p < b.phase; ++p) before += std::abs(model.Phase_Data_Set(p).Items.Ireps);
    if (before + std::abs(it.Ireps) > NIREPS) {
      Content_Error(read, " Too many irreducible representations. Phase: " + Phase_No(b.phase));
      return false;
    }
    d.First_Irrep = before;
  }
  if (!b.magnetic) {
    it.Ireps = 0;
  } else if (std::abs(it.Ireps) > NMAGM) {
    Content_Error(read, " Too many magnetic rotation matrices in phase " + Phase_No(b.phase));
    return false;
  }
  return true;
}

/// Step 10: the time-reversal symbols of the operators, 25 to a line.
bool Read_Time_Reversal(Read_State_Type& read, Block_Type& b) {
  Phase_Data_Type& d = *b.d;
  Phase_Items_Type& it = d.Items;
  it.Ireps = 1;
  const std::int32_t k = std::min(it.Nsym + (it.Cen != 1 ? 1 : 0), N_TIME_REVERSAL);
  d.N_Time_Reversal = k;
  d.Time_Reversal = {};
  for (std::int32_t first = 0; first < k; first += 25) {
    std::array<std::int32_t, 25> s{};
    if (!Read_Fields(read, std::string(25, 'i'), s)) return false;
    std::copy_n(s.begin(), std::min(25, k - first), d.Time_Reversal.begin() + first);
  }
  for (std::int32_t l = 0; l < k; ++l)
    if (d.Time_Reversal[static_cast<std::size_t>(l)] != 1 && d.Time_Reversal[static_cast<std::size_t>(l)] != -1) {
      Content_Error(read, orvl::Fortran_Write("(a,i3,a)",
                                             " Error Reading time reversal symbols! ...please provide +1 or -1 for the first ",
                                             k, " symmetry operators"));
      return false;
    }
  for (std::int32_t l = 0; l < it.Nsym; ++l) {
    const std::int32_t ind = d.Operator_Items[0][static_cast<std::size_t>(l)].I;
    // A rotation of negative determinant has a negative reference index.
    d.Operator_Matrices[0][static_cast<std::size_t>(l)][0].I =
        d.Time_Reversal[static_cast<std::size_t>(l)] * (ind < 0 ? -1 : 1) * ind;
    d.Operator_Matrices[1][static_cast<std::size_t>(l)][0].R = 0.0f;
  }
  if (k > 0 && d.Time_Reversal[static_cast<std::size_t>(k - 1)] == -1)
    for (std::int32_t l = 0; l < it.Nsym && it.Nsym + l < N_EQ; ++l) {
      d.Operator_Matrices[0][static_cast<std::size_t>(it.Nsym + l)][0].I =
          -d.Operator_Matrices[0][static_cast<std::size_t>(l)][0].I;
      d.Operator_Matrices[1][static_cast<std::size_t>(it.Nsym + l)][0].R = 0.0f;
    }
  return true;
}

/// The group of the operators that the block lists, whatever its symbol names: the listed
/// operators with the centring translations of the symbol's lattice and, for Cen = 2, the
/// inversion at the origin.
void Group_Of_Listed_Operators(const Block_Type& b, std::span<const orvl::Real_Vector_3> centring, std::int32_t cen,
                               orvl::Space_Group_Type& group) {
  std::vector<orvl::Sym_Op_Type> generators = b.ops;
  for (const orvl::Real_Vector_3& c : centring) {
    if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f) continue;
    generators.push_back({{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, c});
  }
  if (cen == 2) generators.push_back({{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0.0f, 0.0f, 0.0f}});
  orvl::Set_SpaceGroup(" ", group, std::span<const orvl::Sym_Op_Type>(generators), "GEN");
}

}  // namespace

void READ_MAGNETIC_SYMMETRY(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                            std::int32_t phase, std::string_view symbol, std::int32_t) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  Block_Type b;
  b.d = &d;
  b.phase = phase;
  b.magnetic = Magnetic_Kind(it.Jbt);
  b.displacement = Displacement_Kind(it.Jbt);
  // The counts line of a phase with displacement matrices has no place for basis functions.
  b.basis = it.Isy == Symmetry_Input::Basis_Functions && b.magnetic && !b.displacement;
  d.DepMat = 0;
  const auto centring = Centring_Of(symbol);
  std::int32_t n = static_cast<std::int32_t>(centring.size());
  b.centring.assign(centring.begin(), centring.end());
  d.Basis_Functions.clear();
  d.N_Time_Reversal = 0;
  d.Rebuilt_Group = false;
  if (it.Isy != Symmetry_Input::Symbol) {
    it.N_Symmetry_Lines = 0;
    if (!Read_Counts(model, read_state, b)) return;
    if (it.Ireps != 0) {
      it.Multiplicity_2 = static_cast<float>(n);
    } else {
      it.Multiplicity_2 = static_cast<float>(n * it.Cen);
      b.centring.resize(1);
    }
    b.hexagonal = Has_Hexagonal_Axes(it.Laue);
    if (b.basis)
      d.Basis_Functions.assign(static_cast<std::size_t>(it.Nsym * std::abs(it.Ireps) * it.N_Bas), {});
  } else {
    const orvl::Space_Group_Type& g = d.Space_Group;
    it.Nsym = g.Multiplicity;
    it.Laue = static_cast<Laue_Class>(orvl::Laue_Class_Number(g.Laue_Class));
    it.Cen = std::max(g.Centric_Code, 1);
    it.Ireps = 0;
    // The group's own centring: the symbol may be a Hall symbol or a number.
    b.centring = g.Centring_Vectors;
    n = std::max(g.Num_Lattice, 1);
    it.Multiplicity_2 = static_cast<float>(n * it.Cen);
    b.hexagonal = g.Hexagonal_Axes;
  }
  it.Multiplicity_3 = static_cast<std::int32_t>(it.Multiplicity_2 * it.Multiplicity_2);
  const std::int32_t count = it.Isy == Symmetry_Input::Symbol ? std::min<std::int32_t>(it.Nsym, static_cast<std::int32_t>(d.Space_Group.Sym_Ops.size()))
                                         : it.Nsym;
  for (std::int32_t j = 1; j <= count; ++j) {
    orvl::Int_Matrix_3x3 r{};
    orvl::Real_Vector_3 t{};
    if (it.Isy == Symmetry_Input::Symbol) {
      const orvl::Sym_Op_Type& op = d.Space_Group.Sym_Ops[static_cast<std::size_t>(j - 1)];
      r = op.Rotation;
      t = op.Translation;
      std::int32_t ind = 0;
      orvl::Rotation_Indices_In_Reference(r, b.hexagonal ? 25 : 1, b.hexagonal ? 36 : 24, ind);
      // With the centre at the origin only the operators of positive index are kept.
      if (it.Cen == 2 && ind < 0) continue;
    } else if (!Read_Operator(messages, read_state, b, j, r, t)) {
      return;
    }
    Keep_Operator(messages, b, j, r, t, it.Isy == Symmetry_Input::Magnetic_Group);
  }
  if (it.Isy != Symmetry_Input::Symbol) {
    if (b.magnetic) {
      // The symbol of a magnetic phase serves its reflections; the operators, the magnetic ones.
      std::string s(symbol);
      orvl::Set_SpaceGroup(s, d.Space_Group, std::span<const orvl::Sym_Op_Type>(b.ops), std::nullopt);
    } else {
      Group_Of_Listed_Operators(b, centring, it.Cen, d.Space_Group);
    }
    if (orvl::Symmetry_Error()) {
      Content_Error(read_state, " Error in the symmetry operators of phase" + Phase_No(phase) + ": " +
                             orvl::Trim_Text(orvl::Symmetry_Error_Text()), 100, false);
      return;
    }
    if (!b.magnetic && it.Ireps == 0) {
      // The structure factors run over the reduced operators of the group built, times its
      // centring and its inversion at the origin: the factor is the group's own, also when
      // the listed operators hold the inversion that Cen = 1 does not add.
      const orvl::Space_Group_Type& g = d.Space_Group;
      it.Multiplicity_2 = static_cast<float>(std::max(g.Num_Lattice, 1) * std::max(g.Centric_Code, 1));
      it.Multiplicity_3 = static_cast<std::int32_t>(it.Multiplicity_2 * it.Multiplicity_2);
    }
    if (!b.generators) {
      d.Rebuilt_Group = true;
      const std::string letter = orvl::Trim_Text(d.Space_Group.Lattice_Letter);
      std::string sym = orvl::Adjust_Left(d.Space_Group_Symbol);
      if (!letter.empty() && !sym.empty() && sym[0] != letter[0]) {
        sym[0] = letter[0];
        d.Space_Group_Symbol = sym;
      }
    }
  }
  it.Nsym = b.kept;
  if (Model_Of(it.Jbt) == Phase_Kind::Crystal_Magnetic && it.Isy == Symmetry_Input::Symbol && it.Mag == 1) Read_Time_Reversal(read_state, b);
}

}  // namespace ks
