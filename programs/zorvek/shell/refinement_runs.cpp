// refinement_runs.cpp
// The refinement program started on a chosen control file, and its profile file loaded.
#include "programs/zorvek/shell/refinement_runs.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/processes.hpp"
#include "kit/resources.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/rewritten_file.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/files/prf_reader.hpp"
#include "library/text/text_lines.hpp"
#include "programs/zorvek/shell/outside_programs.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "refinement/dims/control_file_head.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

bool Is_File(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

/// The folder of the running program; blank when the system does not tell it.
std::string Own_Folder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

std::string Without_Folder(const std::string& name, char sep) {
  const std::size_t at = name.find_last_of(sep);
  return at == std::string::npos ? name : name.substr(at + 1);
}

/// The folder part of `name` (blank when it has none).
std::string Folder_Of(const std::string& name, char sep) {
  const std::size_t at = name.find_last_of(sep);
  return at == std::string::npos ? std::string() : name.substr(0, at);
}

/// The words of the console prefix, for the console programs started in a window.
std::vector<std::string> Console_Words(const Config_Type& c) {
  std::vector<std::string> words;
  if (!kit::Split_Command(orvl::Trim_Text(c.Console_Prefix), words)) words.clear();
  return words;
}

/// Reads the profile file `prf` into a new slot; on failure the slot is given back and
/// the failure shown.
bool Read_Into_New_Slot(Zorvek_Type& z, const std::string& prf, std::string* scat_var = nullptr) {
  Profile_Store_Type& s = z.Store;
  if (s.N_Profiles >= Max_Profiles) {
    Error_Message("The maximum number of profiles has been attained!");
    return false;
  }
  ++s.N_Profiles;
  const int32_t k = s.N_Profiles;
  bool read_err = true;
  std::string errmess;
  Read_PRF_File(prf, Slot_Pattern(s, k), Slot_Info(s, k), read_err, errmess);
  if (scat_var) *scat_var = Slot_Pattern(s, k).scat_var;
  if (read_err) {
    // A layout this build cannot read yet says so rather than "Unknown PRF Format".
    if (errmess.find("not available in this build") != std::string::npos)
      Error_Message(errmess);
    else
      Error_Message((errmess.compare(0, 8, "ERROR 00") == 0 ? "PRF File not found" : "Unknown PRF Format") +
                    std::string(1, '\r') + errmess);
    --s.N_Profiles;
    return false;
  }
  return true;
}

}  // namespace

std::string Suite_Program(const Config_Type& c, const std::string& name_text) {
  const std::string name = orvl::Trim_Text(name_text);
  if (name.empty() || name.find(c.DirSep) != std::string::npos) return name;
  const std::string suite = orvl::Trim_Text(c.Kestrane_Dir);
  if (!suite.empty() && Is_File(suite + c.DirSep + name)) return suite + c.DirSep + name;
  const std::string own = Own_Folder();
  if (!own.empty() && Is_File(own + c.DirSep + name)) return own + c.DirSep + name;
  return name;
}

bool Control_File_Needs_No_Data(const std::string& pcr) {
  return ks::Names_Its_Data_Or_Reads_None(ks::Read_Control_File_Head(pcr));
}

void Run_Refinement_PCR(Zorvek_Type& z, bool& err) {
  Config_Type& c = z.Config;
  err = true;
  const std::vector<std::string> chosen = kit::Ask_File(
      {kit::File_Mode::Open, "Kestrane Program", "Input PCR File|*.pcr;*.new|",
       orvl::Trim_Text(c.LastPCR_File), false});
  if (chosen.empty()) return;
  const std::string pcr = orvl::Trim_Text(chosen.front());
  const bool no_data = Control_File_Needs_No_Data(pcr);

  std::string base = pcr;
  const std::size_t sep = pcr.find_last_of(c.DirSep);
  const std::size_t dot = pcr.rfind('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
    const std::string ext = pcr.substr(dot);
    base = pcr.substr(0, dot);
    if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
      // The refinement reads the .pcr of the code: the model of the .new file takes its place,
      // and a .pcr there is replaced only when the user agrees (No runs nothing).
      if (!kit::May_Write_File(z.Written, base + ".pcr", kit::Written_Name::Program, "control file")) return;
      if (!kit::Copy_File(pcr, base + ".pcr")) {
        Error_Message(kit::Kit_Error_Text());
        return;
      }
    }
  }
  // The program is given the code and the data file without their folders, so it runs in
  // the control file's folder.
  const std::string folder = sep == std::string::npos ? std::string() : pcr.substr(0, sep);

  std::string data;
  if (!no_data) {
    if (Is_File(base + ".dat")) {
      data = base;
      c.LastDAT_File = base + ".dat";
    } else if (Is_File(base + ".int")) {
      data = base;
      c.LastDAT_File = base + ".int";
    } else {
      const std::vector<std::string> dat = kit::Ask_File(
          {kit::File_Mode::Open, "Kestrane Program",
           "Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|",
           orvl::Trim_Text(c.LastDAT_File), false});
      if (dat.empty()) return;
      data = orvl::Trim_Text(dat.front());
      c.LastDAT_File = data;
    }
  }
  const std::string code = Without_Folder(base, c.DirSep);
  data = Without_Folder(data, c.DirSep);
  c.LastPCR_File = code + ".pcr";

  const std::string exe = orvl::Trim_Text(c.Exe_Refinement);
  // The words go to the program as an argument list, so a code with a blank stays one word.
  const bool windowed = !exe.empty() && exe[0] == 'w';
  std::vector<std::string> words;
  if (!windowed) words = Console_Words(c);
  words.push_back(Suite_Program(c, exe));
  words.push_back(code);
  // The console program takes its third word as the wait for <Enter>: a control file that
  // names its own data files is given the code in the data file's place, which names none.
  if (!data.empty())
    words.push_back(data);
  else if (!windowed)
    words.push_back(code);
  if (!windowed) words.push_back("lprompt");
  Start_Program(words, true, folder);

  const std::string in_folder = folder.empty() ? std::string() : folder + c.DirSep;
  std::string prf = in_folder + code + ".prf";
  if (!Is_File(prf)) prf = in_folder + code + "_1.prf";
  if (Read_Into_New_Slot(z, prf)) err = false;
}

void Run_PDF_Calculation(Zorvek_Type& z, std::string& qkdfile, bool& err) {
  Config_Type& c = z.Config;
  err = true;
  const std::string path = orvl::Trim_Text(qkdfile);
  // The program is given the name without its folder, so it runs in the file's folder.
  const std::string folder = Folder_Of(path, c.DirSep);
  qkdfile = Without_Folder(path, c.DirSep);
  const std::size_t dot = qkdfile.rfind('.');
  const std::string prf = (dot == std::string::npos ? qkdfile : qkdfile.substr(0, dot)) + ".prf";
  std::vector<std::string> words = Console_Words(c);
  words.push_back(Suite_Program(c, c.Exe_PDF));
  words.push_back(qkdfile);
  words.push_back("calcp");
  Start_Program(words, true, folder);
  std::string scat_var;
  const bool read = Read_Into_New_Slot(z, folder.empty() ? prf : folder + c.DirSep + prf, &scat_var);
  if (read) {
    const std::string kind = "PRF";
    Set_XSpace_Menus(z, scat_var, &kind);
    err = false;
  }
}

void Show_Run_Profile(Zorvek_Type& z, bool err) {
  if (err) {
    Error_Message("Error loading PRF file ...");
  } else {
    Set_Mode_single(z);
    bool refused = false;
    std::string errmess;
    const int32_t k = z.Store.N_Profiles;
    Check_XSpace_Compatibility(z, Slot_Pattern(z.Store, k), Slot_Info(z.Store, k), refused, errmess);
    if (refused) {
      Error_Message(errmess);
      Set_Mode_calculation(z);
    }
  }
  Plot_ReMake(z);
}

void Sequential_Mode_Dialog(Zorvek_Type& z, std::string& seqcmd, bool& err, std::string& errmess) {
  Config_Type& c = z.Config;
  err = true;
  errmess = "Cancelled";
  if (!kit::Load_Dialog(Dialog_Sequential)) return;
  kit::Put_Integer(Seq_First, 1);
  kit::Put_Integer(Seq_Last, 2);
  kit::Show_Dialog(Dialog_Sequential, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Expose) {
      Plot_Restore_Bitmap(z);
      kit::Select_Dialog(Dialog_Sequential);
      continue;
    }
    if (m.Kind == kit::Message_Kind::Close_Request && m.Window == Dialog_Sequential) break;
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    if (m.Value == Seq_Select_Pcr) {
      const std::vector<std::string> chosen =
          kit::Ask_File({kit::File_Mode::Open, "Select PCR file", "Input PCR File (*.pcr)|*.pcr|", "", false});
      kit::Select_Dialog(Dialog_Sequential);
      if (chosen.empty()) continue;
      std::string name = orvl::Trim_Text(chosen.front());
      if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
      if (c.OpSystem == "WIND")
        c.Seq_Script = name + "_KSseq.bat";
      else if (c.OpSystem == "LINU" || c.OpSystem == "MACO")
        c.Seq_Script = name + "_KSseq.sh";
      kit::Put_Text(Seq_Code, name);
    } else if (m.Value == Seq_Select_Temperatures) {
      const std::vector<std::string> chosen =
          kit::Ask_File({kit::File_Mode::Open, "Select Temperature file", "Input temp File |*.*|", "", false});
      kit::Select_Dialog(Dialog_Sequential);
      if (chosen.empty()) continue;
      const std::string name = orvl::Trim_Text(chosen.front());
      const std::size_t slash = name.find_last_of('\\');
      kit::Put_Text(Seq_Temperatures, slash == std::string::npos ? name : name.substr(slash + 1));
    } else if (m.Value == kit::Id_Cancel) {
      break;
    } else if (m.Value == kit::Id_Ok) {
      const bool script = kit::Get_Check(Seq_Script_Option);
      if (script && orvl::Trim_Text(c.Seq_Script).empty()) {
        // The script is named after the control file chosen with "Select PCR file".
        Error_Message("Select the PCR file with <Select PCR file> to generate the script");
        kit::Select_Dialog(Dialog_Sequential);
        continue;
      }
      int32_t first = 1, last = 2;
      kit::Get_Integer(Seq_First, first);
      kit::Get_Integer(Seq_Last, last);
      std::string cmd = "seq";
      cmd += " " + orvl::Trim_Text(kit::Get_Text(Seq_Code));
      cmd += " " + orvl::Trim_Text(kit::Get_Text(Seq_Data_Code));
      auto six = [](int32_t v) {
        std::string t = std::to_string(v);
        return t.size() < 6 ? std::string(6 - t.size(), ' ') + t : t;
      };
      cmd += " " + six(first);
      cmd += " " + six(last);
      for (int32_t flag : Seq_Flags) cmd += kit::Get_Check(flag) ? " Y" : " N";
      const std::string temperatures = orvl::Trim_Text(kit::Get_Text(Seq_Temperatures));
      if (!temperatures.empty()) cmd += " -temp " + temperatures;
      seqcmd = cmd;
      // The script is named after the control file: one of that name that this window did not
      // write is replaced only when the user agrees.
      if (script && !kit::May_Write_File(z.Written, orvl::Trim_Text(c.Seq_Script), kit::Written_Name::Program,
                                         "script of the sequential run")) {
        kit::Select_Dialog(Dialog_Sequential);
        continue;
      }
      if (script) {
        orvl::Rewritten_File out(orvl::Trim_Text(c.Seq_Script));
        out.Stream() << "ks2k " << orvl::Trim_Text(seqcmd) << '\n';
        if (!out.Close()) {
          Error_Message("Unable to write the script " + orvl::Trim_Text(c.Seq_Script) + ": " + out.Why());
          kit::Select_Dialog(Dialog_Sequential);
          continue;
        }
      }
      err = false;
      errmess.clear();
      break;
    }
  }
  kit::Unload_Dialog(Dialog_Sequential);
}

void Run_Sequential_Refinement(Zorvek_Type& z) {
  std::string seqcmd;
  bool err = true;
  std::string errmess;
  Sequential_Mode_Dialog(z, seqcmd, err, errmess);
  if (err) {
    Show_Refusal(errmess);
    return;
  }
  std::vector<std::string> words;
  if (!kit::Split_Command(orvl::Trim_Text(seqcmd), words)) return;
  words.insert(words.begin(), Suite_Program(z.Config, z.Config.Exe_Refinement));
  Start_Program(words, true);
}

}  // namespace zv
