// tessivar_main.cpp
// The main program of tessivar: the file code, the input file, the listing (.qnr) and the
// block file (.ks), the input, and the end message. A fatal condition is a Tessivar_Error,
// written here to the listing and the screen; the block file of an earlier run then stays.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tessivar/tessivar.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_lines.hpp"

namespace tessivar {

Tessivar_Run_Type::Tessivar_Run_Type()
    : Group_Op_Text("Group_Op_Text", {1}, {Max_Group_Operators}),
      Group_Op_Rot("Group_Op_Rot", {1, 1, 1}, {3, 3, Max_Group_Operators}),
      Group_Op_Trans("Group_Op_Trans", {1, 1}, {3, Max_Group_Operators}),
      Group_Op_Label("Group_Op_Label", {1}, {Max_Group_Operators}),
      Group_Op_Phase("Group_Op_Phase", {1}, {Max_Group_Operators}),
      Group_Op_Int_Symbol("Group_Op_Int_Symbol", {1}, {Max_Group_Operators}),
      Group_Op_Seitz("Group_Op_Seitz", {1}, {Max_Group_Operators}),
      Group_Op_Det("Group_Op_Det", {1}, {Max_Group_Operators}),
      Irrep_Dim("Irrep_Dim", {1}, {Max_Irreps}),
      Irrep_Modulus("Irrep_Modulus", {1, 1, 1, 1}, {Max_Irrep_Dim, Max_Irrep_Dim, Max_Irreps, Max_Group_Operators}),
      Irrep_Phase("Irrep_Phase", {1, 1, 1, 1}, {Max_Irrep_Dim, Max_Irrep_Dim, Max_Irreps, Max_Group_Operators}),
      Irrep_Char_Re("Irrep_Char_Re", {1, 1}, {Max_Irreps, Max_Group_Operators}),
      Irrep_Char_Im("Irrep_Char_Im", {1, 1}, {Max_Irreps, Max_Group_Operators}) {}

namespace {

void Screen(const std::string& s) { std::cout << s << '\n'; }

void Both(const Tessivar_Run_Type& run, const std::string& s) {
  Screen(s);
  (void)orvl::Write_Record(run.Lun, s);
}

/// The file code and the input file; false with the screen message when there is none.
bool Find_Input(Tessivar_Run_Type& run, const std::vector<std::string>& args) {
  // The code is taken whole: a code cut short would name another job.
  std::string code;
  if (!args.empty() && !orvl::Trim_Text(args[0]).empty()) {
    code = args[0];
    if (const std::string refusal = orvl::Given_Name_Refusal(code, "The job name", "tessivar", 1); !refusal.empty()) {
      Screen("  => " + refusal);
      return false;
    }
  } else {
    std::cout << " => Code of the input file (.smb or .qkd): " << std::flush;
    if (!orvl::Get_Answer_Line(std::cin, code)) code.clear();
  }
  if (const std::size_t bang = code.find('!'); bang != std::string::npos) code.erase(bang);
  code = orvl::Strip_Text(code);
  run.File_Code = code;
  if (code.empty()) {
    Screen("  => Error opening the input file of code: ");
    return false;
  }
  // An extension is a full stop of the file name, not of a folder before it.
  if (const std::size_t dot = code.find('.', orvl::Split_Path(code).folder.size()); dot != std::string::npos) {
    run.Input_File_Name = code;
    run.File_Code = code.substr(0, dot);
  } else if (std::filesystem::exists(code + ".qkd")) {
    run.Input_File_Name = code + ".qkd";
  } else {
    run.Input_File_Name = code + ".smb";
  }
  if (const std::string problem = orvl::Input_File_Problem(run.Input_File_Name); !problem.empty()) {
    Screen("  => Error opening the input file of code: " + code);
    // A name that is there but is no file (a FIFO, a device) is said to be what it is.
    if (problem != orvl::Missing_Input_Text) Screen("  => The file " + run.Input_File_Name + " cannot be read: " + problem);
    return false;
  }
  if (!orvl::Read_Text_File(run.Input_File_Name, run.Lines)) {
    Screen("  IER: " + std::to_string(orvl::Iostat_Open));
    Screen(" => Error opening the input file of code: " + code);
    // The file is there: the reason it could not be read (a failed read, a refused open).
    Screen(" => " + orvl::Fortran_Io_Message());
    return false;
  }
  // A NUL byte would cut a value or a name, a decimal comma split a number; a title may say
  // anything.
  for (std::size_t i = 0; i < run.Lines.size(); ++i) {
    const std::string& line = run.Lines[i];
    const bool title = orvl::Upper_Case(line.substr(std::min(line.find_first_not_of(" \t"), line.size()), 4)) == "TITL";
    if (const std::string problem = orvl::Text_Line_Problem(line, 0, !title); !problem.empty()) {
      Screen(" => Error in line " + std::to_string(i + 1) + " of " + run.Input_File_Name + ": the line cannot be read: " +
             problem);
      return false;
    }
  }
  return true;
}

void Write_Block_Head(int32_t unit) {
  (void)orvl::Write_Record(unit, "   -------------------------------");
  (void)orvl::Write_Record(unit, "   Output of TESSIVAR for Kestrane");
  (void)orvl::Write_Record(unit, "   -------------------------------");
  (void)orvl::Write_Record(unit, "   The group of lines starting with the symbol of space groups and ");
  (void)orvl::Write_Record(unit, "   finishing with the last keyword BASI, may be pasted into the PCR file");
  (void)orvl::Write_Record(unit, "  ");
}

/// The text that relates the basis functions of site s to the moments or displacements.
void Write_Explanation(const Tessivar_Run_Type& run, int32_t s) {
  const int32_t lun = run.Lun;
  const bool magnetic = run.Polar_Vectors == 0;
  auto w = [&](const std::string& t) { (void)orvl::Write_Record(lun, t); };
  const std::string blank(7, ' ');
  const std::string rule = " " + std::string(124, '-');
  w("");
  w(rule);
  w(magnetic ? "                     General information relating the calculated basis functions with the magnetic structure"
             : "                     General information relating the calculated basis functions with the displacement vectors");
  w(rule);
  w("");
  w("       The fundamental hypothesis of the representational analysis is that the vectorial Fourier coefficients are ");
  w("       LINEAR COMBINATIONS of Basis Functions, in a simplified form: Sk(j) = Sum{n}{C(n).BsV(n,j)}");
  const Site_Type& site = run.Site_Table.at(static_cast<std::size_t>(s - 1));
  std::string labels = "       The index 'j' labels the sublatices (j=1,2,...na) of the current site: ";
  for (const auto& l : site.Sublattice_Label) labels += orvl::Trim_Text(l) + " ";
  w(labels);
  w("       The simplified notation for C(n) used below, is given by the symbols: u,v,w,p,q ....(may be complex!)");
  w("       The Fourier coefficients are written as: Sk(j) = u BsV(1,j)+ v BsV(2,j)+ w BsV(3,j)+ p BsV(4,j)+ q BsV(5,j)+ ...");
  w("       The atomic components of the basis functions BsV(n,j) are 3D constant vectors (may be complex) written as row matrices");
  w("       BsV(n,j) represents the basis vector 'n' attached to the atom 'j' ");
  w("       BsV(n,1:na) represents the basis vectors 'n' of the atoms 1 up to na (row of na 3D-vectors) ");
  const std::string what = magnetic ? "The magnetic moments" : "The displacement vectors";
  const std::string ml = magnetic ? "m(L,j)" : "d(L,j)";
  w("       " + what + " should be calculated from the Fourier coefficients using the general formula: ");
  w(blank);
  w("                                 " + ml + " = Sum{k}{ Sk(j) exp[-2pi.i.k.R(L)] }");
  w(blank);
  w("       or for a single pair (k,-k)");
  w(blank);
  const std::string ml1 = run.Polar_Vectors == 1 ? "d(L,j)" : "m(L,j)";
  w("                                 " + ml1 + " = Sk(j) exp{-2pi.i.k.R(L)} +  Sk*(j) exp{2pi.i.k.R(L)}");
  w(blank);
  w("       Where R(L) is the LATTICE translation giving the vector position of the cell labelled 'L':  R(L) = L1 a + L2 b + L3 c ");
  w(std::string(12, ' '));
  w("       If the lattice is CENTRED the expression of R(L) contains also fractional indices (L1,L2,L3) ");
  w("       The components of " + ml1 + ", Sk(j) and BsV(n,j) are given with respect to a frame with unit vectors along a,b,c");
  w(blank);
  const auto& k = run.Kvec;
  if (run.K_Equiv_Minus_K) {
    w(orvl::Fortran_Write("(A,F8.5,A,F8.5,A,F8.5,A)", "       In the present case k = (", k[0], ",", k[1], ",", k[2],
                          ") is equivalent to -k and all Sk(j) should be real"));
    if (k[0] * k[0] + k[1] * k[1] + k[2] * k[2] < 0.001f) {
      w("       The magnetic moments are equal to the Fourier coefficients Sk(j):  m(L,j) = Sk(j) for all L  ");
    } else {
      auto q = [&](int i) { return static_cast<int32_t>(std::lround(2.0f * k[i])); };
      w(orvl::Fortran_Write("(A,I1,A,I1,A,I1,A)",
                            "       Up to a sign, the magnetic moments are identified to the Fourier coefficients Sk(j):  m(L,j) = Sk(j)(-1)^{",
                            q(0), " L1 + ", q(1), " L2 + ", q(2), " L3 }"));
    }
  } else {
    w(orvl::Fortran_Write("(A,F8.5,A,F8.5,A,F8.5,A)", "       We consider only the propagation vector pair (k,-k) with k = (",
                          k[0], ",", k[1], ",", k[2], ")"));
  }
}

int Run(Tessivar_Run_Type& run) {
  Process_Input(run);
  if (!run.Kvec_Given) {
    Both(run, " => Calculation of IRreps omitted ... no KVEC keyword given! ");
    return 1;
  }
  if (run.Sites_Ready) {
    for (int32_t s = 1; s <= run.N_Sites; ++s) {
      Site_Representations(run, s);
      Decompose_Representations(run);
      if (run.Full_Output) Write_Explanation(run, s);
      Project_Basis_Functions(run, s);
    }
  } else if (run.Too_Many_Sites) {
    // The basis functions asked for were not calculated: the run failed.
    Both(run, " => Calculation of basis functions omitted ... too many atoms given! ");
    return 1;
  } else {
    Both(run, " => Calculation of basis functions omitted ... no ATOM keywords given! ");
  }
  return 0;
}

}  // namespace

int Tessivar_Main(const std::vector<std::string>& args) {
  Tessivar_Run_Type run;
  if (!Find_Input(run, args)) return 1;
  // Both files replace those of an earlier run only when closed whole: the listing at the
  // end of every run (it tells what went wrong), the blocks only after a complete run.
  run.Listing_File_Name = run.File_Code + ".qnr";
  // An input that is one of the outputs (`tessivar pnma_4c_x.qnr`, a link) is refused before
  // anything is written: the run would replace what it read.
  orvl::Output_Holds_Type holds;
  if (std::string refused; !orvl::Check_Output_Files({run.Listing_File_Name, run.File_Code + ".ks"},
                                                     {run.Input_File_Name}, holds, refused)) {
    Screen(" => " + refused);
    return 1;
  }
  run.Lun = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Replacing_Unit(run.Lun, run.Listing_File_Name) != orvl::Iostat_OK) {
    Screen(" => Cannot write the listing " + run.Listing_File_Name + ": " + orvl::Fortran_Io_Message());
    return 1;
  }
  run.Block_Unit = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Replacing_Unit(run.Block_Unit, run.File_Code + ".ks") != orvl::Iostat_OK) {
    Screen(" => Cannot write the block file " + run.File_Code + ".ks: " + orvl::Fortran_Io_Message());
    orvl::Close_Unit(run.Lun, true);
    return 1;
  }
  Write_Block_Head(run.Block_Unit);
  int status = 0;
  try {
    status = Run(run);
  } catch (const Tessivar_Error& e) {
    Both(run, e.what());
    Both(run, " => Tessivar stopped: the run could not be completed");
    status = e.Status == 0 ? 1 : e.Status;
  }
  // The listing first: when it cannot be written, the run has failed and keeps no blocks.
  for (const int32_t unit : {run.Lun, run.Block_Unit}) {
    if (orvl::Close_Unit(unit, unit == run.Block_Unit && status != 0) == orvl::Iostat_OK) continue;
    Screen(" => " + orvl::Fortran_Io_Message());
    status = 1;
  }
  if (status == 0) Screen(" => Normal End ... Results in file: " + orvl::Trim_Text(run.Listing_File_Name));
  return status;
}

}  // namespace tessivar
