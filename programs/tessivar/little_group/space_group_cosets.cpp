// space_group_cosets.cpp
// The space group of tessivar from a symbol or from a list of generators, its generators as
// Seitz matrices and its translational coset representatives, with their listing.
#include <cmath>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/tessivar/little_group/little_group_driver.hpp"

namespace tessivar {

std::array<int32_t, 3> Translation_24(int32_t Lun, const orvl::Real_Vector_3& t, int32_t gen) {
  std::array<int32_t, 3> n{};
  for (int j = 0; j < 3; ++j) {
    n[j] = static_cast<int32_t>(std::lround(t[j] * 24.0f));
    if (std::fabs(t[j] * 24.0f - static_cast<float>(n[j])) > 0.001f)
      (void)orvl::Unit_Write(Lun, "(A,I1,A,I1,A,F10.5,A,I3,A)", " => Warning: component ", j + 1,
                             " of the translation of generator ", gen, " (", t[j],
                             ") is rounded to ", n[j], "/24");
  }
  return n;
}

namespace {

std::string Operator_Text(const Seitz_Matrix& s, std::size_t length) {
  orvl::Int_Matrix_3x3 rot{};
  orvl::Real_Vector_3 t{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rot[i][j] = s.M[i][j];
    t[i] = static_cast<float>(s.M[i][3]) / 24.0f;
  }
  std::string text;
  orvl::Sym_Op_To_Text(rot, t, text, length);
  return orvl::Pad_Text(text, length);
}

}  // namespace

std::string Seitz_Text(const Seitz_Matrix& s, std::size_t length) { return Operator_Text(s, length); }

void Char_Positions(const std::string& Text, char C, int32_t& Npos, std::vector<int32_t>& Pos) {
  std::fill(Pos.begin(), Pos.end(), 0);
  Npos = 0;
  for (std::size_t i = 0; i < Text.size(); ++i)
    if (Text[i] == C) {
      ++Npos;
      if (static_cast<std::size_t>(Npos) > Pos.size()) Pos.resize(Npos, 0);
      Pos[Npos - 1] = static_cast<int32_t>(i + 1);
    }
}

void Get_SpaceGroup_Generators(int32_t Lun, const std::string& Spg_Text, bool Gen_Given,
                               const std::optional<std::string>& Spg_Symbol,
                               orvl::Space_Group_Type& SpG, int32_t& Ngen,
                               std::vector<Seitz_Matrix>& Gens) {
  if (Gen_Given) {
    const std::string text = orvl::Trim_Text(Spg_Text);
    int32_t m = 0;
    std::vector<int32_t> pos(12, 0);
    Char_Positions(text, ';', m, pos);
    if (m + 1 > Max_Generator_Texts)
      throw Tessivar_Error(" => Too many generators (" + std::to_string(m + 1) + ") in: " + text +
                           "\n => At most " + std::to_string(Max_Generator_Texts) + " are possible");
    std::vector<std::string> texts;
    std::size_t from = 0;
    for (int32_t k = 0; k <= m; ++k) {
      const std::size_t to = k < m ? static_cast<std::size_t>(pos[k] - 1) : text.size();
      const std::string piece = text.substr(from, to - from);
      if (orvl::Len_Trim(piece) > Generator_Text_Length)
        throw Tessivar_Error(" => The generator \"" + orvl::Strip_Text(piece) + "\" is longer than " +
                             std::to_string(Generator_Text_Length) + " characters");
      texts.push_back(orvl::Pad_Text(piece, Generator_Text_Length));
      from = to + 1;
    }
    orvl::Set_SpaceGroup(Spg_Text, SpG, std::span<const std::string>(texts), m + 1, "gen");
  } else if (Spg_Symbol) {
    orvl::Set_SpaceGroup(*Spg_Symbol, SpG, std::nullopt, std::nullopt, "ITC");
  } else {
    orvl::Set_SpaceGroup(Spg_Text, SpG, std::nullopt, std::nullopt, std::nullopt, true);
  }
  if (orvl::Symmetry_Error() || SpG.Multiplicity < 1 || SpG.Sym_Ops.empty())
    throw Tessivar_Error(" => Generators of the Space group: " + orvl::Trim_Text(Spg_Text) +
                         " not determined!\n => Please provide the generators in a XX.in file");
  orvl::Write_SpaceGroup_Info(SpG, Lun);
  // The group of the identity alone has no generator beyond operator 1.
  const int32_t g = std::max(0, std::min(SpG.Num_Generators, SpG.Num_Ops - 1));
  Gens.clear();
  for (int32_t k = 1; k <= g; ++k) {
    const orvl::Sym_Op_Type& op = SpG.Sym_Ops.at(orvl::Slot(k + 1));
    std::array<std::array<int32_t, 3>, 3> rot{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rot[i][j] = op.Rotation[i][j];
    Gens.push_back(Seitz_From(rot, Translation_24(Lun, op.Translation, k)));
  }
  const std::array<std::array<int32_t, 3>, 3> minus_one{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  if (SpG.Centric_Code == 2) {
    Gens.push_back(Seitz_From(minus_one, {0, 0, 0}));
  } else if (SpG.Centric_Code == 0) {
    const orvl::Sym_Op_Type& op = SpG.Sym_Ops.at(orvl::Slot(SpG.Num_Ops + 1));
    Gens.push_back(Seitz_From(minus_one, Translation_24(Lun, op.Translation, g + 1)));
  }
  Ngen = static_cast<int32_t>(Gens.size());
  (void)orvl::Write_Record(Lun, "");
  (void)orvl::Unit_Write(Lun, "(A,I3)", " => Number of generators of space group: ", Ngen);
  (void)orvl::Write_Record(Lun, "");
  for (int32_t k = 1; k <= g; ++k)
    (void)orvl::Unit_Write(Lun, "(A,I1,A,A)", " GEN(", k, "): ",
                           orvl::Pad_Text(SpG.Op_Texts.at(orvl::Slot(k + 1)), 50));
  if (SpG.Centric_Code == 0 || SpG.Centric_Code == 2)
    (void)orvl::Unit_Write(Lun, "(A,I1,A,A)", " GEN(", Ngen, "): ",
                           orvl::Pad_Text(SpG.Op_Texts.at(orvl::Slot(SpG.Num_Ops + 1)), 50));
}

void Get_Coset_Representatives(int32_t Lun, const std::string& Spg_Text, bool Gen_Given,
                               const std::optional<std::string>& Spg_Symbol,
                               orvl::Space_Group_Type& SpG, int32_t& Ncos, Operator_List& Cosets) {
  int32_t ngen = 0;
  std::vector<Seitz_Matrix> gens;
  Get_SpaceGroup_Generators(Lun, Spg_Text, Gen_Given, Spg_Symbol, SpG, ngen, gens);
  Cosets.Clear();
  Cosets(1) = Seitz_Identity();
  int32_t count = 2;
  for (int32_t i = 1; i <= ngen; ++i) {
    const int32_t start = count;
    Add_Generator_Cosets(Cosets, gens[static_cast<std::size_t>(i - 1)], count, start);
  }
  Ncos = count - 1;
  (void)orvl::Write_Record(Lun, "");
  (void)orvl::Write_Record(Lun, "  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: " + Spg_Text);
  (void)orvl::Write_Record(Lun, "");
  (void)orvl::Write_Record(Lun, "  Num          Symmetry-Element                  Eqv. Positions ");
  (void)orvl::Write_Record(Lun, " -------------------------------------------------------------- ");
  for (int32_t i = 1; i <= Ncos; ++i) {
    std::string symbol;
    if (static_cast<std::size_t>(i) <= SpG.Op_Texts.size())
      orvl::Symmetry_Symbol_From_Text(SpG.Op_Texts[orvl::Slot(i)], symbol);
    (void)orvl::Unit_Write(Lun, "(A,I3,A,A,A)", " (", i, ")   ", orvl::Pad_Text(symbol, 40),
                           orvl::Trim_Text(Operator_Text(Cosets(i), 30)));
  }
  (void)orvl::Write_Record(Lun, "  ");
}

}  // namespace tessivar
