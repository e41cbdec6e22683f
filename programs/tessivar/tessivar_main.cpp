// tessivar_main.cpp
// The main program of tessivar: the file code, the input file, the listing (.qnr) and the
// block file (.ks), the input, and the end message. A fatal condition is a Tessivar_Error,
// written here to the listing and the screen.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tessivar/tessivar.hpp"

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
  std::string code;
  if (!args.empty() && !orvl::Trim_Text(args[0]).empty()) {
    code = args[0].substr(0, 40);
  } else {
    std::cout << " => Code of the input file (.smb or .qkd): " << std::flush;
    if (!std::getline(std::cin, code)) code.clear();
    code = code.substr(0, 40);
  }
  if (const std::size_t bang = code.find('!'); bang != std::string::npos) code.erase(bang);
  code = orvl::Strip_Text(code);
  run.File_Code = code;
  if (code.empty()) {
    Screen("  => Error opening the input file of code: ");
    return false;
  }
  if (const std::size_t dot = code.find('.'); dot != std::string::npos) {
    run.Input_File_Name = code;
    run.File_Code = code.substr(0, dot);
  } else if (std::filesystem::exists(code + ".qkd")) {
    run.Input_File_Name = code + ".qkd";
  } else {
    run.Input_File_Name = code + ".smb";
  }
  if (!std::filesystem::is_regular_file(run.Input_File_Name)) {
    Screen("  => Error opening the input file of code: " + code);
    return false;
  }
  if (!orvl::Read_Text_File(run.Input_File_Name, run.Lines)) {
    Screen("  IER: " + std::to_string(orvl::Iostat_Open));
    Screen(" => Error opening the input file of code: " + code);
    return false;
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

int Run(Tessivar_Run_Type& run) {
  Process_Input(run);
  if (!run.Kvec_Given) {
    Both(run, " => Calculation of IRreps omitted ... no KVEC keyword given! ");
    return 1;
  }
  if (!run.Sites_Ready) {
    if (run.Too_Many_Sites)
      Both(run, " => Calculation of basis functions omitted ... too many atoms given! ");
    else
      Both(run, " => Calculation of basis functions omitted ... no ATOM keywords given! ");
  }
  Screen(" => Normal End ... Results in file: " + orvl::Trim_Text(run.Listing_File_Name));
  return 0;
}

}  // namespace

int Tessivar_Main(const std::vector<std::string>& args) {
  Tessivar_Run_Type run;
  if (!Find_Input(run, args)) return 1;
  run.Listing_File_Name = run.File_Code + ".qnr";
  run.Lun = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(run.Lun, run.Listing_File_Name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) !=
      orvl::Iostat_OK) {
    Screen(" => Cannot write the listing " + run.Listing_File_Name);
    return 1;
  }
  run.Block_Unit = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(run.Block_Unit, run.File_Code + ".ks", orvl::Unit_Status::Replace, orvl::Unit_Action::Write) !=
      orvl::Iostat_OK) {
    Screen(" => Cannot write the block file " + run.File_Code + ".ks");
    orvl::Close_Unit(run.Lun);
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
  orvl::Close_Unit(run.Block_Unit);
  orvl::Close_Unit(run.Lun);
  return status;
}

}  // namespace tessivar
