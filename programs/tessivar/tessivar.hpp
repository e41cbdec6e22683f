// tessivar.hpp
// The irreps program tessivar: from a space group, a propagation vector k and atom sites
// (a .smb keyword file or a QKD file) it obtains the irreducible representations of the
// little group of k (computed, or read from a block of the input), and writes the listing
// (.qnr) and the block of lines for a magnetic phase of the control file (.ks). The whole
// run state is one Tessivar_Run_Type record, created by Tessivar_Main and passed by reference.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "library/metrics/kvector_groups.hpp"
#include "library/text/field_fit.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/tessivar/little_group/little_group_driver.hpp"
#include "programs/tessivar/smb_input/smb_input.hpp"

namespace tessivar {

inline constexpr int32_t Max_Sites = 250;
/// The field the listing and the block file write site positions in (3F8.4).
inline constexpr orvl::Field_Type Position_Field{8, 4};

/// Sublattices of one site: positions, labels, operator texts and symbols (entry j - 1 is
/// sublattice j).
struct Site_Type {
  int32_t Site_N_Sublattices = 0;
  std::vector<orvl::Real_Vector_3> Sublattice_Pos;
  std::vector<std::string> Sublattice_Label;    // 8 characters
  std::vector<std::string> Sublattice_Op_Text;  // 60
  std::vector<std::string> Sublattice_Symbol;   // 60
  int32_t Input_Line = 0;                       // the ATOM or SUBL line of the site (from 1)
};

/// The representations of the site being analysed (rebuilt for every site; operator g and
/// atom j from 1).
struct Site_Analysis_Type {
  Site_Analysis_Type();
  Numbered_Table<int32_t, 2> Atom_Image;                    // (g, j)
  Numbered_Table<orvl::Real_Vector_3, 2> Returning_Vector;  // (g, j)
  Numbered_Table<float, 2> Phase_kT;                        // (g, j)
  Numbered_Table<orvl::Int_Matrix_3x3, 1> Vector_Rep;       // (g)
  Numbered_Table<float, 1> Ch_V, Chr_P, Chi_P;              // (g)
  Numbered_Table<char, 1> Phase_Sign;                       // (j)
  Numbered_Table<int32_t, 1> N_nu, N_nu_Perm;               // (irrep)
};

/// Everything one run of tessivar reads and builds.
struct Tessivar_Run_Type {
  Tessivar_Run_Type();
  // Files.
  std::string File_Code, Input_File_Name, Listing_File_Name;
  int32_t Lun = 2;           // listing unit
  int32_t Block_Unit = 4;    // unit of the control-file block
  // Input.
  std::string Title, Space_Group_Symbol, Generators_Text, BZ_Label, Lattice_Letter;
  std::array<float, 3> Kvec{};
  // Flags.
  bool Spgr_Given = false, Generators_Known = false, Kvec_Given = false, Basir_Given = false;
  bool Irreps_From_Input = false, Full_Group_Irreps = false, Extended_Little_Group = false;
  bool Sites_Ready = false, Too_Many_Sites = false, Full_Output = true, K_Equiv_Minus_K = false;
  int32_t Polar_Vectors = 1;  // 1 polar vectors (displacements), 0 axial (magnetic moments)
  int32_t Cell_Option = 1;
  // Operators of the representation group.
  int32_t N_Group_Ops = 0;
  Numbered_Table<std::string, 1> Group_Op_Text;   // 40 characters
  Numbered_Table<int32_t, 3> Group_Op_Rot;        // (i, j, op)
  Numbered_Table<float, 2> Group_Op_Trans;        // (i, op)
  Numbered_Table<std::string, 1> Group_Op_Label;  // 10 characters
  // Set by the report of the irreps (standard form of the operators).
  Numbered_Table<float, 1> Group_Op_Phase;           // k.L, L the lattice vector of the reduction
  Numbered_Table<std::string, 1> Group_Op_Int_Symbol;  // 40 characters
  Numbered_Table<std::string, 1> Group_Op_Seitz;     // 15 characters
  Numbered_Table<int32_t, 1> Group_Op_Det;
  // Irreducible representations.
  int32_t N_Irreps = 0;
  Numbered_Table<int32_t, 1> Irrep_Dim;
  Numbered_Table<float, 4> Irrep_Modulus, Irrep_Phase;  // (r, s, irrep, op), phase in turns
  std::vector<bool> Complex_Irrep;  // irrep l at [l - 1]: read with a negative dimension
  Numbered_Table<float, 2> Irrep_Char_Re, Irrep_Char_Im;  // (irrep, op), set by the report
  // Groups.
  orvl::Space_Group_Type Space_Group;
  orvl::Group_k_Type Group_k;
  // Sites.
  int32_t N_Sites = 0;
  std::vector<Site_Type> Site_Table;  // site s at [s - 1]
  Site_Analysis_Type Site;             // the site being analysed
  // Input lines as read, and the line of the block keyword (0 when none).
  std::vector<std::string> Lines;
  int32_t Block_Line = 0;
};

/// The integrality tolerance of the mathematics library for one stage of the run: set on
/// construction, the previous value restored on leaving, so that no stage inherits the
/// tolerance of another.
class Tolerance_Scope {
 public:
  explicit Tolerance_Scope(float tolerance);
  ~Tolerance_Scope();
  Tolerance_Scope(const Tolerance_Scope&) = delete;
  Tolerance_Scope& operator=(const Tolerance_Scope&) = delete;

 private:
  float Saved_;
};
inline constexpr float Input_Tolerance = 0.001f;
inline constexpr float Basis_Tolerance = 0.002f;

/// The irreps of the little group of k computed by Zak's method; fills the operators and
/// representations of the run and Space_Group.
/// `Standard` says that Group_Text is a tabulated symbol whose generators are to be used.
void Get_Irreps_Little_Group(Tessivar_Run_Type& run, int32_t Lun, const std::array<float, 3>& K,
                             const std::string& Label, const std::string& Group_Text, bool Gen_Given,
                             bool Standard);
/// The group and the listing of the representations read from the input block.
void Read_Group_Irreps(Tessivar_Run_Type& run, int32_t Lun, const std::array<float, 3>& K,
                       const std::string& Label, const std::string& Spg_Symbol);

/// The report of the irreps on the listing; brings the operators into standard form
/// (translations in [0,1), matrices turned by k.L) and fills characters and determinants.
void Write_Irreps_Report(Tessivar_Run_Type& run);

/// Images, returning vectors, phases and the vector and permutation representations of
/// site s, with their listing.
void Site_Representations(Tessivar_Run_Type& run, int32_t s);
/// Multiplicities of the irreps in GAMMA and in the permutation representation of the site
/// just analysed (and the exchange multiplets for magnetic moments), with their listing.
void Decompose_Representations(Tessivar_Run_Type& run);

/// The basis functions of one irrep for the site just analysed (na atoms), normalised, with
/// the real constants found in them.
struct Basis_Set_Type {
  int32_t Nbas = 0;
  std::vector<std::vector<std::complex<float>>> Functions;  // function n at [n - 1]; 3 na components, atom j at 3(j-1)
  std::vector<bool> Complex;      // the function had an imaginary part before normalisation
  std::vector<float> Constants;   // r0, r1, ... in order of creation
};
Basis_Set_Type Projected_Basis(Tessivar_Run_Type& run, int32_t nu, int32_t na);

/// "(E_x,E_y,E_z)", with a constant common to every term taken out in front ("r0.(u,-v,0)").
std::string Vector_Expression_Text(const std::array<std::string, 3>& E);
/// The Sk(j) line from its real and imaginary halves: a shared vector merged into
/// "(r0+i.r1).(u,v,0)" with its phase form.
std::string Simplify_Sk_Line(const std::string& real_line, const std::string& imag_part,
                             const std::vector<float>& constants);
/// The block of lines for the control file and the expressions Sk(j) of one irrep.
void Write_Block_Lines(Tessivar_Run_Type& run, int32_t s, const Basis_Set_Type& b);

/// The basis functions of every irrep contained in GAMMA for site s, by projection
/// operators, with their listing and the head of their section of the block file.
void Project_Basis_Functions(Tessivar_Run_Type& run, int32_t s);

/// Reads and interprets the input lines (already in run.Lines), writes their echo.
void Process_Input(Tessivar_Run_Type& run);

/// A fatal input error naming the file and the line (from 1).
[[noreturn]] void Input_Error(const Tessivar_Run_Type& run, int32_t line, const std::string& what);

/// The whole program on its command-line arguments; returns the exit status.
int Tessivar_Main(const std::vector<std::string>& args);

}  // namespace tessivar
