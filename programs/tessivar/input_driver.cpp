// input_driver.cpp
// The input of tessivar: a .smb keyword file or a QKD file with the same keywords (TITLE,
// SHORT_OUTPUT, SPGR, GEN, KVEC, BASIR, ATOM, SUBL and a block of listed representations),
// read line by line into the run record, with its echo in the listing.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "library/math/general_maths.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tessivar/tessivar.hpp"
#include "programs/tessivar/tessivar_sites.hpp"

namespace tessivar {

namespace {

constexpr std::size_t Keyword_Length = 25;
constexpr int32_t Value_Column = 6;

std::string Keyword_Of(const std::string& line) {
  const std::size_t blank = line.find(' ');
  return orvl::Upper_Case(line.substr(0, std::min(blank, Keyword_Length)));
}

bool Is_Comment(const std::string& line) { return !line.empty() && (line[0] == '!' || line[0] == '#'); }

/// The text from column `col` on (empty when the line is shorter).
std::string From_Column(const std::string& line, int32_t col) {
  return line.size() >= static_cast<std::size_t>(col) ? line.substr(static_cast<std::size_t>(col - 1)) : "";
}

bool Whole(double v) { return std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e6; }

/// The text of a block line after its first ":".
std::string After_Colon(const std::string& line) {
  const std::size_t c = line.find(':');
  return c == std::string::npos ? line : line.substr(c + 1);
}

void Read_Block(Tessivar_Run_Type& run) {
  const int32_t kl = run.Block_Line;
  const std::string& head = run.Lines[static_cast<std::size_t>(kl - 1)];
  std::vector<double> v;
  const std::size_t blank = head.find(' ');
  if (blank == std::string::npos || !Read_Reals(head.substr(blank), v) || v.size() < 2 || !Whole(v[0]) ||
      !Whole(v[1]))
    Input_Error(run, kl, "the counts of operators and representations cannot be read");
  const int32_t nops = static_cast<int32_t>(v[0]), nirr = static_cast<int32_t>(v[1]);
  if (nops < 1 || nops > Max_Group_Operators)
    Input_Error(run, kl, std::to_string(nops) + " operators: between 1 and " + std::to_string(Max_Group_Operators) +
                             " are possible");
  if (nirr < 1 || nirr > Max_Irreps)
    Input_Error(run, kl, std::to_string(nirr) + " representations: between 1 and " + std::to_string(Max_Irreps) +
                             " are possible");
  if (static_cast<int32_t>(v.size()) < 2 + nirr) Input_Error(run, kl, "the dimensions of the representations are missing");
  run.N_Group_Ops = nops;
  run.N_Irreps = nirr;
  run.Complex_Irrep.assign(static_cast<std::size_t>(nirr), false);
  for (int32_t j = 1; j <= nirr; ++j) {
    const double d = v[static_cast<std::size_t>(1 + j)];
    if (!Whole(d) || d == 0 || std::fabs(d) > Max_Irrep_Dim)
      Input_Error(run, kl, "the dimension of representation " + std::to_string(j) + " must be a whole number from 1 to " +
                               std::to_string(Max_Irrep_Dim) + " in size");
    run.Irrep_Dim(j) = static_cast<int32_t>(d);
    run.Complex_Irrep[static_cast<std::size_t>(j - 1)] = d < 0;
  }
  int32_t ln = kl;
  auto next = [&](const char* what) -> const std::string& {
    if (ln >= static_cast<int32_t>(run.Lines.size()))
      Input_Error(run, ln, std::string("the block of representations ends before the ") + what);
    return run.Lines[static_cast<std::size_t>(ln++)];
  };
  auto read_matrix = [&](const std::string& line, int32_t j, int32_t i, bool phases) {
    const int32_t d = std::abs(run.Irrep_Dim(j));
    std::vector<double> m;
    if (!Read_Reals(After_Colon(line), m) || static_cast<int32_t>(m.size()) < d * d)
      throw Tessivar_Error(" => Error reading " + orvl::Trim_Text(line) + "\n => (line " + std::to_string(ln) +
                           " of " + run.Input_File_Name + ": " + std::to_string(d * d) + " numbers expected)");
    for (int32_t r = 1; r <= d; ++r)
      for (int32_t s = 1; s <= d; ++s) {
        const float x = static_cast<float>(m[static_cast<std::size_t>((r - 1) * d + s - 1)]);
        if (phases) run.Irrep_Phase(r, s, j, i) = x;
        else run.Irrep_Modulus(r, s, j, i) = x;
      }
  };
  for (int32_t i = 1; i <= nops; ++i) {
    const std::string& op = next("operator lines");
    std::printf("%3d  %s\n", ln, orvl::Trim_Text(op).c_str());
    const std::string text = orvl::Strip_Text(After_Colon(op));
    if (text.size() > Operator_Text_Length)
      Input_Error(run, ln, "the operator text is longer than " + std::to_string(Operator_Text_Length) + " characters");
    orvl::Clear_Symmetry_Error();
    orvl::Int_Matrix_3x3 rot{};
    orvl::Real_Vector_3 tr{};
    orvl::Read_Sym_Op_Text(text, 1, rot, tr);
    if (orvl::Symmetry_Error) Input_Error(run, ln, "the operator \"" + text + "\" cannot be read");
    run.Group_Op_Text(i) = text;
    run.Group_Op_Label(i) = orvl::Fortran_Write("(A,I2,A)", "SYMM_K(", i, ")");
    for (int32_t a = 1; a <= 3; ++a) {
      for (int32_t b = 1; b <= 3; ++b) run.Group_Op_Rot(a, b, i) = rot[a - 1][b - 1];
      run.Group_Op_Trans(a, i) = tr[a - 1];
    }
    for (int32_t j = 1; j <= nirr; ++j) {
      read_matrix(next("amplitude lines"), j, i, false);
      if (run.Irrep_Dim(j) < 0) {
        const std::string& ph = next("phase lines");
        std::printf("%3d  %s\n", ln, orvl::Trim_Text(ph).c_str());
        read_matrix(ph, j, i, true);
      }
    }
  }
  for (int32_t j = 1; j <= nirr; ++j) run.Irrep_Dim(j) = std::abs(run.Irrep_Dim(j));
}

void Write_Banner(int32_t lun) {
  const std::string plus = "   " + std::string(53, '+');
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, plus);
  (void)orvl::Write_Record(lun, "   +++ PROGRAM:Tessivar (Version 5.00, July 2016)    +++");
  (void)orvl::Write_Record(lun, "   +++               (Tamsen- Velduin)               +++");
  (void)orvl::Write_Record(lun, plus);
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "    The irreducible representations of the little group are computed by Zak's");
  (void)orvl::Write_Record(lun, "    procedure of extension and induction along a chain of subgroups");
  (void)orvl::Write_Record(lun, "    The program is built on the crystallographic library of the suite");
  (void)orvl::Write_Record(lun, "    It continues an earlier version of the program (4.10, November 2012)");
  (void)orvl::Write_Record(lun, "    of the same authors");
  (void)orvl::Write_Record(lun, "");
}

/// A component of k close to a simple fraction takes its exact value.
float Snap_Component(float x) {
  static constexpr std::array<float, 11> fractions = {1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4, 3.0f / 4, 1.0f / 6,
                                                      5.0f / 6, 1.0f / 8, 3.0f / 8, 5.0f / 8, 7.0f / 8};
  for (float f : fractions)
    if (std::fabs(std::fabs(x) - f) < 0.001f) return std::copysign(f, x);
  return x;
}

void Kvec_Line(Tessivar_Run_Type& run, int32_t ln, const std::string& line) {
  // The label is the last two characters; the numbers are read up to the first word that
  // is not one.
  std::vector<double> nums;
  for (const std::string& w : Input_Words(From_Column(line, Value_Column))) {
    std::vector<double> one;
    if (nums.size() == 3 || !Read_Reals(w, one)) break;
    nums.insert(nums.end(), one.begin(), one.end());
  }
  if (nums.size() < 3) Input_Error(run, ln, "KVEC needs three components of k");
  for (int j = 0; j < 3; ++j) run.Kvec[j] = Snap_Component(static_cast<float>(nums[static_cast<std::size_t>(j)]));
  // The listing writes the components of k in F8.5 (and the phase factors of the operators
  // in F8.4): beyond them they would come out as asterisks.
  for (float k : run.Kvec)
    if (const std::string overflow = orvl::Field_Overflow_Text("component of k", k, {8, 5}); !overflow.empty())
      Input_Error(run, ln, overflow);
  const std::string t = orvl::Trim_Text(line);
  run.BZ_Label = t.size() >= 2 ? t.substr(t.size() - 2) : orvl::Pad_Text(t, 2);
  (void)orvl::Unit_Write(run.Lun, "(A,3F8.4)", " => Propagation vector: ", run.Kvec[0], run.Kvec[1], run.Kvec[2]);
  (void)orvl::Write_Record(run.Lun, " => BZ-point labelled as " + run.BZ_Label);
  run.Kvec_Given = true;
  if (run.Irreps_From_Input) return;
  if (!run.Spgr_Given && !run.Generators_Known) return;  // stopped after the keyword pass
  (void)orvl::Write_Record(run.Lun, " => The representations of Gk will be calculated ");
  if (run.Spgr_Given)
    Get_Irreps_Little_Group(run, run.Lun, run.Kvec, run.BZ_Label, run.Space_Group_Symbol, false, run.Generators_Known);
  else
    Get_Irreps_Little_Group(run, run.Lun, run.Kvec, run.BZ_Label, run.Generators_Text, true, false);
  run.Lattice_Letter = run.Space_Group.Lattice_Letter;
  Write_Irreps_Report(run);
}

}  // namespace

std::vector<std::string> Input_Words(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == ',' || c == '\t') c = ' ';
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Read_Reals(const std::string& text, std::vector<double>& out) {
  out.clear();
  for (const std::string& w : Input_Words(text)) {
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // The values are kept in single precision: beyond it they would turn to Infinity and NaN.
    if (end == w.c_str() || *end != '\0' || !std::isfinite(static_cast<float>(v))) return false;
    out.push_back(v);
  }
  return true;
}

void Input_Error(const Tessivar_Run_Type& run, int32_t line, const std::string& what) {
  throw Tessivar_Error(" => Error in line " + std::to_string(line) + " of " + run.Input_File_Name + ": " + what);
}

void Process_Input(Tessivar_Run_Type& run) {
  Write_Banner(run.Lun);
  const int32_t n = static_cast<int32_t>(run.Lines.size());
  for (int32_t i = 1; i <= n; ++i) {
    std::string& line = run.Lines[static_cast<std::size_t>(i - 1)];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = orvl::Trim_Text(orvl::Adjust_Left(line));
    const std::string key = Keyword_Of(line);
    if (key == "LITTLE_GROUP" || key == "FULL_GROUP_IR" || key == "EXTENDED_LITTLE_GROUP") {
      run.Irreps_From_Input = true;
      run.Block_Line = i;
      run.Full_Group_Irreps = key == "FULL_GROUP_IR";
      run.Extended_Little_Group = key == "EXTENDED_LITTLE_GROUP";
    }
  }
  run.N_Sites = 0;
  run.Polar_Vectors = 1;
  run.Cell_Option = 1;
  const Tolerance_Scope tolerance(Input_Tolerance);
  if (run.Irreps_From_Input) Read_Block(run);
  for (int32_t i = 1; i <= n; ++i) {
    const std::string& line = run.Lines[static_cast<std::size_t>(i - 1)];
    if (Is_Comment(line)) continue;
    const std::string key = Keyword_Of(line);
    if (key == "TITLE") {
      const std::size_t b = line.find(' ');
      run.Title = b == std::string::npos ? "" : orvl::Strip_Text(line.substr(b)).substr(0, 132);
      (void)orvl::Write_Record(run.Lun, " => Title:" + run.Title);
    } else if (key == "SHORT_OUTPUT") {
      (void)orvl::Write_Record(run.Lun, " => Short output selected. ");
      run.Full_Output = false;
    } else if (key == "SPGR") {
      run.Space_Group_Symbol = orvl::Strip_Text(From_Column(line, Value_Column).substr(0, 20));
      (void)orvl::Write_Record(run.Lun, " => Symbol of the space group: " + run.Space_Group_Symbol);
      run.Spgr_Given = true;
      run.Generators_Known = false;
      orvl::Err_Spgr_Tables = false;
      std::string gens;
      orvl::Generators_From_HM_Symbol(run.Space_Group_Symbol, gens);
      if (!orvl::Err_Spgr_Tables && !orvl::Trim_Text(gens).empty()) {
        run.Generators_Text = orvl::Strip_Text(gens);
        (void)orvl::Write_Record(run.Lun, " => The given space group " + run.Space_Group_Symbol +
                                              " is standard, IT generators will be used ");
        (void)orvl::Write_Record(run.Lun, " => List of space group generators: " + run.Generators_Text);
        run.Generators_Known = true;
      }
    } else if (key == "GEN") {
      run.Generators_Text = orvl::Strip_Text(From_Column(line, Value_Column)).substr(0, 120);
      (void)orvl::Write_Record(run.Lun, " => List of space group generators: " + run.Generators_Text);
      run.Generators_Known = true;
    } else if (key == "KVEC") {
      Kvec_Line(run, i, line);
    } else if (key == "BASIR") {
      if (line.find("AXI") != std::string::npos) run.Polar_Vectors = 0;
      if (line.find("CEL") != std::string::npos) run.Cell_Option = 0;
      run.Basir_Given = true;
    } else if (key == "ATOM") {
      Atom_Line(run, i, line);
    } else if (key == "SUBL") {
      Subl_Line(run, i, line);
    }
  }
  if (!run.Generators_Known && !run.Spgr_Given)
    throw Tessivar_Error(" => No information on space group is given, please provide SPGR/GEN before KVEC !");
  if (run.Irreps_From_Input) {
    if (run.Full_Group_Irreps) {
      (void)orvl::Write_Record(run.Lun, " => The full representations of the space group are read from the input file ");
    } else if (run.Extended_Little_Group) {
      (void)orvl::Write_Record(run.Lun, " => The representations of the extended little group, G_(k,-k) are read from the input file ");
    } else {
      (void)orvl::Write_Record(run.Lun, " => The representations of Gk are read from the input file ");
    }
    if (run.Full_Group_Irreps || run.Extended_Little_Group) {
      (void)orvl::Write_Record(run.Lun, "    Normally they have been read from the Physically Irreducible Representations database: PIR_data.txt");
      (void)orvl::Write_Record(run.Lun, "    Tables of physically irreducible representations of the 230 space groups (2017 edition)");
    }
    Read_Group_Irreps(run, run.Lun, run.Kvec, run.BZ_Label, run.Space_Group_Symbol);
    // The lattice letter is taken once the group exists, so that centred lattices are tested
    // as centred.
    run.Lattice_Letter = run.Space_Group.Lattice_Letter;
    Write_Irreps_Report(run);
  }
  (void)orvl::Write_Record(run.Lun, "");
  (void)orvl::Write_Record(run.Lun, "");
  (void)orvl::Write_Record(run.Lun, " => Alternative evaluation of the propagation vector group. ");
  (void)orvl::Write_Record(run.Lun, "    The ordering of the symmetry operators may be different ");
  (void)orvl::Write_Record(run.Lun, "    than the sequence numbering given above                 ");
  (void)orvl::Write_Record(run.Lun, "    --------------------------------------------------------");
  orvl::Build_Group_k(run.Kvec, run.Space_Group, run.Group_k, true);
  orvl::Write_Group_k(run.Group_k, run.Lun);
  run.K_Equiv_Minus_K = run.Group_k.Minus_K_Equivalent;
  if (run.N_Sites > 0) Write_Atom_Report(run);
}

}  // namespace tessivar
