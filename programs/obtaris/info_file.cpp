// info_file.cpp
// The header information file of -inf: one line per numor read, with what identifies the
// measurement, in "info_data_<instrument>.inf" and on the screen.
#include <string>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {
namespace {

// The headings are fixed text laid over the field widths of Powder_Line and Sxtal_Line, so a width
// changed in a format there has to be changed here too.
const char* const Powder_Heads =
    "   Numor             Title                          Header                  Time(sec.)  Monitor    Tset    Treg  "
    "Tsample  Wavelength";
const char* const Sxtal_Heads =
    "   Numor          Title                                  Header                 Hmin    Kmin    Lmin      Hmax    "
    "Kmax    Lmax      Tset    Treg  Tsample   Wavelength";

// Six digits with leading zeros: 123 gives 000123.
std::string Six(int32_t n) { return orvl::Fortran_Write("(i6.6)", n); }

// Does nothing while no information file is open, so the callers that also write to the screen
// need no test of their own.
void Info_Line(Obtaris_Run_Type& run, const std::string& text) {
  if (run.Info_File_Open) run.Info_File->Stream() << text << '\n';
}

// The short form stops after 8+2+32+2+32 = 76 characters, leaving out the time, monitor,
// conditions and wavelength. Titles are padded first because a Fortran a32 field sets a shorter
// text to the right.
std::string Powder_Line(const orvl::Powder_Numor_Type& m, bool short_form) {
  const std::string head = orvl::Fortran_Write("(i8,2x,a32,2x,a32)", m.Numor, orvl::Pad_Text(m.Title, 32),
                                               orvl::Pad_Text(m.Header, 32));
  if (short_form) return head;
  return head + orvl::Fortran_Write("(f8.2,f12.1,3f8.2,f12.5)", m.Time, m.Monitor, m.Conditions[0], m.Conditions[1],
                                    m.Conditions[2], m.Wave);
}

std::string Sxtal_Line(const orvl::SXTAL_Numor_Type& m) {
  return orvl::Fortran_Write("(i8,2x,a60,2x,a32,3f8.2,2x,3f8.2,2x,3f8.2,2x,f12.5)", m.Numor, orvl::Pad_Text(m.Title, 60),
                             orvl::Pad_Text(m.Header, 32), m.HKL_Min[0], m.HKL_Min[1], m.HKL_Min[2], m.HKL_Max[0],
                             m.HKL_Max[1], m.HKL_Max[2], m.Conditions[0], m.Conditions[1], m.Conditions[2], m.Wave);
}

}  // namespace

// Run_Instruction compares this same name with the files the instruction read, so opening and
// checking have to build it here alike.
std::string Info_File_Name(const Run_Settings_Type& s) {
  return "info_data_" + orvl::Trim_Text(s.instrm_name) + ".inf";
}

void Open_Info_File(Obtaris_Run_Type& run) {
  const std::string name = Info_File_Name(run.Run_Settings);
  run.Info_File = std::make_unique<orvl::Rewritten_File>(name);
  run.Info_File_Open = run.Info_File->Is_Open();
  if (!run.Info_File_Open) {
    Error_Message(run, " The information file " + name + " cannot be created: " + run.Info_File->Error());
    // Finish_Program leaves by throwing Obtaris_End, so the log line below is reached only with
    // the file open.
    Finish_Program(run, true);
  }
  Log_Line(run, " => Information file: " + name);
}

void Write_Info_Header(Obtaris_Run_Type& run) {
  const Run_Settings_Type& s = run.Run_Settings;
  const std::string instrument = orvl::Upper_Case(orvl::Trim_Text(s.instrm_name));
  std::string title = "  INFORMATION ABOUT NUMORS " + Six(run.Walk_First) + " TO " + Six(run.Walk_Last);
  if (s.year_cycle_ok) title += " OF CYCLE" + Six(s.cycle) + " AND YEAR " + Six(s.year);
  title += " FROM " + instrument;
  Info_Line(run, title);
  Info_Line(run, "  " + std::string(s.year_cycle_ok ? 67 : 62, '='));
  Info_Line(run, " ");
  // Chosen by the same flag as the line format in Write_Info_Numor_Line, which keeps headings and
  // columns matched.
  const char* heads = s.powder_instrm ? Powder_Heads : Sxtal_Heads;
  Info_Line(run, heads);
  Screen_Line(run, heads);
}

// `record` counts from 1, so record 1 is element 0; one outside the list makes at() throw
// std::out_of_range. `read_failed` shortens only the powder line, the single-crystal one keeps its
// full form.
void Write_Info_Numor_Line(Obtaris_Run_Type& run, int32_t record, bool read_failed) {
  const auto r = static_cast<std::size_t>(record - 1);
  const std::string line = run.Run_Settings.powder_instrm ? Powder_Line(run.Powder_Numors.at(r), read_failed)
                                                          : Sxtal_Line(run.SXTAL_Numors.at(r));
  Info_Line(run, line);
  Screen_Line(run, line);
}

// Goes to the information file alone and leaves Error_Count as it is, unlike Error_Message.
void Info_Error_Line(Obtaris_Run_Type& run, const std::string& message) {
  Info_Line(run, " => Message Error: " + orvl::Trim_Text(message));
}

void Close_Info_File(Obtaris_Run_Type& run) {
  if (run.Info_File_Open) (void)run.Info_File->Close();
  // With the flag cleared, the Closed_Whole call in Finish_Program passes over this file instead
  // of closing it a second time.
  run.Info_File_Open = false;
  Screen_Line(run, " => The information about read Numors are in file: " + Info_File_Name(run.Run_Settings));
}

}  // namespace obtaris
