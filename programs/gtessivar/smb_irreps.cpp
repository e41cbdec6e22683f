// smb_irreps.cpp
// The irreps block of a .smb file from the tables: the irreps of the group that belong to
// k (same star size, first arm within 0.001 of k), with the real matrix of every operator,
// for the full group or the extended little group.
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/metrics/kvector_groups.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/gtessivar/pir_tables.hpp"

namespace gtessivar {
namespace {

struct Selected_Type {
  int32_t Irrep = 0;
  int32_t Dim = 0;
  std::string Label;
};

std::string Value_Text(float v, bool integral) {
  if (integral) return orvl::Fortran_Write("(i3)", static_cast<std::int64_t>(std::lround(v)));
  return orvl::Fortran_Write("(f10.5)", static_cast<double>(v));
}

}  // namespace

bool Pir_Write_Smb_Irreps(PIR_Table_Type& t, bool& table_read, const std::string& directory,
                          const std::string& symbol, const std::array<float, 3>& k, bool elg,
                          std::vector<std::string>& lines, std::string& message) {
  if (!table_read) {
    if (!Pir_Data_Read(t, directory, message)) return false;
    table_read = true;
  }
  const std::string text = orvl::Trim_Text(symbol);
  if (orvl::Strip_Text(text).empty()) {
    message = "No space group is given for the irreps of the tables";
    return false;
  }
  int32_t g = 0;
  {
    char* end = nullptr;
    const std::string s = orvl::Strip_Text(text);
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end != s.c_str() && *end == '\0' && v >= -1000 && v <= 1000) g = static_cast<int32_t>(v);
  }
  orvl::Space_Group_Type group;
  orvl::Set_SpaceGroup(orvl::Strip_Text(text), group);
  if (orvl::Symmetry_Error()) {
    message = "The space group " + orvl::Strip_Text(text) + " cannot be built";
    return false;
  }
  if (g == 0) {
    std::string compact;
    if (!Pir_Compact_Symbol(text, compact)) {
      message = "The space-group symbol " + orvl::Strip_Text(text) + " has too many blanks";
      return false;
    }
    for (int32_t i = 1; i <= 230 && g == 0; ++i)
      if (Pir_Group_Symbol(i) == compact) g = i;
  }
  if (g < 1 || g > 230) {
    message = "The space group " + orvl::Strip_Text(text) + " is none of the standard symbols of the tables";
    return false;
  }
  orvl::Group_k_Type gk;
  orvl::Build_Group_k({k[0], k[1], k[2]}, group, gk);
  const std::array<double, 3> kp = {static_cast<double>(k[0]), static_cast<double>(k[1]), static_cast<double>(k[2])};
  std::vector<Selected_Type> chosen;
  int32_t n_ops = 0;
  for (int32_t ir = Pir_First_Irrep(g); ir <= Pir_Last_Irrep(g); ++ir) {
    const PIR_Irrep_Type& p = t.Irreps[static_cast<std::size_t>(ir - 1)];
    if (p.N_Ops == 0) continue;
    if (n_ops == 0) n_ops = p.N_Ops;
    if (p.Star_Size != gk.Num_Star) continue;
    const std::array<double, 3> k1 = Pir_Arm_Vector(t, ir, 1, kp, true);
    const float diff = static_cast<float>(std::fabs(k1[0] - kp[0]) + std::fabs(k1[1] - kp[1]) + std::fabs(k1[2] - kp[2]));
    if (diff > 0.001f) continue;
    chosen.push_back({ir, p.Dim, orvl::Trim_Text(p.Label)});
  }
  if (chosen.empty()) {
    message = "No irrep of the tables belongs to this k in " + orvl::Trim_Text(Pir_Group_Symbol(g));
    return false;
  }
  if (static_cast<int32_t>(chosen.size()) > Pir_Max_Selected) {
    message = std::to_string(chosen.size()) + " irreps of the tables belong to this k: at most " +
              std::to_string(Pir_Max_Selected) + " can be written";
    return false;
  }
  for (const Selected_Type& s : chosen)
    if (t.Irreps[static_cast<std::size_t>(s.Irrep - 1)].N_Ops != n_ops) {
      message = "The irreps of " + orvl::Trim_Text(Pir_Group_Symbol(g)) + " in the tables have different operators";
      return false;
    }
  int32_t divisor = 1;
  if (elg) {
    divisor = gk.Minus_K_Equivalent ? gk.Num_Star : gk.Num_Star / 2;
    if (divisor < 1) {
      message = "The extended little group cannot be formed: the star of k has one vector and k is not "
                "equivalent to -k";
      return false;
    }
  }
  std::vector<int32_t> dims;
  for (const Selected_Type& s : chosen) dims.push_back(elg ? s.Dim / divisor : s.Dim);
  for (int32_t d : dims)
    if (d < 1) {
      message = "The extended little group cannot be formed: an irrep is smaller than the star of k";
      return false;
    }
  lines.push_back("! Put the number of operators, irreps and dimensions of each irrep   " + text);
  std::string head = elg ? "EXTENDED_LITTLE_GROUP " : "FULL_GROUP_IR ";
  head += orvl::Fortran_Write("(2I4)", n_ops, static_cast<int32_t>(chosen.size()));
  for (int32_t d : dims) head += orvl::Fortran_Write("(I3)", d);
  lines.push_back(head);
  // Matrix pass: [irrep][operator] -> the leading block, row by row.
  std::vector<std::vector<std::vector<float>>> mats(chosen.size());
  std::vector<std::string> op_text(static_cast<std::size_t>(n_ops));
  for (std::size_t n = 0; n < chosen.size(); ++n) {
    const int32_t ir = chosen[n].Irrep;
    const std::array<double, 3> k1 = Pir_Arm_Vector(t, ir, 1, kp, true);
    const int32_t dim = dims[n];
    mats[n].resize(static_cast<std::size_t>(n_ops));
    for (int32_t j = 1; j <= n_ops; ++j) {
      Op_Matrix m{};
      Pir_Matrix d;
      if (!Pir_Unpack_Operator_Matrix(t, ir, j, m, message) ||
          !Pir_Irmatrix(t, ir, k1, m, d, chosen[n].Dim, message)) {
        lines.back() = std::string(100, ' ');
        return false;
      }
      orvl::Int_Matrix_3x3 r{};
      orvl::Real_Vector_3 tr{};
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) r[a][b] = m[a][b] / m[3][3];
        tr[a] = static_cast<float>(m[a][3]) / static_cast<float>(m[3][3]);
      }
      orvl::Sym_Op_To_Text(r, tr, op_text[static_cast<std::size_t>(j - 1)], 40);
      auto& v = mats[n][static_cast<std::size_t>(j - 1)];
      for (int32_t a = 0; a < dim; ++a)
        for (int32_t b = 0; b < dim; ++b) v.push_back(static_cast<float>(d(a, b)));
    }
  }
  for (int32_t j = 1; j <= n_ops; ++j) {
    lines.push_back("SG_SYMM: " + orvl::Trim_Text(op_text[static_cast<std::size_t>(j - 1)]));
    for (std::size_t n = 0; n < chosen.size(); ++n) {
      const auto& v = mats[n][static_cast<std::size_t>(j - 1)];
      const bool integral = orvl::Is_Integral_Vector(v);
      std::string line = orvl::Remove_Blanks(orvl::Fortran_Write("(A,I2,A)", "IRREPR#", static_cast<int32_t>(n + 1),
                                                                 " (" + chosen[n].Label + "):"));
      line = orvl::Trim_Text(line) + "  ";
      for (float x : v) line += Value_Text(x, integral);
      lines.push_back(line);
    }
  }
  return true;
}

}  // namespace gtessivar
