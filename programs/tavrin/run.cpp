// run.cpp
// One run of the structure optimiser: the command line, the listing, the reading of the
// structure, the cost-function instructions, restraints, refinement codes, observations and
// annealing conditions, the annealing itself and the result files, in this order.
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "library/atoms/structure_geometry.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/console_io.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tavrin/tavrin.hpp"
#include "library/text/path_names.hpp"

namespace tavrin {

using namespace orvl;

namespace {

void Screen(std::string_view text) { Write_Record(Std_Output_Unit, text); }

/// Ends the run with `message` (one or more lines), which main writes on the console.
[[noreturn]] void Stop(const std::string& message, bool prompt = true) { throw Tavrin_Stop(message, 1, prompt); }

std::vector<std::string> Banner() {
  return {"",
          "",
          std::string(41, ' ') + "T A V R I N",
          "                     ------ Global Optimization by Simulated Annealing ------",
          "                             ------  of Crystal Structures  ------",
          "                                  ------  Version 0.5  ------",
          "    " + std::string(88, '*'),
          "    * Optimizes X-tal structures against combined cost functions described in a *.QKD file *",
          "    " + std::string(88, '*'),
          " "};
}

/// The line as the keyword searches see it: upper-cased and left-adjusted.
std::string Keyword_Text(const std::string& line) { return Adjust_Left(Upper_Case(line)); }

/// Text of `line` from column `column` on, cut at its first "!", left-adjusted and trimmed.
std::string Value_Text(const std::string& line, std::size_t column) {
  std::string t = line.size() >= column ? line.substr(column - 1) : std::string();
  const std::size_t bang = t.find('!');
  if (bang != std::string::npos) t = t.substr(0, bang);
  return Strip_Text(t);
}

/// The first line that, upper-cased and left-adjusted, begins with `key` (nullptr if none).
const std::string* First_Line(const File_Lines_Type& lines, std::string_view key) {
  for (const std::string& l : lines.Text_Lines)
    if (Keyword_Text(l).compare(0, key.size(), key) == 0) return &l;
  return nullptr;
}

bool On(const Tavrin_Run_Type& run, int32_t k) { return run.CostFunctPars.Active[static_cast<std::size_t>(k)] != 0; }

void Switch_Off(Tavrin_Run_Type& run, std::initializer_list<int32_t> terms) {
  for (int32_t k : terms) {
    run.CostFunctPars.Active[static_cast<std::size_t>(k)] = 0;
    run.CostFunctPars.Weight[static_cast<std::size_t>(k)] = 0.0f;
  }
}

std::string File_Code_Of(std::string code) {
  const std::size_t p = code.find(".qkd");
  if (p != std::string::npos) code = code.substr(0, p);
  return Trim_Text(code);
}

/// "file <name>, line <n>" for line `index` (from 0) of a file.
std::string Where(const std::string& file, std::size_t index) {
  return "file " + file + ", line " + std::to_string(index + 1);
}

/// The instructions whose numbers go into the cost, the parameter limits and steps, the
/// annealing schedule and the listing, as their lines begin (left-adjusted, lower case).
constexpr std::string_view Numeric_Instructions[] = {"vary", "dfix", "afix", "tfix", "opti", "dmax", "tol ",
                                                     "wave", "damin", "coor", "min-dspacing", "bvs_restr",
                                                     "thresho", "temparm", "algor_t"};

/// The instructions of the annealing schedule, whose words after the keyword are all numbers.
constexpr std::string_view Schedule_Instructions[] = {"thresho", "temparm", "algor_t", "seedval"};

/// Stops at the first of these instructions in `lines` that holds a number that is not
/// finite: a NaN limit, step or weight would run through the annealing into every file. An
/// instruction of the schedule stops as well at a word that is no number ("0.90x", "abc",
/// "0.9.0"), which would leave its value at the default.
void Refuse_Non_Finite_Numbers(const File_Lines_Type& lines, const std::string& file) {
  for (std::size_t n = 0; n < lines.Text_Lines.size(); ++n) {
    std::string text = Lower_Case(Adjust_Left(lines.Text_Lines[n]));
    text = text.substr(0, text.find('!'));
    for (std::string_view key : Numeric_Instructions) {
      if (text.compare(0, key.size(), key) != 0) continue;
      if (const std::string word = First_Non_Finite_Word(text); !word.empty())
        Stop(" => " + Where(file, n) + ": the number " + word + " of the " + Upper_Case(Trim_Text(std::string(key))) +
             " instruction is not finite (NaN or beyond 3.4e38)");
      break;
    }
    for (std::string_view key : Schedule_Instructions) {
      if (text.compare(0, key.size(), key) != 0) continue;
      std::string values = text;
      Cut_First_Word(values);
      if (const std::string word = First_Non_Number_Word(values, Number_Rule::List_Directed).Word; !word.empty())
        Stop(" => " + Not_A_Number_Text("The " + Upper_Case(std::string(key)) + " instruction's value", word,
                                        static_cast<int64_t>(n + 1), file));
    }
  }
}

/// The index (from 0) of the first line of `lines` whose refinement codes the reader
/// refuses, read again one line at a time on a copy of the atoms: the reading of the whole
/// file stops at the error without saying where.
std::size_t Refused_Codes_Line(const File_Lines_Type& lines, Atom_Site_List_Type atoms, const Space_Group_Type& group) {
  for (int32_t i = 1; i <= lines.Line_Count; ++i) {
    Read_Refinement_Codes_Atoms(lines, i, i, atoms, group);
    if (Refinement_Codes_Error()) return static_cast<std::size_t>(i - 1);
  }
  return lines.Text_Lines.size();
}

/// The name of the restraints file that RESTR_FILE gives.
std::string Restraints_File(const Tavrin_Run_Type& run) {
  const std::string* l = First_Line(run.File_List, "RESTR_FILE");
  return l ? Value_Text(Keyword_Text(*l), 12) : std::string();
}

/// The codes of the VARY, FIX and relation lines of `lines` (the file `file`); a line the
/// reader refuses (a label it does not know, a word that is no number where a limit
/// stands) stops the run at its line: its codes and those of every line after it would be
/// left out.
void Read_Codes_Of(Tavrin_Run_Type& run, const File_Lines_Type& lines, const std::string& file) {
  const Atom_Site_List_Type before = run.Atm;
  Read_Refinement_Codes_Atoms(lines, 1, lines.Line_Count, run.Atm, run.SpG);
  if (!Refinement_Codes_Error()) return;
  const std::string message = Trim_Text(Refinement_Codes_Error_Text());
  const std::size_t line = Refused_Codes_Line(lines, before, run.SpG);
  Stop(" => " + message + (line < lines.Text_Lines.size() ? " (" + Where(file, line) + ")" : " (file " + file + ")"));
}

/// The narrowest field the listing writes an atom value or a VARY limit in: f8.4, the table
/// of refinable parameters (the atom list has f10.4).
constexpr Field_Type Parameter_Field{8, 4};

/// The words of `text` apart by blanks, tabs or commas.
std::vector<std::string> Words_Of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = text.find_first_not_of(" \t,", start)) != std::string::npos) {
    const std::size_t end = std::min(text.find_first_of(" \t,", start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

/// Stops at the first VARY line of `lines` holding a limit, step or condition that the
/// listing cannot write: the parameter table would show asterisks for it.
void Refuse_Limits_Beyond_Their_Field(const File_Lines_Type& lines, const std::string& file) {
  for (std::size_t n = 0; n < lines.Text_Lines.size(); ++n) {
    std::string text = Lower_Case(Adjust_Left(lines.Text_Lines[n]));
    text = text.substr(0, text.find('!'));
    if (text.compare(0, 4, "vary") != 0) continue;
    for (const std::string& word : Words_Of(text)) {
      double value = 0.0;
      if (!Read_C_Real(word, value)) continue;  // a key word or a label
      if (const std::string overflow = Field_Overflow_Text("VARY limit", value, Parameter_Field); !overflow.empty())
        Stop(" => " + Where(file, n) + ": " + overflow);
    }
  }
}

/// The index (from 0) of the ATOM line of the atom `label`; the size of the list when none.
std::size_t Atom_Line(const File_Lines_Type& lines, const std::string& label) {
  const std::string wanted = Upper_Case(Trim_Text(label));
  for (std::size_t n = 0; n < lines.Text_Lines.size(); ++n) {
    const std::vector<std::string> words = Words_Of(Upper_Case(lines.Text_Lines[n]));
    if (words.size() >= 2 && words[0] == "ATOM" && words[1] == wanted) return n;
  }
  return lines.Text_Lines.size();
}

/// Stops at the line of the first atom whose coordinates, Biso or occupancy the listing
/// cannot write.
void Refuse_Atom_Values_Beyond_Their_Field(const Tavrin_Run_Type& run) {
  const std::string file = run.File_Code + ".qkd";
  const std::size_t count = std::min(run.Atm.Atoms.size(), static_cast<std::size_t>(std::max(run.Atm.Atom_Count, 0)));
  for (std::size_t i = 0; i < count; ++i) {
    const Atom_Site_Type& a = run.Atm.Atoms[i];
    const std::pair<const char*, float> values[] = {{"x coordinate", a.Pos[0]}, {"y coordinate", a.Pos[1]},
                                                    {"z coordinate", a.Pos[2]}, {"Biso", a.Biso}, {"occupancy", a.Occ}};
    for (const auto& [what, value] : values) {
      const std::string overflow = Field_Overflow_Text(what, value, Parameter_Field);
      if (overflow.empty()) continue;
      const std::size_t line = Atom_Line(run.File_List, a.Label);
      const std::string where =
          line < run.File_List.Text_Lines.size() ? Where(file, line) : "file " + file;
      Stop(" => " + where + " (atom " + Trim_Text(a.Label) + "): " + overflow);
    }
  }
}

void Read_Structure(Tavrin_Run_Type& run) {
  const std::string input = run.File_Code + ".qkd";
  if (!std::filesystem::exists(input)) Stop(" File: " + run.File_Code + ".cif (or .qkd) does'nt exist!");
  Readn_Set_Crystal_Structure(input, run.Cell, run.SpG, run.Atm, "QKD", std::nullopt, nullptr, &run.File_List);
  if (Formats_Error()) {
    Close_Unit(run.Listing);
    Stop(Trim_Text(Formats_Error_Text()));
  }
  Refuse_Atom_Values_Beyond_Their_Field(run);
  run.Metric = Real_Matrix_Type(run.Cell.GD);
  Write_Cell_Info(run.Cell, run.Listing);
  Write_SpaceGroup_Info(run.SpG, run.Listing);
  Write_Atom_List(run.Atm, 0, run.Listing);
}

void Read_Cost_Functions_And_Codes(Tavrin_Run_Type& run) {
  // The parameter and restraint lists start empty, whatever an earlier run on this thread left.
  Allocate_Refinable_Vector(11 * run.Atm.Atom_Count);
  Refinable_Count = 0;
  Constraint_Count = 0;
  N_Distance_Restraints = N_Angle_Restraints = N_Torsion_Restraints = 0;
  Refuse_Non_Finite_Numbers(run.File_List, run.File_Code + ".qkd");
  Refuse_Limits_Beyond_Their_Field(run.File_List, run.File_Code + ".qkd");
  Readn_Set_CostFunctPars(run, run.File_List);
  if (run.Cost_Error) Stop(run.Cost_Error_Mess);
  Write_CostFunctPars(run, run.Listing);

  if (On(run, C_Dis_Restr) || On(run, C_Ang_Restr) || On(run, C_Tor_Restr)) {
    if (const std::string* l = First_Line(run.File_List, "RESTR_FILE")) {
      const std::string restraints = Value_Text(Keyword_Text(*l), 12);
      if (!Load_File_Lines(restraints, run.Restr_List)) Stop(Trim_Text(Formats_Error_Text()));
      for (std::size_t n = 0; n < run.Restr_List.Text_Lines.size(); ++n)
        if (const std::string problem = Text_Line_Problem(run.Restr_List.Text_Lines[n]); !problem.empty())
          Stop(" => " + Where(restraints, n) + ": " + problem);
      Refuse_Non_Finite_Numbers(run.Restr_List, restraints);
      Refuse_Limits_Beyond_Their_Field(run.Restr_List, restraints);
      run.Restraints_From_File = true;
    }
    Allocate_Module_Restraints(run.Restraints_From_File ? run.Restr_List : run.File_List);
  }
  if (On(run, C_Bond_Valence)) {
    if (const std::string* l = First_Line(run.File_List, "BVS_RESTR")) {
      const std::string text = Value_Text(Keyword_Text(*l), 10);
      std::vector<int32_t> q(static_cast<std::size_t>(run.Atm.Atom_Count), 0);
      const std::vector<Fortran_Target> targets = Fortran_Targets(q);
      if (!q.empty() && List_Read_Targets(text, targets) == Iostat_OK)
        for (std::size_t i = 0; i < q.size(); ++i) {
          run.Atm.Atoms[i].Extra[4] = static_cast<float>(q[i]);
          if (i < run.Ac_BVS.Atom.size()) run.Ac_BVS.Atom[i].Extra[4] = static_cast<float>(q[i]);
        }
    }
  }
  Clear_Refinement_Codes(run.Atm);
  Read_Codes_Of(run, run.File_List, run.File_Code + ".qkd");
  if (run.Restraints_From_File) Read_Codes_Of(run, run.Restr_List, Restraints_File(run));
}

void Listings_And_Options(Tavrin_Run_Type& run) {
  const CostFunctPars_Type& cf = run.CostFunctPars;
  const int32_t u = run.Listing;
  if (cf.N_AntiBump > 0) {
    Write_Record(u, "");
    Write_Record(u, Fortran_Write("(a,i5)", " =>   Anti-Bump relations: ", cf.N_AntiBump));
    Write_Record(u, " => Repulsion of the form: (dmin/d)**power ");
    Write_Record(u, "");
    Write_Record(u, "   N.A-Bump   Minimal-Distance   Power    Species1  Species2");
    Write_Record(u, " ===========================================================");
    for (int32_t k = 0; k < cf.N_AntiBump; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      Write_Record(u, Fortran_Write("(i7,8x,f8.4,i11,9x,a,9x,a)", k + 1, cf.AB_Dmin[kk], cf.AB_Power[kk],
                                    cf.AB_Species1[kk], cf.AB_Species2[kk]));
    }
  }
  Write_Refinable_Params_Atoms(run.Atm, run.SpG, u);
  run.VTL_Commands.clear();
  if (const std::string* l = First_Line(run.File_List, "VTL_CMD")) {
    run.VTL_Commands = Value_Text(Adjust_Left(*l), 9);
    run.Viewer_Commands = true;
    const std::string problem = Check_Viewer_Commands(run);
    if (!problem.empty())
      Stop(problem + " (" + Where(run.File_Code + ".qkd", static_cast<std::size_t>(l - run.File_List.Text_Lines.data())) +
           ")");
  }
  run.Local_Opt = First_Line(run.File_List, "LOCAL_OPT") != nullptr;
}

/// Cuts the reflections (and groups) at the resolution limit of MIN-DSPACING.
void Resolution_Limit(Tavrin_Run_Type& run) {
  const float limit = 1.01f * 0.5f / run.Min_Dspacing;
  int32_t n = run.Obs_Reflections.NRef;
  for (int32_t i = 1; i <= run.Obs_Reflections.NRef; ++i)
    if (run.Obs_Reflections.Ref[Slot(i)].S > limit) {
      n = i;
      run.Obs_Reflections.NRef = n;
      run.Obs_Reflections.Ref.resize(static_cast<std::size_t>(n));
      run.Max_Refl_Index = n;
      break;
    }
  run.Sum_Obs = 0.0f;
  if (On(run, C_FoFc_Powder)) {
    int32_t kept = 0;
    for (const Obs_Group_Type& g : run.Obs_Groups.Groups) {
      if (g.Refl_Index.empty() || g.Refl_Index.back() > n) break;
      ++kept;
      run.Sum_Obs += g.Gobs;
    }
    run.Obs_Groups.N_Groups = kept;
    run.Obs_Groups.Groups.resize(static_cast<std::size_t>(kept));
  } else {
    for (int32_t i = 0; i < n; ++i) run.Sum_Obs += std::fabs(run.Obs_Reflections.Ref[static_cast<std::size_t>(i)].Fo);
  }
  for (int32_t u : {Std_Output_Unit, run.Listing}) {
    Write_Record(u, "");
    Write_Record(u, Fortran_Write("(a,i5)", " => Number of reflections to consider: ", n));
    Write_Record(u, Fortran_Write("(a,f8.4)", "    Resolution: ", run.Min_Dspacing));
    if (On(run, C_FoFc_Powder))
      Write_Record(u, Fortran_Write("(a,i5)", " => Number of Observations to consider: ", run.Obs_Groups.N_Groups));
  }
}

void Read_Observations(Tavrin_Run_Type& run) {
  if (!(On(run, C_F2obs_F2cal) || On(run, C_Fobs_Fcal) || On(run, C_FoFc_Powder) || On(run, C_Powder_Profile) ||
        On(run, C_Powder_WProfile)))
    return;
  const std::string* l = First_Line(run.File_List, "HKL-OBS");
  run.Hkl_File = l ? Value_Text(Adjust_Left(*l), 9) : std::string();
  // A name that is there but is no file (a FIFO, a device) is refused, saying what it is.
  const std::string problem = run.Hkl_File.empty() ? std::string(Missing_Input_Text) : Input_File_Problem(run.Hkl_File);
  if (!problem.empty() && problem != Missing_Input_Text)
    Stop(" => Error reading observations\n  Error opening the file: " + run.Hkl_File + ": " + problem, false);
  if (!problem.empty()) {
    // As the message says, the run goes on without the observation terms.
    Screen(" => No hkl-file (or wrong name!) has been provided! ");
    Switch_Off(run, {C_F2obs_F2cal, C_Fobs_Fcal, C_FoFc_Powder, C_Powder_Profile, C_Powder_WProfile});
    return;
  }
  run.Min_Dspacing = 0.0f;
  for (const std::string& line : run.File_List.Text_Lines)
    if (Upper_Case(line).compare(0, 12, "MIN-DSPACING") == 0) {
      float d = 0.0f;
      run.Min_Dspacing = List_Read(line.size() >= 14 ? line.substr(13) : std::string(), d) == Iostat_OK ? d : 0.0f;
      break;
    }
  run.Obs_Error = false;
  if (On(run, C_FoFc_Powder))
    Read_Int_Groups(run, run.Hkl_File, true);
  else
    Read_Int_Reflections(run, run.Hkl_File, true);
  if (run.Obs_Error) {
    Stop(std::string(" => Error reading observations") + "\n" + Trim_Text(run.Obs_Error_Mess), false);
  }
  if (On(run, C_FoFc_Powder) || On(run, C_Powder_Profile) || On(run, C_Powder_WProfile))
    run.CostFunctPars.Wavelength = run.Lambda_Obs;
  if (run.Min_Dspacing > 0.001f) Resolution_Limit(run);

  if (On(run, C_Powder_Profile) || On(run, C_Powder_WProfile)) {
    run.Profile_File.clear();
    for (const std::string& line : run.File_List.Text_Lines) {
      const std::string k = Keyword_Text(line);
      if (k.compare(0, 6, "WEIGHT") == 0) {
        run.Weighted_Profile = true;
        int32_t mode = 0;
        run.Variance_Mode = List_Read(k.size() >= 7 ? k.substr(6) : std::string(), mode) == Iostat_OK ? mode : 0;
      } else if (k.compare(0, 11, "PROFILE-OBS") == 0) {
        run.Profile_File = Value_Text(Adjust_Left(line), 12);
        break;
      }
    }
    std::string name = run.Profile_File;
    if (!name.empty() && name.find('.') == std::string::npos) name += ".spr";
    if (name.empty() || !std::filesystem::is_regular_file(name)) {
      Screen(" => No profile-file (or wrong name!) has been provided! ");
      Switch_Off(run, {C_Powder_Profile, C_Powder_WProfile});
    } else {
      Read_Profile_Obs(run, run.Profile_File);
      if (run.Obs_Error) {
        Stop(std::string(" => Error reading powder profile file") + "\n" + Trim_Text(run.Obs_Error_Mess));
      }
    }
  }
  Alloc_StrFactor_Arrays(run.SF_Work, run.Obs_Reflections, run.Atm, run.SpG, run.CostFunctPars.Radiation,
                         run.CostFunctPars.Wavelength, run.Listing);
  if (!Structure_Factors_Error())
    Structure_Factors(run.SF_Work, run.Atm, run.SpG, run.Obs_Reflections, run.CostFunctPars.Radiation,
                      run.CostFunctPars.Wavelength);
  if (Structure_Factors_Error()) {
    Stop(std::string(" => Error in Structure factor calculations") + "\n" + Trim_Text(Structure_Factors_Error_Text()));
  }
}

void Anneal(Tavrin_Run_Type& run) {
  const int32_t npar = Refinable_Count;
  std::vector<float> limits;
  for (int32_t i = 0; i < npar; ++i)
    limits.insert(limits.end(), Refinable_Bounds[static_cast<std::size_t>(i)].begin(),
                  Refinable_Bounds[static_cast<std::size_t>(i)].end());
  const auto n = static_cast<std::size_t>(std::max(npar, 0));
  std::span<const int32_t> bcond(Refinable_Conditions.data(), n);
  std::span<const std::string> names(Refinable_Names.data(), n);
  std::vector<float> values(Refinable_Values.begin(), Refinable_Values.begin() + static_cast<std::ptrdiff_t>(n));
  SAnn_Cost_Funct cost = [&run](std::span<const float> v, float& c) { General_Cost_Function(run, v, c); };
  SAnn_Viewer viewer;
  if (run.Viewer_Commands) {
    const std::string text = run.File_Code + ".vtl" + "  " + Trim_Text(run.VTL_Commands);
    viewer = [&run, text](std::span<const float> v, float c) { Write_VTL(run, text, v, c); };
  }
  SimAnn_Conditions_Type& c = run.Conditions;
  if (c.num_conf == 1) {
    Set_SimAnn_StateV(npar, bcond, limits, names, values, run.StateV);
    if (SAnn_Error()) {
      Stop(std::string(" => Error setting Simulated Annealing State Vector") + "\n" + Trim_Text(SAnn_Error_Text()));
    }
    Write_SimAnn_StateV(run.Listing, run.StateV, "INITIAL STATE");
    Simanneal_Gen(cost, c, run.StateV, run.Listing, std::nullopt, viewer);
    if (SAnn_Error()) Stop(" => Simulated annealing not done: " + Strip_Text(SAnn_Error_Text()));
    Write_SimAnn_StateV(run.Listing, run.StateV, "FINAL STATE");
  } else {
    Set_SimAnn_MStateV(npar, c.num_conf, bcond, limits, names, values, run.MStateV);
    if (SAnn_Error()) {
      Stop(std::string(" => Error setting Simulated Annealing State Vector") + "\n" + Trim_Text(SAnn_Error_Text()));
    }
    Write_SimAnn_MStateV(run.Listing, run.MStateV, "INITIAL STATE");
    if (run.Local_Opt)
      SAnn_Opt_MultiConf(cost, c, run.MStateV, run.Listing, std::nullopt, viewer);
    else
      SimAnneal_MultiConf(cost, c, run.MStateV, run.Listing, std::nullopt, viewer);
    if (SAnn_Error()) Stop(" => Simulated annealing not done: " + Strip_Text(SAnn_Error_Text()));
    Write_SimAnn_MStateV(run.Listing, run.MStateV, "FINAL STATE", true);
  }
}

void Write_Solution(Tavrin_Run_Type& run, const std::string& file, const std::string& title) {
  const int u = Find_Free_Unit_Number();
  if (u < 0) Stop(" => The solution file " + file + " cannot be written");
  if (Open_Unit(u, file, Unit_Status::Replace, Unit_Action::Write) != Iostat_OK)
    Stop(" => The solution file " + file + " cannot be written\n => " + Fortran_Io_Message());
  Write_QKD(u, run.Cell, run.SpG, run.Atm_Sol, title);
  if (Close_Unit(u) != Iostat_OK)
    Stop(" => The solution file " + file + " cannot be written\n => " + Fortran_Io_Message());
}

void Results(Tavrin_Run_Type& run, std::clock_t start) {
  const int32_t u = run.Listing;
  Copy_Atom_List(run.Atm, run.Atm_Sol);
  if (run.Conditions.num_conf == 1) {
    Write_Solution(run, run.File_Code + "_sol.qkd",
                   Fortran_Write("(a,f12.2)", "  Best Configuration found by Simanneal_Gen,  cost=", run.StateV.cost));
  } else {
    for (int32_t k = 1; k <= run.MStateV.nconf; ++k) {
      for (int32_t i = 1; i <= Refinable_Count; ++i) Refinable_Values[Slot(i)] = run.MStateV.value[SAnn_Index(i, k)];
      Set_Atoms_From_Refinable_Vector(run.Atm_Sol, "V");
      Write_Solution(run, run.File_Code + Fortran_Write("(a,i2.2,a)", "_sol", k, ".qkd"),
                     Fortran_Write("(a,i2,a,f12.2)", "  Configuration #", k, " found by SimAnneal_MultiConf,  cost=",
                                   run.MStateV.cost[Slot(k)]));
    }
  }
  Write_FinalCost(run, u);
  Write_Atom_List(run.Atm, 0, u);
  if (On(run, C_F2obs_F2cal) || On(run, C_Fobs_Fcal)) Write_FoFc_List(run, u, run.CostFunctPars.Radiation);
  if (On(run, C_FoFc_Powder)) Write_Gobs_List(run, u, run.CostFunctPars.Radiation);
  if (On(run, C_Dis_Restr) || On(run, C_Ang_Restr) || On(run, C_Tor_Restr)) Write_Distance_Restraints(run.Atm, u);
  // Every result file is written that can be; one that could not fails the run, saying why.
  std::vector<std::string> failures;
  if (!run.Viewer_Failure.empty()) failures.push_back(run.Viewer_Failure);
  if (On(run, C_Bond_Valence) || On(run, C_Coulomb)) {
    Calc_BVS(run.Ac_BVS, u);
    if (Bond_Valence_Error()) failures.push_back(" => " + Trim_Text(Bond_Valence_Error_Text()));
  }
  if (On(run, C_Powder_Profile) || On(run, C_Powder_WProfile)) failures.push_back(Write_Prf_File(run, run.File_Code));
  run.Cif_Title = " CIF file generated by Tavrin ";
  Write_CIF_Submission_Form(run.File_Code + "_gen.cif", 2, run.Cif_Title, run.Cell, run.SpG, run.Atm);
  failures.push_back(Write_VESTA_File(run));
  std::erase(failures, std::string());
  if (!failures.empty()) throw Tavrin_Stop(failures);
  const float t = static_cast<float>(std::clock() - start) / CLOCKS_PER_SEC;
  Write_Record(u, "");
  Write_Record(u, Fortran_Write("(a,f10.2,a)", "  CPU-Time: ", t, " seconds"));
  if (Close_Unit(u) != Iostat_OK) Stop(" => The listing " + run.File_Code + ".out cannot be written: " + Fortran_Io_Message());
  Screen(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES ");
  Screen(" Results in File: " + run.File_Code + ".out");
  Screen(Fortran_Write("(a,f10.2,a)", "  CPU-Time: ", t, " seconds"));
  Screen(Fortran_Write("(a,f10.2,a)", "  CPU-Time: ", t / 60.0f, " minutes"));
}

/// The most annealing moves (cost evaluations) a run may ask for. A typical search makes
/// 10^5 to 10^7; beyond 10^9 a run would go on for days, so it is refused before it starts.
constexpr double Max_Annealing_Moves = 1.0e9;

/// The index (from 0) of the last line of the SIM_ANN block that begins with `key`, as the
/// reader of the conditions takes it; the size of the list when there is none.
std::size_t Condition_Line(const File_Lines_Type& lines, std::string_view key) {
  const std::vector<std::string>& text = lines.Text_Lines;
  std::size_t n = 0;
  while (n < text.size() && text[n].compare(0, 7, "SIM_ANN") != 0) ++n;
  std::size_t found = text.size();
  for (++n; n < text.size(); ++n)
    if (Upper_Case(text[n]).compare(0, key.size(), key) == 0) found = n;
  return found;
}

/// "file <name>, line <n>" of the condition line `key`, without the line when there is none.
std::string Condition_Place(const Tavrin_Run_Type& run, std::string_view key) {
  const std::size_t n = Condition_Line(run.File_List, key);
  const std::string file = run.File_Code + ".qkd";
  return n < run.File_List.Text_Lines.size() ? Where(file, n) : "file " + file;
}

/// Stops a run whose temperatures, cycles, parameters and configurations multiply into more
/// moves than a run can make, naming the ALGOR_T line (and the TEMPARM line of the
/// temperatures): such a run would never end.
void Refuse_Endless_Annealing(const Tavrin_Run_Type& run) {
  const SimAnn_Conditions_Type& c = run.Conditions;
  // The annealing takes at least one temperature and one configuration.
  const double temps = std::max(c.num_temps, 1), confs = std::max(c.num_conf, 1);
  const double cycles = std::max(c.nm_cycl, 0), npar = std::max(Refinable_Count, 0);
  const double moves = temps * cycles * npar * confs;
  if (moves <= Max_Annealing_Moves) return;
  const std::string place = Condition_Place(run, "TEMPARM");
  const std::size_t at = place.rfind(", line ");
  const std::string temparm = at != std::string::npos ? place.substr(at + 2) : "no line";
  Stop(" => " + Condition_Place(run, "ALGOR_T") + ": ALGOR_T asks for " + std::to_string(c.nm_cycl) +
       " cycles per temperature; with " + std::to_string(static_cast<int64_t>(temps)) + " temperatures (TEMPARM, " + temparm + "), " + std::to_string(static_cast<int64_t>(npar)) + " parameters and " +
       std::to_string(static_cast<int64_t>(confs)) + " configurations the annealing would make " + Short_Number_Text(moves) +
       " moves, more than the " + Short_Number_Text(Max_Annealing_Moves) + " a run can make");
}

/// Stops at the line of the first annealing condition that the listing of the conditions
/// cannot write in its field.
void Refuse_Conditions_Beyond_Their_Fields(const Tavrin_Run_Type& run) {
  const SimAnn_Conditions_Type& c = run.Conditions;
  auto check = [&](std::string_view key, const std::string& overflow) {
    if (!overflow.empty()) Stop(" => " + Condition_Place(run, key) + ": " + overflow);
  };
  check("TEMPARM", Field_Overflow_Text("initial temperature", c.T_ini, {8, 3}));
  check("TEMPARM", Field_Overflow_Text("annealing factor", c.anneal, {8, 3}));
  check("TEMPARM", Integer_Field_Overflow_Text("number of temperatures", c.num_temps, 4));
  check("ALGOR_T", Integer_Field_Overflow_Text("number of cycles per temperature", c.nm_cycl, 4));
  check("ALGOR_T", Integer_Field_Overflow_Text("number of thermalization cycles", c.num_therm, 4));
  if (c.num_conf > 1) check("ALGOR_T", Integer_Field_Overflow_Text("number of configurations", c.num_conf, 8));
  // The threshold is listed with the conditions of several configurations (f8.3), and when
  // the mean cost falls below it (f8.2).
  check("THRESHO", Field_Overflow_Text("cost threshold", c.threshold, c.num_conf > 1 ? Field_Type{8, 3} : Field_Type{8, 2}));
  if (c.seed != 0) check("SEEDVAL", Integer_Field_Overflow_Text("seed", c.seed, 8));
}

void Run_Steps(Tavrin_Run_Type& run);

/// Every file the run writes, by its name: the listing, the viewer file of the annealing,
/// the solutions, the profile file and the structure files.
std::vector<std::string> Written_Files(const Tavrin_Run_Type& run) {
  const std::string& code = run.File_Code;
  std::vector<std::string> names{code + ".out", code + ".vtl", code + "_sol.qkd"};
  for (int32_t k = 1; k <= run.Conditions.num_conf && run.Conditions.num_conf > 1; ++k)
    names.push_back(code + Fortran_Write("(a,i2.2,a)", "_sol", k, ".qkd"));
  for (const char* extension : {".prf", "_gen.cif", ".vesta"}) names.push_back(code + extension);
  return names;
}

/// Stops the run, with nothing written, when a file it writes is one that it reads (the
/// observations named as the listing or a solution, a link): the listing, not yet in place,
/// is dropped, the last run's staying as it was.
void Refuse_Inputs_Written(Tavrin_Run_Type& run) {
  const std::string refused = Input_Output_Refusal(Written_Files(run), {run.File_Code + ".qkd", run.Hkl_File});
  if (refused.empty()) return;
  (void)Close_Unit(run.Listing, true);
  Stop(" => " + refused);
}

}  // namespace

int Run_Tavrin(const std::vector<std::string>& args) {
  Tavrin_Run_Type run;
  std::string code;
  for (const std::string& l : Banner()) Screen(l);
  if (!args.empty()) {
    code = args[0];
    if (const std::string refusal = Given_Name_Refusal(code, "The job name", "tavrin", 1); !refusal.empty())
      Stop(" => " + refusal);
  } else {
    Write_Partial(Std_Output_Unit, " => Code of the file xx.qkd (give xx): ");
    if (Read_Answer_Record(code) != Iostat_OK) code.clear();
  }
  run.File_Code = File_Code_Of(code);
  if (run.File_Code.empty()) return -1;

  // A listing that is the structure file (through a link) would replace it.
  if (const std::string refused = Input_Output_Refusal({run.File_Code + ".out"}, {run.File_Code + ".qkd"}); !refused.empty())
    Stop(" => " + refused);
  run.Listing = Find_Free_Unit_Number();
  if (run.Listing < 0) Stop(" => The listing " + run.File_Code + ".out cannot be written");
  if (Open_Unit(run.Listing, run.File_Code + ".out", Unit_Status::Replace, Unit_Action::Write) != Iostat_OK)
    Stop(" => The listing " + run.File_Code + ".out cannot be written\n => " + Fortran_Io_Message());
  for (const std::string& l : Banner()) Write_Record(run.Listing, l);
  try {
    Run_Steps(run);
  } catch (const Tavrin_Stop& stop) {
    if (Unit_Is_Connected(run.Listing)) Write_Record(run.Listing, stop.what());
    throw;
  }
  return 0;
}

void Set_Up_Run(Tavrin_Run_Type& run) {
  Read_Structure(run);
  Read_Cost_Functions_And_Codes(run);
  Listings_And_Options(run);
  Read_Observations(run);
  Check_Cost_Normalisers(run);
  if (run.Cost_Error) Stop(run.Cost_Error_Mess);
  Read_SimAnn_Cond(run.File_List.Text_Lines, run.Conditions);
  if (SAnn_Error()) {
    Stop(std::string(" => Error setting Simulated Annealing conditions") + "\n" + Trim_Text(SAnn_Error_Text()));
  }
  Refuse_Endless_Annealing(run);
  Refuse_Conditions_Beyond_Their_Fields(run);
  Refuse_Inputs_Written(run);
  // Followed while the run goes, as the refinement's listing is: it is in place from the first
  // of its text that reaches the disk, and a run killed later leaves what it had written.
  if (Follow_Unit(run.Listing) != Iostat_OK) Stop(" => " + Fortran_Io_Message());
  Write_SimAnn_Cond(run.Listing, run.Conditions);
}

namespace {

void Run_Steps(Tavrin_Run_Type& run) {
  Set_Up_Run(run);
  const std::clock_t start = std::clock();
  Anneal(run);
  Results(run, start);
}

}  // namespace

}  // namespace tavrin
