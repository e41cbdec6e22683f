// run.cpp
// The run of torvane: banner, arguments, the loop over the structures (one, or one per line
// of a buffer file), the charges of each by the bond-valence module with its .fch report and
// _fch.qkd file, the closing totals and the wait at the end.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/formats/structure_files.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/torvane/torvane.hpp"
#include "library/text/text_lines.hpp"

namespace torvane {

using namespace orvl;

orvl::Program_Stop Torvane_Error(const std::string& message, bool finished_in_error) {
  if (!finished_in_error) return orvl::Program_Stop(message);
  return orvl::Program_Stop({message, "", " => PROGRAM TORVANE finished in error!"});
}

namespace {

double Cpu_Seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void Banner(std::ostream& screen) {
  const std::string margin(13, ' ');
  screen << "\n\n"
         << margin << std::string(28, '=') << "\n"
         << margin << "====== TORVANE ======\n"
         << margin << std::string(28, '=') << "\n"
         << "    ***********************************************\n"
         << "    *  Formal charges from  *.qkd or *.cif files  *\n"
         << "    ***********************************************\n"
         << "       (O.S.-ORVL, Oranvel Laboratory, version October 2018)\n\n";
}

/// Opens a file for writing that replaces any earlier one when it is closed whole; throws
/// naming it when it cannot.
int32_t Create_File(const std::string& name) {
  const int32_t unit = Find_Free_Unit_Number();
  if (unit < 0 || Open_Replacing_Unit(unit, Native_Path(name)) != Iostat_OK)
    throw Torvane_Error(" => The file " + name + " cannot be created: " + Fortran_Io_Message(), false);
  return unit;
}

/// Closes a file written by the run; throws naming it when what was written did not all reach it.
void Close_Written(int32_t& unit) {
  const int32_t u = unit;
  unit = -1;
  if (Close_Unit(u) != Iostat_OK) throw Torvane_Error(" => " + Fortran_Io_Message(), false);
}

/// Where a structure of the buffer file was named, for the messages of buffer mode.
std::string Buffer_Place(const Torvane_Run_Type& run) {
  if (!run.Buffer_Mode) return "";
  return " (buffer file " + run.Buffer_Name + ", line " + std::to_string(run.Buffer_Line) + ")";
}

/// True when `name` is a file to read; false when nothing is there. A name that is there
/// but is no file (a FIFO, a device) stops the run saying what it is.
bool File_Exists(const std::string& name, const Torvane_Run_Type& run) {
  const std::string problem = Input_File_Problem(Native_Path(name));
  if (problem.empty()) return true;
  if (problem == Missing_Input_Text) return false;
  throw Torvane_Error(" File: " + name + " cannot be read: " + problem + Buffer_Place(run), false);
}

/// The line (from 1) of `file` that names the atom `label` first: its first word, or the
/// word after an "Atom" keyword. 0 when there is none.
long Line_Of_Atom(const std::string& file, const std::string& label) {
  std::vector<std::string> lines;
  if (!Read_Text_File(Native_Path(file), lines)) return 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string rest = lines[i], word;
    int32_t remaining = 0;
    Cut_First_Word(rest, remaining, word);
    if (Upper_Case(word) == "ATOM") Cut_First_Word(rest, remaining, word);
    if (word == label) return static_cast<long>(i + 1);
  }
  return 0;
}

/// The neighbour search and the search of the sites compare every atom of the cell with
/// every other: a cell beyond Max_Cell_Atoms would run for hours. Refused with the line of
/// the first atom that does not fit.
void Check_Cell_Content(const Torvane_Run_Type& run, const std::string& file) {
  int64_t in_cell = 0;
  for (const Atom_Site_Type& a : run.A.Atoms) {
    in_cell += std::max(a.Mult, 1);
    if (in_cell <= Max_Cell_Atoms) continue;
    const long line = Line_Of_Atom(file, Trim_Text(a.Label));
    throw Torvane_Error(" => The atoms of " + file + " fill the cell with more than " + std::to_string(Max_Cell_Atoms) +
                            " atoms, the most the charges are searched for: the atom " + Trim_Text(a.Label) +
                            (line > 0 ? " at line " + std::to_string(line) : std::string()) + " is beyond" +
                            Buffer_Place(run),
                        false);
  }
}

void Move_To_Tabulated_Setting(Torvane_Run_Type& run, std::ostream& screen) {
  const std::string moved = Move_To_Tabulated_Origin(run.SpG, run.A);
  if (!moved.empty()) screen << moved << '\n';
}

/// The structure file of the code: the QKD file when it exists, otherwise the CIF file. A
/// group read in a setting that is not tabulated is moved to the tabulated origin of its
/// group, so that the QKD file written names it; what was done is written to the screen.
void Read_Structure(Torvane_Run_Type& run, std::ostream& screen) {
  const std::string code = Trim_Text(run.Code);
  run.Cif_Lines = File_Lines_Type{};
  if (File_Exists(code + ".qkd", run)) {
    run.Structure_File = Native_Path(code + ".qkd");
    Readn_Set_Crystal_Structure(run.Structure_File, run.Cell, run.SpG, run.A, "QKD");
    if (!Formats_Error()) {
      Check_Cell_Content(run, code + ".qkd");
      Move_To_Tabulated_Setting(run, screen);
    }
    return;
  }
  if (!File_Exists(code + ".cif", run))
    throw Torvane_Error(" File: " + code + ".qkd (or .cif) doesn't exist!" + Buffer_Place(run), false);
  run.Structure_File = Native_Path(code + ".cif");
  Readn_Set_Crystal_Structure(run.Structure_File, run.Cell, run.SpG, run.A, "CIF", std::nullopt, nullptr,
                              &run.Cif_Lines);
  if (Formats_Error()) throw Torvane_Error(Trim_Text(Formats_Error_Text()) + Buffer_Place(run), false);
  if (Formats_Warning()) screen << Trim_Text(Formats_Warning_Text()) << '\n';
  Check_Cell_Content(run, code + ".cif");
  if (const std::string fault = Set_Cif_Charges(run); !fault.empty())
    throw Torvane_Error(" File: " + run.Structure_File + ", " + fault + Buffer_Place(run), false);
  Move_To_Tabulated_Setting(run, screen);
}

/// The report of the charges closing the .fch file.
void Write_Charges(const Torvane_Run_Type& run, int32_t unit) {
  Write_Record(unit, " => Formal Charges: ");
  Write_Record(unit, "");
  for (const Atom_Site_Type& a : run.A.Atoms)
    Unit_Write(unit, "(4x,a4,a,1x,f5.2)", Pad_Text(a.Label, 4), ":", a.Charge);
}

/// The code typed at the console, with a typed extension taken off.
void Ask_Code(Torvane_Run_Type& run, std::ostream& screen, std::istream& keyboard) {
  screen << " => Code of the file xx.qkd(cif) (give xx): " << std::flush;
  std::string line;
  if (!orvl::Get_Answer_Line(keyboard, line)) line.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  run.Code = line;
  for (const char* ext : {".cif", ".qkd"}) {
    if (const std::size_t p = run.Code.find(ext); p != std::string::npos) {
      run.Code = run.Code.substr(0, p);
      run.Extension = ext;
    }
  }
  run.Code = Strip_Text(run.Code);
  run.Output_Name = run.Code;
  if (run.Code.empty()) throw Torvane_Error(" => No file has been provided!", false);
}

}  // namespace

void Treat_Structure(Torvane_Run_Type& run, std::ostream& screen) {
  Read_Structure(run, screen);
  ++run.Treated_Files;
  const std::string fch_name = Trim_Text(run.Output_Name) + ".fch", qkd_name = Trim_Text(run.Output_Name) + "_fch.qkd";
  // Both files are looked at before the first is begun: one that cannot take an output (a
  // FIFO no program reads, a folder) or that is a file the run reads (the structure, the
  // buffer file) stops the run with the files of an earlier run in place.
  Output_Holds_Type holds;
  if (std::string refused; !Check_Output_Files({Native_Path(fch_name), Native_Path(qkd_name)},
                                               {run.Structure_File, Native_Path(run.Buffer_Name)}, holds, refused))
    throw Torvane_Error(" => " + refused + Buffer_Place(run), false);
  int32_t fch = Create_File(fch_name);
  // A structure that fails leaves the files of an earlier run as they were.
  struct Unit_Guard {
    int32_t& unit;
    ~Unit_Guard() {
      if (unit >= 0) Close_Unit(unit, true);
    }
  } fch_guard{fch};
  screen << Fortran_Write("(a,i6,a,a,a)", "  => Treating the file: #", run.Treated_Files, "  ", Trim_Text(run.Code),
                          Trim_Text(run.Extension))
         << "\n";
  if (Formats_Error()) throw Torvane_Error(Trim_Text(Formats_Error_Text()) + Buffer_Place(run), true);

  SET_TORVANE(run.SpG, run.Cell, run.A, Charge_Tolerance, fch);
  if (Bond_Valence_Error()) throw Torvane_Error(Trim_Text(Bond_Valence_Error_Text()), true);
  if (Charges_Error()) throw Torvane_Error(Trim_Text(Charges_Error_Text()), true);
  if (Charges_Warning()) screen << Trim_Text(Charges_Warning_Text()) << "\n";
  Write_Charges(run, fch);

  run.Species = Strip_Text(run.Species_Argument).empty() ? Map_Species(run.A) : run.Species_Argument;
  int32_t qkd = Create_File(qkd_name);
  Unit_Guard qkd_guard{qkd};
  Write_Fch_Qkd(run, qkd);
  Close_Written(fch);
  Close_Written(qkd);
  if (run.Buffer_Mode) Write_Record(run.Buffer_Out_Unit, qkd_name);
}

void Run_Torvane(Torvane_Run_Type& run, const std::vector<std::string>& args, std::ostream& screen,
                 std::istream& keyboard) {
  struct Buffer_Guard {
    Torvane_Run_Type& run;
    ~Buffer_Guard() { Close_Buffer_Files(run); }
  } guard{run};
  Banner(screen);
  Decode_Arguments(run, args);
  if (run.Buffer_Mode) {
    const int32_t unit = Find_Free_Unit_Number();
    if (unit < 0 || Open_Unit(unit, Native_Path(run.Buffer_Name), Unit_Status::Old, Unit_Action::Read) != Iostat_OK)
      throw Torvane_Error(" => The buffer file " + run.Buffer_Name + " cannot be opened: " + Fortran_Io_Message(),
                          false);
    run.Buffer_Unit = unit;
    if (const std::string refused = Input_Output_Refusal({Native_Path(Buffer_Output_Name)}, {Native_Path(run.Buffer_Name)});
        !refused.empty())
      throw Torvane_Error(" => " + refused, false);
    run.Buffer_Out_Unit = Create_File(Buffer_Output_Name);
  }
  run.Cpu_Start = Cpu_Seconds();
  for (;;) {
    run.Output_Name = run.Code;
    if (run.Buffer_Mode && !Next_Buffer_Entry(run)) break;
    if (!run.File_Given) Ask_Code(run, screen, keyboard);
    Treat_Structure(run, screen);
    if (!run.Buffer_Mode) break;
  }
  if (run.Buffer_Mode) {
    Close_Written(run.Buffer_Out_Unit);
    Close_Buffer_Files(run);
  }
  const double cpu = Cpu_Seconds() - run.Cpu_Start;
  screen << "\n" << Fortran_Write("(a,i5)", "  Total number of treated files: ", run.Treated_Files) << "\n";
  screen << Fortran_Write("(a,f10.2,a)", "  CPU-Time: ", cpu, " seconds") << "\n";
  screen << Fortran_Write("(a,f10.2,a)", "  CPU-Time: ", cpu / 60.0, " minutes") << "\n";
}

void Finish(const Torvane_Run_Type& run, std::ostream& screen, std::istream& keyboard) {
  if (!run.Wait_At_End) return;
  screen << " => Please, press <cr> to finish the program" << std::flush;
  orvl::Wait_For_Enter(keyboard);
}

}  // namespace torvane
